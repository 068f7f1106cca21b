// The chart's slot actions: texts, popup menu, shortcuts that follow the focus, enabling, what
// each does, the clipboard between two charts, damaged clipboard text, delete with its question
// answered yes and no, and slots freed while the chart still refers to them.
#include "RosterChartFixture.h"
#include "controls/Common.h"
#include "platform/classes/StringList.h"
#include "platform/forms/Clipboard.h"
#include "platform/stdctrls/ActnList.h"
#include "platform/stdctrls/Menus.h"

#include <sstream>

namespace {

// Drives the chart's slot actions by keyboard, popup menu, mouse and direct calls, then checks the
// slots, the selection, the change count and the clipboard. The fixture lays out three slots and
// answers message dialogs and popup menus from two variables, which a test sets before the step
// that opens one. Copied text is read back from the shared clipboard and split here into lines
// that must each end in CR LF. The last line end adds no empty entry, so one copied slot gives ten
// lines: a header and nine fields.
std::vector<std::string> ClipboardLines() {
    std::vector<std::string> lines;
    std::istringstream text(Clipboard()->GetAsText());
    for (std::string line; std::getline(text, line);) {
        EXPECT_TRUE(!line.empty() && line.back() == '\r') << line;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// The slot pointers are only borrowed. Once a test deletes or frees a slot, its pointer may still
// be compared with others but must not be used to reach the slot.
class RosterActionsTest : public RosterChartTest {
protected:
    void SetUp() override {
        // The base has to run first, since the lines below already use chart.
        RosterChartTest::SetUp();
        // The ids 4, 5 and 6 differ from each other and from the resource ids 1 to 3, so a value
        // that lands in the wrong field shows up in the copy and paste tests.
        chart->GetSlotStatus()->AddObject("Confirmed", IdToObject(4));
        chart->GetSlotType()->AddObject("Regular", IdToObject(5));
        chart->GetSlotReason()->AddObject("Training", IdToObject(6));
        a = AddSlot("Ann", 1, At(1, 9), At(1, 12));
        b = AddSlot("Ben", 2, At(1, 13), At(1, 16));
        c = AddSlot("Cid", 3, At(2, 9), At(2, 11));
        // Only b gets a second resource and a nonzero status, type and reason, which makes it the
        // slot that fills all nine copied fields.
        b->SetResource(1, "Cid", 3);
        b->SetResourceAllocationStatus(4);
        b->SetResourceAllocationType(5);
        b->SetStandInReasonType(6);
        // The keyboard tests need the chart focused, because most shortcuts exist only while it
        // is. Pending messages are run as well, so that the test body starts from a settled state.
        chart->SetFocus();
        Input::ProcessMessages();
    }
    TAction* Action(TRosterSlotAction action) const { return chart->GetSlotAction(action); }
    bool Enabled(TRosterSlotAction action) const {
        // Update runs first so that the enabled state reflects the present selection, clipboard
        // and visibility instead of an earlier refresh.
        Action(action)->Update();
        return Action(action)->GetEnabled();
    }

    // Message dialogs answer dialogAnswer; popup menus choose menuChoice.
    int dialogAnswer = mrYes;
    // A zero-based position in the popup menu, with separators counted: 6 is Delete and 8 is Align
    // All. The default of -1 matches no item.
    int menuChoice = -1;
    std::vector<std::string> dialogs;
    // Reads the variables when a dialog or menu opens, so a test may change them between steps. It
    // is declared after the members it uses, so it is destroyed before them. Requests of other
    // kinds are cancelled.
    TModalResponderScope responder{[this](TModalRequest& request) {
        if (request.Kind == mkMessageDialog) {
            dialogs.push_back(request.Text);
            return dialogAnswer;
        }
        return request.Kind == mkPopupMenu ? menuChoice : int(mrCancel);
    }};
    TRosterSlot* a = nullptr;
    TRosterSlot* b = nullptr;
    TRosterSlot* c = nullptr;
};

TEST_F(RosterActionsTest, ActionsAndThePopupMenuCarryTheirTexts) {
    struct Case {
        TRosterSlotAction Action;
        const char* Caption;
        const char* Hint;
    };
    const Case cases[] = {
        {rsaProperties, "&Properties", "Edit the selected slot(s)"},
        {rsaNew, "&New", "Create a new slot"},
        {rsaCut, "&Cut", "Cut the selected slot(s)"},
        {rsaCopy, "&Copy", "Copy the selected slot(s)"},
        {rsaPaste, "&Paste", "Paste the slot(s) on the clipboard"},
        {rsaDelete, "&Delete", "Delete the selected slot(s)"},
        {rsaAlignAll, "Align &All", "Make all selected slot begin and end times the same"},
        {rsaAlignBegin, "Align &Begin", "Make all selected slot begin times the same"},
        {rsaAlignDuration, "Align &Duration", "Make all selected slot durations the same"},
        {rsaAlignEnd, "Align &End", "Make all selected slot end times the same"},
        {rsaSelectAll, "&Select All", "Select all slots"},
        {rsaDeselectAll, "&Deselect All", "Deselect all slots"},
    };
    // The loop variable hides the fixture's slot c inside the body.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Caption);
        EXPECT_EQ(Action(c.Action)->GetCaption(), c.Caption);
        EXPECT_EQ(Action(c.Action)->GetHint(), c.Hint);
    }
    std::vector<std::string> items;
    TMenuItem* root = chart->GetRosterPopupMenu()->GetItems();
    for (int i = 0; i < root->GetCount(); ++i)
        items.push_back(root->GetItems(i)->GetCaption());
    // The order matters beyond this test: other tests pick items by position, so an item added or
    // moved here shifts their menuChoice values too.
    EXPECT_EQ(items,
              (std::vector<std::string>{"&Properties", "&New", "-", "&Cut", "&Copy", "&Paste", "&Delete", "-",
                                        "Align &All", "Align &Begin", "Align &Duration", "Align &End", "-",
                                        "&Select All", "&Deselect All"}));
    EXPECT_EQ(chart->GetPopupMenu(), chart->GetRosterPopupMenu());
}

TEST_F(RosterActionsTest, FocusGivesAndTakesTheShortcuts) {
    struct Case {
        TRosterSlotAction Action;
        const char* Focused;
        const char* Unfocused;
    };
    // Six of the listed actions lose their shortcut along with the focus. Select All and Deselect
    // All keep theirs, and Align All has none either way.
    const Case cases[] = {
        {rsaProperties, "F2", ""},
        {rsaNew, "Ins", ""},
        {rsaCut, "Ctrl+X", ""},
        {rsaCopy, "Ctrl+C", ""},
        {rsaPaste, "Ctrl+V", ""},
        {rsaDelete, "Ctrl+Del", ""},
        {rsaAlignAll, "", ""},
        {rsaSelectAll, "Ctrl+A", "Ctrl+A"},
        {rsaDeselectAll, "Ctrl+D", "Ctrl+D"},
    };
    auto* other = new TPanel(form);
    other->SetParent(form);
    other->SetAlign(alTop);
    // The panel serves as a second place for the focus to go, which takes it away from the chart.
    other->SetTabStop(true);
    ASSERT_TRUE(chart->Focused());
    for (const Case& c : cases)
        EXPECT_EQ(ShortCutToText(Action(c.Action)->GetShortCut()), c.Focused) << c.Focused;
    other->SetFocus();
    for (const Case& c : cases)
        EXPECT_EQ(ShortCutToText(Action(c.Action)->GetShortCut()), c.Unfocused) << c.Focused;
}

TEST_F(RosterActionsTest, EnablingFollowsTheSelection) {
    struct Case {
        int Selected;
        bool Properties, New, Copy, Delete, Align, SelectAll, DeselectAll;
    };
    // New and Select All need no selection. The edit, clipboard and delete actions need one slot,
    // and aligning needs two, since one slot is measured against another.
    const Case cases[] = {
        {0, false, true, false, false, false, true, false},
        {1, true, true, true, true, false, true, true},
        {2, true, true, true, true, true, true, true},
    };
    // Collected before the loop, where the name c stands for the case and no longer for the slot.
    TRosterSlot* slots[] = {a, b, c};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Selected);
        chart->DeselectAll();
        for (int i = 0; i < c.Selected; ++i)
            slots[i]->SetSelected(true);
        EXPECT_EQ(chart->SelectedCount(), c.Selected);
        EXPECT_EQ(Enabled(rsaProperties), c.Properties);
        EXPECT_EQ(Enabled(rsaNew), c.New);
        EXPECT_EQ(Enabled(rsaCopy), c.Copy);
        // Cut has no column of its own: it is expected to follow Copy.
        EXPECT_EQ(Enabled(rsaCut), c.Copy);
        EXPECT_EQ(Enabled(rsaDelete), c.Delete);
        EXPECT_EQ(Enabled(rsaAlignBegin), c.Align);
        EXPECT_EQ(Enabled(rsaSelectAll), c.SelectAll);
        EXPECT_EQ(Enabled(rsaDeselectAll), c.DeselectAll);
    }
    // The header counts only with its line end, so the bare word does not enable Paste.
    Clipboard()->SetAsText("RosterSlots");
    EXPECT_FALSE(Enabled(rsaPaste));
    Clipboard()->SetAsText("RosterSlots\r\n");
    EXPECT_TRUE(Enabled(rsaPaste));
    // New and Select All were enabled in all the cases above; hiding the chart is enough to
    // disable them.
    chart->Hide();
    EXPECT_FALSE(Enabled(rsaNew));
    EXPECT_FALSE(Enabled(rsaSelectAll));
}

TEST_F(RosterActionsTest, ShortcutsRunTheActions) {
    std::vector<TRosterSlot*> edited, created;
    chart->OnEditSelectedSlots = [&](TRosterSlot* slot) { edited.push_back(slot); };
    chart->OnSlotNew = [&](TRosterSlot* slot) { created.push_back(slot); };
    Input::Key('A', {ssCtrl});
    EXPECT_EQ(chart->SelectedCount(), 3);
    Input::Key('D', {ssCtrl});
    EXPECT_EQ(chart->SelectedCount(), 0);
    a->SetSelected(true);
    Input::Key(VK_F2);
    // The handler is called once for the whole selection, with a null slot rather than the
    // selected one.
    EXPECT_EQ(edited, std::vector<TRosterSlot*>{nullptr});
    Input::Key(VK_INSERT);
    ASSERT_EQ(created.size(), 1u);
    // A slot created by key starts in row 0 at the chart's begin time and has the default length.
    EXPECT_EQ(created[0]->GetRow(), 0);
    EXPECT_DOUBLE_EQ(created[0]->GetDTBegin(), chart->GetDTBegin());
    EXPECT_DOUBLE_EQ(created[0]->GetDTEnd(), chart->GetDTBegin() + chart->GetDefaultSlotLength());
    // The new slot stays unselected, so a is still the only selected slot when Ctrl+C follows: one
    // header and nine fields make ten lines.
    EXPECT_FALSE(created[0]->GetSelected());
    EXPECT_FALSE(created[0]->GetIsChanged());
    Input::Key('C', {ssCtrl});
    EXPECT_EQ(ClipboardLines().size(), 10u);
    const int count = chart->GetSlots()->GetCount();
    // Pasting moves the selection to the pasted slot. Ctrl+Del therefore removes just that one and
    // the count returns to its earlier value.
    Input::Key('V', {ssCtrl});
    EXPECT_EQ(chart->GetSlots()->GetCount(), count + 1);
    Input::Key(VK_DELETE, {ssCtrl});
    EXPECT_EQ(dialogs, std::vector<std::string>{"Are you sure you want to delete the selected slots ?"});
    EXPECT_EQ(chart->GetSlots()->GetCount(), count);
    // The deletion left nothing selected, so a is selected again to give Ctrl+X something to cut.
    a->SetSelected(true);
    Input::Key('X', {ssCtrl});
    EXPECT_EQ(chart->GetSlots()->GetCount(), count - 1);
}

TEST_F(RosterActionsTest, CopyWritesNineLinesPerSlotLastFirstAndPasteAddsThemBack) {
    a->SetSelected(true);
    b->SetSelected(true);
    c->SetSelected(true);
    chart->CopySelectedSlots(false);
    const std::vector<std::string> lines = ClipboardLines();
    // One header line and three slots of nine lines each: 1 + 3 * 9 = 28.
    ASSERT_EQ(lines.size(), 28u);
    EXPECT_EQ(lines[0], "RosterSlots");
    // The fields are begin, end, id and name of the first resource, status, type, id and name of
    // the second resource, and reason. For c, without a second resource, that pair is written as
    // "0" and an empty line.
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.begin() + 10),
              (std::vector<std::string>{DateTimeToStr(At(2, 9)), DateTimeToStr(At(2, 11)), "3", "Cid", "0",
                                        "0", "0", "", "0"}));
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 10, lines.begin() + 19),
              (std::vector<std::string>{DateTimeToStr(At(1, 13)), DateTimeToStr(At(1, 16)), "2", "Ben", "4",
                                        "5", "3", "Cid", "6"}));

    const int changes = chart->GetChangeCount();
    chart->PasteSlots();
    ASSERT_EQ(chart->GetSlots()->GetCount(), 6);
    EXPECT_EQ(chart->GetChangeCount(), changes + 3);
    EXPECT_EQ(chart->SelectedCount(), 3);
    TRosterSlot* pasted[] = {chart->GetSlots()->GetItem(3), chart->GetSlots()->GetItem(4),
                             chart->GetSlots()->GetItem(5)};
    // Pasting adds slots in clipboard order, and the copy wrote the last slot first, so the new
    // ones at indexes 3 to 5 match c, b and a.
    TRosterSlot* originals[] = {c, b, a};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_DOUBLE_EQ(pasted[i]->GetDTBegin(), originals[i]->GetDTBegin());
        EXPECT_DOUBLE_EQ(pasted[i]->GetDTEnd(), originals[i]->GetDTEnd());
        EXPECT_EQ(pasted[i]->GetRow(), originals[i]->GetRow());
        EXPECT_TRUE(pasted[i]->GetSelected());
        EXPECT_TRUE(pasted[i]->GetIsChanged());
        EXPECT_FALSE(originals[i]->GetSelected());
    }
    EXPECT_EQ(pasted[1]->GetResources()->GetItem(1)->GetName(), "Cid");
    EXPECT_EQ(pasted[1]->GetResourceAllocationStatus(), 4);
    EXPECT_EQ(pasted[1]->GetResourceAllocationType(), 5);
    EXPECT_EQ(pasted[1]->GetStandInReasonType(), 6);
}

TEST_F(RosterActionsTest, PasteIntoAnotherChartKeepsOnlyWhatThatChartKnows) {
    auto* other = new TRoster(form);
    other->SetParent(form);
    other->SetAlign(alBottom);
    // The other chart knows only status 4 and resource 2. Type 5, reason 6 and resource 3 are left
    // out on purpose, so that their ids find no match.
    other->GetSlotStatus()->AddObject("Confirmed", IdToObject(4));
    other->AddResourceRow("Ben (other chart)", 2);
    b->SetSelected(true);
    c->SetSelected(true);
    chart->CopySelectedSlots(false);
    other->PasteSlots();
    ASSERT_EQ(other->GetSlots()->GetCount(), 2);
    // c was copied first, so it comes first here as well.
    TRosterSlot* pastedC = other->GetSlots()->GetItem(0);
    TRosterSlot* pastedB = other->GetSlots()->GetItem(1);
    // Cid is no resource of the other chart: the slot lands unallocated in row 0.
    EXPECT_EQ(pastedC->GetRow(), 0);
    EXPECT_EQ(pastedC->GetResources()->GetItem(0)->GetId(), 0);
    EXPECT_EQ(pastedC->GetResources()->GetItem(0)->GetName(), "");
    // Ben is, under the other chart's name; the unknown type and reason become none.
    EXPECT_EQ(pastedB->GetResources()->GetItem(0)->GetName(), "Ben (other chart)");
    EXPECT_EQ(pastedB->GetRow(), 1);
    EXPECT_EQ(pastedB->GetResourceAllocationStatus(), 4);
    EXPECT_EQ(pastedB->GetResourceAllocationType(), 0);
    EXPECT_EQ(pastedB->GetStandInReasonType(), 0);
    EXPECT_EQ(pastedB->GetResources()->GetItem(1)->GetId(), 0);
    EXPECT_DOUBLE_EQ(pastedB->GetDTBegin(), At(1, 13));
}

TEST_F(RosterActionsTest, DamagedClipboardTextAddsNothingAndSaysWhy) {
    // A header and one complete record for Ann. Each case appends a broken second record, which
    // shows that the sound first one is not added either.
    const std::string good = "RosterSlots\r\n" + DateTimeToStr(At(3, 9)) + "\r\n" + DateTimeToStr(At(3, 10)) +
                             "\r\n1\r\nAnn\r\n0\r\n0\r\n0\r\n\r\n0\r\n";
    struct Case {
        const char* What;
        std::string Text;
        std::string Message;
    };
    // A line of megabytes is named by its head alone.
    const std::string longLine = "1" + std::string(5'000'000, '7');
    const Case cases[] = {
        {"date", good + "31/31/2026 25:00\r\n", "'31/31/2026 25:00' is not a valid date and time"},
        {"long line", good + longLine + "\r\n",
         "'" + longLine.substr(0, 60) + "...' is not a valid date and time"},
        {"number",
         good + DateTimeToStr(At(3, 9)) + "\r\n" + DateTimeToStr(At(3, 10)) + "\r\nseven\r\nAnn\r\n",
         "'seven' is not a valid integer value"},
    };
    a->SetSelected(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        Clipboard()->SetAsText(c.Text);
        // CanPaste accepts these texts because their header is intact; the damage is found only by
        // PasteSlots.
        ASSERT_TRUE(chart->CanPaste());
        try {
            chart->PasteSlots();
            ADD_FAILURE() << "no error";
        } catch (const EConvertError& error) {
            EXPECT_EQ(std::string(error.what()), c.Message);
        }
        // Neither the slots nor the selection may change when the paste fails, so the old
        // selection must not be cleared before the whole text has been read.
        EXPECT_EQ(chart->GetSlots()->GetCount(), 3);
        EXPECT_TRUE(a->GetSelected());
    }
    struct Short {
        const char* Text;
        bool CanPaste;
    };
    // The header is matched with its case and its line end. PasteSlots adds nothing and raises no
    // error for any of these texts, even the header with no records after it.
    for (const Short& s : {Short{"RosterSlots", false}, Short{"Roster", false},
                           Short{"rosterslots\r\n", false}, Short{"RosterSlots\r\n", true}}) {
        SCOPED_TRACE(s.Text);
        Clipboard()->SetAsText(s.Text);
        EXPECT_EQ(chart->CanPaste(), s.CanPaste);
        chart->PasteSlots();
        EXPECT_EQ(chart->GetSlots()->GetCount(), 3);
    }
}

TEST_F(RosterActionsTest, DeleteAsksFirstAndYesDeletes) {
    std::vector<TRosterSlot*> before, freed;
    chart->BeforeSlotDelete = [&](TRosterSlot* slot) { before.push_back(slot); };
    chart->OnSlotFree = [&](TRosterSlot* slot) { freed.push_back(slot); };
    a->SetSelected(true);
    c->SetSelected(true);
    // Marks one of the two slots as changed before the count is taken, so that deleting both
    // lowers the change count by exactly one.
    a->SetIsChanged(true);
    const int changes = chart->GetChangeCount();
    // Any answer but yes has to keep the slots, and each attempt asks anew: two refusals and one
    // yes make the three dialogs counted below.
    for (int answer : {int(mrNo), int(mrCancel)}) {
        dialogAnswer = answer;
        chart->DeleteSelectedSlots(true);
        EXPECT_EQ(chart->GetSlots()->GetCount(), 3);
    }
    dialogAnswer = mrYes;
    chart->DeleteSelectedSlots(true);
    EXPECT_EQ(dialogs.size(), 3u);
    // Deletion runs from the last slot to the first, so c is reported before a.
    EXPECT_EQ(before, (std::vector<TRosterSlot*>{c, a}));
    EXPECT_EQ(freed, (std::vector<TRosterSlot*>{c, a}));
    ASSERT_EQ(chart->GetSlots()->GetCount(), 1);
    EXPECT_EQ(chart->GetSlots()->GetItem(0), b);
    EXPECT_EQ(chart->GetChangeCount(), changes - 1);
    // The handlers refer to local vectors, while b lives on after the test body. Clearing them
    // keeps a later free of b from writing to vectors that are gone.
    chart->BeforeSlotDelete = nullptr;
    chart->OnSlotFree = nullptr;
}

TEST_F(RosterActionsTest, CutAnsweredNoLeavesTheSlotsOnTheChartAndTheClipboard) {
    a->SetSelected(true);
    dialogAnswer = mrNo;
    // A refused cut ends up as a plain copy: the text is on the clipboard and the slot stays on
    // the chart.
    chart->CopySelectedSlots(true);
    EXPECT_EQ(chart->GetSlots()->GetCount(), 3);
    EXPECT_EQ(ClipboardLines().size(), 10u);
}

TEST_F(RosterActionsTest, AlignMeasuresAgainstTheReferenceSlot) {
    struct Case {
        const char* Name;
        int MenuItem; // of the popup menu
        TDateTime Begin, End;
    };
    // c is the reference (09:00-11:00 on day 2); a is 09:00-12:00 on day 1.
    const Case cases[] = {
        {"all", 8, At(2, 9), At(2, 11)},
        {"begin", 9, At(2, 9), At(2, 12)},
        {"duration", 10, At(1, 9), At(1, 11)},
        {"end", 11, At(2, 8), At(2, 11)},
    };
    // The case is called k because the body needs the fixture's slot c.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Name);
        a->SetDTBegin(At(1, 9));
        a->SetDTEnd(At(1, 12));
        // Cleared in each round, so that the changed flag checked below can only come from this
        // alignment.
        a->SetIsChanged(false);
        chart->DeselectAll();
        a->SetSelected(true);
        c->SetSelected(true);
        // Right-clicking c makes it the reference though a comes first.
        menuChoice = k.MenuItem;
        clock.Advance(1000);
        Input::Click(Shape(c), 10, 10, mbRight);
        EXPECT_DOUBLE_EQ(a->GetDTBegin(), k.Begin);
        EXPECT_DOUBLE_EQ(a->GetDTEnd(), k.End);
        EXPECT_TRUE(a->GetIsChanged());
        EXPECT_DOUBLE_EQ(c->GetDTBegin(), At(2, 9));
    }
    // Without a reference the first selected slot is one.
    chart->SetAlignSlot(nullptr);
    // The "end" case left a at 08:00-11:00 on day 2 and c at 09:00, so c has to move for the two
    // begin times to agree.
    chart->AlignSelectedSlots(3);
    EXPECT_EQ(chart->GetAlignSlot(), a);
    EXPECT_DOUBLE_EQ(c->GetDTBegin(), a->GetDTBegin());
}

TEST_F(RosterActionsTest, FreedSlotsLeaveNoReferenceBehind) {
    // The align reference.
    chart->SetAlignSlot(c);
    c->Free();
    EXPECT_EQ(chart->GetAlignSlot(), nullptr);
    // A slot discarded by the application while it is being created.
    chart->OnSlotNew = [](TRosterSlot* slot) { slot->Free(); };
    const int count = chart->GetSlots()->GetCount();
    // NewSlot has to cope with its slot being gone when the handler returns.
    chart->NewSlot();
    EXPECT_EQ(chart->GetSlots()->GetCount(), count);
    // The pending Alt+drag slot.
    Input::Press(canvas, X(At(1, 18)), Y(1), mbLeft, {ssAlt});
    ASSERT_NE(canvas->GetCreatingSlot(), nullptr);
    canvas->GetCreatingSlot()->Free();
    EXPECT_EQ(canvas->GetCreatingSlot(), nullptr);
    // The mouse button is still down at this point, so the rest of the drag has to run without a
    // slot to stretch.
    Input::Move(canvas, X(At(1, 20)), Y(1), {ssAlt});
    Input::Release(canvas, X(At(1, 20)), Y(1), mbLeft, {ssAlt});
    // The slot whose drag the auto-scroll carries.
    clock.Advance(1000);
    a->SetSelected(true);
    Input::Press(Shape(a), 18, 10);
    // Dragging 20 pixels past the right edge of the canvas starts the auto-scroll.
    Input::Move(canvas, canvas->GetClientWidth() + 20, Shape(a)->GetTop() + 10);
    EXPECT_TRUE(chart->IsAutoScrolling());
    a->Free();
    EXPECT_FALSE(chart->IsAutoScrolling());
    // Lets time pass after the free, so that a scroll step still pending would have its chance to
    // touch the freed slot.
    clock.Advance(400);
    // The height is a plain number here because a is gone and its shape can no longer be asked for
    // it.
    Input::Release(canvas, canvas->GetClientWidth() + 20, 60);
}

TEST_F(RosterActionsTest, DeletingFromThePopupMenuOfASlotFreesItSafely) {
    menuChoice = 6; // Delete
    // Nothing was selected beforehand, so the right click itself has to select b. The click is
    // sent to the canvas because b is freed while the click is still being handled. The delete
    // question gets the default answer, yes.
    Input::Click(canvas, Shape(b)->GetLeft() + 10, Shape(b)->GetTop() + 10, mbRight);
    EXPECT_EQ(chart->GetSlots()->GetCount(), 2);
    for (int i = 0; i < chart->GetSlots()->GetCount(); ++i)
        EXPECT_NE(chart->GetSlots()->GetItem(i), b);
}

} // namespace
