// The arrival record's reads as table rows: ms since the request was sent, the gap since the
// read before, the bytes, and the first and last offset; and those rows as tab-separated lines.
#pragma once

#include "arrivals.h"

#include <QAbstractTableModel>
#include <QStringList>

#include <string>

// The columns' texts for rows [first, last]: "12.3\t0.4\t1,024\t0\t1,023", one line each,
// each ending in a line break. Offsets and bytes are grouped as the status line groups them.
std::string ArrivalLines(const ArrivalTimeline& timeline, int first, int last);

class ArrivalTableModel : public QAbstractTableModel {
public:
    ArrivalTableModel(QStringList headings, QObject* parent);

    void SetTimeline(const ArrivalTimeline& timeline);
    const ArrivalTimeline& Timeline() const { return m_timeline; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QStringList m_headings;
    ArrivalTimeline m_timeline;
};
