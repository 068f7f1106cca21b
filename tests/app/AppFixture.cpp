// Database files at every schema version, made through the utility database and the application's
// logins, and the main data module on them. The earlier schemas are the engine tests' own texts.
#include "tests/app/AppFixture.h"

#include "app/data/Schema.h"
#include "odbc/ODBCCore.h"
#include "platform/classes/StringList.h"
#include "tests/engine/core/ApplicationSql.h"
#include "tests/odbc/OdbcFixture.h"

#include <fstream>
#include <set>
#include <sql.h>
#include <sqlext.h>
#include <sstream>

namespace app_test {

namespace {

using Owner = std::unique_ptr<TComponent, TObjectFree>;

// Resource constraints came with version 1.2.
bool HasConstraints(const std::string& version) {
    // The versions are compared as whole texts, so "1.0 without SysVar" and "no version row" count
    // as having no constraints.
    return version == "1.2" || version == "1.3" || version == "1.4";
}

// The rows of one result set as "a|b|c" lines.
std::string Dump(SQLHSTMT statement) {
    // Each value ends with a bar, the last one too, so a row reads "1|Draft|". Query relies on
    // that closing bar when it takes the line apart.
    std::string text;
    SQLSMALLINT columns = 0;
    SQLNumResultCols(statement, &columns);
    while (SQL_SUCCEEDED(SQLFetch(statement))) {
        for (SQLSMALLINT column = 1; column <= columns; ++column) {
            char value[512];
            SQLLEN length = 0;
            // Asking for characters leaves the conversion of numbers and dates to the driver.
            SQLGetData(statement, column, SQL_C_CHAR, value, sizeof value, &length);
            // The length is looked at first, because for NULL the driver reports only the
            // indicator and writes no text.
            text += (length == SQL_NULL_DATA ? std::string("<null>") : std::string(value)) + "|";
        }
        text += "\n";
    }
    // Closing the cursor keeps the handle usable, which lets CatalogOf run one catalog call after
    // another on the same statement.
    SQLCloseCursor(statement);
    return text;
}

SQLCHAR* Text(const char* text) {
    // ODBC declares its input texts as non-const although it only reads them, hence the cast.
    return reinterpret_cast<SQLCHAR*>(const_cast<char*>(text));
}

} // namespace

// The connection belongs to owner and is freed with it, so a caller must keep owner alive for as
// long as it uses the result.
THdbc* Connect(TComponent* owner, const std::filesystem::path& file, bool dba) {
    auto* connection = new THdbc(owner);
    odbc_test::UseEngine(connection, {"DATABASE=" + file.string()});
    // As DBA the login is left as UseEngine set it up; otherwise the application's own user takes
    // its place before connecting.
    if (!dba) {
        connection->SetUserName("tavrolink");
        connection->SetPassword("quillnest");
    }
    connection->Connect();
    return connection;
}

void RunSql(const std::filesystem::path& file, const std::string& sql, bool dba) {
    Owner owner(new TComponent(nullptr));
    THdbc* connection = Connect(owner.get(), file, dba);
    // Held by its own pointer and declared after owner, so the statement is destroyed before the
    // connection it runs on.
    std::unique_ptr<THstmt, TObjectFree> statement(new THstmt(nullptr));
    statement->SethDbc(connection);
    // The component's own parsing is switched off, since the text may be a whole batch and should
    // reach the engine as written.
    statement->SetSQLParsing(false);
    statement->SetSQL(sql);
    statement->Execute();
}

Rows Query(THdbc* connection, const std::string& sql) {
    // Values as the driver writes them as text, so numbers read as the engine shows them.
    SQLHSTMT statement = nullptr;
    // A plain ODBC statement on the component's connection, so no field type of the component
    // layer reshapes the values.
    SQLAllocHandle(SQL_HANDLE_STMT, static_cast<SQLHDBC>(connection->GetHandle()), &statement);
    const SQLRETURN code = SQLExecDirect(statement, Text(sql.c_str()), SQL_NTS);
    Rows rows;
    if (SQL_SUCCEEDED(code)) {
        std::istringstream lines(Dump(statement));
        for (std::string line; std::getline(lines, line);) {
            std::vector<std::string> row;
            // Takes one value off the front per turn: "1|<null>|" gives "1", then "<null>", and
            // the empty rest has no bar and ends the loop.
            for (std::size_t at = line.find('|'); at != std::string::npos; at = line.find('|')) {
                row.push_back(line.substr(0, at));
                line.erase(0, at + 1);
            }
            rows.push_back(row);
        }
    }
    // Freed before the error is raised, so a failed query leaves no statement behind on a
    // connection the caller goes on using.
    SQLFreeHandle(SQL_HANDLE_STMT, statement);
    if (!SQL_SUCCEEDED(code)) throw std::runtime_error("query failed: " + sql);
    return rows;
}

Rows Query(const std::filesystem::path& file, const std::string& sql) {
    // The connection lives only for this call; the rows are plain text and outlast it.
    Owner owner(new TComponent(nullptr));
    return Query(Connect(owner.get(), file, false), sql);
}

void MakeDatabase(const std::filesystem::path& file, const std::string& version) {
    odbc_test::CreateDatabase(file);
    // The login and its right to create tables are made as DBA and must exist before the schema
    // batch, which connects as that user.
    RunSql(file, "sp_addlogin 'tavrolink', 'quillnest'", true);
    RunSql(file, "GRANT RESOURCE TO tavrolink", true);
    std::string batch;
    // Version 1.3 comes from the application's own batch. Version 1.4 is the same schema with only
    // the stored number raised, so it has 1.3's tables.
    if (version == "1.3")
        batch = SchemaCreationBatch();
    else if (version == "1.4")
        batch = SchemaCreationBatch() + "UPDATE SysVar SET SchemaVersion = '1.4';\r\n";
    else if (version == "no version row")
        batch = vemra::application::EarlierSchema("1.0") + "DELETE FROM SysVar;\r\n";
    else
        batch = vemra::application::EarlierSchema(version);
    // Run as the application's user, so the tables belong to it; CatalogOf lists by that owner.
    RunSql(file, batch);
}

void Populate(const std::filesystem::path& file, const std::string& version, int slots) {
    // Rows that others refer to come first, such as a type before its unit and a roster type
    // before its rosters.
    std::vector<std::string> rows = {
        "INSERT INTO BusinessUnitType VALUES (1, 'Department', NULL)",
        "INSERT INTO BusinessUnit VALUES (1, 1, 'Operations', 'Night shift')",
        "INSERT INTO ResourceType VALUES (1, 'Driver', NULL)",
        "INSERT INTO RosterStatus VALUES (1, 'Draft', NULL)",
        "INSERT INTO ResourceAllocationType VALUES (1, 'Normal', NULL)",
        "INSERT INTO ResourceAllocationStatus VALUES (1, 'Confirmed', NULL)",
        "INSERT INTO StandInReasonType VALUES (1, 'Sick', NULL)",
        "INSERT INTO Asset VALUES (1, 'Truck ''Big'' One', 'T1', '2020-01-01', NULL)",
        "INSERT INTO Person VALUES (1, 'Smith', 'Anna', 'Maria', 'P1', '2019-03-01', NULL, '555 1', NULL, "
        "NULL, "
        "NULL)",
        "INSERT INTO RosterResource (idRosterResource, idResourceType, idBusinessUnit, idAsset, idPerson) "
        "VALUES "
        "(1, 1, 1, 1, NULL)",
        "INSERT INTO RosterResource (idRosterResource, idResourceType, idBusinessUnit, idAsset, idPerson) "
        "VALUES "
        "(2, 1, NULL, NULL, 1)",
        "INSERT INTO RosterType (idRosterType, idBusinessUnit, Name, Description, DateBegin, TimeBegin, "
        "DateEnd, "
        "TimeEnd, DurationRosterSlot, SlackBetweenRosters) VALUES (1, 1, 'Weekly', NULL, '2024-01-01', "
        "'08:00:00', NULL, NULL, 480, 0)",
        "INSERT INTO RosterType (idRosterType, idBusinessUnit, Name, Description, DateBegin, TimeBegin, "
        "DateEnd, "
        "TimeEnd, DurationRosterSlot, SlackBetweenRosters) VALUES (2, NULL, 'Daily', 'Cover', '2024-01-01', "
        "'00:00:00', '2024-12-31', '23:59:00', 60, 15)",
        "INSERT INTO Roster (idRoster, idRosterType, idRosterStatus, DateBegin, TimeBegin, DateEnd, TimeEnd) "
        "VALUES (1, 1, 1, '2024-01-01', '08:00:00', '2024-01-07', '17:00:00')",
        "INSERT INTO Roster (idRoster, idRosterType, idRosterStatus, DateBegin, TimeBegin, DateEnd, TimeEnd) "
        "VALUES (2, 2, NULL, '2024-02-01', '00:00:00', '2024-02-02', '00:00:00')",
    };
    // The older schemas lack these two tables, and an insert into them would fail there.
    if (HasConstraints(version)) {
        rows.push_back("INSERT INTO ResourceConstraintType VALUES (1, 'Leave', NULL)");
        rows.push_back(
            "INSERT INTO ResourceConstraint VALUES (1, 2, 1, '2024-01-03', '00:00:00', '2024-01-04', "
            "'00:00:00')");
    }
    // Zero or a negative number means the usual three slots.
    const int count = slots > 0 ? slots : 3;
    // The number stored for a table is one past its highest id: 3 after two rosters, and 4 after
    // three slots.
    rows.push_back("INSERT INTO TableId VALUES ('Roster', 3)");
    rows.push_back("INSERT INTO TableId VALUES ('RosterSlot', " + std::to_string(count + 1) + ")");
    RunSql(file, vemra::application::Batch(rows));
    // Slots in batches of a thousand, a minute apart, alternating between the two resources.
    for (int first = 1; first <= count; first += 1000) {
        std::vector<std::string> inserts;
        // Both limits are needed, as the last batch may be short: 2500 slots run as 1 to 1000,
        // 1001 to 2000 and 2001 to 2500.
        for (int id = first; id < first + 1000 && id <= count; ++id) {
            // The time of day comes from the id and starts again after a day: id 61 gives 01:01,
            // id 1440 gives 00:00.
            const int minute = id % 1440;
            char time[16];
            std::snprintf(time, sizeof time, "%02d:%02d:00", minute / 60, minute % 60);
            // Odd ids go to resource 2 and even ids to resource 1. Begin and end get the same
            // time, and the last value runs from 0 to 6.
            inserts.push_back("INSERT INTO RosterSlot VALUES (" + std::to_string(id) + ", 1, 1, 1, NULL, " +
                              std::to_string(1 + id % 2) + ", NULL, '2024-01-02', '" + time +
                              "', '2024-01-02', '" + time + "', 'Y', " + std::to_string(id % 7) + ")");
        }
        RunSql(file, vemra::application::Batch(inserts));
    }
}

std::string CatalogOf(const std::filesystem::path& file) {
    Owner owner(new TComponent(nullptr));
    THdbc* connection = Connect(owner.get(), file, false);
    SQLHSTMT statement = nullptr;
    SQLAllocHandle(SQL_HANDLE_STMT, static_cast<SQLHDBC>(connection->GetHandle()), &statement);
    std::string text;
    SQLTables(statement, nullptr, 0, Text("tavrolink"), SQL_NTS, Text("%"), SQL_NTS, nullptr, 0);
    // The list is read to its end before the loop, because the calls for each table reuse the same
    // statement.
    const std::string tables = Dump(statement);
    text += tables;
    std::istringstream lines(tables);
    for (std::string line; std::getline(lines, line);) {
        // TABLE_CAT|TABLE_SCHEM|TABLE_NAME|...
        std::string name = line;
        // Drops the first two fields: "<null>|tavrolink|Roster|TABLE|" becomes "Roster|TABLE|",
        // and the cut after the loop leaves "Roster".
        for (int skip = 0; skip < 2; ++skip)
            name = name.substr(name.find('|') + 1);
        name = name.substr(0, name.find('|'));
        SQLColumns(statement, nullptr, 0, Text("tavrolink"), SQL_NTS, Text(name.c_str()), SQL_NTS, Text("%"),
                   SQL_NTS);
        text += Dump(statement);
        // SQL_INDEX_ALL lists the indexes that are not unique as well.
        SQLStatistics(statement, nullptr, 0, Text("tavrolink"), SQL_NTS, Text(name.c_str()), SQL_NTS,
                      SQL_INDEX_ALL, SQL_QUICK);
        text += Dump(statement);
        SQLPrimaryKeys(statement, nullptr, 0, Text("tavrolink"), SQL_NTS, Text(name.c_str()), SQL_NTS);
        text += Dump(statement);
        // The table is passed on the foreign key side, so this lists the keys it holds and not
        // those that point to it.
        SQLForeignKeys(statement, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, Text("tavrolink"), SQL_NTS,
                       Text(name.c_str()), SQL_NTS);
        text += Dump(statement);
    }
    // The statement is freed here, before owner takes the connection down at the return.
    SQLFreeHandle(SQL_HANDLE_STMT, statement);
    return text;
}

std::string Contents(const std::filesystem::path& file) {
    // Binary mode keeps line ends as they are in the file, so two results can be compared byte for
    // byte.
    std::ifstream stream(file, std::ios::binary);
    // Reading through the stream buffer skips no blanks. When the file did not open, the iterator
    // is at its end at once and the text is empty.
    return std::string(std::istreambuf_iterator<char>(stream), {});
}

TFormatSettings FormatsWith(const std::string& shortDate, const std::string& shortTime,
                            const std::string& longTime) {
    // Works on a copy, so the global FormatSettings stay as they are until a caller assigns the
    // result.
    TFormatSettings settings = DefaultFormatSettings();
    settings.ShortDateFormat = shortDate;
    settings.ShortTimeFormat = shortTime;
    settings.LongTimeFormat = longTime;
    return settings;
}

MainTest::MainTest()
    : dm(new TDMain(nullptr)), responder([this](TModalRequest& request) {
          // Each box is recorded and answered with OK, so no test waits for a user.
          boxes.push_back(request.Text);
          return static_cast<int>(mrOk);
      }) {
    // The global points at this test's module, so code that goes through DMain reaches the same
    // object as dm.
    DMain = dm.get();
    // The counters let a test see how often the module connected and disconnected, and not just
    // its final state.
    dm->AfterConnect = [this](TObject*) { ++connects; };
    dm->AfterDisconnect = [this](TObject*) { ++disconnects; };
}

// Members go in reverse order: the responder first, then the module, and the folder last, after
// the module that had its files open.
MainTest::~MainTest() = default;

void MainTest::Open(const std::filesystem::path& file) {
    // Switched off before the name changes, so the new file is opened by a fresh connect even when
    // another one was open.
    dm->SetActive(false);
    dm->SetDatabaseName(file.string());
    dm->SetActive(true);
}

} // namespace app_test
