// The report framework end to end: a staff list over a real dataset laid out in pages, written
// as PDF and read back with poppler (text by page and position, pixels of a rendered page), the
// empty dataset, groups, OnNeedData with band events, page options, units, and the failures.
#include "PdfTools.h"
#include "RowsDataSet.h"
#include "platform/classes/Properties.h"
#include "platform/classes/StringList.h"
#include "platform/graphics/Bitmap.h"
#include "platform/report/ReportControls.h"
#include "platform/rtl/Clock.h"
#include "platform/rtl/DateTime.h"

#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>

using pdftools::TempFolder;

namespace {

using ComponentPtr = std::unique_ptr<TComponent, TObjectFree>;
using DataSetPtr = std::unique_ptr<TRowsDataSet, TObjectFree>;

// Half an inch, which is 48 pixels at 96 per inch or 36 points. The staff report uses it for its
// four margins, and the tests use it to work out where bands must lie.
constexpr double marginMM = 12.7;

// Numbers the people from 1, odd ones in Red and even ones in Blue. Three digits keep one name
// from being part of another up to 999: "Person 001" is not found inside "Person 100", as "Person
// 1" would be. A count of 0 gives a dataset with its fields but no rows.
DataSetPtr MakeStaff(int count) {
    std::vector<std::vector<std::string>> rows;
    for (int i = 1; i <= count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "Person %03d", i);
        rows.push_back({name, i % 2 ? "Red" : "Blue"});
    }
    return DataSetPtr(new TRowsDataSet({"Name", "Team"}, std::move(rows)));
}

// The new component belongs to owner, so the pointer returned must not go into a smart pointer as
// well. Its name is what FindComponent, the property paths and the BandName of prepared pages
// refer to.
template <typename T> T* Make(TComponent* owner, const std::string& name) {
    T* component = new T(owner);
    component->SetName(name);
    return component;
}

// The band gets the same owner as the report, so the report must have one, and the band can be
// found by name beside it. Height is in pixels at 96 per inch: 20 is about 5.3 mm.
TQRCustomBand* AddBand(TQuickRep* report, const std::string& name, TQRBandType type, int height) {
    auto* band = Make<TQRBand>(report->GetOwner(), name);
    band->SetParentReport(report);
    band->SetBandType(type);
    band->SetHeight(height);
    return band;
}

TQRLabel* AddLabel(TQRCustomBand* band, const std::string& caption, int left, int top = 2) {
    auto* label = new TQRLabel(band->GetOwner());
    label->SetParentBand(band);
    label->SetCaption(caption);
    label->SetBounds(left, top, 100, 16);
    return label;
}

// The field name is not checked here. A name the dataset lacks shows up at Prepare, as an
// EDatabaseError.
TQRDBText* AddField(TQRCustomBand* band, const std::string& field, int left) {
    auto* text = new TQRDBText(band->GetOwner());
    text->SetParentBand(band);
    text->SetDataField(field);
    text->SetBounds(left, 2, 200, 16);
    return text;
}

// The text goes in front of the value, so its trailing space matters: "Sheet " on page 2 prints
// "Sheet 2".
TQRSysData* AddSysData(TQRCustomBand* band, TQRSysDataType data, const std::string& text, int left) {
    auto* sysData = new TQRSysData(band->GetOwner());
    sysData->SetParentBand(band);
    sysData->SetData(data);
    sysData->SetText(text);
    sysData->SetBounds(left, 2, 100, 16);
    return sysData;
}

// A staff list: page header, title with a black bar, column header, detail, summary, page footer.
struct StaffReport {
    // Must stay the first member: members are initialised in the order they are declared, and the
    // next one already passes owner.get() to the report. Freeing the owner frees the report and
    // its bands. The dataset is not part of it, so the tests create that first and let it outlive
    // the report.
    ComponentPtr owner{new TComponent(nullptr)};
    TQuickRep* report = Make<TQuickRep>(owner.get(), "rptStaff");
    TQRShape* bar = nullptr;
    TQRSysData* footerPage = nullptr;

    explicit StaffReport(TDataSet* data) {
        report->SetDataSet(data);
        report->SetReportTitle("Crew");
        TQRPage* page = report->GetPage();
        page->SetPaperSize(qrpA4);
        // The margins are given while the report still measures in millimetres, its default. A
        // test that wants other units switches afterwards and expects these values converted.
        page->SetTopMargin(marginMM);
        page->SetBottomMargin(marginMM);
        page->SetLeftMargin(marginMM);
        page->SetRightMargin(marginMM);

        // The heights settle the page breaks. A4 is 1122.5 pixels high, less 96 for the margins.
        // Page header, column header and page footer take 70, which leaves 956.5, or 47 details of
        // 20. The title takes another 60 on page 1, which leaves room for 44. Changing a height
        // here can change the page counts that the tests expect.
        TQRCustomBand* header = AddBand(report, "bndPageHeader", rbPageHeader, 30);
        AddLabel(header, "Crew Report", 0);
        AddSysData(header, qrsPageNumber, "Sheet ", 500);
        TQRCustomBand* title = AddBand(report, "bndTitle", rbTitle, 60);
        TQRLabel* caption = AddLabel(title, "Crew List", 0);
        caption->GetFont()->SetSize(16);
        caption->GetFont()->SetStyle(TFontStyles{fsBold});
        // A solid black area gives the rendering test a colour to look for, set below the caption
        // so that no text covers it.
        bar = Make<TQRShape>(owner.get(), "shpBar");
        bar->SetParentBand(title);
        bar->SetBounds(0, 36, 200, 16);
        bar->GetBrush()->SetColor(clBlack);
        TQRCustomBand* columns = AddBand(report, "bndColumns", rbColumnHeader, 20);
        AddLabel(columns, "Name", 0);
        AddLabel(columns, "Team", 300);
        TQRCustomBand* detail = AddBand(report, "bndDetail", rbDetail, 20);
        AddField(detail, "Name", 0);
        AddField(detail, "Team", 300);
        TQRCustomBand* summary = AddBand(report, "bndSummary", rbSummary, 30);
        AddLabel(summary, "End of crew list", 0);
        TQRCustomBand* footer = AddBand(report, "bndPageFooter", rbPageFooter, 20);
        // With left 600 and width 100 the control ends at pixel 700. Right-justified text of
        // whatever width must end there too.
        footerPage = AddSysData(footer, qrsPageNumber, "Page ", 600);
        footerPage->SetAlignment(taRightJustify);
        // Added after the page number, so it is the second item of the footer although it stands
        // further left.
        AddSysData(footer, qrsReportTitle, "Report: ", 0);
    }
};

// Names come in the order the bands were placed. A band printed more than once, such as the
// detail, appears once per placement, so the tests can count names as well as compare order.
std::vector<std::string> BandsOn(const TQRPreparedPage& page) {
    std::vector<std::string> names;
    for (const TQRBandPlacement& band : page.Bands)
        names.push_back(band.BandName);
    return names;
}

// Gives the first placement of that name, or null when the page has none; for a detail band that
// is its first record on the page. The pointer leads into the prepared page and must not be used
// once the report is prepared again.
const TQRBandPlacement* FindBand(const TQRPreparedPage& page, const std::string& name) {
    for (const TQRBandPlacement& band : page.Bands)
        if (band.BandName == name) return &band;
    return nullptr;
}

struct Word {
    std::string text;
    double top = 0, bottom = 0; // points from the page's top
};

// The words of a PDF page with their vertical place, as pdftotext -bbox gives them.
std::vector<Word> PageWords(const std::string& file, int page) {
    const std::string number = std::to_string(page);
    // With -bbox pdftotext writes one word element per word, with its box in points measured from
    // the top of the page. The same number for -f and -l limits the output to one page.
    const std::string html = pdftools::Run("pdftotext -bbox -f " + number + " -l " + number + " " +
                                           pdftools::Quote(file) + " - 2>/dev/null");
    // Static, so the pattern is compiled once. It captures yMin, yMax and the text. The text stays
    // as it is escaped in the markup, so a word with an ampersand would not compare equal to its
    // plain form.
    static const std::regex wordPattern(
        "<word xMin=\"[0-9.]+\" yMin=\"([0-9.]+)\" xMax=\"[0-9.]+\" yMax=\"([0-9.]+)\">([^<]*)</word>");
    std::vector<Word> words;
    // The matches point into html, which therefore has to live through the loop, while Word keeps
    // copies. Output without words gives an empty list, on which the caller's search for a word
    // fails.
    for (auto it = std::sregex_iterator(html.begin(), html.end(), wordPattern); it != std::sregex_iterator();
         ++it)
        words.push_back({(*it)[3], std::stod((*it)[1]), std::stod((*it)[2])});
    return words;
}

// A point is 1/72 inch, so the margin of 12.7 mm becomes 36 points.
double MMToPoints(double mm) {
    return mm * 72.0 / 25.4;
}

} // namespace

TEST(Report, SmallDatasetIsLaidOutInPagesWithHeadersFootersAndPageNumbers) {
    DataSetPtr staff = MakeStaff(100);
    StaffReport staffReport(staff.get());
    TQuickRep* report = staffReport.report;
    report->Prepare();
    const TQRPreparedPages& pages = report->GetPreparedPages();
    // The 100 records split into 44 on page 1, 47 on page 2 and 9 on page 3, where the summary
    // still fits. The loop below relies on that when it expects the summary on page 3.
    ASSERT_EQ(pages.Count(), 3);

    std::vector<std::string> printedNames;
    for (const TQRPreparedPage& page : pages.Pages) {
        SCOPED_TRACE(page.PageNumber);
        const std::vector<std::string> bands = BandsOn(page);
        ASSERT_FALSE(bands.empty());
        EXPECT_EQ(bands.front(), "bndPageHeader");
        EXPECT_EQ(bands.back(), "bndPageFooter");
        // Counting, instead of searching, also catches a title or summary that is printed twice.
        EXPECT_EQ(std::count(bands.begin(), bands.end(), "bndTitle"), page.PageNumber == 1 ? 1 : 0);
        EXPECT_EQ(std::count(bands.begin(), bands.end(), "bndSummary"), page.PageNumber == 3 ? 1 : 0);
        EXPECT_EQ(std::count(bands.begin(), bands.end(), "bndColumns"), 1);
        EXPECT_NEAR(FindBand(page, "bndPageHeader")->Top, marginMM, 1e-9);
        const TQRBandPlacement* footer = FindBand(page, "bndPageFooter");
        // The page footer hangs from the bottom margin and does not follow the last detail: its
        // lower edge is at 297 - 12.7 = 284.3 mm, on the mostly empty page 3 as well.
        EXPECT_NEAR(footer->Top + footer->Height, 297 - marginMM, 1e-9);
        const TQRBandPlacement* columns = FindBand(page, "bndColumns");
        // Bands follow each other without overlapping, inside the body.
        for (std::size_t i = 1; i < page.Bands.size(); ++i)
            EXPECT_GE(page.Bands[i].Top + 1e-9, page.Bands[i - 1].Top + page.Bands[i - 1].Height);
        for (const TQRPageItem* item : page.ItemsOfBand("bndDetail")) {
            EXPECT_GE(item->Top, columns->Top + columns->Height);
            EXPECT_LE(item->Top + item->Height, footer->Top + 1e-9);
            // A record prints two items, name and team. Collecting the names across pages lets the
            // check after the loop find a record lost, doubled or out of order at a page break,
            // such as between Person 044 and Person 045.
            if (item->Text.starts_with("Person")) printedNames.push_back(item->Text);
        }
        const auto footerItems = page.ItemsOfBand("bndPageFooter");
        ASSERT_EQ(footerItems.size(), 2u);
        EXPECT_EQ(footerItems[0]->Text, "Page " + std::to_string(page.PageNumber));
        EXPECT_EQ(footerItems[1]->Text, "Report: Crew");
        // Right-justified text grows to the left: its right edge stays where the control ends.
        EXPECT_NEAR(footerItems[0]->Left + footerItems[0]->Width, marginMM + PixelsToMM(700), 1e-9);
        EXPECT_EQ(page.ItemsOfBand("bndPageHeader")[1]->Text, "Sheet " + std::to_string(page.PageNumber));
    }
    // An ASSERT, because the loop below indexes the list up to 99.
    ASSERT_EQ(printedNames.size(), 100u);
    for (int i = 0; i < 100; ++i) {
        char expected[32];
        std::snprintf(expected, sizeof expected, "Person %03d", i + 1);
        EXPECT_EQ(printedNames[static_cast<std::size_t>(i)], expected);
    }
    // After Prepare the report's page number stays at the last page laid out.
    EXPECT_EQ(report->GetPageNumber(), 3);
}

TEST(Report, PdfPagesCarryTheTextOfEachBandInItsPlace) {
    TempFolder folder;
    DataSetPtr staff = MakeStaff(100);
    StaffReport staffReport(staff.get());
    TQuickRep* report = staffReport.report;
    report->Prepare();
    const std::string file = folder / "staff.pdf";
    report->SaveToPdf(file);
    ASSERT_EQ(pdftools::PageCount(file), 3);

    struct Expect {
        int page;
        const char* text;
        bool present;
    };
    // The rows with false matter as much as the others: they show that the title does not repeat,
    // that the summary waits for the end and that records stay on their page. "Name" on page 2 can
    // only come from the repeated column header, since the records hold no such text.
    const Expect expectations[] = {
        {1, "Crew List", true},
        {1, "Person 001", true},
        {1, "Page 1", true},
        {1, "End of crew list", false},
        {1, "Person 100", false},
        {2, "Crew List", false},
        {2, "Page 2", true},
        {2, "Sheet 2", true},
        {2, "Name", true},
        {3, "Person 100", true},
        {3, "End of crew list", true},
        {3, "Page 3", true},
    };
    for (const Expect& e : expectations) {
        SCOPED_TRACE(testing::Message() << "page " << e.page << ": " << e.text);
        const std::string text = pdftools::PageText(file, e.page);
        EXPECT_EQ(text.find(e.text) != std::string::npos, e.present) << text;
    }

    // Each word lies within the band that printed it.
    for (int pageNumber = 1; pageNumber <= 3; ++pageNumber) {
        SCOPED_TRACE(pageNumber);
        // The prepared pages are still there after SaveToPdf, so the file can be compared with the
        // layout it was made from. Page numbers start at 1, the vector at 0.
        const TQRPreparedPage& page =
            report->GetPreparedPages().Pages[static_cast<std::size_t>(pageNumber - 1)];
        const std::vector<Word> words = PageWords(file, pageNumber);
        // An ASSERT inside the lambda leaves just the lambda, so one missing word does not keep
        // the others from being checked.
        auto within = [&](const std::string& wordText, const std::string& bandName) {
            SCOPED_TRACE(wordText + " in " + bandName);
            const TQRBandPlacement* band = FindBand(page, bandName);
            ASSERT_NE(band, nullptr);
            auto word =
                std::find_if(words.begin(), words.end(), [&](const Word& w) { return w.text == wordText; });
            ASSERT_NE(word, words.end());
            // Half a point of slack, under 0.2 mm, covers rounding in the file. The page header,
            // 30 pixels or 22.5 points high from 36 points down, must hold its word between 35.5
            // and 59 points.
            EXPECT_GE(word->top, MMToPoints(band->Top) - 0.5);
            EXPECT_LE(word->bottom, MMToPoints(band->Top + band->Height) + 0.5);
        };
        // The search takes the first word that matches, so these are words found in one band of
        // the page. "Crew" would not do, as it stands in header, title and footer; the colon keeps
        // "Report:" apart from the "Report" in the header.
        within("Sheet", "bndPageHeader");
        within("Team", "bndColumns");
        within("Report:", "bndPageFooter");
        if (pageNumber == 1) within("List", "bndTitle");
        if (pageNumber == 3) within("End", "bndSummary");
    }
}

TEST(Report, RenderedPageShowsTheShapeWhereTheTitleBandPutIt) {
    TempFolder folder;
    DataSetPtr staff = MakeStaff(3);
    StaffReport staffReport(staff.get());
    // There is no Prepare before this call: SaveToPdf lays the report out itself, and the prepared
    // pages can be read afterwards.
    staffReport.report->SaveToPdf(folder / "one.pdf");
    const TQRPreparedPage& page = staffReport.report->GetPreparedPages().Pages.at(0);
    const auto shapes = page.ItemsOfBand("bndTitle");
    // The title holds the caption as well as the bar, so the bar is picked by its kind.
    auto bar = std::find_if(shapes.begin(), shapes.end(),
                            [](const TQRPageItem* item) { return item->Kind == qikShape; });
    ASSERT_NE(bar, shapes.end());

    // Half the 96 pixels per inch of the layout, so image coordinates are half the control
    // coordinates. A4 comes out at 210 * 48 / 25.4 = 396.9 pixels wide.
    constexpr int dpi = 48;
    const std::string png = pdftools::PageImage(folder / "one.pdf", 1, dpi, folder / "page1");
    std::unique_ptr<TBitmap, TObjectFree> image(new TBitmap);
    image->LoadFromFile(png);
    EXPECT_NEAR(image->GetWidth(), 210 * dpi / 25.4, 1);
    auto pixel = [&](double xMM, double yMM) {
        return ColorToRGB(image->GetCanvas()->GetPixels(static_cast<int>(xMM * dpi / 25.4),
                                                        static_cast<int>(yMM * dpi / 25.4)));
    };
    // The bar starts at 12.7 mm and is 200 pixels or 52.9 mm wide, so its middle is 39.2 mm
    // across, near column 74 of the image. That is far enough from the edges for smoothing not to
    // tint the pixel.
    const double middleX = (*bar)->Left + (*bar)->Width / 2, middleY = (*bar)->Top + (*bar)->Height / 2;
    EXPECT_EQ(pixel(middleX, middleY), 0x000000);
    // Two millimetres below the bar is almost 4 image pixels, clear of a blurred edge.
    EXPECT_EQ(pixel(middleX, (*bar)->Top + (*bar)->Height + 2), 0xFFFFFF);
    EXPECT_EQ(pixel(5, 5), 0xFFFFFF); // the margin stays blank
}

TEST(Report, EmptyDatasetPrintsTitleAndSummaryButNoDetail) {
    TempFolder folder;
    DataSetPtr staff = MakeStaff(0);
    StaffReport staffReport(staff.get());
    staffReport.report->Prepare();
    const TQRPreparedPages& pages = staffReport.report->GetPreparedPages();
    ASSERT_EQ(pages.Count(), 1);
    // Without records the column header still prints, and the summary comes right after it.
    EXPECT_EQ(BandsOn(pages.Pages[0]), (std::vector<std::string>{"bndPageHeader", "bndTitle", "bndColumns",
                                                                 "bndSummary", "bndPageFooter"}));
    staffReport.report->SaveToPdf(folder / "empty.pdf");
    ASSERT_EQ(pdftools::PageCount(folder / "empty.pdf"), 1);
    const std::string text = pdftools::PageText(folder / "empty.pdf", 1);
    EXPECT_NE(text.find("Crew List"), std::string::npos);
    EXPECT_NE(text.find("End of crew list"), std::string::npos);
    EXPECT_EQ(text.find("Person"), std::string::npos);
}

TEST(Report, PrintingIntoAnUnwritableFolderRaisesAndLeavesNoFile) {
    TempFolder folder;
    std::ofstream(folder / "blocker") << "a file, not a folder";
    DataSetPtr staff = MakeStaff(60);
    StaffReport staffReport(staff.get());
    TQuickRep* report = staffReport.report;
    const std::string target = folder / "blocker/staff.pdf";
    // The index is looked up by name because the PDF printer's place in the list depends on how
    // many printers the system has.
    report->GetPrinterSettings()->SetPrinterIndex(Printer()->GetPrinters()->IndexOf(PdfPrinterName));
    report->GetPrinterSettings()->SetOutputFileName(target);
    try {
        report->Print();
        FAIL() << "printing into a file succeeded";
    } catch (const EPrinter& e) {
        EXPECT_NE(e.GetMessage().find(target), std::string::npos) << e.GetMessage();
    }
    // Print goes through the shared printer, so a document left open after the failure would block
    // whatever prints next.
    EXPECT_FALSE(Printer()->GetPrinting());
    EXPECT_THROW(report->SaveToPdf(target), EPrinter);
    EXPECT_EQ(folder.FileCount(), 1u);
    // The pages stay prepared, and print once the target can be written.
    EXPECT_EQ(report->GetPageCount(), 2);
    report->GetPrinterSettings()->SetOutputFileName(folder / "staff.pdf");
    // Prints the pages already laid out, without preparing again. The 60 records fill 44 places on
    // page 1 and 16 on page 2.
    report->PrintPrepared();
    EXPECT_EQ(pdftools::PageCount(folder / "staff.pdf"), 2);
    EXPECT_EQ(folder.FileCount(), 2u);
}

TEST(Report, NoPrintersRefusesToPrintButStillSavesPdf) {
    TempFolder folder;
    DataSetPtr staff = MakeStaff(2);
    StaffReport staffReport(staff.get());
    // The scope hides the PDF printer too, so Print has nothing to go to. SaveToPdf does not need
    // a printer from the list and works regardless.
    TNoPrintersScope none;
    EXPECT_THROW(staffReport.report->Print(), EPrinter);
    staffReport.report->SaveToPdf(folder / "saved.pdf");
    EXPECT_EQ(pdftools::PageCount(folder / "saved.pdf"), 1);
}

TEST(Report, GroupsPrintHeadersAndFootersAroundTheirRecords) {
    // Records of a team stand together because a group breaks where the value changes from one
    // record to the next. Cid makes a group of one.
    auto data = DataSetPtr(new TRowsDataSet(
        {"Name", "Team"},
        {{"Ann", "Blue"}, {"Bob", "Blue"}, {"Cid", "Red"}, {"Dee", "Green"}, {"Eve", "Green"}}));
    ComponentPtr owner(new TComponent(nullptr));
    auto* report = Make<TQuickRep>(owner.get(), "rpt");
    report->SetDataSet(data.get());
    auto* group = Make<TQRGroup>(owner.get(), "grpTeam");
    group->SetParentReport(report);
    group->SetExpression("Team");
    AddField(group, "Team", 0);
    TQRCustomBand* footer = AddBand(report, "bndTeamFooter", rbGroupFooter, 20);
    // The link makes this footer the one that closes the group; the band type alone does not say
    // which group it belongs to.
    group->SetFooterBand(footer);
    AddLabel(footer, "End of", 0);
    AddField(footer, "Team", 100);
    TQRCustomBand* detail = AddBand(report, "bndDetail", rbDetail, 20);
    AddField(detail, "Name", 20);
    report->Prepare();
    ASSERT_EQ(report->GetPageCount(), 1);
    std::vector<std::string> printed;
    for (const TQRPageItem& item : report->GetPreparedPages().Pages[0].Items)
        printed.push_back(item.Text);
    // A footer shows the team of the group that is closing: "End of Blue" appears although the
    // next record, Cid, is already Red. The last footer, for Green, is brought on by the end of
    // the data.
    EXPECT_EQ(printed, (std::vector<std::string>{"Blue", "Ann", "Bob", "End of", "Blue", "Red", "Cid",
                                                 "End of", "Red", "Green", "Dee", "Eve", "End of", "Green"}));
}

TEST(Report, NeedDataDrivesTheDetailAndBandEventsDecideWhatPrints) {
    ComponentPtr owner(new TComponent(nullptr));
    auto* report = Make<TQuickRep>(owner.get(), "rpt");
    int row = 0;
    // The first four calls give rows 1 to 4 and answer true. The fifth makes row 5, answers false
    // and ends the detail.
    report->OnNeedData = [&](TObject*, bool& moreData) { moreData = ++row <= 4; };
    TQRCustomBand* detail = AddBand(report, "bndDetail", rbDetail, 20);
    TQRLabel* label = AddLabel(detail, "", 0);
    // Switching this on creates the child band, which prints right after its parent. It belongs to
    // the same report without being added to it separately.
    detail->SetHasChild(true);
    TQRChildBand* child = detail->GetChildBand();
    ASSERT_NE(child, nullptr);
    child->SetName("bndChild");
    EXPECT_EQ(child->GetParentBand(), detail);
    EXPECT_EQ(child->GetParentReport(), report);
    AddLabel(child, "child line", 0);
    std::vector<bool> afterPrint;
    // Runs before the band's items are taken over, so the caption set here is what gets printed
    // for this row. Clearing printBand leaves the row out.
    detail->BeforePrint = [&](TQRCustomBand*, bool& printBand) {
        label->SetCaption("Row " + std::to_string(row));
        printBand = row != 2;
    };
    detail->AfterPrint = [&](TQRCustomBand*, bool printed) { afterPrint.push_back(printed); };
    report->Prepare();
    std::vector<std::string> printed;
    for (const TQRPageItem& item : report->GetPreparedPages().Pages.at(0).Items)
        printed.push_back(item.BandName + ":" + item.Text);
    // Row 2 is missing together with its child line, as a child does not print when its parent is
    // held back.
    EXPECT_EQ(printed,
              (std::vector<std::string>{"bndDetail:Row 1", "bndChild:child line", "bndDetail:Row 3",
                                        "bndChild:child line", "bndDetail:Row 4", "bndChild:child line"}));
    // AfterPrint is called for the band held back as well, with false, so a handler must look at
    // its argument before counting printed rows.
    EXPECT_EQ(afterPrint, (std::vector<bool>{true, false, true, true}));

    // A report that its BeforePrint cancels has no pages.
    report->BeforePrint = [](TQuickRep*, bool& printReport) { printReport = false; };
    // The cancelled run also drops the pages of the earlier one; otherwise the count would still
    // be 1.
    report->Prepare();
    EXPECT_EQ(report->GetPageCount(), 0);
    detail->SetHasChild(false);
    EXPECT_EQ(detail->GetChildBand(), nullptr);
}

TEST(Report, FirstPageHeaderAndLastPageFooterOptions) {
    struct Case {
        TQROptions options;
        bool headerOnFirst, footerOnLast;
    };
    const Case cases[] = {
        {{qoFirstPageHeader, qoLastPageFooter}, true, true},
        {{qoLastPageFooter}, false, true},
        {{qoFirstPageHeader}, true, false},
        {{}, false, false},
    };
    DataSetPtr staff = MakeStaff(60);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.headerOnFirst << c.footerOnLast);
        StaffReport staffReport(staff.get());
        staffReport.report->SetOptions(c.options);
        staffReport.report->Prepare();
        const auto& pages = staffReport.report->GetPreparedPages().Pages;
        // Two pages come out with each set of options. Without the page header the first page has
        // room for 46 records instead of 44, and the 60 records still need a second one.
        ASSERT_EQ(pages.size(), 2u);
        EXPECT_EQ(FindBand(pages[0], "bndPageHeader") != nullptr, c.headerOnFirst);
        // The options touch just the header of the first page and the footer of the last, so the
        // second page's header and the first page's footer are expected in each case.
        EXPECT_NE(FindBand(pages[1], "bndPageHeader"), nullptr);
        EXPECT_NE(FindBand(pages[0], "bndPageFooter"), nullptr);
        EXPECT_EQ(FindBand(pages[1], "bndPageFooter") != nullptr, c.footerOnLast);
    }
}

TEST(Report, GeometryIsKeptInTheReportsUnits) {
    struct Case {
        TQRUnit units;
        // Millimetres in one unit. The A4 width of 210 mm is thus 8.27 in inches, 2100 in native
        // units and 793.7 in pixels.
        double inMM;
    };
    const Case cases[] = {{qruMM, 1}, {qruInches, 25.4}, {qruNative, 0.1}, {qruPixels, 25.4 / 96}};
    for (const Case& c : cases) {
        SCOPED_TRACE(EnumInfoOf(TQRUnit{}).Name(c.units));
        DataSetPtr staff = MakeStaff(1);
        StaffReport staffReport(staff.get());
        TQuickRep* report = staffReport.report;
        // Paper and margins were set in millimetres before this line. Changing the units has to
        // convert the stored values, not read the same numbers in the new unit.
        report->SetUnits(c.units);
        TQRPage* page = report->GetPage();
        EXPECT_NEAR(page->GetWidth(), 210 / c.inMM, 1e-9);
        EXPECT_NEAR(page->GetLength(), 297 / c.inMM, 1e-9);
        EXPECT_NEAR(page->GetLeftMargin(), marginMM / c.inMM, 1e-9);
        EXPECT_NEAR(page->GetPrintableWidth(), (210 - 2 * marginMM) / c.inMM, 1e-9);
        report->Prepare();
        const TQRPreparedPage& first = report->GetPreparedPages().Pages.at(0);
        EXPECT_NEAR(first.Width, 210 / c.inMM, 1e-9);
        // The caption was added to the title first, so the bar is item 1.
        const TQRPageItem* bar = first.ItemsOfBand("bndTitle").at(1);
        EXPECT_NEAR(bar->Left, marginMM / c.inMM, 1e-9);
        // Control widths are in pixels and are converted on the way to the page: 200 pixels are
        // 52.92 mm or 2.08 inches, and 200 again when the report measures in pixels.
        EXPECT_NEAR(bar->Width, PixelsToMM(200) / c.inMM, 1e-9);
    }
}

TEST(Report, PaperSizesOrientationAndCustomPaper) {
    ComponentPtr owner(new TComponent(nullptr));
    auto* report = Make<TQuickRep>(owner.get(), "rpt");
    TQRPage* page = report->GetPage();
    EXPECT_EQ(page->GetPaperSize(), qrpA4);
    // The paper names share their numbers with the Windows paper codes, so a cast turns one into
    // the other. A new name must keep to that numbering.
    EXPECT_EQ(static_cast<int>(qrpA4), DMPAPER_A4);
    EXPECT_EQ(static_cast<int>(qrpESheet), DMPAPER_ESHEET);
    page->SetPaperSize(qrpLetter);
    EXPECT_NEAR(page->GetWidth(), 215.9, 1e-9);
    page->SetOrientation(poLandscape);
    EXPECT_NEAR(page->GetWidth(), 279.4, 1e-9);
    EXPECT_NEAR(page->GetLength(), 215.9, 1e-9);
    page->SetOrientation(poPortrait);
    // Setting one side by hand turns the paper into a custom size and leaves the other side as it
    // was, here the 215.9 mm of Letter.
    page->SetLength(100);
    EXPECT_EQ(page->GetPaperSize(), qrpCustom);
    EXPECT_NEAR(page->GetWidth(), 215.9, 1e-9);
    EXPECT_NEAR(page->GetLength(), 100, 1e-9);
    EXPECT_THROW(page->SetWidth(0), EInvalidOperation);

    TQRPrinter printer;
    struct Case {
        TQRPaperSize paper;
        // This printer gives paper sizes in whole tenths of a millimetre: 210 mm is 2100 and 215.9
        // mm is 2159.
        int width, length;
    };
    const Case cases[] = {
        {qrpA4, 2100, 2970}, {qrpLetter, 2159, 2794}, {qrpA3, 2970, 4200}, {qrpA5, 1480, 2100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(EnumInfoOf(TQRPaperSize{}).Name(c.paper));
        printer.SetPaperSize(c.paper);
        EXPECT_EQ(printer.GetPaperWidth(), c.width);
        EXPECT_EQ(printer.GetPaperLength(), c.length);
    }
}

TEST(Report, SystemDataTextsComeFromTheClockAndTheReport) {
    // A fixed time keeps the expected texts from changing between Prepare and the check. The clock
    // is declared before the scope that installs it and so outlives it.
    TManualClock clock(EncodeDate(2026, 3, 2) + EncodeTime(14, 30, 0, 0));
    TClockScope scope(clock);
    ComponentPtr owner(new TComponent(nullptr));
    auto* report = Make<TQuickRep>(owner.get(), "rpt");
    report->SetReportTitle("Roster Validation Results");
    TQRCustomBand* title = AddBand(report, "bndTitle", rbTitle, 100);
    struct Case {
        TQRSysDataType data;
        std::string expected;
    };
    // The expected texts go through the same formatting functions as the report, so the test does
    // not depend on one date format.
    const TDateTime now = clock.Now();
    const Case cases[] = {{qrsDate, "On " + DateToStr(now)},
                          {qrsTime, "On " + TimeToStr(now)},
                          {qrsDateTime, "On " + DateTimeToStr(now)},
                          {qrsPageNumber, "On 1"},
                          {qrsReportTitle, "On Roster Validation Results"}};
    for (const Case& c : cases)
        AddSysData(title, c.data, "On ", 0);
    report->Prepare();
    const auto items = report->GetPreparedPages().Pages.at(0).ItemsOfBand("bndTitle");
    // The sizes must agree before the loop indexes both. Items keep the order in which the
    // controls were added, which is how item i belongs to case i; that they overlap on the page
    // does not matter here.
    ASSERT_EQ(items.size(), std::size(cases));
    for (std::size_t i = 0; i < items.size(); ++i)
        EXPECT_EQ(items[i]->Text, cases[i].expected);
}

TEST(Report, MemoWrapsAndAFreedDatasetOrBandIsForgotten) {
    ComponentPtr owner(new TComponent(nullptr));
    auto* report = Make<TQuickRep>(owner.get(), "rpt");
    TQRCustomBand* title = AddBand(report, "bndTitle", rbTitle, 100);
    auto* memo = Make<TQRMemo>(owner.get(), "memo");
    memo->SetParentBand(title);
    memo->GetLines()->Add("first line");
    memo->GetLines()->Add("second line");
    memo->SetWordWrap(true);
    report->Prepare();
    EXPECT_EQ(report->GetPreparedPages().Pages.at(0).AllText(), "first line\nsecond line");

    DataSetPtr staff = MakeStaff(1);
    report->SetDataSet(staff.get());
    // The dataset is freed while the report still refers to it. The report has to drop its
    // pointer, or the next Prepare would use a freed object.
    staff.reset();
    EXPECT_EQ(report->GetDataSet(), nullptr);
    title->Free();
    // The memo belongs to the owner and not to the band it stands on, so it survives the band and
    // merely loses its place.
    EXPECT_EQ(memo->GetParentBand(), nullptr);
    EXPECT_EQ(report->GetBandCount(), 0);
    report->Prepare();
    // With neither bands nor a dataset, Prepare still gives one page, unlike a report cancelled in
    // BeforePrint, which has none.
    EXPECT_EQ(report->GetPageCount(), 1);
}

TEST(Report, UnknownDataFieldRaisesTheFieldError) {
    DataSetPtr staff = MakeStaff(1);
    ComponentPtr owner(new TComponent(nullptr));
    auto* report = Make<TQuickRep>(owner.get(), "rpt");
    report->SetDataSet(staff.get());
    AddField(AddBand(report, "bndDetail", rbDetail, 20), "Salary", 0);
    EXPECT_THROW(report->Prepare(), EDatabaseError);
    // The error comes in the middle of the layout, and the page begun by then is not kept.
    EXPECT_EQ(report->GetPageCount(), 0);
}

TEST(Report, PropertiesAreReachableByName) {
    DataSetPtr staff = MakeStaff(1);
    StaffReport staffReport(staff.get());
    TComponent* owner = staffReport.owner.get();
    struct Case {
        const char* path;
        const char* value;
    };
    // A path starts at a component's name and goes through properties into nested objects. Values
    // are spelled the way they are read back, because the loop compares the texts exactly. The
    // rows act on one report in turn, so the margin of 20 is set before the units change to
    // inches.
    const Case cases[] = {
        {"rptStaff.Page.PaperSize", "qrpLetter"},
        {"rptStaff.Page.Orientation", "poLandscape"},
        {"rptStaff.Page.TopMargin", "20"},
        {"rptStaff.ReportTitle", "Roster"},
        {"rptStaff.Options", "[qoLastPageFooter]"},
        {"rptStaff.Units", "qruInches"},
        {"bndTitle.BandType", "rbSummary"},
        {"bndTitle.Height", "50"},
        {"shpBar.Shape", "qrsCircle"},
        {"shpBar.Brush.Color", "255"},
        {"bndTitle.HasChild", "True"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        SetPropText(owner, c.path, c.value);
        EXPECT_EQ(GetPropText(owner, c.path), c.value);
    }
    EXPECT_EQ(staffReport.report->GetPage()->GetPaperSize(), qrpLetter);
    // Band 1 is the title, the second band added to the report. Setting HasChild as text must
    // create the child just as the setter does.
    EXPECT_NE(staffReport.report->GetBands(1)->GetChildBand(), nullptr);
    EXPECT_THROW(SetPropText(owner, "rptStaff.Page.PaperSize", "qrpNoSuchPaper"), Exception);
    // The refused value leaves the property with the last valid one.
    EXPECT_EQ(staffReport.report->GetPage()->GetPaperSize(), qrpLetter);
}

TEST(Report, PdfPaperFollowsThePage) {
    struct Case {
        TQRPaperSize paper;
        TPrinterOrientation orientation;
        // The page size as pdfinfo prints it, in points: A4 is 210 * 72 / 25.4 = 595.3 wide and
        // 841.9 high, which gives 595 x 842. The 148 mm side of A5 is 419.5 and becomes 420.
        const char* points;
    };
    // The PDF keeps whole points.
    const Case cases[] = {{qrpA4, poPortrait, "595 x 842"},
                          {qrpA4, poLandscape, "842 x 595"},
                          {qrpLetter, poPortrait, "612 x 792"},
                          {qrpA5, poLandscape, "595 x 420"}};
    TempFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.points);
        ComponentPtr owner(new TComponent(nullptr));
        auto* report = Make<TQuickRep>(owner.get(), "rpt");
        report->GetPage()->SetPaperSize(c.paper);
        report->GetPage()->SetOrientation(c.orientation);
        AddLabel(AddBand(report, "bndTitle", rbTitle, 20), "Paper", 0);
        // The four cases share one name, so saving also has to replace the file of the case
        // before.
        const std::string file = folder / "paper.pdf";
        report->SaveToPdf(file);
        EXPECT_EQ(pdftools::PageSize(file), c.points);
    }
}

TEST(Report, LabelsKeepingParentFontPrintInTheReportsFont) {
    ComponentPtr owner(new TComponent(nullptr));
    auto* report = Make<TQuickRep>(owner.get(), "rpt");
    report->GetFont()->SetSize(14);
    report->GetFont()->SetStyle(TFontStyles{fsItalic});
    TQRCustomBand* title = AddBand(report, "bndTitle", rbTitle, 60);
    TQRLabel* inherited = AddLabel(title, "inherited", 0);
    TQRLabel* own = AddLabel(title, "own", 0, 30);
    // Changing the label's own font ends its tie to the report's font, and ParentFont turns false
    // without being set.
    own->GetFont()->SetSize(9);
    EXPECT_TRUE(inherited->GetParentFont());
    EXPECT_FALSE(own->GetParentFont());
    report->Prepare();
    const auto items = report->GetPreparedPages().Pages.at(0).ItemsOfBand("bndTitle");
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0]->Font.Size, 14);
    EXPECT_TRUE(items[0]->Font.Style.Contains(fsItalic));
    EXPECT_EQ(items[1]->Font.Size, 9);
    // Just the size was changed, yet the italic of the report's font is not carried over: a label
    // with its own font takes nothing from the parent's.
    EXPECT_FALSE(items[1]->Font.Style.Contains(fsItalic));
    // Setting the flag again discards the label's own size of 9 and brings back the 14 of the
    // report.
    own->SetParentFont(true);
    EXPECT_EQ(own->GetFont()->GetSize(), 14);
}

TEST(Report, ImagesAreDrawnStretchedIntoTheirPlace) {
    TempFolder folder;
    ComponentPtr owner(new TComponent(nullptr));
    auto* report = Make<TQuickRep>(owner.get(), "rpt");
    TQRCustomBand* title = AddBand(report, "bndTitle", rbTitle, 200);
    auto* image = Make<TQRImage>(owner.get(), "img");
    image->SetParentBand(title);
    image->SetBounds(96, 0, 192, 96); // 2 by 1 inches, an inch in from the margin
    // The picture is a mere 4 by 4 pixels. Stretched, it has to fill the whole 192 by 96, which
    // the samples near the far corner depend on.
    image->SetStretch(true);
    std::unique_ptr<TBitmap, TObjectFree> red(new TBitmap);
    red->SetSize(4, 4);
    red->GetCanvas()->GetBrush()->SetColor(clRed);
    red->GetCanvas()->FillRect(TRect(0, 0, 4, 4));
    image->GetPicture()->SetBitmap(red.get());
    report->SaveToPdf(folder / "image.pdf");
    const TQRPageItem& item = report->GetPreparedPages().Pages.at(0).Items.at(0);
    EXPECT_EQ(item.Kind, qikImage);
    // 192 pixels at 96 per inch are 2 inches, or 50.8 mm.
    EXPECT_NEAR(item.Width, 50.8, 1e-9);

    constexpr int dpi = 48;
    std::unique_ptr<TBitmap, TObjectFree> page(new TBitmap);
    page->LoadFromFile(pdftools::PageImage(folder / "image.pdf", 1, dpi, folder / "image"));
    auto pixel = [&](double xMM, double yMM) {
        return ColorToRGB(page->GetCanvas()->GetPixels(static_cast<int>(xMM * dpi / 25.4),
                                                       static_cast<int>(yMM * dpi / 25.4)));
    };
    const double left = 10 + 25.4, top = 10; // default margins are 10 mm
    // The PDF's image compression may shift a colour by a few steps.
    auto reddish = [](TColor rgb) {
        // A TColor holds red in its lowest byte, then green, then blue, so pure red is 0x0000FF.
        return (rgb & 0xFF) > 0xF0 && ((rgb >> 8) & 0xFF) < 0x10 && ((rgb >> 16) & 0xFF) < 0x10;
    };
    EXPECT_TRUE(reddish(pixel(left + 2, top + 2)));
    // The image covers 50.8 by 25.4 mm, so 48 and 23 lie just inside its far corner, while 53 on
    // the next line is just past the right edge. Together with the sample 3 mm to the left, they
    // pin down place and size.
    EXPECT_TRUE(reddish(pixel(left + 48, top + 23)));
    EXPECT_EQ(pixel(left + 53, top + 12), 0xFFFFFF);
    EXPECT_EQ(pixel(left - 3, top + 12), 0xFFFFFF);
}

TEST(Report, PageHeaderAndFooterChildrenStayWithTheirPageBands) {
    DataSetPtr staff = MakeStaff(100);
    StaffReport staffReport(staff.get());
    TQuickRep* report = staffReport.report;
    auto childOf = [&](const std::string& bandName, const std::string& childName) {
        // The cast relies on the name belonging to a band. Another kind of component under that
        // name would not be noticed here.
        auto* band = static_cast<TQRCustomBand*>(staffReport.owner->FindComponent(bandName));
        band->SetHasChild(true);
        band->GetChildBand()->SetName(childName);
        band->GetChildBand()->SetHeight(20);
        AddLabel(band->GetChildBand(), childName, 0);
    };
    childOf("bndPageHeader", "bndHeadings");
    childOf("bndPageFooter", "bndFooterNote");
    report->Prepare();
    ASSERT_GE(report->GetPageCount(), 2);
    for (const TQRPreparedPage& page : report->GetPreparedPages().Pages) {
        SCOPED_TRACE(page.PageNumber);
        const std::vector<std::string> bands = BandsOn(page);
        ASSERT_GE(bands.size(), 4u);
        EXPECT_EQ(bands[0], "bndPageHeader");
        EXPECT_EQ(bands[1], "bndHeadings");
        // The footer moves up to make room for its child, and the pair ends the page together.
        EXPECT_EQ(bands[bands.size() - 2], "bndPageFooter");
        EXPECT_EQ(bands.back(), "bndFooterNote");
        const TQRBandPlacement* note = FindBand(page, "bndFooterNote");
        // The child's lower edge now meets the bottom margin at 284.3 mm, where the footer's own
        // edge lies when it has no child.
        EXPECT_NEAR(note->Top + note->Height, 297 - marginMM, 1e-9);
    }
}

TEST(Report, ForceNewPageStartsEachBandOnAPageOfItsOwn) {
    DataSetPtr staff = MakeStaff(3);
    StaffReport staffReport(staff.get());
    auto* detail = static_cast<TQRCustomBand*>(staffReport.owner->FindComponent("bndDetail"));
    detail->SetForceNewPage(true);
    staffReport.report->Prepare();
    const auto& pages = staffReport.report->GetPreparedPages().Pages;
    // Three records give three pages and not four, since the first one may share page 1 with the
    // title.
    ASSERT_EQ(pages.size(), 3u);
    // The first detail follows the title; a band first in the body does not break the page again.
    for (std::size_t i = 0; i < pages.size(); ++i) {
        SCOPED_TRACE(i);
        const auto details = pages[i].ItemsOfBand("bndDetail");
        ASSERT_EQ(details.size(), 2u);
        char name[32];
        std::snprintf(name, sizeof name, "Person %03zu", i + 1);
        EXPECT_EQ(details[0]->Text, name);
    }
    // The summary does not ask for a page of its own and follows the last record on page 3.
    EXPECT_NE(FindBand(pages[2], "bndSummary"), nullptr);
}

TEST(Report, NestedGroupsCloseInnerBeforeOuter) {
    auto data = DataSetPtr(new TRowsDataSet({"Site", "Team", "Name"}, {{"North", "Blue", "Ann"},
                                                                       {"North", "Blue", "Bob"},
                                                                       {"North", "Red", "Cid"},
                                                                       {"South", "Red", "Dee"}}));
    ComponentPtr owner(new TComponent(nullptr));
    auto* report = Make<TQuickRep>(owner.get(), "rpt");
    report->SetDataSet(data.get());
    // The order of the calls sets the nesting: the group added first is the outer one. A footer
    // prints "/" and its field's value, so the closing of a group can be told from its opening in
    // the joined text.
    auto addGroup = [&](const std::string& field) {
        auto* group = Make<TQRGroup>(owner.get(), "grp" + field);
        group->SetParentReport(report);
        group->SetExpression(field);
        AddField(group, field, 0);
        TQRCustomBand* footer = AddBand(report, "bnd" + field + "Footer", rbGroupFooter, 20);
        group->SetFooterBand(footer);
        AddLabel(footer, "/", 0);
        AddField(footer, field, 20);
    };
    addGroup("Site");
    addGroup("Team");
    AddField(AddBand(report, "bndDetail", rbDetail, 20), "Name", 40);
    report->Prepare();
    std::string printed;
    for (const TQRPageItem& item : report->GetPreparedPages().Pages.at(0).Items)
        printed += item.Text + " ";
    // From Cid to Dee the team stays Red while the site changes. The inner group closes and opens
    // again all the same: "/ Red / North" ends both, inner one first, and "South Red" starts both,
    // outer one first.
    EXPECT_EQ(printed, "North Blue Ann Bob / Blue Red Cid / Red / North South Red Dee / Red / South ");
}
