// What the driver says about itself: SQLGetInfo answers and SQLGetFunctions. The cursor answers say
// the same thing everywhere: forward-only and static cursors, a keyset or dynamic request gets a static
// one (so those attribute masks describe the static cursor), bookmarks, positioning, no positioned writes.

#include "engine/driver/Info.h"

#include "engine/core/Engine.h"
#include "engine/driver/Buffers.h"
#include "engine/driver/Diagnostics.h"

#include <algorithm>
#include <variant>

namespace vemra::driver {
namespace {

using Answer = std::variant<const char*, SQLUSMALLINT, SQLUINTEGER>;

// First, last and prior have no bits of their own in this mask: SQL_CA1_ABSOLUTE covers first and
// last, SQL_CA1_RELATIVE covers prior. The older SQL_FETCH_DIRECTION answer below names each of
// them separately, so a change to the fetch orientations has to be made in both places.
constexpr SQLUINTEGER staticCursor1 = SQL_CA1_NEXT | SQL_CA1_ABSOLUTE | SQL_CA1_RELATIVE | SQL_CA1_BOOKMARK |
                                      SQL_CA1_LOCK_NO_CHANGE | SQL_CA1_POS_POSITION;
// SQL_CA2_MAX_ROWS_SELECT holds for both kinds of cursor because OpenCursor hands the statement's
// maxRows to the cursor whether it scrolls or not.
constexpr SQLUINTEGER staticCursor2 =
    SQL_CA2_READ_ONLY_CONCURRENCY | SQL_CA2_CRC_EXACT | SQL_CA2_MAX_ROWS_SELECT;
// The fetch bits stop at SQL_CA1_NEXT because FetchRowset raises HY106 for another orientation
// when the cursor is not scrollable. In numbers, this mask is 0x241 and the static one 0x24F; the
// difference, 0xE, is absolute, relative and bookmark.
constexpr SQLUINTEGER forwardCursor1 = SQL_CA1_NEXT | SQL_CA1_LOCK_NO_CHANGE | SQL_CA1_POS_POSITION;
constexpr SQLUINTEGER forwardCursor2 = SQL_CA2_READ_ONLY_CONCURRENCY | SQL_CA2_MAX_ROWS_SELECT;

// Answers that do not depend on the connection.
bool FixedAnswer(SQLUSMALLINT type, Answer& answer) {
    // Sets the answer and returns true, or returns false and leaves the answer as it was. The
    // casts matter: the variant's alternative decides how many bytes GetInfo writes, two for
    // SQLUSMALLINT and four for SQLUINTEGER, and that must be the width ODBC defines for the
    // information type. Four bytes written for a two-byte type would run over the application's
    // variable. A plain int constant matches neither number type exactly, so the cast also settles
    // the choice.
    switch (type) {
    case SQL_DRIVER_NAME:
        answer = "dbodbc6w.dll";
        return true; // the driver the layer's limits know
    case SQL_DRIVER_VER:
        answer = "06.00.0001";
        return true;
    case SQL_DRIVER_ODBC_VER:
        answer = "03.51";
        return true;
    case SQL_ODBC_VER:
        answer = "03.51.0000";
        return true;
    case SQL_DBMS_NAME:
        answer = vemra::DbmsName;
        return true;
    case SQL_DBMS_VER:
        answer = vemra::DbmsVersion;
        return true;
    // With "N", an application may announce data at execution by SQL_DATA_AT_EXEC alone, without
    // giving the total length beforehand.
    case SQL_NEED_LONG_DATA_LEN:
        answer = "N";
        return true;
    // These bits describe how GetData behaves. It does not refuse a bound column, it starts a
    // column afresh when the column number changes, so order is free, and it reads the row SetPos
    // chose in getDataRow, which makes it usable inside a block of rows.
    case SQL_GETDATA_EXTENSIONS:
        answer = SQLUINTEGER(SQL_GD_ANY_COLUMN | SQL_GD_ANY_ORDER | SQL_GD_BLOCK | SQL_GD_BOUND);
        return true;
    case SQL_POS_OPERATIONS:
        answer = SQLUINTEGER(SQL_POS_POSITION);
        return true;
    // No keyset or dynamic bit, since OpenCursor reduces the cursor type to one question,
    // forward-only or not, and builds the same scrollable cursor for the rest.
    case SQL_SCROLL_OPTIONS:
        answer = SQLUINTEGER(SQL_SO_FORWARD_ONLY | SQL_SO_STATIC);
        return true;
    // The ODBC 2 form of the question. It describes the scrollable cursor; a forward-only one
    // still takes SQL_FETCH_NEXT alone. Keep it in step with staticCursor1.
    case SQL_FETCH_DIRECTION:
        answer = SQLUINTEGER(SQL_FD_FETCH_NEXT | SQL_FD_FETCH_FIRST | SQL_FD_FETCH_LAST | SQL_FD_FETCH_PRIOR |
                             SQL_FD_FETCH_ABSOLUTE | SQL_FD_FETCH_RELATIVE | SQL_FD_FETCH_BOOKMARK);
        return true;
    case SQL_STATIC_CURSOR_ATTRIBUTES1:
    case SQL_KEYSET_CURSOR_ATTRIBUTES1:
    case SQL_DYNAMIC_CURSOR_ATTRIBUTES1:
        answer = staticCursor1;
        return true;
    case SQL_STATIC_CURSOR_ATTRIBUTES2:
    case SQL_KEYSET_CURSOR_ATTRIBUTES2:
    case SQL_DYNAMIC_CURSOR_ATTRIBUTES2:
        answer = staticCursor2;
        return true;
    case SQL_FORWARD_ONLY_CURSOR_ATTRIBUTES1:
        answer = forwardCursor1;
        return true;
    case SQL_FORWARD_ONLY_CURSOR_ATTRIBUTES2:
        answer = forwardCursor2;
        return true;
    case SQL_STATIC_SENSITIVITY:
        answer = SQLUINTEGER(0);
        return true;
    case SQL_CURSOR_SENSITIVITY:
        answer = SQLUINTEGER(SQL_INSENSITIVE);
        return true;
    case SQL_SCROLL_CONCURRENCY:
        answer = SQLUINTEGER(SQL_SCCO_READ_ONLY | SQL_SCCO_OPT_VALUES);
        return true;
    case SQL_LOCK_TYPES:
        answer = SQLUINTEGER(SQL_LCK_NO_CHANGE);
        return true;
    case SQL_POSITIONED_STATEMENTS:
        answer = SQLUINTEGER(0);
        return true;
    // A bookmark is the row's number in the open cursor, so scrolling or updating the row does not
    // change it. It says nothing about a later cursor, whose rows may be numbered differently, so
    // SQL_BP_CLOSE is not claimed.
    case SQL_BOOKMARK_PERSISTENCE:
        answer = SQLUINTEGER(SQL_BP_SCROLL | SQL_BP_UPDATE);
        return true;
    case SQL_ROW_UPDATES:
        answer = "N";
        return true;
    // Preserving cursors rests on SettleCursors, which reads the rest of open forward-only cursors
    // into memory before a commit or rollback. Ending a transaction without that step would break
    // what is promised here.
    case SQL_CURSOR_COMMIT_BEHAVIOR:
    case SQL_CURSOR_ROLLBACK_BEHAVIOR:
        answer = SQLUSMALLINT(SQL_CB_PRESERVE);
        return true;
    case SQL_TXN_CAPABLE:
        answer = SQLUSMALLINT(SQL_TC_ALL);
        return true;
    case SQL_DEFAULT_TXN_ISOLATION:
        answer = SQLUINTEGER(SQL_TXN_READ_COMMITTED);
        return true;
    case SQL_TXN_ISOLATION_OPTION:
        answer = SQLUINTEGER(SQL_TXN_READ_UNCOMMITTED | SQL_TXN_READ_COMMITTED | SQL_TXN_REPEATABLE_READ |
                             SQL_TXN_SERIALIZABLE);
        return true;
    case SQL_MULTIPLE_ACTIVE_TXN:
        answer = "Y";
        return true;
    case SQL_IDENTIFIER_QUOTE_CHAR:
        answer = "\"";
        return true;
    // Mixed means that names keep the case they were written in but compare without it. The quoted
    // form below gives the same answer, so quoting a name does not make its case count.
    case SQL_IDENTIFIER_CASE:
        answer = SQLUSMALLINT(SQL_IC_MIXED);
        return true;
    case SQL_QUOTED_IDENTIFIER_CASE:
        answer = SQLUSMALLINT(SQL_IC_MIXED);
        return true;
    // Catalogs are not part of names here. The separator, term, usage and location answers that
    // follow are empty or zero for the same reason, as is the catalog name in ColAttribute; they
    // have to change together.
    case SQL_CATALOG_NAME:
        answer = "N";
        return true;
    case SQL_CATALOG_NAME_SEPARATOR:
    case SQL_CATALOG_TERM:
        answer = "";
        return true;
    case SQL_CATALOG_USAGE:
        answer = SQLUINTEGER(0);
        return true;
    case SQL_CATALOG_LOCATION:
        answer = SQLUSMALLINT(0);
        return true;
    case SQL_SCHEMA_TERM:
        answer = "owner";
        return true;
    // Only the DML bit is set, so applications are not told that they may put an owner before a
    // name in table, index or privilege definitions.
    case SQL_SCHEMA_USAGE:
        answer = SQLUINTEGER(SQL_SU_DML_STATEMENTS);
        return true;
    case SQL_TABLE_TERM:
        answer = "table";
        return true;
    case SQL_PROCEDURE_TERM:
        answer = "procedure";
        return true;
    case SQL_PROCEDURES:
        answer = "N";
        return true;
    case SQL_ACCESSIBLE_TABLES:
        answer = "N";
        return true;
    case SQL_ACCESSIBLE_PROCEDURES:
        answer = "Y";
        return true;
    // The literal is a single backslash. An application that wants the table a_b, and not also
    // axb, passes a\_b as the pattern to a catalog function. SQL_LIKE_ESCAPE_CLAUSE below is a
    // separate matter: it concerns LIKE in SQL text.
    case SQL_SEARCH_PATTERN_ESCAPE:
        answer = "\\";
        return true;
    case SQL_LIKE_ESCAPE_CLAUSE:
        answer = "N";
        return true;
    case SQL_SPECIAL_CHARACTERS:
        answer = "";
        return true;
    case SQL_KEYWORDS:
        answer = "";
        return true;
    case SQL_MULT_RESULT_SETS:
        answer = "N";
        return true;
    case SQL_OUTER_JOINS:
        answer = "Y";
        return true;
    case SQL_OJ_CAPABILITIES:
        answer = SQLUINTEGER(SQL_OJ_LEFT | SQL_OJ_NESTED | SQL_OJ_NOT_ORDERED);
        return true;
    // NULL counts as an empty text in a concatenation: 'a' joined with NULL gives 'a', not NULL.
    case SQL_CONCAT_NULL_BEHAVIOR:
        answer = SQLUSMALLINT(SQL_CB_NON_NULL);
        return true;
    // NULL sorts below other values, so it comes first in ascending order and last in descending
    // order.
    case SQL_NULL_COLLATION:
        answer = SQLUSMALLINT(SQL_NC_LOW);
        return true;
    case SQL_COLUMN_ALIAS:
        answer = "Y";
        return true;
    case SQL_CORRELATION_NAME:
        answer = SQLUSMALLINT(SQL_CN_ANY);
        return true;
    // Columns selected outside an aggregate must appear in GROUP BY, which may also name columns
    // that are not selected.
    case SQL_GROUP_BY:
        answer = SQLUSMALLINT(SQL_GB_GROUP_BY_CONTAINS_SELECT);
        return true;
    case SQL_ORDER_BY_COLUMNS_IN_SELECT:
        answer = "N";
        return true;
    case SQL_EXPRESSIONS_IN_ORDERBY:
        answer = "Y";
        return true;
    case SQL_NON_NULLABLE_COLUMNS:
        answer = SQLUSMALLINT(SQL_NNC_NON_NULL);
        return true;
    case SQL_INTEGRITY:
        answer = "Y";
        return true;
    case SQL_ODBC_API_CONFORMANCE:
        answer = SQLUSMALLINT(SQL_OAC_LEVEL1);
        return true;
    case SQL_ODBC_SQL_CONFORMANCE:
        answer = SQLUSMALLINT(SQL_OSC_CORE);
        return true;
    case SQL_ODBC_SAG_CLI_CONFORMANCE:
        answer = SQLUSMALLINT(SQL_OSCC_COMPLIANT);
        return true;
    // This is the ODBC 3 scale, where core is the lowest level. SQL_ODBC_API_CONFORMANCE above
    // uses the ODBC 2 scale, so its level 1 and the core given here are not to be compared by
    // name.
    case SQL_ODBC_INTERFACE_CONFORMANCE:
        answer = SQLUINTEGER(SQL_OIC_CORE);
        return true;
    case SQL_SQL_CONFORMANCE:
        answer = SQLUINTEGER(SQL_SC_SQL92_ENTRY);
        return true;
    case SQL_XOPEN_CLI_YEAR:
        answer = "1995";
        return true;
    case SQL_COLLATION_SEQ:
        answer = "";
        return true;
    // Goes with SQL_API_SQLDESCRIBEPARAM in supportedFunctions; the two must agree.
    case SQL_DESCRIBE_PARAMETER:
        answer = "Y";
        return true;
    case SQL_PARAM_ARRAY_ROW_COUNTS:
        answer = SQLUINTEGER(SQL_PARC_BATCH);
        return true;
    case SQL_PARAM_ARRAY_SELECTS:
        answer = SQLUINTEGER(SQL_PAS_NO_SELECT);
        return true;
    case SQL_BATCH_SUPPORT:
    case SQL_BATCH_ROW_COUNT:
        answer = SQLUINTEGER(0);
        return true;
    case SQL_ASYNC_MODE:
        answer = SQLUINTEGER(SQL_AM_NONE);
        return true;
    case SQL_MAX_ASYNC_CONCURRENT_STATEMENTS:
        answer = SQLUINTEGER(0);
        return true;
    // For the maximum values here and below, zero means no limit or an unknown one, not that
    // nothing is allowed.
    case SQL_MAX_DRIVER_CONNECTIONS:
    case SQL_MAX_CONCURRENT_ACTIVITIES:
        answer = SQLUSMALLINT(0);
        return true;
    case SQL_MAX_COLUMN_NAME_LEN:
    case SQL_MAX_TABLE_NAME_LEN:
    case SQL_MAX_SCHEMA_NAME_LEN:
    case SQL_MAX_CURSOR_NAME_LEN:
    case SQL_MAX_PROCEDURE_NAME_LEN:
    case SQL_MAX_USER_NAME_LEN:
        answer = SQLUSMALLINT(128);
        return true;
    case SQL_MAX_IDENTIFIER_LEN:
        answer = SQLUSMALLINT(128);
        return true;
    // These limits are two bytes wide and those of the next group four, which is why the zeros are
    // not merged. A four-byte limit moved up here would have only half of the application's
    // variable written, the other half keeping its old contents.
    case SQL_MAX_CATALOG_NAME_LEN:
    case SQL_MAX_COLUMNS_IN_GROUP_BY:
    case SQL_MAX_COLUMNS_IN_INDEX:
    case SQL_MAX_COLUMNS_IN_ORDER_BY:
    case SQL_MAX_COLUMNS_IN_SELECT:
    case SQL_MAX_COLUMNS_IN_TABLE:
    case SQL_MAX_TABLES_IN_SELECT:
        answer = SQLUSMALLINT(0);
        return true;
    case SQL_MAX_BINARY_LITERAL_LEN:
    case SQL_MAX_CHAR_LITERAL_LEN:
    case SQL_MAX_INDEX_SIZE:
    case SQL_MAX_ROW_SIZE:
    case SQL_MAX_STATEMENT_LEN:
        answer = SQLUINTEGER(0);
        return true;
    case SQL_MAX_ROW_SIZE_INCLUDES_LONG:
        answer = "N";
        return true;
    case SQL_FILE_USAGE:
        answer = SQLUSMALLINT(SQL_FILE_NOT_SUPPORTED);
        return true;
    case SQL_UNION:
        answer = SQLUINTEGER(SQL_U_UNION | SQL_U_UNION_ALL);
        return true;
    case SQL_SUBQUERIES:
        answer = SQLUINTEGER(SQL_SQ_COMPARISON | SQL_SQ_EXISTS | SQL_SQ_IN | SQL_SQ_CORRELATED_SUBQUERIES);
        return true;
    case SQL_AGGREGATE_FUNCTIONS:
        answer = SQLUINTEGER(SQL_AF_ALL | SQL_AF_AVG | SQL_AF_COUNT | SQL_AF_DISTINCT | SQL_AF_MAX |
                             SQL_AF_MIN | SQL_AF_SUM);
        return true;
    case SQL_DDL_INDEX:
        answer = SQLUINTEGER(SQL_DI_CREATE_INDEX | SQL_DI_DROP_INDEX);
        return true;
    case SQL_CREATE_TABLE:
        answer = SQLUINTEGER(SQL_CT_CREATE_TABLE | SQL_CT_COLUMN_CONSTRAINT);
        return true;
    case SQL_DROP_TABLE:
        answer = SQLUINTEGER(SQL_DT_DROP_TABLE);
        return true;
    case SQL_CREATE_VIEW:
        answer = SQLUINTEGER(SQL_CV_CREATE_VIEW);
        return true;
    case SQL_DROP_VIEW:
        answer = SQLUINTEGER(SQL_DV_DROP_VIEW);
        return true;
    case SQL_CONVERT_FUNCTIONS:
        answer = SQLUINTEGER(SQL_FN_CVT_CONVERT);
        return true;
    case SQL_INDEX_KEYWORDS:
        answer = SQLUINTEGER(SQL_IK_NONE);
        return true;
    case SQL_INFO_SCHEMA_VIEWS:
        answer = SQLUINTEGER(0);
        return true;
    // Zero says that none of the feature is offered. The types are listed all the same, because
    // one left out would reach the default and make the application's SQLGetInfo call fail with
    // HY096.
    case SQL_TIMEDATE_ADD_INTERVALS:
    case SQL_TIMEDATE_DIFF_INTERVALS:
    case SQL_DATETIME_LITERALS:
    case SQL_STRING_FUNCTIONS:
    case SQL_NUMERIC_FUNCTIONS:
    case SQL_SYSTEM_FUNCTIONS:
    case SQL_TIMEDATE_FUNCTIONS:
    case SQL_ALTER_TABLE:
    case SQL_ALTER_DOMAIN:
    case SQL_CREATE_ASSERTION:
    case SQL_CREATE_CHARACTER_SET:
    case SQL_CREATE_COLLATION:
    case SQL_CREATE_DOMAIN:
    case SQL_CREATE_SCHEMA:
    case SQL_CREATE_TRANSLATION:
    case SQL_DROP_ASSERTION:
    case SQL_DROP_CHARACTER_SET:
    case SQL_DROP_COLLATION:
    case SQL_DROP_DOMAIN:
    case SQL_DROP_SCHEMA:
    case SQL_DROP_TRANSLATION:
    case SQL_SQL92_DATETIME_FUNCTIONS:
    case SQL_SQL92_FOREIGN_KEY_DELETE_RULE:
    case SQL_SQL92_FOREIGN_KEY_UPDATE_RULE:
    case SQL_SQL92_GRANT:
    case SQL_SQL92_NUMERIC_VALUE_FUNCTIONS:
    case SQL_SQL92_PREDICATES:
    case SQL_SQL92_RELATIONAL_JOIN_OPERATORS:
    case SQL_SQL92_REVOKE:
    case SQL_SQL92_ROW_VALUE_CONSTRUCTOR:
    case SQL_SQL92_STRING_FUNCTIONS:
    case SQL_SQL92_VALUE_EXPRESSIONS:
    case SQL_STANDARD_CLI_CONFORMANCE:
    case SQL_CONVERT_BIGINT:
    case SQL_CONVERT_BINARY:
    case SQL_CONVERT_BIT:
    case SQL_CONVERT_CHAR:
    case SQL_CONVERT_DATE:
    case SQL_CONVERT_DECIMAL:
    case SQL_CONVERT_DOUBLE:
    case SQL_CONVERT_FLOAT:
    case SQL_CONVERT_INTEGER:
    case SQL_CONVERT_LONGVARCHAR:
    case SQL_CONVERT_NUMERIC:
    case SQL_CONVERT_REAL:
    case SQL_CONVERT_SMALLINT:
    case SQL_CONVERT_TIME:
    case SQL_CONVERT_TIMESTAMP:
    case SQL_CONVERT_TINYINT:
    case SQL_CONVERT_VARBINARY:
    case SQL_CONVERT_VARCHAR:
    case SQL_CONVERT_LONGVARBINARY:
    case SQL_CONVERT_WCHAR:
    case SQL_CONVERT_WVARCHAR:
    case SQL_CONVERT_WLONGVARCHAR:
        answer = SQLUINTEGER(0);
        return true;
    default:
        return false;
    }
}

// The one source for the three forms of SQLGetFunctions answer. The order is free, but an entry
// must have its entry point in the driver, and its number must stay below 4000: the ODBC 3 bitmap
// has 250 elements of 16 bits, and GetFunctions does not check the range.
constexpr SQLUSMALLINT supportedFunctions[] = {
    SQL_API_SQLALLOCHANDLE,   SQL_API_SQLFREEHANDLE,     SQL_API_SQLALLOCCONNECT,
    SQL_API_SQLALLOCENV,      SQL_API_SQLALLOCSTMT,      SQL_API_SQLFREECONNECT,
    SQL_API_SQLFREEENV,       SQL_API_SQLFREESTMT,       SQL_API_SQLCONNECT,
    SQL_API_SQLDRIVERCONNECT, SQL_API_SQLDISCONNECT,     SQL_API_SQLGETINFO,
    SQL_API_SQLGETFUNCTIONS,  SQL_API_SQLGETTYPEINFO,    SQL_API_SQLSETENVATTR,
    SQL_API_SQLGETENVATTR,    SQL_API_SQLSETCONNECTATTR, SQL_API_SQLGETCONNECTATTR,
    SQL_API_SQLSETSTMTATTR,   SQL_API_SQLGETSTMTATTR,    SQL_API_SQLPREPARE,
    SQL_API_SQLEXECUTE,       SQL_API_SQLEXECDIRECT,     SQL_API_SQLNUMPARAMS,
    SQL_API_SQLDESCRIBEPARAM, SQL_API_SQLBINDPARAMETER,  SQL_API_SQLPARAMDATA,
    SQL_API_SQLPUTDATA,       SQL_API_SQLNUMRESULTCOLS,  SQL_API_SQLDESCRIBECOL,
    SQL_API_SQLCOLATTRIBUTE,  SQL_API_SQLBINDCOL,        SQL_API_SQLFETCH,
    SQL_API_SQLFETCHSCROLL,   SQL_API_SQLEXTENDEDFETCH,  SQL_API_SQLGETDATA,
    SQL_API_SQLSETPOS,        SQL_API_SQLROWCOUNT,       SQL_API_SQLMORERESULTS,
    SQL_API_SQLCANCEL,        SQL_API_SQLCLOSECURSOR,    SQL_API_SQLNATIVESQL,
    SQL_API_SQLENDTRAN,       SQL_API_SQLTABLES,         SQL_API_SQLCOLUMNS,
    SQL_API_SQLPRIMARYKEYS,   SQL_API_SQLSPECIALCOLUMNS, SQL_API_SQLSTATISTICS,
    SQL_API_SQLFOREIGNKEYS,   SQL_API_SQLPROCEDURES,     SQL_API_SQLPROCEDURECOLUMNS,
    SQL_API_SQLGETDIAGREC,    SQL_API_SQLGETDIAGFIELD,   SQL_API_SQLGETCURSORNAME,
    SQL_API_SQLSETCURSORNAME, SQL_API_SQLGETDESCFIELD,   SQL_API_SQLSETDESCFIELD,
    SQL_API_SQLTRANSACT,      SQL_API_SQLERROR,
};

} // namespace

// A plain search of the short table. The two "all functions" codes are not in it and would come
// back as false, so GetFunctions tests for them first.
bool FunctionSupported(SQLUSMALLINT function) {
    return std::find(std::begin(supportedFunctions), std::end(supportedFunctions), function) !=
           std::end(supportedFunctions);
}

// The code passed in decides how much is written: 250 elements, 100 elements or one. No size comes
// with the pointer, so the caller must provide the room. A null pointer gets success with nothing
// written.
SQLRETURN GetFunctions(SQLUSMALLINT function, SQLUSMALLINT* supported) {
    if (!supported) return SQL_SUCCESS;
    if (function == SQL_API_ODBC3_ALL_FUNCTIONS) {
        // Clearing comes first because the loop only sets bits; whatever the application's array
        // held before would otherwise show up as supported functions.
        std::fill(supported, supported + SQL_API_ODBC3_ALL_FUNCTIONS_SIZE, SQLUSMALLINT(0));
        // One bit per function, the layout that the SQL_FUNC_EXISTS macro reads. SQLAllocHandle is
        // number 1001: 1001 >> 4 is 62 and 1001 & 0xF is 9, so it becomes bit 9 (0x200) of element
        // 62.
        for (const auto id : supportedFunctions)
            supported[id >> 4] |= SQLUSMALLINT(1 << (id & 0xF));
    } else if (function == SQL_API_ALL_FUNCTIONS) {
        // The ODBC 2 form has one element per function, indexed by its number: SQLFetch, 13, sets
        // element 13. The numbers of ODBC 3 functions start above 1000 and would land far outside
        // the 100 elements, so the loop skips them and this form cannot report them.
        std::fill(supported, supported + 100, SQLUSMALLINT(0));
        for (const auto id : supportedFunctions)
            if (id < 100) supported[id] = SQL_TRUE;
    } else {
        *supported = FunctionSupported(function) ? SQL_TRUE : SQL_FALSE;
    }
    return SQL_SUCCESS;
}

// Answers that depend on the connection are chosen here and the others come from FixedAnswer; the
// variant's alternative then decides how the answer is written. Text answers are borrowed
// pointers, some into the strings of `context`, which must stay unchanged until PutText has run.
SQLRETURN GetInfo(Diagnostics& diagnostics, const InfoContext& context, SQLUSMALLINT type,
                  const TextOut& out) {
    // Starts as a null text pointer, so a new case must assign it before its break; otherwise that
    // null would go to PutText.
    Answer answer;
    switch (type) {
    case SQL_DATA_SOURCE_NAME:
        answer = context.dataSource.c_str();
        break;
    // Both types get the same name, as the database stands for its own server.
    case SQL_SERVER_NAME:
    case SQL_DATABASE_NAME:
        answer = context.databaseName.c_str();
        break;
    case SQL_USER_NAME:
        answer = context.userName.c_str();
        break;
    case SQL_DATA_SOURCE_READ_ONLY:
        answer = context.readOnly ? "Y" : "N";
        break;
    case SQL_ACTIVE_ENVIRONMENTS:
        answer = SQLUSMALLINT(0);
        break;
    default:
        // The exception leaves before anything is written to the application's buffer; the entry
        // point turns it into a diagnostic record.
        if (!FixedAnswer(type, answer)) throw DriverError("HY096", "Information type out of range");
    }
    // Only texts can be cut. PutText returns true when the text did not fit, and the call then
    // still succeeds, with warning 01004.
    if (const auto* text = std::get_if<const char*>(&answer)) {
        if (PutText(*text, out)) {
            diagnostics.AddWarning("01004", "String data, right truncated");
            return SQL_SUCCESS_WITH_INFO;
        }
    } else if (const auto* small = std::get_if<SQLUSMALLINT>(&answer)) {
        // The number is passed in its own type, which carries its width. The buffer's capacity is
        // not passed along, so a buffer too small for the number is not noticed here.
        PutValue(*small, out.buffer, out.smallLength);
    } else {
        PutValue(std::get<SQLUINTEGER>(answer), out.buffer, out.smallLength);
    }
    return SQL_SUCCESS;
}

} // namespace vemra::driver
