// The control classes: TControl (bounds, alignment, colours, fonts, the window procedure chain
// that turns messages into MouseDown/KeyDown/... and events), TWinControl (a window with one
// host widget, children, focus and keys), TCustomControl (custom-drawn on a persistent image),
// TGraphicControl (windowless, painted by its parent), TMouse, and drag and drop.
#pragma once

#include "platform/classes/Component.h"
#include "platform/classes/Properties.h"
#include "platform/forms/Messages.h"
#include "platform/graphics/Colors.h"
#include "platform/graphics/Gdi.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TBrush;
class TCanvas;
class TControl;
class TFont;
class TPopupMenu;
class TWinControl;
class TCustomForm;
class TDragObject;
class TDragImageList;
class QWidget;

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };
enum TAnchorKind { akLeft, akTop, akRight, akBottom };
using TAnchors = TSet<TAnchorKind>;
const TEnumInfo& EnumInfoOf(TAlign);
const TEnumInfo& EnumInfoOf(TAnchorKind);

enum TMouseButton { mbLeft, mbRight, mbMiddle };
enum TShiftStateFlag { ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble };
using TShiftState = TSet<TShiftStateFlag>;

enum TControlStyleFlag {
    csAcceptsControls,
    csCaptureMouse,
    csDesignInteractive,
    csClickEvents,
    csFramed,
    csSetCaption,
    csOpaque,
    csDoubleClicks,
    csFixedWidth,
    csFixedHeight,
    csNoDesignVisible,
    csReplicatable,
    csNoStdEvents,
    csDisplayDragImage,
    csReflector,
    csActionClient,
    csMenuEvents
};
using TControlStyle = TSet<TControlStyleFlag>;

enum TControlStateFlag {
    csLButtonDown,
    csClicked,
    csPalette,
    csReadingState,
    csAlignmentNeeded,
    csFocusing,
    csCreating,
    csPaintCopy,
    csCustomPaint,
    csDestroyingHandle,
    csDocking
};
using TControlState = TSet<TControlStateFlag>;

enum TDragMode { dmManual, dmAutomatic };
const TEnumInfo& EnumInfoOf(TDragMode);
enum TDragState { dsDragEnter, dsDragLeave, dsDragMove };

// Cursor ids: the stock ones are negative; Screen->Cursors also takes custom ids.
using TCursor = int;
enum : TCursor {
    crDefault = 0,
    crNone = -1,
    crArrow = -2,
    crCross = -3,
    crIBeam = -4,
    crSizeNESW = -6,
    crSizeNS = -7,
    crSizeNWSE = -8,
    crSizeWE = -9,
    crUpArrow = -10,
    crHourGlass = -11,
    crDrag = -12,
    crNoDrop = -13,
    crHSplit = -14,
    crVSplit = -15,
    crMultiDrag = -16,
    crSQLWait = -17,
    crNo = -18,
    crAppStart = -19,
    crHelp = -20,
    crHandPoint = -21,
    crSizeAll = -22,
    crSize = -22,
};

// A key with its modifiers, as menus and actions carry it: the virtual key in the low byte,
// scShift/scCtrl/scAlt above.
using TShortCut = WORD;
enum : TShortCut { scShift = 0x2000, scCtrl = 0x4000, scAlt = 0x8000, scNone = 0 };
TShortCut ShortCut(WORD key, TShiftState shift);
void ShortCutToKey(TShortCut shortCut, WORD& key, TShiftState& shift);

using TMouseEvent =
    std::function<void(TObject* sender, TMouseButton button, TShiftState shift, int x, int y)>;
using TMouseMoveEvent = std::function<void(TObject* sender, TShiftState shift, int x, int y)>;
using TMouseWheelEvent =
    std::function<void(TObject* sender, TShiftState shift, int wheelDelta, TPoint mousePos, bool& handled)>;
using TKeyEvent = std::function<void(TObject* sender, WORD& key, TShiftState shift)>;
using TKeyPressEvent = std::function<void(TObject* sender, char& key)>;
using TDragOverEvent =
    std::function<void(TObject* sender, TObject* source, int x, int y, TDragState state, bool& accept)>;
using TDragDropEvent = std::function<void(TObject* sender, TObject* source, int x, int y)>;
using TStartDragEvent = std::function<void(TObject* sender, TDragObject*& dragObject)>;
using TEndDragEvent = std::function<void(TObject* sender, TObject* target, int x, int y)>;

// The shift state of a key or mouse message: modifiers from the key state table, buttons from
// the MK_ flags of a mouse message.
TShiftState KeysToShiftState(WPARAM mouseKeys);
TShiftState KeyDataToShiftState(LPARAM keyData);

// Minimum and maximum size of a control (0: no limit).
class TSizeConstraints : public TPersistent {
    TL_CLASS(TSizeConstraints, TPersistent)
    explicit TSizeConstraints(TControl* control);
    int GetMinWidth() const { return minWidth_; }
    void SetMinWidth(int value);
    int GetMinHeight() const { return minHeight_; }
    void SetMinHeight(int value);
    int GetMaxWidth() const { return maxWidth_; }
    void SetMaxWidth(int value);
    int GetMaxHeight() const { return maxHeight_; }
    void SetMaxHeight(int value);
    void Assign(TPersistent* source) override;
    // Clamps a proposed size to the limits.
    void Apply(int& width, int& height) const;

private:
    void Changed();
    TControl* control_;
    int minWidth_ = 0, minHeight_ = 0, maxWidth_ = 0, maxHeight_ = 0;
};

class TControl : public TComponent {
    TL_CLASS(TControl, TComponent)
    explicit TControl(TComponent* owner);
    ~TControl() override;

    // The procedure the window (or the parent, for a windowless control) hands messages to;
    // initially WndProc. A component may replace it and call the old one on.
    TWndMethod WindowProc;
    LRESULT Perform(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);

    TWinControl* GetParent() const { return parent_; }
    virtual void SetParent(TWinControl* parent);

    int GetLeft() const { return left_; }
    void SetLeft(int value) { SetBounds(value, top_, width_, height_); }
    int GetTop() const { return top_; }
    void SetTop(int value) { SetBounds(left_, value, width_, height_); }
    int GetWidth() const { return width_; }
    void SetWidth(int value) { SetBounds(left_, top_, value, height_); }
    int GetHeight() const { return height_; }
    void SetHeight(int value) { SetBounds(left_, top_, width_, value); }
    virtual void SetBounds(int left, int top, int width, int height);
    TRect GetBoundsRect() const { return Bounds(left_, top_, width_, height_); }
    void SetBoundsRect(const TRect& rect) { SetBounds(rect.Left, rect.Top, rect.Width(), rect.Height()); }
    virtual TRect GetClientRect() const;
    int GetClientWidth() const { return GetClientRect().Width(); }
    void SetClientWidth(int value);
    int GetClientHeight() const { return GetClientRect().Height(); }
    void SetClientHeight(int value);
    // The screen position of the client area's top-left corner.
    virtual TPoint GetClientOrigin() const;
    TPoint ClientToScreen(const TPoint& point) const;
    TPoint ScreenToClient(const TPoint& point) const;

    TAlign GetAlign() const { return align_; }
    void SetAlign(TAlign value);
    TAnchors GetAnchors() const { return anchors_; }
    void SetAnchors(TAnchors value) { anchors_ = value; }
    TSizeConstraints* GetConstraints() const { return constraints_.get(); }

    bool GetVisible() const { return visible_; }
    void SetVisible(bool value);
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }
    // Visible with every parent up to a shown form.
    virtual bool IsShowing() const;
    bool GetEnabled() const { return enabled_; }
    virtual void SetEnabled(bool value);

    TColor GetColor() const { return color_; }
    void SetColor(TColor value);
    bool GetParentColor() const { return parentColor_; }
    void SetParentColor(bool value);
    TFont* GetFont() const { return font_.get(); }
    void SetFont(TFont* value);
    bool GetParentFont() const { return parentFont_; }
    void SetParentFont(bool value);
    TCursor GetCursor() const { return cursor_; }
    void SetCursor(TCursor value);
    const std::string& GetHint() const { return hint_; }
    // A new hint of the control under the pointer (or of one of its parents) becomes the application's.
    void SetHint(const std::string& value);
    bool GetShowHint() const { return showHint_; }
    void SetShowHint(bool value);
    bool GetParentShowHint() const { return parentShowHint_; }
    void SetParentShowHint(bool value);
    // The help topic of the control (0: none); the dialogs a control opens take it along.
    int GetHelpContext() const { return helpContext_; }
    void SetHelpContext(int value) { helpContext_ = value; }
    TPopupMenu* GetPopupMenu() const { return popupMenu_; }
    void SetPopupMenu(TPopupMenu* value);

    // Caption and Text are one value (WM_GETTEXT/WM_SETTEXT).
    std::string GetText() const;
    void SetText(const std::string& value);
    std::string GetCaption() const { return GetText(); }
    void SetCaption(const std::string& value) { SetText(value); }

    const TControlStyle& GetControlStyle() const { return controlStyle_; }
    void SetControlStyle(const TControlStyle& value) { controlStyle_ = value; }
    const TControlState& GetControlState() const { return controlState_; }
    void SetControlState(const TControlState& value) { controlState_ = value; }

    // Marks the control for repainting; Update paints what is marked now; Repaint does both.
    virtual void Invalidate();
    virtual void Update();
    virtual void Repaint();
    void Refresh() { Repaint(); }
    void BringToFront();
    void SendToBack();

    bool GetMouseCapture() const;
    void SetMouseCapture(bool value);

    TDragMode GetDragMode() const { return dragMode_; }
    void SetDragMode(TDragMode value) { dragMode_ = value; }
    TCursor GetDragCursor() const { return dragCursor_; }
    void SetDragCursor(TCursor value) { dragCursor_ = value; }
    // Starts a drag at once or after the pointer moved threshold pixels (-1: Mouse->DragThreshold).
    void BeginDrag(bool immediate, int threshold = -1);
    void EndDrag(bool drop);
    bool Dragging() const;

    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;
    TMouseEvent OnMouseDown;
    TMouseMoveEvent OnMouseMove;
    TMouseEvent OnMouseUp;
    TNotifyEvent OnResize;
    TDragOverEvent OnDragOver;
    TDragDropEvent OnDragDrop;
    TStartDragEvent OnStartDrag;
    TEndDragEvent OnEndDrag;

    // Drag and drop hooks, public because the drag loop calls them on the target.
    virtual void DragOver(TObject* source, int x, int y, TDragState state, bool& accept);
    virtual void DragDrop(TObject* source, int x, int y);
    virtual void DoStartDrag(TDragObject*& dragObject);
    virtual void DoEndDrag(TObject* target, int x, int y);
    virtual void DragCanceled() {}
    // The images shown under the pointer while this control is dragged (nullptr: none).
    virtual TDragImageList* GetDragImages() { return nullptr; }

    // The window procedure: everything a control receives passes here first.
    virtual void WndProc(TMessage& message);
    // Routes a message to its handler by id; unknown ids go to DefaultHandler.
    virtual void Dispatch(TMessage& message);
    virtual void DefaultHandler(TMessage& message);

protected:
    virtual void Click();
    virtual void DblClick();
    virtual void MouseDown(TMouseButton button, TShiftState shift, int x, int y);
    virtual void MouseMove(TShiftState shift, int x, int y);
    virtual void MouseUp(TMouseButton button, TShiftState shift, int x, int y);
    virtual bool DoMouseWheel(TShiftState shift, int wheelDelta, TPoint mousePos);
    virtual void Resize();
    virtual void Loaded() override;
    void Notification(TComponent* component, TOperation operation) override;

    // Hooks for what a change means to descendants.
    virtual void VisibleChanging() {}
    virtual void ColorChanged() { Invalidate(); }
    virtual void FontChanged() { Invalidate(); }
    virtual void TextChanged() {}
    virtual void EnabledChanged() { Invalidate(); }
    // The text store of a windowless control (windows keep it with the window).
    virtual std::string GetTextValue() const { return text_; }
    virtual void SetTextValue(const std::string& value) { text_ = value; }
    // Adjusts a proposed size (constraints, fixed sizes).
    virtual void ConstrainedResize(int& width, int& height);

    void BeginAutoDrag();

private:
    friend class TWinControl;
    friend class TSizeConstraints;
    void HandleMouseDown(TMessage& message, TMouseButton button, bool isDouble);
    void HandleMouseUp(TMessage& message, TMouseButton button);
    void ParentFontChanged();
    void ParentColorChanged();

    TWinControl* parent_ = nullptr;
    int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    TAlign align_ = alNone;
    TAnchors anchors_{akLeft, akTop};
    std::unique_ptr<TSizeConstraints> constraints_;
    bool visible_ = true;
    bool enabled_ = true;
    TColor color_ = clWindow;
    bool parentColor_ = false;
    std::unique_ptr<TFont> font_;
    bool parentFont_ = true;
    TCursor cursor_ = crDefault;
    std::string hint_;
    bool showHint_ = false;
    bool parentShowHint_ = true;
    int helpContext_ = 0;
    TPopupMenu* popupMenu_ = nullptr;
    std::string text_;
    TControlStyle controlStyle_{csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks};
    TControlState controlState_;
    TDragMode dragMode_ = dmManual;
    TCursor dragCursor_ = crDrag;
};

// Window creation parameters a descendant adjusts in CreateParams (styles, class styles).
struct TCreateParams {
    std::string Caption;
    DWORD Style = 0;
    DWORD ExStyle = 0;
    int X = 0, Y = 0, Width = 0, Height = 0;
    HWND WndParent = nullptr;
    UINT WindowClassStyle = 0;
    std::string WinClassName;
};

// Window styles (Windows values).
enum : DWORD {
    WS_OVERLAPPED = 0x00000000,
    WS_POPUP = 0x80000000,
    WS_CHILD = 0x40000000,
    WS_MINIMIZE = 0x20000000,
    WS_VISIBLE = 0x10000000,
    WS_DISABLED = 0x08000000,
    WS_CLIPSIBLINGS = 0x04000000,
    WS_CLIPCHILDREN = 0x02000000,
    WS_MAXIMIZE = 0x01000000,
    WS_CAPTION = 0x00C00000,
    WS_BORDER = 0x00800000,
    WS_DLGFRAME = 0x00400000,
    WS_VSCROLL = 0x00200000,
    WS_HSCROLL = 0x00100000,
    WS_SYSMENU = 0x00080000,
    WS_THICKFRAME = 0x00040000,
    WS_GROUP = 0x00020000,
    WS_TABSTOP = 0x00010000,
    WS_MINIMIZEBOX = 0x00020000,
    WS_MAXIMIZEBOX = 0x00010000,
};
enum : DWORD {
    WS_EX_DLGMODALFRAME = 0x00000001,
    WS_EX_TOPMOST = 0x00000008,
    WS_EX_ACCEPTFILES = 0x00000010,
    WS_EX_TRANSPARENT = 0x00000020,
    WS_EX_TOOLWINDOW = 0x00000080,
    WS_EX_WINDOWEDGE = 0x00000100,
    WS_EX_CLIENTEDGE = 0x00000200,
    WS_EX_CONTEXTHELP = 0x00000400,
    WS_EX_STATICEDGE = 0x00020000,
    WS_EX_NOACTIVATE = 0x08000000,
};
// Window class styles.
enum : UINT { CS_VREDRAW = 0x0001, CS_HREDRAW = 0x0002, CS_DBLCLKS = 0x0008, CS_SAVEBITS = 0x0800 };

class TWinControl : public TControl {
    TL_CLASS(TWinControl, TControl)
    explicit TWinControl(TComponent* owner);
    ~TWinControl() override;

    // Creates the window (and its host widget) when it does not exist yet.
    HWND GetHandle();
    bool HandleAllocated() const { return handle_ != nullptr; }
    void HandleNeeded() { GetHandle(); }
    // Destroys and creates the window again, so changed creation parameters take effect.
    void RecreateWnd();

    int GetControlCount() const { return static_cast<int>(controls_.size()); }
    TControl* GetControls(int index) const;
    void InsertControl(TControl* control);
    void RemoveControl(TControl* control);
    bool ContainsControl(const TControl* control) const;
    // The visible (and, unless allowDisabled, enabled) child at the client point, topmost first.
    TControl* ControlAtPos(const TPoint& point, bool allowDisabled, bool allowWinControls = false) const;

    TBrush* GetBrush() const { return brush_.get(); }

    int GetTabOrder() const;
    void SetTabOrder(int value);
    bool GetTabStop() const { return tabStop_; }
    void SetTabStop(bool value);
    // The 3-D look (on by default): a control may draw sunken edges with it and flat lines
    // without. With ParentCtl3D (the default) the window takes its parent's; setting Ctl3D
    // clears it. A change sends CM_CTL3DCHANGED and passes on to the children that follow.
    bool GetCtl3D() const { return ctl3D_; }
    void SetCtl3D(bool value);
    bool GetParentCtl3D() const { return parentCtl3D_; }
    void SetParentCtl3D(bool value);
    virtual bool CanFocus() const;
    virtual void SetFocus();
    bool Focused() const;
    // The windowed children in tab order.
    void GetTabOrderList(std::vector<TWinControl*>& list) const;
    TWinControl* FindNextControl(TWinControl* current, bool goForward, bool checkTabStop,
                                 bool checkParent) const;
    void SelectNext(TWinControl* current, bool goForward, bool checkTabStop);

    // Alignment of the children to the client area; brackets to do it once for many changes.
    void DisableAlign();
    void EnableAlign();
    void Realign();
    // Aligns again for a child added, taken out, shown or hidden: only an aligned child moves the
    // others, unless this control places unaligned children too. A chart that adds thousands of
    // unaligned shapes would otherwise align every child at each.
    void RealignFor(const TControl* child);

    TRect GetClientRect() const override;
    TPoint GetClientOrigin() const override;
    // Rows at the top of the window outside the client area (a form's menu bar).
    int GetNonClientTop() const { return nonClientTop_; }
    // The window's frame: pixels on every side around the client area and the scroll bars.
    int GetNonClientFrame() const { return frameWidth_; }
    // The client area's top-left corner in the window's own coordinates.
    TPoint GetClientOffset() const;
    void SetBounds(int left, int top, int width, int height) override;
    void Invalidate() override;
    void Update() override;
    bool IsShowing() const override;
    // Scrolls the children and the window's pixels.
    void ScrollBy(int deltaX, int deltaY);
    // Sends message to every child (windowed or not) in z-order until one answers non-zero;
    // windowed children pass it on to theirs (CM_DIALOGCHAR reaches every caption this way).
    void Broadcast(TMessage& message);

    // Paints the windowless children onto dc (client coordinates), from first in z-order.
    void PaintControls(HDC dc, TControl* first);

    TNotifyEvent OnEnter;
    TNotifyEvent OnExit;
    TKeyEvent OnKeyDown;
    TKeyPressEvent OnKeyPress;
    TKeyEvent OnKeyUp;
    TMouseWheelEvent OnMouseWheel;

    void Dispatch(TMessage& message) override;
    void DefaultHandler(TMessage& message) override;
    void WndProc(TMessage& message) override;

    // The window procedure installed on the handle: WindowProc, with exceptions handed to
    // Application->HandleException.
    void MainWndProc(TMessage& message);
    // False once the control is destroyed. Code running handlers that may free the control (its
    // window procedure, input it replays) keeps a copy to know whether it may go on.
    std::shared_ptr<const bool> GetAliveFlag() const { return alive_; }

protected:
    virtual void CreateParams(TCreateParams& params);
    virtual void CreateWnd();
    virtual void DestroyWnd();
    void CreateHandle();
    void DestroyHandle();
    virtual void CreateWindowHandle(const TCreateParams& params);

    virtual void KeyDown(WORD& key, TShiftState shift);
    virtual void KeyPress(char& key);
    // A WM_MOUSEWHEEL's OnMouseWheel and DoMouseWheel, without passing the wheel on: whether one
    // of them used it.
    bool MouseWheelHandled(const TMessage& message);
    virtual void KeyUp(WORD& key, TShiftState shift);
    virtual void DoEnter();
    virtual void DoExit();
    // Dialog keys (Tab, arrows, Enter, Esc) the control did not ask for reach the form here.
    virtual bool DialogKey(WORD key, TShiftState shift);

    virtual void AlignControls(TControl* control, TRect& rect);
    // True where AlignControls places children without an Align of their own (a tool bar's buttons).
    virtual bool AlignsUnalignedControls() const { return false; }
    virtual void AdjustClientRect(TRect& rect) {}
    // Moves the client area down by value pixels inside the window; the children keep their
    // client positions.
    void SetNonClientTop(int value);
    // Draws the non-client rows (rect, in the window's coordinates) when the window shows.
    virtual void PaintNonClient(TCanvas& canvas, const TRect& rect) {}
    // Gives the window a frame of value pixels on every side (0: none); PaintNonClientFrame draws it on
    // the window's whole rectangle (its own coordinates) whenever the window's size changes.
    void SetNonClientFrame(int value);
    virtual void PaintNonClientFrame(TCanvas& canvas, const TRect& rect) {}
    // Paints the window's own pixels through dc, clipped to the update region.
    virtual void PaintWindow(HDC dc);
    void PaintHandler(TMessage& message);
    void EraseBackground(HDC dc);
    // Hands a mouse message to the windowless child under the point (or holding the capture);
    // true when one took it.
    bool IsControlMouseMsg(TMessage& message);

    // The native Qt widget a standard control wraps (nullptr for a custom-drawn window);
    // created once the host widget exists, as its only child.
    virtual QWidget* CreateNativeWidget(QWidget* host) { return nullptr; }
    // The part of the client area the native widget covers: all of it, unless a control paints
    // beside its native widget (an edit with buttons in it), which answers less and paints the
    // rest in PaintWindow. UpdateNativeRect places the widget again after the answer changed.
    virtual TRect GetNativeRect() const { return GetClientRect(); }
    void UpdateNativeRect();
    QWidget* GetNativeWidget() const;
    QWidget* GetHostWidget() const;

    void Loaded() override;
    void ColorChanged() override;
    void FontChanged() override;
    void TextChanged() override;
    void EnabledChanged() override;
    std::string GetTextValue() const override;
    void SetTextValue(const std::string& value) override;

private:
    friend class TControl;
    friend class THostWidget;
    friend class TCustomForm;
    friend struct TWinControlAccess;
    bool DoKeyDown(TMessage& message);
    bool DoKeyPress(TMessage& message);
    bool DoKeyUp(TMessage& message);
    void UpdateShowing();
    void AnchorChildren(int oldWidth, int oldHeight);
    void ApplyWindowGeometry();
    void ClientResized();
    void SetNonClientArea(int top, int frame);

    HWND handle_ = nullptr;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    struct Host;
    std::unique_ptr<Host> host_;
    std::vector<TControl*> controls_; // z-order, bottom first
    std::vector<TWinControl*> tabList_;
    std::unique_ptr<TBrush> brush_;
    bool tabStop_ = false;
    bool ctl3D_ = true;
    bool parentCtl3D_ = true;
    void ParentCtl3DChanged();
    int alignDisabled_ = 0;
    int nonClientTop_ = 0;
    int frameWidth_ = 0;
    int alignedWidth_ = -1, alignedHeight_ = -1;
};

// A window that paints itself on a canvas. Its pixels live in a persistent image: WM_PAINT
// draws into it (clipped to the update region), the screen only copies it, and drawing through
// a device context obtained outside painting lands on it directly.
class TCustomControl : public TWinControl {
    TL_CLASS(TCustomControl, TWinControl)
    explicit TCustomControl(TComponent* owner);
    ~TCustomControl() override;

    TCanvas* GetCanvas() const { return canvas_.get(); }
    TNotifyEvent OnPaint;

protected:
    virtual void Paint();
    void PaintWindow(HDC dc) override;

private:
    std::unique_ptr<TCanvas> canvas_;
};

// A windowless control: no widget; its parent paints it (after the parent's own painting, in
// z-order) and routes mouse messages to it.
class TGraphicControl : public TControl {
    TL_CLASS(TGraphicControl, TControl)
    explicit TGraphicControl(TComponent* owner);
    ~TGraphicControl() override;

    TCanvas* GetCanvas() const { return canvas_.get(); }
    void Dispatch(TMessage& message) override;

protected:
    virtual void Paint() {}

private:
    friend class TWinControl;
    std::unique_ptr<TCanvas> canvas_;
};

// The object that travels with a drag: the source and what the drag looks like.
class TDragObject : public TObject {
    TL_CLASS(TDragObject, TObject)
    TDragObject() = default;
    virtual TCursor GetDragCursor(bool accepted, int x, int y) const { return accepted ? crDrag : crNoDrop; }
    TWinControl* GetDragTarget() const { return dragTarget_; }
    TPoint GetDragPos() const { return dragPos_; }
    TPoint GetDragTargetPos() const { return dragTargetPos_; }
    virtual void Finished(TObject* target, int x, int y, bool accepted) {}
    // The images that follow the pointer, shown over controls with csDisplayDragImage.
    virtual TDragImageList* GetDragImages() { return nullptr; }
    bool GetCancelling() const { return cancelling_; }

private:
    friend struct TDragObjectAccess;
    TWinControl* dragTarget_ = nullptr;
    TPoint dragPos_;
    TPoint dragTargetPos_;
    bool cancelling_ = false;
};

class TDragControlObject : public TDragObject {
    TL_CLASS(TDragControlObject, TDragObject)
    explicit TDragControlObject(TControl* control) : control_(control) {}
    TControl* GetControl() const { return control_; }
    TCursor GetDragCursor(bool accepted, int x, int y) const override {
        return accepted ? control_->GetDragCursor() : crNoDrop;
    }
    void Finished(TObject* target, int x, int y, bool accepted) override;
    TDragImageList* GetDragImages() override { return control_->GetDragImages(); }

private:
    TControl* control_;
};

// The mouse: who holds the capture, the drag thresholds, the cursor position.
class TMouse {
public:
    TControl* GetCapture() const;
    void SetCapture(TControl* control);
    bool GetDragImmediate() const { return dragImmediate_; }
    void SetDragImmediate(bool value) { dragImmediate_ = value; }
    int GetDragThreshold() const { return dragThreshold_; }
    void SetDragThreshold(int value) { dragThreshold_ = value; }
    TPoint GetCursorPos() const;
    void SetCursorPos(const TPoint& point);
    // Lines a notch of the wheel (a delta of 120) scrolls, as the desktop sets it.
    int GetWheelScrollLines() const;

private:
    bool dragImmediate_ = true;
    int dragThreshold_ = 5;
};
extern TMouse* Mouse;

// Turns wheel deltas into whole steps of what a control scrolls (pixels, rows, records): a notch
// (a delta of 120) is stepsPerNotch steps, a smooth wheel's finer deltas count in proportion and
// what falls short of a step is kept for the next delta; turning back starts afresh.
class TWheelSteps {
public:
    // The steps of a delta, with its sign.
    int Take(int delta, int stepsPerNotch);

private:
    int rest_ = 0;
};

// The windowed control behind a handle (nullptr for none or a window that is not a control).
TWinControl* FindControl(HWND handle);
// The control under a screen point, windowless ones included (nullptr outside every form).
TControl* FindDragTarget(const TPoint& screenPoint, bool allowDisabled);
TCustomForm* GetParentForm(const TControl* control);
// The control that holds the capture (windowless controls included).
TControl* GetCaptureControl();
void SetCaptureControl(TControl* control);
// Cancels a running drag without a drop.
void CancelDrag();
// The drag object of the running drag, or nullptr.
TDragObject* GetDragObject();

// Parts of a form made in code, as its designer would: owned by owner and named.
template <typename T> T* NewNamed(TComponent* owner, const std::string& name) {
    auto* component = new T(owner);
    component->SetName(name);
    return component;
}
// A control on parent at its designed bounds.
template <typename T>
T* PlaceControl(TComponent* owner, TWinControl* parent, const std::string& name, int left, int top, int width,
                int height) {
    T* control = NewNamed<T>(owner, name);
    control->SetParent(parent);
    control->SetBounds(left, top, width, height);
    return control;
}
// A control on parent filling the side align names.
template <typename T>
T* PlaceControl(TComponent* owner, TWinControl* parent, const std::string& name, TAlign align) {
    T* control = NewNamed<T>(owner, name);
    control->SetParent(parent);
    control->SetAlign(align);
    return control;
}
