// The compare window: two records' answers, or their requests, side by side with what differs
// tinted, whole lines and the characters within them. A window of its own above its parent.
#pragma once

#include "answerdiff.h"
#include "exchangerecord.h"

#include <QDialog>

#include <memory>

namespace Ui {
class CCompareDlg;
}

class CCompareDlg : public QDialog {
    Q_OBJECT

public:
    // The older record goes left. Both are copied: the history may drop them meanwhile. Deleted
    // when it closes.
    CCompareDlg(const ExchangeRecord& left, const ExchangeRecord& right, QWidget* parent);
    ~CCompareDlg() override;

    const AnswerComparison& Comparison() const { return m_comparison; }
    // The change last moved to, -1 before any.
    int CurrentChange() const { return m_current; }

public slots:
    // Alt+Down and Alt+Up: the next and the previous change, brought into sight on both sides.
    void OnNextChange();
    void OnPreviousChange();

private slots:
    void OnToggle();

private:
    void Compare();
    void MoveTo(int change);

    std::unique_ptr<Ui::CCompareDlg> ui;
    ExchangeRecord m_left;
    ExchangeRecord m_right;
    AnswerComparison m_comparison;
    int m_current = -1;
};
