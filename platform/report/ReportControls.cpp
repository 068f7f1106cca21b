// Printable controls: each turns itself into page items when its band prints. Texts are taken at
// that moment (the current record, the page being laid out), so band events can change them.

#include "platform/report/ReportControls.h"

#include "platform/classes/Properties.h"
#include "platform/classes/StringList.h"
#include "platform/db/DataSet.h"
#include "platform/graphics/Bitmap.h"
#include "platform/rtl/Clock.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Strings.h"

#include <algorithm>

// Turns label, dataset text, system data, memo, shape and image controls into page items, and
// publishes their properties by name. The text controls share one Print, which asks the virtual
// GetPrintText for the string, so a descendant supplies only its text. Shapes and images fill
// their items themselves. An item takes its own copy of the font, pen, brush or picture values, so
// later changes to a control leave laid out pages alone. The parent band is the way to the report,
// which supplies the shared font, the default dataset, the page number and the title.
const TEnumInfo& EnumInfoOf(TQRSysDataType) {
    // The names follow the declaration order of TQRSysDataType; no values stand beside them, so
    // position alone ties a name to its enumerator.
    static const TEnumInfo info("TQRSysDataType",
                                {"qrsTime", "qrsDate", "qrsDateTime", "qrsPageNumber", "qrsReportTitle"});
    return info;
}

namespace {

// What stored layouts and form storage reach by name.
const TPublished<TQRPrintable> printableProperties{
    {"Left", &TQRPrintable::GetLeft, &TQRPrintable::SetLeft},
    {"Top", &TQRPrintable::GetTop, &TQRPrintable::SetTop},
    {"Width", &TQRPrintable::GetWidth, &TQRPrintable::SetWidth},
    {"Height", &TQRPrintable::GetHeight, &TQRPrintable::SetHeight},
    {"Enabled", &TQRPrintable::GetEnabled, &TQRPrintable::SetEnabled},
};
// Setting Font clears ParentFont, and setting ParentFont to true overwrites the font, so the order
// in which these two are applied decides the result.
const TPublished<TQRCustomLabel> labelProperties{
    {"Font", &TQRCustomLabel::GetFont, &TQRCustomLabel::SetFont},
    {"ParentFont", &TQRCustomLabel::GetParentFont, &TQRCustomLabel::SetParentFont},
    {"Alignment", &TQRCustomLabel::GetAlignment, &TQRCustomLabel::SetAlignment},
    {"WordWrap", &TQRCustomLabel::GetWordWrap, &TQRCustomLabel::SetWordWrap},
    {"AutoSize", &TQRCustomLabel::GetAutoSize, &TQRCustomLabel::SetAutoSize},
};
const TPublished<TQRLabel> captionProperties{
    {"Caption", &TQRLabel::GetCaption, &TQRLabel::SetCaption},
};
const TPublished<TQRDBText> dbTextProperties{
    {"DataSet", &TQRDBText::GetDataSet, &TQRDBText::SetDataSet},
    {"DataField", &TQRDBText::GetDataField, &TQRDBText::SetDataField},
};
const TPublished<TQRSysData> sysDataProperties{
    {"Data", &TQRSysData::GetData, &TQRSysData::SetData},
    {"Text", &TQRSysData::GetText, &TQRSysData::SetText},
};
const TPublished<TQRMemo> memoProperties{
    {"Lines", &TQRMemo::GetLines, &TQRMemo::SetLines},
};
const TPublished<TQRShape> shapeProperties{
    {"Shape", &TQRShape::GetShape, &TQRShape::SetShape},
    {"Pen", &TQRShape::GetPen, &TQRShape::SetPen},
    {"Brush", &TQRShape::GetBrush, &TQRShape::SetBrush},
};
const TPublished<TQRImage> imageProperties{
    {"Picture", &TQRImage::GetPicture, &TQRImage::SetPicture},
    {"Stretch", &TQRImage::GetStretch, &TQRImage::SetStretch},
    {"Center", &TQRImage::GetCenter, &TQRImage::SetCenter},
};

} // namespace

// ---- TQRPrintable

TQRPrintable::TQRPrintable(TComponent* owner) : TComponent(owner) {}

TQRPrintable::~TQRPrintable() {
    // Leaves the band first, so the band keeps no pointer to a destroyed control.
    SetParentBand(nullptr);
}

void TQRPrintable::SetParentBand(TQRCustomBand* band) {
    // Setting the same band again must not add the control to it twice.
    if (band == band_) return;
    if (band_) band_->RemoveControl(this);
    band_ = band;
    if (band_) band_->AddControl(this);
}

// Goes through the setters, so their limits hold here too: a width of -3 becomes 0.
void TQRPrintable::SetBounds(int left, int top, int width, int height) {
    SetLeft(left);
    SetTop(top);
    SetWidth(width);
    SetHeight(height);
}

// ---- Text controls

TQRCustomLabel::TQRCustomLabel(TComponent* owner) : TQRPrintable(owner), font_(new TFont) {
    // A direct edit of the font, such as a new size through GetFont, also ends the link to the
    // report's font. The flag tells such edits from the copy made by TakeParentFont.
    font_->OnChange = [this](TObject*) {
        if (!takingParentFont_) parentFont_ = false;
    };
}

TQRCustomLabel::~TQRCustomLabel() = default;

void TQRCustomLabel::SetFont(TFont* value) {
    font_->Assign(value);
}

void TQRCustomLabel::SetParentFont(bool value) {
    // Turning the link off keeps the font last taken; it does not bring back an earlier one.
    parentFont_ = value;
    if (value) TakeParentFont();
}

// Also runs at each Print, so a report font changed since the link was set, or a band assigned
// later, still takes effect. Without a report the control keeps its current font.
void TQRCustomLabel::TakeParentFont() {
    const TQuickRep* report = GetParentBand() ? GetParentBand()->GetParentReport() : nullptr;
    if (!parentFont_ || !report) return;
    // Assign fires OnChange; without the flag the copy itself would clear parentFont_ and the next
    // print would no longer follow the report.
    takingParentFont_ = true;
    font_->Assign(report->GetFont());
    takingParentFont_ = false;
}

void TQRCustomLabel::Print(TQRLayout& layout, double leftMM, double topMM) {
    // The font must be settled before it is copied into the item and used for measuring below.
    TakeParentFont();
    TQRPageItem item;
    item.Kind = qikText;
    item.Text = GetPrintText();
    item.Font = {font_->GetName(), font_->GetSize(), font_->GetStyle(), font_->GetColor()};
    item.Alignment = alignment_;
    item.WordWrap = wordWrap_;
    double left = leftMM;
    double width = PixelsToMM(GetWidth());
    double height = PixelsToMM(GetHeight());
    // Wrapped text needs a fixed width to break at, so WordWrap switches the growing off.
    if (autoSize_ && !wordWrap_) {
        int textWidth = 0;
        int lines = 0;
        std::size_t start = 0;
        for (;;) {
            const std::size_t end = item.Text.find('\n', start);
            // On the last line end is npos, and the huge count that results is cut by substr to
            // the rest of the text. Empty text still counts as one line.
            textWidth = std::max(textWidth, layout.TextWidth(*font_, item.Text.substr(start, end - start)));
            ++lines;
            if (end == std::string::npos) break;
            start = end + 1;
        }
        // The height only grows: three lines of 16 pixels need 48 pixels, or 12.7 mm, and a taller
        // control keeps its own height.
        height = std::max(height, PixelsToMM(lines * layout.TextHeight(*font_)));
        const double needed = PixelsToMM(textWidth);
        // The anchored edge stays put. With left 50, width 20 and 30 needed, right-justified text
        // starts at 40 and still ends at 70, while centred text starts at 45 and ends at 75.
        if (needed > width) {
            if (alignment_ == taRightJustify)
                left -= needed - width;
            else if (alignment_ == taCenter)
                left -= (needed - width) / 2;
            width = needed;
        }
    }
    item.Left = left;
    item.Top = topMM;
    item.Width = width;
    item.Height = height;
    layout.Add(std::move(item));
}

TQRLabel::TQRLabel(TComponent* owner) : TQRCustomLabel(owner) {}

TQRDBText::TQRDBText(TComponent* owner) : TQRCustomLabel(owner) {
    // Field values vary by record, so the text keeps the designed width instead of the base
    // class's growing one.
    SetAutoSize(false);
}

// The dataset link is undone by the component core (the dataset may be gone already).
TQRDBText::~TQRDBText() = default;

void TQRDBText::SetDataSet(TDataSet* value) {
    if (value == dataSet_) return;
    // The old dataset is released before the new one is asked to announce its destruction;
    // Notification relies on that announcement to drop the pointer.
    if (dataSet_) dataSet_->RemoveFreeNotification(this);
    dataSet_ = value;
    if (dataSet_) dataSet_->FreeNotification(this);
}

void TQRDBText::Notification(TComponent* component, TOperation operation) {
    TQRCustomLabel::Notification(component, operation);
    if (operation == opRemove && component == dataSet_) dataSet_ = nullptr;
}

std::string TQRDBText::GetPrintText() const {
    TDataSet* dataSet = dataSet_;
    // The report's dataset is looked up at each call and not stored, so a change of it on the
    // report is followed.
    if (!dataSet && GetParentBand() && GetParentBand()->GetParentReport())
        dataSet = GetParentBand()->GetParentReport()->GetDataSet();
    // The order matters: the dataset is asked whether it is empty only once it is known to be
    // active.
    if (!dataSet || dataField_.empty() || !dataSet->GetActive() || dataSet->IsEmpty()) return {};
    return dataSet->FieldByName(dataField_)->GetDisplayText();
}

TQRSysData::TQRSysData(TComponent* owner) : TQRCustomLabel(owner) {}

std::string TQRSysData::GetPrintText() const {
    // A control without a band or report still prints: the page number becomes 0 and the title
    // empty.
    const TQuickRep* report = GetParentBand() ? GetParentBand()->GetParentReport() : nullptr;
    std::string value;
    switch (data_) {
    case qrsTime:
        // The clock is read anew for each print, so a time repeated on several pages can differ
        // between them.
        value = TimeToStr(GetClock().Now());
        break;
    case qrsDate:
        value = DateToStr(GetClock().Now());
        break;
    case qrsDateTime:
        value = DateTimeToStr(GetClock().Now());
        break;
    case qrsPageNumber:
        value = IntToStr(report ? report->GetPageNumber() : 0);
        break;
    case qrsReportTitle:
        value = report ? report->GetReportTitle() : std::string();
        break;
    }
    // The text is joined as it stands, so a separating space belongs in it: "Page " and 3 give
    // "Page 3".
    return text_ + value;
}

TQRMemo::TQRMemo(TComponent* owner) : TQRCustomLabel(owner), lines_(new TStringList) {
    SetAutoSize(false);
}

TQRMemo::~TQRMemo() = default;

TStrings* TQRMemo::GetLines() const {
    return lines_.get();
}

void TQRMemo::SetLines(TStrings* value) {
    lines_->Assign(value);
}

std::string TQRMemo::GetPrintText() const {
    std::string text;
    for (int i = 0; i < lines_->GetCount(); ++i) {
        // Line breaks go between lines only, since Print and WrapText would count a trailing one
        // as a further empty line. Blank lines within the memo are kept.
        if (i > 0) text += '\n';
        text += lines_->GetStrings(i);
    }
    return text;
}

// ---- Shape and image

TQRShape::TQRShape(TComponent* owner) : TQRPrintable(owner), pen_(new TPen), brush_(new TBrush) {}

TQRShape::~TQRShape() = default;

void TQRShape::SetPen(TPen* value) {
    pen_->Assign(value);
}

void TQRShape::SetBrush(TBrush* value) {
    brush_->Assign(value);
}

void TQRShape::Print(TQRLayout& layout, double leftMM, double topMM) {
    TQRPageItem item;
    item.Kind = qikShape;
    item.Shape = shape_;
    item.PenColor = pen_->GetColor();
    // The pen width stays in design pixels; RenderShape scales it to the output's resolution.
    item.PenWidth = pen_->GetWidth();
    item.PenStyle = pen_->GetStyle();
    item.BrushColor = brush_->GetColor();
    item.BrushStyle = brush_->GetStyle();
    item.Left = leftMM;
    item.Top = topMM;
    item.Width = PixelsToMM(GetWidth());
    item.Height = PixelsToMM(GetHeight());
    layout.Add(std::move(item));
}

TQRImage::TQRImage(TComponent* owner) : TQRPrintable(owner), picture_(new TPicture) {}

TQRImage::~TQRImage() = default;

void TQRImage::SetPicture(TPicture* value) {
    picture_->Assign(value);
}

void TQRImage::Print(TQRLayout& layout, double leftMM, double topMM) {
    TGraphic* graphic = picture_->GetGraphic();
    if (!graphic || graphic->GetEmpty()) return;
    std::shared_ptr<TBitmap> image(new TBitmap, TObjectFree{});
    // A bitmap is copied as it is. Other graphics are drawn onto a new bitmap, filled with white
    // first so that parts they leave unpainted come out as paper.
    if (auto* bitmap = dynamic_cast<TBitmap*>(graphic))
        image->Assign(bitmap);
    else {
        image->SetWidth(graphic->GetWidth());
        image->SetHeight(graphic->GetHeight());
        TCanvas* canvas = image->GetCanvas();
        canvas->GetBrush()->SetColor(clWhite);
        canvas->FillRect(TRect(0, 0, graphic->GetWidth(), graphic->GetHeight()));
        canvas->Draw(0, 0, graphic);
    }
    TQRPageItem item;
    item.Kind = qikImage;
    item.Left = leftMM;
    item.Top = topMM;
    if (stretch_) {
        item.Width = PixelsToMM(GetWidth());
        item.Height = PixelsToMM(GetHeight());
    } else {
        item.Width = PixelsToMM(graphic->GetWidth());
        item.Height = PixelsToMM(graphic->GetHeight());
        // Half the spare room goes on each side: a picture 60 pixels wide in a control of 100
        // moves right by 20. A larger picture gets a negative shift and overhangs both sides
        // equally.
        if (center_) {
            item.Left += (PixelsToMM(GetWidth()) - item.Width) / 2;
            item.Top += (PixelsToMM(GetHeight()) - item.Height) / 2;
        }
    }
    item.Image = std::move(image);
    layout.Add(std::move(item));
}
