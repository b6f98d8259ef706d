// Every text the status line shows about an exchange, in one table. The words are marked for
// the translations and looked up where they are used (Tr); punctuation, units and protocol
// names are plain.
#pragma once

#include "texttranslation.h"

namespace exchangetexts {

using Text = TranslatableText;

inline constexpr char kSeparator[] = " · ";
inline constexpr char kListSeparator[] = ", ";
inline constexpr Text kBytes = QUORVIN_TEXT("ExchangeStatus", "바이트");
inline constexpr Text kSeconds = QUORVIN_TEXT("ExchangeStatus", "초");
inline constexpr char kMs[] = " ms";
inline constexpr Text kUnknownError = QUORVIN_TEXT("ExchangeStatus", "알 수 없는 오류");

// The steps.
inline constexpr Text kStepLookup = QUORVIN_TEXT("ExchangeStatus", "이름 조회");
inline constexpr Text kStepConnect = QUORVIN_TEXT("ExchangeStatus", "연결");
inline constexpr Text kStepHandshake = QUORVIN_TEXT("ExchangeStatus", "TLS 핸드셰이크");
inline constexpr Text kStepSend = QUORVIN_TEXT("ExchangeStatus", "요청 전송");
inline constexpr Text kStepReceive = QUORVIN_TEXT("ExchangeStatus", "수신");
inline constexpr Text kStepDone = QUORVIN_TEXT("ExchangeStatus", "완료");

// Why a TLS session failed; %1 is the time limit.
inline constexpr Text kTlsNoTls = QUORVIN_TEXT("ExchangeStatus", "서버가 TLS로 응답하지 않음");
inline constexpr Text kTlsTimeout =
    QUORVIN_TEXT("ExchangeStatus", "%1 안에 핸드셰이크가 끝나지 않음");
inline constexpr Text kTlsAlert = QUORVIN_TEXT("ExchangeStatus", "서버의 경고");
inline constexpr Text kTlsVersion =
    QUORVIN_TEXT("ExchangeStatus", "공통 TLS 버전 없음 (1.2, 1.3만 씀)");
inline constexpr Text kTlsReset = QUORVIN_TEXT("ExchangeStatus", "핸드셰이크 중 연결이 재설정됨");
inline constexpr Text kTlsClosed =
    QUORVIN_TEXT("ExchangeStatus", "핸드셰이크 중 서버가 연결을 닫음");
inline constexpr Text kTlsSetup =
    QUORVIN_TEXT("ExchangeStatus",
                 "TLS를 준비하지 못함 (OpenSSL, 또는 SSL_CERT_FILE이나 시스템의 신뢰할 인증서)");
inline constexpr Text kTlsOther = QUORVIN_TEXT("ExchangeStatus", "TLS 오류");
inline constexpr char kDetail[] = ": ";

// The session.
inline constexpr char kAlpn[] = ", ALPN ";
inline constexpr Text kAlpnNone = QUORVIN_TEXT("ExchangeStatus", "없음");
inline constexpr Text kUnverifiedOpen = QUORVIN_TEXT("ExchangeStatus", ", 인증서 검증 안 됨 (");
inline constexpr char kClose[] = ")";

// Why the exchange failed; %1 is the time limit.
inline constexpr Text kFailed = QUORVIN_TEXT("ExchangeStatus", "실패: ");
inline constexpr char kFailedStepEnd[] = " - ";
inline constexpr Text kNoAddress = QUORVIN_TEXT("ExchangeStatus", "이 이름의 주소 없음");
inline constexpr Text kNameServiceSilent =
    QUORVIN_TEXT("ExchangeStatus", "이름 서비스가 제때 응답하지 않음");
inline constexpr Text kRefused = QUORVIN_TEXT("ExchangeStatus", "연결 거부됨");
inline constexpr Text kConnectTimeout = QUORVIN_TEXT("ExchangeStatus", "%1 안에 연결 응답 없음");
inline constexpr Text kLookupTimeout =
    QUORVIN_TEXT("ExchangeStatus", "%1 안에 이름 조회가 끝나지 않음");
// %2: how many look-ups may run at once.
inline constexpr Text kLookupsBusy =
    QUORVIN_TEXT("ExchangeStatus", "%1 안에 시작하지 못함 (끝나지 않은 이름 조회 %2개)");
// %2: the bytes sent of the request's.
inline constexpr Text kSendTimeout =
    QUORVIN_TEXT("ExchangeStatus", "%1 안에 요청을 다 보내지 못함 (%2)");
inline constexpr char kOf[] = "/";
inline constexpr Text kSendError = QUORVIN_TEXT("ExchangeStatus", "전송 오류: ");
inline constexpr Text kNotSent = QUORVIN_TEXT("ExchangeStatus", ", 보내지 않음");
inline constexpr Text kUnlikeAccepted =
    QUORVIN_TEXT("ExchangeStatus", ", 보내기로 한 인증서와 다름");

// Why the reading ended; %1 is the time limit.
inline constexpr Text kClosed = QUORVIN_TEXT("ExchangeStatus", "서버가 연결을 닫음");
inline constexpr Text kClosedWithoutNotify =
    QUORVIN_TEXT("ExchangeStatus", "서버가 연결을 닫음 (close_notify 없이)");
inline constexpr Text kSilent = QUORVIN_TEXT("ExchangeStatus", "서버가 %1 동안 보내지 않음");
inline constexpr Text kNoAnswer = QUORVIN_TEXT("ExchangeStatus", "%1 안에 응답 없음");
inline constexpr Text kBufferFullBefore = QUORVIN_TEXT("ExchangeStatus", "버퍼가 가득 참 (");
inline constexpr Text kBufferFullAfter = QUORVIN_TEXT("ExchangeStatus", " 한도, 응답이 잘림)");
inline constexpr Text kReset = QUORVIN_TEXT("ExchangeStatus", "연결이 재설정됨");
inline constexpr Text kReceiveError = QUORVIN_TEXT("ExchangeStatus", "수신 오류: ");
inline constexpr Text kStopped = QUORVIN_TEXT("ExchangeStatus", "사용자가 중지함");
inline constexpr Text kAnswersComplete = QUORVIN_TEXT("ExchangeStatus", "답이 모두 끝남");

// The rest of the line.
inline constexpr Text kReceived = QUORVIN_TEXT("ExchangeStatus", " 수신");
inline constexpr Text kEarlyAnswerBefore = QUORVIN_TEXT("ExchangeStatus", "요청은 일부만 전송됨 (");
inline constexpr Text kEarlyAnswerAfter = QUORVIN_TEXT("ExchangeStatus", "), 서버가 먼저 응답함");

// Each answer as the cut read it: its status code and how its end is known.
inline constexpr Text kAnswers = QUORVIN_TEXT("ExchangeStatus", "답 ");
inline constexpr char kFramingOpen[] = " (";
inline constexpr char kFramingLength[] = "Content-Length ";
inline constexpr char kFramingChunked[] = "chunked";
inline constexpr Text kFramingClose = QUORVIN_TEXT("ExchangeStatus", "닫힐 때까지");
inline constexpr Text kFramingHeadOnly = QUORVIN_TEXT("ExchangeStatus", "머리만");
inline constexpr Text kMoreBefore = QUORVIN_TEXT("ExchangeStatus", " 외 ");
inline constexpr Text kMoreAfter = QUORVIN_TEXT("ExchangeStatus", "개");

// The verdicts on the answers. An unfinished answer's place, %1, goes into how it ended.
inline constexpr Text kCutClosed = QUORVIN_TEXT("ExchangeStatus", "%1에서 닫힘");
inline constexpr Text kCutStopped = QUORVIN_TEXT("ExchangeStatus", "%1에서 끊김");
// %1: the length the head gave; %2: the body's bytes read.
inline constexpr Text kCutLengthAt = QUORVIN_TEXT("ExchangeStatus", "Content-Length %1 중 %2");
inline constexpr Text kCutChunkedAt = QUORVIN_TEXT("ExchangeStatus", "chunked 본문 %1");
inline constexpr Text kCutHead = QUORVIN_TEXT("ExchangeStatus", "답의 머리가 끝나기 전");
inline constexpr Text kCutUntilClose = QUORVIN_TEXT("ExchangeStatus", "닫히기 전");
inline constexpr Text kAfterAnswersBefore = QUORVIN_TEXT("ExchangeStatus", "답 뒤에 ");
inline constexpr Text kAfterAnswersAfter = QUORVIN_TEXT("ExchangeStatus", " 더");
inline constexpr Text kSwitched = QUORVIN_TEXT("ExchangeStatus", "프로토콜이 바뀜");
inline constexpr Text kSwitchedBytes = QUORVIN_TEXT("ExchangeStatus", "프로토콜이 바뀐 뒤 ");
inline constexpr Text kNotHttp = QUORVIN_TEXT("ExchangeStatus", "답을 HTTP/1.x로 읽지 못함");
inline constexpr Text kStuckBefore =
    QUORVIN_TEXT("ExchangeStatus", "바이트 다음부터 HTTP로 읽지 못함 (llhttp: ");
// %1: the answer's place in the order, from 1.
inline constexpr Text kNthAnswer = QUORVIN_TEXT("ExchangeStatus", "%1번째 답: ");
inline constexpr Text kTheAnswer = QUORVIN_TEXT("ExchangeStatus", "답: ");

// Framing that two parsers could read differently.
inline constexpr Text kOddLengthAndEncoding =
    QUORVIN_TEXT("ExchangeStatus", "Content-Length와 Transfer-Encoding이 함께 있음");
inline constexpr Text kOddTwoLengths =
    QUORVIN_TEXT("ExchangeStatus", "Content-Length가 둘이고 서로 다름");
inline constexpr Text kOddBareLf = QUORVIN_TEXT("ExchangeStatus", "머리에 CR 없는 LF");
inline constexpr Text kOddBareCr = QUORVIN_TEXT("ExchangeStatus", "머리에 LF 없는 CR");
inline constexpr Text kOddSpaceBeforeColon =
    QUORVIN_TEXT("ExchangeStatus", "필드 이름과 콜론 사이에 공백");
inline constexpr Text kOddObsFold =
    QUORVIN_TEXT("ExchangeStatus", "여러 줄로 접힌 필드 값 (obs-fold)");

// A raw request's own problems.
inline constexpr Text kRequestUnreadable = QUORVIN_TEXT(
    "ExchangeStatus", "요청을 HTTP로 읽지 못해 닫히거나 조용해질 때까지 읽음 (llhttp: ");
inline constexpr Text kTheRequest = QUORVIN_TEXT("ExchangeStatus", "요청: ");
// %1: the request's place in the order, from 1.
inline constexpr Text kNthRequest = QUORVIN_TEXT("ExchangeStatus", "%1번째 요청: ");
inline constexpr Text kRequestNoHost = QUORVIN_TEXT("ExchangeStatus", "HTTP/1.1인데 Host 없음");
inline constexpr Text kRequestNoEmptyLine = QUORVIN_TEXT("ExchangeStatus", "머리에 빈 줄이 없음");
inline constexpr char kRequestShortBefore[] = "Content-Length ";
inline constexpr Text kRequestShortMiddle = QUORVIN_TEXT("ExchangeStatus", "인데 본문은 ");
inline constexpr Text kRequestLongMiddle = QUORVIN_TEXT("ExchangeStatus", "보다 본문이 ");
inline constexpr Text kRequestLongAfter = QUORVIN_TEXT("ExchangeStatus", " 더 김");
inline constexpr Text kKeptReading = QUORVIN_TEXT("ExchangeStatus", "답이 끝나도 계속 읽음");

// The name a raw request over TLS went by.
inline constexpr Text kServerName = QUORVIN_TEXT("ExchangeStatus", "TLS 이름 ");
inline constexpr Text kServerNameFromHost = QUORVIN_TEXT("ExchangeStatus", " (Host에서)");
inline constexpr Text kServerNameDotDropped =
    QUORVIN_TEXT("ExchangeStatus", " (Host에서, 끝의 점 뺌)");
inline constexpr Text kServerNameUnusable =
    QUORVIN_TEXT("ExchangeStatus", " (Host의 이름은 TLS 이름이 될 수 없음: ");
inline constexpr Text kServerNameTooLong = QUORVIN_TEXT("ExchangeStatus", "253자 넘음");
inline constexpr Text kServerNameBadLabel =
    QUORVIN_TEXT("ExchangeStatus", "빈 라벨이나 63자 넘는 라벨");
inline constexpr Text kServerNameBadCharacter = QUORVIN_TEXT("ExchangeStatus", "쓸 수 없는 문자");

// The times of the steps: nouns in a list, apart from the steps' names, which the same word
// may translate differently.
inline constexpr Text kTimeLookup = QUORVIN_TEXT("ExchangeTimes", "조회");
inline constexpr Text kTimeConnect = QUORVIN_TEXT("ExchangeTimes", "연결");
inline constexpr char kTimeTls[] = "TLS";
inline constexpr Text kTimeSend = QUORVIN_TEXT("ExchangeTimes", "전송");
inline constexpr Text kTimeFirstByte = QUORVIN_TEXT("ExchangeTimes", "첫 바이트");
inline constexpr Text kTimeLastByte = QUORVIN_TEXT("ExchangeTimes", "마지막 바이트");

// The running exchange.
inline constexpr Text kRunning = QUORVIN_TEXT("ExchangeStatus", "진행 중: ");
inline constexpr Text kStopHint = QUORVIN_TEXT("ExchangeStatus", "Esc: 중지");

// The certificate's problem.
inline constexpr Text kVerified = QUORVIN_TEXT("ExchangeStatus", "검증됨");
inline constexpr Text kNameMismatch =
    QUORVIN_TEXT("ExchangeStatus", "인증서의 이름이 주소와 맞지 않음");
inline constexpr Text kExpired = QUORVIN_TEXT("ExchangeStatus", "인증서가 만료됨");
inline constexpr Text kNotYetValid = QUORVIN_TEXT("ExchangeStatus", "인증서가 아직 유효하지 않음");
inline constexpr Text kUntrusted =
    QUORVIN_TEXT("ExchangeStatus", "발급자를 알 수 없거나 자체 서명된 인증서");
inline constexpr Text kRevoked = QUORVIN_TEXT("ExchangeStatus", "인증서가 폐기됨");
inline constexpr Text kVerifyFailed = QUORVIN_TEXT("ExchangeStatus", "인증서 검증 실패");

// Inputs that make no request.
inline constexpr Text kInputError =
    QUORVIN_TEXT("ExchangeStatus", "실패: 입력 - 주소가 비어 있거나 포트가 0");

} // namespace exchangetexts
