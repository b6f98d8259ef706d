// The characters every view writes as \u{XXXX}: each range at its edges, and neighbours kept.
#include "hiddencharacters.h"

#include <gtest/gtest.h>

namespace {

// A range is pinned by a point on each side of its edge: 0x200A is kept and 0x200B hidden, 0x202E
// hidden and 0x202F kept. Moving an edge by one in the code under test fails a row here.
TEST(HiddenCharactersTest, EdgesOfTheRanges) {
    const struct {
        char32_t point;
        bool hidden;
    } cases[] = {
        {0x7F, false},   {0x80, true},     {0x9F, true},      {0xA0, false},   {0xAD, true},
        {0x34F, true},   {0x61C, true},    {0x200A, false},   {0x200B, true},  {0x200F, true},
        {0x2010, false}, {0x2027, false},  {0x2028, true},    {0x202E, true},  {0x202F, false},
        {0x2060, true},  {0x206F, true},   {0xFE00, true},    {0xFE0F, true},  {0xFEFF, true},
        {0xFFFB, true},  {0xFFFC, false},  {0xD55C, false},   {0x1D173, true}, {0xE0000, true},
        {0xE0FFF, true}, {0xE1000, false}, {0x10FFFF, false}, {0x41, false},
    };
    for (const auto& c : cases) {
        // The cast makes a failing point print as a hex number.
        EXPECT_EQ(IsHiddenCharacter(c.point), c.hidden)
            << std::hex << static_cast<unsigned>(c.point);
    }
}

} // namespace
