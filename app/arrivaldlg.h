// The arrival record's window, one of its own beside the main window: the waterfall and the
// bytes chart, the table of reads and the status line's whole text. It reads its source at
// least four times a second, so it follows a request while it runs.
#pragma once

#include "arrivalchart.h"

#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class ArrivalTableModel;
class QLabel;
class QModelIndex;
class QTableView;
class QTimer;

namespace Ui {
class CArrivalDlg;
}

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

class CArrivalDlg : public QWidget {
    Q_OBJECT

public:
    static constexpr int kRefreshMs = 200;

    // A window of its own that stays above the parent and takes input while the parent does;
    // owned by the parent.
    CArrivalDlg(ArrivalSource source, QWidget* parent);
    ~CArrivalDlg() override;

    // The selected rows as ArrivalLines gives them.
    std::string SelectedLines() const;
    // The waterfall and the chart as a picture: SVG for a name ending in .svg, PNG otherwise.
    bool SavePicture(const QString& path) const;

    ArrivalChart* Chart() const;
    QTableView* Table() const;
    QLabel* Status() const;

public slots:
    // Reads the source again now; the timer does it while the window shows.
    void Refresh();
    // Selects the read's row and mark, and its bytes in the answer pane.
    void SelectRead(int entry);
    void CopySelection() const;
    // Asks for a file, then saves.
    void OnSavePicture();

protected:
    // Its size and place are kept for the next time it opens, in this run or the next.
    void hideEvent(QHideEvent* event) override;

private slots:
    void OnTableClicked(const QModelIndex& index);

private:
    std::unique_ptr<Ui::CArrivalDlg> ui;
    ArrivalSource m_source;
    std::uint64_t m_shownVersion = 0;
    bool m_shownOnce = false;
    QString m_shownStatus;
    ArrivalTableModel* m_model = nullptr; // owned by the window
    QTimer* m_timer = nullptr;            // owned by the window
};
