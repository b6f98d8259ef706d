// The way the exchange's texts reach a translation without Qt: the program sets a translator
// once, every text the status line shows is looked up through it.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

// A text and the context its translation is filed under.
struct TranslatableText {
    const char* context;
    const char* source;
};

// Marks a text for lupdate, which reads this as QT_TRANSLATE_NOOP (given
// -tr-function-alias QT_TRANSLATE_NOOP+=QUORVIN_TEXT); both must be string literals.
#define QUORVIN_TEXT(context, text) (TranslatableText{context, text})

using TextTranslator = std::function<std::string(const char* context, const char* source)>;

// Replaces the translator; an empty one leaves every text as written. Safe beside Tr on any
// thread; a Tr already running finishes with the translator it started with.
void SetTextTranslator(TextTranslator translator);

// The text in the translator's language, or as written when none is set.
std::string Tr(const TranslatableText& text);

// The same with %1 to %9 replaced by the arguments in order, so that a translation may move
// them; a number past the arguments, and any other %, stays as written.
std::string Tr(const TranslatableText& text, std::initializer_list<std::string_view> arguments);
