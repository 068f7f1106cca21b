// Image lists keep each image as colour pixels plus a transparency mask, so that masked adds,
// normal, blended, mask-only and disabled drawing all come from the same data. The drag image
// is a frameless top-level window that ignores input and follows DragMove.
#include "platform/graphics/ImgList.h"

#include "platform/graphics/CanvasImpl.h"
#include "platform/graphics/QtSupport.h"

#include <QBitmap>
#include <QLabel>
#include <QPixmap>
#include <algorithm>
#include <iterator>

// Cuts bitmaps into fixed-size images, stores them in index order and paints them onto canvases or
// into a drag window. Adding, inserting and replacing run through the two cutting helpers, which
// turn a strip into entries; drawing reads those entries back pixel by pixel into a layer that is
// painted in one call. Edits end in Change, which tells the registered links and then OnChange, or
// waits for the outermost EndUpdate. For dragging, SetDragImage picks the image, BeginDrag builds
// the window, and the move, show and hide calls work until EndDrag.
struct TImageListEntry {
    QImage colors;           // RGB32, width x height
    std::vector<bool> clear; // true where the image is transparent
};

struct TImageListImpl {
    std::vector<TImageListEntry> entries;
};

namespace {

using Entry = TImageListEntry;

// Cuts the cell whose left edge is at x out of a strip, with its pixels opaque until the caller
// fills in the mask.
Entry MakeEntry(const QImage& colors, int x, int width, int height) {
    Entry entry;
    entry.colors = QImage(width, height, QImage::Format_RGB32);
    // A new QImage holds undefined pixels, and the strip may not cover the cell: a 20 pixel wide
    // strip in a 32 pixel list leaves 12 columns that must be black.
    entry.colors.fill(Qt::black);
    QPainter painter(&entry.colors);
    // Source mode copies the pixels as they are instead of blending them over the black fill.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QPoint(0, 0), colors, QRect(x, 0, width, height));
    // The painter must let go of the image before the entry is returned.
    painter.end();
    entry.clear.assign(static_cast<std::size_t>(width * height), false);
    return entry;
}

// The mask is stored row by row, so in a 16 pixel wide image (3, 2) is element 35. The caller
// keeps x and y inside the image.
bool IsClear(const Entry& entry, int x, int y) {
    return entry.clear[static_cast<std::size_t>(y * entry.colors.width() + x)];
}

// Mixes each channel in whole numbers: 200 and 100 with 25 percent of b give (200 * 75 + 100 * 25)
// / 100 = 175.
QRgb Blend(QRgb a, QRgb b, int percentOfB) {
    auto mix = [&](int ca, int cb) { return (ca * (100 - percentOfB) + cb * percentOfB) / 100; };
    return qRgb(mix(qRed(a), qRed(b)), mix(qGreen(a), qGreen(b)), mix(qBlue(a), qBlue(b)));
}

// Writing a new Width or Height by name empties the list just as the direct setters do, so the
// size has to be set before images are added.
const TPublished<TCustomImageList> imageListProperties{
    {"AllocBy", &TCustomImageList::GetAllocBy, &TCustomImageList::SetAllocBy},
    {"BkColor", &TCustomImageList::GetBkColor, &TCustomImageList::SetBkColor},
    {"BlendColor", &TCustomImageList::GetBlendColor, &TCustomImageList::SetBlendColor},
    {"DrawingStyle", &TCustomImageList::GetDrawingStyle, &TCustomImageList::SetDrawingStyle},
    {"Height", &TCustomImageList::GetHeight, &TCustomImageList::SetHeight},
    {"ImageType", &TCustomImageList::GetImageType, &TCustomImageList::SetImageType},
    {"Masked", &TCustomImageList::GetMasked, &TCustomImageList::SetMasked},
    {"Width", &TCustomImageList::GetWidth, &TCustomImageList::SetWidth},
};

} // namespace

const TEnumInfo& EnumInfoOf(TDrawingStyle) {
    static const TEnumInfo info("TDrawingStyle", {"dsFocus", "dsSelected", "dsNormal", "dsTransparent"});
    return info;
}

const TEnumInfo& EnumInfoOf(TImageType) {
    static const TEnumInfo info("TImageType", {"itImage", "itMask"});
    return info;
}

// ---- TChangeLink

TChangeLink::~TChangeLink() {
    // Without this the list would keep a pointer to a destroyed link and call it on the next
    // change.
    if (sender_) sender_->UnRegisterChanges(this);
}

void TChangeLink::Change() {
    // Handlers receive the image list as the sender, not the link.
    if (OnChange) OnChange(sender_);
}

// ---- TCustomImageList

TCustomImageList::TCustomImageList(TComponent* owner)
    : TComponent(owner), d(std::make_unique<TImageListImpl>()) {}

TCustomImageList::TCustomImageList(int width, int height, TComponent* owner) : TCustomImageList(owner) {
    // At least 1, because cutting a strip divides by the width.
    width_ = std::max(1, width);
    height_ = std::max(1, height);
}

// The links are not owned and may live longer than the list; clearing their sender keeps their
// destructors from calling back into it.
TCustomImageList::~TCustomImageList() {
    for (TChangeLink* link : links_)
        link->SetSender(nullptr);
}

// Copies settings and images together, without the size setters that would clear the list, and
// notifies once. The target keeps its own links and OnChange.
void TCustomImageList::Assign(TPersistent* source) {
    if (auto* list = dynamic_cast<TCustomImageList*>(source)) {
        if (list == this) return;
        width_ = list->width_;
        height_ = list->height_;
        bkColor_ = list->bkColor_;
        blendColor_ = list->blendColor_;
        drawingStyle_ = list->drawingStyle_;
        imageType_ = list->imageType_;
        masked_ = list->masked_;
        allocBy_ = list->allocBy_;
        d->entries = list->d->entries;
        Change();
        return;
    }
    TComponent::Assign(source);
}

void TCustomImageList::SetWidth(int width) {
    width = std::max(1, width);
    if (width_ == width) return;
    width_ = width;
    // The stored pixels and masks fit the old size only, and IsClear computes its position from
    // the width, so the images are dropped. Setting the size it already has keeps them.
    d->entries.clear();
    Change();
}

void TCustomImageList::SetHeight(int height) {
    height = std::max(1, height);
    if (height_ == height) return;
    height_ = height;
    // Dropped for the same reason as on a change of width.
    d->entries.clear();
    Change();
}

int TCustomImageList::GetCount() const {
    return static_cast<int>(d->entries.size());
}

void TCustomImageList::SetBkColor(TColor color) {
    if (bkColor_ == color) return;
    bkColor_ = color;
    Change();
}

void TCustomImageList::SetBlendColor(TColor color) {
    if (blendColor_ == color) return;
    blendColor_ = color;
    Change();
}

void TCustomImageList::SetDrawingStyle(TDrawingStyle style) {
    if (drawingStyle_ == style) return;
    drawingStyle_ = style;
    Change();
}

void TCustomImageList::SetImageType(TImageType type) {
    if (imageType_ == type) return;
    imageType_ = type;
    Change();
}

// The stored masks stay, so switching back brings the transparency back. While it is off, Add and
// Insert do not read the mask bitmap they are given.
void TCustomImageList::SetMasked(bool masked) {
    if (masked_ == masked) return;
    masked_ = masked;
    Change();
}

// The end position is allowed only for inserting: with three images Insert takes 0 to 3, while
// Replace, Delete and Move take 0 to 2.
void TCustomImageList::CheckIndex(int index, bool allowEnd) const {
    if (index < 0 || index > GetCount() || (index == GetCount() && !allowEnd))
        throw EInvalidOperation("Invalid ImageList Index");
}

namespace {

// The images cut from a strip, left to right; a strip narrower than the list still gives one.
std::vector<Entry> CutImages(TBitmap* image, TBitmap* mask, int width, int height, bool masked) {
    std::vector<Entry> entries;
    // An empty result means there was nothing to cut: Add then returns -1 and Replace leaves the
    // old image in place.
    if (!image || image->GetEmpty()) return entries;
    const QImage& colors = QtSupport::BitmapImage(*image);
    const QImage* maskImage = mask && !mask->GetEmpty() && masked ? &QtSupport::BitmapImage(*mask) : nullptr;
    // Whole cells only: a strip of 50 pixels in a list 16 wide gives 3 images and the last 2
    // columns are left out.
    const int count = std::max(1, colors.width() / width);
    for (int i = 0; i < count; ++i) {
        Entry entry = MakeEntry(colors, i * width, width, height);
        if (maskImage) {
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) {
                    // The mask is laid out like the strip, so image i reads it from column i *
                    // width on. A mask pixel other than black means transparent; a place outside
                    // the mask bitmap counts as opaque.
                    const QPoint at(i * width + x, y);
                    const bool clear =
                        maskImage->rect().contains(at) && (maskImage->pixel(at) & 0xFFFFFF) != 0;
                    entry.clear[static_cast<std::size_t>(y * width + x)] = clear;
                }
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

// Like CutImages, but the mask comes from a key colour in the image itself.
std::vector<Entry> CutMasked(TBitmap* image, TColor maskColor, int width, int height) {
    std::vector<Entry> entries;
    if (!image || image->GetEmpty()) return entries;
    const QImage& colors = QtSupport::BitmapImage(*image);
    // clDefault takes the key from the bottom left pixel of the whole strip, so the images cut
    // from it share one key. The top byte is masked off because only red, green and blue are
    // compared.
    const QRgb key = maskColor == clDefault ? colors.pixel(0, colors.height() - 1) & 0xFFFFFF
                                            : ColorRefToRgb(ColorToRGB(maskColor)) & 0xFFFFFF;
    const int count = std::max(1, colors.width() / width);
    for (int i = 0; i < count; ++i) {
        Entry entry = MakeEntry(colors, i * width, width, height);
        for (int y = 0; y < height; ++y) {
            // The entry is RGB32, one 32-bit value per pixel, which is what lets the line be read
            // and written as QRgb.
            auto* line = reinterpret_cast<QRgb*>(entry.colors.scanLine(y));
            for (int x = 0; x < width; ++x) {
                if ((line[x] & 0xFFFFFF) != key) continue;
                entry.clear[static_cast<std::size_t>(y * width + x)] = true;
                line[x] = qRgb(0, 0, 0); // masked pixels are kept black, as the system does
            }
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

} // namespace

// Appends the images and returns the index of the first. With nothing to add it returns -1 and
// reports no change.
int TCustomImageList::AddEntries(std::vector<TImageListEntry> entries) {
    if (entries.empty()) return -1;
    const int first = GetCount();
    d->entries.insert(d->entries.end(), std::make_move_iterator(entries.begin()),
                      std::make_move_iterator(entries.end()));
    Change();
    return first;
}

int TCustomImageList::Add(TBitmap* image, TBitmap* mask) {
    return AddEntries(CutImages(image, mask, width_, height_, masked_));
}

int TCustomImageList::AddMasked(TBitmap* image, TColor maskColor) {
    return AddEntries(CutMasked(image, maskColor, width_, height_));
}

// A strip of several images goes in as a block, in its own order, and the images from index on
// move back by that many.
void TCustomImageList::Insert(int index, TBitmap* image, TBitmap* mask) {
    CheckIndex(index, true);
    auto entries = CutImages(image, mask, width_, height_, masked_);
    d->entries.insert(d->entries.begin() + index, std::make_move_iterator(entries.begin()),
                      std::make_move_iterator(entries.end()));
    Change();
}

void TCustomImageList::Replace(int index, TBitmap* image, TBitmap* mask) {
    CheckIndex(index);
    auto entries = CutImages(image, mask, width_, height_, masked_);
    if (entries.empty()) return;
    // Only the first image of a strip is used, so the count stays the same.
    d->entries[static_cast<std::size_t>(index)] = std::move(entries.front());
    Change();
}

void TCustomImageList::Delete(int index) {
    // An index of -1 stands for the whole list and must be caught before CheckIndex, which would
    // throw on it.
    if (index == -1) {
        Clear();
        return;
    }
    CheckIndex(index);
    d->entries.erase(d->entries.begin() + index);
    Change();
}

void TCustomImageList::Clear() {
    d->entries.clear();
    Change();
}

// newIndex is the place the image has afterwards: moving 0 to 2 in A B C D first leaves B C D and
// then gives B C A D. The last index works too, because after the removal it is the end of the
// list.
void TCustomImageList::Move(int currentIndex, int newIndex) {
    CheckIndex(currentIndex);
    CheckIndex(newIndex);
    if (currentIndex == newIndex) return;
    Entry entry = std::move(d->entries[static_cast<std::size_t>(currentIndex)]);
    d->entries.erase(d->entries.begin() + currentIndex);
    d->entries.insert(d->entries.begin() + newIndex, std::move(entry));
    Change();
}

void TCustomImageList::Draw(TCanvas* canvas, int x, int y, int index, bool enabled) {
    Draw(canvas, x, y, index, drawingStyle_, imageType_, enabled);
}

void TCustomImageList::Draw(TCanvas* canvas, int x, int y, int index, TDrawingStyle style, TImageType type,
                            bool enabled) {
    // A bad index draws nothing, unlike the editing methods, which throw.
    if (!canvas || index < 0 || index >= GetCount()) return;
    const Entry& entry = d->entries[static_cast<std::size_t>(index)];
    TCanvasImpl& target = CanvasImpl(*canvas->GetHandle());
    if (target.DeviceBounds().isEmpty()) return;
    // The image is put together here and painted in one call. Pixels left at 0 are fully
    // transparent, so the canvas shows through them.
    QImage layer(width_, height_, QImage::Format_ARGB32);
    layer.fill(0);
    // Clear pixels are filled only if the list is masked, has a background colour and is not drawn
    // as dsTransparent.
    const bool paintBackground = masked_ && bkColor_ != clNone && style != dsTransparent;
    const QRgb background = target.DeviceRgb(ColorToRGB(bkColor_));
    const QRgb blend = target.DeviceRgb(ColorToRGB(blendColor_ == clNone ? clHighlight : blendColor_));
    // Selected images are mixed half and half with the blend colour, focused ones a quarter; the
    // other styles keep their own colours.
    const int blendPercent = style == dsSelected ? 50 : style == dsFocus ? 25 : 0;
    // Disabled drawing returns from this branch, so style and type have no effect on it. White
    // pixels count as outside the shape, like clear ones.
    if (!enabled) {
        // Embossed: the dark shape once in the highlight colour one pixel right and down,
        // then in the shadow colour in place.
        const QRgb highlight = target.DeviceRgb(ColorToRGB(clBtnHighlight));
        const QRgb shadow = target.DeviceRgb(ColorToRGB(clBtnShadow));
        // One pixel larger each way, to hold the highlight that is shifted right and down.
        QImage embossed(width_ + 1, height_ + 1, QImage::Format_ARGB32);
        embossed.fill(0);
        // The highlight pass must be finished before the shadow pass begins. For shape pixels at
        // (0, 0) and (1, 1), the first pass puts highlight on (1, 1) and the second covers it with
        // shadow; in a single pass, later highlights would overwrite shadows.
        for (int pass = 0; pass < 2; ++pass)
            for (int py = 0; py < height_; ++py)
                for (int px = 0; px < width_; ++px) {
                    if (IsClear(entry, px, py) || (entry.colors.pixel(px, py) & 0xFFFFFF) == 0xFFFFFF)
                        continue;
                    if (pass == 0)
                        embossed.setPixel(px + 1, py + 1, highlight);
                    else
                        embossed.setPixel(px, py, shadow);
                }
        target.Painter().drawImage(target.ToDevice(x, y), embossed);
        return;
    }
    for (int py = 0; py < height_; ++py)
        for (int px = 0; px < width_; ++px) {
            const bool clear = masked_ && IsClear(entry, px, py);
            // The mask is drawn white where the image is clear and black where it is opaque,
            // without blending or background.
            if (type == itMask) {
                layer.setPixel(px, py, clear ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
                continue;
            }
            if (clear) {
                if (paintBackground) layer.setPixel(px, py, background);
                continue;
            }
            QRgb color = target.DeviceRgb(RgbToColorRef(entry.colors.pixel(px, py)));
            if (blendPercent) color = Blend(color, blend, blendPercent);
            layer.setPixel(px, py, color);
        }
    target.Painter().drawImage(target.ToDevice(x, y), layer);
}

// Resizes the caller's bitmap to one image and fills it first, with black if the list has no
// background colour. Drawing as dsTransparent then leaves that fill visible at the clear pixels.
// The bitmap's brush keeps the fill colour.
void TCustomImageList::GetBitmap(int index, TBitmap* image) {
    if (!image || index < 0 || index >= GetCount()) return;
    image->SetSize(width_, height_);
    TCanvas* canvas = image->GetCanvas();
    canvas->GetBrush()->SetColor(bkColor_ == clNone ? clBlack : bkColor_);
    canvas->FillRect(Rect(0, 0, width_, height_));
    Draw(canvas, 0, 0, index, dsTransparent, itImage, true);
}

// Copies the colours first, then overwrites the clear pixels with a key colour that is named as
// the transparent one before the bitmap is assigned to the icon. An unmasked list writes no key
// pixels.
void TCustomImageList::GetIcon(int index, TIcon* image) {
    if (!image || index < 0 || index >= GetCount()) return;
    const Entry& entry = d->entries[static_cast<std::size_t>(index)];
    TBitmap colors;
    // Sized first, so that the pixel writes below fall inside the image.
    colors.SetSize(width_, height_);
    QImage& pixels = QtSupport::BitmapImage(colors);
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x)
            pixels.setPixel(x, y, entry.colors.pixel(x, y));
    // A transparent colour that no pixel of the image uses carries the mask into the icon.
    const QRgb key = qRgb(255, 0, 255);
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x)
            if (masked_ && IsClear(entry, x, y)) pixels.setPixel(x, y, key);
    colors.SetTransparentColor(static_cast<TColor>(RgbToColorRef(key)));
    image->Assign(&colors);
}

void TCustomImageList::RegisterChanges(TChangeLink* link) {
    // A link already in the list is not added again, so it is told once per change.
    if (!link || std::find(links_.begin(), links_.end(), link) != links_.end()) return;
    link->SetSender(this);
    links_.push_back(link);
}

// A link that is not registered here is left alone, sender included. The sender is cleared through
// the iterator before the erase makes that iterator invalid.
void TCustomImageList::UnRegisterChanges(TChangeLink* link) {
    auto it = std::find(links_.begin(), links_.end(), link);
    if (it == links_.end()) return;
    (*it)->SetSender(nullptr);
    links_.erase(it);
}

// Calls nest, and each needs its own EndUpdate. Until the last one, changes are only remembered.
void TCustomImageList::BeginUpdate() {
    ++updateCount_;
}

// Two BeginUpdate calls, two Adds and two EndUpdate calls give one notification, at the second
// EndUpdate; with no change in between there is none. A surplus EndUpdate does nothing.
void TCustomImageList::EndUpdate() {
    if (updateCount_ > 0 && --updateCount_ == 0 && changePending_) {
        // Reset before notifying, so a handler that opens an update of its own starts with nothing
        // pending.
        changePending_ = false;
        Change();
    }
}

void TCustomImageList::Change() {
    if (updateCount_ > 0) {
        changePending_ = true;
        return;
    }
    // A link may unregister itself while being told; walk a copy.
    const auto links = links_;
    // Each link is looked up again before it is called, because an earlier one may have
    // unregistered or destroyed it. Links added meanwhile are not told of this change. OnChange
    // comes after the links.
    for (TChangeLink* link : links)
        if (std::find(links_.begin(), links_.end(), link) != links_.end()) link->Change();
    if (OnChange) OnChange(this);
}

// ---- TDragImageList

struct TDragImageImpl {
    // Holds a window only from BeginDrag to EndDrag. The label has no Qt parent, so this pointer
    // owns it.
    std::unique_ptr<QLabel> window;
};

TDragImageList::TDragImageList(TComponent* owner)
    : TCustomImageList(owner), drag_(std::make_unique<TDragImageImpl>()) {}

TDragImageList::TDragImageList(int width, int height, TComponent* owner)
    : TCustomImageList(width, height, owner), drag_(std::make_unique<TDragImageImpl>()) {}

TDragImageList::~TDragImageList() {
    // Does nothing if no drag is running.
    EndDrag();
}

// Chooses the image and the point within it that stays under the given position. A bad index
// returns false and keeps the former choice.
bool TDragImageList::SetDragImage(int index, int hotSpotX, int hotSpotY) {
    if (index < 0 || index >= GetCount()) return false;
    dragIndex_ = index;
    hotSpot_ = {hotSpotX, hotSpotY};
    return true;
}

bool TDragImageList::BeginDrag(HWND, int x, int y) {
    // Checked again because the list may have shrunk since SetDragImage.
    if (dragIndex_ < 0 || dragIndex_ >= GetCount()) return false;
    // Qt widgets need the application object to exist before they are created.
    QtSupport::EnsureApplication();
    TBitmap image;
    image.SetSize(GetWidth(), GetHeight());
    // Drawn as dsTransparent, the image covers only its opaque pixels and the rest stays fuchsia.
    // This must be the same colour as the 0xFF00FF handed to WithoutColor, or the filling would
    // show around the image.
    image.GetCanvas()->GetBrush()->SetColor(clFuchsia);
    image.GetCanvas()->FillRect(Rect(0, 0, GetWidth(), GetHeight()));
    Draw(image.GetCanvas(), 0, 0, dragIndex_, dsTransparent, itImage, true);
    const QImage pixels = WithoutColor(QtSupport::BitmapImage(image), 0xFF00FF);
    auto window = std::make_unique<QLabel>();
    window->setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowTransparentForInput |
                           Qt::WindowDoesNotAcceptFocus);
    // Showing the window must not take the activation away from the one the drag started in.
    window->setAttribute(Qt::WA_ShowWithoutActivating);
    window->setPixmap(QPixmap::fromImage(pixels));
    window->resize(pixels.size());
    // Shaped to its drawn pixels: a translucent window is drawn black where it is clear by a window system
    // without compositing, and the text on it hollow.
    window->setMask(QBitmap::fromImage(pixels.createAlphaMask()));
    // A window left from a drag that was not ended is destroyed here.
    drag_->window = std::move(window);
    // Set before DragMove, which refuses to work without it. The window is moved before it is
    // shown, so it does not appear at another place first.
    dragging_ = true;
    DragMove(x, y);
    drag_->window->show();
    return true;
}

// With a hot spot of (4, 4), moving to (100, 50) puts the window's corner at (96, 46). It also
// moves while hidden, so ShowDragImage brings it back at the latest position.
bool TDragImageList::DragMove(int x, int y) {
    if (!dragging_) return false;
    position_ = {x, y};
    drag_->window->move(x - hotSpot_.X, y - hotSpot_.Y);
    return true;
}

// Destroys the window. Without a running drag it returns false, so a repeated call has no effect.
bool TDragImageList::EndDrag() {
    if (!dragging_) return false;
    dragging_ = false;
    drag_->window.reset();
    return true;
}

bool TDragImageList::ShowDragImage() {
    if (!dragging_) return false;
    drag_->window->show();
    return true;
}

// Only hides the window; the drag goes on until EndDrag.
bool TDragImageList::HideDragImage() {
    if (!dragging_) return false;
    drag_->window->hide();
    return true;
}

bool TDragImageList::GetDragVisible() const {
    // The flag is tested first because there is no window to ask when no drag is running.
    return dragging_ && drag_->window->isVisible();
}

// Gives the top left corner of the image, not the position passed to DragMove: the hot spot is
// already taken off.
TPoint TDragImageList::GetDragPosition() const {
    return {position_.X - hotSpot_.X, position_.Y - hotSpot_.Y};
}
