// The date editor. Dates are read by the run-time library's StrToDate (StrToDateTime for a date
// with a time), which reads exactly what FormatEditDate writes; the calendar takes the focus while
// it is open and closes itself.
#include "treelist/qmExEdtrDate.h"

#include "platform/forms/Resources.h"
#include "platform/forms/WinApi.h"
#include "platform/graphics/GraphicsObjects.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Locale.h"
#include "platform/rtl/Math.h"
#include "treelist/qmExEdtrSpin.h"
#include "treelist/qmGrDate.h"

namespace {

constexpr int SInvalidDate = 38927; // "Invalid Date"

// Case matters to the run scans but not here: both cases of the three letters count as date parts,
// and other characters count as literal text.
bool IsDatePartLetter(char ch) {
    return ch == 'M' || ch == 'm' || ch == 'd' || ch == 'D' || ch == 'y' || ch == 'Y';
}

} // namespace

// Turns each run of one date letter into mask characters and copies the rest as it stands.
// "M/d/yyyy" gives "!99/99/9999;1; " and "dd-MMM-yy" gives "!99-lll-99;1; ".
std::string DateEditMask() {
    const std::string& format = ShortDateFormat;
    std::string mask = "!";
    for (std::size_t i = 0; i < format.size();) {
        const char ch = format[i];
        if (!IsDatePartLetter(ch)) {
            mask += ch;
            ++i;
            continue;
        }
        std::size_t run = 1;
        while (i + run < format.size() && format[i + run] == ch)
            ++run;
        // A single "d" or "M" still takes two positions, which is why DateDisplayFormat doubles
        // it: text and mask must line up.
        if (run <= 2)
            mask += "99";
        else
            mask += ch == 'y' || ch == 'Y' ? "9999" : "lll";
        i += run;
    }
    return mask + ";1; ";
}

// "M/d/yyyy" becomes "MM/dd/yyyy", so 5 March 2024 is written "03/05/2024" and fills the mask of
// DateEditMask. Runs of two or more keep their length.
std::string DateDisplayFormat() {
    const std::string& format = ShortDateFormat;
    std::string display;
    for (std::size_t i = 0; i < format.size();) {
        const char ch = format[i];
        std::size_t run = 1;
        while (i + run < format.size() && format[i + run] == ch)
            ++run;
        display.append(run == 1 && (ch == 'd' || ch == 'M') ? 2 : run, ch);
        i += run;
    }
    return display;
}

// The date-only reading comes first; when it throws EConvertError the text is tried as a date with
// a time. Other exceptions pass through to the caller.
bool TextToDate(const std::string& text, TDateTime& date) {
    try {
        date = TextToDate(text);
        return true;
    } catch (const EConvertError&) {
        return TryStrToDateTime(text, date);
    }
}

TqmInplaceDateEdit::TqmInplaceDateEdit(TComponent* owner) : TqmInplaceDropDownEdit(owner) {
    // The calendar takes the focus and its keys.
    SetHandleDropDownKeys(false);
}

std::string TqmInplaceDateEdit::GetEditMask() {
    return GetUseEditMask() ? DateEditMask() : TqmInplaceDropDownEdit::GetEditMask();
}

std::string TqmInplaceDateEdit::BlankMaskText() const {
    return IsMasked() ? GetMask().EmptyText() : std::string();
}

// An untouched mask reads as empty text, so callers need not know what the blank mask looks like.
std::string TqmInplaceDateEdit::GetEditText() {
    const std::string text = GetText();
    return IsMasked() && text == BlankMaskText() ? std::string() : text;
}

std::string TqmInplaceDateEdit::FormatEditDate(TDateTime date) {
    if (date == NullDate) return BlankMaskText();
    std::string format = DateDisplayFormat();
    // A fractional part means a time of day. The mask has positions for the date only, so a masked
    // editor leaves the time out.
    if (!IsMasked() && date != Int(date)) format += " " + TimeEditFormat();
    return FormatDateTime(format, date);
}

// Settles on a date, lets DoDateValidateInput change it or the error flag, then rewrites the text
// in the standard form. When it throws, the user's text stays as typed.
void TqmInplaceDateEdit::ValidateEdit() {
    TqmInplaceDropDownEdit::ValidateEdit();
    const TDateTime fallback = GetDateOnError() == deNull ? NullDate : Date();
    if (!GetModified()) return;
    const std::string text = GetText();
    const bool validation = GetDateValidation();
    TDateTime date = fallback;
    bool parseError = false;
    if (IsMasked() && text == BlankMaskText()) {
        date = NullDate;
    } else if (IsMasked() || !text.empty()) {
        TDateTime parsed = 0;
        // On failure date keeps the fallback set above, so "abc" with deNull and no validation
        // ends as a blank text.
        if (TextToDate(text, parsed))
            date = parsed;
        else
            parseError = true;
    } else {
        date = NullDate;
    }
    // Closing quietly (the grid hiding the editor) keeps a date it read and otherwise takes the
    // fallback; only an open editor reports the error.
    if ((parseError || validation) && !GetQuietValidation()) {
        // Without date validation the handler is still called for an unreadable text, but with
        // error false; it can set error itself to refuse the input.
        bool error = parseError && validation;
        std::string message = LoadStr(SInvalidDate);
        DoDateValidateInput(text, date, error, message);
        if (error) {
            if (GetVisible() && HandleAllocated() && !Focused()) ::SetFocus(GetHandle());
            MessageBeep(0);
            throw EConvertError(message);
        }
    }
    SetEditText(FormatEditDate(date));
    SetModified(true);
}

void TqmInplaceDateEdit::DropDown() {
    if (GetDroppedDown() || GetReadOnly()) return;
    DoEditButtonClick();
    if (!popup_) {
        popup_ = new TqmGridDatePopup(this);
        popup_->SetEditor(this);
        popup_->SetPopupMode(true);
    }
    SetPopupWindow(popup_);
    popup_->SetFlat(IsPopupFlat());
    popup_->GetFont()->Assign(GetFont());
    popup_->SetShowToday(GetShowTodayButton());
    popup_->SetShowClear(GetShowClearButton());
    // Detached while the starting date is set, so that presetting the calendar cannot write into
    // the editor through DoDateSelected.
    popup_->OnDateClick = nullptr;
    try {
        const TDateTime date = GetDateOnly(TextToDateOrToday(GetText()));
        popup_->SetFirstDate(date);
        popup_->SetSelected(date);
    } catch (const Exception&) {
        popup_->SetSelected(Date());
    }
    popup_->OnDateClick = [this](TObject* sender) { DoDateSelected(sender); };
    PlacePopup(popup_);
    SetDroppedDown(true);
    ShowPopupWindow(popup_);
    popup_->SetFocus();
}

void TqmInplaceDateEdit::DoDateSelected(TObject* sender) {
    if (!popup_ || !CanModify() || GetReadOnly()) return;
    SetEditText(FormatEditDate(popup_->GetSelStart()));
    // Marks the text as changed; ValidateEdit returns early for an unmodified editor.
    SetModified(true);
}

bool IsDropDownKey(WORD key, TShiftState shift) {
    const bool alt = shift.Contains(ssAlt);
    // Alt+F4 is left out because Windows uses it to close the window.
    return ((key == VK_UP || key == VK_DOWN) && alt) || (key == VK_F4 && !alt);
}

void TqmInplaceDateEdit::KeyDown(WORD& key, TShiftState shift) {
    if (IsDropDownKey(key, shift)) {
        DropDown();
        // The key is consumed even when DropDown returned at once, as it does for a read-only
        // editor.
        key = 0;
        return;
    }
    TqmInplaceDropDownEdit::KeyDown(key, shift);
}
