// The standard controls on a shown form, driven through the input facade: edits and their EM_
// messages, memos, buttons with Default/Cancel/ModalResult, check boxes and radio buttons, combo
// boxes, list boxes, labels and scroll bars.
#include "platform/stdctrls/StdCtrls.h"

#include "platform/forms/ExtCtrls.h"
#include "platform/forms/Input.h"
#include "platform/forms/WinApi.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/rtl/Restore.h"
#include "tests/support/Rgb.h"

#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// A shown, empty form on which each test builds its controls. The form is given the button face
// colour because several tests compare pixels around their controls with it. The controls belong
// to the form, so TearDown frees whatever a test has not freed itself.
class StdCtrlsTest : public ::testing::Test {
protected:
    void SetUp() override {
        form = new TForm(nullptr);
        form->SetBounds(10, 20, 400, 300);
        form->SetColor(clBtnFace);
        form->Show();
        Input::ProcessMessages();
    }
    void TearDown() override {
        form->Free();
        Input::ProcessMessages();
    }
    // Makes a control on the form and handles the waiting messages, so that it is in place before
    // it is clicked or its pixels are read. The form owns the result. Tests that loop over cases
    // free it early, so that the next control does not lie on top of an old one at the same place.
    template <typename T> T* Make(int left, int top, int width, int height) {
        auto* control = new T(form);
        control->SetBounds(left, top, width, height);
        control->SetParent(form);
        Input::ProcessMessages();
        return control;
    }
    // Waits for the focus change to be carried out; keys sent before that could go to the control
    // that had the focus earlier.
    void Focus(TWinControl* control) {
        control->SetFocus();
        Input::ProcessMessages();
    }
    Input::TTestClock clock;
    TForm* form = nullptr;
    std::vector<std::string> log;
};

} // namespace

// OnKeyPress gets the character by reference before the edit does. Of "ax!b" the x turns into y
// and the exclamation mark is dropped, so three characters arrive and three changes are reported.
// Setting the text from the program reports a fourth change, but clears Modified.
TEST_F(StdCtrlsTest, EditTypingPassesKeyPressFirstAndReportsChanges) {
    auto* edit = Make<TEdit>(10, 10, 150, 25);
    int changes = 0;
    edit->OnChange = [&](TObject*) { ++changes; };
    edit->OnKeyPress = [](TObject*, char& key) {
        if (key == 'x') key = 'y';
        // A key set to 0 is swallowed: the edit inserts nothing and no change is reported.
        if (key == '!') key = 0;
    };
    Focus(edit);
    Input::Type("ax!b");
    EXPECT_EQ(edit->GetText(), "ayb");
    EXPECT_EQ(changes, 3);
    EXPECT_TRUE(edit->GetModified());
    edit->SetText("reset");
    EXPECT_FALSE(edit->GetModified());
    EXPECT_EQ(changes, 4);
}

TEST_F(StdCtrlsTest, InputTheNativeWidgetIgnoresReachesTheControlOnce) {
    // Middle clicks, F5 and the wheel are left alone by most native widgets; their events travel
    // up to the host and must not come back as second messages.
    struct Case {
        const char* name;
        TWinControl* control;
    };
    auto* combo = Make<TComboBox>(10, 50, 150, 25);
    combo->GetItems()->Add("one");
    const Case cases[] = {
        {"edit", Make<TEdit>(10, 10, 150, 25)},          {"memo", Make<TMemo>(200, 10, 150, 60)},
        {"list box", Make<TListBox>(200, 100, 150, 80)}, {"combo box", combo},
        {"button", Make<TButton>(10, 100, 80, 25)},      {"check box", Make<TCheckBox>(10, 140, 120, 20)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::map<UINT, int> counts;
        auto inherited = c.control->WindowProc;
        // Counts each message and passes it on. The previous procedure is captured by value, as
        // the call has to reach it after WindowProc has been replaced.
        c.control->WindowProc = [&counts, inherited](TMessage& message) {
            ++counts[message.Msg];
            inherited(message);
        };
        Focus(c.control);
        Input::Click(c.control, 5, 5, mbMiddle);
        Input::Key(VK_F5);
        Input::Wheel(c.control, 5, 5, -120);
        // The counting procedure refers to the counts of this round, which end with it, so the old
        // procedure must be back before the round is over.
        c.control->WindowProc = inherited;
        // A count of 2 would mean that the event came back from the host as a second message, and
        // 0 that the control never heard of it.
        EXPECT_EQ(counts[WM_MBUTTONDOWN], 1);
        EXPECT_EQ(counts[WM_MBUTTONUP], 1);
        EXPECT_EQ(counts[WM_KEYDOWN], 1);
        EXPECT_EQ(counts[WM_KEYUP], 1);
        EXPECT_EQ(counts[WM_MOUSEWHEEL], 1);
    }
}

TEST_F(StdCtrlsTest, AClickOnAPartOfANativeWidgetIsAMessageFirst) {
    // The list's rows are in a part of the native widget (its viewport): the click still passes
    // the control's window procedure, in client coordinates, and a handler can take it away.
    auto* list = Make<TListBox>(10, 10, 150, 100);
    list->GetItems()->Add("one");
    list->GetItems()->Add("two");
    std::vector<TPoint> downs;
    bool swallow = true;
    auto inherited = list->WindowProc;
    list->WindowProc = [&, inherited](TMessage& message) {
        // The second click falls on the same place soon after the first and may come as a double
        // click, so both messages are watched.
        if (message.Msg == WM_LBUTTONDOWN || message.Msg == WM_LBUTTONDBLCLK) {
            downs.push_back(Point(message.LParamLo(), message.LParamHi()));
            if (swallow) return;
        }
        inherited(message);
    };
    const TRect second = list->ItemRect(1);
    Input::Click(list, second.Left + 5, second.Top + 2);
    // The first click was kept from the inherited procedure, so the native list must not have
    // chosen a row behind its back.
    EXPECT_EQ(list->GetItemIndex(), -1);
    swallow = false;
    Input::Click(list, second.Left + 5, second.Top + 2);
    EXPECT_EQ(list->GetItemIndex(), 1);
    list->WindowProc = inherited;
    // Two clicks give two entries: neither is reported twice, once for the viewport and once for
    // the list.
    ASSERT_EQ(downs.size(), 2u);
    EXPECT_EQ(downs[1], Point(second.Left + 5, second.Top + 2));
}

TEST_F(StdCtrlsTest, CaptionAcceleratorsTakeDialogChars) {
    auto* first = Make<TEdit>(100, 10, 150, 25);
    auto* second = Make<TEdit>(100, 50, 150, 25);
    auto* label = Make<TLabel>(10, 50, 80, 20);
    label->SetCaption("&Name");
    label->SetFocusControl(second);
    auto* save = Make<TButton>(10, 100, 80, 25);
    save->SetCaption("&Save");
    auto* other = Make<TButton>(100, 100, 80, 25);
    other->SetCaption("Other");
    int saves = 0;
    save->OnClick = [&](TObject*) { ++saves; };
    struct Case {
        const char* name;
        TWinControl* focused;
        WORD key;
        TShiftState shift;
        TWinControl* focusedAfter;
        int savesAfter;
        // The text of the first edit carries over from row to row: the "s" typed in the third row
        // is still expected in the rows after it. Changing the order of the rows changes these
        // values.
        const char* firstText;
    };
    const Case cases[] = {
        {"Alt+N focuses the label's control", first, 'N', {ssAlt}, second, 0, ""},
        {"Alt+S clicks the button", first, 'S', {ssAlt}, first, 1, ""},
        {"a plain letter in an edit is typed", first, 'S', {}, first, 0, "s"},
        {"a plain letter on a button is an accelerator", other, 'S', {}, other, 1, "s"},
        {"a letter no caption has does nothing", other, 'Q', {ssAlt}, other, 0, "s"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The click count starts again for each row, unlike the text of the first edit.
        saves = 0;
        Focus(c.focused);
        Input::Key(c.key, c.shift);
        // A label's letter moves the focus to its control, while a button's letter clicks the
        // button and leaves the focus where it was.
        EXPECT_EQ(FindControl(GetFocus()), c.focusedAfter);
        EXPECT_EQ(saves, c.savesAfter);
        EXPECT_EQ(first->GetText(), c.firstText);
    }
}

TEST_F(StdCtrlsTest, AcceleratorsOfCheckBoxesAndSharedLabelKeys) {
    // Alt+letter focuses a check box and toggles it, a radio button and checks it, as a click
    // would; labels sharing a letter take turns.
    auto* edit = Make<TEdit>(100, 10, 150, 25);
    auto* delimiter = Make<TEdit>(100, 50, 150, 25);
    auto* directory = Make<TEdit>(100, 90, 150, 25);
    auto* delimiterLabel = Make<TLabel>(10, 50, 80, 20);
    delimiterLabel->SetCaption("&Delimiter");
    delimiterLabel->SetFocusControl(delimiter);
    auto* directoryLabel = Make<TLabel>(10, 90, 80, 20);
    directoryLabel->SetCaption("&Directory");
    directoryLabel->SetFocusControl(directory);
    auto* box = Make<TCheckBox>(10, 130, 150, 20);
    box->SetCaption("&Resource");
    auto* radio = Make<TRadioButton>(10, 160, 150, 20);
    radio->SetCaption("Type &B");
    int clicks = 0;
    box->OnClick = [&](TObject*) { ++clicks; };
    struct Case {
        const char* name;
        WORD key;
        TWinControl* focusedAfter;
        // The state of the check box runs on through the rows: checked by the first, unchecked by
        // the second, and untouched by the letters that belong to others.
        bool checkedAfter;
    };
    // The rows build on each other. Each Alt+D starts from the control focused by the row before,
    // which is how the letter goes from the first edit to the second and back again.
    const Case cases[] = {
        {"Alt+R focuses and checks the box", 'R', box, true},
        {"again unchecks it", 'R', box, false},
        {"Alt+D goes to the first label's control", 'D', delimiter, false},
        {"again to the other label's", 'D', directory, false},
        {"and back", 'D', delimiter, false},
        {"Alt+B focuses and checks the radio button", 'B', radio, false},
    };
    Focus(edit);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Input::Key(c.key, {ssAlt});
        EXPECT_EQ(FindControl(GetFocus()), c.focusedAfter);
        EXPECT_EQ(box->GetChecked(), c.checkedAfter);
    }
    EXPECT_TRUE(radio->GetChecked());
    // Two for the two presses of Alt+R. The letters of the labels and of the radio button must not
    // click the check box.
    EXPECT_EQ(clicks, 2);
    // None of the letters may be typed on the way, although this edit had the focus when the first
    // one came.
    EXPECT_EQ(edit->GetText(), "");
}

TEST_F(StdCtrlsTest, AFocusedCheckBoxShowsAFocusMark) {
    auto* edit = Make<TEdit>(10, 10, 150, 25);
    auto* box = Make<TCheckBox>(10, 50, 150, 20);
    box->SetCaption("Resource");
    // Copies the whole control pixel by pixel, so that pictures taken at different moments can be
    // compared without knowing where the mark is drawn or how it looks.
    auto picture = [box] {
        TBitmap bitmap;
        Input::Snapshot(box, &bitmap);
        std::vector<TColor> pixels;
        for (int y = 0; y < bitmap.GetHeight(); ++y)
            for (int x = 0; x < bitmap.GetWidth(); ++x)
                pixels.push_back(bitmap.GetCanvas()->GetPixels(x, y));
        return pixels;
    };
    Focus(edit);
    const std::vector<TColor> unfocused = picture();
    Focus(box);
    EXPECT_NE(picture(), unfocused);
    // Shift+Tab leads back to the edit, which was made before the box. The picture must then equal
    // the first one exactly, so the mark leaves no traces behind.
    Input::Key(VK_TAB, {ssShift});
    EXPECT_EQ(picture(), unfocused);
}

// A combo box that takes the focus by the keys (its label's letter, Tab) shows it as a combo box's edit
// does: its text selected.
TEST_F(StdCtrlsTest, AComboBoxFocusedByTheKeysShowsItsTextSelected) {
    auto* edit = Make<TEdit>(100, 10, 150, 25);
    auto* combo = Make<TComboBox>(100, 50, 150, 25);
    // Splits into two items at the line break, "Tab" and ";".
    combo->GetItems()->SetText("Tab\r\n;");
    combo->SetText("Tab");
    auto* label = Make<TLabel>(10, 50, 80, 20);
    label->SetCaption("&Delimiter");
    label->SetFocusControl(combo);
    for (WORD key : {WORD('D'), WORD(VK_TAB)}) {
        SCOPED_TRACE(key == VK_TAB ? "Tab" : "Alt+D");
        Focus(edit);
        // Without the focus the combo box reports no selection. Checking this in both rounds keeps
        // the selection of the first from passing for that of the second.
        EXPECT_EQ(combo->GetSelText(), "");
        // Tab goes without a modifier and reaches the combo box as the next control after the
        // edit. The letter needs Alt, or it would be typed into the edit.
        Input::Key(key, key == VK_TAB ? TShiftState{} : TShiftState{ssAlt});
        ASSERT_EQ(FindControl(GetFocus()), combo);
        EXPECT_EQ(combo->GetSelText(), "Tab");
    }
}

TEST_F(StdCtrlsTest, StaticTextSizesToItsCaptionAndBorder) {
    auto* text = Make<TStaticText>(10, 10, 200, 50);
    auto* label = Make<TLabel>(10, 100, 10, 10); // measures the same caption without a border
    struct Case {
        const char* caption;
        TStaticBorderStyle border;
        // Pixels the border adds on one side, so width and height each grow by twice this number.
        int inset;
    };
    const Case cases[] = {{"Monday 08:00", sbsNone, 0},
                          {"Monday 08:00", sbsSingle, 1},
                          {"A longer caption here", sbsSunken, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption);
        text->SetBorderStyle(c.border);
        text->SetCaption(c.caption);
        label->SetCaption(c.caption);
        // Compared with a label of the same caption, the test does not depend on how wide the font
        // happens to be. With a single border the text is 2 pixels wider and higher than the
        // label.
        EXPECT_EQ(text->GetWidth(), label->GetWidth() + 2 * c.inset);
        EXPECT_EQ(text->GetHeight(), label->GetHeight() + 2 * c.inset);
        EXPECT_EQ(text->GetLeft(), 10);
    }
    text->SetAutoSize(false);
    text->SetBounds(10, 10, 300, 40);
    text->SetCaption("x");
    // Without AutoSize even a one-letter caption leaves the bounds as they were set.
    EXPECT_EQ(text->GetBoundsRect(), Bounds(10, 10, 300, 40));
}

TEST_F(StdCtrlsTest, EditSettingsShapeWhatIsTyped) {
    struct Case {
        const char* name;
        std::function<void(TEdit*)> setup;
        const char* typed;
        const char* expected;
    };
    const Case cases[] = {
        {"upper case", [](TEdit* e) { e->SetCharCase(ecUpperCase); }, "abc", "ABC"},
        {"lower case", [](TEdit* e) { e->SetCharCase(ecLowerCase); }, "AbC", "abc"},
        {"max length", [](TEdit* e) { e->SetMaxLength(3); }, "abcdef", "abc"},
        {"read only", [](TEdit* e) { e->SetReadOnly(true); }, "abc", ""},
        {"limit by message", [](TEdit* e) { e->Perform(EM_LIMITTEXT, 2); }, "abc", "ab"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row gets an edit of its own, so that a setting such as read only does not carry
        // over into the next.
        auto* edit = Make<TEdit>(10, 10, 150, 25);
        c.setup(edit);
        Focus(edit);
        Input::Type(c.typed);
        EXPECT_EQ(edit->GetText(), c.expected);
        edit->Free();
    }
}

TEST_F(StdCtrlsTest, EditMessagesSelectAndReplace) {
    auto* edit = Make<TEdit>(10, 10, 150, 25);
    edit->SetText("Rostered slot");
    edit->Perform(EM_SETSEL, 0, 8);
    // Both start at 99, a value the message cannot give here, so that a 0 or 8 read afterwards was
    // really written through the pointers.
    DWORD start = 99, end = 99;
    edit->Perform(EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(end, 8u);
    EXPECT_EQ(edit->GetSelText(), "Rostered");
    edit->SetSelText("Open");
    EXPECT_EQ(edit->GetText(), "Open slot");
    // An end of -1 stands for the end of the text: all 9 characters of "Open slot" are selected.
    edit->Perform(EM_SETSEL, 0, -1);
    EXPECT_EQ(edit->GetSelLength(), 9);
    edit->Perform(EM_SETMODIFY, 1);
    EXPECT_EQ(edit->Perform(EM_GETMODIFY), 1);
    edit->Perform(EM_SETREADONLY, 1);
    EXPECT_TRUE(edit->GetReadOnly());
    EXPECT_EQ(edit->Perform(WM_GETDLGCODE) & DLGC_WANTARROWS, DLGC_WANTARROWS);
    // Positions count bytes of the UTF-8 text.
    edit->SetText("Zoë x");
    // The ë takes two bytes, so Z, o and ë fill bytes 0 to 3 and byte 4 is the space. Two bytes
    // from there are " x"; counted in characters the selection would begin one place later.
    edit->SetSelStart(4);
    edit->SetSelLength(2);
    EXPECT_EQ(edit->GetSelText(), " x");
}

TEST_F(StdCtrlsTest, MemoLinesAndReturns) {
    auto* memo = Make<TMemo>(10, 10, 200, 100);
    memo->GetLines()->Add("first");
    memo->GetLines()->Add("second");
    memo->GetLines()->Insert(1, "middle");
    // Lines are joined by CR LF, with none after the last one.
    EXPECT_EQ(memo->GetText(), "first\r\nmiddle\r\nsecond");
    EXPECT_EQ(memo->GetLines()->GetCount(), 3);
    memo->GetLines()->Delete(0);
    EXPECT_EQ(memo->GetLines()->GetStrings(0), "middle");
    // The memo asks for all keys while it wants returns, which is what lets the Enter typed
    // further down make a new line.
    EXPECT_EQ(memo->Perform(WM_GETDLGCODE) & DLGC_WANTALLKEYS, DLGC_WANTALLKEYS);
    memo->Clear();
    Focus(memo);
    Input::Type("a");
    Input::Key(VK_RETURN);
    Input::Type("b");
    EXPECT_EQ(memo->GetLines()->GetCount(), 2);
    EXPECT_EQ(memo->GetText(), "a\r\nb");
    memo->SetWantReturns(false);
    // With returns unwanted the memo gives up its claim to all keys, and Enter is free to serve
    // the form.
    EXPECT_EQ(memo->Perform(WM_GETDLGCODE) & DLGC_WANTALLKEYS, 0u);
    memo->RecreateWnd(); // what was typed survives a new window
    EXPECT_EQ(memo->GetText(), "a\r\nb");
}

// A memo's scroll bar with nothing to scroll looks as the bar of a disabled memo; with lines to
// scroll it looks active.
TEST_F(StdCtrlsTest, MemoScrollBarWithNothingToScrollShowsDisabled) {
    // Makes one memo of 80 pixels in height at the given top. The three calls use the tops 10, 100
    // and 190, so the memos lie below one another and none covers the arrow of another.
    const auto memo = [this](int top, const std::string& text, bool enabled) {
        auto* made = Make<TMemo>(10, top, 150, 80);
        made->SetScrollBars(ssVertical);
        made->SetText(text);
        made->SetEnabled(enabled);
        Input::ProcessMessages();
        return made;
    };
    // The bar's up arrow, at the top of the right edge.
    const auto arrow = [](TMemo* made) {
        // A square of 14 by 14 pixels that leaves out the outermost 2 pixels, where the memo's
        // frame could differ for other reasons.
        std::vector<TColor> pixels;
        for (int y = 2; y < 16; ++y)
            for (int x = made->GetWidth() - 16; x < made->GetWidth() - 2; ++x)
                pixels.push_back(Input::Pixel(made, x, y));
        return pixels;
    };
    const std::string longText = "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10";
    // The disabled memo serves as the pattern. The test compares with it instead of with fixed
    // colours, so it does not depend on how the style draws a disabled arrow.
    const auto disabled = arrow(memo(10, "short", false));
    EXPECT_EQ(arrow(memo(100, "short", true)), disabled);
    EXPECT_NE(arrow(memo(190, longText, true)), disabled);
}

TEST_F(StdCtrlsTest, ButtonsClickAndGiveTheFormItsModalResult) {
    auto* edit = Make<TEdit>(10, 10, 150, 25);
    auto* ok = Make<TButton>(10, 50, 75, 25);
    auto* cancel = Make<TButton>(100, 50, 75, 25);
    ok->SetCaption("OK");
    ok->SetDefault(true);
    ok->SetModalResult(mrOk);
    cancel->SetCancel(true);
    cancel->SetModalResult(mrCancel);
    ok->OnClick = [&](TObject*) { log.push_back("ok"); };
    cancel->OnClick = [&](TObject*) { log.push_back("cancel"); };
    Input::Click(ok, 10, 10);
    EXPECT_EQ(form->GetModalResult(), mrOk);
    EXPECT_TRUE(ok->Focused()); // a clicked button takes the focus
    // Cleared so that the mrOk checked next can only come from the Enter key and not from the
    // click before it.
    form->SetModalResult(mrNone);
    Focus(edit);
    // The edit has the focus and leaves Enter to the form, which clicks the default button. Escape
    // goes to the Cancel button in the same way.
    Input::Key(VK_RETURN);
    EXPECT_EQ(form->GetModalResult(), mrOk);
    Input::Key(VK_ESCAPE);
    EXPECT_EQ(form->GetModalResult(), mrCancel);
    Focus(cancel);
    Input::Key(VK_SPACE);
    // One entry each for the mouse click, Enter, Escape and Space, in that order. Keys run the
    // same OnClick as the mouse.
    EXPECT_EQ(log, (std::vector<std::string>{"ok", "ok", "cancel", "cancel"}));
    cancel->SetEnabled(false);
    Input::Click(cancel, 10, 10);
    // Still the four entries from before: a disabled button does not react to the mouse.
    EXPECT_EQ(log.size(), 4u);
}

TEST_F(StdCtrlsTest, AButtonWhoseClickRaisesLetsGoOfTheMouse) {
    auto* failing = Make<TButton>(10, 10, 75, 25);
    auto* other = Make<TButton>(100, 10, 75, 25);
    failing->OnClick = [](TObject*) { throw Exception("refused"); };
    other->OnClick = [&](TObject*) { log.push_back("other"); };
    // The exception thrown by a click ends here instead of breaking out of Input::Click, so the
    // test can go on and send more clicks.
    TRestore<TExceptionEvent> handler(Application->OnException,
                                      [&](TObject*, Exception* e) { log.push_back(e->GetMessage()); });
    Input::Click(failing, 10, 10);
    // The raising click ended as a click ends: the next one comes as messages again, its failure
    // handled as the first's.
    Input::Click(failing, 10, 10);
    // If the failing button still held the mouse, this click would go to it and "other" would be
    // missing from the log.
    Input::Click(other, 10, 10);
    EXPECT_EQ(log, (std::vector<std::string>{"refused", "refused", "other"}));
}

TEST_F(StdCtrlsTest, CheckBoxCyclesItsStates) {
    auto* box = Make<TCheckBox>(10, 10, 120, 20);
    box->SetCaption("Show grid");
    int clicks = 0;
    box->OnClick = [&](TObject*) { ++clicks; };
    Input::Click(box, 5, 10);
    EXPECT_EQ(box->GetState(), cbChecked);
    Input::Click(box, 5, 10);
    EXPECT_EQ(box->GetState(), cbUnchecked);
    box->SetAllowGrayed(true);
    Input::Click(box, 5, 10);
    Input::Click(box, 5, 10);
    // Two clicks on from unchecked reach the grayed state. Without AllowGrayed the second click
    // had led back to unchecked.
    EXPECT_EQ(box->GetState(), cbGrayed);
    EXPECT_EQ(clicks, 4);
    // The box was grayed, so this is a real change and counts as the fifth click. Setting the same
    // state again changes nothing and reports nothing.
    box->SetChecked(true); // a change by the program is a click too
    EXPECT_EQ(clicks, 5);
    box->SetChecked(true);
    EXPECT_EQ(clicks, 5);
}

// Both buttons have the form as parent, which is what makes them a group. The first is checked by
// the program and the second by a click, and the click has to clear the first.
TEST_F(StdCtrlsTest, RadioButtonsBesideEachOtherAreExclusive) {
    auto* a = Make<TRadioButton>(10, 10, 100, 20);
    auto* b = Make<TRadioButton>(10, 40, 100, 20);
    a->SetChecked(true);
    Input::Click(b, 5, 10);
    EXPECT_TRUE(b->GetChecked());
    EXPECT_FALSE(a->GetChecked());
}

// Around its mark and text a check box or radio button shows its parent's colour: on a grey dialog
// no white strip, on a coloured panel that colour, also after the parent's colour changes.
TEST_F(StdCtrlsTest, CheckBoxesAndRadioButtonsShowTheirParentsColourAroundTheirText) {
    auto* panel = Make<TPanel>(10, 100, 300, 60);
    // Without the bevel the panel is one plain colour, with no edges that could be mistaken for
    // the ground of the box.
    panel->SetBevelOuter(bvNone);
    panel->SetColor(clAqua);
    auto* onForm = Make<TCheckBox>(10, 10, 250, 17);
    auto* radioOnForm = Make<TRadioButton>(10, 40, 250, 17);
    // Made by hand because Make would put it on the form. The form still owns it, while the panel
    // is its parent and gives it its colour.
    auto* onPanel = new TCheckBox(form);
    onPanel->SetBounds(10, 10, 250, 17);
    onPanel->SetParent(panel);
    // The casts bring the three pointers to one common type, which the braced list needs for the
    // loop.
    for (TButtonControl* box :
         {static_cast<TButtonControl*>(onForm), static_cast<TButtonControl*>(radioOnForm),
          static_cast<TButtonControl*>(onPanel)})
        box->SetCaption("Check resource constraints");
    Input::ProcessMessages();
    // Past the text, and between the lines of the text's row.
    auto ground = [](TControl* box) { return Input::Pixel(box, box->GetWidth() - 3, box->GetHeight() / 2); };
    EXPECT_EQ(ground(onForm), ColorToRGB(clBtnFace));
    // The top row of pixels is checked as well, since a strip of another colour could show above
    // the text while the middle is right.
    EXPECT_EQ(Input::Pixel(onForm, onForm->GetWidth() - 3, 0), ColorToRGB(clBtnFace));
    EXPECT_EQ(ground(radioOnForm), ColorToRGB(clBtnFace));
    EXPECT_EQ(ground(onPanel), ColorToRGB(clAqua));
    panel->SetColor(clYellow);
    Input::ProcessMessages();
    // Only the panel was changed, so the box has to notice its parent's new colour and paint
    // itself again.
    EXPECT_EQ(ground(onPanel), ColorToRGB(clYellow));
}

TEST_F(StdCtrlsTest, DisabledCaptionsStayReadableOnTheirFace) {
    // The disabled text is the system's grey, clearly apart from the face it lies on (Qt's own
    // disabled grey all but vanishes into the button face).
    struct Case {
        const char* name;
        TWinControl* control;
        TRect caption; // where only the caption and the ground lie
    };
    const Case cases[] = {
        {"check box", Make<TCheckBox>(10, 10, 250, 17), Rect(20, 0, 250, 17)},
        {"radio button", Make<TRadioButton>(10, 40, 250, 17), Rect(20, 0, 250, 17)},
        {"button", Make<TButton>(10, 70, 250, 25), Rect(6, 5, 244, 20)},
    };
    // The mean of red, green and blue, so that two colours can be compared by one number from 0 to
    // 255.
    const auto grey = [](TColor color) {
        const COLORREF rgb = ColorToRGB(color);
        return (GetRValue(rgb) + GetGValue(rgb) + GetBValue(rgb)) / 3;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.control->SetCaption("Include 'alternate resource' commitments");
        c.control->SetEnabled(false);
        Input::ProcessMessages();
        // Taken near the top right corner of the caption's rectangle, where the ground is expected
        // to show and not a letter.
        const int ground = grey(Input::Pixel(c.control, c.caption.Right - 3, c.caption.Top + 1));
        // The greatest distance from the ground found at any pixel of the rectangle. Edges of
        // letters are blended and lie nearer to the ground, so the strongest pixel is what counts.
        int farthest = 0;
        for (int y = c.caption.Top; y < c.caption.Bottom; ++y)
            for (int x = c.caption.Left; x < c.caption.Right; ++x)
                farthest = std::max(farthest, std::abs(grey(Input::Pixel(c.control, x, y)) - ground));
        // On a ground of 240, for example, at least one pixel would have to be as dark as 180.
        EXPECT_GE(farthest, 60);
    }
}

TEST_F(StdCtrlsTest, ComboBoxListAndEditParts) {
    auto* combo = Make<TComboBox>(10, 10, 150, 25);
    combo->GetItems()->Add("Day");
    combo->GetItems()->Add("Week");
    combo->GetItems()->Add("Month");
    int changes = 0, clicks = 0;
    combo->OnChange = [&](TObject*) { ++changes; };
    combo->OnClick = [&](TObject*) { ++clicks; };
    combo->SetItemIndex(1);
    EXPECT_EQ(combo->GetText(), "Week");
    EXPECT_EQ(changes, 0); // the program's choice is not reported
    Focus(combo);
    Input::Key(VK_DOWN);
    EXPECT_EQ(combo->GetItemIndex(), 2);
    EXPECT_EQ(combo->GetText(), "Month");
    EXPECT_EQ(clicks, 1);
    // A lower bound on purpose: one step by key must be reported, but how often OnChange comes for
    // it is left open. OnClick is held to exactly one.
    EXPECT_GE(changes, 1);

    // Emptied first, so that the letters typed next make up the whole text and can match an item.
    combo->SetText("");
    Input::Type("Day");
    EXPECT_EQ(combo->GetItemIndex(), 0); // the typed text is an item
    // This leaves Week and Month, which is why Month is expected at index 1 further down and not
    // at 2.
    combo->GetItems()->Delete(0);
    EXPECT_EQ(combo->GetItems()->GetCount(), 2);

    combo->SetStyle(csDropDownList);
    combo->SetText("Month");
    EXPECT_EQ(combo->GetItemIndex(), 1);
    // In this style the text can only be one of the items. An unknown text takes away the choice
    // made before and leaves the text empty.
    combo->SetText("Year"); // not an item: nothing chosen
    EXPECT_EQ(combo->GetItemIndex(), -1);
    EXPECT_EQ(combo->GetText(), "");
}

TEST_F(StdCtrlsTest, ComboBoxReportsItsDropDown) {
    auto* combo = Make<TComboBox>(10, 10, 150, 25);
    combo->GetItems()->Add("Day");
    combo->OnDropDown = [&](TObject*) { log.push_back("drop down"); };
    combo->OnCloseUp = [&](TObject*) { log.push_back("close up"); };
    combo->SetDroppedDown(true);
    EXPECT_TRUE(combo->GetDroppedDown());
    // Enter and Esc close the open list instead of reaching the form.
    EXPECT_EQ(combo->Perform(WM_GETDLGCODE) & DLGC_WANTALLKEYS, DLGC_WANTALLKEYS);
    combo->SetDroppedDown(false);
    EXPECT_FALSE(combo->GetDroppedDown());
    // One entry for opening and one for closing: opening and closing by the program are reported
    // through the same events.
    EXPECT_EQ(log, (std::vector<std::string>{"drop down", "close up"}));
}

TEST_F(StdCtrlsTest, ListBoxSelectionAndPositions) {
    auto* list = Make<TListBox>(10, 10, 150, 120);
    for (const char* name : {"Anna", "Bert", "Carl", "Dora"})
        list->GetItems()->Add(name);
    int clicks = 0;
    list->OnClick = [&](TObject*) { ++clicks; };
    const TRect second = list->ItemRect(1);
    EXPECT_EQ(list->ItemAtPos(Point(second.Left + 5, second.Top + 2), true), 1);
    // The point lies below the fourth row. Asked for an existing item the list answers -1;
    // otherwise it answers 4, the index one past the last row.
    EXPECT_EQ(list->ItemAtPos(Point(5, 115), true), -1);
    EXPECT_EQ(list->ItemAtPos(Point(5, 115), false), 4);
    Input::Click(list, second.Left + 5, second.Top + 2);
    EXPECT_EQ(list->GetItemIndex(), 1);
    EXPECT_EQ(clicks, 1);
    Input::Key(VK_DOWN);
    EXPECT_EQ(list->GetItemIndex(), 2);
    EXPECT_TRUE(list->GetSelected(2));
    // With single selection the count is -1, not 0 or 1, so callers must not take it for a number
    // of rows.
    EXPECT_EQ(list->GetSelCount(), -1);

    list->SetMultiSelect(true);
    list->SetSelected(0, true);
    list->SetSelected(3, true);
    // Row 2, chosen by the Down key, stays selected when multiple selection is switched on. With
    // rows 0 and 3 added that makes three.
    EXPECT_EQ(list->GetSelCount(), 3);
    EXPECT_THROW(list->GetSelected(4), EListError);

    list->SetItemHeight(20);
    list->SetIntegralHeight(true);
    list->SetHeight(95);
    // The height is cut down to whole rows: 95 less 4 for the frame is 91, which holds four rows
    // of 20, so the list becomes 84 high.
    EXPECT_EQ(list->GetHeight(), 4 * 20 + 4);
}

TEST_F(StdCtrlsTest, ListBoxFramesAreSunkenFlatOrNone) {
    struct Case {
        const char* name;
        TFormBorderStyle border;
        bool flat;
        bool framed;
        // What the height calculation sets aside for the frame. It is not the drawn width: the
        // sunken frame reserves 2 on each side, while its rows begin at 1.
        int reserved; // for whole rows, on each side
    };
    const Case cases[] = {{"sunken", bsSingle, false, true, 2},
                          {"flat", bsSingle, true, true, 1},
                          {"none", bsNone, true, false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* list = Make<TListBox>(10, 10, 150, 100);
        list->SetBorderStyle(c.border);
        list->SetFlatBorder(c.flat);
        list->GetItems()->Add("Anna");
        Input::ProcessMessages();
        // The left edge of the first row gives the width of the frame as drawn, and the top edge
        // must agree with it.
        const int frame = list->ItemRect(0).Left;
        EXPECT_EQ(frame, c.framed ? 1 : 0);
        EXPECT_EQ(list->ItemRect(0).Top, frame);
        // The list's own ground begins inside the frame.
        const int below = list->ItemRect(0).Bottom + 5;
        const TColor ground = Input::Pixel(list, frame, below);
        const TColor left = Input::Pixel(list, 0, below),
                     right = Input::Pixel(list, list->GetWidth() - 1, below);
        EXPECT_EQ(left != ground, c.framed);
        // The flat frame is a sunken edge: dark on the left, light on the right.
        if (c.flat && c.framed) {
            EXPECT_NE(left, right);
        }
        list->SetItemHeight(20);
        list->SetIntegralHeight(true);
        list->SetHeight(95);
        // From a height of 95, four rows of 20 fit in all three cases, giving 84 for the sunken
        // frame, 82 for the flat one and 80 for none.
        EXPECT_EQ(list->GetHeight(), 4 * 20 + 2 * c.reserved);
        list->Free();
    }
}

TEST_F(StdCtrlsTest, ListBoxOwnerDrawRowsTakeTheItemHeight) {
    auto* list = Make<TListBox>(10, 10, 150, 100);
    list->SetStyle(lbOwnerDrawVariable);
    list->SetItemHeight(18);
    // The height comes in as ItemHeight and is kept unless the handler changes it, so row 0
    // becomes 30 and row 1 stays at 18.
    list->OnMeasureItem = [](TWinControl*, int index, int& height) { height = index == 0 ? 30 : height; };
    list->GetItems()->Add("tall");
    list->GetItems()->Add("plain");
    EXPECT_EQ(list->ItemRect(0).Height(), 30);
    EXPECT_EQ(list->ItemRect(1).Height(), 18);
    // Row 1 starts below a row of 30 pixels, so finding it by position has to add up the real
    // heights and not divide by ItemHeight.
    EXPECT_EQ(list->ItemAtPos(Point(10, list->ItemRect(1).Top + 5), true), 1);
}

// A virtual list of 100,000 rows: OnData is asked for the rows that show (and the first, which
// sizes every row), wherever the list is scrolled to.
TEST_F(StdCtrlsTest, VirtualListBoxAsksOnlyForTheRowsItShows) {
    auto* list = Make<TListBox>(10, 10, 150, 100);
    list->SetStyle(lbVirtual);
    std::set<int> asked;
    list->OnData = [&](TWinControl* control, int index, std::string& data) {
        EXPECT_EQ(control, list);
        asked.insert(index);
        data = "row " + std::to_string(index);
    };
    constexpr int count = 100000;
    list->SetCount(count);
    EXPECT_EQ(list->GetCount(), count);
    EXPECT_TRUE(list->GetItems()->GetCount() == 0); // nothing is copied into the items
    EXPECT_EQ(list->GetItemText(count - 1), "row 99999");
    Focus(list);
    // The number of whole rows in view. A further row may show in part at the bottom, which the
    // last check of the loop allows for.
    const int rows = list->GetClientHeight() / list->GetItemHeight();
    struct Case {
        const char* name;
        std::function<void()> move;
        int chosen; // the row chosen, or -1 for none
        int top;    // the first row in view, or -1 for wherever the chosen row shows
        bool chosenShows;
    };
    // Each row goes on from the state the one before it left. Setting the top row does not move
    // the choice, so row 0, chosen by Home, is still the chosen one there although it is far out
    // of view.
    const Case cases[] = {
        {"as opened", [] {}, -1, 0, false},
        {"a row far down chosen", [&] { list->SetItemIndex(76543); }, 76543, -1, true},
        {"End", [] { Input::Key(VK_END); }, count - 1, count - rows, true},
        {"Home", [] { Input::Key(VK_HOME); }, 0, 0, true},
        {"top row set", [&] { list->SetTopIndex(50000); }, 0, 50000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.move();
        // Cleared after the move, so that the rows collected are those asked for while painting
        // and not those needed to get there.
        asked.clear();
        TBitmap shown;
        Input::Snapshot(list, &shown); // paints what shows
        const int top = list->GetTopIndex();
        if (c.top >= 0) {
            EXPECT_EQ(top, c.top);
        }
        EXPECT_EQ(list->GetItemIndex(), c.chosen);
        if (c.chosen >= 0) {
            EXPECT_TRUE(list->GetSelected(c.chosen));
        }
        if (c.chosenShows) {
            EXPECT_GE(c.chosen, top);
            EXPECT_LT(c.chosen, top + rows);
            const TRect rect = list->ItemRect(c.chosen);
            // Checks that the position calculated for a row and the row found at a position agree,
            // also far down the list.
            EXPECT_EQ(list->ItemAtPos(Point(rect.Left + 5, rect.Top + 2), true), c.chosen);
        }
        // Every whole row in view must have been asked for, and the loop after this one makes sure
        // that hardly any others were: row 0 and the partly shown row at top + rows are the
        // exceptions.
        for (int row = top; row < top + rows; ++row)
            EXPECT_TRUE(asked.count(row)) << row;
        for (int row : asked)
            EXPECT_TRUE(row == 0 || (row >= top && row <= top + rows)) << row;
    }
}

// A virtual list box places its rows by arithmetic, not through the item view's layout: driven
// alike, it chooses, selects, scrolls and paints as a standard list box over the same texts, with
// one selection and with an extended multiple one.
TEST_F(StdCtrlsTest, VirtualListBoxChoosesScrollsAndPaintsAsAStandardOne) {
    constexpr int count = 40;
    for (const bool multiple : {false, true}) {
        SCOPED_TRACE(multiple ? "extended multiple selection" : "one selection");
        auto* plain = Make<TListBox>(10, 10, 150, 100);
        auto* virtualList = Make<TListBox>(170, 10, 150, 100);
        virtualList->SetStyle(lbVirtual);
        virtualList->OnData = [](TWinControl*, int index, std::string& data) {
            data = "row " + std::to_string(index);
        };
        for (int i = 0; i < count; ++i)
            plain->GetItems()->Add("row " + std::to_string(i));
        virtualList->SetCount(count);
        plain->SetMultiSelect(multiple);
        virtualList->SetMultiSelect(multiple);
        // Clicks are aimed by the row height instead of fixed pixels: 2 * rowHeight + 4 is 4
        // pixels into the third row while the list is at its top.
        const int rowHeight = plain->GetItemHeight();
        struct Step {
            const char* name;
            std::function<void(TListBox*)> act;
        };
        // The steps run one after another on the same two lists, so a difference in one step can
        // also upset the steps after it. The first failing step is the one to look at.
        const Step steps[] = {
            {"a click on the third row", [&](TListBox* l) { Input::Click(l, 20, 2 * rowHeight + 4); }},
            {"Down", [](TListBox*) { Input::Key(VK_DOWN); }},
            {"Shift+Down", [](TListBox*) { Input::Key(VK_DOWN, TShiftState{ssShift}); }},
            {"PageDown", [](TListBox*) { Input::Key(VK_NEXT); }},
            {"a shift click on the top row",
             [](TListBox* l) { Input::Click(l, 20, 4, mbLeft, TShiftState{ssShift}); }},
            {"End", [](TListBox*) { Input::Key(VK_END); }},
            {"the wheel up", [](TListBox* l) { Input::Wheel(l, 20, 20, 120); }},
            {"PageUp", [](TListBox*) { Input::Key(VK_PRIOR); }},
            {"a press dragged down two rows",
             [&](TListBox* l) {
                 // Sent as press, move and release so that the list sees a drag with the button
                 // held, which selects differently from a click on the last row.
                 Input::Press(l, 20, 4);
                 Input::Move(l, 20, 2 * rowHeight + 4);
                 Input::Release(l, 20, 2 * rowHeight + 4);
             }},
            {"a click below the last row of a short list",
             [&](TListBox* l) {
                 l->SetTopIndex(count - 2);
                 Input::Click(l, 20, 4 * rowHeight + 2);
             }},
            {"a row set from the program", [](TListBox* l) { l->SetItemIndex(17); }},
            {"the top row set", [](TListBox* l) { l->SetTopIndex(25); }},
        };
        const auto selectedRows = [](TListBox* l) {
            std::vector<int> rows;
            for (int i = 0; i < l->GetCount(); ++i)
                if (l->GetSelected(i)) rows.push_back(i);
            return rows;
        };
        for (const Step& step : steps) {
            SCOPED_TRACE(step.name);
            TBitmap shots[2];
            TListBox* lists[2] = {plain, virtualList};
            for (int i = 0; i < 2; ++i) {
                // Keys go to the focused control, so each list is focused before its step. Its
                // picture is also taken before the other list gets the focus, so both are compared
                // as focused lists.
                Focus(lists[i]);
                step.act(lists[i]);
                Input::ProcessMessages();
                Input::Snapshot(lists[i], &shots[i]);
            }
            EXPECT_EQ(virtualList->GetItemIndex(), plain->GetItemIndex());
            EXPECT_EQ(virtualList->GetTopIndex(), plain->GetTopIndex());
            EXPECT_EQ(selectedRows(virtualList), selectedRows(plain));
            // Row 0 stands in when no row is chosen, as ItemRect needs an existing row.
            const int chosen = std::max(plain->GetItemIndex(), 0);
            EXPECT_EQ(virtualList->ItemRect(chosen), plain->ItemRect(chosen));
            // Guards the pixel comparison: two empty pictures would have no differing pixels and
            // would pass. The equal sizes also keep the loops inside both bitmaps.
            ASSERT_GT(shots[0].GetWidth(), 0);
            ASSERT_EQ(shots[1].GetWidth(), shots[0].GetWidth());
            ASSERT_EQ(shots[1].GetHeight(), shots[0].GetHeight());
            int differing = 0;
            for (int y = 0; y < shots[0].GetHeight(); ++y)
                for (int x = 0; x < shots[0].GetWidth(); ++x)
                    differing +=
                        shots[0].GetCanvas()->GetPixels(x, y) != shots[1].GetCanvas()->GetPixels(x, y);
            EXPECT_EQ(differing, 0);
        }
        // The next round puts new lists at the same places, so the old pair has to go first.
        plain->Free();
        virtualList->Free();
    }
}

// Texts changed in place show once the count is set again, even the same count; the count can
// only be set on a virtual list.
TEST_F(StdCtrlsTest, VirtualListBoxShowsItsNewRowsWhenTheCountIsSetAgain) {
    auto* list = Make<TListBox>(10, 10, 150, 100);
    list->SetStyle(lbVirtual);
    std::string text;
    // The handler reads the variable at each call, so changing it changes every row at once
    // without the list being told.
    list->OnData = [&](TWinControl*, int, std::string& data) { data = text; };
    list->SetCount(3);
    const TRect first = list->ItemRect(0);
    // Counts the pixels of the first row that are not the window colour. With an empty text that
    // must be none, so any ink found later belongs to the new text.
    const auto inked = [&] {
        TBitmap shown;
        Input::Snapshot(list, &shown);
        int pixels = 0;
        for (int y = first.Top; y < first.Bottom; ++y)
            for (int x = first.Left; x < first.Right; ++x)
                pixels += shown.GetCanvas()->GetPixels(x, y) != Rgb(clWindow);
        return pixels;
    };
    EXPECT_EQ(inked(), 0);
    text = "MMMM";
    // The count is the same as before, so a list that returned early on an unchanged number would
    // go on showing empty rows.
    list->SetCount(3);
    EXPECT_GT(inked(), 0);
    list->SetCount(1);
    // Two pixels below the one row left there was a second row earlier; its place must no longer
    // be found.
    EXPECT_EQ(list->ItemAtPos(Point(5, list->ItemRect(0).Bottom + 2), true), -1);
    list->Clear();
    EXPECT_EQ(list->GetCount(), 0);

    auto* plain = Make<TListBox>(10, 120, 150, 60);
    EXPECT_THROW(plain->SetCount(3), EListError);
}

TEST_F(StdCtrlsTest, OwnerDrawnComboBoxDrawsItsItemsInTheListAndTheClosedBox) {
    // Each item is filled with its own colour, so the pixels tell which item was drawn there.
    const TColor colours[] = {clRed, clLime, clBlue};
    struct Case {
        const char* name;
        TComboBoxStyle style;
        std::vector<int> heights; // of the list's rows
    };
    const Case cases[] = {
        {"fixed", csOwnerDrawFixed, {18, 18, 18}}, // OnMeasureItem is not asked
        {"variable", csOwnerDrawVariable, {18, 24, 30}},
    };
    struct Drawn {
        int index;
        TRect rect;
        TOwnerDrawState state;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* combo = Make<TComboBox>(10, 10, 150, 25);
        combo->SetStyle(c.style);
        combo->SetItemHeight(18);
        for (const char* name : {"red", "lime", "blue"})
            combo->GetItems()->Add(name);
        std::vector<int> measured;
        // Adds to the height passed in: 18 + 6 * index gives 18, 24 and 30 for the three items.
        // The fixed style keeps 18 for all of them.
        combo->OnMeasureItem = [&](TWinControl*, int index, int& height) {
            measured.push_back(index);
            height += 6 * index;
        };
        // Collects each drawing request with its rectangle and state, for the closed box as well
        // as for the list.
        std::vector<Drawn> drawn;
        combo->OnDrawItem = [&](TWinControl* control, int index, TRect rect, TOwnerDrawState state) {
            EXPECT_EQ(control, combo);
            drawn.push_back({index, rect, state});
            combo->GetCanvas()->GetBrush()->SetColor(colours[index]);
            combo->GetCanvas()->FillRect(rect);
        };

        // The closed box shows the chosen item as the list draws it.
        combo->SetItemIndex(1);
        const int x = 8, y = combo->GetHeight() / 2;
        EXPECT_EQ(Input::Pixel(combo, x, y), clLime);
        ASSERT_FALSE(drawn.empty());
        EXPECT_EQ(drawn.back().index, 1);
        // This flag marks a drawing of the closed box. Further down it is used to keep such
        // drawings apart from the rows of the list.
        EXPECT_TRUE(drawn.back().state.Contains(odComboBoxEdit));
        EXPECT_FALSE(drawn.back().state.Contains(odFocused));
        Focus(combo);
        Input::Key(VK_DOWN);
        EXPECT_EQ(combo->GetItemIndex(), 2);
        // The choice was moved by a key this time, and the closed box must have been drawn again
        // with the colour of the new item.
        EXPECT_EQ(Input::Pixel(combo, x, y), clBlue);
        EXPECT_TRUE(drawn.back().state.Contains(odFocused));

        // The list draws every row at its height, the chosen one selected.
        drawn.clear();
        combo->SetDroppedDown(true);
        Input::ProcessMessages();
        std::map<int, Drawn> rows;
        // A row may be drawn more than once while the list opens; the last drawing is the one that
        // counts.
        for (const Drawn& d : drawn)
            if (!d.state.Contains(odComboBoxEdit)) rows.insert_or_assign(d.index, d);
        ASSERT_EQ(rows.size(), 3u);
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            // Each rectangle begins at 0,0, as every row is drawn in coordinates of its own. The
            // right edge is compared with itself, so the width is left open and the height is what
            // is tested.
            EXPECT_EQ(rows.at(i).rect, Rect(0, 0, rows.at(i).rect.Right, c.heights[i]));
            EXPECT_EQ(rows.at(i).state.Contains(odSelected), i == 2);
        }
        EXPECT_EQ(measured.empty(), c.style == csOwnerDrawFixed);
        combo->SetDroppedDown(false);
        combo->Free();
    }
}

TEST_F(StdCtrlsTest, LabelSizesToItsTextAndFocusesItsControl) {
    auto* label = Make<TLabel>(10, 10, 10, 10);
    auto* edit = Make<TEdit>(10, 40, 100, 25);
    label->SetCaption("&Name:");
    // Serves as the measure for the wrapped caption, so that no font height has to be written into
    // the test.
    const int oneLine = label->GetHeight();
    EXPECT_GT(label->GetWidth(), 20);
    EXPECT_GT(oneLine, 8);
    label->SetWordWrap(true);
    // With word wrap the width set here is kept, and AutoSize changes the height alone: several
    // words in 30 pixels must take more than two lines.
    label->SetWidth(30);
    label->SetCaption("A caption of several words");
    EXPECT_EQ(label->GetWidth(), 30);
    EXPECT_GT(label->GetHeight(), 2 * oneLine);
    label->SetCaption("&Name:");
    label->SetFocusControl(edit);
    // The result is 1 when the letter was taken and 0 when it was not. Lower case matches the "&N"
    // of the caption.
    EXPECT_EQ(label->Perform(CM_DIALOGCHAR, 'n'), 1);
    EXPECT_TRUE(edit->Focused());
    EXPECT_FALSE(label->Accelerate('x'));
    auto* button = Make<TButton>(10, 80, 75, 25);
    button->SetCaption("&Save");
    int clicks = 0;
    button->OnClick = [&](TObject*) { ++clicks; };
    EXPECT_EQ(button->Perform(CM_DIALOGCHAR, 's'), 1);
    EXPECT_EQ(button->Perform(CM_DIALOGCHAR, 'x'), 0);
    // The first letter clicks the button, the second matches nothing and must not add a click.
    EXPECT_EQ(clicks, 1);
}

TEST_F(StdCtrlsTest, LabelPaintsItsBackgroundUnlessTransparent) {
    auto* label = Make<TLabel>(10, 10, 60, 20);
    // A label that sized itself would shrink around its empty caption, and the point read below
    // could fall outside it.
    label->SetAutoSize(false);
    label->SetColor(clYellow);
    // With no text there is no ink, so the pixel shows the background and nothing else.
    label->SetCaption("");
    label->SetBounds(10, 10, 60, 20);
    EXPECT_EQ(Input::Pixel(label, 30, 10), clYellow);
    label->SetTransparent(true);
    // A transparent label lets the form show through, and the fixture gave the form the button
    // face colour.
    EXPECT_EQ(Input::Pixel(label, 30, 10), ColorToRGB(clBtnFace));
}

TEST_F(StdCtrlsTest, ScrollBarKeepsItsPositionInRange) {
    auto* bar = Make<TScrollBar>(10, 10, 200, 17);
    int changes = 0;
    bar->OnChange = [&](TObject*) { ++changes; };
    // The arguments are position, lowest and highest value. 150 is brought down to 100, and the
    // whole call is reported as one change.
    bar->SetParams(150, 0, 100);
    EXPECT_EQ(bar->GetPosition(), 100);
    EXPECT_EQ(changes, 1);
    EXPECT_THROW(bar->SetParams(0, 10, 5), EInvalidOperation);
    // A lowest value above the highest is refused before anything is stored, so the range set
    // earlier is still in force.
    EXPECT_EQ(bar->GetMax(), 100);
    // Puts the thumb back at the left end, so that the click at x 150 falls into the trough after
    // it and asks for a page down.
    bar->SetPosition(0);
    bar->SetLargeChange(10);
    std::vector<TScrollCode> codes;
    // The position comes by reference, and what the handler leaves in it is where the bar goes:
    // 42, not one page of 10 on from 0.
    bar->OnScroll = [&](TObject*, TScrollCode code, int& position) {
        codes.push_back(code);
        if (code == scPageDown) position = 42; // the handler may move it elsewhere
    };
    Input::Click(bar, 150, 8); // in the trough after the thumb
    ASSERT_FALSE(codes.empty());
    // The first code is the one checked, since other codes may follow it for the same click.
    EXPECT_EQ(codes.front(), scPageDown);
    EXPECT_EQ(bar->GetPosition(), 42);
}
