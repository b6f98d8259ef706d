/*
 * Records reads as a list of entries that follow one another in the answer without gaps, each new
 * one starting at the byte total so far. EntryOf's binary search relies on that order, and merging
 * keeps it by joining neighbours only. Changes are made under the lock and then advance the
 * version, so a reader can compare versions first and take a Snapshot only when something changed.
 */
#include "arrivals.h"

#include <algorithm>
#include <numeric>

int ArrivalTimeline::EntryOf(std::int64_t offset) const {
    const auto after = std::upper_bound(
        reads.begin(), reads.end(), offset,
        [](std::int64_t at, const Arrival& arrival) { return at < arrival.offset; });
    if (after == reads.begin()) {
        return -1;
    }
    const Arrival& entry = *(after - 1);
    // The search finds the last entry starting at or before offset; this test turns away offsets
    // past the recorded bytes.
    return offset < entry.offset + entry.bytes ? static_cast<int>(after - reads.begin() - 1) : -1;
}

Arrivals::Arrivals(std::size_t mostEntries) : m_most(std::max<std::size_t>(mostEntries, 2)) {}

Arrivals::Arrivals(const Arrivals& other) : m_most(other.m_most) {
    std::lock_guard<std::mutex> hold(other.m_lock);
    m_timeline = other.m_timeline;
    m_version.store(other.m_version.load());
}

Arrivals& Arrivals::operator=(const Arrivals& other) {
    if (this == &other) {
        return *this;
    }
    // The copy is made before this record's own lock is taken, so the two locks are never held
    // together and crossed assignments cannot deadlock.
    ArrivalTimeline copy = other.Snapshot();
    std::lock_guard<std::mutex> hold(m_lock);
    m_most = other.m_most;
    m_timeline = std::move(copy);
    // The version moves on from its own count; taking the other's could repeat a number a reader
    // has already seen.
    m_version.fetch_add(1, std::memory_order_release);
    return *this;
}

void Arrivals::Reset() {
    std::lock_guard<std::mutex> hold(m_lock);
    m_timeline = ArrivalTimeline{};
    m_version.fetch_add(1, std::memory_order_release);
}

void Arrivals::Mark(ArrivalMark mark, std::int64_t usSinceStart) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_timeline.marksUs[static_cast<int>(mark)] = usSinceStart;
    m_version.fetch_add(1, std::memory_order_release);
}

void Arrivals::Record(std::int64_t usSinceSent, std::int64_t bytes) {
    std::lock_guard<std::mutex> hold(m_lock);
    std::vector<Arrival>& reads = m_timeline.reads;
    if (reads.size() >= m_most) {
        MergeClosest();
    }
    // The offset is the total before this read, so the entry must be added before the total grows.
    reads.push_back({usSinceSent, usSinceSent, m_timeline.bytes, bytes, 1});
    m_timeline.bytes += bytes;
    ++m_timeline.readCount;
    m_version.fetch_add(1, std::memory_order_release);
}

ArrivalTimeline Arrivals::Snapshot() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_timeline;
}

std::size_t Arrivals::EntryRoom() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_timeline.reads.capacity();
}

void Arrivals::MergeClosest() {
    std::vector<Arrival>& reads = m_timeline.reads;
    // With the default 65536 entries 49152 are kept, so 16384 reads are added before the next
    // merge.
    const std::size_t keep = std::max<std::size_t>(m_most - m_most / 4, 1);
    if (reads.size() <= keep) {
        return;
    }
    // Boundary i lies between entries i and i + 1; the smallest gaps go.
    const std::size_t merges = reads.size() - keep;
    std::vector<std::size_t> order(reads.size() - 1);
    std::iota(order.begin(), order.end(), std::size_t{0});
    const auto gap = [&reads](std::size_t at) { return reads[at + 1].firstUs - reads[at].lastUs; };
    // Only the smallest gaps need to come first, not a full sort. Equal gaps go by position, which
    // makes the choice repeatable.
    std::nth_element(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(merges - 1),
                     order.end(), [&gap](std::size_t a, std::size_t b) {
                         const std::int64_t left = gap(a);
                         const std::int64_t right = gap(b);
                         return left != right ? left < right : a < b;
                     });
    std::vector<char> joined(reads.size() - 1, 0);
    for (std::size_t i = 0; i < merges; ++i) {
        joined[order[i]] = 1;
    }
    std::size_t to = 0;
    for (std::size_t from = 1; from < reads.size(); ++from) {
        if (joined[from - 1] != 0) {
            // A run of joined boundaries collapses into its first entry, whose firstUs and offset
            // stay as they are.
            Arrival& into = reads[to];
            into.lastUs = reads[from].lastUs;
            into.bytes += reads[from].bytes;
            into.reads += reads[from].reads;
        } else {
            reads[++to] = reads[from];
        }
    }
    reads.resize(to + 1);
}
