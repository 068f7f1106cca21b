// The blob column and its popup in a grid: the state images of the cells, the memo popup's
// buttons and closings (what is written and when), a text kept byte for byte, a text too long for
// the memo, and the picture popup's size and scrolling.
#include "ColumnKindsFixture.h"
#include "platform/forms/Clipboard.h"
#include "platform/forms/WinApi.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/stdctrls/Menus.h"
#include "tests/support/TempFolder.h"

#include <filesystem>
#include <fstream>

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

    // A bitmap's headers claiming 100,000 x 100,000 pixels, followed by a few.
    static std::string HugeBitmapHeader() {
        std::string bytes = "BM";
        const auto put = [&bytes](std::uint32_t value, int size) {
            for (int i = 0; i < size; ++i)
                bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
        };
        put(54 + 64, 4);
        put(0, 4);
        put(54, 4);
        put(40, 4);
        put(100000, 4);
        put(100000, 4);
        put(1, 2);
        put(24, 2);
        for (int i = 0; i < 6; ++i)
            put(0, 4);
        return bytes + std::string(64, '\x7F');
    }
    // Chooses the item of the picture popup's menu, answering a file dialog with the file.
    void ChooseMenuItem(TCustomqmBlobPopup* popup, int item, const std::string& file) {
        TModalResponderScope responder([&](TModalRequest& request) {
            if (request.Kind == mkPopupMenu) return item;
            if (request.Kind != mkFileDialog) return int(mrCancel);
            request.FileNames = {file};
            return int(mrOk);
        });
        Input::Click(popup, 10, 10, mbRight);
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
    // Characters, not bytes.
    data->Edit();
    Field("Note")->SetAsString("Zo\xC3\xAB \xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC");
    data->Post();
    column->SetMaxDisplayLength(5);
    Input::ProcessMessages();
    EXPECT_EQ(grid->GetNodeString(grid->GetAbsoluteNode(0), column->GetIndex()), "Zo\xC3\xAB \xE2\x82\xAC");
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
    // Bytes that are no picture (unknown, truncated, or claiming more pixels than may be read) leave
    // the picture empty and the field as it was.
    for (const std::string& bytes :
         {std::string("not a picture at all"), PictureBytes(8, 8).substr(0, 40), HugeBitmapHeader()}) {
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

TEST_F(BlobEditTest, PicturesAreSavedToAndLoadedFromFiles) {
    enum { cut, copy, paste, remove, save, load };
    tavrolink::test::TempFolder folder;
    const auto path = [&](const char* name) { return (folder.Path() / name).string(); };
    const auto files = [&] {
        std::string names;
        for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
            names += entry.path().filename().string() + " ";
        return names;
    };
    data->Edit();
    Field("Photo")->SetAsString(PictureBytes(6, 5));
    data->Post();
    auto* photo = AddColumn<TqmDBGridBlobColumn>("Photo");
    photo->SetShowPicturePopup(true);
    photo->SetShowExPopupItems(true);

    // Saved through a file beside the target that is renamed over it: nothing else stays.
    std::ofstream(path("photo.bmp")) << "older";
    TCustomqmBlobPopup* popup = OpenPopup(photo);
    ASSERT_TRUE(Showing(popup));
    ChooseMenuItem(popup, save, path("photo.bmp"));
    EXPECT_TRUE(Showing(popup));
    EXPECT_EQ(files(), "photo.bmp ");
    std::unique_ptr<TBitmap, TObjectFree> saved(new TBitmap);
    saved->LoadFromFile(path("photo.bmp"));
    EXPECT_EQ(saved->GetWidth(), 6);
    // A folder as the target is refused naming it, and nothing is left behind.
    std::vector<std::string> errors;
    Application->OnException = [&](TObject*, Exception* error) { errors.push_back(error->GetMessage()); };
    std::filesystem::create_directory(folder.Path() / "folder.bmp");
    ChooseMenuItem(popup, save, path("folder.bmp"));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find(path("folder.bmp")), std::string::npos) << errors[0];
    EXPECT_EQ(files().size(), std::string("photo.bmp folder.bmp ").size());
    Input::Key(VK_ESCAPE);
    CloseEditor();

    // Loaded from a file: the popup shows it and OK writes it.
    saved->SetSize(9, 7);
    saved->SaveToFile(path("other.bmp"));
    popup = OpenPopup(photo);
    ChooseMenuItem(popup, load, path("other.bmp"));
    ASSERT_TRUE(Showing(popup));
    EXPECT_TRUE(popup->GetModified());
    Input::Key(VK_RETURN, {ssCtrl});
    CloseEditor();
    std::unique_ptr<TBitmap, TObjectFree> stored(new TBitmap);
    stored->LoadFromBytes(Field("Photo")->GetAsString());
    EXPECT_EQ(stored->GetWidth(), 9);
    // A file that is no picture: the error reaches the caller, the popup closes, the field stays.
    std::ofstream(path("damaged.bmp")) << "BM damaged";
    const std::string before = Field("Photo")->GetAsString();
    popup = OpenPopup(photo);
    ChooseMenuItem(popup, load, path("damaged.bmp"));
    Application->OnException = nullptr;
    EXPECT_EQ(errors.size(), 2u);
    EXPECT_FALSE(Showing(popup));
    CloseEditor();
    EXPECT_EQ(Field("Photo")->GetAsString(), before);
}
