// How long showing a full answer costs: rendering 1 MiB, and a 1 MiB loopback exchange.
#include "answertext.h"
#include "csock.h"
#include "scriptedserver.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

constexpr int kAnswerBytes = 0x100000 - 1;

std::string TextAnswer() {
    std::string answer = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n\r\n";
    while (answer.size() < kAnswerBytes) {
        answer += "<p>안녕하세요, 0123456789 abcdefghijklmnopqrstuvwxyz</p>\r\n";
    }
    answer.resize(kAnswerBytes);
    return answer;
}

std::string BinaryAnswer() {
    std::string answer(kAnswerBytes, '\0');
    unsigned state = 12345;
    for (char& c : answer) {
        state = state * 1103515245u + 12345u;
        c = static_cast<char>(state >> 24);
    }
    return answer;
}

void RenderText(benchmark::State& state) {
    const std::string answer = TextAnswer();
    for (auto _ : state) {
        benchmark::DoNotOptimize(RenderAnswerText(answer));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kAnswerBytes);
}

void RenderBinary(benchmark::State& state) {
    const std::string answer = BinaryAnswer();
    for (auto _ : state) {
        benchmark::DoNotOptimize(RenderAnswerText(answer));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kAnswerBytes);
}

// The request window's read loop against a loopback server that sends 1 MiB and closes.
void LoopbackExchange(benchmark::State& state) {
    const std::string answer = TextAnswer();
    auto buffer = std::make_unique<char[]>(kAnswerBytes + 1);
    const std::string request = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    for (auto _ : state) {
        state.PauseTiming();
        ScriptedServer server;
        server.ReadRequest().Send(answer).Close();
        server.Start();
        state.ResumeTiming();
        int socket = SockConnect("127.0.0.1", server.Port(), 5000, nullptr);
        SockSendAll(socket, request.data(), static_cast<int>(request.size()), 0, 10000);
        int count = 0;
        while (count < kAnswerBytes) {
            int received = SockRecv(socket, buffer.get() + count, kAnswerBytes - count, 0, 1000);
            if (received <= 0) {
                break;
            }
            count += received;
        }
        SockClose(socket);
        benchmark::DoNotOptimize(count);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kAnswerBytes);
}

} // namespace

BENCHMARK(RenderText)->Unit(benchmark::kMillisecond);
BENCHMARK(RenderBinary)->Unit(benchmark::kMillisecond);
BENCHMARK(LoopbackExchange)->Unit(benchmark::kMillisecond)->Iterations(20);

BENCHMARK_MAIN();
