// Screenshots for a person to look at: a window with its child windows (each keeps its own
// picture) composed into one PNG in a folder of the build, pop-up windows (a calendar, a
// drop-down) over all of it where they show.
#pragma once

#include "platform/forms/Controls.h"
#include "platform/forms/Input.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Colors.h"

#include <filesystem>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <string>

namespace tavrolink::test {

// Draws window's picture and those of its visible child windows, each over its parent, into
// picture at their places relative to root.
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

// Saves picture as folder/name.png and reads the file back: throws unless it holds that picture,
// pixel for pixel. Answers the file's path.
inline std::string SavePicture(TBitmap* picture, const std::string& folder, const std::string& name) {
    std::filesystem::create_directories(folder);
    const std::string path = (std::filesystem::path(folder) / (name + ".png")).string();
    picture->SaveToFile(path);
    std::unique_ptr<TBitmap, TObjectFree> saved(new TBitmap);
    saved->LoadFromFile(path);
    bool same = saved->GetWidth() == picture->GetWidth() && saved->GetHeight() == picture->GetHeight() &&
                picture->GetWidth() > 0 && picture->GetHeight() > 0;
    for (int y = 0; same && y < picture->GetHeight(); ++y)
        for (int x = 0; same && x < picture->GetWidth(); ++x)
            same = ColorToRGB(saved->GetCanvas()->GetPixels(x, y)) ==
                   ColorToRGB(picture->GetCanvas()->GetPixels(x, y));
    if (!same) throw std::runtime_error(path + " does not hold the picture saved");
    return path;
}

// Saves root's client area, with the given pop-up windows over it, as folder/name.png (checked
// as SavePicture does); answers the file's path.
inline std::string SaveScreenshot(TWinControl* root, const std::string& folder, const std::string& name,
                                  std::initializer_list<TWinControl*> popups = {}) {
    std::unique_ptr<TBitmap, TObjectFree> picture(new TBitmap);
    picture->SetSize(root->GetClientWidth(), root->GetClientHeight());
    CopyWindows(root, root, picture.get());
    for (TWinControl* popup : popups)
        if (popup) CopyWindows(popup, root, picture.get());
    return SavePicture(picture.get(), folder, name);
}

// A saved screenshot read back from its file, to assert on what it holds.
class SavedScreenshot {
public:
    explicit SavedScreenshot(const std::string& path) : picture_(new TBitmap) {
        picture_->LoadFromFile(path);
    }
    int Width() const { return picture_->GetWidth(); }
    int Height() const { return picture_->GetHeight(); }
    TColor Pixel(int x, int y) const { return picture_->GetCanvas()->GetPixels(x, y); }
    // The pixel at a point of control's client area (root being the screenshot's window).
    TColor Pixel(TWinControl* root, TControl* control, TPoint point) const {
        const TPoint screen = control->ClientToScreen(point);
        const TPoint origin = root->ClientToScreen(Point(0, 0));
        return Pixel(screen.X - origin.X, screen.Y - origin.Y);
    }
    // How many pixels of the rectangle (in the picture) have the colour, or with other, do not.
    int Count(const TRect& rect, TColor color, bool other = false) const {
        int count = 0;
        for (int y = rect.Top; y < rect.Bottom; ++y)
            for (int x = rect.Left; x < rect.Right; ++x)
                if ((Pixel(x, y) == color) != other) ++count;
        return count;
    }

private:
    std::unique_ptr<TBitmap, TObjectFree> picture_;
};

} // namespace tavrolink::test
