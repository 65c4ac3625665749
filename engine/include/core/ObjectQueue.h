#pragma once
// ObjectQueue<T>: a first-in-first-out queue of references to idle objects (a pool).
//
//   eng::ObjectQueue<eng::SceneObject> idle;
//   idle.push(bullet);                           // a bullet retires
//   eng::SceneObject* b = idle.take();           // the oldest idle one that still exists, or null
//   if (!b) b = makeFromTemplate();              // the launcher makes one when none is left
//
// Entries are generation-checked references: an object destroyed while it waited (a scene that
// ended, a destroyed bullet) reads as empty, and take() drops it instead of handing it out, so a
// class-wide queue that outlives its scene never returns an object of that scene, nor a later
// object that happens to reuse its slot. The ring grows (doubling) only when it is full; in a
// steady state of takes and returns it never allocates.
#include <cstddef>
#include <vector>

#include "core/Assert.h"
#include "core/Handle.h"

namespace eng {

template <class T>
class ObjectQueue {
public:
    /// Reads oldest first (as a list, for reflection).
    class const_iterator {
    public:
        const_iterator(const ObjectQueue* q, size_t i) : q_(q), i_(i) {}
        const Ref<T>& operator*() const { return q_->ring_[(q_->head_ + i_) % q_->ring_.size()]; }
        const_iterator& operator++() {
            ++i_;
            return *this;
        }
        bool operator!=(const const_iterator& o) const { return i_ != o.i_; }

    private:
        const ObjectQueue* q_;
        size_t i_;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, count_}; }
    void push_back(Ref<T> item) { push(item); }

    /// Appends at the back (the newest end).
    void push(Ref<T> item) {
        if (count_ == ring_.size()) grow();
        ring_[(head_ + count_) % ring_.size()] = item;
        ++count_;
    }
    /// Removes and returns the oldest entry whose object still exists; entries whose objects are
    /// gone are dropped on the way. Null when none is left.
    T* take() {
        while (count_ > 0) {
            T* t = ring_[head_].get();
            ring_[head_].reset();
            head_ = (head_ + 1) % ring_.size();
            --count_;
            if (t) return t;
        }
        return nullptr;
    }
    /// Entries waiting, gone ones included until take() reaches them.
    size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    /// The i-th entry from the oldest (empty when its object is gone).
    Ref<T> at(size_t i) const {
        ENG_ASSERT(i < count_, "queue index past the last entry");
        return ring_[(head_ + i) % ring_.size()];
    }
    bool contains(const T* t) const {
        for (size_t i = 0; i < count_; ++i)
            if (at(i).get() == t) return true;
        return false;
    }
    void clear() {
        for (auto& r : ring_) r.reset();
        head_ = count_ = 0;
    }
    /// Room for `n` entries without growing.
    void reserve(size_t n) {
        while (ring_.size() < n) grow();
    }
    size_t capacity() const { return ring_.size(); }

private:
    void grow() {
        std::vector<Ref<T>> next(ring_.empty() ? 8 : ring_.size() * 2);
        for (size_t i = 0; i < count_; ++i) next[i] = at(i);
        ring_.swap(next);
        head_ = 0;
    }
    std::vector<Ref<T>> ring_;
    size_t head_ = 0;
    size_t count_ = 0;
};

}  // namespace eng
