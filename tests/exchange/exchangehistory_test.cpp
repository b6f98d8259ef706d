// The run's history: its two bounds, the memory a record holds counted whole, what went,
// removing and clearing, and the listener.
#include "exchangehistory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

ExchangeRecord RecordOf(size_t requestBytes, size_t answerBytes) {
    ExchangeRecord record;
    record.host = "127.0.0.1";
    record.port = 80;
    record.request = std::string(requestBytes, 'q');
    record.answer = SharedBytes(std::string(answerBytes, 'a'));
    return record;
}

std::vector<uint64_t> Ids(const ExchangeHistory& history) {
    std::vector<uint64_t> ids;
    for (const ExchangeHistory::Entry& entry : history.Entries()) {
        ids.push_back(entry.id);
    }
    return ids;
}

struct BoundCase {
    const char* name;
    size_t adds;
    size_t requestBytes;
    size_t answerBytes;
    size_t kept;
};

// The count bound and the byte bound.
const BoundCase kBoundCases[] = {
    {"under both", 10, 100, 1000, 10},
    {"count", 250, 100, 1000, ExchangeHistory::kMostRecords},
    {"count exactly", ExchangeHistory::kMostRecords, 10, 10, ExchangeHistory::kMostRecords},
    // 1 MiB answers and 1 KiB requests: 127 fit in 128 MiB, the 128th does not.
    {"bytes", 150, 1024, size_t{1} << 20, 127},
};

TEST(ExchangeHistoryTest, KeepsTheNewestWithinBothBounds) {
    for (const BoundCase& c : kBoundCases) {
        SCOPED_TRACE(c.name);
        ExchangeHistory history;
        for (size_t i = 0; i < c.adds; ++i) {
            history.Add(RecordOf(c.requestBytes, c.answerBytes));
        }
        ASSERT_EQ(history.Entries().size(), c.kept);
        EXPECT_EQ(history.Dropped(), c.adds - c.kept);
        EXPECT_EQ(history.Bytes(), c.kept * RecordOf(c.requestBytes, c.answerBytes).HeldBytes());
        // The oldest went: the ids left are the last ones given, in order.
        EXPECT_EQ(history.Entries().front().id, c.adds - c.kept + 1);
        EXPECT_EQ(history.Entries().back().id, c.adds);
        EXPECT_LE(history.Bytes(), ExchangeHistory::kMostBytes);
    }
}

TEST(ExchangeHistoryTest, ARecordOverTheBytesAloneGoesAndTheRestStay) {
    constexpr size_t kSmall = 32 << 10;
    ExchangeHistory history;
    for (int i = 0; i < 3; ++i) {
        history.Add(RecordOf(kSmall, 100));
    }
    // A request pasted large enough to be over the bound on its own.
    const uint64_t id = history.Add(RecordOf(ExchangeHistory::kMostBytes - 9, 10));
    EXPECT_EQ(history.Find(id), nullptr);
    EXPECT_EQ(Ids(history), (std::vector<uint64_t>{1, 2, 3}));
    EXPECT_EQ(history.Bytes(), 3 * RecordOf(kSmall, 100).HeldBytes());
    EXPECT_EQ(history.Dropped(), 1u);
    // Within the bound it is kept, and the others go to make room.
    const ExchangeRecord large = RecordOf(ExchangeHistory::kMostBytes - kSmall / 2, 10);
    ASSERT_LE(large.HeldBytes(), ExchangeHistory::kMostBytes);
    const uint64_t fits = history.Add(large);
    EXPECT_EQ(Ids(history), (std::vector<uint64_t>{fits}));
    EXPECT_EQ(history.Bytes(), large.HeldBytes());
    EXPECT_EQ(history.Dropped(), 4u);
}

// A record holds far more than its bytes each way when the server sent thousands of interim
// answers (each a cut message) or dripped its answer (an arrival entry per read).
struct HeldCase {
    const char* name;
    int interimAnswers;
    int arrivals;
    size_t leastHeld; // what those alone take, whatever the other fields hold
};

const HeldCase kHeldCases[] = {
    {"interim answers", 41943, 0, 41943 * sizeof(CutMessage)},
    {"one-byte drip", 0, 50358, 50358 * sizeof(Arrival)},
};

ExchangeRecord HeavyRecord(const HeldCase& c) {
    ExchangeRecord record = RecordOf(40, 100);
    CutMessage interim;
    interim.status = 100;
    interim.reason = "Continue";
    interim.complete = true;
    record.report.answers.messages.assign(static_cast<size_t>(c.interimAnswers), interim);
    for (int i = 0; i < c.arrivals; ++i) {
        record.report.arrivals.Record(i, 1);
    }
    return record;
}

TEST(ExchangeHistoryTest, CutMessagesAndArrivalsCountInTheBound) {
    for (const HeldCase& c : kHeldCases) {
        SCOPED_TRACE(c.name);
        const ExchangeRecord record = HeavyRecord(c);
        ASSERT_GE(record.HeldBytes(), c.leastHeld);
        // Two more than the bound holds of them: the oldest go, and what stays is within it.
        const size_t fit = ExchangeHistory::kMostBytes / c.leastHeld;
        const size_t adds = fit + 2;
        ExchangeHistory history;
        for (size_t i = 0; i < adds; ++i) {
            history.Add(record);
        }
        const size_t kept = history.Entries().size();
        EXPECT_LE(kept, fit);
        EXPECT_GE(kept, 1u);
        EXPECT_EQ(history.Dropped(), adds - kept);
        EXPECT_EQ(history.Entries().front().id, adds - kept + 1);
        EXPECT_LE(history.Bytes(), ExchangeHistory::kMostBytes);
        EXPECT_GE(history.Bytes(), kept * c.leastHeld);
        EXPECT_EQ(history.Bytes(), kept * history.Entries().back().record.HeldBytes());
    }
}

TEST(ExchangeHistoryTest, KeepsItsOwnCopyOfTheAnswer) {
    auto buffer = std::shared_ptr<char[]>(new char[4]{'a', 'b', 'c', 'd'});
    ExchangeRecord record;
    record.answer = SharedBytes(buffer, 4);
    ExchangeHistory history;
    history.Add(record);
    record = {};
    EXPECT_EQ(buffer.use_count(), 1);
    buffer[0] = 'x';
    EXPECT_EQ(history.Entries().front().record.answer.View(), "abcd");
}

TEST(ExchangeHistoryTest, ARecordInTheSpareHoldsItsOwnBytesAlone) {
    constexpr size_t kAnswer = ExchangeHistory::kMostSpareBytes - 100;
    ExchangeHistory history;
    // Each answer a little shorter than the last, into a spare made for the one before it.
    const std::string answers[] = {std::string(kAnswer, 'a'), std::string(kAnswer - 1000, 'b'),
                                   std::string(kAnswer - 2000, 'c')};
    history.MakeSpare(kAnswer);
    for (const std::string& answer : answers) {
        ExchangeRecord record;
        record.answer = SharedBytes(answer);
        history.Add(record);
        history.MakeSpare(answer.size());
    }
    ASSERT_EQ(history.Entries().size(), std::size(answers));
    for (size_t i = 0; i < std::size(answers); ++i) {
        EXPECT_TRUE(history.Entries()[i].record.answer.View() == answers[i]) << i;
    }
    // The spare's few spare bytes are not counted: a record holds its answer's bytes.
    size_t held = 0;
    for (const std::string& answer : answers) {
        ExchangeRecord record;
        record.answer = SharedBytes(answer);
        held += record.HeldBytes();
    }
    EXPECT_EQ(history.Bytes(), held);
    EXPECT_GE(held, 3 * kAnswer - 3000);
}

TEST(ExchangeHistoryTest, RemoveAndClearAreNotCountedAsDropped) {
    ExchangeHistory history;
    for (int i = 0; i < 5; ++i) {
        history.Add(RecordOf(1, 2));
    }
    const std::vector<uint64_t> gone = {2, 4, 99};
    history.Remove(gone);
    EXPECT_EQ(Ids(history), (std::vector<uint64_t>{1, 3, 5}));
    EXPECT_EQ(history.Bytes(), 3 * RecordOf(1, 2).HeldBytes());
    EXPECT_EQ(history.Find(3)->id, 3u);
    EXPECT_EQ(history.Find(4), nullptr);
    EXPECT_EQ(history.Find(6), nullptr);
    history.Clear();
    EXPECT_TRUE(history.Entries().empty());
    EXPECT_EQ(history.Bytes(), 0u);
    EXPECT_EQ(history.Dropped(), 0u);
    // Ids go on counting after a clear.
    EXPECT_EQ(history.Add(RecordOf(1, 1)), 6u);
}

TEST(ExchangeHistoryTest, TellsItsListenerOfEachChange) {
    ExchangeHistory history;
    int calls = 0;
    history.SetListener([&calls] { ++calls; });
    history.Add(RecordOf(1, 1));
    history.Add(RecordOf(1, 1));
    const std::vector<uint64_t> none = {42};
    history.Remove(none);
    EXPECT_EQ(calls, 2);
    const std::vector<uint64_t> first = {1};
    history.Remove(first);
    history.Clear();
    history.Clear();
    EXPECT_EQ(calls, 4);
    history.SetListener({});
    history.Add(RecordOf(1, 1));
    EXPECT_EQ(calls, 4);
}

} // namespace
