// Preparing and executing statements: parameter bindings read at execution (arrays of parameter sets
// included, column- or row-wise, with bind offsets), data at execution in pieces, row counts. The engine
// types every marker, so SQLDescribeParam answers from the statement's analysis.

#include "engine/driver/Buffers.h"
#include "engine/driver/Conversions.h"
#include "engine/driver/Operations.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>

namespace vemra::driver {
namespace {

// Out of line, so that the checks before every execution stay small enough to be inlined.
[[noreturn, gnu::cold, gnu::noinline]] void SequenceError(const char* what) {
    throw DriverError("HY010", std::string("Function sequence error: ") + what);
}

vemra::Statement& Prepared(StatementHandle& statement) {
    if (!statement.prepared) SequenceError("no statement prepared");
    return *statement.prepared;
}

void CheckNotNeedingData(const StatementHandle& statement) {
    if (statement.needData) SequenceError("data at execution pending");
}

// Address of element `set` of a parameter's buffer under column- or row-wise binding.
template <class T>
T* ParameterElement(const StatementHandle& statement, T* base, size_t set, SQLLEN elementSize) {
    return ArrayElement(base, set, elementSize, statement.paramBindType, statement.paramBindOffset);
}

bool IsDataAtExecution(SQLLEN indicator) {
    return indicator == SQL_DATA_AT_EXEC || indicator <= SQL_LEN_DATA_AT_EXEC_OFFSET;
}

bool IsVariableLength(SQLSMALLINT cType) {
    return cType == SQL_C_CHAR || cType == SQL_C_WCHAR || cType == SQL_C_BINARY;
}

// The indicator and the value of a parameter for one set, where the application's binding puts them.
// Row-wise structures may place an indicator at any address, so it is copied out.
std::optional<SQLLEN> IndicatorOf(const StatementHandle& statement, const ParameterBinding& binding,
                                  size_t set) {
    SQLLEN* base = binding.indicator ? binding.indicator : binding.lengthOrIndicator;
    const SQLLEN* element = ParameterElement(statement, base, set, sizeof(SQLLEN));
    if (!element) return std::nullopt;
    SQLLEN value;
    std::memcpy(&value, element, sizeof value);
    return value;
}

void* DataOf(const StatementHandle& statement, const ParameterBinding& binding, size_t set) {
    return ParameterElement(statement, static_cast<char*>(binding.data), set,
                            binding.fixedSize ? binding.fixedSize : binding.bufferLength);
}

bool Ignored(const StatementHandle& statement, size_t set) {
    return statement.paramOperation && statement.paramOperation[set] == SQL_PARAM_IGNORE;
}

// Column-wise arrays of text or bytes are spaced by the buffer length: without one every set would
// read the first element, and a longer value would run into the next.
bool SpacedByBufferLength(const StatementHandle& statement) {
    return statement.paramsetSize > 1 && statement.paramBindType == SQL_PARAM_BIND_BY_COLUMN;
}

// The length of a text or bytes parameter's value from its indicator.
SQLLEN ValueLength(const StatementHandle& statement, const ParameterBinding& binding, SQLSMALLINT cType,
                   const void* data, SQLLEN indicator) {
    if (indicator == SQL_NTS || (!binding.lengthOrIndicator && !binding.indicator)) {
        // A terminated text never reads past the buffer the application declared.
        if (cType == SQL_C_CHAR)
            return static_cast<SQLLEN>(
                binding.bufferLength > 0
                    ? strnlen(static_cast<const char*>(data), static_cast<size_t>(binding.bufferLength))
                    : std::strlen(static_cast<const char*>(data)));
        if (cType == SQL_C_WCHAR) {
            const size_t limit = binding.bufferLength > 0
                                     ? static_cast<size_t>(binding.bufferLength) / sizeof(SQLWCHAR)
                                     : std::numeric_limits<size_t>::max();
            return static_cast<SQLLEN>(WideLength(data, limit) * sizeof(SQLWCHAR));
        }
        return binding.bufferLength;
    }
    if (indicator < 0 || (SpacedByBufferLength(statement) && indicator > binding.bufferLength))
        throw DriverError("HY090", "Invalid string or buffer length");
    return indicator;
}

// The value of one parameter for parameter set `set` (0-based), read where the application's binding
// puts it: text and bytes stay in its buffer (or in what SQLPutData collected) until the engine takes
// them, and wide text is converted into the parameter's own room.
Datum ParameterDatum(StatementHandle& statement, size_t index, size_t set) {
    const ParameterBinding& binding = statement.parameters[index];
    const SQLSMALLINT cType = binding.resolvedCType;
    const PendingData& pending = statement.pending;
    // A value sent at execution time is taken from what SQLPutData collected.
    if (!pending.received.empty() && pending.received[pending.At(set, index)]) {
        const auto& bytes = pending.bytes[pending.At(set, index)];
        if (!bytes) return Datum();
        return ReadDatum(cType, binding.sqlType, bytes->data(), static_cast<SQLLEN>(bytes->size()),
                         statement.parameterTexts[index]);
    }
    const SQLLEN indicator = IndicatorOf(statement, binding, set).value_or(SQL_NTS);
    const void* data = DataOf(statement, binding, set);
    if (indicator == SQL_NULL_DATA || !data) return Datum();
    if (binding.read) return binding.read(data);
    return ReadDatum(cType, binding.sqlType, data, ValueLength(statement, binding, cType, data, indicator),
                     statement.parameterTexts[index]);
}

// SQL_ATTR_QUERY_TIMEOUT in the engine's terms: whole seconds, 0 for none.
unsigned QueryTimeout(const StatementHandle& statement) {
    return static_cast<unsigned>(
        std::min<SQLULEN>(statement.queryTimeout, std::numeric_limits<unsigned>::max()));
}

// Every marker needs a binding, and arrays of text need the buffer length that spaces them. The values
// that come at execution are noted, to be asked for one by one through SQLParamData, set by set; their
// indicators are read where the value reader reads them (bind offset and row-wise binding applied).
void CheckBindings(StatementHandle& statement, size_t needed) {
    if (statement.parameters.size() < needed)
        throw DriverError("07002", "COUNT field incorrect: not every parameter is bound");
    std::vector<PendingData::Slot>& slots = statement.pending.slots;
    const bool spaced = SpacedByBufferLength(statement);
    const size_t sets = statement.paramsetSize;
    const SQLUSMALLINT* operations = statement.paramOperation;
    const SQLULEN bindType = statement.paramBindType;
    const SQLLEN* bindOffset = statement.paramBindOffset;
    for (size_t index = 0; index < needed; ++index) {
        const ParameterBinding& binding = statement.parameters[index];
        if (!binding.bound())
            throw DriverError("07002", "COUNT field incorrect: parameter " + std::to_string(index + 1) +
                                           " is not bound");
        if (spaced && binding.data && IsVariableLength(binding.resolvedCType) && binding.bufferLength <= 0)
            throw DriverError("HY090", "Invalid string or buffer length: parameter " +
                                           std::to_string(index + 1) +
                                           " of an array needs its buffer length");
        SQLLEN* base = binding.indicator ? binding.indicator : binding.lengthOrIndicator;
        if (!base) continue;
        for (size_t set = 0; set < sets; ++set) {
            if (operations && operations[set] == SQL_PARAM_IGNORE) continue;
            SQLLEN indicator;
            std::memcpy(&indicator, ArrayElement(base, set, sizeof(SQLLEN), bindType, bindOffset),
                        sizeof indicator);
            if (IsDataAtExecution(indicator)) slots.push_back({set, index});
        }
    }
    if (sets > 1)
        std::stable_sort(
            slots.begin(), slots.end(),
            [](const PendingData::Slot& a, const PendingData::Slot& b) { return a.set < b.set; });
}

// Reports the sets before `end` that had succeeded as failed: their changes went with the transaction.
void ReportUndone(const StatementHandle& statement, size_t end) {
    if (!statement.paramStatus) return;
    for (size_t set = 0; set < end; ++set)
        if (statement.paramStatus[set] == SQL_PARAM_SUCCESS) statement.paramStatus[set] = SQL_PARAM_ERROR;
}

// Ends the transaction an array of sets ran in by switching auto-commit on again, which commits the sets
// that succeeded. Should the commit fail, nothing is kept and every set that ran is reported failed.
void CommitArray(const StatementHandle& statement, vemra::Connection& engine, size_t ran) {
    try {
        engine.SetAutoCommit(true);
    } catch (...) {
        try {
            engine.Rollback();
        } catch (...) {
            // The commit's failure is the one reported.
        }
        engine.SetAutoCommit(true);
        ReportUndone(statement, ran);
        throw;
    }
}

// Runs the prepared statement once per parameter set, with every value bound first. The first set that
// fails stops the run; the sets after it are reported unused.
SQLRETURN Run(StatementHandle& statement, vemra::Statement& prepared) {
    // Open: a disconnect drops the engine statements of its statements.
    vemra::Connection& engine = *statement.connection->engine;
    const size_t needed = prepared.Parameters().size();

    // Outside a write transaction a half-read cursor of the connection holds the snapshot it began
    // with: a query would see no commit made since, a change would fail to take the write lock (and in
    // auto-commit mode show in the cursor's remaining rows). Its rest is read first, so it keeps the
    // rows of before and every statement reads what is committed when it begins.
    if (!engine.InTransaction()) SettleCursors(*statement.connection);
    prepared.SetTimeout(QueryTimeout(statement));

    const size_t sets = statement.paramsetSize;
    // In auto-commit mode an array that changes data runs in one transaction, committed when the run
    // ends with the sets before a failing one: committed set by set, each would wait for the disk.
    const bool oneTransaction = sets > 1 && !prepared.HasResultSet() && engine.GetAutoCommit();
    if (oneTransaction) engine.SetAutoCommit(false);
    std::int64_t total = -1;
    if (statement.paramsProcessed) *statement.paramsProcessed = 0;
    statement.parameterTexts.resize(needed);
    for (size_t set = 0; set < sets; ++set) {
        if (Ignored(statement, set)) {
            if (statement.paramStatus) statement.paramStatus[set] = SQL_PARAM_UNUSED;
            if (statement.paramsProcessed) *statement.paramsProcessed = set + 1;
            continue;
        }
        try {
            // Every parameter is bound again, straight from the application's buffers into the values
            // the engine statement keeps for its markers.
            for (size_t index = 0; index < needed; ++index)
                prepared.Bind(index, ParameterDatum(statement, index, set));
            prepared.Execute();
        } catch (...) {
            if (statement.paramStatus) {
                statement.paramStatus[set] = SQL_PARAM_ERROR;
                for (size_t rest = set + 1; rest < sets; ++rest)
                    statement.paramStatus[rest] = SQL_PARAM_UNUSED;
            }
            if (statement.paramsProcessed) *statement.paramsProcessed = set + 1;
            if (oneTransaction) {
                // A cancel or a timeout ends the whole transaction (the engine says so in its message).
                if (!engine.InTransaction()) ReportUndone(statement, set);
                CommitArray(statement, engine, set);
            }
            throw;
        }
        if (statement.paramStatus) statement.paramStatus[set] = SQL_PARAM_SUCCESS;
        if (statement.paramsProcessed) *statement.paramsProcessed = set + 1;
        const std::int64_t affected = prepared.RowsAffected();
        if (affected >= 0) total = (total < 0 ? 0 : total) + affected;
        // Only the last set's rows can be read; earlier result sets are closed by the next Execute.
    }
    if (oneTransaction) CommitArray(statement, engine, sets);
    statement.executed = true;
    statement.rowsAffected = total;
    if (statement.needData) {
        statement.pending = PendingData();
        statement.needData = false;
    }
    if (prepared.HasResultSet()) OpenCursor(statement);
    statement.diagnostics.rowCount = static_cast<SQLLEN>(statement.rowsAffected);
    return statement.diagnostics.Success();
}

} // namespace

OptionalText OptionalArgument(const SQLCHAR* text, SQLSMALLINT length) {
    if (!text) return std::nullopt;
    return TextArgument(text, length);
}

OptionalText OptionalArgument(const SQLWCHAR* text, SQLSMALLINT length) {
    if (!text) return std::nullopt;
    return WideTextArgument(text, length);
}

SQLRETURN Prepare(StatementHandle& statement, const std::string& sql) {
    CheckNotNeedingData(statement);
    statement.CloseCursor();
    statement.ForgetPrepared();
    statement.executed = false;
    statement.rowsAffected = -1;
    statement.sql = sql;
    statement.prepared = statement.Engine().Prepare(sql, QueryTimeout(statement));
    return SQL_SUCCESS;
}

SQLRETURN Execute(StatementHandle& statement) {
    CheckNotNeedingData(statement);
    vemra::Statement& prepared = Prepared(statement);
    statement.CloseCursor();
    statement.executed = false;
    // Left behind only by a scan below that failed.
    if (!statement.pending.slots.empty()) statement.pending = PendingData();
    const size_t count = prepared.Parameters().size();
    CheckBindings(statement, count);
    PendingData& pending = statement.pending;
    if (!pending.slots.empty()) {
        pending.parameterCount = count;
        pending.bytes.assign(statement.paramsetSize * count, std::nullopt);
        pending.received.assign(statement.paramsetSize * count, false);
        pending.current = pending.slots.size();
        statement.needData = true;
        return SQL_NEED_DATA;
    }
    return Run(statement, prepared);
}

SQLRETURN ExecDirect(StatementHandle& statement, const std::string& sql) {
    Prepare(statement, sql);
    return Execute(statement);
}

SQLRETURN ParamData(StatementHandle& statement, SQLPOINTER* value) {
    if (!statement.needData) SequenceError("no data at execution pending");
    PendingData& pending = statement.pending;
    // The first call asks for the first value; each later call ends the previous one, which is NULL
    // when no data was sent for it.
    if (pending.current < pending.slots.size()) {
        const PendingData::Slot& slot = pending.slots[pending.current];
        const size_t at = pending.At(slot.set, slot.index);
        if (!pending.received[at]) {
            pending.bytes[at] = std::nullopt;
            pending.received[at] = true;
        }
    }
    const size_t next = pending.current == pending.slots.size() ? 0 : pending.current + 1;
    if (next < pending.slots.size()) {
        pending.current = next;
        pending.started = false;
        // The token is the value's address in the set, as the application bound it.
        const PendingData::Slot& slot = pending.slots[next];
        if (value) *value = DataOf(statement, statement.parameters[slot.index], slot.set);
        return SQL_NEED_DATA;
    }
    try {
        return Run(statement, Prepared(statement));
    } catch (...) {
        statement.needData = false;
        statement.pending = PendingData();
        throw;
    }
}

SQLRETURN PutData(StatementHandle& statement, SQLPOINTER data, SQLLEN length) {
    PendingData& pending = statement.pending;
    if (!statement.needData || pending.current >= pending.slots.size())
        SequenceError("SQLParamData has not asked for a value");
    const PendingData::Slot& slot = pending.slots[pending.current];
    const size_t at = pending.At(slot.set, slot.index);
    const SQLSMALLINT cType = statement.parameters[slot.index].resolvedCType;
    const bool pieces = IsVariableLength(cType);
    if (length == SQL_NULL_DATA) {
        if (pending.started) throw DriverError("HY011", "A NULL cannot follow data already sent");
        pending.bytes[at] = std::nullopt;
        pending.received[at] = true;
        pending.started = true;
        return SQL_SUCCESS;
    }
    if (pending.started && !pieces)
        throw DriverError("22003", "A value of this type cannot be sent in pieces");
    if (!data && length != 0) throw DriverError("HY009", "Invalid use of null pointer");
    SQLLEN size = length;
    if (length == SQL_NTS) {
        if (cType == SQL_C_WCHAR) {
            size =
                static_cast<SQLLEN>(WideLength(data, std::numeric_limits<size_t>::max()) * sizeof(SQLWCHAR));
        } else {
            size = static_cast<SQLLEN>(std::strlen(static_cast<const char*>(data)));
        }
    } else if (!pieces) {
        size = FixedCTypeSize(cType);
    } else if (length < 0) {
        throw DriverError("HY090", "Invalid string or buffer length");
    }
    if (!pending.started || !pending.bytes[at]) pending.bytes[at] = std::string();
    pending.bytes[at]->append(static_cast<const char*>(data), static_cast<size_t>(size));
    pending.received[at] = true;
    pending.started = true;
    return SQL_SUCCESS;
}

SQLRETURN NumParams(StatementHandle& statement, SQLSMALLINT* count) {
    if (count) *count = static_cast<SQLSMALLINT>(Prepared(statement).Parameters().size());
    return SQL_SUCCESS;
}

SQLRETURN DescribeParam(StatementHandle& statement, SQLUSMALLINT number, SQLSMALLINT* type, SQLULEN* size,
                        SQLSMALLINT* digits, SQLSMALLINT* nullable) {
    const auto& parameters = Prepared(statement).Parameters();
    if (number < 1 || number > parameters.size()) throw DriverError("07009", "Invalid descriptor index");
    const vemra::ParameterInfo& parameter = parameters[number - 1];
    if (type) *type = SqlTypeCode(parameter.type);
    if (size) *size = static_cast<SQLULEN>(parameter.size);
    if (digits) *digits = static_cast<SQLSMALLINT>(parameter.decimalDigits);
    if (nullable) *nullable = parameter.nullable ? SQL_NULLABLE : SQL_NO_NULLS;
    return SQL_SUCCESS;
}

SQLRETURN BindParameter(StatementHandle& statement, SQLUSMALLINT number, SQLSMALLINT ioType,
                        SQLSMALLINT cType, SQLSMALLINT sqlType, SQLULEN size, SQLSMALLINT digits,
                        SQLPOINTER data, SQLLEN bufferLength, SQLLEN* indicator) {
    CheckNotNeedingData(statement);
    if (number < 1) throw DriverError("07009", "Invalid descriptor index");
    if (!IsKnownCType(cType)) throw DriverError("HY003", "Program type out of range");
    if (ioType != SQL_PARAM_INPUT)
        throw DriverError("HY105", "Invalid parameter type: the engine has input parameters only");
    if (statement.parameters.size() < number) statement.parameters.resize(number);
    ParameterBinding& binding = statement.parameters[number - 1];
    binding.ioType = ioType;
    binding.cType = cType;
    binding.sqlType = sqlType;
    binding.columnSize = size;
    binding.decimalDigits = digits;
    binding.data = data;
    binding.bufferLength = bufferLength;
    binding.lengthOrIndicator = indicator;
    binding.indicator = nullptr;
    binding.resolvedCType = cType == SQL_C_DEFAULT ? DefaultCType(sqlType) : cType;
    binding.fixedSize = FixedCTypeSize(binding.resolvedCType);
    binding.read = ReaderFor(binding.resolvedCType);
    return SQL_SUCCESS;
}

SQLRETURN RowCount(StatementHandle& statement, SQLLEN* count) {
    if (!statement.executed && !statement.cursor) SequenceError("nothing executed");
    SQLLEN rows = static_cast<SQLLEN>(statement.rowsAffected);
    if (statement.cursor) rows = static_cast<SQLLEN>(statement.cursor->KnownRowCount());
    if (count) *count = rows;
    return SQL_SUCCESS;
}

SQLRETURN MoreResults(StatementHandle& statement) {
    CheckNotNeedingData(statement);
    statement.CloseCursor();
    return SQL_NO_DATA;
}

SQLRETURN Cancel(StatementHandle& statement) {
    if (statement.needData) {
        statement.needData = false;
        statement.pending = PendingData();
        return SQL_SUCCESS;
    }
    if (statement.connection->Connected()) statement.connection->engine->Interrupt();
    return SQL_SUCCESS;
}

SQLRETURN CloseCursor(StatementHandle& statement) {
    if (!statement.cursor) throw DriverError("24000", "Invalid cursor state: no cursor is open");
    statement.CloseCursor();
    return SQL_SUCCESS;
}

SQLRETURN FreeStmt(StatementHandle& statement, SQLUSMALLINT option) {
    switch (option) {
    case SQL_CLOSE:
        statement.CloseCursor();
        break;
    case SQL_UNBIND:
        statement.columns.assign(1, Binding());
        ++statement.bindingsVersion;
        break;
    case SQL_RESET_PARAMS:
        statement.parameters.clear();
        break;
    default:
        throw DriverError("HY092", "Invalid attribute/option identifier");
    }
    return SQL_SUCCESS;
}

} // namespace vemra::driver
