// The printer: the printer list with its PDF file printer, paper codes and page size, documents
// written page by page, and the failures that must leave no file behind.
#include "platform/report/Printers.h"

#include "PdfTools.h"
#include "platform/classes/StringList.h"
#include "platform/graphics/Canvas.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

using pdftools::TempFolder;

namespace {

// Reads the whole file in binary mode, so the bytes compare as they are stored. A file that cannot
// be opened reads as "", which also differs from the contents the abort test expects.
std::string ReadFile(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

TEST(Printers, PdfFilePrinterIsAlwaysListedAndIsTheDefaultWithoutSystemPrinters) {
    TPrinter printer;
    TStrings* names = printer.GetPrinters();
    ASSERT_GE(names->GetCount(), 1);
    EXPECT_EQ(names->GetStrings(names->GetCount() - 1), PdfPrinterName);
    // The rest depends on the machine. Where the system has printers of its own, the default is
    // whatever that system says, so index, device and paper are checked when the PDF printer
    // stands alone.
    if (names->GetCount() == 1) {
        EXPECT_EQ(printer.GetPrinterIndex(), 0);
        std::string device, driver, port;
        TDeviceMode* mode = nullptr;
        printer.GetPrinter(device, driver, port, mode);
        EXPECT_EQ(device, "PDF file");
        ASSERT_NE(mode, nullptr);
        EXPECT_EQ(mode->dmPaperSize, DMPAPER_A4);
    }
    // Valid indexes end at the count minus one. -1 is left out of the refusals, since it is the
    // index reported when there is no printer.
    EXPECT_THROW(printer.SetPrinterIndex(names->GetCount()), EPrinter);
    EXPECT_THROW(printer.SetPrinterIndex(-2), EPrinter);
}

TEST(Printers, NoPrintersScopeLeavesNothingToPrintOn) {
    // The printer outlives the scope below, so one object is seen first with an empty list and at
    // the end with its list back.
    TPrinter printer;
    {
        TNoPrintersScope none;
        EXPECT_EQ(printer.GetPrinters()->GetCount(), 0);
        EXPECT_EQ(printer.GetPrinterIndex(), -1);
        // Device and mode start out filled, so the checks after GetPrinter prove that it cleared
        // them and did not simply leave them alone.
        std::string device = "x", driver, port;
        TDeviceMode someMode;
        TDeviceMode* mode = &someMode;
        printer.GetPrinter(device, driver, port, mode);
        EXPECT_EQ(device, "");
        EXPECT_EQ(mode, nullptr);
        try {
            printer.BeginDoc();
            FAIL() << "BeginDoc printed without a printer";
        } catch (const EPrinter& e) {
            EXPECT_EQ(e.GetMessage(), "There is no default printer currently selected");
        }
        // The refused BeginDoc must not leave the printer believing that a document is open.
        EXPECT_FALSE(printer.GetPrinting());
    }
    EXPECT_GE(printer.GetPrinters()->GetCount(), 1);
}

TEST(Printers, PaperCodesGiveThePageSize) {
    struct Case {
        short code;
        TPrinterOrientation orientation;
        double widthMM, heightMM;
    };
    const Case cases[] = {
        {DMPAPER_A4, poPortrait, 210, 297},         {DMPAPER_A4, poLandscape, 297, 210},
        {DMPAPER_LETTER, poPortrait, 215.9, 279.4}, {DMPAPER_A3, poPortrait, 297, 420},
        {DMPAPER_LEGAL, poPortrait, 215.9, 355.6},
    };
    // One printer serves the whole table, so each row sets paper and orientation. Letter in
    // portrait after A4 in landscape also shows that the page turns back.
    TPrinter printer;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "paper " << c.code << " orientation " << c.orientation);
        printer.SetPaperSize(c.code);
        printer.SetOrientation(c.orientation);
        EXPECT_EQ(printer.GetPaperSize(), c.code);
        const double dpi = printer.GetPixelsPerInch();
        // Page sizes are in device pixels: at 600 dots per inch A4 would be 210 * 600 / 25.4 =
        // 4960.6 wide. The tolerance of 1 leaves room for rounding either way.
        EXPECT_NEAR(printer.GetPageWidth(), c.widthMM * dpi / 25.4, 1);
        EXPECT_NEAR(printer.GetPageHeight(), c.heightMM * dpi / 25.4, 1);
    }
    EXPECT_THROW(printer.SetPaperSize(0), EPrinter);
    EXPECT_THROW(printer.SetPaperSize(27), EPrinter);
    printer.SetOrientation(poPortrait);
    printer.SetPaperDimensions(100, 50);
    EXPECT_EQ(printer.GetPaperSize(), DMPAPER_USER);
    EXPECT_NEAR(printer.GetPageWidth(), 100 * printer.GetPixelsPerInch() / 25.4, 1);
}

TEST(Printers, DocumentPagesAreWrittenToThePdfFile) {
    TempFolder folder;
    auto printer = CreatePdfFilePrinter(folder / "pages.pdf");
    printer->SetTitle("Three pages");
    // The canvas takes no drawing before BeginDoc, as there is no page yet to hold it.
    EXPECT_THROW(printer->GetCanvas()->TextOut(0, 0, "nowhere"), EPrinter);
    printer->BeginDoc();
    EXPECT_TRUE(printer->GetPrinting());
    // While a document is open, a second BeginDoc and a change of paper are refused. The three
    // pages counted at the end show that these refusals did not disturb the document.
    EXPECT_THROW(printer->BeginDoc(), EPrinter);
    EXPECT_THROW(printer->SetPaperSize(DMPAPER_A3), EPrinter);
    const int inch = printer->GetPixelsPerInch();
    for (int page = 1; page <= 3; ++page) {
        // BeginDoc has already opened page 1, so NewPage comes before pages 2 and 3. Calling it
        // for page 1 too would give four pages.
        if (page > 1) printer->NewPage();
        EXPECT_EQ(printer->GetPageNumber(), page);
        printer->GetCanvas()->GetFont()->SetSize(12);
        printer->GetCanvas()->TextOut(inch, inch, "Printed page " + std::to_string(page));
    }
    printer->EndDoc();
    EXPECT_FALSE(printer->GetPrinting());
    ASSERT_EQ(pdftools::PageCount(folder / "pages.pdf"), 3);
    for (int page = 1; page <= 3; ++page) {
        SCOPED_TRACE(page);
        EXPECT_NE(pdftools::PageText(folder / "pages.pdf", page).find("Printed page " + std::to_string(page)),
                  std::string::npos);
    }
    // One file in the folder means that writing left nothing beside the finished PDF.
    EXPECT_EQ(folder.FileCount(), 1u);
}

TEST(Printers, AbortLeavesAnExistingFileAsItWas) {
    TempFolder folder;
    const std::string target = folder / "kept.pdf";
    // The stream is a temporary that closes at the end of the statement, so the old contents are
    // on disk before the printer touches the path.
    std::ofstream(target) << "the old contents";
    auto printer = CreatePdfFilePrinter(target);
    printer->BeginDoc();
    printer->GetCanvas()->TextOut(10, 10, "never written");
    printer->Abort();
    EXPECT_TRUE(printer->GetAborted());
    EXPECT_FALSE(printer->GetPrinting());
    EXPECT_EQ(ReadFile(target), "the old contents");
    EXPECT_EQ(folder.FileCount(), 1u);
    // After Abort no document is open, so neither another page nor a normal end is accepted.
    EXPECT_THROW(printer->NewPage(), EPrinter);
    EXPECT_THROW(printer->EndDoc(), EPrinter);
}

TEST(Printers, AnUnwritableFolderRaisesAClearErrorAndWritesNothing) {
    TempFolder folder;
    // A folder that is a file cannot be written into, whoever runs the test.
    std::ofstream(folder / "blocker") << "a file";
    const std::string target = folder / "blocker/report.pdf";
    auto printer = CreatePdfFilePrinter(target);
    try {
        printer->BeginDoc();
        FAIL() << "BeginDoc wrote into a file";
    } catch (const EPrinter& e) {
        // The message is searched, not compared whole, so it may say more than which file could
        // not be created.
        EXPECT_NE(e.GetMessage().find("Cannot create file \"" + target + "\""), std::string::npos)
            << e.GetMessage();
    }
    EXPECT_FALSE(printer->GetPrinting());
    EXPECT_EQ(folder.FileCount(), 1u);
}
