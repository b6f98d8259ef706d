// CP949, the superset of EUC-KR that Korean Windows and older Korean servers write, read
// through glibc's iconv: one table made on first use, so that a reading costs one look-up a
// character and agrees with iconv byte for byte.
#pragma once

#include "decodedcharacter.h"

#include <cstddef>
#include <string_view>

// The character a lead byte and a trail byte make (both 0x80 or more for the lead, any trail),
// or 0 when the pair is not one. Single bytes from 0x80 up are never characters in CP949.
// Without iconv's CP949 module no pair is one.
char16_t Cp949Pair(unsigned char lead, unsigned char trail);

// The pair at bytes[at] as one character; length 0 when it is none, or the bytes end first.
DecodedCharacter ReadCp949Character(std::string_view bytes, size_t at);
