/*
 * Fills image lists from a painted strip and draws single images onto a yellow target, where
 * yellow left behind shows transparency. The strip is cut into images as wide as the list's image
 * size, and a mask, given as a colour or as a second bitmap, decides which pixels are drawn. The
 * other tests follow change notifications through updates and through destruction in either order,
 * track a drag image by its position, and set properties by name.
 */
#include "platform/graphics/ImgList.h"

#include <gtest/gtest.h>

namespace {

// A strip of three 4 x 4 images on a fuchsia background: a red, a green and a blue square of
// 2 x 2 pixels at (1, 1) in each.
void PaintStrip(TBitmap& strip) {
    strip.SetSize(12, 4);
    TCanvas* canvas = strip.GetCanvas();
    canvas->GetBrush()->SetColor(clFuchsia);
    canvas->FillRect(Rect(0, 0, 12, 4));
    const TColor colors[] = {clRed, clLime, clBlue};
    for (int i = 0; i < 3; ++i) {
        canvas->GetBrush()->SetColor(colors[i]);
        // Image i starts at column 4 * i, so its square covers columns 4 * i + 1 and 4 * i + 2;
        // for the blue one that is 9 and 10.
        canvas->FillRect(Rect(i * 4 + 1, 1, i * 4 + 3, 3));
    }
}

void PaintTarget(TBitmap& target) {
    target.SetSize(8, 8);
    target.GetCanvas()->GetBrush()->SetColor(clYellow);
    target.GetCanvas()->FillRect(Rect(0, 0, 8, 8));
}

} // namespace

TEST(ImageList, AddMaskedCutsTheStripAndDrawsTransparently) {
    TImageList list(4, 4, nullptr);
    TBitmap strip;
    PaintStrip(strip);
    // The result is the index of the first image added. Twelve columns make three images, so the
    // second call starts at 3.
    EXPECT_EQ(list.AddMasked(&strip, clFuchsia), 0);
    EXPECT_EQ(list.AddMasked(&strip, clDefault), 3); // the bottom-left pixel is the mask colour
    EXPECT_EQ(list.GetCount(), 6);

    struct Case {
        int index;
        TColor inside;
    };
    // Index 5 is the third image of the second strip (3 + 2), which shows that both ways of naming
    // the mask colour cut alike.
    const Case cases[] = {{0, clRed}, {1, clLime}, {2, clBlue}, {5, clBlue}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        TBitmap target;
        PaintTarget(target);
        // Drawn at (2, 2), the square's corner (1, 1) lands on (3, 3). The image covers 2..5, so
        // (6, 6) lies outside it.
        list.Draw(target.GetCanvas(), 2, 2, c.index);
        EXPECT_EQ(target.GetCanvas()->GetPixels(3, 3), c.inside);
        EXPECT_EQ(target.GetCanvas()->GetPixels(2, 2), clYellow); // masked
        EXPECT_EQ(target.GetCanvas()->GetPixels(6, 6), clYellow);
    }
}

TEST(ImageList, AddWithAMaskBitmap) {
    TImageList list(4, 4, nullptr);
    TBitmap strip, mask;
    PaintStrip(strip);
    mask.SetSize(12, 4);
    mask.SetMonochrome(true);
    mask.GetCanvas()->GetBrush()->SetColor(clWhite);
    mask.GetCanvas()->FillRect(Rect(0, 0, 12, 4));
    mask.GetCanvas()->GetBrush()->SetColor(clBlack);
    mask.GetCanvas()->FillRect(Rect(0, 0, 12, 1)); // only the top row shows
    EXPECT_EQ(list.Add(&strip, &mask), 0);
    TBitmap target;
    PaintTarget(target);
    list.Draw(target.GetCanvas(), 0, 0, 0);
    // Fuchsia shows here because transparency comes from the mask bitmap alone; no colour of the
    // strip is treated as transparent.
    EXPECT_EQ(target.GetCanvas()->GetPixels(0, 0), clFuchsia);
    EXPECT_EQ(target.GetCanvas()->GetPixels(1, 1), clYellow);

    // The mask itself, and the image on the background colour.
    PaintTarget(target);
    list.Draw(target.GetCanvas(), 0, 0, 0, dsNormal, itMask);
    EXPECT_EQ(target.GetCanvas()->GetPixels(0, 0), clBlack);
    EXPECT_EQ(target.GetCanvas()->GetPixels(0, 1), clWhite);
    // With a background colour set, masked pixels are painted in it and no longer left as they
    // were on the target.
    list.SetBkColor(clGray);
    PaintTarget(target);
    list.Draw(target.GetCanvas(), 0, 0, 0);
    EXPECT_EQ(target.GetCanvas()->GetPixels(1, 1), clGray);
}

TEST(ImageList, DisabledImagesAreEmbossed) {
    TImageList list(4, 4, nullptr);
    TBitmap strip;
    PaintStrip(strip);
    list.AddMasked(&strip, clFuchsia);
    TBitmap target;
    PaintTarget(target);
    // The last argument turns the enabled look off. The square's shape is drawn in the shadow
    // colour at 1..2 and in the highlight colour one pixel down and right, so (3, 3) shows
    // highlight alone.
    list.Draw(target.GetCanvas(), 0, 0, 0, false);
    EXPECT_EQ(target.GetCanvas()->GetPixels(1, 1), static_cast<TColor>(ColorToRGB(clBtnShadow)));
    EXPECT_EQ(target.GetCanvas()->GetPixels(3, 3), static_cast<TColor>(ColorToRGB(clBtnHighlight)));
    EXPECT_EQ(target.GetCanvas()->GetPixels(0, 0), clYellow);
}

TEST(ImageList, ChangeLinksHearOfChanges) {
    // The list is held by pointer so that it can be destroyed while the links are still alive.
    auto list = std::make_unique<TImageList>(4, 4, nullptr);
    TChangeLink first, second;
    int firstCalls = 0, secondCalls = 0;
    TObject* sender = nullptr;
    first.OnChange = [&](TObject* s) {
        ++firstCalls;
        sender = s;
    };
    second.OnChange = [&](TObject*) { ++secondCalls; };
    list->RegisterChanges(&first);
    list->RegisterChanges(&second);
    TBitmap strip;
    PaintStrip(strip);
    list->AddMasked(&strip, clFuchsia);
    EXPECT_EQ(firstCalls, 1);
    EXPECT_EQ(sender, list.get());
    list->UnRegisterChanges(&second);
    // Between BeginUpdate and EndUpdate changes are collected, so a delete and a move reach the
    // link as one call.
    list->BeginUpdate();
    list->Delete(0);
    list->Move(0, 1);
    list->EndUpdate();
    EXPECT_EQ(firstCalls, 2); // once for the whole update
    EXPECT_EQ(secondCalls, 1);
    // Two images remain after the delete, so index 5 is out of range.
    EXPECT_THROW(list->Delete(5), EInvalidOperation);
    list.reset(); // a list that goes first leaves its links without a sender
    EXPECT_EQ(first.GetSender(), nullptr);
    {
        TImageList other(4, 4, nullptr);
        auto link = std::make_unique<TChangeLink>();
        other.RegisterChanges(link.get());
        link.reset(); // a link that goes first unregisters itself
        // Changing the list after the link has gone must not reach the destroyed object.
        other.Clear();
    }
}

TEST(ImageList, GetBitmapAndSizeChanges) {
    TImageList list(4, 4, nullptr);
    TBitmap strip;
    PaintStrip(strip);
    list.AddMasked(&strip, clFuchsia);
    TBitmap image;
    list.GetBitmap(1, &image);
    EXPECT_EQ(image.GetWidth(), 4);
    EXPECT_EQ(image.GetCanvas()->GetPixels(1, 1), clLime);
    EXPECT_EQ(image.GetCanvas()->GetPixels(0, 0), clBlack); // no background colour
    TIcon icon;
    list.GetIcon(2, &icon);
    EXPECT_EQ(icon.GetWidth(), 4);
    // Stored images have the old width, so changing it empties the list.
    list.SetWidth(16);
    EXPECT_EQ(list.GetCount(), 0);
}

TEST(DragImageList, TheImageFollowsThePointer) {
    TDragImageList list(4, 4, nullptr);
    TBitmap strip;
    PaintStrip(strip);
    list.AddMasked(&strip, clFuchsia);
    // Takes image 1 with its hot spot at (2, 3). The drag position is the pointer less the hot
    // spot: (100, 50) gives (98, 47).
    EXPECT_TRUE(list.SetDragImage(1, 2, 3));
    EXPECT_FALSE(list.DragMove(10, 10)); // not dragging yet
    ASSERT_TRUE(list.BeginDrag(nullptr, 100, 50));
    EXPECT_TRUE(list.GetDragging());
    EXPECT_TRUE(list.GetDragVisible());
    EXPECT_EQ(list.GetDragPosition(), Point(98, 47));
    list.DragMove(120, 60);
    EXPECT_EQ(list.GetDragPosition(), Point(118, 57));
    list.HideDragImage();
    EXPECT_FALSE(list.GetDragVisible());
    // Hiding the image does not end the drag, so this still succeeds; the second call has nothing
    // left to end.
    EXPECT_TRUE(list.EndDrag());
    EXPECT_FALSE(list.GetDragging());
    EXPECT_FALSE(list.EndDrag());
}

TEST(ImageList, PublishedPropertiesOfStoredLayouts) {
    TImageList list(nullptr);
    SetPropText(&list, "Width", "12");
    SetPropText(&list, "DrawingStyle", "dsTransparent");
    SetPropText(&list, "BkColor", "255"); // colours travel as numbers (see Colors.h for names)
    EXPECT_EQ(list.GetWidth(), 12);
    EXPECT_EQ(list.GetDrawingStyle(), dsTransparent);
    // Masked was never set here, so this reads its default.
    EXPECT_EQ(GetPropText(&list, "Masked"), "True");
}
