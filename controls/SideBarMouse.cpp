// The side bar and the mouse: hot and pressed items and groups, selection, clicks, the scroll
// buttons, and dragging items within and between side bars (Ctrl copies). A keyboard hook
// installed for the drag refreshes the cursor as soon as Ctrl goes down or up.
#include "controls/SideBar.h"
#include "platform/forms/Forms.h"
#include "platform/forms/Resources.h"
#include "platform/stdctrls/Menus.h"

#include <cstdlib>

namespace {

// Ends the caption edit once the edit's own key message is done: the edit is freed then.
constexpr UINT CM_ENDCAPTIONEDIT = WM_USER + 0x51;

// GetKeyState reports the key as it stood at the message being handled, not at this instant. Its
// high bit means down, which makes the result negative.
bool CtrlDown() {
    return GetKeyState(VK_CONTROL) < 0;
}

// Packs a point as mouse messages carry it, Y in the high word and X in the low one. The masks
// keep a negative coordinate inside its own word: (-5, 3) gives 0x0003FFFB.
LPARAM PointToLParam(const TPoint& point) {
    return static_cast<LPARAM>((static_cast<unsigned>(point.Y) & 0xFFFF) << 16 |
                               (static_cast<unsigned>(point.X) & 0xFFFF));
}

} // namespace

void LoadSideBarCursors() {
    if (!Screen) return;
    const std::pair<TCursor, const char*> cursors[] = {{crSideBarDrag, "qmSideBarDragCursor"},
                                                       {crSideBarDragCopy, "qmSideBarDragCopyCursor"},
                                                       {crSideBarDragDelete, "qmSideBarDragDeleteCursor"},
                                                       {crSideBarGroup, "QMSIDEBARGROUPCURSOR"}};
    for (const auto& [id, name] : cursors)
        if (HCURSOR cursor = LoadCursor(HInstance, name)) Screen->SetCursors(id, cursor);
}

// ---------------------------------------------------------------------------------------------
// Hot, pressed and selected

void TqmSideBar::DoItemClick(TqmSideBarItem* item) {
    if (!item->GetEnabled()) return;
    TqmStoredSideItem* stored = item->GetStoredItem();
    if (stored) stored->Click(this, item);
    // The bar's own handler is a fallback: it runs only when the stored item has no OnClick.
    if (!(stored && stored->OnClick) && OnItemClick) OnItemClick(this, item);
}

void TqmSideBar::SetSelectedItem(TqmSideBarItem* item) {
    if (!canSelected_ || item == selectedItem_) return;
    selectedItem_ = item;
    if (OnChangeSelectedItem) OnChangeSelectedItem(this);
    Invalidate();
}

void TqmSideBar::SetHotItem(TqmSideBarItem* item, bool pressed) {
    if (item == focusedItem_ && pressed == focusedPressed_) return;
    const bool changed = item != focusedItem_;
    focusedItem_ = item;
    focusedPressed_ = pressed;
    // Hints follow a change of item only; pressing the item that is already hot just repaints.
    if (changed) {
        if (OnChangeFocusedItem) OnChangeFocusedItem(this);
        if (pressed)
            HideItemHint();
        else
            ShowItemHint();
    }
    Invalidate();
}

void TqmSideBar::SetPressedGroup(TqmSideGroup* group, bool down) {
    if (group == pressedGroup_ && down == pressedGroupDown_) return;
    pressedGroup_ = group;
    pressedGroupDown_ = down;
    SetCursor(group ? crSideBarGroup : crDefault);
    Invalidate();
}

// ---------------------------------------------------------------------------------------------
// Mouse

// --- Caption editing ------------------------------------------------------------------------

bool TqmSideBar::EditGroupCaption(TqmSideGroup* group) {
    const int shown = ShownIndexOf(group);
    if (shown < 0 || !showGroups_) return false;
    return BeginEdit(group, nullptr, GetGroupRect(shown), groupFont_.get());
}

bool TqmSideBar::EditItemCaption(TqmSideBarItem* item) {
    if (!InActiveGroup(item) || !item->inView_) return false;
    return BeginEdit(activeGroup_, item, GetCaptionRect(item->GetIndex()), itemFont_.get());
}

bool TqmSideBar::BeginEdit(TqmSideGroup* group, TqmSideBarItem* item, const TRect& rect, TFont* font) {
    // Only one caption edit can be open, so an earlier one is closed first and its text kept.
    EndEdit(true);
    bool allow = true;
    if (OnBeforeEdit) OnBeforeEdit(this, group, item, allow);
    // Nothing has been set up yet, so a refusal leaves no state to undo.
    if (!allow) return false;
    editedGroup_ = group;
    editedItem_ = item;
    editControl_ = new TEdit(this);
    editControl_->GetFont()->Assign(font);
    editControl_->GetFont()->SetColor(clWindowText);
    editControl_->SetBounds(rect.Left, rect.Top, rect.Width(), rect.Height());
    editControl_->SetParent(this);
    editControl_->SetText(item ? item->GetCaption() : group->GetCaption());
    editControl_->OnKeyDown = [this](TObject*, WORD& key, TShiftState) {
        if (key != VK_RETURN && key != VK_ESCAPE) return;
        const bool accept = key == VK_RETURN;
        // Zeroing the key keeps the edit from handling it further, so accept has to be worked out
        // before this.
        key = 0;
        PostMessage(GetHandle(), CM_ENDCAPTIONEDIT, accept, 0);
    };
    // Leaving the edit keeps what was typed.
    editControl_->OnExit = [this](TObject*) { EndEdit(true); };
    Invalidate();
    if (editControl_->CanFocus()) editControl_->SetFocus();
    editControl_->SelectAll();
    return true;
}

// Closes the caption edit. Empty text is dropped as if the edit had been cancelled, and
// OnAfterEdit runs in either case.
void TqmSideBar::EndEdit(bool accept) {
    // The edit can be closed by a key, by losing the focus or by a click, so a late second call
    // must find nothing to do.
    if (!editControl_) return;
    TEdit* edit = editControl_;
    TqmSideGroup* group = editedGroup_;
    TqmSideBarItem* item = editedItem_;
    // Cleared first: writing the caption and the handlers may end the edit again.
    editControl_ = nullptr;
    editedGroup_ = nullptr;
    editedItem_ = nullptr;
    const std::string text = edit->GetText();
    if (accept && !text.empty()) {
        if (item)
            item->SetCaption(text);
        else if (group)
            group->SetCaption(text);
    }
    if (OnAfterEdit) OnAfterEdit(this, group, item);
    // The handlers are detached before the edit is freed, so its teardown cannot call back into
    // the bar.
    edit->OnExit = nullptr;
    edit->OnKeyDown = nullptr;
    edit->Free();
    if (!IsDestroying()) Invalidate();
}

void TqmSideBar::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    if (IsDesigning()) return TCustomPanel::MouseDown(button, shift, x, y);
    // The menu is chosen before the inherited handler runs: the stored item's own menu, then the
    // one for items, then the one for groups. The last also serves an item for which neither of
    // the others is set.
    if (button == mbRight) {
        TqmSideBarItem* item = ItemAt(x, y);
        TPopupMenu* menu = item && item->GetStoredItem() ? item->GetStoredItem()->GetPopupMenu() : nullptr;
        if (!menu && item) menu = itemPopupMenu_;
        SetPopupMenu(menu ? menu : groupPopupMenu_);
    }
    TCustomPanel::MouseDown(button, shift, x, y);
    if (button != mbLeft) return;
    // A left click during an edit only closes it; it does not also press what lies under the
    // pointer.
    if (IsEditing()) {
        EndEdit(true);
        return;
    }
    if (const int group = GroupAt(x, y); group >= 0) {
        // In the flat style a press only marks the header, and MouseUp switches groups if the
        // button is released over the same one. Other styles switch at once.
        if (paintStyle_ == sbpsFlat)
            SetPressedGroup(ShownGroup(group), true);
        else
            SetActiveGroupIndex(group);
        return;
    }
    const TRect work = GetWorkArea();
    // The scroll buttons are looked for in a 16 pixel strip at the right edge: with work.Right at
    // 200, x from 180 to 195.
    if (showGroups_ && activeGroup_ && x >= work.Right - 20 && x < work.Right - 4) {
        const int top = activeGroup_->topVisibleItem_;
        if (upShown_ && !upPressed_ && PtInRect(ScrollButtonRect(true), Point(x, y))) {
            upPressed_ = true;
            activeGroup_->SetTopVisibleItem(top - 1);
            Invalidate();
            return;
        }
        if (downShown_ && !downPressed_ && PtInRect(ScrollButtonRect(false), Point(x, y))) {
            downPressed_ = true;
            activeGroup_->SetTopVisibleItem(top + 1);
            Invalidate();
            return;
        }
    }
    if (TqmSideBarItem* item = ItemAt(x, y)) {
        SetHotItem(item, true);
        if (canSelected_) SetSelectedItem(item);
        // The press may still become a click or a drag. MouseUp settles it as a click; MouseMove
        // clears the flag when it starts a drag.
        clickPending_ = true;
        pressPoint_ = Point(x, y);
    }
}

void TqmSideBar::MouseMove(TShiftState shift, int x, int y) {
    TCustomPanel::MouseMove(shift, x, y);
    if (paintStyle_ == sbpsFlat) {
        const int group = GroupAt(x, y);
        // While the left button is held the pressed header stays the same one, and only its down
        // state follows the pointer on and off it. Without the button, the header under the
        // pointer is tracked instead.
        if (shift.Contains(ssLeft)) {
            if (pressedGroup_)
                SetPressedGroup(pressedGroup_, group >= 0 && ShownGroup(group) == pressedGroup_);
        } else {
            SetPressedGroup(ShownGroup(group), false);
        }
    }
    TqmSideBarItem* under = ItemAt(x, y);
    // Until the press is settled the hot item must stay the pressed one, because DoStartDrag takes
    // the dragged item from focusedItem_.
    if (!clickPending_) SetHotItem(under, false);
    if (IsDesigning() || sideBarDragMode_ != dmAutomatic || !showGroups_) {
        // The inherited drag mode is kept manual so that a press alone never starts a drag;
        // sideBarDragMode_ holds the mode the bar was given.
        TControl::SetDragMode(dmManual);
        return;
    }
    const bool leftItems = !under && focusedItem_;
    // Small jitter still counts as a click. After a press at (40, 60), a move to (45, 60) changes
    // nothing, while (46, 60) starts the drag.
    const bool movedAway = std::abs(x - pressPoint_.X) > 5 || std::abs(y - pressPoint_.Y) > 5;
    if (clickPending_ && focusedItem_ && (leftItems || movedAway)) {
        TControl::SetDragMode(dmAutomatic);
        // Cleared before the drag begins, so that the release ending it is not taken for a click
        // as well.
        clickPending_ = false;
        BeginDrag(true, 0);
        return;
    }
    TControl::SetDragMode(dmManual);
}

void TqmSideBar::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    if (IsDesigning()) return TCustomPanel::MouseUp(button, shift, x, y);
    TCustomPanel::MouseUp(button, shift, x, y);
    if (GetMouseCapture()) SetMouseCapture(false);
    // While a group caption is being edited the release is ignored; an item caption edit does not
    // block it.
    if (button != mbLeft || (IsEditing() && !editedItem_)) return;
    if (paintStyle_ == sbpsFlat && pressedGroup_) {
        TqmSideGroup* group = pressedGroup_;
        pressedGroupDown_ = false;
        const int over = GroupAt(x, y);
        if (over >= 0 && ShownGroup(over) == group)
            SetActiveGroupIndex(over);
        else
            SetPressedGroup(nullptr, false);
        Invalidate();
    }
    // A release after a scroll button press only lets the button up, even if an item has moved
    // under the pointer.
    if (upPressed_ || downPressed_) {
        upPressed_ = downPressed_ = false;
        Invalidate();
    } else if (!Dragging() && clickPending_) {
        clickPending_ = false;
        if (focusedPressed_) SetHotItem(focusedItem_, false);
        // The click goes to the item under the release point, looked up afresh.
        if (TqmSideBarItem* item = ItemAt(x, y)) DoItemClick(item);
    }
}

void TqmSideBar::WndProc(TMessage& message) {
    const UINT msg = message.Msg;
    const bool input = (msg >= WM_MOUSEFIRST && msg <= WM_MOUSEHWHEEL) ||
                       (msg >= WM_KEYFIRST && msg <= WM_KEYLAST) || msg == CM_MOUSEENTER ||
                       msg == CM_MOUSELEAVE;
    // As if the slide kept the program busy: the input waits, in its order, for the new layout.
    if (input && (slide_ || !heldInput_.empty())) {
        heldInput_.push_back(message);
        return;
    }
    TCustomPanel::WndProc(message);
}

void TqmSideBar::HandleHeldInput() {
    // The input meets the new layout as painted (what shows whole is known from painting).
    if (!heldInput_.empty()) Update();
    // A handler may free the side bar; the rest of its input then goes with it.
    const std::shared_ptr<const bool> alive = GetAliveFlag();
    // A handled message may start another slide; the loop then stops and leaves the rest queued.
    while (!heldInput_.empty() && !slide_) {
        TMessage message = heldInput_.front();
        // Removed before it is handled, so that an exception or a nested call cannot deliver it
        // twice.
        heldInput_.erase(heldInput_.begin());
        try {
            // Goes to the inherited WndProc directly: the bar's own would put the message back in
            // the queue while others are waiting.
            TCustomPanel::WndProc(message);
        } catch (...) {
            // The rest still waits for its turn, not for another slide.
            if (*alive && !heldInput_.empty()) PostMessage(GetHandle(), heldInputMessage, 0, 0);
            throw;
        }
        // Must come before the loop condition, which reads members of the bar.
        if (!*alive) return;
    }
}

void TqmSideBar::Dispatch(TMessage& message) {
    switch (message.Msg) {
    case WM_TIMER:
        if (message.WParam == scrollTimerId) return ScrollTimer();
        if (message.WParam == hintTimerId) return HintTimer();
        if (message.WParam == groupSwitchTimerId) return GroupSwitchTimer();
        break;
    case heldInputMessage:
        return HandleHeldInput();
    case CM_ENDCAPTIONEDIT:
        return EndEdit(message.WParam != 0);
    case CM_MOUSEENTER:
        if (OnMouseEnter) OnMouseEnter(this);
        break;
    case CM_MOUSELEAVE:
        // During a drag only the drop marker is cleared when the pointer leaves; the hot item is
        // left alone.
        if (DragDropObject) {
            markerItem_ = nullptr;
            markerAfter_ = true;
        } else {
            SetHotItem(nullptr, false);
        }
        if (OnMouseLeave) OnMouseLeave(this);
        SetPressedGroup(nullptr, false);
        Invalidate();
        break;
    default:
        break;
    }
    TCustomPanel::Dispatch(message);
}

// ---------------------------------------------------------------------------------------------
// Scrolling while dragging

void TqmSideBar::StartScrollTimer() {
    // DragOver calls this on every move. Setting a running timer again would restart its interval,
    // and a moving pointer could keep putting off the scroll.
    if (scrollTimer_ != -1) return;
    SetTimer(GetHandle(), scrollTimerId, static_cast<UINT>(scrollDelay_));
    scrollTimer_ = static_cast<int>(scrollTimerId);
}

void TqmSideBar::StopScrollTimer() {
    if (scrollTimer_ == -1) return;
    // GetHandle could create a window just to stop a timer, so the handle is asked for only if it
    // exists.
    if (HandleAllocated()) KillTimer(GetHandle(), scrollTimerId);
    scrollTimer_ = -1;
}

void TqmSideBar::ScrollTimer() {
    // The timer ends itself at the first tick with neither scroll flag set, so code that ends a
    // drag only has to clear the flags.
    if (!activeGroup_ || !(upPressed_ || downPressed_)) return StopScrollTimer();
    // Scrolling moves other items under the pointer, so the old marker no longer fits. DragOver
    // sets a new one.
    markerItem_ = nullptr;
    markerAfter_ = true;
    const int top = activeGroup_->topVisibleItem_;
    activeGroup_->SetTopVisibleItem(upPressed_ ? top - 1 : top + 1);
    Invalidate();
}

// ---------------------------------------------------------------------------------------------
// Drag and drop

int TqmSideBar::DropIndexAt(int x, int y) {
    // Finds the item after which a drop at this point would land, or -1 if there is none. It walks
    // down from the first visible item and gives up at one that is not in view or whose zone
    // starts below y.
    const TRect work = GetWorkArea();
    if (!activeGroup_ || x < work.Left || x >= work.Right || y >= GetItemsBottom()) return -1;
    const int count = activeGroup_->ItemCount();
    for (int i = activeGroup_->topVisibleItem_; i < count; ++i) {
        if (!ActiveItem(i)->inView_) return -1;
        const TRect zone = DropZone(i);
        if (zone.Top > y) return -1;
        if (y < zone.Bottom) return i;
    }
    // Below all zones the drop goes after the last item, provided it is in view. With three items
    // whose zones end at 90 and an items bottom of 200, y = 150 gives 2.
    return count > 0 && ActiveItem(count - 1)->inView_ ? count - 1 : -1;
}

void TqmSideBar::DragOver(TObject* source, int x, int y, TDragState state, bool& accept) {
    accept = false;
    // Other drags skip the marker logic and reach OnDragOver with accept still false.
    if (DragDropObject) {
        TqmSideBarItem* oldMarker = markerItem_;
        const bool oldAfter = markerAfter_, oldUp = upPressed_, oldDown = downPressed_;
        if (!activeGroup_) {
            // A bar without groups takes the drop; EndDrag adds a group for it.
            accept = true;
        } else {
            StartScrollTimer();
            upPressed_ = downPressed_ = false;
            const int headerBottom = showGroups_ ? GetGroupRect(activeGroupIndex_).Bottom : GetWorkArea().Top;
            const int itemsBottom = GetItemsBottom();
            // The scroll zones reach spaceHeight_ + 16 pixels inward from each end. With
            // headerBottom at 40 and spaceHeight_ at 6, y from 41 to 61 scrolls up, if the up
            // button is shown.
            if (upShown_ && y > headerBottom && y < headerBottom + spaceHeight_ + 16) {
                upPressed_ = true;
            } else if (downShown_ && y > itemsBottom - spaceHeight_ - 16 && y < itemsBottom) {
                downPressed_ = true;
            } else if (const int group = GroupAt(x, y); group >= 0) {
                SetActiveGroup(ShownGroup(group));
            } else {
                const int index = DropIndexAt(x, y);
                const TRect header = GetGroupRect(activeGroupIndex_);
                // The gap between the header and the first item is the one place that marks a drop
                // before an item, which lets a drop land at index 0 of a filled group.
                if (index < 0 && activeGroup_->ItemCount() > 0 && activeGroup_->topVisibleItem_ == 0 &&
                    x > header.Left && x < header.Right - 1 && y > headerBottom &&
                    y < headerBottom + spaceHeight_) {
                    markerItem_ = ActiveItem(0);
                    markerAfter_ = false;
                    accept = true;
                } else if (index < 0) {
                    markerAfter_ = true;
                    // An empty group has no item to mark, so it accepts without a marker; EndDrag
                    // reads that as index 0.
                    accept = activeGroup_->ItemCount() == 0;
                    markerItem_ = nullptr;
                    SetHotItem(ItemAt(x, y), false);
                } else {
                    markerItem_ = ActiveItem(index);
                    markerAfter_ = true;
                    accept = true;
                }
            }
        }
        if (oldMarker != markerItem_ || oldAfter != markerAfter_ || oldUp != upPressed_ ||
            oldDown != downPressed_)
            Invalidate();
    }
    // The handler runs last and can overrule the bar's own decision.
    if (OnDragOver) OnDragOver(this, source, x, y, state, accept);
}

void TqmSideBar::DoStartDrag(TDragObject*& dragObject) {
    TCustomPanel::DoStartDrag(dragObject);
    if (!focusedItem_) return;
    HideItemHint();
    // DragDropObject is shared by all side bars, which is how the bar under the pointer recognises
    // a drag begun in another one.
    DragDropObject = new TqmSideBarDragObject(this, focusedItem_, focusedItem_->GetStoredItem());
    dragObject = DragDropObject->GetDragControlObject();
}

void TqmSideBar::DoEndDrag(TObject* target, int x, int y) {
    TCustomPanel::DoEndDrag(target, x, y);
    TControl::SetDragMode(dmManual);
    // Called for a drop on nothing too, since EndDrag also clears the shared pointer and frees the
    // drag object.
    if (DragDropObject) DragDropObject->EndDrag(target);
    if (!target) Invalidate();
}

TCursor TtmpDragObject::GetDragCursor(bool accepted, int x, int y) const {
    if (!accepted) return crNoDrop;
    if (CtrlDown()) return crSideBarDragCopy;
    // With a stored item but no bar item there is nothing to take away from a bar, so a drop on a
    // side bar shows as a copy even without Ctrl.
    if (!owner_->GetItem() && owner_->GetStoredItem() &&
        dynamic_cast<TqmSideBar*>(FindDragTarget(Point(x, y), false)))
        return crSideBarDragCopy;
    return crSideBarDrag;
}

TqmSideBarDragObject::TqmSideBarDragObject(TqmSideBar* sideBar, TqmSideBarItem* item,
                                           TqmStoredSideItem* storedItem)
    : dragObject_(new TtmpDragObject(sideBar, this)), item_(item), storedItem_(storedItem) {
    hook_ = SetWindowsHookEx(WH_KEYBOARD, [this](int code, WPARAM key, LPARAM data) {
        if (code == HC_ACTION && key == VK_CONTROL) {
            if (HWND capture = GetCapture()) {
                TPoint point;
                GetCursorPos(point);
                ScreenToClient(capture, point);
                // A made-up mouse move at the current position has the drag choose its cursor
                // again though the mouse is still. MK_LBUTTON is set because the button is held
                // during a drag.
                SendMessage(capture, WM_MOUSEMOVE, MK_LBUTTON, PointToLParam(point));
            }
        }
        return CallNextHookEx(hook_, code, key, data);
    });
}

TqmSideBarDragObject::~TqmSideBarDragObject() {
    if (hook_) UnhookWindowsHookEx(hook_);
}

void TqmSideBarDragObject::EndDrag(TObject* target) {
    if (auto* bar = dynamic_cast<TqmSideBar*>(target)) {
        if (!bar->activeGroup_) bar->GetGroups()->Add();
        TqmSideGroup* group = bar->activeGroup_;
        // With the marker on item 2 this gives 3 for after and 2 for before. Without a marker an
        // empty group gives 0, and a filled one gives -1, which means no drop.
        const int destination = bar->markerItem_ ? bar->markerItem_->GetIndex() + (bar->markerAfter_ ? 1 : 0)
                                : group->ItemCount() == 0 ? 0
                                                          : -1;
        const bool copy = CtrlDown();
        // A move to the index the item already has is skipped, for example item 2 dropped after
        // item 1.
        const bool ownPlace =
            !copy && item_ && item_->GetGroup() == group && destination == item_->GetIndex();
        TqmSideBarItem* added = nullptr;
        if (destination >= 0 && !ownPlace && (item_ || storedItem_)) {
            added = group->GetItems()->Add();
            if (item_)
                added->Assign(item_);
            else
                added->SetStoredItem(storedItem_);
            // The old item still counts here. Moving B after C in A, B, C, D gives destination 3,
            // so the list becomes A, B, C, new, D, and freeing B leaves A, C, new, D. Adding first
            // also makes an index equal to the former count valid.
            added->SetIndex(destination);
        }
        bar->markerItem_ = nullptr;
        bar->markerAfter_ = true;
        // Raised before the old item is freed, so the handler can still use both. The added item
        // is null when nothing was placed.
        if (bar->OnDragDropItem) bar->OnDragDropItem(this, item_, added, copy);
        if (added && bar->canSelected_) bar->SetSelectedItem(added);
        // Only a move that put a new item in place takes the old one away.
        if (item_ && added && !copy) item_->Free();
        // The item just freed may have been this bar's hot item, so the pointer must not outlive
        // it.
        bar->focusedItem_ = nullptr;
        bar->upPressed_ = bar->downPressed_ = false;
        bar->Invalidate();
    }
    if (auto* source = dynamic_cast<TqmSideBar*>(dragObject_->GetControl())) {
        source->upPressed_ = source->downPressed_ = false;
        source->Invalidate();
    }
    // Cleared before the object frees itself, so that no bar can reach it afterwards. Its
    // destructor removes the keyboard hook, and callers must not touch the object after EndDrag.
    TqmSideBar::DragDropObject = nullptr;
    Free();
}
