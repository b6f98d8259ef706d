// The body pane's language for RAW requests: bytes written as text and read back.
//
// Reading (text to bytes):
// - the text is UTF-8, and each line break (LF) is CR LF; a CR goes as it is;
// - \xHH, two hex digits in either case, is that byte;
// - \u{H…}, one to six hex digits in either case naming a Unicode scalar value (not a
//   surrogate, at most 10FFFF), is that character in UTF-8;
// - everything else goes as typed, every other backslash included: a JSON body's \n, \" and
//   \u00e9 are no escapes here.
//
// Writing (bytes to text):
// - CR LF is a line break, a tab stays, printable ASCII and UTF-8 stay as they are;
// - \xHH, upper case, stands for the other control bytes, DEL, a CR or LF outside a CR LF pair
//   and every byte outside valid UTF-8;
// - \u{XXXX} stands for the characters the answer pane hides (IsHiddenCharacter); U+FDD0 and
//   U+FDD1 stay as they are (files written when the pane was a text document have them as
//   \u{FDD0} and \u{FDD1}, which read as ever);
// - \x5C stands for a backslash that the reading would take for the start of an escape.
//
// Reading what was written gives back the same bytes, for any bytes.
#pragma once

#include <optional>
#include <string>
#include <string_view>

std::string ReadRawText(std::string_view text);
std::string WriteRawText(std::string_view bytes);

// Where in the text the reading's byte at that offset begins, the text's end for the reading's
// end; nothing when the offset falls inside what one escape or line break stands for.
std::optional<size_t> RawTextAt(std::string_view text, size_t byte);
