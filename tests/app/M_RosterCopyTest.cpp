// Roster generation from the Roster view of the real main window on a roster file: the dialog's defaults
// and remembered options, the new roster and its slots shifted exactly (across midnight, a month, a year,
// 29 February and a change of daylight saving time), the clear options, a refused range that writes
// nothing, and a disk that fills up midway, after which nothing is left and OK tries again.
#include "app/ui/M_RosterCopy.h"

#include "MainWindowFixture.h"
#include "RosterFixture.h"
#include "app/data/D_Roster.h"
#include "app/ui/A_Roster.h"
#include "controls/ADBLookupComboBox.h"
#include "controls/DBDateTimeSpin.h"
#include "dbtreelist/qmDBTL.h"
#include "odbc/ODBCComponents.h"
#include "platform/forms/Input.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Locale.h"
#include "platform/stdctrls/ActnList.h"
#include "platform/stdctrls/StdCtrls.h"
#include "tests/engine/core/ApplicationSql.h"
#include "tests/support/FileSizeLimit.h"

#include <cstdlib>
#include <ctime>
#include <tuple>

namespace fs = std::filesystem;
using namespace app_test;

namespace {

// Daylight saving time starts in Berlin on 2024-03-31 at 02:00: that day has 23 hours, and 02:30 is no
// local time at all. Roster times are wall-clock times and must not notice.
class DaylightSavingZone {
public:
    DaylightSavingZone() {
        if (const char* zone = std::getenv("TZ")) saved_ = zone, hadZone_ = true;
        setenv("TZ", "Europe/Berlin", 1);
        tzset();
    }
    ~DaylightSavingZone() {
        if (hadZone_)
            setenv("TZ", saved_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    std::string saved_;
    bool hadZone_ = false;
};

class RosterCopyTest : public MainWindowTest {
protected:
    RosterCopyTest() : clock(EncodeDate(2024, 3, 3) + 0.5) {
        FormatSettings = DefaultFormatSettings();
        FormatSettings.ShortDateFormat = "yyyy-mm-dd";
        FormatSettings.ShortTimeFormat = "hh:nn";
        FormatSettings.LongTimeFormat = "hh:nn";
        file = File("roster.db");
        MakeRosterFile(file);
    }
    ~RosterCopyTest() override {
        FreeWindow();
        FormatSettings = savedFormats;
    }

    void ShowView() {
        MakeWindow(file.string());
        view = dynamic_cast<TARoster*>(window->GetFrame());
        ASSERT_NE(view, nullptr);
    }
    void Focus(const std::string& treeId) {
        TqmTreeListNode* node = view->dbt->FindNodeByKey(Variant(treeId));
        ASSERT_NE(node, nullptr) << treeId;
        node->SetFocused(true);
        Input::ProcessMessages();
    }
    std::string Current() const { return view->DRoster->qrySelect->FieldByName("TreeId")->GetAsString(); }
    // Generate on the focused roster, the dialog driven by drive; it closes with what its buttons set.
    void Generate(const std::function<void(TMRosterCopy&)>& drive) {
        onModal = [&](TModalRequest& request) {
            auto* dialog = dynamic_cast<TMRosterCopy*>(request.Subject);
            if (!dialog) return static_cast<int>(mrCancel);
            Input::ActivateWindow(dialog);
            drive(*dialog);
            return static_cast<int>(dialog->GetModalResult());
        };
        view->actRosterCopy->Update();
        ASSERT_TRUE(view->actRosterCopy->GetEnabled());
        view->actRosterCopy->Execute();
        Input::ProcessMessages();
        onModal = nullptr;
    }
    static void Click(TControl* control) {
        Input::Click(control, 10, 8);
        Input::ProcessMessages();
    }
    // The user types a date into the spin edit token by token, the day first set to 1 so that no step
    // passes through a day the month lacks.
    static void TypeDate(TDBDateTimeSpin* spin, int year, int month, int day) {
        spin->SetFocus();
        auto type = [spin](unsigned char kind, int value) {
            for (int i = 0; i < spin->GetTokenCount(); ++i)
                if (spin->GetToken(i).Kind == kind) spin->SetFocusToken(i);
            Input::Type(std::to_string(value));
        };
        type(dtkDay, 1);
        type(dtkYear, year);
        type(dtkMonth, month);
        type(dtkDay, day);
    }
    static void TypeTime(TDBDateTimeSpin* spin, int hour, int minute) {
        spin->SetFocus();
        for (const auto& [kind, value] :
             {std::pair<unsigned char, int>{dtkHour, hour}, {dtkMinute, minute}}) {
            for (int i = 0; i < spin->GetTokenCount(); ++i)
                if (spin->GetToken(i).Kind == kind) spin->SetFocusToken(i);
            Input::Type(std::to_string(value));
        }
    }
    // A roster's range, then its slots in time order, each as "begin - end" to the minute.
    Rows Times(int idRoster) const {
        const std::string id = std::to_string(idRoster);
        Rows rows =
            Query(file, "SELECT DateBegin, TimeBegin, DateEnd, TimeEnd FROM Roster WHERE idRoster = " + id);
        for (Rows::value_type& row :
             Query(file, "SELECT DateBegin, TimeBegin, DateEnd, TimeEnd FROM RosterSlot WHERE idRoster = " +
                             id + " ORDER BY DateBegin, TimeBegin"))
            rows.push_back(row);
        Rows lines;
        for (const auto& row : rows)
            lines.push_back(
                {row[0] + " " + row[1].substr(0, 5) + " - " + row[2] + " " + row[3].substr(0, 5)});
        return lines;
    }
    // Every value a copy takes from its source, the times to the minute.
    Rows Slots(int idRoster) const {
        Rows rows =
            Query(file, "SELECT idResource_Rostered, idResourceAllocationType, idResourceAllocationStatus, "
                        "idResource_StandIn, idStandInReasonType, DateBegin, TimeBegin, DateEnd, TimeEnd, "
                        "Rosterable, Row FROM RosterSlot WHERE idRoster = " +
                            std::to_string(idRoster) + " ORDER BY DateBegin, TimeBegin");
        for (auto& row : rows)
            for (int time : {6, 8})
                row[time] = row[time].substr(0, 5);
        return rows;
    }

    Input::TTestClock clock;
    TFormatSettings savedFormats = FormatSettings;
    fs::path file;
    TARoster* view = nullptr;
};

TEST_F(RosterCopyTest, TheDialogStartsAfterTheTypesLastRosterAndCancelWritesNothing) {
    ShowView();
    // Another program renames the type after the view opened.
    RunSql(file, "UPDATE RosterType SET Name = 'Week days' WHERE idRosterType = 1");
    Focus("Roster:1");
    const Rows before = Query(file, "SELECT * FROM Roster");
    struct Seen {
        std::string caption, type, status;
        TDateTime date = 0, time = 0;
        bool clearRostered = true, clearStandIn = false;
    } seen;
    Generate([&](TMRosterCopy& dialog) {
        seen = {dialog.GetCaption(),
                dialog.lcmRosterType->GetText(),
                dialog.lcmRosterStatus->GetText(),
                dialog.dtsDateBegin->GetDateTime(),
                dialog.dtsTimeBegin->GetDateTime(),
                dialog.chkClearResourceRostered->GetChecked(),
                dialog.chkClearResourceStandIn->GetChecked()};
        Click(dialog.chkClearResourceRostered);
        Click(dialog.chkClearResourceStandIn);
        Click(dialog.btnCancel);
    });
    EXPECT_EQ(seen.caption, "Generate Roster");
    EXPECT_EQ(seen.type, "Week days");
    // A new roster has no status yet, shown as the editor shows it.
    EXPECT_EQ(seen.status, "(none)");
    // Roster 2 is the type's last and ends on 2024-01-15 at 00:00.
    EXPECT_EQ(seen.date, EncodeDate(2024, 1, 15));
    EXPECT_EQ(seen.time, 0);
    EXPECT_FALSE(seen.clearRostered);
    EXPECT_TRUE(seen.clearStandIn);
    EXPECT_TRUE(errors.empty()) << errors.front();
    EXPECT_EQ(Query(file, "SELECT * FROM Roster"), before);
    EXPECT_EQ(Query(file, "SELECT COUNT(*) FROM RosterSlot"), (Rows{{"3"}}));
    EXPECT_EQ(view->DRoster->qrySelect->GetState(), dsBrowse);
    EXPECT_FALSE(view->DRoster->qrySelect->GetUpdatesPending());
    EXPECT_EQ(Current(), "Roster:1");

    // The options come back as they were left, here and in a new run of the program.
    FreeWindow();
    ShowView();
    Focus("Roster:2");
    Generate([&](TMRosterCopy& dialog) {
        seen.clearRostered = dialog.chkClearResourceRostered->GetChecked();
        seen.clearStandIn = dialog.chkClearResourceStandIn->GetChecked();
        seen.date = dialog.dtsDateBegin->GetDateTime();
    });
    EXPECT_TRUE(seen.clearRostered);
    EXPECT_FALSE(seen.clearStandIn);
    EXPECT_EQ(seen.date, EncodeDate(2024, 1, 15));
    EXPECT_EQ(Query(file, "SELECT * FROM Roster"), before);
}

TEST_F(RosterCopyTest, TheClearOptionsDropOnlyTheAllocationsTheyName) {
    ShowView();
    struct Case {
        const char* name;
        bool clearRostered, clearStandIn;
        Rows slots;
    };
    // Roster 1 begins 2024-01-01 08:00; the new one at 2024-01-15 00:00, 13 days and 16 hours on.
    const Case cases[] = {
        {"keep both",
         false,
         false,
         {{"1", "1", "1", "<null>", "<null>", "2024-01-15", "00:00", "2024-01-15", "08:00", "<null>", "0"},
          {"2", "<null>", "<null>", "3", "1", "2024-01-16", "14:00", "2024-01-16", "22:00", "<null>", "1"},
          {"<null>", "<null>", "<null>", "<null>", "<null>", "2024-01-21", "08:00", "2024-01-21", "16:00",
           "Y", "2"}}},
        {"as designed: alternates cleared",
         false,
         true,
         {{"1", "1", "1", "<null>", "<null>", "2024-01-15", "00:00", "2024-01-15", "08:00", "<null>", "0"},
          {"2", "<null>", "<null>", "<null>", "<null>", "2024-01-16", "14:00", "2024-01-16", "22:00",
           "<null>", "1"},
          {"<null>", "<null>", "<null>", "<null>", "<null>", "2024-01-21", "08:00", "2024-01-21", "16:00",
           "Y", "2"}}},
        {"clear both",
         true,
         true,
         {{"<null>", "<null>", "<null>", "<null>", "<null>", "2024-01-15", "00:00", "2024-01-15", "08:00",
           "<null>", "0"},
          {"<null>", "<null>", "<null>", "<null>", "<null>", "2024-01-16", "14:00", "2024-01-16", "22:00",
           "<null>", "1"},
          {"<null>", "<null>", "<null>", "<null>", "<null>", "2024-01-21", "08:00", "2024-01-21", "16:00",
           "Y", "2"}}},
    };
    int idRoster = 3;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Focus("Roster:1");
        Generate([&](TMRosterCopy& dialog) {
            dialog.chkClearResourceRostered->SetChecked(c.clearRostered);
            dialog.chkClearResourceStandIn->SetChecked(c.clearStandIn);
            // The status is the user's choice: "Draft" comes after "(none)".
            dialog.lcmRosterStatus->SetFocus();
            Input::Key(VK_HOME);
            Input::Key(VK_DOWN);
            Click(dialog.btnOk);
        });
        ASSERT_TRUE(errors.empty()) << errors.front();
        EXPECT_EQ(
            Query(file, "SELECT idRosterType, idRosterStatus, DateBegin, DateEnd FROM Roster WHERE idRoster "
                        "= " +
                            std::to_string(idRoster)),
            (Rows{{"1", "1", "2024-01-15", "2024-01-22"}}));
        EXPECT_EQ(Times(idRoster)[0], (Rows::value_type{"2024-01-15 00:00 - 2024-01-22 00:00"}));
        EXPECT_EQ(Slots(idRoster), c.slots);
        // The source is untouched, and the tree shows the new roster focused.
        EXPECT_EQ(Query(file, "SELECT COUNT(*) FROM RosterSlot WHERE idRoster = 1"), (Rows{{"3"}}));
        EXPECT_EQ(Current(), "Roster:" + std::to_string(idRoster));
        EXPECT_EQ(view->dbt->GetFocusedNode(), view->dbt->FindNodeByKey(Variant(Current())));
        // Another program removes it, so that the next one starts at the same place.
        RunSql(file, "DELETE FROM Roster WHERE idRoster = " + std::to_string(idRoster));
        ++idRoster;
    }
    // The copies took their ids as blocks, one after the other.
    EXPECT_EQ(Query(file, "SELECT NextTableId FROM TableId WHERE TableName = 'RosterSlot'"), (Rows{{"13"}}));
}

TEST_F(RosterCopyTest, SlotsMoveByExactlyTheDistanceBetweenTheBegins) {
    const DaylightSavingZone zone;
    // Type 2 has no range to speak of. Each source is a week from 06:00 with a slot at its start, one
    // across midnight, one that ends at 00:00, one that ends with the roster, and one at 02:30.
    std::vector<std::string> rows{
        "INSERT INTO RosterType VALUES (2, NULL, 'Open', NULL, '2000-01-03', '00:00:00', NULL, NULL, 480, 0, "
        "'N', NULL, NULL, 'N')"};
    const std::pair<int, TDateTime> sources[] = {{10, EncodeDate(2024, 1, 22)},
                                                 {11, EncodeDate(2024, 4, 22)},
                                                 {12, EncodeDate(2023, 12, 23)},
                                                 {13, EncodeDate(2023, 2, 20)},
                                                 {14, EncodeDate(2024, 3, 18)}};
    int slot = 100;
    for (const auto& [id, first] : sources) {
        auto date = [first = first](int days) {
            return "'" + FormatDateTime("yyyy-mm-dd", first + days) + "'";
        };
        rows.push_back("INSERT INTO Roster VALUES (" + std::to_string(id) + ", 2, NULL, " + date(0) +
                       ", '06:00:00', " + date(7) + ", '06:00:00', 'N', NULL, NULL)");
        const std::tuple<int, const char*, int, const char*> slots[] = {{0, "06:00:00", 0, "14:00:00"},
                                                                        {1, "22:00:00", 2, "06:00:00"},
                                                                        {6, "02:30:00", 6, "03:30:00"},
                                                                        {6, "16:00:00", 7, "00:00:00"},
                                                                        {6, "22:00:00", 7, "06:00:00"}};
        for (const auto& [beginDay, begin, endDay, end] : slots)
            rows.push_back("INSERT INTO RosterSlot VALUES (" + std::to_string(slot++) + ", " +
                           std::to_string(id) + ", NULL, NULL, NULL, 2, NULL, " + date(beginDay) + ", '" +
                           begin + "', " + date(endDay) + ", '" + end + "', NULL, 0)");
    }
    RunSql(file, vemra::application::Batch(rows));
    ShowView();

    struct Case {
        const char* name;
        int source, year, month, day;
        Rows times;
    };
    const Case cases[] = {
        {"to the next week",
         10,
         2024,
         1,
         29,
         {{"2024-01-29 06:00 - 2024-02-05 06:00"},
          {"2024-01-29 06:00 - 2024-01-29 14:00"},
          {"2024-01-30 22:00 - 2024-01-31 06:00"},
          {"2024-02-04 02:30 - 2024-02-04 03:30"},
          {"2024-02-04 16:00 - 2024-02-05 00:00"},
          {"2024-02-04 22:00 - 2024-02-05 06:00"}}},
        {"across a month",
         11,
         2024,
         4,
         29,
         {{"2024-04-29 06:00 - 2024-05-06 06:00"},
          {"2024-04-29 06:00 - 2024-04-29 14:00"},
          {"2024-04-30 22:00 - 2024-05-01 06:00"},
          {"2024-05-05 02:30 - 2024-05-05 03:30"},
          {"2024-05-05 16:00 - 2024-05-06 00:00"},
          {"2024-05-05 22:00 - 2024-05-06 06:00"}}},
        {"across a year",
         12,
         2023,
         12,
         30,
         {{"2023-12-30 06:00 - 2024-01-06 06:00"},
          {"2023-12-30 06:00 - 2023-12-30 14:00"},
          {"2023-12-31 22:00 - 2024-01-01 06:00"},
          {"2024-01-05 02:30 - 2024-01-05 03:30"},
          {"2024-01-05 16:00 - 2024-01-06 00:00"},
          {"2024-01-05 22:00 - 2024-01-06 06:00"}}},
        {"over 29 February, from a year without one",
         13,
         2024,
         2,
         27,
         {{"2024-02-27 06:00 - 2024-03-05 06:00"},
          {"2024-02-27 06:00 - 2024-02-27 14:00"},
          {"2024-02-28 22:00 - 2024-02-29 06:00"},
          {"2024-03-04 02:30 - 2024-03-04 03:30"},
          {"2024-03-04 16:00 - 2024-03-05 00:00"},
          {"2024-03-04 22:00 - 2024-03-05 06:00"}}},
        {"into the week daylight saving time starts",
         14,
         2024,
         3,
         25,
         {{"2024-03-25 06:00 - 2024-04-01 06:00"},
          {"2024-03-25 06:00 - 2024-03-25 14:00"},
          {"2024-03-26 22:00 - 2024-03-27 06:00"},
          {"2024-03-31 02:30 - 2024-03-31 03:30"},
          {"2024-03-31 16:00 - 2024-04-01 00:00"},
          {"2024-03-31 22:00 - 2024-04-01 06:00"}}},
    };
    int idRoster = 3;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Focus("Roster:" + std::to_string(c.source));
        Generate([&](TMRosterCopy& dialog) {
            TypeDate(dialog.dtsDateBegin, c.year, c.month, c.day);
            TypeTime(dialog.dtsTimeBegin, 6, 0);
            Click(dialog.btnOk);
        });
        ASSERT_TRUE(errors.empty()) << errors.front();
        EXPECT_EQ(Times(idRoster++), c.times);
    }
}

TEST_F(RosterCopyTest, ARosterPastTheTypesEndIsRefusedAndNothingIsWritten) {
    RunSql(file, "UPDATE RosterType SET DateEnd = '2024-01-20', TimeEnd = '00:00:00' WHERE idRosterType = 1");
    ShowView();
    Focus("Roster:1");
    const Rows rosters = Query(file, "SELECT * FROM Roster");
    std::vector<TModalResult> results;
    bool inserting = false;
    Generate([&](TMRosterCopy& dialog) {
        Click(dialog.btnOk);
        results.push_back(dialog.GetModalResult());
        inserting = view->DRoster->qrySelect->GetState() == dsInsert;
        // Meanwhile another program moves the type's end: OK now writes the roster, once.
        RunSql(file, "UPDATE RosterType SET DateEnd = NULL, TimeEnd = NULL WHERE idRosterType = 1");
        Click(dialog.btnOk);
        results.push_back(dialog.GetModalResult());
    });
    ASSERT_EQ(errors.size(), 1u);
    const std::string refusal = "The roster's date range must fall within the date range of the roster type, "
                                "which is between '2024-01-01 08:00' and '2024-01-20";
    EXPECT_EQ(errors[0].substr(0, refusal.size()), refusal);
    EXPECT_TRUE(inserting);
    EXPECT_EQ(results, (std::vector<TModalResult>{mrNone, mrOk}));
    EXPECT_EQ(Query(file, "SELECT COUNT(*) FROM Roster"), (Rows{{"3"}}));
    EXPECT_EQ(Times(3), (Rows{{"2024-01-15 00:00 - 2024-01-22 00:00"},
                              {"2024-01-15 00:00 - 2024-01-15 08:00"},
                              {"2024-01-16 14:00 - 2024-01-16 22:00"},
                              {"2024-01-21 08:00 - 2024-01-21 16:00"}}));
    EXPECT_EQ(Query(file, "SELECT * FROM Roster WHERE idRoster < 3"), rosters);
}

// Another program deletes what the generation uses while the dialog shows: OK names what is missing,
// writes nothing and keeps the dialog open.
TEST_F(RosterCopyTest, WhatAnotherProgramDeletedMeanwhileIsNamedAndNothingIsWritten) {
    const struct {
        const char* what;
        const char* sql;
        const char* message;
    } cases[] = {
        // The type's delete takes its rosters, the source among them.
        {"type", "DELETE FROM RosterType WHERE idRosterType = 1",
         "The roster type 'Weekly' no longer exists."},
        {"source", "DELETE FROM Roster WHERE idRoster = 1",
         "The source roster, from '2024-01-01 08:00' to '2024-01-08 08:00', no longer exists."},
        {"status", "DELETE FROM RosterStatus WHERE idRosterStatus = 1",
         "The roster status 'Draft' no longer exists."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FreeWindow();
        fs::remove(file);
        MakeRosterFile(file);
        ShowView();
        Focus("Roster:1");
        errors.clear();
        Rows before;
        TModalResult result = mrNone;
        Generate([&](TMRosterCopy& dialog) {
            view->DRoster->qrySelect->FieldByName("idRosterStatus")->SetAsInteger(1);
            RunSql(file, c.sql);
            before = Query(file, "SELECT (SELECT COUNT(*) FROM Roster), (SELECT COUNT(*) FROM RosterSlot)");
            Click(dialog.btnOk);
            result = dialog.GetModalResult();
            Click(dialog.btnCancel);
        });
        EXPECT_EQ(errors, std::vector<std::string>{c.message});
        EXPECT_EQ(result, mrNone);
        EXPECT_EQ(Query(file, "SELECT (SELECT COUNT(*) FROM Roster), (SELECT COUNT(*) FROM RosterSlot)"),
                  before);
    }
}

TEST_F(RosterCopyTest, AFullDiskMidwayLeavesNothingAndOkTriesAgain) {
    // A source of more slots than the log below has room for.
    std::vector<std::string> rows;
    for (int i = 0; i < 3000; ++i)
        rows.push_back(
            "INSERT INTO RosterSlot VALUES (" + std::to_string(1000 + i) +
            ", 1, NULL, NULL, NULL, 2, NULL, '2024-01-03', '08:00:00', '2024-01-03', '12:00:00', 'Y', " +
            std::to_string(i) + ")");
    rows.push_back("UPDATE TableId SET NextTableId = 5000 WHERE TableName = 'RosterSlot'");
    RunSql(file, vemra::application::Batch(rows));
    ShowView();
    Focus("Roster:1");
    const Rows rosters = Query(file, "SELECT * FROM Roster");
    std::string outcome;
    Generate([&](TMRosterCopy& dialog) {
        // The changes go to the write-ahead log first: it gets no room for the copies.
        try {
            const tavrolink::test::FileSizeLimit full(64 * 1024);
            dialog.btnOk->Click();
            outcome = "no error";
        } catch (const Exception& error) {
            outcome = error.ClassName();
        }
        outcome += std::string(dialog.GetModalResult() == mrNone ? ", open" : ", closed") +
                   (view->DRoster->qrySelect->UpdateStatus() == usInserted ? ", row pending" : ", no row") +
                   ", rosters " + Query(file, "SELECT COUNT(*) FROM Roster")[0][0] + ", slots " +
                   Query(file, "SELECT COUNT(*) FROM RosterSlot")[0][0];
        // Room again: the same OK writes the roster and every copy once.
        try {
            dialog.btnOk->Click();
        } catch (const Exception& error) {
            outcome += "; " + error.GetMessage();
            return;
        }
        outcome += dialog.GetModalResult() == mrOk ? "; written" : "; not written";
    });
    EXPECT_EQ(outcome, "EODBC, open, row pending, rosters 2, slots 3003; written");
    EXPECT_EQ(Query(file, "SELECT * FROM Roster WHERE idRoster < 3"), rosters);
    EXPECT_EQ(Query(file,
                    "SELECT COUNT(*), COUNT(DISTINCT Row), MIN(DateBegin), MAX(DateEnd) FROM RosterSlot "
                    "WHERE idRoster = 3"),
              (Rows{{"3003", "3000", "2024-01-15", "2024-01-21"}}));
    EXPECT_EQ(Query(file, "SELECT COUNT(*) FROM RosterSlot"), (Rows{{"6006"}}));
}

} // namespace
