// The side bar and the mouse: clicks against drags, drops that move or copy items within and
// between side bars, the drag cursors and Ctrl, scrolling while dragging, the scroll buttons,
// group headers and the item hint.
#include "SideBarFixture.h"
#include "platform/forms/WinApi.h"

namespace {

// Plays mouse and key input into side bars on a shown form and checks what they select, move,
// scroll, show or edit. Points are worked out from the side bar's own layout, since that follows
// the font. A drag is a press, a first move that starts it, a move to the target and a release,
// and its input goes to the side bar where it began even when the target is another one. The
// running drag is kept in the static DragDropObject, which is null between drags. Timed effects
// run on the fixture's test clock.
class SideBarMouseTest : public SideBarTest {
protected:
    // The base class creates the form and the side bar, so it has to run before the two settings.
    void SetUp() override {
        SideBarTest::SetUp();
        sideBar->SetCanSelected(true);
        sideBar->SetDragMode(dmAutomatic);
    }
    std::vector<std::string> Captions(TqmSideBar* bar) const {
        std::vector<std::string> captions;
        TqmSideBarItems* items = bar->GetActiveGroup()->GetItems();
        for (int i = 0; i < items->GetCount(); ++i)
            captions.push_back(items->GetItem(i)->GetCaption());
        return captions;
    }
    // A point in the drop zone after item index (the gap below its caption).
    TPoint AfterItem(TqmSideBar* bar, int index) const {
        // One pixel below the caption is enough to reach the gap. The 100 is the middle of a side
        // bar 200 wide.
        return Point(100, bar->GetCaptionRect(index).Bottom + 1);
    }
    // Presses on item index of bar and moves 6 pixels down: a side bar drag starts.
    TPoint StartDrag(TqmSideBar* bar, int index) {
        // Returns the point of the press, not where the mouse is now, so a caller can work out
        // further moves from it.
        const TPoint start = ItemPoint(bar, index);
        Input::Press(bar, start.X, start.Y);
        Input::Move(bar, start.X, start.Y + 6);
        return start;
    }
    // Drags item index of from to (x, y) of to and releases there.
    void DragItem(TqmSideBar* from, int index, TqmSideBar* to, TPoint at, TShiftState shift = {}) {
        StartDrag(from, index);
        // The target point is turned into screen coordinates and then into those of the source
        // side bar, which receives the input. Within a single side bar the two steps cancel out.
        const TPoint screen = to->ClientToScreen(at);
        const TPoint inFrom = from->ScreenToClient(screen);
        Input::Move(from, inFrom.X, inFrom.Y, shift);
        Input::Release(from, inFrom.X, inFrom.Y, mbLeft, shift);
    }
    // Compares the cursor now in effect with the one registered under that number, so it tests
    // what the user sees and not a property.
    bool CursorIs(TCursor cursor) const { return GetCursor() == Screen->GetCursors(cursor); }
};

TEST_F(SideBarMouseTest, AClickSelectsAndRunsTheItemWhileSixPixelsStartADrag) {
    std::vector<TqmSideBarItem*> clicked;
    sideBar->OnItemClick = [&](TObject*, TqmSideBarItem* item) { clicked.push_back(item); };
    const TPoint point = ItemPoint(sideBar, 1);
    Input::Press(sideBar, point.X, point.Y);
    Input::Release(sideBar, point.X, point.Y);
    EXPECT_EQ(sideBar->GetSelectedItem(), Item(sideBar, 1));
    ASSERT_EQ(clicked.size(), 1u);
    EXPECT_EQ(clicked[0], Item(sideBar, 1));

    Input::Press(sideBar, point.X, point.Y);
    // The move of 3 right and 3 down stays below the drag distance, so the press may still become
    // a click.
    Input::Move(sideBar, point.X + 3, point.Y + 3);
    EXPECT_EQ(TqmSideBar::DragDropObject, nullptr) << "5 pixels are still a click";
    // Measured from the press and not from the last move: 6 pixels to the right at the same height
    // starts the drag.
    Input::Move(sideBar, point.X + 6, point.Y);
    ASSERT_NE(TqmSideBar::DragDropObject, nullptr);
    EXPECT_EQ(TqmSideBar::DragDropObject->GetItem(), Item(sideBar, 1));
    Input::Release(sideBar, point.X + 6, point.Y);
    EXPECT_EQ(TqmSideBar::DragDropObject, nullptr);
    // The release lies 6 pixels from the middle of a 32 pixel image, so still over the item, and
    // yet it must not count as a click.
    EXPECT_EQ(clicked.size(), 1u) << "a drag is no click";

    // A disabled item does not run.
    Item(sideBar, 2)->SetEnabled(false);
    const TPoint disabled = ItemPoint(sideBar, 2);
    Input::Click(sideBar, disabled.X, disabled.Y);
    EXPECT_EQ(clicked.size(), 1u);
}

TEST_F(SideBarMouseTest, DropsMoveCopyOrLeaveTheItems) {
    struct Case {
        const char* Name;
        int Dragged;
        int After; // drop zone after this item
        TShiftState Shift;
        std::vector<std::string> Result;
        bool Event, Copy;
    };
    // The case names count items from 1, the fields from 0: "move 2 after 3" drags index 1 into
    // the gap after index 2. The copy case leaves the source at 1 and puts the new item at 3.
    // Dropping index 1 after index 0 changes no order, but the event still runs.
    const Case cases[] = {
        {"move 2 after 3", 1, 2, {}, {"Roster", "Workgroups", "Resources", "Reference Data"}, true, false},
        {"copy 2 after 3",
         1,
         2,
         {ssCtrl},
         {"Roster", "Resources", "Workgroups", "Resources", "Reference Data"},
         true,
         true},
        {"2 onto its own place",
         1,
         0,
         {},
         {"Roster", "Resources", "Workgroups", "Reference Data"},
         true,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TqmSideBarItems* items = sideBar->GetActiveGroup()->GetItems();
        // The copy case leaves five items, so each pass first cuts the group back to four and then
        // restores their captions.
        while (items->GetCount() > 4)
            items->Delete(items->GetCount() - 1);
        const char* names[] = {"Roster", "Resources", "Workgroups", "Reference Data"};
        for (int i = 0; i < 4; ++i)
            items->GetItem(i)->SetCaption(names[i]);
        // Lets the side bar take in the changed items before points are read from its layout.
        Input::ProcessMessages();
        // Taken before the drag, because afterwards the index may lead to another item.
        TqmSideBarItem* dragged = Item(sideBar, c.Dragged);
        bool fired = false, copy = false;
        TqmSideBarItem* source = nullptr;
        // Set anew in each pass, since it refers to variables that live just for that pass.
        sideBar->OnDragDropItem = [&](TObject*, TqmSideBarItem* from, TqmSideBarItem*, bool isCopy) {
            fired = true;
            copy = isCopy;
            source = from;
        };
        DragItem(sideBar, c.Dragged, sideBar, AfterItem(sideBar, c.After), c.Shift);
        EXPECT_EQ(Captions(sideBar), c.Result);
        EXPECT_EQ(fired, c.Event);
        EXPECT_EQ(copy, c.Copy);
        EXPECT_EQ(source, dragged);
        EXPECT_EQ(sideBar->GetDropMarkerItem(), nullptr);
        // Lifts Ctrl again, so that the copy case can't turn the next move into a copy.
        Input::SetKeyState(VK_CONTROL, false);
    }
}

TEST_F(SideBarMouseTest, CtrlSwitchesTheCursorWithoutMovingTheMouse) {
    StartDrag(sideBar, 1);
    const TPoint over = AfterItem(sideBar, 2);
    Input::Move(sideBar, over.X, over.Y);
    EXPECT_EQ(sideBar->GetDropMarkerItem(), Item(sideBar, 2));
    EXPECT_TRUE(CursorIs(crSideBarDrag));
    // The mouse rests over the gap after item 2, so the cursor has to change on the key alone, and
    // change back when the key goes up.
    Input::KeyDown(VK_CONTROL);
    EXPECT_TRUE(CursorIs(crSideBarDragCopy));
    Input::KeyUp(VK_CONTROL);
    EXPECT_TRUE(CursorIs(crSideBarDrag));
    Input::Key(VK_ESCAPE);
    EXPECT_EQ(TqmSideBar::DragDropObject, nullptr);
    EXPECT_EQ(Item(sideBar, 1)->GetCaption(), "Resources") << "a cancelled drag changes nothing";
}

TEST_F(SideBarMouseTest, ItemsFreedDuringADragAreForgotten) {
    StartDrag(sideBar, 1);
    const TPoint over = AfterItem(sideBar, 2);
    Input::Move(sideBar, over.X, over.Y);
    ASSERT_EQ(sideBar->GetDropMarkerItem(), Item(sideBar, 2));
    const int count = sideBar->GetActiveGroup()->ItemCount();
    // The marked item goes first. It stands after the dragged one, so index 1 still means the
    // dragged item below.
    Item(sideBar, 2)->Free();
    EXPECT_EQ(sideBar->GetDropMarkerItem(), nullptr);
    Item(sideBar, 1)->Free();
    // The drag itself goes on with no item to carry, and the release then has nothing to drop: the
    // count falls by just the two items freed here.
    ASSERT_NE(TqmSideBar::DragDropObject, nullptr);
    EXPECT_EQ(TqmSideBar::DragDropObject->GetItem(), nullptr);
    Input::Release(sideBar, over.X, over.Y);
    EXPECT_EQ(sideBar->GetActiveGroup()->ItemCount(), count - 2);
}

TEST_F(SideBarMouseTest, ItemsMoveBetweenSideBars) {
    TqmSideBar* other = AddSideBar(sbpsStandard);
    other->SetDragMode(dmAutomatic);
    // Lets the new side bar settle on the form before a drop point is read from it.
    Input::ProcessMessages();
    const int before = other->GetActiveGroup()->ItemCount();
    // Dropped after item 0 of the other side bar, the item lands at index 1 there and takes its
    // custom data along.
    DragItem(sideBar, 0, other, AfterItem(other, 0));
    EXPECT_EQ(other->GetActiveGroup()->ItemCount(), before + 1);
    EXPECT_EQ(other->GetActiveGroup()->GetItems()->GetItem(1)->GetCaption(), "Roster");
    EXPECT_EQ(Item(other, 1)->GetCustomData(), "actRoster");
    EXPECT_EQ(Item(sideBar, 0)->GetCaption(), "Resources") << "moved away";

    // Dropped outside any side bar: nothing changes.
    const int count = sideBar->GetActiveGroup()->ItemCount();
    const TPoint start = StartDrag(sideBar, 0);
    // The form is 420 wide, so 500 pixels to the right of the press lies outside both side bars.
    Input::Move(sideBar, start.X + 500, start.Y + 6);
    EXPECT_TRUE(CursorIs(crNoDrop));
    Input::Release(sideBar, start.X + 500, start.Y + 6);
    EXPECT_EQ(sideBar->GetActiveGroup()->ItemCount(), count);
}

TEST_F(SideBarMouseTest, DraggingOverAScrollButtonScrollsOnTheTimer) {
    StartDrag(sideBar, 1);
    // Ten pixels above the bottom of the items lies within the down button. During a drag, moving
    // over it is enough to press it.
    const int y = sideBar->GetItemsBottom() - 10;
    Input::Move(sideBar, 100, y);
    EXPECT_TRUE(sideBar->GetDownButtonPressed());
    EXPECT_EQ(sideBar->GetActiveGroup()->GetTopVisibleItem(), 0);
    clock.Advance(300);
    EXPECT_EQ(sideBar->GetActiveGroup()->GetTopVisibleItem(), 1);
    // Another 900 ms is three times the wait that gave the first step, yet the top moves by one,
    // because the last item then shows and the button goes away.
    clock.Advance(900);
    EXPECT_EQ(sideBar->GetActiveGroup()->GetTopVisibleItem(), 2) << "stops once the last item shows";
    EXPECT_FALSE(sideBar->GetDownButtonShown());
    // Back up: the up button scrolls until the first item shows.
    Input::Move(sideBar, 100, sideBar->GetGroupRect(0).Bottom + 5);
    EXPECT_TRUE(sideBar->GetUpButtonPressed());
    clock.Advance(300);
    EXPECT_EQ(sideBar->GetActiveGroup()->GetTopVisibleItem(), 1);
    Input::Release(sideBar, 100, sideBar->GetGroupRect(0).Bottom + 5);
    EXPECT_FALSE(sideBar->GetUpButtonPressed()) << "the end of a drag releases the buttons";
    // A timer still running would have scrolled from 1 to 0 in this time.
    clock.Advance(600);
    EXPECT_EQ(sideBar->GetActiveGroup()->GetTopVisibleItem(), 1);
}

TEST_F(SideBarMouseTest, ScrollButtonsMoveOneItemPerPress) {
    // Starts two items down, so that there is room for two steps up.
    sideBar->GetActiveGroup()->SetTopVisibleItem(2);
    Input::ProcessMessages();
    // The up button is drawn from C + 2 to C + 18 below the first header's line (C); its press
    // zone is the same.
    const int c = sideBar->GetGroupRect(0).Bottom + 1;
    struct Case {
        int Y;
        int Top;
    };
    // The top is not reset between cases, so they build on each other: C + 1 lies above the button
    // and leaves 2, C + 2 is its first row and gives 1, C + 17 its last and gives 0.
    const Case cases[] = {{c + 1, 2}, {c + 2, 1}, {c + 17, 0}, {c + 18, 0}};
    for (const Case& one : cases) {
        SCOPED_TRACE(one.Y);
        Input::Press(sideBar, 185, one.Y);
        EXPECT_EQ(sideBar->GetActiveGroup()->GetTopVisibleItem(), one.Top);
        Input::Release(sideBar, 185, one.Y);
        EXPECT_FALSE(sideBar->GetUpButtonPressed());
    }
}

TEST_F(SideBarMouseTest, GroupHeadersActivateOnReleaseInFlatStyleAndOnPressInStandard) {
    const TRect tools = sideBar->GetGroupRect(1);
    const int y = (tools.Top + tools.Bottom) / 2;
    // Hovering already marks the header as pressed and changes the cursor, before a button goes
    // down.
    Input::Move(sideBar, 100, y);
    EXPECT_EQ(sideBar->GetPressedGroup(), sideBar->ShownGroup(1));
    EXPECT_EQ(sideBar->GetCursor(), crSideBarGroup);
    Input::Press(sideBar, 100, y);
    EXPECT_EQ(sideBar->GetActiveGroupIndex(), 0);
    Input::Release(sideBar, 100, y);
    EXPECT_EQ(sideBar->GetActiveGroupIndex(), 1);
    // Ends the slide, so that the header rectangles read next are those at rest.
    FinishSlide();

    // Pressed, then released away from the header: nothing changes.
    const TRect help = sideBar->GetGroupRect(2);
    Input::Press(sideBar, 100, help.Top + 5);
    // The left button is passed as held, so the move counts as part of the press on the "Help"
    // header.
    Input::Move(sideBar, 100, 200, {ssLeft});
    Input::Release(sideBar, 100, 200);
    EXPECT_EQ(sideBar->GetActiveGroupIndex(), 1);

    // In this style the press activates the group, so the index is checked before the release.
    sideBar->SetPaintStyle(sbpsStandard);
    const TRect views = sideBar->GetGroupRect(0);
    Input::Press(sideBar, 100, views.Top + 5);
    EXPECT_EQ(sideBar->GetActiveGroupIndex(), 0);
    Input::Release(sideBar, 100, views.Top + 5);
}

TEST_F(SideBarMouseTest, TheHintShowsOverAnItemAndGoesAfterThreeSecondsOrAKey) {
    const TPoint point = ItemPoint(sideBar, 0);
    Input::Move(sideBar, point.X, point.Y);
    ASSERT_TRUE(sideBar->GetHintShowing());
    // The demo's hint has two parts: the one before the bar goes to the hint window, the other to
    // the side bar's own hint.
    EXPECT_EQ(sideBar->GetItemHintWindow()->GetCaption(), "Shows the Roster view");
    EXPECT_EQ(sideBar->GetHint(), "Opens the Roster list") << "the long part for the status line";
    const TPoint below = sideBar->ClientToScreen(Point(0, sideBar->GetCaptionRect(0).Bottom + 2));
    // The window starts one pixel above this point, which is one pixel below the caption.
    EXPECT_EQ(sideBar->GetItemHintWindow()->GetTop(), below.Y - 1);
    // 2999 ms and then one more bracket the limit of 3000 exactly.
    clock.Advance(2999);
    EXPECT_TRUE(sideBar->GetHintShowing());
    clock.Advance(1);
    EXPECT_FALSE(sideBar->GetHintShowing());
    // The hint's end hides the window but leaves the setting on, so the next item can show its
    // own.
    EXPECT_TRUE(sideBar->GetShowHint());

    const TPoint next = ItemPoint(sideBar, 1);
    Input::Move(sideBar, next.X, next.Y);
    ASSERT_TRUE(sideBar->GetHintShowing());
    Input::Key('A');
    EXPECT_FALSE(sideBar->GetHintShowing());
}

} // namespace

// Covers the ways a caption edit can end: Enter, Escape, an empty text, a press elsewhere in the
// side bar and the freeing of the item. Both events write to one log, whose order is compared at
// the end.
TEST_F(SideBarMouseTest, CaptionEditsAskFirstAndEndByKeyOrPress) {
    std::vector<std::string> log;
    bool allow = true;
    sideBar->OnBeforeEdit = [&](TObject*, TqmSideGroup* group, TqmSideBarItem* item, bool& allowed) {
        // The item is null when a group's caption is edited, so the log then takes the group's.
        log.push_back(std::string("before ") + (item ? item->GetCaption() : group->GetCaption()));
        allowed = allow;
    };
    sideBar->OnAfterEdit = [&](TObject*, TqmSideGroup* group, TqmSideBarItem* item) {
        log.push_back(std::string("after ") + (item ? item->GetCaption() : group->GetCaption()));
    };
    // The old captions are kept, as the edits below change them before the log is compared.
    const std::string groupCaption = sideBar->GetActiveGroup()->GetCaption();
    const std::string itemCaption = Item(sideBar, 0)->GetCaption();

    // Enter accepts a group caption; the edit sits on the header it edits.
    ASSERT_TRUE(sideBar->EditGroupCaption(sideBar->GetActiveGroup()));
    TEdit* edit = sideBar->GetEditControl();
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->GetText(), groupCaption);
    EXPECT_EQ(edit->GetBoundsRect(), sideBar->GetGroupRect(sideBar->GetActiveGroupIndex()));
    edit->SetText("Views");
    Input::Key(VK_RETURN);
    EXPECT_FALSE(sideBar->IsEditing());
    EXPECT_EQ(sideBar->GetActiveGroup()->GetCaption(), "Views");

    // Escape cancels an item's; an empty text is never written.
    ASSERT_TRUE(sideBar->EditItemCaption(Item(sideBar, 0)));
    sideBar->GetEditControl()->SetText("Other");
    Input::Key(VK_ESCAPE);
    EXPECT_EQ(Item(sideBar, 0)->GetCaption(), itemCaption);
    ASSERT_TRUE(sideBar->EditItemCaption(Item(sideBar, 0)));
    sideBar->GetEditControl()->SetText("");
    // Accepting an empty text ends the edit but keeps the old caption.
    sideBar->EndEdit(true);
    EXPECT_EQ(Item(sideBar, 0)->GetCaption(), itemCaption);

    // A press in the side bar accepts the edit and does nothing else: no click, no selection.
    ASSERT_TRUE(sideBar->EditItemCaption(Item(sideBar, 0)));
    sideBar->GetEditControl()->SetText("Renamed");
    const TPoint other = ItemPoint(sideBar, 1);
    Input::Click(sideBar, other.X, other.Y);
    EXPECT_EQ(Item(sideBar, 0)->GetCaption(), "Renamed");
    // Selection is switched on and the press lies on item 1, so a press handled in the usual way
    // would have selected it.
    EXPECT_EQ(sideBar->GetSelectedItem(), nullptr);

    // Refused before it starts; freeing the edited item cancels the edit.
    const std::string second = Item(sideBar, 1)->GetCaption();
    allow = false;
    EXPECT_FALSE(sideBar->EditItemCaption(Item(sideBar, 1)));
    EXPECT_FALSE(sideBar->IsEditing());
    allow = true;
    ASSERT_TRUE(sideBar->EditItemCaption(Item(sideBar, 1)));
    // The item goes while its edit is open, and the edit must not outlive it.
    Item(sideBar, 1)->Free();
    EXPECT_FALSE(sideBar->IsEditing());

    // The after event comes once the text is written, hence "after Views", and also after a
    // cancelled edit, then with the old caption. The refused edit logs a before with no after,
    // which is why the second item's before stands twice.
    EXPECT_EQ(log, (std::vector<std::string>{"before " + groupCaption, "after Views", "before " + itemCaption,
                                             "after " + itemCaption, "before " + itemCaption,
                                             "after " + itemCaption, "before " + itemCaption, "after Renamed",
                                             "before " + second, "before " + second, "after " + second}));
}
