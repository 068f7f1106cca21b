// The data-aware tree-list control base: TCustomqmDBTreeListControl binds the column tree list to
// one dataset through a data link. It owns what the grid and the tree list share: the field map,
// nodes that carry a record key and the field values of their cells, the selected list kept in
// bookmark order, the editing rules that put the dataset into edit state and write an edit back
// into the field, the data-aware column with its summaries, and the default column class per
// field type.
#pragma once

#include "dbtreelist/qmDBSummary.h"
#include "platform/classes/ClassRegistry.h"
#include "platform/db/DataSource.h"
#include "platform/rtl/PackedVariant.h"
#include "treelist/qmTLControl.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TCustomqmDBTreeListControl;

// The dataset's controls disabled while the control walks or loads it, enabled again on every
// path out (which tells the control once).
using TDataSetControlsDisabled = TBracket<TDataSet, &TDataSet::DisableControls, &TDataSet::EnableControls>;

// Takes the dataset back to a record on every path out, unless told to stay where it is. A record
// gone meanwhile, or the dataset failing again, leaves it where it stopped: the first error goes on.
class TDataSetReturn {
public:
    TDataSetReturn(TDataSet* dataSet, std::string bookmark)
        : dataSet_(dataSet), bookmark_(std::move(bookmark)) {}
    ~TDataSetReturn();
    TDataSetReturn(const TDataSetReturn&) = delete;
    TDataSetReturn& operator=(const TDataSetReturn&) = delete;
    void Stay() { stay_ = true; }

private:
    TDataSet* dataSet_;
    std::string bookmark_;
    bool stay_ = false;
};

class TqmDBTreeListControlNode;

using TColumnGetText = std::function<void(TObject* sender, TqmTreeListNode* node, std::string& text)>;
using TqmGetEditColor =
    std::function<void(TObject* sender, TqmTreeListNode* node, TqmTreeListColumn* column, TColor& color)>;
using TqmGetPreviewTextEvent = std::function<void(TObject* sender, TqmTreeListNode* node, std::string& text)>;
class TqmDBTreeListColumn;
// A cell painted by the application: the handler paints into rect and sets done, else the cell
// is painted as usual with the colour it leaves.
using TCustomDrawEvent = std::function<void(
    TObject* sender, TCanvas* canvas, const TRect& rect, TqmTreeListNode* node, TqmDBTreeListColumn* column,
    const std::string& text, TFont* font, TColor& color, bool selected, bool focused, bool& done)>;
using TCustomDrawHeaderEvent = std::function<void(TObject* sender, TCanvas* canvas, const TRect& rect,
                                                  TqmDBTreeListColumn* column, bool& done)>;
using TqmDrawSummaryFooter =
    std::function<void(TObject* sender, TCanvas* canvas, const TRect& rect, std::string& text,
                       TAlignment& alignment, TFont* font, TColor& color, bool& done)>;

// The column of both data-aware controls: bound to a dataset field by name, with the grouping
// settings of the grid and the footer summary of both.
class TqmDBTreeListColumn : public TqmTreeListColumn {
    TL_CLASS(TqmDBTreeListColumn, TqmTreeListColumn)
    explicit TqmDBTreeListColumn(TComponent* owner);
    ~TqmDBTreeListColumn() override;

    void Assign(TPersistent* source) override;
    void SetName(const std::string& name) override;
    void RestoreDefaults() override;

    TCustomqmDBTreeListControl* GetDBControl() const;
    const std::string& GetFieldName() const { return fieldName_; }
    void SetFieldName(const std::string& value);
    // The bound field; nil when unbound.
    TField* GetField() const { return field_; }
    bool GetDisableGrouping() const { return disableGrouping_; }
    void SetDisableGrouping(bool value);
    int GetGroupIndex() const { return groupIndex_; }
    void SetGroupIndex(int value);
    TqmSummaryType GetSummaryType() const { return summaryType_; }
    void SetSummaryType(TqmSummaryType value);
    const std::string& GetSummaryField() const { return summaryField_; }
    void SetSummaryField(const std::string& value) { summaryField_ = value; }
    const std::string& GetSummaryFormat() const { return summaryFormat_; }
    void SetSummaryFormat(const std::string& value) { summaryFormat_ = value; }
    bool GetSortBySummary() const { return sortBySummary_ && summaryType_ != cstNone; }
    void SetSortBySummary(bool value) { sortBySummary_ = value; }
    const std::string& GetSummaryGroupName() const { return summaryGroupName_; }
    void SetSummaryGroupName(const std::string& value) { summaryGroupName_ = value; }
    TqmSummaryType GetSummaryFooterType() const { return summaryFooterType_; }
    void SetSummaryFooterType(TqmSummaryType value);
    const std::string& GetSummaryFooterField() const { return summaryFooterField_; }
    void SetSummaryFooterField(const std::string& value) { summaryFooterField_ = value; }
    const std::string& GetSummaryFooterFormat() const { return summaryFooterFormat_; }
    void SetSummaryFooterFormat(const std::string& value) { summaryFooterFormat_ = value; }

    TColumnGetText OnGetText;
    TqmSummaryEvent OnSummary;
    TqmSummaryEvent OnSummaryFooter;
    TCustomDrawEvent OnCustomDraw;
    TCustomDrawHeaderEvent OnCustomDrawHeader;
    TqmDrawSummaryFooter OnDrawSummaryFooter;
    // OnCustomDraw first; the inherited drawing only when it did not paint the cell.
    bool HasCustomDrawCell() const override;
    void DoCustomDrawCell(TCanvas* canvas, const TRect& rect, TqmTreeListNode* node, bool selected,
                          bool focused, bool newItemRow, std::string& text, TColor& color, TFont* font,
                          TAlignment& alignment, bool& done) override;

    virtual bool NeedsFieldValue() const { return false; }
    using TqmTreeListColumn::GetDisplayText;
    // The bound field's display text of the current record.
    virtual std::string GetDisplayText() const;
    virtual std::string GetFieldText(TField* field) const;
    virtual std::string ValueToDisplayText(const std::string& value) const { return value; }
    virtual std::string GetSummaryFooterText() const;
    virtual std::string VariantToText(const Variant& value) const { return VarToStr(value); }
    virtual TVarType GetValueVarType() const;
    virtual bool IsBlobColumn() const { return false; }
    // Whether an edit may write the bound field (a lookup column asks its key field).
    virtual bool CanModifyField() const { return field_ && field_->GetCanModify(); }
    // Writes an edited text into the field: dates and times strictly, an empty text clears.
    virtual void SetFieldText(TField* field, const std::string& text);

    TAlignment GetDefaultAlignment() const override;
    std::string GetDefaultCaption() const override;
    bool GetDefaultReadOnly() const override;
    int GetDefaultWidth() const override;
    void SetIndex(int index) override;

    // Footer summary state, prepared and filled by the control.
    TField* FooterField = nullptr;
    TqmSummaryAccumulator Footer;
    // The grid's group summary field, bound before each load.
    TField* SummaryFieldBinding = nullptr;
    // Calls the control's ColumnFieldChanged for this column (all of them with allColumns).
    void DataSettingsChanged(bool allColumns);

private:
    friend class TCustomqmDBTreeListControl;
    friend class TCustomqmDBGrid;
    bool IsControlLoading() const;

    std::string fieldName_;
    TField* field_ = nullptr;
    bool disableGrouping_ = false;
    int groupIndex_ = -1;
    TqmSummaryType summaryType_ = cstNone;
    std::string summaryField_, summaryFormat_, summaryGroupName_;
    bool sortBySummary_ = false;
    TqmSummaryType summaryFooterType_ = cstNone;
    std::string summaryFooterField_, summaryFooterFormat_;
    bool renaming_ = false;
    // The default width with what it was measured from: layout and painting ask for it often.
    struct TWidthMemo {
        std::string Caption, HeaderFont, Font;
        int DisplayWidth = -1, Width = -1;
        bool SameInputs(const TWidthMemo& other) const {
            return Caption == other.Caption && HeaderFont == other.HeaderFont && Font == other.Font &&
                   DisplayWidth == other.DisplayWidth;
        }
    };
    mutable TWidthMemo widthMemo_;
};

// The Assign of a column kind: a source of another kind is left to Base::Assign; one of this kind is
// assigned under one update of the tree list, Base's part first, then copy takes what the kind adds.
template <typename Base, typename Kind, typename Copy>
void AssignColumnKind(Kind* column, TPersistent* source, Copy copy) {
    auto* other = dynamic_cast<Kind*>(source);
    if (!other) {
        column->Base::Assign(source);
        return;
    }
    TqmTreeListUpdate update(column->GetTreeList());
    column->Base::Assign(source);
    copy(*other);
}

// A data-aware column with an edit mask that falls back to the field's.
class TqmDBTreeListMaskColumn : public TqmDBTreeListColumn {
    TL_CLASS(TqmDBTreeListMaskColumn, TqmDBTreeListColumn)
    using TqmDBTreeListColumn::TqmDBTreeListColumn;
    void Assign(TPersistent* source) override;
    void RestoreDefaults() override;
    TComponentClass GetEditorClass() const override;
    std::string GetEditMask() const;
    void SetEditMask(const std::string& value);
    bool IsEditMaskStored() const;

private:
    std::string editMask_;
    bool maskAssigned_ = false;
};

class TqmInplaceDBTreeListMaskEdit : public TqmInplaceMaskEdit {
    TL_CLASS(TqmInplaceDBTreeListMaskEdit, TqmInplaceMaskEdit)
    using TqmInplaceMaskEdit::TqmInplaceMaskEdit;
    std::string GetEditMask() override;
};

// Where the nodes hold the lookup columns' keys (TqmDBTreeListControlNode::LookupKeys): slot i is
// the i-th column's, nullptr once it left. Kept by column, not by column index, so moving columns
// leaves the slots alone.
class TqmLookupSlots {
public:
    // -1 when the column has none.
    int Of(const TqmTreeListColumn* column) const;
    // A column without a slot takes a new one: a slot left behind may still hold keys in the nodes
    // (the columns' list destroyed whole leaves their cells), so it is not taken again before Clear.
    void Give(const TqmTreeListColumn* column);
    void Release(const TqmTreeListColumn* column);
    void Clear() { columns_.clear(); }

private:
    std::vector<const TqmTreeListColumn*> columns_;
};

// What loading a record reads, worked out once for a whole walk of the dataset: each bound
// column's cell, in column order, and the columns with a footer summary.
struct TqmLoadPlan {
    struct TCell {
        TqmDBTreeListColumn* Column;
        size_t Index;
        TField* Field;
        bool HoldsValue;
        TField* LookupKey; // only with a slot
        int LookupSlot;    // where the node holds the column's lookup key (-1: nowhere)
    };
    std::vector<TCell> Cells;
    size_t Width = 0;       // one past the highest cell index
    size_t LookupWidth = 0; // one past the highest lookup cell's slot
    // Takes the cell, widening the nodes' arrays to hold it.
    void Add(const TCell& cell) {
        Cells.push_back(cell);
        Width = std::max(Width, cell.Index + 1);
        if (cell.LookupKey) LookupWidth = std::max(LookupWidth, static_cast<size_t>(cell.LookupSlot) + 1);
    }
    std::vector<TqmDBTreeListColumn*> Footers;
    // A record's texts joined, and where each ends: one buffer the loads of a walk reuse.
    mutable std::string Joined;
    mutable std::vector<size_t> Ends;
};

class TqmDBTreeListControlNode : public TqmTreeListTextNode {
    TL_CLASS(TqmDBTreeListControlNode, TqmTreeListTextNode)
    explicit TqmDBTreeListControlNode(TCustomqmTreeList* owner);
    ~TqmDBTreeListControlNode() override;

    Variant Key = Null;
    std::string PreviewText;
    // Per column index, the field's value where the cell holds it (Empty: not held). Packed: a grid
    // holds one per cell of every record.
    TPackedVariants Values;
    // The lookup cells' key values (Empty: none) by the control's slot of each lookup column
    // (TCustomqmDBTreeListControl::GetLookupKey), so a node holds one per lookup column wherever
    // the columns stand, and none without lookup columns.
    TPackedVariants LookupKeys;

    bool HoldsValue(int column) const { return column >= 0 && !Values.IsEmpty(static_cast<size_t>(column)); }
    Variant GetHeldValue(int column) const { return Values.Get(static_cast<size_t>(column)); }
    // Deletes the node's record(s) from the dataset; nothing here.
    virtual void DeleteNodeRecord() {}
};

class TqmDBTreeListControlDataLink : public TDataLink {
    TL_CLASS(TqmDBTreeListControlDataLink, TDataLink)
    explicit TqmDBTreeListControlDataLink(TCustomqmDBTreeListControl* control);

    TCustomqmDBTreeListControl* GetControl() const { return control_; }
    bool GetModified() const { return modified_; }
    // A change typed into the control is pending.
    void Modified() { modified_ = true; }
    // Escape: re-reads a pending change, else cancels the dataset.
    void Reset();
    void ClearFieldMap() { fieldMap_.clear(); }
    void AddFieldMapping(const std::string& fieldName);
    int GetFieldMapCount() const { return static_cast<int>(fieldMap_.size()); }
    // nil out of range or for an entry without a field.
    TField* GetMappedField(int index) const;
    bool IsFieldMapped(const TField* field) const;

protected:
    void ActiveChanged() override;
    void DataSetChanged() override;
    void DataSetScrolled(int distance) override;
    void RecordChanged(TField* field) override;
    void UpdateData() override;

    TCustomqmDBTreeListControl* control_;

private:
    std::vector<int> fieldMap_;
    bool modified_ = false;
};

// A column class with the priority of the chooser that gave it.
struct TqmColumnClassEntry {
    TComponentClass Class;
    int Priority = 0;
};
using TqmColumnClassChooser =
    std::function<void(TFieldType type, TFieldKind kind, TqmColumnClassEntry& entry)>;

// The default column classes of one control family: 22 entries by field type and one for lookup
// fields; a chooser replaces an entry only with a higher priority.
class TqmDefaultColumnClasses {
public:
    explicit TqmDefaultColumnClasses(TComponentClass plain);
    void Register(const TqmColumnClassChooser& chooser);
    void Reset();
    TComponentClass ClassForField(const TField* field) const;
    TqmColumnClassEntry Entry(TFieldType type) const { return entries_[type]; }
    TqmColumnClassEntry LookupEntry() const { return lookup_; }

private:
    static constexpr int EntryCount = ftTypedBinary + 1;
    TComponentClass plain_;
    TqmColumnClassEntry entries_[EntryCount];
    TqmColumnClassEntry lookup_;
};

// The tree-list family's table.
TqmDefaultColumnClasses& TreeListColumnClasses();
void DefaultColumnClassByField(const TqmColumnClassChooser& chooser);
void ResetDefaultColumnClasses();

// The delete confirmation of the grid and the tree list: caption "Confirm", "Delete record?" or
// "Delete all selected records?"; true unless Cancel is chosen.
bool ConfirmDeleteRecords(bool selected);

// The first count characters of a UTF-8 text (never a part of one), and whether it was cut.
std::string FirstCharacters(const std::string& text, int count, bool* cut = nullptr);
// An edited text with the line breaks of the text it was made from: editors break lines with
// CR LF, a text stored with LF keeps LF.
std::string KeepLineBreaks(const std::string& edited, const std::string& stored);

// Any live data-aware control on the dataset is in the middle of its own change.
bool IsDataSetChangeLocked(TDataSet* dataSet);

class TCustomqmDBTreeListControl : public TCustomqmTreeListControl {
    TL_CLASS(TCustomqmDBTreeListControl, TCustomqmTreeListControl)
    explicit TCustomqmDBTreeListControl(TComponent* owner);
    ~TCustomqmDBTreeListControl() override;

    TDataSource* GetDataSource() const;
    TDataSet* GetDataSet() const;
    const std::string& GetKeyField() const { return keyFieldName_; }
    void SetKeyField(const std::string& value);
    TField* GetKeyFieldBinding() const { return keyField_; }
    const std::string& GetPreviewFieldName() const { return previewFieldName_; }
    void SetPreviewFieldName(const std::string& value);
    TField* GetPreviewField() const { return previewField_; }
    int GetPreviewMaxLength() const { return previewMaxLength_; }
    void SetPreviewMaxLength(int value) { previewMaxLength_ = value < 0 ? 0 : value; }
    int GetGrIndicatorWidth() const override { return grIndicatorWidth_; }
    void SetGrIndicatorWidth(int value);

    TqmDBTreeListColumn* GetDBColumn(int index) const;
    TqmDBTreeListColumn* ColumnByName(const std::string& name) const;
    TqmDBTreeListColumn* ColumnByFieldName(const std::string& fieldName) const;
    // Creates a column of the class, named control name + "Column" + N, owned by owner.
    TqmDBTreeListColumn* CreateColumnEx(const TComponentClass& columnClass, TComponent* owner);
    void CreateColumnsForFields(TDataSet* dataSet, TComponent* owner);
    void DestroyColumns() override;

    int GetSelectedCount() const override { return static_cast<int>(selected_.size()); }
    TqmTreeListNode* GetSelectedNode(int index) const override;
    const std::string& GetSelectedBookmark(int index) const { return selected_[index].Bookmark; }
    void ClearSelection() override;
    // Binary search of the selected list (bookmark order): the first equal entry or the
    // insertion point, answered from a one-entry cache while the list is unchanged.
    bool FindBookmark(const std::string& bookmark, int& index);

    // By record key (VarCompare: a total order, Null first), equal keys by tree position.
    int CompareSelectedNodes(const TqmTreeListNode* a, const TqmTreeListNode* b) const override;
    // Held value of a cell: the field value when held, else the cell's variant; "" is Null.
    Variant GetCellValue(TqmTreeListNode* node, int column);
    double GetCellNumber(TqmTreeListNode* node, int column);
    // The key value a lookup cell holds; Empty when it holds none.
    Variant GetLookupKey(TqmTreeListNode* node, int column) const;

    // Mode questions the grid and the tree list answer.
    virtual TqmDBTreeListControlDataLink* GetDataLink() const = 0;
    virtual bool GetDefaultFields() const = 0;
    virtual bool IsCancelOnExit() const { return true; }
    virtual bool IsCanInsert() const = 0;
    virtual bool IsCanNavigation() const = 0;
    virtual bool IsPlainGridMode() const { return false; }
    virtual bool IsKeyFieldMissing() const = 0;
    virtual bool IsLoadAllRecords() const = 0;
    virtual bool IsUseBookmarks() const = 0;
    virtual void SetDataChangeLocked(bool value) = 0;
    virtual bool IsDataChangeLocked() const { return false; }

    // Notifications the data link forwards.
    virtual void DataSetChanged() {}
    virtual void ActiveChanged(bool active) {}
    virtual void RecordChanged(TField* field);
    virtual void DataSetScrolled(int distance) {}
    virtual void UpdateData() {}
    virtual void RefreshNode(TqmTreeListNode*& node) {}
    virtual void ColumnFieldChanged(TqmDBTreeListColumn* column) {}
    virtual void SetColumnGroupIndex(TqmDBTreeListColumn* column, int groupIndex) {}
    virtual void PrepareSummaryFooters();
    virtual void DoBeforeCalcSummary();
    virtual void DoRefreshNodeData(TqmTreeListNode* node);
    virtual void RenameSummaryColumn(const std::string& oldName, const std::string& newName) {}
    virtual void LoadNodeValue(TqmDBTreeListControlNode* node, TqmDBTreeListColumn* column);
    // Each lookup column without a slot for its key takes one; while no node holds a key, they all
    // take them anew, in column order. A load gives them before it plans.
    void GiveLookupSlots();
    // The plan holds while the columns, their fields and their lookup slots stay as they are.
    TqmLoadPlan MakeLoadPlan() const;
    void LoadNodeValues(TqmDBTreeListControlNode* node);
    virtual void LoadNodeValues(TqmDBTreeListControlNode* node, const TqmLoadPlan& plan);
    virtual void BuildFieldMap();
    virtual void DoChangeNodeEx();
    // Runs DoChangeNodeEx when the focused record (its key, else its bookmark), the focused row's
    // level or its selection differs from the last check; nothing while updates are locked.
    void CheckChangeNodeEx();
    void DoChangeNode(TqmTreeListNode* oldNode, TqmTreeListNode* node) override;
    void DoSelectedCountChange() override;
    virtual void RefreshNodes() { LayoutChanged(); }
    virtual TComponentClass GetDefaultColumnClass() const;
    virtual TComponentClass GetColumnClassForField(TField* field) const;
    // Footer accumulation of one record (read gives a field's value; the current record's when
    // empty) and the totals after the last one.
    void AccumulateFooters(const TqmLoadPlan& plan, const std::function<Variant(TField*)>& read = {});
    void FinishFooters(int recordCount);

    // Editing rules (the in-place editor's questions).
    std::string GetEditMask() override;
    std::string GetEditingText() override;
    int GetEditMaxLength() override;
    bool CanEditModify() override;
    bool CanEditAcceptKey(char32_t key) override;
    TColor GetEditColor() override;
    void DoAfterEdit(TqmTreeListNode* node, int header, const std::string& text) override;
    void DoNewItemRowEditing(bool& allow) override;
    void StartNewItemRow() override;
    void DoEditing(TqmTreeListNode* node, bool& allow) override;
    bool IsEditorActive() const override;
    int GetIndicatorKind(TqmTreeListNode* node, bool selected) override;
    bool IsExistFooterCell(int header) const override;
    std::string GetNewItemRowText(int header) override;
    bool FocusCollapsingNode(TqmTreeListNode* node) override;
    bool TakeFocus() override;
    void SelectRange(TqmTreeListNode* from, TqmTreeListNode* to) override;
    // Sorting leaves the group columns' sorts alone: they order the group rows.
    void ClearSortedColumns() override;
    // The columns that are not grouped lose their sort, keep excepted.
    void ClearUngroupedSorts(TqmTreeListColumn* keep = nullptr);
    // A new sort replaces the others, except on a Shift click with multi-sorting and while the
    // sorting lock is held (code and stored layouts setting several sorts at once).
    void PrepareColumnSort(TqmTreeListColumn* column) override;
    // The sorted column that orders the records: with multi-sorting the first ungrouped entry of
    // the sorted-column list (seeded with the first sorted ungrouped column when it has none),
    // else the first sorted ungrouped column; nil when none.
    TqmDBTreeListColumn* GetFirstSortedColumn();
    // Without multi-sorting only the first sorted ungrouped column keeps its sort.
    void EnsureSingleSort();
    void DeleteNodeColumnValue(TqmTreeListNode* node, int column) override;
    void MoveNodeColumnValue(TqmTreeListNode* node, int fromIndex, int toIndex) override;
    void RemoveColumn(TqmTreeListColumn* column) override;
    std::string GetPreviewText(TqmTreeListNode* node) override;
    // The columns' own header and summary footer painters run before the control's events.
    bool IsCustomDrawColumnHeader(int header) const override;
    void DoCustomDrawColumnHeader(int header, TCanvas* canvas, const TRect& rect, std::string& text,
                                  TColor& color, TFont* font, TAlignment& alignment,
                                  TqmTreeListColumnSort& sorted, bool& done) override;
    bool IsCustomDrawFooter(int footerIndex) const override;
    void DoCustomDrawFooter(TCanvas* canvas, const TRect& rect, TqmTreeListNode* node, int header,
                            int footerIndex, std::string& text, TColor& color, TFont* font,
                            TAlignment& alignment, bool& done) override;
    // With every record in a node the core's search; else a walk over the dataset, which stays on
    // the record found and answers True with node nil.
    bool FindNodeByPrefix(int column, const std::string& prefix, TqmTreeListNode*& node,
                          int direction) override;
    // The focused node is selected alone (sync-selection option).
    void SyncSelectionWithFocus();

    // Node operations shared by the grid and the tree list.
    static int CompareNodeKeys(const TqmTreeListNode* a, const TqmTreeListNode* b);
    static int CompareKeyWithNode(const Variant& key, const TqmTreeListNode* node);
    static Variant NodeKey(const TqmTreeListNode* node);
    // Every node in tree order (parents before their children), by index: linear in the nodes.
    std::vector<TqmTreeListNode*> AllNodes() const;
    // Frees node, or its parent instead when node is the parent's only child, upwards.
    void DeleteNodeAndEmptyParents(TqmTreeListNode* node);
    void WatchNode(TqmTreeListNode* node);
    bool IsNodeWatched(TqmTreeListNode* node) const;
    void UnwatchNode(TqmTreeListNode* node);

    TqmGetEditColor OnGetEditColor;
    TNotifyEvent OnChangeNodeEx;
    TTLExpandedEvent OnRefreshNodeData;
    TNotifyEvent OnBeforeCalcSummary;
    TNotifyEvent OnCalcSummary;
    TqmGetPreviewTextEvent OnGetPreviewText;

    void SetName(const std::string& name) override;
    // An action the control does not take itself is offered to its data source.
    bool ExecuteAction(TBasicAction* action) override;
    bool UpdateAction(TBasicAction* action) override;

protected:
    void DoExit() override;
    void DoStartDrag(TDragObject*& dragObject) override;
    // A removed preview field is let go at once: the link hears of its dataset's close only when
    // the controls are enabled.
    void Notification(TComponent* component, TOperation operation) override;
    // The horizontal scroll bar's lines and thumb move by whole columns.
    void Dispatch(TMessage& message) override;

    TqmDBTreeListControlNode* DBNode(TqmTreeListNode* node) const {
        return static_cast<TqmDBTreeListControlNode*>(node);
    }
    // The slot of a column index's lookup key in the nodes' LookupKeys; -1 when it has none.
    int LookupSlot(int column) const;
    bool IsDataSetEditing() const;
    // Focuses the visible column of *field in the new-item row when it is shown and opens its
    // editor (the field's FocusControl); clears *field once the control holds the focus.
    void EditFieldColumn(TField** field);
    // The layout step: field map, preview field, default-fields columns; the grid and the tree
    // list call it before loading.
    void RecalcFieldLayout();
    void BindPreviewField();
    std::string CutPreviewText(const std::string& text) const;
    // Selected list.
    struct TSelectedEntry {
        std::string Bookmark;
        TqmTreeListNode* Node = nullptr;
    };
    std::vector<TSelectedEntry> selected_;
    void SelectedChanged() { cacheIndex_ = -1; }
    int IndexOfSelectedNode(const TqmTreeListNode* node) const;
    // Node mode: binary search by address.
    bool FindSelectedNode(const TqmTreeListNode* node, int& index) const;
    int CompareRecordBookmarks(const std::string& a, const std::string& b) const;
    // Inserts or removes an entry for node in the mode of the list.
    void ChangeSelectedEntry(TqmTreeListNode* node, bool selected, const std::string& bookmark);
    // An action that moves the dataset with its controls disabled and change notifications of
    // this control ignored (with ownMoves, only the one when the controls are enabled again, so
    // that the control's own navigation moves the dataset during the walk); restores on every
    // path.
    void WalkDataSet(const std::function<void()>& walk, bool ownMoves = false);
    void RegisterDBControl();
    void UnregisterDBControl();

    std::string editingText_;
    bool columnRebuild_ = false;
    // A search by prefix walks the dataset.
    bool prefixWalk_ = false;

private:
    friend class TqmDBTreeListControlNode;
    void NodeDestroyed(TqmTreeListNode* node);
    // False for the scroll codes left to the tree list.
    bool ScrollByColumns(int code);
    // Left edges of the columns that scroll, in scroll coordinates, in order.
    std::vector<int> ScrollColumnEdges() const;
    // The key field of a lookup column's field; nil for other columns.
    TField* LookupKeyField(const TqmDBTreeListColumn* column) const;

    std::string keyFieldName_;
    TField* keyField_ = nullptr;
    std::vector<TqmTreeListNode*> watched_;
    std::string previewFieldName_;
    TField* previewField_ = nullptr;
    int previewMaxLength_ = 0;
    int grIndicatorWidth_ = 12;
    TqmLookupSlots lookupSlots_;
    std::string cacheBookmark_;
    int cacheIndex_ = -1;
    bool cacheFound_ = false;
    // What OnChangeNodeEx last reported.
    struct TChangeState {
        Variant Key = Null;
        std::string Bookmark;
        int Level = -1;
        bool Selected = false;
        bool operator==(const TChangeState& other) const;
    };
    TChangeState CurrentChangeState() const;
    TChangeState changeState_;

protected:
    void SetKeyFieldBinding(TField* field) { keyField_ = field; }
    TqmLoadPlan::TCell PlanCell(TqmDBTreeListColumn* column) const;
    static std::string LoadCell(TqmDBTreeListControlNode* node, const TqmLoadPlan::TCell& cell);
};

// A node watched while the dataset moves: IsNodeWatched tells whether a reload freed it.
using TqmDBNodeWatch = TBracket<TCustomqmDBTreeListControl, &TCustomqmDBTreeListControl::WatchNode,
                                &TCustomqmDBTreeListControl::UnwatchNode, TqmTreeListNode*>;
