#include "controls/Common.h"

#include "controls/MemoryData.h"
#include "platform/classes/StringList.h"
#include "platform/db/Fields.h"
#include "platform/rtl/Locale.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

TDateTime At(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int msec = 0) {
    return EncodeDate(year, month, day) + EncodeTime(hour, minute, second, msec);
}

// Seconds and finer parts compared to the millisecond.
void ExpectSameTime(TDateTime actual, TDateTime expected) {
    EXPECT_NEAR(actual, expected, 0.5 / MSecsPerDay);
}

TEST(Common, ExtractBetween) {
    struct Case {
        const char* text;
        const char* start;
        const char* end;
        const char* expected;
    };
    const Case cases[] = {
        {"abc[def]ghi", "[", "]", "def"},        {"abc[def]ghi", "[", "}", "def]ghi"},
        {"abc[def]ghi", "{", "]", ""},           {"abc[def]ghi", "", "]", ""},
        {"abc[def]ghi", "[", "", "def]ghi"},     {"a[b]c[d]e", "[", "]", "b"},
        {"Error: [x] more", "Error: ", "[", ""}, {"]a[", "[", "]", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " " + c.start + " " + c.end);
        EXPECT_EQ(ExtractBetween(c.text, c.start, c.end), c.expected);
    }
}

TEST(Common, FieldNameToCaption) {
    struct Case {
        const char* name;
        const char* expected;
    };
    const Case cases[] = {{"idRosterType", "Roster Type"},
                          {"idResource_StandIn", "Resource  Stand In"},
                          {"name", ""},
                          {"DateBegin", "Date Begin"},
                          {"", ""},
                          {"_x_", "x"},
                          {"dt2Begin", "2 Begin"},
                          {"ABC", "A B C"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FieldNameToCaption(c.name), c.expected);
    }
}

TEST(Common, DateAndTimeRounded) {
    struct Case {
        TDateTime value;
        TDateTime date;
        TDateTime time;
    };
    const Case cases[] = {
        {At(2026, 3, 2, 10, 0), At(2026, 3, 2), EncodeTime(10, 0, 0, 500)},
        {At(2026, 3, 2, 23, 59, 59, 600), At(2026, 3, 3), EncodeTime(0, 0, 0, 100)},
        {At(2026, 3, 2, 23, 59, 59, 400), At(2026, 3, 2), EncodeTime(23, 59, 59, 900)},
        {0, 0, EncodeTime(0, 0, 0, 500)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(DateOfRounded(c.value), c.date);
        ExpectSameTime(TimeOfRounded(c.value), c.time);
    }
}

TEST(Common, TruncSecondsDropsSeconds) {
    struct Case {
        TDateTime value;
        TDateTime expected;
    };
    const Case cases[] = {
        {At(2026, 3, 2, 10, 59, 59, 900), At(2026, 3, 2, 10, 59)},
        {At(2026, 3, 2, 10, 0), At(2026, 3, 2, 10, 0)},
        {At(2026, 3, 2, 10, 0, 30), At(2026, 3, 2, 10, 0)},
        {At(2026, 3, 2, 23, 59, 59, 999), At(2026, 3, 2, 23, 59)},
        // Within half a millisecond of midnight is midnight, of the next day.
        {At(2026, 3, 3) - 0.2 / MSecsPerDay, At(2026, 3, 3)},
        {At(2026, 3, 2) + 1.0 / 3, At(2026, 3, 2, 8, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        ExpectSameTime(TruncSeconds(c.value), c.expected);
    }
}

TEST(Common, Rectangles) {
    struct NormalizeCase {
        TRect rect;
        TRect expected;
    };
    const NormalizeCase normalize[] = {{{0, 0, 10, 10}, {0, 0, 10, 10}},
                                       {{10, 0, 0, 10}, {0, 0, 10, 10}},
                                       {{0, 10, 10, 0}, {0, 0, 10, 10}},
                                       {{5, 7, -5, -7}, {-5, -7, 5, 7}}};
    for (const auto& c : normalize) {
        TRect rect = c.rect;
        NormalizeRect(rect);
        EXPECT_EQ(rect, c.expected);
    }
    struct IntersectCase {
        TRect a;
        TRect b;
        bool expected;
    };
    const IntersectCase intersect[] = {
        {{0, 0, 10, 10}, {10, 10, 20, 20}, true}, // corners touch
        {{0, 0, 10, 10}, {11, 0, 20, 10}, false},  {{0, 0, 10, 10}, {0, 11, 10, 20}, false},
        {{0, 0, 10, 10}, {2, 2, 3, 3}, true},      {{2, 2, 3, 3}, {0, 0, 10, 10}, true},
        {{0, 0, 10, 10}, {-5, 10, -1, 20}, false},
    };
    for (const auto& c : intersect) {
        SCOPED_TRACE(::testing::Message()
                     << c.b.Left << "," << c.b.Top << "," << c.b.Right << "," << c.b.Bottom);
        EXPECT_EQ(RectsIntersect(c.a, c.b), c.expected);
        EXPECT_EQ(RectsIntersect(c.b, c.a), c.expected);
    }
}

TEST(Common, DurationToText) {
    TFormatSettingsScope settings(DefaultFormatSettings());
    struct Case {
        TDateTime duration;
        const char* expected;
    };
    const Case cases[] = {
        {1.5, "1d, 12:00"},
        {9.25, "1w, 2d, 6:00"},
        {7, "1w, 0:00"},
        {1.0 / 3, "8:00"},
        {0, "0:00"},
        {14 + 1.0 / 24, "2w, 1:00"},
        {6 + EncodeTime(23, 59, 59, 0), "6d, 23:59"},
        {EncodeTime(23, 59, 59, 600), "1d, 0:00"}, // half a second up makes it a whole day
        {EncodeTime(0, 59, 59, 500), "1:00"},
        {-1.5, "-1d, 12:00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.duration);
        EXPECT_EQ(DurationToText(c.duration), c.expected);
    }
}

TEST(Common, DisplayListIds) {
    for (int id : {0, 1, -1, 2147483647, -2147483647 - 1})
        EXPECT_EQ(ObjectToId(IdToObject(id)), id);
    EXPECT_EQ(IdToObject(0), nullptr);
}

TEST(Common, LoadStringsFromDataSet) {
    std::unique_ptr<TqmMemoryData, TObjectFree> data(new TqmMemoryData(nullptr));
    data->GetFieldDefs()->Add("idStatus", ftInteger);
    data->GetFieldDefs()->Add("Name", ftString, 30);
    data->Open();
    const std::pair<int, const char*> rows[] = {{0, ""}, {3, "Confirmed"}, {1, "Planned"}};
    for (const auto& [id, name] : rows) {
        data->Append();
        data->FieldByName("idStatus")->SetAsInteger(id);
        data->FieldByName("Name")->SetAsString(name);
        data->Post();
    }
    TStringList list;
    list.Add("old entry");
    LoadStringsFromDataSet(&list, data.get(), "idStatus", "Name");
    ASSERT_EQ(list.GetCount(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(list.GetStrings(i), rows[i].second);
        EXPECT_EQ(ObjectToId(list.GetObjects(i)), rows[i].first);
    }
    EXPECT_TRUE(data->GetEof());

    try {
        LoadStringsFromDataSet(&list, data.get(), "idStatus", "Missing");
        ADD_FAILURE() << "no error";
    } catch (const EDatabaseError& error) {
        EXPECT_NE(error.GetMessage().find("Missing"), std::string::npos) << error.GetMessage();
    }
}

} // namespace
