// The calculator: its engine driven by typed keys, the precision limit, the memory, pasting,
// presses with the mouse and the layout, on a drop-down calculator that edits an editor's text.
#include "EditorFixture.h"
#include "platform/forms/Clipboard.h"
#include "platform/forms/WinApi.h"
#include "platform/rtl/Locale.h"
#include "resources/Resources.h"
#include "treelist/InplaceMaskEdit.h"
#include "treelist/qmCalc.h"

namespace {

class CalculatorTest : public EditorTest<TqmInplaceMaskEdit> {
protected:
    static void SetUpTestSuite() { RegisterResources(); }
    void SetUp() override {
        EditorTest::SetUp();
        Open();
        calculator = new TqmPopupCalculator(editor);
        calculator->SetEditor(editor);
        calculator->SetPopupMode(true);
        const TPoint corner = editor->ClientToScreen(Point(0, editor->GetHeight()));
        calculator->SetBounds(corner.X, corner.Y, calculator->GetWidth(), calculator->GetHeight());
        calculator->ShowPopup();
        calculator->SetFocus();
        Input::ProcessMessages();
    }
    std::string Display() { return editor->GetText(); }
    TPoint CentreOf(int index) {
        const TRect& r = calculator->GetButton(index).Bounds;
        return Point((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
    }

    TFormatSettingsScope settings{DefaultFormatSettings()};
    TqmPopupCalculator* calculator = nullptr;
};

} // namespace

TEST_F(CalculatorTest, TypedSequencesGiveTheirResults) {
    struct Case {
        const char* typed;
        const char* display;
    };
    const Case cases[] = {
        {"200+10%", "220"},                               // 10 % of 200 added at once
        {"200+10%=", "220"},                              // and a following = changes nothing
        {"200*10%", "20"},                                // 200 x 0.1
        {"200*10%=", "20"},  {"5+3@=", "6.732050807569"}, // the root of 3 enters as the right operand
        {"9@", "3"},                                      // with nothing pending the root is a result
        {"7-/2=", "3.5"},                        // an operation in a row only replaces the pending one
        {"1.5*4=", "6"},     {"12\b\b\b4", "4"}, // Back down to "0", then a new number
        {"8/4=2=", "2"},                         // = after a result starts nothing pending
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        Input::Key('C');
        Input::Type(c.typed);
        EXPECT_EQ(Display(), c.display);
    }
}

TEST_F(CalculatorTest, ClearEntryDropsThePendingOperationLikeClear) {
    Input::Type("5+");
    Input::Key(VK_DELETE); // CE
    EXPECT_EQ(calculator->GetPendingOperation(), cbEquals);
    Input::Type("3=");
    EXPECT_EQ(Display(), "3");
}

TEST_F(CalculatorTest, ErrorsStayUntilClearedAndEveryOtherButtonBeeps) {
    for (const char* typed : {"1/0=", "0R", "0-4=@"}) {
        SCOPED_TRACE(typed);
        Input::Key('C');
        Input::Type(typed);
        ASSERT_EQ(Display(), "Error");
        const int beeps = Input::BeepCount();
        Input::Type("5+");
        EXPECT_EQ(Display(), "Error");
        EXPECT_EQ(Input::BeepCount(), beeps + 2);
        EXPECT_EQ(calculator->GetValue(), 0);
    }
    Input::Key(VK_DELETE);
    EXPECT_EQ(Display(), "0");
    Input::Type("6");
    EXPECT_EQ(Display(), "6");
}

TEST_F(CalculatorTest, ANumberHoldsPrecisionCharactersAndOneMoreForTheSign) {
    Input::Type("1234567.89012"); // 13 characters, the separator counted
    EXPECT_EQ(Display(), "1234567.89012");
    const int beeps = Input::BeepCount();
    Input::Type("3");
    EXPECT_EQ(Display(), "1234567.89012");
    EXPECT_EQ(Input::BeepCount(), beeps + 1);
    Input::Key(VK_F9); // +/-
    Input::Type("\b3");
    EXPECT_EQ(Display(), "-1234567.89013");
}

TEST_F(CalculatorTest, MemoryButtonsLookGrayedWhileTheMemoryIsZero) {
    const auto grayed = [this] {
        return calculator->GetButton(cbMemoryClear).Grayed && calculator->GetButton(cbMemoryRecall).Grayed;
    };
    EXPECT_TRUE(grayed());
    Input::Type("12");
    Input::Key('M', {ssCtrl}); // MS
    EXPECT_FALSE(grayed());
    Input::Type("3");
    Input::Key('P', {ssCtrl}); // M+
    EXPECT_EQ(calculator->GetMemory(), 15);
    Input::Key('C');
    Input::Key('R', {ssCtrl}); // MR
    EXPECT_EQ(Display(), "15");
    Input::Type("0");
    Input::Key('M', {ssCtrl}); // storing 150 ...
    Input::Key('L', {ssCtrl}); // ... then MC
    EXPECT_TRUE(grayed());
    // Grayed buttons draw their caption in the shadow colour; "MS" keeps its own red.
    const auto hasColour = [this](int index, TColor colour) {
        const TRect& r = calculator->GetButton(index).Bounds;
        for (int y = r.Top; y < r.Bottom; ++y)
            for (int x = r.Left; x < r.Right; ++x)
                if (Input::Pixel(calculator, x, y) == TColor(ColorToRGB(colour))) return true;
        return false;
    };
    EXPECT_FALSE(hasColour(cbMemoryRecall, TColor(255)));
    EXPECT_TRUE(hasColour(cbMemoryStore, TColor(255)));
}

TEST_F(CalculatorTest, PastedTextIsANumberOrZero) {
    struct Case {
        const char* clipboard;
        const char* display;
    };
    const Case cases[] = {{" $1234.5 ", "1234.5"}, {"abc", "0"}, {"12,5", "0"}, {"-3e2", "-300"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clipboard);
        Input::Type("7");
        Clipboard()->SetAsText(c.clipboard);
        Input::Key('V', {ssCtrl});
        EXPECT_EQ(Display(), c.display);
    }
    // A pasted number is being entered: digits go on after it.
    Clipboard()->SetAsText("12");
    Input::Key(VK_INSERT, {ssShift});
    Input::Type("3");
    EXPECT_EQ(Display(), "123");
}

TEST_F(CalculatorTest, AMousePressActsOnReleaseOverTheSameButton) {
    const TPoint seven = CentreOf(cbDigit0 + 7);
    Input::Press(calculator, seven.X, seven.Y);
    EXPECT_TRUE(calculator->GetButton(cbDigit0 + 7).Down);
    Input::Move(calculator, seven.X, seven.Y + 60);
    EXPECT_FALSE(calculator->GetButton(cbDigit0 + 7).Down);
    Input::Release(calculator, seven.X, seven.Y + 60);
    EXPECT_EQ(Display(), "");
    Input::Click(calculator, seven.X, seven.Y);
    EXPECT_EQ(Display(), "7");
    // A key shows its button down until it is released, and acts once.
    Input::KeyDown('R');
    EXPECT_TRUE(calculator->GetButton(cbReciprocal).Down);
    Input::KeyDown('R');
    Input::KeyUp('R');
    EXPECT_FALSE(calculator->GetButton(cbReciprocal).Down);
    EXPECT_EQ(Display(), "0.1428571428571"); // 13 significant digits
}

TEST_F(CalculatorTest, TheButtonsFollowTheSize) {
    const int small = calculator->GetButtonHeight();
    EXPECT_GE(small, 22);
    calculator->SetBounds(calculator->GetLeft(), calculator->GetTop(), 420, 280);
    EXPECT_GT(calculator->GetButtonHeight(), small);
    EXPECT_EQ(calculator->GetButtonWidth(), calculator->GetButtonHeight() * 28 / 22);
    // "C" ends where the last column ends; "Back", "CE", "C" are one gap apart.
    const TRect& clear = calculator->GetButton(cbClear).Bounds;
    EXPECT_EQ(clear.Right, calculator->GetButton(cbEquals).Bounds.Right);
    EXPECT_EQ(calculator->GetButton(cbClearEntry).Bounds.Right + calculator->GetButtonHeight() * 4 / 22,
              clear.Left);
    EXPECT_LE(calculator->GetButton(cbEquals).Bounds.Bottom, calculator->GetClientHeight());
}
