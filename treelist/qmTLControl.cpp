// The column tree list's columns, header layout, cell answers and editors. The header position
// cache is rebuilt with every node-list refresh and emptied with the view caches; while it is
// empty (inside an update, or being rebuilt) every answer scans the columns instead.
#include "treelist/qmTLControl.h"

#include "platform/classes/Properties.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/GraphicsObjects.h"
#include "platform/rtl/Strings.h"
#include "treelist/InplaceTextEdit.h"
#include "treelist/qmTLCustomize.h"

#include <algorithm>
#include <memory>
#include <set>

namespace {

// The table publishes these properties by name, and an entry without a setter, such as Bands, can
// only be read. Each maximum stands before its count, which matters where values are set in this
// order: the count setters clamp to the maximum in force, so a count of 3 set while the maximum is
// still 1 would be cut to 1.
const TPublished<TCustomqmTreeListControl> controlProperties{
    {"Bands", &TCustomqmTreeListControl::GetBands},
    {"BandMaxRowCount", &TCustomqmTreeListControl::GetBandMaxRowCount,
     &TCustomqmTreeListControl::SetBandMaxRowCount},
    {"BandRowCount", &TCustomqmTreeListControl::GetBandRowCount, &TCustomqmTreeListControl::SetBandRowCount},
    {"DefaultLayout", &TCustomqmTreeListControl::GetDefaultLayout,
     &TCustomqmTreeListControl::SetDefaultLayout},
    {"HeaderMinRowCount", &TCustomqmTreeListControl::GetHeaderMinRowCount,
     &TCustomqmTreeListControl::SetHeaderMinRowCount},
    {"HeaderPanelMaxRowCount", &TCustomqmTreeListControl::GetHeaderPanelMaxRowCount,
     &TCustomqmTreeListControl::SetHeaderPanelMaxRowCount},
    {"HeaderPanelRowCount", &TCustomqmTreeListControl::GetHeaderPanelRowCount,
     &TCustomqmTreeListControl::SetHeaderPanelRowCount},
};

} // namespace

TCustomqmTreeListControl::TCustomqmTreeListControl(TComponent* owner) : TCustomqmTreeList(owner) {
    // The first band joins before the collection knows its control, so it reports nothing.
    bands_ = std::make_unique<TqmTreeListBands>(nullptr);
    bands_->Add();
    // From here on the bands know their control, so later band changes can reach it.
    bands_->control_ = this;
}

TCustomqmTreeListControl::~TCustomqmTreeListControl() {
    // The destroying state is set first because RemoveColumn and BandsChanged test it: without it
    // each column taken out below would normalise rows and lay out a control that is half gone.
    // The columns go before the bands they refer to by index.
    Destroying();
    DestroyColumns();
    bands_.reset();
}

void TCustomqmTreeListControl::BeforeDestruction() {
    // The layout is stored while the control is whole; a failing store loses the layout only.
    try {
        // This runs before any destructor, while virtual calls still reach this class and the
        // columns and bands still exist.
        StoreLayout();
    } catch (...) {}
    TCustomqmTreeList::BeforeDestruction();
}

// --- Columns ----------------------------------------------------------------------------------

TqmTreeListColumn* TCustomqmTreeListControl::GetColumn(int index) const {
    return index >= 0 && index < GetColumnCount() ? columns_[index] : nullptr;
}

// The index counts visible columns only, and it is lowered only when a visible column is met. With
// A visible, B hidden and C visible, index 1 drops to 0 at A, skips B and returns C. A negative or
// too large index runs through to null.
TqmTreeListColumn* TCustomqmTreeListControl::GetVisibleColumn(int index) const {
    for (TqmTreeListColumn* column : columns_)
        if (column->GetVisible() && index-- == 0) return column;
    return nullptr;
}

TqmTreeListColumn* TCustomqmTreeListControl::ColumnByName(const std::string& name) const {
    for (TqmTreeListColumn* column : columns_)
        if (SameText(column->GetName(), name)) return column;
    return nullptr;
}

// This is the absolute index, hidden columns included, and the same number addresses the column's
// text in every node. A column that is not in the list gives -1.
int TCustomqmTreeListControl::IndexOfColumn(const TqmTreeListColumn* column) const {
    const auto found = std::find(columns_.begin(), columns_.end(), column);
    return found == columns_.end() ? -1 : static_cast<int>(found - columns_.begin());
}

// The new column belongs to the given owner, while the local pointer guards it until the end: if
// the class is wrong or joining the control throws, the half-made component is freed. The caller
// gets a column that is already named and attached.
TqmTreeListColumn* TCustomqmTreeListControl::CreateColumn(TComponentClass columnClass, TComponent* owner) {
    // A component of another class must not stay behind in the owner.
    std::unique_ptr<TComponent, TObjectFree> made(columnClass.Create(owner));
    auto* column = dynamic_cast<TqmTreeListColumn*>(made.get());
    if (!column) throw EInvalidqmTreeListOperation("Invalid column class " + columnClass.ClassName());
    // Numbering starts one past the present column count and climbs until the name is accepted. A
    // control named Tree with two columns tries TreeColumn3 first and, if that is refused,
    // TreeColumn4.
    for (int number = GetColumnCount() + 1;; ++number) {
        try {
            column->SetName(GetName() + "Column" + std::to_string(number));
            break;
        } catch (const Exception&) {
            // Taken: the next number.
        }
    }
    column->SetTreeList(this);
    // The guard lets go only after the column has joined; from here its owner is responsible for
    // it.
    made.release();
    return column;
}

// A new column goes to the end, so the indexes of the existing columns, and the node texts stored
// under them, stay valid. Null is passed on to say that the set of columns changed rather than one
// column.
void TCustomqmTreeListControl::AppendColumn(TqmTreeListColumn* column) {
    columns_.push_back(column);
    column->treeList_ = this;
    ColumnChanged(nullptr);
}

// This detaches the column without freeing it and leaves the node texts alone. The back pointer is
// cleared even when the column is not in the list, so a second call does no more than that. The
// sort list must drop the column too, or it would keep a pointer to a column that may soon be
// freed.
void TCustomqmTreeListControl::RemoveColumn(TqmTreeListColumn* column) {
    const int index = IndexOfColumn(column);
    column->treeList_ = nullptr;
    if (index < 0) return;
    columns_.erase(columns_.begin() + index);
    std::erase(sortedColumns_, column);
    if (!IsDestroying()) ColumnChanged(nullptr);
}

// For a column that leaves for good while the control lives on: its text is cut out of every node,
// so the texts of later columns move down together with their indexes. This has to come before
// RemoveColumn, after which the index can no longer be found.
void TCustomqmTreeListControl::ReleaseColumn(TqmTreeListColumn* column) {
    if (const int index = IndexOfColumn(column); index >= 0 && !IsDestroying())
        for (TqmTreeListNode* node = GetFirstNode(); node; node = node->GetNext())
            DeleteNodeColumnValue(node, index);
    RemoveColumn(column);
}

// The columns go from the back, and each is taken out of the list before it is freed, so the list
// never holds a dead pointer and the loop gets shorter with every turn. Node texts are not
// touched.
void TCustomqmTreeListControl::DestroyColumns() {
    while (!columns_.empty()) {
        TqmTreeListColumn* column = columns_.back();
        RemoveColumn(column);
        column->Free();
    }
}

// Replaces all columns with copies of the source's. The source must be a different control,
// because its columns are read after this control's own have been destroyed.
void TCustomqmTreeListControl::AssignColumns(TCustomqmTreeListControl* source) {
    TqmTreeListUpdate update(this);
    // The owner has to be read before the columns are destroyed, so that the copies belong to the
    // same component as the old columns did. Without old columns the control itself becomes the
    // owner.
    TComponent* owner = columns_.empty() ? this : columns_.front()->GetOwner();
    DestroyColumns();
    for (TqmTreeListColumn* sourceColumn : source->columns_) {
        // A source class that cannot be found by name falls back to the plain column class, so the
        // column is still copied.
        const TComponentClass columnClass = GetComponentClass(sourceColumn->ClassName());
        TqmTreeListColumn* column =
            CreateColumn(columnClass ? columnClass : TComponentClass::Of<TqmTreeListColumn>(), owner);
        column->Assign(sourceColumn);
        // CreateColumn has given a numbered name; the source's name replaces it once the other
        // settings are copied.
        column->SetName(sourceColumn->GetName());
    }
}

// Widths that were never set explicitly go back to the column's default. The field is written
// directly, so no column reports a change, and the caller has to see to the layout.
void TCustomqmTreeListControl::ApplyDefaultColumnWidths() {
    for (TqmTreeListColumn* column : columns_)
        if (!column->GetAssigned().Contains(caWidth)) column->width_ = column->GetDefaultWidth();
}

// This is the column's place in the sort sequence, where 0 is the first sort key; -1 means the
// column is not sorted by.
int TCustomqmTreeListControl::IndexOfSortedColumn(const TqmTreeListColumn* column) const {
    const auto found = std::find(sortedColumns_.begin(), sortedColumns_.end(), column);
    return found == sortedColumns_.end() ? -1 : static_cast<int>(found - sortedColumns_.begin());
}

void TCustomqmTreeListControl::GetChildren(const std::function<void(TComponent*)>& proc, TComponent* root) {
    // The loop runs over a copy of the list, so the callback may add or remove columns without
    // upsetting it. Only columns owned by the root are passed on; a column with another owner is
    // left to that owner.
    for (TqmTreeListColumn* column : std::vector<TqmTreeListColumn*>(columns_))
        if (column->GetOwner() == root) proc(column);
}

void TCustomqmTreeListControl::SetChildOrder(TComponent* child, int order) {
    if (auto* column = dynamic_cast<TqmTreeListColumn*>(child); column && IndexOfColumn(column) >= 0)
        column->SetIndex(order);
}

void TCustomqmTreeListControl::SetParent(TWinControl* parent) {
    TCustomqmTreeList::SetParent(parent);
    if (!parent) return;
    // The name is kept when the parent is taken away: a null parent has returned above, so the
    // last form's name can still be read afterwards.
    if (TCustomForm* form = GetParentForm(this)) parentFormName_ = form->GetName();
}

// Once the base class has ended the loading state, this makes up for what ColumnChanged and
// NormalizeHeaderRows skipped while the properties were being read. The stored layout is restored
// last, on top of columns whose rows and sort sequence are already in order.
void TCustomqmTreeListControl::Loaded() {
    TCustomqmTreeList::Loaded();
    NormalizeHeaderRows();
    sortedColumns_.clear();
    for (TqmTreeListColumn* column : columns_)
        if (column->GetSorted() != csNone) sortedColumns_.push_back(column);
    // The sequence follows the sort order stored with each column, and equal orders keep the
    // column order. With A at 1, B at 0 and C at 1 the result is B, A, C.
    std::stable_sort(sortedColumns_.begin(), sortedColumns_.end(),
                     [](auto* a, auto* b) { return a->GetStoredSortedOrder() < b->GetStoredSortedOrder(); });
    RestoreLayout();
}

void TCustomqmTreeListControl::FontChanged() {
    TqmTreeListUpdate update(this);
    // Only columns without a font of their own follow the control's font; an assigned font stays.
    // The update gathers their changes into one layout.
    for (TqmTreeListColumn* column : columns_)
        if (!column->GetAssigned().Contains(caFont)) column->TakeControlFont();
    TCustomqmTreeList::FontChanged();
}

// --- Header panel -----------------------------------------------------------------------------

void TCustomqmTreeListControl::SetBandMaxRowCount(int value) {
    // The maximum is at least 1, and passing the present count through its setter brings it under
    // the new limit: a count of 5 with a new maximum of 3 becomes 3, while a count of 2 stays and
    // causes no layout.
    bandMaxRowCount_ = std::max(value, 1);
    SetBandRowCount(bandRowCount_);
}

void TCustomqmTreeListControl::SetBandRowCount(int value) {
    value = std::clamp(value, 1, bandMaxRowCount_);
    if (value == bandRowCount_) return;
    bandRowCount_ = value;
    BandsChanged();
}

void TCustomqmTreeListControl::SetHeaderMinRowCount(int value) {
    value = std::max(value, 1);
    if (value == headerMinRowCount_) return;
    headerMinRowCount_ = value;
    HeaderPanelChanged();
}

void TCustomqmTreeListControl::SetHeaderPanelMaxRowCount(int value) {
    headerPanelMaxRowCount_ = std::max(value, 1);
    SetHeaderPanelRowCount(headerPanelRowCount_);
}

// The value is clamped first, so a request beyond the maximum ends at the maximum and does nothing
// if the count is already there. The rows must be normalised after the new count is stored, since
// that step clamps each column to it.
void TCustomqmTreeListControl::SetHeaderPanelRowCount(int value) {
    value = std::clamp(value, 1, headerPanelMaxRowCount_);
    if (value == headerPanelRowCount_) return;
    // A count set from outside ends the automatic height, which would otherwise overrule it at the
    // next change. AdjustHeaderPanelRowCount raises adjusting_ to keep the option on while it sets
    // the count itself.
    if (!adjusting_) ClearAutoHeaderPanelHeight();
    headerPanelRowCount_ = value;
    // The default layout has a single header row, so more rows mean it no longer applies.
    if (value > 1) defaultLayout_ = false;
    NormalizeHeaderRows();
    HeaderPanelChanged();
}

void TCustomqmTreeListControl::ClearAutoHeaderPanelHeight() {
    SetOptionsEx(GetOptionsEx() - tlxAutoHeaderPanelHeight);
}

// Fits the panel to the highest stored row among the shown columns: stored rows 0 and 2 give a
// count of 3, still limited by the maximum. The stored row is used because the row in effect has
// been clamped to the present count and could never ask for more. With no shown column the count
// stays as it is.
void TCustomqmTreeListControl::AdjustHeaderPanelRowCount() {
    int highest = -1;
    for (const TqmTreeListColumn* column : columns_)
        if (IsShown(column)) highest = std::max(highest, column->GetStoredRowIndex());
    if (highest < 0) return;
    TRestore<bool> adjusting(adjusting_, true);
    SetHeaderPanelRowCount(highest + 1);
}

// Switching the flag off leaves bands and columns where they are. Switching it on rearranges them
// at once, except while loading, when only the flag is kept because columns and bands may still be
// on their way.
void TCustomqmTreeListControl::SetDefaultLayout(bool value) {
    if (value == defaultLayout_) return;
    defaultLayout_ = value;
    if (value && !IsLoading()) ApplyDefaultLayout();
}

// Brings the control back to one visible band, one header row and every column in band 0. The
// update around it holds the layout back until all of these agree.
void TCustomqmTreeListControl::ApplyDefaultLayout() {
    TqmTreeListUpdate update(this);
    SetShowBands(false);
    SetHeaderPanelRowCount(1);
    {
        TCollectionUpdate bands(bands_.get());
        while (bands_->GetCount() > 1)
            bands_->Delete(bands_->GetCount() - 1);
        // Band 0 has to exist and be visible, because the columns are all put there below.
        if (bands_->GetCount() == 0) bands_->Add();
        bands_->GetItem(0)->SetVisible(true);
    }
    for (TqmTreeListColumn* column : columns_)
        column->SetBandIndex(0);
    // The flag is set again at the end, so it holds after a direct call too, whatever the steps
    // above did to it.
    defaultLayout_ = true;
}

void TCustomqmTreeListControl::BandsChanged() {
    if (IsDestroying()) return;
    if (!GetOptionsEx().Contains(tlxAutoHeaderPanelHeight)) {
        LayoutChanged();
        return;
    }
    // With automatic height the row count is worked out first. The enclosing update brings the
    // layout when it ends, even if the count turns out unchanged and its setter returns early.
    TqmTreeListUpdate update(this);
    AdjustHeaderPanelRowCount();
}

// The meeting point for column changes: a given column has changed itself, while null means that
// columns were added or removed. While loading or being destroyed nothing is done; Loaded catches
// up later in the first case.
void TCustomqmTreeListControl::ColumnChanged(TqmTreeListColumn* column) {
    if (IsLoading() || IsDestroying()) return;
    // A column whose width was never set takes its default afresh, as the change may have altered
    // that default.
    if (column && !column->GetAssigned().Contains(caWidth)) column->width_ = column->GetDefaultWidth();
    headerWidths_.clear();
    // Normalising moves columns to close empty rows, so it waits while the lock count is not zero
    // and the rows stay exactly as they were set.
    if (storageLoadLock_ == 0) NormalizeHeaderRows();
    LayoutChanged();
}

// Shown means that the column is visible and stands in an existing, visible band. The band is
// looked up directly and not through the header caches, so the answer also holds while those are
// being rebuilt.
bool TCustomqmTreeListControl::IsShown(const TqmTreeListColumn* column) const {
    if (!column->GetVisible() || column->GetBandIndex() < 0) return false;
    const TqmTreeListBand* band = AbsoluteBand(column->GetBandIndex());
    return band && band->GetVisible();
}

TqmTreeListBand* TCustomqmTreeListControl::AbsoluteBand(int band) const {
    return band >= 0 && band < bands_->GetCount() ? bands_->GetItem(band) : nullptr;
}

// Brings the columns' rows into a state the layout can rely on: within the panel, without gaps in
// visible bands, and within the rows each band uses. The caches go first because the rows they
// describe are about to change. Outside an update the node list refresh at the end rebuilds them;
// inside one they stay empty.
void TCustomqmTreeListControl::NormalizeHeaderRows() {
    // While loading, columns may not all be read yet: Loaded normalises once at the end.
    if (IsLoading()) return;
    ClearHeaderCaches();
    const int rows = headerPanelRowCount_;
    // Only the row in effect is clamped here. The stored row keeps the wish, so
    // AdjustHeaderPanelRowCount can still find it and enlarge the panel.
    for (TqmTreeListColumn* column : columns_)
        column->ownRowIndex_ = std::clamp(column->ownRowIndex_, 0, rows - 1);
    const auto setRow = [](TqmTreeListColumn* column, int row) {
        column->ownRowIndex_ = row;
        column->storedRowIndex_ = row;
    };
    // Empty rows close up, from the highest used row down.
    for (int visibleBand = 0; visibleBand < bands_->GetVisibleCount(); ++visibleBand) {
        const int band = bands_->VisibleIndexToIndex(visibleBand);
        int highest = -1;
        for (const TqmTreeListColumn* column : columns_)
            if (column->GetVisible() && column->GetBandIndex() == band)
                highest = std::max(highest, column->GetRowIndex());
        // Going down from the top, each empty row pulls everything above it one row lower. With
        // columns in rows 0, 2 and 3, row 2 is filled, row 1 is empty and turns 2 and 3 into 1 and
        // 2, and row 0 is filled, which leaves rows 0, 1 and 2.
        for (int row = highest - 1; row >= 0; --row) {
            if (!RowColumns(band, row).empty()) continue;
            for (TqmTreeListColumn* column : columns_)
                if (column->GetVisible() && column->GetBandIndex() == band && column->GetRowIndex() > row)
                    setRow(column, column->GetRowIndex() - 1);
        }
    }
    // Every column stays within the rows its band uses.
    for (int band = 0; band < bands_->GetCount(); ++band) {
        // Hidden columns take no part in the count but are held to it as well: in a band that uses
        // two rows, a hidden column in row 3 moves to row 1. A band without visible columns puts
        // all its columns in row 0.
        const int used = CountBandRows(band);
        for (TqmTreeListColumn* column : columns_)
            if (column->GetBandIndex() == band && column->GetRowIndex() >= used)
                setRow(column, std::max(used - 1, 0));
    }
    // Setting the count calls this method again. The adjusting_ test stops the inner call from
    // adjusting once more, so the recursion ends after one step.
    if (GetOptionsEx().Contains(tlxAutoHeaderPanelHeight) && !adjusting_) AdjustHeaderPanelRowCount();
    if (!IsLocked()) RefreshNodeList();
}

// The scan behind the cached answers: the visible columns of one absolute band and row, in column
// order, which is also their order from position 0 upward. Whether the band itself is visible is
// not asked. A negative band or row gives an empty list.
std::vector<TqmTreeListColumn*> TCustomqmTreeListControl::RowColumns(int band, int row) const {
    std::vector<TqmTreeListColumn*> result;
    if (band < 0 || row < 0) return result;
    for (TqmTreeListColumn* column : columns_)
        if (column->GetVisible() && column->GetBandIndex() == band && column->GetRowIndex() == row)
            result.push_back(column);
    return result;
}

int TCustomqmTreeListControl::CountBandRows(int band) const {
    if (band < 0) return 0;
    // A set counts each row once: visible columns in rows 0, 0 and 2 make two rows, not three.
    std::set<int> rows;
    for (const TqmTreeListColumn* column : columns_)
        if (column->GetVisible() && column->GetBandIndex() == band) rows.insert(column->GetRowIndex());
    return static_cast<int>(rows.size());
}

void TCustomqmTreeListControl::ClearViewInfo() {
    TCustomqmTreeList::ClearViewInfo();
    ClearHeaderCaches();
}

void TCustomqmTreeListControl::ClearHeaderCaches() {
    // Inside an update only the header caches go: the core's view caches (row heights of every
    // node) are cleared once, by the relayout when the update ends.
    if (!IsLocked()) TCustomqmTreeList::ClearViewInfo();
    // Empty caches are a valid state: until the next RefreshNodeList the answers come from
    // scanning the columns, slower but current.
    visibleBands_.clear();
    bandVisibleIndexes_.clear();
    positions_.clear();
    headerWidths_.clear();
}

void TCustomqmTreeListControl::ClearRowHeightCache() {
    TCustomqmTreeList::ClearRowHeightCache();
    // Display widths are dropped along with the row heights and worked out anew at the next
    // request.
    headerWidths_.clear();
}

// Fills the display widths of all shown headers in one pass and notes the client width they belong
// to; headers that are not shown keep 0. The filling flag sends any call that comes back into
// GetHeaderDisplayWidth to the base class, so no half-filled list is read and the filling does not
// start again.
void TCustomqmTreeListControl::CalcHeaderWidths() const {
    TRestore<bool> filling(widthsFilling_, true);
    headerWidthsClient_ = GetClientWidth();
    headerWidths_.assign(columns_.size(), 0);
    for (int header = 0; header < GetColumnCount(); ++header)
        if (IsShown(columns_[header]))
            headerWidths_[header] = TCustomqmTreeList::GetHeaderDisplayWidth(header);
}

int TCustomqmTreeListControl::GetHeaderDisplayWidth(int header) const {
    // A scroll bar coming or going changes the room without a resize.
    if (!widthsFilling_ && GetClientWidth() != headerWidthsClient_) headerWidths_.clear();
    // The list is filled on first demand, but not inside an update, where columns may still
    // change. Then, and for an index outside the list, the base class works out the single width
    // below.
    if (headerWidths_.empty() && !IsLocked() && !widthsFilling_) CalcHeaderWidths();
    if (!widthsFilling_ && header >= 0 && header < static_cast<int>(headerWidths_.size()))
        return headerWidths_[header];
    return TCustomqmTreeList::GetHeaderDisplayWidth(header);
}

void TCustomqmTreeListControl::RefreshNodeList() {
    // The base class refreshes its list first, and the header positions are rebuilt right after
    // it, so the two are renewed together.
    TCustomqmTreeList::RefreshNodeList();
    BuildHeaderLayout();
}

// Builds both band maps and then, for each visible band and row, the list of column indexes. The
// band maps must be complete first because the second pass places columns through them. The
// building flags mark each part as unfinished while it is being filled.
void TCustomqmTreeListControl::BuildHeaderLayout() {
    headerWidths_.clear();
    {
        TRestore<bool> building(bandMapsBuilding_, true);
        visibleBands_.clear();
        bandVisibleIndexes_.assign(bands_->GetCount(), -1);
        for (int band = 0; band < bands_->GetCount(); ++band) {
            if (!bands_->GetItem(band)->GetVisible()) continue;
            // The two maps are inverses of each other. With three bands of which the middle one is
            // hidden, visibleBands_ holds 0 and 2, and bandVisibleIndexes_ holds 0, -1 and 1.
            bandVisibleIndexes_[band] = static_cast<int>(visibleBands_.size());
            visibleBands_.push_back(band);
        }
    }
    TRestore<bool> building(positionsBuilding_, true);
    positions_.assign(visibleBands_.size(), {});
    for (int index = 0; index < GetColumnCount(); ++index) {
        const TqmTreeListColumn* column = columns_[index];
        // This test also protects the lookup below: a shown column has an existing, visible band,
        // so its entry in the map is never -1.
        if (!IsShown(column)) continue;
        auto& bandRows = positions_[bandVisibleIndexes_[column->GetBandIndex()]];
        const int row = column->GetRowIndex();
        // The rows grow as needed, so a row that is skipped stays behind as an empty list.
        // GetBandHeaderRowCount leaves such rows out, and its result agrees with CountBandRows.
        if (static_cast<int>(bandRows.size()) <= row) bandRows.resize(row + 1);
        bandRows[row].push_back(index);
    }
}

int TCustomqmTreeListControl::GetBandHeaderRowCount(int visibleBand) const {
    if (CacheReady()) {
        if (visibleBand < 0 || visibleBand >= static_cast<int>(positions_.size())) return 0;
        const auto& rows = positions_[visibleBand];
        return static_cast<int>(
            std::count_if(rows.begin(), rows.end(), [](auto& row) { return !row.empty(); }));
    }
    return CountBandRows(bands_->VisibleIndexToIndex(visibleBand));
}

int TCustomqmTreeListControl::GetBandRowHeaderCount(int visibleBand, int row) const {
    if (CacheReady()) {
        // The cache is indexed by visible band, the scan by absolute band, hence the conversion in
        // the other branch. Both give 0 for a band or row that does not exist.
        if (visibleBand < 0 || visibleBand >= static_cast<int>(positions_.size()) || row < 0) return 0;
        const auto& rows = positions_[visibleBand];
        return row < static_cast<int>(rows.size()) ? static_cast<int>(rows[row].size()) : 0;
    }
    return static_cast<int>(RowColumns(bands_->VisibleIndexToIndex(visibleBand), row).size());
}

// Turns a place in the header into an absolute column index, or -1 where no header stands. If a
// row holds columns 4 and 7, position 1 gives 7. The scan returns the same number through the
// column's own index.
int TCustomqmTreeListControl::GetHeaderAtPosition(int visibleBand, int row, int position) const {
    if (CacheReady()) {
        if (visibleBand < 0 || visibleBand >= static_cast<int>(positions_.size()) || row < 0 || position < 0)
            return -1;
        const auto& rows = positions_[visibleBand];
        if (row >= static_cast<int>(rows.size()) || position >= static_cast<int>(rows[row].size())) return -1;
        return rows[row][position];
    }
    const auto columns = RowColumns(bands_->VisibleIndexToIndex(visibleBand), row);
    return position >= 0 && position < static_cast<int>(columns.size()) ? columns[position]->GetIndex() : -1;
}

// --- Nodes ------------------------------------------------------------------------------------

void TCustomqmTreeListControl::MoveColumnValues(int fromIndex, int toIndex) {
    // Node texts are stored by column index, so when a column changes its index the text in every
    // node has to make the same move, or the cells would show another column's text.
    for (TqmTreeListNode* node = GetFirstNode(); node; node = node->GetNext())
        MoveNodeColumnValue(node, fromIndex, toIndex);
}

void TCustomqmTreeListControl::MoveNodeColumnValue(TqmTreeListNode* node, int fromIndex, int toIndex) {
    TextNode(node)->Strings.Move(static_cast<size_t>(fromIndex), static_cast<size_t>(toIndex));
}

void TCustomqmTreeListControl::DeleteNodeColumnValue(TqmTreeListNode* node, int column) {
    if (column >= 0) TextNode(node)->Strings.Delete(column);
}

int TCustomqmTreeListControl::GetNodeImageIndex(TqmTreeListNode* node) {
    int index = TextNode(node)->ImageIndex;
    // The stored index is only the proposal; the event may replace it, and the stored value stays
    // unchanged. The selected and state images work the same way.
    if (OnGetImageIndex) OnGetImageIndex(this, node, index);
    return index;
}

int TCustomqmTreeListControl::GetNodeSelectedIndex(TqmTreeListNode* node) {
    int index = TextNode(node)->SelectedIndex;
    if (OnGetSelectedIndex) OnGetSelectedIndex(this, node, index);
    return index;
}

int TCustomqmTreeListControl::GetNodeStateIndex(TqmTreeListNode* node) {
    int index = TextNode(node)->StateIndex;
    if (OnGetStateIndex) OnGetStateIndex(this, node, index);
    return index;
}

void TCustomqmTreeListControl::SetNodeImage(TqmTreeListNode* node, int TqmTreeListTextNode::*field, int value,
                                            int current) {
    // The comparison is with what the getter answers, including any change the event made. A value
    // equal to that is neither stored nor repainted.
    if (value == current) return;
    TextNode(node)->*field = value;
    InvalidateNode(node, false);
}

void TCustomqmTreeListControl::SetNodeImageIndex(TqmTreeListNode* node, int value) {
    SetNodeImage(node, &TqmTreeListTextNode::ImageIndex, value, GetNodeImageIndex(node));
}

void TCustomqmTreeListControl::SetNodeSelectedIndex(TqmTreeListNode* node, int value) {
    SetNodeImage(node, &TqmTreeListTextNode::SelectedIndex, value, GetNodeSelectedIndex(node));
}

void TCustomqmTreeListControl::SetNodeStateIndex(TqmTreeListNode* node, int value) {
    SetNodeImage(node, &TqmTreeListTextNode::StateIndex, value, GetNodeStateIndex(node));
}

std::string TCustomqmTreeListControl::GetNodeString(TqmTreeListNode* node, int column) {
    return column >= 0 ? std::string(TextNode(node)->Strings.Get(column)) : std::string();
}

// This stores the text without repainting, whereas SetNodeVariant repaints the node too. A
// negative column is ignored.
void TCustomqmTreeListControl::SetNodeString(TqmTreeListNode* node, int column, const std::string& text) {
    if (column >= 0) TextNode(node)->Strings.Set(column, text);
}

void TCustomqmTreeListControl::SetNodeVariant(TqmTreeListNode* node, int column, const Variant& value) {
    SetNodeString(node, column, VarToStr(value));
    // Inside an update the repaint is left to the update's end.
    if (!IsLocked()) InvalidateNode(node, false);
}

// --- Band answers -----------------------------------------------------------------------------

std::string TCustomqmTreeListControl::GetBandCaption(int band) const {
    // Methods with Visible in their name count visible bands only; this one and its like take the
    // absolute index. Either kind answers for a missing band with a neutral value: an empty
    // caption, width 0 or centred text.
    const TqmTreeListBand* item = AbsoluteBand(band);
    return item ? item->GetCaption() : std::string();
}

std::string TCustomqmTreeListControl::GetVisibleBandCaption(int visibleBand) const {
    const TqmTreeListBand* band = bands_->GetVisibleItem(visibleBand);
    return band ? band->GetCaption() : std::string();
}

TAlignment TCustomqmTreeListControl::GetVisibleBandAlignment(int visibleBand) const {
    const TqmTreeListBand* band = bands_->GetVisibleItem(visibleBand);
    return band ? band->GetAlignment() : taCenter;
}

int TCustomqmTreeListControl::GetVisibleBandWidth(int visibleBand) const {
    const TqmTreeListBand* band = bands_->GetVisibleItem(visibleBand);
    return band ? band->GetWidth() : 0;
}

int TCustomqmTreeListControl::GetBandWidth(int band) const {
    const TqmTreeListBand* item = AbsoluteBand(band);
    return item ? item->GetWidth() : 0;
}

TAlignment TCustomqmTreeListControl::GetBandAlignment(int band) const {
    const TqmTreeListBand* item = AbsoluteBand(band);
    return item ? item->GetAlignment() : taCenter;
}

void TCustomqmTreeListControl::SetBandWidth(int visibleBand, int width) {
    if (TqmTreeListBand* band = bands_->GetVisibleItem(visibleBand)) band->SetWidth(width);
}

int TCustomqmTreeListControl::GetVisibleBandMinWidth(int visibleBand) const {
    const TqmTreeListBand* band = bands_->GetVisibleItem(visibleBand);
    return band ? band->GetMinWidth() : 0;
}

bool TCustomqmTreeListControl::CanBandSizing(int visibleBand) const {
    const TqmTreeListBand* band = bands_->GetVisibleItem(visibleBand);
    // The base class has to agree and the band must permit sizing; neither alone is enough.
    return TCustomqmTreeList::CanBandSizing(visibleBand) && band && band->GetSizing();
}

bool TCustomqmTreeListControl::GetBandOnlyOwnColumns(int band) const {
    const TqmTreeListBand* item = AbsoluteBand(band);
    return item && item->GetOnlyOwnColumns();
}

int TCustomqmTreeListControl::GetFixedLeftBandIndex() const {
    // Only the first visible band can count as the left fixed band, so the answer is 0 or -1, as a
    // visible index. The right one is likewise sought only in last place.
    const TqmTreeListBand* band = bands_->GetVisibleItem(0);
    return band && band->GetFixed() == bfLeft ? 0 : -1;
}

int TCustomqmTreeListControl::GetFixedRightBandIndex() const {
    const int last = bands_->GetVisibleCount() - 1;
    const TqmTreeListBand* band = bands_->GetVisibleItem(last);
    return band && band->GetFixed() == bfRight ? last : -1;
}

void TCustomqmTreeListControl::ScaleBandWidths(int numerator, int denominator) {
    TqmTreeListUpdate update(this);
    for (int i = 0; i < bands_->GetCount(); ++i) {
        TqmTreeListBand* band = bands_->GetItem(i);
        // MulDiv rounds to the nearest whole number: a width of 101 scaled by 3 to 2 becomes 152,
        // not 151.
        if (!band->GetVisible() && band->GetSizing())
            band->SetWidth(MulDiv(band->GetWidth(), numerator, denominator));
    }
}

void TCustomqmTreeListControl::ScaleBandHeaderWidths(int visibleBand, int numerator, int denominator) {
    TqmTreeListUpdate update(this);
    const int band = bands_->VisibleIndexToIndex(visibleBand);
    for (TqmTreeListColumn* column : columns_)
        if (column->GetBandIndex() == band && !column->GetVisible() && column->GetSizing())
            column->SetWidth(MulDiv(column->GetWidth(), numerator, denominator));
}

// --- Header answers ---------------------------------------------------------------------------

int TCustomqmTreeListControl::GetHeaderBandIndex(int header) const {
    const TqmTreeListColumn* column = GetColumn(header);
    // The answer is a visible band index, not the absolute one the column stores, and a hidden
    // column gives -1.
    return column && column->GetVisible() ? bands_->IndexToVisibleIndex(column->GetBandIndex()) : -1;
}

int TCustomqmTreeListControl::GetHeaderRowIndex(int header) const {
    const TqmTreeListColumn* column = GetColumn(header);
    return column ? column->GetRowIndex() : -1;
}

int TCustomqmTreeListControl::GetHeaderColIndex(int header) const {
    const TqmTreeListColumn* column = GetColumn(header);
    return column ? column->GetColIndex() : -1;
}

TAlignment TCustomqmTreeListControl::GetHeaderAlignment(int header) const {
    const TqmTreeListColumn* column = GetColumn(header);
    return column ? column->GetHeaderAlignment() : taLeftJustify;
}

std::string TCustomqmTreeListControl::GetHeaderCaption(int header) const {
    const TqmTreeListColumn* column = GetColumn(header);
    // A column may suppress its caption in the header; GetHeaderFullCaption still returns it for
    // places that need the name.
    return column && !column->GetDisableCaption() ? column->GetCaption() : std::string();
}

std::string TCustomqmTreeListControl::GetHeaderFullCaption(int header) const {
    const TqmTreeListColumn* column = GetColumn(header);
    return column ? column->GetCaption() : std::string();
}

int TCustomqmTreeListControl::GetHeaderWidth(int header) const {
    const TqmTreeListColumn* column = GetColumn(header);
    return column ? column->GetWidth() : 0;
}

// Sets the width without reporting a change, so the caller looks after the repaint. A width below
// the column's minimum is raised to it: 5 with a minimum of 20 gives 20. A column that may not be
// sized is left alone.
void TCustomqmTreeListControl::SetHeaderWidth(int header, int width) {
    TqmTreeListColumn* column = GetColumn(header);
    if (!column || !column->GetSizing()) return;
    column->width_ = std::max(width, column->GetMinWidth());
    // Marking the width as assigned keeps ColumnChanged and ApplyDefaultColumnWidths from putting
    // the default back over it.
    column->assigned_ += caWidth;
    // No notification, but the widths on screen are no longer known.
    headerWidths_.clear();
}

int TCustomqmTreeListControl::GetHeaderMinWidth(int header) const {
    const TqmTreeListColumn* column = GetColumn(header);
    if (!column) return 0;
    // A column that may not be sized cannot shrink, so its present width is its minimum.
    return column->GetSizing() ? column->GetMinWidth() : column->GetWidth();
}

bool TCustomqmTreeListControl::IsHeaderSizable(int header) const {
    const TqmTreeListColumn* column = GetColumn(header);
    return TCustomqmTreeList::IsHeaderSizable(header) && column && column->GetSizing();
}

int TCustomqmTreeListControl::GetHeaderMaxLineCount(int header) const {
    const TqmTreeListColumn* column = GetColumn(header);
    return column ? column->GetHeaderMaxLineCount() : 1;
}

TqmTreeListColumnSort TCustomqmTreeListControl::GetHeaderSorted(int header) const {
    TqmTreeListColumn* column = GetColumn(header);
    if (!column) return csNone;
    TqmTreeListColumnSort sorted = column->GetSorted();
    // The hook works on a local copy: it can change what the header shows, but not how the column
    // is sorted.
    if (HeaderSortHook) HeaderSortHook(column, sorted);
    return sorted;
}

bool TCustomqmTreeListControl::GetHeaderTabStop(int header) const {
    const TqmTreeListColumn* column = GetColumn(header);
    return column && column->GetTabStop();
}

bool TCustomqmTreeListControl::HasHeaderGlyph(int header) const {
    const TqmTreeListColumn* column = GetColumn(header);
    return column && column->HasHeaderGlyph();
}

TBitmap* TCustomqmTreeListControl::GetHeaderGlyph(int header) const {
    TqmTreeListColumn* column = GetColumn(header);
    return column && column->HasHeaderGlyph() ? column->GetHeaderGlyph() : nullptr;
}

TColor TCustomqmTreeListControl::GetColumnColor(int header) const {
    const TqmTreeListColumn* column = GetColumn(header);
    return column ? column->GetColor() : GetColor();
}

TFont* TCustomqmTreeListControl::GetColumnFont(int header) const {
    TqmTreeListColumn* column = GetColumn(header);
    return column ? column->GetFont() : GetFont();
}

bool TCustomqmTreeListControl::IsColumnFontAssigned(int header) const {
    const TqmTreeListColumn* column = GetColumn(header);
    return column && column->GetAssigned().Contains(caFont);
}

bool TCustomqmTreeListControl::IsColumnMultiLine(int header) const {
    const TqmTreeListColumn* column = GetColumn(header);
    return column && column->IsMultiLine();
}

int TCustomqmTreeListControl::GetColumnLineHeight(TCanvas* canvas, int header) {
    const TqmTreeListColumn* column = GetColumn(header);
    return std::max(TCustomqmTreeList::GetColumnLineHeight(canvas, header),
                    column ? column->GetMinRowHeight() : 0);
}

TAlignment TCustomqmTreeListControl::GetCellAlignment(TqmTreeListNode* node, int header) const {
    const TqmTreeListColumn* column = GetColumn(header);
    return column ? column->GetAlignment() : taLeftJustify;
}

// The event is asked first and may settle the matter by setting done. Otherwise only a column with
// its own font is measured here, since its lines differ from the control's. False tells the caller
// that the line count and height were not settled here.
bool TCustomqmTreeListControl::DoCalcRowLineHeight(TqmTreeListNode* node, int header, int& lineCount,
                                                   int& lineHeight) {
    TqmTreeListColumn* column = GetColumn(header);
    const std::string text = GetCellText(node, header);
    const int width = GetHeaderDisplayWidth(header);
    bool done = false;
    if (OnCalcRowLineHeight)
        OnCalcRowLineHeight(this, node, column, text, width, GetTextHeight(), GetMaxRowLineCount(), false,
                            GetShowGrid(), lineCount, lineHeight, done);
    if (done || !column || !column->GetAssigned().Contains(caFont)) return done;
    int height = 0;
    lineCount =
        CalcTextLineCount(text, width, lineHeight, height, 0, false, column->GetFont(), GetMaxRowLineCount());
    return true;
}

bool TCustomqmTreeListControl::IsExistFooterCell(int header) const {
    // Without a handler no footer cell exists; each one has to be granted by the event.
    bool exist = false;
    if (OnIsExistFooterCell)
        OnIsExistFooterCell(const_cast<TCustomqmTreeListControl*>(this), GetColumn(header), exist);
    return exist;
}

bool TCustomqmTreeListControl::IsBandHeaderWidth() const {
    return defaultLayout_ || TCustomqmTreeList::IsBandHeaderWidth();
}

// --- Editing ----------------------------------------------------------------------------------

TqmTreeListColumn* TCustomqmTreeListControl::FocusedColumn() const {
    // The focused column is found by its absolute index. If nothing is focused or the index is out
    // of range the result is null, and the methods below test for that.
    return GetColumn(const_cast<TCustomqmTreeListControl*>(this)->GetFocusedAbsoluteIndex());
}

bool TCustomqmTreeListControl::IsShowButtonAlways(int x, int y, bool sameNode) {
    // Whether the press falls on a button is the focused column's to say.
    if (!IsShowButtonAlways()) return false;
    const TqmTreeListColumn* column = FocusedColumn();
    return column && column->IsEditButtonAt(x, y, sameNode);
}

void TCustomqmTreeListControl::DoEditing(TqmTreeListNode* node, bool& allow) {
    TCustomqmTreeList::DoEditing(node, allow);
    if (!allow) return;
    // The column is asked only after the base class has agreed, so it can refuse the editing but
    // cannot allow what was refused before.
    if (const TqmTreeListColumn* column = FocusedColumn()) allow = column->AllowEditing();
}

bool TCustomqmTreeListControl::CanEditModify() {
    const TqmTreeListColumn* column = FocusedColumn();
    return column && !column->GetReadOnly();
}

namespace {
TComponentClass EditorClassOf(const TqmTreeListColumn* column) {
    // Without a focused column the plain text editor is used. CreateEditor and FindEditor both
    // choose through this function, so they agree on the class.
    return column ? column->GetEditorClass() : TComponentClass::Of<TqmInplaceTextEdit>();
}
} // namespace

TqmInplaceEdit* TCustomqmTreeListControl::CreateEditor() {
    auto* editor = dynamic_cast<TqmInplaceEdit*>(EditorClassOf(FocusedColumn()).Create(this));
    // The control owns the editor as its component; this list only remembers it, so that
    // FindEditor can hand it out again.
    if (editor) editors_.push_back(editor);
    return editor;
}

TqmInplaceEdit* TCustomqmTreeListControl::FindEditor() {
    const TClass editorClass = EditorClassOf(FocusedColumn()).ClassType();
    // The class must match exactly, because an editor of a derived class would serve another kind
    // of column. Columns with the same editor class share one editor.
    for (TqmInplaceEdit* editor : editors_)
        if (editor->ClassType() == editorClass) return editor;
    return nullptr;
}

// --- Clicks and events ------------------------------------------------------------------------

void TCustomqmTreeListControl::DoBandClick(int visibleBand) {
    if (OnBandClick) OnBandClick(this, bands_->GetVisibleItem(visibleBand));
}

void TCustomqmTreeListControl::DoHeaderClick(int header) {
    TqmTreeListColumn* column = GetColumn(header);
    // The event comes before the sorting, so a handler sees the column's sort state as it was
    // before the click. The column is null if the header index is not valid.
    if (OnColumnClick) OnColumnClick(this, column);
    if (column && IsAutoSort()) ChangeColumnSort(column);
}

void TCustomqmTreeListControl::DoBandButtonClick() {
    if (OnBandButtonClick) OnBandButtonClick(this);
}

void TCustomqmTreeListControl::DoHeaderButtonClick() {
    if (OnHeaderButtonClick) OnHeaderButtonClick(this);
}

void TCustomqmTreeListControl::DoChangedColumnsWidth() {
    if (OnChangedColumnsWidth) OnChangedColumnsWidth(this);
}

// --- Custom draw ------------------------------------------------------------------------------

bool TCustomqmTreeListControl::IsCustomDrawCell(int header) const {
    const TqmTreeListColumn* column = GetColumn(header);
    return OnCustomDrawCell || CustomDrawCellHook || (column && column->HasCustomDrawCell());
}

// Three parties may draw in turn: the hook, the control's event and the column. The first to set
// done ends the chain. Text, colour and alignment are passed by reference, so a party that only
// adjusts them hands its changes on to the next and finally to the caller.
void TCustomqmTreeListControl::DoCustomDrawCell(TCanvas* canvas, const TRect& rect, TqmTreeListNode* node,
                                                int header, bool selected, bool focused, bool newItemRow,
                                                std::string& text, TColor& color, TFont* font,
                                                TAlignment& alignment, bool& done) {
    TqmTreeListColumn* column = GetColumn(header);
    if (CustomDrawCellHook)
        CustomDrawCellHook(this, canvas, rect, node, column, selected, focused, newItemRow, text, color, font,
                           alignment, done);
    if (!done && OnCustomDrawCell)
        OnCustomDrawCell(this, canvas, rect, node, column, selected, focused, newItemRow, text, color, font,
                         alignment, done);
    if (done || !column) return;
    // In the new item row the column draws only while that row is being edited. In other rows it
    // is left out for nodes that show a single text instead of cells.
    const bool columnDraws = newItemRow ? IsNewItemRowEditing() : !IsSingleTextNode(node);
    if (columnDraws)
        column->DoCustomDrawCell(canvas, rect, node, selected, focused, newItemRow, text, color, font,
                                 alignment, done);
}

bool TCustomqmTreeListControl::IsCustomDrawColumnHeader(int header) const {
    const TqmTreeListColumn* column = GetColumn(header);
    return OnCustomDrawColumnHeader || (column && column->OnCustomDrawColumnHeader);
}

void TCustomqmTreeListControl::DoCustomDrawColumnHeader(int header, TCanvas* canvas, const TRect& rect,
                                                        std::string& text, TColor& color, TFont* font,
                                                        TAlignment& alignment, TqmTreeListColumnSort& sorted,
                                                        bool& done) {
    TqmTreeListColumn* column = GetColumn(header);
    if (OnCustomDrawColumnHeader)
        OnCustomDrawColumnHeader(this, column, canvas, rect, text, color, font, alignment, sorted, done);
    // The column's own event follows only if the control's event has not finished the drawing. It
    // is not given the sort state, so only the control's event can change that.
    if (!done && column && column->OnCustomDrawColumnHeader)
        column->OnCustomDrawColumnHeader(column, canvas, rect, column, text, color, font, alignment, done);
}

bool TCustomqmTreeListControl::IsCustomDrawBand(int visibleBand) const {
    return static_cast<bool>(OnCustomDrawBand);
}

void TCustomqmTreeListControl::DoCustomDrawBand(int visibleBand, TCanvas* canvas, const TRect& rect,
                                                std::string& text, TColor& color, TFont* font,
                                                TAlignment& alignment, bool& done) {
    if (OnCustomDrawBand)
        OnCustomDrawBand(this, bands_->GetVisibleItem(visibleBand), canvas, rect, text, color, font,
                         alignment, done);
}

bool TCustomqmTreeListControl::IsCustomDrawFooter(int footerIndex) const {
    // The footer index -1 stands for the control's own footer, and any other index for a footer
    // among the nodes. Each kind has its own event, and DoCustomDrawFooter makes the same split.
    return footerIndex == -1 ? static_cast<bool>(OnCustomDrawFooter)
                             : static_cast<bool>(OnCustomDrawFooterNode);
}

void TCustomqmTreeListControl::DoCustomDrawFooter(TCanvas* canvas, const TRect& rect, TqmTreeListNode* node,
                                                  int header, int footerIndex, std::string& text,
                                                  TColor& color, TFont* font, TAlignment& alignment,
                                                  bool& done) {
    TqmTreeListColumn* column = GetColumn(header);
    if (footerIndex == -1) {
        if (OnCustomDrawFooter)
            OnCustomDrawFooter(this, canvas, rect, node, column, text, color, font, alignment, done);
    } else if (OnCustomDrawFooterNode) {
        OnCustomDrawFooterNode(this, canvas, rect, node, column, footerIndex, text, color, font, alignment,
                               done);
    }
}

bool TCustomqmTreeListControl::IsCustomDrawPreview() const {
    return OnCustomDrawPreview || OnCustomDrawPreviewCell;
}

void TCustomqmTreeListControl::DoCustomDrawPreview(TCanvas* canvas, const TRect& rect, TqmTreeListNode* node,
                                                   bool selected, std::string& text, TColor& color,
                                                   TColor& textColor, TFont* font, bool& done) {
    // The first event can change the text or finish the drawing; the second, which can also change
    // colours and font, runs only if the drawing is not done and sees the text as the first left
    // it.
    if (OnCustomDrawPreview) OnCustomDrawPreview(this, canvas, rect, node, selected, text, done);
    if (!done && OnCustomDrawPreviewCell)
        OnCustomDrawPreviewCell(this, canvas, rect, node, selected, text, color, textColor, font, done);
}

bool TCustomqmTreeListControl::IsGetLevelColor() const {
    return static_cast<bool>(OnGetLevelColor);
}

void TCustomqmTreeListControl::DoGetLevelColor(int level, TColor& color) {
    if (OnGetLevelColor) OnGetLevelColor(this, level, color);
}

std::string TCustomqmTreeListControl::GetNodeDragText(TqmTreeListNode* node, int header) {
    // The base class proposes the text, and the event may replace it.
    std::string text = TCustomqmTreeList::GetNodeDragText(node, header);
    if (OnGetNodeDragText) OnGetNodeDragText(this, node, GetColumn(header), text);
    return text;
}

// --- Band and header customizing --------------------------------------------------------------

void TCustomqmTreeListControl::RefreshCustomizingLists() {
    // Without a customizing form there is nothing to refresh, so callers need not check first.
    TForm* form = GetCustomizingForm();
    if (!form) return;
    // The lists sit on the form or on its pages.
    std::vector<TComponent*> pending{form};
    // The component tree is walked with a list of pending components instead of recursion, and
    // each one taken out adds its own children. The lists are therefore found at any depth.
    while (!pending.empty()) {
        TComponent* component = pending.back();
        pending.pop_back();
        if (auto* box = dynamic_cast<TqmCustomizingListBox*>(component)) box->RefreshItems();
        for (int i = 0; i < component->GetComponentCount(); ++i)
            pending.push_back(component->GetComponents(i));
    }
}

void TCustomqmTreeListControl::MoveBand(int fromVisibleBand, int toVisibleBand) {
    if (fromVisibleBand == toVisibleBand) return;
    TqmTreeListBand* band = bands_->GetVisibleItem(fromVisibleBand);
    // Dragging counts visible bands, while SetIndex wants the absolute place. With the middle one
    // of three bands hidden, a move to visible place 1 becomes a move to index 2.
    const int target = bands_->VisibleIndexToIndex(toVisibleBand);
    if (band && target >= 0) band->SetIndex(target);
}

bool TCustomqmTreeListControl::CanBandDragging(int visibleBand) const {
    TqmTreeListBand* band = bands_->GetVisibleItem(visibleBand);
    bool allow = TCustomqmTreeList::CanBandDragging(visibleBand) && band && band->GetFixed() == bfNone &&
                 !band->GetDisableDragging();
    // The event has the last word and can also allow what the rules above refuse. It may receive a
    // null band.
    if (OnCanBandDragging) OnCanBandDragging(const_cast<TCustomqmTreeListControl*>(this), band, allow);
    return allow;
}

void TCustomqmTreeListControl::DoDragOverBand(TPoint point, int band, bool& accept) {
    if (OnDragOverBand) OnDragOverBand(this, AbsoluteBand(band), point, accept);
}

void TCustomqmTreeListControl::DoDragEndBand(int band, int& newIndex, bool& accept) {
    if (OnDragEndBand)
        OnDragEndBand(this, AbsoluteBand(band), ScreenToClient(Mouse->GetCursorPos()), band,
                      bands_->IndexToVisibleIndex(band), newIndex, accept);
}

bool TCustomqmTreeListControl::GetBandDisableCustomizing(int band) const {
    const TqmTreeListBand* item = AbsoluteBand(band);
    return item && item->GetDisableCustomizing();
}

bool TCustomqmTreeListControl::IsBandHidden(int band) const {
    const TqmTreeListBand* item = AbsoluteBand(band);
    return item && !item->GetVisible();
}

void TCustomqmTreeListControl::HideBand(int band) {
    TqmTreeListBand* item = AbsoluteBand(band);
    if (!item) return;
    item->SetVisible(false);
    // The band is hidden before the lists are refreshed, so they can already offer it, and the
    // event comes last, when everything is in place.
    RefreshCustomizingLists();
    if (OnHideBand) OnHideBand(this, item);
}

void TCustomqmTreeListControl::ShowBand(int position, int band) {
    TqmTreeListBand* item = AbsoluteBand(band);
    if (!item) return;
    {
        TqmTreeListUpdate update(this);
        // The band has to be visible before the visible bands are counted, so that the position is
        // measured in a row that includes it.
        item->SetVisible(true);
        position = std::max(position, 0);
        const int visibleCount = bands_->GetVisibleCount();
        // A position past the end means the last place. With A and C visible and B hidden between
        // them, showing B at position 5 finds three visible bands and moves B to index 2. If it is
        // the only visible band, there is nothing to place it among.
        if (visibleCount > 1)
            item->SetIndex(position < visibleCount ? bands_->VisibleIndexToIndex(position)
                                                   : bands_->GetCount() - 1);
    }
    RefreshCustomizingLists();
    if (OnShowBand) OnShowBand(this, item, position);
}

void TCustomqmTreeListControl::StartBandDragging(int visibleBand) {
    TCustomqmTreeList::StartBandDragging(visibleBand);
    // The base class may decline to start, so the event is raised only once the control really is
    // in the dragging state.
    if (OnStartBandDragging && GetState() == tsBandDragging)
        OnStartBandDragging(this, AbsoluteBand(GetDraggedBand()));
}

bool TCustomqmTreeListControl::CanHeaderDragging(int header) const {
    TqmTreeListColumn* column = GetColumn(header);
    bool allow = TCustomqmTreeList::CanHeaderDragging(header) && column && !column->GetDisableDragging();
    if (OnCanHeaderDragging) OnCanHeaderDragging(const_cast<TCustomqmTreeListControl*>(this), column, allow);
    return allow;
}

void TCustomqmTreeListControl::DoDragOverHeader(TPoint point, int header, bool& accept) {
    if (OnDragOverHeader) OnDragOverHeader(this, GetColumn(header), point, accept);
}

void TCustomqmTreeListControl::DoDragEndHeader(int header, TqmHeaderPosInfo& info, bool& accept) {
    TqmTreeListColumn* column = GetColumn(header);
    if (OnDragEndHeader) OnDragEndHeader(this, column, ScreenToClient(Mouse->GetCursorPos()), info, accept);
    // The move is reported only with a single visible band, where a column position alone says
    // enough. The event gets the column's present position and the target, which OnDragEndHeader
    // may have changed just before.
    if (bands_->GetVisibleCount() != 1 || !column) return;
    if (OnColumnMoved) OnColumnMoved(this, column->GetColIndex(), info.Col);
    if (HeaderDroppedHook) HeaderDroppedHook(this, column);
}

bool TCustomqmTreeListControl::GetHeaderDisableCustomizing(int header) const {
    const TqmTreeListColumn* column = GetColumn(header);
    return column && column->GetDisableCustomizing();
}

void TCustomqmTreeListControl::MoveHeader(int header, int visibleBand, int col, int row) {
    TqmTreeListColumn* column = GetColumn(header);
    if (!column) return;
    {
        TqmTreeListUpdate update(this);
        // The order goes from the outside in, since a row belongs to a band and a position belongs
        // to a row. The update keeps the halfway states from being laid out, and the event follows
        // after it has ended.
        column->SetBandIndex(bands_->VisibleIndexToIndex(visibleBand));
        column->SetRowIndex(row);
        column->SetColIndex(col);
    }
    if (OnHeaderMoved) OnHeaderMoved(this, column);
}

void TCustomqmTreeListControl::HideHeader(int header) {
    TqmTreeListColumn* column = GetColumn(header);
    if (!column) return;
    column->SetVisible(false);
    RefreshCustomizingLists();
    if (OnHideHeader) OnHideHeader(this, column);
}

bool TCustomqmTreeListControl::IsHeaderHidden(int header) const {
    const TqmTreeListColumn* column = GetColumn(header);
    if (!column || column->GetDisableCustomizing()) return false;
    // A header counts as hidden if it is invisible itself or has no band. A header that is only
    // covered by its hidden band counts when the option for that is on. Columns barred from
    // customizing never count.
    if (!column->GetVisible() || column->GetBandIndex() == -1) return true;
    return GetShowHiddenInCustomizeBox() && IsBandHidden(column->GetBandIndex());
}

bool TCustomqmTreeListControl::IsHeaderBandVisible(int header) const {
    const TqmTreeListColumn* column = GetColumn(header);
    return column && bands_->GetCount() > 0 && IsShown(column);
}

void TCustomqmTreeListControl::ShowHeader(int visibleBand, int row, int header, int col) {
    TqmTreeListColumn* column = GetColumn(header);
    if (!column) return;
    {
        TqmTreeListUpdate update(this);
        column->SetBandIndex(bands_->VisibleIndexToIndex(visibleBand));
        column->SetVisible(true);
        column->SetRowIndex(row);
        column->SetColIndex(col);
    }
    RefreshCustomizingLists();
    // The event gets the place read back from the column, which may differ from the requested one
    // because the rows have been normalised since. The band given here is the absolute index, not
    // the visible one passed in.
    if (OnShowHeader)
        OnShowHeader(this, column, column->GetBandIndex(), column->GetRowIndex(), column->GetColIndex());
}

void TCustomqmTreeListControl::StartHeaderDragging(int header) {
    TCustomqmTreeList::StartHeaderDragging(header);
    if (OnStartHeaderDragging) OnStartHeaderDragging(this, GetColumn(header));
}
