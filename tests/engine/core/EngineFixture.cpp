// Shared fixture of the engine tests: real database files in a temporary folder.
#include "tests/engine/core/EngineFixture.h"

#include <fstream>
#include <iterator>

namespace vemra::test {

// Helpers that go from creating a file to reading its data: SetUp creates a database through a
// utility connection, then opens it as DBA. Query, Execute and ExecuteFailure share Run, which
// prepares, binds and executes, and differ in what they do with the rows and errors that follow.
void CreateDatabase(const std::filesystem::path& file) {
    Connection utility;
    utility.Open(ConnectOptions{"", "DBA", "WQZ", "utility_db", "dbeng6 -n Utility"});
    utility.ExecuteDirect("CREATE DATABASE '" + file.string() + "' COLLATION '850' JAVA OFF JCONNECT OFF");
}

std::unique_ptr<Connection> Connect(const std::filesystem::path& file, const std::string& uid,
                                    const std::string& pwd, const std::string& start) {
    auto connection = std::make_unique<Connection>();
    connection->Open(ConnectOptions{file.string(), uid, pwd, "", start});
    return connection;
}

namespace {
// Parameters bind by zero-based position, so parameters[0] fills the first "?". The caller gets
// the statement executed but not yet stepped.
std::unique_ptr<Statement> Run(Connection& connection, std::string_view sql,
                               const std::vector<Value>& parameters) {
    auto statement = connection.Prepare(sql);
    for (std::size_t i = 0; i < parameters.size(); ++i)
        statement->Bind(i, parameters[i]);
    statement->Execute();
    return statement;
}
} // namespace

Rows Query(Connection& connection, std::string_view sql, const std::vector<Value>& parameters) {
    auto statement = Run(connection, sql, parameters);
    Rows rows;
    while (statement->Step()) {
        std::vector<std::string> row;
        for (std::size_t i = 0; i < statement->Columns().size(); ++i) {
            const Value value = statement->Column(i);
            // A text value "NULL" and a real NULL look alike in the result.
            row.push_back(value.IsNull() ? "NULL" : value.AsText());
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

void Execute(Connection& connection, std::string_view sql, const std::vector<Value>& parameters) {
    // The statement is dropped unstepped, so an error that only reading rows would raise does not
    // show here.
    Run(connection, sql, parameters);
}

Failure ExecuteFailure(Connection& connection, std::string_view sql, const std::vector<Value>& parameters) {
    try {
        auto statement = Run(connection, sql, parameters);
        // Reads to the last row, so that errors raised while stepping are caught too.
        while (statement->Step()) {}
    } catch (const Error& error) {
        return Failure{error.NativeCode(), error.SqlState(), error.Message()};
    }
    return {};
}

std::string ReadFile(const std::filesystem::path& path) {
    // Binary mode keeps line ends untranslated; a file that cannot be opened reads as empty.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void EngineTest::SetUp() {
    file = folder.Path() / "roster.db";
    // Must precede Connect, which refuses a missing file instead of creating it.
    CreateDatabase(file);
    db = Connect(file);
}

} // namespace vemra::test
