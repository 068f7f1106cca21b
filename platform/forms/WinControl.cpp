// Windowed controls: the host widget behind each, child controls and their layout, focus and
// keyboard routing, mouse messages passed on to windowless children, scroll bars, and the image
// a window paints on.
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

namespace {

// Each control here pairs a window handle with a Host that holds its Qt widget, two scroll bars,
// an optional native widget and the image that canvases draw on. Messages enter at MainWndProc.
// WndProc diverts mouse messages to windowless children, Dispatch serves painting, keys and focus,
// and DefaultHandler deals with what is left, handing kept Qt events to the native widget. Windows
// are built parent first and torn down children first. A change of size stores the bounds, moves
// the widget, drops the canvases from the old image, then moves anchored children and realigns the
// rest.
const TPublished<TWinControl> winControlProperties{
    {"TabOrder", &TWinControl::GetTabOrder, &TWinControl::SetTabOrder},
    {"TabStop", &TWinControl::GetTabStop, &TWinControl::SetTabStop},
    {"Ctl3D", &TWinControl::GetCtl3D, &TWinControl::SetCtl3D},
    {"ParentCtl3D", &TWinControl::GetParentCtl3D, &TWinControl::SetParentCtl3D},
    {"ClientWidth", &TWinControl::GetClientWidth, &TWinControl::SetClientWidth},
    {"ClientHeight", &TWinControl::GetClientHeight, &TWinControl::SetClientHeight},
};

} // namespace

// ---------------------------------------------------------------------------------------------
// TWinControl

TWinControl::TWinControl(TComponent* owner) : TControl(owner), brush_(std::make_unique<TBrush>()) {
    brush_->SetColor(GetColor());
}

// The alive flag falls first because a MainWndProc call further up the stack may hold a copy of it
// and must stop touching members once this destructor has begun.
TWinControl::~TWinControl() {
    *alive_ = false;
    // Comes before the children are removed: RemoveControl and Realign test csDestroying, so the
    // teardown neither sends CM_CONTROLLISTCHANGE nor lays out the shrinking list.
    Destroying();
    // Removing a child before freeing it clears its parent_, so the child's own destructor does
    // not call back into this list, and it shortens the list so that the loop ends.
    while (!controls_.empty()) {
        TControl* child = controls_.back();
        RemoveControl(child);
        child->Free();
    }
    // Leave the parent while still a window, so it forgets this one in its tab order too.
    if (GetParent()) GetParent()->RemoveControl(this);
    // With a parent, RemoveControl has already destroyed the handle; this line serves windows
    // without one.
    if (HandleAllocated()) DestroyHandle();
}

TControl* TWinControl::GetControls(int index) const {
    if (index < 0 || index >= GetControlCount())
        throw EListError("List index out of bounds (" + std::to_string(index) + ")");
    return controls_[static_cast<std::size_t>(index)];
}

// Appends the control, which puts it on top: ControlAtPos searches from the back and PaintControls
// paints from the front. The parent link is set first because the steps that follow, such as
// ParentCtl3DChanged, read it. The control must not still be in another parent's list, as nothing
// here takes it out.
void TWinControl::InsertControl(TControl* control) {
    control->parent_ = this;
    controls_.push_back(control);
    if (auto* window = dynamic_cast<TWinControl*>(control)) tabList_.push_back(window);
    // Font, colour and hint setting are inherited only where the child's own flag asks for it; a
    // child with its own values keeps them.
    if (control->parentFont_) control->ParentFontChanged();
    if (control->parentColor_) control->ParentColorChanged();
    if (control->parentShowHint_) control->showHint_ = showHint_;
    if (auto* window = dynamic_cast<TWinControl*>(control)) window->ParentCtl3DChanged();
    // If this control has no window yet, the child waits too: CreateHandle later walks tabList_
    // and builds it then.
    if (auto* window = dynamic_cast<TWinControl*>(control); window && HandleAllocated())
        window->CreateHandle();
    // The last argument tells the two cases apart: 1 for a control that was added, 0 when
    // RemoveControl sends the message.
    Perform(CM_CONTROLLISTCHANGE, reinterpret_cast<WPARAM>(control), 1);
    if (control->visible_) {
        RealignFor(control);
        control->Invalidate();
    }
}

// A control with another parent, or none, is left alone. The control is only unlinked, not freed;
// its window is destroyed while it is still in the tab list and still has its parent.
void TWinControl::RemoveControl(TControl* control) {
    if (control->parent_ != this) return;
    if (auto* window = dynamic_cast<TWinControl*>(control)) {
        // The focus leaves a window that goes away, and the form forgets it.
        if (TCustomForm* form = GetParentForm(this)) form->ControlRemoved(window);
        if (window->HandleAllocated()) window->DestroyHandle();
        std::erase(tabList_, window);
    }
    // Without this the mouse capture would keep pointing at a control that no longer belongs to a
    // window.
    if (ControlTracking::CapturedControl() == control) SetCaptureControl(nullptr);
    if (control->visible_) control->Invalidate();
    std::erase(controls_, control);
    control->parent_ = nullptr;
    if (!GetComponentState().Contains(csDestroying)) {
        Perform(CM_CONTROLLISTCHANGE, reinterpret_cast<WPARAM>(control), 0);
        // The list no longer holds the control, so the remaining aligned children take over the
        // strip it occupied.
        RealignFor(control);
    }
}

// A control counts as containing itself, and a null argument answers false.
bool TWinControl::ContainsControl(const TControl* control) const {
    for (; control; control = control->parent_)
        if (control == this) return true;
    return false;
}

// Takes a point in client coordinates and answers the topmost match among direct children, not
// grandchildren. Hidden controls are passed over, and so are disabled ones unless allowed, so that
// a control lying beneath them can be found instead.
TControl* TWinControl::ControlAtPos(const TPoint& point, bool allowDisabled, bool allowWinControls) const {
    for (auto it = controls_.rbegin(); it != controls_.rend(); ++it) {
        TControl* control = *it;
        if (!allowWinControls && dynamic_cast<TWinControl*>(control)) continue;
        if (!control->visible_ || (!allowDisabled && !control->enabled_)) continue;
        if (PtInRect(control->GetBoundsRect(), point)) return control;
    }
    return nullptr;
}

// Creates the window on first use. Making the parent's handle may already build this one through
// the parent's tab list; CreateHandle then finds handle_ set and returns at once. After the
// program's end the answer stays null.
HWND TWinControl::GetHandle() {
    if (!handle_) {
        if (parent_) parent_->HandleNeeded();
        CreateHandle();
    }
    return handle_;
}

void TWinControl::CreateHandle() {
    // After the program's end Qt may be gone: a control freed or told of a change then stays windowless.
    if (handle_ || QtSupport::ProgramEnded()) return;
    // The own window comes first because each child's widget is created inside this one's widget.
    CreateWnd();
    for (TWinControl* child : tabList_)
        child->CreateHandle();
}

// Takes down the windows below this one, then its own. The control objects and their properties
// stay, so CreateHandle can build everything again. csDestroyingHandle is set throughout, for code
// that must tell this from normal running.
void TWinControl::DestroyHandle() {
    if (!handle_) return;
    controlState_ += csDestroyingHandle;
    for (TWinControl* child : tabList_)
        child->DestroyHandle();
    DestroyWnd();
    controlState_ -= csDestroyingHandle;
}

// Rebuilds the window so that changed creation parameters take effect; without a window there is
// nothing to do. Focus and visibility are read beforehand because DestroyWnd gives up the first
// and deletes the widget that knows the second.
void TWinControl::RecreateWnd() {
    if (!HandleAllocated()) return;
    const bool hadFocus = Focused();
    // A shown window of its own (a form whose border changes) shows again as it was.
    const bool shownWindow =
        host_ && host_->widget && host_->widget->isWindow() && host_->widget->isVisible();
    DestroyHandle();
    CreateHandle();
    // CreateWindowHandle sets the visibility only of widgets inside a parent widget, so a
    // top-level window has to be shown here.
    if (shownWindow) host_->widget->show();
    if (hadFocus) ::SetFocus(handle_);
}

// Translates the control's present properties into window styles. CreateWnd calls it before
// anything is built, so what it puts in params decides the frame, the scroll bars and the window
// flags.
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
    // GetHandle creates the parent's window if needed. Without a parent, WndParent stays as
    // CreateParams left it and becomes the window's owner.
    if (parent_) params.WndParent = parent_->GetHandle();
    CreateWindowHandle(params);
    // Sent last, so that a WM_CREATE handler finds the handle, the widget and the scroll bars in
    // place.
    Perform(WM_CREATE);
}

void TWinControl::CreateWindowHandle(const TCreateParams& params) {
    QtSupport::EnsureApplication();
    // The static initialiser runs once in the program, so the end-of-program callback is
    // registered with the first window and not again for each one.
    [[maybe_unused]] static const bool endWatched =
        (QtSupport::AtProgramEnd(&TWinControlAccess::DestroyWindowsAtProgramEnd), true);
    // The window's procedure captures this control, so the handle must be released before the
    // control is gone; DestroyWnd does that.
    handle_ = AllocateHWnd([this](TMessage& message) { MainWndProc(message); });
    auto* record = WindowSystem::Find(handle_);
    record->control = this;
    record->style = static_cast<LONG_PTR>(params.Style);
    record->exStyle = static_cast<LONG_PTR>(params.ExStyle);
    host_ = std::make_unique<Host>();
    // If the parent has no host, the pointer is null and the control becomes a top-level window,
    // which the branches below treat differently.
    QWidget* parentWidget = parent_ && parent_->host_ ? parent_->host_->widget.data() : nullptr;
    Qt::WindowFlags flags = parentWidget ? Qt::Widget : Qt::Window;
    if (!parentWidget) {
        record->owner = params.WndParent;
        // WS_CAPTION holds WS_BORDER: a bordered pop-up has no caption.
        const bool caption = (params.Style & WS_CAPTION) == WS_CAPTION;
        // A parentless pop-up that is no form (a drop-down, a hint) is no window for the window
        // manager to frame, list or place.
        host_->popup = (params.Style & WS_POPUP) && !caption && !dynamic_cast<TCustomForm*>(this);
        // With WS_BORDER alone the caption test yields 0x800000 instead of the full 0xC00000, so
        // such a window loses the frame drawn by the window manager.
        if (!caption) flags |= Qt::FramelessWindowHint;
        if (params.ExStyle & WS_EX_TOOLWINDOW || host_->popup) flags |= Qt::Tool;
        if (host_->popup) flags |= Qt::BypassWindowManagerHint;
        if (params.ExStyle & WS_EX_TOPMOST) flags |= Qt::WindowStaysOnTopHint;
    }
    auto* widget = new THostWidget(this, parentWidget, flags);
    host_->widget = widget;
    if (!parentWidget) {
        widget->setWindowTitle(QString::fromStdString(params.Caption));
        // A drop-down or hint must appear without taking the activation from the window the user
        // is working in.
        if (params.ExStyle & WS_EX_NOACTIVATE || host_->popup)
            widget->setAttribute(Qt::WA_ShowWithoutActivating);
    }
    // The loop relies on SB_HORZ being 0 and SB_VERT being 1, which also index bars. Both scroll
    // bars are made for every window, hidden; the style only sets the flag that says whether one
    // takes up room.
    for (int bar = SB_HORZ; bar <= SB_VERT; ++bar) {
        auto* scrollBar = new QScrollBar(bar == SB_HORZ ? Qt::Horizontal : Qt::Vertical, widget);
        scrollBar->hide();
        host_->bars[bar].bar = scrollBar;
        host_->bars[bar].visible = (params.Style & (bar == SB_HORZ ? WS_HSCROLL : WS_VSCROLL)) != 0;
        const int which = bar;
        // With the widget as the context object, Qt drops the connection when the widget is
        // deleted, so the captured control is not called after that.
        QObject::connect(scrollBar, &QScrollBar::actionTriggered, widget,
                         [this, which](int action) { InputRouting::ScrollBarAction(this, which, action); });
        QObject::connect(scrollBar, &QScrollBar::sliderReleased, widget,
                         [this, which] { InputRouting::ScrollBarReleased(this, which); });
    }
    // Needs the scroll bars to exist, since it ends by laying them out, and comes before the
    // native widget is placed in the client area.
    ApplyWindowGeometry();
    if (QWidget* native = CreateNativeWidget(widget)) {
        host_->native = native;
        widget->WatchNative(native);
        // A control disabled before its window existed shows disabled from the start.
        native->setEnabled(GetEnabled());
        native->show();
        UpdateNativeRect();
    }
    InvalidateRect(handle_, nullptr, true);
    // A top-level window is not shown here; that is left to the code that opens it.
    if (parentWidget) widget->setVisible(GetVisible());
}

// The order matters. WM_DESTROY goes out while the window is still whole, focus and capture are
// given up while the handle is valid, and the canvases let go before host_ takes their image away.
// The handle is released last.
void TWinControl::DestroyWnd() {
    Perform(WM_DESTROY);
    if (GetFocus() == handle_) ::SetFocus(nullptr);
    if (GetCapture() == handle_) ReleaseCapture();
    TWinControlAccess::DetachAll(this);
    if (host_->widget) {
        // Pop-ups the window owns outlive it: Qt would delete them with it.
        for (QObject* child : host_->widget->children())
            if (auto* owned = dynamic_cast<THostWidget*>(child); owned && owned->isWindow()) {
                owned->hide();
                owned->setParent(nullptr, owned->windowFlags());
            }
        host_->widget->Detach();
        delete host_->widget.data();
    }
    host_.reset();
    DeallocateHWnd(handle_);
    handle_ = nullptr;
}

// Each pass picks a window whose parent has none and destroys it together with its children, so a
// child is not taken down ahead of its parent's own teardown. The loop ends when no such window is
// left.
void TWinControlAccess::DestroyWindowsAtProgramEnd() {
    // Looked up again after each: a window's WM_DESTROY may free other windows.
    for (;;) {
        const auto controls = WindowSystem::WindowControls();
        const auto outer = std::find_if(controls.begin(), controls.end(), [](TWinControl* control) {
            return !control->GetParent() || !control->GetParent()->HandleAllocated();
        });
        if (outer == controls.end()) return;
        (*outer)->DestroyHandle();
    }
}

// GetNativeRect is in client coordinates while the widget's origin lies outside the frame, so the
// client offset is added. Negative sizes become 0. Without a native widget nothing happens.
void TWinControl::UpdateNativeRect() {
    if (!host_ || !host_->native) return;
    const TRect rect = GetNativeRect();
    const TPoint topLeft = TWinControlAccess::ClientToWindow(this, Point(rect.Left, rect.Top));
    host_->native->setGeometry(topLeft.X, topLeft.Y, std::max(rect.Width(), 0), std::max(rect.Height(), 0));
}

QWidget* TWinControl::GetNativeWidget() const {
    return host_ ? host_->native.data() : nullptr;
}

QWidget* TWinControl::GetHostWidget() const {
    return host_ ? host_->widget.data() : nullptr;
}

// Carries the stored bounds over to the Qt widget. It does nothing before the window exists,
// because CreateWindowHandle calls it then. Sizes below 0 are raised to 0 for Qt, but the stored
// values stay.
void TWinControl::ApplyWindowGeometry() {
    if (!host_ || !host_->widget) return;
    QWidget* widget = host_->widget;
    const int width = std::max(GetWidth(), 0);
    const int height = std::max(GetHeight(), 0);
    if (widget->isWindow()) {
        // A captioned window without a sizing frame or a maximize box keeps the size the program
        // gives it: the window manager then offers the user no sizing border, as the system does.
        // One that may be maximized cannot be fixed, as window managers then refuse to maximize it.
        const LONG_PTR style = WindowSystem::Find(handle_)->style;
        const bool fixed = (style & WS_CAPTION) == WS_CAPTION && !(style & (WS_THICKFRAME | WS_MAXIMIZEBOX));
        // Equal minimum and maximum sizes are what fixes the window. The other branch opens the
        // limits again, so a window that was fixed earlier does not keep them. They are set before
        // resize, which Qt would otherwise hold to the old limits.
        widget->setMinimumSize(fixed ? QSize(width, height) : QSize(0, 0));
        widget->setMaximumSize(fixed ? QSize(width, height) : QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
        widget->move(GetLeft(), GetTop());
        widget->resize(width, height);
    } else {
        // The parent's widget holds its frame and non-client rows around the client area.
        const TPoint inset = GetParent() ? GetParent()->GetClientOffset() : Point(0, 0);
        // In a parent with a frame of 2 and a non-client top of 20, a child at (10, 5) is placed
        // at (12, 27) in the parent's widget.
        widget->setGeometry(GetLeft() + inset.X, GetTop() + inset.Y, width, height);
    }
    TWinControlAccess::LayoutScrollBars(this);
}

// Top-level windows are left out: their visibility is not driven from here.
void TWinControl::UpdateShowing() {
    if (host_ && host_->widget && !host_->widget->isWindow()) host_->widget->setVisible(GetVisible());
}

// The property must be set on the control and on each parent, and the outermost one's widget must
// be visible in Qt. A visible button on a hidden form therefore answers false.
bool TWinControl::IsShowing() const {
    if (!GetVisible()) return false;
    if (!GetParent()) return host_ && host_->widget && host_->widget->isVisible();
    return GetParent()->IsShowing();
}

// The rectangle keeps its origin and only its right and bottom shrink; GetClientOffset gives the
// shift. From 200 by 100 with frame 2, top 20 and a vertical bar 17 wide, the right is 200 - 17 -
// 4 = 179 and the bottom 100 - 20 - 4 = 76. A control too small for its borders gets 0, not a
// negative size.
TRect TWinControl::GetClientRect() const {
    TRect rect = TControl::GetClientRect();
    if (host_) {
        if (host_->bars[SB_VERT].visible) rect.Right -= GetSystemMetrics(SM_CXVSCROLL);
        if (host_->bars[SB_HORZ].visible) rect.Bottom -= GetSystemMetrics(SM_CYHSCROLL);
    }
    rect.Bottom -= nonClientTop_ + 2 * frameWidth_;
    rect.Right -= 2 * frameWidth_;
    rect.Right = std::max(rect.Right, 0);
    rect.Bottom = std::max(rect.Bottom, 0);
    return rect;
}

TPoint TWinControl::GetClientOrigin() const {
    TPoint origin = TControl::GetClientOrigin();
    // A window's Left and Top are its frame's: the window manager's title bar and border come before
    // the client area (pop-ups placed below a field would otherwise cover it).
    if (!GetParent() && host_ && host_->widget && host_->widget->isWindow() && !OffscreenPlatform()) {
        // Qt's geometry leaves the window manager's frame out and frameGeometry includes it. With
        // corners at (104, 130) and (100, 100) the client area starts 4 to the right of and 30
        // below the window's position.
        const QPoint frame = host_->widget->geometry().topLeft() - host_->widget->frameGeometry().topLeft();
        origin = Point(origin.X + frame.x(), origin.Y + frame.y());
    }
    return TWinControlAccess::ClientToWindow(this, origin); // plus the offset
}

// The frame runs along all sides but the non-client rows lie only at the top, so only the vertical
// offset includes both.
TPoint TWinControl::GetClientOffset() const {
    return Point(frameWidth_, frameWidth_ + nonClientTop_);
}

TPoint TWinControlAccess::ClientToWindow(const TWinControl* control, const TPoint& point) {
    const TPoint offset = control->GetClientOffset();
    return Point(point.X + offset.X, point.Y + offset.Y);
}

TPoint TWinControlAccess::WindowToClient(const TWinControl* control, const TPoint& point) {
    const TPoint offset = control->GetClientOffset();
    return Point(point.X - offset.X, point.Y - offset.Y);
}

void TWinControl::SetNonClientTop(int value) {
    SetNonClientArea(std::max(value, 0), frameWidth_);
}

void TWinControl::SetNonClientFrame(int value) {
    SetNonClientArea(nonClientTop_, std::max(value, 0));
}

void TWinControl::SetNonClientArea(int top, int frame) {
    if (top == nonClientTop_ && frame == frameWidth_) return;
    // The client size is measured before the fields change, as AnchorChildren works from the
    // difference between old and new.
    const int oldClientWidth = GetClientWidth();
    const int oldClientHeight = GetClientHeight();
    nonClientTop_ = top;
    frameWidth_ = frame;
    // Drops the stored frame image, which was made for the earlier frame.
    if (host_) host_->frame = QImage();
    // Windowed children sit in the widget inside the new frame; client positions stay.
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
    // Pending drawing must reach the old image before the canvases let go, because AttachToImage
    // copies that image into the new one.
    TWinControlAccess::FlushImage(this);
    // Walks a copy because releasing a canvas takes it out of the host's list. The callers make
    // sure that a window, and so a host, exists.
    for (TCanvas* canvas : std::vector<TCanvas*>(host_->canvases)) {
        if (auto* controlCanvas = dynamic_cast<TControlCanvas*>(canvas)) controlCanvas->Release();
    }
    InvalidateRect(handle_, nullptr, true);
    Perform(WM_SIZE, SIZE_RESTORED,
            MAKELPARAM(static_cast<WORD>(GetClientWidth()), static_cast<WORD>(GetClientHeight())));
}

void TWinControl::SetBounds(int left, int top, int width, int height) {
    // Runs before the comparison, so a request that the constraints bring back to the present size
    // counts as no change.
    ConstrainedResize(width, height);
    // Besides saving work, this ends the round trip in which a layout pass, or the widget
    // reporting its size, sets the bounds that are already stored.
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
    // An aligned child that changes asks its parent for a new layout. When the parent's own layout
    // made the change, its alignDisabled_ count is above 0 and the call returns at once.
    if (GetParent() && GetAlign() != alNone && GetVisible()) GetParent()->Realign();
    if (!resized) {
        // Children are positioned relative to this control, so a pure move needs no anchoring, no
        // layout and no new image.
        Perform(WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(left), static_cast<WORD>(top)));
        return;
    }
    if (HandleAllocated()) ClientResized();
    // Anchored children are adjusted first, by the change in client size; Realign then places the
    // aligned ones.
    AnchorChildren(oldClientWidth, oldClientHeight);
    Realign();
    if (!GetComponentState().Contains(csLoading)) Resize();
}

// For changes that start at the Qt widget. Forms take them through UserResize, other controls
// through the usual SetBounds.
void TWinControlAccess::SetBoundsFromWidget(TWinControl* control, int left, int top, int width, int height) {
    if (auto* form = dynamic_cast<TCustomForm*>(control)) {
        form->UserResize(Bounds(left, top, width, height));
        return;
    }
    control->SetBounds(left, top, width, height);
}

// If the client width grows from 200 to 250, dx is 50: a child anchored left and right becomes 50
// wider, one anchored right only moves 50 to the right, and one without akRight stays. Height
// works the same way with akTop and akBottom.
void TWinControl::AnchorChildren(int oldWidth, int oldHeight) {
    const int dx = GetClientWidth() - oldWidth;
    const int dy = GetClientHeight() - oldHeight;
    if ((dx == 0 && dy == 0) || oldWidth < 0) return;
    // Holds back layout while the children move one by one; EnableAlign at the end runs it once.
    DisableAlign();
    for (TControl* child : std::vector<TControl*>(controls_)) {
        // Aligned children get their place from Realign, so anchors are not applied to them.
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

// Calls nest through a counter, so each one needs its matching EnableAlign; otherwise this
// control's layout stays off.
void TWinControl::DisableAlign() {
    ++alignDisabled_;
}

void TWinControl::EnableAlign() {
    if (--alignDisabled_ == 0) Realign();
}

// A change to an unaligned child does not affect the strips of the others, so layout is skipped
// unless this control arranges unaligned children too.
void TWinControl::RealignFor(const TControl* child) {
    if (child->GetAlign() != alNone || AlignsUnalignedControls()) Realign();
}

// AdjustClientRect may narrow the area first. The count is raised during AlignControls because the
// SetBounds calls made there ask this parent to realign again.
void TWinControl::Realign() {
    if (alignDisabled_ > 0 || GetComponentState().Contains(csDestroying)) return;
    TRect rect = GetClientRect();
    AdjustClientRect(rect);
    DisableAlign();
    AlignControls(nullptr, rect);
    // Lowered directly: EnableAlign would call Realign again when the count reaches 0, and this
    // would not end.
    --alignDisabled_;
}

// In an area of 300 by 200, an alTop child 30 high takes the full width, an alLeft child 80 wide
// then gets a height of 170, and an alClient child fills from (80, 30) to (300, 200). On return
// rect holds what the strips left; alClient takes nothing off it, so several such children cover
// the same area.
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
                // Negated so that the child reaching lowest sorts first and gets the outer edge:
                // bottoms at 200 and 180 give keys -200 and -180. alRight does the same with right
                // edges.
                return -(c->GetTop() + c->GetHeight());
            case alLeft:
                return c->GetLeft();
            case alRight:
                return -(c->GetLeft() + c->GetWidth());
            default:
                return 0;
            }
        };
        // The sort is stable, so children at equal positions, and all alClient ones with their key
        // of 0, keep the order in which they were inserted.
        std::stable_sort(list.begin(), list.end(), [&](TControl* a, TControl* b) { return key(a) < key(b); });
        for (TControl* child : list) {
            const int width = std::max(rect.Right - rect.Left, 0);
            const int height = std::max(rect.Bottom - rect.Top, 0);
            switch (align) {
            case alTop:
                child->SetBounds(rect.Left, rect.Top, width, child->GetHeight());
                // The height is read again after SetBounds, so a size changed by the child's
                // constraints is what gets subtracted.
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

// The window is taken out before the value is clamped, so the limit is the shortened list. With
// three windows a value of 10 becomes 2, the last place, and -1 becomes 0. Without a parent the
// call has no effect.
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

void TWinControl::SetCtl3D(bool value) {
    if (value == ctl3D_) return;
    ctl3D_ = value;
    // A value set directly ends following the parent; ParentCtl3DChanged switches that back on
    // after its own call.
    parentCtl3D_ = false;
    Perform(CM_CTL3DCHANGED);
    for (TControl* child : controls_)
        if (auto* window = dynamic_cast<TWinControl*>(child)) window->ParentCtl3DChanged();
}

void TWinControl::SetParentCtl3D(bool value) {
    if (value == parentCtl3D_) return;
    parentCtl3D_ = value;
    if (value) ParentCtl3DChanged();
}

void TWinControl::ParentCtl3DChanged() {
    if (!parentCtl3D_ || !GetParent()) return;
    SetCtl3D(GetParent()->ctl3D_);
    // SetCtl3D has just cleared this flag, though the value came from the parent; without
    // restoring it the control would follow only the first change.
    parentCtl3D_ = true;
}

// Each control from this one up to and including the form must be visible and enabled; whatever
// contains the form is not asked.
bool TWinControl::CanFocus() const {
    const TCustomForm* form = GetParentForm(this);
    for (const TControl* control = this; control; control = control->GetParent()) {
        if (!control->GetVisible() || !control->GetEnabled()) return false;
        if (control == form) break;
    }
    return true;
}

// Inside a form the request goes through FocusControl, so the form takes part in the change.
// Otherwise the focus is set directly, which also creates the window if needed.
void TWinControl::SetFocus() {
    if (TCustomForm* form = GetParentForm(this))
        form->FocusControl(this);
    else
        ::SetFocus(GetHandle());
}

bool TWinControl::Focused() const {
    return handle_ && GetFocus() == handle_;
}

// Lists each window directly before its descendants: a panel A holding A1 and A2, followed by B,
// gives A, A1, A2, B.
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
    // If current is null or not below this control, the start is chosen so that the first step
    // reaches the end of the list that the search begins from. With 4 windows, forward starts at 3
    // and steps to 0, backward starts at 0 and steps to 3.
    if (start == count) start = goForward ? count - 1 : 0;
    int index = start;
    for (int step = 0; step < count; ++step) {
        index = goForward ? (index + 1) % count : (index + count - 1) % count;
        TWinControl* candidate = list[static_cast<std::size_t>(index)];
        // Having come full circle, there is no other candidate and the answer is null, not current
        // itself.
        if (candidate == current) break;
        if (candidate->CanFocus() && (!checkTabStop || candidate->GetTabStop()) &&
            (!checkParent || candidate->GetParent() == this))
            return candidate;
    }
    return nullptr;
}

// When tab stops are ignored, the search is limited to direct children instead, so the focus does
// not enter a nested container.
void TWinControl::SelectNext(TWinControl* current, bool goForward, bool checkTabStop) {
    if (TWinControl* next = FindNextControl(current, goForward, checkTabStop, !checkTabStop))
        next->SetFocus();
}

void TWinControl::Invalidate() {
    // An opaque control covers its whole area when it paints, so erasing the background first is
    // left out.
    if (HandleAllocated()) InvalidateRect(handle_, nullptr, !GetControlStyle().Contains(csOpaque));
}

void TWinControl::Update() {
    if (HandleAllocated()) UpdateWindow(handle_);
}

// Without a window all children are moved here. With one, only the windowless are, since
// SW_SCROLLCHILDREN moves the others and they would otherwise shift twice. Realign then puts
// aligned children back in their places.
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
        // The pointer is only compared, not followed, as the child it names may be gone.
        if (std::find(controls_.begin(), controls_.end(), child) == controls_.end()) continue;
        child->WindowProc(message);
        if (message.Result != 0) return;
    }
}

// Paints windowless children in list order, so later ones lie on top. A first that is not found,
// such as nullptr, means starting at the beginning. Windowed children are skipped because they
// receive their own WM_PAINT.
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
        // Moves the origin after the clip is set, so a child's (0, 0) lands on its top-left corner
        // in this window.
        SetViewportOrgEx(canvas, bounds.Left, bounds.Top, nullptr);
        try {
            graphic->Paint();
        } catch (...) {
            // A canvas left attached after an exception would go on drawing on this window's image
            // with the child's clip.
            canvas->Release();
            throw;
        }
        canvas->Release();
    }
}

// Draws nothing for a plain windowed control; TCustomControl overrides it to run Paint.
void TWinControl::PaintWindow(HDC dc) {}

void TWinControl::EraseBackground(HDC dc) {
    TRect clip;
    GetClipBox(dc, clip);
    brush_->SetColor(GetColor());
    ::FillRect(dc, clip, brush_->GetHandle());
}

void TWinControl::PaintHandler(TMessage& message) {
    if (GetNativeWidget() && EqualRect(GetNativeRect(), GetClientRect())) { // it paints itself
        // The update region must still be emptied, or the window would keep asking for WM_PAINT.
        ValidateRect(handle_, nullptr);
        return;
    }
    TPaintStruct paint;
    HDC dc = BeginPaint(handle_, paint);
    if (!dc) return;
    // The control's own picture goes first, so that windowless children appear on top of it.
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

// Searches depth first, as each child offers the key to its own children in turn.
bool TWinControl::DialogKey(WORD key, TShiftState shift) {
    // Offered to every child (buttons answer Enter and Esc); the first taker ends it.
    for (TControl* child : std::vector<TControl*>(controls_))
        if (auto* window = dynamic_cast<TWinControl*>(child); window && window->DialogKey(key, shift))
            return true;
    return false;
}

// Answers true when the key is used up. The form sees it first if KeyPreview is on, then the
// control. A handler that sets the key to 0 ends the matter, and one that changes it passes the
// new key on through WParam. csNoStdEvents skips only the control's own event.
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
    // The cast through unsigned char keeps the value within 0 to 255: where char is signed, 0xE9
    // would otherwise widen to a huge WParam.
    message.WParam = static_cast<unsigned char>(key);
    return false;
}

// Takes the same route as DoKeyDown: form preview, then the control, with 0 meaning used up.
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

// While this window has the capture, only the captured child gets the message, wherever the
// pointer is. Otherwise the position decides, and over a disabled child the window handles it
// itself. False means no child took it.
bool TWinControl::IsControlMouseMsg(TMessage& message) {
    TControl* control = nullptr;
    if (GetCapture() == handle_) {
        TControl* captured = ControlTracking::CapturedControl();
        if (captured && captured->GetParent() == this) control = captured;
    } else {
        control = ControlAtPos(Point(message.LParamLo(), message.LParamHi()), false);
    }
    if (!control) return false;
    // The child gets its own coordinates: a click at (50, 40) reaches a child at (30, 25) as (20,
    // 15). With capture the result may be negative; -20 travels as the 16-bit value 0xFFEC.
    const int x = message.LParamLo() - control->GetLeft();
    const int y = message.LParamHi() - control->GetTop();
    message.Result =
        control->Perform(message.Msg, message.WParam, MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)));
    return true;
}

void TWinControl::WndProc(TMessage& message) {
    // The wheel is left out because its position is in screen coordinates, which ControlAtPos
    // cannot use.
    if (message.Msg >= WM_MOUSEFIRST && message.Msg <= WM_MOUSELAST && message.Msg != WM_MOUSEWHEEL) {
        // Keeps track of the control under the pointer. A captured control counts as such wherever
        // the pointer is, and the window itself does when no child is hit. Tracking pauses during
        // a drag.
        if (message.Msg == WM_MOUSEMOVE && !ControlTracking::DraggedControl()) {
            TControl* over = ControlTracking::CapturedControl();
            if (!over) {
                over = ControlAtPos(Point(message.LParamLo(), message.LParamHi()), false);
                if (!over) over = this;
            }
            ControlTracking::TrackMouseControl(over);
        }
        if (IsControlMouseMsg(message)) return;
    }
    TControl::WndProc(message);
}

bool TWinControl::MouseWheelHandled(const TMessage& message) {
    const TShiftState shift = KeysToShiftState(message.WParam & 0xFFFF);
    const int delta = message.WParamHi();
    const TPoint point{message.LParamLo(), message.LParamHi()};
    bool handled = false;
    if (OnMouseWheel) OnMouseWheel(this, shift, delta, point, handled);
    // DoMouseWheel runs only if the OnMouseWheel handler left handled at false.
    return handled || DoMouseWheel(shift, delta, point);
}

// A case that returns has finished with the message; one that breaks lets TControl::Dispatch carry
// on with it.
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
    case WM_MOUSEWHEEL:
        if (MouseWheelHandled(message)) {
            message.Result = 1;
            return;
        }
        break;
    case WM_SETCURSOR:
        // The low word holds the hit-test code. Over borders and scroll bars the message goes on,
        // so the control's cursor is not applied there.
        if (static_cast<short>(message.LParam & 0xFFFF) == HTCLIENT) {
            // The cursor of what is under the pointer: a windowless child, or this control.
            TPoint point;
            GetCursorPos(point);
            TControl* over = ControlAtPos(ScreenToClient(point), false);
            ControlTracking::ApplyCursor(ControlTracking::EffectiveCursor(over ? over : this));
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
    // Comparing the message's address makes sure that the kept event belongs to this very message
    // and not to one sent while it was being handled.
    if (host_ && host_->currentNativeEvent && host_->native && host_->currentMessage == &message) {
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
        // For messages other than the wheel the matter ends here even when the widget had no use
        // for the event, so a typed character is not entered again by the branch below.
        const bool used = InputRouting::DeliverNative(this, event.get());
        // A wheel the native widget had no use for (an edit's) goes on to the parent.
        if (used || (message.Msg != WM_MOUSEWHEEL && message.Msg != WM_MOUSEHWHEEL)) return;
    }
    // Control characters below 32, such as Enter or Backspace, are not typed in this way.
    if (host_ && host_->native && message.Msg == WM_CHAR && message.WParam >= 32) {
        // A character sent or posted by the program (not typed) is typed into the native
        // control, as a system edit control takes a WM_CHAR from anyone.
        const char32_t code = static_cast<char32_t>(message.WParam);
        QKeyEvent typed(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromUcs4(&code, 1));
        InputRouting::DeliverNative(this, &typed);
        return;
    }
    switch (message.Msg) {
    case WM_GETDLGCODE:
        message.Result = 0;
        return;
    // Works in client coordinates. For 200 by 100 with frame 2, top 20 and a vertical bar 17 wide,
    // client is (0, 0, 179, 76), window (-2, -22, 198, 78) and inner (0, -20, 196, 76). So (50,
    // -5) is HTMENU, (185, 10) HTVSCROLL and (-1, 10) HTBORDER.
    case WM_NCHITTEST: {
        const TPoint point = ScreenToClient(Point(message.LParamLo(), message.LParamHi()));
        const TRect client = GetClientRect();
        const TPoint offset = GetClientOffset();
        const TRect window = Rect(-offset.X, -offset.Y, GetWidth() - offset.X, GetHeight() - offset.Y);
        const TRect inner = Rect(0, -nonClientTop_, window.Right - frameWidth_, window.Bottom - frameWidth_);
        if (PtInRect(client, point))
            message.Result = HTCLIENT;
        else if (PtInRect(inner, point))
            message.Result = point.Y < 0 ? HTMENU : point.X >= client.Right ? HTVSCROLL : HTHSCROLL;
        else
            message.Result = PtInRect(window, point) ? HTBORDER : HTNOWHERE;
        return;
    }
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL:
        // A wheel nobody here used goes to the parent, as the system's default handling sends it:
        // a scroll box scrolls for the control in it that has the focus.
        if (TWinControl* parent = GetParent())
            message.Result = parent->Perform(message.Msg, message.WParam, message.LParam);
        return;
    case WM_MOUSEACTIVATE:
        // The parents decide first, as the system asks them before the child.
        message.Result =
            GetParent() ? GetParent()->Perform(WM_MOUSEACTIVATE, message.WParam, message.LParam) : 0;
        // The question climbs to the control without a parent, where 0 turns into MA_ACTIVATE; any
        // other answer from a parent is kept.
        if (message.Result == 0) message.Result = MA_ACTIVATE;
        return;
    default:
        break;
    }
    TControl::DefaultHandler(message);
}

void TWinControl::MainWndProc(TMessage& message) {
    // A handler may free the control: nothing of it is touched after that.
    const std::shared_ptr<const bool> alive = alive_;
    try {
        bool took = false;
        if (host_ && host_->native && message.Msg != WM_PAINT) {
            // Input of a native control brings its Qt event along for DefaultHandler.
            auto& kept = host_->nativeEvents;
            const DWORD time = GetMessageTime();
            // Message, both parameters and time must all agree, which tells the message made from
            // a Qt event from a similar one the program sent. The match is removed from the list
            // so it serves only once.
            auto it = std::find_if(kept.begin(), kept.end(), [&](const Host::NativeEvent& entry) {
                return entry.message == message.Msg && entry.wParam == message.WParam &&
                       entry.lParam == message.LParam && entry.time == time;
            });
            if (it != kept.end()) {
                host_->currentNativeEvent = std::move(it->event);
                host_->currentMessage = &message;
                host_->currentReceiver = it->receiver;
                kept.erase(it);
                took = true;
            }
        }
        WindowProc(message);
        // A message sent while another is handled leaves the other's event alone.
        if (*alive && host_ && took) host_->currentNativeEvent.reset();
    } catch (...) {
        if (*alive && host_) host_->currentNativeEvent.reset();
        // Exceptions stop here and do not travel on into the caller of the window procedure. If
        // the control was freed meanwhile, the handler gets a null sender.
        Application->HandleException(*alive ? this : nullptr);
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

// Keeps WS_DISABLED in step with the property while a window exists; a window made later gets the
// bit from CreateParams.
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
    // Works on a copy because each detaching removes an entry from the host's list. The host must
    // exist.
    for (TCanvas* canvas : std::vector<TCanvas*>(control->host_->canvases)) {
        if (auto* controlCanvas = dynamic_cast<TControlCanvas*>(canvas))
            controlCanvas->Release();
        else
            DetachFromImage(control, *canvas);
    }
}

// Gives a canvas the window's image to draw on, creating the window first if needed. The host
// notes the canvas, so a canvas must be detached before it is destroyed or the list would keep a
// dead pointer.
void TWinControlAccess::AttachToImage(TWinControl* control, TCanvas& canvas) {
    control->HandleNeeded();
    auto& host = *control->host_;
    const TRect client = control->GetClientRect();
    if (host.image.width() != client.Width() || host.image.height() != client.Height()) {
        // A new size: every canvas lets go of the old image first.
        DetachAll(control);
        // At least 1 by 1, because a QPainter cannot open on an empty image.
        QImage image(std::max(client.Width(), 1), std::max(client.Height(), 1), QImage::Format_RGB32);
        // The control's colour fills the newly gained area, and the old image is then drawn at the
        // top left, so earlier drawing survives a resize.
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

// A canvas that is not attached, or a control whose window is gone, needs nothing, so calling this
// twice does no harm.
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

// The window goes down here and not in the base destructor, because canvas_ is destroyed before
// that one runs and WM_DESTROY handling may still need it.
TCustomControl::~TCustomControl() {
    static_cast<TControlCanvas*>(canvas_.get())->Release();
    if (HandleAllocated()) DestroyHandle();
}

void TCustomControl::Paint() {
    if (OnPaint) OnPaint(this);
}

// Paint draws through the control's own canvas, which is set up around the call; dc is not passed
// on.
void TCustomControl::PaintWindow(HDC dc) {
    static_cast<TControlCanvas*>(canvas_.get())->RunWindowPaint(this, [this] { Paint(); });
}

TGraphicControl::TGraphicControl(TComponent* owner)
    : TControl(owner), canvas_(std::make_unique<TControlCanvas>(this)) {}

// PaintControls attaches this canvas to the parent's image, so it has to let go before it is
// destroyed.
TGraphicControl::~TGraphicControl() {
    static_cast<TControlCanvas*>(canvas_.get())->Release();
}

void TGraphicControl::Dispatch(TMessage& message) {
    TControl::Dispatch(message);
}
