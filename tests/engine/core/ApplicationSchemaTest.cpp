// The application's database: created the way File > New creates it (utility database, login, grant,
// one schema batch as the application login), then used with the application's own statement forms.
#include "tests/engine/core/ApplicationSql.h"
#include "tests/engine/core/EngineFixture.h"

#include <gtest/gtest.h>

namespace vemra::test {
namespace {

using application::Batch;
using application::CreationBatch;

// Works with two connections to one file: db sets up the login, and app is the application's own
// connection, under which the schema is created and the statements run.
class ApplicationSchemaTest : public EngineTest {
protected:
    // The order matters: the login must exist before it can be granted anything or connect, and it
    // needs RESOURCE authority before it can create tables.
    void SetUp() override {
        EngineTest::SetUp();
        auto login = db->Prepare("sp_addlogin ?, ?");
        login->Bind(0, Value::FromText("tavrolink"));
        login->Bind(1, Value::FromText("quillnest"));
        login->Execute();
        Execute(*db, "GRANT RESOURCE TO tavrolink");
        app = Connect(file, "tavrolink", "quillnest");
        // With autocommit off, a test can roll back a failed batch as a whole. It also means that
        // the schema becomes visible to db, and survives a later Rollback, only through the Commit
        // below.
        app->SetAutoCommit(false);
        Execute(*app, CreationBatch());
        app->Commit();
    }
    std::unique_ptr<Connection> app;
};

TEST_F(ApplicationSchemaTest, CreationBatchBuildsTheSchemaOwnedByTheLogin) {
    // The last two arguments select tables and views, in that order: this call counts the tables
    // alone, the next one finds the view alone.
    const auto tables = app->Tables("tavrolink", "%", true, false);
    EXPECT_EQ(tables.size(), 18u);
    EXPECT_EQ(app->Tables("tavrolink", "vwResource", false, true).size(), 1u);
    // Asked through db, the other connection, so this also shows that the schema was committed.
    EXPECT_EQ(db->ForeignKeys("", "", "tavrolink", "RosterSlot").size(), 6u);
    EXPECT_EQ(Query(*app, "SELECT SchemaVersion FROM SysVar"), (Rows{{"1.3"}}));
    const auto columns = app->Columns("", "RosterType", "%");
    // An assertion that stops the test, because back() on an empty list would be undefined.
    ASSERT_EQ(columns.size(), 14u);
    // ConstrainResources stands last, which is also where the upgrade steps tested at the end of
    // this file put it with ALTER TABLE.
    EXPECT_EQ(columns.back().column.name, "ConstrainResources");
    // Running the batch again fails at once and leaves the file as it was.
    EXPECT_EQ(ExecuteFailure(*app, CreationBatch()).nativeCode, -110);
    app->Rollback();
    // Still one row: the repeated batch must not leave a second version row behind.
    EXPECT_EQ(Query(*app, "SELECT count(*) FROM SysVar"), (Rows{{"1"}}));
}

TEST_F(ApplicationSchemaTest, TheApplicationsStatementsRun) {
    // The id generator.
    auto next = app->Prepare("SELECT NextTableId\r\nFROM TableId\r\nWHERE (TableName = ?)");
    // The parameter is described before anything is bound or run. Its type and size can come only
    // from the column it is compared with, TableName.
    EXPECT_EQ(next->Parameters()[0].type, SqlType::Char);
    EXPECT_EQ(next->Parameters()[0].size, 30);
    next->Bind(0, Value::FromText("Roster"));
    next->Execute();
    // No counter exists for this table name yet, so the query succeeds with no row, and the insert
    // below creates the counter.
    EXPECT_FALSE(next->Step());
    Execute(*app, "INSERT INTO TableId (TableName, NextTableId)\r\nVALUES (?, 2)",
            {Value::FromText("Roster")});
    // Starts at 2 and becomes 3. The name is written as Roster, roster and ROSTER in the three
    // statements, so the match has to ignore case each time.
    Execute(*app, "UPDATE TableId\r\nSET NextTableId = NextTableId + 1\r\nWHERE (TableName = ?)",
            {Value::FromText("roster")});
    EXPECT_EQ(Query(*app, "SELECT NextTableId FROM TableId WHERE (TableName = 'ROSTER')"), (Rows{{"3"}}));

    // A duplicate reference name reads as the dialog expects it.
    Execute(*app, "INSERT INTO RosterStatus (idRosterStatus, Name) VALUES (1, 'Draft')");
    // 'DRAFT' collides with 'Draft' because the unique index ignores case as well. The key 2 is
    // new, so only the name can cause the failure.
    const Failure duplicate =
        ExecuteFailure(*app, "INSERT INTO RosterStatus (idRosterStatus, Name) VALUES (2, 'DRAFT')");
    EXPECT_EQ(duplicate.nativeCode, -196);
    EXPECT_EQ(duplicate.message,
              "Index 'RosterStatus UNIQUE (Name)' for table 'RosterStatus' would not be unique");

    // Rosters, their slots and the cascade from the roster type.
    Execute(*app,
            "INSERT INTO RosterType (idRosterType, Name, DateBegin, TimeBegin, ConstrainResources) "
            "VALUES (1, 'Nights', ?, ?, 'N')",
            {Value::FromTimestamp(46083.9), Value::FromTimestamp(46083.91666666)});
    // Dates are day numbers and times are fractions of a day: 46083 is 2026-03-02 and 22.0 / 24 is
    // 22:00, so the roster runs until 06:00 on 2026-03-03. The status and both limit hours are
    // left without a value, which the CONVERT calls must accept too.
    Execute(
        *app,
        "INSERT INTO Roster (idRoster, idRosterType, idRosterStatus, DateBegin, TimeBegin, DateEnd, TimeEnd, "
        "LimitHours, LimitHoursBegin, LimitHoursEnd) VALUES (?, ?, ?, ?, ?, ?, ?, ?, CONVERT(TIME, ?), "
        "CONVERT(TIME, ?))",
        {Value::FromInteger(1), Value::FromInteger(1), Value(), Value::FromDate(46083),
         Value::FromTime(22.0 / 24), Value::FromDate(46084), Value::FromTime(6.0 / 24), Value::FromText("N"),
         Value(), Value()});
    // The slot crosses midnight, so its end date is a day after its start. Row, a word with a
    // meaning of its own in some SQL dialects, must pass as a column name without quotes.
    Execute(*app,
            "INSERT INTO RosterSlot (idRosterSlot, idRoster, DateBegin, TimeBegin, DateEnd, TimeEnd, Row) "
            "VALUES (1, 1, '2026-03-02', '22:00', '2026-03-03', '02:00', 1)");
    // Adding a time to a date gives a timestamp, so MAX compares whole moments: 2026-03-03 plus
    // 06:00.
    EXPECT_EQ(Query(*app, "SELECT MAX(DateEnd + TimeEnd) FROM Roster WHERE (idRosterType = 1)"),
              (Rows{{"2026-03-03 06:00:00"}}));
    // STR pads its result with blanks on the left; without TRIM the key would read "Roster:",
    // blanks, then 1.
    EXPECT_EQ(Query(*app, "SELECT 'Roster:' + TRIM(STR(RST.idRoster)), RST.TimeBegin FROM Roster RST"),
              (Rows{{"Roster:1", "22:00:00"}}));
    // There is no roster 9, so the foreign key refuses the change. The message is compared word
    // for word, including the key's name.
    const Failure orphan = ExecuteFailure(*app, "UPDATE RosterSlot SET idRoster = 9 WHERE idRosterSlot = 1");
    EXPECT_EQ(orphan.nativeCode, -194);
    EXPECT_EQ(orphan.message,
              "No primary key value for foreign key 'fkRosterSlot_Roster' in table 'RosterSlot'");
    // The delete has to reach down two levels: type 1 takes roster 1 with it, and roster 1 takes
    // its slot.
    Execute(*app, "DELETE FROM RosterType WHERE idRosterType = 1");
    EXPECT_EQ(Query(*app, "SELECT count(*) FROM RosterSlot"), (Rows{{"0"}}));

    // The resource view.
    Execute(*app, "INSERT INTO Person (idPerson, NameFamily, NameFirstGiven, NameSecondGiven) VALUES (1, "
                  "'Smith', 'Anna', 'May')");
    Execute(*app, "INSERT INTO Asset (idAsset, Name) VALUES (1, 'Crane')");
    // A resource points either to a person or to an asset, and the view derives its Type and Name
    // from whichever is filled.
    Execute(*app, "INSERT INTO RosterResource (idRosterResource, idPerson) VALUES (1, 1)");
    Execute(*app, "INSERT INTO RosterResource (idRosterResource, idAsset) VALUES (2, 1)");
    // The person's name is put together as family name, first and second given name, with single
    // blanks between them.
    EXPECT_EQ(Query(*app, "SELECT Type, Name, PhHome FROM vwResource ORDER BY idRosterResource"),
              (Rows{{"Person", "Smith Anna May", "NULL"}, {"Asset", "Crane", "NULL"}}));
    // The view's column types must be known from preparing alone, although PhHome is Null in both
    // rows.
    auto view = app->Prepare("SELECT DateBegin, PhHome FROM vwResource");
    EXPECT_EQ(view->Columns()[0].type, SqlType::TypeDate);
    EXPECT_EQ(view->Columns()[1].type, SqlType::Char);

    // A resource with constraints cannot go; without, its slots lose it.
    Execute(
        *app,
        "INSERT INTO ResourceConstraint VALUES (1, 2, NULL, '2026-03-01', '00:00', '2026-03-02', '00:00')");
    // The constraint just inserted points to resource 2, so this delete must be refused, unlike
    // the cascading delete of the roster type above.
    const Failure referenced = ExecuteFailure(*app, "DELETE FROM RosterResource WHERE idRosterResource = 2");
    EXPECT_EQ(referenced.nativeCode, -198);
    EXPECT_EQ(referenced.message,
              "Primary key for row in table 'RosterResource' is referenced in another table");
    // The refused statements belong to this same transaction, and it must still be possible to
    // commit after them.
    app->Commit();
}

TEST_F(ApplicationSchemaTest, RosterValidationFindsEachKindOfError) {
    // Parents come before the rows that refer to them, since foreign keys are checked. Roster 1
    // runs from 2026-03-02 22:00 to 2026-03-05 06:00 and is limited to the hours 22:00 to 06:00.
    // The person leaves on 2026-03-03, the asset is acquired on 2026-03-04, and resource 3 is
    // neither person nor asset, so its slots can break only rules about the roster itself.
    const char* data[] = {
        "INSERT INTO RosterType (idRosterType, Name, DateBegin, TimeBegin) VALUES (1, 'Nights', "
        "'2026-03-02', '22:00')",
        "INSERT INTO Roster VALUES (1, 1, NULL, '2026-03-02', '22:00', '2026-03-05', '06:00', 'Y', '22:00', "
        "'06:00')",
        "INSERT INTO Person (idPerson, NameFamily, DateBeginEmployment, DateEndEmployment) "
        "VALUES (1, 'Smith', '2020-01-01', '2026-03-03')",
        "INSERT INTO Asset (idAsset, Name, DateAcquisition) VALUES (1, 'Crane', '2026-03-04')",
        "INSERT INTO RosterResource (idRosterResource, idPerson) VALUES (1, 1)",
        "INSERT INTO RosterResource (idRosterResource, idAsset) VALUES (2, 1)",
        "INSERT INTO RosterResource (idRosterResource) VALUES (3)",
        "INSERT INTO ResourceConstraintType (idResourceConstraintType, Name) VALUES (1, 'Maintenance')",
        "INSERT INTO ResourceConstraint VALUES (1, 2, 1, '2026-03-03', '00:00', '2026-03-03', '04:00')",
        "INSERT INTO RosterSlot (idRosterSlot, idRoster, idResource_Rostered, DateBegin, TimeBegin, DateEnd, "
        "TimeEnd) "
        "VALUES (1, 1, 1, '2026-03-02', '22:00', '2026-03-03', '06:00')",
        "INSERT INTO RosterSlot (idRosterSlot, idRoster, idResource_Rostered, DateBegin, TimeBegin, DateEnd, "
        "TimeEnd) "
        "VALUES (2, 1, 1, '2026-03-04', '22:00', '2026-03-05', '02:00')",
        "INSERT INTO RosterSlot (idRosterSlot, idRoster, idResource_Rostered, DateBegin, TimeBegin, DateEnd, "
        "TimeEnd) "
        "VALUES (3, 1, 3, '2026-03-06', '22:00', '2026-03-07', '02:00')",
        "INSERT INTO RosterSlot (idRosterSlot, idRoster, idResource_Rostered, DateBegin, TimeBegin, DateEnd, "
        "TimeEnd) "
        "VALUES (4, 1, 3, '2026-03-03', '12:00', '2026-03-03', '13:00')",
        "INSERT INTO RosterSlot (idRosterSlot, idRoster, idResource_Rostered, DateBegin, TimeBegin, DateEnd, "
        "TimeEnd) "
        "VALUES (5, 1, 2, '2026-03-02', '23:00', '2026-03-03', '01:00')",
        "INSERT INTO RosterSlot (idRosterSlot, idRoster, idResource_Rostered, DateBegin, TimeBegin, DateEnd, "
        "TimeEnd) "
        "VALUES (6, 1, 1, '2026-03-03', '05:00', '2026-03-03', '06:00')",
    };
    for (const char* statement : data)
        Execute(*app, statement);

    application::ValidationChecks checks;
    checks.standIn = false;
    // The rows above are not committed; the query sees them because it runs on the connection that
    // inserted them.
    auto statement = app->Prepare(application::RosterValidation(1, checks));
    const auto& columns = statement->Columns();
    // Stops the test on a different column count, because the checks below index the list up to
    // 26.
    ASSERT_EQ(columns.size(), 30u);
    EXPECT_EQ(columns[7].name, "DateBegin");
    // DateBegin must be described as a timestamp here, not as a plain date.
    EXPECT_EQ(columns[7].type, SqlType::TypeTimestamp);
    EXPECT_EQ(columns[11].type, SqlType::Char);
    EXPECT_EQ(columns[11].size, 30);
    EXPECT_EQ(columns[25].type, SqlType::Char);
    EXPECT_EQ(columns[26].type, SqlType::TypeTimestamp);
    statement->Execute();
    Rows errors;
    // Keeps three of the 30 columns: the slot, the number of the error and the name of the
    // constraint type. The rows are compared in the order they arrive, so the query itself must
    // sort them by slot and then by error.
    while (statement->Step())
        errors.push_back(
            {statement->Column(0).AsText(), statement->Column(5).AsText(), statement->Column(11).AsText()});
    // Errors without a constraint type carry 30 blanks, not Null, which is the full width of the
    // CHAR column checked above.
    const std::string blank(30, ' ');
    // Slot 3 lies after the roster's end and slot 4 at noon, outside the hours: error 1. Slots 1
    // and 6 overlap from 05:00 to 06:00 for the same person: error 3. Slot 2 comes after the
    // person has left: error 4. Slot 5 runs until 01:00 into maintenance that starts at 00:00,
    // error 2, and uses the asset before it is acquired, error 5. Slot 6 is expected under error 1
    // as well.
    EXPECT_EQ(errors, (Rows{{"1", "3", blank},
                            {"2", "4", blank},
                            {"3", "1", blank},
                            {"4", "1", blank},
                            {"5", "2", "Maintenance"},
                            {"5", "5", blank},
                            {"6", "1", blank},
                            {"6", "3", blank}}));
}

TEST_F(ApplicationSchemaTest, TreeQueriesOfReferenceDataAndRosters) {
    Execute(*app,
            "INSERT INTO RosterStatus (idRosterStatus, Name, Description) VALUES (1, 'Draft', 'Not final')");
    Execute(*app, "INSERT INTO ResourceType (idResourceType, Name) VALUES (2, 'Crew')");
    // Inserted after row 2 on purpose of order: the result must list Boat before Crew through
    // ORDER BY, not through the order of insertion.
    Execute(*app, "INSERT INTO ResourceType (idResourceType, Name) VALUES (1, 'Boat')");
    // The reference-data tree: a root row and the rows of each table ('#' the table's index, '$' its name,
    // '@' its caption), the root template without FROM.
    std::string tree;
    int index = 0;
    for (const char* table : {"RosterStatus", "ResourceType"}) {
        const std::string t = table, i = std::to_string(++index);
        // For the first table this gives a root row with TreeId '1' under 'ROOT', and for its row
        // with key 1 a child '1:1' under '1'. The index is used both as text, for the tree keys,
        // and as a number, for sorting.
        tree += "UNION\r\nSELECT '" + i + "' AS TreeId, 'ROOT' AS ParentTreeId, " + i +
                " AS TableIndex, NULL AS Id, '" + t + "' as Name, '' as Description\r\nUNION\r\nSELECT '" +
                i + ":' + TRIM(STR(id" + t + ")) AS TreeId, '" + i + "' AS ParentTreeId, " + i +
                " AS TableIndex, id" + t + " AS Id, Name, Description FROM " + t + "\r\n";
    }
    // Cuts the UNION in front of the first part. The sort goes by table, then by parent
    // descending, which puts 'ROOT' before the digits and so the root row above its children, then
    // by name.
    tree = tree.substr(std::string("UNION\r\n").size()) + "ORDER BY 3, 2 DESC, 5";
    auto statement = app->Prepare(tree);
    // The first SELECT of the union has only NULL in this column, so the type has to come from the
    // later parts.
    EXPECT_EQ(statement->Columns()[3].type, SqlType::Numeric);
    EXPECT_EQ(statement->Columns()[5].type, SqlType::Char);
    // Likewise the first part offers just '', and the width of 120 comes from the Description
    // columns.
    EXPECT_EQ(statement->Columns()[5].size, 120);
    EXPECT_EQ(Query(*app, tree), (Rows{{"1", "ROOT", "1", "NULL", "RosterStatus", ""},
                                       {"1:1", "1", "1", "1", "Draft", "Not final"},
                                       {"2", "ROOT", "2", "NULL", "ResourceType", ""},
                                       {"2:1", "2", "2", "1", "Boat", "NULL"},
                                       {"2:2", "2", "2", "2", "Crew", "NULL"}}));

    // The roster tree: rosters with their status through the outer join, then the roster types.
    Execute(*app, "INSERT INTO RosterType (idRosterType, Name, DateBegin, TimeBegin, DurationRosterSlot) "
                  "VALUES (1, 'Days', '2026-03-02', '08:00', 60)");
    // The roster gets no status, which is the case the outer join below exists for.
    Execute(*app, "INSERT INTO Roster (idRoster, idRosterType, DateBegin, TimeBegin, DateEnd, TimeEnd) "
                  "VALUES (1, 1, '2026-03-02', '08:00', '2026-03-02', '17:00')");
    // The operator =* is the old Transact-SQL outer join that keeps the rows of the table on its
    // right, here Roster. An ordinary join would drop the roster without a status. Both halves of
    // the union must supply the same 11 columns in the same order, so each fills what it lacks
    // with a constant such as 0 or ''.
    const char* rosters =
        "SELECT 'Roster' AS TableName, 'Roster:' + TRIM(STR(RST.idRoster)) AS TreeId,\r\n"
        "  'RosterType:' + TRIM(STR(RST.idRosterType)) AS ParentTreeId, STT.Name, '' AS Description,\r\n"
        "  COALESCE(RST.idRosterType, 0) AS idRosterType, COALESCE(RST.idRoster, 0) AS idRoster,\r\n"
        "  RST.DateBegin, RST.TimeBegin, 0 AS DurationRosterSlot, CONVERT(TIME, RST.LimitHoursBegin) AS "
        "LimitHoursBegin\r\n"
        "FROM Roster RST, RosterStatus STT, RosterType TYP\r\n"
        "WHERE (STT.idRosterStatus =* RST.idRosterStatus) AND (TYP.idRosterType = RST.idRosterType)\r\n"
        "UNION\r\n"
        "SELECT 'RosterType', 'RosterType:' + TRIM(STR(TYP.idRosterType)), 'ROOT', TYP.Name, "
        "TYP.Description,\r\n"
        "  COALESCE(TYP.idRosterType, 0), 0, TYP.DateBegin, TYP.TimeBegin, TYP.DurationRosterSlot, "
        "TYP.LimitHoursBegin\r\n"
        "FROM RosterType TYP\r\n"
        "ORDER BY 2";
    auto roster = app->Prepare(rosters);
    const auto& columns = roster->Columns();
    EXPECT_EQ(columns[3].type, SqlType::Char);
    EXPECT_EQ(columns[4].size, 120);
    EXPECT_EQ(columns[5].type, SqlType::Numeric);
    // The first half gives the constant 0 and the second an integer column; together they must
    // stay an integer.
    EXPECT_EQ(columns[9].type, SqlType::Integer);
    EXPECT_EQ(columns[10].type, SqlType::TypeTime);
    // The roster comes first because ':' sorts before the 'T' of 'RosterType:1'. Its Name is Null
    // for want of a status, while its Description is the constant '' and that of the type is a
    // real Null.
    EXPECT_EQ(Query(*app, rosters), (Rows{{"Roster", "Roster:1", "RosterType:1", "NULL", "", "1", "1",
                                           "2026-03-02", "08:00:00", "0", "NULL"},
                                          {"RosterType", "RosterType:1", "ROOT", "Days", "NULL", "1", "0",
                                           "2026-03-02", "08:00:00", "60", "NULL"}}));
}

// The upgrade steps run on a file made with the 1.0 schema.
TEST_F(EngineTest, UpgradeStepsAddColumnsAtTheEnd) {
    Execute(*db, "CREATE TABLE SysVar(SchemaVersion CHAR(15));\r\nINSERT INTO SysVar(SchemaVersion) VALUES "
                 "('1.0');\r\n"
                 "CREATE TABLE RosterType (idRosterType numeric(10) not null, Name char(30) not null, "
                 "primary key (idRosterType));\r\n"
                 "CREATE TABLE RosterResource (idRosterResource numeric(10) not null, primary key "
                 "(idRosterResource));\r\n"
                 "INSERT INTO RosterType VALUES (1, 'Days');\r\n");
    // From here on a batch and its version change are committed together or not at all.
    db->SetAutoCommit(false);
    Execute(*db,
            Batch({"ALTER TABLE RosterType ADD LimitHours CHAR(1), LimitHoursBegin TIME, LimitHoursEnd TIME",
                   "UPDATE SysVar\r\nSET SchemaVersion = '1.1'\r\nWHERE SchemaVersion <> '1.1'"}));
    db->Commit();
    // Goes from 1.1 straight to 1.3. The second statement uses a column that the first has just
    // added, so the batch cannot be resolved as a whole before it starts running.
    Execute(*db, Batch({"ALTER TABLE RosterType ADD ConstrainResources CHAR(1)",
                        "UPDATE RosterType SET ConstrainResources = 'N'",
                        "CREATE TABLE Registry (Name varchar(255), Value varchar(255))",
                        "ALTER TABLE RosterResource ADD Rate double",
                        "ALTER TABLE RosterResource ADD RateScale integer",
                        "UPDATE SysVar\r\nSET SchemaVersion = '1.3'\r\nWHERE SchemaVersion <> '1.3'"}));
    db->Commit();
    // The row from the old file keeps its values, shows Null in the three limit columns and has
    // the 'N' set by the UPDATE.
    EXPECT_EQ(Query(*db, "SELECT * FROM RosterType"), (Rows{{"1", "Days", "NULL", "NULL", "NULL", "N"}}));
    EXPECT_EQ(Query(*db, "SELECT SchemaVersion FROM SysVar"), (Rows{{"1.3"}}));
    const auto columns = db->Columns("", "RosterResource", "%");
    ASSERT_EQ(columns.size(), 3u);
    EXPECT_EQ(columns[1].column.name, "Rate");
    // Ordinals count from 1, while the list is indexed from 0.
    EXPECT_EQ(columns[2].ordinal, 3);

    // A failing step leaves the file at the version of the last step that committed.
    EXPECT_NE(ExecuteFailure(
                  *db, Batch({"ALTER TABLE RosterType ADD Extra integer", "UPDATE SysVar SET Nothing = 1"}))
                  .nativeCode,
              0);
    // The ALTER TABLE in the failed batch is valid by itself, so it is this rollback that must
    // take the added column away: 6 columns remain, not 7.
    db->Rollback();
    EXPECT_EQ(db->Columns("", "RosterType", "%").size(), 6u);
}

} // namespace
} // namespace vemra::test
