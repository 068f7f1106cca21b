// Application-wide routines shared by the roster chart and the application: text between markers,
// captions from field names, date and time taken to the nearest second, seconds dropped,
// rectangle routines, text measured in a font, the duration text and display lists (fitting reports to the
// printer is in ReportFit.h, beside the report framework).
#pragma once

#include "platform/rtl/DateTime.h"
#include "platform/rtl/Types.h"

#include <string>
#include <string_view>

class TDataSet;
class TFont;
class TObject;
class TStrings;

// The text after the first startMarker, cut before the first endMarker that follows it; empty
// when startMarker is empty or does not occur.
std::string ExtractBetween(std::string_view text, std::string_view startMarker, std::string_view endMarker);
// Leading lower-case letters dropped, a blank before each capital, "_" as a blank, trimmed:
// "idRosterType" gives "Roster Type".
std::string FieldNameToCaption(std::string_view fieldName);

// The date and the time of day of the value plus half a second: 23:59:59.6 belongs to the next day.
TDateTime DateOfRounded(TDateTime value);
TDateTime TimeOfRounded(TDateTime value);
// The same date and time with seconds and milliseconds dropped (10:59:59.9 gives 10:59).
TDateTime TruncSeconds(TDateTime value);

// Swaps Left/Right and Top/Bottom where they are the wrong way round.
void NormalizeRect(TRect& rect);
// Edges count as inside: rectangles that only touch intersect.
bool RectsIntersect(const TRect& a, const TRect& b);

// Weeks, days and "h:nn": 9.25 gives "1w, 2d, 6:00", 1/3 gives "8:00". A negative duration is
// written as "-" and the text of its length.
std::string DurationToText(TDateTime duration);

// Display lists attach a record id to each entry as the entry's object.
inline TObject* IdToObject(int id) {
    return reinterpret_cast<TObject*>(static_cast<std::intptr_t>(id));
}
inline int ObjectToId(const TObject* object) {
    return static_cast<int>(reinterpret_cast<std::intptr_t>(object));
}

// Fills list with the text field of every record, the id field's value attached as the entry's
// object, from the first record to the end (where the dataset is left). A missing field raises
// the dataset's field-not-found error.
void LoadStringsFromDataSet(TStrings* list, TDataSet* dataSet, const std::string& idFieldName,
                            const std::string& textFieldName);

// The width of text in font, measured without a window; height receives the height of a line.
int TextWidthIn(TFont* font, const std::string& text, int* height = nullptr);
