// The single-line edit of dialogs. Whatever is pasted or dropped into it keeps only its first
// line, as a single-line edit of the desktop the dialogs stand for does; typed text, setText()
// and QLineEdit's own paste() and insert() called by code are left as they come.
#pragma once

#include <QClipboard>
#include <QLineEdit>

#include <functional>
#include <string>

class LineEdit : public QLineEdit {
    Q_OBJECT

public:
    // Given the first line of a paste, or of a drop from elsewhere, as UTF-8, before any of it
    // is inserted. true: it has dealt with the text itself and nothing is inserted.
    using PasteHandler = std::function<bool(const std::string& line)>;
    // Told when a paste, a drop, an input method's text or a typed key would take the text past
    // maxLength(); none of it is inserted, so nothing is ever cut without a word.
    using OverflowHandler = std::function<void()>;

    // The default maxLength(), in UTF-16 units: any text of 1 MiB in UTF-8 fits. QLineEdit's
    // own 32,767 cut a pasted URL short without a word.
    static constexpr int kMaxLength = 1 << 20;

    explicit LineEdit(const QString& text, QWidget* parent = nullptr);

    void SetPasteHandler(PasteHandler handler) { m_pasteHandler = std::move(handler); }
    void SetOverflowHandler(OverflowHandler handler) { m_overflowHandler = std::move(handler); }

    // Ctrl+V, Shift+Insert, the menu's paste and the middle button come here: the first line
    // of the clipboard (or of the selection) replaces the selected text at the cursor.
    void Paste(QClipboard::Mode mode = QClipboard::Clipboard);

    // Inserts the text's first line over the selection at the cursor as a paste does, as one
    // undo step, without the paste handler; false, and the overflow handler told, when it does
    // not fit.
    bool InsertAsPaste(const QString& text);

    // The text up to the first CR or LF.
    static QString FirstLine(const QString& text);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;

private:
    // true when the handler took the line.
    bool Handled(const QString& line) const;
    // true, and the overflow handler told, when inserting that many units over the selection
    // would pass maxLength().
    bool Overflows(qsizetype inserted) const;
    void EndUndoStep();
    void MoveAwayAndBack();

    PasteHandler m_pasteHandler;
    OverflowHandler m_overflowHandler;
};
