// The control classes. Messages reach a control through WindowProc (WndProc by default), are
// routed by id in Dispatch and end in DefaultHandler; MouseDown, KeyDown, Paint and the rest are
// derived from them here, so a descendant can override either level.
#include "platform/forms/Controls.h"

#include "platform/forms/ControlsPrivate.h"
#include "platform/forms/Forms.h"
#include "platform/forms/WindowSystem.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/GraphicsObjects.h"
#include "platform/graphics/ImgList.h"
#include "platform/graphics/QtSupport.h"
#include "platform/rtl/Clock.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

struct TDragObjectAccess {
    static void SetTarget(TDragObject* object, TWinControl* target, TPoint pos, TPoint targetPos) {
        object->dragTarget_ = target;
        object->dragPos_ = pos;
        object->dragTargetPos_ = targetPos;
    }
    static void SetCancelling(TDragObject* object, bool value) { object->cancelling_ = value; }
};

namespace {

TMouse mouseInstance;

TControl* captureControl = nullptr;
TControl* mouseControl = nullptr; // the control the pointer is over, for CM_MOUSEENTER/LEAVE

// The pointer moved over another control: leave and enter, and the application's hint follows
// (the part after "|" of the first hint up the parent chain).
void TrackMouseControl(TControl* over) {
    if (over == mouseControl) return;
    TControl* old = mouseControl;
    mouseControl = over;
    if (old) old->Perform(CM_MOUSELEAVE);
    if (over) over->Perform(CM_MOUSEENTER);
    std::string hint;
    for (TControl* control = over; control && hint.empty(); control = control->GetParent())
        hint = control->GetHint();
    const auto bar = hint.find('|');
    if (Application) {
        Application->SetHint(bar == std::string::npos ? hint : hint.substr(bar + 1));
        Application->HintMouseMessage(over);
    }
}

struct DragState {
    TControl* control = nullptr;
    TDragObject* object = nullptr;
    bool ownObject = false;
    bool started = false;
    int threshold = 5;
    TPoint start;
    TControl* target = nullptr;
    bool accepted = false;
};
DragState drag;

TObject* DragSource() {
    if (auto* controlObject = dynamic_cast<TDragControlObject*>(drag.object))
        return controlObject->GetControl();
    return drag.object;
}

void ApplyCursor(TCursor cursor) {
    if (Screen && Screen->GetCursor() != crDefault) cursor = Screen->GetCursor();
    ::SetCursor(Screen ? Screen->GetCursors(cursor) : nullptr);
}

// The cursor a control shows: its own, or its parent's when it has none.
TCursor EffectiveCursor(const TControl* control) {
    for (; control; control = control->GetParent())
        if (control->GetCursor() != crDefault) return control->GetCursor();
    return crDefault;
}

void DragTo(const TPoint& screen) {
    TControl* target = FindDragTarget(screen, false);
    auto over = [&](TControl* control, TDragState state) {
        const TPoint client = control->ScreenToClient(screen);
        bool accept = false;
        control->DragOver(DragSource(), client.X, client.Y, state, accept);
        return accept;
    };
    if (target != drag.target) {
        if (drag.target) over(drag.target, dsDragLeave);
        drag.target = target;
        drag.accepted = target ? over(target, dsDragEnter) : false;
    } else if (target) {
        drag.accepted = over(target, dsDragMove);
    }
    if (TDragImageList* images = drag.object->GetDragImages()) {
        // The image shows only over controls that want it.
        if (target && target->GetControlStyle().Contains(csDisplayDragImage))
            images->ShowDragImage();
        else
            images->HideDragImage();
        images->DragMove(screen.X, screen.Y);
    }
    TWinControl* window = dynamic_cast<TWinControl*>(target);
    if (!window && target) window = target->GetParent();
    TDragObjectAccess::SetTarget(drag.object, window, screen,
                                 target ? target->ScreenToClient(screen) : TPoint{});
    ApplyCursor(drag.object->GetDragCursor(drag.accepted, screen.X, screen.Y));
}

void StartDrag() {
    drag.started = true;
    TDragObject* object = nullptr;
    drag.control->DoStartDrag(object);
    if (!drag.control) return; // the handler cancelled
    drag.ownObject = object == nullptr;
    drag.object = object ? object : new TDragControlObject(drag.control);
    drag.target = nullptr;
    drag.accepted = false;
    if (TDragImageList* images = drag.object->GetDragImages()) {
        TPoint screen;
        GetCursorPos(screen);
        auto* window = dynamic_cast<TWinControl*>(drag.control);
        if (!window) window = drag.control->GetParent();
        images->BeginDrag(window ? window->GetHandle() : nullptr, screen.X, screen.Y);
    }
}

void DragDone(bool drop) {
    if (!drag.control) return;
    DragState finished = drag;
    drag = DragState{};
    SetCaptureControl(nullptr);
    if (!finished.object) { // ended before the threshold: no drag took place
        finished.control->DoEndDrag(nullptr, 0, 0);
        ApplyCursor(EffectiveCursor(finished.control));
        return;
    }
    TPoint screen;
    GetCursorPos(screen);
    const bool accepted = drop && finished.target && finished.accepted;
    TPoint client = finished.target ? finished.target->ScreenToClient(screen) : TPoint{};
    TDragObjectAccess::SetCancelling(finished.object, !drop);
    if (TDragImageList* images = finished.object->GetDragImages()) images->EndDrag();
    TObject* source = finished.object;
    if (auto* controlObject = dynamic_cast<TDragControlObject*>(finished.object))
        source = controlObject->GetControl();
    if (finished.target && !accepted) {
        bool ignored = false;
        finished.target->DragOver(source, client.X, client.Y, dsDragLeave, ignored);
    }
    if (accepted) finished.target->DragDrop(source, client.X, client.Y);
    finished.object->Finished(accepted ? finished.target : nullptr, client.X, client.Y, accepted);
    if (finished.ownObject) finished.object->Free();
    ApplyCursor(crDefault);
}

} // namespace

TMouse* Mouse = &mouseInstance;

const TEnumInfo& EnumInfoOf(TAlign) {
    static const TEnumInfo info("TAlign", {"alNone", "alTop", "alBottom", "alLeft", "alRight", "alClient"});
    return info;
}

const TEnumInfo& EnumInfoOf(TAnchorKind) {
    static const TEnumInfo info("TAnchorKind", {"akLeft", "akTop", "akRight", "akBottom"});
    return info;
}

const TEnumInfo& EnumInfoOf(TDragMode) {
    static const TEnumInfo info("TDragMode", {"dmManual", "dmAutomatic"});
    return info;
}

namespace {

const TPublished<TSizeConstraints> sizeConstraintsProperties{
    {"MaxHeight", &TSizeConstraints::GetMaxHeight, &TSizeConstraints::SetMaxHeight},
    {"MaxWidth", &TSizeConstraints::GetMaxWidth, &TSizeConstraints::SetMaxWidth},
    {"MinHeight", &TSizeConstraints::GetMinHeight, &TSizeConstraints::SetMinHeight},
    {"MinWidth", &TSizeConstraints::GetMinWidth, &TSizeConstraints::SetMinWidth},
};

const TPublished<TControl> controlProperties{
    {"Left", &TControl::GetLeft, &TControl::SetLeft},
    {"Top", &TControl::GetTop, &TControl::SetTop},
    {"Width", &TControl::GetWidth, &TControl::SetWidth},
    {"Height", &TControl::GetHeight, &TControl::SetHeight},
    {"Align", &TControl::GetAlign, &TControl::SetAlign},
    {"Anchors", &TControl::GetAnchors, &TControl::SetAnchors},
    {"Constraints", &TControl::GetConstraints},
    {"Caption", &TControl::GetCaption, &TControl::SetCaption},
    {"Color", &TControl::GetColor, &TControl::SetColor},
    {"Cursor", &TControl::GetCursor, &TControl::SetCursor},
    {"DragCursor", &TControl::GetDragCursor, &TControl::SetDragCursor},
    {"DragMode", &TControl::GetDragMode, &TControl::SetDragMode},
    {"Enabled", &TControl::GetEnabled, &TControl::SetEnabled},
    {"Font", &TControl::GetFont, &TControl::SetFont},
    {"Hint", &TControl::GetHint, &TControl::SetHint},
    {"ParentColor", &TControl::GetParentColor, &TControl::SetParentColor},
    {"ParentFont", &TControl::GetParentFont, &TControl::SetParentFont},
    {"ParentShowHint", &TControl::GetParentShowHint, &TControl::SetParentShowHint},
    {"ShowHint", &TControl::GetShowHint, &TControl::SetShowHint},
    {"Visible", &TControl::GetVisible, &TControl::SetVisible},
};

const TPublished<TWinControl> winControlProperties{
    {"TabOrder", &TWinControl::GetTabOrder, &TWinControl::SetTabOrder},
    {"TabStop", &TWinControl::GetTabStop, &TWinControl::SetTabStop},
    {"ClientWidth", &TWinControl::GetClientWidth, &TWinControl::SetClientWidth},
    {"ClientHeight", &TWinControl::GetClientHeight, &TWinControl::SetClientHeight},
};

} // namespace

// ---------------------------------------------------------------------------------------------
// TControlCanvas

TControlCanvas::~TControlCanvas() {
    Release();
}

void TControlCanvas::Release() {
    if (attachedTo_) {
        QtSupport::SetCanvasSystemClip(*this, nullptr);
        TWinControlAccess::DetachFromImage(attachedTo_, *this);
    }
    attachedTo_ = nullptr;
}

void TControlCanvas::AttachForWindowPaint(TWinControl* window) {
    AttachForPaint(window);
    auto* record = WindowSystem::Find(window->GetHandle());
    if (record && record->paintDepth > 0) QtSupport::SetCanvasSystemClip(*this, &record->painting);
}

void TControlCanvas::AttachForPaint(TWinControl* window) {
    Release();
    TWinControlAccess::AttachToImage(window, *this);
    attachedTo_ = window;
}

void TControlCanvas::CreateHandle() {
    TWinControl* window = dynamic_cast<TWinControl*>(control_);
    const bool windowless = window == nullptr;
    if (windowless) window = control_->GetParent();
    if (!window) return;
    window->HandleNeeded();
    AttachForPaint(window);
    if (windowless) {
        const QRegion bounds(control_->GetLeft(), control_->GetTop(), control_->GetWidth(),
                             control_->GetHeight());
        QtSupport::SetCanvasSystemClip(*this, &bounds);
        SetViewportOrgEx(this, control_->GetLeft(), control_->GetTop(), nullptr);
    }
}

void TControlCanvas::Changed() {
    TCanvas::Changed();
    if (attachedTo_) {
        auto* host = TWinControlAccess::HostOf(attachedTo_);
        if (host && host->widget) host->widget->update();
    }
}

// ---------------------------------------------------------------------------------------------
// Shortcuts and shift states

TShortCut ShortCut(WORD key, TShiftState shift) {
    TShortCut result = key & 0xFF;
    if (shift.Contains(ssShift)) result |= scShift;
    if (shift.Contains(ssCtrl)) result |= scCtrl;
    if (shift.Contains(ssAlt)) result |= scAlt;
    return result;
}

void ShortCutToKey(TShortCut shortCut, WORD& key, TShiftState& shift) {
    key = shortCut & 0xFF;
    shift = {};
    if (shortCut & scShift) shift += ssShift;
    if (shortCut & scCtrl) shift += ssCtrl;
    if (shortCut & scAlt) shift += ssAlt;
}

TShiftState KeysToShiftState(WPARAM keys) {
    TShiftState shift;
    if (keys & MK_SHIFT) shift += ssShift;
    if (keys & MK_CONTROL) shift += ssCtrl;
    if (keys & MK_LBUTTON) shift += ssLeft;
    if (keys & MK_RBUTTON) shift += ssRight;
    if (keys & MK_MBUTTON) shift += ssMiddle;
    if (GetKeyState(VK_MENU) < 0) shift += ssAlt;
    return shift;
}

TShiftState KeyDataToShiftState(LPARAM keyData) {
    TShiftState shift;
    if (GetKeyState(VK_SHIFT) < 0) shift += ssShift;
    if (GetKeyState(VK_CONTROL) < 0) shift += ssCtrl;
    if (keyData & 0x20000000) shift += ssAlt;
    return shift;
}

// ---------------------------------------------------------------------------------------------
// TSizeConstraints

TSizeConstraints::TSizeConstraints(TControl* control) : control_(control) {}

void TSizeConstraints::SetMinWidth(int value) {
    if (value == minWidth_) return;
    minWidth_ = value;
    Changed();
}
void TSizeConstraints::SetMinHeight(int value) {
    if (value == minHeight_) return;
    minHeight_ = value;
    Changed();
}
void TSizeConstraints::SetMaxWidth(int value) {
    if (value == maxWidth_) return;
    maxWidth_ = value;
    Changed();
}
void TSizeConstraints::SetMaxHeight(int value) {
    if (value == maxHeight_) return;
    maxHeight_ = value;
    Changed();
}

void TSizeConstraints::Assign(TPersistent* source) {
    if (auto* other = dynamic_cast<TSizeConstraints*>(source)) {
        minWidth_ = other->minWidth_;
        minHeight_ = other->minHeight_;
        maxWidth_ = other->maxWidth_;
        maxHeight_ = other->maxHeight_;
        Changed();
        return;
    }
    TPersistent::Assign(source);
}

void TSizeConstraints::Apply(int& width, int& height) const {
    if (maxWidth_ > 0) width = std::min(width, maxWidth_);
    if (maxHeight_ > 0) height = std::min(height, maxHeight_);
    width = std::max(width, minWidth_);
    height = std::max(height, minHeight_);
}

void TSizeConstraints::Changed() {
    if (control_) control_->SetBounds(control_->left_, control_->top_, control_->width_, control_->height_);
}

// ---------------------------------------------------------------------------------------------
// TControl

TControl::TControl(TComponent* owner)
    : TComponent(owner), constraints_(std::make_unique<TSizeConstraints>(this)),
      font_(std::make_unique<TFont>()) {
    WindowProc = [this](TMessage& message) { WndProc(message); };
    font_->OnChange = [this](TObject*) {
        parentFont_ = false;
        FontChanged();
        Perform(CM_FONTCHANGED);
    };
}

TControl::~TControl() {
    if (mouseControl == this) mouseControl = nullptr;
    if (Application && Application->GetHintControl() == this) Application->CancelHint();
    if (drag.control == this) DragDone(false);
    if (drag.target == this) drag.target = nullptr;
    if (captureControl == this) SetCaptureControl(nullptr);
    if (parent_) parent_->RemoveControl(this);
}

LRESULT TControl::Perform(UINT msg, WPARAM wParam, LPARAM lParam) {
    TMessage message{msg, wParam, lParam, 0};
    if (WindowProc) WindowProc(message);
    return message.Result;
}

void TControl::SetParent(TWinControl* parent) {
    if (parent == parent_) return;
    if (parent == this) throw EInvalidOperation("A control cannot have itself as its parent");
    if (parent_) parent_->RemoveControl(this);
    if (parent) parent->InsertControl(this);
}

void TControl::ConstrainedResize(int& width, int& height) {
    constraints_->Apply(width, height);
}

void TControl::SetBounds(int left, int top, int width, int height) {
    ConstrainedResize(width, height);
    if (left == left_ && top == top_ && width == width_ && height == height_) return;
    const bool resized = width != width_ || height != height_;
    Invalidate(); // where it was
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
    if (auto* graphic = dynamic_cast<TGraphicControl*>(this))
        static_cast<TControlCanvas*>(graphic->GetCanvas())->Release(); // origin and clip follow the bounds
    Invalidate();                                                      // where it is
    if (parent_ && visible_ && align_ != alNone) parent_->Realign();
    if (resized && !GetComponentState().Contains(csLoading)) Resize();
}

TRect TControl::GetClientRect() const {
    return Rect(0, 0, width_, height_);
}

void TControl::SetClientWidth(int value) {
    SetWidth(width_ - GetClientWidth() + value);
}
void TControl::SetClientHeight(int value) {
    SetHeight(height_ - GetClientHeight() + value);
}

TPoint TControl::GetClientOrigin() const {
    if (!parent_) return Point(left_, top_);
    const TPoint origin = parent_->GetClientOrigin();
    return Point(origin.X + left_, origin.Y + top_);
}

TPoint TControl::ClientToScreen(const TPoint& point) const {
    const TPoint origin = GetClientOrigin();
    return Point(point.X + origin.X, point.Y + origin.Y);
}

TPoint TControl::ScreenToClient(const TPoint& point) const {
    const TPoint origin = GetClientOrigin();
    return Point(point.X - origin.X, point.Y - origin.Y);
}

void TControl::SetAlign(TAlign value) {
    if (value == align_) return;
    align_ = value;
    if (parent_) parent_->Realign();
}

void TControl::SetVisible(bool value) {
    if (value == visible_) return;
    VisibleChanging();
    if (!value) Invalidate(); // the parent repaints what the control covered
    visible_ = value;
    if (value) Invalidate();
    Perform(CM_VISIBLECHANGED, value ? 1 : 0);
    if (auto* window = dynamic_cast<TWinControl*>(this)) window->UpdateShowing();
    if (parent_) parent_->Realign();
}

bool TControl::IsShowing() const {
    return visible_ && parent_ && parent_->IsShowing();
}

void TControl::SetEnabled(bool value) {
    if (value == enabled_) return;
    enabled_ = value;
    EnabledChanged();
    Perform(CM_ENABLEDCHANGED);
}

void TControl::SetColor(TColor value) {
    if (value == color_) return;
    color_ = value;
    parentColor_ = false;
    ColorChanged();
    Perform(CM_COLORCHANGED);
}

void TControl::SetParentColor(bool value) {
    if (value == parentColor_) return;
    parentColor_ = value;
    if (value) ParentColorChanged();
}

void TControl::ParentColorChanged() {
    if (!parentColor_ || !parent_) return;
    if (color_ != parent_->color_) {
        color_ = parent_->color_;
        ColorChanged();
    }
    parentColor_ = true; // ColorChanged of a window passes the colour on to its children
}

void TControl::SetFont(TFont* value) {
    font_->Assign(value);
}

void TControl::SetParentFont(bool value) {
    if (value == parentFont_) return;
    parentFont_ = value;
    if (value) ParentFontChanged();
}

void TControl::ParentFontChanged() {
    if (!parentFont_ || !parent_) return;
    auto handler = std::move(font_->OnChange);
    font_->Assign(parent_->font_.get());
    font_->OnChange = std::move(handler);
    FontChanged(); // of a window, passes the font on to its children
}

void TControl::SetCursor(TCursor value) {
    if (value == cursor_) return;
    cursor_ = value;
    Perform(CM_CURSORCHANGED);
    // The pointer changes at once when it is over this control (or this control holds it).
    TPoint screen;
    GetCursorPos(screen);
    if (GetCaptureControl() == this || FindDragTarget(screen, true) == this)
        ApplyCursor(EffectiveCursor(this));
}

void TControl::SetShowHint(bool value) {
    showHint_ = value;
    parentShowHint_ = false;
}

void TControl::SetParentShowHint(bool value) {
    parentShowHint_ = value;
    if (value && parent_) showHint_ = parent_->showHint_;
}

void TControl::SetPopupMenu(TPopupMenu* value) {
    if (value == popupMenu_) return;
    // A popup menu is a component of the menu unit (complete there, opaque here).
    if (popupMenu_) RemoveFreeNotification(reinterpret_cast<TComponent*>(popupMenu_));
    popupMenu_ = value;
    if (value) FreeNotification(reinterpret_cast<TComponent*>(value));
}

std::string TControl::GetText() const {
    return GetTextValue();
}

void TControl::SetText(const std::string& value) {
    if (value == GetTextValue()) return;
    SetTextValue(value);
    TextChanged();
    Perform(CM_TEXTCHANGED);
}

void TControl::Invalidate() {
    if (parent_ && visible_ && parent_->HandleAllocated()) {
        const TRect bounds = GetBoundsRect();
        InvalidateRect(parent_->GetHandle(), &bounds, !controlStyle_.Contains(csOpaque));
    }
}

void TControl::Update() {
    if (parent_) parent_->Update();
}

void TControl::Repaint() {
    Invalidate();
    Update();
}

void TControl::BringToFront() {
    if (!parent_) return;
    auto& list = parent_->controls_;
    std::erase(list, this);
    list.push_back(this);
    if (auto* window = dynamic_cast<TWinControl*>(this); window && window->host_ && window->host_->widget)
        window->host_->widget->raise();
    Invalidate();
}

void TControl::SendToBack() {
    if (!parent_) return;
    auto& list = parent_->controls_;
    std::erase(list, this);
    list.insert(list.begin(), this);
    if (auto* window = dynamic_cast<TWinControl*>(this); window && window->host_ && window->host_->widget)
        window->host_->widget->lower();
    Invalidate();
}

bool TControl::GetMouseCapture() const {
    return GetCaptureControl() == this;
}

void TControl::SetMouseCapture(bool value) {
    if (value)
        SetCaptureControl(this);
    else if (GetCaptureControl() == this)
        SetCaptureControl(nullptr);
}

void TControl::BeginDrag(bool immediate, int threshold) {
    if (drag.control) return;
    drag = DragState{};
    drag.control = this;
    drag.threshold = threshold < 0 ? Mouse->GetDragThreshold() : threshold;
    GetCursorPos(drag.start);
    SetCaptureControl(this);
    if (immediate) {
        StartDrag();
        if (drag.control) DragTo(drag.start);
    }
}

void TControl::EndDrag(bool drop) {
    if (drag.control == this) DragDone(drop);
}

bool TControl::Dragging() const {
    return drag.control == this;
}

void TControl::BeginAutoDrag() {
    BeginDrag(Mouse->GetDragImmediate(), Mouse->GetDragThreshold());
}

void TControl::DragOver(TObject* source, int x, int y, TDragState state, bool& accept) {
    accept = false;
    if (OnDragOver) {
        accept = true;
        OnDragOver(this, source, x, y, state, accept);
    }
}

void TControl::DragDrop(TObject* source, int x, int y) {
    if (OnDragDrop) OnDragDrop(this, source, x, y);
}

void TControl::DoStartDrag(TDragObject*& dragObject) {
    if (OnStartDrag) OnStartDrag(this, dragObject);
}

void TControl::DoEndDrag(TObject* target, int x, int y) {
    if (OnEndDrag) OnEndDrag(this, target, x, y);
}

void TDragControlObject::Finished(TObject* target, int x, int y, bool accepted) {
    if (!accepted) control_->DragCanceled();
    control_->DoEndDrag(target, x, y);
}

void TControl::Click() {
    if (OnClick) OnClick(this);
}

void TControl::DblClick() {
    if (OnDblClick) OnDblClick(this);
}

void TControl::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    if (OnMouseDown) OnMouseDown(this, button, shift, x, y);
}

void TControl::MouseMove(TShiftState shift, int x, int y) {
    if (OnMouseMove) OnMouseMove(this, shift, x, y);
}

void TControl::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    if (OnMouseUp) OnMouseUp(this, button, shift, x, y);
}

bool TControl::DoMouseWheel(TShiftState shift, int wheelDelta, TPoint mousePos) {
    return false;
}

void TControl::Resize() {
    if (OnResize) OnResize(this);
}

void TControl::Loaded() {
    TComponent::Loaded();
    if (parentFont_) ParentFontChanged();
    if (parentColor_) ParentColorChanged();
}

void TControl::Notification(TComponent* component, TOperation operation) {
    TComponent::Notification(component, operation);
    if (operation == opRemove && reinterpret_cast<TComponent*>(popupMenu_) == component) popupMenu_ = nullptr;
}

void TControl::HandleMouseDown(TMessage& message, TMouseButton button, bool isDouble) {
    DefaultHandler(message); // the window's own handling (a native control) comes first
    if (button == mbLeft && controlStyle_.Contains(csCaptureMouse)) SetMouseCapture(true);
    if (button == mbLeft && controlStyle_.Contains(csClickEvents)) controlState_ += csClicked;
    if (isDouble && controlStyle_.Contains(csClickEvents) && controlStyle_.Contains(csDoubleClicks))
        DblClick();
    if (controlStyle_.Contains(csNoStdEvents)) return;
    TShiftState shift = KeysToShiftState(message.WParam);
    if (isDouble) shift += ssDouble;
    MouseDown(button, shift, message.LParamLo(), message.LParamHi());
}

void TControl::HandleMouseUp(TMessage& message, TMouseButton button) {
    DefaultHandler(message);
    const TPoint point{message.LParamLo(), message.LParamHi()};
    if (button == mbLeft && controlStyle_.Contains(csCaptureMouse)) SetMouseCapture(false);
    if (button == mbLeft && controlState_.Contains(csClicked)) {
        controlState_ -= csClicked;
        if (PtInRect(GetClientRect(), point)) Click();
    }
    if (!controlStyle_.Contains(csNoStdEvents))
        MouseUp(button, KeysToShiftState(message.WParam), point.X, point.Y);
}

void TControl::WndProc(TMessage& message) {
    if (message.Msg >= WM_MOUSEFIRST && message.Msg <= WM_MOUSELAST && message.Msg != WM_MOUSEWHEEL) {
        if (drag.control == this) {
            TPoint screen;
            GetCursorPos(screen);
            switch (message.Msg) {
            case WM_MOUSEMOVE:
                if (!drag.started && (std::abs(screen.X - drag.start.X) > drag.threshold ||
                                      std::abs(screen.Y - drag.start.Y) > drag.threshold))
                    StartDrag();
                if (drag.control && drag.object) DragTo(screen);
                return;
            case WM_LBUTTONUP:
            case WM_RBUTTONUP:
                DragDone(true);
                return;
            default:
                return;
            }
        }
        if ((message.Msg == WM_LBUTTONDOWN || message.Msg == WM_LBUTTONDBLCLK) && dragMode_ == dmAutomatic) {
            BeginAutoDrag();
            return;
        }
    }
    Dispatch(message);
}

void TControl::Dispatch(TMessage& message) {
    switch (message.Msg) {
    case WM_LBUTTONDOWN:
        return HandleMouseDown(message, mbLeft, false);
    case WM_LBUTTONDBLCLK:
        return HandleMouseDown(message, mbLeft, controlStyle_.Contains(csDoubleClicks));
    case WM_RBUTTONDOWN:
        return HandleMouseDown(message, mbRight, false);
    case WM_RBUTTONDBLCLK:
        return HandleMouseDown(message, mbRight, controlStyle_.Contains(csDoubleClicks));
    case WM_MBUTTONDOWN:
        return HandleMouseDown(message, mbMiddle, false);
    case WM_MBUTTONDBLCLK:
        return HandleMouseDown(message, mbMiddle, controlStyle_.Contains(csDoubleClicks));
    case WM_LBUTTONUP:
        return HandleMouseUp(message, mbLeft);
    case WM_RBUTTONUP: {
        HandleMouseUp(message, mbRight);
        // The system follows a right click with WM_CONTEXTMENU at the pointer.
        const TPoint screen = ClientToScreen(Point(message.LParamLo(), message.LParamHi()));
        Perform(WM_CONTEXTMENU, 0, MAKELPARAM(static_cast<WORD>(screen.X), static_cast<WORD>(screen.Y)));
        return;
    }
    case WM_MBUTTONUP:
        return HandleMouseUp(message, mbMiddle);
    case WM_MOUSEMOVE:
        DefaultHandler(message);
        if (!controlStyle_.Contains(csNoStdEvents))
            MouseMove(KeysToShiftState(message.WParam), message.LParamLo(), message.LParamHi());
        return;
    case WM_CONTEXTMENU:
        // The control's popup menu, else the parent's turn.
        if (popupMenu_) {
            PopupMenuAt(popupMenu_, this, Point(message.LParamLo(), message.LParamHi()));
            message.Result = 1;
        } else if (parent_) {
            message.Result = parent_->Perform(WM_CONTEXTMENU, message.WParam, message.LParam);
        }
        return;
    case WM_CANCELMODE:
    case CM_CANCELMODE:
        if (GetCaptureControl() == this) SetCaptureControl(nullptr);
        return;
    default:
        break;
    }
    DefaultHandler(message);
}

void TControl::DefaultHandler(TMessage& message) {
    switch (message.Msg) {
    case WM_GETTEXTLENGTH:
        message.Result = static_cast<LRESULT>(GetTextValue().size());
        break;
    case WM_GETTEXT: {
        // Copies at most WParam - 1 bytes and a terminating zero; answers the bytes copied.
        const std::string text = GetTextValue();
        auto* buffer = reinterpret_cast<char*>(message.LParam);
        if (!buffer || message.WParam == 0) break;
        const std::size_t count = std::min<std::size_t>(text.size(), message.WParam - 1);
        std::copy_n(text.data(), count, buffer);
        buffer[count] = '\0';
        message.Result = static_cast<LRESULT>(count);
        break;
    }
    case WM_SETTEXT:
        SetTextValue(message.LParam ? reinterpret_cast<const char*>(message.LParam) : "");
        message.Result = 1;
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------------------------------------
// TWinControl

TWinControl::TWinControl(TComponent* owner) : TControl(owner), brush_(std::make_unique<TBrush>()) {
    brush_->SetColor(GetColor());
}

TWinControl::~TWinControl() {
    Destroying();
    while (!controls_.empty()) {
        TControl* child = controls_.back();
        RemoveControl(child);
        child->Free();
    }
    // Leave the parent while still a window, so it forgets this one in its tab order too.
    if (GetParent()) GetParent()->RemoveControl(this);
    if (HandleAllocated()) DestroyHandle();
}

TControl* TWinControl::GetControls(int index) const {
    if (index < 0 || index >= GetControlCount())
        throw EListError("List index out of bounds (" + std::to_string(index) + ")");
    return controls_[static_cast<std::size_t>(index)];
}

void TWinControl::InsertControl(TControl* control) {
    control->parent_ = this;
    controls_.push_back(control);
    if (auto* window = dynamic_cast<TWinControl*>(control)) tabList_.push_back(window);
    if (control->parentFont_) control->ParentFontChanged();
    if (control->parentColor_) control->ParentColorChanged();
    if (control->parentShowHint_) control->showHint_ = showHint_;
    if (auto* window = dynamic_cast<TWinControl*>(control); window && HandleAllocated())
        window->CreateHandle();
    Perform(CM_CONTROLLISTCHANGE, reinterpret_cast<WPARAM>(control), 1);
    if (control->visible_) {
        Realign();
        control->Invalidate();
    }
}

void TWinControl::RemoveControl(TControl* control) {
    if (control->parent_ != this) return;
    if (auto* window = dynamic_cast<TWinControl*>(control)) {
        // The focus leaves a window that goes away, and the form forgets it.
        if (TCustomForm* form = GetParentForm(this)) form->ControlRemoved(window);
        if (window->HandleAllocated()) window->DestroyHandle();
        std::erase(tabList_, window);
    }
    if (captureControl == control) SetCaptureControl(nullptr);
    if (control->visible_) control->Invalidate();
    std::erase(controls_, control);
    control->parent_ = nullptr;
    if (!GetComponentState().Contains(csDestroying)) {
        Perform(CM_CONTROLLISTCHANGE, reinterpret_cast<WPARAM>(control), 0);
        Realign();
    }
}

bool TWinControl::ContainsControl(const TControl* control) const {
    for (; control; control = control->parent_)
        if (control == this) return true;
    return false;
}

TControl* TWinControl::ControlAtPos(const TPoint& point, bool allowDisabled, bool allowWinControls) const {
    for (auto it = controls_.rbegin(); it != controls_.rend(); ++it) {
        TControl* control = *it;
        if (!allowWinControls && dynamic_cast<TWinControl*>(control)) continue;
        if (!control->visible_ || (!allowDisabled && !control->enabled_)) continue;
        if (PtInRect(control->GetBoundsRect(), point)) return control;
    }
    return nullptr;
}

HWND TWinControl::GetHandle() {
    if (!handle_) {
        if (parent_) parent_->HandleNeeded();
        CreateHandle();
    }
    return handle_;
}

void TWinControl::CreateHandle() {
    if (handle_) return;
    CreateWnd();
    for (TWinControl* child : tabList_)
        child->CreateHandle();
}

void TWinControl::DestroyHandle() {
    if (!handle_) return;
    controlState_ += csDestroyingHandle;
    for (TWinControl* child : tabList_)
        child->DestroyHandle();
    DestroyWnd();
    controlState_ -= csDestroyingHandle;
}

void TWinControl::RecreateWnd() {
    if (!HandleAllocated()) return;
    const bool hadFocus = Focused();
    DestroyHandle();
    CreateHandle();
    if (hadFocus) ::SetFocus(handle_);
}

void TWinControl::CreateParams(TCreateParams& params) {
    params.Caption = GetTextValue();
    params.Style = WS_CHILD | WS_CLIPSIBLINGS;
    if (controlStyle_.Contains(csAcceptsControls)) params.Style |= WS_CLIPCHILDREN;
    if (!enabled_) params.Style |= WS_DISABLED;
    if (tabStop_) params.Style |= WS_TABSTOP;
    params.X = GetLeft();
    params.Y = GetTop();
    params.Width = GetWidth();
    params.Height = GetHeight();
    params.WindowClassStyle = CS_VREDRAW | CS_HREDRAW;
    if (controlStyle_.Contains(csDoubleClicks)) params.WindowClassStyle |= CS_DBLCLKS;
    params.WinClassName = ClassName();
}

void TWinControl::CreateWnd() {
    TCreateParams params;
    CreateParams(params);
    if (parent_) params.WndParent = parent_->GetHandle();
    CreateWindowHandle(params);
    Perform(WM_CREATE);
}

void TWinControl::CreateWindowHandle(const TCreateParams& params) {
    QtSupport::EnsureApplication();
    handle_ = AllocateHWnd([this](TMessage& message) { MainWndProc(message); });
    auto* record = WindowSystem::Find(handle_);
    record->control = this;
    record->style = static_cast<LONG_PTR>(params.Style);
    record->exStyle = static_cast<LONG_PTR>(params.ExStyle);
    host_ = std::make_unique<Host>();
    QWidget* parentWidget = parent_ && parent_->host_ ? parent_->host_->widget.data() : nullptr;
    Qt::WindowFlags flags = parentWidget ? Qt::Widget : Qt::Window;
    if (!parentWidget) {
        if ((params.Style & WS_CAPTION) == 0) flags |= Qt::FramelessWindowHint;
        if (params.ExStyle & WS_EX_TOOLWINDOW) flags |= Qt::Tool;
        if (params.ExStyle & WS_EX_TOPMOST) flags |= Qt::WindowStaysOnTopHint;
    }
    auto* widget = new THostWidget(this, parentWidget, flags);
    host_->widget = widget;
    if (!parentWidget) {
        widget->setWindowTitle(QString::fromStdString(params.Caption));
        if (params.ExStyle & WS_EX_NOACTIVATE) widget->setAttribute(Qt::WA_ShowWithoutActivating);
    }
    for (int bar = SB_HORZ; bar <= SB_VERT; ++bar) {
        auto* scrollBar = new QScrollBar(bar == SB_HORZ ? Qt::Horizontal : Qt::Vertical, widget);
        scrollBar->hide();
        host_->bars[bar].bar = scrollBar;
        host_->bars[bar].visible = (params.Style & (bar == SB_HORZ ? WS_HSCROLL : WS_VSCROLL)) != 0;
        const int which = bar;
        QObject::connect(scrollBar, &QScrollBar::actionTriggered, widget,
                         [this, which](int action) { InputRouting::ScrollBarAction(this, which, action); });
        QObject::connect(scrollBar, &QScrollBar::sliderReleased, widget,
                         [this, which] { InputRouting::ScrollBarReleased(this, which); });
    }
    ApplyWindowGeometry();
    if (QWidget* native = CreateNativeWidget(widget)) {
        host_->native = native;
        widget->WatchNative(native);
        native->setGeometry(0, nonClientTop_, GetClientWidth(), GetClientHeight());
        native->show();
    }
    InvalidateRect(handle_, nullptr, true);
    if (parentWidget) widget->setVisible(GetVisible());
}

void TWinControl::DestroyWnd() {
    Perform(WM_DESTROY);
    if (GetFocus() == handle_) ::SetFocus(nullptr);
    if (GetCapture() == handle_) ReleaseCapture();
    TWinControlAccess::DetachAll(this);
    if (host_->widget) {
        host_->widget->Detach();
        delete host_->widget.data();
    }
    host_.reset();
    DeallocateHWnd(handle_);
    handle_ = nullptr;
}

QWidget* TWinControl::GetNativeWidget() const {
    return host_ ? host_->native.data() : nullptr;
}

QWidget* TWinControl::GetHostWidget() const {
    return host_ ? host_->widget.data() : nullptr;
}

void TWinControl::ApplyWindowGeometry() {
    if (!host_ || !host_->widget) return;
    QWidget* widget = host_->widget;
    const int width = std::max(GetWidth(), 0);
    const int height = std::max(GetHeight(), 0);
    if (widget->isWindow()) {
        widget->move(GetLeft(), GetTop());
        widget->resize(width, height);
    } else {
        // The parent's widget holds its non-client rows above the client area.
        const int inset = GetParent() ? GetParent()->GetNonClientTop() : 0;
        widget->setGeometry(GetLeft(), GetTop() + inset, width, height);
    }
    TWinControlAccess::LayoutScrollBars(this);
}

void TWinControl::UpdateShowing() {
    if (host_ && host_->widget && !host_->widget->isWindow()) host_->widget->setVisible(GetVisible());
}

bool TWinControl::IsShowing() const {
    if (!GetVisible()) return false;
    if (!GetParent()) return host_ && host_->widget && host_->widget->isVisible();
    return GetParent()->IsShowing();
}

TRect TWinControl::GetClientRect() const {
    TRect rect = TControl::GetClientRect();
    if (host_) {
        if (host_->bars[SB_VERT].visible) rect.Right -= GetSystemMetrics(SM_CXVSCROLL);
        if (host_->bars[SB_HORZ].visible) rect.Bottom -= GetSystemMetrics(SM_CYHSCROLL);
    }
    rect.Bottom -= nonClientTop_;
    rect.Right = std::max(rect.Right, 0);
    rect.Bottom = std::max(rect.Bottom, 0);
    return rect;
}

TPoint TWinControl::GetClientOrigin() const {
    const TPoint origin = TControl::GetClientOrigin();
    return Point(origin.X, origin.Y + nonClientTop_);
}

void TWinControl::SetNonClientTop(int value) {
    value = std::max(value, 0);
    if (value == nonClientTop_) return;
    const int oldClientWidth = GetClientWidth();
    const int oldClientHeight = GetClientHeight();
    nonClientTop_ = value;
    // Windowed children sit in the widget below the new top; client positions stay.
    for (TControl* child : controls_)
        if (auto* window = dynamic_cast<TWinControl*>(child)) window->ApplyWindowGeometry();
    TWinControlAccess::LayoutScrollBars(this);
    if (HandleAllocated()) {
        ClientResized();
        if (host_->widget) host_->widget->update();
    }
    AnchorChildren(oldClientWidth, oldClientHeight);
    Realign();
}

// The client area has a new size: the painting canvases let go of the old image, the whole
// window is painted again and WM_SIZE tells the control.
void TWinControl::ClientResized() {
    TWinControlAccess::FlushImage(this);
    for (TCanvas* canvas : std::vector<TCanvas*>(host_->canvases)) {
        if (auto* controlCanvas = dynamic_cast<TControlCanvas*>(canvas)) controlCanvas->Release();
    }
    InvalidateRect(handle_, nullptr, true);
    Perform(WM_SIZE, SIZE_RESTORED,
            MAKELPARAM(static_cast<WORD>(GetClientWidth()), static_cast<WORD>(GetClientHeight())));
}

void TWinControl::SetBounds(int left, int top, int width, int height) {
    ConstrainedResize(width, height);
    if (left == GetLeft() && top == GetTop() && width == GetWidth() && height == GetHeight()) return;
    const int oldClientWidth = GetClientWidth();
    const int oldClientHeight = GetClientHeight();
    const bool resized = width != GetWidth() || height != GetHeight();
    {
        // The TControl part stores the bounds and realigns the parent; Resize comes below.
        TControl* base = this;
        base->left_ = left;
        base->top_ = top;
        base->width_ = width;
        base->height_ = height;
    }
    ApplyWindowGeometry();
    if (GetParent() && GetAlign() != alNone && GetVisible()) GetParent()->Realign();
    if (!resized) {
        Perform(WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(left), static_cast<WORD>(top)));
        return;
    }
    if (HandleAllocated()) ClientResized();
    AnchorChildren(oldClientWidth, oldClientHeight);
    Realign();
    if (!GetComponentState().Contains(csLoading)) Resize();
}

void TWinControlAccess::SetBoundsFromWidget(TWinControl* control, int left, int top, int width, int height) {
    if (auto* form = dynamic_cast<TCustomForm*>(control)) {
        form->UserResize(Bounds(left, top, width, height));
        return;
    }
    control->SetBounds(left, top, width, height);
}

void TWinControl::AnchorChildren(int oldWidth, int oldHeight) {
    const int dx = GetClientWidth() - oldWidth;
    const int dy = GetClientHeight() - oldHeight;
    if ((dx == 0 && dy == 0) || oldWidth < 0) return;
    DisableAlign();
    for (TControl* child : std::vector<TControl*>(controls_)) {
        if (child->GetAlign() != alNone) continue;
        const TAnchors anchors = child->GetAnchors();
        int left = child->GetLeft(), top = child->GetTop(), width = child->GetWidth(),
            height = child->GetHeight();
        if (anchors.Contains(akRight)) {
            if (anchors.Contains(akLeft))
                width += dx;
            else
                left += dx;
        }
        if (anchors.Contains(akBottom)) {
            if (anchors.Contains(akTop))
                height += dy;
            else
                top += dy;
        }
        child->SetBounds(left, top, width, height);
    }
    EnableAlign();
}

void TWinControl::DisableAlign() {
    ++alignDisabled_;
}

void TWinControl::EnableAlign() {
    if (--alignDisabled_ == 0) Realign();
}

void TWinControl::Realign() {
    if (alignDisabled_ > 0 || GetComponentState().Contains(csDestroying)) return;
    TRect rect = GetClientRect();
    AdjustClientRect(rect);
    DisableAlign();
    AlignControls(nullptr, rect);
    --alignDisabled_;
}

void TWinControl::AlignControls(TControl* control, TRect& rect) {
    // Top, bottom, left, right, client: each kind takes its strip of what is left, in the
    // order of the controls' positions.
    const TAlign order[] = {alTop, alBottom, alLeft, alRight, alClient};
    for (TAlign align : order) {
        std::vector<TControl*> list;
        for (TControl* child : controls_)
            if (child->GetAlign() == align && child->GetVisible()) list.push_back(child);
        auto key = [align](TControl* c) {
            switch (align) {
            case alTop:
                return c->GetTop();
            case alBottom:
                return -(c->GetTop() + c->GetHeight());
            case alLeft:
                return c->GetLeft();
            case alRight:
                return -(c->GetLeft() + c->GetWidth());
            default:
                return 0;
            }
        };
        std::stable_sort(list.begin(), list.end(), [&](TControl* a, TControl* b) { return key(a) < key(b); });
        for (TControl* child : list) {
            const int width = std::max(rect.Right - rect.Left, 0);
            const int height = std::max(rect.Bottom - rect.Top, 0);
            switch (align) {
            case alTop:
                child->SetBounds(rect.Left, rect.Top, width, child->GetHeight());
                rect.Top += child->GetHeight();
                break;
            case alBottom:
                child->SetBounds(rect.Left, rect.Bottom - child->GetHeight(), width, child->GetHeight());
                rect.Bottom -= child->GetHeight();
                break;
            case alLeft:
                child->SetBounds(rect.Left, rect.Top, child->GetWidth(), height);
                rect.Left += child->GetWidth();
                break;
            case alRight:
                child->SetBounds(rect.Right - child->GetWidth(), rect.Top, child->GetWidth(), height);
                rect.Right -= child->GetWidth();
                break;
            case alClient:
                child->SetBounds(rect.Left, rect.Top, width, height);
                break;
            default:
                break;
            }
        }
    }
}

int TWinControl::GetTabOrder() const {
    if (!GetParent()) return -1;
    const auto& list = GetParent()->tabList_;
    return static_cast<int>(std::find(list.begin(), list.end(), this) - list.begin());
}

void TWinControl::SetTabOrder(int value) {
    if (!GetParent()) return;
    auto& list = GetParent()->tabList_;
    std::erase(list, this);
    value = std::clamp(value, 0, static_cast<int>(list.size()));
    list.insert(list.begin() + value, this);
}

void TWinControl::SetTabStop(bool value) {
    if (value == tabStop_) return;
    tabStop_ = value;
    Perform(CM_TABSTOPCHANGED);
}

bool TWinControl::CanFocus() const {
    const TCustomForm* form = GetParentForm(this);
    for (const TControl* control = this; control; control = control->GetParent()) {
        if (!control->GetVisible() || !control->GetEnabled()) return false;
        if (control == form) break;
    }
    return true;
}

void TWinControl::SetFocus() {
    if (TCustomForm* form = GetParentForm(this))
        form->FocusControl(this);
    else
        ::SetFocus(GetHandle());
}

bool TWinControl::Focused() const {
    return handle_ && GetFocus() == handle_;
}

void TWinControl::GetTabOrderList(std::vector<TWinControl*>& list) const {
    for (TWinControl* child : tabList_) {
        list.push_back(child);
        child->GetTabOrderList(list);
    }
}

TWinControl* TWinControl::FindNextControl(TWinControl* current, bool goForward, bool checkTabStop,
                                          bool checkParent) const {
    std::vector<TWinControl*> list;
    GetTabOrderList(list);
    if (list.empty()) return nullptr;
    const int count = static_cast<int>(list.size());
    int start = static_cast<int>(std::find(list.begin(), list.end(), current) - list.begin());
    if (start == count) start = goForward ? count - 1 : 0;
    int index = start;
    for (int step = 0; step < count; ++step) {
        index = goForward ? (index + 1) % count : (index + count - 1) % count;
        TWinControl* candidate = list[static_cast<std::size_t>(index)];
        if (candidate == current) break;
        if (candidate->CanFocus() && (!checkTabStop || candidate->GetTabStop()) &&
            (!checkParent || candidate->GetParent() == this))
            return candidate;
    }
    return nullptr;
}

void TWinControl::SelectNext(TWinControl* current, bool goForward, bool checkTabStop) {
    if (TWinControl* next = FindNextControl(current, goForward, checkTabStop, !checkTabStop))
        next->SetFocus();
}

void TWinControl::Invalidate() {
    if (HandleAllocated()) InvalidateRect(handle_, nullptr, !GetControlStyle().Contains(csOpaque));
}

void TWinControl::Update() {
    if (HandleAllocated()) UpdateWindow(handle_);
}

void TWinControl::ScrollBy(int deltaX, int deltaY) {
    // Windowed children of a window move with its pixels (ScrollWindowEx); the rest here.
    const bool scrollWindow = HandleAllocated();
    for (TControl* child : controls_)
        if (!scrollWindow || !dynamic_cast<TWinControl*>(child))
            child->left_ += deltaX, child->top_ += deltaY;
    if (scrollWindow)
        ScrollWindowEx(handle_, deltaX, deltaY, nullptr, nullptr, nullptr, nullptr,
                       SW_INVALIDATE | SW_SCROLLCHILDREN);
    Realign();
}

void TWinControl::Broadcast(TMessage& message) {
    message.Result = 0;
    // A receiver may free controls (a button's click closing the form): walk a copy, checking.
    for (TControl* child : std::vector<TControl*>(controls_)) {
        if (std::find(controls_.begin(), controls_.end(), child) == controls_.end()) continue;
        child->WindowProc(message);
        if (message.Result != 0) return;
    }
}

void TWinControl::PaintControls(HDC dc, TControl* first) {
    auto it = std::find(controls_.begin(), controls_.end(), first);
    if (it == controls_.end()) it = controls_.begin();
    TRect clip;
    GetClipBox(dc, clip);
    for (; it != controls_.end(); ++it) {
        auto* graphic = dynamic_cast<TGraphicControl*>(*it);
        if (!graphic || !graphic->GetVisible()) continue;
        TRect bounds = graphic->GetBoundsRect();
        TRect overlap;
        if (!IntersectRect(overlap, bounds, clip)) continue;
        auto* canvas = static_cast<TControlCanvas*>(graphic->GetCanvas());
        canvas->AttachForPaint(this);
        // The child sees its own coordinates and can never paint outside its bounds.
        QRegion area(bounds.Left, bounds.Top, bounds.Width(), bounds.Height());
        if (auto* record = WindowSystem::Find(GetHandle()); record && record->paintDepth > 0)
            area = area.intersected(record->painting);
        QtSupport::SetCanvasSystemClip(*canvas, &area);
        SetViewportOrgEx(canvas, bounds.Left, bounds.Top, nullptr);
        try {
            graphic->Paint();
        } catch (...) {
            canvas->Release();
            throw;
        }
        canvas->Release();
    }
}

void TWinControl::PaintWindow(HDC dc) {}

void TWinControl::EraseBackground(HDC dc) {
    TRect clip;
    GetClipBox(dc, clip);
    brush_->SetColor(GetColor());
    ::FillRect(dc, clip, brush_->GetHandle());
}

void TWinControl::PaintHandler(TMessage& message) {
    if (GetNativeWidget()) { // the native widget paints itself
        ValidateRect(handle_, nullptr);
        return;
    }
    TPaintStruct paint;
    HDC dc = BeginPaint(handle_, paint);
    if (!dc) return;
    PaintWindow(dc);
    PaintControls(dc, nullptr);
    EndPaint(handle_, paint);
}

void TWinControl::KeyDown(WORD& key, TShiftState shift) {
    if (OnKeyDown) OnKeyDown(this, key, shift);
}

void TWinControl::KeyPress(char& key) {
    if (OnKeyPress) OnKeyPress(this, key);
}

void TWinControl::KeyUp(WORD& key, TShiftState shift) {
    if (OnKeyUp) OnKeyUp(this, key, shift);
}

void TWinControl::DoEnter() {
    if (OnEnter) OnEnter(this);
}

void TWinControl::DoExit() {
    if (OnExit) OnExit(this);
}

bool TWinControl::DialogKey(WORD key, TShiftState shift) {
    // Offered to every child (buttons answer Enter and Esc); the first taker ends it.
    for (TControl* child : std::vector<TControl*>(controls_))
        if (auto* window = dynamic_cast<TWinControl*>(child); window && window->DialogKey(key, shift))
            return true;
    return false;
}

bool TWinControl::DoKeyDown(TMessage& message) {
    TCustomForm* form = GetParentForm(this);
    const TShiftState shift = KeyDataToShiftState(message.LParam);
    if (form && form != this && form->GetKeyPreview()) {
        WORD key = static_cast<WORD>(message.WParam);
        form->KeyDown(key, shift);
        if (key == 0) return true;
        message.WParam = key;
    }
    if (GetControlStyle().Contains(csNoStdEvents)) return false;
    WORD key = static_cast<WORD>(message.WParam);
    KeyDown(key, shift);
    if (key == 0) return true;
    message.WParam = key;
    return false;
}

bool TWinControl::DoKeyPress(TMessage& message) {
    // Key characters are the class library's single-byte characters; others go on unseen.
    if (message.WParam > 0xFF) return false;
    TCustomForm* form = GetParentForm(this);
    char key = static_cast<char>(message.WParam);
    if (form && form != this && form->GetKeyPreview()) {
        form->KeyPress(key);
        if (key == 0) return true;
    }
    if (!GetControlStyle().Contains(csNoStdEvents)) {
        KeyPress(key);
        if (key == 0) return true;
    }
    message.WParam = static_cast<unsigned char>(key);
    return false;
}

bool TWinControl::DoKeyUp(TMessage& message) {
    TCustomForm* form = GetParentForm(this);
    const TShiftState shift = KeyDataToShiftState(message.LParam);
    WORD key = static_cast<WORD>(message.WParam);
    if (form && form != this && form->GetKeyPreview()) {
        form->KeyUp(key, shift);
        if (key == 0) return true;
    }
    if (!GetControlStyle().Contains(csNoStdEvents)) {
        KeyUp(key, shift);
        if (key == 0) return true;
    }
    message.WParam = key;
    return false;
}

bool TWinControl::IsControlMouseMsg(TMessage& message) {
    TControl* control = nullptr;
    if (GetCapture() == handle_) {
        if (captureControl && captureControl->GetParent() == this) control = captureControl;
    } else {
        control = ControlAtPos(Point(message.LParamLo(), message.LParamHi()), false);
    }
    if (!control) return false;
    const int x = message.LParamLo() - control->GetLeft();
    const int y = message.LParamHi() - control->GetTop();
    message.Result =
        control->Perform(message.Msg, message.WParam, MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)));
    return true;
}

void TWinControl::WndProc(TMessage& message) {
    if (message.Msg >= WM_MOUSEFIRST && message.Msg <= WM_MOUSELAST && message.Msg != WM_MOUSEWHEEL) {
        if (message.Msg == WM_MOUSEMOVE && !drag.control) {
            TControl* over = captureControl;
            if (!over) {
                over = ControlAtPos(Point(message.LParamLo(), message.LParamHi()), false);
                if (!over) over = this;
            }
            TrackMouseControl(over);
        }
        if (IsControlMouseMsg(message)) return;
    }
    TControl::WndProc(message);
}

void TWinControl::Dispatch(TMessage& message) {
    switch (message.Msg) {
    case WM_PAINT:
        PaintHandler(message);
        return;
    case WM_ERASEBKGND:
        EraseBackground(reinterpret_cast<HDC>(message.WParam));
        message.Result = 1;
        return;
    case WM_SETFOCUS:
        if (TCustomForm* form = GetParentForm(this)) form->SetFocusedControl(this);
        break;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        if (DoKeyDown(message)) return;
        break;
    case WM_CHAR:
    case WM_SYSCHAR:
        if (DoKeyPress(message)) return;
        break;
    case WM_KEYUP:
    case WM_SYSKEYUP:
        if (DoKeyUp(message)) return;
        break;
    case WM_MOUSEWHEEL: {
        const TShiftState shift = KeysToShiftState(message.WParam & 0xFFFF);
        const int delta = message.WParamHi();
        const TPoint point{message.LParamLo(), message.LParamHi()};
        bool handled = false;
        if (OnMouseWheel) OnMouseWheel(this, shift, delta, point, handled);
        if (!handled) handled = DoMouseWheel(shift, delta, point);
        if (handled) {
            message.Result = 1;
            return;
        }
        break;
    }
    case WM_SETCURSOR:
        if (static_cast<short>(message.LParam & 0xFFFF) == HTCLIENT) {
            // The cursor of what is under the pointer: a windowless child, or this control.
            TPoint point;
            GetCursorPos(point);
            TControl* over = ControlAtPos(ScreenToClient(point), false);
            ApplyCursor(EffectiveCursor(over ? over : this));
            message.Result = 1;
            return;
        }
        break;
    case CM_ENTER:
        DoEnter();
        return;
    case CM_EXIT:
        DoExit();
        return;
    case CM_DIALOGKEY:
        message.Result =
            DialogKey(static_cast<WORD>(message.WParam), KeyDataToShiftState(message.LParam)) ? 1 : 0;
        return;
    case CM_DIALOGCHAR:
        Broadcast(message);
        return;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        // A native control takes the focus when clicked, as its system counterpart does.
        if (GetNativeWidget() && CanFocus() && !Focused()) SetFocus();
        break;
    default:
        break;
    }
    TControl::Dispatch(message);
}

void TWinControl::DefaultHandler(TMessage& message) {
    if (host_ && host_->currentNativeEvent && host_->native) {
        // Hand the original Qt event to the native widget, past the event filter; a character
        // that KeyPress changed travels as the new character.
        auto event = std::move(host_->currentNativeEvent);
        if ((message.Msg == WM_CHAR || message.Msg == WM_SYSCHAR) && event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event.get());
            const char32_t code = static_cast<char32_t>(message.WParam);
            if (key->text().toUcs4().value(0) != code)
                event = std::make_unique<QKeyEvent>(QEvent::KeyPress, key->key(), key->modifiers(),
                                                    QString::fromUcs4(&code, 1), key->isAutoRepeat());
        }
        InputRouting::DeliverNative(this, event.get());
        return;
    }
    switch (message.Msg) {
    case WM_GETDLGCODE:
        message.Result = 0;
        return;
    case WM_NCHITTEST: {
        const TPoint point = ScreenToClient(Point(message.LParamLo(), message.LParamHi()));
        const TRect client = GetClientRect();
        if (PtInRect(client, point))
            message.Result = HTCLIENT;
        else if (PtInRect(Rect(0, -nonClientTop_, GetWidth(), GetHeight() - nonClientTop_), point))
            message.Result = point.Y < 0 ? HTMENU : point.X >= client.Right ? HTVSCROLL : HTHSCROLL;
        else
            message.Result = HTNOWHERE;
        return;
    }
    case WM_MOUSEACTIVATE:
        // The parents decide first, as the system asks them before the child.
        message.Result =
            GetParent() ? GetParent()->Perform(WM_MOUSEACTIVATE, message.WParam, message.LParam) : 0;
        if (message.Result == 0) message.Result = MA_ACTIVATE;
        return;
    default:
        break;
    }
    TControl::DefaultHandler(message);
}

void TWinControl::MainWndProc(TMessage& message) {
    try {
        if (host_ && host_->native && message.Msg != WM_PAINT) {
            // Input of a native control brings its Qt event along for DefaultHandler.
            auto& kept = host_->nativeEvents;
            const DWORD time = GetMessageTime();
            auto it = std::find_if(kept.begin(), kept.end(), [&](const Host::NativeEvent& entry) {
                return entry.message == message.Msg && entry.wParam == message.WParam &&
                       entry.lParam == message.LParam && entry.time == time;
            });
            if (it != kept.end()) {
                host_->currentNativeEvent = std::move(it->event);
                host_->currentReceiver = it->receiver;
                kept.erase(it);
            }
        }
        WindowProc(message);
        if (host_) host_->currentNativeEvent.reset();
    } catch (...) {
        if (host_) host_->currentNativeEvent.reset();
        Application->HandleException(this);
    }
}

void TWinControl::Loaded() {
    TControl::Loaded();
    Realign();
}

void TWinControl::FontChanged() {
    for (TControl* child : controls_)
        child->ParentFontChanged();
    Invalidate();
}

void TWinControl::ColorChanged() {
    brush_->SetColor(GetColor());
    for (TControl* child : controls_)
        child->ParentColorChanged();
    Invalidate();
}

void TWinControl::TextChanged() {
    if (host_ && host_->widget && host_->widget->isWindow())
        host_->widget->setWindowTitle(QString::fromStdString(GetTextValue()));
}

void TWinControl::EnabledChanged() {
    if (handle_) {
        auto* record = WindowSystem::Find(handle_);
        if (GetEnabled())
            record->style &= ~static_cast<LONG_PTR>(WS_DISABLED);
        else
            record->style |= WS_DISABLED;
        if (host_->native) host_->native->setEnabled(GetEnabled());
    }
    Invalidate();
}

std::string TWinControl::GetTextValue() const {
    return TControl::GetTextValue();
}

void TWinControl::SetTextValue(const std::string& value) {
    TControl::SetTextValue(value);
}

// ---------------------------------------------------------------------------------------------
// Images and canvases of windows

void TWinControlAccess::FlushImage(TWinControl* control) {
    if (!control->host_) return;
    for (TCanvas* canvas : control->host_->canvases)
        QtSupport::FlushCanvas(*canvas);
}

void TWinControlAccess::DetachAll(TWinControl* control) {
    for (TCanvas* canvas : std::vector<TCanvas*>(control->host_->canvases)) {
        if (auto* controlCanvas = dynamic_cast<TControlCanvas*>(canvas))
            controlCanvas->Release();
        else
            DetachFromImage(control, *canvas);
    }
}

void TWinControlAccess::AttachToImage(TWinControl* control, TCanvas& canvas) {
    control->HandleNeeded();
    auto& host = *control->host_;
    const TRect client = control->GetClientRect();
    if (host.image.width() != client.Width() || host.image.height() != client.Height()) {
        // A new size: every canvas lets go of the old image first.
        DetachAll(control);
        QImage image(std::max(client.Width(), 1), std::max(client.Height(), 1), QImage::Format_RGB32);
        image.fill(QtSupport::ToQColor(control->GetColor()));
        if (!host.image.isNull()) {
            QPainter painter(&image);
            painter.drawImage(0, 0, host.image);
        }
        host.image = std::move(image);
    }
    QtSupport::AttachCanvas(canvas, host.image);
    host.canvases.push_back(&canvas);
}

void TWinControlAccess::DetachFromImage(TWinControl* control, TCanvas& canvas) {
    if (!control->host_) return;
    auto& canvases = control->host_->canvases;
    if (std::find(canvases.begin(), canvases.end(), &canvas) == canvases.end()) return;
    QtSupport::DetachCanvas(canvas);
    std::erase(canvases, &canvas);
}

// ---------------------------------------------------------------------------------------------
// TCustomControl and TGraphicControl

TCustomControl::TCustomControl(TComponent* owner)
    : TWinControl(owner), canvas_(std::make_unique<TControlCanvas>(this)) {}

TCustomControl::~TCustomControl() {
    static_cast<TControlCanvas*>(canvas_.get())->Release();
    if (HandleAllocated()) DestroyHandle();
}

void TCustomControl::Paint() {
    if (OnPaint) OnPaint(this);
}

void TCustomControl::PaintWindow(HDC dc) {
    static_cast<TControlCanvas*>(canvas_.get())->RunWindowPaint(this, [this] { Paint(); });
}

TGraphicControl::TGraphicControl(TComponent* owner)
    : TControl(owner), canvas_(std::make_unique<TControlCanvas>(this)) {}

TGraphicControl::~TGraphicControl() {
    static_cast<TControlCanvas*>(canvas_.get())->Release();
}

void TGraphicControl::Dispatch(TMessage& message) {
    TControl::Dispatch(message);
}

// ---------------------------------------------------------------------------------------------
// Capture, drag and lookup

bool WindowSystem::PrepareMouseMessage(const TMsg& msg) {
    TWinControl* window = FindControl(msg.hwnd);
    if (!window) return true;
    const bool press = msg.message == WM_LBUTTONDOWN || msg.message == WM_RBUTTONDOWN ||
                       msg.message == WM_MBUTTONDOWN || msg.message == WM_LBUTTONDBLCLK ||
                       msg.message == WM_RBUTTONDBLCLK || msg.message == WM_MBUTTONDBLCLK;
    const LPARAM screen = MAKELPARAM(static_cast<WORD>(msg.pt.X), static_cast<WORD>(msg.pt.Y));
    int hit = HTCLIENT;
    if (!GetCapture() && !drag.control) {
        hit = static_cast<int>(SendMessage(msg.hwnd, WM_NCHITTEST, 0, screen));
        SendMessage(msg.hwnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(msg.hwnd),
                    MAKELPARAM(static_cast<WORD>(hit), static_cast<WORD>(msg.message)));
    }
    TCustomForm* form = GetParentForm(window);
    if (press && form && !form->GetActive() && form->IsShowing()) {
        HWND top = form->GetHandle();
        const LRESULT answer =
            SendMessage(msg.hwnd, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(top),
                        MAKELPARAM(static_cast<WORD>(hit), static_cast<WORD>(msg.message)));
        if (answer == MA_ACTIVATE || answer == MA_ACTIVATEANDEAT) form->Activate(true);
        if (answer == MA_ACTIVATEANDEAT || answer == MA_NOACTIVATEANDEAT) return false;
    }
    return true;
}

TWinControl* FindControl(HWND handle) {
    auto* record = WindowSystem::Find(handle);
    return record ? record->control : nullptr;
}

TControl* FindDragTarget(const TPoint& screenPoint, bool allowDisabled) {
    TWinControl* window = FindControl(WindowFromPoint(screenPoint));
    if (!window) return nullptr;
    if (TControl* child = window->ControlAtPos(window->ScreenToClient(screenPoint), allowDisabled))
        return child;
    return window;
}

TCustomForm* GetParentForm(const TControl* control) {
    const TControl* top = control;
    while (top && top->GetParent())
        top = top->GetParent();
    return dynamic_cast<TCustomForm*>(const_cast<TControl*>(top));
}

TControl* GetCaptureControl() {
    if (captureControl) {
        HWND capture = GetCapture();
        auto* window = dynamic_cast<TWinControl*>(captureControl);
        HWND expected =
            window ? window->GetHandle()
                   : (captureControl->GetParent() ? captureControl->GetParent()->GetHandle() : nullptr);
        if (capture != expected) captureControl = nullptr;
    }
    if (!captureControl) return FindControl(GetCapture());
    return captureControl;
}

void SetCaptureControl(TControl* control) {
    captureControl = nullptr;
    if (!control) {
        ReleaseCapture();
        return;
    }
    if (auto* window = dynamic_cast<TWinControl*>(control)) {
        SetCapture(window->GetHandle());
    } else if (control->GetParent()) {
        SetCapture(control->GetParent()->GetHandle());
    }
    captureControl = control;
}

void CancelDrag() {
    DragDone(false);
}

TDragObject* GetDragObject() {
    return drag.object;
}

TControl* TMouse::GetCapture() const {
    return GetCaptureControl();
}

void TMouse::SetCapture(TControl* control) {
    SetCaptureControl(control);
}

TPoint TMouse::GetCursorPos() const {
    TPoint point;
    ::GetCursorPos(point);
    return point;
}

void TMouse::SetCursorPos(const TPoint& point) {
    ::SetCursorPos(point.X, point.Y);
}
