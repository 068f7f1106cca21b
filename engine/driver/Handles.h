#pragma once
// The four ODBC handle kinds of the driver and what each one holds. An ODBC handle is the address
// of one of these objects; a tag at its start tells the kinds apart and catches stale handles.

#include "engine/core/Catalog.h"
#include "engine/core/Engine.h"
#include "engine/driver/Conversions.h"
#include "engine/driver/Cursor.h"
#include "engine/driver/Diagnostics.h"

#include <cstdint>
#include <list>
#include <memory>
#include <optional>
#include <sql.h>
#include <sqlext.h>
#include <string>
#include <vector>

namespace vemra::driver {

enum HandleTag : std::uint32_t {
    tagEnvironment = 0x56454e56, // "VENV"
    tagConnection = 0x5644424b,  // "VDBK"
    tagStatement = 0x5653544d,   // "VSTM"
    tagDescriptor = 0x56445343,  // "VDSC"
    tagFreed = 0xdeadbeef,
};

struct HandleBase {
    explicit HandleBase(HandleTag kind) : tag(kind) {}
    ~HandleBase() { tag = tagFreed; }
    HandleBase(const HandleBase&) = delete;
    HandleBase& operator=(const HandleBase&) = delete;
    HandleTag tag;
    Diagnostics diagnostics;
};

struct ConnectionHandle;
struct StatementHandle;

struct EnvironmentHandle : HandleBase {
    EnvironmentHandle() : HandleBase(tagEnvironment) {}
    SQLINTEGER odbcVersion = SQL_OV_ODBC3;
    SQLUINTEGER connectionPooling = SQL_CP_OFF;
    SQLUINTEGER poolMatch = SQL_CP_STRICT_MATCH;
    std::list<ConnectionHandle*> connections;
};

struct ConnectionHandle : HandleBase {
    explicit ConnectionHandle(EnvironmentHandle* owner) : HandleBase(tagConnection), environment(owner) {}
    EnvironmentHandle* environment;
    std::unique_ptr<vemra::Connection> engine; // set while connected
    std::string dataSource;
    std::list<StatementHandle*> statements;

    // Attributes remembered before the connection is made, applied when it is.
    bool autoCommit = true;
    SQLUINTEGER isolation = SQL_TXN_READ_COMMITTED;
    SQLUINTEGER accessMode = SQL_MODE_READ_WRITE;
    SQLUINTEGER loginTimeout = 0;
    SQLUINTEGER connectionTimeout = 0;
    SQLULEN odbcCursors = SQL_CUR_USE_DRIVER;
    SQLUINTEGER packetSize = 0;
    SQLUINTEGER metadataId = SQL_FALSE;
    SQLPOINTER quietMode = nullptr;

    bool Connected() const { return engine && engine->IsOpen(); }
    vemra::Connection& Engine(); // raises 08003 when not connected
};

// One application buffer bound to a result column or a parameter.
struct Binding {
    SQLSMALLINT cType = SQL_C_DEFAULT;
    SQLPOINTER data = nullptr;
    SQLLEN bufferLength = 0;
    SQLLEN* lengthOrIndicator = nullptr;
    SQLLEN* indicator = nullptr; // parameters may have it apart from the length
    bool bound() const { return data || lengthOrIndicator || indicator; }
};

struct ParameterBinding : Binding {
    SQLSMALLINT ioType = SQL_PARAM_INPUT;
    SQLSMALLINT sqlType = SQL_VARCHAR;
    SQLULEN columnSize = 0;
    SQLSMALLINT decimalDigits = 0;
    // Worked out when the parameter is bound rather than at every execution: the C type with
    // SQL_C_DEFAULT resolved, its size and its reader (0 and null for text and bytes).
    SQLSMALLINT resolvedCType = SQL_C_DEFAULT;
    SQLLEN fixedSize = 0;
    Reader read = nullptr;
};

// A descriptor handle: a view of one of the four lists its statement keeps.
enum DescriptorKind { descAppRow, descAppParam, descImpRow, descImpParam };

struct DescriptorHandle : HandleBase {
    DescriptorHandle(StatementHandle* owner, DescriptorKind kind)
        : HandleBase(tagDescriptor), statement(owner), kind(kind) {}
    StatementHandle* statement;
    DescriptorKind kind;
};

// Data at execution: which values, of which parameter sets, still wait and what arrived so far.
struct PendingData {
    struct Slot {
        size_t set;   // 0-based parameter set
        size_t index; // 0-based parameter
    };
    std::vector<Slot> slots; // in the order SQLParamData asks for them
    size_t current = 0;      // index into slots; slots.size() before the first
    bool started = false;    // SQLPutData sent something for the current one
    size_t parameterCount = 0;
    std::vector<std::optional<std::string>> bytes; // per set and parameter, nullopt = NULL
    std::vector<bool> received;
    size_t At(size_t set, size_t index) const { return set * parameterCount + index; }
};

struct StatementHandle : HandleBase {
    explicit StatementHandle(ConnectionHandle* owner);
    ~StatementHandle();
    ConnectionHandle* connection;

    // Statement attributes.
    SQLULEN cursorType = SQL_CURSOR_FORWARD_ONLY;
    SQLULEN concurrency = SQL_CONCUR_READ_ONLY;
    SQLULEN rowArraySize = 1;
    SQLULEN rowsetSize = 1; // SQL_ROWSET_SIZE, for SQLExtendedFetch
    SQLUSMALLINT* rowStatus = nullptr;
    SQLULEN* rowsFetched = nullptr;
    SQLULEN rowBindType = SQL_BIND_BY_COLUMN;
    SQLLEN* rowBindOffset = nullptr;
    SQLUSMALLINT* rowOperation = nullptr;
    SQLULEN useBookmarks = SQL_UB_OFF;
    SQLPOINTER fetchBookmark = nullptr;
    SQLULEN maxRows = 0;
    SQLULEN maxLength = 0;
    SQLULEN queryTimeout = 0;
    SQLULEN noScan = SQL_NOSCAN_OFF;
    SQLULEN retrieveData = SQL_RD_ON;
    SQLULEN keysetSize = 0;
    SQLULEN simulateCursor = SQL_SC_UNIQUE;
    SQLULEN metadataId = SQL_FALSE;
    SQLULEN paramsetSize = 1;
    SQLULEN paramBindType = SQL_PARAM_BIND_BY_COLUMN;
    SQLLEN* paramBindOffset = nullptr;
    SQLUSMALLINT* paramStatus = nullptr;
    SQLUSMALLINT* paramOperation = nullptr;
    SQLULEN* paramsProcessed = nullptr;
    SQLULEN enableAutoIpd = SQL_FALSE;

    // The prepared statement and its state.
    std::string sql;
    std::unique_ptr<vemra::Statement> prepared;
    bool executed = false;
    std::int64_t rowsAffected = -1;
    std::vector<ParameterBinding> parameters; // index 0 = parameter 1
    std::vector<std::string> parameterTexts;  // wide texts of the parameters, converted at execution
    std::vector<Binding> columns;             // index 0 = bookmark column 0
    unsigned bindingsVersion = 0;             // counts the changes of columns
    PendingData pending;
    bool needData = false;

    // The open cursor (rows of the last execution or catalog call), and a closed one of an execution kept
    // for the next execution to restart.
    std::unique_ptr<Cursor> cursor, spareCursor;
    // How the bound columns are filled, worked out once per set of result columns and bindings rather
    // than per value.
    struct ColumnFill {
        size_t column; // from 0 (none for the bookmark)
        SQLSMALLINT sqlType;
        SQLLEN elementSize;
        Writer write; // (none for the bookmark)
        CommonWrite common;
        // The common type again when the column's category makes values of the type's own kind, which
        // are stored straight from the value (none otherwise): decided here, not for every row.
        CommonWrite direct;
        vemra::Category category; // how the engine reads the column's value
        Binding binding;          // the column's, as it was when the fills were made
    };
    std::vector<ColumnFill> fills;          // of the result's columns
    std::optional<ColumnFill> bookmarkFill; // of column 0
    std::uint64_t fillsColumns = 0;         // the columns' serial (Cursor) the fills were made for
    unsigned fillsBindings = 0;
    // SQLGetData's piecewise reading: the column and how many bytes of its value were handed out.
    size_t getDataRow = 0; // the row of the rowset SQLGetData reads (SQLSetPos moves it)
    SQLUSMALLINT getDataColumn = 0;
    size_t getDataOffset = 0;
    bool getDataDone = false;

    std::string cursorName;
    DescriptorHandle appRow{this, descAppRow}, appParam{this, descAppParam}, impRow{this, descImpRow},
        impParam{this, descImpParam};

    vemra::Connection& Engine() { return connection->Engine(); }
    // Closes the cursor; one over the engine is kept, its rows forgotten, for the next execution.
    void CloseCursor();
    // Frees the prepared statement and every cursor over it.
    void ForgetPrepared();
    void ResetGetData() {
        getDataColumn = 0;
        getDataOffset = 0;
        getDataDone = false;
    }
};

// Handle checks: null when the handle is not a live object of the kind. Inline: every call makes one.
template <class T> T* CheckHandle(SQLHANDLE handle, HandleTag tag) {
    if (!handle) return nullptr;
    auto* base = static_cast<HandleBase*>(handle);
    return base->tag == tag ? static_cast<T*>(base) : nullptr;
}
inline EnvironmentHandle* AsEnvironment(SQLHANDLE handle) {
    return CheckHandle<EnvironmentHandle>(handle, tagEnvironment);
}
inline ConnectionHandle* AsConnection(SQLHANDLE handle) {
    return CheckHandle<ConnectionHandle>(handle, tagConnection);
}
inline StatementHandle* AsStatement(SQLHANDLE handle) {
    return CheckHandle<StatementHandle>(handle, tagStatement);
}
inline DescriptorHandle* AsDescriptor(SQLHANDLE handle) {
    return CheckHandle<DescriptorHandle>(handle, tagDescriptor);
}
HandleBase* AsAnyHandle(SQLSMALLINT handleType, SQLHANDLE handle);

} // namespace vemra::driver
