// Reals to text by the class library's rules. Every path goes through ToDecimal, which takes the
// exact decimal expansion of the double and rounds it once, half away from zero, so "0.125" to two
// places is "0.13" and no answer depends on the C library's rounding mode.
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Locale.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

// Turns doubles into text and text into doubles, with separators and currency layout read from the
// locale variables during the call. On the way out, infinities and NaN are answered first; then
// ToDecimal yields a sign, an exponent and trimmed digits, which DigitAt reads back by power of
// ten. FloatToStrF passes them to a general, scientific or fixed layout. FormatFloat splits its
// pattern into sections, measures the chosen one, rounds to the places counted there and only then
// writes it. TryStrToFloat is the way back and shares just the decimal separator with the rest.
constexpr int MaxPrecision = 18;

// value = 0.digits x 10^exponent; digits has no trailing zeros and is empty for zero.
struct Decimal {
    bool negative = false;
    int exponent = 0;
    std::string digits;

    bool IsZero() const { return digits.empty(); }
};

// Rounds to at most precision significant digits and at most decimals digits after the point.
Decimal ToDecimal(double value, int precision, int decimals) {
    Decimal result;
    // Negative zero compares equal to zero too, so it loses its sign here.
    if (value == 0) return result;
    precision = std::clamp(precision, 1, MaxPrecision);
    // to_chars is exact and ignores the process locale (which Qt sets from the environment).
    char buffer[80];
    // Forty places give 41 digits in the form "1.25e-01"; the longest result is under 50
    // characters, and one byte is held back for the terminator that atoi needs.
    const auto written = std::to_chars(buffer, buffer + sizeof buffer - 1, std::fabs(value),
                                       std::chars_format::scientific, 40);
    *written.ptr = '\0';
    std::string all(1, buffer[0]);
    const char* p = buffer + 2;
    while (*p != 'e')
        all += *p++;
    // One is added because the point moves from behind the first digit to before it: 0.125 is
    // 1.25e-01, which becomes 0.125 x 10^0.
    result.exponent = std::atoi(p + 1) + 1;
    result.negative = value < 0;
    // The number of leading digits to keep under both limits. For 0.125 to two places it is
    // min(18, 0 + 2) = 2, so "12" stays and the following '5' rounds it up to "13".
    const int keep = std::min(precision, result.exponent + decimals);
    // Below zero the value is less than a tenth of the last place, so it cannot round up. Exactly
    // zero is different: 0.006 to two places keeps no digit, yet its '6' carries into a new '1'
    // and gives 0.01.
    if (keep < 0) return Decimal{};
    std::string digits = all.substr(0, static_cast<std::size_t>(keep));
    // Since keep is at most 18 and 41 digits were produced, the digit inspected here exists.
    if (all[static_cast<std::size_t>(keep)] >= '5') {
        int i = keep - 1;
        while (i >= 0 && digits[static_cast<std::size_t>(i)] == '9')
            digits[static_cast<std::size_t>(i--)] = '0';
        if (i >= 0) {
            ++digits[static_cast<std::size_t>(i)];
        } else {
            // Every kept digit was a 9, or none was kept, so the carry becomes a new leading
            // digit: 9.99 to one place goes from "99" to "100" with exponent 2, which is 10.
            digits.insert(digits.begin(), '1');
            ++result.exponent;
        }
    }
    // DigitAt supplies zeros beyond the stored digits, so dropping them loses nothing and makes an
    // empty string the one test for zero.
    while (!digits.empty() && digits.back() == '0')
        digits.pop_back();
    // A fresh Decimal also clears the sign, so -0.001 to two places prints as "0.00" without a
    // minus.
    if (digits.empty()) return Decimal{};
    result.digits = digits;
    return result;
}

std::string Special(double value) {
    if (std::isnan(value)) return "NAN";
    return value < 0 ? "-INF" : "INF";
}

// The digit at a power of ten: position 0 is the units, -1 the tenths.
char DigitAt(const Decimal& d, int position) {
    // 1234.5 is stored as "12345" with exponent 4, so position 0 finds index 3, the '4'. Positions
    // outside the stored digits read as '0', which restores both trimmed zeros and those after the
    // point in 0.05.
    const int index = d.exponent - 1 - position;
    if (index < 0 || index >= static_cast<int>(d.digits.size())) return '0';
    return d.digits[static_cast<std::size_t>(index)];
}

std::string IntegerPart(const Decimal& d, bool thousands) {
    std::string result;
    // Starting from at least one position writes "0" for values below 1. The sign is left to the
    // caller.
    for (int position = std::max(d.exponent, 1) - 1; position >= 0; --position) {
        result += DigitAt(d, position);
        if (thousands && position > 0 && position % 3 == 0) result += ThousandSeparator;
    }
    return result;
}

std::string ExponentText(int exponent, int minimumDigits, bool plusSign) {
    std::string digits = std::to_string(std::abs(exponent));
    // The minimum only pads: 5 with a minimum of 2 gives "05", while 123 stays whole.
    if (static_cast<int>(digits.size()) < minimumDigits)
        digits.insert(0, static_cast<std::size_t>(minimumDigits) - digits.size(), '0');
    return (exponent < 0 ? "-" : plusSign ? "+" : "") + digits;
}

// d.ddd (trailing zeros removed unless padTo digits are asked for) E exponent.
std::string Scientific(const Decimal& d, int padTo, int exponentDigits, bool plusSign) {
    std::string digits = d.IsZero() ? "0" : d.digits;
    if (static_cast<int>(digits.size()) < padTo)
        digits.append(static_cast<std::size_t>(padTo) - digits.size(), '0');
    std::string result = d.negative ? "-" : "";
    result += digits[0];
    if (digits.size() > 1) result += DecimalSeparator + digits.substr(1);
    // The stored exponent is one higher than that of the d.ddd form, hence the subtraction. Zero
    // has no leading digit to shift and is written with exponent 0.
    return result + "E" + ExponentText(d.IsZero() ? 0 : d.exponent - 1, exponentDigits, plusSign);
}

std::string General(double value, int precision, int digits) {
    // 9999 places is beyond the smallest double's exponent, so precision alone limits the digits.
    const Decimal d = ToDecimal(value, precision, 9999);
    if (d.IsZero()) return "0";
    // Plain notation reaches down to 0.0001, whose stored exponent is -3; 0.00001 becomes "1E-5".
    // At the upper end, more integer digits than the precision would need made-up zeros, so those
    // values go to scientific form as well.
    if (d.exponent > std::clamp(precision, 1, MaxPrecision) || d.exponent < -3)
        return Scientific(d, 0, digits, false);
    std::string result = d.negative ? "-" : "";
    result += IntegerPart(d, false);
    // 0.05 has one digit and exponent -1, giving two places; 1200 has two digits and exponent 4,
    // giving -2 and therefore no point.
    const int decimals = static_cast<int>(d.digits.size()) - d.exponent;
    if (decimals > 0) {
        result += DecimalSeparator;
        for (int position = -1; position >= -decimals; --position)
            result += DigitAt(d, position);
    }
    return result;
}

std::string Fixed(const Decimal& d, int decimals, bool thousands) {
    std::string result = IntegerPart(d, thousands);
    if (decimals > 0) {
        result += DecimalSeparator;
        for (int position = -1; position >= -decimals; --position)
            result += DigitAt(d, position);
    }
    return result;
}

// The amount arrives without a sign. The flag comes from the rounded value, so a small negative
// amount that rounds to zero takes the positive layout.
std::string CurrencyText(const std::string& amount, bool negative) {
    const std::string& c = CurrencyString;
    if (!negative) {
        switch (CurrencyFormat) {
        case 1:
            return amount + c;
        case 2:
            return c + " " + amount;
        case 3:
            return amount + " " + c;
        default:
            return c + amount;
        }
    }
    switch (NegCurrFormat) {
    case 1:
        return "-" + c + amount;
    case 2:
        return c + "-" + amount;
    case 3:
        return c + amount + "-";
    case 4:
        return "(" + amount + c + ")";
    case 5:
        return "-" + amount + c;
    case 6:
        return amount + "-" + c;
    case 7:
        return amount + c + "-";
    case 8:
        return "-" + amount + " " + c;
    case 9:
        return "-" + c + " " + amount;
    case 10:
        return amount + " " + c + "-";
    case 11:
        return c + " " + amount + "-";
    case 12:
        return c + " -" + amount;
    case 13:
        return amount + "- " + c;
    case 14:
        return "(" + c + " " + amount + ")";
    case 15:
        return "(" + amount + " " + c + ")";
    default:
        return "(" + c + amount + ")";
    }
}

// One section of a FormatFloat pattern, measured.
struct Section {
    std::string_view text;
    int integerPlaceholders = 0;
    // In "#,##0.00" this is 3, the fourth integer placeholder; -1 means the section has no integer
    // '0'.
    int firstIntegerZero = -1; // index among the integer placeholders from which zeros are written
    int fractionPlaceholders = 0;
    int fractionZeros = 0; // fraction placeholders up to and including the last '0'
    bool thousands = false;
    bool scientific = false;
};

// Counts what ApplySection must know before it writes its first character, since the position of
// the first digit depends on the number of placeholders still to come. Quoted text is skipped, and
// an unclosed quote runs to the end. Both functions must recognise quotes and exponents alike, or
// the counts would not fit the text written.
Section Measure(std::string_view text) {
    Section s;
    s.text = text;
    bool afterPoint = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"' || c == '\'') {
            const std::size_t close = text.find(c, i + 1);
            i = close == std::string_view::npos ? text.size() : close;
        } else if ((c == 'E' || c == 'e') && i + 1 < text.size() &&
                   (text[i + 1] == '+' || text[i + 1] == '-')) {
            s.scientific = true;
            break; // what follows is the exponent
        } else if (c == '0' || c == '#') {
            if (afterPoint) {
                ++s.fractionPlaceholders;
                if (c == '0') s.fractionZeros = s.fractionPlaceholders;
            } else {
                if (c == '0' && s.firstIntegerZero < 0) s.firstIntegerZero = s.integerPlaceholders;
                ++s.integerPlaceholders;
            }
        } else if (c == '.' && !afterPoint) {
            afterPoint = true;
        } else if (c == ',') {
            s.thousands = true;
        }
    }
    return s;
}

std::string ApplySection(const Section& s, const Decimal& d, int exponent, bool writeMinus) {
    // Digits: integer positions counted from the units; in scientific form the mantissa's.
    const int integerDigits = std::max(d.IsZero() ? 0 : d.exponent, 0);
    std::string result;
    bool pastPoint = false;
    int integerIndex = 0, fractionIndex = 0;
    bool minusWritten = !writeMinus;
    // Places up to the last '0' are shown regardless, and a '#' counts only up to the last nonzero
    // digit: with "0.00##", 1.5 gives "1.50" and 1.234 gives "1.234".
    const int fractionShown = [&] {
        int shown = s.fractionZeros;
        for (int position = -1; position >= -s.fractionPlaceholders; --position)
            if (DigitAt(d, position) != '0') shown = std::max(shown, -position);
        return shown;
    }();
    auto writeIntegerPosition = [&](int position, bool zeroFill) {
        const bool real = position < integerDigits;
        if (!real && !zeroFill) return;
        result += real ? DigitAt(d, position) : '0';
        // Zeros filled in are grouped as well, so 5 under "0,000" is "0,005". A '#' with no digit
        // has returned already and leaves no stray separator.
        if (s.thousands && position > 0 && position % 3 == 0) result += ThousandSeparator;
    };
    for (std::size_t i = 0; i < s.text.size(); ++i) {
        const char c = s.text[i];
        if (c == '"' || c == '\'') {
            const std::size_t close = s.text.find(c, i + 1);
            const std::size_t end = close == std::string_view::npos ? s.text.size() : close;
            result.append(s.text.substr(i + 1, end - i - 1));
            i = end;
        } else if ((c == 'E' || c == 'e') && s.scientific && i + 1 < s.text.size() &&
                   (s.text[i + 1] == '+' || s.text[i + 1] == '-')) {
            int zeros = 0;
            std::size_t j = i + 2;
            while (j < s.text.size() && s.text[j] == '0')
                ++zeros, ++j;
            result += c;
            // The zeros after the exponent sign set its minimum width, capped at four; the sign in
            // the pattern decides whether a plus is written.
            result += ExponentText(exponent, std::min(zeros, 4), s.text[i + 1] == '+');
            i = j - 1;
        } else if ((c == '0' || c == '#') && !pastPoint) {
            // The minus waits for the first placeholder, so literals before it stay in front: -5
            // under "$0.00" is "$-5.00".
            if (!minusWritten) result += '-', minusWritten = true;
            const int position = s.integerPlaceholders - 1 - integerIndex;
            const bool zeroFill = s.firstIntegerZero >= 0 && integerIndex >= s.firstIntegerZero;
            // The first placeholder also writes the digits that have no placeholder of their own,
            // so a short pattern never cuts the number: 12345 under "0" writes positions 4 to 1
            // here, then the units.
            if (integerIndex == 0)
                for (int extra = integerDigits - 1; extra > position; --extra)
                    writeIntegerPosition(extra, true);
            writeIntegerPosition(position, zeroFill);
            ++integerIndex;
        } else if ((c == '0' || c == '#') && pastPoint) {
            if (!minusWritten) result += '-', minusWritten = true;
            if (fractionIndex < fractionShown) result += DigitAt(d, -1 - fractionIndex);
            ++fractionIndex;
        } else if (c == '.' && !pastPoint) {
            pastPoint = true;
            if (!minusWritten && s.integerPlaceholders == 0) result += '-', minusWritten = true;
            // With no fraction digit to show, the separator is dropped too: 3 under "0.##" is "3".
            if (fractionShown > 0) result += DecimalSeparator;
        } else if (c == ',') {
            // Marks grouping; written by the digits themselves.
        } else {
            result += c;
        }
    }
    if (!minusWritten) result.insert(0, "-");
    return result;
}

// Splits at ';' outside quotes.
std::vector<std::string_view> Sections(std::string_view format) {
    std::vector<std::string_view> sections;
    std::size_t start = 0;
    char quote = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (quote) {
            if (format[i] == quote) quote = 0;
        } else if (format[i] == '"' || format[i] == '\'') {
            quote = format[i];
        } else if (format[i] == ';') {
            sections.push_back(format.substr(start, i - start));
            start = i + 1;
        }
    }
    sections.push_back(format.substr(start));
    return sections;
}

} // namespace

std::string FloatToStr(double value) {
    return FloatToStrF(value, ffGeneral, 15, 0);
}

std::string FloatToStrF(double value, TFloatFormat format, int precision, int digits) {
    if (!std::isfinite(value)) return Special(value);
    precision = std::clamp(precision, 1, MaxPrecision);
    switch (format) {
    case ffGeneral:
        // For the general and exponent formats digits is the minimum width of the exponent; for
        // the others it is the number of decimals.
        return General(value, precision, std::clamp(digits, 0, 4));
    case ffExponent:
        return Scientific(ToDecimal(value, precision, 9999), precision, std::clamp(digits, 0, 4), true);
    default:
        break;
    }
    digits = std::clamp(digits, 0, MaxPrecision);
    const Decimal d = ToDecimal(value, precision, digits);
    // The precision cannot cover the integer part, so the general form takes over: 1234567 with
    // precision 5 gives "1.2346E6".
    if (d.exponent > precision) return General(value, precision, 0);
    const std::string amount = Fixed(d, digits, format != ffFixed);
    if (format == ffCurrency) return CurrencyText(amount, d.negative);
    return (d.negative ? "-" : "") + amount;
}

std::string FormatFloat(std::string_view format, double value) {
    if (!std::isfinite(value)) return Special(value);
    if (format.empty()) return FloatToStr(value);
    const std::vector<std::string_view> sections = Sections(format);
    // A missing or empty section counts as not given, and the first one then serves, with a minus
    // for negative values.
    auto has = [&](std::size_t index) { return sections.size() > index && !sections[index].empty(); };
    std::size_t chosen = 0;
    if (value < 0 && has(1))
        chosen = 1;
    else if (value == 0 && has(2))
        chosen = 2;
    Section section = Measure(sections[chosen]);

    auto round = [&](const Section& s, int& exponent) {
        exponent = 0;
        if (!s.scientific) return ToDecimal(value, MaxPrecision, s.fractionPlaceholders);
        const int significant = std::max(s.integerPlaceholders + s.fractionPlaceholders, 1);
        Decimal d = ToDecimal(value, significant, 9999);
        if (!d.IsZero()) {
            // The mantissa keeps as many integer digits as there are integer placeholders (at least one).
            const int integerDigits = std::max(s.integerPlaceholders, 1);
            // Moves the point so that the mantissa fills the integer placeholders: 1234.5 under
            // "0.00E+00" rounds to "123" with exponent 4, leaving exponent 3 and mantissa 1.23,
            // hence "1.23E+03".
            exponent = d.exponent - integerDigits;
            d.exponent = integerDigits;
        }
        return d;
    };
    int exponent = 0;
    Decimal d = round(section, exponent);
    // A value may become zero only through rounding, as 0.001 does under "0.00;-0.00;zero". The
    // zero section then takes over, and must be measured and rounded for afresh because its
    // placeholders may differ.
    if (d.IsZero() && chosen != 2 && has(2)) {
        chosen = 2;
        section = Measure(sections[2]);
        d = round(section, exponent);
    }
    // The second section shows negativity by its own text, so no minus is added: -1.5 under
    // "0.00;(0.00)" is "(1.50)".
    const bool writeMinus = d.negative && chosen == 0 && !d.IsZero();
    d.negative = false;
    if (section.integerPlaceholders + section.fractionPlaceholders == 0) {
        // A section without placeholders is literal text only.
        return ApplySection(section, d, exponent, false);
    }
    return ApplySection(section, d, exponent, writeMinus);
}

// Accepts surrounding spaces, one decimal separator and an exponent, but no grouping. On failure
// value keeps what it held.
bool TryStrToFloat(std::string_view text, double& value) {
    std::size_t begin = 0, end = text.size();
    while (begin < end && text[begin] == ' ')
        ++begin;
    while (end > begin && text[end - 1] == ' ')
        --end;
    // Rewritten with '.' as the point for from_chars.
    std::string plain;
    bool digits = false, point = false, exponent = false;
    for (std::size_t i = begin; i < end; ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            digits = true;
            plain += c;
        } else if ((c == '+' || c == '-') && (i == begin || text[i - 1] == 'e' || text[i - 1] == 'E')) {
            plain += c;
        } else if (c == DecimalSeparator && !point && !exponent) {
            point = true;
            plain += '.';
        } else if ((c == 'e' || c == 'E') && digits && !exponent) {
            exponent = true;
            plain += 'e';
            if (i + 1 >= end) return false;
        } else {
            return false;
        }
    }
    // Testing digits first also keeps back() away from an empty string, as for blank input. The
    // sign tests catch an unfinished exponent such as "1e+".
    if (!digits || plain.back() == '+' || plain.back() == '-') return false;
    // from_chars ignores the process locale and takes no leading '+'.
    const char* first = plain.c_str() + (plain[0] == '+' ? 1 : 0);
    double parsed = 0;
    const auto [stop, error] = std::from_chars(first, plain.c_str() + plain.size(), parsed);
    // Out-of-range input such as "1e400" is an error here, not infinity, and the whole text must
    // have been consumed.
    if (error != std::errc() || *stop != '\0' || !std::isfinite(parsed)) return false;
    value = parsed;
    return true;
}

double StrToFloat(std::string_view text) {
    double value = 0;
    if (!TryStrToFloat(text, value)) RaiseInvalidText(text, "floating point value");
    return value;
}
