/*
 * Words a refused input or a failed exchange as translatable sentences that tell the user what
 * happened and, for most failures, what to look at. It reads the finished record and changes
 * nothing in it; the time limits quoted are those the report carries. CertificateNamesText sets
 * the name that was checked beside the names in the leaf certificate, which LeafNames picks out of
 * the rendered certificate text.
 */
#include "failuremessage.h"

#include "certificatetext.h"
#include "exchangerecord.h"
#include "exchangestatus.h"

#include <QCoreApplication>

#include <cstring>

namespace {

// The texts' translation context.
struct FailureMessage {
    // Gives a plain struct a static tr, so that free functions can translate without a QObject.
    // Translations are looked up under this name, so renaming it would lose them.
    Q_DECLARE_TR_FUNCTIONS(FailureMessage)
};

QString Seconds(int ms) {
    // Dividing by 1000.0 keeps fractions, and 'g' with three significant digits drops trailing
    // zeros: 10000 gives "10", 1500 gives "1.5".
    return QString::number(ms / 1000.0, 'g', 3);
}

QString Place(const ExchangeRecord& record) {
    // Without an endpoint in the report, the address as the user asked for it stands in, as
    // host:port.
    if (!record.report.endpoint.empty()) {
        return QString::fromStdString(record.report.endpoint);
    }
    return QString::fromStdString(record.host) + QLatin1Char(':') + QString::number(record.port);
}

// The leaf's line of alternative names as the certificate view shows it, escapes and all.
QString LeafNames(const std::vector<TlsCertificate>& chain) {
    if (chain.empty()) {
        return {};
    }
    const RenderedAnswer shown =
        RenderCertificates({chain.front()}, [](size_t, size_t) { return std::string(); });
    const QString text = QString::fromStdString(shown.text);
    // Must match the wording of RenderCertificates to the letter, space included. If that text
    // changes, no line is found and CertificateNamesText shows the certificate as having no names.
    const QString lead = QStringLiteral("Subject alternative names: ");
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        if (line.startsWith(lead)) {
            return line.mid(lead.size());
        }
    }
    return {};
}

} // namespace

// The first problem found is the only one told: an empty address with port 0 speaks of the address
// alone. An empty body counts only for RAW, and the last text covers input that passes these
// checks but still gave no request.
QString InputProblemText(const QString& address, unsigned short port, bool raw, bool bodyEmpty) {
    if (address.isEmpty()) {
        return FailureMessage::tr(
            "주소가 비어 있습니다. Address에 서버의 이름이나 IP 주소를 넣으세요.");
    }
    if (port == 0) {
        return FailureMessage::tr(
            "포트가 비어 있거나 0입니다. Port에 1부터 65535까지의 수를 넣으세요.");
    }
    if (raw && bodyEmpty) {
        return FailureMessage::tr(
            "본문 창이 비어 있습니다. RAW는 본문 창의 텍스트를 요청으로 그대로 보냅니다.");
    }
    return FailureMessage::tr("요청을 만들 수 없습니다. Address, Port와 Parameter를 보세요.");
}

QString FailureDetailText(const ExchangeRecord& record) {
    const ExchangeReport& report = record.report;
    const ExchangeLimits& limits = report.limits;
    const QString host = QString::fromStdString(record.host);
    switch (report.failure) {
    case ExchangeFailure::Refused:
        return FailureMessage::tr(
                   "연결 거부됨: %1에서 듣는 서버가 없습니다. 서버가 떠 있는지, 포트가 맞는지 "
                   "보세요.")
            .arg(Place(record));
    case ExchangeFailure::NoAddress:
        return FailureMessage::tr("%1이라는 이름의 주소가 없습니다. 이름의 철자를 보세요.")
            .arg(host);
    case ExchangeFailure::NameServiceSilent:
        return FailureMessage::tr(
                   "이름 서비스가 제때 응답하지 않아 %1의 주소를 알 수 없습니다. 네트워크와 DNS "
                   "설정을 보세요.")
            .arg(host);
    case ExchangeFailure::LookupTimeout:
        return FailureMessage::tr(
                   "%1의 주소를 %2초 안에 찾지 못했습니다. 네트워크와 DNS 설정을 보세요.")
            .arg(host, Seconds(limits.lookupTimeoutMs));
    case ExchangeFailure::LookupsBusy:
        return FailureMessage::tr(
                   "앞서 시작한 이름 조회가 끝나지 않아 %1초 안에 조회할 수 없었습니다. 잠시 뒤 "
                   "다시 해 보세요.")
            .arg(Seconds(limits.lookupTimeoutMs));
    case ExchangeFailure::ConnectTimeout:
        return FailureMessage::tr(
                   "%1이(가) %2초 안에 연결에 응답하지 않았습니다. 주소와 방화벽을 보세요.")
            .arg(Place(record), Seconds(limits.connectTimeoutMs));
    case ExchangeFailure::ConnectError:
        // strerror gives its text in the locale's encoding, hence fromLocal8Bit rather than
        // fromStdString, which reads UTF-8.
        return FailureMessage::tr("%1에 연결하지 못했습니다: %2.")
            .arg(Place(record), QString::fromLocal8Bit(std::strerror(report.errorCode)));
    case ExchangeFailure::SendTimeout:
        // The whole length comes before the part sent, the reverse of the status line: with 1024
        // of 4096 sent, %2 is "4,096" and %3 is "1,024".
        return FailureMessage::tr(
                   "요청이 %1초 안에 다 나가지 못했습니다: 서버가 %2바이트 가운데 %3바이트를 "
                   "받았습니다. 서버가 요청을 읽고 있는지 보세요.")
            .arg(Seconds(limits.sendTimeoutMs),
                 QString::fromStdString(GroupedNumber(report.requestLength)),
                 QString::fromStdString(GroupedNumber(report.sent)));
    case ExchangeFailure::SendError:
        return FailureMessage::tr("요청을 보내는 사이 연결이 끊겼습니다: %1.")
            .arg(QString::fromLocal8Bit(std::strerror(report.errorCode)));
    case ExchangeFailure::TlsFailed:
        return FailureMessage::tr(
                   "TLS 연결을 맺지 못했습니다 (%1). 서버가 이 포트에서 TLS를 쓰는지 보세요.")
            .arg(QString::fromStdString(ExchangeFailureText(report)));
    case ExchangeFailure::Unverified:
        // Fits a request sent on accepting a certificate, where ExchangeSession::NeedsConsent
        // stays false. A new Start clears that mark, so a certificate still refused can be asked
        // about again.
        return FailureMessage::tr(
            "서버가 보내기로 한 인증서와 다른 인증서를 보여 아무것도 보내지 않았습니다. "
            "다시 보내면 새 인증서에 대해 묻습니다.");
    case ExchangeFailure::None:
        break;
    }
    return QString::fromStdString(ExchangeFailureText(report));
}

QString CertificateNamesText(const ExchangeRecord& record) {
    const ExchangeReport& report = record.report;
    // Falls back to the host asked for when the report names no server. Both choices are strings
    // inside the record, so the reference stays valid and nothing is copied.
    const std::string& checked = report.serverName.empty() ? record.host : report.serverName;
    QString names = LeafNames(report.certificates);
    if (names.isEmpty()) {
        names = FailureMessage::tr("없음");
    }
    // Both values go in with one arg call, which replaces in a single pass; with chained calls, a
    // "%2" inside the first value would be taken for a place marker.
    return FailureMessage::tr("확인한 이름: %1\n인증서의 이름: %2")
        .arg(QString::fromStdString(checked), names);
}
