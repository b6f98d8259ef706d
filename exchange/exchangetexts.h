// Every text the status line shows about an exchange, in one table.
#pragma once

namespace exchangetexts {

inline constexpr char kSeparator[] = " · ";
inline constexpr char kListSeparator[] = ", ";
inline constexpr char kBytes[] = "바이트";
inline constexpr char kSeconds[] = "초";
inline constexpr char kMs[] = " ms";
inline constexpr char kUnknownError[] = "알 수 없는 오류";

// The steps.
inline constexpr char kStepLookup[] = "이름 조회";
inline constexpr char kStepConnect[] = "연결";
inline constexpr char kStepHandshake[] = "TLS 핸드셰이크";
inline constexpr char kStepSend[] = "요청 전송";
inline constexpr char kStepReceive[] = "수신";
inline constexpr char kStepDone[] = "완료";

// Why a TLS session failed.
inline constexpr char kTlsNoTls[] = "서버가 TLS로 응답하지 않음";
inline constexpr char kTlsTimeout[] = " 안에 핸드셰이크가 끝나지 않음";
inline constexpr char kTlsAlert[] = "서버의 경고";
inline constexpr char kTlsVersion[] = "공통 TLS 버전 없음 (1.2, 1.3만 씀)";
inline constexpr char kTlsReset[] = "핸드셰이크 중 연결이 재설정됨";
inline constexpr char kTlsClosed[] = "핸드셰이크 중 서버가 연결을 닫음";
inline constexpr char kTlsSetup[] =
    "TLS를 준비하지 못함 (OpenSSL, 또는 SSL_CERT_FILE이나 시스템의 신뢰할 인증서)";
inline constexpr char kTlsOther[] = "TLS 오류";
inline constexpr char kDetail[] = ": ";

// The session.
inline constexpr char kAlpn[] = ", ALPN ";
inline constexpr char kAlpnNone[] = "없음";
inline constexpr char kUnverifiedOpen[] = ", 인증서 검증 안 됨 (";
inline constexpr char kClose[] = ")";

// Why the exchange failed.
inline constexpr char kFailed[] = "실패: ";
inline constexpr char kFailedStepEnd[] = " - ";
inline constexpr char kNoAddress[] = "이 이름의 주소 없음";
inline constexpr char kNameServiceSilent[] = "이름 서비스가 제때 응답하지 않음";
inline constexpr char kRefused[] = "연결 거부됨";
inline constexpr char kConnectTimeout[] = " 안에 연결 응답 없음";
inline constexpr char kLookupTimeout[] = " 안에 이름 조회가 끝나지 않음";
inline constexpr char kLookupsBusy[] = " 안에 시작하지 못함 (끝나지 않은 이름 조회 ";
inline constexpr char kLookupsBusyEnd[] = "개)";
inline constexpr char kSendTimeout[] = " 안에 요청을 다 보내지 못함 (";
inline constexpr char kOf[] = "/";
inline constexpr char kSendError[] = "전송 오류: ";
inline constexpr char kNotSent[] = ", 보내지 않음";
inline constexpr char kUnlikeAccepted[] = ", 보내기로 한 인증서와 다름";

// Why the reading ended.
inline constexpr char kClosed[] = "서버가 연결을 닫음";
inline constexpr char kClosedWithoutNotify[] = "서버가 연결을 닫음 (close_notify 없이)";
inline constexpr char kSilentBefore[] = "서버가 ";
inline constexpr char kSilentAfter[] = " 동안 보내지 않음";
inline constexpr char kNoAnswer[] = " 안에 응답 없음";
inline constexpr char kBufferFullBefore[] = "버퍼가 가득 참 (";
inline constexpr char kBufferFullAfter[] = " 한도, 응답이 잘림)";
inline constexpr char kReset[] = "연결이 재설정됨";
inline constexpr char kReceiveError[] = "수신 오류: ";
inline constexpr char kStopped[] = "사용자가 중지함";
inline constexpr char kAnswersComplete[] = "답이 모두 끝남";

// The rest of the line.
inline constexpr char kReceived[] = " 수신";
inline constexpr char kEarlyAnswerBefore[] = "요청은 일부만 전송됨 (";
inline constexpr char kEarlyAnswerAfter[] = "), 서버가 먼저 응답함";

// Each answer as the cut read it: its status code and how its end is known.
inline constexpr char kAnswers[] = "답 ";
inline constexpr char kFramingOpen[] = " (";
inline constexpr char kFramingLength[] = "Content-Length ";
inline constexpr char kFramingChunked[] = "chunked";
inline constexpr char kFramingClose[] = "닫힐 때까지";
inline constexpr char kFramingHeadOnly[] = "머리만";
inline constexpr char kMoreBefore[] = " 외 ";
inline constexpr char kMoreAfter[] = "개";

// The verdicts on the answers.
inline constexpr char kCutLengthOf[] = "Content-Length ";
inline constexpr char kCutLengthAt[] = " 중 ";
inline constexpr char kCutChunkedAt[] = "chunked 본문 ";
inline constexpr char kCutClosed[] = "에서 닫힘";
inline constexpr char kCutStopped[] = "에서 끊김";
inline constexpr char kCutHead[] = "답의 머리가 끝나기 전";
inline constexpr char kCutUntilClose[] = "닫히기 전";
inline constexpr char kAfterAnswersBefore[] = "답 뒤에 ";
inline constexpr char kAfterAnswersAfter[] = " 더";
inline constexpr char kSwitched[] = "프로토콜이 바뀜";
inline constexpr char kSwitchedBytes[] = "프로토콜이 바뀐 뒤 ";
inline constexpr char kNotHttp[] = "답을 HTTP/1.x로 읽지 못함";
inline constexpr char kStuckBefore[] = "바이트 다음부터 HTTP로 읽지 못함 (llhttp: ";
inline constexpr char kNthAnswer[] = "번째 답: ";
inline constexpr char kTheAnswer[] = "답: ";

// Framing that two parsers could read differently.
inline constexpr char kOddLengthAndEncoding[] = "Content-Length와 Transfer-Encoding이 함께 있음";
inline constexpr char kOddTwoLengths[] = "Content-Length가 둘이고 서로 다름";
inline constexpr char kOddBareLf[] = "머리에 CR 없는 LF";
inline constexpr char kOddBareCr[] = "머리에 LF 없는 CR";
inline constexpr char kOddSpaceBeforeColon[] = "필드 이름과 콜론 사이에 공백";
inline constexpr char kOddObsFold[] = "여러 줄로 접힌 필드 값 (obs-fold)";

// A raw request's own problems.
inline constexpr char kRequestUnreadable[] =
    "요청을 HTTP로 읽지 못해 닫히거나 조용해질 때까지 읽음 (llhttp: ";
inline constexpr char kTheRequest[] = "요청: ";
inline constexpr char kNthRequest[] = "번째 요청: ";
inline constexpr char kRequestNoHost[] = "HTTP/1.1인데 Host 없음";
inline constexpr char kRequestNoEmptyLine[] = "머리에 빈 줄이 없음";
inline constexpr char kRequestShortBefore[] = "Content-Length ";
inline constexpr char kRequestShortMiddle[] = "인데 본문은 ";
inline constexpr char kRequestLongMiddle[] = "보다 본문이 ";
inline constexpr char kRequestLongAfter[] = " 더 김";
inline constexpr char kKeptReading[] = "답이 끝나도 계속 읽음";

// The name a raw request over TLS went by.
inline constexpr char kServerName[] = "TLS 이름 ";
inline constexpr char kServerNameFromHost[] = " (Host에서)";
inline constexpr char kServerNameDotDropped[] = " (Host에서, 끝의 점 뺌)";
inline constexpr char kServerNameUnusable[] = " (Host의 이름은 TLS 이름이 될 수 없음: ";
inline constexpr char kServerNameTooLong[] = "253자 넘음";
inline constexpr char kServerNameBadLabel[] = "빈 라벨이나 63자 넘는 라벨";
inline constexpr char kServerNameBadCharacter[] = "쓸 수 없는 문자";

// The times of the steps.
inline constexpr char kTimeLookup[] = "조회";
inline constexpr char kTimeConnect[] = "연결";
inline constexpr char kTimeTls[] = "TLS";
inline constexpr char kTimeSend[] = "전송";
inline constexpr char kTimeFirstByte[] = "첫 바이트";
inline constexpr char kTimeLastByte[] = "마지막 바이트";

// The running exchange.
inline constexpr char kRunning[] = "진행 중: ";
inline constexpr char kStopHint[] = "Esc: 중지";

// The certificate's problem.
inline constexpr char kVerified[] = "검증됨";
inline constexpr char kNameMismatch[] = "인증서의 이름이 주소와 맞지 않음";
inline constexpr char kExpired[] = "인증서가 만료됨";
inline constexpr char kNotYetValid[] = "인증서가 아직 유효하지 않음";
inline constexpr char kUntrusted[] = "발급자를 알 수 없거나 자체 서명된 인증서";
inline constexpr char kRevoked[] = "인증서가 폐기됨";
inline constexpr char kVerifyFailed[] = "인증서 검증 실패";

// Inputs that make no request.
inline constexpr char kInputError[] = "실패: 입력 - 주소가 비어 있거나 포트가 0";

} // namespace exchangetexts
