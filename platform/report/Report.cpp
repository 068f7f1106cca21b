// The report, its page and bands, and the layout that turns bands and records into pages.
// Layout works in millimetres and stores the pages in the report's units; a failed layout leaves
// the previously prepared pages as they were.

#include "platform/report/Report.h"

#include "platform/classes/Properties.h"
#include "platform/db/DataSet.h"
#include "platform/graphics/Bitmap.h"
#include "platform/report/ReportControls.h"
#include "platform/report/ReportPreview.h"

#include <algorithm>

// The names stand in enumerator order, from qrpDefault at 0 to qrpCustom at 27, so a new paper
// size needs its name at the same position in this list.
const TEnumInfo& EnumInfoOf(TQRPaperSize) {
    static const TEnumInfo info("TQRPaperSize",
                                {"qrpDefault", "qrpLetter",    "qrpLetterSmall", "qrpTabloid", "qrpLedger",
                                 "qrpLegal",   "qrpStatement", "qrpExecutive",   "qrpA3",      "qrpA4",
                                 "qrpA4Small", "qrpA5",        "qrpB4",          "qrpB5",      "qrpFolio",
                                 "qrpQuarto",  "qrp10X14",     "qrp11X17",       "qrpNote",    "qrpEnv9",
                                 "qrpEnv10",   "qrpEnv11",     "qrpEnv12",       "qrpEnv14",   "qrpCSheet",
                                 "qrpDSheet",  "qrpESheet",    "qrpCustom"});
    return info;
}

const TEnumInfo& EnumInfoOf(TQROption) {
    static const TEnumInfo info("TQROption", {"qoFirstPageHeader", "qoLastPageFooter"});
    return info;
}

// The cast works because qrpLetter to qrpESheet carry the numbers of the DMPAPER_ codes: qrpA4 is
// 9, as is DMPAPER_A4. qrpCustom is 27 while DMPAPER_USER is 256, so it needs its own branch. For
// qrpDefault the answer depends on the printer selected at the time of the call.
short QRPaperToPaperCode(TQRPaperSize paper) {
    if (paper == qrpDefault) return Printer()->GetPaperSize();
    if (paper == qrpCustom) return DMPAPER_USER;
    return static_cast<short>(paper);
}

namespace {

// What stored layouts and form storage reach by name.
const TPublished<TQRPage> pageProperties{
    {"PaperSize", &TQRPage::GetPaperSize, &TQRPage::SetPaperSize},
    {"Orientation", &TQRPage::GetOrientation, &TQRPage::SetOrientation},
    {"Width", &TQRPage::GetWidth, &TQRPage::SetWidth},
    {"Length", &TQRPage::GetLength, &TQRPage::SetLength},
    {"TopMargin", &TQRPage::GetTopMargin, &TQRPage::SetTopMargin},
    {"BottomMargin", &TQRPage::GetBottomMargin, &TQRPage::SetBottomMargin},
    {"LeftMargin", &TQRPage::GetLeftMargin, &TQRPage::SetLeftMargin},
    {"RightMargin", &TQRPage::GetRightMargin, &TQRPage::SetRightMargin},
};
const TPublished<TQRPrinterSettings> printerSettingsProperties{
    {"PrinterIndex", &TQRPrinterSettings::GetPrinterIndex, &TQRPrinterSettings::SetPrinterIndex},
    {"OutputFileName", &TQRPrinterSettings::GetOutputFileName, &TQRPrinterSettings::SetOutputFileName},
};
const TPublished<TQRCustomBand> bandProperties{
    {"BandType", &TQRCustomBand::GetBandType, &TQRCustomBand::SetBandType},
    {"Height", &TQRCustomBand::GetHeight, &TQRCustomBand::SetHeight},
    {"Enabled", &TQRCustomBand::GetEnabled, &TQRCustomBand::SetEnabled},
    {"ForceNewPage", &TQRCustomBand::GetForceNewPage, &TQRCustomBand::SetForceNewPage},
    {"HasChild", &TQRCustomBand::GetHasChild, &TQRCustomBand::SetHasChild},
};
const TPublished<TQRGroup> groupProperties{
    {"Expression", &TQRGroup::GetExpression, &TQRGroup::SetExpression},
    {"FooterBand", &TQRGroup::GetFooterBand, &TQRGroup::SetFooterBand},
};
// Page and PrinterSettings have a getter alone: the report owns both objects, and their own
// properties are what gets changed.
const TPublished<TQuickRep> reportProperties{
    {"DataSet", &TQuickRep::GetDataSet, &TQuickRep::SetDataSet},
    {"Page", &TQuickRep::GetPage},
    {"PrinterSettings", &TQuickRep::GetPrinterSettings},
    {"Units", &TQuickRep::GetUnits, &TQuickRep::SetUnits},
    {"ReportTitle", &TQuickRep::GetReportTitle, &TQuickRep::SetReportTitle},
    {"Options", &TQuickRep::GetOptions, &TQuickRep::SetOptions},
    {"Font", &TQuickRep::GetFont, &TQuickRep::SetFont},
};

// The portrait paper of a size in millimetres; a custom size is given.
void PaperMM(TQRPaperSize paper, double customWidth, double customLength, double& width, double& length) {
    // The custom size goes in first as the answer for qrpCustom, and for a default printer without
    // a device mode. It arrives by value, so callers may pass the same variables as input and
    // output.
    width = customWidth;
    length = customLength;
    const short code = QRPaperToPaperCode(paper);
    // The default printer may itself be set to a custom size. Its code says nothing of the
    // measures then, so they come from the device mode.
    if (code == DMPAPER_USER && paper == qrpDefault) {
        TDeviceMode* mode = nullptr;
        std::string device, driver, port;
        Printer()->GetPrinter(device, driver, port, mode);
        if (mode) {
            width = mode->dmPaperWidthMM;
            length = mode->dmPaperLengthMM;
        }
        return;
    }
    PaperSizeMM(code, width, length);
}

} // namespace

// ---- TQRPage

TQRPage::TQRPage(TQuickRep* report) : report_(report) {}

// Going from qrpCustom to qrpA4 and back does not restore the earlier custom size: the second
// switch copies 210 x 297 over it. Setting qrpCustom again while it is current returns early and
// keeps the size.
void TQRPage::SetPaperSize(TQRPaperSize value) {
    if (value == paperSize_) return;
    if (value == qrpCustom) {
        // The custom size starts as the paper it replaces.
        PaperMM(paperSize_, customWidthMM_, customLengthMM_, customWidthMM_, customLengthMM_);
    }
    // Changed last, because the copy above needs the paper that is being replaced.
    paperSize_ = value;
}

// Sizes are kept in portrait and turned here: A4 in landscape gives a width of 297 and, in
// LengthMM, a length of 210.
double TQRPage::WidthMM() const {
    double width = 0, length = 0;
    PaperMM(paperSize_, customWidthMM_, customLengthMM_, width, length);
    return orientation_ == poLandscape ? length : width;
}

double TQRPage::LengthMM() const {
    double width = 0, length = 0;
    PaperMM(paperSize_, customWidthMM_, customLengthMM_, width, length);
    return orientation_ == poLandscape ? width : length;
}

// A page without a report counts in millimetres, so the conversion changes nothing then.
double TQRPage::ToUnits(double mm) const {
    return QRConvert(mm, qruMM, report_ ? report_->GetUnits() : qruMM);
}

double TQRPage::FromUnits(double value) const {
    return QRConvert(value, report_ ? report_->GetUnits() : qruMM, qruMM);
}

double TQRPage::GetWidth() const {
    return ToUnits(WidthMM());
}

double TQRPage::GetLength() const {
    return ToUnits(LengthMM());
}

// The other side is read before the paper becomes custom, or it would come from the old custom
// size. What is stored is portrait, so in landscape the width goes into customLengthMM_: A4
// landscape (297 x 210) set to a width of 250 mm stores length 250 and width 210, which WidthMM
// turns back into 250.
void TQRPage::SetWidth(double value) {
    if (value <= 0) throw EInvalidOperation("The page width must be positive");
    const double length = LengthMM();
    paperSize_ = qrpCustom;
    (orientation_ == poLandscape ? customLengthMM_ : customWidthMM_) = FromUnits(value);
    (orientation_ == poLandscape ? customWidthMM_ : customLengthMM_) = length;
}

// Mirrors SetWidth: the printed width is kept, and in landscape the new length is stored as the
// portrait width.
void TQRPage::SetLength(double value) {
    if (value <= 0) throw EInvalidOperation("The page length must be positive");
    const double width = WidthMM();
    paperSize_ = qrpCustom;
    (orientation_ == poLandscape ? customWidthMM_ : customLengthMM_) = FromUnits(value);
    (orientation_ == poLandscape ? customLengthMM_ : customWidthMM_) = width;
}

double TQRPage::GetTopMargin() const {
    return ToUnits(marginMM_[0]);
}
void TQRPage::SetTopMargin(double value) {
    // Margins are stored in millimetres, so a later change of the report's units leaves them the
    // same on paper. A negative value becomes 0.
    marginMM_[0] = std::max(0.0, FromUnits(value));
}
double TQRPage::GetBottomMargin() const {
    return ToUnits(marginMM_[1]);
}
void TQRPage::SetBottomMargin(double value) {
    marginMM_[1] = std::max(0.0, FromUnits(value));
}
double TQRPage::GetLeftMargin() const {
    return ToUnits(marginMM_[2]);
}
void TQRPage::SetLeftMargin(double value) {
    marginMM_[2] = std::max(0.0, FromUnits(value));
}
double TQRPage::GetRightMargin() const {
    return ToUnits(marginMM_[3]);
}
void TQRPage::SetRightMargin(double value) {
    marginMM_[3] = std::max(0.0, FromUnits(value));
}

// The page keeps its own report_. As all the copied lengths are millimetres, the sizes on paper
// stay the same even between reports with different units.
void TQRPage::Assign(TPersistent* source) {
    if (auto* page = dynamic_cast<TQRPage*>(source)) {
        paperSize_ = page->paperSize_;
        orientation_ = page->orientation_;
        customWidthMM_ = page->customWidthMM_;
        customLengthMM_ = page->customLengthMM_;
        std::copy(std::begin(page->marginMM_), std::end(page->marginMM_), marginMM_);
        return;
    }
    TPersistent::Assign(source);
}

// ---- Bands

TQRCustomBand::TQRCustomBand(TComponent* owner) : TComponent(owner) {}

// Controls and child band are not freed here and may outlive this band, so their pointers back to
// it are cleared. child_ is still set when SetParentReport runs, so a child leaves the report
// along with its parent.
TQRCustomBand::~TQRCustomBand() {
    for (TQRPrintable* control : controls_)
        control->band_ = nullptr;
    if (child_) child_->parentBand_ = nullptr;
    SetParentReport(nullptr);
}

// The place in bands_ decides the printing order among bands of one type and the nesting of
// groups. Attaching to the same report again keeps that place; moving to another report puts the
// band at the end. A child follows its parent.
void TQRCustomBand::SetParentReport(TQuickRep* report) {
    if (report == report_) return;
    if (report_) std::erase(report_->bands_, this);
    report_ = report;
    if (report_) report_->bands_.push_back(this);
    if (child_) child_->SetParentReport(report);
}

void TQRCustomBand::SetBandType(TQRBandType value) {
    bandType_ = value;
}

void TQRCustomBand::SetHasChild(bool value) {
    if (value == GetHasChild()) return;
    if (value) {
        // A band without an owner becomes the owner of its child, so the child is still freed with
        // it.
        auto* child = new TQRChildBand(GetOwner() ? GetOwner() : this);
        child->SetParentBand(this);
    } else {
        // Both links are cut before Free, so the child's destructor finds no parent to detach
        // from; the base destructor then takes it out of the report.
        TQRChildBand* child = child_;
        child_ = nullptr;
        child->parentBand_ = nullptr;
        child->Free();
    }
}

void TQRCustomBand::DoBeforePrint(bool& printBand) {
    if (BeforePrint) BeforePrint(this, printBand);
}

void TQRCustomBand::DoAfterPrint(bool bandPrinted) {
    if (AfterPrint) AfterPrint(this, bandPrinted);
}

void TQRCustomBand::AddControl(TQRPrintable* control) {
    controls_.push_back(control);
}

void TQRCustomBand::RemoveControl(TQRPrintable* control) {
    std::erase(controls_, control);
}

TQRChildBand::TQRChildBand(TComponent* owner) : TQRCustomBand(owner) {
    SetBandType(rbChild);
}

TQRChildBand::~TQRChildBand() {
    SetParentBand(nullptr);
}

// A band has one child at a time: a previous child of the new parent loses its parent but stays
// attached to the report. Passing nullptr unlinks this band and likewise leaves it in its report.
void TQRChildBand::SetParentBand(TQRCustomBand* band) {
    if (band == parentBand_) return;
    if (parentBand_ && parentBand_->child_ == this) parentBand_->child_ = nullptr;
    parentBand_ = band;
    if (band) {
        if (band->child_) band->child_->parentBand_ = nullptr;
        band->child_ = this;
        SetParentReport(band->GetParentReport());
    }
}

TQRGroup::TQRGroup(TComponent* owner) : TQRCustomBand(owner) {
    SetBandType(rbGroupHeader);
}

// The footer may be gone already (a sibling freed by the same owner): nothing to undo here.
TQRGroup::~TQRGroup() = default;

// The band becomes an rbGroupFooter, a type that PrintBandsOfType is not called for, so it prints
// through its group in PrintData. A replaced footer keeps that type.
void TQRGroup::SetFooterBand(TQRCustomBand* band) {
    if (band == footerBand_) return;
    if (footerBand_) footerBand_->RemoveFreeNotification(this);
    footerBand_ = band;
    if (band) {
        band->FreeNotification(this);
        band->SetBandType(rbGroupFooter);
    }
}

// Clears the pointer when the footer band is freed before the group, so PrintData does not reach a
// deleted band.
void TQRGroup::Notification(TComponent* component, TOperation operation) {
    TQRCustomBand::Notification(component, operation);
    if (operation == opRemove && component == footerBand_) footerBand_ = nullptr;
}

// ---- TQuickRep

TQuickRep::TQuickRep(TComponent* owner)
    : TComponent(owner), page_(new TQRPage(this)), printerSettings_(new TQRPrinterSettings),
      font_(new TFont) {}

TQuickRep::~TQuickRep() {
    // Bands may outlive the report. Without this their destructors would try to erase themselves
    // from a bands_ that is gone.
    for (TQRCustomBand* band : bands_)
        band->report_ = nullptr;
    // The dataset link is undone by the component core (the dataset may be gone already).
}

void TQuickRep::SetDataSet(TDataSet* value) {
    if (value == dataSet_) return;
    if (dataSet_) dataSet_->RemoveFreeNotification(this);
    dataSet_ = value;
    if (dataSet_) dataSet_->FreeNotification(this);
}

void TQuickRep::SetFont(TFont* value) {
    // The values are copied into the report's own font; the caller keeps the object it passed.
    font_->Assign(value);
}

void TQuickRep::Notification(TComponent* component, TOperation operation) {
    TComponent::Notification(component, operation);
    if (operation == opRemove && component == dataSet_) dataSet_ = nullptr;
}

void TQuickRep::DoBeforePrint(bool& printReport) {
    if (BeforePrint) BeforePrint(this, printReport);
}

void TQuickRep::DoAfterPrint() {
    if (AfterPrint) AfterPrint(this);
}

void TQuickRep::DoNeedData(bool& moreData) {
    if (OnNeedData) OnNeedData(this, moreData);
}

void TQuickRep::DoStartPage() {
    if (OnStartPage) OnStartPage(this);
}

void TQuickRep::DoEndPage() {
    if (OnEndPage) OnEndPage(this);
}

// Run builds the pages apart from pages_, which is replaced once the layout has succeeded.
// AfterPrint therefore sees the new pages; it also runs when BeforePrint cancelled the report, and
// before anything goes to a printer.
void TQuickRep::Prepare() {
    TQRLayout layout(*this);
    TQRPreparedPages pages = layout.Run();
    pages_ = std::move(pages);
    DoAfterPrint();
}

void TQuickRep::Print() {
    Prepare();
    PrintPrepared();
}

void TQuickRep::PrintPrepared() {
    // A report cancelled in BeforePrint has no pages and so starts no document.
    if (pages_.Pages.empty()) return;
    TPrinter& printer = *Printer();
    // The printer is selected before PrintOn, which asks Printer() for its paper when the page
    // uses qrpDefault.
    printer.SetPrinterIndex(printerSettings_->GetPrinterIndex());
    printer.SetFileName(printerSettings_->GetOutputFileName());
    PrintOn(printer);
}

// Pages already prepared are written as they are, so changes to data or bands since then show up
// after another Prepare. The separate printer leaves the selection and file name of Printer()
// alone.
void TQuickRep::SaveToPdf(const std::string& fileName) {
    if (pages_.Pages.empty()) Prepare();
    auto printer = CreatePdfFilePrinter(fileName);
    PrintOn(*printer);
}

void TQuickRep::PrintOn(TPrinter& printer) {
    const short code = QRPaperToPaperCode(page_->GetPaperSize());
    if (code == DMPAPER_USER) {
        // The printer takes the portrait size and the orientation separately, while WidthMM and
        // LengthMM have the orientation applied. A landscape page of 297 x 210 is turned back to
        // 210 x 297 here.
        const bool landscape = page_->GetOrientation() == poLandscape;
        const double width = landscape ? page_->LengthMM() : page_->WidthMM();
        const double length = landscape ? page_->WidthMM() : page_->LengthMM();
        printer.SetPaperDimensions(width, length);
    } else
        printer.SetPaperSize(code);
    printer.SetOrientation(page_->GetOrientation());
    printer.SetTitle(reportTitle_);
    // Paper, orientation and title are set before the document starts. BeginDoc stays outside the
    // try block because, when it fails, there is no document to abort.
    printer.BeginDoc();
    try {
        for (std::size_t i = 0; i < pages_.Pages.size(); ++i) {
            // BeginDoc already provides the first page, so three prepared pages need two calls of
            // NewPage.
            if (i > 0) printer.NewPage();
            RenderPreparedPage(pages_.Pages[i], pages_.Units, *printer.GetCanvas(),
                               printer.GetPixelsPerInch());
        }
    } catch (...) {
        // Drops the document before the error goes on, so the printer is not left in the middle of
        // printing.
        printer.Abort();
        throw;
    }
    printer.EndDoc();
}

void TQuickRep::Preview() {
    Prepare();
    ShowReportPreview(*this);
}

// ---- TQRPrinter

int TQRPrinter::GetPaperWidth() const {
    // A4 is the starting size, and it stays when qrpDefault finds no device mode. Adding 0.5
    // rounds to the nearest tenth: Letter's 215.9 mm gives 2159.
    double width = 210, length = 297;
    PaperMM(paperSize_ == qrpCustom ? qrpA4 : paperSize_, width, length, width, length);
    return static_cast<int>(width * 10 + 0.5);
}

int TQRPrinter::GetPaperLength() const {
    double width = 210, length = 297;
    PaperMM(paperSize_ == qrpCustom ? qrpA4 : paperSize_, width, length, width, length);
    return static_cast<int>(length * 10 + 0.5);
}

// ---- Layout

TQRLayout::TQRLayout(TQuickRep& report) : report_(report), measure_(new TBitmap) {
    // One pixel is enough, as the bitmap serves for its canvas, on which text is measured and not
    // drawn.
    measure_->SetWidth(1);
    measure_->SetHeight(1);
}

TQRLayout::~TQRLayout() = default;

// Needs a page in pages_, so StartPage must have run. Outside a band's printing band_ is null and
// the item keeps the band name and type it came with.
void TQRLayout::Add(TQRPageItem item) {
    const TQRUnit units = report_.GetUnits();
    item.Left = QRConvert(item.Left, qruMM, units);
    item.Top = QRConvert(item.Top, qruMM, units);
    item.Width = QRConvert(item.Width, qruMM, units);
    item.Height = QRConvert(item.Height, qruMM, units);
    if (band_) {
        item.BandName = band_->GetName();
        item.BandType = band_->GetBandType();
    }
    pages_.Pages.back().Items.push_back(std::move(item));
}

int TQRLayout::TextWidth(TFont& font, const std::string& text) {
    TCanvas* canvas = measure_->GetCanvas();
    canvas->GetFont()->Assign(&font);
    return canvas->TextWidth(text);
}

int TQRLayout::TextHeight(TFont& font) {
    TCanvas* canvas = measure_->GetCanvas();
    canvas->GetFont()->Assign(&font);
    // A capital and a letter with a descender stand for any line, so the height does not depend on
    // the text printed.
    return canvas->TextHeight("Xg");
}

// Stops at the first disabled band, as PrintBand prints neither that band nor its children.
// Heights of 40 and 20 pixels give 60 * 25.4 / 96 = 15.875 mm.
double TQRLayout::BandChainHeightMM(TQRCustomBand* band) const {
    double height = 0;
    for (; band && band->GetEnabled(); band = band->GetChildBand())
        height += PixelsToMM(band->GetHeight());
    return height;
}

// The space is reserved on every page, including a last page that prints no footer for want of
// qoLastPageFooter. A footer that its BeforePrint refuses is counted too.
double TQRLayout::FooterHeightMM() const {
    double height = 0;
    for (TQRCustomBand* band : report_.bands_)
        if (band->GetBandType() == rbPageFooter) height += BandChainHeightMM(band);
    return height;
}

// For A4 portrait with a 10 mm bottom margin and a 40 pixel footer (10.583 mm), the body ends at
// 297 - 10 - 10.583 = 276.417 mm.
double TQRLayout::BodyBottomMM() const {
    const TQRPage& page = *report_.GetPage();
    return page.LengthMM() - page.BottomMarginMM() - FooterHeightMM();
}

void TQRLayout::StartPage(bool firstPage) {
    const TQRPage& page = *report_.GetPage();
    const TQRUnit units = report_.GetUnits();
    TQRPreparedPage prepared;
    prepared.PageNumber = ++report_.pageNumber_;
    prepared.Width = QRConvert(page.WidthMM(), qruMM, units);
    prepared.Height = QRConvert(page.LengthMM(), qruMM, units);
    // The page is added before the event and the header bands, since PrintBand and Add write to
    // the last page in the list.
    pages_.Pages.push_back(std::move(prepared));
    y_ = page.TopMarginMM();
    bodyTop_ = y_;
    report_.DoStartPage();
    if (!firstPage || report_.GetOptions().Contains(qoFirstPageHeader)) PrintBandsOfType(rbPageHeader);
    // The first page has the title between page header and column header.
    if (!firstPage) PrintBandsOfType(rbColumnHeader);
    // Set again below the headers, so the next band counts as the first of the body and does not
    // break the page once more.
    bodyTop_ = y_;
}

void TQRLayout::EndPage(bool lastPage) {
    if (!lastPage || report_.GetOptions().Contains(qoLastPageFooter)) {
        // The footer starts at the fixed end of the body, however little of the page was filled.
        y_ = BodyBottomMM();
        PrintBandsOfType(rbPageFooter);
    }
    report_.DoEndPage();
}

// Prints the band and then its child chain, breaking the page first where needed. A disabled band
// fires no events and takes its children with it.
bool TQRLayout::PrintBand(TQRCustomBand* band, bool pageBand) {
    if (!band->GetEnabled()) return false;
    const TQRBandType type = band->GetBandType();
    // Children have the type rbChild, which does not show that they belong to a header or footer,
    // so the flag is handed down to them. Without it a footer's child could start a new page from
    // within EndPage.
    pageBand = pageBand || type == rbPageHeader || type == rbPageFooter;
    bool printBand = true;
    // Runs before the height is read and the page break is tested: a refused band takes no room,
    // and a height set by the handler counts. When a break follows, the handler still saw the old
    // page number.
    band->DoBeforePrint(printBand);
    if (printBand) {
        const double height = PixelsToMM(band->GetHeight());
        const bool pageHasBody = y_ > bodyTop_ + 1e-9;
        // With the body ending at 276.417 mm, a band of 10.583 mm at 270 would reach 280.583 and
        // moves to a new page. The first body band prints even when it is too tall, as another
        // page would offer no more room. The 1e-9 absorbs rounding, so a band that fits exactly
        // stays.
        if (!pageBand && pageHasBody && (band->GetForceNewPage() || y_ + height > BodyBottomMM() + 1e-9)) {
            EndPage(false);
            StartPage(false);
        }
        TQRCustomBand* outer = band_;
        // Set after a possible page break, so items from the old footer and new headers are marked
        // with their own bands and those of the controls below with this one.
        band_ = band;
        pages_.Pages.back().Bands.push_back({band->GetName(), type, QRConvert(y_, qruMM, report_.GetUnits()),
                                             QRConvert(height, qruMM, report_.GetUnits())});
        const double left = report_.GetPage()->LeftMarginMM();
        for (TQRPrintable* control : band->controls_)
            if (control->GetEnabled())
                control->Print(*this, left + PixelsToMM(control->GetLeft()),
                               y_ + PixelsToMM(control->GetTop()));
        band_ = outer;
        // The next band starts below the full height of this one, whatever its controls drew.
        y_ += height;
    }
    // A refused band still gets this event, with false, but its child is skipped. The child tests
    // for a page break by itself and can land on the page after its parent.
    band->DoAfterPrint(printBand);
    if (printBand && band->GetChildBand()) PrintBand(band->GetChildBand(), pageBand);
    return printBand;
}

void TQRLayout::PrintBandsOfType(TQRBandType type) {
    // A band's event may add or remove bands: walk a copy.
    const std::vector<TQRCustomBand*> bands = report_.bands_;
    // Groups are left out whatever their type says, as PrintData prints their headers when values
    // change.
    for (TQRCustomBand* band : bands)
        if (band->GetBandType() == type && !dynamic_cast<TQRGroup*>(band)) PrintBand(band);
}

void TQRLayout::PrintData() {
    TDataSet* dataSet = report_.GetDataSet();
    if (!dataSet) {
        for (;;) {
            // Starts as false, so a report with neither dataset nor OnNeedData handler ends here
            // without details. Groups are not printed on this path.
            bool moreData = false;
            report_.DoNeedData(moreData);
            if (!moreData) break;
            PrintBandsOfType(rbDetail);
        }
        return;
    }
    if (!dataSet->GetActive()) dataSet->Open();
    // Collected in the order of attachment, so index 0 is the outermost group; the functions below
    // rely on that.
    std::vector<TQRGroup*> groups;
    for (TQRCustomBand* band : report_.bands_)
        if (auto* group = dynamic_cast<TQRGroup*>(band)) groups.push_back(group);
    // A group without an expression has a constant empty value. It never starts a change itself,
    // but is closed and reopened when a group outside it changes.
    auto groupValues = [&] {
        std::vector<std::string> values;
        for (TQRGroup* group : groups)
            values.push_back(group->GetExpression().empty()
                                 ? std::string()
                                 : dataSet->FieldByName(group->GetExpression())->GetAsString());
        return values;
    };
    auto printHeaders = [&](std::size_t from) {
        for (std::size_t i = from; i < groups.size(); ++i)
            PrintBand(groups[i]);
    };
    // Runs from the innermost group outwards. The index is compared before it is decremented,
    // which keeps the unsigned loop from wrapping at 0: three groups with downTo 1 print footers 2
    // and 1.
    auto printFooters = [&](std::size_t downTo) {
        for (std::size_t i = groups.size(); i-- > downTo;)
            if (groups[i]->GetFooterBand()) PrintBand(groups[i]->GetFooterBand());
    };

    dataSet->First();
    // An empty dataset prints no group headers or footers; Run still prints title and summary
    // around it.
    if (dataSet->GetEof()) return;
    printHeaders(0);
    std::vector<std::string> values = groupValues();
    for (;;) {
        PrintBandsOfType(rbDetail);
        dataSet->Next();
        if (dataSet->GetEof()) {
            // The last record stays current for the footers.
            printFooters(0);
            break;
        }
        std::vector<std::string> next = groupValues();
        // Finds the outermost group whose value changed; the groups inside it restart too. From
        // {North, Oslo} to {South, Oslo} gives 0 and closes both groups, although the second value
        // is equal. From {North, Oslo} to {North, Bergen} gives 1 and closes the inner one.
        std::size_t changed = 0;
        while (changed < groups.size() && values[changed] == next[changed])
            ++changed;
        if (changed < groups.size()) {
            // Footers show the group's last record.
            dataSet->Prior();
            printFooters(changed);
            // Returns to the record that caused the change, so the headers and the next detail
            // show it.
            dataSet->Next();
            printHeaders(changed);
        }
        values = std::move(next);
    }
}

// The order of the calls is the order on paper. Page numbers restart at 1 on each run, and a
// cancelled report returns no pages.
TQRPreparedPages TQRLayout::Run() {
    pages_ = TQRPreparedPages{};
    pages_.Units = report_.GetUnits();
    report_.pageNumber_ = 0;
    bool printReport = true;
    report_.DoBeforePrint(printReport);
    if (!printReport) return std::move(pages_);
    StartPage(true);
    PrintBandsOfType(rbTitle);
    // StartPage leaves the column header out on the first page, so it is printed here, below the
    // title.
    PrintBandsOfType(rbColumnHeader);
    // Moves the body's start below title and column header, so a first detail with ForceNewPage
    // stays on this page.
    bodyTop_ = y_;
    PrintData();
    // Printed as an ordinary body band after the last group footers, so it may still open another
    // page; EndPage then closes whichever page is last.
    PrintBandsOfType(rbSummary);
    EndPage(true);
    return std::move(pages_);
}
