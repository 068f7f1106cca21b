/*
 * Tests the shared helper functions: text and caption routines, date and duration rounding,
 * rectangles, ids stored as list objects, list loading from a dataset, and fitting reports to the
 * printer's paper. Most tests run a table of cases through one function, with SCOPED_TRACE naming
 * the failing row. The printing tests share a fixture that builds a report under one owner and
 * changes the paper of the program-wide printer, so they depend on its destructor to put the paper
 * back.
 */
#include "controls/Common.h"

#include "controls/MemoryData.h"
#include "controls/ReportFit.h"
#include "platform/classes/StringList.h"
#include "platform/db/Fields.h"
#include "platform/report/ReportControls.h"
#include "platform/rtl/Locale.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

TDateTime At(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int msec = 0) {
    return EncodeDate(year, month, day) + EncodeTime(hour, minute, second, msec);
}

// Seconds and finer parts compared to the millisecond.
void ExpectSameTime(TDateTime actual, TDateTime expected) {
    // Half a millisecond as a fraction of a day. Sums of dates and times are floating-point
    // values, so an exact comparison could fail on the last bits.
    EXPECT_NEAR(actual, expected, 0.5 / MSecsPerDay);
}

TEST(Common, ExtractBetween) {
    struct Case {
        const char* text;
        const char* start;
        const char* end;
        const char* expected;
    };
    // A start mark that is empty or not found gives nothing, while an end mark that is empty or
    // not found gives the rest of the text. The end is searched for after the start: in "]a["
    // nothing follows the "[", so the result is empty.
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
    // The leading lower-case letters are dropped as a prefix, so "name" leaves nothing. Each
    // capital gets a space before it and an underscore becomes a space too, which gives the two
    // spaces in "Resource  Stand In". Spaces at the ends are trimmed, as "_x_" shows.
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
    // Both functions add half a second before they split the value, and the time keeps that half
    // second: 10:00 gives 10:00:00.500. At 23:59:59.600 the sum passes midnight, so the date moves
    // to 3 March and the time is 0:00:00.100. Date and time must round alike, or together they
    // would name the wrong day.
    const Case cases[] = {
        {At(2026, 3, 2, 10, 0), At(2026, 3, 2), EncodeTime(10, 0, 0, 500)},
        {At(2026, 3, 2, 23, 59, 59, 600), At(2026, 3, 3), EncodeTime(0, 0, 0, 100)},
        {At(2026, 3, 2, 23, 59, 59, 400), At(2026, 3, 2), EncodeTime(23, 59, 59, 900)},
        {0, 0, EncodeTime(0, 0, 0, 500)},
        // Before 1899-12-30 the fraction counts forward from the day too.
        {EncodeDate(1, 1, 1), EncodeDate(1, 1, 1), EncodeTime(0, 0, 0, 500)},
        {-1.25, -1, EncodeTime(6, 0, 0, 500)},
        {-1 - EncodeTime(23, 59, 59, 600), 0, EncodeTime(0, 0, 0, 100)},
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
    // Seconds are cut off, not rounded: 10:59:59.900 stays 10:59. The last case is a third of a
    // day, which as a floating-point value can lie just under 8:00; cutting it without first going
    // to milliseconds could give 7:59.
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
    // Each axis is put in order by itself: the second case swaps left and right, the third top and
    // bottom, the fourth both.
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
    // Edges count as part of the rectangle, so sharing the line at 10 is enough and starting at 11
    // is not. Both axes must meet: the last pair touches at y = 10, but its right edge at -1 lies
    // left of 0.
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
        // The order of the arguments must not matter.
        EXPECT_EQ(RectsIntersect(c.b, c.a), c.expected);
    }
}

TEST(Common, DurationToText) {
    // Fixes the format settings for this test, so the expected texts do not depend on the
    // machine's locale.
    TFormatSettingsScope settings(DefaultFormatSettings());
    struct Case {
        TDateTime duration;
        const char* expected;
    };
    // Half a second is added and the seconds are then dropped: 0:59:59.500 becomes 1:00, while
    // 23:59:59 stays 23:59. Weeks and days that are zero are left out, but the time is always
    // there: 9.25 is 7 + 2 + 0.25 and gives "1w, 2d, 6:00", and 7 gives "1w, 0:00". In -1.5 the
    // half day counts forward from day -1.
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
    // The full int range has to survive the trip through a pointer. The smallest int is written as
    // a subtraction because 2147483648 does not fit an int literal.
    for (int id : {0, 1, -1, 2147483647, -2147483647 - 1})
        EXPECT_EQ(ObjectToId(IdToObject(id)), id);
    // Id 0 is stored as a null pointer, so an entry with id 0 looks the same as one without an
    // object.
    EXPECT_EQ(IdToObject(0), nullptr);
}

TEST(Common, LoadStringsFromDataSet) {
    std::unique_ptr<TqmMemoryData, TObjectFree> data(new TqmMemoryData(nullptr));
    data->GetFieldDefs()->Add("idStatus", ftInteger);
    data->GetFieldDefs()->Add("Name", ftString, 30);
    data->Open();
    // The ids are out of order and one row has id 0 and an empty name, which shows that rows are
    // neither sorted nor skipped.
    const std::pair<int, const char*> rows[] = {{0, ""}, {3, "Confirmed"}, {1, "Planned"}};
    for (const auto& [id, name] : rows) {
        data->Append();
        data->FieldByName("idStatus")->SetAsInteger(id);
        data->FieldByName("Name")->SetAsString(name);
        data->Post();
    }
    TStringList list;
    // Loading replaces the contents of the list, so this entry must be gone afterwards.
    list.Add("old entry");
    LoadStringsFromDataSet(&list, data.get(), "idStatus", "Name");
    ASSERT_EQ(list.GetCount(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(list.GetStrings(i), rows[i].second);
        EXPECT_EQ(ObjectToId(list.GetObjects(i)), rows[i].first);
    }
    // The dataset's cursor is moved by the load and left at the end, not put back where it was.
    EXPECT_TRUE(data->GetEof());

    // Caught by hand instead of with EXPECT_THROW, because the message has to name the missing
    // field.
    try {
        LoadStringsFromDataSet(&list, data.get(), "idStatus", "Missing");
        ADD_FAILURE() << "no error";
    } catch (const EDatabaseError& error) {
        EXPECT_NE(error.GetMessage().find("Missing"), std::string::npos) << error.GetMessage();
    }
    // A missing name is an error even when there is no record to read.
    data->ClearRecords();
    EXPECT_THROW(LoadStringsFromDataSet(&list, data.get(), "Missing", "Name"), EDatabaseError);
    // A load that fails does not bring the old entries back: the three names from the first load
    // are gone.
    EXPECT_EQ(list.GetCount(), 0);
}

// The program's printer with a chosen paper; the paper is put back afterwards.
class CommonPrinting : public ::testing::Test {
protected:
    CommonPrinting() : paper_(Printer()->GetPaperSize()) {}
    ~CommonPrinting() override { Printer()->SetPaperSize(paper_); }

    // A report with a control 100 px in and 200 px wide on a band, a group and the band's child,
    // and an image of the same size on the band.
    TQuickRep* MakeReport(TQRPaperSize paper, TPrinterOrientation orientation) {
        // The report and its parts belong to owner_, so they live until the fixture goes, and a
        // test may build several in a loop.
        auto* report = new TQuickRep(owner_.get());
        report->GetPage()->SetPaperSize(paper);
        report->GetPage()->SetOrientation(orientation);
        auto* band = new TQRBand(owner_.get());
        band->SetParentReport(report);
        // Must come before GetChildBand below, which returns the band this creates.
        band->SetHasChild(true);
        auto* group = new TQRGroup(owner_.get());
        group->SetParentReport(report);
        TQRCustomBand* parents[] = {band, group, band->GetChildBand()};
        for (TQRCustomBand* parent : parents) {
            auto* shape = new TQRShape(owner_.get());
            shape->SetParentBand(parent);
            shape->SetBounds(100, 0, 200, 10);
        }
        // Each call replaces image_, so ExpectControls fits the report built last.
        image_ = new TQRImage(owner_.get());
        image_->SetParentBand(band);
        image_->SetBounds(100, 0, 200, 10);
        return report;
    }

    // Every shape's Left and Width, and the image's, as they are now.
    void ExpectControls(TQuickRep* report, int left, int width) {
        for (int i = 0; i < report->GetBandCount(); ++i)
            for (int j = 0; j < report->GetBands(i)->GetControlCount(); ++j) {
                TQRPrintable* control = report->GetBands(i)->GetControls(j);
                SCOPED_TRACE(::testing::Message() << "band " << i << " control " << j);
                EXPECT_EQ(control->GetLeft(), left);
                // Images are moved but not stretched: the left edge follows the scale and the
                // width stays 200.
                EXPECT_EQ(control->GetWidth(), control == image_ ? 200 : width);
            }
    }

    std::unique_ptr<TComponent, TObjectFree> owner_{new TComponent(nullptr)};
    TQRImage* image_ = nullptr;

private:
    short paper_;
};

TEST_F(CommonPrinting, FitScalesBandsFromTheDesignPaperToThePrintersPaper) {
    struct Case {
        short printerPaper;
        TPrinterOrientation orientation;
        TQRPaperSize fitted;
        int left;
        int width;
    };
    // Left and width are scaled by the ratio of the paper widths and rounded separately. For
    // Letter 215.9 / 210 is about 1.028, so 100 becomes 102.8, rounded to 103, and 200 becomes
    // 205.6, rounded to 206. In landscape the long sides are compared, and the controls shrink.
    const Case cases[] = {
        {DMPAPER_A4, poPortrait, qrpA4, 100, 200},
        {DMPAPER_LETTER, poPortrait, qrpLetter, 103, 206}, // 215.9 / 210 mm
        {DMPAPER_A3, poPortrait, qrpA3, 141, 283},         // 297 / 210
        {DMPAPER_A5, poPortrait, qrpA5, 70, 141},          // 148 / 210
        {DMPAPER_LETTER, poLandscape, qrpLetter, 94, 188}, // across the page: 279.4 / 297
        {DMPAPER_USER, poPortrait, qrpCustom, 100, 200},   // a custom page measures as A4
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.printerPaper << (c.orientation == poLandscape ? " landscape" : ""));
        Printer()->SetPaperSize(c.printerPaper);
        TQuickRep* report = MakeReport(qrpA4, c.orientation);
        FitReportToPrinterPaper(report, qrpA4);
        EXPECT_EQ(report->GetPage()->GetPaperSize(), c.fitted);
        ExpectControls(report, c.left, c.width);
    }
}

TEST_F(CommonPrinting, FittingAgainScalesFromThePaperOfTheLastFit) {
    Printer()->SetPaperSize(DMPAPER_LETTER);
    TQuickRep* report = MakeReport(qrpA4, poPortrait);
    FitReportToPrinterPaper(report, qrpA4);
    // The report is already on Letter, so the second call changes nothing, although it names A4 as
    // the design paper again. Scaling from A4 once more would move 103 to 106.
    FitReportToPrinterPaper(report, qrpA4);
    ExpectControls(report, 103, 206);
    EXPECT_EQ(report->GetPage()->GetPaperSize(), qrpLetter);

    // Another paper in the printer: from Letter's 215.9 mm to A3's 297.
    Printer()->SetPaperSize(DMPAPER_A3);
    FitReportToPrinterPaper(report, qrpA4);
    // 103 * 297 / 215.9 is 141.7, so the left edge is 142, where a direct fit from A4 gives 141.
    // The rounding of the earlier fit is carried along.
    ExpectControls(report, 142, 283);
    EXPECT_EQ(report->GetPage()->GetPaperSize(), qrpA3);
}

TEST_F(CommonPrinting, ScaleBandControlsKeepsImageWidths) {
    TQuickRep* report = MakeReport(qrpA4, poPortrait);
    TQRCustomBand* band = report->GetBands(0);
    ScaleBandControls(band, 0.5);
    EXPECT_EQ(band->GetControls(0)->GetLeft(), 50);
    EXPECT_EQ(band->GetControls(0)->GetWidth(), 100);
    EXPECT_EQ(image_->GetLeft(), 50);
    EXPECT_EQ(image_->GetWidth(), 200);
    // Halves to the even neighbour.
    ScaleBandControls(band, 0.05);
    // 50 * 0.05 is 2.5, which goes to 2; rounding halves up would give 3.
    EXPECT_EQ(band->GetControls(0)->GetLeft(), 2);
    EXPECT_EQ(band->GetControls(0)->GetWidth(), 5);
}

TEST_F(CommonPrinting, DefaultPrinterPaperSize) {
    struct Case {
        short printerPaper;
        TQRPaperSize expected;
    };
    const Case cases[] = {{DMPAPER_LETTER, qrpLetter},
                          {DMPAPER_A4, qrpA4},
                          {DMPAPER_ESHEET, qrpESheet},
                          {DMPAPER_USER, qrpCustom}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.printerPaper);
        Printer()->SetPaperSize(c.printerPaper);
        // The argument is the answer for when there is no printer. No case expects A5, so a result
        // of A5 would mean that the printer was not asked.
        EXPECT_EQ(DefaultPrinterPaperSize(qrpA5), c.expected);
    }
}

TEST_F(CommonPrinting, WithoutPrintersReportsAreRefusedAndKeepTheirPaper) {
    EXPECT_TRUE(HasDefaultPrinter());
    EXPECT_NO_THROW(CheckDefaultPrinter());

    // Chosen while the printer is still visible and unlike the report's A4, so a fit that ran
    // anyway would show up as 103 and 206 below.
    Printer()->SetPaperSize(DMPAPER_LETTER);
    // Hides the printers until the end of the test body; they are back before the fixture's
    // destructor sets the paper.
    TNoPrintersScope none;
    EXPECT_FALSE(HasDefaultPrinter());
    EXPECT_EQ(DefaultPrinterPaperSize(qrpA5), qrpA5);
    try {
        CheckDefaultPrinter();
        ADD_FAILURE() << "no error";
    } catch (const Exception& error) {
        EXPECT_EQ(error.GetMessage(), "You don't have a default printer. \r\n\r\nPlease set the default "
                                      "printer in the Windows Control Panel before runing a report.");
    }
    TQuickRep* report = MakeReport(qrpA4, poPortrait);
    FitReportToPrinterPaper(report, qrpA4);
    EXPECT_EQ(report->GetPage()->GetPaperSize(), qrpA4);
    ExpectControls(report, 100, 200);
}

} // namespace
