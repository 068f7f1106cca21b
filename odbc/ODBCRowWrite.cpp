// Writing fetched rows back: by the driver's positioned operations when the cursor offers them,
// otherwise by SQL generated for the target table on four auxiliary statements, locating the row
// by WHERE CURRENT OF or by its key columns. A write that has no column left generates nothing.

#include "odbc/ODBCStatementPrivate.h"
#include "platform/rtl/Strings.h"

#include <algorithm>
#include <cstring>
#include <sql.h>
#include <sqlext.h>

namespace {

// Gives the slot shared by the Statements, Generated and Rows arrays of rowStatements_; an
// operation that is none of the three named takes the refresh slot.
int RowStatementIndex(int operation) {
    switch (operation) {
    case rfInsert:
        return 0;
    case rfUpdate:
        return 1;
    case rfDelete:
        return 2;
    default:
        return 3;
    }
}

// Builds each list in the generated SQL: names ID and LINE with suffix " = ?" and separator " AND
// " give ID = ? AND LINE = ?, each name passed through QuoteName. No names give an empty text.
std::string JoinNames(const std::vector<std::string>& names, const std::string& suffix,
                      const std::string& separator) {
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i)
        text += (i ? separator : "") + QuoteName(names[i]) + suffix;
    return text;
}

// The table after " FROM ": cut at the first blank or comma, so a join gives its first table.
std::string TableAfterFrom(const std::string& sql) {
    const std::string text = BlanksForWhiteSpace(sql);
    // The upper-case copy serves the search alone; the name is cut from text, which keeps its own
    // case. The offset is good for both because they have the same length, and 6 is the length of
    // " FROM ".
    const std::size_t from = UpperCase(text).find(" FROM ");
    if (from == std::string::npos) return {};
    const std::string rest = Trim(text.substr(from + 6));
    return rest.substr(0, rest.find_first_of(" ,"));
}

} // namespace

// Without a handler the answer is yes, so the operation goes ahead unasked.
bool THstmt::Confirm(const TConfirmEvent& event, const char* defaultMessage) {
    return !event || event(this, defaultMessage);
}

// Confirmation is asked once for the call, before any row is written, not once per row.
void THstmt::InsertRows() {
    Init();
    if (Confirm(OnInsert, "Insert row(s)?")) WriteRows(rfInsert);
}

void THstmt::UpdateRows() {
    Init();
    if (Confirm(OnUpdate, "Update row(s)?")) WriteRows(rfUpdate);
}

void THstmt::DeleteRows() {
    Init();
    if (Confirm(OnDelete, "Delete row(s)?")) WriteRows(rfDelete);
}

void THstmt::RefreshRows() {
    Init();
    if (Confirm(OnRefresh, "Refresh row(s)?")) WriteRows(rfRefresh);
}

void THstmt::WriteRows(unsigned short operation) {
    Init();
    // Row flags count only when a row set of several rows has been fetched. With single-row
    // fetches, or before anything was fetched, the operation goes straight to row 1 without
    // looking at its flag.
    const bool rowSet = rowSetSize_ > 1 && rowsFetched_ > 0;
    switch (operation) {
    case rfInsert:
        rowSet ? InsertRowSet() : PositionedInsert(1);
        break;
    case rfUpdate:
        rowSet ? UpdateRowSet() : PositionedUpdate(1);
        break;
    case rfDelete:
        rowSet ? DeleteRowSet() : PositionedDelete(1);
        break;
    default:
        rowSet ? RefreshRowSet() : PositionedRefresh(1);
        break;
    }
}

// Writes just the rows flagged for this operation, so one row set can hold rows waiting for
// different ones. The next fetch clears the flags, so the writing has to come before it.
void THstmt::InsertRowSet() {
    for (int row = 1; row <= static_cast<int>(rowsFetched_); ++row)
        if (RowFlag(row) == rfInsert) PositionedInsert(row);
}

void THstmt::UpdateRowSet() {
    for (int row = 1; row <= static_cast<int>(rowsFetched_); ++row)
        if (RowFlag(row) == rfUpdate) PositionedUpdate(row);
}

void THstmt::DeleteRowSet() {
    for (int row = 1; row <= static_cast<int>(rowsFetched_); ++row)
        if (RowFlag(row) == rfDelete) PositionedDelete(row);
}

void THstmt::RefreshRowSet() {
    for (int row = 1; row <= static_cast<int>(rowsFetched_); ++row)
        if (RowFlag(row) == rfRefresh) PositionedRefresh(row);
}

// With skipByPosition_ set the cursor seems to offer no positioned operations, which sends the
// writers on to generated SQL.
unsigned THstmt::PositionAttributes() const {
    return skipByPosition_ ? 0 : cursorAttributes_;
}

// The same switch for WHERE CURRENT OF: with skipByCursor_ set, updates and deletes locate the row
// by its key columns.
unsigned THstmt::CursorAttributes() const {
    return skipByCursor_ ? 0 : cursorAttributes_;
}

// Lets the driver write or refresh the row from the bound buffers. Long columns are bound to their
// streams for the length of a write, and when the driver asks for their data it is sent before
// they are unbound.
void THstmt::PositionedOperation(int row, unsigned short operation, TNoRowsAffectedKind kind) {
    const bool writes = operation != SQL_REFRESH;
    if (writes) BindBlobCols(true);
    // An insert has no existing row to position on, so it goes through SQLBulkOperations; the
    // others are SQLSetPos calls on the given row.
    SQLRETURN result = operation == SQL_ADD ? SQLBulkOperations(handle_, SQL_ADD)
                                            : SQLSetPos(handle_, static_cast<SQLSETPOSIROW>(row), operation,
                                                        SQL_LOCK_NO_CHANGE);
    lastReturnCode_ = result;
    // SQL_NEED_DATA is a request for the long values, not a failure. SQL_NO_DATA is let through
    // unless noRowsAffected_ lists this kind of operation.
    const bool tolerated =
        result == SQL_NEED_DATA || (result == SQL_NO_DATA && !noRowsAffected_.Contains(kind));
    if (!Succeeded(result) && !tolerated) Check(result);
    if (result == SQL_NEED_DATA)
        SendDataAtExecution([this](void* wanted) -> SqlLen {
            for (const auto& column : columns_)
                if (column->IsBlob && column->Stream->GetMemory() == wanted) return column->Stream->GetSize();
            return -1;
        });
    // The streams' memory must stay bound until the data has been sent, hence unbinding comes
    // last.
    if (writes) BindBlobCols(false);
}

void THstmt::PositionedInsert(int row) {
    // InsertRow and BindRowValues take the row from writeRow_, not from an argument, so it has to
    // be set before either route starts.
    TRestore<int> scope(writeRow_, row);
    if (PositionAttributes() & SQL_CA1_BULK_ADD)
        PositionedOperation(row, SQL_ADD, nrByInsert);
    else
        InsertRow();
}

void THstmt::PositionedUpdate(int row) {
    TRestore<int> scope(writeRow_, row);
    // Comes before the choice of route, as both the driver and the generated SET list leave out
    // columns by their indicator.
    IgnoreReadOnlyCols();
    // Tries the routes in order: the driver's own update, then SQL with WHERE CURRENT OF, then SQL
    // with the key columns. The true in the last call asks for the key values to be bound after
    // the SET values.
    if (PositionAttributes() & SQL_CA1_POS_UPDATE)
        PositionedOperation(row, SQL_UPDATE, nrByUpdate);
    else if (CursorAttributes() & SQL_CA1_POSITIONED_UPDATE)
        UpdateRow("WHERE CURRENT OF " + GetCursorName(), false);
    else
        UpdateRow("WHERE " + PrimaryWhere(), true);
}

// Chooses among the same three routes as an update, but a delete has no column values, so
// read-only columns need no attention.
void THstmt::PositionedDelete(int row) {
    TRestore<int> scope(writeRow_, row);
    if (PositionAttributes() & SQL_CA1_POS_DELETE)
        PositionedOperation(row, SQL_DELETE, nrByDelete);
    else if (CursorAttributes() & SQL_CA1_POSITIONED_DELETE)
        DeleteRow("WHERE CURRENT OF " + GetCursorName(), false);
    else
        DeleteRow("WHERE " + PrimaryWhere(), true);
}

void THstmt::PositionedRefresh(int row) {
    TRestore<int> scope(writeRow_, row);
    // There is no WHERE CURRENT OF route here: without the driver's refresh the row is selected
    // again by its key.
    if (PositionAttributes() & SQL_CA1_POS_REFRESH)
        PositionedOperation(row, SQL_REFRESH, nrByRefresh);
    else
        RefreshRow("WHERE " + PrimaryWhere());
}

// ---- the target table and its key ----

void THstmt::DetectTargetTable() {
    tableOwner_.clear();
    tableName_.clear();
    // A table named by the user wins over anything the driver or the SQL says, and is taken
    // without an owner.
    if (!Trim(targetTable_).empty()) {
        tableName_ = Trim(targetTable_);
        return;
    }
    NumCols();
    auto textAttribute = [&](SQLUSMALLINT attribute) {
        char text[257] = {};
        SQLSMALLINT length = 0;
        // A driver that can't answer gives an empty text instead of an error, so that the SQL text
        // can be tried next.
        if (columns_.empty() ||
            !SQL_SUCCEEDED(SQLColAttribute(handle_, 1, attribute, text, 256, &length, nullptr)))
            return std::string();
        return Trim(std::string(text, strnlen(text, 256)));
    };
    tableOwner_ = textAttribute(SQL_DESC_SCHEMA_NAME);
    tableName_ = textAttribute(SQL_DESC_TABLE_NAME);
    if (tableName_.empty()) {
        // The owner came from the driver's answer and may not belong to a table read from the SQL
        // text.
        tableOwner_.clear();
        tableName_ = TableAfterFrom(sql_);
    }
    if (tableName_.empty()) throw EODBCUsage("Unable to determine table name:  set TargetTable property.");
}

std::string THstmt::GetTargetTable() {
    DetectTargetTable();
    return tableName_;
}

void THstmt::DetectPrimaryCols() {
    NumCols();
    // Key columns already marked, by the user or an earlier call, are kept and save the catalog
    // queries.
    for (const auto& column : columns_)
        if (column->Primary) return;
    DetectTargetTable();
    // The catalog is read through a statement of its own on the same connection, so this
    // statement's open cursor and buffers are left alone.
    std::unique_ptr<THstmt, TObjectFree> catalog(new THstmt(nullptr));
    catalog->SethDbc(hdbc_);
    std::string owner = tableOwner_;
    std::string table = tableName_;
    auto* ownerText = owner.empty() ? nullptr : reinterpret_cast<SQLCHAR*>(owner.data());
    auto ownerLength = static_cast<SQLSMALLINT>(owner.size());
    auto* tableText = reinterpret_cast<SQLCHAR*>(table.data());
    auto tableLength = static_cast<SQLSMALLINT>(table.size());
    WithOwnErrors([&] {
        catalog->lastReturnCode_ =
            SQLSpecialColumns(catalog->GetHandle(), SQL_BEST_ROWID, nullptr, 0, ownerText, ownerLength,
                              tableText, tableLength, SQL_SCOPE_CURROW, SQL_NULLABLE);
        catalog->Check(catalog->lastReturnCode_);
        bool marked = false;
        while (catalog->FetchNext())
            if (catalog->ColInteger(8) != SQL_PC_PSEUDO) {
                SetColPrimary(ColByName(catalog->ColString(2)), true);
                marked = true;
            }
        if (marked) return;
        // The handle still holds the first catalog result, which has to be closed before the
        // second query runs on it. This fallback is reached when the first one marked no column.
        catalog->Close();
        catalog->lastReturnCode_ =
            SQLPrimaryKeys(catalog->GetHandle(), nullptr, 0, ownerText, ownerLength, tableText, tableLength);
        catalog->Check(catalog->lastReturnCode_);
        while (catalog->FetchNext())
            SetColPrimary(ColByName(catalog->ColString(4)), true);
    });
}

// Each name is followed by a semicolon, the last one too: keys ID and LINE give "ID;LINE;".
std::string THstmt::GetPrimaryCols() {
    DetectPrimaryCols();
    std::string text;
    for (std::size_t i = 0; i < columns_.size(); ++i)
        if (columns_[i]->Primary) text += colNames_[i] + ";";
    return text;
}

// The markers follow the order of columns_, the same order in which BindRowValues binds the keys;
// changing one without the other would match values to the wrong keys.
std::string THstmt::PrimaryWhere() {
    DetectPrimaryCols();
    std::vector<std::string> keys;
    for (std::size_t i = 0; i < columns_.size(); ++i)
        if (columns_[i]->Primary) keys.push_back(colNames_[i]);
    if (keys.empty()) throw EODBCUsage("Unable to determine primary columns:  set PrimaryCols property.");
    return JoinNames(keys, " = ?", " AND ");
}

std::string THstmt::GetCursorName() {
    char name[257] = {};
    SQLSMALLINT length = 0;
    lastReturnCode_ = SQLGetCursorName(GetHandle(), reinterpret_cast<SQLCHAR*>(name), 256, &length);
    Check(lastReturnCode_);
    return std::string(name, strnlen(name, 256));
}

// The mark is left in the row's indicators, so these columns stay out of later generated writes of
// the row as well.
void THstmt::IgnoreReadOnlyCols() {
    for (int column = 1; column <= static_cast<int>(columns_.size()); ++column)
        if (ColAttributeInt(column, SQL_DESC_UPDATABLE) == SQL_ATTR_READONLY)
            Indicator(column, writeRow_) = SQL_COLUMN_IGNORE;
}

// Called in pairs around a positioned write: true points the driver at the streams, false takes
// them away again so that a later fetch doesn't write into them.
void THstmt::BindBlobCols(bool bind) {
    const bool atExecution = NeedLongDataLength();
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        ColumnRec& column = *columns_[i];
        if (!column.IsBlob) continue;
        SqlLen& indicator = column.Indicators.front();
        SqlLen bufferLength = 0;
        if (bind) indicator = static_cast<SqlLen>(column.Stream->GetSize());
        // The macro encodes a length as -100 - length: 250 becomes -350, and unbinding turns it
        // back as 350 - 100 = 250. A length of 0 becomes -100, which is why the test is below -99.
        if (atExecution) {
            if (bind)
                indicator = SQL_LEN_DATA_AT_EXEC(indicator);
            else if (indicator < -99)
                indicator = -indicator - 100;
        } else if (bind) {
            // When the data is sent directly, the buffer length counts the terminator of text,
            // while the indicator doesn't.
            bufferLength = indicator + (column.CType == SQL_C_CHAR ? 1 : 0);
        }
        lastReturnCode_ =
            SQLBindCol(handle_, static_cast<SQLUSMALLINT>(i + 1), column.CType,
                       bind ? column.Stream->GetMemory() : nullptr, bufferLength, column.Indicators.data());
        Check(lastReturnCode_);
    }
}

// ---- generated statements ----

void THstmt::BindRowValues(int& paramCounter, THstmt* target, bool valuesOnly, bool keysOnly) {
    // paramCounter runs on between calls: for SET A = ?, B = ? WHERE ID = ? the call for values
    // binds 1 and 2, and the call for keys binds 3. The columns are taken in the order in which
    // the names were listed.
    for (int column = 1; column <= static_cast<int>(columns_.size()); ++column) {
        ColumnRec& record = *Column(column);
        const SqlLen indicator = Indicator(column, writeRow_);
        // A key column marked as ignored is left out of the SET list but still has to be bound for
        // the WHERE clause.
        if (keysOnly ? !record.Primary : indicator == SQL_COLUMN_IGNORE) continue;
        ++paramCounter;
        SqlLen size = indicator;
        if (record.IsBlob) {
            // Bound on each run, even with valuesOnly, while a buffered cell keeps its address and
            // needs just a new size.
            target->BindBlobParam(paramCounter, record.Stream.get(), record.CType == SQL_C_BINARY);
            size = indicator == SQL_NULL_DATA ? SQL_NULL_DATA : target->GetParamSize(paramCounter);
        } else {
            if (!valuesOnly)
                target->BindParam(paramCounter, record.CType, record.SqlType, CellBuffer(column, writeRow_));
            // For an ignored key the indicator holds the mark, not a length, so text is passed as
            // terminated and other types with size 0.
            if (keysOnly && indicator < 0 && indicator != SQL_NULL_DATA)
                size = record.CType == SQL_C_CHAR ? SQL_NTS : 0;
        }
        target->SetParamSize(paramCounter, size);
    }
}

// The four statements are made on first use and kept, so that repeated writes can reuse their
// prepared SQL.
THstmt* THstmt::RowStatement(int operation) {
    auto& statement = rowStatements_->Statements[static_cast<std::size_t>(RowStatementIndex(operation))];
    if (!statement) {
        statement.reset(new THstmt(nullptr));
        statement->SethDbc(hdbc_);
        statement->SetBlobSize(blobSize_);
    }
    return statement.get();
}

void THstmt::ExecuteRowStatement(THstmt* statement, int operation, const std::string& sql,
                                 const std::function<void(bool valuesOnly)>& bind) {
    const auto index = static_cast<std::size_t>(RowStatementIndex(operation));
    std::string& generated = rowStatements_->Generated[index];
    int& row = rowStatements_->Rows[index];
    // The parameters point at the cells of one row, so the prepared statement is reused only for
    // the same SQL and the same row. Writing row 2 after row 1 prepares and binds again even
    // though the text is equal.
    if (statement->GetPrepared() && generated == sql && row == writeRow_) {
        bind(true);
    } else {
        std::string text = sql;
        if (OnStatement) OnStatement(this, operation, text);
        statement->SetSQL(text);
        statement->Prepare();
        // Keeps the SQL as generated, not the text that was passed to OnStatement, so the
        // comparison above holds next time even if the handler changed that text.
        generated = sql;
        row = writeRow_;
        bind(false);
    }
    statement->Execute();
}

// Raises an error only if noRowsAffected_ lists the kind; otherwise a statement that touched no
// row passes quietly.
void THstmt::RaiseNoRows(TNoRowsAffectedKind kind) {
    if (noRowsAffected_.Contains(kind)) GlobalHenv()->GetErrorPolicy()->RaiseError(this, SQL_NO_DATA);
}

void THstmt::InsertRow() {
    std::vector<std::string> names;
    for (int column = 1; column <= static_cast<int>(columns_.size()); ++column)
        if (Indicator(column, writeRow_) != SQL_COLUMN_IGNORE)
            names.push_back(colNames_[static_cast<std::size_t>(column - 1)]);
    const std::string table = QuoteName(GetTargetTable());
    // Inserting nothing would drop the row without a word.
    if (names.empty()) throw EODBCUsage("Cannot insert a row into " + table + " without any column.");
    std::string markers;
    for (std::size_t i = 0; i < names.size(); ++i)
        markers += i ? ", ?" : "?";
    // For columns A and B of table T this gives INSERT INTO T (A, B) VALUES (?, ?), with one
    // marker for each name and the names quoted as QuoteName does it.
    const std::string sql =
        "INSERT INTO " + table + " (" + JoinNames(names, "", ", ") + ") VALUES (" + markers + ")";
    THstmt* statement = RowStatement(rfInsert);
    ExecuteRowStatement(statement, rfInsert, sql, [&](bool valuesOnly) {
        int counter = 0;
        BindRowValues(counter, statement, valuesOnly, false);
    });
    if (statement->NumRowsAffected() == 0) RaiseNoRows(nrByInsert);
}

void THstmt::UpdateRow(const std::string& whereClause, bool bindKeys) {
    std::vector<std::string> names;
    for (int column = 1; column <= static_cast<int>(columns_.size()); ++column)
        if (Indicator(column, writeRow_) != SQL_COLUMN_IGNORE)
            names.push_back(colNames_[static_cast<std::size_t>(column - 1)]);
    // With every column left out there is nothing to write (and "SET" alone is not SQL).
    if (names.empty()) return;
    const std::string sql = "UPDATE " + QuoteName(GetTargetTable()) + " SET " +
                            JoinNames(names, " = ?", ", ") + " " + whereClause;
    THstmt* statement = RowStatement(rfUpdate);
    ExecuteRowStatement(statement, rfUpdate, sql, [&](bool valuesOnly) {
        int counter = 0;
        // Values first, keys second, because the SET markers stand before those of the WHERE
        // clause. With WHERE CURRENT OF there are no key markers, so bindKeys is false.
        BindRowValues(counter, statement, valuesOnly, false);
        if (bindKeys) BindRowValues(counter, statement, valuesOnly, true);
    });
    if (statement->NumRowsAffected() == 0) RaiseNoRows(nrByUpdate);
}

void THstmt::DeleteRow(const std::string& whereClause, bool bindKeys) {
    const std::string sql = "DELETE FROM " + QuoteName(GetTargetTable()) + " " + whereClause;
    THstmt* statement = RowStatement(rfDelete);
    ExecuteRowStatement(statement, rfDelete, sql, [&](bool valuesOnly) {
        int counter = 0;
        // Key values are the only parameters a delete can have; with WHERE CURRENT OF nothing is
        // bound.
        if (bindKeys) BindRowValues(counter, statement, valuesOnly, true);
    });
    if (statement->NumRowsAffected() == 0) RaiseNoRows(nrByDelete);
}

void THstmt::RefreshRow(const std::string& whereClause) {
    // Selects all columns in the order of colNames_, so that column n of the helper statement is
    // column n of this one in the loops below.
    const std::string sql = "SELECT " + JoinNames(colNames_, "", ", ") + " FROM " +
                            QuoteName(GetTargetTable()) + " " + whereClause;
    THstmt* statement = RowStatement(rfRefresh);
    ExecuteRowStatement(statement, rfRefresh, sql, [&](bool valuesOnly) {
        int counter = 0;
        BindRowValues(counter, statement, valuesOnly, true);
    });
    // The cursor is closed on each way out, so that the prepared SELECT can be executed again for
    // the next refresh.
    if (!statement->FetchNext()) {
        statement->CloseCursor();
        RaiseNoRows(nrByRefresh);
        return;
    }
    // A value longer than its cell is refused before anything is taken over, so the row keeps its old
    // values whole and a later write of it sends no cut bytes.
    for (int column = 1; column <= static_cast<int>(columns_.size()); ++column) {
        const ColumnRec& record = *Column(column);
        if (record.HoldsBytes() && statement->ColSize(column) > record.Room()) {
            statement->CloseCursor();
            throw ValueTooLong(colNames_[static_cast<std::size_t>(column - 1)], record.Room());
        }
    }
    for (int column = 1; column <= static_cast<int>(columns_.size()); ++column) {
        ColumnRec& record = *Column(column);
        if (record.IsBlob) {
            TMemoryStream* source = statement->ColMemory(column);
            // Cleared even when the helper gives no stream, so the old value doesn't stay behind.
            record.Stream->Clear();
            if (source) record.Stream->LoadFromStream(source);
            Indicator(column, writeRow_) =
                statement->ColNull(column) ? SQL_NULL_DATA : statement->ColSize(column);
            continue;
        }
        std::size_t capacity = 0, sourceCapacity = 0;
        void* target = CellBuffer(column, writeRow_, &capacity);
        const void* source = statement->CellBuffer(column, 1, &sourceCapacity);
        // The two statements may hold cells of different widths, for instance after a column was
        // widened for a long value, so the copy is limited to the smaller one.
        if (target && source) std::memcpy(target, source, std::min(capacity, sourceCapacity));
        // Taken over even when no bytes were copied, so a value that has become null in the table
        // becomes null here.
        Indicator(column, writeRow_) = statement->ColSize(column);
    }
    statement->CloseCursor();
}
