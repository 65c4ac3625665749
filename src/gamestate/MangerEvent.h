#pragma once
// MangerEvent ("event manager", spelled as in the game): the static event bus. Listeners are added
// to an event kind and removed from it; broadcasting a kind calls its listeners in the order they
// were added. A kind only ever holds listeners of one CallBack type, and the bus checks that on
// every operation: AddListener and RemoveListener throw MangerEventError on a mismatch,
// Broadcast(kind) throws too, Broadcast(kind, arg) logs an error line and returns.
//
// Main thread only; nothing here is locked.
#include <core/Component.h>
#include <core/Log.h>

#include "gamestate/CallBack.h"

#include <map>
#include <memory>
#include <stdexcept>
#include <string>

/// Kinds of event on the bus. Bos = the boss.
enum class EventType { UI = 0, Player = 1, Bos = 2 };

/// The enumerator's name ("UI", "Player", "Bos"); the number for a value outside the enumeration.
std::string EventTypeName(EventType eventType);

/// What the bus throws; what() is the complete message.
class MangerEventError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// A CallBack value as the bus stores it: its type is erased so that the bus can tell which
/// CallBack it holds and name it in messages.
class StoredCallBack {
public:
    virtual ~StoredCallBack() = default;
    virtual std::string typeName() const = 0;
    virtual bool empty() const = 0;
};

template <class... Args>
class StoredCallBackOf final : public StoredCallBack {
public:
    explicit StoredCallBackOf(CallBack<Args...> stored) : value(std::move(stored)) {}
    std::string typeName() const override { return CallBack<Args...>::typeName(); }
    bool empty() const override { return value.empty(); }

    CallBack<Args...> value;
};

class MangerEvent : public eng::Component {
public:
    /// Adds `callBack`'s targets after the kind's listeners.
    /// Throws MangerEventError when the kind holds listeners of another CallBack type. Adding an
    /// empty CallBack to an unused kind leaves the kind present with an empty value.
    static void AddListener(EventType eventType, const CallBack<>& callBack);

    /// Removes the last registration of each of `callBack`'s targets; the kind goes with its last
    /// listener. Throws MangerEventError, changing nothing, when the kind is not present, holds an
    /// empty value, or holds another CallBack type (checked in this order).
    static void RemoveListener(EventType eventType, const CallBack<>& callBack);

    /// Calls the kind's listeners in the order added; does nothing for a kind not present.
    /// Throws MangerEventError when the kind holds an empty value or another CallBack type.
    static void Broadcast(EventType eventType);

    /// Calls the kind's listeners with `arg` when they are a CallBack<T>; does nothing for a kind
    /// not present; otherwise (another type, or an empty value) logs an error line and returns.
    /// AddListener only adds CallBack<>, so a kind filled through it always takes the error path.
    template <class T>
    static void Broadcast(EventType eventType, T arg);

private:
    /// Listeners by kind. A null pointer, like an empty stored CallBack, is an empty value.
    static std::map<EventType, std::unique_ptr<StoredCallBack>> DisEvent;

    static void logArgumentMismatch();

    friend struct MangerEventTestAccess;  // lets tests store values AddListener cannot
};

template <class T>
void MangerEvent::Broadcast(EventType eventType, T arg) {
    auto found = DisEvent.find(eventType);
    if (found == DisEvent.end()) return;
    auto* stored = dynamic_cast<StoredCallBackOf<T>*>(found->second.get());
    if (!stored || stored->empty()) {
        logArgumentMismatch();
        return;
    }
    const CallBack<T> listeners = stored->value;  // survives listeners that change the bus
    listeners(arg);
}

/// Generic event types without content; GEvent is a kind of MEvent. Nothing uses them yet.
template <class T>
class MEvent {
public:
    MEvent() = default;
};

template <class T>
class GEvent : public MEvent<T> {
public:
    GEvent() = default;
};
