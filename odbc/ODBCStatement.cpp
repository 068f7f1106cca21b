// The statement component's life, preparation, parameters and execution: named parameters become
// "?" markers before the driver sees the text, parameters are described by the driver (or by the
// connection's limit table), long values go in pieces, and rows are counted without fetching them
// when the SQL allows a derived COUNT(*).

#include "odbc/ODBCStatementPrivate.h"
#include "platform/classes/Filer.h"
#include "platform/classes/Properties.h"
#include "platform/forms/Forms.h"
#include "platform/rtl/Strings.h"

#include <algorithm>
#include <sql.h>
#include <sqlext.h>

namespace {

// Carries one ODBC statement handle from allocation to release, and the SQL text through parsing,
// binding and execution. Init allocates the handle on first need and applies the stored cursor
// settings; Terminate undoes this, and most of the work goes through Init first. Prepare closes
// the statement and drops its bindings, so parameters are bound after it and before Execute. The
// binding records hold the length indicators that the driver reads at execution, which lets a
// prepared statement run again with new lengths and no new bind. RowCount runs a second, temporary
// statement on the same connection when the driver or an event gives no count.
const TPublished<THstmt> hstmtProperties{
    {"hDbc", &THstmt::GethDbc, &THstmt::SethDbc},
    {"SQL", &THstmt::GetSQL, &THstmt::SetSQL},
    {"SQLParsing", &THstmt::GetSQLParsing, &THstmt::SetSQLParsing},
    {"ConcurrencyType", &THstmt::GetConcurrencyType, &THstmt::SetConcurrencyType},
    {"CursorType", &THstmt::GetCursorType, &THstmt::SetCursorType},
    {"RowSetSize", &THstmt::GetRowSetSize, &THstmt::SetRowSetSize},
    {"SkipByPosition", &THstmt::GetSkipByPosition, &THstmt::SetSkipByPosition},
    {"SkipByCursor", &THstmt::GetSkipByCursor, &THstmt::SetSkipByCursor},
    {"BindBookmarks", &THstmt::GetBindBookmarks, &THstmt::SetBindBookmarks},
    {"BlobSize", &THstmt::GetBlobSize, &THstmt::SetBlobSize},
    {"BlobDeferral", &THstmt::GetBlobDeferral, &THstmt::SetBlobDeferral},
    {"BlobPlacement", &THstmt::GetBlobPlacement, &THstmt::SetBlobPlacement},
    {"ExecAsync", &THstmt::GetExecAsync, &THstmt::SetExecAsync},
    {"EmptyStringToNull", &THstmt::GetEmptyStringToNull, &THstmt::SetEmptyStringToNull},
    {"StringTrimming", &THstmt::GetStringTrimming, &THstmt::SetStringTrimming},
    {"BindByName", &THstmt::GetBindByName, &THstmt::SetBindByName},
    {"RowCountMethod", &THstmt::GetRowCountMethod, &THstmt::SetRowCountMethod},
    {"NoRowsAffected", &THstmt::GetNoRowsAffected, &THstmt::SetNoRowsAffected},
};

// The range from '@' to 'Z' takes in '@' as well as the capitals. A character outside these ranges
// ends a name, so ":a.b" yields the name "a" and leaves ".b" in the text.
bool IsNameCharacter(char c) {
    return (c >= '0' && c <= '9') || (c >= '@' && c <= 'Z') || c == '_' || (c >= 'a' && c <= 'z');
}

SQLCHAR* SqlText(std::string& text) {
    return reinterpret_cast<SQLCHAR*>(text.data());
}

// The SQL of a COUNT(*) over the same rows, or empty when the text does not allow one.
std::string DerivedCountSql(const std::string& sql) {
    // With line breaks and tabs turned to blanks, the keyword searches below need only look for a
    // word between two blanks.
    const std::string text = BlanksForWhiteSpace(sql);
    std::string upper = UpperCase(text);
    // Punctuation is blanked one for one, so a keyword touching a comma or bracket is still found
    // and positions in upper stay valid in text.
    for (char& c : upper)
        if (c == ',' || c == '(' || c == ')') c = ' ';
    const std::size_t from = upper.find(" FROM ");
    // DISTINCT, HAVING and UNION change which rows come back, so a plain count over the FROM part
    // would differ. The empty result sends RowCount to counting by fetching.
    if (from == std::string::npos || upper.find(" DISTINCT ") != std::string::npos ||
        upper.find(" HAVING ") != std::string::npos || upper.find(" UNION ") != std::string::npos)
        return {};
    std::size_t end = text.size();
    if (const std::size_t group = upper.find(" GROUP "); group != std::string::npos) end = group;
    // Sorting does not change a count, so the text is cut there: "SELECT a FROM t WHERE b = 1
    // ORDER BY a" becomes "SELECT Count(*) FROM t WHERE b = 1".
    if (const std::size_t order = upper.find(" ORDER "); order != std::string::npos && order < end)
        end = order;
    if (end < from) return {};
    return "SELECT Count(*)" + text.substr(from, end - from);
}

} // namespace

const TEnumInfo& EnumInfoOf(TBlobPlacement) {
    static const TEnumInfo info("TBlobPlacement", {"bpDetect", "bpByParts", "bpByExec"});
    return info;
}

const TEnumInfo& EnumInfoOf(TEmptyToNull) {
    static const TEnumInfo info("TEmptyToNull", {"enNever", "enAlways", "enIfNullable"});
    return info;
}

const TEnumInfo& EnumInfoOf(TStringTrimming) {
    static const TEnumInfo info("TStringTrimming",
                                {"stTrimNone", "stTrimTrailing", "stTrimLeading", "stTrimBoth"});
    return info;
}

const TEnumInfo& EnumInfoOf(TRowCountMethod) {
    static const TEnumInfo info("TRowCountMethod", {"rcFunction", "rcSelect", "rcTraverse", "rcCustom"});
    return info;
}

const TEnumInfo& EnumInfoOf(TNoRowsAffectedKind) {
    static const TEnumInfo info("TNoRowsAffectedKind",
                                {"nrByInsert", "nrByUpdate", "nrByDelete", "nrByRefresh"});
    return info;
}

// ---- life ----

THstmt::THstmt(TComponent* owner) : THbase(owner), rowStatements_(new RowStatements) {
    // The statement attaches itself to the first connection found among the owner's components.
    // With a null owner, as in RowCount, the caller must set the connection.
    if (owner)
        for (int i = 0; i < owner->GetComponentCount(); ++i)
            if (auto* connection = dynamic_cast<THdbc*>(owner->GetComponents(i))) {
                SethDbc(connection);
                break;
            }
}

THstmt::~THstmt() {
    try {
        // This must come before the connection is let go, because Terminate takes the statement
        // off the connection's list of children.
        Terminate();
    } catch (...) {
        // Destruction cannot report a failing driver; the handle is given up.
    }
    if (hdbc_) hdbc_->RemoveFreeNotification(this);
}

void THstmt::Notification(TComponent* component, TOperation operation) {
    THbase::Notification(component, operation);
    // A statement still without a connection adopts one that is added later; one that already has
    // a connection keeps it.
    if (operation == opInsert && !hdbc_ && component != this)
        if (auto* connection = dynamic_cast<THdbc*>(component)) SethDbc(connection);
    if (operation == opRemove && component == hdbc_) {
        // The connection is going: its Terminate has already ended this statement's handle.
        hdbc_ = nullptr;
    }
}

void THstmt::ReadState(TReader* reader) {
    // Stored forms may still name properties that are no longer read. Errors whose message
    // mentions one of them are marked handled so that loading goes on, while other errors keep
    // their normal course.
    TReaderError skipOldNames = [this](TReader*, const std::string& message, bool& handled) {
        for (const char* skipped : {"OnPrepare", "OnExecute", "OnFetch"})
            if (message.find(skipped) != std::string::npos) handled = true;
        if (message.find("StringTrimming") != std::string::npos) {
            handled = true;
            // A stored StringTrimming value that cannot be read falls back to no trimming, which
            // leaves strings as the driver delivers them.
            stringTrimming_ = stTrimNone;
        }
    };
    // The handler is in place only while this component is read; the reader's previous one returns
    // when scope ends, even if reading throws.
    TRestore<TReaderError> scope(reader->OnError, std::move(skipOldNames));
    THbase::ReadState(reader);
}

SqlHandle THstmt::GetHandle() {
    Init();
    return handle_;
}

void THstmt::SethDbc(THdbc* value) {
    if (value == hdbc_) return;
    // The handle belongs to the old connection, so it is freed while hdbc_ still points there.
    // Setting the same connection again returns earlier and keeps the handle.
    Terminate();
    if (hdbc_) hdbc_->RemoveFreeNotification(this);
    hdbc_ = value;
    if (hdbc_) hdbc_->FreeNotification(this);
    // The row statements were made for the old connection too, so they are dropped here and not
    // merely marked unprepared.
    for (auto& statement : rowStatements_->Statements)
        statement.reset();
}

// Allocates the handle once; later calls return at once. Methods that need the driver can
// therefore call it freely, and the connection is opened as a side effect of the first call.
bool THstmt::Init() {
    if (allocated_) return true;
    if (!hdbc_) throw EODBCUsage("Property Hdbc of " + GetName() + " not set.");
    hdbc_->Connect();
    lastReturnCode_ = SQLAllocHandle(SQL_HANDLE_STMT, hdbc_->GetHandle(), &handle_);
    Check(lastReturnCode_);
    // The flag goes up before the setters below, because they only store their value while no
    // handle exists. It also keeps the CloseCursor they reach through Close from entering this
    // allocation again.
    allocated_ = true;
    hdbc_->GetChildren().Add(this);
    SetConcurrencyType(concurrencyType_);
    // This also fills cursorAttributes_, which the bookmark test further down reads.
    SetCursorType(cursorType_);
    SetRowSetSize(rowSetSize_);
    THbase::Init();
    if (cursorAttributes_ & SQL_CA1_BOOKMARK) {
        const SQLRETURN result = SQLSetStmtAttr(
            handle_, SQL_ATTR_USE_BOOKMARKS,
            reinterpret_cast<SQLPOINTER>(static_cast<std::uintptr_t>(SQL_UB_VARIABLE)), SQL_IS_UINTEGER);
        // Bookmark binding stays on only if it was asked for and the driver accepted the
        // attribute; it is never switched on here.
        if (bindBookmarks_) bindBookmarks_ = Succeeded(result);
    } else {
        bindBookmarks_ = false;
    }
    return true;
}

bool THstmt::Terminate() {
    THbase::Terminate();
    if (allocated_) {
        if (hdbc_) hdbc_->GetChildren().Remove(this);
        // Bindings are forgotten without driver calls: the handle goes with them.
        allocated_ = false;
        Close();
        lastReturnCode_ = SQLFreeHandle(SQL_HANDLE_STMT, handle_);
        // The handle is cleared before Check, so an exception from a failed free leaves the object
        // in its unallocated state and a second Terminate does not free it again.
        handle_ = nullptr;
        Check(lastReturnCode_);
    }
    return !allocated_;
}

// Returns the statement to its state before preparing: bindings, parameter names and both flags
// go, while the handle and the SQL text stay. Callers must prepare and bind again afterwards.
void THstmt::Close() {
    if (allocated_) CloseCursor();
    FreeParams();
    FreeCols();
    ResetRowStatements();
    prepared_ = false;
    executed_ = false;
}

void THstmt::CloseCursor() {
    Init();
    lastReturnCode_ = SQLFreeStmt(handle_, SQL_CLOSE);
    Check(lastReturnCode_);
}

// Clears the records and the names that ParseSQL collected. The driver is told to forget its
// bindings as well, since it holds pointers into the records' indicators.
void THstmt::FreeParams() {
    params_.clear();
    maxArraySize_ = 0;
    paramDescriptor_ = nullptr;
    paramNames_.clear();
    if (allocated_) {
        lastReturnCode_ = SQLFreeStmt(handle_, SQL_RESET_PARAMS);
        Check(lastReturnCode_);
    }
}

void THstmt::ResetRowStatements() {
    // The row statements are kept but lose their prepared flag, so settings that shape their SQL
    // take effect at their next preparation.
    for (auto& statement : rowStatements_->Statements)
        if (statement) statement->SetPrepared(false);
}

// ---- properties ----

void THstmt::SetSQL(const std::string& value) {
    // Bindings and parameter names belong to the old text, so they are dropped with it.
    if (allocated_) Close();
    prepared_ = false;
    executed_ = false;
    sql_ = value;
}

void THstmt::ApplyStatementAttribute(int attribute, SqlULen value) {
    SQLULEN current = 0;
    // The attribute is written only when the driver reports a different value, which spares a
    // call. If the current value cannot be read, nothing is set and no error is raised.
    if (SQL_SUCCEEDED(SQLGetStmtAttr(handle_, attribute, &current, SQL_IS_UINTEGER, nullptr)) &&
        current != value) {
        lastReturnCode_ =
            SQLSetStmtAttr(handle_, attribute, reinterpret_cast<SQLPOINTER>(value), SQL_IS_UINTEGER);
        Check(lastReturnCode_);
    }
}

void THstmt::SetConcurrencyType(unsigned value) {
    concurrencyType_ = value;
    if (!allocated_) return;
    // Close comes first because ODBC refuses to change cursor attributes while a cursor is open or
    // the statement is prepared. Bindings are lost too, so this setting belongs before Prepare.
    Close();
    ApplyStatementAttribute(SQL_ATTR_CONCURRENCY, value);
}

void THstmt::SetCursorType(unsigned value) {
    cursorType_ = value;
    if (!allocated_) return;
    Close();
    ApplyStatementAttribute(SQL_ATTR_CURSOR_TYPE, value);
    ReadCursorAttributes();
}

// Asks the connection what the chosen cursor type can do, such as bookmarks. A type not listed
// here leaves the previous answer in place.
void THstmt::ReadCursorAttributes() {
    switch (cursorType_) {
    case SQL_CURSOR_FORWARD_ONLY:
        cursorAttributes_ = hdbc_->GetInfoInteger(SQL_FORWARD_ONLY_CURSOR_ATTRIBUTES1);
        break;
    case SQL_CURSOR_KEYSET_DRIVEN:
        cursorAttributes_ = hdbc_->GetInfoInteger(SQL_KEYSET_CURSOR_ATTRIBUTES1);
        break;
    case SQL_CURSOR_DYNAMIC:
        cursorAttributes_ = hdbc_->GetInfoInteger(SQL_DYNAMIC_CURSOR_ATTRIBUTES1);
        break;
    case SQL_CURSOR_STATIC:
        cursorAttributes_ = hdbc_->GetInfoInteger(SQL_STATIC_CURSOR_ATTRIBUTES1);
        break;
    default:
        break;
    }
}

void THstmt::SetRowSetSize(unsigned value) {
    // A row set needs at least one row, so zero is ignored and the old size stays.
    if (value == 0) return;
    rowSetSize_ = value;
    if (!allocated_) return;
    Close();
    ApplyStatementAttribute(SQL_ATTR_ROW_ARRAY_SIZE, value);
}

void THstmt::SetSkipByPosition(bool value) {
    skipByPosition_ = value;
    ResetRowStatements();
}

void THstmt::SetSkipByCursor(bool value) {
    skipByCursor_ = value;
    ResetRowStatements();
}

void THstmt::SetBlobSize(int value) {
    // Values up to and including 1024 are ignored without an error. The size therefore cannot be
    // set to zero or below, which the loop in SendDataAtExecution needs in order to advance.
    if (value > 1024) blobSize_ = value;
}

void THstmt::SetPrepared(bool value) {
    if (value)
        Prepare();
    else
        prepared_ = false;
}

void THstmt::SetParamType(short value) {
    // The direction applies to the next binding only, as BindParamMain puts it back to input
    // afterwards. Other values are ignored.
    if (value == SQL_PARAM_INPUT || value == SQL_PARAM_INPUT_OUTPUT || value == SQL_PARAM_OUTPUT)
        pendingParamType_ = value;
}

// Under ODBC a value of 0 means that the number of rows is not limited.
SqlULen THstmt::GetMaxRows() {
    Init();
    SQLULEN value = 0;
    lastReturnCode_ = SQLGetStmtAttr(handle_, SQL_ATTR_MAX_ROWS, &value, SQL_IS_UINTEGER, nullptr);
    Check(lastReturnCode_);
    return value;
}

void THstmt::SetMaxRows(SqlULen value) {
    Init();
    lastReturnCode_ =
        SQLSetStmtAttr(handle_, SQL_ATTR_MAX_ROWS, reinterpret_cast<SQLPOINTER>(value), SQL_IS_UINTEGER);
    Check(lastReturnCode_);
}

void THstmt::SetAsyncMode(bool on) {
    const SQLRETURN result = SQLSetStmtAttr(GetHandle(), SQL_ATTR_ASYNC_ENABLE,
                                            reinterpret_cast<SQLPOINTER>(static_cast<std::uintptr_t>(
                                                on ? SQL_ASYNC_ENABLE_ON : SQL_ASYNC_ENABLE_OFF)),
                                            SQL_IS_UINTEGER);
    asyncMode_ = on;
    // A driver that refuses asynchronous mode is tolerated when switching on, and the statement
    // then runs synchronously. A failure to switch off is reported.
    if (!on) {
        lastReturnCode_ = result;
        Check(result);
    }
}

// ---- parsing, preparing, executing ----

std::string THstmt::ParseSQL() {
    if (!sqlParsing_) return sql_;
    paramNames_.clear();
    std::string parsed;
    parsed.reserve(sql_.size());
    bool inLiteral = false;
    for (std::size_t i = 0; i < sql_.size(); ++i) {
        const char c = sql_[i];
        if (c == '\'') {
            // Two quotes in a row are copied as a pair and leave the literal state alone, which
            // suits both an escaped quote inside a literal and an empty literal. A single quote
            // opens or closes one.
            if (i + 1 == sql_.size() || sql_[i + 1] != '\'') {
                inLiteral = !inLiteral;
                parsed += c;
            } else {
                parsed += "''";
                ++i;
            }
        } else if (inLiteral || c != ':') {
            parsed += c;
        } else {
            if (i + 1 == sql_.size()) throw EODBCUsage("Invalid parameter token in SQL statement.");
            std::size_t end = i + 1;
            while (end < sql_.size() && IsNameCharacter(sql_[end]))
                ++end;
            // A colon must be followed by at least one name character, so "::" or ": x" outside a
            // literal throws.
            if (end == i + 1) throw EODBCUsage("Invalid parameter token in SQL statement.");
            paramNames_.push_back(sql_.substr(i + 1, end - i - 1));
            parsed += '?';
            // The loop's own increment then moves on to the first character after the name.
            i = end - 1;
        }
    }
    return parsed;
}

const std::vector<std::string>& THstmt::ParamNames() {
    // Parsing afresh makes the names available before Prepare; the converted text is not needed
    // here.
    ParseSQL();
    return paramNames_;
}

// Gives the marker number, counted from 1 as BindParam expects. The names must have been collected
// already by Prepare or ParamNames, since this method does not parse.
int THstmt::ParamByName(const std::string& name) const {
    const int index = IndexOfText(name, paramNames_);
    if (index < 0) throw EODBCUsage("Token " + UpperCase(name) + " not found in SQL statement.");
    return index + 1;
}

void THstmt::Prepare() {
    Init();
    // Close empties paramNames_, so it has to run before ParseSQL fills it again.
    Close();
    // The event fires before the text is parsed, so a handler can still change the SQL.
    DoBeforePrepare();
    std::string parsed = ParseSQL();
    lastReturnCode_ = SQLPrepare(handle_, SqlText(parsed), SQL_NTS);
    Check(lastReturnCode_);
    DoAfterPrepare();
    prepared_ = true;
}

void THstmt::Execute() {
    Init();
    DoBeforeExecute();
    // Plain parameters have array size 0 and count as one set; otherwise the largest bound array
    // decides how many sets are run.
    const SqlULen paramSets = std::max<SqlULen>(maxArraySize_, 1);
    const SQLRETURN setResult = SQLSetStmtAttr(handle_, SQL_ATTR_PARAMSET_SIZE,
                                               reinterpret_cast<SQLPOINTER>(paramSets), SQL_IS_UINTEGER);
    // A driver without parameter arrays may reject the attribute, which matters only when more
    // than one set is to be sent.
    if (paramSets > 1) {
        lastReturnCode_ = setResult;
        Check(setResult);
    }
    executed_ = false;
    asyncMode_ = false;
    std::string parsed;
    if (!prepared_) parsed = ParseSQL();
    // A prepared statement may still have a cursor open from its last run, and ODBC does not allow
    // it to be executed again until that is closed. Bindings survive this call.
    if (prepared_ && hdbc_->GetCursorLib() == SQL_CUR_USE_DRIVER) CloseCursor();
    if (execAsync_) SetAsyncMode(true);
    SQLRETURN result;
    // While an asynchronous call is running, ODBC expects the same function to be called again
    // with the same arguments, which is why parsed lives outside the loop. Messages are processed
    // in between to keep the user interface alive.
    do {
        result = prepared_ ? SQLExecute(handle_) : SQLExecDirect(handle_, SqlText(parsed), SQL_NTS);
        if (result == SQL_STILL_EXECUTING && Application) Application->ProcessMessages();
    } while (result == SQL_STILL_EXECUTING);
    lastReturnCode_ = result;
    // SQL_NEED_DATA asks for the long values, and SQL_NO_DATA means an update or delete touched no
    // rows; neither is an error.
    if (result != SQL_NEED_DATA && result != SQL_NO_DATA) Check(result);
    if (execAsync_) SetAsyncMode(false);
    if (result == SQL_NEED_DATA) {
        PutParamData();
        result = lastReturnCode_;
    }
    if (Succeeded(result)) DoAfterExecute();
    SQLSetStmtAttr(handle_, SQL_ATTR_ROWS_FETCHED_PTR, &rowsFetched_, 0);
    executed_ = true;
}

// The driver names the value it wants by the data pointer given at binding, so the record is found
// by that pointer. Its indicator holds the length as -100 minus length: -5100 gives 5000.
void THstmt::PutParamData() {
    SendDataAtExecution([this](void* wanted) -> SqlLen {
        for (const auto& param : params_)
            if (param->Data == wanted) return -param->Indicators.front() - 100;
        return -1;
    });
}

// Each SQLParamData call asks for the next value, and the call after the last one completes the
// execution, so its return code is the result of the whole statement. A negative length from
// lengthOf stops the sending.
void THstmt::SendDataAtExecution(const std::function<SqlLen(void* wanted)>& lengthOf) {
    SQLPOINTER wanted = nullptr;
    lastReturnCode_ = SQLParamData(handle_, &wanted);
    while (lastReturnCode_ == SQL_NEED_DATA) {
        const SqlLen length = lengthOf(wanted);
        if (length < 0) break;
        char* data = static_cast<char*>(wanted);
        for (SqlLen sent = 0; sent < length;) {
            // The last piece carries the remainder: 100000 bytes with a blobSize_ of 32768 go as
            // three full pieces and one of 1696.
            const SqlLen piece = std::min<SqlLen>(blobSize_, length - sent);
            lastReturnCode_ = SQLPutData(handle_, data + sent, piece);
            Check(lastReturnCode_);
            sent += piece;
        }
        lastReturnCode_ = SQLParamData(handle_, &wanted);
    }
    // SQL_NO_DATA ends a write that touched no rows, as it does without data at execution.
    if (lastReturnCode_ != SQL_NO_DATA) Check(lastReturnCode_);
}

SqlLen THstmt::NumRowsAffected() {
    SQLLEN count = 0;
    lastReturnCode_ = SQLRowCount(GetHandle(), &count);
    Check(lastReturnCode_);
    return count;
}

// ---- parameters ----

THstmt::ParamRec* THstmt::FindParam(int param) const {
    // Records are kept in binding order, and parameters are bound in marker order as a rule: the record
    // at the marker's place is tried first, since a prepared statement's lengths are set for every row.
    if (param >= 1 && static_cast<std::size_t>(param) <= params_.size() &&
        params_[static_cast<std::size_t>(param) - 1]->Number == param)
        return params_[static_cast<std::size_t>(param) - 1].get();
    for (const auto& record : params_)
        if (record->Number == param) return record.get();
    return nullptr;
}

// True when sizes come from the connection's limit table and not from SQLDescribeParam, which
// needs a prepared statement and a driver that supports it.
bool THstmt::UseDriverLimits() {
    return !prepared_ || bindByName_ || hdbc_->LacksDescribeParam();
}

// The type is both input and output: the driver's description replaces it, while the limit table
// uses it to choose a size. The table also serves when the driver's description fails.
void THstmt::DescribeParam(int param, short& sqlType, SqlULen& size, short& digits, short& nullable) {
    if (!UseDriverLimits()) {
        SQLSMALLINT describedType = 0, describedDigits = 0, describedNullable = 0;
        SQLULEN describedSize = 0;
        if (SQL_SUCCEEDED(SQLDescribeParam(handle_, static_cast<SQLUSMALLINT>(param), &describedType,
                                           &describedSize, &describedDigits, &describedNullable))) {
            sqlType = describedType;
            size = describedSize;
            digits = describedDigits;
            nullable = describedNullable;
            return;
        }
    }
    nullable = SQL_NULLABLE_UNKNOWN;
    digits = 0;
    size = 0;
    const TDriverSpecific* limits = hdbc_->FindDriverSpecific(hdbc_->GetDriverKey());
    // A driver without an entry of its own uses the "Default" limits.
    if (!limits) limits = hdbc_->FindDriverSpecific("Default");
    switch (sqlType) {
    case SQL_CHAR:
        size = limits->MaxChar;
        break;
    case SQL_VARCHAR:
        size = limits->MaxVarchar;
        break;
    case SQL_LONGVARCHAR:
        size = limits->MaxLongVarchar;
        break;
    case SQL_BINARY:
        size = limits->MaxBinary;
        break;
    case SQL_VARBINARY:
        size = limits->MaxVarbinary;
        break;
    case SQL_LONGVARBINARY:
        size = limits->MaxLongVarbinary;
        break;
    case SQL_NUMERIC:
        size = limits->NumericPrecision;
        digits = limits->NumericScale;
        break;
    case SQL_DECIMAL:
        size = limits->DecimalPrecision;
        digits = limits->DecimalScale;
        break;
    case SQL_TYPE_TIMESTAMP:
        size = limits->TimestampSize;
        digits = limits->TimestampScale;
        break;
    default:
        break;
    }
}

void THstmt::BindParam(int param, short cType, short sqlType, void* data) {
    Init();
    SqlULen size = 0;
    short digits = 0, nullable = SQL_NULLABLE_UNKNOWN;
    DescribeParam(param, sqlType, size, digits, nullable);
    BindParamMain(param, cType, 0, nullable, digits, size, sqlType, data);
}

// An empty stream is bound as NULL. The driver gets the stream's own memory, so the stream must
// stay alive and unchanged until Execute has finished.
void THstmt::BindBlobParam(int param, TMemoryStream* stream, bool binary) {
    void* memory = stream->GetSize() > 0 ? stream->GetMemory() : nullptr;
    if (binary)
        BindParam(param, SQL_C_BINARY, SQL_LONGVARBINARY, memory);
    else
        BindParam(param, SQL_C_CHAR, SQL_LONGVARCHAR, memory);
    // The length is set after binding, because binding decides whether the indicator holds a plain
    // length or one for data at execution.
    SetParamSize(param, stream->GetSize() > 0 ? static_cast<SqlLen>(stream->GetSize()) : SQL_NULL_DATA);
}

void THstmt::BindParamMain(int param, short cType, SqlULen arraySize, short nullable, short digits,
                           SqlULen columnSize, short sqlType, void* data) {
    ParamRec* record = FindParam(param);
    // Binding a number again replaces only its types and data pointer. Array size, column size,
    // digits and the number of indicators remain from the first binding until FreeParams.
    if (record) {
        record->CType = cType;
        record->SqlType = sqlType;
        record->Data = data;
    } else {
        auto created = std::make_unique<ParamRec>();
        created->Number = param;
        created->CType = cType;
        created->SqlType = sqlType;
        created->Data = data;
        created->ArraySize = arraySize;
        created->ColumnSize = columnSize;
        created->Digits = digits;
        created->Nullable = nullable;
        // The driver keeps the address of this vector, so it must not be resized while bound. Each
        // record is allocated on its own, so growth of params_ does not move it either.
        created->Indicators.assign(std::max<SqlULen>(arraySize, 1), 0);
        record = created.get();
        params_.push_back(std::move(created));
    }
    maxArraySize_ = std::max(maxArraySize_, record->ArraySize);
    const bool array = record->ArraySize > 0;
    SqlLen bufferLength = 0;
    SqlLen& indicator = record->Indicators.front();
    switch (record->SqlType) {
    case SQL_CHAR:
    case SQL_VARCHAR:
        // The extra byte leaves room for the terminating zero. For arrays, the buffer length is
        // also the distance from one element to the next.
        bufferLength = array ? 256 : static_cast<SqlLen>(record->ColumnSize) + 1;
        indicator = SQL_NTS;
        break;
    case SQL_LONGVARCHAR:
    case SQL_LONGVARBINARY: {
        if (array) throw EODBCUsage("Cannot insert bulk blobs.");
        bufferLength = 2147483647;
        bool atExecution = blobPlacement_ == bpByParts;
        // With bpDetect, the driver's answer on needing long data lengths decides whether the
        // value is sent in pieces.
        if (blobPlacement_ == bpDetect) atExecution = NeedLongDataLength();
        // SQL_LEN_DATA_AT_EXEC(0) is -100, which marks the value as sent during execution;
        // SetParamSize later adds the real length.
        indicator = atExecution ? SQL_LEN_DATA_AT_EXEC(0) : 0;
        break;
    }
    case SQL_BINARY:
    case SQL_VARBINARY:
        bufferLength = array ? 256 : static_cast<SqlLen>(record->ColumnSize);
        indicator = 0;
        break;
    default:
        indicator = 0;
        break;
    }
    // A null data pointer means SQL NULL and overrides the indicator chosen above, so no data is
    // requested for it at execution.
    if (!data) indicator = SQL_NULL_DATA;
    std::fill(record->Indicators.begin(), record->Indicators.end(), indicator);
    lastReturnCode_ = SQLBindParameter(handle_, static_cast<SQLUSMALLINT>(param), pendingParamType_,
                                       record->CType, record->SqlType, record->ColumnSize, record->Digits,
                                       record->Data, bufferLength, record->Indicators.data());
    // The reset comes before Check, so a failed bind does not pass its direction on to the next
    // parameter.
    pendingParamType_ = SQL_PARAM_INPUT;
    Check(lastReturnCode_);
    if (bindByName_ && param >= 1 && param <= static_cast<int>(paramNames_.size())) {
        // The descriptor is fetched once and kept until FreeParams clears it.
        if (!paramDescriptor_) {
            lastReturnCode_ =
                SQLGetStmtAttr(handle_, SQL_ATTR_IMP_PARAM_DESC, &paramDescriptor_, SQL_IS_POINTER, nullptr);
            Check(lastReturnCode_);
        }
        std::string name = paramNames_[static_cast<std::size_t>(param - 1)];
        SQLSetDescField(paramDescriptor_, static_cast<SQLSMALLINT>(param), SQL_DESC_NAME, name.data(),
                        SQL_NTS);
        // Neither descriptor call is checked, so a driver that refuses the name does not stop the
        // binding.
        SQLSetDescField(paramDescriptor_, static_cast<SQLSMALLINT>(param), SQL_DESC_UNNAMED,
                        reinterpret_cast<SQLPOINTER>(static_cast<std::uintptr_t>(SQL_NAMED)), 0);
    }
}

bool THstmt::NeedLongDataLength() {
    return hdbc_->GetInfoString(SQL_NEED_LONG_DATA_LEN).starts_with("Y");
}

SqlLen THstmt::GetParamSize(int param) const {
    const ParamRec* record = FindParam(param);
    if (!record) return 0;
    const SqlLen indicator = record->Indicators.front();
    // Values below -99 are lengths for data at execution, so -5100 yields 5000 and -100 yields 0.
    // Markers such as SQL_NULL_DATA and SQL_NTS lie above that and come back unchanged.
    return indicator < -99 ? -indicator - 100 : indicator;
}

void THstmt::SetParamSize(int param, SqlLen size) {
    ParamRec* record = FindParam(param);
    if (!record) return;
    SqlLen& indicator = record->Indicators.front();
    // The length keeps the form chosen at binding: with -100 stored, a size of 5000 becomes -5100.
    // Negative sizes such as SQL_NULL_DATA are stored as given. Only the first indicator changes,
    // and an unknown parameter is ignored.
    indicator = indicator < -99 && size >= 0 ? -size - 100 : size;
}

// ---- counting rows ----

int THstmt::RowCount() {
    if (rowCountMethod_ == rcFunction) {
        SQLLEN count = -1;
        if (SQL_SUCCEEDED(SQLGetDiagField(SQL_HANDLE_STMT, GetHandle(), 0, SQL_DIAG_CURSOR_ROW_COUNT, &count,
                                          0, nullptr)) &&
            count >= 0)
            return static_cast<int>(count);
    } else if (rowCountMethod_ == rcCustom) {
        const int count = DoRowCount();
        if (count >= 0) return count;
    }
    // The counting runs on a separate statement, so this one keeps its cursor, its bindings and
    // its position.
    std::unique_ptr<THstmt, TObjectFree> counter(new THstmt(nullptr));
    counter->SethDbc(hdbc_);
    counter->SetMaxRows(GetMaxRows());
    // Called after each Prepare, because Prepare drops the counter's bindings. The counter reads
    // the same data buffers as this statement.
    auto bindAgain = [&] {
        for (const auto& bound : params_) {
            const ParamRec& param = *bound;
            counter->BindParam(param.Number, param.CType, param.SqlType, param.Data);
            // NULLs and lengths travel with the values.
            counter->SetParamSize(param.Number, GetParamSize(param.Number));
        }
    };
    if (rowCountMethod_ != rcTraverse) {
        const std::string countSql = DerivedCountSql(sql_);
        if (!countSql.empty()) {
            try {
                counter->SetSQL(countSql);
                counter->Prepare();
                bindAgain();
                counter->Execute();
                return counter->FetchNext() ? counter->ColInteger(1) : 0;
            } catch (...) {
                // A derived text that the driver rejects is no error for the caller. The counter
                // gives up its handle and starts afresh for the count by fetching.
                counter->Terminate();
            }
        }
    }
    int count = 0;
    WithOwnErrors([&] {
        counter->SetSQL(sql_);
        counter->Prepare();
        bindAgain();
        counter->Execute();
        while (counter->FetchNext())
            ++count;
    });
    return count;
}

// Errors raised by a helper statement are thrown again with this statement as their source, since
// the helper may be gone by the time they are handled.
void THstmt::WithOwnErrors(const std::function<void()>& work) {
    try {
        work();
    } catch (const EODBC& error) {
        throw EODBC(this, error.GetErrors(), error.GetReturnCode());
    }
}

// ---- events ----

void THstmt::DoBeforePrepare() {
    if (BeforePrepare) BeforePrepare(this);
}

void THstmt::DoAfterPrepare() {
    if (AfterPrepare) AfterPrepare(this);
}

void THstmt::DoBeforeExecute() {
    if (BeforeExecute) BeforeExecute(this);
}

void THstmt::DoAfterExecute() {
    if (AfterExecute) AfterExecute(this);
}

void THstmt::DoBeforeFetch() {
    if (BeforeFetch) BeforeFetch(this);
}

void THstmt::DoAfterFetch() {
    if (AfterFetch) AfterFetch(this);
}

int THstmt::DoRowCount() {
    // Without a handler, -1 tells RowCount that there is no answer and that it should count by
    // other means.
    return OnRowCount ? OnRowCount(this) : -1;
}
