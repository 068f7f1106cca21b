// The side bar's geometry and pixels: headers, items, frames, a clipped item, scroll buttons,
// backgrounds. The numbers follow from the default font's text height, a 200 x 460 client area,
// 32 x 32 and 16 x 16 icons and a SpaceHeight of 7.
#include "SideBarFixture.h"
#include "platform/graphics/Colors.h"
#include "tests/support/Rgb.h"

namespace {

TEST_F(SideBarTest, GeometryOfHeadersItemsAndHits) {
    // Flat: work area (1, 1, 199, 460), headers 8 pixels above the text with a 1-pixel line below.
    const int text = TextHeight();
    const int h = text + 8;
    EXPECT_EQ(sideBar->GetGroupRect(0), Rect(1, 1, 199, 1 + h));
    EXPECT_EQ(sideBar->GetGroupRect(1), Rect(1, 459 - 2 * h - 1, 199, 459 - h - 1));
    EXPECT_EQ(sideBar->GetGroupRect(2), Rect(1, 459 - h, 199, 459));
    EXPECT_EQ(sideBar->GetItemsBottom(), 459 - 2 * h - 1);
    const int itemsTop = 2 + h;
    EXPECT_EQ(sideBar->GetImageRect(0, true), Rect(84, itemsTop + 7, 116, itemsTop + 7 + 32));
    EXPECT_EQ(sideBar->GetCaptionRect(0).Top, itemsTop + 7 + 32 + 2);
    // Item 1 starts below item 0's image, spaces and one line of caption.
    EXPECT_EQ(sideBar->GetItemTop(1), itemsTop + 32 + 14 + 3 + text);

    struct Hit {
        int X, Y;
        int Group;
        int Item;
    };
    const int gap = sideBar->GetItemTop(1) + 5; // between item 0's caption and item 1's image
    const Hit hits[] = {{100, 10, 0, -1}, {100, 420, 1, -1},  {100, 450, 2, -1}, {100, 40, -1, 0},
                        {100, 70, -1, 0}, {100, gap, -1, -1}, {20, 40, -1, -1},  {100, 100, -1, 1}};
    for (const Hit& hit : hits) {
        SCOPED_TRACE(std::to_string(hit.X) + "," + std::to_string(hit.Y));
        EXPECT_EQ(sideBar->GroupAt(hit.X, hit.Y), hit.Group);
        TqmSideBarItem* item = sideBar->ItemAt(hit.X, hit.Y);
        EXPECT_EQ(item ? item->GetIndex() : -1, hit.Item);
    }

    // Standard: the work area is inset by the bevel width and 2 pixels longer; lower headers one up.
    sideBar->SetPaintStyle(sbpsStandard);
    const int gh = 4 + text;
    EXPECT_EQ(sideBar->GetGroupHeight(), gh);
    EXPECT_EQ(sideBar->GetGroupRect(0), Rect(1, 1, 199, 1 + gh));
    EXPECT_EQ(sideBar->GetGroupRect(2).Top, 461 - (gh + 1) - 1);

    // Small icons: rows of 2 SpaceHeight + 16.
    sideBar->SetActiveGroupIndex(1);
    EXPECT_EQ(sideBar->GetItemTop(2) - sideBar->GetItemTop(1), 14 + 16);
    EXPECT_EQ(sideBar->ItemAt(40, sideBar->GetItemTop(1) + 12), Item(sideBar, 1));
}

TEST_F(SideBarTest, WithoutGroupsItemsStartAtTheTopAndNoHeadersShow) {
    sideBar->SetShowGroups(false);
    Input::ProcessMessages();
    EXPECT_EQ(sideBar->GetWorkArea(), Rect(1, 0, 199, 460));
    EXPECT_EQ(sideBar->GetItemTop(0), 0);
    EXPECT_EQ(sideBar->GroupAt(100, 5), -1);
    EXPECT_EQ(Input::Pixel(sideBar, 100, 3), Rgb(clGrayText)) << "no header face";
    sideBar->GetActiveGroup()->SetTopVisibleItem(2);
    Input::ProcessMessages();
    EXPECT_FALSE(sideBar->GetUpButtonShown());
    EXPECT_FALSE(sideBar->GetDownButtonShown());
}

TEST_F(SideBarTest, PaintsHeadersItemsAndTheClippedItem) {
    EXPECT_EQ(Input::Pixel(sideBar, 10, 11), Rgb(clBtnFace)) << "flat header face";
    EXPECT_EQ(Input::Pixel(sideBar, 10, sideBar->GetGroupRect(1).Bottom), Rgb(clGrayText))
        << "line below another header";
    EXPECT_EQ(Input::Pixel(sideBar, 100, 46), Rgb(clRed)) << "item 0's icon";
    EXPECT_EQ(Input::Pixel(sideBar, 40, 46), Rgb(clGrayText));
    // Item 6 does not fit: flagged clipped, its icon cut at the item area's bottom - SpaceHeight.
    EXPECT_TRUE(Item(sideBar, 5)->GetInView());
    EXPECT_TRUE(Item(sideBar, 6)->GetClipped());
    EXPECT_FALSE(Item(sideBar, 7)->GetClipped());
    const int cut = sideBar->GetItemsBottom() - 7;
    const TRect image = sideBar->GetImageRect(6, false);
    ASSERT_LT(image.Top, cut);
    EXPECT_EQ(Input::Pixel(sideBar, 100, cut - 1), Rgb(clMaroon));
    EXPECT_EQ(Input::Pixel(sideBar, 100, cut + 1), Rgb(clGrayText));
    EXPECT_EQ(sideBar->GetActiveGroup()->VisibleItemCount(), 6);
    // The down button shows, the up one not.
    EXPECT_TRUE(sideBar->GetDownButtonShown());
    EXPECT_FALSE(sideBar->GetUpButtonShown());

    sideBar->SetPaintStyle(sbpsStandard);
    EXPECT_EQ(Input::Pixel(sideBar, 10, 9), Rgb(clBtnFace)) << "standard header face";
}

TEST_F(SideBarTest, SelectedAndHotItemsAreFramed) {
    sideBar->SetCanSelected(true);
    sideBar->SetSelectedItem(Item(sideBar, 1));
    sideBar->SetHotItem(Item(sideBar, 2), false);
    Input::ProcessMessages();
    for (int index : {1, 2}) {
        SCOPED_TRACE(index);
        const TRect frame = sideBar->GetItemFrameRect(index);
        EXPECT_NE(Input::Pixel(sideBar, frame.Left, frame.Top + 3), Rgb(clGrayText)) << "frame's left edge";
        EXPECT_EQ(Input::Pixel(sideBar, frame.Left - 1, frame.Top + 3), Rgb(clGrayText));
    }
    // Selected: sunken (darker than the background at the top-left); hot: raised (lighter).
    const TRect selected = sideBar->GetItemFrameRect(1), hot = sideBar->GetItemFrameRect(2);
    EXPECT_LT(GetRValue(Input::Pixel(sideBar, selected.Left, selected.Top + 3)), 0x80);
    EXPECT_GT(GetRValue(Input::Pixel(sideBar, hot.Left, hot.Top + 3)), 0x80);
    // Taking the hot item away erases its frame.
    sideBar->SetHotItem(nullptr, false);
    EXPECT_EQ(Input::Pixel(sideBar, hot.Left, hot.Top + 3), Rgb(clGrayText));
}

TEST_F(SideBarTest, ScrollButtonsFollowTheTopItem) {
    sideBar->GetActiveGroup()->SetTopVisibleItem(1);
    Input::ProcessMessages();
    EXPECT_TRUE(sideBar->GetUpButtonShown());
    EXPECT_TRUE(sideBar->GetDownButtonShown());
    // Up button from C + 2 to C + 18 below the first header's line (C), x from 179 to 195.
    const int c = sideBar->GetGroupRect(0).Bottom + 1;
    EXPECT_EQ(Input::Pixel(sideBar, 182, c + 7), Rgb(clBtnFace));
    EXPECT_EQ(Input::Pixel(sideBar, 182, c + 1), Rgb(clGrayText));
    EXPECT_EQ(Input::Pixel(sideBar, 100, 46), Rgb(clLime)) << "item 1 is the first shown";
    sideBar->GetActiveGroup()->SetTopVisibleItem(7);
    Input::ProcessMessages();
    EXPECT_FALSE(sideBar->GetDownButtonShown()) << "the last item on top";
}

TEST_F(SideBarTest, BackgroundsGradientPictureAndHiddenGroups) {
    TqmSideBarBackGround* back = sideBar->GetBkGround();
    back->SetBeginColor(clBlack);
    back->SetEndColor(clWhite);
    back->SetStep(4);
    back->SetFillStyle(bfsHorz);
    // Grey bands of 4 rows over the client height of 460, each about y * 255 / 460.
    int previous = -1;
    for (int y : {24, 101, 300, 410}) {
        SCOPED_TRACE(y);
        const int band = y / 4 * 4;
        const TColor pixel = Input::Pixel(sideBar, 30, y);
        EXPECT_EQ(pixel, static_cast<TColor>(GetRValue(pixel) * 0x010101)) << "grey";
        EXPECT_NEAR(GetRValue(pixel), y * 255.0 / 460, 3);
        EXPECT_EQ(Input::Pixel(sideBar, 30, band + 3), Input::Pixel(sideBar, 30, band));
        EXPECT_GT(GetRValue(pixel), previous);
        previous = GetRValue(pixel);
    }
    back->SetFillStyle(bfsVert);
    EXPECT_LT(GetRValue(Input::Pixel(sideBar, 20, 200)), GetRValue(Input::Pixel(sideBar, 170, 200)));

    // A zero-sized side bar paints no gradient and does not fail.
    sideBar->SetWidth(0);
    Input::ProcessMessages();

    sideBar->SetWidth(200);
    back->SetFillStyle(bfsNone);
    for (int i = 0; i < sideBar->GetGroups()->GetCount(); ++i)
        sideBar->GetGroups()->GetItem(i)->SetVisible(false);
    EXPECT_EQ(sideBar->GetActiveGroup(), nullptr);
    for (int y : {5, 46, 300, 450})
        EXPECT_EQ(Input::Pixel(sideBar, 100, y), Rgb(clGrayText)) << y;
}

TEST_F(SideBarTest, StoreDefaultImageStandsInForAMissingOne) {
    auto* store = new TqmSideBarStore(form);
    auto* other = new TqmSideBar(form);
    other->SetParent(form);
    other->SetWidth(200);
    other->SetStore(store);
    store->SetLargeImages(sideBar->GetLargeImages());
    store->SetDefaultLargeImage(2);
    other->GetGroups()->Add()->GetItems()->Add()->SetCaption("No image");
    Input::ProcessMessages();
    EXPECT_EQ(Input::Pixel(other, 100, 46), Rgb(clBlue));
}

TEST_F(SideBarTest, SettersIgnoreValuesOutOfRange) {
    sideBar->SetGroupHeightOffSet(10);
    sideBar->SetGroupHeightOffSet(-1);
    sideBar->SetSpaceHeight(4);
    sideBar->SetScrollDelay(0);
    EXPECT_EQ(sideBar->GetGroupHeightOffSet(), 0);
    EXPECT_EQ(sideBar->GetSpaceHeight(), 7);
    EXPECT_EQ(sideBar->GetScrollDelay(), 300);
    sideBar->SetGroupHeightOffSet(9);
    EXPECT_EQ(sideBar->GetGroupHeight(), 18 + TextHeight());
}

} // namespace
