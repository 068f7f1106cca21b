// The pocket calculator of the calculator in-place editor: 27 painted buttons, keyboard and
// clipboard input, a memory and a small arithmetic engine. It keeps no display of its own: the
// number is read and written as text through GetDisplayText/SetDisplayText.
#pragma once

#include "platform/graphics/Colors.h"
#include "treelist/InplaceEdit.h"

#include <array>
#include <functional>
#include <string>

enum TqmButtonStyle { bsStandard, bsFlat, bsExtraFlat };

// The buttons by index; cbNone stands for no button.
enum : int {
    cbBack = 0,
    cbClearEntry = 1,
    cbClear = 2,
    cbMemoryClear = 3,
    cbMemoryRecall = 4,
    cbMemoryStore = 5,
    cbMemoryAdd = 6,
    cbDigit0 = 7,
    cbSign = 17,
    cbDecimal = 18,
    cbDivide = 19,
    cbMultiply = 20,
    cbSubtract = 21,
    cbAdd = 22,
    cbSqrt = 23,
    cbPercent = 24,
    cbReciprocal = 25,
    cbEquals = 26,
    cbNone = 27
};

// 0 the result is shown, 1 a number is being entered, 2 error.
enum TqmCalcState { csResult, csEntering, csError };

using TqmCalcButtonEvent = std::function<void(TObject* sender, int& index)>;

class TCustomqmCalculator : public TqmInplacePopupControl {
    TL_CLASS(TCustomqmCalculator, TqmInplacePopupControl)
    explicit TCustomqmCalculator(TComponent* owner);

    struct TCalcButton {
        int Index = cbNone;
        std::string Caption;
        TColor CaptionColor = clBlack;
        TRect Bounds;
        bool Down = false;
        bool Grayed = false;
    };

    bool GetAutoFontSize() const { return autoFontSize_; }
    void SetAutoFontSize(bool value);
    bool GetBeepOnError() const { return beepOnError_; }
    void SetBeepOnError(bool value) { beepOnError_ = value; }
    TqmButtonStyle GetButtonStyle() const { return buttonStyle_; }
    void SetButtonStyle(TqmButtonStyle value);
    bool GetShowButtonFrame() const { return showButtonFrame_; }
    void SetShowButtonFrame(bool value);
    bool GetShowFocus() const { return showFocus_; }
    void SetShowFocus(bool value);
    int GetPrecision() const { return precision_; }
    void SetPrecision(int value) { precision_ = value; }
    long double GetMemory() const { return memory_; }
    int GetPendingOperation() const { return pendingOperation_; }
    TqmCalcState GetState() const { return state_; }
    int GetButtonWidth() const { return buttonWidth_; }
    int GetButtonHeight() const { return buttonHeight_; }
    int GetFontSize() const { return fontSize_; }
    const TCalcButton& GetButton(int index) const { return buttons_[static_cast<std::size_t>(index)]; }

    // The number shown: 0 in the error state or when the text is no number.
    long double GetValue();
    void SetValue(long double value);
    // The engine: what a press of the button does.
    void ButtonClick(int index);
    void CopyToClipboard();
    void PasteFromClipboard();
    int ButtonAt(int x, int y) const;
    // Lays the buttons out for the client size and fits the client to them.
    void LayoutButtons();

    TNotifyEvent OnDisplayChange;
    TqmCalcButtonEvent OnButtonClick;
    TNotifyEvent OnError;
    TNotifyEvent OnResult;

    void Dispatch(TMessage& message) override;

protected:
    virtual void GetDisplayText(std::string& text) { text.clear(); }
    virtual void SetDisplayText(const std::string& text) {}
    // The frame drawn around the buttons, on every side.
    virtual int GetFrameWidth() const { return 0; }
    // Whether a press takes the focus.
    virtual bool TakesFocusOnPress() { return true; }

    void Paint() override;
    void Resize() override;
    void KeyDown(WORD& key, TShiftState shift) override;
    void KeyPress(char& key) override;
    void KeyUp(WORD& key, TShiftState shift) override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    // A key presses its button: drawn down until the key is released, acting once.
    void KeyButtonDown(int index);

private:
    std::string DisplayText();
    void StartNumber();
    void Error();
    void UpdateMemoryButtons();
    void SetButtonDown(int index, bool down);
    void InvalidateButton(int index);
    void PaintButton(TCanvas& canvas, const TCalcButton& button);

    bool autoFontSize_ = true;
    bool beepOnError_ = true;
    TqmButtonStyle buttonStyle_ = bsStandard;
    bool showButtonFrame_ = false;
    bool showFocus_ = true;
    int fontSize_ = 8, buttonWidth_ = 28, buttonHeight_ = 22, wideButtonWidth_ = 47, horzGap_ = 4,
        vertGap_ = 4;
    int calcWidth_ = 207, calcHeight_ = 137;
    long double memory_ = 0;
    int pendingOperation_ = cbEquals;
    long double operand_ = 0;
    int precision_ = 13;
    TqmCalcState state_ = csResult;
    std::array<TCalcButton, 27> buttons_;
    int hotButton_ = cbNone, mouseButton_ = cbNone, keyButton_ = cbNone;
    bool tracking_ = false;
    bool layingOut_ = false;
};

// The calculator dropped down by the calculator editor: it shows and edits the number directly
// in the editor's text.
class TqmPopupCalculator : public TCustomqmCalculator {
    TL_CLASS(TqmPopupCalculator, TCustomqmCalculator)
    explicit TqmPopupCalculator(TComponent* owner);

    bool GetFlat() const { return flat_; }
    void SetFlat(bool value);
    bool GetQuickClose() const { return quickClose_; }
    void SetQuickClose(bool value) { quickClose_ = value; }
    bool GetNoFocusOnPress() const { return noFocusOnPress_; }
    void SetNoFocusOnPress(bool value) { noFocusOnPress_ = value; }

    // Closed by F4, Alt+Up, Alt+Down or Esc (not by "=").
    TNotifyEvent OnCancel;

protected:
    void GetDisplayText(std::string& text) override;
    void SetDisplayText(const std::string& text) override;
    int GetFrameWidth() const override;
    bool TakesFocusOnPress() override { return !noFocusOnPress_; }
    void CreateParams(TCreateParams& params) override;
    void Paint() override;
    void KeyDown(WORD& key, TShiftState shift) override;
    void KeyPress(char& key) override;
    void DoCancel();

private:
    bool flat_ = false;
    bool quickClose_ = false;
    bool noFocusOnPress_ = false;
};
