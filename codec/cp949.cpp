/*
 * Turns a CP949 lead and trail byte into one UTF-16 unit by way of a table that iconv fills.
 * ReadCp949Character looks its pair up through Cp949Pair, whose first call builds the table. A
 * zero entry means no character, and every entry is zero when iconv offers no converter.
 */
#include "cp949.h"

#include <iconv.h>

#include <array>
#include <cstddef>

namespace {

constexpr int kLeads = 0x80;
constexpr int kTrails = 0x100;
using PairTable = std::array<char16_t, kLeads * kTrails>;

// Every pair is asked for once, alone: a pair iconv takes whole and turns into one character
// of the BMP goes in the table.
PairTable MakeTable() {
    PairTable table{};
    iconv_t converter = iconv_open("UTF-16LE", "CP949");
    if (converter == reinterpret_cast<iconv_t>(-1)) {
        return table;
    }
    for (int lead = 0; lead < kLeads; ++lead) {
        for (int trail = 0; trail < kTrails; ++trail) {
            char in[] = {static_cast<char>(0x80 + lead), static_cast<char>(trail)};
            unsigned char out[4];
            char* inAt = in;
            size_t inLeft = sizeof in;
            char* outAt = reinterpret_cast<char*>(out);
            size_t outLeft = sizeof out;
            // Resets the converter, so a refused pair leaves no state behind for the next.
            iconv(converter, nullptr, nullptr, nullptr, nullptr);
            const size_t result = iconv(converter, &inAt, &inLeft, &outAt, &outLeft);
            // Two of the four bytes left means one UTF-16 unit; two characters or a surrogate pair
            // would fill all four.
            if (result != static_cast<size_t>(-1) && inLeft == 0 && outLeft == 2) {
                table[static_cast<size_t>(lead * kTrails + trail)] =
                    static_cast<char16_t>(out[0] | (out[1] << 8));
            }
        }
    }
    iconv_close(converter);
    return table;
}

} // namespace

char16_t Cp949Pair(unsigned char lead, unsigned char trail) {
    static const PairTable table = MakeTable();
    if (lead < 0x80) {
        return 0;
    }
    // Lead 0xB0 with trail 0xA1 is entry 48 * 256 + 161 = 12449.
    return table[static_cast<size_t>((lead - 0x80) * kTrails + trail)];
}

DecodedCharacter ReadCp949Character(std::string_view bytes, size_t at) {
    // The last byte has no trail, so it starts no character.
    if (at + 1 >= bytes.size()) {
        return {0, 0};
    }
    const char16_t point =
        Cp949Pair(static_cast<unsigned char>(bytes[at]), static_cast<unsigned char>(bytes[at + 1]));
    return {point != 0 ? size_t{2} : size_t{0}, point};
}
