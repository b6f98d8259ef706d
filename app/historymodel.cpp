/*
 * Keeps a table of ready-made texts in step with the exchange history. Wanted walks the history
 * from its newest entry, reuses the texts of rows already shown, makes the others through
 * HistoryRowTexts and drops what the filter refuses. Follow then turns the shown rows into that
 * list by removals and insertions, which keeps the view's selection. SetFilter and Refresh both go
 * through this pair, and it depends on ids falling strictly from row to row.
 */
#include "historymodel.h"

#include "answertext.h"
#include "exchangehistory.h"
#include "exchangestatus.h"

#include <algorithm>
#include <ctime>

namespace {

constexpr int kMsPerSecond = 1000;
// In the order of HistoryColumn.
constexpr const char* kColumnTitles[] = {
    QT_TRANSLATE_NOOP("HistoryModel", "시작"),        QT_TRANSLATE_NOOP("HistoryModel", "요청"),
    QT_TRANSLATE_NOOP("HistoryModel", "주소"),        QT_TRANSLATE_NOOP("HistoryModel", "상태"),
    QT_TRANSLATE_NOOP("HistoryModel", "받은 바이트"), QT_TRANSLATE_NOOP("HistoryModel", "전체 ms"),
    QT_TRANSLATE_NOOP("HistoryModel", "읽기 끝"),
};
// A column added to HistoryColumn without a title stops the build here, since headerData indexes
// the titles by column number.
static_assert(std::size(kColumnTitles) == static_cast<size_t>(HistoryColumn::Count));

// The local time of day with milliseconds, such as "09:05:07.042". The date is left out.
std::string TimeText(std::chrono::system_clock::time_point when) {
    const auto since = when.time_since_epoch();
    const std::time_t seconds = std::chrono::duration_cast<std::chrono::seconds>(since).count();
    // The remainder drops the whole seconds: 12345 ms since the epoch leaves 345.
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(since).count() % kMsPerSecond;
    std::tm local{};
    localtime_r(&seconds, &local);
    // "hh:mm:ss.mmm" is 12 characters and a terminator, so 16 is enough; snprintf would cut a
    // longer text.
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03d", local.tm_hour, local.tm_min,
                  local.tm_sec, static_cast<int>(ms));
    return text;
}

// Host and port as one text: "::1" with port 443 gives "[::1]:443", and "example.com" stays
// without brackets. A colon in the host is what tells an IPv6 literal from a name, so without the
// brackets its end and the port would run together.
std::string AddressText(const ExchangeRecord& record) {
    // An IPv6 address typed bare gets the brackets it may also have been typed in.
    const bool v6 = record.host.find(':') != std::string::npos && !record.host.starts_with('[');
    const std::string place =
        (v6 ? "[" + record.host + "]" : record.host) + ":" + std::to_string(record.port);
    return record.tls
               ? HistoryModel::tr("%1 (TLS)").arg(QString::fromStdString(place)).toStdString()
               : place;
}

} // namespace

// Stops at the first CR or LF, whichever comes first. With neither, find_first_of gives npos and
// the whole text is taken.
std::string FirstLineText(std::string_view bytes) {
    return RenderAnswerText(bytes.substr(0, bytes.find_first_of("\r\n")));
}

std::array<std::string, static_cast<size_t>(HistoryColumn::Count)>
HistoryRowTexts(const ExchangeRecord& record) {
    // The status column takes the first that applies: the failure's text, a note that no answer
    // came, or a status line. A failed exchange shows its failure even when some bytes arrived.
    const ExchangeReport& report = record.report;
    std::string status;
    if (report.failure != ExchangeFailure::None) {
        status = ExchangeFailureText(report);
    } else if (record.answer.View().empty()) {
        status = HistoryModel::tr("응답 없음").toStdString();
    } else {
        // The final answer's status line as the exchange cut it, past any 100 Continue; the
        // first line when it read none.
        const std::string_view bytes = record.answer.View();
        // The start is held to the size of the bytes, because substr throws when it begins past
        // the end. A start equal to the size gives an empty line.
        const CutMessage* answer = report.answers.FinalAnswer();
        status = FirstLineText(
            bytes.substr(answer != nullptr ? std::min<size_t>(answer->begin, bytes.size()) : 0));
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

// A table has no children: Qt asks with a valid parent for the rows below a cell, and the answer
// there has to be 0.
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
    // The two number columns are aligned right, so that their digits line up.
    if (role == Qt::TextAlignmentRole &&
        (column == HistoryColumn::Received || column == HistoryColumn::Total)) {
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    }
    // The tooltip carries the same text as the cell, so a text cut by a narrow column can still be
    // read whole.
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
    return tr(kColumnTitles[section]);
}

void HistoryModel::SetFilter(const QString& filter) {
    m_filter = filter;
    Follow(Wanted());
}

// Searches the finished texts rather than the record, so the filter finds what the list shows,
// escapes included. One matching column is enough.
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

// Builds the whole list that should show, without touching the rows that do. Walking the entries
// backwards gives newest first, the order that Follow and RowOf need.
std::vector<HistoryModel::Row> HistoryModel::Wanted() const {
    std::vector<Row> rows;
    const auto& entries = m_history.Entries();
    for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
        // A row already shown is copied with its texts, which saves rendering them again. The
        // texts of a shown entry are therefore never refreshed while its row stays.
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
    Follow(Wanted());
}

void HistoryModel::Follow(std::vector<Row> wanted) {
    // Both run newest first: a row above the next wanted one is gone, a wanted one above the
    // next row is new. Runs go in one call each, and rows that stay keep their selection.
    size_t row = 0;
    size_t next = 0;
    // True when the row at this place has no counterpart in what is left of the wanted rows. The
    // size test comes first, so wanted[next] is not read past the end.
    const auto gone = [&](size_t at) {
        return next == wanted.size() || m_rows[at].id > wanted[next].id;
    };
    const auto missing = [&](size_t at) {
        return row == m_rows.size() || m_rows[row].id < wanted[at].id;
    };
    // Shown 5, 4, 2 and wanted 6, 4, 2: 6 is above 5 and goes in at row 0, then 5 is above 4 and
    // is removed, then 4 and 2 match and both sides step on. Each pass removes, inserts or steps,
    // so the loop ends.
    while (row < m_rows.size() || next < wanted.size()) {
        if (row < m_rows.size() && gone(row)) {
            size_t last = row;
            while (last + 1 < m_rows.size() && gone(last + 1)) {
                ++last;
            }
            // Qt takes the first and last row, both included, and wants the rows changed between
            // the begin and end calls. The erase below takes an end one past the last, hence its +
            // 1.
            beginRemoveRows({}, static_cast<int>(row), static_cast<int>(last));
            m_rows.erase(m_rows.begin() + static_cast<std::ptrdiff_t>(row),
                         m_rows.begin() + static_cast<std::ptrdiff_t>(last) + 1);
            // The row index stays: what followed the removed run has moved up to it.
            endRemoveRows();
        } else if (missing(next)) {
            size_t last = next;
            while (last + 1 < wanted.size() && missing(last + 1)) {
                ++last;
            }
            const size_t count = last - next + 1;
            beginInsertRows({}, static_cast<int>(row), static_cast<int>(row + count) - 1);
            m_rows.insert(
                m_rows.begin() + static_cast<std::ptrdiff_t>(row),
                std::make_move_iterator(wanted.begin() + static_cast<std::ptrdiff_t>(next)),
                std::make_move_iterator(wanted.begin() + static_cast<std::ptrdiff_t>(last) + 1));
            endInsertRows();
            // Steps over the rows just inserted, so the next comparison is with the row that stood
            // here before them.
            row += count;
            next = last + 1;
        } else {
            ++row;
            ++next;
        }
    }
}

// Gives 0 for a row outside the list, such as the -1 of an invalid index.
uint64_t HistoryModel::IdAt(int row) const {
    return row >= 0 && row < rowCount() ? m_rows[static_cast<size_t>(row)].id : 0;
}

// A binary search with the comparison turned round for falling ids. In rows 9, 7, 4 the id 7 is
// found at row 1; the id 5 lands on the row of 4, which is not equal, and gives -1.
int HistoryModel::RowOf(uint64_t id) const {
    // Ids fall down the rows.
    const auto found =
        std::lower_bound(m_rows.begin(), m_rows.end(), id,
                         [](const Row& row, uint64_t want) { return row.id > want; });
    return found != m_rows.end() && found->id == id ? static_cast<int>(found - m_rows.begin()) : -1;
}
