#include "comparedlg.h"

#include "answerpane.h"
#include "historymodel.h"
#include "panesetting.h"
#include "ui_comparedlg.h"
#include "windowfit.h"

#include <QScrollBar>
#include <QShortcut>

#include <algorithm>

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

QColor WithAlpha(QColor color, int alpha) {
    color.setAlpha(alpha);
    return color;
}

void ShowSide(TextView& pane, const CompareSide& side, const std::vector<CompareChange>& changes,
              LineRun CompareChange::*run, const QColor& color) {
    pane.SetText(QString::fromStdString(side.text), side.escapes);
    std::vector<TextView::LineTint> lines;
    for (const CompareChange& change : changes) {
        if ((change.*run).count > 0) {
            lines.push_back(
                {(change.*run).first, (change.*run).count, WithAlpha(color, kLineAlpha)});
        }
    }
    std::vector<TextView::RunTint> runs;
    runs.reserve(side.changedChars.size());
    for (const TextRange& chars : side.changedChars) {
        runs.push_back({chars, WithAlpha(color, kCharAlpha)});
    }
    pane.SetTints(std::move(lines), std::move(runs));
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
    auto* next = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Down), this);
    connect(next, &QShortcut::activated, this, &CCompareDlg::OnNextChange);
    auto* previous = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Up), this);
    connect(previous, &QShortcut::activated, this, &CCompareDlg::OnPreviousChange);
    // The answer pane's reading, followed while the window is open.
    connect(&AnswerPane::EucKrSetting(), &PaneSetting::Changed, this, &CCompareDlg::Compare);
    Compare();
}

CCompareDlg::~CCompareDlg() = default;

void CCompareDlg::OnToggle() {
    Compare();
}

void CCompareDlg::Compare() {
    const bool requests = ui->requestsBox->isChecked();
    m_comparison =
        CompareAnswers(requests ? std::string_view(m_left.request) : m_left.answer.View(),
                       requests ? std::string_view(m_right.request) : m_right.answer.View(),
                       {.ignoreChangingHeaders = ui->ignoreBox->isChecked(),
                        .encoding = AnswerPane::EucKrSetting().On() ? AnswerEncoding::Cp949
                                                                    : AnswerEncoding::Utf8});
    m_current = -1;
    ShowSide(*ui->leftPane, m_comparison.left, m_comparison.changes, &CompareChange::left,
             kLeftColor);
    ShowSide(*ui->rightPane, m_comparison.right, m_comparison.changes, &CompareChange::right,
             kRightColor);
    QString summary = m_comparison.changes.empty()
                          ? tr("두 쪽이 같음")
                          : tr("다른 줄 %1개 · 다른 바이트 %2개 · 변경 %3곳")
                                .arg(QString::number(m_comparison.changedLines),
                                     QString::number(m_comparison.changedBytes),
                                     QString::number(m_comparison.changes.size()));
    if (m_comparison.hex) {
        summary += tr(" · 16진수로 비교");
    }
    ui->summaryEdit->setText(summary);
    ui->summaryEdit->setCursorPosition(0);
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
