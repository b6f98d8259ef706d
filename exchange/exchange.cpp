#include "exchange.h"

#include "csock.h"

#include <arpa/inet.h>
#include <linux/sockios.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// Milliseconds from one time to another, by default to now.
int MsSince(Clock::time_point from, Clock::time_point to = Clock::now()) {
    return static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count());
}

// Look-up threads running now, this exchange's and those that outlived theirs.
std::atomic<int> g_lookUpsRunning{0};

// Takes room for one more look-up thread; false while kMostLookUpsRunning run.
bool TakeLookUpRoom() {
    int running = g_lookUpsRunning.load();
    while (running < kMostLookUpsRunning) {
        if (g_lookUpsRunning.compare_exchange_weak(running, running + 1)) {
            return true;
        }
    }
    return false;
}

std::int64_t UsSince(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration_cast<std::chrono::microseconds>(to - from).count();
}

// The arrival record's mark for a stage entered; WaitSent goes on with Send's.
std::optional<ArrivalMark> MarkOf(int stage) {
    constexpr ArrivalMark kMarks[] = {
        ArrivalMark::Lookup, ArrivalMark::Connect, ArrivalMark::Handshake, ArrivalMark::Send,
        ArrivalMark::Count,  ArrivalMark::Sent,    ArrivalMark::End};
    const ArrivalMark mark = kMarks[stage];
    return mark == ArrivalMark::Count ? std::nullopt : std::optional(mark);
}

} // namespace

// A look-up cannot be interrupted, so it runs on a thread of its own that may outlive the
// exchange which asked for it; whoever finishes last frees this.
struct Exchange::LookUp {
    std::mutex lock;
    std::condition_variable done;
    bool finished = false;
    std::string host;
    unsigned short port = 0;
    int count = -1;
    int error = 0; // getaddrinfo's code for a name without addresses
    sockaddr_storage endpoints[kSockMostEndpoints];
};

Exchange::Exchange(const ExchangeJob& job, ExchangeReport* report, ExchangeProgress* progress,
                   const std::atomic<int>* stop)
    : m_job(job), m_report(*report), m_progress(progress), m_stop(stop) {
    m_report = ExchangeReport{};
    m_report.requestLength = static_cast<int>(job.request.size());
    m_report.limits = job.limits;
    m_report.capacity = job.capacity;
    m_report.raw = job.raw;
    m_report.keepReading = job.keepReading;
    m_report.requests = ReadRequests(job.request);
    m_cut = std::make_unique<MessageCut>(m_report.requests);
    if (job.raw && !job.keepReading && RequestsReadable(m_report.requests)) {
        m_answersDue = static_cast<int>(m_report.requests.messages.size());
    }
    Enter(Stage::LookUp);
}

Exchange::~Exchange() {
    CloseConnection();
}

void Exchange::CloseConnection() {
    TlsFree(m_tls);
    m_tls = nullptr;
    SockClose(m_socket);
    m_socket = -1;
}

bool Exchange::Advance(int waitMs) {
    const auto start = Clock::now();
    while (m_stage != Stage::Finished) {
        int left = kExchangeSliceMs;
        if (waitMs >= 0) {
            left = std::clamp(waitMs - MsSince(start), 0, kExchangeSliceMs);
        }
        if (Stopped()) {
            Stop();
            break;
        }
        // The race cannot be cut into slices: it goes on the worker.
        if (waitMs >= 0 && m_stage == Stage::Connect && m_lookUp->count > 1) {
            break;
        }
        Slice(left);
        if (waitMs >= 0 && MsSince(start) >= waitMs) {
            break;
        }
    }
    return m_stage == Stage::Finished;
}

ExchangeStep Exchange::StepOf(Stage stage) {
    switch (stage) {
    case Stage::LookUp:
        return ExchangeStep::Lookup;
    case Stage::Connect:
        return ExchangeStep::Connect;
    case Stage::Handshake:
        return ExchangeStep::Handshake;
    case Stage::Send:
    case Stage::WaitSent:
        return ExchangeStep::Send;
    case Stage::Receive:
        return ExchangeStep::Receive;
    case Stage::Finished:
        break;
    }
    return ExchangeStep::Done;
}

void Exchange::Enter(Stage stage) {
    m_stage = stage;
    m_stageStart = Clock::now();
    // The steps' times count from the look-up's start, as the status line's do.
    if (stage == Stage::LookUp) {
        m_begun = m_stageStart;
    }
    if (m_progress != nullptr) {
        m_progress->step.store(static_cast<int>(StepOf(stage)));
    }
    if (const auto mark = MarkOf(static_cast<int>(stage)); mark && m_job.recordArrivals) {
        m_report.arrivals.Mark(*mark, UsSince(m_begun, m_stageStart));
    }
}

void Exchange::Finish(int result) {
    m_result = result;
    m_report.answers = m_cut->TakeReading();
    if (m_tls != nullptr) {
        m_report.tlsStreamEnd = TlsStreamEnd(m_tls);
    }
    CloseConnection();
    Enter(Stage::Finished);
}

void Exchange::Fail(ExchangeStep step, ExchangeFailure failure, int errorCode) {
    m_report.failedStep = step;
    m_report.failure = failure;
    m_report.errorCode = errorCode;
    Finish(0);
}

void Exchange::FailConnect(int error) {
    Fail(ExchangeStep::Connect,
         error == ECONNREFUSED ? ExchangeFailure::Refused : ExchangeFailure::ConnectError, error);
}

// What arrived before a stop is kept, and no message is due.
void Exchange::Stop() {
    m_report.stopped = true;
    m_report.end = ReadEnd::Stopped;
    Finish(1);
}

void Exchange::Slice(int waitMs) {
    switch (m_stage) {
    case Stage::LookUp:
        LookUpSlice(waitMs);
        break;
    case Stage::Connect:
        ConnectSlice(waitMs);
        break;
    case Stage::Handshake:
        HandshakeSlice(waitMs);
        break;
    case Stage::Send:
        SendSlice(waitMs);
        break;
    case Stage::WaitSent:
        WaitSentSlice(waitMs);
        break;
    case Stage::Receive:
        ReceiveSlice(waitMs);
        break;
    case Stage::Finished:
        break;
    }
}

void Exchange::LookUpSlice(int waitMs) {
    const int left = m_job.limits.lookupTimeoutMs - MsSince(m_stageStart);
    if (m_lookUp == nullptr) {
        // Literals never reach the name service. A name takes the system's order of both
        // families, asked at once, so that one the hosts file knows never waits for DNS.
        const bool literal = SockHostNeedsLookUp(m_job.host.c_str()) == 0;
        if (!literal && !TakeLookUpRoom()) {
            if (left <= 0) {
                m_report.times.lookupMs = MsSince(m_stageStart);
                Fail(ExchangeStep::Lookup, ExchangeFailure::LookupsBusy);
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(std::clamp(left, 0, waitMs)));
            return;
        }
        m_lookUp = std::make_shared<LookUp>();
        m_lookUp->host = m_job.host;
        m_lookUp->port = m_job.port;
        auto resolve = [literal](LookUp& lookUp) {
            return literal ? SockResolveEndpoints(lookUp.host.c_str(), lookUp.port,
                                                  lookUp.endpoints, kSockMostEndpoints)
                           : SockResolveName(lookUp.host.c_str(), lookUp.port, lookUp.endpoints,
                                             kSockMostEndpoints, &lookUp.error);
        };
        bool started = false;
        if (!literal) {
            try {
                std::thread([lookUp = m_lookUp, resolve] {
                    const int count = resolve(*lookUp);
                    {
                        std::lock_guard<std::mutex> hold(lookUp->lock);
                        lookUp->count = count;
                        lookUp->finished = true;
                        lookUp->done.notify_all();
                    }
                    g_lookUpsRunning.fetch_sub(1);
                }).detach();
                started = true;
            } catch (const std::system_error&) {
                g_lookUpsRunning.fetch_sub(1);
            }
        }
        if (!started) {
            m_lookUp->count = resolve(*m_lookUp);
            m_lookUp->finished = true;
        }
    }
    std::unique_lock<std::mutex> hold(m_lookUp->lock);
    if (!m_lookUp->done.wait_for(hold, std::chrono::milliseconds(std::clamp(left, 0, waitMs)),
                                 [this] { return m_lookUp->finished; })) {
        if (left <= waitMs) {
            // The thread goes on to the resolver's own end, with its room, unwaited for.
            hold.unlock();
            m_report.times.lookupMs = MsSince(m_stageStart);
            Fail(ExchangeStep::Lookup, ExchangeFailure::LookupTimeout);
        }
        return;
    }
    m_report.times.lookupMs = MsSince(m_stageStart);
    if (m_lookUp->count <= 0) {
        Fail(ExchangeStep::Lookup, m_lookUp->error == EAI_AGAIN ? ExchangeFailure::NameServiceSilent
                                                                : ExchangeFailure::NoAddress);
        return;
    }
    hold.unlock();
    Enter(Stage::Connect);
    StartConnect();
}

void Exchange::Connected(const sockaddr_storage& endpoint) {
    std::string text;
    unsigned short port = 0;
    SockEndpointToText(&endpoint, &text, &port, 1);
    m_report.endpoint = text + ":" + std::to_string(port);
    m_report.times.connectMs = MsSince(m_stageStart);
    if (m_job.tls) {
        m_report.tls = true;
        Enter(Stage::Handshake);
        return;
    }
    Enter(Stage::Send);
    m_sendStart = m_stageStart;
}

void Exchange::HandshakeSlice(int waitMs) {
    if (m_tls == nullptr) {
        // Raw, the request says which site and the address only where to connect.
        std::string name = m_job.host;
        if (m_job.raw) {
            const std::vector<CutMessage>& requests = m_report.requests.messages;
            const ServerNameOf of = ServerNameOfHost(requests.empty() || !requests.front().hasHost
                                                         ? std::string()
                                                         : HostOfHostField(requests.front().host));
            m_report.hostFromRequest = !of.name.empty();
            m_report.serverNameProblem = of.problem;
            m_report.serverNameDroppedDot = of.droppedDot;
            name = of.name.empty() ? m_job.host : of.name;
        }
        m_report.serverName = name;
        m_tls = TlsNew(m_socket, name.c_str(), m_job.acceptUnverified ? 1 : 0);
        if (m_tls == nullptr) {
            // No session: OpenSSL or its trust store (SSL_CERT_FILE, say) could not be set up.
            m_report.tlsFailure = kTlsFailSetup;
            Fail(ExchangeStep::Handshake, ExchangeFailure::TlsFailed);
            return;
        }
    }
    const int left = m_job.limits.handshakeTimeoutMs - MsSince(m_stageStart);
    // Past the time-out one last look fails the session with its cause.
    const int result =
        left > 0 ? TlsHandshakeSlice(m_tls, std::min(left, waitMs)) : TlsHandshake(m_tls, 0);
    if (result == 2) {
        return;
    }
    TlsGetInfo(m_tls, &m_report.tlsInfo);
    TlsPeerCertificates(m_tls, &m_report.certificates);
    m_report.tlsFailure = TlsFailure(m_tls, &m_report.tlsDetail);
    m_report.times.handshakeMs = MsSince(m_stageStart);
    const AcceptedCertificate shown = ShownCertificate(m_report);
    m_report.unlikeAccepted =
        result == 0 && m_job.acceptUnverified && !m_job.accepted.empty() &&
        std::find(m_job.accepted.begin(), m_job.accepted.end(), shown) == m_job.accepted.end();
    if ((result == 0 && !m_job.acceptUnverified) || m_report.unlikeAccepted ||
        m_report.tlsFailure == kTlsFailUnverified) {
        Fail(ExchangeStep::Handshake, ExchangeFailure::Unverified);
    } else if (result < 0) {
        Fail(ExchangeStep::Handshake, ExchangeFailure::TlsFailed);
    } else {
        Enter(Stage::Send);
        m_sendStart = m_stageStart;
    }
}

int Exchange::SendSome(int waitMs) {
    const char* rest = m_job.request.data() + m_report.sent;
    const int length = static_cast<int>(m_job.request.size()) - m_report.sent;
    if (m_tls != nullptr) {
        return TlsSendAll(m_tls, rest, length, waitMs);
    }
    int result = SockSend(m_socket, rest, length, 0);
    if (result < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
        // A failed wait shows as the next send's error.
        SockWaitWritable(m_socket, waitMs);
        return 0;
    }
    return result;
}

int Exchange::WaitSent(int waitMs) {
    return m_tls != nullptr ? TlsWaitSent(m_tls, waitMs) : SockWaitSent(m_socket, waitMs);
}

void Exchange::StartConnect() {
    if (m_job.port == kSockRefusedTopPort) {
        Fail(ExchangeStep::Connect, ExchangeFailure::ConnectError, EINVAL);
        return;
    }
    if (m_lookUp->count > 1) {
        // Several addresses race on the worker (RaceSlice).
        return;
    }
    int pending = 0;
    m_socket = SockStartConnectEndpoint(&m_lookUp->endpoints[0], &pending);
    if (m_socket < 0) {
        FailConnect(errno);
    } else if (pending == 0) {
        Connected(m_lookUp->endpoints[0]);
    }
}

// The happy-eyeballs race cannot be cut into slices: it runs whole, reading the stop flag as
// often as every other step does.
void Exchange::RaceSlice() {
    sockaddr_storage winner{};
    m_socket =
        SockConnectEndpoints(m_lookUp->endpoints, m_lookUp->count, m_job.limits.connectTimeoutMs,
                             &winner, m_stop, kExchangeSliceMs);
    const int error = errno;
    if (m_socket >= 0) {
        Connected(winner);
    } else if (Stopped()) {
        Stop();
    } else if (MsSince(m_stageStart) >= m_job.limits.connectTimeoutMs - kExchangeSliceMs) {
        Fail(ExchangeStep::Connect, ExchangeFailure::ConnectTimeout);
    } else {
        FailConnect(error);
    }
}

void Exchange::ConnectSlice(int waitMs) {
    if (m_lookUp->count > 1) {
        RaceSlice();
        return;
    }
    const int left = m_job.limits.connectTimeoutMs - MsSince(m_stageStart);
    if (left <= 0) {
        Fail(ExchangeStep::Connect, ExchangeFailure::ConnectTimeout);
        return;
    }
    int error = 0;
    int result = SockConnectResult(m_socket, std::min(left, waitMs), &error);
    if (result < 0) {
        FailConnect(error);
    } else if (result == 1) {
        Connected(m_lookUp->endpoints[0]);
    }
}

void Exchange::SendSlice(int waitMs) {
    const int length = static_cast<int>(m_job.request.size());
    int& sent = m_report.sent;
    while (sent < length) {
        const int left = m_job.limits.sendTimeoutMs - MsSince(m_sendStart);
        if (left <= 0) {
            Fail(ExchangeStep::Send, ExchangeFailure::SendTimeout);
            return;
        }
        const int before = sent;
        int result = SendSome(std::min(left, waitMs));
        if (result < 0) {
            const int error = errno;
            // A server may answer and close before it has read the whole request (413, say):
            // what it sent is still worth showing, so the answer is read as usual.
            if (error == EPIPE || error == ECONNRESET || m_tls != nullptr) {
                m_report.errorCode = error;
                m_report.times.sendMs = MsSince(m_sendStart);
                Enter(Stage::Receive);
                return;
            }
            Fail(ExchangeStep::Send, ExchangeFailure::SendError, error);
            return;
        }
        sent += result;
        // A wait was spent, or a TLS send used its slice: the rest goes in another one.
        if (sent < length && (sent == before || m_tls != nullptr)) {
            return;
        }
    }
    Enter(Stage::WaitSent);
    WaitSentSlice(0);
}

// The answer's silence counts from when the server has the request: a large body may still
// be queued here while a slow server reads it. The wait stays within the send time-out. A
// request still not taken then never reached the server whole, which is the send limit's
// failure, not a silent server; an answer, a close or a reset before that ends the wait.
void Exchange::WaitSentSlice(int waitMs) {
    const int left = m_job.limits.sendTimeoutMs - MsSince(m_sendStart);
    const int taken = left > 0 ? WaitSent(std::min(left, waitMs)) : 0;
    if (taken == 0 && left > waitMs) {
        return;
    }
    m_report.times.sendMs = MsSince(m_sendStart);
    if (taken == 0) {
        m_report.sent = Acknowledged();
        Fail(ExchangeStep::Send, ExchangeFailure::SendTimeout);
        return;
    }
    Enter(Stage::Receive);
}

// The request bytes the peer has taken: those sent less what the kernel still holds. Over TLS
// the queue holds records, a little longer than the request bytes in them.
int Exchange::Acknowledged() const {
    int queued = 0;
    if (::ioctl(m_socket, SIOCOUTQ, &queued) != 0) {
        return m_report.sent;
    }
    return std::clamp(m_report.sent - queued, 0, m_report.sent);
}

// One receive within waitMs, SockRecvEx's results, over TLS or not. TLS cannot peek: there a
// MSG_PEEK read takes the bytes, which suits only a caller that drops them.
int Exchange::Receive(char* into, int room, int flags, int waitMs, int* closed) {
    if (m_tls == nullptr) {
        return SockRecvEx(m_socket, into, room, flags, waitMs, closed);
    }
    const int count = TlsRecv(m_tls, into, room, waitMs);
    *closed = count == 0 && TlsStreamEnd(m_tls) != kTlsStreamOpen ? 1 : 0;
    return count;
}

// With the buffer full, one more byte tells a cut answer from one that fit exactly: the byte is
// looked at, never kept, for as long as the silence limit allows.
bool Exchange::PastTheBuffer(int waitMs) {
    const int left = m_job.limits.silenceMs - MsSince(m_lastByte);
    const int wait = std::clamp(left, 0, waitMs);
    char beyond = 0;
    int closed = 0;
    const int count = Receive(&beyond, 1, MSG_PEEK, wait, &closed);
    if (count > 0) {
        m_report.end = ReadEnd::BufferFull;
    } else if (closed != 0) {
        m_report.end = ReadEnd::Closed;
    } else if (count < 0) {
        m_report.errorCode = errno;
        m_report.end = ReadEnd::Reset;
    } else if (left <= waitMs) {
        m_report.end = ReadEnd::Silent;
    } else {
        return false;
    }
    return true;
}

void Exchange::ReceiveSlice(int waitMs) {
    int& received = m_report.received;
    if (received >= m_job.capacity) {
        if (PastTheBuffer(waitMs)) {
            EndReading();
        }
        return;
    }
    const bool begun = received > 0;
    const int limit = begun ? m_job.limits.silenceMs : m_job.limits.firstByteWaitMs;
    const int left = limit - MsSince(begun ? m_lastByte : m_stageStart);
    int closed = 0;
    // A look at what is waiting comes before the time-out, so nothing that arrived is left.
    char* into = m_job.buffer + received;
    const int room = m_job.capacity - received;
    const int wait = std::clamp(left, 0, waitMs);
    const int count = Receive(into, room, 0, wait, &closed);
    if (count > 0) {
        m_lastByte = Clock::now();
        if (!begun) {
            m_firstByte = m_lastByte;
        }
        received += count;
        if (m_job.recordArrivals) {
            m_report.arrivals.Record(UsSince(m_stageStart, m_lastByte), count);
        }
        if (m_progress != nullptr) {
            m_progress->received.store(received);
        }
        m_cut->Feed(std::string_view(m_job.buffer, static_cast<size_t>(received)));
        // Raw, the answers' own framing ends the reading: no wait for a close or a silence.
        // Past a switch to another protocol the usual rule reads on.
        const CutReading& answers = m_cut->Reading();
        if (m_answersDue > 0 && !answers.switched && answers.FinalAnswers() >= m_answersDue) {
            m_report.end = ReadEnd::AnswersComplete;
            EndReading();
        }
        return;
    }
    if (closed != 0) {
        m_report.end = ReadEnd::Closed;
    } else if (count < 0) {
        m_report.errorCode = errno;
        m_report.end = ReadEnd::Reset;
    } else if (left <= waitMs) {
        m_report.end = begun ? ReadEnd::Silent : ReadEnd::NoAnswer;
    } else {
        return;
    }
    EndReading();
}

void Exchange::EndReading() {
    const int received = m_report.received;
    if (m_report.end == ReadEnd::Closed) {
        m_cut->Finish();
    }
    if (received > 0) {
        m_report.times.firstByteMs = MsSince(m_stageStart, m_firstByte);
        m_report.times.lastByteMs = MsSince(m_firstByte, m_lastByte);
    }
    if (m_report.sent < m_report.requestLength) {
        // The send was cut short by the peer: only an answer makes that a success.
        if (received > 0) {
            m_report.earlyAnswer = true;
            Finish(1);
        } else {
            m_report.end = ReadEnd::None;
            Fail(ExchangeStep::Send, ExchangeFailure::SendError, m_report.errorCode);
        }
        return;
    }
    Finish(1);
}

int RunExchange(const ExchangeJob& job, ExchangeReport* report, ExchangeProgress* progress,
                const std::atomic<int>* stop) {
    Exchange exchange(job, report, progress, stop);
    exchange.Advance(-1);
    return exchange.Result();
}

AcceptedCertificate ShownCertificate(const ExchangeReport& report) {
    AcceptedCertificate shown{report.serverName, report.tlsInfo.leafFingerprint, {}};
    for (const TlsVerifyError& error : report.tlsInfo.verifyErrors) {
        shown.errors.push_back(error.error);
    }
    return shown;
}

ExchangeThread::ExchangeThread(Exchange& exchange) : m_exchange(exchange) {}

ExchangeThread::~ExchangeThread() {
    RequestStop();
    WaitForEnd(kExchangeThreadEndSeconds);
}

bool ExchangeThread::WaitOrWake(int waitMs, std::function<void()> wake) {
    std::unique_lock<std::mutex> hold(m_doneLock);
    if (m_doneSignal.wait_for(hold, std::chrono::milliseconds(waitMs), [this] { return m_done; })) {
        return true;
    }
    m_wake = std::move(wake);
    return false;
}

int ExchangeThread::OnThreadLoop() {
    m_exchange.Advance(-1);
    std::function<void()> wake;
    {
        std::lock_guard<std::mutex> hold(m_doneLock);
        m_done = true;
        wake = std::move(m_wake);
    }
    m_doneSignal.notify_all();
    if (wake) {
        wake();
    }
    return 0;
}

ExchangeWorker::ExchangeWorker() = default;

ExchangeWorker::~ExchangeWorker() {
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_quit = true;
    }
    m_signal.notify_all();
    RequestStop();
    WaitForEnd(kExchangeThreadEndSeconds);
}

bool ExchangeWorker::Run(Exchange& exchange, std::function<void()> done) {
    bool taking = false;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        if (m_exchange != nullptr) {
            return false;
        }
        m_exchange = &exchange;
        m_done = std::move(done);
        taking = m_taking;
        m_taking = true;
    }
    if (taking) {
        m_signal.notify_all();
        return true;
    }
    // A thread that has decided to end takes nothing more: reap it and start another.
    WaitForEnd(kExchangeThreadEndSeconds);
    if (Start("exchange") == 0) {
        std::lock_guard<std::mutex> hold(m_lock);
        m_exchange = nullptr;
        m_done = nullptr;
        m_taking = false;
        return false;
    }
    return true;
}

bool ExchangeWorker::WaitIdle(int seconds) {
    std::unique_lock<std::mutex> hold(m_lock);
    return m_signal.wait_for(hold, std::chrono::seconds(seconds),
                             [this] { return m_exchange == nullptr; });
}

int ExchangeWorker::OnThreadLoop() {
    Exchange* exchange = nullptr;
    {
        std::unique_lock<std::mutex> hold(m_lock);
        m_signal.wait_for(hold, std::chrono::milliseconds(kIdleMs),
                          [this] { return m_exchange != nullptr || m_quit; });
        if (m_exchange == nullptr) {
            m_taking = false;
            return 0;
        }
        exchange = m_exchange;
    }
    exchange->Advance(-1);
    std::function<void()> done;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_exchange = nullptr;
        done = std::move(m_done);
    }
    m_signal.notify_all();
    if (done) {
        done();
    }
    return 1;
}
