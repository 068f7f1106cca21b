// The data-aware grid: rows are the records of one dataset. In plain grid mode the grid holds
// one node per visible row and node N shows the data link's record buffer N, so a dataset of any
// size costs only a screenful; in load-all mode (egoLoadAllRecords, or any grouped column) every
// record is a node, grouped under group rows by the values of the group columns, with group and
// footer summaries computed in the same pass.
#pragma once

#include "dbtreelist/qmDBCtrl.h"
#include "platform/forms/Timer.h"
#include "treelist/qmTLStorage.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class TCustomqmDBGrid;

enum TqmDBGridOption {
    egoColumnSizing,
    egoColumnMoving,
    egoEditing,
    egoTabs,
    egoTabThrough,
    egoRowSelect,
    egoMultiSelect,
    egoCanDelete,
    egoConfirmDelete,
    egoCanNavigation,
    egoCanAppend,
    egoCancelOnExit,
    egoImmediateEditor,
    egoCanInsert,
    egoLoadAllRecords,
    egoPreview,
    egoDrawEndEllipsis,
    egoStoreToRegistry,
    egoAutoWidth,
    egoShowHourGlass,
    egoCaseInsensitive,
    egoDblClick,
    egoIndicator,
    egoExtMultiSelect,
    egoResetColumnFocus,
    egoExtCustomizing,
    egoHideFocusRect,
    egoStoreToIniFile,
    egoUseLocate,
    egoSmartReload,
    egoSmartRefresh,
    egoSeekDetail
};
using TqmDBGridOptions = TSet<TqmDBGridOption, 32>;

enum TqmDBGridOptionEx {
    egoInvertSelect,
    egoUseBitmap,
    egoBandHeaderWidth,
    egoAutoCalcPreviewLines,
    egoBandSizing,
    egoBandMoving,
    egoHorzThrough,
    egoVertThrough,
    egoCellMultiSelect,
    egoEnterThrough,
    egoEnterShowEditor,
    egoFullSizing,
    egoDragScroll,
    egoDragExpand,
    egoDragCollapse,
    egoRowAutoHeight,
    egoBandButtonClicking,
    egoBandPanelSizing,
    egoHeaderButtonClicking,
    egoHeaderPanelSizing,
    egoRowSizing,
    egoAutoSort,
    egoNotHideColumn,
    egoMultiSort,
    egoShowButtonAlways,
    egoAutoHeaderPanelHeight,
    egoKeepColumnWidth,
    egoSyncSelection,
    egoCollapsedReload,
    egoAnsiSort,
    egoMouseScroll,
    egoAutoSearch
};
using TqmDBGridOptionsEx = TSet<TqmDBGridOptionEx, 32>;

using TAddGroupColumnEvent = std::function<void(TObject* sender, TqmDBTreeListColumn* column, bool& allow)>;
using TEndDragGroupColumn =
    std::function<void(TObject* sender, TqmDBTreeListColumn* column, int index, bool& allow)>;
using TqmGetGroupRowSuffix = std::function<void(TObject* sender, TqmTreeListNode* node, std::string& text)>;
using TqmGroupSummaryEvent =
    std::function<void(TObject* sender, TqmTreeListNode* node, TDataSet* dataSet, long double& value)>;
using TqmDBGridBackgroundDrawEvent = std::function<void(TObject* sender, TCanvas* canvas, const TRect& rect)>;

class TqmDBGridColumn : public TqmDBTreeListColumn {
    TL_CLASS(TqmDBGridColumn, TqmDBTreeListColumn)
    using TqmDBTreeListColumn::TqmDBTreeListColumn;
};

class TqmDBGridMaskColumn : public TqmDBTreeListMaskColumn {
    TL_CLASS(TqmDBGridMaskColumn, TqmDBTreeListMaskColumn)
    using TqmDBTreeListMaskColumn::TqmDBTreeListMaskColumn;
};

class TqmDBGridNode : public TqmDBTreeListControlNode {
    TL_CLASS(TqmDBGridNode, TqmDBTreeListControlNode)
    using TqmDBTreeListControlNode::TqmDBTreeListControlNode;

    // What only a group row has: the shared value of its column, the column's own summary and one per
    // item of its summary group. Made on first use, so a record row carries a pointer only.
    struct TGroupRow {
        Variant GroupValue = Null;
        TqmSummaryAccumulator Summary;
        std::vector<TqmSummaryAccumulator> ItemSummaries;
    };
    // The record's bookmark in partial load mode.
    std::string Bookmark;
    // The record's ordinal in the load that made it; a group row carries its first record's.
    int RecordPosition = 0;
    // The group row's state for reading; a row without one reads a Null value and empty summaries.
    const TGroupRow& GetGroupRow() const;
    TGroupRow& EditGroupRow();
    const Variant& GetGroupValue() const { return GetGroupRow().GroupValue; }
    bool IsGroup() const { return GetCount() > 0; }
    void DeleteNodeRecord() override;

private:
    std::unique_ptr<TGroupRow> groupRow_;
};

class TqmGridDataLink : public TqmDBTreeListControlDataLink {
    TL_CLASS(TqmGridDataLink, TqmDBTreeListControlDataLink)
    explicit TqmGridDataLink(TCustomqmDBGrid* grid);

protected:
    void LayoutChanged() override;
    void FocusControl(TField** field) override;
};

// The grid family's default column classes.
TqmDefaultColumnClasses& GridColumnClasses();
void DefaultGridColumnClassByField(const TqmColumnClassChooser& chooser);
void ResetDefaultGridColumnClasses();

class TCustomqmDBGrid : public TCustomqmDBTreeListControl {
    TL_CLASS(TCustomqmDBGrid, TCustomqmDBTreeListControl)
    explicit TCustomqmDBGrid(TComponent* owner);
    ~TCustomqmDBGrid() override;

    void SetDataSource(TDataSource* value);
    TqmDBGridOptions GetOptions() const { return options_; }
    void SetOptions(TqmDBGridOptions value);
    TqmDBGridOptionsEx GetOptionsEx() const { return optionsEx_; }
    void SetOptionsEx(TqmDBGridOptionsEx value);
    bool GetDefaultFields() const override { return defaultFields_; }
    void SetDefaultFields(bool value);
    bool GetUseBookmarks() const { return useBookmarks_; }
    void SetUseBookmarks(bool value);
    bool GetShowGroupPanel() const { return showGroupPanel_; }
    void SetShowGroupPanel(bool value);
    bool GetShowSummaryFooter() const { return GetShowFooter(); }
    void SetShowSummaryFooter(bool value) { SetShowFooter(value); }
    TColor GetGroupPanelColor() const { return groupPanelColor_; }
    void SetGroupPanelColor(TColor value);
    TColor GetGroupPanelFontColor() const { return groupPanelFontColor_; }
    void SetGroupPanelFontColor(TColor value);
    const std::string& GetSummarySeparator() const { return summarySeparator_; }
    void SetSummarySeparator(const std::string& value);
    TqmDBGridSummaryGroups* GetSummaryGroups() const { return summaryGroups_.get(); }

    // Modes.
    bool IsGridMode() const;
    bool IsLoadAllMode() const { return !IsGridMode(); }
    bool IsPartialLoadMode() const { return IsGridMode() && partialLoad_; }
    bool GetPartialLoad() const { return partialLoad_; }
    void SetPartialLoad(bool value);
    int GetPartialLoadBufferCount() const { return partialLoadBufferCount_; }
    void SetPartialLoadBufferCount(int value) { partialLoadBufferCount_ = value; }
    // Partial load mode holds a window of max(5 pages, PartialLoadBufferCount) records.
    int GetRecordWindowSize();
    // In partial load mode the window takes every record of the dataset, all of them selected
    // with select.
    void LoadAllRecords(bool select);
    // The window reaches the first and the last record.
    bool IsFirstRecordLoaded() const { return firstLoaded_; }
    bool IsLastRecordLoaded() const { return lastLoaded_; }

    // Grouping.
    int GetGroupColumnCount() const { return static_cast<int>(groupColumns_.size()); }
    TqmDBTreeListColumn* GetGroupColumn(int index) const;
    bool AddGroupColumn(TqmDBTreeListColumn* column) {
        return InsertGroupColumn(GetGroupColumnCount(), column);
    }
    bool InsertGroupColumn(int index, TqmDBTreeListColumn* column);
    void RemoveGroupColumn(int index);
    void ClearGroupColumns();
    void BeginGrouping();
    void EndGrouping();
    // Runs change between BeginGrouping and EndGrouping: the rows regroup once, at its end. A change
    // that throws lets go of the lock and leaves the regroup to the next one, so no destructor ever
    // runs a regroup (which reads the dataset and can fail).
    void ChangeGrouping(const std::function<void()>& change);
    virtual bool CanAddGroupColumn(TqmDBTreeListColumn* column);
    int CalcGroupPanelHeight(int groupCount) const;
    TRect GetGroupButtonRect(int index) const;
    // The drop index of a point on the group panel: the first button whose middle lies right of it.
    int GetGroupDropIndex(TPoint point) const;

    // Ends a header drag: over the group panel the column is grouped at the drop index; a group
    // button dragged elsewhere ungroups its column after the control's own drop handling.
    void DoDragEndHeader(int header, TqmHeaderPosInfo& info, bool& accept) override;
    void EndHeaderDragging(bool drop) override;
    // Over the group panel the arrows point at the drop index and the cursor says whether the
    // column may be grouped; elsewhere the control's own.
    void GetHeaderDropPosition(TPoint screenPoint, TqmHeaderPosInfo& info, int dragged, bool isBand) override;
    void GetHeaderDragCursor(TPoint point, TCursor& cursor) override;
    virtual void DoEndDragGroupColumn(TqmDBTreeListColumn* column, int index, bool& allow);
    // OnHideColumn and OnShowColumn follow the inherited handling.
    void HideHeader(int header) override;
    void ShowHeader(int visibleBand, int row, int header, int col) override;
    // The group column whose panel button holds the point (client coordinates); nil when none.
    TqmDBTreeListColumn* GroupButtonAt(TPoint point);
    // A drag's screen point on the shown group panel, not on the customizing form above it: the
    // point in the panel's coordinates.
    std::optional<TPoint> GroupPanelPoint(TPoint screenPoint);
    // The dragged header is an ungrouped column that may not be grouped.
    bool RefusesGrouping(int header);
    // The group panel's slide is running.
    bool IsPanelSliding() const { return slideStart_ != 0; }

    // Deleting with the confirmation of the grid.
    bool ConfirmDelete();
    void DeleteSelection() override;

    // Answers to the base.
    TqmDBTreeListControlDataLink* GetDataLink() const override { return link_.get(); }
    bool IsCancelOnExit() const override { return options_.Contains(egoCancelOnExit); }
    bool IsCanInsert() const override { return options_.Contains(egoCanInsert); }
    bool IsCanNavigation() const override { return IsPlainGridMode() || options_.Contains(egoCanNavigation); }
    bool IsPlainGridMode() const override { return IsGridMode() && !partialLoad_; }
    bool IsKeyFieldMissing() const override { return !GetKeyFieldBinding() && !IsPlainGridMode(); }
    bool IsLoadAllRecords() const override {
        return IsLoadAllMode() || (IsPartialLoadMode() && firstLoaded_ && lastLoaded_);
    }
    bool IsUseBookmarks() const override { return useBookmarks_ || IsPlainGridMode(); }
    // Plain grid mode keeps one node without records, which shows no row.
    bool IsRowNode(TqmTreeListNode* node) const override;
    void SetDataChangeLocked(bool value) override { internalLoad_ = value; }
    bool IsDataChangeLocked() const override { return internalLoad_ || locating_; }
    TComponentClass GetDefaultColumnClass() const override;
    TComponentClass GetColumnClassForField(TField* field) const override;

    void DataSetChanged() override;
    void ActiveChanged(bool active) override;
    void DataSetScrolled(int distance) override;
    void RecordChanged(TField* field) override;
    void UpdateData() override;
    void RefreshNode(TqmTreeListNode*& node) override;
    void RefreshNodes() override;
    void ColumnFieldChanged(TqmDBTreeListColumn* column) override;
    void SetColumnGroupIndex(TqmDBTreeListColumn* column, int groupIndex) override;
    void RenameSummaryColumn(const std::string& oldName, const std::string& newName) override;
    // Also clears egoAutoHeaderPanelHeight, which would otherwise switch it on again.
    void ClearAutoHeaderPanelHeight() override;
    // From another grid the grouping comes along: the columns of the same names, in its order.
    void AssignColumns(TCustomqmTreeListControl* source) override;

    // Core questions.
    TqmTreeListNode* CreateNode() override { return new TqmDBGridNode(this); }
    std::string GetNodeString(TqmTreeListNode* node, int column) override;
    Variant GetNodeVariant(TqmTreeListNode* node, int column) override;
    std::string GetPreviewText(TqmTreeListNode* node) override;
    bool IsSingleTextNode(TqmTreeListNode* node) const override;
    TAlignment GetCellAlignment(TqmTreeListNode* node, int header) const override;
    int GetGroupPanelHeight() override;
    int GetGroupIndentWidth() const override;
    void DrawGroupPanel(TCanvas* canvas, const TRect& rect) override;
    bool IsCustomDrawCell(int header) const override;
    void DoCustomDrawCell(TCanvas* canvas, const TRect& rect, TqmTreeListNode* node, int header,
                          bool selected, bool focused, bool newItemRow, std::string& text, TColor& color,
                          TFont* font, TAlignment& alignment, bool& done) override;
    // GridLineColor when set; else, without grouping, a line that shows on the background.
    using TCustomqmDBTreeListControl::GetGridLineColor;
    TColor GetGridLineColor(TColor background) const override;
    void BeginNodeDraw(TqmTreeListNode* node) override;
    void EndNodeDraw(TqmTreeListNode* node) override;
    void AfterLayoutChanged() override;
    void GetVScrollInfo(int& max, int& page, int& pos) override;
    bool CanWheelScroll() override;
    void WheelScroll(int rows) override;
    bool CanCacheRowHeight() const override { return !IsPlainGridMode(); }
    // With egoSeekDetail a group row passes the focus on to its first record row.
    void SetFocusedNodeColumn(TqmTreeListNode* node, int column, bool makeVisible) override;
    // In plain grid mode a row beyond the ones shown is a record: the dataset moves to it, and the
    // focus follows the dataset.
    void SetFocusedNodeAbsoluteIndex(int index) override;
    bool FocusCollapsingNode(TqmTreeListNode* node) override;
    // In partial load mode the window grows when the rows scroll near one of its ends.
    void SetTopVisibleNode(TqmTreeListNode* node) override;
    // The ends of the dataset: in plain grid mode its BOF and EOF, in partial load mode the rows' ends
    // where the window reaches the dataset's.
    bool IsFirstNode(const TqmTreeListNode* node) const override;
    bool IsLastNode(const TqmTreeListNode* node) const override;
    void DoEditing(TqmTreeListNode* node, bool& allow) override;
    // An empty dataset that takes no new records has nothing to edit: its columns read as read-only.
    bool GetReadOnly() override;
    bool IsEditorActive() const override;
    bool IsDblClick() const override { return options_.Contains(egoDblClick); }
    std::string GetFooterText(TqmTreeListNode* node, int header, int level) override;
    // Sorting (load-all mode with egoAutoSort): group rows by their value or, sorting by summary,
    // their summary; record rows by the held value, text upper-cased with egoCaseInsensitive.
    // Header clicks sort in load-all mode only: the grid modes show the dataset's own order.
    bool IsAutoSort() const override { return optionsEx_.Contains(egoAutoSort) && IsLoadAllMode(); }
    bool IsMultiSort() const override { return optionsEx_.Contains(egoMultiSort) && !IsPlainGridMode(); }
    // A group level is ordered by its own column alone.
    bool IsMultiSortEnabled(int header) const override;
    void SortedColumnChanged(TqmTreeListColumn* column) override;
    Variant GetSortValue(TqmTreeListNode* node, int header) override;
    void ApplySort() override;
    // The bracket also holds the grouping lock, so the rows regroup once at its end.
    void BeginSortUpdate() override;
    void EndSortUpdate() override;
    bool IsExistRowFooterCell(TqmTreeListNode* node, int header, int level) const override;
    bool HasLevelFooter(int level) const override;

    // Copying as text: in plain grid mode one line per record of the dataset (per selected record).
    void SaveAllToStrings(TStrings* list) override;
    void SaveSelectedToStrings(TStrings* list) override;

    // Selection.
    bool IsNodeSelected(TqmTreeListNode* node) const override;
    void SetNodeSelected(TqmTreeListNode* node, bool selected) override;
    bool CanNodeSelected(TqmTreeListNode* node) override;
    bool CanSelectRange() override { return !IsPlainGridMode(); }
    // The anchor's record is kept by its bookmark where rows show other records as the dataset
    // moves (plain grid mode) or are loaded anew (partial load mode).
    void SetSelectionAnchor(TqmTreeListNode* node) override;
    // In plain grid mode the selected rows shown, or the focused row when none is selected.
    void InvalidateSelection() override;
    // In partial load mode the window is read again with the range selected as it loads.
    void SelectRange(TqmTreeListNode* from, TqmTreeListNode* to) override;

    // Reloads the nodes keeping the focused record and the open group rows; regroups after a
    // change of the group columns.
    void ReloadNodes();
    void RegroupNodes();
    // The record count of the last load, the footers' count.
    int GetLoadedRecordCount() const { return recordCounter_; }
    // Exports into a file (dbtreelist/qmGrExpt.h): every row with saveAll, else the selected rows
    // when there are any. SaveToXLS answers how many characters became "?" in the worksheet.
    void SaveToHTML(const std::string& fileName, bool saveAll);
    int SaveToXLS(const std::string& fileName, bool saveAll);
    void SaveToText(const std::string& fileName, bool saveAll, const std::string& separator,
                    const std::string& beginString, const std::string& endString);
    // Group row text: caption, " : ", value, " " and the group summary.
    std::string GetGroupRowText(TqmTreeListNode* node);
    std::string GetGroupSummaryText(TqmTreeListNode* node);

    TAddGroupColumnEvent OnAddGroupColumn;
    TEndDragGroupColumn OnEndDragGroupColumn;
    TNotifyEvent OnReloadGroupList;
    TNotifyEvent OnClearNodeData;
    TqmGetGroupRowSuffix OnGetGroupRowSuffix;
    TqmGroupSummaryEvent OnGroupSummary;
    TqmDBGridBackgroundDrawEvent OnBackgroundDrawEvent;
    TqmTLColumnEvent OnHideColumn;
    TqmTLColumnEvent OnShowColumn;
    // Every cell, group rows included (with the group column of their level), before the columns'
    // own painting.
    TCustomDrawEvent OnCustomDraw;

protected:
    // Layout storage adds each column's "GroupIndex" and the grid's "ShowGroupPanel",
    // "ShowNewItemRow", "ShowRowFooter" and "ShowSummaryFooter".
    void SaveSettingsToRegIni(TqmRegIniWrapper& store, const std::string& path) override;
    void SaveColumnToRegIni(TqmRegIniWrapper& store, const std::string& section,
                            TqmTreeListColumn* column) override;
    void LoadSettingsFromRegIni(TqmRegIniWrapper& store, const std::string& path) override;
    void KeyDown(WORD& key, TShiftState shift) override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    void WndProc(TMessage& message) override;
    void Resize() override;
    void Loaded() override;
    void Notification(TComponent* component, TOperation operation) override;

    virtual void DoClearNodeData();
    // Loads every record into nodes (load-all mode).
    virtual void LoadNodes();

private:
    friend class TqmDBGridNode;
    friend class TqmGridDataLink;
    friend class TqmDBGridExport; // walks the dataset as the grid's own movement
    TqmDBGridNode* GridNode(TqmTreeListNode* node) const { return static_cast<TqmDBGridNode*>(node); }
    void MapOptions();
    // A change of the group list under the update lock and ChangeGrouping.
    void ChangeGroupList(const std::function<void()>& change);
    bool HasActiveDataSet() const;
    void BindKeyField();

    // Plain grid mode.
    // The records the window shows: the rows that fit whole.
    int WholeRowCount();
    // How many rows of one line fit: the most rows of any height can.
    int LineRowCapacity();
    bool HasVariableRowHeights() const;
    // The rows held that fit whole from the top, measured; at least 1.
    int MeasuredRowCount();
    void SetPlainNodeCount(int wanted);
    void SyncPlainNodes();
    void SyncFocusWithDataSet();
    void PlainKeyDown(WORD& key, TShiftState shift);
    void PlainScroll(int code);
    void SelectDataSetRange(int distance, bool forward);
    std::string RowBookmark(TqmTreeListNode* node);
    // The header line, then a line per record (per selected bookmark), walking the dataset.
    void SaveRecordsToStrings(TStrings* list, bool selectedOnly);

    // Partial load mode: the window around the current record, after the last row or before the
    // first, or every record. A load around the record keeps the window's rows before it in place
    // when it holds the record, and keeps every selected row. The top row keeps its distance from
    // the focused row, or the focused row comes to the top or the bottom after a jump. A select
    // range selects the records so many rows from the current one (both ends included) as they
    // load.
    enum TWindowLoad { wlAround, wlForward, wlBackward, wlAll };
    enum TWindowTop { wtInPlace, wtFocusedAtTop, wtFocusedAtBottom };
    struct TWindowSelect {
        int First, Last;
    };
    void LoadRecordWindow(TWindowLoad direction, TWindowTop top = wtInPlace,
                          std::optional<TWindowSelect> select = std::nullopt);
    TqmTreeListNode* CurrentRecordRow() const;

    // Load-all mode. A record is read from the dataset's current record, or, regrouping without
    // reading the dataset, from what its node held.
    struct THeldRecord {
        Variant Key;
        int RecordPosition = 0;
        TPackedVariants Values;
        TPackedVariants LookupKeys;
        TPackedTexts Strings;
        std::string PreviewText;
    };
    Variant ReadValue(TField* field, const THeldRecord* held) const;
    TqmDBGridNode* FindGroupNode(TqmTreeListNode* parent, int level, const Variant& value,
                                 TqmTreeListNode*& before);
    TqmDBGridNode* GroupPathForRecord(const THeldRecord* held = nullptr);
    void AccumulateGroupSummaries(TqmDBGridNode* recordNode, const THeldRecord* held = nullptr);
    // Rebuilds the group rows and every summary from the values the record rows hold, keeping
    // open group rows, the selection and the focused record.
    void RegroupHeldRecords();
    bool CanSmartRefresh() const;
    // The current record's row is read again (edited, the row of a posted insert or of an edited
    // key); then the rows regroup.
    void SmartRefreshRecord(TqmDBGridNode* edited);
    // After a load with egoCollapsedReload: a current record inside a collapsed group moves to the
    // group's first record, the one its row stands for.
    void SeekCollapsedGroup();
    std::vector<std::vector<Variant>> ExpandedGroupPaths() const;
    void ExpandGroupPaths(const std::vector<std::vector<Variant>>& paths);
    void FinishGroupSummaries();
    void CopyGroupKeys();
    bool LocateNode(TqmTreeListNode* node);
    void FocusCurrentRecord();
    // The first record row below node (node itself when it is a record row).
    static TqmTreeListNode* FirstDetailRow(TqmTreeListNode* node);
    void InsertNodeForRecord(bool atEnd);
    TqmDBTreeListColumn* LevelColumn(int level) const;
    TqmDBGridSummaryGroup* ColumnSummaryGroup(TqmDBTreeListColumn* column) const;
    void PrepareSummaryGroups();
    void PostPendingEdit();

    std::unique_ptr<TqmGridDataLink> link_;
    TqmDBGridOptions options_;
    TqmDBGridOptionsEx optionsEx_;
    bool defaultFields_ = false;
    bool useBookmarks_ = true;
    bool showGroupPanel_ = false;
    TColor groupPanelColor_, groupPanelFontColor_;
    std::string summarySeparator_ = ", ";
    std::unique_ptr<TqmDBGridSummaryGroups> summaryGroups_;

    bool internalLoad_ = false;
    bool locating_ = false;
    bool syncingFocus_ = false;
    bool collapsingFocus_ = false;
    bool moveBy_ = false;
    int nodeDrawNesting_ = 0;
    int savedActiveRecord_ = 0;
    int recordCounter_ = 0;
    TqmDBGridNode* editedNode_ = nullptr;
    Variant focusedKey_ = Null;
    std::string anchorBookmark_;
    bool syncingNodes_ = false;
    int thumbTrack_ = -1;

    void SlideStep();
    TqmDBTreeListColumn* pressedGroup_ = nullptr;
    TPoint pressPoint_;
    bool pressPending_ = false;
    bool buttonDroppedOut_ = false;
    std::unique_ptr<TTimer, TObjectFree> slideTimer_;
    unsigned slideStart_ = 0;
    int slideHeight_ = 0;
    int slideStep_ = 1;

    std::vector<TqmDBTreeListColumn*> groupColumns_;
    std::vector<std::string> recordedGroupFields_;
    int groupingLock_ = 0;
    bool recordedPlain_ = false;
    bool relayout_ = false;
    // The group columns changed since the last load; the record rows hold every record of a load.
    bool groupListChanged_ = false;
    bool heldLoad_ = false;
    bool partialLoad_ = false;
    int partialLoadBufferCount_ = 100;
    bool firstLoaded_ = false, lastLoaded_ = false;
    bool windowLoading_ = false;
};

class TqmDBGrid : public TCustomqmDBGrid {
    TL_CLASS(TqmDBGrid, TCustomqmDBGrid)
    using TCustomqmDBGrid::TCustomqmDBGrid;
};
