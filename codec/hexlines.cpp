/*
 * Writes hex dump lines and maps between bytes, columns and offsets in the dump's text. WriteLine
 * makes one line, Lines repeats it over a range, and Dump and DumpSlice are built on Lines. The
 * mapping functions do arithmetic alone: as every line but the last takes kLineStride characters,
 * an offset's quotient by it is the line and its remainder the column. Both halves share HexColumn
 * and AsciiColumn, so a change of layout there reaches the writer and the mappings together.
 */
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

// A column of a line with count bytes as one end of a range: the bytes whose cell ends at or
// before it, for a start, or begins before it, for an end. The bar between the sides ends the
// hex pairs and starts the ASCII column.
int BoundaryAtColumn(int column, int count, bool end) {
    // A range is widened to whole bytes: column 14, inside the second pair (columns 13 and 14),
    // gives 1 as a start and 2 as an end.
    const bool ascii = end ? column > kBarColumn : column >= kBarColumn;
    const int width = ascii ? 1 : 2;
    int boundary = 0;
    while (boundary < count) {
        const int first = ascii ? AsciiColumn(boundary) : HexColumn(boundary);
        if (end ? first >= column : first + width > column) {
            break;
        }
        ++boundary;
    }
    return boundary;
}

} // namespace

int WriteLine(std::string_view bytes, size_t offset, char* out) {
    const int count = static_cast<int>(std::min<size_t>(kBytesPerLine, bytes.size() - offset));
    // The blanks stay where a short last line has no pairs, which keeps its bar in column.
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
    // Room for full lines is taken first, as WriteLine writes straight into the buffer; a short
    // last line leaves a surplus, cut off below.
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

long long DumpLength(long long size) {
    if (size <= 0) {
        return 0;
    }
    // size - 1 keeps a full last line out of the full count. For 17 bytes: one full line of 79,
    // then 62 columns, the closing bar and the line break, 143 in all.
    const long long full = (size - 1) / kBytesPerLine;
    const auto last = static_cast<int>(size - full * kBytesPerLine);
    return full * kLineStride + AsciiColumn(last) + 2;
}

std::string DumpSlice(std::string_view bytes, long long from, long long to) {
    const long long length = DumpLength(static_cast<long long>(bytes.size()));
    from = std::clamp(from, 0LL, length);
    to = std::clamp(to, from, length);
    if (from == to) {
        return {};
    }
    // to is exclusive, so to - 1 picks the last line: a slice ending at 79 needs only the first
    // one. A line's first byte is enough to have it written whole.
    const long long first = from / kLineStride * kBytesPerLine;
    const std::string lines = Lines(bytes, static_cast<size_t>(first),
                                    static_cast<size_t>((to - 1) / kLineStride * kBytesPerLine));
    // The written text begins at a line's start, not at from: for from 100 it begins at 79, so 21
    // characters are skipped.
    const long long skip = from - first / kBytesPerLine * kLineStride;
    return lines.substr(static_cast<size_t>(skip), static_cast<size_t>(to - from));
}

long long BoundaryAtOffset(long long offset, long long size, bool end) {
    offset = std::clamp(offset, 0LL, DumpLength(size));
    const long long line = offset / kLineStride;
    const long long start = line * kBytesPerLine;
    // The offset just past a dump whose last line is full falls on a line that does not exist; an
    // empty dump comes here too.
    if (start >= size) {
        return size;
    }
    const auto count = static_cast<int>(std::min<long long>(kBytesPerLine, size - start));
    return start + BoundaryAtColumn(static_cast<int>(offset % kLineStride), count, end);
}

Span HexSpan(long long first, long long end, long long size) {
    if (size <= 0) {
        return {0, 0};
    }
    if (first < end) {
        return {DumpOffset(first, Side::Hex), DumpOffset(end - 1, Side::Hex) + 2};
    }
    // No pair begins at size, so the boundary after the last byte stands behind that byte's pair:
    // 58 for 16 bytes.
    const long long at =
        first < size ? DumpOffset(first, Side::Hex) : DumpOffset(size - 1, Side::Hex) + 2;
    return {at, at};
}

Hit HitAt(double column, int count) {
    const double hexEnd = HexColumn(kBytesPerLine - 1) + 2;
    if (column < kBarColumn) {
        // A pair's boundary is half-way through its cell, the group's extra space counted.
        const double past = std::clamp(column, double(kFirstHexColumn), hexEnd);
        int boundary = 0;
        // The first pair begins at column 10, so 11 still gives boundary 0 and 11.5 gives 1.
        while (boundary < count && past > HexColumn(boundary) + 1) {
            ++boundary;
        }
        return {Side::Hex, column >= hexEnd ? count : boundary};
    }
    // Rounding splits each character in half: 61.4 gives 0 and 61.6 gives 1. On the bar the result
    // can be -1, hence the clamp.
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
    // A column on the left bar, from 60 up to 61, goes on to the hex loop and matches no pair
    // there.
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
