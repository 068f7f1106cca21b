// Numbers to text and back by the locale settings (platform/rtl/Locale.h): FloatToStr, FloatToStrF,
// FormatFloat, StrToFloat, and Format with the class library's specifiers.
// Decimal rounding is half away from zero on the exact binary value: FormatFloat("0.00", 0.125) is "0.13".
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

enum TFloatFormat { ffGeneral, ffExponent, ffFixed, ffNumber, ffCurrency };

// The plain real-to-text form: up to 15 significant digits, no trailing zeros, scientific ("1E20",
// "1.5E-7") only when the exponent is beyond 15 digits or the value is below 0.0001.
std::string FloatToStr(double value);
// ffGeneral: the shortest of fixed and scientific within precision significant digits; digits is the
//   least number of exponent digits.
// ffExponent: "-d.ddd...E+ddd" with precision significant digits and at least digits exponent digits.
// ffFixed: "-ddd.ddd" with digits decimals; ffNumber adds thousand separators; ffCurrency writes
//   CurrencyString by CurrencyFormat/NegCurrFormat. These three turn scientific when the integer part
//   has more than precision digits.
// Precision is at most 18; NaN and infinities are "NAN", "INF" and "-INF".
std::string FloatToStrF(double value, TFloatFormat format, int precision, int digits);
// Sections "positive;negative;zero" (an empty or missing one uses the first; the zero section also
// serves values that round to zero), with 0 and # digit placeholders, '.' the decimal separator,
// ',' thousand separators, E+ E- e+ e- scientific, and '...' or "..." literals. An empty format is
// FloatToStr.
std::string FormatFloat(std::string_view format, double value);

// Decimal with DecimalSeparator, optional sign and exponent, spaces around; anything else raises
// EConvertError "'text' is not a valid floating point value".
double StrToFloat(std::string_view text);
bool TryStrToFloat(std::string_view text, double& value);

// One argument of Format: an integer, a real, a text, a character or a pointer.
class TFormatArg {
public:
    enum Kind { Integer, Real, Text, Pointer, Boolean };

    TFormatArg(int value) : kind_(Integer), integer_(value), int32_(true) {}
    TFormatArg(unsigned value) : kind_(Integer), integer_(value) {}
    TFormatArg(short value) : kind_(Integer), integer_(value), int32_(true) {}
    TFormatArg(unsigned short value) : kind_(Integer), integer_(value) {}
    TFormatArg(unsigned char value) : kind_(Integer), integer_(value) {}
    TFormatArg(long value) : kind_(Integer), integer_(value) {}
    TFormatArg(long long value) : kind_(Integer), integer_(value) {}
    TFormatArg(unsigned long value)
        : kind_(Integer), integer_(static_cast<std::int64_t>(value)), unsigned_(true) {}
    TFormatArg(unsigned long long value)
        : kind_(Integer), integer_(static_cast<std::int64_t>(value)), unsigned_(true) {}
    TFormatArg(double value) : kind_(Real), real_(value) {}
    TFormatArg(float value) : kind_(Real), real_(value) {}
    TFormatArg(const char* value) : kind_(Text), text_(value ? value : "") {}
    TFormatArg(std::string value) : kind_(Text), text_(std::move(value)) {}
    TFormatArg(std::string_view value) : kind_(Text), text_(value) {}
    TFormatArg(char value) : kind_(Text), text_(1, value) {}
    TFormatArg(const void* value) : kind_(Pointer), pointer_(value) {}
    TFormatArg(std::nullptr_t) : kind_(Pointer) {}
    // Accepted as an argument, as the class library's, but no specifier takes it.
    TFormatArg(bool value) : kind_(Boolean), integer_(value) {}

    Kind GetKind() const { return kind_; }
    std::int64_t GetInteger() const { return integer_; }
    // A negative 32-bit value read as unsigned is taken modulo 2^32, as the class library's Integer.
    std::uint64_t GetUnsigned() const;
    double GetReal() const { return real_; }
    const std::string& GetText() const { return text_; }
    const void* GetPointer() const { return pointer_; }

private:
    Kind kind_;
    std::int64_t integer_ = 0;
    bool int32_ = false;
    bool unsigned_ = false;
    double real_ = 0;
    std::string text_;
    const void* pointer_ = nullptr;
};

// "%" [index ":"] ["-"] [width] ["." precision] type, width and precision may be '*' (taken from
// the arguments), "%%" is a percent sign. Types: d (integer, precision = least digits), u (unsigned),
// x (upper-case hexadecimal), s (text, precision = most characters), f e g n m (reals: fixed,
// exponent, general, number with thousands, currency; precision as FloatToStrF's digits or, for
// e and g, significant digits), p (pointer). A missing argument raises EConvertError
// "No argument for format '...'", a mismatched one "Format '...' invalid or incompatible with argument".
std::string Format(std::string_view format, std::initializer_list<TFormatArg> args);
std::string Format(std::string_view format, std::span<const TFormatArg> args);
