// Keyboard of the data-aware grid: deleting with Ctrl+Delete, inserting with Insert, appending by
// moving down from the last record and cancelling an untouched new record, group rows opened and
// closed with the arrows, and in plain grid mode the keys and Shift ranges that move the dataset.
#include "dbtreelist/qmDBGrid.h"
#include "platform/forms/WinApi.h"
#include "platform/rtl/Restore.h"

#include <algorithm>

namespace {

// Both the dataset and the link are asked, so a change known to just one of them already makes the
// new record worth keeping.
bool IsUntouchedInsert(TDataSet* dataSet, const TqmDBTreeListControlDataLink* link) {
    return dataSet->GetState() == dsInsert && !dataSet->GetModified() && !link->GetModified();
}

} // namespace

// Handles a key in a fixed order: the handler, the cases left wholly to the base control,
// Ctrl+Delete, then the plain or the tree branch. A branch that has dealt with the key sets it to
// 0, and whatever is still non-zero at the end goes on to the base control.
void TCustomqmDBGrid::KeyDown(WORD& key, TShiftState shift) {
    // OnKeyDown runs once, first; the core is told it ran.
    if (OnKeyDown) OnKeyDown(this, key, shift);
    TRestore<bool> fired(keyDownEventFired_, true);
    TqmTreeListSelectionUpdate batch(this);
    // A handler that sets the key to 0 has consumed it, so nothing below may act on it.
    if (key == 0) return;
    const bool ctrl = shift.Contains(ssCtrl);
    TDataSet* dataSet = GetDataSet();
    // A Shift range in a window that is loaded anew starts at the focused record.
    if (IsPartialLoadMode() && shift.Contains(ssShift) && !GetSelectionAnchor() && link_->GetActive())
        SetSelectionAnchor(GetFocusedNode());
    const bool searchKey = key == VK_BACK || key == VK_ESCAPE || key == VK_DELETE ||
                           (key == VK_RETURN && !shift.Contains(ssShift) && !ctrl);
    // While a search runs, its editing keys belong to the base control. This test has to come
    // before the Ctrl+Delete branch, or Delete pressed during a search could remove a record.
    if ((IsSearching() && searchKey) || !link_->GetActive() || !dataSet || !CanKeyDown(key, shift)) {
        TCustomqmDBTreeListControl::KeyDown(key, shift);
        return;
    }
    TqmTreeListNode* focused = GetFocusedNode();
    if (key == VK_DELETE && ctrl && !IsNewItemRowActive()) {
        // The key is consumed before the checks, so a refused or unconfirmed deletion does not
        // reach the base control as a plain Delete.
        key = 0;
        // In tree mode a focused row with children is a group row, which has no single record to
        // delete.
        if (!options_.Contains(egoCanDelete) || !options_.Contains(egoCanNavigation) || !focused ||
            (!IsPlainGridMode() && focused->GetCount() > 0) || GetReadOnly())
            return;
        if (dataSet->IsEmpty() || !dataSet->GetCanModify() || !ConfirmDelete()) return;
        // A selection takes precedence: the focused record is deleted by itself only when nothing
        // is selected.
        if (GetSelectedCount() > 0)
            DeleteSelection();
        else
            GridNode(focused)->DeleteNodeRecord();
        return;
    }
    if (key == VK_ESCAPE && GetState() != tsEditing) link_->Reset();
    if (IsPlainGridMode()) {
        PlainKeyDown(key, shift);
    } else {
        const bool canChange =
            dataSet->GetCanModify() && options_.Contains(egoCanInsert) && options_.Contains(egoCanNavigation);
        // The key is not cleared here, so after opening or closing the group the arrow still
        // reaches the base control.
        if (!options_.Contains(egoRowSelect) && !IsNewItemRowActive() && focused && focused->GetCount() > 0) {
            if (key == VK_LEFT && focused->GetExpanded()) focused->SetExpanded(false);
            if (key == VK_RIGHT && !focused->GetExpanded()) focused->SetExpanded(true);
        }
        if (key == VK_INSERT && !ctrl && !options_.Contains(egoRowSelect) && canChange) {
            if (GetState() == tsEditing) HideEditor();
            ClearSelection();
            dataSet->Insert();
            ShowEditor();
        } else if (key == VK_UP && IsDataSetEditing()) {
            // Up on an untouched record appended at the end takes the append back. The key is
            // cleared because the focus has already been put on the last row, and the base control
            // would move it once more.
            if (IsUntouchedInsert(dataSet, link_.get()) && dataSet->GetEof()) {
                dataSet->Cancel();
                if (TqmTreeListNode* last = GetLastVisibleNode()) last->SetFocused(true);
                key = 0;
            } else if (focused && GetAbsoluteIndex(focused) == 0) {
                // On the first row Up has no row above to go to, so the edit is posted here
                // explicitly.
                dataSet->Post();
            }
        } else if (key == VK_DOWN && IsLastNode(focused)) {
            // Down on an untouched new record is swallowed; otherwise holding the key would append
            // one empty record after another.
            if (IsUntouchedInsert(dataSet, link_.get())) {
                key = 0;
            } else if (options_.Contains(egoCanAppend) && canChange) {
                // A single selected row is let go as the new record takes over, while a selection
                // of several rows is kept.
                if (GetSelectedCount() == 1) ClearSelection();
                dataSet->Append();
            } else if (IsDataSetEditing()) {
                dataSet->Post();
            }
        }
    }
    if (key == 0) return;
    // With whole rows selected there is no cell to move to, so Left and Right on a childless row
    // scroll sideways instead.
    if (options_.Contains(egoRowSelect) && (key == VK_LEFT || key == VK_RIGHT) && focused &&
        focused->GetCount() == 0) {
        PostMessage(GetHandle(), WM_HSCROLL, key == VK_LEFT ? SB_LINELEFT : SB_LINERIGHT, 0);
        key = 0;
        return;
    }
    TCustomqmDBTreeListControl::KeyDown(key, shift);
}

// Plain mode moves the dataset itself instead of the focused node. Keys not dealt with here keep
// their value and return to KeyDown, which passes them on.
void TCustomqmDBGrid::PlainKeyDown(WORD& key, TShiftState shift) {
    TDataSet* dataSet = GetDataSet();
    const bool ctrl = shift.Contains(ssCtrl), shiftKey = shift.Contains(ssShift);
    const int rows = WholeRowCount();
    // A move without Shift lets go of the range's anchor.
    if (!shiftKey && (key == VK_UP || key == VK_DOWN || key == VK_PRIOR || key == VK_NEXT ||
                      ((key == VK_HOME || key == VK_END) && (ctrl || options_.Contains(egoRowSelect)))))
        SetSelectionAnchor(nullptr);
    if ((key == VK_HOME || key == VK_END) && !shiftKey && (ctrl || options_.Contains(egoRowSelect))) {
        if (GetState() == tsEditing) HideEditor();
        if (key == VK_HOME)
            dataSet->First();
        else
            dataSet->Last();
        // Ctrl+Home and Ctrl+End move without touching the selection; in row select mode the plain
        // keys leave the record reached as the only one selected.
        if (!ctrl) {
            ClearSelection();
            SetNodeSelected(GetFocusedNode(), true);
        }
        key = 0;
        return;
    }
    // Shift+Up and Shift+Down extend the range by one record, as the page keys do by a page.
    const bool rowKey = (key == VK_UP || key == VK_DOWN) && !IsDataSetEditing();
    if (options_.Contains(egoMultiSelect) && shiftKey &&
        (key == VK_PRIOR || key == VK_NEXT || key == VK_HOME || key == VK_END || rowKey)) {
        const int row = GetFocusedNode() ? GetFocusedNode()->GetIndex() : 0;
        const int top = 0, last = std::max(link_->GetRecordCount() - 1, 0);
        // Home and End leave the distance at 0, which SelectDataSetRange reads as "to the end of
        // the dataset".
        int distance = rowKey ? 1 : 0;
        // A page first goes to the edge of the rows shown, then by a page less one. With 10 rows,
        // Page Up from row 4 moves 4 records, and from row 0 it moves 9.
        if (key == VK_PRIOR) distance = row == top ? rows - 1 : row - top;
        if (key == VK_NEXT) distance = row == last ? rows - 1 : last - row;
        // With a single whole row the page less one would be 0, which would select to the end of
        // the dataset; hence at least 1.
        if (key == VK_PRIOR || key == VK_NEXT) distance = std::max(distance, 1);
        SelectDataSetRange(distance, key == VK_NEXT || key == VK_END || key == VK_DOWN);
        key = 0;
        return;
    }
    const bool editable =
        dataSet->GetCanModify() && options_.Contains(egoEditing) && !options_.Contains(egoRowSelect);
    // A move without Shift or Ctrl leaves the record reached selected alone, as in the other modes.
    auto selectReached = [&] {
        // After an append the dataset is in insert state, and the new record must not be selected.
        if (ctrl || shiftKey || !options_.Contains(egoMultiSelect) || dataSet->GetState() != dsBrowse) return;
        ClearSelection();
        SetNodeSelected(GetFocusedNode(), true);
    };
    switch (key) {
    case VK_UP:
        if (GetState() == tsEditing) HideEditor();
        // Cancelling is the whole step here; a MoveBy on top of it would go one record too far.
        if (editable && IsUntouchedInsert(dataSet, link_.get()) && dataSet->GetEof())
            dataSet->Cancel();
        else
            dataSet->MoveBy(-1);
        selectReached();
        key = 0;
        return;
    case VK_DOWN:
        if (GetState() == tsEditing) HideEditor();
        if (editable && IsUntouchedInsert(dataSet, link_.get())) {
            // In the middle of the dataset the untouched insert is dropped; at the end the key
            // does nothing, so no second empty record follows.
            if (!dataSet->GetEof()) dataSet->Cancel();
        } else {
            dataSet->MoveBy(1);
            // Eof becomes true only when the move ran past the last record, so arriving on the
            // last record does not append yet.
            if (editable && options_.Contains(egoCanAppend) && options_.Contains(egoCanInsert) &&
                dataSet->GetEof()) {
                if (GetSelectedCount() == 1) ClearSelection();
                dataSet->Append();
            }
        }
        selectReached();
        key = 0;
        return;
    case VK_PRIOR:
    case VK_NEXT:
        if (GetState() == tsEditing) HideEditor();
        dataSet->MoveBy(key == VK_PRIOR ? -rows : rows);
        selectReached();
        key = 0;
        return;
    case VK_INSERT:
        if (editable && !ctrl && options_.Contains(egoCanInsert) && options_.Contains(egoCanNavigation)) {
            ClearSelection();
            dataSet->Insert();
        }
        return;
    default:
        return;
    }
}

// Shift with the page and end keys selects over the dataset from the anchor record.
void TCustomqmDBGrid::SelectDataSetRange(int distance, bool forward) {
    // Works in two walks: the first moves the current end of the range by distance, the second
    // collects bookmarks from the anchor to that end. A distance of 0 skips the first walk and
    // collects until the dataset ends.
    TDataSet* dataSet = GetDataSet();
    // The rows repaint once the batch is over, failures included.
    struct TRepaint {
        TCustomqmDBGrid* grid;
        ~TRepaint() { grid->Invalidate(); }
    } repaint{this};
    // Declared after repaint so that it is destroyed before it; swapping the two would repaint
    // inside the batch.
    TqmTreeListSelectionUpdate batch(this);
    std::vector<std::string> collected;
    {
        TDataSetControlsDisabled disabled(dataSet);
        const std::string current = dataSet->GetBookmarkStr();
        // Without a usable anchor the range starts at the current record, which then stays the
        // anchor for the next key.
        if (anchorBookmark_.empty() || !dataSet->BookmarkValid(anchorBookmark_.c_str()))
            anchorBookmark_ = current;
        auto step = [&] { forward ? dataSet->Next() : dataSet->Prior(); };
        auto atEnd = [&] { return forward ? dataSet->GetEof() : dataSet->GetBof(); };
        std::string endBookmark = current;
        if (distance > 0) {
            // Move the current end by distance records.
            for (int moved = 0; moved < distance; ++moved) {
                step();
                if (atEnd()) break;
            }
            endBookmark = dataSet->GetBookmarkStr();
        }
        // Collect from the anchor to the end of the range in dataset order.
        dataSet->SetBookmarkStr(anchorBookmark_);
        // The order of the two ends decides the walk, not the key. With the anchor on record 5 and
        // the dataset on 8, Shift+Up gives end 7, which still lies after 5, so 5, 6 and 7 are
        // collected and the range shrinks.
        const int endOrder = distance == 0
                                 ? (forward ? 1 : -1)
                                 : dataSet->CompareBookmarks(endBookmark.c_str(), anchorBookmark_.c_str());
        const bool collectForward = endOrder >= 0;
        for (;;) {
            const std::string bookmark = dataSet->GetBookmarkStr();
            collected.push_back(bookmark);
            if (distance > 0 && bookmark == endBookmark) break;
            collectForward ? dataSet->Next() : dataSet->Prior();
            if (collectForward ? dataSet->GetEof() : dataSet->GetBof()) break;
        }
        // The dataset is left on the moving end, because the next key press measures from the
        // current record.
        dataSet->SetBookmarkStr(distance > 0 ? endBookmark : collected.back());
    }
    if (collected.size() == 1 && collected.front().empty()) collected.clear();
    // The list is kept in bookmark order, whatever order the rows come in.
    std::sort(collected.begin(), collected.end(),
              [&](const std::string& a, const std::string& b) { return CompareRecordBookmarks(a, b) < 0; });
    // Removing duplicates this way needs equal bookmarks side by side, so it must follow the sort.
    collected.erase(std::unique(collected.begin(), collected.end()), collected.end());
    selected_.clear();
    for (std::string& bookmark : collected)
        selected_.push_back({std::move(bookmark), nullptr});
    SelectedChanged();
}
