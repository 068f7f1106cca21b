// Colours: the fixed system colour table (the classic grey scheme, so that pixels read back in
// tests are the same everywhere) and the colour names of stored layouts.
#include "platform/graphics/Colors.h"

#include "platform/rtl/Strings.h"

#include <array>

namespace {

// Turns a TColor into the RGB value to paint with, and into and out of its text form. Painting
// goes through ColorToRGB, which sends system colours and clDefault on to GetSysColor and its
// table. Text goes through the name list in both directions, with a number as the fallback when no
// name matches. A table entry is found by its COLOR_ value alone, so the order has to follow the
// enum; the filler at 25 keeps 26 to 28 in their places.
constexpr std::array<COLORREF, COLOR_ENDCOLORS + 1> systemColors = {
    RGB(192, 192, 192), // COLOR_SCROLLBAR
    RGB(0, 128, 128),   // COLOR_BACKGROUND
    RGB(0, 0, 128),     // COLOR_ACTIVECAPTION
    RGB(128, 128, 128), // COLOR_INACTIVECAPTION
    RGB(192, 192, 192), // COLOR_MENU
    RGB(255, 255, 255), // COLOR_WINDOW
    RGB(0, 0, 0),       // COLOR_WINDOWFRAME
    RGB(0, 0, 0),       // COLOR_MENUTEXT
    RGB(0, 0, 0),       // COLOR_WINDOWTEXT
    RGB(255, 255, 255), // COLOR_CAPTIONTEXT
    RGB(192, 192, 192), // COLOR_ACTIVEBORDER
    RGB(192, 192, 192), // COLOR_INACTIVEBORDER
    RGB(128, 128, 128), // COLOR_APPWORKSPACE
    RGB(0, 0, 128),     // COLOR_HIGHLIGHT
    RGB(255, 255, 255), // COLOR_HIGHLIGHTTEXT
    RGB(192, 192, 192), // COLOR_BTNFACE
    RGB(128, 128, 128), // COLOR_BTNSHADOW
    RGB(128, 128, 128), // COLOR_GRAYTEXT
    RGB(0, 0, 0),       // COLOR_BTNTEXT
    RGB(192, 192, 192), // COLOR_INACTIVECAPTIONTEXT
    RGB(255, 255, 255), // COLOR_BTNHIGHLIGHT
    RGB(64, 64, 64),    // COLOR_3DDKSHADOW
    RGB(223, 223, 223), // COLOR_3DLIGHT
    RGB(0, 0, 0),       // COLOR_INFOTEXT
    RGB(255, 255, 225), // COLOR_INFOBK
    RGB(192, 192, 192), // 25, unused
    RGB(0, 0, 255),     // COLOR_HOTLIGHT
    RGB(16, 132, 208),  // COLOR_GRADIENTACTIVECAPTION
    RGB(181, 181, 181), // COLOR_GRADIENTINACTIVECAPTION
};

struct ColorName {
    TColor color;
    const char* name;
};

// Each value is listed once, so a value has one name to be written under. clLtGray and clDkGray
// equal clSilver and clGray and are written under those names.
constexpr ColorName colorNames[] = {
    {clBlack, "clBlack"},
    {clMaroon, "clMaroon"},
    {clGreen, "clGreen"},
    {clOlive, "clOlive"},
    {clNavy, "clNavy"},
    {clPurple, "clPurple"},
    {clTeal, "clTeal"},
    {clGray, "clGray"},
    {clSilver, "clSilver"},
    {clRed, "clRed"},
    {clLime, "clLime"},
    {clYellow, "clYellow"},
    {clBlue, "clBlue"},
    {clFuchsia, "clFuchsia"},
    {clAqua, "clAqua"},
    {clWhite, "clWhite"},
    {clScrollBar, "clScrollBar"},
    {clBackground, "clBackground"},
    {clActiveCaption, "clActiveCaption"},
    {clInactiveCaption, "clInactiveCaption"},
    {clMenu, "clMenu"},
    {clWindow, "clWindow"},
    {clWindowFrame, "clWindowFrame"},
    {clMenuText, "clMenuText"},
    {clWindowText, "clWindowText"},
    {clCaptionText, "clCaptionText"},
    {clActiveBorder, "clActiveBorder"},
    {clInactiveBorder, "clInactiveBorder"},
    {clAppWorkSpace, "clAppWorkSpace"},
    {clHighlight, "clHighlight"},
    {clHighlightText, "clHighlightText"},
    {clBtnFace, "clBtnFace"},
    {clBtnShadow, "clBtnShadow"},
    {clGrayText, "clGrayText"},
    {clBtnText, "clBtnText"},
    {clInactiveCaptionText, "clInactiveCaptionText"},
    {clBtnHighlight, "clBtnHighlight"},
    {cl3DDkShadow, "cl3DDkShadow"},
    {cl3DLight, "cl3DLight"},
    {clInfoText, "clInfoText"},
    {clInfoBk, "clInfoBk"},
    {clNone, "clNone"},
    {clDefault, "clDefault"},
};

} // namespace

COLORREF GetSysColor(int index) {
    // An index outside the table gives 0, which is also black, so a caller cannot tell the two
    // apart.
    if (index < 0 || index > COLOR_ENDCOLORS) return 0;
    return systemColors[static_cast<std::size_t>(index)];
}

COLORREF ColorToRGB(TColor color) {
    // Tested first because clDefault is positive: its low 24 bits are zero and would come out
    // black below.
    if (color == clDefault) return GetSysColor(COLOR_WINDOW);
    // The system colour bit is the sign bit of the int. clBtnFace is 0x8000000F, so its low byte
    // 15 picks RGB(192, 192, 192).
    if (color < 0) return GetSysColor(color & 0xFF);
    return static_cast<COLORREF>(color) & 0xFFFFFF;
}

bool ColorToIdent(TColor color, std::string& ident) {
    for (const auto& entry : colorNames) {
        if (entry.color == color) {
            ident = entry.name;
            return true;
        }
    }
    // ident keeps its old value when no name matches.
    return false;
}

bool IdentToColor(const std::string& ident, TColor& color) {
    for (const auto& entry : colorNames) {
        if (SameText(ident, entry.name)) {
            color = entry.color;
            return true;
        }
    }
    // color is left untouched here, so a caller's preset value survives.
    return false;
}

std::string ColorToString(TColor color) {
    std::string ident;
    if (ColorToIdent(color, ident)) return ident;
    // Eight digits show the whole 32-bit value: RGB(1, 2, 3) is 0x00030201 and becomes
    // "$00030201".
    return "$" + IntToHex(color, 8);
}

TColor StringToColor(const std::string& text) {
    TColor color = 0;
    // Names are tried before numbers, so StrToInt sees just the text that is no known name.
    if (IdentToColor(text, color)) return color;
    return static_cast<TColor>(StrToInt(text)); // EConvertError when it is no number either
}
