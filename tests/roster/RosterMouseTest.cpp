// Mouse work on the chart through the input facade and the test clock: selecting, moving and
// resizing slots, Alt+drag creation, snapping, the drag start, auto-scroll past each edge, the
// range lines, the popup menu and resource drops.
#include "RosterChartFixture.h"
#include "platform/forms/WinApi.h"
#include "platform/stdctrls/StdCtrls.h"

#include <algorithm>
#include <functional>

namespace {

class RosterMouseTest : public RosterChartTest {
protected:
    void SetUp() override {
        RosterChartTest::SetUp();
        a = AddSlot("Ann", 1, At(1, 9), At(1, 12));  // row 1
        b = AddSlot("Ben", 2, At(1, 13), At(1, 16)); // row 2
        c = AddSlot("Cid", 3, At(1, 9), At(1, 11));  // row 3
    }
    std::vector<bool> Selected() const { return {a->GetSelected(), b->GetSelected(), c->GetSelected()}; }
    // Drags the body of slot's shape by (dx, dy) pixels from its middle.
    void DragBody(TRosterSlot* slot, int dx, int dy, TShiftState shift = {}) {
        TRosterShape* shape = Shape(slot);
        const int x = shape->GetLeft() + shape->GetWidth() / 2;
        const int y = shape->GetTop() + 10;
        clock.Advance(1000); // so that two drags are not a double click
        Input::Press(canvas, x, y, mbLeft, shift);
        Input::Move(canvas, x + dx, y + dy, shift);
        Input::Release(canvas, x + dx, y + dy, mbLeft, shift);
    }
    // The popup menu requests while a test runs; the menu chooses nothing.
    int popups = 0;
    TModalResponderScope responder{[this](TModalRequest& request) {
        if (request.Kind == mkPopupMenu) ++popups;
        return -1;
    }};
    TRosterSlot* a = nullptr;
    TRosterSlot* b = nullptr;
    TRosterSlot* c = nullptr;
};

TEST_F(RosterMouseTest, ClickAndCtrlClickSelect) {
    Input::Click(Shape(a), 18, 10);
    EXPECT_EQ(Selected(), (std::vector<bool>{true, false, false}));
    EXPECT_TRUE(chart->Focused());
    Input::Click(Shape(b), 18, 10, mbLeft, {ssCtrl});
    EXPECT_EQ(Selected(), (std::vector<bool>{true, true, false}));
    Input::Click(Shape(a), 18, 10, mbLeft, {ssCtrl});
    EXPECT_EQ(Selected(), (std::vector<bool>{false, true, false}));
    Input::Click(canvas, 500, 10); // empty chart deselects
    EXPECT_EQ(Selected(), (std::vector<bool>{false, false, false}));
}

TEST_F(RosterMouseTest, PressOnASelectedSlotKeepsTheOthersUntilRelease) {
    a->SetSelected(true);
    b->SetSelected(true);
    Input::Press(Shape(b), 18, 10);
    EXPECT_EQ(Selected(), (std::vector<bool>{true, true, false}));
    Input::Release(Shape(b), 18, 10);
    EXPECT_EQ(Selected(), (std::vector<bool>{false, true, false}));
}

TEST_F(RosterMouseTest, RubberBandSelectsWhatItMeetsAndCtrlToggles) {
    // From above row 1 left of the slots to the middle of row 2, past a's end.
    Input::Press(canvas, 20, 30);
    Input::Move(canvas, 100, 84);
    Input::Release(canvas, 100, 84);
    EXPECT_EQ(Selected(), (std::vector<bool>{true, false, false}));
    b->SetSelected(true);
    // With Ctrl over a and b (selected) and c (not): a and b unselected, c selected.
    Input::Press(canvas, 20, 50, mbLeft, {ssCtrl});
    Input::Move(canvas, 100, 140, {ssCtrl});
    Input::Move(canvas, 120, 140, {ssCtrl});
    Input::Release(canvas, 120, 140, mbLeft, {ssCtrl});
    EXPECT_EQ(Selected(), (std::vector<bool>{false, false, true}));
}

TEST_F(RosterMouseTest, MovingTheSelectionMovesTimesAndRows) {
    a->SetSelected(true);
    c->SetSelected(true);
    const int changes = chart->GetChangeCount();
    DragBody(a, 24, 0); // 24 pixels of 5 minutes: two hours later
    EXPECT_DOUBLE_EQ(a->GetDTBegin(), At(1, 11));
    EXPECT_DOUBLE_EQ(a->GetDTEnd(), At(1, 14));
    EXPECT_DOUBLE_EQ(c->GetDTBegin(), At(1, 11));
    EXPECT_DOUBLE_EQ(c->GetDTEnd(), At(1, 13));
    EXPECT_EQ(chart->GetChangeCount(), changes + 2);
    EXPECT_EQ(Selected(), (std::vector<bool>{true, false, true})); // moved: the group stays
    // c is in the last row, so the group may not go down.
    DragBody(a, 0, 42);
    EXPECT_EQ(a->GetRow(), 1);
    EXPECT_EQ(c->GetRow(), 3);
    // Alone, a goes one row down and takes that row's resource.
    c->SetSelected(false);
    DragBody(a, 0, 42);
    EXPECT_EQ(a->GetRow(), 2);
    EXPECT_EQ(a->GetResources()->GetItem(0)->GetName(), "Ben");
    EXPECT_EQ(a->GetResources()->GetItem(0)->GetId(), 2);
}

TEST_F(RosterMouseTest, GroupMoveStaysWithinTheRows) {
    a->SetSelected(true); // row 1
    c->SetSelected(true); // row 3
    DragBody(c, 0, -3 * 42);
    EXPECT_EQ(a->GetRow(), 0);
    EXPECT_EQ(c->GetRow(), 2);
}

TEST_F(RosterMouseTest, MovesSnapTheLeadingEdgeAndKeepTheDuration) {
    chart->SetMinutesSnapTo(15);
    TRosterSlot* slot = AddSlot("Dee", 4, At(1, 9, 7), At(1, 10, 7));
    slot->SetSelected(true);
    DragBody(slot, 12, 0); // to the right: the begin snaps
    EXPECT_DOUBLE_EQ(slot->GetDTBegin(), At(1, 10));
    EXPECT_DOUBLE_EQ(slot->GetDTEnd(), At(1, 11));
    DragBody(slot, -24, 0); // to the left: the end snaps
    EXPECT_DOUBLE_EQ(slot->GetDTEnd(), At(1, 9));
    EXPECT_DOUBLE_EQ(slot->GetDTBegin(), At(1, 8));
}

TEST_F(RosterMouseTest, CollapsedMovesStepOverHiddenHours) {
    chart->SetLimitHoursBegin(8.0 / 24);
    chart->SetLimitHoursEnd(17.0 / 24);
    chart->SetLimitHours(true);
    chart->SetLimitHoursCollapse(true);
    chart->SetDTBeginView(At(1, 8));
    TRosterSlot* slot = AddSlot("Dee", 4, At(1, 14), At(1, 16));
    slot->SetSelected(true);
    DragBody(slot, 36, 0); // three visible hours on: past 17:00 into the next day's window
    EXPECT_DOUBLE_EQ(slot->GetDTBegin(), At(2, 8));
    EXPECT_DOUBLE_EQ(slot->GetDTEnd(), At(2, 10));
    DragBody(slot, -24, 0); // two visible hours back: the end lands on the evening before
    EXPECT_DOUBLE_EQ(slot->GetDTEnd(), At(1, 17));
    EXPECT_DOUBLE_EQ(slot->GetDTBegin(), At(1, 15));
}

TEST_F(RosterMouseTest, ResizingAtEitherGrip) {
    a->SetSelected(true);
    TRosterShape* shape = Shape(a);
    Input::Press(shape, 2, 10);
    Input::Move(shape, 2 - 24, 10);
    Input::Release(shape, 2 - 24, 10);
    EXPECT_DOUBLE_EQ(a->GetDTBegin(), At(1, 7));
    EXPECT_DOUBLE_EQ(a->GetDTEnd(), At(1, 12));
    const int right = shape->GetWidth() - 2;
    Input::Press(shape, right, 10);
    Input::Move(shape, right + 36, 10);
    Input::Release(shape, right + 36, 10);
    EXPECT_DOUBLE_EQ(a->GetDTBegin(), At(1, 7));
    EXPECT_DOUBLE_EQ(a->GetDTEnd(), At(1, 15));
    EXPECT_EQ(shape->HitZone(-1, 5), 0);
    EXPECT_EQ(shape->HitZone(5, 5), 1);
    EXPECT_EQ(shape->HitZone(shape->GetWidth() - 5, 5), 2);
    EXPECT_EQ(shape->HitZone(20, 5), 3);
}

TEST_F(RosterMouseTest, DragStartsAfterTenPixelsOrOneSecond) {
    a->SetSelected(true);
    TRosterShape* shape = Shape(a);
    Input::Press(shape, 18, 10);
    Input::Move(shape, 28, 10); // 10 pixels: not yet
    EXPECT_DOUBLE_EQ(a->GetDTBegin(), At(1, 9));
    Input::Move(shape, 29, 10); // 11 pixels
    EXPECT_NE(a->GetDTBegin(), At(1, 9));
    Input::Release(shape, 29, 10);

    TRosterSlot* held = b;
    const TDateTime begin = held->GetDTBegin();
    Input::Press(Shape(held), 18, 10);
    clock.Advance(1500);
    Input::Move(Shape(held), 18, 10); // held over a second: the drag starts with nothing moved
    EXPECT_DOUBLE_EQ(held->GetDTBegin(), begin);
    EXPECT_TRUE(Shape(held)->GetShowTimes());
    Input::Move(Shape(held), 24, 10); // and small moves now count
    EXPECT_DOUBLE_EQ(held->GetDTBegin(), begin + 30.0 / 1440);
    Input::Release(Shape(held), 24, 10);
    EXPECT_FALSE(Shape(held)->GetShowTimes());
}

TEST_F(RosterMouseTest, AltDragCreatesASelectedChangedSlot) {
    const int count = chart->GetSlots()->GetCount();
    Input::Press(canvas, X(At(1, 18)), Y(2), mbLeft, {ssAlt});
    TRosterSlot* slot = canvas->GetCreatingSlot();
    ASSERT_NE(slot, nullptr);
    EXPECT_TRUE(Shape(slot)->GetShowTimes());
    Input::Move(canvas, X(At(1, 20)), Y(2), {ssAlt});
    EXPECT_DOUBLE_EQ(slot->GetDTEnd(), At(1, 20));
    Input::Release(canvas, X(At(1, 21)), Y(2), mbLeft, {ssAlt});
    EXPECT_EQ(canvas->GetCreatingSlot(), nullptr);
    EXPECT_EQ(chart->GetSlots()->GetCount(), count + 1);
    EXPECT_DOUBLE_EQ(slot->GetDTBegin(), At(1, 17, 59)); // one snap interval before the press
    EXPECT_DOUBLE_EQ(slot->GetDTEnd(), At(1, 21));
    EXPECT_EQ(slot->GetResources()->GetItem(0)->GetName(), "Ben");
    EXPECT_TRUE(slot->GetSelected());
    EXPECT_TRUE(slot->GetIsChanged());
    EXPECT_FALSE(Shape(slot)->GetShowTimes());
    EXPECT_FALSE(a->GetSelected());
}

TEST_F(RosterMouseTest, AutoScrollRunsEveryTwoHundredMillisecondsPastEachEdge) {
    for (int id = 10; id < 30; ++id)
        chart->AddResourceRow("Z" + std::to_string(id), id);
    struct Case {
        const char* Edge;
        int X, Y;         // pointer, from the chart area's edge
        int ViewPixels;   // view moved per tick
        int ScrollPixels; // rows scrolled per tick
    };
    const int width = canvas->GetClientWidth();
    const int height = canvas->GetClientHeight();
    const Case cases[] = {
        {"right", width + 20, 100, 20, 0},
        {"left", -30, 100, -30, 0},
        {"bottom", 300, height + 15, 0, 15},
        {"top", 300, -10, 0, -10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Edge);
        chart->SetDTBeginView(At(3, 6));
        chart->SetVertPosition(84);
        Input::Press(canvas, 300, 100);
        Input::Move(canvas, c.X, c.Y);
        EXPECT_TRUE(chart->IsAutoScrolling());
        clock.Advance(400);
        EXPECT_NEAR(chart->GetDTBeginView(), At(3, 6) + 2 * c.ViewPixels * 5.0 / 1440, 1e-9);
        EXPECT_EQ(chart->GetVertPosition(), 84 + 2 * c.ScrollPixels);
        Input::Move(canvas, 300, 100); // back inside: it stops
        EXPECT_FALSE(chart->IsAutoScrolling());
        Input::Release(canvas, 300, 100);
    }
}

TEST_F(RosterMouseTest, AutoScrollCarriesTheDraggedSlot) {
    a->SetSelected(true);
    TRosterShape* shape = Shape(a);
    const int x = shape->GetLeft() + 18;
    const int y = shape->GetTop() + 10;
    Input::Press(canvas, x, y);
    Input::Move(canvas, canvas->GetClientWidth() + 12, y);
    const TDateTime afterMove = a->GetDTBegin();
    EXPECT_GT(afterMove, At(1, 9));
    clock.Advance(200);
    // The view went 12 pixels (an hour) on, and the slot with it.
    EXPECT_NEAR(chart->GetDTBeginView(), At(1, 7), 1e-9);
    EXPECT_NEAR(a->GetDTBegin(), afterMove + 1.0 / 24, 1e-9);
    Input::Release(canvas, canvas->GetClientWidth() + 12, y);
    EXPECT_FALSE(chart->IsAutoScrolling());
}

TEST_F(RosterMouseTest, AutoScrollToTheLeftStepsOverHiddenHours) {
    chart->SetLimitHoursBegin(8.0 / 24);
    chart->SetLimitHoursEnd(17.0 / 24);
    chart->SetLimitHours(true);
    chart->SetLimitHoursCollapse(true);
    chart->SetDTBeginView(At(2, 8));
    Input::Press(canvas, 300, 100);
    Input::Move(canvas, -12, 100);
    clock.Advance(200);
    EXPECT_NEAR(chart->GetDTBeginView(), At(1, 16), 1e-9);
    clock.Advance(200);
    EXPECT_NEAR(chart->GetDTBeginView(), At(1, 15), 1e-9);
    Input::Release(canvas, -12, 100);
}

TEST_F(RosterMouseTest, RangeLinesFollowOnlyAPlainLeftPress) {
    int changes = 0;
    chart->OnChangeDTBegin = [&](TObject* sender) {
        EXPECT_EQ(sender, canvas);
        ++changes;
    };
    const int line = X(chart->GetDTBegin());
    Input::Press(canvas, line + 1, 100);
    EXPECT_TRUE(canvas->GetTimeLabel()->GetVisible());
    Input::Move(canvas, line + 24, 100);
    Input::Release(canvas, line + 24, 100);
    EXPECT_DOUBLE_EQ(chart->GetDTBegin(), At(1, 10));
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(canvas->GetTimeLabel()->GetVisible());

    const int moved = X(chart->GetDTBegin());
    for (TMouseButton button : {mbRight, mbMiddle}) {
        Input::Press(canvas, moved, 100, button);
        Input::Move(canvas, moved + 48, 100);
        Input::Release(canvas, moved + 48, 100, button);
        EXPECT_DOUBLE_EQ(chart->GetDTBegin(), At(1, 10));
    }
    EXPECT_EQ(changes, 1);
}

TEST_F(RosterMouseTest, EndLineFollowsTheMouseWithItsLabelLeftOfIt) {
    chart->SetDTEnd(At(1, 20));
    int changes = 0;
    chart->OnChangeDTEnd = [&](TObject* sender) {
        EXPECT_EQ(sender, canvas);
        ++changes;
    };
    chart->OnChangeDTBegin = [](TObject*) { ADD_FAILURE() << "the begin line moved"; };
    TStaticText* label = canvas->GetTimeLabel();
    const int line = X(chart->GetDTEnd());
    Input::Press(canvas, line - 1, 100);
    EXPECT_TRUE(label->GetVisible());
    EXPECT_EQ(label->GetLeft() + label->GetWidth(), line);
    Input::Move(canvas, line + 24, 100);
    EXPECT_EQ(label->GetLeft() + label->GetWidth(), X(At(1, 22)));
    Input::Release(canvas, line + 24, 100);
    EXPECT_DOUBLE_EQ(chart->GetDTEnd(), At(1, 22));
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(label->GetVisible());
}

TEST_F(RosterMouseTest, RightClickMakesTheSlotTheOnlySelectedAndTheAlignReference) {
    a->SetSelected(true);
    Input::Click(Shape(c), 18, 10, mbRight);
    EXPECT_EQ(popups, 1);
    EXPECT_EQ(Selected(), (std::vector<bool>{false, false, true}));
    EXPECT_EQ(chart->GetAlignSlot(), c);
    Input::Click(canvas, 500, 10, mbRight);
    EXPECT_EQ(popups, 2);
    EXPECT_EQ(chart->GetAlignSlot(), nullptr);
    EXPECT_TRUE(c->GetSelected()); // the right button's release deselects nothing
    // The fixed column and the ruler open no menu.
    Input::Click(chart->GetFixedCanvas(), 10, 10, mbRight);
    Input::Click(chart->GetRuler(), 10, 10, mbRight);
    EXPECT_EQ(popups, 2);
}

// The chart's own popup menu, as a user meets it (no responder answers for it).
class RosterPopupMenuTest : public RosterChartTest {
protected:
    void SetUp() override {
        RosterChartTest::SetUp();
        for (int row = 1; row <= 4; ++row)
            slots.push_back(AddSlot("Row " + std::to_string(row), row, At(1, 9), At(1, 12)));
    }
    int SelectedCount() const {
        return static_cast<int>(
            std::count_if(slots.begin(), slots.end(), [](TRosterSlot* slot) { return slot->GetSelected(); }));
    }
    std::vector<TRosterSlot*> slots;
};

TEST_F(RosterPopupMenuTest, ARubberBandDrawsAfterTheMenuClosesEitherWay) {
    TRosterShape* first = Shape(slots[0]);
    const std::pair<const char*, std::function<void()>> closings[] = {
        {"Escape", [] { Input::Key(VK_ESCAPE); }},
        {"click outside the menu", [&] { Input::Click(canvas, 500, 300); }},
    };
    for (const auto& [how, close] : closings) {
        SCOPED_TRACE(how);
        bool shown = false;
        // The right button comes up over the menu (which holds the mouse), then the menu closes.
        Input::WhenPopupShows([&, &close = close] {
            shown = true;
            Input::Release(first, 18, 10, mbRight);
            close();
        });
        clock.Advance(1000);
        Input::Press(first, 18, 10, mbRight); // returns once the menu closed
        EXPECT_TRUE(shown);
        EXPECT_GE(GetKeyState(VK_RBUTTON), 0) << "the right button is up";
        // A band from empty chart over the four slots selects them all.
        clock.Advance(1000);
        Input::Press(canvas, 20, 30);
        Input::Move(canvas, 200, Y(4) + 10);
        Input::Release(canvas, 200, Y(4) + 10);
        EXPECT_EQ(SelectedCount(), 4);
        chart->DeselectAll();
    }
}

TEST_F(RosterMouseTest, DoubleClickEditsTheSlot) {
    std::vector<TRosterSlot*> edited;
    chart->OnEditSelectedSlots = [&](TRosterSlot* slot) { edited.push_back(slot); };
    Input::DoubleClick(Shape(b), 18, 10);
    EXPECT_EQ(edited, std::vector<TRosterSlot*>{b});
    EXPECT_TRUE(b->GetSelected());
    // The editor may delete the slot it was asked to edit.
    chart->OnEditSelectedSlots = [](TRosterSlot* slot) { slot->Free(); };
    const TPoint at = Point(Shape(a)->GetLeft() + 18, Shape(a)->GetTop() + 10);
    clock.Advance(1000);
    Input::DoubleClick(canvas, at.X, at.Y);
    EXPECT_EQ(chart->GetSlots()->GetCount(), 2);
    chart->OnEditSelectedSlots = nullptr;
}

TEST_F(RosterMouseTest, LeavingTheChartDeselectsAll) {
    auto* other = new TPanel(form);
    other->SetParent(form);
    other->SetAlign(alTop);
    other->SetTabStop(true);
    Input::Click(Shape(a), 18, 10);
    EXPECT_TRUE(a->GetSelected());
    other->SetFocus();
    EXPECT_FALSE(a->GetSelected());
}

class RosterDropTest : public RosterMouseTest {
protected:
    void SetUp() override {
        RosterMouseTest::SetUp();
        source = new TPanel(form);
        source->SetParent(form);
        source->SetAlign(alTop);
        source->SetHeight(20);
        source->SetDragMode(dmAutomatic);
        Input::ProcessMessages();
    }
    // Drags from the source panel to a point of target, as the roster editor's resource grid does.
    void Drop(TControl* target, int x, int y, int id, const std::string& name) {
        chart->DragResourceId = id;
        chart->DragResourceName = name;
        Input::Press(source, 5, 5);
        Input::Move(target, x - 1, y);
        Input::Move(target, x, y);
        Input::Release(target, x, y);
        chart->DragResourceId = 0;
        chart->DragResourceName.clear();
    }
    TPanel* source = nullptr;
};

TEST_F(RosterDropTest, ResourceDroppedOnEmptyChartMakesASlotInItsRow) {
    chart->SetMinutesSnapTo(15);
    const int count = chart->GetSlots()->GetCount();
    Drop(canvas, X(At(1, 18, 5)), Y(0), 0, "Nobody");
    Drop(canvas, X(At(1, 18, 5)), Y(0), 7, "");
    EXPECT_EQ(chart->GetSlots()->GetCount(), count);
    Drop(canvas, X(At(1, 18, 5)), Y(0), 2, "Ben");
    ASSERT_EQ(chart->GetSlots()->GetCount(), count + 1);
    TRosterSlot* slot = chart->GetSlots()->GetItem(count);
    EXPECT_DOUBLE_EQ(slot->GetDTBegin(), At(1, 18));
    EXPECT_DOUBLE_EQ(slot->GetDTEnd(), At(2, 2));
    EXPECT_EQ(slot->GetRow(), 2); // Ben's row, whatever the drop's height
    EXPECT_TRUE(slot->GetIsChanged());
}

TEST_F(RosterDropTest, ResourceDroppedOnASlotSetsTheResourceOfThatHalf) {
    TRosterShape* shape = Shape(b);
    const int x = shape->GetLeft() + 18;
    Drop(canvas, x, shape->GetTop() + 25, 9, "Zed"); // bottom half: the alternate
    EXPECT_EQ(b->GetResources()->GetItem(1)->GetName(), "Zed");
    EXPECT_EQ(b->GetResources()->GetItem(1)->GetId(), 9);
    EXPECT_TRUE(b->GetSelected());
    EXPECT_TRUE(b->GetIsChanged());
    Drop(canvas, x, shape->GetTop() + 8, 3, "Cid"); // top half: the rostered resource
    EXPECT_EQ(b->GetResources()->GetItem(0)->GetName(), "Cid");
    EXPECT_EQ(b->GetRow(), 3);
    EXPECT_EQ(chart->GetSlots()->GetCount(), 3);
}

} // namespace
