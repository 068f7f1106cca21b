// Tree-list panning: a middle press shows a marker at the press point; moving away from it
// scrolls the rows (or the bands) by one line every few 20 ms ticks, faster with the distance.
// Panning is a modal state of the control on the mouse capture and a timer, so the program's
// message loop keeps running and no nested loop is needed.
#include "platform/forms/Resources.h"
#include "platform/forms/WinApi.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "treelist/qmTL.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr UINT_PTR PanTimerId = 3;
constexpr UINT PanInterval = 20;

int cursorUsers = 0;
const std::pair<TCursor, const char*> ModuleCursors[] = {
    {crQmtlDelete, "QMTLDELETECURSOR"},          {crQmtlFullScroll, "QMTL_FULLSCROLLCURSOR"},
    {crQmtlHorScroll, "QMTL_HORSCROLLCURSOR"},   {crQmtlVerScroll, "QMTL_VERSCROLLCURSOR"},
    {crQmtlUpScroll, "QMTL_UPSCROLLCURSOR"},     {crQmtlRightScroll, "QMTL_RIGHTSCROLLCURSOR"},
    {crQmtlDownScroll, "QMTL_DOWNSCROLLCURSOR"}, {crQmtlLeftScroll, "QMTL_LEFTSCROLLCURSOR"},
    {crQmtlDragCopy, "QMTL_DRAGCOPY"},           {crQmtlMultiDragCopy, "QMTL_MULTIDRAGCOPY"}};

} // namespace

struct TCustomqmTreeList::TPanState {
    TPoint Start, Last;
    bool Horizontal = false, Vertical = false;
    int Direction = 0; // 0 none, 1 left, 2 up, 3 right, 4 down
    int Speed = 1;
    bool MovedOut = false;
    int Ticks = 0;
    std::unique_ptr<TBitmap> Bitmap;
    std::unique_ptr<TForm, TObjectFree> Marker;
};

void TCustomqmTreeList::TPanStateFree::operator()(TPanState* state) const {
    delete state;
}

// The marker: a borderless, non-activating round window showing the panning bitmap.
class TCustomqmTreeList::TPanMarker : public TForm {
    TL_CLASS(TPanMarker, TForm)
    TPanMarker(TBitmap* bitmap) : TForm(nullptr), bitmap_(bitmap) {
        SetBorderStyle(bsNone);
        SetFormStyle(fsStayOnTop);
        SetClientWidth(bitmap->GetWidth());
        SetClientHeight(bitmap->GetHeight());
        OnPaint = [this](TObject*) {
            TCanvas* canvas = GetCanvas();
            canvas->Draw(0, 0, bitmap_);
            canvas->GetBrush()->SetStyle(bsClear);
            canvas->GetPen()->SetColor(clWindowText);
            canvas->Ellipse(0, 0, bitmap_->GetWidth(), bitmap_->GetHeight());
        };
    }
    void ShowAt(TPoint centre) {
        SetWindowRgn(GetHandle(), CreateEllipticRgn(0, 0, bitmap_->GetWidth() + 1, bitmap_->GetHeight() + 1),
                     false);
        ShowPopup(centre.X - bitmap_->GetWidth() / 2, centre.Y - bitmap_->GetHeight() / 2);
    }

private:
    TBitmap* bitmap_;
};

void TCustomqmTreeList::LoadModuleCursors() {
    if (cursorUsers++ > 0) return;
    for (const auto& [id, name] : ModuleCursors)
        if (HCURSOR cursor = LoadCursor(HInstance, name)) Screen->SetCursors(id, cursor);
}

void TCustomqmTreeList::FreeModuleCursors() {
    if (--cursorUsers > 0) return;
    for (const auto& entry : ModuleCursors)
        Screen->SetCursors(entry.first, nullptr);
}

void TCustomqmTreeList::Pan() {
    if (pan_ || !HandleAllocated()) return;
    std::unique_ptr<TPanState, TPanStateFree> pan(new TPanState);
    const LONG_PTR style = GetWindowLong(GetHandle(), GWL_STYLE);
    pan->Horizontal = (style & WS_HSCROLL) != 0;
    pan->Vertical = (style & WS_VSCROLL) != 0;
    pan->Start = Mouse->GetCursorPos();
    pan->Bitmap = std::make_unique<TBitmap>();
    const char* name = !pan->Horizontal ? "QMGRID_VERSCROLLBITMAP"
                       : !pan->Vertical ? "QMGRID_HORSCROLLBITMAP"
                                        : "QMGRID_FULLSCROLLBITMAP";
    LoadBitmapResource(*pan->Bitmap, name);
    auto* marker = new TPanMarker(pan->Bitmap.get());
    pan->Marker.reset(marker);
    marker->ShowAt(pan->Start);
    pan->Last = pan->Start;
    pan_ = std::move(pan);
    SetPanCursor();
    SetTimer(GetHandle(), PanTimerId, PanInterval);
    SetMouseCapture(true);
}

void TCustomqmTreeList::EndPan() {
    if (!pan_) return;
    std::unique_ptr<TPanState, TPanStateFree> pan = std::move(pan_);
    if (HandleAllocated()) KillTimer(GetHandle(), PanTimerId);
    if (GetMouseCapture()) SetMouseCapture(false);
    ::SetCursor(Screen->GetCursors(GetCursor()));
}

void TCustomqmTreeList::SetPanCursor() {
    static const TCursor moving[] = {0, crQmtlLeftScroll, crQmtlUpScroll, crQmtlRightScroll,
                                     crQmtlDownScroll};
    TCursor cursor = moving[pan_->Direction];
    if (pan_->Direction == 0)
        cursor = pan_->Horizontal && pan_->Vertical ? crQmtlFullScroll
                 : pan_->Horizontal                 ? crQmtlHorScroll
                                                    : crQmtlVerScroll;
    ::SetCursor(Screen->GetCursors(cursor));
}

// Direction and speed from the pointer's distance to the start, outside the dead zone.
void TCustomqmTreeList::PanMoved(TPoint point) {
    TPanState& pan = *pan_;
    const int half = pan.Bitmap->GetWidth() / 2;
    const int dx = point.X - pan.Start.X, dy = point.Y - pan.Start.Y;
    const bool insideX = !pan.Horizontal || std::abs(dx) <= half;
    const bool insideY = !pan.Vertical || std::abs(dy) <= half;
    if (insideX && insideY) {
        pan.Direction = 0;
        pan.Speed = 0;
    } else {
        pan.MovedOut = true;
        const bool vertical = !pan.Horizontal || (pan.Vertical && std::abs(dy) >= std::abs(dx));
        const int distance = vertical ? std::abs(dy) : std::abs(dx);
        pan.Direction = vertical ? (dy < 0 ? 2 : 4) : (dx < 0 ? 1 : 3);
        pan.Speed = std::min((distance - half) / 5 + 1, 12);
    }
    SetPanCursor();
}

void TCustomqmTreeList::PanTick() {
    TPanState& pan = *pan_;
    ++pan.Ticks;
    if (pan.Direction == 0 || pan.Ticks % (13 - pan.Speed) != 0) return;
    switch (pan.Direction) {
    case 1:
        Perform(WM_HSCROLL, SB_LINELEFT, 0);
        break;
    case 2:
        Perform(WM_VSCROLL, SB_LINEUP, 0);
        break;
    case 3:
        Perform(WM_HSCROLL, SB_LINERIGHT, 0);
        break;
    case 4:
        Perform(WM_VSCROLL, SB_LINEDOWN, 0);
        break;
    }
}

// While panning the control takes every message first: keys but Esc are swallowed, a button
// ends the panning (the middle release only once the pointer has left the marker).
bool TCustomqmTreeList::PanMessage(TMessage& message) {
    switch (message.Msg) {
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
    case WM_CHAR:
        if (message.WParam == VK_ESCAPE && message.Msg != WM_CHAR) EndPan();
        return true;
    case WM_TIMER:
        if (message.WParam == PanTimerId) PanTick();
        return true;
    case WM_MOUSEMOVE: {
        const TPoint point = ClientToScreen(
            Point(static_cast<short>(message.LParamLo()), static_cast<short>(message.LParamHi())));
        if (point.X != pan_->Last.X || point.Y != pan_->Last.Y) {
            pan_->Last = point;
            PanMoved(point);
        }
        return true;
    }
    case WM_MBUTTONUP:
        if (pan_->MovedOut) EndPan();
        return true;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
        EndPan();
        return true;
    case WM_SETCURSOR:
        SetPanCursor();
        message.Result = 1;
        return true;
    case WM_CAPTURECHANGED:
    case WM_CANCELMODE:
        EndPan();
        return false;
    default:
        return false;
    }
}

void TCustomqmTreeList::WndProc(TMessage& message) {
    if (pan_ && PanMessage(message)) return;
    if (message.Msg == WM_KEYDOWN && DragKey(static_cast<WORD>(message.WParam))) return;
    // With automatic dragging the class library would start a drag on the press itself: the press
    // goes to the list instead (focus, selection, clicks), which starts node drags past its threshold.
    if ((message.Msg == WM_LBUTTONDOWN || message.Msg == WM_LBUTTONDBLCLK) && GetDragMode() == dmAutomatic &&
        !GetComponentState().Contains(csDesigning) && !Dragging()) {
        if (!IsControlMouseMsg(message)) Dispatch(message);
        return;
    }
    // A band or header drag takes the moves for itself: they reach no mouse-move handler.
    if (message.Msg == WM_MOUSEMOVE && (state_ == tsHeaderDragging || state_ == tsBandDragging)) {
        DragMove(state_ == tsBandDragging);
        return;
    }
    TCustomqmContainer::WndProc(message);
}
