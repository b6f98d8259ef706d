/*
 * Checks the form of a trace line: the file and line prefix, the switch that drops it, and the cut
 * at the length limit. Each test writes, then reads the result from the fixture's Lines().
 */
#include "trace.h"
#include "tracecapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class TraceTest : public TraceCapture {
protected:
    TraceTest() : TraceCapture(true) {}
};

TEST_F(TraceTest, PrefixesFileAndLine) {
    TraceWrite("csock.cpp", 42, "bind error : %d (ip : %s, port : %hu)\n", 98, "127.0.0.1",
               static_cast<unsigned short>(8080));
    ASSERT_EQ(Lines().size(), 1u);
    EXPECT_EQ(Lines()[0], "csock.cpp(42) : bind error : 98 (ip : 127.0.0.1, port : 8080)\n");
}

TEST_F(TraceTest, PrefixCanBeTurnedOff) {
    TraceSetFileLine(false);
    TraceWrite("cthread.cpp", 7, "%s : FALSE\n", "worker");
    ASSERT_EQ(Lines().size(), 1u);
    EXPECT_EQ(Lines()[0], "worker : FALSE\n");
}

TEST_F(TraceTest, CutsTheWholeLineAtTheLimit) {
    std::string longText(5000, 'x');
    TraceWrite("f.cpp", 1, "%s", longText.c_str());
    ASSERT_EQ(Lines().size(), 1u);
    // The prefix counts towards the limit, so fewer than kTraceMaxLine of the x's remain.
    EXPECT_EQ(Lines()[0].size(), static_cast<size_t>(kTraceMaxLine));
    EXPECT_EQ(Lines()[0].rfind("f.cpp(1) : xxx", 0), 0u);
}

TEST_F(TraceTest, MacroTagsThisFile) {
    QUORVIN_TRACE("hello\n");
    ASSERT_EQ(Lines().size(), 1u);
    // The line number is left out of the comparison, so moving the test doesn't break it.
    EXPECT_NE(Lines()[0].find("trace_test.cpp("), std::string::npos);
    EXPECT_NE(Lines()[0].find(") : hello\n"), std::string::npos);
}

} // namespace
