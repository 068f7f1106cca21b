// Scopes that undo on every path out, exceptions included: a value changed for the length of a
// scope (guards against re-entry, modes set while some work runs), and a bracket of paired calls
// (BeginUpdate/EndUpdate and the like).
#pragma once

#include <tuple>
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

// Calls Begin on object now and End on every path out, both with the same arguments; a null
// object brackets nothing, so a caller that must not begin (already inside, being destroyed)
// passes none.
template <typename T, auto Begin, auto End, typename... Args> class TBracket {
public:
    explicit TBracket(T* object, Args... args) : object_(object), args_(std::move(args)...) {
        if (object_) std::apply([this](auto&... values) { (object_->*Begin)(values...); }, args_);
    }
    ~TBracket() {
        if (object_) std::apply([this](auto&... values) { (object_->*End)(values...); }, args_);
    }
    TBracket(const TBracket&) = delete;
    TBracket& operator=(const TBracket&) = delete;

private:
    T* object_;
    std::tuple<Args...> args_;
};
