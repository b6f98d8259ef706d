#include "cmdtarget.h"

const MessageMap* CCmdTarget::ThisMessageMap() {
    static const MessageMap map{nullptr, {}};
    return &map;
}

bool CCmdTarget::Dispatch(MsgCall& call) {
    for (const MessageMap* map = GetMessageMap(); map != nullptr;
         map = map->base != nullptr ? map->base() : nullptr) {
        for (const MessageMapEntry& entry : map->entries) {
            if (entry.message == call.message &&
                (entry.message != Msg::Command || entry.id == call.id)) {
                entry.handler(*this, call);
                return true;
            }
        }
    }
    return false;
}
