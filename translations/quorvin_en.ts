<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="ko">
<context>
    <name>AnswerPane</name>
    <message>
        <source>EUC-KR로 보기</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>답이 끝나도 계속 읽기</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>응답 저장...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>응답.txt</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>응답을 저장하지 못했습니다: </source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CAboutDlg</name>
    <message>
        <source>Quorvin 정보</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Quorvin, 버전 1.0</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>HTTP 요청 시험 도구</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CArrivalDlg</name>
    <message>
        <source>오프셋 %1 · +%2 ms</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CCertificateDlg</name>
    <message>
        <source>인증서</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>인증서 %1/%2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>TLS 요청의 인증서가 아직 없음</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CQuorvinDlg</name>
    <message>
        <source>&amp;Address:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Address</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>P&amp;ort:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Port</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Parameter:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Parameter</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>본문</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>응답</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>파일(&amp;F)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>보기(&amp;V)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>도움말(&amp;H)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>요청 열기(&amp;O)...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>요청 저장(&amp;S)...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>보낸 요청 넣기(&amp;I)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>응답 저장(&amp;A)...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>기록 내보내기(&amp;E)...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>끝내기(&amp;X)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>보낸 요청(&amp;R)...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>인증서(&amp;C)...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>기록(&amp;H)...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>수신 기록(&amp;T)...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>줄 끝 표시(&amp;L)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>고정폭 글꼴(&amp;F)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>EUC-KR로 보기(&amp;E)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>16진수(&amp;X)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Quorvin 정보(&amp;A)...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>입력란에는 %1자까지 들어갑니다. 더 긴 텍스트는 넣지 않았습니다.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>줄 끝 표시</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>고정폭 글꼴</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Content-Length 맞추기(&amp;L)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>넣을 요청 없음: 주소나 포트로 GET을 만들 수 없음</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Content-Length를 본문의 길이에 맞춤</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Content-Length를 맞추지 않음: 본문 창이 머리를 읽을 수 있는 요청 하나가 아님</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>중지</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>데이터 오류</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>인증서 검증 실패: %1
그래도 요청을 보낼까요?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>수신 에러</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CRequestViewDlg</name>
    <message>
        <source>보낸 요청 - %1바이트</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>보낸 요청</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>HexPane</name>
    <message>
        <source>오프셋으로 이동...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>오프셋 (10진수, 또는 0x나 0으로 시작하는 16진수):</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>이동</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>취소</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>16진수</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>이스케이프로 복사</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>HistoryExport</name>
    <message>
        <source>내보낼 기록이 없습니다</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>기록 내보내기</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>기록.har</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>기록을 내보내지 못했습니다: </source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>RequestPane</name>
    <message>
        <source>요청 열기</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>요청 저장</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>요청을 열지 못했습니다: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>요청.txt</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>요청을 저장하지 못했습니다: </source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>StatusLine</name>
    <message>
        <source>상태</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>WholeFile</name>
    <message>
        <source>%1바이트로, 열 수 있는 %2바이트보다 큽니다</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>일반 파일이 아니어서 바꾸지 않았습니다</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>일반 파일이 아닙니다</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
