// The reference data module. The tree query unites the seven tables; the node of a table sorts before its
// rows ("ROOT" after the digits in descending order). Rows are written at post, through a statement whose
// table follows the row's TableIndex.
#include "app/data/D_Reference.h"

#include "app/data/D_Main.h"
#include "app/data/DataFields.h"
#include "odbc/ODBCComponents.h"
#include "platform/classes/StringList.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Strings.h"

// Presents several small tables as one cached, editable tree and turns a posted row back into a
// statement against the table it came from. The constructor connects the handlers, builds the
// union query from this array and opens it. On an insert, BeforeInsert remembers the place in the
// tree, OnNewRecord fills the blank row from it, and OnUpdateRecord later writes the row through
// qryUpdate. An entry's position here is the TableIndex its rows carry, so reordering the entries
// changes both what is read and where edits go.
const TReferenceTable ReferenceTables[8] = {
    {"", ""},
    {"BusinessUnitType", "Workgroup Type"},
    {"ResourceType", "Resource Type"},
    {"ResourceAllocationType", "Resource Allocation Type"},
    {"StandInReasonType", "Alternate Resource Reason Type"},
    {"RosterStatus", "Roster Status"},
    {"ResourceAllocationStatus", "Resource Allocation Status"},
    {"ResourceConstraintType", "Resource Constraint Type"},
};

namespace {

const char* const rootTemplate = "SELECT '#' AS TreeId, 'ROOT' AS ParentTreeId, # AS TableIndex, NULL AS Id, "
                                 "'@' as Name, '' as Description";
// A row's TreeId joins table index and key: key 5 of table 2 reads '2:5' under parent '2'.
// qrySelectNewRecord has to build the same form for rows not yet stored.
const char* const rowTemplate =
    "SELECT '#:' + TRIM(STR(id$)) AS TreeId, '#' AS ParentTreeId, # AS TableIndex, "
    "id$ AS Id, Name, Description FROM $";
// Subscripted directly with TUpdateKind, so the order modify, insert, delete must stay that of the
// enum.
const char* const writeTemplates[] = {
    "UPDATE $ SET Name = :Name, Description = :Description WHERE (id$ = :Id)",
    "INSERT INTO $ (id$, Name, Description) VALUES (:Id, :Name, :Description)",
    "DELETE FROM $ WHERE (id$ = :Id)",
};

} // namespace

TDReference::TDReference(TComponent* owner) : TDataModule(owner) {
    SetName("DReference");
    qrySelect = NewQuery(this, "qrySelect");
    qrySelect->SetCached(true);
    qrySelect->SetUniDirectional(true);
    qrySelect->SetEditable(true);
    qrySelect->SetEmptyFieldToNull(true);
    qryUpdate = NewQuery(this, "qryUpdate");
    dasSelect = NewDataSource(this, "dasSelect", qrySelect);
    qrySelect->OnUpdateRecord = [this](TDataSet* dataSet, TUpdateKind kind, bool& apply) {
        qrySelectUpdateRecord(dataSet, kind, apply);
    };
    qrySelect->BeforeInsert = [this](TDataSet* dataSet) { qrySelectBeforeInsert(dataSet); };
    qrySelect->OnNewRecord = [this](TDataSet* dataSet) { qrySelectNewRecord(dataSet); };
    qrySelect->BeforeDelete = [this](TDataSet* dataSet) { qrySelectBeforeDelete(dataSet); };
    qrySelect->Close();
    BuildTreeSql();
    qrySelect->Open();
}

TDReference::~TDReference() {
    qrySelect->Close();
}

std::string TDReference::ExpandTemplate(const std::string& text, int tableIndex) {
    const TReferenceTable& table = ReferenceTables[tableIndex];
    std::string result = StringReplace(text, "$", table.TableName, {rfReplaceAll});
    result = StringReplace(result, "@", table.Caption, {rfReplaceAll});
    return StringReplace(result, "#", IntToStr(tableIndex), {rfReplaceAll});
}

void TDReference::BuildTreeSql() {
    TStrings* lines = qrySelect->GetSQL();
    lines->BeginUpdate();
    lines->Clear();
    for (int index = 1; index <= ReferenceTableCount; ++index) {
        lines->Add("UNION");
        lines->Add(ExpandTemplate(rootTemplate, index));
        lines->Add("UNION");
        lines->Add(ExpandTemplate(rowTemplate, index));
    }
    if (lines->GetCount() > 0) lines->Delete(0);
    // The numbers count columns of the select list: 3 is TableIndex, 2 is ParentTreeId and 5 is
    // Name.
    lines->Add("ORDER BY 3, 2 DESC, 5");
    lines->EndUpdate();
}

void TDReference::qrySelectUpdateRecord(TDataSet* dataSet, TUpdateKind updateKind, bool& apply) {
    const int index = dataSet->FieldByName("TableIndex")->GetAsInteger();
    qryUpdate->Close();
    qryUpdate->GetSQL()->SetText(ExpandTemplate(writeTemplates[updateKind], index));
    DMain->BindParameters(dataSet, qryUpdate);
    qryUpdate->ExecSQL();
    apply = false;
}

// Runs while the cursor is still on the old row; by OnNewRecord the current row is the blank one.
// A table node becomes the parent itself, a row passes on its own parent, so inserting on '2' or
// on '2:5' both yield a child of '2'.
void TDReference::qrySelectBeforeInsert(TDataSet* dataSet) {
    const bool tableNode = dataSet->FieldByName("ParentTreeId")->GetAsString() == "ROOT";
    insertParentTreeId_ = dataSet->FieldByName(tableNode ? "TreeId" : "ParentTreeId")->GetAsString();
    insertTableIndex_ = dataSet->FieldByName("TableIndex")->GetAsInteger();
}

void TDReference::qrySelectNewRecord(TDataSet* dataSet) {
    const int id = DMain->GetNextTableId(ReferenceTables[insertTableIndex_].TableName);
    dataSet->FieldByName("TreeId")->SetAsString(Format("%d:%d", {insertTableIndex_, id}));
    dataSet->FieldByName("ParentTreeId")->SetAsString(insertParentTreeId_);
    dataSet->FieldByName("TableIndex")->SetAsInteger(insertTableIndex_);
    dataSet->FieldByName("Id")->SetAsInteger(id);
}

void TDReference::qrySelectBeforeDelete(TDataSet* dataSet) {
    // A table node stands for no stored row, so the delete ends here before the user is asked.
    if (dataSet->FieldByName("ParentTreeId")->GetAsString() == "ROOT") Abort();
    ConfirmDelete();
}
