// The roster data module on a real file: the tree, new rows' defaults on the injected clock, the checks
// and their messages, slots with cached updates written as one unit, a second program's changes, copying
// slots, the resource lists and the two checks after a save.
#include "app/data/D_Roster.h"

#include "controls/Common.h"
#include "odbc/ODBCComponents.h"
#include "odbc/ODBCErrors.h"
#include "platform/classes/StringList.h"
#include "platform/db/Fields.h"
#include "platform/rtl/Clock.h"
#include "platform/rtl/Locale.h"
#include "tests/app/RosterFixture.h"

#include <algorithm>
#include <cstring>
#include <functional>

namespace app_test {
namespace {

using RosterPtr = std::unique_ptr<TDRoster, TObjectFree>;

// A TDateTime counts days and holds the time of day as the fraction, so the sum of the two parts
// is one moment: At(2024, 1, 1, 8) is the day number of 2024-01-01 plus 1/3. The bare numbers in
// the tests follow the same rule: 0.25 is 06:00, 0.5 is noon and + 7 is a week later.
TDateTime At(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int ms = 0) {
    return EncodeDate(year, month, day) + EncodeTime(hour, minute, second, ms);
}

// Drives one data module against the fixture's file. Edits go through the datasets of rm, where
// Post keeps them in the module until ApplyUpdates writes them. Other reads and OtherRuns changes
// the file as a second program would, so an expectation on the rows from Other is about what was
// written and not about cached rows.
class RosterModuleTest : public RosterFileTest {
protected:
    // The base class is built before this body runs, and the destructor below frees the module
    // before the base is torn down. After construction qrySelect is already open: the tests walk
    // it and locate in it without calling Open.
    RosterModuleTest() { rm.reset(new TDRoster(nullptr)); }
    ~RosterModuleTest() override { rm.reset(); }
    TField* Select(const char* name) { return rm->qrySelect->FieldByName(name); }
    TField* Slot(const char* name) { return rm->qryRosterSlot->FieldByName(name); }
    // A failed ASSERT returns from this helper alone, and the calling test runs on with the cursor
    // wherever it was. The tree id in the failure text tells which row was not found.
    void LocateTree(const std::string& treeId) {
        ASSERT_TRUE(rm->qrySelect->Locate("TreeId", Variant(treeId), {})) << treeId;
    }
    // Places the tree on the roster as well as reading its slots, since a new slot takes its begin
    // from the roster. The query is closed before the parameter is set, so that Open reads the
    // rows of this roster and picks up what another program wrote in the meantime.
    void OpenSlots(int idRoster) {
        LocateTree("Roster:" + std::to_string(idRoster));
        rm->qryRosterSlot->Close();
        rm->qryRosterSlot->ParamByName("idRoster")->SetAsInteger(idRoster);
        rm->qryRosterSlot->Open();
    }
    // The condition is pasted into the statement as text, so it must be complete SQL; "1 = 1"
    // gives the slots of all rosters. Sorting by id lets the results be compared row by row, and a
    // NULL column comes back as the text "<null>". The expected rows in the tests follow this
    // column order.
    Rows SlotRows(const std::string& where) {
        return Other("SELECT idRosterSlot, idRoster, idResource_Rostered, idResource_StandIn, DateBegin, "
                     "TimeBegin, DateEnd, TimeEnd, Rosterable, Row FROM RosterSlot WHERE " +
                     where + " ORDER BY idRosterSlot");
    }

    // Owns the module and releases it through TObjectFree. One test empties it and fills it again
    // to move to another file.
    RosterPtr rm;
};

TEST_F(RosterModuleTest, TreeListsTypesAndRostersWithTheirDisplay) {
    std::vector<std::string> rows;
    // Builds one line of text for a row, so that its place in the tree, its display and both dates
    // are compared together and a failure shows the whole row.
    for (rm->qrySelect->First(); !rm->qrySelect->GetEof(); rm->qrySelect->Next())
        rows.push_back(Select("TreeId")->GetAsString() + " < " + Select("ParentTreeId")->GetAsString() + " " +
                       Select("Display")->GetAsString() + " " + Select("DTBegin")->GetDisplayText() + " " +
                       Select("DTEnd")->GetDisplayText());
    // Sorting makes the result independent of the order in which the dataset delivers its rows.
    // "Roster:1" comes before "RosterType:1" because a colon sorts before the letter T.
    std::sort(rows.begin(), rows.end());
    // The type has no end, so its DTEnd displays as empty text and its line ends in the space put
    // before it.
    EXPECT_EQ(rows, (std::vector<std::string>{
                        "Roster:1 < RosterType:1 Draft 2024-01-01 08:00 2024-01-08 08:00",
                        "Roster:2 < RosterType:1 (none) 2024-01-08 08:00 2024-01-15 00:00",
                        "RosterType:1 < ROOT Weekly 2024-01-01 08:00 ",
                    }));
}

// The cases fit a value that is rounded to the nearest second first and then cut to the wanted
// precision. 23:59:59.700 becomes 00:00:00 of the next day, so the date must move to 01-02
// together with the time. 10:15:42 at spMinute gives 10:15 and not 10:16, as rounding to the
// nearest minute would.
TEST(RosterSplit, BothPartsComeFromOneRoundedValue) {
    struct Case {
        TDateTime value;
        TSplitPrecision precision;
        TDateTime date, time;
    };
    const Case cases[] = {
        {At(2024, 1, 1, 23, 59, 59, 700), spMinute, EncodeDate(2024, 1, 2), 0},
        {At(2024, 1, 1, 23, 59, 59, 400), spMinute, EncodeDate(2024, 1, 1), EncodeTime(23, 59, 0, 0)},
        {At(2024, 1, 1, 10, 15, 42, 0), spMinute, EncodeDate(2024, 1, 1), EncodeTime(10, 15, 0, 0)},
        {At(2024, 1, 1, 10, 15, 42, 600), spSecond, EncodeDate(2024, 1, 1), EncodeTime(10, 15, 43, 0)},
        // A week added to a roster ending at midnight still ends at midnight.
        {At(2024, 1, 15) + 7, spMinute, EncodeDate(2024, 1, 22), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(DateTimeToStr(c.value));
        const TDateTimeParts parts = SplitDateTime(c.value, c.precision);
        // The date is a whole day number and is compared exactly. The time is a fraction that
        // arithmetic can leave slightly off, so it gets a tolerance of 1e-9 days, less than a
        // tenth of a millisecond.
        EXPECT_EQ(parts.Date, c.date);
        EXPECT_NEAR(parts.Time, c.time, 1e-9);
    }
}

// The week is counted from Sunday: Sunday 03-03, Monday 03-04 and Saturday 03-09 lie in one week,
// and all lead to Monday 03-11. Counting from Monday would give 03-04 for the first case.
TEST_F(RosterModuleTest, NewRosterTypeBeginsOnNextWeeksMondayByTheClock) {
    struct Case {
        TDateTime today, begin;
    };
    // 2024-03-03 is a Sunday.
    const Case cases[] = {{At(2024, 3, 3, 15), At(2024, 3, 11)},
                          {At(2024, 3, 4, 9), At(2024, 3, 11)},
                          {At(2024, 3, 9, 23), At(2024, 3, 11)}};
    // The file already has type 1. An id taken for a new record is not given back by Cancel, so
    // the three passes expect 2, 3 and 4.
    int id = 2;
    for (const Case& c : cases) {
        // The clock is declared before the scope that installs it, so at the end of a pass the
        // scope ends first and the clock is still alive while that happens.
        TManualClock clock(c.today);
        TClockScope scope(clock);
        rm->qrySelect->Insert();
        rm->PrepareNewRecord("RosterType");
        EXPECT_EQ(Select("DateBegin")->GetAsDateTime(), c.begin);
        // A third of a day is 08:00, the default begin time of a new type.
        EXPECT_DOUBLE_EQ(Select("TimeBegin")->GetAsDateTime(), 1.0 / 3);
        EXPECT_TRUE(Select("DateEnd")->IsNull());
        EXPECT_EQ(Select("TreeId")->GetAsString(), "RosterType:" + std::to_string(id++));
        EXPECT_EQ(Select("ParentTreeId")->GetAsString(), "ROOT");
        EXPECT_EQ(Select("LimitHours")->GetAsString(), "N");
        // Drops the unposted row, so the next pass inserts into a dataset that is back in its
        // browsing state.
        rm->qrySelect->Cancel();
    }
}

TEST_F(RosterModuleTest, NewRosterFollowsTheTypesLastRosterAndKeepsMidnightLimits) {
    // Under the type: after the type's last roster, as long as its longest roster.
    LocateTree("RosterType:1");
    // The row that is current when Insert is called decides the parent of the new roster, so the
    // type must be located first.
    rm->qrySelect->Insert();
    rm->PrepareNewRecord("Roster");
    EXPECT_EQ(Select("ParentTreeId")->GetAsString(), "RosterType:1");
    EXPECT_EQ(Select("TreeId")->GetAsString(), "Roster:3");
    // Roster 2 is the last one and ends at 01-15 00:00, where the new roster begins. The longest
    // is roster 1 with seven days, from 01-01 08:00 to 01-08 08:00; roster 2 is eight hours
    // shorter. Seven days from 01-15 give 01-22 00:00.
    EXPECT_EQ(Select("DTBegin")->GetAsDateTime(), At(2024, 1, 15));
    EXPECT_NEAR(Select("DTEnd")->GetAsDateTime(), At(2024, 1, 22), 1e-9);
    // The type's 00:00 limit is a time, kept, and the row posts.
    EXPECT_FALSE(Select("LimitHoursBegin")->IsNull());
    // Midnight is stored as the number 0, so the test for NULL above and the test for the value
    // are both needed: code that took 0 for "empty" would lose the limit.
    EXPECT_EQ(Select("LimitHoursBegin")->GetAsDateTime(), 0);
    rm->qrySelect->Post();
    rm->ApplyUpdates();
    // The roster times the module writes come back from the file with 50 milliseconds, here and in
    // the retry test's 12:00:00.050, while slot times come back without them. The limits are read
    // in minutes after midnight: 0 is 00:00 and 360 is 06:00.
    EXPECT_EQ(Other("SELECT idRosterType, DateBegin, TimeBegin, DateEnd, TimeEnd, LimitHours, "
                    "MINUTES(LimitHoursBegin), MINUTES(LimitHoursEnd) FROM Roster WHERE idRoster = 3"),
              (Rows{{"1", "2024-01-15", "00:00:00.050", "2024-01-22", "00:00:00.050", "Y", "0", "360"}}));

    // A type without rosters: from the type's begin, for a week.
    OtherRuns("INSERT INTO RosterType VALUES (7, NULL, 'Empty', NULL, '2024-05-06', '09:30:00', NULL, NULL, "
              "NULL, NULL, 'N', NULL, NULL, 'N')");
    // The dataset does not show a row another program inserted until it is read again, so it is
    // reopened before the new type is located.
    rm->qrySelect->Close();
    rm->qrySelect->Open();
    LocateTree("RosterType:7");
    rm->qrySelect->Insert();
    rm->PrepareNewRecord("Roster");
    // With no roster to follow, the begin is the type's own 05-06 09:30, and the end lies seven
    // days later at the same time of day.
    EXPECT_NEAR(Select("DTBegin")->GetAsDateTime(), At(2024, 5, 6, 9, 30), 1e-9);
    EXPECT_NEAR(Select("DTEnd")->GetAsDateTime(), At(2024, 5, 13, 9, 30), 1e-9);
    EXPECT_TRUE(Select("LimitHoursBegin")->IsNull());
    rm->qrySelect->Cancel();
}

// Every case sets one field of a located row. Where a message is given, Post must raise exactly
// that text and leave the row in edit; where it is null, the value is assigned without a Post,
// which shows that setting the field raises nothing by itself.
TEST_F(RosterModuleTest, PostRefusesInconsistentRowsWithTheirMessages) {
    struct Case {
        const char* treeId;
        const char* field;
        Variant value;
        const char* message;
    };
    // The times left alone count in the comparison. Moving the end of roster 1 to 01-01 keeps its
    // time of 08:00, so begin and end are the same moment, and that is refused too. Moving the
    // type's begin to 01-02 puts it at 08:00 that day, a day after its earliest roster starts.
    const Case cases[] = {
        {"Roster:1", "DateBegin", Variant(At(2023, 12, 31)),
         "The roster's date range must fall within the date range of the roster type, which is between "
         "'2024-01-01 08:00' and ''."},
        {"RosterType:1", "DateBegin", Variant(At(2024, 1, 2)),
         "The earliest roster for this roster type starts at '2024-01-01 08:00'. You cannot make the start "
         "date "
         "later than that."},
        {"RosterType:1", "DateEnd", Variant(At(2024, 1, 14)),
         "The latest roster for this roster type ends at '2024-01-15 00:00'. You cannot make the end date "
         "earlier than that."},
        {"Roster:1", "DateEnd", Variant(At(2024, 1, 1)), "The start date must be before the end date."},
        {"Roster:2", "LimitHoursBegin", Variant(0.25), nullptr},
        {"Roster:1", "LimitHours", Variant("Y"), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.treeId) + " " + c.field);
        LocateTree(c.treeId);
        rm->qrySelect->Edit();
        // The type has no end in the file, so a date alone would leave the end without a time.
        // With 0 as the time it is 01-14 00:00, one day before roster 2 ends at 01-15 00:00.
        if (std::string(c.field) == "DateEnd" && std::string(c.treeId) == "RosterType:1")
            Select("TimeEnd")->SetAsDateTime(0);
        Select(c.field)->SetAsVariant(c.value);
        if (c.message) {
            try {
                rm->qrySelect->Post();
                ADD_FAILURE() << "posted";
            } catch (const Exception& error) {
                EXPECT_EQ(error.GetMessage(), c.message);
            }
            // A refused Post leaves the row in edit with its values, so a user could correct it
            // and post again. Here Cancel ends the edit before the next case locates its row.
            EXPECT_EQ(rm->qrySelect->GetState(), dsEdit);
        }
        rm->qrySelect->Cancel();
    }
    // Turning the limit on fills the empty times with 06:00 and 18:00.
    LocateTree("Roster:1");
    rm->qrySelect->Edit();
    Select("LimitHours")->SetAsString("Y");
    EXPECT_DOUBLE_EQ(Select("LimitHoursBegin")->GetAsDateTime(), 0.25);
    EXPECT_DOUBLE_EQ(Select("LimitHoursEnd")->GetAsDateTime(), 0.75);
    // Begin and end are now both 06:00. Limits that span no time are refused, and the row stays in
    // edit, so the next step goes on with the same record.
    Select("LimitHoursEnd")->SetAsDateTime(0.25);
    EXPECT_THROW(rm->qrySelect->Post(), Exception);
    // An empty end with the limit still on is a case of its own, with its own message, and not a
    // comparison with midnight.
    Select("LimitHoursEnd")->Clear();
    try {
        rm->qrySelect->Post();
        ADD_FAILURE() << "posted";
    } catch (const Exception& error) {
        EXPECT_EQ(error.GetMessage(), "You must provide an end time for the limiting hours.");
    }
    rm->qrySelect->Cancel();
}

// Refusal comes before the question, so that nobody confirms a deletion that cannot happen; the
// empty list of boxes proves the order.
TEST_F(RosterModuleTest, TypeWithRostersIsRefusedBeforeAnyQuestion) {
    LocateTree("RosterType:1");
    try {
        rm->DeleteRecord();
        ADD_FAILURE() << "deleted";
    } catch (const Exception& error) {
        EXPECT_EQ(error.GetMessage(), "You are not allowed to delete a roster type while it is still being "
                                      "referenced by one or more rosters. You need to delete the dependant "
                                      "rosters first !");
    }
    EXPECT_TRUE(boxes.empty());

    // No keeps the roster; Yes deletes it and, through the key, its slots.
    LocateTree("Roster:1");
    // The answer is what the next message box returns. No ends the deletion with EAbort, the
    // exception that stands for a silent stop, so the caller gets no second message.
    answer = mrNo;
    EXPECT_THROW(rm->DeleteRecord(), EAbort);
    EXPECT_EQ(boxes, std::vector<std::string>{"Are you sure you want to permanently delete this record ?"});
    answer = mrYes;
    LocateTree("Roster:1");
    // DeleteRecord writes the deletion itself: the counts below are read from the file without a
    // call to ApplyUpdates. All three slots belong to roster 1, so the slot table ends up empty.
    rm->DeleteRecord();
    EXPECT_EQ(Other("SELECT COUNT(*) FROM Roster WHERE idRoster = 1"), (Rows{{"0"}}));
    EXPECT_EQ(Other("SELECT COUNT(*) FROM RosterSlot"), (Rows{{"0"}}));
}

// An insert, a change and a deletion are collected in the cache and written by one ApplyUpdates.
// The rows are then read back through the other connection.
TEST_F(RosterModuleTest, SlotsAreSavedAsOneUnitAndReadBackBySecondProgram) {
    OpenSlots(1);
    // Half a day is twelve hours, so a slot that begins at 08:00 with its roster is given an end
    // of 20:00, written below as 20/24.
    rm->DefaultSlotLength = 0.5;
    // A new row starts at the roster's begin and lasts the default length; begin = end is refused.
    rm->qryRosterSlot->Append();
    // The id is handed out when the row is appended and not when it is saved; the file holds slots
    // 1 to 3, so the new one is 4.
    EXPECT_EQ(Slot("idRosterSlot")->GetAsInteger(), 4);
    EXPECT_EQ(Slot("DateBegin")->GetAsDateTime(), EncodeDate(2024, 1, 1));
    EXPECT_NEAR(Slot("TimeEnd")->GetAsDateTime(), 20.0 / 24, 1e-9);
    // A third of a day is 08:00, the slot's own begin, so the slot would last no time at all. The
    // refused row stays in edit and is corrected to 12:00 below.
    Slot("TimeEnd")->SetAsDateTime(1.0 / 3);
    try {
        rm->qryRosterSlot->Post();
        ADD_FAILURE() << "posted";
    } catch (const Exception& error) {
        EXPECT_EQ(error.GetMessage(), "The begin date and time cannot be after the end date and time.");
    }
    Slot("TimeEnd")->SetAsDateTime(0.5);
    Slot("idResource_Rostered")->SetAsInteger(2);
    rm->qryRosterSlot->Post();
    // Move slot 1, delete slot 3.
    ASSERT_TRUE(rm->qryRosterSlot->Locate("idRosterSlot", Variant(1), {}));
    // Resource, Type and Duration are derived for display: the first two are found from the ids
    // the slot holds, and the duration comes from its times, 08:00 to 16:00 giving 8:00.
    EXPECT_EQ(Slot("Resource")->GetAsString(), "Smith, Anna");
    EXPECT_EQ(Slot("Type")->GetAsString(), "Normal");
    EXPECT_EQ(Slot("Duration")->GetAsString(), "8:00");
    rm->qryRosterSlot->Edit();
    Slot("TimeBegin")->SetAsDateTime(EncodeTime(9, 0, 0, 0));
    Slot("idResource_Rostered")->SetAsInteger(0);
    rm->qryRosterSlot->Post();
    ASSERT_TRUE(rm->qryRosterSlot->Locate("idRosterSlot", Variant(3), {}));
    rm->qryRosterSlot->Delete();
    rm->ApplyUpdates();
    EXPECT_FALSE(rm->qryRosterSlot->GetUpdatesPending());
    // Slot 3 is gone, slot 1 has its new begin and no resource, and slot 4 is there with a NULL
    // Row because none was entered. Slot 2 was not edited and keeps its values.
    EXPECT_EQ(SlotRows("idRoster = 1"),
              (Rows{{"1", "1", "<null>", "<null>", "2024-01-01", "09:00:00", "2024-01-01", "16:00:00",
                     "<null>", "0"},
                    {"2", "1", "2", "3", "2024-01-02", "22:00:00", "2024-01-03", "06:00:00", "<null>", "1"},
                    {"4", "1", "2", "<null>", "2024-01-01", "08:00:00", "2024-01-01", "12:00:00", "<null>",
                     "<null>"}}));
}

TEST_F(RosterModuleTest, SecondProgramsChangeIsReportedAndNothingIsSaved) {
    struct Case {
        const char* name;
        const char* otherSql;
    };
    const Case cases[] = {
        {"slot changed", "UPDATE RosterSlot SET TimeEnd = '17:00:00' WHERE idRosterSlot = 1"},
        {"slot resource changed", "UPDATE RosterSlot SET idResource_StandIn = 2 WHERE idRosterSlot = 1"},
        {"slot deleted", "DELETE FROM RosterSlot WHERE idRosterSlot = 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The module holds datasets on the old file, so it is freed before the fixture moves to a
        // new one and is created again afterwards. A file per case keeps the changes of one case
        // out of the next.
        rm.reset();
        UseNewFile(std::string(c.name) + ".db");
        rm.reset(new TDRoster(nullptr));
        OpenSlots(1);
        const Rows before = SlotRows("1 = 1");
        // The roster row and two slots change here, one slot there.
        rm->qrySelect->Edit();
        Select("TimeEnd")->SetAsDateTime(0.5);
        rm->qrySelect->Post();
        // Slot 2 and the roster row have no conflict. If either were written and kept before slot
        // 1 is refused, the comparisons below would show a Row of 5 or a TimeEnd of 12:00.
        ASSERT_TRUE(rm->qryRosterSlot->Locate("idRosterSlot", Variant(2), {}));
        rm->qryRosterSlot->Edit();
        Slot("Row")->SetAsInteger(5);
        rm->qryRosterSlot->Post();
        ASSERT_TRUE(rm->qryRosterSlot->Locate("idRosterSlot", Variant(1), {}));
        rm->qryRosterSlot->Edit();
        Slot("Row")->SetAsInteger(6);
        rm->qryRosterSlot->Post();
        OtherRuns(c.otherSql);
        const Rows theirs = SlotRows("1 = 1");
        try {
            rm->ApplyUpdates();
            ADD_FAILURE() << "saved";
        } catch (const Exception& error) {
            EXPECT_EQ(error.GetMessage(),
                      "The roster was changed or deleted by another program. Nothing was saved.");
        }
        // Guards the test itself: if the other program's statement had matched no row, there would
        // be no conflict to find.
        EXPECT_NE(before, theirs);
        EXPECT_EQ(SlotRows("1 = 1"), theirs);
        // The roster row belongs to the same unit as the slots, so its time in the file is still
        // the old 08:00.
        EXPECT_EQ(Other("SELECT TimeEnd FROM Roster WHERE idRoster = 1"), (Rows{{"08:00:00"}}));
        // Both datasets keep their changes as pending after the refusal, so the user's work is not
        // lost with the failed save.
        EXPECT_TRUE(rm->qrySelect->GetUpdatesPending());
        EXPECT_TRUE(rm->qryRosterSlot->GetUpdatesPending());
    }
}

TEST_F(RosterModuleTest, FailedSaveKeepsTheCallersTransactionAndRetriesWriteOnce) {
    // The caller has a transaction open with work of its own in it. A failed save may undo what it
    // wrote itself, but the registry value set here has to survive.
    dm->Hdbc->StartTransact();
    dm->SetRegistryValue("Earlier", "work");
    OpenSlots(1);
    rm->qrySelect->Edit();
    Select("TimeEnd")->SetAsDateTime(0.5);
    rm->qrySelect->Post();
    ASSERT_TRUE(rm->qryRosterSlot->Locate("idRosterSlot", Variant(2), {}));
    rm->qryRosterSlot->Edit();
    Slot("Row")->SetAsInteger(9);
    rm->qryRosterSlot->Post();
    // A resource that is not there: the new slot's key fails after the other rows were written.
    rm->qryRosterSlot->Append();
    Slot("idResource_Rostered")->SetAsInteger(99);
    rm->qryRosterSlot->Post();
    try {
        rm->ApplyUpdates();
        ADD_FAILURE() << "saved";
    } catch (const Exception& error) {
        EXPECT_EQ(error.GetMessage(),
                  "A resource or a reference value the roster uses was deleted by another "
                  "program. Nothing was saved.");
    }
    const std::string own = "SELECT R.TimeEnd, S.Row FROM Roster R, RosterSlot S WHERE R.idRoster = 1 AND "
                            "S.idRosterSlot = 2";
    // Read through the module's own connection, because the transaction is still open: this shows
    // what the caller would commit at this point. The roster time and the Row of slot 2 are back
    // at their old values.
    EXPECT_EQ(Query(dm->Hdbc, own), (Rows{{"08:00:00", "1"}}));
    EXPECT_EQ(dm->GetRegistryValue("Earlier", ""), "work");
    EXPECT_TRUE(rm->qrySelect->GetUpdatesPending());
    // Once the cause is gone, a second Save writes each change once.
    ASSERT_TRUE(rm->qryRosterSlot->Locate("idRosterSlot", Variant(4), {}));
    rm->qryRosterSlot->Edit();
    Slot("idResource_Rostered")->SetAsInteger(2);
    // Slot 4 is still in edit here, with no Post before the save. ApplyUpdates has to take that
    // edit along, or the missing resource 99 would be sent again.
    rm->ApplyUpdates();
    dm->Commit();
    // After the caller's commit the other connection sees the changes. Four slots mean that the
    // new one was inserted once, although two saves tried it.
    EXPECT_EQ(Other(own), (Rows{{"12:00:00.050", "9"}}));
    EXPECT_EQ(Other("SELECT COUNT(*) FROM RosterSlot WHERE idRoster = 1"), (Rows{{"4"}}));
    EXPECT_EQ(Other("SELECT Value FROM Registry"), (Rows{{"work"}}));
}

// The three slots hold NULL old values in different columns: one save changes all of them (the modify
// follows each row's NULL old values), and a second save starts from the values the first one wrote.
TEST_F(RosterModuleTest, SlotsWithDifferentNullOldValuesAreSavedTogether) {
    OpenSlots(1);
    // Finds a slot, edits it and posts it to the cache without saving, so several slots can go
    // into one ApplyUpdates. A failed ASSERT leaves this lambda and not the test.
    auto edit = [&](int id, const std::function<void()>& change) {
        ASSERT_TRUE(rm->qryRosterSlot->Locate("idRosterSlot", Variant(id), {}));
        rm->qryRosterSlot->Edit();
        change();
        rm->qryRosterSlot->Post();
    };
    for (int id : {1, 2, 3})
        edit(id, [&] { Slot("Row")->SetAsInteger(10 + id); });
    rm->ApplyUpdates();
    EXPECT_EQ(
        SlotRows("idRoster = 1"),
        (Rows{
            {"1", "1", "1", "<null>", "2024-01-01", "08:00:00", "2024-01-01", "16:00:00", "<null>", "11"},
            {"2", "1", "2", "3", "2024-01-02", "22:00:00", "2024-01-03", "06:00:00", "<null>", "12"},
            {"3", "1", "<null>", "<null>", "2024-01-07", "16:00:00", "2024-01-08", "00:00:00", "Y", "13"}}));
    edit(1, [&] { Slot("TimeBegin")->SetAsDateTime(EncodeTime(9, 30, 0, 0)); });
    // An id of 0 goes to the file as NULL.
    edit(2, [&] {
        Slot("idResource_StandIn")->SetAsInteger(0);
        Slot("idStandInReasonType")->Clear();
    });
    // Slot 3 goes from no resource to resource 2 and from "Y" to "N", so a NULL old value and a
    // filled one are compared in the same statement.
    edit(3, [&] {
        Slot("idResource_Rostered")->SetAsInteger(2);
        Slot("Rosterable")->SetAsString("N");
    });
    rm->ApplyUpdates();
    EXPECT_FALSE(rm->qryRosterSlot->GetUpdatesPending());
    EXPECT_EQ(
        SlotRows("idRoster = 1"),
        (Rows{{"1", "1", "1", "<null>", "2024-01-01", "09:30:00", "2024-01-01", "16:00:00", "<null>", "11"},
              {"2", "1", "2", "<null>", "2024-01-02", "22:00:00", "2024-01-03", "06:00:00", "<null>", "12"},
              {"3", "1", "2", "<null>", "2024-01-07", "16:00:00", "2024-01-08", "00:00:00", "N", "13"}}));
    EXPECT_EQ(Other("SELECT idStandInReasonType FROM RosterSlot WHERE idRosterSlot = 2"), (Rows{{"<null>"}}));
}

// A slot whose times another program wrote with milliseconds: an edit of another column saves (the modify
// compares the old times as the file holds them) and the milliseconds stay.
TEST_F(RosterModuleTest, SlotTimesWithMillisecondsFromAnotherProgramAreSaved) {
    struct Case {
        const char* column;
        const char* written;
    };
    // The second value is one millisecond before 16:00:00. Rounded to whole seconds it would turn
    // into another time, the old value would no longer match and the save would be refused as a
    // conflict.
    const Case cases[] = {{"TimeBegin", "08:00:00.123"}, {"TimeEnd", "15:59:59.999"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        // The time is read as text so that its milliseconds take part in the comparison.
        const std::string value = "CAST(" + std::string(c.column) + " AS varchar(20))";
        OtherRuns("UPDATE RosterSlot SET " + std::string(c.column) + " = '" + c.written +
                  "' WHERE idRosterSlot = 1");
        // The slots are opened after the other program's write, so the odd time is the old value
        // the module holds and not a conflict.
        OpenSlots(1);
        ASSERT_TRUE(rm->qryRosterSlot->Locate("idRosterSlot", Variant(1), {}));
        rm->qryRosterSlot->Edit();
        Slot("Row")->SetAsInteger(7);
        rm->qryRosterSlot->Post();
        rm->ApplyUpdates();
        EXPECT_FALSE(rm->qryRosterSlot->GetUpdatesPending());
        EXPECT_EQ(Other("SELECT Row, " + value + " FROM RosterSlot WHERE idRosterSlot = 1"),
                  (Rows{{"7", c.written}}));
        // Puts Row back to 0, so that setting it to 7 is a real change in the next pass too. The
        // time from the first pass stays, so the second pass saves a slot with milliseconds in
        // both times.
        OtherRuns("UPDATE RosterSlot SET Row = 0 WHERE idRosterSlot = 1");
    }
}

// The slot statements' parameters are found again by name when a text changes (the same parameters at
// other places), and a text without a parameter the module fills is refused with its name, nothing saved.
TEST_F(RosterModuleTest, SlotStatementParametersAreBoundByName) {
    OpenSlots(1);
    // Saves one slot through whatever insert text is set at the moment. It runs once with the
    // module's own text and once with the reordered one, and gives slots 4 and 5.
    auto newSlot = [&] {
        rm->qryRosterSlot->Append();
        Slot("idResource_Rostered")->SetAsInteger(0);
        Slot("Row")->SetAsInteger(0);
        rm->qryRosterSlot->Post();
        rm->ApplyUpdates();
    };
    newSlot();
    const std::string insertSql = rm->uspRosterSlot->GetInsertSQL()->GetText();
    std::vector<std::string> columns = {"idRosterSlot",
                                        "idRoster",
                                        "idResourceAllocationType",
                                        "idResourceAllocationStatus",
                                        "idStandInReasonType",
                                        "idResource_Rostered",
                                        "idResource_StandIn",
                                        "DateBegin",
                                        "TimeBegin",
                                        "DateEnd",
                                        "TimeEnd",
                                        "Rosterable",
                                        "Row"};
    // Names and markers are built from the same reversed list, so the statement means the same
    // while each parameter except the middle one has moved. Values bound by their former positions
    // would land in the wrong columns.
    std::reverse(columns.begin(), columns.end());
    std::string names, markers;
    for (const std::string& column : columns) {
        names += (names.empty() ? "" : ", ") + column;
        markers += (markers.empty() ? ":" : ", :") + column;
    }
    rm->uspRosterSlot->GetInsertSQL()->SetText("INSERT INTO RosterSlot (" + names + ") VALUES (" + markers +
                                               ")");
    newSlot();
    // An id of 0 goes to the file as NULL, a Row of 0 stays 0.
    EXPECT_EQ(Other("SELECT idResource_Rostered, Row FROM RosterSlot WHERE idRosterSlot > 3"),
              (Rows{{"<null>", "0"}, {"<null>", "0"}}));
    rm->uspRosterSlot->GetInsertSQL()->SetText(insertSql);

    ASSERT_TRUE(rm->qryRosterSlot->Locate("idRosterSlot", Variant(1), {}));
    rm->qryRosterSlot->Edit();
    Slot("Row")->SetAsInteger(3);
    rm->qryRosterSlot->Post();
    rm->ApplyUpdates(); // the modify's text for slot 1's NULL old values
    // Taken after the save above, because the modify's text depends on which old values are NULL.
    // Row was 0 and is now 3, so the text holds the plain comparison that the first case replaces.
    const std::string modifySql = rm->uspRosterSlot->GetModifySQL()->GetText();
    struct Case {
        TStrings* lines;
        const std::string& text;
        const char* replaced;
        const char* by;
        const char* missing;
        std::function<void()> change;
    };
    // Both replacements leave a statement that is valid SQL, with a condition that is true or a
    // NULL value in place of the parameter. What is left to refuse is the missing name, and not a
    // syntax error from the database.
    const Case cases[] = {
        {rm->uspRosterSlot->GetModifySQL(), modifySql, "(Row = :OLD_Row)", "(1 = 1)", "OLD_Row",
         [&] {
             ASSERT_TRUE(rm->qryRosterSlot->Locate("idRosterSlot", Variant(1), {}));
             rm->qryRosterSlot->Edit();
             Slot("Row")->SetAsInteger(4);
         }},
        {rm->uspRosterSlot->GetInsertSQL(), insertSql, ":idResource_StandIn", "NULL", "idResource_StandIn",
         [&] { rm->qryRosterSlot->Append(); }},
    };
    const Rows before = SlotRows("1 = 1");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.missing);
        std::string text = c.text;
        const std::size_t at = text.find(c.replaced);
        // Without this check a changed statement text would make the replacement miss its place,
        // and the case would test nothing.
        ASSERT_NE(at, std::string::npos);
        c.lines->SetText(text.replace(at, std::strlen(c.replaced), c.by));
        c.change();
        rm->qryRosterSlot->Post();
        try {
            rm->ApplyUpdates();
            ADD_FAILURE() << "saved";
        } catch (const Exception& error) {
            EXPECT_EQ(error.GetMessage(),
                      "The slot statement has no parameter '" + std::string(c.missing) + "'.");
        }
        EXPECT_TRUE(rm->qryRosterSlot->GetUpdatesPending());
        EXPECT_EQ(SlotRows("1 = 1"), before);
        // The refused change is still pending. It is dropped and the text restored, so the next
        // case saves its own change alone.
        rm->CancelUpdates();
        c.lines->SetText(c.text);
    }
}

TEST_F(RosterModuleTest, CopiedSlotsAreShiftedExactlyWithIdsTakenAsOneBlock) {
    // With both flags off the copies carry no resources and no allocation values. The ids 4, 5 and
    // 6 are taken together, which leaves 7 as the next one. Slot 3 ends at 01-08 00:00, and its
    // copy ends at exactly 01-15 00:00, not a moment before midnight on the day before.
    rm->CopySlots(1, 2, false, false, 7);
    EXPECT_EQ(Other("SELECT NextTableId FROM TableId WHERE TableName = 'RosterSlot'"), (Rows{{"7"}}));
    EXPECT_EQ(
        SlotRows("idRoster = 2"),
        (Rows{
            {"4", "2", "<null>", "<null>", "2024-01-08", "08:00:00", "2024-01-08", "16:00:00", "<null>", "0"},
            {"5", "2", "<null>", "<null>", "2024-01-09", "22:00:00", "2024-01-10", "06:00:00", "<null>", "1"},
            {"6", "2", "<null>", "<null>", "2024-01-14", "16:00:00", "2024-01-15", "00:00:00", "Y", "2"}}));
    EXPECT_EQ(Other("SELECT COUNT(*) FROM RosterSlot WHERE idRoster = 2 AND (idResourceAllocationType IS NOT "
                    "NULL OR idResourceAllocationStatus IS NOT NULL OR idStandInReasonType IS NOT NULL)"),
              (Rows{{"0"}}));
    rm->CopySlots(1, 2, true, true, 1.0 / 24);
    EXPECT_EQ(SlotRows("idRosterSlot = 8"), (Rows{{"8", "2", "2", "3", "2024-01-02", "23:00:00", "2024-01-03",
                                                   "07:00:00", "<null>", "1"}}));
}

TEST_F(RosterModuleTest, ResourceListsFollowTheRosterAndItsWorkgroup) {
    // Each entry carries its resource id in the list's object place; ObjectToId turns it back into
    // a number, so texts and ids are checked together and in order.
    auto names = [](TStringList* list) {
        std::vector<std::string> texts;
        for (int i = 0; i < list->GetCount(); ++i)
            texts.push_back(list->GetStrings(i) + "=" + std::to_string(ObjectToId(list->GetObjects(i))));
        return texts;
    };
    // Roster 1 (to 01-08 08:00): Smith's employment ends 01-05 and the Truck comes 01-03, both overlap.
    LocateTree("Roster:1");
    rm->RefreshRosterResources();
    EXPECT_EQ(names(rm->ResourceList()),
              (std::vector<std::string>{"(none)=0", "Jones, Bob=2", "Smith, Anna=1", "Truck=3"}));
    // Roster 2 ends at 00:00 on 01-15, so an asset coming on the 15th is not offered, one on the 14th is.
    OtherRuns("UPDATE Asset SET DateAcquisition = '2024-01-15'");
    LocateTree("Roster:2");
    rm->RefreshRosterResources();
    EXPECT_EQ(names(rm->ResourceList()), (std::vector<std::string>{"(none)=0", "Jones, Bob=2"}));
    OtherRuns("UPDATE Asset SET DateAcquisition = '2024-01-14'");
    rm->RefreshRosterResources();
    EXPECT_EQ(names(rm->ResourceList()), (std::vector<std::string>{"(none)=0", "Jones, Bob=2", "Truck=3"}));
    // Constrained to workgroup 1: Jones is not in it; the inclusive list keeps him for roster 1, whose
    // slots use him, and the slot lookups follow that list.
    OtherRuns("UPDATE Asset SET DateAcquisition = '2024-01-03'");
    LocateTree("Roster:1");
    // Switching the constraint reads the lists again by itself, with no RefreshRosterResources
    // call in between.
    rm->SetConstrainResources(true);
    EXPECT_EQ(names(rm->ResourceList()), (std::vector<std::string>{"(none)=0", "Smith, Anna=1", "Truck=3"}));
    EXPECT_EQ(names(rm->ResourceInclusiveList()),
              (std::vector<std::string>{"(none)=0", "Jones, Bob=2", "Smith, Anna=1", "Truck=3"}));
    OpenSlots(1);
    ASSERT_TRUE(rm->qryRosterSlot->Locate("idRosterSlot", Variant(2), {}));
    // Jones is missing from the constrained list but is still named here. Without the inclusive
    // list, a slot that already uses him would show no resource.
    EXPECT_EQ(Slot("Resource")->GetAsString(), "Jones, Bob");
    EXPECT_EQ(Slot("StandIn")->GetAsString(), "Truck");
    // Unsaved slot changes are never dropped by switching the lookups.
    rm->qryRosterSlot->Edit();
    Slot("Row")->SetAsInteger(4);
    rm->qryRosterSlot->Post();
    // The switch is refused while slot changes are pending, and the changes are still there
    // afterwards.
    EXPECT_THROW(rm->SetConstrainResources(false), Exception);
    EXPECT_TRUE(rm->qryRosterSlot->GetUpdatesPending());
}

TEST_F(RosterModuleTest, ChecksAfterSavingReportSlotsOutsideAndResourcesOutsideTheirDates) {
    OpenSlots(1);
    EXPECT_TRUE(rm->CheckSlotsInRange(At(2024, 1, 1, 8), At(2024, 1, 8, 8)));
    // The earliest slot begins at 08:00 on 01-01 and the latest ends at 00:00 on 01-08. Limits
    // that cut into them by 30 seconds pass, while the full minute in the next two calls does not.
    EXPECT_TRUE(rm->CheckSlotsInRange(At(2024, 1, 1, 8, 0, 30), At(2024, 1, 7, 23, 59, 30)));
    EXPECT_TRUE(boxes.empty());
    EXPECT_FALSE(rm->CheckSlotsInRange(At(2024, 1, 1, 8, 1), At(2024, 1, 8, 8)));
    EXPECT_FALSE(rm->CheckSlotsInRange(At(2024, 1, 1, 8), At(2024, 1, 7, 23, 59)));
    EXPECT_EQ(boxes, std::vector<std::string>(
                         2, "There are slots that don't fall within the date range of the roster."));
    boxes.clear();
    // The Truck is the alternate of a slot on 01-02, before its acquisition on 01-03.
    EXPECT_FALSE(rm->CheckSlotAllocationDates(1));
    // After a failed check the query is left on the offending allocation, so the caller can name
    // the resource.
    EXPECT_EQ(rm->qryCheckSlotAllocationDates->FieldByName("Display")->GetAsString(), "Truck");
    EXPECT_EQ(boxes,
              std::vector<std::string>{"There are some resources allocated outside of their valid date "
                                       "range (employment or acquisition)."});
    boxes.clear();
    // Smith's employment ends on 01-05: a slot ending at 01-06 00:00 passes, one minute later does not.
    OtherRuns("UPDATE Asset SET DateAcquisition = NULL");
    OtherRuns("UPDATE RosterSlot SET DateEnd = '2024-01-06', TimeEnd = '00:00:00' WHERE idRosterSlot = 1");
    EXPECT_TRUE(rm->CheckSlotAllocationDates(1));
    OtherRuns("UPDATE RosterSlot SET TimeEnd = '00:01:00' WHERE idRosterSlot = 1");
    EXPECT_FALSE(rm->CheckSlotAllocationDates(1));
    EXPECT_EQ(rm->qryCheckSlotAllocationDates->FieldByName("Display")->GetAsString(), "Smith, Anna");
}

TEST_F(RosterModuleTest, RosterOrTypeChangedByTheSecondProgramIsNotOverwritten) {
    // The roster deleted there, edited here.
    LocateTree("Roster:2");
    rm->qrySelect->Edit();
    Select("TimeEnd")->SetAsDateTime(0.5);
    rm->qrySelect->Post();
    OtherRuns("DELETE FROM Roster WHERE idRoster = 2");
    // Roster 2 no longer exists in the file, so the change has no row to go to. The save must
    // raise an error instead of ending quietly with nothing written.
    EXPECT_THROW(rm->ApplyUpdates(), Exception);
    EXPECT_TRUE(rm->qrySelect->GetUpdatesPending());
    // Drops the change that can no longer be saved, so it does not mix with the deletion tested
    // next.
    rm->CancelUpdates();
    // A roster added there to a type deleted here: the type stays, with the refusal.
    OtherRuns(
        "INSERT INTO RosterType VALUES (5, NULL, 'Spare', NULL, '2024-01-01', '08:00:00', NULL, NULL, NULL, "
        "NULL, 'N', NULL, NULL, 'N')");
    rm->qrySelect->Close();
    rm->qrySelect->Open();
    LocateTree("RosterType:5");
    // This roster is added after the tree was read, so the tree still shows type 5 with no
    // rosters. The refusal therefore has to come from the file and not from the rows in memory.
    OtherRuns(
        "INSERT INTO Roster VALUES (9, 5, NULL, '2024-01-01', '08:00:00', '2024-01-02', '08:00:00', 'N', "
        "NULL, NULL)");
    try {
        rm->DeleteRecord();
        ADD_FAILURE() << "deleted";
    } catch (const Exception& error) {
        // A search with rfind from position 0 can match at the very start alone, so this asks
        // whether the message begins with the text.
        EXPECT_EQ(error.GetMessage().rfind("You are not allowed to delete a roster type", 0), 0u);
    }
    EXPECT_EQ(Other("SELECT COUNT(*) FROM Roster WHERE idRosterType = 5"), (Rows{{"1"}}));
    // The type is back as the current row and no deletion is left pending, so a later save will
    // not try it again.
    EXPECT_EQ(Select("TreeId")->GetAsString(), "RosterType:5");
    EXPECT_FALSE(rm->qrySelect->GetUpdatesPending());
}

TEST_F(RosterModuleTest, SlotLookupsFollowTheResourcesWhenTheyAreReadAgain) {
    OpenSlots(1);
    ASSERT_TRUE(rm->qryRosterSlot->Locate("idRosterSlot", Variant(2), {}));
    EXPECT_EQ(Slot("Resource")->GetAsString(), "Jones, Bob");
    EXPECT_EQ(Slot("Reason")->GetAsString(), "Sick");
    OtherRuns("UPDATE Person SET NameFirstGiven = 'Robert' WHERE idPerson = 2");
    // The slots themselves are not reopened. Refreshing the resources has to be enough for the
    // lookups to give the new name once the cursor has left slot 2 and returned to it.
    rm->RefreshRosterResources();
    rm->qryRosterSlot->First();
    ASSERT_TRUE(rm->qryRosterSlot->Locate("idRosterSlot", Variant(2), {}));
    EXPECT_EQ(Slot("Resource")->GetAsString(), "Jones, Robert");
    // A key no list holds shows nothing; 0 is no resource.
    rm->qryRosterSlot->Edit();
    Slot("idResource_StandIn")->SetAsInteger(0);
    EXPECT_TRUE(Slot("StandIn")->IsNull());
    rm->qryRosterSlot->Cancel();
}

} // namespace
} // namespace app_test
