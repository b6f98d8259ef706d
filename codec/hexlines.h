// The lines of a hex dump, as `hexdump -C -v` prints them, and where each byte stands in them.
//
// A line is the offset in 8 lower-case hex digits, two spaces, 16 bytes as two groups of 8
// lower-case hex pairs each followed by a space, one more space after each group, then the bytes
// as ASCII between bars (0x20 to 0x7E as they are, others as '.'). The last line may hold fewer
// bytes; its hex pairs are padded with spaces so that its bar stands where the others' do. No
// line is written for the end offset.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace hexlines {

constexpr int kBytesPerLine = 16;
constexpr int kGroupBytes = 8;
constexpr int kOffsetDigits = 8;
constexpr int kFirstHexColumn = kOffsetDigits + 2;
// Two digits and a space.
constexpr int kHexCellColumns = 3;
constexpr int kBarColumn = kFirstHexColumn + kBytesPerLine * kHexCellColumns + 2;
constexpr int kFirstAsciiColumn = kBarColumn + 1;
// A full line, without its line break.
constexpr int kLineColumns = kFirstAsciiColumn + kBytesPerLine + 1;

// Lines needed for size bytes.
constexpr long long LineCount(long long size) {
    return (size + kBytesPerLine - 1) / kBytesPerLine;
}
// The columns of the byte's first hex digit and of its ASCII character, by its place in a line.
constexpr int HexColumn(int place) {
    return kFirstHexColumn + place * kHexCellColumns + (place >= kGroupBytes ? 1 : 0);
}
constexpr int AsciiColumn(int place) {
    return kFirstAsciiColumn + place;
}

// Writes the line of bytes that starts at offset (a multiple of 16 below bytes.size()) to out,
// which has room for kLineColumns; returns the number written.
int WriteLine(std::string_view bytes, size_t offset, char* out);
// The lines from the one holding byte first to the one holding byte last, each with its '\n'.
std::string Lines(std::string_view bytes, size_t first, size_t last);
// Every line of the bytes; empty for none.
std::string Dump(std::string_view bytes);

enum class Side { Hex, Ascii };

// The dump read as one text, a line with its '\n' taking kLineStride characters, the last line
// fewer when it holds fewer bytes; a screen reader asks for pieces of a dump too long to write
// whole.
constexpr int kLineStride = kLineColumns + 1;
// Characters in the dump of size bytes.
long long DumpLength(long long size);
// Where the byte's hex pair or ASCII character begins in the dump.
constexpr long long DumpOffset(long long byte, Side side) {
    const auto place = static_cast<int>(byte % kBytesPerLine);
    return byte / kBytesPerLine * kLineStride +
           (side == Side::Hex ? HexColumn(place) : AsciiColumn(place));
}
// The dump's characters from offset from up to to, only their lines written.
std::string DumpSlice(std::string_view bytes, long long from, long long to);
// The byte boundary that an offset in the dump of size bytes stands for as the start of a range
// of its text (the bytes whose pair or character ends after the offset follow it) or as the end
// (the bytes whose pair or character begins before it come before).
long long BoundaryAtOffset(long long offset, long long size, bool end);
// The dump's text of the bytes from first up to end: from the first one's hex pair to the end of
// the last one's; for none, both ends where the boundary first stands in the hex pairs.
struct Span {
    long long start;
    long long end;
};
Span HexSpan(long long first, long long end, long long size);

// Which of the two columns of bytes a column of a line falls in, and the byte boundary nearest to
// it there: 0 before the line's first byte up to count after its last. Left of the hex pairs is
// the line's start; from the pairs' end to the ASCII bar, its end.
struct Hit {
    Side side;
    int boundary;
};
Hit HitAt(double column, int count);
// The place in the line of the byte whose hex pair or ASCII character the column falls on, and
// its side; -1 off them all: the offset, the spaces between pairs and groups, the bars, and past
// the line's count bytes.
int PlaceAt(double column, int count, Side* side = nullptr);

} // namespace hexlines
