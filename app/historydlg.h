// The history window: the run's exchanges in a list that grows while requests go, the selected
// one's request and answer below it, and what can be done with them. Not modal: the main
// window stays usable beside it.
#pragma once

#include "dialog.h"
#include "exchangerecord.h"

#include <cstdint>
#include <memory>
#include <vector>

class AnswerPane;
class CCompareDlg;
class ExchangeHistory;
class HistoryModel;
class LineEdit;
class QLabel;
class QPushButton;
class QTreeView;
class TextView;

class CHistoryDlg : public CDialog {
    Q_OBJECT

public:
    // The history outlives this window.
    CHistoryDlg(ExchangeHistory& history, QWidget* parent);
    ~CHistoryDlg() override;

    const MessageMap* GetMessageMap() const override { return ThisMessageMap(); }
    static const MessageMap* ThisMessageMap();

    bool OnInitDialog() override;

    void OnResend();
    void OnPutIntoBody();
    void OnSaveAnswer();
    void OnCompare();
    void OnDelete();
    void OnClearAll();

    // The main window started or ended a request.
    void SetRequestRunning(bool running);

    // The ids of the selected rows, newest first; and the record the panes show, or null.
    std::vector<uint64_t> SelectedIds() const;
    const ExchangeRecord* Shown() const;
    HistoryModel* Model() const { return m_model; }
    // The last compare window opened, or null.
    CCompareDlg* CompareWindow() const { return m_compare.get(); }

signals:
    void sendAgainRequested(const ExchangeRecord& record);
    void putIntoBodyRequested(const ExchangeRecord& record);

protected:
    void DoDataExchange(CDataExchange* pDX) override;

private:
    void ShowSelected();
    void HistoryChanged();
    void UpdateActions();
    void AddRowMenu();

    bool m_running = false;
    ExchangeHistory& m_history;
    HistoryModel* m_model = nullptr;    // owned by the window
    AnswerPane* m_answerPane = nullptr; // owned by its view
    uint64_t m_shownId = 0;
    std::unique_ptr<CCompareDlg> m_compare;

    LineEdit* m_filterField = nullptr;
    QLabel* m_countLabel = nullptr;
    QTreeView* m_list = nullptr;
    TextView* m_requestPane = nullptr;
    TextView* m_answerView = nullptr;
    QPushButton* m_resendButton = nullptr;
    QPushButton* m_toBodyButton = nullptr;
    QPushButton* m_saveButton = nullptr;
    QPushButton* m_compareButton = nullptr;
    QPushButton* m_deleteButton = nullptr;
    QPushButton* m_clearButton = nullptr;
};
