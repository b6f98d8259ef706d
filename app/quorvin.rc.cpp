// The resource script: dialog templates, the main window's menu, string table, icon and
// version block.
#include "resource.h"
#include "resourcescript.h"
#include "version.h"

namespace {

using namespace style;

// The base of the editable one-line fields. The main window's status line is built from its own
// flags instead, without TabStop, which keeps it out of the tab order.
constexpr unsigned kField = Border | TabStop | AutoHScroll;
// The base of the large text panes. Panes that only show text add ReadOnly where they are used;
// the main window's body pane takes it as it is, because the request is typed there.
constexpr unsigned kPane =
    Border | TabStop | Multiline | HScroll | VScroll | AutoHScroll | AutoVScroll;

// Each entry gives kind, id, text, then left, top, width and height, then the style. The icon
// entry has no text and ends with the id of its picture, which kIcons ties to the icon files. The
// labels share IDC_STATIC, so the id cannot tell one from another.
constexpr ControlTemplate kAboutControls[] = {
    {ControlKind::Icon, IDC_STATIC, nullptr, 14, 14, 21, 20, 0, IDR_MAINFRAME},
    {ControlKind::Static, IDC_STATIC, "Quorvin, 버전 1.0", 42, 14, 114, 8, NoPrefix},
    {ControlKind::Static, IDC_STATIC, "HTTP 요청 시험 도구", 42, 26, 114, 8, 0},
    {ControlKind::DefPushButton, IDOK, "확인", 113, 41, 50, 14, TabStop},
};

// Rows in tab order: address, port, parameter, GET, POST, RAW, TLS, body pane, response pane.
// The status line right of TLS is reached by a click, not by Tab.
constexpr ControlTemplate kMainControls[] = {
    {ControlKind::Edit, IDC_EDIT_ADDRESS, nullptr, 55, 7, 100, 14, kField},
    {ControlKind::Edit, IDC_EDIT_PORT, nullptr, 185, 7, 40, 14, kField},
    {ControlKind::Edit, IDC_EDIT_PARAMETER, nullptr, 55, 23, 495, 14, kField},
    {ControlKind::PushButton, IDC_BUTTON_GET, "GET", 241, 7, 33, 14, TabStop},
    {ControlKind::PushButton, IDC_BUTTON_POST, "POST", 277, 7, 33, 14, TabStop},
    {ControlKind::PushButton, IDC_BUTTON_RAW, "RAW", 313, 7, 33, 14, TabStop},
    {ControlKind::CheckBox, IDC_CHECK_TLS, "TLS", 351, 9, 28, 10, TabStop},
    {ControlKind::Edit, IDC_EDIT_BODY, nullptr, 7, 39, 543, 245, kPane},
    {ControlKind::Edit, IDC_EDIT_RESPONSE, nullptr, 7, 286, 543, 223, kPane | ReadOnly},
    {ControlKind::Edit, IDC_EDIT_STATUS, nullptr, 382, 7, 168, 14, Border | AutoHScroll | ReadOnly},
    {ControlKind::Static, IDC_STATIC, "Address:", 26, 10, 28, 8, 0},
    {ControlKind::Static, IDC_STATIC, "Parameter:", 18, 24, 35, 8, 0},
    {ControlKind::Static, IDC_STATIC, "Port:", 167, 10, 16, 8, 0},
};

// The top rows keep their height and give the width to the parameter field and the status line,
// whose right edges stay in line with the panes'. The panes take the width too, and share the
// height as their template heights do (245:223).
constexpr double kBodyShare = 245.0 / (245 + 223);
// The four numbers are the shares of the window's growth that the left, top, right and bottom
// edges take: 0 stays, 1 moves all the way. With 100 units more height the body's bottom edge and
// the response's top edge both move by about 52, so the gap of 2 between them stays, and the
// response's bottom edge moves by 100. Controls not named here, such as the buttons, keep their
// template place.
constexpr ControlAnchor kMainAnchors[] = {
    {IDC_EDIT_PARAMETER, 0, 0, 1, 0},
    {IDC_EDIT_STATUS, 0, 0, 1, 0},
    {IDC_EDIT_BODY, 0, 0, 1, kBodyShare},
    {IDC_EDIT_RESPONSE, 0, kBodyShare, 1, 1},
};
// At the smallest size the top row keeps its template places with a status line of about 28
// characters (its tooltip has the rest), and each pane still shows five lines. RAW took 36 units
// of the status line's template width; the minimum is that much wider, so the line keeps them.
constexpr DialogLayout kMainLayout{486, 160, kMainAnchors};

// The left and top edges stay and the right and bottom ones take all the growth, so the single
// pane fills the window and its margin of 7 stays on each side.
constexpr ControlAnchor kRequestViewAnchors[] = {{IDC_EDIT_REQUEST, 0, 0, 1, 1}};
constexpr ControlAnchor kCertificateAnchors[] = {{IDC_EDIT_CERTS, 0, 0, 1, 1}};
// The first two numbers are the smallest size. At 160 by 80 the pane is left with 146 by 66, the
// window less a margin of 7 on either side.
constexpr DialogLayout kRequestViewLayout{160, 80, kRequestViewAnchors};
constexpr DialogLayout kCertificateLayout{160, 80, kCertificateAnchors};

// The anchors find this pane by its id, so the id here and the one in kRequestViewAnchors have to
// change together.
constexpr ControlTemplate kRequestViewControls[] = {
    {ControlKind::Edit, IDC_EDIT_REQUEST, nullptr, 7, 7, 386, 236, kPane | ReadOnly},
};

// The same place and size as the request pane, for a window of the same size; the id ties it to
// kCertificateAnchors.
constexpr ControlTemplate kCertificateControls[] = {
    {ControlKind::Edit, IDC_EDIT_CERTS, nullptr, 7, 7, 386, 236, kPane | ReadOnly},
};

// The filter, the list, the selected record's request and answer, then the actions.
constexpr ControlTemplate kHistoryControls[] = {
    {ControlKind::Static, IDC_STATIC, "찾기:", 7, 9, 24, 8, 0},
    {ControlKind::Edit, IDC_HISTORY_FILTER, nullptr, 33, 7, 250, 14, kField},
    {ControlKind::Static, IDC_HISTORY_COUNT, nullptr, 290, 9, 323, 8, NoPrefix},
    {ControlKind::ListView, IDC_HISTORY_LIST, nullptr, 7, 25, 606, 160, Border | TabStop},
    {ControlKind::Edit, IDC_HISTORY_REQUEST, nullptr, 7, 189, 302, 203, kPane | ReadOnly},
    {ControlKind::Edit, IDC_HISTORY_ANSWER, nullptr, 311, 189, 302, 203, kPane | ReadOnly},
    {ControlKind::PushButton, ID_HISTORY_RESEND, "다시 보내기", 7, 398, 60, 14, TabStop},
    {ControlKind::PushButton, ID_HISTORY_TO_BODY, "본문에 넣기", 70, 398, 60, 14, TabStop},
    {ControlKind::PushButton, ID_HISTORY_SAVE_ANSWER, "응답 저장...", 133, 398, 60, 14, TabStop},
    {ControlKind::PushButton, ID_HISTORY_COMPARE, "비교", 196, 398, 50, 14, TabStop},
    {ControlKind::PushButton, ID_HISTORY_DELETE, "지우기", 249, 398, 50, 14, TabStop},
    {ControlKind::PushButton, ID_HISTORY_CLEAR, "모두 지우기", 302, 398, 60, 14, TabStop},
};

// The list and the panes share the height as their template heights do (160:203).
constexpr double kHistoryListShare = 160.0 / (160 + 203);
// The list's bottom edge and the panes' top edges take the same share, so the gap between them
// stays: of 100 units more height about 44 go to the list and 56 to the panes. In width the two
// panes meet at one half and grow alike. The buttons take 1 for top and bottom both, so they move
// down with the window's edge without growing. The filter is not named and keeps its width.
constexpr ControlAnchor kHistoryAnchors[] = {
    {IDC_HISTORY_COUNT, 0, 0, 1, 0},
    {IDC_HISTORY_LIST, 0, 0, 1, kHistoryListShare},
    {IDC_HISTORY_REQUEST, 0, kHistoryListShare, 0.5, 1},
    {IDC_HISTORY_ANSWER, 0.5, kHistoryListShare, 1, 1},
    {ID_HISTORY_RESEND, 0, 1, 0, 1},
    {ID_HISTORY_TO_BODY, 0, 1, 0, 1},
    {ID_HISTORY_SAVE_ANSWER, 0, 1, 0, 1},
    {ID_HISTORY_COMPARE, 0, 1, 0, 1},
    {ID_HISTORY_DELETE, 0, 1, 0, 1},
    {ID_HISTORY_CLEAR, 0, 1, 0, 1},
};
// At the smallest size the window is 220 units narrower than its template, which leaves each pane
// 192 wide. The buttons do not move sideways and end at 362, so they still fit into 400. A button
// added to that row needs a look at this width.
constexpr DialogLayout kHistoryLayout{400, 200, kHistoryAnchors};

// The two answers side by side over what differs, the toggles below them.
constexpr ControlTemplate kCompareControls[] = {
    {ControlKind::Edit, IDC_COMPARE_LEFT, nullptr, 7, 7, 301, 362, kPane | ReadOnly},
    {ControlKind::Edit, IDC_COMPARE_RIGHT, nullptr, 312, 7, 301, 362, kPane | ReadOnly},
    {ControlKind::Edit, IDC_COMPARE_SUMMARY, nullptr, 7, 374, 606, 14,
     Border | AutoHScroll | ReadOnly},
    {ControlKind::CheckBox, IDC_COMPARE_IGNORE, "자주 바뀌는 헤더 무시", 7, 394, 120, 10, TabStop},
    {ControlKind::CheckBox, IDC_COMPARE_REQUESTS, "요청 비교", 133, 394, 80, 10, TabStop},
    {ControlKind::PushButton, ID_COMPARE_PREVIOUS, "이전 변경", 440, 392, 55, 14, TabStop},
    {ControlKind::PushButton, ID_COMPARE_NEXT, "다음 변경", 499, 392, 55, 14, TabStop},
    {ControlKind::DefPushButton, IDCANCEL, "닫기", 558, 392, 55, 14, TabStop},
};

// The two panes share the width by halves and take all the height. The summary line, the check
// boxes and the buttons move down with the bottom edge. The check boxes keep to the left and the
// three buttons, with 1 for each edge, keep to the right corner, so the space between the two
// groups is what shrinks in a narrow window.
constexpr ControlAnchor kCompareAnchors[] = {
    {IDC_COMPARE_LEFT, 0, 0, 0.5, 1},   {IDC_COMPARE_RIGHT, 0.5, 0, 1, 1},
    {IDC_COMPARE_SUMMARY, 0, 1, 1, 1},  {IDC_COMPARE_IGNORE, 0, 1, 0, 1},
    {IDC_COMPARE_REQUESTS, 0, 1, 0, 1}, {ID_COMPARE_PREVIOUS, 1, 1, 1, 1},
    {ID_COMPARE_NEXT, 1, 1, 1, 1},      {IDCANCEL, 1, 1, 1, 1},
};
// At 400 wide the buttons have moved 220 to the left and the first one starts at 220, just right
// of the check box that ends at 213. A smaller width than about 393 would push them over each
// other.
constexpr DialogLayout kCompareLayout{400, 200, kCompareAnchors};

// An entry is the command's id, its text and, where there is one, its shortcut; an id of 0 is a
// separator. The letter after "&" picks the item from the keyboard and has to be the only one of
// its kind in the menu. Ctrl+S belongs to saving the answer, and saving the request has no
// shortcut.
constexpr MenuItemTemplate kFileItems[] = {
    {ID_FILE_OPEN_REQUEST, "요청 열기(&O)...", "Ctrl+O"},
    {ID_FILE_SAVE_REQUEST, "요청 저장(&S)..."},
    {ID_FILE_INSERT_SENT, "보낸 요청 넣기(&I)"},
    {0},
    {ID_FILE_SAVE_ANSWER, "응답 저장(&A)...", "Ctrl+S"},
    {ID_FILE_EXPORT_HISTORY, "기록 내보내기(&E)..."},
    {0},
    {ID_APP_EXIT, "끝내기(&X)", "Ctrl+Q"},
};

// The first group opens windows, the second switches how text is shown. The switches end in true,
// and their nullptr stands in the shortcut's place to reach that last field. The letters are
// unique within this menu; E and X also occur in the file menu, which is a menu of its own.
constexpr MenuItemTemplate kViewItems[] = {
    {ID_VIEW_REQUEST, "보낸 요청(&R)..."},
    {ID_VIEW_CERTIFICATE, "인증서(&C)..."},
    {ID_VIEW_HISTORY, "기록(&H)...", "Ctrl+H"},
    {ID_VIEW_ARRIVALS, "수신 기록(&T)..."},
    {0},
    {ID_VIEW_LINE_ENDS, "줄 끝 표시(&L)", nullptr, true},
    {ID_VIEW_FIXED_FONT, "고정폭 글꼴(&F)", nullptr, true},
    {ID_VIEW_EUC_KR, "EUC-KR로 보기(&E)", nullptr, true},
    {ID_VIEW_HEX, "16진수(&X)", nullptr, true},
};

constexpr MenuItemTemplate kHelpItems[] = {
    {ID_APP_ABOUT, "Quorvin 정보(&A)..."},
};

// The popups stand in the menu bar in this order. Their letters F, V and H have to differ from
// each other, as those of the items within one popup do.
constexpr PopupTemplate kMainPopups[] = {
    {"파일(&F)", kFileItems},
    {"보기(&V)", kViewItems},
    {"도움말(&H)", kHelpItems},
};

// The main window's dialog entry names this menu by its id; the other dialogs name none.
constexpr MenuTemplate kMenus[] = {
    {IDR_MAINMENU, kMainPopups},
};

// After the style come the controls, then the layout and the menu where there are any. A dialog
// with ThickFrame can be resized and so needs a layout, or has to arrange itself as the arrivals
// window does; the about box has neither the frame nor a layout. Each width and height belongs to
// the control places and anchors above: changing a size here alone changes the margins at the
// right and bottom.
constexpr DialogTemplate kDialogs[] = {
    {IDD_ABOUTBOX, "Quorvin 정보", 9, 170, 62, Popup | Caption | SysMenu | ModalFrame,
     kAboutControls},
    {IDD_QUORVIN_DIALOG, "Quorvin", 9, 557, 516,
     Popup | Visible | Caption | SysMenu | MinimizeBox | MaximizeBox | ThickFrame | AppWindow,
     kMainControls, &kMainLayout, IDR_MAINMENU},
    {IDD_REQUESTVIEW, "보낸 요청", 9, 400, 250, Popup | Caption | SysMenu | ThickFrame,
     kRequestViewControls, &kRequestViewLayout},
    {IDD_CERTVIEW, "인증서", 9, 400, 250, Popup | Caption | SysMenu | ThickFrame,
     kCertificateControls, &kCertificateLayout},
    {IDD_HISTORY, "기록", 9, 620, 419,
     Popup | Caption | SysMenu | MinimizeBox | MaximizeBox | ThickFrame, kHistoryControls,
     &kHistoryLayout},
    {IDD_COMPARE, "비교", 9, 620, 413, Popup | Caption | SysMenu | MaximizeBox | ThickFrame,
     kCompareControls, &kCompareLayout},
    // The window lays out its chart, table and status itself.
    {IDD_ARRIVALS, "수신 기록", 9, 480, 400, Popup | Caption | SysMenu | ThickFrame, {}},
};

// Texts by id. The "%1", "%2" and "%3" are places for values and have to survive an edit, and a
// tab parts the pieces of one string: five column titles and six step names for the arrivals
// window, or an item and its shortcut. The seven history columns use consecutive ids from
// IDS_HISTORY_COLUMN_FIRST, in the order of HistoryColumn. Some texts, such as "%1 (TLS)", also
// stand as literals in the sources, and an edit here does not reach those.
constexpr StringResource kStrings[] = {
    {IDS_ABOUTBOX, "Quorvin 정보(&A)..."},
    {IDP_SOCKETS_INIT_FAILED, "Windows 소켓을 초기화하지 못했습니다."},
    {IDS_SHOW_LINE_ENDS, "줄 끝 표시"},
    {IDS_FIXED_FONT, "고정폭 글꼴"},
    {IDS_SHOW_EUC_KR, "EUC-KR로 보기"},
    {IDS_SAVE_ANSWER, "응답 저장..."},
    {IDS_SAVE_FAILED, "응답을 저장하지 못했습니다: "},
    {IDS_BODY_NAME, "본문"},
    {IDS_RESPONSE_NAME, "응답"},
    {IDS_SAVE_NOT_A_FILE, "일반 파일이 아니어서 바꾸지 않았습니다"},
    {IDS_CERT_HEADING, "인증서 %1/%2"},
    {IDS_NO_CERTIFICATES, "TLS 요청의 인증서가 아직 없음"},
    {IDS_REQUESTVIEW_TITLE, "보낸 요청 - %1바이트"},
    {IDS_STOP, "중지"},
    {IDS_DATA_ERROR, "데이터 오류"},
    {IDS_RECEIVE_ERROR, "수신 에러"},
    {IDS_UNVERIFIED_QUESTION, "인증서 검증 실패: %1\n그래도 요청을 보낼까요?"},
    {IDS_ANSWER_FILE, "응답.txt"},
    {IDS_STATUS_NAME, "상태"},
    {IDS_HISTORY_COLUMN_FIRST, "시작"},
    {IDS_HISTORY_COLUMN_FIRST + 1, "요청"},
    {IDS_HISTORY_COLUMN_FIRST + 2, "주소"},
    {IDS_HISTORY_COLUMN_FIRST + 3, "상태"},
    {IDS_HISTORY_COLUMN_FIRST + 4, "받은 바이트"},
    {IDS_HISTORY_COLUMN_FIRST + 5, "전체 ms"},
    {IDS_HISTORY_COLUMN_FIRST + 6, "읽기 끝"},
    {IDS_HISTORY_TLS_ADDRESS, "%1 (TLS)"},
    {IDS_HISTORY_NO_ANSWER, "응답 없음"},
    {IDS_HISTORY_COUNT, "기록 %1개 · 한도를 넘어 지운 기록 %2개"},
    {IDS_HISTORY_REQUEST_NAME, "기록의 요청"},
    {IDS_HISTORY_ANSWER_NAME, "기록의 응답"},
    {IDS_HISTORY_DELETE, "지우기\tDel"},
    {IDS_COMPARE_SAME, "두 쪽이 같음"},
    {IDS_COMPARE_DIFFERENT, "다른 줄 %1개 · 다른 바이트 %2개 · 변경 %3곳"},
    {IDS_COMPARE_HEX, " · 16진수로 비교"},
    {IDS_COMPARE_TITLE, "비교 - %1 / %2"},
    {IDS_COMPARE_LEFT_NAME, "이전 응답"},
    {IDS_COMPARE_RIGHT_NAME, "나중 응답"},
    {IDS_EXPORT_TITLE, "기록 내보내기"},
    {IDS_EXPORT_FILE, "기록.har"},
    {IDS_EXPORT_FAILED, "기록을 내보내지 못했습니다: "},
    {IDS_EXPORT_NOTHING, "내보낼 기록이 없습니다"},
    {IDS_INSERT_SENT, "보낸 요청 넣기(&I)"},
    {IDS_FIT_LENGTH, "Content-Length 맞추기(&L)"},
    {IDS_KEEP_READING, "답이 끝나도 계속 읽기"},
    {IDS_OPEN_REQUEST, "요청 열기"},
    {IDS_SAVE_REQUEST, "요청 저장"},
    {IDS_REQUEST_FILE, "요청.txt"},
    {IDS_OPEN_FAILED, "요청을 열지 못했습니다: "},
    {IDS_OPEN_NOT_A_FILE, "일반 파일이 아닙니다"},
    {IDS_OPEN_TOO_LARGE, "%1바이트로, 열 수 있는 %2바이트보다 큽니다"},
    {IDS_SAVE_REQUEST_FAILED, "요청을 저장하지 못했습니다: "},
    {IDS_FIT_NOTHING,
     "Content-Length를 맞추지 않음: 본문 창이 머리를 읽을 수 있는 요청 하나가 아님"},
    {IDS_FIT_DONE, "Content-Length를 본문의 길이에 맞춤"},
    {IDS_INSERT_NOTHING, "넣을 요청 없음: 주소나 포트로 GET을 만들 수 없음"},
    {IDS_FIELD_TOO_LONG, "입력란에는 %1자까지 들어갑니다. 더 긴 텍스트는 넣지 않았습니다."},
    {IDS_ARRIVALS_TITLE, "수신 기록"},
    {IDS_ARRIVALS_SAVE, "그림 저장..."},
    {IDS_ARRIVALS_COLUMNS, "보낸 뒤 ms\t간격 ms\t바이트\t첫 오프셋\t끝 오프셋"},
    {IDS_ARRIVALS_STEPS, "이름 조회\t연결\tTLS 핸드셰이크\t보내기\t첫 바이트 대기\t받기"},
    {IDS_ARRIVALS_MS, "ms"},
    {IDS_ARRIVALS_BYTES, "바이트"},
    {IDS_ARRIVALS_MESSAGE, "메시지 %1"},
    {IDS_ARRIVALS_HOVER, "%1 ms · %2바이트"},
    {IDS_ARRIVALS_OFFSET, "오프셋 %1 · +%2 ms"},
    {IDS_ARRIVALS_PICTURE, "수신 기록.png"},
    {IDS_ARRIVALS_SAVE_FAILED, "그림을 저장하지 못했습니다"},
    {IDS_SHOW_HEX, "16진수"},
    {IDS_COPY_ESCAPED, "이스케이프로 복사"},
    {IDS_GO_TO_OFFSET, "오프셋으로 이동..."},
    {IDS_OFFSET_PROMPT, "오프셋 (10진수, 또는 0x나 0으로 시작하는 16진수):"},
    {IDS_GO_TO_BUTTON, "이동"},
    {IDS_CANCEL_BUTTON, "취소"},
    // The framework's own items and buttons.
    {IDS_SYSMENU_RESTORE, "이전 크기로(&R)"},
    {IDS_SYSMENU_MOVE, "이동(&M)"},
    {IDS_SYSMENU_SIZE, "크기 조정(&S)"},
    {IDS_SYSMENU_MINIMIZE, "최소화(&N)"},
    {IDS_SYSMENU_MAXIMIZE, "최대화(&X)"},
    {IDS_SYSMENU_CLOSE, "닫기(&C)\tAlt+F4"},
    {IDS_BUTTON_YES, "예(&Y)"},
    {IDS_BUTTON_NO, "아니요(&N)"},
};

// The macro has to expand to a comma-separated list of at least one string; the array takes its
// length from it.
constexpr const char* kIconFiles[] = {QUORVIN_ICON_PATHS};

// The files all go under the one id that the about box's icon entry also names.
constexpr IconResource kIcons[] = {
    {IDR_MAINFRAME, kIconFiles},
};

// Ties the tables together by position: dialogs, strings, icons, version block, menus. It is a
// constant expression, and so are the layout addresses inside kDialogs, because everything they
// point to is a constant at namespace scope. A table that is not constexpr would stop the build
// here.
constexpr ResourceScript kScript{
    kDialogs, kStrings, kIcons, {QUORVIN_VERSION, "Quorvin"}, kMenus,
};

} // namespace

// The reference stays valid for the whole run. The script is built at compile time, so it can be
// read even while other static objects are still being set up.
const ResourceScript& QuorvinResources() {
    return kScript;
}
