// The single-line edit of dialogs, an EditPane of one line, so that a field of a megabyte still
// takes keys at once (a QLineEdit lays its whole text out again at every key). It speaks
// QLineEdit's names for what it shares with one.
//
// Whatever is pasted or dropped into it keeps only its first line, as a single-line edit of the
// desktop the dialogs stand for does; typed text, setText() and insert() called by code are left
// as they come.
#pragma once

#include "answerlimit.h"
#include "editpane.h"

#include <QClipboard>

#include <functional>
#include <string>

class LineEdit : public EditPane {
    Q_OBJECT

public:
    // Given the first line of a paste, or of a drop from elsewhere, as UTF-8, before any of it
    // is inserted. true: it has dealt with the text itself and nothing is inserted.
    using PasteHandler = std::function<bool(const std::string& line)>;
    // Told when a paste, a drop, an input method's text or a typed key would take the text past
    // maxLength(); none of it is inserted, so nothing is ever cut without a word.
    using OverflowHandler = std::function<void()>;

    // The default maxLength(), in UTF-16 units: any text of 1 MiB in UTF-8 fits.
    static constexpr int kMaxLength = static_cast<int>(kAnswerBufferBytes);

    explicit LineEdit(QWidget* parent = nullptr);
    explicit LineEdit(const QString& text, QWidget* parent = nullptr);

    void SetPasteHandler(PasteHandler handler) { m_pasteHandler = std::move(handler); }
    void SetOverflowHandler(OverflowHandler handler) { m_overflowHandler = std::move(handler); }

    // The first line of the clipboard (or of the selection) replaces the selected text at the
    // cursor.
    void Paste(QClipboard::Mode mode = QClipboard::Clipboard) override;

    // Inserts the text's first line over the selection at the cursor as a paste does, as one
    // undo step, without the paste handler; false, and the overflow handler told, when it does
    // not fit.
    bool InsertAsPaste(const QString& text);

    // The text up to the first CR or LF.
    static QString FirstLine(const QString& text);

    QString text() const { return Text(); }
    // A new start, the cursor at the end.
    void setText(const QString& text);
    void clear() { SetText({}); }
    // Inserts over the selection as an undo step of its own, line breaks and all.
    void insert(const QString& text) { Edit({{SelectionStart(), SelectionEnd(), text}}); }
    int maxLength() const { return m_maxLength; }
    void setMaxLength(int length) { m_maxLength = length; }
    bool isReadOnly() const { return IsReadOnly(); }
    void setReadOnly(bool readOnly) { SetReadOnly(readOnly); }
    void setFrame(bool frame);
    void selectAll() { SelectAll(); }
    // From start, length units on; a negative length selects back from start.
    void setSelection(int start, int length) { Select(start, start + length); }
    void deselect() { SetCaretPosition(CaretPosition()); }
    bool hasSelectedText() const { return SelectionStart() < SelectionEnd(); }
    QString selectedText() const { return SelectedText(); }
    int selectionStart() const { return hasSelectedText() ? SelectionStart() : -1; }
    int selectionLength() const { return SelectionEnd() - SelectionStart(); }
    int cursorPosition() const { return CaretPosition(); }
    void setCursorPosition(int position) { SetCaretPosition(position); }
    // To the end, selecting on from the anchor when asked.
    void end(bool mark);
    void undo() { Undo(); }
    void redo() { Redo(); }
    bool isUndoAvailable() const { return IsUndoAvailable(); }

signals:
    void textChanged(const QString& text);

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    bool AdmitsTyped(qsizetype units) override { return !Overflows(units); }

private:
    // true when the handler took the line.
    bool Handled(const QString& line) const;
    // true, and the overflow handler told, when inserting that many units over the selection
    // would pass maxLength().
    bool Overflows(qsizetype inserted) const;

    PasteHandler m_pasteHandler;
    OverflowHandler m_overflowHandler;
    int m_maxLength = kMaxLength;
};
