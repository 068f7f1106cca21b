// The editor base: keys handed to the container, permission for changes, placement, the immediate
// editor's double click.
#include "EditorFixture.h"
#include "platform/forms/WinApi.h"
#include "platform/rtl/Locale.h"

#include <algorithm>

namespace {

// A plain editor that records what reaches its own handling.
class TPlainEditor : public TqmInplaceEdit {
    TL_CLASS(TPlainEditor, TqmInplaceEdit)
    explicit TPlainEditor(TComponent* owner) : TqmInplaceEdit(owner) {
        // The handlers take the key by reference but leave it unchanged, so recording a key does
        // not swallow it.
        OnKeyDown = [this](TObject*, WORD& key, TShiftState) { OwnKeys.push_back(key); };
        OnKeyPress = [this](TObject*, char& key) { OwnChars += key; };
    }
    // Kept in a plain field so that a test can read back the border the placement code set.
    int GetBorderStyle() override { return border; }
    void SetBorderStyle(int value) override { border = value; }
    void AfterShowEdit() override { ++AfterShows; }
    // Arrows, as an edit window wants them.
    void DefaultHandler(TMessage& message) override {
        // The base is not asked here, so the answer is exactly DLGC_WANTARROWS, with no claim on
        // Tab or on characters. Other messages go to the base, without which the editor would lose
        // its normal handling.
        if (message.Msg == WM_GETDLGCODE)
            message.Result = DLGC_WANTARROWS;
        else
            TqmInplaceEdit::DefaultHandler(message);
    }

    std::vector<WORD> OwnKeys;
    std::string OwnChars;
    int AfterShows = 0;
    int border = 0;
};

using PlainEditorTest = EditorTest<TPlainEditor>;

} // namespace

TEST_F(PlainEditorTest, MovingAndClosingKeysGoToTheContainerOnly) {
    container->Tabs = true;
    Open();
    // Insert stands here without Shift, as a plain key for the container; Shift+Insert is a change
    // of the text and belongs to the permission test below.
    const WORD keys[] = {VK_UP, VK_DOWN, VK_PRIOR, VK_NEXT, VK_RETURN, VK_ESCAPE, VK_TAB, VK_INSERT};
    for (WORD key : keys)
        Input::Key(key);
    // Comparing whole vectors checks the order too, and that each of the eight keys arrived
    // exactly once.
    EXPECT_EQ(container->KeysDown, std::vector<WORD>(std::begin(keys), std::end(keys)));
    EXPECT_TRUE(editor->OwnKeys.empty());
    EXPECT_EQ(editor->OwnChars, ""); // Enter, Esc and Tab typed no character
    // Keys the editor handles itself reach it, after the container's OnKeyDown.
    std::vector<WORD> containerEvents;
    // The lambda holds a reference to a local vector, so it must not be called after the test body
    // ends.
    container->OnKeyDown = [&](TObject* sender, WORD& key, TShiftState) {
        EXPECT_EQ(sender, container);
        containerEvents.push_back(key);
    };
    Input::Key(VK_LEFT);
    EXPECT_EQ(containerEvents, std::vector<WORD>{VK_LEFT});
    // OwnKeys has been collecting since Open, so a single VK_LEFT also proves that none of the
    // eight earlier keys leaked through.
    EXPECT_EQ(editor->OwnKeys, std::vector<WORD>{VK_LEFT});
}

TEST_F(PlainEditorTest, WithoutPermissionChangingKeysAndCharactersAreDropped) {
    // Set before Open, so the editor starts without permission.
    container->Modify = false;
    Open();
    Input::Key(VK_DELETE);
    Input::Key(VK_INSERT, {ssShift});
    Input::Key(VK_BACK);
    Input::Key('V', {ssCtrl});
    Input::Key('X', {ssCtrl});
    Input::Type("a");
    // Counted rather than tested for an empty vector: the codes of Backspace, V and X are not
    // judged here, and the check on OwnChars covers any character that the keys or the typed "a"
    // might have produced.
    EXPECT_EQ(std::count(editor->OwnKeys.begin(), editor->OwnKeys.end(), VK_DELETE), 0);
    EXPECT_EQ(std::count(editor->OwnKeys.begin(), editor->OwnKeys.end(), VK_INSERT), 0);
    EXPECT_EQ(editor->OwnChars, "");
    // Arrows still work.
    Input::Key(VK_RIGHT);
    EXPECT_EQ(editor->OwnKeys.back(), VK_RIGHT);
    // Permission changes while the same editor stays open, so the editor has to ask the container
    // at the time of typing and may not remember the answer from Open.
    container->Modify = true;
    Input::Type("a");
    EXPECT_EQ(editor->OwnChars, "a");
}

TEST_F(PlainEditorTest, RefusedCharacterBeepsOnceAndGoesNoFurther) {
    container->AcceptAll = false;
    Open();
    // The counter is read first and compared as a difference, so beeps from earlier input do not
    // matter.
    const int beeps = Input::BeepCount();
    Input::Type("q");
    EXPECT_EQ(Input::BeepCount(), beeps + 1);
    EXPECT_EQ(editor->OwnChars, "");
}

TEST_F(PlainEditorTest, KeysAreSwallowedWhileTheFocusedCellMovedAway) {
    Open();
    // Set after Open: the editor has to open normally first, and the cell moves away under it
    // afterwards.
    container->ColumnChanged = true;
    Input::Key(VK_DOWN);
    Input::Type("a");
    // With both checks the input is shown to be dropped on the two sides: the container gets no
    // Down and the editor no "a".
    EXPECT_TRUE(container->KeysDown.empty());
    EXPECT_EQ(editor->OwnChars, "");
}

TEST_F(PlainEditorTest, PlacementFocusesAndGrowsBySingleBorder) {
    struct Case {
        int border;
        TRect bounds;
    };
    // The cell is (20, 20, 140, 40). Without a border the editor takes it as it is; with border 1
    // it grows one pixel on each side, so 20 becomes 19, 140 becomes 141 and 40 becomes 41.
    for (const Case& c : {Case{0, Rect(20, 20, 140, 40)}, Case{1, Rect(19, 19, 141, 41)}}) {
        SCOPED_TRACE(c.border);
        container->BorderStyle = c.border;
        Open();
        EXPECT_EQ(editor->GetBoundsRect(), c.bounds);
        EXPECT_EQ(editor->GetBorderStyle(), c.border);
        EXPECT_TRUE(editor->GetShown());
        EXPECT_TRUE(editor->IsFocused());
        // Hidden at the end of the pass, so that the next Open shows the editor anew and has to
        // apply the other border.
        editor->HideEdit();
    }
    // An empty rectangle hides.
    Open();
    editor->SetEditBounds(Rect(0, 0, 0, 0));
    EXPECT_FALSE(editor->GetShown());
    EXPECT_FALSE(editor->GetVisible());
}

TEST_F(PlainEditorTest, AfterShowEditOnlyWhenFirstShownAndUnlocked) {
    Open();
    EXPECT_EQ(editor->AfterShows, 1);
    Open(Rect(20, 60, 140, 80)); // moved to another cell while shown
    EXPECT_EQ(editor->AfterShows, 1);
    // Without this the last Open would be one more move of a shown editor, which does not count
    // anyway, and the lock would go untested.
    editor->HideEdit();
    editor->LockPlacement();
    Open();
    editor->UnlockPlacement();
    // Read after unlocking, so it also shows that the call skipped under the lock is not made up
    // for later.
    EXPECT_EQ(editor->AfterShows, 1);
}

TEST_F(PlainEditorTest, ImmediateEditorTurnsAQuickSecondPressIntoADoubleClick) {
    struct Case {
        bool immediate;
        DWORD later;
        int doubleClicks;
    };
    // A press 100 ms after activation counts as the second half of a double click. One 10 ms past
    // the system's double-click time does not, and neither does a quick one when the container is
    // not immediate.
    const Case cases[] = {{true, 100, 1}, {true, GetDoubleClickTime() + 10, 0}, {false, 100, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.immediate << " " << c.later);
        container->Immediate = c.immediate;
        container->DoubleClicks = 0;
        Open();
        // The stamp comes from the test clock, the same one that is advanced next, so the distance
        // to the press is exactly c.later.
        editor->SetActivationTime(static_cast<DWORD>(clock.Clock().Ticks()));
        clock.Clock().Advance(c.later);
        Input::Click(editor, 5, 5);
        EXPECT_EQ(container->DoubleClicks, c.doubleClicks);
        // The press uses the stamp up in all three cases, double click or not, so a later press
        // cannot be paired with the same activation.
        EXPECT_EQ(editor->GetActivationTime(), 0u);
        // Puts a second between the click of this case and the next one.
        clock.Clock().Advance(1000);
    }
}

TEST(InplaceEditRoutines, DatesOfTextsAndTheStrictReading) {
    // Fixes today at 4 March 2026, which makes the fallback for an unreadable text predictable.
    Input::TTestClock clock(EncodeDate(2026, 3, 4));
    const TDateTime march12 = EncodeDate(2026, 3, 12);
    // "ddddd" is the locale's short date, so the text follows its order of day and month whatever
    // the machine's settings.
    const std::string slashed = FormatDateTime("ddddd", march12);
    std::string dotted = slashed;
    std::replace(dotted.begin(), dotted.end(), DateSeparator, '.');
    EXPECT_EQ(TextToDateOrToday(slashed), march12);
    EXPECT_EQ(TextToDateOrToday(dotted), march12);
    // The same text has two outcomes: this routine falls back to today, while the strict one below
    // raises.
    EXPECT_EQ(TextToDateOrToday("12/3x"), EncodeDate(2026, 3, 4));
    EXPECT_EQ(TextToDate(dotted), march12);
    EXPECT_THROW(TextToDate("12/3x"), EConvertError);
    EXPECT_THROW(TextToDate(""), EConvertError);
}
