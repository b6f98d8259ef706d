#include "quorvindlg.h"

#include "answerpane.h"
#include "answerview.h"
#include "arrivaldlg.h"
#include "arrivalsource.h"
#include "certificatetext.h"
#include "editpane.h"
#include "exchangestatus.h"
#include "historydlg.h"
#include "historyexport.h"
#include "lineedit.h"
#include "menu.h"
#include "messagebox.h"
#include "paintdc.h"
#include "panesetting.h"
#include "pasteurl.h"
#include "requestpane.h"
#include "resource.h"
#include "resourcescript.h"
#include "statusline.h"
#include "textview.h"
#include "winapp.h"

#include <QAction>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>

#include <chrono>
#include <optional>
#include <utility>

namespace {

// The status line follows a running request this often.
constexpr int kProgressIntervalMs = 100;

// Left unwritten, the buffer takes memory only as far as answers fill it.
std::shared_ptr<char[]> NewResponseBuffer() {
    auto buffer = std::make_shared_for_overwrite<char[]>(CQuorvinDlg::kResponseBufferSize);
    buffer[0] = '\0';
    return buffer;
}
// So long the window waits for an exchange before it hands the thread back to events.
constexpr int kQuietStartMs = 20;
static_assert(CQuorvinDlg::kResponseBufferSize <= ExchangeHistory::kMostSpareBytes);

// As a paste over the whole text, so that Ctrl+Z in the field brings back what it held.
void ReplaceText(LineEdit& field, const std::string& text) {
    field.selectAll();
    field.InsertAsPaste(QString::fromStdString(text));
}

} // namespace

CAboutDlg::CAboutDlg() : CDialog(IDD_ABOUTBOX) {}

CAboutDlg::~CAboutDlg() = default;

const MessageMap* CAboutDlg::ThisMessageMap() {
    static const MessageMap map{&CDialog::ThisMessageMap, {}};
    return &map;
}

void CAboutDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
}

CPaneViewDlg::CPaneViewDlg(int templateId, int paneId, CWnd* parent)
    : CDialog(templateId, parent), m_paneId(paneId) {}

CPaneViewDlg::~CPaneViewDlg() = default;

const MessageMap* CPaneViewDlg::ThisMessageMap() {
    static const MessageMap map{&CDialog::ThisMessageMap, {}};
    return &map;
}

void CPaneViewDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, m_paneId, m_pane);
}

bool CPaneViewDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    Fill(*m_pane);
    return true;
}

CRequestViewDlg::CRequestViewDlg(const std::string& request, CWnd* parent)
    : CPaneViewDlg(IDD_REQUESTVIEW, IDC_EDIT_REQUEST, parent), m_request(request) {}

void CRequestViewDlg::Fill(TextView& pane) {
    setWindowTitle(QString::fromStdString(AfxFormatString(
        IDS_REQUESTVIEW_TITLE, {GroupedNumber(static_cast<long long>(m_request.size()))})));
    ShowAnswerBytes(pane, SharedBytes(m_request));
}

CCertificateDlg::CCertificateDlg(const std::vector<TlsCertificate>& chain, CWnd* parent)
    : CPaneViewDlg(IDD_CERTVIEW, IDC_EDIT_CERTS, parent), m_chain(chain) {}

void CCertificateDlg::Fill(TextView& pane) {
    const QString heading = QString::fromStdString(AfxLoadString(IDS_CERT_HEADING));
    const RenderedAnswer shown = RenderCertificates(m_chain, [&heading](size_t at, size_t count) {
        return heading.arg(at + 1).arg(count).toStdString();
    });
    pane.SetText(
        QString::fromStdString(m_chain.empty() ? AfxLoadString(IDS_NO_CERTIFICATES) : shown.text),
        shown.escapes);
}

CQuorvinDlg::CQuorvinDlg(CWnd* parent) : CDialog(IDD_QUORVIN_DIALOG, parent) {
    CWinApp* app = AfxGetApp();
    m_hIcon = app != nullptr ? app->LoadIcon(IDR_MAINFRAME) : AfxLoadIcon(IDR_MAINFRAME);
    // A zero timer fires once the events posted with the answer, its paint among them, are
    // handled; QTimer::singleShot(0) would be one of those events and come before the paint.
    m_spareTimer = new QTimer(this);
    m_spareTimer->setSingleShot(true);
    m_spareTimer->setInterval(0);
    QObject::connect(m_spareTimer, &QTimer::timeout, this,
                     [this] { m_history.MakeSpare(static_cast<size_t>(m_nResponseLength)); });
}

CQuorvinDlg::~CQuorvinDlg() = default;

const MessageMap* CQuorvinDlg::ThisMessageMap() {
    static constexpr MessageMapEntry entries[] = {
        msgmap::OnSysCommand<&CQuorvinDlg::OnSysCommand>(),
        msgmap::OnPaint<&CQuorvinDlg::OnPaint>(),
        msgmap::OnQueryDragIcon<&CQuorvinDlg::OnQueryDragIcon>(),
        msgmap::OnCommand<IDC_BUTTON_GET, &CQuorvinDlg::OnBnClickedGet>(),
        msgmap::OnCommand<IDC_BUTTON_POST, &CQuorvinDlg::OnBnClickedPost>(),
        msgmap::OnCommand<IDC_BUTTON_RAW, &CQuorvinDlg::OnBnClickedRaw>(),
        msgmap::OnCommand<ID_FILE_OPEN_REQUEST, &CQuorvinDlg::OnFileOpenRequest>(),
        msgmap::OnCommand<ID_FILE_SAVE_REQUEST, &CQuorvinDlg::OnFileSaveRequest>(),
        msgmap::OnCommand<ID_FILE_INSERT_SENT, &CQuorvinDlg::OnFileInsertSent>(),
        msgmap::OnCommand<ID_FILE_SAVE_ANSWER, &CQuorvinDlg::OnFileSaveAnswer>(),
        msgmap::OnCommand<ID_APP_EXIT, &CQuorvinDlg::OnAppExit>(),
        msgmap::OnCommand<ID_VIEW_REQUEST, &CQuorvinDlg::OnViewRequest>(),
        msgmap::OnCommand<ID_VIEW_CERTIFICATE, &CQuorvinDlg::OnViewCertificate>(),
        msgmap::OnCommand<ID_VIEW_HISTORY, &CQuorvinDlg::OnViewHistory>(),
        msgmap::OnCommand<ID_FILE_EXPORT_HISTORY, &CQuorvinDlg::OnFileExportHistory>(),
        msgmap::OnCommand<ID_VIEW_ARRIVALS, &CQuorvinDlg::OnViewArrivals>(),
        msgmap::OnCommand<ID_APP_ABOUT, &CQuorvinDlg::OnAppAbout>(),
    };
    static const MessageMap map{&CDialog::ThisMessageMap, entries};
    return &map;
}

void CQuorvinDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_EDIT_ADDRESS, m_addressField);
    DDX_Control(pDX, IDC_EDIT_PORT, m_portField);
    DDX_Control(pDX, IDC_EDIT_PARAMETER, m_parameterField);
    DDX_Control(pDX, IDC_BUTTON_GET, m_getButton);
    DDX_Control(pDX, IDC_BUTTON_POST, m_postButton);
    DDX_Control(pDX, IDC_BUTTON_RAW, m_rawButton);
    DDX_Control(pDX, IDC_CHECK_TLS, m_tlsBox);
    DDX_Control(pDX, IDC_EDIT_BODY, m_bodyPane);
    DDX_Control(pDX, IDC_EDIT_RESPONSE, m_responsePane);
    DDX_Control(pDX, IDC_EDIT_STATUS, m_statusField);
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
    m_status = new StatusLine(m_statusField);
    m_addressField->SetPasteHandler(
        [this](const std::string& line) { return FillFromPaste(line); });
    for (LineEdit* field : {m_addressField, m_portField, m_parameterField}) {
        field->SetOverflowHandler([this, field] {
            MessageBox(AfxFormatString(IDS_FIELD_TOO_LONG, {GroupedNumber(field->maxLength())}), {},
                       MB_OK | MB_ICONWARNING);
        });
    }
    m_answerPane = new AnswerPane(*m_responsePane);
    m_requestPane = new RequestPane(*m_bodyPane);
    m_answerPane->SetByteTip([this](std::int64_t offset) {
        return m_running ? QString() : ByteArrivalText(LastReport().arrivals.Snapshot(), offset);
    });
    AddRequestItems();
    m_bodyPane->setAccessibleName(QString::fromStdString(AfxLoadString(IDS_BODY_NAME)));
    m_responsePane->setAccessibleName(QString::fromStdString(AfxLoadString(IDS_RESPONSE_NAME)));
    BindMenuBar();

    SetIcon(m_hIcon, true);
    SetIcon(m_hIcon, false);
    PaneSetting::LineEnds().SetLabel(QString::fromStdString(AfxLoadString(IDS_SHOW_LINE_ENDS)));
    PaneSetting::FixedFont().SetLabel(QString::fromStdString(AfxLoadString(IDS_FIXED_FONT)));

    if (!m_pszResponse) {
        m_pszResponse = NewResponseBuffer();
    }
    m_portField->setText(QStringLiteral("80"));
    return true;
}

void CQuorvinDlg::BindMenuBar() {
    // The settings are the panes' own, so each item and each pane's toggle stay in step.
    for (auto [id, setting] : {std::pair{ID_VIEW_LINE_ENDS, &PaneSetting::LineEnds()},
                               std::pair{ID_VIEW_FIXED_FONT, &PaneSetting::FixedFont()},
                               std::pair{ID_VIEW_EUC_KR, &AnswerPane::EucKrSetting()},
                               std::pair{ID_VIEW_HEX, &PaneSetting::Hex()}}) {
        if (QAction* item = GetMenuItem(id)) {
            setting->Bind(item);
        }
    }
    QAction* save = GetMenuItem(ID_FILE_SAVE_ANSWER);
    if (save != nullptr && m_answerPane != nullptr) {
        // Offered when the pane offers it; the key belongs to the menu bar, the pane shows it.
        QAction* paneSave = m_answerPane->SaveAction();
        save->setEnabled(paneSave->isEnabled());
        QObject::connect(paneSave, &QAction::enabledChanged, save, &QAction::setEnabled);
        m_answerPane->ShowSaveKeys(save->shortcut());
    }
}

void CQuorvinDlg::AddRequestItems() {
    m_paneEdits.clear();
    for (int id : {ID_FILE_OPEN_REQUEST, ID_FILE_INSERT_SENT, ID_FILE_SAVE_REQUEST}) {
        if (QAction* item = GetMenuItem(id)) {
            m_paneEdits.push_back(item);
        }
    }
    auto addPaneItem = [this](int label, void (CQuorvinDlg::*handler)()) {
        auto* item = new QAction(QString::fromStdString(AfxLoadString(label)), m_bodyPane);
        QObject::connect(item, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
        m_bodyPane->addAction(item);
        m_paneEdits.push_back(item);
    };
    addPaneItem(IDS_INSERT_SENT, &CQuorvinDlg::OnFileInsertSent);
    addPaneItem(IDS_FIT_LENGTH, &CQuorvinDlg::OnFitContentLength);
    // Ctrl and either Enter key; the panes and fields leave both to the window.
    for (Qt::Key enter : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* repeat = new QShortcut(QKeySequence(Qt::CTRL | enter), this);
        QObject::connect(repeat, &QShortcut::activated, this, [this] { OnRepeatRequest(); });
    }
}

void CQuorvinDlg::OnSysCommand(int id, std::intptr_t param) {
    if ((id & SC_MASK) == IDM_ABOUTBOX) {
        OnAppAbout();
    } else if ((id & SC_MASK) == SC_CLOSE && m_running) {
        OnAppExit();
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

void CQuorvinDlg::OnRequestButton(QPushButton* button, RequestKind kind) {
    if (m_running) {
        StopRequest();
        return;
    }
    m_lastButton = button;
    SendRequest(kind);
}

void CQuorvinDlg::OnBnClickedGet() {
    OnRequestButton(m_getButton, RequestKind::Get);
}

void CQuorvinDlg::OnBnClickedPost() {
    OnRequestButton(m_postButton, RequestKind::Post);
}

void CQuorvinDlg::OnBnClickedRaw() {
    OnRequestButton(m_rawButton, RequestKind::Raw);
}

void CQuorvinDlg::OnRepeatRequest() {
    if (!m_running && m_lastButton != nullptr) {
        m_lastButton->click();
    }
}

void CQuorvinDlg::OnFileOpenRequest() {
    if (!m_running && m_requestPane != nullptr) {
        m_requestPane->Open();
    }
}

void CQuorvinDlg::OnFileSaveRequest() {
    // The file dialog's loop would hold up the end of a running request, as a view's did.
    if (!m_running && m_requestPane != nullptr) {
        m_requestPane->Save();
    }
}

void CQuorvinDlg::OnFileInsertSent() {
    if (m_running || m_requestPane == nullptr) {
        return;
    }
    std::optional<std::string> request = m_strRequest;
    if (m_strRequest.empty()) {
        const std::string address = ControlText(m_addressField);
        const std::string port = ControlText(m_portField);
        const std::string parameter = ControlText(m_parameterField);
        const std::string body = ControlText(m_bodyPane);
        request = ComposeRequest(true, {address, port, parameter, body});
    }
    if (!request) {
        SetStatus(AfxLoadString(IDS_INSERT_NOTHING));
        return;
    }
    m_requestPane->Put(*request);
}

void CQuorvinDlg::OnFitContentLength() {
    if (m_running || m_requestPane == nullptr) {
        return;
    }
    SetStatus(AfxLoadString(m_requestPane->FitLength() ? IDS_FIT_DONE : IDS_FIT_NOTHING));
}

void CQuorvinDlg::OnFileSaveAnswer() {
    if (m_answerPane != nullptr) {
        m_answerPane->Save();
    }
}

void CQuorvinDlg::OnAppExit() {
    // The window goes at once; the program ends when the exchange has wound down.
    if (m_running) {
        StopRequest();
    }
    CDialog::OnCancel();
}

void CQuorvinDlg::OnViewRequest() {
    OpenView(std::make_unique<CRequestViewDlg>(m_strRequest, this));
}

void CQuorvinDlg::OnViewCertificate() {
    OpenView(std::make_unique<CCertificateDlg>(m_certificates, this));
}

void CQuorvinDlg::OnFileExportHistory() {
    const bool chosen = m_historyDlg && m_historyDlg->isVisible();
    ExportHistory(m_history, chosen ? m_historyDlg->SelectedIds() : std::vector<uint64_t>{}, this);
}

void CQuorvinDlg::OnViewHistory() {
    if (!m_historyDlg) {
        m_historyDlg = std::make_unique<CHistoryDlg>(*this, m_history);
        m_historyDlg->Create();
        // This window runs application-modal: only a window of its own is not blocked by it.
        m_historyDlg->setParent(this, m_historyDlg->windowFlags());
    }
    m_historyDlg->show();
    m_historyDlg->raise();
    m_historyDlg->activateWindow();
}

int CQuorvinDlg::SendAgain(const ExchangeRecord& record) {
    if (m_running) {
        return 0;
    }
    if (m_answerPane != nullptr) {
        m_answerPane->Clear();
    }
    m_strAddress = record.host;
    m_nPort = record.port;
    m_bTls = record.tls;
    m_strRequest = record.request;
    m_kind = RequestKind::Raw;
    m_runningButton = m_rawButton;
    return ExchangeAndShow();
}

void CQuorvinDlg::PutIntoBody(const ExchangeRecord& record) {
    if (m_running || m_requestPane == nullptr) {
        return;
    }
    m_requestPane->Put(record.request);
    ReplaceText(*m_addressField, record.host);
    ReplaceText(*m_portField, std::to_string(record.port));
    m_tlsBox->setChecked(record.tls);
}

void CQuorvinDlg::OnViewArrivals() {
    if (m_arrivalView == nullptr) {
        m_arrivalView = std::make_unique<CArrivalDlg>(ArrivalsOf(*this), this);
        if (!m_arrivalView->Create()) {
            m_arrivalView.reset();
            return;
        }
    }
    m_arrivalView->Refresh();
    m_arrivalView->show();
    m_arrivalView->raise();
    m_arrivalView->activateWindow();
}

void CQuorvinDlg::OnAppAbout() {
    OpenView(std::make_unique<CAboutDlg>());
}

void CQuorvinDlg::OpenView(std::unique_ptr<CDialog> view) {
    if (!m_running) {
        view->DoModal();
        return;
    }
    // A loop of the view's own would sit on the request's and hold up its end until the view
    // closed: while a request runs, the view opens without one, still modal to the user.
    m_openView = std::move(view);
    m_openView->OpenModal();
}

void CQuorvinDlg::OnCancel() {
    if (m_running) {
        StopRequest();
        return;
    }
    CDialog::OnCancel();
}

bool CQuorvinDlg::FillFromPaste(const std::string& line) {
    const std::optional<PastedTarget> target = ParsePastedTarget(line);
    if (!target) {
        return false;
    }
    ReplaceText(*m_addressField, target->address);
    ReplaceText(*m_portField, std::to_string(target->port));
    if (target->url) {
        ReplaceText(*m_parameterField, target->parameter);
        // http:// says plain text as clearly as https:// says TLS.
        m_tlsBox->setChecked(target->tls);
    }
    return true;
}

void CQuorvinDlg::StopRequest() {
    m_stop.store(1);
}

void CQuorvinDlg::SetStatus(const std::string& text) {
    if (m_status != nullptr) {
        m_status->Set(QString::fromStdString(text));
    }
}

std::string CQuorvinDlg::StatusText() const {
    return m_status != nullptr ? m_status->Text().toStdString() : std::string();
}

void CQuorvinDlg::SetRunning(bool running) {
    for (LineEdit* field : {m_addressField, m_portField, m_parameterField}) {
        field->setReadOnly(running);
    }
    m_bodyPane->SetReadOnly(running);
    if (running) {
        m_runningLabel = m_runningButton->text();
    }
    m_runningButton->setText(running ? QString::fromStdString(AfxLoadString(IDS_STOP))
                                     : m_runningLabel);
    for (QWidget* control :
         {static_cast<QWidget*>(m_getButton), static_cast<QWidget*>(m_postButton),
          static_cast<QWidget*>(m_rawButton), static_cast<QWidget*>(m_tlsBox)}) {
        if (control != m_runningButton) {
            control->setEnabled(!running);
        }
    }
    for (QAction* edit : m_paneEdits) {
        edit->setEnabled(!running);
    }
    if (m_historyDlg) {
        m_historyDlg->RunningChanged();
    }
}

int CQuorvinDlg::SendRequest(int isGet) {
    return SendRequest(isGet != 0 ? RequestKind::Get : RequestKind::Post);
}

int CQuorvinDlg::SendRequest(RequestKind kind) {
    if (m_answerPane != nullptr) {
        m_answerPane->Clear();
    }
    if (BuildRequest(kind) == 0) {
        SetStatus(InputErrorStatusText());
        MessageBox(AfxLoadString(IDS_DATA_ERROR), {}, MB_OK | MB_ICONWARNING);
        return 0;
    }
    return ExchangeAndShow();
}

int CQuorvinDlg::ExchangeAndShow() {
    if (ExchangeRequest() == 0) {
        // Declining an unverified certificate sent nothing and needs no second box.
        if (!m_declined) {
            MessageBox(AfxLoadString(IDS_RECEIVE_ERROR), {}, MB_OK | MB_ICONWARNING);
        }
        return 0;
    }
    return ShowResponse();
}

int CQuorvinDlg::BuildRequest(int isGet) {
    return BuildRequest(isGet != 0 ? RequestKind::Get : RequestKind::Post);
}

int CQuorvinDlg::BuildRequest(RequestKind kind) {
    m_strAddress = ControlText(m_addressField);
    const std::string portText = ControlText(m_portField);
    m_strParameter = ControlText(m_parameterField);
    m_strBody = ControlText(m_bodyPane);
    m_nPort = PortFromText(portText);
    std::optional<std::string> request;
    if (kind != RequestKind::Raw) {
        request = ComposeRequest(kind == RequestKind::Get,
                                 {m_strAddress, portText, m_strParameter, m_strBody});
    } else if (!m_strAddress.empty() && m_nPort != 0 && !m_requestPane->IsEmpty()) {
        // The pane's text as it is, Parameter unused: nothing added, removed or re-cased.
        request = m_requestPane->Bytes();
    }
    if (!request) {
        return 0;
    }
    m_kind = kind;
    m_runningButton = kind == RequestKind::Get
                          ? m_getButton
                          : (kind == RequestKind::Post ? m_postButton : m_rawButton);
    m_bTls = m_tlsBox->isChecked();
    m_strRequest = std::move(*request);
    return 1;
}

int CQuorvinDlg::ExchangeRequest() {
    m_declined = false;
    if (!m_pszResponse || m_running) {
        return 0;
    }
    // The last record and the answer pane share the buffer rather than keep a copy of the
    // answer. The window empties the pane before a request and the new record replaces the
    // last, so one buffer serves the window's whole life; a request that finds it still shared
    // (a record kept without Kept, say) writes into a new one.
    m_record = ExchangeRecord{};
    if (m_pszResponse.use_count() > 1) {
        m_pszResponse = NewResponseBuffer();
    }
    m_record.started = std::chrono::system_clock::now();
    m_record.host = m_strAddress;
    m_record.port = m_nPort;
    m_record.tls = m_bTls;
    m_record.request = m_strRequest;
    ExchangeJob job;
    job.host = m_strAddress;
    job.port = m_nPort;
    job.request = m_record.request;
    job.tls = m_bTls;
    job.raw = m_kind == RequestKind::Raw;
    job.keepReading = AnswerPane::KeepReadingSetting().On();
    job.buffer = m_pszResponse.get();
    job.capacity = kResponseBufferSize - 1;
    job.limits = m_limits;
    m_consent.ApplyTo(&job);

    int result = RunJob(job);
    const ExchangeReport& report = m_record.report;
    if (job.tls && report.failure == ExchangeFailure::Unverified && !report.stopped) {
        // Nothing went out. Sending anyway is the user's choice, kept for the certificate shown,
        // with its problems and the name it was checked for, at this address and port until the
        // program ends (CertificateConsent). The request goes
        // out on a new connection, only if it shows that certificate again; if not, it fails
        // and the status line says so, with no second question in the same click.
        SetStatus(ExchangeStatusText(report));
        const std::string question =
            AfxFormatString(IDS_UNVERIFIED_QUESTION, {CertificateProblemText(report.tlsInfo)});
        if (MessageBox(question, {}, MB_YESNO | MB_ICONWARNING) != IDYES) {
            m_declined = true;
            return 0;
        }
        m_consent.Accept(job, report);
        m_consent.ApplyTo(&job);
        result = RunJob(job);
    }
    return result;
}

int CQuorvinDlg::RunJob(const ExchangeJob& job) {
    m_nResponseLength = 0;
    m_pszResponse[0] = '\0';
    m_stop.store(0);
    ExchangeProgress progress;
    ExchangeReport& report = m_record.report;
    Exchange exchange(job, &report, &progress, &m_stop);
    // A quick answer is in before anyone could see the window wait; a slow one goes on on a
    // worker while the window handles its events.
    if (!exchange.Advance(kQuietStartMs)) {
        ExchangeThread worker(exchange);
        if (worker.Start("exchange") == 0) {
            exchange.Advance(-1);
        } else {
            QEventLoop loop;
            if (!worker.WaitOrWake(0, [&loop] {
                    QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
                })) {
                RunWindowUntilDone(progress, loop);
            }
            worker.WaitForEnd(kExchangeThreadEndSeconds);
        }
    }
    m_nResponseLength = report.received;
    m_pszResponse[m_nResponseLength] = '\0';
    m_record.answer = SharedBytes(m_pszResponse, static_cast<size_t>(m_nResponseLength));
    if (report.tls) {
        m_certificates = report.certificates;
    }
    SetStatus(ExchangeStatusText(report));
    m_history.Add(m_record);
    // The next record of about this size goes into memory made ready while the user reads.
    m_spareTimer->start();
    return exchange.Result();
}

void CQuorvinDlg::RunWindowUntilDone(const ExchangeProgress& progress, QEventLoop& loop) {
    m_running = true;
    SetRunning(true);
    QElapsedTimer clock;
    clock.start();
    QTimer ticker;
    auto showProgress = [&] {
        SetStatus(ExchangeProgressText(static_cast<ExchangeStep>(progress.step.load()),
                                       progress.received.load(),
                                       static_cast<int>(clock.elapsed()) + kQuietStartMs));
    };
    QObject::connect(&ticker, &QTimer::timeout, showProgress);
    ticker.start(kProgressIntervalMs);
    showProgress();
    loop.exec();
    m_running = false;
    SetRunning(false);
}

int CQuorvinDlg::ShowResponse() {
    if (m_answerPane != nullptr) {
        m_answerPane->Show(SharedBytes(m_pszResponse, static_cast<size_t>(m_nResponseLength)));
    }
    return 1;
}
