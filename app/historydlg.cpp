#include "historydlg.h"

#include "answerpane.h"
#include "answerview.h"
#include "comparedlg.h"
#include "exchangehistory.h"
#include "historymodel.h"
#include "lineedit.h"
#include "resource.h"
#include "resourcescript.h"
#include "textview.h"

#include <QAction>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QTreeView>

#include <algorithm>

namespace {

QString Text(int id) {
    return QString::fromStdString(AfxLoadString(id));
}

} // namespace

CHistoryDlg::CHistoryDlg(ExchangeHistory& history, QWidget* parent)
    : CDialog(IDD_HISTORY, nullptr), m_history(history) {
    Create();
    setParent(parent, windowFlags());
}

CHistoryDlg::~CHistoryDlg() {
    m_history.SetListener({});
}

const MessageMap* CHistoryDlg::ThisMessageMap() {
    static constexpr MessageMapEntry entries[] = {
        msgmap::OnCommand<ID_HISTORY_RESEND, &CHistoryDlg::OnResend>(),
        msgmap::OnCommand<ID_HISTORY_TO_BODY, &CHistoryDlg::OnPutIntoBody>(),
        msgmap::OnCommand<ID_HISTORY_SAVE_ANSWER, &CHistoryDlg::OnSaveAnswer>(),
        msgmap::OnCommand<ID_HISTORY_COMPARE, &CHistoryDlg::OnCompare>(),
        msgmap::OnCommand<ID_HISTORY_DELETE, &CHistoryDlg::OnDelete>(),
        msgmap::OnCommand<ID_HISTORY_CLEAR, &CHistoryDlg::OnClearAll>(),
    };
    static const MessageMap map{&CDialog::ThisMessageMap, entries};
    return &map;
}

void CHistoryDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_HISTORY_FILTER, m_filterField);
    DDX_Control(pDX, IDC_HISTORY_COUNT, m_countLabel);
    DDX_Control(pDX, IDC_HISTORY_LIST, m_list);
    DDX_Control(pDX, IDC_HISTORY_REQUEST, m_requestPane);
    DDX_Control(pDX, IDC_HISTORY_ANSWER, m_answerView);
    DDX_Control(pDX, ID_HISTORY_RESEND, m_resendButton);
    DDX_Control(pDX, ID_HISTORY_TO_BODY, m_toBodyButton);
    DDX_Control(pDX, ID_HISTORY_SAVE_ANSWER, m_saveButton);
    DDX_Control(pDX, ID_HISTORY_COMPARE, m_compareButton);
    DDX_Control(pDX, ID_HISTORY_DELETE, m_deleteButton);
    DDX_Control(pDX, ID_HISTORY_CLEAR, m_clearButton);
}

bool CHistoryDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    m_model = new HistoryModel(m_history, this);
    m_list->setModel(m_model);
    m_list->header()->setStretchLastSection(true);
    m_list->header()->setSectionResizeMode(QHeaderView::Interactive);
    // Room for what a column usually holds, in characters; the last one takes the rest.
    static constexpr int kColumnChars[] = {16, 36, 24, 28, 12, 9};
    const int charWidth = m_list->fontMetrics().averageCharWidth();
    for (int column = 0; column < static_cast<int>(std::size(kColumnChars)); ++column) {
        m_list->header()->resizeSection(column, kColumnChars[column] * charWidth);
    }
    m_list->setAccessibleName(windowTitle());
    m_requestPane->setAccessibleName(Text(IDS_HISTORY_REQUEST_NAME));
    m_answerView->setAccessibleName(Text(IDS_HISTORY_ANSWER_NAME));
    m_answerPane = new AnswerPane(*m_answerView);

    connect(m_filterField, &LineEdit::textChanged, this, [this](const QString& filter) {
        m_model->SetFilter(filter);
        ShowSelected();
    });
    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { ShowSelected(); });
    connect(m_list->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { ShowSelected(); });
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] { ShowSelected(); });
    m_history.SetListener([this] { HistoryChanged(); });

    for (auto key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* resend = new QShortcut(QKeySequence(Qt::CTRL | key), this);
        connect(resend, &QShortcut::activated, this, [this] { OnResend(); });
    }
    AddRowMenu();
    HistoryChanged();
    m_list->setFocus();
    if (m_model->rowCount() > 0) {
        m_list->setCurrentIndex(m_model->index(0, 0));
    }
    return true;
}

void CHistoryDlg::AddRowMenu() {
    // The row's menu holds the buttons' actions that fit a row; Delete works on the list.
    m_list->setContextMenuPolicy(Qt::ActionsContextMenu);
    for (QPushButton* button :
         {m_resendButton, m_toBodyButton, m_saveButton, m_compareButton, m_deleteButton}) {
        const bool isDelete = button == m_deleteButton;
        auto* item = new QAction(isDelete ? Text(IDS_HISTORY_DELETE) : button->text(), m_list);
        if (isDelete) {
            item->setShortcut(QKeySequence::Delete);
            item->setShortcutContext(Qt::WidgetShortcut);
        }
        item->setEnabled(button->isEnabled());
        connect(item, &QAction::triggered, button, &QPushButton::click);
        m_list->addAction(item);
    }
}

std::vector<uint64_t> CHistoryDlg::SelectedIds() const {
    std::vector<int> rows;
    for (const QModelIndex& index : m_list->selectionModel()->selectedRows()) {
        rows.push_back(index.row());
    }
    std::sort(rows.begin(), rows.end());
    std::vector<uint64_t> ids;
    for (int row : rows) {
        ids.push_back(m_model->IdAt(row));
    }
    return ids;
}

const ExchangeRecord* CHistoryDlg::Shown() const {
    const ExchangeHistory::Entry* entry = m_history.Find(m_shownId);
    return entry != nullptr ? &entry->record : nullptr;
}

void CHistoryDlg::ShowSelected() {
    // The current row when it is selected, else the first selected one.
    const QModelIndex current = m_list->currentIndex();
    uint64_t id = 0;
    if (current.isValid() && m_list->selectionModel()->isRowSelected(current.row(), {})) {
        id = m_model->IdAt(current.row());
    } else if (const std::vector<uint64_t> ids = SelectedIds(); !ids.empty()) {
        id = ids.front();
    }
    const ExchangeHistory::Entry* entry = m_history.Find(id);
    if (entry == nullptr) {
        m_shownId = 0;
        m_requestPane->SetText({});
        m_answerPane->Clear();
    } else if (entry->id != m_shownId) {
        m_shownId = entry->id;
        ShowAnswerBytes(*m_requestPane, SharedBytes(entry->record.request));
        m_answerPane->Show(entry->record.answer);
    }
    UpdateActions();
}

void CHistoryDlg::HistoryChanged() {
    m_model->Refresh();
    m_countLabel->setText(QString::fromStdString(
        AfxFormatString(IDS_HISTORY_COUNT, {std::to_string(m_history.Entries().size()),
                                            std::to_string(m_history.Dropped())})));
    ShowSelected();
}

void CHistoryDlg::UpdateActions() {
    const size_t selected = SelectedIds().size();
    const bool one = Shown() != nullptr;
    // Both go through the main window's exchange and fields, which a running request holds.
    const bool idle = !m_running;
    m_resendButton->setEnabled(one && idle);
    m_toBodyButton->setEnabled(one && idle);
    m_saveButton->setEnabled(one && !Shown()->answer.View().empty());
    m_compareButton->setEnabled(selected == 2);
    m_deleteButton->setEnabled(selected > 0);
    m_clearButton->setEnabled(!m_history.Entries().empty());
    const QList<QAction*> items = m_list->actions();
    const QPushButton* buttons[] = {m_resendButton, m_toBodyButton, m_saveButton, m_compareButton,
                                    m_deleteButton};
    for (qsizetype i = 0; i < items.size() && i < qsizetype(std::size(buttons)); ++i) {
        items[i]->setEnabled(buttons[i]->isEnabled());
    }
}

void CHistoryDlg::SetRequestRunning(bool running) {
    m_running = running;
    UpdateActions();
}

void CHistoryDlg::OnResend() {
    if (const ExchangeRecord* record = Shown()) {
        // The send adds a record, which may push this one out: it goes as a copy.
        const ExchangeRecord sent = *record;
        emit sendAgainRequested(sent);
    }
}

void CHistoryDlg::OnPutIntoBody() {
    if (const ExchangeRecord* record = Shown()) {
        emit putIntoBodyRequested(*record);
    }
}

void CHistoryDlg::OnSaveAnswer() {
    m_answerPane->Save();
}

void CHistoryDlg::OnCompare() {
    const std::vector<uint64_t> ids = SelectedIds();
    if (ids.size() != 2) {
        return;
    }
    // Newest first in the list: the older one goes left.
    const ExchangeHistory::Entry* older = m_history.Find(ids[1]);
    const ExchangeHistory::Entry* newer = m_history.Find(ids[0]);
    if (older == nullptr || newer == nullptr) {
        return;
    }
    m_compare = std::make_unique<CCompareDlg>(older->record, newer->record, this);
    m_compare->Create();
    // A window of this one's own, so that the main window's modality leaves it usable.
    m_compare->setParent(this, m_compare->windowFlags());
    m_compare->show();
}

void CHistoryDlg::OnDelete() {
    const std::vector<uint64_t> ids = SelectedIds();
    if (ids.empty()) {
        return;
    }
    // The row after the last one deleted becomes the current one.
    const int next = m_model->RowOf(ids.back()) + 1;
    const uint64_t nextId = m_model->IdAt(next);
    m_history.Remove(ids);
    const int row = nextId != 0 ? m_model->RowOf(nextId) : m_model->rowCount() - 1;
    if (row >= 0) {
        m_list->setCurrentIndex(m_model->index(row, 0));
    }
}

void CHistoryDlg::OnClearAll() {
    m_history.Clear();
}
