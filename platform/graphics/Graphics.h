// The graphics layer in one include: colours, the Windows graphics calls, fonts, pens, brushes,
// canvases and pictures.
#pragma once

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Colors.h"
#include "platform/graphics/Gdi.h"
#include "platform/graphics/GraphicsObjects.h"
