/*
 * Turns an exchange's report into the text of a status line, and formats the numbers and times in
 * it. ExchangeStatusText takes one of two paths: a failure is told by its step and reason,
 * anything else by the bytes received, why the reading ended and what the cut found. Both then go
 * on with the endpoint, the TLS session, the server name and the step times, as far as the report
 * has them. The functions only read the report, and the limits they quote are those it ran with.
 */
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
    return GroupedNumber(count) + Tr(t::kBytes);
}

// Whole seconds are shown as seconds and anything else in milliseconds, so no limit is rounded:
// 10000 gives 10 seconds, 1500 stays 1500 ms.
std::string Seconds(int ms) {
    return ms % 1000 == 0 ? std::to_string(ms / 1000) + Tr(t::kSeconds)
                          : std::to_string(ms) + t::kMs;
}

// "1,234/5,678바이트"
std::string Part(int done, int whole) {
    return GroupedNumber(done) + t::kOf + Bytes(whole);
}

// Zero means no errno was recorded, for which strerror would give its text for success. The text
// is copied at once because strerror may reuse its buffer.
std::string SystemReason(int errorCode) {
    return errorCode != 0 ? std::string(std::strerror(errorCode)) : Tr(t::kUnknownError);
}

// There is no default case, so that a compiler can warn when a new step has no name here. A value
// outside the enum ends at the return below.
const TranslatableText& StepName(ExchangeStep step) {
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
    // The reasons with words of their own leave the detail out, so codes that share a reason give
    // equal strings, which CertificateProblemText relies on to drop repeats. Only an unnamed
    // reason shows the detail.
    switch (reason) {
    case kTlsVerifyOk:
        return Tr(t::kVerified);
    case kTlsVerifyNameMismatch:
        return Tr(t::kNameMismatch);
    case kTlsVerifyExpired:
        return Tr(t::kExpired);
    case kTlsVerifyNotYetValid:
        return Tr(t::kNotYetValid);
    case kTlsVerifyUntrusted:
        return Tr(t::kUntrusted);
    case kTlsVerifyRevoked:
        return Tr(t::kRevoked);
    default:
        break;
    }
    return Tr(t::kVerifyFailed) + (detail.empty() ? std::string() : t::kDetail + detail);
}

// The toolkit's detail is added only to an alert and to a failure with no text of its own; the
// other texts stand alone.
std::string TlsFailureText(const ExchangeReport& report) {
    const std::string detail = report.tlsDetail.empty() ? "" : t::kDetail + report.tlsDetail;
    switch (report.tlsFailure) {
    case kTlsFailNoTls:
        return Tr(t::kTlsNoTls);
    case kTlsFailTimeout:
        return Tr(t::kTlsTimeout, {Seconds(report.limits.handshakeTimeoutMs)});
    case kTlsFailAlert:
        return Tr(t::kTlsAlert) + detail;
    case kTlsFailVersion:
        return Tr(t::kTlsVersion);
    case kTlsFailReset:
        return Tr(t::kTlsReset);
    case kTlsFailClosed:
        return Tr(t::kTlsClosed);
    case kTlsFailSetup:
        return Tr(t::kTlsSetup);
    default:
        break;
    }
    return Tr(t::kTlsOther) + detail;
}

std::string TlsText(const ExchangeReport& report) {
    const TlsInfo& info = report.tlsInfo;
    std::string text = info.version + " " + info.cipher + t::kAlpn +
                       (info.alpn.empty() ? Tr(t::kAlpnNone) : info.alpn);
    // A session can be open with an unverified certificate when the job accepted it, so the
    // problem is still shown beside the version and cipher.
    if (info.verified == 0) {
        text += Tr(t::kUnverifiedOpen) + CertificateProblemText(info) + t::kClose;
    }
    return text;
}

// Call it only for a failed exchange: with ExchangeFailure::None it still says that a step failed,
// and gives no reason.
std::string FailureText(const ExchangeReport& report) {
    const ExchangeLimits& limits = report.limits;
    std::string why;
    switch (report.failure) {
    case ExchangeFailure::NoAddress:
        why = Tr(t::kNoAddress);
        break;
    case ExchangeFailure::NameServiceSilent:
        why = Tr(t::kNameServiceSilent);
        break;
    case ExchangeFailure::Refused:
        why = Tr(t::kRefused);
        break;
    case ExchangeFailure::LookupTimeout:
        why = Tr(t::kLookupTimeout, {Seconds(limits.lookupTimeoutMs)});
        break;
    case ExchangeFailure::LookupsBusy:
        // The wait for room counts against the look-up's own limit, so that limit is quoted
        // together with the number of look-ups that may run at once.
        why = Tr(t::kLookupsBusy,
                 {Seconds(limits.lookupTimeoutMs), std::to_string(kMostLookUpsRunning)});
        break;
    case ExchangeFailure::ConnectTimeout:
        why = Tr(t::kConnectTimeout, {Seconds(limits.connectTimeoutMs)});
        break;
    case ExchangeFailure::ConnectError:
        why = SystemReason(report.errorCode);
        break;
    case ExchangeFailure::SendTimeout:
        why = Tr(t::kSendTimeout,
                 {Seconds(limits.sendTimeoutMs), Part(report.sent, report.requestLength)});
        break;
    case ExchangeFailure::SendError:
        why = Tr(t::kSendError) + SystemReason(report.errorCode);
        break;
    case ExchangeFailure::TlsFailed:
        why = TlsFailureText(report);
        break;
    case ExchangeFailure::Unverified:
        why = CertificateProblemText(report.tlsInfo) +
              (report.unlikeAccepted ? Tr(t::kUnlikeAccepted) : "") + Tr(t::kNotSent);
        break;
    case ExchangeFailure::None:
        break;
    }
    return Tr(t::kFailed) + Tr(StepName(report.failedStep)) + t::kFailedStepEnd + why;
}

std::string EndText(const ExchangeReport& report) {
    const ExchangeLimits& limits = report.limits;
    switch (report.end) {
    case ReadEnd::Closed:
        // Over TLS a close without close_notify may be a cut answer.
        return report.tls && report.tlsStreamEnd != kTlsStreamCloseNotify
                   ? Tr(t::kClosedWithoutNotify)
                   : Tr(t::kClosed);
    case ReadEnd::Silent:
        return Tr(t::kSilent, {Seconds(limits.silenceMs)});
    case ReadEnd::NoAnswer:
        return Tr(t::kNoAnswer, {Seconds(limits.firstByteWaitMs)});
    case ReadEnd::BufferFull:
        return Tr(t::kBufferFullBefore) + Bytes(report.capacity) + Tr(t::kBufferFullAfter);
    case ReadEnd::Reset:
        // ECONNRESET, or no recorded error, gets the plain reset text. Any other receive error
        // also ends the reading as Reset, and only its errno tells it apart.
        return report.errorCode == ECONNRESET || report.errorCode == 0
                   ? Tr(t::kReset)
                   : Tr(t::kReceiveError) + SystemReason(report.errorCode);
    case ReadEnd::Stopped:
        return Tr(t::kStopped);
    case ReadEnd::AnswersComplete:
        return Tr(t::kAnswersComplete);
    case ReadEnd::None:
        break;
    }
    return {};
}

void AddTime(std::string* text, const std::string& name, int ms) {
    // A negative time marks a step that was not reached. Zero is a real time and is shown.
    if (ms < 0) {
        return;
    }
    if (!text->empty()) {
        *text += t::kListSeparator;
    }
    *text += name + " " + std::to_string(ms) + t::kMs;
}

std::string TimesText(const ExchangeTimes& times) {
    std::string text;
    AddTime(&text, Tr(t::kTimeLookup), times.lookupMs);
    AddTime(&text, Tr(t::kTimeConnect), times.connectMs);
    AddTime(&text, t::kTimeTls, times.handshakeMs);
    AddTime(&text, Tr(t::kTimeSend), times.sendMs);
    AddTime(&text, Tr(t::kTimeFirstByte), times.firstByteMs);
    AddTime(&text, Tr(t::kTimeLastByte), times.lastByteMs);
    return text;
}

} // namespace

std::string GroupedNumber(long long value) {
    const std::string digits = std::to_string(value < 0 ? -value : value);
    // Appended, not inserted: GCC 12 reads an insert inlined here as an overlapping copy.
    std::string text = value < 0 ? "-" : "";
    // A comma goes before each digit that has a multiple of three digits left, itself included: in
    // 1234567 these are the 2 and the 5, giving 1,234,567. The test i > 0 keeps 123 from starting
    // with a comma, and the sign is kept out of the count.
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) {
            text += ',';
        }
        text += digits[i];
    }
    return text;
}

std::string TenthsOfMs(long long us) {
    // Rounds microseconds to the nearest tenth, halves away from zero: 1249 gives 1.2 and 1250
    // gives 1.3. The sign is decided after rounding, so -30 gives 0.0 and not -0.0, while -50
    // gives -0.1.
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
        text = Bytes(report.received) + Tr(t::kReceived) + t::kSeparator + EndText(report);
        if (report.earlyAnswer) {
            text += t::kSeparator + Tr(t::kEarlyAnswerBefore) +
                    Part(report.sent, report.requestLength) + Tr(t::kEarlyAnswerAfter);
        }
        for (const std::string& part : CutStatusParts(report)) {
            text += t::kSeparator + part;
        }
    }
    // A failed exchange gets these parts too, so a failure after the connection still shows where
    // it went and how long each step took.
    if (!report.endpoint.empty()) {
        text += t::kSeparator + report.endpoint;
    }
    // An empty version means there is no session to describe. For Unverified, FailureText has
    // already named the certificate's problem, and TlsText would repeat it.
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

// Steps not reached hold -1 and must count as zero: 2, 3, -1, 1, 40 and 5 add up to 51, not 50.
int ExchangeTotalMs(const ExchangeTimes& times) {
    int total = 0;
    for (int ms : {times.lookupMs, times.connectMs, times.handshakeMs, times.sendMs,
                   times.firstByteMs, times.lastByteMs}) {
        total += std::max(ms, 0);
    }
    return total;
}

std::string ExchangeProgressText(ExchangeStep step, int received, int elapsedMs) {
    std::string text = Tr(t::kRunning) + Tr(StepName(step));
    // Before the receive step the count says nothing yet, so only the step and the elapsed time
    // are shown.
    if (step == ExchangeStep::Receive) {
        text += " " + Bytes(received);
    }
    return text + t::kSeparator + std::to_string(elapsedMs) + t::kMs + t::kSeparator +
           Tr(t::kStopHint);
}

std::string CertificateProblemText(const TlsInfo& info) {
    // Without a list of errors, the single overall reason is all there is to tell.
    if (info.verifyErrors.empty()) {
        return ProblemText(info.verifyReason, info.verifyText);
    }
    // Each problem once: several codes may share a reason's words (an unknown issuer and a leaf
    // that cannot be verified are both "untrusted").
    std::vector<std::string> problems;
    for (const TlsVerifyError& error : info.verifyErrors) {
        std::string problem = ProblemText(error.reason, error.text);
        // Compares the finished words, not the codes, so two unnamed reasons with different
        // details both stay. The problems keep the order in which they were first met.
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
    return Tr(t::kInputError);
}
