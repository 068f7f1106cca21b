// The texts of a bench node's cells, written whole as the grids write their rows.
#pragma once

#include "platform/rtl/PackedTexts.h"

#include <string>
#include <vector>

// Text i of the list is what text(i) gives, for count texts.
template <typename TText> void WriteTexts(TPackedTexts& list, int count, const TText& text) {
    std::string joined;
    std::vector<std::size_t> ends;
    for (int i = 0; i < count; ++i) {
        joined += text(i);
        ends.push_back(joined.size());
    }
    list.AssignJoined(joined, ends);
}
