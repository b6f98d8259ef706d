#include "quorvindlg.h"

#include "answertext.h"
#include "csock.h"
#include "menu.h"
#include "messagebox.h"
#include "paintdc.h"
#include "resource.h"
#include "resources.h"
#include "winapp.h"

#include <chrono>
#include <climits>
#include <cstdlib>
#include <string_view>

CAboutDlg::CAboutDlg() : CDialog(IDD_ABOUTBOX) {}

CAboutDlg::~CAboutDlg() = default;

const MessageMap* CAboutDlg::ThisMessageMap() {
    static const MessageMap map{&CDialog::ThisMessageMap, {}};
    return &map;
}

void CAboutDlg::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
}

CQuorvinDlg::CQuorvinDlg(CWnd* parent) : CDialog(IDD_QUORVIN_DIALOG, parent) {
    CWinApp* app = AfxGetApp();
    m_hIcon = app != nullptr ? app->LoadIcon(IDR_MAINFRAME) : AfxLoadIcon(IDR_MAINFRAME);
}

CQuorvinDlg::~CQuorvinDlg() = default;

const MessageMap* CQuorvinDlg::ThisMessageMap() {
    static constexpr MessageMapEntry entries[] = {
        msgmap::OnSysCommand<&CQuorvinDlg::OnSysCommand>(),
        msgmap::OnPaint<&CQuorvinDlg::OnPaint>(),
        msgmap::OnQueryDragIcon<&CQuorvinDlg::OnQueryDragIcon>(),
        msgmap::OnCommand<IDC_BUTTON_GET, &CQuorvinDlg::OnBnClickedGet>(),
        msgmap::OnCommand<IDC_BUTTON_POST, &CQuorvinDlg::OnBnClickedPost>(),
    };
    static const MessageMap map{&CDialog::ThisMessageMap, entries};
    return &map;
}

void CQuorvinDlg::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
}

bool CQuorvinDlg::OnInitDialog() {
    CDialog::OnInitDialog();

    if (CMenu* systemMenu = GetSystemMenu(false)) {
        std::string aboutLabel = AfxLoadString(IDS_ABOUTBOX);
        if (!aboutLabel.empty()) {
            systemMenu->AppendMenu(MF_SEPARATOR);
            systemMenu->AppendMenu(MF_STRING, IDM_ABOUTBOX, aboutLabel);
        }
    }

    SetIcon(m_hIcon, true);
    SetIcon(m_hIcon, false);

    // One buffer for the window's whole life, not one per request.
    if (!m_pszResponse) {
        m_pszResponse = std::make_unique<char[]>(kResponseBufferSize);
    }
    SetDlgItemText(IDC_EDIT_PORT, "80");
    return true;
}

void CQuorvinDlg::OnSysCommand(int id, std::intptr_t param) {
    if ((id & SC_MASK) == IDM_ABOUTBOX) {
        CAboutDlg about;
        about.DoModal();
    } else {
        CDialog::OnSysCommand(id, param);
    }
}

QPoint CQuorvinDlg::IconOrigin(const QRect& client, int iconWidth, int iconHeight) {
    return {(client.width() - iconWidth + 1) / 2, (client.height() - iconHeight + 1) / 2};
}

void CQuorvinDlg::OnPaint() {
    if (!IsIconic()) {
        CDialog::OnPaint();
        return;
    }
    CPaintDC dc(this);
    EraseIconBackground(dc);
    QPoint origin = IconOrigin(GetClientRect(), AfxGetSystemMetrics(SystemMetric::IconWidth),
                               AfxGetSystemMetrics(SystemMetric::IconHeight));
    dc.DrawIcon(origin.x(), origin.y(), m_hIcon);
}

QIcon CQuorvinDlg::OnQueryDragIcon() {
    return m_hIcon;
}

void CQuorvinDlg::OnBnClickedGet() {
    SendRequest(1);
}

void CQuorvinDlg::OnBnClickedPost() {
    SendRequest(0);
}

int CQuorvinDlg::SendRequest(int isGet) {
    SetDlgItemText(IDC_EDIT_RESPONSE, "");
    if (BuildRequest(isGet) == 0) {
        MessageBox("데이터 오류", {}, MB_OK | MB_ICONWARNING);
        return 0;
    }
    if (ExchangeRequest() == 0) {
        MessageBox("수신 에러", {}, MB_OK | MB_ICONWARNING);
        return 0;
    }
    return ShowResponse();
}

unsigned short PortFromText(const std::string& text) {
    // strtol saturates where atoi would overflow; the cut to 16 bits follows.
    long value = std::strtol(text.c_str(), nullptr, 10);
    int asInt = value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : static_cast<int>(value);
    return static_cast<unsigned short>(static_cast<unsigned>(asInt) & 0xFFFFu);
}

int CQuorvinDlg::BuildRequest(int isGet) {
    std::string portText;
    GetDlgItemText(IDC_EDIT_ADDRESS, m_strAddress);
    GetDlgItemText(IDC_EDIT_PORT, portText);
    GetDlgItemText(IDC_EDIT_PARAMETER, m_strParameter);
    GetDlgItemText(IDC_EDIT_BODY, m_strBody);
    m_nPort = PortFromText(portText);
    if (m_strAddress.empty() || m_nPort == 0) {
        return 0;
    }
    if (isGet != 0) {
        m_strRequest = "GET " + m_strParameter +
                       " HTTP/1.1\r\nAccept: */*\r\nHost: " + m_strAddress +
                       "\r\nConnection: close\r\n\r\n";
    } else {
        m_strRequest =
            "POST " + m_strParameter + " HTTP/1.1\r\nAccept: */*\r\nHost: " + m_strAddress +
            "\r\nContent-Type: text/html\r\nContent-Length: " + std::to_string(m_strBody.size()) +
            "\r\nConnection: close\r\n\r\n" + m_strBody;
    }
    return 1;
}

int CQuorvinDlg::ExchangeRequest() {
    if (!m_pszResponse) {
        return 0;
    }
    int socket = SockConnect(m_strAddress.c_str(), m_nPort, kConnectTimeoutMs, nullptr);
    if (socket == -1) {
        return 0;
    }
    const int length = static_cast<int>(m_strRequest.size());
    const auto sendStart = std::chrono::steady_clock::now();
    if (SockSendAll(socket, m_strRequest.data(), length, 0, kSendTimeoutMs) != length) {
        SockClose(socket);
        return 0;
    }
    // The answer's second of silence counts from when the server has the request: a large body
    // may still be queued here while a slow server reads it. The wait stays within the send
    // time-out; what follows is the same whether the queue emptied or not.
    const auto sending = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - sendStart);
    if (sending.count() < kSendTimeoutMs) {
        SockWaitSent(socket, kSendTimeoutMs - static_cast<int>(sending.count()));
    }

    m_nResponseLength = 0;
    m_pszResponse[0] = '\0';
    // A full buffer ends the reading: what fits is shown.
    while (m_nResponseLength < kResponseBufferSize - 1) {
        int received = SockRecv(socket, m_pszResponse.get() + m_nResponseLength,
                                kResponseBufferSize - 1 - m_nResponseLength, 0, kReceiveWaitMs);
        if (received <= 0) {
            break;
        }
        m_nResponseLength += received;
        m_pszResponse[m_nResponseLength] = '\0';
    }
    SockClose(socket);
    return 1;
}

int CQuorvinDlg::ShowResponse() {
    std::string_view answer(m_pszResponse.get(), static_cast<size_t>(m_nResponseLength));
    SetDlgItemText(IDC_EDIT_RESPONSE, RenderAnswerText(answer));
    return 1;
}
