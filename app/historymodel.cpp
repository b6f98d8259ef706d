#include "historymodel.h"

#include "answertext.h"
#include "exchangehistory.h"
#include "exchangestatus.h"
#include "resource.h"
#include "resourcescript.h"

#include <algorithm>
#include <ctime>

namespace {

constexpr int kMsPerSecond = 1000;

std::string TimeText(std::chrono::system_clock::time_point when) {
    const auto since = when.time_since_epoch();
    const std::time_t seconds = std::chrono::duration_cast<std::chrono::seconds>(since).count();
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(since).count() % kMsPerSecond;
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03d", local.tm_hour, local.tm_min,
                  local.tm_sec, static_cast<int>(ms));
    return text;
}

std::string AddressText(const ExchangeRecord& record) {
    const bool v6 = record.host.find(':') != std::string::npos;
    const std::string place =
        (v6 ? "[" + record.host + "]" : record.host) + ":" + std::to_string(record.port);
    return record.tls ? AfxFormatString(IDS_HISTORY_TLS_ADDRESS, {place}) : place;
}

} // namespace

std::string FirstLineText(std::string_view bytes) {
    return RenderAnswerText(bytes.substr(0, bytes.find_first_of("\r\n")));
}

std::array<std::string, static_cast<size_t>(HistoryColumn::Count)>
HistoryRowTexts(const ExchangeRecord& record) {
    const ExchangeReport& report = record.report;
    std::string status;
    if (report.failure != ExchangeFailure::None) {
        status = ExchangeFailureText(report);
    } else if (record.answer.View().empty()) {
        status = AfxLoadString(IDS_HISTORY_NO_ANSWER);
    } else {
        status = FirstLineText(record.answer.View());
    }
    return {TimeText(record.started),
            FirstLineText(record.request),
            AddressText(record),
            status,
            GroupedNumber(report.received),
            GroupedNumber(ExchangeTotalMs(report.times)),
            ReadEndText(report)};
}

HistoryModel::HistoryModel(const ExchangeHistory& history, QObject* parent)
    : QAbstractTableModel(parent), m_history(history), m_rows(Wanted()) {}

int HistoryModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int HistoryModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(HistoryColumn::Count);
}

QVariant HistoryModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount()) {
        return {};
    }
    const auto column = static_cast<HistoryColumn>(index.column());
    if (role == Qt::TextAlignmentRole &&
        (column == HistoryColumn::Received || column == HistoryColumn::Total)) {
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    }
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole) {
        return {};
    }
    return m_rows[static_cast<size_t>(index.row())].texts[static_cast<size_t>(index.column())];
}

QVariant HistoryModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= columnCount()) {
        return {};
    }
    return QString::fromStdString(AfxLoadString(IDS_HISTORY_COLUMN_FIRST + section));
}

void HistoryModel::SetFilter(const QString& filter) {
    beginResetModel();
    m_filter = filter;
    m_rows = Wanted();
    endResetModel();
}

bool HistoryModel::Matches(const Row& row) const {
    if (m_filter.isEmpty()) {
        return true;
    }
    static constexpr HistoryColumn kSearched[] = {HistoryColumn::Request, HistoryColumn::Status,
                                                  HistoryColumn::Address};
    return std::any_of(std::begin(kSearched), std::end(kSearched), [&](HistoryColumn column) {
        return row.texts[static_cast<size_t>(column)].contains(m_filter, Qt::CaseInsensitive);
    });
}

HistoryModel::Row HistoryModel::MakeRow(uint64_t id, const ExchangeRecord& record) const {
    Row row{id, {}};
    const auto texts = HistoryRowTexts(record);
    for (size_t i = 0; i < texts.size(); ++i) {
        row.texts[i] = QString::fromStdString(texts[i]);
    }
    return row;
}

std::vector<HistoryModel::Row> HistoryModel::Wanted() const {
    std::vector<Row> rows;
    const auto& entries = m_history.Entries();
    for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
        const int shown = RowOf(entry->id);
        Row row =
            shown >= 0 ? m_rows[static_cast<size_t>(shown)] : MakeRow(entry->id, entry->record);
        if (Matches(row)) {
            rows.push_back(std::move(row));
        }
    }
    return rows;
}

void HistoryModel::Refresh() {
    // Rows of entries gone, from the bottom up, then the new ones, which are all newer.
    for (int row = rowCount() - 1; row >= 0; --row) {
        if (m_history.Find(m_rows[static_cast<size_t>(row)].id) == nullptr) {
            beginRemoveRows({}, row, row);
            m_rows.erase(m_rows.begin() + row);
            endRemoveRows();
        }
    }
    const uint64_t newestShown = m_rows.empty() ? 0 : m_rows.front().id;
    std::vector<Row> added;
    const auto& entries = m_history.Entries();
    for (auto entry = entries.rbegin(); entry != entries.rend() && entry->id > newestShown;
         ++entry) {
        Row row = MakeRow(entry->id, entry->record);
        if (Matches(row)) {
            added.push_back(std::move(row));
        }
    }
    if (added.empty()) {
        return;
    }
    beginInsertRows({}, 0, static_cast<int>(added.size()) - 1);
    m_rows.insert(m_rows.begin(), std::make_move_iterator(added.begin()),
                  std::make_move_iterator(added.end()));
    endInsertRows();
}

uint64_t HistoryModel::IdAt(int row) const {
    return row >= 0 && row < rowCount() ? m_rows[static_cast<size_t>(row)].id : 0;
}

int HistoryModel::RowOf(uint64_t id) const {
    // Ids fall down the rows.
    const auto found =
        std::lower_bound(m_rows.begin(), m_rows.end(), id,
                         [](const Row& row, uint64_t want) { return row.id > want; });
    return found != m_rows.end() && found->id == id ? static_cast<int>(found - m_rows.begin()) : -1;
}
