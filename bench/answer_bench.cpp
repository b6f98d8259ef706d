// How long rendering a full answer of 1 MiB costs, as text and as random bytes.
#include "answertext.h"
#include "randombytes.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// One byte short of 1 MiB: 1,048,575 bytes.
constexpr int kAnswerBytes = 0x100000 - 1;

std::string TextAnswer() {
    std::string answer = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n\r\n";
    while (answer.size() < kAnswerBytes) {
        answer += "<p>안녕하세요, 0123456789 abcdefghijklmnopqrstuvwxyz</p>\r\n";
    }
    // The loop stops past the target, so the last line is cut: after the 44-byte head and 16,643
    // whole lines of 63 bytes (in UTF-8), 22 bytes of one more line remain.
    answer.resize(kAnswerBytes);
    return answer;
}

void RenderText(benchmark::State& state) {
    // Built before the loop, so that only the rendering is timed.
    const std::string answer = TextAnswer();
    for (auto _ : state) {
        // Keeps the compiler from dropping a result that nothing reads.
        benchmark::DoNotOptimize(RenderAnswerText(answer));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kAnswerBytes);
}

void RenderBinary(benchmark::State& state) {
    const std::string answer = RandomBytes(kAnswerBytes);
    for (auto _ : state) {
        benchmark::DoNotOptimize(RenderAnswerText(answer));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kAnswerBytes);
}

} // namespace

BENCHMARK(RenderText)->Unit(benchmark::kMillisecond);
BENCHMARK(RenderBinary)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
