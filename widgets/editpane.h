// The editable multi-line pane: a plain text edited in place that, like the read-only TextView
// it builds on, lays out only what is in sight, so that a request of megabytes on a few long
// lines opens and takes keys at once. Lines are separated by '\n'. While line ends are shown,
// the end of every line but the last is marked with the CR LF it is sent with, without changing
// the text.
//
// Editing is a plain text edit's: typing, the arrows, Home and End, the page keys and the word
// moves with Ctrl, each with Shift to select; Backspace and Delete, with Ctrl a word; Enter;
// Ctrl+Tab types a tab while Tab moves the focus on; cut, copy, paste and the middle button's
// paste; undo and redo, a run of typing or of deleting keys joined into one step; an input
// method's text. Right-to-left runs are reordered as usual in lines of up to some thousands of
// characters.
#pragma once

#include "textview.h"

#include <QClipboard>
#include <QString>
#include <QTimer>

#include <deque>
#include <vector>

class EditPane : public TextView {
    Q_OBJECT

public:
    // The undo history's bounds, the redo steps counted in: past either, the oldest steps go.
    // The newest step stays whatever its size.
    static constexpr qsizetype kMostUndoBytes = 64LL * 1024 * 1024;
    static constexpr int kMostUndoSteps = 1000;

    explicit EditPane(QWidget* parent = nullptr);
    ~EditPane() override;

    // The text drawn at the end of every line but the last while line ends are shown.
    static const QString& LineEndMark();

    // The whole text replaced, with no undo step and none left: a new start, the caret at the
    // top.
    void SetText(const QString& text);
    bool IsEmpty() const { return Size() == 0; }

    // A change of [from, to) to text; changes given together are in order and do not overlap.
    struct Change {
        int from;
        int to;
        QString text;
    };
    // Makes the changes as one undo step, even in a read-only pane. The selection moves with the
    // text around it; an end within a change goes to the change's end.
    void Edit(const std::vector<Change>& changes);

    // One line, as a field: no scroll bars, the line in the middle; Enter, the keys that move up
    // and down and Ctrl+Tab go on to the window. The text is not checked for line breaks.
    void SetSingleLine(bool single);
    bool IsSingleLine() const { return m_singleLine; }

    // Text in place of the selection, as a paste puts it: an undo step of its own; nothing in a
    // read-only pane.
    void Insert(const QString& text);
    void Cut();
    // Ctrl+V, Shift+Insert, the menu's paste and the middle button come here.
    virtual void Paste(QClipboard::Mode mode = QClipboard::Clipboard);
    void Undo();
    void Redo();
    bool IsUndoAvailable() const { return !m_undo.empty(); }
    bool IsRedoAvailable() const { return !m_redo.empty(); }

    int CaretPosition() const { return Position(); }
    // The selection collapsed to the position, brought into sight.
    void SetCaretPosition(int position);

    // Keys that move and select still work; nothing changes the text but Edit().
    void SetReadOnly(bool readOnly);
    bool IsReadOnly() const { return m_readOnly; }

    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // After every change of the text.
    void Changed();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

    // Whether typed text, or an input method's, of that many units may go in.
    virtual bool AdmitsTyped(qsizetype /*units*/) { return true; }
    // Where a drop at the point of the viewport lands.
    int DropPosition(QPoint point) const;
    // Inserts dropped text at the position, as a paste of its own, and takes the drop.
    void InsertDropped(QDropEvent* event, const QString& text);
    // The translations the context menu's items are taken from: Qt's own widget's.
    void SetMenuWords(const char* context) { m_menuWords = context; }

private:
    // One change as made: what stood at from, and what stands there now.
    struct Made {
        int from;
        QString removed;
        QString inserted;
    };
    enum class Kind {
        // Typing, which may join the step before; ...
        Typed,
        // ... a deleting key with nothing selected, which may join the deletion before; ...
        Deleted,
        // ... a paste or a deletion of the selection, a step of its own; all three leave the
        // caret after the last change. ...
        Put,
        // ... Or the program's own change, which keeps the selection where the text around it
        // went.
        Kept,
    };
    struct Step {
        std::vector<Made> changes;
        int anchorBefore;
        int positionBefore;
        int anchorAfter;
        int positionAfter;
        // What made it. Typing goes on into a Typed step while the caret stays at its end, and
        // deleting keys into a Deleted one while the caret stays where the last one left it;
        // an undone or redone step is Put, which nothing joins.
        Kind kind = Kind::Put;
        // What its texts hold, in bytes.
        qsizetype bytes = 0;
    };
    // Makes the changes, in order, as one step.
    void Apply(std::vector<Change> changes, Kind kind);
    void Replay(const std::vector<Made>& changes, bool backwards);
    void TextChanged(int anchor, int position);
    // Text that comes in from the user: in a pane of many lines, every kind of line break is a
    // '\n'; a single line takes it as it comes.
    QString Incoming(const QString& text) const;
    // Takes the step into the last one when it goes on with what that one did; true if so.
    bool JoinLast(const Step& step);
    // Drops the oldest steps past the bounds, the newest kept.
    void DropOldestSteps();
    // Moves the caret, with Shift selecting; forgets the column vertical moves keep.
    void MoveTo(int position, bool select, bool keepColumn = false);
    // true when the key moved the caret.
    bool TakeMoveKey(const QKeyEvent& event);
    // true when the key changed the text or would have, in a read-only pane.
    bool TakeEditKey(const QKeyEvent& event);
    bool IsEditKey(const QKeyEvent& event) const;
    int LineMove(int lines) const;
    int WordLeft(int position) const;
    int WordRight(int position) const;
    void DeleteTo(int position);
    // The room above a single line that puts it in the middle of the viewport.
    int CentredTop() const;
    QSize LineSize(int textWidth) const;
    void RestartBlink();
    QRectF CaretBox() const;
    void PaintLineEnds(QPainter& painter) const;
    void PaintPreedit(QPainter& painter) const;

    QString m_text;
    bool m_singleLine = false;
    const char* m_menuWords = "QWidgetTextControl";
    std::deque<Step> m_undo;
    std::vector<Step> m_redo;
    // The bytes m_undo's steps hold. The redo steps came from it, and go with the next change.
    qsizetype m_undoBytes = 0;
    bool m_readOnly = false;
    // The x that moves up and down aim for; negative when the caret's own.
    qreal m_column = -1;
    QString m_preedit;
    QTimer m_blink;
    bool m_caretShown = true;
};
