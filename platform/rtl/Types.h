// The Windows-style scalar types and the point, rectangle and size records the class library
// and its window messages are written in. The scalar names that unixODBC's sqltypes.h also
// declares use exactly its types, so both headers can be included together in either order.
#pragma once

#include <algorithm>
#include <cstdint>

// Shared with sqltypes.h (same types, so a repeated typedef is harmless).
typedef void* HWND;
typedef void* HINSTANCE;
typedef char CHAR;
typedef unsigned char BYTE;
typedef unsigned short WORD;
typedef unsigned int DWORD;
typedef unsigned int UINT;
typedef unsigned long ULONG;
typedef unsigned short USHORT;
typedef const char* LPCSTR;
typedef char* LPSTR;
typedef DWORD* LPDWORD;
// sqltypes.h makes BOOL a macro; declare it only when that has not happened yet.
#ifndef BOOL
typedef int BOOL;
#endif

typedef int LONG;
typedef short SHORT;
typedef void* HANDLE;
typedef HANDLE HMENU;
typedef HANDLE HCURSOR;
typedef HANDLE HICON;
typedef std::uintptr_t WPARAM;
typedef std::intptr_t LPARAM;
typedef std::intptr_t LRESULT;
typedef DWORD COLORREF;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

constexpr WORD LOWORD(std::uintptr_t value) {
    return static_cast<WORD>(value & 0xFFFF);
}
constexpr WORD HIWORD(std::uintptr_t value) {
    return static_cast<WORD>((value >> 16) & 0xFFFF);
}
constexpr BYTE LOBYTE(std::uintptr_t value) {
    return static_cast<BYTE>(value & 0xFF);
}
constexpr BYTE HIBYTE(std::uintptr_t value) {
    return static_cast<BYTE>((value >> 8) & 0xFF);
}
constexpr DWORD MAKELONG(WORD low, WORD high) {
    return static_cast<DWORD>(low) | (static_cast<DWORD>(high) << 16);
}
constexpr LPARAM MAKELPARAM(WORD low, WORD high) {
    return static_cast<LPARAM>(MAKELONG(low, high));
}
constexpr WPARAM MAKEWPARAM(WORD low, WORD high) {
    return static_cast<WPARAM>(MAKELONG(low, high));
}
// Signed coordinates packed in an LPARAM (mouse positions can be negative under capture).
constexpr int GET_X_LPARAM(LPARAM value) {
    return static_cast<short>(LOWORD(static_cast<std::uintptr_t>(value)));
}
constexpr int GET_Y_LPARAM(LPARAM value) {
    return static_cast<short>(HIWORD(static_cast<std::uintptr_t>(value)));
}

// Colour references are 0x00BBGGRR.
constexpr COLORREF RGB(BYTE red, BYTE green, BYTE blue) {
    return static_cast<COLORREF>(red) | (static_cast<COLORREF>(green) << 8) |
           (static_cast<COLORREF>(blue) << 16);
}
constexpr BYTE GetRValue(COLORREF color) {
    return static_cast<BYTE>(color & 0xFF);
}
constexpr BYTE GetGValue(COLORREF color) {
    return static_cast<BYTE>((color >> 8) & 0xFF);
}
constexpr BYTE GetBValue(COLORREF color) {
    return static_cast<BYTE>((color >> 16) & 0xFF);
}

struct TPoint {
    int X = 0;
    int Y = 0;
    friend constexpr bool operator==(const TPoint&, const TPoint&) = default;
};

struct TSize {
    int cx = 0;
    int cy = 0;
    friend constexpr bool operator==(const TSize&, const TSize&) = default;
};

// Right and Bottom are exclusive: a rectangle (0, 0, 10, 10) covers pixels 0 to 9.
struct TRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;

    constexpr TRect() = default;
    // Spelled out, so that TRect(l, t, r, b) compiles with clang 14 too, which lacks parenthesised
    // aggregate initialisation.
    constexpr TRect(int left, int top, int right, int bottom)
        : Left(left), Top(top), Right(right), Bottom(bottom) {}

    constexpr int Width() const { return Right - Left; }
    constexpr int Height() const { return Bottom - Top; }
    constexpr TPoint TopLeft() const { return {Left, Top}; }
    constexpr TPoint BottomRight() const { return {Right, Bottom}; }
    friend constexpr bool operator==(const TRect&, const TRect&) = default;
};

using POINT = TPoint;
using RECT = TRect;
using SIZE = TSize;

constexpr TPoint Point(int x, int y) {
    return {x, y};
}
constexpr TRect Rect(int left, int top, int right, int bottom) {
    return {left, top, right, bottom};
}
constexpr TRect Bounds(int left, int top, int width, int height) {
    return {left, top, left + width, top + height};
}

constexpr bool IsRectEmpty(const TRect& rect) {
    return rect.Right <= rect.Left || rect.Bottom <= rect.Top;
}
constexpr bool EqualRect(const TRect& a, const TRect& b) {
    return a == b;
}
constexpr bool PtInRect(const TRect& rect, const TPoint& point) {
    return point.X >= rect.Left && point.X < rect.Right && point.Y >= rect.Top && point.Y < rect.Bottom;
}

// Stores the overlap of a and b in destination and returns true when it is not empty;
// an empty overlap leaves destination all zeros.
constexpr bool IntersectRect(TRect& destination, const TRect& a, const TRect& b) {
    TRect overlap{std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
                  std::min(a.Bottom, b.Bottom)};
    destination = IsRectEmpty(overlap) ? TRect{} : overlap;
    return !IsRectEmpty(overlap);
}

// The smallest rectangle holding both; empty rectangles are ignored.
constexpr bool UnionRect(TRect& destination, const TRect& a, const TRect& b) {
    if (IsRectEmpty(a))
        destination = IsRectEmpty(b) ? TRect{} : b;
    else if (IsRectEmpty(b))
        destination = a;
    else
        destination = {std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right),
                       std::max(a.Bottom, b.Bottom)};
    return !IsRectEmpty(destination);
}

constexpr bool OffsetRect(TRect& rect, int dx, int dy) {
    rect.Left += dx;
    rect.Right += dx;
    rect.Top += dy;
    rect.Bottom += dy;
    return true;
}

constexpr bool InflateRect(TRect& rect, int dx, int dy) {
    rect.Left -= dx;
    rect.Right += dx;
    rect.Top -= dy;
    rect.Bottom += dy;
    return true;
}

constexpr bool SetRect(TRect& rect, int left, int top, int right, int bottom) {
    rect = {left, top, right, bottom};
    return true;
}

constexpr bool SetRectEmpty(TRect& rect) {
    rect = {};
    return true;
}

// MulDiv rounds half away from zero and answers -1 on a zero divisor, as Windows does.
constexpr int MulDiv(int number, int numerator, int denominator) {
    if (denominator == 0) return -1;
    long long product = static_cast<long long>(number) * numerator;
    long long half = (denominator < 0 ? -denominator : denominator) / 2;
    bool negative = (product < 0) != (denominator < 0);
    long long magnitude = (product < 0 ? -product : product) + half;
    long long result = magnitude / (denominator < 0 ? -static_cast<long long>(denominator) : denominator);
    return static_cast<int>(negative ? -result : result);
}
