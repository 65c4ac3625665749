#pragma once
// PlayerDate ("player data"): the player character's record: name, level, health, coins and
// three stats. Outside the player only curBlood (current health) and blood (maximum health) are
// read; every writer keeps 0 <= curBlood <= blood.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/Bind.h"

class PlayerDate {
public:
    using ChangeValueHandle = std::function<void(std::int32_t)>;

    /// A list of handlers, called in the order they were added.
    template <class Fn>
    class Event {
    public:
        int add(Fn fn) {
            handlers_.emplace_back(++next_, std::move(fn));
            return next_;
        }
        void remove(int id) { std::erase_if(handlers_, [id](auto& h) { return h.first == id; }); }
        bool empty() const { return handlers_.empty(); }
        template <class... A>
        void raise(A... a) const {
            auto copy = handlers_;  // a handler may add or remove handlers
            for (auto& h : copy) h.second(a...);
        }

    private:
        std::vector<std::pair<int, Fn>> handlers_;
        int next_ = 0;
    };

    std::string Name = "青衫";  // "blue robe", the character's display name
    std::int32_t Level = 1;
    std::int32_t curBlood = 1000;  // current health ("blood")
    Event<ChangeValueHandle> eventChangeBlood;
    std::int32_t JinBi = 0;        // coins
    std::int32_t blood = 1000;     // maximum health
    std::int32_t Energy = 1000;
    std::int32_t WuLi = 1000;      // strength
    std::int32_t FaLi = 1000;      // magic power

    std::int32_t getCurBlood() const { return curBlood; }
    /// Tells the handlers first, then stores: a handler still reads the old value in the record.
    void setCurBlood(std::int32_t v) {
        if (!eventChangeBlood.empty()) eventChangeBlood.raise(v);
        curBlood = v;
    }
    void UpdateUI() {}
    void Save() {}

    static void bind(eng::ClassBuilder<PlayerDate>& c);
};

/// A generic record of four values with one notification each; nothing in the game makes one.
/// Unlike PlayerDate, its properties store first and notify after.
template <class T, class U, class V, class W>
class PlayerDatea {
public:
    using ChangeValueHandle = std::function<void(T)>;

    T curBlood{};
    T maxBlood{};
    T curNeili{};  // inner energy
    T maxNeili{};
    PlayerDate::Event<ChangeValueHandle> curBloodChange;
    PlayerDate::Event<ChangeValueHandle> maxBloodChange;
    PlayerDate::Event<ChangeValueHandle> curNeiliChange;
    PlayerDate::Event<ChangeValueHandle> maxNeiliChange;
    std::map<std::string, ChangeValueHandle> sss;

    T getCurBlood() const { return curBlood; }
    void setCurBlood(T v) { store(curBlood, curBloodChange, v); }
    T getMaxBlood() const { return maxBlood; }
    void setMaxBlood(T v) { store(maxBlood, maxBloodChange, v); }
    T getCurNeili() const { return curNeili; }
    void setCurNeili(T v) { store(curNeili, curNeiliChange, v); }
    T getMaxNeili() const { return maxNeili; }
    void setMaxNeili(T v) { store(maxNeili, maxNeiliChange, v); }

private:
    static void store(T& field, const PlayerDate::Event<ChangeValueHandle>& ev, T v) {
        field = v;
        if (!ev.empty()) ev.raise(v);
    }
};
