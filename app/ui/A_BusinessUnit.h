// The Workgroup view: a grid of all workgroups with their type; insert and edit open the workgroup
// dialog.
#pragma once

#include "app/ui/ListViewFrame.h"

class TDBusinessUnit;
class TqmDBGrid;
class TqmDBGridMaskColumn;

class TABusinessUnit : public TListViewFrame {
    TL_CLASS(TABusinessUnit, TListViewFrame)
    explicit TABusinessUnit(TComponent* owner);
    ~TABusinessUnit() override;

    TDBusinessUnit* GetDataModule() const { return dm_; }

    TqmDBGrid* dbg = nullptr;
    TqmDBGridMaskColumn* dbgBusinessUnitType = nullptr;
    TqmDBGridMaskColumn* dbgName = nullptr;
    TqmDBGridMaskColumn* dbgDescription = nullptr;

protected:
    TDataSet* GetListDataSet() const override;

private:
    // The dialog on the current row, then the grid reads the rows again.
    void EditInDialog();
    TDBusinessUnit* dm_ = nullptr;
};
