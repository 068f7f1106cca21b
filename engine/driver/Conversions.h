#pragma once
// Values across the ODBC boundary: engine values into application buffers of any supported C type,
// and application buffers (parameters) into engine values.

#include "engine/core/Engine.h"

#include <sql.h>
#include <sqlext.h>
#include <string>
#include <string_view>

namespace vemra::driver {

// The ODBC code of an engine type (SQL_VARCHAR for an unknown one).
SQLSMALLINT SqlTypeCode(vemra::SqlType type);
// The C type that SQL_C_DEFAULT stands for with a column or parameter of this SQL type.
SQLSMALLINT DefaultCType(SQLSMALLINT sqlType);
// Bytes a value of a fixed-size C type takes; 0 for character and binary types.
SQLLEN FixedCTypeSize(SQLSMALLINT cType);
bool IsKnownCType(SQLSMALLINT cType);

enum PutOutcome {
    putDone,       // the whole value (or its last piece) was written
    putTruncated,  // 01004: a piece was written, more is left
    putFraction,   // 01S07: a number lost its fraction
    putNoMoreData, // SQLGetData asked again after the last piece
};

// Writes a value into an application buffer of C type cType. For character and binary types
// *offset counts the bytes already handed out (SQLGetData in pieces); the indicator gets the length
// still to come, never SQL_NO_TOTAL. Raises DriverError (22002, 22003, 22018, 07006) on failure.
PutOutcome PutValue(const vemra::Value& value, SQLSMALLINT sqlType, SQLSMALLINT cType, SQLPOINTER target,
                    SQLLEN capacity, SQLLEN* indicator, size_t* offset);

// The engine value of a parameter buffer; length is the byte length of character and binary data.
vemra::Value ReadValue(SQLSMALLINT cType, SQLSMALLINT sqlType, const void* data, SQLLEN length);

std::string Utf16ToUtf8(const SQLWCHAR* text, size_t units);
std::u16string Utf8ToUtf16(std::string_view text);

// Display size, octet length and the other derived describe numbers of a result column.
SQLLEN DisplaySize(const vemra::ColumnInfo& column);
SQLLEN OctetLength(const vemra::ColumnInfo& column);
SQLULEN ColumnSize(const vemra::ColumnInfo& column);
SQLSMALLINT DecimalDigits(const vemra::ColumnInfo& column);

} // namespace vemra::driver
