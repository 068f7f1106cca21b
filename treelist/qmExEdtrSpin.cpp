// The spin, time and currency in-place editors. The spin buttons are a strip of the editor's own
// client area beside its edit window, painted and pressed here; a held button repeats after 400 ms,
// then every 100 ms, on the layer's timers. Characters are checked on WM_CHAR, so those above 255,
// which KeyPress never sees, are refused by the same rules.
#include "treelist/qmExEdtrSpin.h"

#include "platform/forms/WinApi.h"
#include "platform/graphics/Graphics.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Locale.h"
#include "platform/rtl/Math.h"
#include "platform/rtl/Strings.h"
#include "treelist/InplaceButtonEdit.h"

#include <algorithm>

namespace {

constexpr UINT_PTR SpinTimerId = 1;
constexpr UINT FirstRepeat = 400, NextRepeat = 100;

struct TTimeEditFormats {
    std::string format;
    std::string mask;
    TDateTime maxTime = 0;
    TDateTime second = 0, minute = 0, hour = 0;
};

// Built once at the module's start, after the short time format became the long one.
const TTimeEditFormats& Formats() {
    // Built on the first call and kept, so a later change of ShortTimeFormat does not reach the
    // time editor. A short format that holds both "ss" and "AM" gives the format "hh:nn:ss AMPM"
    // and the mask "00:00:00 >LL;1;0".
    static const TTimeEditFormats formats = [] {
        TTimeEditFormats built;
        built.format = "hh:nn";
        built.mask = "00:00";
        if (ShortTimeFormat.find("ss") != std::string::npos) {
            built.format += ":ss";
            built.mask += ":00";
        }
        if (ShortTimeFormat.find("AM") != std::string::npos) {
            built.format += " AMPM";
            built.mask += " >LL";
        }
        built.mask += ";1;0";
        // Times are fractions of a day, so one second is 1/86400 and a spin step is a plain
        // addition of doubles.
        built.maxTime = EncodeTime(23, 59, 59, 0);
        built.second = EncodeTime(0, 0, 1, 0);
        built.minute = EncodeTime(0, 1, 0, 0);
        built.hour = EncodeTime(1, 0, 0, 0);
        return built;
    }();
    return formats;
}

// The module's start: every conversion of a time to text uses the short time format from now on.
const bool ModuleStarted = [] {
    LongTimeFormat = ShortTimeFormat;
    Formats();
    return true;
}();

bool IsDigit(char32_t ch) {
    return ch >= '0' && ch <= '9';
}

} // namespace

const std::string& TimeEditFormat() {
    return Formats().format;
}

const std::string& TimeEditMask() {
    return Formats().mask;
}

// ---------------------------------------------------------------------------------------------
// The spin editor

TqmInplaceSpinEdit::TqmInplaceSpinEdit(TComponent* owner)
    : TqmInplaceMaskEdit(owner), buttonWidth_(GetSystemMetrics(SM_CXVSCROLL) - 1) {}

TqmInplaceSpinEdit::~TqmInplaceSpinEdit() {
    if (HandleAllocated()) KillTimer(GetHandle(), SpinTimerId);
}

TRect TqmInplaceSpinEdit::GetButtonRect() {
    return EditButtonRect(*this, buttonWidth_);
}

bool TqmInplaceSpinEdit::IsButtonHit(const TPoint& point) {
    return PtInRect(GetButtonRect(), point);
}

// The edit window gets the client area up to the strip's left edge. GetButtonRect is virtual and
// not const, hence the cast.
TRect TqmInplaceSpinEdit::GetNativeRect() const {
    TRect rect = GetClientRect();
    rect.Right = const_cast<TqmInplaceSpinEdit*>(this)->GetButtonRect().Left;
    return rect;
}

// The width is settled first because the rectangles below are measured from the resized control.
// Without a window handle only the width can be set.
void TqmInplaceSpinEdit::UpdateEditRect() {
    const int width = CalcEditWidth(buttonWidth_);
    if (width != GetWidth()) SetWidth(width);
    if (!HandleAllocated()) return;
    UpdateNativeRect();
    SetTextRectBesideButton(*this, buttonWidth_);
    InvalidateButtons();
}

void TqmInplaceSpinEdit::InvalidateButtons() {
    if (!HandleAllocated()) return;
    const TRect strip = GetButtonRect();
    InvalidateRect(GetHandle(), &strip, false);
}

// Mouse moves during a press call this again and again; the early return limits repainting to real
// changes.
void TqmInplaceSpinEdit::SetPressed(bool up, bool down) {
    if (up == upPressed_ && down == downPressed_) return;
    upPressed_ = up;
    downPressed_ = down;
    InvalidateButtons();
}

void TqmInplaceSpinEdit::PaintWindow(HDC dc) {
    TRect strip = GetButtonRect();
    if (GetBorderStyle() == 1) {
        TRect frame = GetClientRect();
        // Starting one pixel left of the strip puts the frame's left side between the text and the
        // buttons.
        frame.Left = strip.Left - 1;
        HBRUSH shadow = GetSysColorBrush(COLOR_BTNSHADOW);
        FrameRect(dc, frame, shadow);
    }
    // The same split is used by the press and move handling in WndProc, so the three must change
    // together. A strip 17 pixels high gives 8 rows to the up button and 9 to the down button.
    const int middle = strip.Top + strip.Height() / 2;
    TRect up = Rect(strip.Left, strip.Top, strip.Right, middle);
    TRect down = Rect(strip.Left, middle, strip.Right, strip.Bottom);
    DrawFrameControl(dc, up, DFC_SCROLL, DFCS_SCROLLUP | (upPressed_ ? UINT{DFCS_PUSHED} : UINT{0}));
    DrawFrameControl(dc, down, DFC_SCROLL, DFCS_SCROLLDOWN | (downPressed_ ? UINT{DFCS_PUSHED} : UINT{0}));
}

// Judges the character alone, not its place in the text, so "1-2" can be typed; GetValue then
// falls back to the minimum. With the editor disabled, backspace and printable characters are
// refused, while other control characters still pass.
bool TqmInplaceSpinEdit::IsValidChar(char32_t ch) {
    if (!GetEditorEnabled() && (ch == '\b' || ch >= 32)) return false;
    if (ch < 32) return true;
    // The cast keeps a separator above 127 from turning negative and so never matching the
    // unsigned character.
    return ch == '+' || ch == '-' || IsDigit(ch) ||
           (valueType_ == 1 && ch == static_cast<unsigned char>(DecimalSeparator));
}

// Text that does not parse, the empty text included, counts as the minimum: with a minimum of 5,
// spinning up from an empty integer editor gives 6. The integer fallback cuts off the minimum's
// fraction.
double TqmInplaceSpinEdit::GetValue() {
    const std::string text = Trim(GetText());
    if (valueType_ == 1) {
        double value = 0;
        return TryStrToFloat(text, value) ? value : GetMinValue();
    }
    int value = 0;
    return TryStrToInt(text, value) ? value : static_cast<double>(Trunc(GetMinValue()));
}

void TqmInplaceSpinEdit::SetValue(double value) {
    const double low = GetMinValue(), high = GetMaxValue();
    // Equal bounds, as in the defaults of 0 and 0, mean no limit. Otherwise the minimum must be
    // below the maximum, which std::clamp requires.
    if (low != high) value = std::clamp(value, low, high);
    SetEditText(valueType_ == 1 ? FloatToStrF(value, ffGeneral, 15, 0) : IntToStr(Round(value)));
}

// Buttons, arrow keys and the repeat timer all step through here. The value and increment calls
// are virtual, so the time editor reuses this with its own section steps.
void TqmInplaceSpinEdit::Spin(bool up) {
    if (GetReadOnly()) {
        MessageBeep(0);
        return;
    }
    if (!CanModify()) return;
    SetValue(GetValue() + (up ? GetIncrement() : -GetIncrement()));
    // The text counts as modified even when the step changed nothing, as when 10 goes up against a
    // maximum of 10.
    SetModified(true);
}

void TqmInplaceSpinEdit::InitEditor() {
    TqmInplaceMaskEdit::InitEditor();
    const int type = GetValueType();
    if (type == valueType_) return;
    // Parsing, formatting and the character check all read this cached type, so it must be stored
    // before the text is rewritten in the new form. An empty text stays empty.
    valueType_ = type;
    if (!GetText().empty()) SetValue(GetValue());
}

void TqmInplaceSpinEdit::ValidateEdit() {
    TqmInplaceMaskEdit::ValidateEdit();
    // Rewriting the text as a clamped, formatted value is not an edit by the user, so the flag is
    // saved before it and put back after it.
    const bool modified = GetModified();
    SetValue(GetValue());
    SetModified(modified);
}

void TqmInplaceSpinEdit::StopTracking() {
    if (!tracking_) return;
    // Cleared before the capture is released: ReleaseCapture sends WM_CAPTURECHANGED at once,
    // which calls this method again, and the test above then ends that inner call.
    tracking_ = false;
    if (HandleAllocated()) {
        KillTimer(GetHandle(), SpinTimerId);
        if (GetCapture() == GetHandle()) ReleaseCapture();
    }
    // A -1 left by a failed repeat is kept here; it lasts until a later press starts a timer.
    if (spinTimer_ > 0) spinTimer_ = 0;
    spinPart_ = 0;
    SetPressed(false, false);
}

void TqmInplaceSpinEdit::KeyDown(WORD& key, TShiftState shift) {
    // Alt with an arrow goes on to the base class, and when Ctrl is required so does a plain
    // arrow. The button stays drawn as pressed until KeyUp.
    if ((key == VK_UP || key == VK_DOWN) && !shift.Contains(ssAlt) &&
        (!GetUseCtrlIncrement() || shift.Contains(ssCtrl))) {
        SetPressed(key == VK_UP, key == VK_DOWN);
        Spin(key == VK_UP);
        key = 0;
        return;
    }
    // The Delete key produces no WM_CHAR, so IsValidChar never gets to refuse it.
    if (key == VK_DELETE && !GetEditorEnabled()) {
        key = 0;
        return;
    }
    TqmInplaceMaskEdit::KeyDown(key, shift);
}

void TqmInplaceSpinEdit::KeyUp(WORD& key, TShiftState shift) {
    if (key == VK_UP || key == VK_DOWN) SetPressed(false, false);
    TqmInplaceMaskEdit::KeyUp(key, shift);
}

void TqmInplaceSpinEdit::WndProc(TMessage& message) {
    switch (message.Msg) {
    case WM_CHAR:
        if (!IsValidChar(static_cast<char32_t>(message.WParam))) {
            MessageBeep(0);
            return;
        }
        break;
    case WM_CUT:
    case WM_PASTE:
        // Cut and paste change the text without passing the character check, so they are dropped
        // here when typing is not allowed.
        if (!GetEditorEnabled() || GetReadOnly()) return;
        break;
    case WM_LBUTTONDOWN:
    // Windows sends a double-click message in place of the second press of a fast pair; treating
    // it as a press makes each fast click count as a step.
    case WM_LBUTTONDBLCLK: {
        const TPoint point = MessagePoint(message);
        if (!IsButtonHit(point)) break;
        if (tracking_) return;
        const TRect strip = GetButtonRect();
        // Tracking and capture are in place before the first step, so if Spin throws, StopTracking
        // can undo the whole press.
        tracking_ = true;
        SetCapture(GetHandle());
        spinPart_ = point.Y >= strip.Top + strip.Height() / 2 ? 2 : 1;
        SetPressed(spinPart_ == 1, spinPart_ == 2);
        try {
            Spin(spinPart_ == 1);
        } catch (...) {
            StopTracking();
            throw;
        }
        // Started after the first step, so the 400 ms do not include the time that step took. If
        // the step itself ended the press, the tick finds no tracking and does nothing.
        spinTimer_ = static_cast<int>(SetTimer(GetHandle(), SpinTimerId, FirstRepeat));
        return;
    }
    case WM_MOUSEMOVE:
        if (tracking_) {
            // With the mouse captured, coordinates can be negative left of or above the window;
            // the casts to short keep their sign.
            const TPoint point =
                Point(static_cast<short>(message.LParamLo()), static_cast<short>(message.LParamHi()));
            const TRect strip = GetButtonRect();
            const int middle = strip.Top + strip.Height() / 2;
            const TRect held = spinPart_ == 1 ? Rect(strip.Left, strip.Top, strip.Right, middle)
                                              : Rect(strip.Left, middle, strip.Right, strip.Bottom);
            const bool over = PtInRect(held, point);
            // Only the drawing follows the pointer. spinPart_ keeps the half the press began on,
            // so moving back shows that button pressed again.
            SetPressed(spinPart_ == 1 && over, spinPart_ == 2 && over);
            return;
        }
        break;
    case WM_LBUTTONUP:
        if (tracking_) {
            StopTracking();
            return;
        }
        break;
    case WM_CANCELMODE:
    case WM_CAPTURECHANGED:
        // Losing the capture ends the press, or the repeat would go on without a button release to
        // stop it. The message still reaches the base class.
        StopTracking();
        break;
    case WM_TIMER:
        if (message.WParam == SpinTimerId) {
            // Each tick stops the timer and sets it again only after the step, so ticks cannot
            // overlap a slow step and the 100 ms run from its end.
            KillTimer(GetHandle(), SpinTimerId);
            if (!tracking_ || GetCapture() != GetHandle() || spinPart_ == 0) return;
            try {
                Spin(spinPart_ == 1);
            } catch (...) {
                StopTracking();
                // Marks the repeat as failed, where an ordinary end of the press leaves 0.
                spinTimer_ = -1;
                throw;
            }
            spinTimer_ = static_cast<int>(SetTimer(GetHandle(), SpinTimerId, NextRepeat));
            return;
        }
        break;
    default:
        break;
    }
    TqmInplaceMaskEdit::WndProc(message);
}

// ---------------------------------------------------------------------------------------------
// The time editor

TqmInplaceTimeEdit::TqmInplaceTimeEdit(TComponent* owner) : TqmInplaceSpinEdit(owner) {
    SetRawText(true);
}

// Works on the display format, not on the text. In "hh:nn" a caret of 5, past the end, is clamped
// to 4 and gives 3, the start of the minutes; a caret of 2, on the colon, gives 0, the hours.
int TqmInplaceTimeEdit::SectionStart(int position) const {
    const std::string& format = TimeEditFormat();
    position = std::clamp(position, 0, static_cast<int>(format.size()) - 1);
    // On a separator the section is the one before it.
    while (position > 0 && (format[static_cast<std::size_t>(position)] == ':' ||
                            format[static_cast<std::size_t>(position)] == ' '))
        --position;
    const char letter = format[static_cast<std::size_t>(position)];
    // A and M count as one run, so a caret on the M after an A moves back to that A.
    const char run = letter == 'M' ? 'A' : letter;
    while (position > 0) {
        const char before = format[static_cast<std::size_t>(position - 1)];
        if (before != run && !(run == 'A' && before == 'M')) break;
        --position;
    }
    return position;
}

char TqmInplaceTimeEdit::CurrentSection() {
    const char letter = TimeEditFormat()[static_cast<std::size_t>(SectionStart(GetSelStart()))];
    return letter == 'M' ? 'A' : letter;
}

// The rule depends on the caret's place within its section: tens of hours take 0 to 2, tens of
// minutes and seconds 0 to 5. What passes here goes on to the masked editor.
bool TqmInplaceTimeEdit::IsValidChar(char32_t ch) {
    if (!GetEditorEnabled() && (ch == '\b' || ch >= 32)) return false;
    if (ch < 32) return true;
    const int caret = GetSelStart();
    const int start = SectionStart(caret);
    const char section = CurrentSection();
    if (section == 'A') {
        const bool second = caret > start;
        return ch == 'A' || ch == 'P' || ch == 'a' || ch == 'p' || (second && (ch == 'M' || ch == 'm'));
    }
    if (caret == start) {
        if (section == 'h') return ch >= '0' && ch <= '2';
        if (section == 'n' || section == 's') return ch >= '0' && ch <= '5';
        return true;
    }
    const std::string text = GetText();
    // After a leading 2 the second hour digit stops at 3, so "23" can be typed but "24" cannot.
    if (section == 'h' && static_cast<std::size_t>(start) < text.size() &&
        text[static_cast<std::size_t>(start)] == '2')
        return ch >= '0' && ch <= '3';
    return true;
}

// The step follows the caret: one hour, minute or second. Elsewhere, as on the AM/PM marker, it is
// 0 and a spin writes the same time again.
double TqmInplaceTimeEdit::GetIncrement() {
    switch (CurrentSection()) {
    case 'h':
        return Formats().hour;
    case 'n':
        return Formats().minute;
    case 's':
        return Formats().second;
    default:
        return 0;
    }
}

// Text that is no time counts as midnight; the minimum is not consulted, unlike in the spin
// editor.
double TqmInplaceTimeEdit::GetValue() {
    TDateTime value = 0;
    return TryStrToTime(Trim(GetText()), value) ? value : 0;
}

void TqmInplaceTimeEdit::SetValue(double value) {
    // Half a second of slack, so a sum of steps that lands a hair off a whole second still counts.
    const double slack = Formats().second / 2;
    // A time outside the day is ignored, not clamped: an hour up from 23:30 or a minute down from
    // 00:00 leaves the text as it was.
    if (value < -slack || value > Formats().maxTime + slack) return;
    // Read before the text is replaced, because it depends on the caret, which is placed again
    // below.
    const char section = CurrentSection();
    std::string text;
    try {
        // The slack lets a sum slightly below zero through; the max turns it into midnight.
        text = FormatDateTime(TimeEditFormat(), std::max(value, 0.0));
    } catch (const Exception&) {
        text = FormatDateTime(TimeEditFormat(), Time());
    }
    SetEditText(text);
    // In "hh:nn:ss" positions 1, 4 and 7 are the second digits of hours, minutes and seconds.
    // Selecting there keeps the caret in its section, so the next spin steps the same unit.
    const int caret = section == 'n' ? 4 : section == 's' ? 7 : section == 'A' ? 9 : 1;
    SetSel(caret, caret + 1);
}

void TqmInplaceTimeEdit::KeyDown(WORD& key, TShiftState shift) {
    if (key == VK_ESCAPE) Reset();
    TqmInplaceSpinEdit::KeyDown(key, shift);
}

// ---------------------------------------------------------------------------------------------
// The currency editor

TqmInplaceCurrencyEdit::TqmInplaceCurrencyEdit(TComponent* owner) : TqmInplaceTextEdit(owner) {}

// Builds the text the key would produce, with the selection replaced, and accepts the key only if
// that text is still an amount. With two decimals, a 5 typed after "12.34" is refused, but typed
// over a selected 4 it gives "12.35" and passes.
bool TqmInplaceCurrencyEdit::IsValidChar(char32_t ch) {
    const bool allowed = ch == '+' || ch == '-' || IsDigit(ch) || ch == 'E' || ch == 'e' ||
                         ch == static_cast<unsigned char>(DecimalSeparator);
    if (!allowed) return false;
    std::string text = GetText();
    // Keeps start and length inside the text, since std::string::replace throws for a start past
    // the end.
    const int start = std::clamp(GetSelStart(), 0, static_cast<int>(text.size()));
    const int length = std::clamp(GetSelLength(), 0, static_cast<int>(text.size()) - start);
    text.replace(static_cast<std::size_t>(start), static_cast<std::size_t>(length), 1, static_cast<char>(ch));
    // A lone minus is no number yet, but without this a negative amount could not be typed from
    // its first character.
    if (text == "-") return true;
    const std::size_t separator = text.find(DecimalSeparator);
    if (separator != std::string::npos) {
        const std::size_t exponent = text.find_first_of("Ee", separator);
        // Digits of an exponent are not decimals: "1.25E3" has two.
        const std::size_t decimals = (exponent == std::string::npos ? text.size() : exponent) - separator - 1;
        if (static_cast<int>(decimals) > GetDecimalPlaces()) return false;
    }
    double value = 0;
    return TryStrToFloat(text, value);
}

void TqmInplaceCurrencyEdit::ValidateEdit() {
    double value = 0;
    // An unreadable or empty text becomes the minimum. As in the spin editor, equal bounds mean no
    // limit and the modified flag survives the rewrite.
    if (!TryStrToFloat(Trim(GetText()), value)) value = GetMinValue();
    const double low = GetMinValue(), high = GetMaxValue();
    if (low != high) value = std::clamp(value, low, high);
    const bool modified = GetModified();
    SetText(FloatToStrF(value, ffGeneral, 15, 0));
    SetModified(modified);
}

void TqmInplaceCurrencyEdit::WndProc(TMessage& message) {
    switch (message.Msg) {
    case WM_CHAR:
        // Either key types the locale's separator, whichever of the two the keyboard offers.
        if (message.WParam == ',' || message.WParam == '.')
            message.WParam = static_cast<unsigned char>(DecimalSeparator);
        // Control characters skip the check, because IsValidChar would refuse them and backspace
        // would stop working.
        if (message.WParam >= 32 && !IsValidChar(static_cast<char32_t>(message.WParam))) {
            MessageBeep(0);
            return;
        }
        break;
    // A paste cannot be judged beforehand, so the base class performs it and the whole resulting
    // text is tested. If it does not read as a number, the earlier text returns, fully selected.
    case WM_PASTE: {
        if (GetReadOnly()) return;
        const std::string before = GetText();
        TqmInplaceTextEdit::WndProc(message);
        double value = 0;
        if (!TryStrToFloat(Trim(GetText()), value)) {
            // Straight into the window: a message sent now would hand the key's pending event to
            // the native widget, which would paste again.
            EditWindow().SetText(before);
            SelectAll();
        }
        return;
    }
    default:
        break;
    }
    TqmInplaceTextEdit::WndProc(message);
}
