// Private bridge between the graphics layer and Qt, for platform .cpp files only (never a public
// header): the one QApplication, and the Qt objects behind canvases, bitmaps, fonts and regions.
#pragma once

#include "platform/graphics/Colors.h"
#include "platform/graphics/Gdi.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPaintDevice>
#include <QRegion>
#include <functional>

class TBitmap;
class TCanvas;
class TFont;

namespace QtSupport {

// Makes sure the QApplication exists (Widgets, so forms can create widgets) and that the fixed
// Liberation Sans fonts are registered and set as the application font. Safe to call any number of times.
void EnsureApplication();
// Runs the handler once when the program starts to end (its main returns or it calls exit on this,
// the GUI thread), before any static object is destroyed and while Qt is whole: Qt's own static
// objects go among the others, so from then on ProgramEnded() is true and nothing calls Qt.
void AtProgramEnd(std::function<void()> handler);
bool ProgramEnded();
// The program's arguments for the QApplication that EnsureApplication makes, which takes Qt's own
// options out of them; both must live as long as the program. Without them it gets the name alone.
void SetArguments(int* argc, char** argv);

// The family every fixed-font layout uses ("Liberation Sans").
const QString& DefaultFontFamily();

QColor ToQColor(TColor color); // system colours resolved through ColorToRGB; clNone is transparent
TColor FromQColor(const QColor& color);

// The font as Qt draws it: pixel size from Height (PixelsPerInch 96), family, style.
QFont ToQFont(const TFont& font);

// The bitmap's pixels (Format_RGB32 or Format_ARGB32_Premultiplied). Call BitmapChanged after
// writing to the image directly so the bitmap's users are told.
QImage& BitmapImage(TBitmap& bitmap);
void BitmapChanged(TBitmap& bitmap);

// Points a canvas at its target. An image target gets the raster operations per pixel
// (NOT-XOR, XOR, inversion, BitBlt codes); a general paint device gets what QPainter can do.
// The canvas must be detached (or destroyed) before its target goes away. Attaching resets
// the clip region and the window origin.
void AttachCanvas(TCanvas& canvas, QImage& image);
void AttachCanvas(TCanvas& canvas, QPaintDevice& device);
void DetachCanvas(TCanvas& canvas);
// The window layer's clip while painting (the update region, device coordinates), under any clip
// the caller selects; nullptr removes it.
void SetCanvasSystemClip(TCanvas& canvas, const QRegion* deviceRegion);
// Ends any QPainter a canvas keeps open on this canvas's target, so the target can be read,
// copied, resized or painted by other code.
void FlushCanvas(TCanvas& canvas);

// Regions: a new region handle owning a copy of the QRegion, and the QRegion of a handle.
HRGN MakeRegion(const QRegion& region);
const QRegion& RegionOf(HRGN region);

} // namespace QtSupport
