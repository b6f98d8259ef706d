/*
 * Shows bytes as lines of hex pairs with their characters beside them, and lets them be scrolled,
 * selected and copied. The selection is two byte boundaries, m_anchor and m_position, kept within
 * 0 to Size(); the scroll bars hold the rest of the view's state, whole lines down and pixels
 * across. Mouse points become boundaries in BoundaryAt and reach the selection through
 * SetSelection, while painting goes from bytes to columns with the same hexlines layout. Both rest
 * on the character width and line height that ApplyFont measures, so it runs again after each font
 * change.
 */
#include "hexview.h"

#include "hexviewaccessible.h"
#include "panemenu.h"
#include "viewinput.h"

#include <QAccessible>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QtMath>

#include <algorithm>
#include <array>
#include <utility>

using hexlines::Side;

namespace {

// Space around the lines, as the text view leaves it.
constexpr int kMargin = 4;
constexpr int kHorizontalStep = 20;
// The characters a line can hold: printable ASCII.
constexpr char16_t kFirstGlyph = 0x20;
constexpr char16_t kLastGlyph = 0x7E;

// The pane's size in the desktop's fixed-width family: the columns stand only in such a font.
QFont HexFont(const QFont& paneFont) {
    QFont font = paneFont;
    font.setFamily(QFontInfo(QFontDatabase::systemFont(QFontDatabase::FixedFont)).family());
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    font.setKerning(false);
    return font;
}

} // namespace

HexView::HexView(QWidget& pane)
    : QAbstractScrollArea(&pane), m_pane(pane),
      m_drag(*this, [this](QPoint point) { SetSelection(m_anchor, BoundaryAt(point)); }) {
    HexViewAccessible::Install();
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    viewport()->setCursor(Qt::IBeamCursor);
    setFocusPolicy(Qt::StrongFocus);
    setFont(HexFont(pane.font()));
    // Called directly too, since setFont() sends no change event when the font stays the same, and
    // the line height must be set before anything divides by it.
    ApplyFont();
    pane.installEventFilter(this);
}

HexView::~HexView() = default;

// The view reads the bytes where they lie, with no copy; the keeper is held for as long as they
// are shown.
void HexView::SetBytes(std::string_view bytes, std::shared_ptr<const void> keeper) {
    // The lines are written out only for a reader that asks, and not while the pane shows its
    // text face: showing this one tells readers of it anew.
    const bool told = QAccessible::isActive() && isVisible();
    // Written out before the old keeper is let go, which may free the bytes this text is made
    // from.
    const QString previous = told ? Text() : QString();
    m_keeper = std::move(keeper);
    m_bytes = bytes;
    // The old boundaries could lie past the new end, so the selection and a drag under way are
    // dropped with the old bytes.
    m_anchor = m_position = 0;
    m_selecting = false;
    m_drag.Stop();
    UpdateScrollBars();
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    viewport()->update();
    if (told) {
        QAccessibleTextUpdateEvent update(this, 0, previous, Text());
        QAccessible::updateAccessibility(&update);
    }
}

QString HexView::Text() const {
    return QString::fromLatin1(hexlines::Dump(m_bytes));
}

void HexView::Select(long long anchor, long long position) {
    // Callers may pass any numbers; SetSelection itself does not clamp and relies on boundaries
    // already within 0 to Size().
    SetSelection(std::clamp(anchor, 0LL, Size()), std::clamp(position, 0LL, Size()));
}

void HexView::SetSelection(long long anchor, long long position) {
    const bool moved = anchor != m_anchor || position != m_position;
    m_anchor = anchor;
    m_position = position;
    viewport()->update();
    if (moved && QAccessible::isActive()) {
        // A reader knows the view as the text of its lines, so the byte boundaries are turned into
        // positions in that text.
        const hexlines::Span span = hexlines::HexSpan(SelectionStart(), SelectionEnd(), Size());
        QAccessibleTextSelectionEvent change(this, static_cast<int>(span.start),
                                             static_cast<int>(span.end));
        QAccessible::updateAccessibility(&change);
    }
}

void HexView::SelectAll() {
    Select(0, Size());
    OfferSelection();
}

// The result points into the shown bytes, so it must not outlive them.
std::string_view HexView::SelectedBytes() const {
    return m_bytes.substr(static_cast<size_t>(SelectionStart()),
                          static_cast<size_t>(SelectionEnd() - SelectionStart()));
}

QString HexView::SelectedText() const {
    if (SelectionStart() == SelectionEnd()) {
        return {};
    }
    // The last byte is given inclusively, hence the 1 taken off. The empty case has to return
    // above: with both ends at 0 the subtraction would wrap to a huge size_t.
    return QString::fromLatin1(hexlines::Lines(m_bytes, static_cast<size_t>(SelectionStart()),
                                               static_cast<size_t>(SelectionEnd() - 1)));
}

void HexView::Copy() const {
    if (m_anchor != m_position) {
        QGuiApplication::clipboard()->setText(SelectedText());
    }
}

bool HexView::GoToOffset(long long offset) {
    // Size() is a valid boundary but no byte stands there, so it is refused, and with no bytes
    // every offset is.
    if (offset < 0 || offset >= Size()) {
        return false;
    }
    // The scroll bar limits the value to its range, so a line near the end comes into sight below
    // the top.
    verticalScrollBar()->setValue(static_cast<int>(offset / hexlines::kBytesPerLine));
    horizontalScrollBar()->setValue(0);
    Select(offset, offset + 1);
    return true;
}

int HexView::TopLine() const {
    return verticalScrollBar()->value();
}

void HexView::EnsureVisible(long long line, int column) {
    QScrollBar* vertical = verticalScrollBar();
    const int visible = VisibleLines();
    if (line < TopLine()) {
        vertical->setValue(static_cast<int>(line));
    } else if (line >= TopLine() + visible) {
        vertical->setValue(static_cast<int>(line - visible + 1));
    }
    QScrollBar* horizontal = horizontalScrollBar();
    const int left = qFloor(column * m_charWidth);
    const int right = qCeil((column + 1) * m_charWidth) + 2 * kMargin;
    if (left < horizontal->value()) {
        horizontal->setValue(left);
    } else if (right > horizontal->value() + viewport()->width()) {
        horizontal->setValue(right - viewport()->width());
    }
}

qreal HexView::Left() const {
    return kMargin - horizontalScrollBar()->value();
}

int HexView::VisibleLines() const {
    // Counts whole lines only, so a height of 108 with lines of 20 gives (108 - 8) / 20 = 5. At
    // least 1 is returned, which keeps the page step usable in a tiny viewport.
    return std::max(1, (viewport()->height() - 2 * kMargin) / m_lineHeight);
}

// The point is in the viewport's coordinates and may lie outside it when the byte is scrolled
// away. Size() is allowed; after a full last line it lands at the start of the line below.
QPointF HexView::PointOf(long long byte, Side side) const {
    byte = std::clamp(byte, 0LL, Size());
    const long long line = byte / hexlines::kBytesPerLine;
    const int place = static_cast<int>(byte % hexlines::kBytesPerLine);
    const int column =
        side == Side::Hex ? hexlines::HexColumn(place) : hexlines::AsciiColumn(place);
    return {Left() + column * m_charWidth,
            qreal(kMargin + (line - TopLine()) * static_cast<long long>(m_lineHeight))};
}

long long HexView::BoundaryAt(QPoint point, Side* side) const {
    // floor, not a cast, which would round towards zero: with lines of 20, a y of 2 gives -0.1 and
    // so row -1. A drag above the viewport thus reaches the lines scrolled off the top.
    const int row = static_cast<int>(std::floor(qreal(point.y() - kMargin) / m_lineHeight));
    const long long line = TopLine() + row;
    // Above the first line the boundary is the start, and below the last a full line is added,
    // which the clamp at the end brings back to Size().
    const hexlines::Hit hit = [&]() -> hexlines::Hit {
        if (line < 0) {
            return {Side::Hex, 0};
        }
        if (line >= LineCount()) {
            return {Side::Hex, hexlines::kBytesPerLine};
        }
        const long long start = line * hexlines::kBytesPerLine;
        const int count =
            static_cast<int>(std::min<long long>(hexlines::kBytesPerLine, Size() - start));
        return hexlines::HitAt((point.x() - Left()) / m_charWidth, count);
    }();
    if (side != nullptr) {
        *side = hit.side;
    }
    const long long first = std::clamp(line, 0LL, LineCount()) * hexlines::kBytesPerLine;
    return std::clamp(first + hit.boundary, 0LL, Size());
}

// Unlike BoundaryAt, which settles on the nearest end, this gives -1 where no byte is drawn. The
// top margin counts as no line even when lines are scrolled off above it.
long long HexView::ByteAt(QPoint point) const {
    const qreal y = point.y() - kMargin;
    const long long line =
        y < 0 ? -1 : TopLine() + static_cast<long long>(std::floor(y / m_lineHeight));
    if (line < 0 || line >= LineCount()) {
        return -1;
    }
    const long long start = line * hexlines::kBytesPerLine;
    const int count =
        static_cast<int>(std::min<long long>(hexlines::kBytesPerLine, Size() - start));
    const int place = hexlines::PlaceAt((point.x() - Left()) / m_charWidth, count);
    return place < 0 ? -1 : start + place;
}

void HexView::UpdateScrollBars() {
    const int visible = VisibleLines();
    QScrollBar* vertical = verticalScrollBar();
    // The last value puts the last line at the bottom: 100 lines with 10 in sight give 0 to 90.
    // When all lines fit, the difference is negative and the range becomes 0 to 0.
    vertical->setRange(0, static_cast<int>(std::max(0LL, LineCount() - visible)));
    vertical->setPageStep(visible);
    vertical->setSingleStep(1);
    const int width = qCeil(hexlines::kLineColumns * m_charWidth) + 2 * kMargin;
    QScrollBar* horizontal = horizontalScrollBar();
    horizontal->setRange(0, std::max(0, width - viewport()->width()));
    horizontal->setPageStep(viewport()->width());
    horizontal->setSingleStep(kHorizontalStep);
}

void HexView::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(viewport());
    painter.setFont(font());
    painter.setLayoutDirection(Qt::LeftToRight);
    // The division drops a partly shown line and the top margin shifts the rows, hence the spare
    // ones: in a height of 110 with lines of 20 it gives 5, yet a sixth line starts at 104.
    const int rows = viewport()->height() / m_lineHeight + 2;
    std::array<char, hexlines::kLineColumns> text{};
    for (int row = 0; row < rows && TopLine() + row < LineCount(); ++row) {
        PaintLine(painter, TopLine() + row, kMargin + row * m_lineHeight, text.data());
    }
}

// The line's characters are ASCII in one fixed-width font: drawn as glyphs at their columns,
// with no shaping, when the font has all of them. The selected bytes are one box over their
// pairs and one over their characters; the line is drawn once in the text's colour and again,
// clipped to the boxes, in the selection's.
void HexView::PaintLine(QPainter& painter, long long line, qreal top, char* text) const {
    const long long start = line * hexlines::kBytesPerLine;
    const int length = hexlines::WriteLine(m_bytes, static_cast<size_t>(start), text);
    const QPointF origin(Left(), top + m_ascent);
    QGlyphRun glyphs;
    QString shown;
    if (m_glyphs.has_value()) {
        QList<quint32> indexes;
        QList<QPointF> positions;
        for (int column = 0; column < length; ++column) {
            // A space has nothing to draw; the glyphs after it keep their places, since each
            // position comes from its column.
            if (text[column] != ' ') {
                indexes.append((*m_glyphs)[static_cast<unsigned char>(text[column])]);
                positions.append(QPointF(column * m_charWidth, 0));
            }
        }
        glyphs.setRawFont(m_rawFont);
        glyphs.setGlyphIndexes(indexes);
        glyphs.setPositions(positions);
    } else {
        shown = QString::fromLatin1(text, length);
    }
    const auto draw = [&] {
        if (m_glyphs.has_value()) {
            painter.drawGlyphRun(origin, glyphs);
        } else {
            painter.drawText(origin, shown);
        }
    };
    painter.setPen(palette().color(QPalette::Text));
    draw();

    const long long end = std::min(start + hexlines::kBytesPerLine, Size());
    // The part of the selection on this line. For a line starting at byte s and a selection of s +
    // 2 to s + 5, first is 2 and last is 4, the last selected byte itself.
    const long long from = std::max(start, SelectionStart());
    const long long to = std::min(end, SelectionEnd());
    if (from >= to) {
        return;
    }
    const int first = static_cast<int>(from - start);
    const int last = static_cast<int>(to - start) - 1;
    const auto box = [&](int fromColumn, int toColumn) {
        return QRectF(Left() + fromColumn * m_charWidth, top, (toColumn - fromColumn) * m_charWidth,
                      m_lineHeight);
    };
    // The 2 covers both digits of the last pair but not the gap after it; a character takes one
    // column.
    const QRectF hexBox = box(hexlines::HexColumn(first), hexlines::HexColumn(last) + 2);
    const QRectF asciiBox = box(hexlines::AsciiColumn(first), hexlines::AsciiColumn(last) + 1);
    const QBrush highlight = palette().brush(QPalette::Highlight);
    painter.fillRect(hexBox, highlight);
    painter.fillRect(asciiBox, highlight);
    painter.save();
    // A region takes whole pixels, so the boxes are rounded outwards. The save and restore around
    // it keep the clip from the lines painted next with the same painter.
    painter.setClipRegion(QRegion(hexBox.toAlignedRect()) + QRegion(asciiBox.toAlignedRect()));
    painter.setPen(palette().color(QPalette::HighlightedText));
    draw();
    painter.restore();
}

void HexView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollBars();
}

void HexView::scrollContentsBy(int /*dx*/, int /*dy*/) {
    // Painting reads the scroll bars through TopLine() and Left(), so a repaint is all a scroll
    // needs.
    viewport()->update();
}

void HexView::keyPressEvent(QKeyEvent* event) {
    if (!TakeViewKey(
            *this, *event, [this] { Copy(); }, [this] { SelectAll(); })) {
        QAbstractScrollArea::keyPressEvent(event);
    }
}

void HexView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    const long long at = BoundaryAt(event->position().toPoint());
    m_selecting = true;
    // With Shift the old anchor stays: an anchor at 3 and a click at 9 select 3 to 9, where a
    // plain click leaves an empty selection at 9.
    SetSelection((event->modifiers() & Qt::ShiftModifier) == 0 ? at : m_anchor, at);
}

void HexView::mouseMoveEvent(QMouseEvent* event) {
    if (m_selecting && (event->buttons() & Qt::LeftButton) != 0) {
        m_drag.Follow(event->position().toPoint());
    }
}

void HexView::mouseReleaseEvent(QMouseEvent* event) {
    // The selection is offered once, when the drag ends, as its text would otherwise be built anew
    // at every move.
    if (event->button() == Qt::LeftButton && m_selecting) {
        m_drag.Stop();
        m_selecting = false;
        OfferSelection();
    }
}

void HexView::contextMenuEvent(QContextMenuEvent* event) {
    // Shown without waiting for it, as the text view's menu is.
    QMenu* menu = NewViewMenu(
        *this, m_anchor != m_position, [this] { Copy(); }, !m_bytes.empty(),
        [this] { SelectAll(); });
    if (!actions().isEmpty()) {
        menu->addSeparator();
        menu->addActions(actions());
    }
    AddPaneItems(*menu, m_pane);
    menu->popup(event->globalPos());
}

bool HexView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &m_pane && event->type() == QEvent::FontChange) {
        // The new font comes back through changeEvent, which measures it.
        setFont(HexFont(m_pane.font()));
    }
    return QAbstractScrollArea::eventFilter(watched, event);
}

void HexView::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        ApplyFont();
    }
}

void HexView::ApplyFont() {
    const QFontMetricsF metrics(font());
    // Held to at least 1, since points are divided by it to find their column.
    m_charWidth = std::max<qreal>(1, metrics.horizontalAdvance(QLatin1Char('0')));
    m_ascent = metrics.ascent();
    m_lineHeight = std::max(1, qCeil(metrics.height()));
    m_rawFont = QRawFont::fromFont(font());
    m_glyphs.reset();
    QString printable;
    for (char16_t c = kFirstGlyph; c <= kLastGlyph; ++c) {
        printable += QChar(c);
    }
    const QList<quint32> indexes = m_rawFont.glyphIndexesForString(printable);
    // Index 0 stands for a missing glyph. If one is missing, m_glyphs stays empty and PaintLine
    // draws the line as plain text instead.
    if (m_rawFont.isValid() && indexes.size() == printable.size() && !indexes.contains(0)) {
        m_glyphs.emplace();
        // Shifted so that a character's code is its index: 'A', 0x41, is at 0x21 in the list and
        // goes to 0x41.
        std::copy(indexes.begin(), indexes.end(), m_glyphs->begin() + kFirstGlyph);
    }
    // The line height and character width set both ranges, so these are worked out again.
    UpdateScrollBars();
    viewport()->update();
}

// Selected lines go to the X11 primary selection, where there is one.
void HexView::OfferSelection() const {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (m_anchor != m_position && clipboard->supportsSelection()) {
        clipboard->setText(SelectedText(), QClipboard::Selection);
    }
}
