// The arrival record: when each read of an answer came and how many bytes it brought, and when
// each step of the exchange began. The exchange writes it on its thread while a window reads it
// on another, so every access takes the record's lock; copies are snapshots.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

// One read, or after merging several neighbouring reads: times in microseconds since the
// request was sent (the server had it), offsets into the answer.
struct Arrival {
    std::int64_t firstUs = 0; // when the first of its reads came
    std::int64_t lastUs = 0;  // when the last of them came
    std::int64_t offset = 0;  // the first byte's offset
    std::int64_t bytes = 0;
    int reads = 1;
    bool operator==(const Arrival&) const = default;
};

// Microseconds from the exchange's start to when each step began, -1 for one not reached:
// look-up, connect, TLS handshake, sending, then the request sent (the wait for the first byte
// begins), and the end.
enum class ArrivalMark : int { Lookup, Connect, Handshake, Send, Sent, End, Count };

struct ArrivalTimeline {
    std::int64_t marksUs[static_cast<int>(ArrivalMark::Count)] = {-1, -1, -1, -1, -1, -1};
    std::vector<Arrival> reads;
    std::int64_t bytes = 0;
    int readCount = 0; // reads recorded, merged ones included

    std::int64_t Mark(ArrivalMark mark) const { return marksUs[static_cast<int>(mark)]; }
    // The entry holding the byte at offset; -1 when none does.
    int EntryOf(std::int64_t offset) const;
};

class Arrivals {
public:
    // Past this many entries the closest neighbours merge, so a drip of single bytes cannot
    // grow the record without end.
    static constexpr std::size_t kMostEntries = 65536;

    Arrivals() : Arrivals(kMostEntries) {}
    explicit Arrivals(std::size_t mostEntries);
    Arrivals(const Arrivals& other);
    Arrivals& operator=(const Arrivals& other);

    // The exchange's side.
    void Reset();
    void Mark(ArrivalMark mark, std::int64_t usSinceStart);
    void Record(std::int64_t usSinceSent, std::int64_t bytes);

    // The reader's side: a copy, and a count that changes with every change, to copy only then.
    ArrivalTimeline Snapshot() const;
    std::uint64_t Version() const { return m_version.load(std::memory_order_acquire); }
    std::size_t MostEntries() const { return m_most; }
    // The entries the record has room for, without a copy.
    std::size_t EntryRoom() const;

private:
    // Merges the closest neighbours until a quarter of the room is free again, so that the
    // merging costs a constant per read on average.
    void MergeClosest();

    mutable std::mutex m_lock;
    std::size_t m_most;
    ArrivalTimeline m_timeline;
    std::atomic<std::uint64_t> m_version{0};
};
