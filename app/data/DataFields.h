// What the data modules share beyond the main data module: their queries' fields made in code (the
// query's columns as persistent fields, calculated and lookup fields beside them), the display text of
// lookup rows, the delete confirmation, and one write of a row through an update statement.
#pragma once

#include "platform/db/DataSet.h"
#include "platform/db/Fields.h"

#include <initializer_list>
#include <string>

class TComponent;
class TCustomOdDataSet;
class TDataSource;
class THdbc;
class TOdQuery;
class TOdUpdateSQL;

// A query on the connection with its statement lines.
TOdQuery* NewQuery(TComponent* owner, const char* name, THdbc* connection,
                   std::initializer_list<std::string> lines = {});
// A query on the application connection with its statement lines.
TOdQuery* NewQuery(TComponent* owner, const char* name, std::initializer_list<std::string> lines = {});
TDataSource* NewDataSource(TComponent* owner, const char* name, TDataSet* dataSet);
// Update statements whose modify, insert and delete texts are given.
TOdUpdateSQL* NewUpdateSQL(TComponent* owner, const char* name, const std::string& modifySql,
                           const std::string& insertSql, const std::string& deleteSql);

// Makes a persistent field of every column of the query's statement (the statement is prepared and
// described through the connection, not run), so that calculated and lookup fields can stand beside them.
void CreateDataFields(TCustomOdDataSet* dataSet);
TField* AddCalcField(TDataSet* dataSet, const std::string& name, TFieldType type, int size = 0);
// A lookup field showing resultField of lookupDataSet's row whose lookupKeyFields equal keyFields.
TField* AddLookupField(TDataSet* dataSet, const std::string& name, int size, TDataSet* lookupDataSet,
                       const std::string& keyFields, const std::string& lookupKeyFields,
                       const std::string& resultField);

// Display of a lookup row: Name, or "(none)" when Name is blank.
void CalcDisplayField(TDataSet* dataSet);
void SetDisplayFromName(TField* name, TField* display);

// Asks "Are you sure you want to permanently delete this record ?"; any answer but Yes aborts silently.
void ConfirmDelete();

// The shared update path: the statement of the kind from source into query, its parameters bound from
// row (TDMain.BindParameters), the named id parameters NULL where they hold 0; executes it and answers
// the number of rows it changed.
long long ExecUpdate(TOdQuery* query, TOdUpdateSQL* source, TUpdateKind kind, TDataSet* row,
                     std::initializer_list<const char*> zeroIsNull = {});

// The first column of the first row of a statement run through query, as an integer (a count).
int CountOf(TOdQuery* query, const std::string& sql);

// The row a modify must change was changed or deleted by another program.
[[noreturn]] void ChangedByAnotherProgram();

// Native code of a write refused because a row it refers to is gone (another program deleted it).
constexpr int foreignKeyOrphan = -194;
