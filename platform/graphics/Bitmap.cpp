// Bitmaps, icons and pictures over QImage. A bitmap's canvas draws straight on its image (so
// raster operations work on memory bitmaps), files are written beside the old one and renamed
// into place, and a failed load leaves the graphic as it was.
#include "platform/graphics/Bitmap.h"

#include "platform/graphics/CanvasImpl.h"
#include "platform/graphics/QtSupport.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Strings.h"

#include <QBuffer>
#include <algorithm>

namespace {

// Keeps pictures as QImages and moves them between memory, files and canvases. Loading a bitmap or
// icon from a file or stream gathers the bytes and ends in its LoadFromBytes, which decodes them
// before it touches the stored image; saving goes the other way through SaveToBytes. A bitmap
// shares its pixels with its canvas, so its methods flush that canvas before they read or replace
// the pixels. Changes end in Changed, which marks the graphic modified and notifies its listener.
// A picture owns one graphic, creates it through the table of registered factories and passes its
// change notice on.
QImage DecodeImage(const std::string& bytes) {
    QImage image;
    image.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size()));
    return image;
}

// Goes through an in-memory device because QImage saves to a QIODevice. A false result, for
// instance for a format Qt has no writer for, becomes an exception, so callers never get partial
// bytes.
std::string EncodeImage(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, format)) throw EInvalidGraphicOperation("Cannot save the image");
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// Reads each scan line as QRgb, so the image must already be in a 32-bit format.
void MakeMonochrome(QImage& image) {
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = MonochromeRgb(line[x]);
    }
}

} // namespace

// ---- TGraphic

void TGraphic::SetTransparent(bool transparent) {
    // An unchanged value returns early, so OnChange does not fire for it.
    if (transparent_ == transparent) return;
    transparent_ = transparent;
    Changed();
}

// Setting the flag goes through Changed and so fires OnChange; clearing it is silent.
void TGraphic::SetModified(bool modified) {
    if (modified)
        Changed();
    else
        modified_ = false;
}

void TGraphic::LoadFromStream(TStream* stream) {
    std::string bytes;
    char buffer[8192];
    // Ends when Read returns 0, so a short read is not mistaken for the end of the stream.
    while (const std::int64_t count = stream->Read(buffer, sizeof buffer))
        bytes.append(buffer, static_cast<std::size_t>(count));
    LoadFromBytes(bytes);
}

void TGraphic::SaveToStream(TStream* stream) const {
    // Encodes everything before the first write, so an exception from encoding leaves the stream
    // untouched.
    const std::string bytes = SaveToBytes();
    stream->WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
}

// The flag is set first, so a handler that asks GetModified already sees true.
void TGraphic::Changed() {
    modified_ = true;
    if (OnChange) OnChange(this);
}

// ---- TBitmap

TBitmap::TBitmap() : d(std::make_unique<TBitmapImpl>()) {
    // The canvas works on d->image by address. Later code therefore assigns new pixels into this
    // same QImage object, and the canvas stays attached across loads and resizes.
    QtSupport::AttachCanvas(d->canvas, d->image);
    d->canvas.drawn = [this] { Changed(); };
}

// Canvases still pointing at the pixels (a memory context it is selected into) let go of them.
TBitmap::~TBitmap() {
    // Has to run while d still exists: the address of the image is the key under which canvases
    // are attached. The bitmap's own canvas is detached here too.
    TCanvasImpl::DetachAllFrom(&d->image);
}

TBitmapImpl& BitmapImpl(TBitmap& bitmap) {
    return *bitmap.d;
}

void TBitmap::Assign(TPersistent* source) {
    if (auto* bitmap = dynamic_cast<TBitmap*>(source)) {
        if (bitmap == this) return;
        // The source is flushed so that its latest drawing is in the pixels copied, the target
        // because no painter may stay open on an image about to be replaced.
        QtSupport::FlushCanvas(bitmap->d->canvas);
        QtSupport::FlushCanvas(d->canvas);
        d->image = bitmap->d->image.copy();
        pixelFormat_ = bitmap->pixelFormat_;
        transparentMode_ = bitmap->transparentMode_;
        transparentColor_ = bitmap->transparentColor_;
        // The canvas keeps its own monochrome flag for mapping colours, which has to follow
        // pixelFormat_ wherever that changes.
        CanvasImpl(d->canvas).monochrome = GetMonochrome();
        // Fires OnChange by itself when the flag differs. It comes after the pixels and colours,
        // so a handler already sees the new image.
        SetTransparent(bitmap->GetTransparent());
        Changed();
        return;
    }
    if (auto* icon = dynamic_cast<TIcon*>(source)) {
        QtSupport::FlushCanvas(d->canvas);
        // Format_RGB32 has no alpha, so the icon is blended over white and its transparent parts
        // become white pixels.
        QImage composed(icon->GetWidth(), icon->GetHeight(), QImage::Format_RGB32);
        composed.fill(Qt::white);
        QPainter painter(&composed);
        painter.drawImage(0, 0, IconImpl(*icon).image);
        painter.end();
        d->image = composed;
        Changed();
        return;
    }
    if (!source) {
        SetSize(0, 0);
        return;
    }
    TGraphic::Assign(source);
}

bool TBitmap::GetEmpty() const {
    return d->image.isNull();
}
int TBitmap::GetWidth() const {
    // Without pixels the wanted size lives in the pending fields, so width and height can be set
    // one after the other. On a new bitmap SetWidth(10) stores 10 x 0 and stays empty;
    // SetHeight(5) then reads back 10 and creates the 10 x 5 image.
    return d->image.isNull() ? d->pendingWidth : d->image.width();
}
int TBitmap::GetHeight() const {
    return d->image.isNull() ? d->pendingHeight : d->image.height();
}
void TBitmap::SetWidth(int width) {
    SetSize(width, GetHeight());
}
void TBitmap::SetHeight(int height) {
    SetSize(GetWidth(), height);
}

// Keeps the top-left part of the old pixels, cropping or padding with white. Negative sizes count
// as 0, and an unchanged size returns without a notice.
void TBitmap::SetSize(int width, int height) {
    width = std::max(0, width);
    height = std::max(0, height);
    if (width == GetWidth() && height == GetHeight()) return;
    QtSupport::FlushCanvas(d->canvas);
    d->pendingWidth = width;
    d->pendingHeight = height;
    // A single zero side drops the pixels for good: 10 x 5 set to width 0 and back to 10 gives a
    // white image.
    if (width == 0 || height == 0) {
        d->image = QImage();
    } else {
        QImage resized(width, height,
                       d->image.isNull() || d->image.format() == QImage::Format_RGB32 ? QImage::Format_RGB32
                                                                                      : d->image.format());
        resized.fill(Qt::white);
        if (!d->image.isNull()) {
            QPainter painter(&resized);
            // Source mode copies pixels with their alpha as they are; the default mode would blend
            // translucent ones with the white fill.
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            painter.drawImage(0, 0, d->image);
        }
        d->image = resized;
    }
    Changed();
}

TCanvas* TBitmap::GetCanvas() {
    return &d->canvas;
}

// Only pf1bit alters pixels. Any other format is just recorded, and leaving pf1bit does not bring
// back the colours lost on entering it.
void TBitmap::SetPixelFormat(TPixelFormat format) {
    if (pixelFormat_ == format) return;
    pixelFormat_ = format;
    CanvasImpl(d->canvas).monochrome = format == pf1bit;
    if (format == pf1bit && !d->image.isNull()) {
        QtSupport::FlushCanvas(d->canvas);
        MakeMonochrome(d->image);
    }
    Changed();
}

// Turning monochrome off affects only a pf1bit bitmap; another format stays as it is.
void TBitmap::SetMonochrome(bool monochrome) {
    if (monochrome)
        SetPixelFormat(pf1bit);
    else if (GetMonochrome())
        SetPixelFormat(pfDevice);
}

// A fixed colour wins unless it is clDefault; otherwise the bottom-left pixel decides. A pure red
// pixel gives 0x0000FF as a COLORREF and 0x020000FF as the result. An empty bitmap has no such
// pixel and yields clDefault.
TColor TBitmap::GetTransparentColor() {
    if (transparentMode_ == tmFixed && transparentColor_ != clDefault) return transparentColor_;
    if (GetEmpty()) return clDefault;
    QtSupport::FlushCanvas(d->canvas);
    // The class library marks a colour taken from the pixels with bit 25 (a palette-relative
    // reference); its low 24 bits are the colour.
    return static_cast<TColor>(RgbToColorRef(d->image.pixel(0, GetHeight() - 1)) | 0x02000000);
}

// Passing clDefault returns the bitmap to tmAuto instead of fixing a colour.
void TBitmap::SetTransparentColor(TColor color) {
    if (transparentColor_ == color && transparentMode_ == tmFixed) return;
    transparentColor_ = color;
    transparentMode_ = color == clDefault ? tmAuto : tmFixed;
    Changed();
}

// Switching to tmFixed without a colour freezes the present bottom-left pixel's colour. The mode
// is already set when GetTransparentColor runs, which works because clDefault makes that method
// look at the pixels. On an empty bitmap the colour stays clDefault.
void TBitmap::SetTransparentMode(TTransparentMode mode) {
    if (transparentMode_ == mode) return;
    transparentMode_ = mode;
    if (mode == tmAuto)
        transparentColor_ = clDefault;
    else if (transparentColor_ == clDefault)
        transparentColor_ = GetTransparentColor();
    Changed();
}

// Flushes the canvas and nothing more; the pixels stay in d->image and the bitmap remains usable.
void TBitmap::Dormant() {
    QtSupport::FlushCanvas(d->canvas);
}
void TBitmap::ReleaseHandle() {
    QtSupport::FlushCanvas(d->canvas);
}

void TBitmap::Mask(TColor transparentColor) {
    if (GetEmpty()) return;
    QtSupport::FlushCanvas(d->canvas);
    // The mask removes the alpha byte that qRgb sets to 255, so the comparison below is on colour
    // alone.
    const QRgb key = ColorRefToRgb(ColorToRGB(transparentColor)) & 0xFFFFFF;
    for (int y = 0; y < d->image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(d->image.scanLine(y));
        for (int x = 0; x < d->image.width(); ++x)
            line[x] = (line[x] & 0xFFFFFF) == key ? qRgb(255, 255, 255) : qRgb(0, 0, 0);
    }
    // Sets the format directly, since the pixels are already pure black and white and need no pass
    // through MakeMonochrome.
    pixelFormat_ = pf1bit;
    CanvasImpl(d->canvas).monochrome = true;
    Changed();
}

void TBitmap::LoadFromFile(const std::string& fileName) {
    TFileStream file(fileName, fmOpenRead);
    LoadFromStream(&file);
}

void TBitmap::SaveToFile(const std::string& fileName) const {
    // The bytes are complete before ReplaceFile is called, so a failing encode never reaches the
    // existing file.
    ReplaceFile(fileName, SaveToBytes(SameText(ExtractFileExt(fileName), ".png") ? "PNG" : "BMP"));
}

void TBitmap::LoadFromBytes(const std::string& bytes) {
    QImage loaded = DecodeImage(bytes);
    // Thrown before a member is touched, which is what keeps the old image after a failed load.
    if (loaded.isNull()) throw EInvalidGraphic("Bitmap image is not valid");
    TPixelFormat format = pf24bit;
    // Takes the format from the decoded depth, so it must come before the conversion below makes
    // the image 32-bit. An 8-bit BMP is recorded as pf8bit although its pixels are then stored as
    // 32-bit; a 32-bit image without alpha counts as pf24bit.
    switch (loaded.depth()) {
    case 1:
        format = pf1bit;
        break;
    case 4:
        format = pf4bit;
        break;
    case 8:
        format = pf8bit;
        break;
    case 16:
        format = pf16bit;
        break;
    default:
        format = loaded.hasAlphaChannel() ? pf32bit : pf24bit;
        break;
    }
    loaded = loaded.convertToFormat(loaded.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    QtSupport::FlushCanvas(d->canvas);
    d->image = std::move(loaded);
    pixelFormat_ = format;
    CanvasImpl(d->canvas).monochrome = format == pf1bit;
    Changed();
}

std::string TBitmap::SaveToBytes() const {
    return SaveToBytes("BMP");
}

std::string TBitmap::SaveToBytes(const char* format) const {
    if (GetEmpty()) throw EInvalidGraphicOperation("Cannot save an empty bitmap");
    QtSupport::FlushCanvas(d->canvas);
    // Stored pixels are 32-bit even when monochrome; converting them writes one bit per pixel, so
    // that loading the result finds depth 1 and pf1bit again.
    if (GetMonochrome()) return EncodeImage(d->image.convertToFormat(QImage::Format_Mono), format);
    return EncodeImage(d->image, format);
}

// The opaque path honours the canvas's copy mode; the transparent path composes through the
// painter and does not use it.
void TBitmap::Draw(TCanvas& canvas, const TRect& rect) {
    if (GetEmpty() || IsRectEmpty(rect)) return;
    if (!GetTransparent()) {
        StretchBlt(canvas.GetHandle(), rect.Left, rect.Top, rect.Width(), rect.Height(),
                   d->canvas.GetHandle(), 0, 0, GetWidth(), GetHeight(), canvas.GetCopyMode());
        return;
    }
    // Transparent: the pixels of the transparent colour are left out.
    QtSupport::FlushCanvas(d->canvas);
    QImage masked = WithoutColor(d->image, ColorRefToRgb(ColorToRGB(GetTransparentColor())) & 0xFFFFFF);
    // Fast scaling picks existing pixels instead of mixing neighbours, so no half-transparent
    // fringe appears around the parts left out.
    if (rect.Width() != GetWidth() || rect.Height() != GetHeight())
        masked = masked.scaled(rect.Width(), rect.Height(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
    TCanvasImpl& target = CanvasImpl(canvas);
    if (target.DeviceBounds().isEmpty()) return;
    target.Painter().drawImage(target.ToDevice(rect.Left, rect.Top), masked);
}

// ---- TIcon

TIcon::TIcon() : d(std::make_unique<TIconImpl>()) {}
// Defined here because the header knows TIconImpl only by name, and unique_ptr needs the full type
// to delete it.
TIcon::~TIcon() = default;

TIconImpl& IconImpl(TIcon& icon) {
    return *icon.d;
}

void TIcon::Assign(TPersistent* source) {
    if (auto* icon = dynamic_cast<TIcon*>(source)) {
        if (icon == this) return;
        // QImage shares its data until one side is written to, so no pixels are copied here.
        d->image = icon->d->image;
        Changed();
        return;
    }
    if (auto* bitmap = dynamic_cast<TBitmap*>(source)) {
        // The bitmap's transparent colour is left out whether or not its Transparent flag is set;
        // in tmAuto that is the bottom-left pixel's colour.
        const QRgb key = ColorRefToRgb(ColorToRGB(bitmap->GetTransparentColor())) & 0xFFFFFF;
        d->image = WithoutColor(QtSupport::BitmapImage(*bitmap), key)
                       .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        Changed();
        return;
    }
    TGraphic::Assign(source);
}

bool TIcon::GetEmpty() const {
    return d->image.isNull();
}
int TIcon::GetWidth() const {
    return d->image.width();
}
int TIcon::GetHeight() const {
    return d->image.height();
}
void TIcon::SetWidth(int) {
    throw EInvalidGraphicOperation("Cannot change the size of an icon");
}
void TIcon::SetHeight(int) {
    throw EInvalidGraphicOperation("Cannot change the size of an icon");
}

void TIcon::LoadFromFile(const std::string& fileName) {
    TFileStream file(fileName, fmOpenRead);
    LoadFromStream(&file);
}
void TIcon::SaveToFile(const std::string& fileName) const {
    ReplaceFile(fileName, SaveToBytes());
}

void TIcon::LoadFromBytes(const std::string& bytes) {
    QImage loaded = DecodeImage(bytes);
    if (loaded.isNull()) throw EInvalidGraphic("Icon image is not valid");
    d->image = loaded.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    Changed();
}

// Writes PNG, which keeps the alpha, even when the file is named .ico. Loading detects the format
// from the content, so such a file can be read back.
std::string TIcon::SaveToBytes() const {
    if (GetEmpty()) throw EInvalidGraphicOperation("Cannot save an empty icon");
    return EncodeImage(d->image, "PNG");
}

// The image is scaled to rect and blended by its own alpha; the Transparent flag plays no part.
void TIcon::Draw(TCanvas& canvas, const TRect& rect) {
    TCanvasImpl& target = CanvasImpl(canvas);
    if (GetEmpty() || target.DeviceBounds().isEmpty()) return;
    target.Painter().drawImage(target.ToDevice(rect), d->image);
}

// ---- TPicture

namespace {

struct FileFormat {
    std::string extension; // lower case
    std::string description;
    TClass graphicClass;
    TGraphicFactory factory;
};

// Built on first use, so a registration made during static initialisation finds the table ready.
std::vector<FileFormat>& FileFormats() {
    static std::vector<FileFormat> formats{
        {"bmp", "Bitmaps", TBitmap::StaticClass(), [] { return new TBitmap; }},
        {"png", "Portable network graphics", TBitmap::StaticClass(), [] { return new TBitmap; }},
        {"ico", "Icons", TIcon::StaticClass(), [] { return new TIcon; }},
    };
    return formats;
}

} // namespace

TPicture::TPicture() = default;
TPicture::~TPicture() = default;

void TPicture::RegisterFileFormat(const std::string& extension, const std::string& description,
                                  TClass graphicClass, TGraphicFactory factory) {
    FileFormats().push_back({LowerCase(extension), description, graphicClass, std::move(factory)});
}

// Removes every extension of the class: for TBitmap both bmp and png go.
void TPicture::UnregisterGraphicClass(TClass graphicClass) {
    auto& formats = FileFormats();
    std::erase_if(formats, [&](const FileFormat& format) { return format.graphicClass == graphicClass; });
}

// Matches the exact class, so a class derived from a registered one is not found. The first match
// wins, unlike in the extension search.
TGraphicFactory TPicture::FindGraphicClass(TClass graphicClass) {
    for (const auto& format : FileFormats())
        if (format.graphicClass == graphicClass) return format.factory;
    return nullptr;
}

TGraphicFactory TPicture::FindFileFormat(const std::string& extension) {
    const std::string wanted = LowerCase(extension);
    // Later registrations win, as they replace what an earlier one offered.
    const auto& formats = FileFormats();
    for (auto it = formats.rbegin(); it != formats.rend(); ++it)
        if (it->extension == wanted) return it->factory;
    return nullptr;
}

// Each replacement of the held graphic goes through here. The old one is freed, so pointers
// obtained from GetGraphic, GetBitmap or GetIcon before the call dangle afterwards. A null graphic
// empties the picture.
void TPicture::Take(std::unique_ptr<TGraphic, TObjectFree> graphic) {
    graphic_ = std::move(graphic);
    if (graphic_) graphic_->OnChange = [this](TObject*) { Changed(); };
    Changed();
}

void TPicture::Assign(TPersistent* source) {
    if (!source) {
        Take(nullptr);
        return;
    }
    if (auto* picture = dynamic_cast<TPicture*>(source)) {
        if (picture != this) SetGraphic(picture->GetGraphic());
        return;
    }
    if (auto* graphic = dynamic_cast<TGraphic*>(source)) {
        SetGraphic(graphic);
        return;
    }
    TPersistent::Assign(source);
}

void TPicture::SetGraphic(TGraphic* graphic) {
    if (!graphic) {
        Take(nullptr);
        return;
    }
    if (graphic == graphic_.get()) return;
    TGraphicFactory factory = FindGraphicClass(graphic->ClassType());
    if (!factory) throw EInvalidGraphic("Unknown picture format " + graphic->ClassName());
    // The copy is completed before Take, so an exception leaves the current graphic in place. Its
    // OnChange is still unset, so the assignment itself does not notify the picture's listener.
    std::unique_ptr<TGraphic, TObjectFree> copy(factory());
    copy->Assign(graphic);
    Take(std::move(copy));
}

// Can change the picture although it reads like a getter: when an icon or nothing is held, Take
// frees it, puts in an empty bitmap and fires OnChange. After that the static_cast is valid.
TBitmap* TPicture::GetBitmap() {
    if (!dynamic_cast<TBitmap*>(graphic_.get())) Take(std::unique_ptr<TGraphic, TObjectFree>(new TBitmap));
    return static_cast<TBitmap*>(graphic_.get());
}

void TPicture::SetBitmap(TBitmap* bitmap) {
    SetGraphic(bitmap);
}

TIcon* TPicture::GetIcon() {
    if (!dynamic_cast<TIcon*>(graphic_.get())) Take(std::unique_ptr<TGraphic, TObjectFree>(new TIcon));
    return static_cast<TIcon*>(graphic_.get());
}

void TPicture::SetIcon(TIcon* icon) {
    SetGraphic(icon);
}

int TPicture::GetWidth() const {
    return graphic_ ? graphic_->GetWidth() : 0;
}
int TPicture::GetHeight() const {
    return graphic_ ? graphic_->GetHeight() : 0;
}

void TPicture::LoadFromFile(const std::string& fileName) {
    std::string extension = ExtractFileExt(fileName);
    if (!extension.empty()) extension.erase(0, 1); // the dot
    TGraphicFactory factory = FindFileFormat(extension);
    if (!factory) throw EInvalidGraphic("Unknown picture file extension (." + extension + ")");
    // Loads into a fresh object, so a file that cannot be read leaves the picture's current
    // graphic alone.
    std::unique_ptr<TGraphic, TObjectFree> graphic(factory());
    graphic->LoadFromFile(fileName);
    Take(std::move(graphic));
}

void TPicture::SaveToFile(const std::string& fileName) const {
    // An empty picture writes no file and raises no error.
    if (graphic_) graphic_->SaveToFile(fileName);
}

void TPicture::Changed() {
    if (OnChange) OnChange(this);
}
