#include "arrivaldlg.h"

#include "arrivaltable.h"
#include "filechooser.h"
#include "messagebox.h"
#include "resource.h"
#include "resourcescript.h"
#include "wholefile.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSplitter>
#include <QSvgGenerator>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QString Text(int id) {
    return QString::fromStdString(AfxLoadString(id));
}

ArrivalChartTexts ChartTexts() {
    ArrivalChartTexts texts;
    const QStringList steps = Text(IDS_ARRIVALS_STEPS).split(QLatin1Char('\t'));
    for (int i = 0; i < 6 && i < steps.size(); ++i) {
        texts.steps[i] = steps[i];
    }
    texts.ms = Text(IDS_ARRIVALS_MS);
    texts.bytes = Text(IDS_ARRIVALS_BYTES);
    texts.message = Text(IDS_ARRIVALS_MESSAGE);
    texts.hover = Text(IDS_ARRIVALS_HOVER);
    return texts;
}

// Ctrl+C copies the selected rows whole, where a table would copy its current cell.
class ReadsTable : public QTableView {
public:
    ReadsTable(std::function<void()> copy, QWidget* parent)
        : QTableView(parent), m_copy(std::move(copy)) {}

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (event->matches(QKeySequence::Copy)) {
            m_copy();
            event->accept();
            return;
        }
        QTableView::keyPressEvent(event);
    }

private:
    std::function<void()> m_copy;
};

} // namespace

CArrivalDlg::CArrivalDlg(ArrivalSource source, CWnd* parent)
    : CDialog(IDD_ARRIVALS, parent), m_source(std::move(source)) {}

CArrivalDlg::~CArrivalDlg() = default;

const MessageMap* CArrivalDlg::ThisMessageMap() {
    static const MessageMap map{&CDialog::ThisMessageMap, {}};
    return &map;
}

void CArrivalDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
}

bool CArrivalDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    QWidget* client = ClientArea();
    auto* layout = new QVBoxLayout(client);
    auto* split = new QSplitter(Qt::Vertical, client);
    m_chart = new ArrivalChart(ChartTexts(), split);
    m_chart->SetReadClicked([this](int entry) { SelectRead(entry); });
    m_table = new ReadsTable([this] { CopySelection(); }, split);
    m_model = new ArrivalTableModel(Text(IDS_ARRIVALS_COLUMNS).split(QLatin1Char('\t')), m_table);
    m_table->setModel(m_model);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // Rows of one height: a table of 65,536 reads needs no measuring.
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->verticalHeader()->setDefaultSectionSize(m_table->fontMetrics().height() + 4);
    QObject::connect(m_table, &QTableView::clicked, this,
                     [this](const QModelIndex& index) { SelectRead(index.row()); });
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    layout->addWidget(split, 1);
    m_status = new QLabel(client);
    m_status->setWordWrap(true);
    m_status->setTextFormat(Qt::PlainText);
    m_status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_status);
    auto* save = new QPushButton(Text(IDS_ARRIVALS_SAVE), client);
    save->setAutoDefault(false);
    QObject::connect(save, &QPushButton::clicked, this, [this] { OnSavePicture(); });
    layout->addWidget(save, 0, Qt::AlignRight);
    setWindowTitle(Text(IDS_ARRIVALS_TITLE));
    setModal(false);
    m_timer = new QTimer(this);
    QObject::connect(m_timer, &QTimer::timeout, this, [this] { Refresh(); });
    m_timer->start(kRefreshMs);
    Refresh();
    return true;
}

void CArrivalDlg::OnCancel() {
    hide();
}

void CArrivalDlg::Refresh() {
    if (m_chart == nullptr || !m_source.view) {
        return;
    }
    const std::uint64_t version = m_source.version ? m_source.version() : m_shownVersion + 1;
    ArrivalView view;
    const bool changed = !m_shownOnce || version != m_shownVersion;
    if (changed) {
        view = m_source.view();
    } else {
        // The status line goes on changing while nothing arrives.
        view.status = m_source.view().status;
        if (view.status != m_shownStatus) {
            m_status->setText(view.status);
            m_shownStatus = view.status;
        }
        return;
    }
    m_shownOnce = true;
    m_shownVersion = version;
    const int current = m_table->currentIndex().row();
    m_model->SetTimeline(view.timeline);
    m_chart->SetTimeline(std::move(view.timeline), std::move(view.messages));
    if (current >= 0 && current < m_model->rowCount()) {
        m_table->selectRow(current);
    }
    m_status->setText(view.status);
    m_shownStatus = view.status;
}

void CArrivalDlg::SelectRead(int entry) {
    const std::vector<Arrival>& reads = m_model->Timeline().reads;
    if (entry < 0 || entry >= static_cast<int>(reads.size())) {
        return;
    }
    m_table->selectRow(entry);
    m_table->scrollTo(m_model->index(entry, 0));
    m_chart->SetCurrent(entry);
    if (m_source.select) {
        const Arrival& read = reads[static_cast<size_t>(entry)];
        m_source.select(read.offset, read.bytes);
    }
}

std::string CArrivalDlg::SelectedLines() const {
    std::vector<int> rows;
    for (const QModelIndex& index : m_table->selectionModel()->selectedRows()) {
        rows.push_back(index.row());
    }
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
    const QSize size = m_chart->size().expandedTo(m_chart->sizeHint());
    QBuffer picture;
    picture.open(QIODevice::WriteOnly);
    if (path.endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive)) {
        QSvgGenerator svg;
        svg.setOutputDevice(&picture);
        svg.setSize(size);
        svg.setViewBox(QRect(QPoint(0, 0), size));
        svg.setTitle(Text(IDS_ARRIVALS_TITLE));
        QPainter painter;
        if (!painter.begin(&svg)) {
            return false;
        }
        m_chart->Draw(painter, size);
        if (!painter.end()) {
            return false;
        }
    } else {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        {
            QPainter painter(&image);
            m_chart->Draw(painter, size);
        }
        if (!image.save(&picture, "PNG")) {
            return false;
        }
    }
    const QByteArray& bytes = picture.data();
    return WriteWholeFile(path,
                          std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())))
        .empty();
}

void CArrivalDlg::OnSavePicture() {
    const QString path =
        ChooseFile({this, FileUse::Save, Text(IDS_ARRIVALS_SAVE), Text(IDS_ARRIVALS_PICTURE)});
    if (path.isEmpty()) {
        return;
    }
    if (!SavePicture(path)) {
        MessageBox(AfxLoadString(IDS_ARRIVALS_SAVE_FAILED), {}, MB_OK | MB_ICONWARNING);
    }
}
