#pragma once
// The driver's work behind each ODBC entry point, one function per call. Entry.cpp exports the
// C functions, checks the handle, clears its diagnostics and turns exceptions into records; these
// functions raise vemra::Error or DriverError and return the ODBC code of a successful call.

#include "engine/driver/Buffers.h"
#include "engine/driver/Handles.h"

#include <optional>
#include <string>

namespace vemra::driver {

// A text argument that may be a null pointer (catalog patterns: null means "any").
using OptionalText = std::optional<std::string>;
OptionalText OptionalArgument(const SQLCHAR* text, SQLSMALLINT length);
OptionalText OptionalArgument(const SQLWCHAR* text, SQLSMALLINT length);

// Connections (Connect.cpp)
SQLRETURN Connect(ConnectionHandle& connection, const std::string& dataSource, const std::string& user,
                  const std::string& password);
SQLRETURN DriverConnect(ConnectionHandle& connection, const std::string& text, const TextOut& out);
SQLRETURN Disconnect(ConnectionHandle& connection);
SQLRETURN EndTransaction(ConnectionHandle& connection, SQLSMALLINT completion);
// Reads the rest of every open forward-only cursor of the connection into memory, so that a commit or
// rollback cannot pull rows from under it, and an auto-commit change does not show in its rest. Inline:
// every execution outside a transaction makes it.
inline void SettleCursors(ConnectionHandle& connection) {
    for (StatementHandle* statement : connection.statements)
        if (statement->cursor) statement->cursor->ReadRest();
}

// Attributes (Attributes.cpp)
SQLRETURN SetEnvAttr(EnvironmentHandle& environment, SQLINTEGER attribute, SQLPOINTER value);
SQLRETURN GetEnvAttr(EnvironmentHandle& environment, SQLINTEGER attribute, SQLPOINTER value,
                     SQLINTEGER* length);
// Text attributes come and go as UTF-16 for the wide calls, their lengths in bytes.
SQLRETURN SetConnectAttr(ConnectionHandle& connection, SQLINTEGER attribute, SQLPOINTER value,
                         SQLINTEGER length, bool wide);
SQLRETURN GetConnectAttr(ConnectionHandle& connection, SQLINTEGER attribute, const TextOut& out);
SQLRETURN SetStmtAttr(StatementHandle& statement, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER length);
SQLRETURN GetStmtAttr(StatementHandle& statement, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER capacity,
                      SQLINTEGER* length);

// Preparing and executing (Statement.cpp)
SQLRETURN Prepare(StatementHandle& statement, const std::string& sql);
SQLRETURN Execute(StatementHandle& statement);
SQLRETURN ExecDirect(StatementHandle& statement, const std::string& sql);
SQLRETURN NumParams(StatementHandle& statement, SQLSMALLINT* count);
SQLRETURN DescribeParam(StatementHandle& statement, SQLUSMALLINT number, SQLSMALLINT* type, SQLULEN* size,
                        SQLSMALLINT* digits, SQLSMALLINT* nullable);
SQLRETURN BindParameter(StatementHandle& statement, SQLUSMALLINT number, SQLSMALLINT ioType,
                        SQLSMALLINT cType, SQLSMALLINT sqlType, SQLULEN size, SQLSMALLINT digits,
                        SQLPOINTER data, SQLLEN bufferLength, SQLLEN* indicator);
SQLRETURN ParamData(StatementHandle& statement, SQLPOINTER* value);
SQLRETURN PutData(StatementHandle& statement, SQLPOINTER data, SQLLEN length);
SQLRETURN RowCount(StatementHandle& statement, SQLLEN* count);
SQLRETURN MoreResults(StatementHandle& statement);
SQLRETURN Cancel(StatementHandle& statement);
SQLRETURN CloseCursor(StatementHandle& statement);
SQLRETURN FreeStmt(StatementHandle& statement, SQLUSMALLINT option);

// Results (Results.cpp)
const std::vector<vemra::ColumnInfo>* ResultColumns(const StatementHandle& statement);
SQLRETURN NumResultCols(StatementHandle& statement, SQLSMALLINT* count);
SQLRETURN DescribeCol(StatementHandle& statement, SQLUSMALLINT column, const TextOut& name, SQLSMALLINT* type,
                      SQLULEN* size, SQLSMALLINT* digits, SQLSMALLINT* nullable);
SQLRETURN ColAttribute(StatementHandle& statement, SQLUSMALLINT column, SQLUSMALLINT field,
                       const TextOut& text, SQLLEN* number);
SQLRETURN BindCol(StatementHandle& statement, SQLUSMALLINT column, SQLSMALLINT cType, SQLPOINTER data,
                  SQLLEN bufferLength, SQLLEN* indicator);
SQLRETURN FetchScroll(StatementHandle& statement, SQLSMALLINT orientation, SQLLEN offset);
SQLRETURN ExtendedFetch(StatementHandle& statement, SQLUSMALLINT orientation, SQLLEN offset,
                        SQLULEN* rowCount, SQLUSMALLINT* rowStatus);
SQLRETURN GetData(StatementHandle& statement, SQLUSMALLINT column, SQLSMALLINT cType, SQLPOINTER target,
                  SQLLEN capacity, SQLLEN* indicator);
SQLRETURN SetPos(StatementHandle& statement, SQLSETPOSIROW row, SQLUSMALLINT operation, SQLUSMALLINT lock);
// Opens the cursor of an executed statement that returns rows.
void OpenCursor(StatementHandle& statement);

// Catalog functions (Catalog.cpp)
SQLRETURN Tables(StatementHandle& statement, const OptionalText& catalog, const OptionalText& owner,
                 const OptionalText& table, const OptionalText& types);
SQLRETURN Columns(StatementHandle& statement, const OptionalText& owner, const OptionalText& table,
                  const OptionalText& column);
SQLRETURN PrimaryKeys(StatementHandle& statement, const OptionalText& owner, const OptionalText& table);
SQLRETURN SpecialColumns(StatementHandle& statement, SQLUSMALLINT identifierType, const OptionalText& owner,
                         const OptionalText& table);
SQLRETURN Statistics(StatementHandle& statement, const OptionalText& owner, const OptionalText& table,
                     SQLUSMALLINT unique);
SQLRETURN ForeignKeys(StatementHandle& statement, const OptionalText& primaryOwner,
                      const OptionalText& primaryTable, const OptionalText& foreignOwner,
                      const OptionalText& foreignTable);
SQLRETURN Procedures(StatementHandle& statement);
SQLRETURN ProcedureColumns(StatementHandle& statement);
SQLRETURN GetTypeInfo(StatementHandle& statement, SQLSMALLINT type);

// Diagnostics (DiagnosticFields.cpp)
// The state's buffer holds six characters.
SQLRETURN GetDiagRec(HandleBase& handle, SQLSMALLINT record, const TextOut& state, SQLINTEGER* native,
                     const TextOut& message);
// Numbers go to the buffer of `value`; texts as `value` says.
SQLRETURN GetDiagField(SQLSMALLINT handleType, HandleBase& handle, SQLSMALLINT record, SQLSMALLINT field,
                       const TextOut& value);

} // namespace vemra::driver
