#include "textview.h"

#include "panefont.h"
#include "panemenu.h"
#include "panesetting.h"
#include "textmodel.h"
#include "textviewaccessible.h"

#include <QAccessible>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>
#include <QScrollBar>
#include <QTextLayout>
#include <QTimerEvent>
#include <QtMath>

namespace {

// Space around the text, as a text document leaves it.
constexpr int kMargin = 4;
// The longest piece drawn in one call; only the pieces in sight are shaped.
constexpr int kRunLength = 64;
constexpr int kHorizontalStep = 20;
constexpr int kDragScrollMs = 50;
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
    : QAbstractScrollArea(parent), m_model(std::make_unique<TextModel>()) {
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
    ApplyText(WithMarks(text, marks));
}

void TextView::SetTextSource(std::function<MarkedText(bool showLineEnds)> source) {
    m_source = std::move(source);
    ApplyText(m_source(PaneSetting::LineEnds().On()));
}

void TextView::RemakeText() {
    if (!m_source) {
        return;
    }
    // The marks stay on their lines, so the view stays there too.
    const int top = verticalScrollBar()->value();
    ApplyText(m_source(PaneSetting::LineEnds().On()));
    verticalScrollBar()->setValue(top);
}

void TextView::ApplyText(MarkedText text) {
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
    m_dragScroll.stop();
    UpdateScrollBars();
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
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
    const int row = static_cast<int>(std::floor(qreal(point.y() - kMargin) / LineHeight()));
    const int line = std::clamp(verticalScrollBar()->value() + row, 0, LineCount() - 1);
    return m_model->IndexAtX(line, point.x() - Left());
}

QPointF TextView::PointOf(int position) const {
    position = std::clamp(position, 0, m_model->Size());
    const int line = m_model->LineOf(position);
    return {Left() + m_model->XOf(position),
            qreal(kMargin + (line - verticalScrollBar()->value()) * LineHeight())};
}

qreal TextView::Left() const {
    return kMargin - horizontalScrollBar()->value();
}

int TextView::VisibleLines() const {
    return std::max(1, (viewport()->height() - 2 * kMargin) / LineHeight());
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
    for (int row = 0; row < rows && first + row < LineCount(); ++row) {
        m_model->LineWidth(first + row);
    }
    WidenRangeToMeasures();
    for (int row = 0; row < rows && first + row < LineCount(); ++row) {
        PaintLine(painter, first + row, kMargin + row * LineHeight());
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

void TextView::PaintShapedLine(QPainter& painter, int line, qreal top) const {
    const QTextLayout& layout = *m_model->ShapedLayout(line);
    const QTextLine textLine = layout.lineAt(0);
    const int start = m_model->LineStart(line);
    const int end = m_model->LineEnd(line);
    QList<QTextLayout::FormatRange> selections;
    if (SelectionStart() < SelectionEnd() && SelectionStart() <= end && SelectionEnd() > start) {
        QTextLayout::FormatRange range;
        range.start = std::max(SelectionStart(), start) - start;
        range.length = std::min(SelectionEnd(), end) - start - range.start;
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
    for (const TextRange& mark : m_model->Marks(start, end)) {
        const qreal from = textLine.cursorToX(mark.start - start);
        const qreal to = textLine.cursorToX(mark.start + mark.length - start);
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

void TextView::PaintLine(QPainter& painter, int line, qreal top) const {
    if (m_model->ShapedLayout(line) != nullptr) {
        PaintShapedLine(painter, line, top);
        return;
    }
    const int start = m_model->LineStart(line);
    const int end = m_model->LineEnd(line);
    const qreal left = Left();
    const qreal right = viewport()->width();
    const int selectedFrom = SelectionStart();
    const int selectedTo = SelectionEnd();

    if (selectedFrom < selectedTo && selectedFrom <= end && selectedTo > start) {
        const qreal from = m_model->XOf(std::max(selectedFrom, start));
        qreal to = m_model->XOf(std::min(selectedTo, end));
        if (selectedTo > end) {
            to += m_model->SpaceWidth();
        }
        painter.fillRect(QRectF(left + from, top, to - from, LineHeight()),
                         palette().brush(QPalette::Highlight));
    }

    // Pieces of one colour, drawn after the boxes of the marks under them.
    struct Run {
        int start;
        int end;
        qreal x;
        bool selected;
        bool marked;
    };
    std::vector<Run> runs;
    std::vector<QRectF> boxes;

    // What lies left of the view is skipped.
    const TextModel::Spot first = m_model->FirstReaching(line, -left);
    int i = first.index;
    qreal x = first.x;
    Run run{i, i, x, i >= selectedFrom && i < selectedTo, m_model->Marked(i)};
    qreal boxX = x;
    auto flush = [&](int upTo, qreal upToX) {
        if (upTo > run.start) {
            run.end = upTo;
            runs.push_back(run);
        }
        if (run.marked && upToX > boxX) {
            boxes.emplace_back(left + boxX, top, upToX - boxX, LineHeight());
        }
    };
    const int stop = std::min(end, i + kMaxUnitsPerLine);
    while (i < stop && left + x <= right) {
        const bool selected = i >= selectedFrom && i < selectedTo;
        const bool inMark = m_model->Marked(i);
        if (selected != run.selected || inMark != run.marked || i - run.start >= kRunLength) {
            const bool boxGoesOn = inMark && run.marked;
            if (!boxGoesOn) {
                flush(i, x);
                boxX = x;
            } else if (i > run.start) {
                run.end = i;
                runs.push_back(run);
            }
            run = {i, i, x, selected, inMark};
        }
        const qreal next = m_model->XAfter(i, x);
        if (m_model->At(i) == u'\t') {
            // A tab is only a gap: the run after it starts at the next stop.
            if (i > run.start) {
                run.end = i;
                runs.push_back(run);
            }
            run = {i + 1, i + 1, next, selected, inMark};
        }
        x = next;
        i = m_model->NextCharacter(i);
    }
    flush(i, x);

    for (const QRectF& box : boxes) {
        PaintMarkBox(painter, palette(), box);
    }
    for (const Run& piece : runs) {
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
    if (event == QKeySequence::Copy) {
        Copy();
        return;
    }
    if (event == QKeySequence::SelectAll) {
        SelectAll();
        return;
    }
    const bool control = (event->modifiers() & Qt::ControlModifier) != 0;
    QScrollBar* vertical = verticalScrollBar();
    QScrollBar* horizontal = horizontalScrollBar();
    switch (event->key()) {
    case Qt::Key_Home:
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
        MoveSelectionEnd(event->position().toPoint());
    }
}

void TextView::timerEvent(QTimerEvent* event) {
    if (event->timerId() != m_dragScroll.timerId()) {
        QAbstractScrollArea::timerEvent(event);
    } else if (m_selecting) {
        MoveSelectionEnd(m_dragPoint);
    } else {
        m_dragScroll.stop();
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
        m_dragScroll.stop();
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
    // The same entries, and so the same translations, as Qt's own text fields.
    QMenu menu(this);
    QAction* copyAction = menu.addAction(QCoreApplication::translate("QWidgetTextControl", "&Copy"),
                                         this, [this] { Copy(); });
    copyAction->setShortcut(QKeySequence::Copy);
    copyAction->setEnabled(m_anchor != m_position);
    menu.addSeparator();
    QAction* allAction =
        menu.addAction(QCoreApplication::translate("QWidgetTextControl", "Select All"), this,
                       [this] { SelectAll(); });
    allAction->setShortcut(QKeySequence::SelectAll);
    allAction->setEnabled(m_model->Size() > 0);
    AddPaneItems(menu, *this);
    menu.exec(event->globalPos());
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

void TextView::MoveSelectionEnd(QPoint point) {
    // Dragging past an edge scrolls that way, and goes on while the pointer stays out there.
    const bool outside = !viewport()->rect().contains(point);
    m_dragPoint = point;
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
    m_position = PositionAt(point);
    viewport()->update();
}

// Selected text goes to the X11 primary selection, where there is one.
void TextView::OfferSelection() const {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (m_anchor != m_position && clipboard->supportsSelection()) {
        clipboard->setText(SelectedText(), QClipboard::Selection);
    }
}
