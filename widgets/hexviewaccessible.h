// What screen readers see of a HexView: its lines as read-only, multi-line text, written only
// for the range asked, with the selected bytes as the text of their hex pairs and the caret at
// the selection's end. It is named after the pane it is the hex face of.
#pragma once

#include <QAccessibleWidget>

class HexView;
class QString;

class HexViewAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit HexViewAccessible(HexView* view);

    // Registers the factory that gives every HexView this interface; safe to call again.
    static void Install();

    void* interface_cast(QAccessible::InterfaceType type) override;
    QAccessible::State state() const override;
    QString text(QAccessible::Text kind) const override;

    void selection(int index, int* startOffset, int* endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int index) override;
    void setSelection(int index, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int startOffset, int endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int* startOffset, int* endOffset) const override;

private:
    HexView* View() const;
    long long Size() const;
};
