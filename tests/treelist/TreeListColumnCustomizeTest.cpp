// The column tree list's customizing lists: hidden bands dragged back onto the band panel,
// columns of hidden bands offered on request, and the lists' flat look.
#include "ColumnTreeListFixture.h"
#include "platform/forms/WinApi.h"
#include "platform/graphics/ImgList.h"
#include "platform/stdctrls/ComCtrls.h"
#include "treelist/qmTLCustomize.h"

namespace {

// Works the customizing form with simulated mouse input and checks what reaches the tree list's
// bands and columns. In a drag, Box finds the list box on the open form, PressAndPull starts
// pulling an entry, Draw and Over turn a place in the tree list into a point of the box, and a
// move and a release finish the drop. The box receives the mouse input for the whole drag, which
// is why targets are given in its coordinates. The form has to be opened, and its messages
// processed, before Box is asked.
class ColumnCustomizeTest : public ColumnsTest {
protected:
    // A test may end with the form still open, since a failed ASSERT leaves it early. The form is
    // closed and its messages are handled while the list still exists, before the base class tears
    // down.
    void TearDown() override {
        if (list && list->GetCustomizingForm()) list->GetCustomizingForm()->Close();
        Input::ProcessMessages();
        ColumnsTest::TearDown();
    }
    // The customizing form's list box of the given kind (on the form or on one of its pages).
    template <typename T> T* Box() const {
        // Walks the owned components with a stack of its own. Without a form the stack holds one
        // null, which ends the loop at once, so the result is null and the caller has to check it.
        std::vector<TComponent*> pending{list->GetCustomizingForm()};
        while (!pending.empty() && pending.back()) {
            TComponent* component = pending.back();
            pending.pop_back();
            // The cast also accepts classes derived from T, and the first match wins.
            if (auto* box = dynamic_cast<T*>(component)) return box;
            for (int i = 0; i < component->GetComponentCount(); ++i)
                pending.push_back(component->GetComponents(i));
        }
        return nullptr;
    }
    static std::vector<std::string> Items(TqmCustomizingListBox* box) {
        std::vector<std::string> items;
        for (int i = 0; i < box->GetItems()->GetCount(); ++i)
            items.push_back(box->GetItems()->GetStrings(i));
        return items;
    }
    static TPoint ItemPoint(TqmCustomizingListBox* box, int item) {
        const TRect rect = box->ItemRect(item);
        return Point(rect.Left + 10, (rect.Top + rect.Bottom) / 2);
    }
    // Selects the entry, then presses it again and moves 4 pixels: the drag starts if it may.
    static void PressAndPull(TqmCustomizingListBox* box, int item) {
        const TPoint at = ItemPoint(box, item);
        Input::Click(box, at.X, at.Y);
        // The button is still down on return, so the caller can check the state and decide where
        // to release it.
        Input::Press(box, at.X, at.Y);
        Input::Move(box, at.X + 4, at.Y);
    }
    // A box point over a client point of the tree list.
    TPoint Over(TqmCustomizingListBox* box, TPoint client) const {
        // Goes by way of screen coordinates, as the two controls are in different windows. The
        // result may lie far outside the box and may be negative.
        return box->ScreenToClient(list->ClientToScreen(client));
    }
    TqmTreeListDrawInfo Draw() const {
        TqmTreeListDrawInfo info;
        // Calculated on each call, because the rectangles shift whenever a band or column is shown
        // or hidden.
        list->CalcDrawInfo(info);
        return info;
    }
};

} // namespace

TEST_F(ColumnCustomizeTest, AHiddenBandIsDraggedOutOfItsListEvenWithoutBandMoving) {
    Build({0, 1, 2});
    list->SetShowBands(true);
    // Taken out of the options, so that a drag starting below cannot be owed to it.
    list->SetOptionsEx(list->GetOptionsEx() - tlxBandMoving);
    TqmTreeListBand* started = nullptr;
    list->OnStartBandDragging = [&](TObject*, TqmTreeListBand* band) { started = band; };
    Band(1)->SetVisible(false);
    list->ColumnsCustomizing();
    Input::ProcessMessages();
    auto* bands = Box<TqmBandsListBox>();
    ASSERT_NE(bands, nullptr);
    ASSERT_EQ(Items(bands), std::vector<std::string>{"B1"});

    PressAndPull(bands, 0);
    ASSERT_EQ(list->GetState(), tsBandDragging);
    EXPECT_EQ(started, Band(1));
    // The picture is the hidden band's caption at its own width.
    ASSERT_NE(list->GetDragPicture(), nullptr);
    EXPECT_EQ(list->GetDragPicture()->GetWidth(), Band(1)->GetWidth());

    // Over the left half of the first band: it comes back in front, its column with it.
    const TqmTreeListDrawInfo draw = Draw();
    // Only B0 and B2 are shown at this moment, so the first drawn band is B0.
    const TPoint target = Over(bands, Point(draw.Bands[0].Rect.Left + 10, draw.Bands[0].Rect.Top + 3));
    Input::Move(bands, target.X, target.Y);
    EXPECT_TRUE(list->GetDropArrowsVisible());
    Input::Release(bands, target.X, target.Y);
    EXPECT_EQ(list->GetState(), tsNormal);
    EXPECT_TRUE(Band(0)->GetVisible() && Band(1)->GetVisible() && Band(2)->GetVisible());
    // B1 now stands at index 0 and pushes B0 to 1. The columns keep to their bands, so C0 changes
    // from 0 to 1, C1 from 1 to 0, and C2 stays at 2.
    EXPECT_EQ(BandCaptions(), "B1 B0 B2");
    EXPECT_EQ(Bands(), "C0:1 C1:0 C2:2");
    EXPECT_TRUE(Items(bands).empty());

    // Without bands shown the list starts nothing.
    Band(2)->SetVisible(false);
    list->HideBand(2);
    list->SetShowBands(false);
    ASSERT_EQ(Items(bands), std::vector<std::string>{"B2"});
    PressAndPull(bands, 0);
    EXPECT_EQ(list->GetState(), tsNormal);
    const TPoint at = ItemPoint(bands, 0);
    // No drag began, but the button is still down from PressAndPull and has to be released before
    // the test ends.
    Input::Release(bands, at.X + 4, at.Y);
    EXPECT_FALSE(Band(2)->GetVisible());
}

TEST_F(ColumnCustomizeTest, ColumnsOfHiddenBandsAreOfferedOnlyOnRequest) {
    Build({0, 1, 2});
    list->SetShowBands(true);
    // C0 is hidden itself, while C2 is a visible column in a hidden band, so of the two only C2
    // depends on the option.
    list->GetColumn(0)->SetVisible(false);
    Band(2)->SetVisible(false);
    struct Case {
        bool showHidden;
        std::vector<std::string> items;
    };
    // The order matters: the round with the option on comes last and leaves the form open, with
    // both entries for the drag below.
    for (const Case& c : {Case{false, {"C0"}}, Case{true, {"C0", "C2"}}}) {
        SCOPED_TRACE(c.showHidden);
        list->SetShowHiddenInCustomizeBox(c.showHidden);
        EXPECT_EQ(list->IsHeaderHidden(2), c.showHidden);
        list->ColumnsCustomizing();
        Input::ProcessMessages();
        auto* headers = Box<TqmHeadersListBox>();
        ASSERT_NE(headers, nullptr);
        EXPECT_EQ(Items(headers), c.items);
    }

    // Dragged onto the first band's header, the column moves into that band and leaves the list.
    list->SetOptions(list->GetOptions() + tloColumnMoving);
    auto* pages = dynamic_cast<TPageControl*>(list->GetCustomizingForm()->FindComponent("PageControl"));
    ASSERT_NE(pages, nullptr);
    // The header list is on the second page, which has to be the active one before the mouse can
    // press its entries.
    pages->SetActivePageIndex(1);
    Input::ProcessMessages();
    auto* headers = Box<TqmHeadersListBox>();
    // Entry 1 is C2, as C0 comes before it.
    PressAndPull(headers, 1);
    ASSERT_EQ(list->GetState(), tsHeaderDragging);
    const TqmTreeListDrawInfo draw = Draw();
    ASSERT_FALSE(draw.Headers.empty());
    // C0 is hidden, so the first header drawn is C1, in band 1. That is why the dropped column
    // ends up with band index 1.
    const TRect first = draw.Headers[0].Rect;
    const TPoint target = Over(headers, Point(first.Right - 5, first.Top + 3));
    Input::Move(headers, target.X, target.Y);
    Input::Release(headers, target.X, target.Y);
    EXPECT_EQ(list->GetColumn(2)->GetBandIndex(), 1);
    EXPECT_TRUE(list->GetColumn(2)->GetVisible());
    EXPECT_EQ(Items(headers), std::vector<std::string>{"C0"});
}

TEST_F(ColumnCustomizeTest, FlatListsHaveAFlatBorderAndInvertTheSelection) {
    Build({0, 0, 0});
    list->GetColumn(1)->SetVisible(false);
    list->GetColumn(2)->SetVisible(false);
    list->SetSimpleCustomizeBox(true);
    struct Case {
        TqmLookAndFeel look;
    };
    for (const Case& c : {Case{lfStandard}, Case{lfFlat}}) {
        SCOPED_TRACE(c.look);
        list->SetLookAndFeel(c.look);
        list->ColumnsCustomizing();
        Input::ProcessMessages();
        auto* headers = Box<TqmHeadersListBox>();
        ASSERT_NE(headers, nullptr);
        EXPECT_EQ(headers->GetFlat(), c.look == lfFlat);
        EXPECT_EQ(headers->GetFlatBorder(), c.look == lfFlat);
        // The form needs the focus, because a flat list shows its selected entry inverted only
        // while its form is active.
        list->GetCustomizingForm()->SetFocus();
        headers->SetItemIndex(0);
        Input::ProcessMessages();
        // The selected entry: inverted when flat (the header face turns dark), else a dotted
        // focus frame inside a plain header face.
        const TRect item = headers->ItemRect(0);
        const TColor middle = Input::Pixel(headers, item.Right - 8, (item.Top + item.Bottom) / 2);
        const TColor face = ColorToRGB(list->GetHeaderColor());
        // The exclusive or flips every colour bit: a face of 0xC0C0C0 would show as 0x3F3F3F.
        if (c.look == lfFlat)
            EXPECT_EQ(middle, ColorToRGB(face) ^ 0xFFFFFF);
        else
            EXPECT_EQ(middle, face);
        // Closed in each round, so that the next look is met by a newly opened form and not by an
        // open one.
        list->GetCustomizingForm()->Close();
        Input::ProcessMessages();
    }
}

TEST_F(ColumnCustomizeTest, AColumnComesBackFromTheListOfAGridOnAModalForm) {
    // The grid's form shown modally, as the roster editor is: its customizing form is no window
    // that the modality holds.
    Build({0, 0});
    list->GetColumn(1)->SetVisible(false);
    list->SetSimpleCustomizeBox(true);
    // The fixture's form is already showing, and ShowModal wants a hidden one.
    form->Hide();
    // Noted inside the modal run and checked after it: the ASSERT macros return without a value,
    // which a lambda returning a modal result does not allow.
    bool dragged = false;
    // Has to be in place before ShowModal, which does not return until the modal run has ended.
    TModalResponderScope scope([&](TModalRequest&) {
        list->ColumnsCustomizing();
        Input::ProcessMessages();
        if (auto* headers = Box<TqmHeadersListBox>()) {
            PressAndPull(headers, 0);
            dragged = list->GetState() == tsHeaderDragging;
            const TRect first = Draw().Headers[0].Rect;
            const TPoint target = Over(headers, Point(first.Right - 5, first.Top + 3));
            Input::Move(headers, target.X, target.Y);
            Input::Release(headers, target.X, target.Y);
        }
        list->GetCustomizingForm()->Close();
        Input::ProcessMessages();
        return static_cast<int>(mrOk);
    });
    form->ShowModal();
    EXPECT_TRUE(dragged);
    EXPECT_TRUE(list->GetColumn(1)->GetVisible());
}

TEST_F(ColumnCustomizeTest, OpenListsTakeANewLookAndMarkTheSelectionWhileTheFormIsActive) {
    Build({0, 0, 0});
    list->GetColumn(1)->SetVisible(false);
    list->GetColumn(2)->SetVisible(false);
    list->SetSimpleCustomizeBox(true);
    list->ColumnsCustomizing();
    Input::ProcessMessages();
    auto* headers = Box<TqmHeadersListBox>();
    ASSERT_NE(headers, nullptr);
    headers->SetItemIndex(0);
    // The tree list's own form becomes active, so the customizing form is open but inactive when
    // the look changes.
    Input::ActivateWindow(form);
    const TRect item = headers->ItemRect(0);
    // The pixel is read at each call, since its colour changes with the look and the active form;
    // the entry's place is taken just once.
    const auto middle = [&] { return Input::Pixel(headers, item.Right - 8, (item.Top + item.Bottom) / 2); };
    const TColor face = ColorToRGB(list->GetHeaderColor());

    list->SetLookAndFeel(lfFlat);
    Input::ProcessMessages();
    // This is the box found before the change, so the new look has to reach lists that are already
    // open.
    EXPECT_EQ(headers->GetLookAndFeel(), lfFlat);
    EXPECT_TRUE(headers->GetFlat());
    EXPECT_EQ(middle(), face) << "another form is active";
    Input::ActivateWindow(list->GetCustomizingForm());
    EXPECT_EQ(middle(), ColorToRGB(face) ^ 0xFFFFFF) << "flat: the selected entry inverted";
    Input::ActivateWindow(form);
    EXPECT_EQ(middle(), face);
    list->SetLookAndFeel(lfStandard);
    Input::ProcessMessages();
    EXPECT_EQ(headers->GetLookAndFeel(), lfStandard);
    EXPECT_FALSE(headers->GetFlatBorder());
}

TEST_F(ColumnCustomizeTest, AHeaderFromTheListMayCrossTheFormBesideTheLastShownHeader) {
    Build({0, 0});
    list->SetOptions(list->GetOptions() + tloColumnMoving);
    list->GetColumn(1)->SetVisible(false);
    list->SetSimpleCustomizeBox(true);
    list->ColumnsCustomizing();
    Input::ProcessMessages();
    auto* headers = Box<TqmHeadersListBox>();
    ASSERT_NE(headers, nullptr);
    PressAndPull(headers, 0);
    ASSERT_EQ(list->GetState(), tsHeaderDragging);
    // Still over the form: the plain drag cursor, as the one shown header stays where it is.
    const TPoint at = ItemPoint(headers, 0);
    // PressAndPull stopped 4 pixels from the press, so this goes 4 further and is still over the
    // list.
    Input::Move(headers, at.X + 8, at.Y);
    EXPECT_EQ(GetCursor(), Screen->GetCursors(crDrag));
    const TRect first = Draw().Headers[0].Rect;
    // Five pixels short of the right edge is the right half of C0, so the column goes in behind it
    // and gets ColIndex 1.
    const TPoint target = Over(headers, Point(first.Right - 5, first.Top + 3));
    Input::Move(headers, target.X, target.Y);
    Input::Release(headers, target.X, target.Y);
    EXPECT_TRUE(list->GetColumn(1)->GetVisible());
    EXPECT_EQ(list->GetColumn(1)->GetColIndex(), 1);
}
