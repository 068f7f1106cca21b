// TPrinter and the program's one Printer(): the system's printers from the print system and a
// "PDF file" printer that is always there (and is the default when the system has none), paper
// by the class library's paper codes, orientation, and a canvas for BeginDoc ... EndDoc.
// A PDF file is written beside its target and renamed into place at EndDoc, so a failed or
// aborted document never leaves a half-written file.
#pragma once

#include "platform/classes/Component.h"
#include "platform/rtl/Exceptions.h"

#include <memory>
#include <string>

class TCanvas;
class TStrings;

TL_EXCEPTION(EPrinter, Exception);

// The paper codes of the class library (Windows' DMPAPER_ values); 27 and above are custom sizes.
constexpr short DMPAPER_LETTER = 1;
constexpr short DMPAPER_LETTERSMALL = 2;
constexpr short DMPAPER_TABLOID = 3;
constexpr short DMPAPER_LEDGER = 4;
constexpr short DMPAPER_LEGAL = 5;
constexpr short DMPAPER_STATEMENT = 6;
constexpr short DMPAPER_EXECUTIVE = 7;
constexpr short DMPAPER_A3 = 8;
constexpr short DMPAPER_A4 = 9;
constexpr short DMPAPER_A4SMALL = 10;
constexpr short DMPAPER_A5 = 11;
constexpr short DMPAPER_B4 = 12;
constexpr short DMPAPER_B5 = 13;
constexpr short DMPAPER_FOLIO = 14;
constexpr short DMPAPER_QUARTO = 15;
constexpr short DMPAPER_10X14 = 16;
constexpr short DMPAPER_11X17 = 17;
constexpr short DMPAPER_NOTE = 18;
constexpr short DMPAPER_ENV_9 = 19;
constexpr short DMPAPER_ENV_10 = 20;
constexpr short DMPAPER_ENV_11 = 21;
constexpr short DMPAPER_ENV_12 = 22;
constexpr short DMPAPER_ENV_14 = 23;
constexpr short DMPAPER_CSHEET = 24;
constexpr short DMPAPER_DSHEET = 25;
constexpr short DMPAPER_ESHEET = 26;
constexpr short DMPAPER_USER = 256;

constexpr short DMORIENT_PORTRAIT = 1;
constexpr short DMORIENT_LANDSCAPE = 2;

// The portrait size of a paper code in millimetres; false for a code without a fixed size.
bool PaperSizeMM(int paperCode, double& widthMM, double& heightMM);

// What a printer's device mode says of the paper.
struct TDeviceMode {
    short dmOrientation = DMORIENT_PORTRAIT;
    short dmPaperSize = DMPAPER_A4;
    double dmPaperWidthMM = 210; // of DMPAPER_USER
    double dmPaperLengthMM = 297;
};

enum TPrinterOrientation { poPortrait, poLandscape };
class TEnumInfo;
const TEnumInfo& EnumInfoOf(TPrinterOrientation);

// The name of the printer that writes PDF files.
inline constexpr const char* PdfPrinterName = "PDF file";

class TPrinter : public TObject {
    TL_CLASS(TPrinter, TObject)
    TPrinter();
    ~TPrinter() override;
    TPrinter(const TPrinter&) = delete;
    TPrinter& operator=(const TPrinter&) = delete;

    // The printers' names: the print system's, then "PDF file".
    TStrings* GetPrinters();
    // The selected printer; -1 selects the default. Raises EPrinter for an index out of range.
    int GetPrinterIndex();
    void SetPrinterIndex(int value);
    // The selected printer's name, driver and port (all empty when there is no printer), and its
    // device mode (nullptr when there is no printer).
    void GetPrinter(std::string& device, std::string& driver, std::string& port, TDeviceMode*& deviceMode);
    // The selected printer is the "PDF file" printer, which prints into a file.
    bool GetPrintsToFile() const;

    // Paper by code (DMPAPER_A4 = 9); DMPAPER_USER takes SetPaperDimensions. Raises EPrinter for a
    // code without a size.
    short GetPaperSize();
    void SetPaperSize(short paperCode);
    void SetPaperDimensions(double widthMM, double lengthMM);
    TPrinterOrientation GetOrientation();
    void SetOrientation(TPrinterOrientation value);
    // The page in device pixels, and the device's resolution in dots per inch.
    int GetPageWidth();
    int GetPageHeight();
    int GetPixelsPerInch() const;

    // The canvas of the page being printed; drawing on it outside BeginDoc ... EndDoc raises EPrinter.
    TCanvas* GetCanvas();
    const std::string& GetTitle() const { return title_; }
    void SetTitle(const std::string& value) { title_ = value; }
    // The file the "PDF file" printer writes; empty: the title (or "Document") with ".pdf" in the
    // user's documents folder.
    const std::string& GetFileName() const { return fileName_; }
    void SetFileName(const std::string& value) { fileName_ = value; }

    // Starts a document: raises EPrinter when printing already, when there is no printer, or when
    // the output cannot be created. EndDoc finishes it (a failure raises EPrinter and leaves
    // nothing behind); Abort drops it.
    void BeginDoc();
    void NewPage();
    void EndDoc();
    void Abort();
    bool GetPrinting() const { return printing_; }
    bool GetAborted() const { return aborted_; }
    int GetPageNumber() const { return pageNumber_; }

private:
    struct Impl;
    std::unique_ptr<Impl> d;
    std::string title_;
    std::string fileName_;
    bool printing_ = false;
    bool aborted_ = false;
    int pageNumber_ = 0;
    friend std::unique_ptr<TPrinter, TObjectFree> CreatePdfFilePrinter(const std::string& fileName);
};

// The program's printer, made on first use and freed at exit.
TPrinter* Printer();

// A printer of its own that writes fileName as PDF, whatever printers the system has (saving a
// report as a PDF file is no printing).
std::unique_ptr<TPrinter, TObjectFree> CreatePdfFilePrinter(const std::string& fileName);

// For tests: while a scope lives, the program has no printers at all (not even "PDF file").
class TNoPrintersScope {
public:
    TNoPrintersScope();
    ~TNoPrintersScope();
    TNoPrintersScope(const TNoPrintersScope&) = delete;
    TNoPrintersScope& operator=(const TNoPrintersScope&) = delete;

private:
    bool previous_;
};
// True while a TNoPrintersScope is active.
bool NoPrintersForTesting();
