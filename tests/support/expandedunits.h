// Text in the form a text view keeps (see MarkedText), written out as it shows: each escaped
// byte as \xHH, and the marks as runs of the written-out text, touching runs joined, as the
// renderer reports escapes in its UTF-8 form.
#pragma once

#include "unitflags.h"

#include <string>
#include <utility>
#include <vector>

struct ExpandedUnits {
    std::u16string text;
    std::vector<std::pair<int, int>> marks;
};

inline ExpandedUnits ExpandUnits(std::u16string_view units, const UnitFlags& escapedBytes,
                                 const UnitFlags& marks) {
    constexpr char16_t kHex[] = u"0123456789ABCDEF";
    ExpandedUnits out;
    for (size_t unit = 0; unit < units.size(); ++unit) {
        const auto start = static_cast<int>(out.text.size());
        if (escapedBytes[unit]) {
            const char16_t byte = units[unit];
            out.text += {u'\\', u'x', kHex[(byte >> 4) & 0x0F], kHex[byte & 0x0F]};
        } else {
            out.text += units[unit];
        }
        if (!marks[unit]) {
            continue;
        }
        const int length = static_cast<int>(out.text.size()) - start;
        if (!out.marks.empty() && out.marks.back().first + out.marks.back().second == start) {
            out.marks.back().second += length;
        } else {
            out.marks.emplace_back(start, length);
        }
    }
    return out;
}
