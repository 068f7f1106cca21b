// Edit masks: formatting values and reading them back, and the masked edit typed into through
// the input facade (positions skipped, characters refused, required positions checked).
#include "platform/stdctrls/Mask.h"

#include "platform/forms/Input.h"

#include <gtest/gtest.h>
#include <string>

// Each row is checked in both directions, value to shown text and shown text back to value. The
// field after the first semicolon decides whether literals belong to the value: "555-1234" reads
// back as "5551234" with 0 and unchanged with 1. The last field is the blank character.
TEST(EditMask, FormatsAndReadsValues) {
    struct Case {
        const char* mask;
        const char* value;
        const char* text;
        // Differs from value where the mask changed something: "abCD" is shown and read as "ABcd",
        // and "1x3" loses its x, so the inner blank reads back as a space.
        const char* readBack;
    };
    const Case cases[] = {
        {"000-0000;0;_", "5551234", "555-1234", "5551234"},
        {"000-0000;1;_", "555-1234", "555-1234", "555-1234"},
        {"000-0000;0;_", "55", "55_-____", "55"},
        {">LL<ll;0;*", "abCD", "ABcd", "ABcd"},
        {"!999;0;_", "42", "_42", "42"},
        {"\\A00;0;_", "12", "A12", "12"},
        {"00", "1", "1_", "1 "}, // literals saved: shown again with spaces
        {"99/99/0000;1;_", "12/31/2026", "12/31/2026", "12/31/2026"},
        {"000;0;_", "1x3", "1_3", "1 3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mask);
        const TEditMask mask(c.mask);
        EXPECT_EQ(FormatMaskText(c.mask, c.value), c.text);
        EXPECT_EQ(mask.Value(c.text), c.readBack);
    }
    const TEditMask date("!99/99/0000;1;_");
    EXPECT_EQ(date.MaxChars(), 10);
    EXPECT_TRUE(date.LeftFill());
    EXPECT_EQ(date.EmptyText(), "__/__/____");
    // This mask saves its literals, yet a text with nothing filled in reads as empty, not as two
    // bare slashes.
    EXPECT_EQ(date.Value(date.EmptyText()), "");
    EXPECT_EQ(date.FirstMissing("12/31/20__"), 8);
    EXPECT_EQ(date.FirstMissing("__/31/2026"), -1); // optional positions may stay blank
    EXPECT_EQ(TEditMask(">LL<ll;0;*").EmptyText(), "****");
}

// A literal in the value ends its sub-field early, so "1/2/2026" puts a 1 and a blank before the
// first slash. In "123/4/20261" the third digit finds its sub-field full and is dropped.
TEST(EditMask, MergesValuesAlongTheirLiterals) {
    struct Case {
        const char* mask;
        const char* value;
        const char* text;
    };
    const Case cases[] = {
        {"99/99/0000;1;_", "1/2/2026", "1_/2_/2026"},    // sub-fields filled at their end
        {"!99/99/0000;1;_", "1/2/2026", "_1/_2/2026"},   // and with "!" at their start
        {"99/99/0000;1;_", "123/4/20261", "12/4_/2026"}, // too long: cut
        {"99-99;1;_", "12", "12-__"},                    // a missing literal is added
        {"99-99;1;_", "1 -3 ", "1_-3_"},                 // spaces become blanks
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(TEditMask(c.mask).Merge(c.value, '_'), c.text);
    }
}

TEST(EditMask, RequiredPositionsTakeASpaceOnlyAtC) {
    const TEditMask mask("CL0;1;_");
    // The result is a zero-based index: the space passes at C, the letter at L, and the second
    // space fails at the digit, index 2.
    EXPECT_EQ(mask.FirstMissing(" a "), 2);
    EXPECT_EQ(mask.FirstMissing("x 1"), 1);
    EXPECT_EQ(mask.FirstMissing(" a1"), -1);
    EXPECT_EQ(mask.FirstMissing("_a1"), 0);
    EXPECT_EQ(mask.FirstMissing("_a1", true), -1); // blanks counted as filled
    EXPECT_EQ(mask.NextLiteral(0), -1);
    EXPECT_EQ(TEditMask("00-00").NextLiteral(1), 2);
}

TEST(MaskEdit, TypingFillsPositionsAndSkipsLiterals) {
    Input::TTestClock clock;
    std::unique_ptr<TForm, TObjectFree> form(new TForm(nullptr));
    form->SetBounds(10, 20, 300, 200);
    auto* edit = new TMaskEdit(form.get());
    edit->SetBounds(10, 10, 150, 25);
    edit->SetParent(form.get());
    edit->SetEditMask("000-0000;0;_");
    form->Show();
    Input::ProcessMessages();
    edit->SetFocus();
    Input::ProcessMessages();
    edit->SetSelStart(0);
    // The x is refused without moving the caret. 555 fills positions 0 to 2, then 1 and 2 land
    // past the hyphen at 4 and 5, which leaves the caret at 6.
    Input::Type("555x12");
    EXPECT_EQ(edit->GetEditText(), "555-12__");
    EXPECT_TRUE(edit->GetModified());
    EXPECT_THROW(edit->ValidateEdit(), EDBEditError);
    EXPECT_EQ(edit->GetSelStart(), 6);
    Input::Type("34");
    EXPECT_EQ(edit->GetText(), "5551234");
    EXPECT_NO_THROW(edit->ValidateEdit());
    Input::Key(VK_BACK);
    EXPECT_EQ(edit->GetEditText(), "555-123_");
    edit->SetText("1234567");
    EXPECT_EQ(edit->GetEditText(), "123-4567");
    edit->SetEditMask(""); // the value stays
    EXPECT_EQ(edit->GetText(), "1234567");
}
