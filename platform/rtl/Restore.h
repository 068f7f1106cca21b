// A value changed for the length of a scope: guards against re-entry and modes set while some work
// runs, undone on every path out, exceptions included.
#pragma once

#include <utility>

// Sets target to value for the life of the object; the old value is back on every path out.
template <typename T> class TRestore {
public:
    TRestore(T& target, T value) : target_(target), saved_(target) { target_ = std::move(value); }
    ~TRestore() { target_ = std::move(saved_); }
    TRestore(const TRestore&) = delete;
    TRestore& operator=(const TRestore&) = delete;

private:
    T& target_;
    T saved_;
};
