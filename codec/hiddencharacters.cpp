#include "hiddencharacters.h"

#include <algorithm>
#include <iterator>

namespace {

// Unicode's default-ignorable code points, the C1 controls, the line and paragraph separators
// and the interlinear annotation controls. Sorted, inclusive.
struct CodePointRange {
    char32_t first;
    char32_t last;
};
constexpr CodePointRange kHidden[] = {
    {0x0080, 0x009F},   {0x00AD, 0x00AD},   {0x034F, 0x034F},   {0x061C, 0x061C}, {0x115F, 0x1160},
    {0x17B4, 0x17B5},   {0x180B, 0x180F},   {0x200B, 0x200F},   {0x2028, 0x202E}, {0x2060, 0x206F},
    {0x3164, 0x3164},   {0xFE00, 0xFE0F},   {0xFEFF, 0xFEFF},   {0xFFA0, 0xFFA0}, {0xFFF0, 0xFFFB},
    {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0000, 0xE0FFF},
};

} // namespace

bool IsHiddenCharacter(char32_t point) {
    auto after = std::upper_bound(std::begin(kHidden), std::end(kHidden), point,
                                  [](char32_t p, const CodePointRange& r) { return p < r.first; });
    return after != std::begin(kHidden) && point <= (after - 1)->last;
}
