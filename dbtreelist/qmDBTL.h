// The data-aware tree list: one self-referencing dataset shown as a tree. Every record is a node
// under the node whose key its ParentField names; records whose parent equals RootValue are the
// top-level nodes. The tree holds every record (etoLoadAllRecords) or loads a node's children when
// it is expanded. Focusing a node moves the dataset to its record and moving the dataset focuses
// the node; deleting, dragging and Ctrl+dragging nodes delete, re-parent and copy whole subtrees.
#pragma once

#include "dbtreelist/qmDBCtrl.h"

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

enum TqmDBTreeListOptionBehavior {
    etoAnsiSort,
    etoAutoDragDrop,
    etoAutoDragDropCopy,
    etoAutoSearch,
    etoAutoSort,
    etoBandButtonClicking,
    etoCaseInsensitive,
    etoDblClick,
    etoDragCollapse,
    etoDragExpand,
    etoDragScroll,
    etoEditing,
    etoEnterShowEditor,
    etoEnterThrough,
    etoHeaderButtonClicking,
    etoHorzThrough,
    etoImmediateEditor,
    etoMouseScroll,
    etoMultiSelect,
    etoShowHourGlass,
    etoStoreToIniFile,
    etoStoreToRegistry,
    etoTabs,
    etoTabThrough,
    etoVertThrough
};
using TqmDBTreeListOptionsBehavior = TSet<TqmDBTreeListOptionBehavior, 32>;

enum TqmDBTreeListOptionCustomize {
    etoBandMoving,
    etoBandPanelSizing,
    etoBandSizing,
    etoColumnMoving,
    etoColumnSizing,
    etoExtCustomizing,
    etoFullSizing,
    etoHeaderPanelSizing,
    etoKeepColumnWidth,
    etoRowSizing
};
using TqmDBTreeListOptionsCustomize = TSet<TqmDBTreeListOptionCustomize, 16>;

enum TqmDBTreeListOptionDB {
    etoAutoCalcKeyValue,
    etoCancelOnExit,
    etoCanDelete,
    etoCanInsert,
    etoCanNavigation,
    etoCheckHasChildren,
    etoConfirmDelete,
    etoLoadAllRecords,
    etoResetColumnFocus,
    etoSyncSelection,
    etoUseBookmarks
};
using TqmDBTreeListOptionsDB = TSet<TqmDBTreeListOptionDB, 16>;

enum TqmDBTreeListOptionView {
    etoAutoCalcPreviewLines,
    etoAutoHeaderPanelHeight,
    etoAutoWidth,
    etoBandHeaderWidth,
    etoDrawEndEllipsis,
    etoHideFocusRect,
    etoIndicator,
    etoInvertSelect,
    etoPreview,
    etoRowAutoHeight,
    etoRowSelect,
    etoShowButtonAlways,
    etoUseBitmap,
    etoUseImageIndexForSelected
};
using TqmDBTreeListOptionsView = TSet<TqmDBTreeListOptionView, 16>;

class TCustomqmDBTreeList;

using TqmDBTLGetUniqueKeyValueEvent = std::function<void(TObject* sender, Variant& value)>;
using TqmDBTLMoveToEvent =
    std::function<void(TObject* sender, TqmTreeListNode* attachNode, int attachMode,
                       std::vector<TqmTreeListNode*>& nodes, bool& isCopy, bool& done)>;

class TqmDBTreeListNode : public TqmDBTreeListControlNode {
    TL_CLASS(TqmDBTreeListNode, TqmDBTreeListControlNode)
    using TqmDBTreeListControlNode::TqmDBTreeListControlNode;
    // The ParentField value of the node's record.
    Variant ParentKey = Null;
    // Deletes the node's record and, collected from the dataset, every record of its subtree.
    void DeleteNodeRecord() override;
};

class TqmDBTreeListDataLink : public TqmDBTreeListControlDataLink {
    TL_CLASS(TqmDBTreeListDataLink, TqmDBTreeListControlDataLink)
    explicit TqmDBTreeListDataLink(TCustomqmDBTreeList* tree);

protected:
    void LayoutChanged() override;
    void FocusControl(TField** field) override;
};

class TCustomqmDBTreeList : public TCustomqmDBTreeListControl {
    TL_CLASS(TCustomqmDBTreeList, TCustomqmDBTreeListControl)
    explicit TCustomqmDBTreeList(TComponent* owner);
    ~TCustomqmDBTreeList() override;

    void SetDataSource(TDataSource* value);
    const std::string& GetParentField() const { return parentFieldName_; }
    void SetParentField(const std::string& value);
    // Text; empty reads as Null. Converted to the parent field's type when the nodes load.
    std::string GetRootValue() const { return VarToStr(rootValue_); }
    void SetRootValue(const std::string& value);
    const std::string& GetImageIndexFieldName() const { return imageFieldName_; }
    void SetImageIndexFieldName(const std::string& value);
    const std::string& GetStateIndexFieldName() const { return stateFieldName_; }
    void SetStateIndexFieldName(const std::string& value);
    int GetSelectedIndex() const { return selectedIndex_; }
    void SetSelectedIndex(int value);
    TqmDBTreeListOptionsBehavior GetOptionsBehavior() const { return optionsBehavior_; }
    void SetOptionsBehavior(TqmDBTreeListOptionsBehavior value);
    TqmDBTreeListOptionsCustomize GetOptionsCustomize() const { return optionsCustomize_; }
    void SetOptionsCustomize(TqmDBTreeListOptionsCustomize value);
    TqmDBTreeListOptionsDB GetOptionsDB() const { return optionsDB_; }
    void SetOptionsDB(TqmDBTreeListOptionsDB value);
    TqmDBTreeListOptionsView GetOptionsView() const { return optionsView_; }
    void SetOptionsView(TqmDBTreeListOptionsView value);
    TField* GetParentFieldBinding() const { return parentField_; }

    // Nested load lock: the last end reloads.
    void BeginLoad();
    void EndLoad();
    // The node of a key among all nodes (depth first); nil when none.
    TqmTreeListNode* FindNodeByKey(const Variant& key) const;

    // Answers to the base.
    TqmDBTreeListControlDataLink* GetDataLink() const override { return link_.get(); }
    bool GetDefaultFields() const override { return false; }
    bool IsCancelOnExit() const override { return optionsDB_.Contains(etoCancelOnExit); }
    bool IsCanInsert() const override { return optionsDB_.Contains(etoCanInsert); }
    bool IsCanNavigation() const override { return optionsDB_.Contains(etoCanNavigation); }
    bool IsKeyFieldMissing() const override { return !GetKeyFieldBinding() || !parentField_; }
    bool IsLoadAllRecords() const override { return optionsDB_.Contains(etoLoadAllRecords); }
    bool IsUseBookmarks() const override { return optionsDB_.Contains(etoUseBookmarks); }
    void SetDataChangeLocked(bool value) override { loadingLock_ = value; }
    bool IsDataChangeLocked() const override { return loadingLock_ || locating_; }
    TComponentClass GetColumnClassForField(TField* field) const override;

    void DataSetChanged() override;
    void ActiveChanged(bool active) override;
    void DataSetScrolled(int distance) override;
    void RecordChanged(TField* field) override;
    void UpdateData() override;
    void RefreshNode(TqmTreeListNode*& node) override;
    void RefreshNodes() override;
    void ColumnFieldChanged(TqmDBTreeListColumn* column) override;
    // Also clears etoAutoHeaderPanelHeight, which would otherwise switch it on again.
    void ClearAutoHeaderPanelHeight() override;
    using TCustomqmDBTreeListControl::LoadNodeValues;
    void LoadNodeValues(TqmDBTreeListControlNode* node, const TqmLoadPlan& plan) override;

    // Core questions.
    TqmTreeListNode* CreateNode() override { return new TqmDBTreeListNode(this); }
    std::string GetNodeString(TqmTreeListNode* node, int column) override;
    Variant GetNodeVariant(TqmTreeListNode* node, int column) override;
    Variant GetSortValue(TqmTreeListNode* node, int header) override;
    std::string GetFooterText(TqmTreeListNode* node, int header, int level) override;
    void SortedColumnChanged(TqmTreeListColumn* column) override;
    void ApplySort() override;
    void DoExpanding(TqmTreeListNode* node, bool& allow) override;
    void SetFocusedNodeColumn(TqmTreeListNode* node, int column, bool makeVisible) override;
    bool IsAutoSearch() const override;
    bool IsDblClick() const override { return optionsBehavior_.Contains(etoDblClick); }
    bool IsNodeSelected(TqmTreeListNode* node) const override;
    void SetNodeSelected(TqmTreeListNode* node, bool selected) override;
    void DeleteSelection() override;
    bool ConfirmDelete();

    // Subtree operations.
    virtual bool IsAutoDragDrop() const { return optionsBehavior_.Contains(etoAutoDragDrop); }
    // A new key: the event's, else (all records loaded) the largest numeric node key + 1 + increment.
    virtual void GetUniqueKeyValue(const Variant& increment, Variant& value);
    // Where a drop at (x, y) lands: a node as parent (mode 2), before a node (4), or the root (0).
    virtual bool GetDropTarget(int x, int y, int& attachMode, TqmTreeListNode*& node);
    // Re-parents (or, copying, duplicates with new keys) the records of nodes under the target.
    void MoveNodes(TqmTreeListNode* target, int attachMode, std::vector<TqmTreeListNode*> nodes, bool isCopy);

    TqmDBTLGetUniqueKeyValueEvent OnGetUniqueKeyValue;
    TqmDBTLMoveToEvent OnMoveTo;

protected:
    // Layout storage adds "ShowNewItemRow" and "ShowFooter".
    void SaveSettingsToRegIni(TqmRegIniWrapper& store, const std::string& path) override;
    void LoadSettingsFromRegIni(TqmRegIniWrapper& store, const std::string& path) override;
    void KeyDown(WORD& key, TShiftState shift) override;
    void Loaded() override;
    void Notification(TComponent* component, TOperation operation) override;
    void DragOver(TObject* source, int x, int y, TDragState state, bool& accept) override;
    void DragDrop(TObject* source, int x, int y) override;

    void LoadNodes(TqmTreeListNode* node);

private:
    friend class TqmDBTreeListNode;
    friend class TqmDBTreeListDataLink;
    struct TLoad;
    TqmDBTreeListNode* TreeNode(TqmTreeListNode* node) const { return static_cast<TqmDBTreeListNode*>(node); }
    void MapOptions();
    void BindFields();
    // The root converted to the parent field's type; false when no value of that type equals it.
    bool RootForParentField(Variant& root) const;
    void LoadChildren(TLoad& load, const Variant& parentValue, TqmTreeListNode* parent,
                      std::vector<TqmTreeListNode*>* made);
    void LoadPathToCurrent(TLoad& load, const Variant& currentKey, const Variant& currentParent);
    void FocusRecordNode();
    void InsertNewRecordNode();
    // An insert nobody typed into (the automatic key does not count).
    bool IsUntouchedInsert() const;
    std::vector<TqmTreeListNode*> DraggedNodes() const;
    // Keys of a record's subtree collected from the dataset, depth first, each key once.
    void CollectSubtreeKeys(const Variant& key, std::vector<Variant>& keys, std::set<Variant>& seen);

    std::unique_ptr<TqmDBTreeListDataLink> link_;
    bool loadingLock_ = false;
    bool locating_ = false;
    bool inColumnFieldChanged_ = false;
    bool syncing_ = false;
    bool rebuilding_ = false;
    int loadLockCount_ = 0;
    TField* imageField_ = nullptr;
    TField* stateField_ = nullptr;
    TField* parentField_ = nullptr;
    std::string imageFieldName_, stateFieldName_, parentFieldName_;
    Variant rootValue_ = Null;
    int selectedIndex_ = -1;
    TqmDBTreeListNode* newRecordNode_ = nullptr;
    bool autoKeyOnly_ = false;
    TqmDBTreeListOptionsBehavior optionsBehavior_;
    TqmDBTreeListOptionsCustomize optionsCustomize_;
    TqmDBTreeListOptionsDB optionsDB_;
    TqmDBTreeListOptionsView optionsView_;
};

class TqmDBTreeList : public TCustomqmDBTreeList {
    TL_CLASS(TqmDBTreeList, TCustomqmDBTreeList)
    using TCustomqmDBTreeList::TCustomqmDBTreeList;
};
