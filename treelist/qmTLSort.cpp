// Sorting the tree list's nodes, and the column control's sorted columns, header-click sorting
// and best fit. The sort is stable: nodes equal in every key keep their order, so the same
// data sorts the same way every time (an address order would differ from run to run).
#include "platform/graphics/Canvas.h"
#include "platform/graphics/GraphicsObjects.h"
#include "platform/graphics/ImgList.h"
#include "platform/rtl/Strings.h"
#include "treelist/qmTLControl.h"

#include <algorithm>
#include <numeric>

namespace {

// The screen cursor as an hourglass for the life of the scope (when asked for).
class THourGlass {
public:
    explicit THourGlass(bool show) : show_(show) {
        if (!show_) return;
        previous_ = Screen->GetCursor();
        Screen->SetCursor(crHourGlass);
    }
    ~THourGlass() {
        if (show_) Screen->SetCursor(previous_);
    }
    THourGlass(const THourGlass&) = delete;
    THourGlass& operator=(const THourGlass&) = delete;

private:
    bool show_;
    TCursor previous_ = crDefault;
};

struct TSortKey {
    int Header;
    bool Descending;
};

} // namespace

// --- The core's node sort ---------------------------------------------------------------------

void TCustomqmTreeList::SortNodes(int level, int header, bool descending) {
    THourGlass hourGlass(IsShowHourGlass());
    std::vector<TSortKey> keys;
    if (IsMultiSortEnabled(header) && GetSortedColumnCount() > 1) {
        for (int i = 0; i < GetSortedColumnCount(); ++i)
            keys.push_back({GetSortedColumnIndex(i), IsSortedColumnDown(i)});
    } else {
        keys.push_back({header, descending});
    }
    const bool ansiSort = GetOptionsEx().Contains(tlxAnsiSort);

    const auto sortList = [&](std::vector<TqmTreeListNode*>& list) {
        if (list.size() < 2) return;
        const std::size_t count = list.size();
        const std::size_t width = keys.size();
        // One row of key values per node, read once.
        std::vector<Variant> values(count * width);
        for (std::size_t n = 0; n < count; ++n)
            for (std::size_t k = 0; k < width; ++k)
                values[n * width + k] = GetSortValue(list[n], keys[k].Header);
        const auto compareKeys = [&](std::size_t a, std::size_t b) {
            for (std::size_t k = 0; k < width; ++k) {
                const Variant& left = values[a * width + k];
                const Variant& right = values[b * width + k];
                int result = ansiSort && left.VarType() == varString && right.VarType() == varString
                                 ? AnsiCompareStr(VarToStr(left), VarToStr(right))
                                 : VarCompare(left, right);
                if (result != 0) return keys[k].Descending ? -result : result;
            }
            return 0;
        };
        std::vector<std::size_t> order(count);
        std::iota(order.begin(), order.end(), std::size_t{0});
        if (OnCompare) {
            const bool negate = keys.front().Descending;
            std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
                int result = 0;
                OnCompare(this, list[a], list[b], result);
                return (negate ? -result : result) < 0;
            });
        } else {
            std::stable_sort(order.begin(), order.end(),
                             [&](std::size_t a, std::size_t b) { return compareKeys(a, b) < 0; });
        }
        std::vector<TqmTreeListNode*> sorted(count);
        for (std::size_t i = 0; i < count; ++i)
            sorted[i] = list[order[i]];
        list.swap(sorted);
    };

    // Walks the lists level by level: a list first, then the lists of its nodes' children.
    std::vector<std::vector<TqmTreeListNode*>*> lists{&roots_};
    for (int depth = 0; !lists.empty(); ++depth) {
        std::vector<std::vector<TqmTreeListNode*>*> next;
        for (auto* list : lists) {
            if (level == -1 || level == depth) sortList(*list);
            if (level != -1 && depth >= level) continue;
            for (TqmTreeListNode* node : *list)
                if (node->children_) next.push_back(node->children_.get());
        }
        lists.swap(next);
    }
    InvalidateMaps();
    if (!IsLocked()) {
        RefreshNodeList();
        Invalidate();
    }
}

// --- Sorted columns ---------------------------------------------------------------------------

void TCustomqmTreeListControl::EndSorting() {
    if (sortingLock_ == 0) return;
    if (--sortingLock_ == 0) ApplySort();
}

void TCustomqmTreeListControl::BeginSortUpdate() {
    BeginUpdate();
    if (IsMultiSort()) BeginSorting();
}

void TCustomqmTreeListControl::EndSortUpdate() {
    if (IsMultiSort()) EndSorting();
    EndUpdate();
}

void TCustomqmTreeListControl::SortedColumnChanged(TqmTreeListColumn* column) {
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
    if (OnColumnSorting) OnColumnSorting(this, column, allow);
    return allow;
}

void TCustomqmTreeListControl::ChangeColumnSort(TqmTreeListColumn* column) {
    if (!DoColumnSorting(column)) return;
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
                width += (node->GetLevel() + (standardRoot ? 1 : 0)) * GetLevelIndent();
                if (GetNodeStateIndex(node) != -1) width += stateImageWidth;
                if (GetNodeImageIndex(node) != -1 || GetNodeSelectedIndex(node) != -1) width += imageWidth;
                width -= GetGroupIndentWidth();
            }
            widest = std::max(widest, width);
        }
        if (target->GetSizing()) target->SetWidth(widest + 2 * digit);
    };
    if (column) {
        fit(column);
        return;
    }
    TqmTreeListUpdateScope update(this);
    for (TqmTreeListColumn* each : columns_)
        fit(each);
}

void TCustomqmTreeListControl::ApplyBandBestFit(int visibleBand) {
    TqmTreeListUpdateScope update(this);
    for (int row = 0; row < GetBandHeaderRowCount(visibleBand); ++row)
        for (int position = 0; position < GetBandRowHeaderCount(visibleBand, row); ++position)
            ApplyBestFit(GetColumn(GetHeaderAtPosition(visibleBand, row, position)));
}
