// The running exchange and the state around it: the answer buffer, the last record, the history
// and the certificates the user chose to send to. A window starts a request and goes back to its
// events at once; a worker carries the exchange, and the session tells its steps and its end on
// the window's thread through its signals.
#pragma once

#include "answerlimit.h"
#include "certificateconsent.h"
#include "exchange.h"
#include "exchangehistory.h"
#include "exchangerecord.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

// What one click sends: the composed bytes, where to, and how they are read.
struct SessionRequest {
    std::string host;
    unsigned short port = 0;
    std::string bytes;
    bool tls = false;
    // The user's own bytes (RAW): read by the raw rules, and with keepReading past their end.
    bool raw = false;
    bool keepReading = false;
};

class ExchangeSession : public QObject {
    Q_OBJECT

public:
    // Room for the answer, the last byte kept for the terminating zero.
    static constexpr int kResponseBufferSize = kAnswerBufferBytes;

    explicit ExchangeSession(QObject* parent = nullptr);
    // Stops a running exchange and waits for its worker, which ends within a slice.
    ~ExchangeSession() override;

    // Starts the exchange and returns at once; false, with nothing started, while one runs.
    bool Start(const SessionRequest& request);
    // The last request again, sent to the certificate its report refused, which is accepted for
    // that address and port until the program ends; false when there is none to accept.
    bool StartAccepting();
    // Ends the running exchange at once, keeping what arrived.
    void Stop();
    bool IsRunning() const { return m_running; }

    // The last exchange ended without sending because the certificate failed verification, and
    // no certificate had been accepted for its peer in that click: a question for the user.
    bool NeedsConsent() const;

    // The last exchange, whole once finished has been emitted; the current answer is its.
    const ExchangeRecord& LastRecord() const { return m_record; }
    const ExchangeReport& LastReport() const { return m_record.report; }
    // The chain of the last TLS exchange, which a plain one after it leaves for the view.
    const std::vector<TlsCertificate>& Certificates() const { return m_certificates; }
    ExchangeHistory& History() { return m_history; }
    const ExchangeHistory& History() const { return m_history; }
    // Milliseconds since the running exchange started.
    int ElapsedMs() const { return static_cast<int>(m_clock.elapsed()); }

    // The buffer the answers are read into, and the last answer's length: in step with the last
    // record, whose answer shares the buffer.
    std::shared_ptr<char[]> m_pszResponse;
    int m_nResponseLength = 0;
    // The time limits of the next exchange.
    ExchangeLimits m_limits;

signals:
    void started();
    // Every kProgressIntervalMs while it runs: the step, the bytes in and the time taken.
    void progress(int step, int received, int elapsedMs);
    // answered: the request went out whole and what arrived (maybe nothing) is the answer; false
    // when no connection was made or the request did not go out whole.
    void finished(bool answered);

private:
    struct Running;

    bool Run(bool accepting);
    void WorkerDone();
    void EmitProgress();

    SessionRequest m_request;
    std::unique_ptr<Running> m_run;
    bool m_running = false;
    bool m_accepting = false;
    std::atomic<int> m_stop{0};
    ExchangeRecord m_record;
    std::vector<TlsCertificate> m_certificates;
    // The unverified certificates the user chose to send to.
    CertificateConsent m_consent;
    ExchangeHistory m_history;
    QElapsedTimer m_clock;
    QTimer m_ticker;
    // Makes the history's spare ready once the answer has been shown.
    QTimer m_spareTimer;
    // Carries the exchanges; declared last, so that it goes before everything they use.
    ExchangeWorker m_worker;
};
