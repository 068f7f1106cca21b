// The Roster Resource view: a grid of every resource, person or asset, with insert, edit, delete and
// refresh; insert and edit open the resource dialog on the frame's own resources data module.
#pragma once

#include "app/ui/ListViewFrame.h"

class TDRosterResource;
class TqmDBGrid;

class TARosterResource : public TListViewFrame {
    TL_CLASS(TARosterResource, TListViewFrame)
    explicit TARosterResource(TComponent* owner);
    ~TARosterResource() override;

    TqmDBGrid* dbg = nullptr;
    TDRosterResource* dmd = nullptr;

protected:
    TDataSet* GetListDataSet() const override;

private:
    // Opens the dialog on the current row (in whatever state the caller left it), then reloads the rows.
    void EditResource();
    void DeleteResource();
};
