// Small helpers shared by the ODBC layer's own files; not for other modules.
#pragma once

#include "platform/rtl/Restore.h"

#include <cctype>
#include <cstring>
#include <string>
#include <utility>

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
