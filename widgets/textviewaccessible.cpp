/*
 * Answers a screen reader's questions about a text view by asking the widget afresh each time, so
 * no text, selection or caret is stored here that could fall out of date. Install gives Qt a
 * factory, and Qt calls it to wrap a matching widget when a client first asks for it. Offsets are
 * indexes into the view's text, and points are turned from screen to viewport coordinates or back.
 * An edit pane is told apart by a cast where its answers differ.
 */
#include "textviewaccessible.h"

#include "editpane.h"
#include "textview.h"

#include <QtMath>

#include <algorithm>

namespace {

QAccessibleInterface* Factory(const QString& className, QObject* object) {
    // The cast below is unchecked, so a name added here must belong to a class derived from
    // TextView.
    if ((className == QLatin1String("TextView") || className == QLatin1String("EditPane")) &&
        object != nullptr && object->isWidgetType()) {
        return new TextViewAccessible(static_cast<TextView*>(object));
    }
    // Null lets Qt go on to its other factories.
    return nullptr;
}

} // namespace

TextViewAccessible::TextViewAccessible(TextView* view)
    : QAccessibleWidget(view, QAccessible::EditableText) {}

void TextViewAccessible::Install() {
    static const bool installed = [] {
        QAccessible::installFactory(Factory);
        return true;
    }();
    (void)installed;
}

TextView* TextViewAccessible::View() const {
    return static_cast<TextView*>(widget());
}

void* TextViewAccessible::interface_cast(QAccessible::InterfaceType type) {
    if (type == QAccessible::TextInterface) {
        // The cast must come before the pointer becomes void*: the text interface is the second
        // base, at another address than the object's start.
        return static_cast<QAccessibleTextInterface*>(this);
    }
    return QAccessibleWidget::interface_cast(type);
}

QAccessible::State TextViewAccessible::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    // Null for a plain view, which then counts as read-only and multi-line.
    const auto* pane = qobject_cast<const EditPane*>(View());
    state.readOnly = pane == nullptr || pane->IsReadOnly();
    state.editable = !state.readOnly;
    state.multiLine = pane == nullptr || !pane->IsSingleLine();
    state.selectableText = true;
    return state;
}

QString TextViewAccessible::text(QAccessible::Text kind) const {
    if (kind == QAccessible::Value) {
        return View()->Text();
    }
    return QAccessibleWidget::text(kind);
}

void TextViewAccessible::selection(int index, int* startOffset, int* endOffset) const {
    // With the anchor at 9 and the position at 4 this reports 4 and 9; an empty selection or
    // another index gives 0 and 0.
    const bool any = index == 0 && View()->SelectionStart() < View()->SelectionEnd();
    *startOffset = any ? View()->SelectionStart() : 0;
    *endOffset = any ? View()->SelectionEnd() : 0;
}

int TextViewAccessible::selectionCount() const {
    return View()->SelectionStart() < View()->SelectionEnd() ? 1 : 0;
}

// One selection at most, as in a text field.
void TextViewAccessible::addSelection(int startOffset, int endOffset) {
    setSelection(0, startOffset, endOffset);
}

void TextViewAccessible::removeSelection(int index) {
    if (index == 0) {
        // Two equal positions are an empty selection, so this drops it and leaves its end in
        // place.
        View()->Select(View()->SelectionEnd(), View()->SelectionEnd());
    }
}

void TextViewAccessible::setSelection(int index, int startOffset, int endOffset) {
    if (index == 0) {
        View()->Select(startOffset, endOffset);
    }
}

// A view has no caret; the end of the selection stands in for it. A pane's caret may be at
// either end.
int TextViewAccessible::cursorPosition() const {
    if (const auto* pane = qobject_cast<const EditPane*>(View())) {
        return pane->CaretPosition();
    }
    return View()->SelectionEnd();
}

void TextViewAccessible::setCursorPosition(int position) {
    if (auto* pane = qobject_cast<EditPane*>(View())) {
        pane->SetCaretPosition(position);
    } else {
        View()->Select(position, position);
    }
}

QString TextViewAccessible::text(int startOffset, int endOffset) const {
    const int size = View()->Size();
    const int from = std::clamp(startOffset, 0, size);
    // The lower bound is from, so a reversed range gives an empty text: 7 to 3 of 10 characters
    // becomes 7 to 7.
    const int to = std::clamp(endOffset, from, size);
    return View()->Mid(from, to - from);
}

int TextViewAccessible::characterCount() const {
    return View()->Size();
}

QRect TextViewAccessible::characterRect(int offset) const {
    TextView* view = View();
    const QPointF from = view->PointOf(offset);
    const QPointF to = view->PointOf(offset + 1);
    // The width is the distance to the next position, so 20 to 27.4 becomes 8 pixels. Where the
    // next position is on another line or not further right, 1 keeps the box from being empty.
    const qreal width = to.y() == from.y() && to.x() > from.x() ? to.x() - from.x() : 1;
    const QRect local(from.toPoint(), QSize(qCeil(width), view->LineHeight()));
    return QRect(view->viewport()->mapToGlobal(local.topLeft()), local.size());
}

int TextViewAccessible::offsetAtPoint(const QPoint& point) const {
    return View()->PositionAt(View()->viewport()->mapFromGlobal(point));
}

void TextViewAccessible::scrollToSubstring(int startIndex, int endIndex) {
    // The start comes last so that it is the end left in sight when both do not fit.
    View()->EnsureVisible(endIndex);
    View()->EnsureVisible(startIndex);
}

QString TextViewAccessible::attributes(int offset, int* startOffset, int* endOffset) const {
    // One font throughout; marked runs differ in colour only.
    *startOffset = 0;
    *endOffset = characterCount();
    (void)offset;
    return {};
}
