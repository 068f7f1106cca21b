// LOAD TABLE on any file contents, under the option set the first byte chooses. A file that does not
// load fails with a message naming its line and leaves nothing in the table; what loads is unloaded
// under the same options and loaded again into a second table, which must then hold the same rows
// (but where docs/engine.md says otherwise: with QUOTES OFF an empty text reads back NULL, and with
// QUOTES and ESCAPES OFF UNLOAD refuses a text that would not read back).

#include "engine/core/Engine.h"
#include "fuzz/FuzzTargets.h"
#include "tests/engine/core/EngineFixture.h"

#include <algorithm>
#include <fstream>
#include <memory>
#include <vector>

namespace tavrolink::fuzz {
namespace {

struct OptionSet {
    const char* clause;
    bool quotes, escapes;
};

const OptionSet optionSets[] = {
    {"", true, true},
    {" QUOTES OFF", false, true},
    {" ESCAPES OFF", true, false},
    {" QUOTES OFF ESCAPES OFF", false, false},
    {" FORMAT ASCII DELIMITED BY '\\x09'", true, true},
    {" DELIMITED BY '||' QUOTES OFF", false, true},
    {" DELIMITED BY ';' ESCAPE CHARACTER '~'", true, true},
    {" DELIMITED BY '|' QUOTES OFF ESCAPES OFF", false, false},
};

constexpr const char* columns = "id integer, name varchar(20), note long varchar, day date, at time, "
                                "stamp timestamp, rate double, amount numeric(10,2), data long binary";

class LoadDatabase {
public:
    LoadDatabase() {
        const auto file = folder_.Path() / "fuzz.db";
        vemra::test::CreateDatabase(file);
        connection_ = vemra::test::Connect(file);
        connection_->ExecuteDirect(std::string("CREATE TABLE Loaded (") + columns + ")");
        connection_->ExecuteDirect(std::string("CREATE TABLE Again (") + columns + ")");
    }
    vemra::Connection& Connection() { return *connection_; }
    std::string File(const char* name) const { return (folder_.Path() / name).string(); }

private:
    vemra::test::TempFolder folder_;
    std::unique_ptr<vemra::Connection> connection_;
};

// Every row of a table as text that tells the kinds apart, sorted; an empty text counts as NULL when
// the options cannot tell them apart.
std::vector<std::vector<std::string>> Rows(vemra::Connection& connection, const char* table, bool quotes) {
    auto statement = connection.Prepare(std::string("SELECT * FROM ") + table);
    statement->Execute();
    std::vector<std::vector<std::string>> rows;
    while (statement->Step()) {
        std::vector<std::string> row;
        for (std::size_t i = 0; i < statement->Columns().size(); ++i) {
            const vemra::Value value = statement->Column(i);
            const bool null =
                value.IsNull() || (!quotes && value.GetKind() == vemra::Value::Text && value.Bytes().empty());
            row.push_back(null ? "NULL" : std::to_string(value.GetKind()) + ":" + value.AsText());
        }
        rows.push_back(std::move(row));
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

std::int64_t Count(vemra::Connection& connection, const char* table) {
    auto statement = connection.Prepare(std::string("SELECT COUNT(*) FROM ") + table);
    statement->Execute();
    statement->Step();
    return statement->Column(0).AsInteger();
}

void WriteFile(const std::string& file, std::string_view bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

} // namespace

void LoadTable(std::string_view input) {
    static LoadDatabase database;
    if (input.empty()) return;
    const OptionSet& options = optionSets[static_cast<unsigned char>(input[0]) % std::size(optionSets)];
    vemra::Connection& connection = database.Connection();
    connection.ExecuteDirect("DELETE FROM Loaded");
    const std::string file = database.File("rows.txt");
    WriteFile(file, input.substr(1));
    try {
        connection.ExecuteDirect("LOAD TABLE Loaded FROM '" + file + "'" + options.clause);
    } catch (const vemra::Error& error) {
        if (error.Message().find("line ") == std::string::npos)
            Broken("a refused load does not name the line: " + error.Message());
        if (Count(connection, "Loaded") != 0) Broken("a refused load left rows: " + error.Message());
        return;
    }

    const std::string unloaded = database.File("unloaded.txt");
    try {
        connection.ExecuteDirect("UNLOAD TABLE Loaded TO '" + unloaded + "'" + options.clause);
    } catch (const vemra::Error& error) {
        if (options.quotes || options.escapes)
            Broken("UNLOAD refused rows that LOAD read: " + error.Message());
        return;
    }
    connection.ExecuteDirect("DELETE FROM Again");
    try {
        connection.ExecuteDirect("LOAD TABLE Again FROM '" + unloaded + "'" + options.clause);
    } catch (const vemra::Error& error) {
        Broken("LOAD refused what UNLOAD wrote: " + error.Message());
    }
    if (Rows(connection, "Loaded", options.quotes) != Rows(connection, "Again", options.quotes))
        Broken("the rows read back differ from the rows unloaded");
}

} // namespace tavrolink::fuzz
