// The custom-drawn controls on a shown form: page controls, status bars, tool bars, progress
// bars, speed buttons, splitters, radio groups, images and scroll boxes, through the input
// facade and the pixels of their images.
#include "platform/stdctrls/ComCtrls.h"

#include "platform/forms/Input.h"
#include "platform/forms/WinApi.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/GraphicsObjects.h"
#include "platform/stdctrls/Buttons.h"
#include "platform/stdctrls/ExtControls.h"
#include "platform/stdctrls/Menus.h"
#include "platform/stdctrls/StdCtrls.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Each test builds its controls on a form that is shown, so layout, painting and input work on
// live controls. Controls come from Make, input goes through the Input functions, and handlers
// write to log, which several tests compare as a whole to prove which handlers ran and in what
// order. GoogleTest constructs a new fixture for every test, so neither the form nor the log
// carries over from one test to the next.
class ComCtrlsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The form has no owner, so nothing else frees it and TearDown has to.
        form = new TForm(nullptr);
        form->SetBounds(10, 20, 400, 300);
        // The bevel test relies on this colour, since a spacer bevel leaves the form's background
        // showing.
        form->SetColor(clBtnFace);
        form->Show();
        Input::ProcessMessages();
    }
    void TearDown() override {
        // The form owns what Make created, so this frees the controls too. The messages are
        // processed afterwards so that what the freeing leaves behind is handled within this test
        // and not in the next.
        form->Free();
        Input::ProcessMessages();
    }
    // Creates a control owned by the form whatever its parent is, so tests need not free the
    // result. The bounds are a starting value: alignment, or the layout of a tool bar, may replace
    // them once the parent is set.
    template <typename T> T* Make(TWinControl* parent, int left, int top, int width, int height) {
        auto* control = new T(form);
        control->SetBounds(left, top, width, height);
        control->SetParent(parent);
        return control;
    }
    // As a member it exists before SetUp shows the form and outlives TearDown, so it covers the
    // form's whole life.
    Input::TTestClock clock;
    TForm* form = nullptr;
    std::vector<std::string> log;
};

} // namespace

// A click on a tab first asks OnChanging, which can refuse, and OnChange follows only when the
// page did change. The later part takes tabs and pages away and checks which page is shown then.
TEST_F(ComCtrlsTest, PageControlSwitchesPagesByTabUnlessRefused) {
    auto* pages = Make<TPageControl>(form, 10, 10, 300, 200);
    std::vector<TTabSheet*> sheets;
    for (const char* caption : {"General", "Slots", "Notes"}) {
        auto* sheet = new TTabSheet(form);
        sheet->SetCaption(caption);
        sheet->SetPageControl(pages);
        sheets.push_back(sheet);
    }
    Input::ProcessMessages();
    EXPECT_EQ(pages->GetActivePage(), sheets[0]); // the first page added shows
    EXPECT_TRUE(sheets[0]->GetVisible());
    EXPECT_FALSE(sheets[1]->GetVisible());
    EXPECT_GT(sheets[0]->GetTop(), 0); // below the tabs

    // The handler captures this by reference, so one handler refuses the first click and accepts
    // the second.
    bool allow = false;
    pages->OnChanging = [&](TObject*, bool& allowChange) {
        log.push_back("changing");
        allowChange = allow;
    };
    pages->OnChange = [&](TObject*) { log.push_back("change"); };
    const TRect second = pages->TabRect(1);
    Input::Click(pages, second.Left + 5, second.Top + 5);
    EXPECT_EQ(pages->GetActivePageIndex(), 0);
    allow = true;
    Input::Click(pages, second.Left + 5, second.Top + 5);
    EXPECT_EQ(pages->GetActivePage(), sheets[1]);
    EXPECT_TRUE(sheets[1]->GetVisible());
    EXPECT_FALSE(sheets[0]->GetVisible());
    // The refused click left one entry and the accepted one two, which makes three in this order.
    EXPECT_EQ(log, (std::vector<std::string>{"changing", "changing", "change"}));
    Input::Key(VK_RIGHT); // the clicked page control has the focus
    EXPECT_EQ(pages->GetActivePage(), sheets[2]);
    Input::Key(VK_LEFT);
    EXPECT_EQ(pages->GetActivePage(), sheets[1]);

    // The page stays in the control and merely loses its tab, so it still counts as a page below.
    sheets[2]->SetTabVisible(false);
    EXPECT_EQ(pages->IndexOfTabAt(pages->TabRect(1).Left + 2, pages->TabRect(1).Top + 2), 1);
    // Searching forward from page 1, page 2 is passed over because its tab is hidden, and the
    // search wraps round to page 0.
    EXPECT_EQ(pages->FindNextPage(sheets[1], true, true), sheets[0]);
    sheets[1]->Free(); // the next page with a visible tab takes over
    EXPECT_EQ(pages->GetPageCount(), 2);
    EXPECT_EQ(pages->GetActivePage(), sheets[0]);
}

TEST_F(ComCtrlsTest, StatusBarPanelsShareTheWidth) {
    auto* bar = Make<TStatusBar>(form, 0, 0, 100, 20);
    EXPECT_EQ(bar->GetTop() + bar->GetHeight(), form->GetClientHeight()); // aligned at the bottom
    // The first two panels end at 120 and 120 + 80 = 200. The last one gets no width, because it
    // stretches to the right edge of the bar whatever its own width is.
    bar->GetPanels()->Add()->SetWidth(120);
    bar->GetPanels()->Add()->SetWidth(80);
    bar->GetPanels()->Add()->SetText("rest");
    EXPECT_EQ(bar->PanelRect(0).Right, 120);
    EXPECT_EQ(bar->PanelRect(1).Left, 120);
    EXPECT_EQ(bar->PanelRect(2).Right, bar->GetClientWidth());
    std::vector<int> drawn;
    // Only this panel is owner-drawn, so the handler must not be called for its neighbours.
    bar->GetPanels()->GetItems(1)->SetStyle(psOwnerDraw);
    bar->OnDrawPanel = [&](TStatusBar* statusBar, TStatusPanel* panel, const TRect& rect) {
        drawn.push_back(panel->GetIndex());
        statusBar->GetCanvas()->GetBrush()->SetColor(clRed);
        statusBar->GetCanvas()->FillRect(rect);
    };
    const TRect owner = bar->PanelRect(1);
    EXPECT_EQ(Input::Pixel(bar, owner.Left + 10, owner.Top + 8), clRed);
    // A single entry proves two things: the other panels did not reach the handler, and the bar
    // was painted once.
    EXPECT_EQ(drawn, (std::vector<int>{1}));
}

// Covers how the bar places its buttons, how neighbouring grouped check buttons exclude each
// other, and how the arrow part of a drop-down button opens its menu.
TEST_F(ComCtrlsTest, ToolButtonsLayOutCheckAndDropDown) {
    auto* bar = Make<TToolBar>(form, 0, 0, 300, 29);
    auto* open = Make<TToolButton>(bar, 0, 0, 23, 22);
    auto* separator = Make<TToolButton>(bar, 0, 0, 23, 22);
    separator->SetStyle(tbsSeparator);
    auto* day = Make<TToolButton>(bar, 0, 0, 23, 22);
    auto* week = Make<TToolButton>(bar, 0, 0, 23, 22);
    auto* more = Make<TToolButton>(bar, 0, 0, 23, 22);
    for (TToolButton* button : {day, week}) {
        button->SetStyle(tbsCheck);
        button->SetGrouped(true);
    }
    more->SetStyle(tbsDropDown);
    // Styles change the widths, so the positions are checked after a layout that has seen all of
    // them.
    bar->Relayout();
    EXPECT_EQ(separator->GetLeft(), 23);
    // The separator starts at 23 and the next button at 31, so it takes 8 pixels and not the 23
    // passed to Make.
    EXPECT_EQ(day->GetLeft(), 31);
    EXPECT_EQ(more->GetWidth(), 23 + TToolButton::DropDownWidth);
    // The separator is a button too and is counted.
    EXPECT_EQ(bar->GetButtonCount(), 5);

    open->OnClick = [&](TObject*) { log.push_back("open"); };
    Input::Click(open, 5, 5);
    Input::Click(day, 5, 5);
    EXPECT_TRUE(day->GetDown());
    Input::Click(week, 5, 5);
    EXPECT_TRUE(week->GetDown());
    EXPECT_FALSE(day->GetDown());
    Input::Click(week, 5, 5); // a grouped button stays down
    EXPECT_TRUE(week->GetDown());

    auto* menu = new TPopupMenu(form);
    auto* item = new TMenuItem(form);
    item->SetCaption("Month");
    item->OnClick = [&](TObject*) { log.push_back("month"); };
    menu->GetItems()->Add(item);
    more->SetDropdownMenu(menu);
    // Answers for the user when the menu opens. The position must be the button's lower left
    // corner in screen coordinates. The answer 0 picks the menu's first item, whose OnClick then
    // logs "month".
    TModalResponderScope responder([&](TModalRequest& request) {
        EXPECT_EQ(request.Position, more->ClientToScreen(Point(0, more->GetHeight())));
        return 0;
    });
    // Four pixels from the right edge lies in the part that DropDownWidth added. A click there
    // opens the menu.
    Input::Click(more, more->GetWidth() - 4, 5);
    EXPECT_EQ(log, (std::vector<std::string>{"open", "month"}));
}

// A button fits its caption only when it has AutoSize and the bar shows captions. The button
// without AutoSize is there to show that captions alone change nothing.
TEST_F(ComCtrlsTest, AutoSizedToolButtonsFitTheirCaptionsWhenTheBarShowsThem) {
    auto* bar = Make<TToolBar>(form, 0, 0, 600, 29);
    auto* fixed = Make<TToolButton>(bar, 0, 0, 23, 22);
    auto* shortOne = Make<TToolButton>(bar, 0, 0, 23, 22);
    auto* longOne = Make<TToolButton>(bar, 0, 0, 23, 22);
    fixed->SetCaption("Fixed width");
    shortOne->SetCaption("&Go");
    longOne->SetCaption("Collapse Limited Hours");
    for (TToolButton* button : {shortOne, longOne})
        button->SetAutoSize(true);
    bar->Relayout();
    // Without captions shown every button takes the bar's width.
    for (TToolButton* button : {fixed, shortOne, longOne})
        EXPECT_EQ(button->GetWidth(), 23);
    // No Relayout follows, so the setter itself has to lay out the bar again.
    bar->SetShowCaptions(true);
    EXPECT_EQ(fixed->GetWidth(), 23);
    EXPECT_EQ(shortOne->GetWidth(), shortOne->CaptionWidth());
    // Widths are compared with each other and not with pixel counts, because the measure of a
    // caption depends on the font.
    EXPECT_GT(longOne->GetWidth(), 3 * shortOne->GetWidth());
    EXPECT_EQ(longOne->GetLeft(), shortOne->GetLeft() + shortOne->GetWidth());
    // A new caption sizes the button again.
    const int before = longOne->GetWidth();
    longOne->SetCaption("Collapse Limited Hours and more");
    EXPECT_GT(longOne->GetWidth(), before);
    EXPECT_EQ(longOne->GetWidth(), longOne->CaptionWidth());
}

TEST_F(ComCtrlsTest, ProgressBarStepsAndPaintsItsPart) {
    auto* bar = Make<TProgressBar>(form, 10, 10, 102, 16);
    bar->SetMax(50);
    bar->SetStep(20);
    // With a maximum of 50 and steps of 20 the position goes to 20, then 40. The third step would
    // reach 60, which is 10 past the end, so the bar continues at 10.
    bar->StepIt();
    bar->StepIt();
    EXPECT_EQ(bar->GetPosition(), 40);
    bar->StepIt(); // past the end wraps, as the system's bar does
    EXPECT_EQ(bar->GetPosition(), 10);
    // 25 of 50 fills half of the 102 pixels. Columns 20 and 80 lie well to either side of the
    // middle, so the frame and rounding at the boundary do not matter.
    bar->SetPosition(25);
    EXPECT_EQ(Input::Pixel(bar, 20, 8), ColorToRGB(clHighlight));
    EXPECT_EQ(Input::Pixel(bar, 80, 8), ColorToRGB(clBtnFace));
    // Unlike a step, a position set beyond the maximum does not wrap but stops at it.
    bar->SetPosition(500);
    EXPECT_EQ(bar->GetPosition(), 50);
}

TEST_F(ComCtrlsTest, SpeedButtonsOfAGroupStayDownOneAtATime) {
    auto* a = Make<TSpeedButton>(form, 10, 10, 23, 22);
    auto* b = Make<TSpeedButton>(form, 40, 10, 23, 22);
    auto* plain = Make<TSpeedButton>(form, 70, 10, 23, 22);
    // A shared group index other than zero ties the two together. The third button keeps its
    // default and springs back after a click.
    a->SetGroupIndex(1);
    b->SetGroupIndex(1);
    plain->OnClick = [&](TObject*) { log.push_back("plain"); };
    // Reads the state when the handler runs, so "a down" in the log proves that the button went
    // down before its OnClick.
    a->OnClick = [&](TObject*) { log.push_back(a->GetDown() ? "a down" : "a up"); };
    Input::Click(a, 5, 5);
    Input::Click(b, 5, 5);
    EXPECT_TRUE(b->GetDown());
    EXPECT_FALSE(a->GetDown());
    Input::Press(plain, 5, 5);
    Input::Move(plain, 50, 50); // leaving before the release is no click
    Input::Release(plain, 50, 50);
    Input::Click(plain, 5, 5);
    EXPECT_FALSE(plain->GetDown());
    // Without this a click on the pressed button of a group leaves it down. With it the whole
    // group may be up.
    b->SetAllowAllUp(true);
    Input::Click(b, 5, 5);
    EXPECT_FALSE(b->GetDown());
    // The button a was released by the click on b, yet its OnClick did not run again, and the
    // press that left the plain button added nothing.
    EXPECT_EQ(log, (std::vector<std::string>{"a down", "plain"}));
}

TEST_F(ComCtrlsTest, SplitterResizesTheControlBeforeIt) {
    auto* left = Make<TPanel>(form, 0, 0, 100, 100);
    left->SetAlign(alLeft);
    auto* splitter = Make<TSplitter>(form, 100, 0, 3, 100);
    auto* rest = Make<TPanel>(form, 200, 0, 100, 100);
    rest->SetAlign(alClient);
    // The alignment must be settled before the splitter is asked for its neighbour: the left panel
    // takes 0 to 100, the splitter 100 to 103, and the other panel the rest.
    Input::ProcessMessages();
    ASSERT_EQ(splitter->FindResizeControl(), left);
    int moved = 0;
    splitter->OnMoved = [&](TObject*) { ++moved; };
    // Mouse positions are relative to the splitter. The drag from 1 to 41 adds 40, so the left
    // panel grows from 100 to 140 and the rest begins after the 3 pixels of the splitter, at 143.
    Input::Press(splitter, 1, 50);
    Input::Move(splitter, 41, 50);
    Input::Release(splitter, 41, 50);
    EXPECT_EQ(left->GetWidth(), 140);
    EXPECT_EQ(splitter->GetLeft(), 140);
    EXPECT_EQ(rest->GetLeft(), 143);
    EXPECT_EQ(moved, 1);
    // This drag asks for 140 - 501 = -361 pixels, far below the minimum.
    Input::Press(splitter, 1, 50);
    Input::Move(splitter, -500, 50); // MinSize holds
    Input::Release(splitter, -500, 50);
    EXPECT_EQ(left->GetWidth(), splitter->GetMinSize());
}

TEST_F(ComCtrlsTest, RadioGroupChecksOneItem) {
    auto* group = Make<TRadioGroup>(form, 10, 10, 200, 120);
    group->SetCaption("View");
    group->GetItems()->Add("Chart");
    group->GetItems()->Add("Grid");
    group->GetItems()->Add("Both");
    // Three items in two columns make two rows: Chart and Grid fill the first column, and Both
    // starts the second.
    group->SetColumns(2);
    Input::ProcessMessages();
    int clicks = 0;
    group->OnClick = [&](TObject*) { ++clicks; };
    TRadioButton* grid = group->GetButtons(1);
    EXPECT_GT(group->GetButtons(2)->GetLeft(), grid->GetLeft()); // second column
    Input::Click(grid, 5, grid->GetHeight() / 2);
    EXPECT_EQ(group->GetItemIndex(), 1);
    EXPECT_EQ(clicks, 1);
    // Setting the index from code moves the check mark but is no click, so the counter stays at 1.
    group->SetItemIndex(0);
    EXPECT_TRUE(group->GetButtons(0)->GetChecked());
    EXPECT_FALSE(grid->GetChecked());
    EXPECT_EQ(clicks, 1);
    // Deleting the text takes its button along, which leaves indexes 0 and 1.
    group->GetItems()->Delete(2);
    EXPECT_THROW(group->GetButtons(2), EListError);
}

TEST_F(ComCtrlsTest, BevelsDrawTheirEdges) {
    // The bevel is 60 wide, so columns 0 and 59 are its outermost ones. Row 20 is halfway down,
    // clear of the corners.
    auto* bevel = Make<TBevel>(form, 10, 10, 60, 40);
    EXPECT_EQ(Input::Pixel(bevel, 0, 20), ColorToRGB(clBtnShadow)); // lowered box
    EXPECT_EQ(Input::Pixel(bevel, 59, 20), ColorToRGB(clBtnHighlight));
    bevel->SetStyle(bsRaised);
    EXPECT_EQ(Input::Pixel(bevel, 0, 20), ColorToRGB(clBtnHighlight));
    // A spacer has a size but draws nothing, so the pixel shows the form's own colour.
    bevel->SetShape(bsSpacer);
    EXPECT_EQ(Input::Pixel(bevel, 0, 20), ColorToRGB(clBtnFace));
}

TEST_F(ComCtrlsTest, ImageShowsItsPictureAndSizesToIt) {
    auto* image = Make<TImage>(form, 10, 10, 100, 100);
    TBitmap bitmap;
    bitmap.SetSize(20, 10);
    bitmap.GetCanvas()->GetBrush()->SetColor(clRed);
    bitmap.GetCanvas()->FillRect(Rect(0, 0, 20, 10));
    // Switched on before there is a picture, so it is the arrival of the bitmap that shrinks the
    // control from 100 by 100 to 20 by 10.
    image->SetAutoSize(true);
    image->GetPicture()->SetBitmap(&bitmap);
    EXPECT_EQ(image->GetWidth(), 20);
    EXPECT_EQ(image->GetHeight(), 10);
    EXPECT_EQ(Input::Pixel(image, 5, 5), clRed);
    // Goes first, so that the picture's size no longer decides the bounds set next.
    image->SetAutoSize(false);
    image->SetBounds(10, 10, 40, 40);
    image->SetStretch(true);
    // This point lies outside the 20 by 10 bitmap and is red only if the picture was stretched
    // over the 40 by 40 control.
    EXPECT_EQ(Input::Pixel(image, 35, 35), clRed);
}

TEST_F(ComCtrlsTest, ScrollBoxScrollsItsChildren) {
    auto* box = Make<TScrollBox>(form, 10, 10, 150, 100);
    auto* far = Make<TPanel>(box, 10, 300, 50, 40);
    Input::ProcessMessages();
    box->UpdateScrollBars();
    TScrollInfo info;
    // The mask selects which fields the call fills in.
    info.fMask = SIF_ALL;
    ASSERT_TRUE(GetScrollInfo(box->GetHandle(), SB_VERT, info));
    // The panel ends at 300 + 40 = 340, and the scroll range counts from 0, so its last value is
    // 339.
    EXPECT_EQ(info.nMax, 339);
    Input::ScrollBar(box, SB_VERT, SB_BOTTOM);
    EXPECT_EQ(box->GetScrollPos(SB_VERT), 340 - box->GetClientHeight());
    // Scrolling moves the children themselves: the panel's top is 300 less the scroll position,
    // which puts its lower edge at the bottom of the view.
    EXPECT_EQ(far->GetTop() + far->GetHeight(), box->GetClientHeight());
    Input::ScrollBar(box, SB_VERT, SB_TOP);
    EXPECT_EQ(far->GetTop(), 300);
    box->ScrollInView(far);
    EXPECT_LE(far->GetTop() + far->GetHeight(), box->GetClientHeight());
}

TEST_F(ComCtrlsTest, ScrollBoxTakesTheWheelByItsDelta) {
    auto* box = Make<TScrollBox>(form, 10, 10, 150, 100);
    // Reaches to 400 across and 500 down, so the box can scroll both ways.
    Make<TPanel>(box, 300, 400, 100, 100);
    auto* edit = Make<TEdit>(box, 5, 5, 80, 22);
    // A memo that scrolls both ways itself.
    auto* memo = Make<TMemo>(box, 5, 35, 100, 60);
    // Unwrapped lines of 60 characters are wider than the memo and 30 of them are taller, so the
    // memo has room to scroll in both directions and can use up a diagonal turn.
    memo->SetWordWrap(false);
    memo->SetScrollBars(ssBoth);
    for (int i = 0; i < 30; ++i)
        memo->GetLines()->Add(std::string(60, 'x'));
    Input::ProcessMessages();
    box->UpdateScrollBars();
    Input::ScrollBar(box, SB_VERT, SB_LINEDOWN);
    const int line = box->GetScrollPos(SB_VERT);
    // The line step is measured, not assumed. If it were zero, every expected position below would
    // be zero too and the table would prove nothing.
    ASSERT_GT(line, 0);
    // If a notch were 3 lines of 16 pixels, this would be 48, two notches 96 and an eighth of a
    // notch 6.
    const int notch = Mouse->GetWheelScrollLines() * line;
    struct Case {
        const char* name;
        TWinControl* focused;
        std::function<void()> wheel;
        int horizontal, vertical;
    };
    // A notch is a delta of 120, negative for down. Three turns of -40 must add up to exactly one
    // notch, and -15 must move the box at once without waiting for the rest of the notch.
    const Case cases[] = {
        {"a notch down", box, [&] { Input::Wheel(box, 50, 50, -120); }, 0, notch},
        {"a notch up at the top", box, [&] { Input::Wheel(box, 50, 50, 120); }, 0, 0},
        {"two notches at once", box, [&] { Input::Wheel(box, 50, 50, -240); }, 0, 2 * notch},
        {"a smooth wheel's thirds of a notch", box,
         [&] {
             for (int i = 0; i < 3; ++i)
                 Input::Wheel(box, 50, 50, -40);
         },
         0, notch},
        {"an eighth of a notch", box, [&] { Input::Wheel(box, 50, 50, -15); }, 0, notch / 8},
        {"Shift turns it sideways", box, [&] { Input::Wheel(box, 50, 50, -120, {ssShift}); }, notch, 0},
        {"the sideways wheel", box, [&] { Input::WheelSideways(box, 50, 50, 120); }, notch, 0},
        {"an edit in the box has the focus", edit, [&] { Input::Wheel(edit, 10, 10, -120); }, 0, notch},
        {"a diagonal turn, each way once", box, [&] { Input::WheelDiagonal(box, 50, 50, -120, 120); }, notch,
         notch},
        {"a diagonal turn the memo uses both ways", memo,
         [&] { Input::WheelDiagonal(memo, 20, 20, -120, 120); }, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from the origin, so its expected values are positions as well as
        // distances. SB_TOP has the same value as SB_LEFT and serves the horizontal bar too.
        Input::ScrollBar(box, SB_VERT, SB_TOP);
        Input::ScrollBar(box, SB_HORZ, SB_TOP);
        c.focused->SetFocus();
        c.wheel();
        EXPECT_EQ(box->GetScrollPos(SB_HORZ), c.horizontal);
        EXPECT_EQ(box->GetScrollPos(SB_VERT), c.vertical);
    }

    // Focused itself, the box scrolls a line by the arrow keys.
    Input::ScrollBar(box, SB_VERT, SB_TOP);
    box->SetFocus();
    Input::Key(VK_DOWN);
    EXPECT_EQ(box->GetScrollPos(SB_VERT), line);
    Input::Key(VK_RIGHT);
    EXPECT_EQ(box->GetScrollPos(SB_HORZ), line);
    EXPECT_EQ(GetFocus(), box->GetHandle()) << "the arrows move no focus";

    // A box with nothing to scroll leaves the wheel to its parent.
    auto* small = Make<TScrollBox>(form, 200, 10, 150, 100);
    std::vector<int> formWheels;
    // Installed after the table has run, so the list holds only the turn made below. The delta
    // must arrive whole, as the box used none of it.
    form->OnMouseWheel = [&](TObject*, TShiftState, int delta, TPoint, bool& handled) {
        formWheels.push_back(delta);
        handled = true;
    };
    small->SetFocus();
    Input::Wheel(small, 50, 50, -120);
    EXPECT_EQ(formWheels, std::vector<int>{-120});
}
