// The main window, which composes and sends a request and shows the raw answer, and the about box.
#pragma once

#include "dialog.h"

#include <QIcon>

#include <memory>
#include <string>

class CAboutDlg : public CDialog {
public:
    CAboutDlg();
    ~CAboutDlg() override;

    const MessageMap* GetMessageMap() const override { return ThisMessageMap(); }
    static const MessageMap* ThisMessageMap();

protected:
    void DoDataExchange(CDataExchange* dx) override;
};

class CQuorvinDlg : public CDialog {
public:
    // Room for the answer, the last byte kept for the terminating zero.
    static constexpr int kResponseBufferSize = 0x100000;
    static constexpr int kConnectTimeoutMs = 5000;
    static constexpr int kSendTimeoutMs = 10000;
    static constexpr int kReceiveWaitMs = 1000;

    explicit CQuorvinDlg(CWnd* parent = nullptr);
    ~CQuorvinDlg() override;

    const MessageMap* GetMessageMap() const override { return ThisMessageMap(); }
    static const MessageMap* ThisMessageMap();

    bool OnInitDialog() override;

    // 1 when an answer was shown, 0 after one of the two messages.
    int SendRequest(int isGet);
    // 1 when a request was composed into m_strRequest, 0 when the inputs are unusable.
    int BuildRequest(int isGet);
    // 1 when the request went out whole and the answer (maybe empty) is in the buffer, 0 when
    // no connection was made or the request did not go out whole.
    int ExchangeRequest();
    // Puts the answer into the response pane; returns 1.
    int ShowResponse();

    void OnSysCommand(int id, std::intptr_t param);
    void OnPaint();
    QIcon OnQueryDragIcon();
    void OnBnClickedGet();
    void OnBnClickedPost();

    // The minimised window's icon position: centred in the client area.
    static QPoint IconOrigin(const QRect& client, int iconWidth, int iconHeight);

    QIcon m_hIcon;
    std::string m_strAddress;
    unsigned short m_nPort = 0;
    std::string m_strParameter;
    std::string m_strBody;
    std::string m_strRequest;
    std::unique_ptr<char[]> m_pszResponse;
    int m_nResponseLength = 0;

protected:
    void DoDataExchange(CDataExchange* dx) override;
};

// The port rule of the port field: atoi's reading (the int range saturated), low 16 bits kept.
unsigned short PortFromText(const std::string& text);
