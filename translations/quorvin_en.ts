<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="ko">
<context>
    <name>AnswerPane</name>
    <message>
        <source>EUC-KR로 보기</source>
        <translation>Read as EUC-KR</translation>
    </message>
    <message>
        <source>답이 끝나도 계속 읽기</source>
        <translation>Keep reading past the answer</translation>
    </message>
    <message>
        <source>응답 저장...</source>
        <translation>Save Answer...</translation>
    </message>
    <message>
        <source>응답.txt</source>
        <translation>answer.txt</translation>
    </message>
    <message>
        <source>응답을 저장하지 못했습니다: </source>
        <translation>Could not save the answer: </translation>
    </message>
</context>
<context>
    <name>ArrivalChart</name>
    <message>
        <source>이름 조회</source>
        <translation>Name look-up</translation>
    </message>
    <message>
        <source>연결</source>
        <translation>Connect</translation>
    </message>
    <message>
        <source>TLS 핸드셰이크</source>
        <translation>TLS handshake</translation>
    </message>
    <message>
        <source>보내기</source>
        <translation>Send</translation>
    </message>
    <message>
        <source>첫 바이트 대기</source>
        <translation>Wait for first byte</translation>
    </message>
    <message>
        <source>받기</source>
        <translation>Receive</translation>
    </message>
    <message>
        <source>읽기 %1번, %2바이트, 보낸 뒤 %3 ms까지.</source>
        <translation>%1 reads, %2 bytes, until %3 ms after sending.</translation>
    </message>
    <message>
        <source>%1 %2 ms</source>
        <translation>%1 %2 ms</translation>
    </message>
    <message>
        <source>, </source>
        <translation>, </translation>
    </message>
    <message>
        <source>%1 ms</source>
        <translation>%1 ms</translation>
    </message>
    <message>
        <source>메시지 %1</source>
        <translation>Message %1</translation>
    </message>
    <message>
        <source>ms</source>
        <translation>ms</translation>
    </message>
    <message>
        <source>바이트</source>
        <translation>Bytes</translation>
    </message>
    <message>
        <source>%1 ms · %2바이트</source>
        <translation>%1 ms · %2 bytes</translation>
    </message>
</context>
<context>
    <name>CAboutDlg</name>
    <message>
        <source>Quorvin 정보</source>
        <translation>About Quorvin</translation>
    </message>
    <message>
        <source>Quorvin, 버전 1.0</source>
        <translation>Quorvin, version 1.0</translation>
    </message>
    <message>
        <source>HTTP 요청 시험 도구</source>
        <translation>A tool for trying out HTTP requests</translation>
    </message>
</context>
<context>
    <name>CArrivalDlg</name>
    <message>
        <source>오프셋 %1 · +%2 ms</source>
        <translation>Offset %1 · +%2 ms</translation>
    </message>
    <message>
        <source>수신 기록</source>
        <translation>Arrival Timeline</translation>
    </message>
    <message>
        <source>수신 기록 그림</source>
        <translation>Arrival chart</translation>
    </message>
    <message>
        <source>수신 기록 표</source>
        <translation>Arrival table</translation>
    </message>
    <message>
        <source>상태</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>그림 저장...</source>
        <translation>Save Picture...</translation>
    </message>
    <message>
        <source>보낸 뒤 ms</source>
        <translation>ms since sent</translation>
    </message>
    <message>
        <source>간격 ms</source>
        <translation>Gap ms</translation>
    </message>
    <message>
        <source>바이트</source>
        <translation>Bytes</translation>
    </message>
    <message>
        <source>첫 오프셋</source>
        <translation>First offset</translation>
    </message>
    <message>
        <source>끝 오프셋</source>
        <translation>Last offset</translation>
    </message>
    <message>
        <source>수신 기록.png</source>
        <translation>arrivals.png</translation>
    </message>
    <message>
        <source>그림을 저장하지 못했습니다</source>
        <translation>Could not save the picture</translation>
    </message>
</context>
<context>
    <name>CCertificateDlg</name>
    <message>
        <source>인증서</source>
        <translation>Certificates</translation>
    </message>
    <message>
        <source>인증서 %1/%2</source>
        <translation>Certificate %1/%2</translation>
    </message>
    <message>
        <source>TLS 요청의 인증서가 아직 없음</source>
        <translation>No certificates yet: no TLS request has been made</translation>
    </message>
</context>
<context>
    <name>CCompareDlg</name>
    <message>
        <source>비교</source>
        <translation>Compare</translation>
    </message>
    <message>
        <source>이전 응답</source>
        <translation>Earlier answer</translation>
    </message>
    <message>
        <source>나중 응답</source>
        <translation>Later answer</translation>
    </message>
    <message>
        <source>비교 요약</source>
        <translation>Compare summary</translation>
    </message>
    <message>
        <source>자주 바뀌는 헤더 무시</source>
        <translation>Ignore headers that often change</translation>
    </message>
    <message>
        <source>요청 비교</source>
        <translation>Compare requests</translation>
    </message>
    <message>
        <source>이전 변경</source>
        <translation>Previous Change</translation>
    </message>
    <message>
        <source>다음 변경</source>
        <translation>Next Change</translation>
    </message>
    <message>
        <source>닫기</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>비교 - %1 / %2</source>
        <translation>Compare - %1 / %2</translation>
    </message>
    <message>
        <source>두 쪽이 같음</source>
        <translation>Both sides are the same</translation>
    </message>
    <message>
        <source>다른 줄 %1개 · 다른 바이트 %2개 · 변경 %3곳</source>
        <translation>%1 lines differ · %2 bytes differ · %3 changes</translation>
    </message>
    <message>
        <source> · 16진수로 비교</source>
        <translation> · compared as hex</translation>
    </message>
    <message>
        <source>취소</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>비교 중...</source>
        <translation>Comparing...</translation>
    </message>
    <message>
        <source>비교를 취소함</source>
        <translation>Compare cancelled</translation>
    </message>
    <message>
        <source> · 줄 단위로 비교</source>
        <translation> · compared by lines</translation>
    </message>
    <message>
        <source> · 블록 단위로 비교</source>
        <translation> · compared by blocks</translation>
    </message>
</context>
<context>
    <name>CHistoryDlg</name>
    <message>
        <source>기록</source>
        <translation>History</translation>
    </message>
    <message>
        <source>찾기(&amp;F):</source>
        <translation>&amp;Find:</translation>
    </message>
    <message>
        <source>찾기</source>
        <translation>Find</translation>
    </message>
    <message>
        <source>기록의 요청</source>
        <translation>Record&apos;s request</translation>
    </message>
    <message>
        <source>기록의 응답</source>
        <translation>Record&apos;s answer</translation>
    </message>
    <message>
        <source>다시 보내기</source>
        <translation>Send Again</translation>
    </message>
    <message>
        <source>본문에 넣기</source>
        <translation>Put into Body</translation>
    </message>
    <message>
        <source>응답 저장...</source>
        <translation>Save Answer...</translation>
    </message>
    <message>
        <source>비교</source>
        <translation>Compare</translation>
    </message>
    <message>
        <source>지우기</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>모두 지우기</source>
        <translation>Delete All</translation>
    </message>
    <message>
        <source>지우기	Del</source>
        <translation>Delete	Del</translation>
    </message>
    <message>
        <source>기록 %1개 · 한도를 넘어 지운 기록 %2개</source>
        <translation>%1 records · %2 dropped past the bound</translation>
    </message>
</context>
<context>
    <name>CQuorvinDlg</name>
    <message>
        <source>&amp;Address:</source>
        <translation>&amp;Address:</translation>
    </message>
    <message>
        <source>Address</source>
        <translation>Address</translation>
    </message>
    <message>
        <source>P&amp;ort:</source>
        <translation>P&amp;ort:</translation>
    </message>
    <message>
        <source>Port</source>
        <translation>Port</translation>
    </message>
    <message>
        <source>&amp;Parameter:</source>
        <translation>&amp;Parameter:</translation>
    </message>
    <message>
        <source>Parameter</source>
        <translation>Parameter</translation>
    </message>
    <message>
        <source>본문</source>
        <translation>Body</translation>
    </message>
    <message>
        <source>응답</source>
        <translation>Answer</translation>
    </message>
    <message>
        <source>파일(&amp;F)</source>
        <translation>&amp;File</translation>
    </message>
    <message>
        <source>보기(&amp;V)</source>
        <translation>&amp;View</translation>
    </message>
    <message>
        <source>도움말(&amp;H)</source>
        <translation>&amp;Help</translation>
    </message>
    <message>
        <source>요청 열기(&amp;O)...</source>
        <translation>&amp;Open Request...</translation>
    </message>
    <message>
        <source>요청 저장(&amp;S)...</source>
        <translation>&amp;Save Request...</translation>
    </message>
    <message>
        <source>보낸 요청 넣기(&amp;I)</source>
        <translation>&amp;Insert Sent Request</translation>
    </message>
    <message>
        <source>응답 저장(&amp;A)...</source>
        <translation>Save &amp;Answer...</translation>
    </message>
    <message>
        <source>기록 내보내기(&amp;E)...</source>
        <translation>&amp;Export History...</translation>
    </message>
    <message>
        <source>끝내기(&amp;X)</source>
        <translation>E&amp;xit</translation>
    </message>
    <message>
        <source>보낸 요청(&amp;R)...</source>
        <translation>Sent &amp;Request...</translation>
    </message>
    <message>
        <source>인증서(&amp;C)...</source>
        <translation>&amp;Certificates...</translation>
    </message>
    <message>
        <source>기록(&amp;H)...</source>
        <translation>&amp;History...</translation>
    </message>
    <message>
        <source>수신 기록(&amp;T)...</source>
        <translation>Arrival &amp;Timeline...</translation>
    </message>
    <message>
        <source>줄 끝 표시(&amp;L)</source>
        <translation>Show &amp;Line Ends</translation>
    </message>
    <message>
        <source>고정폭 글꼴(&amp;F)</source>
        <translation>&amp;Fixed-Width Font</translation>
    </message>
    <message>
        <source>EUC-KR로 보기(&amp;E)</source>
        <translation>Read as &amp;EUC-KR</translation>
    </message>
    <message>
        <source>16진수(&amp;X)</source>
        <translation>He&amp;x</translation>
    </message>
    <message>
        <source>Quorvin 정보(&amp;A)...</source>
        <translation>&amp;About Quorvin...</translation>
    </message>
    <message>
        <source>입력란에는 %1자까지 들어갑니다. 더 긴 텍스트는 넣지 않았습니다.</source>
        <translation>A field holds up to %1 characters. The longer text was not put in.</translation>
    </message>
    <message>
        <source>줄 끝 표시</source>
        <translation>Show Line Ends</translation>
    </message>
    <message>
        <source>고정폭 글꼴</source>
        <translation>Fixed-Width Font</translation>
    </message>
    <message>
        <source>Content-Length 맞추기(&amp;L)</source>
        <translation>Fit Content-&amp;Length</translation>
    </message>
    <message>
        <source>넣을 요청 없음: 주소나 포트로 GET을 만들 수 없음</source>
        <translation>No request to insert: the address or port cannot make a GET</translation>
    </message>
    <message>
        <source>Content-Length를 본문의 길이에 맞춤</source>
        <translation>Content-Length set to the body&apos;s length</translation>
    </message>
    <message>
        <source>Content-Length를 맞추지 않음: 본문 창이 머리를 읽을 수 있는 요청 하나가 아님</source>
        <translation>Content-Length not set: the body pane does not hold one request with a readable head</translation>
    </message>
    <message>
        <source>중지</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>데이터 오류</source>
        <translation>Data error</translation>
    </message>
    <message>
        <source>인증서 검증 실패: %1
그래도 요청을 보낼까요?</source>
        <translation>Certificate verification failed: %1
Send the request anyway?</translation>
    </message>
    <message>
        <source>수신 에러</source>
        <translation>Receive error</translation>
    </message>
    <message>
        <source>Content-Length를 맞추지 않음: Transfer-Encoding이 있는 요청에는 Content-Length를 둘 수 없음</source>
        <translation>Content-Length not set: a request with Transfer-Encoding cannot have a Content-Length</translation>
    </message>
    <message>
        <source>Content-Length를 맞추지 않음: 값이 다음 줄로 접혀 있어 그대로 둠</source>
        <translation>Content-Length not set: its value is folded onto the next line, so it was left as it is</translation>
    </message>
</context>
<context>
    <name>CRequestViewDlg</name>
    <message>
        <source>보낸 요청 - %1바이트</source>
        <translation>Sent Request - %1 bytes</translation>
    </message>
    <message>
        <source>보낸 요청</source>
        <translation>Sent Request</translation>
    </message>
</context>
<context>
    <name>ExchangeStatus</name>
    <message>
        <source>바이트</source>
        <translation> bytes</translation>
    </message>
    <message>
        <source>초</source>
        <translation> s</translation>
    </message>
    <message>
        <source>알 수 없는 오류</source>
        <translation>unknown error</translation>
    </message>
    <message>
        <source>이름 조회</source>
        <translation>name look-up</translation>
    </message>
    <message>
        <source>연결</source>
        <translation>connecting</translation>
    </message>
    <message>
        <source>TLS 핸드셰이크</source>
        <translation>TLS handshake</translation>
    </message>
    <message>
        <source>요청 전송</source>
        <translation>sending the request</translation>
    </message>
    <message>
        <source>수신</source>
        <translation>receiving</translation>
    </message>
    <message>
        <source>완료</source>
        <translation>done</translation>
    </message>
    <message>
        <source>서버가 TLS로 응답하지 않음</source>
        <translation>the server did not answer in TLS</translation>
    </message>
    <message>
        <source>%1 안에 핸드셰이크가 끝나지 않음</source>
        <translation>handshake not done within %1</translation>
    </message>
    <message>
        <source>서버의 경고</source>
        <translation>alert from the server</translation>
    </message>
    <message>
        <source>공통 TLS 버전 없음 (1.2, 1.3만 씀)</source>
        <translation>no TLS version in common (only 1.2 and 1.3 are used)</translation>
    </message>
    <message>
        <source>핸드셰이크 중 연결이 재설정됨</source>
        <translation>connection reset during the handshake</translation>
    </message>
    <message>
        <source>핸드셰이크 중 서버가 연결을 닫음</source>
        <translation>the server closed the connection during the handshake</translation>
    </message>
    <message>
        <source>TLS를 준비하지 못함 (OpenSSL, 또는 SSL_CERT_FILE이나 시스템의 신뢰할 인증서)</source>
        <translation>could not set up TLS (OpenSSL, or SSL_CERT_FILE or the system&apos;s trusted certificates)</translation>
    </message>
    <message>
        <source>TLS 오류</source>
        <translation>TLS error</translation>
    </message>
    <message>
        <source>없음</source>
        <translation>none</translation>
    </message>
    <message>
        <source>, 인증서 검증 안 됨 (</source>
        <translation>, certificate not verified (</translation>
    </message>
    <message>
        <source>실패: </source>
        <translation>Failed: </translation>
    </message>
    <message>
        <source>이 이름의 주소 없음</source>
        <translation>no address for this name</translation>
    </message>
    <message>
        <source>이름 서비스가 제때 응답하지 않음</source>
        <translation>the name service did not answer in time</translation>
    </message>
    <message>
        <source>연결 거부됨</source>
        <translation>connection refused</translation>
    </message>
    <message>
        <source>%1 안에 연결 응답 없음</source>
        <translation>connection not answered within %1</translation>
    </message>
    <message>
        <source>%1 안에 이름 조회가 끝나지 않음</source>
        <translation>name look-up not done within %1</translation>
    </message>
    <message>
        <source>%1 안에 시작하지 못함 (끝나지 않은 이름 조회 %2개)</source>
        <translation>could not start within %1 (%2 name look-ups unfinished)</translation>
    </message>
    <message>
        <source>%1 안에 요청을 다 보내지 못함 (%2)</source>
        <translation>request not all sent within %1 (%2)</translation>
    </message>
    <message>
        <source>전송 오류: </source>
        <translation>send error: </translation>
    </message>
    <message>
        <source>, 보내지 않음</source>
        <translation>, not sent</translation>
    </message>
    <message>
        <source>, 보내기로 한 인증서와 다름</source>
        <translation>, not the certificate accepted before</translation>
    </message>
    <message>
        <source>서버가 연결을 닫음</source>
        <translation>the server closed the connection</translation>
    </message>
    <message>
        <source>서버가 연결을 닫음 (close_notify 없이)</source>
        <translation>the server closed the connection (without close_notify)</translation>
    </message>
    <message>
        <source>서버가 %1 동안 보내지 않음</source>
        <translation>the server sent nothing for %1</translation>
    </message>
    <message>
        <source>%1 안에 응답 없음</source>
        <translation>no answer within %1</translation>
    </message>
    <message>
        <source>버퍼가 가득 참 (</source>
        <translation>buffer full (limit </translation>
    </message>
    <message>
        <source> 한도, 응답이 잘림)</source>
        <translation>, answer cut short)</translation>
    </message>
    <message>
        <source>연결이 재설정됨</source>
        <translation>connection reset</translation>
    </message>
    <message>
        <source>수신 오류: </source>
        <translation>receive error: </translation>
    </message>
    <message>
        <source>사용자가 중지함</source>
        <translation>stopped by the user</translation>
    </message>
    <message>
        <source>답이 모두 끝남</source>
        <translation>all answers complete</translation>
    </message>
    <message>
        <source> 수신</source>
        <translation> received</translation>
    </message>
    <message>
        <source>요청은 일부만 전송됨 (</source>
        <translation>request only partly sent (</translation>
    </message>
    <message>
        <source>), 서버가 먼저 응답함</source>
        <translation>), the server answered first</translation>
    </message>
    <message>
        <source>답 </source>
        <translation>answers </translation>
    </message>
    <message>
        <source>닫힐 때까지</source>
        <translation>until closed</translation>
    </message>
    <message>
        <source>머리만</source>
        <translation>head only</translation>
    </message>
    <message>
        <source> 외 </source>
        <translation> and </translation>
    </message>
    <message>
        <source>개</source>
        <translation> more</translation>
    </message>
    <message>
        <source>%1에서 닫힘</source>
        <translation>closed %1</translation>
    </message>
    <message>
        <source>%1에서 끊김</source>
        <translation>cut off %1</translation>
    </message>
    <message>
        <source>Content-Length %1 중 %2</source>
        <translation>at %2 of Content-Length %1</translation>
    </message>
    <message>
        <source>chunked 본문 %1</source>
        <translation>at %1 of the chunked body</translation>
    </message>
    <message>
        <source>답의 머리가 끝나기 전</source>
        <translation>before the answer&apos;s head ended</translation>
    </message>
    <message>
        <source>닫히기 전</source>
        <translation>before the close</translation>
    </message>
    <message>
        <source>답 뒤에 </source>
        <translation>after the answers, </translation>
    </message>
    <message>
        <source> 더</source>
        <translation> more</translation>
    </message>
    <message>
        <source>프로토콜이 바뀜</source>
        <translation>protocol switched</translation>
    </message>
    <message>
        <source>프로토콜이 바뀐 뒤 </source>
        <translation>protocol switched, then </translation>
    </message>
    <message>
        <source>답을 HTTP/1.x로 읽지 못함</source>
        <translation>the answer does not read as HTTP/1.x</translation>
    </message>
    <message>
        <source>바이트 다음부터 HTTP로 읽지 못함 (llhttp: </source>
        <translation> bytes in, no longer HTTP (llhttp: </translation>
    </message>
    <message>
        <source>%1번째 답: </source>
        <translation>answer %1: </translation>
    </message>
    <message>
        <source>답: </source>
        <translation>answer: </translation>
    </message>
    <message>
        <source>Content-Length와 Transfer-Encoding이 함께 있음</source>
        <translation>both Content-Length and Transfer-Encoding</translation>
    </message>
    <message>
        <source>Content-Length가 둘이고 서로 다름</source>
        <translation>two different Content-Lengths</translation>
    </message>
    <message>
        <source>머리에 CR 없는 LF</source>
        <translation>LF without CR in the head</translation>
    </message>
    <message>
        <source>머리에 LF 없는 CR</source>
        <translation>CR without LF in the head</translation>
    </message>
    <message>
        <source>필드 이름과 콜론 사이에 공백</source>
        <translation>space between a field name and its colon</translation>
    </message>
    <message>
        <source>여러 줄로 접힌 필드 값 (obs-fold)</source>
        <translation>field value folded over lines (obs-fold)</translation>
    </message>
    <message>
        <source>요청을 HTTP로 읽지 못해 닫히거나 조용해질 때까지 읽음 (llhttp: </source>
        <translation>the request does not read as HTTP, so read until closed or silent (llhttp: </translation>
    </message>
    <message>
        <source>요청: </source>
        <translation>request: </translation>
    </message>
    <message>
        <source>%1번째 요청: </source>
        <translation>request %1: </translation>
    </message>
    <message>
        <source>HTTP/1.1인데 Host 없음</source>
        <translation>HTTP/1.1 without Host</translation>
    </message>
    <message>
        <source>머리에 빈 줄이 없음</source>
        <translation>no empty line ends the head</translation>
    </message>
    <message>
        <source>인데 본문은 </source>
        <translation> but the body is </translation>
    </message>
    <message>
        <source>보다 본문이 </source>
        <translation> but the body is </translation>
    </message>
    <message>
        <source> 더 김</source>
        <translation> longer</translation>
    </message>
    <message>
        <source>답이 끝나도 계속 읽음</source>
        <translation>kept reading past the answer</translation>
    </message>
    <message>
        <source>TLS 이름 </source>
        <translation>TLS name </translation>
    </message>
    <message>
        <source> (Host에서)</source>
        <translation> (from Host)</translation>
    </message>
    <message>
        <source> (Host에서, 끝의 점 뺌)</source>
        <translation> (from Host, final dot dropped)</translation>
    </message>
    <message>
        <source> (Host의 이름은 TLS 이름이 될 수 없음: </source>
        <translation> (the name in Host cannot be a TLS name: </translation>
    </message>
    <message>
        <source>253자 넘음</source>
        <translation>over 253 characters</translation>
    </message>
    <message>
        <source>빈 라벨이나 63자 넘는 라벨</source>
        <translation>an empty label or one over 63 characters</translation>
    </message>
    <message>
        <source>쓸 수 없는 문자</source>
        <translation>a character that is not allowed</translation>
    </message>
    <message>
        <source>진행 중: </source>
        <translation>Running: </translation>
    </message>
    <message>
        <source>Esc: 중지</source>
        <translation>Esc: stop</translation>
    </message>
    <message>
        <source>검증됨</source>
        <translation>verified</translation>
    </message>
    <message>
        <source>인증서의 이름이 주소와 맞지 않음</source>
        <translation>certificate name does not match the address</translation>
    </message>
    <message>
        <source>인증서가 만료됨</source>
        <translation>certificate expired</translation>
    </message>
    <message>
        <source>인증서가 아직 유효하지 않음</source>
        <translation>certificate not yet valid</translation>
    </message>
    <message>
        <source>발급자를 알 수 없거나 자체 서명된 인증서</source>
        <translation>unknown issuer or self-signed certificate</translation>
    </message>
    <message>
        <source>인증서가 폐기됨</source>
        <translation>certificate revoked</translation>
    </message>
    <message>
        <source>인증서 검증 실패</source>
        <translation>certificate verification failed</translation>
    </message>
    <message>
        <source>실패: 입력 - 주소가 비어 있거나 포트가 0</source>
        <translation>Failed: input - the address is empty or the port is 0</translation>
    </message>
</context>
<context>
    <name>ExchangeTimes</name>
    <message>
        <source>조회</source>
        <translation>look-up</translation>
    </message>
    <message>
        <source>연결</source>
        <translation>connect</translation>
    </message>
    <message>
        <source>전송</source>
        <translation>send</translation>
    </message>
    <message>
        <source>첫 바이트</source>
        <translation>first byte</translation>
    </message>
    <message>
        <source>마지막 바이트</source>
        <translation>last byte</translation>
    </message>
</context>
<context>
    <name>FailureMessage</name>
    <message>
        <source>주소가 비어 있습니다. Address에 서버의 이름이나 IP 주소를 넣으세요.</source>
        <translation>The address is empty. Put the server&apos;s name or IP address into Address.</translation>
    </message>
    <message>
        <source>포트가 비어 있거나 0입니다. Port에 1부터 65535까지의 수를 넣으세요.</source>
        <translation>The port is empty or 0. Put a number from 1 to 65535 into Port.</translation>
    </message>
    <message>
        <source>본문 창이 비어 있습니다. RAW는 본문 창의 텍스트를 요청으로 그대로 보냅니다.</source>
        <translation>The body pane is empty. RAW sends the body pane&apos;s text as the request, exactly as written.</translation>
    </message>
    <message>
        <source>요청을 만들 수 없습니다. Address, Port와 Parameter를 보세요.</source>
        <translation>No request could be made. Check Address, Port and Parameter.</translation>
    </message>
    <message>
        <source>연결 거부됨: %1에서 듣는 서버가 없습니다. 서버가 떠 있는지, 포트가 맞는지 보세요.</source>
        <translation>Connection refused: no server is listening on %1. Check that the server is running and that the port is right.</translation>
    </message>
    <message>
        <source>%1이라는 이름의 주소가 없습니다. 이름의 철자를 보세요.</source>
        <translation>The name %1 has no address. Check its spelling.</translation>
    </message>
    <message>
        <source>이름 서비스가 제때 응답하지 않아 %1의 주소를 알 수 없습니다. 네트워크와 DNS 설정을 보세요.</source>
        <translation>The name service did not answer in time, so the address of %1 is unknown. Check the network and the DNS settings.</translation>
    </message>
    <message>
        <source>%1의 주소를 %2초 안에 찾지 못했습니다. 네트워크와 DNS 설정을 보세요.</source>
        <translation>The address of %1 was not found within %2 s. Check the network and the DNS settings.</translation>
    </message>
    <message>
        <source>앞서 시작한 이름 조회가 끝나지 않아 %1초 안에 조회할 수 없었습니다. 잠시 뒤 다시 해 보세요.</source>
        <translation>Earlier name look-ups had not ended, so no look-up could start within %1 s. Try again in a moment.</translation>
    </message>
    <message>
        <source>%1이(가) %2초 안에 연결에 응답하지 않았습니다. 주소와 방화벽을 보세요.</source>
        <translation>%1 did not answer the connection within %2 s. Check the address and any firewall.</translation>
    </message>
    <message>
        <source>%1에 연결하지 못했습니다: %2.</source>
        <translation>Could not connect to %1: %2.</translation>
    </message>
    <message>
        <source>요청이 %1초 안에 다 나가지 못했습니다: 서버가 %2바이트 가운데 %3바이트를 받았습니다. 서버가 요청을 읽고 있는지 보세요.</source>
        <translation>The request did not go out whole within %1 s: the server took %3 of %2 bytes. Check that the server reads the request.</translation>
    </message>
    <message>
        <source>요청을 보내는 사이 연결이 끊겼습니다: %1.</source>
        <translation>The connection broke while the request was sent: %1.</translation>
    </message>
    <message>
        <source>TLS 연결을 맺지 못했습니다 (%1). 서버가 이 포트에서 TLS를 쓰는지 보세요.</source>
        <translation>No TLS connection could be made (%1). Check that the server speaks TLS on this port.</translation>
    </message>
    <message>
        <source>서버가 보내기로 한 인증서와 다른 인증서를 보여 아무것도 보내지 않았습니다. 다시 보내면 새 인증서에 대해 묻습니다.</source>
        <translation>The server showed another certificate than the one you chose to send to, so nothing was sent. Send again to be asked about the new one.</translation>
    </message>
    <message>
        <source>없음</source>
        <translation>none</translation>
    </message>
    <message>
        <source>확인한 이름: %1
인증서의 이름: %2</source>
        <translation>Name checked: %1
Names in the certificate: %2</translation>
    </message>
</context>
<context>
    <name>HexPane</name>
    <message>
        <source>오프셋으로 이동...</source>
        <translation>Go to Offset...</translation>
    </message>
    <message>
        <source>오프셋 (10진수, 또는 0x나 0으로 시작하는 16진수):</source>
        <translation>Offset (decimal, or hex starting with 0x or 0):</translation>
    </message>
    <message>
        <source>이동</source>
        <translation>Go</translation>
    </message>
    <message>
        <source>취소</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>16진수</source>
        <translation>Hex</translation>
    </message>
    <message>
        <source>이스케이프로 복사</source>
        <translation>Copy as Escapes</translation>
    </message>
</context>
<context>
    <name>HistoryExport</name>
    <message>
        <source>내보낼 기록이 없습니다</source>
        <translation>There is no history to export</translation>
    </message>
    <message>
        <source>기록 내보내기</source>
        <translation>Export History</translation>
    </message>
    <message>
        <source>기록.har</source>
        <translation>history.har</translation>
    </message>
    <message>
        <source>기록을 내보내지 못했습니다: </source>
        <translation>Could not export the history: </translation>
    </message>
</context>
<context>
    <name>HistoryModel</name>
    <message>
        <source>시작</source>
        <translation>Started</translation>
    </message>
    <message>
        <source>요청</source>
        <translation>Request</translation>
    </message>
    <message>
        <source>주소</source>
        <translation>Address</translation>
    </message>
    <message>
        <source>상태</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>받은 바이트</source>
        <translation>Bytes received</translation>
    </message>
    <message>
        <source>전체 ms</source>
        <translation>Total ms</translation>
    </message>
    <message>
        <source>읽기 끝</source>
        <translation>Reading ended</translation>
    </message>
    <message>
        <source>%1 (TLS)</source>
        <translation>%1 (TLS)</translation>
    </message>
    <message>
        <source>응답 없음</source>
        <translation>No answer</translation>
    </message>
</context>
<context>
    <name>RequestPane</name>
    <message>
        <source>요청 열기</source>
        <translation>Open Request</translation>
    </message>
    <message>
        <source>요청 저장</source>
        <translation>Save Request</translation>
    </message>
    <message>
        <source>요청을 열지 못했습니다: </source>
        <translation>Could not open the request: </translation>
    </message>
    <message>
        <source>요청.txt</source>
        <translation>request.txt</translation>
    </message>
    <message>
        <source>요청을 저장하지 못했습니다: </source>
        <translation>Could not save the request: </translation>
    </message>
</context>
<context>
    <name>StatusLine</name>
    <message>
        <source>상태</source>
        <translation>Status</translation>
    </message>
</context>
<context>
    <name>WholeFile</name>
    <message>
        <source>%1바이트로, 열 수 있는 %2바이트보다 큽니다</source>
        <translation>it is %1 bytes, more than the %2 bytes that can be opened</translation>
    </message>
    <message>
        <source>일반 파일이 아니어서 바꾸지 않았습니다</source>
        <translation>not a regular file, so it was left as it is</translation>
    </message>
    <message>
        <source>일반 파일이 아닙니다</source>
        <translation>not a regular file</translation>
    </message>
</context>
</TS>
