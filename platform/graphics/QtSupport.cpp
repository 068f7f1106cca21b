// The bridge to Qt: one QApplication for the process, the fixed fonts registered with it, and
// conversions between the layer's objects and Qt's. Everything here runs on the GUI thread.
#include "platform/graphics/QtSupport.h"

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/CanvasImpl.h"
#include "platform/graphics/GraphicsObjects.h"

#include <QApplication>
#include <QFontDatabase>

namespace {

const char* const fontFiles[] = {
    "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf",
    "/usr/share/fonts/truetype/liberation/LiberationSans-Bold.ttf",
    "/usr/share/fonts/truetype/liberation/LiberationSans-Italic.ttf",
    "/usr/share/fonts/truetype/liberation/LiberationSans-BoldItalic.ttf",
};

} // namespace

namespace QtSupport {

void EnsureApplication() {
    static bool ready = false;
    if (ready) return;
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char name[] = "tavrolink";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv); // lives as long as the process
    }
    for (const char* file : fontFiles)
        QFontDatabase::addApplicationFont(QString::fromLatin1(file));
    QFont font(DefaultFontFamily());
    font.setPixelSize(11);
    QApplication::setFont(font);
    ready = true;
}

const QString& DefaultFontFamily() {
    static const QString family = QStringLiteral("Liberation Sans");
    return family;
}

QColor ToQColor(TColor color) {
    if (color == clNone) return QColor(Qt::transparent);
    return QColor::fromRgb(ColorRefToRgb(ColorToRGB(color)));
}

TColor FromQColor(const QColor& color) {
    return static_cast<TColor>(RGB(static_cast<BYTE>(color.red()), static_cast<BYTE>(color.green()),
                                   static_cast<BYTE>(color.blue())));
}

QFont ToQFont(const TFont& font) {
    return font.Cache().font;
}

QImage& BitmapImage(TBitmap& bitmap) {
    TCanvasImpl& canvas = CanvasImpl(*bitmap.GetCanvas());
    canvas.ReleaseTarget();
    return *canvas.image;
}

void BitmapChanged(TBitmap& bitmap) {
    bitmap.SetModified(true);
}

void AttachCanvas(TCanvas& canvas, QImage& image) {
    CanvasImpl(canvas).Attach(&image, nullptr);
}
void AttachCanvas(TCanvas& canvas, QPaintDevice& device) {
    CanvasImpl(canvas).Attach(nullptr, &device);
}
void DetachCanvas(TCanvas& canvas) {
    CanvasImpl(canvas).Detach();
}

void SetCanvasSystemClip(TCanvas& canvas, const QRegion* deviceRegion) {
    auto& impl = CanvasImpl(canvas);
    if (deviceRegion)
        impl.systemClip = *deviceRegion;
    else
        impl.systemClip.reset();
    impl.ClipChanged();
}

void FlushCanvas(TCanvas& canvas) {
    CanvasImpl(canvas).ReleaseTarget();
}

HRGN MakeRegion(const QRegion& region) {
    return new TRegionObject{region};
}
const QRegion& RegionOf(HRGN region) {
    static const QRegion empty;
    return region ? region->region : empty;
}

} // namespace QtSupport
