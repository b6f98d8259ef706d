// Command tables: rows of (message, control number, handler), walked from a class to its bases.
#pragma once

#include <QIcon>

#include <cstdint>
#include <span>

enum class Msg { Command, SysCommand, Paint, QueryDragIcon };

// One message on its way to a handler; handlers that answer fill in the result fields.
struct MsgCall {
    explicit MsgCall(Msg msg, int number = 0, std::intptr_t extra = 0)
        : message(msg), id(number), param(extra) {}

    Msg message;
    int id;              // control number (Command) or command number (SysCommand)
    std::intptr_t param; // the command's extra value
    QIcon icon;          // QueryDragIcon's answer
};

class CCmdTarget;
using MsgHandler = void (*)(CCmdTarget& target, MsgCall& call);

struct MessageMapEntry {
    Msg message;
    int id; // only compared for Command rows
    MsgHandler handler;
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

    // Runs the first matching row of this object's table or of a base's; false when none matches.
    bool Dispatch(MsgCall& call);
};

namespace msgmap {

template <typename Method> struct MethodClass;
template <typename C, typename R, typename... A> struct MethodClass<R (C::*)(A...)> {
    using Class = C;
};

// Row builders: each turns a member function into a handler of the uniform shape.
template <int Id, auto Method> constexpr MessageMapEntry OnCommand() {
    using C = typename MethodClass<decltype(Method)>::Class;
    return {Msg::Command, Id,
            [](CCmdTarget& target, MsgCall&) { (static_cast<C&>(target).*Method)(); }};
}

template <auto Method> constexpr MessageMapEntry OnSysCommand() {
    using C = typename MethodClass<decltype(Method)>::Class;
    return {Msg::SysCommand, 0, [](CCmdTarget& target, MsgCall& call) {
                (static_cast<C&>(target).*Method)(call.id, call.param);
            }};
}

template <auto Method> constexpr MessageMapEntry OnPaint() {
    using C = typename MethodClass<decltype(Method)>::Class;
    return {Msg::Paint, 0,
            [](CCmdTarget& target, MsgCall&) { (static_cast<C&>(target).*Method)(); }};
}

template <auto Method> constexpr MessageMapEntry OnQueryDragIcon() {
    using C = typename MethodClass<decltype(Method)>::Class;
    return {Msg::QueryDragIcon, 0, [](CCmdTarget& target, MsgCall& call) {
                call.icon = (static_cast<C&>(target).*Method)();
            }};
}

} // namespace msgmap
