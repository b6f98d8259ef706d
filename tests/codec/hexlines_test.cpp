// The hex dump's lines against `hexdump -C -v` run on the same bytes, and where a column of a
// line falls among the bytes.
#include "casename.h"
#include "hexdumptool.h"
#include "hexlines.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <random>
#include <string>

namespace {

using hexlines::Side;

std::string EveryByteValue() {
    std::string bytes;
    for (int value = 0; value < 256; ++value) {
        bytes += static_cast<char>(value);
    }
    return bytes;
}

std::string RandomBytes(size_t size) {
    std::mt19937 generator(22);
    std::string bytes(size, '\0');
    for (char& byte : bytes) {
        byte = static_cast<char>(generator() & 0xFF);
    }
    return bytes;
}

struct DumpCase {
    const char* name;
    std::string bytes;
};

void PrintTo(const DumpCase& row, std::ostream* out) {
    *out << row.name;
}

class HexLinesDumpTest : public ::testing::TestWithParam<DumpCase> {};

TEST_P(HexLinesDumpTest, IsWhatHexdumpPrints) {
    const std::string& bytes = GetParam().bytes;
    const std::optional<std::string> expected = HexdumpToolLines(bytes);
    ASSERT_TRUE(expected.has_value()) << "hexdump -C -v could not be run";
    const std::string dump = hexlines::Dump(bytes);
    ASSERT_EQ(dump.size(), expected->size());
    EXPECT_TRUE(dump == *expected);
    // Any run of lines is the same text as the whole dump has there.
    if (bytes.size() > 20) {
        const size_t from = (5 / hexlines::kBytesPerLine) * (hexlines::kLineColumns + 1);
        EXPECT_EQ(hexlines::Lines(bytes, 5, 20),
                  dump.substr(from, 2 * (hexlines::kLineColumns + 1)));
    }
}

INSTANTIATE_TEST_SUITE_P(Bytes, HexLinesDumpTest,
                         ::testing::Values(DumpCase{"Empty", ""}, DumpCase{"OneByte", "A"},
                                           DumpCase{"Fifteen", RandomBytes(15)},
                                           DumpCase{"Sixteen", "0123456789abcdef"},
                                           DumpCase{"Seventeen", RandomBytes(17)},
                                           DumpCase{"EveryByteValue", EveryByteValue()},
                                           DumpCase{"OneMebibyte", RandomBytes(1 << 20)}),
                         CaseName());

TEST(HexLinesTest, LinesAreAsLongAsHexdumpWritesThem) {
    EXPECT_EQ(hexlines::kLineColumns, 78);
    EXPECT_EQ(hexlines::HexColumn(0), 10);
    EXPECT_EQ(hexlines::HexColumn(8), 35);
    EXPECT_EQ(hexlines::HexColumn(15), 56);
    EXPECT_EQ(hexlines::AsciiColumn(0), 61);
    EXPECT_EQ(hexlines::LineCount(0), 0);
    EXPECT_EQ(hexlines::LineCount(16), 1);
    EXPECT_EQ(hexlines::LineCount(17), 2);
}

struct HitCase {
    double column;
    int count;
    Side side;
    int boundary;
};

TEST(HexLinesTest, AColumnFallsOnTheNearestBoundaryOfItsSide) {
    const HitCase cases[] = {
        // The offset, and the first pair's first digit: before the first byte.
        {0, 16, Side::Hex, 0},
        {10.5, 16, Side::Hex, 0},
        // Past the middle of a pair: after it.
        {11.5, 16, Side::Hex, 1},
        {13.2, 16, Side::Hex, 1},
        // The group's extra space belongs to the pair before it.
        {34.5, 16, Side::Hex, 8},
        {35.2, 16, Side::Hex, 8},
        {57.5, 16, Side::Hex, 16},
        // The gap before the bar is the line's end, even on a short line.
        {59, 16, Side::Hex, 16},
        {40, 3, Side::Hex, 3},
        {12, 3, Side::Hex, 1},
        // The ASCII column, by the nearest edge of a character.
        {60, 16, Side::Ascii, 0},
        {61.4, 16, Side::Ascii, 0},
        {61.6, 16, Side::Ascii, 1},
        {70, 16, Side::Ascii, 9},
        {90, 16, Side::Ascii, 16},
        {70, 5, Side::Ascii, 5},
    };
    for (const HitCase& row : cases) {
        SCOPED_TRACE(testing::Message()
                     << "column " << row.column << ", " << row.count << " bytes");
        const hexlines::Hit hit = hexlines::HitAt(row.column, row.count);
        EXPECT_EQ(hit.side, row.side);
        EXPECT_EQ(hit.boundary, row.boundary);
    }
}

struct PlaceCase {
    double column;
    int count;
    int place;
    Side side;
};

TEST(HexLinesTest, ABytesPairOrCharacterIsItsPlaceTheRestNone) {
    const PlaceCase cases[] = {
        // Both digits of a pair, to their right edge.
        {10, 16, 0, Side::Hex},
        {11.9, 16, 0, Side::Hex},
        {13, 16, 1, Side::Hex},
        {32.5, 16, 7, Side::Hex},
        {35, 16, 8, Side::Hex},
        {57.9, 16, 15, Side::Hex},
        {13.5, 3, 1, Side::Hex},
        // ASCII characters, to their right edge.
        {61, 16, 0, Side::Ascii},
        {61.9, 16, 0, Side::Ascii},
        {76.5, 16, 15, Side::Ascii},
        {65.5, 5, 4, Side::Ascii},
        // The offset, the spaces, the group's gap, the bars and past a short line: none.
        {3, 16, -1, Side::Hex},
        {9.5, 16, -1, Side::Hex},
        {12.5, 16, -1, Side::Hex},
        {33.5, 16, -1, Side::Hex},
        {34.9, 16, -1, Side::Hex},
        {58.5, 16, -1, Side::Hex},
        {60.5, 16, -1, Side::Hex},
        {77.2, 16, -1, Side::Hex},
        {19, 3, -1, Side::Hex},
        {64.5, 3, -1, Side::Hex},
        {-2, 16, -1, Side::Hex},
    };
    for (const PlaceCase& row : cases) {
        SCOPED_TRACE(testing::Message()
                     << "column " << row.column << ", " << row.count << " bytes");
        Side side = Side::Hex;
        EXPECT_EQ(hexlines::PlaceAt(row.column, row.count, &side), row.place);
        if (row.place >= 0) {
            EXPECT_EQ(side, row.side);
        }
    }
}

struct OffsetCase {
    long long offset;
    bool end;
    long long boundary;
};

// 20 bytes: a full line of 79 characters, then one of four bytes and 67.
TEST(HexLinesTest, AnOffsetInTheDumpIsABoundaryOfTheBytesOnItsSide) {
    EXPECT_EQ(hexlines::DumpLength(0), 0);
    EXPECT_EQ(hexlines::DumpLength(1), 64);
    EXPECT_EQ(hexlines::DumpLength(16), 79);
    EXPECT_EQ(hexlines::DumpLength(20), 146);
    const OffsetCase cases[] = {
        // The offset digits: the line's start.
        {0, false, 0},
        {5, true, 0},
        // A range from inside a pair takes its byte, and so does one to inside it.
        {10, false, 0},
        {11, false, 0},
        {11, true, 1},
        {12, true, 1},
        {13, false, 1},
        // The bar: the ASCII column's start for a range from it, the pairs' end for one to it.
        {60, false, 0},
        {60, true, 16},
        {61, false, 0},
        {62, true, 1},
        // The line break: the line's end.
        {78, false, 16},
        {78, true, 16},
        {79, false, 16},
        {79 + 61 + 3, true, 19},
        {146, true, 20},
        {146, false, 20},
        {500, false, 20},
        {-4, false, 0},
    };
    for (const OffsetCase& row : cases) {
        SCOPED_TRACE(testing::Message() << "offset " << row.offset << (row.end ? " end" : ""));
        EXPECT_EQ(hexlines::BoundaryAtOffset(row.offset, 20, row.end), row.boundary);
    }
}

} // namespace
