// Small routines shared by the supporting controls: integer minimum and maximum, the two
// application cursors, drawing helpers for transparent and disabled controls, window and
// rectangle helpers, text shortening, command-line tokens, word scanning, replace-all and a
// reversible XOR text encoding written as hexadecimal.
#pragma once

#include "platform/forms/Messages.h"
#include "platform/graphics/Colors.h"
#include "platform/rtl/Sets.h"
#include "platform/rtl/Types.h"

#include <string>
#include <string_view>

class TBitmap;
class TCanvas;
class TControl;
class TCustomImageList;

// Screen cursor ids of the hand and drag cursors ("QM_HANDCUR", "QM_DRAGCUR").
constexpr int crHand = 14000;
constexpr int crDragHand = 14001;
// Puts the two cursors into the screen's cursor table; resources that are not registered are
// skipped. The program calls it once its resources are registered.
void LoadUtilityCursors();

// True when the short date format of the system settings holds a four-digit year; set when the
// module initialises.
extern bool FourDigitYear;

// A word delimiter set: any 8-bit characters.
using TCharSet = TSysCharSet;

int IntMax(int a, int b);
int IntMin(int a, int b);
int GetRectWidth(const TRect& rect);
int GetRectHeight(const TRect& rect);

// Copies what lies behind a windowed control (its parent's pixels under its bounds) onto canvas.
void PaintParentBackground(TControl* control, TCanvas* canvas);
// A new bitmap (the caller frees it) with the glyph's figure drawn embossed: the figure is every
// pixel that is not transparentColor, drawn 1 pixel right and down in highlightColor (when
// drawHighlight) and then in place in shadowColor, on backColor.
TBitmap* CreateEmbossedBitmap(TBitmap* glyph, TColor transparentColor, TColor backColor, bool drawHighlight,
                              TColor shadowColor, TColor highlightColor);
TBitmap* CreateDisabledGlyph(TBitmap* glyph, TColor transparentColor);
// Draws image index of images embossed at (x, y): its dark pixels in shadowColor, and with
// drawHighlight first once more at (x + 1, y + 1) in highlightColor.
void DrawDisabledImage(TCustomImageList* images, TCanvas* canvas, int x, int y, int index, bool drawHighlight,
                       TColor highlightColor, TColor shadowColor);

// Removes one pending message of that number for the window; a quit request removed is posted again.
void DiscardPendingMessage(HWND window, UINT message);
// Moves the rectangle inside the primary screen (right and bottom edges first, then left and top).
void FitRectToScreen(TRect& rect);
// Centres the window on the primary screen without resizing it.
void CenterWindowOnScreen(HWND window);
// True when one of the program's windows is active.
bool IsThreadWindowActive();

// The text, cut and followed by "..." until it fits maxWidth on the canvas.
std::string ShortenTextToWidth(const std::string& text, TCanvas* canvas, int maxWidth);

// Command-line tokens: blanks and control characters separate them, double quotes enclose
// blanks. A token holds at most 256 characters; the rest of a longer one is skipped.
constexpr int MaxCommandTokenLength = 256;
std::string ParseCommandToken(std::string_view text, std::size_t& position);
int CountCommandTokens(std::string_view text);
std::string GetCommandToken(std::string_view text, int index);
// program = token 0; parameters = the other tokens joined by blanks, quoted when they hold one.
void SplitCommandLine(std::string_view text, std::string& program, std::string& parameters);
// A zero-terminated copy the caller frees with delete[].
char* NewCString(std::string_view text);
std::string AssignText(std::string_view text);

// Case-sensitive; inserted text is never searched again; an empty oldText changes nothing.
std::string ReplaceAllText(std::string_view text, std::string_view oldText, std::string_view newText);
// Words are maximal runs of characters outside delimiters; word numbers count from 1.
int CountWords(std::string_view text, const TCharSet& delimiters);
int FindWordStart(int number, std::string_view text, const TCharSet& delimiters);
std::string GetWordAt(int number, std::string_view text, const TCharSet& delimiters);
// The text from position (from 1) up to the next delimiter; position moves just past it (or to
// the length + 1).
std::string ScanToDelimiter(std::string_view text, int& position, const TCharSet& delimiters);

// Each character XORed with the key (repeated), written as two lower-case hexadecimal digits.
std::string XorHexEncode(std::string_view key, std::string_view text);
// The reverse; a pair that is not hexadecimal counts as a blank's code, an odd last digit is ignored.
std::string XorHexDecode(std::string_view key, std::string_view text);
