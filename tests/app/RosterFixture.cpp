/*
 * Builds the roster database that the data module tests start from and keeps two connections to
 * it. The constructor sets the global date and time formats first, then makes, fills and opens the
 * file through UseNewFile, which also connects a second, separately owned connection to the same
 * file. Tests read through that connection with Other and write through it with OtherRuns, so the
 * data module meets rows it did not write itself. The destructor puts the formats back.
 */
#include "tests/app/RosterFixture.h"

#include "odbc/ODBCCore.h"
#include "tests/engine/core/ApplicationSql.h"

namespace app_test {

void MakeRosterFile(const std::filesystem::path& file) {
    MakeDatabase(file, "1.3");
    // Rows go in after the rows they refer to: types and persons first, then resources, rosters
    // and slots. Each TableId number is one above the highest id inserted, such as RosterSlot 4
    // after slots 1 to 3, so a row added here must raise it. In the last statement UNION drops
    // duplicates, which leaves one row per table name however many rows SysVar has.
    RunSql(
        file,
        vemra::application::Batch({
            "INSERT INTO BusinessUnitType VALUES (1, 'Department', NULL)",
            "INSERT INTO BusinessUnit VALUES (1, 1, 'Operations', NULL)",
            "INSERT INTO ResourceType VALUES (1, 'Driver', NULL)",
            "INSERT INTO RosterStatus VALUES (1, 'Draft', NULL)",
            "INSERT INTO ResourceAllocationType VALUES (1, 'Normal', NULL)",
            "INSERT INTO ResourceAllocationStatus VALUES (1, 'Confirmed', NULL)",
            "INSERT INTO StandInReasonType VALUES (1, 'Sick', NULL)",
            "INSERT INTO ResourceConstraintType VALUES (1, 'Leave', NULL)",
            "INSERT INTO Person VALUES (1, 'Smith', 'Anna', NULL, 'P1', '2023-01-01', '2024-01-05', NULL, "
            "NULL, NULL, NULL)",
            "INSERT INTO Person VALUES (2, 'Jones', 'Bob', NULL, 'P2', NULL, NULL, NULL, NULL, NULL, NULL)",
            "INSERT INTO Asset VALUES (1, 'Truck', 'T1', '2024-01-03', NULL)",
            "INSERT INTO RosterResource VALUES (1, 1, 1, NULL, 1, NULL, NULL)",
            "INSERT INTO RosterResource VALUES (2, 1, NULL, NULL, 2, NULL, NULL)",
            "INSERT INTO RosterResource VALUES (3, 1, 1, 1, NULL, NULL, NULL)",
            "INSERT INTO RosterType VALUES (1, 1, 'Weekly', 'Week', '2024-01-01', '08:00:00', NULL, NULL, "
            "480, 0, 'Y', '00:00:00', '06:00:00', 'N')",
            "INSERT INTO Roster VALUES (1, 1, 1, '2024-01-01', '08:00:00', '2024-01-08', '08:00:00', 'N', "
            "NULL, NULL)",
            "INSERT INTO Roster VALUES (2, 1, NULL, '2024-01-08', '08:00:00', '2024-01-15', '00:00:00', "
            "'N', NULL, NULL)",
            "INSERT INTO RosterSlot VALUES (1, 1, 1, 1, NULL, 1, NULL, '2024-01-01', '08:00:00', "
            "'2024-01-01', '16:00:00', NULL, 0)",
            "INSERT INTO RosterSlot VALUES (2, 1, NULL, NULL, 1, 2, 3, '2024-01-02', '22:00:00', "
            "'2024-01-03', '06:00:00', NULL, 1)",
            "INSERT INTO RosterSlot VALUES (3, 1, NULL, NULL, NULL, NULL, NULL, '2024-01-07', '16:00:00', "
            "'2024-01-08', '00:00:00', 'Y', 2)",
            "INSERT INTO TableId VALUES ('Roster', 3)",
            "INSERT INTO TableId VALUES ('RosterType', 2)",
            "INSERT INTO TableId VALUES ('RosterSlot', 4)",
            "INSERT INTO ResourceConstraint VALUES (1, 1, 1, '2024-01-10', '00:00:00', '2024-01-12', "
            "'00:00:00')",
            "INSERT INTO TableId VALUES ('RosterResource', 4)",
            "INSERT INTO TableId VALUES ('Person', 3)",
            "INSERT INTO TableId VALUES ('Asset', 2)",
            "INSERT INTO TableId VALUES ('ResourceConstraint', 2)",
            "INSERT INTO TableId SELECT 'BusinessUnit', 2 FROM SysVar UNION SELECT 'BusinessUnitType', 2 "
            "FROM "
            "SysVar UNION SELECT 'ResourceType', 2 FROM SysVar UNION SELECT 'ResourceAllocationType', 2 FROM "
            "SysVar UNION SELECT 'StandInReasonType', 2 FROM SysVar UNION SELECT 'RosterStatus', 2 FROM "
            "SysVar "
            "UNION SELECT 'ResourceAllocationStatus', 2 FROM SysVar UNION SELECT 'ResourceConstraintType', 2 "
            "FROM "
            "SysVar",
        }));
}

RosterFileTest::RosterFileTest()
    : responder_([this](TModalRequest& request) {
          // Both members are reached through this when a box appears, so a test can change answer
          // between two boxes.
          boxes.push_back(request.Text);
          return answer;
      }) {
    // savedFormats took its copy before this body runs. Starting from the defaults keeps earlier
    // changes to the other settings out of the test.
    FormatSettings = DefaultFormatSettings();
    FormatSettings.ShortDateFormat = "yyyy-mm-dd";
    FormatSettings.ShortTimeFormat = "hh:nn";
    FormatSettings.LongTimeFormat = "hh:nn";
    UseNewFile("roster.db");
}

void RosterFileTest::UseNewFile(const std::string& name) {
    file = File(name);
    MakeRosterFile(file);
    Open(file);
    // Resetting frees the owner of the previous second connection, so other_ has to be set again
    // right after it.
    otherOwner_.reset(new TComponent(nullptr));
    other_ = Connect(otherOwner_.get(), file);
}

RosterFileTest::~RosterFileTest() {
    FormatSettings = savedFormats;
}

Rows RosterFileTest::Other(const std::string& sql) {
    return Query(other_, sql);
}

void RosterFileTest::OtherRuns(const std::string& sql) {
    std::unique_ptr<THstmt, TObjectFree> statement(new THstmt(nullptr));
    statement->SethDbc(other_);
    // The text is to go through as written; it often holds literals with colons, such as
    // '08:00:00'.
    statement->SetSQLParsing(false);
    statement->SetSQL(sql);
    statement->Execute();
}

} // namespace app_test
