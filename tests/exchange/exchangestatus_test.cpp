// The status line's texts, whole, from reports made by hand: every text as the window shows
// it, and the seconds of the limits each report ran with.
#include "exchangestatus.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <utility>

namespace {

// One row of the table. make gets a default report and changes it, and text is the whole line
// expected, compared for equality, so a changed separator or a changed order of the parts fails
// the row too.
struct StatusCase {
    const char* name;
    std::function<void(ExchangeReport&)> make;
    std::string text;
};

// An answer read from 127.0.0.1:8080, with two step times.
ExchangeReport Answered(ReadEnd end, int received) {
    // Only the fields set here differ from a default report, so the limits stay at their defaults.
    // That is where the table's 1 second of silence and 10 seconds for the first byte come from.
    ExchangeReport report;
    report.end = end;
    report.received = received;
    report.endpoint = "127.0.0.1:8080";
    // Zero is a measured time and is shown as "0 ms". Steps that are left unset don't appear in
    // the line at all, so unset and zero must stay apart.
    report.times.lookupMs = 0;
    report.times.connectMs = 1;
    report.capacity = 1048575;
    return report;
}

// Leaves the endpoint and the step times unset, which is why the failure texts below end without
// the address part that the answered ones carry. An errorCode of 0 stands for no system error
// known.
ExchangeReport Failed(ExchangeStep step, ExchangeFailure failure, int errorCode = 0) {
    ExchangeReport report;
    report.failedStep = step;
    report.failure = failure;
    report.errorCode = errorCode;
    return report;
}

TEST(ExchangeStatusTextTest, SaysWhatHappenedWithTheLimitsUsed) {
    // Starts with its own separator, so that it can be added to any answered text as it is. The
    // address and times come last, after what ended the reading.
    const std::string times = " · 127.0.0.1:8080 · 조회 0 ms, 연결 1 ms";
    const StatusCase cases[] = {
        {"Closed", [](ExchangeReport& r) { r = Answered(ReadEnd::Closed, 1234); },
         "1,234바이트 수신 · 서버가 연결을 닫음" + times},
        {"Silent", [](ExchangeReport& r) { r = Answered(ReadEnd::Silent, 5); },
         "5바이트 수신 · 서버가 1초 동안 보내지 않음" + times},
        {"SilentForAShorterLimit",
         [](ExchangeReport& r) {
             r = Answered(ReadEnd::Silent, 5);
             // Set after the assignment above, which replaces the whole report, limits included;
             // the other way round the change would be lost. 300 is no whole second and so is
             // written in ms, where the default reads as 1 second.
             r.limits.silenceMs = 300;
         },
         "5바이트 수신 · 서버가 300 ms 동안 보내지 않음" + times},
        {"NoAnswer", [](ExchangeReport& r) { r = Answered(ReadEnd::NoAnswer, 0); },
         "0바이트 수신 · 10초 안에 응답 없음" + times},
        {"NoAnswerWithinTwoSeconds",
         [](ExchangeReport& r) {
             r = Answered(ReadEnd::NoAnswer, 0);
             // Whole seconds are written in seconds: 2000 gives 2초, while the 1500 of a later row
             // stays "1500 ms".
             r.limits.firstByteWaitMs = 2000;
         },
         "0바이트 수신 · 2초 안에 응답 없음" + times},
        {"BufferFull", [](ExchangeReport& r) { r = Answered(ReadEnd::BufferFull, 1048575); },
         "1,048,575바이트 수신 · 버퍼가 가득 참 (1,048,575바이트 한도, 응답이 잘림)" + times},
        {"Reset", [](ExchangeReport& r) { r = Answered(ReadEnd::Reset, 12); },
         "12바이트 수신 · 연결이 재설정됨" + times},
        {"ReceiveError",
         [](ExchangeReport& r) {
             r = Answered(ReadEnd::Reset, 12);
             // The same ReadEnd::Reset as in the row before; the nonzero error code alone turns
             // the text into a receive error. The expected words are taken from strerror, as they
             // differ between systems.
             r.errorCode = EIO;
         },
         "12바이트 수신 · 수신 오류: " + std::string(std::strerror(EIO)) + times},
        {"Stopped", [](ExchangeReport& r) { r = Answered(ReadEnd::Stopped, 3); },
         "3바이트 수신 · 사용자가 중지함" + times},
        {"EarlyAnswer",
         [](ExchangeReport& r) {
             r = Answered(ReadEnd::Closed, 50);
             // The flag brings in the part about the request sent only partly, with sent and
             // requestLength as its two numbers. It stands after the reason for the end and before
             // the address.
             r.earlyAnswer = true;
             r.sent = 65536;
             r.requestLength = 8388700;
         },
         "50바이트 수신 · 서버가 연결을 닫음 · 요청은 일부만 전송됨 (65,536/8,388,700바이트), "
         "서버가 먼저 응답함" +
             times},
        {"NoAddress",
         [](ExchangeReport& r) { r = Failed(ExchangeStep::Lookup, ExchangeFailure::NoAddress); },
         "실패: 이름 조회 - 이 이름의 주소 없음"},
        {"Refused",
         [](ExchangeReport& r) { r = Failed(ExchangeStep::Connect, ExchangeFailure::Refused); },
         "실패: 연결 - 연결 거부됨"},
        {"ConnectTimeout",
         [](ExchangeReport& r) {
             r = Failed(ExchangeStep::Connect, ExchangeFailure::ConnectTimeout);
         },
         "실패: 연결 - 5초 안에 연결 응답 없음"},
        {"ConnectTimeoutOfAShorterLimit",
         [](ExchangeReport& r) {
             // With connectTimeoutMs untouched, the row above reads 5 seconds; here the text has
             // to follow the limit this report ran with, not a fixed number.
             r = Failed(ExchangeStep::Connect, ExchangeFailure::ConnectTimeout);
             r.limits.connectTimeoutMs = 1500;
         },
         "실패: 연결 - 1500 ms 안에 연결 응답 없음"},
        {"ConnectErrorUnknown",
         [](ExchangeReport& r) {
             // Failed() leaves errorCode at 0, so there is no system text to quote and the line
             // says that the error is unknown. The SendError row shows the other side, with EPIPE
             // and its strerror text.
             r = Failed(ExchangeStep::Connect, ExchangeFailure::ConnectError);
         },
         "실패: 연결 - 알 수 없는 오류"},
        {"SendTimeout",
         [](ExchangeReport& r) {
             r = Failed(ExchangeStep::Send, ExchangeFailure::SendTimeout);
             // Both counts appear with grouped digits, 1,000/2,000, so the reader sees how far the
             // sending got before the limit.
             r.sent = 1000;
             r.requestLength = 2000;
         },
         "실패: 요청 전송 - 10초 안에 요청을 다 보내지 못함 (1,000/2,000바이트)"},
        {"SendError",
         [](ExchangeReport& r) {
             r = Failed(ExchangeStep::Send, ExchangeFailure::SendError, EPIPE);
         },
         "실패: 요청 전송 - 전송 오류: " + std::string(std::strerror(EPIPE))},
        {"HandshakeTimeout",
         [](ExchangeReport& r) {
             r = Failed(ExchangeStep::Handshake, ExchangeFailure::TlsFailed);
             // TlsFailed covers several causes, and tlsFailure picks the words: this one quotes
             // the handshake limit, 3000 ms as 3 seconds, and the alert row below quotes
             // tlsDetail.
             r.tlsFailure = kTlsFailTimeout;
             r.limits.handshakeTimeoutMs = 3000;
         },
         "실패: TLS 핸드셰이크 - 3초 안에 핸드셰이크가 끝나지 않음"},
        {"TlsAlert",
         [](ExchangeReport& r) {
             r = Failed(ExchangeStep::Handshake, ExchangeFailure::TlsFailed);
             r.tlsFailure = kTlsFailAlert;
             r.tlsDetail = "handshake failure";
         },
         "실패: TLS 핸드셰이크 - 서버의 경고: handshake failure"},
        {"TlsSetup",
         [](ExchangeReport& r) {
             r = Failed(ExchangeStep::Handshake, ExchangeFailure::TlsFailed);
             r.tlsFailure = kTlsFailSetup;
         },
         "실패: TLS 핸드셰이크 - TLS를 준비하지 못함 (OpenSSL, 또는 SSL_CERT_FILE이나 시스템의 "
         "신뢰할 인증서)"},
        {"Unverified",
         [](ExchangeReport& r) {
             r = Failed(ExchangeStep::Handshake, ExchangeFailure::Unverified);
             r.tls = true;
             r.tlsInfo.version = "TLSv1.3";
             // The reason for the refusal comes from the certificate check, and the line ends by
             // saying that nothing was sent. The TLS version is set as well but doesn't show in a
             // failure text.
             r.tlsInfo.verifyReason = kTlsVerifyExpired;
         },
         "실패: TLS 핸드셰이크 - 인증서가 만료됨, 보내지 않음"},
        {"UnverifiedUnlikeTheAcceptedOne",
         [](ExchangeReport& r) {
             r = Failed(ExchangeStep::Handshake, ExchangeFailure::Unverified);
             r.tls = true;
             r.tlsInfo.version = "TLSv1.3";
             r.tlsInfo.verifyReason = kTlsVerifyUntrusted;
             // Adds a clause between the certificate's problem and the closing words, saying that
             // this is not the certificate that was accepted for sending.
             r.unlikeAccepted = true;
         },
         "실패: TLS 핸드셰이크 - 발급자를 알 수 없거나 자체 서명된 인증서, 보내기로 한 인증서와 "
         "다름, 보내지 않음"},
        {"TlsAnswerUnverified",
         [](ExchangeReport& r) {
             r = Answered(ReadEnd::Closed, 2);
             r.tls = true;
             // An orderly end of the TLS stream adds nothing to the text. The last row leaves this
             // field at its default and gets "(close_notify 없이)" after the same closing words.
             r.tlsStreamEnd = kTlsStreamCloseNotify;
             r.tlsInfo.version = "TLSv1.3";
             r.tlsInfo.cipher = "TLS_AES_128_GCM_SHA256";
             r.tlsInfo.verified = 0;
             r.tlsInfo.verifyReason = kTlsVerifyUntrusted;
             // Clears the step times that Answered() set, so the line goes from the address
             // straight to the TLS part.
             r.times = ExchangeTimes{};
         },
         "2바이트 수신 · 서버가 연결을 닫음 · 127.0.0.1:8080 · TLSv1.3 TLS_AES_128_GCM_SHA256, "
         "ALPN 없음, 인증서 검증 안 됨 (발급자를 알 수 없거나 자체 서명된 인증서)"},
        {"TlsClosedWithoutNotify",
         [](ExchangeReport& r) {
             r = Answered(ReadEnd::Closed, 2);
             // tls is set but tlsInfo stays empty, and the endpoint is cleared below, so neither
             // the TLS details nor the address may leave a stray separator behind.
             r.tls = true;
             r.times = ExchangeTimes{};
             r.endpoint.clear();
         },
         "2바이트 수신 · 서버가 연결을 닫음 (close_notify 없이)"},
    };
    for (const StatusCase& c : cases) {
        SCOPED_TRACE(c.name);
        ExchangeReport report;
        c.make(report);
        EXPECT_EQ(ExchangeStatusText(report), c.text);
    }
}

TEST(ExchangeStatusTextTest, ProgressCertificateAndInputTexts) {
    // The byte count belongs to the receive step: the 0 passed here is not shown, while the 2048
    // of the next call is. Elapsed time is not grouped, so it reads "1500 ms".
    EXPECT_EQ(ExchangeProgressText(ExchangeStep::Connect, 0, 120),
              "진행 중: 연결 · 120 ms · Esc: 중지");
    EXPECT_EQ(ExchangeProgressText(ExchangeStep::Receive, 2048, 1500),
              "진행 중: 수신 2,048바이트 · 1500 ms · Esc: 중지");
    TlsInfo info;
    const std::pair<int, std::string> reasons[] = {
        {kTlsVerifyOk, "검증됨"},
        {kTlsVerifyNameMismatch, "인증서의 이름이 주소와 맞지 않음"},
        {kTlsVerifyExpired, "인증서가 만료됨"},
        {kTlsVerifyNotYetValid, "인증서가 아직 유효하지 않음"},
        {kTlsVerifyUntrusted, "발급자를 알 수 없거나 자체 서명된 인증서"},
        {kTlsVerifyRevoked, "인증서가 폐기됨"},
    };
    for (const auto& [reason, text] : reasons) {
        // The same info serves all rows. Its verifyText and verifyErrors are still empty, so the
        // text can come from the reason alone.
        info.verifyReason = reason;
        EXPECT_EQ(CertificateProblemText(info), text);
    }
    // A reason outside the known ones falls back to a general sentence, and the library's own text
    // follows after a colon once there is one.
    info.verifyReason = -12345;
    EXPECT_EQ(CertificateProblemText(info), "인증서 검증 실패");
    info.verifyText = "path too long";
    EXPECT_EQ(CertificateProblemText(info), "인증서 검증 실패: path too long");
    // Every problem found, each in its words once.
    info.verifyErrors = {{18, kTlsVerifyUntrusted, "self-signed certificate"},
                         {62, kTlsVerifyNameMismatch, "hostname mismatch"},
                         {20, kTlsVerifyUntrusted, "unable to get local issuer certificate"},
                         {22, kTlsVerifyOther, "certificate chain too long"}};
    // The list takes the place of the single reason and text, which are still -12345 and "path too
    // long" and don't show. Codes 18 and 20 share one phrase, given once where it first occurs;
    // the reason kTlsVerifyOther has no phrase of its own and quotes its text.
    EXPECT_EQ(CertificateProblemText(info),
              "발급자를 알 수 없거나 자체 서명된 인증서, 인증서의 이름이 주소와 맞지 않음, "
              "인증서 검증 실패: certificate chain too long");
    EXPECT_EQ(InputErrorStatusText(), "실패: 입력 - 주소가 비어 있거나 포트가 0");
    EXPECT_EQ(GroupedNumber(0), "0");
    EXPECT_EQ(GroupedNumber(999), "999");
    EXPECT_EQ(GroupedNumber(1000), "1,000");
    // The sign is not a digit to group: seven digits give two commas, and the minus stays in
    // front.
    EXPECT_EQ(GroupedNumber(-1234567), "-1,234,567");
}

// Halves round up whatever their binary form: 45.25 is exact in a double and 45.15 is not, and
// a formatter working on the double would round the two different ways.
TEST(ExchangeStatusTest, TenthsOfMsRoundsHalvesUp) {
    // Microseconds in, tenths of a millisecond out. 9960 is 9.96 ms, and rounding carries into the
    // whole part to give "10.0". -40 rounds to zero and loses its sign, so "-0.0" is never the
    // text, and large values get no grouping.
    const std::pair<long long, const char*> cases[] = {
        {0, "0.0"},
        {49, "0.0"},
        {50, "0.1"},
        {45150, "45.2"},
        {45250, "45.3"},
        {45249, "45.2"},
        {9960, "10.0"},
        {1500, "1.5"},
        {-1500, "-1.5"},
        {-40, "0.0"},
        {123456789, "123456.8"},
    };
    for (const auto& [us, text] : cases) {
        EXPECT_EQ(TenthsOfMs(us), text) << us;
    }
}

} // namespace
