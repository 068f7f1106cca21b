// String routines of the run-time library over UTF-8 byte strings.
// Lengths and positions are in bytes and positions count from 1, as the class library's.
// Case-insensitive means ASCII folding unless the routine's name begins with Ansi: those follow
// the locale rule described at AnsiCompareStr.
#pragma once

#include "platform/rtl/Sets.h"

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>

// Removes leading and/or trailing spaces and control characters (bytes up to ' ').
std::string Trim(std::string_view text);
std::string TrimLeft(std::string_view text);
std::string TrimRight(std::string_view text);

// ASCII letters only; other bytes are kept.
std::string UpperCase(std::string_view text);
std::string LowerCase(std::string_view text);
// Every letter, UTF-8 aware.
std::string AnsiUpperCase(std::string_view text);
std::string AnsiLowerCase(std::string_view text);

// Byte order; the sign of the result tells the order.
int CompareStr(std::string_view left, std::string_view right);
bool SameStr(std::string_view left, std::string_view right);
// Byte order after folding ASCII letters to upper case.
int CompareText(std::string_view left, std::string_view right);
bool SameText(std::string_view left, std::string_view right);

// The locale rule, the same on every machine: texts are compared first by their letters with
// accents and case removed ("a" < "B" < "é" = "e" < "z"), then by accents ("e" < "é"), then by
// case, lower case first ("a" < "A"); texts equal at every level compare by bytes, so only
// identical texts compare equal. AnsiCompareText stops after the accent level, so it equals
// only texts that differ in case alone.
int AnsiCompareStr(std::string_view left, std::string_view right);
int AnsiCompareText(std::string_view left, std::string_view right);
// The same for zero-terminated texts, read in the one pass that compares them (record buffers
// are sorted this way).
int AnsiCompareStr(const char* left, const char* right);
int AnsiCompareText(const char* left, const char* right);
bool AnsiSameText(std::string_view left, std::string_view right);

// Position (from 1) of the first occurrence of substr in text; 0 when absent or substr is empty.
int Pos(std::string_view substr, std::string_view text);
// count bytes from index (from 1), clamped to the text; an index below 1 counts from 1.
std::string Copy(std::string_view text, int index, int count);

enum TReplaceFlag { rfReplaceAll, rfIgnoreCase };
using TReplaceFlags = TSet<TReplaceFlag, 8>;
// Replaces the first occurrence (every one with rfReplaceAll); rfIgnoreCase folds ASCII letters.
std::string StringReplace(std::string_view text, std::string_view oldPattern, std::string_view newPattern,
                          TReplaceFlags flags);

// Encloses in single quotes, doubling the quotes inside: O'Neil -> 'O''Neil'.
std::string QuotedStr(std::string_view text);
// Every line break (CR, LF, CR LF or LF CR) becomes CR LF.
std::string AdjustLineBreaks(std::string_view text);

std::string IntToStr(std::int64_t value);
namespace rtl_detail {
std::string HexDigits(std::uint64_t bits, int digits);
}
// Upper-case hexadecimal, at least digits wide, zero-filled; a negative value as two's complement of
// its own width: IntToHex(-1, 2) is "FFFFFFFF" for an int, "FFFFFFFFFFFFFFFF" for an int64.
template <std::integral T> std::string IntToHex(T value, int digits) {
    if constexpr (sizeof(T) <= 4)
        return rtl_detail::HexDigits(static_cast<std::uint32_t>(value), digits);
    else
        return rtl_detail::HexDigits(static_cast<std::uint64_t>(value), digits);
}

// Decimal with an optional sign, or hexadecimal with '$' or "0x"; surrounding spaces are allowed.
// Anything else, or a value out of range, raises EConvertError "'text' is not a valid integer value".
int StrToInt(std::string_view text);
int StrToIntDef(std::string_view text, int defaultValue);
std::int64_t StrToInt64(std::string_view text);
std::int64_t StrToInt64Def(std::string_view text, std::int64_t defaultValue);
// Parses without raising: true and value set on success, value untouched otherwise.
bool TryStrToInt(std::string_view text, int& value);
bool TryStrToInt64(std::string_view text, std::int64_t& value);

// True for a Pascal identifier: a letter or '_' followed by letters, digits and '_'.
bool IsValidIdent(std::string_view ident);
