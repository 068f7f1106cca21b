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
    {"HelpContext", &TControl::GetHelpContext, &TControl::SetHelpContext},
    {"Hint", &TControl::GetHint, &TControl::SetHint},
    {"ParentColor", &TControl::GetParentColor, &TControl::SetParentColor},
    {"ParentFont", &TControl::GetParentFont, &TControl::SetParentFont},
    {"ParentShowHint", &TControl::GetParentShowHint, &TControl::SetParentShowHint},
    {"ShowHint", &TControl::GetShowHint, &TControl::SetShowHint},
    {"Visible", &TControl::GetVisible, &TControl::SetVisible},
};

} // namespace

// ---------------------------------------------------------------------------------------------
// TControlCanvas

TControlCanvas::~TControlCanvas() {
    Release();
}

// Undoes an attachment: the clip goes first, then the link to the window's image. With nothing
// attached it only resets the fields, so it may be called at any time, as SetBounds and the
// destructor do.
void TControlCanvas::Release() {
    if (attachedTo_) {
        QtSupport::SetCanvasSystemClip(*this, nullptr);
        TWinControlAccess::DetachFromImage(attachedTo_, *this);
    }
    attachedTo_ = nullptr;
    windowPaint_ = false;
}

// The clip and windowPaint_ must be set after AttachForPaint, because that call starts with
// Release, which clears both. Outside a paint of the window (paintDepth 0) this is a plain
// attachment.
void TControlCanvas::AttachForWindowPaint(TWinControl* window) {
    AttachForPaint(window);
    auto* record = WindowSystem::Find(window->GetHandle());
    if (record && record->paintDepth > 0) {
        QtSupport::SetCanvasSystemClip(*this, &record->painting);
        windowPaint_ = true;
    }
}

void TControlCanvas::AttachForPaint(TWinControl* window) {
    // Leaves the former window first, so the canvas is attached to one image at a time.
    Release();
    TWinControlAccess::AttachToImage(window, *this);
    attachedTo_ = window;
}

// A window control draws on its own image. A windowless one borrows its parent's, clipped to its
// bounds and with the origin moved: for a control at Left 10, Top 20, a point drawn at (0, 0)
// lands on (10, 20) of the parent. Without a parent nothing is attached.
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
    // A whole-window update per drawing call would repaint everything for a strip.
    if (attachedTo_ && !windowPaint_) {
        auto* host = TWinControlAccess::HostOf(attachedTo_);
        if (host && host->widget) host->widget->update();
    }
}

// ---------------------------------------------------------------------------------------------
// Shortcuts and shift states

TShortCut ShortCut(WORD key, TShiftState shift) {
    // Keeps the low byte of the key and adds a flag for each of Shift, Ctrl and Alt; mouse buttons
    // in the shift state are ignored. ShortCutToKey takes the same value apart again.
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
    // The mouse message's key flags have no bit for Alt, so it is read from the keyboard state,
    // where a negative value means the key is down.
    if (GetKeyState(VK_MENU) < 0) shift += ssAlt;
    return shift;
}

TShiftState KeyDataToShiftState(LPARAM keyData) {
    TShiftState shift;
    if (GetKeyState(VK_SHIFT) < 0) shift += ssShift;
    if (GetKeyState(VK_CONTROL) < 0) shift += ssCtrl;
    // Bit 29 of a key message's data tells that Alt is held; Shift and Ctrl have no such bit and
    // come from the keyboard state.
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
        // Copies the four fields directly and calls Changed once. Going through the setters would
        // resize the control up to four times, against limits only partly copied.
        minWidth_ = other->minWidth_;
        minHeight_ = other->minHeight_;
        maxWidth_ = other->maxWidth_;
        maxHeight_ = other->maxHeight_;
        Changed();
        return;
    }
    TPersistent::Assign(source);
}

// A maximum of 0 or less means no limit. The minimum is applied last and so wins over a smaller
// maximum: with minimum 100 and maximum 80, a width of 90 becomes 80 and then 100.
void TSizeConstraints::Apply(int& width, int& height) const {
    if (maxWidth_ > 0) width = std::min(width, maxWidth_);
    if (maxHeight_ > 0) height = std::min(height, maxHeight_);
    width = std::max(width, minWidth_);
    height = std::max(height, minHeight_);
}

void TSizeConstraints::Changed() {
    // Sends the present bounds through SetBounds again, which applies the new limits and returns
    // early if the size already fits.
    if (control_) control_->SetBounds(control_->left_, control_->top_, control_->width_, control_->height_);
}

// ---------------------------------------------------------------------------------------------
// TControl

TControl::TControl(TComponent* owner)
    : TComponent(owner), constraints_(std::make_unique<TSizeConstraints>(this)),
      font_(std::make_unique<TFont>()) {
    // Perform calls through this replaceable function, so code that puts its own in place sees the
    // messages before WndProc does. Such code should keep the former function and call it for what
    // it does not handle.
    WindowProc = [this](TMessage& message) { WndProc(message); };
    // A change made to the font directly means the control no longer follows its parent's.
    // ParentFontChanged takes this handler off while it copies, so that following the parent does
    // not end the following.
    font_->OnChange = [this](TObject*) {
        parentFont_ = false;
        FontChanged();
        Perform(CM_FONTCHANGED);
    };
}

// Tracking and the hint must drop their pointers to this control before it is gone. Leaving the
// parent comes last and takes it out of the parent's care.
TControl::~TControl() {
    ControlTracking::Forget(this);
    if (Application && Application->GetHintControl() == this) Application->CancelHint();
    if (parent_) parent_->RemoveControl(this);
}

// Runs the message at once, without the queue, and answers its Result, which is 0 unless a handler
// sets it.
LRESULT TControl::Perform(UINT msg, WPARAM wParam, LPARAM lParam) {
    TMessage message{msg, wParam, lParam, 0};
    if (WindowProc) WindowProc(message);
    return message.Result;
}

// Moving to another parent is a removal followed by an insertion, so both parents get to do their
// part. A null parent only takes the control out.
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
    // The limits are applied before the comparison, so a request that is cut back to the present
    // size counts as no change and causes no repaint or Resize.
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
    // A mere move raises no Resize. During loading the bounds arrive one property at a time, so
    // the event is held back then as well.
    if (resized && !GetComponentState().Contains(csLoading)) Resize();
}

TRect TControl::GetClientRect() const {
    return Rect(0, 0, width_, height_);
}

void TControl::SetClientWidth(int value) {
    // The difference between the outer and client width is the frame, which is kept: with width
    // 200 and client width 196, asking for 300 gives 200 - 196 + 300 = 304.
    SetWidth(width_ - GetClientWidth() + value);
}
void TControl::SetClientHeight(int value) {
    SetHeight(height_ - GetClientHeight() + value);
}

// Adds up the offsets through the chain of parents. With the parent's client origin at (100, 50),
// a control at Left 10, Top 5 answers (110, 55). ClientToScreen adds this origin and
// ScreenToClient subtracts it.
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
    // Needed for a change to alNone too, as the siblings may take over the room this control gives
    // up.
    if (parent_) parent_->Realign();
}

void TControl::SetVisible(bool value) {
    if (value == visible_) return;
    VisibleChanging();
    // Invalidate does nothing for a hidden control, so it has to run before visible_ is cleared
    // when hiding, and after it is set when showing.
    if (!value) Invalidate(); // the parent repaints what the control covered
    visible_ = value;
    if (value) Invalidate();
    Perform(CM_VISIBLECHANGED, value ? 1 : 0);
    if (auto* window = dynamic_cast<TWinControl*>(this)) window->UpdateShowing();
    if (parent_) parent_->RealignFor(this);
}

// True only if this control and its ancestors are visible. A control without a parent answers
// false here, so a top-level window has to answer for itself in an override.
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
    // A colour set directly ends the following of the parent's. Setting the colour the control
    // already has returns above and leaves parentColor_ as it was.
    parentColor_ = false;
    ColorChanged();
    Perform(CM_COLORCHANGED);
}

void TControl::SetParentColor(bool value) {
    if (value == parentColor_) return;
    parentColor_ = value;
    // Turning this on takes the parent's colour at once; turning it off keeps the colour last
    // taken.
    if (value) ParentColorChanged();
}

void TControl::ParentColorChanged() {
    if (!parentColor_ || !parent_) return;
    if (color_ != parent_->color_) {
        // Written straight to the field, because SetColor would clear parentColor_ and send
        // CM_COLORCHANGED.
        color_ = parent_->color_;
        ColorChanged();
    }
    parentColor_ = true; // ColorChanged of a window passes the colour on to its children
}

void TControl::SetFont(TFont* value) {
    // Copies the contents into the control's own font object, so the caller keeps value. The rest
    // of the work is left to the font's OnChange handler.
    font_->Assign(value);
}

void TControl::SetParentFont(bool value) {
    if (value == parentFont_) return;
    parentFont_ = value;
    if (value) ParentFontChanged();
}

void TControl::ParentFontChanged() {
    if (!parentFont_ || !parent_) return;
    // With the handler in place, this copy would clear parentFont_ and the control would miss the
    // parent's next change. FontChanged is called by hand below for the same reason: the handler
    // is off during the copy.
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
        ControlTracking::ApplyCursor(ControlTracking::EffectiveCursor(this));
}

void TControl::SetHint(const std::string& value) {
    if (value == hint_) return;
    hint_ = value;
    ControlTracking::HintChanged(this);
}

void TControl::SetShowHint(bool value) {
    showHint_ = value;
    parentShowHint_ = false;
}

void TControl::SetParentShowHint(bool value) {
    parentShowHint_ = value;
    // Without a parent the flag is only remembered and showHint_ keeps its value.
    if (value && parent_) showHint_ = parent_->showHint_;
}

void TControl::SetPopupMenu(TPopupMenu* value) {
    if (value == popupMenu_) return;
    // A popup menu is a component of the menu unit (complete there, opaque here).
    if (popupMenu_) RemoveFreeNotification(reinterpret_cast<TComponent*>(popupMenu_));
    popupMenu_ = value;
    // Asks to be told when the menu is destroyed; Notification then clears popupMenu_, so it does
    // not dangle. The request on the former menu is withdrawn first.
    if (value) FreeNotification(reinterpret_cast<TComponent*>(value));
}

std::string TControl::GetText() const {
    return GetTextValue();
}

void TControl::SetText(const std::string& value) {
    // Setting the same text again sends no notifications. Otherwise the text is stored first, so
    // TextChanged and the handlers of CM_TEXTCHANGED already read the new one.
    if (value == GetTextValue()) return;
    SetTextValue(value);
    TextChanged();
    Perform(CM_TEXTCHANGED);
}

void TControl::Invalidate() {
    if (parent_ && visible_ && parent_->HandleAllocated()) {
        const TRect bounds = GetBoundsRect();
        // The area belongs to the parent's window, so that is where it is marked for painting, in
        // the parent's coordinates. The background is erased first unless csOpaque says that the
        // control covers its whole area itself.
        InvalidateRect(parent_->GetHandle(), &bounds, !controlStyle_.Contains(csOpaque));
    }
}

void TControl::Update() {
    // Passes the request up, as a control without a window has no paint of its own waiting; the
    // window above it does the painting.
    if (parent_) parent_->Update();
}

void TControl::Repaint() {
    Invalidate();
    Update();
}

// The order of the parent's controls_ is the stacking order, with the last one on top. A window
// control has a widget with a stacking of its own, which must be raised as well to stay in step
// with the list.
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
    // The start of the list is the bottom of the stack.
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
    ControlTracking::BeginDrag(this, immediate, threshold);
}

void TControl::EndDrag(bool drop) {
    ControlTracking::EndDrag(this, drop);
}

bool TControl::Dragging() const {
    return ControlTracking::DraggedControl() == this;
}

void TControl::BeginAutoDrag() {
    BeginDrag(Mouse->GetDragImmediate(), Mouse->GetDragThreshold());
}

// Without a handler the control refuses the drag. With one, accept starts as true, so a handler
// that leaves it alone accepts.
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

// The drag object is passed by reference, so the handler can put one of its own in its place.
void TControl::DoStartDrag(TDragObject*& dragObject) {
    if (OnStartDrag) OnStartDrag(this, dragObject);
}

void TControl::DoEndDrag(TObject* target, int x, int y) {
    if (OnEndDrag) OnEndDrag(this, target, x, y);
}

void TDragControlObject::Finished(TObject* target, int x, int y, bool accepted) {
    // A refused drop calls DragCanceled first, so the control can undo its own state before
    // OnEndDrag runs. DoEndDrag follows in either case.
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
    // Font and colour are taken again once loading is done, since the parent may have received its
    // own after this control was put in it.
    if (parentFont_) ParentFontChanged();
    if (parentColor_) ParentColorChanged();
}

void TControl::Notification(TComponent* component, TOperation operation) {
    TComponent::Notification(component, operation);
    // The menu's type is opaque here, so only the addresses are compared.
    if (operation == opRemove && reinterpret_cast<TComponent*>(popupMenu_) == component) popupMenu_ = nullptr;
}

void TControl::HandleMouseDown(TMessage& message, TMouseButton button, bool isDouble) {
    // A press elsewhere ends the modes of each active form's focused control (a calendar or
    // drop-down it has open), before this control takes the capture.
    if (button == mbLeft)
        for (TControl* control = this; control; control = control->parent_)
            if (auto* form = dynamic_cast<TCustomForm*>(control); form && form->GetActive())
                if (TWinControl* active = form->GetActiveControl(); active && active != this)
                    active->Perform(CM_CANCELMODE, 0, reinterpret_cast<LPARAM>(this));
    DefaultHandler(message); // the window's own handling (a native control) comes first
    // A press that opened a popup of Qt's own (a combo box's list) leaves the mouse to it: the
    // release goes there, so a capture taken now would hold on and send the next press anywhere
    // back to this control.
    if (button == mbLeft && controlStyle_.Contains(csCaptureMouse) && !QApplication::activePopupWidget())
        SetMouseCapture(true);
    // Remembers that the press began on this control. HandleMouseUp raises Click only if this mark
    // is still set, so a press begun elsewhere and released here does not click.
    if (button == mbLeft && controlStyle_.Contains(csClickEvents)) controlState_ += csClicked;
    if (isDouble && controlStyle_.Contains(csClickEvents) && controlStyle_.Contains(csDoubleClicks))
        DblClick();
    // Holds back only MouseDown; the capture, the click mark and DblClick above do not depend on
    // it.
    if (controlStyle_.Contains(csNoStdEvents)) return;
    TShiftState shift = KeysToShiftState(message.WParam);
    if (isDouble) shift += ssDouble;
    MouseDown(button, shift, message.LParamLo(), message.LParamHi());
}

void TControl::HandleMouseUp(TMessage& message, TMouseButton button) {
    try {
        DefaultHandler(message);
    } catch (...) {
        // A native click whose handler raised still ends the press: the mouse is let go.
        if (button == mbLeft && controlStyle_.Contains(csCaptureMouse)) SetMouseCapture(false);
        controlState_ -= csClicked;
        throw;
    }
    const TPoint point{message.LParamLo(), message.LParamHi()};
    // Capture and click mark are both let go before Click runs, so a handler that opens a dialog
    // or raises does not leave the mouse held or a press pending.
    if (button == mbLeft && controlStyle_.Contains(csCaptureMouse)) SetMouseCapture(false);
    if (button == mbLeft && controlState_.Contains(csClicked)) {
        controlState_ -= csClicked;
        // Releasing outside the control calls the click off: for a client area 80 wide, a release
        // at X 85 raises no Click, though MouseUp still follows with that point.
        if (PtInRect(GetClientRect(), point)) Click();
    }
    if (!controlStyle_.Contains(csNoStdEvents))
        MouseUp(button, KeysToShiftState(message.WParam), point.X, point.Y);
}

// A drag in progress gets first claim on mouse messages, except for the wheel. With dmAutomatic a
// left press starts a drag here and goes no further, so it does not reach HandleMouseDown from
// this call.
void TControl::WndProc(TMessage& message) {
    if (message.Msg >= WM_MOUSEFIRST && message.Msg <= WM_MOUSELAST && message.Msg != WM_MOUSEWHEEL) {
        if (ControlTracking::DragMouseMessage(this, message.Msg)) return;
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
        // A control without csDoubleClicks gets the second press of a double click as an ordinary
        // one, so quick clicking does not lose presses.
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
        // Comes after MouseUp. The coordinates are cut to 16 bits each, so a point left of the
        // main screen such as X -5 travels as 0xFFFB and must be read back as a signed value.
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
            // The point is in screen coordinates, so it goes up unchanged. The parent's answer
            // becomes this control's, and with no menu on the way up Result stays as it was.
            message.Result = parent_->Perform(WM_CONTEXTMENU, message.WParam, message.LParam);
        }
        return;
    case WM_CANCELMODE:
    case CM_CANCELMODE:
        // Only the holder gives up the mouse; for other controls the message has no effect here.
        if (GetCaptureControl() == this) SetCaptureControl(nullptr);
        return;
    default:
        break;
    }
    // Reached only by messages without a case above. The mouse cases call DefaultHandler
    // themselves, at the point where the native handling has to happen.
    DefaultHandler(message);
}

void TControl::DefaultHandler(TMessage& message) {
    switch (message.Msg) {
    case WM_GETTEXTLENGTH:
        // Counts bytes without the terminating zero, so a buffer for WM_GETTEXT needs one more.
        message.Result = static_cast<LRESULT>(GetTextValue().size());
        break;
    case WM_GETTEXT: {
        // Copies at most WParam - 1 bytes and a terminating zero; answers the bytes copied.
        const std::string text = GetTextValue();
        auto* buffer = reinterpret_cast<char*>(message.LParam);
        // A size of 0 has to stop here, since WParam - 1 is unsigned and would wrap round to a
        // huge count.
        if (!buffer || message.WParam == 0) break;
        // For the text "hello" and WParam 4 this is min(5, 3) = 3: the buffer receives "hel" and a
        // zero, and the answer is 3.
        const std::size_t count = std::min<std::size_t>(text.size(), message.WParam - 1);
        std::copy_n(text.data(), count, buffer);
        buffer[count] = '\0';
        message.Result = static_cast<LRESULT>(count);
        break;
    }
    case WM_SETTEXT:
        // A null pointer counts as an empty text.
        SetTextValue(message.LParam ? reinterpret_cast<const char*>(message.LParam) : "");
        message.Result = 1;
        break;
    default:
        break;
    }
}
