// Variants: conversions by the class library's rules and the one total order that sorting,
// grouping and Locate share. Integers are held as int64 and reals as double whatever their
// declared type, so conversions and comparisons have one path per kind of value.
#include "platform/rtl/Variant.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Locale.h"
#include "platform/rtl/Math.h"
#include "platform/rtl/Strings.h"

#include <cmath>
#include <functional>
#include <limits>

namespace {

// Marked noreturn so that conversion functions can end with a call to it and need no return value
// after it.
[[noreturn]] void InvalidCast() {
    throw EVariantError("Invalid variant type conversion");
}

// Currency is left out although it is also held as an int64: its number is scaled, so callers must
// handle it separately.
bool IsIntegerType(TVarType type) {
    return type == varSmallint || type == varInteger || type == varByte || type == varInt64;
}
// Dates count as reals because they are held as a double and differ in their tag alone.
bool IsRealType(TVarType type) {
    return type == varSingle || type == varDouble || type == varDate;
}

// Groups of the total order.
int GroupOf(TVarType type) {
    if (type == varEmpty || type == varNull) return 0;
    if (type == varBoolean) return 1;
    if (type == varString) return 3;
    // A bit test, since arrays are tagged varArray combined with an element type. What remains
    // after it is numeric: integers, reals, dates and currency share group 2 and so compare by
    // value.
    if (type & varArray) return 4;
    return 2;
}

// Exact comparison of an int64 with a double (neither converted lossily).
int CompareIntegerReal(std::int64_t integer, double real) {
    // NaN ranks above all integers, in step with CompareReals, which puts it after the other
    // reals.
    if (std::isnan(real)) return -1;
    // The range must be settled before the cast below, because converting a double outside int64
    // is undefined. The upper test uses >= because 2^63 itself does not fit; infinities leave here
    // too.
    if (real >= 9223372036854775808.0) return -1;
    if (real < -9223372036854775808.0) return 1;
    // Comparing against the floor leaves the fraction to break a tie: 2 against 2.5 has equal
    // whole parts, and 2 < 2.5 gives -1. For -3 against -2.5 the floor is -3, and again the result
    // is -1.
    const double whole = std::floor(real);
    const auto wholeInteger = static_cast<std::int64_t>(whole);
    if (integer != wholeInteger) return integer < wholeInteger ? -1 : 1;
    return whole < real ? -1 : 0;
}

int CompareReals(double left, double right) {
    const bool leftNan = std::isnan(left), rightNan = std::isnan(right);
    // Two NaNs compare equal and a single one is the greater, so sorting gets a consistent order
    // where the plain operators would answer false both ways.
    if (leftNan || rightNan) return leftNan - rightNan;
    return (left > right) - (left < right);
}

int CompareIntegers(std::int64_t left, std::int64_t right) {
    return (left > right) - (left < right);
}

// A whole number that fits the target, else the conversion error.
std::int64_t CheckedRound(double value) {
    // Written as a negated range test so that NaN, which fails both comparisons, is refused as
    // well.
    if (!(value >= -9223372036854775808.0 && value < 9223372036854775808.0)) InvalidCast();
    return Round(value);
}

// The general form of a currency amount, from its digits (a double would lose the last ones).
std::string CurrencyText(std::int64_t scaled) {
    const bool negative = scaled < 0;
    // Negating in unsigned arithmetic also works for the lowest int64, whose magnitude has no
    // signed counterpart.
    const auto magnitude =
        negative ? 0 - static_cast<std::uint64_t>(scaled) : static_cast<std::uint64_t>(scaled);
    std::string text = std::to_string(magnitude / Currency::Scale);
    // Adding Scale puts a 1 in front that keeps the leading zeros, and substr drops it again. With
    // a Scale of 10000, a remainder of 50 becomes 10050, then 0050, and is trimmed to 005 below.
    std::string fraction = std::to_string(magnitude % Currency::Scale + Currency::Scale).substr(1);
    while (!fraction.empty() && fraction.back() == '0')
        fraction.pop_back();
    if (!fraction.empty()) text += DecimalSeparator + fraction;
    return negative ? "-" + text : text;
}

} // namespace

Variant::Variant(bool value) : type_(varBoolean), value_(value) {}
Variant::Variant(short value) : type_(varSmallint), value_(std::int64_t{value}) {}
Variant::Variant(int value) : type_(varInteger), value_(std::int64_t{value}) {}
Variant::Variant(long value) : type_(varInt64), value_(std::int64_t{value}) {}
Variant::Variant(long long value) : type_(varInt64), value_(static_cast<std::int64_t>(value)) {}
Variant::Variant(unsigned value) : type_(varInt64), value_(std::int64_t{value}) {}
// The one integer constructor that can fail: values above the int64 maximum raise the conversion
// error instead of wrapping to a negative number.
Variant::Variant(unsigned long value) : type_(varInt64) {
    if (value > static_cast<unsigned long>(std::numeric_limits<std::int64_t>::max())) InvalidCast();
    value_ = static_cast<std::int64_t>(value);
}
Variant::Variant(unsigned char value) : type_(varByte), value_(std::int64_t{value}) {}
Variant::Variant(float value) : type_(varSingle), value_(double{value}) {}
Variant::Variant(double value) : type_(varDouble), value_(value) {}
// Stores the scaled number in the same int64 slot that integers use, so type_ must be checked
// before the slot is read.
Variant::Variant(Currency value) : type_(varCurrency), value_(value.Scaled) {}
// A null pointer gives an empty string variant, not a Null one.
Variant::Variant(const char* value) : type_(varString), value_(std::string(value ? value : "")) {}
Variant::Variant(std::string value) : type_(varString), value_(std::move(value)) {}
Variant::Variant(std::string_view value) : type_(varString), value_(std::string(value)) {}

// Builds an ordinary real and then changes just the tag, which affects how it converts to text but
// not how it compares with numbers.
Variant Variant::FromDateTime(TDateTime value) {
    Variant result(value);
    result.type_ = varDate;
    return result;
}

// Both bounds are inclusive, so 1 to 3 makes three elements, each starting as a default Variant. A
// high bound one below the low bound is allowed and gives an empty array.
Variant Variant::Array(int lowBound, int highBound) {
    if (highBound < lowBound - 1) throw EVariantError("Variant array bounds error");
    Variant result;
    result.type_ = varArray | varVariant;
    result.lowBound_ = lowBound;
    result.value_ = std::vector<Variant>(static_cast<std::size_t>(highBound - lowBound + 1));
    return result;
}

Variant Variant::ArrayOf(std::vector<Variant> elements) {
    Variant result;
    result.type_ = varArray | varVariant;
    result.value_ = std::move(elements);
    return result;
}

// Text is matched against True and False first, ignoring case and outer spaces, and otherwise read
// as a number: "2" is true, "0" is false. Null and arrays reach the final InvalidCast.
bool Variant::AsBoolean() const {
    switch (type_) {
    case varEmpty:
        return false;
    case varBoolean:
        return std::get<bool>(value_);
    case varString: {
        const std::string& text = std::get<std::string>(value_);
        if (SameText(Trim(text), "True")) return true;
        if (SameText(Trim(text), "False")) return false;
        double number = 0;
        if (!TryStrToFloat(text, number)) InvalidCast();
        return number != 0;
    }
    default:
        break;
    }
    if (IsIntegerType(type_) || type_ == varCurrency) return std::get<std::int64_t>(value_) != 0;
    if (IsRealType(type_)) return std::get<double>(value_) != 0;
    InvalidCast();
}

std::int64_t Variant::AsInt64() const {
    switch (type_) {
    case varEmpty:
        return 0;
    // True converts to -1, not 1, here and in AsDouble.
    case varBoolean:
        return std::get<bool>(value_) ? -1 : 0;
    case varCurrency:
        return CheckedRound(AsCurrency().ToDouble());
    case varString: {
        const std::string& text = std::get<std::string>(value_);
        std::int64_t integer = 0;
        // Trying the integer form first keeps all digits of values beyond 2^53, which a double
        // could not hold. Text with a fraction takes the second route and is rounded.
        if (TryStrToInt64(text, integer)) return integer;
        double real = 0;
        if (!TryStrToFloat(text, real)) InvalidCast();
        return CheckedRound(real);
    }
    default:
        break;
    }
    if (IsIntegerType(type_)) return std::get<std::int64_t>(value_);
    if (IsRealType(type_)) return CheckedRound(std::get<double>(value_));
    InvalidCast();
}

// Narrows the AsInt64 result, so it shares those rules and adds just the int range check.
int Variant::AsInteger() const {
    const std::int64_t value = AsInt64();
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) InvalidCast();
    return static_cast<int>(value);
}

double Variant::AsDouble() const {
    switch (type_) {
    case varEmpty:
        return 0;
    case varBoolean:
        return std::get<bool>(value_) ? -1 : 0;
    case varCurrency:
        return AsCurrency().ToDouble();
    case varString: {
        double real = 0;
        if (!TryStrToFloat(std::get<std::string>(value_), real)) InvalidCast();
        return real;
    }
    default:
        break;
    }
    // Integers beyond 2^53 may be rounded here, which is why VarCompare does not compare two
    // integers through this method.
    if (IsIntegerType(type_)) return static_cast<double>(std::get<std::int64_t>(value_));
    if (IsRealType(type_)) return std::get<double>(value_);
    InvalidCast();
}

Currency Variant::AsCurrency() const {
    if (type_ == varCurrency) return Currency::FromScaled(std::get<std::int64_t>(value_));
    if (IsIntegerType(type_)) {
        const std::int64_t value = std::get<std::int64_t>(value_);
        // Checked before the multiplication, as signed overflow would be undefined. Integers skip
        // the double route below and so convert exactly.
        if (value > std::numeric_limits<std::int64_t>::max() / Currency::Scale ||
            value < std::numeric_limits<std::int64_t>::min() / Currency::Scale)
            InvalidCast();
        return Currency::FromScaled(value * Currency::Scale);
    }
    const double value = AsDouble();
    // Keeps the scaled result within int64 before FromDouble multiplies it; the negated test also
    // refuses NaN.
    if (!(std::fabs(value) < 9.2e14)) InvalidCast();
    return Currency::FromDouble(value);
}

// Text is parsed as a date, not as a number; other kinds are taken by their numeric value as
// AsDouble gives it.
TDateTime Variant::AsDateTime() const {
    if (type_ == varString) {
        TDateTime value = 0;
        if (!TryStrToDateTime(std::get<std::string>(value_), value)) InvalidCast();
        return value;
    }
    return AsDouble();
}

// Null raises the conversion error here; VarToStr is the variant of this call that accepts it.
std::string Variant::AsString() const {
    switch (type_) {
    case varEmpty:
        return {};
    case varBoolean:
        return std::get<bool>(value_) ? "True" : "False";
    case varString:
        return std::get<std::string>(value_);
    case varDate:
        return DateTimeToStr(std::get<double>(value_));
    case varCurrency:
        return CurrencyText(std::get<std::int64_t>(value_));
    // Seven significant digits hide the noise of widening a float to double: 0.1f would otherwise
    // show as about 0.100000001.
    case varSingle:
        return FloatToStrF(std::get<double>(value_), ffGeneral, 7, 0);
    case varDouble:
        return FloatToStr(std::get<double>(value_));
    default:
        break;
    }
    if (IsIntegerType(type_)) return IntToStr(std::get<std::int64_t>(value_));
    InvalidCast();
}

// The common gate for array access: the bounds and indexing methods go through it, so a non-array
// raises instead of failing inside std::get.
const std::vector<Variant>& Variant::Elements() const {
    if (!IsArray()) throw EVariantError("Invalid variant operation");
    return std::get<std::vector<Variant>>(value_);
}

// Turns an index counted from lowBound_ into a vector position. With a low bound of 1 and three
// elements, index 3 gives 2 and index 4 raises.
std::size_t Variant::ElementIndex(int index) const {
    const std::vector<Variant>& elements = Elements();
    if (index < lowBound_ || index - lowBound_ >= static_cast<int>(elements.size()))
        throw EVariantError("Variant array index out of bounds");
    return static_cast<std::size_t>(index - lowBound_);
}

int Variant::LowBound() const {
    // Called just for its array check; the result is not needed.
    Elements();
    return lowBound_;
}

int Variant::HighBound() const {
    // An empty array answers one less than its low bound, so a loop from low to high does not run.
    return lowBound_ + static_cast<int>(Elements().size()) - 1;
}

const Variant& Variant::operator[](int index) const {
    return Elements()[ElementIndex(index)];
}

// The returned reference points into this variant's own vector, so it must not be used after the
// variant is given another value.
Variant& Variant::operator[](int index) {
    const std::size_t at = ElementIndex(index);
    return std::get<std::vector<Variant>>(value_)[at];
}

// Follows VarCompare, so Null equals Empty and integer 1 equals real 1.0, while True equals no
// number.
bool operator==(const Variant& left, const Variant& right) {
    return VarCompare(left, right) == 0;
}

int VarCompare(const Variant& left, const Variant& right) {
    const int leftGroup = GroupOf(left.type_), rightGroup = GroupOf(right.type_);
    // Different groups are ordered by group alone, without conversion: the text "1" sorts after
    // any number.
    if (leftGroup != rightGroup) return leftGroup < rightGroup ? -1 : 1;
    switch (leftGroup) {
    case 0:
        return 0;
    case 1:
        return static_cast<int>(std::get<bool>(left.value_)) - static_cast<int>(std::get<bool>(right.value_));
    case 3:
        return Sign(AnsiCompareStr(std::get<std::string>(left.value_), std::get<std::string>(right.value_)));
    // Elements decide in order and then the shorter array comes first: (1, 2) < (1, 2, 3) < (1,
    // 3). Low bounds play no part.
    case 4: {
        const std::vector<Variant>& a = left.Elements();
        const std::vector<Variant>& b = right.Elements();
        for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
            if (int result = VarCompare(a[i], b[i])) return result;
        return (a.size() > b.size()) - (a.size() < b.size());
    }
    default:
        break;
    }
    // Numbers: integers exactly, currency exactly against integers and currency, reals as reals.
    const bool leftInteger = IsIntegerType(left.type_), rightInteger = IsIntegerType(right.type_);
    const bool leftCurrency = left.type_ == varCurrency, rightCurrency = right.type_ == varCurrency;
    if (leftInteger && rightInteger)
        return CompareIntegers(std::get<std::int64_t>(left.value_), std::get<std::int64_t>(right.value_));
    if (leftCurrency && rightCurrency)
        return CompareIntegers(std::get<std::int64_t>(left.value_), std::get<std::int64_t>(right.value_));
    if ((leftInteger || leftCurrency) && (rightInteger || rightCurrency)) {
        // Integer against currency: compare scaled, in 128 bits so nothing overflows.
        const __int128 a =
            static_cast<__int128>(std::get<std::int64_t>(left.value_)) * (leftCurrency ? 1 : Currency::Scale);
        const __int128 b = static_cast<__int128>(std::get<std::int64_t>(right.value_)) *
                           (rightCurrency ? 1 : Currency::Scale);
        return (a > b) - (a < b);
    }
    if (leftInteger) return CompareIntegerReal(std::get<std::int64_t>(left.value_), right.AsDouble());
    // The helper takes the integer first, so the operands are swapped and the sign is turned back.
    if (rightInteger) return -CompareIntegerReal(std::get<std::int64_t>(right.value_), left.AsDouble());
    // Reached by two reals, or by a real and a currency amount, which is compared as a double.
    return CompareReals(left.AsDouble(), right.AsDouble());
}

// Must stay in step with VarCompare: values that compare equal need equal hashes, or grouping by
// hash would split them. Unequal values may collide, as large integers that round to the same
// double do.
std::size_t VarHash(const Variant& value) {
    const TVarType type = value.VarType();
    switch (GroupOf(type)) {
    case 0:
        return 0;
    case 1:
        return value.AsBoolean() ? 2 : 1;
    case 3:
        // Texts equal by the locale rule are the same bytes (its last level compares them).
        return std::hash<std::string_view>()(std::get<std::string>(value.value_));
    case 4: {
        std::size_t result = 4;
        for (const Variant& element : value.Elements())
            result = result * 31 + VarHash(element);
        return result;
    }
    default:
        break;
    }
    // Numbers of every type compare by value: hash that value as a real (0 and -0 alike, one NaN).
    const double real = value.AsDouble();
    if (std::isnan(real)) return 3;
    // Replaces -0 by 0 because the two compare equal.
    return std::hash<double>()(real == 0 ? 0.0 : real);
}

TVarType VarType(const Variant& value) {
    return value.VarType();
}
bool VarIsNull(const Variant& value) {
    return value.IsNull();
}
bool VarIsEmpty(const Variant& value) {
    return value.IsEmpty();
}
bool VarIsArray(const Variant& value) {
    return value.IsArray();
}

std::string VarToStr(const Variant& value) {
    return value.IsNull() ? std::string() : value.AsString();
}

// Null converts just to Null or Empty; the other targets raise through the As methods. An array
// can be returned unchanged under its own type, but no other value can be turned into one, as
// array types fall to the default branch.
Variant VarAsType(const Variant& value, TVarType type) {
    if (type == value.VarType()) return value;
    switch (type) {
    case varEmpty:
        return Variant();
    case varNull:
        return Variant::Null();
    // Goes through AsInteger and then checks the narrower range, so 40000 raises instead of
    // wrapping to a negative short.
    case varSmallint: {
        const int integer = value.AsInteger();
        if (integer < -32768 || integer > 32767) throw EVariantError("Invalid variant type conversion");
        return Variant(static_cast<short>(integer));
    }
    case varInteger:
        return Variant(value.AsInteger());
    case varByte: {
        const int integer = value.AsInteger();
        if (integer < 0 || integer > 255) throw EVariantError("Invalid variant type conversion");
        return Variant(static_cast<unsigned char>(integer));
    }
    case varInt64:
        // The cast picks one constructor whichever type int64_t names on the platform; the result
        // is tagged varInt64.
        return Variant(static_cast<long long>(value.AsInt64()));
    case varSingle:
        return Variant(static_cast<float>(value.AsDouble()));
    case varDouble:
        return Variant(value.AsDouble());
    case varCurrency:
        return Variant(value.AsCurrency());
    case varDate:
        return Variant::FromDateTime(value.AsDateTime());
    case varBoolean:
        return Variant(value.AsBoolean());
    case varString:
        return Variant(value.AsString());
    default:
        throw EVariantError("Invalid variant type conversion");
    }
}

Variant VarArrayOf(std::initializer_list<Variant> elements) {
    return Variant::ArrayOf(std::vector<Variant>(elements));
}
Variant VarArrayCreate(int lowBound, int highBound) {
    return Variant::Array(lowBound, highBound);
}
int VarArrayLowBound(const Variant& value) {
    return value.LowBound();
}
int VarArrayHighBound(const Variant& value) {
    return value.HighBound();
}

// Scales before rounding, so the rounding falls on the smallest currency unit. AsCurrency limits
// the value before it calls this.
Currency Currency::FromDouble(double value) {
    const double scaled = value * Scale;
    return Currency{Round(scaled)};
}
