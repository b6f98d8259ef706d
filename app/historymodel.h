// The history window's list: one row per kept exchange, newest first, narrowed by a filter
// that matches the request line, the status line and the address.
#pragma once

#include <QAbstractTableModel>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class ExchangeHistory;
struct ExchangeRecord;

enum class HistoryColumn : int { Started, Request, Address, Status, Received, Total, End, Count };

// The texts of a record's columns.
std::array<std::string, static_cast<size_t>(HistoryColumn::Count)>
HistoryRowTexts(const ExchangeRecord& record);
// The first line of the bytes, escaped as the answer pane shows it.
std::string FirstLineText(std::string_view bytes);

class HistoryModel : public QAbstractTableModel {
    Q_OBJECT

public:
    // The history outlives the model.
    HistoryModel(const ExchangeHistory& history, QObject* parent);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Case-insensitive; an empty filter shows every row. Rows that still show stay, with their
    // selection.
    void SetFilter(const QString& filter);
    // Follows the history: rows of entries gone are removed, new ones inserted at the top, so
    // that the selection stays on the rows it was on.
    void Refresh();

    // The entry's id of a row, and the row of an id (-1 when it shows none).
    uint64_t IdAt(int row) const;
    int RowOf(uint64_t id) const;

private:
    struct Row {
        uint64_t id;
        std::array<QString, static_cast<size_t>(HistoryColumn::Count)> texts;
    };
    bool Matches(const Row& row) const;
    Row MakeRow(uint64_t id, const ExchangeRecord& record) const;
    // The history's rows that pass the filter, newest first; made anew for rows not yet shown.
    std::vector<Row> Wanted() const;
    // Removes the rows not wanted and inserts the wanted ones not shown.
    void Follow(std::vector<Row> wanted);

    const ExchangeHistory& m_history;
    QString m_filter;
    std::vector<Row> m_rows;
};
