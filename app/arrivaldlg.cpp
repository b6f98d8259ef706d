/*
 * Shows an exchange's reads as a chart, a table and a status line, all fed by the callbacks of the
 * source it is given. A timer polls that source, and a new version replaces the data in the table
 * model and in the chart, so a row number means the same read in both. Clicks on a row or a mark
 * meet in one selection method, which hands the read's byte range back through the source. Copying
 * takes its lines from the model; saving draws the chart again into memory.
 */
#include "arrivaldlg.h"

#include "arrivaltable.h"
#include "filechooser.h"
#include "messages.h"
#include "settings.h"
#include "ui_arrivaldlg.h"
#include "wholefile.h"
#include "windowfit.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QShortcut>
#include <QSvgGenerator>
#include <QTableView>
#include <QTimer>

#include <algorithm>

namespace {

// The size it first opens at, in average characters and lines of its font.
constexpr int kWidthChars = 100;
constexpr int kHeightLines = 40;

} // namespace

CArrivalDlg::CArrivalDlg(ArrivalSource source, QWidget* parent)
    : QWidget(parent, Qt::Window), ui(std::make_unique<Ui::CArrivalDlg>()),
      m_source(std::move(source)) {
    ui->setupUi(this);
    m_model = new ArrivalTableModel(
        {tr("보낸 뒤 ms"), tr("간격 ms"), tr("바이트"), tr("첫 오프셋"), tr("끝 오프셋")}, this);
    QTableView* table = ui->arrivalTable;
    table->setModel(m_model);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // Rows of one height: a table of 65,536 reads needs no measuring.
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 4);
    connect(table, &QTableView::clicked, this, &CArrivalDlg::OnTableClicked);
    connect(ui->arrivalChart, &ArrivalChart::readClicked, this, &CArrivalDlg::SelectRead);
    connect(ui->savePictureButton, &QPushButton::clicked, this, &CArrivalDlg::OnSavePicture);
    // Ctrl+C copies the selected rows whole, where the table would copy its current cell.
    auto* copy = new QShortcut(QKeySequence::Copy, table, nullptr, nullptr, Qt::WidgetShortcut);
    connect(copy, &QShortcut::activated, this, &CArrivalDlg::CopySelection);
    auto* escape = new QShortcut(QKeySequence::Cancel, this);
    // Closing hides the window, so hideEvent keeps its place on this path too.
    connect(escape, &QShortcut::activated, this, &QWidget::close);
    m_timer = new QTimer(this);
    connect(m_timer, &QTimer::timeout, this, &CArrivalDlg::Refresh);
    m_timer->start(kRefreshMs);
    if (!RestoreWindowPlace(*this, QStringLiteral("arrivals"))) {
        FitToScreen(*this, kWidthChars, kHeightLines);
    }
    // Fills the window at once instead of leaving it blank until the first tick.
    Refresh();
}

// Defined here, where Ui::CArrivalDlg is a complete type, as its unique_ptr needs to delete it.
CArrivalDlg::~CArrivalDlg() = default;

ArrivalChart* CArrivalDlg::Chart() const {
    return ui->arrivalChart;
}

QTableView* CArrivalDlg::Table() const {
    return ui->arrivalTable;
}

QLabel* CArrivalDlg::Status() const {
    return ui->statusLabel;
}

void CArrivalDlg::hideEvent(QHideEvent* event) {
    KeepWindowPlace(*this, QStringLiteral("arrivals"));
    QWidget::hideEvent(event);
}

void CArrivalDlg::Refresh() {
    if (!m_source.view) {
        return;
    }
    // Read before the view: if the record grows between the two calls, the older number is kept
    // and the next tick loads again. Without a version callback the number differs from the shown
    // one each time, so every refresh reloads.
    const std::uint64_t version = m_source.version ? m_source.version() : m_shownVersion + 1;
    ArrivalView view;
    const bool changed = !m_shownOnce || version != m_shownVersion;
    if (changed) {
        view = m_source.view();
    } else {
        // The status line goes on changing while nothing arrives.
        view.status = m_source.view().status;
        if (view.status != m_shownStatus) {
            ui->statusLabel->setText(view.status);
            m_shownStatus = view.status;
        }
        return;
    }
    m_shownOnce = true;
    m_shownVersion = version;
    // Taken before the model resets, since the reset clears the table's current row.
    const int current = ui->arrivalTable->currentIndex().row();
    // The model copies the timeline first, because the chart's call then moves it out of the view.
    m_model->SetTimeline(view.timeline);
    ui->arrivalChart->SetTimeline(std::move(view.timeline), std::move(view.messages));
    // A shorter record may no longer have that row; then nothing is selected again.
    if (current >= 0 && current < m_model->rowCount()) {
        ui->arrivalTable->selectRow(current);
    }
    ui->statusLabel->setText(view.status);
    m_shownStatus = view.status;
}

void CArrivalDlg::OnTableClicked(const QModelIndex& index) {
    SelectRead(index.row());
}

// The entry indexes the timeline's reads, for the table and the chart alike; one out of range is
// ignored. Selecting a row from code emits no clicked signal, so this does not run itself again. A
// read of 512 bytes at offset 1,024 goes to the source as (1024, 512).
void CArrivalDlg::SelectRead(int entry) {
    const std::vector<Arrival>& reads = m_model->Timeline().reads;
    if (entry < 0 || entry >= static_cast<int>(reads.size())) {
        return;
    }
    ui->arrivalTable->selectRow(entry);
    ui->arrivalTable->scrollTo(m_model->index(entry, 0));
    ui->arrivalChart->SetCurrent(entry);
    if (m_source.select) {
        const Arrival& read = reads[static_cast<size_t>(entry)];
        m_source.select(read.offset, read.bytes);
    }
}

std::string CArrivalDlg::SelectedLines() const {
    std::vector<int> rows;
    for (const QModelIndex& index : ui->arrivalTable->selectionModel()->selectedRows()) {
        rows.push_back(index.row());
    }
    // The selection model promises no order: rows given as 5, 2 are copied as 2, 5, in order of
    // arrival.
    std::sort(rows.begin(), rows.end());
    std::string lines;
    for (const int row : rows) {
        lines += ArrivalLines(m_model->Timeline(), row, row);
    }
    return lines;
}

void CArrivalDlg::CopySelection() const {
    const std::string lines = SelectedLines();
    if (!lines.empty()) {
        QApplication::clipboard()->setText(QString::fromStdString(lines));
    }
}

bool CArrivalDlg::SavePicture(const QString& path) const {
    // Drawn into memory, then written whole: a FIFO or a device is refused as the other saves
    // refuse it, and a failed write leaves an old picture as it was.
    const QSize size = ui->arrivalChart->size().expandedTo(ui->arrivalChart->sizeHint());
    QBuffer picture;
    picture.open(QIODevice::WriteOnly);
    if (path.endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive)) {
        QSvgGenerator svg;
        svg.setOutputDevice(&picture);
        svg.setSize(size);
        svg.setViewBox(QRect(QPoint(0, 0), size));
        svg.setTitle(tr("수신 기록"));
        QPainter painter;
        if (!painter.begin(&svg)) {
            return false;
        }
        ui->arrivalChart->Draw(painter, size);
        // Ending the painter makes the generator finish the SVG in the buffer, so it must come
        // before the bytes are read.
        if (!painter.end()) {
            return false;
        }
    } else {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        {
            QPainter painter(&image);
            ui->arrivalChart->Draw(painter, size);
        }
        if (!image.save(&picture, "PNG")) {
            return false;
        }
    }
    // The string_view below points into this buffer and holds only while picture lives. An empty
    // result from the write counts as success.
    const QByteArray& bytes = picture.data();
    return WriteWholeFile(path,
                          std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())))
        .empty();
}

void CArrivalDlg::OnSavePicture() {
    const QString folder = LastFolder(QStringLiteral("picture"));
    const QString path = ChooseFile(
        {this, FileUse::Save, tr("그림 저장..."), QDir(folder).filePath(tr("수신 기록.png"))});
    if (path.isEmpty()) {
        return;
    }
    if (!SavePicture(path)) {
        ShowMessage(this, tr("그림을 저장하지 못했습니다"));
        return;
    }
    // Reached only after a successful save, so a cancelled or failed one leaves the remembered
    // folder alone.
    KeepFolderOf(QStringLiteral("picture"), path);
}
