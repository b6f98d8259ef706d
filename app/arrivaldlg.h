// The arrival record's window, not modal: the waterfall and the bytes chart, the table of reads
// and the status line's whole text. It reads its source at least four times a second, so it
// follows a request while it runs.
#pragma once

#include "arrivalchart.h"
#include "dialog.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class ArrivalTableModel;
class QLabel;
class QTableView;
class QTimer;

// What the window shows, as the main window gives it.
struct ArrivalView {
    ArrivalTimeline timeline;
    std::vector<ByteSpan> messages;
    QString status;
};

struct ArrivalSource {
    // Changes whenever the view would; read first, so an unchanged record is not copied.
    std::function<std::uint64_t()> version;
    std::function<ArrivalView()> view;
    // A read clicked: its bytes to select in the answer pane.
    std::function<void(std::int64_t offset, std::int64_t bytes)> select;
};

class CArrivalDlg : public CDialog {
public:
    static constexpr int kRefreshMs = 200;

    CArrivalDlg(ArrivalSource source, QWidget* parent);
    ~CArrivalDlg() override;

    const MessageMap* GetMessageMap() const override { return ThisMessageMap(); }
    static const MessageMap* ThisMessageMap();

    bool OnInitDialog() override;

    // Reads the source again now; the timer does it while the window shows.
    void Refresh();
    // Selects the read's row and mark, and its bytes in the answer pane.
    void SelectRead(int entry);
    // The selected rows as ArrivalLines gives them.
    std::string SelectedLines() const;
    void CopySelection() const;
    // The waterfall and the chart as a picture: SVG for a name ending in .svg, PNG otherwise.
    bool SavePicture(const QString& path) const;
    // Asks for a file, then saves.
    void OnSavePicture();

    ArrivalChart* Chart() const { return m_chart; }
    QTableView* Table() const { return m_table; }
    QLabel* Status() const { return m_status; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnCancel() override;

private:
    ArrivalSource m_source;
    std::uint64_t m_shownVersion = 0;
    bool m_shownOnce = false;
    QString m_shownStatus;
    ArrivalChart* m_chart = nullptr;
    QTableView* m_table = nullptr;
    ArrivalTableModel* m_model = nullptr;
    QLabel* m_status = nullptr;
    QTimer* m_timer = nullptr;
};
