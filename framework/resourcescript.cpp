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

const DialogTemplate* AfxFindDialogTemplate(int id) {
    const ResourceScript* script = g_script.load();
    if (script == nullptr) {
        return nullptr;
    }
    for (const DialogTemplate& dialog : script->dialogs) {
        if (dialog.id == id) {
            return &dialog;
        }
    }
    return nullptr;
}

std::string AfxLoadString(int id) {
    const ResourceScript* script = g_script.load();
    if (script == nullptr) {
        return {};
    }
    for (const StringResource& entry : script->strings) {
        if (entry.id == id) {
            return entry.text;
        }
    }
    return {};
}
