#include "lineedit.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>

#include <algorithm>

namespace {

// QLineEdit's own paste item: known by its text in Qt 6.4, named "edit-paste" in later Qt.
bool IsPasteItem(const QAction& action) {
    return action.objectName() == QLatin1String("edit-paste") ||
           action.text().section(QLatin1Char('\t'), 0, 0) == QLineEdit::tr("&Paste");
}

} // namespace

LineEdit::LineEdit(const QString& text, QWidget* parent) : QLineEdit(parent) {
    setMaxLength(kMaxLength);
    setText(text);
}

QString LineEdit::FirstLine(const QString& text) {
    const auto end =
        std::find_if(text.begin(), text.end(), [](QChar c) { return c == u'\r' || c == u'\n'; });
    return text.left(end - text.begin());
}

bool LineEdit::Handled(const QString& line) const {
    return !line.isEmpty() && m_pasteHandler && m_pasteHandler(line.toStdString());
}

bool LineEdit::Overflows(qsizetype inserted) const {
    if (text().size() - selectionLength() + inserted <= maxLength()) {
        return false;
    }
    if (m_overflowHandler) {
        m_overflowHandler();
    }
    return true;
}

void LineEdit::Paste(QClipboard::Mode mode) {
    if (isReadOnly()) {
        return;
    }
    const QString line = FirstLine(QGuiApplication::clipboard()->text(mode));
    // As QLineEdit's paste: nothing to paste still replaces a selection. A line too long for
    // this field is too long for the fields a handler would fill from it.
    if ((line.isEmpty() && !hasSelectedText()) || Overflows(line.size()) || Handled(line)) {
        return;
    }
    InsertAsPaste(line);
}

bool LineEdit::InsertAsPaste(const QString& text) {
    const QString line = FirstLine(text);
    if (Overflows(line.size())) {
        return false;
    }
    EndUndoStep();
    insert(line);
    EndUndoStep();
    return true;
}

// QLineEdit's own paste is an undo step by itself, between two marks only its private line
// control can set, and sets on any cursor move: a move away and back stands in for it.
void LineEdit::EndUndoStep() {
    if (!text().isEmpty()) {
        MoveAwayAndBack();
    } else if (isUndoAvailable()) {
        // An empty field has nowhere to move, and a paste into it would join the deletion that
        // emptied it: the move is made in the text that deletion took, which is then redone.
        undo();
        if (!text().isEmpty()) {
            MoveAwayAndBack();
        }
        redo();
    }
}

void LineEdit::MoveAwayAndBack() {
    const int cursor = cursorPosition();
    int anchor = cursor;
    if (hasSelectedText()) {
        anchor = selectionStart() == cursor ? selectionEnd() : selectionStart();
    }
    setCursorPosition(cursor > 0 ? cursor - 1 : cursor + 1);
    setSelection(anchor, cursor - anchor);
}

void LineEdit::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Paste)) {
        Paste();
        event->accept();
        return;
    }
    const QString typed = event->text();
    const bool typing = !typed.isEmpty() && typed.front().isPrint() &&
                        (event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) == 0;
    if (typing && !isReadOnly() && Overflows(typed.size())) {
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void LineEdit::mouseReleaseEvent(QMouseEvent* event) {
    // X11's selection paste; the press has already put the cursor where the button went down.
    if (event->button() == Qt::MiddleButton && !isReadOnly() &&
        QGuiApplication::clipboard()->supportsSelection()) {
        deselect();
        Paste(QClipboard::Selection);
        event->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}

void LineEdit::dropEvent(QDropEvent* event) {
    const QString text = event->mimeData() != nullptr ? event->mimeData()->text() : QString();
    if (isReadOnly() || text.isNull()) {
        QLineEdit::dropEvent(event);
        return;
    }
    const QString line = FirstLine(text);
    // A move inside the field is editing, not a paste.
    if (event->source() != this && Overflows(line.size())) {
        event->ignore();
        QDragLeaveEvent leave;
        QLineEdit::dragLeaveEvent(&leave);
        return;
    }
    if (event->source() != this && Handled(line)) {
        event->acceptProposedAction();
        QDragLeaveEvent leave; // takes the drop cursor away, as a drop into the text does
        QLineEdit::dragLeaveEvent(&leave);
    } else if (line.size() == text.size()) {
        QLineEdit::dropEvent(event);
        return;
    } else {
        QMimeData firstLine;
        firstLine.setText(line);
        QDropEvent trimmed(event->position(), event->possibleActions(), &firstLine,
                           event->buttons(), event->modifiers(), event->type());
        trimmed.setDropAction(event->dropAction());
        QLineEdit::dropEvent(&trimmed);
        event->setDropAction(trimmed.dropAction());
        event->setAccepted(trimmed.isAccepted());
    }
    // The lines left out stay where they came from, which a move would take them from.
    if (line.size() < text.size() && event->dropAction() == Qt::MoveAction &&
        (event->possibleActions() & Qt::CopyAction) != 0) {
        event->setDropAction(Qt::CopyAction);
    }
}

// QLineEdit's own menu, shown as it shows it (without waiting for it, so that a request's end
// is not held up), its paste item coming here.
void LineEdit::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = createStandardContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (QAction* action : menu->actions()) {
        if (IsPasteItem(*action)) {
            disconnect(action, nullptr, this, nullptr);
            connect(action, &QAction::triggered, this, [this] { Paste(); });
        }
    }
    menu->popup(event->globalPos());
}

void LineEdit::inputMethodEvent(QInputMethodEvent* event) {
    // Input methods with a clipboard of their own paste through the commit string. That is
    // typing as far as the field can tell, so no handler sees it, but it keeps one line too.
    const QString line = FirstLine(event->commitString());
    if (!isReadOnly() && Overflows(line.size() - event->replacementLength())) {
        event->accept();
        return;
    }
    if (line.size() == event->commitString().size()) {
        QLineEdit::inputMethodEvent(event);
        return;
    }
    QInputMethodEvent trimmed(event->preeditString(), event->attributes());
    trimmed.setCommitString(line, event->replacementStart(), event->replacementLength());
    QLineEdit::inputMethodEvent(&trimmed);
    event->setAccepted(trimmed.isAccepted());
}
