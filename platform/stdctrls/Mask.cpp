// Edit masks: the mask is read once into its edit positions (directives and trailing fields are
// not positions), and every operation works on those. Positions are bytes, so masked text is
// expected to be single-byte (digits, letters, the separators) as the application's masks are.
#include "platform/stdctrls/Mask.h"

#include "platform/forms/WinApi.h"
#include "platform/rtl/Locale.h"

#include <algorithm>
#include <cctype>

namespace {

// The cast matters: isdigit is undefined for a negative char, and bytes from 128 up are negative
// where char is signed.
bool IsDigit(char ch) {
    return std::isdigit(static_cast<unsigned char>(ch)) != 0;
}
// Bytes from 128 up count as letters whatever the C locale says, so accented letters of a
// single-byte code page can be typed at "L" and "A".
bool IsLetter(char ch) {
    return std::isalpha(static_cast<unsigned char>(ch)) != 0 || static_cast<unsigned char>(ch) >= 128;
}

const TPublished<TCustomMaskEdit> maskEditProperties{
    {"EditMask", &TCustomMaskEdit::GetEditMask, &TCustomMaskEdit::SetEditMask},
};

} // namespace

TEditMask::TEditMask(const std::string& mask) {
    std::string body = mask;
    // Trailing fields: a separator among the last four characters, not escaped.
    if (mask.size() >= 4) {
        // The first unescaped separator found ends the body. For "00-00;0;_" the scan starts at
        // index 5, giving body "00-00" and fields "0;_". Masks shorter than four characters are
        // taken whole.
        for (std::size_t i = mask.size() - 4; i < mask.size(); ++i) {
            // A ";" after a single backslash is a literal, but after two backslashes it is a
            // separator, because the pair is itself an escaped backslash.
            if (mask[i] != ';' || (i > 0 && mask[i - 1] == '\\' && (i < 2 || mask[i - 2] != '\\'))) continue;
            body = mask.substr(0, i);
            const std::string fields = mask.substr(i + 1);
            const std::size_t second = fields.find(';');
            const std::string save = fields.substr(0, second);
            // Only "0" turns literal saving off; an empty field leaves it on.
            saveLiterals_ = save != "0";
            // The blank changes only when a character follows the second separator, so "00-00;0;"
            // keeps the default one.
            if (second != std::string::npos && second + 1 < fields.size()) blank_ = fields[second + 1];
            break;
        }
    }
    // The case directive in force carries over to each later position until another directive
    // changes it.
    TCase currentCase = caseKeep;
    for (std::size_t i = 0; i < body.size(); ++i) {
        const char ch = body[i];
        TPosition position;
        switch (ch) {
        case '\\':
            // An escaped character keeps the defaults of TPosition, a literal without case
            // conversion. A lone backslash at the end adds no position.
            if (i + 1 < body.size()) {
                position.Char = body[++i];
                positions_.push_back(position);
            }
            continue;
        case '!':
            // The flag holds for the whole mask, wherever in the body the "!" stands.
            leftFill_ = true;
            continue;
        case '>':
            // Both "><" and "<>" end case conversion, and both characters have to be consumed
            // here, or the second would start a conversion of its own.
            if (i + 1 < body.size() && body[i + 1] == '<') {
                currentCase = caseKeep;
                ++i;
            } else {
                currentCase = caseUpper;
            }
            continue;
        case '<':
            if (i + 1 < body.size() && body[i + 1] == '>') {
                currentCase = caseKeep;
                ++i;
            } else {
                currentCase = caseLower;
            }
            continue;
        case '0':
        case 'A':
        case 'C':
        case 'L':
            position.Kind = pkRequired;
            break;
        case '#':
        case '9':
        case 'a':
        case 'c':
        case 'l':
            position.Kind = pkOptional;
            break;
        // Any other character keeps Kind at pkLiteral and is shown as it stands.
        default:
            break;
        }
        // The locale's separators are copied while the mask is read, so a later change of locale
        // does not reach an existing mask. An escaped "/" or ":" never gets here and stays as
        // written.
        position.Char = ch == '/' ? DateSeparator : ch == ':' ? TimeSeparator : ch;
        position.Case = currentCase;
        positions_.push_back(position);
    }
}

// The index may be out of range here and is then refused. Convert has no such check, so callers
// ask Accepts first.
bool TEditMask::Accepts(int index, char ch) const {
    if (index < 0 || index >= MaxChars()) return false;
    const TPosition& position = Position(index);
    if (position.Kind == pkLiteral) return ch == position.Char;
    // A space stands for "left out" at an optional position, even where the directive wants a
    // digit or letter.
    if (position.Kind == pkOptional && ch == ' ') return true;
    switch (position.Char) {
    case '0':
    case '9':
        return IsDigit(ch);
    case '#':
        return IsDigit(ch) || ch == '+' || ch == '-';
    case 'L':
    case 'l':
        return IsLetter(ch);
    case 'A':
    case 'a':
        return IsLetter(ch) || IsDigit(ch);
    // "C" and "c" end up here and take any byte from the space upwards, which leaves out control
    // characters.
    default:
        return static_cast<unsigned char>(ch) >= 32;
    }
}

char TEditMask::Convert(int index, char ch) const {
    switch (Position(index).Case) {
    case caseUpper:
        return static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    case caseLower:
        return static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    default:
        return ch;
    }
}

// Value and ValidateEdit compare against this text to recognise an edit in which nothing was
// typed, so it must be built by the same Format that fills the edit.
std::string TEditMask::EmptyText() const {
    return Format("", blank_);
}

// Starts from blanks and literals, then puts in the characters that fit; one that does not fit
// leaves its blank. For "00-00;0;_" the value "12" gives "12-__", and with "!" it gives "__-12".
std::string TEditMask::Format(const std::string& value, char blank) const {
    std::string text(positions_.size(), blank);
    for (int i = 0; i < MaxChars(); ++i)
        if (Position(i).Kind == pkLiteral) text[static_cast<std::size_t>(i)] = Position(i).Char;
    if (saveLiterals_) {
        // Value and text share indexes here. The characters at literal positions are passed over
        // without comparing them, and anything beyond the mask is dropped.
        for (int i = 0; i < MaxChars() && i < static_cast<int>(value.size()); ++i) {
            const char ch = value[static_cast<std::size_t>(i)];
            if (Position(i).Kind != pkLiteral && ch != ' ' && Accepts(i, ch))
                text[static_cast<std::size_t>(i)] = Convert(i, ch);
        }
        return text;
    }
    std::vector<int> editPositions;
    for (int i = 0; i < MaxChars(); ++i)
        if (Position(i).Kind != pkLiteral) editPositions.push_back(i);
    // A value longer than the edit positions loses its end, also with "!", since first is then 0.
    const int count = std::min(static_cast<int>(value.size()), static_cast<int>(editPositions.size()));
    const int first = leftFill_ ? static_cast<int>(editPositions.size()) - count : 0;
    for (int k = 0; k < count; ++k) {
        const int index = editPositions[static_cast<std::size_t>(first + k)];
        const char ch = value[static_cast<std::size_t>(k)];
        if (ch != ' ' && Accepts(index, ch)) text[static_cast<std::size_t>(index)] = Convert(index, ch);
    }
    return text;
}

std::string TEditMask::Value(const std::string& text) const {
    // Without this test a mask that saves literals would return its bare literals as the value of
    // an empty edit.
    if (text == EmptyText()) return "";
    std::string value;
    // For "00-00;0;_" the text "1_-3_" is collected as "1_3_", trimmed to "1_3" and returned as "1
    // 3". Format skips the space again, so the inner gap survives the round trip.
    for (int i = 0; i < MaxChars() && i < static_cast<int>(text.size()); ++i)
        if (Position(i).Kind != pkLiteral) value += text[static_cast<std::size_t>(i)];
    if (leftFill_) {
        const std::size_t start = value.find_first_not_of(blank_);
        value = start == std::string::npos ? "" : value.substr(start);
    } else {
        const std::size_t end = value.find_last_not_of(blank_);
        value = end == std::string::npos ? "" : value.substr(0, end + 1);
    }
    // This comes after the trimming, so that spaces which were really typed at the ends are not
    // cut off as blanks.
    std::replace(value.begin(), value.end(), blank_, ' ');
    if (!saveLiterals_) return value;
    // The literals belong to the value: shown again, with spaces for blanks.
    TEditMask spaced = *this;
    // The collected value has no literals, so the copy must fill edit positions in order rather
    // than index by index. With "00-00;1;_" the value "1 3" becomes "1 -3 ".
    spaced.saveLiterals_ = false;
    return spaced.Format(value, ' ');
}

// Positions past the end of a short text are read as blanks and so count as missing.
int TEditMask::FirstMissing(const std::string& text, bool blanksFilled) const {
    for (int i = 0; i < MaxChars(); ++i) {
        const TPosition& position = Position(i);
        if (position.Kind != pkRequired) continue;
        const char ch = i < static_cast<int>(text.size()) ? text[static_cast<std::size_t>(i)] : blank_;
        if ((ch == blank_ && !blanksFilled) || (ch == ' ' && position.Char != 'C')) return i;
    }
    return -1;
}

int TEditMask::NextLiteral(int index) const {
    for (int i = std::max(index, 0); i < MaxChars(); ++i)
        if (Position(i).Kind == pkLiteral) return i;
    return -1;
}

// Cuts the value at the mask's literals. For "00-00" the value "1-23" has the fields "1" and "23"
// and gives "1_-23", or "_1-23" with "!". Characters are neither checked by Accepts nor case
// converted.
std::string TEditMask::Merge(const std::string& value, char blank) const {
    std::string input = value;
    std::string result;
    std::size_t from = 0; // where the value's current sub-field starts
    const auto fill = [&](std::string field, int length) {
        // "!" keeps the end of a field and pads its start; otherwise the start, padding the end.
        const auto size = static_cast<std::size_t>(length);
        if (field.size() > size)
            field = leftFill_ ? field.substr(field.size() - size) : field.substr(0, size);
        else if (leftFill_)
            field.insert(0, size - field.size(), blank);
        else
            field.append(size - field.size(), blank);
        result += field;
    };
    int fieldStart = 0;
    for (int i = 0; i < MaxChars(); ++i) {
        if (Position(i).Kind != pkLiteral) continue;
        std::size_t found = input.find(Position(i).Char, from);
        if (found == std::string::npos) {
            found = input.size();
            // Adding the literal gives the whole rest of the value to the field before it. It also
            // keeps from within input.size() after the step past the literal, as substr throws
            // beyond that.
            input += Position(i).Char;
        }
        fill(input.substr(from, found - from), i - fieldStart);
        result += Position(i).Char;
        from = found + 1;
        fieldStart = i + 1;
    }
    fill(from < input.size() ? input.substr(from) : "", MaxChars() - fieldStart);
    // Each field was brought to its exact length, so result has MaxChars characters and can be
    // indexed by position. Literal spaces stay spaces.
    for (int i = 0; i < MaxChars(); ++i)
        if (Position(i).Kind != pkLiteral && result[static_cast<std::size_t>(i)] == ' ')
            result[static_cast<std::size_t>(i)] = blank;
    return result;
}

// Going back, index itself is also a candidate. Indexes outside the mask are clamped, so -1 going
// back simply finds nothing.
int TEditMask::NextEditPosition(int index, bool goingBack) const {
    if (goingBack) {
        for (int i = std::min(index, MaxChars() - 1); i >= 0; --i)
            if (Position(i).Kind != pkLiteral) return i;
        return -1;
    }
    for (int i = std::max(index, 0); i < MaxChars(); ++i)
        if (Position(i).Kind != pkLiteral) return i;
    return MaxChars();
}

std::string FormatMaskText(const std::string& editMask, const std::string& value) {
    return TEditMask(editMask).Format(value);
}

// ---------------------------------------------------------------------------------------------
// The masked edit

TCustomMaskEdit::TCustomMaskEdit(TComponent* owner) : TCustomEdit(owner) {}

void TCustomMaskEdit::SetEditMask(const std::string& value) {
    if (value == editMask_) return;
    // The value has to be read while the old mask is still in place, since GetTextValue uses mask_
    // to take the literals out.
    const std::string current = GetTextValue();
    editMask_ = value;
    mask_ = TEditMask(value);
    SetMaxLength(mask_.MaxChars());
    SetTextValue(current);
}

std::string TCustomMaskEdit::GetEditText() const {
    // The qualified call goes past the override, which would return the value instead of the text
    // shown.
    return TCustomEdit::GetTextValue();
}

void TCustomMaskEdit::SetEditText(const std::string& value) {
    // Taking the value out and formatting it again brings partial text to full length: with
    // "00-00;0;_", "12-3" becomes "12-3_".
    TCustomEdit::SetTextValue(IsMasked() ? mask_.Format(mask_.Value(value)) : value);
}

std::string TCustomMaskEdit::GetTextValue() const {
    const std::string text = TCustomEdit::GetTextValue();
    return IsMasked() ? mask_.Value(text) : text;
}

void TCustomMaskEdit::SetTextValue(const std::string& value) {
    TCustomEdit::SetTextValue(IsMasked() ? mask_.Format(value) : value);
}

void TCustomMaskEdit::PutText(const std::string& text, int caret) {
    // The text is already masked, so it bypasses the override, which would treat it as a value and
    // format it a second time.
    TCustomEdit::SetTextValue(text);
    SetModified(true);
    SetSelStart(caret);
    // The caret shows as a one-character selection (overwrite style).
    if (caret < mask_.MaxChars()) SetSelLength(1);
}

void TCustomMaskEdit::KeyDown(WORD& key, TShiftState shift) {
    TCustomEdit::KeyDown(key, shift);
    // The base class sees the key first; if it changes the key, nothing is deleted here.
    if (!IsMasked() || key != VK_DELETE || GetReadOnly()) return;
    std::string text = GetEditText();
    const int start = GetSelStart();
    // Without a selection the position at the caret is deleted: start 3 and length 0 give the end
    // 4.
    const int end = std::max(start + GetSelLength(), start + 1);
    for (int i = start; i < end && i < mask_.MaxChars(); ++i)
        if (mask_.Position(i).Kind != TEditMask::pkLiteral) text[static_cast<std::size_t>(i)] = mask_.Blank();
    PutText(text, start);
    key = 0;
}

void TCustomMaskEdit::KeyPress(char& key) {
    TCustomEdit::KeyPress(key);
    if (!IsMasked() || key == 0) return;
    if (GetReadOnly()) {
        key = 0;
        return;
    }
    std::string text = GetEditText();
    // The code below writes into text by mask position, so it must first have the mask's full
    // length.
    if (text.size() != static_cast<std::size_t>(mask_.MaxChars())) text = mask_.Format(mask_.Value(text));
    if (key == '\b') {
        // Literals are stepped over: with "00-00" and the caret at 3, position 2 is a literal, so
        // position 1 is blanked and takes the caret. At the start nothing changes, but the key is
        // still used up.
        const int position = mask_.NextEditPosition(GetSelStart() - 1, true);
        if (position >= 0) {
            text[static_cast<std::size_t>(position)] = mask_.Blank();
            PutText(text, position);
        }
        key = 0;
        return;
    }
    if (static_cast<unsigned char>(key) < 32) return; // Enter, Esc and the like go on
    // A caret on a literal moves on to the next edit position, and the key is judged there. Typing
    // "-" at position 2 of "00-00" is thus tested against the "0" at 3 and beeps.
    const int position = mask_.NextEditPosition(GetSelStart());
    if (position >= mask_.MaxChars() || !mask_.Accepts(position, key)) {
        MessageBeep(0);
        key = 0;
        return;
    }
    text[static_cast<std::size_t>(position)] = mask_.Convert(position, key);
    // After the last edit position this is MaxChars, and PutText then leaves the caret at the end
    // without a selection.
    PutText(text, mask_.NextEditPosition(position + 1));
    key = 0;
}

void TCustomMaskEdit::ValidateEdit() {
    if (!IsMasked()) return;
    const std::string text = GetEditText();
    if (text == mask_.EmptyText()) return; // nothing typed is no bad input
    const int missing = mask_.FirstMissing(text);
    if (missing < 0) return;
    // The position is selected before the exception leaves, so the user finds the caret where
    // input is missing.
    SetSelStart(missing);
    SetSelLength(1);
    throw EDBEditError("Invalid input value.  Use escape key to abandon changes");
}

void TCustomMaskEdit::DoExit() {
    // Only an edited text is checked on leaving, so a value set by the program does not hold the
    // user in the control.
    if (IsMasked() && GetModified()) {
        try {
            ValidateEdit();
        } catch (...) {
            if (CanFocus()) SetFocus();
            // Rethrowing skips the inherited DoExit: the control has taken the focus back and has
            // not been left.
            throw;
        }
    }
    TCustomEdit::DoExit();
}
