/*
 * Turns a timeline's reads into text cells, shared by the table model and the copied lines so that
 * both show the same values. The model keeps its own copy of the timeline, one row per read, and
 * makes a cell's text when a view asks for it.
 */
#include "arrivaltable.h"

#include "exchangestatus.h"

namespace {

constexpr int kColumns = 5;

std::string Cell(const ArrivalTimeline& timeline, int row, int column) {
    const Arrival& read = timeline.reads[static_cast<size_t>(row)];
    switch (column) {
    case 0:
        return TenthsOfMs(read.lastUs);
    case 1:
        // The gap runs from the previous read's last time to this one's first. With 5,000 µs
        // before and this read spanning 5,400 to 6,000, it is 400 µs, though the first column
        // shows 6,000.
        return TenthsOfMs(row == 0
                              ? read.firstUs
                              : read.firstUs - timeline.reads[static_cast<size_t>(row) - 1].lastUs);
    case 2:
        return GroupedNumber(read.bytes);
    case 3:
        return GroupedNumber(read.offset);
    default:
        // The end is inclusive: 512 bytes from offset 1,024 end at 1,535.
        return GroupedNumber(read.offset + read.bytes - 1);
    }
}

} // namespace

std::string ArrivalLines(const ArrivalTimeline& timeline, int first, int last) {
    std::string lines;
    const int rows = static_cast<int>(timeline.reads.size());
    // A range reaching past either end is cut to the rows that exist, and an empty one gives no
    // text.
    for (int row = std::max(first, 0); row <= last && row < rows; ++row) {
        for (int column = 0; column < kColumns; ++column) {
            lines += Cell(timeline, row, column);
            lines += column + 1 < kColumns ? '\t' : '\n';
        }
    }
    return lines;
}

ArrivalTableModel::ArrivalTableModel(QStringList headings, QObject* parent)
    : QAbstractTableModel(parent), m_headings(std::move(headings)) {}

void ArrivalTableModel::SetTimeline(const ArrivalTimeline& timeline) {
    beginResetModel();
    m_timeline = timeline;
    endResetModel();
}

int ArrivalTableModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is a cell, and cells have no children in a flat table.
    return parent.isValid() ? 0 : static_cast<int>(m_timeline.reads.size());
}

int ArrivalTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumns;
}

QVariant ArrivalTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    if (role == Qt::TextAlignmentRole) {
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    }
    if (role != Qt::DisplayRole) {
        return {};
    }
    return QString::fromStdString(Cell(m_timeline, index.row(), index.column()));
}

QVariant ArrivalTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) {
        return {};
    }
    if (orientation == Qt::Vertical) {
        return section + 1;
    }
    return section < m_headings.size() ? m_headings[section] : QString();
}
