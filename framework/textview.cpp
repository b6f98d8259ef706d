/*
 * Shows plain text in a scroll area and lets the user select and copy it. Setting the text only
 * finds where its lines start; a line is measured when it is first painted, hit or scrolled to,
 * and the result is cached. Most text is placed by adding up character advances, with checkpoints
 * to start from in long lines, while short lines in scripts that need shaping get a QTextLayout.
 * Painting, hit tests and scrolling share these caches, so a new text or font must drop them
 * before the scroll ranges are computed again.
 */
#include "textview.h"

#include "textviewaccessible.h"

#include <QAccessible>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimerEvent>
#include <QtMath>

#include <algorithm>
#include <limits>

namespace {

// Space around the text, as a text document leaves it.
constexpr int kMargin = 4;
// The longest piece drawn in one call; only the pieces in sight are shaped.
constexpr int kRunLength = 64;
constexpr int kHorizontalStep = 20;
// Interval at which a drag held outside the view scrolls on: 20 steps a second.
constexpr int kDragScrollMs = 50;
// Tab stops every 80 pixels, as in Qt's editable panes.
constexpr qreal kTabStop = 80;
// At most this much of one line is drawn past its first visible character: characters of
// no width never move the pen, and a line of them would otherwise be drawn whole.
constexpr int kMaxUnitsPerLine = 4096;

// A pair cut by end does not count, so callers that step by its answer never run past end.
bool IsPairAt(const QString& text, int index, int end) {
    return index + 1 < end && text[index].isHighSurrogate() && text[index + 1].isLowSurrogate();
}

// Characters that Qt must shape together with their neighbours to draw them right: marks,
// conjoining Hangul jamo, joiners and right-to-left letters.
bool NeedsShaping(char32_t codePoint) {
    // Nothing below U+0300 needs shaping; LineNeedsShaping makes the same test first, which keeps
    // Latin text cheap.
    if (codePoint < 0x0300) {
        return false;
    }
    // These are not marks to QChar::isMark, so they are listed by range; the last one holds the
    // regional indicators, which join in twos to form flags.
    if ((codePoint >= 0x1100 && codePoint <= 0x11FF) ||
        (codePoint >= 0xA960 && codePoint <= 0xA97F) ||
        (codePoint >= 0xD7B0 && codePoint <= 0xD7FF) || codePoint == 0x200C ||
        codePoint == 0x200D || (codePoint >= 0x1F1E6 && codePoint <= 0x1F1FF)) {
        return true;
    }
    if (QChar::isMark(codePoint)) {
        return true;
    }
    switch (QChar::direction(codePoint)) {
    case QChar::DirR:
    case QChar::DirAL:
    case QChar::DirRLE:
    case QChar::DirRLO:
    case QChar::DirRLI:
        return true;
    default:
        return false;
    }
}

// Judges a single UTF-16 unit, so half of a surrogate pair is never a word character and a pair
// ends the word beside it.
bool IsWordCharacter(QChar c) {
    return c.isLetterOrNumber() || c == u'_';
}

} // namespace

TextView::TextView(QWidget* parent) : QAbstractScrollArea(parent) {
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    viewport()->setCursor(Qt::IBeamCursor);
    TextViewAccessible::Install();
    // Fills the advances and the line height, by which hit tests and scroll ranges divide, so it
    // has to run before either.
    ApplyFont();
}

void TextView::setPlainText(const QString& text) {
    const QString previous = m_text; // shared, not copied
    m_text = text;
    // "abc\nde" gives the starts 0 and 4. An empty text still has one line, so the table is never
    // empty.
    m_lineStarts.assign(1, 0);
    for (qsizetype at = m_text.indexOf(u'\n'); at >= 0; at = m_text.indexOf(u'\n', at + 1)) {
        m_lineStarts.push_back(static_cast<int>(at + 1));
    }
    if (QAccessible::isActive()) {
        QAccessibleTextUpdateEvent update(this, 0, previous, m_text);
        QAccessible::updateAccessibility(&update);
    }
    m_anchor = m_position = 0;
    m_selecting = false;
    m_dragScroll.stop();
    // Comes before UpdateScrollBars, which takes the horizontal range from the widest line
    // measured; that range grows again as lines are painted.
    ForgetMeasures();
    UpdateScrollBars();
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    viewport()->update();
}

QString TextView::selectedText() const {
    return m_text.mid(selectionStart(), selectionEnd() - selectionStart());
}

// Out-of-range positions are clamped, and position may lie before anchor. The view does not
// scroll, and the primary selection is left to the callers.
void TextView::select(int anchor, int position) {
    const int size = static_cast<int>(m_text.size());
    m_anchor = std::clamp(anchor, 0, size);
    m_position = std::clamp(position, 0, size);
    viewport()->update();
}

void TextView::selectAll() {
    select(0, static_cast<int>(m_text.size()));
    OfferSelection();
}

void TextView::copy() const {
    // With nothing selected the clipboard keeps what it holds.
    if (m_anchor != m_position) {
        QGuiApplication::clipboard()->setText(selectedText());
    }
}

int TextView::positionAt(QPoint point) const {
    const int row = static_cast<int>(std::floor(qreal(point.y() - kMargin) / lineHeight()));
    const int line = std::clamp(verticalScrollBar()->value() + row, 0, lineCount() - 1);
    return IndexAtX(line, point.x() - Left());
}

// The top left corner of the character in viewport coordinates; it lies outside the viewport when
// the position is scrolled out of sight.
QPointF TextView::pointOf(int position) const {
    position = std::clamp(position, 0, static_cast<int>(m_text.size()));
    const int line = LineOf(position);
    return {Left() + XOf(line, position),
            qreal(kMargin + (line - verticalScrollBar()->value()) * lineHeight())};
}

int TextView::LineOf(int position) const {
    auto after = std::upper_bound(m_lineStarts.begin(), m_lineStarts.end(), position);
    return static_cast<int>(after - m_lineStarts.begin()) - 1;
}

// The index of the line's break, or the text's size for the last line, so the break itself is not
// part of the line.
int TextView::LineEnd(int line) const {
    return line + 1 < lineCount() ? m_lineStarts[line + 1] - 1 : static_cast<int>(m_text.size());
}

// The high half of a surrogate pair carries the whole advance and the low half none, so loops that
// add up unit by unit still get the right width.
qreal TextView::AdvanceAt(int index) const {
    const char16_t unit = m_text[index].unicode();
    if (unit < m_asciiAdvances.size()) {
        return m_asciiAdvances[unit];
    }
    char32_t codePoint = unit;
    if (QChar::isHighSurrogate(unit) && IsPairAt(m_text, index, int(m_text.size()))) {
        codePoint = QChar::surrogateToUcs4(unit, m_text[index + 1].unicode());
    } else if (QChar::isLowSurrogate(unit) && index > 0 && m_text[index - 1].isHighSurrogate()) {
        return 0;
    }
    // Asking the font is slow, so each code point is asked for once; ApplyFont empties this cache
    // because the advances belong to one font.
    auto found = m_advances.constFind(codePoint);
    if (found != m_advances.constEnd()) {
        return *found;
    }
    const QFontMetricsF metrics(m_font);
    const qreal advance = QChar::requiresSurrogates(codePoint)
                              ? metrics.horizontalAdvance(QString::fromUcs4(&codePoint, 1))
                              : metrics.horizontalAdvance(QChar(static_cast<char16_t>(codePoint)));
    m_advances.insert(codePoint, advance);
    return advance;
}

qreal TextView::TabStop(qreal x) const {
    // The next stop strictly after x: 0 and 79.5 both give 80, while 80 gives 160, so a tab always
    // has some width.
    return (std::floor(x / kTabStop) + 1) * kTabStop;
}

TextView::Checkpoint TextView::CheckpointBefore(int line, int index) const {
    const std::vector<Checkpoint>& points = Checkpoints(line);
    // The last checkpoint at or before index; before the first one, the line's own start at x = 0
    // serves.
    auto after = std::upper_bound(points.begin(), points.end(), index,
                                  [](int i, const Checkpoint& p) { return i < p.index; });
    return after != points.begin() ? *(after - 1) : Checkpoint{m_lineStarts[line], 0};
}

// The same search by x. Advances add up from left to right, so the checkpoints are sorted by x as
// well as by index.
TextView::Checkpoint TextView::CheckpointLeftOf(int line, qreal x) const {
    const std::vector<Checkpoint>& points = Checkpoints(line);
    auto after = std::upper_bound(points.begin(), points.end(), x,
                                  [](qreal v, const Checkpoint& p) { return v < p.x; });
    return after != points.begin() ? *(after - 1) : Checkpoint{m_lineStarts[line], 0};
}

qreal TextView::XOf(int line, int index) const {
    // Must come first: it decides whether the line is shaped, which Shaped only looks up.
    Measure(line);
    if (const QTextLayout* layout = Shaped(line)) {
        return layout->lineAt(0).cursorToX(index - m_lineStarts[line]);
    }
    // Adding up from the nearest checkpoint keeps the cost about the same however far into a long
    // line the index lies.
    Checkpoint from = CheckpointBefore(line, index);
    qreal x = from.x;
    for (int i = from.index; i < index; ++i) {
        x = m_text[i] == u'\t' ? TabStop(x) : x + AdvanceAt(i);
    }
    return x;
}

int TextView::IndexAtX(int line, qreal x) const {
    Measure(line);
    if (const QTextLayout* layout = Shaped(line)) {
        return m_lineStarts[line] + layout->lineAt(0).xToCursor(x);
    }
    const int end = LineEnd(line);
    Checkpoint from = CheckpointLeftOf(line, x);
    qreal left = from.x;
    for (int i = from.index; i < end;) {
        const qreal right = m_text[i] == u'\t' ? TabStop(left) : left + AdvanceAt(i);
        // The nearer edge wins: for a character from x = 20 to 30, 24 gives the index before it
        // and 25 moves on to the one after.
        if (x < (left + right) / 2) {
            return i;
        }
        left = right;
        // Stepping over whole pairs keeps a hit from landing between two surrogate halves.
        i += IsPairAt(m_text, i, end) ? 2 : 1;
    }
    return end;
}

// Where x = 0 of every line falls in the viewport; scrolled right by 100 it is 4 - 100 = -96.
qreal TextView::Left() const {
    return kMargin - horizontalScrollBar()->value();
}

// Counts whole lines only, and at least one, so that a view lower than a line still has a page
// step and a line to scroll to.
int TextView::VisibleLines() const {
    return std::max(1, (viewport()->height() - 2 * kMargin) / lineHeight());
}

// The per-line tables take their size from m_lineStarts, so this must follow every change to it. A
// width of -1 marks a line not measured yet.
void TextView::ForgetMeasures() {
    m_widths.assign(m_lineStarts.size(), -1);
    m_shapedLines.assign(m_lineStarts.size(), false);
    m_checkpoints.clear();
    m_layouts.clear();
    m_layoutCharacters = 0;
    m_widest = 0;
}

// Fills the caches for one line, once. Being const, it cannot adjust the scroll bars; that is left
// to WidenRangeToMeasures.
void TextView::Measure(int line) const {
    if (m_widths[line] >= 0) {
        return;
    }
    const int start = m_lineStarts[line];
    const int end = LineEnd(line);
    qreal x = 0;
    // Longer lines are added up character by character even if they hold marks, because a layout
    // costs memory for every character.
    if (end - start <= kShapedLineLimit && LineNeedsShaping(start, end)) {
        // Set before the call below, since Shaped returns null for a line without the flag.
        m_shapedLines[line] = true;
        x = Shaped(line)->lineAt(0).naturalTextWidth();
    } else {
        std::vector<Checkpoint> points;
        int next = start + kCheckpointSpacing;
        for (int i = start; i < end; ++i) {
            // Never between the halves of a surrogate pair.
            if (i >= next && !(m_text[i].isLowSurrogate() && m_text[i - 1].isHighSurrogate())) {
                // The line's start is never stored, so a line no longer than the spacing has no
                // entry at all.
                points.push_back({i, x});
                next = i + kCheckpointSpacing;
            }
            x = m_text[i] == u'\t' ? TabStop(x) : x + AdvanceAt(i);
        }
        if (!points.empty()) {
            m_checkpoints.emplace(line, std::move(points));
        }
    }
    // Even an empty line gets 0 here, which is not negative and so counts as measured.
    m_widths[line] = static_cast<float>(x);
    m_widest = std::max(m_widest, x);
}

bool TextView::LineNeedsShaping(int start, int end) const {
    for (int i = start; i < end; ++i) {
        const char16_t unit = m_text[i].unicode();
        if (unit >= 0x0300 &&
            NeedsShaping(IsPairAt(m_text, i, end)
                             ? QChar::surrogateToUcs4(unit, m_text[i + 1].unicode())
                             : unit)) {
            return true;
        }
    }
    return false;
}

void TextView::WidenRangeToMeasures() {
    // m_rangeWidest is a copy of the m_widest the range was last made from, so any difference
    // means a wider line has turned up since.
    if (m_widest != m_rangeWidest) {
        UpdateScrollBars();
    }
}

// Returns null for a line measured character by character. The pointer is for immediate use: a
// call for another line may empty the cache and destroy this layout.
const QTextLayout* TextView::Shaped(int line) const {
    if (!m_shapedLines[line]) {
        return nullptr;
    }
    auto found = m_layouts.find(line);
    if (found != m_layouts.end()) {
        return found->second.get();
    }
    const int start = m_lineStarts[line];
    const int length = LineEnd(line) - start;
    // Each layout holds some 40 bytes a character; the cache is bounded by characters.
    if (m_layoutCharacters + length > kShapedCharactersKept) {
        // The whole cache goes at once. The flags in m_shapedLines stay, so a layout still needed
        // is simply built again.
        m_layouts.clear();
        m_layoutCharacters = 0;
    }
    m_layoutCharacters += length;
    // A line separator would end Qt's line early; a space of the same length keeps the indexes.
    QString text = m_text.mid(start, length);
    text.replace(QChar::LineSeparator, u' ');
    // Laid out whole, the line may keep the font's kerning and ligatures, and must be shaped.
    auto layout = std::make_unique<QTextLayout>(text, font());
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setTabStopDistance(kTabStop);
    // A fixed direction makes a line of right-to-left letters start at the left edge too, where
    // the painting and the hit tests expect it.
    option.setTextDirection(Qt::LeftToRight);
    layout->setTextOption(option);
    // Keeps the shaped glyphs after endLayout, so drawing and cursor lookups need not shape the
    // line again.
    layout->setCacheEnabled(true);
    layout->beginLayout();
    QTextLine textLine = layout->createLine();
    textLine.setLineWidth(std::numeric_limits<int>::max() / 256);
    // The same baseline as the lines measured character by character.
    textLine.setPosition(QPointF(0, m_ascent - textLine.ascent()));
    layout->endLayout();
    return m_layouts.emplace(line, std::move(layout)).first->second.get();
}

const std::vector<TextView::Checkpoint>& TextView::Checkpoints(int line) const {
    // Lets lines without checkpoints return a reference too; the searches then fall back to the
    // line's start.
    static const std::vector<Checkpoint> none;
    Measure(line);
    auto found = m_checkpoints.find(line);
    return found != m_checkpoints.end() ? found->second : none;
}

void TextView::UpdateScrollBars() {
    const int visible = VisibleLines();
    QScrollBar* vertical = verticalScrollBar();
    // The vertical bar counts lines and the horizontal one pixels. With 100 lines and 5 visible
    // the range is 0 to 95, so the last line stops at the bottom of the view.
    vertical->setRange(0, std::max(0, lineCount() - visible));
    vertical->setPageStep(visible);
    vertical->setSingleStep(1);

    // Room for the selected line break after the widest line.
    m_rangeWidest = m_widest;
    const int width = qCeil(m_widest + m_asciiAdvances[' ']) + 2 * kMargin;
    QScrollBar* horizontal = horizontalScrollBar();
    horizontal->setRange(0, std::max(0, width - viewport()->width()));
    horizontal->setPageStep(viewport()->width());
    horizontal->setSingleStep(kHorizontalStep);
}

void TextView::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(viewport());
    painter.setFont(m_font);
    painter.setLayoutDirection(Qt::LeftToRight);
    const int first = verticalScrollBar()->value();
    // The division drops a partly visible row: at a height of 110 with lines of 16 it gives 6, yet
    // a seventh row starts at y = 100.
    const int rows = viewport()->height() / lineHeight() + 2;
    // A line in sight may be wider than any measured so far (here, or by a hit test).
    for (int row = 0; row < rows && first + row < lineCount(); ++row) {
        Measure(first + row);
    }
    WidenRangeToMeasures();
    for (int row = 0; row < rows && first + row < lineCount(); ++row) {
        PaintLine(painter, first + row, kMargin + row * lineHeight());
    }
}

void TextView::PaintShapedLine(QPainter& painter, const QTextLayout& layout, int line,
                               qreal top) const {
    const int start = m_lineStarts[line];
    const int end = LineEnd(line);
    QList<QTextLayout::FormatRange> selections;
    // A selection that starts on the line's break passes this test with a length of 0, so only the
    // break is highlighted.
    if (selectionStart() < selectionEnd() && selectionStart() <= end && selectionEnd() > start) {
        QTextLayout::FormatRange range;
        range.start = std::max(selectionStart(), start) - start;
        // The format range counts from the line's start. For a line from 10 to 20 and a selection
        // from 15 to 25 it starts at 5 and has length 5; the break is filled separately below.
        range.length = std::min(selectionEnd(), end) - start - range.start;
        range.format.setBackground(palette().brush(QPalette::Highlight));
        range.format.setForeground(palette().brush(QPalette::HighlightedText));
        selections.append(range);
        if (selectionEnd() > end) {
            const qreal x = Left() + layout.lineAt(0).naturalTextWidth();
            painter.fillRect(QRectF(x, top, m_asciiAdvances[' '], lineHeight()),
                             palette().brush(QPalette::Highlight));
        }
    }
    painter.setPen(palette().color(QPalette::Text));
    layout.draw(&painter, QPointF(Left(), top), selections);
}

// The line must have been measured, as paintEvent does, or Shaped would not know it as a shaped
// one. The highlight is filled first, and the text is then drawn over it in runs of one colour.
void TextView::PaintLine(QPainter& painter, int line, qreal top) const {
    if (const QTextLayout* layout = Shaped(line)) {
        PaintShapedLine(painter, *layout, line, top);
        return;
    }
    const int start = m_lineStarts[line];
    const int end = LineEnd(line);
    const qreal left = Left();
    const qreal right = viewport()->width();
    const int selectedFrom = selectionStart();
    const int selectedTo = selectionEnd();

    if (selectedFrom < selectedTo && selectedFrom <= end && selectedTo > start) {
        const qreal from = XOf(line, std::max(selectedFrom, start));
        qreal to = XOf(line, std::min(selectedTo, end));
        // The selection goes on past this line, so its break is shown as one selected space; this
        // also makes selected empty lines visible.
        if (selectedTo > end) {
            to += m_asciiAdvances[' '];
        }
        painter.fillRect(QRectF(left + from, top, to - from, lineHeight()),
                         palette().brush(QPalette::Highlight));
    }

    // -left is the x within the line at the view's left edge, so a line scrolled far to the right
    // is not walked from its start.
    Checkpoint from = CheckpointLeftOf(line, -left);
    int i = from.index;
    qreal x = from.x;
    // Skip what lies left of the view.
    while (i < end) {
        const qreal next = m_text[i] == u'\t' ? TabStop(x) : x + AdvanceAt(i);
        // Stops at the first character that reaches into the view, so one cut by the left edge is
        // still drawn.
        if (left + next >= 0) {
            break;
        }
        x = next;
        i += IsPairAt(m_text, i, end) ? 2 : 1;
    }

    int runStart = i;
    qreal runX = x;
    bool runSelected = i >= selectedFrom && i < selectedTo;
    // Draws the pending run up to upTo in its colour. An empty run draws nothing, so flushing
    // twice at the same place does no harm.
    auto flush = [&](int upTo) {
        if (upTo > runStart) {
            painter.setPen(
                palette().color(runSelected ? QPalette::HighlightedText : QPalette::Text));
            painter.drawText(QPointF(left + runX, top + m_ascent),
                             m_text.mid(runStart, upTo - runStart));
        }
    };
    const int stop = std::min(end, i + kMaxUnitsPerLine);
    while (i < stop && left + x <= right) {
        const bool selected = i >= selectedFrom && i < selectedTo;
        // A run ends where the selection begins or ends, since it has a single pen colour, or when
        // it reaches kRunLength.
        if (selected != runSelected || i - runStart >= kRunLength) {
            flush(i);
            runStart = i;
            runX = x;
            runSelected = selected;
        }
        const bool tab = m_text[i] == u'\t';
        const qreal next = tab ? TabStop(x) : x + AdvanceAt(i);
        const int units = IsPairAt(m_text, i, end) ? 2 : 1;
        if (tab) {
            // A tab is only a gap: the run after it starts at the next stop.
            flush(i);
            runStart = i + 1;
            runX = next;
        }
        x = next;
        i += units;
    }
    // The loop flushes only when a new run begins, so the last one is still pending here.
    flush(i);
}

void TextView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // The number of visible lines, both page steps and the horizontal range depend on the
    // viewport's size.
    UpdateScrollBars();
}

void TextView::scrollContentsBy(int /*dx*/, int /*dy*/) {
    // The vertical bar moves in lines, so its delta is no pixel distance to shift the picture by;
    // everything in view is painted anew.
    viewport()->update();
}

void TextView::keyPressEvent(QKeyEvent* event) {
    if (event == QKeySequence::Copy) {
        copy();
        return;
    }
    if (event == QKeySequence::SelectAll) {
        selectAll();
        return;
    }
    const bool control = (event->modifiers() & Qt::ControlModifier) != 0;
    QScrollBar* vertical = verticalScrollBar();
    QScrollBar* horizontal = horizontalScrollBar();
    switch (event->key()) {
    case Qt::Key_Home:
        // Home and End alone move only sideways; with Control, Home also goes to the first line,
        // while End goes to the last one and leaves the horizontal position.
        horizontal->setValue(horizontal->minimum());
        if (control) {
            vertical->setValue(vertical->minimum());
        }
        return;
    case Qt::Key_End:
        if (control) {
            vertical->setValue(vertical->maximum());
        } else {
            horizontal->setValue(horizontal->maximum());
        }
        return;
    default:
        // Arrows and page keys scroll; anything typed is ignored and goes on to the window.
        QAbstractScrollArea::keyPressEvent(event);
    }
}

void TextView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    const int at = positionAt(event->position().toPoint());
    // Shift keeps the old anchor, so the click extends the selection from there.
    if ((event->modifiers() & Qt::ShiftModifier) == 0) {
        m_anchor = at;
    }
    m_position = at;
    // Moves and timer ticks extend the selection only while this is set; the release clears it.
    m_selecting = true;
    viewport()->update();
}

void TextView::mouseMoveEvent(QMouseEvent* event) {
    if (m_selecting && (event->buttons() & Qt::LeftButton) != 0) {
        MoveSelectionEnd(event->position().toPoint());
    }
}

void TextView::timerEvent(QTimerEvent* event) {
    if (event->timerId() != m_dragScroll.timerId()) {
        QAbstractScrollArea::timerEvent(event);
    } else if (m_selecting) {
        // A pointer held still sends no move events, so the tick repeats the last known point.
        MoveSelectionEnd(m_dragPoint);
    } else {
        m_dragScroll.stop();
    }
}

// Scrolls no further than needed: a position already in view moves nothing.
void TextView::ensureVisible(int position) {
    position = std::clamp(position, 0, static_cast<int>(m_text.size()));
    QScrollBar* vertical = verticalScrollBar();
    const int line = LineOf(position);
    if (line < vertical->value()) {
        vertical->setValue(line);
    } else if (line >= vertical->value() + VisibleLines()) {
        vertical->setValue(line - VisibleLines() + 1);
    }
    // A scroll bar clamps its value to its range, so a line wider than those measured before must
    // widen the range before the value is set below.
    Measure(line);
    WidenRangeToMeasures();
    QScrollBar* horizontal = horizontalScrollBar();
    const int x = qFloor(XOf(line, position));
    if (x < horizontal->value()) {
        horizontal->setValue(x);
    } else if (x + 2 * kMargin > horizontal->value() + viewport()->width()) {
        // With x = 500 and a view 200 wide the value becomes 308, which puts the position at 4 -
        // 308 + 500 = 196, just inside the right edge.
        horizontal->setValue(x + 2 * kMargin - viewport()->width());
    }
}

void TextView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && m_selecting) {
        m_dragScroll.stop();
        m_selecting = false;
        OfferSelection();
    }
}

void TextView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || m_text.isEmpty()) {
        return;
    }
    int at = positionAt(event->position().toPoint());
    const int line = LineOf(at);
    const int start = m_lineStarts[line];
    const int end = LineEnd(line);
    // A click on the right half of a word's last letter hits the position after it. In "ab cd"
    // that gives 2, the space; stepping back to 1 selects "ab" instead.
    if ((at == end || !IsWordCharacter(m_text[at])) && at > start &&
        IsWordCharacter(m_text[at - 1])) {
        --at;
    }
    int from = at;
    int to = at;
    if (at < end && IsWordCharacter(m_text[at])) {
        while (from > start && IsWordCharacter(m_text[from - 1])) {
            --from;
        }
        while (to < end && IsWordCharacter(m_text[to])) {
            ++to;
        }
    } else if (at < end) {
        // Anything that is not a word character is selected alone, a surrogate pair as one. Past
        // the line's end from and to stay equal, which clears the selection.
        to = at + (IsPairAt(m_text, at, end) ? 2 : 1);
    }
    select(from, to);
    // Moves before the button is released then leave the word selected, and the release does not
    // offer the selection again.
    m_selecting = false;
    OfferSelection();
}

void TextView::contextMenuEvent(QContextMenuEvent* event) {
    // The same entries, and so the same translations, as Qt's own text fields.
    QMenu menu(this);
    QAction* copyAction = menu.addAction(QCoreApplication::translate("QWidgetTextControl", "&Copy"),
                                         this, [this] { copy(); });
    // Only shown beside the entry: the menu lives no longer than it is open, and keyPressEvent
    // handles the keys.
    copyAction->setShortcut(QKeySequence::Copy);
    copyAction->setEnabled(m_anchor != m_position);
    menu.addSeparator();
    QAction* allAction =
        menu.addAction(QCoreApplication::translate("QWidgetTextControl", "Select All"), this,
                       [this] { selectAll(); });
    allAction->setShortcut(QKeySequence::SelectAll);
    allAction->setEnabled(!m_text.isEmpty());
    menu.exec(event->globalPos());
}

void TextView::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        ApplyFont();
    }
}

void TextView::ApplyFont() {
    m_font = font();
    // Measured advances add up to drawn widths only without kerning and ligatures.
    m_font.setKerning(false);
    m_font.setStyleStrategy(QFont::PreferNoShaping);
    const QFontMetricsF metrics(m_font);
    m_ascent = metrics.ascent();
    // At least 1 because positionAt and VisibleLines divide by it, and rounded up so that rows
    // start on whole pixels.
    m_lineHeight = std::max(1, qCeil(metrics.lineSpacing()));
    for (size_t c = 0; c < m_asciiAdvances.size(); ++c) {
        m_asciiAdvances[c] = metrics.horizontalAdvance(QChar(static_cast<char16_t>(c)));
    }
    m_advances.clear();
    ForgetMeasures();
    UpdateScrollBars();
    viewport()->update();
}

void TextView::MoveSelectionEnd(QPoint point) {
    // Dragging past an edge scrolls that way, and goes on while the pointer stays out there.
    const bool outside = !viewport()->rect().contains(point);
    m_dragPoint = point;
    // A running timer is not restarted, or steady pointer movement would keep putting off its next
    // tick.
    if (outside && !m_dragScroll.isActive()) {
        m_dragScroll.start(kDragScrollMs, this);
    } else if (!outside) {
        m_dragScroll.stop();
    }
    if (point.y() < 0) {
        verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
    } else if (point.y() > viewport()->height()) {
        verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    }
    if (point.x() < 0) {
        horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
    } else if (point.x() > viewport()->width()) {
        horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    }
    // Taken after the scrolling above, so the selection reaches the line or column that has just
    // come into view.
    m_position = positionAt(point);
    viewport()->update();
}

// Selected text goes to the X11 primary selection, where there is one.
void TextView::OfferSelection() const {
    QClipboard* clipboard = QGuiApplication::clipboard();
    // An empty selection is not offered, so a plain click leaves the primary selection as it was.
    if (m_anchor != m_position && clipboard->supportsSelection()) {
        clipboard->setText(selectedText(), QClipboard::Selection);
    }
}
