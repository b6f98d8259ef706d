// The CP949 pair reading (the whole run of it against iconv is in the answer pane's tests).
#include "cp949.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Cp949Test, ReadsAPairAsOneCharacter) {
    const struct {
        const char* name;
        std::string bytes;
        size_t length;
        char32_t point;
    } cases[] = {
        {"Hangul", "\xC7\xD1", 2, 0xD55C}, {"ExtendedHangul", "\x81\x41", 2, 0xAC02},
        {"Hanja", "\xCA\xA1", 2, 0x4F3D},  {"LeadAtTheEnd", "\xC7", 0, 0},
        {"AsciiLead", "AB", 0, 0},         {"TrailNotOfAPair", "\xC7\x0A", 0, 0},
        {"LeadFF", "\xFF\xA1", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DecodedCharacter read = ReadCp949Character(c.bytes, 0);
        EXPECT_EQ(read.length, c.length);
        EXPECT_EQ(read.point, c.point);
    }
    // Read from a place in the bytes, not only at their start.
    EXPECT_EQ(ReadCp949Character("a\xC7\xD1", 1).point, 0xD55Cu);
}

} // namespace
