// The blob column and its popup in a grid: the state images of the cells, the memo popup's
// buttons and closings (what is written and when), a text kept byte for byte, a text too long for
// the memo, and the picture popup's size and scrolling.
#include "ColumnKindsFixture.h"
#include "platform/forms/Clipboard.h"
#include "platform/forms/WinApi.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/stdctrls/Menus.h"

namespace {

class BlobEditTest : public ColumnKindsTest {
protected:
    void SetUp() override {
        ColumnKindsTest::SetUp();
        column = AddColumn<TqmDBGridBlobColumn>("Note");
    }
    // Opens the cell's editor and its popup.
    TCustomqmBlobPopup* OpenPopup(TqmDBGridBlobColumn* blob) {
        editor = dynamic_cast<TqmInplaceBlobEdit*>(OpenEditor(blob));
        if (!editor) return nullptr;
        Input::Key(VK_F4);
        return editor->GetPopup();
    }
    bool Showing(TCustomqmBlobPopup* popup) const {
        return popup && popup->HandleAllocated() && IsWindowVisible(popup->GetHandle());
    }
    void ClickButton(TCustomqmBlobPopup* popup, TCustomqmBlobPopup::TButton button) {
        const TRect rect = popup->GetButtonRect(button);
        Input::Click(popup, (rect.Left + rect.Right) / 2, (rect.Top + rect.Bottom) / 2);
    }
    std::string Note() const { return Field("Note")->GetAsString(); }
    static std::string PictureBytes(int width, int height) {
        std::unique_ptr<TBitmap, TObjectFree> bitmap(new TBitmap);
        bitmap->SetSize(width, height);
        bitmap->GetCanvas()->GetBrush()->SetColor(clTeal);
        bitmap->GetCanvas()->FillRect(Rect(0, 0, width, height));
        return bitmap->SaveToBytes();
    }

    TqmDBGridBlobColumn* column = nullptr;
    TqmInplaceBlobEdit* editor = nullptr;
};

} // namespace

TEST_F(BlobEditTest, CellsShowTheStateOfTheirField) {
    struct Case {
        const char* field;
        TqmBlobKind kind;
        int first, second; // the state image of row 1 (data) and row 2 (Null)
    };
    const Case cases[] = {
        {"Note", bkAuto, 3, 2}, {"Photo", bkAuto, 5, 4}, {"Note", bkOle, 7, 6}, {"Note", bkBlob, 1, 0}};
    data->Edit();
    Field("Photo")->SetAsString(PictureBytes(4, 4));
    data->Post();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + std::to_string(c.kind));
        column->SetFieldName(c.field);
        column->SetBlobKind(c.kind);
        Input::ProcessMessages();
        TqmTreeListNode* first = grid->GetAbsoluteNode(0);
        TqmTreeListNode* second = grid->GetAbsoluteNode(1);
        EXPECT_EQ(column->GetStateIndex(grid->GetNodeString(first, column->GetIndex())), c.first);
        EXPECT_EQ(column->GetStateIndex(grid->GetNodeString(second, column->GetIndex())), c.second);
    }
    // As text, cut to MaxDisplayLength characters (a negative length shows all).
    column->SetFieldName("Note");
    column->SetBlobKind(bkAuto);
    column->SetBlobPaintStyle(bpsText);
    column->SetMaxDisplayLength(6);
    Input::ProcessMessages();
    EXPECT_EQ(grid->GetNodeString(grid->GetAbsoluteNode(0), column->GetIndex()), "Line o");
    column->SetMaxDisplayLength(-1);
    Input::ProcessMessages();
    EXPECT_EQ(grid->GetNodeString(grid->GetAbsoluteNode(0), column->GetIndex()), "Line one\nLine two");
}

TEST_F(BlobEditTest, OKWritesTheMemoWithItsOwnLineBreaksOnlyOnceModified) {
    TCustomqmBlobPopup* popup = OpenPopup(column);
    ASSERT_TRUE(Showing(popup));
    EXPECT_EQ(popup->GetMode(), 0);
    EXPECT_EQ(popup->GetButtons(), TCustomqmBlobPopup::OKCancel);
    // OK takes no press until something was modified.
    ClickButton(popup, TCustomqmBlobPopup::pbOK);
    EXPECT_TRUE(Showing(popup));
    Input::Key(VK_END, {ssCtrl});
    Input::Type("!");
    EXPECT_TRUE(popup->GetModified());
    ClickButton(popup, TCustomqmBlobPopup::pbOK);
    EXPECT_FALSE(Showing(popup));
    CloseEditor();
    // Stored with LF, written back with LF.
    EXPECT_EQ(Note(), "Line one\nLine two!");
    // The popup keeps the size the user gave it.
    EXPECT_EQ(column->GetPopupWidth(), popup->GetWidth());
}

TEST_F(BlobEditTest, ClosingsSaveAsTheySay) {
    struct Case {
        const char* name;
        bool alwaysSave;
        std::function<void(TCustomqmBlobPopup*)> close;
        bool saved;
    };
    const auto cancel = [this](TCustomqmBlobPopup* popup) {
        ClickButton(popup, TCustomqmBlobPopup::pbCancel);
    };
    const auto tab = [](TCustomqmBlobPopup*) { Input::Key(VK_TAB); };
    const auto escape = [](TCustomqmBlobPopup*) { Input::Key(VK_ESCAPE); };
    const auto ctrlEnter = [](TCustomqmBlobPopup*) { Input::Key(VK_RETURN, {ssCtrl}); };
    const Case cases[] = {
        {"Cancel", false, cancel, false},
        {"Cancel, always saving", true, cancel, false},
        {"Esc, always saving", true, escape, false},
        {"Tab", false, tab, false},
        {"Tab, always saving", true, tab, true},
        {"Ctrl+Enter", false, ctrlEnter, true},
    };
    column->SetMemoWantTabs(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        column->SetAlwaysSaveText(c.alwaysSave);
        data->Edit();
        Field("Note")->SetAsString("Text");
        data->Post();
        TCustomqmBlobPopup* popup = OpenPopup(column);
        ASSERT_TRUE(Showing(popup));
        Input::Key(VK_END, {ssCtrl});
        Input::Type("+");
        c.close(popup);
        EXPECT_FALSE(Showing(popup));
        CloseEditor();
        EXPECT_EQ(Note(), c.saved ? "Text+" : "Text");
    }
}

TEST_F(BlobEditTest, ATextTooLongForTheMemoOpensReadOnly) {
    column->SetMemoMaxLength(5);
    TCustomqmBlobPopup* popup = OpenPopup(column);
    ASSERT_TRUE(Showing(popup));
    EXPECT_EQ(popup->GetMemoText(), "(Text exceeds memo capacity)");
    EXPECT_TRUE(popup->GetReadOnly());
    EXPECT_EQ(popup->GetButtons(), TCustomqmBlobPopup::CloseOnly);
    Input::Type("x");
    ClickButton(popup, TCustomqmBlobPopup::pbClose);
    EXPECT_FALSE(Showing(popup));
    CloseEditor();
    EXPECT_EQ(Note(), "Line one\nLine two");
    // A read-only column opens with Close alone too; a blob of no kind opens nothing.
    column->SetMemoMaxLength(0);
    column->SetReadOnly(true);
    popup = OpenPopup(column);
    EXPECT_EQ(popup->GetButtons(), TCustomqmBlobPopup::CloseOnly);
    Input::Key(VK_ESCAPE);
    column->SetReadOnly(false);
    column->SetBlobKind(bkBlob);
    OpenEditor(column);
    Input::Key(VK_ESCAPE);
    EXPECT_FALSE(Showing(OpenPopup(column)));
}

TEST_F(BlobEditTest, APictureOpensScaledOrScrolled) {
    TRect area;
    SystemParametersInfo(SPI_GETWORKAREA, 0, &area, 0);
    data->Edit();
    Field("Photo")->SetAsString(PictureBytes(area.Width() * 2, 120));
    data->Post();
    auto* photo = AddColumn<TqmDBGridBlobColumn>("Photo");
    TCustomqmBlobPopup* popup = OpenPopup(photo);
    ASSERT_TRUE(Showing(popup));
    EXPECT_EQ(popup->GetMode(), 1);
    ASSERT_TRUE(popup->GetPicture()->GetGraphic());
    // Scaled to the work area's width, its proportions kept.
    EXPECT_LE(popup->GetWidth(), area.Width());
    EXPECT_LT(popup->GetViewRect().Height(), 120);
    Input::Key(VK_ESCAPE);
    // At its size, scrolled within it.
    photo->SetPictureAutoSize(false);
    photo->SetPopupWidth(300);
    popup = OpenPopup(photo);
    ASSERT_TRUE(Showing(popup));
    popup->ScrollTo(100000, 100000);
    EXPECT_EQ(popup->GetScrollPos().X, area.Width() * 2 - popup->GetViewRect().Width());
    popup->ScrollTo(-5, 0);
    EXPECT_EQ(popup->GetScrollPos().X, 0);
    Input::Key(VK_ESCAPE);
    CloseEditor();
    // Bytes that are no picture leave the picture empty and the field as it was.
    for (const std::string& bytes : {std::string("not a picture at all"), PictureBytes(8, 8).substr(0, 40)}) {
        data->Edit();
        Field("Photo")->SetAsString(bytes);
        data->Post();
        popup = OpenPopup(photo);
        ASSERT_TRUE(Showing(popup));
        EXPECT_TRUE(!popup->GetPicture()->GetGraphic() || popup->GetPicture()->GetGraphic()->GetEmpty());
        Input::Key(VK_RETURN, {ssCtrl});
        CloseEditor();
        EXPECT_EQ(Field("Photo")->GetAsString(), bytes);
    }
}

TEST_F(BlobEditTest, APastedPictureIsWrittenIntoTheField) {
    auto* photo = AddColumn<TqmDBGridBlobColumn>("Photo");
    std::unique_ptr<TBitmap, TObjectFree> bitmap(new TBitmap);
    bitmap->SetSize(6, 5);
    Clipboard()->Assign(bitmap.get());
    TCustomqmBlobPopup* popup = OpenPopup(photo);
    ASSERT_TRUE(Showing(popup));
    Input::Key(VK_INSERT, {ssShift});
    EXPECT_TRUE(popup->GetModified());
    Input::Key(VK_RETURN, {ssCtrl});
    CloseEditor();
    std::unique_ptr<TBitmap, TObjectFree> stored(new TBitmap);
    stored->LoadFromBytes(Field("Photo")->GetAsString());
    EXPECT_EQ(stored->GetWidth(), 6);
    EXPECT_EQ(stored->GetHeight(), 5);
}
