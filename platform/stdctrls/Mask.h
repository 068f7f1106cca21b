// Edit masks as the class library reads them, and the masked edit. A mask fixes, position by
// position, which characters may be typed ("0" digit, "9" optional digit, "#" optional digit or
// sign, "L"/"l" letter, "A"/"a" letter or digit, "C"/"c" any character), literals shown and kept
// ("\" escapes; "/" and ":" are the locale's date and time separators), case conversion (">",
// "<", "<>") and left filling ("!"). Trailing fields ";0;_" say whether literals are part of the
// value and which character marks an empty position.
#pragma once

#include "platform/rtl/Exceptions.h"
#include "platform/stdctrls/StdCtrls.h"

#include <string>
#include <vector>

// Input that does not fit the mask.
TL_EXCEPTION(EDBEditError, Exception);

// The default blank of an empty position.
inline constexpr char DefaultBlank = '_';

class TEditMask {
public:
    enum TPositionKind { pkLiteral, pkRequired, pkOptional };
    enum TCase { caseKeep, caseUpper, caseLower };
    struct TPosition {
        TPositionKind Kind = pkLiteral;
        char Char = 0; // the mask character, or the literal shown
        TCase Case = caseKeep;
    };

    explicit TEditMask(const std::string& mask = "");

    bool Empty() const { return positions_.empty(); }
    // Edit positions of the text (literals included).
    int MaxChars() const { return static_cast<int>(positions_.size()); }
    const TPosition& Position(int index) const { return positions_[static_cast<std::size_t>(index)]; }
    char Blank() const { return blank_; }
    bool SaveLiterals() const { return saveLiterals_; }
    bool LeftFill() const { return leftFill_; }

    // Whether ch may stand at an edit position, and the character it becomes (case).
    bool Accepts(int index, char ch) const;
    char Convert(int index, char ch) const;
    // The text of nothing typed: literals and blanks.
    std::string EmptyText() const;
    // The text showing a value: with save-literals the value's characters stand position by
    // position; otherwise they fill the edit positions in order (from the right with "!").
    std::string Format(const std::string& value, char blank) const;
    std::string Format(const std::string& value) const { return Format(value, blank_); }
    // The value of a text: literals removed (unless saved), blanks trimmed at the end (at the
    // start with "!"), other blanks as spaces.
    std::string Value(const std::string& text) const;
    // The text showing a value that already holds the literals: each literal is found in the
    // value after the previous one (or added), and each sub-field between them cut or filled with
    // blank to its length (at its start with "!", else at its end); spaces become blank.
    std::string Merge(const std::string& value, char blank) const;
    // -1 when every required position of text is filled, else the first one that is not: a
    // blank, or a space except at "C". With blanksFilled a blank counts as filled.
    int FirstMissing(const std::string& text, bool blanksFilled = false) const;
    // The first literal position at or after index, -1 when none.
    int NextLiteral(int index) const;
    // The first edit position at or after index that is not a literal (MaxChars when none), or
    // before it when goingBack.
    int NextEditPosition(int index, bool goingBack = false) const;

private:
    std::vector<TPosition> positions_;
    char blank_ = DefaultBlank;
    bool saveLiterals_ = true;
    bool leftFill_ = false;
};

// The value formatted with the mask, as the class library's FormatMaskText.
std::string FormatMaskText(const std::string& editMask, const std::string& value);

// An edit with an edit mask: typing overwrites one position at a time and skips literals;
// Backspace and Delete blank positions. Text is the value; EditText the text shown.
class TCustomMaskEdit : public TCustomEdit {
    TL_CLASS(TCustomMaskEdit, TCustomEdit)
    explicit TCustomMaskEdit(TComponent* owner);

    const std::string& GetEditMask() const { return editMask_; }
    // Keeps the value, shown with the new mask.
    void SetEditMask(const std::string& value);
    bool IsMasked() const { return !mask_.Empty(); }
    std::string GetEditText() const;
    void SetEditText(const std::string& value);
    // Raises EDBEditError when a required position is empty, with the caret on it.
    virtual void ValidateEdit();

protected:
    std::string GetTextValue() const override;
    void SetTextValue(const std::string& value) override;
    void KeyDown(WORD& key, TShiftState shift) override;
    void KeyPress(char& key) override;
    void DoExit() override;

private:
    void PutText(const std::string& text, int caret);
    std::string editMask_;
    TEditMask mask_;
};

class TMaskEdit : public TCustomMaskEdit {
    TL_CLASS(TMaskEdit, TCustomMaskEdit)
    using TCustomMaskEdit::TCustomMaskEdit;
};
