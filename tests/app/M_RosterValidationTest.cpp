// The validation window on a real roster file, driven as a user drives it: the checks and their
// actions, the findings with the panel of their kind, the stored ticks, and the printed report read
// back from its prepared pages and saved as PDF.
#include "app/ui/M_RosterValidation.h"

#include "MainWindowFixture.h"
#include "RosterFixture.h"
#include "app/data/D_Roster.h"
#include "app/ui/M_Preferences.h"
#include "app/ui/R_RosterValidation.h"
#include "dbtreelist/qmDBGrid.h"
#include "odbc/ODBCComponents.h"
#include "platform/db/Fields.h"
#include "platform/dbctrls/DBCtrls.h"
#include "platform/forms/ExtCtrls.h"
#include "platform/forms/Input.h"
#include "platform/report/Printers.h"
#include "platform/report/ReportPreview.h"
#include "platform/rtl/Locale.h"
#include "platform/stdctrls/ActnList.h"
#include "platform/stdctrls/StdCtrls.h"
#include "tests/support/Screenshot.h"

#include <filesystem>

namespace fs = std::filesystem;
using namespace app_test;

namespace {

// Shared ground for the window tests: a roster file on disk, the main window opened on it, a
// roster data module and, once Open is called, the validation window. The tests work through the
// window's public controls and read results back from the grid, the edits and the query.
class ValidationWindowTest : public MainWindowTest {
protected:
    // The order matters: the extra rows go into the file before the main window opens it, and a
    // roster is selected last, once the data module exists. The assertion sits in SelectRoster
    // because a fatal GoogleTest assertion returns from its function, which a constructor does not
    // allow.
    ValidationWindowTest() {
        file = File("validation.db");
        MakeRosterFile(file);
        // Beside the fixture's slots of roster 1 (Jones 01-02 22:00 to 01-03 06:00 with Truck, acquired
        // 01-03, as alternate): Smith after his employment and past the roster's end, overlapping his
        // slot in roster 2; a constraint of Jones in his night.
        RunSql(file,
               "INSERT INTO RosterSlot (idRosterSlot, idRoster, idResource_Rostered, DateBegin, TimeBegin, "
               "DateEnd, TimeEnd) VALUES (4, 1, 1, '2024-01-07', '20:00', '2024-01-08', '09:00')");
        // With slot 4 running from 20:00 to 09:00, this slot from 08:30 to 10:00 overlaps it by
        // half an hour, which yields the commitment finding across the two rosters.
        RunSql(file,
               "INSERT INTO RosterSlot (idRosterSlot, idRoster, idResource_Rostered, DateBegin, TimeBegin, "
               "DateEnd, TimeEnd) VALUES (5, 2, 1, '2024-01-08', '08:30', '2024-01-08', '10:00')");
        // 23:00 to 01:00 lies wholly inside Jones's slot of 22:00 to 06:00 and crosses midnight
        // like it.
        RunSql(file, "INSERT INTO ResourceConstraint VALUES (2, 2, 1, '2024-01-02', '23:00', '2024-01-03', "
                     "'01:00')");
        MakeWindow(file.string());
        roster.reset(new TDRoster(nullptr));
        SelectRoster(1);
    }
    // The window goes first because it was handed the roster in SetRoster. The members are
    // declared in the matching order, so their own destruction would keep to the same rule.
    ~ValidationWindowTest() override {
        validation.reset();
        roster.reset();
    }
    // Makes the roster current by its tree key, for id 1 the text "Roster:1". A failed lookup ends
    // just this helper, but it still marks the test as fatally failed.
    void SelectRoster(int id) {
        ASSERT_TRUE(roster->qrySelect->Locate("TreeId", Variant("Roster:" + std::to_string(id)), {}));
    }
    // Shows the window without a modal loop, so the test keeps control and can send input between
    // steps. The fixture owns the window; the returned pointer is valid until the next Open or
    // reset.
    TMRosterValidation* Open() {
        validation.reset(new TMRosterValidation(window));
        validation->SetRoster(roster.get());
        validation->Show();
        Input::ProcessMessages();
        return validation.get();
    }
    // Updates the action before reading it, so that the answer follows the present ticks and
    // result rather than the state left by an earlier update.
    bool Enabled(TAction* action) {
        action->Update();
        return action->GetEnabled();
    }
    // Runs the check through its action, as the button would, and first requires that the ticks
    // allow it. Messages are processed afterwards so that callers see the grid and panels settled.
    void Check() {
        ASSERT_TRUE(Enabled(validation->actCheck));
        validation->actCheck->Execute();
        Input::ProcessMessages();
    }
    // Reads the query's current record, so the answer depends on which finding is focused. The
    // display text is taken, hence dates and times come in the formats set by the fixture.
    std::string Field(const char* name) {
        return roster->qryRosterValidation->FieldByName(name)->GetDisplayText();
    }
    // Takes the component's name without its "edt" prefix: "DateBegin" finds edtDateBegin. The
    // cast is unchecked, so the name must belong to an existing TDBEdit.
    std::string Edit(const char* name) {
        return static_cast<TDBEdit*>(validation->FindComponent(std::string("edt") + name))->GetText();
    }
    // Focuses the grid's row as a user does: a click into the grid, Home, then Down.
    void FocusRow(int index) {
        TqmDBGrid* grid = validation->dbg;
        // The click gives the grid the keyboard focus that the keys below need; it is left out
        // when the grid already has it.
        if (!grid->Focused()) {
            const TRect first = grid->GetNodeRect(grid->GetItem(0));
            Input::Click(grid, first.Left + 20, (first.Top + first.Bottom) / 2);
        }
        // Home makes the count start at the first row wherever the focus was: index 2 is Home,
        // Down, Down. The index is zero-based.
        Input::Key(VK_HOME);
        for (int i = 0; i < index; ++i)
            Input::Key(VK_DOWN);
    }
    std::string Shot(const std::string& name) {
        return tavrolink::test::SaveScreenshot(validation.get(), TAVROLINK_SCREENSHOTS, name);
    }

    // Fixes the date and time formats before the constructor's body runs, so that expected texts
    // such as "2024-01-02" and "23:00" do not depend on the machine's regional settings.
    TFormatSettingsScope formats{FormatsWith("yyyy-mm-dd", "hh:nn", "hh:nn")};
    fs::path file;
    std::unique_ptr<TDRoster, TObjectFree> roster;
    std::unique_ptr<TMRosterValidation, TObjectFree> validation;
};

// Compares the focused row, the general edits, one detail edit and the visible panel for the five
// findings. Three of them belong to Smith's slot 4, so the slot alone cannot identify a finding.
TEST_F(ValidationWindowTest, EachFindingShowsItsOwnDetailsAndTheirPanel) {
    Open();
    EXPECT_FALSE(validation->dbg->GetVisible());
    Check();
    ASSERT_TRUE(validation->dbg->GetVisible());
    // The caption is where "No Errors" appears after a check without findings, so it must be empty
    // here.
    EXPECT_EQ(validation->pnlErrorList->GetCaption(), "");
    struct Row {
        const char* resource;
        const char* error;
        const char* slotBegin;
        // A pointer to member names the panel without a window object; it is bound to the open
        // window when the row is compared.
        TPanel* TMRosterValidation::*panel;
        const char* detailEdit;
        const char* detail;
        const char* shot;
    };
    // The rows stand in the order the grid lists them. Smith's three findings share the slot
    // beginning 2024-01-07: it ends at 09:00 after the roster's 08:00, overlaps slot 5, and comes
    // after his last available day, 2024-01-05.
    const Row rows[] = {
        {"Jones, Bob", "Constraint Error", "2024-01-02", &TMRosterValidation::pnlConstraint,
         "ConstraintTimeBegin", "23:00", "validation-constraint"},
        {"Truck", "Availability Error", "2024-01-02", &TMRosterValidation::pnlAvailability,
         "AvailabilityDateBegin", "2024-01-03", "validation-availability"},
        {"Smith, Anna", "Boundary Error", "2024-01-07", &TMRosterValidation::pnlBoundary, "RosterTimeEnd",
         "08:00", "validation-boundary"},
        {"Smith, Anna", "Commitment Error", "2024-01-07", &TMRosterValidation::pnlCommitment,
         "CommitmentRosterType", "Weekly", "validation-commitment"},
        {"Smith, Anna", "Availability Error", "2024-01-07", &TMRosterValidation::pnlAvailability,
         "AvailabilityDateEnd", "2024-01-05", nullptr},
    };
    ASSERT_EQ(validation->dbg->GetCount(), static_cast<int>(std::size(rows)));
    TPanel* TMRosterValidation::*panels[] = {
        &TMRosterValidation::pnlBoundary, &TMRosterValidation::pnlConstraint,
        &TMRosterValidation::pnlCommitment, &TMRosterValidation::pnlAvailability};
    // Walk down, then back up: the second finding of a slot keeps its own details either way.
    for (int pass = 0; pass < 2; ++pass)
        for (int step = 0; step < static_cast<int>(std::size(rows)); ++step) {
            // The second pass mirrors the index: with five rows, step 0 gives 4 and step 4 gives
            // 0.
            const int index = pass == 0 ? step : static_cast<int>(std::size(rows)) - 1 - step;
            const Row& row = rows[index];
            SCOPED_TRACE(std::string(row.error) + " of " + row.resource);
            FocusRow(index);
            EXPECT_EQ(validation->dbg->GetFocusedNode(), validation->dbg->GetItem(index));
            EXPECT_EQ(Edit("ResourceError"), row.resource);
            EXPECT_EQ(Edit("ErrorTypeName"), row.error);
            EXPECT_EQ(Edit("DateBegin"), row.slotBegin);
            EXPECT_EQ(Edit(row.detailEdit), row.detail);
            // Checks the other three panels as well, so a panel left visible from the previously
            // focused finding is noticed.
            for (auto panel : panels)
                EXPECT_EQ((validation.get()->*panel)->GetVisible(), panel == row.panel);
            // The roster has no limit hours.
            EXPECT_FALSE(validation->lblLimitHoursBetween->GetVisible());
            // Pictures are taken on the way down only, and the last row has none because its panel
            // was already pictured for Truck.
            if (pass == 0 && row.shot) Shot(row.shot);
        }
}

TEST_F(ValidationWindowTest, LimitHoursShowOnlyWhenTheRosterHasThem) {
    RunSql(file,
           "UPDATE Roster SET LimitHours = 'Y', LimitHoursBegin = '06:00', LimitHoursEnd = '18:00' WHERE "
           "idRoster = 1");
    Open();
    // Clearing these three leaves the slot boundaries as the one kind of check, so the count below
    // holds nothing but boundary findings.
    validation->chkResourceConstraints->SetChecked(false);
    validation->chkResourceAvailability->SetChecked(false);
    validation->chkResourceCommitments->SetChecked(false);
    Check();
    // Jones's night with Truck as alternate, the slot without resource until midnight and Smith's
    // evening are outside 06:00-18:00.
    ASSERT_EQ(validation->dbg->GetCount(), 4);
    FocusRow(1);
    EXPECT_TRUE(validation->pnlBoundary->GetVisible());
    // A braced list in a range-for needs a single element type, hence the casts of labels and
    // edits to their common base.
    for (TControl* control : {static_cast<TControl*>(validation->lblLimitHoursBetween),
                              static_cast<TControl*>(validation->edtRosterLimitHoursBegin),
                              static_cast<TControl*>(validation->lblLimitHoursAnd),
                              static_cast<TControl*>(validation->edtRosterLimitHoursEnd)})
        EXPECT_TRUE(control->GetVisible()) << control->GetName();
    EXPECT_EQ(validation->edtRosterLimitHoursBegin->GetText(), "06:00");
    EXPECT_EQ(validation->edtRosterLimitHoursEnd->GetText(), "18:00");
    Shot("validation-limit-hours");
}

// Follows one window through several states: nothing checked, single ticks, a result with
// findings, an empty result and a failed query. The steps build on each other, so their order must
// be kept.
TEST_F(ValidationWindowTest, ActionsFollowTheTicksAndTheResult) {
    Open();
    EXPECT_TRUE(Enabled(validation->actCheck));
    EXPECT_FALSE(Enabled(validation->actPrint)); // nothing checked yet
    // The commitment check stays ticked, and that one kind is enough to keep Check enabled.
    for (TCheckBox* box : {validation->chkSlotBoundaries, validation->chkResourceConstraints,
                           validation->chkResourceAvailability})
        box->SetChecked(false);
    EXPECT_TRUE(Enabled(validation->actCheck));
    // Clearing the commitment box disables the alternate box; its tick alone does not enable Check.
    Input::Click(validation->chkResourceCommitments, 6, 8);
    EXPECT_FALSE(validation->chkResourceCommitments->GetChecked());
    EXPECT_FALSE(validation->chkIncludeStandIn->GetEnabled());
    // The alternate box is disabled but keeps its tick, which the availability check below relies
    // on.
    EXPECT_TRUE(validation->chkIncludeStandIn->GetChecked());
    EXPECT_FALSE(Enabled(validation->actCheck));
    // The alternate's tick stays in force while its box is disabled: Truck, Jones's alternate, was not
    // yet acquired.
    validation->chkResourceAvailability->SetChecked(true);
    Check();
    EXPECT_TRUE(Enabled(validation->actPrint));
    // Truck is acquired on 2024-01-03 but its slot begins on 2024-01-02; Smith's last day is
    // 2024-01-05 but his slot begins on 2024-01-07. Without the alternate's tick Truck would be
    // missing.
    ASSERT_EQ(validation->dbg->GetCount(), 2);
    EXPECT_EQ(validation->dbg->GetItem(0)->GetText(0), "Truck");
    EXPECT_EQ(validation->dbg->GetItem(1)->GetText(0), "Smith, Anna");

    // Roster 2 has nothing wrong with its boundaries.
    validation->chkResourceAvailability->SetChecked(false);
    validation->chkSlotBoundaries->SetChecked(true);
    // The window works on the same data module, so moving its current roster is enough for the
    // next check to read roster 2.
    SelectRoster(2);
    Check();
    EXPECT_FALSE(Enabled(validation->actPrint));
    for (TPanel* panel : {validation->pnlErrorList, validation->pnlErrorDetails, validation->pnlSlotDetails})
        EXPECT_EQ(panel->GetCaption(), "No Errors");
    // With no findings the grid and the detail areas give way to the captions checked above.
    for (TControl* control :
         {static_cast<TControl*>(validation->dbg), static_cast<TControl*>(validation->pnlSlot),
          static_cast<TControl*>(validation->pnlErrorGeneral),
          static_cast<TControl*>(validation->pnlDetailArea)})
        EXPECT_FALSE(control->GetVisible()) << control->GetName();
    Shot("validation-no-errors");

    // A failing query leaves the result closed and says why.
    RunSql(file, "DROP TABLE ResourceConstraint", true);
    validation->chkResourceConstraints->SetChecked(true);
    // Calls the handler directly so that the exception reaches the test.
    EXPECT_ANY_THROW(validation->actCheckExecute());
    // The previous check had opened the query, so it must be closed rather than left showing the
    // old result beside the new ticks.
    EXPECT_FALSE(roster->qryRosterValidation->GetActive());
    // The cursor must be back to normal on the failing path too.
    EXPECT_EQ(Screen->GetCursor(), crDefault);
}

// The grid reads its hidden columns only when first needed: shown after the Check, a lookup column and a
// date column hold each finding's own texts, as the query's fields give them.
TEST_F(ValidationWindowTest, HiddenColumnsShownAfterTheCheckHoldEachFindingsTexts) {
    Open();
    Check();
    TqmDBGrid* grid = validation->dbg;
    ASSERT_GT(grid->GetCount(), 2);
    const std::vector<const char*> hidden{"ResourceRostered", "ResourceStandIn", "DateBegin", "TimeEnd"};
    for (const char* name : hidden) {
        // The columns must start out hidden; otherwise their texts could have been read during the
        // check and the case would not be exercised.
        ASSERT_FALSE(grid->ColumnByFieldName(name)->GetVisible()) << name;
        grid->ColumnByFieldName(name)->SetVisible(true);
    }
    Input::ProcessMessages();
    for (int i = 0; i < grid->GetCount(); ++i) {
        TqmTreeListNode* node = grid->GetItem(i);
        // The texts are collected before the row is focused, so the grid has to supply them for a
        // finding that is not yet the one selected by this loop.
        std::vector<std::string> shown;
        for (const char* name : hidden)
            shown.push_back(node->GetText(grid->ColumnByFieldName(name)->GetIndex()));
        // Focusing the row takes the query to its finding.
        node->SetFocused(true);
        Input::ProcessMessages();
        for (size_t j = 0; j < hidden.size(); ++j)
            EXPECT_EQ(shown[j], Field(hidden[j])) << hidden[j] << " of finding " << i;
    }
    // Equal texts could both be empty. The query now stands on the last finding, which has a
    // rostered resource, so the comparison covered real content.
    EXPECT_NE(Field("ResourceRostered"), "");
}

TEST_F(ValidationWindowTest, CheckingAgainReadsWhatTheFileHoldsNow) {
    Open();
    Check();
    // Slot 6, from 22:00 to 02:00, falls inside slot 4's 20:00 to 09:00, so the second check must
    // find more than this count.
    const int before = validation->dbg->GetCount();
    // Another program adds a slot of Smith's overlapping his slot 4; the same ticks give the same query.
    RunSql(file, "INSERT INTO RosterSlot (idRosterSlot, idRoster, idResource_Rostered, DateBegin, TimeBegin, "
                 "DateEnd, TimeEnd) VALUES (6, 1, 1, '2024-01-07', '22:00', '2024-01-08', '02:00')");
    Check();
    EXPECT_GT(validation->dbg->GetCount(), before);
    // A larger count alone would not say where the findings came from; locating slot 6 ties them
    // to the row just added.
    EXPECT_TRUE(roster->qryRosterValidation->Locate("idRosterSlot", Variant(6), {}));
}

// The check boxes sit on the dialog's grey: past their text to their right edge shows the window's colour,
// the disabled alternate box's too.
TEST_F(ValidationWindowTest, TheCheckBoxesShowTheDialogsColourAroundTheirText) {
    Open();
    // Unticking the commitments disables the alternate box, so that both states of a box are
    // sampled.
    validation->chkResourceCommitments->SetChecked(false);
    Input::ProcessMessages();
    // Window colours may be system colour codes; they are resolved to RGB to be comparable with a
    // pixel read from the screen.
    const TColor grey = ColorToRGB(validation->GetColor());
    EXPECT_EQ(grey, ColorToRGB(clBtnFace));
    for (TCheckBox* box : {validation->chkSlotBoundaries, validation->chkResourceConstraints,
                           validation->chkResourceAvailability, validation->chkResourceCommitments,
                           validation->chkIncludeStandIn}) {
        SCOPED_TRACE(box->GetName());
        // Past the text (and the focused box's focus mark), top to bottom.
        for (int y : {0, box->GetHeight() / 2, box->GetHeight() - 1})
            EXPECT_EQ(Input::Pixel(box, box->GetWidth() - 2, y), grey) << "at " << y;
    }
}

TEST_F(ValidationWindowTest, FourTicksAreStoredAndAvailabilityStartsTicked) {
    // The modal handler calls whatever this variable holds, so the two showings can be driven
    // differently without replacing the handler.
    std::function<void(TMRosterValidation&)> drive;
    onModal = [&](TModalRequest& request) {
        if (auto* shown = dynamic_cast<TMRosterValidation*>(request.Subject)) drive(*shown);
        return static_cast<int>(mrOk);
    };
    drive = [](TMRosterValidation& shown) {
        for (TCheckBox* box :
             {shown.chkSlotBoundaries, shown.chkResourceConstraints, shown.chkResourceAvailability,
              shown.chkResourceCommitments, shown.chkIncludeStandIn})
            box->SetChecked(false);
    };
    ShowRosterValidation(window, roster.get());
    // The second showing reads back what the first one left: four boxes stay clear, while
    // availability is ticked again although it was cleared. The alternate box is also disabled,
    // which follows from the restored commitment tick being off.
    drive = [](TMRosterValidation& shown) {
        EXPECT_FALSE(shown.chkSlotBoundaries->GetChecked());
        EXPECT_FALSE(shown.chkResourceConstraints->GetChecked());
        EXPECT_FALSE(shown.chkResourceCommitments->GetChecked());
        EXPECT_FALSE(shown.chkIncludeStandIn->GetChecked());
        EXPECT_FALSE(shown.chkIncludeStandIn->GetEnabled());
        EXPECT_TRUE(shown.chkResourceAvailability->GetChecked());
    };
    ShowRosterValidation(window, roster.get());
}

TEST_F(ValidationWindowTest, TheGridKeepsItsLayout) {
    Open();
    validation->dbg->ColumnByFieldName("ResourceError")->SetWidth(171);
    // Destroyed before Open on purpose: Open builds the new window before it releases the old one,
    // so the new one could otherwise read the layout while the old window still existed.
    validation.reset();
    Open();
    EXPECT_EQ(validation->dbg->ColumnByFieldName("ResourceError")->GetWidth(), 171);
}

TEST_F(ValidationWindowTest, ClosingTheWindowClosesTheResult) {
    // The check has to run while the window is shown modally, so it happens in the handler. The
    // result is open there and must be closed once ShowRosterValidation returns.
    onModal = [this](TModalRequest& request) {
        auto* shown = dynamic_cast<TMRosterValidation*>(request.Subject);
        if (!shown) return static_cast<int>(mrOk);
        shown->actCheck->Execute();
        EXPECT_TRUE(roster->qryRosterValidation->GetActive());
        return static_cast<int>(mrOk);
    };
    ShowRosterValidation(window, roster.get());
    EXPECT_FALSE(roster->qryRosterValidation->GetActive());
}

// The report as the user previews it: its pages read back as text, in the grid's order.
class ValidationReportTest : public ValidationWindowTest {
protected:
    // Prints through the preview; answers every page's text.
    std::vector<std::string> Preview(const std::string& pdf = {}) {
        std::vector<std::string> pages;
        // The handler runs inside actPrintExecute, while the preview form still exists; page texts
        // and the PDF must be taken at that point. Other modal requests are simply answered with
        // OK.
        onModal = [&](TModalRequest& request) {
            auto* preview = dynamic_cast<TQRPreviewForm*>(request.Subject);
            if (!preview) return static_cast<int>(mrOk);
            for (const TQRPreparedPage& page : preview->GetReport().GetPreparedPages().Pages)
                pages.push_back(page.AllText());
            if (!pdf.empty()) preview->SaveAsPdf(pdf);
            return static_cast<int>(mrOk);
        };
        validation->actPrintExecute();
        // The handler refers to locals of this call, so it is removed before they go out of scope.
        onModal = nullptr;
        return pages;
    }
};

TEST_F(ValidationReportTest, PagesHoldTheHeadingsAndALinePerFindingInGridOrder) {
    // Header and footer come from stored settings and must be set before the report is prepared.
    dm->SetRegistryValue(ReportsHeaderKey, "Ward 7");
    dm->SetRegistryValue(ReportsFooterKey, "Printed for the roster office");
    Open();
    Check();
    const fs::path pdf = fs::path(TAVROLINK_SCREENSHOTS) / "validation-report.pdf";
    // The PDF is written outside SaveScreenshot, so its folder is created here; an existing folder
    // is no error.
    fs::create_directories(pdf.parent_path());
    const std::vector<std::string> pages = Preview(pdf.string());
    ASSERT_EQ(pages.size(), 1u);
    // A finding takes thirteen lines: the resource, two for the slot, two for the boundary, three
    // for the constraint, three for the commitment and two for availability. Parts of other kinds
    // print as empty lines, so Truck has eight of them before its date 2024-01-03 and one after
    // it. Changing a column of the report shifts these counts.
    EXPECT_EQ(
        pages[0],
        "Ward 7\nRoster Validation Results\nRoster Type :\nWeekly\nFrom :\n2024-01-01 08:00\nTo :\n"
        "2024-01-08 08:00\nPage : 1\n"
        "Resource\nSlot Details\nBoundary\nConstraint\nConstraint Name\nCommitment\nRoster Type\n"
        "Availability\nFrom\nTo\nFrom\nTo\nFrom\nTo\nFrom\nTo\nFrom\nTo\n"
        "Jones, Bob\n2024-01-02 22:00\n2024-01-03 06:00\n\n\nLeave\n2024-01-02 23:00\n"
        "2024-01-03 01:00\n\n\n\n\n\n"
        "Truck\n2024-01-02 22:00\n2024-01-03 06:00\n\n\n\n\n\n\n\n\n2024-01-03\n\n"
        "Smith, Anna\n2024-01-07 20:00\n2024-01-08 09:00\n2024-01-01 08:00\n2024-01-08 08:00\n\n\n\n\n\n"
        "\n\n\n"
        "Smith, Anna\n2024-01-07 20:00\n2024-01-08 09:00\n\n\n\n\n\nWeekly\n2024-01-08 08:30\n"
        "2024-01-08 10:00\n\n\n"
        "Smith, Anna\n2024-01-07 20:00\n2024-01-08 09:00\n\n\n\n\n\n\n\n\n2023-01-01\n2024-01-05\n"
        "Printed for the roster office");
    EXPECT_GT(fs::file_size(pdf), 1000u);
}

TEST_F(ValidationReportTest, EveryPageCarriesTheHeaderTheHeadingsAndTheFooter) {
    dm->SetRegistryValue(ReportsHeaderKey, "Ward 7");
    dm->SetRegistryValue(ReportsFooterKey, "Printed for the roster office");
    // A hundred slots of Jones after the roster's end: a boundary finding each.
    std::string slots;
    // Ids 100 to 199 keep clear of the slots used by the fixture. The roster ends on 2024-01-08 at
    // 08:00, so a slot on 2024-02-01 is well outside it.
    for (int i = 0; i < 100; ++i)
        slots += "INSERT INTO RosterSlot (idRosterSlot, idRoster, idResource_Rostered, DateBegin, TimeBegin, "
                 "DateEnd, TimeEnd) VALUES (" +
                 std::to_string(100 + i) + ", 1, 2, '2024-02-01', '08:00', '2024-02-01', '09:00');\n";
    RunSql(file, slots);
    Open();
    for (TCheckBox* box : {validation->chkResourceConstraints, validation->chkResourceAvailability,
                           validation->chkResourceCommitments})
        box->SetChecked(false);
    Check();
    const int findings = validation->dbg->GetCount();
    // A lower bound, because Smith's slot 4 also passes the roster's end and adds a finding to the
    // hundred.
    ASSERT_GE(findings, 100);
    const std::vector<std::string> pages = Preview();
    ASSERT_GE(pages.size(), 2u);
    int printed = 0;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        SCOPED_TRACE(i);
        const std::string& page = pages[i];
        // Searching backwards from position 0 can match at the start alone, so a result of 0 means
        // the page begins with this text.
        EXPECT_EQ(page.rfind("Ward 7\nRoster Validation Results\nRoster Type :\nWeekly\n", 0), 0u);
        EXPECT_NE(page.find("Page : " + std::to_string(i + 1) + "\nResource\nSlot Details\n"),
                  std::string::npos);
        // The leading newline makes sure the footer stands on a line of its own at the page's end.
        const std::string footer = "\nPrinted for the roster office";
        EXPECT_EQ(page.substr(page.size() - footer.size()), footer);
        for (std::size_t at = page.find("\n2024-02-01 08:00\n2024-02-01 09:00\n"); at != std::string::npos;
             at = page.find("\n2024-02-01 08:00\n2024-02-01 09:00\n", at + 1))
            ++printed;
    }
    // Exactly one line per added slot over all pages: none lost or printed twice at a page break.
    // Smith's finding has other times and is not counted.
    EXPECT_EQ(printed, 100);
}

// Jones comes first in the ungrouped grid but last here, so the order shows that the report
// follows the grid's grouping and not the query's order.
TEST_F(ValidationReportTest, GroupedGridPrintsItsRowsInGroupOrderWithoutGroupRows) {
    Open();
    Check();
    TqmDBGrid* grid = validation->dbg;
    grid->BeginGrouping();
    grid->AddGroupColumn(grid->ColumnByFieldName("ErrorTypeName"));
    grid->EndGrouping();
    Input::ProcessMessages();
    const std::vector<std::string> pages = Preview();
    ASSERT_EQ(pages.size(), 1u);
    // The resource names that begin the detail lines, in print order.
    const std::string& text = pages[0];
    // Pairs a text offset with the name found there. The names are searched one after another, so
    // sorting by offset is what restores the print order.
    std::vector<std::pair<std::size_t, std::string>> found;
    for (const char* name : {"Jones, Bob\n", "Truck\n", "Smith, Anna\n"})
        for (std::size_t i = text.find(name); i != std::string::npos; i = text.find(name, i + 1))
            found.push_back({i, name});
    std::sort(found.begin(), found.end());
    std::vector<std::string> resources;
    for (const auto& [position, name] : found)
        resources.push_back(name);
    // Groups in order of their value: Availability (Truck, Smith), Boundary, Commitment, Constraint.
    EXPECT_EQ(resources, (std::vector<std::string>{"Truck\n", "Smith, Anna\n", "Smith, Anna\n",
                                                   "Smith, Anna\n", "Jones, Bob\n"}));
    // The report prints no error type of its own; its heading is just "Availability". This text
    // could therefore come only from a printed group row.
    EXPECT_EQ(text.find("Availability Error"), std::string::npos);
}

TEST_F(ValidationReportTest, PrintNeedsAPrinterAndThePdfPrinterIsOne) {
    Open();
    Check();
    {
        // Printers are absent until the end of this block; the preview after it needs them back.
        TNoPrintersScope none;
        EXPECT_THROW(validation->actPrintExecute(), Exception);
    }
    // Without a system printer the "PDF file" printer is the default.
    EXPECT_EQ(Preview().size(), 1u);
}

// Needs no window or file: the formatter is static and gets its format as an argument, so the
// fixture's regional formats play no part.
TEST(ValidationReportFormat, DateAndTimeAreRoundedToTheSecondAndNothingIsEmpty) {
    struct Case {
        Variant date, time;
        const char* format;
        const char* text;
    };
    const TDateTime day = EncodeDate(2024, 1, 2);
    // Rounding comes before formatting: 07:59:59.999 prints as 08:00, where cutting off would give
    // 07:59. A fraction of 0.9999999 is less than a hundredth of a second short of midnight, so
    // the date moves on to 2024-01-03. Null values and a text that is no date give an empty string
    // instead of an exception.
    const Case cases[] = {
        {Variant::FromDateTime(day), Variant::FromDateTime(EncodeTime(7, 59, 59, 999)), "yyyy-mm-dd hh:nn",
         "2024-01-02 08:00"},
        {Variant::FromDateTime(day + 0.9999999), Variant::Null(), "yyyy-mm-dd", "2024-01-03"},
        {Variant::Null(), Variant::Null(), "yyyy-mm-dd hh:nn", ""},
        {Variant("not a date"), Variant(), "yyyy-mm-dd hh:nn", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TRRosterValidation::FormatDateAndTime(c.date, c.time, c.format), c.text);
    }
}

} // namespace
