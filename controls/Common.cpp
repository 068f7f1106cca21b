// Small routines the roster chart and the application share. Dates go through the run-time
// library's time stamps, so a date and its time of day always come from the same rounding.
// A fitted report remembers the paper its bands were scaled to, so that a second fit scales from
// there and not again from the design paper.
#include "controls/Common.h"

#include "platform/classes/StringList.h"
#include "platform/db/DataSet.h"
#include "platform/db/Fields.h"
#include "platform/report/ReportControls.h"
#include "platform/rtl/Math.h"

#include <algorithm>
#include <memory>

namespace {

constexpr TDateTime halfSecond = 0.5 / SecsPerDay;

// Owned by a report once it has been fitted: the paper its bands are laid out for now.
class TFittedPaper : public TComponent {
    TL_CLASS(TFittedPaper, TComponent)
    using TComponent::TComponent;
    TQRPaperSize Paper = qrpDefault;
};

TFittedPaper* FindFittedPaper(TQuickRep* report) {
    for (int i = 0; i < report->GetComponentCount(); ++i)
        if (auto* fitted = dynamic_cast<TFittedPaper*>(report->GetComponents(i))) return fitted;
    return nullptr;
}

// The paper's extent across the page as printed, in tenths of a millimetre.
int WidthAcross(TQRPrinter& printer, TQRPaperSize paper, TPrinterOrientation orientation) {
    printer.SetPaperSize(paper);
    return orientation == poLandscape ? printer.GetPaperLength() : printer.GetPaperWidth();
}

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

TDateTime DateOfRounded(TDateTime value) {
    return static_cast<TDateTime>(Trunc(value + halfSecond));
}

TDateTime TimeOfRounded(TDateTime value) {
    return Frac(value + halfSecond);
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

void FitReportToPrinterPaper(TQuickRep* report, TQRPaperSize designPaper) {
    TQRPage* page = report->GetPage();
    TFittedPaper* fitted = FindFittedPaper(report);
    const TQRPaperSize laidOutFor = fitted ? fitted->Paper : designPaper;
    const TQRPaperSize target = DefaultPrinterPaperSize(page->GetPaperSize());

    std::unique_ptr<TQRPrinter, TObjectFree> printer(new TQRPrinter);
    printer->SetPrinterIndex(report->GetPrinterSettings()->GetPrinterIndex());
    const int targetWidth = WidthAcross(*printer, target, page->GetOrientation());
    const int laidOutWidth = WidthAcross(*printer, laidOutFor, page->GetOrientation());

    page->SetPaperSize(target);
    if (!fitted) fitted = new TFittedPaper(report);
    fitted->Paper = target;
    if (laidOutWidth <= 0 || targetWidth == laidOutWidth) return;
    const double factor = static_cast<double>(targetWidth) / laidOutWidth;
    for (int i = 0; i < report->GetBandCount(); ++i)
        ScaleBandControls(report->GetBands(i), factor);
}

void ScaleBandControls(TQRCustomBand* band, double factor) {
    for (int i = 0; i < band->GetControlCount(); ++i) {
        TQRPrintable* control = band->GetControls(i);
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
    return code >= DMPAPER_LETTER && code <= DMPAPER_ESHEET ? static_cast<TQRPaperSize>(code) : qrpCustom;
}

bool HasDefaultPrinter() {
    try {
        std::string device, driver, port;
        TDeviceMode* mode = nullptr;
        Printer()->GetPrinter(device, driver, port, mode);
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
