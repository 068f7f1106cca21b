// Parses and writes ODBC connection strings. Keys compare without regard to case; values keep
// their text exactly, and a braced value may hold ';' (a database path may).

#include "engine/driver/ConnectionString.h"

#include "engine/driver/Diagnostics.h"

#include <algorithm>
#include <cctype>

namespace vemra::driver {
namespace {

// Both stored keys and looked-up keys pass through here, so "Dsn" and "DSN" meet in one map entry.
// The lambda takes unsigned char because std::toupper is undefined for the negative values a plain
// char can hold.
std::string Upper(std::string_view text) {
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return result;
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    return text;
}

} // namespace

ConnectionString ConnectionString::Parse(std::string_view text) {
    ConnectionString result;
    size_t position = 0;
    while (position < text.size()) {
        const size_t equals = text.find('=', position);
        const size_t semicolon = text.find(';', position);
        // An '=' beyond the next ';' belongs to a later item. In "A;B=1" the ';' at 1 comes before
        // the '=' at 3, so "A" is skipped and parsing resumes at 2 with B.
        if (equals == std::string_view::npos || (semicolon != std::string_view::npos && semicolon < equals)) {
            // An item without '=' (or an empty item) carries nothing; skip it.
            if (semicolon == std::string_view::npos) break;
            position = semicolon + 1;
            continue;
        }
        const std::string key = Upper(Trim(text.substr(position, equals - position)));
        size_t valueStart = equals + 1;
        while (valueStart < text.size() && text[valueStart] == ' ')
            ++valueStart;
        std::string value;
        // A brace opens a quoted value only as its first character after blanks. Text inside is
        // copied untrimmed, while an unbraced value is trimmed and ends at the next ';'.
        if (valueStart < text.size() && text[valueStart] == '{') {
            size_t at = valueStart + 1;
            bool closed = false;
            while (at < text.size()) {
                if (text[at] == '}') {
                    // Look ahead before taking '}' as the end: "{a}}b}" yields "a}b".
                    if (at + 1 < text.size() && text[at + 1] == '}') {
                        value += '}';
                        at += 2;
                        continue;
                    }
                    closed = true;
                    ++at;
                    break;
                }
                value += text[at++];
            }
            // Also reached when the last brace is half of a doubled pair: "{a}}" reads as "a}"
            // with no closing brace.
            if (!closed) throw DriverError("08001", "Unterminated braces in the connection string");
            // The search starts behind the closing brace, so a ';' within the braces cannot end
            // the item.
            const size_t end = text.find(';', at);
            position = end == std::string_view::npos ? text.size() : end + 1;
        } else {
            const size_t end = text.find(';', valueStart);
            value = std::string(
                Trim(text.substr(valueStart, end == std::string_view::npos ? text.npos : end - valueStart)));
            position = end == std::string_view::npos ? text.size() : end + 1;
        }
        // The first occurrence of a key wins, as drivers commonly do.
        if (!key.empty()) result.items_.emplace(key, std::move(value));
    }
    return result;
}

bool ConnectionString::Has(std::string_view key) const {
    return items_.count(Upper(key)) != 0;
}

std::string ConnectionString::Get(std::string_view key) const {
    const auto found = items_.find(Upper(key));
    return found == items_.end() ? std::string() : found->second;
}

// Replaces an existing value, unlike Parse, which keeps the first.
void ConnectionString::Set(std::string_view key, std::string value) {
    items_[Upper(key)] = std::move(value);
}

// The order of keys is their priority, and presence decides: a key present with an empty value
// still hides the synonyms after it.
std::string ConnectionString::GetAny(std::initializer_list<std::string_view> keys) const {
    for (const auto key : keys)
        if (Has(key)) return Get(key);
    return {};
}

std::string ConnectionString::ToString() const {
    std::string result;
    for (const auto& [key, value] : items_) {
        // Blanks at the edges need braces because Parse trims unbraced values. The text "a}b" is
        // written as "{a}}b}". Items come out in the map's key order, not in the order they were
        // given.
        const bool braces = value.find_first_of(";{}") != std::string::npos ||
                            (!value.empty() && (value.front() == ' ' || value.back() == ' '));
        result += key + "=";
        if (braces) {
            result += '{';
            for (char c : value)
                result += c == '}' ? std::string("}}") : std::string(1, c);
            result += '}';
        } else {
            result += value;
        }
        result += ';';
    }
    return result;
}

} // namespace vemra::driver
