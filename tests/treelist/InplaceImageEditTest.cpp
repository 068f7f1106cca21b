// The image editor on a container: the value's image and description as pixels and text, stepping
// through the values with keys, the drop-down list of every value with its image, choosing in
// it, and an editor without values.
#include "treelist/InplaceImageEdit.h"

#include "EditorFixture.h"
#include "platform/classes/StringList.h"
#include "platform/forms/WinApi.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/ImgList.h"

#include <memory>

namespace {

// In the order of the values r, g and b, so the colour of a pixel tells the index of the image
// drawn.
const TColor ImageColors[] = {clRed, clLime, clBlue};

// An image editor with its lists and switches in public fields. The overrides read them at the
// time of the call, so a test can change them on an editor that already exists.
class TTestImageEdit : public TqmInplaceImageEdit {
    TL_CLASS(TTestImageEdit, TqmInplaceImageEdit)
    explicit TTestImageEdit(TComponent* owner)
        : TqmInplaceImageEdit(owner), Values(new TStringList), Descriptions(new TStringList),
          Indexes(new TStringList) {
        Values->SetText("r\ng\nb\n");
        Descriptions->SetText("Red\nGreen\nBlue\n");
        Images = new TImageList(this);
        Images->SetWidth(16);
        Images->SetHeight(16);
        for (TColor color : ImageColors) {
            std::unique_ptr<TBitmap, TObjectFree> image(new TBitmap);
            image->SetSize(16, 16);
            image->GetCanvas()->GetBrush()->SetColor(color);
            image->GetCanvas()->FillRect(Rect(0, 0, 16, 16));
            // Added without a mask, so the whole 16 by 16 square is one solid colour and any pixel
            // inside it will do for a check.
            Images->Add(image.get(), nullptr);
        }
    }

    std::unique_ptr<TStringList, TObjectFree> Values, Descriptions, Indexes;
    TImageList* Images = nullptr;
    bool Incremental = false;
    bool ShowDescription = true;
    // One entry per closing of the list: the value and whether it was accepted.
    std::vector<std::pair<std::string, bool>> CloseUps;

    TStrings* GetValues() override { return Values.get(); }
    TStrings* GetDescriptions() override { return Descriptions.get(); }
    TStrings* GetImageIndexes() override { return Indexes.get(); }
    TCustomImageList* GetImages() override { return Images; }
    bool GetIncremental() override { return Incremental; }
    bool GetShowDescription() override { return ShowDescription; }
    void GetIndexesByValue(const std::string& value, int& image, int& description) override {
        // A text that is not a value gives -1 for both.
        image = description = Values->IndexOf(value);
    }
    // Records and leaves value and accept as they came, so the editor's own decision stands.
    void DoCloseUp(std::string& value, bool& accept) override { CloseUps.emplace_back(value, accept); }
};

class ImageEditTest : public EditorTest<TTestImageEdit> {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        // White differs from the three image colours, so a pixel beside an image cannot be
        // mistaken for one.
        container->SetColor(clWhite);
        // The middle value, index 1, leaves a step in both directions.
        container->EditingText = "g";
    }
    TqmPopupImageListBox* List() { return editor->GetListBox(); }
    // The order matters: GetHandle creates the window when there is none, so the first test keeps
    // a mere question from creating the list's window.
    bool ListShows() { return List()->HandleAllocated() && IsWindowVisible(List()->GetHandle()); }
};

} // namespace

TEST_F(ImageEditTest, ShowsTheValuesImageBesideItsDescription) {
    Open(Rect(20, 20, 160, 40));
    EXPECT_EQ(Input::Pixel(editor, 8, 9), clLime);
    // The description in the window text colour after the image, the button at the right.
    bool text = false;
    // Searched from x = 19, to the right of the image, because the place of the letters depends on
    // the font.
    for (int x = 19; x < 60 && !text; ++x)
        for (int y = 3; y < 16 && !text; ++y)
            text = Input::Pixel(editor, x, y) == TColor(ColorToRGB(clWindowText));
    EXPECT_TRUE(text);
    EXPECT_EQ(Input::Pixel(editor, editor->GetClientWidth() - 14, 3), ColorToRGB(clBtnFace));

    // Without the description the image is centred.
    editor->ShowDescription = false;
    container->EditingText = "b";
    Open(Rect(20, 20, 160, 40));
    // The left edge of a centred image 16 pixels wide: a client width of 140 would give (140 - 16)
    // / 2 = 62. The pixel there is the image's first column, while x = 8, where the image stood
    // before, is background again.
    const int middle = (editor->GetClientWidth() - 16) / 2;
    EXPECT_EQ(Input::Pixel(editor, middle, 9), clBlue);
    EXPECT_EQ(Input::Pixel(editor, 8, 9), clWhite);
}

TEST_F(ImageEditTest, IncrementalKeysStepThroughTheValues) {
    editor->Incremental = true;
    Open();
    struct Step {
        WORD key;
        const char* value;
    };
    // Starts at "g", index 1. Right goes to 2 and Down stays there; Left and Up go back to 1 and
    // 0, and the second Up stays at 0. End, Home and Page Down then jump to 2, 0 and 2.
    const Step steps[] = {
        {VK_RIGHT, "b"}, {VK_DOWN, "b"}, // stays on the last
        {VK_LEFT, "g"},  {VK_UP, "r"},   {VK_UP, "r"}, {VK_END, "b"}, {VK_HOME, "r"}, {VK_NEXT, "b"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.key);
        Input::Key(step.key);
        EXPECT_EQ(editor->GetText(), step.value);
    }
    // Also holds for the two keys that changed nothing at the ends: they are used up and do not
    // move the grid.
    EXPECT_TRUE(container->KeysDown.empty());
    // A text that is not a value steps to the first one.
    editor->SetText("x");
    Input::Key(VK_DOWN);
    EXPECT_EQ(editor->GetText(), "r");
}

TEST_F(ImageEditTest, WithoutValuesNothingDropsDownOrSteps) {
    // Descriptions and images stay filled, so it is the empty value list alone that turns off the
    // list and the stepping.
    editor->Values->Clear();
    editor->Incremental = true;
    Open();
    Input::Click(editor, 10, 5);
    Input::Key(VK_F4);
    EXPECT_FALSE(ListShows());
    Input::Key(VK_DOWN); // not stepping: the grid's key
    EXPECT_EQ(container->KeysDown, std::vector<WORD>{VK_DOWN});
    EXPECT_EQ(editor->GetText(), "g");
}

TEST_F(ImageEditTest, AClickAnywhereDropsTheListAndAReleaseOnAnItemChoosesIt) {
    Open();
    Input::Press(editor, 10, 5);
    // The release that follows the opening press must leave the list open.
    Input::Release(editor, 10, 5);
    ASSERT_TRUE(ListShows());
    // The list opens on the current value: "g" is at index 1.
    EXPECT_EQ(List()->GetItemIndex(), 1);
    EXPECT_EQ(List()->GetItems()->GetCount(), 3);
    EXPECT_EQ(List()->GetItemImage(2), 2);
    EXPECT_GE(List()->GetWidth(), editor->GetWidth());
    // Each item shows its image.
    const TRect blue = List()->ItemRect(2);
    EXPECT_EQ(Input::Pixel(List(), blue.Left + 8, (blue.Top + blue.Bottom) / 2), clBlue);

    // 30 pixels in is beyond the image, so the item can be chosen by its text as well.
    Input::Click(List(), blue.Left + 30, (blue.Top + blue.Bottom) / 2);
    EXPECT_FALSE(ListShows());
    EXPECT_EQ(editor->GetText(), "b");
    // Exactly one closing, accepted, with the new value already passed to DoCloseUp.
    EXPECT_EQ(editor->CloseUps, (std::vector<std::pair<std::string, bool>>{{"b", true}}));
    // The keyboard has to be back in the editor, or the next key would go to the closed list.
    EXPECT_EQ(GetFocus(), editor->GetHandle());
}

TEST_F(ImageEditTest, ImageIndexesOfTheListComeFromTheIndexListUnlessDefault) {
    struct Own : TTestImageEdit {
        using TTestImageEdit::TTestImageEdit;
        bool GetDefaultImages() override { return false; }
    };
    // The fixture's editor has the default images on, so this one is built by hand. The container
    // owns it and frees it; it needs container and parent before InitEditor loads "g", and the
    // bounds then show it.
    auto* own = new Own(container);
    own->SetContainer(container);
    own->SetParent(container);
    // One line per value: 2 is taken as it is, while "x" and -5 both end as -2 in the list.
    own->Indexes->SetText("2\nx\n-5\n");
    own->InitEditor();
    own->SetEditBounds(Rect(20, 20, 140, 40));
    Input::Key(VK_F4);
    ASSERT_TRUE(own->GetListBox()->HandleAllocated());
    EXPECT_EQ(own->GetListBox()->GetItemImage(0), 2);
    EXPECT_EQ(own->GetListBox()->GetItemImage(1), -2); // not a number
    EXPECT_EQ(own->GetListBox()->GetItemImage(2), -2); // negative
    Input::Key(VK_ESCAPE);
    // Esc closes the list without accepting, and the value reported is still the "g" it opened
    // with.
    EXPECT_EQ(own->CloseUps, (std::vector<std::pair<std::string, bool>>{{"g", false}}));
}
