// Screenshots of the side bar for a person to look at: build/<folder>/screenshots/controls/sidebar-*.png,
// flat and standard, with a selected, a hot and a clipped item, scroll buttons, a drop marker
// during a drag and a gradient background.
#include "SideBarFixture.h"
#include "platform/graphics/Colors.h"
#include "tests/support/Screenshot.h"

namespace {

using tavrolink::test::SavedScreenshot;

int Green(TColor color) {
    return (ColorToRGB(color) >> 8) & 0xFF;
}

class SideBarScreenshotTest : public SideBarTest {
protected:
    SavedScreenshot Save(const std::string& name) {
        Input::ProcessMessages();
        return SavedScreenshot(tavrolink::test::SaveScreenshot(form, CONTROLS_SCREENSHOT_DIR, name));
    }
    // A point of the item area above the first item, and one of a group header beside its caption.
    TPoint Background(TqmSideBar* bar) const {
        return Point(bar->GetWorkArea().Left + 4, bar->GetGroupRect(0).Bottom + 3);
    }
    TPoint HeaderFace(TqmSideBar* bar) const {
        const TRect header = bar->GetGroupRect(0);
        return Point(header.Left + 3, (header.Top + header.Bottom) / 2);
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
    const SavedScreenshot shown = Save("sidebar-selected-hot-clipped");
    for (TqmSideBar* bar : {sideBar, standard}) {
        SCOPED_TRACE(bar == sideBar ? "flat" : "standard");
        EXPECT_EQ(shown.Pixel(form, bar, Background(bar)), ColorToRGB(bar->GetColor()));
        EXPECT_EQ(shown.Pixel(form, bar, HeaderFace(bar)), ColorToRGB(clBtnFace));
    }
    // The selected item's sunken frame and the hot item's raised one differ from the background.
    const TRect selected = sideBar->GetItemFrameRect(1);
    EXPECT_NE(shown.Pixel(form, sideBar, Point(selected.Left, (selected.Top + selected.Bottom) / 2)),
              ColorToRGB(sideBar->GetColor()));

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
    Input::ProcessMessages();
    FinishSlide();
    const SavedScreenshot gradient = Save("sidebar-small-gradient");
    // Navy at the top turning teal at the bottom: green grows down the item area.
    for (TqmSideBar* bar : {sideBar, standard}) {
        SCOPED_TRACE(bar == sideBar ? "flat" : "standard");
        const TRect area = bar->GetWorkArea();
        const int top = bar->GetGroupRect(1).Bottom + 3;
        const int bottom = bar->GetItemsBottom() - 3;
        EXPECT_LT(Green(gradient.Pixel(form, bar, Point(area.Left + 4, top))),
                  Green(gradient.Pixel(form, bar, Point(area.Left + 4, bottom))));
    }
}

} // namespace
