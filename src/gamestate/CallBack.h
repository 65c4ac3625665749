#pragma once
// CallBack<Args...>: the game's notification values. A value holds a list of targets, each a plain
// function or an object's member function that takes Args and returns nothing; calling the value
// calls every target with the same arguments, in the order the targets were added. An empty value
// (no target) does nothing when called.
//
// Values combine like multicast delegates:
//   a + b, a += b   append b's targets after a's;
//   a - b, a -= b   remove, for each target of b, its last registration in a (a target of b that
//                   is not in a is ignored).
// Targets compare by what they call, the function or the (object, member function) pair, so a
// listener is removed by building the same value again:
//     onHit += CallBack<int>(&boss, &Boss::Hurt);
//     onHit -= CallBack<int>(&boss, &Boss::Hurt);
// A null function or object gives an empty value.
//
// A value is immutable underneath: copies share their target list, and changing a value replaces
// its list. Calling a value runs the list it had when the call began, so a target may add or remove
// targets of that same value (or of a copy) without disturbing the call in progress.
//
// Type names, used in the event bus's messages: "CallBack" for no argument, otherwise "CallBack<"
// followed by the argument names joined by ", " and ">", e.g. "CallBack<int, float>". An argument's
// name comes from CallBackArgName<T>: bool, char, the integer and floating types, std::string and
// std::string_view are spelled as in C++ ("int", "unsigned int", "std::string"); const, & and * are
// written around the name as in C++ ("const std::string&", "const char*", "Boss* const"); any other
// type uses its demangled C++ name ("Boss", "eng::Vec3"). Specialise CallBackArgName to rename one.
#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>
#if __has_include(<cxxabi.h>)
#include <cxxabi.h>
#define CALLBACK_HAS_CXXABI 1
#endif

namespace callback_detail {

inline std::string demangle(const char* name) {
#ifdef CALLBACK_HAS_CXXABI
    int status = 0;
    char* readable = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    if (status == 0 && readable) {
        std::string result(readable);
        std::free(readable);
        return result;
    }
    std::free(readable);
#endif
    return name;
}
#undef CALLBACK_HAS_CXXABI

}  // namespace callback_detail

/// The name of an argument type in CallBack type names (see the top of this file).
template <class T>
struct CallBackArgName {
    static std::string get() { return callback_detail::demangle(typeid(T).name()); }
};

template <class T>
struct CallBackArgName<const T> {
    static std::string get() {
        // A const pointer is "T* const"; anything else is "const T".
        if constexpr (std::is_pointer_v<T>) return CallBackArgName<T>::get() + " const";
        else return "const " + CallBackArgName<T>::get();
    }
};

template <class T>
struct CallBackArgName<T&> {
    static std::string get() { return CallBackArgName<T>::get() + "&"; }
};

template <class T>
struct CallBackArgName<T*> {
    static std::string get() { return CallBackArgName<T>::get() + "*"; }
};

#define CALLBACK_ARG_NAME(type)                           \
    template <>                                           \
    struct CallBackArgName<type> {                        \
        static std::string get() { return #type; }        \
    };
CALLBACK_ARG_NAME(bool)
CALLBACK_ARG_NAME(char)
CALLBACK_ARG_NAME(signed char)
CALLBACK_ARG_NAME(unsigned char)
CALLBACK_ARG_NAME(short)
CALLBACK_ARG_NAME(unsigned short)
CALLBACK_ARG_NAME(int)
CALLBACK_ARG_NAME(unsigned int)
CALLBACK_ARG_NAME(long)
CALLBACK_ARG_NAME(unsigned long)
CALLBACK_ARG_NAME(long long)
CALLBACK_ARG_NAME(unsigned long long)
CALLBACK_ARG_NAME(float)
CALLBACK_ARG_NAME(double)
CALLBACK_ARG_NAME(long double)
CALLBACK_ARG_NAME(std::string)
CALLBACK_ARG_NAME(std::string_view)
#undef CALLBACK_ARG_NAME

namespace callback_detail {

template <class... Args>
class Target {
public:
    virtual ~Target() = default;
    virtual void invoke(Args&... args) const = 0;
    /// Whether `other` calls the same function (on the same object).
    virtual bool sameAs(const Target& other) const = 0;
};

template <class... Args>
class FunctionTarget final : public Target<Args...> {
public:
    using Function = void (*)(Args...);
    explicit FunctionTarget(Function function) : function_(function) {}
    void invoke(Args&... args) const override { function_(args...); }
    bool sameAs(const Target<Args...>& other) const override {
        auto* same = dynamic_cast<const FunctionTarget*>(&other);
        return same && same->function_ == function_;
    }

private:
    Function function_;
};

/// Object is the class that declares the member function, const for a const member function.
template <class Object, class Member, class... Args>
class MemberTarget final : public Target<Args...> {
public:
    MemberTarget(Object* object, Member member) : object_(object), member_(member) {}
    void invoke(Args&... args) const override { (object_->*member_)(args...); }
    bool sameAs(const Target<Args...>& other) const override {
        auto* same = dynamic_cast<const MemberTarget*>(&other);
        return same && same->object_ == object_ && same->member_ == member_;
    }

private:
    Object* object_;
    Member member_;
};

}  // namespace callback_detail

template <class... Args>
class CallBack {
    static_assert(!(std::is_rvalue_reference_v<Args> || ...),
                  "every target receives the same arguments, so none can be an rvalue reference");

public:
    /// An empty value.
    CallBack() = default;

    /// One plain function (or a lambda without captures).
    CallBack(void (*function)(Args...)) {
        if (function) list_ = single(std::make_shared<const callback_detail::FunctionTarget<Args...>>(function));
    }

    /// One member function called on `object`; Base is the class that declares it.
    template <class Base, class Object>
        requires std::is_base_of_v<Base, Object> && (!std::is_const_v<Object>)
    CallBack(Object* object, void (Base::*member)(Args...)) {
        using TargetType = callback_detail::MemberTarget<Base, void (Base::*)(Args...), Args...>;
        if (object && member) list_ = single(std::make_shared<const TargetType>(object, member));
    }

    /// One const member function called on `object`.
    template <class Base, class Object>
        requires std::is_base_of_v<Base, Object>
    CallBack(const Object* object, void (Base::*member)(Args...) const) {
        using TargetType = callback_detail::MemberTarget<const Base, void (Base::*)(Args...) const, Args...>;
        if (object && member) list_ = single(std::make_shared<const TargetType>(object, member));
    }

    bool empty() const { return !list_; }
    /// Number of targets (a target added twice counts twice).
    std::size_t size() const { return list_ ? list_->size() : 0; }

    /// Calls every target in the order added.
    void operator()(Args... args) const {
        const auto list = list_;  // this call's targets, whatever the targets do to the value
        if (!list) return;
        for (const auto& target : *list) target->invoke(args...);
    }

    CallBack& operator+=(const CallBack& other) {
        if (other.empty()) return *this;
        if (empty()) {
            list_ = other.list_;
            return *this;
        }
        List joined(*list_);
        joined.insert(joined.end(), other.list_->begin(), other.list_->end());
        list_ = std::make_shared<const List>(std::move(joined));
        return *this;
    }

    CallBack& operator-=(const CallBack& other) {
        if (empty() || other.empty()) return *this;
        const auto removed = other.list_;  // stays valid when other is *this
        List kept(*list_);
        for (const auto& gone : *removed) {
            auto last = std::find_if(kept.rbegin(), kept.rend(),
                                     [&](const TargetPtr& target) { return target->sameAs(*gone); });
            if (last != kept.rend()) kept.erase(std::next(last).base());
        }
        list_ = kept.empty() ? nullptr : std::make_shared<const List>(std::move(kept));
        return *this;
    }

    friend CallBack operator+(CallBack left, const CallBack& right) { return left += right; }
    friend CallBack operator-(CallBack left, const CallBack& right) { return left -= right; }

    /// "CallBack", "CallBack<int>", "CallBack<int, float>", ... (see the top of this file).
    static std::string typeName() {
        if constexpr (sizeof...(Args) == 0) {
            return "CallBack";
        } else {
            std::string name = "CallBack<";
            bool first = true;
            ((name += (first ? "" : ", ") + CallBackArgName<Args>::get(), first = false), ...);
            return name + ">";
        }
    }

private:
    using TargetPtr = std::shared_ptr<const callback_detail::Target<Args...>>;
    using List = std::vector<TargetPtr>;

    static std::shared_ptr<const List> single(TargetPtr target) {
        return std::make_shared<const List>(List{std::move(target)});
    }

    std::shared_ptr<const List> list_;  // null when empty, never an empty list
};
