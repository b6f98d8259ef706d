// Numbers of the program's resources and controls.
#pragma once

constexpr int IDM_ABOUTBOX = 0x0010;
constexpr int IDM_REQUESTVIEW = 0x0020;
constexpr int IDM_CERTVIEW = 0x0030;
constexpr int IDD_ABOUTBOX = 100;
constexpr int IDS_ABOUTBOX = 101;
constexpr int IDD_QUORVIN_DIALOG = 102;
constexpr int IDP_SOCKETS_INIT_FAILED = 103;
constexpr int IDS_REQUESTVIEW = 104;
constexpr int IDD_REQUESTVIEW = 105;
constexpr int IDS_SHOW_LINE_ENDS = 106;
constexpr int IDS_CERTVIEW = 108;
constexpr int IDD_CERTVIEW = 109;
constexpr int IDS_FIXED_FONT = 110;
constexpr int IDS_SHOW_EUC_KR = 111;
constexpr int IDS_SAVE_ANSWER = 112;
constexpr int IDS_SAVE_FAILED = 113;
constexpr int IDS_SAVE_NOT_A_FILE = 150;
constexpr int IDS_REQUESTVIEW_TITLE = 200;
constexpr int IDS_CERT_HEADING = 201;
constexpr int IDS_NO_CERTS = 202;
constexpr int IDS_STOP = 203;
constexpr int IDS_DATA_ERROR = 204;
constexpr int IDS_RECEIVE_ERROR = 205;
constexpr int IDS_UNVERIFIED_QUESTION = 206;
constexpr int IDS_ANSWER_FILE = 207;
constexpr int IDS_STATUS_NAME = 208;
constexpr int IDR_MAINFRAME = 128;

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

struct ResourceScript;
// The program's dialogs, strings, icon and version; register it before making any window.
const ResourceScript& QuorvinResources();
