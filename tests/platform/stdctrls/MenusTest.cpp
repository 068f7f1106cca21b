// Menus: shortcut texts, the item tree built and freed at run time, radio groups, popups answered
// by the responder, and shortcuts dispatched through the form, first match first.
#include "platform/stdctrls/Menus.h"

#include "platform/classes/Properties.h"
#include "platform/forms/ExtCtrls.h"
#include "platform/forms/Input.h"
#include "platform/forms/WinApi.h"
#include "platform/stdctrls/StdCtrls.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Makes an item that is not yet in any menu; the caller adds it. The owner frees it. The click
// handler copies the caption as given here, ampersand included, so expected logs read "&Cut" and a
// later SetCaption does not change what is logged. The log is held by pointer and must still exist
// whenever the item is clicked.
TMenuItem* NewItem(TComponent* owner, const std::string& caption, std::vector<std::string>* log = nullptr,
                   TShortCut shortCut = 0) {
    auto* item = new TMenuItem(owner);
    item->SetCaption(caption);
    item->SetShortCut(shortCut);
    if (log) item->OnClick = [log, caption](TObject*) { log->push_back(caption); };
    return item;
}

// A shown form with a focused edit, for trying shortcuts and right clicks. Tests give the form as
// owner to the menus and items they make, so freeing the form in TearDown takes those along and
// the tests need not free them.
class MenuFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        form = new TForm(nullptr);
        form->SetBounds(10, 20, 300, 200);
        edit = new TEdit(form);
        edit->SetParent(form);
        form->Show();
        // Messages are handled once after showing and again after focusing, so that a test starts
        // with the edit already holding the focus.
        Input::ProcessMessages();
        edit->SetFocus();
        Input::ProcessMessages();
    }
    void TearDown() override {
        // The form goes while the log is still alive, since the members are destroyed after
        // TearDown. The messages it leaves behind are handled here and not in the next test.
        form->Free();
        Input::ProcessMessages();
    }
    Input::TTestClock clock;
    TForm* form = nullptr;
    TEdit* edit = nullptr;
    std::vector<std::string> log;
};

} // namespace

// Each row must convert in both directions, so the texts are spelled exactly as they are written
// out, with Shift before Ctrl. Reading is looser: the lines after the loop accept lower case and
// Ctrl before Shift.
TEST(ShortCutText, RoundTrips) {
    struct Case {
        TShortCut shortCut;
        const char* text;
    };
    const Case cases[] = {
        {ShortCut(VK_DELETE, {ssCtrl}), "Ctrl+Del"},
        {ShortCut('N', {ssCtrl}), "Ctrl+N"},
        {ShortCut(VK_F5, {}), "F5"},
        {ShortCut('S', {ssShift, ssCtrl}), "Shift+Ctrl+S"},
        {ShortCut(VK_INSERT, {ssAlt}), "Alt+Ins"},
        {ShortCut(VK_NEXT, {}), "PgDn"},
        {ShortCut(VK_RETURN, {ssCtrl}), "Ctrl+Enter"},
        {ShortCut('1', {ssAlt}), "Alt+1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ShortCutToText(c.shortCut), c.text);
        EXPECT_EQ(TextToShortCut(c.text), c.shortCut);
    }
    EXPECT_EQ(TextToShortCut("ctrl+del"), ShortCut(VK_DELETE, {ssCtrl}));
    EXPECT_EQ(TextToShortCut("Ctrl+Shift+S"), ShortCut('S', {ssShift, ssCtrl}));
    // An unknown key name voids the whole text; the Ctrl that was understood is not kept. 0 is the
    // value for no shortcut and turns back into an empty text.
    EXPECT_EQ(TextToShortCut("Ctrl+Nothing"), 0);
    EXPECT_EQ(TextToShortCut(""), 0);
    EXPECT_EQ(ShortCutToText(0), "");
}

TEST(MenuCaption, HotkeysAndStripping) {
    EXPECT_EQ(StripHotkey("&Delete"), "Delete");
    // A doubled ampersand stands for one written ampersand and marks no hotkey, so the hotkey here
    // comes from the later "&x". GetHotkey returns it in upper case, and 0 when the caption marks
    // none.
    EXPECT_EQ(StripHotkey("Save && E&xit"), "Save & Exit");
    EXPECT_EQ(GetHotkey("Save && E&xit"), 'X');
    EXPECT_EQ(GetHotkey("Plain"), 0);
}

// Two counts are followed side by side: the children of the root, and the components the menu
// owns. Removing an item must lower both. The menu owns A, B, C and Sub, so its count goes from 4
// to 3 when A is freed, to 1 when B goes with Sub, and to 0 after Clear.
TEST(MenuItems, BuiltInsertedAndFreedAtRunTime) {
    std::unique_ptr<TPopupMenu, TObjectFree> menu(new TPopupMenu(nullptr));
    TMenuItem* root = menu->GetItems();
    TMenuItem* a = NewItem(menu.get(), "&A");
    TMenuItem* c = NewItem(menu.get(), "C");
    root->Add(a);
    root->Add(c);
    TMenuItem* b = NewItem(menu.get(), "B");
    root->Insert(1, b);
    TMenuItem* sub = NewItem(menu.get(), "Sub");
    b->Add(sub);
    ASSERT_EQ(root->GetCount(), 3);
    EXPECT_EQ(root->GetItems(1), b);
    EXPECT_EQ(sub->GetParentMenu(), menu.get());
    // Find looks past the ampersand and the case of the caption: "a" finds "&A".
    EXPECT_EQ(root->Find("a"), a);
    // An item that already has a parent cannot be added again, nor can an item be added to itself.
    // Index 3 is refused because three children have the indexes 0 to 2.
    EXPECT_THROW(root->Add(b), EMenuError);
    EXPECT_THROW(b->Add(b), EMenuError);
    EXPECT_THROW(root->GetItems(3), EMenuError);

    a->Free(); // leaves its parent
    EXPECT_EQ(root->GetCount(), 2);
    EXPECT_EQ(menu->GetComponentCount(), 3);
    // With A gone, B has moved up to index 0. Delete frees the item as well as unlinking it, so b
    // and sub must not be used after this line.
    root->Delete(0); // B and its sub-item go
    EXPECT_EQ(root->GetCount(), 1);
    EXPECT_EQ(menu->GetComponentCount(), 1);
    // C is the only child left, so moving it to index 0 must be accepted and change nothing.
    c->SetMenuIndex(0);
    root->Clear();
    EXPECT_EQ(root->GetCount(), 0);
    EXPECT_EQ(menu->GetComponentCount(), 0);
}

TEST(MenuItems, RadioItemsOfAGroupAreCheckedOneAtATime) {
    std::unique_ptr<TPopupMenu, TObjectFree> menu(new TPopupMenu(nullptr));
    std::vector<TMenuItem*> items;
    for (int i = 0; i < 4; ++i) {
        TMenuItem* item = NewItem(menu.get(), "Item" + std::to_string(i));
        item->SetRadioItem(true);
        // Items 0 to 2 share group 1 and item 3 is alone in group 2. Checking 0, then 3, then 1
        // must therefore uncheck 0 and leave 3 as it is.
        item->SetGroupIndex(i < 3 ? 1 : 2);
        menu->GetItems()->Add(item);
        items.push_back(item);
    }
    items[0]->SetChecked(true);
    items[3]->SetChecked(true);
    items[1]->SetChecked(true);
    EXPECT_FALSE(items[0]->GetChecked());
    EXPECT_TRUE(items[1]->GetChecked());
    EXPECT_TRUE(items[3]->GetChecked()); // another group
}

// The first click toggles the check and runs OnClick; the second, on the disabled item, does
// neither, so the log holds a single entry. The item has no owner, which is why the test holds and
// frees it itself.
TEST(MenuItems, AutoCheckTogglesAndDisabledItemsDoNotClick) {
    std::vector<std::string> log;
    std::unique_ptr<TMenuItem, TObjectFree> item(NewItem(nullptr, "Grid", &log));
    item->SetAutoCheck(true);
    item->Click();
    EXPECT_TRUE(item->GetChecked());
    item->SetEnabled(false);
    item->Click();
    EXPECT_TRUE(item->GetChecked());
    EXPECT_EQ(log, (std::vector<std::string>{"Grid"}));
}

TEST(PopupMenu, PopupAsksTheResponderAndClicksTheChosenItem) {
    std::unique_ptr<TPopupMenu, TObjectFree> menu(new TPopupMenu(nullptr));
    std::vector<std::string> log;
    // Set before the menu has items, which works because the handler looks up index 2 when the
    // menu pops up. OnPopup must run before the choice is carried out, otherwise answer 2 would
    // still click "&Paste".
    menu->OnPopup = [&](TObject*) {
        log.push_back("OnPopup");
        menu->GetItems()->GetItems(2)->SetVisible(false); // the handler prepares the items
    };
    menu->GetItems()->Add(NewItem(menu.get(), "&Cut", &log));
    menu->GetItems()->Add(NewItem(menu.get(), "-", &log));
    menu->GetItems()->Add(NewItem(menu.get(), "&Paste", &log));
    struct Case {
        int answer;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {0, {"OnPopup", "&Cut"}},
        {1, {"OnPopup"}},  // a separator does nothing
        {2, {"OnPopup"}},  // hidden by OnPopup
        {-1, {"OnPopup"}}, // closed without a choice
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        log.clear();
        TPoint asked;
        // Takes the place of the user: the number returned is the index of the chosen item, with
        // the separator counted, and -1 chooses nothing.
        TModalResponderScope responder([&](TModalRequest& request) {
            EXPECT_EQ(request.Kind, mkPopupMenu);
            EXPECT_EQ(request.Menu, menu.get());
            asked = request.Position;
            return c.answer;
        });
        menu->Popup(40, 50);
        // Popup has clicked the chosen item by the time it returns, so the log can be compared
        // without handling messages first.
        EXPECT_EQ(log, c.expected);
        EXPECT_EQ(asked, Point(40, 50));
    }
}

TEST_F(MenuFormTest, RightClickOpensTheControlsPopupMenu) {
    auto* menu = new TPopupMenu(form);
    menu->GetItems()->Add(NewItem(form, "Undo", &log));
    edit->SetPopupMenu(menu);
    TControl* component = nullptr;
    TModalResponderScope responder([&](TModalRequest& request) {
        // Requests of other kinds are turned down, so that component is set by a popup menu and by
        // nothing else.
        if (request.Kind != mkPopupMenu) return -1;
        component = request.PopupComponent;
        // Here the responder clicks the item itself and then answers -1. Answering 0 as well would
        // choose the same item again, and "Undo" is expected once.
        request.Menu->GetItems()->GetItems(0)->Click();
        return -1;
    });
    Input::Click(edit, 5, 5, mbRight);
    EXPECT_EQ(component, edit);
    EXPECT_EQ(log, (std::vector<std::string>{"Undo"}));
}

TEST_F(MenuFormTest, RightClickPopsUpThroughTheMenuWhenAutoPopupIsSet) {
    auto* menu = new TPopupMenu(form);
    menu->GetItems()->Add(NewItem(form, "Undo", &log));
    menu->GetItems()->Add(NewItem(form, "Cut", &log));
    menu->OnPopup = [&](TObject*) { log.push_back("OnPopup"); };
    edit->SetPopupMenu(menu);
    struct Case {
        bool autoPopup;
        int answer;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {true, 1, {"OnPopup", "Cut"}},
        {true, -1, {"OnPopup"}},
        {false, 1, {}}, // no automatic popup; the responder is not asked
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.autoPopup);
        log.clear();
        menu->SetAutoPopup(c.autoPopup);
        // Counted afresh for each row, to tell a menu that was never offered from one that was
        // offered and closed: both leave no item's caption in the log.
        int asked = 0;
        TModalResponderScope responder([&](TModalRequest& request) {
            ++asked;
            EXPECT_EQ(request.Menu, menu);
            EXPECT_EQ(request.PopupComponent, edit);
            return c.answer; // the responder only answers which item
        });
        Input::Click(edit, 5, 5, mbRight);
        EXPECT_EQ(log, c.expected);
        EXPECT_EQ(asked, c.autoPopup ? 1 : 0);
        // Holds after the last row too, where no popup was opened.
        EXPECT_EQ(menu->GetPopupComponent(), edit);
    }
    // A program's own Popup call ignores AutoPopup.
    log.clear();
    TModalResponderScope responder([](TModalRequest&) { return 0; });
    // The last row left AutoPopup off, so this call shows that the setting governs the right click
    // alone.
    menu->Popup(20, 20);
    EXPECT_EQ(log, (std::vector<std::string>{"OnPopup", "Undo"}));
}

// The shortcut belongs to an item one level down, so the search must go into submenus. The edit
// stays empty because the key is used up by the menu and does not go on to the focused control.
TEST_F(MenuFormTest, MainMenuShortCutsReachTheFocusedForm) {
    auto* menu = new TMainMenu(form);
    TMenuItem* file = NewItem(form, "&File");
    menu->GetItems()->Add(file);
    TMenuItem* newItem = NewItem(form, "&New", &log, ShortCut('N', {ssCtrl}));
    file->Add(newItem);
    Input::Key('N', {ssCtrl});
    EXPECT_EQ(log, (std::vector<std::string>{"&New"}));
    EXPECT_EQ(edit->GetText(), "");

    // A disabled item (or parent) lets the key through to the control.
    file->SetEnabled(false);
    log.clear();
    // The item itself is still enabled; its disabled parent is enough to take the shortcut out of
    // use.
    Input::Key('N', {ssCtrl});
    EXPECT_TRUE(log.empty());
}

// Menu and action share Ctrl+Del and one key press may run just one of them. The menu's item wins
// while the menu exists; once it is freed, the same key reaches the action.
TEST_F(MenuFormTest, FirstMatchWinsBetweenMenuAndActionList) {
    auto* menu = new TMainMenu(form);
    menu->GetItems()->Add(NewItem(form, "Menu", &log, ShortCut(VK_DELETE, {ssCtrl})));
    auto* actions = new TActionList(form);
    auto* action = new TAction(form);
    // The form owns the action, but that only settles who frees it. Joining the list is a separate
    // step.
    action->SetActionList(actions);
    action->SetShortCut(ShortCut(VK_DELETE, {ssCtrl}));
    action->OnExecute = [&](TObject*) { log.push_back("Action"); };
    Input::Key(VK_DELETE, {ssCtrl});
    EXPECT_EQ(log, (std::vector<std::string>{"Menu"}));
    menu->Free(); // the next match takes over
    log.clear();
    Input::Key(VK_DELETE, {ssCtrl});
    EXPECT_EQ(log, (std::vector<std::string>{"Action"}));
}

// The menu is never opened. Being the popup menu of the focused edit is enough for its shortcuts
// to be found.
TEST_F(MenuFormTest, PopupMenuShortCutsWorkWhileItsControlIsFocused) {
    auto* menu = new TPopupMenu(form);
    menu->GetItems()->Add(NewItem(form, "Copy row", &log, ShortCut('R', {ssCtrl})));
    edit->SetPopupMenu(menu);
    Input::Key('R', {ssCtrl});
    EXPECT_EQ(log, (std::vector<std::string>{"Copy row"}));
}

namespace {

// A form with a menu bar: "&File" (Open, Save) and "&Edit" (Cut), the second item disabled
// unless a test enables it.
class MenuBarTest : public ::testing::Test {
protected:
    void SetUp() override {
        form = new TForm(nullptr);
        form->SetBounds(10, 20, 300, 200);
        menu = new TMainMenu(form);
        // The top items log their clicks as well, so opening a submenu shows up in the log before
        // the item chosen from it.
        file = NewItem(form, "&File", &log);
        file->Add(NewItem(form, "&Open", &log));
        file->Add(NewItem(form, "&Save", &log));
        edit = NewItem(form, "&Edit", &log);
        edit->Add(NewItem(form, "Cu&t", &log));
        menu->GetItems()->Add(file);
        menu->GetItems()->Add(edit);
        edit->SetEnabled(false);
        // Measured before the menu is attached: this is the height without a bar, against which
        // the tests compare.
        clientHeight = form->GetClientHeight();
        form->SetMenu(menu);
        form->Show();
        Input::ProcessMessages();
    }
    void TearDown() override {
        form->Free();
        Input::ProcessMessages();
    }
    // Asked anew at each call, because it falls to 0 when the bar goes away and must not be kept
    // from an earlier state.
    int BarHeight() const { return form->GetNonClientTop(); }

    Input::TTestClock clock;
    TForm* form = nullptr;
    TMainMenu* menu = nullptr;
    TMenuItem* file = nullptr;
    TMenuItem* edit = nullptr;
    int clientHeight = 0;
    std::vector<std::string> log;
};

} // namespace

TEST_F(MenuBarTest, TheClientAreaStartsBelowTheBar) {
    ASSERT_GT(BarHeight(), 0);
    EXPECT_EQ(form->GetClientHeight(), clientHeight - BarHeight());
    // The form stands at 10,20 on the screen; the bar pushes the client origin down and leaves its
    // left edge alone.
    EXPECT_EQ(form->GetClientOrigin(), Point(10, 20 + BarHeight()));
    EXPECT_TRUE(IsPublishedProp(form, "Menu"));

    // A windowed child at 0,0 sits below the bar and takes its own clicks.
    auto* panel = new TPanel(form);
    panel->SetBounds(0, 0, 60, 40);
    panel->SetParent(form);
    std::vector<TPoint> panelDowns;
    panel->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int x, int y) {
        panelDowns.push_back(Point(x, y));
    };
    Input::ProcessMessages();
    EXPECT_EQ(panel->ClientToScreen(Point(0, 0)), Point(10, 20 + BarHeight()));
    // The point is converted from the form's client coordinates, so it finds the panel only if the
    // panel's window was moved down with the client area.
    EXPECT_EQ(WindowFromPoint(form->ClientToScreen(Point(5, 5))), panel->GetHandle());
    Input::Click(panel, 5, 6);
    EXPECT_EQ(panelDowns, (std::vector<TPoint>{Point(5, 6)}));

    // The form's own mouse messages and pixels keep their client coordinates.
    std::vector<TPoint> formDowns;
    form->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int x, int y) {
        formDowns.push_back(Point(x, y));
    };
    Input::Click(form, 100, 50);
    EXPECT_EQ(formDowns, (std::vector<TPoint>{Point(100, 50)}));
    auto* label = new TLabel(form);
    label->SetTransparent(false);
    label->SetColor(clRed);
    label->SetAutoSize(false);
    label->SetBounds(100, 0, 30, 20);
    label->SetParent(form);
    // The label covers 100 to 130 across and 0 to 20 down, so client point 102,2 must be red. A
    // picture off by the height of the bar would show another colour there.
    EXPECT_EQ(Input::Pixel(form, 102, 2), clRed);
    // Above the client area is the bar; beyond it, nothing.
    EXPECT_EQ(Input::Pixel(form, 296, -2), static_cast<TColor>(ColorToRGB(clBtnFace)));
    EXPECT_EQ(Input::Pixel(form, 296, -BarHeight() - 1), -1);

    // Without the menu the client area takes the whole window again.
    form->SetMenu(nullptr);
    EXPECT_EQ(form->GetClientHeight(), clientHeight);
    EXPECT_EQ(panel->ClientToScreen(Point(0, 0)), Point(10, 20));
}

TEST_F(MenuBarTest, TopItemsOpenTheirSubMenusThroughTheResponder) {
    struct Case {
        const char* name;
        bool byKey;
        int x; // where the bar is pressed
        int answer;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"click", false, 5, 1, {"&File", "&Save"}},
        {"click, nothing chosen", false, 5, -1, {"&File"}},
        {"Alt+F", true, 0, 0, {"&File", "&Open"}},
        {"click beside the items", false, 290, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        TObject* subject = nullptr;
        TPoint position;
        // Subject tells which top item asked. It stays null when the responder is not called, as
        // the row beside the items expects.
        TModalResponderScope responder([&](TModalRequest& request) {
            EXPECT_EQ(request.Kind, mkPopupMenu);
            subject = request.Subject;
            position = request.Position;
            return c.answer;
        });
        if (c.byKey)
            Input::Key('F', {ssAlt});
        else
            Input::Click(form, c.x, -BarHeight() / 2);
        // The top item's own click is logged first, and also when nothing is chosen from its
        // submenu. Answer 1 then picks the second sub-item, "&Save".
        EXPECT_EQ(log, c.expected);
        if (c.expected.empty()) {
            EXPECT_EQ(subject, nullptr);
            continue;
        }
        EXPECT_EQ(subject, file);
        EXPECT_EQ(position, form->ClientToScreen(Point(0, 0))); // under the item, below the bar
    }
}

TEST_F(MenuBarTest, DisabledAndHiddenItemsDoNotOpen) {
    file->SetEnabled(false);
    bool asked = false;
    TModalResponderScope responder([&](TModalRequest&) {
        asked = true;
        return 0;
    });
    Input::Click(form, 5, -BarHeight() / 2);
    Input::Key('F', {ssAlt});
    Input::Key('E', {ssAlt}); // Edit is disabled too
    EXPECT_FALSE(asked);
    EXPECT_TRUE(log.empty());

    // Hidden, File leaves its place to Edit.
    file->SetVisible(false);
    // The fixture disables Edit, so it has to be enabled before a click can open it. A hidden File
    // takes no width, and the press at x 5 that belonged to File now meets Edit; answer 0 picks
    // its first sub-item.
    edit->SetEnabled(true);
    Input::Click(form, 5, -BarHeight() / 2);
    EXPECT_TRUE(asked);
    EXPECT_EQ(log, (std::vector<std::string>{"&Edit", "Cu&t"}));
}

TEST_F(MenuBarTest, ChangingTheItemsRepaintsTheBar) {
    // Reads five pixel rows around the middle of the bar over the whole width of the form, enough
    // to meet the strokes of the captions. Two results can be compared as long as the width and
    // the bar height stay the same.
    auto barPixels = [&] {
        std::vector<TColor> row;
        for (int x = 0; x < form->GetWidth(); ++x)
            for (int y = -BarHeight() / 2 - 2; y <= -BarHeight() / 2 + 2; ++y) // through the captions
                row.push_back(Input::Pixel(form, x, y));
        return row;
    };
    // Taken while Edit is still disabled by the fixture.
    const auto enabled = barPixels();
    edit->SetEnabled(true);
    const auto bothEnabled = barPixels();
    EXPECT_NE(enabled, bothEnabled); // Edit's caption is drawn in the enabled colour now
    // The same caption again must give the same picture, which shows that the differences found
    // before and after come from real changes.
    edit->SetCaption("&Edit");
    EXPECT_EQ(barPixels(), bothEnabled);
    file->SetCaption("&Fi");
    EXPECT_NE(barPixels(), bothEnabled);

    // A bar without visible items takes no room.
    file->SetVisible(false);
    edit->SetVisible(false);
    EXPECT_EQ(form->GetNonClientTop(), 0);
    EXPECT_EQ(form->GetClientHeight(), clientHeight);
    // One visible item is enough to bring the bar back, even with File still hidden.
    edit->SetVisible(true);
    EXPECT_GT(form->GetNonClientTop(), 0);
    // Freeing the menu takes the bar away.
    menu->Free();
    // The form drops its pointer to the freed menu, so no dangling menu is left to draw or to
    // search.
    EXPECT_EQ(form->GetMenu(), nullptr);
    EXPECT_EQ(form->GetClientHeight(), clientHeight);
}
