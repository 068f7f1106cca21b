// Format: the class library's printf. Arguments are typed, so a specifier that does not match its
// argument raises EConvertError instead of reading the wrong bytes.
#include "platform/rtl/Format.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Locale.h"
#include "platform/rtl/Strings.h"

#include <vector>

std::uint64_t TFormatArg::GetUnsigned() const {
    // Only the int and short constructors set int32_, so an int of -1 gives 4294967295, while a
    // long long of -1 gives 18446744073709551615.
    if (int32_ && integer_ < 0) return static_cast<std::uint32_t>(integer_);
    return static_cast<std::uint64_t>(integer_);
}

namespace {

class Formatter {
public:
    Formatter(std::string_view format, std::span<const TFormatArg> args) : format_(format), args_(args) {}

    // Copies literal characters through and hands each '%' to Specifier. Specifier takes i by
    // reference and leaves it on the type letter, which the loop's own ++i then steps over.
    std::string Run() {
        std::string result;
        for (std::size_t i = 0; i < format_.size(); ++i) {
            if (format_[i] != '%') {
                result += format_[i];
                continue;
            }
            ++i;
            // A lone '%' at the end of the format fails this test and goes to Specifier, which
            // raises because no type letter is left.
            if (i < format_.size() && format_[i] == '%') {
                result += '%';
                continue;
            }
            result += Specifier(i);
        }
        return result;
    }

private:
    [[noreturn]] void Invalid() const {
        throw EConvertError("Format '" + std::string(format_) + "' invalid or incompatible with argument");
    }

    // Hands out arguments in order, and every '*', width or value takes one from the same counter.
    // The bounds test here also covers an explicit index, which Specifier stores without checking
    // it.
    const TFormatArg& NextArg() {
        if (next_ >= args_.size())
            throw EConvertError("No argument for format '" + std::string(format_) + "'");
        return args_[next_++];
    }

    // A number or '*'; -1 when neither is there.
    int Number(std::size_t& i) {
        if (i < format_.size() && format_[i] == '*') {
            ++i;
            const TFormatArg& arg = NextArg();
            if (arg.GetKind() != TFormatArg::Integer) Invalid();
            return static_cast<int>(arg.GetInteger());
        }
        int value = -1;
        while (i < format_.size() && format_[i] >= '0' && format_[i] <= '9') {
            value = (value < 0 ? 0 : value) * 10 + (format_[i++] - '0');
            // Checked after each digit, so value stays small enough that the next multiplication
            // by ten cannot overflow an int.
            if (value > 100000) Invalid();
        }
        return value;
    }

    // Parses the parts in a fixed order. "%2:-8.3f" reads 2, sees ':' and makes it the argument
    // index, then takes '-' as left alignment, 8 as width and 3 as precision. Without the ':' the
    // first number is already the width.
    std::string Specifier(std::size_t& i) {
        int width = Number(i);
        if (i < format_.size() && format_[i] == ':') {
            // What was read is the argument index.
            if (width < 0) Invalid();
            // Moves the shared counter, so later specifiers go on from here: after "%2:s" a plain
            // "%s" takes argument 3, counting from 0.
            next_ = static_cast<std::size_t>(width);
            ++i;
            width = -1;
        }
        bool left = false;
        if (i < format_.size() && format_[i] == '-') {
            left = true;
            ++i;
        }
        if (width < 0) width = Number(i);
        int precision = -1;
        if (i < format_.size() && format_[i] == '.') {
            ++i;
            precision = Number(i);
            if (precision < 0) precision = 0;
        }
        if (i >= format_.size()) Invalid();
        // Type letters match in either case, so "%D" equals "%d", and "%X" gives the same digits
        // as "%x".
        const char type =
            static_cast<char>(format_[i] >= 'A' && format_[i] <= 'Z' ? format_[i] - 'A' + 'a' : format_[i]);
        // The value is taken last: in "%*.*f" the arguments are width, precision and then the
        // real.
        const std::string text = Convert(type, NextArg(), precision);
        // Width only pads and never cuts. "%6d" of 42 gets four spaces in front, "%-6d" gets them
        // behind, and a missing width of -1 gives no padding.
        const int padding = width - static_cast<int>(text.size());
        if (padding <= 0) return text;
        return left ? text + std::string(static_cast<std::size_t>(padding), ' ')
                    : std::string(static_cast<std::size_t>(padding), ' ') + text;
    }

    std::string Convert(char type, const TFormatArg& arg, int precision) {
        switch (type) {
        case 'd':
        case 'u':
        case 'x': {
            if (arg.GetKind() != TFormatArg::Integer) Invalid();
            std::string digits;
            bool negative = false;
            if (type == 'x') {
                digits = IntToHex(static_cast<std::int64_t>(arg.GetUnsigned()), 1);
            } else if (type == 'u') {
                digits = std::to_string(arg.GetUnsigned());
            } else {
                negative = arg.GetInteger() < 0;
                digits = std::to_string(arg.GetInteger());
                // The sign comes off so that the zeros land between it and the digits: "%.5d" of
                // -42 goes from "42" to "00042" and then "-00042". Erasing the character also
                // avoids negating the lowest 64-bit value, which would overflow.
                if (negative) digits.erase(0, 1);
            }
            if (precision > static_cast<int>(digits.size()))
                digits.insert(0, static_cast<std::size_t>(precision) - digits.size(), '0');
            return negative ? "-" + digits : digits;
        }
        case 's': {
            if (arg.GetKind() != TFormatArg::Text) Invalid();
            const std::string& text = arg.GetText();
            // A precision at or beyond the length leaves the text whole: "%.3s" of "abcdef" is
            // "abc", "%.9s" is all of it.
            return precision >= 0 && static_cast<std::size_t>(precision) < text.size()
                       ? text.substr(0, static_cast<std::size_t>(precision))
                       : text;
        }
        case 'p':
            if (arg.GetKind() != TFormatArg::Pointer) Invalid();
            // Asks for two digits per byte of a pointer, 16 on a 64-bit build. Precision plays no
            // part here.
            return IntToHex(static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(arg.GetPointer())),
                            static_cast<int>(sizeof(void*) * 2));
        case 'f':
        case 'e':
        case 'g':
        case 'n':
        case 'm': {
            if (arg.GetKind() != TFormatArg::Real) Invalid();
            const double value = arg.GetReal();
            switch (type) {
            case 'f':
                return FloatToStrF(value, ffFixed, 18, precision < 0 ? 2 : precision);
            case 'n':
                return FloatToStrF(value, ffNumber, 18, precision < 0 ? 2 : precision);
            case 'm':
                // CurrencyDecimals is read at each call, so a change of the locale settings shows
                // in the next Format.
                return FloatToStrF(value, ffCurrency, 18, precision < 0 ? CurrencyDecimals : precision);
            case 'e':
                // For 'e' and 'g' the precision goes in as significant digits, whereas 'f', 'n'
                // and 'm' pass it as decimals with 18 significant digits fixed.
                return FloatToStrF(value, ffExponent, precision < 0 ? 15 : precision, 3);
            default:
                return FloatToStrF(value, ffGeneral, precision < 0 ? 15 : precision, 0);
            }
        }
        default:
            Invalid();
        }
    }

    std::string_view format_;
    std::span<const TFormatArg> args_;
    std::size_t next_ = 0;
};

} // namespace

std::string Format(std::string_view format, std::span<const TFormatArg> args) {
    // The Formatter keeps only views of the format and arguments, which outlive this expression. A
    // new one per call starts the argument counter at 0.
    return Formatter(format, args).Run();
}

std::string Format(std::string_view format, std::initializer_list<TFormatArg> args) {
    return Format(format, std::span<const TFormatArg>(args.begin(), args.size()));
}
