// Forms and the application: modal showing with and without a responder, closing, shortcut
// dispatch, placement, panels, and the help viewer.
#include "platform/forms/Forms.h"

#include "platform/forms/ExtCtrls.h"
#include "platform/forms/Input.h"
#include "platform/forms/WinApi.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Forms are released through Free rather than by delete. As a deleter it also runs when a failed
// ASSERT returns early from a test, so no form is left behind for the next one.
struct FormFree {
    void operator()(TCustomForm* form) const { form->Free(); }
};
using FormPtr = std::unique_ptr<TForm, FormFree>;

// The form has no owner, so the returned pointer alone frees it. Tests that set no bounds of their
// own count on this 300 by 200 size: the centring test takes 300 as its width.
FormPtr MakeForm() {
    FormPtr form(new TForm(nullptr));
    form->SetBounds(0, 0, 300, 200);
    return form;
}

} // namespace

TEST(Forms, ShowModalTakesTheResponderAnswer) {
    FormPtr form = MakeForm();
    std::vector<bool> visibleDuring;
    // While this scope lives, its function answers ShowModal in place of a message loop. It is
    // declared after the form and captures by reference, so it ends before the form it refers to.
    TModalResponderScope scope([&](TModalRequest& request) {
        EXPECT_EQ(request.Kind, mkShowModal);
        EXPECT_EQ(request.Subject, form.get());
        // Recording the state, rather than checking it here, lets the single-entry comparison
        // below also prove that the responder ran exactly once.
        visibleDuring.push_back(form->IsShowing());
        return static_cast<int>(mrOk);
    });
    EXPECT_EQ(form->ShowModal(), mrOk);
    EXPECT_EQ(visibleDuring, std::vector<bool>{true});
    EXPECT_FALSE(form->GetVisible());
    // ShowModal needs a hidden form. The earlier modal run left it hidden, so Show has to make it
    // visible again before the refusal can be seen.
    EXPECT_THROW(
        {
            form->Show();
            form->ShowModal();
        },
        EInvalidOperation);
}

TEST(Forms, ShowModalTakesTheMouseFromTheWindowThatHeldIt) {
    FormPtr owner = MakeForm();
    owner->Show();
    auto* panel = new TPanel(owner.get());
    panel->SetParent(owner.get());
    panel->SetBounds(0, 0, 100, 100);
    // The capture is held by a window outside the dialog, and the assertion confirms it, because
    // otherwise a null capture later would prove nothing.
    panel->SetMouseCapture(true);
    ASSERT_EQ(GetCapture(), panel->GetHandle());
    FormPtr dialog = MakeForm();
    // Starts as the panel's window, not null, so the last check fails if the responder never runs
    // as well as if the capture stays where it was.
    HWND during = panel->GetHandle();
    TModalResponderScope scope([&](TModalRequest&) {
        during = GetCapture();
        return static_cast<int>(mrOk);
    });
    dialog->ShowModal();
    EXPECT_EQ(during, nullptr);
}

TEST(Forms, AFormShownWhileAnotherIsModalOutlivesTheModalOne) {
    FormPtr dialog = MakeForm();
    FormPtr tool = MakeForm();
    TModalResponderScope scope([&](TModalRequest&) {
        // The tool form is first shown inside the modal run, which is the situation that could tie
        // its window to the dialog's.
        tool->Show();
        return static_cast<int>(mrOk);
    });
    dialog->ShowModal();
    EXPECT_TRUE(tool->IsShowing());
    // The modal form goes; the window it held for its modality stays whole.
    dialog.reset();
    // Delivers whatever the dialog's destruction left in the queue, so that a late effect on the
    // tool form shows up in the next check.
    Input::ProcessMessages();
    EXPECT_TRUE(tool->IsShowing());
    // A hide and a second show prove that the tool form's window can still be used, not just that
    // it reports itself as showing.
    tool->Hide();
    tool->Show();
    EXPECT_TRUE(tool->IsShowing());
}

TEST(Forms, ShowModalRunsALoopUntilClosedAndAsksOnCloseQuery) {
    FormPtr form = MakeForm();
    int queries = 0;
    // The first call makes the count 1, and 1 > 1 is false, so closing is refused. The second
    // makes it 2 and closing is allowed.
    form->OnCloseQuery = [&](TObject*, bool& canClose) { canClose = ++queries > 1; };
    // The window must exist before messages can be posted to it. Both closes then wait in the
    // queue until the loop inside ShowModal fetches them.
    form->HandleNeeded();
    PostMessage(form->GetHandle(), WM_CLOSE, 0, 0); // refused once
    PostMessage(form->GetHandle(), WM_CLOSE, 0, 0);
    // No responder scope is set here, so a real loop runs. It ends only when a close is accepted,
    // and a form closed through WM_CLOSE answers mrCancel.
    EXPECT_EQ(form->ShowModal(), mrCancel);
    EXPECT_EQ(queries, 2);
    EXPECT_FALSE(form->GetVisible());
}

TEST(Forms, CloseActionsDecideWhatHappens) {
    struct Case {
        TCloseAction action;
        bool visibleAfter;
        bool freed;
    };
    // Each row gives the action, then whether the form is still visible right after Close, then
    // whether it is gone once the queue has been processed.
    const Case cases[] = {{caNone, true, false}, {caHide, false, false}, {caFree, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.action));
        // A plain pointer is used because under caFree the form frees itself, and a FormPtr would
        // free it a second time.
        auto* form = new TForm(nullptr);
        bool destroyed = false;
        // The flag lives outside the form, so it can be read after the form is gone.
        form->OnDestroy = [&](TObject*) { destroyed = true; };
        form->OnClose = [&](TObject*, TCloseAction& action) { action = c.action; };
        form->Show();
        form->Close();
        // Reading the form here is valid even for caFree: the release waits for the message
        // processing that follows. After that step only the flag may be used.
        EXPECT_EQ(form->GetVisible(), c.visibleAfter);
        Input::ProcessMessages();
        EXPECT_EQ(destroyed, c.freed);
        if (!c.freed) form->Free();
    }
}

TEST(Forms, ShortcutsGoToTheFirstHandlerThatTakesThem) {
    FormPtr form = MakeForm();
    auto* panel = new TPanel(form.get());
    panel->SetParent(form.get());
    std::vector<std::string> log;
    // Accepts only Ctrl+S and logs each shortcut it is offered, so the log shows both who was
    // asked and who took the key.
    form->AddShortCutHandler([&](TShortCut shortCut) {
        log.push_back("first");
        return shortCut == ShortCut('S', {ssCtrl});
    });
    form->AddShortCutHandler([&](TShortCut) {
        log.push_back("second");
        return true;
    });
    // Neither expected log holds a "key" entry: a shortcut that some handler takes never reaches
    // the focused control's OnKeyDown.
    panel->OnKeyDown = [&](TObject*, WORD& key, TShiftState) { log.push_back("key " + std::to_string(key)); };
    form->Show();
    panel->SetFocus();
    Input::Key('S', {ssCtrl});
    EXPECT_EQ(log, (std::vector<std::string>{"first"}));
    log.clear();
    // Ctrl+Q is declined by the first handler and so goes on to the second, in the order in which
    // they were added.
    Input::Key('Q', {ssCtrl});
    EXPECT_EQ(log, (std::vector<std::string>{"first", "second"}));
}

// A key's character is typed only when no shortcut takes the key: not after a shortcut that uses it
// up or fails, nor inside a message loop the shortcut runs (as a modal form's); the next key types as ever.
TEST(Forms, AKeyAShortcutTakesTypesNoCharacter) {
    struct Case {
        const char* what;
        std::function<bool()> shortcut;
        std::vector<std::string> typed;
    };
    std::vector<std::string> typed;
    // Ctrl+S types the control character 0x13, since S is the 19th letter, but only in the row
    // where the shortcut is declined. The plain A that follows types "a" in each row, which shows
    // that suppression lasts for one key only.
    const Case cases[] = {
        {"unused", [] { return false; }, {"\x13", "a"}},
        {"used up", [] { return true; }, {"a"}},
        {"failed", []() -> bool { Abort(); }, {"a"}},
        {"running a loop",
         [&] {
             // If the character of Ctrl+S were already waiting, this nested processing would
             // deliver it ahead of "loop ran" and the expected list would not match.
             Input::ProcessMessages();
             typed.push_back("loop ran");
             return true;
         },
         {"loop ran", "a"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FormPtr form = MakeForm();
        auto* panel = new TPanel(form.get());
        panel->SetParent(form.get());
        // The test for Ctrl+S comes first, so the row's action does not run for the plain A that
        // follows.
        form->AddShortCutHandler(
            [&](TShortCut shortCut) { return shortCut == ShortCut('S', {ssCtrl}) && c.shortcut(); });
        // Builds a one-character string from the key, so that characters and the "loop ran" marker
        // can share one ordered list.
        panel->OnKeyPress = [&](TObject*, char& key) { typed.emplace_back(1, key); };
        form->Show();
        panel->SetFocus();
        // The list is shared by the rows, because the loop row's action writes to it too. It must
        // be emptied before each pair of keys.
        typed.clear();
        Input::Key('S', {ssCtrl});
        Input::Key('A');
        EXPECT_EQ(typed, c.typed);
    }
}

// The main form takes the shortcuts other forms leave, but not while another form is modal: the system
// disables it then, and the key goes on to the modal form's focused control.
TEST(Forms, TheMainFormTakesNoShortcutsWhileAnotherFormIsModal) {
    FormPtr main = MakeForm();
    Application->SetMainForm(main.get());
    // Declared after the main form, so its destructor runs first and Application no longer points
    // to the form when that form is freed.
    struct Restore {
        ~Restore() { Application->SetMainForm(nullptr); }
    } restore;
    std::vector<std::string> log;
    // Takes F2 but logs every shortcut it is offered, so an absent entry means that the form was
    // not even asked.
    main->AddShortCutHandler([&](TShortCut shortCut) {
        log.push_back("main form");
        return shortCut == ShortCut(VK_F2, {});
    });
    main->Show();
    FormPtr dialog = MakeForm();
    auto* panel = new TPanel(dialog.get());
    panel->SetParent(dialog.get());
    panel->OnKeyDown = [&](TObject*, WORD&, TShiftState) { log.push_back("dialog's control"); };
    dialog->Show();
    panel->SetFocus();
    // With the dialog shown in the ordinary way, its panel has the focus but does not handle
    // shortcuts, so F2 goes to the main form and the panel's OnKeyDown stays silent.
    Input::Key(VK_F2);
    EXPECT_EQ(log, std::vector<std::string>{"main form"});
    // ShowModal refuses a form that is already visible, so the dialog is hidden before it is shown
    // again as modal.
    dialog->Hide();
    log.clear();
    TModalResponderScope scope([&](TModalRequest&) {
        // The focus is set again inside the modal run, since the dialog was hidden after the
        // earlier SetFocus.
        panel->SetFocus();
        Input::Key(VK_F2);
        return static_cast<int>(mrOk);
    });
    dialog->ShowModal();
    EXPECT_EQ(log, std::vector<std::string>{"dialog's control"});
}

TEST(Forms, KeyPreviewLetsTheFormSeeKeysFirst) {
    FormPtr form = MakeForm();
    auto* panel = new TPanel(form.get());
    panel->SetParent(form.get());
    std::vector<std::string> log;
    form->SetKeyPreview(true);
    form->OnKeyDown = [&](TObject*, WORD& key, TShiftState) {
        log.push_back("form");
        // Setting the key to 0 uses it up. F4 is logged by the form and then the panel, F5 by the
        // form alone, which gives the three entries expected below.
        if (key == VK_F5) key = 0;
    };
    panel->OnKeyDown = [&](TObject*, WORD&, TShiftState) { log.push_back("panel"); };
    form->Show();
    panel->SetFocus();
    Input::Key(VK_F4);
    Input::Key(VK_F5);
    EXPECT_EQ(log, (std::vector<std::string>{"form", "panel", "form"}));
}

TEST(Forms, PositionAndNormalBounds) {
    FormPtr form = MakeForm();
    form->SetPosition(poScreenCenter);
    form->Show();
    const TRect area = Screen->GetWorkAreaRect();
    // The width of 300 comes from MakeForm. In a work area 1000 wide that starts at 0, Left would
    // be (1000 - 300) / 2 = 350.
    EXPECT_EQ(form->GetLeft(), area.Left + (area.Width() - 300) / 2);
    // Taken after the form has been centred and before it is maximized, as this is the rectangle
    // that must survive the maximized state.
    const TRect normal = form->GetBoundsRect();
    form->SetWindowState(wsMaximized);
    EXPECT_EQ(form->GetBoundsRect(), area);
    EXPECT_EQ(form->GetNormalBounds(), normal);
    form->SetWindowState(wsNormal);
    EXPECT_EQ(form->GetBoundsRect(), normal);
}

namespace Input {
// GoogleTest finds this function by argument-dependent lookup, so it must stay in the namespace of
// TFrameHints. A failed comparison then prints named flags instead of raw bytes.
void PrintTo(const TFrameHints& hints, std::ostream* out) {
    *out << "dialog " << hints.Dialog << ", tool " << hints.Tool << ", title " << hints.Title << ", close "
         << hints.Close << ", minimize " << hints.Minimize << ", maximize " << hints.Maximize << ", help "
         << hints.Help << ", sizable " << hints.Sizable;
}
} // namespace Input

TEST(Forms, TheFrameOffersTheButtonsAndSizingItsBorderStyleAndIconsAllow) {
    const TBorderIcons standard{biSystemMenu, biMinimize, biMaximize};
    const TBorderIcons all = standard + biHelp;
    // Dialog, Tool, Title, Close, Minimize, Maximize, Help, Sizable
    const struct {
        TFormBorderStyle style;
        TBorderIcons icons;
        // The rows fill this by position, so their flags must keep the order given in the comment
        // above the table.
        Input::TFrameHints hints;
    } cases[] = {
        {bsSizeable, standard, {false, false, true, true, true, true, false, true}},
        {bsSizeable, {biMinimize, biMaximize}, {false, false, true, false, false, false, false, true}},
        {bsSingle, {biSystemMenu, biMinimize}, {false, false, true, true, true, false, false, false}},
        // Help only where neither minimize nor maximize is offered; a maximizable window is sized.
        {bsSingle, all, {false, false, true, true, true, true, false, true}},
        {bsDialog, standard, {true, false, true, true, false, false, false, false}},
        {bsDialog, all, {true, false, true, true, false, false, true, false}},
        {bsDialog, {}, {true, false, true, false, false, false, false, false}},
        {bsToolWindow, all, {false, true, true, true, false, false, false, false}},
        {bsSizeToolWin, all, {false, true, true, true, false, false, false, true}},
        {bsNone, all, {false, false, false, false, false, false, false, true}},
    };
    for (const auto& c : cases) {
        // The trace is the row's index, counted from 0, because the rows have no names.
        SCOPED_TRACE(&c - cases);
        FormPtr form = MakeForm();
        form->SetBorderStyle(c.style);
        form->SetBorderIcons(c.icons);
        form->Show();
        EXPECT_EQ(Input::FrameHints(form.get()), c.hints);
    }
    // Icons changed on a shown form reach its frame.
    FormPtr form = MakeForm();
    form->Show();
    // Dropping the minimize and maximize icons clears just those two hints. Close stays because of
    // the system menu, and sizing stays because it comes from the border style.
    form->SetBorderIcons({biSystemMenu});
    EXPECT_EQ(Input::FrameHints(form.get()),
              (Input::TFrameHints{false, false, true, true, false, false, false, true}));
    // A form placed in another stays a child there: no frame of its own.
    auto* inner = new TForm(form.get());
    // Having a parent is what takes the frame away: each hint is then at its default. The outer
    // form owns the inner one and frees it.
    inner->SetParent(form.get());
    inner->HandleNeeded();
    EXPECT_EQ(Input::FrameHints(inner), Input::TFrameHints{});
}

TEST(Forms, PanelPaintsItsBevelAndPlacesChildrenInside) {
    FormPtr form = MakeForm();
    auto* panel = new TPanel(form.get());
    panel->SetBounds(10, 10, 100, 60);
    panel->SetParent(form.get());
    panel->SetBevelOuter(bvRaised);
    auto* inner = new TPanel(form.get());
    inner->SetParent(panel);
    inner->SetAlign(alClient);
    form->Show();
    // The panel is 100 by 60 and its raised bevel takes one pixel on each side, so a child that
    // fills it spans 1 to 99 across and 1 to 59 down, in the panel's own coordinates.
    EXPECT_EQ(inner->GetBoundsRect(), Rect(1, 1, 99, 59));
    // Column 0 lies on the light left edge and column 99, the last, on the dark right edge. Row 30
    // is half way down, clear of the corners. ColorToRGB turns the system colour into the actual
    // one that was painted.
    EXPECT_EQ(Input::Pixel(panel, 0, 30), static_cast<TColor>(ColorToRGB(clBtnHighlight)));
    EXPECT_EQ(Input::Pixel(panel, 99, 30), static_cast<TColor>(ColorToRGB(clBtnShadow)));
}

TEST(Forms, MessageDialogsOfExceptionsGoToTheResponder) {
    std::vector<std::string> shown;
    // Exception messages arrive as modal requests too, so the text can be read here without a
    // dialog waiting for an answer.
    TModalResponderScope scope([&](TModalRequest& request) {
        shown.push_back(request.Text);
        return static_cast<int>(mrOk);
    });
    EConvertError error("'x' is not a valid integer value");
    Application->ShowException(&error);
    // The message has no full stop of its own, and one is added for display.
    EXPECT_EQ(shown, std::vector<std::string>{"'x' is not a valid integer value."});

    // A message quoting megabytes shows its first 10,000 bytes, cut between characters.
    const auto repeated = [](const std::string& letter, int count) {
        std::string text;
        for (int i = 0; i < count; ++i)
            text += letter;
        return text;
    };
    // The first row has 9,999 bytes and its full stop makes 10,000, so nothing is cut. In the
    // third, x and 4,999 two-byte letters make 9,999 bytes. One more letter would end at 10,001,
    // so it is dropped whole. The ellipsis comes on top of the bound and replaces the full stop.
    const struct {
        const char* name;
        std::string message, text;
    } cases[] = {
        {"within the bound with its full stop", repeated("a", 9999), repeated("a", 9999) + "."},
        {"5,000,000 bytes", repeated("b", 5000000), repeated("b", 10000) + "\u2026"},
        {"two-byte letters across the cut", "x" + repeated("\u00e9", 6000),
         "x" + repeated("\u00e9", 4999) + "\u2026"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        shown.clear();
        Exception large(c.message);
        Application->ShowException(&large);
        EXPECT_EQ(shown, std::vector<std::string>{c.text});
    }
}

TEST(Forms, HelpShowsTopicPagesByNameAndByContext) {
    const auto folder = std::filesystem::temp_directory_path() / "tavrolink-forms-help";
    std::filesystem::create_directories(folder / "guide");
    // The temporary stream closes at the end of the statement, so the page is fully written before
    // the viewer looks for it.
    std::ofstream(folder / "guide" / "roster.html") << "<html><body>Rosters</body></html>";
    // Each entry maps a context number to a page, which is how HelpContext(120) finds the same
    // page as the topic name does.
    std::ofstream(folder / "guide" / "contexts.txt") << "# context numbers\n120=roster.html\n";
    // No guide.chm is ever created. Pages are found in the folder beside it that has the same name
    // without the extension.
    Application->SetHelpFile((folder / "guide.chm").string());
    // The topic is named without its extension, while the viewer reports the page with it.
    EXPECT_TRUE(Application->HelpJump("roster"));
    EXPECT_EQ(Application->GetHelpViewerPage(), "roster.html");
    Application->CloseHelpViewer();
    EXPECT_EQ(Application->GetHelpViewerPage(), "");
    EXPECT_TRUE(Application->HelpContext(120));
    EXPECT_EQ(Application->GetHelpViewerPage(), "roster.html");
    // Neither the number 999 nor the topic "missing" has a page, and both calls report that by
    // returning false.
    EXPECT_FALSE(Application->HelpContext(999));
    EXPECT_FALSE(Application->HelpJump("missing"));
    Application->CloseHelpViewer();
    // The help file is set for the whole application, so it is cleared before the folder goes and
    // later tests start without one.
    Application->SetHelpFile("");
    std::filesystem::remove_all(folder);
}

TEST(Forms, IdleRunsWhenTheQueueIsEmpty) {
    int idles = 0;
    Application->OnIdle = [&](TObject*, bool& done) {
        ++idles;
        // With done left true, HandleMessage would wait for a message that nothing here sends.
        done = false; // do not wait
    };
    // Empties the queue first, so that HandleMessage finds no message and turns to the idle work.
    Input::ProcessMessages();
    Application->HandleMessage();
    // The handler refers to the local counter and must be removed before the test returns.
    Application->OnIdle = nullptr;
    EXPECT_EQ(idles, 1);
}

TEST(Forms, CreateFormAndDataModulesAreKnownToScreen) {
    // Other forms and modules may already exist, so the checks compare with these starting counts
    // rather than with fixed numbers.
    const int forms = Screen->GetFormCount();
    const int modules = Screen->GetDataModuleCount();
    TForm* form = nullptr;
    TDataModule* module = nullptr;
    // CreateForm stores the new object in the variable passed to it and makes Application its
    // owner.
    Application->CreateForm(form);
    Application->CreateForm(module);
    EXPECT_EQ(Screen->GetFormCount(), forms + 1);
    EXPECT_EQ(Screen->GetDataModuleCount(), modules + 1);
    EXPECT_EQ(form->GetOwner(), Application);
    bool destroyed = false;
    module->OnDestroy = [&](TObject*) { destroyed = true; };
    module->Free();
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(Screen->GetDataModuleCount(), modules);
    // CreateForm may have made this the main form, in which case Application must let go of it
    // before it is freed.
    if (Application->GetMainForm() == form) Application->SetMainForm(nullptr);
    form->Free();
    EXPECT_EQ(Screen->GetFormCount(), forms);
}

TEST(Forms, MainWindowHooksSeeTheApplicationWindowsMessagesNewestFirst) {
    std::vector<std::string> seen;
    // Other messages reach the hook as well, hence the filter. Returning false passes the message
    // on to the next hook.
    const int first = Application->HookMainWindow([&](TMessage& message) {
        if (message.Msg == WM_USER + 7) seen.push_back("first");
        return false;
    });
    const int second = Application->HookMainWindow([&](TMessage& message) {
        if (message.Msg != WM_USER + 7) return false;
        seen.push_back("second");
        return message.WParam == 1; // handled: the older hook never sees it
    });
    // With WParam 0 both hooks log, the newer one first. With WParam 1 the newer hook handles the
    // message and only "second" is added. Once that hook is removed, the same message reaches the
    // older one.
    SendMessage(Application->GetHandle(), WM_USER + 7, 0, 0);
    SendMessage(Application->GetHandle(), WM_USER + 7, 1, 0);
    // Hooks are removed by the number that HookMainWindow returned, in any order. Both refer to
    // locals, so neither may outlive the test.
    Application->UnhookMainWindow(second);
    SendMessage(Application->GetHandle(), WM_USER + 7, 1, 0);
    Application->UnhookMainWindow(first);
    EXPECT_EQ(seen, (std::vector<std::string>{"second", "first", "second", "first"}));
}

TEST(Forms, PlacementRoundTripsAndMinMaxInfoLimitsSizing) {
    FormPtr form = MakeForm();
    form->Show();
    TWindowPlacement placement;
    ASSERT_TRUE(GetWindowPlacement(form->GetHandle(), placement));
    EXPECT_EQ(placement.showCmd, static_cast<UINT>(SW_SHOWNORMAL));
    // The normal rectangle is set together with the maximized state. The form must show maximized
    // yet keep this rectangle, 200 by 150, for its later return to normal.
    placement.rcNormalPosition = Rect(20, 30, 220, 180);
    placement.showCmd = SW_SHOWMAXIMIZED;
    ASSERT_TRUE(SetWindowPlacement(form->GetHandle(), placement));
    EXPECT_TRUE(IsZoomed(form->GetHandle()));
    TWindowPlacement read;
    GetWindowPlacement(form->GetHandle(), read);
    EXPECT_EQ(read.rcNormalPosition, Rect(20, 30, 220, 180));
    EXPECT_EQ(read.showCmd, static_cast<UINT>(SW_SHOWMAXIMIZED));
    form->SetWindowState(wsNormal);
    EXPECT_EQ(form->GetBoundsRect(), Rect(20, 30, 220, 180));

    // A placement read while the form is being shown says hidden: it moves the form, which still shows.
    // On a form that shows, the same placement hides it.
    form->Hide();
    form->OnShow = [&](TObject*) {
        TWindowPlacement atShow;
        GetWindowPlacement(form->GetHandle(), atShow);
        // During OnShow the window may not be visible yet, and the placement then carries SW_HIDE.
        // Applying it must move the form without cancelling the show in progress.
        if (!IsWindowVisible(form->GetHandle())) atShow.showCmd = SW_HIDE;
        atShow.rcNormalPosition = Rect(40, 50, 240, 200);
        SetWindowPlacement(form->GetHandle(), atShow);
    };
    form->Show();
    // Without this, the later Show would run the handler again and move the form once more.
    form->OnShow = nullptr;
    EXPECT_TRUE(form->GetVisible());
    EXPECT_TRUE(IsWindowVisible(form->GetHandle()));
    EXPECT_EQ(form->GetBoundsRect(), Rect(40, 50, 240, 200));
    // The form is now fully shown, so the same command that was passed over during OnShow does
    // hide it.
    placement.showCmd = SW_HIDE;
    ASSERT_TRUE(SetWindowPlacement(form->GetHandle(), placement));
    EXPECT_FALSE(form->GetVisible());
    form->Show();

    // A hook on the window procedure keeps the user's sizing within tracking sizes.
    TWndMethod inherited = form->WindowProc;
    form->WindowProc = [&](TMessage& message) {
        // Runs first so that the default limits are filled in before they are overwritten. In the
        // other order the defaults could replace the ones set here.
        inherited(message);
        if (message.Msg != WM_GETMINMAXINFO) return;
        auto* info = reinterpret_cast<TMinMaxInfo*>(message.LParam);
        info->ptMinTrackSize = Point(150, 100);
        info->ptMaxTrackSize = Point(400, 300);
        info->ptMaxSize = Point(400, 300);
    };
    // The requested 40 by 20 is below the minimum of 150 by 100. The top left corner stays at (20,
    // 30), so the result ends at (170, 130).
    Input::UserResize(form.get(), Rect(20, 30, 60, 50));
    EXPECT_EQ(form->GetBoundsRect(), Rect(20, 30, 170, 130));
    // Here 900 by 900 is above the maximum and is cut to 400 by 300.
    Input::UserResize(form.get(), Rect(0, 0, 900, 900));
    EXPECT_EQ(form->GetBoundsRect(), Rect(0, 0, 400, 300));
    // Maximizing obeys ptMaxSize, so the form becomes 400 wide instead of filling the work area.
    form->SetWindowState(wsMaximized);
    EXPECT_EQ(form->GetWidth(), 400);
    // The hook refers to a local that is destroyed before the form, so it must be gone before the
    // form's window receives its last messages.
    form->WindowProc = inherited;

    TRect area;
    ASSERT_TRUE(SystemParametersInfo(SPI_GETWORKAREA, 0, &area, 0));
    EXPECT_EQ(area, Screen->GetWorkAreaRect());
}

TEST(Forms, APressActivatesAnInactiveFormButNotAPopup) {
    FormPtr first = MakeForm();
    FormPtr second = MakeForm();
    // Placed to the right of the first form, which ends at 300, so that the click cannot land on
    // the wrong window.
    second->SetBounds(400, 0, 200, 150);
    auto* panel = new TPanel(second.get());
    panel->SetParent(second.get());
    first->Show();
    second->Show();
    first->Activate(true);
    ASSERT_EQ(Screen->GetActiveForm(), first.get());
    // The press lands on a child panel, yet it is the form around it that becomes active.
    Input::Click(panel, 5, 5);
    EXPECT_EQ(Screen->GetActiveForm(), second.get());

    FormPtr popup = MakeForm();
    popup->SetBounds(100, 300, 120, 80);
    auto* inside = new TPanel(popup.get());
    inside->SetParent(popup.get());
    // Shown with ShowPopup, the form takes the press while the second form stays the active one.
    popup->ShowPopup(100, 300);
    Input::Click(inside, 5, 5);
    EXPECT_EQ(Screen->GetActiveForm(), second.get());
}

TEST(Forms, FocusingAControlOfAnInactiveFormActivatesItWithThatControl) {
    FormPtr first = MakeForm();
    FormPtr second = MakeForm();
    auto* one = new TPanel(second.get());
    // Tab stops matter here: on showing, the form gives the focus to the first control that has
    // one.
    one->SetTabStop(true);
    one->SetParent(second.get());
    auto* two = new TPanel(second.get());
    two->SetTabStop(true);
    two->SetParent(second.get());
    second->Show(); // focuses its first tab stop
    EXPECT_TRUE(one->Focused());
    first->Show();
    EXPECT_EQ(Screen->GetActiveForm(), first.get());
    // The second form is inactive at this point. Focusing its control must activate it with that
    // control, not with the one that had the focus before.
    two->SetFocus();
    EXPECT_EQ(Screen->GetActiveForm(), second.get());
    EXPECT_TRUE(two->Focused());
    EXPECT_EQ(second->GetActiveControl(), two);
}

TEST(Forms, AnotherProgramTakingTheFocusDeactivatesTheApplicationNotItsActiveForm) {
    std::vector<std::string> log;
    FormPtr first = MakeForm();
    FormPtr second = MakeForm();
    second->SetBounds(400, 0, 200, 150);
    // Turns a window handle into a word for the log. A handle that belongs to neither form, such
    // as the null one given when another program takes over, becomes "none".
    const auto name = [&](HWND window) {
        return window == first->GetHandle() ? "first" : window == second->GetHandle() ? "second" : "none";
    };
    std::vector<TWndMethod> inheritedProcs;
    for (TForm* form : {first.get(), second.get()}) {
        form->HandleNeeded();
        // Copied by value into the handlers, since this string ends with each pass of the loop.
        // The log and the naming function outlive the loop and are captured by reference.
        const std::string formName = name(form->GetHandle());
        form->OnActivate = [&log, formName](TObject*) { log.push_back(formName + " OnActivate"); };
        form->OnDeactivate = [&log, formName](TObject*) { log.push_back(formName + " OnDeactivate"); };
        TWndMethod inherited = form->WindowProc;
        inheritedProcs.push_back(inherited);
        // Logs before calling the old procedure, so a form's WM_ACTIVATE entry comes ahead of the
        // events that its handling raises. On deactivation LParam holds the window being
        // activated.
        form->WindowProc = [&log, &name, formName, inherited](TMessage& message) {
            if (message.Msg == WM_ACTIVATE)
                log.push_back(
                    formName +
                    (message.WParam == WA_INACTIVE ? " WM_ACTIVATE inactive for " : " WM_ACTIVATE") +
                    (message.WParam == WA_INACTIVE ? name(reinterpret_cast<HWND>(message.LParam)) : ""));
            inherited(message);
        };
    }
    Application->OnActivate = [&](TObject*) { log.push_back("Application OnActivate"); };
    Application->OnDeactivate = [&](TObject*) { log.push_back("Application OnDeactivate"); };
    const int hook = Application->HookMainWindow([&](TMessage& message) {
        if (message.Msg == WM_ACTIVATEAPP) log.push_back("WM_ACTIVATEAPP " + std::to_string(message.WParam));
        return false;
    });
    first->Show();
    second->Show();
    // Sets the known starting point for the steps, with the second form active. What this logs is
    // thrown away by the clear in the loop.
    Input::ActivateWindow(second.get());
    EXPECT_EQ(Screen->GetActiveForm(), second.get());

    struct Step {
        const char* what;
        std::function<void()> action;
        std::vector<std::string> expected;
        bool applicationActive;
    };
    // The steps build on each other and must run in this order. A form's OnActivate and
    // OnDeactivate follow the program's active form, not WM_ACTIVATE: leaving and returning to the
    // same form raises neither, while returning through the other form raises both.
    const Step steps[] = {
        {"away",
         Input::SwitchToOtherProgram,
         {"WM_ACTIVATEAPP 0", "Application OnDeactivate", "second WM_ACTIVATE inactive for none"},
         false},
        // Back to the same form: the application's activation only.
        {"back",
         [&] { Input::ActivateWindow(second.get()); },
         {"WM_ACTIVATEAPP 1", "Application OnActivate", "second WM_ACTIVATE"},
         true},
        {"away again",
         Input::SwitchToOtherProgram,
         {"WM_ACTIVATEAPP 0", "Application OnDeactivate", "second WM_ACTIVATE inactive for none"},
         false},
        // Back through the other form: the active form changes as well.
        {"back to first",
         [&] { Input::ActivateWindow(first.get()); },
         {"WM_ACTIVATEAPP 1", "Application OnActivate", "first WM_ACTIVATE", "second OnDeactivate",
          "first OnActivate"},
         true},
        // Between the program's own forms the application stays active.
        {"to second",
         [&] { Input::ActivateWindow(second.get()); },
         {"second WM_ACTIVATE", "first OnDeactivate", "second OnActivate",
          "first WM_ACTIVATE inactive for second"},
         true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        log.clear();
        step.action();
        EXPECT_EQ(log, step.expected);
        EXPECT_EQ(Application->GetActive(), step.applicationActive);
    }
    EXPECT_EQ(Screen->GetActiveForm(), second.get());
    Application->UnhookMainWindow(hook);
    Application->OnActivate = nullptr;
    Application->OnDeactivate = nullptr;
    for (TForm* form : {first.get(), second.get()}) {
        form->OnActivate = nullptr;
        form->OnDeactivate = nullptr;
        // Index 0 is the first form and 1 the second, in the order in which the loop above stored
        // them. The replaced procedures use the naming function, which ends before the forms do,
        // so they must be taken off here.
        form->WindowProc = inheritedProcs[form == first.get() ? 0 : 1];
    }
}

TEST(Forms, RestoringAMinimisedFormBringsBackItsStateBefore) {
    FormPtr form = MakeForm();
    form->SetBounds(20, 30, 300, 200);
    // Application's Minimize and Restore act on the main form, so the form has to be set as such
    // for the "application" row.
    Application->SetMainForm(form.get());
    form->Show();
    form->SetWindowState(wsMaximized);
    const TRect maximised = form->GetBoundsRect();
    form->SetWindowState(wsNormal);
    // Left 20 plus width 300 gives 320, and top 30 plus height 200 gives 230.
    const TRect normal = Rect(20, 30, 320, 230);
    ASSERT_EQ(form->GetBoundsRect(), normal);
    // If both rectangles were equal, the checks below could not tell the two states apart.
    ASSERT_NE(maximised, normal);

    struct Case {
        const char* how;
        std::function<void()> minimise, restore;
    };
    // Makes an action that sends one system command. The code is copied, since the parameter is
    // gone by the time the action runs.
    const auto command = [&](WPARAM code) {
        return [&, code] { SendMessage(form->GetHandle(), WM_SYSCOMMAND, code, 0); };
    };
    const Case cases[] = {
        {"application", [] { Application->Minimize(); }, [] { Application->Restore(); }},
        {"window", command(SC_MINIMIZE), command(SC_RESTORE)},
    };
    for (const Case& c : cases)
        for (TWindowState before : {wsNormal, wsMaximized}) {
            SCOPED_TRACE(std::string(c.how) + (before == wsMaximized ? " maximised" : " normal"));
            // Each way of minimizing is tried from both states, so a restore that simply returned
            // to normal would fail for the maximized one.
            form->SetWindowState(before);
            c.minimise();
            EXPECT_EQ(form->GetWindowState(), wsMinimized);
            c.restore();
            EXPECT_EQ(form->GetWindowState(), before);
            EXPECT_EQ(form->GetBoundsRect(), before == wsMaximized ? maximised : normal);
        }
    // Restoring a maximised window makes it normal; the application restores only a minimised one.
    form->SetWindowState(wsMaximized);
    Application->Restore();
    EXPECT_EQ(form->GetWindowState(), wsMaximized);
    // The system command, unlike Application's Restore, also acts on a window that is maximized
    // but not minimized.
    SendMessage(form->GetHandle(), WM_SYSCOMMAND, SC_RESTORE, 0);
    EXPECT_EQ(form->GetWindowState(), wsNormal);
    EXPECT_EQ(form->GetBoundsRect(), normal);
    Application->SetMainForm(nullptr);
}

namespace {

// A parentless pop-up that is no form, as the grids' drop-down lists are.
class TDropDown : public TCustomControl {
public:
    using TCustomControl::TCustomControl;

protected:
    // The inherited parameters come first and are then adjusted. WS_CHILD has to go, as a child
    // window needs a parent, and WS_EX_NOACTIVATE keeps the window from taking the activation when
    // it is shown or clicked.
    void CreateParams(TCreateParams& params) override {
        TCustomControl::CreateParams(params);
        params.Style = (params.Style & ~static_cast<DWORD>(WS_CHILD)) | WS_POPUP | WS_BORDER;
        params.ExStyle |= WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE;
    }
};

} // namespace

TEST(Forms, PopupsOfAModalFormTakeTheMouseAndOtherFormsDoNot) {
    // Input reaches only the modal form and the windows it owns, as the window system's input
    // does; the pop-ups it opens (a calendar, a drop-down) belong to it.
    FormPtr other = MakeForm();
    other->SetBounds(400, 0, 200, 100);
    other->Show();
    FormPtr dialog = MakeForm();
    FormPtr calendar = MakeForm();
    calendar->SetBounds(0, 0, 120, 80);
    auto* day = new TPanel(calendar.get());
    day->SetParent(calendar.get());
    auto* drop = new TDropDown(dialog.get());
    drop->SetBounds(0, 0, 100, 60);
    std::vector<std::string> presses;
    // Makes a handler that logs the given name. The name is copied because the handler outlives
    // this call, while the list is shared by reference.
    auto press = [&presses](const char* name) {
        return [&presses, name](TObject*, TMouseButton, TShiftState, int, int) { presses.push_back(name); };
    };
    other->OnMouseDown = press("other");
    day->OnMouseDown = press("calendar");
    drop->OnMouseDown = press("drop-down");
    TModalResponderScope responder([&](TModalRequest&) {
        // This press must leave no trace: the other form is visible but is not owned by the modal
        // one.
        Input::Click(other.get(), 10, 10);
        // Shown from within the modal run, the calendar belongs to the dialog and so takes the
        // mouse, although it is a form without an owner.
        calendar->ShowPopup(20, 250);
        Input::Click(day, 10, 10);
        calendar->Hide();
        drop->SetBounds(150, 250, 100, 60);
        // ShowWindow below needs an existing window, and SW_SHOWNA then shows it without
        // activating it.
        drop->HandleNeeded();
        ShowWindow(drop->GetHandle(), SW_SHOWNA);
        Input::Click(drop, 10, 10);
        ShowWindow(drop->GetHandle(), SW_HIDE);
        return int(mrOk);
    });
    EXPECT_EQ(dialog->ShowModal(), mrOk);
    EXPECT_EQ(presses, (std::vector<std::string>{"calendar", "drop-down"}));
    // Without the modal form, the other form takes the mouse again.
    Input::Click(other.get(), 10, 10);
    EXPECT_EQ(presses.back(), "other");
}

TEST(Forms, IdleWorkRunsOnceAndTheLoopThenWaitsForAMessage) {
    // Work of the window system that posts no message (a window of Qt's own showing, as the
    // clipboard's traffic with another program) does not run the idle work again.
    const auto folder = std::filesystem::temp_directory_path() / "tavrolink-idle-help";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "page.html") << "<html><body>Page</body></html>";
    // The folder's path with .chm added names a help file that does not exist. As in the help
    // test, the pages come from the folder itself.
    Application->SetHelpFile((folder.string()) + ".chm");
    int idles = 0;
    Application->OnIdle = [&](TObject*, bool& done) {
        // Only the first idle run opens the viewer. Its window causes work in the window system
        // without posting a message, which must not count as a reason to idle again.
        if (++idles == 1) Application->HelpJump("page");
        // Tells the loop that it may wait now.
        done = true;
    };
    bool fired = false;
    const HWND window = AllocateHWnd([&](TMessage& message) {
        if (message.Msg == WM_TIMER) fired = true;
    });
    // Clears older messages, so that the timer is what ends the wait.
    Input::ProcessMessages();
    // The 200 milliseconds leave time for the viewer's window to do its work while the loop waits.
    // If that work ended the wait, the idle handler would run again and the count would pass 1.
    SetTimer(window, 1, 200);
    while (!fired)
        Application->HandleMessage();
    // The timer is stopped before the window it reports to is released.
    KillTimer(window, 1);
    DeallocateHWnd(window);
    Application->OnIdle = nullptr;
    Application->CloseHelpViewer();
    Application->SetHelpFile("");
    std::filesystem::remove_all(folder);
    EXPECT_EQ(idles, 1);
}
