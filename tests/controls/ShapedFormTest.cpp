// The shaped window: the form's region is exactly the picture's shape, the picture drags the form
// (anywhere, or only on the caption colour), and switching off gives the form back its border.
#include "controls/ShapedForm.h"

#include "platform/forms/Input.h"
#include "platform/forms/WinApi.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "tests/support/Screenshot.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

class ShapedFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The form owns the shaped control, so TearDown frees only the form, and neither pointer
        // may be used after that.
        form = new TForm(nullptr);
        form->SetBounds(100, 100, 200, 160);
        shaped = new TqmfShapedForm(form);
        shaped->SetParent(form);
        // An offset that differs in x and y makes the tests notice a region left in picture
        // coordinates or with the two mixed up.
        shaped->SetLeft(10);
        shaped->SetTop(5);
        // A white border around a black ring with a red band across it, and a red run that
        // reaches the right edge.
        std::unique_ptr<TBitmap, TObjectFree> picture(new TBitmap);
        picture->SetSize(60, 50);
        TCanvas* canvas = picture->GetCanvas();
        canvas->GetBrush()->SetColor(clWhite);
        canvas->FillRect(Rect(0, 0, 60, 50));
        canvas->GetPen()->SetColor(clBlack);
        canvas->GetPen()->SetWidth(4);
        // A clear brush draws only the outline, so the inside of the ring stays white and the
        // region must have holes there.
        canvas->GetBrush()->SetStyle(bsClear);
        canvas->Ellipse(8, 6, 52, 44);
        canvas->GetBrush()->SetStyle(bsSolid);
        canvas->GetBrush()->SetColor(clRed);
        // Fills columns 20 to 59 and rows 22 to 25. Column 59 is the picture's last, so no white
        // pixel ends this run.
        canvas->FillRect(Rect(20, 22, 60, 26));
        shaped->GetPicture()->SetBitmap(picture.get());
        form->Show();
        Input::ProcessMessages();
    }
    void TearDown() override {
        form->Free();
        Input::ProcessMessages();
    }
    // The form's window region now, or nullptr when it has none.
    std::unique_ptr<TRegionObject, void (*)(HRGN)> WindowRegion() const {
        // GetWindowRgn copies into a region that already exists, hence the empty one made first.
        // When the window has none, this helper region must be deleted here; otherwise the caller
        // receives the copy and its deleter releases it.
        HRGN region = CreateRectRgn(0, 0, 0, 0);
        if (GetWindowRgn(form->GetHandle(), region) == RGN_ERROR) {
            DeleteObject(region);
            region = nullptr;
        }
        return {region, [](HRGN r) {
                    if (r) DeleteObject(r);
                }};
    }
    TColor PicturePixel(int x, int y) const {
        return shaped->GetPicture()->GetBitmap()->GetCanvas()->GetPixels(x, y);
    }

    Input::TTestClock clock;
    TForm* form = nullptr;
    TqmfShapedForm* shaped = nullptr;
};

TEST_F(ShapedFormTest, TheRegionIsExactlyThePicturesShape) {
    shaped->SetActive(true);
    EXPECT_EQ(form->GetBorderStyle(), bsNone);
    EXPECT_TRUE(form->IsShowing()) << "the new border keeps the form on the screen";
    auto region = WindowRegion();
    ASSERT_NE(region.get(), nullptr);
    int inside = 0;
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 60; ++x) {
            const bool shape = PicturePixel(x, y) != clWhite;
            // The picture sits at (10, 5) on the form, so its pixel is looked up there. The check
            // is fatal, as one mistake in the shape could otherwise report up to 3000 pixels.
            ASSERT_EQ(PtInRegion(region.get(), x + 10, y + 5), shape) << x << "," << y;
            inside += shape;
        }
    // Makes sure the comparison had something to compare: the red band alone covers 160 pixels, so
    // more than 400 needs the ring as well.
    EXPECT_GT(inside, 400);
    EXPECT_TRUE(PtInRegion(region.get(), 59 + 10, 23 + 5)) << "the run that reaches the right edge";
    EXPECT_FALSE(PtInRegion(region.get(), 5, 2)) << "outside the picture";
    TRect box;
    GetRgnBox(region.get(), box);
    // The right side of the box is exclusive: the left offset of 10 plus the picture's width of
    // 60.
    EXPECT_EQ(box.Right, 70);
}

TEST_F(ShapedFormTest, ActiveTwiceThenOffRestoresTheBorderAndTheRectangle) {
    ASSERT_EQ(form->GetBorderStyle(), bsSizeable);
    shaped->SetActive(true);
    // The second call finds the border already removed. If it saved the style again, it would
    // store bsNone and switching off could no longer restore bsSizeable.
    shaped->SetActive(true);
    shaped->SetActive(false);
    EXPECT_EQ(form->GetBorderStyle(), bsSizeable) << "the border style saved first";
    auto region = WindowRegion();
    // Two outcomes count as restored: no region at all, or one that covers the whole form.
    if (region) {
        TRect box;
        GetRgnBox(region.get(), box);
        EXPECT_EQ(box, Rect(0, 0, form->GetWidth(), form->GetHeight()));
    }

    // A picture of one colour only shapes nothing: no region, no border.
    std::unique_ptr<TBitmap, TObjectFree> plain(new TBitmap);
    plain->SetSize(20, 20);
    plain->GetCanvas()->GetBrush()->SetColor(clWhite);
    plain->GetCanvas()->FillRect(Rect(0, 0, 20, 20));
    shaped->GetPicture()->SetBitmap(plain.get());
    shaped->SetActive(true);
    EXPECT_EQ(form->GetBorderStyle(), bsNone);
    EXPECT_EQ(WindowRegion().get(), nullptr);
}

TEST_F(ShapedFormTest, ThePictureDragsTheForm) {
    shaped->SetActive(true);
    Input::ProcessMessages();
    struct Case {
        const char* Name;
        bool AlwaysMove;
        int X, Y; // on the picture
        bool Moves;
    };
    // The ellipse's top is at row 6 in the middle column 30 with a pen 4 wide, so (30, 7) is
    // black. The point (40, 23) lies in the red band. The first and third cases press the same
    // spot and differ only in AlwaysMove.
    const Case cases[] = {{"always, on the ring", true, 30, 7, true},
                          {"caption colour only, on red", false, 40, 23, true},
                          {"caption colour only, on black", false, 30, 7, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        shaped->SetAlwaysMove(c.AlwaysMove);
        shaped->SetCaptionColor(clRed);
        const TPoint before = Point(form->GetLeft(), form->GetTop());
        // Taken before the press as a screen point, because client coordinates change their
        // meaning as soon as the form moves.
        const TPoint to = shaped->ClientToScreen(Point(c.X + 30, c.Y + 20));
        Input::Press(shaped, c.X, c.Y);
        Input::Move(shaped, c.X + 30, c.Y + 20);
        // If the form followed by 30 and 20, the same screen point is again the pressed one, such
        // as (30, 7); if it stayed, it is (60, 27). Releasing at fixed client coordinates would
        // add a second movement.
        const TPoint release = shaped->ScreenToClient(to);
        Input::Release(shaped, release.X, release.Y);
        const TPoint after = Point(form->GetLeft(), form->GetTop());
        EXPECT_EQ(after.X - before.X, c.Moves ? 30 : 0);
        EXPECT_EQ(after.Y - before.Y, c.Moves ? 20 : 0);
    }
}

TEST_F(ShapedFormTest, SavesAScreenshot) {
    // Teal doesn't occur in the picture, so a part of the form showing around the shape would
    // stand out.
    form->SetColor(clTeal);
    shaped->SetActive(true);
    Input::ProcessMessages();
    // What the screen shows: the form's picture where the region lets it through, a
    // checkerboard (the desktop) elsewhere.
    std::unique_ptr<TBitmap, TObjectFree> shown(new TBitmap);
    Input::Snapshot(form, shown.get());
    auto region = WindowRegion();
    ASSERT_NE(region.get(), nullptr);
    TCanvas* canvas = shown->GetCanvas();
    // The squares are 4 pixels wide: x / 4 + y / 4 is even at (0, 0), which gives white, and odd
    // at (4, 0), which gives silver.
    for (int y = 0; y < shown->GetHeight(); ++y)
        for (int x = 0; x < shown->GetWidth(); ++x)
            if (!PtInRegion(region.get(), x, y))
                canvas->SetPixels(x, y, (x / 4 + y / 4) % 2 ? clSilver : clWhite);
    tavrolink::test::SavePicture(shown.get(), CONTROLS_SCREENSHOT_DIR, "shaped-form");
}

TEST_F(ShapedFormTest, OnlyAFormMayOwnIt) {
    std::unique_ptr<TComponent, TObjectFree> owner(new TComponent(nullptr));
    // The exception leaves the constructor, so no object exists afterwards and there is nothing to
    // free but the owner.
    EXPECT_THROW(new TqmfShapedForm(owner.get()), EInvalidCast);
}

} // namespace
