// Screenshots for a person to look at (build/<folder>/screenshots/treelist/editor-*.png): each
// extended editor open in a cell of a tree list, with its pop-up where it has one.
#include "TestTreeList.h"
#include "platform/forms/Forms.h"
#include "platform/forms/Input.h"
#include "platform/graphics/Graphics.h"
#include "platform/rtl/Locale.h"
#include "resources/Resources.h"
#include "tests/support/Screenshot.h"
#include "treelist/qmExEdtrCalc.h"
#include "treelist/qmExEdtrDate.h"
#include "treelist/qmExEdtrGraphic.h"
#include "treelist/qmExEdtrSpin.h"
#include "treelist/qmGrDate.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

// A tree list whose editor is of the kind under test.
class TEditorTreeList : public TTestTreeList {
    TL_CLASS(TEditorTreeList, TTestTreeList)
    using TTestTreeList::TTestTreeList;
    // Must be set before the list first creates its editor, since calling an empty std::function
    // throws. OpenOn fills it right after constructing the list.
    std::function<TqmInplaceEdit*(TEditorTreeList*)> Factory;
    TqmInplaceEdit* CreateEditor() override { return Factory(this); }
};

// A picture with something to see in it.
std::string SamplePicture() {
    TBitmap bitmap;
    bitmap.SetSize(48, 32);
    TCanvas* canvas = bitmap.GetCanvas();
    canvas->GetBrush()->SetColor(clYellow);
    canvas->FillRect(Rect(0, 0, 48, 32));
    canvas->GetBrush()->SetColor(clNavy);
    canvas->Ellipse(8, 4, 40, 28);
    return bitmap.SaveToBytes();
}

class TSampleGraphicEdit : public TqmInplaceGraphicEdit {
public:
    using TqmInplaceGraphicEdit::TqmInplaceGraphicEdit;
    // The picture comes from here and not from the cell, which is why the graphic test can open on
    // an empty text.
    void GetValue(Variant& value) override { value = SamplePicture(); }
    // The editor keeps ownership: the settings are its own member and live exactly as long as it
    // does.
    TqmPopupToolBarWindow* GetPopupToolBar() override { return &settings; }
    TqmPopupToolBarWindow settings;
};

class ExEditorScreenshotTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterResources(); }
    // The form is null if a test ended before OpenOn created one. Freeing it takes the list and
    // its editor along.
    void TearDown() override {
        if (form) form->Free();
        Input::ProcessMessages();
    }
    // A list of five rows whose third column is edited with the editor factory gives.
    void OpenOn(const std::string& text, std::function<TqmInplaceEdit*(TEditorTreeList*)> factory) {
        form = new TForm(nullptr);
        form->SetBounds(0, 0, 420, 260);
        list = new TEditorTreeList(form);
        list->SetParent(form);
        list->SetAlign(alClient);
        list->Factory = std::move(factory);
        list->SetColumns({"Resource", "Kind", "Value"}, 130);
        const char* names[] = {"Anna Keller", "Bob Lamar", "Carla Nunez", "Dev Patel", "Eve Ortiz"};
        for (const char* name : names)
            list->AddNode(nullptr, {name, "Person", text});
        // Row selection is switched off so that a single cell can take the focus and be edited.
        list->SetOptions(list->GetOptions() + tloEditing - tloRowSelect);
        form->Show();
        list->SetFocus();
        list->GetItem(1)->SetFocused(true);
        list->SetFocusedColumn(2);
        Input::ProcessMessages();
        // Repeated after the pending messages have run, so that F2 acts on the third column
        // whatever they did to the focus.
        list->SetFocusedColumn(2);
        Input::Key(VK_F2);
        // A failed assertion here leaves only this helper, not the test. The tests that cast
        // Editor() therefore assert again, since a dynamic_cast of null is null.
        ASSERT_NE(list->GetInplaceEditor(), nullptr);
    }
    TqmInplaceEdit* Editor() { return list->GetInplaceEditor(); }
    // The list with the editor over its cell and the pop-ups where the screen shows them.
    void Save(const std::string& name, std::vector<TWinControl*> popups = {}) {
        // Pop-ups are placed in screen coordinates, so the list's screen origin is subtracted to
        // place them in the picture.
        const TPoint origin = list->ClientToScreen(Point(0, 0));
        int width = list->GetWidth(), height = list->GetHeight();
        for (TWinControl* popup : popups) {
            // The picture grows to hold a pop-up that sticks out of the list: one starting 260
            // pixels in and 200 wide needs 460, more than a list 420 wide.
            width = std::max(width, popup->GetLeft() + popup->GetWidth() - origin.X);
            height = std::max(height, popup->GetTop() + popup->GetHeight() - origin.Y);
        }
        TBitmap picture;
        picture.SetSize(width, height);
        picture.GetCanvas()->GetBrush()->SetColor(clAppWorkSpace);
        picture.GetCanvas()->FillRect(Rect(0, 0, width, height));
        // Each window is captured separately and pasted in. The order of the calls below is the
        // stacking order: list, then editor, then pop-ups, with later ones covering earlier ones.
        const auto draw = [&](TWinControl* window, int x, int y) {
            TBitmap shot;
            Input::Snapshot(window, &shot);
            picture.GetCanvas()->Draw(x, y, &shot);
        };
        draw(list, 0, 0);
        draw(Editor(), Editor()->GetLeft(), Editor()->GetTop());
        for (TWinControl* popup : popups)
            draw(popup, popup->GetLeft() - origin.X, popup->GetTop() - origin.Y);
        tavrolink::test::SavePicture(&picture, TREELIST_SCREENSHOT_DIR, name);
    }

    Input::TTestClock clock;
    TFormatSettingsScope settings{DefaultFormatSettings()};
    TForm* form = nullptr;
    TEditorTreeList* list = nullptr;
};

} // namespace

TEST_F(ExEditorScreenshotTest, DateEditorWithItsCalendarAndMonthList) {
    OpenOn("03/02/2026", [](TEditorTreeList* owner) { return new TqmInplaceDateEdit(owner); });
    Input::Key(VK_F4);
    auto* date = dynamic_cast<TqmInplaceDateEdit*>(Editor());
    ASSERT_NE(date, nullptr);
    TqmGridDatePopup* calendar = date->GetPopup();
    ASSERT_NE(calendar, nullptr);
    Save("editor-date-calendar", {calendar});
    const TRect header = calendar->GetHeaderRect();
    const TPoint caption = Point((header.Left + header.Right) / 2, (header.Top + header.Bottom) / 2);
    // The button stays down until both the list and the row under the pointer are pictured,
    // because releasing it picks a month and removes the list.
    Input::Press(calendar, caption.X, caption.Y);
    TAMonthListBox* months = calendar->GetMonthList();
    ASSERT_NE(months, nullptr);
    // Two pixels past four row heights falls just inside the fifth row. The point goes through
    // screen coordinates because the calendar, not the month list, receives the mouse.
    const TPoint row =
        calendar->ScreenToClient(months->ClientToScreen(Point(10, 2 + months->GetRowHeight() * 4)));
    Input::Move(calendar, row.X, row.Y, {ssLeft});
    Save("editor-date-monthlist", {calendar, months});
    Input::Release(calendar, row.X, row.Y);
}

TEST_F(ExEditorScreenshotTest, CalculatorEditorWithItsCalculator) {
    OpenOn("200", [](TEditorTreeList* owner) { return new TqmInplaceCalcEdit(owner); });
    Input::Key(VK_F4);
    auto* calc = dynamic_cast<TqmInplaceCalcEdit*>(Editor());
    ASSERT_NE(calc, nullptr);
    Input::Type("+10%");
    EXPECT_EQ(calc->GetText(), "220");
    // Saved without pressing Enter, which would close the calculator before it could be captured.
    Save("editor-calculator", {calc->GetCalculator()});
}

TEST_F(ExEditorScreenshotTest, SpinTimeAndCurrencyEditors) {
    OpenOn("42", [](TEditorTreeList* owner) { return new TqmInplaceSpinEdit(owner); });
    auto* spin = dynamic_cast<TqmInplaceSpinEdit*>(Editor());
    ASSERT_NE(spin, nullptr);
    const TRect strip = spin->GetButtonRect();
    // Three pixels below the top of the strip is in its upper part. The press is held while the
    // picture is taken, so the release comes after Save.
    Input::Press(spin, (strip.Left + strip.Right) / 2, strip.Top + 3);
    Save("editor-spin");
    Input::Release(spin, (strip.Left + strip.Right) / 2, strip.Top + 3);
    // OpenOn overwrites form and list, so the old form has to be freed first; TearDown frees just
    // the last one.
    form->Free();
    OpenOn("09:30", [](TEditorTreeList* owner) { return new TqmInplaceTimeEdit(owner); });
    Input::Key(VK_UP);
    Save("editor-time");
    form->Free();
    OpenOn("12.5", [](TEditorTreeList* owner) { return new TqmInplaceCurrencyEdit(owner); });
    Save("editor-currency");
}

TEST_F(ExEditorScreenshotTest, GraphicEditorWithItsToolBar) {
    OpenOn("", [](TEditorTreeList* owner) { return new TSampleGraphicEdit(owner); });
    auto* graphic = dynamic_cast<TqmInplaceGraphicEdit*>(Editor());
    ASSERT_NE(graphic, nullptr);
    // No F4 is needed here: the tool bar is already showing once OpenOn has opened the editor.
    ASSERT_TRUE(graphic->GetToolBar()->IsShowing());
    Save("editor-graphic-toolbar", {graphic->GetToolBar()});
}
