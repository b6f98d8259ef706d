#include "lineedit.h"

#include <QDropEvent>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QMimeData>

#include <algorithm>

LineEdit::LineEdit(QWidget* parent) : LineEdit(QString(), parent) {}

LineEdit::LineEdit(const QString& text, QWidget* parent) : EditPane(parent) {
    SetSingleLine(true);
    SetMenuWords("QLineEdit");
    setFrame(true);
    setText(text);
    connect(this, &EditPane::Changed, this, [this] { emit textChanged(Text()); });
}

void LineEdit::setText(const QString& text) {
    SetText(text);
    SetCaretPosition(Size());
}

void LineEdit::setFrame(bool frame) {
    setFrameShape(frame ? QFrame::StyledPanel : QFrame::NoFrame);
    setFrameShadow(QFrame::Sunken);
}

// As a line edit: coming in by Tab or a shortcut selects the whole text, so that typing
// replaces it; leaving for anything but a menu or another window drops the selection.
void LineEdit::focusInEvent(QFocusEvent* event) {
    EditPane::focusInEvent(event);
    const Qt::FocusReason reason = event->reason();
    if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
        reason == Qt::ShortcutFocusReason) {
        SelectAll();
    }
}

void LineEdit::focusOutEvent(QFocusEvent* event) {
    EditPane::focusOutEvent(event);
    const Qt::FocusReason reason = event->reason();
    if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
        Select(CaretPosition(), CaretPosition());
    }
}

void LineEdit::end(bool mark) {
    if (mark) {
        Select(SelectionStart() == CaretPosition() ? SelectionEnd() : SelectionStart(), Size());
    } else {
        SetCaretPosition(Size());
    }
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
    if (Size() - selectionLength() + inserted <= m_maxLength) {
        return false;
    }
    if (m_overflowHandler) {
        m_overflowHandler();
    }
    return true;
}

void LineEdit::Paste(QClipboard::Mode mode) {
    if (IsReadOnly()) {
        return;
    }
    const QString line = FirstLine(QGuiApplication::clipboard()->text(mode));
    // As a line edit's paste: nothing to paste still replaces a selection. A line too long for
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
    Insert(line);
    return true;
}

void LineEdit::dropEvent(QDropEvent* event) {
    const QString text = event->mimeData() != nullptr ? event->mimeData()->text() : QString();
    if (IsReadOnly() || text.isNull()) {
        event->ignore();
        return;
    }
    const QString line = FirstLine(text);
    // A drop lands at its point, not over the selection, which is measured without it; one that
    // puts nothing in leaves the selection as it was.
    const int anchor = Anchor();
    const int position = Position();
    SetCaretPosition(DropPosition(event->position().toPoint()));
    if (Overflows(line.size())) {
        Select(anchor, position);
        event->ignore();
        return;
    }
    if (Handled(line)) {
        Select(anchor, position);
        event->acceptProposedAction();
    } else {
        InsertDropped(event, line);
    }
    // The lines left out stay where they came from, which a move would take them from.
    if (line.size() < text.size() && event->dropAction() == Qt::MoveAction &&
        (event->possibleActions() & Qt::CopyAction) != 0) {
        event->setDropAction(Qt::CopyAction);
    }
}

void LineEdit::inputMethodEvent(QInputMethodEvent* event) {
    // Input methods with a clipboard of their own paste through the commit string. That is
    // typing as far as the field can tell, so no handler sees it, but it keeps one line too.
    const QString line = FirstLine(event->commitString());
    if (line.size() == event->commitString().size()) {
        EditPane::inputMethodEvent(event);
        return;
    }
    QInputMethodEvent trimmed(event->preeditString(), event->attributes());
    trimmed.setCommitString(line, event->replacementStart(), event->replacementLength());
    EditPane::inputMethodEvent(&trimmed);
    event->setAccepted(trimmed.isAccepted());
}
