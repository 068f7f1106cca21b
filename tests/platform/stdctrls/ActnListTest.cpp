// Actions: execution through the list and the application, links to menu items and buttons,
// updates at idle, group checking, and shortcuts dispatched through the owning form.
#include "platform/stdctrls/ActnList.h"

#include "platform/classes/Properties.h"
#include "platform/forms/ExtCtrls.h"
#include "platform/forms/Input.h"
#include "platform/forms/WinApi.h"
#include "platform/stdctrls/Menus.h"
#include "platform/stdctrls/StdCtrls.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Gives each test a form with one action in one list. The form is not shown here, so tests that
// need focus or real input call Show and process the messages themselves.
class ActionTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Without an owner the form is freed by TearDown; the list and the action belong to the
        // form and go with it.
        form = new TForm(nullptr);
        form->SetBounds(10, 20, 300, 200);
        list = new TActionList(form);
        action = new TAction(form);
        // Owning and listing are separate: the form owns the action, and this call puts it in the
        // list.
        action->SetActionList(list);
        action->SetCaption("&Delete");
        action->SetHint("Delete the selected slot(s)");
        action->OnExecute = [this](TObject*) { log.push_back("execute"); };
    }
    void TearDown() override {
        form->Free();
        // Handles what is still queued after the form is gone, so that nothing is left for the
        // next test.
        Input::ProcessMessages();
    }
    Input::TTestClock clock;
    TForm* form = nullptr;
    TActionList* list = nullptr;
    TAction* action = nullptr;
    // Handlers add a word for each call, so a test can check both which ones ran and in what
    // order.
    std::vector<std::string> log;
};

// An action that works on one kind of target: it runs on the first component it is offered that
// the test says it handles, and its update enables it from that target.
class TTargetedAction : public TAction {
    TL_CLASS(TTargetedAction, TAction)
    using TAction::TAction;
    std::function<bool(TObject*)> Handles;
    // Must be set before a target is handled, as both target methods write to it without a check.
    std::vector<std::string>* Log = nullptr;
    // An unset function means no target is handled; calling it while empty would throw.
    bool HandlesTarget(TObject* target) override { return Handles && Handles(target); }
    void ExecuteTarget(TObject* target) override {
        // The cast holds only for components, so Handles must not accept any other object.
        Log->push_back("execute on " + static_cast<TComponent*>(target)->GetName());
    }
    void UpdateTarget(TObject* target) override {
        Log->push_back("update on " + static_cast<TComponent*>(target)->GetName());
        // The target's tag serves as a switch: 0 enables the action, anything else disables it.
        SetEnabled(static_cast<TComponent*>(target)->GetTag() == 0);
    }
};

} // namespace

TEST_F(ActionTest, ExecutePassesTheListAndTheApplicationFirst) {
    struct Case {
        bool listHandles;
        bool applicationHandles;
        std::vector<std::string> expected;
    };
    // The list is asked first, then the application, then the action's own handler, and the first
    // to report the action as handled ends the chain.
    const Case cases[] = {
        {false, false, {"list", "application", "execute"}},
        {false, true, {"list", "application"}},
        {true, false, {"list"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected.size());
        log.clear();
        // Both handlers refer to the current row, so they are set again in each round.
        list->OnExecute = [&](TBasicAction* executed, bool& handled) {
            EXPECT_EQ(executed, action);
            log.push_back("list");
            handled = c.listHandles;
        };
        Application->OnActionExecute = [&](TBasicAction*, bool& handled) {
            log.push_back("application");
            handled = c.applicationHandles;
        };
        // Execute reports true whoever handled the action, not just when its own handler ran.
        EXPECT_TRUE(action->Execute());
        EXPECT_EQ(log, c.expected);
    }
    // The application outlives this test, while its handler refers to locals that are about to go.
    Application->OnActionExecute = nullptr;
}

TEST_F(ActionTest, UnhandledActionsGoToTheFocusedControlThenTheActiveForm) {
    form->SetName("Form");
    auto* edit = new TEdit(form);
    edit->SetName("Edit");
    edit->SetParent(form);
    auto* other = new TEdit(form);
    other->SetName("Other");
    other->SetBounds(0, 40, 100, 25);
    other->SetParent(form);
    form->Show();
    Input::ProcessMessages();
    edit->SetFocus();
    // Stops the test here if the focus is wrong, since the rows below assume the edit is the
    // active control.
    ASSERT_EQ(Screen->GetActiveControl(), edit);
    auto* targeted = new TTargetedAction(form);
    targeted->SetActionList(list);
    targeted->Log = &log;
    struct Case {
        const char* name;
        std::vector<TObject*> handled;
        bool ownHandler;
        bool ran;
        std::vector<std::string> expected;
    };
    // In the first row both the edit and the form would accept, and only the focused edit is used.
    // The third row names a control on the same form without the focus, which is not tried. An own
    // handler keeps the action from reaching any target.
    const Case cases[] = {
        {"the focused control", {edit, form}, false, true, {"execute on Edit"}},
        {"then the form", {form}, false, true, {"execute on Form"}},
        {"no further than those", {other}, false, false, {}},
        {"an own handler first", {edit}, true, true, {"own"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        // An update in an earlier row may have disabled the action, so each row starts from the
        // same state.
        targeted->SetEnabled(true);
        targeted->SetDisableIfNoHandler(false);
        targeted->Handles = [&](TObject* target) { return std::ranges::count(c.handled, target) > 0; };
        // The explicit type gives both branches of the condition a common type, which a bare
        // lambda and nullptr don't have.
        targeted->OnExecute = c.ownHandler ? TNotifyEvent([&](TObject*) { log.push_back("own"); }) : nullptr;
        EXPECT_EQ(targeted->Execute(), c.ran);
        // Updates logged along the way are dropped, as only the execution matters here.
        std::erase_if(log, [](const std::string& entry) { return entry.starts_with("update"); });
        EXPECT_EQ(log, c.expected);
    }

    // Updates take the same road: the target decides, and an action a target handles is not
    // disabled for want of a handler of its own.
    targeted->OnExecute = nullptr;
    // With the flag on and no handler of its own, the action stays enabled only because the edit
    // handles it.
    targeted->SetDisableIfNoHandler(true);
    targeted->Handles = [&](TObject* target) { return target == edit; };
    log.clear();
    EXPECT_TRUE(targeted->Update());
    EXPECT_EQ(log, (std::vector<std::string>{"update on Edit"}));
    EXPECT_TRUE(targeted->GetEnabled());
    edit->SetTag(1);
    targeted->Update();
    EXPECT_FALSE(targeted->GetEnabled());
    // With the tag back at 0 the edit would enable the action again, so only the change of focus
    // can keep it disabled.
    edit->SetTag(0);
    other->SetFocus();
    EXPECT_FALSE(targeted->Update()) << "the focus moved to a control the action does not handle";
    EXPECT_FALSE(targeted->GetEnabled());
}

TEST_F(ActionTest, ADisabledActionDoesNotRun) {
    action->SetEnabled(false);
    EXPECT_FALSE(action->Execute());
    EXPECT_TRUE(log.empty());
    // Nothing handles this action: it has no OnExecute, and the test sets no handler on the list.
    auto* idle = new TAction(form);
    idle->SetActionList(list);
    idle->Update(); // nothing would run: shown disabled
    EXPECT_FALSE(idle->GetEnabled());
}

TEST_F(ActionTest, LinkedClientsFollowTheAction) {
    auto* menu = new TPopupMenu(form);
    auto* item = new TMenuItem(form);
    menu->GetItems()->Add(item);
    item->SetAction(action);
    auto* button = new TButton(form);
    button->SetParent(form);
    button->SetAction(action);
    auto* check = new TCheckBox(form);
    check->SetParent(form);
    int checkClicks = 0;
    check->OnClick = [&](TObject*) { ++checkClicks; };
    check->SetAction(action);
    // Linking alone hands the caption over, before any property of the action changes.
    EXPECT_EQ(item->GetCaption(), "&Delete");
    EXPECT_EQ(button->GetCaption(), "&Delete");
    EXPECT_EQ(item->GetHint(), "Delete the selected slot(s)");

    // Changes made after linking must reach the clients as well, each through the property it has.
    action->SetEnabled(false);
    action->SetChecked(true);
    action->SetShortCut(ShortCut(VK_DELETE, {ssCtrl}));
    EXPECT_FALSE(item->GetEnabled());
    EXPECT_FALSE(button->GetEnabled());
    EXPECT_TRUE(item->GetChecked());
    EXPECT_TRUE(check->GetChecked());
    EXPECT_EQ(checkClicks, 0); // the action's check state is no click
    EXPECT_EQ(item->GetShortCut(), ShortCut(VK_DELETE, {ssCtrl}));

    // The clients are disabled along with the action, so it has to be enabled before the clicks
    // below can run it.
    action->SetEnabled(true);
    item->Click();
    // The mouse click needs a visible button with its messages handled; the item's Click above
    // works without a window.
    form->Show();
    Input::ProcessMessages();
    Input::Click(button, 10, 10);
    EXPECT_EQ(log, (std::vector<std::string>{"execute", "execute"}));
    // The menu item, the button and the check box.
    EXPECT_EQ(action->GetClientCount(), 3);

    action->Free(); // the clients forget it
    EXPECT_EQ(item->GetAction(), nullptr);
    EXPECT_EQ(button->GetAction(), nullptr);
    // Must do nothing: a link kept to the freed action would be followed here.
    item->Click();
}

TEST_F(ActionTest, UpdatesRunWhenTheLoopIsIdleWhateverOnIdleTheProgramSets) {
    bool canDelete = false;
    // The enabled state follows canDelete only when an update runs, so it shows whether one did.
    action->OnUpdate = [&](TObject*) { action->SetEnabled(canDelete); };
    // The program's handler comes after the action list and knows nothing of actions; Done left
    // clear means "more idle work", and the actions wait for the next idle turn.
    struct Case {
        bool done;
        bool canDelete;
        bool enabledAfter;
    };
    // The rows build on each other. The second leaves the action enabled; in the third the program
    // reports more idle work, so no update runs and the action stays enabled although canDelete is
    // false. The fourth lets the update through and disables it.
    const Case cases[] = {
        {true, false, false}, {true, true, true}, {false, false, true}, {true, false, false}};
    int idles = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(idles);
        canDelete = c.canDelete;
        Application->OnIdle = [&](TObject*, bool& done) {
            ++idles;
            done = c.done;
            PostMessage(Application->GetHandle(), WM_NULL, 0, 0); // the loop must not wait
        };
        // Empties the queue first, so that HandleMessage finds nothing waiting and goes idle.
        Input::ProcessMessages();
        Application->HandleMessage();
        EXPECT_EQ(action->GetEnabled(), c.enabledAfter);
    }
    // The handler refers to locals of this test, so it must be gone before they are.
    Application->OnIdle = nullptr;
    Input::ProcessMessages();
    // One idle turn for each row: ProcessMessages doesn't cause any of its own.
    EXPECT_EQ(idles, 4);
}

TEST_F(ActionTest, PublishedPropertiesReachTheClients) {
    auto* item = new TMenuItem(form);
    item->SetAction(action);
    // Setting a property by its published name must go through the same path as the setter, or the
    // linked item would keep the old caption.
    SetPropText(action, "Caption", "&Open");
    // A shortcut's property text is its number, not a name such as Ctrl+O.
    SetPropText(action, "ShortCut", std::to_string(ShortCut('O', {ssCtrl})));
    EXPECT_EQ(item->GetCaption(), "&Open");
    EXPECT_EQ(GetPropText(item, "ShortCut"), std::to_string(ShortCut('O', {ssCtrl})));
    EXPECT_EQ(GetPropText(item, "Caption"), "&Open");
}

TEST_F(ActionTest, ActionsOfAGroupAreCheckedOneAtATime) {
    auto* other = new TAction(form);
    other->SetActionList(list);
    action->SetGroupIndex(3);
    other->SetGroupIndex(3);
    action->SetChecked(true);
    // Checking the second action of group 3 clears the first.
    other->SetChecked(true);
    EXPECT_FALSE(action->GetChecked());
    EXPECT_EQ(list->GetActionCount(), 2);
    // Indexes count from 0 in the order of joining, and the fixture's action joined first.
    EXPECT_EQ(other->GetIndex(), 1);
}

TEST_F(ActionTest, ShortCutsRunEnabledActionsOfTheFocusedForm) {
    auto* edit = new TEdit(form);
    edit->SetParent(form);
    form->Show();
    Input::ProcessMessages();
    edit->SetFocus();
    bool canDelete = true;
    action->SetShortCut(ShortCut(VK_DELETE, {ssCtrl}));
    // The action is still enabled from the first key press when canDelete turns false, so the
    // second press stays without effect only if an update comes before the action runs.
    action->OnUpdate = [&](TObject*) { action->SetEnabled(canDelete); };
    Input::Key(VK_DELETE, {ssCtrl});
    EXPECT_EQ(log, (std::vector<std::string>{"execute"}));
    canDelete = false;
    Input::Key(VK_DELETE, {ssCtrl});
    EXPECT_EQ(log.size(), 1u);
    // From here on the fixture's list and action pointers refer to freed objects, so only the log
    // is read.
    list->Free(); // its actions go with it, and the shortcut with them
    Input::Key(VK_DELETE, {ssCtrl});
    EXPECT_EQ(log.size(), 1u);
}

TEST_F(ActionTest, ShortCutsOfListsOwnedByAControlOrADataModule) {
    // A control's own list works on the control's form; a data module's on every form.
    auto* panel = new TPanel(form);
    panel->SetBounds(0, 0, 200, 100);
    panel->SetParent(form);
    auto* edit = new TEdit(form);
    edit->SetBounds(10, 10, 100, 25);
    edit->SetParent(panel);
    // The module and the second form have no owner, and TearDown frees only the fixture's form, so
    // the test frees both itself.
    auto* module = new TDataModule(nullptr);
    auto* other = new TForm(nullptr);
    other->SetBounds(320, 20, 200, 100);
    auto* otherEdit = new TEdit(other);
    otherEdit->SetParent(other);
    // Builds a list with one action for the given owner and returns the list, so a caller can free
    // it later. The name is kept as a pointer, which is fine for the literals passed here.
    auto add = [&](TComponent* owner, const char* name, TShortCut shortCut) {
        auto* ownList = new TActionList(owner);
        auto* own = new TAction(owner);
        own->SetActionList(ownList);
        own->SetShortCut(shortCut);
        own->OnExecute = [this, name](TObject*) { log.push_back(name); };
        return ownList;
    };
    add(panel, "panel", ShortCut('P', {ssCtrl}));
    TActionList* moduleList = add(module, "module", ShortCut('M', {ssCtrl}));
    action->SetShortCut(ShortCut('M', {ssCtrl})); // the form's own list comes first
    form->Show();
    struct Case {
        const char* name;
        TWinControl* focused;
        TShortCut shortCut;
        std::vector<std::string> expected;
    };
    // Ctrl+M is set on both the form's action and the module's: on the form its own list wins,
    // while on the other form only the module's is left to answer.
    const Case cases[] = {
        {"the panel's list on its form", edit, ShortCut('P', {ssCtrl}), {"panel"}},
        {"the form's list before the module's", edit, ShortCut('M', {ssCtrl}), {"execute"}},
        {"the panel's list not on another form", otherEdit, ShortCut('P', {ssCtrl}), {}},
        {"the module's list on another form", otherEdit, ShortCut('M', {ssCtrl}), {"module"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        if (c.focused == otherEdit && !other->GetVisible()) other->Show(); // active, focus on its edit
        // The other form has to be visible before its edit can take the focus, so this comes after
        // Show.
        c.focused->SetFocus();
        Input::ProcessMessages();
        WORD key = 0;
        TShiftState shift;
        // Input::Key takes the key and the shift state apart, so the combined shortcut is split
        // first.
        ShortCutToKey(c.shortCut, key, shift);
        // With the focus in the wrong place, the row that expects an empty log could pass for the
        // wrong reason.
        ASSERT_EQ(FindControl(GetFocus()), c.focused);
        Input::Key(key, shift);
        EXPECT_EQ(log, c.expected);
    }
    moduleList->Free(); // a freed list takes its shortcuts along
    log.clear();
    // The focus is still on the other form, where the module's list was the only one to answer
    // Ctrl+M.
    Input::Key('M', {ssCtrl});
    EXPECT_TRUE(log.empty());
    other->Free();
    module->Free();
}
