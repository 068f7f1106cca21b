#pragma once
// The writers of the common C types, inline so that filling bound columns makes no call for them. The
// rarer kinds of values each meets are converted out of line (Conversions.cpp).

#include "engine/driver/Conversions.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string_view>
#include <type_traits>

namespace vemra::driver {

// How the writers read a value: a datum, or a value held in another form (a cursor's cell, Cursor.h)
// with these two beside it, which the common cases read as it is, without a datum made of it.
inline std::string_view HeldBytes(const Datum& value) {
    return value.bytes;
}
inline const Datum& AsDatum(const Datum& value) {
    return value;
}

} // namespace vemra::driver

namespace vemra::driver::detail {

[[noreturn]] void OutOfRange();
[[noreturn]] void DateOutOfRange();
double OtherToDouble(const Datum& value);
std::int64_t OtherToInteger(const Datum& value, bool* fraction);
PutOutcome WriteAsText(const Datum& value, SQLPOINTER target, SQLLEN capacity, SQLLEN* indicator,
                       size_t* offset, bool terminated);
PutOutcome WriteOtherDate(const Datum& value, SQLPOINTER target, SQLLEN* indicator);
double OtherTimeFraction(const Datum& value); // the time of day of a value that is not a TIME

// A double column's value is taken as it is; every other kind is converted out of line.
template <class Held> double ToDouble(const Held& value) {
    return value.kind == vemra::Value::Double ? value.number : OtherToDouble(AsDatum(value));
}

template <class Held> std::int64_t ToInteger(const Held& value, bool* fraction) {
    if (value.kind != vemra::Value::Integer) return OtherToInteger(AsDatum(value), fraction);
    *fraction = false;
    return value.integer;
}

inline SQL_DATE_STRUCT DateRecord(int year, int month, int day) {
    return {static_cast<SQLSMALLINT>(year), static_cast<SQLUSMALLINT>(month), static_cast<SQLUSMALLINT>(day)};
}

// The stores of the common C types' records, from the number each is made of; shared by the writers
// and by the fill of bound columns straight from SQLite's values (Results.cpp).
template <class T>
[[gnu::always_inline]] inline PutOutcome StoreWhole(std::int64_t whole, bool fraction, SQLPOINTER target,
                                                    SQLLEN* indicator) {
    if constexpr (std::is_unsigned_v<T> && sizeof(T) == 8) {
        if (whole < 0) OutOfRange();
    } else {
        if (whole < static_cast<std::int64_t>(std::numeric_limits<T>::min()) ||
            whole > static_cast<std::int64_t>(std::numeric_limits<T>::max()))
            OutOfRange();
    }
    const T result = static_cast<T>(whole);
    if (target) std::memcpy(target, &result, sizeof result);
    if (indicator) *indicator = sizeof result;
    return fraction ? putFraction : putDone;
}

[[gnu::always_inline]] inline PutOutcome StoreDouble(SQLDOUBLE number, SQLPOINTER target, SQLLEN* indicator) {
    if (target) std::memcpy(target, &number, sizeof number);
    if (indicator) *indicator = sizeof number;
    return putDone;
}

// A whole number of days as a date record.
[[gnu::always_inline]] inline PutOutcome StoreDate(double days, SQLPOINTER target, SQLLEN* indicator) {
    // A record's year has 16 bits: a day past the calendar would be written wrapped.
    if (!vemra::InCalendar(days)) DateOutOfRange();
    int year = 0, month = 0, day = 0; // a DATE has no time to round or lose
    vemra::DecodeDate(days, year, month, day);
    const SQL_DATE_STRUCT record = DateRecord(year, month, day);
    if (target) std::memcpy(target, &record, sizeof record);
    if (indicator) *indicator = sizeof record;
    return putDone;
}

// The milliseconds into a day as a time record.
[[gnu::always_inline]] inline PutOutcome StoreTime(std::uint32_t ms, SQLPOINTER target, SQLLEN* indicator) {
    const SQL_TIME_STRUCT record{static_cast<SQLUSMALLINT>(ms / 3'600'000),
                                 static_cast<SQLUSMALLINT>(ms / 60'000 % 60),
                                 static_cast<SQLUSMALLINT>(ms / 1000 % 60)};
    if (target) std::memcpy(target, &record, sizeof record);
    if (indicator) *indicator = sizeof record;
    return putDone;
}

template <class T, class Held>
[[gnu::always_inline]] inline PutOutcome PutWhole(const Held& value, SQLPOINTER target, SQLLEN* indicator) {
    bool fraction = false;
    const std::int64_t whole = ToInteger(value, &fraction);
    return StoreWhole<T>(whole, fraction, target, indicator);
}

// Hands out bytes from *offset on, as SQLGetData does with character and binary data. One per
// terminator size, so that a bound column's text is written without the general case's turns.
template <size_t terminatorSize>
[[gnu::always_inline]] inline PutOutcome PutBytes(std::string_view bytes, SQLPOINTER target, SQLLEN capacity,
                                                  SQLLEN* indicator, size_t* offset) {
    size_t start = offset ? *offset : 0;
    if (start > 0 && start >= bytes.size()) return putNoMoreData;
    const size_t remaining = bytes.size() - start;
    if (indicator) *indicator = static_cast<SQLLEN>(remaining);
    size_t room = capacity > 0 ? static_cast<size_t>(capacity) : 0;
    room = room >= terminatorSize ? room - terminatorSize : 0;
    if constexpr (terminatorSize == 2) room &= ~size_t(1); // never split a UTF-16 unit
    const size_t count = remaining < room ? remaining : room;
    if (target && capacity > 0) {
        if (count) std::memcpy(target, bytes.data() + start, count);
        if (terminatorSize && static_cast<size_t>(capacity) >= count + terminatorSize)
            std::memset(static_cast<char*>(target) + count, 0, terminatorSize);
    }
    if (offset) *offset = start + (target ? count : 0);
    if (count < remaining) return putTruncated;
    if (offset && remaining == 0) *offset = 1; // an empty value: the next call finds no more data
    return putDone;
}

template <class Held> bool HoldsBytes(const Held& value) {
    return value.kind == vemra::Value::Text || value.kind == vemra::Value::Blob;
}

// The writers: each one turns a value of any kind into its type. NULL and the pieces of fixed-size
// values are PutValue's business. Character (terminated) and binary buffers: text and bytes go from
// where the value holds them, other values as their text (made out of line, so that the common case
// needs no room for it).
template <size_t terminatorSize, class Held = Datum>
[[gnu::always_inline]] inline PutOutcome WriteBytes(const Held& value, SQLPOINTER target, SQLLEN capacity,
                                                    SQLLEN* indicator, size_t* offset) {
    if (!HoldsBytes(value))
        return WriteAsText(AsDatum(value), target, capacity, indicator, offset, terminatorSize == 1);
    // A bound column's value is written whole or cut, never in pieces: made without the pieces' turns.
    if (!offset) return PutBytes<terminatorSize>(HeldBytes(value), target, capacity, indicator, nullptr);
    return PutBytes<terminatorSize>(HeldBytes(value), target, capacity, indicator, offset);
}

template <class T, class Held = Datum>
[[gnu::always_inline]] inline PutOutcome WriteWhole(const Held& value, SQLPOINTER target, SQLLEN,
                                                    SQLLEN* indicator, size_t*) {
    return PutWhole<T>(value, target, indicator);
}

template <class Held = Datum>
[[gnu::always_inline]] inline PutOutcome WriteDouble(const Held& value, SQLPOINTER target, SQLLEN,
                                                     SQLLEN* indicator, size_t*) {
    return StoreDouble(ToDouble(value), target, indicator);
}

template <class Held = Datum>
[[gnu::always_inline]] inline PutOutcome WriteDate(const Held& value, SQLPOINTER target, SQLLEN,
                                                   SQLLEN* indicator, size_t*) {
    if (value.kind != vemra::Value::Date) return WriteOtherDate(AsDatum(value), target, indicator);
    return StoreDate(value.number, target, indicator);
}

template <class Held = Datum>
[[gnu::always_inline]] inline PutOutcome WriteTime(const Held& value, SQLPOINTER target, SQLLEN,
                                                   SQLLEN* indicator, size_t*) {
    // A TIME is kept as the fraction of its day, rounded to the millisecond.
    return StoreTime(vemra::MillisecondOfDay(
                         value.kind == vemra::Value::Time ? value.number : OtherTimeFraction(AsDatum(value))),
                     target, indicator);
}

} // namespace vemra::driver::detail

namespace vemra::driver {

// Writes a non-NULL value into a bound column's buffer: the common types inline, the others through
// their writer. Always inline: a row's fill, made for two sources of values, is past what the compiler
// inlines by itself, and a call per column costs more than the rest of the column's fill.
template <class Held>
[[gnu::always_inline]] inline PutOutcome WriteBound(CommonWrite common, Writer write, const Held& value,
                                                    SQLPOINTER target, SQLLEN capacity, SQLLEN* indicator) {
    switch (common) {
    case CommonWrite::character:
        return detail::WriteBytes<1>(value, target, capacity, indicator, nullptr);
    case CommonWrite::slong:
        return detail::WriteWhole<SQLINTEGER>(value, target, capacity, indicator, nullptr);
    case CommonWrite::dbl:
        return detail::WriteDouble(value, target, capacity, indicator, nullptr);
    case CommonWrite::date:
        return detail::WriteDate(value, target, capacity, indicator, nullptr);
    case CommonWrite::time:
        return detail::WriteTime(value, target, capacity, indicator, nullptr);
    case CommonWrite::none:
        break;
    }
    return write(AsDatum(value), target, capacity, indicator, nullptr);
}

} // namespace vemra::driver
