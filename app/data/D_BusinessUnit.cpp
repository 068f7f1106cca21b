// The workgroups data module. A new workgroup takes its id only when it is posted, so a cancelled insert
// uses up none.
#include "app/data/D_BusinessUnit.h"

#include "app/data/D_Main.h"
#include "app/data/DataFields.h"
#include "odbc/ODBCComponents.h"
#include "platform/classes/StringList.h"

// Builds an editable list of workgroups and, beside it, the list of types that its
// "BusinessUnitType" lookup field shows. Each query gets its fields and handlers first and is
// opened last, so both are complete when the first rows arrive. Posting a row runs
// qrySelectBeforePost, which gives a new row its id through DMain; the change itself is then
// written by ExecUpdate with the statements held in uspSelect. DMain must therefore exist whenever
// a new workgroup is posted.
TDBusinessUnit::TDBusinessUnit(TComponent* owner) : TDataModule(owner) {
    SetName("DBusinessUnit");
    qrySelect = NewQuery(this, "qrySelect",
                         {"SELECT idBusinessUnit, Name, Description,",
                          "  COALESCE(idBusinessUnitType, 0) AS idBusinessUnitType", "FROM BusinessUnit",
                          "ORDER BY Name"});
    qrySelect->SetRequestLive(true);
    qrySelect->SetEditable(true);
    qrySelect->SetLocateInsert(true);
    qrySelect->GethStmt()->GetTarget()->GetPrimaryCols()->Add("idBusinessUnit");
    // The added row with id 0 is what a workgroup without a type finds, since qrySelect reads its
    // NULL type as 0. UNION drops duplicates, so this row comes once however many rows SysVar has,
    // but not at all when SysVar is empty.
    qryBusinessUnitType =
        NewQuery(this, "qryBusinessUnitType",
                 {"SELECT idBusinessUnitType, Name, Description FROM BusinessUnitType", "UNION",
                  "SELECT 0, '          ', '          ' FROM SysVar", "ORDER BY 1"});
    qryUpdate = NewQuery(this, "qryUpdate");
    uspSelect = NewUpdateSQL(
        this, "uspSelect",
        "UPDATE BusinessUnit SET Name = :Name, Description = :Description, idBusinessUnitType = "
        ":idBusinessUnitType\r\nWHERE idBusinessUnit = :idBusinessUnit",
        "INSERT INTO BusinessUnit (idBusinessUnit, idBusinessUnitType, Name, Description)\r\nVALUES "
        "(:idBusinessUnit, :idBusinessUnitType, :Name, :Description)",
        "DELETE FROM BusinessUnit WHERE idBusinessUnit = :idBusinessUnit");
    qrySelect->SetUpdateObject(uspSelect);
    dasSelect = NewDataSource(this, "dasSelect", qrySelect);
    dasBusinessUnitType = NewDataSource(this, "dasBusinessUnitType", qryBusinessUnitType);

    CreateDataFields(qryBusinessUnitType);
    AddCalcField(qryBusinessUnitType, "Display", ftString, 150);
    qryBusinessUnitType->OnCalcFields = CalcDisplayField;
    CreateDataFields(qrySelect);
    qrySelect->FieldByName("idBusinessUnit")->SetDisplayLabel("Id");
    qrySelect->FieldByName("idBusinessUnitType")->SetDisplayLabel("Workgroup Type Id");
    AddLookupField(qrySelect, "BusinessUnitType", 30, qryBusinessUnitType, "idBusinessUnitType",
                   "idBusinessUnitType", "Display")
        ->SetDisplayLabel("Type");
    // A new workgroup starts without a type, as the rows read show it ("(none)"); it is written as NULL.
    qrySelect->OnNewRecord = [](TDataSet* dataSet) {
        dataSet->FieldByName("idBusinessUnitType")->SetAsInteger(0);
    };
    qrySelect->BeforePost = [this](TDataSet* dataSet) { qrySelectBeforePost(dataSet); };
    qrySelect->BeforeDelete = [](TDataSet*) { ConfirmDelete(); };
    qrySelect->OnUpdateRecord = [this](TDataSet* dataSet, TUpdateKind kind, bool& apply) {
        ExecUpdate(qryUpdate, uspSelect, kind, dataSet, {"idBusinessUnitType"});
        // ExecUpdate has already written the row here, so the dataset is told not to apply it
        // again.
        apply = false;
    };

    // The types open first because the lookup field of qrySelect takes its text from them.
    qryBusinessUnitType->Open();
    qrySelect->Open();
}

TDBusinessUnit::~TDBusinessUnit() {
    // Closed in the reverse order, so the lookup never outlives the rows it reads.
    qrySelect->Close();
    qryBusinessUnitType->Close();
}

void TDBusinessUnit::qrySelectBeforePost(TDataSet* dataSet) {
    TField* id = dataSet->FieldByName("idBusinessUnit");
    // An edited row keeps its id, and so does a new row that already has one. If TableId holds 8
    // for BusinessUnit, the new row gets 8 and the table moves on to 9.
    if (dataSet->GetState() == dsInsert && id->IsNull())
        id->SetAsInteger(DMain->GetNextTableId("BusinessUnit"));
}
