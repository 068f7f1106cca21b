// Every statement text the rostering application sends, run on a database made by its own creation batch
// and filled with a small roster world: the rows, effects and result column types the application relies on.
#include "tests/engine/core/ApplicationSql.h"
#include "tests/engine/core/EngineFixture.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace vemra::test {
namespace {

using namespace vemra::application;

// The fixture world. Roster 1 (type "Nights", 2 Mar 22:00 to 5 Mar 06:00, limit hours 22:00-06:00) holds
// slots with every kind of validation error; roster 2 has a limit window within the day; roster 3 is a
// later roster of type 1 whose slot 8 collides with slot 5.
const char* const worldRows[] = {
    "INSERT INTO BusinessUnitType (idBusinessUnitType, Name) VALUES (1, 'Harbour')",
    "INSERT INTO ResourceType VALUES (1, 'Crew', 'People')",
    "INSERT INTO ResourceType VALUES (2, 'Boat', NULL)",
    "INSERT INTO ResourceAllocationType (idResourceAllocationType, Name) VALUES (1, 'Regular')",
    "INSERT INTO ResourceAllocationStatus (idResourceAllocationStatus, Name) VALUES (1, 'Confirmed')",
    "INSERT INTO StandInReasonType (idStandInReasonType, Name) VALUES (1, 'Leave')",
    "INSERT INTO RosterStatus VALUES (1, 'Draft', 'Not final')",
    "INSERT INTO ResourceConstraintType (idResourceConstraintType, Name) VALUES (1, 'Maintenance')",
    "INSERT INTO BusinessUnit VALUES (1, 1, 'North', NULL)",
    "INSERT INTO BusinessUnit VALUES (2, NULL, 'South', NULL)",
    "INSERT INTO Person (idPerson, NameFamily, NameFirstGiven, NameSecondGiven, Identifier, "
    "DateBeginEmployment, "
    "DateEndEmployment) VALUES (1, 'Smith', 'Anna', 'May', 'P1', '2020-01-01', '2026-03-03')",
    "INSERT INTO Person (idPerson, NameFamily, NameFirstGiven, Identifier, DateBeginEmployment) "
    "VALUES (2, 'Jones', 'Bob', 'P2', '2026-03-06')",
    "INSERT INTO Asset VALUES (1, 'Crane', 'A1', '2026-03-04', NULL)",
    "INSERT INTO Asset VALUES (2, 'Barge', 'A2', NULL, '2026-03-01')",
    "INSERT INTO RosterResource VALUES (1, 1, 1, NULL, 1, 12.5, 1)",
    "INSERT INTO RosterResource VALUES (2, 2, 2, 1, NULL, NULL, NULL)",
    "INSERT INTO RosterResource VALUES (3, 1, 1, NULL, 2, 20, 2)",
    "INSERT INTO RosterResource VALUES (4, NULL, NULL, 2, NULL, NULL, NULL)",
    "INSERT INTO RosterResource (idRosterResource) VALUES (5)",
    "INSERT INTO RosterType VALUES (1, 1, 'Nights', 'Night shifts', '2026-03-02', '22:00', NULL, NULL, 60, "
    "0, "
    "'Y', '22:00', '06:00', 'Y')",
    "INSERT INTO RosterType VALUES (2, NULL, 'Days', NULL, '2026-03-02', '08:00', NULL, NULL, NULL, NULL, "
    "'N', NULL, NULL, 'N')",
    "INSERT INTO Roster VALUES (1, 1, NULL, '2026-03-02', '22:00', '2026-03-05', '06:00', 'Y', '22:00', "
    "'06:00')",
    "INSERT INTO Roster VALUES (2, 2, 1, '2026-03-02', '08:00', '2026-03-06', '17:00', 'Y', '08:00', "
    "'17:00')",
    "INSERT INTO Roster VALUES (3, 1, 1, '2026-03-09', '22:00', '2026-03-12', '06:00', 'N', NULL, NULL)",
    "INSERT INTO ResourceConstraint VALUES (1, 2, 1, '2026-03-03', '00:00', '2026-03-03', '04:00')",
    "INSERT INTO ResourceConstraint VALUES (2, 1, NULL, '2026-03-04', '00:00', '2026-03-04', '12:00')",
    "INSERT INTO ResourceConstraint VALUES (3, 3, 1, '2026-03-04', '20:00', '2026-03-05', '00:00')",
    "INSERT INTO RosterSlot VALUES (1, 1, 1, 1, NULL, 1, NULL, '2026-03-02', '22:00', '2026-03-03', '06:00', "
    "'Y', 1)",
    "INSERT INTO RosterSlot VALUES (2, 1, NULL, NULL, 1, 1, 3, '2026-03-04', '22:00', '2026-03-05', '02:00', "
    "NULL, 2)",
    "INSERT INTO RosterSlot (idRosterSlot, idRoster, idResource_Rostered, DateBegin, TimeBegin, DateEnd, "
    "TimeEnd) "
    "VALUES (3, 1, 5, '2026-03-06', '22:00', '2026-03-07', '02:00')",
    "INSERT INTO RosterSlot (idRosterSlot, idRoster, idResource_Rostered, DateBegin, TimeBegin, DateEnd, "
    "TimeEnd) "
    "VALUES (4, 1, 5, '2026-03-03', '12:00', '2026-03-03', '13:00')",
    "INSERT INTO RosterSlot (idRosterSlot, idRoster, idResource_Rostered, DateBegin, TimeBegin, DateEnd, "
    "TimeEnd) "
    "VALUES (5, 1, 2, '2026-03-02', '23:00', '2026-03-03', '01:00')",
    "INSERT INTO RosterSlot (idRosterSlot, idRoster, idResource_Rostered, DateBegin, TimeBegin, DateEnd, "
    "TimeEnd) "
    "VALUES (6, 1, 1, '2026-03-03', '05:00', '2026-03-03', '06:00')",
    "INSERT INTO RosterSlot (idRosterSlot, idRoster, idResource_Rostered, idResource_StandIn, DateBegin, "
    "TimeBegin, DateEnd, TimeEnd) VALUES (7, 1, 4, 1, '2026-03-03', '00:00', '2026-03-03', '02:00')",
    "INSERT INTO RosterSlot (idRosterSlot, idRoster, idResource_Rostered, DateBegin, TimeBegin, DateEnd, "
    "TimeEnd) "
    "VALUES (8, 3, 2, '2026-03-02', '23:30', '2026-03-03', '00:30')",
    "INSERT INTO RosterSlot (idRosterSlot, idRoster, idResource_Rostered, DateBegin, TimeBegin, DateEnd, "
    "TimeEnd) "
    "VALUES (9, 2, 3, '2026-03-04', '09:00', '2026-03-04', '12:00')",
    "INSERT INTO RosterSlot (idRosterSlot, idRoster, idResource_Rostered, DateBegin, TimeBegin, DateEnd, "
    "TimeEnd) "
    "VALUES (10, 2, 5, '2026-03-04', '07:00', '2026-03-04', '09:00')",
};

// Makes a database the way File > New does: login, grant, the creation batch as the application login.
std::unique_ptr<Connection> CreateApplicationDatabase(const std::filesystem::path& file,
                                                      const std::string& schema = CreationBatch()) {
    // The order of the steps matters: the login has to exist before it can be granted anything,
    // and it needs the RESOURCE right before it can create tables. The administrator connection
    // does only the first two jobs. The schema itself runs on the second connection, so the
    // application login owns its tables, and the lookups by that owner further down find them.
    CreateDatabase(file);
    auto dba = Connect(file);
    Execute(*dba, "sp_addlogin ?, ?", {Value::FromText("tavrolink"), Value::FromText("quillnest")});
    Execute(*dba, "GRANT RESOURCE TO tavrolink");
    auto app = Connect(file, "tavrolink", "quillnest");
    // The schema arrives as one text holding many statements. A caller may pass the text of an
    // earlier version instead of the default, which is how the upgrade test makes its old files
    // through the same login steps.
    Execute(*app, schema);
    // The caller gets the open application connection and owns it, while the administrator
    // connection ends with this function.
    return app;
}

// The rows come in by value, so the caller's rows keep their order. Cells are compared as text, so
// "10" sorts before "2", which is harmless because both sides of a comparison go through the same
// sort or the expected rows are already written in that order. Duplicate rows are kept, so a row
// that comes once too often still fails the test.
Rows Sorted(Rows rows) {
    std::sort(rows.begin(), rows.end());
    return rows;
}

// The world is built once; every test works on its own copy of the file.
class ApplicationStatementsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The folder sits behind a static pointer because it has to exist before the first test
        // object is made and outlive all of them. Each test object has a separate folder for its
        // own copy.
        master_ = new TempFolder;
        const auto file = master_->Path() / "world.db";
        auto app = CreateApplicationDatabase(file);
        // With auto-commit off, all rows of the world go in as one transaction. Their order in the
        // list matters because rows refer to earlier ones: types and workgroups come before
        // resources, resources before constraints, and rosters before slots.
        app->SetAutoCommit(false);
        for (const char* row : worldRows)
            Execute(*app, row);
        // Without this commit the rows would not be part of the finished file that the tests copy.
        // The local connection then ends with the function, before the first test copies the file.
        app->Commit();
    }
    static void TearDownTestSuite() {
        // This runs once, after the last test of the suite. Clearing the pointer keeps it from
        // pointing at a deleted folder.
        delete master_;
        master_ = nullptr;
    }
    // GoogleTest makes a new fixture object for each test and calls this before the test body. A
    // test may therefore delete rosters or empty whole tables, as several here do, and the next
    // one still starts from the committed world.
    void SetUp() override {
        file = folder.Path() / "roster.db";
        std::filesystem::copy_file(master_->Path() / "world.db", file);
        // The login is stored in the database file, so the copy accepts the same application login
        // without the administrator steps being repeated.
        app = Connect(file, "tavrolink", "quillnest");
    }

    // Cells come back as text, whatever the column type. A NULL shows as the text "NULL" and an
    // empty text as "", so expected rows can tell the two apart: the tree gives a roster an empty
    // description but the type "Days" a NULL one.
    Rows Run(const std::string& sql, const std::vector<Value>& parameters = {}) {
        return Query(*app, sql, parameters);
    }
    // The statement is only prepared, never run, so this checks how the engine describes a result
    // before any row exists. The list is returned by value because the statement is a temporary
    // that ends with this line.
    std::vector<ColumnInfo> ColumnsOf(const std::string& sql) { return app->Prepare(sql)->Columns(); }

    static TempFolder* master_;
    // The order of these members matters. They are destroyed in reverse, so the connection closes
    // before the folder that holds its database file goes away.
    TempFolder folder;
    std::filesystem::path file;
    std::unique_ptr<Connection> app;
};

// A static member that is not inline needs this one definition outside the class. It stays null
// until the suite is set up.
TempFolder* ApplicationStatementsTest::master_ = nullptr;

// The application's "%d" formatting: each %d takes the next value.
std::string Fill(std::string text, std::initializer_list<long> values) {
    // Each search starts at the front again and still finds the next marker, because the earlier
    // ones have been replaced by digits. With {1, 1}, "A = %d OR B = %d" becomes "A = 1 OR B = %d"
    // and then "A = 1 OR B = 1". More values than markers would make replace throw
    // std::out_of_range, since find then returns npos; fewer values leave a "%d" in the text.
    for (const long value : values) {
        const std::size_t at = text.find("%d");
        text.replace(at, 2, std::to_string(value));
    }
    return text;
}

Value Text(const char* text) {
    return Value::FromText(text);
}
Value Int(std::int64_t value) {
    return Value::FromInteger(value);
}
// Dates and times alike are bound as full timestamps, and the target column keeps its own part.
// Stamp(2026, 1, 1, 23, 59) bound to a date column is read back as 2026-01-01. For time columns
// the tests use the date 1899-12-30, so Stamp(1899, 12, 30, 8) is read back as 08:00:00.
Value Stamp(int year, int month, int day, int hour = 0, int minute = 0) {
    return Value::FromTimestamp(EncodeDateTime({year, month, day, hour, minute, 0, 0}));
}

// The main data module: id generator, settings table and the roster-type queries.
TEST_F(ApplicationStatementsTest, MainDataModuleStatements) {
    // Three statements make up the id generator. The caller first reads the next number. If there
    // is no row, it takes 1 for itself and inserts the table name with 2 as the number to hand out
    // next; if there is a row, it uses the number read and raises it by one.
    const std::string next = Lines({"SELECT NextTableId", "FROM TableId", "WHERE (TableName = ?)"});
    const std::string insert = Lines({"INSERT INTO TableId (TableName, NextTableId)", "VALUES (?, 2)"});
    const std::string increment =
        Lines({"UPDATE TableId", "SET NextTableId = NextTableId + 1", "WHERE (TableName = ?)"});
    // A table never seen gives 1 and leaves 2; the next call gives 2 and leaves 3.
    EXPECT_EQ(Run(next, {Text("RosterSlot")}), Rows{});
    Execute(*app, insert, {Text("RosterSlot")});
    EXPECT_EQ(Run(next, {Text("RosterSlot")}), (Rows{{"2"}}));
    Execute(*app, increment, {Text("RosterSlot")});
    EXPECT_EQ(Run(next, {Text("RosterSlot")}), (Rows{{"3"}}));
    auto prepared = app->Prepare(next);
    // A marker has no type of its own, so it takes the type of the column it is compared with,
    // here the character column TableName. The result column is described from the table in the
    // same way.
    EXPECT_EQ(prepared->Parameters()[0].type, SqlType::Char);
    EXPECT_EQ(prepared->Columns()[0].type, SqlType::Numeric);
    EXPECT_EQ(prepared->Columns()[0].size, 10);

    // No row of the fixture world writes SysVar, so this version comes from the creation batch
    // itself.
    EXPECT_EQ(Run(Lines({"SELECT SchemaVersion", "FROM SysVar"})), (Rows{{"1.3"}}));

    // The settings table: names with backslashes, a prefix scan that puts the prefix into the text unchanged.
    const std::string get = "SELECT Value FROM Registry WHERE (Name = ?)";
    // Deleting before inserting leaves one row per name however often a setting is saved, and
    // deleting a name that is not there does nothing. The two calls for the Header name below show
    // it: only "second" remains.
    auto set = [&](const char* name, const char* value) {
        Execute(*app, "DELETE FROM Registry WHERE (Name = ?)", {Text(name)});
        Execute(*app, "INSERT INTO Registry VALUES (?, ?)", {Text(name), Text(value)});
    };
    set("\\System\\Reports\\Header", "first");
    set("\\System\\Reports\\Header", "second");
    EXPECT_EQ(Run(get, {Text("\\System\\Reports\\Header")}), (Rows{{"second"}}));
    EXPECT_EQ(Run(get, {Text("\\System\\Reports\\Footer")}), Rows{});
    set("MRosterEdit\\1\\dbg\\BandRowCount", "1");
    set("MRosterEdit\\1\\dbg\\colResource", "2,0,0,0,120,1,-1,-1,0");
    set("MRosterEdit\\1\\dbg\\colDateBegin", "10,1,0,0,80,1,-1,0,1");
    set("MRosterEdit\\1\\dbgRosterResource\\colDisplay", "0,0,0,0,200,1,-1,0,1");
    set("MRosterEdit\\12\\dbg\\colResource", "0,0,0,0,90,1,-1,-1,0");
    // The backslashes in the pattern have to match as plain characters and not as escapes, or the
    // prefix would find nothing. The "%" directly after "dbg" also takes in names such as
    // "dbgRosterResource", whereas the key of roster type 12 is left out, because the pattern
    // wants a backslash straight after the 1.
    const std::string load =
        "SELECT * FROM Registry WHERE (Name LIKE 'MRosterEdit\\1\\dbg%') ORDER BY Value ASC";
    // Value is a text column, so the rows sort as text and not as numbers: "0,0,..." comes first,
    // then "1", then "10,1,..." and last "2,0,...".
    EXPECT_EQ(Run(load), (Rows{{"MRosterEdit\\1\\dbgRosterResource\\colDisplay", "0,0,0,0,200,1,-1,0,1"},
                               {"MRosterEdit\\1\\dbg\\BandRowCount", "1"},
                               {"MRosterEdit\\1\\dbg\\colDateBegin", "10,1,0,0,80,1,-1,0,1"},
                               {"MRosterEdit\\1\\dbg\\colResource", "2,0,0,0,120,1,-1,-1,0"}}));
    // The pattern is written in other letter case than the stored names and has to remove the same
    // four rows, so LIKE must ignore case. The Header row and the key with 12 stay.
    Execute(*app, "DELETE FROM Registry WHERE (Name LIKE 'mrosteredit\\1\\DBG%')");
    // In plain byte order the capital M (0x4D) comes before the backslash (0x5C), but the expected
    // order has the backslash first. Names must therefore not be sorted by their raw bytes;
    // compared as small letters, the m (0x6D) does come after the backslash.
    EXPECT_EQ(Run("SELECT Name FROM Registry ORDER BY 1"),
              (Rows{{"\\System\\Reports\\Header"}, {"MRosterEdit\\12\\dbg\\colResource"}}));

    // The latest end and the longest roster of a roster type; NULL for a type without rosters.
    const auto lastEnd = ColumnsOf("SELECT MAX(DateEnd + TimeEnd) FROM Roster WHERE (idRosterType = 1)");
    // Adding a date and a time gives a timestamp, and MAX keeps that type. Type 1 has rosters 1
    // and 3, ending on 5 and 12 March at 06:00, so the later one is the answer.
    EXPECT_EQ(lastEnd[0].type, SqlType::TypeTimestamp);
    EXPECT_EQ(Run("SELECT MAX(DateEnd + TimeEnd) FROM Roster WHERE (idRosterType = 1)"),
              (Rows{{"2026-03-12 06:00:00"}}));
    // An aggregate over no rows still gives one row, holding NULL, and not an empty result. The
    // caller has to be ready for that when a roster type has no rosters yet.
    EXPECT_EQ(Run("SELECT MAX(DateEnd + TimeEnd) FROM Roster WHERE (idRosterType = 7)"), (Rows{{"NULL"}}));
    const std::string duration =
        "SELECT MAX(DateEnd + TimeEnd - (DateBegin + TimeBegin)) FROM Roster WHERE (idRosterType = %d)";
    // Subtracting two timestamps gives a number of days with a fraction. Roster 2 runs from 2
    // March 08:00 to 6 March 17:00, which is 4 days and 9 hours, and 9 / 24 = 0.375, hence 4.375
    // below.
    EXPECT_EQ(ColumnsOf(Fill(duration, {1}))[0].type, SqlType::Double);
    EXPECT_EQ(Run(Fill(duration, {2})), (Rows{{"4.375"}}));
    EXPECT_EQ(Run(Fill(duration, {7})), (Rows{{"NULL"}}));
}

// The roster tree: rosters with their status through the outer join, united with the roster types.
TEST_F(ApplicationStatementsTest, RosterTreeUnion) {
    const auto columns = ColumnsOf(RosterTree());
    // ASSERT stops the test here when the count is wrong, because the checks below index into the
    // list up to column 18.
    ASSERT_EQ(columns.size(), 19u);
    struct Expected {
        std::size_t column;
        const char* name;
        SqlType type;
    };
    // The union combines table columns with literals, so each result column needs a type that
    // suits both halves. DurationRosterSlot, for example, is 0 for a roster and a table value for
    // a roster type and must still be described as an integer, and the ids stay numeric although a
    // roster type reports 0 as its idRoster.
    const Expected expected[] = {{0, "TableName", SqlType::VarChar},
                                 {1, "TreeId", SqlType::VarChar},
                                 {3, "Name", SqlType::Char},
                                 {4, "Description", SqlType::Char},
                                 {5, "idRosterType", SqlType::Numeric},
                                 {6, "idRoster", SqlType::Numeric},
                                 {7, "DateBegin", SqlType::TypeDate},
                                 {8, "TimeBegin", SqlType::TypeTime},
                                 {11, "DurationRosterSlot", SqlType::Integer},
                                 {13, "idBusinessUnit", SqlType::Numeric},
                                 {15, "LimitHours", SqlType::Char},
                                 {16, "LimitHoursBegin", SqlType::TypeTime},
                                 {18, "ConstrainResources", SqlType::Char}};
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.name);
        EXPECT_EQ(columns[e.column].name, e.name);
        EXPECT_EQ(columns[e.column].type, e.type);
    }
    // The wider of the two literals decides: "RosterType" has ten characters and "Roster" only
    // six, so a size taken from the first half alone could cut the longer name.
    EXPECT_GE(columns[0].size, 10);
    EXPECT_EQ(columns[4].size, 120);
    Rows rows;
    // Columns 9, 10, 12 and 17 are left out of the comparison; the remaining fifteen are enough to
    // tell the rows apart.
    for (const auto& row : Run(RosterTree()))
        rows.push_back({row[0], row[1], row[2], row[3], row[4], row[5], row[6], row[7], row[8], row[11],
                        row[13], row[14], row[15], row[16], row[18]});
    // Roster 1 has no status, so its name is NULL, yet the outer join keeps the row. Rosters take
    // their workgroup and the ConstrainResources flag from their type: rosters 1 and 3 show 1 and
    // "Y" from type 1, while roster 2 shows 0 and "N" because type 2 has no workgroup. The status
    // column likewise gives 0 where there is none.
    EXPECT_EQ(Sorted(rows), (Rows{{"Roster", "Roster:1", "RosterType:1", "NULL", "", "1", "1", "2026-03-02",
                                   "22:00:00", "0", "1", "0", "Y", "22:00:00", "Y"},
                                  {"Roster", "Roster:2", "RosterType:2", "Draft", "", "2", "2", "2026-03-02",
                                   "08:00:00", "0", "0", "1", "Y", "08:00:00", "N"},
                                  {"Roster", "Roster:3", "RosterType:1", "Draft", "", "1", "3", "2026-03-09",
                                   "22:00:00", "0", "1", "1", "N", "NULL", "Y"},
                                  {"RosterType", "RosterType:1", "ROOT", "Nights", "Night shifts", "1", "0",
                                   "2026-03-02", "22:00:00", "60", "1", "0", "Y", "22:00:00", "Y"},
                                  {"RosterType", "RosterType:2", "ROOT", "Days", "NULL", "2", "0",
                                   "2026-03-02", "08:00:00", "NULL", "0", "0", "N", "NULL", "N"}}));
}

// The lookup lists with their blank rows read from SysVar, first or last in the union.
TEST_F(ApplicationStatementsTest, LookupQueries) {
    struct Case {
        std::string sql;
        Rows rows;
    };
    // The blank rows show ten spaces and not an empty text, and the trailing spaces must survive
    // the union and the comparison unchanged.
    const std::string blank(10, ' ');
    // Selecting literals from SysVar gives one blank row because that table holds one row. In
    // every union here the blank row sorts to the front, whether it is written first or last,
    // since NULL, 0 and spaces all sort before the real ids and names. The business unit list also
    // shows that a NULL type id stays NULL unless COALESCE turns it into 0.
    const Case cases[] = {
        {"SELECT idRosterStatus, Name, Description FROM RosterStatus\r\nUNION\r\nSELECT 0, '" + blank +
             "', '" + blank + "' FROM SysVar\r\nORDER BY 1",
         {{"0", blank, blank}, {"1", "Draft", "Not final"}}},
        {"SELECT NULL, '" + blank + "', '" + blank +
             "' FROM SysVar\r\nUNION\r\nSELECT idResourceAllocationType, Name, Description FROM "
             "ResourceAllocationType\r\nORDER BY 1",
         {{"NULL", blank, blank}, {"1", "Regular", "NULL"}}},
        {"SELECT NULL, '" + blank + "', '" + blank +
             "' FROM SysVar\r\nUNION\r\nSELECT idStandInReasonType, Name, Description FROM "
             "StandInReasonType\r\nORDER "
             "BY 1",
         {{"NULL", blank, blank}, {"1", "Leave", "NULL"}}},
        {"SELECT DISTINCT 0, 0, '" + blank + "', '" + blank +
             "' FROM SysVar\r\nUNION\r\nSELECT idBusinessUnit, idBusinessUnitType, Name, Description FROM "
             "BusinessUnit\r\nORDER BY 3",
         {{"0", "0", blank, blank}, {"1", "1", "North", "NULL"}, {"2", "NULL", "South", "NULL"}}},
        {"SELECT idResourceType, Name, Description FROM ResourceType\r\nUNION\r\nSELECT 0, '" + blank +
             "', '" + blank + "' FROM SysVar\r\nORDER BY Name",
         {{"0", blank, blank}, {"2", "Boat", "NULL"}, {"1", "Crew", "People"}}},
        {"SELECT idResourceConstraintType, Name, Description FROM ResourceConstraintType\r\nUNION\r\nSELECT "
         "0, "
         "'(none)', '(none)' FROM SysVar\r\nORDER BY 1",
         {{"0", "(none)", "(none)"}, {"1", "Maintenance", "NULL"}}},
        {"SELECT idRosterType, idBusinessUnit, Name, Description, DateBegin, TimeBegin, DateEnd, TimeEnd, "
         "DurationRosterSlot, SlackBetweenRosters FROM RosterType ORDER BY Description",
         {{"2", "NULL", "Days", "NULL", "2026-03-02", "08:00:00", "NULL", "NULL", "NULL", "NULL"},
          {"1", "1", "Nights", "Night shifts", "2026-03-02", "22:00:00", "NULL", "NULL", "60", "0"}}},
        {"SELECT idBusinessUnitType, Name, Description FROM BusinessUnitType\r\nUNION\r\nSELECT 0, '" +
             blank + "', '" + blank + "' FROM SysVar\r\nORDER BY 1",
         {{"0", blank, blank}, {"1", "Harbour", "NULL"}}},
        {"SELECT idBusinessUnit, Name, Description, COALESCE(idBusinessUnitType, 0) AS idBusinessUnitType "
         "FROM "
         "BusinessUnit ORDER BY Name",
         {{"1", "North", "NULL", "1"}, {"2", "South", "NULL", "0"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        // Rows are compared without sorting, since every one of these statements has an ORDER BY
        // and its order is part of the check.
        EXPECT_EQ(Run(c.sql), c.rows);
        // The id column takes the table's type although a literal or a NULL comes first.
        const auto columns = ColumnsOf(c.sql);
        EXPECT_EQ(columns[0].type, SqlType::Numeric);
        // This picks a text column for each shape of result. With ten columns it is index 2, the
        // roster type's Name. Otherwise it is the last but one: index 1 of three columns, index 2
        // of four. In the COALESCE query that lands on Description, which is a character column as
        // well.
        EXPECT_EQ(columns[columns.size() == 10 ? 2 : columns.size() - 2].type, SqlType::Char);
    }
}

// The resource lists: available in the roster's dates, with the "(7=7)" placeholder replaced by a workgroup,
// the inclusive form and the lookup of all resources.
TEST_F(ApplicationStatementsTest, ResourceLists) {
    // Roster 1 runs from 2 Mar to 5 Mar.
    const std::vector<Value> dates = {Stamp(2026, 3, 5), Stamp(2026, 3, 5), Stamp(2026, 3, 2),
                                      Stamp(2026, 3, 2)};
    // From each wide row this keeps the display name, the resource id, the Identifier and the
    // SubClass. Rows stay in the order of the query, so the lists below check the sorting too.
    auto keyAndClass = [&](const std::string& sql, std::vector<Value> parameters) {
        Rows rows;
        for (const auto& row : Run(sql, parameters))
            rows.push_back({row[0], row[1], row[5], row[19]});
        return rows;
    };
    const Rows none = {{"(none)", "NULL", "", ""}};
    // Availability means that the resource's dates touch the roster's. Smith is employed until 3
    // March and Crane is acquired on 4 March, so both overlap 2 to 5 March. Jones starts on 6
    // March and Barge went on 1 March, so neither appears. Resource 5 has neither a person nor an
    // asset; it has no dates to fail on and shows as a bare ", ".
    EXPECT_EQ(keyAndClass(RosterResourceList(), dates), (Rows{none[0],
                                                              {", ", "5", "NULL", ""},
                                                              {"Crane, ", "2", "A1", "Asset"},
                                                              {"Smith, Anna", "1", "P1", "Person"}}));
    // Resources 1 and 3 are in workgroup 1, but resource 3 is Jones, who is not available, so only
    // Smith remains. The blank row stays whatever the workgroup, as the next check with an unknown
    // workgroup also shows.
    EXPECT_EQ(keyAndClass(RestrictToWorkgroup(RosterResourceList(), 1), dates),
              (Rows{none[0], {"Smith, Anna", "1", "P1", "Person"}}));
    EXPECT_EQ(keyAndClass(RestrictToWorkgroup(RosterResourceList(), 9), dates), none);
    std::vector<Value> inclusive = dates;
    // The three added values are the workgroup and then the roster id twice. Smith comes in
    // through workgroup 1, while Crane and resource 5 come in because roster 1 has slots for them.
    // Barge and Jones also appear in slots of that roster and still stay out, so being rostered
    // does not replace the date check.
    inclusive.insert(inclusive.end(), {Int(1), Int(1), Int(1)});
    EXPECT_EQ(keyAndClass(RosterResourceInclusive(), inclusive),
              (Rows{none[0],
                    {", ", "5", "NULL", ""},
                    {"Crane, ", "2", "A1", "Asset"},
                    {"Smith, Anna", "1", "P1", "Person"}}));
    // A roster without slots and a workgroup nobody is in: nothing but the blank row.
    inclusive = dates;
    // Roster 99 has no slots, so only the workgroup can bring resources in. Crane belongs to
    // workgroup 2 and is acquired before the roster ends, so it is listed after the blank row.
    inclusive.insert(inclusive.end(), {Int(2), Int(99), Int(99)});
    EXPECT_EQ(keyAndClass(RosterResourceInclusive(), inclusive),
              (Rows{none[0], {"Crane, ", "2", "A1", "Asset"}}));
    // The lookup takes no parameters and leaves out the date check, so Barge and Jones show up
    // here. A slot that already names an unavailable resource can thus still show its name.
    EXPECT_EQ(keyAndClass(RosterResourceLookup(), {}), (Rows{none[0],
                                                             {", ", "5", "NULL", ""},
                                                             {"Barge, ", "4", "A2", "Asset"},
                                                             {"Crane, ", "2", "A1", "Asset"},
                                                             {"Jones, Bob", "3", "P2", "Person"},
                                                             {"Smith, Anna", "1", "P1", "Person"}}));

    auto statement = app->Prepare(RosterResourceInclusive());
    // The markers are counted before any of them is indexed. Their types follow the columns they
    // are compared with: the first is a date although the tests bind a timestamp to it, and the
    // workgroup and roster markers are numeric.
    ASSERT_EQ(statement->Parameters().size(), 7u);
    EXPECT_EQ(statement->Parameters()[0].type, SqlType::TypeDate);
    EXPECT_EQ(statement->Parameters()[4].type, SqlType::Numeric);
    EXPECT_EQ(statement->Parameters()[5].type, SqlType::Numeric);
    const auto& columns = statement->Columns();
    ASSERT_EQ(columns.size(), 20u);
    EXPECT_EQ(columns[0].type, SqlType::VarChar);
    EXPECT_EQ(columns[1].type, SqlType::Numeric);
    EXPECT_EQ(columns[5].name, "Identifier");
    EXPECT_EQ(columns[5].type, SqlType::Char);
    EXPECT_EQ(columns[7].type, SqlType::TypeDate);
    // The comparison is exact in letter case, and the expected name has a small g, unlike the
    // NameSecondGiven of the insert statements. The described name must keep this spelling.
    EXPECT_EQ(columns[12].name, "NameSecondgiven");
    EXPECT_EQ(columns[19].name, "SubClass");
}

// The slots of a roster, the two checks after saving and the statements of the before-post checks.
TEST_F(ApplicationStatementsTest, RosterModuleQueries) {
    auto slots = app->Prepare(RosterSlots());
    EXPECT_EQ(slots->Parameters()[0].type, SqlType::Numeric);
    EXPECT_EQ(slots->Columns()[12].name, "Row");
    EXPECT_EQ(slots->Columns()[12].type, SqlType::Integer);
    // The slot id must be reported as updatable, which depends on the engine tracing the result
    // column back to a table column.
    EXPECT_TRUE(slots->Columns()[0].updatable);
    Rows order;
    for (const auto& row : Run(RosterSlots(), {Int(1)}))
        order.push_back({row[0]});
    // Slots come in order of their beginning, not of their ids: slot 1 on 2 March at 22:00, slot 5
    // at 23:00, slot 7 at midnight, slot 6 at 05:00, slot 4 at noon, slot 2 on 4 March and slot 3
    // on 6 March.
    EXPECT_EQ(order, (Rows{{"1"}, {"5"}, {"7"}, {"6"}, {"4"}, {"2"}, {"3"}}));
    // Value() is a NULL. Nothing equals NULL, so a query bound before a roster is chosen gives an
    // empty list and no error.
    EXPECT_EQ(Run(RosterSlots(), {Value()}), Rows{});

    // Both the rostered resource and the alternate are checked. In slot 2, which ends on 5 March,
    // Smith is past the last day of employment, 3 March, and the alternate Jones has not started.
    // Slot 5 uses Crane two days before its acquisition, and slot 7 uses Barge after its disposal.
    // A person fills the three name columns and an asset the last one.
    EXPECT_EQ(Sorted(Run(CheckSlotAllocationDates(), {Int(1)})), (Rows{{"Jones", "Bob", "NULL", "NULL"},
                                                                       {"NULL", "NULL", "NULL", "Barge"},
                                                                       {"NULL", "NULL", "NULL", "Crane"},
                                                                       {"Smith", "Anna", "May", "NULL"}}));
    EXPECT_EQ(Run(CheckSlotAllocationDates(), {Int(3)}), (Rows{{"NULL", "NULL", "NULL", "Crane"}}));
    // Roster 2: Jones from 6 Mar is rostered on 4 Mar.
    EXPECT_EQ(Run(CheckSlotAllocationDates(), {Int(2)}), (Rows{{"Jones", "Bob", "NULL", "NULL"}}));

    // Slot 5 runs from 23:00 to 01:00 and overlaps the maintenance of Crane that starts at
    // midnight. Only the rostered resource counts in this check: constraint 3 on Jones overlaps
    // slot 2 as well, but Jones is only the alternate there, so no row is expected. The constraint
    // on Smith for the morning of 4 March touches none of Smith's slots.
    EXPECT_EQ(Run(CheckConstraints(), {Int(1)}),
              (Rows{{"5", "2", "2026-03-02", "23:00:00", "2026-03-03", "01:00:00", "1", "2026-03-03",
                     "00:00:00", "2026-03-03", "04:00:00"}}));
    EXPECT_EQ(ColumnsOf(CheckConstraints())[2].name, "SlotDateBegin");

    struct Case {
        std::string sql;
        Rows rows;
    };
    // These range queries have to cope with missing data. A roster type without an end date gives
    // NULL for DTMax, because adding NULL to NULL gives NULL. A type without rosters still gives
    // one row, with NULL twice for MIN and MAX and with 0 for COUNT.
    const Case cases[] = {
        {Fill("SELECT DateBegin + TimeBegin AS DTMin, DateEnd + TimeEnd AS DTMax FROM RosterType WHERE "
              "(idRosterType = %d)",
              {1}),
         {{"2026-03-02 22:00:00", "NULL"}}},
        {Fill("SELECT MIN(DateBegin + TimeBegin) AS DTMin, MAX(DateEnd + TimeEnd) AS DTMax FROM Roster WHERE "
              "(idRosterType = %d)",
              {1}),
         {{"2026-03-02 22:00:00", "2026-03-12 06:00:00"}}},
        {Fill("SELECT MIN(DateBegin + TimeBegin) AS DTMin, MAX(DateEnd + TimeEnd) AS DTMax FROM Roster WHERE "
              "(idRosterType = %d)",
              {5}),
         {{"NULL", "NULL"}}},
        {Fill("SELECT COUNT(*) FROM Roster WHERE (idRosterType = %d)", {1}), {{"2"}}},
        {Fill("SELECT COUNT(*) FROM Roster WHERE (idRosterType = %d)", {5}), {{"0"}}},
        {Fill("SELECT * FROM RosterSlot WHERE (idRoster = %d)", {2}),
         {{"9", "2", "NULL", "NULL", "NULL", "3", "NULL", "2026-03-04", "09:00:00", "2026-03-04", "12:00:00",
           "NULL", "NULL"},
          {"10", "2", "NULL", "NULL", "NULL", "5", "NULL", "2026-03-04", "07:00:00", "2026-03-04", "09:00:00",
           "NULL", "NULL"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(Run(c.sql), c.rows);
    }
    // The alias must become the column name, since the application reads these values by the names
    // DTMin and DTMax.
    const auto range = ColumnsOf(cases[0].sql);
    EXPECT_EQ(range[0].name, "DTMin");
    EXPECT_EQ(range[0].type, SqlType::TypeTimestamp);
}

// The validation query with each kind of error, the alternate-resource variants, and a clean roster.
TEST_F(ApplicationStatementsTest, RosterValidation) {
    // Slot, error type, resource in error and the other slot of a commitment error.
    auto errors = [&](const std::string& sql) {
        Rows rows;
        // The commitment's begin is put together from two columns that are both timestamps: the
        // first 11 characters of one give the date and a space, and the text of the other from
        // position 11 gives the time. This is done only for error type 3. A NULL shows as a
        // four-letter text, for which substr(11) would throw.
        for (const auto& row : Run(sql))
            rows.push_back({row[0], row[5], row[2],
                            row[5] == "3" ? row[17].substr(0, 11) + row[18].substr(11) + " " + row[16] : ""});
        return rows;
    };
    // Rows come ordered by slot and error type; within one pair the order is free.
    auto checkOrder = [](const Rows& rows) {
        // The ids are turned into numbers before they are compared, because as text "10" would
        // come before "9". The loop starts at 1, so zero or one row passes without a check.
        for (std::size_t i = 1; i < rows.size(); ++i)
            EXPECT_LE(std::make_pair(std::stoi(rows[i - 1][0]), std::stoi(rows[i - 1][1])),
                      std::make_pair(std::stoi(rows[i][0]), std::stoi(rows[i][1])));
    };
    const Rows all = errors(RosterValidation(1));
    checkOrder(all);
    // The error types are 1 for boundaries, 2 for constraints, 3 for commitments, 4 for a person's
    // dates and 5 for an asset's dates. Alternates are checked as well, so a boundary error gives
    // a second row for the alternate, with a NULL resource where the slot names none, as for slots
    // 3, 4 and 6. A commitment clash inside the roster is reported from both sides: slot 1 names
    // slot 6 and slot 6 names slot 1.
    EXPECT_EQ(Sorted(all), Sorted({
                               {"1", "3", "1", "2026-03-03 05:00:00 Nights"}, // slot 6 overlaps
                               {"1", "3", "1", "2026-03-03 00:00:00 Nights"}, // alternate of slot 7
                               {"2", "2", "3", ""},                           // alternate under constraint 3
                               {"2", "4", "1", ""},                           // Smith left on 3 Mar
                               {"2", "4", "3", ""},                           // alternate Jones starts 6 Mar
                               {"3", "1", "5", ""},                           // after the roster's end
                               {"3", "1", "NULL", ""},
                               {"4", "1", "5", ""}, // noon, outside 22:00-06:00
                               {"4", "1", "NULL", ""},
                               {"5", "2", "2", ""},                           // Crane under maintenance
                               {"5", "3", "2", "2026-03-02 23:30:00 Nights"}, // slot 8 of roster 3
                               {"5", "5", "2", ""},                           // Crane acquired on 4 Mar
                               {"6", "1", "1", ""},
                               {"6", "1", "NULL", ""},
                               {"6", "3", "1", "2026-03-02 22:00:00 Nights"},
                               {"7", "1", "4", ""},
                               {"7", "1", "1", ""},
                               {"7", "3", "1", "2026-03-02 22:00:00 Nights"}, // the alternate is on slot 1
                               {"7", "5", "4", ""},                           // Barge disposed on 1 Mar
                           }));
    ValidationChecks rostered;
    // Turning off only the alternates takes the list from nineteen rows down to eleven. Gone are
    // the rows with a NULL resource, those of Jones in slot 2, and the clash between slots 1 and
    // 7, which exists only because Smith is the alternate of slot 7.
    rostered.standIn = false;
    const Rows withoutAlternates = errors(RosterValidation(1, rostered));
    checkOrder(withoutAlternates);
    EXPECT_EQ(Sorted(withoutAlternates), Sorted({{"1", "3", "1", "2026-03-03 05:00:00 Nights"},
                                                 {"2", "4", "1", ""},
                                                 {"3", "1", "5", ""},
                                                 {"4", "1", "5", ""},
                                                 {"5", "2", "2", ""},
                                                 {"5", "3", "2", "2026-03-02 23:30:00 Nights"},
                                                 {"5", "5", "2", ""},
                                                 {"6", "1", "1", ""},
                                                 {"6", "3", "1", "2026-03-02 22:00:00 Nights"},
                                                 {"7", "1", "4", ""},
                                                 {"7", "5", "4", ""}}));
    // Limit hours within one day: only the slot starting at 07:00 breaks 08:00-17:00.
    ValidationChecks boundaries;
    // The chained assignment clears four flags and leaves only boundaries at its default of true.
    // Any other error in roster 2, such as Jones being rostered before 6 March, therefore stays
    // out of the result.
    boundaries.constraints = boundaries.availability = boundaries.commitments = boundaries.standIn = false;
    EXPECT_EQ(errors(RosterValidation(2, boundaries)), (Rows{{"10", "1", "5", ""}}));
    // A roster without slots has no errors.
    EXPECT_EQ(Run(RosterValidation(4)), Rows{});

    auto statement = app->Prepare(RosterValidation(1));
    const auto& columns = statement->Columns();
    // The loop below runs over the described columns and indexes a list of thirty names, so it
    // must not start when the count differs.
    ASSERT_EQ(columns.size(), 30u);
    const char* names[] = {"idRosterSlot",
                           "idRoster",
                           "idResource_Error",
                           "idResource_Rostered",
                           "idResource_StandIn",
                           "ErrorType",
                           "ErrorTypeName",
                           "DateBegin",
                           "TimeBegin",
                           "DateEnd",
                           "TimeEnd",
                           "ConstraintName",
                           "ConstraintDateBegin",
                           "ConstraintTimeBegin",
                           "ConstraintDateEnd",
                           "ConstraintTimeEnd",
                           "CommitmentRosterType",
                           "CommitmentDateBegin",
                           "CommitmentTimeBegin",
                           "CommitmentDateEnd",
                           "CommitmentTimeEnd",
                           "RosterDateBegin",
                           "RosterTimeBegin",
                           "RosterDateEnd",
                           "RosterTimeEnd",
                           "RosterLimitHours",
                           "RosterLimitHoursBegin",
                           "RosterLimitHoursEnd",
                           "AvailabilityDateBegin",
                           "AvailabilityDateEnd"};
    for (std::size_t i = 0; i < columns.size(); ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(columns[i].name, names[i]);
        // The ids are numeric and the error type is an integer. ErrorTypeName is a variable-length
        // text, and columns 11, 16 and 25 hold fixed character values. All others, even those
        // named as a time or a date, are timestamps, which is why the helper above has to cut the
        // date from one column and the time from another.
        const SqlType type = i <= 4   ? SqlType::Numeric
                             : i == 5 ? SqlType::Integer
                             : i == 6 || i == 11 || i == 16 || i == 25
                                 ? (i == 6 ? SqlType::VarChar : SqlType::Char)
                                 : SqlType::TypeTimestamp;
        EXPECT_EQ(columns[i].type, type);
    }
}

// The borders of each check: touching periods, the last day of employment, a slot running past the roster's
// end, and an error that two sub-queries produce alike.
TEST_F(ApplicationStatementsTest, RosterValidationBorders) {
    // Roster 5 has no limit hours, so only its own period, 6 April 08:00 to 10 April 17:00, sets
    // the boundary. Each slot tests one border, and the resources are kept apart so that no slot
    // clashes with another. The rows depend on each other: a person must be in before its
    // resource, and a resource before its constraint or slot.
    for (const char* row : {
             "INSERT INTO Roster VALUES (5, 2, NULL, '2026-04-06', '08:00', '2026-04-10', '17:00', 'N', "
             "NULL, NULL)",
             "INSERT INTO Person (idPerson, NameFamily, DateBeginEmployment, DateEndEmployment) VALUES (3, "
             "'Ends', "
             "'2026-04-01', '2026-04-07')",
             "INSERT INTO Person (idPerson, NameFamily, DateBeginEmployment) VALUES (4, 'Starts', "
             "'2026-04-08')",
             "INSERT INTO RosterResource (idRosterResource, idPerson) VALUES (6, 3)",
             "INSERT INTO RosterResource (idRosterResource, idPerson) VALUES (7, 4)",
             "INSERT INTO RosterResource (idRosterResource) VALUES (8)",
             "INSERT INTO ResourceConstraint VALUES (5, 8, 1, '2026-04-09', '00:00', '2026-04-09', '10:00')",
             // Ends late on the last day of employment: available.
             "INSERT INTO RosterSlot (idRosterSlot, idRoster, idResource_Rostered, DateBegin, TimeBegin, "
             "DateEnd, "
             "TimeEnd) VALUES (21, 5, 6, '2026-04-07', '20:00', '2026-04-07', '23:59')",
             // Begins the evening before the first day of employment: not available.
             "INSERT INTO RosterSlot (idRosterSlot, idRoster, idResource_Rostered, DateBegin, TimeBegin, "
             "DateEnd, "
             "TimeEnd) VALUES (22, 5, 7, '2026-04-07', '22:00', '2026-04-08', '02:00')",
             // Begins within the roster and ends after it: no boundary error.
             "INSERT INTO RosterSlot (idRosterSlot, idRoster, idResource_Rostered, DateBegin, TimeBegin, "
             "DateEnd, "
             "TimeEnd) VALUES (23, 5, 8, '2026-04-10', '16:00', '2026-04-10', '20:00')",
             // Begins when the constraint ends: no constraint error.
             "INSERT INTO RosterSlot (idRosterSlot, idRoster, idResource_Rostered, DateBegin, TimeBegin, "
             "DateEnd, "
             "TimeEnd) VALUES (24, 5, 8, '2026-04-09', '10:00', '2026-04-09', '12:00')",
             // Before the roster, its own alternate: one boundary error, not two.
             "INSERT INTO RosterSlot (idRosterSlot, idRoster, idResource_Rostered, idResource_StandIn, "
             "DateBegin, "
             "TimeBegin, DateEnd, TimeEnd) VALUES (25, 5, 8, 8, '2026-04-06', '06:00', '2026-04-06', "
             "'07:00')",
         })
        Execute(*app, row);
    Rows errors;
    for (const auto& row : Run(RosterValidation(5)))
        errors.push_back({row[0], row[5], row[2]});
    // Two errors are left. Slot 22 begins on 7 April, a day before the employment does, although
    // most of it falls on a day of employment. Slot 25 ends before the roster begins, and since
    // its resource is also its alternate, both checks give the same row, which must come out once.
    // Slot 21 shows that the last day of employment counts in full, and slot 24 that periods may
    // touch without overlapping.
    EXPECT_EQ(errors, (Rows{{"22", "4", "7"}, {"25", "1", "8"}}));
}

// The data changes of the update objects, bound by name from the rows.
TEST_F(ApplicationStatementsTest, UpdateStatements) {
    // Each case holds a statement with its values, and a query whose rows show what the statement
    // left behind.
    struct Case {
        std::string sql;
        std::vector<Value> parameters;
        std::string check;
        Rows rows;
    };
    const Value null{};
    // The cases build on each other and have to stay in this order. Roster 4 is inserted and
    // updated, then gets slot 11, which is updated and deleted; person 3, resource 6 and
    // constraint 4 go through the same life. Deleting roster 1 must take its seven slots along.
    // The time built with 50000000 nanoseconds is 50 milliseconds and must be read back as
    // 09:00:00.050.
    const Case cases[] = {
        // Rosters: the limit times go through CONVERT(TIME, ...); a date-time bound to a date keeps its date.
        {"INSERT INTO Roster (idRoster, idRosterType, idRosterStatus, DateBegin, TimeBegin, DateEnd, "
         "TimeEnd, "
         "LimitHours, LimitHoursBegin, LimitHoursEnd)\r\nVALUES (?, ?, ?, ?, ?, ?, ?, ?, CONVERT(TIME, ?), "
         "CONVERT(TIME, ?))",
         {Int(4), Int(2), null, Stamp(2026, 3, 16, 8), Stamp(1899, 12, 30, 8), Stamp(2026, 3, 20),
          Stamp(1899, 12, 30, 17), Text("Y"), Stamp(1899, 12, 30, 6, 30), Stamp(1899, 12, 30, 18)},
         "SELECT * FROM Roster WHERE idRoster = 4",
         {{"4", "2", "NULL", "2026-03-16", "08:00:00", "2026-03-20", "17:00:00", "Y", "06:30:00",
           "18:00:00"}}},
        {"UPDATE Roster\r\nSET idRosterType = ?, DateBegin = ?, TimeBegin = ?, DateEnd = ?, TimeEnd = ?, "
         "idRosterStatus = ?, LimitHours = ?, LimitHoursBegin = CONVERT(TIME, ?), LimitHoursEnd = "
         "CONVERT(TIME, "
         "?)\r\nWHERE idRoster = ?",
         {Int(2), Stamp(2026, 3, 16), Value::FromTimestamp(EncodeTime(9, 0, 0, 50000000)), Stamp(2026, 3, 21),
          Stamp(1899, 12, 30, 17), Int(1), Text("N"), null, null, Int(4)},
         "SELECT idRosterStatus, TimeBegin, DateEnd, LimitHours, LimitHoursBegin FROM Roster WHERE idRoster "
         "= 4",
         {{"1", "09:00:00.050", "2026-03-21", "N", "NULL"}}},
        // Roster types.
        {"INSERT INTO RosterType (idRosterType, idBusinessUnit, Name, Description, DateBegin, TimeBegin, "
         "DateEnd, "
         "TimeEnd, DurationRosterSlot, SlackBetweenRosters, LimitHours, LimitHoursBegin, LimitHoursEnd, "
         "ConstrainResources)\r\nVALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, CONVERT(TIME, ?), CONVERT(TIME, "
         "?), ?)",
         {Int(3), null, Text("Weekends"), null, Stamp(2026, 3, 9), Stamp(1899, 12, 30, 8), null, null, null,
          null, Text("N"), null, null, Text("N")},
         "SELECT Name, DateBegin, TimeBegin, ConstrainResources FROM RosterType WHERE idRosterType = 3",
         {{"Weekends", "2026-03-09", "08:00:00", "N"}}},
        {"UPDATE RosterType\r\nSET Name = ?, Description = ?, DateBegin = ?, TimeBegin = ?, DateEnd = ?, "
         "TimeEnd = "
         "?, DurationRosterSlot = ?, SlackBetweenRosters = ?, idBusinessUnit = ?, LimitHours = ?, "
         "LimitHoursBegin "
         "= CONVERT(TIME, ?), LimitHoursEnd = CONVERT(TIME, ?), ConstrainResources = ?\r\nWHERE idRosterType "
         "= ?",
         {Text("Weekend"), Text("Sat and Sun"), Stamp(2026, 3, 14), Stamp(1899, 12, 30, 7),
          Stamp(2026, 12, 31), Stamp(1899, 12, 30, 23, 59), Int(30), Int(0), Int(2), Text("Y"),
          Stamp(1899, 12, 30, 6), Stamp(1899, 12, 30, 18), Text("Y"), Int(3)},
         "SELECT Name, DateEnd, TimeEnd, idBusinessUnit, LimitHoursEnd FROM RosterType WHERE idRosterType = "
         "3",
         {{"Weekend", "2026-12-31", "23:59:00", "2", "18:00:00"}}},
        // Slots, "Row" among their columns.
        {"INSERT INTO RosterSlot (idRosterSlot, idRoster, idResourceAllocationType, "
         "idResourceAllocationStatus, "
         "idStandInReasonType, idResource_Rostered, idResource_StandIn, DateBegin, TimeBegin, DateEnd, "
         "TimeEnd, "
         "Rosterable, Row)\r\nVALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
         {Int(11), Int(4), Int(1), null, null, Int(1), null, Stamp(2026, 3, 16, 8), Stamp(1899, 12, 30, 8),
          Stamp(2026, 3, 16), Stamp(1899, 12, 30, 16), null, null},
         "SELECT idRoster, DateBegin, TimeBegin, TimeEnd, Row FROM RosterSlot WHERE idRosterSlot = 11",
         {{"4", "2026-03-16", "08:00:00", "16:00:00", "NULL"}}},
        {"UPDATE RosterSlot\r\nSET idRoster = ?, idResourceAllocationType = ?, idResourceAllocationStatus = "
         "?, "
         "idStandInReasonType = ?, idResource_Rostered = ?, idResource_StandIn = ?, DateBegin = ?, TimeBegin "
         "= ?, "
         "DateEnd = ?, TimeEnd = ?, Rosterable = ?, Row = ?\r\nWHERE idRosterSlot = ?",
         {Int(4), null, Int(1), null, Int(3), Int(1), Stamp(2026, 3, 17), Stamp(1899, 12, 30, 9),
          Stamp(2026, 3, 17), Stamp(1899, 12, 30, 17), Text("Y"), Int(2), Int(11)},
         "SELECT idResource_Rostered, idResource_StandIn, DateBegin, Rosterable, Row FROM RosterSlot WHERE "
         "idRosterSlot = 11",
         {{"3", "1", "2026-03-17", "Y", "2"}}},
        {"DELETE FROM RosterSlot WHERE idRosterSlot = ?",
         {Int(11)},
         "SELECT COUNT(*) FROM RosterSlot WHERE idRoster = 4",
         {{"0"}}},
        // Deleting a roster takes its slots with it.
        {"DELETE FROM Roster WHERE idRoster = ?",
         {Int(1)},
         "SELECT COUNT(*) FROM RosterSlot WHERE idRoster = 1",
         {{"0"}}},
        // Resources: person, asset, resource row, constraints.
        {"INSERT INTO Person (idPerson, NameFamily, NameFirstGiven, NameSecondGiven, Identifier, "
         "DateBeginEmployment, DateEndEmployment, PhHome, PhWork, PhMobile, FxHome)\r\nVALUES (?, ?, ?, ?, "
         "?, ?, ?, "
         "?, ?, ?, ?)",
         {Int(3), Text("Brown"), Text("Cleo"), null, null, Stamp(2026, 1, 1, 23, 59), null, Text("555 1234"),
          null, null, null},
         "SELECT NameFamily, DateBeginEmployment, PhHome FROM Person WHERE idPerson = 3",
         {{"Brown", "2026-01-01", "555 1234"}}},
        {"INSERT INTO RosterResource (idRosterResource, idResourceType, idBusinessUnit, idAsset, idPerson, "
         "Rate, "
         "RateScale)\r\nVALUES (?, ?, ?, ?, ?, ?, ?)",
         {Int(6), null, Int(1), null, Int(3), Value::FromDouble(31.25), Int(1)},
         "SELECT idPerson, Rate, RateScale FROM RosterResource WHERE idRosterResource = 6",
         {{"3", "31.25", "1"}}},
        {"UPDATE Person\r\nSET NameFamily = ?, NameFirstGiven = ?, NameSecondGiven = ?, Identifier = ?, "
         "DateBeginEmployment = ?, DateEndEmployment = ?, PhHome = ?, PhWork = ?, PhMobile = ?, FxHome = "
         "?\r\nWHERE "
         "idPerson = ?",
         {Text("Brown"), Text("Cleo"), Text("Ann"), Text("P3"), Stamp(2026, 1, 2), Stamp(2026, 12, 31), null,
          null, null, null, Int(3)},
         "SELECT NameSecondGiven, Identifier, DateEndEmployment, PhHome FROM Person WHERE idPerson = 3",
         {{"Ann", "P3", "2026-12-31", "NULL"}}},
        {"INSERT INTO ResourceConstraint (idResourceConstraint, idRosterResource, idResourceConstraintType, "
         "DateBegin, TimeBegin, DateEnd, TimeEnd)\r\nVALUES (?, ?, ?, ?, ?, ?, ?)",
         {Int(4), Int(6), null, Stamp(2026, 3, 12), Stamp(1899, 12, 30), Stamp(2026, 3, 13),
          Stamp(1899, 12, 30)},
         "SELECT idResourceConstraintType, DateBegin, TimeEnd FROM ResourceConstraint WHERE "
         "idResourceConstraint = 4",
         {{"NULL", "2026-03-12", "00:00:00"}}},
        {"UPDATE ResourceConstraint\r\nSET idRosterResource = ?, idResourceConstraintType = ?, DateBegin = "
         "?, "
         "TimeBegin = ?, DateEnd = ?, TimeEnd = ?\r\nWHERE idResourceConstraint = ?",
         {Int(6), Int(1), Stamp(2026, 3, 12), Stamp(1899, 12, 30, 6), Stamp(2026, 3, 13), Stamp(1899, 12, 30),
          Int(4)},
         "SELECT idResourceConstraintType, TimeBegin FROM ResourceConstraint WHERE idResourceConstraint = 4",
         {{"1", "06:00:00"}}},
        {"DELETE FROM ResourceConstraint WHERE idResourceConstraint = ?",
         {Int(4)},
         "SELECT COUNT(*) FROM ResourceConstraint",
         {{"3"}}},
        {"UPDATE RosterResource\r\nSET idResourceType = ?, idBusinessUnit = ?, idAsset = ?, idPerson = ?, "
         "Rate = ?, "
         "RateScale = ?\r\nWHERE idRosterResource = ?",
         {Int(1), null, null, Int(3), null, null, Int(6)},
         "SELECT idResourceType, idBusinessUnit, Rate FROM RosterResource WHERE idRosterResource = 6",
         {{"1", "NULL", "NULL"}}},
        {"DELETE FROM RosterResource WHERE idRosterResource = ?",
         {Int(6)},
         "SELECT COUNT(*) FROM RosterResource WHERE idPerson = 3",
         {{"0"}}},
        {"DELETE FROM Person WHERE idPerson = ?", {Int(3)}, "SELECT COUNT(*) FROM Person", {{"2"}}},
        {"INSERT INTO Asset (idAsset, Name, Identifier, DateAcquisition, DateDisposal)\r\nVALUES (?, ?, ?, "
         "?, ?)",
         {Int(3), Text("Tug"), null, Stamp(2026, 2, 1), null},
         "SELECT Name, DateAcquisition FROM Asset WHERE "
         "idAsset = 3",
         {{"Tug", "2026-02-01"}}},
        {"UPDATE Asset\r\nSET Name = ?, Identifier = ?, DateAcquisition = ?, DateDisposal = ?\r\nWHERE "
         "idAsset = ?",
         {Text("Tug 2"), Text("A3"), null, Stamp(2027, 1, 1), Int(3)},
         "SELECT Name, Identifier, DateAcquisition, DateDisposal FROM Asset WHERE idAsset = 3",
         {{"Tug 2", "A3", "NULL", "2027-01-01"}}},
        {"DELETE FROM Asset WHERE idAsset = ?", {Int(3)}, "SELECT COUNT(*) FROM Asset", {{"2"}}},
        // Workgroups: deleting one leaves its resources and roster types without a workgroup.
        {"INSERT INTO BusinessUnit (idBusinessUnit, idBusinessUnitType, Name, Description)\r\nVALUES (?, ?, "
         "?, ?)",
         {Int(3), null, Text("East"), null},
         "SELECT Name, idBusinessUnitType FROM BusinessUnit WHERE "
         "idBusinessUnit = 3",
         {{"East", "NULL"}}},
        {"UPDATE BusinessUnit\r\nSET Name = ?, Description = ?, idBusinessUnitType = ?\r\nWHERE "
         "idBusinessUnit = ?",
         {Text("East side"), Text("Docks"), Int(1), Int(3)},
         "SELECT Name, Description, idBusinessUnitType FROM BusinessUnit WHERE idBusinessUnit = 3",
         {{"East side", "Docks", "1"}}},
        {"DELETE FROM BusinessUnit WHERE idBusinessUnit = ?",
         {Int(1)},
         "SELECT idRosterResource FROM RosterResource WHERE idBusinessUnit IS NULL ORDER BY 1",
         {{"1"}, {"3"}, {"4"}, {"5"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        // The statement and its check share one connection, so the check sees the change at once.
        // The trace above prints the SQL of the failing case, because one loop serves all of them.
        Execute(*app, c.sql, c.parameters);
        EXPECT_EQ(Run(c.check), c.rows);
    }
    // Deleting a roster type takes its rosters; a resource with constraints cannot go.
    Execute(*app, "DELETE FROM RosterType WHERE idRosterType = ?", {Int(1)});
    // Roster 1 was already deleted by a case above, so what goes here is roster 3, the other one
    // of type 1. Rosters 2 and 4 are of type 2 and stay.
    EXPECT_EQ(Run("SELECT idRoster FROM Roster ORDER BY 1"), (Rows{{"2"}, {"4"}}));
    // By now the slots that named resource 2 are gone: slot 5 went with roster 1 and slot 8 with
    // roster 3. What still refers to it is constraint 1, so the refusal comes from the constraint
    // and not from a slot.
    const Failure restricted =
        ExecuteFailure(*app, "DELETE FROM RosterResource WHERE idRosterResource = ?", {Int(2)});
    EXPECT_EQ(restricted.nativeCode, -198);
    // The text is compared as well as the code, because both reach the application, and the
    // message has to name the table of the row that is still in use.
    EXPECT_EQ(restricted.message,
              "Primary key for row in table 'RosterResource' is referenced in another table");
}

// The reference-data tree over the seven tables and its write templates.
TEST_F(ApplicationStatementsTest, ReferenceDataTree) {
    const auto columns = ColumnsOf(ReferenceTree());
    ASSERT_EQ(columns.size(), 6u);
    EXPECT_EQ(columns[0].name, "TreeId");
    EXPECT_EQ(columns[0].type, SqlType::VarChar);
    // This column holds the number of the table a node belongs to, from 1 to 7, and is described
    // as an integer, while the Id beside it takes the numeric type of the key columns although the
    // table nodes give NULL there.
    EXPECT_EQ(columns[2].type, SqlType::Integer);
    EXPECT_EQ(columns[3].name, "Id");
    EXPECT_EQ(columns[3].type, SqlType::Numeric);
    EXPECT_EQ(columns[4].type, SqlType::Char);
    EXPECT_EQ(columns[5].size, 120);
    // A table node has its number as TreeId and ROOT as parent; a row below it joins the table
    // number and its id, so id 2 of table 2 becomes "2:2". Within a table the node itself comes
    // first and its rows follow by name, not by id: Boat with id 2 stands before Crew with id 1.
    // The nodes have an empty description, while rows without one have NULL.
    EXPECT_EQ(Run(ReferenceTree()), (Rows{{"1", "ROOT", "1", "NULL", "Workgroup Type", ""},
                                          {"1:1", "1", "1", "1", "Harbour", "NULL"},
                                          {"2", "ROOT", "2", "NULL", "Resource Type", ""},
                                          {"2:2", "2", "2", "2", "Boat", "NULL"},
                                          {"2:1", "2", "2", "1", "Crew", "People"},
                                          {"3", "ROOT", "3", "NULL", "Resource Allocation Type", ""},
                                          {"3:1", "3", "3", "1", "Regular", "NULL"},
                                          {"4", "ROOT", "4", "NULL", "Alternate Resource Reason Type", ""},
                                          {"4:1", "4", "4", "1", "Leave", "NULL"},
                                          {"5", "ROOT", "5", "NULL", "Roster Status", ""},
                                          {"5:1", "5", "5", "1", "Draft", "Not final"},
                                          {"6", "ROOT", "6", "NULL", "Resource Allocation Status", ""},
                                          {"6:1", "6", "6", "1", "Confirmed", "NULL"},
                                          {"7", "ROOT", "7", "NULL", "Resource Constraint Type", ""},
                                          {"7:1", "7", "7", "1", "Maintenance", "NULL"}}));

    // The write templates expanded for table 5.
    Execute(*app, "INSERT INTO RosterStatus (idRosterStatus, Name, Description) VALUES (?, ?, ?)",
            {Int(12), Text("Final"), Value()});
    // The key is the last marker in this template, unlike in the insert, where it is the first, so
    // the same values are bound in a different order.
    Execute(*app, "UPDATE RosterStatus SET Name = ?, Description = ? WHERE (idRosterStatus = ?)",
            {Text("Final"), Text("Published"), Int(12)});
    EXPECT_EQ(Run("SELECT * FROM RosterStatus WHERE idRosterStatus = 12"),
              (Rows{{"12", "Final", "Published"}}));
    // Deleting a status used by rosters empties their status; a constraint type in use cannot go.
    Execute(*app, "DELETE FROM RosterStatus WHERE (idRosterStatus = ?)", {Int(1)});
    // Rosters 2 and 3 had status 1 and lose it, and roster 1 never had one, which makes three.
    EXPECT_EQ(Run("SELECT COUNT(*) FROM Roster WHERE idRosterStatus IS NULL"), (Rows{{"3"}}));
    // Constraints 1 and 3 use this type, so the delete has to be refused, whereas the status above
    // could go: the two references follow different delete rules.
    EXPECT_EQ(ExecuteFailure(*app, "DELETE FROM ResourceConstraintType WHERE (idResourceConstraintType = ?)",
                             {Int(1)})
                  .nativeCode,
              -198);
    // Empty tables leave the seven table nodes.
    for (const char* table : {"BusinessUnitType", "ResourceType", "ResourceAllocationType",
                              "StandInReasonType", "RosterStatus", "ResourceAllocationStatus"})
        Execute(*app, std::string("DELETE FROM ") + table);
    // The constraints have to go first, because a constraint type in use cannot be deleted, as
    // checked above. That is also why this table is not in the loop.
    Execute(*app, "DELETE FROM ResourceConstraint");
    Execute(*app, "DELETE FROM ResourceConstraintType");
    const Rows nodes = Run(ReferenceTree());
    // The count must hold before the fourth node is read, and it shows that each table node comes
    // from the query itself and not from the table's rows.
    ASSERT_EQ(nodes.size(), 7u);
    EXPECT_EQ(nodes[3],
              (std::vector<std::string>{"4", "ROOT", "4", "NULL", "Alternate Resource Reason Type", ""}));
}

// The resources module: its list, the constraints of one resource and its working statements.
TEST_F(ApplicationStatementsTest, ResourceModuleQueries) {
    const auto columns = ColumnsOf(ResourceSelect());
    ASSERT_EQ(columns.size(), 21u);
    EXPECT_EQ(columns[1].name, "idResourceType");
    EXPECT_EQ(columns[1].type, SqlType::Numeric);
    EXPECT_EQ(columns[4].type, SqlType::Char);
    EXPECT_EQ(columns[5].name, "Rate");
    EXPECT_EQ(columns[5].type, SqlType::Numeric);
    // Rate is described with four decimal places, yet its values are shown without trailing zeros:
    // 12.5 and 20 in the rows below.
    EXPECT_EQ(columns[5].decimalDigits, 4);
    EXPECT_EQ(columns[6].type, SqlType::Integer);
    Rows rows;
    for (const auto& row : Run(ResourceSelect()))
        rows.push_back({row[0], row[1], row[2], row[4], row[5], row[7], row[11], row[20]});
    // A missing resource type or workgroup comes out as 0, while a missing rate stays NULL. Each
    // resource fills either the person's columns or the asset's, and SubClass tells which.
    // Resource 5 has neither, and it still appears, with an empty SubClass.
    EXPECT_EQ(Sorted(rows), (Rows{{"1", "1", "1", "P1", "12.5", "NULL", "Smith", "Person"},
                                  {"2", "2", "2", "A1", "NULL", "Crane", "NULL", "Asset"},
                                  {"3", "1", "1", "P2", "20", "NULL", "Jones", "Person"},
                                  {"4", "0", "0", "A2", "NULL", "Barge", "NULL", "Asset"},
                                  {"5", "0", "0", "NULL", "NULL", "NULL", "NULL", ""}}));

    const std::string constraints =
        "SELECT idResourceConstraint, idRosterResource, COALESCE(idResourceConstraintType, 0) AS "
        "idResourceConstraintType, DateBegin, TimeBegin, DateEnd, TimeEnd\r\nFROM "
        "ResourceConstraint\r\nWHERE "
        "(idRosterResource = ?)\r\nORDER BY DateBegin, TimeBegin";
    // Constraint 2 was stored without a type, and COALESCE turns that into the 0 of the "(none)"
    // row in the lookup list, so the list can find an entry for it.
    EXPECT_EQ(Run(constraints, {Int(1)}),
              (Rows{{"2", "1", "0", "2026-03-04", "00:00:00", "2026-03-04", "12:00:00"}}));
    // A NULL id, as for a resource not yet saved, gives no rows and no error.
    EXPECT_EQ(Run(constraints, {Value()}), Rows{});

    struct Case {
        std::string sql;
        std::vector<Value> parameters;
        Rows rows;
    };
    // Slots count for a resource whether it is rostered or the alternate. Smith's range starts
    // with slot 1 on 2 March at 22:00 and ends with slot 2 on 5 March at 02:00; resource 3 is
    // counted twice, for slot 9 and as the alternate of slot 2. The name checks must ignore letter
    // case, so "jones" and "BOB" find Jones. Excluding person 2 makes the same search give 0, so a
    // person is not a duplicate of itself.
    const Case cases[] = {
        {Fill("SELECT MIN(DateBegin + TimeBegin) AS DTMin, MAX(DateEnd + TimeEnd) AS DTMax FROM RosterSlot "
              "WHERE "
              "(idResource_Rostered = %d) OR (idResource_StandIn = %d)",
              {1, 1}),
         {},
         {{"2026-03-02 22:00:00", "2026-03-05 02:00:00"}}},
        {Fill("SELECT COUNT(*) FROM RosterSlot WHERE (idResource_Rostered = %d) OR (idResource_StandIn = %d)",
              {3, 3}),
         {},
         {{"2"}}},
        {"SELECT COUNT(*) FROM Person\r\nWHERE (NameFamily = ?)\r\nAND (NameFirstGiven = ?)\r\nAND "
         "(NameSecondGiven "
         "IS NULL)\r\n",
         {Text("jones"), Text("BOB")},
         {{"1"}}},
        {"SELECT COUNT(*) FROM Person\r\nWHERE (NameFamily = ?)\r\nAND (NameFirstGiven = ?)\r\nAND "
         "(NameSecondGiven "
         "IS NULL)\r\n AND (idPerson <> ?)\r\n",
         {Text("Jones"), Text("Bob"), Int(2)},
         {{"0"}}},
        {"SELECT COUNT(*) FROM Person\r\nWHERE (NameFamily IS NULL)\r\nAND (NameFirstGiven IS NULL)\r\nAND "
         "(NameSecondGiven IS NULL)\r\n",
         {},
         {{"0"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(Run(c.sql, c.parameters), c.rows);
    }
    for (const char* table : {"Asset", "Person"}) {
        // The key column is named after the table with "id" in front, so one text serves both
        // tables: "Asset" gives "WHERE idAsset = 2".
        const std::string exists =
            std::string("SELECT COUNT(*) FROM ") + table + " WHERE id" + table + " = 2";
        EXPECT_EQ(Run(exists), (Rows{{"1"}}));
    }
    // No asset has the id 0, which the lists use where a value is missing, so looking it up must
    // give a count of 0.
    EXPECT_EQ(Run("SELECT COUNT(*) FROM Asset WHERE idAsset = 0"), (Rows{{"0"}}));
}

// The statements the ODBC layer makes itself: counting, rows written back by key, a table opened by name.
TEST_F(ApplicationStatementsTest, GeneratedStatements) {
    struct Case {
        std::string sql;
        std::vector<Value> parameters;
        Rows rows;
    };
    // The counting form wraps the conditions of the original query, including its short table
    // names and double spaces. The =* operators keep every row of RosterResource, so all five are
    // counted although none has both an asset and a person. Names in double quotes must be read as
    // identifiers, also for the column Row.
    const Case cases[] = {
        {"SELECT Count(*) FROM RosterSlot SLT WHERE (SLT.idRoster = ?) ", {Int(1)}, {{"7"}}},
        {"SELECT Count(*) FROM RosterResource RRS, Asset AST, Person PRS WHERE (AST.idAsset =* RRS.idAsset)  "
         " AND "
         "(PRS.idPerson =* RRS.idPerson) ",
         {},
         {{"5"}}},
        {"SELECT Count(*) FROM RosterType", {}, {{"2"}}},
        {"SELECT Count(*) FROM ResourceConstraint WHERE (idRosterResource = ?) ", {Value()}, {{"0"}}},
        {"SELECT * FROM SysVar", {}, {{"1.3"}}},
        {"SELECT * FROM \"RosterStatus\"", {}, {{"1", "Draft", "Not final"}}},
        {"SELECT idRosterSlot, \"Row\", Rosterable FROM RosterSlot WHERE idRosterSlot = ?",
         {Int(2)},
         {{"2", "2", "NULL"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(Run(c.sql, c.parameters), c.rows);
    }
    // Writing a slot row back by its key, every column a marker.
    Execute(*app,
            "INSERT INTO RosterSlot (idRosterSlot, idRoster, idResourceAllocationType, "
            "idResourceAllocationStatus, "
            "idStandInReasonType, idResource_Rostered, idResource_StandIn, DateBegin, TimeBegin, DateEnd, "
            "TimeEnd, "
            "Rosterable, Row) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
            {Int(20), Int(3), Value(), Value(), Value(), Int(2), Value(), Stamp(2026, 3, 10),
             Stamp(1899, 12, 30, 1), Stamp(2026, 3, 10), Stamp(1899, 12, 30, 5), Text("N"), Int(3)});
    // Every column is written back, the key too, so the id is bound twice: first as the new value
    // and again as the last marker, which finds the row. Of fourteen values, four differ from the
    // insert: the resource, the begin time, the Rosterable flag and Row.
    Execute(*app,
            "UPDATE RosterSlot SET idRosterSlot = ?, idRoster = ?, idResourceAllocationType = ?, "
            "idResourceAllocationStatus = ?, idStandInReasonType = ?, idResource_Rostered = ?, "
            "idResource_StandIn = "
            "?, DateBegin = ?, TimeBegin = ?, DateEnd = ?, TimeEnd = ?, Rosterable = ?, Row = ? WHERE "
            "idRosterSlot = ?",
            {Int(20), Int(3), Value(), Value(), Value(), Int(1), Value(), Stamp(2026, 3, 10),
             Stamp(1899, 12, 30, 2), Stamp(2026, 3, 10), Stamp(1899, 12, 30, 5), Text("Y"), Int(4), Int(20)});
    EXPECT_EQ(
        Run("SELECT idRosterSlot, idRoster, idResourceAllocationType, idResourceAllocationStatus, "
            "idStandInReasonType, idResource_Rostered, idResource_StandIn, DateBegin, TimeBegin, DateEnd, "
            "TimeEnd, Rosterable, Row FROM RosterSlot WHERE idRosterSlot = ?",
            {Int(20)}),
        (Rows{{"20", "3", "NULL", "NULL", "NULL", "1", "NULL", "2026-03-10", "02:00:00", "2026-03-10",
               "05:00:00", "Y", "4"}}));
    Execute(*app, "DELETE FROM RosterSlot WHERE idRosterSlot = ?", {Int(20)});
    // With slot 20 gone, slot 8 is the only one left in roster 3, so the delete took the row with
    // that key and no other.
    EXPECT_EQ(Run("SELECT Count(*) FROM RosterSlot WHERE idRoster = 3"), (Rows{{"1"}}));
    // This is only prepared and never run. Quoting the table and column names must not keep the
    // markers from taking the types of the columns they are set to or compared with.
    auto update = app->Prepare("UPDATE \"RosterSlot\" SET \"Row\" = ? WHERE \"idRosterSlot\" = ?");
    EXPECT_EQ(update->Parameters()[0].type, SqlType::Integer);
    EXPECT_EQ(update->Parameters()[1].type, SqlType::Numeric);
}

// The tables the import/export window knows, referenced ones first.
const char* const transferOrder[] = {"Asset",
                                     "BusinessUnitType",
                                     "BusinessUnit",
                                     "Person",
                                     "ResourceAllocationStatus",
                                     "ResourceAllocationType",
                                     "ResourceType",
                                     "RosterType",
                                     "RosterStatus",
                                     "RosterResource",
                                     "ResourceConstraintType",
                                     "ResourceConstraint",
                                     "Roster",
                                     "StandInReasonType",
                                     "RosterSlot",
                                     "SysVar",
                                     "TableId"};

// The eight lines of one transfer, the folder joined to the file name with a backslash.
std::string Transfer(bool load, const std::string& table, const std::string& folder, const char* delimiter,
                     bool quotes, bool escapes) {
    // The delimiter is put between the quotes as it is given. For a tab the caller passes the four
    // characters \x09, which the engine has to read as an escape; the statement itself contains no
    // tab.
    std::vector<std::string> lines = {(load ? "LOAD TABLE " : "UNLOAD TABLE ") + table,
                                      std::string(load ? "FROM" : "TO") + " '" + folder + "\\" + table +
                                          ".txt'",
                                      "FORMAT ASCII",
                                      std::string("DELIMITED BY '") + delimiter + "'",
                                      std::string("QUOTES ") + (quotes ? "ON" : "OFF"),
                                      std::string("ESCAPES ") + (escapes ? "ON" : "OFF")};
    // ORDER is an option of the export only, so an unload statement has eight lines and a load
    // statement seven. It has to stand before the line with the escape character, which closes
    // both forms.
    if (!load) lines.push_back("ORDER ON");
    lines.push_back("ESCAPE CHARACTER '\\'");
    return Lines(lines);
}

// Export of every table and import into a new file of the same schema, in the window's order.
TEST_F(ApplicationStatementsTest, ImportExportRoundTrip) {
    // This row is chosen to be hard to transfer. Its name holds a semicolon and a tab, so each run
    // below meets its own delimiter inside a value, and its text holds a line break and single
    // quotes. Registry and TableId are empty in the fixture world, so without these two inserts
    // their round trip would prove nothing.
    Execute(*app, "INSERT INTO Registry VALUES (?, ?)", {Text("a;b\tc"), Text("line\nbreak 'quoted'")});
    Execute(*app, "INSERT INTO TableId VALUES ('Roster', 4)");
    const std::string exported = (folder.Path() / "export").string();
    std::filesystem::create_directories(exported);
    struct Options {
        const char* delimiter;
        bool quotes, escapes;
    };
    // The second run has quoting turned off, so only the escapes can tell a semicolon inside a
    // value from one between two columns. Both runs export to the same file names, so the second
    // one writes over the files of the first.
    for (const Options& options : {Options{"\\x09", true, true}, Options{";", false, true}}) {
        SCOPED_TRACE(options.delimiter);
        // Each run loads into a new database of its own, copy1.db or copy2.db, so no row of the
        // first run can hide a gap in the second.
        const auto copy = folder.Path() / (std::string("copy") + (options.quotes ? "1" : "2") + ".db");
        auto target = CreateApplicationDatabase(copy);
        // The creation batch has already written a version row. The import brings the exported
        // one, so without this delete the target would end up with two rows and the comparison
        // would fail.
        Execute(*target, "DELETE FROM SysVar");
        std::vector<std::string> tables(std::begin(transferOrder), std::end(transferOrder));
        // Registry is not among the tables the window knows and is added here, so that its
        // difficult texts are covered as well.
        tables.push_back("Registry");
        for (const std::string& table : tables) {
            SCOPED_TRACE(table);
            Execute(*app,
                    Transfer(false, table, exported, options.delimiter, options.quotes, options.escapes));
            // The loads run in the order of the list so that the rows a table refers to are
            // already in the target, such as RosterResource before RosterSlot. Each table is
            // exported and loaded before the next one begins.
            Execute(*target,
                    Transfer(true, table, exported, options.delimiter, options.quotes, options.escapes));
            // Both sides are sorted by their first column and then compared in full, so a lost
            // row, a changed text or an empty value that turned into NULL would show.
            EXPECT_EQ(Query(*target, "SELECT * FROM " + table + " ORDER BY 1"),
                      Run("SELECT * FROM " + table + " ORDER BY 1"));
        }
    }
}

// A backup through the administrator login copies the committed data into a folder.
TEST_F(ApplicationStatementsTest, BackupThroughTheAdministratorLogin) {
    auto dba = Connect(file, "dba", "wqz");
    const std::string backup = (folder.Path() / "backup").string();
    Execute(*dba, "BACKUP DATABASE DIRECTORY '" + backup + "'");
    // The copy keeps the file name of the database, and it opens with the application login, so
    // logins and rights are part of the backup as well as the rows.
    auto copy = Connect(std::filesystem::path(backup) / "roster.db", "tavrolink", "quillnest");
    EXPECT_EQ(Query(*copy, "SELECT COUNT(*) FROM RosterSlot"), (Rows{{"10"}}));
}

// The version check and the upgrade as the main data module runs them after connecting.
std::string SchemaVersion(Connection& app) {
    // The oldest files have no version table, and asking them for a version would be an error, so
    // the catalog is consulted first. A table that exists but holds no row also counts as "1.0".
    if (app.Tables("tavrolink", "SysVar", true, false).empty()) return "1.0";
    const Rows rows = Query(app, Lines({"SELECT SchemaVersion", "FROM SysVar"}));
    return rows.empty() ? "1.0" : rows.front().front();
}

void RunStep(Connection& app, const std::string& step) {
    // With auto-commit off, a step takes effect as a whole or not at all, so a failure halfway
    // cannot leave a file between two versions. The setting is not switched back: later statements
    // on the same connection run in an open transaction until someone commits.
    app.SetAutoCommit(false);
    try {
        Execute(app, step);
        app.Commit();
    } catch (...) {
        app.Rollback();
        // The bare throw passes on the original exception after the rollback, so the caller still
        // sees the engine's own error.
        throw;
    }
}

void UpgradeSchema(Connection& app) {
    // This has to come first, because the steps that follow depend on the version, and
    // SchemaVersion reads that from this table.
    if (app.Tables("tavrolink", "SysVar", true, false).empty()) RunStep(app, CreateSysVarStep());
    const std::vector<std::string> steps = UpgradeSteps();
    const char* const from[] = {"1.0", "1.1", "1.2"};
    // The version is read again before every step, so each step that has run makes the next one
    // apply. A 1.0 file goes through all three, a 1.2 file only through the last, and a 1.3 file
    // matches nothing. The two lists run in parallel, so a new step also needs its starting
    // version in the array.
    for (std::size_t i = 0; i < steps.size(); ++i)
        if (SchemaVersion(app) == from[i]) RunStep(app, steps[i]);
}

// Files made by versions 1.0 (with and without SysVar), 1.1 and 1.2 come out as a new 1.3 file would be.
TEST(ApplicationUpgrade, EarlierFilesReachTheNewSchema) {
    TempFolder folder;
    auto reference = CreateApplicationDatabase(folder.Path() / "new.db");
    // This turns the whole schema into comparable rows: table, position, name, type, size and
    // whether NULL is allowed. The position is included, so a column added by an upgrade must
    // stand in the same place as in a new file. Sorting takes out the order in which the catalog
    // lists the tables.
    auto describe = [](Connection& connection) {
        Rows columns;
        for (const ColumnEntry& entry : connection.Columns("tavrolink", "%", "%"))
            columns.push_back({entry.table, std::to_string(entry.ordinal), entry.column.name,
                               entry.column.typeName, std::to_string(entry.column.size),
                               entry.column.nullable ? "null" : "not null"});
        std::sort(columns.begin(), columns.end());
        return columns;
    };
    const Rows expected = describe(*reference);
    for (const char* version : {"1.0 without SysVar", "1.0", "1.1", "1.2"}) {
        SCOPED_TRACE(version);
        // The version texts serve as test names and one of them contains spaces, so the file name
        // is built from a hash of the text. Each version gets a file of its own in the same
        // folder.
        const auto file =
            folder.Path() / (std::string("v") + std::to_string(std::hash<std::string>{}(version)) + ".db");
        auto app = CreateApplicationDatabase(file, EarlierSchema(version));
        // Only the first three characters are compared, so "1.0 without SysVar" also expects
        // "1.0", the answer given for a missing version table.
        EXPECT_EQ(SchemaVersion(*app), std::string(version).substr(0, 3));
        // These rows go in before the upgrade, so that the steps have to deal with existing data.
        // They name only columns that every earlier version has.
        Execute(*app, "INSERT INTO RosterType (idRosterType, Name, DateBegin, TimeBegin) VALUES (1, 'Days', "
                      "'2026-03-02', '08:00')");
        Execute(*app, "INSERT INTO RosterResource (idRosterResource) VALUES (1)");
        Execute(*app,
                "INSERT INTO Roster (idRoster, idRosterType, DateBegin, TimeBegin, DateEnd, TimeEnd) VALUES "
                "(1, 1, '2026-03-02', '08:00', '2026-03-02', '17:00')");
        UpgradeSchema(*app);
        EXPECT_EQ(SchemaVersion(*app), "1.3");
        // Comparing with a file made by the current creation batch finds any difference between
        // the two ways to reach version 1.3, without listing the schema here.
        EXPECT_EQ(describe(*app), expected);
        // The row existed before the upgrade, so the value shows what a roster type from an
        // earlier file ends up with: "N". The rate columns of the old resource are left at NULL.
        EXPECT_EQ(Query(*app, "SELECT ConstrainResources FROM RosterType"), (Rows{{"N"}}));
        EXPECT_EQ(Query(*app, "SELECT Rate, RateScale FROM RosterResource"), (Rows{{"NULL", "NULL"}}));
        EXPECT_EQ(Query(*app, "SELECT table_name FROM sys.systable WHERE table_type = 'VIEW'"),
                  (Rows{{"vwResource"}}));
        EXPECT_EQ(app->ForeignKeys("", "", "tavrolink", "ResourceConstraint").size(), 2u);
        // The keys added by the upgrade act like those of a new file.
        Execute(*app,
                "INSERT INTO ResourceConstraint VALUES (1, 1, NULL, '2026-03-02', '00:00', '2026-03-03', "
                "'00:00')");
        // The constraint just inserted refers to resource 1, so its delete is refused with -198.
        // The next check goes the other way: inserting a constraint for resource 9, which does not
        // exist, gives -194.
        EXPECT_EQ(ExecuteFailure(*app, "DELETE FROM RosterResource").nativeCode, -198);
        EXPECT_EQ(ExecuteFailure(*app,
                                 "INSERT INTO ResourceConstraint VALUES (2, 9, NULL, '2026-03-02', '00:00', "
                                 "'2026-03-03', '00:00')")
                      .nativeCode,
                  -194);
        // A second connect runs no step.
        UpgradeSchema(*app);
        // The file is already at 1.3, so no starting version matches and the version table keeps
        // its single row; a step that ran again might have failed or added another.
        EXPECT_EQ(Query(*app, "SELECT COUNT(*) FROM SysVar"), (Rows{{"1"}}));
    }
}

// Each construct of the dialect on its own: the value, NULL operands and the type the column is described as.
TEST_F(ApplicationStatementsTest, DialectConstructs) {
    struct Case {
        std::string sql;
        Rows rows;
        // This is the described type of the first result column only, even where a case selects
        // several.
        SqlType type;
    };
    // Some expected values need a little arithmetic. Taking 0.000001 day, or 0.0864 seconds, from
    // 06:00:00 gives 05:59:59.9136, shown as .914. Roster 1 lasts 56 hours, which is 3360 minutes,
    // and 22:00 is minute 1320 of its day. DATEADD always gives a timestamp here, even when it
    // adds whole days to a date, whereas "+ 1" keeps the date type. In the union, the NULL
    // alternates of roster 1 match no resource.
    const Case cases[] = {
        // "+" on texts concatenates, NULL counting as empty; on numbers it adds; on dates it moves days.
        {"SELECT 'Roster:' + TRIM(STR(idRoster)) FROM Roster WHERE idRoster = 3",
         {{"Roster:3"}},
         SqlType::VarChar},
        {"SELECT NameSecondGiven + NameFamily FROM Person WHERE idPerson = 2", {{"Jones"}}, SqlType::VarChar},
        {"SELECT NameSecondGiven + NULL FROM Person WHERE idPerson = 2", {{""}}, SqlType::VarChar},
        {"SELECT NameFamily || ' ' || NameSecondGiven FROM Person WHERE idPerson = 2",
         {{"Jones "}},
         SqlType::VarChar},
        {"SELECT NextTableId + 1 FROM TableId", {}, SqlType::Numeric},
        {"SELECT DurationRosterSlot + NULL FROM RosterType WHERE idRosterType = 1",
         {{"NULL"}},
         SqlType::Integer},
        {"SELECT DateEnd + TimeEnd FROM Roster WHERE idRoster = 1",
         {{"2026-03-05 06:00:00"}},
         SqlType::TypeTimestamp},
        {"SELECT DateEnd + TimeEnd FROM RosterType WHERE idRosterType = 1",
         {{"NULL"}},
         SqlType::TypeTimestamp},
        {"SELECT DateEndEmployment + 1 FROM Person WHERE idPerson = 1", {{"2026-03-04"}}, SqlType::TypeDate},
        {"SELECT DateEndEmployment + 1 FROM Person WHERE idPerson = 2", {{"NULL"}}, SqlType::TypeDate},
        {"SELECT DateEnd + TimeEnd - 0.000001 FROM Roster WHERE idRoster = 1",
         {{"2026-03-05 05:59:59.914"}},
         SqlType::TypeTimestamp},
        {"SELECT DateEnd + TimeEnd - (DateBegin + TimeBegin) FROM Roster WHERE idRoster = 2",
         {{"4.375"}},
         SqlType::Double},
        // STR right-aligns in ten places; TRIM gives the digits.
        {"SELECT STR(idRoster), TRIM(STR(idRoster)), STR(NULL) FROM Roster WHERE idRoster = 2",
         {{"         2", "2", "NULL"}},
         SqlType::Char},
        {"SELECT LTRIM('  a '), RTRIM('  a '), TRIM(NULL) FROM SysVar",
         {{"a ", "  a", "NULL"}},
         SqlType::VarChar},
        {"SELECT COALESCE(idRosterStatus, 0) FROM Roster ORDER BY idRoster",
         {{"0"}, {"1"}, {"1"}},
         SqlType::Numeric},
        {"SELECT COALESCE(NULL, Name) FROM RosterType WHERE idRosterType = 2", {{"Days"}}, SqlType::Char},
        // Conversions and the date functions.
        {"SELECT CONVERT(TIME, DateBegin + TimeBegin) FROM Roster WHERE idRoster = 1",
         {{"22:00:00"}},
         SqlType::TypeTime},
        {"SELECT CONVERT(TIME, NULL) FROM SysVar", {{"NULL"}}, SqlType::TypeTime},
        {"SELECT CONVERT(MONEY, Rate) FROM RosterResource WHERE idRosterResource = 1",
         {{"12.5"}},
         SqlType::Numeric},
        {"SELECT CONVERT(CHAR(10), idRoster) FROM Roster WHERE idRoster = 2", {{"2"}}, SqlType::Char},
        {"SELECT DATE(DateEnd + TimeEnd) FROM Roster WHERE idRoster = 1",
         {{"2026-03-05"}},
         SqlType::TypeDate},
        {"SELECT DATETIME(DateBegin) FROM Roster WHERE idRoster = 1",
         {{"2026-03-02 00:00:00"}},
         SqlType::TypeTimestamp},
        {"SELECT DATETIME(NULL) FROM SysVar", {{"NULL"}}, SqlType::TypeTimestamp},
        {"SELECT MINUTES(TimeBegin), MINUTES(LimitHoursEnd) FROM Roster WHERE idRoster = 1",
         {{"1320", "360"}},
         SqlType::Integer},
        {"SELECT MINUTES(LimitHoursEnd) FROM Roster WHERE idRoster = 3", {{"NULL"}}, SqlType::Integer},
        {"SELECT DATEDIFF(MINUTE, DateBegin + TimeBegin, DateEnd + TimeEnd), DATEDIFF(HOUR, DateBegin, "
         "DateEnd), "
         "DATEDIFF(DAY, DateEnd, DateBegin) FROM Roster WHERE idRoster = 1",
         {{"3360", "72", "-3"}},
         SqlType::Integer},
        {"SELECT DATEADD(DAY, 1, DateEndEmployment), DATEADD(MINUTE, 90, DateEndEmployment) FROM Person "
         "WHERE "
         "idPerson = 1",
         {{"2026-03-04 00:00:00", "2026-03-03 01:30:00"}},
         SqlType::TypeTimestamp},
        {"SELECT DATEADD(DAY, 1, DateEndEmployment) FROM Person WHERE idPerson = 2",
         {{"NULL"}},
         SqlType::TypeTimestamp},
        // Aggregates keep their argument's type; on no rows they give NULL, COUNT gives 0.
        {"SELECT MIN(DateBegin), MAX(TimeBegin) FROM Roster",
         {{"2026-03-02", "22:00:00"}},
         SqlType::TypeDate},
        {"SELECT MAX(DateBegin + TimeBegin) FROM Roster WHERE idRoster = 99",
         {{"NULL"}},
         SqlType::TypeTimestamp},
        {"SELECT COUNT(*), SUM(Rate) FROM RosterResource WHERE idRosterResource = 99",
         {{"0", "NULL"}},
         SqlType::Integer},
        {"SELECT SUM(Rate), COUNT(Rate), COUNT(DISTINCT RateScale) FROM RosterResource",
         {{"32.5", "2", "2"}},
         SqlType::Double},
        // Conditions: the placeholder, BETWEEN, LIKE with a backslash, IS [NOT] NULL, <>, NOT, IN (a union).
        {"SELECT COUNT(*) FROM RosterSlot WHERE (7=7)", {{"10"}}, SqlType::Integer},
        {"SELECT idRosterSlot FROM RosterSlot WHERE (idRoster = 1) AND (7=7) AND NOT (Row IS NULL) ORDER BY "
         "1",
         {{"1"}, {"2"}},
         SqlType::Numeric},
        {"SELECT idRosterSlot FROM RosterSlot WHERE DateBegin + TimeBegin BETWEEN '2026-03-03' AND "
         "'2026-03-03 "
         "06:00' ORDER BY 1 DESC",
         {{"7"}, {"6"}},
         SqlType::Numeric},
        {"SELECT COUNT(*) FROM Registry WHERE Name LIKE '\\%'", {{"0"}}, SqlType::Integer},
        {"SELECT idRosterResource FROM RosterResource WHERE idRosterResource IN (SELECT idResource_Rostered "
         "FROM "
         "RosterSlot WHERE idRoster = 2 UNION SELECT idResource_StandIn FROM RosterSlot WHERE idRoster = 1) "
         "ORDER "
         "BY 1",
         {{"1"}, {"3"}, {"5"}},
         SqlType::Numeric},
        {"SELECT Name FROM RosterType WHERE LimitHours <> 'y' AND ConstrainResources = 'N'",
         {{"Days"}},
         SqlType::Char},
        // DISTINCT and UNION remove duplicates regardless of case; ORDER BY names, aliases and numbers.
        {"SELECT DISTINCT LimitHours FROM Roster ORDER BY LimitHours DESC", {{"Y"}, {"N"}}, SqlType::Char},
        {"SELECT 'y' AS Flag FROM SysVar UNION SELECT LimitHours FROM Roster ORDER BY Flag",
         {{"N"}, {"Y"}},
         SqlType::Char},
        {"SELECT Name N, idRosterType AS Id FROM RosterType ORDER BY Id DESC",
         {{"Days", "2"}, {"Nights", "1"}},
         SqlType::Char},
        {"SELECT R.idRoster FROM Roster R, RosterType T WHERE T.idRosterType = R.idRosterType AND T.Name = "
         "'NIGHTS' "
         "ORDER BY 1",
         {{"1"}, {"3"}},
         SqlType::Numeric},
        // Outer joins with =* and *=, and CASE.
        {"SELECT R.idRoster, S.Name FROM Roster R, RosterStatus S WHERE R.idRosterStatus *= S.idRosterStatus "
         "ORDER BY 1",
         {{"1", "NULL"}, {"2", "Draft"}, {"3", "Draft"}},
         SqlType::Numeric},
        {"SELECT CASE WHEN idAsset IS NULL THEN 'Person' ELSE 'Asset' END FROM RosterResource WHERE "
         "idRosterResource "
         "< 3 ORDER BY idRosterResource",
         {{"Person"}, {"Asset"}},
         SqlType::VarChar},
        {"SELECT CASE RateScale WHEN 1 THEN 'Hourly' WHEN 2 THEN 'Daily' END FROM RosterResource ORDER BY "
         "idRosterResource",
         {{"Hourly"}, {"NULL"}, {"Daily"}, {"NULL"}, {"NULL"}},
         SqlType::VarChar},
        {"SELECT IF RateScale = 2 THEN 'Daily' ELSE IF RateScale = 1 THEN 'Hourly' ENDIF ENDIF FROM "
         "RosterResource ORDER BY idRosterResource",
         {{"Hourly"}, {"NULL"}, {"Daily"}, {"NULL"}, {"NULL"}},
         SqlType::VarChar},
        // The reserved-looking column names of the schema.
        {"SELECT Row, Name, Value FROM RosterSlot, Registry WHERE idRosterSlot = 1", {}, SqlType::Integer},
        {"SELECT V.Type, V.Name, S.Description FROM vwResource V, RosterStatus S WHERE V.idRosterResource = "
         "2",
         {{"Asset", "Crane", "Not final"}},
         SqlType::VarChar},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(Run(c.sql), c.rows);
        // The type is checked for every case, also for those without rows, such as the join with
        // the empty Registry table, so it cannot be derived from the values found.
        EXPECT_EQ(ColumnsOf(c.sql)[0].type, c.type);
    }
}

// Statements outside the dialect are refused before SQLite sees them.
TEST_F(ApplicationStatementsTest, BadInputIsRefused) {
    struct Case {
        const char* sql;
        int nativeCode;
        const char* message;
    };
    // Some of these would be valid for SQLite itself: LIMIT is part of its language and
    // sqlite_schema is its own catalog table. They must fail all the same, or a statement could
    // come to depend on the storage underneath. The codes tell the kinds apart: -131 for syntax,
    // -141 for an unknown table, -143 for a column, -157 for operand types and -265 for a
    // function.
    const Case cases[] = {
        {"SELECT Name + 1 FROM RosterType", -157, "Cannot convert between the operand types of '+'"},
        {"SELECT NOSUCH(Name) FROM RosterType", -265, "Procedure 'NOSUCH' not found"},
        {"SELECT Name FROM RosterType WHERE", -131, "Syntax error near end of statement"},
        {"SELECT Name FROM RosterType LIMIT 1", -131, "Syntax error near 'LIMIT'"},
        {"SELECT CASE WHEN 1 = 1 THEN 'a' FROM SysVar", -131, "Syntax error near 'FROM'"},
        {"SELECT Name FROM sqlite_schema", -141, "Table 'sqlite_schema' not found"},
        {"SELECT NoColumn FROM RosterType", -143, "Column 'NoColumn' not found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        // The code and the text are checked separately, so a failure shows which of the two
        // changed. The text has to name the offending word, or the end of the statement where
        // nothing follows.
        const Failure failure = ExecuteFailure(*app, c.sql);
        EXPECT_EQ(failure.nativeCode, c.nativeCode);
        EXPECT_EQ(failure.message, c.message);
    }
}

} // namespace
} // namespace vemra::test
