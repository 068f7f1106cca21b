#include "treelist/qmTLControl.h"

#include <algorithm>

TCustomqmTreeListControl::TCustomqmTreeListControl(TComponent* owner)
    : TCustomqmTreeList(owner), bands_(std::make_unique<TqmTreeListBands>(this)) {
    bands_->Add();
}

TCustomqmTreeListControl::~TCustomqmTreeListControl() {
    Destroying();
    // Columns belong to the form: they outlive the control only detached.
    for (TqmTreeListColumn* column : columns_)
        column->treeList_ = nullptr;
    columns_.clear();
    bands_.reset();
}

TqmTreeListColumn* TCustomqmTreeListControl::GetColumn(int index) const {
    return index >= 0 && index < GetColumnCount() ? columns_[index] : nullptr;
}

int TCustomqmTreeListControl::IndexOfColumn(const TqmTreeListColumn* column) const {
    const auto found = std::find(columns_.begin(), columns_.end(), column);
    return found == columns_.end() ? -1 : static_cast<int>(found - columns_.begin());
}

TqmTreeListColumn* TCustomqmTreeListControl::NewColumn() {
    return new TqmTreeListColumn(GetOwner());
}

TqmTreeListColumn* TCustomqmTreeListControl::CreateColumn() {
    TqmTreeListColumn* column = NewColumn();
    column->SetTreeList(this);
    return column;
}

void TCustomqmTreeListControl::AppendColumn(TqmTreeListColumn* column) {
    columns_.push_back(column);
    column->treeList_ = this;
    ColumnChanged(nullptr);
}

void TCustomqmTreeListControl::RemoveColumn(TqmTreeListColumn* column) {
    const int index = IndexOfColumn(column);
    if (index < 0) return;
    columns_.erase(columns_.begin() + index);
    std::erase(sortedColumns_, column);
    column->treeList_ = nullptr;
    if (!IsDestroying()) ColumnChanged(nullptr);
}

int TCustomqmTreeListControl::IndexOfSortedColumn(const TqmTreeListColumn* column) const {
    const auto found = std::find(sortedColumns_.begin(), sortedColumns_.end(), column);
    return found == sortedColumns_.end() ? -1 : static_cast<int>(found - sortedColumns_.begin());
}

void TCustomqmTreeListControl::SetHeaderPanelRowCount(int value) {
    value = std::max(value, 1);
    if (headerPanelRowCount_ == value) return;
    headerPanelRowCount_ = value;
    LayoutChanged();
}

void TCustomqmTreeListControl::ColumnChanged(TqmTreeListColumn* column) {
    if (IsLoading() || IsDestroying()) return;
    if (column)
        ClearRowHeightCache();
    else
        ClearViewInfo();
    LayoutChanged();
}

void TCustomqmTreeListControl::BandsChanged() {
    if (IsDestroying()) return;
    LayoutChanged();
}

void TCustomqmTreeListControl::MoveColumnValues(int from, int to) {
    for (TqmTreeListNode* node = GetFirstNode(); node; node = node->GetNext()) {
        auto& strings = TextNode(node)->Strings;
        if (strings.size() <= static_cast<size_t>(std::max(from, to))) strings.resize(std::max(from, to) + 1);
        std::string text = std::move(strings[from]);
        strings.erase(strings.begin() + from);
        strings.insert(strings.begin() + to, std::move(text));
    }
}

void TCustomqmTreeListControl::DeleteNodeColumnValue(TqmTreeListNode* node, int column) {
    auto& strings = TextNode(node)->Strings;
    if (column >= 0 && column < static_cast<int>(strings.size())) strings.erase(strings.begin() + column);
    for (int i = 0; i < node->GetCount(); ++i)
        DeleteNodeColumnValue(node->GetItem(i), column);
}

void TCustomqmTreeListControl::SortedColumnChanged(TqmTreeListColumn* column) {
    if (IndexOfSortedColumn(column) < 0) sortedColumns_.push_back(column);
    LayoutChanged();
}

void TCustomqmTreeListControl::EndSorting() {
    if (--sortingLock_ == 0) LayoutChanged();
}

void TCustomqmTreeListControl::SetNodeImage(TqmTreeListNode* node, int TqmTreeListTextNode::*field,
                                            int value) {
    TextNode(node)->*field = value;
    InvalidateNode(node, false);
}

void TCustomqmTreeListControl::SetNodeImageIndex(TqmTreeListNode* node, int value) {
    SetNodeImage(node, &TqmTreeListTextNode::ImageIndex, value);
}

void TCustomqmTreeListControl::SetNodeSelectedIndex(TqmTreeListNode* node, int value) {
    SetNodeImage(node, &TqmTreeListTextNode::SelectedIndex, value);
}

void TCustomqmTreeListControl::SetNodeStateIndex(TqmTreeListNode* node, int value) {
    SetNodeImage(node, &TqmTreeListTextNode::StateIndex, value);
}

std::string TCustomqmTreeListControl::GetNodeString(TqmTreeListNode* node, int column) {
    const auto& strings = TextNode(node)->Strings;
    return column >= 0 && column < static_cast<int>(strings.size()) ? strings[column] : std::string();
}

void TCustomqmTreeListControl::SetNodeString(TqmTreeListNode* node, int column, const std::string& text) {
    if (column < 0) return;
    auto& strings = TextNode(node)->Strings;
    if (column >= static_cast<int>(strings.size())) strings.resize(column + 1);
    strings[column] = text;
    InvalidateNode(node, false);
}

void TCustomqmTreeListControl::SetNodeVariant(TqmTreeListNode* node, int column, const Variant& value) {
    SetNodeString(node, column, VarToStr(value));
}

std::string TCustomqmTreeListControl::GetBandCaption(int band) const {
    return band >= 0 && band < bands_->GetCount() ? bands_->GetItem(band)->GetCaption() : std::string();
}

std::string TCustomqmTreeListControl::GetVisibleBandCaption(int visibleBand) const {
    const TqmTreeListBand* band = bands_->GetVisibleItem(visibleBand);
    return band ? band->GetCaption() : std::string();
}

TAlignment TCustomqmTreeListControl::GetVisibleBandAlignment(int visibleBand) const {
    const TqmTreeListBand* band = bands_->GetVisibleItem(visibleBand);
    return band ? band->GetAlignment() : taCenter;
}

int TCustomqmTreeListControl::GetBandWidth(int visibleBand) const {
    const TqmTreeListBand* band = bands_->GetVisibleItem(visibleBand);
    return band ? band->GetWidth() : 0;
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
    return band && band->GetSizing();
}

bool TCustomqmTreeListControl::GetBandOnlyOwnColumns(int band) const {
    return band >= 0 && band < bands_->GetCount() && bands_->GetItem(band)->GetOnlyOwnColumns();
}

int TCustomqmTreeListControl::FixedBand(TqmGridBandFixed fixed) const {
    for (int i = 0; i < bands_->GetCount(); ++i)
        if (bands_->GetItem(i)->GetFixed() == fixed) return bands_->IndexToVisibleIndex(i);
    return -1;
}

std::vector<TqmTreeListColumn*> TCustomqmTreeListControl::RowColumns(int visibleBand, int row) const {
    std::vector<TqmTreeListColumn*> result;
    const int band = bands_->VisibleIndexToIndex(visibleBand);
    if (band < 0) return result;
    for (TqmTreeListColumn* column : columns_)
        if (column->GetVisible() && column->GetBandIndex() == band && column->GetRowIndex() == row)
            result.push_back(column);
    return result;
}

int TCustomqmTreeListControl::GetBandRowHeaderCount(int visibleBand, int row) const {
    return static_cast<int>(RowColumns(visibleBand, row).size());
}

int TCustomqmTreeListControl::GetHeaderAtPosition(int visibleBand, int row, int position) const {
    const auto columns = RowColumns(visibleBand, row);
    return position >= 0 && position < static_cast<int>(columns.size()) ? columns[position]->GetIndex() : -1;
}

int TCustomqmTreeListControl::GetHeaderBandIndex(int header) const {
    const TqmTreeListColumn* column = GetColumn(header);
    return column && column->GetVisible() ? bands_->IndexToVisibleIndex(column->GetBandIndex()) : -1;
}

int TCustomqmTreeListControl::GetHeaderRowIndex(int header) const {
    return GetHeaderBandIndex(header) < 0 ? -1 : GetColumn(header)->GetRowIndex();
}

int TCustomqmTreeListControl::GetHeaderColIndex(int header) const {
    return GetHeaderBandIndex(header) < 0 ? -1 : GetColumn(header)->GetColIndex();
}

TAlignment TCustomqmTreeListControl::GetHeaderAlignment(int header) const {
    const TqmTreeListColumn* column = GetColumn(header);
    return column ? column->GetHeaderAlignment() : taLeftJustify;
}

std::string TCustomqmTreeListControl::GetHeaderCaption(int header) const {
    const TqmTreeListColumn* column = GetColumn(header);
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

void TCustomqmTreeListControl::SetHeaderWidth(int header, int width) {
    if (TqmTreeListColumn* column = GetColumn(header)) column->SetWidth(width);
}

int TCustomqmTreeListControl::GetHeaderMinWidth(int header) const {
    const TqmTreeListColumn* column = GetColumn(header);
    return column ? column->GetMinWidth() : 0;
}

bool TCustomqmTreeListControl::IsHeaderSizable(int header) const {
    const TqmTreeListColumn* column = GetColumn(header);
    return column && column->GetSizing();
}

int TCustomqmTreeListControl::GetHeaderMaxLineCount(int header) const {
    const TqmTreeListColumn* column = GetColumn(header);
    return column ? column->GetHeaderMaxLineCount() : 1;
}

TqmTreeListColumnSort TCustomqmTreeListControl::GetHeaderSorted(int header) const {
    const TqmTreeListColumn* column = GetColumn(header);
    return column ? column->GetSorted() : csNone;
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

TAlignment TCustomqmTreeListControl::GetCellAlignment(TqmTreeListNode* node, int header) const {
    const TqmTreeListColumn* column = GetColumn(header);
    return column ? column->GetAlignment() : taLeftJustify;
}
