// Drawing routines the tree list and the extended in-place editors share: bitmap growth, the
// checkerboard highlight overlay (one pattern brush shared by its users) and transparent bitmaps.
#pragma once

#include "platform/graphics/Gdi.h"

class TBitmap;

// Grows the bitmap to at least width x height; never shrinks it.
void EnsureBitmapSize(TBitmap* bitmap, int width, int height);
// Turns rect into a checkerboard of its own pixels and the highlight colour (the pixels stay where
// the 8 x 8 pattern is white).
void DrawHighlightedRect(HDC dc, const TRect& rect);
// Draws the bitmap at rect's top-left corner over rect's size, its transparent colour replaced by
// brush.
void DrawTransparentBitmap(HDC dc, HBRUSH brush, const TRect& rect, TBitmap* bitmap);

// Module initialisation and finalisation of each user of the checkerboard brush: the brush is
// created by the first and deleted when the last has released it.
void CreateCheckerBrush();
void ReleaseCheckerBrush();
// The shared checkerboard brush (nullptr while nobody uses it): 8 x 8, black where x and y have
// the same parity.
HBRUSH CheckerBrush();
