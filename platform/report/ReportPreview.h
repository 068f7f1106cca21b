// The modal print preview of a prepared report: one page at a time at a zoom, a strip of
// buttons (first, prior, next, last page; zoom in and out; print; save as PDF; close), the
// keys PageUp, PageDown, Home, End, '+', '-', Ctrl+P and Escape, and below the strip the page in a
// scroll box (the arrow keys and the wheel scroll it).
#pragma once

#include "platform/forms/Forms.h"

#include <memory>
#include <string>

class TBitmap;
class TQuickRep;
struct TQRPreparedPage;
class TScrollBox;

class TQRPreviewForm : public TForm {
    TL_CLASS(TQRPreviewForm, TForm)
    TQRPreviewForm(TComponent* owner, TQuickRep& report);
    ~TQRPreviewForm() override;

    TQuickRep& GetReport() const { return report_; }
    int GetPageCount() const;
    // The page shown, from 1 (0 when the report has no pages); kept within the pages.
    int GetPageNumber() const { return pageNumber_; }
    void SetPageNumber(int value);
    void FirstPage() { SetPageNumber(1); }
    void PriorPage() { SetPageNumber(pageNumber_ - 1); }
    void NextPage() { SetPageNumber(pageNumber_ + 1); }
    void LastPage() { SetPageNumber(GetPageCount()); }
    // Percent of the page's natural size on screen, 10 to 400.
    int GetZoom() const { return zoom_; }
    void SetZoom(int value);
    void ZoomIn();
    void ZoomOut();
    // Prints the prepared pages on the report's printer.
    void PrintReport();
    // Saves the prepared pages as a PDF file; without a name, asks for one (the modal responder
    // answers as for a file dialog) and does nothing when that is cancelled.
    void SaveAsPdf(const std::string& fileName = {});
    // The current page as shown, at the current zoom.
    TBitmap* GetPageBitmap();
    // The scroll box below the button strip that shows the page, a margin in.
    TScrollBox* GetPageBox() const { return pageBox_; }

    // The caption of the button strip's buttons, in order, and pressing one by index.
    static int ButtonCount();
    static const char* ButtonCaption(int index);
    void PressButton(int index);

protected:
    void Paint() override;
    void DoShow() override;
    void KeyDown(WORD& key, TShiftState shift) override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void AdjustClientRect(TRect& rect) override;

private:
    TRect ButtonRect(int index) const;
    double PixelsPerInch() const;
    // The page shown (nullptr without pages), and its size at the zoom, known without rendering it.
    const TQRPreparedPage* ShownPage() const;
    TPoint PageSize() const;
    void PageChanged();

    TQuickRep& report_;
    int pageNumber_ = 0;
    int zoom_ = 100;
    std::unique_ptr<TBitmap, TObjectFree> pageBitmap_;
    bool bitmapValid_ = false;
    TScrollBox* pageBox_ = nullptr;
    TControl* pageView_ = nullptr;
};

// Shows the report's prepared pages in a modal preview window.
void ShowReportPreview(TQuickRep& report);
