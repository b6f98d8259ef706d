/*
 * Walks an object's message tables from its own class to the root and binds the first row found
 * for each message, with two sets remembering what is already taken.
 */
#include "cmdtarget.h"

#include <set>

const MessageMap* CCmdTarget::ThisMessageMap() {
    static const MessageMap map{nullptr, {}};
    return &map;
}

void CCmdTarget::BindMessageMap(MessageBinding& binding,
                                const std::function<std::vector<QObject*>(int id)>& sourcesFor) {
    std::set<int> commands;
    std::set<Msg> messages;
    for (const MessageMap* map = GetMessageMap(); map != nullptr;
         map = map->base != nullptr ? map->base() : nullptr) {
        for (const MessageMapEntry& entry : map->entries) {
            // A derived class's row hides its bases' rows for the same message.
            if (entry.message == Msg::Command) {
                // A number counts as taken even when sourcesFor returns nothing for it, so a
                // hidden base row never binds in its place.
                if (!commands.insert(entry.id).second) {
                    continue;
                }
                for (QObject* source : sourcesFor(entry.id)) {
                    binding.source = source;
                    entry.bind(*this, binding);
                }
                binding.source = nullptr;
            } else if (messages.insert(entry.message).second) {
                entry.bind(*this, binding);
            }
        }
    }
}
