/*
 * Makes a TextView readable by screen readers and other assistive tools through Qt's accessibility
 * interfaces. Once Install has registered the factory, Qt calls it to get an adapter for a view.
 * Text, selection and geometry are read from the view at the time of each question, and selection
 * requests go back to it as select calls. Offsets are indexes into the view's text; points and
 * rectangles are converted between screen and viewport coordinates.
 */
#include "textviewaccessible.h"

#include "textview.h"

#include <QtMath>

#include <algorithm>

namespace {

// Qt tries the class names of an object from its own class up through its bases, so a subclass of
// TextView arrives here under this name too and the cast holds.
QAccessibleInterface* Factory(const QString& className, QObject* object) {
    if (className == QLatin1String("TextView") && object != nullptr && object->isWidgetType()) {
        return new TextViewAccessible(static_cast<TextView*>(object));
    }
    // Null lets Qt go on to other factories and base class names.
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
        // The cast is explicit because the result travels as void*: it must already point at the
        // text interface part of this object, which need not start where the object does.
        return static_cast<QAccessibleTextInterface*>(this);
    }
    return QAccessibleWidget::interface_cast(type);
}

QAccessible::State TextViewAccessible::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    state.readOnly = true;
    state.editable = false;
    state.multiLine = true;
    state.selectableText = true;
    return state;
}

QString TextViewAccessible::text(QAccessible::Text kind) const {
    if (kind == QAccessible::Value) {
        return View()->toPlainText();
    }
    return QAccessibleWidget::text(kind);
}

void TextViewAccessible::selection(int index, int* startOffset, int* endOffset) const {
    // An empty selection counts as none, in step with selectionCount; it and an index other than 0
    // give the offsets 0 and 0.
    const bool any = index == 0 && View()->selectionStart() < View()->selectionEnd();
    *startOffset = any ? View()->selectionStart() : 0;
    *endOffset = any ? View()->selectionEnd() : 0;
}

int TextViewAccessible::selectionCount() const {
    return View()->selectionStart() < View()->selectionEnd() ? 1 : 0;
}

// One selection at most, as in a text field.
void TextViewAccessible::addSelection(int startOffset, int endOffset) {
    setSelection(0, startOffset, endOffset);
}

void TextViewAccessible::removeSelection(int index) {
    if (index == 0) {
        // Collapses the selection onto its end, so the position that cursorPosition reports stays
        // where it was.
        View()->select(View()->selectionEnd(), View()->selectionEnd());
    }
}

void TextViewAccessible::setSelection(int index, int startOffset, int endOffset) {
    if (index == 0) {
        View()->select(startOffset, endOffset);
    }
}

// There is no caret; the end of the selection stands in for it.
int TextViewAccessible::cursorPosition() const {
    return View()->selectionEnd();
}

void TextViewAccessible::setCursorPosition(int position) {
    View()->select(position, position);
}

QString TextViewAccessible::text(int startOffset, int endOffset) const {
    const QString& all = View()->toPlainText();
    const int from = std::clamp(startOffset, 0, static_cast<int>(all.size()));
    // The end is clamped from the start upwards, so the length below is never negative; mid would
    // take a negative length as the whole rest. In a text of 10 characters, -3 to 20 gives 0 to
    // 10, and 7 to 4 gives an empty string at 7.
    const int to = std::clamp(endOffset, from, static_cast<int>(all.size()));
    return all.mid(from, to - from);
}

int TextViewAccessible::characterCount() const {
    return static_cast<int>(View()->toPlainText().size());
}

QRect TextViewAccessible::characterRect(int offset) const {
    TextView* view = View();
    const QPointF from = view->pointOf(offset);
    const QPointF to = view->pointOf(offset + 1);
    // The width is the distance to the next character's cell. When the next offset stands on
    // another line, as after a line's last character, there is no such distance and the width is
    // 1.
    const qreal width = to.y() == from.y() && to.x() > from.x() ? to.x() - from.x() : 1;
    const QRect local(from.toPoint(), QSize(qCeil(width), view->lineHeight()));
    return QRect(view->viewport()->mapToGlobal(local.topLeft()), local.size());
}

int TextViewAccessible::offsetAtPoint(const QPoint& point) const {
    return View()->positionAt(View()->viewport()->mapFromGlobal(point));
}

void TextViewAccessible::scrollToSubstring(int startIndex, int endIndex) {
    // The end goes first so that the start has the last word: when the substring is larger than
    // the view, its beginning is what stays in sight.
    View()->ensureVisible(endIndex);
    View()->ensureVisible(startIndex);
}

QString TextViewAccessible::attributes(int offset, int* startOffset, int* endOffset) const {
    // One font and colour throughout.
    *startOffset = 0;
    *endOffset = characterCount();
    (void)offset;
    return {};
}
