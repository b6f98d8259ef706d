/*
 * Hands a position in an answer to the chosen encoding's decoder; SevenBit finds no character at
 * any byte.
 */
#include "answerencoding.h"

#include "cp949.h"
#include "utf8.h"

DecodedCharacter ReadCharacter(std::string_view bytes, size_t at, AnswerEncoding encoding) {
    switch (encoding) {
    case AnswerEncoding::Utf8:
        return ReadUtf8Character(bytes, at);
    case AnswerEncoding::Cp949:
        return ReadCp949Character(bytes, at);
    case AnswerEncoding::SevenBit:
        break;
    }
    return {0, 0};
}
