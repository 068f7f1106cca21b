// The locale settings, read once from the user's locale through Qt's locale data, which gives the
// same answers as the desktop; the C/POSIX locale gets the fixed defaults so plain machines agree.
#include "platform/rtl/Locale.h"

#include <QLocale>
#include <QString>

namespace {

// One byte for a separator: ASCII as it is, the no-break spaces as a space, anything else the fallback.
char SeparatorOf(const QString& text, char fallback) {
    if (text.size() != 1) return fallback;
    const char16_t c = text[0].unicode();
    if (c < 0x80) return static_cast<char>(c);
    if (c == 0x00A0 || c == 0x202F) return ' ';
    return fallback;
}

bool IsPatternLetter(QChar c) {
    return c == 'd' || c == 'M' || c == 'y' || c == 'h' || c == 'H' || c == 'm' || c == 's' || c == 'z' ||
           c == 'A' || c == 'a' || c == 't';
}

// Turns a Qt date or time pattern into the class library's letters. The first separator found
// becomes the locale's separator and is written as '/' or ':', which stand for it; without a
// separator to find, every character other than a letter is literal.
std::string TranslatePattern(const QString& pattern, char* separator, char separatorLetter) {
    std::string result;
    bool separatorFound = false;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (c == '\'') {
            // Quoted literal text ('' is a quote).
            std::string literal;
            qsizetype j = i + 1;
            for (; j < pattern.size(); ++j) {
                if (pattern[j] == '\'') {
                    if (j + 1 < pattern.size() && pattern[j + 1] == '\'') {
                        literal += '\'';
                        ++j;
                        continue;
                    }
                    break;
                }
                literal += QString(pattern[j]).toStdString();
            }
            i = j;
            if (literal == "'")
                result += "'";
            else if (!literal.empty())
                result += "\"" + literal + "\"";
            continue;
        }
        if (IsPatternLetter(c)) {
            qsizetype run = 1;
            while (i + run < pattern.size() && pattern[i + run] == c)
                ++run;
            auto repeat = [&](char letter, qsizetype times) {
                return std::string(static_cast<std::size_t>(times), letter);
            };
            switch (c.unicode()) {
            case 'd':
                result += repeat('d', run);
                break;
            case 'M':
                result += repeat('m', run);
                break;
            case 'y':
                result += run >= 3 ? "yyyy" : "yy";
                break;
            case 'h':
            case 'H':
                result += repeat('h', std::min<qsizetype>(run, 2));
                break;
            case 'm':
                result += repeat('n', std::min<qsizetype>(run, 2));
                break;
            case 's':
                result += repeat('s', std::min<qsizetype>(run, 2));
                break;
            case 'z':
                result += run >= 3 ? "zzz" : "z";
                break;
            case 'A':
            case 'a':
                // AP, ap and A, a all stand for the locale's am/pm texts.
                if (i + run < pattern.size() && (pattern[i + run] == 'P' || pattern[i + run] == 'p')) ++run;
                result += "AMPM";
                break;
            default:
                break; // 't' is the time zone, which the class library does not show
            }
            i += run - 1;
            continue;
        }
        if (separator && !separatorFound &&
            (c == '/' || c == '.' || c == '-' || c == ':' || c == ' ' || c.unicode() > 0x7F) &&
            !result.empty()) {
            const char byte = SeparatorOf(QString(c), 0);
            if (byte && byte != ' ') {
                *separator = byte;
                separatorFound = true;
            }
        }
        if (separatorFound && SeparatorOf(QString(c), 0) == *separator)
            result += separatorLetter;
        else if (c == '/' || c == ':' || c == '"')
            result += std::string("\"") + static_cast<char>(c.unicode()) + "\"";
        else
            result += QString(c).toStdString();
    }
    // Drop a trailing space left by a removed time zone.
    while (!result.empty() && result.back() == ' ')
        result.pop_back();
    return result;
}

// Picks the currency patterns by looking at where the locale writes the symbol and the sign.
void ReadCurrencyFormats(const QLocale& locale, TFormatSettings& settings) {
    const QString symbol = locale.currencySymbol();
    const QString positive = locale.toCurrencyString(1.0, symbol, 0);
    const QString negative = locale.toCurrencyString(-1.0, symbol, 0);
    const qsizetype at = positive.indexOf(symbol);
    const bool before = at == 0;
    const bool spaced =
        before ? !positive.mid(symbol.size(), 1).contains('1') : at > 0 && positive[at - 1] != '1';
    settings.CurrencyFormat = (before ? 0 : 1) + (spaced ? 2 : 0);
    if (negative.startsWith('('))
        settings.NegCurrFormat = before ? (spaced ? 14 : 0) : (spaced ? 15 : 4);
    else if (before)
        settings.NegCurrFormat = negative.startsWith('-') ? (spaced ? 9 : 1) : (spaced ? 12 : 2);
    else
        settings.NegCurrFormat = spaced ? 8 : 5;
}

} // namespace

TFormatSettings DefaultFormatSettings() {
    TFormatSettings s;
    s.CurrencyString = "$";
    s.CurrencyFormat = 0;
    s.NegCurrFormat = 0;
    s.CurrencyDecimals = 2;
    s.ThousandSeparator = ',';
    s.DecimalSeparator = '.';
    s.DateSeparator = '/';
    s.TimeSeparator = ':';
    s.ShortDateFormat = "M/d/yyyy";
    s.LongDateFormat = "dddd, MMMM dd, yyyy";
    s.ShortTimeFormat = "h:mm AMPM";
    s.LongTimeFormat = "h:mm:ss AMPM";
    s.TimeAMString = "AM";
    s.TimePMString = "PM";
    s.ShortMonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    s.LongMonthNames = {"January", "February", "March",     "April",   "May",      "June",
                        "July",    "August",   "September", "October", "November", "December"};
    s.ShortDayNames = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    s.LongDayNames = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
    s.FirstDayOfWeek = 6;
    s.TwoDigitYearCenturyWindow = 50;
    return s;
}

TFormatSettings SystemFormatSettings() {
    const QLocale locale = QLocale::system();
    TFormatSettings s = DefaultFormatSettings();
    if (locale.language() == QLocale::C) {
        // The C and POSIX locales keep the 24-hour clock, as the system's own programs do there.
        s.ShortTimeFormat = "hh:nn";
        s.LongTimeFormat = "hh:nn:ss";
        return s;
    }
    s.CurrencyString = locale.currencySymbol().toStdString();
    ReadCurrencyFormats(locale, s);
    s.DecimalSeparator = SeparatorOf(locale.decimalPoint(), '.');
    s.ThousandSeparator = SeparatorOf(locale.groupSeparator(), s.DecimalSeparator == ',' ? '.' : ',');
    s.ShortDateFormat = TranslatePattern(locale.dateFormat(QLocale::ShortFormat), &s.DateSeparator, '/');
    s.LongDateFormat = TranslatePattern(locale.dateFormat(QLocale::LongFormat), nullptr, '/');
    s.LongTimeFormat = TranslatePattern(locale.timeFormat(QLocale::LongFormat), &s.TimeSeparator, ':');
    char shortTimeSeparator = s.TimeSeparator;
    s.ShortTimeFormat = TranslatePattern(locale.timeFormat(QLocale::ShortFormat), &shortTimeSeparator, ':');
    if (!locale.amText().isEmpty()) s.TimeAMString = locale.amText().toStdString();
    if (!locale.pmText().isEmpty()) s.TimePMString = locale.pmText().toStdString();
    for (int month = 1; month <= 12; ++month) {
        s.ShortMonthNames[month - 1] = locale.monthName(month, QLocale::ShortFormat).toStdString();
        s.LongMonthNames[month - 1] = locale.monthName(month, QLocale::LongFormat).toStdString();
    }
    // Qt counts days from Monday = 1 to Sunday = 7; the names start at Sunday.
    for (int day = 1; day <= 7; ++day) {
        s.ShortDayNames[day % 7] = locale.dayName(day, QLocale::ShortFormat).toStdString();
        s.LongDayNames[day % 7] = locale.dayName(day, QLocale::LongFormat).toStdString();
    }
    s.FirstDayOfWeek = static_cast<int>(locale.firstDayOfWeek()) - 1;
    return s;
}

TFormatSettings FormatSettings = SystemFormatSettings();

TFormatSettingsScope::TFormatSettingsScope(const TFormatSettings& settings) : previous_(FormatSettings) {
    FormatSettings = settings;
}

TFormatSettingsScope::~TFormatSettingsScope() {
    FormatSettings = previous_;
}
