#include "comparedlg.h"

#include "answerpane.h"
#include "historymodel.h"
#include "panesetting.h"
#include "resource.h"
#include "resourcescript.h"
#include "textview.h"

#include "lineedit.h"
#include <QCheckBox>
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

CCompareDlg::CCompareDlg(const ExchangeRecord& left, const ExchangeRecord& right, CWnd* parent)
    : CDialog(IDD_COMPARE, parent), m_left(left.Kept()), m_right(right.Kept()) {}

CCompareDlg::~CCompareDlg() = default;

const MessageMap* CCompareDlg::ThisMessageMap() {
    static constexpr MessageMapEntry entries[] = {
        msgmap::OnCommand<ID_COMPARE_NEXT, &CCompareDlg::OnNextChange>(),
        msgmap::OnCommand<ID_COMPARE_PREVIOUS, &CCompareDlg::OnPreviousChange>(),
        msgmap::OnCommand<IDC_COMPARE_IGNORE, &CCompareDlg::OnToggle>(),
        msgmap::OnCommand<IDC_COMPARE_REQUESTS, &CCompareDlg::OnToggle>(),
    };
    static const MessageMap map{&CDialog::ThisMessageMap, entries};
    return &map;
}

void CCompareDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_COMPARE_LEFT, m_leftPane);
    DDX_Control(pDX, IDC_COMPARE_RIGHT, m_rightPane);
    DDX_Control(pDX, IDC_COMPARE_SUMMARY, m_summary);
    DDX_Control(pDX, IDC_COMPARE_IGNORE, m_ignoreBox);
    DDX_Control(pDX, IDC_COMPARE_REQUESTS, m_requestsBox);
}

bool CCompareDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    setWindowTitle(QString::fromStdString(
        AfxFormatString(IDS_COMPARE_TITLE,
                        {HistoryRowTexts(m_left)[static_cast<size_t>(HistoryColumn::Started)],
                         HistoryRowTexts(m_right)[static_cast<size_t>(HistoryColumn::Started)]})));
    m_leftPane->setAccessibleName(QString::fromStdString(AfxLoadString(IDS_COMPARE_LEFT_NAME)));
    m_rightPane->setAccessibleName(QString::fromStdString(AfxLoadString(IDS_COMPARE_RIGHT_NAME)));
    using Move = void (CCompareDlg::*)();
    for (const std::pair<Qt::Key, Move>& keyAndMove :
         {std::pair<Qt::Key, Move>{Qt::Key_Down, &CCompareDlg::OnNextChange},
          std::pair<Qt::Key, Move>{Qt::Key_Up, &CCompareDlg::OnPreviousChange}}) {
        auto* shortcut = new QShortcut(QKeySequence(Qt::ALT | keyAndMove.first), this);
        const Move step = keyAndMove.second;
        connect(shortcut, &QShortcut::activated, this, [this, step] { (this->*step)(); });
    }
    // The answer pane's reading, followed while the window is open.
    connect(&AnswerPane::EucKrSetting(), &PaneSetting::Changed, this, [this] { Compare(); });
    Compare();
    return true;
}

void CCompareDlg::OnToggle() {
    Compare();
}

void CCompareDlg::Compare() {
    const bool requests = m_requestsBox->isChecked();
    m_comparison =
        CompareAnswers(requests ? std::string_view(m_left.request) : m_left.answer.View(),
                       requests ? std::string_view(m_right.request) : m_right.answer.View(),
                       {.ignoreChangingHeaders = m_ignoreBox->isChecked(),
                        .encoding = AnswerPane::EucKrSetting().On() ? AnswerEncoding::Cp949
                                                                    : AnswerEncoding::Utf8});
    m_current = -1;
    ShowSide(*m_leftPane, m_comparison.left, m_comparison.changes, &CompareChange::left,
             kLeftColor);
    ShowSide(*m_rightPane, m_comparison.right, m_comparison.changes, &CompareChange::right,
             kRightColor);
    std::string summary =
        m_comparison.changes.empty()
            ? AfxLoadString(IDS_COMPARE_SAME)
            : AfxFormatString(IDS_COMPARE_DIFFERENT, {std::to_string(m_comparison.changedLines),
                                                      std::to_string(m_comparison.changedBytes),
                                                      std::to_string(m_comparison.changes.size())});
    if (m_comparison.hex) {
        summary += AfxLoadString(IDS_COMPARE_HEX);
    }
    m_summary->setText(QString::fromStdString(summary));
    m_summary->setCursorPosition(0);
}

void CCompareDlg::MoveTo(int change) {
    if (m_comparison.changes.empty()) {
        return;
    }
    m_current = std::clamp(change, 0, static_cast<int>(m_comparison.changes.size()) - 1);
    const CompareChange& at = m_comparison.changes[static_cast<size_t>(m_current)];
    Reveal(*m_leftPane, m_comparison.left, at.left);
    Reveal(*m_rightPane, m_comparison.right, at.right);
}

void CCompareDlg::OnNextChange() {
    MoveTo(m_current + 1);
}

void CCompareDlg::OnPreviousChange() {
    MoveTo(m_current < 0 ? 0 : m_current - 1);
}
