/*
 * Keeps one type-erased callback value per event kind in a single static map, and recovers the
 * concrete type with dynamic_cast before using it. Adding creates or extends the kind's entry,
 * removing drops the entry with its last listener, and broadcasting runs a copy of the listeners.
 */
#include "gamestate/MangerEvent.h"

std::map<EventType, std::unique_ptr<StoredCallBack>> MangerEvent::DisEvent;

namespace {

using NoArgs = StoredCallBackOf<>;

bool isEmpty(const std::unique_ptr<StoredCallBack>& value) { return !value || value->empty(); }

}  // namespace

std::string EventTypeName(EventType eventType) {
    switch (eventType) {
        case EventType::UI: return "UI";
        case EventType::Player: return "Player";
        case EventType::Bos: return "Bos";
    }
    return std::to_string(static_cast<int>(eventType));
}

void MangerEvent::AddListener(EventType eventType, const CallBack<>& callBack) {
    // The lookup may insert an entry before the type check, but a new entry is empty and so passes
    // it; a throwing add therefore leaves the map as it was.
    auto& value = DisEvent[eventType];  // an unused kind starts with an empty value
    auto* same = dynamic_cast<NoArgs*>(value.get());
    if (!isEmpty(value) && !same) {
        throw MangerEventError("尝试为事件" + EventTypeName(eventType) + "添加不同的委托，当前事件所对应的委托为" +
                               value->typeName() + "，要添加的委托类型为" + CallBack<>::typeName() +
                               "，不相同不能添加");
    }
    if (same) {
        same->value += callBack;
    } else {
        value = std::make_unique<NoArgs>(callBack);  // replaces an empty value of any type
    }
}

void MangerEvent::RemoveListener(EventType eventType, const CallBack<>& callBack) {
    auto found = DisEvent.find(eventType);
    if (found == DisEvent.end())
        throw MangerEventError("移除监听错误，没有事件码" + EventTypeName(eventType));
    // Ruling out a null or empty value first is what allows the mismatch message below to call
    // typeName() on it.
    if (isEmpty(found->second))
        throw MangerEventError("移除监听错误，事件" + EventTypeName(eventType) + "没有对应委托");
    auto* same = dynamic_cast<NoArgs*>(found->second.get());
    if (!same) {
        throw MangerEventError("移除监听错误，尝试为事件" + EventTypeName(eventType) +
                               "移除不同类型的委托，当前委托类型为" + found->second->typeName() +
                               "，要移除的委托类型为" + CallBack<>::typeName());
    }
    same->value -= callBack;
    // Erasing destroys the object `same` points to, so neither pointer nor iterator may be used
    // afterwards.
    if (same->value.empty()) DisEvent.erase(found);
}

void MangerEvent::Broadcast(EventType eventType) {
    auto found = DisEvent.find(eventType);
    if (found == DisEvent.end()) return;
    auto* same = dynamic_cast<NoArgs*>(found->second.get());
    if (!same || same->empty())
        throw MangerEventError("广播事件错误，事件" + EventTypeName(eventType) + "对应委托有不同的类型，");
    // A listener that removes the last registration erases the entry behind `same` while the call
    // is still running.
    const CallBack<> listeners = same->value;  // survives listeners that change the bus
    listeners();
}

void MangerEvent::logArgumentMismatch() { eng::log().error("广播事件错误,参数类型不一支或无执行方法"); }
