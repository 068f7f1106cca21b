// String routines of the run-time library. The Ansi routines use Qt's Unicode tables so that
// case mapping and the locale rule give the same answers on every machine, whatever its locale.
#include "platform/rtl/Strings.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Math.h"

#include <QString>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>

namespace {

char FoldAscii(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool IsIdentStart(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
bool IsBlank(char c) {
    return static_cast<unsigned char>(c) <= ' ';
}

QString ToQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

bool IsAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The three levels of the locale rule for one text: letters without accents or case, letters
// with accents but without case, and the decomposed text itself for the case level.
struct CollationKeys {
    QString base;
    QString accented;
    QString decomposed;
};

CollationKeys KeysOf(std::string_view text) {
    CollationKeys keys;
    keys.decomposed = ToQString(text).normalized(QString::NormalizationForm_D);
    keys.accented = keys.decomposed.toCaseFolded();
    keys.base.reserve(keys.accented.size());
    for (QChar c : keys.accented)
        if (!c.isMark()) keys.base.append(c);
    return keys;
}

int CompareUnits(const QString& left, const QString& right) {
    return Sign(QString::compare(left, right));
}

// Lower case sorts before upper case at the first position where the case differs.
int CompareCase(const QString& left, const QString& right) {
    const qsizetype length = std::min(left.size(), right.size());
    for (qsizetype i = 0; i < length; ++i) {
        if (left[i] == right[i]) continue;
        if (left[i].isLower() && right[i].isUpper()) return -1;
        if (left[i].isUpper() && right[i].isLower()) return 1;
        return left[i] < right[i] ? -1 : 1;
    }
    return Sign(static_cast<int>(left.size() - right.size()));
}

// Levels one and two of the locale rule.
int CompareWithoutCase(const CollationKeys& l, const CollationKeys& r) {
    if (int result = CompareUnits(l.base, r.base)) return result;
    return CompareUnits(l.accented, r.accented);
}

int FullCompareText(std::string_view left, std::string_view right) {
    return CompareWithoutCase(KeysOf(left), KeysOf(right));
}

int FullCompareStr(std::string_view left, std::string_view right) {
    const CollationKeys l = KeysOf(left), r = KeysOf(right);
    if (int result = CompareWithoutCase(l, r)) return result;
    if (int result = CompareCase(l.decomposed, r.decomposed)) return result;
    return CompareStr(left, right);
}

// The quick path of the locale rule, one pass without building keys. Up to the first pair of
// bytes that are neither equal nor the same ASCII letter, both texts fold to the same keys (an
// ASCII character always starts a new character, so decomposition cannot join it to what stands
// before). Two different ASCII characters there decide levels one and two at once, and so does
// the end of one text when the other goes on with an ASCII character; anything else (an accent,
// a combining mark, another script) goes to the full rule. With equal keys the first ASCII case
// difference decides level three, and texts without one are identical.
constexpr int Undecided = 2;

bool IsAsciiByte(unsigned char c) {
    return c < 0x80;
}

// a and b are unequal bytes with everything before them alike: the answer, 0 when they are the
// same letter in another case (noted in caseOrder), or Undecided.
int CompareAt(unsigned char a, unsigned char b, int& caseOrder) {
    if (!IsAsciiByte(a) || !IsAsciiByte(b)) return Undecided;
    const auto la = static_cast<unsigned char>(LowerAscii(static_cast<char>(a)));
    const auto lb = static_cast<unsigned char>(LowerAscii(static_cast<char>(b)));
    if (la != lb) return la < lb ? -1 : 1;
    if (caseOrder == 0) caseOrder = a > b ? -1 : 1; // 'a' > 'A': the lower case one first
    return 0;
}

// One text ended where the other goes on with next (everything before alike).
int CompareAtEnd(unsigned char next, bool leftEnded) {
    if (!IsAsciiByte(next)) return Undecided;
    return leftEnded ? -1 : 1;
}

int QuickCompare(std::string_view left, std::string_view right, bool withCase) {
    const std::size_t length = std::min(left.size(), right.size());
    std::size_t i = 0;
    // Equal bytes never decide anything, so equal words are skipped whole.
    for (std::uint64_t a, b; i + sizeof a <= length; i += sizeof a) {
        std::memcpy(&a, left.data() + i, sizeof a);
        std::memcpy(&b, right.data() + i, sizeof b);
        if (a != b) break;
    }
    int caseOrder = 0;
    for (; i < length; ++i) {
        const auto a = static_cast<unsigned char>(left[i]);
        const auto b = static_cast<unsigned char>(right[i]);
        if (a == b) continue;
        if (int result = CompareAt(a, b, caseOrder)) return result;
    }
    if (left.size() < right.size()) return CompareAtEnd(static_cast<unsigned char>(right[length]), true);
    if (right.size() < left.size()) return CompareAtEnd(static_cast<unsigned char>(left[length]), false);
    return withCase ? caseOrder : 0;
}

// The same over zero-terminated texts, which saves measuring them first.
int QuickCompare(const char* left, const char* right, bool withCase) {
    int caseOrder = 0;
    for (;; ++left, ++right) {
        const auto a = static_cast<unsigned char>(*left);
        const auto b = static_cast<unsigned char>(*right);
        if (a == b) {
            if (a == 0) return withCase ? caseOrder : 0;
            continue;
        }
        if (a == 0) return CompareAtEnd(b, true);
        if (b == 0) return CompareAtEnd(a, false);
        if (int result = CompareAt(a, b, caseOrder)) return result;
    }
}

std::string MapCase(std::string_view text, bool upper) {
    if (IsAscii(text)) return upper ? UpperCase(text) : LowerCase(text);
    const QString mapped = upper ? ToQString(text).toUpper() : ToQString(text).toLower();
    return mapped.toStdString();
}

std::size_t FindFrom(std::string_view text, std::string_view pattern, std::size_t from, bool ignoreCase) {
    if (!ignoreCase) return text.find(pattern, from);
    if (pattern.size() > text.size()) return std::string_view::npos;
    for (std::size_t i = from; i + pattern.size() <= text.size(); ++i)
        if (SameText(text.substr(i, pattern.size()), pattern)) return i;
    return std::string_view::npos;
}

[[noreturn]] void InvalidInteger(std::string_view text) {
    RaiseInvalidText(text, "integer value");
}

} // namespace

std::string TrimLeft(std::string_view text) {
    std::size_t first = 0;
    while (first < text.size() && IsBlank(text[first]))
        ++first;
    return std::string(text.substr(first));
}

std::string TrimRight(std::string_view text) {
    std::size_t end = text.size();
    while (end > 0 && IsBlank(text[end - 1]))
        --end;
    return std::string(text.substr(0, end));
}

std::string Trim(std::string_view text) {
    return TrimLeft(TrimRight(text));
}

std::string UpperCase(std::string_view text) {
    std::string result(text);
    for (char& c : result)
        c = FoldAscii(c);
    return result;
}

std::string LowerCase(std::string_view text) {
    std::string result(text);
    for (char& c : result)
        c = LowerAscii(c);
    return result;
}

std::string AnsiUpperCase(std::string_view text) {
    return MapCase(text, true);
}
std::string AnsiLowerCase(std::string_view text) {
    return MapCase(text, false);
}

int CompareStr(std::string_view left, std::string_view right) {
    return Sign(left.compare(right));
}
bool SameStr(std::string_view left, std::string_view right) {
    return left == right;
}

int CompareText(std::string_view left, std::string_view right) {
    const std::size_t length = std::min(left.size(), right.size());
    for (std::size_t i = 0; i < length; ++i) {
        const auto a = static_cast<unsigned char>(FoldAscii(left[i]));
        const auto b = static_cast<unsigned char>(FoldAscii(right[i]));
        if (a != b) return a - b;
    }
    return static_cast<int>(left.size()) - static_cast<int>(right.size());
}

bool SameText(std::string_view left, std::string_view right) {
    return left.size() == right.size() && CompareText(left, right) == 0;
}

int AnsiCompareText(std::string_view left, std::string_view right) {
    const int quick = QuickCompare(left, right, false);
    return quick != Undecided ? quick : FullCompareText(left, right);
}

int AnsiCompareText(const char* left, const char* right) {
    const int quick = QuickCompare(left, right, false);
    return quick != Undecided ? quick : FullCompareText(left, right);
}

int AnsiCompareStr(std::string_view left, std::string_view right) {
    const int quick = QuickCompare(left, right, true);
    return quick != Undecided ? quick : FullCompareStr(left, right);
}

int AnsiCompareStr(const char* left, const char* right) {
    const int quick = QuickCompare(left, right, true);
    return quick != Undecided ? quick : FullCompareStr(left, right);
}

bool AnsiSameText(std::string_view left, std::string_view right) {
    return AnsiCompareText(left, right) == 0;
}

int Pos(std::string_view substr, std::string_view text) {
    if (substr.empty()) return 0;
    const std::size_t at = text.find(substr);
    return at == std::string_view::npos ? 0 : static_cast<int>(at) + 1;
}

std::string Copy(std::string_view text, int index, int count) {
    if (index < 1) index = 1;
    const auto start = static_cast<std::size_t>(index - 1);
    if (count <= 0 || start >= text.size()) return {};
    return std::string(text.substr(start, static_cast<std::size_t>(count)));
}

std::string StringReplace(std::string_view text, std::string_view oldPattern, std::string_view newPattern,
                          TReplaceFlags flags) {
    if (oldPattern.empty()) return std::string(text);
    const bool ignoreCase = flags.Contains(rfIgnoreCase);
    std::string result;
    std::size_t from = 0;
    for (;;) {
        const std::size_t at = FindFrom(text, oldPattern, from, ignoreCase);
        if (at == std::string_view::npos) break;
        result.append(text.substr(from, at - from)).append(newPattern);
        from = at + oldPattern.size();
        if (!flags.Contains(rfReplaceAll)) break;
    }
    result.append(text.substr(from));
    return result;
}

std::string QuotedStr(std::string_view text) {
    std::string result = "'";
    for (char c : text) {
        if (c == '\'') result += '\'';
        result += c;
    }
    return result + "'";
}

std::string AdjustLineBreaks(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '\r' && c != '\n') {
            result += c;
            continue;
        }
        result += "\r\n";
        // The other half of a two-character break belongs to this one.
        if (i + 1 < text.size() && (text[i + 1] == '\r' || text[i + 1] == '\n') && text[i + 1] != c) ++i;
    }
    return result;
}

std::string IntToStr(std::int64_t value) {
    return std::to_string(value);
}

std::string rtl_detail::HexDigits(std::uint64_t bits, int digits) {
    static const char hex[] = "0123456789ABCDEF";
    std::string result;
    do {
        result.insert(result.begin(), hex[bits & 0xF]);
        bits >>= 4;
    } while (bits);
    if (static_cast<int>(result.size()) < digits)
        result.insert(0, static_cast<std::size_t>(digits) - result.size(), '0');
    return result;
}

bool TryStrToInt64(std::string_view text, std::int64_t& value) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    std::size_t end = text.size();
    while (end > i && text[end - 1] == ' ')
        --end;
    bool negative = false;
    if (i < end && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    unsigned base = 10;
    if (i < end && text[i] == '$') {
        base = 16;
        ++i;
    } else if (i + 1 < end && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    if (i >= end) return false;
    // Hexadecimal may fill all 64 bits (as the class library's $FFFFFFFFFFFFFFFF = -1); decimal may not.
    const std::uint64_t limit =
        base == 16
            ? std::numeric_limits<std::uint64_t>::max()
            : static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + (negative ? 1 : 0);
    std::uint64_t magnitude = 0;
    for (; i < end; ++i) {
        const char c = text[i];
        unsigned digit;
        if (c >= '0' && c <= '9')
            digit = static_cast<unsigned>(c - '0');
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = static_cast<unsigned>(c - 'a' + 10);
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = static_cast<unsigned>(c - 'A' + 10);
        else
            return false;
        if (magnitude > (limit - digit) / base) return false;
        magnitude = magnitude * base + digit;
    }
    value = static_cast<std::int64_t>(negative ? 0 - magnitude : magnitude);
    return true;
}

bool TryStrToInt(std::string_view text, int& value) {
    std::int64_t wide = 0;
    if (!TryStrToInt64(text, wide)) return false;
    // Hexadecimal fills 32 bits: $FFFFFFFF is -1.
    const bool hex = text.find_first_of("$xX") != std::string_view::npos;
    if (hex && wide >= 0 && wide <= 0xFFFFFFFFLL)
        wide = static_cast<std::int32_t>(static_cast<std::uint32_t>(wide));
    if (wide < std::numeric_limits<int>::min() || wide > std::numeric_limits<int>::max()) return false;
    value = static_cast<int>(wide);
    return true;
}

int StrToInt(std::string_view text) {
    int value = 0;
    if (!TryStrToInt(text, value)) InvalidInteger(text);
    return value;
}

int StrToIntDef(std::string_view text, int defaultValue) {
    int value = defaultValue;
    return TryStrToInt(text, value) ? value : defaultValue;
}

std::int64_t StrToInt64(std::string_view text) {
    std::int64_t value = 0;
    if (!TryStrToInt64(text, value)) InvalidInteger(text);
    return value;
}

std::int64_t StrToInt64Def(std::string_view text, std::int64_t defaultValue) {
    std::int64_t value = defaultValue;
    return TryStrToInt64(text, value) ? value : defaultValue;
}

bool IsValidIdent(std::string_view ident) {
    if (ident.empty() || !IsIdentStart(ident.front())) return false;
    for (char c : ident.substr(1))
        if (!IsIdentStart(c) && !(c >= '0' && c <= '9')) return false;
    return true;
}
