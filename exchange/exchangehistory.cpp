#include "exchangehistory.h"

#include <algorithm>
#include <utility>

namespace {

// The spare takes an answer that leaves at most this share of it unused, since the bound counts
// the answer's bytes and not its buffer's; it is made this share larger than the answer it is
// made for, so that the next answer may come a little longer.
constexpr size_t kSpareSlack = 16;

bool FillsSpare(size_t capacity, size_t size) {
    return size <= capacity && capacity - size <= size / kSpareSlack;
}

} // namespace

uint64_t ExchangeHistory::Add(const ExchangeRecord& record) {
    const uint64_t id = m_nextId++;
    // A request can be larger than the bound by itself; keeping it would push out every other
    // record and still break the bound.
    const size_t held = record.HeldBytes();
    if (held > kMostBytes) {
        ++m_dropped;
        Changed();
        return id;
    }
    // Room first, so that the copy never comes on top of a full history. The copy holds at most
    // what the record does: the record's lists may have room to spare, the copy's have none.
    while (!m_entries.empty() &&
           (m_entries.size() >= kMostRecords || m_bytes > kMostBytes - held)) {
        m_bytes -= m_entries.front().record.HeldBytes();
        m_entries.pop_front();
        ++m_dropped;
    }
    ExchangeRecord kept = record;
    kept.answer = SharedBytes(CopyOfAnswer(record.answer.View()));
    m_entries.push_back({id, std::move(kept)});
    m_bytes += m_entries.back().record.HeldBytes();
    Changed();
    return id;
}

std::string ExchangeHistory::CopyOfAnswer(std::string_view answer) {
    if (answer.size() < kLeastSpareBytes || !FillsSpare(m_spare.capacity(), answer.size())) {
        return std::string(answer);
    }
    // Within the capacity assign writes in place, and its size hides the rest of the buffer.
    m_spare.assign(answer);
    return std::exchange(m_spare, std::string());
}

void ExchangeHistory::MakeSpare(size_t answerBytes) {
    const size_t size = std::min(answerBytes + answerBytes / (2 * kSpareSlack), kMostSpareBytes);
    if (answerBytes < kLeastSpareBytes || answerBytes > kMostSpareBytes ||
        FillsSpare(m_spare.capacity(), answerBytes)) {
        return;
    }
    m_spare = std::string();
    // Writing every byte takes the page faults now rather than in the next Add.
    m_spare.resize(size);
    m_spare.clear();
}

void ExchangeHistory::Remove(std::span<const uint64_t> ids) {
    const auto removed = std::remove_if(m_entries.begin(), m_entries.end(), [&](const Entry& e) {
        if (std::find(ids.begin(), ids.end(), e.id) == ids.end()) {
            return false;
        }
        m_bytes -= e.record.HeldBytes();
        return true;
    });
    if (removed == m_entries.end()) {
        return;
    }
    m_entries.erase(removed, m_entries.end());
    Changed();
}

void ExchangeHistory::Clear() {
    if (m_entries.empty()) {
        return;
    }
    m_entries.clear();
    m_bytes = 0;
    Changed();
}

const ExchangeHistory::Entry* ExchangeHistory::Find(uint64_t id) const {
    // Ids rise along the entries.
    const auto found = std::lower_bound(m_entries.begin(), m_entries.end(), id,
                                        [](const Entry& e, uint64_t want) { return e.id < want; });
    return found != m_entries.end() && found->id == id ? &*found : nullptr;
}

void ExchangeHistory::Changed() const {
    if (m_listener) {
        m_listener();
    }
}
