// The Qt window behind a CDialog: forwards paint, keys, closing, sizing and the system menu to
// it.
#pragma once

#include <QDialog>

class CDialog;

class DialogWindow : public QDialog {
public:
    DialogWindow(CDialog* owner, Qt::WindowFlags flags);

    // Tab moves the focus out of multi-line panes; Ctrl+Tab types a tab there instead.
    void WatchPane(QWidget* pane);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CDialog* m_owner;
};
