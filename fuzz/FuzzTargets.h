// The fuzz targets: one entry function per place where text or bytes from outside reach the program.
// Each takes any input, checks the properties its reader promises and throws PropertyBroken when one
// does not hold; anything else it does not expect it lets through. libFuzzer calls an entry through
// LibFuzzerMain.cpp, the test suite runs the seed corpus and a fixed-seed slice through the same
// entries (tests/fuzz).
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace tavrolink::fuzz {

class PropertyBroken : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// Raises PropertyBroken naming the property.
[[noreturn]] void Broken(const std::string& what);

// The engine's SQL front end (tokenizer, parser, translator) on statement text, against an empty
// database and against the application's schema.
void SqlFrontEnd(std::string_view input);
void SqlFrontEndWithSchema(std::string_view input);
// LOAD TABLE on a file of the input's bytes (its first byte chooses the options), and the UNLOAD/LOAD
// round trip of whatever loaded.
void LoadTable(std::string_view input);
// StrToDate, StrToTime and StrToDateTime under the locale format chosen by the first byte.
void DateParser(std::string_view input);
// The roster chart's paste of clipboard text.
void RosterPaste(std::string_view input);
// The registry store's reader on a store file of the input's bytes.
void RegistryStore(std::string_view input);

using Entry = void (*)(std::string_view input);

struct Target {
    const char* name; // also the folder of its seed corpus under fuzz/corpus
    Entry entry;
};

inline constexpr Target targets[] = {
    {"sql", SqlFrontEnd},  {"sql_schema", SqlFrontEndWithSchema}, {"load", LoadTable},
    {"dates", DateParser}, {"roster_paste", RosterPaste},         {"registry", RegistryStore},
};

} // namespace tavrolink::fuzz
