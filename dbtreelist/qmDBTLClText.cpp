// The data-aware column kinds, part three: links, memos and pictures, the kinds whose cells show
// more than a plain value (an underlined link, several lines, a picture drawn from a blob).
#include "dbtreelist/qmDBTLCl.h"
#include "platform/db/DataSet.h"
#include "platform/db/Fields.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/GraphicsObjects.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Streams.h"
#include "treelist/TreeListRoutines.h"

#include <memory>

// --- Hyperlink ------------------------------------------------------------------------------------

TqmDBTreeListHyperLinkColumn::TqmDBTreeListHyperLinkColumn(TComponent* owner)
    : TqmDBTreeListColumn(owner), startKey_(ShortCut(VK_RETURN, {ssCtrl})) {}

TComponentClass TqmDBTreeListHyperLinkColumn::GetEditorClass() const {
    return TComponentClass::Of<TqmInplaceDBTreeListHyperLinkEdit>();
}

void TqmDBTreeListHyperLinkColumn::SetEditBackgroundColor(TColor value) {
    if (value == editBackgroundColor_) return;
    editBackgroundColor_ = value;
    Changed(false);
}

void TqmDBTreeListHyperLinkColumn::SetEditFontColor(TColor value) {
    if (value == editFontColor_) return;
    editFontColor_ = value;
    Changed(false);
}

void TqmDBTreeListHyperLinkColumn::SetSingleClick(bool value) {
    if (value == singleClick_) return;
    singleClick_ = value;
    Changed(false);
}

void TqmDBTreeListHyperLinkColumn::DoStartClick() {
    if (OnStartClick) OnStartClick(this);
}

void TqmDBTreeListHyperLinkColumn::DoCustomDrawCell(TCanvas* canvas, const TRect& rect, TqmTreeListNode* node,
                                                    bool selected, bool focused, bool newItemRow,
                                                    std::string& text, TColor& color, TFont* font,
                                                    TAlignment& alignment, bool& done) {
    TqmDBTreeListColumn::DoCustomDrawCell(canvas, rect, node, selected, focused, newItemRow, text, color,
                                          font, alignment, done);
    if (done) return;
    font->SetStyle(font->GetStyle() + fsUnderline);
    if (singleClick_ && ColorToRGB(color) == ColorToRGB(editBackgroundColor_)) font->SetColor(editFontColor_);
}

void TqmDBTreeListHyperLinkColumn::Assign(TPersistent* source) {
    auto* other = dynamic_cast<TqmDBTreeListHyperLinkColumn*>(source);
    if (!other) {
        TqmDBTreeListColumn::Assign(source);
        return;
    }
    TqmTreeListUpdate update(GetTreeList());
    TqmDBTreeListColumn::Assign(source);
    SetEditBackgroundColor(other->editBackgroundColor_);
    SetEditFontColor(other->editFontColor_);
    SetSingleClick(other->singleClick_);
    startKey_ = other->startKey_;
}

void TqmDBTreeListHyperLinkColumn::RestoreDefaults() {
    TqmDBTreeListColumn::RestoreDefaults();
    editBackgroundColor_ = clWhite;
    editFontColor_ = clBlue;
    singleClick_ = false;
    startKey_ = ShortCut(VK_RETURN, {ssCtrl});
}

void TqmInplaceDBTreeListHyperLinkEdit::DoStart() {
    TqmDBTreeListHyperLinkColumn* column = GetEditColumn();
    if (column && column->OnStartClick)
        column->DoStartClick();
    else
        TqmInplaceHyperLinkEdit::DoStart();
}

TColor TqmInplaceDBTreeListHyperLinkEdit::GetEditFontColor() {
    TqmDBTreeListHyperLinkColumn* column = GetEditColumn();
    return column ? column->GetEditFontColor() : TqmInplaceHyperLinkEdit::GetEditFontColor();
}

TColor TqmInplaceDBTreeListHyperLinkEdit::GetEditBackgroundColor() {
    TqmDBTreeListHyperLinkColumn* column = GetEditColumn();
    return column ? column->GetEditBackgroundColor() : TqmInplaceHyperLinkEdit::GetEditBackgroundColor();
}

bool TqmInplaceDBTreeListHyperLinkEdit::GetSingleClick() {
    TqmDBTreeListHyperLinkColumn* column = GetEditColumn();
    return column ? column->GetSingleClick() : TqmInplaceHyperLinkEdit::GetSingleClick();
}

TShortCut TqmInplaceDBTreeListHyperLinkEdit::GetStartKey() {
    TqmDBTreeListHyperLinkColumn* column = GetEditColumn();
    return column ? column->GetStartKey() : TqmInplaceHyperLinkEdit::GetStartKey();
}

bool TqmInplaceDBTreeListHyperLinkEdit::GetReadOnly() {
    return EditorColumnReadOnly(TqmInplaceHyperLinkEdit::GetReadOnly(), GetEditColumn());
}

// --- Memo -----------------------------------------------------------------------------------------

namespace {

// A blob field's text; the control's own reading when that raises.
std::string BlobFieldText(const TqmDBTreeListColumn* column, TField* field) {
    if (!field) return "";
    try {
        return field->GetAsString();
    } catch (const Exception&) {
        return column->TqmDBTreeListColumn::GetFieldText(field);
    }
}

std::string CutToDisplayLength(const std::string& text, int maxDisplayLength) {
    return maxDisplayLength < 0 ? text : FirstCharacters(text, maxDisplayLength);
}

} // namespace

TqmDBTreeListMemoColumn::TqmDBTreeListMemoColumn(TComponent* owner) : TqmDBTreeListColumn(owner) {
    SetHeaderMaxLineCount(0);
}

TComponentClass TqmDBTreeListMemoColumn::GetEditorClass() const {
    return TComponentClass::Of<TqmInplaceDBTreeListMemoEdit>();
}

void TqmDBTreeListMemoColumn::SetMaxDisplayLength(int value) {
    if (value == maxDisplayLength_) return;
    maxDisplayLength_ = value;
    DataSettingsChanged(false);
}

std::string TqmDBTreeListMemoColumn::GetDisplayText() const {
    return CutToDisplayLength(BlobFieldText(this, GetField()), maxDisplayLength_);
}

std::string TqmDBTreeListMemoColumn::GetFieldText(TField* field) const {
    return BlobFieldText(this, field);
}

void TqmDBTreeListMemoColumn::SetFieldText(TField* field, const std::string& text) {
    if (field) field->SetAsString(KeepLineBreaks(text, BlobFieldText(this, field)));
}

void TqmDBTreeListMemoColumn::Assign(TPersistent* source) {
    auto* other = dynamic_cast<TqmDBTreeListMemoColumn*>(source);
    if (!other) {
        TqmDBTreeListColumn::Assign(source);
        return;
    }
    TqmTreeListUpdate update(GetTreeList());
    TqmDBTreeListColumn::Assign(source);
    SetMaxDisplayLength(other->maxDisplayLength_);
    scrollBars_ = other->scrollBars_;
    wordWrap_ = other->wordWrap_;
}

void TqmDBTreeListMemoColumn::RestoreDefaults() {
    TqmDBTreeListColumn::RestoreDefaults();
    maxDisplayLength_ = 255;
    scrollBars_ = ssNone;
    wordWrap_ = true;
}

int TqmInplaceDBTreeListMemoEdit::GetScrollBars() {
    TqmDBTreeListMemoColumn* column = GetEditColumn();
    return column ? static_cast<int>(column->GetScrollBars()) : static_cast<int>(ssNone);
}

bool TqmInplaceDBTreeListMemoEdit::GetWordWrap() {
    TqmDBTreeListMemoColumn* column = GetEditColumn();
    return column ? column->GetWordWrap() : true;
}

bool TqmInplaceDBTreeListMemoEdit::GetReadOnly() {
    return EditorColumnReadOnly(TqmInplaceMemoEdit::GetReadOnly(), GetEditColumn());
}

// --- Graphic --------------------------------------------------------------------------------------

namespace {

const TPoint NoToolBarPos = Point(-10000, -10000);

} // namespace

void WritePictureToField(TField* field, TPicture* picture) {
    TGraphic* graphic = picture ? picture->GetGraphic() : nullptr;
    if (!graphic || graphic->GetEmpty()) {
        field->Clear();
        return;
    }
    const std::string bytes = graphic->SaveToBytes();
    std::unique_ptr<TStream, TObjectFree> stream(field->GetDataSet()->CreateBlobStream(field, bmWrite));
    stream->Write(bytes.data(), static_cast<std::int64_t>(bytes.size()));
}

TqmDBTreeListGraphicColumn::TqmDBTreeListGraphicColumn(TComponent* owner)
    : TqmDBTreeListColumn(owner), popupToolBar_(new TqmPopupToolBarWindow), toolBarPos_(NoToolBarPos),
      picture_(new TPicture) {
    SetHeaderMaxLineCount(0);
}

TqmDBTreeListGraphicColumn::~TqmDBTreeListGraphicColumn() = default;

TComponentClass TqmDBTreeListGraphicColumn::GetEditorClass() const {
    return TComponentClass::Of<TqmInplaceDBTreeListGraphicEdit>();
}

void TqmDBTreeListGraphicColumn::SetStretch(bool value) {
    if (value == stretch_) return;
    stretch_ = value;
    Changed(false);
}

void TqmDBTreeListGraphicColumn::SetQuickDraw(bool value) {
    if (value == quickDraw_) return;
    quickDraw_ = value;
    Changed(false);
}

void TqmDBTreeListGraphicColumn::SetShadowSelection(bool value) {
    if (value == shadowSelection_) return;
    shadowSelection_ = value;
    Changed(false);
}

void TqmDBTreeListGraphicColumn::SetPopupToolbarPosStored(bool value) {
    popupToolbarPosStored_ = value;
    if (!value) toolBarPos_ = NoToolBarPos;
}

TClass TqmDBTreeListGraphicColumn::GetGraphicClass(TqmTreeListNode* node) {
    TClass graphicClass = nullptr;
    if (OnGetGraphicClass) OnGetGraphicClass(this, node, graphicClass);
    return graphicClass;
}

void TqmDBTreeListGraphicColumn::DoCustomClick() {
    if (OnCustomClick) OnCustomClick(this);
}

void TqmDBTreeListGraphicColumn::DoCustomDrawCell(TCanvas* canvas, const TRect& rect, TqmTreeListNode* node,
                                                  bool selected, bool focused, bool newItemRow,
                                                  std::string& text, TColor& color, TFont* font,
                                                  TAlignment& alignment, bool& done) {
    TqmDBTreeListColumn::DoCustomDrawCell(canvas, rect, node, selected, focused, newItemRow, text, color,
                                          font, alignment, done);
    if (done) return;
    auto* control = dynamic_cast<TCustomqmDBTreeListControl*>(GetTreeList());
    if (!node || !control)
        picture_->SetGraphic(nullptr);
    else
        LoadPictureFromValue(picture_.get(), GetGraphicClass(node), control->GetCellValue(node, GetIndex()));
    TRect cell = rect;
    canvas->GetBrush()->SetColor(control ? control->GetColor() : color);
    if (control && control->IsInvertSelect())
        DrawCellBorders(canvas->GetHandle(), cell, canvas->GetBrush()->GetHandle(), false, false);
    DrawPicture(canvas, cell, picture_.get(), GridDrawBitmap(), selected && shadowSelection_, quickDraw_,
                stretch_);
    done = true;
}

void TqmDBTreeListGraphicColumn::Assign(TPersistent* source) {
    auto* other = dynamic_cast<TqmDBTreeListGraphicColumn*>(source);
    if (!other) {
        TqmDBTreeListColumn::Assign(source);
        return;
    }
    TqmTreeListUpdate update(GetTreeList());
    TqmDBTreeListColumn::Assign(source);
    customGraphic_ = other->customGraphic_;
    SetStretch(other->stretch_);
    SetQuickDraw(other->quickDraw_);
    SetShadowSelection(other->shadowSelection_);
    popupToolBar_->Assign(other->popupToolBar_.get());
    popupToolbarPosStored_ = other->popupToolbarPosStored_;
}

void TqmDBTreeListGraphicColumn::RestoreDefaults() {
    TqmDBTreeListColumn::RestoreDefaults();
    customGraphic_ = false;
    stretch_ = false;
    quickDraw_ = false;
    shadowSelection_ = true;
    popupToolbarPosStored_ = true;
}

TClass TqmInplaceDBTreeListGraphicEdit::GetGraphicClass() {
    TqmDBTreeListGraphicColumn* column = GetEditColumn();
    return column ? column->GetGraphicClass(column->GetTreeList()->GetFocusedNode())
                  : TqmInplaceGraphicEdit::GetGraphicClass();
}

bool TqmInplaceDBTreeListGraphicEdit::GetStretch() {
    TqmDBTreeListGraphicColumn* column = GetEditColumn();
    return column ? column->GetStretch() : TqmInplaceGraphicEdit::GetStretch();
}

void TqmInplaceDBTreeListGraphicEdit::GetValue(Variant& value) {
    TqmDBTreeListGraphicColumn* column = GetEditColumn();
    auto* control = column ? dynamic_cast<TCustomqmDBTreeListControl*>(column->GetTreeList()) : nullptr;
    if (!control || !control->GetFocusedNode()) {
        TqmInplaceGraphicEdit::GetValue(value);
        return;
    }
    value = control->GetCellValue(control->GetFocusedNode(), column->GetIndex());
}

void TqmInplaceDBTreeListGraphicEdit::MoveColumnFocus(bool toLeft) {
    if (GetEditColumn()) MoveEditColumnFocus(this, toLeft);
}

void TqmInplaceDBTreeListGraphicEdit::SetPicture(TPicture* picture) {
    TqmDBTreeListGraphicColumn* column = GetEditColumn();
    if (!column || !column->GetField()) return;
    if (column->OnAssignPicture) column->OnAssignPicture(column, picture);
    WritePictureToField(column->GetField(), picture);
}

void TqmInplaceDBTreeListGraphicEdit::ClearValue() {
    TqmDBTreeListGraphicColumn* column = GetEditColumn();
    if (column && column->GetField()) column->GetField()->Clear();
}

bool TqmInplaceDBTreeListGraphicEdit::IsValueNull() {
    TqmDBTreeListGraphicColumn* column = GetEditColumn();
    return column && column->GetField() && column->GetField()->IsNull();
}

void TqmInplaceDBTreeListGraphicEdit::DoCustomClick() {
    if (TqmDBTreeListGraphicColumn* column = GetEditColumn()) column->DoCustomClick();
}

TqmPopupToolBarWindow* TqmInplaceDBTreeListGraphicEdit::GetPopupToolBar() {
    TqmDBTreeListGraphicColumn* column = GetEditColumn();
    return column ? column->GetPopupToolBar() : TqmInplaceGraphicEdit::GetPopupToolBar();
}

void TqmInplaceDBTreeListGraphicEdit::GetPopupToolBarPos(TPoint& point) {
    if (TqmDBTreeListGraphicColumn* column = GetEditColumn())
        point = column->GetToolBarPos();
    else
        TqmInplaceGraphicEdit::GetPopupToolBarPos(point);
}

void TqmInplaceDBTreeListGraphicEdit::SetPopupToolBarPos(int x, int y) {
    if (TqmDBTreeListGraphicColumn* column = GetEditColumn()) column->SetToolBarPos(Point(x, y));
}

bool TqmInplaceDBTreeListGraphicEdit::GetPopupToolBarPosStored() {
    TqmDBTreeListGraphicColumn* column = GetEditColumn();
    return column ? column->GetPopupToolbarPosStored() : false;
}

bool TqmInplaceDBTreeListGraphicEdit::GetReadOnly() {
    return EditorColumnReadOnly(TqmInplaceGraphicEdit::GetReadOnly(), GetEditColumn());
}
