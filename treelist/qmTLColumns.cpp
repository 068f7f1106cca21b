/*
 * Implements the columns of a tree list. Several values are either the column's own, flagged in
 * assigned_, or a fallback taken from a virtual default or from the control. Setters in this code
 * limit the value, store it and call Changed, which passes the news to the attached control and
 * does nothing while there is none. The control keeps the column list and the sorted list, so
 * index, sort order and header position are worked out by asking it. Streaming attaches the column
 * in ReadState before its data is read, and sorting and reordering take a simpler path while
 * loading. The mask column adds an edit mask that its in-place editor fetches from the focused
 * column.
 */
#include "treelist/qmTLColumns.h"

#include "platform/classes/Filer.h"
#include "platform/classes/Properties.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Gdi.h"
#include "platform/graphics/GraphicsObjects.h"
#include "platform/rtl/Restore.h"
#include "treelist/InplaceTextEdit.h"
#include "treelist/qmTLControl.h"

#include <algorithm>

namespace {

// Alignment, Caption, Color, Font, ReadOnly and Width are stored only while they hold an own
// value; the class library writes every published property, so the own-value test sits in the
// getter the layout storage reads through. ReadOnly's getter also answers its control's read-only
// state, so the property reads the own or default value alone and has a stored test instead.
const TPublished<TqmTreeListColumn> columnProperties{
    {"Alignment", &TqmTreeListColumn::GetAlignment, &TqmTreeListColumn::SetAlignment},
    {"Caption", &TqmTreeListColumn::GetCaption, &TqmTreeListColumn::SetCaption},
    {"Color", &TqmTreeListColumn::GetColor, &TqmTreeListColumn::SetColor},
    {"DisableCaption", &TqmTreeListColumn::GetDisableCaption, &TqmTreeListColumn::SetDisableCaption},
    {"DisableCustomizing", &TqmTreeListColumn::GetDisableCustomizing,
     &TqmTreeListColumn::SetDisableCustomizing},
    {"DisableDragging", &TqmTreeListColumn::GetDisableDragging, &TqmTreeListColumn::SetDisableDragging},
    {"DisableEditor", &TqmTreeListColumn::GetDisableEditor, &TqmTreeListColumn::SetDisableEditor},
    {"Font", &TqmTreeListColumn::GetFont, &TqmTreeListColumn::SetFont},
    {"HeaderAlignment", &TqmTreeListColumn::GetHeaderAlignment, &TqmTreeListColumn::SetHeaderAlignment},
    {"HeaderGlyph", &TqmTreeListColumn::GetHeaderGlyph, &TqmTreeListColumn::SetHeaderGlyph},
    {"MinWidth", &TqmTreeListColumn::GetMinWidth, &TqmTreeListColumn::SetMinWidth},
    {"ReadOnly", &TqmTreeListColumn::GetOwnReadOnly, &TqmTreeListColumn::SetReadOnly,
     &TqmTreeListColumn::IsReadOnlyStored},
    {"Sizing", &TqmTreeListColumn::GetSizing, &TqmTreeListColumn::SetSizing},
    {"Sorted", &TqmTreeListColumn::GetSorted, &TqmTreeListColumn::SetSorted},
    {"TabStop", &TqmTreeListColumn::GetTabStop, &TqmTreeListColumn::SetTabStop},
    {"Visible", &TqmTreeListColumn::GetVisible, &TqmTreeListColumn::SetVisible},
    {"Width", &TqmTreeListColumn::GetWidth, &TqmTreeListColumn::SetWidth},
    {"BandIndex", &TqmTreeListColumn::GetBandIndex, &TqmTreeListColumn::SetBandIndex},
    {"RowIndex", &TqmTreeListColumn::GetRowIndex, &TqmTreeListColumn::SetRowIndex},
    {"ColIndex", &TqmTreeListColumn::GetColIndex, &TqmTreeListColumn::SetColIndex},
    {"HeaderMaxLineCount", &TqmTreeListColumn::GetHeaderMaxLineCount,
     &TqmTreeListColumn::SetHeaderMaxLineCount},
};

// Lists only what the mask column adds; the inherited properties are in the table above.
const TPublished<TqmTreeListMaskColumn> maskColumnProperties{
    {"EditMask", &TqmTreeListMaskColumn::GetEditMask, &TqmTreeListMaskColumn::SetEditMask},
};

// The initializer runs during static initialization, so both classes are registered without any
// explicit call. The bool exists only to give the call a place to run.
const bool columnClassesRegistered = [] {
    RegisterClasses<TqmTreeListColumn, TqmTreeListMaskColumn>();
    return true;
}();

} // namespace

TqmTreeListColumn::TqmTreeListColumn(TComponent* owner) : TComponent(owner) {}

// The control holds plain pointers to its columns, so a column that dies while attached has to be
// taken out of the control first.
TqmTreeListColumn::~TqmTreeListColumn() {
    if (treeList_) treeList_->ReleaseColumn(this);
}

TComponent* TqmTreeListColumn::GetParentComponent() const {
    return treeList_;
}

void TqmTreeListColumn::SetParentComponent(TComponent* parent) {
    // During loading ReadState has the task of attaching the column, so this call must not attach
    // it a second time.
    if (GetComponentState().Contains(csLoading)) return;
    SetTreeList(dynamic_cast<TCustomqmTreeListControl*>(parent));
}

void TqmTreeListColumn::ReadState(TReader* reader) {
    // Attaching comes before the inherited reading, so that setters run by that reading already
    // find the control and can limit band and row against it.
    if (auto* control = dynamic_cast<TCustomqmTreeListControl*>(reader->GetParent())) SetTreeList(control);
    TComponent::ReadState(reader);
}

// Copies another column's settings through the setters, so limits and change reports apply as for
// any other caller. A source that is not a column goes to the base class.
void TqmTreeListColumn::Assign(TPersistent* source) {
    auto* other = dynamic_cast<TqmTreeListColumn*>(source);
    if (!other) {
        TComponent::Assign(source);
        return;
    }
    TqmTreeListUpdate update(treeList_);
    // Clears assigned_ first, so a value the source does not own falls back to the default here
    // too, instead of keeping what this column had before. Only the source's own values are then
    // copied below.
    RestoreDefaults();
    if (other->assigned_.Contains(caAlignment)) SetAlignment(other->alignment_);
    if (other->assigned_.Contains(caCaption)) SetCaption(other->caption_);
    if (other->assigned_.Contains(caReadOnly)) SetReadOnly(other->readOnly_);
    if (other->assigned_.Contains(caWidth)) SetWidth(other->width_);
    if (other->assigned_.Contains(caColor)) SetColor(other->color_);
    if (other->assigned_.Contains(caFont)) SetFont(other->font_.get());
    SetDisableCaption(other->disableCaption_);
    SetDisableCustomizing(other->disableCustomizing_);
    SetDisableEditor(other->disableEditor_);
    SetHeaderAlignment(other->headerAlignment_);
    if (other->headerGlyph_) SetHeaderGlyph(other->headerGlyph_.get());
    SetMinWidth(other->minWidth_);
    SetSizing(other->sizing_);
    SetSorted(other->sorted_);
    SetVisible(other->visible_);
    SetTabStop(other->tabStop_);
    SetBandIndex(other->bandIndex_);
    SetRowIndex(other->GetRowIndex());
    SetColIndex(other->GetColIndex());
    SetHeaderMaxLineCount(other->headerMaxLineCount_);
}

void TqmTreeListColumn::SetName(const std::string& name) {
    // The base class renames first, so the handler already sees the new name.
    TComponent::SetName(name);
    if (OnNameChanged) OnNameChanged(this);
}

// This class never writes treeList_ itself: the control does it as a friend, while releasing or
// appending the column. Passing null only detaches.
void TqmTreeListColumn::SetTreeList(TCustomqmTreeListControl* control) {
    if (control == treeList_) return;
    if (treeList_) treeList_->ReleaseColumn(this);
    if (control) control->AppendColumn(this);
}

void TqmTreeListColumn::DefineProperties(TFiler* filer) {
    TComponent::DefineProperties(filer);
    // An order among sorted columns means something only when at least two take part, so a single
    // sorted column writes no order.
    const bool multiSorted =
        treeList_ && treeList_->IsMultiSort() && treeList_->GetSortedColumnCount() > 1 && sorted_ != csNone;
    // Reading only parks the number in storedSortedOrder_; it does not move the column within the
    // control's sorted list.
    filer->DefineProperty(
        "SortedOrder", [this](TReader* reader) { storedSortedOrder_ = reader->ReadInteger(); },
        [this](TWriter* writer) { writer->WriteInteger(GetSortedOrder()); }, multiSorted);
    // Writes the row as stored, not the limited one GetRowIndex answers, so a row beyond the
    // present header rows survives saving. Row 0 is the initial value and is left out.
    filer->DefineProperty(
        "StoredRowIndex", [this](TReader* reader) { storedRowIndex_ = reader->ReadInteger(); },
        [this](TWriter* writer) { writer->WriteInteger(storedRowIndex_); }, storedRowIndex_ != 0);
}

bool TqmTreeListColumn::IsLoading() const {
    return GetComponentState().Contains(csLoading) || (treeList_ && treeList_->IsLoading());
}

void TqmTreeListColumn::Changed(bool allColumns) {
    // A null column tells the control that the change concerns all columns, not just this one.
    if (treeList_) treeList_->ColumnChanged(allColumns ? nullptr : this);
}

void TqmTreeListColumn::SetLayoutFlag(bool& field, bool value) {
    if (field == value) return;
    field = value;
    Changed(true);
}

void TqmTreeListColumn::SetOwnFlag(bool& field, bool value) {
    if (field == value) return;
    field = value;
    Changed(false);
}

TAlignment TqmTreeListColumn::GetAlignment() const {
    return assigned_.Contains(caAlignment) ? alignment_ : GetDefaultAlignment();
}

void TqmTreeListColumn::SetAlignment(TAlignment value) {
    // An equal value is skipped only if it is already the column's own. Setting taLeftJustify on a
    // fresh column changes no field but still marks it as own, so a different default in a derived
    // class no longer applies.
    if (assigned_.Contains(caAlignment) && alignment_ == value) return;
    alignment_ = value;
    assigned_ += caAlignment;
    Changed(false);
}

std::string TqmTreeListColumn::GetCaption() const {
    return assigned_.Contains(caCaption) ? caption_ : GetDefaultCaption();
}

void TqmTreeListColumn::SetCaption(const std::string& value) {
    if (assigned_.Contains(caCaption) && caption_ == value) return;
    caption_ = value;
    assigned_ += caCaption;
    Changed(false);
}

// Without an own color the column follows the control's present color, and clWindow when it is
// detached.
TColor TqmTreeListColumn::GetColor() const {
    if (assigned_.Contains(caColor)) return color_;
    return treeList_ ? treeList_->GetColor() : clWindow;
}

void TqmTreeListColumn::SetColor(TColor value) {
    if (assigned_.Contains(caColor) && color_ == value) return;
    color_ = value;
    assigned_ += caColor;
    Changed(false);
}

bool TqmTreeListColumn::GetReadOnly() const {
    // The control can only add the restriction: an own value of false does not make a column
    // writable in a read-only control.
    return GetOwnReadOnly() || (treeList_ && treeList_->GetReadOnly());
}

bool TqmTreeListColumn::GetOwnReadOnly() const {
    return assigned_.Contains(caReadOnly) ? readOnly_ : GetDefaultReadOnly();
}

bool TqmTreeListColumn::IsReadOnlyStored() const {
    // With a default of false, an own true is stored and an own false is not. In a class whose
    // default is true it is the other way round.
    return assigned_.Contains(caReadOnly) && readOnly_ != GetDefaultReadOnly();
}

void TqmTreeListColumn::SetReadOnly(bool value) {
    if (assigned_.Contains(caReadOnly) && readOnly_ == value) return;
    readOnly_ = value;
    assigned_ += caReadOnly;
    Changed(false);
}

int TqmTreeListColumn::GetWidth() const {
    // An own width needs no limit here because SetWidth applied it on the way in; the default has
    // not passed through there.
    return assigned_.Contains(caWidth) ? width_ : std::max(GetDefaultWidth(), minWidth_);
}

void TqmTreeListColumn::SetWidth(int value) {
    value = std::max(value, minWidth_);
    // A width equal to the default stays unassigned, so a changed default still reaches it.
    if (assigned_.Contains(caWidth) || value != GetDefaultWidth()) {
        width_ = value;
        assigned_ += caWidth;
    }
    Changed(false);
}

void TqmTreeListColumn::SetMinWidth(int value) {
    minWidth_ = std::max(value, 0);
    // Runs the present width through SetWidth to apply the new minimum. With the default of 100, a
    // minimum of 150 makes 150 the column's own width, and lowering the minimum later does not
    // bring 100 back. A minimum of 50 leaves the width unassigned.
    SetWidth(GetWidth());
}

// Creates the font on first use. While it is not the column's own, each call copies the control's
// font again, so a pointer kept from an earlier call can show outdated settings.
TFont* TqmTreeListColumn::GetFont() {
    if (!font_) {
        font_ = std::make_unique<TFont>();
        font_->OnChange = [this](TObject*) { OwnFontChanged(); };
    }
    if (!assigned_.Contains(caFont)) TakeControlFont();
    return font_.get();
}

void TqmTreeListColumn::SetFont(TFont* value) {
    TFont* font = GetFont();
    {
        // Silences the handler during the copy, so the change is reported once, by the call after
        // this block, when the handler is back in place.
        TRestore<TNotifyEvent> quiet(font->OnChange, nullptr);
        font->Assign(value);
    }
    OwnFontChanged();
}

void TqmTreeListColumn::TakeControlFont() {
    if (!treeList_ || !font_) return;
    // With the handler active, copying the control's font would run OwnFontChanged and wrongly
    // mark the font as the column's own.
    TRestore<TNotifyEvent> quiet(font_->OnChange, nullptr);
    font_->Assign(treeList_->GetFont());
}

// Its cells draw in it and the rows take its height.
void TqmTreeListColumn::OwnFontChanged() {
    assigned_ += caFont;
    Changed(true);
}

void TqmTreeListColumn::SetHeaderAlignment(TAlignment value) {
    if (headerAlignment_ == value) return;
    headerAlignment_ = value;
    Changed(true);
}

// Merely asking for the glyph creates an empty bitmap, after which HasHeaderGlyph answers true.
// Test with HasHeaderGlyph when nothing should be created.
TBitmap* TqmTreeListColumn::GetHeaderGlyph() {
    if (!headerGlyph_) headerGlyph_ = std::make_unique<TBitmap>();
    return headerGlyph_.get();
}

void TqmTreeListColumn::SetHeaderGlyph(TBitmap* value) {
    if (value)
        GetHeaderGlyph()->Assign(value);
    else
        headerGlyph_.reset();
    Changed(true);
}

void TqmTreeListColumn::SetSizing(bool value) {
    SetOwnFlag(sizing_, value);
}

void TqmTreeListColumn::SetVisible(bool value) {
    SetOwnFlag(visible_, value);
}

void TqmTreeListColumn::SetHeaderMaxLineCount(int value) {
    value = std::max(value, 0);
    if (headerMaxLineCount_ == value) return;
    headerMaxLineCount_ = value;
    Changed(true);
}

int TqmTreeListColumn::GetSortedOrder() const {
    return treeList_ ? treeList_->IndexOfSortedColumn(this) : -1;
}

// Takes one of three paths. Detached or loading, it only records the direction. Turning sorting on
// lets the control prepare its sorted list before the direction changes and react afterwards.
// Turning it off removes the column from that list.
void TqmTreeListColumn::SetSorted(TqmTreeListColumnSort value) {
    if (sorted_ == value) return;
    if (!treeList_ || IsLoading()) {
        sorted_ = value;
        Changed(false);
    } else if (value != csNone) {
        TqmTreeListUpdate update(treeList_);
        treeList_->PrepareColumnSort(this);
        sorted_ = value;
        treeList_->SortedColumnChanged(this);
    } else {
        // The sorting bracket has to be closed on every path, so an exception ends it before being
        // passed on.
        treeList_->BeginSorting();
        try {
            sorted_ = value;
            std::erase(treeList_->sortedColumns_, this);
            Changed(false);
        } catch (...) {
            treeList_->EndSorting();
            throw;
        }
        treeList_->EndSorting();
    }
}

void TqmTreeListColumn::SetBandIndex(int value) {
    value = std::max(value, -1);
    // With three bands a value of 7 becomes 2; with no bands the result is -1, which means none. A
    // detached column has no upper limit.
    if (treeList_) value = std::min(value, treeList_->GetBands()->GetCount() - 1);
    if (bandIndex_ == value) return;
    bandIndex_ = value;
    Changed(false);
}

int TqmTreeListColumn::GetRowIndex() const {
    // The limit is applied on reading, so storedRowIndex_ keeps its value when the control shows
    // fewer header rows and takes effect again when rows are added.
    return treeList_ ? std::min(storedRowIndex_, treeList_->GetHeaderPanelRowCount() - 1) : ownRowIndex_;
}

void TqmTreeListColumn::SetRowIndex(int value) {
    value = std::max(value, 0);
    if (treeList_) value = std::min(value, treeList_->GetHeaderPanelRowCount() - 1);
    // Compares with the limited row. With a stored row of 2 and one header row, setting 0 changes
    // nothing and the stored 2 remains.
    if (value == GetRowIndex()) return;
    ownRowIndex_ = value;
    storedRowIndex_ = value;
    Changed(false);
}

int TqmTreeListColumn::GetColIndex() const {
    if (!treeList_) return -1;
    const auto row = treeList_->RowColumns(bandIndex_, GetRowIndex());
    const auto found = std::find(row.begin(), row.end(), this);
    // A column missing from its row's list answers 0, the same as the first one; only a detached
    // column answers -1.
    return found == row.end() ? 0 : static_cast<int>(found - row.begin());
}

void TqmTreeListColumn::SetColIndex(int value) {
    // A stored layout's order is the order of its columns.
    if (!treeList_ || IsLoading() || value == GetColIndex() || bandIndex_ == -1) return;
    const auto row = treeList_->RowColumns(bandIndex_, GetRowIndex());
    if (row.empty()) return;
    value = std::clamp(value, 0, static_cast<int>(row.size()) - 1);
    const int target = row[value]->GetIndex();
    SetIndex(static_cast<int>(row.size()) == value + 1 ? target + 1 : target);
}

int TqmTreeListColumn::GetIndex() const {
    return treeList_ ? treeList_->IndexOfColumn(this) : -1;
}

// The index is the final position. Moving A from 0 to 2 in A, B, C, D first removes it, leaving B,
// C, D, and then inserts it at 2, giving B, C, A, D.
void TqmTreeListColumn::SetIndex(int index) {
    if (!treeList_) return;
    auto& columns = treeList_->columns_;
    index = std::clamp(index, 0, static_cast<int>(columns.size()) - 1);
    const int current = GetIndex();
    if (index == current) return;
    // The values move while the column list still has its old order, which both indexes refer to.
    treeList_->MoveColumnValues(current, index);
    columns.erase(columns.begin() + current);
    columns.insert(columns.begin() + index, this);
    Changed(true);
}

void TqmTreeListColumn::DoCustomDrawCell(TCanvas* canvas, const TRect& rect, TqmTreeListNode* node,
                                         bool selected, bool focused, bool newItemRow, std::string& text,
                                         TColor& color, TFont* font, TAlignment& alignment, bool& done) {
    // The column is passed twice, as sender and as the column being drawn. Without a handler the
    // by-reference arguments, done among them, stay as the caller set them.
    if (OnCustomDrawCell)
        OnCustomDrawCell(this, canvas, rect, node, this, selected, focused, newItemRow, text, color, font,
                         alignment, done);
}

TComponentClass TqmTreeListColumn::GetEditorClass() const {
    return TComponentClass::Of<TqmInplaceTextEdit>();
}

int TqmTreeListColumn::GetTextWidth(TCanvas* canvas, const std::string& text) const {
    return canvas->TextWidth(text);
}

// Writes the fields directly rather than through the setters, which would mark values as own again
// and report each one; a single report for all columns follows at the end.
void TqmTreeListColumn::RestoreDefaults() {
    assigned_ = {};
    // Refreshes a font that already exists, so it no longer shows the settings the column had as
    // its own.
    TakeControlFont();
    width_ = GetDefaultWidth();
    disableEditor_ = disableCaption_ = disableCustomizing_ = false;
    headerAlignment_ = taLeftJustify;
    minWidth_ = 20;
    sizing_ = true;
    sorted_ = csNone;
    tabStop_ = true;
    Changed(true);
}

// The rectangle shrinks as lines are drawn, so the side lines do not cover the corners again. With
// both sides, (0, 0, 100, 20) ends as (1, 1, 99, 19); without them as (0, 1, 100, 19).
void TqmTreeListColumn::DrawCellBorders(HDC dc, TRect& rect, HBRUSH brush, bool left, bool right) {
    FillRect(dc, TRect{rect.Left, rect.Top, rect.Right, rect.Top + 1}, brush);
    FillRect(dc, TRect{rect.Left, rect.Bottom - 1, rect.Right, rect.Bottom}, brush);
    ++rect.Top;
    --rect.Bottom;
    if (left) {
        FillRect(dc, TRect{rect.Left, rect.Top, rect.Left + 1, rect.Bottom}, brush);
        ++rect.Left;
    }
    if (right) {
        FillRect(dc, TRect{rect.Right - 1, rect.Top, rect.Right, rect.Bottom}, brush);
        --rect.Right;
    }
}

void TqmTreeListMaskColumn::Assign(TPersistent* source) {
    if (auto* other = dynamic_cast<TqmTreeListMaskColumn*>(source)) {
        TqmTreeListUpdate update(GetTreeList());
        TqmTreeListColumn::Assign(source);
        // The mask must be copied after the inherited Assign, which calls the virtual
        // RestoreDefaults and so clears editMask_. For the same reason, assigning from a plain
        // column leaves the mask empty.
        editMask_ = other->editMask_;
        return;
    }
    TqmTreeListColumn::Assign(source);
}

void TqmTreeListMaskColumn::RestoreDefaults() {
    TqmTreeListColumn::RestoreDefaults();
    editMask_.clear();
}

TComponentClass TqmTreeListMaskColumn::GetEditorClass() const {
    return TComponentClass::Of<TqmInplaceTreeListMaskEdit>();
}

// Starts from the editor's inherited mask and replaces it only if the editor sits in a tree list
// whose focused column is a mask column with a non-empty mask. The column is looked up on each
// call, so one editor can serve several columns.
std::string TqmInplaceTreeListMaskEdit::GetEditMask() {
    std::string mask = TqmInplaceMaskEdit::GetEditMask();
    if (auto* control = dynamic_cast<TCustomqmTreeListControl*>(GetContainer())) {
        const auto* column =
            dynamic_cast<TqmTreeListMaskColumn*>(control->GetColumn(control->GetFocusedAbsoluteIndex()));
        if (column && !column->GetEditMask().empty()) mask = column->GetEditMask();
    }
    return mask;
}
