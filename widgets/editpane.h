// The editable multi-line pane: a plain text edit that, while line ends are shown, marks the
// end of every line with the CR LF it is sent with, without changing the text.
#pragma once

#include <QPlainTextEdit>

class EditPane : public QPlainTextEdit {
public:
    explicit EditPane(QWidget* parent = nullptr);

    // The text drawn at the end of every line but the last while line ends are shown.
    static const QString& LineEndMark();

protected:
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
};
