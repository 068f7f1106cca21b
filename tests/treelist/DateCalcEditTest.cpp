// The date and calculator editors: masks and formats from the locale, what closing makes of a
// typed date, and the drop-down calendar and calculator opened, used and closed by keys.
#include "EditorFixture.h"
#include "platform/forms/WinApi.h"
#include "platform/rtl/Locale.h"
#include "resources/Resources.h"
#include "treelist/qmExEdtrCalc.h"
#include "treelist/qmExEdtrDate.h"
#include "treelist/qmExEdtrSpin.h"
#include "treelist/qmGrDate.h"

namespace {

// Drives the date and calculator editors with simulated keys and clicks, then reads back their
// text, focus and pop-up. The two subclasses turn questions the editors ask through virtual
// methods into plain fields, which a test can change between openings. A test puts the cell's text
// in the container, opens the editor on it, types or drops the pop-up down, and checks what was
// written. Keys that reach the container are recorded there, which shows whether a closing Enter
// leaked through.
class TTestDateEdit : public TqmInplaceDateEdit {
public:
    using TqmInplaceDateEdit::TqmInplaceDateEdit;
    bool Masked = false;
    bool Validation = false;
    TDateOnError OnError = deToday;
    bool GetUseEditMask() override { return Masked; }
    bool GetDateValidation() override { return Validation; }
    TDateOnError GetDateOnError() override { return OnError; }
};

class DateEditTest : public EditorTest<TTestDateEdit> {
protected:
    static void SetUpTestSuite() { RegisterResources(); }
    // The text must be in the container before Open, because the container answers the editor's
    // request for its text from this field. Calling it again reopens the same editor on new text.
    void OpenWith(const std::string& text) {
        container->EditingText = text;
        Open();
    }
    // Types a text over the whole cell, as the user would.
    void TypeOver(const std::string& text) {
        // Selecting and deleting first means an empty text still clears the cell, which the blank
        // case below depends on.
        editor->SelectAll();
        Input::Key(VK_DELETE);
        Input::Type(text);
    }
    bool CalendarShowing() {
        // The order matters: the pop-up may not exist yet, and its handle is used only once one
        // has been allocated.
        return editor->GetPopup() && editor->GetPopup()->HandleAllocated() &&
               IsWindowVisible(editor->GetPopup()->GetHandle());
    }
    // As a member it is in force before SetUp builds the form and until after TearDown frees it,
    // so expected texts such as 03/02/2026 do not depend on the machine's locale.
    TFormatSettingsScope settings{DefaultFormatSettings()};
};

} // namespace

TEST(DateEditFormats, MasksAndDisplayFormatsFollowTheShortDateFormat) {
    struct Case {
        const char* shortDate;
        const char* mask;
        const char* display;
    };
    // Order and separators carry over, while one-digit parts widen to two: M/d/yyyy becomes
    // 99/99/9999 and MM/dd/yyyy. A month name takes three letters in the mask (lll) but stays MMMM
    // for display, and a two-digit year stays two digits.
    const Case cases[] = {{"M/d/yyyy", "!99/99/9999;1; ", "MM/dd/yyyy"},
                          {"dd-MMMM-yyyy", "!99-lll-9999;1; ", "dd-MMMM-yyyy"},
                          {"yy.M.d", "!99.99.99;1; ", "yy.MM.dd"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shortDate);
        TFormatSettings settings = DefaultFormatSettings();
        settings.ShortDateFormat = c.shortDate;
        TFormatSettingsScope scope(settings);
        EXPECT_EQ(DateEditMask(), c.mask);
        EXPECT_EQ(DateDisplayFormat(), c.display);
    }
}

TEST_F(DateEditTest, WhatFormatEditDateWritesTextToDateReads) {
    OpenWith("");
    // A date is a count of days and the time a fraction of one, so adding them gives 2 March plus
    // 845/1440 of a day, about 0.587.
    const TDateTime withTime = EncodeDate(2026, 3, 2) + EncodeTime(14, 5, 0, 0);
    const std::string text = editor->FormatEditDate(withTime);
    EXPECT_EQ(text, "03/02/2026 " + FormatDateTime(TimeEditFormat(), withTime));
    for (const TDateTime date : {withTime, EncodeDate(2026, 12, 31), EncodeDate(1999, 1, 1)}) {
        TDateTime read = 0;
        ASSERT_TRUE(TextToDate(editor->FormatEditDate(date), read)) << editor->FormatEditDate(date);
        // A millionth of a day is about 0.09 seconds, so rounding passes but a time wrong by one
        // second fails.
        EXPECT_NEAR(read, date, 1e-6);
    }
    EXPECT_EQ(editor->FormatEditDate(NullDate), "");
    TDateTime unused = 0;
    // Neither order makes a date of this: there is no month 31, and February 2024 ends on the
    // 29th.
    EXPECT_FALSE(TextToDate("31/02/2024", unused));
    // A masked editor shows the date alone, and the null date as the blank mask.
    editor->Masked = true;
    OpenWith("");
    EXPECT_EQ(editor->FormatEditDate(withTime), "03/02/2026");
    EXPECT_EQ(editor->FormatEditDate(NullDate), "  /  /    ");
    // The separators of a blank mask do not count as text, so an empty masked cell reads as empty.
    EXPECT_EQ(editor->GetEditText(), "");
}

TEST_F(DateEditTest, ClosingKeepsAReadableDateElseTheFallback) {
    const std::string today = editor->FormatEditDate(Date());
    struct Case {
        const char* typed;
        bool validation;
        TDateOnError onError;
        bool closing;
        std::string result;
    };
    // Unreadable text with validation on and closing false is left out here because it raises an
    // error; the next test covers it.
    const Case cases[] = {
        {"2/30/2024", false, deToday, false, today}, // unreadable, validation off: the fallback
        {"2/30/2024", false, deNull, false, ""},
        {"31.02.2024", false, deNull, false, ""},        // no month 31
        {"2/30/2024", true, deToday, true, today},       // closing never reports: the fallback
        {"3/2/2026", true, deToday, true, "03/02/2026"}, // a valid date survives validation
        {"3/2/2026", true, deToday, false, "03/02/2026"},
        {"3.2.2026", false, deNull, false, "03/02/2026"}, // full stops read as separators
        {"", false, deToday, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + (c.closing ? " closing" : ""));
        editor->Validation = c.validation;
        editor->OnError = c.onError;
        OpenWith("1/1/2020");
        TypeOver(c.typed);
        // Set for each case, so that a quiet case does not silence the one after it.
        editor->SetQuietValidation(c.closing);
        EXPECT_NO_THROW(editor->ValidateEdit());
        EXPECT_EQ(editor->GetText(), c.result);
    }
}

TEST_F(DateEditTest, AnUnreadableDateUnderValidationKeepsTheEditorOpen) {
    editor->Validation = true;
    OpenWith("1/1/2020");
    TypeOver("2/30/2024");
    const int beeps = Input::BeepCount();
    try {
        editor->ValidateEdit();
        // FAIL records the failure and returns from the test, so the checks after the catch run
        // only when the error was raised.
        FAIL() << "no error";
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.GetMessage(), "Invalid Date");
    }
    EXPECT_EQ(Input::BeepCount(), beeps + 1);
    EXPECT_EQ(editor->GetText(), "2/30/2024");
    EXPECT_TRUE(editor->IsFocused());
    // A masked editor left blank is empty, not an error.
    editor->Masked = true;
    OpenWith("03/02/2026");
    EXPECT_EQ(editor->GetText(), "03/02/2026");
    editor->SelectAll();
    Input::Key(VK_DELETE);
    // Validation is still on from the start of the test, so this shows that a blank mask passes
    // even the strict check.
    EXPECT_NO_THROW(editor->ValidateEdit());
    EXPECT_EQ(editor->GetEditText(), "");
}

TEST_F(DateEditTest, TheCalendarOpensOnTheTextsDateAndAPickedDayIsWritten) {
    OpenWith("3/2/2026");
    Input::Key(VK_F4);
    ASSERT_TRUE(CalendarShowing());
    // This pointer is used again after the editor is reopened below, so the test relies on the
    // editor keeping one pop-up between openings.
    TqmGridDatePopup* popup = editor->GetPopup();
    EXPECT_EQ(popup->GetSelStart(), EncodeDate(2026, 3, 2));
    EXPECT_TRUE(popup->Focused());
    // Below the editor's left edge.
    EXPECT_EQ(popup->GetLeft(), editor->ClientToScreen(Point(0, 0)).X);
    EXPECT_EQ(popup->GetTop(), editor->ClientToScreen(Point(0, editor->GetHeight())).Y);
    // Right moves the selection from 2 to 3 March, and Enter takes it, hence 03/03/2026 in the
    // cell.
    Input::Key(VK_RIGHT);
    Input::Key(VK_RETURN);
    EXPECT_FALSE(CalendarShowing());
    EXPECT_EQ(editor->GetText(), "03/03/2026");
    EXPECT_TRUE(editor->GetModified());
    EXPECT_TRUE(editor->Focused());
    // The Enter that closed the calendar never reached the grid.
    EXPECT_TRUE(container->KeysDown.empty());
    // An unreadable text opens it on today; Esc closes it and changes nothing.
    OpenWith("soon");
    Input::Key(VK_DOWN, {ssAlt});
    ASSERT_TRUE(CalendarShowing());
    EXPECT_EQ(popup->GetSelStart(), Date());
    Input::Key(VK_ESCAPE);
    EXPECT_FALSE(CalendarShowing());
    EXPECT_EQ(editor->GetText(), "soon");
    EXPECT_FALSE(editor->GetDroppedDown());
}

TEST_F(DateEditTest, APressOnTheButtonOpensTheCalendarAndClearEmptiesTheCell) {
    OpenWith("3/2/2026");
    const TRect button = editor->GetButtonRect();
    Input::Click(editor, (button.Left + button.Right) / 2, (button.Top + button.Bottom) / 2);
    ASSERT_TRUE(CalendarShowing());
    TqmGridDatePopup* popup = editor->GetPopup();
    const TRect clear = popup->GetClearButtonRect();
    Input::Click(popup, (clear.Left + clear.Right) / 2, (clear.Top + clear.Bottom) / 2);
    EXPECT_FALSE(CalendarShowing());
    EXPECT_EQ(editor->GetText(), "");
    // Read-only: nothing opens.
    container->Modify = false;
    OpenWith("3/2/2026");
    // Set after opening, on top of the container refusing changes, so F4 meets an editor that is
    // already open and read-only.
    editor->SetReadOnly(true);
    Input::Key(VK_F4);
    EXPECT_FALSE(CalendarShowing());
}

namespace {

class TTestCalcEdit : public TqmInplaceCalcEdit {
public:
    using TqmInplaceCalcEdit::TqmInplaceCalcEdit;
    bool QuickClose = false;
    bool GetQuickClose() override { return QuickClose; }
};

class CalcEditTest : public EditorTest<TTestCalcEdit> {
protected:
    static void SetUpTestSuite() { RegisterResources(); }
    bool CalculatorShowing() {
        return editor->GetCalculator() && editor->GetCalculator()->HandleAllocated() &&
               IsWindowVisible(editor->GetCalculator()->GetHandle());
    }
    TFormatSettingsScope settings{DefaultFormatSettings()};
};

} // namespace

// The percentage is taken of the left operand, so 200 + 10% is 200 + 20 = 220, and it is written
// without an equals sign. The pending *2 is completed by Enter, giving 440.
TEST_F(CalcEditTest, TheCalculatorWorksOnTheCellsTextAndEnterEndsWithEquals) {
    container->EditingText = "200";
    Open();
    Input::Key(VK_F4);
    ASSERT_TRUE(CalculatorShowing());
    EXPECT_TRUE(editor->GetCalculator()->Focused());
    Input::Type("+10%");
    EXPECT_EQ(editor->GetText(), "220");
    Input::Type("*2");
    Input::Key(VK_RETURN);
    EXPECT_FALSE(CalculatorShowing());
    EXPECT_EQ(editor->GetText(), "440");
    EXPECT_TRUE(editor->GetModified());
    EXPECT_TRUE(editor->Focused());
    EXPECT_TRUE(container->KeysDown.empty()); // the closing Enter is no key for the grid
}

// The first Esc goes to the calculator and keeps its result, 5 * 3 = 15; the second goes to the
// editor and brings back 5.
TEST_F(CalcEditTest, EscClosesAndASecondEscReturnsToTheOpeningText) {
    container->EditingText = "5";
    Open();
    Input::Key(VK_DOWN, {ssAlt});
    ASSERT_TRUE(CalculatorShowing());
    Input::Type("*3=");
    Input::Key(VK_ESCAPE);
    EXPECT_FALSE(CalculatorShowing());
    EXPECT_EQ(editor->GetText(), "15");
    Input::Key(VK_ESCAPE);
    EXPECT_EQ(editor->GetText(), "5");
    // With QuickClose a typed "=" closes it.
    editor->QuickClose = true;
    // Opening again reloads 5 from the container, so +1= gives 6, and the result is kept although
    // no Enter was pressed.
    Open();
    Input::Key(VK_F4);
    Input::Type("+1=");
    EXPECT_FALSE(CalculatorShowing());
    EXPECT_EQ(editor->GetText(), "6");
}
