// The data-aware column kinds, part two: the kinds that choose a value from a list: images with
// their descriptions, pick lists, and lookup fields (the key of a row of the lookup dataset).
#include "dbtreelist/qmDBTLCl.h"
#include "dbtreelist/qmGrExpt.h"
#include "platform/classes/StringList.h"
#include "platform/db/Fields.h"
#include "platform/forms/WinApi.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/GraphicsObjects.h"
#include "platform/graphics/ImgList.h"
#include "platform/rtl/Strings.h"

#include <algorithm>

// --- Image ----------------------------------------------------------------------------------------

TqmDBTreeListImageColumn::TqmDBTreeListImageColumn(TComponent* owner)
    : TqmDBTreeListDropDownColumn(owner), imageIndexes_(new TStringList), values_(new TStringList),
      descriptions_(new TStringList) {
    // RestoreDefaults sets the same width and alignment again, so a change to either value has to
    // be made in both places.
    SetMinWidth(16);
    SetAlignment(taLeftJustify);
}

TqmDBTreeListImageColumn::~TqmDBTreeListImageColumn() = default;

// Ties the column to its in-place editor; that editor reads its settings back from the column
// through GetEditColumn.
TComponentClass TqmDBTreeListImageColumn::GetEditorClass() const {
    return TComponentClass::Of<TqmInplaceDBTreeListImageEdit>();
}

// An image list belongs to someone else and can be destroyed before the column. Clearing the
// pointer here keeps painting and row measuring from touching a dead object. The two tests are
// independent because one list may serve as both the small and the large images.
void TqmDBTreeListImageColumn::Notification(TComponent* component, TOperation operation) {
    TqmDBTreeListDropDownColumn::Notification(component, operation);
    if (operation != opRemove) return;
    if (component == images_) SetImages(nullptr);
    if (component == largeImages_) SetLargeImages(nullptr);
}

// The column only borrows the list. FreeNotification makes the list report its destruction to
// Notification, which then resets the pointer. A list that was replaced earlier may still report,
// but it no longer matches either field and is ignored.
void TqmDBTreeListImageColumn::SetImages(TCustomImageList* value) {
    if (value == images_) return;
    images_ = value;
    if (value) value->FreeNotification(this);
    Changed(true);
}

// Follows the same borrowing rule as SetImages. Cell painting here uses only the small images; the
// large ones are passed on to the editor.
void TqmDBTreeListImageColumn::SetLargeImages(TCustomImageList* value) {
    if (value == largeImages_) return;
    largeImages_ = value;
    if (value) value->FreeNotification(this);
    Changed(true);
}

// Hands out the column's own list, which it keeps owning. Edits made through this pointer do not
// pass through SetImageIndexes and so miss its Changed call.
TStrings* TqmDBTreeListImageColumn::GetImageIndexes() const {
    return imageIndexes_.get();
}

// Copies the lines, so the caller keeps its own list and may free it afterwards. Each line belongs
// to the line of the same number in the values list.
void TqmDBTreeListImageColumn::SetImageIndexes(TStrings* value) {
    imageIndexes_->Assign(value);
    Changed(false);
}

TStrings* TqmDBTreeListImageColumn::GetValues() const {
    return values_.get();
}

// The order of the lines matters: a value's position here selects its description and its image,
// so reordering this list alone pairs values with the wrong entries.
void TqmDBTreeListImageColumn::SetValues(TStrings* value) {
    values_->Assign(value);
    Changed(false);
}

TStrings* TqmDBTreeListImageColumn::GetDescriptions() const {
    return descriptions_.get();
}

void TqmDBTreeListImageColumn::SetDescriptions(TStrings* value) {
    descriptions_->Assign(value);
    Changed(false);
}

void TqmDBTreeListImageColumn::SetMultiLineText(bool value) {
    if (value == multiLineText_) return;
    multiLineText_ = value;
    Changed(false);
}

void TqmDBTreeListImageColumn::SetShowDescription(bool value) {
    if (value == showDescription_) return;
    showDescription_ = value;
    Changed(false);
}

void TqmDBTreeListImageColumn::SetDefaultImages(bool value) {
    if (value == defaultImages_) return;
    defaultImages_ = value;
    Changed(false);
}

void TqmDBTreeListImageColumn::GetIndexesByValue(const std::string& value, int& imageIndex,
                                                 int& descriptionIndex) const {
    const int line = values_->IndexOf(value);
    // The lists may differ in length, so a line past the end of the descriptions counts as having
    // none.
    descriptionIndex = line >= 0 && line < descriptions_->GetCount() ? line : -1;
    // With default images the line number itself is the image number and the image index list is
    // not read. An unknown value passes on the -1 of the failed search. The number is not compared
    // with the size of the image list here; painting does that.
    if (defaultImages_) {
        imageIndex = line;
        return;
    }
    imageIndex = -1;
    if (line >= 0 && line < imageIndexes_->GetCount()) {
        // A line that is no number is no image.
        int number = -1;
        if (TryStrToInt(Trim(imageIndexes_->GetStrings(line)), number)) imageIndex = number;
    }
}

int TqmDBTreeListImageColumn::GetImageIndexByValue(const std::string& value) const {
    int imageIndex = -1, descriptionIndex = -1;
    GetIndexesByValue(value, imageIndex, descriptionIndex);
    return imageIndex;
}

// Falls back to the raw value when its line has no description, so unlisted values stay readable.
// A description that exists but is empty is returned as empty.
std::string TqmDBTreeListImageColumn::DescriptionOf(const std::string& value) const {
    int imageIndex = -1, descriptionIndex = -1;
    GetIndexesByValue(value, imageIndex, descriptionIndex);
    return descriptionIndex >= 0 ? descriptions_->GetStrings(descriptionIndex) : value;
}

std::string TqmDBTreeListImageColumn::GetDisplayText(const std::string& value) const {
    return DescriptionOf(value);
}

// Replaces the stored value by its description, the text the user sees in the cell. Only the HTML
// form is escaped, since a description may hold characters that would be read as markup.
bool TqmDBTreeListImageColumn::ConvertValue(Variant& value, TqmValueForm form) const {
    const std::string description = DescriptionOf(VarToStr(value));
    value = form == vfHTML ? HTMLEscape(description) : description;
    return true;
}

int TqmDBTreeListImageColumn::GetMinRowHeight() const {
    return images_ ? images_->GetHeight() : 0;
}

// The text passed in is the stored value, so it is translated to its description before measuring.
// A description 40 pixels wide with 16 pixel images gives 56.
int TqmDBTreeListImageColumn::GetTextWidth(TCanvas* canvas, const std::string& text) const {
    return canvas->TextWidth(DescriptionOf(text)) + (images_ ? images_->GetWidth() : 0);
}

void TqmDBTreeListImageColumn::DoCustomDrawCell(TCanvas* canvas, const TRect& rect, TqmTreeListNode* node,
                                                bool selected, bool focused, bool newItemRow,
                                                std::string& text, TColor& color, TFont* font,
                                                TAlignment& alignment, bool& done) {
    // Works on a copy, because the cell area is narrowed step by step below while the caller's
    // rectangle is constant.
    TRect cell = rect;
    DrawDropDownButton(canvas, cell, node, selected, color);
    // Calls the general column's drawing directly, past the drop-down base, as the button has
    // already been handled above. It comes before the value is looked up, so a text or color
    // changed during this call is what gets painted.
    TqmDBTreeListColumn::DoCustomDrawCell(canvas, cell, node, selected, focused, newItemRow, text, color,
                                          font, alignment, done);
    if (done) return;
    HDC dc = canvas->GetHandle();
    cell = FillFramedCell(this, canvas, cell, color);
    // Without an image list the picture area is a square as high as the cell, so descriptions
    // still start at an indent.
    const int width = images_ ? images_->GetWidth() : cell.Height();
    TRect imageRect = cell;
    TRect textRect = cell;
    // With a description the picture stands at the left with one pixel on either side: a cell
    // starting at 10 with 16 pixel images has the picture at 11 to 27 and text from 28. Without
    // one the picture is centered: in a cell 100 wide it starts at 10 + 42 = 52.
    if (showDescription_) {
        imageRect = Bounds(cell.Left + 1, cell.Top, width, cell.Height());
        textRect.Left += width + 2;
    } else {
        imageRect = Bounds(cell.Left + (cell.Width() - width) / 2, cell.Top, width, cell.Height());
    }
    int imageIndex = -1, descriptionIndex = -1;
    GetIndexesByValue(text, imageIndex, descriptionIndex);
    // The index can come from free text or from a line number, so it may lie outside the image
    // list and must be checked before drawing. The picture keeps its own size and is centered: 16
    // pixels in a height of 20 leaves 2 above.
    if (images_ && imageIndex >= 0 && imageIndex < images_->GetCount())
        images_->Draw(canvas, imageRect.Left + (imageRect.Width() - images_->GetWidth()) / 2,
                      imageRect.Top + (imageRect.Height() - images_->GetHeight()) / 2, imageIndex);
    if (showDescription_) {
        // Uses the index already found together with the image, with the same fallback to the raw
        // text as DescriptionOf.
        const std::string shown = descriptionIndex >= 0 ? descriptions_->GetStrings(descriptionIndex) : text;
        // Shrinking by one and then moving up by one leaves the top where it was and takes two
        // pixels off the bottom: 0 to 20 becomes 1 to 19, then 0 to 18.
        InflateRect(textRect, -1, -1);
        OffsetRect(textRect, 0, -1);
        // DT_NOPREFIX keeps an ampersand in a description as a plain character instead of turning
        // it into an underline.
        UINT format = DT_END_ELLIPSIS | DT_NOPREFIX | DT_EXPANDTABS;
        // Wrapped text starts at the top left, since DT_VCENTER works only together with
        // DT_SINGLELINE. The column's alignment is applied to single-line text only.
        if (multiLineText_) {
            textRect.Left += 1;
            format |= DT_WORDBREAK;
        } else {
            format |= DT_SINGLELINE | DT_VCENTER;
            if (GetAlignment() == taRightJustify) format |= DT_RIGHT;
            if (GetAlignment() == taCenter) format |= DT_CENTER;
        }
        // A transparent background keeps the cell fill painted earlier visible behind the letters.
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, ColorToRGB(canvas->GetFont()->GetColor()));
        DrawText(dc, shown, textRect, format);
    }
    // The same flag that ends this method early after the inherited call now reports to the caller
    // that the cell is painted.
    done = true;
}

// Image lists are shared by pointer, while the three string lists are copied line by line. Going
// through SetImages and SetLargeImages matters, because they register this column for the
// destruction of the shared lists; copying the pointers directly would leave them dangling.
void TqmDBTreeListImageColumn::Assign(TPersistent* source) {
    AssignColumnKind<TqmDBTreeListDropDownColumn>(this, source,
                                                  [this](const TqmDBTreeListImageColumn& other) {
                                                      SetImages(other.images_);
                                                      SetLargeImages(other.largeImages_);
                                                      incremental_ = other.incremental_;
                                                      listWidth_ = other.listWidth_;
                                                      SetImageIndexes(other.imageIndexes_.get());
                                                      SetValues(other.values_.get());
                                                      SetDescriptions(other.descriptions_.get());
                                                      SetMultiLineText(other.multiLineText_);
                                                      SetShowDescription(other.showDescription_);
                                                      SetDefaultImages(other.defaultImages_);
                                                  });
}

// The inherited defaults come first so that this kind's own width and alignment have the last
// word. The fields are written directly, without the Changed calls of their setters. The image
// lists and the three string lists are not reset here.
void TqmDBTreeListImageColumn::RestoreDefaults() {
    TqmDBTreeListDropDownColumn::RestoreDefaults();
    SetMinWidth(16);
    SetAlignment(taLeftJustify);
    incremental_ = false;
    listWidth_ = 0;
    multiLineText_ = showDescription_ = false;
    defaultImages_ = true;
}

// Like most getters of this editor, it asks the column being edited on every call and falls back
// to the inherited answer when there is none, so the editor holds no copy of the settings that
// could go stale.
bool TqmInplaceDBTreeListImageEdit::GetDefaultImages() {
    TqmDBTreeListImageColumn* column = GetEditColumn();
    return column ? column->GetDefaultImages() : TqmInplaceImageEdit::GetDefaultImages();
}

void TqmInplaceDBTreeListImageEdit::DoCloseUp(std::string& value, bool& accept) {
    TqmDBTreeListImageColumn* column = GetEditColumn();
    if (column && column->OnCloseUp) column->OnCloseUp(column, value, accept);
}

bool TqmInplaceDBTreeListImageEdit::GetShowDescription() {
    TqmDBTreeListImageColumn* column = GetEditColumn();
    return column ? column->GetShowDescription() : TqmInplaceImageEdit::GetShowDescription();
}

TCustomImageList* TqmInplaceDBTreeListImageEdit::GetImages() {
    TqmDBTreeListImageColumn* column = GetEditColumn();
    return column ? column->GetImages() : TqmInplaceImageEdit::GetImages();
}

TCustomImageList* TqmInplaceDBTreeListImageEdit::GetLargeImages() {
    TqmDBTreeListImageColumn* column = GetEditColumn();
    return column ? column->GetLargeImages() : TqmInplaceImageEdit::GetLargeImages();
}

int TqmInplaceDBTreeListImageEdit::GetListWidth() {
    TqmDBTreeListImageColumn* column = GetEditColumn();
    return column ? column->GetListWidth() : TqmInplaceImageEdit::GetListWidth();
}

int TqmInplaceDBTreeListImageEdit::GetImageIndexByValue(const std::string& value) {
    TqmDBTreeListImageColumn* column = GetEditColumn();
    return column ? column->GetImageIndexByValue(value) : TqmInplaceImageEdit::GetImageIndexByValue(value);
}

// Uses the column's own lookup, so the editor and the painted cell agree on the picture and
// description of a value.
void TqmInplaceDBTreeListImageEdit::GetIndexesByValue(const std::string& value, int& imageIndex,
                                                      int& descriptionIndex) {
    if (TqmDBTreeListImageColumn* column = GetEditColumn())
        column->GetIndexesByValue(value, imageIndex, descriptionIndex);
    else
        TqmInplaceImageEdit::GetIndexesByValue(value, imageIndex, descriptionIndex);
}

// Unlike the simple settings, the three string lists have no inherited fallback: without a column
// the result is null, and callers must allow for that. Otherwise it is the column's live list, not
// a copy.
TStrings* TqmInplaceDBTreeListImageEdit::GetImageIndexes() {
    TqmDBTreeListImageColumn* column = GetEditColumn();
    return column ? column->GetImageIndexes() : nullptr;
}

bool TqmInplaceDBTreeListImageEdit::GetIncremental() {
    TqmDBTreeListImageColumn* column = GetEditColumn();
    return column ? column->GetIncremental() : TqmInplaceImageEdit::GetIncremental();
}

TStrings* TqmInplaceDBTreeListImageEdit::GetValues() {
    TqmDBTreeListImageColumn* column = GetEditColumn();
    return column ? column->GetValues() : nullptr;
}

TStrings* TqmInplaceDBTreeListImageEdit::GetDescriptions() {
    TqmDBTreeListImageColumn* column = GetEditColumn();
    return column ? column->GetDescriptions() : nullptr;
}

int TqmInplaceDBTreeListImageEdit::GetDropDownRows() {
    TqmDBTreeListImageColumn* column = GetEditColumn();
    return column ? column->GetDropDownRows() : TqmInplaceImageEdit::GetDropDownRows();
}

bool TqmInplaceDBTreeListImageEdit::GetMultiLineText() {
    TqmDBTreeListImageColumn* column = GetEditColumn();
    return column ? column->GetMultiLineText() : TqmInplaceImageEdit::GetMultiLineText();
}

// Without a column there is no neighbor to move to, so the request is dropped.
void TqmInplaceDBTreeListImageEdit::MoveColumnFocus(bool toLeft) {
    if (GetEditColumn()) MoveEditColumnFocus(this, toLeft);
}

QM_DROP_DOWN_EDITOR_ANSWERS(TqmInplaceDBTreeListImageEdit, TqmInplaceImageEdit)

// --- Pick -----------------------------------------------------------------------------------------

TqmDBTreeListPickColumn::TqmDBTreeListPickColumn(TComponent* owner)
    : TqmDBTreeListDropDownColumn(owner), items_(new TStringList) {
    SetImmediateDropDown(true);
}

TqmDBTreeListPickColumn::~TqmDBTreeListPickColumn() = default;

TComponentClass TqmDBTreeListPickColumn::GetEditorClass() const {
    return TComponentClass::Of<TqmInplaceDBTreeListPickEdit>();
}

TStrings* TqmDBTreeListPickColumn::GetItems() const {
    return items_.get();
}

// Copies the lines, so the caller keeps its list. No Changed call follows, unlike in the list
// setters of the image column; here the items are read by the editor, through GetItems.
void TqmDBTreeListPickColumn::SetItems(TStrings* value) {
    items_->Assign(value);
}

// SetItems copies the lines, so the two columns never share one list and can be edited or
// destroyed separately.
void TqmDBTreeListPickColumn::Assign(TPersistent* source) {
    AssignColumnKind<TqmDBTreeListDropDownColumn>(this, source, [this](const TqmDBTreeListPickColumn& other) {
        SetItems(other.items_.get());
        dropDownListStyle_ = other.dropDownListStyle_;
    });
}

void TqmDBTreeListPickColumn::RestoreDefaults() {
    // ImmediateDropDown stays as the drop-down base restores it: off.
    TqmDBTreeListDropDownColumn::RestoreDefaults();
    dropDownListStyle_ = false;
}

// The editor works with a string but the column's event takes a Variant, so the value is converted
// for the call and back afterwards. The result is written back even if the handler refuses it
// through accept. Without a column or handler both arguments stay as they were.
void TqmInplaceDBTreeListPickEdit::DoCloseUp(std::string& value, bool& accept) {
    TqmDBTreeListPickColumn* column = GetEditColumn();
    if (!column || !column->OnCloseUp) return;
    Variant chosen = value;
    column->OnCloseUp(column, chosen, accept);
    value = VarToStr(chosen);
}

// Takes the text from the field, so the editor shows the value as the field formats it. Without a
// field the given text is left alone.
void TqmInplaceDBTreeListPickEdit::GetValueDisplayText(std::string& text) {
    TqmDBTreeListPickColumn* column = GetEditColumn();
    if (column && column->GetField()) text = column->GetField()->GetDisplayText();
}

bool TqmInplaceDBTreeListPickEdit::GetImmediateDropDown() {
    TqmDBTreeListPickColumn* column = GetEditColumn();
    return column ? column->GetImmediateDropDown() : TqmInplacePickEdit::GetImmediateDropDown();
}

TStrings* TqmInplaceDBTreeListPickEdit::GetItems() {
    TqmDBTreeListPickColumn* column = GetEditColumn();
    return column ? column->GetItems() : nullptr;
}

int TqmInplaceDBTreeListPickEdit::GetDropDownRows() {
    TqmDBTreeListPickColumn* column = GetEditColumn();
    return column ? column->GetDropDownRows() : TqmInplacePickEdit::GetDropDownRows();
}

// The dataset must be in an edit state before a field can be assigned, hence Edit first; it does
// nothing if the record is already being edited or inserted. The record is not posted here.
// Without a bound field the chosen value is dropped.
void TqmInplaceDBTreeListPickEdit::SetItemValue(const std::string& value) {
    TqmDBTreeListPickColumn* column = GetEditColumn();
    TField* field = column ? column->GetField() : nullptr;
    if (!field) return;
    field->GetDataSet()->Edit();
    field->SetAsVariant(value);
}

// Without a column the answer is a fixed false, not the inherited one.
bool TqmInplaceDBTreeListPickEdit::GetDropDownListStyle() {
    TqmDBTreeListPickColumn* column = GetEditColumn();
    return column ? column->GetDropDownListStyle() : false;
}

QM_DROP_DOWN_EDITOR_ANSWERS(TqmInplaceDBTreeListPickEdit, TqmInplacePickEdit)

// --- Lookup ---------------------------------------------------------------------------------------

TComponentClass TqmDBTreeListLookupColumn::GetEditorClass() const {
    return TComponentClass::Of<TqmInplaceDBTreeListLookupEdit>();
}

// What decides is the key field in the same dataset, since choosing a row means storing its key,
// not the looked-up text. With key fields CustNo the answer is whether CustNo can be modified;
// with OrderNo;ItemNo it is no.
bool TqmDBTreeListLookupColumn::CanModifyField() const {
    const TField* field = GetField();
    if (!field || !field->GetLookup() || !field->GetDataSet()) return false;
    // One key field: a lookup over several keys is refused.
    if (field->GetKeyFields().find(';') != std::string::npos) return false;
    // FindField returns null for an unknown name instead of raising an error, so a wrong key name
    // simply makes the column unmodifiable.
    const TField* key = field->GetDataSet()->FindField(field->GetKeyFields());
    return key && key->GetCanModify();
}

// These are plain values with nothing to register or own, so they are copied straight into the
// fields.
void TqmDBTreeListLookupColumn::Assign(TPersistent* source) {
    AssignColumnKind<TqmDBTreeListDropDownColumn>(this, source,
                                                  [this](const TqmDBTreeListLookupColumn& other) {
                                                      listFieldName_ = other.listFieldName_;
                                                      listFieldIndex_ = other.listFieldIndex_;
                                                      listWidth_ = other.listWidth_;
                                                      clearKey_ = other.clearKey_;
                                                  });
}

void TqmDBTreeListLookupColumn::RestoreDefaults() {
    TqmDBTreeListDropDownColumn::RestoreDefaults();
    listFieldName_.clear();
    listFieldIndex_ = 0;
    listWidth_ = 0;
    // Zero is the empty shortcut, so no key clears the value until one is set.
    clearKey_ = 0;
}

// The event takes a Variant as the editor does, so a key passes through without the string
// conversion the pick editor needs.
void TqmInplaceDBTreeListLookupEdit::DoCloseUp(Variant& value, bool& accept) {
    TqmDBTreeListLookupColumn* column = GetEditColumn();
    if (column && column->OnCloseUp) column->OnCloseUp(column, value, accept);
}

TShortCut TqmInplaceDBTreeListLookupEdit::GetClearKey() {
    TqmDBTreeListLookupColumn* column = GetEditColumn();
    return column ? column->GetClearKey() : TqmInplaceLookupEdit::GetClearKey();
}

// Returns null when there is no column or the column has no field, with no inherited fallback, so
// callers must check it.
TField* TqmInplaceDBTreeListLookupEdit::GetLookupField() {
    TqmDBTreeListLookupColumn* column = GetEditColumn();
    return column ? column->GetField() : nullptr;
}

bool TqmInplaceDBTreeListLookupEdit::GetImmediateDropDown() {
    TqmDBTreeListLookupColumn* column = GetEditColumn();
    return column ? column->GetImmediateDropDown() : TqmInplaceLookupEdit::GetImmediateDropDown();
}

int TqmInplaceDBTreeListLookupEdit::GetListWidth() {
    TqmDBTreeListLookupColumn* column = GetEditColumn();
    return column ? column->GetListWidth() : TqmInplaceLookupEdit::GetListWidth();
}

int TqmInplaceDBTreeListLookupEdit::GetDropDownRows() {
    TqmDBTreeListLookupColumn* column = GetEditColumn();
    return column ? column->GetDropDownRows() : TqmInplaceLookupEdit::GetDropDownRows();
}

std::string TqmInplaceDBTreeListLookupEdit::GetListFieldName() {
    TqmDBTreeListLookupColumn* column = GetEditColumn();
    return column ? column->GetListFieldName() : TqmInplaceLookupEdit::GetListFieldName();
}

// The index and the list field name are both read from the same column, so they stay a matching
// pair when the edited column changes.
int TqmInplaceDBTreeListLookupEdit::GetListFieldIndex() {
    TqmDBTreeListLookupColumn* column = GetEditColumn();
    return column ? column->GetListFieldIndex() : TqmInplaceLookupEdit::GetListFieldIndex();
}

QM_DROP_DOWN_EDITOR_ANSWERS(TqmInplaceDBTreeListLookupEdit, TqmInplaceLookupEdit)
