// The data-aware column: field binding by name, defaults taken from the field, texts read from
// and written into the field, grouping and summary settings; the mask column; the default column
// classes per field type.
#include "dbtreelist/qmDBCtrl.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/GraphicsObjects.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Restore.h"
#include "platform/rtl/Strings.h"
#include "treelist/InplaceEdit.h"

#include <algorithm>

namespace {

// A canvas for measuring texts before the control has a window. Never freed: a grid freed by a static
// object at the program's end still measures as its data closes.
TCanvas* MeasureCanvas() {
    // Built once, on the first call; the one-pixel bitmap is there only to supply a canvas.
    static TBitmap* bitmap = [] {
        auto* picture = new TBitmap;
        picture->SetSize(1, 1);
        return picture;
    }();
    return bitmap->GetCanvas();
}

// Everything of a font that a measured width depends on.
std::string FontKey(const TFont* font) {
    // A bold "Arial" with height -11, 96 pixels per inch, pitch 0 and charset 0 gives
    // "Arial/-11/96/0/01000": the last four digits are the bold, italic, underline and strikeout
    // flags.
    std::string key = font->GetName();
    for (const int number : {font->GetHeight(), font->GetPixelsPerInch(), static_cast<int>(font->GetPitch()),
                             static_cast<int>(font->GetCharset())})
        key += '/' + std::to_string(number);
    for (const TFontStyle style : {fsBold, fsItalic, fsUnderline, fsStrikeOut})
        key += font->GetStyle().Contains(style) ? '1' : '0';
    return key;
}

// Stored forms and AssignColumns make columns by class name.
const bool treeListColumnClassesRegistered = [] {
    // Runs while the program's static objects are initialised; the constant exists only to carry
    // this call.
    RegisterClasses<TqmDBTreeListColumn, TqmDBTreeListMaskColumn>();
    return true;
}();

} // namespace

TqmDBTreeListColumn::TqmDBTreeListColumn(TComponent* owner) : TqmTreeListColumn(owner) {}

TqmDBTreeListColumn::~TqmDBTreeListColumn() {
    // A control that is itself being destroyed is left alone; otherwise the column leaves the
    // grouping and its name is withdrawn from the summaries while GetName still returns it.
    TCustomqmDBTreeListControl* control = GetDBControl();
    if (control && !control->IsDestroying()) {
        // A destructor never throws: a regroup that fails leaves the grouping as it was.
        try {
            if (groupIndex_ != -1) control->SetColumnGroupIndex(this, -1);
            control->RenameSummaryColumn(GetName(), "");
        } catch (...) {}
    }
}

TCustomqmDBTreeListControl* TqmDBTreeListColumn::GetDBControl() const {
    return dynamic_cast<TCustomqmDBTreeListControl*>(GetTreeList());
}

bool TqmDBTreeListColumn::IsControlLoading() const {
    // True while either the column or its control is being loaded; field lookups and change
    // notices wait until then.
    const TCustomqmDBTreeListControl* control = GetDBControl();
    return GetComponentState().Contains(csLoading) || (control && control->IsLoading());
}

void TqmDBTreeListColumn::SetFieldName(const std::string& value) {
    const std::string oldName = fieldName_;
    TCustomqmDBTreeListControl* control = GetDBControl();
    TDataSet* dataSet = control ? control->GetDataSet() : nullptr;
    const bool loading = IsControlLoading();
    // A grouped column cannot stay grouped on a field the open dataset does not have, so it is
    // ungrouped while the old field name and binding are still in place.
    if (groupIndex_ != -1 && control && control->GetDataLink()->GetActive() && dataSet && !loading &&
        !dataSet->FindField(value))
        control->SetColumnGroupIndex(this, -1);
    TField* field = nullptr;
    // A closed dataset with default fields has no field objects to bind yet. In that case, and
    // during loading, only the name is kept and the binding becomes null.
    if (dataSet && !loading && !value.empty() && (dataSet->GetActive() || !dataSet->GetDefaultFields()))
        field = dataSet->FindField(value);
    fieldName_ = value;
    field_ = field;
    // Setting the same name again still looks the field up anew and, unless the control is locked,
    // reports a change; the control's field-change handling runs only when the name differs.
    if (control && !loading) {
        if (!control->IsLocked()) Changed(false);
        if (oldName != value) control->ColumnFieldChanged(this);
    }
}

void TqmDBTreeListColumn::SetDisableGrouping(bool value) {
    if (disableGrouping_ == value) return;
    disableGrouping_ = value;
    // Ungrouping goes through SetGroupIndex so that the control takes part; a column that was not
    // grouped only needs the change notice.
    if (value && groupIndex_ != -1)
        SetGroupIndex(-1);
    else
        Changed(true);
}

void TqmDBTreeListColumn::SetGroupIndex(int value) {
    // -1 means not grouped, and anything lower is ignored.
    if (value < -1) return;
    TCustomqmDBTreeListControl* control = GetDBControl();
    // During loading, or without a control, the value is only stored. Otherwise the control
    // carries out the regrouping, and this setter does not write groupIndex_ itself.
    if (GetComponentState().Contains(csLoading) || !control) {
        groupIndex_ = value;
        return;
    }
    control->SetColumnGroupIndex(this, value);
}

void TqmDBTreeListColumn::SetSummaryType(TqmSummaryType value) {
    if (summaryType_ == value) return;
    summaryType_ = value;
    // Without a summary there is nothing left to sort the groups by.
    if (value == cstNone) sortBySummary_ = false;
    Changed(false);
}

void TqmDBTreeListColumn::SetSummaryFooterType(TqmSummaryType value) {
    if (summaryFooterType_ == value) return;
    summaryFooterType_ = value;
    Changed(false);
}

void TqmDBTreeListColumn::DataSettingsChanged(bool allColumns) {
    TCustomqmDBTreeListControl* control = GetDBControl();
    // A null column tells the control that all columns are affected. With the data closed or the
    // control loading nothing is sent.
    if (control && !control->IsLoading() && control->GetDataLink()->GetActive())
        control->ColumnFieldChanged(allColumns ? nullptr : this);
}

std::string TqmDBTreeListColumn::GetDisplayText() const {
    return field_ ? field_->GetDisplayText() : std::string();
}

std::string TqmDBTreeListColumn::GetFieldText(TField* field) const {
    return field ? field->GetText() : std::string();
}

std::string TqmDBTreeListColumn::GetSummaryFooterText() const {
    if (summaryFooterType_ == cstNone) return "";
    // A date field's minimum or maximum is formatted as a date, but its count is a plain number: 5
    // rows must show as 5, not as a day. That is why cstCount always passes ftUnknown.
    const TFieldType type =
        summaryFooterType_ != cstCount && FooterField && IsDateTimeType(FooterField->GetDataType())
            ? FooterField->GetDataType()
            : ftUnknown;
    // A footer without a value stays blank, except for a count, which is formatted even then.
    if (!Footer.HasValue() && summaryFooterType_ != cstCount) return "";
    return FormatSummaryValue(summaryFooterType_, summaryFooterFormat_, type, true, Footer.Value());
}

TVarType TqmDBTreeListColumn::GetValueVarType() const {
    // Without a bound field the column's values are treated as text, as are those of field types
    // not listed below.
    if (!field_) return varString;
    switch (field_->GetDataType()) {
    case ftSmallint:
        return varSmallint;
    // A word field reaches 65535, which does not fit the signed 16-bit varSmallint, so it shares
    // varInteger.
    case ftInteger:
    case ftWord:
    case ftAutoInc:
        return varInteger;
    case ftFloat:
        return varDouble;
    case ftCurrency:
    case ftBCD:
        return varCurrency;
    case ftDate:
    case ftTime:
    case ftDateTime:
        return varDate;
    default:
        return varString;
    }
}

void TqmDBTreeListColumn::SetFieldText(TField* field, const std::string& text) {
    if (!field) return;
    const TFieldType type = field->GetDataType();
    if (!IsDateTimeType(type)) {
        // Empty text clears the field instead of storing an empty string. Blanks count as text
        // here, whereas the date and time branch below trims them first and clears the field.
        if (text.empty())
            field->Clear();
        else
            field->SetText(text);
        return;
    }
    if (Trim(text).empty()) {
        field->Clear();
        return;
    }
    // A typing error raises; it never becomes today's date.
    if (type == ftTime)
        field->SetAsDateTime(StrToTime(text));
    else if (type == ftDate)
        field->SetAsDateTime(TextToDate(text));
    else
        field->SetAsDateTime(StrToDateTime(text));
}

TAlignment TqmDBTreeListColumn::GetDefaultAlignment() const {
    return field_ ? field_->GetAlignment() : taLeftJustify;
}

std::string TqmDBTreeListColumn::GetDefaultCaption() const {
    // Until a field is bound the field name serves as the caption, so the header is not blank
    // while the dataset is closed.
    return field_ ? field_->GetDisplayName() : fieldName_;
}

bool TqmDBTreeListColumn::GetDefaultReadOnly() const {
    return field_ && field_->GetReadOnly();
}

int TqmDBTreeListColumn::GetDefaultWidth() const {
    const TCustomqmDBTreeListControl* control = GetDBControl();
    if (!control) return 64;
    // The inputs of the measurement are collected first and compared with those of the last one;
    // the canvas is used only when something differs.
    TWidthMemo memo;
    memo.Caption = GetCaption();
    if (!memo.Caption.empty()) memo.HeaderFont = FontKey(control->GetHeaderFont());
    TFont* font = nullptr;
    if (field_) {
        // The column's own font counts only when it was assigned; otherwise the cells use the
        // control's font. The cast is needed because GetFont is not const.
        font = GetAssigned().Contains(caFont) ? const_cast<TqmDBTreeListColumn*>(this)->GetFont()
                                              : control->GetFont();
        memo.Font = FontKey(font);
        memo.DisplayWidth = field_->GetDisplayWidth();
    }
    // A remembered width below 0 is not a measurement and is never returned.
    if (widthMemo_.Width >= 0 && memo.SameInputs(widthMemo_)) return widthMemo_.Width;
    int width = 64;
    TCanvas* canvas = MeasureCanvas();
    if (!memo.Caption.empty()) {
        canvas->GetFont()->Assign(control->GetHeaderFont());
        // The caption's width replaces the 64 instead of being raised to it: a 40-pixel caption
        // gives 46.
        width = canvas->TextWidth(memo.Caption) + 6;
    }
    if (font) {
        canvas->GetFont()->Assign(font);
        // The field can only widen the column. With a "0" 7 pixels wide and a display width of 10
        // this is 74, which beats a caption width of 46; a display width of 3 gives 25 and the 46
        // stays.
        width = std::max(width, canvas->TextWidth("0") * memo.DisplayWidth + 4);
    }
    memo.Width = width;
    // The memo is moved from here, so the local width is what gets returned.
    widthMemo_ = std::move(memo);
    return width;
}

void TqmDBTreeListColumn::SetIndex(int index) {
    TCustomqmDBTreeListControl* control = GetDBControl();
    // With default fields on open data the columns follow the dataset's fields, so the field is
    // moved to the target's place before the column itself.
    if (control && control->GetDefaultFields() && control->GetDataLink()->GetActive() && field_) {
        TqmDBTreeListControlDataLink* link = control->GetDataLink();
        TField* target = link->GetMappedField(index);
        // An index without a mapped field falls back to the last one: with 5 mapped fields, index
        // 7 uses the field at 4.
        if (!target && link->GetFieldMapCount() > 0)
            target = link->GetMappedField(link->GetFieldMapCount() - 1);
        if (target) field_->SetIndex(target->GetIndex());
    }
    TqmTreeListColumn::SetIndex(index);
}

void TqmDBTreeListColumn::SetName(const std::string& name) {
    const std::string oldName = GetName();
    // During loading the inherited setter does everything: no summary is renamed and the event is
    // not held back.
    if (GetComponentState().Contains(csLoading)) {
        TqmTreeListColumn::SetName(name);
        return;
    }
    // The handler is copied before the event is emptied. The inherited setter then cannot fire it
    // early, and it runs only after the summaries know the new name.
    const TNotifyEvent notify = OnNameChanged;
    TRestore<TNotifyEvent> quiet(OnNameChanged, nullptr);
    TqmTreeListColumn::SetName(name);
    if (oldName != GetName())
        if (TCustomqmDBTreeListControl* control = GetDBControl())
            control->RenameSummaryColumn(oldName, GetName());
    // The copy is called because OnNameChanged itself stays empty until the guard leaves scope; a
    // rename made inside the handler therefore does not call it again.
    if (notify) notify(this);
}

void TqmDBTreeListColumn::Assign(TPersistent* source) {
    // Grouping is disabled, where the source has it so, before the new field is bound. The setters
    // notify the control, while the summary group name is copied silently; the group index is not
    // copied here.
    AssignColumnKind<TqmTreeListColumn>(this, source, [this](const TqmDBTreeListColumn& other) {
        SetDisableGrouping(other.disableGrouping_);
        SetFieldName(other.fieldName_);
        summaryGroupName_ = other.summaryGroupName_;
    });
}

void TqmDBTreeListColumn::RestoreDefaults() {
    // The two fields below are reset directly, without a change notice or a regroup, and the field
    // name is kept.
    TqmTreeListColumn::RestoreDefaults();
    disableGrouping_ = false;
    summaryGroupName_.clear();
}

// --- Custom drawing -----------------------------------------------------------------------------

bool TqmDBTreeListColumn::HasCustomDrawCell() const {
    // Must cover OnCustomDraw as well as the inherited conditions, since DoCustomDrawCell fires
    // both.
    return TqmTreeListColumn::HasCustomDrawCell() || static_cast<bool>(OnCustomDraw);
}

void TqmDBTreeListColumn::DoCustomDrawCell(TCanvas* canvas, const TRect& rect, TqmTreeListNode* node,
                                           bool selected, bool focused, bool newItemRow, std::string& text,
                                           TColor& color, TFont* font, TAlignment& alignment, bool& done) {
    // The column's own event comes first; the inherited drawing follows with the same text, color,
    // font and alignment unless the event has set done.
    if (OnCustomDraw)
        OnCustomDraw(this, canvas, rect, node, this, text, font, color, selected, focused, done);
    if (!done)
        TqmTreeListColumn::DoCustomDrawCell(canvas, rect, node, selected, focused, newItemRow, text, color,
                                            font, alignment, done);
}

bool TCustomqmDBTreeListControl::IsCustomDrawColumnHeader(int header) const {
    const TqmDBTreeListColumn* column = GetDBColumn(header);
    // A header position without a data-aware column gives null and leaves the answer to the
    // inherited check.
    return TCustomqmTreeListControl::IsCustomDrawColumnHeader(header) ||
           (column && column->OnCustomDrawHeader);
}

void TCustomqmDBTreeListControl::DoCustomDrawColumnHeader(int header, TCanvas* canvas, const TRect& rect,
                                                          std::string& text, TColor& color, TFont* font,
                                                          TAlignment& alignment,
                                                          TqmTreeListColumnSort& sorted, bool& done) {
    TqmDBTreeListColumn* column = GetDBColumn(header);
    if (column && column->OnCustomDrawHeader) column->OnCustomDrawHeader(column, canvas, rect, column, done);
    if (!done)
        TCustomqmTreeListControl::DoCustomDrawColumnHeader(header, canvas, rect, text, color, font, alignment,
                                                           sorted, done);
}

bool TCustomqmDBTreeListControl::IsCustomDrawFooter(int footerIndex) const {
    if (TCustomqmTreeListControl::IsCustomDrawFooter(footerIndex)) return true;
    // The columns' OnDrawSummaryFooter belongs only to the footer with index -1; for the others
    // the inherited answer stands.
    if (footerIndex != -1) return false;
    // One column with a handler is enough to make the whole footer custom drawn;
    // DoCustomDrawFooter then looks up the handler for each header.
    for (int i = 0; i < GetColumnCount(); ++i)
        if (const TqmDBTreeListColumn* column = GetDBColumn(i); column && column->OnDrawSummaryFooter)
            return true;
    return false;
}

void TCustomqmDBTreeListControl::DoCustomDrawFooter(TCanvas* canvas, const TRect& rect, TqmTreeListNode* node,
                                                    int header, int footerIndex, std::string& text,
                                                    TColor& color, TFont* font, TAlignment& alignment,
                                                    bool& done) {
    // For every other footer index the column stays null, so only the inherited drawing runs.
    TqmDBTreeListColumn* column = footerIndex == -1 ? GetDBColumn(header) : nullptr;
    if (column && column->OnDrawSummaryFooter)
        column->OnDrawSummaryFooter(column, canvas, rect, text, alignment, font, color, done);
    if (!done)
        TCustomqmTreeListControl::DoCustomDrawFooter(canvas, rect, node, header, footerIndex, text, color,
                                                     font, alignment, done);
}

// --- Mask column ------------------------------------------------------------------------------

std::string TqmDBTreeListMaskColumn::GetEditMask() const {
    // The flag, not the text, decides: a mask deliberately set to empty still overrides the
    // field's mask.
    if (maskAssigned_) return editMask_;
    return GetField() ? GetField()->GetEditMask() : std::string();
}

void TqmDBTreeListMaskColumn::SetEditMask(const std::string& value) {
    // Compared with the mask in effect, so setting the field's own mask on an unassigned column
    // changes nothing and the column goes on following its field.
    if (GetEditMask() == value) return;
    editMask_ = value;
    maskAssigned_ = true;
}

bool TqmDBTreeListMaskColumn::IsEditMaskStored() const {
    // An assigned mask equal to the field's need not be stored, because the column would take it
    // from the field anyway.
    return maskAssigned_ && (!GetField() || GetField()->GetEditMask() != editMask_);
}

void TqmDBTreeListMaskColumn::RestoreDefaults() {
    TqmDBTreeListColumn::RestoreDefaults();
    editMask_ = GetField() ? GetField()->GetEditMask() : std::string();
    // With the flag cleared, GetEditMask reads the field again and the text kept in editMask_ no
    // longer counts.
    maskAssigned_ = false;
}

// The source's mask in effect is copied, not its flag: a mask it merely takes from its field
// becomes an assigned one here if it differs from this column's current mask.
void TqmDBTreeListMaskColumn::Assign(TPersistent* source) {
    AssignColumnKind<TqmDBTreeListColumn>(
        this, source, [this](const TqmDBTreeListMaskColumn& other) { SetEditMask(other.GetEditMask()); });
}

TComponentClass TqmDBTreeListMaskColumn::GetEditorClass() const {
    return TComponentClass::Of<TqmInplaceDBTreeListMaskEdit>();
}

std::string TqmInplaceDBTreeListMaskEdit::GetEditMask() {
    // The editor's own mask is the fallback when the container is not a data-aware control, the
    // focused column is of another class, or its mask is empty.
    const std::string inherited = TqmInplaceMaskEdit::GetEditMask();
    auto* control = dynamic_cast<TCustomqmDBTreeListControl*>(GetContainer());
    if (!control) return inherited;
    auto* column =
        dynamic_cast<TqmDBTreeListMaskColumn*>(control->GetColumn(control->GetFocusedAbsoluteIndex()));
    return column && !column->GetEditMask().empty() ? column->GetEditMask() : inherited;
}

// --- Default column classes -------------------------------------------------------------------

TqmDefaultColumnClasses::TqmDefaultColumnClasses(TComponentClass plain) : plain_(plain) {
    Reset();
}

void TqmDefaultColumnClasses::Reset() {
    // Priority 0 is the starting point each chooser has to beat. ftUnknown starts without a class,
    // so a chooser can tell that nothing was picked for it.
    for (int type = 0; type < EntryCount; ++type)
        entries_[type] = {type == ftUnknown ? TComponentClass() : plain_, 0};
    lookup_ = {plain_, 0};
}

void TqmDefaultColumnClasses::Register(const TqmColumnClassChooser& chooser) {
    auto offer = [&](TFieldType type, TFieldKind kind, TqmColumnClassEntry& stored) {
        // The chooser works on a copy, which is kept only when it raised the priority. From 0, an
        // offer of 10 is stored; a later 10 is dropped and an 11 wins. Changing the class alone
        // has no effect.
        TqmColumnClassEntry copy = stored;
        chooser(type, kind, copy);
        if (copy.Priority > stored.Priority) stored = copy;
    };
    for (int type = 0; type < EntryCount; ++type)
        offer(static_cast<TFieldType>(type), fkData, entries_[type]);
    // Lookup fields share a single entry whatever their data type, so the chooser is asked once,
    // with ftUnknown.
    offer(ftUnknown, fkLookup, lookup_);
}

TComponentClass TqmDefaultColumnClasses::ClassForField(const TField* field) const {
    if (!field) return plain_;
    // The field kind is tested before the type: a lookup field never reaches the table by type,
    // and kinds other than lookup and data get the plain column.
    if (field->GetFieldKind() == fkLookup) return lookup_.Class ? lookup_.Class : plain_;
    if (field->GetFieldKind() != fkData) return plain_;
    const int type = field->GetDataType();
    // ftUnknown holds no class until a chooser fills it: the plain column then.
    if (type < EntryCount && entries_[type].Class) return entries_[type].Class;
    return plain_;
}

TqmDefaultColumnClasses& TreeListColumnClasses() {
    // Created on the first call, so static initialisers elsewhere can register choosers whatever
    // order they run in.
    static TqmDefaultColumnClasses table(TComponentClass::Of<TqmDBTreeListColumn>());
    return table;
}

void DefaultColumnClassByField(const TqmColumnClassChooser& chooser) {
    TreeListColumnClasses().Register(chooser);
}

void ResetDefaultColumnClasses() {
    // The table keeps the classes chosen, not the choosers, so after a reset they must be
    // registered again to take effect.
    TreeListColumnClasses().Reset();
}
