// The number in-place editors: the spin editor (an integer or float with up/down buttons, arrow
// keys and auto-repeat), the time editor (a time of day through a time mask, spinning the section
// under the caret) and the currency editor (an amount with a fixed number of decimals).
// The module's start copies the locale's short time format into the long time format, so every
// time-to-text conversion of the program from then on uses the short one.
#pragma once

#include "treelist/InplaceMaskEdit.h"
#include "treelist/InplaceTextEdit.h"

#include <string>

// The time editor's display format and mask, built at the module's start from the locale's short
// time format: "hh:nn" and "00:00", with ":ss"/":00" when it shows seconds and " AMPM"/" >LL"
// when it shows AM/PM; the mask ends with ";1;0".
const std::string& TimeEditFormat();
const std::string& TimeEditMask();

class TqmInplaceSpinEdit : public TqmInplaceMaskEdit {
    TL_CLASS(TqmInplaceSpinEdit, TqmInplaceMaskEdit)
    explicit TqmInplaceSpinEdit(TComponent* owner);
    ~TqmInplaceSpinEdit() override;

    int GetButtonWidth() const { return buttonWidth_; }
    bool GetUpPressed() const { return upPressed_; }
    bool GetDownPressed() const { return downPressed_; }
    // 0 none, 1 up, 2 down: the half a press started on.
    int GetSpinPart() const { return spinPart_; }
    // 0 while no repeat runs, -1 after a repeated spin failed.
    int GetSpinTimer() const { return spinTimer_; }

    virtual bool IsValidChar(char32_t ch);
    virtual double GetValue();
    virtual void SetValue(double value);
    virtual bool GetEditorEnabled() { return true; }
    // 0 integer, 1 float.
    virtual int GetValueType() { return 0; }
    virtual double GetIncrement() { return 1.0; }
    virtual double GetMinValue() { return 0; }
    virtual double GetMaxValue() { return 0; }
    virtual bool GetUseCtrlIncrement() { return false; }

    // One step up or down (a beep when read-only).
    void Spin(bool up);

    std::string GetEditMask() override { return ""; }
    bool IsMaskedInputPending() override { return false; }
    TRect GetButtonRect() override;
    bool IsButtonHit(const TPoint& point) override;
    void UpdateEditRect() override;
    void InitEditor() override;
    void ValidateEdit() override;

    void WndProc(TMessage& message) override;

protected:
    TRect GetNativeRect() const override;
    void PaintWindow(HDC dc) override;
    void KeyDown(WORD& key, TShiftState shift) override;
    void KeyUp(WORD& key, TShiftState shift) override;

private:
    void StopTracking();
    void SetPressed(bool up, bool down);
    void InvalidateButtons();

    int valueType_ = 0;
    int buttonWidth_;
    bool tracking_ = false;
    bool upPressed_ = false, downPressed_ = false;
    int spinPart_ = 0;
    int spinTimer_ = 0;
};

// A time of day from 0 to 23:59:59, typed through the time mask; the buttons and arrows spin the
// hours, minutes or seconds under the caret, never past the day's ends.
class TqmInplaceTimeEdit : public TqmInplaceSpinEdit {
    TL_CLASS(TqmInplaceTimeEdit, TqmInplaceSpinEdit)
    explicit TqmInplaceTimeEdit(TComponent* owner);

    // The letter of the display format at the caret ('h', 'n', 's' or 'A' for AM/PM).
    char CurrentSection();

    bool IsValidChar(char32_t ch) override;
    double GetIncrement() override;
    double GetValue() override;
    void SetValue(double value) override;
    std::string GetEditMask() override { return TimeEditMask(); }
    void SelectAll() override {}

protected:
    void KeyDown(WORD& key, TShiftState shift) override;

private:
    // The first position of the section at the caret, and the caret itself.
    int SectionStart(int position) const;
};

// An amount with at most GetDecimalPlaces decimals, clamped to its bounds when the editor closes.
class TqmInplaceCurrencyEdit : public TqmInplaceTextEdit {
    TL_CLASS(TqmInplaceCurrencyEdit, TqmInplaceTextEdit)
    explicit TqmInplaceCurrencyEdit(TComponent* owner);

    virtual bool IsValidChar(char32_t ch);
    virtual int GetDecimalPlaces() { return 2; }
    virtual double GetMinValue() { return 0; }
    virtual double GetMaxValue() { return 0; }

    void ValidateEdit() override;

    void WndProc(TMessage& message) override;
};
