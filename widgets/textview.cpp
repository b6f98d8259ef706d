#include "textview.h"

#include "panefont.h"
#include "panemenu.h"
#include "panesetting.h"
#include "textmodel.h"
#include "textviewaccessible.h"
#include "viewinput.h"

#include <QAccessible>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>
#include <QScrollBar>
#include <QTextLayout>
#include <QtMath>

namespace {

// The longest piece drawn in one call; only the pieces in sight are shaped.
constexpr int kRunLength = 64;
constexpr int kHorizontalStep = 20;
// At most this much of one line is drawn past its first visible character: characters of
// no width never move the pen, and a line of them would otherwise be drawn whole.
constexpr int kMaxUnitsPerLine = 4096;

constexpr int kMarkFillAlpha = 28;
constexpr int kMarkEdgeAlpha = 110;

bool IsWordCharacter(QChar c) {
    return c.isLetterOrNumber() || c == u'_';
}

} // namespace

TextView::TextView(QWidget* parent)
    : QAbstractScrollArea(parent), m_model(std::make_unique<TextModel>()),
      m_drag(*this, [this](QPoint point) {
          m_position = PositionAt(point);
          viewport()->update();
      }) {
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    viewport()->setCursor(Qt::IBeamCursor);
    TextViewAccessible::Install();
    ApplyFont();
    FollowFixedFontSetting(*this);
    connect(&PaneSetting::LineEnds(), &PaneSetting::Changed, this, [this] { RemakeText(); });
}

TextView::~TextView() = default;

void TextView::SetText(const QString& text, const std::vector<TextRange>& marks) {
    m_source = nullptr;
    m_stale = false;
    ApplyText(WithMarks(text, marks));
}

void TextView::SetTextSource(std::function<MarkedText(bool showLineEnds)> source) {
    m_source = std::move(source);
    if (m_held) {
        m_stale = true;
        ApplyText({});
        return;
    }
    ApplyText(m_source(PaneSetting::LineEnds().On()));
}

void TextView::HoldText(bool hold) {
    m_held = hold;
    if (!hold && m_stale) {
        RemakeText();
    }
}

void TextView::RemakeText() {
    if (!m_source) {
        return;
    }
    if (m_held) {
        m_stale = true;
        return;
    }
    m_stale = false;
    // The marks stay on their lines, so the view stays there too.
    const int top = verticalScrollBar()->value();
    ApplyText(m_source(PaneSetting::LineEnds().On()));
    verticalScrollBar()->setValue(top);
}

void TextView::SetTints(std::vector<LineTint> lines, std::vector<RunTint> runs) {
    m_lineTints = std::move(lines);
    m_runTints = std::move(runs);
    viewport()->update();
}

void TextView::ApplyText(MarkedText text) {
    m_lineTints.clear();
    m_runTints.clear();
    // Escaped bytes are written out only for a reader that asks.
    const bool told = QAccessible::isActive();
    const QString previous = told ? m_model->Text() : QString();
    m_model->SetText(std::move(text));
    if (told) {
        QAccessibleTextUpdateEvent update(this, 0, previous, m_model->Text());
        QAccessible::updateAccessibility(&update);
    }
    m_anchor = m_position = 0;
    m_selecting = false;
    m_drag.Stop();
    UpdateScrollBars();
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    viewport()->update();
}

void TextView::ReplaceText(const QString& text) {
    m_lineTints.clear();
    m_runTints.clear();
    const int left = horizontalScrollBar()->value();
    m_model->SetText(text);
    m_anchor = std::min(m_anchor, m_model->Size());
    m_position = std::min(m_position, m_model->Size());
    // A new text forgets its measures, and a range made from none would pull the view back
    // to the left at every key; the paint measures these lines anyway.
    MeasureLinesInSight();
    UpdateScrollBars();
    horizontalScrollBar()->setValue(left);
    viewport()->update();
}

QString TextView::Text() const {
    return m_model->Text();
}

int TextView::Size() const {
    return m_model->Size();
}

QString TextView::Mid(int position, int length) const {
    return m_model->Mid(position, length);
}

std::vector<TextRange> TextView::Marks() const {
    return m_model->Marks(0, m_model->Size());
}

int TextView::LineCount() const {
    return m_model->LineCount();
}

int TextView::LineHeight() const {
    return m_model->LineHeight();
}

QString TextView::SelectedText() const {
    return m_model->Mid(SelectionStart(), SelectionEnd() - SelectionStart());
}

void TextView::Select(int anchor, int position) {
    const int size = m_model->Size();
    m_anchor = std::clamp(anchor, 0, size);
    m_position = std::clamp(position, 0, size);
    viewport()->update();
}

void TextView::SelectAll() {
    Select(0, m_model->Size());
    OfferSelection();
}

void TextView::Copy() const {
    if (m_anchor != m_position) {
        QGuiApplication::clipboard()->setText(SelectedText());
    }
}

int TextView::PositionAt(QPoint point) const {
    const int row = static_cast<int>(std::floor(qreal(point.y() - m_top) / LineHeight()));
    const int line = std::clamp(verticalScrollBar()->value() + row, 0, LineCount() - 1);
    return m_model->IndexAtX(line, point.x() - Left());
}

int TextView::CharacterAt(QPoint point) const {
    const qreal y = point.y() - m_top;
    const qreal x = point.x() - Left();
    const int line =
        y < 0 ? -1 : verticalScrollBar()->value() + static_cast<int>(std::floor(y / LineHeight()));
    if (line < 0 || line >= LineCount() || x < 0) {
        return -1;
    }
    // The nearest boundary is the character's left edge or its right.
    const int start = m_model->LineStart(line);
    int at = m_model->IndexAtX(line, x);
    if (at > start && m_model->XOf(at) > x) {
        --at;
        if (at > start && m_model->NextCharacter(at - 1) == at + 1) {
            --at;
        }
    }
    if (at >= m_model->LineEnd(line)) {
        return -1;
    }
    return x < m_model->XOf(m_model->NextCharacter(at)) ? at : -1;
}

QPointF TextView::PointOf(int position) const {
    position = std::clamp(position, 0, m_model->Size());
    const int line = m_model->LineOf(position);
    return {Left() + m_model->XOf(position),
            qreal(m_top + (line - verticalScrollBar()->value()) * LineHeight())};
}

qreal TextView::Left() const {
    return kMargin - horizontalScrollBar()->value();
}

int TextView::VisibleLines() const {
    return std::max(1, (viewport()->height() - 2 * m_top) / LineHeight());
}

void TextView::MeasureLinesInSight() const {
    const int first = verticalScrollBar()->value();
    const int rows = viewport()->height() / LineHeight() + 2;
    for (int row = 0; row < rows && first + row < LineCount(); ++row) {
        m_model->LineWidth(first + row);
    }
}

void TextView::WidenRangeToMeasures() {
    if (m_model->Widest() != m_rangeWidest) {
        UpdateScrollBars();
    }
}

void TextView::UpdateScrollBars() {
    const int visible = VisibleLines();
    QScrollBar* vertical = verticalScrollBar();
    vertical->setRange(0, std::max(0, LineCount() - visible));
    vertical->setPageStep(visible);
    vertical->setSingleStep(1);

    // Room for the selected line break after the widest line.
    m_rangeWidest = m_model->Widest();
    const int width = qCeil(m_rangeWidest + m_model->SpaceWidth()) + 2 * kMargin;
    QScrollBar* horizontal = horizontalScrollBar();
    horizontal->setRange(0, std::max(0, width - viewport()->width()));
    horizontal->setPageStep(viewport()->width());
    horizontal->setSingleStep(kHorizontalStep);
}

void TextView::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(viewport());
    painter.setFont(m_model->DrawingFont());
    painter.setLayoutDirection(Qt::LeftToRight);
    const int first = verticalScrollBar()->value();
    const int rows = viewport()->height() / LineHeight() + 2;
    // A line in sight may be wider than any measured so far (here, or by a hit test).
    MeasureLinesInSight();
    WidenRangeToMeasures();
    for (int row = 0; row < rows && first + row < LineCount(); ++row) {
        PaintTints(painter, first + row, m_top + row * LineHeight());
        PaintLine(painter, first + row, m_top + row * LineHeight());
    }
}

void TextView::PaintTints(QPainter& painter, int line, qreal top) const {
    // A compare of two binary answers tints tens of thousands of lines: found by halving.
    const auto lines = std::partition_point(m_lineTints.begin(), m_lineTints.end(),
                                            [line](const LineTint& t) { return t.first <= line; });
    if (lines != m_lineTints.begin() && std::prev(lines)->first + std::prev(lines)->count > line) {
        painter.fillRect(QRectF(0, top, viewport()->width(), LineHeight()),
                         std::prev(lines)->color);
    }
    const int start = m_model->LineStart(line);
    const int end = m_model->LineEnd(line);
    auto run =
        std::partition_point(m_runTints.begin(), m_runTints.end(), [start](const RunTint& t) {
            return t.range.start + t.range.length <= start;
        });
    for (; run != m_runTints.end() && run->range.start < end; ++run) {
        const qreal from = m_model->XOf(std::max(run->range.start, start));
        const qreal to = m_model->XOf(std::min(run->range.start + run->range.length, end));
        painter.fillRect(QRectF(Left() + from, top, to - from, LineHeight()), run->color);
    }
}

// Marked runs: their own colour over a faint box.
QColor TextView::MarkColor(const QPalette& palette) {
    return palette.color(QPalette::Link);
}

void TextView::PaintMarkBox(QPainter& painter, const QPalette& palette, const QRectF& box) {
    QColor color = MarkColor(palette);
    color.setAlpha(kMarkFillAlpha);
    painter.fillRect(box, color);
    color.setAlpha(kMarkEdgeAlpha);
    // The edge as four fills: a stroked outline costs Qt's raster engine a round trip to its
    // thread pool for every box, and a binary answer shows a thousand of them at once.
    const QRect edge = box.adjusted(0.5, 1.5, -0.5, -0.5).toRect();
    painter.fillRect(QRect(edge.left(), edge.top(), edge.width(), 1), color);
    painter.fillRect(QRect(edge.left(), edge.bottom(), edge.width(), 1), color);
    painter.fillRect(QRect(edge.left(), edge.top() + 1, 1, edge.height() - 2), color);
    painter.fillRect(QRect(edge.right(), edge.top() + 1, 1, edge.height() - 2), color);
}

bool TextView::SelectionMeets(int start, int end) const {
    return SelectionStart() < SelectionEnd() && SelectionStart() <= end && SelectionEnd() > start;
}

void TextView::PaintShapedLine(QPainter& painter, int line, qreal top) const {
    const QTextLayout& layout = *m_model->ShapedLayout(line);
    const QTextLine textLine = layout.lineAt(0);
    const int start = m_model->LineStart(line);
    const int end = m_model->LineEnd(line);
    // Only what is within the viewport's width shows: a line wholly left of it draws nothing,
    // and marks past either side are left out. The margin keeps their cut edges, and any ink
    // that overhangs a glyph's advance, out of sight.
    const qreal margin = LineHeight();
    const qreal shownFrom = -Left() - margin;
    const qreal shownTo = viewport()->width() - Left() + margin;
    if (textLine.naturalTextWidth() + m_model->SpaceWidth() < shownFrom) {
        return;
    }
    QList<QTextLayout::FormatRange> selections;
    if (SelectionMeets(start, end)) {
        QTextLayout::FormatRange range;
        range.start = std::max(SelectionStart(), start) - start;
        range.length = std::min(SelectionEnd(), end) - start - range.start;
        range.start += TextModel::kShapedLead;
        range.format.setBackground(palette().brush(QPalette::Highlight));
        range.format.setForeground(palette().brush(QPalette::HighlightedText));
        selections.append(range);
        if (SelectionEnd() > end) {
            const qreal x = Left() + textLine.naturalTextWidth();
            painter.fillRect(QRectF(x, top, m_model->SpaceWidth(), LineHeight()),
                             palette().brush(QPalette::Highlight));
        }
    }
    // A format range per mark would make Qt split the line's items at every one of them on
    // every paint; the line is drawn twice instead, clipped outside and inside the marks.
    QRegion marked;
    const auto cursorAt = [&](qreal x) {
        return start + std::clamp(textLine.xToCursor(x) - TextModel::kShapedLead, 0, end - start);
    };
    for (const TextRange& mark : m_model->Marks(cursorAt(shownFrom), cursorAt(shownTo))) {
        const qreal from = textLine.cursorToX(mark.start - start + TextModel::kShapedLead);
        const qreal to =
            textLine.cursorToX(mark.start + mark.length - start + TextModel::kShapedLead);
        const QRectF box(Left() + from, top, to - from, LineHeight());
        PaintMarkBox(painter, palette(), box);
        marked += box.toAlignedRect();
    }
    const QPointF origin(Left(), top);
    painter.setPen(palette().color(QPalette::Text));
    if (marked.isEmpty()) {
        layout.draw(&painter, origin, selections);
        return;
    }
    const QRect row(0, qFloor(top), viewport()->width(), LineHeight() + 1);
    painter.save();
    painter.setClipRegion(QRegion(row) - marked);
    layout.draw(&painter, origin, selections);
    painter.setClipRegion(marked);
    painter.setPen(MarkColor(palette()));
    layout.draw(&painter, origin, selections);
    painter.restore();
}

// Pieces of one colour, drawn after the boxes of the marks under them.
struct TextView::Run {
    int start;
    int end;
    qreal x;
    bool selected;
    bool marked;
};

// What a plain line draws of itself in sight: its runs, and its marks' boxes as spans of x
// from the line's start.
struct TextView::LinePieces {
    std::vector<Run> runs;
    std::vector<std::pair<qreal, qreal>> boxes;
};

// Cuts a line into runs as its characters come, left to right: a run ends where the selection
// or a mark starts or stops, after kRunLength characters, and at a tab. A mark's box goes on
// over every run the mark covers.
class TextView::RunCutter {
public:
    RunCutter(int index, qreal x, bool selected, bool marked)
        : m_run{index, index, x, selected, marked}, m_boxX(x) {}

    // The character at index, at x, is next.
    void Take(int index, qreal x, bool selected, bool marked) {
        if (selected == m_run.selected && marked == m_run.marked &&
            index - m_run.start < kRunLength) {
            return;
        }
        if (marked && m_run.marked) {
            EndRun(index);
        } else {
            EndRunAndBox(index, x);
            m_boxX = x;
        }
        m_run = {index, index, x, selected, marked};
    }

    // A tab is only a gap: the run after it starts at the next stop.
    void SkipTab(int index, qreal next) {
        EndRun(index);
        m_run = {index + 1, index + 1, next, m_run.selected, m_run.marked};
    }

    // The pieces, once the characters in sight end at index and x.
    LinePieces Finish(int index, qreal x) {
        EndRunAndBox(index, x);
        return std::move(m_pieces);
    }

private:
    void EndRun(int index) {
        if (index > m_run.start) {
            m_run.end = index;
            m_pieces.runs.push_back(m_run);
        }
    }

    void EndRunAndBox(int index, qreal x) {
        EndRun(index);
        if (m_run.marked && x > m_boxX) {
            m_pieces.boxes.emplace_back(m_boxX, x);
        }
    }

    LinePieces m_pieces;
    Run m_run;
    qreal m_boxX;
};

void TextView::PaintLine(QPainter& painter, int line, qreal top) const {
    if (m_model->ShapedLayout(line) != nullptr) {
        PaintShapedLine(painter, line, top);
        return;
    }
    PaintPlainSelection(painter, line, top);
    DrawPieces(painter, CutPlainLine(line), top);
}

void TextView::PaintPlainSelection(QPainter& painter, int line, qreal top) const {
    const int start = m_model->LineStart(line);
    const int end = m_model->LineEnd(line);
    if (!SelectionMeets(start, end)) {
        return;
    }
    const qreal from = m_model->XOf(std::max(SelectionStart(), start));
    qreal to = m_model->XOf(std::min(SelectionEnd(), end));
    if (SelectionEnd() > end) {
        to += m_model->SpaceWidth();
    }
    painter.fillRect(QRectF(Left() + from, top, to - from, LineHeight()),
                     palette().brush(QPalette::Highlight));
}

TextView::LinePieces TextView::CutPlainLine(int line) const {
    const qreal left = Left();
    const qreal right = viewport()->width();
    const int selectedFrom = SelectionStart();
    const int selectedTo = SelectionEnd();
    const auto selected = [&](int i) { return i >= selectedFrom && i < selectedTo; };
    // What lies left of the view is skipped.
    const TextModel::Spot first = m_model->FirstReaching(line, -left);
    int i = first.index;
    qreal x = first.x;
    RunCutter cutter(i, x, selected(i), m_model->Marked(i));
    const int stop = std::min(m_model->LineEnd(line), i + kMaxUnitsPerLine);
    while (i < stop && left + x <= right) {
        cutter.Take(i, x, selected(i), m_model->Marked(i));
        const qreal next = m_model->XAfter(i, x);
        if (m_model->At(i) == u'\t') {
            cutter.SkipTab(i, next);
        }
        x = next;
        i = m_model->NextCharacter(i);
    }
    return cutter.Finish(i, x);
}

void TextView::DrawPieces(QPainter& painter, const LinePieces& pieces, qreal top) const {
    const qreal left = Left();
    for (const auto& [from, to] : pieces.boxes) {
        PaintMarkBox(painter, palette(), QRectF(left + from, top, to - from, LineHeight()));
    }
    for (const Run& piece : pieces.runs) {
        painter.setPen(piece.selected ? palette().color(QPalette::HighlightedText)
                       : piece.marked ? MarkColor(palette())
                                      : palette().color(QPalette::Text));
        painter.drawText(QPointF(left + piece.x, top + m_model->Ascent()),
                         m_model->Mid(piece.start, piece.end - piece.start));
    }
}

void TextView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollBars();
}

void TextView::scrollContentsBy(int /*dx*/, int /*dy*/) {
    viewport()->update();
}

void TextView::keyPressEvent(QKeyEvent* event) {
    // Arrows and page keys scroll; anything typed is ignored and goes on to the window.
    if (!TakeViewKey(
            *this, *event, [this] { Copy(); }, [this] { SelectAll(); })) {
        QAbstractScrollArea::keyPressEvent(event);
    }
}

void TextView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    const int at = PositionAt(event->position().toPoint());
    if ((event->modifiers() & Qt::ShiftModifier) == 0) {
        m_anchor = at;
    }
    m_position = at;
    m_selecting = true;
    viewport()->update();
}

void TextView::mouseMoveEvent(QMouseEvent* event) {
    if (m_selecting && (event->buttons() & Qt::LeftButton) != 0) {
        m_drag.Follow(event->position().toPoint());
    }
}

void TextView::EnsureVisible(int position) {
    position = std::clamp(position, 0, m_model->Size());
    QScrollBar* vertical = verticalScrollBar();
    const int line = m_model->LineOf(position);
    if (line < vertical->value()) {
        vertical->setValue(line);
    } else if (line >= vertical->value() + VisibleLines()) {
        vertical->setValue(line - VisibleLines() + 1);
    }
    m_model->LineWidth(line);
    WidenRangeToMeasures();
    QScrollBar* horizontal = horizontalScrollBar();
    const int x = qFloor(m_model->XOf(position));
    if (x < horizontal->value()) {
        horizontal->setValue(x);
    } else if (x + 2 * kMargin > horizontal->value() + viewport()->width()) {
        horizontal->setValue(x + 2 * kMargin - viewport()->width());
    }
}

void TextView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && m_selecting) {
        m_drag.Stop();
        m_selecting = false;
        OfferSelection();
    }
}

void TextView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || m_model->Size() == 0) {
        return;
    }
    int at = PositionAt(event->position().toPoint());
    const int line = m_model->LineOf(at);
    const int start = m_model->LineStart(line);
    const int end = m_model->LineEnd(line);
    auto word = [this](int position) { return IsWordCharacter(m_model->At(position)); };
    if ((at == end || !word(at)) && at > start && word(at - 1)) {
        --at;
    }
    int from = at;
    int to = at;
    if (at < end && word(at)) {
        while (from > start && word(from - 1)) {
            --from;
        }
        while (to < end && word(to)) {
            ++to;
        }
    } else if (at < end) {
        to = m_model->NextCharacter(at);
    }
    Select(from, to);
    m_selecting = false;
    OfferSelection();
}

void TextView::contextMenuEvent(QContextMenuEvent* event) {
    // Shown without waiting for it: a loop of its own would hold up the end of a request that
    // runs meanwhile.
    QMenu* menu = NewViewMenu(
        *this, m_anchor != m_position, [this] { Copy(); }, m_model->Size() > 0,
        [this] { SelectAll(); });
    AddPaneItems(*menu, *this);
    menu->popup(event->globalPos());
}

void TextView::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        ApplyFont();
    }
}

void TextView::ApplyFont() {
    m_model->SetFont(font());
    UpdateScrollBars();
    viewport()->update();
}

// Selected text goes to the X11 primary selection, where there is one.
void TextView::OfferSelection() const {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (m_anchor != m_position && clipboard->supportsSelection()) {
        clipboard->setText(SelectedText(), QClipboard::Selection);
    }
}
