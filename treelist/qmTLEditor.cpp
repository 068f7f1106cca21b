// Tree-list text export, incremental search, and the in-place editor's life on the focused cell:
// opening, placing, posting its text back and hiding it. A text that fails to post keeps the
// editor open with what the user typed.
#include "platform/classes/StringList.h"
#include "platform/forms/Clipboard.h"
#include "platform/forms/WinApi.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Strings.h"
#include "treelist/InplaceTextEdit.h"
#include "treelist/qmTL.h"

#include <algorithm>

namespace {

// Tabs and line breaks inside a cell would split its line: they are exported as blanks.
std::string ExportText(std::string text) {
    // Each character is replaced one for one, so the length stays the same: "a\r\nb" comes out as
    // "a", two blanks and "b".
    std::replace_if(
        text.begin(), text.end(), [](char ch) { return ch == '\t' || ch == '\r' || ch == '\n'; }, ' ');
    return text;
}

} // namespace

// --- Text export ----------------------------------------------------------------------------

std::string TCustomqmTreeList::GetHeadersText() const {
    std::string text;
    for (int i = 0, count = GetVisibleHeaderCount(); i < count; ++i) {
        if (i > 0) text += '\t';
        text += ExportText(GetHeaderCaption(GetHeaderAbsoluteIndex(i)));
    }
    return text + "\r\n";
}

std::string TCustomqmTreeList::GetNodeText(TqmTreeListNode* node) const {
    auto* self = const_cast<TCustomqmTreeList*>(this);
    // A single-text node gives one field taken from column 0, so its line has no tabs however many
    // headers are visible.
    if (IsSingleTextNode(node)) return ExportText(self->GetNodeString(node, 0));
    std::string text;
    // Fields follow the visible header order, the same walk as GetHeadersText, so they line up
    // with the captions. The visible index is turned into an absolute one before the node is asked
    // for its string.
    for (int i = 0, count = GetVisibleHeaderCount(); i < count; ++i) {
        if (i > 0) text += '\t';
        text += ExportText(self->GetNodeString(node, GetHeaderAbsoluteIndex(i)));
    }
    return text;
}

void TCustomqmTreeList::SaveAllToStrings(TStrings* list) {
    list->Add(GetHeadersText());
    for (TqmTreeListNode* node = GetItem(0); node; node = GetNextVisibleNode(node))
        list->Add(GetNodeText(node));
}

void TCustomqmTreeList::SaveAllToTextFile(const std::string& fileName) {
    std::unique_ptr<TStringList, TObjectFree> list(new TStringList);
    SaveAllToStrings(list.get());
    ReplaceFile(fileName, list->GetText());
}

void TCustomqmTreeList::SaveSelectedToStrings(TStrings* list) {
    list->Add(GetHeadersText());
    // Without multi-select the selection is just the focused node; with nothing focused the result
    // holds the header line alone.
    if (!IsMultiSelect()) {
        if (focused_) list->Add(GetNodeText(focused_));
        return;
    }
    std::vector<TqmTreeListNode*> selected;
    for (int i = 0, count = GetSelectedCount(); i < count; ++i)
        selected.push_back(GetSelectedNode(i));
    // The nodes are collected first and then ordered by tree position, so the output does not
    // depend on the order in which GetSelectedNode hands them out.
    std::sort(selected.begin(), selected.end(),
              [](TqmTreeListNode* a, TqmTreeListNode* b) { return CompareNodePositions(a, b) < 0; });
    for (TqmTreeListNode* node : selected)
        list->Add(GetNodeText(node));
}

void TCustomqmTreeList::CopySelectedToClipboard() {
    std::unique_ptr<TStringList, TObjectFree> list(new TStringList);
    SaveSelectedToStrings(list.get());
    Clipboard()->SetAsText(list->GetText());
}

// --- Incremental search ---------------------------------------------------------------------

bool TCustomqmTreeList::StartSearch(int column, const std::string& text) {
    // Hiding comes first because it posts pending text. If that post raises, the search state is
    // still untouched.
    HideEditor();
    SetNewItemRowActive(false);
    if (column == -1) column = GetFocusedAbsoluteIndex();
    searchColumn_ = column;
    SetFocusedColumn(GetHeaderVisibleIndex(column));
    searching_ = true;
    searchText_ = text;
    // The member is passed by reference and a failed lookup empties it, which is how the return
    // value below learns of the failure.
    DoAutoSearch(searchText_, 0, true);
    return !searchText_.empty();
}

// Direction 0 tests the focused node itself first, 1 searches backward, and other values search
// forward. On failure clearOnFail empties the text; otherwise direction 0 drops the last
// character, so "abx" goes back to "ab", while a failed step to another match leaves the text
// alone.
void TCustomqmTreeList::DoAutoSearch(std::string& text, int direction, bool clearOnFail) {
    if (searchColumn_ < 0 || roots_.empty()) return;
    TRestore<int> nesting(searchNesting_, searchNesting_ + 1);
    TqmTreeListNode* node = nullptr;
    if (FindNodeByPrefix(searchColumn_, text, node, direction)) {
        if (node) node->SetFocused(true);
    } else if (clearOnFail)
        text.clear();
    else if (direction == 0 && !text.empty())
        text.pop_back();
    if (!focused_) return;
    if (IsMultiSelect()) {
        ClearSelection();
        if (!IsNodeSelected(focused_)) SetNodeSelected(focused_, true);
    }
    MakeNodeVisible(focused_);
    RepaintNodeRow(focused_);
}

// Walks from the focused node, wraps once at the end and stops on coming back to the start. With
// nodes A, B, C and B focused, direction 0 tests B, C, A, and a forward step tests C, A. The
// output node is written only on success.
bool TCustomqmTreeList::FindNodeByPrefix(int column, const std::string& text, TqmTreeListNode*& node,
                                         int direction) {
    if (text.empty() || roots_.empty()) return false;
    const bool backward = direction == 1;
    auto step = [&](TqmTreeListNode* from) -> TqmTreeListNode* {
        // With auto-expand the walk covers collapsed branches too; otherwise it stays on visible
        // nodes. The wrap targets below must make the same choice.
        if (autoExpandOnSearch_) return backward ? from->GetPrev() : from->GetNext();
        return backward ? from->GetPriorVisible() : GetNextVisibleNode(from);
    };
    // Without a focused node the search starts at the first root.
    TqmTreeListNode* start = focused_ ? focused_ : GetItem(0);
    TqmTreeListNode* current = start;
    bool wrapped = false;
    // A directed search leaves the start before the first test, or it would find the current match
    // again.
    if (direction != 0) {
        current = step(current);
        if (!current) {
            current =
                backward ? (autoExpandOnSearch_ ? LastInTreeOrder() : GetLastVisibleNode()) : GetItem(0);
            wrapped = true;
        }
    }
    while (current) {
        const std::string value = GetNodeString(current, column);
        // Just the leading part of the value, as long as the search text, is compared. A shorter
        // value is compared whole.
        if (InternalCompareString(value.substr(0, text.size()), text)) {
            node = current;
            return true;
        }
        current = step(current);
        if (!current) {
            // Running off the end a second time means the start was not met again, so this check
            // keeps the loop finite.
            if (wrapped) return false;
            current =
                backward ? (autoExpandOnSearch_ ? LastInTreeOrder() : GetLastVisibleNode()) : GetItem(0);
            wrapped = true;
        }
        if (current == start) return false;
    }
    return false;
}

// The last node of the whole tree, collapsed or not.
TqmTreeListNode* TCustomqmTreeList::LastInTreeOrder() const {
    if (roots_.empty()) return nullptr;
    TqmTreeListNode* node = roots_.back();
    while (node->GetCount() > 0)
        node = node->GetLastChild();
    return node;
}

// A typed prefix belongs to one column, so it is dropped when the focus has moved to another. In
// row-select mode the search column is kept.
void TCustomqmTreeList::ResetSearch() {
    if (IsRowSelect()) return;
    const int column = GetFocusedAbsoluteIndex();
    if (column != searchColumn_) {
        searchColumn_ = column;
        searchText_.clear();
    }
}

void TCustomqmTreeList::EndSearch() {
    if (!searching_) return;
    searching_ = false;
    if (!IsLocked() && focused_ && !GetComponentState().Contains(csDestroying)) RepaintNodeRow(focused_);
}

// --- The editor -----------------------------------------------------------------------------

bool TCustomqmTreeList::IsEditorActive() const {
    return state_ == tsEditing && !GetComponentState().Contains(csDesigning) && lockCount_ == 0 &&
           HandleAllocated();
}

void TCustomqmTreeList::ShowEditor() {
    if (!IsEditingEnabled() || IsRowSelect() || !focused_) return;
    bool allow = true;
    if (IsNewItemRowActive())
        DoNewItemRowEditing(allow);
    else
        DoEditing(focused_, allow);
    if (!allow) {
        editor_ = nullptr;
        return;
    }
    // The handlers called above may have changed the state, and an editor that is already open
    // also ends here.
    if (state_ != tsNormal || GetVisibleHeaderCount() == 0) return;
    MakeColumnVisible(GetFocusedAbsoluteIndex());
    focused_->MakeVisible();
    // The state must be set before placing, because PlaceEditor returns at once unless
    // IsEditorActive sees tsEditing.
    SetState(tsEditing);
    PlaceEditor(false);
}

void TCustomqmTreeList::ShowEditorChar(char ch) {
    ShowEditor();
    // The character that opened the editor is posted on to it as input. The unsigned cast prevents
    // sign extension: '\xE9' is sent as 0xE9, not as a negative value.
    if (state_ == tsEditing && editor_)
        PostMessage(editor_->GetHandle(), WM_CHAR, static_cast<unsigned char>(ch), 0);
}

void TCustomqmTreeList::ShowEditorMouse(int x, int y) {
    ShowEditor();
    if (state_ == tsEditing && editor_) editor_->ActivateByMouseDown(x, y);
}

void TCustomqmTreeList::ShowEditorClick() {
    ShowEditor();
    if (state_ != tsEditing || !editor_) return;
    editor_->SetActivationTime(pressTime_);
    editor_->ActivateByClick();
}

// Opens the editor on the focused cell, moves it there from another cell, or just gives it new
// bounds when the cell is unchanged. editorNode_ and editorColumn_ name the cell that the text
// will be posted to; the column is a visible index.
void TCustomqmTreeList::PlaceEditor(bool keepLock) {
    if (!IsEditorActive()) return;
    TqmInplaceEdit* found = FindEditor();
    const int column = GetFocusedColumn();
    if (found && found == editor_ && editorColumn_ == column && editorNode_ == focused_) {
        // Only placed again.
    } else {
        if (found) {
            editor_ = found;
            // The old cell's text is posted here, so this must run before editorColumn_ and
            // editorNode_ are pointed at the new cell.
            HideEditorWindow(false);
            state_ = tsEditing;
        } else {
            editor_ = CreateEditor();
            if (!editor_) return;
            editor_->SetContainer(this);
        }
        editorColumn_ = column;
        editorNode_ = focused_;
        editor_->SetParent(this);
        if (focused_) editor_->InitEditor();
    }
    TqmEditorPlacementLock lock(keepLock ? nullptr : editor_);
    editor_->SetEditBounds(GetCellRect(focused_, column));
    // If setting the bounds ended the edit, the cell is forgotten. A later hide then posts
    // nothing, and the next placement initialises the editor again.
    if (!IsEditorActive()) {
        editorColumn_ = -1;
        editorNode_ = nullptr;
    }
}

// Posts the editor's text to its cell and hides it. A post that raises leaves the editor open
// with its text and its cell remembered.
void TCustomqmTreeList::HideEditorWindow(bool focusControl) {
    if (!editor_) return;
    TqmEditorPlacementLock lock(editor_);
    // Without a remembered cell nothing is posted; ResetEditorCache relies on this to drop the
    // text.
    if (!GetComponentState().Contains(csDestroying) && editorNode_ && editorColumn_ >= 0)
        DoAfterEdit(editorNode_, GetHeaderAbsoluteIndex(editorColumn_), editor_->GetEditText());
    // Focus is read before the window is hidden, since hiding can take it away.
    const bool hadFocus = editor_->IsFocused();
    // The cell is cleared before HideEdit, so a nested call during the hide cannot post the same
    // text twice.
    editorColumn_ = -1;
    editorNode_ = nullptr;
    editor_->HideEdit();
    if ((focusControl || hadFocus) && HandleAllocated() && IsShowing()) SetFocus();
}

void TCustomqmTreeList::HideEditor() {
    if (state_ != tsEditing) return;
    // Validation runs while the state is still tsEditing, so a validation that raises leaves the
    // edit open.
    if (editor_ && !GetComponentState().Contains(csDestroying)) editor_->ValidateEdit();
    // Leaving tsEditing first makes a nested HideEditor return at once. The catch block puts the
    // state back when the post fails.
    state_ = tsNormal;
    try {
        HideEditorWindow(false);
    } catch (...) {
        state_ = tsEditing;
        throw;
    }
}

void TCustomqmTreeList::HideEditorAndFocus() {
    if (state_ != tsEditing) {
        if (HandleAllocated() && IsShowing()) SetFocus();
        return;
    }
    if (editor_ && !GetComponentState().Contains(csDestroying)) editor_->ValidateEdit();
    state_ = tsNormal;
    try {
        HideEditorWindow(true);
    } catch (...) {
        state_ = tsEditing;
        throw;
    }
}

void TCustomqmTreeList::ResetEditorCache() {
    // Forgetting the cell before hiding makes HideEditorWindow skip the post, so the editor's text
    // is discarded.
    editorColumn_ = -1;
    editorNode_ = nullptr;
    if (!GetComponentState().Contains(csDestroying)) HideEditorAndFocus();
}

// Hides the window without posting or validating, and leaves state_ and the focus handling alone,
// unlike ResetEditorCache.
void TCustomqmTreeList::InvalidateEditor() {
    editorColumn_ = -1;
    editorNode_ = nullptr;
    if (editor_) editor_->HideEdit();
}

void TCustomqmTreeList::DoAfterEdit(TqmTreeListNode* node, int header, const std::string& text) {
    DoEdited(node);
}

std::string TCustomqmTreeList::GetEditingText() {
    // This is the string held by the node, not what has been typed into the editor so far.
    if (state_ == tsEditing && focused_) return GetNodeString(focused_, GetFocusedAbsoluteIndex());
    return "";
}

void TCustomqmTreeList::DoExit() {
    TCustomqmContainer::DoExit();
    HideEditor();
}

// --- Answers to the editor ------------------------------------------------------------------

TColor TCustomqmTreeList::GetEditColor() {
    return GetVisibleHeaderCount() > 0 ? GetColumnColor(GetFocusedAbsoluteIndex()) : GetColor();
}

TFont* TCustomqmTreeList::GetEditFont() {
    const int header = GetFocusedAbsoluteIndex();
    return header >= 0 && IsColumnFontAssigned(header) ? GetColumnFont(header) : GetFont();
}

bool TCustomqmTreeList::IsEditColumnChanged() {
    // Both sides are visible indexes. With no remembered cell, -1, the column counts as unchanged.
    return editorColumn_ >= 0 && editorColumn_ != GetFocusedColumn();
}

bool TCustomqmTreeList::IsFlatLook() {
    return lookAndFeel_ == lfFlat;
}

bool TCustomqmTreeList::IsImmediateEditor() {
    return options_.Contains(tloImmediateEditor);
}

bool TCustomqmTreeList::IsShowButtonAlways() {
    return optionsEx_.Contains(tlxShowButtonAlways);
}

bool TCustomqmTreeList::IsHideFocusRect() {
    return options_.Contains(tloHideFocusRect);
}

bool TCustomqmTreeList::WantTabs() {
    // GetKeyState is negative while the key is down, so Ctrl+Tab is not claimed even with the tabs
    // option on.
    return options_.Contains(tloTabs) && GetKeyState(VK_CONTROL) >= 0;
}

int TCustomqmTreeList::GetEditBorderStyle() {
    return showGrid_ ? 0 : 1;
}

void TCustomqmTreeList::EditorFocusChanged() {
    InvalidateSelection();
}

TqmInplaceEdit* TCustomqmTreeList::CreateEditor() {
    return new TqmInplaceTextEdit(this);
}
