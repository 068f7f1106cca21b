// The report framework: a report (TQuickRep) over a dataset or an OnNeedData event, with bands
// (title, page header, column header, detail, group header and footer, child bands, summary, page
// footer) that carry printable controls (ReportControls.h). Prepare lays the pages out in the
// report's units; Print sends them to the chosen printer (or a PDF file), SaveToPdf to a file and
// Preview shows them in a modal window.
//
//     TQuickRep* report = new TQuickRep(form);
//     report->SetDataSet(query);
//     TQRBand* detail = new TQRBand(form);
//     detail->SetParentReport(report);
//     detail->SetBandType(rbDetail);
//     TQRDBText* name = new TQRDBText(form);
//     name->SetParentBand(detail);
//     name->SetDataField("Name");
//     report->Preview();
#pragma once

#include "platform/classes/Component.h"
#include "platform/report/Printers.h"
#include "platform/report/ReportPages.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TDataSet;
class TFont;
class TQuickRep;
class TQRCustomBand;
class TQRChildBand;
class TQRPrintable;
class TQRLayout;
class TBitmap;

// Paper sizes numbered as the class library's paper codes: Letter 1 to E sheet 26, then custom.
enum TQRPaperSize {
    qrpDefault,
    qrpLetter,
    qrpLetterSmall,
    qrpTabloid,
    qrpLedger,
    qrpLegal,
    qrpStatement,
    qrpExecutive,
    qrpA3,
    qrpA4,
    qrpA4Small,
    qrpA5,
    qrpB4,
    qrpB5,
    qrpFolio,
    qrpQuarto,
    qrp10X14,
    qrp11X17,
    qrpNote,
    qrpEnv9,
    qrpEnv10,
    qrpEnv11,
    qrpEnv12,
    qrpEnv14,
    qrpCSheet,
    qrpDSheet,
    qrpESheet,
    qrpCustom
};
const TEnumInfo& EnumInfoOf(TQRPaperSize);

enum TQROption { qoFirstPageHeader, qoLastPageFooter };
const TEnumInfo& EnumInfoOf(TQROption);
using TQROptions = TSet<TQROption>;

using TQRReportBeforePrintEvent = std::function<void(TQuickRep* sender, bool& printReport)>;
using TQRNeedDataEvent = std::function<void(TObject* sender, bool& moreData)>;
using TQRNotifyEvent = std::function<void(TQuickRep* sender)>;
using TQRBandBeforePrintEvent = std::function<void(TQRCustomBand* sender, bool& printBand)>;
using TQRBandAfterPrintEvent = std::function<void(TQRCustomBand* sender, bool bandPrinted)>;

// The page of a report: paper, orientation and margins. Lengths are in the report's units.
class TQRPage : public TPersistent {
    TL_CLASS(TQRPage, TPersistent)
    explicit TQRPage(TQuickRep* report);

    TQRPaperSize GetPaperSize() const { return paperSize_; }
    void SetPaperSize(TQRPaperSize value);
    TPrinterOrientation GetOrientation() const { return orientation_; }
    void SetOrientation(TPrinterOrientation value) { orientation_ = value; }
    // The paper as printed (orientation applied). Setting either makes the paper custom.
    double GetWidth() const;
    void SetWidth(double value);
    double GetLength() const;
    void SetLength(double value);
    double GetTopMargin() const;
    void SetTopMargin(double value);
    double GetBottomMargin() const;
    void SetBottomMargin(double value);
    double GetLeftMargin() const;
    void SetLeftMargin(double value);
    double GetRightMargin() const;
    void SetRightMargin(double value);
    // The width between the margins.
    double GetPrintableWidth() const { return GetWidth() - GetLeftMargin() - GetRightMargin(); }

    // The same in millimetres, for the layout.
    double WidthMM() const;
    double LengthMM() const;
    double TopMarginMM() const { return marginMM_[0]; }
    double BottomMarginMM() const { return marginMM_[1]; }
    double LeftMarginMM() const { return marginMM_[2]; }
    double RightMarginMM() const { return marginMM_[3]; }

    void Assign(TPersistent* source) override;

private:
    double ToUnits(double mm) const;
    double FromUnits(double value) const;
    TQuickRep* report_;
    TQRPaperSize paperSize_ = qrpA4;
    TPrinterOrientation orientation_ = poPortrait;
    double customWidthMM_ = 210; // portrait, of qrpCustom
    double customLengthMM_ = 297;
    double marginMM_[4] = {10, 10, 10, 10}; // top, bottom, left, right
};

// Which printer a report goes to.
class TQRPrinterSettings : public TPersistent {
    TL_CLASS(TQRPrinterSettings, TPersistent)
    // -1: the default printer.
    int GetPrinterIndex() const { return printerIndex_; }
    void SetPrinterIndex(int value) { printerIndex_ = value; }
    // The file the "PDF file" printer writes (see TPrinter::SetFileName).
    const std::string& GetOutputFileName() const { return outputFileName_; }
    void SetOutputFileName(const std::string& value) { outputFileName_ = value; }

private:
    int printerIndex_ = -1;
    std::string outputFileName_;
};

// A horizontal strip of the page printed at its place in the report: the controls whose parent
// band it is, at their positions within it.
class TQRCustomBand : public TComponent {
    TL_CLASS(TQRCustomBand, TComponent)
    explicit TQRCustomBand(TComponent* owner);
    ~TQRCustomBand() override;

    TQuickRep* GetParentReport() const { return report_; }
    void SetParentReport(TQuickRep* report);
    TQRBandType GetBandType() const { return bandType_; }
    void SetBandType(TQRBandType value);
    // Height in design pixels; Size in the report's units.
    int GetHeight() const { return height_; }
    void SetHeight(int value) { height_ = value < 0 ? 0 : value; }
    bool GetEnabled() const { return enabled_; }
    void SetEnabled(bool value) { enabled_ = value; }
    // Starts a new page before the band unless it is the first on its page.
    bool GetForceNewPage() const { return forceNewPage_; }
    void SetForceNewPage(bool value) { forceNewPage_ = value; }

    // The child band printed right after this one; setting HasChild makes one (owned as this band is).
    bool GetHasChild() const { return child_ != nullptr; }
    void SetHasChild(bool value);
    TQRChildBand* GetChildBand() const { return child_; }

    int GetControlCount() const { return static_cast<int>(controls_.size()); }
    TQRPrintable* GetControls(int index) const { return controls_.at(static_cast<std::size_t>(index)); }

    TQRBandBeforePrintEvent BeforePrint;
    TQRBandAfterPrintEvent AfterPrint;

protected:
    virtual void DoBeforePrint(bool& printBand);
    virtual void DoAfterPrint(bool bandPrinted);

private:
    friend class TQuickRep;
    friend class TQRPrintable;
    friend class TQRChildBand;
    friend class TQRLayout;
    void AddControl(TQRPrintable* control);
    void RemoveControl(TQRPrintable* control);

    TQuickRep* report_ = nullptr;
    TQRBandType bandType_ = rbDetail;
    int height_ = 40;
    bool enabled_ = true;
    bool forceNewPage_ = false;
    TQRChildBand* child_ = nullptr;
    std::vector<TQRPrintable*> controls_;
};

class TQRBand : public TQRCustomBand {
    TL_CLASS(TQRBand, TQRCustomBand)
    using TQRCustomBand::TQRCustomBand;
};

// Printed after its parent band, whenever the parent prints.
class TQRChildBand : public TQRCustomBand {
    TL_CLASS(TQRChildBand, TQRCustomBand)
    explicit TQRChildBand(TComponent* owner);
    ~TQRChildBand() override;
    TQRCustomBand* GetParentBand() const { return parentBand_; }
    void SetParentBand(TQRCustomBand* band);

private:
    friend class TQRCustomBand;
    TQRCustomBand* parentBand_ = nullptr;
};

// A group header: printed before the first record and whenever the value of Expression (a field
// of the report's dataset) changes; its FooterBand is printed after the last record of the group.
// Groups nest in the order they were added to the report.
class TQRGroup : public TQRCustomBand {
    TL_CLASS(TQRGroup, TQRCustomBand)
    explicit TQRGroup(TComponent* owner);
    ~TQRGroup() override;
    const std::string& GetExpression() const { return expression_; }
    void SetExpression(const std::string& value) { expression_ = value; }
    TQRCustomBand* GetFooterBand() const { return footerBand_; }
    void SetFooterBand(TQRCustomBand* band);

protected:
    void Notification(TComponent* component, TOperation operation) override;

private:
    std::string expression_;
    TQRCustomBand* footerBand_ = nullptr;
};

class TQuickRep : public TComponent {
    TL_CLASS(TQuickRep, TComponent)
    explicit TQuickRep(TComponent* owner);
    ~TQuickRep() override;

    // The records printed one detail band each; without a dataset, OnNeedData says whether there
    // is another detail to print. An inactive dataset is opened.
    TDataSet* GetDataSet() const { return dataSet_; }
    void SetDataSet(TDataSet* value);
    TQRPage* GetPage() const { return page_.get(); }
    TQRPrinterSettings* GetPrinterSettings() const { return printerSettings_.get(); }
    TQRUnit GetUnits() const { return units_; }
    void SetUnits(TQRUnit value) { units_ = value; }
    const std::string& GetReportTitle() const { return reportTitle_; }
    void SetReportTitle(const std::string& value) { reportTitle_ = value; }
    TQROptions GetOptions() const { return options_; }
    void SetOptions(TQROptions value) { options_ = value; }
    // The font of the controls on its bands that keep ParentFont.
    TFont* GetFont() const { return font_.get(); }
    void SetFont(TFont* value);

    // The bands in the order they were attached.
    int GetBandCount() const { return static_cast<int>(bands_.size()); }
    TQRCustomBand* GetBands(int index) const { return bands_.at(static_cast<std::size_t>(index)); }

    // Lays the pages out (BeforePrint may cancel: no pages then).
    void Prepare();
    const TQRPreparedPages& GetPreparedPages() const { return pages_; }
    int GetPageCount() const { return pages_.Count(); }
    // The page being laid out, from 1 (during Prepare), or the last page number after it.
    int GetPageNumber() const { return pageNumber_; }
    // Prepares, then prints on the printer of PrinterSettings.
    void Print();
    // Prints the prepared pages (Prepare first when there are none).
    void PrintPrepared();
    // Writes the prepared pages (prepared first when there are none) as a PDF file, replacing it
    // whole or not at all.
    void SaveToPdf(const std::string& fileName);
    // Prepares and shows the modal preview.
    void Preview();

    TQRReportBeforePrintEvent BeforePrint;
    TNotifyEvent AfterPrint;
    TQRNeedDataEvent OnNeedData;
    TQRNotifyEvent OnStartPage;
    TQRNotifyEvent OnEndPage;

protected:
    virtual void DoBeforePrint(bool& printReport);
    virtual void DoAfterPrint();
    virtual void DoNeedData(bool& moreData);
    virtual void DoStartPage();
    virtual void DoEndPage();
    void Notification(TComponent* component, TOperation operation) override;

private:
    friend class TQRCustomBand;
    friend class TQRLayout;
    void PrintOn(TPrinter& printer);

    TDataSet* dataSet_ = nullptr;
    std::unique_ptr<TQRPage, TObjectFree> page_;
    std::unique_ptr<TQRPrinterSettings, TObjectFree> printerSettings_;
    std::unique_ptr<TFont, TObjectFree> font_;
    TQRUnit units_ = qruMM;
    std::string reportTitle_;
    TQROptions options_{qoFirstPageHeader, qoLastPageFooter};
    std::vector<TQRCustomBand*> bands_;
    TQRPreparedPages pages_;
    int pageNumber_ = 0;
};

// The report framework's printer object: a paper size on a printer, measured.
class TQRPrinter : public TObject {
    TL_CLASS(TQRPrinter, TObject)
    TQRPaperSize GetPaperSize() const { return paperSize_; }
    void SetPaperSize(TQRPaperSize value) { paperSize_ = value; }
    int GetPrinterIndex() const { return printerIndex_; }
    void SetPrinterIndex(int value) { printerIndex_ = value; }
    // The paper's width and length in tenths of a millimetre, portrait (qrpDefault: the printer's
    // paper; qrpCustom: A4's, as the custom size is the report page's own).
    int GetPaperWidth() const;
    int GetPaperLength() const;

private:
    TQRPaperSize paperSize_ = qrpA4;
    int printerIndex_ = -1;
};

// The paper code of a report paper size (qrpDefault: the default printer's).
short QRPaperToPaperCode(TQRPaperSize paper);

// The page being laid out, as the printable controls see it.
class TQRLayout {
public:
    explicit TQRLayout(TQuickRep& report);
    ~TQRLayout();
    TQRLayout(const TQRLayout&) = delete;
    TQRLayout& operator=(const TQRLayout&) = delete;

    TQuickRep& Report() const { return report_; }
    // Adds an item placed in millimetres from the paper's top-left corner; the layout converts it
    // to the report's units and marks it with the band being printed.
    void Add(TQRPageItem item);
    // A text's width in design pixels in a font.
    int TextWidth(TFont& font, const std::string& text);
    // The height of a line of text in design pixels in a font.
    int TextHeight(TFont& font);

    // Lays the whole report out.
    TQRPreparedPages Run();

private:
    void StartPage(bool firstPage);
    void EndPage(bool lastPage);
    // A page band (header or footer, with its children) never breaks the page.
    bool PrintBand(TQRCustomBand* band, bool pageBand = false);
    void PrintBandsOfType(TQRBandType type);
    void PrintData();
    double BandChainHeightMM(TQRCustomBand* band) const;
    double FooterHeightMM() const;
    double BodyBottomMM() const;

    TQuickRep& report_;
    TQRPreparedPages pages_;
    TQRCustomBand* band_ = nullptr;
    double y_ = 0;       // millimetres from the paper's top
    double bodyTop_ = 0; // where the page's first body band goes
    std::unique_ptr<TBitmap, TObjectFree> measure_;
};

// Millimetres of design pixels (96 per inch).
inline double PixelsToMM(double pixels) {
    return pixels * 25.4 / 96.0;
}
