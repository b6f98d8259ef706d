#include "comparedlg.h"

#include "answerpane.h"
#include "historymodel.h"
#include "panesetting.h"
#include "ui_comparedlg.h"
#include "windowfit.h"

#include <QKeyEvent>
#include <QScrollBar>
#include <QShortcut>

#include <algorithm>
#include <chrono>

namespace {

// Faint for the lines, stronger for the characters: removed on the left, added on the right.
// Translucent, so that they read on light and dark palettes alike.
constexpr int kLineAlpha = 45;
constexpr int kCharAlpha = 120;
const QColor kLeftColor(220, 40, 40);
const QColor kRightColor(30, 160, 60);
// Lines shown above a change moved to, for its context.
constexpr int kLinesAbove = 2;
// The window's first size, in average characters and lines of its font.
constexpr int kWidthChars = 155;
constexpr int kHeightLines = 52;
// Past this the characters of changed lines are left uncompared: two 1 MiB answers that
// differ on every other line take seconds for them.
constexpr auto kCharactersTime = std::chrono::milliseconds(500);

QColor WithAlpha(QColor color, int alpha) {
    color.setAlpha(alpha);
    return color;
}

// A side as its pane takes it, made on the worker: the text's conversion and the tints of a
// 1 MiB answer would hold the window for a frame or more.
struct ShownSide {
    QString text;
    std::vector<TextView::LineTint> lines;
    std::vector<TextView::RunTint> runs;
};

ShownSide ShownOf(const CompareSide& side, const std::vector<CompareChange>& changes,
                  LineRun CompareChange::*run, const QColor& color) {
    ShownSide shown{QString::fromStdString(side.text), {}, {}};
    std::vector<TextView::LineTint>& lines = shown.lines;
    for (const CompareChange& change : changes) {
        if ((change.*run).count > 0) {
            lines.push_back(
                {(change.*run).first, (change.*run).count, WithAlpha(color, kLineAlpha)});
        }
    }
    shown.runs.reserve(side.changedChars.size());
    for (const TextRange& chars : side.changedChars) {
        shown.runs.push_back({chars, WithAlpha(color, kCharAlpha)});
    }
    return shown;
}

void ShowSide(TextView& pane, const CompareSide& side, ShownSide& shown) {
    pane.SetText(shown.text, side.escapes);
    pane.SetTints(std::move(shown.lines), std::move(shown.runs));
}

void Reveal(TextView& pane, const CompareSide& side, LineRun run) {
    pane.verticalScrollBar()->setValue(std::max(0, run.first - kLinesAbove));
    const int line = std::min(run.first, static_cast<int>(side.lineStarts.size()) - 1);
    if (line >= 0) {
        pane.Select(side.lineStarts[static_cast<size_t>(line)],
                    side.lineStarts[static_cast<size_t>(line)]);
    }
}

} // namespace

struct ShownComparison {
    AnswerComparison comparison;
    ShownSide left;
    ShownSide right;
};

CCompareDlg::CCompareDlg(const ExchangeRecord& left, const ExchangeRecord& right, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::CCompareDlg>()), m_left(left.Kept()),
      m_right(right.Kept()) {
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    constexpr auto started = static_cast<size_t>(HistoryColumn::Started);
    setWindowTitle(tr("비교 - %1 / %2")
                       .arg(QString::fromStdString(HistoryRowTexts(m_left)[started]),
                            QString::fromStdString(HistoryRowTexts(m_right)[started])));
    FitToScreen(*this, kWidthChars, kHeightLines);

    connect(ui->ignoreBox, &QCheckBox::toggled, this, &CCompareDlg::OnToggle);
    connect(ui->requestsBox, &QCheckBox::toggled, this, &CCompareDlg::OnToggle);
    connect(ui->previousButton, &QPushButton::clicked, this, &CCompareDlg::OnPreviousChange);
    connect(ui->nextButton, &QPushButton::clicked, this, &CCompareDlg::OnNextChange);
    connect(ui->closeButton, &QPushButton::clicked, this, &CCompareDlg::close);
    connect(ui->cancelButton, &QPushButton::clicked, this, &CCompareDlg::OnCancel);
    auto* next = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Down), this);
    connect(next, &QShortcut::activated, this, &CCompareDlg::OnNextChange);
    auto* previous = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Up), this);
    connect(previous, &QShortcut::activated, this, &CCompareDlg::OnPreviousChange);
    // The answer pane's reading, followed while the window is open.
    connect(&AnswerPane::EucKrSetting(), &PaneSetting::Changed, this, &CCompareDlg::Compare);
    Compare();
}

CCompareDlg::~CCompareDlg() {
    EndWorker();
}

// A diff under way is not stopped: the wait is at most one of its diffs, a few hundred
// milliseconds for the largest.
void CCompareDlg::EndWorker() {
    if (m_worker.joinable()) {
        m_cancel = true;
        m_worker.join();
    }
}

void CCompareDlg::OnCancel() {
    m_cancel = true;
    m_again = false;
}

void CCompareDlg::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Cancel) && IsComparing()) {
        OnCancel();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CCompareDlg::closeEvent(QCloseEvent* event) {
    EndWorker();
    QDialog::closeEvent(event);
}

void CCompareDlg::OnToggle() {
    Compare();
}

void CCompareDlg::Compare() {
    if (IsComparing()) {
        m_cancel = true;
        m_again = true;
        return;
    }
    m_cancel = false;
    m_again = false;
    const bool requests = ui->requestsBox->isChecked();
    // The records are the window's own and stay as they are while the worker reads them.
    const std::string_view left =
        requests ? std::string_view(m_left.request) : m_left.answer.View();
    const std::string_view right =
        requests ? std::string_view(m_right.request) : m_right.answer.View();
    const CompareOptions options{
        .ignoreChangingHeaders = ui->ignoreBox->isChecked(),
        .encoding = AnswerPane::EucKrSetting().On() ? AnswerEncoding::Cp949 : AnswerEncoding::Utf8};
    const CompareBounds bounds{.deadline = std::chrono::steady_clock::now() + kCharactersTime,
                               .cancel = &m_cancel};
    ui->summaryEdit->setText(tr("비교 중..."));
    ui->cancelButton->setVisible(true);
    m_worker = std::thread([this, left, right, options, bounds] {
        auto done = std::make_shared<ShownComparison>();
        done->comparison = CompareAnswers(left, right, options, bounds);
        if (!done->comparison.cancelled) {
            const std::vector<CompareChange>& changes = done->comparison.changes;
            done->left = ShownOf(done->comparison.left, changes, &CompareChange::left, kLeftColor);
            done->right =
                ShownOf(done->comparison.right, changes, &CompareChange::right, kRightColor);
        }
        // Delivered only while the window lives; it waits for this thread before it goes.
        QMetaObject::invokeMethod(
            this, [this, done] { OnCompared(done); }, Qt::QueuedConnection);
    });
}

void CCompareDlg::OnCompared(const std::shared_ptr<ShownComparison>& done) {
    m_worker.join();
    if (m_again) {
        Compare();
        return;
    }
    ui->cancelButton->setVisible(false);
    m_current = -1;
    if (done->comparison.cancelled) {
        m_comparison = {};
        ui->leftPane->SetText({});
        ui->rightPane->SetText({});
        ui->summaryEdit->setText(tr("비교를 취소함"));
        emit Compared();
        return;
    }
    m_comparison = std::move(done->comparison);
    ShowSide(*ui->leftPane, m_comparison.left, done->left);
    ShowSide(*ui->rightPane, m_comparison.right, done->right);
    QString summary = m_comparison.changes.empty()
                          ? tr("두 쪽이 같음")
                          : tr("다른 줄 %1개 · 다른 바이트 %2개 · 변경 %3곳")
                                .arg(QString::number(m_comparison.changedLines),
                                     QString::number(m_comparison.changedBytes),
                                     QString::number(m_comparison.changes.size()));
    if (m_comparison.hex) {
        summary += tr(" · 16진수로 비교");
    }
    if (m_comparison.level == CompareLevel::Lines) {
        summary += tr(" · 줄 단위로 비교");
    } else if (m_comparison.level == CompareLevel::Blocks) {
        summary += tr(" · 블록 단위로 비교");
    }
    ui->summaryEdit->setText(summary);
    ui->summaryEdit->setCursorPosition(0);
    emit Compared();
}

void CCompareDlg::MoveTo(int change) {
    if (m_comparison.changes.empty()) {
        return;
    }
    m_current = std::clamp(change, 0, static_cast<int>(m_comparison.changes.size()) - 1);
    const CompareChange& at = m_comparison.changes[static_cast<size_t>(m_current)];
    Reveal(*ui->leftPane, m_comparison.left, at.left);
    Reveal(*ui->rightPane, m_comparison.right, at.right);
}

void CCompareDlg::OnNextChange() {
    MoveTo(m_current + 1);
}

void CCompareDlg::OnPreviousChange() {
    MoveTo(m_current < 0 ? 0 : m_current - 1);
}
