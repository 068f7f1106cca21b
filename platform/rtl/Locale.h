// The locale settings: process-wide values that formatting and parsing read, initialised from the
// user's locale at start-up and settable at any time (a test pins them with TFormatSettingsScope).
// ShortDateFormat and the others are references to the members of FormatSettings, so code may use
// either spelling.
#pragma once

#include <array>
#include <string>

struct TFormatSettings {
    // Currency: CurrencyFormat 0 "$1", 1 "1$", 2 "$ 1", 3 "1 $"; NegCurrFormat 0 "($1)", 1 "-$1",
    // 2 "$-1", 3 "$1-", 4 "(1$)", 5 "-1$", 6 "1-$", 7 "1$-", 8 "-1 $", 9 "-$ 1", 10 "1 $-",
    // 11 "$ 1-", 12 "$ -1", 13 "1- $", 14 "($ 1)", 15 "(1 $)".
    std::string CurrencyString;
    int CurrencyFormat = 0;
    int NegCurrFormat = 0;
    int CurrencyDecimals = 2;
    char ThousandSeparator = ',';
    char DecimalSeparator = '.';
    char DateSeparator = '/';
    char TimeSeparator = ':';
    // Patterns of FormatDateTime (platform/rtl/DateTime.h); '/' and ':' stand for the separators.
    std::string ShortDateFormat;
    std::string LongDateFormat;
    std::string ShortTimeFormat;
    std::string LongTimeFormat;
    std::string TimeAMString;
    std::string TimePMString;
    // Index 0 is January / Sunday.
    std::array<std::string, 12> ShortMonthNames;
    std::array<std::string, 12> LongMonthNames;
    std::array<std::string, 7> ShortDayNames;
    std::array<std::string, 7> LongDayNames;
    // As the system stores it: 0 = Monday ... 6 = Sunday.
    int FirstDayOfWeek = 6;
    // A two-digit year read by StrToDate lies within this many years before or after the clock's year.
    int TwoDigitYearCenturyWindow = 50;
};

// Fixed settings, the same on every machine (English, United States style): "M/d/yyyy", "h:mm:ss AMPM",
// '.' decimals, ',' thousands, "$". Tests start from these.
TFormatSettings DefaultFormatSettings();
// The user's locale; for C/POSIX, DefaultFormatSettings with 24-hour times ("hh:nn", "hh:nn:ss").
TFormatSettings SystemFormatSettings();

// The settings in force.
extern TFormatSettings FormatSettings;

inline std::string& CurrencyString = FormatSettings.CurrencyString;
inline int& CurrencyFormat = FormatSettings.CurrencyFormat;
inline int& NegCurrFormat = FormatSettings.NegCurrFormat;
inline int& CurrencyDecimals = FormatSettings.CurrencyDecimals;
inline char& ThousandSeparator = FormatSettings.ThousandSeparator;
inline char& DecimalSeparator = FormatSettings.DecimalSeparator;
inline char& DateSeparator = FormatSettings.DateSeparator;
inline char& TimeSeparator = FormatSettings.TimeSeparator;
inline std::string& ShortDateFormat = FormatSettings.ShortDateFormat;
inline std::string& LongDateFormat = FormatSettings.LongDateFormat;
inline std::string& ShortTimeFormat = FormatSettings.ShortTimeFormat;
inline std::string& LongTimeFormat = FormatSettings.LongTimeFormat;
inline std::string& TimeAMString = FormatSettings.TimeAMString;
inline std::string& TimePMString = FormatSettings.TimePMString;
inline std::array<std::string, 12>& ShortMonthNames = FormatSettings.ShortMonthNames;
inline std::array<std::string, 12>& LongMonthNames = FormatSettings.LongMonthNames;
inline std::array<std::string, 7>& ShortDayNames = FormatSettings.ShortDayNames;
inline std::array<std::string, 7>& LongDayNames = FormatSettings.LongDayNames;
inline int& FirstDayOfWeek = FormatSettings.FirstDayOfWeek;
inline int& TwoDigitYearCenturyWindow = FormatSettings.TwoDigitYearCenturyWindow;

// Puts the given settings in force for a scope, then the previous ones back.
class TFormatSettingsScope {
public:
    explicit TFormatSettingsScope(const TFormatSettings& settings);
    ~TFormatSettingsScope();
    TFormatSettingsScope(const TFormatSettingsScope&) = delete;
    TFormatSettingsScope& operator=(const TFormatSettingsScope&) = delete;

private:
    TFormatSettings previous_;
};
