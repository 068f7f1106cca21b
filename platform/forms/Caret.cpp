// The caret: one for the program, as the system keeps one per thread. Its owner window draws it
// over its own picture (the host widget over the persistent image, an edit over its text), so
// the caret needs no window of its own.
#include "platform/forms/ControlsPrivate.h"
#include "platform/forms/WinApi.h"
#include "platform/forms/WindowSystem.h"

#include <QPainter>
#include <QWidget>

namespace {

struct CaretState {
    HWND owner = nullptr;
    int width = 0;
    int height = 0;
    TPoint position;
    int hidden = 1; // a new caret is hidden; it shows at 0
};

CaretState& caret() {
    static CaretState state;
    return state;
}

// Has the owner's widgets paint again, with or without the caret.
void RepaintOwner() {
    auto* record = WindowSystem::Find(caret().owner);
    auto* control = record ? record->control : nullptr;
    auto* host = control ? TWinControlAccess::HostOf(control) : nullptr;
    if (!host) return;
    if (host->widget) host->widget->update();
    if (host->native) host->native->update();
}

} // namespace

bool CreateCaret(HWND window, HBITMAP bitmap, int width, int height) {
    if (!IsWindow(window) || bitmap) return false;
    DestroyCaret();
    caret() = {window, width > 0 ? width : GetSystemMetrics(SM_CXBORDER),
               height > 0 ? height : GetSystemMetrics(SM_CYBORDER), TPoint(), 1};
    return true;
}

bool DestroyCaret() {
    if (!caret().owner) return false;
    RepaintOwner();
    caret() = CaretState();
    return true;
}

bool ShowCaret(HWND window) {
    CaretState& state = caret();
    if (!state.owner || (window && window != state.owner) || state.hidden == 0) return false;
    if (--state.hidden == 0) RepaintOwner();
    return true;
}

bool HideCaret(HWND window) {
    CaretState& state = caret();
    if (!state.owner || (window && window != state.owner)) return false;
    if (state.hidden++ == 0) RepaintOwner();
    return true;
}

bool SetCaretPos(int x, int y) {
    if (!caret().owner) return false;
    CaretSupport::Place(caret().owner, Point(x, y));
    RepaintOwner();
    return true;
}

bool GetCaretPos(TPoint& point) {
    if (!caret().owner) return false;
    point = caret().position;
    return true;
}

namespace CaretSupport {

HWND Owner() {
    return caret().owner;
}

bool Shown(HWND window, TRect& rect) {
    const CaretState& state = caret();
    if (!window || window != state.owner || state.hidden > 0) return false;
    rect = Bounds(state.position.X, state.position.Y, state.width, state.height);
    return true;
}

void Place(HWND window, const TPoint& position) {
    if (window && window == caret().owner) caret().position = position;
}

void Paint(QPainter& painter, const TRect& caret, int dx, int dy) {
    painter.save();
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    painter.fillRect(caret.Left + dx, caret.Top + dy, caret.Width(), caret.Height(), Qt::white);
    painter.restore();
}

void Forget(HWND window) {
    if (window && window == caret().owner) caret() = CaretState();
}

} // namespace CaretSupport
