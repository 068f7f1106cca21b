// The run-time's date and time parser on any text, under the locale format the first byte chooses.
// Each routine either gives a value or refuses with EConvertError, agrees with its Try form, and never
// reads past the text (it gets a copy that ends exactly where the input does). What DateTimeToStr
// writes of a date taken from the input's bytes reads back to the same text.

#include "fuzz/FuzzTargets.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Locale.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <optional>

namespace tavrolink::fuzz {
namespace {

struct Format {
    const char* shortDate;
    char dateSeparator;
    const char* shortTime;
    const char* longTime;
    char timeSeparator;
    bool fourDigitYears; // whatever the year, DateTimeToStr writes it so that it reads back
};

const Format formats[] = {
    {"M/d/yyyy", '/', "h:mm AMPM", "h:mm:ss AMPM", ':', true}, // the defaults
    {"dd/mm/yyyy", '/', "hh:nn", "hh:nn:ss", ':', true},
    {"yyyy-mm-dd", '-', "hh:nn", "hh:nn:ss.zzz", ':', true},
    {"d.m.yy", '.', "h.nn", "h.nn.ss", '.', false},
    {"dd mmm yyyy", '/', "h:nn am/pm", "h:nn:ss am/pm", ':', true},
    {"ddd d/mmmm/yyyy", '/', "h:nn", "hh:nn:ss a/p", ':', true},
};

TFormatSettings SettingsOf(const Format& format) {
    TFormatSettings settings = DefaultFormatSettings();
    settings.ShortDateFormat = format.shortDate;
    settings.DateSeparator = format.dateSeparator;
    settings.ShortTimeFormat = format.shortTime;
    settings.LongTimeFormat = format.longTime;
    settings.TimeSeparator = format.timeSeparator;
    return settings;
}

using Parse = TDateTime (*)(std::string_view);
using TryParse = bool (*)(std::string_view, TDateTime&);

std::optional<TDateTime> Read(Parse parse, TryParse tryParse, std::string_view text, const char* what) {
    std::optional<TDateTime> value;
    try {
        value = parse(text);
    } catch (const EConvertError&) {}
    TDateTime tried = 12345.0;
    const bool accepted = tryParse(text, tried);
    if (accepted != value.has_value()) Broken(std::string(what) + " and its Try form disagree");
    if (!accepted && tried != 12345.0) Broken(std::string("a refused ") + what + " changed its target");
    if (accepted && tried != *value) Broken(std::string(what) + " and its Try form read different values");
    return value;
}

} // namespace

void DateParser(std::string_view input) {
    if (input.empty()) return;
    const Format& format = formats[static_cast<unsigned char>(input[0]) % std::size(formats)];
    TFormatSettingsScope scope(SettingsOf(format));
    // A copy with nothing after it, so that a read past the text is caught.
    const std::size_t size = input.size() - 1;
    auto copy = std::make_unique<char[]>(size ? size : 1);
    std::memcpy(copy.get(), input.data() + 1, size);
    const std::string_view text(copy.get(), size);
    Read(StrToDate, TryStrToDate, text, "StrToDate");
    Read(StrToTime, TryStrToTime, text, "StrToTime");
    Read(StrToDateTime, TryStrToDateTime, text, "StrToDateTime");

    double days = 0;
    if (size < sizeof days) return;
    std::memcpy(&days, text.data(), sizeof days);
    const double first = EncodeDate(1, 1, 1), last = EncodeDate(9999, 12, 31);
    if (!std::isfinite(days) || days < first || days >= last + 1) return;
    if (!format.fourDigitYears) return;
    const std::string written = DateTimeToStr(days);
    const auto read = Read(StrToDateTime, TryStrToDateTime, written, "StrToDateTime");
    if (!read) Broken("what DateTimeToStr wrote does not read back: " + written);
    if (DateTimeToStr(*read) != written)
        Broken("what DateTimeToStr wrote reads back as another value: " + written + " as " +
               DateTimeToStr(*read));
}

} // namespace tavrolink::fuzz
