// The compare window: two records' answers, or their requests, side by side with what differs
// tinted, whole lines and the characters within them.
#pragma once

#include "answerdiff.h"
#include "dialog.h"
#include "exchangerecord.h"

class QCheckBox;
class LineEdit;
class TextView;

class CCompareDlg : public CDialog {
public:
    // The older record goes left. Both are copied: the history may drop them meanwhile.
    CCompareDlg(const ExchangeRecord& left, const ExchangeRecord& right, CWnd* parent);
    ~CCompareDlg() override;

    const MessageMap* GetMessageMap() const override { return ThisMessageMap(); }
    static const MessageMap* ThisMessageMap();

    bool OnInitDialog() override;

    // Alt+Down and Alt+Up: the next and the previous change, brought into sight on both sides.
    void OnNextChange();
    void OnPreviousChange();
    void OnToggle();

    const AnswerComparison& Comparison() const { return m_comparison; }
    // The change last moved to, -1 before any.
    int CurrentChange() const { return m_current; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;

private:
    void Compare();
    void MoveTo(int change);

    ExchangeRecord m_left;
    ExchangeRecord m_right;
    AnswerComparison m_comparison;
    int m_current = -1;

    TextView* m_leftPane = nullptr;
    TextView* m_rightPane = nullptr;
    LineEdit* m_summary = nullptr;
    QCheckBox* m_ignoreBox = nullptr;
    QCheckBox* m_requestsBox = nullptr;
};
