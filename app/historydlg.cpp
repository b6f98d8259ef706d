/*
 * Shows the exchange history as a filtered list, with the request and answer of one record below
 * it and buttons that act on the selection. ShowSelected picks the record from the list and keeps
 * its id in m_shownId, and the actions on a single record look it up again through Shown. Changes
 * to the history arrive through the listener at HistoryChanged, which refreshes the model before
 * the selection is read again. ShowSelected ends in UpdateActions, which sets the buttons and the
 * row menu to match.
 */
#include "historydlg.h"

#include "answerpane.h"
#include "answerview.h"
#include "comparedlg.h"
#include "exchangehistory.h"
#include "historymodel.h"
#include "settings.h"
#include "ui_historydlg.h"
#include "windowfit.h"

#include <QAction>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QShortcut>

#include <algorithm>

namespace {

// The window's first size, in average characters and lines of its font; never past its screen.
constexpr int kWidthChars = 155;
constexpr int kHeightLines = 52;
// Room for what a column usually holds, in characters; the last one takes the rest.
constexpr int kColumnChars[] = {16, 36, 24, 28, 12, 9};
// The list and the panes share the height as the list's 160 to the panes' 203.
constexpr int kListShare = 160;
constexpr int kPanesShare = 203;

} // namespace

CHistoryDlg::CHistoryDlg(ExchangeHistory& history, QWidget* parent)
    : QWidget(parent, Qt::Window), ui(std::make_unique<Ui::CHistoryDlg>()), m_history(history) {
    ui->setupUi(this);
    m_model = new HistoryModel(m_history, this);
    // The model has to be set before the connections below, because setModel gives the list a new
    // selection model and the old one's signals would lead nowhere.
    ui->historyList->setModel(m_model);
    SizeColumns();
    ui->listSplitter->setSizes({kListShare, kPanesShare});
    m_answerPane = new AnswerPane(*ui->answerPane);

    connect(ui->filterEdit, &LineEdit::textChanged, this, &CHistoryDlg::OnFilterChanged);
    connect(ui->historyList->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &CHistoryDlg::ShowSelected);
    // The current row can move without the selection changing, and ShowSelected prefers the
    // current row, so both signals are needed.
    connect(ui->historyList->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &CHistoryDlg::ShowSelected);
    // A model reset clears the selection without a selection signal, so the panes would otherwise
    // keep showing the old record.
    connect(m_model, &QAbstractItemModel::modelReset, this, &CHistoryDlg::ShowSelected);
    connect(ui->resendButton, &QPushButton::clicked, this, &CHistoryDlg::OnResend);
    connect(ui->toBodyButton, &QPushButton::clicked, this, &CHistoryDlg::OnPutIntoBody);
    connect(ui->saveAnswerButton, &QPushButton::clicked, this, &CHistoryDlg::OnSaveAnswer);
    connect(ui->compareButton, &QPushButton::clicked, this, &CHistoryDlg::OnCompare);
    connect(ui->deleteButton, &QPushButton::clicked, this, &CHistoryDlg::OnDelete);
    connect(ui->clearButton, &QPushButton::clicked, this, &CHistoryDlg::OnClearAll);
    m_history.SetListener([this] { HistoryChanged(); });

    // The main Enter key and the keypad's are two keys to Qt, so each gets a shortcut.
    for (auto key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* resend = new QShortcut(QKeySequence(Qt::CTRL | key), this);
        connect(resend, &QShortcut::activated, this, &CHistoryDlg::OnResend);
    }
    AddRowMenu();
    // Called by hand for the first state of the label, panes and buttons; it comes after
    // AddRowMenu so that the menu's items are set too.
    HistoryChanged();
    if (!RestoreWindowPlace(*this, QStringLiteral("history"))) {
        FitToScreen(*this, kWidthChars, kHeightLines);
    }
    ui->historyList->setFocus();
    if (m_model->rowCount() > 0) {
        // Making the first row current selects it, which brings its record into the panes through
        // the connections above.
        ui->historyList->setCurrentIndex(m_model->index(0, 0));
    }
}

CHistoryDlg::~CHistoryDlg() {
    // The listener holds this window's pointer and the history is only referenced here, so a
    // listener left behind would be called on a destroyed window.
    m_history.SetListener({});
}

void CHistoryDlg::SizeColumns() {
    QHeaderView* header = ui->historyList->header();
    header->setStretchLastSection(true);
    header->setSectionResizeMode(QHeaderView::Interactive);
    const int charWidth = ui->historyList->fontMetrics().averageCharWidth();
    for (int column = 0; column < static_cast<int>(std::size(kColumnChars)); ++column) {
        header->resizeSection(column, kColumnChars[column] * charWidth);
    }
}

// The order matters: AddRowMenu adds one action for each button in this order, and UpdateActions
// pairs the two by index. An action added to the list ahead of them would shift the pairs.
std::vector<QPushButton*> CHistoryDlg::RowMenuButtons() const {
    return {ui->resendButton, ui->toBodyButton, ui->saveAnswerButton, ui->compareButton,
            ui->deleteButton};
}

void CHistoryDlg::AddRowMenu() {
    // The row's menu holds the buttons' actions that fit a row; Delete works on the list.
    for (QPushButton* button : RowMenuButtons()) {
        const bool isDelete = button == ui->deleteButton;
        // In a menu the text after the tab is shown in the shortcut column.
        auto* item = new QAction(isDelete ? tr("지우기\tDel") : button->text(), ui->historyList);
        if (isDelete) {
            item->setShortcut(QKeySequence::Delete);
            item->setShortcutContext(Qt::WidgetShortcut);
        }
        item->setEnabled(button->isEnabled());
        // The item clicks its button instead of calling the slot, so both take the same path and a
        // disabled button does nothing.
        connect(item, &QAction::triggered, button, &QPushButton::click);
        ui->historyList->addAction(item);
    }
}

std::vector<uint64_t> CHistoryDlg::SelectedIds() const {
    std::vector<int> rows;
    for (const QModelIndex& index : ui->historyList->selectionModel()->selectedRows()) {
        rows.push_back(index.row());
    }
    // The selection model gives rows in no promised order. Sorted, the ids run from the top of the
    // list down, which OnCompare needs to tell newer from older and OnDelete to find the lowest
    // row.
    std::sort(rows.begin(), rows.end());
    std::vector<uint64_t> ids;
    for (int row : rows) {
        ids.push_back(m_model->IdAt(row));
    }
    return ids;
}

// The record is looked up on each call because the history may have dropped it since; the pointer
// should not be kept across a change to the history.
const ExchangeRecord* CHistoryDlg::Shown() const {
    const ExchangeHistory::Entry* entry = m_history.Find(m_shownId);
    return entry != nullptr ? &entry->record : nullptr;
}

CCompareDlg* CHistoryDlg::CompareWindow() const {
    return m_compare;
}

void CHistoryDlg::OnFilterChanged(const QString& filter) {
    m_model->SetFilter(filter);
    ShowSelected();
}

void CHistoryDlg::ShowSelected() {
    // The current row when it is selected, else the first selected one.
    const QModelIndex current = ui->historyList->currentIndex();
    uint64_t id = 0;
    // Ctrl+click can take a row out of the selection and still leave it current, so being current
    // is not enough.
    if (current.isValid() && ui->historyList->selectionModel()->isRowSelected(current.row(), {})) {
        id = m_model->IdAt(current.row());
    } else if (const std::vector<uint64_t> ids = SelectedIds(); !ids.empty()) {
        id = ids.front();
    }
    const ExchangeHistory::Entry* entry = m_history.Find(id);
    if (entry == nullptr) {
        // An id of 0 stands for no record shown.
        m_shownId = 0;
        ui->requestPane->SetText({});
        m_answerPane->Clear();
    } else if (entry->id != m_shownId) {
        // Reached only when another record is to be shown. The same one is left alone, so a new
        // record arriving in the history does not reload the panes while the user reads them.
        m_shownId = entry->id;
        ShowAnswerBytes(*ui->requestPane, SharedBytes(entry->record.request));
        m_answerPane->Show(entry->record.answer);
    }
    UpdateActions();
}

void CHistoryDlg::HistoryChanged() {
    // The model comes first, because ShowSelected below turns rows into ids through it.
    m_model->Refresh();
    ui->countLabel->setText(tr("기록 %1개 · 한도를 넘어 지운 기록 %2개")
                                .arg(QString::number(m_history.Entries().size()),
                                     QString::number(m_history.Dropped())));
    ShowSelected();
}

void CHistoryDlg::UpdateActions() {
    const size_t selected = SelectedIds().size();
    const bool one = Shown() != nullptr;
    ui->resendButton->setEnabled(one && !m_requestRunning);
    ui->toBodyButton->setEnabled(one && !m_requestRunning);
    // The test of one has to come first, as Shown gives null without a record.
    ui->saveAnswerButton->setEnabled(one && !Shown()->answer.View().empty());
    ui->compareButton->setEnabled(selected == 2);
    ui->deleteButton->setEnabled(selected > 0);
    ui->clearButton->setEnabled(!m_history.Entries().empty());
    const QList<QAction*> items = ui->historyList->actions();
    const std::vector<QPushButton*> buttons = RowMenuButtons();
    for (size_t i = 0; i < buttons.size() && i < static_cast<size_t>(items.size()); ++i) {
        items[static_cast<qsizetype>(i)]->setEnabled(buttons[i]->isEnabled());
    }
}

void CHistoryDlg::SetRequestRunning(bool running) {
    // The flag is kept because UpdateActions also runs on each change of selection, which would
    // otherwise enable resending in the middle of a request.
    m_requestRunning = running;
    UpdateActions();
}

// A window that closes is hidden too, so this one place keeps its position either way.
void CHistoryDlg::hideEvent(QHideEvent* event) {
    KeepWindowPlace(*this, QStringLiteral("history"));
    QWidget::hideEvent(event);
}

void CHistoryDlg::keyPressEvent(QKeyEvent* event) {
    // Esc closes the window, as a dialog's does, when the focused control leaves it.
    if (event->key() == Qt::Key_Escape &&
        (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void CHistoryDlg::OnResend() {
    if (const ExchangeRecord* record = Shown()) {
        // The send adds a record, which may push this one out: it goes as a copy.
        const ExchangeRecord sent = *record;
        // The receiver gets the local copy, which lives until emit returns when the connection is
        // direct.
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
    // One compare at a time: the new one takes the old one's place.
    if (m_compare != nullptr) {
        m_compare->close();
    }
    m_compare = new CCompareDlg(older->record, newer->record, this);
    m_compare->show();
}

void CHistoryDlg::OnDelete() {
    const std::vector<uint64_t> ids = SelectedIds();
    if (ids.empty()) {
        return;
    }
    // The row after the last one deleted becomes the current one.
    const int next = m_model->RowOf(ids.back()) + 1;
    // The id is taken before the removal because the rows shift: with rows 2 and 3 deleted, the
    // record from row 4 is found on row 2 afterwards.
    const uint64_t nextId = m_model->IdAt(next);
    m_history.Remove(ids);
    // An id of 0 means that there was no row below the deleted ones, so the new last row is taken.
    // In an emptied list that is -1, and no row is made current.
    const int row = nextId != 0 ? m_model->RowOf(nextId) : m_model->rowCount() - 1;
    if (row >= 0) {
        ui->historyList->setCurrentIndex(m_model->index(row, 0));
    }
}

void CHistoryDlg::OnClearAll() {
    // Nothing is refreshed here, as the window follows the history through its listener.
    m_history.Clear();
}
