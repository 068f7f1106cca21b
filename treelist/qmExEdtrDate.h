// The date in-place editor: a date as text, optionally through a mask built from the locale's
// short date format, with the month calendar as its drop-down. Closing keeps a date it can read;
// an unreadable text becomes the GetDateOnError fallback, or, with date validation on, keeps the
// editor open with "Invalid Date".
#pragma once

#include "platform/rtl/DateTime.h"
#include "treelist/InplaceDropDownEdit.h"

#include <string>

class TqmGridDatePopup;

enum TDateOnError { deToday, deNull };

// "!" and the short date format with its day, month and year runs as mask characters, then
// ";1; " (literals saved, blanks shown as spaces).
std::string DateEditMask();
// The short date format with single "d" and "M" doubled.
std::string DateDisplayFormat();
// The date of a text as FormatEditDate writes it (a date, or a date and a time); false when it
// is none.
bool TextToDate(const std::string& text, TDateTime& date);

// F4 (without Alt), Alt+Up or Alt+Down: the keys that open the pop-up of an editor whose pop-up
// takes the focus (the date and calculator editors).
bool IsDropDownKey(WORD key, TShiftState shift);

class TqmInplaceDateEdit : public TqmInplaceDropDownEdit {
    TL_CLASS(TqmInplaceDateEdit, TqmInplaceDropDownEdit)
    explicit TqmInplaceDateEdit(TComponent* owner);

    // Made on the first drop-down, owned by the editor.
    TqmGridDatePopup* GetPopup() const { return popup_; }

    // A day was picked in the calendar: the editor shows it (when it may change the text).
    virtual void DoDateSelected(TObject* sender);
    virtual void DoDateValidateInput(const std::string& text, TDateTime& date, bool& error,
                                     std::string& message) {}
    virtual TDateOnError GetDateOnError() { return deToday; }
    virtual bool GetDateValidation() { return false; }
    virtual bool GetShowTodayButton() { return true; }
    virtual bool GetShowClearButton() { return true; }
    virtual bool GetUseEditMask() { return false; }

    // The text of a date: empty (or the blank mask) for NullDate, with the time of day when it has
    // one and the editor is not masked.
    std::string FormatEditDate(TDateTime date);

    std::string GetEditMask() override;
    bool IsMaskedInputPending() override { return false; }
    std::string GetEditText() override;
    void ValidateEdit() override;
    void DropDown() override;
    void CloseUp(bool accept) override {}

protected:
    void KeyDown(WORD& key, TShiftState shift) override;

private:
    std::string BlankMaskText() const;

    TqmGridDatePopup* popup_ = nullptr;
};
