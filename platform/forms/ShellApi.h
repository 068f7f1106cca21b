// Files dropped from the desktop or a file manager: a window registered with DragAcceptFiles
// receives WM_DROPFILES with a drop handle in WParam, asks the names with DragQueryFile and
// lets the handle go with DragFinish. Only local files are dropped; other links are ignored.
#pragma once

#include "platform/forms/Messages.h"

#include <string>

struct TDropFiles;
using HDROP = TDropFiles*;

// Registers (or unregisters) the window as a target of file drops.
void DragAcceptFiles(HWND window, bool accept);
// With index DragQueryCount, the number of names; otherwise puts the name at index (whole,
// however long) into name and answers its length, 0 for an index out of range.
constexpr UINT DragQueryCount = 0xFFFFFFFF;
UINT DragQueryFile(HDROP drop, UINT index, std::string* name);
// The client point of the window where the files were dropped.
bool DragQueryPoint(HDROP drop, TPoint& point);
// Frees the drop handle.
void DragFinish(HDROP drop);
