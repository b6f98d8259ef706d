/*
 * Turns timing samples into order statistics and prints them as summary rows. MedianMs collects
 * its own samples and passes them through Median to Percentile.
 */
#include "benchreport.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

double BenchReport::Percentile(std::vector<double> samples, double p) {
    if (samples.empty()) {
        return 0;
    }
    std::sort(samples.begin(), samples.end());
    // Picks an actual sample, never an average: four samples at p 0.5 give 1.5, rounded to 2, the
    // third smallest.
    auto rank = static_cast<size_t>(std::lround(p * static_cast<double>(samples.size() - 1)));
    return samples[std::min(rank, samples.size() - 1)];
}

double BenchReport::MedianMs(int runs, const std::function<void()>& prepare,
                             const std::function<void()>& step) {
    std::vector<double> samples;
    // Makes runs + 1 passes; pass 0 only warms up and is dropped below.
    for (int run = 0; run <= runs; ++run) {
        prepare();
        const auto start = std::chrono::steady_clock::now();
        step();
        const std::chrono::duration<double, std::milli> took =
            std::chrono::steady_clock::now() - start;
        if (run > 0) {
            samples.push_back(took.count());
        }
    }
    return Median(samples);
}

void BenchReport::Row(const std::string& figure, const std::string& value,
                      const std::string& reference, const std::string& referenceValue, double ratio,
                      const std::string& target, bool met) {
    std::printf("summary\t%s\t%s\t%s\t%s\t%.2f\t%s\t%s\n", figure.c_str(), value.c_str(),
                reference.c_str(), referenceValue.c_str(), ratio, target.c_str(),
                met ? "PASS" : "MISS");
    // Output to a pipe is buffered, so this hands on each row at once.
    std::fflush(stdout);
}

std::string BenchReport::Fixed(double value, int decimals) {
    char text[64];
    // Text beyond 63 characters would be cut, not overrun the buffer.
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}
