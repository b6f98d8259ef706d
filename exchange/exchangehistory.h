// The run's exchanges, newest last, in memory only and bounded: the newest kMostRecords, or
// kMostBytes of the memory they hold (ExchangeRecord::HeldBytes: the bytes each way, and what
// the report keeps of them, the cut messages and arrival entries most), whichever is reached
// first. The oldest go first. Used on the window's thread alone.
//
// A large answer copied into memory the process never touched pays a page fault per page, on our
// virtual machines 4 ms a MiB against 0.1 ms for the copy itself, and while the history fills
// every record is such memory. So the window has the history make one spare buffer ready in idle
// time (MakeSpare), and Add copies the next answer of about that size into it.
#pragma once

#include "answerlimit.h"
#include "exchangerecord.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <span>
#include <string>
#include <string_view>

class ExchangeHistory {
public:
    static constexpr size_t kMostRecords = 200;
    static constexpr size_t kMostBytes = size_t{128} << 20;
    // The spare's bounds: the window's answer buffer at most; smaller answers take chunks malloc
    // has already handed out and taken back, warm.
    static constexpr size_t kMostSpareBytes = kAnswerBufferBytes;
    static constexpr size_t kLeastSpareBytes = size_t{64} << 10;

    struct Entry {
        // Counts up from 1 over the run, so that a window can follow an entry through drops.
        uint64_t id = 0;
        ExchangeRecord record;
    };

    ExchangeHistory() = default;
    ExchangeHistory(const ExchangeHistory&) = delete;
    ExchangeHistory& operator=(const ExchangeHistory&) = delete;

    // Drops the oldest until the record fits within both bounds, then keeps it as Kept() makes it;
    // the id given to it. A record over the byte bound by itself is not kept and counts as
    // dropped.
    uint64_t Add(const ExchangeRecord& record);
    // Removes the entries of those ids that are still kept; removed by the user, they are not
    // counted as dropped.
    void Remove(std::span<const uint64_t> ids);
    // Makes the spare hold room for an answer of that many bytes (within the spare's bounds),
    // every page of it written, unless it does already. It slows whatever runs meanwhile by the
    // page faults, so the window calls it when idle. The spare counts in no bound and no figure.
    void MakeSpare(size_t answerBytes);
    void Clear();

    const std::deque<Entry>& Entries() const { return m_entries; }
    // The entry of the id, or null once it is gone.
    const Entry* Find(uint64_t id) const;
    // The memory the kept records hold.
    size_t Bytes() const { return m_bytes; }
    // How many the bounds made go, over the run.
    size_t Dropped() const { return m_dropped; }

    // Called after every change; one listener, replaced by the next, or none.
    void SetListener(std::function<void()> listener) { m_listener = std::move(listener); }

private:
    // The answer's bytes in a string of their own: the spare when they fill it nearly whole.
    std::string CopyOfAnswer(std::string_view answer);
    void Changed() const;

    std::deque<Entry> m_entries;
    // Empty, or cleared with its capacity written; moved into the record that takes it.
    std::string m_spare;
    size_t m_bytes = 0;
    size_t m_dropped = 0;
    uint64_t m_nextId = 1;
    std::function<void()> m_listener;
};
