// The number editors: spinning with the buttons (400 then 100 ms on the test clock), the arrow
// keys and bounds; characters refused while the editor is disabled; the time editor's sections;
// the currency editor's decimals and pasting.
#include "EditorFixture.h"
#include "platform/forms/Clipboard.h"
#include "platform/forms/WinApi.h"
#include "platform/graphics/Colors.h"
#include "platform/rtl/Locale.h"
#include "treelist/qmExEdtrSpin.h"

namespace {

// Settings answered from plain fields, as the data-aware editors answer them from the column.
template <class Base> class TSettingsEdit : public Base {
public:
    using Base::Base;
    bool Enabled = true;
    int ValueType = 0;
    double Increment = 1, Min = 0, Max = 0;
    bool CtrlIncrement = false;
    bool GetEditorEnabled() override { return Enabled; }
    int GetValueType() override { return ValueType; }
    double GetIncrement() override { return Increment == 1 ? Base::GetIncrement() : Increment; }
    double GetMinValue() override { return Min; }
    double GetMaxValue() override { return Max; }
    bool GetUseCtrlIncrement() override { return CtrlIncrement; }
};
using TTestSpinEdit = TSettingsEdit<TqmInplaceSpinEdit>;
using TTestTimeEdit = TSettingsEdit<TqmInplaceTimeEdit>;

class SpinEditTest : public EditorTest<TTestSpinEdit> {
protected:
    void OpenWith(const std::string& text) {
        container->EditingText = text;
        Open();
    }
    TPoint UpButton() {
        const TRect strip = editor->GetButtonRect();
        return Point((strip.Left + strip.Right) / 2, strip.Top + 3);
    }
    TPoint DownButton() {
        const TRect strip = editor->GetButtonRect();
        return Point((strip.Left + strip.Right) / 2, strip.Bottom - 3);
    }
    TFormatSettingsScope settings{DefaultFormatSettings()};
};

} // namespace

TEST_F(SpinEditTest, AHeldButtonRepeatsAfter400AndThenEvery100Milliseconds) {
    OpenWith("5");
    const TPoint up = UpButton();
    // The strip beside the edit window shows the two arrow buttons.
    EXPECT_EQ(Input::Pixel(editor, editor->GetButtonRect().Left + 1, up.Y), ColorToRGB(clBtnHighlight));
    Input::Press(editor, up.X, up.Y);
    EXPECT_EQ(editor->GetText(), "6");
    EXPECT_TRUE(editor->GetUpPressed());
    clock.Advance(399);
    EXPECT_EQ(editor->GetText(), "6");
    clock.Advance(1);
    EXPECT_EQ(editor->GetText(), "7");
    clock.Advance(99);
    EXPECT_EQ(editor->GetText(), "7");
    clock.Advance(1);
    EXPECT_EQ(editor->GetText(), "8");
    clock.Advance(300);
    EXPECT_EQ(editor->GetText(), "11");
    // Away from the held half it looks up again; the release stops the repeat.
    Input::Move(editor, up.X, up.Y + 60);
    EXPECT_FALSE(editor->GetUpPressed());
    Input::Release(editor, up.X, up.Y + 60);
    const std::string released = editor->GetText();
    clock.Advance(1000);
    EXPECT_EQ(editor->GetText(), released);
    EXPECT_TRUE(editor->GetModified());
    const TPoint down = DownButton();
    Input::Click(editor, down.X, down.Y);
    EXPECT_EQ(editor->GetText(), std::to_string(std::stoi(released) - 1));
}

TEST_F(SpinEditTest, BoundsAndTextsThatAreNoNumbers) {
    struct Case {
        const char* text;
        int valueType;
        double increment, min, max;
        WORD key;
        const char* result;
    };
    const Case cases[] = {
        {"0", 0, 1, 0, 0, VK_DOWN, "-1"},    // equal bounds: no bounds
        {"3", 0, 1, 1, 3, VK_UP, "3"},       // clamped at the top
        {"abc", 0, 1, 5, 9, VK_UP, "6"},     // no number: spins from the minimum
        {"abc", 0, 1, 2.7, 9, VK_DOWN, "3"}, // the truncated minimum 2 steps to 1, clamped to 2.7
        {"1.25", 1, 0.5, 0, 0, VK_UP, "1.75"}, {"x", 1, 0.5, -1.5, 4, VK_DOWN, "-1.5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        editor->ValueType = c.valueType;
        editor->Increment = c.increment;
        editor->Min = c.min;
        editor->Max = c.max;
        OpenWith(c.text);
        Input::Key(c.key);
        EXPECT_EQ(editor->GetText(), c.result);
    }
    EXPECT_TRUE(container->KeysDown.empty()); // spinning keys do not move the grid
}

TEST_F(SpinEditTest, WithCtrlIncrementPlainArrowsGoToTheGrid) {
    editor->CtrlIncrement = true;
    OpenWith("4");
    Input::Key(VK_UP);
    EXPECT_EQ(editor->GetText(), "4");
    EXPECT_EQ(container->KeysDown, std::vector<WORD>{VK_UP});
    Input::Key(VK_UP, {ssCtrl});
    EXPECT_EQ(editor->GetText(), "5");
}

TEST_F(SpinEditTest, ARefusedCharacterBeepsAndADisabledEditorTakesNone) {
    OpenWith("");
    const int beeps = Input::BeepCount();
    Input::Type("1a-.2");
    EXPECT_EQ(editor->GetText(), "1-2");
    EXPECT_EQ(Input::BeepCount(), beeps + 2);
    editor->Enabled = false;
    Clipboard()->SetAsText("77");
    for (const char* typed : {"3", " ", "€", "\b"}) {
        SCOPED_TRACE(typed);
        Input::Type(typed);
        EXPECT_EQ(editor->GetText(), "1-2");
    }
    Input::Key(VK_DELETE);
    Input::Key('V', {ssCtrl});
    Input::Key(VK_INSERT, {ssShift});
    EXPECT_EQ(editor->GetText(), "1-2");
    EXPECT_EQ(Input::BeepCount(), beeps + 6);
    // The buttons still spin ("1-2" is no number: from the minimum).
    Input::Key(VK_UP);
    EXPECT_EQ(editor->GetText(), "1");
}

TEST_F(SpinEditTest, ClosingNormalisesAndClampsTheText) {
    editor->Min = -5;
    editor->Max = 5;
    OpenWith("007");
    editor->ValidateEdit();
    EXPECT_EQ(editor->GetText(), "5");
    container->Modify = false;
    container->EditingText = "1";
    Open();
    Input::Key(VK_UP);
    EXPECT_EQ(editor->GetText(), "1"); // no permission: no step
}

namespace {

class TimeEditTest : public EditorTest<TTestTimeEdit> {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        if (TimeEditFormat() != "hh:nn")
            GTEST_SKIP() << "the locale's short time format is " << ShortTimeFormat;
    }
    void OpenAt(const std::string& text, int caret) {
        container->EditingText = text;
        Open();
        editor->SetSel(caret, caret + 1);
    }
};

} // namespace

TEST_F(TimeEditTest, TheModuleStartMadeTheShortTimeFormatTheLongOne) {
    EXPECT_EQ(TimeEditMask(), "00:00;1;0");
    EXPECT_EQ(LongTimeFormat, ShortTimeFormat);
    EXPECT_EQ(TimeToStr(EncodeTime(14, 5, 9, 0)), "14:05");
}

TEST_F(TimeEditTest, SpinningStepsTheSectionUnderTheCaretAndNeverLeavesTheDay) {
    struct Case {
        const char* text;
        int caret;
        WORD key;
        const char* result;
    };
    const Case cases[] = {
        {"23:30", 0, VK_UP, "23:30"},   // no wrap into the next day
        {"00:10", 1, VK_DOWN, "00:10"}, // nor into the day before
        {"10:59", 3, VK_UP, "11:00"},   // minutes
        {"10:59", 2, VK_DOWN, "09:59"}, // on the separator: the section before it
        {"08:15", 4, VK_DOWN, "08:14"}, {"99:99", 0, VK_UP, "01:00"}, // no time: steps from midnight
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " at " + std::to_string(c.caret));
        OpenAt(c.text, c.caret);
        Input::Key(c.key);
        EXPECT_EQ(editor->GetText(), c.result);
    }
    // A step selects the last digit of the section it stepped.
    OpenAt("10:20", 3);
    Input::Key(VK_UP);
    EXPECT_EQ(editor->GetSelStart(), 4);
    EXPECT_EQ(editor->GetEditText(), "10:21");
}

TEST_F(TimeEditTest, DigitsOutsideTheClockAreRefused) {
    struct Case {
        const char* start;
        const char* typed;
        const char* result;
    };
    const Case cases[] = {
        {"00:00", "3", "00:00"},  // no hour starts with 3
        {"00:00", "24", "20:00"}, // after a 2, only 0 to 3
        {"00:00", "2359", "23:59"},
        {"00:00", "1260", "12:00"}, // no minute starts with 6
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        OpenAt(c.start, 0);
        Input::Type(c.typed);
        EXPECT_EQ(editor->GetText(), c.result);
    }
    // Esc gives the opening text back.
    Input::Key(VK_ESCAPE);
    EXPECT_EQ(editor->GetText(), "00:00");
}

TEST_F(TimeEditTest, ATimeTypedIntoTheOpenedEditorFillsItFromTheHours) {
    container->EditingText = "08:00";
    Open();
    EXPECT_EQ(editor->CurrentSection(), 'h');
    Input::Type("0930");
    EXPECT_EQ(editor->GetText(), "09:30");
}

namespace {

class TTestCurrencyEdit : public TqmInplaceCurrencyEdit {
public:
    using TqmInplaceCurrencyEdit::TqmInplaceCurrencyEdit;
    double Min = 0, Max = 0;
    double GetMinValue() override { return Min; }
    double GetMaxValue() override { return Max; }
};

class CurrencyEditTest : public EditorTest<TTestCurrencyEdit> {
protected:
    TFormatSettingsScope settings{DefaultFormatSettings()};
};

} // namespace

TEST_F(CurrencyEditTest, TypingKeepsANumberWithAtMostTwoDecimals) {
    struct Case {
        const char* typed;
        const char* text;
        int beeps;
    };
    const Case cases[] = {
        {"12.345", "12.34", 1}, // the third decimal is refused
        {"7,5", "7.5", 0},      // a comma is the decimal separator
        {"-", "-", 0},          // a sign alone may start the text
        {"1a€2", "12", 2},      {"--", "-", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        container->EditingText = "";
        Open();
        const int beeps = Input::BeepCount();
        Input::Type(c.typed);
        EXPECT_EQ(editor->GetText(), c.text);
        EXPECT_EQ(Input::BeepCount(), beeps + c.beeps);
    }
}

TEST_F(CurrencyEditTest, APasteThatIsNoNumberIsTakenBackAndClosingClamps) {
    container->EditingText = "12.5";
    Open();
    Clipboard()->SetAsText("abc");
    Input::Key('V', {ssCtrl});
    EXPECT_EQ(editor->GetText(), "12.5");
    EXPECT_EQ(editor->GetSelText(), "12.5");
    Clipboard()->SetAsText("99.75");
    Input::Key('V', {ssCtrl});
    EXPECT_EQ(editor->GetText(), "99.75");
    editor->Max = 50;
    editor->ValidateEdit();
    EXPECT_EQ(editor->GetText(), "50");
    editor->SetText("junk");
    editor->Min = 1;
    editor->ValidateEdit();
    EXPECT_EQ(editor->GetText(), "1");
}
