// The column control's sorted columns, header-click sorting and best fit. The nodes themselves
// are sorted by the core (qmTLSort.cpp); the column control's ApplySort hook decides when.
#include "platform/graphics/Canvas.h"
#include "platform/graphics/ImgList.h"
#include "treelist/qmTLControl.h"

#include <algorithm>

// --- Sorted columns ---------------------------------------------------------------------------

void TCustomqmTreeListControl::EndSorting() {
    // Surplus calls are ignored. Only the call that brings the count back to zero sorts: with the
    // count at 2, the first call leaves 1 and the second runs ApplySort.
    if (sortingLock_ == 0) return;
    if (--sortingLock_ == 0) ApplySort();
}

void TCustomqmTreeListControl::BeginSortUpdate() {
    BeginUpdate();
    // Each bracket remembers whether it began a sorting batch, since the multi-sort option may
    // change before the matching EndSortUpdate, which must undo what was really begun.
    sortUpdateLocks_.push_back(IsMultiSort());
    if (sortUpdateLocks_.back()) BeginSorting();
}

void TCustomqmTreeListControl::EndSortUpdate() {
    const bool sorting = !sortUpdateLocks_.empty() && sortUpdateLocks_.back();
    if (!sortUpdateLocks_.empty()) sortUpdateLocks_.pop_back();
    // Sorting ends while the update lock is still held, so the layout made by EndUpdate sees the
    // nodes in their final order.
    if (sorting) EndSorting();
    EndUpdate();
}

void TCustomqmTreeListControl::SortedColumnChanged(TqmTreeListColumn* column) {
    // A column already listed is not added again, so switching from csUp to csDown keeps its place
    // in the list. Columns set to csNone are not taken out here.
    if (column->GetSorted() != csNone && IndexOfSortedColumn(column) < 0) sortedColumns_.push_back(column);
}

bool TCustomqmTreeListControl::IsSortedColumnDown(int index) const {
    return index >= 0 && index < GetSortedColumnCount() && sortedColumns_[index]->GetSorted() == csDown;
}

int TCustomqmTreeListControl::GetSortedColumnIndex(int index) const {
    return index >= 0 && index < GetSortedColumnCount() ? sortedColumns_[index]->GetIndex() : -1;
}

bool TCustomqmTreeListControl::DoColumnSorting(TqmTreeListColumn* column) {
    bool allow = true;
    // The handler may veto the sort by clearing allow; with no handler the sort goes ahead.
    if (OnColumnSorting) OnColumnSorting(this, column, allow);
    return allow;
}

void TCustomqmTreeListControl::ChangeColumnSort(TqmTreeListColumn* column) {
    if (!DoColumnSorting(column)) return;
    // A Ctrl click takes the sort off. A plain click turns csNone or csDown into csUp, and csUp
    // into csDown.
    if (IsCtrlSortClick())
        column->SetSorted(csNone);
    else
        column->SetSorted(column->GetSorted() == csUp ? csDown : csUp);
}

// --- Best fit ---------------------------------------------------------------------------------

void TCustomqmTreeListControl::ApplyBestFit(TqmTreeListColumn* column) {
    TCanvas* canvas = GetCanvas();
    canvas->SetFont(GetFont());
    const int digit = canvas->TextWidth("0");
    const int firstVisibleBand = bands_->VisibleIndexToIndex(0);
    const auto fit = [&](TqmTreeListColumn* target) {
        // Only the first column of the first visible band carries the tree, so only there do
        // indents and images add to the text width.
        const bool treeIndent =
            IsShown(target) && target->GetBandIndex() == firstVisibleBand && target->GetColIndex() == 0;
        const int index = target->GetIndex();
        const bool standardRoot = GetShowRoot() && GetPaintStyle() == psStandard;
        const int imageWidth = GetImages() ? GetImages()->GetWidth() : 0;
        const int stateImageWidth = GetStateImages() ? GetStateImages()->GetWidth() : 0;
        int widest = target->GetTextWidth(canvas, target->GetCaption());
        // Every node, collapsed branches included.
        for (TqmTreeListNode* node = GetFirstNode(); node; node = node->GetNext()) {
            if (IsSingleTextNode(node)) continue;
            int width = target->GetTextWidth(canvas, GetNodeString(node, index));
            if (treeIndent) {
                // A node at level 2 with a standard root and an indent of 16 adds (2 + 1) * 16 =
                // 48.
                width += (node->GetLevel() + (standardRoot ? 1 : 0)) * GetLevelIndent();
                if (GetNodeStateIndex(node) != -1) width += stateImageWidth;
                // Either index reserves the image width, and both together still reserve it once.
                if (GetNodeImageIndex(node) != -1 || GetNodeSelectedIndex(node) != -1) width += imageWidth;
                width -= GetGroupIndentWidth();
            }
            widest = std::max(widest, width);
        }
        // With a widest text of 80 and a digit of 6 the column gets 92. A column that may not be
        // sized keeps its width.
        if (target->GetSizing()) target->SetWidth(widest + 2 * digit);
    };
    // A null column means every column, fitted inside one update bracket.
    if (column) {
        fit(column);
        return;
    }
    TqmTreeListUpdate update(this);
    for (TqmTreeListColumn* each : columns_)
        fit(each);
}

void TCustomqmTreeListControl::ApplyBandBestFit(int visibleBand) {
    TqmTreeListUpdate update(this);
    for (int row = 0; row < GetBandHeaderRowCount(visibleBand); ++row)
        for (int position = 0; position < GetBandRowHeaderCount(visibleBand, row); ++position)
            ApplyBestFit(GetColumn(GetHeaderAtPosition(visibleBand, row, position)));
}
