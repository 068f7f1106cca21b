// Dates and times to text and back by the locale settings. Formatting and parsing walk the same
// format letters, so whatever FormatDateTime writes with a locale pattern the parser reads back.
#include "platform/rtl/Clock.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Locale.h"
#include "platform/rtl/Strings.h"

#include <algorithm>

namespace {

// Nested patterns (c, ddddd, t ...) inside locale patterns go at most this deep.
constexpr int MaxDepth = 3;

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Counts how many times the letter at the position repeats, in either case, so "Mmm" is a run of
// 3. The position must lie inside the format; the result is at least 1.
std::size_t RunLength(std::string_view format, std::size_t at) {
    std::size_t end = at + 1;
    while (end < format.size() && Lower(format[end]) == Lower(format[at]))
        ++end;
    return end - at;
}

// The position must not lie past the end of the text, or the unsigned subtraction would wrap round
// to a huge length.
bool StartsWithNoCase(std::string_view text, std::size_t at, std::string_view prefix) {
    return text.size() - at >= prefix.size() && SameText(text.substr(at, prefix.size()), prefix);
}

// The am/pm token at the position, if any: "am/pm", "a/p" or "ampm", and its length.
std::size_t AmPmToken(std::string_view format, std::size_t at) {
    // The order does not matter, as the three tokens differ by their second or third letter.
    // Callers use the length both to tell the tokens apart and to step over them.
    if (StartsWithNoCase(format, at, "am/pm")) return 5;
    if (StartsWithNoCase(format, at, "a/p")) return 3;
    if (StartsWithNoCase(format, at, "ampm")) return 4;
    return 0;
}

// Gives the index of the matching closing quote. Without one the literal runs to the end of the
// pattern, and a caller that continues at the result plus one simply leaves its loop.
std::size_t QuotedEnd(std::string_view format, std::size_t at) {
    const std::size_t close = format.find(format[at], at + 1);
    return close == std::string_view::npos ? format.size() : close;
}

// True when an am/pm token follows in the pattern, which puts its hours on the 12-hour clock.
bool TwelveHourAfter(std::string_view format, std::size_t at) {
    for (std::size_t i = at; i < format.size(); ++i) {
        // Quoted text is stepped over, so the letters "am/pm" inside a literal do not switch the
        // clock.
        if (format[i] == '"' || format[i] == '\'')
            i = QuotedEnd(format, i);
        else if (AmPmToken(format, i))
            return true;
    }
    return false;
}

// A number as its digits, at least width of them; appended in place, as a grid formats every cell.
void AppendNumber(std::string& out, int value, int width = 1) {
    // Twelve places hold the ten digits of the largest 32-bit number. The digits come out lowest
    // first and are then appended in reverse: 7 with width 2 is stored as '7', '0' and written as
    // "07".
    char digits[12];
    int count = 0;
    // The test on the width also makes a zero appear: with value 0 and width 1 the loop still runs
    // once and gives "0".
    for (unsigned rest = static_cast<unsigned>(value); rest > 0 || count < width; rest /= 10)
        digits[count++] = static_cast<char>('0' + rest % 10);
    while (count > 0)
        out += digits[--count];
}

// A date and time taken apart once, so that nested patterns share the same values instead of
// decoding again. The weekday runs from 1 for Sunday to 7 for Saturday, hence the minus one where
// it indexes the day names.
struct Parts {
    unsigned short year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
    int weekday = 0;
};

Parts Decode(TDateTime value) {
    Parts p;
    DecodeDate(value, p.year, p.month, p.day);
    DecodeTime(value, p.hour, p.minute, p.second, p.millisecond);
    p.weekday = DayOfWeek(value);
    return p;
}

// Appends the value to the text by walking the pattern one token at a time; c, ddddd, dddddd and t
// call it again with a locale pattern, one level deeper.
void Write(std::string& out, std::string_view format, const Parts& p, int depth) {
    // A locale pattern may name itself, such as a ShortDateFormat containing "ddddd". The depth
    // limit ends that recursion, and the level beyond it writes nothing.
    if (depth > MaxDepth) return;
    char lastLetter = 0; // h when the last number written was an hour (so m means minutes)
    for (std::size_t i = 0; i < format.size();) {
        const char c = format[i];
        const char letter = Lower(c);
        if (c == '"' || c == '\'') {
            const std::size_t end = QuotedEnd(format, i);
            out.append(format.substr(i + 1, end - i - 1));
            i = end + 1;
            continue;
        }
        // Handled before the switch because the token mixes letters and a slash, which would
        // otherwise be written as separate characters. An 'a' that starts no such token is plain
        // text.
        if (letter == 'a') {
            const std::size_t length = AmPmToken(format, i);
            if (length == 4) {
                out += p.hour < 12 ? TimeAMString : TimePMString;
            } else if (length == 5) {
                // Copies the two letters from the pattern itself and so keeps their case: in
                // "AM/PM" the morning text starts at offset 0 and the afternoon text at offset 3.
                out.append(format.substr(p.hour < 12 ? i : i + 3, 2));
            } else if (length == 3) {
                out += format[p.hour < 12 ? i : i + 2];
            } else {
                out += c;
            }
            i += length ? length : 1;
            continue;
        }
        const std::size_t run = RunLength(format, i);
        switch (letter) {
        case 'c':
            Write(out, ShortDateFormat, p, depth + 1);
            if (p.hour || p.minute || p.second) {
                out += ' ';
                Write(out, LongTimeFormat, p, depth + 1);
            }
            i += 1;
            continue;
        case 'd':
            // More than six letters count as six, and the remainder is read as a new token: eight
            // d's give the long date followed by "dd".
            switch (std::min<std::size_t>(run, 6)) {
            case 1:
                AppendNumber(out, p.day);
                break;
            case 2:
                AppendNumber(out, p.day, 2);
                break;
            case 3:
                out += ShortDayNames[static_cast<std::size_t>(p.weekday - 1)];
                break;
            case 4:
                out += LongDayNames[static_cast<std::size_t>(p.weekday - 1)];
                break;
            case 5:
                Write(out, ShortDateFormat, p, depth + 1);
                break;
            default:
                Write(out, LongDateFormat, p, depth + 1);
                break;
            }
            i += std::min<std::size_t>(run, 6);
            lastLetter = 'd';
            continue;
        case 'm':
            // Separators leave lastLetter alone, so in "hh:mm" the m still follows the hour and
            // means minutes. Setting it to 'n' afterwards makes a later m a month again.
            if (lastLetter == 'h') {
                AppendNumber(out, p.minute, run == 1 ? 1 : 2);
                i += std::min<std::size_t>(run, 2);
                lastLetter = 'n';
                continue;
            }
            switch (std::min<std::size_t>(run, 4)) {
            case 1:
                AppendNumber(out, p.month);
                break;
            case 2:
                AppendNumber(out, p.month, 2);
                break;
            case 3:
                out += ShortMonthNames[p.month - 1u];
                break;
            default:
                out += LongMonthNames[p.month - 1u];
                break;
            }
            i += std::min<std::size_t>(run, 4);
            lastLetter = 'm';
            continue;
        case 'y':
            // One or two letters write the last two digits with a leading zero, so 2005 becomes
            // "05". Three or more write at least four digits, and the whole run is one token.
            if (run <= 2) {
                AppendNumber(out, p.year % 100, 2);
            } else {
                AppendNumber(out, p.year, 4);
            }
            i += run;
            lastLetter = 'y';
            continue;
        case 'h': {
            int hour = p.hour;
            // On the 12-hour clock both midnight and noon are written as 12: hour 0 gives 12, 12
            // gives 12 and 13 gives 1. The am/pm token is looked for only in this pattern, from
            // the hour onwards, not in an enclosing one.
            if (TwelveHourAfter(format, i)) hour = hour % 12 == 0 ? 12 : hour % 12;
            AppendNumber(out, hour, run == 1 ? 1 : 2);
            i += std::min<std::size_t>(run, 2);
            lastLetter = 'h';
            continue;
        }
        case 'n':
        case 's': {
            const int value = letter == 'n' ? p.minute : p.second;
            AppendNumber(out, value, run == 1 ? 1 : 2);
            i += std::min<std::size_t>(run, 2);
            lastLetter = letter;
            continue;
        }
        case 'z': {
            // The short form has no leading zeros: 7 milliseconds give "7" for z and "007" for
            // zzz.
            AppendNumber(out, p.millisecond, run <= 2 ? 1 : 3);
            i += std::min<std::size_t>(run, 3);
            continue;
        }
        case 't':
            Write(out, run == 1 ? ShortTimeFormat : LongTimeFormat, p, depth + 1);
            i += std::min<std::size_t>(run, 2);
            continue;
        case '/':
            out += DateSeparator;
            break;
        case ':':
            out += TimeSeparator;
            break;
        default:
            out += c;
            break;
        }
        // Only the single-character tokens get here; the other cases have already moved past their
        // run and continued.
        ++i;
    }
}

// --- Parsing: the text must follow the pattern token by token (see docs/rtl.md). ---

enum class AmPm { None, Am, Pm };

// What the parser has gathered so far. A value of -1 means that the pattern had no such part,
// which BuildDate refuses for year, month and day, and BuildTime refuses for the hour but takes as
// zero for the smaller units. The weekday counts from 0 for Sunday.
struct Fields {
    int year = -1, month = -1, day = -1, weekday = -1;
    int hour = -1, minute = -1, second = -1, millisecond = -1;
    bool twoDigitYear = false;
    AmPm amPm = AmPm::None;
    bool twelveHour = false;
};

// A cursor over the text being parsed. The position never passes the end of the text as long as
// SetPos gets only values that Pos returned; the length checks by subtraction rely on that.
class Reader {
public:
    explicit Reader(std::string_view text) : text_(text) {}

    bool AtEnd() const { return pos_ >= text_.size(); }
    std::size_t Pos() const { return pos_; }
    void SetPos(std::size_t pos) { pos_ = pos; }

    // Takes as many digits as it may and leaves further ones to the next token, so "20300131"
    // splits under "yyyymmdd" into 2030, 01 and 31. Callers ask for at most four digits, which
    // keeps the sum far from overflowing. The value is set only on success; its range is checked
    // later, when the date or time is built.
    bool Number(int minimumDigits, int maximumDigits, int& value, int* digitCount = nullptr) {
        int count = 0, result = 0;
        while (count < maximumDigits && pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') {
            result = result * 10 + (text_[pos_++] - '0');
            ++count;
        }
        if (count < minimumDigits) return false;
        value = result;
        if (digitCount) *digitCount = count;
        return true;
    }

    // One of the names (any case, longest first); its index.
    bool Name(const std::string* names, std::size_t count, int& index) {
        std::size_t best = 0;
        for (std::size_t i = 0; i < count; ++i) {
            const std::string& name = names[i];
            // Only a strictly longer name replaces the best one, so a name that is the beginning
            // of another cannot hide it, and of two equal names the first wins. Empty names are
            // passed over, as they would match anywhere.
            if (!name.empty() && name.size() > best && text_.size() - pos_ >= name.size() &&
                AnsiSameText(text_.substr(pos_, name.size()), name)) {
                best = name.size();
                index = static_cast<int>(i);
            }
        }
        pos_ += best;
        return best > 0;
    }

    bool Literal(char c) {
        if (c == ' ') {
            // A space in the pattern takes one or more in the text.
            if (pos_ >= text_.size() || text_[pos_] != ' ') return false;
            while (pos_ < text_.size() && text_[pos_] == ' ')
                ++pos_;
            return true;
        }
        if (pos_ < text_.size() && text_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }

    // Goes through Literal for each character, so a space inside quoted text also accepts several.
    // On failure the position may stay part way through; callers give up or set it back.
    bool Text(std::string_view literal) {
        for (char c : literal)
            if (!Literal(c)) return false;
        return true;
    }

    bool AmPmText(std::string_view am, std::string_view pm, AmPm& result) {
        // The longer word is tried first, because one may be the beginning of the other. With "p"
        // for am and "pm" for pm, the text "pm" must not be taken as "p" with an "m" left over.
        const bool amFirst = am.size() >= pm.size();
        for (int attempt = 0; attempt < 2; ++attempt) {
            const bool tryAm = (attempt == 0) == amFirst;
            const std::string_view word = tryAm ? am : pm;
            if (!word.empty() && text_.size() - pos_ >= word.size() &&
                AnsiSameText(text_.substr(pos_, word.size()), word)) {
                pos_ += word.size();
                result = tryAm ? AmPm::Am : AmPm::Pm;
                return true;
            }
        }
        return false;
    }

    void SkipSpaces() {
        while (pos_ < text_.size() && text_[pos_] == ' ')
            ++pos_;
    }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

bool Match(std::string_view format, Reader& in, Fields& f, int depth);

// Reads the second half of a "c" pattern after its date. A text that ends after the date is
// complete; otherwise spaces and the long time must follow.
bool MatchTimeOfC(Reader& in, Fields& f, int depth) {
    // "c" writes the time only when it is not midnight.
    const std::size_t start = in.Pos();
    if (in.AtEnd()) return true;
    if (!in.Literal(' ') || !Match(LongTimeFormat, in, f, depth + 1)) {
        in.SetPos(start);
        return false;
    }
    return true;
}

// The counterpart of Write: it consumes the text by the same tokens and run lengths and stores
// what it finds in the fields. A token added or changed in one must be changed in the other, or
// written text no longer reads back. It may return true with text left over, so callers check
// AtEnd themselves.
bool Match(std::string_view format, Reader& in, Fields& f, int depth) {
    // Unlike Write, which leaves out a pattern nested too deeply, parsing fails here.
    if (depth > MaxDepth) return false;
    char lastLetter = 0;
    for (std::size_t i = 0; i < format.size();) {
        const char c = format[i];
        const char letter = Lower(c);
        if (c == '"' || c == '\'') {
            const std::size_t end = QuotedEnd(format, i);
            if (!in.Text(format.substr(i + 1, end - i - 1))) return false;
            i = end + 1;
            continue;
        }
        if (letter == 'a') {
            const std::size_t length = AmPmToken(format, i);
            if (length) {
                // Noted even before the text is matched, so that BuildTime holds the hour to 1 to
                // 12 and converts it.
                f.twelveHour = true;
                bool ok = false;
                if (length == 4)
                    ok = in.AmPmText(TimeAMString, TimePMString, f.amPm) || in.AmPmText("AM", "PM", f.amPm);
                else if (length == 5)
                    ok = in.AmPmText("am", "pm", f.amPm);
                else
                    ok = in.AmPmText("a", "p", f.amPm);
                if (!ok) return false;
                i += length;
                continue;
            }
            if (!in.Literal(c)) return false;
            ++i;
            continue;
        }
        const std::size_t run = RunLength(format, i);
        switch (letter) {
        case 'c':
            if (!Match(ShortDateFormat, in, f, depth + 1) || !MatchTimeOfC(in, f, depth)) return false;
            i += 1;
            continue;
        case 'd': {
            const std::size_t used = std::min<std::size_t>(run, 6);
            bool ok = true;
            // Both d and dd accept one or two digits, so a shorter number is read even where the
            // pattern writes a leading zero. The date is checked as a whole in BuildDate.
            if (used <= 2)
                ok = in.Number(1, 2, f.day);
            else if (used == 3)
                ok = in.Name(ShortDayNames.data(), 7, f.weekday);
            else if (used == 4)
                ok = in.Name(LongDayNames.data(), 7, f.weekday);
            else
                ok = Match(used == 5 ? ShortDateFormat : LongDateFormat, in, f, depth + 1);
            if (!ok) return false;
            i += used;
            lastLetter = 'd';
            continue;
        }
        case 'm': {
            if (lastLetter == 'h') {
                if (!in.Number(1, 2, f.minute)) return false;
                i += std::min<std::size_t>(run, 2);
                lastLetter = 'n';
                continue;
            }
            const std::size_t used = std::min<std::size_t>(run, 4);
            int index = -1;
            bool ok = true;
            if (used <= 2)
                ok = in.Number(1, 2, f.month);
            else if ((ok = in.Name(used == 3 ? ShortMonthNames.data() : LongMonthNames.data(), 12, index)))
                f.month = index + 1;
            if (!ok) return false;
            i += used;
            lastLetter = 'm';
            continue;
        }
        case 'y': {
            int digits = 0;
            // The number of digits in the text, not in the pattern, decides how the year is read.
            // One or two digits leave the century to BuildDate, four stand as written, and three
            // are refused as ambiguous.
            if (!in.Number(1, 4, f.year, &digits) || digits == 3) return false;
            f.twoDigitYear = digits <= 2;
            i += run;
            lastLetter = 'y';
            continue;
        }
        case 'h':
            if (!in.Number(1, 2, f.hour)) return false;
            i += std::min<std::size_t>(run, 2);
            lastLetter = 'h';
            continue;
        case 'n':
        case 's':
            if (!in.Number(1, 2, letter == 'n' ? f.minute : f.second)) return false;
            i += std::min<std::size_t>(run, 2);
            lastLetter = letter;
            continue;
        case 'z':
            if (!in.Number(1, 3, f.millisecond)) return false;
            i += std::min<std::size_t>(run, 3);
            continue;
        case 't':
            if (!Match(run == 1 ? ShortTimeFormat : LongTimeFormat, in, f, depth + 1)) return false;
            i += std::min<std::size_t>(run, 2);
            continue;
        case '/':
            if (!in.Literal(DateSeparator)) return false;
            break;
        case ':':
            if (!in.Literal(TimeSeparator)) return false;
            break;
        default:
            if (!in.Literal(c)) return false;
            break;
        }
        ++i;
    }
    return true;
}

// Turns the gathered fields into a date and sets the value only when they form a real one.
bool BuildDate(Fields& f, TDateTime& value) {
    if (f.year < 0 || f.month < 0 || f.day < 0) return false;
    int year = f.year;
    if (f.twoDigitYear) {
        unsigned short current = 0, unusedMonth = 0, unusedDay = 0;
        DecodeDate(Date(), current, unusedMonth, unusedDay);
        const int window = TwoDigitYearCenturyWindow;
        const int base = current - window;
        // Puts a short year into the hundred years that start at base. With the clock in 2030 and
        // a window of 50, base is 1980 and its century 1900: 85 becomes 1985, while 75 first
        // becomes 1975, lies before base and moves to 2075. A window of 0 keeps the current
        // century.
        year += base / 100 * 100;
        if (window > 0 && year < base) year += 100;
    }
    TDateTime date = 0;
    if (!TryEncodeDate(year, f.month, f.day, date)) return false;
    // A day name in the text must agree with the date, as DayOfWeek counts from 1 and the field
    // from 0.
    if (f.weekday >= 0 && DayOfWeek(date) != f.weekday + 1) return false;
    value = date;
    return true;
}

bool BuildTime(const Fields& f, TDateTime& value) {
    if (f.hour < 0) return false;
    int hour = f.hour;
    if (f.twelveHour) {
        if (hour < 1 || hour > 12) return false;
        // The remainder turns 12 into 0 before the afternoon's 12 hours are added: 12 am gives 0,
        // 12 pm gives 12 and 3 pm gives 15.
        hour = hour % 12 + (f.amPm == AmPm::Pm ? 12 : 0);
    }
    return TryEncodeTime(hour, std::max(f.minute, 0), std::max(f.second, 0), std::max(f.millisecond, 0),
                         value);
}

std::string_view TrimSpaces(std::string_view text) {
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

bool ParseDate(std::string_view text, TDateTime& value) {
    Reader in(TrimSpaces(text));
    Fields f;
    // Testing AtEnd before building the date refuses any text left after the pattern.
    return Match(ShortDateFormat, in, f, 0) && in.AtEnd() && BuildDate(f, value);
}

// The pattern with its am/pm tokens (and the spaces before them) left out: the 24-hour reading.
std::string WithoutAmPm(std::string_view format) {
    std::string result;
    for (std::size_t i = 0; i < format.size();) {
        if (format[i] == '"' || format[i] == '\'') {
            const std::size_t end = QuotedEnd(format, i);
            // Quoted text is copied with its quotes, so that Match still sees a literal and am/pm
            // letters inside it survive.
            result.append(format.substr(i, end + 1 - i));
            i = end + 1;
        } else if (const std::size_t length = AmPmToken(format, i)) {
            // Drops the spaces before the token as well: "h:mm ampm" becomes "h:mm", which can
            // then match "14:30" to its end.
            while (!result.empty() && result.back() == ' ')
                result.pop_back();
            i += length;
        } else {
            result += format[i++];
        }
    }
    return result;
}

// The long time format, or the short one (which leaves out the seconds); either also on the
// 24-hour clock without the am/pm text.
bool ParseTime(Reader& in, TDateTime& value) {
    const std::size_t start = in.Pos();
    // The order sets which reading wins: the am/pm forms come first, so "2:30 PM" is 14:30. "14:30
    // PM" fails them all, since hour 14 is outside 1 to 12 and the 24-hour patterns leave " PM"
    // unread.
    const std::string formats[] = {LongTimeFormat, ShortTimeFormat, WithoutAmPm(LongTimeFormat),
                                   WithoutAmPm(ShortTimeFormat)};
    for (const std::string& format : formats) {
        in.SetPos(start);
        // Fresh fields for each attempt, as a failed match may already have stored an hour or an
        // am/pm mark.
        Fields f;
        if (Match(format, in, f, 0) && in.AtEnd() && BuildTime(f, value)) return true;
    }
    return false;
}

} // namespace

std::string FormatDateTime(std::string_view format, TDateTime value) {
    std::string out;
    Write(out, format.empty() ? std::string_view("c") : format, Decode(value), 0);
    return out;
}

std::string DateToStr(TDateTime value) {
    return FormatDateTime(ShortDateFormat, value);
}
std::string TimeToStr(TDateTime value) {
    return FormatDateTime(LongTimeFormat, value);
}
std::string DateTimeToStr(TDateTime value) {
    return FormatDateTime("c", value);
}

bool TryStrToDate(std::string_view text, TDateTime& value) {
    return ParseDate(text, value);
}

bool TryStrToTime(std::string_view text, TDateTime& value) {
    Reader in(TrimSpaces(text));
    return ParseTime(in, value);
}

bool TryStrToDateTime(std::string_view text, TDateTime& value) {
    text = TrimSpaces(text);
    Reader in(text);
    Fields f;
    TDateTime date = 0;
    // The date must be built before the rest is read, but it is kept in a local, so the caller's
    // value stays untouched if the time then fails.
    if (!Match(ShortDateFormat, in, f, 0) || !BuildDate(f, date)) return false;
    if (in.AtEnd()) {
        value = date;
        return true;
    }
    if (!in.Literal(' ')) return false;
    TDateTime time = 0;
    if (!ParseTime(in, time)) return false;
    // Before day 0 the fraction still counts forward from midnight, so it is taken away from a
    // negative whole day: -1 with 06:00 (0.25) gives -1.25, not -0.75.
    value = date < 0 ? date - time : date + time;
    return true;
}

TDateTime StrToDate(std::string_view text) {
    TDateTime value = 0;
    if (!TryStrToDate(text, value)) RaiseInvalidText(text, "date");
    return value;
}

TDateTime StrToTime(std::string_view text) {
    TDateTime value = 0;
    if (!TryStrToTime(text, value)) RaiseInvalidText(text, "time");
    return value;
}

TDateTime StrToDateTime(std::string_view text) {
    TDateTime value = 0;
    if (!TryStrToDateTime(text, value)) RaiseInvalidText(text, "date and time");
    return value;
}
