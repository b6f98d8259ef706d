#include "resourcescript.h"

#include <atomic>

namespace {
std::atomic<const ResourceScript*> g_script{nullptr};
}

void AfxSetResourceScript(const ResourceScript* script) {
    g_script.store(script);
}

const ResourceScript* AfxGetResourceScript() {
    return g_script.load();
}

namespace {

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
