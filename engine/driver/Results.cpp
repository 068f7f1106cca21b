// Result columns and fetching: descriptions fixed at prepare time, bound columns filled row- or
// column-wise for a whole rowset, bookmarks (column 0: the row's number in the static cursor, 4 bytes),
// SQLGetData in pieces, and positioning inside the rowset.

#include "engine/core/ColumnRead.h"
#include "engine/driver/Buffers.h"
#include "engine/driver/Conversions.h"
#include "engine/driver/Operations.h"
#include "engine/driver/Writers.h"

#include <algorithm>
#include <cstring>

namespace vemra::driver {
namespace {

constexpr SQLLEN bookmarkLength = sizeof(SQLUINTEGER);

const std::vector<vemra::ColumnInfo>& Columns(const StatementHandle& statement) {
    if (const auto* columns = ResultColumns(statement)) return *columns;
    throw DriverError("HY010", "Function sequence error: no statement prepared");
}

const vemra::ColumnInfo& Column(const StatementHandle& statement, SQLUSMALLINT number) {
    const auto& columns = Columns(statement);
    if (number < 1 || number > columns.size()) throw DriverError("07009", "Invalid descriptor index");
    return columns[number - 1];
}

[[noreturn]] void NoCursor() {
    throw DriverError("24000", "Invalid cursor state: no cursor is open");
}

// The refusal is out of line, so that the check, which every fetch and SQLGetData makes, is inlined.
Cursor& OpenedCursor(StatementHandle& statement) {
    if (!statement.cursor) NoCursor();
    return *statement.cursor;
}

SQLSMALLINT ColumnSqlType(const vemra::ColumnInfo& column) {
    return SqlTypeCode(column.type);
}

// The type an application sees: ODBC 2 applications know dates and times by their old codes.
SQLSMALLINT ReportedType(const StatementHandle& statement, SQLSMALLINT type) {
    if (statement.connection->environment->odbcVersion != SQL_OV_ODBC2) return type;
    switch (type) {
    case SQL_TYPE_DATE:
        return SQL_DATE;
    case SQL_TYPE_TIME:
        return SQL_TIME;
    case SQL_TYPE_TIMESTAMP:
        return SQL_TIMESTAMP;
    default:
        return type;
    }
}

template <class T> T* RowElement(const StatementHandle& statement, T* base, size_t row, SQLLEN elementSize) {
    return ArrayElement(base, row, elementSize, statement.rowBindType, statement.rowBindOffset);
}

Datum BookmarkValue(const Cursor& cursor, size_t row) {
    Datum bookmark;
    bookmark.kind = vemra::Value::Integer;
    bookmark.integer = cursor.RowsetStart() + static_cast<std::int64_t>(row);
    return bookmark;
}

// Writes the bookmark of a row (its number, 4 bytes) into a column 0 buffer of any bookmark type.
PutOutcome PutBookmark(const Cursor& cursor, size_t row, SQLSMALLINT cType, SQLPOINTER target,
                       SQLLEN capacity, SQLLEN* indicator, size_t* offset) {
    const auto number = static_cast<SQLUINTEGER>(cursor.RowsetStart() + static_cast<std::int64_t>(row));
    if (cType == SQL_C_VARBOOKMARK || cType == SQL_C_BINARY) {
        if (offset && *offset > 0) return putNoMoreData;
        if (indicator) *indicator = bookmarkLength;
        if (target && capacity < bookmarkLength) throw DriverError("22003", "Bookmark buffer too small");
        if (target) std::memcpy(target, &number, sizeof number);
        if (offset) *offset = 1;
        return putDone;
    }
    return PutValue(BookmarkValue(cursor, row), SQL_INTEGER, cType, target, capacity, indicator, offset);
}

// What a column bound as a C type the driver does not know gets, as PutValue answers it.
PutOutcome RefuseCType(const Datum&, SQLPOINTER, SQLLEN, SQLLEN*, size_t*) {
    throw DriverError("HY003", "Program type out of range");
}

// The common C type when a column of `category` holds values of that type's own kind: a character
// buffer for text, SQL_C_SLONG for whole numbers, and so on.
CommonWrite DirectStore(CommonWrite common, vemra::Category category) {
    using vemra::Category;
    switch (common) {
    case CommonWrite::character:
        return category == Category::Text ? common : CommonWrite::none;
    case CommonWrite::slong:
        return category == Category::Integer || category == Category::Boolean ? common : CommonWrite::none;
    case CommonWrite::dbl:
        return category == Category::Double ? common : CommonWrite::none;
    case CommonWrite::date:
        return category == Category::Date ? common : CommonWrite::none;
    case CommonWrite::time:
        return category == Category::Time ? common : CommonWrite::none;
    case CommonWrite::none:
        break;
    }
    return CommonWrite::none;
}

// Works out the fills of the bound columns for the cursor's columns and the bindings of the moment; out
// of line, so that the fill of every row keeps its registers for the columns. They are what the columns'
// SQL types and categories and the bindings make them: the executions of a statement share them.
[[gnu::noinline]] void MakeColumnFills(StatementHandle& statement) {
    const Cursor& cursor = *statement.cursor;
    const auto& columns = cursor.Columns();
    statement.fills.clear();
    statement.bookmarkFill.reset();
    for (size_t number = 0; number < statement.columns.size() && number <= columns.size(); ++number) {
        const Binding& binding = statement.columns[number];
        if (!binding.data && !binding.lengthOrIndicator) continue;
        if (number == 0) {
            // A bookmark's elements are as long as its buffer, whatever its type.
            statement.bookmarkFill = StatementHandle::ColumnFill{0,
                                                                 SQL_INTEGER,
                                                                 binding.bufferLength,
                                                                 nullptr,
                                                                 CommonWrite::none,
                                                                 CommonWrite::none,
                                                                 vemra::Category::Unknown,
                                                                 binding};
            continue;
        }
        const size_t column = number - 1;
        const SQLSMALLINT sqlType = ColumnSqlType(columns[column]);
        const SQLSMALLINT cType = binding.cType == SQL_C_DEFAULT ? DefaultCType(sqlType) : binding.cType;
        CommonWrite common = CommonWrite::none;
        const Writer write = WriterFor(cType, &common);
        const vemra::Category category = cursor.Categories()[column];
        statement.fills.push_back({column, sqlType, ElementSize(cType, binding.bufferLength),
                                   write ? write : RefuseCType, common, DirectStore(common, category),
                                   category, binding});
    }
    statement.fillsColumns = cursor.ColumnsSerial();
    statement.fillsBindings = statement.bindingsVersion;
}

// Whether the bound columns' fills are those of the cursor's columns and the bindings of the moment.
bool FillsMade(StatementHandle& statement) {
    if (statement.fillsColumns != statement.cursor->ColumnsSerial() ||
        statement.fillsBindings != statement.bindingsVersion)
        MakeColumnFills(statement);
    return !statement.fills.empty() || statement.bookmarkFill;
}

// Writes a bound column's value, read by the engine or held in a cell, into its buffer.
template <class Held>
[[gnu::always_inline]] inline PutOutcome WriteHeld(const StatementHandle::ColumnFill& fill, const Held& value,
                                                   char* target, SQLLEN* indicator) {
    // NULL takes the general way, with its indicator checks.
    return value.kind != vemra::Value::Null
               ? WriteBound(fill.common, fill.write, value, target, fill.binding.bufferLength, indicator)
               : PutValue(AsDatum(value), fill.sqlType, fill.binding.cType, target, fill.binding.bufferLength,
                          indicator, nullptr);
}

// A bound column's value where the fill finds it: in SQLite's current row, or in a cell the cursor
// holds. Each says whether the value is of the kind its column's category makes (what a direct store
// takes) and reads it as that kind; `Held` is the value as the general writers take it.
struct EngineValue {
    sqlite3_value* value;
    int type;
    vemra::Category category;

    bool IsText() const { return type != SQLITE_NULL; } // a text column's value: SQLite's text of it
    bool IsWhole() const { return type == SQLITE_INTEGER; }
    bool IsNumber() const { return type == SQLITE_INTEGER || type == SQLITE_FLOAT; }
    bool IsDate() const { return IsNumber(); } // a day whatever its storage class
    bool IsTime() const { return IsNumber(); }
    std::string_view Bytes() const {
        const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
        return {text, static_cast<size_t>(sqlite3_value_bytes(value))};
    }
    std::int64_t Whole() const { return sqlite3_value_int64(value); }
    double Number() const { return sqlite3_value_double(value); }
    double Days() const { // a date's day, as the engine reads it
        return type == SQLITE_INTEGER ? static_cast<double>(sqlite3_value_int64(value))
                                      : vemra::FloorOf(sqlite3_value_double(value));
    }
    Datum Held() const {
        Datum datum;
        vemra::ReadSqliteValue(value, type, category, datum);
        return datum;
    }
};

struct CellValue {
    const Cursor::Cell& cell;

    bool IsText() const { return cell.kind == vemra::Value::Text; }
    bool IsWhole() const { return cell.kind == vemra::Value::Integer; }
    bool IsNumber() const { return cell.kind == vemra::Value::Double; }
    bool IsDate() const { return cell.kind == vemra::Value::Date; }
    bool IsTime() const { return cell.kind == vemra::Value::Time; }
    std::string_view Bytes() const { return HeldBytes(cell); }
    std::int64_t Whole() const { return cell.integer; }
    double Number() const { return cell.number; }
    double Days() const { return cell.number; } // read as the whole day already
    const Cursor::Cell& Held() const { return cell; }
};

// Writes a bound column's value into its buffer. A common C type bound to a column whose value is of
// the column's own kind (nearly every value) is stored from the value as its writer would store the
// engine's reading of it, with no datum between; the rest, NULL included, is written as any value.
template <class Source>
[[gnu::always_inline]] inline PutOutcome StoreColumn(const StatementHandle::ColumnFill& fill,
                                                     const Source& value, char* target, SQLLEN* indicator) {
    switch (fill.direct) {
    case CommonWrite::character:
        if (value.IsText())
            return detail::PutBytes<1>(value.Bytes(), target, fill.binding.bufferLength, indicator, nullptr);
        break;
    case CommonWrite::slong:
        if (value.IsWhole()) return detail::StoreWhole<SQLINTEGER>(value.Whole(), false, target, indicator);
        break;
    case CommonWrite::dbl:
        if (value.IsNumber()) return detail::StoreDouble(value.Number(), target, indicator);
        break;
    case CommonWrite::date:
        if (value.IsDate()) return detail::StoreDate(value.Days(), target, indicator);
        break;
    case CommonWrite::time:
        if (value.IsTime())
            return detail::StoreTime(vemra::MillisecondOfDay(value.Number()), target, indicator);
        break;
    case CommonWrite::none:
        break;
    }
    return WriteHeld(fill, value.Held(), target, indicator);
}

// Fills the bound columns of one row of the rowset by `write(fill, target, indicator)`, which writes a
// fill's column; the row's status follows from the outcomes.
template <class Write>
[[gnu::always_inline]] inline SQLUSMALLINT FillColumns(StatementHandle& statement, size_t row,
                                                       SQLRETURN& result, Write&& write) {
    Cursor& cursor = *statement.cursor;
    SQLUSMALLINT status = SQL_ROW_SUCCESS;
    // The first row without a bind offset goes where the buffers were bound.
    const bool moved = row != 0 || statement.rowBindOffset;
    // One bound column written by `put(target, indicator)`, its outcome reported.
    auto fill = [&](const StatementHandle::ColumnFill& fill, auto&& put) __attribute__((always_inline)) {
        const Binding& binding = fill.binding;
        try {
            auto* target = static_cast<char*>(binding.data);
            SQLLEN* indicator = binding.lengthOrIndicator;
            if (moved) {
                target = RowElement(statement, target, row, fill.elementSize);
                indicator = RowElement(statement, indicator, row, sizeof(SQLLEN));
            }
            const PutOutcome outcome = put(target, indicator);
            if (outcome == putDone) return;
            if (outcome == putTruncated) {
                statement.diagnostics.Add(originDriver, "01004", 0, "String data, right truncated");
                status = SQL_ROW_SUCCESS_WITH_INFO;
            } else if (outcome == putFraction) {
                statement.diagnostics.Add(originDriver, "01S07", 0, "Fractional truncation");
                status = SQL_ROW_SUCCESS_WITH_INFO;
            }
        } catch (const DriverError& error) {
            if (cursor.RowsetCount() == 1 && statement.rowArraySize <= 1) throw;
            statement.diagnostics.Add(originDriver, error.SqlState(), 0, error.what());
            status = SQL_ROW_ERROR;
        }
    };
    if (statement.bookmarkFill) {
        const Binding& binding = statement.bookmarkFill->binding;
        fill(*statement.bookmarkFill, [&](char* target, SQLLEN* indicator) {
            return PutBookmark(cursor, row, binding.cType, target, binding.bufferLength, indicator, nullptr);
        });
    }
    for (const auto& column : statement.fills)
        fill(column, [&](char* target, SQLLEN* indicator) { return write(column, target, indicator); });
    if (status != SQL_ROW_SUCCESS) result = SQL_SUCCESS_WITH_INFO;
    return status;
}

// Fills the bound columns of one row of the rowset. The engine's current row is written from SQLite,
// each bound column read where it lies, only those and once; a row the cursor holds from its cells.
SQLUSMALLINT FillRow(StatementHandle& statement, size_t row, SQLRETURN& result) {
    if (!FillsMade(statement)) return SQL_ROW_SUCCESS; // SQLGetData users bind nothing
    const Cursor& cursor = *statement.cursor;
    if (cursor.InEngine(row)) {
        sqlite3_stmt* engineRow = cursor.EngineRow();
        return FillColumns(
            statement, row, result,
            [engineRow](const StatementHandle::ColumnFill& fill, char* target, SQLLEN* indicator) {
                sqlite3_value* value = sqlite3_column_value(engineRow, static_cast<int>(fill.column));
                return StoreColumn(fill, EngineValue{value, sqlite3_value_type(value), fill.category}, target,
                                   indicator);
            });
    }
    const Cursor::Cell* cells = cursor.CellsOfRowset(row);
    return FillColumns(statement, row, result,
                       [cells](const StatementHandle::ColumnFill& fill, char* target, SQLLEN* indicator) {
                           return StoreColumn(fill, CellValue{cells[fill.column]}, target, indicator);
                       });
}

// A column of a row of the rowset for SQLGetData: the engine's current row is read where it lies, that
// column only.
Datum GotValue(const Cursor& cursor, size_t row, size_t column) {
    if (!cursor.InEngine(row)) return cursor.At(row, column);
    Datum value;
    vemra::ReadSqliteColumn(cursor.EngineRow(), static_cast<int>(column), cursor.Categories()[column], value);
    return value;
}

// SQLGetData's writing of a value from *offset on: the common C types (`common`, of the C type with
// SQL_C_DEFAULT resolved) as bound columns write them, a fixed-size value once; the rest as PutValue
// hands them out.
PutOutcome PutGotValue(const Datum& value, CommonWrite common, SQLSMALLINT sqlType, SQLSMALLINT cType,
                       SQLPOINTER target, SQLLEN capacity, SQLLEN* indicator, size_t& offset) {
    if (value.kind != vemra::Value::Null) {
        if (common == CommonWrite::character)
            return detail::WriteBytes<1>(value, target, capacity, indicator, &offset);
        if (common != CommonWrite::none) {
            if (offset > 0) return putNoMoreData;
            offset = 1;
            return WriteBound(common, nullptr, value, target, capacity, indicator); // no writer needed
        }
    }
    return PutValue(value, sqlType, cType, target, capacity, indicator, &offset);
}

// Moves the cursor and fills the rowset: the common part of SQLFetch, SQLFetchScroll and SQLExtendedFetch.
SQLRETURN FetchRowset(StatementHandle& statement, SQLSMALLINT orientation, SQLLEN offset, SQLULEN rowsetSize,
                      SQLULEN* rowsFetched, SQLUSMALLINT* rowStatus) {
    if (statement.needData) throw DriverError("HY010", "Function sequence error: data at execution pending");
    Cursor& cursor = OpenedCursor(statement);
    if (!cursor.Scrollable() && orientation != SQL_FETCH_NEXT)
        throw DriverError("HY106", "Fetch type out of range: the cursor is forward-only");
    if (orientation == SQL_FETCH_BOOKMARK && statement.useBookmarks == SQL_UB_OFF)
        throw DriverError("HY106", "Fetch type out of range: bookmarks are off");
    statement.ResetGetData();
    statement.getDataRow = 0;
    bool cut = false;
    const auto outcome = cursor.Fetch(orientation, offset, rowsetSize, &cut);
    const size_t count = outcome == Cursor::fetchedRows ? cursor.RowsetCount() : 0;
    if (rowsFetched) *rowsFetched = count;
    SQLRETURN result = SQL_SUCCESS;
    for (size_t row = 0; row < rowsetSize; ++row) {
        const SQLUSMALLINT status = row < count ? FillRow(statement, row, result) : SQL_ROW_NOROW;
        if (rowStatus) rowStatus[row] = status;
    }
    if (outcome == Cursor::noData) return SQL_NO_DATA;
    if (cut) {
        statement.diagnostics.Add(originDriver, "01S06", 0,
                                  "Attempt to fetch before the result set returned the first rowset");
        result = SQL_SUCCESS_WITH_INFO;
    }
    return result;
}

} // namespace

const std::vector<vemra::ColumnInfo>* ResultColumns(const StatementHandle& statement) {
    if (statement.cursor) return &statement.cursor->Columns();
    if (statement.prepared) return &statement.prepared->Columns();
    return nullptr;
}

void OpenCursor(StatementHandle& statement) {
    const bool scrollable = statement.cursorType != SQL_CURSOR_FORWARD_ONLY;
    if (statement.spareCursor) {
        statement.spareCursor->Restart(*statement.prepared, scrollable, statement.maxRows);
        statement.cursor = std::move(statement.spareCursor);
    } else {
        statement.cursor = std::make_unique<Cursor>(*statement.prepared, scrollable, statement.maxRows);
    }
    statement.getDataRow = 0;
    statement.ResetGetData();
}

SQLRETURN NumResultCols(StatementHandle& statement, SQLSMALLINT* count) {
    const auto* columns = ResultColumns(statement);
    if (!columns) throw DriverError("HY010", "Function sequence error: no statement prepared");
    if (count) *count = static_cast<SQLSMALLINT>(columns->size());
    return SQL_SUCCESS;
}

SQLRETURN DescribeCol(StatementHandle& statement, SQLUSMALLINT number, const TextOut& name, SQLSMALLINT* type,
                      SQLULEN* size, SQLSMALLINT* digits, SQLSMALLINT* nullable) {
    if (number == 0) {
        if (statement.useBookmarks == SQL_UB_OFF) throw DriverError("07009", "Invalid descriptor index");
        PutText("", name);
        if (type) *type = statement.useBookmarks == SQL_UB_VARIABLE ? SQL_BINARY : SQL_INTEGER;
        if (size) *size = bookmarkLength;
        if (digits) *digits = 0;
        if (nullable) *nullable = SQL_NO_NULLS;
        return SQL_SUCCESS;
    }
    const vemra::ColumnInfo& column = Column(statement, number);
    const bool cut = PutText(column.name, name);
    if (type) *type = ReportedType(statement, ColumnSqlType(column));
    if (size) *size = ColumnSize(column);
    if (digits) *digits = DecimalDigits(column);
    if (nullable) *nullable = column.nullable ? SQL_NULLABLE : SQL_NO_NULLS;
    if (cut) {
        statement.diagnostics.AddWarning("01004", "String data, right truncated");
        return SQL_SUCCESS_WITH_INFO;
    }
    return SQL_SUCCESS;
}

SQLRETURN ColAttribute(StatementHandle& statement, SQLUSMALLINT number, SQLUSMALLINT field,
                       const TextOut& text, SQLLEN* numeric) {
    const auto& columns = Columns(statement);
    auto answerText = [&](const std::string& value) {
        if (PutText(value, text)) {
            statement.diagnostics.AddWarning("01004", "String data, right truncated");
            return SQL_SUCCESS_WITH_INFO;
        }
        return SQL_SUCCESS;
    };
    auto answerNumber = [&](SQLLEN value) {
        if (numeric) *numeric = value;
        return SQL_SUCCESS;
    };
    if (field == SQL_DESC_COUNT || field == SQL_COLUMN_COUNT)
        return answerNumber(static_cast<SQLLEN>(columns.size()));
    if (number == 0) {
        if (statement.useBookmarks == SQL_UB_OFF) throw DriverError("07009", "Invalid descriptor index");
        const bool variable = statement.useBookmarks == SQL_UB_VARIABLE;
        switch (field) {
        case SQL_DESC_TYPE:
        case SQL_DESC_CONCISE_TYPE:
            return answerNumber(variable ? SQL_BINARY : SQL_INTEGER);
        case SQL_DESC_OCTET_LENGTH:
        case SQL_DESC_LENGTH:
        case SQL_COLUMN_LENGTH:
        case SQL_DESC_DISPLAY_SIZE:
            return answerNumber(bookmarkLength);
        case SQL_DESC_NULLABLE:
            return answerNumber(SQL_NO_NULLS);
        case SQL_DESC_UPDATABLE:
            return answerNumber(SQL_ATTR_READONLY);
        case SQL_DESC_UNSIGNED:
            return answerNumber(SQL_TRUE);
        case SQL_DESC_NAME:
        case SQL_DESC_LABEL:
        case SQL_DESC_BASE_COLUMN_NAME:
        case SQL_DESC_BASE_TABLE_NAME:
        case SQL_DESC_TABLE_NAME:
        case SQL_DESC_SCHEMA_NAME:
        case SQL_DESC_CATALOG_NAME:
        case SQL_DESC_TYPE_NAME:
            return answerText("");
        default:
            return answerNumber(0);
        }
    }
    const vemra::ColumnInfo& column = Column(statement, number);
    const SQLSMALLINT sqlType = ColumnSqlType(column);
    const bool character = sqlType == SQL_CHAR || sqlType == SQL_VARCHAR || sqlType == SQL_LONGVARCHAR;
    const bool numericType = sqlType == SQL_NUMERIC || sqlType == SQL_INTEGER || sqlType == SQL_DOUBLE ||
                             sqlType == SQL_SMALLINT || sqlType == SQL_DECIMAL;
    switch (field) {
    case SQL_DESC_NAME:
    case SQL_COLUMN_NAME:
        return answerText(column.name);
    case SQL_DESC_LABEL:
        return answerText(column.label.empty() ? column.name : column.label);
    case SQL_DESC_BASE_COLUMN_NAME:
        return answerText(column.baseColumn);
    case SQL_DESC_BASE_TABLE_NAME:
    case SQL_DESC_TABLE_NAME:
        return answerText(column.baseTable);
    case SQL_DESC_SCHEMA_NAME:
        return answerText(column.baseOwner);
    case SQL_DESC_CATALOG_NAME:
        return answerText("");
    case SQL_DESC_TYPE_NAME:
    case SQL_DESC_LOCAL_TYPE_NAME:
        return answerText(column.typeName);
    case SQL_DESC_LITERAL_PREFIX:
    case SQL_DESC_LITERAL_SUFFIX:
        return answerText(character ? "'" : "");
    case SQL_DESC_UNNAMED:
        return answerNumber(column.name.empty() ? SQL_UNNAMED : SQL_NAMED);
    case SQL_DESC_TYPE:
        // The verbose type of dates and times is SQL_DATETIME; the concise one says which.
        if (sqlType == SQL_TYPE_DATE || sqlType == SQL_TYPE_TIME || sqlType == SQL_TYPE_TIMESTAMP)
            return answerNumber(SQL_DATETIME);
        return answerNumber(sqlType);
    case SQL_DESC_CONCISE_TYPE:
        return answerNumber(ReportedType(statement, sqlType));
    case SQL_DESC_DATETIME_INTERVAL_CODE:
        if (sqlType == SQL_TYPE_DATE) return answerNumber(SQL_CODE_DATE);
        if (sqlType == SQL_TYPE_TIME) return answerNumber(SQL_CODE_TIME);
        if (sqlType == SQL_TYPE_TIMESTAMP) return answerNumber(SQL_CODE_TIMESTAMP);
        return answerNumber(0);
    case SQL_DESC_LENGTH:
    case SQL_COLUMN_LENGTH:
        return answerNumber(static_cast<SQLLEN>(ColumnSize(column)));
    case SQL_DESC_OCTET_LENGTH:
        return answerNumber(OctetLength(column));
    case SQL_DESC_DISPLAY_SIZE:
        return answerNumber(DisplaySize(column));
    case SQL_DESC_PRECISION:
    case SQL_COLUMN_PRECISION:
        if (sqlType == SQL_TYPE_TIMESTAMP || sqlType == SQL_TYPE_TIME)
            return answerNumber(DecimalDigits(column));
        return answerNumber(static_cast<SQLLEN>(ColumnSize(column)));
    case SQL_DESC_SCALE:
    case SQL_COLUMN_SCALE:
        return answerNumber(DecimalDigits(column));
    case SQL_DESC_NUM_PREC_RADIX:
        return answerNumber(numericType ? 10 : 0);
    case SQL_DESC_NULLABLE:
    case SQL_COLUMN_NULLABLE:
        return answerNumber(column.nullable ? SQL_NULLABLE : SQL_NO_NULLS);
    case SQL_DESC_UPDATABLE:
        return answerNumber(column.updatable ? SQL_ATTR_WRITE : SQL_ATTR_READONLY);
    case SQL_DESC_UNSIGNED:
        return answerNumber(numericType ? SQL_FALSE : SQL_TRUE);
    case SQL_DESC_AUTO_UNIQUE_VALUE:
        return answerNumber(SQL_FALSE);
    case SQL_DESC_CASE_SENSITIVE:
        return answerNumber(SQL_FALSE); // text compares without case
    case SQL_DESC_SEARCHABLE:
        return answerNumber(sqlType == SQL_LONGVARCHAR || sqlType == SQL_LONGVARBINARY ? SQL_PRED_CHAR
                                                                                       : SQL_PRED_SEARCHABLE);
    case SQL_DESC_FIXED_PREC_SCALE:
        return answerNumber(SQL_FALSE);
    default:
        throw DriverError("HY091", "Invalid descriptor field identifier");
    }
}

SQLRETURN BindCol(StatementHandle& statement, SQLUSMALLINT number, SQLSMALLINT cType, SQLPOINTER data,
                  SQLLEN bufferLength, SQLLEN* indicator) {
    if (number == 0 && statement.useBookmarks == SQL_UB_OFF)
        throw DriverError("07009", "Invalid descriptor index: bookmarks are off");
    if (bufferLength < 0) throw DriverError("HY090", "Invalid string or buffer length");
    if (data && !IsKnownCType(cType) && cType != SQL_C_VARBOOKMARK)
        throw DriverError("HY003", "Program type out of range");
    if (statement.columns.size() <= number) statement.columns.resize(number + 1);
    Binding& binding = statement.columns[number];
    binding.cType = cType;
    binding.data = data;
    binding.bufferLength = bufferLength;
    binding.lengthOrIndicator = indicator;
    ++statement.bindingsVersion;
    return SQL_SUCCESS;
}

SQLRETURN FetchScroll(StatementHandle& statement, SQLSMALLINT orientation, SQLLEN offset) {
    if (orientation == SQL_FETCH_BOOKMARK) {
        if (!statement.fetchBookmark) throw DriverError("HY111", "Invalid bookmark value: no bookmark given");
        SQLUINTEGER bookmark = 0;
        std::memcpy(&bookmark, statement.fetchBookmark, sizeof bookmark);
        offset += static_cast<SQLLEN>(bookmark);
    }
    return FetchRowset(statement, orientation, offset, statement.rowArraySize, statement.rowsFetched,
                       statement.rowStatus);
}

SQLRETURN ExtendedFetch(StatementHandle& statement, SQLUSMALLINT orientation, SQLLEN offset,
                        SQLULEN* rowCount, SQLUSMALLINT* rowStatus) {
    // SQLExtendedFetch passes the bookmark itself as the offset.
    return FetchRowset(statement, static_cast<SQLSMALLINT>(orientation), offset, statement.rowsetSize,
                       rowCount, rowStatus);
}

SQLRETURN GetData(StatementHandle& statement, SQLUSMALLINT number, SQLSMALLINT cType, SQLPOINTER target,
                  SQLLEN capacity, SQLLEN* indicator) {
    Cursor& cursor = OpenedCursor(statement);
    if (cursor.RowsetCount() == 0) throw DriverError("24000", "Invalid cursor state: no current row");
    if (number == 0 && statement.useBookmarks == SQL_UB_OFF)
        throw DriverError("07009", "Invalid descriptor index: bookmarks are off");
    if (number > cursor.Columns().size()) throw DriverError("07009", "Invalid descriptor index");
    // The common C types are known; only the others are looked up.
    CommonWrite common = CommonWriteOf(cType);
    if (common == CommonWrite::none && !IsKnownCType(cType) && cType != SQL_C_VARBOOKMARK &&
        cType != SQL_ARD_TYPE)
        throw DriverError("HY003", "Program type out of range");
    if (capacity < 0) throw DriverError("HY090", "Invalid string or buffer length");
    if (cType == SQL_ARD_TYPE) {
        cType = number < statement.columns.size() ? statement.columns[number].cType : SQL_C_DEFAULT;
        common = CommonWriteOf(cType);
    }
    if (number != statement.getDataColumn) {
        statement.ResetGetData();
        statement.getDataColumn = number;
    }
    const size_t row = statement.getDataRow;
    PutOutcome outcome;
    if (number == 0) {
        outcome = PutBookmark(cursor, row, cType, target, capacity, indicator, &statement.getDataOffset);
    } else {
        const SQLSMALLINT sqlType = ColumnSqlType(cursor.Columns()[number - 1]);
        if (cType == SQL_C_DEFAULT) common = CommonWriteOf(DefaultCType(sqlType));
        outcome = PutGotValue(GotValue(cursor, row, number - 1), common, sqlType, cType, target, capacity,
                              indicator, statement.getDataOffset);
    }
    switch (outcome) {
    case putNoMoreData:
        return SQL_NO_DATA;
    case putTruncated:
        statement.diagnostics.AddWarning("01004", "String data, right truncated");
        break;
    case putFraction:
        statement.diagnostics.AddWarning("01S07", "Fractional truncation");
        break;
    case putDone:
        break;
    }
    return statement.diagnostics.Success();
}

SQLRETURN SetPos(StatementHandle& statement, SQLSETPOSIROW row, SQLUSMALLINT operation, SQLUSMALLINT lock) {
    Cursor& cursor = OpenedCursor(statement);
    if (lock != SQL_LOCK_NO_CHANGE && lock != SQL_LOCK_EXCLUSIVE && lock != SQL_LOCK_UNLOCK)
        throw DriverError("HY092", "Invalid attribute/option identifier");
    if (row > cursor.RowsetCount()) throw DriverError("HY107", "Row value out of range");
    switch (operation) {
    case SQL_POSITION:
        if (row == 0) throw DriverError("HY109", "Invalid cursor position");
        statement.ResetGetData();
        statement.getDataRow = row - 1;
        return SQL_SUCCESS;
    case SQL_REFRESH: {
        // The rowset is read again from the database: the statement runs again with the values its
        // parameters had, and the rows at the same positions replace the ones held.
        const size_t first = row == 0 ? 0 : row - 1;
        const size_t last = row == 0 ? cursor.RowsetCount() : row;
        if (statement.prepared && statement.executed && cursor.Scrollable()) {
            // A table changed by another statement since is translated again, and rows of other
            // columns cannot stand in for those held: the cursor closes rather than read past them.
            const std::vector<vemra::Category> held = statement.prepared->Categories();
            statement.prepared->Execute();
            if (statement.prepared->Categories() != held) {
                statement.CloseCursor();
                throw DriverError("HY000", "The result's columns changed since the statement was executed; "
                                           "execute it again");
            }
            Cursor fresh(*statement.prepared, true, statement.maxRows);
            const std::int64_t start = cursor.RowsetStart();
            if (fresh.Fetch(SQL_FETCH_ABSOLUTE, static_cast<SQLLEN>(start), cursor.RowsetCount()) ==
                Cursor::fetchedRows) {
                for (size_t index = first; index < last && index < fresh.RowsetCount(); ++index)
                    cursor.ReplaceRow(index, fresh, index);
            }
        }
        SQLRETURN result = SQL_SUCCESS;
        for (size_t index = first; index < last; ++index) {
            const SQLUSMALLINT status = FillRow(statement, index, result);
            if (statement.rowStatus) statement.rowStatus[index] = status;
        }
        statement.ResetGetData();
        statement.getDataRow = first;
        return result;
    }
    default:
        throw DriverError("HYC00", "Optional feature not implemented: positioned writes");
    }
}

} // namespace vemra::driver
