// Small routines the supporting controls share. They are free functions without state of their
// own, apart from FourDigitYear, which is taken from the locale once when the module starts.
#include "controls/QmUtils.h"

#include "platform/forms/Controls.h"
#include "platform/forms/Forms.h"
#include "platform/forms/Resources.h"
#include "platform/forms/WinApi.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Gdi.h"
#include "platform/graphics/GraphicsObjects.h"
#include "platform/graphics/ImgList.h"
#include "platform/rtl/Locale.h"
#include "platform/rtl/Strings.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// Read from the system settings themselves, not from FormatSettings, whose initialisation may
// not have run yet when this module starts.
bool ComputeFourDigitYear() {
    // Pos answers the 1-based place of the match and 0 when there is none. The upper-casing lets a
    // format such as dd.mm.yyyy match as well.
    return Pos("YYYY", UpperCase(SystemFormatSettings().ShortDateFormat)) > 0;
}

bool IsDelimiter(const TCharSet& delimiters, char c) {
    return delimiters.Contains(c);
}

// Pattern where the mask is black, destination elsewhere: the raster operation 0xE20746.
constexpr DWORD ropPaintMaskedBrush = 0x00E20746;

// A monochrome copy of source in which backColor (and only it) turns white.
std::unique_ptr<TBitmap> MonochromeMask(TBitmap* source, TColor backColor) {
    auto mask = std::make_unique<TBitmap>();
    mask->SetMonochrome(true);
    mask->SetSize(source->GetWidth(), source->GetHeight());
    // Blitting from a colour to a monochrome bitmap turns pixels of the source's background colour
    // white and all others black, so the colour must be set before the BitBlt. It stays set on the
    // source's canvas afterwards; both callers therefore pass a bitmap of their own.
    SetBkColor(source->GetCanvas()->GetHandle(), ColorToRGB(backColor));
    BitBlt(mask->GetCanvas()->GetHandle(), 0, 0, source->GetWidth(), source->GetHeight(),
           source->GetCanvas()->GetHandle(), 0, 0, SRCCOPY);
    return mask;
}

// Paints color onto destination at (x, y) where mask is black.
void PaintMask(TCanvas* destination, int x, int y, TBitmap* mask, TColor color) {
    HDC dc = destination->GetHandle();
    HBRUSH brush = CreateSolidBrush(ColorToRGB(color));
    HBRUSH previous = SelectObject(dc, brush);
    // The mask's black pixels arrive in the text colour: white makes them select the brush.
    const COLORREF oldText = SetTextColor(dc, ColorToRGB(clWhite));
    // White mask pixels arrive in the background colour; black makes the raster operation leave
    // the destination as it is there.
    const COLORREF oldBack = SetBkColor(dc, ColorToRGB(clBlack));
    BitBlt(dc, x, y, mask->GetWidth(), mask->GetHeight(), mask->GetCanvas()->GetHandle(), 0, 0,
           ropPaintMaskedBrush);
    SetTextColor(dc, oldText);
    SetBkColor(dc, oldBack);
    // The brush has to leave the device context before it is deleted, because GDI does not delete
    // an object that is still selected.
    SelectObject(dc, previous);
    DeleteObject(brush);
}

} // namespace

// Code in another module that runs before this initialiser reads false, the value of zero
// initialisation.
bool FourDigitYear = ComputeFourDigitYear();

void LoadUtilityCursors() {
    // Without a Screen object nothing is registered, so the call has to come after Screen exists.
    // A cursor resource that fails to load leaves its entry in Screen untouched.
    if (!Screen) return;
    if (HCURSOR hand = LoadCursor(HInstance, "QM_HANDCUR")) Screen->SetCursors(crHand, hand);
    if (HCURSOR drag = LoadCursor(HInstance, "QM_DRAGCUR")) Screen->SetCursors(crDragHand, drag);
}

int IntMax(int a, int b) {
    return a > b ? a : b;
}

int IntMin(int a, int b) {
    return a < b ? a : b;
}

int GetRectWidth(const TRect& rect) {
    return rect.Right - rect.Left;
}

int GetRectHeight(const TRect& rect) {
    return rect.Bottom - rect.Top;
}

void PaintParentBackground(TControl* control, TCanvas* canvas) {
    // The parent keeps its pixels (and its windowless children's) in its own image, so what
    // lies behind the control is copied from there.
    TWinControl* parent = control ? control->GetParent() : nullptr;
    // Without a parent window there is nothing to copy from, and the canvas keeps what it held.
    if (!parent || !parent->HandleAllocated()) return;
    const TControlState oldState = parent->GetControlState();
    // The flag is set only for the time of the copy. The state saved before it is put back on both
    // ways out, also when the canvas throws while making its handle.
    parent->SetControlState(oldState + csPaintCopy);
    HDC parentDC = GetDC(parent->GetHandle());
    try {
        // Left and Top count from the parent's client area, which is also the origin of the GetDC
        // context, so they serve directly as the source point.
        BitBlt(canvas->GetHandle(), 0, 0, control->GetWidth(), control->GetHeight(), parentDC,
               control->GetLeft(), control->GetTop(), SRCCOPY);
    } catch (...) {
        ReleaseDC(parent->GetHandle(), parentDC);
        parent->SetControlState(oldState);
        throw;
    }
    ReleaseDC(parent->GetHandle(), parentDC);
    parent->SetControlState(oldState);
}

// Builds a relief from the glyph's outline: every pixel that is not transparentColor becomes
// shadowColor, whatever its own colour was. The caller owns the returned bitmap.
TBitmap* CreateEmbossedBitmap(TBitmap* glyph, TColor transparentColor, TColor backColor, bool drawHighlight,
                              TColor shadowColor, TColor highlightColor) {
    auto result = std::make_unique<TBitmap>();
    result->SetSize(glyph->GetWidth(), glyph->GetHeight());
    TCanvas* canvas = result->GetCanvas();
    canvas->GetBrush()->SetColor(backColor);
    canvas->FillRect(Rect(0, 0, glyph->GetWidth(), glyph->GetHeight()));
    TBitmap copy;
    // The mask is taken from a copy because MonochromeMask changes the background colour of its
    // source's canvas; the caller's glyph stays as it was.
    copy.Assign(glyph);
    std::unique_ptr<TBitmap> mask = MonochromeMask(&copy, transparentColor);
    // The highlight goes first, one pixel right and down, and the shadow then covers most of it. A
    // glyph pixel at (3, 3) gives a highlight at (4, 4), which stays visible only if the glyph has
    // no pixel there. In the opposite order the highlight would overwrite the shadow.
    if (drawHighlight) PaintMask(canvas, 1, 1, mask.get(), highlightColor);
    PaintMask(canvas, 0, 0, mask.get(), shadowColor);
    return result.release();
}

TBitmap* CreateDisabledGlyph(TBitmap* glyph, TColor transparentColor) {
    return CreateEmbossedBitmap(glyph, transparentColor, clBtnFace, true, clBtnShadow, clBtnHighlight);
}

void DrawDisabledImage(TCustomImageList* images, TCanvas* canvas, int x, int y, int index, bool drawHighlight,
                       TColor highlightColor, TColor shadowColor) {
    TBitmap image;
    image.SetSize(images->GetWidth(), images->GetHeight());
    // White stands for "nothing drawn" here, since the mask below is taken against clWhite. Pure
    // white pixels of the image itself therefore also count as background and get no shadow.
    image.GetCanvas()->GetBrush()->SetColor(clWhite);
    image.GetCanvas()->FillRect(Rect(0, 0, images->GetWidth(), images->GetHeight()));
    images->Draw(image.GetCanvas(), 0, 0, index, dsTransparent, itImage);
    std::unique_ptr<TBitmap> mask = MonochromeMask(&image, clWhite);
    const TColor oldBrush = canvas->GetBrush()->GetColor();
    if (drawHighlight) PaintMask(canvas, x + 1, y + 1, mask.get(), highlightColor);
    PaintMask(canvas, x, y, mask.get(), shadowColor);
    canvas->GetBrush()->SetColor(oldBrush);
}

void DiscardPendingMessage(HWND window, UINT message) {
    TMsg msg;
    // PeekMessage hands out WM_QUIT whatever the filter says. It is posted again with its exit
    // code, otherwise the message loop would never learn that the program is to end. At most one
    // message is removed per call.
    if (PeekMessage(msg, window, message, message, PM_REMOVE) && msg.message == WM_QUIT)
        PostQuitMessage(static_cast<int>(msg.wParam));
}

void FitRectToScreen(TRect& rect) {
    // One axis: past the far edge moves back to it, then before 0 moves forward to 0.
    auto fit = [](int& low, int& high, int limit) {
        // Both steps move the two edges by the same amount, so the size is kept. With limit 1000,
        // 900..1100 becomes 800..1000. A span of 0..1200 first becomes -200..1000 and then 0..1200
        // again: what is too large starts at 0 and sticks out at the far edge.
        if (high > limit) {
            low -= high - limit;
            high = limit;
        }
        if (low < 0) {
            high -= low;
            low = 0;
        }
    };
    fit(rect.Left, rect.Right, Screen->GetWidth());
    fit(rect.Top, rect.Bottom, Screen->GetHeight());
}

void CenterWindowOnScreen(HWND window) {
    TWinControl* control = FindControl(window);
    // FindControl knows only windows that belong to a control; for others nothing happens.
    if (!control) return;
    const int width = control->GetWidth();
    const int height = control->GetHeight();
    TRect rect = Bounds((Screen->GetWidth() - width) / 2, (Screen->GetHeight() - height) / 2, width, height);
    FitRectToScreen(rect);
    control->SetBounds(rect.Left, rect.Top, width, height);
}

bool IsThreadWindowActive() {
    // GetActiveWindow looks only at the calling thread's windows, so the answer is false while a
    // window of another thread or program is active.
    return GetActiveWindow() != nullptr;
}

std::string ShortenTextToWidth(const std::string& text, TCanvas* canvas, int maxWidth) {
    std::string result = text;
    const int length = static_cast<int>(text.size());
    // Each round cuts one more character from the original text, starting with two: "Document" is
    // tried as "Docume...", then "Docum...". The bound of length + 1 lets a text of one character
    // shrink too. When even "..." is too wide, it is returned all the same.
    for (int i = 2; i <= length + 1 && canvas->TextWidth(result) > maxWidth; ++i)
        result = text.substr(0, static_cast<std::size_t>(std::max(0, length - i))) + "...";
    return result;
}

std::string ParseCommandToken(std::string_view text, std::size_t& position) {
    auto at = [&](std::size_t index) -> unsigned char {
        // Reading past the end yields 0, which ends every loop below, so no other bounds check is
        // needed. A zero byte inside the text ends the parsing in the same way.
        return index < text.size() ? static_cast<unsigned char>(text[index]) : 0;
    };
    while (true) {
        const unsigned char c = at(position);
        if (c >= 1 && c <= 32)
            ++position;
        else if (c == '"' && at(position + 1) == '"')
            position += 2;
        else
            break;
    }
    std::string token;
    auto append = [&](char c) {
        // Characters beyond the limit are dropped but still consumed, so position ends up behind
        // the whole token and the next call does not start in its middle.
        if (static_cast<int>(token.size()) < MaxCommandTokenLength) token += c;
    };
    while (at(position) > 32) {
        // Quotes may open anywhere in a token; they are removed and the blanks between them kept:
        // a"b c"d gives ab cd. Without a closing quote the token runs to the end of the text.
        if (at(position) == '"') {
            ++position;
            while (at(position) != 0 && at(position) != '"')
                append(text[position++]);
            if (at(position) == '"') ++position;
        } else
            append(text[position++]);
    }
    return token;
}

int CountCommandTokens(std::string_view text) {
    std::size_t position = 0;
    int count = 0;
    while (!ParseCommandToken(text, position).empty())
        ++count;
    return count;
}

std::string GetCommandToken(std::string_view text, int index) {
    std::size_t position = 0;
    std::string token;
    // Index 0 is the first token. The text is parsed from the start on each call, and an index
    // beyond the last token, or a negative one, gives an empty string.
    for (int i = 0; i <= index; ++i) {
        token = ParseCommandToken(text, position);
        if (token.empty()) return {};
    }
    return token;
}

void SplitCommandLine(std::string_view text, std::string& program, std::string& parameters) {
    // Both results are cleared before parsing, so text must not be a view into either of them.
    program.clear();
    parameters.clear();
    std::size_t position = 0;
    program = ParseCommandToken(text, position);
    if (program.empty()) return;
    for (std::string token = ParseCommandToken(text, position); !token.empty();
         token = ParseCommandToken(text, position)) {
        if (!parameters.empty()) parameters += ' ';
        // The parser has removed the quotes, so a token with a space gets them back to remain one
        // parameter. The line prog "a b"   c gives the parameters "a b" c, with single spaces
        // between them.
        parameters += token.find(' ') != std::string::npos ? '"' + token + '"' : token;
    }
}

char* NewCString(std::string_view text) {
    // The caller owns the array and releases it with delete[].
    char* copy = new char[text.size() + 1];
    std::memcpy(copy, text.data(), text.size());
    copy[text.size()] = '\0';
    return copy;
}

std::string AssignText(std::string_view text) {
    return std::string(text);
}

std::string ReplaceAllText(std::string_view text, std::string_view oldText, std::string_view newText) {
    return StringReplace(text, oldText, newText, {rfReplaceAll});
}

int CountWords(std::string_view text, const TCharSet& delimiters) {
    int count = 0;
    bool inWord = false;
    for (char c : text) {
        const bool delimiter = IsDelimiter(delimiters, c);
        // A word is counted at its first character, so a run of delimiters separates only once:
        // ",,a,,b" has two words with a comma as delimiter.
        if (!delimiter && !inWord) ++count;
        inWord = !delimiter;
    }
    return count;
}

int FindWordStart(int number, std::string_view text, const TCharSet& delimiters) {
    int count = 0;
    bool inWord = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool delimiter = IsDelimiter(delimiters, text[i]);
        // The count rises only at a word's start, because && stops before ++count elsewhere. Words
        // and the answer count from 1: word 2 of "ab, cd", delimited by comma and space, starts at
        // 5. A number below 1 matches nothing and gives 0.
        if (!delimiter && !inWord && ++count == number) return static_cast<int>(i) + 1;
        inWord = !delimiter;
    }
    return 0;
}

std::string GetWordAt(int number, std::string_view text, const TCharSet& delimiters) {
    const int start = FindWordStart(number, text, delimiters);
    if (start == 0) return {};
    std::size_t end = static_cast<std::size_t>(start) - 1;
    while (end < text.size() && !IsDelimiter(delimiters, text[end]))
        ++end;
    return std::string(
        text.substr(static_cast<std::size_t>(start) - 1, end - (static_cast<std::size_t>(start) - 1)));
}

std::string ScanToDelimiter(std::string_view text, int& position, const TCharSet& delimiters) {
    const int length = static_cast<int>(text.size());
    // position counts from 1, and smaller values are taken as 1.
    const int start = std::max(position, 1);
    int i = start;
    while (i <= length && !IsDelimiter(delimiters, text[static_cast<std::size_t>(i) - 1]))
        ++i;
    // The check keeps substr from throwing when position already lies beyond the end.
    std::string result = start <= length ? std::string(text.substr(static_cast<std::size_t>(start) - 1,
                                                                   static_cast<std::size_t>(i - start)))
                                         : std::string();
    // The delimiter is stepped over, so repeated calls walk through the fields: "a,b" from 1 gives
    // "a" and position 3, then "b" and position 4. Adjacent delimiters give empty fields, unlike
    // in GetWordAt. Length + 1 is reached after the last field and also after a trailing
    // delimiter.
    position = i <= length ? i + 1 : length + 1;
    return result;
}

std::string XorHexEncode(std::string_view key, std::string_view text) {
    static const char digits[] = "0123456789abcdef";
    std::string result;
    result.reserve(text.size() * 2);
    for (std::size_t i = 0; i < text.size(); ++i) {
        unsigned char code = static_cast<unsigned char>(text[i]);
        // The key repeats over the text, and with an empty key the result is plain hex. Text "A"
        // (0x41) with key "B" (0x42) gives 0x03, written as "03".
        if (!key.empty()) code ^= static_cast<unsigned char>(key[i % key.size()]);
        result += digits[code >> 4];
        result += digits[code & 0x0F];
    }
    return result;
}

std::string XorHexDecode(std::string_view key, std::string_view text) {
    auto hexValue = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::string result;
    // An odd last digit is ignored.
    const std::size_t pairs = text.size() / 2;
    result.reserve(pairs);
    for (std::size_t k = 0; k < pairs; ++k) {
        const int high = hexValue(text[2 * k]);
        const int low = hexValue(text[2 * k + 1]);
        // A pair with a character that is no hex digit counts as a space (0x20) and still passes
        // through the key below. Each pair thus yields one byte, and the key stays in step for
        // those that follow.
        unsigned char code = high < 0 || low < 0 ? ' ' : static_cast<unsigned char>(high * 16 + low);
        if (!key.empty()) code ^= static_cast<unsigned char>(key[k % key.size()]);
        result += static_cast<char>(code);
    }
    return result;
}
