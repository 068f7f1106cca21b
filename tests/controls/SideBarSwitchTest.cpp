// The animated group switch: the band between the headers that stay put slides a step per timer
// tick, read pixel by pixel on the test clock; input meanwhile waits for the new layout.
#include "SideBarFixture.h"
#include "tests/support/Rgb.h"

#include <cstdlib>
#include <memory>

namespace {

using TShot = std::unique_ptr<TBitmap, TObjectFree>;

TShot TakeShot(TqmSideBar* bar) {
    TShot picture(new TBitmap);
    Input::Snapshot(bar, picture.get());
    return picture;
}

TColor ShotPixel(const TShot& picture, int x, int y) {
    return ColorToRGB(picture->GetCanvas()->GetPixels(x, y));
}

// The rows of picture where it differs from expected(x, y), in columns xs.
template <class Expected>
std::vector<int> RowsDiffering(const TShot& picture, std::initializer_list<int> xs, Expected expected) {
    std::vector<int> rows;
    for (int y = 0; y < picture->GetHeight(); ++y)
        for (int x : xs)
            if (ShotPixel(picture, x, y) != expected(x, y)) {
                rows.push_back(y);
                break;
            }
    return rows;
}

bool SameShots(const TShot& a, const TShot& b) {
    if (a->GetWidth() != b->GetWidth() || a->GetHeight() != b->GetHeight()) return false;
    for (int y = 0; y < a->GetHeight(); ++y)
        for (int x = 0; x < a->GetWidth(); ++x)
            if (ShotPixel(a, x, y) != ShotPixel(b, x, y)) return false;
    return true;
}

class SideBarSwitchTest : public SideBarTest {
protected:
    void SetUp() override {
        SideBarTest::SetUp();
        sideBar->SetVisible(false);
    }
    // A side bar showing group index from the start: its first paint shows it at once.
    TqmSideBar* ShowingGroup(TqmsbPaintStyle style, int index) {
        TqmSideBar* bar = AddSideBar(style);
        bar->SetActiveGroupIndex(index);
        Input::ProcessMessages();
        return bar;
    }
};

TEST_F(SideBarSwitchTest, TheOldPictureSlidesAStepPerTickAndEndsInTheNewLayout) {
    struct Case {
        const char* Name;
        TqmsbPaintStyle Style;
        int From, To;
    };
    const Case cases[] = {{"flat, down past a header", sbpsFlat, 0, 2},
                          {"flat, up past a header", sbpsFlat, 2, 0},
                          {"standard, to the next group", sbpsStandard, 0, 1},
                          {"standard, up to the group above", sbpsStandard, 2, 1}};
    // Pixels moved after each tick of 10 ms: 1 a tick, 2 more a tick once 50 ms have passed.
    const int firstSums[] = {1, 2, 3, 4, 5, 6, 9, 12, 15, 18, 21, 24, 29};
    for (const Case& one : cases) {
        SCOPED_TRACE(one.Name);
        TqmSideBar* bar = ShowingGroup(one.Style, one.From);
        TqmSideBar* instant = ShowingGroup(one.Style, one.To);
        const TShot before = TakeShot(bar);
        const TShot after = TakeShot(instant);
        bar->SetActiveGroupIndex(one.To);

        // The band: from below the upper headers that stay down to the lower headers that stay;
        // the content moves by the band's height less the headers passed over.
        const bool flat = one.Style == sbpsFlat, upward = one.To > one.From;
        const int top = upward ? bar->GetGroupRect(one.From).Bottom + (flat ? 1 : 0)
                               : bar->GetGroupRect(one.To).Bottom + 1;
        const int bottom =
            upward ? (one.To + 1 < bar->ShownGroupCount() ? bar->GetGroupRect(one.To + 1).Top
                                                          : bar->GetWorkArea().Bottom - (flat ? 1 : 0))
                   : bar->GetGroupRect(one.From).Bottom;
        const int room = bottom - top - std::abs(one.To - one.From) * (bar->GetGroupHeight() + 1);
        // The item area's top edge waits for the end of the slide.
        const int edgeRow = flat ? bar->GetGroupRect(one.To).Bottom : -1;
        const TColor background = ColorToRGB(bar->GetColor());

        int moved = 0, step = 1, sinceGrowth = 0, ticks = 0;
        while (true) {
            const TShot frame = TakeShot(bar);
            SCOPED_TRACE("moved " + std::to_string(moved));
            const auto expected = [&](int x, int y) {
                if (y == edgeRow) return ShotPixel(frame, x, y); // not looked at
                if (y < top || y >= bottom) return ShotPixel(after, x, y);
                const int from = upward ? y + moved : y - moved;
                return from >= top && from < bottom ? ShotPixel(before, x, from) : background;
            };
            EXPECT_EQ(RowsDiffering(frame, {30, 100, 150}, expected), std::vector<int>{});
            if (moved >= room - step) break;
            clock.Advance(10);
            ++ticks;
            moved += step;
            sinceGrowth += 10;
            if (sinceGrowth > 50) {
                step += 2;
                sinceGrowth = 0;
            }
            if (ticks <= static_cast<int>(std::size(firstSums))) {
                ASSERT_EQ(moved, firstSums[ticks - 1]);
            }
        }
        EXPECT_GT(ticks, 10) << "one step per tick, not all at once";
        EXPECT_FALSE(SameShots(TakeShot(bar), after)) << "the last step still shows";
        clock.Advance(10);
        EXPECT_TRUE(SameShots(TakeShot(bar), after)) << "the new layout, as an instant switch shows it";
        clock.Advance(100);
        EXPECT_TRUE(SameShots(TakeShot(bar), after));
        instant->Free();
        bar->Free();
    }
}

TEST_F(SideBarSwitchTest, InputDuringTheSlideWaitsAndMeetsTheNewLayout) {
    TqmSideBar* bar = ShowingGroup(sbpsFlat, 0);
    std::vector<std::string> log;
    bar->OnItemClick = [&](TObject*, TqmSideBarItem* item) { log.push_back("click " + item->GetCaption()); };
    bar->OnChangeActiveGroup = [&](TObject*) {
        log.push_back("group " + bar->GetActiveGroup()->GetCaption());
    };
    const TRect help = bar->GetGroupRect(2);
    Input::Click(bar, 100, (help.Top + help.Bottom) / 2);
    ASSERT_EQ(log, std::vector<std::string>{"group Help"});
    const TShot first = TakeShot(bar);

    // Help's only item, where the new layout puts it, then the Views header.
    const TPoint contents = ItemPoint(bar, 0);
    Input::Click(bar, contents.X, contents.Y);
    const TRect views = bar->GetGroupRect(0);
    Input::Click(bar, 100, (views.Top + views.Bottom) / 2);
    EXPECT_EQ(log, std::vector<std::string>{"group Help"});
    EXPECT_TRUE(SameShots(TakeShot(bar), first)) << "the slide goes on untouched";

    FinishSlide();
    EXPECT_EQ(log, (std::vector<std::string>{"group Help", "click Contents", "group Views"}));
    EXPECT_EQ(bar->GetActiveGroupIndex(), 0);
    EXPECT_EQ(Input::Pixel(bar, 100, 46), Rgb(clRed)) << "Views' first icon";
    const TPoint roster = ItemPoint(bar, 0);
    Input::Click(bar, roster.X, roster.Y);
    EXPECT_EQ(log.back(), "click Roster") << "input goes straight on after the slide";
}

TEST_F(SideBarSwitchTest, InputHeldBehindAFailingClickIsStillHandled) {
    TqmSideBar* bar = ShowingGroup(sbpsFlat, 0);
    std::vector<std::string> errors;
    const TExceptionEvent previous = Application->OnException;
    Application->OnException = [&](TObject*, Exception* e) { errors.push_back(e->GetMessage()); };
    bar->OnItemClick = [](TObject*, TqmSideBarItem*) { throw Exception("No such view"); };
    const TRect tools = bar->GetGroupRect(1);
    Input::Click(bar, 100, (tools.Top + tools.Bottom) / 2);
    TakeShot(bar);
    const TPoint backup = ItemPoint(bar, 0);
    Input::Click(bar, backup.X, backup.Y);
    const TRect views = bar->GetGroupRect(0);
    Input::Click(bar, 100, (views.Top + views.Bottom) / 2);
    FinishSlide();
    Application->OnException = previous;
    EXPECT_EQ(errors, std::vector<std::string>{"No such view"});
    EXPECT_EQ(bar->GetActiveGroupIndex(), 0) << "the click on Views came after the failing one";
    const TPoint roster = ItemPoint(bar, 0);
    Input::Move(bar, roster.X, roster.Y);
    EXPECT_EQ(bar->GetFocusedItem(), Item(bar, 0)) << "and the mouse reaches the side bar again";
}

TEST_F(SideBarSwitchTest, ASwitchDuringASlideStartsFromTheFinishedLayout) {
    TqmSideBar* bar = ShowingGroup(sbpsFlat, 0);
    TqmSideBar* other = ShowingGroup(sbpsFlat, 1);
    const TShot toolsShown = TakeShot(other);
    bar->SetActiveGroupIndex(1);
    Input::ProcessMessages();
    clock.Advance(30);
    bar->SetActiveGroupIndex(2);
    // The next slide's first frame is the Tools layout whole, but for the line below the Tools
    // header, which is no longer the active one.
    const TShot frame = TakeShot(bar);
    const int line = bar->GetGroupRect(1).Bottom;
    EXPECT_EQ(RowsDiffering(frame, {30, 100, 150},
                            [&](int x, int y) {
                                return y == line ? ShotPixel(frame, x, y) : ShotPixel(toolsShown, x, y);
                            }),
              std::vector<int>{});
    other->SetActiveGroupIndex(2);
    FinishSlide();
    EXPECT_TRUE(SameShots(TakeShot(bar), TakeShot(other)));
    EXPECT_TRUE(bar->GetActiveGroup()->GetItems()->GetItem(0)->GetInView());
}

TEST_F(SideBarSwitchTest, ASideBarLosingItsWindowOrFreedMidSlideLeavesNothingBehind) {
    TqmSideBar* bar = ShowingGroup(sbpsFlat, 0);
    std::vector<std::string> clicked;
    bar->OnItemClick = [&](TObject*, TqmSideBarItem* item) { clicked.push_back(item->GetCaption()); };
    bar->SetActiveGroupIndex(1);
    TakeShot(bar);
    const TPoint backup = ItemPoint(bar, 0);
    Input::Click(bar, backup.X, backup.Y);
    // A new window has no picture to slide, and the input given to the old one went with it.
    bar->SetParent(nullptr);
    bar->SetParent(form);
    Input::ProcessMessages();
    Input::Click(bar, backup.X, backup.Y);
    EXPECT_EQ(clicked, std::vector<std::string>{"Backup"});

    bar->SetActiveGroupIndex(0);
    TakeShot(bar);
    bar->Free();
    FinishSlide();
}

TEST_F(SideBarSwitchTest, WithoutGroupHeadersTheSwitchIsInstant) {
    TqmSideBar* bar = ShowingGroup(sbpsFlat, 0);
    bar->SetShowGroups(false);
    Input::ProcessMessages();
    bar->SetActiveGroupIndex(1);
    const TPoint first = ItemPoint(bar, 0);
    EXPECT_EQ(Input::Pixel(bar, first.X, first.Y), Rgb(clNavy)) << "Tools' first small icon";
}

} // namespace

TEST_F(SideBarSwitchTest, AHeldClickThatFreesTheSideBarEndsTheReplay) {
    TqmSideBar* bar = ShowingGroup(sbpsFlat, 0);
    int clicks = 0;
    bar->OnItemClick = [&](TObject*, TqmSideBarItem*) {
        ++clicks;
        bar->Free();
    };
    const TRect help = bar->GetGroupRect(2);
    Input::Click(bar, 100, (help.Top + help.Bottom) / 2);
    TakeShot(bar);
    // Help's item, then input that has no side bar left to meet.
    const TPoint contents = ItemPoint(bar, 0);
    Input::Click(bar, contents.X, contents.Y);
    Input::Click(bar, contents.X, contents.Y);
    Input::Move(bar, 10, 10);
    FinishSlide();
    EXPECT_EQ(clicks, 1);
}
