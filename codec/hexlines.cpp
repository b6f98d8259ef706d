#include "hexlines.h"

#include "controlbytes.h"
#include "escapes.h"

#include <algorithm>
#include <cmath>

namespace hexlines {

namespace {

void WriteHex(unsigned long long value, int digits, char* out) {
    for (int at = digits - 1; at >= 0; --at) {
        out[at] = kLowerHexDigits[value & 0xF];
        value >>= 4;
    }
}

} // namespace

int WriteLine(std::string_view bytes, size_t offset, char* out) {
    const int count = static_cast<int>(std::min<size_t>(kBytesPerLine, bytes.size() - offset));
    std::fill(out, out + kBarColumn, ' ');
    WriteHex(offset, kOffsetDigits, out);
    for (int place = 0; place < count; ++place) {
        const auto byte = static_cast<unsigned char>(bytes[offset + place]);
        WriteHex(byte, 2, out + HexColumn(place));
        out[AsciiColumn(place)] = IsPrintableAscii(byte) ? static_cast<char>(byte) : '.';
    }
    out[kBarColumn] = '|';
    out[AsciiColumn(count)] = '|';
    return AsciiColumn(count) + 1;
}

std::string Lines(std::string_view bytes, size_t first, size_t last) {
    std::string text;
    if (first >= bytes.size()) {
        return text;
    }
    last = std::min(last, bytes.size() - 1);
    const size_t from = first - first % kBytesPerLine;
    text.resize((last / kBytesPerLine - from / kBytesPerLine + 1) * (kLineColumns + 1));
    char* out = text.data();
    for (size_t offset = from; offset <= last; offset += kBytesPerLine) {
        out += WriteLine(bytes, offset, out);
        *out++ = '\n';
    }
    text.resize(static_cast<size_t>(out - text.data()));
    return text;
}

std::string Dump(std::string_view bytes) {
    return bytes.empty() ? std::string() : Lines(bytes, 0, bytes.size() - 1);
}

Hit HitAt(double column, int count) {
    const double hexEnd = HexColumn(kBytesPerLine - 1) + 2;
    if (column < kBarColumn) {
        // A pair's boundary is half-way through its cell, the group's extra space counted.
        const double past = std::clamp(column, double(kFirstHexColumn), hexEnd);
        int boundary = 0;
        while (boundary < count && past > HexColumn(boundary) + 1) {
            ++boundary;
        }
        return {Side::Hex, column >= hexEnd ? count : boundary};
    }
    const int boundary = static_cast<int>(std::lround(column - kFirstAsciiColumn));
    return {Side::Ascii, std::clamp(boundary, 0, count)};
}

int PlaceAt(double column, int count, Side* side) {
    const auto found = [side](Side in, int place) {
        if (side != nullptr) {
            *side = in;
        }
        return place;
    };
    if (column >= kFirstAsciiColumn) {
        const auto place = static_cast<int>(std::floor(column - kFirstAsciiColumn));
        return place < count ? found(Side::Ascii, place) : -1;
    }
    for (int place = 0; place < count; ++place) {
        if (column >= HexColumn(place) && column < HexColumn(place) + 2) {
            return found(Side::Hex, place);
        }
    }
    return -1;
}

} // namespace hexlines
