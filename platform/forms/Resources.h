// Resources compiled into the program: named bitmaps, cursors and icons (PNG or XPM bytes, made
// by us and kept in resources/) and the string table by id. A resources library generated with
// tavrolink_resources() (Resources.cmake) registers them at start-up; the loaders find them by
// the names the subsystems use, ignoring case as resource names do.
#pragma once

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Types.h"

#include <string>

class TBitmap;
class TIcon;

TL_EXCEPTION(EResNotFound, Exception);

enum TResourceKind { rkBitmap, rkCursor, rkIcon };

// The module handle the class library passes to resource calls; there is only this program.
extern HINSTANCE HInstance;

// Registers (or replaces) a resource; a cursor carries its hot spot.
void RegisterResource(TResourceKind kind, const std::string& name, std::string bytes, int hotX = 0,
                      int hotY = 0);
void RegisterStringResource(int id, std::string text);
bool HasResource(TResourceKind kind, const std::string& name);

// Raise EResNotFound "Resource %s not found" when there is no such resource.
void LoadBitmapResource(TBitmap& bitmap, const std::string& name);
void LoadIconResource(TIcon& icon, const std::string& name);
// A cursor handle (for Screen->SetCursors, which adopts it); nullptr when there is none.
HCURSOR LoadCursor(HINSTANCE instance, const std::string& name);
// The string of the table; "" when the id has none (as the class library's LoadStr).
std::string LoadStr(int id);
