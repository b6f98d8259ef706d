// A record kept past its exchange owns its answer at its exact size, and counts what it holds.
#include "answerlimit.h"
#include "exchangerecord.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

namespace {

TEST(ExchangeRecordTest, KeptRecordOwnsItsAnswerAndLeavesTheBuffer) {
    constexpr size_t kBuffer = kAnswerBufferBytes;
    std::shared_ptr<char[]> buffer(new char[kBuffer]);
    const std::string answer = "HTTP/1.1 200 OK\r\n\r\nok";
    std::memcpy(buffer.get(), answer.data(), answer.size());

    ExchangeRecord current;
    current.host = "127.0.0.1";
    current.port = 8080;
    current.request = "GET / HTTP/1.1\r\n\r\n";
    current.report.received = static_cast<int>(answer.size());
    current.answer = SharedBytes(buffer, answer.size());
    // Two owners here, the local pointer and the answer. The pointer check on the next line shows
    // that the answer views the buffer itself and not a copy of it.
    EXPECT_EQ(buffer.use_count(), 2);
    EXPECT_EQ(current.answer.View().data(), buffer.get());

    // Kept() runs while current still shares the buffer; the assignment after it drops that share,
    // so whatever the kept record needs must be its own by then.
    const ExchangeRecord kept = current.Kept();
    current = ExchangeRecord{};
    // Back to one owner. Had Kept() only copied the shared pointer, the count would still be 2,
    // and the overwrite below would show through the kept answer.
    EXPECT_EQ(buffer.use_count(), 1);
    // The buffer goes on to the next answer; the kept one stays as it was.
    std::memset(buffer.get(), 'x', answer.size());
    EXPECT_EQ(kept.answer.View(), answer);
    EXPECT_EQ(kept.host, "127.0.0.1");
    EXPECT_EQ(kept.port, 8080);
    EXPECT_EQ(kept.request, "GET / HTTP/1.1\r\n\r\n");
    EXPECT_EQ(kept.report.received, static_cast<int>(answer.size()));
}

// What a record holds grows with each part it keeps, by at least that part's bytes.
TEST(ExchangeRecordTest, HeldBytesCountEveryPart) {
    const ExchangeRecord empty;
    // Measured, not written down, because the size of a record differs between platforms and
    // builds.
    const size_t base = empty.HeldBytes();
    EXPECT_GE(base, sizeof(ExchangeRecord));
    const struct {
        const char* name;
        std::function<void(ExchangeRecord&)> add;
        size_t least;
    } rows[] = {
        {"request", [](ExchangeRecord& r) { r.request.assign(1000, 'q'); }, 1000},
        {"answer", [](ExchangeRecord& r) { r.answer = SharedBytes(std::string(1000, 'a')); }, 1000},
        {"cut answers", [](ExchangeRecord& r) { r.report.answers.messages.resize(100); },
         100 * sizeof(CutMessage)},
        {"a cut body",
         [](ExchangeRecord& r) {
             r.report.answers.messages.resize(1);
             r.report.answers.messages[0].body.assign(1000, 'b');
         },
         sizeof(CutMessage) + 1000},
        {"cut fields",
         [](ExchangeRecord& r) {
             r.report.requests.messages.resize(1);
             // Ten names of 100 characters make up the 1000 bytes in the row's floor. The
             // one-letter values and the pairs themselves come on top.
             r.report.requests.messages[0].fields.assign(10, {std::string(100, 'n'), "v"});
         },
         sizeof(CutMessage) + 1000},
        {"arrivals",
         [](ExchangeRecord& r) {
             for (int i = 0; i < 100; ++i) {
                 r.report.arrivals.Record(i, 1);
             }
         },
         100 * sizeof(Arrival)},
        {"certificates",
         [](ExchangeRecord& r) {
             r.report.certificates.resize(1, {{}, std::string(1000, 'p')});
         },
         sizeof(TlsCertificate) + 1000},
    };
    for (const auto& row : rows) {
        // A fresh record for each row, so that one part's bytes can't make up for another part
        // left uncounted.
        ExchangeRecord record;
        row.add(record);
        // A floor and not an exact figure, since strings and vectors may reserve more room than
        // they fill.
        EXPECT_GE(record.HeldBytes(), base + row.least) << row.name;
    }
}

} // namespace
