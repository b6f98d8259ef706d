// Timings kept per sample, their order statistics, and the summary rows scripts/bench.sh
// gathers into its table.
#pragma once

#include <functional>
#include <string>
#include <vector>

class BenchReport {
public:
    // p in [0, 1], nearest rank; 0 for no samples.
    static double Percentile(std::vector<double> samples, double p);
    static double Median(const std::vector<double>& samples) { return Percentile(samples, 0.5); }
    // Median milliseconds of the timed step over runs; prepare runs untimed before each. One
    // run first, untimed, so that fonts and glyph caches are warm for every sample.
    static double MedianMs(int runs, const std::function<void()>& prepare,
                           const std::function<void()>& step);

    // One tab-separated line starting with "summary": the figure, Quorvin's value, the
    // reference and its value, their ratio, the target and PASS or MISS.
    static void Row(const std::string& figure, const std::string& value,
                    const std::string& reference, const std::string& referenceValue, double ratio,
                    const std::string& target, bool met);

    // The number with that many decimals.
    static std::string Fixed(double value, int decimals);
};
