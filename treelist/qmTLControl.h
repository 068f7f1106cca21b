// The column tree list: TCustomqmTreeList with a list of columns, a band collection and text
// nodes, answering the core's band, header and cell queries from them. It keeps the header
// panel's layout (rows, positions) with caches, the in-place editors per editor class, the
// sorted columns, best fit, the custom-draw chain and the layout storage (qmTLStorage.cpp).
// A header index is the column's index in the column list; band queries take visible indexes.
#pragma once

#include "platform/classes/ClassRegistry.h"
#include "platform/rtl/PackedTexts.h"
#include "treelist/qmTL.h"
#include "treelist/qmTLColumns.h"

#include <string>
#include <vector>

class TqmRegIniWrapper;

// A node holding one display text per column and its images.
class TqmTreeListTextNode : public TqmTreeListNode {
    TL_CLASS(TqmTreeListTextNode, TqmTreeListNode)
    using TqmTreeListNode::TqmTreeListNode;
    TPackedTexts Strings;
    int ImageIndex = 0;
    int SelectedIndex = -1;
    int StateIndex = -1;
};

using TqmTLColumnEvent = std::function<void(TObject* sender, TqmTreeListColumn* column)>;
using TqmTLColumnAllowEvent = std::function<void(TObject* sender, TqmTreeListColumn* column, bool& allow)>;
using TqmTLBandEvent = std::function<void(TObject* sender, TqmTreeListBand* band)>;
using TqmTLBandAllowEvent = std::function<void(TObject* sender, TqmTreeListBand* band, bool& allow)>;
using TqmTLGetImageIndexEvent = std::function<void(TObject* sender, TqmTreeListNode* node, int& index)>;
using TqmTLCalcRowLineHeightEvent =
    std::function<void(TObject* sender, TqmTreeListNode* node, TqmTreeListColumn* column,
                       const std::string& text, int boundsWidth, int textHeight, int maxLineCount,
                       bool inflate, bool grid, int& lineCount, int& lineHeight, bool& done)>;
using TqmTLIsExistFooterCellEvent =
    std::function<void(TObject* sender, TqmTreeListColumn* column, bool& exist)>;
using TqmTLGetNodeDragTextEvent =
    std::function<void(TObject* sender, TqmTreeListNode* node, TqmTreeListColumn* column, std::string& text)>;
using TqmTLDragOverBandEvent =
    std::function<void(TObject* sender, TqmTreeListBand* band, TPoint point, bool& accept)>;
using TqmTLDragEndBandEvent =
    std::function<void(TObject* sender, TqmTreeListBand* band, TPoint point, int absoluteIndex,
                       int visibleIndex, int& newIndex, bool& accept)>;
using TqmTLShowBandEvent = std::function<void(TObject* sender, TqmTreeListBand* band, int newIndex)>;
using TqmTLDragOverHeaderEvent =
    std::function<void(TObject* sender, TqmTreeListColumn* column, TPoint point, bool& accept)>;
using TqmTLDragEndHeaderEvent = std::function<void(TObject* sender, TqmTreeListColumn* column, TPoint point,
                                                   TqmHeaderPosInfo& newPosInfo, bool& accept)>;
using TqmTLColumnMovedEvent = std::function<void(TObject* sender, int fromIndex, int toIndex)>;
using TqmTLShowHeaderEvent = std::function<void(TObject* sender, TqmTreeListColumn* column, int bandIndex,
                                                int rowIndex, int colIndex)>;
using TqmTLCustomDrawColumnHeaderEvent = std::function<void(
    TObject* sender, TqmTreeListColumn* column, TCanvas* canvas, const TRect& rect, std::string& text,
    TColor& color, TFont* font, TAlignment& alignment, TqmTreeListColumnSort& sorted, bool& done)>;
using TqmTLCustomDrawBandEvent =
    std::function<void(TObject* sender, TqmTreeListBand* band, TCanvas* canvas, const TRect& rect,
                       std::string& text, TColor& color, TFont* font, TAlignment& alignment, bool& done)>;
using TqmTLCustomDrawFooterEvent = std::function<void(
    TObject* sender, TCanvas* canvas, const TRect& rect, TqmTreeListNode* node, TqmTreeListColumn* column,
    std::string& text, TColor& color, TFont* font, TAlignment& alignment, bool& done)>;
using TqmTLCustomDrawFooterNodeEvent = std::function<void(
    TObject* sender, TCanvas* canvas, const TRect& rect, TqmTreeListNode* node, TqmTreeListColumn* column,
    int footerIndex, std::string& text, TColor& color, TFont* font, TAlignment& alignment, bool& done)>;
using TqmTLCustomDrawPreviewEvent =
    std::function<void(TObject* sender, TCanvas* canvas, const TRect& rect, TqmTreeListNode* node,
                       bool selected, const std::string& text, bool& done)>;
using TqmTLCustomDrawPreviewCellEvent = std::function<void(
    TObject* sender, TCanvas* canvas, const TRect& rect, TqmTreeListNode* node, bool selected,
    std::string& text, TColor& color, TColor& textColor, TFont* font, bool& done)>;
using TqmTLGetLevelColorEvent = std::function<void(TObject* sender, int level, TColor& color)>;
// The descendants' header-sort query: may change the sort mark a header shows.
using TqmTLHeaderSortHook = std::function<void(TqmTreeListColumn* column, TqmTreeListColumnSort& sorted)>;

class TCustomqmTreeListControl : public TCustomqmTreeList {
    TL_CLASS(TCustomqmTreeListControl, TCustomqmTreeList)
    explicit TCustomqmTreeListControl(TComponent* owner);
    ~TCustomqmTreeListControl() override;

    // Columns.
    int GetColumnCount() const { return static_cast<int>(columns_.size()); }
    // nil out of range.
    TqmTreeListColumn* GetColumn(int index) const;
    // The index-th visible column in column order; nil when there is none.
    TqmTreeListColumn* GetVisibleColumn(int index) const;
    // The first column whose Name equals name ignoring case; nil when none.
    TqmTreeListColumn* ColumnByName(const std::string& name) const;
    int IndexOfColumn(const TqmTreeListColumn* column) const;
    // A column of columnClass owned by owner, named Name + "Column" + N and attached.
    TqmTreeListColumn* CreateColumn(TComponentClass columnClass, TComponent* owner);
    // Refreshes every unassigned Width from the column's default.
    void ApplyDefaultColumnWidths();
    TqmTreeListColumn* GetSortedColumn(int index) const { return sortedColumns_[index]; }
    int IndexOfSortedColumn(const TqmTreeListColumn* column) const;
    // The sorting lock: ApplySort runs when it returns to zero.
    void BeginSorting() { ++sortingLock_; }
    void EndSorting();
    bool IsSortingLocked() const { return sortingLock_ != 0; }

    // Bands and the header panel.
    TqmTreeListBands* GetBands() const { return bands_.get(); }
    void SetBands(TqmTreeListBands* value) { bands_->Assign(value); }
    int GetBandMaxRowCount() const override { return bandMaxRowCount_; }
    void SetBandMaxRowCount(int value);
    int GetBandRowCount() const override { return bandRowCount_; }
    void SetBandRowCount(int value);
    // Set while the control shows one band with one header row.
    bool GetDefaultLayout() const { return defaultLayout_; }
    void SetDefaultLayout(bool value);
    int GetHeaderMinRowCount() const override { return std::max(headerMinRowCount_, 1); }
    void SetHeaderMinRowCount(int value);
    int GetHeaderPanelMaxRowCount() const override { return headerPanelMaxRowCount_; }
    void SetHeaderPanelMaxRowCount(int value);
    int GetHeaderPanelRowCount() const override { return headerPanelRowCount_; }
    void SetHeaderPanelRowCount(int value);

    // Layout storage (format in qmTLStorage.cpp).
    const std::string& GetRegistryPath() const { return registryPath_; }
    void SetRegistryPath(const std::string& value) { registryPath_ = value; }
    const std::string& GetIniFileName() const { return iniFileName_; }
    void SetIniFileName(const std::string& value) { iniFileName_ = value; }
    const std::string& GetIniSectionName() const { return iniSectionName_; }
    void SetIniSectionName(const std::string& value) { iniSectionName_ = value; }
    void SaveToRegistry(const std::string& path);
    void LoadFromRegistry(const std::string& path);
    void SaveToIniFile(const std::string& fileName);
    void LoadFromIniFile(const std::string& fileName);
    // Each runs once per control, when the storage options ask for it.
    void RestoreLayout();
    void StoreLayout();

    bool IsLoading() const { return GetComponentState().Contains(csLoading); }
    bool IsDestroying() const { return GetComponentState().Contains(csDestroying); }

    // Streaming: the columns owned by root are this control's children.
    void GetChildren(const std::function<void(TComponent*)>& proc, TComponent* root) override;
    void SetChildOrder(TComponent* child, int order) override;
    void SetParent(TWinControl* parent) override;

    // Events.
    TqmTLColumnAllowEvent OnColumnSorting;
    TqmTLColumnEvent OnColumnClick;
    TqmTLGetImageIndexEvent OnGetImageIndex;
    TqmTLGetImageIndexEvent OnGetSelectedIndex;
    TqmTLGetImageIndexEvent OnGetStateIndex;
    TqmTLCalcRowLineHeightEvent OnCalcRowLineHeight;
    TqmTLIsExistFooterCellEvent OnIsExistFooterCell;
    TNotifyEvent OnBandButtonClick;
    TNotifyEvent OnHeaderButtonClick;
    TNotifyEvent OnChangedColumnsWidth;
    TqmTLBandEvent OnBandClick;
    TqmTLGetNodeDragTextEvent OnGetNodeDragText;
    TqmTLBandAllowEvent OnCanBandDragging;
    TqmTLDragOverBandEvent OnDragOverBand;
    TqmTLDragEndBandEvent OnDragEndBand;
    TqmTLBandEvent OnHideBand;
    TqmTLBandEvent OnStartBandDragging;
    TqmTLShowBandEvent OnShowBand;
    TqmTLColumnAllowEvent OnCanHeaderDragging;
    TqmTLDragOverHeaderEvent OnDragOverHeader;
    TqmTLDragEndHeaderEvent OnDragEndHeader;
    TqmTLColumnMovedEvent OnColumnMoved;
    TqmTLColumnEvent OnHeaderMoved;
    TqmTLColumnEvent OnHideHeader;
    TqmTLColumnEvent OnStartHeaderDragging;
    TqmTLShowHeaderEvent OnShowHeader;
    TqmTLCustomDrawCell OnCustomDrawCell;
    TqmTLCustomDrawColumnHeaderEvent OnCustomDrawColumnHeader;
    TqmTLCustomDrawBandEvent OnCustomDrawBand;
    TqmTLCustomDrawFooterEvent OnCustomDrawFooter;
    TqmTLCustomDrawFooterNodeEvent OnCustomDrawFooterNode;
    TqmTLCustomDrawPreviewEvent OnCustomDrawPreview;
    TqmTLCustomDrawPreviewCellEvent OnCustomDrawPreviewCell;
    TqmTLGetLevelColorEvent OnGetLevelColor;

    // Changes and sorting.
    // A moved column's cells go along in one walk over the nodes (MoveNodeColumnValue per node).
    void MoveColumnValues(int fromIndex, int toIndex);
    virtual void ClearAutoHeaderPanelHeight();
    // After a band or BandRowCount changed.
    virtual void BandsChanged();
    // A column changed (nil: all, or the header layout).
    virtual void ColumnChanged(TqmTreeListColumn* column);
    virtual void HeaderPanelChanged() { LayoutChanged(); }
    virtual bool DoColumnSorting(TqmTreeListColumn* column);
    // Header-click sorting: Ctrl clears, else csUp and csDown alternate.
    virtual void ChangeColumnSort(TqmTreeListColumn* column);
    // Before a column becomes sorted; the data-aware controls drop the others here.
    virtual void PrepareColumnSort(TqmTreeListColumn* column) {}
    virtual void SortedColumnChanged(TqmTreeListColumn* column);
    // Takes the column out of the column and sorted-column lists; the nodes keep their cells.
    virtual void RemoveColumn(TqmTreeListColumn* column);
    // A column leaving the control on its own (freed, or given another control) takes its cells out
    // of every node with it, so a column put back shows none of them.
    void ReleaseColumn(TqmTreeListColumn* column);
    virtual void BeginSortUpdate();
    virtual void EndSortUpdate();
    virtual void LoadColumnFromRegIni(TqmRegIniWrapper& store, const std::string& section,
                                      TqmTreeListColumn* column);
    virtual void LoadSettingsFromRegIni(TqmRegIniWrapper& store, const std::string& path);
    virtual void SaveColumnToRegIni(TqmRegIniWrapper& store, const std::string& section,
                                    TqmTreeListColumn* column);
    virtual void SaveSettingsToRegIni(TqmRegIniWrapper& store, const std::string& path);
    // Best fit of one column, or of every column for nil.
    virtual void ApplyBestFit(TqmTreeListColumn* column);
    // Replaces the columns by copies of source's.
    virtual void AssignColumns(TCustomqmTreeListControl* source);
    virtual void DestroyColumns();
    // Runs when the sorting lock returns to zero; the data-aware controls sort here.
    virtual void ApplySort() {}

    // Sorted columns.
    int GetSortedColumnCount() const override { return static_cast<int>(sortedColumns_.size()); }
    bool IsSortedColumnDown(int index) const override;
    int GetSortedColumnIndex(int index) const override;
    void ClearSortedColumns() override { sortedColumns_.clear(); }

    // Custom draw: the descendants' cell hook, then the events, then the column's own drawer.
    bool IsCustomDrawCell(int header) const override;
    void DoCustomDrawCell(TCanvas* canvas, const TRect& rect, TqmTreeListNode* node, int header,
                          bool selected, bool focused, bool newItemRow, std::string& text, TColor& color,
                          TFont* font, TAlignment& alignment, bool& done) override;
    bool IsCustomDrawColumnHeader(int header) const override;
    void DoCustomDrawColumnHeader(int header, TCanvas* canvas, const TRect& rect, std::string& text,
                                  TColor& color, TFont* font, TAlignment& alignment,
                                  TqmTreeListColumnSort& sorted, bool& done) override;
    bool IsCustomDrawBand(int visibleBand) const override;
    void DoCustomDrawBand(int visibleBand, TCanvas* canvas, const TRect& rect, std::string& text,
                          TColor& color, TFont* font, TAlignment& alignment, bool& done) override;
    bool IsCustomDrawFooter(int footerIndex) const override;
    void DoCustomDrawFooter(TCanvas* canvas, const TRect& rect, TqmTreeListNode* node, int header,
                            int footerIndex, std::string& text, TColor& color, TFont* font,
                            TAlignment& alignment, bool& done) override;
    bool IsCustomDrawPreview() const override;
    void DoCustomDrawPreview(TCanvas* canvas, const TRect& rect, TqmTreeListNode* node, bool selected,
                             std::string& text, TColor& color, TColor& textColor, TFont* font,
                             bool& done) override;
    bool IsGetLevelColor() const override;
    void DoGetLevelColor(int level, TColor& color) override;
    std::string GetNodeDragText(TqmTreeListNode* node, int header) override;

    // The core's questions.
    TqmTreeListNode* CreateNode() override { return new TqmTreeListTextNode(this); }
    std::string GetNodeString(TqmTreeListNode* node, int column) override;
    void SetNodeString(TqmTreeListNode* node, int column, const std::string& text) override;
    int GetNodeImageIndex(TqmTreeListNode* node) override;
    int GetNodeSelectedIndex(TqmTreeListNode* node) override;
    int GetNodeStateIndex(TqmTreeListNode* node) override;
    void SetNodeImageIndex(TqmTreeListNode* node, int value) override;
    void SetNodeSelectedIndex(TqmTreeListNode* node, int value) override;
    void SetNodeStateIndex(TqmTreeListNode* node, int value) override;
    Variant GetNodeVariant(TqmTreeListNode* node, int column) override { return GetNodeString(node, column); }
    void SetNodeVariant(TqmTreeListNode* node, int column, const Variant& value) override;
    // Removes the cell text of a column index from the node.
    virtual void DeleteNodeColumnValue(TqmTreeListNode* node, int column);
    // Moves the node's cell text of a column index to another.
    virtual void MoveNodeColumnValue(TqmTreeListNode* node, int fromIndex, int toIndex);
    int GetBandCount() const override { return bands_->GetCount(); }
    int GetVisibleBandCount() const override { return bands_->GetVisibleCount(); }
    int GetBandAbsoluteIndex(int visibleBand) const override {
        return bands_->VisibleIndexToIndex(visibleBand);
    }
    int GetBandVisibleIndex(int band) const override { return bands_->IndexToVisibleIndex(band); }
    std::string GetBandCaption(int band) const override;
    std::string GetVisibleBandCaption(int visibleBand) const override;
    TAlignment GetVisibleBandAlignment(int visibleBand) const override;
    int GetVisibleBandWidth(int visibleBand) const override;
    int GetBandWidth(int band) const override;
    TAlignment GetBandAlignment(int band) const override;
    void SetBandWidth(int visibleBand, int width) override;
    int GetVisibleBandMinWidth(int visibleBand) const override;
    bool CanBandSizing(int visibleBand) const override;
    int GetFixedLeftBandIndex() const override;
    int GetFixedRightBandIndex() const override;
    bool GetBandOnlyOwnColumns(int visibleBand) const override;
    int GetBandHeaderRowCount(int visibleBand) const override;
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
    int GetColumnLineHeight(TCanvas* canvas, int header) override;
    // Whether the new-item row is being edited: the column drawers paint it only then.
    bool IsNewItemRowEditing() const override { return true; }
    TAlignment GetCellAlignment(TqmTreeListNode* node, int header) const override;
    bool DoCalcRowLineHeight(TqmTreeListNode* node, int header, int& lineCount, int& lineHeight) override;
    void AdjustHeaderPanelRowCount() override;
    bool IsExistFooterCell(int header) const override;
    bool IsBandHeaderWidth() const override;
    using TCustomqmTreeList::IsShowButtonAlways;
    bool IsShowButtonAlways(int x, int y, bool sameNode) override;
    void DoEditing(TqmTreeListNode* node, bool& allow) override;
    bool CanEditModify() override;
    // One editor per editor class, made for the focused column's class.
    TqmInplaceEdit* CreateEditor() override;
    TqmInplaceEdit* FindEditor() override;
    void ChangeBandRowCount(int rows) override { SetBandRowCount(rows); }
    void ChangeHeaderPanelRowCount(int rows) override { SetHeaderPanelRowCount(rows); }
    void ScaleBandWidths(int numerator, int denominator) override;
    void ScaleBandHeaderWidths(int visibleBand, int numerator, int denominator) override;
    void ApplyBandBestFit(int visibleBand) override;
    void ApplyHeaderBestFit(int header) override { ApplyBestFit(GetColumn(header)); }
    void DoBandClick(int visibleBand) override;
    void DoHeaderClick(int header) override;
    void DoBandButtonClick() override;
    void DoHeaderButtonClick() override;
    void DoChangedColumnsWidth() override;
    void ClearViewInfo() override;
    void ClearRowHeightCache() override;
    void ClearHeaderWidthCache() override { headerWidths_.clear(); }
    void RefreshNodeList() override;
    // From the header width cache, filled on first use outside updates.
    int GetHeaderDisplayWidth(int header) const override;

    // Band and header customizing (band arguments are visible indexes unless named band).
    void MoveBand(int fromVisibleBand, int toVisibleBand) override;
    bool CanBandDragging(int visibleBand) const override;
    void DoDragOverBand(TPoint point, int band, bool& accept) override;
    void DoDragEndBand(int band, int& newIndex, bool& accept) override;
    bool GetBandDisableCustomizing(int band) const override;
    bool IsBandHidden(int band) const override;
    void HideBand(int band) override;
    void ShowBand(int position, int band) override;
    bool CanHeaderDragging(int header) const override;
    void DoDragOverHeader(TPoint point, int header, bool& accept) override;
    void DoDragEndHeader(int header, TqmHeaderPosInfo& info, bool& accept) override;
    bool GetHeaderDisableCustomizing(int header) const override;
    void MoveHeader(int header, int visibleBand, int col, int row) override;
    void HideHeader(int header) override;
    bool IsHeaderHidden(int header) const override;
    bool IsHeaderBandVisible(int header) const override;
    void ShowHeader(int visibleBand, int row, int header, int col) override;
    void StartBandDragging(int visibleBand) override;
    void StartHeaderDragging(int header) override;

    // Hooks for descendants: the header's sort mark, a cell drawer run before OnCustomDrawCell,
    // and a notice after a header was dropped in a one-band layout.
    TqmTLHeaderSortHook HeaderSortHook;
    TqmTLCustomDrawCell CustomDrawCellHook;
    TqmTLColumnEvent HeaderDroppedHook;

protected:
    void BeforeDestruction() override;
    void Loaded() override;
    void FontChanged() override;
    // Header rows: empty rows close up, every column's row within the rows its band uses.
    void NormalizeHeaderRows();
    // The band maps and the header position cache.
    void BuildHeaderLayout();
    // Empties the band maps and the header positions (and, outside an update, the view caches).
    void ClearHeaderCaches();
    // The open customizing form's lists show the hidden bands and headers of now.
    void RefreshCustomizingLists();

private:
    friend class TqmTreeListColumn;
    friend class TqmTreeListBands;
    static TqmTreeListTextNode* TextNode(TqmTreeListNode* node) {
        return static_cast<TqmTreeListTextNode*>(node);
    }
    void SetNodeImage(TqmTreeListNode* node, int TqmTreeListTextNode::*field, int value, int current);
    void AppendColumn(TqmTreeListColumn* column);
    void ApplyDefaultLayout();
    void SaveLayout(TqmRegIniWrapper& store, const std::string& path);
    void LoadLayout(TqmRegIniWrapper& store, const std::string& path);
    std::string IniSection(bool saving) const;
    TqmTreeListColumn* FocusedColumn() const;
    TqmTreeListBand* AbsoluteBand(int band) const;
    // Visible, in a band, and that band visible (the header is shown).
    bool IsShown(const TqmTreeListColumn* column) const;
    // The visible columns of a band (absolute index) on a row, in column order.
    std::vector<TqmTreeListColumn*> RowColumns(int band, int row) const;
    int CountBandRows(int band) const;
    bool CacheReady() const { return !positionsBuilding_ && !positions_.empty(); }
    void CalcHeaderWidths() const;

    std::unique_ptr<TqmTreeListBands> bands_;
    int bandMaxRowCount_ = 5;
    int bandRowCount_ = 1;
    std::vector<TqmTreeListColumn*> columns_;
    bool defaultLayout_ = true;
    std::vector<TqmInplaceEdit*> editors_;
    int headerMinRowCount_ = 1;
    int headerPanelMaxRowCount_ = 5;
    int headerPanelRowCount_ = 1;
    std::string iniFileName_, iniSectionName_;
    int sortingLock_ = 0;
    // Per open sort-update bracket: whether it took the sorting lock (multi-sorting may be turned
    // on or off inside the bracket).
    std::vector<bool> sortUpdateLocks_;
    std::string parentFormName_;
    std::string registryPath_;
    bool adjusting_ = false;
    std::vector<TqmTreeListColumn*> sortedColumns_;
    bool layoutRestored_ = false, layoutStored_ = false;
    // Visible band to absolute index, and absolute to visible (-1 for hidden bands).
    std::vector<int> visibleBands_, bandVisibleIndexes_;
    bool bandMapsBuilding_ = false;
    // Per visible band, per header row, the column indexes in place order.
    std::vector<std::vector<std::vector<int>>> positions_;
    bool positionsBuilding_ = false;
    // On-screen header widths per column (0 for headers not shown); empty until asked for.
    mutable std::vector<int> headerWidths_;
    mutable int headerWidthsClient_ = 0; // the client width they were worked out for
    mutable bool widthsFilling_ = false;
    int storageLoadLock_ = 0;
};
