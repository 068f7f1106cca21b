// The exported ODBC 3 entry points that unixODBC's driver manager calls. Each one checks its handle,
// forgets the previous call's diagnostics and runs the driver's operation; every exception becomes a
// diagnostic record, so nothing but an ODBC return code ever leaves the library. The entry points never
// call each other: inside the process their names belong to the driver manager.

#include "engine/driver/Buffers.h"
#include "engine/driver/Info.h"
#include "engine/driver/Operations.h"

#include <algorithm>
#include <new>

using namespace vemra::driver;

namespace {

template <class Handle, class Body> SQLRETURN Run(Handle* handle, Body&& body) {
    if (!handle) return SQL_INVALID_HANDLE;
    handle->diagnostics.Clear();
    SQLRETURN result;
    try {
        result = body(*handle);
    } catch (const vemra::Error& error) {
        handle->diagnostics.Add(originEngine, error.SqlState(), error.NativeCode(), error.Message());
        result = SQL_ERROR;
    } catch (const DriverError& error) {
        handle->diagnostics.Add(originDriver, error.SqlState(), error.Native(), error.what());
        result = SQL_ERROR;
    } catch (const std::bad_alloc&) {
        handle->diagnostics.Add(originDriver, "HY001", 0, "Memory allocation error");
        result = SQL_ERROR;
    } catch (const std::exception& error) {
        handle->diagnostics.Add(originDriver, "HY000", 0, error.what());
        result = SQL_ERROR;
    }
    handle->diagnostics.returnCode = result;
    return result;
}

std::string Argument(SQLCHAR* text, SQLINTEGER length) {
    return TextArgument(text, length);
}

SQLRETURN AllocHandle(SQLSMALLINT type, SQLHANDLE input, SQLHANDLE* output) {
    if (!output) return SQL_ERROR;
    switch (type) {
    case SQL_HANDLE_ENV:
        *output = new (std::nothrow) EnvironmentHandle();
        return *output ? SQL_SUCCESS : SQL_ERROR;
    case SQL_HANDLE_DBC:
        return Run(AsEnvironment(input), [&](EnvironmentHandle& environment) {
            auto connection = std::make_unique<ConnectionHandle>(&environment);
            environment.connections.push_back(connection.get());
            *output = connection.release();
            return SQL_SUCCESS;
        });
    case SQL_HANDLE_STMT:
        return Run(AsConnection(input), [&](ConnectionHandle& connection) {
            connection.Engine(); // statements need an open connection
            auto statement = std::make_unique<StatementHandle>(&connection);
            statement->cursorName = "SQL_CUR" + std::to_string(reinterpret_cast<uintptr_t>(statement.get()));
            connection.statements.push_back(statement.get());
            *output = statement.release();
            return SQL_SUCCESS;
        });
    case SQL_HANDLE_DESC:
        return Run(AsConnection(input), [&](ConnectionHandle&) -> SQLRETURN {
            throw DriverError("HYC00", "Optional feature not implemented: explicit descriptors");
        });
    default:
        return SQL_ERROR;
    }
}

SQLRETURN FreeStatement(StatementHandle* statement) {
    if (!statement) return SQL_INVALID_HANDLE;
    statement->connection->statements.remove(statement);
    delete statement;
    return SQL_SUCCESS;
}

} // namespace

extern "C" {

SQLRETURN SQL_API SQLAllocHandle(SQLSMALLINT HandleType, SQLHANDLE InputHandle, SQLHANDLE* OutputHandle) {
    return AllocHandle(HandleType, InputHandle, OutputHandle);
}

SQLRETURN SQL_API SQLFreeHandle(SQLSMALLINT HandleType, SQLHANDLE Handle) {
    switch (HandleType) {
    case SQL_HANDLE_ENV: {
        EnvironmentHandle* environment = AsEnvironment(Handle);
        if (!environment) return SQL_INVALID_HANDLE;
        environment->diagnostics.Clear();
        if (!environment->connections.empty()) {
            environment->diagnostics.Add(originDriver, "HY010", 0,
                                         "Function sequence error: connections remain");
            return SQL_ERROR;
        }
        delete environment;
        return SQL_SUCCESS;
    }
    case SQL_HANDLE_DBC: {
        ConnectionHandle* connection = AsConnection(Handle);
        if (!connection) return SQL_INVALID_HANDLE;
        connection->diagnostics.Clear();
        if (connection->engine) {
            connection->diagnostics.Add(originDriver, "HY010", 0, "Function sequence error: still connected");
            return SQL_ERROR;
        }
        while (!connection->statements.empty())
            FreeStatement(connection->statements.front());
        connection->environment->connections.remove(connection);
        delete connection;
        return SQL_SUCCESS;
    }
    case SQL_HANDLE_STMT:
        return FreeStatement(AsStatement(Handle));
    case SQL_HANDLE_DESC:
        return AsDescriptor(Handle) ? SQL_ERROR : SQL_INVALID_HANDLE;
    default:
        return SQL_ERROR;
    }
}

SQLRETURN SQL_API SQLFreeStmt(SQLHSTMT StatementHandle, SQLUSMALLINT Option) {
    if (Option == SQL_DROP) return FreeStatement(AsStatement(StatementHandle));
    return Run(AsStatement(StatementHandle), [&](auto& statement) { return FreeStmt(statement, Option); });
}

SQLRETURN SQL_API SQLSetEnvAttr(SQLHENV EnvironmentHandle, SQLINTEGER Attribute, SQLPOINTER Value,
                                SQLINTEGER StringLength) {
    return Run(AsEnvironment(EnvironmentHandle),
               [&](auto& environment) { return SetEnvAttr(environment, Attribute, Value); });
}

SQLRETURN SQL_API SQLGetEnvAttr(SQLHENV EnvironmentHandle, SQLINTEGER Attribute, SQLPOINTER Value,
                                SQLINTEGER BufferLength, SQLINTEGER* StringLength) {
    return Run(AsEnvironment(EnvironmentHandle),
               [&](auto& environment) { return GetEnvAttr(environment, Attribute, Value, StringLength); });
}

SQLRETURN SQL_API SQLSetConnectAttr(SQLHDBC ConnectionHandle, SQLINTEGER Attribute, SQLPOINTER Value,
                                    SQLINTEGER StringLength) {
    return Run(AsConnection(ConnectionHandle),
               [&](auto& connection) { return SetConnectAttr(connection, Attribute, Value, StringLength); });
}

SQLRETURN SQL_API SQLGetConnectAttr(SQLHDBC ConnectionHandle, SQLINTEGER Attribute, SQLPOINTER Value,
                                    SQLINTEGER BufferLength, SQLINTEGER* StringLength) {
    return Run(AsConnection(ConnectionHandle), [&](auto& connection) {
        return GetConnectAttr(connection, Attribute, Value, BufferLength, StringLength);
    });
}

SQLRETURN SQL_API SQLSetStmtAttr(SQLHSTMT StatementHandle, SQLINTEGER Attribute, SQLPOINTER Value,
                                 SQLINTEGER StringLength) {
    return Run(AsStatement(StatementHandle),
               [&](auto& statement) { return SetStmtAttr(statement, Attribute, Value, StringLength); });
}

SQLRETURN SQL_API SQLGetStmtAttr(SQLHSTMT StatementHandle, SQLINTEGER Attribute, SQLPOINTER Value,
                                 SQLINTEGER BufferLength, SQLINTEGER* StringLength) {
    return Run(AsStatement(StatementHandle), [&](auto& statement) {
        return GetStmtAttr(statement, Attribute, Value, BufferLength, StringLength);
    });
}

SQLRETURN SQL_API SQLConnect(SQLHDBC ConnectionHandle, SQLCHAR* ServerName, SQLSMALLINT NameLength1,
                             SQLCHAR* UserName, SQLSMALLINT NameLength2, SQLCHAR* Authentication,
                             SQLSMALLINT NameLength3) {
    return Run(AsConnection(ConnectionHandle), [&](auto& connection) {
        return Connect(connection, Argument(ServerName, NameLength1), Argument(UserName, NameLength2),
                       Argument(Authentication, NameLength3));
    });
}

SQLRETURN SQL_API SQLDriverConnect(SQLHDBC hdbc, SQLHWND hwnd, SQLCHAR* szConnStrIn, SQLSMALLINT cbConnStrIn,
                                   SQLCHAR* szConnStrOut, SQLSMALLINT cbConnStrOutMax,
                                   SQLSMALLINT* pcbConnStrOut, SQLUSMALLINT fDriverCompletion) {
    // Nothing is ever prompted for: every completion mode connects with what the string holds.
    return Run(AsConnection(hdbc), [&](auto& connection) {
        return DriverConnect(connection, Argument(szConnStrIn, cbConnStrIn), szConnStrOut, cbConnStrOutMax,
                             pcbConnStrOut);
    });
}

SQLRETURN SQL_API SQLDisconnect(SQLHDBC ConnectionHandle) {
    return Run(AsConnection(ConnectionHandle), [&](auto& connection) { return Disconnect(connection); });
}

SQLRETURN SQL_API SQLGetInfo(SQLHDBC ConnectionHandle, SQLUSMALLINT InfoType, SQLPOINTER InfoValue,
                             SQLSMALLINT BufferLength, SQLSMALLINT* StringLength) {
    return Run(AsConnection(ConnectionHandle), [&](auto& connection) {
        InfoContext context;
        context.dataSource = connection.dataSource;
        if (connection.Connected()) {
            context.databaseName = connection.engine->DatabaseName();
            context.userName = connection.engine->UserName();
            context.readOnly = connection.engine->IsReadOnly() || connection.accessMode == SQL_MODE_READ_ONLY;
        }
        return GetInfo(connection.diagnostics, context, InfoType, InfoValue, BufferLength, StringLength);
    });
}

SQLRETURN SQL_API SQLGetFunctions(SQLHDBC ConnectionHandle, SQLUSMALLINT FunctionId,
                                  SQLUSMALLINT* Supported) {
    return Run(AsConnection(ConnectionHandle), [&](auto&) { return GetFunctions(FunctionId, Supported); });
}

SQLRETURN SQL_API SQLGetTypeInfo(SQLHSTMT StatementHandle, SQLSMALLINT DataType) {
    return Run(AsStatement(StatementHandle),
               [&](auto& statement) { return GetTypeInfo(statement, DataType); });
}

SQLRETURN SQL_API SQLPrepare(SQLHSTMT StatementHandle, SQLCHAR* StatementText, SQLINTEGER TextLength) {
    return Run(AsStatement(StatementHandle),
               [&](auto& statement) { return Prepare(statement, Argument(StatementText, TextLength)); });
}

SQLRETURN SQL_API SQLExecute(SQLHSTMT StatementHandle) {
    return Run(AsStatement(StatementHandle), [&](auto& statement) { return Execute(statement); });
}

SQLRETURN SQL_API SQLExecDirect(SQLHSTMT StatementHandle, SQLCHAR* StatementText, SQLINTEGER TextLength) {
    return Run(AsStatement(StatementHandle),
               [&](auto& statement) { return ExecDirect(statement, Argument(StatementText, TextLength)); });
}

SQLRETURN SQL_API SQLNumParams(SQLHSTMT hstmt, SQLSMALLINT* pcpar) {
    return Run(AsStatement(hstmt), [&](auto& statement) { return NumParams(statement, pcpar); });
}

SQLRETURN SQL_API SQLDescribeParam(SQLHSTMT hstmt, SQLUSMALLINT ipar, SQLSMALLINT* pfSqlType,
                                   SQLULEN* pcbParamDef, SQLSMALLINT* pibScale, SQLSMALLINT* pfNullable) {
    return Run(AsStatement(hstmt), [&](auto& statement) {
        return DescribeParam(statement, ipar, pfSqlType, pcbParamDef, pibScale, pfNullable);
    });
}

SQLRETURN SQL_API SQLBindParameter(SQLHSTMT hstmt, SQLUSMALLINT ipar, SQLSMALLINT fParamType,
                                   SQLSMALLINT fCType, SQLSMALLINT fSqlType, SQLULEN cbColDef,
                                   SQLSMALLINT ibScale, SQLPOINTER rgbValue, SQLLEN cbValueMax,
                                   SQLLEN* pcbValue) {
    return Run(AsStatement(hstmt), [&](auto& statement) {
        return BindParameter(statement, ipar, fParamType, fCType, fSqlType, cbColDef, ibScale, rgbValue,
                             cbValueMax, pcbValue);
    });
}

SQLRETURN SQL_API SQLParamData(SQLHSTMT StatementHandle, SQLPOINTER* Value) {
    return Run(AsStatement(StatementHandle), [&](auto& statement) { return ParamData(statement, Value); });
}

SQLRETURN SQL_API SQLPutData(SQLHSTMT StatementHandle, SQLPOINTER Data, SQLLEN StrLen_or_Ind) {
    return Run(AsStatement(StatementHandle),
               [&](auto& statement) { return PutData(statement, Data, StrLen_or_Ind); });
}

SQLRETURN SQL_API SQLNumResultCols(SQLHSTMT StatementHandle, SQLSMALLINT* ColumnCount) {
    return Run(AsStatement(StatementHandle),
               [&](auto& statement) { return NumResultCols(statement, ColumnCount); });
}

SQLRETURN SQL_API SQLDescribeCol(SQLHSTMT StatementHandle, SQLUSMALLINT ColumnNumber, SQLCHAR* ColumnName,
                                 SQLSMALLINT BufferLength, SQLSMALLINT* NameLength, SQLSMALLINT* DataType,
                                 SQLULEN* ColumnSize, SQLSMALLINT* DecimalDigits, SQLSMALLINT* Nullable) {
    return Run(AsStatement(StatementHandle), [&](auto& statement) {
        return DescribeCol(statement, ColumnNumber, ColumnName, BufferLength, NameLength, DataType,
                           ColumnSize, DecimalDigits, Nullable);
    });
}

SQLRETURN SQL_API SQLColAttribute(SQLHSTMT StatementHandle, SQLUSMALLINT ColumnNumber,
                                  SQLUSMALLINT FieldIdentifier, SQLPOINTER CharacterAttribute,
                                  SQLSMALLINT BufferLength, SQLSMALLINT* StringLength,
                                  SQLLEN* NumericAttribute) {
    return Run(AsStatement(StatementHandle), [&](auto& statement) {
        return ColAttribute(statement, ColumnNumber, FieldIdentifier, CharacterAttribute, BufferLength,
                            StringLength, NumericAttribute);
    });
}

SQLRETURN SQL_API SQLBindCol(SQLHSTMT StatementHandle, SQLUSMALLINT ColumnNumber, SQLSMALLINT TargetType,
                             SQLPOINTER TargetValue, SQLLEN BufferLength, SQLLEN* StrLen_or_Ind) {
    return Run(AsStatement(StatementHandle), [&](auto& statement) {
        return BindCol(statement, ColumnNumber, TargetType, TargetValue, BufferLength, StrLen_or_Ind);
    });
}

SQLRETURN SQL_API SQLFetch(SQLHSTMT StatementHandle) {
    return Run(AsStatement(StatementHandle),
               [&](auto& statement) { return FetchScroll(statement, SQL_FETCH_NEXT, 0); });
}

SQLRETURN SQL_API SQLFetchScroll(SQLHSTMT StatementHandle, SQLSMALLINT FetchOrientation, SQLLEN FetchOffset) {
    return Run(AsStatement(StatementHandle),
               [&](auto& statement) { return FetchScroll(statement, FetchOrientation, FetchOffset); });
}

SQLRETURN SQL_API SQLExtendedFetch(SQLHSTMT hstmt, SQLUSMALLINT fFetchType, SQLLEN irow, SQLULEN* pcrow,
                                   SQLUSMALLINT* rgfRowStatus) {
    return Run(AsStatement(hstmt), [&](auto& statement) {
        return ExtendedFetch(statement, fFetchType, irow, pcrow, rgfRowStatus);
    });
}

SQLRETURN SQL_API SQLGetData(SQLHSTMT StatementHandle, SQLUSMALLINT ColumnNumber, SQLSMALLINT TargetType,
                             SQLPOINTER TargetValue, SQLLEN BufferLength, SQLLEN* StrLen_or_Ind) {
    return Run(AsStatement(StatementHandle), [&](auto& statement) {
        return GetData(statement, ColumnNumber, TargetType, TargetValue, BufferLength, StrLen_or_Ind);
    });
}

SQLRETURN SQL_API SQLSetPos(SQLHSTMT hstmt, SQLSETPOSIROW irow, SQLUSMALLINT fOption, SQLUSMALLINT fLock) {
    return Run(AsStatement(hstmt), [&](auto& statement) { return SetPos(statement, irow, fOption, fLock); });
}

SQLRETURN SQL_API SQLRowCount(SQLHSTMT StatementHandle, SQLLEN* RowCountPointer) {
    return Run(AsStatement(StatementHandle),
               [&](auto& statement) { return RowCount(statement, RowCountPointer); });
}

SQLRETURN SQL_API SQLMoreResults(SQLHSTMT hstmt) {
    return Run(AsStatement(hstmt), [&](auto& statement) { return MoreResults(statement); });
}

SQLRETURN SQL_API SQLCancel(SQLHSTMT StatementHandle) {
    // May come from another thread while the statement runs: no diagnostics are touched.
    vemra::driver::StatementHandle* statement = AsStatement(StatementHandle);
    if (!statement) return SQL_INVALID_HANDLE;
    try {
        return Cancel(*statement);
    } catch (...) {
        return SQL_ERROR;
    }
}

SQLRETURN SQL_API SQLCloseCursor(SQLHSTMT StatementHandle) {
    return Run(AsStatement(StatementHandle), [&](auto& statement) { return CloseCursor(statement); });
}

SQLRETURN SQL_API SQLNativeSql(SQLHDBC hdbc, SQLCHAR* szSqlStrIn, SQLINTEGER cbSqlStrIn, SQLCHAR* szSqlStr,
                               SQLINTEGER cbSqlStrMax, SQLINTEGER* pcbSqlStr) {
    // The engine reads the text as it is written; the native text is the text itself.
    return Run(AsConnection(hdbc), [&](auto& connection) -> SQLRETURN {
        if (!szSqlStrIn) throw DriverError("HY009", "Invalid use of null pointer");
        if (PutText(Argument(szSqlStrIn, cbSqlStrIn), szSqlStr, cbSqlStrMax, pcbSqlStr)) {
            connection.diagnostics.AddWarning("01004", "String data, right truncated");
            return SQL_SUCCESS_WITH_INFO;
        }
        return SQL_SUCCESS;
    });
}

SQLRETURN SQL_API SQLEndTran(SQLSMALLINT HandleType, SQLHANDLE Handle, SQLSMALLINT CompletionType) {
    if (HandleType == SQL_HANDLE_ENV) {
        return Run(AsEnvironment(Handle), [&](EnvironmentHandle& environment) {
            for (ConnectionHandle* connection : environment.connections)
                if (connection->Connected()) EndTransaction(*connection, CompletionType);
            return SQL_SUCCESS;
        });
    }
    if (HandleType != SQL_HANDLE_DBC) return SQL_ERROR;
    return Run(AsConnection(Handle),
               [&](auto& connection) { return EndTransaction(connection, CompletionType); });
}

SQLRETURN SQL_API SQLTables(SQLHSTMT StatementHandle, SQLCHAR* CatalogName, SQLSMALLINT NameLength1,
                            SQLCHAR* SchemaName, SQLSMALLINT NameLength2, SQLCHAR* TableName,
                            SQLSMALLINT NameLength3, SQLCHAR* TableType, SQLSMALLINT NameLength4) {
    return Run(AsStatement(StatementHandle), [&](auto& statement) {
        return Tables(statement, OptionalArgument(CatalogName, NameLength1),
                      OptionalArgument(SchemaName, NameLength2), OptionalArgument(TableName, NameLength3),
                      OptionalArgument(TableType, NameLength4));
    });
}

SQLRETURN SQL_API SQLColumns(SQLHSTMT StatementHandle, SQLCHAR* CatalogName, SQLSMALLINT NameLength1,
                             SQLCHAR* SchemaName, SQLSMALLINT NameLength2, SQLCHAR* TableName,
                             SQLSMALLINT NameLength3, SQLCHAR* ColumnName, SQLSMALLINT NameLength4) {
    return Run(AsStatement(StatementHandle), [&](auto& statement) {
        return Columns(statement, OptionalArgument(SchemaName, NameLength2),
                       OptionalArgument(TableName, NameLength3), OptionalArgument(ColumnName, NameLength4));
    });
}

SQLRETURN SQL_API SQLPrimaryKeys(SQLHSTMT hstmt, SQLCHAR* szCatalogName, SQLSMALLINT cbCatalogName,
                                 SQLCHAR* szSchemaName, SQLSMALLINT cbSchemaName, SQLCHAR* szTableName,
                                 SQLSMALLINT cbTableName) {
    return Run(AsStatement(hstmt), [&](auto& statement) {
        return PrimaryKeys(statement, OptionalArgument(szSchemaName, cbSchemaName),
                           OptionalArgument(szTableName, cbTableName));
    });
}

SQLRETURN SQL_API SQLSpecialColumns(SQLHSTMT StatementHandle, SQLUSMALLINT IdentifierType,
                                    SQLCHAR* CatalogName, SQLSMALLINT NameLength1, SQLCHAR* SchemaName,
                                    SQLSMALLINT NameLength2, SQLCHAR* TableName, SQLSMALLINT NameLength3,
                                    SQLUSMALLINT Scope, SQLUSMALLINT Nullable) {
    return Run(AsStatement(StatementHandle), [&](auto& statement) {
        return SpecialColumns(statement, IdentifierType, OptionalArgument(SchemaName, NameLength2),
                              OptionalArgument(TableName, NameLength3));
    });
}

SQLRETURN SQL_API SQLStatistics(SQLHSTMT StatementHandle, SQLCHAR* CatalogName, SQLSMALLINT NameLength1,
                                SQLCHAR* SchemaName, SQLSMALLINT NameLength2, SQLCHAR* TableName,
                                SQLSMALLINT NameLength3, SQLUSMALLINT Unique, SQLUSMALLINT Reserved) {
    return Run(AsStatement(StatementHandle), [&](auto& statement) {
        return Statistics(statement, OptionalArgument(SchemaName, NameLength2),
                          OptionalArgument(TableName, NameLength3), Unique);
    });
}

SQLRETURN SQL_API SQLForeignKeys(SQLHSTMT hstmt, SQLCHAR* szPkCatalogName, SQLSMALLINT cbPkCatalogName,
                                 SQLCHAR* szPkSchemaName, SQLSMALLINT cbPkSchemaName, SQLCHAR* szPkTableName,
                                 SQLSMALLINT cbPkTableName, SQLCHAR* szFkCatalogName,
                                 SQLSMALLINT cbFkCatalogName, SQLCHAR* szFkSchemaName,
                                 SQLSMALLINT cbFkSchemaName, SQLCHAR* szFkTableName,
                                 SQLSMALLINT cbFkTableName) {
    return Run(AsStatement(hstmt), [&](auto& statement) {
        return ForeignKeys(statement, OptionalArgument(szPkSchemaName, cbPkSchemaName),
                           OptionalArgument(szPkTableName, cbPkTableName),
                           OptionalArgument(szFkSchemaName, cbFkSchemaName),
                           OptionalArgument(szFkTableName, cbFkTableName));
    });
}

SQLRETURN SQL_API SQLProcedures(SQLHSTMT hstmt, SQLCHAR* szCatalogName, SQLSMALLINT cbCatalogName,
                                SQLCHAR* szSchemaName, SQLSMALLINT cbSchemaName, SQLCHAR* szProcName,
                                SQLSMALLINT cbProcName) {
    return Run(AsStatement(hstmt), [&](auto& statement) { return Procedures(statement); });
}

SQLRETURN SQL_API SQLProcedureColumns(SQLHSTMT hstmt, SQLCHAR* szCatalogName, SQLSMALLINT cbCatalogName,
                                      SQLCHAR* szSchemaName, SQLSMALLINT cbSchemaName, SQLCHAR* szProcName,
                                      SQLSMALLINT cbProcName, SQLCHAR* szColumnName,
                                      SQLSMALLINT cbColumnName) {
    return Run(AsStatement(hstmt), [&](auto& statement) { return ProcedureColumns(statement); });
}

SQLRETURN SQL_API SQLGetDiagRec(SQLSMALLINT HandleType, SQLHANDLE Handle, SQLSMALLINT RecNumber,
                                SQLCHAR* Sqlstate, SQLINTEGER* NativeError, SQLCHAR* MessageText,
                                SQLSMALLINT BufferLength, SQLSMALLINT* TextLength) {
    HandleBase* handle = AsAnyHandle(HandleType, Handle);
    if (!handle) return SQL_INVALID_HANDLE;
    return GetDiagRec(*handle, RecNumber, Sqlstate, NativeError, MessageText, BufferLength, TextLength);
}

SQLRETURN SQL_API SQLGetDiagField(SQLSMALLINT HandleType, SQLHANDLE Handle, SQLSMALLINT RecNumber,
                                  SQLSMALLINT DiagIdentifier, SQLPOINTER DiagInfo, SQLSMALLINT BufferLength,
                                  SQLSMALLINT* StringLength) {
    HandleBase* handle = AsAnyHandle(HandleType, Handle);
    if (!handle) return SQL_INVALID_HANDLE;
    return GetDiagField(HandleType, *handle, RecNumber, DiagIdentifier, DiagInfo, BufferLength, StringLength);
}

SQLRETURN SQL_API SQLGetCursorName(SQLHSTMT StatementHandle, SQLCHAR* CursorName, SQLSMALLINT BufferLength,
                                   SQLSMALLINT* NameLength) {
    return Run(AsStatement(StatementHandle), [&](auto& statement) {
        if (PutText(statement.cursorName, CursorName, BufferLength, NameLength)) {
            statement.diagnostics.AddWarning("01004", "String data, right truncated");
            return SQL_SUCCESS_WITH_INFO;
        }
        return SQL_SUCCESS;
    });
}

SQLRETURN SQL_API SQLSetCursorName(SQLHSTMT StatementHandle, SQLCHAR* CursorName, SQLSMALLINT NameLength) {
    return Run(AsStatement(StatementHandle), [&](auto& statement) -> SQLRETURN {
        std::string name = Argument(CursorName, NameLength);
        if (name.empty() || name.size() > 128) throw DriverError("34000", "Invalid cursor name");
        statement.cursorName = std::move(name);
        return SQL_SUCCESS;
    });
}

SQLRETURN SQL_API SQLGetDescField(SQLHDESC DescriptorHandle, SQLSMALLINT RecNumber,
                                  SQLSMALLINT FieldIdentifier, SQLPOINTER Value, SQLINTEGER BufferLength,
                                  SQLINTEGER* StringLength) {
    return Run(AsDescriptor(DescriptorHandle), [&](auto& descriptor) -> SQLRETURN {
        StatementHandle& statement = *descriptor.statement;
        switch (FieldIdentifier) {
        case SQL_DESC_ALLOC_TYPE:
            PutValue<SQLSMALLINT>(SQL_DESC_ALLOC_AUTO, Value, StringLength);
            return SQL_SUCCESS;
        case SQL_DESC_COUNT: {
            size_t count = 0;
            switch (descriptor.kind) {
            case descAppRow:
                count = statement.columns.size() - 1;
                break;
            case descAppParam:
                count = statement.parameters.size();
                break;
            case descImpRow:
                count = ResultColumns(statement) ? ResultColumns(statement)->size() : 0;
                break;
            case descImpParam:
                count = statement.prepared ? statement.prepared->Parameters().size() : 0;
                break;
            }
            PutValue<SQLSMALLINT>(static_cast<SQLSMALLINT>(count), Value, StringLength);
            return SQL_SUCCESS;
        }
        case SQL_DESC_ARRAY_SIZE:
            PutValue<SQLULEN>(descriptor.kind == descAppRow ? statement.rowArraySize : statement.paramsetSize,
                              Value, StringLength);
            return SQL_SUCCESS;
        default:
            throw DriverError("HY091", "Invalid descriptor field identifier");
        }
    });
}

SQLRETURN SQL_API SQLSetDescField(SQLHDESC DescriptorHandle, SQLSMALLINT RecNumber,
                                  SQLSMALLINT FieldIdentifier, SQLPOINTER Value, SQLINTEGER BufferLength) {
    return Run(AsDescriptor(DescriptorHandle), [&](auto& descriptor) -> SQLRETURN {
        // Parameter names are accepted and not needed: markers are numbered.
        if (descriptor.kind == descImpParam &&
            (FieldIdentifier == SQL_DESC_NAME || FieldIdentifier == SQL_DESC_UNNAMED))
            return SQL_SUCCESS;
        if (descriptor.kind == descAppRow && FieldIdentifier == SQL_DESC_ARRAY_SIZE)
            return SetStmtAttr(*descriptor.statement, SQL_ATTR_ROW_ARRAY_SIZE, Value, 0);
        if (descriptor.kind == descAppParam && FieldIdentifier == SQL_DESC_ARRAY_SIZE)
            return SetStmtAttr(*descriptor.statement, SQL_ATTR_PARAMSET_SIZE, Value, 0);
        throw DriverError("HYC00", "Optional feature not implemented: descriptor field");
    });
}

} // extern "C"
