// The exported entry points that carry text, each in its narrow form (UTF-8 bytes) and its wide form
// (UTF-16, the "W" functions a Unicode client calls). One template serves both: the driver converts
// between UTF-16 and the engine's UTF-8 itself, so no text depends on the locale of the process, as it
// would if the driver manager converted wide calls through iconv.

#include "engine/driver/Entry.h"
#include "engine/driver/Info.h"

#include <type_traits>

using namespace vemra::driver;

namespace {

// Gives the narrow and the wide form of each ODBC text function one shared body. In turns the
// caller's text into a UTF-8 std::string, Out and OutBytes describe the caller's buffer, and the
// call templates hand both to the driver's operation, mostly inside Run. The exported functions at
// the end only choose the instance: typed text pointers let the compiler deduce it, while untyped
// buffers need it named. The two diagnostic calls avoid Run, because it would clear the very
// records they have to return.
std::string In(const SQLCHAR* text, SQLINTEGER length) {
    return TextArgument(text, length);
}
// Overload resolution on the pointer type picks this form for wide calls, so the templates can
// write In for both. SQLSMALLINT lengths widen to SQLINTEGER with their sign, so the negative
// marker SQL_NTS survives.
std::string In(const SQLWCHAR* text, SQLINTEGER length) {
    return WideTextArgument(text, length);
}

// A text handed back with capacity and length in characters (bytes for the narrow calls).
template <class Length> TextOut Out(SQLCHAR* buffer, SQLLEN capacity, Length* length) {
    return TextOut(buffer, capacity, length);
}
// Length is deduced because some ODBC calls report lengths through an SQLSMALLINT and others
// through an SQLINTEGER. The capacity counts characters here: a buffer of 64 SQLWCHAR arrives as
// 64, whereas in OutBytes the same buffer would arrive as 128.
template <class Length> TextOut Out(SQLWCHAR* buffer, SQLLEN capacity, Length* length) {
    return TextOut(buffer, capacity, length, TextOut::wideCharacters);
}
// A text handed back through an untyped buffer, capacity and length in bytes.
template <class Char, class Length> TextOut OutBytes(SQLPOINTER buffer, SQLLEN capacity, Length* length) {
    // Char cannot be deduced from an untyped pointer, so callers name it, as in OutBytes<Char>.
    // Using Out's encoding here would take a wide buffer's byte count for a character count and
    // allow writes past its end.
    return TextOut(buffer, capacity, length,
                   std::is_same_v<Char, SQLWCHAR> ? TextOut::wideBytes : TextOut::narrow);
}

// Needed where the operation itself must find out whether an untyped value is text, so that no
// conversion can be made before the call.
template <class Char> constexpr bool isWide = std::is_same_v<Char, SQLWCHAR>;

// For bodies that call PutText themselves, which returns true when the text did not fit. The
// diagnostic calls must not use it: adding a record would change the list being read.
SQLRETURN Truncated(Diagnostics& diagnostics) {
    diagnostics.AddWarning("01004", "String data, right truncated");
    return SQL_SUCCESS_WITH_INFO;
}

// Char is deduced from all three text pointers, so they must be of the same type; a mix of narrow
// and wide does not compile.
template <class Char>
SQLRETURN ConnectCall(SQLHDBC handle, Char* server, SQLSMALLINT serverLength, Char* user,
                      SQLSMALLINT userLength, Char* password, SQLSMALLINT passwordLength) {
    return Run(AsConnection(handle), [&](auto& connection) {
        // The conversions run inside the body on purpose: an exception from one of them, such as a
        // failed allocation, becomes a diagnostic record instead of crossing the C boundary. The
        // other templates convert inside their bodies for the same reason.
        return Connect(connection, In(server, serverLength), In(user, userLength),
                       In(password, passwordLength));
    });
}

template <class Char>
SQLRETURN DriverConnectCall(SQLHDBC handle, Char* in, SQLSMALLINT inLength, Char* out, SQLSMALLINT capacity,
                            SQLSMALLINT* outLength) {
    // Nothing is ever prompted for: every completion mode connects with what the string holds.
    return Run(AsConnection(handle), [&](auto& connection) {
        // The output buffer is passed on as a TextOut, so DriverConnect can write the completed
        // string without knowing whether the caller is narrow or wide. Its capacity counts
        // characters.
        return DriverConnect(connection, In(in, inLength), Out(out, capacity, outLength));
    });
}

template <class Char>
SQLRETURN SetConnectAttrCall(SQLHDBC handle, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER length) {
    // The value goes on unconverted, because only the attribute tells whether the pointer is text,
    // a number stored in the pointer or something else. Reading it as text here could dereference
    // a plain integer.
    return Run(AsConnection(handle), [&](auto& connection) {
        return SetConnectAttr(connection, attribute, value, length, isWide<Char>);
    });
}

template <class Char>
SQLRETURN GetConnectAttrCall(SQLHDBC handle, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER capacity,
                             SQLINTEGER* length) {
    return Run(AsConnection(handle), [&](auto& connection) {
        // The capacity counts bytes even in the wide call, hence OutBytes. For the diagnostics,
        // the connection stays the handle that collects errors.
        return GetConnectAttr(connection, attribute, OutBytes<Char>(value, capacity, length));
    });
}

template <class Char>
SQLRETURN GetInfoCall(SQLHDBC handle, SQLUSMALLINT type, SQLPOINTER value, SQLSMALLINT capacity,
                      SQLSMALLINT* length) {
    return Run(AsConnection(handle), [&](auto& connection) {
        // GetInfo sees this small context and not the connection, so everything it may need from
        // the engine has to be gathered here first.
        InfoContext context;
        context.dataSource = connection.dataSource;
        // SQLGetInfo can be asked before a connection is open. The engine must not be touched
        // then, so these fields keep the values a new InfoContext gives them, while the data
        // source is filled in either way.
        if (connection.Connected()) {
            context.databaseName = connection.engine->DatabaseName();
            context.userName = connection.engine->UserName();
            // Either side is enough to make the connection read-only: a writable database opened
            // with SQL_MODE_READ_ONLY is reported as read-only, and so is a read-only database
            // whatever the access mode.
            context.readOnly = connection.engine->IsReadOnly() || connection.accessMode == SQL_MODE_READ_ONLY;
        }
        // The diagnostics are passed separately because the context holds no handle; this lets
        // GetInfo add a warning to the connection that asked.
        return GetInfo(connection.diagnostics, context, type, OutBytes<Char>(value, capacity, length));
    });
}

template <class Char> SQLRETURN PrepareCall(SQLHSTMT handle, Char* text, SQLINTEGER length) {
    // The operation receives its own UTF-8 string, so the application's buffer is not needed for
    // the text once the call returns.
    return Run(AsStatement(handle), [&](auto& statement) { return Prepare(statement, In(text, length)); });
}

template <class Char> SQLRETURN ExecDirectCall(SQLHSTMT handle, Char* text, SQLINTEGER length) {
    // Takes the text the same way as PrepareCall, so a statement reads alike whether it is
    // prepared first or run at once.
    return Run(AsStatement(handle), [&](auto& statement) { return ExecDirect(statement, In(text, length)); });
}

template <class Char>
SQLRETURN NativeSqlCall(SQLHDBC handle, Char* in, SQLINTEGER inLength, Char* out, SQLINTEGER capacity,
                        SQLINTEGER* outLength) {
    // The engine reads the text as it is written; the native text is the text itself.
    return Run(AsConnection(handle), [&](auto& connection) -> SQLRETURN {
        // Checked before In, so that a missing statement gives HY009 and is not treated as a text
        // to copy.
        if (!in) throw DriverError("HY009", "Invalid use of null pointer");
        // The text makes a round trip through UTF-8, also for wide callers. A statement of 8
        // characters does not fit a capacity of 5, so PutText returns true and the caller gets
        // 01004 with SQL_SUCCESS_WITH_INFO.
        if (PutText(In(in, inLength), Out(out, capacity, outLength)))
            return Truncated(connection.diagnostics);
        return SQL_SUCCESS;
    });
}

template <class Char>
SQLRETURN DescribeColCall(SQLHSTMT handle, SQLUSMALLINT column, Char* name, SQLSMALLINT capacity,
                          SQLSMALLINT* nameLength, SQLSMALLINT* type, SQLULEN* size, SQLSMALLINT* digits,
                          SQLSMALLINT* nullable) {
    // Only the name depends on the character type; the remaining outputs are plain numbers and go
    // straight through as the caller's pointers.
    return Run(AsStatement(handle), [&](auto& statement) {
        return DescribeCol(statement, column, Out(name, capacity, nameLength), type, size, digits, nullable);
    });
}

template <class Char>
SQLRETURN ColAttributeCall(SQLHSTMT handle, SQLUSMALLINT column, SQLUSMALLINT field, SQLPOINTER text,
                           SQLSMALLINT capacity, SQLSMALLINT* length, SQLLEN* number) {
    // The field decides whether the answer is text or a number, so both destinations are handed
    // over. The text capacity counts bytes, unlike the one for the name in DescribeColCall.
    return Run(AsStatement(handle), [&](auto& statement) {
        return ColAttribute(statement, column, field, OutBytes<Char>(text, capacity, length), number);
    });
}

template <class Char>
SQLRETURN TablesCall(SQLHSTMT handle, Char* catalog, SQLSMALLINT catalogLength, Char* owner,
                     SQLSMALLINT ownerLength, Char* table, SQLSMALLINT tableLength, Char* types,
                     SQLSMALLINT typesLength) {
    // In ODBC a null pointer for a catalog argument is valid and differs from an empty string, so
    // the arguments of the catalog functions go through OptionalArgument and not through In. This
    // is the one catalog call whose catalog name is passed on.
    return Run(AsStatement(handle), [&](auto& statement) {
        return Tables(statement, OptionalArgument(catalog, catalogLength),
                      OptionalArgument(owner, ownerLength), OptionalArgument(table, tableLength),
                      OptionalArgument(types, typesLength));
    });
}

template <class Char>
SQLRETURN ColumnsCall(SQLHSTMT handle, Char* owner, SQLSMALLINT ownerLength, Char* table,
                      SQLSMALLINT tableLength, Char* column, SQLSMALLINT columnLength) {
    // Owner, table and column all have the same type, so the compiler would not notice two of them
    // swapped. The order here must match that of Columns.
    return Run(AsStatement(handle), [&](auto& statement) {
        return Columns(statement, OptionalArgument(owner, ownerLength), OptionalArgument(table, tableLength),
                       OptionalArgument(column, columnLength));
    });
}

template <class Char>
SQLRETURN PrimaryKeysCall(SQLHSTMT handle, Char* owner, SQLSMALLINT ownerLength, Char* table,
                          SQLSMALLINT tableLength) {
    // There is no catalog parameter; the exported functions drop it before they get here.
    return Run(AsStatement(handle), [&](auto& statement) {
        return PrimaryKeys(statement, OptionalArgument(owner, ownerLength),
                           OptionalArgument(table, tableLength));
    });
}

template <class Char>
SQLRETURN SpecialColumnsCall(SQLHSTMT handle, SQLUSMALLINT identifierType, Char* owner,
                             SQLSMALLINT ownerLength, Char* table, SQLSMALLINT tableLength) {
    // The identifier type is passed on as the application gave it; judging its value is left to
    // SpecialColumns.
    return Run(AsStatement(handle), [&](auto& statement) {
        return SpecialColumns(statement, identifierType, OptionalArgument(owner, ownerLength),
                              OptionalArgument(table, tableLength));
    });
}

template <class Char>
SQLRETURN StatisticsCall(SQLHSTMT handle, Char* owner, SQLSMALLINT ownerLength, Char* table,
                         SQLSMALLINT tableLength, SQLUSMALLINT unique) {
    // The uniqueness option stands last here and directly after the table in Statistics, so only
    // its neighbours change, not its meaning.
    return Run(AsStatement(handle), [&](auto& statement) {
        return Statistics(statement, OptionalArgument(owner, ownerLength),
                          OptionalArgument(table, tableLength), unique);
    });
}

template <class Char>
SQLRETURN ForeignKeysCall(SQLHSTMT handle, Char* primaryOwner, SQLSMALLINT primaryOwnerLength,
                          Char* primaryTable, SQLSMALLINT primaryTableLength, Char* foreignOwner,
                          SQLSMALLINT foreignOwnerLength, Char* foreignTable,
                          SQLSMALLINT foreignTableLength) {
    // The primary key side comes first, then the foreign key side. Exchanging the two pairs would
    // still compile but would ask for the opposite direction of the relation.
    return Run(AsStatement(handle), [&](auto& statement) {
        return ForeignKeys(statement, OptionalArgument(primaryOwner, primaryOwnerLength),
                           OptionalArgument(primaryTable, primaryTableLength),
                           OptionalArgument(foreignOwner, foreignOwnerLength),
                           OptionalArgument(foreignTable, foreignTableLength));
    });
}

template <class Char>
SQLRETURN GetDiagRecCall(SQLSMALLINT handleType, SQLHANDLE handle, SQLSMALLINT record, Char* state,
                         SQLINTEGER* native, Char* message, SQLSMALLINT capacity, SQLSMALLINT* length) {
    // The handle is checked against the type the caller names, and a mismatch or null ends here.
    // Run is avoided, so neither the records nor the stored return code change, and the
    // application can read the same record repeatedly.
    HandleBase* base = AsAnyHandle(handleType, handle);
    if (!base) return SQL_INVALID_HANDLE;
    // A state is five characters and a terminator, hence the capacity of 6; ODBC passes no size
    // for this buffer. The null length needs its cast, because Length cannot be deduced from a
    // bare nullptr.
    return GetDiagRec(*base, record, Out(state, 6, static_cast<SQLSMALLINT*>(nullptr)), native,
                      Out(message, capacity, length));
}

template <class Char>
SQLRETURN GetDiagFieldCall(SQLSMALLINT handleType, SQLHANDLE handle, SQLSMALLINT record, SQLSMALLINT field,
                           SQLPOINTER value, SQLSMALLINT capacity, SQLSMALLINT* length) {
    // Reads the records without Run, like GetDiagRecCall, so asking for one field leaves the
    // others available.
    HandleBase* base = AsAnyHandle(handleType, handle);
    if (!base) return SQL_INVALID_HANDLE;
    // The handle type travels along because GetDiagField uses it to refuse statement-only header
    // fields on other handles before it casts the base to a statement. Length has to be an
    // SQLSMALLINT pointer, since that function writes its numeric lengths through smallLength.
    return GetDiagField(handleType, *base, record, field, OutBytes<Char>(value, capacity, length));
}

template <class Char>
SQLRETURN GetCursorNameCall(SQLHSTMT handle, Char* name, SQLSMALLINT capacity, SQLSMALLINT* length) {
    // The return type is written out because the two returns differ: Truncated gives an SQLRETURN
    // and SQL_SUCCESS is a plain int, which deduction would reject. A name is there from the
    // start, since each statement gets one when it is allocated.
    return Run(AsStatement(handle), [&](auto& statement) -> SQLRETURN {
        if (PutText(statement.cursorName, Out(name, capacity, length)))
            return Truncated(statement.diagnostics);
        return SQL_SUCCESS;
    });
}

template <class Char> SQLRETURN SetCursorNameCall(SQLHSTMT handle, Char* name, SQLSMALLINT length) {
    return Run(AsStatement(handle), [&](auto& statement) -> SQLRETURN {
        std::string text = In(name, length);
        // The limit applies to the UTF-8 form, in bytes, for narrow and wide callers alike. With
        // letters of two bytes, 64 make 128 and pass, while 65 make 130 and are refused with
        // 34000.
        if (text.empty() || text.size() > 128) throw DriverError("34000", "Invalid cursor name");
        // Reached only after the check, so a refused name leaves the previous one in place.
        statement.cursorName = std::move(text);
        return SQL_SUCCESS;
    });
}

// Statement attributes and descriptor fields carry no text the driver reads or writes: the narrow and
// wide calls are the same.
SQLRETURN SetStmtAttrCall(SQLHSTMT handle, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER length) {
    // Value and length go on untouched. Many attributes carry a number in the pointer itself, so
    // the value must not be dereferenced here.
    return Run(AsStatement(handle),
               [&](auto& statement) { return SetStmtAttr(statement, attribute, value, length); });
}

SQLRETURN GetStmtAttrCall(SQLHSTMT handle, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER capacity,
                          SQLINTEGER* length) {
    // The raw pointer, capacity and length are passed instead of a TextOut, since no character
    // type is involved.
    return Run(AsStatement(handle),
               [&](auto& statement) { return GetStmtAttr(statement, attribute, value, capacity, length); });
}

SQLRETURN GetTypeInfoCall(SQLHSTMT handle, SQLSMALLINT type) {
    // The type code selects which types are listed. Being a number, it needs no template, and both
    // exported forms share this body.
    return Run(AsStatement(handle), [&](auto& statement) { return GetTypeInfo(statement, type); });
}

SQLRETURN ProceduresCall(SQLHSTMT handle) {
    // No name patterns arrive here because the exported functions drop them, so the result cannot
    // depend on what the application searched for.
    return Run(AsStatement(handle), [&](auto& statement) { return Procedures(statement); });
}

SQLRETURN ProcedureColumnsCall(SQLHSTMT handle) {
    // Ignores the search arguments as ProceduresCall does, including the column name pattern.
    return Run(AsStatement(handle), [&](auto& statement) { return ProcedureColumns(statement); });
}

SQLRETURN GetDescFieldCall(SQLHDESC handle, SQLSMALLINT field, SQLPOINTER value, SQLINTEGER* length) {
    // The descriptor acts as a view of its statement: apart from the allocation type, the values
    // come from the statement at the moment of the call. Errors are still recorded on the
    // descriptor, the handle the application passed.
    return Run(AsDescriptor(handle), [&](auto& descriptor) -> SQLRETURN {
        StatementHandle& statement = *descriptor.statement;
        switch (field) {
        // Explicit descriptors are refused by SQLAllocHandle, so a descriptor that exists was
        // created along with its statement.
        case SQL_DESC_ALLOC_TYPE:
            PutValue<SQLSMALLINT>(SQL_DESC_ALLOC_AUTO, value, length);
            return SQL_SUCCESS;
        // What is counted depends on the descriptor's kind: bindings for the two application
        // descriptors, result columns or parameter markers for the implementation ones.
        case SQL_DESC_COUNT: {
            size_t count = 0;
            switch (descriptor.kind) {
            case descAppRow:
                // Entry 0 of the columns is not counted, so a vector of 4 entries gives 3. The
                // vector must therefore hold at least that entry: the size is unsigned, and 0 - 1
                // would wrap to a huge number.
                count = statement.columns.size() - 1;
                break;
            case descAppParam:
                // The whole size is used here, with no entry taken off as there is for the
                // columns.
                count = statement.parameters.size();
                break;
            case descImpRow:
                // ResultColumns gives null when the statement has no result to describe; the count
                // is then 0 and not an error.
                count = ResultColumns(statement) ? ResultColumns(statement)->size() : 0;
                break;
            case descImpParam:
                // Before anything is prepared there are no known markers, so the count is 0.
                count = statement.prepared ? statement.prepared->Parameters().size() : 0;
                break;
            }
            PutValue<SQLSMALLINT>(static_cast<SQLSMALLINT>(count), value, length);
            return SQL_SUCCESS;
        }
        case SQL_DESC_ARRAY_SIZE:
            PutValue<SQLULEN>(descriptor.kind == descAppRow ? statement.rowArraySize : statement.paramsetSize,
                              value, length);
            return SQL_SUCCESS;
        default:
            // Run turns this into SQL_ERROR with a HY091 record. The output value and length have
            // not been written at this point.
            throw DriverError("HY091", "Invalid descriptor field identifier");
        }
    });
}

SQLRETURN SetDescFieldCall(SQLHDESC handle, SQLSMALLINT field, SQLPOINTER value) {
    // Only a few settings are taken: marker names are accepted without effect, and the array sizes
    // are forwarded to the statement. The record number is not known here, so a name is accepted
    // whichever parameter it is meant for.
    return Run(AsDescriptor(handle), [&](auto& descriptor) -> SQLRETURN {
        // Parameter names are accepted and not needed: markers are numbered.
        if (descriptor.kind == descImpParam && (field == SQL_DESC_NAME || field == SQL_DESC_UNNAMED))
            return SQL_SUCCESS;
        // The row array size is the same setting as the statement attribute, so it is sent there
        // and checked in one place. The pointer carries the number itself: 100 set here acts as
        // SQL_ATTR_ROW_ARRAY_SIZE 100. The length is 0 because no text is involved.
        if (descriptor.kind == descAppRow && field == SQL_DESC_ARRAY_SIZE)
            return SetStmtAttr(*descriptor.statement, SQL_ATTR_ROW_ARRAY_SIZE, value, 0);
        // The same forwarding for parameters: the application parameter descriptor's array size is
        // the number of parameter sets per execution.
        if (descriptor.kind == descAppParam && field == SQL_DESC_ARRAY_SIZE)
            return SetStmtAttr(*descriptor.statement, SQL_ATTR_PARAMSET_SIZE, value, 0);
        // Every other field fails visibly, so an application cannot believe a setting took effect.
        // SQL_DESC_COUNT, for one, can be read but not set.
        throw DriverError("HYC00", "Optional feature not implemented: descriptor field");
    });
}

} // namespace

extern "C" {

// The SQLCHAR pointers select the narrow instance of the template; nothing else in the body tells
// the two forms apart.
SQLRETURN SQL_API SQLConnect(SQLHDBC hdbc, SQLCHAR* szDSN, SQLSMALLINT cbDSN, SQLCHAR* szUID,
                             SQLSMALLINT cbUID, SQLCHAR* szAuthStr, SQLSMALLINT cbAuthStr) {
    return ConnectCall(hdbc, szDSN, cbDSN, szUID, cbUID, szAuthStr, cbAuthStr);
}
// The body reads like the narrow one, but the SQLWCHAR pointers lead to the wide overload of In. A
// changed parameter type would silently choose the other conversion.
SQLRETURN SQL_API SQLConnectW(SQLHDBC hdbc, SQLWCHAR* szDSN, SQLSMALLINT cbDSN, SQLWCHAR* szUID,
                              SQLSMALLINT cbUID, SQLWCHAR* szAuthStr, SQLSMALLINT cbAuthStr) {
    return ConnectCall(hdbc, szDSN, cbDSN, szUID, cbUID, szAuthStr, cbAuthStr);
}

// The window handle and the completion mode are left unnamed because no dialog is shown.
SQLRETURN SQL_API SQLDriverConnect(SQLHDBC hdbc, SQLHWND, SQLCHAR* szConnStrIn, SQLSMALLINT cbConnStrIn,
                                   SQLCHAR* szConnStrOut, SQLSMALLINT cbConnStrOutMax,
                                   SQLSMALLINT* pcbConnStrOut, SQLUSMALLINT) {
    return DriverConnectCall(hdbc, szConnStrIn, cbConnStrIn, szConnStrOut, cbConnStrOutMax, pcbConnStrOut);
}
SQLRETURN SQL_API SQLDriverConnectW(SQLHDBC hdbc, SQLHWND, SQLWCHAR* szConnStrIn, SQLSMALLINT cbConnStrIn,
                                    SQLWCHAR* szConnStrOut, SQLSMALLINT cbConnStrOutMax,
                                    SQLSMALLINT* pcbConnStrOut, SQLUSMALLINT) {
    return DriverConnectCall(hdbc, szConnStrIn, cbConnStrIn, szConnStrOut, cbConnStrOutMax, pcbConnStrOut);
}

SQLRETURN SQL_API SQLSetConnectAttr(SQLHDBC hdbc, SQLINTEGER fAttribute, SQLPOINTER rgbValue,
                                    SQLINTEGER cbValue) {
    // The value is an untyped pointer, so the character type must be named; it reaches
    // SetConnectAttr as a false isWide.
    return SetConnectAttrCall<SQLCHAR>(hdbc, fAttribute, rgbValue, cbValue);
}
SQLRETURN SQL_API SQLSetConnectAttrW(SQLHDBC hdbc, SQLINTEGER fAttribute, SQLPOINTER rgbValue,
                                     SQLINTEGER cbValue) {
    // Same value and length as in the narrow form, but isWide is true, so a text attribute is to
    // be read as UTF-16.
    return SetConnectAttrCall<SQLWCHAR>(hdbc, fAttribute, rgbValue, cbValue);
}

SQLRETURN SQL_API SQLGetConnectAttr(SQLHDBC hdbc, SQLINTEGER fAttribute, SQLPOINTER rgbValue,
                                    SQLINTEGER cbValueMax, SQLINTEGER* pcbValue) {
    // Naming SQLCHAR makes OutBytes describe a narrow buffer.
    return GetConnectAttrCall<SQLCHAR>(hdbc, fAttribute, rgbValue, cbValueMax, pcbValue);
}
SQLRETURN SQL_API SQLGetConnectAttrW(SQLHDBC hdbc, SQLINTEGER fAttribute, SQLPOINTER rgbValue,
                                     SQLINTEGER cbValueMax, SQLINTEGER* pcbValue) {
    return GetConnectAttrCall<SQLWCHAR>(hdbc, fAttribute, rgbValue, cbValueMax, pcbValue);
}

SQLRETURN SQL_API SQLSetStmtAttr(SQLHSTMT hstmt, SQLINTEGER fAttribute, SQLPOINTER rgbValue,
                                 SQLINTEGER cbValue) {
    return SetStmtAttrCall(hstmt, fAttribute, rgbValue, cbValue);
}
SQLRETURN SQL_API SQLSetStmtAttrW(SQLHSTMT hstmt, SQLINTEGER fAttribute, SQLPOINTER rgbValue,
                                  SQLINTEGER cbValue) {
    // Shares its body with the narrow call, without any template argument.
    return SetStmtAttrCall(hstmt, fAttribute, rgbValue, cbValue);
}

SQLRETURN SQL_API SQLGetStmtAttr(SQLHSTMT hstmt, SQLINTEGER fAttribute, SQLPOINTER rgbValue,
                                 SQLINTEGER cbValueMax, SQLINTEGER* pcbValue) {
    return GetStmtAttrCall(hstmt, fAttribute, rgbValue, cbValueMax, pcbValue);
}
SQLRETURN SQL_API SQLGetStmtAttrW(SQLHSTMT hstmt, SQLINTEGER fAttribute, SQLPOINTER rgbValue,
                                  SQLINTEGER cbValueMax, SQLINTEGER* pcbValue) {
    return GetStmtAttrCall(hstmt, fAttribute, rgbValue, cbValueMax, pcbValue);
}

SQLRETURN SQL_API SQLGetInfo(SQLHDBC hdbc, SQLUSMALLINT fInfoType, SQLPOINTER rgbInfoValue,
                             SQLSMALLINT cbInfoValueMax, SQLSMALLINT* pcbInfoValue) {
    // The character type has to match the exported name by hand in the pairs with untyped buffers;
    // the compiler cannot notice a mix-up, as both instances accept the same arguments.
    return GetInfoCall<SQLCHAR>(hdbc, fInfoType, rgbInfoValue, cbInfoValueMax, pcbInfoValue);
}
SQLRETURN SQL_API SQLGetInfoW(SQLHDBC hdbc, SQLUSMALLINT fInfoType, SQLPOINTER rgbInfoValue,
                              SQLSMALLINT cbInfoValueMax, SQLSMALLINT* pcbInfoValue) {
    return GetInfoCall<SQLWCHAR>(hdbc, fInfoType, rgbInfoValue, cbInfoValueMax, pcbInfoValue);
}

SQLRETURN SQL_API SQLGetTypeInfo(SQLHSTMT hstmt, SQLSMALLINT fSqlType) {
    // The type code is an SQL type number and not text, so the wide form has the same body.
    return GetTypeInfoCall(hstmt, fSqlType);
}
SQLRETURN SQL_API SQLGetTypeInfoW(SQLHSTMT hstmt, SQLSMALLINT fSqlType) {
    return GetTypeInfoCall(hstmt, fSqlType);
}

SQLRETURN SQL_API SQLPrepare(SQLHSTMT hstmt, SQLCHAR* szSqlStr, SQLINTEGER cbSqlStr) {
    return PrepareCall(hstmt, szSqlStr, cbSqlStr);
}
SQLRETURN SQL_API SQLPrepareW(SQLHSTMT hstmt, SQLWCHAR* szSqlStr, SQLINTEGER cbSqlStr) {
    return PrepareCall(hstmt, szSqlStr, cbSqlStr);
}

SQLRETURN SQL_API SQLExecDirect(SQLHSTMT hstmt, SQLCHAR* szSqlStr, SQLINTEGER cbSqlStr) {
    return ExecDirectCall(hstmt, szSqlStr, cbSqlStr);
}
SQLRETURN SQL_API SQLExecDirectW(SQLHSTMT hstmt, SQLWCHAR* szSqlStr, SQLINTEGER cbSqlStr) {
    return ExecDirectCall(hstmt, szSqlStr, cbSqlStr);
}

SQLRETURN SQL_API SQLNativeSql(SQLHDBC hdbc, SQLCHAR* szSqlStrIn, SQLINTEGER cbSqlStrIn, SQLCHAR* szSqlStr,
                               SQLINTEGER cbSqlStrMax, SQLINTEGER* pcbSqlStr) {
    // The input length and the output capacity both count characters in the wide form and bytes in
    // this one.
    return NativeSqlCall(hdbc, szSqlStrIn, cbSqlStrIn, szSqlStr, cbSqlStrMax, pcbSqlStr);
}
SQLRETURN SQL_API SQLNativeSqlW(SQLHDBC hdbc, SQLWCHAR* szSqlStrIn, SQLINTEGER cbSqlStrIn, SQLWCHAR* szSqlStr,
                                SQLINTEGER cbSqlStrMax, SQLINTEGER* pcbSqlStr) {
    return NativeSqlCall(hdbc, szSqlStrIn, cbSqlStrIn, szSqlStr, cbSqlStrMax, pcbSqlStr);
}

SQLRETURN SQL_API SQLDescribeCol(SQLHSTMT hstmt, SQLUSMALLINT icol, SQLCHAR* szColName,
                                 SQLSMALLINT cbColNameMax, SQLSMALLINT* pcbColName, SQLSMALLINT* pfSqlType,
                                 SQLULEN* pcbColDef, SQLSMALLINT* pibScale, SQLSMALLINT* pfNullable) {
    return DescribeColCall(hstmt, icol, szColName, cbColNameMax, pcbColName, pfSqlType, pcbColDef, pibScale,
                           pfNullable);
}
SQLRETURN SQL_API SQLDescribeColW(SQLHSTMT hstmt, SQLUSMALLINT icol, SQLWCHAR* szColName,
                                  SQLSMALLINT cbColNameMax, SQLSMALLINT* pcbColName, SQLSMALLINT* pfSqlType,
                                  SQLULEN* pcbColDef, SQLSMALLINT* pibScale, SQLSMALLINT* pfNullable) {
    return DescribeColCall(hstmt, icol, szColName, cbColNameMax, pcbColName, pfSqlType, pcbColDef, pibScale,
                           pfNullable);
}

SQLRETURN SQL_API SQLColAttribute(SQLHSTMT hstmt, SQLUSMALLINT iCol, SQLUSMALLINT iField,
                                  SQLPOINTER pCharAttr, SQLSMALLINT cbCharAttrMax, SQLSMALLINT* pcbCharAttr,
                                  SQLLEN* pNumAttr) {
    // Capacity and length count bytes in both forms, as the attribute buffer is untyped.
    return ColAttributeCall<SQLCHAR>(hstmt, iCol, iField, pCharAttr, cbCharAttrMax, pcbCharAttr, pNumAttr);
}
SQLRETURN SQL_API SQLColAttributeW(SQLHSTMT hstmt, SQLUSMALLINT iCol, SQLUSMALLINT iField,
                                   SQLPOINTER pCharAttr, SQLSMALLINT cbCharAttrMax, SQLSMALLINT* pcbCharAttr,
                                   SQLLEN* pNumAttr) {
    return ColAttributeCall<SQLWCHAR>(hstmt, iCol, iField, pCharAttr, cbCharAttrMax, pcbCharAttr, pNumAttr);
}

SQLRETURN SQL_API SQLTables(SQLHSTMT hstmt, SQLCHAR* szCatalogName, SQLSMALLINT cbCatalogName,
                            SQLCHAR* szSchemaName, SQLSMALLINT cbSchemaName, SQLCHAR* szTableName,
                            SQLSMALLINT cbTableName, SQLCHAR* szTableType, SQLSMALLINT cbTableType) {
    // The catalog name is passed on here, unlike in the other catalog functions below, which leave
    // it unnamed.
    return TablesCall(hstmt, szCatalogName, cbCatalogName, szSchemaName, cbSchemaName, szTableName,
                      cbTableName, szTableType, cbTableType);
}
SQLRETURN SQL_API SQLTablesW(SQLHSTMT hstmt, SQLWCHAR* szCatalogName, SQLSMALLINT cbCatalogName,
                             SQLWCHAR* szSchemaName, SQLSMALLINT cbSchemaName, SQLWCHAR* szTableName,
                             SQLSMALLINT cbTableName, SQLWCHAR* szTableType, SQLSMALLINT cbTableType) {
    return TablesCall(hstmt, szCatalogName, cbCatalogName, szSchemaName, cbSchemaName, szTableName,
                      cbTableName, szTableType, cbTableType);
}

// The unnamed first pair is the catalog name: it is accepted from the caller but has no influence
// on the result.
SQLRETURN SQL_API SQLColumns(SQLHSTMT hstmt, SQLCHAR*, SQLSMALLINT, SQLCHAR* szSchemaName,
                             SQLSMALLINT cbSchemaName, SQLCHAR* szTableName, SQLSMALLINT cbTableName,
                             SQLCHAR* szColumnName, SQLSMALLINT cbColumnName) {
    return ColumnsCall(hstmt, szSchemaName, cbSchemaName, szTableName, cbTableName, szColumnName,
                       cbColumnName);
}
SQLRETURN SQL_API SQLColumnsW(SQLHSTMT hstmt, SQLWCHAR*, SQLSMALLINT, SQLWCHAR* szSchemaName,
                              SQLSMALLINT cbSchemaName, SQLWCHAR* szTableName, SQLSMALLINT cbTableName,
                              SQLWCHAR* szColumnName, SQLSMALLINT cbColumnName) {
    return ColumnsCall(hstmt, szSchemaName, cbSchemaName, szTableName, cbTableName, szColumnName,
                       cbColumnName);
}

SQLRETURN SQL_API SQLPrimaryKeys(SQLHSTMT hstmt, SQLCHAR*, SQLSMALLINT, SQLCHAR* szSchemaName,
                                 SQLSMALLINT cbSchemaName, SQLCHAR* szTableName, SQLSMALLINT cbTableName) {
    return PrimaryKeysCall(hstmt, szSchemaName, cbSchemaName, szTableName, cbTableName);
}
SQLRETURN SQL_API SQLPrimaryKeysW(SQLHSTMT hstmt, SQLWCHAR*, SQLSMALLINT, SQLWCHAR* szSchemaName,
                                  SQLSMALLINT cbSchemaName, SQLWCHAR* szTableName, SQLSMALLINT cbTableName) {
    return PrimaryKeysCall(hstmt, szSchemaName, cbSchemaName, szTableName, cbTableName);
}

SQLRETURN SQL_API SQLSpecialColumns(SQLHSTMT hstmt, SQLUSMALLINT fColType, SQLCHAR*, SQLSMALLINT,
                                    SQLCHAR* szSchemaName, SQLSMALLINT cbSchemaName, SQLCHAR* szTableName,
                                    SQLSMALLINT cbTableName, SQLUSMALLINT, SQLUSMALLINT) {
    // Besides the catalog name, the last two arguments, scope and nullability, are dropped, so the
    // answer is the same whatever the application asks for there.
    return SpecialColumnsCall(hstmt, fColType, szSchemaName, cbSchemaName, szTableName, cbTableName);
}
SQLRETURN SQL_API SQLSpecialColumnsW(SQLHSTMT hstmt, SQLUSMALLINT fColType, SQLWCHAR*, SQLSMALLINT,
                                     SQLWCHAR* szSchemaName, SQLSMALLINT cbSchemaName, SQLWCHAR* szTableName,
                                     SQLSMALLINT cbTableName, SQLUSMALLINT, SQLUSMALLINT) {
    return SpecialColumnsCall(hstmt, fColType, szSchemaName, cbSchemaName, szTableName, cbTableName);
}

SQLRETURN SQL_API SQLStatistics(SQLHSTMT hstmt, SQLCHAR*, SQLSMALLINT, SQLCHAR* szSchemaName,
                                SQLSMALLINT cbSchemaName, SQLCHAR* szTableName, SQLSMALLINT cbTableName,
                                SQLUSMALLINT fUnique, SQLUSMALLINT) {
    // The uniqueness option is used; the final argument, which chooses between exact and
    // approximate statistics, is not.
    return StatisticsCall(hstmt, szSchemaName, cbSchemaName, szTableName, cbTableName, fUnique);
}
SQLRETURN SQL_API SQLStatisticsW(SQLHSTMT hstmt, SQLWCHAR*, SQLSMALLINT, SQLWCHAR* szSchemaName,
                                 SQLSMALLINT cbSchemaName, SQLWCHAR* szTableName, SQLSMALLINT cbTableName,
                                 SQLUSMALLINT fUnique, SQLUSMALLINT) {
    return StatisticsCall(hstmt, szSchemaName, cbSchemaName, szTableName, cbTableName, fUnique);
}

SQLRETURN SQL_API SQLForeignKeys(SQLHSTMT hstmt, SQLCHAR*, SQLSMALLINT, SQLCHAR* szPkSchemaName,
                                 SQLSMALLINT cbPkSchemaName, SQLCHAR* szPkTableName,
                                 SQLSMALLINT cbPkTableName, SQLCHAR*, SQLSMALLINT, SQLCHAR* szFkSchemaName,
                                 SQLSMALLINT cbFkSchemaName, SQLCHAR* szFkTableName,
                                 SQLSMALLINT cbFkTableName) {
    // Both catalog names are dropped, the one of the primary key table and the one of the foreign
    // key table.
    return ForeignKeysCall(hstmt, szPkSchemaName, cbPkSchemaName, szPkTableName, cbPkTableName,
                           szFkSchemaName, cbFkSchemaName, szFkTableName, cbFkTableName);
}
SQLRETURN SQL_API SQLForeignKeysW(SQLHSTMT hstmt, SQLWCHAR*, SQLSMALLINT, SQLWCHAR* szPkSchemaName,
                                  SQLSMALLINT cbPkSchemaName, SQLWCHAR* szPkTableName,
                                  SQLSMALLINT cbPkTableName, SQLWCHAR*, SQLSMALLINT, SQLWCHAR* szFkSchemaName,
                                  SQLSMALLINT cbFkSchemaName, SQLWCHAR* szFkTableName,
                                  SQLSMALLINT cbFkTableName) {
    return ForeignKeysCall(hstmt, szPkSchemaName, cbPkSchemaName, szPkTableName, cbPkTableName,
                           szFkSchemaName, cbFkSchemaName, szFkTableName, cbFkTableName);
}

SQLRETURN SQL_API SQLProcedures(SQLHSTMT hstmt, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT, SQLCHAR*,
                                SQLSMALLINT) {
    // All search arguments are ignored; only the statement handle matters.
    return ProceduresCall(hstmt);
}
SQLRETURN SQL_API SQLProceduresW(SQLHSTMT hstmt, SQLWCHAR*, SQLSMALLINT, SQLWCHAR*, SQLSMALLINT, SQLWCHAR*,
                                 SQLSMALLINT) {
    return ProceduresCall(hstmt);
}

SQLRETURN SQL_API SQLProcedureColumns(SQLHSTMT hstmt, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT, SQLCHAR*,
                                      SQLSMALLINT, SQLCHAR*, SQLSMALLINT) {
    return ProcedureColumnsCall(hstmt);
}
SQLRETURN SQL_API SQLProcedureColumnsW(SQLHSTMT hstmt, SQLWCHAR*, SQLSMALLINT, SQLWCHAR*, SQLSMALLINT,
                                       SQLWCHAR*, SQLSMALLINT, SQLWCHAR*, SQLSMALLINT) {
    return ProcedureColumnsCall(hstmt);
}

SQLRETURN SQL_API SQLGetDiagRec(SQLSMALLINT fHandleType, SQLHANDLE handle, SQLSMALLINT iRecord,
                                SQLCHAR* szSqlState, SQLINTEGER* pfNativeError, SQLCHAR* szErrorMsg,
                                SQLSMALLINT cbErrorMsgMax, SQLSMALLINT* pcbErrorMsg) {
    // The narrow form is the only one in which GetDiagRec may replace characters beyond the basic
    // plane, and it does so just for a connection that is not open.
    return GetDiagRecCall(fHandleType, handle, iRecord, szSqlState, pfNativeError, szErrorMsg, cbErrorMsgMax,
                          pcbErrorMsg);
}
SQLRETURN SQL_API SQLGetDiagRecW(SQLSMALLINT fHandleType, SQLHANDLE handle, SQLSMALLINT iRecord,
                                 SQLWCHAR* szSqlState, SQLINTEGER* pfNativeError, SQLWCHAR* szErrorMsg,
                                 SQLSMALLINT cbErrorMsgMax, SQLSMALLINT* pcbErrorMsg) {
    // The wide encoding keeps the message complete: the replacement made for narrow callers is not
    // applied.
    return GetDiagRecCall(fHandleType, handle, iRecord, szSqlState, pfNativeError, szErrorMsg, cbErrorMsgMax,
                          pcbErrorMsg);
}

SQLRETURN SQL_API SQLGetDiagField(SQLSMALLINT fHandleType, SQLHANDLE handle, SQLSMALLINT iRecord,
                                  SQLSMALLINT fDiagField, SQLPOINTER rgbDiagInfo, SQLSMALLINT cbDiagInfoMax,
                                  SQLSMALLINT* pcbDiagInfo) {
    // Numeric fields are the same in both forms; the character type matters only for fields such
    // as the state or the message text.
    return GetDiagFieldCall<SQLCHAR>(fHandleType, handle, iRecord, fDiagField, rgbDiagInfo, cbDiagInfoMax,
                                     pcbDiagInfo);
}
SQLRETURN SQL_API SQLGetDiagFieldW(SQLSMALLINT fHandleType, SQLHANDLE handle, SQLSMALLINT iRecord,
                                   SQLSMALLINT fDiagField, SQLPOINTER rgbDiagInfo, SQLSMALLINT cbDiagInfoMax,
                                   SQLSMALLINT* pcbDiagInfo) {
    return GetDiagFieldCall<SQLWCHAR>(fHandleType, handle, iRecord, fDiagField, rgbDiagInfo, cbDiagInfoMax,
                                      pcbDiagInfo);
}

SQLRETURN SQL_API SQLGetCursorName(SQLHSTMT hstmt, SQLCHAR* szCursor, SQLSMALLINT cbCursorMax,
                                   SQLSMALLINT* pcbCursor) {
    // The capacity counts characters in the wide form, since the buffer is typed.
    return GetCursorNameCall(hstmt, szCursor, cbCursorMax, pcbCursor);
}
SQLRETURN SQL_API SQLGetCursorNameW(SQLHSTMT hstmt, SQLWCHAR* szCursor, SQLSMALLINT cbCursorMax,
                                    SQLSMALLINT* pcbCursor) {
    return GetCursorNameCall(hstmt, szCursor, cbCursorMax, pcbCursor);
}

SQLRETURN SQL_API SQLSetCursorName(SQLHSTMT hstmt, SQLCHAR* szCursor, SQLSMALLINT cbCursor) {
    return SetCursorNameCall(hstmt, szCursor, cbCursor);
}
SQLRETURN SQL_API SQLSetCursorNameW(SQLHSTMT hstmt, SQLWCHAR* szCursor, SQLSMALLINT cbCursor) {
    return SetCursorNameCall(hstmt, szCursor, cbCursor);
}

SQLRETURN SQL_API SQLGetDescField(SQLHDESC hdesc, SQLSMALLINT, SQLSMALLINT iField, SQLPOINTER rgbValue,
                                  SQLINTEGER, SQLINTEGER* pcbValue) {
    // The record number is dropped, which suits the supported fields: they describe the descriptor
    // as a whole. The buffer length is dropped too, as the values are numbers of fixed size.
    return GetDescFieldCall(hdesc, iField, rgbValue, pcbValue);
}
SQLRETURN SQL_API SQLGetDescFieldW(SQLHDESC hdesc, SQLSMALLINT, SQLSMALLINT iField, SQLPOINTER rgbValue,
                                   SQLINTEGER, SQLINTEGER* pcbValue) {
    return GetDescFieldCall(hdesc, iField, rgbValue, pcbValue);
}

SQLRETURN SQL_API SQLSetDescField(SQLHDESC hdesc, SQLSMALLINT, SQLSMALLINT iField, SQLPOINTER rgbValue,
                                  SQLINTEGER) {
    // The record number and the buffer length are not passed on; the accepted array sizes arrive
    // as numbers in the pointer and need neither.
    return SetDescFieldCall(hdesc, iField, rgbValue);
}
SQLRETURN SQL_API SQLSetDescFieldW(SQLHDESC hdesc, SQLSMALLINT, SQLSMALLINT iField, SQLPOINTER rgbValue,
                                   SQLINTEGER) {
    return SetDescFieldCall(hdesc, iField, rgbValue);
}

} // extern "C"
