#include "hexviewaccessible.h"

#include "hexlines.h"
#include "hexview.h"
#include "panesetting.h"

#include <QtMath>

#include <algorithm>
#include <climits>

using hexlines::Side;

namespace {

QAccessibleInterface* Factory(const QString& className, QObject* object) {
    if (className == QLatin1String("HexView") && object != nullptr && object->isWidgetType()) {
        return new HexViewAccessible(static_cast<HexView*>(object));
    }
    return nullptr;
}

// Offsets past what an int holds are out of a reader's reach.
int Clamped(long long offset) {
    return static_cast<int>(std::min<long long>(offset, INT_MAX));
}

} // namespace

HexViewAccessible::HexViewAccessible(HexView* view)
    : QAccessibleWidget(view, QAccessible::EditableText) {}

void HexViewAccessible::Install() {
    static const bool installed = [] {
        QAccessible::installFactory(Factory);
        return true;
    }();
    (void)installed;
}

HexView* HexViewAccessible::View() const {
    return static_cast<HexView*>(widget());
}

long long HexViewAccessible::Size() const {
    return static_cast<long long>(View()->Bytes().size());
}

void* HexViewAccessible::interface_cast(QAccessible::InterfaceType type) {
    if (type == QAccessible::TextInterface) {
        return static_cast<QAccessibleTextInterface*>(this);
    }
    return QAccessibleWidget::interface_cast(type);
}

QAccessible::State HexViewAccessible::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    state.readOnly = true;
    state.editable = false;
    state.multiLine = true;
    state.selectableText = true;
    return state;
}

// A name given to the view itself wins; else the pane's, the hex setting's label beside it once
// the program has given one. The pane may be named after its hex face was made.
QString HexViewAccessible::text(QAccessible::Text kind) const {
    if (kind == QAccessible::Value) {
        return View()->Text();
    }
    if (kind == QAccessible::Name && View()->accessibleName().isEmpty() &&
        View()->parentWidget() != nullptr) {
        const QString pane = View()->parentWidget()->accessibleName();
        const QString label = QString(PaneSetting::Hex().Label()).remove(u'&');
        return pane.isEmpty() || label.isEmpty() ? pane
                                                 : QStringLiteral("%1 (%2)").arg(pane, label);
    }
    return QAccessibleWidget::text(kind);
}

void HexViewAccessible::selection(int index, int* startOffset, int* endOffset) const {
    const HexView* view = View();
    const bool any = index == 0 && view->SelectionStart() < view->SelectionEnd();
    const hexlines::Span span =
        hexlines::HexSpan(view->SelectionStart(), view->SelectionEnd(), Size());
    *startOffset = any ? Clamped(span.start) : 0;
    *endOffset = any ? Clamped(span.end) : 0;
}

int HexViewAccessible::selectionCount() const {
    return View()->SelectionStart() < View()->SelectionEnd() ? 1 : 0;
}

// One selection at most, as in a text field.
void HexViewAccessible::addSelection(int startOffset, int endOffset) {
    setSelection(0, startOffset, endOffset);
}

void HexViewAccessible::removeSelection(int index) {
    if (index == 0) {
        View()->Select(View()->SelectionEnd(), View()->SelectionEnd());
    }
}

// The bytes whose pair or character the range touches; a range backwards keeps its anchor.
void HexViewAccessible::setSelection(int index, int startOffset, int endOffset) {
    if (index != 0) {
        return;
    }
    const long long first =
        hexlines::BoundaryAtOffset(std::min(startOffset, endOffset), Size(), false);
    const long long end =
        hexlines::BoundaryAtOffset(std::max(startOffset, endOffset), Size(), true);
    if (startOffset <= endOffset) {
        View()->Select(first, end);
    } else {
        View()->Select(end, first);
    }
}

// A view has no caret; the end of the selection stands in for it, as in the text view.
int HexViewAccessible::cursorPosition() const {
    return Clamped(hexlines::HexSpan(View()->SelectionStart(), View()->SelectionEnd(), Size()).end);
}

void HexViewAccessible::setCursorPosition(int position) {
    const long long at = hexlines::BoundaryAtOffset(position, Size(), false);
    View()->Select(at, at);
}

QString HexViewAccessible::text(int startOffset, int endOffset) const {
    return QString::fromLatin1(hexlines::DumpSlice(View()->Bytes(), startOffset, endOffset));
}

int HexViewAccessible::characterCount() const {
    return Clamped(hexlines::DumpLength(Size()));
}

QRect HexViewAccessible::characterRect(int offset) const {
    const HexView* view = View();
    if (offset < 0 || offset >= characterCount()) {
        return {};
    }
    const long long line = offset / hexlines::kLineStride;
    const int column = offset % hexlines::kLineStride;
    const QPointF first = view->PointOf(line * hexlines::kBytesPerLine, Side::Hex);
    const QPointF corner(first.x() + (column - hexlines::kFirstHexColumn) * view->CharWidth(),
                         first.y());
    return QRect(view->viewport()->mapToGlobal(corner.toPoint()),
                 QSize(qCeil(view->CharWidth()), view->LineHeight()));
}

// The character in the line under the point, the nearest one at either end of it; -1 above or
// below the lines.
int HexViewAccessible::offsetAtPoint(const QPoint& point) const {
    const HexView* view = View();
    const QPoint local = view->viewport()->mapFromGlobal(point);
    const QPointF first = view->PointOf(0, Side::Hex);
    const auto line =
        static_cast<long long>(std::floor((local.y() - first.y()) / view->LineHeight()));
    if (line < 0 || line >= view->LineCount()) {
        return -1;
    }
    const long long start = line * hexlines::kLineStride;
    const long long length =
        std::min<long long>(hexlines::kLineStride, hexlines::DumpLength(Size()) - start);
    const auto column = static_cast<long long>(
        std::floor((local.x() - first.x()) / view->CharWidth()) + hexlines::kFirstHexColumn);
    return Clamped(start + std::clamp(column, 0LL, length - 1));
}

void HexViewAccessible::scrollToSubstring(int startIndex, int endIndex) {
    for (const int offset : {endIndex, startIndex}) {
        const int at = std::clamp(offset, 0, std::max(0, characterCount() - 1));
        View()->EnsureVisible(at / hexlines::kLineStride, at % hexlines::kLineStride);
    }
}

QString HexViewAccessible::attributes(int offset, int* startOffset, int* endOffset) const {
    // One font and colour throughout.
    *startOffset = 0;
    *endOffset = characterCount();
    (void)offset;
    return {};
}
