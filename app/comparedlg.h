// The compare window: two records' answers, or their requests, side by side with what differs
// tinted, whole lines and the characters within them. A window of its own above its parent.
// The compare runs on a worker thread of its own while the window says so and takes input; it
// can be cancelled, and closing the window cancels it and waits for the worker.
#pragma once

#include "answerdiff.h"
#include "exchangerecord.h"

#include <QDialog>

#include <atomic>
#include <memory>
#include <thread>

namespace Ui {
class CCompareDlg;
}
struct ShownComparison;

class CCompareDlg : public QDialog {
    Q_OBJECT

public:
    // The older record goes left. Both are copied: the history may drop them meanwhile. Deleted
    // when it closes.
    CCompareDlg(const ExchangeRecord& left, const ExchangeRecord& right, QWidget* parent);
    ~CCompareDlg() override;

    // The last compare that ended, empty while the first runs.
    const AnswerComparison& Comparison() const { return m_comparison; }
    bool IsComparing() const { return m_worker.joinable(); }
    // The change last moved to, -1 before any.
    int CurrentChange() const { return m_current; }

public slots:
    // Alt+Down and Alt+Up: the next and the previous change, brought into sight on both sides.
    void OnNextChange();
    void OnPreviousChange();

    // 취소, and Esc while a compare runs.
    void OnCancel();

signals:
    // A compare ended, cancelled or not, and what it found is shown.
    void Compared();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private slots:
    void OnToggle();

private:
    void Compare();
    void OnCompared(const std::shared_ptr<ShownComparison>& done);
    void EndWorker();
    void MoveTo(int change);

    std::unique_ptr<Ui::CCompareDlg> ui;
    ExchangeRecord m_left;
    ExchangeRecord m_right;
    AnswerComparison m_comparison;
    int m_current = -1;
    std::thread m_worker;
    std::atomic<bool> m_cancel{false};
    // Another compare asked for while one runs starts when that one ends.
    bool m_again = false;
};
