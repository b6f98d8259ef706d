/*
 * Keeps a pointer to the program's resource script and looks up templates and strings in its
 * tables by id. Lookups made before a script is registered find nothing. AfxFormatString builds on
 * AfxLoadString, so an unknown id formats to an empty text.
 */
#include "resourcescript.h"

#include <atomic>

namespace {
// Only the pointer is kept, so the script must outlive its use.
std::atomic<const ResourceScript*> g_script{nullptr};
}

void AfxSetResourceScript(const ResourceScript* script) {
    g_script.store(script);
}

const ResourceScript* AfxGetResourceScript() {
    return g_script.load();
}

namespace {

// Scans in table order, so the first of two entries with the same id wins.
template <typename Resource> const Resource* FindById(std::span<const Resource> table, int id) {
    for (const Resource& resource : table) {
        if (resource.id == id) {
            return &resource;
        }
    }
    return nullptr;
}

} // namespace

const DialogTemplate* AfxFindDialogTemplate(int id) {
    const ResourceScript* script = g_script.load();
    return script == nullptr ? nullptr : FindById(script->dialogs, id);
}

const MenuTemplate* AfxFindMenuTemplate(int id) {
    const ResourceScript* script = g_script.load();
    return script == nullptr ? nullptr : FindById(script->menus, id);
}

std::string AfxLoadString(int id) {
    const ResourceScript* script = g_script.load();
    if (script == nullptr) {
        return {};
    }
    const StringResource* entry = FindById(script->strings, id);
    return entry == nullptr ? std::string() : std::string(entry->text);
}

std::string AfxFormatString(int id, std::initializer_list<std::string> arguments) {
    const std::string pattern = AfxLoadString(id);
    std::string text;
    for (size_t at = 0; at < pattern.size(); ++at) {
        const char next = at + 1 < pattern.size() ? pattern[at + 1] : '\0';
        // With two arguments %2 is replaced and %3 stays as written; "%12" is %1 followed by a 2.
        const bool placeholder = pattern[at] == '%' && next >= '1' && next <= '9' &&
                                 static_cast<size_t>(next - '1') < arguments.size();
        if (placeholder) {
            text += arguments.begin()[next - '1'];
            ++at;
        } else {
            text += pattern[at];
        }
    }
    return text;
}
