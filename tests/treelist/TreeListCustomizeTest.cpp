// The customizing form: its hidden bands and headers, sorted, its size in list rows, where it
// opens, and what it remembers from one opening to the next.
#include "TestTreeList.h"
#include "platform/forms/Forms.h"
#include "platform/forms/Input.h"
#include "platform/stdctrls/ComCtrls.h"
#include "resources/Resources.h"
#include "treelist/qmTLCustomize.h"

#include <gtest/gtest.h>
#include <set>

namespace {

// Bands and headers some of which are hidden.
class THidingTreeList : public TTestTreeList {
    TL_CLASS(THidingTreeList, TTestTreeList)
    using TTestTreeList::TTestTreeList;

    // Indices into the headers and bands. The overrides below look them up at every call, so a
    // test can change what is hidden at any time without telling the control.
    std::set<int> HiddenHeaders, HiddenBands;
    bool IsHeaderHidden(int header) const override { return HiddenHeaders.count(header) != 0; }
    bool IsBandHidden(int band) const override { return HiddenBands.count(band) != 0; }
    std::string GetBandCaption(int band) const override {
        // The index is not checked, so the band must already be in Bands.
        return Bands[static_cast<std::size_t>(band)].Caption;
    }
};

class CustomizeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterResources(); }
    void SetUp() override {
        form = new TForm(nullptr);
        form->SetBounds(100, 50, 500, 300);
        list = new THidingTreeList(form);
        list->SetParent(form);
        list->SetAlign(alClient);
        list->SetColumns({"Name", "Kind", "Note", "Alpha"});
        // Headers 1 and 3 are "Kind" and "Alpha", whose alphabetical order is the reverse of their
        // header order, so a list left unsorted would show.
        list->HiddenHeaders = {1, 3};
        // Counts the closings of the customizing form. The handler writes to the fixture, which
        // outlives the list because TearDown frees the form first.
        list->OnEndColumnsCustomizing = [this](TObject*) { ++ended; };
        form->Show();
        Input::ProcessMessages();
    }
    void TearDown() override {
        // The form owns the list, so this frees both.
        form->Free();
        Input::ProcessMessages();
    }
    // Searches afresh at each call, because opening again can replace the form and its box. Gives
    // null when no customizing form is open. It looks through the form's own components, not those
    // of its pages, so it suits the simple form.
    TqmCustomizingListBox* Headers() const {
        TForm* customizing = list->GetCustomizingForm();
        for (int i = 0; customizing && i < customizing->GetComponentCount(); ++i)
            if (auto* box = dynamic_cast<TqmHeadersListBox*>(customizing->GetComponents(i))) return box;
        return nullptr;
    }
    static std::vector<std::string> Items(TqmCustomizingListBox* box) {
        std::vector<std::string> items;
        for (int i = 0; i < box->GetItems()->GetCount(); ++i)
            items.push_back(box->GetItems()->GetStrings(i));
        return items;
    }

    Input::TTestClock clock;
    TForm* form = nullptr;
    THidingTreeList* list = nullptr;
    int ended = 0;
};

} // namespace

TEST_F(CustomizeTest, ListsTheHiddenHeadersSortedInAToolWindowSizedInRows) {
    list->ColumnsCustomizing();
    Input::ProcessMessages();
    TForm* customizing = list->GetCustomizingForm();
    ASSERT_NE(customizing, nullptr);
    EXPECT_EQ(customizing->GetCaption(), "Customize");
    EXPECT_EQ(customizing->GetBorderStyle(), bsToolWindow);
    EXPECT_EQ(customizing->GetFormStyle(), fsStayOnTop);
    // One band without bands shown: the simple form, a headers list alone.
    EXPECT_EQ(customizing->FindComponent("PageControl"), nullptr);
    TqmCustomizingListBox* headers = Headers();
    ASSERT_NE(headers, nullptr);
    EXPECT_EQ(Items(headers), (std::vector<std::string>{"Alpha", "Kind"}));
    // Sorting separates a row from its header's index: row 0 shows "Alpha", which is header 3.
    EXPECT_EQ(headers->ItemIndexOf(0), 3);
    // The client height is compared, so the rows must fit exactly, with borders left out.
    EXPECT_EQ(headers->GetClientHeight(), list->GetCustomizingRowCount() * headers->GetItemHeight());
    // It opens at the bottom-right corner of the tree list's form.
    EXPECT_EQ(customizing->GetBoundsRect().Right, form->GetBoundsRect().Right);
    EXPECT_EQ(customizing->GetBoundsRect().Bottom, form->GetBoundsRect().Bottom);
    // The question is asked in screen coordinates, hence the conversion from each form's own
    // client point.
    EXPECT_TRUE(list->IsPointInCustomizingForm(customizing->ClientToScreen(Point(5, 5))));
    EXPECT_FALSE(list->IsPointInCustomizingForm(form->ClientToScreen(Point(5, 5))));
}

// A tree list's form reaching past the work area: the form opens inside it all the same.
TEST_F(CustomizeTest, OpensInsideTheWorkArea) {
    const TRect area = Screen->GetWorkAreaRect();
    // The form runs 300 pixels past the right edge (500 - 200) and 200 past the bottom (300 -
    // 100), so lining up with its corner would put the customizing form out of the area.
    form->SetBounds(area.Right - 200, area.Bottom - 100, 500, 300);
    list->ColumnsCustomizing();
    Input::ProcessMessages();
    TForm* customizing = list->GetCustomizingForm();
    ASSERT_NE(customizing, nullptr);
    const TRect bounds = customizing->GetBoundsRect();
    EXPECT_EQ(bounds.Right, area.Right);
    EXPECT_EQ(bounds.Bottom, area.Bottom);
    EXPECT_GE(bounds.Left, area.Left);
    EXPECT_GE(bounds.Top, area.Top);
}

TEST_F(CustomizeTest, OpeningAgainKeepsOneFormWhereTheUserLeftItWithItsSelection) {
    list->ColumnsCustomizing();
    Input::ProcessMessages();
    TForm* first = list->GetCustomizingForm();
    // Moves the form away from the corner where it first opens, so that finding it at 20, 30 later
    // proves the place was remembered.
    first->SetBounds(20, 30, first->GetWidth(), first->GetHeight());
    Headers()->SetItemIndex(1);
    list->ColumnsCustomizing(); // closes the open one first
    Input::ProcessMessages();
    // Closing the first form has already raised the event once; the second opening adds nothing.
    EXPECT_EQ(ended, 1);
    TForm* second = list->GetCustomizingForm();
    ASSERT_NE(second, nullptr);
    int forms = 0;
    // Goes through every form on the screen, since GetCustomizingForm would not reveal an old one
    // left open. Each match adds 1.
    for (int i = 0; i < Screen->GetFormCount(); ++i)
        forms += Screen->GetForms(i)->GetCaption() == "Customize";
    EXPECT_EQ(forms, 1);
    EXPECT_EQ(second->GetLeft(), 20);
    EXPECT_EQ(second->GetTop(), 30);
    EXPECT_EQ(Headers()->GetItemIndex(), 1);
    second->Close();
    Input::ProcessMessages();
    EXPECT_EQ(list->GetCustomizingForm(), nullptr);
    EXPECT_EQ(ended, 2);
}

TEST_F(CustomizeTest, BandsShownGiveTwoPagesAndNothingOpensWithoutBandsOrHeaders) {
    // Added behind the one band already there, so it gets index 1, the one hidden next.
    list->Bands.push_back(TTestBand{"Extra", 0, 20, {{}}});
    list->HiddenBands = {1};
    list->SetShowBands(true);
    list->ColumnsCustomizing();
    Input::ProcessMessages();
    TForm* customizing = list->GetCustomizingForm();
    ASSERT_NE(customizing, nullptr);
    auto* pages = dynamic_cast<TPageControl*>(customizing->FindComponent("PageControl"));
    ASSERT_NE(pages, nullptr);
    ASSERT_EQ(pages->GetPageCount(), 2);
    EXPECT_EQ(pages->GetPages(0)->GetName(), "tsBands");
    EXPECT_EQ(pages->GetPages(0)->GetCaption(), "    Bands    ");
    EXPECT_EQ(pages->GetPages(1)->GetCaption(), "   Headers   ");
    TTabSheet* bandsPage = pages->GetPages(0);
    ASSERT_EQ(bandsPage->GetComponentCount(), 1);
    // The box belongs to its page, not to the form, so Headers() could not find a box placed this
    // way.
    auto* bands = dynamic_cast<TqmBandsListBox*>(bandsPage->GetComponents(0));
    ASSERT_NE(bands, nullptr);
    EXPECT_EQ(Items(bands), std::vector<std::string>{"Extra"});
    customizing->Close();
    Input::ProcessMessages();
    // The hidden sets stay filled; it is turning off both bands and headers that keeps the form
    // from opening.
    list->SetShowBands(false);
    list->SetShowHeader(false);
    list->ColumnsCustomizing();
    EXPECT_EQ(list->GetCustomizingForm(), nullptr);
}
