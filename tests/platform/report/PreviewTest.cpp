// The modal preview: opened and closed by the test responder, paging, zoom, the page bitmap,
// saving as PDF through the file answer, and its buttons.
#include "PdfTools.h"
#include "RowsDataSet.h"
#include "platform/classes/StringList.h"
#include "platform/forms/Input.h"
#include "platform/forms/Messages.h"
#include "platform/forms/WinApi.h"
#include "platform/graphics/Bitmap.h"
#include "platform/report/ReportControls.h"
#include "platform/report/ReportPreview.h"
#include "platform/stdctrls/ExtControls.h"

#include <gtest/gtest.h>

using pdftools::TempFolder;

namespace {

using ComponentPtr = std::unique_ptr<TComponent, TObjectFree>;

// A report of count detail lines, one per OnNeedData, with a black box in the title.
struct LinesReport {
    ComponentPtr owner{new TComponent(nullptr)};
    TQuickRep* report = new TQuickRep(owner.get());
    int line = 0;

    explicit LinesReport(int count) {
        report->SetReportTitle("Lines");
        report->OnNeedData = [this, count](TObject*, bool& moreData) { moreData = ++line <= count; };
        auto* title = new TQRBand(owner.get());
        title->SetName("bndTitle");
        title->SetParentReport(report);
        title->SetBandType(rbTitle);
        auto* box = new TQRShape(owner.get());
        box->SetParentBand(title);
        box->SetBounds(0, 0, 96, 24);
        box->GetBrush()->SetColor(clBlack);
        auto* detail = new TQRBand(owner.get());
        detail->SetParentReport(report);
        detail->SetBandType(rbDetail);
        detail->SetHeight(200);
        auto* label = new TQRLabel(owner.get());
        label->SetParentBand(detail);
        detail->BeforePrint = [this, label](TQRCustomBand*, bool&) {
            label->SetCaption("Line " + std::to_string(line));
        };
    }
};

TQRPreviewForm* PreviewOf(TModalRequest& request) {
    EXPECT_EQ(request.Kind, mkShowModal);
    auto* preview = dynamic_cast<TQRPreviewForm*>(request.Subject);
    EXPECT_NE(preview, nullptr);
    return preview;
}

} // namespace

TEST(ReportPreview, ResponderPagesZoomsAndClosesThePreview) {
    LinesReport lines(10);
    std::vector<int> pagesSeen;
    int shown = 0;
    TModalResponderScope scope([&](TModalRequest& request) {
        TQRPreviewForm* preview = PreviewOf(request);
        if (!preview) return static_cast<int>(mrCancel);
        ++shown;
        EXPECT_TRUE(preview->IsShowing());
        EXPECT_EQ(preview->GetPageCount(), lines.report->GetPageCount());
        pagesSeen.push_back(preview->GetPageNumber());
        preview->NextPage();
        pagesSeen.push_back(preview->GetPageNumber());
        preview->LastPage();
        pagesSeen.push_back(preview->GetPageNumber());
        preview->NextPage(); // stays on the last page
        pagesSeen.push_back(preview->GetPageNumber());
        preview->FirstPage();
        pagesSeen.push_back(preview->GetPageNumber());

        // The page at 100 % is the paper at 96 dots per inch, the box black at the margin.
        TBitmap* page = preview->GetPageBitmap();
        EXPECT_NEAR(page->GetWidth(), 210 / 25.4 * 96, 1);
        EXPECT_EQ(ColorToRGB(page->GetCanvas()->GetPixels(38 + 48, 38 + 12)), 0x000000);
        EXPECT_EQ(ColorToRGB(page->GetCanvas()->GetPixels(10, 10)), 0xFFFFFF);
        preview->ZoomIn();
        EXPECT_EQ(preview->GetZoom(), 125);
        preview->SetZoom(50);
        EXPECT_NEAR(preview->GetPageBitmap()->GetWidth(), 210 / 25.4 * 48, 1);
        preview->SetZoom(1000);
        EXPECT_EQ(preview->GetZoom(), 400);
        preview->ZoomOut();
        EXPECT_EQ(preview->GetZoom(), 300);
        return static_cast<int>(mrOk);
    });
    lines.report->Preview();
    EXPECT_EQ(shown, 1);
    const int last = lines.report->GetPageCount();
    ASSERT_GE(last, 2);
    EXPECT_EQ(pagesSeen, (std::vector<int>{1, 2, last, last, 1}));
}

TEST(ReportPreview, SaveAsPdfAsksForTheFileAndButtonsAct) {
    TempFolder folder;
    LinesReport lines(3);
    lines.report->GetPrinterSettings()->SetPrinterIndex(Printer()->GetPrinters()->IndexOf(PdfPrinterName));
    lines.report->GetPrinterSettings()->SetOutputFileName(folder / "printed.pdf");
    std::vector<TModalKind> asked;
    TModalResponderScope scope([&](TModalRequest& request) {
        asked.push_back(request.Kind);
        if (request.Kind == mkFileDialog) {
            EXPECT_EQ(request.FileName, "Lines.pdf");
            request.FileNames = {folder / "chosen.pdf"};
            return static_cast<int>(mrOk);
        }
        TQRPreviewForm* preview = PreviewOf(request);
        if (!preview) return static_cast<int>(mrCancel);
        std::vector<std::string> captions;
        for (int i = 0; i < TQRPreviewForm::ButtonCount(); ++i)
            captions.push_back(TQRPreviewForm::ButtonCaption(i));
        EXPECT_EQ(captions, (std::vector<std::string>{"First", "Prior", "Next", "Last", "Zoom +", "Zoom -",
                                                      "Print", "Save PDF", "Close"}));
        preview->PressButton(7); // Save PDF
        preview->PressButton(6); // Print, on the PDF file printer of the report's settings
        preview->PressButton(2); // Next
        EXPECT_EQ(preview->GetPageNumber(), std::min(2, preview->GetPageCount()));
        preview->PressButton(8); // Close
        EXPECT_EQ(preview->GetModalResult(), mrOk);
        return static_cast<int>(mrOk);
    });
    lines.report->Preview();
    EXPECT_EQ(asked, (std::vector<TModalKind>{mkShowModal, mkFileDialog}));
    EXPECT_EQ(pdftools::PageCount(folder / "chosen.pdf"), lines.report->GetPageCount());
    EXPECT_NE(pdftools::PageText(folder / "chosen.pdf", 1).find("Line 1"), std::string::npos);
    EXPECT_EQ(pdftools::PageCount(folder / "printed.pdf"), lines.report->GetPageCount());
}

// Print on the "PDF file" printer without a file set writes a file, so it asks where, as Save PDF does;
// cancelled, nothing is written anywhere.
TEST(ReportPreview, PrintOnThePdfFilePrinterAsksWhereTheFileGoes) {
    TempFolder folder;
    LinesReport lines(3);
    lines.report->GetPrinterSettings()->SetPrinterIndex(Printer()->GetPrinters()->IndexOf(PdfPrinterName));
    std::vector<std::string> answers{"", folder / "printed.pdf"};
    std::vector<TModalKind> asked;
    TModalResponderScope scope([&](TModalRequest& request) {
        asked.push_back(request.Kind);
        if (request.Kind == mkFileDialog) {
            EXPECT_EQ(request.FileName, "Lines.pdf");
            const std::string answer = answers.front();
            answers.erase(answers.begin());
            if (answer.empty()) return static_cast<int>(mrCancel);
            request.FileNames = {answer};
            return static_cast<int>(mrOk);
        }
        TQRPreviewForm* preview = PreviewOf(request);
        if (!preview) return static_cast<int>(mrCancel);
        preview->PressButton(6); // Print, cancelled
        EXPECT_EQ(folder.FileCount(), 0u);
        preview->PressButton(6); // Print, into the file chosen
        return static_cast<int>(mrOk);
    });
    lines.report->Preview();
    EXPECT_EQ(asked, (std::vector<TModalKind>{mkShowModal, mkFileDialog, mkFileDialog}));
    EXPECT_EQ(pdftools::PageCount(folder / "printed.pdf"), lines.report->GetPageCount());
}

TEST(ReportPreview, MouseAndKeysDriveThePaintedPreview) {
    LinesReport lines(10);
    TModalResponderScope scope([&](TModalRequest& request) {
        TQRPreviewForm* preview = PreviewOf(request);
        if (!preview) return static_cast<int>(mrCancel);
        // The page is drawn below the button strip, 12 pixels in; the black box sits at the margin.
        TScrollBox* box = preview->GetPageBox();
        EXPECT_EQ(box->ClientToScreen(Point(0, 0)).Y - preview->ClientToScreen(Point(0, 0)).Y, 28);
        EXPECT_EQ(Input::Pixel(box, 12 + 38 + 48, 12 + 38 + 12), clBlack);
        EXPECT_EQ(Input::Pixel(box, 12 + 5, 12 + 5), clWhite);
        EXPECT_EQ(Input::Pixel(preview, 6, 2), ColorToRGB(clBtnFace));
        // Each button shows as one: framed in the shadow colour (64 wide from 4 + 68 i, rows 3 to 24).
        for (int i = 0; i < TQRPreviewForm::ButtonCount(); ++i) {
            SCOPED_TRACE(TQRPreviewForm::ButtonCaption(i));
            const int left = 4 + i * 68;
            for (const TPoint& edge :
                 {Point(left, 14), Point(left + 63, 14), Point(left + 30, 3), Point(left + 30, 24)})
                EXPECT_EQ(Input::Pixel(preview, edge.X, edge.Y), ColorToRGB(clBtnShadow))
                    << edge.X << "," << edge.Y;
            EXPECT_EQ(Input::Pixel(preview, left + 2, 5), ColorToRGB(clBtnFace));
        }
        Input::Click(preview, 4 + 2 * 68 + 10, 10); // Next
        EXPECT_EQ(preview->GetPageNumber(), 2);
        EXPECT_EQ(Input::Pixel(box, 12 + 38 + 48, 12 + 38 + 12), clWhite); // no title on page 2
        Input::Key(VK_END);
        EXPECT_EQ(preview->GetPageNumber(), preview->GetPageCount());
        Input::Key(VK_HOME);
        EXPECT_EQ(preview->GetPageNumber(), 1);
        Input::Click(preview, 4 + 4 * 68 + 10, 10); // Zoom +
        EXPECT_EQ(preview->GetZoom(), 125);
        Input::Click(preview, 4 + 8 * 68 + 10, 10); // Close
        return static_cast<int>(preview->GetModalResult());
    });
    lines.report->Preview();
}

// At 100 % an A4 page is taller than the window: a scroll bar reaches the rest of it, as do the
// wheel and the arrow keys; another page starts at its top. Small enough, the page needs no bar.
TEST(ReportPreview, APageLargerThanTheWindowScrollsIntoView) {
    LinesReport lines(10);
    TModalResponderScope scope([&](TModalRequest& request) {
        TQRPreviewForm* preview = PreviewOf(request);
        if (!preview) return static_cast<int>(mrCancel);
        TScrollBox* box = preview->GetPageBox();
        const int x = 12 + 5;
        const auto bottom = [box] { return box->GetClientHeight() - 1; };
        EXPECT_EQ(preview->GetZoom(), 100);
        EXPECT_GT(preview->GetPageBitmap()->GetHeight() + 24, box->GetClientHeight());
        EXPECT_EQ(Input::Pixel(box, x, bottom()), clWhite); // the page goes on below the window
        EXPECT_LT(box->GetClientWidth(), box->GetWidth()) << "a vertical scroll bar shows";

        Input::ScrollBar(box, SB_VERT, SB_BOTTOM);
        EXPECT_EQ(Input::Pixel(box, x, bottom() - 3), ColorToRGB(clAppWorkSpace)); // the margin below it
        EXPECT_EQ(Input::Pixel(box, x, bottom() - 12 - 3), clWhite);               // its last rows
        Input::ScrollBar(box, SB_VERT, SB_TOP);
        EXPECT_EQ(Input::Pixel(box, 12 + 38 + 48, 12 + 38 + 12), clBlack);

        const int top = box->GetScrollPos(SB_VERT);
        Input::Wheel(preview, 200, 200, -120);
        EXPECT_GT(box->GetScrollPos(SB_VERT), top) << "the wheel scrolls down";
        const int wheeled = box->GetScrollPos(SB_VERT);
        Input::Key(VK_DOWN);
        EXPECT_GT(box->GetScrollPos(SB_VERT), wheeled) << "Down scrolls down";
        preview->NextPage();
        EXPECT_EQ(box->GetScrollPos(SB_VERT), 0) << "the next page shows from its top";

        preview->SetZoom(25);
        EXPECT_EQ(box->GetClientWidth(), box->GetWidth()) << "no vertical bar for a small page";
        EXPECT_EQ(box->GetClientHeight(), box->GetHeight()) << "no horizontal bar either";
        preview->SetZoom(200);
        EXPECT_LT(box->GetClientHeight(), box->GetHeight()) << "a wide page has a horizontal bar";
        return static_cast<int>(mrOk);
    });
    lines.report->Preview();
}
