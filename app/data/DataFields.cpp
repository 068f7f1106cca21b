// Fields made in code take the place of the stored layouts' persistent fields: a dataset with any
// persistent field makes no default ones, so the columns are described first and made persistent too.
#include "app/data/DataFields.h"

#include "app/data/D_Main.h"
#include "odbc/ODBCComponents.h"
#include "platform/classes/StringList.h"
#include "platform/db/DataSource.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Strings.h"
#include "platform/stdctrls/Dialogs.h"

// Builds queries, data sources and update statements in code, and gives a dataset its fields:
// CreateDataFields goes first for the statement's own columns, then AddCalcField and
// AddLookupField put further fields beside them through NewField. Every component made here is
// handed an owner, and callers get a plain pointer back. ExecUpdate and CountOf replace the SQL of
// the query they are given, so that query should hold no text or open result that is still needed.
TOdQuery* NewQuery(TComponent* owner, const char* name, THdbc* connection,
                   std::initializer_list<std::string> lines) {
    auto* query = new TOdQuery(owner);
    query->SetName(name);
    query->SethDbc(connection);
    for (const std::string& line : lines)
        query->GetSQL()->Add(line);
    return query;
}

TOdQuery* NewQuery(TComponent* owner, const char* name, std::initializer_list<std::string> lines) {
    return NewQuery(owner, name, DMain->Hdbc, lines);
}

TDataSource* NewDataSource(TComponent* owner, const char* name, TDataSet* dataSet) {
    auto* source = new TDataSource(owner);
    source->SetName(name);
    source->SetDataSet(dataSet);
    return source;
}

TOdUpdateSQL* NewUpdateSQL(TComponent* owner, const char* name, const std::string& modifySql,
                           const std::string& insertSql, const std::string& deleteSql) {
    auto* update = new TOdUpdateSQL(owner);
    update->SetName(name);
    update->GetModifySQL()->SetText(modifySql);
    update->GetInsertSQL()->SetText(insertSql);
    update->GetDeleteSQL()->SetText(deleteSql);
    return update;
}

// Needs the statement text and connection set beforehand, since the columns come from describing
// it. A statement changed later keeps the fields made here.
void CreateDataFields(TCustomOdDataSet* dataSet) {
    dataSet->DescribeFieldDefs();
    TFieldDefs* defs = dataSet->GetFieldDefs();
    for (int i = 0; i < defs->GetCount(); ++i)
        defs->GetItems(i)->CreateField(dataSet, dataSet);
}

namespace {

// The dataset receives the field last, when size, name and kind are already set.
TField* NewField(TDataSet* dataSet, const std::string& name, TFieldType type, int size, TFieldKind kind) {
    TField* field = FieldClassFactory(type)(dataSet);
    field->SetSize(size);
    field->SetFieldName(name);
    field->SetFieldKind(kind);
    field->SetDataSet(dataSet);
    return field;
}

} // namespace

TField* AddCalcField(TDataSet* dataSet, const std::string& name, TFieldType type, int size) {
    return NewField(dataSet, name, type, size, fkCalculated);
}

// The field is a string whatever type resultField has, so size must hold the longest text to show.
TField* AddLookupField(TDataSet* dataSet, const std::string& name, int size, TDataSet* lookupDataSet,
                       const std::string& keyFields, const std::string& lookupKeyFields,
                       const std::string& resultField) {
    TField* field = NewField(dataSet, name, ftString, size, fkLookup);
    field->SetLookupDataSet(lookupDataSet);
    field->SetKeyFields(keyFields);
    field->SetLookupKeyFields(lookupKeyFields);
    field->SetLookupResultField(resultField);
    return field;
}

void CalcDisplayField(TDataSet* dataSet) {
    SetDisplayFromName(dataSet->FieldByName("Name"), dataSet->FieldByName("Display"));
}

// Trimming serves only the blank test: "   " gives "(none)", while " Day " is shown with its
// spaces.
void SetDisplayFromName(TField* name, TField* display) {
    const std::string text = name->GetAsString();
    display->SetAsString(Trim(text).empty() ? "(none)" : text);
}

void ConfirmDelete() {
    if (MessageDlg("Are you sure you want to permanently delete this record ?", mtConfirmation,
                   TMsgDlgButtons{mbYes, mbNo}, 0) != mrYes)
        Abort();
}

// The order matters: new SQL brings its own parameters, binding fills them from row, and only then
// can a 0 be turned into NULL. A result of 0 means that no row matched the statement.
long long ExecUpdate(TOdQuery* query, TOdUpdateSQL* source, TUpdateKind kind, TDataSet* row,
                     std::initializer_list<const char*> zeroIsNull) {
    query->Close();
    query->GetSQL()->Assign(source->GetSQL(kind));
    DMain->BindParameters(row, query);
    for (const char* name : zeroIsNull)
        DMain->NullZeroParam(query, name);
    query->ExecSQL();
    return query->GetStatement()->NumRowsAffected();
}

// Reads the first row without testing for one, so sql should be of the count(*) kind, which yields
// a row even when nothing matches.
int CountOf(TOdQuery* query, const std::string& sql) {
    query->Close();
    query->GetSQL()->SetText(sql);
    query->Open();
    const int count = query->GetFields()->GetFields(0)->GetAsInteger();
    query->Close();
    return count;
}

void ChangedByAnotherProgram() {
    throw Exception("The roster was changed or deleted by another program. Nothing was saved.");
}
