#include "exchangehistory.h"

#include <algorithm>

size_t ExchangeHistory::BytesOf(const ExchangeRecord& record) {
    return record.request.size() + record.answer.View().size();
}

uint64_t ExchangeHistory::Add(const ExchangeRecord& record) {
    const uint64_t id = m_nextId++;
    // A request can be larger than the bound by itself; keeping it would push out every other
    // record and still break the bound.
    if (BytesOf(record) > kMostBytes) {
        ++m_dropped;
        Changed();
        return id;
    }
    m_entries.push_back({id, record.Kept()});
    m_bytes += BytesOf(m_entries.back().record);
    while (m_entries.size() > kMostRecords || m_bytes > kMostBytes) {
        m_bytes -= BytesOf(m_entries.front().record);
        m_entries.pop_front();
        ++m_dropped;
    }
    Changed();
    return id;
}

void ExchangeHistory::Remove(std::span<const uint64_t> ids) {
    const auto removed = std::remove_if(m_entries.begin(), m_entries.end(), [&](const Entry& e) {
        if (std::find(ids.begin(), ids.end(), e.id) == ids.end()) {
            return false;
        }
        m_bytes -= BytesOf(e.record);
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
