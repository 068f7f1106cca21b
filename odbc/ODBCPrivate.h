// Small helpers shared by the ODBC layer's own files; not for other modules.
#pragma once

#include <cctype>
#include <cstring>
#include <string>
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

// A value kept at a buffer address of any alignment.
template <typename T> T Load(const void* buffer) {
    T value;
    std::memcpy(&value, buffer, sizeof value);
    return value;
}

template <typename T> void Store(void* buffer, T value) {
    std::memcpy(buffer, &value, sizeof value);
}

// SQL text with every white-space character a plain blank, so a search for " FROM " works alike
// whatever ends its lines.
inline std::string BlanksForWhiteSpace(std::string text) {
    for (char& c : text)
        if (std::isspace(static_cast<unsigned char>(c))) c = ' ';
    return text;
}
