// Any bytes through the answer renderer: no crash, valid UTF-8 out, and every byte shown as the
// rule in answertext.h says, checked against a plain reading of that rule.
#include "answertext.h"
#include "fuzzcheck.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

// The rule, one byte or sequence at a time; line breaks show as LF.
std::string Reference(std::string_view bytes) {
    std::string out;
    for (size_t at = 0; at < bytes.size();) {
        const auto byte = static_cast<unsigned char>(bytes[at]);
        if (byte == '\r' || byte == '\n') {
            out += '\n';
            const bool crLf = byte == '\r' && at + 1 < bytes.size() && bytes[at + 1] == '\n';
            at += crLf ? 2 : 1;
        } else if (byte == '\t') {
            out += '\t';
            ++at;
        } else if (byte < 0x20 || byte == 0x7F) {
            out += HexEscape(byte);
            ++at;
        } else if (size_t length = Utf8SequenceLength(bytes, at); length > 0) {
            out.append(bytes.substr(at, length));
            at += length;
        } else {
            out += HexEscape(byte);
            ++at;
        }
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string shown = RenderAnswerText(bytes);
    if (!IsValidUtf8(shown)) {
        Fail("output is not valid UTF-8", Reference(bytes), shown);
    }
    for (char c : shown) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && byte != '\n' && byte != '\t') || byte == 0x7F) {
            Fail("output holds a control byte other than LF or TAB", Reference(bytes), shown);
        }
    }
    const std::string expected = Reference(bytes);
    if (shown != expected) {
        Fail("output differs from the rule", expected, shown);
    }
    return 0;
}
