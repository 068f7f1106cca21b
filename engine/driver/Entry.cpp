// The exported ODBC 3 entry points that carry no text (those that do are in EntryText.cpp, narrow and
// wide). Each one checks its handle, forgets the previous call's diagnostics and runs the driver's
// operation; every exception becomes a diagnostic record, so nothing but an ODBC return code ever leaves
// the library. The entry points never call each other: inside the process their names belong to the
// driver manager.

#include "engine/driver/Entry.h"

#include "engine/driver/Info.h"

#include <algorithm>
#include <new>

using namespace vemra::driver;

namespace {

// Creates and destroys the environment, connection and statement handles and passes the other
// calls on to the driver's operations. The handles form a tree: an environment lists its
// connections and a connection its statements, as raw pointers, while each child points back to
// its parent. A child is therefore listed when it is created and taken off the list before it is
// deleted. Most calls go through Run; those that destroy the handle, create an environment or
// cancel a statement do without it, because Run touches the handle's diagnostics before and after
// the body.
SQLRETURN AllocHandle(SQLSMALLINT type, SQLHANDLE input, SQLHANDLE* output) {
    if (!output) return SQL_ERROR;
    switch (type) {
    // An environment has no parent whose diagnostics could record a failure, so this case does not
    // use Run. With nothrow a failed allocation gives a null pointer, which is stored in the
    // output and answered with SQL_ERROR.
    case SQL_HANDLE_ENV:
        *output = new (std::nothrow) EnvironmentHandle();
        return *output ? SQL_SUCCESS : SQL_ERROR;
    case SQL_HANDLE_DBC:
        return Run(AsEnvironment(input), [&](EnvironmentHandle& environment) {
            // The unique_ptr owns the connection until it is listed. If push_back throws, the
            // connection is deleted again, Run records the error on the environment and the output
            // stays unwritten; release comes only when nothing can fail any more.
            auto connection = std::make_unique<ConnectionHandle>(&environment);
            environment.connections.push_back(connection.get());
            *output = connection.release();
            return SQL_SUCCESS;
        });
    case SQL_HANDLE_STMT:
        return Run(AsConnection(input), [&](ConnectionHandle& connection) {
            // The result is not used. The call stands first so that an exception from it leaves no
            // statement created or listed.
            connection.Engine(); // statements need an open connection
            auto statement = std::make_unique<StatementHandle>(&connection);
            // The default cursor name is built from the statement's address in decimal, so two
            // live statements never get the same one: an object at 0x1000 becomes SQL_CUR4096.
            // SQLSetCursorName can replace it later.
            statement->cursorName = "SQL_CUR" + std::to_string(reinterpret_cast<uintptr_t>(statement.get()));
            connection.statements.push_back(statement.get());
            *output = statement.release();
            return SQL_SUCCESS;
        });
    case SQL_HANDLE_DESC:
        // The body only throws, so its return type must be spelled out; otherwise it would be
        // deduced as void and Run could not assign the result. The record lands on the connection.
        return Run(AsConnection(input), [&](ConnectionHandle&) -> SQLRETURN {
            throw DriverError("HYC00", "Optional feature not implemented: explicit descriptors");
        });
    default:
        return SQL_ERROR;
    }
}

// Shared by SQLFreeHandle, SQLFreeStmt with SQL_DROP and the freeing of a connection. The
// statement leaves its connection's list before it is deleted, so the list never holds a dangling
// pointer.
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

// Cannot go through Run, which stores the return code in the handle after the body and would write
// into freed memory. A refused call leaves the handle alive, with a record the application can
// read.
SQLRETURN SQL_API SQLFreeHandle(SQLSMALLINT HandleType, SQLHANDLE Handle) {
    switch (HandleType) {
    case SQL_HANDLE_ENV: {
        EnvironmentHandle* environment = AsEnvironment(Handle);
        if (!environment) return SQL_INVALID_HANDLE;
        environment->diagnostics.Clear();
        // Each connection keeps a pointer to its environment and uses it when it is freed, so the
        // environment has to outlive all of them.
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
        // A connection that still holds its engine is refused before anything is released, so its
        // statements stay usable.
        if (connection->engine) {
            connection->diagnostics.Add(originDriver, "HY010", 0, "Function sequence error: still connected");
            return SQL_ERROR;
        }
        // FreeStatement takes the front entry off this same list, so the loop always looks at the
        // new front and ends when the list is empty. A range-based loop would step from an element
        // that no longer exists.
        while (!connection->statements.empty())
            FreeStatement(connection->statements.front());
        connection->environment->connections.remove(connection);
        delete connection;
        return SQL_SUCCESS;
    }
    case SQL_HANDLE_STMT:
        return FreeStatement(AsStatement(Handle));
    case SQL_HANDLE_DESC:
        // AllocHandle refuses explicit descriptors, so a valid one belongs to a statement and is
        // not freed on its own.
        return AsDescriptor(Handle) ? SQL_ERROR : SQL_INVALID_HANDLE;
    default:
        return SQL_ERROR;
    }
}

SQLRETURN SQL_API SQLFreeStmt(SQLHSTMT StatementHandle, SQLUSMALLINT Option) {
    // Dropping destroys the statement, so it has to branch off before Run, which would still write
    // to it afterwards.
    if (Option == SQL_DROP) return FreeStatement(AsStatement(StatementHandle));
    // The parameter StatementHandle hides the type of the same name here, so the lambda takes
    // auto&. Other entry points with such parameter names do the same.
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

SQLRETURN SQL_API SQLDisconnect(SQLHDBC ConnectionHandle) {
    return Run(AsConnection(ConnectionHandle), [&](auto& connection) { return Disconnect(connection); });
}

SQLRETURN SQL_API SQLGetFunctions(SQLHDBC ConnectionHandle, SQLUSMALLINT FunctionId,
                                  SQLUSMALLINT* Supported) {
    // The connection is only checked for validity; the answer depends on the function number
    // alone.
    return Run(AsConnection(ConnectionHandle), [&](auto&) { return GetFunctions(FunctionId, Supported); });
}

SQLRETURN SQL_API SQLExecute(SQLHSTMT StatementHandle) {
    // Run returns the body's code unchanged and keeps it as returnCode, so a code such as
    // SQL_NEED_DATA reaches the application as it is.
    return Run(AsStatement(StatementHandle), [&](auto& statement) { return Execute(statement); });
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

SQLRETURN SQL_API SQLBindCol(SQLHSTMT StatementHandle, SQLUSMALLINT ColumnNumber, SQLSMALLINT TargetType,
                             SQLPOINTER TargetValue, SQLLEN BufferLength, SQLLEN* StrLen_or_Ind) {
    return Run(AsStatement(StatementHandle), [&](auto& statement) {
        return BindCol(statement, ColumnNumber, TargetType, TargetValue, BufferLength, StrLen_or_Ind);
    });
}

SQLRETURN SQL_API SQLFetch(SQLHSTMT StatementHandle) {
    // A plain fetch is a scroll to the next rowset, so both calls share one path. The offset 0 is
    // a filler, since SQL_FETCH_NEXT takes none.
    return Run(AsStatement(StatementHandle),
               [&](auto& statement) { return FetchScroll(statement, SQL_FETCH_NEXT, 0); });
}

SQLRETURN SQL_API SQLFetchScroll(SQLHSTMT StatementHandle, SQLSMALLINT FetchOrientation, SQLLEN FetchOffset) {
    return Run(AsStatement(StatementHandle),
               [&](auto& statement) { return FetchScroll(statement, FetchOrientation, FetchOffset); });
}

SQLRETURN SQL_API SQLExtendedFetch(SQLHSTMT hstmt, SQLUSMALLINT fFetchType, SQLLEN irow, SQLULEN* pcrow,
                                   SQLUSMALLINT* rgfRowStatus) {
    // Row count and status array are arguments of this call, while SQLFetchScroll has no such
    // parameters; hence the separate operation.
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
    // Without Run there is no record to write to, so any exception ends as a bare SQL_ERROR.
    try {
        return Cancel(*statement);
    } catch (...) {
        return SQL_ERROR;
    }
}

SQLRETURN SQL_API SQLCloseCursor(SQLHSTMT StatementHandle) {
    return Run(AsStatement(StatementHandle), [&](auto& statement) { return CloseCursor(statement); });
}

SQLRETURN SQL_API SQLEndTran(SQLSMALLINT HandleType, SQLHANDLE Handle, SQLSMALLINT CompletionType) {
    if (HandleType == SQL_HANDLE_ENV) {
        // Connections that are not open are skipped, so an environment without an open connection
        // gives SQL_SUCCESS. An exception from a connection is recorded on the environment, the
        // handle the caller passed.
        return Run(AsEnvironment(Handle), [&](EnvironmentHandle& environment) {
            for (ConnectionHandle* connection : environment.connections)
                if (connection->Connected()) EndTransaction(*connection, CompletionType);
            return SQL_SUCCESS;
        });
    }
    // Transactions belong to connections, so a statement or descriptor type is refused before the
    // handle is looked at.
    if (HandleType != SQL_HANDLE_DBC) return SQL_ERROR;
    return Run(AsConnection(Handle),
               [&](auto& connection) { return EndTransaction(connection, CompletionType); });
}

} // extern "C"
