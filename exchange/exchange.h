// One request's exchange over a fresh TCP connection: look-up, connect, send, then the answer
// read by the window's reading rule. Plain C++ over the socket toolkit, run on a worker thread
// while the window stays alive; every wait is bounded, and a stop ends any step within one
// slice.
#pragma once

#include "arrivals.h"
#include "cthread.h"
#include "ctls.h"
#include "messagecut.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

struct sockaddr_storage;

// The step an exchange is in, and the one that failed.
enum class ExchangeStep : int { Lookup, Connect, Handshake, Send, Receive, Done };

// Why the exchange failed before an answer could be read.
enum class ExchangeFailure : int {
    None,
    NoAddress,         // the name has no address, or the dotted text is malformed
    NameServiceSilent, // the name service did not answer in time (not: no such name)
    LookupTimeout,     // the look-up did not end within its limit
    LookupsBusy,       // earlier look-ups still running left no room for this one in time
    Refused,           // the connection was refused
    ConnectTimeout,    // no answer to the connect within the time-out
    ConnectError,      // any other connect failure (errorCode says which)
    SendTimeout,       // the request did not go out whole within the time-out
    SendError,         // a send error (errorCode), with nothing received
    TlsFailed,         // no TLS session: tlsFailure and tlsDetail say why
    Unverified,        // the certificate failed verification and was not accepted: nothing sent
};

// Why the reading ended.
enum class ReadEnd : int {
    None,            // nothing was read (a failure before the answer, or a stop before it)
    Closed,          // the server closed the connection
    Silent,          // the answer began, then nothing came for the silence limit
    NoAnswer,        // no first byte within the first-byte limit
    BufferFull,      // the buffer is full: the answer was cut there
    Reset,           // the connection was reset, or another receive error
    Stopped,         // the user stopped it
    AnswersComplete, // raw: every request has its complete final answer
};

// The TLS toolkit gave no session at all, which its codes leave unnamed.
constexpr int kTlsFailSetup = -1;

// The one definition of the exchange's time limits; the report carries those it ran with.
struct ExchangeLimits {
    // A name's look-up: the resolver's own waits (resolv.conf's timeout and attempts) may be
    // far longer. The look-up thread goes on after it, unwaited for.
    int lookupTimeoutMs = 10000;
    int connectTimeoutMs = 5000;
    int sendTimeoutMs = 10000;
    // From when the server has the request to the answer's first byte.
    int firstByteWaitMs = 10000;
    // Once the answer has begun, this much silence ends it.
    int silenceMs = 1000;
    // From the connection to the end of the TLS handshake.
    int handshakeTimeoutMs = 5000;
};

// A certificate the user chose to send to although it failed verification: the name it was
// checked against, its fingerprint and every problem that was shown with it (their codes).
struct AcceptedCertificate {
    std::string name;
    std::string fingerprint;
    std::vector<int> errors;
    bool operator==(const AcceptedCertificate&) const = default;
};

struct ExchangeJob {
    std::string host;
    unsigned short port = 0;
    // Bytes the caller keeps alive, like the buffer.
    std::string_view request;
    // Over TLS; with acceptUnverified a certificate that fails verification does not stop it,
    // unless accepted lists certificates and it is none of them, checked against the same name
    // with the same problems (CertificateConsent fills both).
    bool tls = false;
    bool acceptUnverified = false;
    std::vector<AcceptedCertificate> accepted;
    // The request is the user's own bytes (RAW): llhttp reads them, the reading ends once each
    // request has its complete answer, and over TLS the server name comes from its Host header.
    bool raw = false;
    // With raw: read by the usual rule alone, to see what a server sends past its answers.
    bool keepReading = false;
    char* buffer = nullptr;
    int capacity = 0;
    ExchangeLimits limits;
    // Off only to measure what the arrival record costs.
    bool recordArrivals = true;
};

// Milliseconds each step took, -1 for a step not reached.
struct ExchangeTimes {
    int lookupMs = -1;
    int connectMs = -1;
    int handshakeMs = -1;
    // Until the peer has acknowledged the request (or answered, closed or reset).
    int sendMs = -1;
    // From the request sent to the answer's first byte, and from there to its last byte.
    int firstByteMs = -1;
    int lastByteMs = -1;
};

struct ExchangeReport {
    ExchangeFailure failure = ExchangeFailure::None;
    ExchangeStep failedStep = ExchangeStep::Done;
    int errorCode = 0; // errno of a connect, send or receive error
    ReadEnd end = ReadEnd::None;
    int received = 0;
    int sent = 0; // request bytes the kernel took
    int requestLength = 0;
    // The send stopped at the peer's close or reset and the answer arrived anyway.
    bool earlyAnswer = false;
    bool stopped = false;
    std::string endpoint; // the address and port connected, "127.0.0.1:8080", "[::1]:8080"
    ExchangeTimes times;
    // What the exchange ran with: its time limits and the room for the answer.
    ExchangeLimits limits;
    int capacity = 0;

    bool tls = false;
    TlsInfo tlsInfo;
    // Unverified: the certificate is not one the job accepted (another server, or the same one
    // with another certificate, name or problem), so nothing was sent.
    bool unlikeAccepted = false;
    int tlsFailure = kTlsFailNone;
    std::string tlsDetail;
    int tlsStreamEnd = kTlsStreamOpen;
    // The peer's chain, leaf first, as TlsPeerCertificates gives it.
    std::vector<TlsCertificate> certificates;

    // The job's raw and keepReading.
    bool raw = false;
    bool keepReading = false;
    // Over TLS: the name SNI and the certificate check went by: the address, or with raw the
    // request's Host (hostFromRequest).
    std::string serverName;
    bool hostFromRequest = false;
    // Why the Host's host could not be the name, and whether its trailing dot went.
    ServerNameProblem serverNameProblem = ServerNameProblem::None;
    bool serverNameDroppedDot = false;
    // The request as llhttp read it, and the answer as the cut read it while it arrived.
    CutReading requests;
    CutReading answers;
    // Each read and when each step began; safe to read from another thread while it runs.
    Arrivals arrivals;
};

// The certificate the report's handshake met, as a consent names it.
AcceptedCertificate ShownCertificate(const ExchangeReport& report);

// What another thread may watch while the exchange runs.
struct ExchangeProgress {
    std::atomic<int> step{static_cast<int>(ExchangeStep::Lookup)};
    std::atomic<int> received{0};
};

// Runs the job to its end on the calling thread; stop (if given) is polled at least every
// kExchangeSliceMs. Result: 1 when the answer (maybe empty) is in the buffer, which includes a
// stop and an answer sent before the request went out whole; 0 when no connection was made or
// the request did not go out whole. The report says which, and how long each step took.
int RunExchange(const ExchangeJob& job, ExchangeReport* report, ExchangeProgress* progress,
                const std::atomic<int>* stop);

constexpr int kExchangeSliceMs = 50;
// Look-ups of names may outlive the exchanges that started them (a stop, or the look-up's
// limit, leaves them to the resolver); at most this many run at once, each with a thread and
// a socket. A new one waits for room within its limit.
constexpr int kMostLookUpsRunning = 4;
// A worker ends within a slice of a stop; this bound (in seconds, as CThread::WaitForEnd counts)
// only keeps a wedged one from holding its owner for ever.
constexpr int kExchangeThreadEndSeconds = 0x7FFF;

// The exchange as a sequence of bounded slices, so that one thread may begin it and another
// carry it on: the window runs a quick exchange itself and hands a slow one to a worker.
class Exchange {
public:
    // The job, the report, the progress and the stop flag must outlive the exchange.
    Exchange(const ExchangeJob& job, ExchangeReport* report, ExchangeProgress* progress,
             const std::atomic<int>* stop);
    ~Exchange();
    Exchange(const Exchange&) = delete;
    Exchange& operator=(const Exchange&) = delete;

    // Goes on for about waitMs (a negative wait: to the end). True when the exchange ended.
    bool Advance(int waitMs);
    // RunExchange's result, once Advance has returned true.
    int Result() const { return m_result; }

private:
    enum class Stage { LookUp, Connect, Handshake, Send, WaitSent, Receive, Finished };
    struct LookUp;

    // One step of the current stage that waits at most waitMs.
    void Slice(int waitMs);
    static ExchangeStep StepOf(Stage stage);
    void Enter(Stage stage);
    void Finish(int result);
    void Fail(ExchangeStep step, ExchangeFailure failure, int errorCode = 0);
    // A refused connection, or another connect error.
    void FailConnect(int error);
    void Stop();
    bool Stopped() const { return m_stop != nullptr && m_stop->load() != 0; }
    void LookUpSlice(int waitMs);
    void StartConnect();
    void ConnectSlice(int waitMs);
    void RaceSlice();
    void Connected(const sockaddr_storage& endpoint);
    void HandshakeSlice(int waitMs);
    void SendSlice(int waitMs);
    // One send of the rest of the request within waitMs: the count taken, or -1 with errno.
    int SendSome(int waitMs);
    // 1: nothing left to deliver (or the peer answered); 0: still queued; -1: error.
    int WaitSent(int waitMs);
    void CloseConnection();
    void WaitSentSlice(int waitMs);
    int Acknowledged() const;
    void ReceiveSlice(int waitMs);
    // Whether more than the full buffer holds is coming; true once it has said why the
    // reading ended (cut, closed, silent or reset).
    bool PastTheBuffer(int waitMs);
    int Receive(char* into, int room, int flags, int waitMs, int* closed);
    // The reading has ended (report.end says why).
    void EndReading();

    const ExchangeJob& m_job;
    ExchangeReport& m_report;
    ExchangeProgress* m_progress;
    const std::atomic<int>* m_stop;
    std::unique_ptr<MessageCut> m_cut;
    // With raw: the final answers that end the reading, 0 for the usual rule alone.
    int m_answersDue = 0;
    Stage m_stage = Stage::LookUp;
    int m_result = 0;
    int m_socket = -1;
    TlsSession* m_tls = nullptr;
    std::shared_ptr<LookUp> m_lookUp;
    // When the current stage began; for the answer, when the server had the request.
    std::chrono::steady_clock::time_point m_stageStart;
    std::chrono::steady_clock::time_point m_begun;
    std::chrono::steady_clock::time_point m_sendStart;
    std::chrono::steady_clock::time_point m_firstByte;
    std::chrono::steady_clock::time_point m_lastByte;
};

// Carries an exchange on to its end on a thread of its own. The owner starts it, then waits
// with WaitOrWake; after WaitForEnd on the owner's thread the report is safe to read.
class ExchangeThread : public CThread {
public:
    explicit ExchangeThread(Exchange& exchange);
    ~ExchangeThread() override;

    // True when the exchange finished within waitMs. Otherwise false, and wake will run once on
    // the worker when it finishes.
    bool WaitOrWake(int waitMs, std::function<void()> wake);

protected:
    int OnThreadLoop() override;

private:
    Exchange& m_exchange;
    std::mutex m_doneLock; // the two below
    std::condition_variable m_doneSignal;
    bool m_done = false;
    std::function<void()> m_wake;
};

// One thread that carries exchanges on for its owner, one at a time, and waits up to kIdleMs
// between them before it ends: requests one after another pay for no thread of their own, and an
// idle owner keeps none. The owner's thread calls Run and WaitIdle and destroys it; done runs on
// the worker once the exchange has ended, after which the owner may read its report and hand over
// the next.
class ExchangeWorker : public CThread {
public:
    static constexpr int kIdleMs = 1000;

    ExchangeWorker();
    // Stops the thread once the exchange it carries (which its owner should have stopped) ends.
    ~ExchangeWorker() override;

    // false while an exchange is carried, or when the thread could not be started; the exchange
    // must outlive done.
    bool Run(Exchange& exchange, std::function<void()> done);
    // Waits until no exchange is carried; false when one still is after the seconds.
    bool WaitIdle(int seconds);

protected:
    int OnThreadLoop() override;

private:
    std::mutex m_lock; // the four below
    std::condition_variable m_signal;
    Exchange* m_exchange = nullptr;
    std::function<void()> m_done;
    // A thread runs that will take the next exchange; cleared by the thread as it decides to end.
    bool m_taking = false;
    bool m_quit = false;
};
