// Turns an answer's raw bytes into text for the response pane, hiding none of them.
#pragma once

#include "answerencoding.h"
#include "textrange.h"
#include "unitflags.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Valid UTF-8 (utf8.h) stays as it is, except characters that show nothing or reorder the text
// around them (IsHiddenCharacter), which show as \u{XXXX}. CR LF, a lone LF and a lone CR each
// become one line break; TAB stays; every other control byte, DEL and every byte outside valid
// UTF-8 shows as \xHH.
std::string RenderAnswerText(std::string_view bytes);

// Bytes from 0x80 up are read as the AnswerEncoding says; every byte that starts no character
// shows as \xHH, and the scan goes on at the next byte. All other rules, the hidden characters
// among them, are the same for all.

struct AnswerRenderOptions {
    // Writes \r and \n before each line break for the bytes that made it, as escapes.
    bool showLineEnds = false;
    AnswerEncoding encoding = AnswerEncoding::Utf8;
    // Writes those escapes instead of the line breaks: the text stays on one line.
    bool escapeLineBreaks = false;
};

// A run of text the renderer wrote itself, counted in UTF-16 code units as a text view
// counts them. Escapes that touch are one run.
using AnswerEscape = TextRange;

struct RenderedAnswer {
    std::string text;
    // In order, none overlapping.
    std::vector<AnswerEscape> escapes;
};

// RenderAnswerText's text, and where in it the renderer's own escapes are, so that a view can
// tell a server's literal "\x00" from a zero byte.
RenderedAnswer RenderAnswer(std::string_view bytes, AnswerRenderOptions options = {});

// A stretch of the bytes and the text RenderAnswer() writes for them, in UTF-16 code units: a
// run of plain text, where each byte is a unit and units equals bytes, or a character, an
// escape, or a line break with its marks, which shows its bytes together.
struct AnswerPiece {
    size_t offset;
    size_t bytes;
    int position;
    int units;
};

// The piece that holds the byte at offset or the text's position, whichever comes first; past
// the end of both, an empty piece at the end. Reads the bytes only as far as that piece.
AnswerPiece FindAnswerPiece(std::string_view bytes, AnswerRenderOptions options, size_t offset,
                            int position);

// The same text straight in UTF-16, the way a text view keeps it (see MarkedText): a byte
// shown as \xHH is one unit holding the byte, flagged in escapedBytes, and marks flags every
// unit of the escapes RenderAnswer() reports. makeRoom(units) gives room for that many code
// units, and the text written there is never longer. Returns the code units written.
size_t RenderAnswerUtf16(std::string_view bytes, AnswerRenderOptions options,
                         const std::function<char16_t*(size_t units)>& makeRoom,
                         UnitFlags& escapedBytes, UnitFlags& marks);
