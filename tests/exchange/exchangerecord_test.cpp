// A record kept past its exchange owns its answer at its exact size.
#include "answerlimit.h"
#include "exchangerecord.h"

#include <gtest/gtest.h>

#include <cstring>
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
    EXPECT_EQ(buffer.use_count(), 2);
    EXPECT_EQ(current.answer.View().data(), buffer.get());

    const ExchangeRecord kept = current.Kept();
    current = ExchangeRecord{};
    EXPECT_EQ(buffer.use_count(), 1);
    // The buffer goes on to the next answer; the kept one stays as it was.
    std::memset(buffer.get(), 'x', answer.size());
    EXPECT_EQ(kept.answer.View(), answer);
    EXPECT_EQ(kept.host, "127.0.0.1");
    EXPECT_EQ(kept.port, 8080);
    EXPECT_EQ(kept.request, "GET / HTTP/1.1\r\n\r\n");
    EXPECT_EQ(kept.report.received, static_cast<int>(answer.size()));
}

} // namespace
