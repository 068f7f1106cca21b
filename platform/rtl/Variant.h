// Variant: one value of any of the class library's variant types, with its conversions and one
// total order. Variants are values: copying a variant array copies its elements.
//
// The order (VarCompare), used by the grids, Locate and grouping:
//   1. Empty and Null are "no value": equal to each other and before every value.
//   2. Booleans next, False before True.
//   3. Numbers next (Smallint, Integer, Single, Double, Currency, Date, Byte, Int64), compared by
//      value across their types (1 = 1.0); NaN after every other number, equal to itself.
//   4. Strings next, by the locale rule of AnsiCompareStr (platform/rtl/Strings.h).
//   5. Arrays last, element by element, a shorter array first when one is the start of the other.
// Values of different groups never convert to compare: the string "5" sorts after the number 7.
#pragma once

#include "platform/rtl/Currency.h"
#include "platform/rtl/DateTime.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

using TVarType = unsigned short;

constexpr TVarType varEmpty = 0x0000;
constexpr TVarType varNull = 0x0001;
constexpr TVarType varSmallint = 0x0002;
constexpr TVarType varInteger = 0x0003;
constexpr TVarType varSingle = 0x0004;
constexpr TVarType varDouble = 0x0005;
constexpr TVarType varCurrency = 0x0006;
constexpr TVarType varDate = 0x0007;
constexpr TVarType varBoolean = 0x000B;
constexpr TVarType varVariant = 0x000C;
constexpr TVarType varByte = 0x0011;
constexpr TVarType varInt64 = 0x0014;
constexpr TVarType varString = 0x0100;
constexpr TVarType varTypeMask = 0x0FFF;
constexpr TVarType varArray = 0x2000;

class Variant {
public:
    Variant() = default; // Empty
    Variant(bool value);
    Variant(short value);
    Variant(int value);
    Variant(long value);
    Variant(long long value);
    Variant(unsigned value);
    Variant(unsigned long value); // Int64; EVariantError above its range
    Variant(unsigned char value);
    Variant(float value);
    Variant(double value);
    Variant(Currency value);
    Variant(const char* value);
    Variant(std::string value);
    Variant(std::string_view value);

    static constexpr Variant Null() { return Variant(NullTag{}); }
    static Variant FromDateTime(TDateTime value);
    // A one-dimensional array of variants with the given bounds.
    static Variant Array(int lowBound, int highBound);
    static Variant ArrayOf(std::vector<Variant> elements);

    TVarType VarType() const { return type_; }
    bool IsEmpty() const { return type_ == varEmpty; }
    bool IsNull() const { return type_ == varNull; }
    bool IsArray() const { return (type_ & varArray) != 0; }

    // Conversions; EVariantError "Invalid variant type conversion" when the value has no such form
    // (Null to anything but a variant, text that is not a number, a number out of range, arrays).
    // Empty converts to 0, False, "" and 30 Dec 1899; True converts to -1 as a number.
    bool AsBoolean() const;
    int AsInteger() const;
    std::int64_t AsInt64() const;
    double AsDouble() const;
    Currency AsCurrency() const;
    TDateTime AsDateTime() const;
    std::string AsString() const;

    // Array elements by index within the bounds; EVariantError "Variant array index out of bounds".
    int LowBound() const;
    int HighBound() const;
    const Variant& operator[](int index) const;
    Variant& operator[](int index);

    friend bool operator==(const Variant& left, const Variant& right);

private:
    struct NullTag {};
    constexpr explicit Variant(NullTag) : type_(varNull) {}

    const std::vector<Variant>& Elements() const;
    std::size_t ElementIndex(int index) const;

    TVarType type_ = varEmpty;
    int lowBound_ = 0;
    // Integers as int64, reals (Single, Double, Date) as double, Currency scaled, Boolean, text, array.
    std::variant<std::monostate, std::int64_t, double, bool, std::string, std::vector<Variant>> value_;

    friend int VarCompare(const Variant& left, const Variant& right);
    friend std::size_t VarHash(const Variant& value);
};

TVarType VarType(const Variant& value);
bool VarIsNull(const Variant& value);
bool VarIsEmpty(const Variant& value);
bool VarIsArray(const Variant& value);
// The text of the value; Null and Empty give "".
std::string VarToStr(const Variant& value);
// The value converted to the given type (varEmpty, varNull and the scalar types).
Variant VarAsType(const Variant& value, TVarType type);
Variant VarArrayOf(std::initializer_list<Variant> elements);
Variant VarArrayCreate(int lowBound, int highBound);
int VarArrayLowBound(const Variant& value);
int VarArrayHighBound(const Variant& value);

// The total order described at the top: negative, zero or positive.
int VarCompare(const Variant& left, const Variant& right);
inline bool operator<(const Variant& left, const Variant& right) {
    return VarCompare(left, right) < 0;
}
// A hash agreeing with that order: values comparing equal (1 and 1.0, Null and Empty) hash alike.
std::size_t VarHash(const Variant& value);
struct TVarHash {
    std::size_t operator()(const Variant& value) const { return VarHash(value); }
};
struct TVarEqual {
    bool operator()(const Variant& left, const Variant& right) const { return VarCompare(left, right) == 0; }
};

// The class library's Unassigned and Null, ready-made; both are constant-initialised, so they may be
// used from any static initialiser.
inline constinit const Variant Unassigned{};
inline constinit const Variant Null = Variant::Null();
