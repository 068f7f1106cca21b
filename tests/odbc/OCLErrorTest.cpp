// The database error dialog: the current diagnostic, Prev/Next over several records, the details
// behind the Details button, a real error from the driver, and a connection that cannot connect after
// loading.
#include "odbc/OCLError.h"

#include "odbc/ODBCCore.h"
#include "odbc/ODBCErrors.h"
#include "platform/classes/Filer.h"
#include "platform/classes/StringList.h"
#include "platform/forms/Input.h"
#include "platform/graphics/Colors.h"
#include "platform/rtl/Streams.h"
#include "platform/stdctrls/ExtControls.h"
#include "platform/stdctrls/StdCtrls.h"
#include "tests/odbc/OdbcFixture.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Drives the database error dialog with made-up diagnostics and with errors from a real driver.
// MakeError builds an error of numbered records, and WithDialog shows it and hands the open dialog
// to a callback, which presses buttons and checks the controls while the dialog is up. The last
// test instead installs its own responder, because there the dialog is raised by loading a
// connection.
EODBC MakeError(int records) {
    // Record 2, for example, has state 42002, native code -102 and the text "Message 2". The
    // number is appended as one digit, so more than nine records would break the five-character
    // state.
    std::vector<TErrorRec> errors;
    for (int i = 1; i <= records; ++i)
        errors.push_back({"4200" + std::to_string(i), -100 - i, "Message " + std::to_string(i)});
    return EODBC(nullptr, errors, -1);
}

// Shows the dialog for error and runs drive while it is up.
void WithDialog(EODBC& error, const std::function<void(TOdErrorDialog*)>& drive) {
    // Without this flag, a dialog that never appeared would skip the checks in drive and the test
    // would still pass.
    bool driven = false;
    // The responder answers modal requests while it is in scope, so it must exist before
    // ShowODBCError is called.
    TModalResponderScope responder([&](TModalRequest& request) {
        auto* dialog = dynamic_cast<TOdErrorDialog*>(request.Subject);
        EXPECT_NE(dialog, nullptr);
        if (dialog) drive(dialog);
        driven = true;
        // Ends the modal request, so ShowODBCError returns without waiting for a user.
        return int(mrCancel);
    });
    ShowODBCError(&error, "The roster could not be saved.");
    EXPECT_TRUE(driven);
}

void Press(TButton* button) {
    Input::Click(button, 5, 5);
}

} // namespace

TEST(OdErrorDialog, ShowsTheFirstDiagnosticWithTheDetailsHidden) {
    Application->SetTitle("TavrolinkLite");
    EODBC error = MakeError(2);
    // The error's position is moved before the dialog opens, yet the dialog starts at Message 1
    // with Prev disabled.
    error.NextError();
    WithDialog(error, [](TOdErrorDialog* dialog) {
        EXPECT_EQ(dialog->GetCaption(), "Database Error: TavrolinkLite");
        EXPECT_EQ(dialog->Label1->GetCaption(), "The roster could not be saved.");
        EXPECT_EQ(dialog->Memo1->GetText(), "Message 1");
        EXPECT_EQ(dialog->Edit1->GetText(), "42001");
        EXPECT_EQ(dialog->Edit2->GetText(), "-101");
        EXPECT_FALSE(dialog->GetDetailsShown());
        EXPECT_EQ(dialog->GetClientHeight(), 86);
        EXPECT_FALSE(dialog->Button3->GetEnabled());
        EXPECT_TRUE(dialog->Button4->GetEnabled());
        Press(dialog->Button2);
        EXPECT_TRUE(dialog->GetDetailsShown());
        // Opening the details grows the client area from 86 to 245, and the caption's arrows turn
        // to show what the next press does.
        EXPECT_EQ(dialog->GetClientHeight(), 245);
        EXPECT_EQ(dialog->Button2->GetCaption(), "Details <<");
        Press(dialog->Button2);
        EXPECT_EQ(dialog->Button2->GetCaption(), "Details >>");
    });
}

TEST(OdErrorDialog, ShowsTheErrorPictureAndTheLineAboveTheDetails) {
    EODBC error = MakeError(1);
    WithDialog(error, [](TOdErrorDialog* dialog) {
        EXPECT_EQ(dialog->Image1->GetBoundsRect(), (TRect{12, 12, 44, 44}));
        // The picture is 32 by 32: (16, 6) lies in the disc above the cross, (16, 16) is the
        // centre where the strokes meet, and the corner (0, 0) lies outside the disc and shows the
        // dialog's own colour.
        EXPECT_EQ(Input::Pixel(dialog->Image1, 16, 6), clRed);    // the disc
        EXPECT_EQ(Input::Pixel(dialog->Image1, 16, 16), clWhite); // the cross
        EXPECT_EQ(Input::Pixel(dialog->Image1, 0, 0), ColorToRGB(clBtnFace));
        // The line sits at 88, below the 86 of the closed dialog, so the details must be open for
        // it to be in view.
        dialog->ShowDetails();
        EXPECT_EQ(dialog->Bevel1->GetShape(), bsTopLine);
        EXPECT_EQ(dialog->Bevel1->GetTop(), 88);
        // The line is two pixels high, a shadow above a highlight, which makes it look engraved.
        EXPECT_EQ(Input::Pixel(dialog->Bevel1, 100, 0), ColorToRGB(clBtnShadow));
        EXPECT_EQ(Input::Pixel(dialog->Bevel1, 100, 1), ColorToRGB(clBtnHighlight));
    });
}

TEST(OdErrorDialog, NextAndPrevWalkTheDiagnostics) {
    struct Case {
        int records;
        std::vector<std::string> afterNextPresses; // message shown after each press of Next
        std::vector<bool> nextEnabled;
        std::vector<bool> prevEnabled;
    };
    // Next does not disable itself on reaching the last record, only on the press that finds
    // nothing further. With two records the first press shows Message 2 and leaves Next enabled;
    // the second stays there and disables it. The three lists of a case must be equally long, as
    // the loop indexes them together.
    const Case cases[] = {
        // A single diagnostic: Next disables itself on its first press, and Prev has nothing to go back to.
        {1, {"Message 1"}, {false}, {false}},
        {2, {"Message 2", "Message 2"}, {true, false}, {true, true}},
        {3, {"Message 2", "Message 3", "Message 3"}, {true, true, false}, {true, true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.records);
        EODBC error = MakeError(c.records);
        WithDialog(error, [&](TOdErrorDialog* dialog) {
            dialog->ShowDetails();
            for (std::size_t i = 0; i < c.afterNextPresses.size(); ++i) {
                SCOPED_TRACE(i);
                Press(dialog->Button4);
                EXPECT_EQ(dialog->Memo1->GetText(), c.afterNextPresses[i]);
                EXPECT_EQ(dialog->Button4->GetEnabled(), c.nextEnabled[i]);
                EXPECT_EQ(dialog->Button3->GetEnabled(), c.prevEnabled[i]);
            }
            // Back to the first; Prev then stays on it and disables itself.
            for (int i = 0; i < c.records; ++i)
                Press(dialog->Button3);
            // There is one press of Prev per record, one more than the way back needs: from
            // Message 3 two presses reach Message 1, and the third finds nothing and disables
            // Prev.
            EXPECT_EQ(dialog->Memo1->GetText(), "Message 1");
            EXPECT_FALSE(dialog->Button3->GetEnabled());
            // Going back enables Next again, except with a single record, where there was nowhere
            // to go.
            EXPECT_EQ(dialog->Button4->GetEnabled(), c.records > 1);
            EXPECT_EQ(dialog->Edit2->GetText(), "-101");
        });
    }
}

TEST(OdErrorDialog, OkClosesTheDialogWithCancel) {
    EODBC error = MakeError(1);
    int result = mrNone;
    WithDialog(error, [&](TOdErrorDialog* dialog) {
        EXPECT_EQ(dialog->GetModalResult(), mrNone);
        EXPECT_TRUE(dialog->Button1->GetDefault());
        Press(dialog->Button1);
        // Read from the dialog itself, because the responder in WithDialog answers mrCancel
        // whatever the button did.
        result = dialog->GetModalResult();
    });
    // A modal result other than none ends the dialog's loop: Cancel, as the error needs no answer.
    EXPECT_EQ(result, mrCancel);
}

class OdErrorDialogDatabase : public odbc_test::DatabaseTest {};

TEST_F(OdErrorDialogDatabase, ShowsADriverError) {
    THstmt* statement = NewStatement("SELECT * FROM NoSuchTable");
    try {
        statement->Execute();
        FAIL() << "no error";
    } catch (EODBC& error) {
        // Copied before the dialog is shown, since walking the records there could change which
        // one the error reports.
        const std::string state = error.GetSqlState();
        const std::string message = error.GetErrorMessage();
        WithDialog(error, [&](TOdErrorDialog* dialog) {
            EXPECT_EQ(dialog->Memo1->GetText(), message);
            EXPECT_EQ(dialog->Edit1->GetText(), state);
            // Two empty texts would also compare equal above, so the state must hold something.
            EXPECT_FALSE(state.empty());
        });
    }
}

TEST_F(OdErrorDialogDatabase, AFailedConnectAfterLoadingIsShownAndNotPassedOn) {
    auto* loaded = new THdbc(root.get());
    loaded->SetName("dbMain");
    // The file does not exist, so connecting fails with 08001, the ODBC state for a connection
    // that cannot be established.
    loaded->GetAttributes()->Add("DATABASE=" + (folder.Path() / "missing.db").string());
    int shown = 0;
    TModalResponderScope responder([&](TModalRequest& request) {
        auto* dialog = dynamic_cast<TOdErrorDialog*>(request.Subject);
        EXPECT_NE(dialog, nullptr);
        if (dialog) {
            EXPECT_EQ(dialog->Label1->GetCaption(), "Cannot connect dbMain to database.");
            EXPECT_EQ(dialog->Edit1->GetText(), "08001");
        }
        ++shown;
        return int(mrOk);
    });
    TStringStream stream("Connected = True\n"
                         "Driver = 'Vemra ASA 6.0'\n"
                         "UserName = 'DBA'\n"
                         "Password = 'WQZ'\n");
    TReader reader(&stream);
    // The failure ends in the dialog: loading carries on, and the component stays usable but
    // unconnected.
    EXPECT_NO_THROW(reader.ReadComponent(loaded));
    EXPECT_EQ(shown, 1);
    EXPECT_FALSE(loaded->GetConnected());
    // The fixture's own connection is not affected by the failed one.
    EXPECT_TRUE(connection->GetConnected());
}
