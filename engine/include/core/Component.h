#pragma once
// Components: behaviour and data hung on scene objects.
//
// Lifecycle, per component:
//   onCreate     once, when its object is active in the hierarchy (at once, or on first activation)
//   onEnabled    each time it becomes enabled and active
//   onStart      once, before its first per-step or per-frame hook
//   onStep / onFrame / onLateFrame / onGuiPass   while enabled and active
//   onDisabled   each time it stops being enabled and active (before destruction too)
//   onDestroyed  once, when it is destroyed, if onCreate ran
// A hook that throws is caught by the loop, logged once (object, component, hook) and the frame
// goes on. Hooks are public so the loop can tell which ones a class overrides and list only
// those components for each pass.
#include <cstdint>
#include <string>
#include <type_traits>

#include "core/Handle.h"
#include "core/Routine.h"

namespace eng {

class SceneObject;
class World;
struct ClassInfo;

enum HookBits : std::uint32_t {
    kHookStep = 1u << 0,
    kHookFrame = 1u << 1,
    kHookLateFrame = 1u << 2,
    kHookGui = 1u << 3,
    // Not a pass: the class takes contact reports (it declares `ReceivesContacts`, as the
    // physics module's listener interface does), so reports need not ask the others.
    kHookContacts = 1u << 4,
};

class Component : public EngineObject {
public:
    Component() = default;
    ~Component() override;

    virtual void onCreate() {}
    virtual void onEnabled() {}
    virtual void onStart() {}
    virtual void onStep() {}
    virtual void onFrame() {}
    virtual void onLateFrame() {}
    virtual void onGuiPass() {}
    virtual void onDisabled() {}
    virtual void onDestroyed() {}

    SceneObject* object() const { return object_; }
    World& world() const;
    const ClassInfo* classInfo() const { return class_; }
    /// The registered class name ("Gsen"), or "Component" for an unregistered class.
    const std::string& kindName() const;

    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled);
    bool isRunning() const;
    bool isDestroyed() const { return destroyPending_; }

    /// Starts a routine; it runs at once up to its first wait. Refused (with a log line) while
    /// the object is inactive.
    RoutineId startRoutine(Routine routine);
    void stopRoutine(RoutineId id);
    void stopAllRoutines();
    /// Calls the method `method` (no arguments, through reflection) after `delay` scaled
    /// seconds. Stopping routines does not cancel it; destroying the component does.
    void callLater(const std::string& method, float delay);
    /// Cancels pending delayed calls of `method` (all of them when empty).
    void cancelCalls(const std::string& method = "");
    bool hasPendingCall(const std::string& method = "") const;

    template <class T>
    T* getComponent() const;

    /// Which per-pass hooks a class overrides, worked out at compile time.
    template <class T>
    static constexpr std::uint32_t hookMaskOf() {
        std::uint32_t m = 0;
        if (!std::is_same_v<decltype(&T::onStep), void (Component::*)()>) m |= kHookStep;
        if (!std::is_same_v<decltype(&T::onFrame), void (Component::*)()>) m |= kHookFrame;
        if (!std::is_same_v<decltype(&T::onLateFrame), void (Component::*)()>) m |= kHookLateFrame;
        if (!std::is_same_v<decltype(&T::onGuiPass), void (Component::*)()>) m |= kHookGui;
        if constexpr (requires { typename T::ReceivesContacts; }) m |= kHookContacts;
        return m;
    }
    /// Set once by whoever creates the component (addComponent, the class factory).
    void setHookMask(std::uint32_t mask) { hookMask_ = static_cast<std::uint8_t>(mask); }
    std::uint32_t hookMask() const { return hookMask_; }
    void setClassInfo(const ClassInfo* info) { class_ = info; }

private:
    friend class World;
    friend class SceneObject;

    // Packed: the hook walks read whole components, so a derived class's fields start in the
    // bytes right after these.
    SceneObject* object_ = nullptr;
    const ClassInfo* class_ = nullptr;
    std::int32_t listSlot_[4] = {-1, -1, -1, -1};
    std::uint8_t hookMask_ = kHookStep | kHookFrame | kHookLateFrame | kHookGui | kHookContacts;
    bool enabled_ : 1 = true;
    bool created_ : 1 = false;        // onCreate has run
    bool enabledState_ : 1 = false;   // onEnabled ran and onDisabled has not yet
    bool started_ : 1 = false;
    bool startQueued_ : 1 = false;
    bool destroyPending_ : 1 = false;
};
static_assert(kHookContacts < 256, "the hook mask is kept in one byte");

}  // namespace eng
