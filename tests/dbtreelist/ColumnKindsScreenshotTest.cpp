// Screenshots of the column kinds for a person to look at: build/screenshots/dbtreelist/kinds-*.png,
// every kind's cells, and the open lookup list, memo popup, picture popup and graphic tool bar.
#include "ColumnKindsDemoData.h"
#include "dbtreelist/qmGrClms.h"
#include "platform/forms/Forms.h"
#include "platform/forms/Input.h"
#include "platform/forms/WinApi.h"
#include "resources/Resources.h"
#include "tests/support/Screenshot.h"
#include "treelist/qmGrDate.h"

#include <gtest/gtest.h>

namespace {

// The grid's data is created with the form as owner, so freeing the form ends the data together
// with the grid, and each test starts from newly filled rows.
class ColumnKindsScreenshotTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterResources(); }
    void SetUp() override {
        form = new TForm(nullptr);
        form->SetBounds(0, 0, 1300, 420);
        grid = new TqmDBGrid(form);
        grid->SetName("Grid1");
        grid->SetParent(form);
        grid->SetAlign(alClient);
        SetUpKindsGrid(grid, form);
        form->Show();
        Input::ProcessMessages();
    }
    void TearDown() override {
        form->Free();
        Input::ProcessMessages();
    }
    // Waiting messages are handled first so that the picture shows the latest state. Popups are
    // passed separately because they are windows of their own beside the form.
    void Save(const std::string& name, std::initializer_list<TWinControl*> popups = {}) {
        Input::ProcessMessages();
        tavrolink::test::SaveScreenshot(form, DBTREELIST_SCREENSHOT_DIR, "kinds-" + name, popups);
    }
    // Opens the editor of the column of that caption in the focused row.
    TqmInplaceEdit* Open(const char* caption, int row = 0) {
        // Without a matching caption the result is nullptr, which stays null through the callers'
        // dynamic_cast and stops the test at its ASSERT_TRUE.
        for (int i = 0; i < grid->GetColumnCount(); ++i)
            if (grid->GetColumn(i)->GetCaption() == caption) {
                // The row is focused before the column, as the editor opens on the cell where both
                // meet.
                grid->GetAbsoluteNode(row)->SetFocused(true);
                grid->SetFocusedColumn(grid->GetHeaderVisibleIndex(i));
                grid->ShowEditor();
                Input::ProcessMessages();
                return grid->GetInplaceEditor();
            }
        return nullptr;
    }

    Input::TTestClock clock;
    TForm* form = nullptr;
    TqmDBGrid* grid = nullptr;
};

} // namespace

TEST_F(ColumnKindsScreenshotTest, CellsOfEveryKind) {
    Save("cells");
    // The check reads back the saved file, so it covers the picture a person will look at and not
    // just the live window.
    const tavrolink::test::SavedScreenshot shown(std::string(DBTREELIST_SCREENSHOT_DIR) + "/kinds-cells.png");
    // The picture cell shows the row's portrait, the image cell the status's square.
    struct Case {
        const char* caption;
        int row;
        TColor color;
    };
    const Case cases[] = {{"Photo", 0, clNavy},
                          {"Photo", 1, clMaroon},
                          {"Status", 0, clGreen},
                          {"Status", 1, TColor(0x0080FF)},
                          {"Status", 2, clRed}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.caption) + " row " + std::to_string(c.row));
        // The rectangle is filled only when a column carries the caption; otherwise the emptiness
        // check below ends the test.
        TRect cell;
        for (int i = 0; i < grid->GetColumnCount(); ++i)
            if (grid->GetColumn(i)->GetCaption() == c.caption)
                cell = grid->GetCellRect(grid->GetAbsoluteNode(c.row), grid->GetHeaderVisibleIndex(i));
        ASSERT_FALSE(IsRectEmpty(cell));
        const TPoint topLeft = grid->ClientToScreen(Point(cell.Left, cell.Top));
        const TPoint origin = form->ClientToScreen(Point(0, 0));
        // The picture starts at the form's client corner, so the cell is moved from screen to form
        // coordinates: a cell at 140, 90 with the form's corner at 100, 50 lies at 40, 40.
        const TRect inPicture =
            Bounds(topLeft.X - origin.X, topLeft.Y - origin.Y, cell.Width(), cell.Height());
        EXPECT_GT(shown.Count(inPicture, ColorToRGB(c.color)), 20);
    }
}

// Each editor is closed before the next one is opened, since the grid is asked for its one current
// editor every time.
TEST_F(ColumnKindsScreenshotTest, OpenPopups) {
    auto* lookup = dynamic_cast<TqmInplaceLookupEdit*>(Open("Team"));
    ASSERT_TRUE(lookup);
    Input::Key(VK_F4);
    Save("lookup-list", {lookup->GetListBox()});
    Input::Key(VK_ESCAPE);
    grid->HideEditor();

    auto* memo = dynamic_cast<TqmInplaceBlobEdit*>(Open("Notes"));
    ASSERT_TRUE(memo);
    Input::Key(VK_F4);
    ASSERT_TRUE(memo->GetPopup());
    // The typed space changes the memo's text before the picture is taken.
    Input::Type(" ");
    Save("memo-popup", {memo->GetPopup()});
    Input::Key(VK_ESCAPE);
    grid->HideEditor();

    auto* picture = dynamic_cast<TqmInplaceBlobEdit*>(Open("Photo popup"));
    ASSERT_TRUE(picture);
    Input::Key(VK_F4);
    ASSERT_TRUE(picture->GetPopup());
    Save("picture-popup", {picture->GetPopup()});
    Input::Key(VK_ESCAPE);
    grid->HideEditor();

    auto* graphic = dynamic_cast<TqmInplaceGraphicEdit*>(Open("Photo", 1));
    ASSERT_TRUE(graphic);
    // No F4 is needed here: the tool bar is there as soon as the editor is open.
    Save("graphic-toolbar", {static_cast<TWinControl*>(graphic->GetToolBar())});
    grid->HideEditor();

    auto* date = dynamic_cast<TqmInplaceDateEdit*>(Open("Start", 2));
    ASSERT_TRUE(date);
    Input::Key(VK_F4);
    Save("date-calendar", {date->GetPopup()});
    Input::Key(VK_ESCAPE);
}
