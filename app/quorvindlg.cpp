/*
 * Drives the main window: it turns the fields and the body pane into one request, hands that to
 * the session and shows what comes back. A click goes through SendRequest and BuildRequest, which
 * fills the m_ members, to ExchangeRequest, which copies them into a SessionRequest. SendAgain
 * fills the same members from a history record and joins the path at ExchangeRequest. Results
 * return through the session's started, progress and finished signals, which set the status line,
 * the controls and the answer pane. m_runningButton must be set before the session starts, because
 * SetRunning relabels that button.
 */
#include "quorvindlg.h"

#include "aboutdlg.h"
#include "answerpane.h"
#include "arrivaldlg.h"
#include "arrivalsource.h"
#include "editpane.h"
#include "exchangesession.h"
#include "exchangestatus.h"
#include "failuremessage.h"
#include "historydlg.h"
#include "historyexport.h"
#include "lineedit.h"
#include "messagecut.h"
#include "messages.h"
#include "panesetting.h"
#include "paneviewdlg.h"
#include "pasteurl.h"
#include "requestpane.h"
#include "settings.h"
#include "statusline.h"
#include "textview.h"
#include "ui_quorvindlg.h"
#include "windowfit.h"

#include <QAction>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QPushButton>
#include <QShortcut>
#include <QStatusBar>
#include <QTimer>

#include <algorithm>
#include <optional>
#include <utility>

namespace {

// The body and response panes share extra height as 245:223.
constexpr int kBodyShare = 245;
constexpr int kResponseShare = 223;
// The size the window first opens at where the screen has room, in average characters and lines
// of its font: about 975×922 px at 96 dpi. And the width of the port field in digits.
constexpr int kOpenWidthChars = 139;
constexpr int kOpenHeightLines = 61;
constexpr int kPortDigits = 7;
// So long a request runs before the window shows it running.
constexpr int kQuietStartMs = 20;
// Where the window's place and its pane split are kept.
const QString kWindowName = QStringLiteral("main");
const QString kSplitKey = QStringLiteral("main/paneSplit");

// As a paste over the whole text, so that Ctrl+Z in the field brings back what it held.
void ReplaceText(LineEdit& field, const std::string& text) {
    // The selection is what makes the insert take the place of the old text instead of joining it
    // at the cursor.
    field.selectAll();
    field.InsertAsPaste(QString::fromStdString(text));
}

// The edits speak CR LF, as the requests do.
std::string WithCrLf(const QString& text) {
    // Works on a copy, since replace() changes its string in place. The text must hold bare \n:
    // "a\nb" becomes "a\r\nb", but an existing \r\n would become \r\r\n.
    return QString(text).replace(u'\n', QStringLiteral("\r\n")).toStdString();
}

} // namespace

// The order matters: setupUi creates the widgets that everything after it points into, and
// BindMenuBar asks m_answerPane for its save action, so the pane objects have to exist by then.
// The session is made in the initializer list, ahead of the connections to its signals.
CQuorvinDlg::CQuorvinDlg(QWidget* parent)
    : QMainWindow(parent), ui(std::make_unique<Ui::CQuorvinDlg>()),
      m_session(new ExchangeSession(this)) {
    ui->setupUi(this);
    setWindowIcon(QApplication::windowIcon());
    ui->paneSplitter->setStretchFactor(0, kBodyShare);
    ui->paneSplitter->setStretchFactor(1, kResponseShare);
    // Seven zeros in the field's own font plus one line height for the frame and margins, so the
    // width follows the font and not a fixed pixel count.
    ui->portEdit->setMaximumWidth(
        ui->portEdit->fontMetrics().horizontalAdvance(QString(kPortDigits, QLatin1Char('0'))) +
        ui->portEdit->fontMetrics().height());

    // The status line runs the window's whole width, below the panes, and Tab reaches it.
    m_statusField = new LineEdit(QString(), ui->statusBar);
    m_statusField->setObjectName(QStringLiteral("statusEdit"));
    m_statusField->setReadOnly(true);
    m_statusField->setFrame(false);
    m_statusField->setFocusPolicy(Qt::StrongFocus);
    ui->statusBar->addWidget(m_statusField, 1);
    setTabOrder(ui->responsePane, m_statusField);
    m_status = new StatusLine(m_statusField);

    ui->addressEdit->SetPasteHandler(
        [this](const std::string& line) { return FillFromPaste(line); });
    for (LineEdit* field : {ui->addressEdit, ui->portEdit, ui->parameterEdit}) {
        // The pointer is captured by value: the loop variable is gone by the time the handler
        // runs, and each field has to report its own maxLength().
        field->SetOverflowHandler([this, field] {
            ShowMessage(this, tr("입력란에는 %1자까지 들어갑니다. 더 긴 텍스트는 넣지 않았습니다.")
                                  .arg(QString::fromStdString(GroupedNumber(field->maxLength()))));
        });
    }
    m_answerPane = new AnswerPane(*ui->responsePane);
    m_requestPane = new RequestPane(*ui->bodyPane);
    // The tip is looked up at each call in a fresh snapshot of the last report's arrivals. While a
    // request runs it is empty.
    m_answerPane->SetByteTip([this](std::int64_t offset) {
        return IsRequestRunning() ? QString()
                                  : ByteArrivalText(LastReport().arrivals.Snapshot(), offset);
    });
    AddRequestItems();
    BindMenuBar();
    PaneSetting::LineEnds().SetLabel(tr("줄 끝 표시"));
    PaneSetting::FixedFont().SetLabel(tr("고정폭 글꼴"));

    connect(ui->getButton, &QPushButton::clicked, this, &CQuorvinDlg::OnBnClickedGet);
    connect(ui->postButton, &QPushButton::clicked, this, &CQuorvinDlg::OnBnClickedPost);
    connect(ui->rawButton, &QPushButton::clicked, this, &CQuorvinDlg::OnBnClickedRaw);
    connect(ui->actionOpenRequest, &QAction::triggered, this, &CQuorvinDlg::OnFileOpenRequest);
    connect(ui->actionSaveRequest, &QAction::triggered, this, &CQuorvinDlg::OnFileSaveRequest);
    connect(ui->actionInsertSent, &QAction::triggered, this, &CQuorvinDlg::OnFileInsertSent);
    connect(ui->actionSaveAnswer, &QAction::triggered, this, &CQuorvinDlg::OnFileSaveAnswer);
    connect(ui->actionExportHistory, &QAction::triggered, this, &CQuorvinDlg::OnFileExportHistory);
    connect(ui->actionExit, &QAction::triggered, this, &CQuorvinDlg::OnAppExit);
    connect(ui->actionViewRequest, &QAction::triggered, this, &CQuorvinDlg::OnViewRequest);
    connect(ui->actionViewCertificate, &QAction::triggered, this, &CQuorvinDlg::OnViewCertificate);
    connect(ui->actionViewHistory, &QAction::triggered, this, &CQuorvinDlg::OnViewHistory);
    connect(ui->actionViewArrivals, &QAction::triggered, this, &CQuorvinDlg::OnViewArrivals);
    connect(ui->actionAbout, &QAction::triggered, this, &CQuorvinDlg::OnAppAbout);

    // Single-shot, as the controls change over once per request. OnRequestStarted starts it and
    // OnRequestFinished stops it: an answer after 10 ms leaves the controls untouched, while one
    // after 500 ms finds them switched at about 20 ms and switches them back.
    m_showRunning = new QTimer(this);
    m_showRunning->setSingleShot(true);
    m_showRunning->setInterval(kQuietStartMs);
    connect(m_showRunning, &QTimer::timeout, this, [this] {
        m_runningShown = true;
        SetRunning(true);
    });
    connect(m_session, &ExchangeSession::started, this, &CQuorvinDlg::OnRequestStarted);
    connect(m_session, &ExchangeSession::progress, this, &CQuorvinDlg::OnRequestProgress);
    connect(m_session, &ExchangeSession::finished, this, &CQuorvinDlg::OnRequestFinished);

    ui->portEdit->setText(QStringLiteral("80"));
    ui->addressEdit->setFocus();
    // The font-based opening size is used only when no kept place could be restored.
    if (!RestoreWindowPlace(*this, kWindowName)) {
        FitToScreen(*this, kOpenWidthChars, kOpenHeightLines);
    }
    // restoreState() leaves the splitter alone when it can't read the data, so the stretch factors
    // set above then decide the split.
    ui->paneSplitter->restoreState(KeptState(kSplitKey));
}

// Either pointer is null if its window was never opened, and deleting null does nothing. A deleted
// child also leaves its parent's list, so the window does not delete it a second time.
CQuorvinDlg::~CQuorvinDlg() {
    // They read the session's history and record, which goes with the window's children.
    delete m_historyDlg;
    delete m_arrivalView;
}

ExchangeHistory& CQuorvinDlg::History() const {
    return m_session->History();
}

bool CQuorvinDlg::IsRequestRunning() const {
    return m_session->IsRunning();
}

const ExchangeRecord& CQuorvinDlg::LastRecord() const {
    return m_session->LastRecord();
}

const ExchangeReport& CQuorvinDlg::LastReport() const {
    return m_session->LastReport();
}

void CQuorvinDlg::BindMenuBar() {
    // The settings are the panes' own, so each item and each pane's toggle stay in step.
    for (auto [item, setting] : {std::pair{ui->actionLineEnds, &PaneSetting::LineEnds()},
                                 std::pair{ui->actionFixedFont, &PaneSetting::FixedFont()},
                                 std::pair{ui->actionEucKr, &AnswerPane::EucKrSetting()},
                                 std::pair{ui->actionHex, &PaneSetting::Hex()}}) {
        setting->Bind(item);
    }
    // Offered when the pane offers it; the key belongs to the menu bar, the pane shows it.
    QAction* paneSave = m_answerPane->SaveAction();
    // enabledChanged reports only later changes, so the present state has to be copied once by
    // hand.
    ui->actionSaveAnswer->setEnabled(paneSave->isEnabled());
    connect(paneSave, &QAction::enabledChanged, ui->actionSaveAnswer, &QAction::setEnabled);
    m_answerPane->ShowSaveKeys(ui->actionSaveAnswer->shortcut());
}

void CQuorvinDlg::AddRequestItems() {
    // This assignment replaces the whole list, so it has to come before addPaneItem appends to it.
    // SetRunning later disables every action in the list.
    m_paneEdits = {ui->actionOpenRequest, ui->actionInsertSent, ui->actionSaveRequest};
    auto addPaneItem = [this](const QString& label, void (CQuorvinDlg::*handler)()) {
        auto* item = new QAction(label, ui->bodyPane);
        connect(item, &QAction::triggered, this, handler);
        ui->bodyPane->addAction(item);
        m_paneEdits.push_back(item);
    };
    addPaneItem(tr("보낸 요청 넣기(&I)"), &CQuorvinDlg::OnFileInsertSent);
    addPaneItem(tr("Content-Length 맞추기(&L)"), &CQuorvinDlg::OnFitContentLength);
    // Ctrl and either Enter key; the panes and fields leave both to the window.
    for (Qt::Key enter : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* repeat = new QShortcut(QKeySequence(Qt::CTRL | enter), this);
        connect(repeat, &QShortcut::activated, this, &CQuorvinDlg::OnRepeatRequest);
    }
}

void CQuorvinDlg::keyPressEvent(QKeyEvent* event) {
    // Enter on the number pad carries KeypadModifier, so that bit is masked out and the key counts
    // as plain. With Shift, Ctrl or Alt held, the key goes on to QMainWindow.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (plain && event->key() == Qt::Key_Escape) {
        OnCancel();
        return;
    }
    if (plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        // Enter presses the focused button; the fields and panes keep it.
        if (auto* button = qobject_cast<QPushButton*>(focusWidget())) {
            button->click();
        }
        // Plain Enter ends here even when no button has the focus; it then does nothing.
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void CQuorvinDlg::closeEvent(QCloseEvent* event) {
    // The constructor reads both values back under the same names, so a changed key loses the kept
    // layout.
    KeepWindowPlace(*this, kWindowName);
    KeepState(kSplitKey, ui->paneSplitter->saveState());
    // The window goes at once; the program ends when the exchange has wound down.
    StopRequest();
    QMainWindow::closeEvent(event);
}

// During a request, closing takes more than one Esc: the first asks the session to stop, and one
// pressed after IsRequestRunning() has turned false closes the window.
void CQuorvinDlg::OnCancel() {
    if (IsRequestRunning()) {
        StopRequest();
        return;
    }
    close();
}

// Going through close() brings closeEvent into play, which keeps the layout and stops a running
// request.
void CQuorvinDlg::OnAppExit() {
    close();
}

void CQuorvinDlg::OnRequestButton(QPushButton* button, RequestKind kind) {
    if (IsRequestRunning()) {
        StopRequest();
        return;
    }
    // Set only on the way to a send, so a click that stops a request does not change what
    // Ctrl+Enter repeats. It is set before the inputs are checked, so a request refused for a bad
    // port can be corrected and repeated by key.
    m_lastButton = button;
    SendRequest(kind);
}

void CQuorvinDlg::OnBnClickedGet() {
    OnRequestButton(ui->getButton, RequestKind::Get);
}

void CQuorvinDlg::OnBnClickedPost() {
    OnRequestButton(ui->postButton, RequestKind::Post);
}

void CQuorvinDlg::OnBnClickedRaw() {
    OnRequestButton(ui->rawButton, RequestKind::Raw);
}

void CQuorvinDlg::OnRepeatRequest() {
    // The check for a running request is needed because the click goes to OnRequestButton, which
    // would take it as a stop. A button that is disabled ignores click().
    if (!IsRequestRunning() && m_lastButton != nullptr) {
        m_lastButton->click();
    }
}

void CQuorvinDlg::OnFileOpenRequest() {
    // SetRunning disables the menu item too, but only once the request has run for kQuietStartMs.
    // This check covers the time before that.
    if (!IsRequestRunning()) {
        m_requestPane->Open();
    }
}

void CQuorvinDlg::OnFileSaveRequest() {
    if (!IsRequestRunning()) {
        m_requestPane->Save();
    }
}

void CQuorvinDlg::OnFileInsertSent() {
    if (IsRequestRunning()) {
        return;
    }
    std::optional<std::string> request = m_strRequest;
    // Empty means that nothing has been composed or sent again yet. ComposeRequest is called
    // directly, not through BuildRequest, so m_strRequest and the other request members stay as
    // they were; the first argument, true, asks for a GET.
    if (m_strRequest.empty()) {
        request = ComposeRequest(
            true, {ui->addressEdit->text().toStdString(), ui->portEdit->text().toStdString(),
                   ui->parameterEdit->text().toStdString(), WithCrLf(ui->bodyPane->Text())});
    }
    if (!request) {
        SetStatus(tr("넣을 요청 없음: 주소나 포트로 GET을 만들 수 없음").toStdString());
        return;
    }
    m_requestPane->Put(*request);
}

void CQuorvinDlg::OnFitContentLength() {
    if (IsRequestRunning()) {
        return;
    }
    // FitLength does the work and says which case it met; here each case only gets its status
    // text, with no message box.
    switch (m_requestPane->FitLength()) {
    case LengthFit::Fitted:
        return SetStatus(tr("Content-Length를 본문의 길이에 맞춤").toStdString());
    case LengthFit::NotOneRequest:
        return SetStatus(
            tr("Content-Length를 맞추지 않음: 본문 창이 머리를 읽을 수 있는 요청 하나가 아님")
                .toStdString());
    case LengthFit::TransferEncoding:
        return SetStatus(tr("Content-Length를 맞추지 않음: Transfer-Encoding이 있는 요청에는 "
                            "Content-Length를 둘 수 없음")
                             .toStdString());
    case LengthFit::Folded:
        return SetStatus(
            tr("Content-Length를 맞추지 않음: 값이 다음 줄로 접혀 있어 그대로 둠").toStdString());
    }
}

void CQuorvinDlg::OnFileSaveAnswer() {
    m_answerPane->Save();
}

// Shows m_strRequest, the request last composed or sent again, which need not match what the
// fields hold now. open() returns at once and blocks only this window.
void CQuorvinDlg::OnViewRequest() {
    auto* view = new CRequestViewDlg(m_strRequest, this);
    view->open();
}

void CQuorvinDlg::OnViewCertificate() {
    auto* view = new CCertificateDlg(m_session->Certificates(), this);
    view->open();
}

void CQuorvinDlg::OnAppAbout() {
    auto* about = new CAboutDlg(this);
    about->open();
}

void CQuorvinDlg::OnFileExportHistory() {
    // A selection counts only while the history window is visible. If it is hidden or was never
    // opened, an empty list is passed, so a selection out of sight can't narrow the export.
    const bool chosen = m_historyDlg != nullptr && m_historyDlg->isVisible();
    ExportHistory(History(), chosen ? m_historyDlg->SelectedIds() : std::vector<uint64_t>{}, this);
}

void CQuorvinDlg::OnViewHistory() {
    // The window is made once and then shown again. The connections belong inside this branch:
    // made at every opening, they would pile up, and one click on send again would call SendAgain
    // several times.
    if (m_historyDlg == nullptr) {
        m_historyDlg = new CHistoryDlg(History(), this);
        connect(m_historyDlg, &CHistoryDlg::sendAgainRequested, this,
                [this](const ExchangeRecord& record) { SendAgain(record); });
        connect(m_historyDlg, &CHistoryDlg::putIntoBodyRequested, this, &CQuorvinDlg::PutIntoBody);
        // With the history window as the context object, Qt drops these connections when it is
        // deleted, so the lambdas can't run on a dead window.
        connect(m_session, &ExchangeSession::started, m_historyDlg,
                [this] { m_historyDlg->SetRequestRunning(true); });
        connect(m_session, &ExchangeSession::finished, m_historyDlg,
                [this] { m_historyDlg->SetRequestRunning(false); });
        // A window first opened in the middle of a request has missed the started signal, so it is
        // told the current state directly.
        m_historyDlg->SetRequestRunning(IsRequestRunning());
    }
    m_historyDlg->show();
    m_historyDlg->raise();
    m_historyDlg->activateWindow();
}

void CQuorvinDlg::OnViewArrivals() {
    // Built on first use and kept. The status text is handed over as a function, so each call
    // reads the line as it stands then.
    if (m_arrivalView == nullptr) {
        m_arrivalView = new CArrivalDlg(
            ArrivalsOf(*m_session, *m_answerPane, [this] { return StatusText(); }), this);
    }
    m_arrivalView->Refresh();
    m_arrivalView->show();
    m_arrivalView->raise();
    m_arrivalView->activateWindow();
}

// Bypasses BuildRequest: the fields are neither read nor changed, and m_strParameter and m_strBody
// keep their earlier values. RAW becomes the button that shows and stops the run, but m_lastButton
// is left alone, so Ctrl+Enter still repeats the last button clicked.
bool CQuorvinDlg::SendAgain(const ExchangeRecord& record) {
    if (IsRequestRunning()) {
        return false;
    }
    m_answerPane->Clear();
    m_strAddress = record.host;
    m_nPort = record.port;
    m_bTls = record.tls;
    m_strRequest = record.request;
    m_kind = RequestKind::Raw;
    m_runningButton = ui->rawButton;
    return ExchangeRequest();
}

// Only fills the inputs: m_strRequest stays as it was until the next request is built, unlike in
// SendAgain.
void CQuorvinDlg::PutIntoBody(const ExchangeRecord& record) {
    if (IsRequestRunning()) {
        return;
    }
    m_requestPane->Put(record.request);
    ReplaceText(*ui->addressEdit, record.host);
    ReplaceText(*ui->portEdit, std::to_string(record.port));
    ui->tlsBox->setChecked(record.tls);
}

bool CQuorvinDlg::FillFromPaste(const std::string& line) {
    const std::optional<PastedTarget> target = ParsePastedTarget(line);
    if (!target) {
        return false;
    }
    ReplaceText(*ui->addressEdit, target->address);
    ReplaceText(*ui->portEdit, std::to_string(target->port));
    // Without a URL only the address and port were named, so Parameter and the TLS box keep what
    // they held.
    if (target->url) {
        ReplaceText(*ui->parameterEdit, target->parameter);
        // http:// says plain text as clearly as https:// says TLS.
        ui->tlsBox->setChecked(target->tls);
    }
    return true;
}

void CQuorvinDlg::StopRequest() {
    m_session->Stop();
}

void CQuorvinDlg::SetStatus(const std::string& text) {
    m_status->Set(QString::fromStdString(text));
}

std::string CQuorvinDlg::StatusText() const {
    return m_status->Text().toStdString();
}

// Calls must alternate between true and false. A second true would save 중지 as the button's label,
// and a false with no true before it would put back an old or empty label; m_runningShown guards
// against the latter. m_runningButton must not be null.
void CQuorvinDlg::SetRunning(bool running) {
    for (LineEdit* field : {ui->addressEdit, ui->portEdit, ui->parameterEdit}) {
        // Read-only rather than disabled, so the text can still be selected and copied during the
        // run.
        field->setReadOnly(running);
    }
    ui->bodyPane->SetReadOnly(running);
    if (running) {
        m_runningLabel = m_runningButton->text();
    }
    m_runningButton->setText(running ? tr("중지") : m_runningLabel);
    for (QWidget* control : std::initializer_list<QWidget*>{ui->getButton, ui->postButton,
                                                            ui->rawButton, ui->tlsBox}) {
        // The button that started the run stays enabled, as it is now the one that stops it.
        if (control != m_runningButton) {
            control->setEnabled(!running);
        }
    }
    for (QAction* edit : m_paneEdits) {
        edit->setEnabled(!running);
    }
}

bool CQuorvinDlg::SendRequest(bool isGet) {
    return SendRequest(isGet ? RequestKind::Get : RequestKind::Post);
}

bool CQuorvinDlg::SendRequest(RequestKind kind) {
    if (IsRequestRunning()) {
        return false;
    }
    // Cleared before the inputs are checked, so after an input error the pane does not go on
    // showing the previous answer.
    m_answerPane->Clear();
    if (!BuildRequest(kind)) {
        SetStatus(InputErrorStatusText());
        // m_nPort is already the port just read, as BuildRequest sets it before it can fail; 0
        // marks a port text that could not be used.
        ShowMessage(this, tr("데이터 오류"),
                    InputProblemText(ui->addressEdit->text(), m_nPort, kind == RequestKind::Raw,
                                     m_requestPane->IsEmpty()));
        return false;
    }
    return ExchangeRequest();
}

// The address, port, parameter and body members are overwritten even when the build fails. m_kind,
// m_runningButton, m_bTls and m_strRequest change only on success, so the last composed request
// stays available to OnViewRequest and OnFileInsertSent.
bool CQuorvinDlg::BuildRequest(RequestKind kind) {
    m_strAddress = ui->addressEdit->text().toStdString();
    const std::string portText = ui->portEdit->text().toStdString();
    m_strParameter = ui->parameterEdit->text().toStdString();
    m_strBody = WithCrLf(ui->bodyPane->Text());
    m_nPort = PortFromText(portText);
    std::optional<std::string> request;
    if (kind != RequestKind::Raw) {
        // ComposeRequest gets the port as typed, not m_nPort, and reports unusable inputs by
        // returning no value.
        request = ComposeRequest(kind == RequestKind::Get,
                                 {m_strAddress, portText, m_strParameter, m_strBody});
    } else if (!m_strAddress.empty() && m_nPort != 0 && !m_requestPane->IsEmpty()) {
        // The pane's text as it is, Parameter unused: nothing added, removed or re-cased.
        request = m_requestPane->Bytes();
    }
    if (!request) {
        return false;
    }
    m_kind = kind;
    m_runningButton = kind == RequestKind::Get
                          ? ui->getButton
                          : (kind == RequestKind::Post ? ui->postButton : ui->rawButton);
    m_bTls = ui->tlsBox->isChecked();
    m_strRequest = std::move(*request);
    return true;
}

bool CQuorvinDlg::ExchangeRequest() {
    SessionRequest request;
    request.host = m_strAddress;
    request.port = m_nPort;
    // Copied, not moved: OnViewRequest and OnFileInsertSent read m_strRequest after the exchange
    // has started.
    request.bytes = m_strRequest;
    request.tls = m_bTls;
    request.raw = m_kind == RequestKind::Raw;
    // Read afresh for each exchange, so a changed setting applies from the next request started.
    request.keepReading = AnswerPane::KeepReadingSetting().On();
    return m_session->Start(request);
}

void CQuorvinDlg::OnRequestStarted() {
    // A quick answer is in before anyone could see the window wait: the controls change only
    // for a request that is still running after a moment. Until then a click on the button that
    // started it stops it all the same.
    m_runningShown = false;
    m_showRunning->start();
}

void CQuorvinDlg::OnRequestProgress(int step, int received, int elapsedMs) {
    // The signal carries the step as a plain int, which has to be the number of an ExchangeStep.
    SetStatus(ExchangeProgressText(static_cast<ExchangeStep>(step), received, elapsedMs));
}

void CQuorvinDlg::OnRequestFinished(bool answered) {
    // Stopped before anything else: a timeout after this point would lock the controls for a
    // request that has already ended, with no further finished signal to release them.
    m_showRunning->stop();
    if (m_runningShown) {
        SetRunning(false);
    }
    const ExchangeReport& report = LastReport();
    SetStatus(ExchangeStatusText(report));
    // Tested before answered, so that a certificate problem leads to the question and not to the
    // failure message. After a No, the status text set above is all that remains.
    if (m_session->NeedsConsent()) {
        // Nothing went out. Sending anyway is the user's choice, kept for the certificate shown,
        // with its problem, at this address and port until the program ends. The request goes
        // out on a new connection, only if it shows that certificate again; if not, it fails
        // and the status line says so, with no second question in the same click.
        const QString question =
            tr("인증서 검증 실패: %1\n그래도 요청을 보낼까요?")
                .arg(QString::fromStdString(CertificateProblemText(report.tlsInfo)));
        if (AskYesNo(this, question, CertificateNamesText(LastRecord()))) {
            m_session->StartAccepting();
        }
        return;
    }
    if (!answered) {
        ShowMessage(this, tr("수신 에러"), FailureDetailText(LastRecord()));
        return;
    }
    ShowResponse();
}

void CQuorvinDlg::ShowResponse() {
    m_answerPane->Show(m_session->LastRecord().answer);
}
