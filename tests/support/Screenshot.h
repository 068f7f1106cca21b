// Pictures of shown windows saved as PNG into the build's screenshots folder, for a person to
// look at. Each window keeps its own image, so the picture is composed: every child window over
// its parent, and pop-up windows (a calendar, a drop-down) over all of it where they show.
#pragma once

#include "platform/forms/Input.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"

#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>

namespace tavrolink::test {

inline void CopyWindows(TWinControl* window, TWinControl* root, TBitmap* picture) {
    if (!window->GetVisible()) return;
    const TPoint origin = window->ClientToScreen(Point(0, 0));
    const TPoint rootOrigin = root->ClientToScreen(Point(0, 0));
    std::unique_ptr<TBitmap, TObjectFree> shown(new TBitmap);
    Input::Snapshot(window, shown.get());
    picture->GetCanvas()->Draw(origin.X - rootOrigin.X, origin.Y - rootOrigin.Y, shown.get());
    for (int i = 0; i < window->GetControlCount(); ++i)
        if (auto* child = dynamic_cast<TWinControl*>(window->GetControls(i)))
            CopyWindows(child, root, picture);
}

// Saves root's client area with the given pop-up windows over it as folder/name.png.
inline void SaveScreenshot(TWinControl* root, const std::filesystem::path& folder, const std::string& name,
                           std::initializer_list<TWinControl*> popups = {}) {
    std::filesystem::create_directories(folder);
    std::unique_ptr<TBitmap, TObjectFree> picture(new TBitmap);
    picture->SetSize(root->GetClientWidth(), root->GetClientHeight());
    CopyWindows(root, root, picture.get());
    for (TWinControl* popup : popups)
        if (popup) CopyWindows(popup, root, picture.get());
    picture->SaveToFile((folder / (name + ".png")).string());
}

} // namespace tavrolink::test
