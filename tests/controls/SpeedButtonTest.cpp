// The speed button on a shown form, driven through the input facade and read back by pixels:
// groups, glyph images and their shared lists, the drop-down menu, the repeated click and the
// flat look.
#include "controls/QMCtrls.h"
#include "platform/forms/Forms.h"
#include "platform/forms/Input.h"
#include "platform/forms/Timer.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/stdctrls/ActnList.h"
#include "platform/stdctrls/Menus.h"
#include "tests/support/Rgb.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

// A glyph of count images of 16 x 16, image i filled with colours[i] on a fuchsia frame.
std::unique_ptr<TBitmap, TObjectFree> MakeGlyph(int width, int height, std::vector<TColor> colours) {
    std::unique_ptr<TBitmap, TObjectFree> glyph(new TBitmap);
    glyph->SetSize(width, height);
    TCanvas* canvas = glyph->GetCanvas();
    canvas->GetBrush()->SetColor(clFuchsia);
    canvas->FillRect(Rect(0, 0, width, height));
    for (std::size_t i = 0; i < colours.size(); ++i) {
        canvas->GetBrush()->SetColor(colours[i]);
        canvas->FillRect(
            Rect(static_cast<int>(i) * height + 2, 2, static_cast<int>(i + 1) * height - 2, height - 2));
    }
    return glyph;
}

class SpeedButtonTest : public ::testing::Test {
protected:
    void SetUp() override {
        form = new TForm(nullptr);
        form->SetBounds(0, 0, 300, 200);
        form->Show();
        Input::ProcessMessages();
    }
    void TearDown() override {
        form->Free();
        Input::ProcessMessages();
    }
    TqmSpeedButton* AddButton(int left, int top = 10) {
        auto* button = new TqmSpeedButton(form);
        button->SetBounds(left, top, 25, 25);
        button->SetParent(form);
        button->OnClick = [this](TObject* sender) { clicked.push_back(sender); };
        return button;
    }
    // A pixel of a button, as a plain colour.
    TColor At(TqmSpeedButton* button, int x, int y) { return Input::Pixel(button, x, y); }

    Input::TTestClock clock;
    TForm* form = nullptr;
    std::vector<TObject*> clicked;
};

TEST_F(SpeedButtonTest, AGroupKeepsOneButtonDownUnlessAllMayBeUp) {
    for (const bool allowAllUp : {false, true}) {
        SCOPED_TRACE(allowAllUp);
        TqmSpeedButton* buttons[3];
        for (int i = 0; i < 3; ++i) {
            buttons[i] = AddButton(10 + 30 * i);
            buttons[i]->SetGroupIndex(1);
        }
        buttons[0]->SetAllowAllUp(allowAllUp); // every button of the group takes it on a press
        Input::Click(buttons[0], 5, 5);
        EXPECT_TRUE(buttons[0]->GetDown());
        Input::Click(buttons[1], 5, 5);
        EXPECT_FALSE(buttons[0]->GetDown());
        EXPECT_TRUE(buttons[1]->GetDown());
        EXPECT_EQ(buttons[1]->GetState(), bsExclusive);
        EXPECT_EQ(buttons[2]->GetAllowAllUp(), allowAllUp);
        // Clicking the down button again brings it up only when all may be up.
        Input::Click(buttons[1], 5, 5);
        EXPECT_EQ(buttons[1]->GetDown(), !allowAllUp);
        EXPECT_EQ(clicked.size(), 3u);
        // Released outside, a press changes nothing.
        Input::Press(buttons[2], 5, 5);
        EXPECT_EQ(buttons[2]->GetState(), bsDown);
        Input::Move(buttons[2], 60, 5);
        EXPECT_EQ(buttons[2]->GetState(), bsUp);
        Input::Release(buttons[2], 60, 5);
        EXPECT_FALSE(buttons[2]->GetDown());
        EXPECT_EQ(clicked.size(), 3u);
        for (TqmSpeedButton* button : buttons)
            button->Free();
        clicked.clear();
    }
}

TEST_F(SpeedButtonTest, TheGlyphsWidthGivesTheNumberOfImages) {
    struct Case {
        int width, height, numGlyphs;
    };
    const Case cases[] = {{64, 16, 4}, {96, 16, 1}, {16, 16, 1}, {80, 16, 5}, {40, 16, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        TqmSpeedButton* button = AddButton(10);
        button->SetNumGlyphs(1);
        auto glyph = MakeGlyph(c.width, c.height, {});
        button->SetGlyph(glyph.get());
        EXPECT_EQ(button->GetNumGlyphs(), c.numGlyphs);
        EXPECT_EQ(button->GetButtonGlyph()->GetTransparentColor(), clFuchsia);
        button->Free();
    }
}

TEST_F(SpeedButtonTest, StateImagesComeFromTheirSliceAndShareOneListPerSize) {
    // Up red, disabled green, down blue: a held button shows blue, a disabled one green.
    auto glyph = MakeGlyph(48, 16, {clRed, clLime, clBlue});
    TqmSpeedButton* first = AddButton(10);
    TqmSpeedButton* second = AddButton(50);
    first->SetGlyph(glyph.get());
    second->SetGlyph(glyph.get());
    EXPECT_EQ(At(first, 12, 12), clRed);
    EXPECT_EQ(At(first, 5, 5), Rgb(clBtnFace)); // the glyph's fuchsia is transparent
    Input::Press(first, 12, 12);
    EXPECT_EQ(At(first, 13, 13), clBlue); // shifted by one while down
    Input::Release(first, 12, 12);
    second->SetEnabled(false);
    EXPECT_EQ(At(second, 12, 12), clLime);
    ASSERT_NE(GetGlyphCache(), nullptr);
    EXPECT_EQ(GetGlyphCache()->GetListCount(), 1);
    EXPECT_EQ(first->GetButtonGlyph()->GetGlyphList(), second->GetButtonGlyph()->GetGlyphList());
    // A glyph of another size gets a list of its own; the last user of a list frees it.
    auto wide = MakeGlyph(20, 10, {clRed});
    TqmSpeedButton* third = AddButton(90);
    third->SetGlyph(wide.get());
    EXPECT_EQ(At(third, 12, 12), clRed);
    EXPECT_EQ(GetGlyphCache()->GetListCount(), 2);
    third->Free();
    EXPECT_EQ(GetGlyphCache()->GetListCount(), 1);
    first->Free();
    second->Free();
    EXPECT_EQ(GetGlyphCache(), nullptr);
}

TEST_F(SpeedButtonTest, ASingleImageIsEmbossedWhenDisabledAndGreyedWhenFlatAndAway) {
    auto glyph = MakeGlyph(16, 16, {clRed});
    TqmSpeedButton* button = AddButton(10);
    button->SetGlyph(glyph.get());
    button->SetFlat(true);
    // Away from the mouse: no edges, the glyph grey.
    const int redGrey = (255 * 77) >> 8;
    EXPECT_EQ(At(button, 0, 0), Rgb(clBtnFace));
    EXPECT_EQ(At(button, 24, 24), Rgb(clBtnFace));
    EXPECT_EQ(ColorToRGB(At(button, 12, 12)), RGB(redGrey, redGrey, redGrey));
    // Under the mouse: raised edges and the red glyph.
    Input::Move(button, 12, 12);
    EXPECT_TRUE(button->GetMouseInControl());
    EXPECT_EQ(At(button, 0, 0), Rgb(clBtnHighlight));
    EXPECT_EQ(At(button, 24, 24), Rgb(clBtnShadow));
    EXPECT_EQ(At(button, 12, 12), clRed);
    button->SetGrayedInactive(false);
    Input::Move(button, 150, 150);
    EXPECT_FALSE(button->GetMouseInControl());
    EXPECT_EQ(At(button, 12, 12), clRed);
    // Disabled: the figure embossed in the shadow colour.
    button->SetEnabled(false);
    EXPECT_EQ(At(button, 12, 12), Rgb(clBtnShadow));
}

TEST_F(SpeedButtonTest, EdgesFollowTheLook) {
    struct Case {
        const char* name;
        bool flat;
        bool down;
        TColor topLeft, bottomRight, inner;
    };
    const Case cases[] = {
        {"raised", false, false, clBtnHighlight, clWindowFrame, clBtnFace},
        {"exclusive", false, true, clWindowFrame, clBtnHighlight,
         clBtnFace}, // the checker covers the inner frame
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TqmSpeedButton* button = AddButton(10);
        button->SetGroupIndex(c.down ? 1 : 0);
        button->SetDown(c.down);
        EXPECT_EQ(At(button, 0, 0), Rgb(c.topLeft));
        EXPECT_EQ(At(button, 24, 24), Rgb(c.bottomRight));
        EXPECT_EQ(At(button, 1, 1), Rgb(c.inner));
        if (c.down) {
            // The inside is the checker of face and highlight.
            EXPECT_NE(At(button, 10, 10), At(button, 11, 10));
        }
        button->Free();
    }
}

TEST_F(SpeedButtonTest, TheDropDownMenuOpensOnPressWithoutAClickAndItsClosingClickIsSwallowed) {
    auto* menu = new TPopupMenu(form);
    TqmSpeedButton* button = AddButton(40, 30);
    button->SetDropDownMenu(menu);
    std::vector<TPoint> openedAt;
    TModalResponderScope responder([&](TModalRequest& request) {
        if (request.Kind != mkPopupMenu) return -1;
        openedAt.push_back(request.Position);
        EXPECT_EQ(request.PopupComponent, button);
        // The user clicks the button to close the menu: that click waits in the queue.
        PostMessage(form->GetHandle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(50, 40));
        PostMessage(form->GetHandle(), WM_LBUTTONUP, 0, MAKELPARAM(50, 40));
        return -1;
    });
    Input::Press(button, 10, 10);
    Input::Release(button, 10, 10);
    ASSERT_EQ(openedAt.size(), 1u);
    EXPECT_EQ(openedAt[0], button->ClientToScreen(Point(-1, 25)));
    EXPECT_TRUE(clicked.empty());
    EXPECT_EQ(button->GetState(), bsUp);
    // The mark: a triangle in the button-text colour, centred without glyph and caption.
    EXPECT_EQ(At(button, 12, 11), Rgb(clBtnText));
    EXPECT_EQ(At(button, 9, 11), Rgb(clBtnText));
    EXPECT_EQ(At(button, 12, 14), Rgb(clBtnText));
    EXPECT_EQ(At(button, 9, 13), Rgb(clBtnFace));
    // Without the mark the face is plain.
    button->SetMarkDropDown(false);
    EXPECT_EQ(At(button, 12, 11), Rgb(clBtnFace));
}

TEST_F(SpeedButtonTest, MenuPointByPositionAndAlignment) {
    auto* menu = new TPopupMenu(form);
    TqmSpeedButton* button = AddButton(10);
    EXPECT_EQ(button->MenuPoint(), Point(0, 0));
    button->SetDropDownMenu(menu);
    struct Case {
        TqmDropDownMenuPos position;
        TPopupAlignment alignment;
        TPoint point;
    };
    const Case cases[] = {{dmpBottom, paLeft, {-1, 25}},   {dmpBottom, paRight, {26, 25}},
                          {dmpBottom, paCenter, {12, 25}}, {dmpRight, paLeft, {25, -1}},
                          {dmpRight, paRight, {-1, -1}},   {dmpRight, paCenter, {12, 25}}};
    for (const Case& c : cases) {
        button->SetMenuPosition(c.position);
        menu->SetAlignment(c.alignment);
        EXPECT_EQ(button->MenuPoint(), c.point) << c.position << " " << c.alignment;
    }
    menu->Free();
    EXPECT_EQ(button->GetDropDownMenu(), nullptr);
}

TEST_F(SpeedButtonTest, AHeldButtonRepeatsAfterThePauseThenAtTheInterval) {
    TqmSpeedButton* button = AddButton(10);
    button->SetAllowTimer(true);
    Input::Press(button, 5, 5);
    clock.Advance(499);
    EXPECT_EQ(clicked.size(), 0u);
    clock.Advance(1);
    EXPECT_EQ(clicked.size(), 1u);
    clock.Advance(300);
    EXPECT_EQ(clicked.size(), 4u);
    // Dragged off the button it stops clicking, and the release there clicks nothing.
    Input::Move(button, 100, 100);
    clock.Advance(300);
    EXPECT_EQ(clicked.size(), 4u);
    Input::Release(button, 100, 100);
    clock.Advance(1000);
    EXPECT_EQ(clicked.size(), 4u);
    // A quick click clicks once.
    Input::Click(button, 5, 5);
    clock.Advance(1000);
    EXPECT_EQ(clicked.size(), 5u);
}

TEST_F(SpeedButtonTest, ARepeatedClickThatFailsStopsTheTimer) {
    TqmSpeedButton* button = AddButton(10);
    button->SetAllowTimer(true);
    int calls = 0;
    button->OnClick = [&](TObject*) {
        ++calls;
        throw Exception("refused");
    };
    std::vector<std::string> reported;
    Application->OnException = [&](TObject*, Exception* error) { reported.push_back(error->GetMessage()); };
    Input::Press(button, 5, 5);
    clock.Advance(500); // the failure goes to the application's exception handling
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(reported, std::vector<std::string>{"refused"});
    clock.Advance(1000);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(button->GetRepeatTimer()->GetEnabled());
    Input::Release(button, 100, 100);
    Application->OnException = nullptr;
}

TEST_F(SpeedButtonTest, ClickGivesTheFormItsModalResultAndAcceleratorsClick) {
    TqmSpeedButton* button = AddButton(10);
    button->SetCaption("&Go");
    button->SetModalResult(mrOk);
    Input::Click(button, 5, 5);
    EXPECT_EQ(form->GetModalResult(), mrOk);
    Input::Key('G', {ssAlt});
    EXPECT_EQ(clicked.size(), 2u);
}

TEST_F(SpeedButtonTest, AnActionGivesItsCheckMarkAndItsImage) {
    auto* images = new TCustomImageList(16, 16, form);
    auto red = MakeGlyph(16, 16, {clRed});
    images->AddMasked(red.get(), clFuchsia);
    auto* actions = new TActionList(form);
    actions->SetImages(images);
    auto* action = new TAction(form);
    action->SetActionList(actions);
    action->SetCaption("Go");
    action->SetImageIndex(0);
    int executed = 0;
    action->OnExecute = [&](TObject*) { ++executed; };
    TqmSpeedButton* button = AddButton(10);
    button->SetGroupIndex(1);
    button->SetAction(action);
    EXPECT_EQ(button->GetCaption(), "Go");
    EXPECT_EQ(button->GetGlyph()->GetWidth(), 16);
    EXPECT_EQ(At(button, 12, 6), clRed);
    action->SetChecked(true);
    EXPECT_TRUE(button->GetDown());
    Input::Click(button, 5, 5);
    EXPECT_EQ(executed, 1);
    EXPECT_TRUE(clicked.empty()); // the action ran instead of OnClick
}

TEST(GlyphList, SlotsAreTakenFirstFreeAndReused) {
    TGlyphList list(4, 4);
    TBitmap image;
    image.SetSize(4, 4);
    EXPECT_EQ(list.StoreImage(&image, clFuchsia), 0);
    EXPECT_EQ(list.StoreImage(&image, clFuchsia), 1);
    EXPECT_EQ(list.StoreImage(&image, clFuchsia), 2);
    list.FreeIndex(1);
    list.FreeIndex(1); // a free slot stays free once
    EXPECT_EQ(list.GetUsedCount(), 2);
    EXPECT_EQ(list.StoreImage(&image, clFuchsia), 1);
    EXPECT_EQ(list.GetCount(), 3);
}

TEST(ButtonGlyph, GreyKeepsTransparentAndFaceColours) {
    TqmButtonGlyph glyph;
    EXPECT_EQ(glyph.GrayOf(clFuchsia), clFuchsia);
    EXPECT_EQ(glyph.GrayOf(clBtnFace), clBtnFace);
    EXPECT_EQ(ColorToRGB(glyph.GrayOf(clWhite)), RGB(255, 255, 255));
    EXPECT_EQ(ColorToRGB(glyph.GrayOf(clBlue)), RGB(28, 28, 28));
}

} // namespace
