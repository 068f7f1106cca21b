// A fitted report remembers the paper its bands were scaled to, so that a second fit scales from
// there and not again from the design paper.
#include "controls/ReportFit.h"

#include "platform/report/ReportControls.h"
#include "platform/rtl/Math.h"

#include <memory>

namespace {

// Owned by a report once it has been fitted: the paper its bands are laid out for now.
class TFittedPaper : public TComponent {
    TL_CLASS(TFittedPaper, TComponent)
    using TComponent::TComponent;
    // Holds a real paper as soon as FitReportToPrinterPaper has created the object; the default
    // value is overwritten in the next statement there.
    TQRPaperSize Paper = qrpDefault;
};

// The record is found by its type among the report's own components; null means the report has not
// been fitted yet.
TFittedPaper* FindFittedPaper(TQuickRep* report) {
    for (int i = 0; i < report->GetComponentCount(); ++i)
        if (auto* fitted = dynamic_cast<TFittedPaper*>(report->GetComponents(i))) return fitted;
    return nullptr;
}

// The paper's extent across the page as printed, in tenths of a millimetre.
int WidthAcross(TQRPrinter& printer, TQRPaperSize paper, TPrinterOrientation orientation) {
    // This changes the printer object passed in, so the caller hands over a scratch one. A4 gives
    // 2100 in portrait and 2970 in landscape, where the long side runs across.
    printer.SetPaperSize(paper);
    return orientation == poLandscape ? printer.GetPaperLength() : printer.GetPaperWidth();
}

} // namespace

void FitReportToPrinterPaper(TQuickRep* report, TQRPaperSize designPaper) {
    TQRPage* page = report->GetPage();
    TFittedPaper* fitted = FindFittedPaper(report);
    const TQRPaperSize laidOutFor = fitted ? fitted->Paper : designPaper;
    const TQRPaperSize target = DefaultPrinterPaperSize(page->GetPaperSize());

    // A temporary printer on the report's printer index does the measuring, so trying out two
    // paper sizes leaves the page's own size alone.
    std::unique_ptr<TQRPrinter, TObjectFree> printer(new TQRPrinter);
    printer->SetPrinterIndex(report->GetPrinterSettings()->GetPrinterIndex());
    const int targetWidth = WidthAcross(*printer, target, page->GetOrientation());
    const int laidOutWidth = WidthAcross(*printer, laidOutFor, page->GetOrientation());

    page->SetPaperSize(target);
    // The report owns the record and frees it. It is made even when no scaling follows, so that
    // the next fit starts from this paper.
    if (!fitted) fitted = new TFittedPaper(report);
    fitted->Paper = target;
    if (laidOutWidth <= 0 || targetWidth == laidOutWidth) return;
    // From A4 to Letter in portrait the factor is 2159 / 2100, about 1.028, so a control at Left
    // 200 moves to 206. The test above keeps a zero width out of the division.
    const double factor = static_cast<double>(targetWidth) / laidOutWidth;
    for (int i = 0; i < report->GetBandCount(); ++i)
        ScaleBandControls(report->GetBands(i), factor);
}

void ScaleBandControls(TQRCustomBand* band, double factor) {
    for (int i = 0; i < band->GetControlCount(); ++i) {
        TQRPrintable* control = band->GetControls(i);
        // Only the horizontal values change; Top and Height keep the design's layout.
        control->SetLeft(static_cast<int>(Round(factor * control->GetLeft())));
        if (!dynamic_cast<TQRImage*>(control))
            control->SetWidth(static_cast<int>(Round(factor * control->GetWidth())));
    }
}

TQRPaperSize DefaultPrinterPaperSize(TQRPaperSize current) {
    std::string device, driver, port;
    TDeviceMode* mode = nullptr;
    Printer()->GetPrinter(device, driver, port, mode);
    if (!mode) return current;
    const short code = mode->dmPaperSize;
    // The cast relies on the report paper sizes having the same numbers as the Windows DMPAPER
    // codes in this range.
    return code >= DMPAPER_LETTER && code <= DMPAPER_ESHEET ? static_cast<TQRPaperSize>(code) : qrpCustom;
}

bool HasDefaultPrinter() {
    try {
        std::string device, driver, port;
        TDeviceMode* mode = nullptr;
        Printer()->GetPrinter(device, driver, port, mode);
        // An exception from the printer query counts as having no printer, just like an empty
        // device name.
        return !device.empty();
    } catch (...) {
        return false;
    }
}

void CheckDefaultPrinter() {
    if (!HasDefaultPrinter())
        throw Exception("You don't have a default printer. \r\n\r\nPlease set the default printer in the "
                        "Windows Control Panel before runing a report.");
}
