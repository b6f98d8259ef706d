#include "exchangesession.h"

#include "exchange.h"

#include <chrono>

namespace {

// The status line follows a running request this often.
constexpr int kProgressIntervalMs = 100;

static_assert(ExchangeSession::kResponseBufferSize <= ExchangeHistory::kMostSpareBytes);

// Left unwritten, the buffer takes memory only as far as answers fill it.
std::shared_ptr<char[]> NewResponseBuffer() {
    auto buffer = std::make_shared_for_overwrite<char[]>(ExchangeSession::kResponseBufferSize);
    buffer[0] = '\0';
    return buffer;
}

} // namespace

// One exchange under way: its job and what the worker reports, which outlive the exchange.
struct ExchangeSession::Running {
    ExchangeJob job;
    ExchangeProgress progress;
    std::unique_ptr<Exchange> exchange;
};

ExchangeSession::ExchangeSession(QObject* parent)
    : QObject(parent), m_pszResponse(NewResponseBuffer()) {
    m_ticker.setInterval(kProgressIntervalMs);
    connect(&m_ticker, &QTimer::timeout, this, &ExchangeSession::EmitProgress);
    // A zero timer fires once the events posted with the answer, its paint among them, are
    // handled; QTimer::singleShot(0) would be one of those events and come before the paint.
    m_spareTimer.setSingleShot(true);
    m_spareTimer.setInterval(0);
    connect(&m_spareTimer, &QTimer::timeout, this,
            [this] { m_history.MakeSpare(static_cast<size_t>(m_nResponseLength)); });
}

ExchangeSession::~ExchangeSession() {
    Stop();
    // The exchange ends within a slice of the stop; its wake goes to this object's queue, which
    // goes with it.
    m_worker.WaitIdle(kExchangeThreadEndSeconds);
}

bool ExchangeSession::Start(const SessionRequest& request) {
    if (m_running) {
        return false;
    }
    m_request = request;
    return Run(false);
}

bool ExchangeSession::StartAccepting() {
    if (m_running || !NeedsConsent()) {
        return false;
    }
    // Consent for the certificate shown, with its problems and the name it was checked for, at
    // this address and port until the program ends.
    const AcceptedCertificate shown = ShownCertificate(m_record.report);
    m_consent.Accept(m_request.host, m_request.port, shown.name, shown.fingerprint, shown.errors);
    return Run(true);
}

bool ExchangeSession::NeedsConsent() const {
    const ExchangeReport& report = m_record.report;
    return !m_running && !m_accepting && report.tls &&
           report.failure == ExchangeFailure::Unverified && !report.stopped;
}

void ExchangeSession::Stop() {
    m_stop.store(1);
}

bool ExchangeSession::Run(bool accepting) {
    m_accepting = accepting;
    // The last record and the answer pane share the buffer rather than keep a copy of the
    // answer. The window empties the pane before a request and the new record replaces the
    // last, so one buffer serves the window's whole life; a request that finds it still shared
    // (a record kept without Kept, say) writes into a new one.
    m_record = ExchangeRecord{};
    if (m_pszResponse.use_count() > 1) {
        m_pszResponse = NewResponseBuffer();
    }
    m_nResponseLength = 0;
    m_pszResponse[0] = '\0';
    m_record.started = std::chrono::system_clock::now();
    m_record.host = m_request.host;
    m_record.port = m_request.port;
    m_record.tls = m_request.tls;
    m_record.request = m_request.bytes;

    m_run = std::make_unique<Running>();
    ExchangeJob& job = m_run->job;
    job.host = m_request.host;
    job.port = m_request.port;
    job.request = m_record.request;
    job.tls = m_request.tls;
    job.raw = m_request.raw;
    job.keepReading = m_request.keepReading;
    job.buffer = m_pszResponse.get();
    job.capacity = kResponseBufferSize - 1;
    job.limits = m_limits;
    m_consent.ApplyTo(&job);
    m_stop.store(0);
    m_run->exchange = std::make_unique<Exchange>(job, &m_record.report, &m_run->progress, &m_stop);

    m_running = true;
    m_clock.start();
    emit started();
    EmitProgress();
    m_ticker.start();
    // Queued either way, so that a quick answer ends as a slow one does, after this returns.
    auto wake = [this] {
        QMetaObject::invokeMethod(this, &ExchangeSession::WorkerDone, Qt::QueuedConnection);
    };
    if (!m_worker.Run(*m_run->exchange, wake)) {
        // No thread to be had: the exchange runs here, its limits bounding the wait.
        m_run->exchange->Advance(-1);
        wake();
    }
    return true;
}

void ExchangeSession::WorkerDone() {
    if (!m_running || !m_run) {
        return;
    }
    const int result = m_run->exchange->Result();
    m_ticker.stop();
    m_run.reset();

    const ExchangeReport& report = m_record.report;
    m_nResponseLength = report.received;
    m_pszResponse[m_nResponseLength] = '\0';
    m_record.answer = SharedBytes(m_pszResponse, static_cast<size_t>(m_nResponseLength));
    if (report.tls) {
        m_certificates = report.certificates;
    }
    m_history.Add(m_record);
    m_running = false;
    // The next record of about this size goes into memory made ready while the user reads.
    m_spareTimer.start();
    emit finished(result != 0);
}

void ExchangeSession::EmitProgress() {
    if (m_run) {
        emit progress(m_run->progress.step.load(), m_run->progress.received.load(), ElapsedMs());
    }
}
