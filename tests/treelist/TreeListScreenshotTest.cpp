// Screenshots of the demo tree list for a person to look at: build/<folder>/screenshots/treelist/*.png.
#include "TreeListDemoData.h"
#include "TreeListFixture.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/rtl/Files.h"

#include <filesystem>

namespace {

void SaveScreenshot(TWinControl* control, const std::string& name) {
    const std::filesystem::path folder(TREELIST_SCREENSHOT_DIR);
    std::filesystem::create_directories(folder);
    std::unique_ptr<TBitmap, TObjectFree> picture(new TBitmap);
    Input::Snapshot(control, picture.get());
    picture->SaveToFile((folder / (name + ".png")).string());
    EXPECT_TRUE(FileExists((folder / (name + ".png")).string()));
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
    SaveScreenshot(list, "treelist-bands");
    list->SetPaintStyle(psOutlook);
    list->GroupIndent = 16;
    list->SetShowGrid(false);
    list->LayoutChanged();
    Input::ProcessMessages();
    SaveScreenshot(list, "treelist-outlook");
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
    SaveScreenshot(list, "treelist-sizing");
    Input::Release(list, phone.Rect.Right - 60, y);
}

} // namespace
