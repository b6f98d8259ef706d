// The body pane's language for RAW requests: bytes written as text and read back.
//
// Reading (text to bytes): the text is UTF-8 and each line break is CR LF; \xHH (either case)
// is that byte; \u{H…} (one to six hex digits naming a Unicode scalar value) is that character
// in UTF-8; everything else, every other backslash included, goes as typed.
//
// Writing (bytes to text): CR LF is a line break and a tab stays; \xHH (upper case) stands for
// other control bytes, DEL, a CR or LF outside a CR LF pair and bytes that are not UTF-8;
// \u{XXXX} for the characters the answer pane escapes; \x5C for a backslash that would
// otherwise begin an escape. Reading what was written gives back the same bytes.
#pragma once

#include <string>
#include <string_view>

std::string ReadRawText(std::string_view text);
std::string WriteRawText(std::string_view bytes);
