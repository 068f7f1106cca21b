// Result columns of a statement: described and bound into row-set buffers, fetched in every
// direction, long columns read into memory streams in pieces, bookmarks, row status and flags, and
// the typed cell readers and writers over the buffers.
// A value the driver cut to fit its buffer (01004) never reaches a cell shortened: the column's
// buffer grows and the whole value is read again.

#include "odbc/ODBCStatementPrivate.h"
#include "platform/rtl/Strings.h"

#include <algorithm>
#include <cstring>
#include <sql.h>
#include <sqlext.h>

namespace {

// What a column's SQL type decides: CType is the C type its cells are held in, Long marks a value
// read in pieces into a stream, Buffered one with a cell per row in a bound buffer. A type
// MapColumn doesn't know has neither flag, so it is bound with a null buffer and reports nothing
// but its indicator.
struct TColumnMapping {
    short CType;
    bool Long;
    bool Buffered;
};

// Besides choosing the C type this rewrites sqlType, and BindCols stores the rewritten one:
// SQL_WVARCHAR comes back as SQL_VARCHAR with SQL_C_CHAR, SQL_GUID as SQL_BINARY. The same type is
// later declared for the parameters of generated statements, so it has to agree with the C type
// chosen here.
TColumnMapping MapColumn(short& sqlType, bool isUnsigned) {
    switch (sqlType) {
    case SQL_WCHAR:
        sqlType = SQL_CHAR;
        return {SQL_C_CHAR, false, true};
    case SQL_WVARCHAR:
        sqlType = SQL_VARCHAR;
        return {SQL_C_CHAR, false, true};
    case SQL_CHAR:
    case SQL_VARCHAR:
        return {SQL_C_CHAR, false, true};
    // Exact decimals share the floating-point path, so a cell holds about 15 significant digits
    // whatever the column declares.
    case SQL_NUMERIC:
    case SQL_DECIMAL:
    case SQL_FLOAT:
    case SQL_DOUBLE:
        return {SQL_C_DOUBLE, false, true};
    case SQL_INTEGER:
        return {static_cast<short>(isUnsigned ? SQL_C_ULONG : SQL_C_SLONG), false, true};
    case SQL_SMALLINT:
        return {static_cast<short>(isUnsigned ? SQL_C_USHORT : SQL_C_SSHORT), false, true};
    case SQL_REAL:
        return {SQL_C_FLOAT, false, true};
    case SQL_TYPE_DATE:
    case SQL_TYPE_TIME:
    case SQL_TYPE_TIMESTAMP:
        return {sqlType, false, true};
    case SQL_BIT:
        return {SQL_C_BIT, false, true};
    case SQL_TINYINT:
        return {static_cast<short>(isUnsigned ? SQL_C_UTINYINT : SQL_C_STINYINT), false, true};
    case SQL_BIGINT:
        return {static_cast<short>(isUnsigned ? SQL_C_UBIGINT : SQL_C_SBIGINT), false, true};
    case SQL_GUID:
        sqlType = SQL_BINARY;
        return {SQL_C_BINARY, false, true};
    case SQL_BINARY:
    case SQL_VARBINARY:
        return {SQL_C_BINARY, false, true};
    case SQL_WLONGVARCHAR:
        sqlType = SQL_LONGVARCHAR;
        return {SQL_C_CHAR, true, false};
    case SQL_LONGVARCHAR:
        return {SQL_C_CHAR, true, false};
    case SQL_LONGVARBINARY:
        return {SQL_C_BINARY, true, false};
    default:
        return {SQL_C_BINARY, false, false};
    }
}

// Has to list the same types whose case in MapColumn looks at isUnsigned; for the others BindCols
// saves the driver call.
bool HasSign(short sqlType) {
    return sqlType == SQL_INTEGER || sqlType == SQL_SMALLINT || sqlType == SQL_TINYINT ||
           sqlType == SQL_BIGINT;
}

} // namespace

// ---- binding ----

void THstmt::BindCols() {
    // Callers may ask for the columns as often as they like; FreeCols resets the flag when the
    // result set goes.
    if (columnsBound_) return;
    SQLSMALLINT count = 0;
    lastReturnCode_ = SQLNumResultCols(handle_, &count);
    Check(lastReturnCode_);
    const std::size_t rows = rowSetSize_;
    // Result columns count from 1, since number 0 is the bookmark column, bound separately below.
    for (SQLUSMALLINT number = 1; number <= count; ++number) {
        SQLCHAR name[257] = {};
        SQLSMALLINT nameLength = 0, sqlType = 0, digits = 0, nullable = 0;
        SQLULEN size = 0;
        lastReturnCode_ =
            SQLDescribeCol(handle_, number, name, 256, &nameLength, &sqlType, &size, &digits, &nullable);
        Check(lastReturnCode_);
        // colNames_ runs parallel to columns_: the name of column n is at index n - 1 in both.
        colNames_.emplace_back(reinterpret_cast<char*>(name), strnlen(reinterpret_cast<char*>(name), 256));
        bool isUnsigned = false;
        if (HasSign(sqlType)) isUnsigned = ColAttributeInt(number, SQL_DESC_UNSIGNED) == SQL_TRUE;
        auto column = std::make_unique<ColumnRec>();
        TColumnMapping mapping = MapColumn(sqlType, isUnsigned);
        // Time columns take the C type configured for the statement, which may differ from the one
        // MapColumn gives.
        if (sqlType == SQL_TYPE_TIME) mapping.CType = timeCType_;
        column->CType = mapping.CType;
        column->SqlType = sqlType;
        column->Size = size;
        column->Digits = digits;
        column->Nullable = nullable;
        column->Indicators.assign(rows, 0);
        // Until something is fetched the first row reads as null, so the cell readers don't hand
        // out the zeroed buffer as a value.
        column->Indicators.front() = SQL_NULL_DATA;
        if (mapping.Long) {
            column->IsBlob = true;
            column->Stream.reset(new TMemoryStream);
            hasLongColumns_ = true;
        } else if (mapping.Buffered) {
            // Text needs a byte for the terminator that the driver writes: a VARCHAR of 20 gets
            // elements of 21 bytes, so a row set of 10 takes 210. Binary data has no terminator,
            // and other types have the fixed width of their C type.
            column->ElementSize = mapping.CType == SQL_C_CHAR ? size + 1
                                  : mapping.CType == SQL_C_BINARY
                                      ? size
                                      : static_cast<std::size_t>(SqlCTypeSize(mapping.CType));
            column->Buffer.assign(column->ElementSize * rows, 0);
        }
        // Long columns stay unbound here; their data is fetched with SQLGetData after the row has
        // arrived.
        if (!column->IsBlob) {
            const bool sized = mapping.CType == SQL_C_CHAR || mapping.CType == SQL_C_BINARY;
            // Binding is column-wise: the driver puts row n at (n - 1) * ElementSize in Buffer and
            // its length or null mark in Indicators. Neither vector may be resized while bound,
            // because the driver keeps the raw addresses.
            lastReturnCode_ = SQLBindCol(
                handle_, number, column->CType, column->Buffer.empty() ? nullptr : column->Buffer.data(),
                sized ? static_cast<SQLLEN>(column->ElementSize) : 0, column->Indicators.data());
            Check(lastReturnCode_);
        }
        // Moving the pointer leaves the record itself in place, so the addresses just bound stay
        // good while columns_ grows.
        columns_.push_back(std::move(column));
    }
    // Sized before its address goes to the driver below; a later resize would leave the driver
    // writing to the old storage.
    rowStatus_.assign(rows, 0);
    rowFlags_.assign(rows, 0);
    if (cursorAttributes_ & SQL_CA1_BOOKMARK)
        bookmarkLength_ = static_cast<int>(ColAttributeInt(0, SQL_DESC_OCTET_LENGTH));
    if (bindBookmarks_) {
        bookmarks_.assign(rows * static_cast<std::size_t>(bookmarkLength_), 0);
        bookmarkIndicators_.assign(rows, 0);
        lastReturnCode_ = SQLBindCol(handle_, 0, SQL_C_VARBOOKMARK, bookmarks_.data(), bookmarkLength_,
                                     bookmarkIndicators_.data());
        Check(lastReturnCode_);
    }
    // With several rows per fetch, one stream per column can't hold them all, so Fetch skips long
    // columns and CellMemory reads each on request.
    if (rowSetSize_ > 1) hasLongColumns_ = false;
    SQLSetStmtAttr(handle_, SQL_ATTR_ROW_STATUS_PTR, rowStatus_.data(), 0);
    columnsBound_ = true;
}

int THstmt::NumCols() {
    Init();
    BindCols();
    return static_cast<int>(columns_.size());
}

// Undoes BindCols. SQL_UNBIND makes the driver forget the buffers released above it, and clearing
// columnsBound_ lets the next BindCols describe the new result set from the start.
void THstmt::FreeCols() {
    columns_.clear();
    rowsFetched_ = 0;
    colNames_.clear();
    bookmarks_.clear();
    bookmarkIndicators_.clear();
    if (allocated_) {
        lastReturnCode_ = SQLFreeStmt(handle_, SQL_UNBIND);
        Check(lastReturnCode_);
    }
    hasLongColumns_ = false;
    columnsBound_ = false;
}

// NumCols comes first because the names are filled in by binding. The result counts from 1, as the
// cell methods expect, and an unknown name raises an error instead of returning an index.
int THstmt::ColByName(const std::string& name) {
    NumCols();
    const int index = IndexOfText(name, colNames_);
    if (index < 0) throw EODBCUsage("Identifier " + name + " not found in result set.");
    return index + 1;
}

// Reads a numeric attribute of a column; column 0 asks about the bookmark, which is how BindCols
// learns the bookmark length.
SqlLen THstmt::ColAttributeInt(int column, unsigned short attribute) {
    SQLLEN value = 0;
    lastReturnCode_ = SQLColAttribute(GetHandle(), static_cast<SQLUSMALLINT>(column), attribute, nullptr, 0,
                                      nullptr, &value);
    Check(lastReturnCode_);
    return value;
}

// ---- fetching ----

bool THstmt::Fetch(short orientation, SqlLen offset) {
    Init();
    DoBeforeFetch();
    // The buffers have to be bound before the driver moves, as the fetch itself fills them.
    BindCols();
    SQLRETURN result;
    // A plain step forward with the driver's own cursors can use SQLFetch; other directions, or
    // another cursor library, need SQLFetchScroll, which alone takes the offset.
    if (orientation == SQL_FETCH_NEXT && hdbc_->GetCursorLib() == SQL_CUR_USE_DRIVER)
        result = SQLFetch(handle_);
    else
        result = SQLFetchScroll(handle_, orientation, offset);
    lastReturnCode_ = result;
    // The flags describe the rows of the previous row set, so they are cleared even when no
    // further row comes.
    std::fill(rowFlags_.begin(), rowFlags_.end(), 0);
    // Running off the end is an ordinary outcome, so it returns before Check can treat it as an
    // error.
    if (result == SQL_NO_DATA) {
        rowsFetched_ = 0;
        return false;
    }
    Check(result);
    // Cut cells are made whole before the long columns are read, and DoAfterFetch comes last so
    // that it meets the finished row.
    if (result == SQL_SUCCESS_WITH_INFO) RecoverTruncatedCells();
    if (hasLongColumns_) FetchLongColumns();
    DoAfterFetch();
    return true;
}

void THstmt::FetchLongColumns() {
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        ColumnRec& column = *columns_[i];
        if (!column.IsBlob) continue;
        // A new row means a new value: without this reset FetchBlob would take the previous row's
        // stream contents for the current ones.
        column.BlobRead = false;
        // With deferral the cell reads as null until ColMemory or CellMemory fetches the value and
        // replaces the indicator with its length.
        if (blobDeferral_)
            column.Indicators.front() = SQL_NULL_DATA;
        else
            column.Indicators.front() =
                FetchBlob(static_cast<int>(i) + 1, 1, column.Stream.get(), column.CType);
    }
}

// Works column by column: finds the cells whose indicator shows a longer value than the buffer
// took, reads those again in full through GetBlob, then rebuilds the column's buffer with wider
// elements and binds it anew. Columns without a cut cell keep their buffer.
void THstmt::RecoverTruncatedCells() {
    // Keeps the loop within the buffers: at least one row, and no more than the row set holds.
    const int rows = static_cast<int>(std::min<SqlULen>(std::max<SqlULen>(rowsFetched_, 1), rowSetSize_));
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        ColumnRec& column = *columns_[i];
        if (!column.HoldsBytes()) continue;
        const std::size_t terminator = column.CType == SQL_C_CHAR ? 1 : 0;
        const SqlLen capacity = column.Room();
        std::vector<std::pair<int, std::string>> whole;
        for (int row = 1; row <= rows; ++row) {
            const SqlLen indicator = column.Indicators[static_cast<std::size_t>(row - 1)];
            // The indicator carries the full length even when the bytes were cut. Null is negative
            // and passes as fitting; SQL_NO_TOTAL is negative too, so it needs its own test to
            // count as cut.
            if (indicator <= capacity && indicator != SQL_NO_TOTAL) continue;
            // SQLGetData reads from the row the cursor stands on, so in a larger row set the
            // cursor is moved there first.
            if (rowSetSize_ > 1) {
                lastReturnCode_ =
                    SQLSetPos(handle_, static_cast<SQLSETPOSIROW>(row), SQL_POSITION, SQL_LOCK_NO_CHANGE);
                Check(lastReturnCode_);
            }
            TMemoryStream value;
            GetBlob(static_cast<int>(i) + 1, column.CType, &value);
            whole.emplace_back(row, std::string(static_cast<const char*>(value.GetMemory()),
                                                static_cast<std::size_t>(value.GetSize())));
        }
        if (whole.empty()) continue;
        std::size_t longest = 0;
        for (const auto& [row, value] : whole)
            longest = std::max(longest, value.size());
        // The column's elements widen to the longest value; rows already right keep their bytes.
        const std::size_t element = longest + terminator;
        // With elements of 21 bytes and a longest value of 30, the new elements take 31 bytes, so
        // row 3 moves from offset 42 to 62. Each row has to be copied on its own because the
        // spacing changes.
        std::vector<char> buffer(element * rowSetSize_, 0);
        for (unsigned row = 0; row < rowSetSize_; ++row)
            std::memcpy(&buffer[row * element], &column.Buffer[row * column.ElementSize], column.ElementSize);
        // The whole values go over the cut copies, and their indicators become the length without
        // the terminator.
        for (const auto& [row, value] : whole) {
            char* target = &buffer[static_cast<std::size_t>(row - 1) * element];
            std::memcpy(target, value.data(), value.size());
            if (terminator) target[value.size()] = 0;
            column.Indicators[static_cast<std::size_t>(row - 1)] = static_cast<SqlLen>(value.size());
        }
        column.Buffer = std::move(buffer);
        column.ElementSize = element;
        column.Size = element - terminator;
        // The generated row statements were bound to the old buffer's cells.
        ResetRowStatements();
        // Both the address and the element width have changed; without this the next fetch would
        // write through the old binding into released memory.
        lastReturnCode_ =
            SQLBindCol(handle_, static_cast<SQLUSMALLINT>(i + 1), column.CType, column.Buffer.data(),
                       static_cast<SQLLEN>(element), column.Indicators.data());
        Check(lastReturnCode_);
    }
}

bool THstmt::FetchBookmark(const std::vector<char>& bookmark) {
    Init();
    // The attribute set below keeps a pointer that the driver follows during the fetch, so the
    // bookmark is copied into a member that outlives this call's argument.
    fetchBookmark_ = bookmark;
    lastReturnCode_ =
        SQLSetStmtAttr(handle_, SQL_ATTR_FETCH_BOOKMARK_PTR, fetchBookmark_.data(), bookmarkLength_);
    Check(lastReturnCode_);
    return Fetch(SQL_FETCH_BOOKMARK, 0);
}

// Gives the bookmark of the first row in the row set: from the bound buffer when there is one,
// otherwise asked of the driver. The result is empty when the cursor has no bookmarks or the first
// row is not valid.
std::vector<char> THstmt::GetBookmark() {
    if (!(cursorAttributes_ & SQL_CA1_BOOKMARK) || !RowValid(1)) return {};
    std::vector<char> block(static_cast<std::size_t>(bookmarkLength_));
    if (bindBookmarks_ && bookmarks_.size() >= block.size()) {
        std::memcpy(block.data(), bookmarks_.data(), block.size());
        return block;
    }
    // A driver that refuses to position yields an empty bookmark, not an error.
    if (!SQL_SUCCEEDED(SQLSetPos(handle_, 1, SQL_POSITION, SQL_LOCK_NO_CHANGE))) return {};
    SQLLEN length = 0;
    lastReturnCode_ = SQLGetData(handle_, 0, SQL_C_VARBOOKMARK, block.data(), bookmarkLength_, &length);
    Check(lastReturnCode_);
    return block;
}

// Rows count from 1. One outside the row set is reported as SQL_ROW_NOROW, which RowValid then
// turns down like a missing row.
unsigned short THstmt::RowStatus(int row) const {
    if (row < 1 || row > static_cast<int>(rowStatus_.size())) return SQL_ROW_NOROW;
    return rowStatus_[static_cast<std::size_t>(row - 1)];
}

// Deleted rows, rows in error and empty places of a short row set fail this test, so no long data
// or bookmark is requested for them.
bool THstmt::RowValid(int row) const {
    const unsigned short status = RowStatus(row);
    return status == SQL_ROW_SUCCESS || status == SQL_ROW_UPDATED || status == SQL_ROW_ADDED ||
           status == SQL_ROW_SUCCESS_WITH_INFO;
}

// The pointer leads into rowFlags_ and is good until the columns are bound again; a row out of
// range gives null.
unsigned short* THstmt::RowFlags(int row) {
    if (row < 1 || row > static_cast<int>(rowFlags_.size())) return nullptr;
    return &rowFlags_[static_cast<std::size_t>(row - 1)];
}

// The low four bits hold the row's pending operation, which the row-set writers compare with
// rfInsert, rfUpdate and the like; the higher bits are masked off here.
unsigned short THstmt::RowFlag(int row) const {
    if (row < 1 || row > static_cast<int>(rowFlags_.size())) return 0;
    return rowFlags_[static_cast<std::size_t>(row - 1)] & 0x0F;
}

// Replaces the operation and keeps the higher bits: a word of 0x0031 given 0x0002 becomes 0x0032.
// A value with its low four bits empty just clears the operation, leaving 0x0030.
void THstmt::SetRowFlag(int row, unsigned short flags) {
    unsigned short* word = RowFlags(row);
    if (!word) return;
    if (flags & 0x0F)
        *word = static_cast<unsigned short>(flags | (*word & 0xFFF0));
    else
        *word &= 0xFFF0;
}

// ---- long data ----

SqlLen THstmt::GetBlob(int column, short cType, TMemoryStream* stream) {
    // The driver ends each piece of text with a terminator, so a text read asks for one byte more
    // than it stores.
    const SqlLen extra = cType == SQL_C_CHAR ? 1 : 0;
    std::vector<char> buffer(static_cast<std::size_t>(blobSize_) + 1);
    SQLLEN total = 0;
    SQLRETURN result = SQLGetData(handle_, static_cast<SQLUSMALLINT>(column), cType, buffer.data(),
                                  blobSize_ + extra, &total);
    lastReturnCode_ = result;
    Check(result);
    // Cleared after Check, so a first read that raises an error leaves the stream's earlier
    // content alone. A null value then leaves it empty.
    stream->Clear();
    if (total == SQL_NO_TOTAL)
        throw EODBCUsage("Unable to retrieve blob.  You may have to increase the BlobSize property.");
    if (total == SQL_NULL_DATA) return SQL_NULL_DATA;
    SqlLen written = std::min<SqlLen>(total, blobSize_);
    stream->WriteBuffer(buffer.data(), written);
    // The driver says, with every piece, how much is still to come.
    SQLLEN remaining = total - written;
    // With blobSize_ 1000 and a value of 2500 bytes, the first read stores 1000 and leaves 1500;
    // the loop stores 1000, then 500, and stops at zero remaining. Asking for no more than
    // remaining keeps the last request small.
    while (result == SQL_SUCCESS_WITH_INFO && remaining > 0) {
        SQLLEN left = 0;
        result = SQLGetData(handle_, static_cast<SQLUSMALLINT>(column), cType, buffer.data(),
                            std::min<SqlLen>(blobSize_, remaining) + extra, &left);
        lastReturnCode_ = result;
        if (!Succeeded(result)) break;
        const SqlLen piece = std::min<SqlLen>({left, blobSize_, remaining});
        stream->WriteBuffer(buffer.data(), piece);
        written += piece;
        remaining -= piece;
    }
    // SQL_NO_DATA in the loop means that the value ended there; other results still go through
    // Check.
    if (result != SQL_NO_DATA) Check(result);
    stream->SetPosition(0);
    // The length is the driver's first answer for the whole value, and callers store it as the
    // cell's indicator.
    return total;
}

SqlLen THstmt::FetchBlob(int column, int row, TMemoryStream* stream, short cType) {
    ColumnRec* record = Column(column);
    if (!record) return SQL_NULL_DATA;
    SqlLen length = record->Indicators[static_cast<std::size_t>(std::max(row, 1) - 1)];
    if (rowSetSize_ < 2) {
        if (!RowValid(1)) return SQL_NULL_DATA;
        // A value that SQLGetData has read to its end can't be read again from the same row, so
        // BlobRead lets one read through per row. Later calls return the indicator stored after
        // that read and leave the stream as it is.
        if (!record->BlobRead) {
            length = GetBlob(column, cType, stream);
            record->BlobRead = true;
        }
        return length;
    }
    // Without positioning, the other rows of a row set can't be reached, so just the length known
    // from the indicator is returned.
    if (!(cursorAttributes_ & SQL_CA1_POS_POSITION)) return length;
    lastReturnCode_ = SQLSetPos(handle_, static_cast<SQLSETPOSIROW>(row), SQL_POSITION, SQL_LOCK_NO_CHANGE);
    Check(lastReturnCode_);
    if (!RowValid(row)) return SQL_NULL_DATA;
    try {
        return GetBlob(column, cType, stream);
    } catch (EODBC& error) {
        // No data here means that the row's value was already read out; the stored length then
        // stands.
        if (error.GetReturnCode() != SQL_NO_DATA) throw;
        return length;
    }
}

// ---- cells ----

THstmt::ColumnRec* THstmt::Column(int column) const {
    if (column < 1 || column > static_cast<int>(columns_.size())) return nullptr;
    return columns_[static_cast<std::size_t>(column - 1)].get();
}

// The shared range test of the cell methods: null for a column or row that doesn't exist, with
// both counted from 1.
THstmt::ColumnRec* THstmt::CellInRange(int column, int row) const {
    ColumnRec* record = Column(column);
    return record && row >= 1 && row <= static_cast<int>(record->Indicators.size()) ? record : nullptr;
}

// Serves writers as well as readers, so a cell that is null still gives its address. Long columns
// and unbuffered ones have no buffer and give null.
void* THstmt::CellBuffer(int column, int row, std::size_t* capacity) const {
    ColumnRec* record = CellInRange(column, row);
    if (!record || record->Buffer.empty()) return nullptr;
    if (capacity) *capacity = record->ElementSize;
    return ArrayElement(record->Buffer.data(), row, record->ElementSize);
}

// Does no range test of its own; the column and row must be known to exist.
SqlLen& THstmt::Indicator(int column, int row) const {
    return Column(column)->Indicators[static_cast<std::size_t>(row - 1)];
}

// Decides for the typed readers whether there is a value to convert: null, long, unbuffered and
// out-of-range cells return null and leave buffer unset, and the readers then give zero or an
// empty value.
const THstmt::ColumnRec* THstmt::ValueCell(int column, int row, const void*& buffer) const {
    const ColumnRec* record = CellInRange(column, row);
    if (!record || record->IsBlob || record->Buffer.empty() ||
        record->Indicators[static_cast<std::size_t>(row - 1)] == SQL_NULL_DATA)
        return nullptr;
    buffer = ArrayElement(record->Buffer.data(), row, record->ElementSize);
    return record;
}

THstmt::TBoundCell THstmt::BoundCell(int column, int row) const {
    const ColumnRec* record = CellInRange(column, row);
    if (!record) return {};
    TBoundCell cell;
    cell.Indicator = record->Indicators[static_cast<std::size_t>(row - 1)];
    cell.CType = record->CType;
    cell.Precision = record->Size;
    // A long column still reports its indicator, type and precision, but leaves the buffer out.
    if (!record->IsBlob && !record->Buffer.empty()) {
        cell.Buffer = ArrayElement(record->Buffer.data(), row, record->ElementSize);
        cell.Capacity = record->ElementSize;
    }
    return cell;
}

short THstmt::ColType(int column) const {
    const ColumnRec* record = Column(column);
    return record ? record->CType : 0;
}

short THstmt::ColSqlType(int column) const {
    const ColumnRec* record = Column(column);
    return record ? record->SqlType : 0;
}

bool THstmt::ColIsBlob(int column) const {
    const ColumnRec* record = Column(column);
    return record && record->IsBlob;
}

SqlULen THstmt::ColPrecision(int column) const {
    const ColumnRec* record = Column(column);
    return record ? record->Size : 0;
}

short THstmt::ColScale(int column) const {
    const ColumnRec* record = Column(column);
    return record ? record->Digits : 0;
}

short THstmt::ColNullable(int column) const {
    const ColumnRec* record = Column(column);
    return record ? record->Nullable : SQL_NULLABLE_UNKNOWN;
}

void* THstmt::CellValue(int column, int row) {
    if (!CellInRange(column, row)) return nullptr;
    ColumnRec& record = *Column(column);
    // For a long column this may run a driver read; the pointer is into the column's stream.
    if (record.IsBlob) return CellMemory(column, row)->GetMemory();
    return CellBuffer(column, row);
}

SqlLen THstmt::CellSize(int column, int row) const {
    const ColumnRec* record = CellInRange(column, row);
    if (!record) return 0;
    const SqlLen indicator = record->Indicators[static_cast<std::size_t>(row - 1)];
    // The stream knows the size of a long value after it has been edited; negative indicators such
    // as null pass through unchanged.
    if (record->IsBlob && indicator >= 0) return static_cast<SqlLen>(record->Stream->GetSize());
    return indicator;
}

void THstmt::SetCellSize(int column, int row, SqlLen size) {
    if (!CellInRange(column, row)) return;
    ColumnRec& record = *Column(column);
    Indicator(column, row) = size;
    if (record.IsBlob && size >= 0) record.Stream->SetSize(size);
}

bool THstmt::CellNull(int column, int row) const {
    const ColumnRec* record = CellInRange(column, row);
    return record && record->Indicators[static_cast<std::size_t>(row - 1)] == SQL_NULL_DATA;
}

// Acts on true alone. A null is lifted by writing a value, since the setters store a length over
// the mark.
void THstmt::SetColNull(int column, bool value) {
    if (value && CellInRange(column, 1)) Indicator(column, 1) = SQL_NULL_DATA;
}

// An ignored column is left out of the generated INSERT and UPDATE lists, and the driver's
// positioned operations skip it too.
void THstmt::SetColIgnore(int column, bool value) {
    if (value && CellInRange(column, 1)) Indicator(column, 1) = SQL_COLUMN_IGNORE;
}

bool THstmt::CellIgnore(int column, int row) const {
    return CellInRange(column, row) && Indicator(column, row) == SQL_COLUMN_IGNORE;
}

void THstmt::SetColPrimary(int column, bool value) {
    if (ColumnRec* record = Column(column)) record->Primary = value;
}

bool THstmt::ColPrimary(int column) const {
    const ColumnRec* record = Column(column);
    return record && record->Primary;
}

TMemoryStream* THstmt::ColMemory(int column) {
    ColumnRec* record = Column(column);
    if (!record || !record->IsBlob) return nullptr;
    // Deferred data is read now; otherwise the fetch has already filled the stream.
    if (blobDeferral_) record->Indicators.front() = FetchBlob(column, 1, record->Stream.get(), record->CType);
    return record->Stream.get();
}

// A column has one stream for the whole row set, so reading another row's cell replaces what an
// earlier returned pointer shows.
TMemoryStream* THstmt::CellMemory(int column, int row) {
    if (!CellInRange(column, row) || !Column(column)->IsBlob) return nullptr;
    ColumnRec& record = *Column(column);
    Indicator(column, row) = FetchBlob(column, row, record.Stream.get(), record.CType);
    return record.Stream.get();
}

std::string THstmt::CellString(int column, int row) {
    const void* buffer = nullptr;
    if (const ColumnRec* record = ValueCell(column, row, buffer))
        return ValueToText(buffer, record->CType, stringTrimming_, record->ElementSize);
    const ColumnRec* record = CellInRange(column, row);
    return record && record->IsBlob ? StreamToText(CellMemory(column, row)) : std::string();
}

double THstmt::CellDouble(int column, int row) const {
    const void* buffer = nullptr;
    const ColumnRec* record = ValueCell(column, row, buffer);
    return record ? ValueToDouble(buffer, record->CType, record->ElementSize) : 0;
}

int THstmt::CellInteger(int column, int row) const {
    const void* buffer = nullptr;
    const ColumnRec* record = ValueCell(column, row, buffer);
    return record ? ValueToInteger(buffer, record->CType, record->ElementSize) : 0;
}

std::int64_t THstmt::CellInt64(int column, int row) const {
    const void* buffer = nullptr;
    const ColumnRec* record = ValueCell(column, row, buffer);
    return record ? ValueToInt64(buffer, record->CType, record->ElementSize) : 0;
}

TTimestampRec THstmt::CellTimestamp(int column, int row) const {
    const void* buffer = nullptr;
    const ColumnRec* record = ValueCell(column, row, buffer);
    return record ? ValueToTimestamp(buffer, record->CType) : ClearTimestamp();
}

void THstmt::SetTextCell(int column, int row, const std::string& text) {
    std::size_t capacity = 0;
    void* buffer = CellBuffer(column, row, &capacity);
    if (!buffer) return;
    const ColumnRec& record = *Column(column);
    // Parsed into a copy first: a value that does not fit or does not parse changes nothing.
    std::vector<char> parsed(capacity, 0);
    // A failed conversion has two causes: for text and bytes the value is too long for the cell,
    // for other types the text doesn't parse.
    if (!TextToValue(text, parsed.data(), record.CType, stringTrimming_, capacity)) {
        const std::string name = colNames_[static_cast<std::size_t>(column - 1)];
        if (record.HoldsBytes()) throw ValueTooLong(name, record.Room());
        throw EConvertError("'" + ErrorTextHead(text) + "' is not a valid value for column " + name + ".");
    }
    std::memcpy(buffer, parsed.data(), capacity);
    // The indicator has to match the new content: "abc" in a text cell gives 3, while a double
    // gives its fixed width of 8.
    if (record.CType == SQL_C_CHAR)
        Indicator(column, row) = static_cast<SqlLen>(strnlen(static_cast<const char*>(buffer), capacity));
    else if (record.CType == SQL_C_BINARY)
        Indicator(column, row) = static_cast<SqlLen>(TrimString(text, stringTrimming_).size());
    else
        Indicator(column, row) = SqlCTypeSize(record.CType);
}

void THstmt::SetCellString(int column, int row, const std::string& value) {
    if (!CellInRange(column, row)) return;
    ColumnRec& record = *Column(column);
    if (record.IsBlob) {
        const std::string trimmed = TrimString(value, stringTrimming_);
        // Room for the terminator is made first: "hello" takes 6 bytes while it is written, and
        // the stream is cut back to 5 afterwards.
        record.Stream->SetSize(static_cast<std::int64_t>(trimmed.size()) + 1);
        Indicator(column, row) = static_cast<SqlLen>(trimmed.size());
        TextToValue(trimmed, record.Stream->GetMemory(), record.CType, stTrimNone);
        // The stream holds the value; the terminator is only there for readers of the memory.
        record.Stream->SetSize(static_cast<std::int64_t>(trimmed.size()));
    } else {
        SetTextCell(column, row, value);
    }
    // The test looks at the value as passed, so a text of blanks isn't turned into null even if
    // trimming empties it. It comes last because the writes above set a length.
    if (value.empty() && (emptyStringToNull_ == enAlways ||
                          (emptyStringToNull_ == enIfNullable && record.Nullable == SQL_NULLABLE)))
        Indicator(column, row) = SQL_NULL_DATA;
}

// Numbers go through their text form, so that every setter shares SetTextCell's conversion, error
// and indicator handling.
void THstmt::SetCellDouble(int column, int row, double value) {
    SetTextCell(column, row, RealToText(value));
}

void THstmt::SetColSmallint(int column, short value) {
    SetTextCell(column, 1, IntToStr(value));
}

void THstmt::SetColWord(int column, unsigned short value) {
    SetTextCell(column, 1, IntToStr(value));
}

void THstmt::SetCellInteger(int column, int row, int value) {
    SetTextCell(column, row, IntToStr(value));
}

void THstmt::SetCellInt64(int column, int row, std::int64_t value) {
    SetTextCell(column, row, IntToStr(value));
}

void THstmt::SetCellTimestamp(int column, int row, const TTimestampRec& value) {
    // The text has to have the shape the cell's type parses: a date alone, a time alone, or the
    // full timestamp for everything else.
    switch (ColType(column)) {
    case SQL_C_TYPE_DATE:
        SetTextCell(column, row, DateRecToText(TimestampToDate(value)));
        break;
    case SQL_C_TYPE_TIME:
        SetTextCell(column, row, TimeRecToText(TimestampToTime(value)));
        break;
    default:
        SetTextCell(column, row, TimestampToText(value));
        break;
    }
}

void THstmt::SetColMemory(int column, TStream* stream) {
    ColumnRec* record = Column(column);
    if (!record || !record->IsBlob) return;
    record->Stream->Clear();
    record->Stream->LoadFromStream(stream);
    // The indicator follows the stream, so a null mark is gone once data is loaded.
    record->Indicators.front() = static_cast<SqlLen>(record->Stream->GetSize());
}
