// Small routines the roster chart and the application share. Dates go through the run-time
// library's time stamps, so a date and its time of day always come from the same rounding.
#include "controls/Common.h"

#include "platform/classes/StringList.h"
#include "platform/db/DataSet.h"
#include "platform/db/Fields.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/rtl/Math.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

constexpr TDateTime halfSecond = 0.5 / SecsPerDay;

} // namespace

std::string ExtractBetween(std::string_view text, std::string_view startMarker, std::string_view endMarker) {
    std::size_t start = startMarker.empty() ? std::string_view::npos : text.find(startMarker);
    if (start == std::string_view::npos) return {};
    std::string_view rest = text.substr(start + startMarker.size());
    std::size_t end = endMarker.empty() ? std::string_view::npos : rest.find(endMarker);
    return std::string(end == std::string_view::npos ? rest : rest.substr(0, end));
}

std::string FieldNameToCaption(std::string_view fieldName) {
    std::size_t first = 0;
    while (first < fieldName.size() && fieldName[first] >= 'a' && fieldName[first] <= 'z')
        ++first;
    std::string caption;
    for (char c : fieldName.substr(first)) {
        if (c >= 'A' && c <= 'Z') caption += ' ';
        caption += c == '_' ? ' ' : c;
    }
    std::size_t begin = caption.find_first_not_of(' ');
    if (begin == std::string::npos) return {};
    return caption.substr(begin, caption.find_last_not_of(' ') - begin + 1);
}

namespace {

// Days on one line: before 30 December 1899 a value's whole part is its day and its fraction, counted the
// same way, its time, so -1.25 is 29 December 06:00 (-0.75 days), not 18:00.
double LinearDays(TDateTime value) {
    return value >= 0 ? value : Trunc(value) - Frac(value);
}

} // namespace

TDateTime DateOfRounded(TDateTime value) {
    return std::floor(LinearDays(value) + halfSecond);
}

TDateTime TimeOfRounded(TDateTime value) {
    const double moment = LinearDays(value) + halfSecond;
    return moment - std::floor(moment);
}

TDateTime TruncSeconds(TDateTime value) {
    // One time stamp gives both the date and the minute: a time that rounds up to midnight to the
    // millisecond is midnight of the next day, not of its own.
    TTimeStamp stamp = DateTimeToTimeStamp(value);
    stamp.Time -= stamp.Time % 60000;
    return TimeStampToDateTime(stamp);
}

void NormalizeRect(TRect& rect) {
    if (rect.Right < rect.Left) std::swap(rect.Left, rect.Right);
    if (rect.Bottom < rect.Top) std::swap(rect.Top, rect.Bottom);
}

bool RectsIntersect(const TRect& a, const TRect& b) {
    return b.Bottom >= a.Top && a.Bottom >= b.Top && !(b.Right < a.Left) && !(a.Right < b.Left);
}

std::string DurationToText(TDateTime duration) {
    // Built by appending only: GCC's Release warnings misread "-" + a string (-Wrestrict).
    std::string text;
    if (duration < 0) {
        text += '-';
        duration = -duration;
    }
    std::int64_t days = Round(DateOfRounded(duration));
    std::int64_t weeks = days / 7;
    if (weeks > 0) text += std::to_string(weeks) + "w, ";
    if (days - 7 * weeks > 0) text += std::to_string(days - 7 * weeks) + "d, ";
    return text + FormatDateTime("h:nn", TimeOfRounded(duration));
}

void LoadStringsFromDataSet(TStrings* list, TDataSet* dataSet, const std::string& idFieldName,
                            const std::string& textFieldName) {
    list->Clear();
    dataSet->First();
    // Looked up once: a missing name raises before the walk, whatever the record count.
    TField* textField = dataSet->FieldByName(textFieldName);
    TField* idField = dataSet->FieldByName(idFieldName);
    while (!dataSet->GetEof()) {
        list->AddObject(textField->GetAsString(), IdToObject(idField->GetAsInteger()));
        dataSet->Next();
    }
}

int TextWidthIn(TFont* font, const std::string& text, int* height) {
    // One surface for every measure, made on first use.
    static TBitmap* surface = [] {
        auto* bitmap = new TBitmap;
        bitmap->SetSize(1, 1);
        return bitmap;
    }();
    TCanvas* canvas = surface->GetCanvas();
    canvas->SetFont(font);
    if (height) *height = canvas->TextHeight("M");
    return canvas->TextWidth(text);
}
