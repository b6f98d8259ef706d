// Command tables: rows of (message, control number, handler), from a class to its bases. A
// window binds each message's first row once, when it is made; nothing walks a table later.
#pragma once

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QIcon>

#include <cstdint>
#include <functional>
#include <span>
#include <type_traits>
#include <vector>

enum class Msg { Command, SysCommand, Paint, QueryDragIcon };

// What a window binds the rows of its table to. A Command row connects its source's signal
// straight to the handler; the other rows leave the window a handler to call.
struct MessageBinding {
    QObject* source = nullptr; // the control or action of the Command row being bound
    std::function<void(int id, std::intptr_t param)> sysCommand;
    std::function<void()> paint;
    std::function<QIcon()> queryDragIcon;
};

class CCmdTarget;
using MsgBinder = void (*)(CCmdTarget& target, MessageBinding& binding);

struct MessageMapEntry {
    Msg message;
    int id; // only compared for Command rows
    MsgBinder bind;
};

struct MessageMap {
    const MessageMap* (*base)(); // the base class's table, or nullptr at the root
    std::span<const MessageMapEntry> entries;
};

class CCmdTarget {
public:
    CCmdTarget() = default;
    CCmdTarget(const CCmdTarget&) = delete;
    CCmdTarget& operator=(const CCmdTarget&) = delete;
    virtual ~CCmdTarget() = default;

    virtual const MessageMap* GetMessageMap() const { return ThisMessageMap(); }
    static const MessageMap* ThisMessageMap();

    // Binds the first row of each message, and of each command number, that this object's
    // table or a base's holds. sourcesFor gives a command number's controls and actions, a
    // button and a menu item of the same command both.
    void BindMessageMap(MessageBinding& binding,
                        const std::function<std::vector<QObject*>(int id)>& sourcesFor);
};

namespace msgmap {

template <typename Method> struct MethodClass;
template <typename C, typename R, typename... A> struct MethodClass<R (C::*)(A...)> {
    using Class = C;
};
template <auto Method> using ClassOf = typename MethodClass<decltype(Method)>::Class;

// A check box commands when it toggles, a button when it is clicked, an action when it is
// triggered. A handler of a Qt object is the signal's receiver itself.
template <auto Method> void ConnectCommand(QObject* source, ClassOf<Method>& target) {
    auto connect = [&target](auto* sender, auto signal) {
        if constexpr (std::is_base_of_v<QObject, ClassOf<Method>>) {
            QObject::connect(sender, signal, &target, Method);
        } else {
            QObject::connect(sender, signal, [&target] { (target.*Method)(); });
        }
    };
    if (auto* box = qobject_cast<QCheckBox*>(source)) {
        connect(box, &QCheckBox::toggled);
    } else if (auto* button = qobject_cast<QAbstractButton*>(source)) {
        connect(button, &QAbstractButton::clicked);
    } else if (auto* action = qobject_cast<QAction*>(source)) {
        connect(action, &QAction::triggered);
    }
}

// Row builders, one for each message.
template <int Id, auto Method> constexpr MessageMapEntry OnCommand() {
    return {Msg::Command, Id, [](CCmdTarget& target, MessageBinding& binding) {
                ConnectCommand<Method>(binding.source, static_cast<ClassOf<Method>&>(target));
            }};
}

template <auto Method> constexpr MessageMapEntry OnSysCommand() {
    return {Msg::SysCommand, 0, [](CCmdTarget& target, MessageBinding& binding) {
                auto& self = static_cast<ClassOf<Method>&>(target);
                binding.sysCommand = [&self](int id, std::intptr_t param) {
                    (self.*Method)(id, param);
                };
            }};
}

template <auto Method> constexpr MessageMapEntry OnPaint() {
    return {Msg::Paint, 0, [](CCmdTarget& target, MessageBinding& binding) {
                auto& self = static_cast<ClassOf<Method>&>(target);
                binding.paint = [&self] { (self.*Method)(); };
            }};
}

template <auto Method> constexpr MessageMapEntry OnQueryDragIcon() {
    return {Msg::QueryDragIcon, 0, [](CCmdTarget& target, MessageBinding& binding) {
                auto& self = static_cast<ClassOf<Method>&>(target);
                binding.queryDragIcon = [&self] { return (self.*Method)(); };
            }};
}

} // namespace msgmap
