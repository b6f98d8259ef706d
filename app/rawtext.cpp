#include "rawtext.h"

#include "controlbytes.h"
#include "escapes.h"
#include "hiddencharacters.h"
#include "utf8.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <vector>

namespace {

constexpr size_t kMaxCodePointDigits = 6;
constexpr char32_t kLastCodePoint = 0x10FFFF;
// \xHH for one byte, or \u{0085} for two.
constexpr size_t kMostCharactersPerByte = 4;

bool IsScalarValue(char32_t point) {
    return point <= kLastCodePoint && (point < 0xD800 || point > 0xDFFF);
}

// An escape in the text: how many characters it takes, 0 when none starts at text[at], and the
// bytes it stands for.
struct Escape {
    size_t length = 0;
    char32_t value = 0;
    bool isByte = false;
};

// At a backslash.
Escape EscapeAt(std::string_view text, size_t at) {
    const char* escape = text.data() + at;
    const size_t left = text.size() - at;
    if (left >= 4 && escape[1] == 'x') {
        const int high = HexDigitValue(escape[2]);
        const int low = HexDigitValue(escape[3]);
        if ((high | low) < 0) {
            return {};
        }
        return {4, static_cast<char32_t>(high * 16 + low), true};
    }
    if (left < 5 || escape[1] != 'u' || escape[2] != '{') {
        return {};
    }
    char32_t point = 0;
    size_t digits = 0;
    for (; 3 + digits < left && digits <= kMaxCodePointDigits; ++digits) {
        const int value = HexDigitValue(escape[3 + digits]);
        if (value < 0) {
            break;
        }
        point = point * 16 + static_cast<char32_t>(value);
    }
    const bool closed = 3 + digits < left && escape[3 + digits] == '}';
    if (!closed || digits == 0 || digits > kMaxCodePointDigits || !IsScalarValue(point)) {
        return {};
    }
    return {digits + 4, point, false};
}

// What the writing does with a byte, by a table: random bytes would mispredict a chain of tests.
enum class ByteKind : unsigned char { AsIs, Backslash, Cr, Lead, Escaped };

constexpr auto kByteKinds = [] {
    std::array<ByteKind, 256> kinds{};
    for (int byte = 0; byte < 256; ++byte) {
        ByteKind kind = ByteKind::Escaped;
        if (IsShownAsIs(static_cast<unsigned char>(byte))) {
            kind = ByteKind::AsIs;
        } else if (IsUtf8Lead(static_cast<unsigned char>(byte))) {
            kind = ByteKind::Lead;
        }
        kinds[static_cast<size_t>(byte)] = kind;
    }
    kinds['\\'] = ByteKind::Backslash;
    kinds['\r'] = ByteKind::Cr;
    return kinds;
}();

} // namespace

std::string ReadRawText(std::string_view text) {
    // No escape stands for more bytes than it has characters, and an LF becomes two bytes.
    std::string bytes(text.size() + static_cast<size_t>(std::count(text.begin(), text.end(), '\n')),
                      '\0');
    char* out = bytes.data();
    const char* at = text.data();
    const char* const end = at + text.size();
    while (at < end) {
        if (*at != '\\' && *at != '\n') {
            *out++ = *at++;
        } else if (*at == '\n') {
            *out++ = '\r';
            *out++ = '\n';
            ++at;
        } else if (const Escape escape = EscapeAt(text, static_cast<size_t>(at - text.data()));
                   escape.length > 0) {
            out = escape.isByte ? (*out = static_cast<char>(escape.value), out + 1)
                                : WriteUtf8(out, escape.value);
            at += escape.length;
        } else {
            *out++ = *at++;
        }
    }
    bytes.resize(static_cast<size_t>(out - bytes.data()));
    return bytes;
}

std::optional<size_t> RawTextAt(std::string_view text, size_t byte) {
    size_t read = 0;
    size_t at = 0;
    while (read < byte && at < text.size()) {
        if (text[at] == '\n') {
            read += 2;
            ++at;
        } else if (const Escape escape = text[at] == '\\' ? EscapeAt(text, at) : Escape{};
                   escape.length > 0) {
            char utf8[4];
            read += escape.isByte ? 1 : static_cast<size_t>(WriteUtf8(utf8, escape.value) - utf8);
            at += escape.length;
        } else {
            ++read;
            ++at;
        }
    }
    return read == byte ? std::optional(at) : std::nullopt;
}

std::string WriteRawText(std::string_view bytes) {
    // Room for the longest text first, counted without branches: a byte written as it is takes
    // one character, any other at most four.
    size_t room = bytes.size();
    for (char c : bytes) {
        room += (kMostCharactersPerByte - 1) *
                static_cast<size_t>(kByteKinds[static_cast<unsigned char>(c)] != ByteKind::AsIs);
    }
    std::string text(room, '\0');
    char* const start = text.data();
    char* out = start;
    // Where the literal backslashes went; which of them need \x5C is known only once the text
    // after them is written.
    std::vector<size_t> backslashes;
    for (size_t at = 0; at < bytes.size();) {
        const auto byte = static_cast<unsigned char>(bytes[at]);
        const ByteKind kind = kByteKinds[byte];
        if (kind == ByteKind::AsIs) {
            *out++ = static_cast<char>(byte);
            ++at;
            continue;
        }
        if (kind == ByteKind::Backslash) {
            backslashes.push_back(static_cast<size_t>(out - start));
            *out++ = '\\';
            ++at;
            continue;
        }
        if (kind == ByteKind::Cr && at + 1 < bytes.size() && bytes[at + 1] == '\n') {
            *out++ = '\n';
            at += 2;
            continue;
        }
        const DecodedCharacter character =
            kind == ByteKind::Lead ? ReadUtf8Character(bytes, at) : DecodedCharacter{0, 0};
        if (character.length == 0) {
            out = WriteByteEscape(out, byte);
            ++at;
        } else if (IsHiddenCharacter(character.point)) {
            const CodePointEscapeText escape(character.point);
            out = std::copy(escape.View().begin(), escape.View().end(), out);
            at += character.length;
        } else {
            out = std::copy_n(bytes.data() + at, character.length, out);
            at += character.length;
        }
    }
    text.resize(static_cast<size_t>(out - start));
    // The reading's own test, on the text as written. Writing a later backslash as \x5C cannot
    // change the answer for an earlier one: no escape holds a backslash after its first.
    std::string written;
    size_t copied = 0;
    for (const size_t at : backslashes) {
        if (EscapeAt(text, at).length == 0) {
            continue;
        }
        if (written.empty()) {
            written.reserve(text.size() + 3 * backslashes.size());
        }
        written.append(text, copied, at - copied);
        written += "\\x5C";
        copied = at + 1;
    }
    if (copied == 0) {
        return text;
    }
    written.append(text, copied);
    return written;
}
