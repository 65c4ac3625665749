#pragma once
// Generation-checked references.
//
// Every scene object and component takes a slot in one global table when it is made. A Ref holds
// the slot index and the generation the slot had then; when the target is destroyed the slot's
// generation moves on, so every Ref to it reads as empty from then on, and a later occupant of
// the same slot is never mistaken for the old one. The table outlives every world, so static
// single instances (kept in Refs) read as empty after their world is gone.
#include <cstddef>
#include <cstdint>
#include <new>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "core/Slab.h"

namespace eng {

class EngineObject;

/// Thrown by the checked accessors of Ref when the target is gone; the loop catches it.
class MissingReference : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Handle {
    std::uint32_t index = 0;  // slot + 1; 0 means "never set"
    std::uint32_t generation = 0;
    bool operator==(const Handle&) const = default;
    bool operator<(const Handle& o) const { return index != o.index ? index < o.index : generation < o.generation; }
};

/// The slot table. Only EngineObject uses acquire/release.
class HandleTable {
public:
    static Handle acquire(EngineObject* object);
    static void release(Handle handle);
    static EngineObject* resolve(Handle handle) {
        if (handle.index == 0) return nullptr;
        auto& s = slots();
        const Slot& slot = s[handle.index - 1];
        return slot.generation == handle.generation ? slot.object : nullptr;
    }

private:
    struct Slot {
        EngineObject* object = nullptr;
        std::uint32_t generation = 1;
    };
    static std::vector<Slot>& slots();
    static std::vector<std::uint32_t>& freeSlots();
};

/// Base of everything a Ref may point at. Made with `new`, it lives in the engine's slabs
/// (core/Slab.h), so that objects made one after another lie one after another.
class EngineObject {
public:
    EngineObject() : handle_(HandleTable::acquire(this)) {}
    virtual ~EngineObject() { HandleTable::release(handle_); }
    EngineObject(const EngineObject&) = delete;
    EngineObject& operator=(const EngineObject&) = delete;
    Handle handle() const { return handle_; }

    static void* operator new(std::size_t bytes) { return slab::allocate(bytes); }
    static void operator delete(void* p, std::size_t bytes) noexcept { slab::release(p, bytes); }
    // Over-aligned kinds and placement keep the global forms.
    static void* operator new(std::size_t bytes, std::align_val_t a) { return ::operator new(bytes, a); }
    static void operator delete(void* p, std::align_val_t a) noexcept { ::operator delete(p, a); }
    static void* operator new(std::size_t, void* at) noexcept { return at; }
    static void operator delete(void*, void*) noexcept {}

private:
    Handle handle_;
};

/// A reference that reads as empty once its target is destroyed. T derives from EngineObject.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) : handle_(target ? static_cast<const EngineObject*>(target)->handle() : Handle{}) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) : Ref(other.get()) {}

    /// The target, or nullptr when it is empty or destroyed.
    T* get() const {
        EngineObject* o = HandleTable::resolve(handle_);
        return o ? static_cast<T*>(o) : nullptr;
    }
    /// Checked access: throws MissingReference when empty.
    T* operator->() const { return checked(); }
    T& operator*() const { return *checked(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const Ref& o) const { return get() == o.get(); }
    bool operator==(std::nullptr_t) const { return get() == nullptr; }
    void reset() { handle_ = {}; }
    Handle handle() const { return handle_; }

private:
    T* checked() const {
        T* t = get();
        if (!t) throw MissingReference("empty reference");
        return t;
    }
    Handle handle_;
};

}  // namespace eng
