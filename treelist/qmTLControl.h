// The column tree list: TCustomqmTreeList with a list of columns, a band collection and text
// nodes, answering the core's band, header and cell queries from them. A header index is the
// column's index in the column list; band queries take visible band indexes.
#pragma once

#include "treelist/qmTL.h"
#include "treelist/qmTLColumns.h"

#include <string>
#include <vector>

// A node holding one display text per column and its images.
class TqmTreeListTextNode : public TqmTreeListNode {
    TL_CLASS(TqmTreeListTextNode, TqmTreeListNode)
    using TqmTreeListNode::TqmTreeListNode;
    std::vector<std::string> Strings;
    int ImageIndex = -1;
    int SelectedIndex = -1;
    int StateIndex = -1;
};

class TCustomqmTreeListControl : public TCustomqmTreeList {
    TL_CLASS(TCustomqmTreeListControl, TCustomqmTreeList)
    explicit TCustomqmTreeListControl(TComponent* owner);
    ~TCustomqmTreeListControl() override;

    int GetColumnCount() const { return static_cast<int>(columns_.size()); }
    // nil out of range.
    TqmTreeListColumn* GetColumn(int index) const;
    int IndexOfColumn(const TqmTreeListColumn* column) const;
    // A new column of the control's column class, owned by the control's owner.
    TqmTreeListColumn* CreateColumn();
    virtual TqmTreeListColumn* NewColumn();
    // Takes the column out of the column and sorted-column lists.
    void RemoveColumn(TqmTreeListColumn* column);

    TqmTreeListBands* GetBands() const { return bands_.get(); }
    void SetBands(TqmTreeListBands* value) { bands_->Assign(value); }
    // Cleared once the layout departs from the single default band.
    bool GetDefaultLayout() const { return defaultLayout_; }
    void SetDefaultLayout(bool value) { defaultLayout_ = value; }
    void SetHeaderPanelRowCount(int value);

    // Change reports of columns (nil: all of them) and bands.
    virtual void ColumnChanged(TqmTreeListColumn* column);
    virtual void BandsChanged();
    // Moves every text node's cell text of column from to column to.
    virtual void MoveColumnValues(int from, int to);
    virtual void DeleteNodeColumnValue(TqmTreeListNode* node, int column);
    // Before a column becomes sorted; the data-aware controls drop the others here.
    virtual void PrepareColumnSort(TqmTreeListColumn* column) {}
    virtual void SortedColumnChanged(TqmTreeListColumn* column);
    void BeginSorting() { ++sortingLock_; }
    void EndSorting();
    int GetSortedColumnCount() const override { return static_cast<int>(sortedColumns_.size()); }
    TqmTreeListColumn* GetSortedColumn(int index) const { return sortedColumns_[index]; }
    int IndexOfSortedColumn(const TqmTreeListColumn* column) const;
    bool IsLoading() const { return GetComponentState().Contains(csLoading); }
    bool IsDestroying() const { return GetComponentState().Contains(csDestroying); }

    // The core's questions.
    TqmTreeListNode* CreateNode() override { return new TqmTreeListTextNode(this); }
    std::string GetNodeString(TqmTreeListNode* node, int column) override;
    void SetNodeString(TqmTreeListNode* node, int column, const std::string& text) override;
    int GetNodeImageIndex(TqmTreeListNode* node) override { return TextNode(node)->ImageIndex; }
    int GetNodeSelectedIndex(TqmTreeListNode* node) override { return TextNode(node)->SelectedIndex; }
    int GetNodeStateIndex(TqmTreeListNode* node) override { return TextNode(node)->StateIndex; }
    void SetNodeImageIndex(TqmTreeListNode* node, int value) override;
    void SetNodeSelectedIndex(TqmTreeListNode* node, int value) override;
    void SetNodeStateIndex(TqmTreeListNode* node, int value) override;
    Variant GetNodeVariant(TqmTreeListNode* node, int column) override { return GetNodeString(node, column); }
    void SetNodeVariant(TqmTreeListNode* node, int column, const Variant& value) override;
    int GetBandCount() const override { return bands_->GetCount(); }
    int GetVisibleBandCount() const override { return bands_->GetVisibleCount(); }
    int GetBandAbsoluteIndex(int visibleBand) const override {
        return bands_->VisibleIndexToIndex(visibleBand);
    }
    int GetBandVisibleIndex(int band) const override { return bands_->IndexToVisibleIndex(band); }
    std::string GetBandCaption(int band) const override;
    std::string GetVisibleBandCaption(int visibleBand) const override;
    TAlignment GetVisibleBandAlignment(int visibleBand) const override;
    int GetBandWidth(int visibleBand) const override;
    void SetBandWidth(int visibleBand, int width) override;
    int GetVisibleBandMinWidth(int visibleBand) const override;
    bool CanBandSizing(int visibleBand) const override;
    int GetFixedLeftBandIndex() const override { return FixedBand(bfLeft); }
    int GetFixedRightBandIndex() const override { return FixedBand(bfRight); }
    bool GetBandOnlyOwnColumns(int band) const override;
    int GetBandHeaderRowCount(int visibleBand) const override { return GetHeaderPanelRowCount(); }
    int GetBandRowHeaderCount(int visibleBand, int row) const override;
    int GetHeaderAtPosition(int visibleBand, int row, int position) const override;
    int GetHeaderCount() const override { return GetColumnCount(); }
    int GetHeaderBandIndex(int header) const override;
    int GetHeaderRowIndex(int header) const override;
    int GetHeaderColIndex(int header) const override;
    TAlignment GetHeaderAlignment(int header) const override;
    std::string GetHeaderCaption(int header) const override;
    std::string GetHeaderFullCaption(int header) const override;
    int GetHeaderWidth(int header) const override;
    void SetHeaderWidth(int header, int width) override;
    int GetHeaderMinWidth(int header) const override;
    bool IsHeaderSizable(int header) const override;
    int GetHeaderMaxLineCount(int header) const override;
    TqmTreeListColumnSort GetHeaderSorted(int header) const override;
    bool GetHeaderTabStop(int header) const override;
    bool HasHeaderGlyph(int header) const override;
    TBitmap* GetHeaderGlyph(int header) const override;
    TColor GetColumnColor(int header) const override;
    TFont* GetColumnFont(int header) const override;
    bool IsColumnFontAssigned(int header) const override;
    bool IsColumnMultiLine(int header) const override;
    TAlignment GetCellAlignment(TqmTreeListNode* node, int header) const override;
    int GetHeaderPanelRowCount() const override { return headerPanelRowCount_; }
    void ChangeHeaderPanelRowCount(int rows) override { SetHeaderPanelRowCount(rows); }

private:
    friend class TqmTreeListColumn;
    static TqmTreeListTextNode* TextNode(TqmTreeListNode* node) {
        return static_cast<TqmTreeListTextNode*>(node);
    }
    void SetNodeImage(TqmTreeListNode* node, int TqmTreeListTextNode::*field, int value);
    void AppendColumn(TqmTreeListColumn* column);
    // The visible columns of a visible band's row, in column order.
    std::vector<TqmTreeListColumn*> RowColumns(int visibleBand, int row) const;
    int FixedBand(TqmGridBandFixed fixed) const;

    std::vector<TqmTreeListColumn*> columns_;
    std::vector<TqmTreeListColumn*> sortedColumns_;
    std::unique_ptr<TqmTreeListBands> bands_;
    bool defaultLayout_ = true;
    int headerPanelRowCount_ = 1;
    int sortingLock_ = 0;
};
