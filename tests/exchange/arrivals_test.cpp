// The arrival record on its own (the merging bound, lookups, snapshots) and as the exchange
// writes it against a dripping loopback server read from the server's thread meanwhile.
#include "arrivals.h"
#include "dripserver.h"
#include "exchangejob.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// Every entry starts where the one before ended, times never go back, and the counts add up.
void ExpectWhole(const ArrivalTimeline& timeline, std::int64_t bytes, int reads) {
    std::int64_t offset = 0;
    int counted = 0;
    std::int64_t last = -1;
    for (const Arrival& entry : timeline.reads) {
        EXPECT_EQ(entry.offset, offset);
        EXPECT_LE(entry.firstUs, entry.lastUs);
        EXPECT_LE(last, entry.firstUs);
        offset += entry.bytes;
        counted += entry.reads;
        last = entry.lastUs;
    }
    EXPECT_EQ(offset, bytes);
    EXPECT_EQ(timeline.bytes, bytes);
    EXPECT_EQ(counted, reads);
    EXPECT_EQ(timeline.readCount, reads);
}

TEST(ArrivalRecord, ReadsAreKeptInOrderWithTheirOffsets) {
    Arrivals record;
    record.Record(1500, 10);
    record.Record(2500, 5);
    record.Record(9000, 1);
    const ArrivalTimeline timeline = record.Snapshot();
    const std::vector<Arrival> expected = {
        {1500, 1500, 0, 10, 1}, {2500, 2500, 10, 5, 1}, {9000, 9000, 15, 1, 1}};
    EXPECT_EQ(timeline.reads, expected);
    ExpectWhole(timeline, 16, 3);
}

TEST(ArrivalRecord, EntryOfFindsTheReadHoldingAByte) {
    Arrivals record;
    record.Record(0, 10);
    record.Record(5, 5);
    const ArrivalTimeline timeline = record.Snapshot();
    const struct {
        std::int64_t offset;
        int entry;
    } cases[] = {{-1, -1}, {0, 0}, {9, 0}, {10, 1}, {14, 1}, {15, -1}};
    for (const auto& c : cases) {
        EXPECT_EQ(timeline.EntryOf(c.offset), c.entry) << "offset " << c.offset;
    }
}

// A drip of single bytes past the bound: the record stays within it and still accounts for
// every byte and every read.
TEST(ArrivalRecord, SingleByteDripPastTheBoundStaysWithinIt) {
    Arrivals record;
    constexpr int kReads = 200000;
    for (int i = 0; i < kReads; ++i) {
        // Uneven gaps, so that the merging has a choice to make.
        record.Record(std::int64_t{i} * 10 + i % 7, 1);
        if (i % 4096 == 0) {
            ASSERT_LE(record.Snapshot().reads.size(), Arrivals::kMostEntries) << "read " << i;
        }
    }
    const ArrivalTimeline timeline = record.Snapshot();
    EXPECT_LE(timeline.reads.size(), Arrivals::kMostEntries);
    EXPECT_GT(timeline.reads.size(), Arrivals::kMostEntries / 2);
    ExpectWhole(timeline, kReads, kReads);
}

// The closest neighbours are the ones merged: with room for 8, the ninth read merges the two
// smallest gaps (100 to 101 and 600 to 601), leaving six entries and the new one.
TEST(ArrivalRecord, TheClosestNeighboursMerge) {
    Arrivals record(8);
    for (const std::int64_t at : {0, 100, 101, 300, 600, 601, 1000, 2000, 5000}) {
        record.Record(at, 2);
    }
    const ArrivalTimeline timeline = record.Snapshot();
    const std::vector<Arrival> expected = {
        {0, 0, 0, 2, 1},        {100, 101, 2, 4, 2},    {300, 300, 6, 2, 1},   {600, 601, 8, 4, 2},
        {1000, 1000, 12, 2, 1}, {2000, 2000, 14, 2, 1}, {5000, 5000, 16, 2, 1}};
    EXPECT_EQ(timeline.reads, expected);
    ExpectWhole(timeline, 18, 9);
}

TEST(ArrivalRecord, CopyIsASnapshotAndResetEmpties) {
    Arrivals record;
    record.Mark(ArrivalMark::Sent, 42);
    record.Record(7, 3);
    const Arrivals copy = record;
    const std::uint64_t version = record.Version();
    record.Record(8, 4);
    EXPECT_NE(record.Version(), version);
    EXPECT_EQ(copy.Snapshot().reads.size(), 1u);
    EXPECT_EQ(copy.Snapshot().Mark(ArrivalMark::Sent), 42);
    record.Reset();
    EXPECT_TRUE(record.Snapshot().reads.empty());
    EXPECT_EQ(record.Snapshot().Mark(ArrivalMark::Sent), -1);
    EXPECT_EQ(record.Snapshot().bytes, 0);
}

// The server sends each piece only once the client's record holds the one before, after the
// piece's pause: each piece is one read, and each gap is at least its pause, however loaded
// the machine. The server's thread reads the record while the exchange writes it.
TEST(ArrivalExchange, DripIsRecordedReadByRead) {
    const std::vector<DripPiece> pieces = {
        {0, "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n"},
        {80, "first"},
        {20, "x"},
        {160, std::string(3000, 'y')},
        {40, "last piece"},
    };
    Job* running = nullptr;
    DripServer server(pieces, [&running](int count) {
        return running != nullptr && running->report.arrivals.Snapshot().readCount >= count;
    });
    ASSERT_TRUE(server.Ok());
    Job job(server.Port());
    job.job.limits.silenceMs = 20000;
    running = &job;
    ASSERT_EQ(job.Run(), 1);
    EXPECT_TRUE(server.Join());
    EXPECT_EQ(job.report.end, ReadEnd::Closed);

    const ArrivalTimeline timeline = job.report.arrivals.Snapshot();
    ASSERT_EQ(timeline.reads.size(), pieces.size());
    std::int64_t offset = 0;
    for (size_t i = 0; i < pieces.size(); ++i) {
        const Arrival& read = timeline.reads[i];
        EXPECT_EQ(read.bytes, static_cast<std::int64_t>(pieces[i].bytes.size())) << "read " << i;
        EXPECT_EQ(read.offset, offset) << "read " << i;
        EXPECT_EQ(job.Answer().substr(static_cast<size_t>(read.offset), pieces[i].bytes.size()),
                  pieces[i].bytes);
        if (i > 0) {
            EXPECT_GE(read.firstUs - timeline.reads[i - 1].lastUs, pieces[i].pauseMs * 1000)
                << "gap before read " << i;
        }
        offset += read.bytes;
    }
    ExpectWhole(timeline, job.report.received, static_cast<int>(pieces.size()));

    // The steps in order on the exchange's clock; no TLS, so no handshake.
    const std::int64_t lookup = timeline.Mark(ArrivalMark::Lookup);
    const std::int64_t connect = timeline.Mark(ArrivalMark::Connect);
    const std::int64_t send = timeline.Mark(ArrivalMark::Send);
    const std::int64_t sent = timeline.Mark(ArrivalMark::Sent);
    const std::int64_t end = timeline.Mark(ArrivalMark::End);
    EXPECT_EQ(lookup, 0);
    EXPECT_EQ(timeline.Mark(ArrivalMark::Handshake), -1);
    EXPECT_LE(lookup, connect);
    EXPECT_LE(connect, send);
    EXPECT_LE(send, sent);
    EXPECT_LE(sent + timeline.reads.back().lastUs, end);
}

TEST(ArrivalExchange, NothingIsRecordedWhenTurnedOff) {
    DripServer server({{0, "HTTP/1.1 204 No Content\r\n\r\n"}});
    ASSERT_TRUE(server.Ok());
    Job job(server.Port());
    job.job.recordArrivals = false;
    ASSERT_EQ(job.Run(), 1);
    EXPECT_TRUE(server.Join());
    EXPECT_GT(job.report.received, 0);
    const ArrivalTimeline timeline = job.report.arrivals.Snapshot();
    EXPECT_TRUE(timeline.reads.empty());
    EXPECT_EQ(timeline.Mark(ArrivalMark::Sent), -1);
}

} // namespace
