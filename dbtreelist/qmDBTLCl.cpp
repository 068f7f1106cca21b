// The data-aware column kinds, part one: what every kind shares (the edit column, moving the
// focus, the edit button drawn into a cell), the kinds of buttons, drop-downs, dates, check
// boxes, numbers and times, and the module's start: class registration and the chooser of the
// default column classes.
#include "dbtreelist/qmDBTLCl.h"

#include "platform/classes/StringList.h"
#include "platform/db/Fields.h"
#include "platform/forms/Resources.h"
#include "platform/forms/WinApi.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/GraphicsObjects.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Strings.h"
#include "treelist/DrawUtils.h"
#include "treelist/TreeListRoutines.h"
#include "treelist/qmGrDate.h"

#include <algorithm>
#include <cmath>

namespace {

// The constant exists for its initialiser: the lambda runs while this module's statics are set up,
// so the column classes are registered and the chooser installed without a call from elsewhere. It
// runs before main's own work, so nothing in it may rely on objects built later.
const bool editorColumnClassesRegistered = [] {
    RegisterClasses<TqmDBTreeListButtonColumn, TqmDBTreeListDateColumn, TqmDBTreeListCheckColumn,
                    TqmDBTreeListImageColumn, TqmDBTreeListSpinColumn, TqmDBTreeListLookupColumn,
                    TqmDBTreeListPickColumn, TqmDBTreeListCalcColumn, TqmDBTreeListBlobColumn,
                    TqmDBTreeListHyperLinkColumn, TqmDBTreeListTimeColumn, TqmDBTreeListCurrencyColumn,
                    TqmDBTreeListMemoColumn, TqmDBTreeListGraphicColumn>();
    // From here on the default class of a column is decided by ChooseTreeListColumnClass, which
    // sees the field's type and kind, not the field itself.
    DefaultColumnClassByField(ChooseTreeListColumnClass);
    return true;
}();

// The cast yields null when the editor has no container or sits in something other than a tree
// list, so callers must test the result.
TCustomqmTreeListControl* ControlOf(TqmInplaceEdit* editor) {
    return dynamic_cast<TCustomqmTreeListControl*>(editor->GetContainer());
}

// Shared by the button column's constructor and its RestoreDefaults, so the initial and the
// restored click key cannot drift apart.
TShortCut CtrlEnter() {
    return ShortCut(VK_RETURN, {ssCtrl});
}

} // namespace

// --- What every kind shares -----------------------------------------------------------------------

TqmColumnKind ColumnKindOf(TFieldType type, TFieldKind kind) {
    // The field kind is tested before the type, because a lookup field also carries a data type. A
    // lookup field of type ftBoolean becomes ckLookup and not ckCheck.
    if (kind == fkLookup) return ckLookup;
    switch (type) {
    case ftBoolean:
        return ckCheck;
    case ftCurrency:
        return ckCurrency;
    // Pure dates and date-times share one column kind. The time of day in a ftDateTime field is
    // looked after by TqmDBTreeListDateColumn::SetFieldText.
    case ftDate:
    case ftDateTime:
        return ckDate;
    case ftTime:
        return ckTime;
    case ftBytes:
    case ftVarBytes:
    case ftBlob:
    case ftFmtMemo:
    case ftParadoxOle:
    case ftDBaseOle:
    case ftTypedBinary:
        return ckBlob;
    case ftMemo:
        return ckMemo;
    case ftGraphic:
        return ckGraphic;
    // Any type without a case of its own, such as a string or an integer, is edited as masked
    // text.
    default:
        return ckMask;
    }
}

// Fills the entry with the column class for one field, going through ColumnKindOf. The switch has
// no default: a kind added to ColumnKindOf without a case here would leave entry.Class as the
// caller passed it.
void ChooseTreeListColumnClass(TFieldType type, TFieldKind kind, TqmColumnClassEntry& entry) {
    entry.Priority = 1;
    switch (ColumnKindOf(type, kind)) {
    case ckLookup:
        entry.Class = TComponentClass::Of<TqmDBTreeListLookupColumn>();
        break;
    case ckCheck:
        entry.Class = TComponentClass::Of<TqmDBTreeListCheckColumn>();
        break;
    case ckCurrency:
        entry.Class = TComponentClass::Of<TqmDBTreeListCurrencyColumn>();
        break;
    case ckDate:
        entry.Class = TComponentClass::Of<TqmDBTreeListDateColumn>();
        break;
    case ckTime:
        entry.Class = TComponentClass::Of<TqmDBTreeListTimeColumn>();
        break;
    case ckBlob:
        entry.Class = TComponentClass::Of<TqmDBTreeListBlobColumn>();
        break;
    case ckMemo:
        entry.Class = TComponentClass::Of<TqmDBTreeListMemoColumn>();
        break;
    case ckGraphic:
        entry.Class = TComponentClass::Of<TqmDBTreeListGraphicColumn>();
        break;
    case ckMask:
        entry.Class = TComponentClass::Of<TqmDBTreeListMaskColumn>();
        break;
    }
}

// Returns null when the editor is outside a tree list or no header is visible, as there is then no
// focused column to look up.
TqmTreeListColumn* FocusedEditColumn(TqmInplaceEdit* editor) {
    TCustomqmTreeListControl* control = ControlOf(editor);
    if (!control || control->GetVisibleHeaderCount() == 0) return nullptr;
    return control->GetColumn(control->GetFocusedAbsoluteIndex());
}

// Moves the focus one visible column from inside an editor. The editor is hidden before the target
// is worked out, so it closes even when there is nowhere to go. With three visible headers and the
// focus on 2, moving forward gives 3, which fails the range test, and the focus stays on 2.
void MoveEditColumnFocus(TqmInplaceEdit* editor, bool backward) {
    TCustomqmTreeListControl* control = ControlOf(editor);
    if (!control) return;
    control->HideEditorAndFocus();
    const int next = control->GetFocusedColumn() + (backward ? -1 : 1);
    if (next >= 0 && next < control->GetVisibleHeaderCount()) control->SetFocusedColumn(next);
}

// Either side can forbid editing. Without a column, the editor's own answer stands.
bool EditorColumnReadOnly(bool editorReadOnly, TqmTreeListColumn* column) {
    return editorReadOnly || (column && column->GetReadOnly());
}

// Draws the text of a cell whose button has already been painted, into the part left of it. A
// column outside a tree list draws without the bitmap and end-ellipsis options, since both are the
// tree's settings.
void DrawCellRemainder(TqmTreeListColumn* column, TCanvas* canvas, const TRect& rect, TColor color,
                       TAlignment alignment, const std::string& text) {
    TCustomqmTreeListControl* control = column->GetTreeList();
    HDC dc = canvas->GetHandle();
    // The font colour may be a system colour constant, which the device context does not
    // understand, so it is resolved to RGB first.
    SetTextColor(dc, ColorToRGB(canvas->GetFont()->GetColor()));
    canvas->GetBrush()->SetColor(color);
    DrawCellText(dc, rect, canvas->GetBrush()->GetHandle(), false, false, control && control->IsUseBitmap(),
                 alignment, column->IsMultiLine(), control && control->IsDrawEndEllipsis(), text,
                 GridDrawBitmap());
}

// Fills the whole cell but returns the area inside a one-pixel frame: a 40 by 18 cell gives 38 by
// 16. A cell one pixel high gives a height of -1, so callers must cope with a negative size.
TRect FillFramedCell(TqmTreeListColumn* column, TCanvas* canvas, const TRect& rect, TColor color) {
    canvas->GetBrush()->SetColor(color);
    canvas->FillRect(rect);
    TRect inside = rect;
    InflateRect(inside, -1, -1);
    if (column->GetTreeList() && column->GetTreeList()->IsInvertSelect())
        TqmTreeListColumn::DrawCellBorders(canvas->GetHandle(), inside, canvas->GetBrush()->GetHandle(),
                                           false, false);
    return inside;
}

namespace {

// The right-hand button strip of a cell, filled and bordered as the cell; false when the cell is
// narrower than the button.
bool PrepareButtonRect(TqmTreeListColumn* column, TCanvas* canvas, const TRect& cell, int width, TColor color,
                       TRect& button) {
    // Tested before anything is painted, so a refusal leaves both the canvas and the button
    // rectangle untouched and the caller can go on with the full cell.
    if (cell.Width() < width) return false;
    // The strip is cut from the right edge: a cell from 10 to 110 with a width of 17 gives a
    // button from 93 to 110.
    button = TRect(cell.Right - width, cell.Top, cell.Right, cell.Bottom);
    canvas->GetBrush()->SetColor(color);
    canvas->FillRect(button);
    if (column->GetTreeList() && column->GetTreeList()->IsInvertSelect())
        TqmTreeListColumn::DrawCellBorders(canvas->GetHandle(), button, canvas->GetBrush()->GetHandle(),
                                           false, false);
    return true;
}

// Two conditions hold for any button: the style is not sbNone and the tree has its show-buttons
// option on. After that the focused node shows one under any remaining style, while other nodes
// need sbAlways. A true result also proves that the column has a tree, which DrawDropDownButton
// relies on.
bool ShowsButtonIn(TqmTreeListColumn* column, TqmShowButtonStyle style, TqmTreeListNode* node) {
    TCustomqmTreeListControl* control = column->GetTreeList();
    return style != sbNone && control && control->IsShowButtonAlways() &&
           (node == control->GetFocusedNode() || style == sbAlways);
}

} // namespace

// --- Button ---------------------------------------------------------------------------------------

TqmDBTreeListButtonColumn::TqmDBTreeListButtonColumn(TComponent* owner)
    : TqmDBTreeListColumn(owner), clickKey_(CtrlEnter()), glyph_(new TBitmap) {}

TqmDBTreeListButtonColumn::~TqmDBTreeListButtonColumn() = default;

TComponentClass TqmDBTreeListButtonColumn::GetEditorClass() const {
    return TComponentClass::Of<TqmInplaceDBTreeListButtonEdit>();
}

// Like the other setters with an equality test, it returns early on the same value, so Changed is
// called just for a real change.
void TqmDBTreeListButtonColumn::SetButtonOnly(bool value) {
    if (value == buttonOnly_) return;
    buttonOnly_ = value;
    Changed(false);
}

void TqmDBTreeListButtonColumn::SetEditButtonStyle(TqmEditButtonStyle value) {
    if (value == editButtonStyle_) return;
    editButtonStyle_ = value;
    Changed(false);
}

// Assigns into the bitmap the column owns and does not keep the pointer passed in. There is no
// equality test, so each call reports a change.
void TqmDBTreeListButtonColumn::SetGlyph(TBitmap* value) {
    glyph_->Assign(value);
    Changed(false);
}

void TqmDBTreeListButtonColumn::SetShowButtonStyle(TqmShowButtonStyle value) {
    if (value == showButtonStyle_) return;
    showButtonStyle_ = value;
    Changed(false);
}

// ShowsButtonIn takes a non-const column but only reads from it, so casting the const away changes
// nothing.
bool TqmDBTreeListButtonColumn::ShowsEditButton(TqmTreeListNode* node) const {
    return ShowsButtonIn(const_cast<TqmDBTreeListButtonColumn*>(this), showButtonStyle_, node);
}

// Calling an empty std::function throws, so the handler is tested first.
void TqmDBTreeListButtonColumn::DoEditButtonClick() {
    if (OnEditButtonClick) OnEditButtonClick(this);
}

// Paints the button first, lets the inherited drawing work on the narrowed cell, then draws the
// text itself if a button was painted. Text, color and alignment are passed on by reference, so
// changes the inherited call makes to them reach the text. The button strip has by then been
// filled with the colour as it came in.
void TqmDBTreeListButtonColumn::DoCustomDrawCell(TCanvas* canvas, const TRect& rect, TqmTreeListNode* node,
                                                 bool selected, bool focused, bool newItemRow,
                                                 std::string& text, TColor& color, TFont* font,
                                                 TAlignment& alignment, bool& done) {
    TRect cell = rect;
    TRect button;
    // A button-only cell gives its whole width to the button. A cell from 10 to 110 then ends as
    // an empty rectangle from 10 to 10, which leaves no room for text.
    const int width = buttonOnly_ ? rect.Width() : GetSystemMetrics(SM_CXVSCROLL);
    // PrepareButtonRect paints, so it has to stay last: it must not run for a node that shows no
    // button or for ebsSimple, which gets none here.
    if (ShowsEditButton(node) && editButtonStyle_ != ebsSimple &&
        PrepareButtonRect(this, canvas, rect, width, color, button)) {
        HDC dc = canvas->GetHandle();
        if (editButtonStyle_ == ebsDown) {
            DrawFrameControl(dc, button, DFC_SCROLL, DFCS_SCROLLCOMBOBOX);
        } else {
            // The edge is drawn on a copy, so button keeps its bounds for placing the glyph or the
            // dots.
            TRect face = button;
            DrawEdge(dc, face, EDGE_RAISED, BF_RECT | BF_MIDDLE);
            if (editButtonStyle_ == ebsGlyph && !glyph_->GetEmpty()) {
                TRect inside = button;
                // Two pixels on each side are left to the raised edge. The glyph is then centred
                // at its own size: in a button from 93 to 110 the inside starts at 95 and is 13
                // wide, so a glyph 9 wide starts at 95 + (13 - 9) / 2 = 97.
                InflateRect(inside, -2, -2);
                DrawTransparentBitmap(dc, GetSysColorBrush(COLOR_BTNFACE),
                                      Bounds(inside.Left + (inside.Width() - glyph_->GetWidth()) / 2,
                                             inside.Top + (inside.Height() - glyph_->GetHeight()) / 2,
                                             glyph_->GetWidth(), glyph_->GetHeight()),
                                      glyph_.get());
            } else if (editButtonStyle_ == ebsEllipsis) {
                // The dots grow with the button but stay one or two pixels wide. A button from 93
                // to 110 is 17 wide, so side is 2 and x is 203 / 2 - 1 = 100. The three dots start
                // at 96, 100 and 104, with gaps as wide as a dot.
                const int side = std::clamp(button.Width() / 8, 1, 2);
                const int x = (button.Left + button.Right) / 2 - 1;
                const int y = (button.Top + button.Bottom) / 2 - 1;
                for (int dx : {-2 * side, 0, 2 * side})
                    FillRect(dc, Bounds(x + dx, y, side, side), GetSysColorBrush(COLOR_WINDOWTEXT));
            }
        }
        // Narrowing the cell keeps later drawing off the button, and the moved right edge also
        // tells the code below that a button was painted.
        cell.Right -= width;
    }
    TqmDBTreeListColumn::DoCustomDrawCell(canvas, cell, node, selected, focused, newItemRow, text, color,
                                          font, alignment, done);
    // With no button painted, done stays as the inherited call left it and the text is left to the
    // caller. With one, the text has to be drawn here and done set, or drawing over the full
    // rectangle would cover the button.
    if (done || cell.Right == rect.Right) return;
    DrawCellRemainder(this, canvas, cell, color, alignment, text);
    done = true;
}

// Settings that DoCustomDrawCell reads go through their setters, so that Changed is called for
// them. The click key and the cursor flag do not affect the painted cell and are copied directly.
// The glyph is assigned into this column's own bitmap, so the two columns never share one.
void TqmDBTreeListButtonColumn::Assign(TPersistent* source) {
    AssignColumnKind<TqmDBTreeListColumn>(this, source, [this](const TqmDBTreeListButtonColumn& other) {
        SetButtonOnly(other.buttonOnly_);
        SetEditButtonStyle(other.editButtonStyle_);
        clickKey_ = other.clickKey_;
        SetGlyph(other.glyph_.get());
        hideEditCursor_ = other.hideEditCursor_;
        SetShowButtonStyle(other.showButtonStyle_);
    });
}

// Writes its fields directly, without the setters, so these assignments do not call Changed one by
// one. The inherited defaults are restored first, as in the other column kinds.
void TqmDBTreeListButtonColumn::RestoreDefaults() {
    TqmDBTreeListColumn::RestoreDefaults();
    buttonOnly_ = false;
    editButtonStyle_ = ebsEllipsis;
    clickKey_ = CtrlEnter();
    hideEditCursor_ = false;
    showButtonStyle_ = sbDefault;
}

// This and the getters below it ask the column on each call, so a changed column property counts
// from the next question on. Without a column the editor falls back on its own setting. The other
// editors in this module follow the same pattern.
TShortCut TqmInplaceDBTreeListButtonEdit::GetClickKey() {
    TqmDBTreeListButtonColumn* column = GetEditColumn();
    return column ? column->GetClickKey() : TqmInplaceButtonEdit::GetClickKey();
}

TqmEditButtonStyle TqmInplaceDBTreeListButtonEdit::GetEditButtonStyle() {
    TqmDBTreeListButtonColumn* column = GetEditColumn();
    return column ? column->GetEditButtonStyle() : TqmInplaceButtonEdit::GetEditButtonStyle();
}

TBitmap* TqmInplaceDBTreeListButtonEdit::GetGlyph() {
    TqmDBTreeListButtonColumn* column = GetEditColumn();
    return column ? column->GetGlyph() : TqmInplaceButtonEdit::GetGlyph();
}

bool TqmInplaceDBTreeListButtonEdit::GetHideEditCursor() {
    TqmDBTreeListButtonColumn* column = GetEditColumn();
    return column ? column->GetHideEditCursor() : TqmInplaceButtonEdit::GetHideEditCursor();
}

bool TqmInplaceDBTreeListButtonEdit::GetButtonOnly() {
    TqmDBTreeListButtonColumn* column = GetEditColumn();
    return column ? column->GetButtonOnly() : TqmInplaceButtonEdit::GetButtonOnly();
}

// The click is handed to the column, whose event gets the column as its sender. Without a column
// the click does nothing.
void TqmInplaceDBTreeListButtonEdit::DoButtonClick() {
    if (TqmDBTreeListButtonColumn* column = GetEditColumn()) column->DoEditButtonClick();
}

// Moving left is moving backward for MoveEditColumnFocus. Without a column of this kind the key
// has no effect on the focus.
void TqmInplaceDBTreeListButtonEdit::MoveColumnFocus(bool toLeft) {
    if (GetEditColumn()) MoveEditColumnFocus(this, toLeft);
}

// The base version has to be named here, as an unqualified call would come back to this method and
// never end.
bool TqmInplaceDBTreeListButtonEdit::GetReadOnly() {
    return EditorColumnReadOnly(TqmInplaceButtonEdit::GetReadOnly(), GetEditColumn());
}

// --- Drop-down kinds ------------------------------------------------------------------------------

TqmDBTreeListDropDownColumn::TqmDBTreeListDropDownColumn(TComponent* owner) : TqmDBTreeListColumn(owner) {}

// The general drop-down editor is the answer for kinds that name no other. The date and calculator
// columns override it with their own editors.
TComponentClass TqmDBTreeListDropDownColumn::GetEditorClass() const {
    return TComponentClass::Of<TqmInplaceDropDownEdit>();
}

void TqmDBTreeListDropDownColumn::SetShowButtonStyle(TqmShowButtonStyle value) {
    if (value == showButtonStyle_) return;
    showButtonStyle_ = value;
    Changed(false);
}

bool TqmDBTreeListDropDownColumn::ShowsEditButton(TqmTreeListNode* node) const {
    return ShowsButtonIn(const_cast<TqmDBTreeListDropDownColumn*>(this), showButtonStyle_, node);
}

void TqmDBTreeListDropDownColumn::DoEditButtonClick() {
    if (OnEditButtonClick) OnEditButtonClick(this);
}

// Paints the button and takes its width off rect, which the caller then uses as the text area.
// When no button is drawn, rect comes back unchanged, and DoCustomDrawCell detects that by
// comparing right edges.
void TqmDBTreeListDropDownColumn::DrawDropDownButton(TCanvas* canvas, TRect& rect, TqmTreeListNode* node,
                                                     bool selected, TColor color) {
    if (!ShowsEditButton(node)) return;
    int width = GetSystemMetrics(SM_CXVSCROLL);
    if (rect.Width() < width) return;
    // A selected cell with inverted selection gets a strip one pixel wider. PrepareButtonRect
    // checks the grown width again: with a 17-pixel scroll bar, a cell exactly 17 wide passes the
    // first test but gets no button when selected that way. GetTreeList needs no null test,
    // because ShowsEditButton has already required a tree.
    if (selected && GetTreeList()->IsInvertSelect()) ++width;
    TRect button;
    if (!PrepareButtonRect(this, canvas, rect, width, color, button)) return;
    DrawFrameControl(canvas->GetHandle(), button, DFC_SCROLL, DFCS_SCROLLCOMBOBOX);
    rect.Right -= width;
}

// Works as the button column does: button first, then the inherited drawing in the narrowed cell,
// then the text if a button took part of the width.
void TqmDBTreeListDropDownColumn::DoCustomDrawCell(TCanvas* canvas, const TRect& rect, TqmTreeListNode* node,
                                                   bool selected, bool focused, bool newItemRow,
                                                   std::string& text, TColor& color, TFont* font,
                                                   TAlignment& alignment, bool& done) {
    TRect cell = rect;
    DrawDropDownButton(canvas, cell, node, selected, color);
    TqmDBTreeListColumn::DoCustomDrawCell(canvas, cell, node, selected, focused, newItemRow, text, color,
                                          font, alignment, done);
    if (done || cell.Right == rect.Right) return;
    DrawCellRemainder(this, canvas, cell, color, alignment, text);
    done = true;
}

// The rows, border and immediate-drop settings matter to the open list and not to the painted
// cell, so they are copied directly. The button style goes through its setter to report the
// change.
void TqmDBTreeListDropDownColumn::Assign(TPersistent* source) {
    AssignColumnKind<TqmDBTreeListColumn>(this, source, [this](const TqmDBTreeListDropDownColumn& other) {
        dropDownRows_ = other.dropDownRows_;
        immediateDropDown_ = other.immediateDropDown_;
        popupBorder_ = other.popupBorder_;
        SetShowButtonStyle(other.showButtonStyle_);
    });
}

void TqmDBTreeListDropDownColumn::RestoreDefaults() {
    TqmDBTreeListColumn::RestoreDefaults();
    dropDownRows_ = 7;
    immediateDropDown_ = false;
    popupBorder_ = pbDefault;
    showButtonStyle_ = sbDefault;
}

// --- Date -----------------------------------------------------------------------------------------

TqmDBTreeListDateColumn::TqmDBTreeListDateColumn(TComponent* owner) : TqmDBTreeListDropDownColumn(owner) {}

TComponentClass TqmDBTreeListDateColumn::GetEditorClass() const {
    return TComponentClass::Of<TqmInplaceDBTreeListDateEdit>();
}

namespace {

// Whether a time of day read from a text is the stored one as a text shows it: cut to the second
// or to the minute.
bool IsShownTime(TDateTime read, TDateTime stored) {
    // Times are fractions of a day in floating point, so they are compared as rounded whole
    // milliseconds. A stored 10:20:30.500 is 37230500. Cut to the second it is 37230000, and cut
    // to the minute 37200000, so a text read as 10:20:30 or as 10:20:00 counts as unchanged.
    const auto milliseconds = [](TDateTime time) { return std::llround(GetTimeOnly(time) * MSecsPerDay); };
    const long long shown = milliseconds(read), exact = milliseconds(stored);
    return shown == exact - exact % 1000 || shown == exact - exact % 60000;
}

} // namespace

// Writes an edited text without losing the part of the time that the text does not show.
void TqmDBTreeListDateColumn::SetFieldText(TField* field, const std::string& text) {
    // The special handling needs an old time to keep and a new date to join it to. Other field
    // types, a null field and a blank text lack one of these and take the inherited path.
    if (!field || field->GetDataType() != ftDateTime || field->IsNull() || Trim(text).empty()) {
        TqmDBTreeListDropDownColumn::SetFieldText(field, text);
        return;
    }
    // The old value must be read before the inherited call overwrites it. If the field holds 1 May
    // 10:20:30.500 and the text says 2 May 10:20, the field first becomes 2 May 10:20:00 and then,
    // as the time is recognised as unchanged, 2 May 10:20:30.500. A text with 11:00 differs and
    // stays as typed.
    const TDateTime before = field->GetAsDateTime();
    TqmDBTreeListDropDownColumn::SetFieldText(field, text);
    const TDateTime after = field->GetAsDateTime();
    // A text shows the time to the second or the minute: an unchanged time keeps what it hides.
    if (IsShownTime(after, before)) field->SetAsDateTime(GetDateOnly(after) + GetTimeOnly(before));
}

void TqmDBTreeListDateColumn::Assign(TPersistent* source) {
    AssignColumnKind<TqmDBTreeListDropDownColumn>(this, source, [this](const TqmDBTreeListDateColumn& other) {
        dateButtons_ = other.dateButtons_;
        dateOnError_ = other.dateOnError_;
        dateValidation_ = other.dateValidation_;
        saveTime_ = other.saveTime_;
        useEditMask_ = other.useEditMask_;
    });
}

void TqmDBTreeListDateColumn::RestoreDefaults() {
    TqmDBTreeListDropDownColumn::RestoreDefaults();
    dateButtons_ = {btnToday, btnClear};
    dateOnError_ = deToday;
    dateValidation_ = false;
    saveTime_ = true;
    useEditMask_ = false;
}

// Takes the date picked in the popup into the editor's text. The field is not written here, only
// read for its time of day. Nothing happens without a field or popup, or when the editor may not
// be changed.
void TqmInplaceDBTreeListDateEdit::DoDateSelected(TObject* sender) {
    TqmDBTreeListDateColumn* column = GetEditColumn();
    TField* field = column ? column->GetField() : nullptr;
    if (!field || !GetPopup() || !CanModify() || GetReadOnly()) return;
    TDateTime date = GetPopup()->GetSelStart();
    // NullDate stands for no date, so it empties the text and is not formatted as a date.
    if (date == NullDate) {
        SetEditText("");
    } else {
        // The popup supplies the day, so the time is taken from the stored value: picking 5 May
        // for a field holding 1 May 14:30 gives 5 May 14:30. A null field has no time to keep, and
        // with the column's save-time option off, the picked date is used as it is.
        if (field->GetDataType() == ftDateTime && column->GetSaveTime() && !field->IsNull())
            date = GetDateOnly(date) + GetTimeOnly(field->GetAsDateTime());
        SetEditText(FormatEditDate(date));
    }
    // The text was set by code, so the change is flagged explicitly.
    SetModified(true);
}

void TqmInplaceDBTreeListDateEdit::DoDateValidateInput(const std::string& text, TDateTime& date, bool& error,
                                                       std::string& message) {
    // The handler receives message before error, the reverse of this method's own parameters.
    // Without a handler, date, error and message stay as the caller set them.
    TqmDBTreeListDateColumn* column = GetEditColumn();
    if (column && column->OnDateValidateInput)
        column->OnDateValidateInput(column, text, date, message, error);
}

TDateOnError TqmInplaceDBTreeListDateEdit::GetDateOnError() {
    TqmDBTreeListDateColumn* column = GetEditColumn();
    return column ? column->GetDateOnError() : TqmInplaceDateEdit::GetDateOnError();
}

bool TqmInplaceDBTreeListDateEdit::GetDateValidation() {
    TqmDBTreeListDateColumn* column = GetEditColumn();
    return column ? column->GetDateValidation() : TqmInplaceDateEdit::GetDateValidation();
}

bool TqmInplaceDBTreeListDateEdit::GetShowTodayButton() {
    TqmDBTreeListDateColumn* column = GetEditColumn();
    return column ? column->GetDateButtons().Contains(btnToday) : TqmInplaceDateEdit::GetShowTodayButton();
}

// The clear button is withheld for a required field, which may not be left empty, even when the
// column lists btnClear. For a column without a field the button set alone decides.
bool TqmInplaceDBTreeListDateEdit::GetShowClearButton() {
    TqmDBTreeListDateColumn* column = GetEditColumn();
    if (!column) return TqmInplaceDateEdit::GetShowClearButton();
    return column->GetDateButtons().Contains(btnClear) &&
           !(column->GetField() && column->GetField()->GetRequired());
}

bool TqmInplaceDBTreeListDateEdit::GetUseEditMask() {
    TqmDBTreeListDateColumn* column = GetEditColumn();
    return column ? column->GetUseEditMask() : TqmInplaceDateEdit::GetUseEditMask();
}

QM_DROP_DOWN_EDITOR_ANSWERS(TqmInplaceDBTreeListDateEdit, TqmInplaceDateEdit)

// --- Check ----------------------------------------------------------------------------------------

TqmDBTreeListCheckColumn::TqmDBTreeListCheckColumn(TComponent* owner)
    : TqmDBTreeListColumn(owner), valueChecked_(LoadStr(38901)), valueUnchecked_(LoadStr(38902)) {
    // RestoreDefaults repeats this width and the two resource strings, so the values in both
    // places have to be changed together.
    SetMinWidth(16);
}

TComponentClass TqmDBTreeListCheckColumn::GetEditorClass() const {
    return TComponentClass::Of<TqmInplaceDBTreeListCheckEdit>();
}

// GetStateByText compares cell values with this text, so a new one can change the state shown for
// existing records. The unchecked text works the same way.
void TqmDBTreeListCheckColumn::SetValueChecked(const std::string& value) {
    if (value == valueChecked_) return;
    valueChecked_ = value;
    Changed(true);
}

void TqmDBTreeListCheckColumn::SetValueUnchecked(const std::string& value) {
    if (value == valueUnchecked_) return;
    valueUnchecked_ = value;
    Changed(true);
}

void TqmDBTreeListCheckColumn::SetShowNullFieldStyle(TqmShowNullFieldStyle value) {
    if (value == showNullFieldStyle_) return;
    showNullFieldStyle_ = value;
    Changed(true);
}

void TqmDBTreeListCheckColumn::SetBorder3D(bool value) {
    if (value == border3D_) return;
    border3D_ = value;
    Changed(true);
}

// The comparison ignores letter case, so with a checked text of "True" the value "TRUE" is
// checked. The checked text is tested first and wins if both texts are the same. A value that
// matches neither, which includes an empty one unless a text is empty itself, is grayed.
TqmCheckBoxState TqmDBTreeListCheckColumn::GetStateByText(const std::string& text) const {
    if (AnsiSameText(text, valueChecked_)) return cbsChecked;
    if (AnsiSameText(text, valueUnchecked_)) return cbsUnchecked;
    return cbsGrayed;
}

// The reverse of GetStateByText. Grayed has no text of its own and gives an empty string.
std::string TqmDBTreeListCheckColumn::GetTextByState(TqmCheckBoxState state) const {
    switch (state) {
    case cbsUnchecked:
        return valueUnchecked_;
    case cbsChecked:
        return valueChecked_;
    default:
        return "";
    }
}

// Going through the state normalises the value: with a checked text of "True", "TRUE" is shown as
// "True", and a value that matches neither text is shown as empty.
std::string TqmDBTreeListCheckColumn::GetDisplayText(const std::string& value) const {
    return GetTextByState(GetStateByText(value));
}

// The inherited drawing goes first and may finish the cell. Otherwise a box for the state of the
// text replaces the text, and done is set so that the text is not drawn over it.
void TqmDBTreeListCheckColumn::DoCustomDrawCell(TCanvas* canvas, const TRect& rect, TqmTreeListNode* node,
                                                bool selected, bool focused, bool newItemRow,
                                                std::string& text, TColor& color, TFont* font,
                                                TAlignment& alignment, bool& done) {
    TqmDBTreeListColumn::DoCustomDrawCell(canvas, rect, node, selected, focused, newItemRow, text, color,
                                          font, alignment, done);
    if (done) return;
    HDC dc = canvas->GetHandle();
    const TRect cell = FillFramedCell(this, canvas, rect, color);
    // FillFramedCell can return a negative height for a very low cell, and the box must not get a
    // negative side.
    const int side = std::max(cell.Height(), 0);
    // The box is as high as the framed area and centred across it: in an area 38 by 16 the side is
    // 16 and the offset (38 - 16) / 2 = 11. In an area only 10 wide the offset is -3, so the box
    // would reach into the neighbouring cells without the clipping below.
    const TRect square = Bounds(cell.Left + (cell.Width() - side) / 2, cell.Top, side, side);
    // The saved state brings the old clip region back after the box is drawn. Each SaveDC needs
    // its RestoreDC, so no return may be put between them.
    SaveDC(dc);
    IntersectClipRect(dc, cell.Left, cell.Top, cell.Right, cell.Bottom);
    DrawCheckBox(dc, square, GetStateByText(text), showNullFieldStyle_, border3D_, false);
    RestoreDC(dc, -1);
    done = true;
}

void TqmDBTreeListCheckColumn::Assign(TPersistent* source) {
    AssignColumnKind<TqmDBTreeListColumn>(this, source, [this](const TqmDBTreeListCheckColumn& other) {
        SetValueChecked(other.valueChecked_);
        SetValueUnchecked(other.valueUnchecked_);
        SetShowNullFieldStyle(other.showNullFieldStyle_);
        SetBorder3D(other.border3D_);
    });
}

void TqmDBTreeListCheckColumn::RestoreDefaults() {
    TqmDBTreeListColumn::RestoreDefaults();
    // Set after the inherited defaults, so that this kind's minimum width is the one that stands.
    SetMinWidth(16);
    valueChecked_ = LoadStr(38901);
    valueUnchecked_ = LoadStr(38902);
    showNullFieldStyle_ = nsUnchecked;
    border3D_ = false;
}

TColor TqmInplaceDBTreeListCheckEdit::GetCheckColor() {
    TqmDBTreeListCheckColumn* column = GetEditColumn();
    if (!column) return TqmInplaceCheckEdit::GetCheckColor();
    // The button-face colour is the starting value, which a handler may replace for the focused
    // node. The handler belongs to the data-aware control, hence the cast from the general tree
    // list type.
    TColor color = clBtnFace;
    if (auto* control = dynamic_cast<TCustomqmDBTreeListControl*>(column->GetTreeList());
        control && control->OnGetEditColor)
        control->OnGetEditColor(control, control->GetFocusedNode(), column, color);
    return color;
}

int TqmInplaceDBTreeListCheckEdit::GetStateByText(const std::string& text) {
    TqmDBTreeListCheckColumn* column = GetEditColumn();
    return column ? column->GetStateByText(text) : TqmInplaceCheckEdit::GetStateByText(text);
}

bool TqmInplaceDBTreeListCheckEdit::GetBorder3D() {
    TqmDBTreeListCheckColumn* column = GetEditColumn();
    return column ? column->GetBorder3D() : TqmInplaceCheckEdit::GetBorder3D();
}

TqmShowNullFieldStyle TqmInplaceDBTreeListCheckEdit::GetShowNullFieldStyle() {
    TqmDBTreeListCheckColumn* column = GetEditColumn();
    return column ? column->GetShowNullFieldStyle() : TqmInplaceCheckEdit::GetShowNullFieldStyle();
}

void TqmInplaceDBTreeListCheckEdit::MoveColumnFocus(bool toLeft) {
    if (GetEditColumn()) MoveEditColumnFocus(this, toLeft);
}

// Switches the editor's text between the column's two values and then raises the column's event.
// It needs a field behind the column and an editor that may be changed.
void TqmInplaceDBTreeListCheckEdit::Toggle() {
    TqmDBTreeListCheckColumn* column = GetEditColumn();
    if (!column || !column->GetField() || !CanModify()) return;
    // The state decides, as the box shows it: a checked text in any letter case unchecks.
    const bool checked = column->GetStateByText(GetText()) == cbsChecked;
    // Grayed counts as not checked, so a null or unknown value goes to checked first and
    // alternates from there.
    const std::string text = checked ? column->GetValueUnchecked() : column->GetValueChecked();
    SetText(text);
    // The event comes after SetText, so a handler that reads the editor finds the new text. The
    // state passed on is worked out from that text again.
    if (column->OnToggleClick) column->OnToggleClick(column, text, column->GetStateByText(text));
}

bool TqmInplaceDBTreeListCheckEdit::GetReadOnly() {
    return EditorColumnReadOnly(TqmInplaceCheckEdit::GetReadOnly(), GetEditColumn());
}

// --- Spin and currency ----------------------------------------------------------------------------

namespace {

// The limit that the field itself declares, for integer and float fields. With no field, or a
// field of another type, both bounds are 0, as the casts then yield null.
double FieldBound(const TField* field, bool upper) {
    if (auto* integer = dynamic_cast<const TIntegerField*>(field))
        return static_cast<double>(upper ? integer->GetMaxValue() : integer->GetMinValue());
    if (auto* number = dynamic_cast<const TFloatField*>(field)) {
        // As an example, a bound of 12.3456 in a field with a precision of 3 becomes the text 12.3
        // and is returned as 12.3.
        const double bound = upper ? number->GetMaxValue() : number->GetMinValue();
        // Rounded to the field's significant digits, as the field shows it.
        return StrToFloat(FloatToStrF(bound, ffGeneral, number->GetPrecision(), 0));
    }
    return 0;
}

} // namespace

// A bound assigned to the column takes precedence. Until then the field is asked on each call, so
// the bound follows the field's limits.
double TqmColumnBounds::Min(const TField* field) const {
    return minAssigned_ ? min_ : FieldBound(field, false);
}

double TqmColumnBounds::Max(const TField* field) const {
    return maxAssigned_ ? max_ : FieldBound(field, true);
}

// Assignment is tracked by a flag and not by a special value, so an explicit 0 is a real bound.
// The flag is part of the equality test for that reason: a first value equal to the current min_
// must still mark the bound as assigned.
void TqmColumnBounds::SetMin(const TField* field, double value) {
    if (minAssigned_ && value == min_) return;
    min_ = value;
    minAssigned_ = true;
}

void TqmColumnBounds::SetMax(const TField* field, double value) {
    if (maxAssigned_ && value == max_) return;
    max_ = value;
    maxAssigned_ = true;
}

// A bound equal to the field's own limit need not be stored, because Min would return the same
// value without it. An assigned 0 over a field minimum of 0 gives false.
bool TqmColumnBounds::IsMinStored(const TField* field) const {
    return minAssigned_ && min_ != FieldBound(field, false);
}

bool TqmColumnBounds::IsMaxStored(const TField* field) const {
    return maxAssigned_ && max_ != FieldBound(field, true);
}

TComponentClass TqmDBTreeListSpinColumn::GetEditorClass() const {
    return TComponentClass::Of<TqmInplaceDBTreeListSpinEdit>();
}

void TqmDBTreeListSpinColumn::Assign(TPersistent* source) {
    AssignColumnKind<TqmDBTreeListColumn>(this, source, [this](const TqmDBTreeListSpinColumn& other) {
        editorEnabled_ = other.editorEnabled_;
        increment_ = other.increment_;
        // The bounds are copied with their assigned flags, so a bound the source never set also
        // stays unset here and follows this column's own field.
        bounds_ = other.bounds_;
        useCtrlIncrement_ = other.useCtrlIncrement_;
    });
}

void TqmDBTreeListSpinColumn::RestoreDefaults() {
    TqmDBTreeListColumn::RestoreDefaults();
    editorEnabled_ = true;
    increment_ = 1.0;
    // Writing 0 through SetMin and SetMax would not do the same: it would count as an assigned
    // bound and hide the field's limits.
    bounds_.Reset();
    useCtrlIncrement_ = false;
}

bool TqmInplaceDBTreeListSpinEdit::GetEditorEnabled() {
    TqmDBTreeListSpinColumn* column = GetEditColumn();
    return column ? column->GetEditorEnabled() : TqmInplaceSpinEdit::GetEditorEnabled();
}

// Answers 1 for the fractional types float, BCD and currency, and 0 for other types and for a
// column without a field.
int TqmInplaceDBTreeListSpinEdit::GetValueType() {
    TqmDBTreeListSpinColumn* column = GetEditColumn();
    if (!column) return TqmInplaceSpinEdit::GetValueType();
    const TField* field = column->GetField();
    return field && (field->GetDataType() == ftFloat || field->GetDataType() == ftBCD ||
                     field->GetDataType() == ftCurrency)
               ? 1
               : 0;
}

double TqmInplaceDBTreeListSpinEdit::GetIncrement() {
    TqmDBTreeListSpinColumn* column = GetEditColumn();
    return column ? column->GetIncrement() : TqmInplaceSpinEdit::GetIncrement();
}

double TqmInplaceDBTreeListSpinEdit::GetMinValue() {
    TqmDBTreeListSpinColumn* column = GetEditColumn();
    return column ? column->GetMinValue() : TqmInplaceSpinEdit::GetMinValue();
}

double TqmInplaceDBTreeListSpinEdit::GetMaxValue() {
    TqmDBTreeListSpinColumn* column = GetEditColumn();
    return column ? column->GetMaxValue() : TqmInplaceSpinEdit::GetMaxValue();
}

bool TqmInplaceDBTreeListSpinEdit::GetUseCtrlIncrement() {
    TqmDBTreeListSpinColumn* column = GetEditColumn();
    return column ? column->GetUseCtrlIncrement() : TqmInplaceSpinEdit::GetUseCtrlIncrement();
}

bool TqmInplaceDBTreeListSpinEdit::GetReadOnly() {
    return EditorColumnReadOnly(TqmInplaceSpinEdit::GetReadOnly(), GetEditColumn());
}

TComponentClass TqmDBTreeListCurrencyColumn::GetEditorClass() const {
    return TComponentClass::Of<TqmInplaceDBTreeListCurrencyEdit>();
}

void TqmDBTreeListCurrencyColumn::Assign(TPersistent* source) {
    AssignColumnKind<TqmDBTreeListColumn>(this, source, [this](const TqmDBTreeListCurrencyColumn& other) {
        decimalPlaces_ = other.decimalPlaces_;
        bounds_ = other.bounds_;
    });
}

void TqmDBTreeListCurrencyColumn::RestoreDefaults() {
    TqmDBTreeListColumn::RestoreDefaults();
    decimalPlaces_ = 2;
    bounds_.Reset();
}

int TqmInplaceDBTreeListCurrencyEdit::GetDecimalPlaces() {
    TqmDBTreeListCurrencyColumn* column = GetEditColumn();
    return column ? column->GetDecimalPlaces() : TqmInplaceCurrencyEdit::GetDecimalPlaces();
}

double TqmInplaceDBTreeListCurrencyEdit::GetMinValue() {
    TqmDBTreeListCurrencyColumn* column = GetEditColumn();
    return column ? column->GetMinValue() : TqmInplaceCurrencyEdit::GetMinValue();
}

double TqmInplaceDBTreeListCurrencyEdit::GetMaxValue() {
    TqmDBTreeListCurrencyColumn* column = GetEditColumn();
    return column ? column->GetMaxValue() : TqmInplaceCurrencyEdit::GetMaxValue();
}

bool TqmInplaceDBTreeListCurrencyEdit::GetReadOnly() {
    return EditorColumnReadOnly(TqmInplaceCurrencyEdit::GetReadOnly(), GetEditColumn());
}

// --- Time -----------------------------------------------------------------------------------------

TComponentClass TqmDBTreeListTimeColumn::GetEditorClass() const {
    return TComponentClass::Of<TqmInplaceDBTreeListTimeEdit>();
}

// Shows the time alone, in the format the time editor uses, so a date-time field appears without
// its date. A null field gives an empty text, not midnight. Other field types keep the inherited
// text.
std::string TqmDBTreeListTimeColumn::GetFieldText(TField* field) const {
    if (!field || (field->GetDataType() != ftTime && field->GetDataType() != ftDateTime))
        return TqmDBTreeListColumn::GetFieldText(field);
    return field->IsNull() ? std::string() : FormatDateTime(TimeEditFormat(), field->GetAsDateTime());
}

void TqmDBTreeListTimeColumn::SetFieldText(TField* field, const std::string& text) {
    // Only a date-time field has a date to preserve. A blank text also takes the inherited path,
    // since StrToTime cannot read it.
    if (!field || field->GetDataType() != ftDateTime || Trim(text).empty()) {
        TqmDBTreeListColumn::SetFieldText(field, text);
        return;
    }
    // Text that is not a time raises an exception here, before the field has been touched.
    const TDateTime time = StrToTime(text);
    // The new time is joined to the stored date: 1 May 10:00 with the text 14:30 becomes 1 May
    // 14:30. A null field has no date, so day 0 of the date type is used.
    field->SetAsDateTime(GetDateOnly(field->IsNull() ? 0 : field->GetAsDateTime()) + time);
}

void TqmDBTreeListTimeColumn::Assign(TPersistent* source) {
    AssignColumnKind<TqmDBTreeListColumn>(this, source, [this](const TqmDBTreeListTimeColumn& other) {
        useCtrlIncrement_ = other.useCtrlIncrement_;
    });
}

void TqmDBTreeListTimeColumn::RestoreDefaults() {
    TqmDBTreeListColumn::RestoreDefaults();
    useCtrlIncrement_ = false;
}

bool TqmInplaceDBTreeListTimeEdit::GetUseCtrlIncrement() {
    TqmDBTreeListTimeColumn* column = GetEditColumn();
    return column ? column->GetUseCtrlIncrement() : TqmInplaceTimeEdit::GetUseCtrlIncrement();
}

bool TqmInplaceDBTreeListTimeEdit::GetReadOnly() {
    return EditorColumnReadOnly(TqmInplaceTimeEdit::GetReadOnly(), GetEditColumn());
}

// --- Calculator -----------------------------------------------------------------------------------

TComponentClass TqmDBTreeListCalcColumn::GetEditorClass() const {
    return TComponentClass::Of<TqmInplaceDBTreeListCalcEdit>();
}

// The drop-down kind is named as the base here, so the lambda deals with the calculator's own
// settings alone.
void TqmDBTreeListCalcColumn::Assign(TPersistent* source) {
    AssignColumnKind<TqmDBTreeListDropDownColumn>(this, source, [this](const TqmDBTreeListCalcColumn& other) {
        beepOnError_ = other.beepOnError_;
        buttonStyle_ = other.buttonStyle_;
        precision_ = other.precision_;
        showButtonFrame_ = other.showButtonFrame_;
        quickClose_ = other.quickClose_;
    });
}

// The inherited call resets the drop-down settings, such as the row count and button style, before
// the calculator's own.
void TqmDBTreeListCalcColumn::RestoreDefaults() {
    TqmDBTreeListDropDownColumn::RestoreDefaults();
    beepOnError_ = true;
    buttonStyle_ = bsStandard;
    precision_ = 13;
    showButtonFrame_ = false;
    quickClose_ = false;
}

// Appearance and behaviour of the calculator come from the column, with the editor's own settings
// as the fallback when there is none.
TqmButtonStyle TqmInplaceDBTreeListCalcEdit::GetButtonStyle() {
    TqmDBTreeListCalcColumn* column = GetEditColumn();
    return column ? column->GetButtonStyle() : TqmInplaceCalcEdit::GetButtonStyle();
}

bool TqmInplaceDBTreeListCalcEdit::GetShowButtonFrame() {
    TqmDBTreeListCalcColumn* column = GetEditColumn();
    return column ? column->GetShowButtonFrame() : TqmInplaceCalcEdit::GetShowButtonFrame();
}

int TqmInplaceDBTreeListCalcEdit::GetPrecision() {
    TqmDBTreeListCalcColumn* column = GetEditColumn();
    return column ? column->GetPrecision() : TqmInplaceCalcEdit::GetPrecision();
}

bool TqmInplaceDBTreeListCalcEdit::GetQuickClose() {
    TqmDBTreeListCalcColumn* column = GetEditColumn();
    return column ? column->GetQuickClose() : TqmInplaceCalcEdit::GetQuickClose();
}

QM_DROP_DOWN_EDITOR_ANSWERS(TqmInplaceDBTreeListCalcEdit, TqmInplaceCalcEdit)
