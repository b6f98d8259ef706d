// The history window: the run's exchanges in a list that grows while requests go, the selected
// one's request and answer below it, and what can be done with them. A window of its own above
// its parent, not blocked by it: the main window stays usable beside it.
#pragma once

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <vector>

class AnswerPane;
class CCompareDlg;
class ExchangeHistory;
class HistoryModel;
class QPushButton;
struct ExchangeRecord;

namespace Ui {
class CHistoryDlg;
}

class CHistoryDlg : public QWidget {
    Q_OBJECT

public:
    // The history outlives this window.
    CHistoryDlg(ExchangeHistory& history, QWidget* parent);
    ~CHistoryDlg() override;

    // The ids of the selected rows, newest first; and the record the panes show, or null.
    std::vector<uint64_t> SelectedIds() const;
    const ExchangeRecord* Shown() const;
    HistoryModel* Model() const { return m_model; }
    // The last compare window opened while it is open, or null.
    CCompareDlg* CompareWindow() const;

public slots:
    // Sending again and putting into the body wait while a request runs: both go through the
    // running exchange's fields.
    void SetRequestRunning(bool running);

signals:
    // The record lives for the call only (the next exchange may push it out): copy what is kept.
    void sendAgainRequested(const ExchangeRecord& record);
    void putIntoBodyRequested(const ExchangeRecord& record);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // Its size and place are kept for the next time it opens, in this run or the next.
    void hideEvent(QHideEvent* event) override;

private slots:
    void OnResend();
    void OnPutIntoBody();
    void OnSaveAnswer();
    void OnCompare();
    void OnDelete();
    void OnClearAll();
    void OnFilterChanged(const QString& filter);
    void ShowSelected();

private:
    void SizeColumns();
    void HistoryChanged();
    void UpdateActions();
    void AddRowMenu();
    // The buttons whose actions the row's menu holds, in its order.
    std::vector<QPushButton*> RowMenuButtons() const;

    std::unique_ptr<Ui::CHistoryDlg> ui;
    ExchangeHistory& m_history;
    HistoryModel* m_model = nullptr;    // owned by the window
    AnswerPane* m_answerPane = nullptr; // owned by its view
    uint64_t m_shownId = 0;
    bool m_requestRunning = false;
    QPointer<CCompareDlg> m_compare; // owned by the window, deleted when closed
};
