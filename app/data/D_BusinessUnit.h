// The workgroups data module: the workgroups with their type, written at post through the shared update
// path.
#pragma once

#include "platform/db/DataSet.h"
#include "platform/forms/Forms.h"

class TDataSource;
class TOdQuery;
class TOdUpdateSQL;

class TDBusinessUnit : public TDataModule {
    TL_CLASS(TDBusinessUnit, TDataModule)
    explicit TDBusinessUnit(TComponent* owner);
    ~TDBusinessUnit() override;

    TOdQuery* qrySelect = nullptr;
    TOdQuery* qryBusinessUnitType = nullptr;
    TOdQuery* qryUpdate = nullptr;
    TOdUpdateSQL* uspSelect = nullptr;
    TDataSource* dasSelect = nullptr;
    TDataSource* dasBusinessUnitType = nullptr;

private:
    void qrySelectBeforePost(TDataSet* dataSet);
};
