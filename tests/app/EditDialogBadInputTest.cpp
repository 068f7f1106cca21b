// Bad input in the reference, workgroup and resource dialogs on a real roster file: text longer than its
// column in bytes, quotes and the characters LIKE treats specially, duplicate names, a rate past its
// limit, and the first and last days of the calendar. Each refusal says why, keeps the dialog open with
// what was typed and writes nothing; what is accepted comes back from the file as typed.
#include "AppFixture.h"
#include "MainWindowFixture.h"
#include "RosterFixture.h"
#include "app/data/D_BusinessUnit.h"
#include "app/data/D_Reference.h"
#include "app/data/D_RosterResource.h"
#include "app/ui/A_BusinessUnit.h"
#include "app/ui/A_Reference.h"
#include "app/ui/A_RosterResource.h"
#include "app/ui/M_BusinessUnitEdit.h"
#include "app/ui/M_ReferenceEdit.h"
#include "app/ui/M_RosterResourceEdit.h"
#include "controls/DBDateTimeSpin.h"
#include "dbtreelist/qmDBTL.h"
#include "odbc/ODBCComponents.h"
#include "platform/dbctrls/DBCtrls.h"
#include "platform/forms/Input.h"
#include "platform/rtl/Locale.h"
#include "platform/stdctrls/ActnList.h"
#include "platform/stdctrls/StdCtrls.h"

#include <filesystem>

namespace fs = std::filesystem;
using namespace app_test;

namespace {

// Thirty letters of two bytes each: thirty characters, sixty bytes.
std::string Accented(int letters) {
    // Each pass adds one two-byte UTF-8 letter. Accented(30) is therefore 60 bytes, twice what a
    // 30-byte column takes, although it is 30 characters long; Accented(15) fills the column
    // exactly.
    std::string text;
    for (int i = 0; i < letters; ++i)
        text += "\xC3\xA9";
    return text;
}

// Runs the real main window on a file of its own. A test opens a view, starts one of its actions
// through WithDialog, types and clicks as a user would, and then reads the file with a separate
// query.
class EditDialogBadInputTest : public MainWindowTest {
protected:
    // The file must exist before the window opens it. The formats member below is set up before
    // this body runs, so the window already starts with the fixed date and time formats.
    EditDialogBadInputTest() {
        file = File("bad-input.db");
        MakeRosterFile(file);
        MakeWindow(file.string());
    }
    // Gives null when the window shows another kind of frame, so the callers assert on the result
    // before they use it.
    template <typename Frame> Frame* View(const std::string& action) {
        Run(action);
        return dynamic_cast<Frame*>(window->GetFrame());
    }
    // Runs a frame action with its dialog driven by drive; an error goes to the application.
    template <typename Dialog> void WithDialog(TAction* action, std::function<void(Dialog&)> drive) {
        // The handler takes the place of the user while the action waits for its dialog. Another
        // form that comes up is cancelled and not counted, so shown must end at one: zero means
        // the dialog did not appear, and two that it came up again.
        int shown = 0;
        onModal = [&](TModalRequest& request) {
            auto* dialog = dynamic_cast<Dialog*>(request.Subject);
            if (!dialog) return static_cast<int>(mrCancel);
            ++shown;
            drive(*dialog);
            return static_cast<int>(dialog->GetModalResult());
        };
        // An exception from the action is handed to the application, as the message loop would do
        // it, so it reaches the same error list as a refusal inside the dialog.
        try {
            action->Execute();
        } catch (...) {
            Application->HandleException(window);
        }
        Application->ProcessMessages();
        // The handler refers to local variables of this call and must not outlive it.
        onModal = nullptr;
        EXPECT_EQ(shown, 1);
    }
    static void TypeInto(TWinControl* control, const std::string& text) {
        control->SetFocus();
        // Selecting all first makes the typed text replace what the edit holds, so a second
        // TypeInto on the same edit does not append.
        if (auto* edit = dynamic_cast<TCustomEdit*>(control)) edit->SelectAll();
        Input::Type(text);
    }
    static void Click(TControl* control) { Input::Click(control, 5, control->GetHeight() / 2); }
    // Clicks OK and answers whether the dialog refused it: open, the edit still holding text, one error.
    bool Refused(TForm& dialog, TControl* ok, TCustomEdit* edit, const std::string& text) {
        // Earlier errors are cleared first, so the count below belongs to this click. A modal
        // result of mrNone means the dialog is still open.
        errors.clear();
        Click(ok);
        return dialog.GetModalResult() == mrNone && edit->GetText() == text && errors.size() == 1;
    }
    Rows Read(const std::string& sql) const { return Query(file, sql); }

    TFormatSettingsScope formats{FormatsWith("yyyy-mm-dd", "hh:nn", "hh:nn")};
    fs::path file;
};

TEST_F(EditDialogBadInputTest, TextLongerThanItsColumnInBytesIsRefusedWholeInEveryDialog) {
    const std::string tooLong = Accented(30);
    const std::string fits = Accented(15);
    const std::string refusal = "Value too long for field 'Name' (at most 30 bytes).";

    auto* reference = View<TAReference>("actViewReferenceData");
    ASSERT_NE(reference, nullptr);
    // The insert is started from a focused node of the tree; the name accepted below turns up in
    // ResourceType next to "Driver".
    reference->dbt->FindNodeByKey(Variant("2:1"))->SetFocused(true);
    WithDialog<TMReferenceEdit>(reference->actDataSetInsert, [&](TMReferenceEdit& dialog) {
        TypeInto(dialog.dbeName, tooLong);
        EXPECT_TRUE(Refused(dialog, dialog.btnOK, dialog.dbeName, tooLong));
        EXPECT_EQ(errors, std::vector<std::string>{refusal});
        // Thirty bytes fit, and come back whole.
        TypeInto(dialog.dbeName, fits);
        Click(dialog.btnOK);
    });
    EXPECT_EQ(Read("SELECT Name FROM ResourceType ORDER BY idResourceType"), (Rows{{"Driver"}, {fits}}));

    auto* workgroups = View<TABusinessUnit>("actViewBusinessUnit");
    ASSERT_NE(workgroups, nullptr);
    WithDialog<TMBusinessUnitEdit>(workgroups->actDataSetInsert, [&](TMBusinessUnitEdit& dialog) {
        TypeInto(dialog.dbeName, tooLong);
        EXPECT_TRUE(Refused(dialog, dialog.btnOK, dialog.dbeName, tooLong));
        EXPECT_EQ(errors, std::vector<std::string>{refusal});
        Click(dialog.btnCancel);
    });
    EXPECT_EQ(Read("SELECT COUNT(*) FROM BusinessUnit"), (Rows{{"1"}}));

    auto* resources = View<TARosterResource>("actViewRosterResource");
    ASSERT_NE(resources, nullptr);
    WithDialog<TMRosterResourceEdit>(resources->actDataSetInsert, [&](TMRosterResourceEdit& dialog) {
        TypeInto(dialog.edtNameFamily, tooLong);
        EXPECT_TRUE(Refused(dialog, dialog.btnOk, dialog.edtNameFamily, tooLong));
        EXPECT_EQ(errors,
                  std::vector<std::string>{"Value too long for field 'NameFamily' (at most 30 bytes)."});
        Click(dialog.btnCancel);
    });
    // A new person would add a row to both tables, so both counts are checked: a refusal must not
    // leave half a resource behind.
    EXPECT_EQ(Read("SELECT COUNT(*) FROM RosterResource"), (Rows{{"3"}}));
    EXPECT_EQ(Read("SELECT COUNT(*) FROM Person"), (Rows{{"2"}}));
}

TEST_F(EditDialogBadInputTest, QuotesAndLikeCharactersRoundTripAndTheSameNamesAreRefused) {
    // The text holds an apostrophe, which ends an SQL string, a backslash, and the two LIKE
    // wildcards. In the source the doubled backslash is one character.
    const std::string family = "O'Brien \\ 50%_";
    auto* resources = View<TARosterResource>("actViewRosterResource");
    ASSERT_NE(resources, nullptr);
    WithDialog<TMRosterResourceEdit>(resources->actDataSetInsert, [&](TMRosterResourceEdit& dialog) {
        TypeInto(dialog.edtNameFamily, family);
        TypeInto(dialog.edtNameFirstGiven, "'%_\\");
        Click(dialog.btnOk);
        EXPECT_EQ(dialog.GetModalResult(), mrOk);
    });
    // The text after << is evaluated when the expectation fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(errors.empty()) << errors.front();
    EXPECT_EQ(Read("SELECT NameFamily, NameFirstGiven FROM Person WHERE idPerson = 3"),
              (Rows{{family, "'%_\\"}}));
    // The same names again: refused, the dialog open, nothing written.
    WithDialog<TMRosterResourceEdit>(resources->actDataSetInsert, [&](TMRosterResourceEdit& dialog) {
        TypeInto(dialog.edtNameFamily, family);
        TypeInto(dialog.edtNameFirstGiven, "'%_\\");
        // The check for equal names has to find the stored row although its names are full of
        // quotes and wildcards.
        EXPECT_TRUE(Refused(dialog, dialog.btnOk, dialog.edtNameFirstGiven, "'%_\\"));
        EXPECT_EQ(errors, std::vector<std::string>{"The names you provided are not unique. There is already "
                                                   "another person with the same names."});
        Click(dialog.btnCancel);
    });
    EXPECT_EQ(Read("SELECT COUNT(*) FROM Person"), (Rows{{"3"}}));
}

TEST_F(EditDialogBadInputTest, ARateBeyondItsLimitIsRefused) {
    auto* resources = View<TARosterResource>("actViewRosterResource");
    ASSERT_NE(resources, nullptr);
    ASSERT_TRUE(resources->dmd->qrySelect->Locate("idRosterResource", Variant(1), {}));
    WithDialog<TMRosterResourceEdit>(resources->actDataSetEdit, [&](TMRosterResourceEdit& dialog) {
        TypeInto(dialog.edtRate, "1000000");
        EXPECT_TRUE(Refused(dialog, dialog.btnOk, dialog.edtRate, "1000000"));
        EXPECT_EQ(errors,
                  std::vector<std::string>{"1000000 is not a valid value for field 'Rate'. The allowed "
                                           "range is -999999.99 to 999999.99"});
        // Read while the dialog is still open, to show that the refused rate did not reach the
        // file.
        EXPECT_EQ(Read("SELECT Rate FROM RosterResource WHERE idRosterResource = 1"), (Rows{{"<null>"}}));
        // The limit itself is allowed: 999999.99 is saved, while 1000000, one cent more, was
        // refused.
        TypeInto(dialog.edtRate, "999999.99");
        Click(dialog.btnOk);
        EXPECT_EQ(dialog.GetModalResult(), mrOk);
    });
    EXPECT_EQ(Read("SELECT Rate FROM RosterResource WHERE idRosterResource = 1"), (Rows{{"999999.99"}}));
}

TEST_F(EditDialogBadInputTest, TheFirstAndLastDaysOfTheCalendarAreKept) {
    // Written by another program; the dialog shows them and an OK elsewhere keeps them.
    RunSql(file, "UPDATE Person SET DateBeginEmployment = '0001-01-01', DateEndEmployment = '9999-12-31' "
                 "WHERE idPerson = 2");
    RunSql(file, "UPDATE Asset SET DateAcquisition = '0001-01-01', DateDisposal = '9999-12-31'");
    auto* resources = View<TARosterResource>("actViewRosterResource");
    ASSERT_NE(resources, nullptr);
    // Resource 2 is a person with employment dates and resource 3 is an asset with acquisition and
    // disposal dates, so both pairs of date controls are tried.
    for (int id : {2, 3}) {
        SCOPED_TRACE(id);
        ASSERT_TRUE(resources->dmd->qrySelect->Locate("idRosterResource", Variant(id), {}));
        WithDialog<TMRosterResourceEdit>(resources->actDataSetEdit, [&](TMRosterResourceEdit& dialog) {
            TDBDateTimeSpin* begin = id == 2 ? dialog.dtsDateBeginEmployment : dialog.dtsDateAcquisition;
            TDBDateTimeSpin* end = id == 2 ? dialog.dtsDateEndEmployment : dialog.dtsDateDisposal;
            EXPECT_FALSE(begin->GetIsNull());
            EXPECT_EQ(begin->GetDateTime(), EncodeDate(1, 1, 1));
            EXPECT_FALSE(end->GetIsNull());
            EXPECT_EQ(end->GetDateTime(), EncodeDate(9999, 12, 31));
            // The focus goes into both date controls and out again, which gives them the chance to
            // write their value back. The identifier is then changed so that OK has something to
            // save.
            begin->SetFocus();
            end->SetFocus();
            TypeInto(dialog.edtIdentifier, "X" + std::to_string(id));
            Click(dialog.btnOk);
            EXPECT_EQ(dialog.GetModalResult(), mrOk);
        });
    }
    EXPECT_TRUE(errors.empty()) << errors.front();
    // The new identifiers prove that the rows were written, and the dates beside them that the
    // extreme days came through that save unchanged.
    EXPECT_EQ(
        Read("SELECT Identifier, DateBeginEmployment, DateEndEmployment FROM Person WHERE idPerson = 2"),
        (Rows{{"X2", "0001-01-01", "9999-12-31"}}));
    EXPECT_EQ(Read("SELECT Identifier, DateAcquisition, DateDisposal FROM Asset"),
              (Rows{{"X3", "0001-01-01", "9999-12-31"}}));
}

} // namespace
