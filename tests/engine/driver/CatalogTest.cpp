// The catalog functions on a small schema with two owners, a view, keys and indexes.

#include "tests/engine/driver/OdbcSession.h"

namespace vemra::test {
namespace {

using Rows = std::vector<std::vector<std::string>>;

// Builds the schema before each test. The tests then only call catalog functions through Catalog
// and compare selected columns as text, so a change to the schema here changes the expected rows
// below.
class CatalogTest : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        // A fatal failure inside Run would only return from Run. The macro makes SetUp return too,
        // so later statements don't run on a half-built schema.
        ASSERT_NO_FATAL_FAILURE(
            Run("CREATE TABLE Unit (idUnit numeric(10) PRIMARY KEY, Name varchar(30) NOT NULL UNIQUE)"));
        ASSERT_NO_FATAL_FAILURE(
            Run("CREATE TABLE Person (idPerson numeric(10) PRIMARY KEY, idUnit numeric(10), "
                "NameFamily char(40), DateBegin date)"));
        // Unit has to exist by now. The reference names no column and resolves to the primary key
        // idUnit; the two rules come back as codes 1 (restrict) and 2 (set null) in the foreign
        // key test.
        ASSERT_NO_FATAL_FAILURE(
            Run("ALTER TABLE Person ADD FOREIGN KEY fkPersonUnit (idUnit) REFERENCES Unit "
                "ON UPDATE RESTRICT ON DELETE SET NULL"));
        ASSERT_NO_FATAL_FAILURE(Run("CREATE INDEX ixFamily ON Person (NameFamily)"));
        ASSERT_NO_FATAL_FAILURE(Run("CREATE VIEW vwPerson AS SELECT idPerson, NameFamily FROM Person"));
        // A second owner, made as the application makes its login.
        ASSERT_NO_FATAL_FAILURE(Run("sp_addlogin 'tavrolink', 'quillnest'"));
        ASSERT_NO_FATAL_FAILURE(Run("GRANT RESOURCE TO tavrolink"));
        // The table has to be created over the login's own connection to belong to it, and only
        // after the grant above. The statement is declared after the connection, so it is
        // destroyed first.
        Connection user(environment);
        ODBC_OK(SQL_HANDLE_DBC, user.Handle(),
                user.Open(ConnectionString(database, "tavrolink", "quillnest")));
        Statement create(user);
        ODBC_OK(SQL_HANDLE_STMT, create.Handle(),
                create.ExecDirect("CREATE TABLE Roster (idRoster numeric(10) PRIMARY KEY)"));
    }

    // Runs a catalog call and reads the chosen columns of its rows.
    template <class Call> Rows Catalog(Call call, std::vector<SQLUSMALLINT> columns) {
        Statement statement(connection);
        const SQLRETURN result = call(statement.Handle());
        // A fatal assertion can't be used in a function that returns a value, so a failed call is
        // reported and reading goes on.
        EXPECT_TRUE(SQL_SUCCEEDED(result)) << DescribeDiagnostics(SQL_HANDLE_STMT, statement.Handle());
        Rows all = statement.Rows();
        Rows chosen;
        for (const auto& row : all) {
            std::vector<std::string> picked;
            // ODBC numbers result columns from 1, the vector from 0. A number past the last column
            // throws from at(). With no columns chosen, each row still yields an empty entry, so
            // the size remains the row count.
            for (auto column : columns)
                picked.push_back(row.at(column - 1));
            chosen.push_back(picked);
        }
        return chosen;
    }

    // ODBC declares its input strings as non-const SQLCHAR pointers. The cast only satisfies that
    // signature; the text may be a literal and must not be written to.
    static SQLCHAR* Text(const char* text) { return reinterpret_cast<SQLCHAR*>(const_cast<char*>(text)); }
};

TEST_F(CatalogTest, TablesWithOwnersAndTypeLists) {
    // A null owner, name or type list puts no limit on that part.
    struct Case {
        const char* owner;
        const char* name;
        const char* types;
        Rows expected; // owner, name, type
    };
    // Rows are expected by type, then owner, then name, which puts Roster before vwPerson. "P%" is
    // a pattern and matches Person but not vwPerson. "dba" and "unit" match regardless of case and
    // return the stored spelling. Types may be quoted or bare, and an unknown owner gives no rows
    // rather than an error.
    const Case cases[] = {
        {nullptr,
         nullptr,
         "'TABLE', 'VIEW'",
         {{"DBA", "Person", "TABLE"},
          {"DBA", "Unit", "TABLE"},
          {"tavrolink", "Roster", "TABLE"},
          {"DBA", "vwPerson", "VIEW"}}},
        {"tavrolink", nullptr, nullptr, {{"tavrolink", "Roster", "TABLE"}}},
        {nullptr, nullptr, "'VIEW'", {{"DBA", "vwPerson", "VIEW"}}},
        {"DBA", "P%", nullptr, {{"DBA", "Person", "TABLE"}}},
        {"dba", "unit", "TABLE", {{"DBA", "Unit", "TABLE"}}},
        {"nobody", nullptr, nullptr, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.types ? c.types : "");
        EXPECT_EQ(Catalog(
                      [&](SQLHSTMT handle) {
                          return SQLTables(handle, nullptr, 0, c.owner ? Text(c.owner) : nullptr, SQL_NTS,
                                           c.name ? Text(c.name) : nullptr, SQL_NTS,
                                           c.types ? Text(c.types) : nullptr, SQL_NTS);
                      },
                      {2, 3, 4}),
                  c.expected);
    }
}

TEST_F(CatalogTest, ColumnsInTableOrderWithTypes) {
    // The columns read are name, data type, size, nullability and position. Types 2, 1 and 91 are
    // numeric, char and date; a date's size is the 10 characters of its text. idPerson reports 0
    // for nullable because it is the primary key, though its definition doesn't say NOT NULL.
    EXPECT_EQ(Catalog(
                  [&](SQLHSTMT handle) {
                      return SQLColumns(handle, nullptr, 0, nullptr, 0, Text("Person"), SQL_NTS, nullptr, 0);
                  },
                  {4, 5, 7, 11, 17}),
              (Rows{{"idPerson", "2", "10", "0", "1"},
                    {"idUnit", "2", "10", "1", "2"},
                    {"NameFamily", "1", "40", "1", "3"},
                    {"DateBegin", "91", "10", "1", "4"}}));
}

TEST_F(CatalogTest, KeysIndexesAndBestRowId) {
    EXPECT_EQ(Catalog(
                  [&](SQLHSTMT handle) {
                      return SQLPrimaryKeys(handle, nullptr, 0, nullptr, 0, Text("Person"), SQL_NTS);
                  },
                  {2, 3, 4, 5}),
              (Rows{{"DBA", "Person", "idPerson", "1"}}));
    // The primary key is expected as the row identifier, not the unique Name. The last column, 1,
    // says that it is an ordinary column and not a pseudo-column.
    EXPECT_EQ(Catalog(
                  [&](SQLHSTMT handle) {
                      return SQLSpecialColumns(handle, SQL_BEST_ROWID, nullptr, 0, nullptr, 0, Text("Unit"),
                                               SQL_NTS, SQL_SCOPE_CURROW, SQL_NULLABLE);
                  },
                  {2, 3, 8}),
              (Rows{{"idUnit", "2", "1"}}));
    // The table's statistics row, then the indexes with their columns; unique ones first.
    const Rows indexes = Catalog(
        [&](SQLHSTMT handle) {
            return SQLStatistics(handle, nullptr, 0, nullptr, 0, Text("Person"), SQL_NTS, SQL_INDEX_ALL,
                                 SQL_QUICK);
        },
        {4, 6, 7, 9});
    // Guards the fixed positions read below. The count is a minimum, so further indexes on the
    // table don't break the test.
    ASSERT_GE(indexes.size(), 3u);
    // Type 0 marks the statistics row, which has no uniqueness flag, index name or column.
    EXPECT_EQ(indexes[0], (std::vector<std::string>{"<null>", "<null>", "0", "<null>"}));
    // The flag is "non-unique", so 0 means a unique index: here the one of the primary key.
    EXPECT_EQ(indexes[1][0], "0");
    EXPECT_EQ(indexes[1][3], "idPerson");
    // Searched for rather than read at a position, since its place among the non-unique indexes
    // isn't fixed here.
    EXPECT_NE(std::find(indexes.begin(), indexes.end(),
                        std::vector<std::string>{"1", "ixFamily", "3", "NameFamily"}),
              indexes.end());
    const Rows unique = Catalog(
        [&](SQLHSTMT handle) {
            return SQLStatistics(handle, nullptr, 0, nullptr, 0, Text("Unit"), SQL_NTS, SQL_INDEX_UNIQUE,
                                 SQL_QUICK);
        },
        {4, 6, 9});
    EXPECT_EQ(unique.size(), 3u); // the statistics row, the primary key and the unique name
}

TEST_F(CatalogTest, ForeignKeysFromEitherSide) {
    // Both calls must return this same row: the referenced table and column, the referencing ones,
    // the key sequence, the update and delete rules, and the key's name.
    const Rows expected = {{"Unit", "idUnit", "Person", "idUnit", "1", "1", "2", "fkPersonUnit"}};
    EXPECT_EQ(Catalog(
                  [&](SQLHSTMT handle) {
                      // Given only the referenced table, the call lists the keys that point to
                      // Unit.
                      return SQLForeignKeys(handle, nullptr, 0, nullptr, 0, Text("Unit"), SQL_NTS, nullptr, 0,
                                            nullptr, 0, nullptr, 0);
                  },
                  {3, 4, 7, 8, 9, 10, 11, 12}),
              expected);
    EXPECT_EQ(Catalog(
                  [&](SQLHSTMT handle) {
                      // Given only the referencing table, it lists the keys that Person holds.
                      return SQLForeignKeys(handle, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr,
                                            0, Text("Person"), SQL_NTS);
                  },
                  {3, 4, 7, 8, 9, 10, 11, 12}),
              expected);
}

TEST_F(CatalogTest, ProceduresAreEmptyAndTypesListed) {
    // No columns are picked, as only the number of rows matters. The call itself must still
    // succeed, which Catalog checks.
    EXPECT_EQ(
        Catalog([&](SQLHSTMT handle) { return SQLProcedures(handle, nullptr, 0, nullptr, 0, nullptr, 0); },
                {})
            .size(),
        0u);
    EXPECT_EQ(Catalog(
                  [&](SQLHSTMT handle) {
                      return SQLProcedureColumns(handle, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0);
                  },
                  {})
                  .size(),
              0u);
    const Rows timestamps =
        Catalog([&](SQLHSTMT handle) { return SQLGetTypeInfo(handle, SQL_TYPE_TIMESTAMP); }, {2});
    // Has to be fatal, because the first row is read next.
    ASSERT_FALSE(timestamps.empty());
    EXPECT_EQ(timestamps[0][0], "93");
    const Rows all = Catalog([&](SQLHSTMT handle) { return SQLGetTypeInfo(handle, SQL_ALL_TYPES); }, {1, 2});
    // row[1] is the data type, the second column picked. Only the presence of numeric (2) is
    // checked, not its place in the list.
    EXPECT_NE(std::find_if(all.begin(), all.end(), [](const auto& row) { return row[1] == "2"; }), all.end());
}

} // namespace
} // namespace vemra::test
