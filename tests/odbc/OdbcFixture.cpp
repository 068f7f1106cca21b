// A database file per test, made through the utility database, and a connection to it.

#include "tests/odbc/OdbcFixture.h"

#include "platform/classes/StringList.h"

namespace odbc_test {

// Gives a test its own database file and a live connection to it. SetUp creates the file through
// the utility database, then connects a component that root owns. Run and Query each build a
// short-lived statement without an owner, so they must set its connection themselves, while
// NewStatement hands its statement to root. SetUp has to finish before Run or Query is called.
void UseEngine(THdbc* connection, const std::vector<std::string>& attributes) {
    connection->SetDriver("Vemra ASA 6.0");
    connection->SetUserName("DBA");
    connection->SetPassword("WQZ");
    connection->GetAttributes()->Clear();
    for (const auto& line : attributes)
        connection->GetAttributes()->Add(line);
}

// The local owner frees the utility connection and the statement on return, before SetUp connects
// to the new file.
void CreateDatabase(const std::filesystem::path& database) {
    std::unique_ptr<TComponent, TObjectFree> owner(new TComponent(nullptr));
    auto* utility = new THdbc(owner.get());
    UseEngine(utility, {"DBN=utility_db"});
    auto* create = new THstmt(owner.get());
    create->SetSQL("CREATE DATABASE '" + database.string() + "'");
    create->Execute();
}

void DatabaseTest::SetUp() {
    database = folder.Path() / "test.db";
    CreateDatabase(database);
    connection = new THdbc(root.get());
    connection->SetName("Connection");
    UseEngine(connection, {"DATABASE=" + database.string()});
    connection->Connect();
}

void DatabaseTest::TearDown() {
    // Frees the connection and the statements root still owns, so connection must not be used
    // after this.
    root.reset();
}

void DatabaseTest::Run(const std::string& sql) {
    std::unique_ptr<THstmt, TObjectFree> statement(new THstmt(nullptr));
    statement->SethDbc(connection);
    // With parsing off, a colon in the SQL is not taken for a parameter.
    statement->SetSQLParsing(false);
    statement->SetSQL(sql);
    statement->Execute();
}

std::vector<std::vector<std::string>> DatabaseTest::Query(const std::string& sql) {
    std::unique_ptr<THstmt, TObjectFree> statement(new THstmt(nullptr));
    statement->SethDbc(connection);
    statement->SetSQLParsing(false);
    // Keeps trailing blanks, which the default trimming would remove.
    statement->SetStringTrimming(stTrimNone);
    statement->SetSQL(sql);
    statement->Execute();
    std::vector<std::vector<std::string>> rows;
    while (statement->FetchNext()) {
        std::vector<std::string> row;
        for (int column = 1; column <= statement->NumCols(); ++column)
            row.push_back(statement->ColNull(column) ? "<null>" : statement->ColString(column));
        rows.push_back(row);
    }
    return rows;
}

THstmt* DatabaseTest::NewStatement(const std::string& sql) {
    auto* statement = new THstmt(root.get());
    statement->SetSQL(sql);
    return statement;
}

} // namespace odbc_test
