/*
 * Tests the roster model without a window: resource rows, slot times, validity, selection, change
 * counting, the update lock and ruler units. The fixture puts a chart on a manual clock, and its
 * AddSlot and Rows helpers fill the chart and read its rows back as text. Where the model would
 * ask a control to move, reorder or focus something, a subclass logs the call, so tests can check
 * both the state and the notifications sent. Many tests run tables of cases on one chart, and in
 * some of them a case starts from the state the one before it left.
 */
#include "RosterTimes.h"
#include "controls/Common.h"
#include "platform/classes/StringList.h"
#include "platform/rtl/Clock.h"
#include "platform/rtl/Strings.h"
#include "roster/Roster.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

namespace {

// The model as the chart control will extend it; here the hooks only record what a window would do.
class RecordingChart : public TRosterModel {
public:
    // The hook calls in the order they came. Tests clear it after their setup, so that it holds
    // only what the step under test caused.
    std::vector<std::string> calls;

protected:
    void TakeFocus() override { calls.push_back("focus"); }
    void OrderSlotShape(TRosterSlot* slot, TRosterShapeOrder order) override {
        calls.push_back(order == rsoFront ? "front" : "back");
    }
    void UpdateSlotShape(TRosterSlot* slot, TRosterShapeDims dims, bool all) override {
        // Only changes of the top are logged, as that is where a row change shows; changes of time
        // alone leave no entry. The number of "top" entries is thus the number of row placements.
        if (dims.Contains(rsdTop)) calls.push_back("top");
    }
};

// The order of the members matters: the chart reads the clock for its first begin, end and view,
// so the manual clock and its scope must be constructed before it. They are also destroyed after
// it.
class RosterModelTest : public ::testing::Test {
protected:
    TManualClock clock{At(2026, 3, 2, 9, 30, 15)};
    TClockScope clockScope{clock};
    RecordingChart chart;

    // A negative id leaves the slot without a resource, so its row is still unset. Id 0 is
    // different: it does call SetResource and puts the slot in row 0.
    TRosterSlot* AddSlot(const std::string& name, int id, TDateTime begin, TDateTime end) {
        TRosterSlot* slot = chart.GetSlots()->Add();
        slot->SetDTEnd(end);
        slot->SetDTBegin(begin);
        if (id >= 0) slot->SetResource(0, name, id);
        return slot;
    }

    // Gives each row as name#id, so one comparison covers the names, the ids and their order. Row
    // 0 reads "#0".
    std::vector<std::string> Rows() const {
        std::vector<std::string> rows;
        const TStringList* list = chart.GetResourceRows();
        for (int i = 0; i < list->GetCount(); ++i)
            rows.push_back(list->GetStrings(i) + "#" + std::to_string(ObjectToId(list->GetObjects(i))));
        return rows;
    }
};

// The clock stands at 15 seconds past the minute, so these checks would fail if the model rounded
// its starting times. The roster runs for 7 days from now.
TEST_F(RosterModelTest, NewChart) {
    EXPECT_EQ(Rows(), std::vector<std::string>{"#0"});
    EXPECT_EQ(chart.GetSlots()->GetCount(), 0);
    EXPECT_EQ(chart.GetChangeCount(), 0);
    EXPECT_EQ(chart.GetDTBegin(), clock.Now()); // stored with its seconds
    EXPECT_EQ(chart.GetDTEnd(), clock.Now() + 7);
    EXPECT_EQ(chart.GetDTBeginView(), clock.Now());
    EXPECT_EQ(chart.GetZoomFactor(), rzfMinute5);
    EXPECT_EQ(chart.GetMinutesPerPixel(), 5);
    EXPECT_EQ(chart.GetMinutesSnapTo(), 1);
    // Times are counted in days, so a third is 8 hours.
    EXPECT_EQ(chart.GetDefaultSlotLength(), 1.0 / 3);
    EXPECT_EQ(chart.GetDisplay1(), diTimes);
    EXPECT_EQ(chart.GetDisplay2(), diStandIn);
    EXPECT_FALSE(chart.GetLimitHours());
    EXPECT_EQ(chart.GetLimitHoursBegin(), 0.0);
    EXPECT_EQ(chart.GetLimitHoursEnd(), 1.0);
    EXPECT_EQ(chart.GetSlots()->GetOwner(), nullptr); // no control around the model
}

// A slot has no row and counts as invalid until it is worked out, hence the invalid colours here.
// Its two resource items exist from the start: index 0 decides the row, index 1 is the alternate.
TEST_F(RosterModelTest, NewSlot) {
    TRosterSlot* slot = chart.GetSlots()->Add();
    EXPECT_EQ(slot->GetRow(), -1);
    EXPECT_FALSE(slot->GetSelected());
    EXPECT_FALSE(slot->GetIsChanged());
    EXPECT_FALSE(slot->GetValid());
    EXPECT_EQ(slot->GetColor(), clMaroon);
    EXPECT_EQ(slot->GetSelectedColor(), clRed);
    EXPECT_EQ(slot->Bookmark, nullptr);
    ASSERT_EQ(slot->GetResources()->GetCount(), 2);
    EXPECT_EQ(slot->GetResources()->GetItem(1)->GetId(), 0);
    EXPECT_EQ(slot->GetResources()->GetItem(1)->GetName(), "");
    EXPECT_EQ(slot->GetDisplayName(), "TRosterSlot");
    EXPECT_EQ(slot->GetResources()->GetItem(0)->GetDisplayName(), "TRosterResource");
    EXPECT_EQ(slot->GetResources()->GetOwner(), slot);
}

TEST_F(RosterModelTest, ResourceRowsStaySortedBehindRowZero) {
    struct Step {
        const char* name;
        int id;
        int row; // expected result of AddResourceRow
    };
    // The steps build on each other. Miller takes row 1 and moves to 2 when Adams is sorted in
    // before it; miller then goes to 3. The empty name takes row 1 and pushes the rest down, so
    // Baker lands at 3 and Zed at 6. The last Miller goes behind its two equals, to 6, and moves
    // Zed to 7.
    const Step steps[] = {
        {"Miller", 7, 1},     {"Adams", 3, 1},
        {"miller", 8, 3},     // duplicates ignoring case are kept, after their equal
        {"Other name", 7, 2}, // known id: its row, its first name
        {"", 9, 1},           // an empty name never takes row 0
        {"Baker", 4, 3},      {"Zed", 5, 6},
        {"Miller", 6, 6},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(std::string(step.name) + "#" + std::to_string(step.id));
        EXPECT_EQ(chart.AddResourceRow(step.name, step.id), step.row);
    }
    EXPECT_EQ(Rows(), (std::vector<std::string>{"#0", "#9", "Adams#3", "Baker#4", "Miller#7", "miller#8",
                                                "Miller#6", "Zed#5"}));
}

// Slots are placed again when a new row is added, so a slot's row can change through another
// slot's resource. Code that keeps a row number across such a call holds an old value.
TEST_F(RosterModelTest, SlotsFollowTheirRowsWhenRowsAreAdded) {
    TRosterSlot* miller = AddSlot("Miller", 7, At(2026, 3, 2, 9), At(2026, 3, 2, 12));
    TRosterSlot* unallocated = AddSlot("", -1, At(2026, 3, 2, 9), At(2026, 3, 2, 12));
    EXPECT_EQ(miller->GetRow(), 1);
    // Nothing has recomputed this slot yet: it was made after Miller's row was added and has no
    // resource of its own to place it.
    EXPECT_EQ(unallocated->GetRow(), -1);
    chart.calls.clear();
    TRosterSlot* adams = AddSlot("Adams", 3, At(2026, 3, 2, 9), At(2026, 3, 2, 12));
    EXPECT_EQ(adams->GetRow(), 1);
    EXPECT_EQ(miller->GetRow(), 2);
    EXPECT_EQ(unallocated->GetRow(), 0); // every slot's row is recomputed, a slot without resource is row 0
    EXPECT_EQ(std::count(chart.calls.begin(), chart.calls.end(), "top"),
              4); // three slots and then adams itself

    // Assigning the same id with another name keeps the row and its first name.
    adams->SetResource(0, "Adams, J.", 3);
    EXPECT_EQ(adams->GetRow(), 1);
    EXPECT_EQ(chart.GetResourceRows()->GetStrings(1), "Adams");
    EXPECT_EQ(adams->GetResources()->GetItem(0)->GetName(), "Adams, J.");

    // The alternate resource changes no row; other indexes do nothing.
    adams->SetResource(1, "Stand-in", 11);
    adams->SetResource(2, "Nobody", 12);
    adams->SetResource(-1, "Nobody", 13);
    EXPECT_EQ(chart.GetRowCount(), 3);
    EXPECT_EQ(adams->GetResources()->GetItem(1)->GetId(), 11);
}

// A chart filled under an update lock, as the roster editor fills it: each slot is placed once when it
// gets its resource, and every slot still reads the row its resource has after rows added later.
TEST_F(RosterModelTest, SlotsFilledUnderAnUpdateLockKeepTheirResourcesRows) {
    // Names that differ only in case, and an empty one, so that the sorting has ties to settle.
    const char* names[] = {"Miller", "adams", "", "Baker", "miller", "Adams", "zed", "Carter", "baker"};
    std::vector<std::pair<std::string, int>> added; // the rows in the order they came
    std::vector<TRosterSlot*> slots;
    TRosterSlot* unallocated = AddSlot("", -1, At(2026, 3, 2, 9), At(2026, 3, 2, 12));
    chart.calls.clear();
    {
        TRosterUpdateLock lock(chart);
        for (int i = 0; i < 90; ++i) {
            // 37 and 45 have no common factor, so the first 45 rounds visit every id from 1 to 45
            // once, and the next 45 repeat them in the same order: 1, 38, 30 and so on.
            const int id = 1 + (i * 37) % 45; // each id twice, in a mixed order
            // The name depends on the id alone, so an id's second slot brings the same name. Ids
            // divisible by 4 get no number, which makes real ties: 4, 36 and 40 are all Miller
            // when case is ignored. Id 20 has an empty name.
            const std::string name = std::string(names[id % 9]) + (id % 4 == 0 ? "" : std::to_string(id % 5));
            // Only an id's first arrival adds a row, so the expected list takes an id once.
            if (std::none_of(added.begin(), added.end(), [&](const auto& row) { return row.second == id; }))
                added.emplace_back(name, id);
            slots.push_back(AddSlot(name, id, At(2026, 3, 2, 9), At(2026, 3, 2, 12)));
        }
        // One placement for each of the 90 slots. Rows inserted later do not report the earlier
        // slots again under the lock, unlike the unlocked case in
        // SlotsFollowTheirRowsWhenRowsAreAdded.
        EXPECT_EQ(std::count(chart.calls.begin(), chart.calls.end(), "top"), 90);
    }
    // Sorted ignoring case, equals in the order they came, behind row 0.
    std::stable_sort(added.begin(), added.end(),
                     [](const auto& a, const auto& b) { return AnsiCompareText(a.first, b.first) < 0; });
    std::vector<std::string> expected{"#0"};
    for (const auto& [name, id] : added)
        expected.push_back(name + "#" + std::to_string(id));
    EXPECT_EQ(Rows(), expected);
    const TStringList* rows = chart.GetResourceRows();
    for (TRosterSlot* slot : slots)
        EXPECT_EQ(slot->GetRow(), rows->IndexOfObject(IdToObject(slot->GetResources()->GetItem(0)->GetId())));
    // This slot had no row when it was made; the rows added since have put it in row 0.
    EXPECT_EQ(unallocated->GetRow(), 0);
}

// Moving a slot to another row is the same as giving it that row's resource, name and id together.
TEST_F(RosterModelTest, SetRowGivesTheRowsResource) {
    AddSlot("Adams", 3, At(2026, 3, 2, 9), At(2026, 3, 2, 12));
    TRosterSlot* slot = AddSlot("Miller", 7, At(2026, 3, 2, 13), At(2026, 3, 2, 14));
    struct Case {
        int row;
        int expectedRow;
        int expectedId;
        const char* expectedName;
    };
    // One slot goes through the cases in order. With rows 0 to 2, both -1 and 3 are out of range
    // and leave it with Miller. Row 0 clears the resource to id 0 and an empty name. Row 2 can
    // still be chosen after that, so a row stays in the list when its last slot leaves it.
    const Case cases[] = {{-1, 2, 7, "Miller"}, {3, 2, 7, "Miller"}, {1, 1, 3, "Adams"},
                          {1, 1, 3, "Adams"},   {0, 0, 0, ""},       {2, 2, 7, "Miller"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        slot->SetRow(c.row);
        EXPECT_EQ(slot->GetRow(), c.expectedRow);
        EXPECT_EQ(slot->GetResources()->GetItem(0)->GetId(), c.expectedId);
        EXPECT_EQ(slot->GetResources()->GetItem(0)->GetName(), c.expectedName);
    }
}

// Both setters cut the seconds off and keep the slot at least as long as the snap interval, by
// moving the other end when needed. The value just written wins: a begin of 13:00 with a 5 minute
// snap pushes the 12:00 end to 13:05, and an end of 08:00 pulls the 09:00 begin to 07:55.
TEST_F(RosterModelTest, SlotTimeWriters) {
    enum Writer { Begin, End };
    struct Case {
        const char* what;
        int snapTo;
        Writer writer;
        TDateTime value;
        TDateTime expectedBegin;
        TDateTime expectedEnd;
    };
    const TDateTime begin = At(2026, 3, 2, 9, 0), end = At(2026, 3, 2, 12, 0);
    const Case cases[] = {
        {"seconds dropped, same minute", 5, Begin, At(2026, 3, 2, 9, 0, 30), begin, end},
        {"seconds dropped", 5, Begin, At(2026, 3, 2, 9, 10, 59), At(2026, 3, 2, 9, 10), end},
        {"begin past the end pushes the end", 5, Begin, At(2026, 3, 2, 13, 0), At(2026, 3, 2, 13, 0),
         At(2026, 3, 2, 13, 5)},
        {"begin just before the end keeps the minimum", 15, Begin, At(2026, 3, 2, 11, 50),
         At(2026, 3, 2, 11, 50), At(2026, 3, 2, 12, 5)},
        {"end before the begin pulls the begin", 5, End, At(2026, 3, 2, 8, 0), At(2026, 3, 2, 7, 55),
         At(2026, 3, 2, 8, 0)},
        {"end within a second", 5, End, end + 0.9 / SecsPerDay, begin, end},
        {"no snapping allows a zero length", 0, End, begin, begin, begin},
        {"end moved later", 1, End, At(2026, 3, 3, 1, 0, 59), begin, At(2026, 3, 3, 1, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The slot is made while the snap of the previous case still holds. That does no harm, as
        // its three hours are longer than any snap in the table.
        TRosterSlot* slot = AddSlot("A", 1, begin, end);
        chart.SetMinutesSnapTo(c.snapTo);
        if (c.writer == Begin)
            slot->SetDTBegin(c.value);
        else
            slot->SetDTEnd(c.value);
        ExpectSameTime(slot->GetDTBegin(), c.expectedBegin);
        ExpectSameTime(slot->GetDTEnd(), c.expectedEnd);
        slot->Free();
    }
    // A negative interval becomes 0, which means no snapping and no minimum length.
    chart.SetMinutesSnapTo(-5);
    EXPECT_EQ(chart.GetMinutesSnapTo(), 0);
}

// The count is the number of slots now marked as changed, not the number of changes. It must stay
// right whichever way a slot goes: freed directly, deleted by index or cleared with the rest.
TEST_F(RosterModelTest, ChangeCountFollowsChangedSlots) {
    std::vector<TRosterSlot*> freed;
    // The handler refers to the local vector, while the chart outlives the test body; the Clear at
    // the end leaves no slots behind.
    chart.OnSlotFree = [&](TRosterSlot* slot) { freed.push_back(slot); };
    TRosterSlot* a = AddSlot("A", 1, At(2026, 3, 2, 9), At(2026, 3, 2, 10));
    TRosterSlot* b = AddSlot("B", 2, At(2026, 3, 2, 9), At(2026, 3, 2, 10));
    TRosterSlot* c = AddSlot("C", 3, At(2026, 3, 2, 9), At(2026, 3, 2, 10));
    struct Step {
        TRosterSlot* slot;
        bool changed;
        int expected;
    };
    // Setting the same value twice counts once: a is marked twice for a count of 1 and unmarked
    // twice for one step down, from 3 to 2.
    const Step steps[] = {{a, true, 1}, {a, true, 1},  {b, true, 2},
                          {c, true, 3}, {a, false, 2}, {a, false, 2}};
    for (const auto& step : steps) {
        step.slot->SetIsChanged(step.changed);
        EXPECT_EQ(chart.GetChangeCount(), step.expected);
    }
    // Cleared first, as the chart's delete does, or freed while changed: the count stays right.
    b->SetIsChanged(false);
    b->Free();
    EXPECT_EQ(chart.GetChangeCount(), 1);
    // This slot is still marked when it is deleted, so the deletion itself must take it out of the
    // count.
    chart.GetSlots()->Delete(c->GetIndex());
    EXPECT_EQ(chart.GetChangeCount(), 0);
    a->Free();
    EXPECT_EQ(chart.GetChangeCount(), 0);
    // The slots are gone by now; the pointers serve only as identities to compare and must not be
    // followed.
    EXPECT_EQ(freed, (std::vector<TRosterSlot*>{b, c, a}));

    // Clearing the slots takes every changed one out of the count.
    for (int i = 0; i < 3; ++i)
        AddSlot("D", 4, At(2026, 3, 3, 9 + i), At(2026, 3, 3, 10 + i))->SetIsChanged(i != 1);
    // Of the three slots only the first and the last are marked, so Clear has to handle marked and
    // unmarked slots together. It also reports the three to the handler, which brings the freed
    // ones to six.
    EXPECT_EQ(chart.GetChangeCount(), 2);
    chart.GetSlots()->Clear();
    EXPECT_EQ(chart.GetChangeCount(), 0);
    EXPECT_EQ(freed.size(), 6u);
}

// A slot is invalid when it overlaps another in its row or reaches outside the roster's begin and
// end. Both slots of an overlap turn invalid, and row 0 gets no exception.
TEST_F(RosterModelTest, ValidityColoursSlots) {
    chart.SetDTBegin(At(2026, 3, 2, 8));
    chart.SetDTEnd(At(2026, 3, 6, 18));
    struct SlotData {
        int id;
        TDateTime begin;
        TDateTime end;
    };
    struct Case {
        const char* what;
        std::vector<SlotData> slots;
        std::vector<bool> valid;
    };
    const Case cases[] = {
        {"one minute of overlap in one row",
         {{1, At(2026, 3, 2, 9), At(2026, 3, 2, 12)}, {1, At(2026, 3, 2, 11, 59), At(2026, 3, 2, 14)}},
         {false, false}},
        {"touching in one row",
         {{1, At(2026, 3, 2, 9), At(2026, 3, 2, 12)}, {1, At(2026, 3, 2, 12), At(2026, 3, 2, 14)}},
         {true, true}},
        {"overlapping in different rows",
         {{1, At(2026, 3, 2, 9), At(2026, 3, 2, 12)}, {2, At(2026, 3, 2, 10), At(2026, 3, 2, 14)}},
         {true, true}},
        {"overlapping unallocated slots (row 0)",
         {{0, At(2026, 3, 2, 9), At(2026, 3, 2, 12)}, {0, At(2026, 3, 2, 10), At(2026, 3, 2, 14)}},
         {false, false}},
        {"at the roster's begin, a minute before it, a minute after its end",
         {{1, At(2026, 3, 2, 8), At(2026, 3, 2, 9)},
          {2, At(2026, 3, 2, 7, 59), At(2026, 3, 2, 9)},
          {3, At(2026, 3, 6, 17), At(2026, 3, 6, 18, 1)}},
         {true, false, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<TRosterSlot*> slots;
        // Id 0 goes in with an empty name, which places the slot in row 0 as unallocated.
        for (const auto& given : c.slots)
            slots.push_back(AddSlot(given.id == 0 ? "" : "R" + std::to_string(given.id), given.id,
                                    given.begin, given.end));
        // Checked only after the whole case is in, because a later slot can make an earlier one
        // invalid.
        for (std::size_t i = 0; i < slots.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(slots[i]->GetValid(), c.valid[i]);
            EXPECT_EQ(slots[i]->GetColor(), c.valid[i] ? clNavy : clMaroon);
            EXPECT_EQ(slots[i]->GetSelectedColor(), c.valid[i] ? clBlue : clRed);
        }
        // Without this the slots of one case would overlap those of the next, as the cases use the
        // same ids and hours.
        chart.GetSlots()->Clear();
    }
}

TEST_F(RosterModelTest, LimitHoursMakeCrossingSlotsInvalid) {
    // The roster reaches well past both slots, so only the limit hours can make a difference in
    // the checks below.
    chart.SetDTBegin(At(2026, 3, 1));
    chart.SetDTEnd(At(2026, 3, 9));
    TRosterSlot* inside = AddSlot("A", 1, At(2026, 3, 2, 9), At(2026, 3, 2, 17));
    TRosterSlot* overnight = AddSlot("B", 2, At(2026, 3, 2, 16), At(2026, 3, 3, 9));
    EXPECT_TRUE(inside->GetValid());
    EXPECT_TRUE(overnight->GetValid());
    // The limits have no effect until SetLimitHours turns them on. The overnight slot, 16:00 to
    // 09:00 the next day, is valid before that and then fails because it runs through the closed
    // hours.
    chart.SetLimitHoursBegin(EncodeTime(8, 0, 0, 0));
    chart.SetLimitHoursEnd(EncodeTime(17, 0, 0, 0));
    chart.SetLimitHours(true);
    EXPECT_TRUE(inside->GetValid()); // ending exactly at 17:00 is inside by the tolerant test
    EXPECT_FALSE(overnight->GetValid());
}

// While the lock is held, GetValid gives the last computed answer, which may not fit the present
// times. Only the EndUpdate matching the first BeginUpdate works it out again.
TEST_F(RosterModelTest, UpdateLockDefersValidity) {
    chart.SetDTBegin(At(2026, 3, 1));
    TRosterSlot* a = AddSlot("A", 1, At(2026, 3, 2, 9), At(2026, 3, 2, 12));
    EXPECT_TRUE(a->GetValid());
    chart.BeginUpdate();
    chart.BeginUpdate();
    TRosterSlot* b = AddSlot("A", 1, At(2026, 3, 2, 10), At(2026, 3, 2, 11));
    EXPECT_TRUE(a->GetValid());
    EXPECT_FALSE(b->GetValid()); // not computed yet: a new slot starts invalid
    chart.EndUpdate();
    EXPECT_TRUE(chart.IsUpdating());
    // Moves b away from a before the lock ends, so the overlap is never counted. The begin is now
    // past b's 11:00 end, which is pushed along to keep the minimum length.
    b->SetDTBegin(At(2026, 3, 2, 13));
    EXPECT_TRUE(a->GetValid());
    chart.EndUpdate();
    EXPECT_FALSE(chart.IsUpdating());
    EXPECT_TRUE(a->GetValid());
    EXPECT_TRUE(b->GetValid());
    chart.EndUpdate(); // one too many: stays at zero
    // Shows that the extra EndUpdate left the count at 0. Had it gone to -1, this BeginUpdate
    // would only bring it back to 0 and the chart would not be updating.
    chart.BeginUpdate();
    EXPECT_TRUE(chart.IsUpdating());
    chart.EndUpdate();
    EXPECT_FALSE(chart.IsUpdating());
}

// Selecting brings the shape to the front and then takes the focus; deselecting sends it back and
// leaves the focus alone. Selecting a slot that is already selected does nothing, so the log holds
// one pair of calls for two.
TEST_F(RosterModelTest, SelectionOrdersShapesAndTakesFocus) {
    TRosterSlot* a = AddSlot("A", 1, At(2026, 3, 2, 9), At(2026, 3, 2, 12));
    TRosterSlot* b = AddSlot("B", 2, At(2026, 3, 2, 9), At(2026, 3, 2, 12));
    chart.calls.clear();
    a->SetSelected(true);
    a->SetSelected(true);
    EXPECT_EQ(chart.calls, (std::vector<std::string>{"front", "focus"}));
    chart.SelectAll();
    EXPECT_TRUE(b->GetSelected());
    chart.calls.clear();
    chart.DeselectAll();
    EXPECT_FALSE(a->GetSelected());
    EXPECT_FALSE(b->GetSelected());
    EXPECT_EQ(chart.calls, (std::vector<std::string>{"back", "back"}));
}

TEST_F(RosterModelTest, Units) {
    TRosterUnit* unit = chart.GetUnits()->Add();
    EXPECT_EQ(unit->GetDisplayName(), "TRosterUnit");
    EXPECT_EQ(unit->GetCaptionAlignment(), rucaCenter);
    EXPECT_EQ(unit->GetCaptionLocation(), ruclBottom);
    EXPECT_EQ(unit->GetColor(), clBlack);
    EXPECT_EQ(unit->GetMinutes(), 1.0);
    EXPECT_TRUE(unit->GetVisible());
    unit->SetName("1 Hour");
    EXPECT_EQ(unit->GetDisplayName(), "1 Hour");
    unit->SetMinutes(0.5);
    // Half a minute is below the smallest unit, so the value stays at 1.
    EXPECT_EQ(unit->GetMinutes(), 1.0);
    unit->SetMinutes(60);
    unit->SetMarkZoomFactors({rzfMinute5, rzfMinute10});
    unit->SetCaptionZoomFactors({rzfMinute});
    // The chart starts at rzfMinute5, which is in the mark set but not in the caption set. The two
    // are decided separately, each by whether its set holds the current zoom.
    EXPECT_TRUE(unit->GetMarkShown());
    EXPECT_FALSE(unit->GetCaptionShown());
    struct Case {
        TRosterZoomFactor zoom;
        bool mark;
        bool caption;
    };
    const Case cases[] = {{rzfMinute, false, true}, {rzfMinute10, true, false}, {rzfHour, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.zoom);
        chart.SetZoomFactor(c.zoom);
        EXPECT_EQ(unit->GetMarkShown(), c.mark);
        EXPECT_EQ(unit->GetCaptionShown(), c.caption);
    }
    // At rzfMinute the caption would be shown, as the table above has it, so only the visibility
    // can hide it here.
    unit->SetVisible(false);
    chart.SetZoomFactor(rzfMinute);
    EXPECT_FALSE(unit->GetCaptionShown());
}

// A stored layout gives every property as text, so enumerations, sets, numbers and colours must
// all survive a round trip by name.
TEST_F(RosterModelTest, UnitsAreReadFromStoredLayoutTexts) {
    TRosterUnit* unit = chart.GetUnits()->Add();
    struct Property {
        const char* name;
        const char* text;
    };
    // The texts are compared with what is read back, so they must be in the form GetPropText
    // writes: sets in brackets without spaces, the colour as a plain number. 128 is clMaroon.
    const Property layout[] = {{"Name", "1 Day"},
                               {"Minutes", "1440"},
                               {"Format", "dddd d"},
                               {"CaptionAlignment", "rucaFill"},
                               {"CaptionLocation", "ruclTop"},
                               {"MarkZoomFactors", "[rzfMinute30,rzfHour]"},
                               {"CaptionZoomFactors", "[rzfHour]"},
                               {"Height", "12"},
                               {"Width", "2"},
                               {"Color", "128"},
                               {"Visible", "True"}};
    for (const auto& property : layout) {
        SCOPED_TRACE(property.name);
        SetPropText(unit, property.name, property.text);
        EXPECT_EQ(GetPropText(unit, property.name), property.text);
    }
    EXPECT_EQ(unit->GetMinutes(), 1440);
    EXPECT_EQ(unit->GetCaptionAlignment(), rucaFill);
    EXPECT_EQ(unit->GetMarkZoomFactors(), (TRosterZoomFactors{rzfMinute30, rzfHour}));
    EXPECT_EQ(unit->GetColor(), clMaroon);
    chart.SetZoomFactor(rzfHour);
    EXPECT_TRUE(unit->GetCaptionShown());
}

// Slots and units depend on the chart behind their collection, so their constructors throw when
// they are given a plain collection or none. The collections in turn refuse a null chart.
TEST_F(RosterModelTest, ConstructorsRefuseAWrongOwner) {
    struct Case {
        const char* expected;
        std::function<void()> create;
    };
    // Plain collections that can create the item classes but belong to no chart; calling Add on
    // them runs the item's constructor with the wrong kind of owner.
    TCollection plainSlots(TCollectionItemClass::Of<TRosterSlot>());
    TCollection plainUnits(TCollectionItemClass::Of<TRosterUnit>());
    const Case cases[] = {
        {"TRosterSlot.Create needs a valid TRosterSlots parameter", [&] { plainSlots.Add(); }},
        {"TRosterSlot.Create needs a valid TRosterSlots parameter", [&] { new TRosterSlot(nullptr); }},
        {"TRosterUnit.Create needs a valid TRosterUnits parameter", [&] { plainUnits.Add(); }},
        {"TRosterSlots.Create needs a valid TRoster parameter", [&] { TRosterSlots slots(nullptr); }},
        {"TRosterUnits.Create needs a valid TRoster parameter", [&] { TRosterUnits units(nullptr); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        // A try block rather than EXPECT_THROW, because the message is compared too. The failure
        // line is reached only when nothing was thrown.
        try {
            c.create();
            ADD_FAILURE() << "created";
        } catch (const Exception& error) {
            EXPECT_EQ(error.GetMessage(), c.expected);
        }
    }
    // The item that failed to construct must not stay behind in the collection.
    EXPECT_EQ(plainSlots.GetCount(), 0);
    // A resource item accepts any collection.
    TCollection anyCollection(TCollectionItemClass::Of<TRosterResource>());
    EXPECT_NE(anyCollection.Add(), nullptr);
}

// Writing the resources copies the items into the slot's own collection. The two slots never share
// one, so a later change to one slot's resources does not reach the other.
TEST_F(RosterModelTest, ResourcesAreCopiedWhenWritten) {
    TRosterSlot* a = AddSlot("A", 1, At(2026, 3, 2, 9), At(2026, 3, 2, 12));
    a->SetResource(1, "Stand-in", 5);
    TRosterSlot* b = chart.GetSlots()->Add();
    b->SetResources(a->GetResources());
    EXPECT_NE(b->GetResources(), a->GetResources());
    EXPECT_EQ(b->GetResources()->GetItem(0)->GetName(), "A");
    EXPECT_EQ(b->GetResources()->GetItem(1)->GetId(), 5);
}

} // namespace
