// The side bar control: properties, group activation, geometry, painting and item hints.
// Paint draws the whole state (headers, items, scroll buttons, the hot and selected frames and
// the drop marker), so every change just invalidates and the picture never depends on the order
// of changes. The group switch slides the old picture between the headers that stay put, one
// step per tick of a timer, since a paint cannot wait between steps.
#include "controls/SideBar.h"

#include "controls/AppEvents.h"
#include "platform/classes/Properties.h"
#include "platform/forms/Forms.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/rtl/Clock.h"
#include "platform/stdctrls/Menus.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Milliseconds that an item hint stays up before HintTimer takes it down.
constexpr UINT hintTimeout = 3000;
// The group switch's slide: a step per tick, growing by 2 pixels each time more than 50 ms
// passed since it last grew.
constexpr UINT slideTick = 10;
constexpr DWORD slideStepGrowth = 50;

const TPublished<TqmSideBar> sideBarProperties{
    {"BkGround", &TqmSideBar::GetBkGround, &TqmSideBar::SetBkGround},
    {"BkPicture", &TqmSideBar::GetBkPicture, &TqmSideBar::SetBkPicture},
    {"CanSelected", &TqmSideBar::GetCanSelected, &TqmSideBar::SetCanSelected},
    {"GroupFont", &TqmSideBar::GetGroupFont, &TqmSideBar::SetGroupFont},
    {"Groups", &TqmSideBar::GetGroups, &TqmSideBar::SetGroups},
    {"ActiveGroupIndex", &TqmSideBar::GetActiveGroupIndex, &TqmSideBar::SetActiveGroupIndex},
    {"GroupPopupMenu", &TqmSideBar::GetGroupPopupMenu, &TqmSideBar::SetGroupPopupMenu},
    {"GroupHeightOffSet", &TqmSideBar::GetGroupHeightOffSet, &TqmSideBar::SetGroupHeightOffSet},
    {"ItemFont", &TqmSideBar::GetItemFont, &TqmSideBar::SetItemFont},
    {"ItemPopupMenu", &TqmSideBar::GetItemPopupMenu, &TqmSideBar::SetItemPopupMenu},
    {"LargeImages", &TqmSideBar::GetLargeImages, &TqmSideBar::SetLargeImages},
    {"PaintStyle", &TqmSideBar::GetPaintStyle, &TqmSideBar::SetPaintStyle},
    {"SmallImages", &TqmSideBar::GetSmallImages, &TqmSideBar::SetSmallImages},
    {"ScrollDelay", &TqmSideBar::GetScrollDelay, &TqmSideBar::SetScrollDelay},
    {"SpaceHeight", &TqmSideBar::GetSpaceHeight, &TqmSideBar::SetSpaceHeight},
    {"Store", &TqmSideBar::GetStore, &TqmSideBar::SetStore},
    {"TransparentImages", &TqmSideBar::GetTransparentImages, &TqmSideBar::SetTransparentImages},
    {"RegistryPath", &TqmSideBar::GetRegistryPath, &TqmSideBar::SetRegistryPath},
    {"ShowGroups", &TqmSideBar::GetShowGroups, &TqmSideBar::SetShowGroups},
    {"StoreInRegistry", &TqmSideBar::GetStoreInRegistry, &TqmSideBar::SetStoreInRegistry},
    {"DragMode", &TqmSideBar::GetDragMode, &TqmSideBar::SetDragMode},
};

// A canvas for measuring text outside painting.
TCanvas* MeasureCanvas(TFont* font) {
    // One 1 by 1 bitmap, made at the first call, serves every measurement. Each call replaces its
    // font, so a caller must finish measuring before anything else asks for this canvas with
    // another font.
    static TBitmap* bitmap = [] {
        auto* made = new TBitmap;
        made->SetSize(1, 1);
        return made;
    }();
    bitmap->GetCanvas()->SetFont(font);
    return bitmap->GetCanvas();
}

int TextHeightOf(TFont* font) {
    return MeasureCanvas(font)->TextHeight("Wg");
}

TSize ImageListSize(TCustomImageList* list, int fallback) {
    return list ? TSize{list->GetWidth(), list->GetHeight()} : TSize{fallback, fallback};
}

// Fills rect in bands of step pixels running from colour b to e over length pixels; across
// (horizontal bands stacked downwards) or down (vertical bands from left to right).
void FillGradientRect(TCanvas* canvas, TColor b, TColor e, int length, const TRect& rect, bool horizontal,
                      int step) {
    // A length or step of zero would divide by zero below, and a step of zero would also keep the
    // band loop from advancing.
    if (length <= 0 || step <= 0) return;
    const COLORREF from = ColorToRGB(b), to = ColorToRGB(e);
    const int start = horizontal ? rect.Top : rect.Left;
    const int end = horizontal ? rect.Bottom : rect.Right;
    double channel[3], increment[3];
    for (int c = 0; c < 3; ++c) {
        const double first = (from >> (8 * c)) & 0xFF, last = (to >> (8 * c)) & 0xFF;
        increment[c] = step * (last - first) / length;
        // The colour is worked out for the distance from the canvas origin, not from rect. With a
        // channel going from 0 to 200 over 100 pixels in steps of 10, the increment is 20 and a
        // rect starting at 30 begins at 60.
        channel[c] = start * increment[c] / step + first;
    }
    for (int position = start; position < end;) {
        const int bandEnd = std::min(position + step, end);
        auto value = [&](int c) {
            // Rounding, or a rect that reaches beyond length, can carry a channel outside a byte,
            // which would spill into the neighbouring channel when the three are combined.
            return static_cast<TColor>(std::clamp(std::lround(channel[c]), 0L, 255L));
        };
        canvas->GetBrush()->SetColor(value(0) | value(1) << 8 | value(2) << 16);
        canvas->FillRect(horizontal ? Rect(rect.Left, position, rect.Right, bandEnd)
                                    : Rect(position, rect.Top, bandEnd, rect.Bottom));
        // Later bands start at multiples of step: after a start at 35 with step 10 the next one
        // begins at 40 and paints over the end of the first.
        position = position / step * step + step;
        // The loop variable is a reference into channel, so its address less the array's start is
        // the index of the matching increment.
        for (double& c : channel)
            c += increment[&c - channel];
    }
}

// Tiles picture over rect, the tiles aligned to the canvas origin.
void DrawTiledPicture(TCanvas* canvas, TPicture* picture, const TRect& rect) {
    std::unique_ptr<TBitmap, TObjectFree> tile(new TBitmap);
    tile->SetSize(picture->GetWidth(), picture->GetHeight());
    tile->GetCanvas()->Draw(0, 0, picture->GetGraphic());
    const int width = tile->GetWidth(), height = tile->GetHeight();
    // A picture without an area cannot be tiled, and the remainders below would divide by zero, so
    // the current brush fills the rectangle.
    if (width <= 0 || height <= 0) {
        canvas->FillRect(rect);
        return;
    }
    for (int y = rect.Top; y < rect.Bottom;) {
        // The second remainder brings negative coordinates into the tile: with height 10, y = -3
        // gives row 7 instead of -3.
        const int sourceY = ((y % height) + height) % height;
        // The first piece ends where its tile ends: with height 10 and y = 23 it starts at row 3
        // and is 7 high, so the next piece starts at 30 with row 0.
        const int pieceHeight = std::min(height - sourceY, rect.Bottom - y);
        for (int x = rect.Left; x < rect.Right;) {
            const int sourceX = ((x % width) + width) % width;
            const int pieceWidth = std::min(width - sourceX, rect.Right - x);
            BitBlt(canvas->GetHandle(), x, y, pieceWidth, pieceHeight, tile->GetCanvas()->GetHandle(),
                   sourceX, sourceY, SRCCOPY);
            x += pieceWidth;
        }
        y += pieceHeight;
    }
}

void DrawEdges(TCanvas* canvas, TRect rect, UINT edge, UINT flags) {
    DrawEdge(canvas->GetHandle(), rect, edge, flags);
}

} // namespace

// Shared by all side bars of the program. While it is set, the scroll buttons are not drawn pushed
// and no item hint opens.
TqmSideBarDragObject* TqmSideBar::DragDropObject = nullptr;

// A group switch sliding: the band's picture from before the switch (the old group's items and
// the headers on their way), moved up (to a group below) or down by Moved pixels so far.
struct TqmSideBar::TGroupSlide {
    // In client coordinates; Picture holds the same area with its corner at (0, 0).
    TRect Band;
    bool Upward = false;
    // Pixels the content may move: the band's height less the headers passed over.
    int Room = 0;
    // Grows by Step at each tick; the slide ends before it would reach Room.
    int Moved = 0;
    int Step = 1;
    DWORD LastGrowth = 0;
    std::unique_ptr<TBitmap, TObjectFree> Picture;
};

// ---------------------------------------------------------------------------------------------
// Construction and properties

TqmSideBar::TqmSideBar(TComponent* owner)
    : TCustomPanel(owner), groups_(new TqmSideGroups(this)), largeLink_(new TChangeLink),
      smallLink_(new TChangeLink), groupFont_(new TFont), itemFont_(new TFont), bkPicture_(new TPicture),
      bkGround_(new TqmSideBarBackGround) {
    SetControlStyle((GetControlStyle() - csAcceptsControls - csSetCaption) + csDesignInteractive);
    SetColor(clGrayText);
    SetAlign(alLeft);
    SetBounds(GetLeft(), GetTop(), 150, 300);
    SetBevelInner(bvNone);
    SetBevelOuter(bvNone);
    itemFont_->SetColor(clWhite);
    // The links, fonts, background and picture report their own changes, so a setter that only
    // assigns to one of them still causes a repaint.
    largeLink_->OnChange = [this](TObject*) { Invalidate(); };
    smallLink_->OnChange = [this](TObject*) { Invalidate(); };
    groupFont_->OnChange = [this](TObject*) { Invalidate(); };
    itemFont_->OnChange = [this](TObject*) { Invalidate(); };
    bkGround_->OnChange = [this](TObject*) { Invalidate(); };
    bkPicture_->OnChange = [this](TObject*) { Invalidate(); };
    hintWindow_ = new THintWindow(this);
    appEvents_ = new TAppEvents(this);
    // Messages reach HintMessage by two ways, the application's message event and the hook on the
    // main window. Neither callback marks a message as handled, so hiding the hint does not take
    // input from its receiver.
    appEvents_->OnMessage = [this](TMsg& msg, bool&) {
        TMessage message{msg.message, msg.wParam, msg.lParam, 0};
        HintMessage(message);
    };
    mainWindowHook_ = Application->HookMainWindow([this](TMessage& message) {
        HintMessage(message);
        return false;
    });
}

TqmSideBar::~TqmSideBar() {
    // The edit goes with the side bar's components, without ending an edit on its way out.
    if (editControl_) {
        editControl_->OnExit = nullptr;
        editControl_->OnKeyDown = nullptr;
        editControl_ = nullptr;
    }
    // The hook's callback captures this object, so it has to go before the object does.
    Application->UnhookMainWindow(mainWindowHook_);
    // Saving has to come before groups_ is released at the end, while the groups are still there
    // to be written.
    if (storeInRegistry_ && !IsDesigning()) SaveToRegistry(registryPath_);
    // Only a drag that started from this side bar is ended here; a drag from another one goes on.
    if (DragDropObject && DragDropObject->dragObject_ && DragDropObject->dragObject_->GetControl() == this) {
        DragDropObject->Free();
        DragDropObject = nullptr;
    }
    StopScrollTimer();
    if (hintTimer_ != -1) KillTimer(GetHandle(), hintTimerId);
    if (slide_ && HandleAllocated()) KillTimer(GetHandle(), groupSwitchTimerId);
    largeLink_.reset();
    smallLink_.reset();
    // A store that is still set is still alive: a store that goes first lets go of its side bars.
    if (store_) std::erase(store_->sideBars_, this);
    store_ = nullptr;
    groups_.reset();
}

void TqmSideBar::Loaded() {
    TCustomPanel::Loaded();
    // The active index may have been read before the groups it refers to, so the list of shown
    // groups is built first. If the index fits no shown group, SetActiveGroup receives null and
    // takes the first.
    RebuildShownGroups();
    if (!activeGroup_) SetActiveGroup(ShownGroup(activeGroupIndex_));
    // Comes last, so that values from the registry are applied on top of those loaded with the
    // form.
    if (storeInRegistry_ && !IsDesigning()) LoadFromRegistry(registryPath_);
}

void TqmSideBar::Assign(TPersistent* source) {
    auto* other = dynamic_cast<TqmSideBar*>(source);
    if (!other) {
        TCustomPanel::Assign(source);
        return;
    }
    // Paint does nothing while this is set, so a half-copied state is not drawn. It is cleared on
    // failure as well, or the side bar would stay unpainted.
    assigning_ = true;
    try {
        pressedGroup_ = nullptr;
        // The store must be set before the groups are copied, because changing the store clears
        // the groups.
        SetStore(other->store_);
        SetGroups(other->GetGroups());
        SetSmallImages(other->smallImages_);
        SetLargeImages(other->largeImages_);
    } catch (...) {
        assigning_ = false;
        throw;
    }
    assigning_ = false;
    Invalidate();
}

void TqmSideBar::Notification(TComponent* component, TOperation operation) {
    TCustomPanel::Notification(component, operation);
    if (operation != opRemove) return;
    if (component == groupPopupMenu_) groupPopupMenu_ = nullptr;
    if (component == itemPopupMenu_) itemPopupMenu_ = nullptr;
    // Going through the setters also takes the side bar off the store's list and repaints; the
    // popup menus need nothing more than a null pointer.
    if (component == store_) SetStore(nullptr);
    if (component == largeImages_) SetLargeImages(nullptr);
    if (component == smallImages_) SetSmallImages(nullptr);
}

void TqmSideBar::SetGroups(TqmSideGroups* value) {
    groups_->Assign(value);
    // The old active group went with the old contents, so the new contents open at their first
    // shown group.
    SetActiveGroupIndex(0);
    Invalidate();
}

void TqmSideBar::SetStore(TqmSideBarStore* value) {
    if (value == store_) return;
    // During loading the groups may already have been read from the form, and clearing them would
    // lose them.
    if (!IsLoading()) groups_->Clear();
    // Called while store_ is still the old store, since SetActiveGroup refreshes the action links
    // of that store's items.
    SetActiveGroup(nullptr);
    pressedGroup_ = nullptr;
    if (!IsDestroying()) Invalidate();
    if (store_) std::erase(store_->sideBars_, this);
    store_ = value;
    if (value) {
        value->sideBars_.push_back(this);
        value->FreeNotification(this);
    }
}

namespace {
void SwapImageList(TComponent* owner, TCustomImageList*& field, TChangeLink* link, TCustomImageList* value) {
    // A list that is being destroyed is not asked to drop the link. The field is a reference to
    // the side bar's member, so the assignment below changes the side bar itself.
    if (field && !field->GetComponentState().Contains(csDestroying)) field->UnRegisterChanges(link);
    field = value;
    if (value) {
        value->RegisterChanges(link);
        // Brings the list's removal to Notification, which sets the field back to null.
        value->FreeNotification(owner);
    }
}
} // namespace

void TqmSideBar::SetLargeImages(TCustomImageList* value) {
    if (value == largeImages_) return;
    SwapImageList(this, largeImages_, largeLink_.get(), value);
    if (!IsDestroying()) Invalidate();
}

void TqmSideBar::SetSmallImages(TCustomImageList* value) {
    if (value == smallImages_) return;
    SwapImageList(this, smallImages_, smallLink_.get(), value);
    if (!IsDestroying()) Invalidate();
}

void TqmSideBar::SetGroupFont(TFont* value) {
    groupFont_->Assign(value);
}

void TqmSideBar::SetItemFont(TFont* value) {
    itemFont_->Assign(value);
}

void TqmSideBar::SetCanSelected(bool value) {
    if (value == canSelected_) return;
    // Any change of the setting drops the selection, so no selected frame is left over from the
    // earlier setting.
    if (selectedItem_) SetSelectedItem(nullptr);
    canSelected_ = value;
}

void TqmSideBar::SetSpaceHeight(int value) {
    // Values of 4 or less are ignored. The geometry also uses half of this height, and the drop
    // marker uses it less 3, so the smallest accepted value, 5, still leaves both at 2.
    if (value <= 4 || value == spaceHeight_) return;
    spaceHeight_ = value;
    RedrawItems();
}

void TqmSideBar::SetScrollDelay(int value) {
    if (value > 0) scrollDelay_ = value;
}

void TqmSideBar::SetGroupHeightOffSet(int value) {
    // Accepts 0 to 9 and ignores anything else; 0 selects the paint style's own margin in
    // GetGroupHeight.
    if (value < 0 || value > 9 || value == groupHeightOffSet_) return;
    groupHeightOffSet_ = value;
    Invalidate();
}

void TqmSideBar::SetPaintStyle(TqmsbPaintStyle value) {
    if (value == paintStyle_) return;
    paintStyle_ = value;
    if (GetBorderStyle() != bsNone)
        SetBorderStyle(bsNone);
    else
        Invalidate();
}

void TqmSideBar::SetShowGroups(bool value) {
    if (value == showGroups_) return;
    showGroups_ = value;
    Invalidate();
}

void TqmSideBar::SetTransparentImages(bool value) {
    if (value == transparentImages_) return;
    transparentImages_ = value;
    Invalidate();
}

void TqmSideBar::SetBkPicture(TPicture* value) {
    bkPicture_->Assign(value);
    Invalidate();
}

void TqmSideBar::SetBkGround(TqmSideBarBackGround* value) {
    bkGround_->Assign(value);
}

void TqmSideBar::SetGroupPopupMenu(TPopupMenu* value) {
    groupPopupMenu_ = value;
    if (value) value->FreeNotification(this);
}

void TqmSideBar::SetItemPopupMenu(TPopupMenu* value) {
    itemPopupMenu_ = value;
    if (value) value->FreeNotification(this);
}

// ---------------------------------------------------------------------------------------------
// Groups

void TqmSideBar::RebuildShownGroups() {
    // Indexes of shown groups refer to this list and not to groups_: with A, a hidden B and C, the
    // index of C is 1. The list has to be rebuilt whenever a group's visibility or the group list
    // changes.
    shownGroups_.clear();
    for (int i = 0; i < groups_->GetCount(); ++i) {
        TqmSideGroup* group = groups_->GetItem(i);
        if (group->GetVisible() && !group->GetDestroying()) shownGroups_.push_back(group);
    }
}

int TqmSideBar::ShownIndexOf(const TqmSideGroup* group) const {
    const auto found = std::find(shownGroups_.begin(), shownGroups_.end(), group);
    return found == shownGroups_.end() ? -1 : static_cast<int>(found - shownGroups_.begin());
}

// Accepts any index, including the -1 that stands for no group, and answers null outside the list.
TqmSideGroup* TqmSideBar::ShownGroup(int index) const {
    return index >= 0 && index < ShownGroupCount() ? shownGroups_[static_cast<std::size_t>(index)] : nullptr;
}

// Switches by shown index and records where the switch came from, which is what lets the next
// Paint start a slide. SetActiveGroup records no such index itself.
void TqmSideBar::SetActiveGroupIndex(int value) {
    RebuildShownGroups();
    if (value != activeGroupIndex_) {
        if (slide_) {
            // The next switch slides the finished layout.
            EndGroupSwitch();
            // Paints the finished layout at once, because the next slide copies its picture from
            // what the canvas shows.
            Update();
        }
        // Must follow EndGroupSwitch, which resets this index to -1. The call inside
        // SetActiveGroup below leaves it alone, since no slide is running by then.
        previousActiveIndex_ = activeGroupIndex_;
        // An index out of range becomes 0 as long as any group is shown. With none shown the value
        // is kept, so an index read before its groups is still there for Loaded.
        if ((value < 0 || value >= ShownGroupCount()) && ShownGroupCount() > 0)
            value = 0;
        else if (TqmSideGroup* old = ShownGroup(activeGroupIndex_))
            for (int i = 0; i < old->ItemCount(); ++i) {
                // The old group's items leave the picture, so their drawing flags must not let a
                // frame be drawn for them.
                old->GetItems()->GetItem(i)->inView_ = false;
                old->GetItems()->GetItem(i)->clipped_ = false;
            }
    }
    activeGroupIndex_ = value;
    if (TqmSideGroup* group = ShownGroup(value)) SetActiveGroup(group);
}

// Makes group the active one, or the first shown group when it is null or hidden, and resets what
// belonged to the old group: slide, hot item, drop marker and scroll position.
void TqmSideBar::SetActiveGroup(TqmSideGroup* group) {
    if (store_)
        for (TqmStoredSideItem* stored : store_->items_)
            if (stored->GetActionLink()) stored->GetActionLink()->Update();
    if (group && !group->GetVisible()) group = nullptr;
    const int shownBefore = ShownGroupCount();
    RebuildShownGroups();
    // The same group with the same number of shown headers needs no work. When a header appeared
    // or went, the rest still runs, because the index and the layout may have moved.
    if ((group && group == activeGroup_ && shownBefore == ShownGroupCount()) || IsDestroying()) return;
    EndGroupSwitch();
    focusedItem_ = nullptr;
    focusedPressed_ = false;
    markerItem_ = nullptr;
    activeGroup_ = group ? group : ShownGroup(0);
    if (activeGroup_) {
        activeGroupIndex_ = ShownIndexOf(activeGroup_);
        // A group opens scrolled to its first item.
        activeGroup_->topVisibleItem_ = 0;
    } else {
        activeGroupIndex_ = -1;
    }
    if (OnChangeActiveGroup) OnChangeActiveGroup(this);
    Invalidate();
}

void TqmSideBar::GroupFreed(TqmSideGroup*, bool wasActive) {
    if (wasActive) {
        // Cleared first so that the group being freed is not used again; RebuildShownGroups leaves
        // out a group that is being destroyed, so the first remaining one takes over.
        activeGroup_ = nullptr;
        SetActiveGroup(nullptr);
    }
    RebuildShownGroups();
    // Freeing a group above the active one shifts it: with A, B and C shown and C active, the
    // index goes from 2 to 1 when A is freed.
    activeGroupIndex_ = activeGroup_ ? ShownIndexOf(activeGroup_) : -1;
    Invalidate();
}

// Drops the marker's and the drag's pointers to an item that is going away, so that neither
// painting nor dropping reaches it afterwards.
void TqmSideBar::ItemFreed(TqmSideBarItem* item) {
    if (markerItem_ == item) {
        markerItem_ = nullptr;
        markerAfter_ = true;
    }
    if (DragDropObject && DragDropObject->item_ == item) DragDropObject->item_ = nullptr;
}

TqmSideBarItem* TqmSideBar::ActiveItem(int index) const {
    if (!activeGroup_ || index < 0 || index >= activeGroup_->ItemCount()) return nullptr;
    return activeGroup_->GetItems()->GetItem(index);
}

bool TqmSideBar::InActiveGroup(const TqmSideBarItem* item) const {
    return item && activeGroup_ && item->GetGroup() == activeGroup_;
}

// ---------------------------------------------------------------------------------------------
// Geometry

TCustomImageList* TqmSideBar::LargeImageList() const {
    // The side bar's own list comes before the store's; null when neither is set.
    return largeImages_ ? largeImages_ : store_ ? store_->largeImages_ : nullptr;
}

TCustomImageList* TqmSideBar::SmallImageList() const {
    return smallImages_ ? smallImages_ : store_ ? store_->smallImages_ : nullptr;
}

// Without an image list large items are laid out as if their images were 32 by 32, and small ones
// as 16 by 16.
TSize TqmSideBar::LargeImageSize() const {
    return ImageListSize(LargeImageList(), 32);
}

TSize TqmSideBar::SmallImageSize() const {
    return ImageListSize(SmallImageList(), 16);
}

int TqmSideBar::GetGroupHeight() {
    if (!showGroups_) return groupHeight_ = 0;
    // For text 13 high the header is 17 high in the standard style and 21 in the flat one; an
    // offset of 5 makes it 23 in both. Headers are stacked one pixel further apart than this.
    const int margin = groupHeightOffSet_ != 0 ? 2 * groupHeightOffSet_ : (paintStyle_ == sbpsFlat ? 8 : 4);
    return groupHeight_ = margin + TextHeightOf(groupFont_.get());
}

int TqmSideBar::GetSmallRowHeight() {
    // Text 13 high needs 15, so next to an image 16 high the row is 16; with a larger font the
    // text decides.
    return smallRowHeight_ =
               std::max(TextHeightOf(itemFont_.get()) + 2, static_cast<int>(SmallImageSize().cy));
}

TRect TqmSideBar::GetWorkArea() const {
    const TRect client = GetClientRect();
    // Flat keeps a pixel free on the left and right for the edge DrawFrame draws around the client
    // area.
    if (paintStyle_ == sbpsFlat) return Rect(1, showGroups_ ? 1 : 0, client.Right - 1, client.Bottom);
    TRect area = client;
    if (showGroups_) {
        const int inset = GetBevelWidth() + (GetBorderStyle() == bsSingle ? GetBorderWidth() : 0);
        InflateRect(area, -inset, -inset);
        area.Bottom += 2;
    }
    return area;
}

// Headers up to the active one are stacked from the top, the others from the bottom, with the
// items between. In flat style with a work area from 1 to 301, header height 17, four groups and
// group 1 active, the tops are 1, 19, 265 and 283.
TRect TqmSideBar::GetGroupRect(int shownIndex) {
    if (!showGroups_) return {};
    const TRect work = GetWorkArea();
    const int gh = GetGroupHeight(), n = ShownGroupCount(), a = activeGroupIndex_;
    int top;
    if (shownIndex <= a)
        top = work.Top + shownIndex * (gh + 1);
    else
        top = work.Bottom - (gh + 1) * (n - shownIndex) - (paintStyle_ == sbpsStandard ? 1 : 0);
    return Rect(work.Left, top, work.Right, top + gh);
}

// The line the items must stay above: the next group's header or, for the last group, the end of
// the work area, less spaceHeight_ in the standard style.
int TqmSideBar::GetItemsBottom() {
    const TRect work = GetWorkArea();
    if (!showGroups_) return work.Bottom;
    if (activeGroupIndex_ + 1 < ShownGroupCount()) return GetGroupRect(activeGroupIndex_ + 1).Top;
    return paintStyle_ == sbpsFlat ? work.Bottom - 1 : work.Bottom - spaceHeight_;
}

// The top of an item's row including the space above its image, or -1 when no group is active or
// the row starts too low. Meant for items from topVisibleItem_ on, since a smaller index gives a
// place above the first row.
int TqmSideBar::GetItemTop(int index) {
    if (!activeGroup_) return -1;
    const TRect work = GetWorkArea();
    const int sh = spaceHeight_, t = activeGroup_->topVisibleItem_;
    const int gh = GetGroupHeight(), n = ShownGroupCount(), a = activeGroupIndex_;
    int top = work.Top + (showGroups_ ? (a + 1) * (gh + 1) : 0);
    if (activeGroup_->GetIconType() == qmsgSmallIcon) {
        // With spaceHeight_ 8 and a row height of 16 small items are 32 apart, so the second item
        // after the top one starts 64 lower.
        top += (index - t) * (2 * sh + GetSmallRowHeight());
    } else {
        top += (index - t) * (static_cast<int>(LargeImageSize().cy) + 2 * sh + sh / 2);
        // Large items differ in height by their captions. The heights come from the last
        // DrawItemCaption of the items before, so a position is right only once those have been
        // drawn in order.
        for (int i = t; i < index; ++i)
            if (TqmSideBarItem* item = ActiveItem(i)) top += item->captionHeight_;
    }
    // Once the image would start at or below the lower headers nothing of the item can show, and
    // -1 tells the callers to stop.
    if (top + sh >= work.Bottom - (n - a - 1) * (gh + 1)) return -1;
    return top;
}

TRect TqmSideBar::GetImageRect(int index, bool clipped) {
    const int itemTop = GetItemTop(index);
    // Also covers the case without an active group, so activeGroup_ can be used below without a
    // test.
    if (itemTop < 0) return {};
    const TRect work = GetWorkArea();
    const int top = itemTop + spaceHeight_;
    TRect rect;
    if (activeGroup_->GetIconType() == qmsgLargeIcon) {
        const TSize size = LargeImageSize();
        const int left = work.Left + (work.Width() - static_cast<int>(size.cx)) / 2;
        rect = Bounds(left, top, size.cx, size.cy);
    } else {
        const int rh = GetSmallRowHeight();
        if (top + rh + spaceHeight_ >= work.Bottom) return {};
        const TSize size = SmallImageSize();
        // The image is centred in its row, but the rectangle keeps the row's full height, which
        // hit tests and frames build on.
        rect = Bounds(work.Left + spaceHeight_, top + (rh - static_cast<int>(size.cy)) / 2, size.cx, rh);
    }
    // Frames and hit tests ask for the trimmed rectangle. DrawItemImage asks for the full one,
    // because it has to find out whether the image fits.
    if (clipped) rect.Bottom = std::min(rect.Bottom, GetItemsBottom() - spaceHeight_);
    return rect;
}

// Measures the caption with the item font: one line beside a small image, wrapped and centred
// below a large one. The result is empty when the item does not show.
TRect TqmSideBar::GetCaptionRect(int index) {
    const int itemTop = GetItemTop(index);
    TqmSideBarItem* item = ActiveItem(index);
    if (itemTop < 0 || !item) return {};
    const TRect work = GetWorkArea();
    const int sh = spaceHeight_, gh = GetGroupHeight(), n = ShownGroupCount(), a = activeGroupIndex_;
    TRect rect = Rect(work.Left + sh, itemTop + sh, work.Right - sh, work.Bottom - (n - a - 1) * (gh + 1));
    // Fetched after GetGroupHeight, which puts the group font on the same shared canvas; taken
    // earlier, the caption would be measured in the wrong font.
    TCanvas* canvas = MeasureCanvas(itemFont_.get());
    const std::string caption = item->GetCaption();
    if (activeGroup_->GetIconType() == qmsgSmallIcon) {
        const int rh = GetSmallRowHeight();
        // Skips the image column, which counts as wide as the row is high, and one more space.
        rect.Left += sh + rh;
        rect.Bottom = rect.Top + rh + 4;
        TRect measured = rect;
        DrawText(canvas->GetHandle(), caption, measured,
                 DT_CALCRECT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
        // The rectangle ends with the text, so the empty part to its right does not count as a
        // hit, and a long caption stops at the work area's margin.
        rect.Right = std::min(rect.Right, measured.Right);
        return rect;
    }
    // With an item top of 18, spaceHeight_ 8 and an image 32 high, the text starts at 18 + 8 + 32
    // + 4 = 62.
    rect.Top += static_cast<int>(LargeImageSize().cy) + sh / 2;
    TRect measured = Rect(rect.Left, rect.Top, rect.Right, rect.Top);
    const int textHeight = DrawText(canvas->GetHandle(), caption, measured,
                                    DT_CALCRECT | DT_WORDBREAK | DT_CENTER | DT_NOPREFIX);
    const int width = measured.Width() + 4;
    rect.Left = work.Left + (work.Width() - width) / 2;
    rect.Right = rect.Left + width;
    rect.Bottom = rect.Top + textHeight + 6;
    InflateRect(rect, 1, 1);
    // A wrapped caption is cut above the next header; the last group has no header below it and is
    // left as measured.
    if (a != n - 1) rect.Bottom = std::min(rect.Bottom, GetItemsBottom() - sh);
    return rect;
}

// With group headers the frame surrounds the image alone; without them it spans the whole row
// across the work area, including the caption.
TRect TqmSideBar::GetItemFrameRect(int index) {
    TRect image = GetImageRect(index, true);
    if (showGroups_) {
        InflateRect(image, 1, 1);
        return image;
    }
    const TRect work = GetWorkArea();
    const int bottom = activeGroup_->GetIconType() == qmsgSmallIcon
                           ? image.Bottom + spaceHeight_
                           : GetCaptionRect(index).Bottom + spaceHeight_ / 2 - 1;
    return Rect(work.Left, image.Top - spaceHeight_, work.Right, bottom);
}

int TqmSideBar::GroupAt(int x, int y) {
    if (!showGroups_) return -1;
    const TRect work = GetWorkArea();
    if (x < work.Left || x >= work.Right) return -1;
    const int gh = GetGroupHeight(), n = ShownGroupCount(), a = activeGroupIndex_;
    // A header and the pixel line below it count as one strip: with height 17 and a work area from
    // 0, y = 20 gives 20 / 18 = 1.
    if (y > work.Top && y < work.Top + (gh + 1) * (a + 1)) return (y - work.Top) / (gh + 1);
    // The lower stack is counted from the bottom: with the work area ending at 300, four groups
    // and group 1 active, y = 290 gives 4 - 9 / 18 - 1 = 3 and y = 270 gives 4 - 29 / 18 - 1 = 2.
    if (a < n - 1 && y < work.Bottom - 1 && y > work.Bottom - (gh + 1) * (n - a - 1) - 1)
        return n - (work.Bottom - y - 1) / (gh + 1) - 1;
    return -1;
}

TqmSideBarItem* TqmSideBar::ItemAt(int x, int y) {
    const TRect work = GetWorkArea();
    if (!activeGroup_ || x < work.Left || x >= work.Right) return nullptr;
    const bool small = activeGroup_->GetIconType() == qmsgSmallIcon;
    for (int i = activeGroup_->topVisibleItem_; i < activeGroup_->ItemCount(); ++i) {
        // Items lie in order from top to bottom, so the search ends at the first one without room,
        // and below also at the first one starting under y.
        if (GetItemTop(i) < 0) return nullptr;
        const TRect image = GetImageRect(i, true);
        if (image.Top - (showGroups_ ? 0 : spaceHeight_) > y) return nullptr;
        const TRect caption = GetCaptionRect(i);
        bool hit;
        // With headers shown a small item is hit from the left edge to the end of its caption, and
        // a large one only on its image or caption. Without headers the full width of the row
        // counts.
        if (showGroups_)
            hit = small ? y >= image.Top && y < caption.Bottom && x >= work.Left && x < caption.Right
                        : PtInRect(image, Point(x, y)) || PtInRect(caption, Point(x, y));
        else
            hit = y >= image.Top &&
                  y < (small ? image.Bottom + spaceHeight_ : caption.Bottom + spaceHeight_ / 2);
        if (hit) return ActiveItem(i);
    }
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Painting

void TqmSideBar::RedrawItems() {
    Invalidate();
}

// A picture comes before a gradient, and a gradient before the plain colour. The plain fill uses
// the brush as it stands, so callers set its colour first.
void TqmSideBar::FillBackground(TCanvas* canvas, const TRect& rect) {
    if (bkPicture_->GetGraphic() && bkPicture_->GetWidth() > 0 && bkPicture_->GetHeight() > 0) {
        DrawTiledPicture(canvas, bkPicture_.get(), rect);
    } else if (bkGround_->IsGradient()) {
        const bool horizontal = bkGround_->GetFillStyle() == bfsHorz;
        const TColor brushColor = canvas->GetBrush()->GetColor();
        // The gradient runs over the whole client area even when rect is only a part of it, so
        // separately filled parts take their colours from the same run.
        FillGradientRect(canvas, bkGround_->GetBeginColor(), bkGround_->GetEndColor(),
                         horizontal ? GetClientHeight() : GetClientWidth(), rect, horizontal,
                         bkGround_->GetStep());
        canvas->GetBrush()->SetColor(brushColor);
    } else {
        canvas->FillRect(rect);
    }
}

void TqmSideBar::DrawFrame(TCanvas* canvas) {
    DrawEdges(canvas, GetClientRect(), BDR_SUNKENOUTER, BF_RECT);
    if (!showGroups_ || !activeGroup_) return;
    const TRect work = GetWorkArea();
    // Equals the bottom of the active header, so the top edge falls on the pixel line between that
    // header and the items.
    const int top = work.Top + (activeGroupIndex_ + 1) * (GetGroupHeight() + 1) - 1;
    // While a switch slides, the top edge would cut through the moving picture.
    DrawEdges(canvas, Rect(work.Left, top, work.Right, GetItemsBottom()), BDR_SUNKENINNER,
              slide_ ? BF_LEFT : BF_TOPLEFT);
}

void TqmSideBar::DrawGroupHeader(TCanvas* canvas, int shownIndex) {
    TqmSideGroup* group = ShownGroup(shownIndex);
    // The edit shows the header whose caption it edits.
    if (IsEditing() && !editedItem_ && group == editedGroup_) return;
    const TRect header = GetGroupRect(shownIndex);
    // Fills the pixel line below the header. Below the active header that line belongs to the item
    // area's frame.
    if (group != activeGroup_) {
        canvas->GetBrush()->SetColor(GetColor());
        canvas->FillRect(Rect(header.Left, header.Bottom, header.Right, header.Bottom + 1));
    }
    canvas->SetFont(groupFont_.get());
    canvas->GetBrush()->SetColor(clBtnFace);
    const std::string caption = group->GetCaption();
    // The standard style has a single look; the pressed states below apply to the flat style.
    if (paintStyle_ == sbpsStandard) {
        DrawEdges(canvas, header, EDGE_RAISED, BF_RECT | BF_MIDDLE);
        TRect text = header;
        SetBkMode(canvas->GetHandle(), TRANSPARENT);
        DrawText(canvas->GetHandle(), caption, text, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        return;
    }
    // Three looks follow: a thin raised edge for an ordinary header, a sunken edge with the
    // caption moved by a pixel for one held down, and a thicker raised edge when it is the pressed
    // group but pressedGroupDown_ is off.
    const bool pressed = group == pressedGroup_;
    TRect inner = header;
    InflateRect(inner, -1, -1);
    canvas->FillRect(inner);
    if (pressed && pressedGroupDown_) OffsetRect(inner, 1, 1);
    SetBkMode(canvas->GetHandle(), TRANSPARENT);
    DrawText(canvas->GetHandle(), caption, inner, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    TRect oneIn = header;
    InflateRect(oneIn, -1, -1);
    if (!pressed) {
        DrawEdges(canvas, header, BDR_RAISEDINNER, BF_RECT);
    } else if (pressedGroupDown_) {
        DrawEdges(canvas, header, BDR_SUNKENINNER, BF_TOPLEFT);
        DrawEdges(canvas, header, BDR_SUNKENOUTER, BF_BOTTOMRIGHT);
        DrawEdges(canvas, oneIn, BDR_SUNKENOUTER, BF_TOPLEFT);
    } else {
        DrawEdges(canvas, header, BDR_RAISEDINNER, BF_TOPLEFT);
        DrawEdges(canvas, header, BDR_RAISEDOUTER, BF_BOTTOMRIGHT);
        DrawEdges(canvas, oneIn, BDR_RAISEDINNER, BF_BOTTOMRIGHT);
    }
}

// The headers from the top down to the active group, or, while a switch slides, down to the
// higher of the old and the new active group: the headers between them slide.
void TqmSideBar::DrawUpperGroups(TCanvas* canvas) {
    // In a switch from group 0 to group 2 only header 0 is drawn here and the lower stack starts
    // at 3. Headers 1 and 2 are part of the sliding picture and would appear twice.
    const int last = slide_ ? std::min(activeGroupIndex_, previousActiveIndex_) : activeGroupIndex_;
    for (int i = 0; i <= last; ++i)
        DrawGroupHeader(canvas, i);
}

void TqmSideBar::DrawLowerGroups(TCanvas* canvas) {
    const int first = (slide_ ? std::max(activeGroupIndex_, previousActiveIndex_) : activeGroupIndex_) + 1;
    for (int i = first; i < ShownGroupCount(); ++i)
        DrawGroupHeader(canvas, i);
    if (paintStyle_ == sbpsFlat) DrawFrame(canvas);
}

// Draws the image and answers whether it fits completely with its space below. DrawItems stops at
// the first item for which this is false.
bool TqmSideBar::DrawItemImage(TCanvas* canvas, int index) {
    const TRect rect = GetImageRect(index, false);
    if (IsRectEmpty(rect)) return false;
    TqmSideBarItem* item = ActiveItem(index);
    const bool small = activeGroup_->GetIconType() == qmsgSmallIcon;
    TCustomImageList* list = small ? SmallImageList() : LargeImageList();
    int image = small ? item->GetSmallImage() : item->GetLargeImage();
    // An index the list does not have is replaced by the store's default image, or by -1 without a
    // store.
    if (!list || image < 0 || image >= list->GetCount())
        image = store_ ? (small ? store_->defaultSmallImage_ : store_->defaultLargeImage_) : -1;
    const int itemsBottom = GetItemsBottom();
    const bool fits = rect.Bottom + spaceHeight_ <= itemsBottom;
    // An item without an image still takes up its place, so its caption can be drawn when the room
    // is there.
    if (!list || image < 0 || image >= list->GetCount()) return fits;
    // A small image is shown whole or not at all; a large one is cut at the line below. With the
    // items ending at 200 and spaceHeight_ 8, an image from 170 to 202 shows its rows down to 192.
    if (!fits && small) return false;
    const int cut = itemsBottom - spaceHeight_;
    if (!fits && cut - rect.Top < 1) return false;
    // The saved state lets RestoreDC remove the clipping again, which would otherwise cut off
    // whatever is drawn next.
    SaveDC(canvas->GetHandle());
    if (!fits) IntersectClipRect(canvas->GetHandle(), rect.Left, rect.Top, rect.Right, cut);
    if (transparentImages_) {
        // The list's background colour shows the side bar's background through.
        std::unique_ptr<TBitmap, TObjectFree> picture(new TBitmap);
        list->GetBitmap(image, picture.get());
        // A list of one picture, added with the background colour as its mask, makes that colour
        // transparent without changing the shared list.
        std::unique_ptr<TImageList, TObjectFree> single(
            new TImageList(list->GetWidth(), list->GetHeight(), nullptr));
        single->AddMasked(picture.get(), list->GetBkColor());
        single->Draw(canvas, rect.Left, rect.Top, 0);
    } else {
        list->Draw(canvas, rect.Left, rect.Top, image);
    }
    RestoreDC(canvas->GetHandle(), -1);
    return fits;
}

// Draws the caption, stores its height for the layout and answers whether it had enough room. The
// text is drawn in either case.
bool TqmSideBar::DrawItemCaption(TCanvas* canvas, int index) {
    TqmSideBarItem* item = ActiveItem(index);
    TRect rect = GetCaptionRect(index);
    rect.Bottom -= 1;
    const UINT format = activeGroup_->GetIconType() == qmsgSmallIcon
                            ? DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX
                            : DT_WORDBREAK | DT_CENTER | DT_NOPREFIX;
    HDC dc = canvas->GetHandle();
    SetBkMode(dc, TRANSPARENT);
    const std::string caption = item->GetCaption();
    int height;
    if (item->GetEnabled()) {
        SetTextColor(dc, ColorToRGB(itemFont_->GetColor()));
        height = DrawText(dc, caption, rect, format);
    } else {
        TRect shifted = rect;
        // A disabled caption is drawn twice, the light copy one pixel right and down and the dark
        // one over it, which makes it look engraved.
        OffsetRect(shifted, 1, 1);
        SetTextColor(dc, ColorToRGB(clBtnHighlight));
        DrawText(dc, caption, shifted, format);
        SetTextColor(dc, ColorToRGB(clBtnShadow));
        height = DrawText(dc, caption, rect, format);
    }
    // GetItemTop and DropZone build on this height, so the next large item takes its place from
    // what was just drawn here.
    item->captionHeight_ = height;
    // A one-line caption is measured against the room left above the item area's bottom, so
    // that the first row that runs out of room is the one cut off.
    const int room =
        activeGroup_->GetIconType() == qmsgSmallIcon ? GetItemsBottom() - 1 - rect.Top : rect.Height();
    return room - spaceHeight_ >= height;
}

// Both buttons are 16 by 16 and end 4 pixels from the right edge; the up button starts 2 pixels
// below the active header's strip.
TRect TqmSideBar::ScrollButtonRect(bool up) {
    const TRect work = GetWorkArea();
    const int gh = GetGroupHeight(), n = ShownGroupCount(), a = activeGroupIndex_;
    if (up) {
        const int c = work.Top + (gh + 1) * (a + 1);
        return Rect(work.Right - 20, c + 2, work.Right - 4, c + 18);
    }
    // One header strip above the lower stack. With the work area ending at 300, header height 17,
    // four groups and group 1 active, b is 246 and the button reaches from 244 to 260, just above
    // the next header at 264 or 263.
    const int b = work.Bottom - (gh + 1) * (n - a);
    return Rect(work.Right - 20, b - 2, work.Right - 4, b + 14);
}

void TqmSideBar::DrawScrollButtons(TCanvas* canvas) {
    if (!showGroups_ || !activeGroup_ || activeGroup_->ItemCount() == 0) return;
    const bool dragging = DragDropObject != nullptr;
    TRect up = ScrollButtonRect(true);
    // In a low item area a button that would touch the headers is left out.
    if (upShown_ && up.Bottom < GetItemsBottom())
        DrawFrameControl(canvas->GetHandle(), up, DFC_SCROLL,
                         DFCS_SCROLLUP | (upPressed_ && !dragging ? UINT{DFCS_PUSHED} : 0u));
    TRect down = ScrollButtonRect(false);
    if (downShown_ && GetGroupRect(activeGroupIndex_).Bottom < down.Top)
        DrawFrameControl(canvas->GetHandle(), down, DFC_SCROLL,
                         DFCS_SCROLLDOWN | (downPressed_ && !dragging ? UINT{DFCS_PUSHED} : 0u));
}

// Draws the items from the given one until one does not fit, and sets the state that hit frames
// and scroll buttons are drawn from.
void TqmSideBar::DrawItems(TCanvas* canvas, int from) {
    const TRect work = GetWorkArea();
    TRect area = work;
    if (showGroups_) area.Top = work.Top + (activeGroupIndex_ + 1) * (GetGroupHeight() + 1);
    area.Bottom = GetItemsBottom();
    if (paintStyle_ == sbpsStandard) area.Left -= 1;
    canvas->GetBrush()->SetColor(GetColor());
    FillBackground(canvas, area);
    canvas->SetFont(itemFont_.get());
    // Cleared for the whole group, because items scrolled out above or left over below are not
    // reached by the drawing loop.
    for (int i = 0; i < activeGroup_->ItemCount(); ++i) {
        TqmSideBarItem* item = ActiveItem(i);
        item->inView_ = false;
        item->clipped_ = false;
    }
    int stoppedAt = activeGroup_->ItemCount();
    for (int i = from; i < activeGroup_->ItemCount(); ++i) {
        const bool imageFits = DrawItemImage(canvas, i);
        const bool edited = IsEditing() && ActiveItem(i) == editedItem_;
        // An item whose image is cut gets no caption. While an item is being edited, its caption
        // is not drawn and counts as fitting.
        const bool captionFits = imageFits && (edited || DrawItemCaption(canvas, i));
        if (!captionFits) {
            // At most one item is marked as clipped, the first that runs out of room; those after
            // it are neither in view nor clipped.
            ActiveItem(i)->clipped_ = true;
            stoppedAt = i;
            break;
        }
        ActiveItem(i)->inView_ = true;
    }
    if (showGroups_) {
        const int t = activeGroup_->topVisibleItem_;
        upShown_ = t > 0;
        // Down is offered while items are left over, except when the last item is already at the
        // top, where scrolling on would show nothing. With 10 items, t = 0 and a stop at item 6
        // there is a down button and no up button.
        downShown_ = stoppedAt < activeGroup_->ItemCount() && t != activeGroup_->ItemCount() - 1;
        // A button that disappears also loses its pressed state, so it does not come back pushed.
        upPressed_ = upPressed_ && upShown_;
        downPressed_ = downPressed_ && downShown_;
        DrawScrollButtons(canvas);
    } else {
        upShown_ = downShown_ = upPressed_ = downPressed_ = false;
        if (paintStyle_ == sbpsFlat) DrawFrame(canvas);
    }
}

void TqmSideBar::DrawItemFrame(TqmSideBarItem* item, bool pressed) {
    // An item that was not reached by the last drawing has no dependable rectangle, so no frame is
    // drawn for it.
    if (!InActiveGroup(item) || !item->GetEnabled() || !(item->inView_ || item->clipped_)) return;
    TCanvas* canvas = GetCanvas();
    TRect frame = GetItemFrameRect(item->GetIndex());
    TRect smaller = frame;
    smaller.Right -= 1;
    smaller.Bottom -= 1;
    if (pressed) {
        DrawEdges(canvas, frame, BDR_SUNKENINNER, BF_BOTTOMRIGHT);
        DrawEdges(canvas, smaller, BDR_SUNKENINNER, BF_TOPLEFT);
    } else {
        DrawEdges(canvas, frame, BDR_RAISEDOUTER, BF_BOTTOMRIGHT);
        DrawEdges(canvas, smaller, BDR_RAISEDINNER, BF_TOPLEFT);
    }
}

// The strip between this item's body and the next item's image. With a small item at 18,
// spaceHeight_ 8 and row height 16 it runs from 46 to 58, and the next item, at 50, has its image
// at 58.
TRect TqmSideBar::DropZone(int index) {
    const int top = GetItemTop(index);
    TqmSideBarItem* item = ActiveItem(index);
    if (top < 0 || !item) return {};
    const int sh = spaceHeight_;
    const int body = activeGroup_->GetIconType() == qmsgSmallIcon
                         ? GetSmallRowHeight()
                         : item->captionHeight_ + static_cast<int>(LargeImageSize().cy) + sh / 2;
    const TRect work = GetWorkArea();
    const int zoneTop = top + sh + sh / 2 + body;
    return Rect(work.Left, zoneTop, work.Right, zoneTop + sh + sh / 2);
}

// Draws a line across the work area with a triangle at each end, either in the gap after item or
// directly below the active header.
void TqmSideBar::DrawDropMarker(TqmSideBarItem* item, bool after) {
    if (!InActiveGroup(item)) return;
    TCanvas* canvas = GetCanvas();
    TRect work = GetWorkArea();
    if (paintStyle_ == sbpsFlat) InflateRect(work, -1, 0);
    const int index = item->GetIndex();
    int middle, size, top;
    if (after) {
        const TRect zone = DropZone(index);
        if (IsRectEmpty(zone)) return;
        // For a gap 12 high from 46 on, size is 5, so the line lies at 51 and the triangles reach
        // from 47 to 55.
        size = std::min(zone.Height() / 2 - 1, 7);
        middle = zone.Top + size;
        top = middle - size + 1;
    } else {
        // The place before an item is the one above the first row, so item's index plays no part
        // here, and the triangles have only their lower half.
        middle = GetGroupRect(activeGroupIndex_).Bottom + 1;
        size = std::min(spaceHeight_ - 3, 7);
        top = middle;
    }
    int bottom = middle + size - 1;
    // After the last item only the upper half of the triangles is drawn.
    if (after && index == activeGroup_->ItemCount() - 1 && item->inView_) bottom = middle;
    canvas->GetBrush()->SetColor(clBlack);
    canvas->GetPen()->SetColor(clBlack);
    canvas->Polygon({Point(work.Left, top), Point(work.Left + size + 3, middle), Point(work.Left, bottom)});
    canvas->Polygon(
        {Point(work.Right - 1, top), Point(work.Right - size - 4, middle), Point(work.Right - 1, bottom)});
    canvas->FillRect(Rect(work.Left, middle, work.Right, middle + 1));
}

void TqmSideBar::Paint() {
    if (assigning_) return;
    TCanvas* canvas = GetCanvas();
    RebuildShownGroups();
    // False after the window has been made anew: its canvas does not hold the old layout yet, so
    // there is nothing to slide.
    const bool hadPicture = std::exchange(painted_, true);
    canvas->GetBrush()->SetColor(GetColor());
    if (!activeGroup_ || shownGroups_.empty()) {
        canvas->FillRect(GetClientRect());
        return;
    }
    // Groups may have been shown or hidden since the last paint, so the index is looked up again
    // before the geometry uses it.
    activeGroupIndex_ = ShownIndexOf(activeGroup_);
    if (!slide_) {
        const int from = previousActiveIndex_;
        // Taken once, so a repaint for another reason does not start the same slide again.
        previousActiveIndex_ = -1;
        // Must run before the client area is cleared below, because it copies the old picture from
        // this canvas.
        if (showGroups_ && hadPicture && from >= 0 && from < ShownGroupCount() && from != activeGroupIndex_)
            AnimateGroupSwitch(canvas, from, activeGroupIndex_);
    }
    canvas->FillRect(GetClientRect());
    if (paintStyle_ == sbpsFlat) DrawFrame(canvas);
    if (showGroups_) {
        DrawUpperGroups(canvas);
        DrawLowerGroups(canvas);
    }
    if (slide_) {
        // The items show once the slide ended.
        DrawGroupSlide(canvas);
        if (paintStyle_ == sbpsFlat) DrawFrame(canvas);
        return;
    }
    DrawItems(canvas, activeGroup_->topVisibleItem_);
    // Frames come after the items, which would paint over them. An item that is both hot and
    // selected keeps the selected frame, and the drop marker goes on top of everything.
    if (selectedItem_) DrawItemFrame(selectedItem_, true);
    if (focusedItem_ && focusedItem_ != selectedItem_) DrawItemFrame(focusedItem_, focusedPressed_);
    if (markerItem_) DrawDropMarker(markerItem_, markerAfter_);
}

// ---------------------------------------------------------------------------------------------
// Group switch

void TqmSideBar::AnimateGroupSwitch(TCanvas* canvas, int from, int to) {
    const TRect work = GetWorkArea();
    const bool flat = paintStyle_ == sbpsFlat;
    TRect band = work;
    if (to < from) {
        // The headers between slide down with the old items into the lower stack.
        band.Top = GetGroupRect(to).Bottom + 1;
        band.Bottom = GetGroupRect(from).Bottom;
    } else {
        // They slide up out of the lower stack, pushing the old items out at the top.
        band.Top = GetGroupRect(from).Bottom + (flat ? 1 : 0);
        band.Bottom = to + 1 < ShownGroupCount() ? GetGroupRect(to + 1).Top : work.Bottom - (flat ? 1 : 0);
    }
    // Headers passed over stay in the band, so only the rest can move. In flat style with a work
    // area from 1 to 301, header height 17 and a switch from group 2 to group 0 of four, the band
    // runs from 19 to 282 and room is 263 - 2 * 18 = 227.
    const int room = band.Height() - std::abs(from - to) * (GetGroupHeight() + 1);
    // Without room to move, no slide is set up and Paint goes straight on to the new layout.
    if (room <= 1 || band.Width() <= 0) return;
    auto slide = std::make_unique<TGroupSlide>();
    slide->Band = band;
    slide->Upward = to > from;
    slide->Room = room;
    slide->LastGrowth = GetTickCount();
    slide->Picture.reset(new TBitmap);
    slide->Picture->SetSize(band.Width(), band.Height());
    slide->Picture->GetCanvas()->CopyRect(Rect(0, 0, band.Width(), band.Height()), canvas, band);
    slide_ = std::move(slide);
    // Paint has just reset this to -1; the header drawing needs the old index for as long as the
    // slide lasts.
    previousActiveIndex_ = from;
    SetTimer(GetHandle(), groupSwitchTimerId, slideTick);
}

void TqmSideBar::DrawGroupSlide(TCanvas* canvas) {
    const TRect& band = slide_->Band;
    const int moved = slide_->Moved, width = band.Width(), height = band.Height();
    TRect shown = band, uncovered = band;
    // After 30 of 263 pixels, sliding up shows picture rows 30 to 263 at the top of the band, and
    // sliding down shows rows 0 to 233 starting 30 lower. The 30 rows set free get the background.
    TRect source = Rect(0, 0, width, height - moved);
    if (slide_->Upward) {
        shown.Bottom -= moved;
        uncovered.Top = shown.Bottom;
        OffsetRect(source, 0, moved);
    } else {
        shown.Top += moved;
        uncovered.Bottom = shown.Top;
    }
    canvas->CopyRect(shown, slide_->Picture->GetCanvas(), source);
    canvas->GetBrush()->SetColor(GetColor());
    FillBackground(canvas, uncovered);
}

void TqmSideBar::GroupSwitchTimer() {
    // A tick that was already waiting when the slide ended finds nothing to move and only stops
    // the timer.
    if (!slide_) {
        KillTimer(GetHandle(), groupSwitchTimerId);
        return;
    }
    // Ends one step early rather than moving past Room; the full repaint that follows shows the
    // final layout.
    if (slide_->Moved >= slide_->Room - slide_->Step) return EndGroupSwitch();
    slide_->Moved += slide_->Step;
    const DWORD now = GetTickCount();
    // The unsigned difference stays correct when the tick counter wraps round to zero.
    if (now - slide_->LastGrowth > slideStepGrowth) {
        slide_->Step += 2;
        slide_->LastGrowth = now;
    }
    // Only the band is repainted, without erasing, and Update paints it right away so that every
    // step becomes visible.
    InvalidateRect(GetHandle(), &slide_->Band, false);
    Update();
}

void TqmSideBar::EndGroupSwitch() {
    // Without a slide nothing is touched, so a previous index recorded for the next Paint survives
    // this call.
    if (!slide_) return;
    slide_.reset();
    previousActiveIndex_ = -1;
    if (!HandleAllocated()) return;
    KillTimer(GetHandle(), groupSwitchTimerId);
    Invalidate();
    // Posted rather than sent, so it is handled after the current call has returned.
    PostMessage(GetHandle(), heldInputMessage, 0, 0);
}

void TqmSideBar::DestroyWnd() {
    // The picture goes with the window, and so does the input for it.
    if (slide_) KillTimer(GetHandle(), groupSwitchTimerId);
    slide_.reset();
    previousActiveIndex_ = -1;
    heldInput_.clear();
    painted_ = false;
    TCustomPanel::DestroyWnd();
}

void TqmSideBar::Resize() {
    // The band's picture belongs to the old size.
    EndGroupSwitch();
    TCustomPanel::Resize();
}

// ---------------------------------------------------------------------------------------------
// Item hints

void TqmSideBar::HideItemHint() {
    if (hintTimer_ != -1 && HandleAllocated()) KillTimer(GetHandle(), hintTimerId);
    hintTimer_ = -1;
    if (!hintShowing_) return;
    hintShowing_ = false;
    hintWindow_->ReleaseHandle();
}

void TqmSideBar::ShowItemHint() {
    // Closes the hint that is still up and stops its timer, so the new hint gets its full time.
    HideItemHint();
    if (!focusedItem_ || focusedItem_->GetHint().empty() || DragDropObject || Dragging()) return;
    const int index = focusedItem_->GetIndex();
    // A clipped item may have no caption on screen, so its hint hangs below the visible part of
    // the image instead.
    TRect anchor = focusedItem_->inView_ ? GetCaptionRect(index) : GetImageRect(index, true);
    const std::string hint = focusedItem_->GetHint();
    // The part before the bar goes into the hint window and the part after it becomes the
    // control's Hint: "Open|Opens the file" gives "Open" and "Opens the file". Without a bar both
    // are the whole text.
    const std::size_t bar = hint.find('|');
    const std::string shortHint = bar == std::string::npos ? hint : hint.substr(0, bar);
    const std::string longHint = bar == std::string::npos ? hint : hint.substr(bar + 1);
    TRect rect = hintWindow_->CalcHintRect(GetWidth() - 2 * spaceHeight_, shortHint);
    const TPoint origin = ClientToScreen(Point(0, anchor.Bottom + 2));
    const int left = activeGroup_->GetIconType() == qmsgSmallIcon
                         ? origin.X + spaceHeight_
                         : origin.X + (GetWidth() - rect.Width()) / 2;
    OffsetRect(rect, left, origin.Y);
    InflateRect(rect, 1, 1);
    hintWindow_->SetColor(Application->GetHintColor());
    hintWindow_->ActivateHint(rect, shortHint);
    hintShowing_ = true;
    SetTimer(GetHandle(), hintTimerId, hintTimeout);
    hintTimer_ = static_cast<int>(hintTimerId);
    // Turned off so that the framework does not show a second hint for the control while the
    // item's own is up; HintTimer turns it on again.
    SetShowHint(false);
    SetHint(longHint);
}

void TqmSideBar::HintTimer() {
    HideItemHint();
    SetHint("");
    SetShowHint(true);
}

// Called for the application's messages and does nothing unless a hint is up. Keys, mouse buttons,
// the wheel, commands and activation changes hide it, while a plain mouse move over a client area
// does not. The result is false in either case, so the message goes on.
bool TqmSideBar::HintMessage(const TMessage& message) {
    if (!hintShowing_) return false;
    const UINT msg = message.Msg;
    const bool hides = (msg >= WM_KEYFIRST && msg <= WM_KEYLAST) || msg == WM_ACTIVATEAPP ||
                       msg == CM_ACTIVATE || msg == CM_DEACTIVATE || msg == CM_APPKEYDOWN ||
                       msg == CM_APPSYSCOMMAND || msg == WM_COMMAND || msg == WM_NCMOUSEMOVE ||
                       msg == WM_MOUSEWHEEL || (msg > WM_MOUSEMOVE && msg <= WM_MOUSELAST);
    if (hides) HideItemHint();
    return false;
}
