#pragma once
// TimeEque<T> ("time equal"): a pair of values of one type and a test of whether they are equal.
#include <utility>

template <class T>
class TimeEque {
public:
    T t1{};
    T t2{};

    TimeEque() = default;
    TimeEque(T first, T second) : t1(std::move(first)), t2(std::move(second)) {}

    /// Whether t1 == t2.
    bool Eque() const { return t1 == t2; }
};
