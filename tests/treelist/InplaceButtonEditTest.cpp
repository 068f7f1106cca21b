// The button editor on a container: the button's picture, its click by mouse and by the click
// key, read-only editors, the editor without a button, and the press that opens the editor on a
// button shown in every row.
#include "treelist/InplaceButtonEdit.h"

#include "EditorFixture.h"
#include "platform/graphics/Graphics.h"

namespace {

class TTestButtonEdit : public TqmInplaceButtonEdit {
    TL_CLASS(TTestButtonEdit, TqmInplaceButtonEdit)
    using TqmInplaceButtonEdit::TqmInplaceButtonEdit;

    TqmEditButtonStyle Style = ebsEllipsis;
    bool ButtonOnly = false;
    bool ReadOnly = false;
    int Clicks = 0;
    std::vector<bool> ColumnMoves;

    TqmEditButtonStyle GetEditButtonStyle() override { return Style; }
    bool GetButtonOnly() override { return ButtonOnly; }
    bool GetReadOnly() override { return ReadOnly; }
    void DoButtonClick() override { ++Clicks; }
    void MoveColumnFocus(bool toLeft) override { ColumnMoves.push_back(toLeft); }
};

class ButtonEditTest : public EditorTest<TTestButtonEdit> {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        container->EditingText = "abc";
        container->SetColor(clWhite);
    }
    // The centre of the button in the editor's client coordinates.
    TPoint ButtonCentre() {
        const TRect button = editor->GetButtonRect();
        return Point((button.Left + button.Right) / 2, (button.Top + button.Bottom) / 2);
    }
};

} // namespace

TEST_F(ButtonEditTest, PaintsTheButtonStyleInTheRightEdge) {
    struct Case {
        TqmEditButtonStyle style;
        bool black; // the ellipsis' middle dot
    };
    for (const Case& c : {Case{ebsEllipsis, true}, Case{ebsDown, true}, Case{ebsSimple, false}}) {
        SCOPED_TRACE(static_cast<int>(c.style));
        editor->Style = c.style;
        Open();
        const int right = editor->GetClientWidth();
        if (c.style == ebsSimple) {
            // No strip: the text area reaches the edge.
            EXPECT_EQ(Input::Pixel(editor, right - 3, 5), clWhite);
            continue;
        }
        EXPECT_EQ(editor->GetButtonRect(), Rect(right - 16, 0, right, editor->GetClientHeight()));
        EXPECT_EQ(Input::Pixel(editor, right - 14, 3), ColorToRGB(clBtnFace));
        EXPECT_EQ(Input::Pixel(editor, right - 20, 5), clWhite);
        // The ellipsis' middle dot and the combo arrow's tip sit in the middle of the button.
        const TPoint centre = ButtonCentre();
        bool dark = false;
        for (int dx = -2; dx <= 1; ++dx)
            for (int dy = -2; dy <= 2; ++dy)
                dark = dark || Input::Pixel(editor, centre.X + dx, centre.Y + dy) == clBlack;
        EXPECT_EQ(dark, c.black);
    }
}

TEST_F(ButtonEditTest, ClicksOnReleaseOverTheButtonOnly) {
    Open();
    const TPoint centre = ButtonCentre();
    Input::Press(editor, centre.X, centre.Y);
    EXPECT_TRUE(editor->IsPressed());
    EXPECT_EQ(editor->Clicks, 0);
    Input::Release(editor, centre.X, centre.Y);
    EXPECT_EQ(editor->Clicks, 1);
    EXPECT_FALSE(editor->IsTracking());

    // Dragged off the button, the release does nothing; dragged back, the button is down again.
    Input::Press(editor, centre.X, centre.Y);
    Input::Move(editor, 5, 5);
    EXPECT_FALSE(editor->IsPressed());
    EXPECT_TRUE(editor->IsTracking());
    Input::Release(editor, 5, 5);
    EXPECT_EQ(editor->Clicks, 1);

    // A press on the text does not track.
    Input::Click(editor, 5, 5);
    EXPECT_FALSE(editor->IsTracking());
    EXPECT_EQ(editor->Clicks, 1);

    editor->ReadOnly = true;
    Input::Click(editor, centre.X, centre.Y);
    EXPECT_EQ(editor->Clicks, 1);
}

TEST_F(ButtonEditTest, ClickKeyClicksAndTypesNothing) {
    Open();
    Input::Key(VK_RETURN, {ssCtrl});
    EXPECT_EQ(editor->Clicks, 1);
    EXPECT_TRUE(container->KeysDown.empty());
    EXPECT_EQ(editor->GetText(), "abc");

    // Read-only: the key takes its ordinary way (Enter goes to the container).
    editor->ReadOnly = true;
    Input::Key(VK_RETURN, {ssCtrl});
    EXPECT_EQ(editor->Clicks, 1);
    EXPECT_EQ(container->KeysDown, std::vector<WORD>{VK_RETURN});

    // Without a button there is nothing to click.
    editor->ReadOnly = false;
    editor->Style = ebsSimple;
    Open();
    Input::Key(VK_RETURN, {ssCtrl});
    EXPECT_EQ(editor->Clicks, 1);
}

TEST_F(ButtonEditTest, WithoutButtonTheWholeWidthIsText) {
    editor->Style = ebsSimple;
    Open();
    const int right = editor->GetClientWidth();
    EXPECT_FALSE(editor->IsButtonHit(Point(right - 3, 5)));
    Input::Click(editor, right - 3, 5);
    EXPECT_FALSE(editor->IsTracking());
    Input::Key(VK_END);
    Input::Type("d");
    EXPECT_EQ(editor->GetText(), "abcd");
    EXPECT_EQ(editor->Clicks, 0);
}

TEST_F(ButtonEditTest, ButtonOnlyTakesNoTextAndMovesColumnsWithArrows) {
    editor->ButtonOnly = true;
    Open();
    EXPECT_TRUE(editor->IsButtonOnly());
    EXPECT_FALSE(editor->HasTextArea());
    EXPECT_EQ(editor->GetButtonRect(), editor->GetClientRect());
    Input::Type("x");
    EXPECT_EQ(editor->GetText(), "abc");
    Input::Key(VK_LEFT);
    Input::Key(VK_RIGHT);
    EXPECT_EQ(editor->ColumnMoves, (std::vector<bool>{true, false}));
    Input::Click(editor, 5, 5);
    EXPECT_EQ(editor->Clicks, 1);
}

TEST_F(ButtonEditTest, PressOnAButtonShownInEveryRowOpensAndPressesIt) {
    const TRect cell = Rect(20, 20, 140, 40);
    Open(cell);
    const TPoint onButton = Point(cell.Right - 5, cell.Top + 5); // container coordinates
    EXPECT_FALSE(editor->IsButtonAt(onButton.X, onButton.Y));    // buttons only in the edited row

    struct AlwaysContainer : TTestContainer {
        using TTestContainer::TTestContainer;
        bool IsShowButtonAlways() override { return true; }
    };
    auto* always = new AlwaysContainer(form);
    always->SetParent(form);
    always->SetBounds(0, 0, 400, 200);
    editor->SetContainer(always);
    editor->SetParent(always);
    always->EditingText = "abc";
    Open(cell);
    ASSERT_TRUE(editor->IsButtonAt(onButton.X, onButton.Y));
    EXPECT_FALSE(editor->IsButtonAt(cell.Left + 5, cell.Top + 5));
    // The press that opened the editor presses its button; its release clicks.
    editor->ActivateByMouseDown(onButton.X, onButton.Y);
    EXPECT_TRUE(editor->IsPressed());
    Input::Release(editor, onButton.X - editor->GetLeft(), onButton.Y - editor->GetTop());
    EXPECT_EQ(editor->Clicks, 1);
}
