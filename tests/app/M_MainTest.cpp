// The main window from the user's side on real files: the bare window of a first start, New, Open, the
// recent list and its reopening at the next start, the command-line file, upgrades and failed opens, the
// enabling of the actions in every state, view switching and the frame's pending edit.
#include "AppFixture.h"
#include "MainWindowFixture.h"
#include "RosterFixture.h"
#include "controls/MRUList.h"
#include "controls/SideBar.h"
#include "dbtreelist/qmDBGrid.h"
#include "dbtreelist/qmDBTL.h"
#include "odbc/ODBCCore.h"
#include "platform/classes/ClassRegistry.h"
#include "platform/forms/ExtCtrls.h"
#include "platform/forms/Input.h"
#include "platform/forms/Messages.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/stdctrls/ActnList.h"
#include "platform/stdctrls/ComCtrls.h"
#include "platform/stdctrls/Menus.h"
#include "platform/stdctrls/StdCtrls.h"
#include "tests/support/FileSizeLimit.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>

namespace fs = std::filesystem;
using namespace app_test;

namespace {

// A frame that counts how often it was built and can refuse to post its pending edit.
class TTestPendingFrame : public TFrame, public IFramePendingEdit {
    // The window creates frames by class name, which is why the frame has a class declaration and
    // the tests register it before use.
    TL_CLASS(TTestPendingFrame, TFrame)
    explicit TTestPendingFrame(TComponent* owner) : TFrame(owner) { ++Built; }
    // True lets the window go on with its action and false stops it. The call is counted before
    // the answer, so refused attempts count as well.
    bool PostPendingEdit() override {
        ++Posts;
        return !Refuse;
    }
    // The counters and the switch are static because the window builds the frame itself and a test
    // has no instance to set up beforehand. They outlive a test, so a test resets the ones it
    // reads.
    static inline int Built = 0;
    static inline int Posts = 0;
    static inline bool Refuse = false;
};

// Throws from its constructor, so no finished frame ever exists and ShowFrame has to cope with a
// failure in the middle of building one.
class TTestFailingFrame : public TFrame {
    TL_CLASS(TTestFailingFrame, TFrame)
    explicit TTestFailingFrame(TComponent* owner) : TFrame(owner) {
        throw Exception("The view could not be built.");
    }
};

// Binary mode keeps the CR LF pairs and zero bytes that the export checks look for. A file that
// cannot be opened gives an empty string.
std::string ReadText(const std::string& fileName) {
    std::ifstream in(fileName, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// These actions depend on an open database alone. Save is left out because it also depends on the
// commit mode.
const std::vector<std::string> databaseActions = {"actFileClose", "actViewRoster", "actViewReferenceData"};

// Asks the predicate for each name and keys the answers by action name, so a comparison does not
// depend on order and a failed one prints the state of all the actions at once.
std::map<std::string, bool> Enabling(MainWindowTest& test, const std::vector<std::string>& names,
                                     const std::function<bool(const std::string&)>& enabled) {
    std::map<std::string, bool> states;
    for (const std::string& name : names)
        states[name] = enabled(name);
    return states;
}

// Sets (or with nullptr removes) an environment variable for a scope.
class TEnvironmentScope {
public:
    // The old value is copied before the change, because the pointer from getenv may no longer be
    // valid after setenv or unsetenv.
    TEnvironmentScope(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) saved_ = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    TEnvironmentScope(const char* name, const std::string& value) : TEnvironmentScope(name, value.c_str()) {}
    // A variable that did not exist before is removed again, not set to an empty string, since
    // programs can tell the two apart.
    ~TEnvironmentScope() {
        if (saved_)
            setenv(name_, saved_->c_str(), 1);
        else
            unsetenv(name_);
    }
    // A copy would restore the variable a second time, possibly after someone else had changed it.
    TEnvironmentScope(const TEnvironmentScope&) = delete;
    TEnvironmentScope& operator=(const TEnvironmentScope&) = delete;

private:
    // Only the pointer is kept, so the name must outlive the scope; the callers pass string
    // literals.
    const char* name_;
    // Empty means that the variable was not set, which differs from being set to an empty value.
    std::optional<std::string> saved_;
};

class MainWindowUse : public MainWindowTest {
protected:
    std::map<std::string, bool> States(const std::vector<std::string>& names) {
        return Enabling(*this, names, [this](const std::string& name) { return Enabled(name); });
    }
    // Builds the expected map for States, with one value for all the names.
    static std::map<std::string, bool> All(const std::vector<std::string>& names, bool value) {
        std::map<std::string, bool> states;
        for (const std::string& name : names)
            states[name] = value;
        return states;
    }
    // The heading above the current view, not the title of the window, which names the file.
    std::string Caption() const { return window->sttCaption->GetCaption(); }
};

} // namespace

TEST_F(MainWindowUse, FirstStartShowsTheBareWindowAndNewCreatesAndOpensAFile) {
    MakeWindow();
    EXPECT_EQ(window->GetCaption(), "TavrolinkLite");
    EXPECT_FALSE(window->pnlMain->GetVisible());
    // These must work without a database, or the user could not get from the bare window to a
    // file.
    const std::vector<std::string> always = {"actFileNew", "actFileOpen", "actFileExit", "actHelpContents"};
    EXPECT_EQ(States(always), All(always, true));
    EXPECT_EQ(States(databaseActions), All(databaseActions, false));
    EXPECT_FALSE(Enabled("actFileSave"));
    EXPECT_FALSE(window->mniFileRecent->GetEnabled());

    // New starts in the documents folder.
    fs::create_directory(File("Documents"));
    // With XDG_DOCUMENTS_DIR removed and HOME pointing at the test folder, the documents folder
    // resolves to the Documents folder just made there, whatever the machine's own settings are.
    const TEnvironmentScope home("HOME", folder.Path().string()), documents("XDG_DOCUMENTS_DIR", nullptr);
    std::string startFolder;
    const fs::path file = File("first.db");
    // The hook sees the dialog's request and notes where it would start; the name the dialog
    // returns comes from the files list.
    onFileDialog = [&](TModalRequest& request) { startFolder = request.InitialDir; };
    files.push_back(file.string());
    EXPECT_TRUE(Run("actFileNew"));
    EXPECT_EQ(startFolder, File("Documents").string());
    // The message part of the macro is evaluated only when the check fails, so front() is not
    // called on an empty list.
    EXPECT_TRUE(errors.empty()) << errors.front();
    EXPECT_TRUE(fs::exists(file));
    EXPECT_EQ(window->GetCaption(), "TavrolinkLite [" + file.string() + "]");
    EXPECT_TRUE(window->pnlMain->GetVisible());
    EXPECT_EQ(Caption(), "Roster");
    EXPECT_EQ(window->GetFrameClassName(), "TARoster");
    ASSERT_NE(window->sbr->GetSelectedItem(), nullptr);
    // A side bar item carries the name of its action as custom data, which links the selected item
    // to the view shown.
    EXPECT_EQ(window->sbr->GetSelectedItem()->GetCustomData(), "actViewRoster");
    EXPECT_EQ(States(databaseActions), All(databaseActions, true));
    // A file that needed no upgrade runs in auto-commit mode: nothing to save.
    EXPECT_FALSE(Enabled("actFileSave"));
    EXPECT_TRUE(window->mniFileRecent->GetEnabled());
    // Index 0 of the recent list is the file used last.
    EXPECT_EQ(window->MRU->GetStrings()->GetStrings(0), file.string());

    EXPECT_TRUE(Run("actFileClose"));
    EXPECT_EQ(window->GetCaption(), "TavrolinkLite");
    EXPECT_FALSE(window->pnlMain->GetVisible());
    // Closing the file removes the frame as well, instead of leaving it hidden without a database.
    EXPECT_EQ(window->GetFrame(), nullptr);
    EXPECT_EQ(States(databaseActions), All(databaseActions, false));
}

TEST_F(MainWindowUse, TheNextStartReopensTheMostRecentFileAndTheCommandLineFileComesFirst) {
    const fs::path first = File("first.db"), second = File("second.db");
    MakeDatabase(first, "1.3");
    MakeDatabase(second, "1.3");
    MakeWindow();
    // The list holds one answer for the next file dialog, so it is filled again before each Open.
    files = {first.string()};
    Run("actFileOpen");
    files = {second.string()};
    Run("actFileOpen");
    EXPECT_EQ(dm->GetDatabaseName(), second.string());
    // Freeing the window closes the database, so the next window starts as a new run of the
    // program would, with the stored recent list as its memory.
    FreeWindow();
    EXPECT_FALSE(dm->GetActive());

    MakeWindow();
    EXPECT_TRUE(dm->GetActive());
    EXPECT_EQ(dm->GetDatabaseName(), second.string());
    // Opening second.db last put it on top and moved first.db down to index 1.
    EXPECT_EQ(window->MRU->GetStrings()->GetStrings(1), first.string());
    FreeWindow();

    // The top of the recent list is still second.db here, so first.db can open only because the
    // argument takes precedence.
    MakeWindow(first.string());
    EXPECT_EQ(dm->GetDatabaseName(), first.string());
    EXPECT_EQ(Caption(), "Roster");
}

// Exit stores the window as it showed: maximized, it opens maximized next time; restored, at the size
// the user gave it.
TEST_F(MainWindowUse, TheNextStartShowsTheWindowAsExitLeftIt) {
    MakeWindow();
    // The user's size is 800 by 600 at (40, 30). It is set before maximizing, so Exit has to store
    // the normal bounds besides the maximized state.
    Input::UserResize(window, Rect(40, 30, 840, 630));
    window->SetWindowState(wsMaximized);
    Run("actFileExit");
    FreeWindow();
    MakeWindow();
    EXPECT_EQ(window->GetWindowState(), wsMaximized);
    // Restoring the reopened window shows whether the normal bounds came back too, and not just
    // the state. The second Exit then stores the window unmaximized.
    window->SetWindowState(wsNormal);
    EXPECT_EQ(window->GetBoundsRect(), Rect(40, 30, 840, 630));
    Run("actFileExit");
    FreeWindow();
    MakeWindow();
    EXPECT_EQ(window->GetWindowState(), wsNormal);
    EXPECT_EQ(window->GetBoundsRect(), Rect(40, 30, 840, 630));
}

TEST_F(MainWindowUse, ACommandLineFileThatCannotBeOpenedOpensNothingElse) {
    const fs::path recent = File("recent.db");
    MakeDatabase(recent, "1.3");
    // This run puts a working file on top of the recent list. A later start that fell back to the
    // list would open it and fail the checks below.
    MakeWindow(recent.string());
    FreeWindow();
    // The path exists but is a folder, so a mere test for existence would let it through.
    fs::create_directory(File("folder.db"));
    for (const auto& [argument, error] :
         {std::pair{File("missing.db"), "Database '" + File("missing.db").string() + "' does not exist."},
          std::pair{File("folder.db"),
                    "'" + File("folder.db").string() + "' is a folder, not a database file."}}) {
        SCOPED_TRACE(argument.string());
        // The fixture collects errors across windows, so the list is emptied before each start is
        // judged.
        errors.clear();
        MakeWindow(argument.string());
        // Stops the test if the count is wrong, because the next line reads the first element.
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0], error);
        EXPECT_FALSE(dm->GetActive());
        EXPECT_FALSE(window->pnlMain->GetVisible());
        EXPECT_EQ(States(databaseActions), All(databaseActions, false));
        FreeWindow();
    }
}

TEST_F(MainWindowUse, PathsWithOddCharactersOpenAndAVanishedRecentFileIsNamed) {
    const fs::path made = File("made.db");
    MakeDatabase(made, "1.3");
    std::vector<fs::path> paths;
    // The names contain double blanks, both kinds of quotes, characters outside ASCII, and the
    // semicolon, braces and equals sign that separate or enclose values in an ODBC connection
    // string.
    for (const char* name : {"with  blanks .db", "quote's \"x\".db", "semi;colon{brace}=.db",
                             "\xC3\xBCml\xC3\xA4ut \xE2\x82\xAC.db"}) {
        paths.push_back(File(name));
        // The copies come from one finished database, so the odd names are put to the test by the
        // window alone and not by the code that creates files.
        fs::copy_file(made, paths.back());
    }
    for (const fs::path& path : paths) {
        SCOPED_TRACE(path.string());
        MakeWindow(path.string());
        EXPECT_TRUE(errors.empty()) << errors.front();
        EXPECT_EQ(window->GetCaption(), "TavrolinkLite [" + path.string() + "]");
        EXPECT_EQ(window->GetFrameClassName(), "TARoster");
        // The recent list must hold the path exactly as given, since the next start opens the file
        // from it.
        EXPECT_EQ(window->MRU->GetStrings()->GetStrings(0), path.string());
        FreeWindow();
    }
    // The most recent file is gone by the next start: it is named, and no other file opens instead.
    fs::remove(paths.back());
    // The removed file was the last one opened and so heads the list. The other three still exist,
    // so a start that tried the next entry would succeed and be noticed.
    MakeWindow();
    EXPECT_EQ(errors, std::vector<std::string>{"Database '" + paths.back().string() + "' does not exist."});
    EXPECT_FALSE(dm->GetActive());
    EXPECT_EQ(window->GetCaption(), "TavrolinkLite");
    EXPECT_EQ(States(databaseActions), All(databaseActions, false));
    EXPECT_TRUE(Enabled("actFileOpen"));
}

TEST_F(MainWindowUse, AnUpgradedFileIsSavedByExitAndAFailedStepLeavesNoConnection) {
    const fs::path old = File("old.db");
    MakeDatabase(old, "1.0");
    Populate(old, "1.0");
    MakeWindow(old.string());
    ASSERT_TRUE(errors.empty()) << errors.front();
    EXPECT_EQ(boxes, std::vector<std::string>{"Datebase upgraded from 1.0 to 1.3"});
    // The upgrade leaves the connection in manual-commit mode, and Save becomes available with it.
    EXPECT_TRUE(Enabled("actFileSave"));
    // The change is still uncommitted when Exit runs, so it can reach the file only if Exit
    // commits.
    dm->SetRegistryValue("\\System\\Reports\\Header", "kept by Exit");
    Run("actFileExit");
    EXPECT_FALSE(window->GetVisible());
    // This query is given the file, not the data module's connection, so it reads what was really
    // stored.
    EXPECT_EQ(Query(old, "SELECT Value FROM Registry WHERE Name = '\\System\\Reports\\Header'"),
              (Rows{{"kept by Exit"}}));
    FreeWindow();

    const fs::path blocked = File("blocked.db");
    MakeDatabase(blocked, "1.1");
    // The upgrade from 1.1 has to create this table itself. Making it beforehand, with other
    // columns, lets that step fail while the connection is already open.
    RunSql(blocked, "create table ResourceConstraint (x integer)");
    errors.clear();
    MakeWindow(blocked.string());
    ASSERT_EQ(errors.size(), 1u);
    // The window closed what the failed step left open: one state for every action.
    EXPECT_FALSE(dm->Hdbc->GetConnected());
    EXPECT_EQ(window->GetCaption(), "TavrolinkLite");
    EXPECT_EQ(States(databaseActions), All(databaseActions, false));
    EXPECT_FALSE(Enabled("actFileSave"));
}

TEST_F(MainWindowUse, ACommitThatFailsKeepsTheWindowTheDatabaseAndTheChanges) {
    // An upgraded file runs in manual-commit mode; the disk fills up before Exit or the close button.
    const fs::path older = File("older.db");
    MakeDatabase(older, "1.0");
    // The larger fill gives the commit more to write than the small size limit set below allows.
    Populate(older, "1.0", 2000);
    // Adding 1 to Row in n rows raises the sum by n, so one number tells the old state from the
    // changed one.
    const std::string sum = "SELECT SUM(Row) FROM RosterSlot";
    const Rows rows = Query(older, sum);
    // Runs one way of closing the window against a full disk and returns the resulting state as a
    // single line, so both ways can be compared with the same text. Each call works on its own
    // copy of the old file and therefore goes through the upgrade, which is what brings
    // manual-commit mode.
    const auto closeOnAFullDisk = [&](const std::string& name, const std::function<void()>& close) {
        const fs::path file = File(name);
        fs::copy_file(older, file);
        MakeWindow(file.string());
        // The explicit std::string matches the type of the other return, as a lambda with a
        // deduced return type requires. The text differs from the expected outcome, so the
        // comparison fails and names the reason.
        if (!Enabled("actFileSave")) return std::string("not in manual-commit mode");
        Query(dm->Hdbc, "UPDATE RosterSlot SET Row = Row + 1");
        // Read on the connection that made the change, so it includes the uncommitted update; the
        // query on the file further down must still give the old sum.
        const Rows changed = Query(dm->Hdbc, sum);
        errors.clear();
        {
            // The limit covers the closing attempt alone. It ends with this block, so the checks
            // and the later Save can write again.
            const tavrolink::test::FileSizeLimit full(4096);
            close();
        }
        // Joins the number of errors, the window, the database, the panel and the Save action,
        // then the first error's text. A refused close reads "1 error, shown, open, view, save: "
        // followed by the engine's message.
        const std::string outcome =
            std::to_string(errors.size()) + " error, " + (window->GetVisible() ? "shown" : "gone") + ", " +
            (dm->GetActive() ? "open" : "closed") + ", " + (window->pnlMain->GetVisible() ? "view" : "bare") +
            (Enabled("actFileSave") ? ", save" : ", no save") + (errors.empty() ? "" : ": " + errors[0]);
        // Nothing reached the file and the window still holds the change: with room again, Save writes it.
        EXPECT_EQ(Query(file, sum), rows) << name;
        EXPECT_EQ(Query(dm->Hdbc, sum), changed) << name;
        // A failed commit must leave the transaction usable: the same change is written now,
        // without being made again.
        Run("actFileSave");
        EXPECT_EQ(Query(file, sum), changed) << name;
        FreeWindow();
        return outcome;
    };
    const std::string kept =
        "1 error, shown, open, view, save: [Vemra][ODBC Driver][Engine]I/O error: disk I/O error";
    EXPECT_EQ(closeOnAFullDisk("exit.db", [&] { Run("actFileExit"); }), kept);
    EXPECT_EQ(closeOnAFullDisk("close.db",
                               [&] {
                                   // A posted message waits in the queue, so the messages are
                                   // processed here, while the size limit is still in force.
                                   PostMessage(window->GetHandle(), WM_CLOSE, 0, 0);
                                   Application->ProcessMessages();
                               }),
              kept);
}

TEST_F(MainWindowUse, ViewsBuildTheirFrameOnceAndAFailingFrameKeepsTheOldOne) {
    // ShowFrame finds a frame class by its name, so both classes must be registered before the
    // first call.
    RegisterClass<TTestPendingFrame>();
    RegisterClass<TTestFailingFrame>();
    const fs::path file = File("views.db");
    MakeDatabase(file, "1.3");
    MakeWindow(file.string());
    TWinControl* roster = window->GetFrame();
    ASSERT_NE(roster, nullptr);
    EXPECT_EQ(roster->GetParent(), window->pnlClient);
    // Each frame's tool bar stands on the control bar right of the View bar, and leaves with its frame.
    const auto checkToolBars = [&] {
        // The tool bar is found as a component of the frame but has the window's control bar as
        // its parent. The frame's ownership is what takes it away when the frame goes.
        auto* toolBar = dynamic_cast<TControl*>(window->GetFrame()->FindComponent("tlb"));
        // ASSERT leaves this lambda only; the test itself goes on after a failed call.
        ASSERT_NE(toolBar, nullptr);
        EXPECT_EQ(toolBar->GetParent(), window->cbr);
        EXPECT_EQ(toolBar->GetLeft(), window->tlbView->GetLeft() + window->tlbView->GetWidth() + 1);
        EXPECT_EQ(toolBar->GetTop(), 0);
        EXPECT_TRUE(toolBar->GetVisible());
        // The three are the File bar, the View bar and the bar of the current frame. A fourth
        // would be left over from an earlier view.
        EXPECT_EQ(window->cbr->GetControlCount(), 3);
        EXPECT_EQ(window->tlbFile->GetLeft(), 0);
        EXPECT_EQ(window->tlbView->GetTop(), 0);
    };
    checkToolBars();

    // The side bar item runs its view action; the shown view again keeps its frame.
    TqmSideBarItem* workgroup = window->sbr->GetGroups()->GetItem(0)->GetItems()->GetItem(0);
    // Selecting the item is enough to run its action; the action is not run separately here.
    window->sbr->SetSelectedItem(workgroup);
    EXPECT_EQ(Caption(), "Workgroup");
    EXPECT_EQ(window->GetFrameClassName(), "TABusinessUnit");
    TWinControl* frame = window->GetFrame();
    checkToolBars();
    Run("actViewBusinessUnit");
    // The same pointer means that the frame was kept, not rebuilt, so its state survives choosing
    // the view again.
    EXPECT_EQ(window->GetFrame(), frame);
    Run("actViewRosterResource");
    EXPECT_EQ(Caption(), "Roster Resource");
    // The link works the other way too: running the action moves the selection in the side bar.
    EXPECT_EQ(window->sbr->GetSelectedItem()->GetCustomData(), "actViewRosterResource");

    // Reset because the counter is static. Two calls with the same class must build one frame.
    TTestPendingFrame::Built = 0;
    window->ShowFrame("TTestPendingFrame", "Pending");
    window->ShowFrame("TTestPendingFrame", "Pending");
    EXPECT_EQ(TTestPendingFrame::Built, 1);
    frame = window->GetFrame();
    // The exception reaches the caller, and the old frame, its heading and its visibility must be
    // untouched. ShowFrame can keep this promise only if it gives up the old frame after the new
    // one has been built.
    EXPECT_THROW(window->ShowFrame("TTestFailingFrame", "Failing"), Exception);
    EXPECT_EQ(window->GetFrame(), frame);
    EXPECT_EQ(Caption(), "Pending");
    EXPECT_TRUE(frame->GetVisible());
}

TEST_F(MainWindowUse, APendingEditIsPostedFirstAndARefusalStopsTheAction) {
    RegisterClass<TTestPendingFrame>();
    const fs::path file = File("pending.db");
    MakeDatabase(file, "1.3");
    MakeWindow(file.string());
    window->ShowFrame("TTestPendingFrame", "Pending");
    TWinControl* frame = window->GetFrame();
    TTestPendingFrame::Posts = 0;
    TTestPendingFrame::Refuse = true;
    // These three and the Open below ask the frame once each, which makes the 4 posts expected.
    // Their results are not checked here; the state afterwards shows that none of them went
    // through.
    for (const char* action : {"actFileClose", "actViewRoster", "actFileExit"})
        Run(action);
    // A file is ready for the dialog, so it is the refusal that keeps Open from going through, not
    // a missing answer.
    files = {file.string()};
    Run("actFileOpen");
    EXPECT_EQ(TTestPendingFrame::Posts, 4);
    EXPECT_TRUE(dm->GetActive());
    EXPECT_EQ(window->GetFrame(), frame);
    EXPECT_TRUE(window->GetVisible());

    TTestPendingFrame::Refuse = false;
    Run("actFileClose");
    // The fifth post succeeds, and the same Close that was refused before now goes ahead.
    EXPECT_EQ(TTestPendingFrame::Posts, 5);
    EXPECT_FALSE(dm->GetActive());
    // The frame goes with the connection its queries used.
    EXPECT_EQ(window->GetFrame(), nullptr);
}

TEST_F(MainWindowUse, ExportsNeedAFocusedGridOrTreeListOfExactlyThatClass) {
    const fs::path file = File("exports.db");
    MakeDatabase(file, "1.3");
    MakeWindow(file.string());
    TWinControl* frame = window->GetFrame();
    // The three controls are owned by the frame, which frees them when it goes.
    auto* edit = new TEdit(frame);
    auto* grid = new TqmDBGrid(frame);
    auto* tree = new TqmDBTreeList(frame);
    int top = 0;
    // The controls are 60 high and start at 0, 70 and 140, so they do not overlap.
    for (TWinControl* control : std::vector<TWinControl*>{edit, grid, tree}) {
        control->SetParent(frame);
        control->SetBounds(0, top, 200, 60);
        top += 70;
    }
    const std::vector<std::string> exports = {"actGridExportText", "actGridExportHtml", "actGridExportExcel",
                                              "actTreeExportText"};
    // Takes the first three names, so the tree action has to stay last in the list above.
    const std::vector<std::string> gridExports(exports.begin(), exports.begin() + 3);
    edit->SetFocus();
    EXPECT_EQ(States(exports), All(exports, false));
    grid->SetFocus();
    EXPECT_TRUE(window->ActiveControlIs("TqmDBGrid"));
    // The class name must match exactly: the focused grid does not answer to this more general
    // name.
    EXPECT_FALSE(window->ActiveControlIs("TCustomqmDBGrid"));
    EXPECT_EQ(States(gridExports), All(gridExports, true));
    EXPECT_FALSE(Enabled("actTreeExportText"));
    // Moving the focus turns the grid exports off and the tree export on, with nothing else
    // changed.
    tree->SetFocus();
    EXPECT_EQ(States(gridExports), All(gridExports, false));
    EXPECT_TRUE(Enabled("actTreeExportText"));
}

TEST_F(MainWindowUse, ExportsWriteTheFocusedViewsRowsOrSayWhyNot) {
    const fs::path file = File("exports.db");
    MakeRosterFile(file);
    // Ł and ź have no place in a worksheet's Windows-1252; ó has.
    RunSql(file, "INSERT INTO BusinessUnit VALUES (2, 1, '\xC5\x81\xC3\xB3"
                 "d\xC5\xBA', NULL)");
    MakeWindow(file.string());
    ASSERT_TRUE(Run("actViewBusinessUnit"));
    // The cast gives null both when the component is missing and when it has another type, and the
    // check below covers both.
    auto* grid = dynamic_cast<TqmDBGrid*>(window->GetFrame()->FindComponent("dbg"));
    ASSERT_NE(grid, nullptr);
    grid->SetFocus();
    const std::string text = File("workgroups.txt").string(), page = File("workgroups.htm").string(),
                      sheet = File("workgroups.xls").string();
    // The answers are used in this order, so it must match the order of the three exports below.
    files = {text, page, sheet};
    // The first export starts in the documents folder; the next ones offer the last name with the
    // extension of their own format.
    fs::create_directory(File("Documents"));
    const TEnvironmentScope home("HOME", folder.Path().string()), documents("XDG_DOCUMENTS_DIR", nullptr);
    std::vector<std::string> offered;
    // Each dialog is noted as "folder|name". The first has nothing after the bar, because no
    // export has offered a name yet.
    onFileDialog = [&](TModalRequest& request) {
        offered.push_back(request.InitialDir + "|" + request.FileName);
    };
    EXPECT_TRUE(Run("actGridExportText"));
    EXPECT_TRUE(Run("actGridExportHtml"));
    EXPECT_TRUE(Run("actGridExportExcel"));
    // The hook refers to a local list and is no longer needed, so it is removed before the next
    // dialogs.
    onFileDialog = nullptr;
    EXPECT_EQ(offered,
              (std::vector<std::string>{File("Documents").string() + "|",
                                        File("Documents").string() + "|" + File("workgroups.htm").string(),
                                        File("Documents").string() + "|" + File("workgroups.xls").string()}));
    EXPECT_EQ(errors, std::vector<std::string>{});
    // Two characters of the added workgroup were replaced, which gives the 2. There is a single
    // box, so the text and HTML exports reported nothing.
    EXPECT_EQ(boxes, std::vector<std::string>{
                         "Characters that an Excel worksheet cannot hold were written as \"?\": 2."});
    const std::string rows = ReadText(text);
    EXPECT_NE(rows.find("\r\n\r\n"), std::string::npos);
    EXPECT_NE(rows.find("Operations"), std::string::npos) << rows;
    // Searching backwards from position 0 can match only at the very start, so this checks that
    // the page begins with the document type.
    EXPECT_EQ(ReadText(page).rfind("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">", 0),
              0u);
    EXPECT_NE(ReadText(page).find("Operations"), std::string::npos);
    const std::string bytes = ReadText(sheet);
    // The length is given because the last byte is zero, where a string made from the plain
    // literal would end.
    EXPECT_EQ(bytes.substr(0, 4), std::string("\x09\x04\x06\x00", 4));
    EXPECT_NE(bytes.find("Operations"), std::string::npos);
    // The first and the last letter became question marks, while the second is kept as the single
    // byte F3. The literal is split because "d" would otherwise be read as a further digit of the
    // hexadecimal escape.
    EXPECT_NE(bytes.find("?\xF3"
                         "d?"),
              std::string::npos);

    // A path that cannot be written: the error names the file and why, and nothing is left.
    files = {File("missing/workgroups.txt").string()};
    // True says that the action ran, not that the export worked; the failure arrives in the error
    // list.
    EXPECT_TRUE(Run("actGridExportText"));
    EXPECT_EQ(errors,
              std::vector<std::string>{"Cannot create file " + File("missing/workgroups.txt").string() +
                                       ". No such file or directory"});
    // The missing folder is not created on the way to the failed file.
    EXPECT_FALSE(fs::exists(File("missing")));

    ASSERT_TRUE(Run("actViewReferenceData"));
    auto* tree = dynamic_cast<TqmDBTreeList*>(window->GetFrame()->FindComponent("dbt"));
    ASSERT_NE(tree, nullptr);
    tree->SetFocus();
    // The tree has the focus now, so the grid exports are off and the tree export below applies.
    EXPECT_FALSE(Enabled("actGridExportText"));
    files = {File("reference.txt").string()};
    EXPECT_TRUE(Run("actTreeExportText"));
    EXPECT_NE(ReadText(File("reference.txt").string()).find("Workgroup Type"), std::string::npos);
}

// The pointer on a tool button, or the keys on a menu item, put its hint into the status bar; the menu
// items show their pictures.
TEST_F(MainWindowUse, HintsOfHoveredButtonsAndMenuItemsShowInTheStatusBar) {
    // No hint window pops up by the system clock between the steps.
    Input::TTestClock clock;
    const fs::path file = File("hints.db");
    MakeRosterFile(file);
    MakeWindow(file.string());
    // Copies the pixels of the left half of the status bar, row by row, so that two moments can be
    // compared as drawn.
    const auto statusPicture = [this] {
        std::unique_ptr<TBitmap, TObjectFree> shown(new TBitmap);
        Input::Snapshot(window->sb, shown.get());
        std::vector<TColor> pixels;
        for (int y = 0; y < shown->GetHeight(); ++y)
            for (int x = 0; x < shown->GetWidth() / 2; ++x)
                pixels.push_back(shown->GetCanvas()->GetPixels(x, y));
        return pixels;
    };
    // Taken before the pointer touches a button, as the picture without a hint.
    const std::vector<TColor> empty = statusPicture();
    TToolButton* open = nullptr;
    // The button is found by its action, so the test does not depend on the order of the tool bar.
    for (int i = 0; i < window->tlbFile->GetButtonCount(); ++i)
        if (window->tlbFile->GetButtons(i)->GetAction() == window->actFileOpen)
            open = window->tlbFile->GetButtons(i);
    ASSERT_NE(open, nullptr);
    Input::Move(open, 5, 5);
    EXPECT_EQ(window->sb->GetSimpleText(), "Open an existing database");
    // The text property alone would not show that the bar was repainted, so the pixels must differ
    // too.
    EXPECT_NE(statusPicture(), empty);

    ASSERT_TRUE(Run("actViewReferenceData"));
    auto* tree = dynamic_cast<TqmDBTreeList*>(window->GetFrame()->FindComponent("dbt"));
    ASSERT_NE(tree, nullptr);
    // A real menu, without the fixture's answers.
    TModalResponderScope realMenus(nullptr);
    std::string hint;
    bool pictureShown = false;
    // Registered before the click, because the menu runs its own loop and the keys have to be
    // pressed while it is open.
    Input::WhenPopupShows([&] {
        Input::Key(VK_DOWN);
        // The hint is read while the item is highlighted and compared after the menu has closed.
        hint = window->sb->GetSimpleText();
        std::unique_ptr<TBitmap, TObjectFree> shown(new TBitmap);
        Input::PopupSnapshot(shown.get());
        // The green cross of Insert's picture.
        for (int y = 0; y < shown->GetHeight() && !pictureShown; ++y)
            for (int x = 0; x < shown->GetWidth() && !pictureShown; ++x)
                pictureShown = shown->GetCanvas()->GetPixels(x, y) == clGreen;
        // Closes the menu without choosing the item, so no record is inserted and the click below
        // can return.
        Input::Key(VK_ESCAPE);
    });
    Input::Click(tree, 60, 30, mbRight);
    EXPECT_EQ(hint, "Insert a record");
    EXPECT_TRUE(pictureShown);
}
