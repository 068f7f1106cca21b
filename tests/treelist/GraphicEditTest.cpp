// The graphic editor: pictures from blob values (header or not, and every kind of bad blob),
// drawing stretched or centred, the popup tool bar's layout, states and placement, and its buttons
// working on the editor's value.
#include "EditorFixture.h"
#include "platform/forms/Clipboard.h"
#include "platform/forms/WinApi.h"
#include "platform/graphics/Graphics.h"
#include "platform/stdctrls/Buttons.h"
#include "resources/Resources.h"
#include "treelist/DrawUtils.h"
#include "treelist/qmExEdtrGraphic.h"

namespace {

std::string BitmapBytes(int width, int height, TColor color) {
    TBitmap bitmap;
    bitmap.SetSize(width, height);
    bitmap.GetCanvas()->GetBrush()->SetColor(color);
    bitmap.GetCanvas()->FillRect(Rect(0, 0, width, height));
    return bitmap.SaveToBytes();
}

std::string WithHeader(const std::string& bytes, std::uint32_t length) {
    std::string header = {1, 0, 0, 1, 0, 0, 0, 0};
    for (int i = 0; i < 4; ++i)
        header[static_cast<std::size_t>(4 + i)] = static_cast<char>((length >> (8 * i)) & 0xFF);
    return header + bytes;
}

// A bitmap header that declares a picture far beyond the image reader's allocation limit, which
// refuses it before allocating its 14 GB: the picture stays empty.
std::string HugeBitmapHeader() {
    std::string bytes = BitmapBytes(2, 2, clRed);
    const auto put32 = [&](std::size_t at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i)
            bytes[at + static_cast<std::size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    put32(18, 60000); // width
    put32(22, 60000); // height
    return bytes;
}

} // namespace

TEST(PictureLoading, BlobsThatAreNoPictureLeaveItEmpty) {
    const std::string bitmap = BitmapBytes(4, 3, clRed);
    struct Case {
        const char* name;
        Variant value;
        int width;
    };
    const Case cases[] = {
        {"null", Null, 0},
        {"a number", Variant(42), 0},
        {"seven bytes with a header start", Variant(std::string("\x01\x00\x00\x01\x00\x00\x00", 7)), 0},
        {"a bitmap", Variant(bitmap), 4},
        {"a bitmap after the header", Variant(WithHeader(bitmap, static_cast<std::uint32_t>(bitmap.size()))),
         4},
        // 1 and 256 but a wrong length: read from offset 0, where there is no picture.
        {"a header with a wrong length", Variant(WithHeader(bitmap, 7)), 0},
        {"a truncated bitmap", Variant(bitmap.substr(0, bitmap.size() / 2)), 0},
        {"unknown bytes", Variant(std::string(200, 'x')), 0},
        {"a huge declared size", Variant(HugeBitmapHeader()), 0},
    };
    TPicture picture;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        picture.GetBitmap()->SetSize(9, 9); // something to clear
        EXPECT_NO_THROW(LoadPictureFromValue(&picture, nullptr, c.value));
        EXPECT_EQ(picture.GetWidth(), c.width);
    }
    // With a graphic class the picture is of that class.
    LoadPictureFromValue(&picture, TBitmap::StaticClass(), Variant(bitmap));
    EXPECT_NE(dynamic_cast<TBitmap*>(picture.GetGraphic()), nullptr);
    EXPECT_EQ(picture.GetHeight(), 3);
}

TEST(PictureLoading, DrawPictureStretchesOrCentres) {
    TPicture picture;
    LoadPictureFromValue(&picture, nullptr, Variant(BitmapBytes(10, 5, clRed)));
    TBitmap target;
    target.SetSize(40, 40);
    TCanvas* canvas = target.GetCanvas();
    canvas->GetBrush()->SetColor(clBlue);
    DrawPicture(canvas, Rect(0, 0, 40, 40), &picture, nullptr, false, false, true);
    EXPECT_EQ(canvas->GetPixels(39, 19), clRed); // 40 x 20 at the left-top corner
    EXPECT_EQ(canvas->GetPixels(20, 25), clBlue);
    DrawPicture(canvas, Rect(0, 0, 40, 40), &picture, nullptr, false, false, false);
    EXPECT_EQ(canvas->GetPixels(20, 20), clRed); // 10 x 5 in the middle
    EXPECT_EQ(canvas->GetPixels(14, 20), clBlue);
    EXPECT_EQ(canvas->GetPixels(20, 23), clBlue);
    // Highlighted through a buffer: a checkerboard of the picture and the highlight colour.
    CreateCheckerBrush();
    TBitmap buffer;
    DrawPicture(canvas, Rect(0, 0, 40, 40), &picture, &buffer, true, false, true);
    ReleaseCheckerBrush();
    EXPECT_NE(canvas->GetPixels(10, 10), canvas->GetPixels(11, 10));
    const TColor corner = canvas->GetPixels(10, 10), next = canvas->GetPixels(11, 10);
    const TColor highlight = ColorToRGB(clHighlight);
    EXPECT_TRUE((corner == clRed && next == highlight) || (next == clRed && corner == highlight));
    // An empty picture fills the rectangle with the brush.
    TPicture empty;
    DrawPicture(canvas, Rect(0, 0, 40, 40), &empty, nullptr, false, false, true);
    EXPECT_EQ(canvas->GetPixels(20, 20), clBlue);
}

namespace {

class TTestGraphicEdit : public TqmInplaceGraphicEdit {
public:
    using TqmInplaceGraphicEdit::TqmInplaceGraphicEdit;
    Variant Value = Null;
    TqmPopupToolBarWindow* Settings = nullptr;
    TPoint StoredPos = Point(-10000, -10000);
    int CustomClicks = 0;
    void GetValue(Variant& value) override { value = Value; }
    void SetPicture(TPicture* picture) override { Value = picture->GetBitmap()->SaveToBytes(); }
    void ClearValue() override { Value = Null; }
    bool IsValueNull() override { return Value.IsNull(); }
    void DoCustomClick() override { ++CustomClicks; }
    TqmPopupToolBarWindow* GetPopupToolBar() override { return Settings; }
    void GetPopupToolBarPos(TPoint& point) override { point = StoredPos; }
    void SetPopupToolBarPos(int x, int y) override { StoredPos = Point(x, y); }
};

class GraphicEditTest : public EditorTest<TTestGraphicEdit> {
protected:
    static void SetUpTestSuite() { RegisterResources(); }
    void TearDown() override {
        Clipboard()->Clear();
        EditorTest::TearDown();
    }
    bool ToolBarShowing() { return editor->GetToolBar()->IsShowing(); }
    TqmPopupToolBarWindow settings;
};

} // namespace

TEST_F(GraphicEditTest, TheToolBarLaysOutItsButtons) {
    TqmPopupToolBar* bar = editor->GetToolBar();
    bar->ApplySettings(&settings);
    bar->LayoutButtons();
    // Buttons 63: the six standard ones in a row, the custom one hidden.
    EXPECT_FALSE(bar->GetButton(ptbCustom)->GetVisible());
    const int height = bar->GetButton(ptbCut)->GetHeight();
    EXPECT_GE(height, 22);
    EXPECT_EQ(bar->GetClientWidth(), 6 * (height + 1));
    EXPECT_EQ(bar->GetClientHeight(), height);
    // Standing on its side, with captions, one above the other and wider.
    settings.SetAlignment(ptaLeft);
    settings.SetButtons({ptbCopy, ptbCustom});
    settings.SetCustomButtonCaption("Scan");
    bar->ApplySettings(&settings);
    bar->LayoutButtons();
    EXPECT_TRUE(bar->GetButton(ptbCustom)->GetVisible());
    EXPECT_FALSE(bar->GetButton(ptbCut)->GetVisible());
    EXPECT_EQ(bar->GetClientHeight(), 2 * height);
    EXPECT_GT(bar->GetClientWidth(), height + 1);
    EXPECT_EQ(bar->GetButton(ptbCustom)->GetCaption(), "Scan");
}

TEST_F(GraphicEditTest, ButtonStatesFollowTheValueTheRightsAndTheClipboard) {
    TqmPopupToolBar* bar = editor->GetToolBar();
    struct Case {
        bool empty, readOnly, clipboardPicture;
        bool cut, copy, paste, load;
    };
    const Case cases[] = {
        {false, false, false, true, true, false, true},
        {true, false, true, false, false, true, true},
        {false, true, true, false, true, false, false},
    };
    TBitmap picture;
    picture.SetSize(3, 3);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.empty) + std::to_string(c.readOnly) +
                     std::to_string(c.clipboardPicture));
        if (c.clipboardPicture)
            Clipboard()->Assign(&picture);
        else
            Clipboard()->SetAsText("text");
        bar->SetEmpty(c.empty);
        bar->SetReadOnly(c.readOnly);
        bar->UpdateButtonStates();
        EXPECT_EQ(bar->GetButton(ptbCut)->GetEnabled(), c.cut);
        EXPECT_EQ(bar->GetButton(ptbDelete)->GetEnabled(), c.cut);
        EXPECT_EQ(bar->GetButton(ptbCopy)->GetEnabled(), c.copy);
        EXPECT_EQ(bar->GetButton(ptbSave)->GetEnabled(), c.copy);
        EXPECT_EQ(bar->GetButton(ptbPaste)->GetEnabled(), c.paste);
        EXPECT_EQ(bar->GetButton(ptbLoad)->GetEnabled(), c.load);
        EXPECT_TRUE(bar->GetButton(ptbCustom)->GetEnabled());
    }
    // A clipboard change reaches the bar through the viewer chain while it has a window.
    bar->HandleNeeded();
    EXPECT_TRUE(bar->GetInChain());
    bar->SetReadOnly(false);
    Clipboard()->Assign(&picture);
    Input::ProcessMessages();
    EXPECT_TRUE(bar->GetButton(ptbPaste)->GetEnabled());
}

TEST_F(GraphicEditTest, TheEditorShowsItsPictureWithTheBarBesideIt) {
    editor->Value = BitmapBytes(8, 8, clRed);
    editor->Settings = &settings;
    Open(Rect(20, 20, 100, 60));
    EXPECT_EQ(Input::Pixel(editor, 4, 4), clRed);
    ASSERT_TRUE(ToolBarShowing());
    TqmPopupToolBar* bar = editor->GetToolBar();
    // Below the editor (ptaBottom), at its left edge.
    const TPoint corner = editor->ClientToScreen(Point(0, 0));
    EXPECT_EQ(bar->GetLeft(), corner.X);
    EXPECT_EQ(bar->GetTop(), corner.Y + editor->GetHeight());
    // Moved by hand: the editor records where, the next time it takes the focus.
    bar->SetBounds(300, 250, bar->GetWidth(), bar->GetHeight());
    container->SetFocus();
    EXPECT_FALSE(ToolBarShowing());
    editor->SetFocus();
    EXPECT_EQ(editor->StoredPos.X, 300);
    EXPECT_EQ(editor->StoredPos.Y, 250);
    EXPECT_EQ(bar->GetLeft(), 300);
    // Closed by its Close button, it stays away until the editor opens again.
    bar->Close();
    EXPECT_TRUE(bar->GetClosedByUser());
    EXPECT_FALSE(ToolBarShowing());
    container->SetFocus();
    editor->SetFocus();
    EXPECT_FALSE(ToolBarShowing());
    container->SetFocus(); // the grid takes the focus back when the editor closes
    Open(Rect(20, 20, 100, 60));
    EXPECT_TRUE(ToolBarShowing());
    // Hidden by its setting, never shown.
    settings.SetVisible(false);
    container->SetFocus();
    Open(Rect(20, 20, 100, 60));
    EXPECT_FALSE(ToolBarShowing());
}

TEST_F(GraphicEditTest, TheButtonsWorkOnTheValue) {
    editor->Value = BitmapBytes(8, 8, clRed);
    Open(Rect(20, 20, 100, 60));
    editor->ToolButtonClick(ptbCut);
    EXPECT_TRUE(editor->Value.IsNull());
    EXPECT_TRUE(editor->GetToolBar()->GetEmpty());
    TPicture fromClipboard;
    fromClipboard.Assign(Clipboard());
    EXPECT_EQ(fromClipboard.GetWidth(), 8);
    editor->ToolButtonClick(ptbPaste);
    ASSERT_FALSE(editor->Value.IsNull());
    TPicture pasted;
    LoadPictureFromValue(&pasted, nullptr, editor->Value);
    EXPECT_EQ(pasted.GetWidth(), 8);
    EXPECT_EQ(Input::Pixel(editor, 4, 4), clRed);
    // Without permission nothing changes the value; the custom button always acts.
    container->Modify = false;
    editor->ToolButtonClick(ptbDelete);
    EXPECT_FALSE(editor->Value.IsNull());
    editor->ToolButtonClick(ptbCustom);
    EXPECT_EQ(editor->CustomClicks, 1);
    // A value that is no picture shows the editor's colour.
    editor->Value = std::string("\x01\x00\x00\x01garbage!", 12);
    editor->Invalidate();
    EXPECT_EQ(Input::Pixel(editor, 4, 4), ColorToRGB(editor->GetColor()));
}
