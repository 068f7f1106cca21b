// Screenshots of the demo tree list for a person to look at: build/<folder>/screenshots/treelist/*.png.
#include "TreeListDemoData.h"
#include "TreeListFixture.h"
#include "platform/forms/WinApi.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/ImgList.h"
#include "platform/stdctrls/ComCtrls.h"
#include "tests/support/Screenshot.h"
#include "treelist/InplaceMaskEdit.h"

#include <functional>

namespace {

using tavrolink::test::SavedScreenshot;

// extra draws what floats over the control (drag pictures) onto the snapshot. Answers the saved
// file's picture.
SavedScreenshot SaveScreenshot(TWinControl* control, const std::string& name,
                               const std::function<void(TCanvas*)>& extra = nullptr) {
    std::unique_ptr<TBitmap, TObjectFree> picture(new TBitmap);
    Input::Snapshot(control, picture.get());
    if (extra) extra(picture->GetCanvas());
    return SavedScreenshot(tavrolink::test::SavePicture(picture.get(), TREELIST_SCREENSHOT_DIR, name));
}

// How many pixels of column x, rows top to bottom, differ between the two pictures.
int Differing(const SavedScreenshot& one, const SavedScreenshot& other, int x, int top, int bottom) {
    int count = 0;
    for (int y = top; y < bottom; ++y)
        if (one.Pixel(x, y) != other.Pixel(x, y)) ++count;
    return count;
}

// A window's shown children drawn over its snapshot, as the screen shows them.
void DrawChildren(TWinControl* parent, TCanvas* canvas, TPoint origin) {
    for (int i = 0; i < parent->GetControlCount(); ++i) {
        auto* child = dynamic_cast<TWinControl*>(parent->GetControls(i));
        if (!child || !child->GetVisible() || !child->HandleAllocated()) continue;
        const TPoint at{origin.X + child->GetLeft(), origin.Y + child->GetTop()};
        std::unique_ptr<TBitmap, TObjectFree> picture(new TBitmap);
        Input::Snapshot(child, picture.get());
        canvas->Draw(at.X, at.Y, picture.get());
        DrawChildren(child, canvas, at);
    }
}

class TreeListScreenshotTest : public TreeListTest {
protected:
    void SetUp() override {
        TreeListTest::SetUp();
        form->SetBounds(0, 0, 720, 420);
        FillDemoTreeList(list);
        list->SetFocus();
        list->GetItem(0)->GetItem(1)->SetFocused(true);
        list->SetFocusedColumn(2);
        Input::ProcessMessages();
    }
};

TEST_F(TreeListScreenshotTest, SavesBandsOutlookAndSizing) {
    const SavedScreenshot bands = SaveScreenshot(list, "treelist-bands");
    list->SetPaintStyle(psOutlook);
    list->GroupIndent = 16;
    list->SetShowGrid(false);
    list->LayoutChanged();
    Input::ProcessMessages();
    const SavedScreenshot outlook = SaveScreenshot(list, "treelist-outlook");
    list->SetPaintStyle(psStandard);
    list->GroupIndent = 0;
    list->SetShowGrid(true);
    list->LayoutChanged();
    TqmTreeListDrawInfo info;
    list->CalcDrawInfo(info);
    const TqmTreeListDrawHeader& phone = info.Headers[2];
    const int y = phone.Rect.Top + 5;
    Input::Press(list, phone.Rect.Right - 2, y);
    Input::Move(list, phone.Rect.Right - 60, y, {ssLeft});
    const int line = list->GetSizingLinePos();
    const SavedScreenshot sizing = SaveScreenshot(list, "treelist-sizing");
    Input::Release(list, phone.Rect.Right - 60, y);

    // The outlook style shows the rows otherwise; the sizing line runs down the rows, beside it
    // the picture is the standard one again.
    const int top = info.Nodes.Top, bottom = info.Nodes.Bottom;
    ASSERT_EQ(bands.Width(), outlook.Width());
    int restyled = 0;
    for (int x = info.Nodes.Left; x < info.Nodes.Right; x += 7)
        restyled += Differing(bands, outlook, x, top, bottom);
    EXPECT_GT(restyled, 0);
    EXPECT_GT(Differing(bands, sizing, line, top, bottom), (bottom - top) / 2);
    EXPECT_EQ(Differing(bands, sizing, line - 20, top, bottom), 0);
}

TEST_F(TreeListScreenshotTest, SavesMaskEditorHeaderDragAndCustomizing) {
    list->EditMask = "00000 000 000;1;_";
    list->SetOptions(list->GetOptions() + tloEditing);
    list->SetFocusedColumn(2);
    Input::Key(VK_F2);
    ASSERT_NE(dynamic_cast<TqmInplaceMaskEdit*>(list->GetInplaceEditor()), nullptr);
    Input::Type("0163");
    SaveScreenshot(list, "treelist-mask-editor", [&](TCanvas* canvas) {
        // The editor is a window of its own over the cell.
        TqmInplaceEdit* editor = list->GetInplaceEditor();
        std::unique_ptr<TBitmap, TObjectFree> picture(new TBitmap);
        Input::Snapshot(editor, picture.get());
        canvas->Draw(editor->GetLeft(), editor->GetTop(), picture.get());
    });
    Input::Key(VK_ESCAPE);
    Input::Key(VK_ESCAPE);
    // A header dragged towards the band on the right: its picture and the drop arrows.
    TqmTreeListDrawInfo info;
    list->CalcDrawInfo(info);
    const TqmTreeListDrawHeader& given = info.Headers[1];
    const int y = given.Rect.Top + 5;
    clock.Advance(GetDoubleClickTime() + 10);
    Input::Press(list, given.Rect.Left + 20, y);
    Input::Move(list, given.Rect.Left + 40, y, {ssLeft});
    const TqmTreeListDrawHeader& roster = info.Headers.back();
    Input::Move(list, roster.Rect.Left + 20, y, {ssLeft});
    ASSERT_TRUE(list->GetDropArrowsVisible());
    SaveScreenshot(list, "treelist-header-drag", [&](TCanvas* canvas) {
        const TPoint arrows = list->GetDropArrowsPos();
        list->GetDropArrows()->Draw(canvas, arrows.X, arrows.Y, 0);
        TDragImageList* dragged = list->GetDragPicture();
        const TPoint at = list->ScreenToClient(dragged->GetDragPosition());
        dragged->Draw(canvas, at.X, at.Y, 0);
    });
    Input::Key(VK_ESCAPE);
    Input::Release(list, roster.Rect.Left + 20, y);
    // The customizing form with two hidden headers.
    list->HideHeader(4);
    list->HideHeader(1);
    list->ColumnsCustomizing();
    ASSERT_NE(list->GetCustomizingForm(), nullptr);
    Input::ProcessMessages();
    TForm* customizing = list->GetCustomizingForm();
    auto* pages = dynamic_cast<TPageControl*>(customizing->FindComponent("PageControl"));
    ASSERT_NE(pages, nullptr);
    pages->SetActivePageIndex(1);
    Input::ProcessMessages();
    SaveScreenshot(customizing, "treelist-customizing",
                   [&](TCanvas* canvas) { DrawChildren(customizing, canvas, Point(0, 0)); });
}

} // namespace
