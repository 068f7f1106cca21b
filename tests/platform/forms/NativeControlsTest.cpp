// The windowing core around standard controls, which wrap native widgets: a real popup menu
// taking Qt's focus from an edit is no change of the active control, and an edit's formatting
// rectangle places its text; keys typed ahead of a busy program reach the right edit.
#include "platform/forms/Input.h"
#include "platform/forms/WinApi.h"
#include "platform/graphics/Gdi.h"
#include "platform/graphics/GraphicsObjects.h"
#include "platform/stdctrls/Menus.h"
#include "platform/stdctrls/StdCtrls.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

class NativeControlsTest : public ::testing::Test {
protected:
    void SetUp() override {
        form = new TForm(nullptr);
        form->SetBounds(10, 20, 400, 300);
        edit = new TEdit(form);
        edit->SetBounds(10, 10, 150, 25);
        edit->SetParent(form);
        other = new TEdit(form);
        other->SetBounds(10, 50, 150, 25);
        other->SetParent(form);
        for (TEdit* control : {edit, other}) {
            const std::string name = control == edit ? "edit" : "other";
            control->OnEnter = [this, name](TObject*) { log.push_back(name + " Enter"); };
            control->OnExit = [this, name](TObject*) { log.push_back(name + " Exit"); };
        }
        form->Show();
        Input::ProcessMessages();
    }
    void TearDown() override {
        form->Free();
        Input::ProcessMessages();
    }

    TForm* form = nullptr;
    TEdit* edit = nullptr;
    TEdit* other = nullptr;
    std::vector<std::string> log;
};

// The first row (from the top) of the edit's client area with dark text pixels in it.
int FirstTextRow(TEdit* edit) {
    for (int y = 0; y < edit->GetClientHeight(); ++y)
        for (int x = 0; x < 40; ++x) {
            const TColor color = Input::Pixel(edit, x, y);
            if ((color & 0xFF) + ((color >> 8) & 0xFF) + ((color >> 16) & 0xFF) < 300) return y;
        }
    return -1;
}

} // namespace

TEST_F(NativeControlsTest, ARealPopupMenuTakesQtsFocusWithoutAnExit) {
    std::unique_ptr<TPopupMenu, TObjectFree> menu(new TPopupMenu(nullptr));
    std::vector<std::string> clicks;
    auto* item = new TMenuItem(menu.get());
    item->SetCaption("One");
    item->OnClick = [&](TObject*) { clicks.push_back("One"); };
    menu->GetItems()->Add(item);

    struct Case {
        const char* how;
        std::vector<WORD> keys; // typed into the open menu
        std::vector<std::string> clicks;
    };
    const Case cases[] = {{"dismissed", {VK_ESCAPE}, {}}, {"chosen", {VK_DOWN, VK_RETURN}, {"One"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        edit->SetText("hello");
        edit->SetFocus();
        edit->SetSelStart(1);
        edit->SetSelLength(3);
        Input::ProcessMessages();
        log.clear();
        clicks.clear();
        bool shown = false;
        Input::WhenPopupShows([&] {
            shown = true;
            EXPECT_TRUE(edit->Focused());
            EXPECT_EQ(Screen->GetActiveControl(), edit);
            for (WORD key : c.keys)
                Input::Key(key);
        });
        menu->Popup(100, 100); // returns once the keys closed the menu
        EXPECT_TRUE(shown);
        EXPECT_EQ(clicks, c.clicks);
        EXPECT_TRUE(log.empty()) << log.front();
        EXPECT_TRUE(edit->Focused());
        EXPECT_EQ(Screen->GetActiveForm(), form);
        EXPECT_TRUE(form->GetActive());
        // The edit kept its selection, and typing goes on in it.
        EXPECT_EQ(edit->GetSelStart(), 1);
        EXPECT_EQ(edit->GetSelLength(), 3);
        Input::Type("a");
        EXPECT_EQ(edit->GetText(), "hao");
    }
}

TEST_F(NativeControlsTest, TheFormattingRectanglesTopMovesTheTextDown) {
    edit->SetBorderStyle(bsNone);
    edit->SetText("MMMM");
    other->SetFocus(); // no caret in the rows looked at
    Input::ProcessMessages();
    const int width = edit->GetClientWidth(), height = edit->GetClientHeight();
    TRect top0 = Rect(1, 0, width - 2, height);
    SendMessage(edit->GetHandle(), EM_SETRECTNP, 0, reinterpret_cast<LPARAM>(&top0));
    const int atTop = FirstTextRow(edit);
    ASSERT_GE(atTop, 0);
    for (UINT message : {EM_SETRECT, EM_SETRECTNP})
        for (int top : {2, 5}) {
            SCOPED_TRACE(std::to_string(message) + " top " + std::to_string(top));
            TRect rect = Rect(1, top, width - 2, height);
            SendMessage(edit->GetHandle(), message, 0, reinterpret_cast<LPARAM>(&rect));
            EXPECT_EQ(FirstTextRow(edit), atTop + top);
            // Settings sent afterwards (as the grid's editors send read-only) keep the rectangle.
            SendMessage(edit->GetHandle(), EM_SETREADONLY, 1, 0);
            EXPECT_EQ(FirstTextRow(edit), atTop + top);
            SendMessage(edit->GetHandle(), EM_SETREADONLY, 0, 0);
        }
}

TEST_F(NativeControlsTest, ACharacterPostedByTheProgramIsTyped) {
    edit->SetFocus();
    edit->SetText("a");
    SendMessage(edit->GetHandle(), EM_SETSEL, 1, 1);
    PostMessage(edit->GetHandle(), WM_CHAR, 'b', 0);
    SendMessage(edit->GetHandle(), WM_CHAR, 0x20AC, 0); // "€", beyond what KeyPress sees
    Input::ProcessMessages();
    EXPECT_EQ(edit->GetText(), "a€b");
}

// Keys typed while the program is busy wait in the queue: each goes to the control that has the
// focus when it is handled, with the modifier keys held as it was typed.
TEST_F(NativeControlsTest, KeysTypedAheadOfABusyProgramFollowTheFocusAndKeepTheirModifiers) {
    int saves = 0;
    form->AddShortCutHandler([&](TShortCut shortCut) {
        if (shortCut != ShortCut('S', {ssCtrl})) return false;
        ++saves;
        return true;
    });
    edit->SetFocus();
    Input::ProcessMessages();
    {
        Input::TBusyProgram busy;
        Input::Key(VK_TAB);
        Input::Type("ab");
        Input::KeyDown(VK_CONTROL, {ssCtrl});
        Input::Key('S', {ssCtrl});
        Input::KeyUp(VK_CONTROL);
        EXPECT_EQ(edit->GetText(), "") << "nothing is handled while the program is busy";
    }
    EXPECT_EQ(edit->GetText(), "");
    EXPECT_EQ(other->GetText(), "ab");
    EXPECT_EQ(saves, 1);
    EXPECT_GE(GetKeyState(VK_CONTROL), 0) << "Ctrl is up once its release is handled";
}

namespace {

// An edit that keeps a strip at its right for a button it paints and presses itself.
class TStripEdit : public TEdit {
    TL_CLASS(TStripEdit, TEdit)
    using TEdit::TEdit;
    static constexpr int Strip = 16;
    std::vector<TPoint> presses;

protected:
    TRect GetNativeRect() const override {
        TRect rect = GetClientRect();
        rect.Right -= Strip;
        return rect;
    }
    void PaintWindow(HDC dc) override {
        const TRect strip = Rect(GetClientWidth() - Strip, 0, GetClientWidth(), GetClientHeight());
        TBrush brush;
        brush.SetColor(clRed);
        ::FillRect(dc, strip, brush.GetHandle());
    }
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override {
        presses.push_back(Point(x, y));
        TEdit::MouseDown(button, shift, x, y);
    }
};

} // namespace

TEST_F(NativeControlsTest, AStripBesideTheNativeWidgetIsPaintedAndPressedByTheControl) {
    auto* strip = new TStripEdit(form);
    strip->SetBorderStyle(bsNone);
    strip->SetBounds(10, 90, 150, 22);
    strip->SetParent(form);
    strip->SetText("MMMM");
    Input::ProcessMessages();
    const int width = strip->GetClientWidth();
    EXPECT_EQ(Input::Pixel(strip, width - 5, 10), clRed);
    EXPECT_NE(Input::Pixel(strip, width - TStripEdit::Strip - 5, 10), clRed);
    // The formatting rectangle is in client coordinates whatever the widget covers.
    TRect rect = Rect(1, 0, width - TStripEdit::Strip - 2, strip->GetClientHeight());
    SendMessage(strip->GetHandle(), EM_SETRECTNP, 0, reinterpret_cast<LPARAM>(&rect));
    EXPECT_EQ(SendMessage(strip->GetHandle(), EM_GETMARGINS, 0, 0), MAKELONG(1, 2));
    Input::Press(strip, width - 5, 10);
    Input::Release(strip, width - 5, 10);
    ASSERT_EQ(strip->presses.size(), 1u);
    EXPECT_EQ(strip->presses[0].X, width - 5);
    EXPECT_TRUE(strip->Focused());
}
