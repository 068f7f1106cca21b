// The application error dialog: the plain sentences from real engine errors on a new and on an upgraded
// file, and the dialog itself on the offscreen platform, driven through the input facade.
#include "app/ui/M_ExceptionHandler.h"

#include "odbc/ODBCCore.h"
#include "odbc/ODBCErrors.h"
#include "platform/forms/ExtCtrls.h"
#include "platform/forms/Input.h"
#include "platform/stdctrls/StdCtrls.h"
#include "tests/app/AppFixture.h"

namespace app_test {
namespace {

namespace fs = std::filesystem;

// The sentence for the error a statement raises on the main data module's connection.
std::string Sentence(THdbc* connection, const std::string& sql) {
    // The statement has no owner, so the smart pointer frees it on both ways out, after the error
    // has been turned into text.
    std::unique_ptr<THstmt, TObjectFree> statement(new THstmt(nullptr));
    statement->SethDbc(connection);
    statement->SetSQLParsing(false);
    statement->SetSQL(sql);
    try {
        statement->Execute();
    } catch (EODBC& error) {
        return TMExceptionHandler::FriendlyODBCMessage(error);
    }
    // A statement that unexpectedly succeeds gives this text, so the comparison fails and shows
    // what happened instead of passing unnoticed.
    return "no error";
}

using ExceptionHandlerTest = MainTest;

TEST_F(ExceptionHandlerTest, EngineErrorsBecomePlainSentencesOnNewAndUpgradedFiles) {
    // Version 1.3 opens as it is and 1.1 is upgraded by Open. Both must give the same sentences,
    // so the upgrade has to leave constraints that the message code can read just as well as those
    // of a new file.
    for (const char* version : {"1.3", "1.1"}) {
        SCOPED_TRACE(version);
        const fs::path file = File(std::string(version) + ".db");
        MakeDatabase(file, version);
        Populate(file, version);
        Open(file);
        // An upgraded file runs in manual-commit mode, so this ends the transaction that is open
        // before the failing statements start.
        dm->Commit();
        // The first case deletes roster resource 2 and needs a row that refers to it. On the file
        // that started as 1.1 this insert supplies that row.
        if (std::string(version) == "1.1")
            Query(dm->Hdbc, "INSERT INTO ResourceConstraint VALUES (1, 2, NULL, '2024-01-03', '00:00:00', "
                            "'2024-01-04', '00:00:00')");
        struct Case {
            const char* sql;
            const char* sentence;
        };
        // The cases cover a record still referenced, unique keys of one and of several columns, a
        // duplicate primary key, a missing required value and a missing foreign key target. For
        // the last one no plain sentence is expected: the engine's own text comes through
        // unchanged, with its driver prefix. The statements are all meant to fail, so no case
        // prepares data for the next.
        const Case cases[] = {
            {"DELETE FROM RosterResource WHERE idRosterResource = 2",
             "Cannot delete this 'Roster Resource' record because it is still referenced elsewhere."},
            {"INSERT INTO BusinessUnit VALUES (2, NULL, 'Operations', NULL)",
             "There is already a record with the same 'Name'. You need to choose another value."},
            {"INSERT INTO Asset VALUES (2, 'Truck ''Big'' One', 'T2', NULL, NULL)",
             "There is already a record with the same 'Asset Name'. You need to choose another value."},
            {"INSERT INTO Person VALUES (2, 'Smith', 'Anna', 'Maria', 'P2', NULL, NULL, NULL, NULL, NULL, "
             "NULL)",
             "There is already a record with the same 'Person Names'. You need to choose another value."},
            {"INSERT INTO Asset VALUES (1, 'Other', 'T3', NULL, NULL)",
             "There is already a record with the same 'Asset'. You need to choose another value."},
            {"INSERT INTO BusinessUnit VALUES (3, NULL, NULL, NULL)", "You need to enter a value for 'Name'"},
            {"INSERT INTO Roster (idRoster, idRosterType, DateBegin, TimeBegin, DateEnd, TimeEnd) VALUES (9, "
             "77, "
             "'2024-01-01', '00:00:00', '2024-01-02', '00:00:00')",
             "[Vemra][ODBC Driver][Engine]No primary key value for foreign key 'fkRoster_RosterType' in "
             "table "
             "'Roster'"},
        };
        for (const Case& c : cases)
            EXPECT_EQ(Sentence(dm->Hdbc, c.sql), c.sentence) << c.sql;
        // The connection is closed before the next turn opens another file with the same data
        // module.
        dm->SetActive(false);
    }
}

TEST_F(ExceptionHandlerTest, DialogShowsTheMessageAndTogglesTheDetails) {
    // The create call fills the global MExceptionHandler. The install call further down then hooks
    // the dialog to Application->OnException, which the test calls directly in place of an error
    // escaping from an event.
    CreateExceptionHandler();
    TMExceptionHandler* dialog = MExceptionHandler;
    ASSERT_NE(dialog, nullptr);
    InstallExceptionHandler();

    // A plain exception: the message only, no details to show.
    int shown = 0;
    {
        // The responder stands in for the user: it runs when the dialog asks to be shown modally,
        // and its return value becomes the modal result. Checks inside it would pass silently if
        // no dialog came up, hence the counter that is compared afterwards.
        TModalResponderScope modal([&](TModalRequest& request) {
            EXPECT_EQ(request.Subject, dialog);
            ++shown;
            EXPECT_EQ(dialog->memSimple->GetText(), "Disk on fire");
            EXPECT_FALSE(dialog->btnDetails->GetEnabled());
            EXPECT_EQ(dialog->btnDetails->GetCaption(), "Show Details");
            EXPECT_FALSE(dialog->pnlODBC->GetVisible());
            // With the details hidden, OK stands 7 pixels below the simple panel, which itself
            // starts at 7, and the client area ends 7 pixels below the button.
            EXPECT_EQ(dialog->btnOk->GetTop(), 7 + dialog->pnlSimple->GetHeight() + 7);
            EXPECT_EQ(dialog->GetClientHeight(), dialog->btnOk->GetTop() + dialog->btnOk->GetHeight() + 7);
            return static_cast<int>(mrOk);
        });
        Exception plain("Disk on fire");
        Application->OnException(nullptr, &plain);
    }
    EXPECT_EQ(shown, 1);

    // A database error: the sentence, and the details behind the button, pressed twice.
    const fs::path file = File("current.db");
    MakeDatabase(file, "1.3");
    Populate(file, "1.3");
    Open(file);
    std::unique_ptr<THstmt, TObjectFree> statement(new THstmt(nullptr));
    statement->SethDbc(dm->Hdbc);
    statement->SetSQLParsing(false);
    statement->SetSQL("INSERT INTO BusinessUnit VALUES (3, NULL, NULL, NULL)");
    try {
        statement->Execute();
        FAIL() << "inserted";
    } catch (EODBC& error) {
        // The responder takes the place of the modal loop, so the dialog is shown by hand before
        // the button is clicked and hidden again before the answer is returned.
        TModalResponderScope modal([&](TModalRequest&) {
            dialog->Show();
            EXPECT_EQ(dialog->memSimple->GetText(), "You need to enter a value for 'Name'");
            EXPECT_EQ(dialog->sttODBCException->GetCaption(), "EODBC");
            EXPECT_EQ(dialog->sttODBCOwner->GetCaption(), "THstmt");
            // SQLSTATE 23000 is the standard class for an integrity constraint violation, and the
            // return code -1 below is ODBC's SQL_ERROR.
            EXPECT_EQ(dialog->sttODBCState->GetCaption(), "23000");
            EXPECT_EQ(dialog->sttODBCNative->GetCaption(), "-195");
            EXPECT_EQ(dialog->sttODBCReturnCode->GetCaption(), "-1");
            // The sunken boxes keep their width whatever they show.
            EXPECT_EQ(dialog->sttODBCReturnCode->GetWidth(), dialog->sttODBCException->GetWidth());
            // The details keep the engine's full message, while the upper memo has the plain
            // sentence.
            EXPECT_EQ(dialog->memODBCMessage->GetText(), error.GetErrorMessage());
            EXPECT_TRUE(dialog->btnDetails->GetEnabled());
            const int closedHeight = dialog->GetClientHeight();
            // The first click opens the details and the second closes them, so the second turn
            // also proves that the layout returns to its starting height.
            for (bool open : {true, false}) {
                SCOPED_TRACE(open ? "shown" : "hidden");
                Input::Click(dialog->btnDetails, 10, 10);
                EXPECT_EQ(dialog->pnlODBC->GetVisible(), open);
                EXPECT_EQ(dialog->btnDetails->GetCaption(), open ? "Hide Details" : "Show Details");
                // The lower edge of the last visible panel plus 7 is where OK belongs. Opening the
                // details therefore moves the button down and makes the form taller by the height
                // of the details panel plus one more gap of 7.
                const int below = open ? dialog->pnlODBC->GetTop() + dialog->pnlODBC->GetHeight() + 7
                                       : dialog->pnlSimple->GetTop() + dialog->pnlSimple->GetHeight() + 7;
                EXPECT_EQ(dialog->btnOk->GetTop(), below);
                EXPECT_EQ(dialog->GetClientHeight(), below + dialog->btnOk->GetHeight() + 7);
                if (open) {
                    EXPECT_EQ(dialog->pnlODBC->GetTop(),
                              dialog->pnlSimple->GetTop() + dialog->pnlSimple->GetHeight() + 7);
                    EXPECT_EQ(dialog->GetClientHeight(), closedHeight + dialog->pnlODBC->GetHeight() + 7);
                }
            }
            dialog->Hide();
            return static_cast<int>(mrOk);
        });
        Application->OnException(nullptr, &error);
    }
    // The hook is cleared before the dialog is freed, so the application is not left with a
    // handler that leads to a destroyed form.
    Application->OnException = nullptr;
    FreeExceptionHandler();
    EXPECT_EQ(MExceptionHandler, nullptr);
}

TEST_F(ExceptionHandlerTest, AnyMessageShowsInAMemoThatScrollsOnlyWhenItMust) {
    CreateExceptionHandler();
    TMExceptionHandler* dialog = MExceptionHandler;
    std::string words;
    // The phrase is 30 characters long, so the loop stops after 67 rounds at 2010 characters: too
    // much for the memo without scrolling, yet far from the size limit checked below.
    while (words.size() < 2000)
        words += "the roster could not be saved ";
    // A whole clipboard quoted: five million characters and a last one of two bytes.
    const std::string huge = std::string(5'000'000, 'x') + "\u00e9";
    struct Case {
        const char* name;
        std::string message;
        bool scrolls;
    };
    const Case cases[] = {
        {"one line", "Disk on fire", false}, {"many lines", words, true}, {"huge", huge, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TModalResponderScope modal([&](TModalRequest&) {
            dialog->Show();
            const std::string shown = dialog->memSimple->GetText();
            // The size is in bytes. The huge message has 5,000,002 of them and must be cut to at
            // most 10003 before it reaches the memo.
            EXPECT_LE(shown.size(), 10003u);
            // The start of the message survives the cut. "Disk on fire" is shorter than 100
            // characters, so for that case the whole text is compared.
            EXPECT_EQ(shown.substr(0, 100), c.message.substr(0, 100));
            EXPECT_EQ(dialog->memSimple->GetScrollBars(), c.scrolls ? ssVertical : ssNone);
            // Its only button, OK, answers Escape.
            Input::Key(VK_ESCAPE);
            EXPECT_EQ(dialog->GetModalResult(), mrOk);
            dialog->Hide();
            return static_cast<int>(mrOk);
        });
        Exception error(c.message);
        // The dialog is called directly here; the application hook is not installed in this test.
        dialog->HandleException(nullptr, &error);
    }
    FreeExceptionHandler();
}

} // namespace
} // namespace app_test
