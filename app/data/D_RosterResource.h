// The resources data module: roster resources as persons or assets with their constraints, written as up
// to three rows in an order that keeps the keys satisfied, checked before they are stored.
#pragma once

#include "platform/db/DataSet.h"
#include "platform/forms/Forms.h"

#include <string>

class TDataSource;
class TField;
class TOdQuery;
class TOdUpdateSQL;

class TDRosterResource : public TDataModule {
    TL_CLASS(TDRosterResource, TDataModule)
    explicit TDRosterResource(TComponent* owner);
    ~TDRosterResource() override;

    // Reopens the constraints of the current resource row.
    void OpenResourceConstraints();
    // Posts both datasets and writes the resource rows, then the constraints, as one unit: a failure
    // writes nothing and keeps every change pending.
    void ApplyUpdates();
    void CancelUpdates();
    // Whether table holds the row of that id ("Asset", "Person"); an empty id is no row.
    bool RecordExists(const std::string& tableName, TField* id);

    TOdQuery* qrySelect = nullptr;
    TOdQuery* qryResourceType = nullptr;
    TOdQuery* qryBusinessUnit = nullptr;
    TOdQuery* qryResourceConstraintType = nullptr;
    TOdQuery* qryResourceConstraint = nullptr;
    TOdQuery* qryUpdate = nullptr;
    TOdQuery* qry = nullptr;
    TOdQuery* qryRecordExists = nullptr;

    TDataSource* dscSelect = nullptr;
    TDataSource* dscResourceType = nullptr;
    TDataSource* dscBusinessUnit = nullptr;
    TDataSource* dscResourceConstraintType = nullptr;
    TDataSource* dscResourceConstraint = nullptr;

    TOdUpdateSQL* uspRosterResource = nullptr;
    TOdUpdateSQL* uspPerson = nullptr;
    TOdUpdateSQL* uspAsset = nullptr;
    TOdUpdateSQL* uspResourceConstraint = nullptr;

private:
    void qrySelectNewRecord(TDataSet* dataSet);
    void qrySelectBeforePost(TDataSet* dataSet);
    void qrySelectUpdateRecord(TDataSet* dataSet, TUpdateKind updateKind, bool& apply);
    void DoBeforeDelete(TDataSet* dataSet);
    void qryResourceConstraintNewRecord(TDataSet* dataSet);
    void qryResourceConstraintBeforePost(TDataSet* dataSet);
    // The person or asset part of a resource's dates against the range of its slots.
    void CheckDates(TDataSet* dataSet, bool person);
    void CheckUniqueNames(TDataSet* dataSet);
};
