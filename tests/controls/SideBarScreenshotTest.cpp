// Screenshots of the side bar for a person to look at: build/<folder>/screenshots/controls/sidebar-*.png,
// flat and standard, with a selected, a hot and a clipped item, scroll buttons, a drop marker
// during a drag and a gradient background.
#include "SideBarFixture.h"
#include "platform/rtl/Files.h"
#include "tests/support/Screenshot.h"

namespace {

class SideBarScreenshotTest : public SideBarTest {
protected:
    void Save(const std::string& name) {
        Input::ProcessMessages();
        const std::string path = tavrolink::test::SaveScreenshot(form, CONTROLS_SCREENSHOT_DIR, name);
        EXPECT_TRUE(FileExists(path));
    }
};

TEST_F(SideBarScreenshotTest, SavesFlatAndStandardSideBars) {
    TqmSideBar* standard = AddSideBar(sbpsStandard);
    standard->SetLeft(210);
    for (TqmSideBar* bar : {sideBar, standard}) {
        bar->SetCanSelected(true);
        bar->SetDragMode(dmAutomatic);
        bar->SetSelectedItem(Item(bar, 1));
    }
    Input::ProcessMessages();
    const TPoint hot = ItemPoint(sideBar, 2);
    Input::Move(sideBar, hot.X, hot.Y);
    Save("sidebar-selected-hot-clipped");

    // Scrolled down by one: both scroll buttons show.
    const TRect down = Rect(sideBar->GetWorkArea().Right - 20, 0, 0, 0);
    sideBar->GetActiveGroup()->SetTopVisibleItem(1);
    standard->GetActiveGroup()->SetTopVisibleItem(1);
    Save("sidebar-scrolled");
    (void)down;

    // Dragging item 2 over the gap after item 3: the drop marker shows.
    sideBar->GetActiveGroup()->SetTopVisibleItem(0);
    Input::ProcessMessages();
    const TPoint from = ItemPoint(sideBar, 2);
    Input::Press(sideBar, from.X, from.Y);
    const TRect zone = sideBar->GetImageRect(4, true);
    Input::Move(sideBar, from.X, from.Y + 10);
    Input::Move(sideBar, from.X, zone.Top - 6);
    Save("sidebar-drop-marker");
    Input::Release(sideBar, from.X, zone.Top - 6);

    // Small icons with a disabled item, and a gradient.
    for (TqmSideBar* bar : {sideBar, standard}) {
        bar->SetActiveGroupIndex(1);
        bar->GetBkGround()->SetBeginColor(clNavy);
        bar->GetBkGround()->SetEndColor(clTeal);
        bar->GetBkGround()->SetFillStyle(bfsHorz);
    }
    Save("sidebar-small-gradient");
}

} // namespace
