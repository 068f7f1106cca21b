#pragma once
// Connection strings as ODBC applications write them: "KEY=value;KEY={value with ;};".

#include <map>
#include <string>
#include <string_view>

namespace vemra::driver {

// Keys are kept upper-cased; a braced value is unbraced ("}}" inside braces stands for "}").
class ConnectionString {
public:
    ConnectionString() = default;
    // Raises DriverError 08001 on an unterminated brace.
    static ConnectionString Parse(std::string_view text);

    bool Has(std::string_view key) const;
    std::string Get(std::string_view key) const; // empty when absent
    void Set(std::string_view key, std::string value);
    // The first of several synonyms that is present ("DATABASE", "DBF"), empty when none.
    std::string GetAny(std::initializer_list<std::string_view> keys) const;

    // "KEY=value;" for every item, values braced when they hold ';', '{', '}' or blanks at the edges.
    std::string ToString() const;

private:
    std::map<std::string, std::string> items_;
};

} // namespace vemra::driver
