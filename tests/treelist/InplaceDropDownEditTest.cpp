// The drop-down protocol on a container, with a small drop-down editor whose popup records what
// reaches it: the keys that open and close, Enter closing without reaching the grid, keys routed
// to the open popup, typing while dropped, the button's press and drag, the immediate popup, the
// popup's place inside the work area and the popup closed with the editor.
#include "treelist/InplaceDropDownEdit.h"

#include "EditorFixture.h"
#include "platform/forms/WinApi.h"
#include "platform/graphics/Graphics.h"

namespace {

// Logs key presses, characters and left button presses before handing each message to the
// inherited dispatch, so a test can tell what was routed to the popup and in which order.
class TRecordingPopup : public TqmInplacePopupControl {
    TL_CLASS(TRecordingPopup, TqmInplacePopupControl)
    using TqmInplacePopupControl::TqmInplacePopupControl;

    // The second value is the key or character code, but for a button press it is LParam, the
    // packed client position.
    std::vector<std::pair<UINT, WPARAM>> Received;

    void Dispatch(TMessage& message) override {
        if (message.Msg == WM_KEYDOWN || message.Msg == WM_CHAR || message.Msg == WM_LBUTTONDOWN)
            Received.emplace_back(message.Msg,
                                  message.Msg == WM_LBUTTONDOWN ? message.LParam : message.WParam);
        TqmInplacePopupControl::Dispatch(message);
    }
};

// A minimal drop-down editor: DropDown and CloseUp share the dropped-down flag, which makes a
// repeated open or close a no-op, and the fields record what the tests check afterwards.
class TTestDropDownEdit : public TqmInplaceDropDownEdit {
    TL_CLASS(TTestDropDownEdit, TqmInplaceDropDownEdit)
    using TqmInplaceDropDownEdit::TqmInplaceDropDownEdit;

    bool Immediate = false;
    std::string PopupValue = "chosen";
    std::vector<bool> CloseUps;
    std::vector<std::string> PopupTexts;
    TRecordingPopup* Popup = nullptr;
    TSize PopupSize{100, 60};

    bool GetImmediatePopup() override { return Immediate; }
    // The popup is created on the first opening and reused later, so Received keeps growing across
    // openings within a test.
    void DropDown() override {
        if (GetDroppedDown()) return;
        if (!Popup) {
            Popup = new TRecordingPopup(this);
            Popup->SetEditor(this);
            Popup->SetPopupMode(true);
        }
        SetPopupWindow(Popup);
        // The size is set before PlacePopup, because the place depends on it: a popup that goes
        // above the cell starts its own height higher.
        Popup->SetBounds(0, 0, PopupSize.cx, PopupSize.cy);
        PlacePopup(Popup);
        SetDroppedDown(true);
        ShowPopupWindow(Popup);
    }
    // A call while closed records nothing, so CloseUps holds one entry per real closing. DropDown
    // sets the flag only after creating Popup, so the guard also covers the use of Popup below.
    void CloseUp(bool accept) override {
        if (!GetDroppedDown()) return;
        CloseUps.push_back(accept);
        ShowWindow(Popup->GetHandle(), SW_HIDE);
        SetDroppedDown(false);
        // Cancelling leaves the text alone; accepting replaces it, for example "abc" with
        // "chosen".
        if (accept) SetText(PopupValue);
    }
    void PopupTextChanged(const std::string& text) override { PopupTexts.push_back(text); }
};

class DropDownEditTest : public EditorTest<TTestDropDownEdit> {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        container->EditingText = "abc";
    }
    // Popup is null until the first DropDown, hence the test before its handle is used.
    bool PopupShows() { return editor->Popup && IsWindowVisible(editor->Popup->GetHandle()); }
    TPoint ButtonCentre() {
        const TRect button = editor->GetButtonRect();
        return Point((button.Left + button.Right) / 2, (button.Top + button.Bottom) / 2);
    }
};

} // namespace

TEST_F(DropDownEditTest, KeysOpenAndCloseThePopup) {
    Open();
    struct Case {
        WORD key;
        TShiftState shift;
        bool opens;           // from closed
        bool closesAccepting; // from open
    };
    const Case cases[] = {
        {VK_F4, {}, true, true},
        {VK_DOWN, {ssAlt}, true, true},
        {VK_UP, {ssAlt}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // Cleared for each key, so the check below sees exactly the one closing of this round.
        editor->CloseUps.clear();
        Input::Key(c.key, c.shift);
        EXPECT_TRUE(PopupShows());
        EXPECT_TRUE(editor->GetDroppedDown());
        Input::Key(c.key, c.shift);
        EXPECT_FALSE(PopupShows());
        EXPECT_EQ(editor->CloseUps, std::vector<bool>{true});
    }
    // Alt+F4 is no drop-down key; nothing reached the grid.
    Input::Key(VK_F4, {ssAlt});
    EXPECT_FALSE(editor->GetDroppedDown());
    EXPECT_TRUE(container->KeysDown.empty());
}

TEST_F(DropDownEditTest, EnterAcceptsAndEscCancelsWithoutReachingTheGrid) {
    Open();
    Input::Key(VK_F4);
    Input::Key(VK_RETURN);
    EXPECT_EQ(editor->CloseUps, std::vector<bool>{true});
    EXPECT_EQ(editor->GetText(), "chosen");
    EXPECT_TRUE(container->KeysDown.empty());
    // Popup can still be read here because closing only hides it.
    EXPECT_TRUE(editor->Popup->Received.empty()); // no character either

    // The accepted value is put back to "abc" first, so that an Esc that wrongly accepted would
    // show as "chosen". CloseUps is not cleared and therefore lists both closings.
    editor->SetText("abc");
    Input::Key(VK_F4);
    Input::Key(VK_ESCAPE);
    EXPECT_EQ(editor->CloseUps, (std::vector<bool>{true, false}));
    EXPECT_EQ(editor->GetText(), "abc");
    EXPECT_TRUE(container->KeysDown.empty());

    // Closed, Enter and Esc go to the grid as always.
    Input::Key(VK_RETURN);
    EXPECT_EQ(container->KeysDown, std::vector<WORD>{VK_RETURN});
}

TEST_F(DropDownEditTest, OpenPopupGetsTheKeysAndCharacters) {
    Open();
    Input::Key(VK_F4);
    Input::Key(VK_DOWN);
    Input::Type("x");
    EXPECT_EQ(editor->GetText(), "abc");
    // Down produces no character, while typing "x" gives a key press with the virtual key 'X' and
    // then the character 'x'. The F4 that opened the popup is not in the list.
    const std::vector<std::pair<UINT, WPARAM>> expected{
        {WM_KEYDOWN, VK_DOWN}, {WM_KEYDOWN, 'X'}, {WM_CHAR, 'x'}};
    EXPECT_EQ(editor->Popup->Received, expected);
    EXPECT_TRUE(container->KeysDown.empty());
}

TEST_F(DropDownEditTest, TypingWhileDroppedEditsTheTextAndTellsThePopup) {
    editor->SetTypeWhileDropped(true);
    Open();
    // End is sent while the popup is still closed, so it moves the caret behind "abc" and is not
    // among the keys the popup receives.
    Input::Key(VK_END);
    Input::Key(VK_F4);
    Input::Type("d");
    Input::Key(VK_BACK);
    Input::Key(VK_DOWN);
    Input::Key(VK_TAB); // dropped: neither the popup nor the grid sees it
    EXPECT_EQ(editor->GetText(), "abc");
    ASSERT_FALSE(editor->PopupTexts.empty());
    EXPECT_EQ(editor->PopupTexts.front(), "abcd");
    EXPECT_EQ(editor->PopupTexts.back(), "abc");
    // The "d" and Backspace edited the text, "abc" to "abcd" and back, so of these keys only Down
    // is passed on.
    const std::vector<std::pair<UINT, WPARAM>> expected{{WM_KEYDOWN, VK_DOWN}};
    EXPECT_EQ(editor->Popup->Received, expected);
    EXPECT_TRUE(container->KeysDown.empty());
    EXPECT_TRUE(editor->GetDroppedDown());
}

TEST_F(DropDownEditTest, ButtonPressOpensSecondPressCloses) {
    Open();
    const TPoint centre = ButtonCentre();
    Input::Press(editor, centre.X, centre.Y);
    EXPECT_TRUE(PopupShows());
    EXPECT_TRUE(editor->IsPressed());
    Input::Release(editor, centre.X, centre.Y);
    EXPECT_FALSE(editor->IsTracking());
    EXPECT_TRUE(PopupShows());
    // The press closes without accepting, and the release that follows must not open the popup
    // again.
    Input::Click(editor, centre.X, centre.Y);
    EXPECT_FALSE(PopupShows());
    EXPECT_EQ(editor->CloseUps, std::vector<bool>{false});
    // The text part is no button.
    Input::Click(editor, 5, 5);
    EXPECT_FALSE(editor->GetDroppedDown());
}

TEST_F(DropDownEditTest, PressDraggedIntoThePopupPressesThere) {
    Open();
    const TPoint centre = ButtonCentre();
    Input::Press(editor, centre.X, centre.Y);
    ASSERT_TRUE(PopupShows());
    // Still over the editor: only the button follows.
    Input::Move(editor, 5, 5);
    EXPECT_FALSE(editor->IsPressed());
    EXPECT_TRUE(editor->Popup->Received.empty());
    // Into the popup (10, 20 of its client area).
    const TPoint inPopup = editor->ScreenToClient(editor->Popup->ClientToScreen(Point(10, 20)));
    // The move is given in editor coordinates, so the popup point went through the screen and may
    // lie outside the editor. It ends the button's tracking and arrives in the popup as a press.
    Input::Move(editor, inPopup.X, inPopup.Y);
    EXPECT_FALSE(editor->IsTracking());
    ASSERT_EQ(editor->Popup->Received.size(), 1u);
    // The position is packed with x in the low word and y in the high word: 20 * 65536 + 10 =
    // 1310730.
    EXPECT_EQ(editor->Popup->Received[0], (std::pair<UINT, WPARAM>{WM_LBUTTONDOWN, MAKELPARAM(10, 20)}));
}

TEST_F(DropDownEditTest, ImmediatePopupOpensOnceTheEditorShows) {
    editor->Immediate = true;
    Open();
    EXPECT_TRUE(PopupShows());
    // Hiding the editor closes its popup.
    editor->HideEdit();
    // Pending messages are processed before the checks, so a closing that depends on a posted
    // message is counted too.
    Input::ProcessMessages();
    EXPECT_FALSE(PopupShows());
    EXPECT_FALSE(editor->GetDroppedDown());
}

TEST_F(DropDownEditTest, PopupStaysInsideTheWorkArea) {
    TRect area;
    SystemParametersInfo(SPI_GETWORKAREA, 0, &area, 0);
    // The form fills the work area so that cells can be placed right at its edges.
    form->SetBounds(area.Left, area.Top, area.Width(), area.Height());
    Input::ProcessMessages();
    const TPoint origin = container->ClientToScreen(Point(0, 0));
    const int w = 100, h = 60;
    struct Case {
        const char* name;
        TRect cell; // container coordinates
        int x, y;   // expected popup origin in screen coordinates, from the cell's screen rect
    };
    // The work area's edges in container coordinates. With area.Right 1920 and origin.X 10, right
    // is 1910: the second cell starts at screen x 1860, where a popup 100 wide would end at 1960,
    // so it is expected at 1820 instead.
    const int right = area.Right - origin.X, bottom = area.Bottom - origin.Y;
    editor->PopupSize = TSize{w, h};
    const Case cases[] = {
        {"below", Rect(20, 20, 140, 40), origin.X + 20, origin.Y + 40},
        {"right edge", Rect(right - 60, 20, right, 40), area.Right - w, origin.Y + 40},
        {"bottom edge", Rect(20, bottom - 30, 140, bottom - 10), origin.X + 20, origin.Y + bottom - 30 - h},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Open(c.cell);
        Input::Key(VK_F4);
        ASSERT_TRUE(PopupShows());
        EXPECT_EQ(editor->Popup->GetLeft(), c.x);
        EXPECT_EQ(editor->Popup->GetTop(), c.y);
        // The popup must be closed before the next case, since F4 on an open one would close it.
        Input::Key(VK_ESCAPE);
    }
}
