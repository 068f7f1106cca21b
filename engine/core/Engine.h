// The SQL engine behind the "Vemra ASA 6.0" ODBC driver: one database is one SQLite file.
// This header is the whole contract between the engine and the driver; it needs neither SQLite nor ODBC
// headers. Statement text is parsed and typed by the engine itself, so result columns and parameters are
// described at prepare time, never from the data.
#pragma once

#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3_stmt;

namespace vemra {

// ---------------------------------------------------------------------------------------------------
// Errors

// Every failure of the engine. The message carries no bracketed prefixes: the driver adds its own.
class Error : public std::runtime_error {
public:
    Error(std::string sqlState, int nativeCode, const std::string& message);
    const std::string& SqlState() const { return sqlState_; } // five characters, e.g. "23000"
    int NativeCode() const { return nativeCode_; }            // e.g. -141
    std::string Message() const { return what(); }

private:
    std::string sqlState_;
    int nativeCode_;
};

// The native codes the application reads.
namespace native {
inline constexpr int DatabaseNotFound = -83;   // "08001"
inline constexpr int NotADatabase = -82;       // "08001": damaged or foreign file
inline constexpr int InvalidLogin = -103;      // "28000"
inline constexpr int ItemExists = -110;        // "42S01"
inline constexpr int PermissionDenied = -121;  // "42000"
inline constexpr int UserNotFound = -140;      // "42000": an owner that is not a user
inline constexpr int SyntaxError = -131;       // "42000"
inline constexpr int IdentifierTooLong = -250; // "42000": a name longer than maxIdentifierBytes
inline constexpr int TableNotFound = -141;     // "42S02"
inline constexpr int ColumnNotFound = -143;    // "42S22"
inline constexpr int ForeignKeyOrphan = -194;  // "23000"
inline constexpr int NotNull = -195;           // "23000"
inline constexpr int NotUnique = -196;         // "23000"
inline constexpr int Referenced = -198;        // "23000"
inline constexpr int ReadOnly = -757;          // "HY000": the file cannot be written
inline constexpr int TooComplex = -890;        // "42000": past a limit (tables in a join, columns, ...)
inline constexpr int Conversion = -157;        // "07006": a value that does not convert to the type
inline constexpr int General = -1;             // "HY000": I/O and other failures, message says which
} // namespace native

// The longest name (table, column, alias, index, user) in bytes of UTF-8, as the original engine.
inline constexpr std::size_t maxIdentifierBytes = 128;

// ---------------------------------------------------------------------------------------------------
// Types and values

// ODBC SQL data type codes (the values of sql.h/sqlext.h, repeated so this header needs no ODBC).
enum class SqlType : short {
    Unknown = 0,
    Char = 1,
    Numeric = 2,
    Integer = 4,
    Double = 8,
    VarChar = 12,
    TypeDate = 91,
    TypeTime = 92,
    TypeTimestamp = 93,
    LongVarChar = -1,
    LongVarBinary = -4,
};

// Dates and times are numbers of days since 30 Dec 1899, as TDateTime: a DATE is a whole number of
// days, a TIME the fraction of a day in [0, 1), a TIMESTAMP both. Stored that way in the file, so that
// date + time, date + 1 and timestamp - timestamp are plain arithmetic.
struct DateTimeParts {
    int year = 1899, month = 12, day = 30;
    int hour = 0, minute = 0, second = 0;
    std::uint32_t nanosecond = 0;
};
// The calendar of dates: day numbers of 0001-01-01 and of the day after 9999-12-31. A day outside is
// refused (22008) wherever it would become a date, never wrapped.
inline constexpr double FirstCalendarDay = -693593;
inline constexpr double EndCalendarDay = 2958466;
inline constexpr const char* DateOutOfRangeMessage =
    "Date value out of range: outside 0001-01-01 to 9999-12-31";
inline constexpr const char* TimeOutOfRangeMessage =
    "Datetime field overflow: a time from a number that is not finite";
// The day a date or timestamp record gets from a number of days: its time rounded to the millisecond,
// then the day at or below it, as DecodeDateTime makes it (NaN for NaN).
inline double RecordDay(double days) {
    constexpr double perDay = 86'400'000.0;
    return std::floor(std::round(days * perDay) / perDay);
}
// Whether a number of days reads back as a day of the calendar (NaN and the infinities do not).
inline bool InCalendar(double days) {
    const double day = RecordDay(days);
    return day >= FirstCalendarDay && day < EndCalendarDay;
}
// The days of a value written into a date or timestamp column, refused outside the calendar: a stored
// row must read back.
[[noreturn]] void RaiseDateOutOfRange();
inline double CalendarDaysToWrite(double days) {
    if (!InCalendar(days)) RaiseDateOutOfRange();
    return days;
}
// The same for a time: any finite number of days is a time of day (its fraction).
[[noreturn]] void RaiseTimeOutOfRange();
inline double TimeToWrite(double days) {
    if (!std::isfinite(days)) RaiseTimeOutOfRange();
    return days;
}
// Days since 30 Dec 1899 for the parts; the time is rounded to the millisecond.
double EncodeDateTime(const DateTimeParts& parts);
double EncodeDate(int year, int month, int day);
int DaysInMonth(int year, int month); // month 1 to 12
double EncodeTime(int hour, int minute, int second, std::uint32_t nanosecond = 0);
// Parts of a number of days (rounded to the millisecond).
DateTimeParts DecodeDateTime(double days);
// The same for a whole number of days (a DATE), with no time to round.
DateTimeParts DecodeDate(double days);
// The date of a number of days since 1 Jan 1970. Days within some 2.9 million years of it take C. Neri
// and L. Schneider's 32-bit arithmetic, inline as every fetched date comes here; the rest H. Hinnant's.
void FarCivilFromDays(std::int64_t days, int& year, int& month, int& day);
inline void CivilFromDays(std::int64_t z, int& year, int& month, int& day) {
    constexpr std::uint32_t eras = 82; // 400-year cycles the days are moved by, so that all are positive
    constexpr std::int64_t shift = 719468 + 146097 * std::int64_t{eras};
    if (!(z >= -shift && z < (std::int64_t{1} << 30) - shift)) return FarCivilFromDays(z, year, month, day);
    const auto n = static_cast<std::uint32_t>(z + shift);
    const std::uint32_t n1 = 4 * n + 3;
    const std::uint32_t century = n1 / 146097;
    const std::uint32_t n2 = n1 % 146097 | 3;
    const std::uint64_t p2 = std::uint64_t{2939745} * n2;
    const auto yearOfCentury = static_cast<std::uint32_t>(p2 >> 32);
    const std::uint32_t dayOfYear = static_cast<std::uint32_t>(p2) / 11758980; // from 1 March
    const std::uint32_t n3 = 2141 * dayOfYear + 197913;
    const bool januaryOrFebruary = dayOfYear >= 306; // of the next calendar year
    year = static_cast<int>(static_cast<std::int64_t>(100 * century + yearOfCentury) - 400 * eras +
                            januaryOrFebruary);
    month = static_cast<int>(januaryOrFebruary ? (n3 >> 16) - 12 : n3 >> 16);
    day = static_cast<int>((n3 & 0xFFFF) / 2141 + 1);
}
// Only the date of a whole number of days, as the driver writes a DATE into its record.
inline void DecodeDate(double days, int& year, int& month, int& day) {
    constexpr std::int64_t unixEpoch = 25'569; // 1 Jan 1970 as a day number
    CivilFromDays(static_cast<std::int64_t>(days) - unixEpoch, year, month, day);
}
// The milliseconds into its day of a number of days, rounded half away from zero: what rounds up to the
// next day is its midnight. The one rounding of a time of day, as a TIME column is read and as it is
// written into a time record; inline, as every fetched time passes through it twice.
inline std::uint32_t MillisecondOfDay(double days) {
    constexpr double perDay = 86'400'000.0;
    const double scaled = days * perDay;
    if (scaled >= 0 && scaled < perDay) { // a time of day as stored: rounded in 32-bit integers
        auto ms = static_cast<std::uint32_t>(scaled);
        ms += scaled - ms >= 0.5;
        return ms == 86'400'000 ? 0 : ms;
    }
    if (!std::isfinite(scaled)) return 0;
    const double ms = std::fmod(std::round(scaled), perDay); // exact: whole milliseconds
    return static_cast<std::uint32_t>(ms < 0 ? ms + perDay : ms);
}
// ISO text: "YYYY-MM-DD", "HH:MM:SS[.fff]", "YYYY-MM-DD HH:MM:SS[.fff]".
std::string FormatDate(double days);
std::string FormatTime(double days);
std::string FormatTimestamp(double days);
// A whole number as plain digits, any other with `digits` significant digits (17 reads back exactly).
std::string FormatNumber(double value, int digits = 15);
// Reads a date, a time or a timestamp written in ISO form (also "YYYY/MM/DD", "T" between date and time,
// and times without seconds). Empty when the text is not one.
std::optional<double> ParseDateTimeText(std::string_view text, SqlType as);

struct Datum;
enum class Category; // what a value of a type is (Catalog.h)

class Value {
public:
    enum Kind : unsigned char { Null, Integer, Double, Text, Blob, Date, Time, Timestamp };

    Value() = default; // NULL
    // Inline: cursors make one per value they read.
    static Value FromInteger(std::int64_t value) {
        Value v;
        v.AssignInteger(value);
        return v;
    }
    static Value FromDouble(double value) { return Value(Double, value); }
    static Value FromText(std::string text) { return Value(Text, std::move(text)); }
    static Value FromBlob(std::string bytes) { return Value(Blob, std::move(bytes)); }
    static Value FromDate(double days) { // whole days
        Value v;
        v.AssignDate(days);
        return v;
    }
    static Value FromTime(double dayFraction) { // the fraction of a day
        Value v;
        v.AssignTime(dayFraction);
        return v;
    }
    static Value FromTimestamp(double days) { return Value(Timestamp, days); }
    // The same into the value itself, which keeps the room of its text storage: a cursor that reads
    // every row into the same values allocates and moves nothing per row.
    void AssignInteger(std::int64_t value) {
        kind_ = Integer;
        integer_ = value;
    }
    void AssignDouble(double value) { AssignNumber(Double, value); }
    void AssignDate(double days) { AssignNumber(Date, Floor(days)); }
    void AssignTime(double dayFraction) {
        // Most come as a fraction of a day already.
        AssignNumber(Time,
                     dayFraction >= 0 && dayFraction < 1 ? dayFraction : dayFraction - Floor(dayFraction));
    }
    void AssignTimestamp(double days) { AssignNumber(Timestamp, days); }
    void AssignNull() { kind_ = Null; }
    void AssignText(std::string_view text);
    void AssignBlob(std::string_view bytes);
    void Assign(const Datum& datum);

    Kind GetKind() const { return kind_; }
    bool IsNull() const { return kind_ == Null; }
    // Conversions as the engine does them: text of numbers with '.', dates and times as ISO text.
    std::int64_t AsInteger() const;
    double AsDouble() const; // numbers, and dates/times as days
    std::string AsText() const;
    const std::string& Bytes() const { return text_; } // Text and Blob

private:
    friend struct Datum;
    // The library's floor without its call where a whole number of days fits an int64 (it is most
    // often whole already).
    static double Floor(double value) {
        if (!(value > -9e15 && value < 9e15)) return std::floor(value);
        const double whole = static_cast<double>(static_cast<std::int64_t>(value));
        return whole <= value ? whole : whole - 1;
    }
    Value(Kind kind, double number) : kind_(kind), number_(number) {}
    void AssignNumber(Kind kind, double number) {
        kind_ = kind;
        number_ = number;
    }
    Value(Kind kind, std::string text) : kind_(kind), text_(std::move(text)) {}
    Kind kind_ = Null;
    union {
        std::int64_t integer_ = 0; // Integer
        double number_;            // Double, Date, Time, Timestamp
    };
    std::string text_; // Text, Blob
};

// A value as a cursor reads it: numbers in place, text and bytes borrowed from whoever holds them
// (the engine's current row, a cursor's blocks). Reading a row so makes no Value and copies nothing.
struct Datum {
    Value::Kind kind = Value::Null;
    union {
        std::int64_t integer = 0; // Integer
        double number;            // Double, Date, Time, Timestamp
    };
    std::string_view bytes; // Text, Blob

    static Datum Of(const Value& value) {
        Datum datum;
        datum.kind = value.kind_;
        if (datum.kind == Value::Integer)
            datum.integer = value.integer_;
        else if (datum.kind == Value::Text || datum.kind == Value::Blob)
            datum.bytes = value.text_;
        else if (datum.kind != Value::Null)
            datum.number = value.number_;
        return datum;
    }
    Value ToValue() const;
    // A number as the engine converts values: NULL is 0, numbers and day numbers are read as they are,
    // text is parsed and bytes are refused by the value's own conversions.
    double AsDouble() const {
        switch (kind) {
        case Value::Null:
            return 0;
        case Value::Integer:
            return static_cast<double>(integer);
        case Value::Text:
        case Value::Blob:
            return ToValue().AsDouble();
        default:
            return number;
        }
    }
};

// A result column as the statement's analysis gives it.
struct ColumnInfo {
    std::string name;  // as written in the select list or the table (alias if any)
    std::string label; // same as name unless the engine knows better
    SqlType type = SqlType::Unknown;
    std::string typeName;         // "numeric", "char", "varchar", "integer", "double", "date", "time", ...
    std::int64_t size = 0;        // column size: characters of char/varchar, precision of numeric, ...
    std::int64_t octetLength = 0; // bytes a value may take (UTF-8 text: size)
    int decimalDigits = 0;
    bool nullable = true;
    std::string baseOwner, baseTable, baseColumn; // empty for expressions
    bool updatable = false;
};

// A '?' marker as the analysis types it: from the column it is compared with or assigned to.
struct ParameterInfo {
    SqlType type = SqlType::VarChar;
    std::string typeName;
    std::int64_t size = 255;
    int decimalDigits = 0;
    bool nullable = true;
    std::string name; // the column it belongs to, if any
};

// ---------------------------------------------------------------------------------------------------
// Statements

class Connection;

// One prepared statement text: a single statement, or a batch of several ended by ';'.
// Parameters and columns are numbered from 0. A statement must not outlive its connection.
class Statement {
public:
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    const std::vector<ParameterInfo>& Parameters() const;
    // Converts to the parameter's type: a timestamp into a DATE keeps its date, into a TIME its time;
    // text is read as the type's ISO/number form. A value that does not convert raises -157.
    void Bind(std::size_t index, const Value& value);
    // The same from a datum, whose text is read where the caller holds it: until the Execute that
    // follows has run (a schema change it meets may retype the marker, and the value is converted again).
    void Bind(std::size_t index, const Datum& value);

    // Runs the statement (all of a batch, in order, stopping at the first error; a failing batch leaves
    // nothing behind). A single query leaves a forward-only cursor before its first row. Closes an open
    // cursor first.
    void Execute();
    // Result columns of the statement; fixed at prepare time. Empty for statements without rows.
    const std::vector<ColumnInfo>& Columns() const;
    bool HasResultSet() const { return !Columns().empty(); }
    // Moves to the next row; false at the end (and then the cursor is closed).
    bool Step();
    // Steps through the rows, at most `limit` of them (0: all), calling `visit` on each with SQLite's
    // statement standing on it: the walk is one operation (one query timeout), without a Step's turns
    // per row, as a static cursor reads its result. Returns the rows visited; the cursor is closed at
    // the end, and stays on the last row visited when the limit ended the walk.
    using RowVisit = void (*)(void* context, sqlite3_stmt* row);
    std::int64_t StepThrough(std::int64_t limit, RowVisit visit, void* context);
    Value Column(std::size_t index) const;
    // The same into an existing value, reusing its storage.
    void ReadColumn(std::size_t index, Value& into) const;
    // How each column's values are read (one per column of Columns(), fixed with them).
    const std::vector<Category>& Categories() const;
    // Tells apart the columns of statements, and a statement's columns before and after a schema change
    // retyped it (Columns() and Categories() may differ then): never 0, never given twice in a process.
    std::uint64_t ColumnsSerial() const;
    // SQLite's statement on the current row, for a caller that knows the statement is on a row (its Step
    // said so) and reads its columns with ReadSqliteColumn (ColumnRead.h) by their categories: a cursor
    // reads the columns it keeps or writes where they lie, with nothing copied in between.
    sqlite3_stmt* CurrentRow() const;
    // Rows inserted, updated or deleted by the last Execute (the sum over a batch); -1 for others.
    std::int64_t RowsAffected() const;
    void CloseCursor();
    // Bounds each later Execute and Step (0: no bound). One that runs longer fails with HYT00 and
    // leaves the statement ready to run again.
    void SetTimeout(unsigned seconds);
    // The SQL actually given to SQLite (for diagnostics and SQLNativeSql); empty for engine statements.
    std::string TranslatedText() const;

private:
    friend class Connection;
    struct Impl;
    explicit Statement(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> d;
};

// ---------------------------------------------------------------------------------------------------
// Catalog answers for the driver's catalog functions. Patterns use '%' and '_' and ignore case;
// an empty pattern matches everything.

enum class TableKind { Table, View };

struct TableEntry {
    std::string owner, name;
    TableKind kind = TableKind::Table;
};

struct ColumnEntry {
    std::string owner, table;
    ColumnInfo column; // name, type, size, digits, nullable
    int ordinal = 0;   // from 1
    std::optional<std::string> defaultValue;
};

struct IndexEntry {
    std::string owner, table;
    std::string name; // "<table> PRIMARY KEY (<cols>)" / "<table> UNIQUE (<cols>)" for unnamed ones
    bool unique = false;
    bool primaryKey = false;
    std::vector<std::string> columns;
};

enum class ReferentialAction { Restrict, Cascade, SetNull };

struct ForeignKeyEntry {
    std::string name;
    std::string owner, table; // the referring table
    std::vector<std::string> columns;
    std::string referencedOwner, referencedTable;
    std::vector<std::string> referencedColumns; // its primary key columns
    ReferentialAction onUpdate = ReferentialAction::Restrict;
    ReferentialAction onDelete = ReferentialAction::Restrict;
};

// One row of SQLGetTypeInfo.
struct TypeInfoEntry {
    std::string typeName;
    SqlType type = SqlType::Unknown;
    std::int64_t columnSize = 0;
    std::string literalPrefix, literalSuffix, createParams;
    bool caseSensitive = false;
    bool unsignedAttribute = false;
    int minimumScale = 0, maximumScale = 0;
};

// ---------------------------------------------------------------------------------------------------
// Connections

// The items of a connection string that the engine reads (keys already matched without case, braces
// removed by the driver).
struct ConnectOptions {
    std::string database; // DATABASE=: the file
    std::string uid, pwd;
    std::string dbn;   // DBN=: "utility_db" without a file opens the utility database
    std::string start; // Start=: the engine line; its switch -c sets the page cache (`-c 64M`)
};

// A connection and its statements are used by one thread at a time; Interrupt may come from any thread.
class Connection {
public:
    Connection();
    ~Connection(); // rolls back an open transaction
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Opens the file (never creates one) and checks the login.
    // Raises 08001/-83 for a missing file, 08001/-82 for a file that is not a database of this engine,
    // 28000/-103 for a wrong user or password.
    void Open(const ConnectOptions& options);
    void Close();
    bool IsOpen() const;
    bool IsUtility() const;              // the utility database: only CREATE DATABASE
    const std::string& UserName() const; // as stored in the catalog
    std::string DatabaseName() const;    // file name without folder and extension, or "utility_db"
    bool IsReadOnly() const;

    // A preparation taking longer than `timeoutSeconds` (0: no bound) fails with HYT00; the statement
    // keeps the bound for its executions.
    std::unique_ptr<Statement> Prepare(std::string_view sql, unsigned timeoutSeconds = 0);
    // Prepare and Execute in one call, for statements without parameters.
    std::unique_ptr<Statement> ExecuteDirect(std::string_view sql);

    // Transactions. Every statement is atomic; in manual-commit mode the changes wait for Commit.
    void SetAutoCommit(bool on); // switching on commits an open transaction
    bool GetAutoCommit() const;
    bool InTransaction() const;
    void Commit();
    void Rollback();
    // ODBC isolation levels (1, 2, 4, 8) are accepted and read back; SQLite gives read committed or better.
    void SetIsolation(int level);
    int GetIsolation() const;
    // Asks a running statement of this connection to stop (from another thread): it fails with HY008
    // (-299). A cancel while nothing runs has no effect.
    void Interrupt();

    // Catalog answers; they see only what the current user may read, and never the engine's own tables.
    std::vector<TableEntry> Tables(std::string_view ownerPattern, std::string_view namePattern,
                                   bool tables = true, bool views = true) const;
    std::vector<ColumnEntry> Columns(std::string_view ownerPattern, std::string_view tablePattern,
                                     std::string_view columnPattern) const;
    // Primary key columns in key order (empty when the table has none).
    std::vector<std::string> PrimaryKey(std::string_view owner, std::string_view table) const;
    std::vector<IndexEntry> Indexes(std::string_view owner, std::string_view table, bool uniqueOnly) const;
    // Keys referring to `referencedTable` and/or keys of `table` (either may be empty, not both).
    std::vector<ForeignKeyEntry> ForeignKeys(std::string_view referencedOwner,
                                             std::string_view referencedTable, std::string_view owner,
                                             std::string_view table) const;
    static const std::vector<TypeInfoEntry>& TypeInfo();

    struct Impl;

private:
    std::unique_ptr<Impl> d;
};

// Version reported to SQLGetInfo.
inline constexpr const char* DbmsName = "Adaptive Server Anywhere";
inline constexpr const char* DbmsVersion = "06.00.0000";

} // namespace vemra
