// Screenshots of the demo chart (plain, collapsed, zoomed, a drag, a rubber band after a dismissed
// menu) saved into the build folder, for a person to look at: build/<folder>/screenshots/roster/*.png.
#include "RosterChartFixture.h"
#include "RosterDemoData.h"
#include "platform/graphics/Colors.h"
#include "tests/support/Screenshot.h"

#include <vector>

namespace {

using tavrolink::test::SavedScreenshot;

SavedScreenshot SaveScreenshot(TWinControl* root, const std::string& name) {
    return SavedScreenshot(tavrolink::test::SaveScreenshot(root, ROSTER_SCREENSHOT_DIR, name));
}

class RosterScreenshotTest : public RosterChartTest {
protected:
    void SetUp() override {
        RosterChartTest::SetUp();
        form->SetBounds(0, 0, 1000, 400);
        FillDemoChart(chart, At(1));
        chart->GetSlots()->GetItem(3)->SetSelected(true);
        Input::ProcessMessages();
    }
};

TEST_F(RosterScreenshotTest, SavesPlainCollapsedAndZoomedViews) {
    struct View {
        const char* Name;
        bool Collapse;
        TRosterZoomFactor Zoom;
    };
    const View views[] = {{"roster-plain", false, rzfMinute5},
                          {"roster-collapsed", true, rzfMinute5},
                          {"roster-zoomed", false, rzfMinute2},
                          {"roster-week", true, rzfMinute15}};
    for (const View& view : views) {
        SCOPED_TRACE(view.Name);
        chart->SetLimitHoursCollapse(view.Collapse);
        chart->SetZoomFactor(view.Zoom);
        chart->SetDTBeginView(At(1, 6));
        Input::ProcessMessages();
        // Every slot in sight shows its colour, the selected one its selection colour.
        const SavedScreenshot shown = SaveScreenshot(form, view.Name);
        int slotsSeen = 0;
        for (int i = 0; i < chart->GetSlots()->GetCount(); ++i) {
            TRosterSlot* slot = chart->GetSlots()->GetItem(i);
            TRosterShape* shape = chart->ShapeOf(slot);
            if (!shape || !shape->GetVisible() || shape->GetWidth() < 4) continue;
            const TPoint topLeft = shape->ClientToScreen(Point(0, 0));
            const TPoint origin = form->ClientToScreen(Point(0, 0));
            TRect inPicture =
                Bounds(topLeft.X - origin.X, topLeft.Y - origin.Y, shape->GetWidth(), shape->GetHeight());
            // Only the part the chart's canvas shows.
            TWinControl* parent = shape->GetParent();
            const TPoint parentTopLeft = parent->ClientToScreen(Point(0, 0));
            const TRect parentInPicture = Bounds(parentTopLeft.X - origin.X, parentTopLeft.Y - origin.Y,
                                                 parent->GetClientWidth(), parent->GetClientHeight());
            if (!IntersectRect(inPicture, inPicture, parentInPicture) || inPicture.Width() < 4) continue;
            SCOPED_TRACE(i);
            const TColor color = slot->GetSelected() ? slot->GetSelectedColor() : slot->GetColor();
            EXPECT_GT(shown.Count(inPicture, ColorToRGB(color)), inPicture.Width() * inPicture.Height() / 4);
            ++slotsSeen;
        }
        EXPECT_GT(slotsSeen, 0);
    }
    // Two selected slots dragged an hour later: both show their times and durations.
    chart->SetLimitHoursCollapse(false);
    chart->SetZoomFactor(rzfMinute5);
    chart->SetDTBeginView(At(1, 6));
    chart->GetSlots()->GetItem(8)->SetSelected(true);
    TRosterShape* shape = chart->ShapeOf(chart->GetSlots()->GetItem(3));
    const int x = shape->GetLeft() + 20;
    const int y = shape->GetTop() + 10;
    Input::Press(canvas, x, y);
    Input::Move(canvas, x + 12, y);
    SaveScreenshot(form, "roster-dragging");
    Input::Release(canvas, x + 12, y);
}

TEST_F(RosterScreenshotTest, SavesABandDrawnAfterADismissedMenu) {
    // The slot menu opened with the right button, released over the menu and closed with Escape;
    // then a band dragged over empty chart.
    TRosterShape* shape = chart->ShapeOf(chart->GetSlots()->GetItem(3));
    bool shown = false;
    Input::WhenPopupShows([&] {
        shown = true;
        Input::Release(shape, 20, 10, mbRight);
        Input::Key(VK_ESCAPE);
    });
    Input::Press(shape, 20, 10, mbRight);
    EXPECT_TRUE(shown);
    clock.Advance(1000);
    std::vector<TColor> edge;
    for (int x = 500; x < 760; ++x)
        edge.push_back(Input::Pixel(canvas, x, 199));
    Input::Press(canvas, 500, 30);
    Input::Move(canvas, 760, 200);
    const SavedScreenshot band = SaveScreenshot(form, "roster-band-after-menu");
    Input::Release(canvas, 760, 200);
    // The band's dotted frame: about every other pixel of its bottom edge differs from before.
    int dotted = 0;
    for (int x = 500; x < 760; ++x)
        if (ColorToRGB(band.Pixel(form, canvas, Point(x, 199))) != ColorToRGB(edge[x - 500])) ++dotted;
    EXPECT_GT(dotted, (760 - 500) / 4);
}

} // namespace
