// The calculator control and its drop-down form. The engine works on long doubles and reads and
// writes the number only as text, through the display operations; an operation applies the one
// pending before it, so pressing operations in a row only replaces the pending one.
#include "treelist/qmCalc.h"

#include "platform/forms/Clipboard.h"
#include "platform/forms/Forms.h"
#include "platform/forms/Resources.h"
#include "platform/forms/WinApi.h"
#include "platform/graphics/Graphics.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Locale.h"
#include "platform/rtl/Strings.h"
#include "treelist/InplaceTextEdit.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

constexpr int SCalcError = 38951; // "Error"
constexpr TColor Maroon = 128, Red = 255, Blue = 16711680, Navy = 8388608;

// Tells whether an operation still waits for a right-hand number. With cbEquals or cbPercent
// pending there is nothing left to apply.
bool IsArithmetic(int operation) {
    return operation == cbDivide || operation == cbMultiply || operation == cbSubtract || operation == cbAdd;
}

// The one off-screen bitmap every calculator draws its buttons through, grown to the largest.
TBitmap& ButtonBuffer() {
    // The pixels hold good only within one PaintButton call, which copies them out before it
    // returns, so nothing may rely on them afterwards.
    static TBitmap buffer;
    return buffer;
}

} // namespace

TCustomqmCalculator::TCustomqmCalculator(TComponent* owner) : TqmInplacePopupControl(owner) {
    struct TInit {
        const char* caption;
        TColor color;
    };
    // A row's position is the button's index, so this table must keep the order of the cb
    // constants, the ten digits in a row from cbDigit0. The empty caption is the decimal button's,
    // filled in below from the locale.
    static const TInit inits[27] = {
        {"Back", Maroon}, {"CE", Maroon}, {"C", Maroon}, {"MC", Red}, {"MR", Red}, {"MS", Red},
        {"M+", Red},      {"0", Blue},    {"1", Blue},   {"2", Blue}, {"3", Blue}, {"4", Blue},
        {"5", Blue},      {"6", Blue},    {"7", Blue},   {"8", Blue}, {"9", Blue}, {"+/-", Blue},
        {"", Blue},       {"/", Red},     {"*", Red},    {"-", Red},  {"+", Red},  {"sqrt", Navy},
        {"%", Navy},      {"1/x", Navy},  {"=", Red}};
    for (int i = 0; i < 27; ++i) {
        TCalcButton& button = buttons_[static_cast<std::size_t>(i)];
        button.Index = i;
        // The separator is read once for the caption, while ButtonClick and KeyPress read
        // DecimalSeparator at each press.
        button.Caption = i == cbDecimal ? std::string(1, DecimalSeparator) : inits[i].caption;
        button.CaptionColor = inits[i].color;
    }
    UpdateMemoryButtons();
    SetTabStop(true);
    SetColor(clBtnFace);
    SetBounds(0, 0, calcWidth_, calcHeight_);
}

void TCustomqmCalculator::SetAutoFontSize(bool value) {
    if (value == autoFontSize_) return;
    autoFontSize_ = value;
    Invalidate();
}

void TCustomqmCalculator::SetButtonStyle(TqmButtonStyle value) {
    if (value == buttonStyle_) return;
    buttonStyle_ = value;
    Invalidate();
}

void TCustomqmCalculator::SetShowButtonFrame(bool value) {
    if (value == showButtonFrame_) return;
    showButtonFrame_ = value;
    Invalidate();
}

void TCustomqmCalculator::SetShowFocus(bool value) {
    if (value == showFocus_) return;
    showFocus_ = value;
    // The focus frame is drawn on "=" alone, so no other button needs repainting.
    InvalidateButton(cbEquals);
}

// ---------------------------------------------------------------------------------------------
// The engine

std::string TCustomqmCalculator::DisplayText() {
    std::string text;
    GetDisplayText(text);
    return text;
}

// Reads the number back from the display text, so a result has just the digits that are shown. An
// error, a blank text and a text that does not parse all count as 0.
long double TCustomqmCalculator::GetValue() {
    if (state_ == csError) return 0;
    std::string text = Trim(DisplayText());
    if (text.empty()) text = "0";
    double value = 0;
    return TryStrToFloat(text, value) ? value : 0;
}

// Writes the number with precision_ significant digits, at least 2. An unchanged text returns
// early without raising OnDisplayChange. state_ is left alone, so the caller decides whether the
// new number counts as entered or as a result.
void TCustomqmCalculator::SetValue(long double value) {
    if (value == 0) value = 0; // never "-0"
    const std::string text = FloatToStrF(static_cast<double>(value), ffGeneral, std::max(2, precision_), 0);
    if (text == DisplayText()) return;
    SetDisplayText(text);
    if (OnDisplayChange) OnDisplayChange(this);
}

// Turns a shown result into the start of a new entry, and does nothing while a number is being
// typed. After the result 12, pressing 5 goes from "12" to "0" here, and the digit branch then
// makes it "5".
void TCustomqmCalculator::StartNumber() {
    if (state_ != csResult) return;
    state_ = csEntering;
    SetDisplayText("0");
}

// Puts the engine in the error state, where GetValue gives 0 and ButtonClick answers presses other
// than CE and C by calling this again.
void TCustomqmCalculator::Error() {
    state_ = csError;
    SetDisplayText(LoadStr(SCalcError));
    if (beepOnError_) MessageBeep(0);
    if (OnError) OnError(this);
}

void TCustomqmCalculator::UpdateMemoryButtons() {
    for (const int index : {cbMemoryClear, cbMemoryRecall}) {
        TCalcButton& button = buttons_[static_cast<std::size_t>(index)];
        // MC and MR are gray while the memory is 0; skipping an unchanged button avoids a needless
        // repaint.
        if (button.Grayed == (memory_ == 0)) continue;
        button.Grayed = memory_ == 0;
        InvalidateButton(index);
    }
}

// Runs one button press, whether it came from the mouse or a key. Editing buttons change the text
// and return early; the operations fall through the switch to the shared code at the end, which
// applies the pending one and then records the new one.
void TCustomqmCalculator::ButtonClick(int index) {
    // Raised before the range check and the error check, so the handler also hears of presses that
    // are then refused.
    if (OnButtonClick) OnButtonClick(this, index);
    if (index < 0 || index >= cbNone) return;
    if (state_ == csError && index != cbClearEntry && index != cbClear) {
        Error();
        return;
    }
    if (index == cbDecimal) {
        StartNumber();
        const std::string text = DisplayText();
        // A second separator is ignored. After a result the text is "0" by now, so the separator
        // gives "0" followed by it.
        if (text.find(DecimalSeparator) == std::string::npos) SetDisplayText(text + DecimalSeparator);
        return;
    }
    if (index >= cbDigit0 && index < cbDigit0 + 10) {
        StartNumber();
        std::string text = DisplayText();
        // Dropping the lone zero keeps "05" from appearing.
        if (text == "0") text.clear();
        // Every character counts, the separator too; a leading sign adds one.
        const int limit = std::max(2, precision_) + static_cast<int>(Pos("-", text));
        if (static_cast<int>(text.size()) < limit)
            SetDisplayText(text + static_cast<char>('0' + index - cbDigit0));
        else if (beepOnError_)
            MessageBeep(0);
        return;
    }
    switch (index) {
    case cbBack: {
        StartNumber();
        std::string text = DisplayText();
        // The last digit gives way to "0", and "-5" does too, so a bare sign or an empty text is
        // never left. On a result StartNumber has already put "0" here.
        if (text.size() <= 1 || (text.size() == 2 && text[0] == '-'))
            text = "0";
        else
            text.pop_back();
        SetDisplayText(text);
        return;
    }
    case cbSign:
        // state_ stays as it was, so a negated result is still replaced by the next digit, while a
        // number being typed goes on growing.
        SetValue(-GetValue());
        return;
    case cbClearEntry:
    case cbClear:
        // Leaves the error state as well. With cbEquals pending, the next number entered is taken
        // as it stands.
        state_ = csResult;
        SetValue(0);
        pendingOperation_ = cbEquals;
        return;
    case cbMemoryClear:
        memory_ = 0;
        UpdateMemoryButtons();
        return;
    case cbMemoryStore:
        memory_ = GetValue();
        // The next digit starts a new number instead of extending the stored one.
        state_ = csResult;
        UpdateMemoryButtons();
        return;
    case cbMemoryAdd:
        memory_ += GetValue();
        state_ = csResult;
        UpdateMemoryButtons();
        return;
    case cbMemoryRecall:
        // StartNumber acts only on a result, so the state is forced first. The recalled number
        // then counts as entered: with 3 in memory, 5 + MR = gives 8.
        state_ = csResult;
        StartNumber();
        SetValue(memory_);
        return;
    case cbSqrt:
    case cbReciprocal: {
        // With an arithmetic operation pending, the outcome must count as its right-hand number: 9
        // + 16 sqrt = takes the 4 and gives 13. Otherwise it is a finished result, and the next
        // digit replaces it.
        state_ = IsArithmetic(pendingOperation_) ? csEntering : csResult;
        const long double value = GetValue();
        // Tested before computing, so a negative root or a division by zero shows the error text
        // and never reaches the display as a number.
        if ((index == cbSqrt && value < 0) || (index == cbReciprocal && value == 0)) {
            Error();
            return;
        }
        SetValue(index == cbSqrt ? std::sqrt(value) : 1 / value);
        return;
    }
    default:
        break;
    }
    // "/", "*", "-", "+", "%" and "=": a number entered since the last operation takes the
    // pending one.
    if (state_ == csEntering) {
        state_ = csResult;
        long double x = GetValue();
        // Percent turns the entered number into a share before the pending operation runs. 200 +
        // 10 % makes x = 200 * 10 / 100 = 20 and shows 220; 200 * 10 % makes x = 0.1 and shows 20.
        if (index == cbPercent) {
            if (pendingOperation_ == cbDivide || pendingOperation_ == cbMultiply)
                x = x / 100;
            else if (pendingOperation_ == cbSubtract || pendingOperation_ == cbAdd)
                x = operand_ * x / 100;
        }
        switch (pendingOperation_) {
        case cbDivide:
            if (x == 0) {
                Error();
                return;
            }
            SetValue(operand_ / x);
            break;
        case cbMultiply:
            SetValue(operand_ * x);
            break;
        case cbSubtract:
            SetValue(operand_ - x);
            break;
        case cbAdd:
            SetValue(operand_ + x);
            break;
        // After "=" or "%" there is nothing to apply: the entered number stays on display and
        // becomes the left operand below.
        default:
            break;
        }
    }
    // Operations run strictly from left to right: 2 + 3 * 4 = first makes 5 at the "*", then 20.
    // In 5 + * 3 = the "*" finds no entered number, so it just replaces the "+", and the result is
    // 15.
    pendingOperation_ = index;
    // The left operand is read back from the display, so it carries the rounding of the shown
    // text.
    operand_ = GetValue();
    if ((index == cbPercent || index == cbEquals) && OnResult) OnResult(this);
}

void TCustomqmCalculator::CopyToClipboard() {
    Clipboard()->SetAsText(DisplayText());
}

// Takes a number from the clipboard, with or without the locale's currency sign. Text that does
// not parse shows 0.
void TCustomqmCalculator::PasteFromClipboard() {
    if (!Clipboard()->HasFormat(CF_TEXT)) return;
    std::string text = Clipboard()->GetAsText();
    if (!CurrencyString.empty()) text = StringReplace(text, CurrencyString, "", {rfReplaceAll});
    double value = 0;
    if (TryStrToFloat(Trim(text), value)) {
        SetValue(value);
        // A pasted number counts as entered, so a pending operation will take it.
        state_ = csEntering;
    } else {
        SetValue(0);
    }
}

int TCustomqmCalculator::ButtonAt(int x, int y) const {
    for (const TCalcButton& button : buttons_)
        if (PtInRect(button.Bounds, Point(x, y))) return button.Index;
    // The point lies in a gap between buttons, on the frame or outside.
    return cbNone;
}

// ---------------------------------------------------------------------------------------------
// Layout and painting

void TCustomqmCalculator::Resize() {
    TqmInplacePopupControl::Resize();
    LayoutButtons();
}

// Fits the buttons to the client area. One measure, the button height h, is chosen, and the
// widths, gaps and font size follow from it in proportion; the control then takes the exact size
// that the buttons need.
void TCustomqmCalculator::LayoutButtons() {
    // Setting the client size at the end can resize the control and call this again through
    // Resize; the flag stops that recursion.
    if (layingOut_) return;
    layingOut_ = true;
    const int frame = GetFrameWidth();
    // The height to fill: the client height, or the height that suits the client width when that
    // is smaller.
    const int area = std::min(GetClientHeight() - 2 * frame, (GetClientWidth() - 2 * frame) * 137 / 207);
    const auto heightFor = [](int h) { return h * 5 + (h * 4 / 22) * 6; };
    // Grows h while one more pixel brings the total nearer to the area; 22 is the smallest height.
    // For an area of 160, h = 27 gives 5 * 27 + 6 * 4 = 159 and 28 would give 170, so 27 is kept.
    int h = 22;
    while (std::abs(heightFor(h + 1) - area) < std::abs(heightFor(h) - area))
        ++h;
    const int g = h * 4 / 22;
    const int w = h * 28 / 22;
    buttonHeight_ = h;
    buttonWidth_ = w;
    horzGap_ = vertGap_ = g;
    wideButtonWidth_ = w * 17 / 10;
    fontSize_ = h * 8 / 22;
    // Five rows with six gaps. With h = 22, g is 4 and w is 28, which makes the buttons' area 204
    // x 134.
    calcHeight_ = 5 * h + 6 * g;
    calcWidth_ = 6 * w + 8 * g + 4;
    // Column 0 holds the memory buttons, set apart from the others by 2 * g + 4 instead of g. With
    // h = 22 and no frame, the columns start at 4, 44, 76, 108, 140 and 172.
    const auto column = [&](int c) { return frame + (c == 0 ? g : w + 3 * g + 4 + (c - 1) * (w + g)); };
    const auto place = [&](int index, int left, int row, int width) {
        buttons_[static_cast<std::size_t>(index)].Bounds =
            Rect(left, frame + g + row * (h + g), left + width, frame + (row + 1) * (h + g));
    };
    // The three wide buttons of the top row are placed from the right edge of the last column
    // leftwards.
    const int right = column(5) + w;
    place(cbClear, right - wideButtonWidth_, 0, wideButtonWidth_);
    place(cbClearEntry, right - 2 * wideButtonWidth_ - g, 0, wideButtonWidth_);
    place(cbBack, right - 3 * wideButtonWidth_ - 2 * g, 0, wideButtonWidth_);
    const int memory[] = {cbMemoryClear, cbMemoryRecall, cbMemoryStore, cbMemoryAdd};
    const int grid[4][5] = {{cbDigit0 + 7, cbDigit0 + 8, cbDigit0 + 9, cbDivide, cbSqrt},
                            {cbDigit0 + 4, cbDigit0 + 5, cbDigit0 + 6, cbMultiply, cbPercent},
                            {cbDigit0 + 1, cbDigit0 + 2, cbDigit0 + 3, cbSubtract, cbReciprocal},
                            {cbDigit0, cbSign, cbDecimal, cbAdd, cbEquals}};
    for (int row = 0; row < 4; ++row) {
        place(memory[row], column(0), row + 1, w);
        for (int c = 0; c < 5; ++c)
            place(grid[row][c], column(c + 1), row + 1, w);
    }
    SetClientWidth(calcWidth_ + 2 * frame);
    SetClientHeight(calcHeight_ + 2 * frame);
    layingOut_ = false;
    Invalidate();
}

void TCustomqmCalculator::InvalidateButton(int index) {
    // Callers may pass cbNone, as MouseMove does when no button was hot before.
    if (!HandleAllocated() || index < 0 || index >= cbNone) return;
    const TRect bounds = buttons_[static_cast<std::size_t>(index)].Bounds;
    InvalidateRect(GetHandle(), &bounds, false);
}

// Changes the look only; the action is ButtonClick's.
void TCustomqmCalculator::SetButtonDown(int index, bool down) {
    if (index < 0 || index >= cbNone) return;
    TCalcButton& button = buttons_[static_cast<std::size_t>(index)];
    if (button.Down == down) return;
    button.Down = down;
    InvalidateButton(index);
}

void TCustomqmCalculator::Paint() {
    TCanvas& canvas = *GetCanvas();
    const int frame = GetFrameWidth();
    canvas.GetBrush()->SetStyle(bsSolid);
    canvas.GetBrush()->SetColor(GetColor());
    // Fills inside the frame only, so a frame drawn before this call stays visible.
    canvas.FillRect(Rect(frame, frame, GetClientWidth() - frame, GetClientHeight() - frame));
    for (const TCalcButton& button : buttons_)
        PaintButton(canvas, button);
}

// Composes the button off-screen and copies it over in one step, so the layers do not flicker.
void TCustomqmCalculator::PaintButton(TCanvas& canvas, const TCalcButton& button) {
    const int width = button.Bounds.Width(), height = button.Bounds.Height();
    if (width <= 0 || height <= 0) return;
    TBitmap& buffer = ButtonBuffer();
    // Both sides only grow. The button is drawn in the top left corner, so a larger buffer does no
    // harm.
    if (buffer.GetWidth() < width || buffer.GetHeight() < height)
        buffer.SetSize(std::max(buffer.GetWidth(), width), std::max(buffer.GetHeight(), height));
    TCanvas& draw = *buffer.GetCanvas();
    TRect rect = Rect(0, 0, width, height);
    draw.GetBrush()->SetStyle(bsSolid);
    draw.GetBrush()->SetColor(GetColor());
    // Wipes what the last button left, since the flat styles do not cover the ground themselves.
    draw.FillRect(rect);
    const bool down = button.Down;
    switch (buttonStyle_) {
    case bsStandard: {
        TRect edge = rect;
        DrawFrameControl(draw.GetHandle(), edge, DFC_BUTTON,
                         DFCS_BUTTONPUSH | (down ? UINT{DFCS_PUSHED} : UINT{0}));
        break;
    }
    case bsFlat:
    case bsExtraFlat:
        // An extra-flat button has an edge only while it is pressed or under the mouse.
        if (buttonStyle_ == bsFlat || down || button.Index == hotButton_) {
            TRect edge = rect;
            DrawEdge(draw.GetHandle(), edge, down ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
        }
        break;
    }
    // The buffer's font is shared and altered below, so it is set afresh for each button.
    draw.GetFont()->Assign(GetFont());
    if (autoFontSize_) {
        draw.GetFont()->SetSize(fontSize_);
        draw.GetFont()->SetStyle(fontSize_ >= 10 ? TFontStyles{fsBold} : TFontStyles{});
    }
    draw.GetBrush()->SetStyle(bsClear);
    TRect text = rect;
    if (down) OffsetRect(text, 2, 2);
    const UINT format = DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX;
    // A disabled caption looks engraved: a highlight copy one pixel down and right, then the
    // shadow-coloured text over it.
    if (!GetEnabled()) {
        TRect emboss = text;
        OffsetRect(emboss, 1, 1);
        draw.GetFont()->SetColor(clBtnHighlight);
        DrawText(draw.GetHandle(), button.Caption, emboss, format);
    }
    draw.GetFont()->SetColor(button.Grayed || !GetEnabled() ? clBtnShadow : button.CaptionColor);
    DrawText(draw.GetHandle(), button.Caption, text, format);
    if (showButtonFrame_) {
        draw.GetPen()->SetColor(clBtnShadow);
        draw.RoundRect(3, 3, width - 3, height - 3, 4, 4);
    }
    if (button.Index == cbEquals && showFocus_ && Focused()) {
        TRect focus = rect;
        InflateRect(focus, -3, -3);
        draw.DrawFocusRect(focus);
    }
    BitBlt(canvas.GetHandle(), button.Bounds.Left, button.Bounds.Top, width, height, draw.GetHandle(), 0, 0,
           SRCCOPY);
}

// ---------------------------------------------------------------------------------------------
// Keys and mouse

void TCustomqmCalculator::KeyButtonDown(int index) {
    if (index == keyButton_ && index != cbBack) return; // held down: no repeat
    // A second key may go down before the first is released; the first button is raised here, as
    // keyButton_ can hold just one.
    if (keyButton_ != cbNone) SetButtonDown(keyButton_, false);
    keyButton_ = index;
    SetButtonDown(index, true);
    ButtonClick(index);
}

// Handles the keys told apart by key code or by Ctrl. Digits, operators and backspace are left to
// KeyPress, which gets them as characters. Ctrl+C presses no button here, because KeyPress copies
// on it.
void TCustomqmCalculator::KeyDown(WORD& key, TShiftState shift) {
    TqmInplacePopupControl::KeyDown(key, shift);
    const bool ctrl = shift.Contains(ssCtrl);
    int index = cbNone;
    switch (key) {
    case VK_RETURN:
        index = cbEquals;
        break;
    case VK_ESCAPE:
        index = cbClear;
        break;
    case VK_DELETE:
        index = cbClearEntry;
        break;
    case 'C':
        if (!ctrl) index = cbClear;
        break;
    case 'L':
        if (ctrl) index = cbMemoryClear;
        break;
    case 'M':
        if (ctrl) index = cbMemoryStore;
        break;
    case 'P':
        if (ctrl) index = cbMemoryAdd;
        break;
    case 'R':
        index = ctrl ? cbMemoryRecall : cbReciprocal;
        break;
    case VK_F9:
        index = cbSign;
        break;
    case VK_INSERT:
        // The whole shift state must match, so Ctrl+Shift+Insert does neither.
        if (shift == TShiftState{ssShift}) PasteFromClipboard();
        if (shift == TShiftState{ssCtrl}) CopyToClipboard();
        return;
    default:
        return;
    }
    if (index != cbNone) KeyButtonDown(index);
}

void TCustomqmCalculator::KeyPress(char& key) {
    TqmInplacePopupControl::KeyPress(key);
    int index = cbNone;
    switch (key) {
    case '\b':
        index = cbBack;
        break;
    case '%':
        index = cbPercent;
        break;
    case '*':
        index = cbMultiply;
        break;
    case '+':
        index = cbAdd;
        break;
    case '-':
        index = cbSubtract;
        break;
    case '/':
        index = cbDivide;
        break;
    case '=':
        index = cbEquals;
        break;
    case '@':
        index = cbSqrt;
        break;
    // Ctrl+V and Ctrl+C arrive as the control characters 22 and 3.
    case 22:
        PasteFromClipboard();
        return;
    case 3:
        CopyToClipboard();
        return;
    default:
        // The separator is known only at run time, so it cannot be a case label.
        if (key >= '0' && key <= '9')
            index = cbDigit0 + key - '0';
        else if (key == DecimalSeparator)
            index = cbDecimal;
        break;
    }
    if (index != cbNone) KeyButtonDown(index);
}

void TCustomqmCalculator::KeyUp(WORD& key, TShiftState shift) {
    TqmInplacePopupControl::KeyUp(key, shift);
    // The release of any key raises the button, not just of the one that pressed it.
    if (keyButton_ == cbNone) return;
    SetButtonDown(keyButton_, false);
    keyButton_ = cbNone;
}

void TCustomqmCalculator::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    if (TakesFocusOnPress() && CanFocus() && !Focused()) SetFocus();
    TqmInplacePopupControl::MouseDown(button, shift, x, y);
    if (button != mbLeft) return;
    // The press only lowers the button and remembers it; the click happens in MouseUp.
    mouseButton_ = ButtonAt(x, y);
    if (mouseButton_ == cbNone) return;
    tracking_ = true;
    SetButtonDown(mouseButton_, true);
}

void TCustomqmCalculator::MouseMove(TShiftState shift, int x, int y) {
    TqmInplacePopupControl::MouseMove(shift, x, y);
    const int under = ButtonAt(x, y);
    // Dragging off the pressed button raises it and coming back lowers it again. Other buttons
    // passed on the way do not react.
    if (tracking_) SetButtonDown(mouseButton_, under == mouseButton_);
    if (buttonStyle_ == bsExtraFlat && under != hotButton_) {
        const int previous = hotButton_;
        hotButton_ = under;
        InvalidateButton(previous);
        InvalidateButton(under);
    }
}

void TCustomqmCalculator::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    TqmInplacePopupControl::MouseUp(button, shift, x, y);
    if (button != mbLeft || !tracking_) return;
    tracking_ = false;
    const int pressed = mouseButton_;
    mouseButton_ = cbNone;
    // Read before the button is raised: Down is false when the mouse was let go elsewhere, and the
    // press is then dropped. The tracking fields are already reset when ButtonClick runs its event
    // handlers.
    const bool act = GetButton(pressed).Down;
    SetButtonDown(pressed, false);
    if (act) ButtonClick(pressed);
}

void TCustomqmCalculator::Dispatch(TMessage& message) {
    switch (message.Msg) {
    case WM_GETDLGCODE:
        // Asks for the arrow keys, which a dialog would otherwise use to move between controls.
        message.Result = DLGC_WANTARROWS;
        return;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        // "=" carries the focus frame. This only marks it for painting, and the message still goes
        // on to the base class.
        InvalidateButton(cbEquals);
        break;
    case CM_MOUSELEAVE:
        if (hotButton_ != cbNone) {
            const int hot = hotButton_;
            hotButton_ = cbNone;
            InvalidateButton(hot);
        }
        break;
    default:
        break;
    }
    TqmInplacePopupControl::Dispatch(message);
}

// ---------------------------------------------------------------------------------------------
// The drop-down calculator

TqmPopupCalculator::TqmPopupCalculator(TComponent* owner) : TCustomqmCalculator(owner) {}

void TqmPopupCalculator::SetFlat(bool value) {
    if (value == flat_) return;
    flat_ = value;
    // The border styles are set in CreateParams, so an existing window must be made again. The
    // frame width changes too, hence the new layout.
    if (HandleAllocated()) RecreateWnd();
    LayoutButtons();
}

// The layout and the base Paint keep this far from the edges, which leaves room for the frame that
// Paint draws.
int TqmPopupCalculator::GetFrameWidth() const {
    return flat_ ? GetSystemMetrics(SM_CXBORDER)
                 : GetSystemMetrics(SM_CXDLGFRAME) + GetSystemMetrics(SM_CXEDGE);
}

void TqmPopupCalculator::CreateParams(TCreateParams& params) {
    TCustomqmCalculator::CreateParams(params);
    // Windows may save the screen under the drop-down and restore it on closing, sparing the
    // windows below a repaint.
    params.WindowClassStyle |= CS_SAVEBITS;
    if (flat_) {
        params.Style |= WS_BORDER;
        params.ExStyle |= WS_EX_TOOLWINDOW;
    } else {
        params.Style |= WS_DLGFRAME;
        params.ExStyle |= WS_EX_CLIENTEDGE;
    }
}

void TqmPopupCalculator::Paint() {
    TCanvas& canvas = *GetCanvas();
    TRect frame = GetClientRect();
    if (flat_) {
        canvas.GetBrush()->SetColor(clWindowFrame);
        canvas.FrameRect(frame);
    } else {
        // BF_ADJUST shrinks the rectangle past the raised edge, so the face-coloured line and then
        // the sunken edge are drawn inside it.
        DrawEdge(canvas.GetHandle(), frame, EDGE_RAISED, BF_RECT | BF_ADJUST);
        canvas.GetBrush()->SetColor(clBtnFace);
        canvas.FrameRect(frame);
        InflateRect(frame, -1, -1);
        DrawEdge(canvas.GetHandle(), frame, EDGE_SUNKEN, BF_RECT);
    }
    TCustomqmCalculator::Paint();
}

void TqmPopupCalculator::DoCancel() {
    if (OnCancel) OnCancel(this);
}

void TqmPopupCalculator::KeyDown(WORD& key, TShiftState shift) {
    const bool alt = shift.Contains(ssAlt);
    // Alt+Up, Alt+Down, F4 and Escape cancel the drop-down, so Escape does not clear as it does in
    // the base class. Alt+F4 is let through.
    if (((key == VK_UP || key == VK_DOWN) && alt) || (key == VK_F4 && !alt) || key == VK_ESCAPE) {
        ClosePopup();
        DoCancel();
        key = 0;
        return;
    }
    if (key == VK_RETURN) {
        // The result must reach the editor before the popup closes.
        ButtonClick(cbEquals);
        ClosePopup();
        // Drops the character message of the same Enter press, which would otherwise still arrive
        // after closing.
        KillMessage(GetHandle(), WM_CHAR);
        key = 0;
        return;
    }
    TCustomqmCalculator::KeyDown(key, shift);
}

void TqmPopupCalculator::KeyPress(char& key) {
    // Decided before the base class handles the key, which it gets by reference and may change.
    // The base call then computes the result, and the popup closes after it.
    const bool closes = key == '=' && quickClose_;
    TCustomqmCalculator::KeyPress(key);
    if (!closes) return;
    ClosePopup();
    key = 0;
}

void TqmPopupCalculator::GetDisplayText(std::string& text) {
    // The editor's text is the display itself; without an editor the number reads as 0.
    text = GetEditor() ? GetEditor()->GetText() : "0";
}

void TqmPopupCalculator::SetDisplayText(const std::string& text) {
    TqmInplaceEdit* editor = GetEditor();
    // Without an editor, or with one that cannot be modified, the new text is dropped and the
    // display keeps its old value.
    if (!editor || !editor->CanModify()) return;
    try {
        editor->SetText(text);
        // The text is the user's change: the editor writes it back when it closes.
        if (auto* textEditor = dynamic_cast<TqmInplaceTextEdit*>(editor)) textEditor->SetModified(true);
    } catch (...) {
        // If the editor refuses the text by an exception, the popup closes first and the caller
        // still gets the exception.
        ClosePopup();
        throw;
    }
}
