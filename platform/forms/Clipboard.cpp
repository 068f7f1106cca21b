// The clipboard over Qt's. Pictures travel as PNG bytes through QImage, so any kind of graphic
// the class registry knows can be put on it; every change, ours or another program's, is told
// to the head of the viewer chain.
#include "platform/forms/Clipboard.h"

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/QtSupport.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

namespace {

HWND chainHead = nullptr;
DWORD sequence = 1;

// Each use of the clipboard here goes through this function, so the first one connects the change
// listener. Later calls skip the connection; a second one would count and announce each change
// twice.
QClipboard* SystemClipboard() {
    QtSupport::EnsureApplication();
    static bool connected = false;
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!connected) {
        connected = true;
        QObject::connect(clipboard, &QClipboard::dataChanged, [] {
            ++sequence;
            if (chainHead && IsWindow(chainHead)) SendMessage(chainHead, WM_DRAWCLIPBOARD, 0, 0);
        });
    }
    return clipboard;
}

// Reads the graphic's own saved bytes back as an image. The result is null when Qt does not know
// that format, which Assign checks.
QImage ImageOf(TGraphic* graphic) {
    const std::string bytes = graphic->SaveToBytes();
    return QImage::fromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size()));
}

std::string PngBytes(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

} // namespace

TClipboard* Clipboard() {
    static TClipboard instance;
    return &instance;
}

std::string TClipboard::GetAsText() const {
    const QMimeData* data = SystemClipboard()->mimeData();
    return data && data->hasText() ? data->text().toStdString() : std::string();
}

void TClipboard::SetAsText(const std::string& text) {
    SystemClipboard()->setText(QString::fromStdString(text));
    ++sequence;
}

bool TClipboard::HasFormat(UINT format) const {
    const QMimeData* data = SystemClipboard()->mimeData();
    if (!data) return false;
    switch (format) {
    case CF_TEXT:
    case CF_UNICODETEXT:
        return data->hasText();
    case CF_BITMAP:
    case CF_PICTURE:
        return data->hasImage();
    default:
        return false;
    }
}

void TClipboard::Clear() {
    SystemClipboard()->clear();
    ++sequence;
}

void TClipboard::Assign(TPersistent* source) {
    TGraphic* graphic = dynamic_cast<TGraphic*>(source);
    // A TPicture is not itself the graphic but holds one; an empty picture leaves graphic null and
    // goes to TPersistent.
    if (auto* picture = dynamic_cast<TPicture*>(source)) graphic = picture->GetGraphic();
    if (!graphic) {
        TPersistent::Assign(source);
        return;
    }
    const QImage image = ImageOf(graphic);
    // Raised before the clipboard is touched, so its old contents stay.
    if (image.isNull()) throw EInvalidGraphic("Unsupported clipboard format");
    SystemClipboard()->setImage(image);
    // The listener may count this change too, so the number can move by more than one. Readers
    // should test only whether it differs.
    ++sequence;
}

void TClipboard::AssignTo(TPersistent* destination) {
    const QImage image = SystemClipboard()->image();
    if (image.isNull()) throw EInvalidGraphic("Unsupported clipboard format");
    if (auto* bitmap = dynamic_cast<TBitmap*>(destination)) {
        bitmap->LoadFromBytes(PngBytes(image));
        return;
    }
    if (auto* picture = dynamic_cast<TPicture*>(destination)) {
        TBitmap bitmap;
        bitmap.LoadFromBytes(PngBytes(image));
        picture->SetBitmap(&bitmap);
        return;
    }
    TPersistent::AssignTo(destination);
}

DWORD GetClipboardSequenceNumber() {
    // Called for its side effect: without the listener, changes made by other programs would not
    // be counted.
    SystemClipboard();
    return sequence;
}

HWND SetClipboardViewer(HWND window) {
    SystemClipboard();
    HWND next = chainHead;
    chainHead = window;
    // The new viewer is told at once, so that it can show what the clipboard already holds.
    SendMessage(window, WM_DRAWCLIPBOARD, 0, 0);
    return next;
}

bool ChangeClipboardChain(HWND window, HWND next) {
    if (chainHead == window) {
        chainHead = next;
        return true;
    }
    // Only the head is known here, so the viewers pass the removal along. With the chain A, B, C,
    // taking out B sends A the pair (B, C), and A must then keep C as its next.
    if (chainHead)
        SendMessage(chainHead, WM_CHANGECBCHAIN, reinterpret_cast<WPARAM>(window),
                    reinterpret_cast<LPARAM>(next));
    return true;
}
