#include "exchangestatus.h"

#include "cutstatus.h"
#include "exchangetexts.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace {

namespace t = exchangetexts;

std::string Bytes(long long count) {
    return GroupedNumber(count) + t::kBytes;
}

std::string Seconds(int ms) {
    return ms % 1000 == 0 ? std::to_string(ms / 1000) + t::kSeconds : std::to_string(ms) + t::kMs;
}

// "1,234/5,678바이트"
std::string Part(int done, int whole) {
    return GroupedNumber(done) + t::kOf + Bytes(whole);
}

std::string SystemReason(int errorCode) {
    return errorCode != 0 ? std::string(std::strerror(errorCode)) : std::string(t::kUnknownError);
}

const char* StepName(ExchangeStep step) {
    switch (step) {
    case ExchangeStep::Lookup:
        return t::kStepLookup;
    case ExchangeStep::Connect:
        return t::kStepConnect;
    case ExchangeStep::Handshake:
        return t::kStepHandshake;
    case ExchangeStep::Send:
        return t::kStepSend;
    case ExchangeStep::Receive:
        return t::kStepReceive;
    case ExchangeStep::Done:
        break;
    }
    return t::kStepDone;
}

// One verification problem in a few words.
std::string ProblemText(int reason, const std::string& detail) {
    switch (reason) {
    case kTlsVerifyOk:
        return t::kVerified;
    case kTlsVerifyNameMismatch:
        return t::kNameMismatch;
    case kTlsVerifyExpired:
        return t::kExpired;
    case kTlsVerifyNotYetValid:
        return t::kNotYetValid;
    case kTlsVerifyUntrusted:
        return t::kUntrusted;
    case kTlsVerifyRevoked:
        return t::kRevoked;
    default:
        break;
    }
    return t::kVerifyFailed + (detail.empty() ? std::string() : t::kDetail + detail);
}

std::string TlsFailureText(const ExchangeReport& report) {
    const std::string detail = report.tlsDetail.empty() ? "" : t::kDetail + report.tlsDetail;
    switch (report.tlsFailure) {
    case kTlsFailNoTls:
        return t::kTlsNoTls;
    case kTlsFailTimeout:
        return Seconds(report.limits.handshakeTimeoutMs) + t::kTlsTimeout;
    case kTlsFailAlert:
        return t::kTlsAlert + detail;
    case kTlsFailVersion:
        return t::kTlsVersion;
    case kTlsFailReset:
        return t::kTlsReset;
    case kTlsFailClosed:
        return t::kTlsClosed;
    case kTlsFailSetup:
        return t::kTlsSetup;
    default:
        break;
    }
    return t::kTlsOther + detail;
}

std::string TlsText(const ExchangeReport& report) {
    const TlsInfo& info = report.tlsInfo;
    std::string text = info.version + " " + info.cipher + t::kAlpn +
                       (info.alpn.empty() ? std::string(t::kAlpnNone) : info.alpn);
    if (info.verified == 0) {
        text += t::kUnverifiedOpen + CertificateProblemText(info) + t::kClose;
    }
    return text;
}

std::string FailureText(const ExchangeReport& report) {
    const ExchangeLimits& limits = report.limits;
    std::string why;
    switch (report.failure) {
    case ExchangeFailure::NoAddress:
        why = t::kNoAddress;
        break;
    case ExchangeFailure::NameServiceSilent:
        why = t::kNameServiceSilent;
        break;
    case ExchangeFailure::Refused:
        why = t::kRefused;
        break;
    case ExchangeFailure::LookupTimeout:
        why = Seconds(limits.lookupTimeoutMs) + t::kLookupTimeout;
        break;
    case ExchangeFailure::LookupsBusy:
        why = Seconds(limits.lookupTimeoutMs) + t::kLookupsBusy +
              std::to_string(kMostLookUpsRunning) + t::kLookupsBusyEnd;
        break;
    case ExchangeFailure::ConnectTimeout:
        why = Seconds(limits.connectTimeoutMs) + t::kConnectTimeout;
        break;
    case ExchangeFailure::ConnectError:
        why = SystemReason(report.errorCode);
        break;
    case ExchangeFailure::SendTimeout:
        why = Seconds(limits.sendTimeoutMs) + t::kSendTimeout +
              Part(report.sent, report.requestLength) + t::kClose;
        break;
    case ExchangeFailure::SendError:
        why = t::kSendError + SystemReason(report.errorCode);
        break;
    case ExchangeFailure::TlsFailed:
        why = TlsFailureText(report);
        break;
    case ExchangeFailure::Unverified:
        why = CertificateProblemText(report.tlsInfo) +
              (report.unlikeAccepted ? t::kUnlikeAccepted : "") + t::kNotSent;
        break;
    case ExchangeFailure::None:
        break;
    }
    return std::string(t::kFailed) + StepName(report.failedStep) + t::kFailedStepEnd + why;
}

std::string EndText(const ExchangeReport& report) {
    const ExchangeLimits& limits = report.limits;
    switch (report.end) {
    case ReadEnd::Closed:
        // Over TLS a close without close_notify may be a cut answer.
        return report.tls && report.tlsStreamEnd != kTlsStreamCloseNotify
                   ? std::string(t::kClosedWithoutNotify)
                   : std::string(t::kClosed);
    case ReadEnd::Silent:
        return t::kSilentBefore + Seconds(limits.silenceMs) + t::kSilentAfter;
    case ReadEnd::NoAnswer:
        return Seconds(limits.firstByteWaitMs) + t::kNoAnswer;
    case ReadEnd::BufferFull:
        return t::kBufferFullBefore + Bytes(report.capacity) + t::kBufferFullAfter;
    case ReadEnd::Reset:
        return report.errorCode == ECONNRESET || report.errorCode == 0
                   ? std::string(t::kReset)
                   : t::kReceiveError + SystemReason(report.errorCode);
    case ReadEnd::Stopped:
        return t::kStopped;
    case ReadEnd::AnswersComplete:
        return t::kAnswersComplete;
    case ReadEnd::None:
        break;
    }
    return {};
}

void AddTime(std::string* text, const char* name, int ms) {
    if (ms < 0) {
        return;
    }
    if (!text->empty()) {
        *text += t::kListSeparator;
    }
    *text += std::string(name) + " " + std::to_string(ms) + t::kMs;
}

std::string TimesText(const ExchangeTimes& times) {
    std::string text;
    AddTime(&text, t::kTimeLookup, times.lookupMs);
    AddTime(&text, t::kTimeConnect, times.connectMs);
    AddTime(&text, t::kTimeTls, times.handshakeMs);
    AddTime(&text, t::kTimeSend, times.sendMs);
    AddTime(&text, t::kTimeFirstByte, times.firstByteMs);
    AddTime(&text, t::kTimeLastByte, times.lastByteMs);
    return text;
}

} // namespace

std::string GroupedNumber(long long value) {
    std::string digits = std::to_string(value < 0 ? -value : value);
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) {
        digits.insert(static_cast<size_t>(at), ",");
    }
    return value < 0 ? "-" + digits : digits;
}

std::string TenthsOfMs(long long us) {
    const long long tenths = ((us < 0 ? -us : us) + 50) / 100;
    std::string text = us < 0 && tenths != 0 ? "-" : "";
    text += std::to_string(tenths / 10);
    text += '.';
    text += static_cast<char>('0' + tenths % 10);
    return text;
}

std::string ExchangeStatusText(const ExchangeReport& report) {
    std::string text;
    if (report.failure != ExchangeFailure::None) {
        text = FailureText(report);
    } else {
        text = Bytes(report.received) + t::kReceived + t::kSeparator + EndText(report);
        if (report.earlyAnswer) {
            text += t::kSeparator +
                    (t::kEarlyAnswerBefore + Part(report.sent, report.requestLength)) +
                    t::kEarlyAnswerAfter;
        }
        for (const std::string& part : CutStatusParts(report)) {
            text += t::kSeparator + part;
        }
    }
    if (!report.endpoint.empty()) {
        text += t::kSeparator + report.endpoint;
    }
    if (report.tls && !report.tlsInfo.version.empty() &&
        report.failure != ExchangeFailure::Unverified) {
        text += t::kSeparator + TlsText(report);
    }
    const std::string serverName = ServerNameText(report);
    if (!serverName.empty()) {
        text += t::kSeparator + serverName;
    }
    std::string times = TimesText(report.times);
    if (!times.empty()) {
        text += t::kSeparator + times;
    }
    return text;
}

std::string ExchangeFailureText(const ExchangeReport& report) {
    return FailureText(report);
}

std::string ReadEndText(const ExchangeReport& report) {
    return EndText(report);
}

int ExchangeTotalMs(const ExchangeTimes& times) {
    int total = 0;
    for (int ms : {times.lookupMs, times.connectMs, times.handshakeMs, times.sendMs,
                   times.firstByteMs, times.lastByteMs}) {
        total += std::max(ms, 0);
    }
    return total;
}

std::string ExchangeProgressText(ExchangeStep step, int received, int elapsedMs) {
    std::string text = std::string(t::kRunning) + StepName(step);
    if (step == ExchangeStep::Receive) {
        text += " " + Bytes(received);
    }
    return text + t::kSeparator + std::to_string(elapsedMs) + t::kMs + t::kSeparator + t::kStopHint;
}

std::string CertificateProblemText(const TlsInfo& info) {
    if (info.verifyErrors.empty()) {
        return ProblemText(info.verifyReason, info.verifyText);
    }
    // Each problem once: several codes may share a reason's words (an unknown issuer and a leaf
    // that cannot be verified are both "untrusted").
    std::vector<std::string> problems;
    for (const TlsVerifyError& error : info.verifyErrors) {
        std::string problem = ProblemText(error.reason, error.text);
        if (std::find(problems.begin(), problems.end(), problem) == problems.end()) {
            problems.push_back(std::move(problem));
        }
    }
    std::string text;
    for (const std::string& problem : problems) {
        text += (text.empty() ? "" : t::kListSeparator) + problem;
    }
    return text;
}

std::string InputErrorStatusText() {
    return t::kInputError;
}
