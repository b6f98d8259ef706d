// The main window, which composes and sends a request and shows the raw answer, and the about box.
#pragma once

#include "certificateconsent.h"
#include "composerequest.h"
#include "dialog.h"
#include "exchangehistory.h"
#include "exchangerecord.h"

#include <QIcon>

class AnswerPane;
class CHistoryDlg;
class CArrivalDlg;
class LineEdit;
class QCheckBox;
class QEventLoop;
class EditPane;
class QPushButton;
class QTimer;
class RequestPane;
class StatusLine;
class TextView;

#include <memory>
#include <string>
#include <vector>

class CAboutDlg : public CDialog {
public:
    CAboutDlg();
    ~CAboutDlg() override;

    const MessageMap* GetMessageMap() const override { return ThisMessageMap(); }
    static const MessageMap* ThisMessageMap();

protected:
    void DoDataExchange(CDataExchange* pDX) override;
};

// A sizable window of one read-only pane, which OnInitDialog fills.
class CPaneViewDlg : public CDialog {
public:
    CPaneViewDlg(int templateId, int paneId, CWnd* parent);
    ~CPaneViewDlg() override;

    const MessageMap* GetMessageMap() const override { return ThisMessageMap(); }
    static const MessageMap* ThisMessageMap();

    bool OnInitDialog() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    virtual void Fill(TextView& pane) = 0;

private:
    int m_paneId;
    TextView* m_pane = nullptr;
};

// The exact bytes of the last request composed, rendered like an answer.
class CRequestViewDlg : public CPaneViewDlg {
public:
    CRequestViewDlg(const std::string& request, CWnd* parent);

protected:
    void Fill(TextView& pane) override;

private:
    const std::string& m_request;
};

// The peer's certificate chain of the last TLS request, as text to read and copy.
class CCertificateDlg : public CPaneViewDlg {
public:
    CCertificateDlg(const std::vector<TlsCertificate>& chain, CWnd* parent);

protected:
    void Fill(TextView& pane) override;

private:
    const std::vector<TlsCertificate>& m_chain;
};

// What a request button sends: the fixed GET or POST the fields compose, or the body pane's
// text as the whole request.
enum class RequestKind { Get, Post, Raw };

class CQuorvinDlg : public CDialog {
public:
    // Room for the answer, the last byte kept for the terminating zero.
    static constexpr int kResponseBufferSize = 0x100000;

    explicit CQuorvinDlg(CWnd* parent = nullptr);
    ~CQuorvinDlg() override;

    const MessageMap* GetMessageMap() const override { return ThisMessageMap(); }
    static const MessageMap* ThisMessageMap();

    bool OnInitDialog() override;

    // 1 when an answer was shown, 0 after one of the two messages. isGet: 1 GET, 0 POST.
    int SendRequest(int isGet);
    int SendRequest(RequestKind kind);
    // 1 when a request was composed into m_strRequest, 0 when the inputs are unusable: for RAW,
    // an empty address, a port that gives 0 or an empty body pane.
    int BuildRequest(int isGet);
    int BuildRequest(RequestKind kind);
    // 1 when the request went out whole and the answer (maybe empty) is in the buffer, 0 when
    // no connection was made or the request did not go out whole. An answer sent before the
    // request went out whole, and a stop, also give 1 with what arrived. The window stays
    // alive meanwhile: the exchange runs on a worker thread while events are handled here.
    int ExchangeRequest();
    // Puts the answer into the response pane; returns 1.
    int ShowResponse();
    // The response pane's answer, its reading and its saving; null before OnInitDialog.
    AnswerPane* ResponsePane() const { return m_answerPane; }
    // The body pane as RAW reads it, and its request files; null before OnInitDialog.
    RequestPane* BodyPane() const { return m_requestPane; }

    void OnSysCommand(int id, std::intptr_t param);
    void OnPaint();
    QIcon OnQueryDragIcon();
    void OnBnClickedGet();
    void OnBnClickedPost();
    void OnBnClickedRaw();
    // Ctrl+Enter: clicks the button used last, unless none was yet or a request runs.
    void OnRepeatRequest();
    // The menu bar's commands.
    void OnFileOpenRequest();
    void OnFileSaveRequest();
    // Puts the last request composed into the body pane, or before any, the GET the fields
    // would compose.
    void OnFileInsertSent();
    void OnFileSaveAnswer();
    // Ends the program as the close box does: a running request stops first.
    void OnAppExit();
    void OnViewRequest();
    void OnViewCertificate();
    // Writes the history window's selected records, or all of them, to a HAR file.
    void OnFileExportHistory();
    // Opens the history window, or brings it up; it stays open beside this one.
    void OnViewHistory();
    // Shows the arrival record's window, which stays open beside the main one.
    void OnViewArrivals();
    // That window once opened, else null.
    CArrivalDlg* ArrivalView() const { return m_arrivalView.get(); }
    void OnAppAbout();
    // The body pane's own item: its one request's Content-Length set to its body's length.
    void OnFitContentLength();

    // The run's exchanges, each one added as it ends; and its window, null until opened.
    ExchangeHistory& History() { return m_history; }
    CHistoryDlg* HistoryWindow() const { return m_historyDlg.get(); }
    // Sends a record's exact request bytes again, to its address, port and TLS setting, as a
    // raw request, and shows the result as a click does; SendRequest's result, 0 while a
    // request runs.
    int SendAgain(const ExchangeRecord& record);
    // Puts a record's request into the body pane by the raw writing, as one undo step, and
    // sets Address, Port and TLS from it.
    void PutIntoBody(const ExchangeRecord& record);

    // 1 while an exchange runs; Stop ends it at once, keeping what arrived.
    int IsRequestRunning() const { return m_running ? 1 : 0; }
    void StopRequest();
    // The last exchange, complete once ExchangeRequest has returned; the current answer is its.
    const ExchangeRecord& LastRecord() const { return m_record; }
    const ExchangeReport& LastReport() const { return m_record.report; }
    // The status line's text, as it shows once events have been handled.
    std::string StatusText() const;

    // The minimised window's icon position: centred in the client area.
    static QPoint IconOrigin(const QRect& client, int iconWidth, int iconHeight);

    QIcon m_hIcon;
    std::string m_strAddress;
    unsigned short m_nPort = 0;
    std::string m_strParameter;
    std::string m_strBody;
    std::string m_strRequest;
    bool m_bTls = false;
    // The buffer the answers are read into, and the last answer's length: in step with the last
    // record, whose answer shares the buffer.
    std::shared_ptr<char[]> m_pszResponse;
    int m_nResponseLength = 0;
    // The time limits of the next exchange.
    ExchangeLimits m_limits;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    // Esc stops a running request; otherwise it ends the program.
    void OnCancel() override;

private:
    // Binds the menu bar's settings and its save item to the panes'.
    void BindMenuBar();
    // The body pane's own items, and the key that repeats a request.
    void AddRequestItems();
    // A request button's click: a stop while a request runs, else a request of its kind.
    void OnRequestButton(QPushButton* button, RequestKind kind);
    // A paste into the address field that names a whole URL or host:port fills the fields it
    // names instead; true when it did. Anything else is pasted as it is.
    bool FillFromPaste(const std::string& line);
    void SetStatus(const std::string& text);
    // While a request runs, the button that started it reads 중지, the other buttons, the fields
    // and the items that change the body pane take no input.
    void SetRunning(bool running);
    // Handles the window's events until the worker wakes the loop.
    void RunWindowUntilDone(const ExchangeProgress& progress, QEventLoop& loop);
    // Runs one exchange into the buffer and the report; RunExchange's result.
    int RunJob(const ExchangeJob& job);
    // Exchanges the composed request and shows its answer, or the message of its failure.
    int ExchangeAndShow();
    // Runs a view over the window, or, while a request runs, opens it into m_openView.
    void OpenView(std::unique_ptr<CDialog> view);

    // The template's controls, bound by DoDataExchange; owned by the window.
    LineEdit* m_addressField = nullptr;
    LineEdit* m_portField = nullptr;
    LineEdit* m_parameterField = nullptr;
    QPushButton* m_getButton = nullptr;
    QPushButton* m_postButton = nullptr;
    QPushButton* m_rawButton = nullptr;
    QCheckBox* m_tlsBox = nullptr;
    EditPane* m_bodyPane = nullptr;
    TextView* m_responsePane = nullptr;
    LineEdit* m_statusField = nullptr;

    StatusLine* m_status = nullptr;       // owned by its field
    AnswerPane* m_answerPane = nullptr;   // owned by the response pane
    RequestPane* m_requestPane = nullptr; // owned by the body pane
    // The menu bar's and the body pane's items that change the pane.
    std::vector<QAction*> m_paneEdits;
    bool m_running = false;
    std::atomic<int> m_stop{0};
    ExchangeRecord m_record;
    // The button that started the running request, and the label it had.
    QPushButton* m_runningButton = nullptr;
    QString m_runningLabel;
    // The request button clicked last, which Ctrl+Enter clicks again.
    QPushButton* m_lastButton = nullptr;
    RequestKind m_kind = RequestKind::Get;
    // The user declined to send to a peer whose certificate failed verification.
    bool m_declined = false;
    // The unverified certificates the user chose to send to.
    CertificateConsent m_consent;
    // The chain of the last TLS exchange, which a plain one after it leaves for the view.
    std::vector<TlsCertificate> m_certificates;
    ExchangeHistory m_history;
    // Makes the history's spare ready after an exchange; owned by the window.
    QTimer* m_spareTimer = nullptr;
    std::unique_ptr<CHistoryDlg> m_historyDlg;
    // The last view opened while a request ran; it may outlive the request.
    std::unique_ptr<CDialog> m_openView;
    std::unique_ptr<CArrivalDlg> m_arrivalView;
};
