// SQLGetDiagRec and SQLGetDiagField over a handle's records. The header's cursor row count is read
// from the statement's cursor: a static cursor knows it, a forward-only one does not (-1).

#include "engine/driver/Buffers.h"
#include "engine/driver/Conversions.h"
#include "engine/driver/Operations.h"

namespace vemra::driver {
namespace {

// States defined by SQL-92 come from "ISO 9075"; the ODBC-specific ones from "ODBC 3.0".
std::string ClassOrigin(const std::string& state) {
    static const char* odbcClasses[] = {"01S", "07S", "08S", "21S", "25S", "42S", "HY", "IM", "HYC", "HYT"};
    for (const char* prefix : odbcClasses)
        if (state.rfind(prefix, 0) == 0) return "ODBC 3.0";
    return "ISO 9075";
}

SQLRETURN Text(const std::string& text, const TextOut& out) {
    return PutText(text, out) ? SQL_SUCCESS_WITH_INFO : SQL_SUCCESS;
}

// The narrow records of a connection whose connect failed are read only by unixODBC, which keeps them
// in UCS-2 converted through the locale: one character beyond U+FFFF (or a byte of no valid sequence)
// makes the whole conversion fail and every other letter past ASCII come out as mojibake. Such a
// character goes as U+FFFD, so the rest of the message (a path's other letters) arrives as it is.
std::string WithinBasicPlane(const std::string& text) {
    std::u16string units = Utf8ToUtf16(text);
    std::u16string kept;
    kept.reserve(units.size());
    for (size_t i = 0; i < units.size(); ++i) {
        const bool high = units[i] >= 0xD800 && units[i] <= 0xDBFF;
        kept += high ? u'\uFFFD' : units[i];
        if (high && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) ++i;
    }
    return Utf16ToUtf8(kept.data(), kept.size());
}

bool CopiedByTheDriverManager(const HandleBase& handle, const TextOut& out) {
    return out.encoding == TextOut::narrow && handle.tag == tagConnection &&
           !static_cast<const ConnectionHandle&>(handle).Connected();
}

} // namespace

SQLRETURN GetDiagRec(HandleBase& handle, SQLSMALLINT record, const TextOut& state, SQLINTEGER* native,
                     const TextOut& message) {
    if (record < 1 || message.capacity < 0) return SQL_ERROR;
    const auto& records = handle.diagnostics.Records();
    if (static_cast<size_t>(record) > records.size()) return SQL_NO_DATA;
    const DiagRecord& entry = records[static_cast<size_t>(record - 1)];
    PutText(entry.sqlstate, state);
    if (native) *native = entry.native;
    return Text(CopiedByTheDriverManager(handle, message) ? WithinBasicPlane(entry.message) : entry.message,
                message);
}

SQLRETURN GetDiagField(SQLSMALLINT handleType, HandleBase& handle, SQLSMALLINT record, SQLSMALLINT field,
                       const TextOut& out) {
    SQLPOINTER value = out.buffer;
    SQLSMALLINT* length = out.smallLength;
    const Diagnostics& diagnostics = handle.diagnostics;
    const auto& records = diagnostics.Records();
    if (record == 0) {
        switch (field) {
        case SQL_DIAG_NUMBER:
            PutValue<SQLINTEGER, SQLSMALLINT>(static_cast<SQLINTEGER>(records.size()), value, length);
            return SQL_SUCCESS;
        case SQL_DIAG_RETURNCODE:
            PutValue<SQLRETURN, SQLSMALLINT>(diagnostics.returnCode, value, length);
            return SQL_SUCCESS;
        case SQL_DIAG_ROW_COUNT:
        case SQL_DIAG_CURSOR_ROW_COUNT:
        case SQL_DIAG_DYNAMIC_FUNCTION:
        case SQL_DIAG_DYNAMIC_FUNCTION_CODE: {
            if (handleType != SQL_HANDLE_STMT) return SQL_ERROR;
            auto& statement = static_cast<StatementHandle&>(handle);
            if (field == SQL_DIAG_ROW_COUNT) {
                PutValue<SQLLEN, SQLSMALLINT>(static_cast<SQLLEN>(statement.rowsAffected), value, length);
            } else if (field == SQL_DIAG_CURSOR_ROW_COUNT) {
                const SQLLEN rows =
                    statement.cursor ? static_cast<SQLLEN>(statement.cursor->KnownRowCount()) : -1;
                PutValue<SQLLEN, SQLSMALLINT>(rows, value, length);
            } else if (field == SQL_DIAG_DYNAMIC_FUNCTION) {
                return Text("", out);
            } else {
                PutValue<SQLINTEGER, SQLSMALLINT>(SQL_DIAG_UNKNOWN_STATEMENT, value, length);
            }
            return SQL_SUCCESS;
        }
        default:
            return SQL_ERROR;
        }
    }
    if (record < 0) return SQL_ERROR;
    if (static_cast<size_t>(record) > records.size()) return SQL_NO_DATA;
    const DiagRecord& entry = records[static_cast<size_t>(record - 1)];
    switch (field) {
    case SQL_DIAG_SQLSTATE:
        return Text(entry.sqlstate, out);
    case SQL_DIAG_NATIVE:
        PutValue<SQLINTEGER, SQLSMALLINT>(entry.native, value, length);
        return SQL_SUCCESS;
    case SQL_DIAG_MESSAGE_TEXT:
        return Text(entry.message, out);
    case SQL_DIAG_CLASS_ORIGIN:
        return Text(ClassOrigin(entry.sqlstate.substr(0, 2)), out);
    case SQL_DIAG_SUBCLASS_ORIGIN:
        return Text(ClassOrigin(entry.sqlstate), out);
    case SQL_DIAG_CONNECTION_NAME:
    case SQL_DIAG_SERVER_NAME:
        return Text("", out);
    case SQL_DIAG_ROW_NUMBER:
        PutValue<SQLLEN, SQLSMALLINT>(entry.rowNumber, value, length);
        return SQL_SUCCESS;
    case SQL_DIAG_COLUMN_NUMBER:
        PutValue<SQLINTEGER, SQLSMALLINT>(entry.columnNumber, value, length);
        return SQL_SUCCESS;
    default:
        return SQL_ERROR;
    }
}

} // namespace vemra::driver
