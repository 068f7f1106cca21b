// Screenshots of the data-aware grid and tree list for a person to look at:
// build/<folder>/screenshots/dbtreelist/*.png.
#include "DBDemoData.h"
#include "controls/MemoryData.h"
#include "dbtreelist/qmDBGrid.h"
#include "dbtreelist/qmDBTL.h"
#include "platform/forms/Forms.h"
#include "platform/forms/Input.h"
#include "resources/Resources.h"
#include "tests/support/Screenshot.h"

#include <gtest/gtest.h>

namespace {

// Puts a data-aware grid or tree list on a shown form, brings it into a telling state and saves
// the form as a picture. Checks on pixels, indicator kinds and preview text then catch the worst
// breakage without a person looking. SetUp makes a new form for each test, and the controls and
// demo data are created with that form as their owner, so freeing it in TearDown clears them away
// together.
class DBScreenshotTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterResources(); }
    void SetUp() override {
        form = new TForm(nullptr);
        form->SetBounds(0, 0, 720, 460);
        form->Show();
    }
    void TearDown() override {
        form->Free();
        Input::ProcessMessages();
    }
    void Save(TWinControl* control, const std::string& name) {
        // Focus, expansion and dataset changes may still be waiting in the message queue; without
        // this the picture could show the state before them.
        Input::ProcessMessages();
        tavrolink::test::SaveScreenshot(control, DBTREELIST_SCREENSHOT_DIR, name);
    }
    TqmDBGrid* NewGrid() {
        auto* grid = new TqmDBGrid(form);
        grid->SetName("Grid1");
        grid->SetParent(form);
        grid->SetAlign(alClient);
        return grid;
    }

    Input::TTestClock clock;
    TForm* form = nullptr;
};

TEST_F(DBScreenshotTest, GroupedGridWithPanelSummariesAndFooters) {
    TqmDBGrid* grid = NewGrid();
    SetUpDemoGrid(grid, MakeDemoStaff(form));
    grid->GetItem(0)->SetExpanded(true);
    grid->GetItem(0)->GetItem(0)->SetExpanded(true);
    grid->GetItem(1)->SetExpanded(true);
    grid->SetFocus();
    // The parents are expanded above, so this second node of the inner group is on screen when it
    // gets the focus.
    grid->GetItem(0)->GetItem(0)->GetItem(1)->SetFocused(true);
    Save(form, "dbgrid-groups");
    // The panel shows a button per group column, the first one's sort mark pointing up.
    ASSERT_GT(grid->GetGroupPanelHeight(), 0);
    const TRect first = grid->GetGroupButtonRect(0);
    EXPECT_NE(Input::Pixel(grid, first.Left + 50, first.Top + 3), grid->GetGroupPanelColor());
    // Twenty pixels right of the first button the bare panel must show. ColorToRGB turns a system
    // colour into the plain RGB value that a pixel read gives.
    EXPECT_EQ(Input::Pixel(grid, first.Right + 20, first.Top + 1), ColorToRGB(grid->GetGroupPanelColor()));
}

TEST_F(DBScreenshotTest, PlainGridWithEditAndInsertIndicators) {
    TqmDBGrid* grid = NewGrid();
    TDataSource* source = MakeDemoStaff(form);
    for (const char* field : {"ID", "Name", "Team", "Site", "Hours", "Rate", "Start"})
        grid->CreateColumnEx(TComponentClass::Of<TqmDBGridColumn>(), form)->SetFieldName(field);
    grid->SetOptions(grid->GetOptions() + egoIndicator);
    grid->SetDataSource(source);
    grid->SetFocus();
    TDataSet* data = source->GetDataSet();
    data->MoveBy(3);
    data->Edit();
    data->FieldByName("Name")->SetAsString("Devon (edited)");
    Save(form, "dbgrid-plain-edit");
    EXPECT_EQ(grid->GetIndicatorKind(grid->GetFocusedNode(), false), 2);
    // Posting first keeps the edited name, so the second picture shows it beside the new record
    // and the indicator changes from 2 (edit) to 3 (insert).
    data->Post();
    data->Insert();
    data->FieldByName("Name")->SetAsString("New starter");
    Save(form, "dbgrid-plain-insert");
    EXPECT_EQ(grid->GetIndicatorKind(grid->GetFocusedNode(), false), 3);
    data->Cancel();
}

TEST_F(DBScreenshotTest, TreeListWithPreviews) {
    auto* tree = new TqmDBTreeList(form);
    tree->SetName("Tree1");
    tree->SetParent(form);
    tree->SetAlign(alClient);
    SetUpDemoTree(tree, MakeDemoRosters(form));
    tree->SetFocus();
    Save(form, "dbtreelist-previews");
    ASSERT_EQ(tree->GetCount(), 3);
    EXPECT_EQ(tree->GetPreviewText(tree->GetItem(1)), "Limited to the porters' workgroup.");
}

} // namespace
