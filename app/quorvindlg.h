// The main window, which composes and sends a request and shows the raw answer.
#pragma once

#include "composerequest.h"
#include "exchangerecord.h"

#include <QMainWindow>
#include <QString>

#include <memory>
#include <string>
#include <vector>

class AnswerPane;
class CArrivalDlg;
class CHistoryDlg;
class LineEdit;
class ExchangeSession;
class ExchangeHistory;
class QPushButton;
class QTimer;
class RequestPane;
class StatusLine;

namespace Ui {
class CQuorvinDlg;
}

// What a request button sends: the fixed GET or POST the fields compose, or the body pane's
// text as the whole request.
enum class RequestKind { Get, Post, Raw };

class CQuorvinDlg : public QMainWindow {
    Q_OBJECT

public:
    explicit CQuorvinDlg(QWidget* parent = nullptr);
    ~CQuorvinDlg() override;

    // Composes the request and starts it; true when it started. The answer, or the message of
    // the failure, follows once the session has finished. isGet: true GET, false POST.
    bool SendRequest(bool isGet);
    bool SendRequest(RequestKind kind);
    // true when a request was composed into m_strRequest, false when the inputs are unusable:
    // an empty address, a port that gives 0, for RAW an empty body pane.
    bool BuildRequest(RequestKind kind);
    bool BuildRequest(bool isGet) {
        return BuildRequest(isGet ? RequestKind::Get : RequestKind::Post);
    }
    // Starts the exchange of the composed request; false while one runs.
    bool ExchangeRequest();
    // Puts the last answer into the response pane.
    void ShowResponse();

    // The response pane's answer, its reading and its saving.
    AnswerPane* ResponsePane() const { return m_answerPane; }
    // The body pane as RAW reads it, and its request files.
    RequestPane* BodyPane() const { return m_requestPane; }
    ExchangeSession& Session() const { return *m_session; }
    ExchangeHistory& History() const;
    CHistoryDlg* HistoryWindow() const { return m_historyDlg; }
    // The arrival record's window once opened, else null.
    CArrivalDlg* ArrivalView() const { return m_arrivalView; }

    bool IsRequestRunning() const;
    void StopRequest();
    const ExchangeRecord& LastRecord() const;
    const ExchangeReport& LastReport() const;
    // The status line's text, as it shows once events have been handled.
    std::string StatusText() const;

    // Sends a record's exact request bytes again, to its address, port and TLS setting, as a
    // raw request, and shows the result as a click does; false while a request runs.
    bool SendAgain(const ExchangeRecord& record);
    // Puts a record's request into the body pane by the raw writing, as one undo step, and
    // sets Address, Port and TLS from it.
    void PutIntoBody(const ExchangeRecord& record);

    std::string m_strAddress;
    unsigned short m_nPort = 0;
    std::string m_strParameter;
    std::string m_strBody;
    std::string m_strRequest;
    bool m_bTls = false;

public slots:
    void OnBnClickedGet();
    void OnBnClickedPost();
    void OnBnClickedRaw();
    // Ctrl+Enter: clicks the button used last, unless none was yet or a request runs.
    void OnRepeatRequest();
    void OnFileOpenRequest();
    void OnFileSaveRequest();
    // Puts the last request composed into the body pane, or before any, the GET the fields
    // would compose.
    void OnFileInsertSent();
    void OnFileSaveAnswer();
    // Writes the history window's selected records, or all of them, to a HAR file.
    void OnFileExportHistory();
    // Ends the program as the close box does: a running request stops first.
    void OnAppExit();
    void OnViewRequest();
    void OnViewCertificate();
    // Opens the history window, or brings it up; it stays open beside this one.
    void OnViewHistory();
    // Shows the arrival record's window, which stays open beside this one.
    void OnViewArrivals();
    void OnAppAbout();
    // The body pane's own item: its one request's Content-Length set to its body's length.
    void OnFitContentLength();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private slots:
    void OnRequestStarted();
    void OnRequestProgress(int step, int received, int elapsedMs);
    void OnRequestFinished(bool answered);

private:
    // Esc stops a running request; otherwise it ends the program.
    void OnCancel();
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

    std::unique_ptr<Ui::CQuorvinDlg> ui;
    ExchangeSession* m_session = nullptr; // owned by the window
    LineEdit* m_statusField = nullptr;    // owned by the status bar
    StatusLine* m_status = nullptr;       // owned by its field
    AnswerPane* m_answerPane = nullptr;   // owned by the response pane
    RequestPane* m_requestPane = nullptr; // owned by the body pane
    // The menu bar's and the body pane's items that change the pane.
    std::vector<QAction*> m_paneEdits;
    // The button that started the running request, and the label it had.
    QPushButton* m_runningButton = nullptr;
    QString m_runningLabel;
    // Shows the running request in the controls once it has run a moment; whether it has.
    QTimer* m_showRunning = nullptr; // owned by the window
    bool m_runningShown = false;
    // The request button clicked last, which Ctrl+Enter clicks again.
    QPushButton* m_lastButton = nullptr;
    RequestKind m_kind = RequestKind::Get;
    CHistoryDlg* m_historyDlg = nullptr;  // a window of its own, owned by this one
    CArrivalDlg* m_arrivalView = nullptr; // the same
};
