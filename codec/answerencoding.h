// How an answer's bytes from 0x80 up are read: the one choice the views of an answer share.
#pragma once

#include "decodedcharacter.h"

#include <cstddef>
#include <string_view>

// Utf8 reads well-formed sequences only (utf8.h). CP949 (EUC-KR and its extension) reads a lead
// byte and a trail byte as one character (cp949.h). SevenBit reads none of them. A byte that
// starts no character is a byte alone, and the reading goes on at the next one.
enum class AnswerEncoding { Utf8, Cp949, SevenBit };

// The character from 0x80 up at bytes[at] in the reading; length 0 when none starts there, an
// ASCII byte included.
DecodedCharacter ReadCharacter(std::string_view bytes, size_t at, AnswerEncoding encoding);
