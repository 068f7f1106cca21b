// The shaped window: the picture's rows are scanned into runs of pixels that differ from the
// top-left pixel, and their union becomes the form's window region. A run that reaches the
// right edge ends there; any number of runs is taken.
#include "controls/ShapedForm.h"

#include "platform/classes/Properties.h"
#include "platform/forms/WinApi.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"

#include <memory>
#include <vector>

namespace {

// The form's move by its caption: SC_MOVE with the caption hit code.
constexpr WPARAM moveByCaption = 61458;

const TPublished<TqmfShapedForm> shapedFormProperties{
    {"Active", &TqmfShapedForm::GetActive, &TqmfShapedForm::SetActive},
    {"CaptionColor", &TqmfShapedForm::GetCaptionColor, &TqmfShapedForm::SetCaptionColor},
    {"AlwaysMove", &TqmfShapedForm::GetAlwaysMove, &TqmfShapedForm::SetAlwaysMove},
};

// Runs while the base class is being initialised, so a wrong owner raises before the image exists.
// A null owner fails the same cast and raises too.
TCustomForm* OwnerForm(TComponent* owner) {
    auto* form = dynamic_cast<TCustomForm*>(owner);
    if (!form) throw EInvalidCast("Invalid class typecast");
    return form;
}

} // namespace

TqmfShapedForm::TqmfShapedForm(TComponent* owner)
    : TImage(OwnerForm(owner)), form_(static_cast<TCustomForm*>(owner)),
      savedBorderStyle_(form_->GetBorderStyle()) {
    SetControlStyle(GetControlStyle() + csReplicatable);
    SetBounds(GetLeft(), GetTop(), 105, 105);
    SetAutoSize(true);
}

// In the form designer the value is only stored, so the form being designed keeps its border and
// rectangle.
void TqmfShapedForm::SetActive(bool value) {
    active_ = value;
    if (GetComponentState().Contains(csDesigning)) return;
    if (value)
        BuildRegion();
    else
        RestoreRegion();
}

void TqmfShapedForm::SetCaptionColor(TColor value) {
    captionColor_ = value;
}

void TqmfShapedForm::SetAlwaysMove(bool value) {
    alwaysMove_ = value;
}

void TqmfShapedForm::BuildRegion() {
    // A second activation must not save again: the form is borderless by then, and bsNone would
    // replace the style to give back.
    if (!shaped_) {
        savedBorderStyle_ = form_->GetBorderStyle();
        shaped_ = true;
    }
    TGraphic* graphic = GetPicture()->GetGraphic();
    if (!graphic || graphic->GetWidth() <= 0 || graphic->GetHeight() <= 0) return;
    // A window region is measured from the window's corner, not the client area's. Without a
    // border the two corners coincide, so client offsets can be used directly.
    form_->SetBorderStyle(bsNone);

    int offsetX = GetLeft(), offsetY = GetTop();
    // Adds up the positions of the containers between image and form: an image at (10, 5) on a
    // panel at (20, 30) gets the offset (30, 35).
    for (TWinControl* parent = GetParent(); parent && parent != form_; parent = parent->GetParent()) {
        offsetX += parent->GetLeft();
        offsetY += parent->GetTop();
    }
    std::unique_ptr<TBitmap, TObjectFree> picture(new TBitmap);
    if (auto* bitmap = dynamic_cast<TBitmap*>(graphic)) {
        picture->Assign(bitmap);
    } else {
        // Other kinds of graphic are drawn onto a bitmap first, because the scan needs pixels to
        // read.
        picture->SetSize(graphic->GetWidth(), graphic->GetHeight());
        picture->GetCanvas()->Draw(0, 0, graphic);
    }
    TCanvas* canvas = picture->GetCanvas();
    const int width = picture->GetWidth(), height = picture->GetHeight();
    const TColor reference = canvas->GetPixels(0, 0);
    std::vector<TPoint> points;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width;) {
            if (canvas->GetPixels(x, y) == reference) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < width && canvas->GetPixels(x, y) != reference)
                ++x;
            // The right and bottom edges are exclusive. If pixels 3 to 6 of a row differ, start is
            // 3 and x stops at 7, which gives a rectangle 4 wide and 1 high.
            const int left = start + offsetX, right = x + offsetX, top = y + offsetY;
            points.insert(points.end(),
                          {Point(left, top), Point(right, top), Point(right, top + 1), Point(left, top + 1)});
        }
    }
    if (points.empty()) return; // nothing but the reference colour: the whole rectangle shows
    // Four corners were added per run, so the polygon count is a quarter of the points and each
    // polygon has 4.
    const std::vector<int> counts(points.size() / 4, 4);
    HRGN region =
        CreatePolyPolygonRgn(points.data(), counts.data(), static_cast<int>(counts.size()), WINDING);
    // After a successful call the system owns the region, so it must not be deleted here.
    SetWindowRgn(form_->GetHandle(), region, true);
}

void TqmfShapedForm::RestoreRegion() {
    SetWindowRgn(form_->GetHandle(), CreateRectRgn(0, 0, form_->GetWidth(), form_->GetHeight()), true);
    form_->SetBorderStyle(savedBorderStyle_);
    // Lets the next activation save the border style the form has at that time.
    shaped_ = false;
}

// The picture is drawn again at its displayed size, so a stretched or centred image is tested by
// the colour the user sees under the pointer.
TColor TqmfShapedForm::PixelAt(int x, int y) const {
    TGraphic* graphic = GetPicture()->GetGraphic();
    const TRect shown = DestRect();
    if (!graphic || !PtInRect(shown, Point(x, y))) return clNone;
    std::unique_ptr<TBitmap, TObjectFree> picture(new TBitmap);
    picture->SetSize(shown.Width(), shown.Height());
    picture->GetCanvas()->StretchDraw(Rect(0, 0, shown.Width(), shown.Height()), graphic);
    return picture->GetCanvas()->GetPixels(x - shown.Left, y - shown.Top);
}

void TqmfShapedForm::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    TImage::MouseDown(button, shift, x, y);
    if (button != mbLeft || !active_) return;
    // A system colour has to be resolved to RGB before it can equal a pixel.
    if (!alwaysMove_ && PixelAt(x, y) != static_cast<TColor>(ColorToRGB(captionColor_))) return;
    // The press has captured the mouse for the image; the capture must be released before the
    // system's move loop can follow the pointer.
    ReleaseCapture();
    form_->Perform(WM_SYSCOMMAND, moveByCaption, 0);
}
