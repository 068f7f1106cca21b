// The program's printer over Qt's print system, with a "PDF file" printer that every machine has.
// A PDF document goes to a QSaveFile: it is renamed over its target only when EndDoc succeeds, so
// an error or Abort leaves no partial file.

#include "platform/report/Printers.h"

#include "platform/classes/Properties.h"
#include "platform/classes/StringList.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/QtSupport.h"
#include "platform/rtl/Format.h"

#include <QDir>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <vector>

namespace {

// A paper code is its position in the table plus one, so entries must not be reordered or left
// out.
struct PaperEntry {
    double width;
    double height;
};

// Millimetres of paper codes 1 to 26, portrait.
constexpr PaperEntry paperSizes[] = {
    {215.9, 279.4},    // Letter
    {215.9, 279.4},    // Letter small
    {279.4, 431.8},    // Tabloid
    {431.8, 279.4},    // Ledger
    {215.9, 355.6},    // Legal
    {139.7, 215.9},    // Statement
    {184.15, 266.7},   // Executive
    {297, 420},        // A3
    {210, 297},        // A4
    {210, 297},        // A4 small
    {148, 210},        // A5
    {257, 364},        // B4 (JIS)
    {182, 257},        // B5 (JIS)
    {215.9, 330.2},    // Folio
    {215, 275},        // Quarto
    {254, 355.6},      // 10 x 14 in
    {279.4, 431.8},    // 11 x 17 in
    {215.9, 279.4},    // Note
    {98.425, 225.425}, // Envelope #9
    {104.775, 241.3},  // Envelope #10
    {114.3, 263.525},  // Envelope #11
    {120.65, 279.4},   // Envelope #12
    {127, 292.1},      // Envelope #14
    {431.8, 558.8},    // C sheet
    {558.8, 863.6},    // D sheet
    {863.6, 1117.6},   // E sheet
};

// Dots per inch of PDF pages, also reported while no system printer is open.
constexpr int pdfResolution = 600;

// One flag for the whole process, shared by all TPrinter objects and switched by TNoPrintersScope.
bool& noPrinters() {
    static bool value = false;
    return value;
}

// The print system is asked once: it may be slow, and the list does not change while we run.
const std::vector<QPrinterInfo>& SystemPrinters() {
    // Built on the first call and then fixed, so printer indexes and references to entries keep
    // their meaning until the program ends.
    static const std::vector<QPrinterInfo> printers = [] {
        QtSupport::EnsureApplication();
        const QList<QPrinterInfo> available = QPrinterInfo::availablePrinters();
        return std::vector<QPrinterInfo>(available.begin(), available.end());
    }();
    return printers;
}

int SystemDefaultIndex() {
    const auto& printers = SystemPrinters();
    for (std::size_t i = 0; i < printers.size(); ++i)
        if (printers[i].isDefault()) return static_cast<int>(i);
    return -1;
}

// Drawing on the printer's canvas outside a document has no page to go to.
class TPrinterCanvas : public TCanvas {
    TL_CLASS(TPrinterCanvas, TCanvas)

protected:
    void CreateHandle() override { throw EPrinter("Printer is not currently printing"); }
};

QString FromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

// The argument only selects the overload; its value is not used.
const TEnumInfo& EnumInfoOf(TPrinterOrientation) {
    static const TEnumInfo info("TPrinterOrientation", {"poPortrait", "poLandscape"});
    return info;
}

// Looks the code up at position code - 1: code 9 reads entry 8, 210 by 297 mm. For a code outside
// the table it returns false and leaves both outputs as they were, which PaperMM relies on.
bool PaperSizeMM(int paperCode, double& widthMM, double& heightMM) {
    if (paperCode < 1 || paperCode > static_cast<int>(std::size(paperSizes))) return false;
    widthMM = paperSizes[paperCode - 1].width;
    heightMM = paperSizes[paperCode - 1].height;
    return true;
}

struct TPrinter::Impl {
    std::unique_ptr<TStringList, TObjectFree> names{new TStringList};
    std::unique_ptr<TPrinterCanvas, TObjectFree> canvas{new TPrinterCanvas};
    int index = -1; // as set: -1 is the default
    bool pdfOnly = false;
    TDeviceMode mode;
    std::unique_ptr<QSaveFile> file;
    // Writes into file through a plain pointer, so it is declared after it and is destroyed first.
    std::unique_ptr<QPdfWriter> pdf;
    // During a document either this or pdf is set, not both; NewPage and Resolution choose by
    // that.
    std::unique_ptr<QPrinter> system;

    // The PDF printer comes after the system printers: with three of them the count is 4 and the
    // PDF index is 3. pdfOnly is tested first, so the no-printers flag does not affect such an
    // object.
    int Count() const {
        if (pdfOnly) return 1;
        return noPrinters() ? 0 : static_cast<int>(SystemPrinters().size()) + 1;
    }
    int PdfIndex() const { return pdfOnly ? 0 : static_cast<int>(SystemPrinters().size()); }
    // The printer in use: -1 when there is none.
    int Resolved() const {
        if (Count() == 0) return -1;
        if (index >= 0 && index < Count()) return index;
        const int systemDefault = SystemDefaultIndex();
        return systemDefault >= 0 ? systemDefault : PdfIndex();
    }
    bool IsPdf() const { return Resolved() == PdfIndex(); }

    QSizeF PaperMM() const {
        double width = mode.dmPaperWidthMM, height = mode.dmPaperLengthMM;
        // The custom dimensions stay in place when the code is not in the table, as with
        // DMPAPER_USER; a known code overwrites them.
        PaperSizeMM(mode.dmPaperSize, width, height);
        return {width, height};
    }
    QPageLayout Layout() const {
        // The size is given as portrait and the orientation turns it, so landscape A4 is 297 mm
        // wide. Zero margins make the page area the whole sheet.
        return QPageLayout(QPageSize(PaperMM(), QPageSize::Millimeter),
                           mode.dmOrientation == DMORIENT_LANDSCAPE ? QPageLayout::Landscape
                                                                    : QPageLayout::Portrait,
                           QMarginsF(0, 0, 0, 0));
    }
    // A system printer can be asked only after BeginDoc has created it. Before that the PDF value
    // is returned, so page sizes in pixels may change when a document begins.
    int Resolution() const { return system ? system->resolution() : pdfResolution; }

    void Close() {
        // The canvas must let go of its device before the device is destroyed below.
        QtSupport::DetachCanvas(*canvas);
        pdf.reset();
        system.reset();
    }
};

TPrinter::TPrinter() : d(std::make_unique<Impl>()) {}

// A document still open here is abandoned, not finished; call EndDoc first to keep it.
TPrinter::~TPrinter() {
    if (printing_) Abort();
}

// Refills and returns the printer's own list, so the caller must not free it, and the next call
// changes it. The order matches the indexes that SetPrinterIndex takes.
TStrings* TPrinter::GetPrinters() {
    d->names->Clear();
    if (d->pdfOnly)
        d->names->Add(PdfPrinterName);
    else if (!noPrinters()) {
        for (const QPrinterInfo& info : SystemPrinters())
            d->names->Add(info.printerName().toStdString());
        d->names->Add(PdfPrinterName);
    }
    return d->names.get();
}

// Gives the position in use, not the stored choice: after -1 was set it returns a real index, and
// -1 comes back only when there are no printers.
int TPrinter::GetPrinterIndex() {
    return d->Resolved();
}

void TPrinter::SetPrinterIndex(int value) {
    if (printing_) throw EPrinter("Printing in progress");
    // -1 is accepted and goes back to the default. With three system printers the valid values run
    // from -1 to 3.
    if (value < -1 || value >= d->Count()) throw EPrinter("Printer selected is not valid");
    d->index = value;
}

bool TPrinter::GetPrintsToFile() const {
    return d->Resolved() >= 0 && d->IsPdf();
}

void TPrinter::GetPrinter(std::string& device, std::string& driver, std::string& port,
                          TDeviceMode*& deviceMode) {
    device.clear();
    driver.clear();
    port.clear();
    deviceMode = nullptr;
    const int index = d->Resolved();
    if (index < 0) return;
    if (d->IsPdf()) {
        device = PdfPrinterName;
        driver = "PDF";
        port = "FILE:";
    } else {
        const QPrinterInfo& info = SystemPrinters()[static_cast<std::size_t>(index)];
        device = info.printerName().toStdString();
        driver = info.makeAndModel().toStdString();
        port = info.location().toStdString();
    }
    // Points at the live settings, not a copy: changes made through it affect later pages sizes
    // and documents, and it is valid only as long as this printer.
    deviceMode = &d->mode;
}

short TPrinter::GetPaperSize() {
    return d->mode.dmPaperSize;
}

void TPrinter::SetPaperSize(short paperCode) {
    double width = 0, height = 0;
    // DMPAPER_USER passes without a table entry and uses the dimensions last stored in the mode.
    if (paperCode != DMPAPER_USER && !PaperSizeMM(paperCode, width, height))
        throw EPrinter(Format("Paper size %d is not supported", {int(paperCode)}));
    if (printing_) throw EPrinter("Printing in progress");
    d->mode.dmPaperSize = paperCode;
}

// Takes the sheet as it lies in portrait; landscape is applied later in Layout. Everything is
// checked before the first assignment, so a refused call changes nothing.
void TPrinter::SetPaperDimensions(double widthMM, double lengthMM) {
    if (widthMM <= 0 || lengthMM <= 0) throw EPrinter("Paper dimensions must be positive");
    if (printing_) throw EPrinter("Printing in progress");
    d->mode.dmPaperSize = DMPAPER_USER;
    d->mode.dmPaperWidthMM = widthMM;
    d->mode.dmPaperLengthMM = lengthMM;
}

TPrinterOrientation TPrinter::GetOrientation() {
    // Any stored value other than landscape reads as portrait, just as Layout treats it.
    return d->mode.dmOrientation == DMORIENT_LANDSCAPE ? poLandscape : poPortrait;
}

void TPrinter::SetOrientation(TPrinterOrientation value) {
    if (printing_) throw EPrinter("Printing in progress");
    d->mode.dmOrientation = value == poLandscape ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
}

int TPrinter::GetPageWidth() {
    const QSizeF paper = d->Layout().fullRect(QPageLayout::Millimeter).size();
    // Converts millimetres to pixels, rounding to nearest: portrait A4 at 600 dots per inch is 210
    // * 600 / 25.4 = 4960.6, giving 4961.
    return static_cast<int>(paper.width() * GetPixelsPerInch() / 25.4 + 0.5);
}

int TPrinter::GetPageHeight() {
    const QSizeF paper = d->Layout().fullRect(QPageLayout::Millimeter).size();
    return static_cast<int>(paper.height() * GetPixelsPerInch() / 25.4 + 0.5);
}

int TPrinter::GetPixelsPerInch() const {
    return d->Resolution();
}

TCanvas* TPrinter::GetCanvas() {
    return d->canvas.get();
}

// Builds the output device in locals and stores it only once it is ready, so a file that cannot be
// created leaves no document open. Page size and orientation are read here, which is why their
// setters refuse calls during printing.
void TPrinter::BeginDoc() {
    if (printing_) throw EPrinter("Printing in progress");
    const int index = d->Resolved();
    if (index < 0) throw EPrinter("There is no default printer currently selected");
    QtSupport::EnsureApplication();
    aborted_ = false;
    if (d->IsPdf()) {
        std::string target = fileName_;
        if (target.empty()) {
            QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
            if (folder.isEmpty()) folder = QDir::homePath();
            // Without a file name, the title "Plan" gives Plan.pdf in the documents folder; an
            // empty title gives Document.pdf.
            target = (folder + "/" + FromUtf8(title_.empty() ? "Document" : title_) + ".pdf").toStdString();
        }
        auto file = std::make_unique<QSaveFile>(FromUtf8(target));
        if (!file->open(QIODevice::WriteOnly))
            throw EPrinter(
                Format("Cannot create file \"%s\". %s", {target, file->errorString().toStdString()}));
        auto pdf = std::make_unique<QPdfWriter>(file.get());
        pdf->setResolution(pdfResolution);
        pdf->setPageLayout(d->Layout());
        pdf->setTitle(FromUtf8(title_));
        pdf->setCreator("TavrolinkLite");
        // Moving the owner does not move the QSaveFile itself, so the pointer held by the writer
        // stays valid.
        d->file = std::move(file);
        d->pdf = std::move(pdf);
        QtSupport::AttachCanvas(*d->canvas, *d->pdf);
    } else {
        auto printer = std::make_unique<QPrinter>(SystemPrinters()[static_cast<std::size_t>(index)],
                                                  QPrinter::HighResolution);
        printer->setDocName(FromUtf8(title_));
        printer->setFullPage(true);
        printer->setPageLayout(d->Layout());
        d->system = std::move(printer);
        QtSupport::AttachCanvas(*d->canvas, *d->system);
    }
    printing_ = true;
    pageNumber_ = 1;
    TFont* font = d->canvas->GetFont();
    // Must follow the branches above, since Resolution asks the system printer only once it is
    // stored. At 600 dots per inch, 8 points are about 67 pixels.
    font->SetPixelsPerInch(d->Resolution());
    font->SetSize(8);
    // Opens the page now, so that a document without drawing still has its first page.
    d->canvas->GetBrush()->SetStyle(bsClear);
    d->canvas->TextOut(0, 0, "");
    d->canvas->GetBrush()->SetStyle(bsSolid);
}

void TPrinter::NewPage() {
    if (!printing_) throw EPrinter("Printer is not currently printing");
    const bool added = d->pdf ? d->pdf->newPage() : d->system->newPage();
    if (!added) throw EPrinter("The printer could not start a new page");
    // Counted only after the device accepted the page, so a failure leaves the number at the last
    // real page.
    ++pageNumber_;
}

void TPrinter::EndDoc() {
    if (!printing_) throw EPrinter("Printer is not currently printing");
    // Cleared before the steps that can fail, so an error in the commit does not leave the printer
    // stuck in a document.
    printing_ = false;
    // Ending the painter writes the document out.
    QtSupport::FlushCanvas(*d->canvas);
    // The PDF writer must be gone before the commit, because it writes through the file.
    d->Close();
    if (d->file) {
        // Taken into a local so that the file is released even when the commit fails and throws.
        std::unique_ptr<QSaveFile> file = std::move(d->file);
        if (!file->commit())
            throw EPrinter(Format("Cannot write file \"%s\". %s",
                                  {file->fileName().toStdString(), file->errorString().toStdString()}));
    }
}

// Does nothing when no document is open, so it can be called at any time.
void TPrinter::Abort() {
    if (!printing_) return;
    printing_ = false;
    aborted_ = true;
    QtSupport::FlushCanvas(*d->canvas);
    // The job is cancelled while the printer object still exists; Close destroys it.
    if (d->system) d->system->abort();
    d->Close();
    if (d->file) {
        d->file->cancelWriting();
        d->file.reset(); // the temporary file goes; the target is untouched
    }
}

// Created on the first call and owned here, so callers must not free it.
TPrinter* Printer() {
    static std::unique_ptr<TPrinter, TObjectFree> printer{new TPrinter};
    return printer.get();
}

std::unique_ptr<TPrinter, TObjectFree> CreatePdfFilePrinter(const std::string& fileName) {
    std::unique_ptr<TPrinter, TObjectFree> printer{new TPrinter};
    printer->d->pdfOnly = true;
    printer->SetFileName(fileName);
    return printer;
}

// Remembers the earlier flag, so scopes can nest: when an inner one ends, printers stay hidden
// until the outer one ends too.
TNoPrintersScope::TNoPrintersScope() : previous_(noPrinters()) {
    noPrinters() = true;
}

TNoPrintersScope::~TNoPrintersScope() {
    noPrinters() = previous_;
}

bool NoPrintersForTesting() {
    return noPrinters();
}
