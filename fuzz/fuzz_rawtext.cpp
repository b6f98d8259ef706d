// Any bytes through the raw writing and back: the reading gives the same bytes, the text is fit
// for the pane (valid UTF-8, no CR, no control but LF and TAB, nothing that shows nothing), and
// both the reading and the writing agree with a plain reading of the rule in
// rawtext.h. The same bytes, taken as text, go through the reading and are checked against that
// rule too.
#include "fuzzcheck.h"
#include "rawtext.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

bool IsHexDigit(char c) {
    return std::string_view("0123456789abcdefABCDEF").find(c) != std::string_view::npos;
}

unsigned HexNumber(std::string_view digits) {
    unsigned value = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
    return value;
}

// The bytes the escape at the start of text stands for, if one starts there.
std::optional<std::string> EscapeBytes(std::string_view text) {
    if (text.starts_with("\\x") && text.size() >= 4 && IsHexDigit(text[2]) && IsHexDigit(text[3])) {
        return std::string(1, static_cast<char>(HexNumber(text.substr(2, 2))));
    }
    if (!text.starts_with("\\u{")) {
        return std::nullopt;
    }
    const size_t close = text.find('}');
    if (close == std::string_view::npos || close < 4 || close > 9) {
        return std::nullopt;
    }
    const std::string_view digits = text.substr(3, close - 3);
    if (!std::all_of(digits.begin(), digits.end(), IsHexDigit)) {
        return std::nullopt;
    }
    const unsigned point = HexNumber(digits);
    const bool surrogate = point >= 0xD800 && point < 0xE000;
    if (surrogate || point > 0x10FFFF) {
        return std::nullopt;
    }
    return Utf8Of(point);
}

size_t EscapeLength(std::string_view text) {
    return text[1] == 'x' ? 4 : text.find('}') + 1;
}

// The reading, jumping from one backslash or LF to the next.
std::string ReferenceReading(std::string_view text) {
    std::string bytes;
    size_t at = 0;
    for (;;) {
        const size_t next = text.find_first_of("\\\n", at);
        bytes.append(text.substr(at, next - at));
        if (next == std::string_view::npos) {
            return bytes;
        }
        at = next;
        if (text[at] == '\n') {
            bytes += "\r\n";
            ++at;
        } else if (const auto escaped = EscapeBytes(text.substr(at))) {
            bytes += *escaped;
            at += EscapeLength(text.substr(at));
        } else {
            bytes += '\\';
            ++at;
        }
    }
}

// The writing, piece by piece; a literal backslash's piece is settled last, from the end, once
// the text after it is known.
std::string ReferenceWriting(std::string_view bytes) {
    std::vector<std::string> pieces;
    std::vector<bool> backslash;
    for (size_t at = 0; at < bytes.size();) {
        const auto byte = static_cast<unsigned char>(bytes[at]);
        const size_t length = Utf8SequenceLength(bytes, at);
        std::string piece;
        if (byte == '\r' && at + 1 < bytes.size() && bytes[at + 1] == '\n') {
            piece = "\n";
            at += 2;
        } else if (byte == '\t' || (byte >= 0x20 && byte < 0x7F)) {
            piece = std::string(1, static_cast<char>(byte));
            ++at;
        } else if (byte >= 0x80 && length > 0) {
            const char32_t point = DecodeUtf8(bytes, at, length);
            piece =
                IsInvisible(point) ? CodePointEscape(point) : std::string(bytes.substr(at, length));
            at += length;
        } else {
            piece = HexEscape(byte);
            ++at;
        }
        backslash.push_back(byte == '\\');
        pieces.push_back(piece);
    }
    // The longest escape, \u{10FFFF}, is ten characters.
    constexpr size_t kLookAhead = 10;
    for (size_t i = pieces.size(); i-- > 0;) {
        if (!backslash[i]) {
            continue;
        }
        std::string ahead = pieces[i];
        for (size_t j = i + 1; j < pieces.size() && ahead.size() < kLookAhead; ++j) {
            ahead += pieces[j];
        }
        if (EscapeBytes(ahead)) {
            pieces[i] = "\\x5C";
        }
    }
    std::string text;
    for (const std::string& piece : pieces) {
        text += piece;
    }
    return text;
}

void CheckFitForThePane(std::string_view text, std::string_view bytes) {
    if (!IsValidUtf8(text)) {
        Fail("written text is not valid UTF-8", bytes, text);
    }
    for (size_t at = 0; at < text.size();) {
        const size_t length = Utf8SequenceLength(text, at);
        const char32_t point = DecodeUtf8(text, at, length);
        if ((point < 0x20 && point != '\n' && point != '\t') || point == 0x7F) {
            Fail("written text holds a control byte other than LF or TAB", bytes, text);
        }
        if (IsInvisible(point)) {
            Fail("written text holds a character that shows nothing", bytes, text);
        }
        at += length;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    const std::string written = WriteRawText(input);
    CheckFitForThePane(written, input);
    if (written != ReferenceWriting(input)) {
        Fail("writing differs from the rule", ReferenceWriting(input), written);
    }
    if (ReadRawText(written) != input) {
        Fail("reading the writing gives other bytes", input, ReadRawText(written));
    }

    const std::string read = ReadRawText(input);
    if (read != ReferenceReading(input)) {
        Fail("reading differs from the rule", ReferenceReading(input), read);
    }
    return 0;
}
