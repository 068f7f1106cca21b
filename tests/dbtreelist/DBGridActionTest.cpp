// Targeted actions reach a data-aware grid's data source: an action that no handler takes runs on
// the focused control, and the grid, when the action does not work on the grid itself, hands it
// to its data link, which offers the data source.
#include "DBGridFixture.h"
#include "platform/stdctrls/ActnList.h"
#include "platform/stdctrls/StdCtrls.h"

namespace {

// Moves the dataset of the data source it is aimed at to the first record; enabled while the
// dataset is not there yet. Optionally it also works on the grid itself.
class TFirstRecordAction : public TAction {
    TL_CLASS(TFirstRecordAction, TAction)
    using TAction::TAction;
    TObject* AlsoHandles = nullptr;
    std::vector<std::string> Targets;

    bool HandlesTarget(TObject* target) override {
        if (target && target == AlsoHandles) return true;
        auto* source = dynamic_cast<TDataSource*>(target);
        return source && source->GetDataSet() && source->GetDataSet()->GetActive();
    }
    void ExecuteTarget(TObject* target) override {
        Targets.push_back(static_cast<TComponent*>(target)->GetName());
        if (auto* source = dynamic_cast<TDataSource*>(target)) source->GetDataSet()->First();
    }
    void UpdateTarget(TObject* target) override {
        if (auto* source = dynamic_cast<TDataSource*>(target)) SetEnabled(!source->GetDataSet()->GetBof());
    }
};

} // namespace

TEST_F(DBGridTest, ATargetedActionReachesTheFocusedGridsDataSource) {
    Fill({{1, "Ann", "Red", 6, 12.5},
          {2, "Bob", "Blue", 8, 10},
          {3, "Cy", "Blue", 3, 9.5},
          {4, "Di", "Red", 7, 11.25}});
    source->SetName("Staff");
    Connect();
    grid->SetAlign(alNone);
    grid->SetBounds(0, 0, 520, 250);
    auto* edit = new TEdit(form);
    edit->SetBounds(0, 260, 100, 25);
    edit->SetParent(form);
    auto* list = new TActionList(form);
    auto* action = new TFirstRecordAction(form);
    action->SetActionList(list);

    struct Case {
        const char* name;
        TWinControl* focused;
        TObject* alsoHandles;
        bool ran;
        std::vector<std::string> targets;
        const char* current;
    };
    const Case cases[] = {
        {"the grid hands it to its data source", grid, nullptr, true, {"Staff"}, "Ann"},
        {"the grid's own answer comes first", grid, grid, true, {"Grid1"}, "Di"},
        {"another control has the focus", edit, nullptr, false, {}, "Di"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        data->Last();
        c.focused->SetFocus();
        Input::ProcessMessages();
        ASSERT_EQ(Screen->GetActiveControl(), c.focused);
        action->AlsoHandles = c.alsoHandles;
        action->Targets.clear();
        action->SetEnabled(true);
        EXPECT_EQ(action->Execute(), c.ran);
        EXPECT_EQ(action->Targets, c.targets);
        EXPECT_EQ(Current(), c.current);
    }

    // Updates follow the same road: the data source's dataset decides while the grid has the
    // focus; elsewhere nothing handles the action, which goes disabled for want of a handler.
    grid->SetFocus();
    data->First();
    action->Update();
    EXPECT_FALSE(action->GetEnabled()) << "already on the first record";
    data->Next();
    action->Update();
    EXPECT_TRUE(action->GetEnabled());
    edit->SetFocus();
    EXPECT_FALSE(action->Update());
    EXPECT_FALSE(action->GetEnabled());
}
