// The bridge to Qt: one QApplication for the process, the fixed fonts registered with it, and
// conversions between the layer's objects and Qt's. Everything here runs on the GUI thread.
#include "platform/graphics/QtSupport.h"

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/CanvasImpl.h"
#include "platform/graphics/GraphicsObjects.h"

#include <QApplication>
#include <QFontDatabase>
#include <QPalette>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

const char* const fontFiles[] = {
    "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf",
    "/usr/share/fonts/truetype/liberation/LiberationSans-Bold.ttf",
    "/usr/share/fonts/truetype/liberation/LiberationSans-Italic.ttf",
    "/usr/share/fonts/truetype/liberation/LiberationSans-BoldItalic.ttf",
};

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// A program without a window system to show its windows on says so in one line and stops.
[[noreturn]] void NoDisplay(const std::string& why) {
    std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, why.c_str());
    std::fflush(stderr);
    std::_Exit(1);
}

// Why the platform Qt will choose cannot have a display, or empty when it may.
std::string MissingDisplay() {
    const std::string platform = Environment("QT_QPA_PLATFORM");
    const bool x11 = !Environment("DISPLAY").empty();
    const bool wayland = !Environment("WAYLAND_DISPLAY").empty();
    if (platform.empty() && !x11 && !wayland)
        return "no display to open a window on (DISPLAY and WAYLAND_DISPLAY are unset)";
    if (platform.starts_with("xcb") && !x11) return "no display to open a window on (DISPLAY is unset)";
    if (platform.starts_with("wayland") && !wayland)
        return "no display to open a window on (WAYLAND_DISPLAY is unset)";
    return {};
}

// Qt's messages while the application object is made: a fatal one means the display could not
// be opened; the others are passed on once it is made.
std::vector<std::pair<QtMsgType, QString>> startMessages;

void StartMessageHandler(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtFatalMsg) {
        const std::string display =
            !Environment("DISPLAY").empty() ? Environment("DISPLAY") : Environment("WAYLAND_DISPLAY");
        NoDisplay("cannot open the display \"" + display + "\"");
    }
    startMessages.emplace_back(type, message);
}

bool programEnded = false;

// The handlers for the program's end. The GUI thread's thread-local objects are destroyed as its main
// returns or exit is called, before any static object.
struct TProgramEnd {
    std::vector<std::function<void()>> handlers;
    ~TProgramEnd() {
        for (const auto& handler : handlers)
            handler();
        programEnded = true;
    }
};

TProgramEnd& ProgramEnd() {
    thread_local TProgramEnd end;
    return end;
}

int* programArgc = nullptr;
char** programArgv = nullptr;

void MakeApplication() {
    if (const std::string missing = MissingDisplay(); !missing.empty()) NoDisplay(missing);
    static int argc = 1;
    static char name[] = "tavrolink";
    static char* argv[] = {name, nullptr};
    const QtMessageHandler previous = qInstallMessageHandler(StartMessageHandler);
    // Lives as long as the process.
    if (programArgc)
        new QApplication(*programArgc, programArgv);
    else
        new QApplication(argc, argv);
    qInstallMessageHandler(previous);
    for (const auto& [type, message] : std::exchange(startMessages, {}))
        qt_message_output(type, QMessageLogContext(), message);
}

} // namespace

namespace QtSupport {

void SetArguments(int* argc, char** argv) {
    programArgc = argc;
    programArgv = argv;
}

void AtProgramEnd(std::function<void()> handler) {
    ProgramEnd().handlers.push_back(std::move(handler));
}

bool ProgramEnded() {
    return programEnded;
}

void EnsureApplication() {
    static bool ready = false;
    if (ready) return;
    if (!QCoreApplication::instance()) MakeApplication();
    for (const char* file : fontFiles)
        QFontDatabase::addApplicationFont(QString::fromLatin1(file));
    QFont font(DefaultFontFamily());
    font.setPixelSize(11);
    QApplication::setFont(font);
    // Every native control draws disabled text in the system's grey, which stands clear of the
    // button face it lies on; Qt's own light grey all but vanishes there.
    QPalette palette = QApplication::palette();
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, ToQColor(clGrayText));
    QApplication::setPalette(palette);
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
