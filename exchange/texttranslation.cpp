/*
 * Looks texts up through one process-wide translator, kept in a shared pointer behind a mutex. Tr
 * copies the pointer under the lock and calls the translator after releasing it, so a slow lookup
 * does not hold up SetTextTranslator, and a replaced translator lives until the last call using it
 * returns. The overload with arguments fills the placeholders in whatever text the plain Tr gives
 * back.
 */
#include "texttranslation.h"

#include <memory>
#include <mutex>
#include <utility>

namespace {

// Constant-initialised both, so a text composed during another file's start-up finds them.
std::mutex g_translatorLock;
std::shared_ptr<const TextTranslator> g_translator;

std::shared_ptr<const TextTranslator> Translator() {
    const std::lock_guard lock(g_translatorLock);
    return g_translator;
}

} // namespace

void SetTextTranslator(TextTranslator translator) {
    std::shared_ptr<const TextTranslator> next;
    if (translator) {
        next = std::make_shared<const TextTranslator>(std::move(translator));
    }
    {
        const std::lock_guard lock(g_translatorLock);
        g_translator.swap(next);
    }
    // The one replaced ends here, outside the lock, unless a Tr still holds it.
}

std::string Tr(const TranslatableText& text) {
    const std::shared_ptr<const TextTranslator> translator = Translator();
    return translator ? (*translator)(text.context, text.source) : std::string(text.source);
}

std::string Tr(const TranslatableText& text, std::initializer_list<std::string_view> arguments) {
    const std::string pattern = Tr(text);
    std::string filled;
    filled.reserve(pattern.size());
    for (size_t i = 0; i < pattern.size(); ++i) {
        const char next = i + 1 < pattern.size() ? pattern[i + 1] : '\0';
        const size_t number =
            pattern[i] == '%' && next >= '1' && next <= '9' ? static_cast<size_t>(next - '0') : 0;
        // With two arguments, %2 takes the second and %3 stays. Inserted text is not scanned
        // again, so a %1 inside an argument is kept.
        if (number != 0 && number <= arguments.size()) {
            filled += *(arguments.begin() + (number - 1));
            ++i;
        } else {
            filled += pattern[i];
        }
    }
    return filled;
}
