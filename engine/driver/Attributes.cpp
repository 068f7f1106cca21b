// Environment, connection and statement attributes. What the driver cannot do is answered with 01S02
// and the value it uses instead: asynchronous execution stays off, keyset and dynamic cursors become
// static ones, sensitive cursors insensitive.

#include "engine/driver/Buffers.h"
#include "engine/driver/Operations.h"

namespace vemra::driver {
namespace {

// ODBC passes integer attributes in the pointer argument itself. The pointer is converted, never
// followed, so this is also harmless for attributes whose value is a real address.
SQLULEN IntegerAttribute(SQLPOINTER value) {
    return static_cast<SQLULEN>(reinterpret_cast<uintptr_t>(value));
}

// Being noreturn, this and BadValue can end a switch branch or a failed check without a return
// statement after them.
[[noreturn]] void UnknownAttribute() {
    throw DriverError("HY092", "Invalid attribute/option identifier");
}
[[noreturn]] void BadValue() {
    throw DriverError("HY024", "Invalid attribute value");
}

// Reports a substituted value. The caller stores the substitute itself, if there is one to store,
// and returns this result so that the application sees the warning.
SQLRETURN Changed(Diagnostics& diagnostics, std::string_view what) {
    diagnostics.AddWarning("01S02", std::string("Option value changed: ") + std::string(what));
    return SQL_SUCCESS_WITH_INFO;
}

// Guards attributes that shape a cursor. It is called before the value is examined, so with an
// open cursor 24000 is reported even for a value that is itself invalid.
void CheckNoCursor(const StatementHandle& statement) {
    if (statement.cursor) throw DriverError("24000", "Invalid cursor state: a cursor is open");
}

// Statement attributes kept as numbers: any number is stored as given and read back as stored. Only
// the query timeout is acted on, when the statement is prepared and executed.
struct KeptAttribute {
    // Pairs an attribute with the handle's field through a pointer to member, so each field listed
    // must be an SQLULEN.
    SQLINTEGER attribute;
    SQLULEN StatementHandle::*member;
};
// SetStmtAttr and GetStmtAttr both look here before their switches. One entry therefore makes an
// attribute writable and readable, and a switch case for the same attribute would never be
// reached.
constexpr KeptAttribute keptAttributes[] = {
    {SQL_ATTR_ROW_BIND_TYPE, &StatementHandle::rowBindType},
    {SQL_ATTR_MAX_ROWS, &StatementHandle::maxRows},
    {SQL_ATTR_MAX_LENGTH, &StatementHandle::maxLength},
    {SQL_ATTR_QUERY_TIMEOUT, &StatementHandle::queryTimeout},
    {SQL_ATTR_NOSCAN, &StatementHandle::noScan},
    {SQL_ATTR_RETRIEVE_DATA, &StatementHandle::retrieveData},
    {SQL_ATTR_KEYSET_SIZE, &StatementHandle::keysetSize},
    {SQL_ATTR_SIMULATE_CURSOR, &StatementHandle::simulateCursor},
    {SQL_ATTR_METADATA_ID, &StatementHandle::metadataId},
    {SQL_ATTR_ENABLE_AUTO_IPD, &StatementHandle::enableAutoIpd},
    {SQL_ATTR_PARAM_BIND_TYPE, &StatementHandle::paramBindType},
};

// The pointer leads into the handle itself, so writing through it changes the statement. Null
// means the attribute is not in the table and the switch must decide.
SQLULEN* KeptAttributeOf(StatementHandle& statement, SQLINTEGER attribute) {
    for (const KeptAttribute& kept : keptAttributes)
        if (kept.attribute == attribute) return &(statement.*kept.member);
    return nullptr;
}

} // namespace

// Checks the ODBC version against the three known constants; the two pooling values are stored as
// given. A refused value throws before the environment is changed.
SQLRETURN SetEnvAttr(EnvironmentHandle& environment, SQLINTEGER attribute, SQLPOINTER value) {
    switch (attribute) {
    case SQL_ATTR_ODBC_VERSION: {
        const auto version = static_cast<SQLINTEGER>(IntegerAttribute(value));
        if (version != SQL_OV_ODBC2 && version != SQL_OV_ODBC3 && version != SQL_OV_ODBC3_80) BadValue();
        environment.odbcVersion = version;
        return SQL_SUCCESS;
    }
    case SQL_ATTR_CONNECTION_POOLING:
        environment.connectionPooling = static_cast<SQLUINTEGER>(IntegerAttribute(value));
        return SQL_SUCCESS;
    case SQL_ATTR_CP_MATCH:
        environment.poolMatch = static_cast<SQLUINTEGER>(IntegerAttribute(value));
        return SQL_SUCCESS;
    case SQL_ATTR_OUTPUT_NTS:
        // Output strings are always null-terminated here, so SQL_TRUE is accepted with nothing to
        // store and any other value is refused.
        if (IntegerAttribute(value) != SQL_TRUE)
            throw DriverError("HYC00", "Optional feature not implemented");
        return SQL_SUCCESS;
    default:
        UnknownAttribute();
    }
}

// Each value is written with the width ODBC gives the attribute, chosen by the template argument
// of PutValue. A wrong type there would write too many or too few bytes into the application's
// buffer.
SQLRETURN GetEnvAttr(EnvironmentHandle& environment, SQLINTEGER attribute, SQLPOINTER value,
                     SQLINTEGER* length) {
    switch (attribute) {
    case SQL_ATTR_ODBC_VERSION:
        PutValue<SQLINTEGER>(environment.odbcVersion, value, length);
        break;
    case SQL_ATTR_CONNECTION_POOLING:
        PutValue<SQLUINTEGER>(environment.connectionPooling, value, length);
        break;
    case SQL_ATTR_CP_MATCH:
        PutValue<SQLUINTEGER>(environment.poolMatch, value, length);
        break;
    case SQL_ATTR_OUTPUT_NTS:
        PutValue<SQLINTEGER>(SQL_TRUE, value, length);
        break;
    default:
        UnknownAttribute();
    }
    return SQL_SUCCESS;
}

// The same argument is read as a number, a pointer or a string depending on the attribute. Length
// and wide matter only for the current catalog.
SQLRETURN SetConnectAttr(ConnectionHandle& connection, SQLINTEGER attribute, SQLPOINTER value,
                         SQLINTEGER length, bool wide) {
    const SQLULEN number = IntegerAttribute(value);
    switch (attribute) {
    case SQL_ATTR_AUTOCOMMIT: {
        if (number != SQL_AUTOCOMMIT_ON && number != SQL_AUTOCOMMIT_OFF) BadValue();
        const bool on = number == SQL_AUTOCOMMIT_ON;
        // The engine is touched only when connected and only when the mode really changes, so
        // setting autocommit on twice neither settles cursors nor commits again. Without a
        // connection the choice is just kept in the handle.
        if (connection.Connected() && on != connection.engine->GetAutoCommit()) {
            if (on) SettleCursors(connection); // switching on commits
            connection.engine->SetAutoCommit(on);
        }
        // Stored after the engine has taken the change, so if SettleCursors or SetAutoCommit
        // throws, the handle keeps its former value.
        connection.autoCommit = on;
        return SQL_SUCCESS;
    }
    case SQL_ATTR_TXN_ISOLATION:
        // The isolation constants are single bits, and exactly one is accepted; a combination of
        // them is a bad value.
        if (number != SQL_TXN_READ_UNCOMMITTED && number != SQL_TXN_READ_COMMITTED &&
            number != SQL_TXN_REPEATABLE_READ && number != SQL_TXN_SERIALIZABLE)
            BadValue();
        // As with autocommit, the engine is changed first and the handle's copy after it.
        if (connection.Connected()) connection.engine->SetIsolation(static_cast<int>(number));
        connection.isolation = static_cast<SQLUINTEGER>(number);
        return SQL_SUCCESS;
    case SQL_ATTR_ACCESS_MODE:
        if (number != SQL_MODE_READ_WRITE && number != SQL_MODE_READ_ONLY) BadValue();
        // Only recorded here: this call passes nothing on to the engine, and GetConnectAttr reads
        // the value back.
        connection.accessMode = static_cast<SQLUINTEGER>(number);
        return SQL_SUCCESS;
    case SQL_ATTR_LOGIN_TIMEOUT:
        connection.loginTimeout = static_cast<SQLUINTEGER>(number);
        return SQL_SUCCESS;
    case SQL_ATTR_CONNECTION_TIMEOUT:
        connection.connectionTimeout = static_cast<SQLUINTEGER>(number);
        return SQL_SUCCESS;
    case SQL_ATTR_ODBC_CURSORS:
        if (number != SQL_CUR_USE_IF_NEEDED && number != SQL_CUR_USE_ODBC && number != SQL_CUR_USE_DRIVER)
            BadValue();
        connection.odbcCursors = number;
        return SQL_SUCCESS;
    case SQL_ATTR_PACKET_SIZE:
        connection.packetSize = static_cast<SQLUINTEGER>(number);
        return SQL_SUCCESS;
    case SQL_ATTR_QUIET_MODE:
        // The attribute is a window handle, so the pointer is kept untouched instead of the number
        // made from it.
        connection.quietMode = value;
        return SQL_SUCCESS;
    case SQL_ATTR_METADATA_ID:
        connection.metadataId = static_cast<SQLUINTEGER>(number);
        return SQL_SUCCESS;
    case SQL_ATTR_CURRENT_CATALOG:
        // For wide text the length is in bytes and is halved to count two-byte characters. A
        // negative length is a marker such as SQL_NTS and must pass unchanged: -3 / 2 would turn
        // it into -1. An empty name is accepted, any other is refused.
        if (wide ? !WideTextArgument(static_cast<SQLWCHAR*>(value), length < 0 ? length : length / 2).empty()
                 : !TextArgument(static_cast<SQLCHAR*>(value), length).empty())
            throw DriverError("HYC00", "Optional feature not implemented: the engine has no catalogs");
        return SQL_SUCCESS;
    case SQL_ATTR_ASYNC_ENABLE:
        if (number == SQL_ASYNC_ENABLE_OFF) return SQL_SUCCESS;
        // Nothing is stored, and GetConnectAttr goes on reporting the option as off.
        return Changed(connection.diagnostics, "asynchronous execution is not supported");
    case SQL_ATTR_TRACE:
    case SQL_ATTR_TRACEFILE:
    case SQL_ATTR_TRANSLATE_LIB:
    case SQL_ATTR_TRANSLATE_OPTION:
        return SQL_SUCCESS; // the driver manager's business
    default:
        UnknownAttribute();
    }
}

// Takes the output as one TextOut because the current catalog is text; the other attributes use
// only its buffer and length.
SQLRETURN GetConnectAttr(ConnectionHandle& connection, SQLINTEGER attribute, const TextOut& out) {
    SQLPOINTER value = out.buffer;
    SQLINTEGER* length = out.length;
    switch (attribute) {
    case SQL_ATTR_AUTOCOMMIT: {
        // While connected the engine's own state is the answer; the handle's copy serves only when
        // there is no connection. The isolation level below follows the same rule.
        const bool on = connection.Connected() ? connection.engine->GetAutoCommit() : connection.autoCommit;
        PutValue<SQLUINTEGER>(on ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF, value, length);
        break;
    }
    case SQL_ATTR_TXN_ISOLATION:
        PutValue<SQLUINTEGER>(connection.Connected()
                                  ? static_cast<SQLUINTEGER>(connection.engine->GetIsolation())
                                  : connection.isolation,
                              value, length);
        break;
    case SQL_ATTR_ACCESS_MODE:
        PutValue<SQLUINTEGER>(connection.accessMode, value, length);
        break;
    case SQL_ATTR_LOGIN_TIMEOUT:
        PutValue<SQLUINTEGER>(connection.loginTimeout, value, length);
        break;
    case SQL_ATTR_CONNECTION_TIMEOUT:
        PutValue<SQLUINTEGER>(connection.connectionTimeout, value, length);
        break;
    case SQL_ATTR_ODBC_CURSORS:
        PutValue<SQLULEN>(connection.odbcCursors, value, length);
        break;
    case SQL_ATTR_PACKET_SIZE:
        PutValue<SQLUINTEGER>(connection.packetSize, value, length);
        break;
    case SQL_ATTR_QUIET_MODE:
        PutValue<SQLPOINTER>(connection.quietMode, value, length);
        break;
    case SQL_ATTR_METADATA_ID:
        PutValue<SQLUINTEGER>(connection.metadataId, value, length);
        break;
    case SQL_ATTR_ASYNC_ENABLE:
        PutValue<SQLULEN>(SQL_ASYNC_ENABLE_OFF, value, length);
        break;
    case SQL_ATTR_AUTO_IPD:
        // This and SQL_ATTR_CONNECTION_DEAD can only be read: SetConnectAttr has no case for them
        // and answers HY092.
        PutValue<SQLUINTEGER>(SQL_TRUE, value, length);
        break;
    case SQL_ATTR_CONNECTION_DEAD:
        PutValue<SQLUINTEGER>(connection.Connected() ? SQL_CD_FALSE : SQL_CD_TRUE, value, length);
        break;
    case SQL_ATTR_CURRENT_CATALOG:
        // The catalog name is always empty, in line with the setter, which accepts no other. A
        // true result from PutText is passed on as success with information.
        if (PutText("", out)) return SQL_SUCCESS_WITH_INFO;
        break;
    default:
        UnknownAttribute();
    }
    return SQL_SUCCESS;
}

// Attributes from the table are stored first, without any check. The switch handles those that
// need a check, a substitute or a pointer, and each check comes before its store, so a refused
// value leaves the statement as it was.
SQLRETURN SetStmtAttr(StatementHandle& statement, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER length) {
    const SQLULEN number = IntegerAttribute(value);
    if (SQLULEN* kept = KeptAttributeOf(statement, attribute)) {
        *kept = number;
        return SQL_SUCCESS;
    }
    switch (attribute) {
    case SQL_ATTR_CURSOR_TYPE:
        CheckNoCursor(statement);
        if (number == SQL_CURSOR_FORWARD_ONLY || number == SQL_CURSOR_STATIC) {
            statement.cursorType = number;
            return SQL_SUCCESS;
        }
        if (number != SQL_CURSOR_KEYSET_DRIVEN && number != SQL_CURSOR_DYNAMIC) BadValue();
        // The substitute is stored, not the request, so an application that asks for a keyset
        // cursor and reads the type back sees SQL_CURSOR_STATIC.
        statement.cursorType = SQL_CURSOR_STATIC;
        return Changed(statement.diagnostics, "the cursor is static");
    case SQL_ATTR_CURSOR_SCROLLABLE:
        // Scrollability has no field of its own; it is expressed through cursorType. Setting
        // SQL_SCROLLABLE therefore makes the cursor static, and setting a forward-only type makes
        // it non-scrollable again.
        CheckNoCursor(statement);
        if (number == SQL_NONSCROLLABLE)
            statement.cursorType = SQL_CURSOR_FORWARD_ONLY;
        else if (number == SQL_SCROLLABLE)
            statement.cursorType = SQL_CURSOR_STATIC;
        else
            BadValue();
        return SQL_SUCCESS;
    case SQL_ATTR_CURSOR_SENSITIVITY:
        CheckNoCursor(statement);
        // Accepted without being stored, since GetStmtAttr reports SQL_INSENSITIVE whatever was
        // set, SQL_UNSPECIFIED included.
        if (number == SQL_UNSPECIFIED || number == SQL_INSENSITIVE) return SQL_SUCCESS;
        if (number != SQL_SENSITIVE) BadValue();
        return Changed(statement.diagnostics, "the cursor is insensitive");
    case SQL_ATTR_CONCURRENCY:
        if (number != SQL_CONCUR_READ_ONLY && number != SQL_CONCUR_LOCK && number != SQL_CONCUR_ROWVER &&
            number != SQL_CONCUR_VALUES)
            BadValue();
        // Any of the four values is kept as asked, with no substitute and no test for an open
        // cursor.
        statement.concurrency = number;
        return SQL_SUCCESS;
    case SQL_ATTR_ROW_ARRAY_SIZE:
        // A rowset holds at least one row, so zero is refused here and for SQL_ROWSET_SIZE. The
        // two sizes are separate fields: in ODBC the second one belongs to SQLExtendedFetch.
        if (number == 0) BadValue();
        statement.rowArraySize = number;
        return SQL_SUCCESS;
    case SQL_ROWSET_SIZE:
        if (number == 0) BadValue();
        statement.rowsetSize = number;
        return SQL_SUCCESS;
    case SQL_ATTR_ROW_STATUS_PTR:
        // This and the other pointer attributes keep the application's address without reading it.
        // The memory stays the application's and must outlive its use by the statement; a null
        // pointer replaces an earlier address.
        statement.rowStatus = static_cast<SQLUSMALLINT*>(value);
        return SQL_SUCCESS;
    case SQL_ATTR_ROWS_FETCHED_PTR:
        statement.rowsFetched = static_cast<SQLULEN*>(value);
        return SQL_SUCCESS;
    case SQL_ATTR_ROW_BIND_OFFSET_PTR:
        statement.rowBindOffset = static_cast<SQLLEN*>(value);
        return SQL_SUCCESS;
    case SQL_ATTR_ROW_OPERATION_PTR:
        statement.rowOperation = static_cast<SQLUSMALLINT*>(value);
        return SQL_SUCCESS;
    case SQL_ATTR_USE_BOOKMARKS:
        // Bookmarks are settled before a cursor opens, so the same guard applies as for the cursor
        // type.
        CheckNoCursor(statement);
        if (number != SQL_UB_OFF && number != SQL_UB_VARIABLE && number != SQL_UB_FIXED) BadValue();
        statement.useBookmarks = number;
        return SQL_SUCCESS;
    case SQL_ATTR_FETCH_BOOKMARK_PTR:
        statement.fetchBookmark = value;
        return SQL_SUCCESS;
    case SQL_ATTR_ASYNC_ENABLE:
        if (number == SQL_ASYNC_ENABLE_OFF) return SQL_SUCCESS;
        return Changed(statement.diagnostics, "asynchronous execution is not supported");
    case SQL_ATTR_PARAMSET_SIZE:
        if (number == 0) BadValue(); // an execution runs at least one set
        statement.paramsetSize = number;
        return SQL_SUCCESS;
    case SQL_ATTR_PARAM_BIND_OFFSET_PTR:
        statement.paramBindOffset = static_cast<SQLLEN*>(value);
        return SQL_SUCCESS;
    case SQL_ATTR_PARAM_STATUS_PTR:
        statement.paramStatus = static_cast<SQLUSMALLINT*>(value);
        return SQL_SUCCESS;
    case SQL_ATTR_PARAM_OPERATION_PTR:
        statement.paramOperation = static_cast<SQLUSMALLINT*>(value);
        return SQL_SUCCESS;
    case SQL_ATTR_PARAMS_PROCESSED_PTR:
        statement.paramsProcessed = static_cast<SQLULEN*>(value);
        return SQL_SUCCESS;
    case SQL_ATTR_APP_ROW_DESC:
    case SQL_ATTR_APP_PARAM_DESC:
        // Only the statement's own descriptors are used.
        if (value == &statement.appRow || value == &statement.appParam || value == nullptr)
            return SQL_SUCCESS;
        throw DriverError("HYC00", "Optional feature not implemented: explicit descriptors");
    case SQL_ATTR_IMP_ROW_DESC:
    case SQL_ATTR_IMP_PARAM_DESC:
    case SQL_ATTR_ROW_NUMBER:
        // These attributes can be read through GetStmtAttr but not set; the implementation
        // descriptors belong to the statement.
        throw DriverError("HY017", "Invalid use of an automatically allocated descriptor handle");
    default:
        (void)length;
        UnknownAttribute();
    }
}

// Each statement attribute has a fixed size, so the buffer's capacity is not needed.
SQLRETURN GetStmtAttr(StatementHandle& statement, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER capacity,
                      SQLINTEGER* length) {
    (void)capacity;
    if (SQLULEN* kept = KeptAttributeOf(statement, attribute)) {
        PutValue<SQLULEN>(*kept, value, length);
        return SQL_SUCCESS;
    }
    switch (attribute) {
    case SQL_ATTR_CURSOR_TYPE:
        PutValue<SQLULEN>(statement.cursorType, value, length);
        break;
    case SQL_ATTR_CURSOR_SCROLLABLE:
        // Derived from cursorType, the only record of scrollability: everything but a forward-only
        // cursor counts as scrollable.
        PutValue<SQLULEN>(statement.cursorType == SQL_CURSOR_FORWARD_ONLY ? SQL_NONSCROLLABLE
                                                                          : SQL_SCROLLABLE,
                          value, length);
        break;
    case SQL_ATTR_CURSOR_SENSITIVITY:
        PutValue<SQLULEN>(SQL_INSENSITIVE, value, length);
        break;
    case SQL_ATTR_CONCURRENCY:
        PutValue<SQLULEN>(statement.concurrency, value, length);
        break;
    case SQL_ATTR_ROW_ARRAY_SIZE:
        PutValue<SQLULEN>(statement.rowArraySize, value, length);
        break;
    case SQL_ROWSET_SIZE:
        PutValue<SQLULEN>(statement.rowsetSize, value, length);
        break;
    case SQL_ATTR_ROW_STATUS_PTR:
        PutValue<SQLPOINTER>(statement.rowStatus, value, length);
        break;
    case SQL_ATTR_ROWS_FETCHED_PTR:
        PutValue<SQLPOINTER>(statement.rowsFetched, value, length);
        break;
    case SQL_ATTR_ROW_BIND_OFFSET_PTR:
        PutValue<SQLPOINTER>(statement.rowBindOffset, value, length);
        break;
    case SQL_ATTR_ROW_OPERATION_PTR:
        PutValue<SQLPOINTER>(statement.rowOperation, value, length);
        break;
    case SQL_ATTR_USE_BOOKMARKS:
        PutValue<SQLULEN>(statement.useBookmarks, value, length);
        break;
    case SQL_ATTR_FETCH_BOOKMARK_PTR:
        PutValue<SQLPOINTER>(statement.fetchBookmark, value, length);
        break;
    case SQL_ATTR_ASYNC_ENABLE:
        PutValue<SQLULEN>(SQL_ASYNC_ENABLE_OFF, value, length);
        break;
    case SQL_ATTR_PARAMSET_SIZE:
        PutValue<SQLULEN>(statement.paramsetSize, value, length);
        break;
    case SQL_ATTR_PARAM_BIND_OFFSET_PTR:
        PutValue<SQLPOINTER>(statement.paramBindOffset, value, length);
        break;
    case SQL_ATTR_PARAM_STATUS_PTR:
        PutValue<SQLPOINTER>(statement.paramStatus, value, length);
        break;
    case SQL_ATTR_PARAM_OPERATION_PTR:
        PutValue<SQLPOINTER>(statement.paramOperation, value, length);
        break;
    case SQL_ATTR_PARAMS_PROCESSED_PTR:
        PutValue<SQLPOINTER>(statement.paramsProcessed, value, length);
        break;
    case SQL_ATTR_APP_ROW_DESC:
        // Hands out the address of a member of the statement, not a copy. It is the same address
        // SetStmtAttr compares with, and it is valid only as long as the statement handle.
        PutValue<SQLPOINTER>(&statement.appRow, value, length);
        break;
    case SQL_ATTR_APP_PARAM_DESC:
        PutValue<SQLPOINTER>(&statement.appParam, value, length);
        break;
    case SQL_ATTR_IMP_ROW_DESC:
        PutValue<SQLPOINTER>(&statement.impRow, value, length);
        break;
    case SQL_ATTR_IMP_PARAM_DESC:
        PutValue<SQLPOINTER>(&statement.impParam, value, length);
        break;
    case SQL_ATTR_ROW_NUMBER: {
        // The cursor is tested before it is used, and an empty rowset counts as no current row.
        const bool onRow = statement.cursor && statement.cursor->RowsetCount() > 0;
        // The row number is the rowset's start plus the row selected within it: a start of 21 and
        // a getDataRow of 3 give 24. Zero is the ODBC answer when the row cannot be told.
        PutValue<SQLULEN>(onRow ? static_cast<SQLULEN>(statement.cursor->RowsetStart()) + statement.getDataRow
                                : 0,
                          value, length);
        break;
    }
    default:
        UnknownAttribute();
    }
    return SQL_SUCCESS;
}

} // namespace vemra::driver
