// The Reference Data view: the seven reference tables as one tree (a node per table, its rows below),
// with insert, edit and delete of rows through the reference dialog or in place.
#pragma once

#include "app/ui/ListViewFrame.h"
#include "app/ui/M_Main.h"

class TDReference;
class TqmDBTreeList;
class TqmDBTreeListMaskColumn;
class TqmTreeListNode;

class TAReference : public TListViewFrame, public IFramePendingEdit {
    TL_CLASS(TAReference, TListViewFrame)
    explicit TAReference(TComponent* owner);
    ~TAReference() override;

    // Writes an open in-place edit into its row and posts the row; a refused post raises.
    bool PostPendingEdit() override;
    TDReference* GetDataModule() const { return dm_; }

    TqmDBTreeList* dbt = nullptr;
    TqmDBTreeListMaskColumn* dbtName = nullptr;
    TqmDBTreeListMaskColumn* dbtDescription = nullptr;

protected:
    TDataSet* GetListDataSet() const override;
    bool CanChangeFocusedRow() const override;

private:
    // A table node: its parent is the tree's root.
    bool IsTableNode(TqmTreeListNode* node) const;
    void dbtDblClick();
    TDReference* dm_ = nullptr;
};
