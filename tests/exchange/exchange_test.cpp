// The exchange on its own, against scripted loopback servers: how the reading ends, which
// step fails and why, the limits it ran with, a stop from another thread, the worker's wake,
// and TLS within the caller's wait.
#include "casename.h"
#include "csock.h"
#include "exchange.h"
#include "exchangejob.h"
#include "exchangestatus.h"
#include "failingpeers.h"
#include "fdcount.h"
#include "privatehosts.h"
#include "privatenetwork.h"
#include "scriptedserver.h"
#include "testca.h"
#include "threadcount.h"
#include "tlsserver.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace {

struct EndCase {
    const char* name;
    std::function<void(ScriptedServer&)> script;
    std::function<void(ExchangeLimits&)> limits;
    int capacity;
    std::string answer;
    ReadEnd end;
    std::string status; // a part of the status text
};

void PrintTo(const EndCase& row, std::ostream* out) {
    *out << row.name;
}

class ReadEndTest : public ::testing::TestWithParam<EndCase> {};

// Every reason the reading stops, with the limits of the job, not the window's defaults.
TEST_P(ReadEndTest, ReportSaysWhyReadingStopped) {
    const EndCase& c = GetParam();
    const int descriptors = OpenDescriptorCount();
    {
        ScriptedServer server;
        ASSERT_TRUE(server.Ok()) << server.Why();
        c.script(server);
        server.Start();
        Job job(server.Port(), kGet, c.capacity);
        c.limits(job.job.limits);
        EXPECT_EQ(job.Run(), 1);
        EXPECT_EQ(job.report.failure, ExchangeFailure::None);
        EXPECT_EQ(job.report.end, c.end);
        EXPECT_EQ(job.Answer(), c.answer);
        EXPECT_EQ(job.progress.received.load(), job.report.received);
        EXPECT_EQ(job.report.sent, static_cast<int>(kGet.size()));
        EXPECT_EQ(job.report.limits.silenceMs, job.job.limits.silenceMs);
        EXPECT_EQ(job.report.limits.firstByteWaitMs, job.job.limits.firstByteWaitMs);
        EXPECT_EQ(job.report.capacity, c.capacity);
        EXPECT_EQ(job.report.endpoint, "127.0.0.1:" + std::to_string(server.Port()));
        EXPECT_EQ(server.Request(), kGet);
        const std::string status = ExchangeStatusText(job.report);
        EXPECT_TRUE(Has(status, c.status)) << status;
        EXPECT_EQ(Has(status, "첫 바이트 "), !c.answer.empty()) << status;
        EXPECT_TRUE(server.WaitFinished());
    }
    EXPECT_EQ(OpenDescriptorCount(), descriptors);
}

void Defaults(ExchangeLimits&) {}

INSTANTIATE_TEST_SUITE_P(
    Reasons, ReadEndTest,
    ::testing::Values(
        EndCase{"Closed", [](ScriptedServer& s) { s.ReadRequest().Send(kAnswer).Close(); },
                Defaults, kCapacity, kAnswer, ReadEnd::Closed, "서버가 연결을 닫음"},
        EndCase{
            "FellSilentForAShortenedLimit",
            [](ScriptedServer& s) { s.ReadRequest().Send("HTTP/1.1 200 OK\r\n").HoldOpen(3000); },
            [](ExchangeLimits& l) { l.silenceMs = 300; }, kCapacity, "HTTP/1.1 200 OK\r\n",
            ReadEnd::Silent, "서버가 300 ms 동안 보내지 않음"},
        EndCase{"Reset",
                [](ScriptedServer& s) { s.ReadRequest().Send("HTTP/1.1 200").Pause(200).Reset(); },
                Defaults, kCapacity, "HTTP/1.1 200", ReadEnd::Reset, "연결이 재설정됨"},
        EndCase{"ClosedWithoutAByte", [](ScriptedServer& s) { s.ReadRequest().Close(); }, Defaults,
                kCapacity, "", ReadEnd::Closed, "0바이트 수신"},
        EndCase{"NoAnswerWithinAShortenedWait",
                [](ScriptedServer& s) { s.ReadRequest().HoldOpen(2500); },
                [](ExchangeLimits& l) { l.firstByteWaitMs = 1000; }, kCapacity, "",
                ReadEnd::NoAnswer, "1초 안에 응답 없음"},
        EndCase{
            "BufferFull",
            [](ScriptedServer& s) { s.ReadRequest().Send(std::string(300, 'a')).ReadFor(3000); },
            Defaults, 100, std::string(100, 'a'), ReadEnd::BufferFull,
            "버퍼가 가득 참 (100바이트 한도, 응답이 잘림)"},
        // An answer that fills the buffer exactly is whole: nothing was cut.
        EndCase{"ExactlyFullThenClosed",
                [](ScriptedServer& s) { s.ReadRequest().Send(std::string(100, 'a')).Close(); },
                Defaults, 100, std::string(100, 'a'), ReadEnd::Closed, "서버가 연결을 닫음"},
        EndCase{
            "ExactlyFullThenSilent",
            [](ScriptedServer& s) { s.ReadRequest().Send(std::string(100, 'a')).HoldOpen(3000); },
            [](ExchangeLimits& l) { l.silenceMs = 300; }, 100, std::string(100, 'a'),
            ReadEnd::Silent, "서버가 300 ms 동안 보내지 않음"},
        EndCase{"OneByteMoreThanFits",
                [](ScriptedServer& s) { s.ReadRequest().Send(std::string(101, 'a')).Close(); },
                Defaults, 100, std::string(100, 'a'), ReadEnd::BufferFull, "응답이 잘림"}),
    CaseName());

// Each failing step is the one the report names, with its reason.
TEST(ExchangeFailureTest, ReportNamesTheStepThatFailed) {
    FailingPeers peers;
    ASSERT_TRUE(peers.Ok()) << peers.Why();
    ScriptedServer slow;
    ASSERT_TRUE(slow.Ok()) << slow.Why();
    slow.SetReceiveBuffer(4096).StopReading().HoldOpen(5000);
    // More than the socket buffers hold, to a server that reads none of it.
    const std::string big = "POST / HTTP/1.1\r\n\r\n" + std::string(8 << 20, 'b');
    // Few enough bytes for this side's send buffer to take them all at once: only the peer's
    // acknowledgement, which never comes for most of them, tells that they did not arrive.
    ScriptedServer deafAfterAFew;
    ASSERT_TRUE(deafAfterAFew.Ok()) << deafAfterAFew.Why();
    deafAfterAFew.SetReceiveBuffer(4096).StopReading().HoldOpen(5000);
    const std::string queued = "POST / HTTP/1.1\r\n\r\n" + std::string(12000, 'q');
    struct Row {
        const char* name;
        std::string host;
        unsigned short port;
        const std::string& request;
        std::function<void(ExchangeLimits&)> limits;
        ExchangeStep step;
        ExchangeFailure failure;
        int errorCode; // -1: any
        std::string status;
    };
    const Row rows[] = {
        {"MalformedDotted", "1.2.3.4.5", 80, kGet, Defaults, ExchangeStep::Lookup,
         ExchangeFailure::NoAddress, 0, "실패: 이름 조회 - 이 이름의 주소 없음"},
        {"Refused", "127.0.0.1", peers.refusedPort, kGet, Defaults, ExchangeStep::Connect,
         ExchangeFailure::Refused, ECONNREFUSED, "실패: 연결 - 연결 거부됨"},
        {"TopPort", "127.0.0.1", kSockRefusedTopPort, kGet, Defaults, ExchangeStep::Connect,
         ExchangeFailure::ConnectError, EINVAL, "실패: 연결 - "},
        {"NoAnswerToTheConnect", "127.0.0.1", peers.stalled.Port(), kGet,
         [](ExchangeLimits& l) { l.connectTimeoutMs = 1500; }, ExchangeStep::Connect,
         ExchangeFailure::ConnectTimeout, 0, "실패: 연결 - 1500 ms 안에 연결 응답 없음"},
        {"SendError", "127.0.0.1", peers.deaf.Port(), big, Defaults, ExchangeStep::Send,
         ExchangeFailure::SendError, -1, "실패: 요청 전송 - 전송 오류: "},
        {"SendTimeout", "127.0.0.1", slow.Port(), big,
         [](ExchangeLimits& l) { l.sendTimeoutMs = 1000; }, ExchangeStep::Send,
         ExchangeFailure::SendTimeout, 0, "실패: 요청 전송 - 1초 안에 요청을 다 보내지 못함 ("},
        {"TakenButNeverAcknowledged", "127.0.0.1", deafAfterAFew.Port(), queued,
         [](ExchangeLimits& l) {
             l.sendTimeoutMs = 1000;
             l.firstByteWaitMs = 1000;
         },
         ExchangeStep::Send, ExchangeFailure::SendTimeout, 0,
         "실패: 요청 전송 - 1초 안에 요청을 다 보내지 못함 ("},
    };
    slow.Start();
    deafAfterAFew.Start();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Job job(row.port, row.request);
        job.job.host = row.host;
        row.limits(job.job.limits);
        EXPECT_EQ(job.Run(), 0);
        EXPECT_EQ(job.report.failedStep, row.step);
        EXPECT_EQ(job.report.failure, row.failure);
        if (row.errorCode >= 0) {
            EXPECT_EQ(job.report.errorCode, row.errorCode);
        }
        EXPECT_EQ(job.report.end, ReadEnd::None);
        const std::string status = ExchangeStatusText(job.report);
        EXPECT_TRUE(Has(status, row.status)) << status;
        if (row.failure == ExchangeFailure::SendTimeout) {
            EXPECT_LT(job.report.sent, job.report.requestLength) << "counted as delivered";
        }
    }
}

// A server may answer a large POST before reading it and close; the answer is kept.
TEST(ExchangeEarlyAnswerTest, AnswerBeforeTheWholeRequestIsKept) {
    const std::string early = "HTTP/1.1 413 Payload Too Large\r\nConnection: close\r\n\r\n";
    ScriptedServer server;
    ASSERT_TRUE(server.Ok()) << server.Why();
    server.SetReceiveBuffer(4096).StopReading().Send(early).Pause(200).Close();
    server.Start();
    Job job(server.Port(), "POST / HTTP/1.1\r\n\r\n" + std::string(8 << 20, 'b'));
    EXPECT_EQ(job.Run(), 1);
    EXPECT_TRUE(job.report.earlyAnswer);
    EXPECT_LT(job.report.sent, job.report.requestLength);
    EXPECT_EQ(job.Answer(), early);
    EXPECT_TRUE(Has(ExchangeStatusText(job.report), "서버가 먼저 응답함"));
}

// A name goes to the look-up thread, and both loopback addresses race on the caller.
TEST(ExchangeLookUpTest, NameIsLookedUpAndConnected) {
    ScriptedServer server;
    ASSERT_TRUE(server.Ok()) << server.Why();
    server.ReadRequest().Send(kAnswer).Close();
    server.Start();
    Job job(server.Port());
    job.job.host = "localhost";
    EXPECT_EQ(job.Run(), 1);
    EXPECT_EQ(job.Answer(), kAnswer);
    EXPECT_GE(job.report.times.lookupMs, 0);
    EXPECT_EQ(job.report.endpoint, "127.0.0.1:" + std::to_string(server.Port()));
}

// A name server on the private loop-back that takes every query and answers none, as on an
// offline laptop: a name the hosts file knows still resolves from it at once, and a name it
// does not know fails as the name service's silence after the resolver's time-out, not as
// "no such name".
TEST(ExchangeLookUpTest, HostsFileNamesDoNotWaitForASilentNameServer) {
    PrivateNetwork network;
    if (!network.Ok()) {
        GTEST_SKIP() << "needs a private network namespace: " << network.Why();
    }
    constexpr int kResolverTimeoutS = 3;
    PrivateHosts hosts("127.0.0.1 app.test\n",
                       "options timeout:" + std::to_string(kResolverTimeoutS) + " attempts:1\n");
    if (!hosts.Ok()) {
        GTEST_SKIP() << "needs a private hosts file: " << hosts.Why();
    }
    const int silent = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(silent, 0);
    sockaddr_in dns{};
    dns.sin_family = AF_INET;
    dns.sin_port = htons(53);
    dns.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(silent, reinterpret_cast<sockaddr*>(&dns), sizeof dns), 0)
        << std::strerror(errno);
    // Counted before the server's thread starts; that thread is gone before the count below.
    const int threads = RunningThreadCount();
    ScriptedServer server;
    ASSERT_TRUE(server.Ok()) << server.Why();
    server.ReadRequest().Send(kAnswer).Close();
    server.Start();

    Job known(server.Port());
    known.job.host = "app.test";
    Job unknown(server.Port());
    unknown.job.host = "unknown.test";
    int knownResult = -1;
    int unknownResult = -1;
    // Past their limit look-ups go on to the resolver's own end; at most kMostLookUpsRunning
    // of them, and the next one waits for room within its limit, then says why it failed.
    std::vector<std::unique_ptr<Job>> shortOnes;
    int mostThreads = 0;
    ASSERT_TRUE(hosts.Run([&] {
        knownResult = known.Run();
        unknownResult = unknown.Run();
        for (int i = 0; i <= kMostLookUpsRunning; ++i) {
            shortOnes.push_back(std::make_unique<Job>(server.Port()));
            Job& job = *shortOnes.back();
            job.job.host = "unknown-" + std::to_string(i) + ".test";
            job.job.limits.lookupTimeoutMs = 300;
            job.Run();
            mostThreads = std::max(mostThreads, RunningThreadCount());
        }
    })) << hosts.Why();
    ASSERT_TRUE(server.WaitFinished());
    // With nobody at the port, the resolver's questions come back refused at once.
    ::close(silent);
    for (int i = 0; i < kMostLookUpsRunning; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(shortOnes[i]->report.failure, ExchangeFailure::LookupTimeout);
        EXPECT_TRUE(Has(ExchangeStatusText(shortOnes[i]->report),
                        "실패: 이름 조회 - 300 ms 안에 이름 조회가 끝나지 않음"))
            << ExchangeStatusText(shortOnes[i]->report);
    }
    EXPECT_EQ(shortOnes.back()->report.failure, ExchangeFailure::LookupsBusy);
    EXPECT_TRUE(Has(ExchangeStatusText(shortOnes.back()->report),
                    "300 ms 안에 시작하지 못함 (끝나지 않은 이름 조회 4개)"))
        << ExchangeStatusText(shortOnes.back()->report);
    // The work's own thread, and no more look-ups than the bound.
    EXPECT_LE(mostThreads, threads + 1 + kMostLookUpsRunning);
    // The resolver's time-out ends them.
    EXPECT_EQ(RunningThreadCountSettled(threads, 10000), threads) << "look-ups still running";

    EXPECT_EQ(knownResult, 1);
    EXPECT_EQ(known.Answer(), kAnswer);
    // Asked one family at a time, the IPv6 question went on to the name server and waited
    // out its time-out.
    EXPECT_LT(known.report.times.lookupMs, kResolverTimeoutS * 1000 / 2);
    EXPECT_EQ(unknownResult, 0);
    EXPECT_EQ(unknown.report.failure, ExchangeFailure::NameServiceSilent);
    EXPECT_TRUE(Has(ExchangeStatusText(unknown.report),
                    "실패: 이름 조회 - 이름 서비스가 제때 응답하지 않음"))
        << ExchangeStatusText(unknown.report);
    EXPECT_EQ(server.Accepted(), 1);
}

// What a worker thread's owner sees: a stop from another thread ends the exchange with what
// arrived, and a worker that finishes later wakes its owner once.
TEST(ExchangeThreadTest, StopFromTheOwnerEndsTheWorkersExchange) {
    ScriptedServer drip;
    ASSERT_TRUE(drip.Ok()) << drip.Why();
    drip.ReadRequest().Send("HTTP/1.1 2").HoldOpen(10000);
    drip.Start();
    Job job(drip.Port());
    std::atomic<int> stop{0};
    Exchange exchange(job.job, &job.report, &job.progress, &stop);
    // The caller's own slices, until the first bytes are in; bounded by the first-byte wait.
    for (int slice = 0; slice < 400 && job.progress.received.load() == 0; ++slice) {
        ASSERT_FALSE(exchange.Advance(kExchangeSliceMs));
    }
    ASSERT_GT(job.progress.received.load(), 0);
    ExchangeThread worker(exchange);
    ASSERT_EQ(worker.Start("exchange"), 1);
    stop.store(1);
    EXPECT_TRUE(worker.WaitOrWake(10000, [] {}));
    EXPECT_EQ(worker.WaitForEnd(30), 1);
    EXPECT_EQ(exchange.Result(), 1);
    EXPECT_TRUE(job.report.stopped);
    EXPECT_EQ(job.report.end, ReadEnd::Stopped);
    EXPECT_EQ(job.Answer(), "HTTP/1.1 2");
    EXPECT_TRUE(Has(ExchangeStatusText(job.report), "사용자가 중지함"));
}

TEST(ExchangeThreadTest, WorkerWakesItsOwnerOnceWhenItFinishes) {
    ScriptedServer server;
    ASSERT_TRUE(server.Ok()) << server.Why();
    server.ReadRequest().Pause(500).Send(kAnswer).Close();
    server.Start();
    Job job(server.Port());
    const std::atomic<int> stop{0};
    Exchange exchange(job.job, &job.report, &job.progress, &stop);
    ASSERT_FALSE(exchange.Advance(0));
    std::mutex lock;
    std::condition_variable woken;
    int wakes = 0;
    {
        ExchangeThread worker(exchange);
        ASSERT_EQ(worker.Start("exchange"), 1);
        if (!worker.WaitOrWake(0, [&] {
                std::lock_guard<std::mutex> hold(lock);
                ++wakes;
                woken.notify_all();
            })) {
            std::unique_lock<std::mutex> hold(lock);
            EXPECT_TRUE(woken.wait_for(hold, std::chrono::seconds(20), [&] { return wakes > 0; }));
        }
        EXPECT_EQ(worker.WaitForEnd(30), 1);
    }
    EXPECT_LE(wakes, 1);
    EXPECT_EQ(exchange.Result(), 1);
    EXPECT_EQ(job.Answer(), kAnswer);
    EXPECT_EQ(job.report.end, ReadEnd::Closed);
}

// One worker carries exchange after exchange on the same thread, refuses a second while it
// carries one, and ends its thread once it has waited a while for the next.
TEST(ExchangeWorkerTest, CarriesExchangesOnOneThreadThenEndsWhenIdle) {
    // A thread started and ended first, so that a runtime's own helper that the first thread
    // brings up (ThreadSanitizer's) is counted from the start.
    const int alone = RunningThreadCount();
    std::thread([] {}).join();
    const int threads = RunningThreadCountSettled(alone);
    ScriptedServer server;
    ASSERT_TRUE(server.Ok()) << server.Why();
    server.ReadRequest().Pause(300).Send(kAnswer).Close();
    server.ReadRequest().Send(kAnswer).Close();
    server.Start(2);
    std::mutex lock;
    std::condition_variable ended;
    std::vector<std::thread::id> carriers;
    auto done = [&] {
        std::lock_guard<std::mutex> hold(lock);
        carriers.push_back(std::this_thread::get_id());
        ended.notify_all();
    };
    auto waitFor = [&](size_t count) {
        std::unique_lock<std::mutex> hold(lock);
        return ended.wait_for(hold, std::chrono::seconds(20),
                              [&] { return carriers.size() >= count; });
    };
    const std::atomic<int> stop{0};
    Job first(server.Port());
    Job second(server.Port());
    Exchange one(first.job, &first.report, &first.progress, &stop);
    Exchange two(second.job, &second.report, &second.progress, &stop);
    {
        ExchangeWorker worker;
        ASSERT_TRUE(worker.Run(one, done));
        EXPECT_FALSE(worker.Run(two, done)) << "took a second exchange while carrying one";
        ASSERT_TRUE(waitFor(1));
        ASSERT_TRUE(worker.WaitIdle(20));
        ASSERT_TRUE(worker.Run(two, done));
        ASSERT_TRUE(waitFor(2));
        ASSERT_TRUE(worker.WaitIdle(20));
        EXPECT_EQ(carriers[0], carriers[1]);
        EXPECT_NE(carriers[0], std::this_thread::get_id());
        EXPECT_EQ(first.Answer(), kAnswer);
        EXPECT_EQ(second.Answer(), kAnswer);
        // Idle, the thread ends by itself while the worker lives on (the server's ends too).
        EXPECT_EQ(RunningThreadCountSettled(threads, ExchangeWorker::kIdleMs + 4000), threads);
    }
    EXPECT_EQ(RunningThreadCountSettled(threads), threads);
}

// The window hands an exchange to a worker only once its quick start has run out; a handshake
// must not end the quick start early, or every TLS request pays for the hand-off.
TEST(ExchangeTlsTest, HandshakeGoesOnWithinTheCallersWait) {
    ASSERT_TRUE(TestCa::Shared().Ok()) << TestCa::Shared().Why();
    const TestCa::Issued& issued = TestCa::Shared().Get(TestCa::kValid);
    auto server = std::make_unique<TlsServer>(issued.certificateFile, issued.keyFile);
    server->Handshake().ReadRequest().Send(kAnswer).Close();
    server->Start();
    ASSERT_TRUE(server->Ok()) << server->Why();
    std::vector<char> buffer(kAnswerBufferBytes);
    ExchangeJob job;
    job.host = "127.0.0.1";
    job.port = server->Port();
    job.request = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    job.tls = true;
    job.buffer = buffer.data();
    job.capacity = static_cast<int>(buffer.size());
    ExchangeReport report;
    const std::atomic<int> stop{0};
    Exchange exchange(job, &report, nullptr, &stop);
    ASSERT_TRUE(exchange.Advance(10000));
    EXPECT_EQ(exchange.Result(), 1);
    EXPECT_EQ(std::string(buffer.data(), report.received), kAnswer);
    EXPECT_EQ(server->Connection().request, job.request);
}

} // namespace
