// Numbers of the program's resources and controls.
#pragma once

// Gives the numbers by which the program's resources, controls and commands are told apart. The
// values fall into three bands: resources from 16 to 331, controls from 1000 to 1114, and commands
// from 32771 to 32850. No two constants share a value, but the list isn't in numeric order, so a
// free number has to be looked for in the whole list and not just after the last line. Being
// constexpr, the names can serve as case labels, where a repeated value in one switch would not
// compile.
constexpr int IDM_ABOUTBOX = 0x0010;
constexpr int IDD_ABOUTBOX = 100;
constexpr int IDS_ABOUTBOX = 101;
constexpr int IDD_QUORVIN_DIALOG = 102;
constexpr int IDP_SOCKETS_INIT_FAILED = 103;
constexpr int IDD_REQUESTVIEW = 105;
constexpr int IDS_SHOW_LINE_ENDS = 106;
constexpr int IDD_CERTVIEW = 109;
constexpr int IDS_FIXED_FONT = 110;
constexpr int IDS_SHOW_EUC_KR = 111;
constexpr int IDS_SAVE_ANSWER = 112;
constexpr int IDS_SAVE_FAILED = 113;
constexpr int IDS_BODY_NAME = 114;
constexpr int IDS_RESPONSE_NAME = 115;
// The numbers jump from 115 to 150 here; 128, 129, 140 and 141 are taken further down.
constexpr int IDS_SAVE_NOT_A_FILE = 150;
constexpr int IDS_CERT_HEADING = 170;
constexpr int IDS_NO_CERTIFICATES = 171;
constexpr int IDS_REQUESTVIEW_TITLE = 200;
constexpr int IDS_STOP = 203;
constexpr int IDS_DATA_ERROR = 204;
constexpr int IDS_RECEIVE_ERROR = 205;
constexpr int IDS_UNVERIFIED_QUESTION = 206;
constexpr int IDS_ANSWER_FILE = 207;
constexpr int IDS_STATUS_NAME = 208;
// The history and the compare.
constexpr int IDS_HISTORY_COLUMN_FIRST = 280; // seven column headers, 280 to 286
// The first number after the headers: 280 + 7 = 287. An eighth header counted on from 280 would
// land on this one, so adding a column means renumbering.
constexpr int IDS_HISTORY_TLS_ADDRESS = 287;
constexpr int IDS_HISTORY_NO_ANSWER = 288;
constexpr int IDS_HISTORY_COUNT = 289;
constexpr int IDS_HISTORY_REQUEST_NAME = 290;
constexpr int IDS_HISTORY_ANSWER_NAME = 291;
constexpr int IDS_HISTORY_DELETE = 292;
constexpr int IDS_COMPARE_SAME = 293;
constexpr int IDS_COMPARE_DIFFERENT = 294;
constexpr int IDS_COMPARE_HEX = 295;
constexpr int IDS_COMPARE_TITLE = 296;
constexpr int IDS_COMPARE_LEFT_NAME = 297;
constexpr int IDS_COMPARE_RIGHT_NAME = 298;
constexpr int IDS_EXPORT_TITLE = 299;
constexpr int IDS_EXPORT_FILE = 300;
constexpr int IDS_EXPORT_FAILED = 301;
constexpr int IDS_EXPORT_NOTHING = 302;
// Back below the strings above it: 140 and 141 sit between 129 and 150.
constexpr int IDD_HISTORY = 140;
constexpr int IDD_COMPARE = 141;
// Goes on from 208, with 209 unused; the run ends at 222.
constexpr int IDS_INSERT_SENT = 210;
constexpr int IDS_FIT_LENGTH = 211;
constexpr int IDS_KEEP_READING = 212;
constexpr int IDS_OPEN_REQUEST = 213;
constexpr int IDS_SAVE_REQUEST = 214;
constexpr int IDS_REQUEST_FILE = 215;
constexpr int IDS_OPEN_FAILED = 216;
constexpr int IDS_OPEN_NOT_A_FILE = 217;
constexpr int IDS_OPEN_TOO_LARGE = 218;
constexpr int IDS_SAVE_REQUEST_FAILED = 219;
constexpr int IDS_FIT_NOTHING = 220;
constexpr int IDS_FIT_DONE = 221;
constexpr int IDS_INSERT_NOTHING = 222;
constexpr int IDS_FIELD_TOO_LONG = 260;
// The arrival record's window.
constexpr int IDD_ARRIVALS = 320;
constexpr int IDS_ARRIVALS_TITLE = 321;
constexpr int IDS_ARRIVALS_SAVE = 322;
constexpr int IDS_ARRIVALS_COLUMNS = 323;
constexpr int IDS_ARRIVALS_STEPS = 324;
constexpr int IDS_ARRIVALS_MS = 325;
constexpr int IDS_ARRIVALS_BYTES = 326;
constexpr int IDS_ARRIVALS_MESSAGE = 327;
constexpr int IDS_ARRIVALS_HOVER = 328;
constexpr int IDS_ARRIVALS_OFFSET = 329;
constexpr int IDS_ARRIVALS_PICTURE = 330;
constexpr int IDS_ARRIVALS_SAVE_FAILED = 331;
// 240 to 245 lie between the runs ending at 222 and starting at 260, though they are listed after
// 331.
constexpr int IDS_SHOW_HEX = 240;
constexpr int IDS_COPY_ESCAPED = 241;
constexpr int IDS_GO_TO_OFFSET = 242;
constexpr int IDS_OFFSET_PROMPT = 243;
constexpr int IDS_GO_TO_BUTTON = 244;
constexpr int IDS_CANCEL_BUTTON = 245;
constexpr int IDR_MAINFRAME = 128;
constexpr int IDR_MAINMENU = 129;

// Controls start well above the highest resource number, 331, so a resource can be added without
// meeting a control.
constexpr int IDC_EDIT_ADDRESS = 1000;
constexpr int IDC_EDIT_PORT = 1001;
constexpr int IDC_EDIT_PARAMETER = 1002;
constexpr int IDC_BUTTON_GET = 1003;
constexpr int IDC_BUTTON_POST = 1004;
constexpr int IDC_EDIT_BODY = 1005;
constexpr int IDC_EDIT_RESPONSE = 1006;
constexpr int IDC_EDIT_STATUS = 1007;
constexpr int IDC_EDIT_REQUEST = 1008;
constexpr int IDC_CHECK_TLS = 1009;
constexpr int IDC_EDIT_CERTS = 1010;
// A new run for another window's controls; 1011, the next number after 1010, is used at the end of
// this block.
constexpr int IDC_HISTORY_FILTER = 1100;
constexpr int IDC_HISTORY_COUNT = 1101;
constexpr int IDC_HISTORY_LIST = 1102;
constexpr int IDC_HISTORY_REQUEST = 1103;
constexpr int IDC_HISTORY_ANSWER = 1104;
constexpr int IDC_COMPARE_LEFT = 1110;
constexpr int IDC_COMPARE_RIGHT = 1111;
constexpr int IDC_COMPARE_SUMMARY = 1112;
constexpr int IDC_COMPARE_IGNORE = 1113;
constexpr int IDC_COMPARE_REQUESTS = 1114;
// Belongs by value to the run from 1000 to 1010, so the next free number there is 1012.
constexpr int IDC_BUTTON_RAW = 1011;

// Commands of the menu bar.
constexpr int ID_FILE_SAVE_ANSWER = 32771;
constexpr int ID_APP_EXIT = 32772;
constexpr int ID_VIEW_REQUEST = 32773;
constexpr int ID_VIEW_CERTIFICATE = 32774;
constexpr int ID_VIEW_LINE_ENDS = 32775;
constexpr int ID_VIEW_FIXED_FONT = 32776;
constexpr int ID_VIEW_EUC_KR = 32777;
constexpr int ID_APP_ABOUT = 32778;
constexpr int ID_VIEW_HISTORY = 32820;
constexpr int ID_FILE_EXPORT_HISTORY = 32821;
// The history window's buttons and its rows' menu.
constexpr int ID_HISTORY_RESEND = 32822;
constexpr int ID_HISTORY_TO_BODY = 32823;
constexpr int ID_HISTORY_SAVE_ANSWER = 32824;
constexpr int ID_HISTORY_COMPARE = 32825;
constexpr int ID_HISTORY_DELETE = 32826;
constexpr int ID_HISTORY_CLEAR = 32827;
// The compare window's moves.
constexpr int ID_COMPARE_NEXT = 32830;
constexpr int ID_COMPARE_PREVIOUS = 32831;
// Drops back to 32780 after 32831; 32779 is unused, and 32783 to 32799 are free before 32800.
constexpr int ID_FILE_OPEN_REQUEST = 32780;
constexpr int ID_FILE_SAVE_REQUEST = 32781;
constexpr int ID_FILE_INSERT_SENT = 32782;
constexpr int ID_VIEW_ARRIVALS = 32850;
constexpr int ID_VIEW_HEX = 32800;

// Declared only, which is enough for returning a reference; code that looks inside it needs the
// full definition.
struct ResourceScript;
// The program's dialogs, strings, icon and version; register it before making any window.
const ResourceScript& QuorvinResources();
