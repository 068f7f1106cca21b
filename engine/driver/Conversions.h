#pragma once
// Values across the ODBC boundary: engine values into application buffers of any supported C type,
// and application buffers (parameters) into engine values.

#include "engine/core/Engine.h"

#include <cstdint>
#include <sql.h>
#include <sqlext.h>
#include <string>
#include <string_view>

namespace vemra::driver {

// The ODBC code of an engine type (SQL_VARCHAR for an unknown one).
inline SQLSMALLINT SqlTypeCode(vemra::SqlType type) {
    return type == vemra::SqlType::Unknown ? SQL_VARCHAR : static_cast<SQLSMALLINT>(type);
}
// The C type that SQL_C_DEFAULT stands for with a column or parameter of this SQL type.
SQLSMALLINT DefaultCType(SQLSMALLINT sqlType);
// Bytes a value of a fixed-size C type takes; 0 for character and binary types.
SQLLEN FixedCTypeSize(SQLSMALLINT cType);
// Bytes one element of a bound array takes: the C type's size, or the buffer length for text and bytes.
inline SQLLEN ElementSize(SQLSMALLINT cType, SQLLEN bufferLength) {
    const SQLLEN fixed = FixedCTypeSize(cType);
    return fixed ? fixed : bufferLength;
}
bool IsKnownCType(SQLSMALLINT cType);

// Static cursors keep their rows as data, and a forward-only cursor reads the engine's current row
// so, so bound buffers are filled straight from them without making values.
using vemra::Datum;

enum PutOutcome {
    putDone,       // the whole value (or its last piece) was written
    putTruncated,  // 01004: a piece was written, more is left
    putFraction,   // 01S07: a number lost its fraction
    putNoMoreData, // SQLGetData asked again after the last piece
};

// Writes a non-NULL value into a buffer of one C type (SQL_C_DEFAULT resolved); offset as with PutValue.
using Writer = PutOutcome (*)(const Datum& value, SQLPOINTER target, SQLLEN capacity, SQLLEN* indicator,
                              size_t* offset);
// The C types most columns are bound as, which the bound columns' fill writes without a call through
// their writers (Writers.h); none for the others.
enum class CommonWrite : unsigned char { none, character, slong, dbl, date, time };
// Which of the common types a C type is; inline, as SQLGetData asks it for every value.
inline CommonWrite CommonWriteOf(SQLSMALLINT cType) {
    switch (cType) {
    case SQL_C_CHAR:
        return CommonWrite::character;
    case SQL_C_LONG:
    case SQL_C_SLONG:
        return CommonWrite::slong;
    case SQL_C_DOUBLE:
        return CommonWrite::dbl;
    case SQL_C_TYPE_DATE:
    case SQL_C_DATE:
        return CommonWrite::date;
    case SQL_C_TYPE_TIME:
    case SQL_C_TIME:
        return CommonWrite::time;
    default:
        return CommonWrite::none;
    }
}
// The writer of a C type, null for a type the driver does not know; with `common`, also which of the
// common types it is (CommonWriteOf).
Writer WriterFor(SQLSMALLINT cType, CommonWrite* common = nullptr);

// Writes a value into an application buffer of C type cType. For character and binary types
// *offset counts the bytes already handed out (SQLGetData in pieces); the indicator gets the length
// still to come, never SQL_NO_TOTAL. Raises DriverError (22002, 22003, 22018, 07006) on failure.
PutOutcome PutValue(const Datum& value, SQLSMALLINT sqlType, SQLSMALLINT cType, SQLPOINTER target,
                    SQLLEN capacity, SQLLEN* indicator, size_t* offset);

// Reads a parameter buffer of a fixed-size C type (SQL_C_DEFAULT resolved). Raises DriverError (22003,
// 22008) for a value the C type holds and the engine does not.
using Reader = Datum (*)(const void* data);
// The reader of a fixed-size C type; null for character and binary types and unknown ones.
Reader ReaderFor(SQLSMALLINT cType);

// The value of a parameter buffer; length is the byte length of character and binary data. Text and
// bytes are read where they lie, wide text once converted into `converted`.
Datum ReadDatum(SQLSMALLINT cType, SQLSMALLINT sqlType, const void* data, SQLLEN length,
                std::string& converted);

// UTF-16 and UTF-8, independent of the locale. A text may start at any address (row-wise structures
// pack them); an unpaired surrogate, and each byte that begins no valid UTF-8 sequence, becomes U+FFFD.
std::string Utf16ToUtf8(const void* text, size_t units);
std::u16string Utf8ToUtf16(std::string_view text);
// The units of a terminated UTF-16 text, at most limit.
size_t WideLength(const void* text, size_t limit);

// Display size, octet length and the other derived describe numbers of a result column.
SQLLEN DisplaySize(const vemra::ColumnInfo& column);
SQLLEN OctetLength(const vemra::ColumnInfo& column);
SQLULEN ColumnSize(const vemra::ColumnInfo& column);
SQLSMALLINT DecimalDigits(const vemra::ColumnInfo& column);

} // namespace vemra::driver
