// The data-aware column kinds, part three: links, memos and pictures, the kinds whose cells show
// more than a plain value (an underlined link, several lines, a picture drawn from a blob).
#include "dbtreelist/qmDBTLCl.h"
#include "dbtreelist/qmGrExpt.h"
#include "platform/db/DataSet.h"
#include "platform/db/Fields.h"
#include "platform/forms/WinApi.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/GraphicsObjects.h"
#include "platform/graphics/ImgList.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/Strings.h"
#include "treelist/TreeListRoutines.h"

#include <algorithm>
#include <memory>

// --- Hyperlink ------------------------------------------------------------------------------------

TqmDBTreeListHyperLinkColumn::TqmDBTreeListHyperLinkColumn(TComponent* owner)
    : TqmDBTreeListColumn(owner), startKey_(ShortCut(VK_RETURN, {ssCtrl})) {}

TComponentClass TqmDBTreeListHyperLinkColumn::GetEditorClass() const {
    return TComponentClass::Of<TqmInplaceDBTreeListHyperLinkEdit>();
}

// The early return on an equal value matters to Assign, which goes through this setter: copying a
// column with the same colours raises no Changed. The other setters that start with this test work
// the same way.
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

// Does nothing without a handler, which is why the editor's DoStart tests OnStartClick itself
// before coming here. Otherwise a start with no handler would be swallowed instead of reaching the
// inherited one.
void TqmDBTreeListHyperLinkColumn::DoStartClick() {
    if (OnStartClick) OnStartClick(this);
}

// Turns a link into an HTML anchor. False means value was left as it came: for a form other than
// HTML, for Null, and for text that does not begin with one of the three prefixes.
bool TqmDBTreeListHyperLinkColumn::ConvertValue(Variant& value, TqmValueForm form) const {
    if (form != vfHTML || VarIsNull(value)) return false;
    const std::string link = Trim(VarToStr(value));
    // The lower-case copy serves the prefix test alone, so an upper-case scheme still counts while
    // the anchor keeps the link's own spelling, which matters in the case-sensitive parts of an
    // address.
    const std::string lower = LowerCase(link);
    const bool web =
        lower.starts_with("http://") || lower.starts_with("https://") || lower.starts_with("mailto:");
    if (!web) return false;
    // The escaped text goes both into the quoted href and between the tags. Unescaped, a quote in
    // the link would end the attribute early, and an ampersand or angle bracket would be read as
    // markup.
    const std::string escaped = HTMLEscape(link);
    value = "<a href=\"" + escaped + "\">" + escaped + "</a>";
    return true;
}

void TqmDBTreeListHyperLinkColumn::DoCustomDrawCell(TCanvas* canvas, const TRect& rect, TqmTreeListNode* node,
                                                    bool selected, bool focused, bool newItemRow,
                                                    std::string& text, TColor& color, TFont* font,
                                                    TAlignment& alignment, bool& done) {
    // The inherited drawing comes first because it may change color, font and done. The lines
    // below build on what it leaves, and when it reports the cell as done the font stays as it
    // was.
    TqmDBTreeListColumn::DoCustomDrawCell(canvas, rect, node, selected, focused, newItemRow, text, color,
                                          font, alignment, done);
    if (done) return;
    // Adding to the present style keeps bold or italic set earlier; assigning fsUnderline alone
    // would drop them.
    font->SetStyle(font->GetStyle() + fsUnderline);
    // The link colour is used just for a single-click column whose cell still has the edit
    // background, so a cell painted in another colour, such as a selection, keeps its own font
    // colour. Both colours go through ColorToRGB because a system colour and a plain one can
    // differ as numbers yet look the same.
    if (singleClick_ && ColorToRGB(color) == ColorToRGB(editBackgroundColor_)) font->SetColor(editFontColor_);
}

void TqmDBTreeListHyperLinkColumn::Assign(TPersistent* source) {
    // The lambda copies what this kind adds to TqmDBTreeListColumn. The colours and the click mode
    // go through setters, which report a difference; the start key is copied straight to its field
    // and reports nothing. OnStartClick is not copied here.
    AssignColumnKind<TqmDBTreeListColumn>(this, source, [this](const TqmDBTreeListHyperLinkColumn& other) {
        SetEditBackgroundColor(other.editBackgroundColor_);
        SetEditFontColor(other.editFontColor_);
        SetSingleClick(other.singleClick_);
        startKey_ = other.startKey_;
    });
}

void TqmDBTreeListHyperLinkColumn::RestoreDefaults() {
    // The inherited defaults come first and this kind's own follow. They are written straight to
    // the fields, past the setters, so these lines raise no Changed. The start key has to agree
    // with the one given in the constructor.
    TqmDBTreeListColumn::RestoreDefaults();
    editBackgroundColor_ = clWhite;
    editFontColor_ = clBlue;
    singleClick_ = false;
    startKey_ = ShortCut(VK_RETURN, {ssCtrl});
}

// A handler on the column replaces the inherited start altogether: either the handler runs or the
// inherited DoStart, not both.
void TqmInplaceDBTreeListHyperLinkEdit::DoStart() {
    TqmDBTreeListHyperLinkColumn* column = GetEditColumn();
    if (column && column->OnStartClick)
        column->DoStartClick();
    else
        TqmInplaceHyperLinkEdit::DoStart();
}

// While the editor belongs to a column, the column's setting wins; without one the inherited
// answer stands. The other getters of this editor follow the same pattern, so a null column is a
// normal case here.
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

// The inherited answer and the column, which may be null, both go to a shared helper. The memo and
// graphic editors decide their read-only state the same way.
bool TqmInplaceDBTreeListHyperLinkEdit::GetReadOnly() {
    return EditorColumnReadOnly(TqmInplaceHyperLinkEdit::GetReadOnly(), GetEditColumn());
}

// --- Memo -----------------------------------------------------------------------------------------

namespace {

// A blob field's text; the control's own reading when that raises.
std::string BlobFieldText(const TqmDBTreeListColumn* column, TField* field) {
    if (!field) return "";
    // Reading as a string can raise for a field that has no usable text. Catching it here keeps
    // one such cell from breaking off the reading or painting that asked for it.
    try {
        return field->GetAsString();
    } catch (const Exception&) {
        // The qualified name switches off virtual dispatch. The memo and blob columns override
        // GetFieldText to call this function, so a plain column->GetFieldText(field) would come
        // back here, raise again and recurse without end.
        return column->TqmDBTreeListColumn::GetFieldText(field);
    }
}

// Only a negative limit means no limit; zero is passed on as a real length. With the default of
// 255, a text of 300 characters is cut to its first 255.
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

// The limit changes the text of the cells and not just their look, so this reports through
// DataSettingsChanged rather than Changed.
void TqmDBTreeListMemoColumn::SetMaxDisplayLength(int value) {
    if (value == maxDisplayLength_) return;
    maxDisplayLength_ = value;
    DataSettingsChanged(false);
}

std::string TqmDBTreeListMemoColumn::GetDisplayText() const {
    return CutToDisplayLength(BlobFieldText(this, GetField()), maxDisplayLength_);
}

// Gives the whole text, unlike GetDisplayText, so the display limit shortens what a cell shows and
// not what is read from the field.
std::string TqmDBTreeListMemoColumn::GetFieldText(TField* field) const {
    return BlobFieldText(this, field);
}

void TqmDBTreeListMemoColumn::SetFieldText(TField* field, const std::string& text) {
    // The field's present text is read before the new one is written, because KeepLineBreaks needs
    // both. A null field is ignored.
    if (field) field->SetAsString(KeepLineBreaks(text, BlobFieldText(this, field)));
}

void TqmDBTreeListMemoColumn::Assign(TPersistent* source) {
    AssignColumnKind<TqmDBTreeListColumn>(this, source, [this](const TqmDBTreeListMemoColumn& other) {
        SetMaxDisplayLength(other.maxDisplayLength_);
        // The scroll bars and word wrap are settings that the in-place editor asks for, so they
        // are copied without a change notice, while the length limit, which alters the cells, goes
        // through its setter.
        scrollBars_ = other.scrollBars_;
        wordWrap_ = other.wordWrap_;
    });
}

void TqmDBTreeListMemoColumn::RestoreDefaults() {
    TqmDBTreeListColumn::RestoreDefaults();
    maxDisplayLength_ = 255;
    scrollBars_ = ssNone;
    wordWrap_ = true;
}

int TqmInplaceDBTreeListMemoEdit::GetScrollBars() {
    TqmDBTreeListMemoColumn* column = GetEditColumn();
    // The column's scroll style is handed over as its integer value because this method returns
    // int. With no column the answer is a fixed ssNone, not the inherited one.
    return column ? static_cast<int>(column->GetScrollBars()) : static_cast<int>(ssNone);
}

bool TqmInplaceDBTreeListMemoEdit::GetWordWrap() {
    TqmDBTreeListMemoColumn* column = GetEditColumn();
    // True without a column, the same value that RestoreDefaults gives the column.
    return column ? column->GetWordWrap() : true;
}

bool TqmInplaceDBTreeListMemoEdit::GetReadOnly() {
    return EditorColumnReadOnly(TqmInplaceMemoEdit::GetReadOnly(), GetEditColumn());
}

// --- Blob ---------------------------------------------------------------------------------------

TqmDBTreeListBlobColumn::TqmDBTreeListBlobColumn(TComponent* owner) : TqmDBTreeListDropDownColumn(owner) {
    SetMinWidth(20);
}

TComponentClass TqmDBTreeListBlobColumn::GetEditorClass() const {
    return TComponentClass::Of<TqmInplaceDBTreeListBlobEdit>();
}

void TqmDBTreeListBlobColumn::SetBlobKind(TqmBlobKind value) {
    if (value == blobKind_) return;
    blobKind_ = value;
    Changed(false);
}

// The paint style decides where GetDisplayText and GetFieldText take their text from, so a change
// has to go through DataSettingsChanged. SetBlobKind leaves both texts alone and needs Changed
// only.
void TqmDBTreeListBlobColumn::SetBlobPaintStyle(TqmBlobPaintStyle value) {
    if (value == blobPaintStyle_) return;
    blobPaintStyle_ = value;
    DataSettingsChanged(false);
}

void TqmDBTreeListBlobColumn::SetMaxDisplayLength(int value) {
    if (value == maxDisplayLength_) return;
    maxDisplayLength_ = value;
    DataSettingsChanged(false);
}

std::string TqmDBTreeListBlobColumn::GetDisplayText() const {
    // Only the text style reads the blob's content. The other styles keep the inherited text, and
    // GetStateIndex relies on this, since it tells a filled blob from an empty one by the form of
    // that text.
    if (blobPaintStyle_ != bpsText) return TqmDBTreeListDropDownColumn::GetDisplayText();
    return CutToDisplayLength(BlobFieldText(this, GetField()), maxDisplayLength_);
}

std::string TqmDBTreeListBlobColumn::GetFieldText(TField* field) const {
    return blobPaintStyle_ == bpsText ? BlobFieldText(this, field)
                                      : TqmDBTreeListDropDownColumn::GetFieldText(field);
}

TClass TqmDBTreeListBlobColumn::GetGraphicClass(TqmTreeListNode* node) {
    // The handler fills this variable by reference. Null, the answer without a handler, means that
    // no class was chosen.
    TClass graphicClass = nullptr;
    if (OnGetGraphicClass) OnGetGraphicClass(this, node, graphicClass);
    return graphicClass;
}

// Picks the image for a cell. Images come in pairs, the odd index for a filled blob and the even
// one just below it for an empty one. An explicit kind numbered 2 gives 2 * 2 - 1 = 3 when filled
// and 2 when empty; bkAuto takes the odd index from the field's type.
int TqmDBTreeListBlobColumn::GetStateIndex(const std::string& text) const {
    const int kind = blobKind_ == bkAuto ? GetBlobKindOfField(GetField()) : 2 * blobKind_ - 1;
    // The class library shows an empty blob as its type name in lower case in brackets.
    const TField* field = GetField();
    // The third character decides: "(memo)" has a lower-case e there and counts as empty, "(MEMO)"
    // has a capital and counts as filled. A string field shows its own value instead of a type
    // name, so any text in it counts as filled. The size test must stand before text[2] to keep
    // the read within the text.
    const bool filled = !text.empty() && ((field && field->GetDataType() == ftString) || text.size() < 3 ||
                                          !(text[2] >= 'a' && text[2] <= 'z'));
    return filled ? kind : kind - 1;
}

void TqmDBTreeListBlobColumn::DoCustomDrawCell(TCanvas* canvas, const TRect& rect, TqmTreeListNode* node,
                                               bool selected, bool focused, bool newItemRow,
                                               std::string& text, TColor& color, TFont* font,
                                               TAlignment& alignment, bool& done) {
    // Works on a copy because rect is const, and the steps below need the cell as the button and
    // the frame leave it.
    TRect cell = rect;
    DrawDropDownButton(canvas, cell, node, selected, color);
    // Calls TqmDBTreeListColumn by name and so passes over the drop-down kind, the direct base.
    // The button has been drawn by now, so it appears even when this call sets done and the method
    // returns.
    TqmDBTreeListColumn::DoCustomDrawCell(canvas, cell, node, selected, focused, newItemRow, text, color,
                                          font, alignment, done);
    if (done) return;
    HDC dc = canvas->GetHandle();
    cell = FillFramedCell(this, canvas, cell, color);
    if (blobPaintStyle_ == bpsIcon) {
        TCustomImageList* images = BlobStateImages();
        // The index can fall outside the list, for instance when the field's type gives no usable
        // kind, so it is checked before drawing and such a cell stays without an icon. Halving the
        // spare room centres the image: a cell 40 wide with an image 16 wide puts it 12 from the
        // left.
        const int index = GetStateIndex(text);
        if (index >= 0 && index < images->GetCount())
            images->Draw(canvas, cell.Left + (cell.Width() - images->GetWidth()) / 2,
                         cell.Top + (cell.Height() - images->GetHeight()) / 2, index);
    } else {
        // The text goes straight to the device context, so background mode and colour must be set
        // by hand. Without TRANSPARENT the text would paint its own background over the fill.
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, ColorToRGB(canvas->GetFont()->GetColor()));
        // DT_NOPREFIX keeps an ampersand in the data as a character; without it DrawText would
        // take it as the mark for an underlined letter.
        DrawText(dc, text, cell, DT_END_ELLIPSIS | DT_NOPREFIX | DT_EXPANDTABS | DT_WORDBREAK);
    }
    // Tells the caller that the cell is fully painted, so default drawing does not go over it.
    done = true;
}

void TqmDBTreeListBlobColumn::Assign(TPersistent* source) {
    // Kind, paint style and display length go through setters because cells depend on them. The
    // rest is copied directly, as it concerns the editor and its popup. A new setting has to be
    // added both here and in RestoreDefaults.
    AssignColumnKind<TqmDBTreeListDropDownColumn>(this, source, [this](const TqmDBTreeListBlobColumn& other) {
        SetBlobKind(other.blobKind_);
        SetBlobPaintStyle(other.blobPaintStyle_);
        alwaysSaveText_ = other.alwaysSaveText_;
        immediatePopup_ = other.immediatePopup_;
        memoMaxLength_ = other.memoMaxLength_;
        memoScrollBars_ = other.memoScrollBars_;
        memoWantTabs_ = other.memoWantTabs_;
        memoWordWrap_ = other.memoWordWrap_;
        pictureAutoSize_ = other.pictureAutoSize_;
        popupWidth_ = other.popupWidth_;
        popupHeight_ = other.popupHeight_;
        sizeablePopup_ = other.sizeablePopup_;
        SetMaxDisplayLength(other.maxDisplayLength_);
        showExPopupItems_ = other.showExPopupItems_;
        showPicturePopup_ = other.showPicturePopup_;
    });
}

void TqmDBTreeListBlobColumn::RestoreDefaults() {
    TqmDBTreeListDropDownColumn::RestoreDefaults();
    // Set again after the inherited call, so the constructor's minimum width holds whatever that
    // call does to it.
    SetMinWidth(20);
    blobKind_ = bkAuto;
    blobPaintStyle_ = bpsIcon;
    alwaysSaveText_ = immediatePopup_ = false;
    memoMaxLength_ = 0;
    memoScrollBars_ = ssBoth;
    memoWantTabs_ = memoWordWrap_ = pictureAutoSize_ = true;
    popupWidth_ = 200;
    popupHeight_ = 140;
    sizeablePopup_ = true;
    maxDisplayLength_ = 255;
    showExPopupItems_ = showPicturePopup_ = false;
}

void TqmInplaceDBTreeListBlobEdit::DoAssignPicture(TPicture*& picture) {
    TqmDBTreeListBlobColumn* column = GetEditColumn();
    if (column && column->OnAssignPicture) column->OnAssignPicture(column, picture);
}

bool TqmInplaceDBTreeListBlobEdit::GetAlwaysSaveText() {
    TqmDBTreeListBlobColumn* column = GetEditColumn();
    return column ? column->GetAlwaysSaveText() : TqmInplaceBlobEdit::GetAlwaysSaveText();
}

bool TqmInplaceDBTreeListBlobEdit::GetPictureAutoSize() {
    TqmDBTreeListBlobColumn* column = GetEditColumn();
    return column ? column->GetPictureAutoSize() : TqmInplaceBlobEdit::GetPictureAutoSize();
}

// Chooses the popup: 0 for a memo, 1 for a picture, -1 for none. Without a field there is nothing
// to edit, so even an explicit kind gives -1.
int TqmInplaceDBTreeListBlobEdit::GetPopupKind() {
    TqmDBTreeListBlobColumn* column = GetEditColumn();
    if (!column || !column->GetField()) return -1;
    switch (column->GetBlobKind()) {
    case bkMemo:
        return 0;
    case bkPict:
        return 1;
    case bkAuto: {
        const int kind = GetBlobKindOfField(column->GetField());
        // GetBlobKindOfField answers with the odd index of a filled blob's image, so 3 is a memo
        // and 5 a picture. These numbers must stay in step with the image pairs used in
        // GetStateIndex.
        return kind == 3 ? 0 : kind == 5 ? 1 : -1;
    }
    default:
        return -1;
    }
}

TField* TqmInplaceDBTreeListBlobEdit::GetBlobField() {
    TqmDBTreeListBlobColumn* column = GetEditColumn();
    return column ? column->GetField() : nullptr;
}

// For an explicit kind the editor asks the field itself whether it is null, where the column
// judges by the cell's text. The numbering is the same, odd for filled and one less for empty.
int TqmInplaceDBTreeListBlobEdit::GetStateIndex() {
    TqmDBTreeListBlobColumn* column = GetEditColumn();
    if (!column || column->GetBlobKind() == bkAuto) return TqmInplaceBlobEdit::GetStateIndex();
    const TField* field = column->GetField();
    const int kind = 2 * column->GetBlobKind() - 1;
    // IsNull is asked only while the dataset is active. With no field, or a closed dataset, the
    // icon for a filled blob is the answer.
    return field && field->GetDataSet() && field->GetDataSet()->GetActive() && field->IsNull() ? kind - 1
                                                                                               : kind;
}

TqmBlobPaintStyle TqmInplaceDBTreeListBlobEdit::GetBlobPaintStyle() {
    TqmDBTreeListBlobColumn* column = GetEditColumn();
    return column ? column->GetBlobPaintStyle() : TqmInplaceBlobEdit::GetBlobPaintStyle();
}

TClass TqmInplaceDBTreeListBlobEdit::GetGraphicClass() {
    TqmDBTreeListBlobColumn* column = GetEditColumn();
    // The editor works on the focused row, so that node is the one the column's handler is asked
    // about.
    return column ? column->GetGraphicClass(column->GetTreeList()->GetFocusedNode())
                  : TqmInplaceBlobEdit::GetGraphicClass();
}

// Joins the inherited limit with the column's, where 0 means no limit, and the tighter one wins.
// With 100 inherited, a column value of 50 gives 50, while 0 or 200 gives 100. With 0 inherited,
// 200 stays 200 and a negative value becomes 0.
int TqmInplaceDBTreeListBlobEdit::GetMemoMaxLength() {
    TqmDBTreeListBlobColumn* column = GetEditColumn();
    const int inherited = TqmInplaceBlobEdit::GetMemoMaxLength();
    if (!column) return inherited;
    int length = column->GetMemoMaxLength();
    if (inherited != 0 && (length <= 0 || length >= inherited)) length = inherited;
    return std::max(length, 0);
}

int TqmInplaceDBTreeListBlobEdit::GetPopupWidth() {
    TqmDBTreeListBlobColumn* column = GetEditColumn();
    return column ? column->GetPopupWidth() : TqmInplaceBlobEdit::GetPopupWidth();
}

int TqmInplaceDBTreeListBlobEdit::GetPopupHeight() {
    TqmDBTreeListBlobColumn* column = GetEditColumn();
    return column ? column->GetPopupHeight() : TqmInplaceBlobEdit::GetPopupHeight();
}

TScrollStyle TqmInplaceDBTreeListBlobEdit::GetMemoScrollBars() {
    TqmDBTreeListBlobColumn* column = GetEditColumn();
    return column ? column->GetMemoScrollBars() : TqmInplaceBlobEdit::GetMemoScrollBars();
}

bool TqmInplaceDBTreeListBlobEdit::GetMemoWantTabs() {
    TqmDBTreeListBlobColumn* column = GetEditColumn();
    return column ? column->GetMemoWantTabs() : TqmInplaceBlobEdit::GetMemoWantTabs();
}

bool TqmInplaceDBTreeListBlobEdit::GetMemoWordWrap() {
    TqmDBTreeListBlobColumn* column = GetEditColumn();
    return column ? column->GetMemoWordWrap() : TqmInplaceBlobEdit::GetMemoWordWrap();
}

bool TqmInplaceDBTreeListBlobEdit::GetSizeablePopup() {
    TqmDBTreeListBlobColumn* column = GetEditColumn();
    return column ? column->GetSizeablePopup() : TqmInplaceBlobEdit::GetSizeablePopup();
}

void TqmInplaceDBTreeListBlobEdit::MoveColumnFocus(bool toLeft) {
    if (GetEditColumn()) MoveEditColumnFocus(this, toLeft);
}

// Writes the size back to the column, where GetPopupWidth and GetPopupHeight read it, so the next
// popup opens as the last one was left.
void TqmInplaceDBTreeListBlobEdit::StorePopupSize(int width, int height) {
    if (TqmDBTreeListBlobColumn* column = GetEditColumn()) {
        column->SetPopupWidth(width);
        column->SetPopupHeight(height);
    }
}

bool TqmInplaceDBTreeListBlobEdit::GetShowExPopupItems() {
    TqmDBTreeListBlobColumn* column = GetEditColumn();
    return column ? column->GetShowExPopupItems() : TqmInplaceBlobEdit::GetShowExPopupItems();
}

bool TqmInplaceDBTreeListBlobEdit::GetShowPicturePopup() {
    TqmDBTreeListBlobColumn* column = GetEditColumn();
    return column ? column->GetShowPicturePopup() : TqmInplaceBlobEdit::GetShowPicturePopup();
}

bool TqmInplaceDBTreeListBlobEdit::GetImmediatePopup() {
    TqmDBTreeListBlobColumn* column = GetEditColumn();
    return column ? column->GetImmediatePopup() : TqmInplaceBlobEdit::GetImmediatePopup();
}

QM_DROP_DOWN_EDITOR_ANSWERS(TqmInplaceDBTreeListBlobEdit, TqmInplaceBlobEdit)

// --- Graphic --------------------------------------------------------------------------------------

namespace {

// A point far off any usual screen that stands for a toolbar without a remembered place. The
// constructor starts with it and SetPopupToolbarPosStored(false) goes back to it.
const TPoint NoToolBarPos = Point(-10000, -10000);

} // namespace

TqmDBTreeListGraphicColumn::TqmDBTreeListGraphicColumn(TComponent* owner)
    : TqmDBTreeListColumn(owner), popupToolBar_(new TqmPopupToolBarWindow), toolBarPos_(NoToolBarPos),
      picture_(new TPicture) {
    SetHeaderMaxLineCount(0);
}

// The toolbar window and the picture are held by smart pointers, which free them here without
// further code.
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

// Turning storing off also forgets the remembered place; turning it on leaves the present one.
// There is no early return, so setting false again still clears a position set in the meantime.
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
    // One picture_ serves all cells of the column, so it has to be loaded or emptied on each call.
    // Skipping the reset when there is no node would draw the previous cell's picture again.
    if (!node || !control)
        picture_->SetGraphic(nullptr);
    else
        LoadPictureFromValue(picture_.get(), GetGraphicClass(node), control->GetCellValue(node, GetIndex()));
    TRect cell = rect;
    // The brush must be set before the borders and the picture are drawn, since both work with
    // this canvas. The control's own colour is used, not the cell's, so a selection shows through
    // the shadow flag passed to DrawPicture.
    canvas->GetBrush()->SetColor(control ? control->GetColor() : color);
    if (control && control->IsInvertSelect())
        DrawCellBorders(canvas->GetHandle(), cell, canvas->GetBrush()->GetHandle(), false, false);
    // The shadow is asked for only when the cell is selected and the column allows it; with
    // shadowSelection_ off, a selected picture is drawn like any other.
    DrawPicture(canvas, cell, picture_.get(), GridDrawBitmap(), selected && shadowSelection_, quickDraw_,
                stretch_);
    done = true;
}

void TqmDBTreeListGraphicColumn::Assign(TPersistent* source) {
    AssignColumnKind<TqmDBTreeListColumn>(this, source, [this](const TqmDBTreeListGraphicColumn& other) {
        customGraphic_ = other.customGraphic_;
        SetStretch(other.stretch_);
        SetQuickDraw(other.quickDraw_);
        SetShadowSelection(other.shadowSelection_);
        // The toolbar is copied by content, so each column keeps a window of its own and
        // destroying one leaves the other's in place.
        popupToolBar_->Assign(other.popupToolBar_.get());
        popupToolbarPosStored_ = other.popupToolbarPosStored_;
    });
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

// Reads the value from the control's focused cell, the same source that DoCustomDrawCell paints
// from. Without a column, a data-aware control or a focused node, the inherited value is used.
void TqmInplaceDBTreeListGraphicEdit::GetValue(Variant& value) {
    TqmDBTreeListGraphicColumn* column = GetEditColumn();
    auto* control = column ? dynamic_cast<TCustomqmDBTreeListControl*>(column->GetTreeList()) : nullptr;
    if (!control || !control->GetFocusedNode()) {
        TqmInplaceGraphicEdit::GetValue(value);
        return;
    }
    // A control was found only by way of a column, so column cannot be null here.
    value = control->GetCellValue(control->GetFocusedNode(), column->GetIndex());
}

void TqmInplaceDBTreeListGraphicEdit::MoveColumnFocus(bool toLeft) {
    if (GetEditColumn()) MoveEditColumnFocus(this, toLeft);
}

// Stores a new picture in the field. Without a column or a field nothing happens, and the handler
// is not called either.
void TqmInplaceDBTreeListGraphicEdit::SetPicture(TPicture* picture) {
    TqmDBTreeListGraphicColumn* column = GetEditColumn();
    if (!column || !column->GetField()) return;
    // The handler runs before the write, so what it does to the picture still reaches the field.
    if (column->OnAssignPicture) column->OnAssignPicture(column, picture);
    WritePictureToField(column->GetField(), picture);
}

void TqmInplaceDBTreeListGraphicEdit::ClearValue() {
    TqmDBTreeListGraphicColumn* column = GetEditColumn();
    if (column && column->GetField()) column->GetField()->Clear();
}

// A missing column or field answers false, so only a real field holding null counts as null.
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

// Without a remembered place the column gives the far-off NoToolBarPos, which whoever positions
// the window has to recognise rather than use as a real spot.
void TqmInplaceDBTreeListGraphicEdit::GetPopupToolBarPos(TPoint& point) {
    if (TqmDBTreeListGraphicColumn* column = GetEditColumn())
        point = column->GetToolBarPos();
    else
        TqmInplaceGraphicEdit::GetPopupToolBarPos(point);
}

// Without a column the position is dropped, since the column is the only place this editor keeps
// it.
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
