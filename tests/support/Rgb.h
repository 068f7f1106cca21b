// Pixels are read as RGB: a colour a test expects, system colours resolved, as a pixel shows it.
#pragma once

#include "platform/graphics/Colors.h"

inline TColor Rgb(TColor color) {
    return static_cast<TColor>(ColorToRGB(color));
}
