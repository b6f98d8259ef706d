/*
 * Builds the Korean status texts for an exchange that runs, has ended or was refused for its
 * input. The text of an ended exchange is put together from parts joined by kSeparator: the
 * failure, or the bytes received and how the reading ended, then the endpoint, the TLS parameters
 * and the times, where the report has them. CertificateProblemText words both the failure and the
 * TLS part, so the two agree. The functions only read the report and keep no state.
 */
#include "exchangestatus.h"

#include <cerrno>
#include <cstring>

namespace {

constexpr const char* kSeparator = " · ";

std::string Bytes(long long count) {
    return GroupedNumber(count) + "바이트";
}

// Whole seconds are shown as such and the rest in milliseconds, so nothing is rounded away: 3000
// gives "3초", 1500 gives "1500 ms".
std::string Seconds(int ms) {
    return ms % 1000 == 0 ? std::to_string(ms / 1000) + "초" : std::to_string(ms) + " ms";
}

std::string SystemReason(int errorCode) {
    // Zero means no system error was recorded; strerror(0) would name a success inside a failure
    // text.
    return errorCode != 0 ? std::string(std::strerror(errorCode)) : std::string("알 수 없는 오류");
}

const char* StepName(ExchangeStep step) {
    switch (step) {
    case ExchangeStep::Lookup:
        return "이름 조회";
    case ExchangeStep::Connect:
        return "연결";
    case ExchangeStep::Handshake:
        return "TLS 핸드셰이크";
    case ExchangeStep::Send:
        return "요청 전송";
    case ExchangeStep::Receive:
        return "수신";
    // Done leaves the switch and shares the text below with values outside the enum. With no
    // default, a compiler can warn when a new step has no case.
    case ExchangeStep::Done:
        break;
    }
    return "완료";
}

std::string TlsFailureText(const ExchangeReport& report) {
    const ExchangeLimits limits;
    // Brings its own colon, so that an empty detail leaves no dangling ": " after the texts that
    // append it.
    const std::string detail = report.tlsDetail.empty() ? "" : ": " + report.tlsDetail;
    switch (report.tlsFailure) {
    case kTlsFailNoTls:
        return "서버가 TLS로 응답하지 않음";
    case kTlsFailTimeout:
        return Seconds(limits.handshakeTimeoutMs) + " 안에 핸드셰이크가 끝나지 않음";
    case kTlsFailAlert:
        return "서버의 경고" + detail;
    case kTlsFailVersion:
        return "공통 TLS 버전 없음 (1.2, 1.3만 씀)";
    case kTlsFailReset:
        return "핸드셰이크 중 연결이 재설정됨";
    case kTlsFailClosed:
        return "핸드셰이크 중 서버가 연결을 닫음";
    case kTlsFailSetup:
        return "TLS를 준비하지 못함 (OpenSSL, 또는 SSL_CERT_FILE이나 시스템의 신뢰할 인증서)";
    default:
        break;
    }
    return "TLS 오류" + detail;
}

std::string TlsText(const ExchangeReport& report) {
    const TlsInfo& info = report.tlsInfo;
    std::string text = info.version + " " + info.cipher + ", ALPN " +
                       (info.alpn.empty() ? std::string("없음") : info.alpn);
    // Only 0 adds the warning; the exchange can have gone on with such a certificate once the user
    // accepted it.
    if (info.verified == 0) {
        text += ", 인증서 검증 안 됨 (" + CertificateProblemText(info) + ")";
    }
    return text;
}

std::string FailureText(const ExchangeReport& report) {
    const ExchangeLimits limits;
    std::string why;
    switch (report.failure) {
    case ExchangeFailure::NoAddress:
        why = "이 이름의 주소 없음";
        break;
    case ExchangeFailure::Refused:
        why = "연결 거부됨";
        break;
    case ExchangeFailure::ConnectTimeout:
        why = Seconds(limits.connectTimeoutMs) + " 안에 연결 응답 없음";
        break;
    case ExchangeFailure::ConnectError:
        why = SystemReason(report.errorCode);
        break;
    case ExchangeFailure::SendTimeout:
        // Sent over whole, with the unit once: 1024 of 4096 reads "1,024/4,096바이트".
        why = Seconds(limits.sendTimeoutMs) + " 안에 요청을 다 보내지 못함 (" +
              GroupedNumber(report.sent) + "/" + Bytes(report.requestLength) + ")";
        break;
    case ExchangeFailure::SendError:
        why = "전송 오류: " + SystemReason(report.errorCode);
        break;
    case ExchangeFailure::TlsFailed:
        why = TlsFailureText(report);
        break;
    case ExchangeFailure::Unverified:
        why = CertificateProblemText(report.tlsInfo) + ", 보내지 않음";
        break;
    case ExchangeFailure::None:
        break;
    }
    // The step comes from failedStep and the reason from failure, so a refused connection reads
    // "실패: 연결 - 연결 거부됨".
    return std::string("실패: ") + StepName(report.failedStep) + " - " + why;
}

std::string EndText(const ExchangeReport& report, int bufferLimit) {
    const ExchangeLimits limits;
    switch (report.end) {
    case ReadEnd::Closed:
        // Over TLS a close without close_notify may be a cut answer.
        return report.tls && report.tlsStreamEnd != kTlsStreamCloseNotify
                   ? std::string("서버가 연결을 닫음 (close_notify 없이)")
                   : std::string("서버가 연결을 닫음");
    case ReadEnd::Silent:
        return "서버가 " + Seconds(limits.silenceMs) + " 동안 보내지 않음";
    case ReadEnd::NoAnswer:
        return Seconds(limits.firstByteWaitMs) + " 안에 응답 없음";
    case ReadEnd::BufferFull:
        return "버퍼가 가득 참 (" + Bytes(bufferLimit) + " 한도, 응답이 잘림)";
    case ReadEnd::Reset:
        // A reset without an error code is worded like ECONNRESET; other codes bring the system's
        // reason.
        return report.errorCode == ECONNRESET || report.errorCode == 0
                   ? std::string("연결이 재설정됨")
                   : "수신 오류: " + SystemReason(report.errorCode);
    case ReadEnd::Stopped:
        return "사용자가 중지함";
    case ReadEnd::None:
        break;
    }
    return {};
}

void AddTime(std::string* text, const char* name, int ms) {
    // A negative time marks a phase that has none to show and is skipped, while 0 is shown as "0
    // ms".
    if (ms < 0) {
        return;
    }
    if (!text->empty()) {
        *text += ", ";
    }
    *text += std::string(name) + " " + std::to_string(ms) + " ms";
}

// The comma is added only before a later entry, so skipped phases leave no gap: lookup 3, connect
// 12 and handshake -1 give "조회 3 ms, 연결 12 ms" when the rest are negative too.
std::string TimesText(const ExchangeTimes& times) {
    std::string text;
    AddTime(&text, "조회", times.lookupMs);
    AddTime(&text, "연결", times.connectMs);
    AddTime(&text, "TLS", times.handshakeMs);
    AddTime(&text, "전송", times.sendMs);
    AddTime(&text, "첫 바이트", times.firstByteMs);
    AddTime(&text, "마지막 바이트", times.lastByteMs);
    return text;
}

} // namespace

std::string GroupedNumber(long long value) {
    std::string digits = std::to_string(value < 0 ? -value : value);
    // Commas go in from the right, so the places still to come don't shift: 1234567 becomes
    // "1234,567" at 4, then "1,234,567" at 1. The loop stops at 0, so 123 gets no leading comma.
    // The sign is put on last and never counts as a digit.
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) {
        digits.insert(static_cast<size_t>(at), ",");
    }
    return value < 0 ? "-" + digits : digits;
}

std::string ExchangeStatusText(const ExchangeReport& report, int bufferLimit) {
    std::string text;
    if (report.failure != ExchangeFailure::None) {
        text = FailureText(report);
    } else {
        text = Bytes(report.received) + " 수신" + kSeparator + EndText(report, bufferLimit);
        if (report.earlyAnswer) {
            // The separator is made a std::string first, since two character pointers cannot be
            // added with +.
            text += std::string(kSeparator) + "요청은 일부만 전송됨 (" +
                    GroupedNumber(report.sent) + "/" + Bytes(report.requestLength) +
                    "), 서버가 먼저 응답함";
        }
    }
    if (!report.endpoint.empty()) {
        text += std::string(kSeparator) + report.endpoint;
    }
    // An empty version means there are no TLS parameters to show. For Unverified the failure text
    // has already told the certificate's problem, which TlsText could repeat.
    if (report.tls && !report.tlsInfo.version.empty() &&
        report.failure != ExchangeFailure::Unverified) {
        text += kSeparator + TlsText(report);
    }
    std::string times = TimesText(report.times);
    if (!times.empty()) {
        text += kSeparator + times;
    }
    return text;
}

std::string ExchangeProgressText(ExchangeStep step, int received, int elapsedMs) {
    std::string text = std::string("진행 중: ") + StepName(step);
    // The count is shown only while receiving; in the other steps it would say nothing about their
    // progress.
    if (step == ExchangeStep::Receive) {
        text += " " + Bytes(received);
    }
    return text + kSeparator + std::to_string(elapsedMs) + " ms" + kSeparator + "Esc: 중지";
}

std::string CertificateProblemText(const TlsInfo& info) {
    switch (info.verifyReason) {
    case kTlsVerifyOk:
        return "검증됨";
    case kTlsVerifyNameMismatch:
        return "인증서의 이름이 주소와 맞지 않음";
    case kTlsVerifyExpired:
        return "인증서가 만료됨";
    case kTlsVerifyNotYetValid:
        return "인증서가 아직 유효하지 않음";
    case kTlsVerifyUntrusted:
        return "발급자를 알 수 없거나 자체 서명된 인증서";
    case kTlsVerifyRevoked:
        return "인증서가 폐기됨";
    default:
        break;
    }
    // verifyText is shown only for reasons without a case above, which have no wording of their
    // own here.
    return "인증서 검증 실패" + (info.verifyText.empty() ? std::string() : ": " + info.verifyText);
}

std::string InputErrorStatusText() {
    return "실패: 입력 - 주소가 비어 있거나 포트가 0";
}
