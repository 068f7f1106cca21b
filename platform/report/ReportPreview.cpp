// The print preview window. It draws its own button strip; below it a scroll box holds the
// current page (rendered into a bitmap by the same renderer that prints), so a page larger than
// the window can be scrolled to. It needs nothing but the forms layer, the scroll box and the
// platform's save dialog.

#include "platform/report/ReportPreview.h"

#include "platform/forms/Messages.h"
#include "platform/graphics/Bitmap.h"
#include "platform/report/Printers.h"
#include "platform/report/Report.h"
#include "platform/rtl/Format.h"
#include "platform/stdctrls/Dialogs.h"
#include "platform/stdctrls/ExtControls.h"

#include <algorithm>
#include <memory>

namespace {

constexpr int stripHeight = 28;
constexpr int buttonWidth = 64;
constexpr int pageMargin = 12;
constexpr int zoomSteps[] = {10, 25, 50, 75, 100, 125, 150, 200, 300, 400};

constexpr const char* buttonCaptions[] = {"First",  "Prior", "Next",     "Last", "Zoom +",
                                          "Zoom -", "Print", "Save PDF", "Close"};

} // namespace

// The page as shown, with a margin of the work space right of and below it (the scroll box's
// own colour shows above and left of it).
class TQRPreviewPage : public TGraphicControl {
    TL_CLASS(TQRPreviewPage, TGraphicControl)
    TQRPreviewPage(TComponent* owner, TQRPreviewForm& preview) : TGraphicControl(owner), preview_(preview) {}

protected:
    void Paint() override {
        TCanvas* canvas = GetCanvas();
        canvas->GetBrush()->SetStyle(bsSolid);
        canvas->GetBrush()->SetColor(clAppWorkSpace);
        canvas->FillRect(GetClientRect());
        TBitmap* page = preview_.GetPageBitmap();
        if (page->GetWidth() > 0) canvas->Draw(0, 0, page);
    }

private:
    TQRPreviewForm& preview_;
};

TQRPreviewForm::TQRPreviewForm(TComponent* owner, TQuickRep& report)
    : TForm(owner), report_(report), pageNumber_(report.GetPageCount() > 0 ? 1 : 0),
      pageBitmap_(new TBitmap) {
    SetCaption("Print Preview");
    SetPosition(poScreenCenter);
    SetBounds(0, 0, 900, 700);
    SetKeyPreview(true);
    SetColor(clAppWorkSpace);
    pageBox_ = new TScrollBox(this);
    pageBox_->SetBorderStyle(bsNone);
    pageBox_->SetParent(this);
    pageBox_->SetAlign(alClient);
    pageView_ = new TQRPreviewPage(this, *this);
    pageView_->SetBounds(pageMargin, pageMargin, 0, 0);
    pageView_->SetParent(pageBox_);
    PageChanged();
}

TQRPreviewForm::~TQRPreviewForm() = default;

int TQRPreviewForm::GetPageCount() const {
    return report_.GetPageCount();
}

void TQRPreviewForm::SetPageNumber(int value) {
    value = std::clamp(value, GetPageCount() > 0 ? 1 : 0, GetPageCount());
    if (value == pageNumber_) return;
    pageNumber_ = value;
    PageChanged();
    // Another page is read from its top.
    pageBox_->Perform(WM_VSCROLL, SB_TOP, 0);
}

void TQRPreviewForm::SetZoom(int value) {
    value = std::clamp(value, 10, 400);
    if (value == zoom_) return;
    zoom_ = value;
    PageChanged();
}

void TQRPreviewForm::ZoomIn() {
    for (int step : zoomSteps)
        if (step > zoom_) return SetZoom(step);
}

void TQRPreviewForm::ZoomOut() {
    for (auto step = std::rbegin(zoomSteps); step != std::rend(zoomSteps); ++step)
        if (*step < zoom_) return SetZoom(*step);
}

void TQRPreviewForm::PrintReport() {
    // Printing into a file the user has not named asks where it goes, as Save PDF does, rather than
    // leaving a file in the documents folder without a word.
    TQRPrinterSettings* settings = report_.GetPrinterSettings();
    TPrinter& printer = *Printer();
    printer.SetPrinterIndex(settings->GetPrinterIndex());
    if (settings->GetOutputFileName().empty() && printer.GetPrintsToFile()) return SaveAsPdf();
    report_.PrintPrepared();
}

void TQRPreviewForm::SaveAsPdf(const std::string& fileName) {
    std::string target = fileName;
    if (target.empty()) {
        std::unique_ptr<TSaveDialog, TObjectFree> dialog(new TSaveDialog(nullptr));
        dialog->SetTitle("Save as PDF");
        dialog->SetFilter("PDF files (*.pdf)|*.pdf");
        const std::string& title = report_.GetReportTitle();
        dialog->SetFileName((title.empty() ? "Report" : title) + ".pdf");
        if (!dialog->Execute()) return;
        target = dialog->GetFileName();
    }
    report_.SaveToPdf(target);
}

double TQRPreviewForm::PixelsPerInch() const {
    return 96.0 * zoom_ / 100.0;
}

const TQRPreparedPage* TQRPreviewForm::ShownPage() const {
    const TQRPreparedPages& pages = report_.GetPreparedPages();
    if (pageNumber_ < 1 || pageNumber_ > pages.Count()) return nullptr;
    return &pages.Pages[static_cast<std::size_t>(pageNumber_ - 1)];
}

TPoint TQRPreviewForm::PageSize() const {
    const TQRPreparedPage* page = ShownPage();
    if (!page) return Point(0, 0);
    const double scale = QRUnitInMM(report_.GetPreparedPages().Units) * PixelsPerInch() / 25.4;
    return Point(std::max(1, static_cast<int>(page->Width * scale + 0.5)),
                 std::max(1, static_cast<int>(page->Height * scale + 0.5)));
}

TBitmap* TQRPreviewForm::GetPageBitmap() {
    if (!bitmapValid_) {
        const TPoint size = PageSize();
        pageBitmap_->SetSize(size.X, size.Y);
        if (const TQRPreparedPage* page = ShownPage()) {
            TCanvas* canvas = pageBitmap_->GetCanvas();
            canvas->GetBrush()->SetStyle(bsSolid);
            canvas->GetBrush()->SetColor(clWhite);
            canvas->FillRect(TRect(0, 0, pageBitmap_->GetWidth(), pageBitmap_->GetHeight()));
            RenderPreparedPage(*page, report_.GetPreparedPages().Units, *canvas, PixelsPerInch());
        }
        bitmapValid_ = true;
    }
    return pageBitmap_.get();
}

int TQRPreviewForm::ButtonCount() {
    return static_cast<int>(std::size(buttonCaptions));
}

const char* TQRPreviewForm::ButtonCaption(int index) {
    return buttonCaptions[index];
}

void TQRPreviewForm::PressButton(int index) {
    switch (index) {
    case 0:
        FirstPage();
        break;
    case 1:
        PriorPage();
        break;
    case 2:
        NextPage();
        break;
    case 3:
        LastPage();
        break;
    case 4:
        ZoomIn();
        break;
    case 5:
        ZoomOut();
        break;
    case 6:
        PrintReport();
        break;
    case 7:
        SaveAsPdf();
        break;
    case 8:
        // A modal preview ends with its modal result; Close would turn it into a cancel.
        SetModalResult(mrOk);
        if (!IsModal()) Close();
        break;
    default:
        break;
    }
}

TRect TQRPreviewForm::ButtonRect(int index) const {
    const int left = 4 + index * (buttonWidth + 4);
    return TRect(left, 3, left + buttonWidth, stripHeight - 3);
}

void TQRPreviewForm::PageChanged() {
    // The view keeps its place in the scroll box and takes the page's size and a margin; the page
    // is rendered when it is painted.
    bitmapValid_ = false;
    const TPoint page = PageSize();
    pageView_->SetBounds(pageView_->GetLeft(), pageView_->GetTop(), page.X + pageMargin, page.Y + pageMargin);
    pageView_->Invalidate();
    pageBox_->UpdateScrollBars();
    Invalidate();
}

void TQRPreviewForm::DoShow() {
    TForm::DoShow();
    // The box has the focus, so the wheel and the arrow keys scroll the page.
    pageBox_->SetFocus();
}

void TQRPreviewForm::AdjustClientRect(TRect& rect) {
    rect.Top += stripHeight;
}

void TQRPreviewForm::Paint() {
    TCanvas* canvas = GetCanvas();
    const TRect client = GetClientRect();
    canvas->GetBrush()->SetStyle(bsSolid);
    canvas->GetBrush()->SetColor(clBtnFace);
    canvas->FillRect(TRect(0, 0, client.Right, stripHeight));
    canvas->GetPen()->SetColor(clBtnShadow);
    for (int i = 0; i < ButtonCount(); ++i) {
        const TRect rect = ButtonRect(i);
        canvas->Rectangle(rect);
        // The caption fills only the face, so that the frame still shows the button.
        const TRect face(rect.Left + 1, rect.Top + 1, rect.Right - 1, rect.Bottom - 1);
        const int x = rect.Left + (rect.Width() - canvas->TextWidth(buttonCaptions[i])) / 2;
        canvas->TextRect(face, x, rect.Top + 3, buttonCaptions[i]);
    }
    const std::string status = Format("Page %d of %d  %d%%", {pageNumber_, GetPageCount(), zoom_});
    const int statusLeft = ButtonRect(ButtonCount()).Left + 8;
    canvas->TextOut(statusLeft, 8, status);
}

void TQRPreviewForm::KeyDown(WORD& key, TShiftState shift) {
    switch (key) {
    case VK_NEXT:
        NextPage();
        break;
    case VK_PRIOR:
        PriorPage();
        break;
    case VK_HOME:
        FirstPage();
        break;
    case VK_END:
        LastPage();
        break;
    case VK_ADD:
        ZoomIn();
        break;
    case VK_SUBTRACT:
        ZoomOut();
        break;
    case VK_ESCAPE:
        SetModalResult(mrCancel);
        break;
    case 'P':
        if (shift.Contains(ssCtrl)) PrintReport();
        break;
    default:
        TForm::KeyDown(key, shift);
        return;
    }
    key = 0;
}

void TQRPreviewForm::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    TForm::MouseDown(button, shift, x, y);
    if (button != mbLeft) return;
    for (int i = 0; i < ButtonCount(); ++i) {
        const TRect rect = ButtonRect(i);
        if (x >= rect.Left && x < rect.Right && y >= rect.Top && y < rect.Bottom) return PressButton(i);
    }
}

void ShowReportPreview(TQuickRep& report) {
    std::unique_ptr<TQRPreviewForm, TObjectFree> form{new TQRPreviewForm(nullptr, report)};
    if (!report.GetReportTitle().empty()) form->SetCaption("Print Preview - " + report.GetReportTitle());
    form->ShowModal();
}
