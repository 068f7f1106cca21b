// Tree-list keys: moving the focused node and column, Shift range selection, Ctrl
// combinations, expanding from the keyboard, the editor and the incremental search. One
// selection batch per key, so at most one selected-count notice fires.
#include "platform/forms/WinApi.h"
#include "treelist/qmTL.h"

#include <algorithm>

// Turns key messages into focus, selection, editor and search changes. KeyDown passes a key
// through a fixed chain of filters (event, mouse-driven states, open editor, new item row, running
// search) and hands what is left to CtrlKey or PlainKey, so the order of those tests decides who
// gets the key. Both move the focus by absolute node index or visible header index and lean on the
// MoveFocus and MovePageFocus helpers. Range selection lives in two shared fields: anchor_, the
// fixed end, and rangeStarted_, which tells MoveFocusVert whether a Shift run is already under
// way. KeyPress handles typed characters separately.
void TCustomqmTreeList::KeyDown(WORD& key, TShiftState shift) {
    TqmTreeListSelectionUpdate batch(this);
    if (!keyDownEventFired_) TCustomqmContainer::KeyDown(key, shift);
    // A refused key is zeroed, so the caller sees it as used up and nothing below runs.
    if (!CanKeyDown(key, shift)) key = 0;
    if (key == 0) return;
    switch (state_) {
    case tsHeaderSizing:
    case tsHeaderDragging:
    case tsBandSizing:
    case tsBandDragging:
    case tsBandPanelSizing:
    case tsHeaderPanelSizing:
    case tsRowSizing:
        // While something is being sized or dragged only Escape has an effect here; other keys are
        // dropped, but key keeps its value.
        if (key == VK_ESCAPE) CancelMode();
        return;
    default:
        break;
    }
    if (roots_.empty()) return;
    const bool ctrl = shift.Contains(ssCtrl), shiftKey = shift.Contains(ssShift);
    // These keys close the editor first and then go on to navigate. Escape stops after closing;
    // falling through would reach PlainKey, which also clears the selection.
    if (state_ == tsEditing && (key == VK_TAB || key == VK_RETURN || key == VK_ESCAPE || key == VK_PRIOR ||
                                key == VK_NEXT || key == VK_UP || key == VK_DOWN)) {
        HideEditorAndFocus();
        if (key == VK_ESCAPE) return;
    }
    if (IsNewItemRowActive() && (key == VK_NEXT || key == VK_DOWN)) {
        SetNewItemRowActive(false);
        // Leaving the new item row downwards lands on the top node in view, not on the node after
        // the old focus.
        SetFocusedNodeColumn(top_, focusedColumn_, true);
        if (!shiftKey && !ctrl) {
            ClearSelection();
            SetSelectionAnchor(nullptr);
            if (focused_) SetNodeSelected(focused_, true);
        }
        return;
    }
    // Must come before the Ctrl test, or Ctrl+Return would go to CtrlKey and never reach the
    // search. A plain Return is not taken here and goes on to PlainKey.
    if (searching_ && (key == VK_BACK || key == VK_ESCAPE || key == VK_DELETE ||
                       (key == VK_RETURN && (shiftKey || ctrl)))) {
        SearchKey(key, shift);
        return;
    }
    const bool rangeKey = key == VK_PRIOR || key == VK_NEXT || key == VK_END || key == VK_HOME ||
                          key == VK_UP || key == VK_DOWN;
    // Ctrl+Shift with a range key goes to PlainKey, which extends the range, but only if range
    // selection is allowed. Other Ctrl combinations end in CtrlKey; its result is ignored, so an
    // unknown one does nothing more.
    if (ctrl && !(shiftKey && rangeKey && CanSelectRange())) {
        CtrlKey(key);
        return;
    }
    PlainKey(key, shift);
    // Several branches of PlainKey clear the selection and only move the focus. This step then
    // selects the focused node, so in multi-select mode a plain key does not leave the selection
    // empty.
    if (focused_ && GetSelectedCount() == 0 && IsMultiSelect()) SetNodeSelected(focused_, true);
}

void TCustomqmTreeList::SearchKey(WORD key, TShiftState shift) {
    ResetSearch();
    switch (key) {
    case VK_BACK:
        // pop_back on an empty string is undefined, hence the test; the search still runs again
        // with the empty text.
        if (!searchText_.empty()) searchText_.pop_back();
        DoAutoSearch(searchText_, 0, false);
        break;
    case VK_DELETE:
        searchText_.clear();
        DoAutoSearch(searchText_, 0, false);
        break;
    case VK_RETURN:
        // KeyDown sends Return here only with Shift or Ctrl, so 1 means Shift alone and 2 means
        // Ctrl, with or without Shift.
        DoAutoSearch(searchText_, shift.Contains(ssCtrl) ? 2 : 1, false);
        break;
    case VK_ESCAPE:
        EndSearch();
        break;
    }
}

bool TCustomqmTreeList::CtrlKey(WORD key) {
    // Ends a Shift run, so that the next Shift+Up or Shift+Down rebuilds the range from the anchor
    // instead of extending it by one node.
    rangeStarted_ = false;
    switch (key) {
    case VK_SPACE:
        // With cell focus and editing enabled Space toggles nothing. When it does toggle, the node
        // also becomes the anchor for a later Shift range.
        if ((IsRowSelect() || !IsEditingEnabled()) && focused_) {
            SetNodeSelected(focused_, !IsNodeSelected(focused_));
            SetSelectionAnchor(focused_);
        }
        return true;
    case VK_PRIOR:
        MovePageFocus(-1);
        return true;
    case VK_NEXT:
        MovePageFocus(1);
        return true;
    case VK_END:
        SetFocusedNodeAbsoluteIndex(GetAbsoluteCount() - 1);
        return true;
    case VK_HOME:
        SetFocusedNodeAbsoluteIndex(0);
        return true;
    case VK_LEFT:
        SetFocusedColumn(0);
        return true;
    case VK_RIGHT:
        SetFocusedColumn(GetVisibleHeaderCount() - 1);
        return true;
    case VK_UP:
        if (IsFirstNode(focused_))
            SetNewItemRowActive(true);
        else
            SetFocusedNodeAbsoluteIndex(GetFocusedNodeAbsoluteIndex() - 1);
        return true;
    case VK_DOWN:
        SetFocusedNodeAbsoluteIndex(GetFocusedNodeAbsoluteIndex() + 1);
        return true;
    case VK_INSERT:
        CopySelectedToClipboard();
        return true;
    default:
        return false;
    }
}

// Before a plain move: the selection goes; with Shift (and range selection allowed) the anchor
// is kept or set on the focused node, otherwise it is dropped.
void TCustomqmTreeList::PlainKeyPrelude(TShiftState shift) {
    ClearSelection();
    if (shift.Contains(ssShift) && CanSelectRange()) {
        // Has to happen before the focus moves: the range must start at the node the user is
        // leaving.
        if (!anchor_) SetSelectionAnchor(focused_);
    } else {
        SetSelectionAnchor(nullptr);
    }
}

void TCustomqmTreeList::PlainKey(WORD& key, TShiftState shift) {
    const bool shiftKey = shift.Contains(ssShift);
    const bool range = shiftKey && CanSelectRange();
    switch (key) {
    case VK_TAB: {
        if (shift.Contains(ssAlt)) break;
        if (IsRowSelect()) {
            ClearSelection();
            SetFocusedNodeAbsoluteIndex(GetFocusedNodeAbsoluteIndex() + (shiftKey ? -1 : 1));
            break;
        }
        // FindTabStopHeader answers -1 or the header count when it finds nothing, and both fail
        // the range test below. With 5 headers and the last one focused, Tab searches from 5, gets
        // 5 back and moves to the next node if Tab-through is on.
        const int column = FindTabStopHeader(GetFocusedColumn() + (shiftKey ? -1 : 1), !shiftKey);
        if (column >= 0 && column < GetVisibleHeaderCount())
            SetFocusedColumn(column);
        else if (IsTabThrough()) {
            if (shiftKey)
                FocusPrevNodeLastColumn();
            else
                FocusNextNodeFirstColumn();
        }
        break;
    }
    case VK_RETURN:
        if (!IsEnterThrough()) break;
        {
            const int column = FindTabStopHeader(GetFocusedColumn() + 1, true);
            // A forward search never answers a negative index, so only the upper bound needs a
            // test.
            if (column < GetVisibleHeaderCount())
                SetFocusedColumn(column);
            else
                FocusNextNodeFirstColumn();
            ShowEditor();
        }
        break;
    case VK_ESCAPE:
        ClearSelection();
        InvalidateEditor();
        if (editor_) editor_->Deselect();
        HideEditorAndFocus();
        break;
    case VK_PRIOR:
    case VK_NEXT: {
        PlainKeyPrelude(shift);
        if (key == VK_PRIOR && IsFirstNode(focused_))
            SetNewItemRowActive(true);
        else
            MovePageFocus(key == VK_PRIOR ? -1 : 1);
        // Runs after the move, so focused_ is already the far end of the range.
        if (range && anchor_) SelectRange(anchor_, focused_);
        break;
    }
    case VK_END:
    case VK_HOME: {
        const bool end = key == VK_END;
        // With cell focus Home and End move between columns, but Shift makes them move between
        // nodes. If ranges are not allowed, Shift still moves the node and the anchor is dropped.
        if (IsRowSelect() || shiftKey) {
            ClearSelection();
            if (range) {
                if (!anchor_) SetSelectionAnchor(focused_);
                SetFocusedNodeAbsoluteIndex(end ? GetAbsoluteCount() - 1 : 0);
                SelectRange(anchor_, focused_);
            } else {
                SetSelectionAnchor(nullptr);
                SetFocusedNodeAbsoluteIndex(end ? GetAbsoluteCount() - 1 : 0);
            }
        } else {
            SetFocusedColumn(end ? GetVisibleHeaderCount() - 1 : 0);
        }
        break;
    }
    case VK_LEFT:
        if (IsRowSelect()) {
            focused_->MakeVisible();
            if (IsNewItemRowActive()) break;
            // Left takes the first step that fits: collapse an expanded node, go from a first
            // child to its parent, otherwise go to the row above. A second or later child
            // therefore does not jump to its parent.
            if (focused_->GetExpanded() && focused_->GetHasChildren()) {
                focused_->SetExpanded(false);
            } else if (focused_->GetParent() && focused_->GetIndex() == 0) {
                ClearSelection();
                TqmTreeListNode* parent = focused_->GetParent();
                SetFocusedNodeColumn(parent, focusedColumn_, true);
                SetNodeSelected(parent, true);
            } else {
                ClearSelection();
                SetFocusedNodeAbsoluteIndex(GetFocusedNodeAbsoluteIndex() - 1);
            }
        } else if (GetFocusedColumn() == 0 && IsHorzThrough()) {
            FocusPrevNodeLastColumn();
        } else {
            SetFocusedColumn(GetFocusedColumn() - 1);
        }
        break;
    case VK_RIGHT:
        if (IsRowSelect()) {
            focused_->MakeVisible();
            if (IsNewItemRowActive()) break;
            // Right expands, then enters the first child, then moves down from a leaf. An expanded
            // node that reports children but has a count of 0 matches no branch, and the focus
            // stays.
            if (!focused_->GetExpanded() && focused_->GetHasChildren()) {
                focused_->SetExpanded(true);
            } else if (focused_->GetExpanded() && focused_->GetCount() > 0) {
                ClearSelection();
                TqmTreeListNode* child = focused_->GetFirstChild();
                SetFocusedNodeColumn(child, focusedColumn_, true);
                SetNodeSelected(child, true);
            } else if (!focused_->GetHasChildren()) {
                ClearSelection();
                SetFocusedNodeAbsoluteIndex(GetFocusedNodeAbsoluteIndex() + 1);
            }
        } else if (GetFocusedColumn() == GetVisibleHeaderCount() - 1 && IsHorzThrough()) {
            FocusNextNodeFirstColumn();
        } else {
            SetFocusedColumn(GetFocusedColumn() + 1);
        }
        break;
    case VK_UP:
        // MoveFocusVertInRow may answer false after it has already changed the column; the node
        // move below then completes the step.
        if (IsVertThrough() && MoveFocusVertInRow(true)) break;
        if (IsFirstNode(focused_) && IsNewItemRowVisible())
            SetNewItemRowActive(true);
        else
            MoveFocusVert(-1, shift);
        break;
    case VK_DOWN:
        if (IsVertThrough() && MoveFocusVertInRow(false)) break;
        MoveFocusVert(1, shift);
        break;
    case VK_F2:
        ShowEditor();
        break;
    default:
        break;
    }
}

void TCustomqmTreeList::MoveFocusVert(int delta, TShiftState shift) {
    const int position = GetFocusedNodeAbsoluteIndex();
    if (!IsMultiSelect()) {
        SetFocusedNodeAbsoluteIndex(position + delta);
        return;
    }
    const bool blocked = (delta < 0 && IsFirstNode(focused_)) || (delta > 0 && IsLastNode(focused_));
    auto clearingRule = [&] {
        // A single selected node stays selected when the move is blocked at the first or last
        // node, since there is no new node to take its place.
        if (!(GetSelectedCount() == 1 && blocked)) ClearSelection();
    };
    bool selectNew = false;
    if (shift.Contains(ssShift) && !rangeStarted_) {
        clearingRule();
        if (CanSelectRange() && anchor_) {
            SelectRange(anchor_, focused_);
            // The focused node stays selected only when the move leads away from the anchor.
            // Anchor 2, focus 5, moving down: side is -3, its sign -1 differs from 1, so node 5
            // stays. Moving up the signs match, so node 5 is deselected and the range shrinks to
            // 2..4.
            const int side = GetAbsoluteIndex(anchor_) - position;
            const bool otherSide = (side < 0 ? -1 : side > 0 ? 1 : 0) != delta;
            SetNodeSelected(focused_, otherSide);
        } else {
            SetSelectionAnchor(focused_);
            SetNodeSelected(focused_, true);
        }
        rangeStarted_ = true;
        selectNew = true;
    } else if (shift.Contains(ssShift)) {
        // A running range changes by one node. If the anchor comparison cancels delta, the node
        // being left is deselected and the next one is not touched; otherwise the next node is
        // added. A blocked move deselects nothing.
        const int toward = delta + CompareToSelectionAnchor(focused_);
        if (toward == 0 && !blocked) SetNodeSelected(focused_, false);
        selectNew = toward != 0;
    } else {
        clearingRule();
        SetSelectionAnchor(nullptr);
    }
    SetFocusedNodeAbsoluteIndex(position + delta);
    // focused_ is now the node moved to, not the one tested above.
    if (selectNew || !shift.Contains(ssShift)) SetNodeSelected(focused_, true);
}

void TCustomqmTreeList::MovePageFocus(int delta) {
    if (!focused_) return;
    const int count = GetAbsoluteCount();
    const int position = GetFocusedNodeAbsoluteIndex();
    // With a single node there is no page to move by, and at either end the call returns without
    // touching the focus.
    if (count < 2) {
        if ((delta < 0 && position == 0) || (delta > 0 && position == count - 1)) return;
        SetFocusedNodeAbsoluteIndex(position + delta);
        return;
    }
    const int top = GetTopIndex();
    const int page = pageRowCount_;
    // The first press goes to the edge of the page in view, the next one turns the page. With top
    // 20, page 10 and 100 nodes, last is 29: Page Down from 25 goes to 29, then to 29 + 9 = 38,
    // keeping one row of overlap.
    const int last = std::min(top + page - 1, count - 1);
    if (top < position && position < last) {
        SetFocusedNodeAbsoluteIndex(delta < 0 ? top : last);
        return;
    }
    if (delta < 0 && position == last && position != top) {
        SetFocusedNodeAbsoluteIndex(top);
        return;
    }
    if (delta > 0 && position == top && position != last) {
        SetFocusedNodeAbsoluteIndex(last);
        return;
    }
    // The lower bound of 1 keeps the focus moving when the page holds one row or none.
    SetFocusedNodeAbsoluteIndex(position + delta * std::max(page - 1, 1));
}

// Moves between the header rows of a band inside one node. True means the key is done; false means
// the caller must still move to another node. When the step crosses a node edge the column is set
// first: Up from row 0 of 3 picks a header in row 2 and answers false, so the caller's move lands
// on the last line of the node above.
bool TCustomqmTreeList::MoveFocusVertInRow(bool up) {
    if (IsRowSelect() || !focused_ || IsSingleTextNode(focused_)) return false;
    const int header = GetFocusedAbsoluteIndex();
    const int band = GetHeaderBandIndex(header);
    if (header < 0 || band < 0) return false;
    const int rows = GetBandHeaderRowCount(band);
    if (rows < 2) return false;
    const int row = GetHeaderRowIndex(header);
    const int col = GetHeaderColIndex(header);
    int target;
    bool changeNode = false;
    if (up) {
        // Tested before the column changes, because there is no node above to receive it.
        if (row == 0 && IsFirstNode(focused_)) return false;
        target = row > 0 ? row - 1 : rows - 1;
        changeNode = row == 0;
    } else {
        if (row == rows - 1 && IsLastNode(focused_)) return false;
        target = row < rows - 1 ? row + 1 : 0;
        changeNode = row == rows - 1;
    }
    const int count = GetBandRowHeaderCount(band, target);
    if (count == 0) return false;
    // The target row may be shorter: from position 3 into a row of 2 headers the focus lands on
    // position 1.
    const int next = GetHeaderAtPosition(band, target, std::min(col, count - 1));
    if (next < 0) return false;
    SetFocusedColumn(GetHeaderVisibleIndex(next));
    return !changeNode;
}

// Works on visible indexes and includes the starting one. A start out of range is pulled to the
// nearest end when searching inwards, and fails at once when searching outwards. "Not found" is
// the header count going forward and -1 going back.
int TCustomqmTreeList::FindTabStopHeader(int from, bool forward) const {
    const int count = GetVisibleHeaderCount();
    if (forward) {
        for (int i = std::max(from, 0); i < count; ++i)
            if (GetHeaderTabStop(GetHeaderAbsoluteIndex(i))) return i;
        return count;
    }
    for (int i = std::min(from, count - 1); i >= 0; --i)
        if (GetHeaderTabStop(GetHeaderAbsoluteIndex(i))) return i;
    return -1;
}

void TCustomqmTreeList::FocusPrevNodeLastColumn() {
    ClearSelection();
    SetFocusedNodeAbsoluteIndex(GetFocusedNodeAbsoluteIndex() - 1);
    const int column = FindTabStopHeader(GetVisibleHeaderCount() - 1, false);
    // Without a tab stop the column stays as it was; only the node changes.
    if (column >= 0) SetFocusedColumn(column);
}

void TCustomqmTreeList::FocusNextNodeFirstColumn() {
    ClearSelection();
    SetFocusedNodeAbsoluteIndex(GetFocusedNodeAbsoluteIndex() + 1);
    const int column = FindTabStopHeader(0, true);
    if (column < GetVisibleHeaderCount()) SetFocusedColumn(column);
}

void TCustomqmTreeList::KeyPress(char& key) {
    // char may be signed, and characters above 127 would then be negative and fail the tests for
    // 32 and up.
    const unsigned char ch = static_cast<unsigned char>(key);
    const bool ctrlHeld = GetAsyncKeyState(VK_CONTROL) < 0;
    if (state_ == tsNormal && !searching_ && IsAutoSearch() && ch != VK_BACK && ch != VK_TAB &&
        ch != VK_RETURN && ch != VK_ESCAPE && !ctrlHeld)
        StartSearch(-1, "");
    if (searching_ || !IsEnterShowEditor() || state_ == tsEditing) {
        TCustomqmContainer::KeyPress(key);
    } else if (ch == VK_RETURN) {
        ShowEditor();
    } else if (ch == VK_BACK || ch == 22 || ch == 24 || ch >= 32) {
        ShowEditorChar(key);
        // If no editor opened, the character has not been used and goes to the inherited handler.
        if (state_ != tsEditing) TCustomqmContainer::KeyPress(key);
    } else {
        TCustomqmContainer::KeyPress(key);
    }
    if (state_ != tsEditing && focused_) {
        switch (ch) {
        case 3:
            CopySelectedToClipboard();
            break;
        case '*':
            if (focused_->GetHasChildren()) focused_->Expand(true);
            break;
        case '+':
            focused_->MakeVisible();
            focused_->SetExpanded(true);
            break;
        case '-':
            focused_->MakeVisible();
            focused_->SetExpanded(false);
            break;
        default:
            break;
        }
    }
    if (state_ != tsEditing && searching_ && ch >= 32 && !ctrlHeld) {
        // Skipped while Ctrl is down, so a Ctrl combination adds nothing to the search text.
        ResetSearch();
        searchText_ += key;
        DoAutoSearch(searchText_, 0, false);
    }
}

LRESULT TCustomqmTreeList::AnswerDialogCode() const {
    LRESULT code = DLGC_WANTARROWS;
    // While Alt is down, automatic search alone does not claim characters, which leaves Alt+letter
    // mnemonics to the dialog.
    if (IsEditingEnabled() || searching_ || (IsAutoSearch() && GetKeyState(VK_MENU) >= 0))
        code |= DLGC_WANTCHARS;
    // Ctrl+Tab is left to the dialog even when the tree uses Tab itself.
    if (options_.Contains(tloTabs) && GetKeyState(VK_CONTROL) >= 0) code |= DLGC_WANTTAB;
    return code;
}
