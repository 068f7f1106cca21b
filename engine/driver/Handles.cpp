// Handle identity checks and the ownership links between environments, connections and statements.

#include "engine/driver/Handles.h"

namespace vemra::driver {

vemra::Connection& ConnectionHandle::Engine() {
    if (!Connected()) throw DriverError("08003", "Connection not open");
    return *engine;
}

StatementHandle::StatementHandle(ConnectionHandle* owner) : HandleBase(tagStatement), connection(owner) {
    columns.resize(1); // column 0: the bookmark
}

StatementHandle::~StatementHandle() {
    ForgetPrepared();
}

void StatementHandle::ForgetPrepared() {
    // A kept cursor points at the statement's columns: it goes first.
    cursor.reset();
    spareCursor.reset();
    prepared.reset();
}

void StatementHandle::CloseCursor() {
    if (cursor && cursor->OverEngine()) {
        cursor->Close();
        spareCursor = std::move(cursor);
    } else {
        cursor.reset();
    }
    if (prepared) prepared->CloseCursor();
    ResetGetData();
}

HandleBase* AsAnyHandle(SQLSMALLINT handleType, SQLHANDLE handle) {
    switch (handleType) {
    case SQL_HANDLE_ENV:
        return AsEnvironment(handle);
    case SQL_HANDLE_DBC:
        return AsConnection(handle);
    case SQL_HANDLE_STMT:
        return AsStatement(handle);
    case SQL_HANDLE_DESC:
        return AsDescriptor(handle);
    default:
        return nullptr;
    }
}

} // namespace vemra::driver
