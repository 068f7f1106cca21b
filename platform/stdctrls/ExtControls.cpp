// Bevels, images, splitters, radio groups and scroll boxes on the window layer. The splitter
// resizes live (what rsUpdate does; the other resize styles behave the same here), the radio
// group owns one radio button per item, and the scroll box keeps its scroll bars in step with the
// extent of its children.
#include "platform/stdctrls/ExtControls.h"

#include "platform/forms/WinApi.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/GraphicsObjects.h"

#include <algorithm>

// The unnamed parameter carries no value; its type picks the overload for the enum. The table is
// built on the first call and the same object is returned from then on.
const TEnumInfo& EnumInfoOf(TBevelShape) {
    static const TEnumInfo info("TBevelShape", {"bsBox", "bsFrame", "bsTopLine", "bsBottomLine", "bsLeftLine",
                                                "bsRightLine", "bsSpacer"});
    return info;
}
const TEnumInfo& EnumInfoOf(TBevelStyle) {
    static const TEnumInfo info("TBevelStyle", {"bsLowered", "bsRaised"});
    return info;
}

namespace {
// These tables pair each property name with a getter and a setter, so a value stored through them
// goes through the same checks and repaints as one set in code.
const TPublished<TBevel> bevelProperties{
    {"Shape", &TBevel::GetShape, &TBevel::SetShape},
    {"Style", &TBevel::GetStyle, &TBevel::SetStyle},
};
const TPublished<TImage> imageProperties{
    {"Picture", &TImage::GetPicture, &TImage::SetPicture},
    {"Stretch", &TImage::GetStretch, &TImage::SetStretch},
    {"Center", &TImage::GetCenter, &TImage::SetCenter},
    {"Transparent", &TImage::GetTransparent, &TImage::SetTransparent},
    {"AutoSize", &TImage::GetAutoSize, &TImage::SetAutoSize},
};
const TPublished<TSplitter> splitterProperties{
    {"MinSize", &TSplitter::GetMinSize, &TSplitter::SetMinSize},
    {"Beveled", &TSplitter::GetBeveled, &TSplitter::SetBeveled},
};
// SetItemIndex turns an index beyond the current items into -1, so whoever restores both values
// has to fill Items before ItemIndex.
const TPublished<TCustomRadioGroup> radioGroupProperties{
    {"Items", &TCustomRadioGroup::GetItems, &TCustomRadioGroup::SetItems},
    {"ItemIndex", &TCustomRadioGroup::GetItemIndex, &TCustomRadioGroup::SetItemIndex},
    {"Columns", &TCustomRadioGroup::GetColumns, &TCustomRadioGroup::SetColumns},
};
const TPublished<TScrollBox> scrollBoxProperties{
    {"BorderStyle", &TScrollBox::GetBorderStyle, &TScrollBox::SetBorderStyle},
    {"AutoScroll", &TScrollBox::GetAutoScroll, &TScrollBox::SetAutoScroll},
};
} // namespace

// ---------------------------------------------------------------------------------------------
// Bevels

TBevel::TBevel(TComponent* owner) : TGraphicControl(owner) {
    SetBounds(0, 0, 50, 50);
}

void TBevel::SetShape(TBevelShape value) {
    if (value == shape_) return;
    shape_ = value;
    Invalidate();
}

void TBevel::SetStyle(TBevelStyle value) {
    if (value == style_) return;
    style_ = value;
    Invalidate();
}

// Box and frame run round the whole client rectangle. The four line shapes first cut the rectangle
// down to a strip two pixels thick, the thickness of an etched edge, and draw one side of it.
void TBevel::Paint() {
    TCanvas* canvas = GetCanvas();
    TRect rect = GetClientRect();
    // Used by bsBox alone; the frame picks its own pair of edges and the line shapes are etched in
    // either style.
    const UINT edge = style_ == bsLowered ? BDR_SUNKENOUTER : BDR_RAISEDINNER;
    switch (shape_) {
    case bsBox:
        DrawEdge(canvas->GetHandle(), rect, edge, BF_RECT);
        break;
    case bsFrame:
        DrawEdge(canvas->GetHandle(), rect, style_ == bsLowered ? EDGE_ETCHED : EDGE_BUMP, BF_RECT);
        break;
    case bsTopLine:
        rect.Bottom = rect.Top + 2;
        DrawEdge(canvas->GetHandle(), rect, EDGE_ETCHED, BF_TOP);
        break;
    case bsBottomLine:
        // The strip is moved to the bottom and its top edge is drawn: in a bevel 50 high it covers
        // rows 48 and 49, which the etched line fills.
        rect.Top = rect.Bottom - 2;
        DrawEdge(canvas->GetHandle(), rect, EDGE_ETCHED, BF_TOP);
        break;
    case bsLeftLine:
        rect.Right = rect.Left + 2;
        DrawEdge(canvas->GetHandle(), rect, EDGE_ETCHED, BF_LEFT);
        break;
    case bsRightLine:
        rect.Left = rect.Right - 2;
        DrawEdge(canvas->GetHandle(), rect, EDGE_ETCHED, BF_LEFT);
        break;
    // A spacer takes up room in the layout and draws nothing.
    case bsSpacer:
        break;
    }
}

// ---------------------------------------------------------------------------------------------
// Images

TImage::TImage(TComponent* owner) : TGraphicControl(owner), picture_(std::make_unique<TPicture>()) {
    SetBounds(0, 0, 105, 105);
    // Changes made directly on the picture object arrive here too, so code that loads a new image
    // through GetPicture needs no further call to the control.
    picture_->OnChange = [this](TObject*) { PictureChanged(); };
}

TImage::~TImage() {
    // The picture is a member and outlives this body, so the callback is cut first; a notification
    // during its destruction would otherwise enter a half-destroyed control.
    picture_->OnChange = nullptr;
}

void TImage::SetPicture(TPicture* value) {
    // The contents are assigned and the TPicture object stays the same, which keeps the OnChange
    // hook in place. The caller's pointer is not stored.
    picture_->Assign(value);
}

// The common path after a new graphic or a change of Transparent or AutoSize: size the control,
// pass the transparency on, repaint.
void TImage::PictureChanged() {
    // A picture without a width or height leaves the bounds alone, so an auto-sized control does
    // not collapse to nothing when its picture is cleared.
    if (autoSize_ && picture_->GetWidth() > 0 && picture_->GetHeight() > 0)
        SetBounds(GetLeft(), GetTop(), picture_->GetWidth(), picture_->GetHeight());
    // Transparency is a property of the bitmap, and the graphic may have just been replaced, so
    // the control's setting is applied again each time. Other kinds of graphic are left as they
    // are.
    if (auto* bitmap = dynamic_cast<TBitmap*>(picture_->GetGraphic())) bitmap->SetTransparent(transparent_);
    Invalidate();
}

void TImage::SetStretch(bool value) {
    if (value == stretch_) return;
    stretch_ = value;
    Invalidate();
}

void TImage::SetCenter(bool value) {
    if (value == center_) return;
    center_ = value;
    Invalidate();
}

void TImage::SetTransparent(bool value) {
    if (value == transparent_) return;
    transparent_ = value;
    PictureChanged();
}

void TImage::SetAutoSize(bool value) {
    if (value == autoSize_) return;
    autoSize_ = value;
    // Switching AutoSize on resizes at once through PictureChanged; switching it off keeps the
    // size the control has now.
    PictureChanged();
}

// Stretch wins over Center. A centred picture larger than the control gets a negative origin and
// is cropped on both sides: 140 pixels in a control 100 wide start at (100 - 140) / 2 = -20.
TRect TImage::DestRect() const {
    const int width = picture_->GetWidth(), height = picture_->GetHeight();
    if (stretch_) return GetClientRect();
    if (center_) return Bounds((GetWidth() - width) / 2, (GetHeight() - height) / 2, width, height);
    return Bounds(0, 0, width, height);
}

void TImage::Paint() {
    TGraphic* graphic = picture_->GetGraphic();
    if (!graphic || graphic->GetEmpty()) return;
    // Without Stretch the destination has the picture's own size, so the same call draws it
    // unscaled.
    GetCanvas()->StretchDraw(DestRect(), graphic);
}

// ---------------------------------------------------------------------------------------------
// Splitters

TSplitter::TSplitter(TComponent* owner) : TGraphicControl(owner) {
    SetAlign(alLeft);
    SetBounds(0, 0, 3, 100);
    SetCursor(crHSplit);
    SetParentColor(true);
}

void TSplitter::SetBeveled(bool value) {
    if (value == beveled_) return;
    beveled_ = value;
    Invalidate();
}

// Returns the first visible sibling with the splitter's own alignment whose edge meets the
// splitter's exactly. With alLeft, a panel from 0 to 120 matches a splitter whose Left is 120; a
// gap of one pixel would not. Without a parent, a match or a side alignment the result is null,
// and dragging then does nothing.
TControl* TSplitter::FindResizeControl() const {
    TWinControl* parent = GetParent();
    if (!parent) return nullptr;
    // The control that touches the splitter on the side it is aligned to.
    const TRect self = GetBoundsRect();
    for (int i = 0; i < parent->GetControlCount(); ++i) {
        TControl* control = parent->GetControls(i);
        if (control == this || !control->GetVisible() || control->GetAlign() != GetAlign()) continue;
        const TRect other = control->GetBoundsRect();
        switch (GetAlign()) {
        case alLeft:
            if (other.Right == self.Left) return control;
            break;
        case alRight:
            if (other.Left == self.Right) return control;
            break;
        case alTop:
            if (other.Bottom == self.Top) return control;
            break;
        case alBottom:
            if (other.Top == self.Bottom) return control;
            break;
        default:
            break;
        }
    }
    return nullptr;
}

void TSplitter::Paint() {
    TCanvas* canvas = GetCanvas();
    TRect rect = GetClientRect();
    canvas->GetBrush()->SetColor(GetColor());
    canvas->FillRect(rect);
    if (beveled_)
        DrawEdge(canvas->GetHandle(), rect, BDR_RAISEDINNER,
                 Vertical() ? BF_LEFT | BF_RIGHT : BF_TOP | BF_BOTTOM);
}

// Records the starting point of a drag: the neighbour to resize, its size and the mouse position.
// MouseMove works from these three values until MouseUp clears the control.
void TSplitter::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    TGraphicControl::MouseDown(button, shift, x, y);
    if (button != mbLeft) return;
    control_ = FindResizeControl();
    // Kept in screen coordinates because the splitter moves along with the resized control; client
    // coordinates would shift under a mouse that stands still.
    downPos_ = ClientToScreen(Point(x, y));
    startSize_ = control_ ? (Vertical() ? control_->GetWidth() : control_->GetHeight()) : 0;
    moved_ = false;
}

void TSplitter::MouseMove(TShiftState shift, int x, int y) {
    TGraphicControl::MouseMove(shift, x, y);
    if (!control_ || !shift.Contains(ssLeft)) return;
    const TPoint at = ClientToScreen(Point(x, y));
    // The distance is measured from the start of the drag, not from the last move, so clamped or
    // refused steps do not add up to an offset between mouse and splitter.
    int delta = Vertical() ? at.X - downPos_.X : at.Y - downPos_.Y;
    // A control on the right or bottom grows when the mouse moves left or up: with a start size of
    // 150, moving 20 pixels left gives 170.
    if (GetAlign() == alRight || GetAlign() == alBottom) delta = -delta;
    // The rest of the parent keeps MinSize as well.
    TWinControl* parent = GetParent();
    const int total = Vertical() ? parent->GetClientWidth() : parent->GetClientHeight();
    // Sums the visible siblings aligned along the same axis, the splitter itself included, since
    // their room is not available to the resized control.
    int others = 0;
    for (int i = 0; i < parent->GetControlCount(); ++i) {
        TControl* control = parent->GetControls(i);
        if (control == control_ || !control->GetVisible()) continue;
        const bool sameAxis = Vertical() ? (control->GetAlign() == alLeft || control->GetAlign() == alRight)
                                         : (control->GetAlign() == alTop || control->GetAlign() == alBottom);
        if (sameAxis) others += Vertical() ? control->GetWidth() : control->GetHeight();
    }
    // With a client width of 500, others at 50 and MinSize 30, the upper limit is 420. The inner
    // max keeps that limit from falling below MinSize when the parent is very small, because
    // std::clamp needs its bounds in order.
    int newSize = std::clamp(startSize_ + delta, minSize_, std::max(total - others - minSize_, minSize_));
    bool accept = true;
    // The handler is asked after the clamping, and a refusal leaves the control at its current
    // size while the drag goes on.
    if (OnCanResize) OnCanResize(this, newSize, accept);
    if (!accept) return;
    const int current = Vertical() ? control_->GetWidth() : control_->GetHeight();
    if (newSize == current) return;
    if (Vertical())
        control_->SetWidth(newSize);
    else
        control_->SetHeight(newSize);
    // Realigning moves the splitter next to its resized neighbour and gives the remaining room to
    // the other aligned controls.
    parent->Realign();
    moved_ = true;
}

void TSplitter::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    TGraphicControl::MouseUp(button, shift, x, y);
    if (button != mbLeft) return;
    control_ = nullptr;
    // OnMoved comes once, at the end of a drag, and just when some step changed the size; a plain
    // click does not raise it.
    if (moved_ && OnMoved) OnMoved(this);
    moved_ = false;
}

// ---------------------------------------------------------------------------------------------
// Radio groups

TCustomRadioGroup::TCustomRadioGroup(TComponent* owner)
    : TCustomGroupBox(owner), items_(std::make_unique<TStringList>()) {
    SetControlStyle(GetControlStyle() - csAcceptsControls);
    // Any change to the list, whether by Assign or by editing a single item, rebuilds the buttons
    // through this hook.
    items_->OnChange = [this](TObject*) { UpdateButtons(); };
}

TCustomRadioGroup::~TCustomRadioGroup() {
    // Cuts the callback before the members go, so a late change of the list cannot call
    // UpdateButtons on a group being destroyed.
    items_->OnChange = nullptr;
}

TStrings* TCustomRadioGroup::GetItems() const {
    return items_.get();
}

void TCustomRadioGroup::SetItems(TStrings* value) {
    items_->Assign(value);
}

TRadioButton* TCustomRadioGroup::GetButtons(int index) const {
    if (index < 0 || index >= static_cast<int>(buttons_.size()))
        throw EListError("List index out of bounds (" + std::to_string(index) + ")");
    return buttons_[static_cast<std::size_t>(index)];
}

// The accelerator goes to the checked button when it can take the focus; otherwise the base class
// decides.
TWinControl* TCustomRadioGroup::AcceleratorTarget() const {
    if (itemIndex_ >= 0 && itemIndex_ < static_cast<int>(buttons_.size()) &&
        buttons_[static_cast<std::size_t>(itemIndex_)]->CanFocus())
        return buttons_[static_cast<std::size_t>(itemIndex_)];
    return TCustomGroupBox::AcceleratorTarget();
}

// Matches the number of buttons to the number of items, then refreshes captions, enabled state and
// check marks, and lays the buttons out. Existing buttons are reused, so after an insertion in the
// middle the captions move on while itemIndex_ keeps its number.
void TCustomRadioGroup::UpdateButtons() {
    // Surplus buttons go from the end, which keeps the index captured by each remaining button's
    // click handler equal to its place in the vector.
    while (static_cast<int>(buttons_.size()) > items_->GetCount()) {
        buttons_.back()->Free();
        buttons_.pop_back();
    }
    while (static_cast<int>(buttons_.size()) < items_->GetCount()) {
        // The buttons belong to the group, not to the form: stored layouts do not see them.
        auto* button = new TRadioButton(nullptr);
        button->SetParent(this);
        // Taken before push_back, so it is the position the new button is about to get.
        const int index = static_cast<int>(buttons_.size());
        button->OnClick = [this, index](TObject*) {
            // SetChecked may raise a click as well; the flag lets through just the clicks that do
            // not come from the group's own updates.
            if (updating_) return;
            itemIndex_ = index;
            Click();
        };
        buttons_.push_back(button);
    }
    updating_ = true;
    // A selection past the end of a shortened list is dropped, not moved to the last item.
    if (itemIndex_ >= items_->GetCount()) itemIndex_ = -1;
    for (int i = 0; i < items_->GetCount(); ++i) {
        TRadioButton* button = buttons_[static_cast<std::size_t>(i)];
        button->SetCaption(items_->GetStrings(i));
        button->SetEnabled(GetEnabled());
        button->SetChecked(i == itemIndex_);
    }
    updating_ = false;
    ArrangeButtons();
}

// Fills the columns from top to bottom, then goes on to the next one. It can be called at any
// time, since it depends on the current bounds, the column count and the buttons alone.
void TCustomRadioGroup::ArrangeButtons() {
    if (buttons_.empty()) return;
    TRect rect = GetClientRect();
    AdjustClientRect(rect);
    const int columns = std::max(columns_, 1);
    // Rounded up: five buttons in two columns need three rows.
    const int rows = (static_cast<int>(buttons_.size()) + columns - 1) / columns;
    const int columnWidth = std::max((rect.Width() - 8) / columns, 1);
    const int rowHeight = std::max(rect.Height() / std::max(rows, 1), 1);
    for (int i = 0; i < static_cast<int>(buttons_.size()); ++i) {
        // With three rows, button 3 goes to column 1, row 0, and button 4 below it.
        const int column = i / rows, row = i % rows;
        // A button is at most 20 pixels high and centred in its row: a row of 40 leaves 10 above
        // it, while a row of 15 is filled completely.
        const int height = std::min(rowHeight, 20);
        buttons_[static_cast<std::size_t>(i)]->SetBounds(
            rect.Left + 8 + column * columnWidth, rect.Top + row * rowHeight + (rowHeight - height) / 2,
            columnWidth, height);
    }
}

// An index out of range means no selection, -1. The buttons are changed under updating_, so a
// selection made by the program does not call Click as a user's click does.
void TCustomRadioGroup::SetItemIndex(int value) {
    if (value < -1 || value >= items_->GetCount()) value = -1;
    if (value == itemIndex_) return;
    itemIndex_ = value;
    updating_ = true;
    for (int i = 0; i < static_cast<int>(buttons_.size()); ++i)
        buttons_[static_cast<std::size_t>(i)]->SetChecked(i == value);
    updating_ = false;
}

void TCustomRadioGroup::SetColumns(int value) {
    // The lower bound also keeps the divisions in ArrangeButtons away from zero.
    value = std::clamp(value, 1, 16);
    if (value == columns_) return;
    columns_ = value;
    ArrangeButtons();
}

void TCustomRadioGroup::Resize() {
    ArrangeButtons();
    TCustomGroupBox::Resize();
}

void TCustomRadioGroup::FontChanged() {
    TCustomGroupBox::FontChanged();
    // Laid out again after the base class has dealt with the new font, so that AdjustClientRect is
    // asked afresh for the usable area.
    ArrangeButtons();
}

void TCustomRadioGroup::EnabledChanged() {
    for (TRadioButton* button : buttons_)
        button->SetEnabled(GetEnabled());
    TCustomGroupBox::EnabledChanged();
}

// ---------------------------------------------------------------------------------------------
// Scroll boxes

namespace {
// Pixels a scroll box's line is.
constexpr int scrollBoxLine = 8;
} // namespace

TScrollBox::TScrollBox(TComponent* owner) : TCustomControl(owner) {
    SetControlStyle(GetControlStyle() + csAcceptsControls);
    SetBounds(0, 0, 185, 41);
    SetParentColor(true);
}

void TScrollBox::SetBorderStyle(TFormBorderStyle value) {
    if (value == borderStyle_) return;
    borderStyle_ = value;
    Invalidate();
}

void TScrollBox::SetAutoScroll(bool value) {
    if (value == autoScroll_) return;
    autoScroll_ = value;
    UpdateScrollBars();
}

int TScrollBox::GetScrollPos(int bar) const {
    return position_[bar == SB_VERT ? 1 : 0];
}

// Measures the visible, unaligned children, sets range and page of both bars and pulls the
// contents back if the old position no longer fits. Without a window it does nothing; CreateWnd
// calls it again.
void TScrollBox::UpdateScrollBars() {
    // Showing a bar or moving the children can lead back here through Resize and AlignControls;
    // the flag stops that recursion.
    if (updating_ || !HandleAllocated()) return;
    updating_ = true;
    int right = 0, bottom = 0;
    for (int i = 0; i < GetControlCount(); ++i) {
        TControl* child = GetControls(i);
        if (!child->GetVisible() || child->GetAlign() != alNone) continue;
        // Scrolling really moves the children, so the position is added back to get the unscrolled
        // extent: a child at Left -20, 100 wide, in a box scrolled by 20 reaches to 100.
        right = std::max(right, child->GetLeft() + child->GetWidth() + position_[0]);
        bottom = std::max(bottom, child->GetTop() + child->GetHeight() + position_[1]);
    }
    for (int bar = SB_HORZ; bar <= SB_VERT; ++bar) {
        const int extent = bar == SB_HORZ ? right : bottom;
        const int page = bar == SB_HORZ ? GetClientWidth() : GetClientHeight();
        TScrollInfo info;
        info.fMask = SIF_ALL;
        info.nMin = 0;
        // The range is inclusive, hence extent - 1. When everything fits, range and page are both
        // 0 and the bar is hidden.
        info.nMax = autoScroll_ && extent > page ? extent - 1 : 0;
        info.nPage = static_cast<UINT>(autoScroll_ && extent > page ? page : 0);
        info.nPos = position_[bar];
        const int position = SetScrollInfo(GetHandle(), bar, info, true);
        ShowScrollBar(GetHandle(), bar, autoScroll_ && extent > page);
        // The returned position differs when the range has shrunk below the old one; the children
        // then have to follow the bar.
        if (position != position_[bar]) ScrollTo(bar, position);
    }
    updating_ = false;
}

// Moves the children and the thumb together, so position_ and the children's coordinates stay in
// step. It does not limit the position; the wheel and the scroll messages clamp theirs before
// calling.
void TScrollBox::ScrollTo(int bar, int position) {
    // Old less new: going from 0 to 8 gives -8, and the children move up or left.
    const int delta = position_[bar] - position;
    if (delta == 0) return;
    position_[bar] = position;
    // The earlier value is restored because UpdateScrollBars calls this with the flag already set
    // and still needs it afterwards.
    const bool wasUpdating = updating_;
    updating_ = true;
    if (bar == SB_HORZ)
        ScrollBy(delta, 0);
    else
        ScrollBy(0, delta);
    updating_ = wasUpdating;
    SetScrollPos(GetHandle(), bar, position, true);
}

void TScrollBox::ScrollInView(TControl* control) {
    if (!control || !ContainsControl(control)) return;
    const TRect bounds = control->GetBoundsRect();
    const TRect client = GetClientRect();
    // Scrolls by the least distance that shows the control. With a client width of 100, one from
    // 90 to 130 needs min(30, 90) = 30. One from 10 to 150 does not fit, and min(50, 10) = 10
    // brings its left edge to the border instead of pushing it out of sight.
    int dx = 0, dy = 0;
    if (bounds.Left < 0)
        dx = bounds.Left;
    else if (bounds.Right > client.Right)
        dx = std::min(bounds.Right - client.Right, bounds.Left);
    if (bounds.Top < 0)
        dy = bounds.Top;
    else if (bounds.Bottom > client.Bottom)
        dy = std::min(bounds.Bottom - client.Bottom, bounds.Top);
    if (dx) ScrollTo(SB_HORZ, position_[0] + dx);
    if (dy) ScrollTo(SB_VERT, position_[1] + dy);
}

namespace {

// The last position a scroll bar's thumb reaches: its range less the page.
int LastScrollPosition(const TScrollInfo& info) {
    // An extent of 300 with a page of 100 has nMax 299, so the last position is 299 - 99 = 200,
    // where the final page ends at the extent.
    return std::max(info.nMax - std::max(static_cast<int>(info.nPage) - 1, 0), 0);
}

} // namespace

int TScrollBox::MaxPosition(int bar) const {
    TScrollInfo info;
    info.fMask = SIF_ALL;
    GetScrollInfo(const_cast<TScrollBox*>(this)->GetHandle(), bar, info);
    return LastScrollPosition(info);
}

// Returns false when the bar has no range or the wheel did not turn, so the caller can pass the
// message on. At either end of an existing range the wheel still counts as handled.
bool TScrollBox::WheelScroll(int bar, int delta) {
    const int maxPos = MaxPosition(bar);
    if (maxPos == 0 || delta == 0) return false;
    // Each bar has its own step state, so vertical and horizontal turns do not mix. With three
    // wheel lines the second argument is 24 pixels.
    const int pixels = wheelSteps_[bar].Take(delta, Mouse->GetWheelScrollLines() * scrollBoxLine);
    ScrollTo(bar, std::clamp(position_[bar] + pixels, 0, maxPos));
    return true;
}

bool TScrollBox::DoMouseWheel(TShiftState shift, int wheelDelta, TPoint mousePos) {
    if (TCustomControl::DoMouseWheel(shift, wheelDelta, mousePos)) return true;
    // The wheel turned away from the user shows what lies above (or, with Shift, left).
    return WheelScroll(shift.Contains(ssShift) ? SB_HORZ : SB_VERT, -wheelDelta);
}

void TScrollBox::KeyDown(WORD& key, TShiftState shift) {
    // The base class comes first; if it clears the key, the switch falls to default and the box
    // does not scroll.
    TCustomControl::KeyDown(key, shift);
    switch (key) {
    case VK_UP:
    case VK_DOWN:
        // Arrow keys take the same route as clicks on the bar's arrows, so step and limits are
        // defined once, in Dispatch.
        Perform(WM_VSCROLL, key == VK_UP ? SB_LINEUP : SB_LINEDOWN, 0);
        break;
    case VK_LEFT:
    case VK_RIGHT:
        Perform(WM_HSCROLL, key == VK_LEFT ? SB_LINEUP : SB_LINEDOWN, 0);
        break;
    default:
        return;
    }
    // A zero key marks the press as used up; other keys leave through default unchanged.
    key = 0;
}

void TScrollBox::Dispatch(TMessage& message) {
    // Focused itself (no control in it has the focus), the box scrolls by the arrow keys.
    if (message.Msg == WM_GETDLGCODE) {
        // Without this answer dialog navigation would use the arrow keys to move the focus, and
        // KeyDown would not see them.
        message.Result = DLGC_WANTARROWS;
        return;
    }
    // A positive horizontal delta means to the right, which already matches a growing position, so
    // it is not negated as in DoMouseWheel. If there is nothing to scroll, the message goes on to
    // the base class.
    if (message.Msg == WM_MOUSEHWHEEL && WheelScroll(SB_HORZ, message.WParamHi())) {
        message.Result = 1;
        return;
    }
    if (message.Msg == WM_HSCROLL || message.Msg == WM_VSCROLL) {
        const int bar = message.Msg == WM_HSCROLL ? SB_HORZ : SB_VERT;
        TScrollInfo info;
        info.fMask = SIF_ALL;
        GetScrollInfo(GetHandle(), bar, info);
        const int page = static_cast<int>(info.nPage);
        const int maxPos = LastScrollPosition(info);
        int position = position_[bar];
        switch (message.WParamLo()) {
        case SB_LINEUP:
            position -= scrollBoxLine;
            break;
        case SB_LINEDOWN:
            position += scrollBoxLine;
            break;
        case SB_PAGEUP:
            position -= page;
            break;
        case SB_PAGEDOWN:
            position += page;
            break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION:
            // Read from the scroll info because the message itself carries just 16 bits of the
            // thumb's position.
            position = info.nTrackPos;
            break;
        case SB_TOP:
            position = 0;
            break;
        case SB_BOTTOM:
            position = maxPos;
            break;
        default:
            // Notifications without a target position, such as the end of a scroll, leave the
            // contents where they are.
            return;
        }
        // Line and page steps may overshoot at both ends; this is where they are cut to the valid
        // range.
        ScrollTo(bar, std::clamp(position, 0, maxPos));
        return;
    }
    TCustomControl::Dispatch(message);
}

void TScrollBox::CreateWnd() {
    TCustomControl::CreateWnd();
    // Children placed before the window existed get their bars now.
    UpdateScrollBars();
}

void TScrollBox::Paint() {
    GetCanvas()->GetBrush()->SetColor(GetColor());
    GetCanvas()->FillRect(GetClientRect());
}

void TScrollBox::Resize() {
    UpdateScrollBars();
    TCustomControl::Resize();
}

void TScrollBox::AlignControls(TControl* control, TRect& rect) {
    TCustomControl::AlignControls(control, rect);
    // Runs after the base class has placed the children, so the extent is measured from their new
    // bounds.
    UpdateScrollBars();
}
