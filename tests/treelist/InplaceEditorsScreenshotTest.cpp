// Screenshots of the button, drop-down, pick, image, check, hyperlink and memo editors open in a
// tree list's cell, with their popups, for a person to look at:
// build/<folder>/screenshots/treelist/editor-*.png.
#include "../support/Screenshot.h"
#include "TreeListFixture.h"
#include "platform/classes/StringList.h"
#include "platform/forms/UrlLauncher.h"
#include "platform/forms/WinApi.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/ImgList.h"
#include "treelist/InplaceButtonEdit.h"
#include "treelist/InplaceCheckEdit.h"
#include "treelist/InplaceHyperLinkEdit.h"
#include "treelist/InplaceImageEdit.h"
#include "treelist/InplaceMemoEdit.h"
#include "treelist/InplacePickEdit.h"

#include <functional>
#include <memory>

namespace {

// The editor owns its items and hands out a plain pointer to them, so the list has to live as long
// as the editor.
class TShotPickEdit : public TqmInplacePickEdit {
    TL_CLASS(TShotPickEdit, TqmInplacePickEdit)
    explicit TShotPickEdit(TComponent* owner) : TqmInplacePickEdit(owner), items_(new TStringList) {
        // One item per line, eight in all. The test opens the cell with "Evening shift", the item
        // at index 1.
        items_->SetText("Day shift\nEvening shift\nNight shift\nOn call\nStand-by\nTraining\nLeave\nSick\n");
    }
    TStrings* GetItems() override { return items_.get(); }

private:
    std::unique_ptr<TStringList, TObjectFree> items_;
};

// Values, descriptions and images are parallel: the same position in the three belongs together.
// The value "1" is at index 1 and so shows "Confirmed" with the lime disc.
class TShotImageEdit : public TqmInplaceImageEdit {
    TL_CLASS(TShotImageEdit, TqmInplaceImageEdit)
    explicit TShotImageEdit(TComponent* owner)
        : TqmInplaceImageEdit(owner), values_(new TStringList), descriptions_(new TStringList),
          indexes_(new TStringList) {
        values_->SetText("0\n1\n2\n");
        descriptions_->SetText("Planned\nConfirmed\nCancelled\n");
        // Owned by the editor as a component, so the plain pointer is not freed by this class.
        images_ = new TImageList(this);
        images_->SetWidth(16);
        images_->SetHeight(16);
        for (TColor color : {clYellow, clLime, clRed}) {
            std::unique_ptr<TBitmap, TObjectFree> image(new TBitmap);
            image->SetSize(16, 16);
            TCanvas* canvas = image->GetCanvas();
            // White fills the bitmap first because it is the mask colour given to AddMasked below:
            // what the disc leaves uncovered becomes transparent.
            canvas->GetBrush()->SetColor(clWhite);
            canvas->FillRect(Rect(0, 0, 16, 16));
            canvas->GetBrush()->SetColor(color);
            canvas->GetPen()->SetColor(clBlack);
            canvas->Ellipse(2, 2, 14, 14);
            images_->AddMasked(image.get(), clWhite);
        }
    }
    TStrings* GetValues() override { return values_.get(); }
    TStrings* GetDescriptions() override { return descriptions_.get(); }
    TStrings* GetImageIndexes() override { return indexes_.get(); }
    TCustomImageList* GetImages() override { return images_; }
    void GetIndexesByValue(const std::string& value, int& image, int& description) override {
        // One lookup serves both results. A value that is not in the list gives -1 for image and
        // description alike.
        image = description = values_->IndexOf(value);
    }

private:
    std::unique_ptr<TStringList, TObjectFree> values_, descriptions_, indexes_;
    TImageList* images_ = nullptr;
};

class TShotCheckEdit : public TqmInplaceCheckEdit {
    TL_CLASS(TShotCheckEdit, TqmInplaceCheckEdit)
    using TqmInplaceCheckEdit::TqmInplaceCheckEdit;
    // Exact, case-sensitive texts: "Yes" gives 1, "No" gives 0, and anything else, an empty cell
    // included, gives 2.
    int GetStateByText(const std::string& text) override { return text == "Yes" ? 1 : text == "No" ? 0 : 2; }
};

class TShotButtonEdit : public TqmInplaceButtonEdit {
    TL_CLASS(TShotButtonEdit, TqmInplaceButtonEdit)
    using TqmInplaceButtonEdit::TqmInplaceButtonEdit;
    // Public and changeable, so one editor can be shown with two button styles in the same test.
    TqmEditButtonStyle Style = ebsEllipsis;
    TqmEditButtonStyle GetEditButtonStyle() override { return Style; }
};

// A tree list whose cells are edited with the editor Make gives.
class TEditorsTreeList : public TTestTreeList {
    TL_CLASS(TEditorsTreeList, TTestTreeList)
    using TTestTreeList::TTestTreeList;
    // Has to be set before the first edit starts, since CreateEditor reads it then. While it is
    // empty the base class makes its usual editor.
    std::function<TqmInplaceEdit*(TEditorsTreeList*)> Make;
    TqmInplaceEdit* CreateEditor() override { return Make ? Make(this) : TTestTreeList::CreateEditor(); }
};

// A test may open several editors in turn: OpenIn builds a new form with its own list, Save takes
// the picture, and the test frees the form before the next OpenIn. The last form is left to
// TearDown.
class EditorScreenshotTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterResources(); }
    void TearDown() override {
        // Free does not clear the pointer, so a test that frees the form itself has to call OpenIn
        // again before it ends; otherwise the same form would be freed here a second time.
        if (form) form->Free();
        Input::ProcessMessages();
    }
    // A tree list of rosters, its "Value" cell of the second row open in the editor Make gives.
    TqmInplaceEdit* OpenIn(std::function<TqmInplaceEdit*(TEditorsTreeList*)> make, const std::string& value,
                           int rowHeight = 0) {
        // Created without an owner, so the fixture has to free it. The list below is owned by the
        // form and goes with it.
        form = new TForm(nullptr);
        form->SetBounds(0, 0, 420, 240);
        list = new TEditorsTreeList(form);
        list->SetParent(form);
        list->SetAlign(alClient);
        // Three columns of 130 make 390 pixels, which fit in the form's width of 420.
        list->SetColumns({"Resource", "Value", "Note"}, 130);
        list->Make = std::move(make);
        list->AddNode(nullptr, {"Ann Baker", "", "week 12"});
        list->AddNode(nullptr, {"Carl Dunn", value, "week 12"});
        list->AddNode(nullptr, {"Eve Foster", "", "week 13"});
        // Zero keeps the list's own row height; the memo passes 48 to make room for its three
        // lines.
        if (rowHeight > 0) list->SetDefaultRowHeight(rowHeight);
        // Editing has to be on before F2 is sent below.
        list->SetOptions(list->GetOptions() + tloEditing - tloRowSelect);
        form->Show();
        list->SetFocus();
        // Indexes count from zero: item 1 is "Carl Dunn" and column 1 is "Value", the cell that
        // received the value.
        list->GetItem(1)->SetFocused(true);
        list->SetFocusedColumn(1);
        // Lets the pending messages from showing and focusing run before F2 arrives.
        Input::ProcessMessages();
        Input::Key(VK_F2);
        // The result is the base type, so callers cast it to the editor they asked for and stop
        // the test if it is null.
        return list->GetInplaceEditor();
    }
    // A dropped list is a control of its own beside the form, so the caller names it to have it in
    // the picture.
    void Save(const std::string& name, std::initializer_list<TWinControl*> popups = {}) {
        tavrolink::test::SaveScreenshot(form, TREELIST_SCREENSHOT_DIR, name, popups);
    }

    Input::TTestClock clock;
    TForm* form = nullptr;
    TEditorsTreeList* list = nullptr;
};

} // namespace

TEST_F(EditorScreenshotTest, DropDownEditorsWithTheirLists) {
    auto* pick = dynamic_cast<TShotPickEdit*>(
        OpenIn([](TEditorsTreeList* owner) { return new TShotPickEdit(owner); }, "Evening shift"));
    ASSERT_NE(pick, nullptr);
    Input::Key(VK_F4);
    // An assertion, not an expectation: with the list closed the picture would be worthless, so
    // the test stops here.
    ASSERT_TRUE(pick->GetDroppedDown());
    Save("editor-pick", {pick->GetListBox()});
    // Closes the list before the form and its editor are freed.
    Input::Key(VK_ESCAPE);
    form->Free();

    auto* image = dynamic_cast<TShotImageEdit*>(
        OpenIn([](TEditorsTreeList* owner) { return new TShotImageEdit(owner); }, "1"));
    ASSERT_NE(image, nullptr);
    Input::Key(VK_F4);
    ASSERT_TRUE(image->GetDroppedDown());
    Save("editor-image", {image->GetListBox()});
    Input::Key(VK_ESCAPE);
}

TEST_F(EditorScreenshotTest, ButtonsCheckLinkAndMemo) {
    auto* button = dynamic_cast<TShotButtonEdit*>(
        OpenIn([](TEditorsTreeList* owner) { return new TShotButtonEdit(owner); }, "roster.txt"));
    ASSERT_NE(button, nullptr);
    Save("editor-button-ellipsis");
    // The style changes while the editor is open, so Esc and F2 close and reopen it to show the
    // new button. The same pointer is used afterwards, which relies on the list keeping its editor
    // object between the two edits.
    button->Style = ebsDown;
    Input::Key(VK_ESCAPE);
    Input::Key(VK_F2);
    // Asked for after reopening, because the rectangle has to be that of the new style.
    const TRect strip = button->GetButtonRect();
    Input::Press(button, strip.Left + 4, strip.Top + 4);
    // Taken between press and release, the one moment at which the button is drawn held down.
    Save("editor-button-down-pressed");
    Input::Release(button, strip.Left + 4, strip.Top + 4);
    form->Free();

    ASSERT_NE(OpenIn([](TEditorsTreeList* owner) { return new TShotCheckEdit(owner); }, "Yes"), nullptr);
    Save("editor-check");
    form->Free();

    // In place before the link editor opens, so that a link opened by accident is recorded and
    // does not start a browser.
    TRecordingUrlLauncher launcher;
    ASSERT_NE(OpenIn([](TEditorsTreeList* owner) { return new TqmInplaceHyperLinkEdit(owner); },
                     "https://example.org/rosters"),
              nullptr);
    Save("editor-hyperlink");
    form->Free();

    ASSERT_NE(OpenIn([](TEditorsTreeList* owner) { return new TqmInplaceMemoEdit(owner); },
                     "Swap with Ann\nConfirmed by phone\nNote for week 13", 48),
              nullptr);
    // No Free after the last picture: TearDown releases this form.
    Save("editor-memo");
}
