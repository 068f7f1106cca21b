// Lists of names written "a;b;c" and the values of the items they name, as datasets take field
// lists and parameter collections take parameter lists. Private to the dataset framework.
#pragma once

#include "platform/rtl/Strings.h"
#include "platform/rtl/Variant.h"

#include <string>
#include <vector>

namespace tl_db {

// Trimmed names, empty pieces skipped.
inline std::vector<std::string> SplitNames(const std::string& names) {
    std::vector<std::string> result;
    std::size_t start = 0;
    while (start <= names.size()) {
        std::size_t end = names.find(';', start);
        if (end == std::string::npos) end = names.size();
        std::string name = Trim(names.substr(start, end - start));
        if (!name.empty()) result.push_back(name);
        start = end + 1;
    }
    return result;
}

// One item's value, or an array of the values of several.
template <typename Item> Variant ValuesOf(const std::vector<Item*>& items) {
    if (items.size() == 1) return items.front()->GetAsVariant();
    std::vector<Variant> values;
    for (Item* item : items)
        values.push_back(item->GetAsVariant());
    return Variant::ArrayOf(values);
}

// One item takes value whole; several take the elements of the array in order.
template <typename Item> void AssignValues(const std::vector<Item*>& items, const Variant& value) {
    if (items.size() == 1) {
        items.front()->SetAsVariant(value);
        return;
    }
    for (std::size_t i = 0; i < items.size(); ++i)
        items[i]->SetAsVariant(value[value.LowBound() + static_cast<int>(i)]);
}

} // namespace tl_db
