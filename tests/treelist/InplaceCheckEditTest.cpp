// The check box editor on a container: the three states and the null styles as pixels, Space
// toggling on its release, the mouse press followed over the box, read-only editors, and the
// click that opens an immediate editor.
#include "treelist/InplaceCheckEdit.h"

#include "EditorFixture.h"
#include "platform/forms/WinApi.h"
#include "platform/graphics/Graphics.h"

#include <utility>

namespace {

class TTestCheckEdit : public TqmInplaceCheckEdit {
    TL_CLASS(TTestCheckEdit, TqmInplaceCheckEdit)
    using TqmInplaceCheckEdit::TqmInplaceCheckEdit;

    TqmShowNullFieldStyle NullStyle = nsGrayedChecked;
    bool Border3D = false;
    int Toggles = 0;
    std::vector<bool> ColumnMoves;

    int GetStateByText(const std::string& text) override { return text == "Y" ? 1 : text == "N" ? 0 : 2; }
    TqmShowNullFieldStyle GetShowNullFieldStyle() override { return NullStyle; }
    bool GetBorder3D() override { return Border3D; }
    void Toggle() override {
        ++Toggles;
        SetText(GetText() == "Y" ? "N" : "Y");
    }
    void MoveColumnFocus(bool toLeft) override { ColumnMoves.push_back(toLeft); }
};

class CheckEditTest : public EditorTest<TTestCheckEdit> {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        container->SetColor(clWhite);
    }
    // The pixel of the box's middle, where the check mark's middle column is.
    TColor Middle() {
        return Input::Pixel(editor, editor->GetClientWidth() / 2, editor->GetClientHeight() / 2);
    }
    // A pixel just inside the box's frame: the box's face.
    TColor Face() {
        return Input::Pixel(editor, editor->GetClientWidth() / 2 - 4, editor->GetClientHeight() / 2 - 4);
    }
};

} // namespace

TEST_F(CheckEditTest, StatesAndNullStylesAsPixels) {
    struct Case {
        const char* text;
        TqmShowNullFieldStyle style;
        TColor mark; // the middle of the box
        TColor face;
    };
    const TColor window = ColorToRGB(clWindow), face = ColorToRGB(clBtnFace);
    const TColor text = ColorToRGB(clWindowText), gray = ColorToRGB(clGrayText);
    const Case cases[] = {
        {"Y", nsGrayedChecked, text, window}, {"N", nsGrayedChecked, window, window},
        {"", nsGrayedChecked, gray, face}, // neither: grayed, checked in grey
        {"", nsInactive, face, face},         {"", nsUnchecked, window, window},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + "/" + std::to_string(c.style));
        container->EditingText = c.text;
        editor->NullStyle = c.style;
        Open(Rect(20, 20, 80, 38));
        EXPECT_EQ(Middle(), c.mark);
        EXPECT_EQ(Face(), c.face);
    }
    // The cell around the box has the check colour.
    EXPECT_EQ(Input::Pixel(editor, 2, 2), clWhite);
}

TEST_F(CheckEditTest, AThreeDBorderFillsTheSquareOfTheCellsHeight) {
    container->EditingText = "Y";
    container->SetColor(clAqua);
    // The box's extent along the middle row and column: what is not the cell's colour.
    const auto extent = [&] {
        int across = 0, down = 0;
        const int width = editor->GetClientWidth(), height = editor->GetClientHeight();
        for (int x = 0; x < width; ++x)
            across += Input::Pixel(editor, x, height / 2) != clAqua;
        for (int y = 0; y < height; ++y)
            down += Input::Pixel(editor, width / 2, y) != clAqua;
        return std::pair{across, down};
    };
    for (const auto& [border3D, side] : {std::pair{false, GetSystemMetrics(SM_CXMENUCHECK)}, std::pair{true, 26}}) {
        SCOPED_TRACE(border3D);
        editor->Border3D = border3D;
        Open(Rect(20, 20, 100, 48));
        ASSERT_EQ(editor->GetClientHeight(), 28);
        EXPECT_EQ(extent(), (std::pair{side, side}));
    }
}

TEST_F(CheckEditTest, SpaceTogglesOnItsReleaseOnly) {
    container->EditingText = "N";
    Open();
    Input::KeyDown(VK_SPACE);
    EXPECT_TRUE(editor->IsPressed());
    EXPECT_EQ(editor->Toggles, 0);
    EXPECT_EQ(Face(), ColorToRGB(clBtnFace)); // drawn pushed
    Input::KeyUp(VK_SPACE);
    EXPECT_FALSE(editor->IsPressed());
    EXPECT_EQ(editor->Toggles, 1);
    EXPECT_EQ(editor->GetText(), "Y");
    EXPECT_TRUE(container->KeysDown.empty());
    // The press went to the cell and opened the editor: the release toggles all the same.
    Input::KeyUp(VK_SPACE);
    EXPECT_EQ(editor->Toggles, 2);
    EXPECT_EQ(editor->GetText(), "N");
}

TEST_F(CheckEditTest, MouseTogglesOnAReleaseOverTheBox) {
    container->EditingText = "N";
    Open();
    Input::Press(editor, 10, 5);
    EXPECT_TRUE(editor->IsPressed());
    Input::Move(editor, editor->GetWidth() + 10, 5);
    EXPECT_FALSE(editor->IsPressed());
    Input::Release(editor, editor->GetWidth() + 10, 5);
    EXPECT_EQ(editor->Toggles, 0);
    EXPECT_FALSE(editor->IsTracking());
    Input::Press(editor, 10, 5);
    EXPECT_TRUE(editor->IsPressed());
    Input::Release(editor, 10, 5);
    EXPECT_EQ(editor->Toggles, 1);
}

TEST_F(CheckEditTest, ReadOnlyNeverToggles) {
    container->EditingText = "N";
    Open();
    editor->SetReadOnly(true);
    Input::Key(VK_SPACE);
    Input::Click(editor, 10, 5);
    editor->ActivateByClick();
    EXPECT_EQ(editor->Toggles, 0);
    EXPECT_EQ(editor->GetText(), "N");
    // The immediate editor's opening click toggles when writable.
    editor->SetReadOnly(false);
    editor->ActivateByClick();
    EXPECT_EQ(editor->GetText(), "Y");
}

TEST_F(CheckEditTest, ArrowsMoveTheColumnAndLeavingKeysGoToTheGrid) {
    Open();
    Input::Key(VK_LEFT);
    Input::Key(VK_RIGHT);
    Input::Key(VK_DOWN);
    EXPECT_EQ(editor->ColumnMoves, (std::vector<bool>{true, false}));
    EXPECT_EQ(container->KeysDown, std::vector<WORD>{VK_DOWN});
}
