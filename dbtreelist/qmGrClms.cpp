// The grid's column kinds: the check column's display texts and the grid's chooser of default
// column classes, registered with the grid's table when the module starts.
#include "dbtreelist/qmGrClms.h"

namespace {

// Registers the grid's column classes and its class chooser during static initialization; the
// constant exists only to make the lambda run once. The chooser then maps a field's type and kind
// to a column class. The check column keeps three optional texts, which its setters change through
// SetDisplay and ValueToDisplayText reads by the value's state.
const bool gridColumnClassesRegistered = [] {
    RegisterClasses<TqmDBGridButtonColumn, TqmDBGridDateColumn, TqmDBGridCheckColumn, TqmDBGridImageColumn,
                    TqmDBGridSpinColumn, TqmDBGridLookupColumn, TqmDBGridPickColumn, TqmDBGridCalcColumn,
                    TqmDBGridBlobColumn, TqmDBGridHyperLinkColumn, TqmDBGridTimeColumn,
                    TqmDBGridCurrencyColumn, TqmDBGridMemoColumn, TqmDBGridGraphicColumn>();
    DefaultGridColumnClassByField(ChooseGridColumnClass);
    return true;
}();

} // namespace

// A kind without a case leaves entry.Class as the caller passed it, though the priority is still
// set.
void ChooseGridColumnClass(TFieldType type, TFieldKind kind, TqmColumnClassEntry& entry) {
    entry.Priority = 1;
    switch (ColumnKindOf(type, kind)) {
    case ckLookup:
        entry.Class = TComponentClass::Of<TqmDBGridLookupColumn>();
        break;
    case ckCheck:
        entry.Class = TComponentClass::Of<TqmDBGridCheckColumn>();
        break;
    case ckCurrency:
        entry.Class = TComponentClass::Of<TqmDBGridCurrencyColumn>();
        break;
    case ckDate:
        entry.Class = TComponentClass::Of<TqmDBGridDateColumn>();
        break;
    case ckTime:
        entry.Class = TComponentClass::Of<TqmDBGridTimeColumn>();
        break;
    case ckBlob:
        entry.Class = TComponentClass::Of<TqmDBGridBlobColumn>();
        break;
    case ckMemo:
        entry.Class = TComponentClass::Of<TqmDBGridMemoColumn>();
        break;
    case ckGraphic:
        entry.Class = TComponentClass::Of<TqmDBGridGraphicColumn>();
        break;
    case ckMask:
        entry.Class = TComponentClass::Of<TqmDBGridMaskColumn>();
        break;
    }
}

void TqmDBGridCheckColumn::SetDisplay(std::string& field, const std::string& value) {
    // Setting the same text again triggers no change notice.
    if (value == field) return;
    field = value;
    Changed(true);
}

// An empty text means "not set": with "Yes" as the checked text, a checked value shows "Yes", and
// with none it shows the value itself. Any state other than checked or unchecked uses the null
// text.
std::string TqmDBGridCheckColumn::ValueToDisplayText(const std::string& value) const {
    const std::string& shown = GetStateByText(value) == cbsChecked     ? displayChecked_
                               : GetStateByText(value) == cbsUnchecked ? displayUnChecked_
                                                                       : displayNull_;
    return shown.empty() ? value : shown;
}

void TqmDBGridCheckColumn::Assign(TPersistent* source) {
    AssignColumnKind<TqmDBTreeListCheckColumn>(this, source, [this](const TqmDBGridCheckColumn& other) {
        // Going through the setters reports a change for each text that differs.
        SetDisplayChecked(other.displayChecked_);
        SetDisplayUnChecked(other.displayUnChecked_);
        SetDisplayNull(other.displayNull_);
    });
}

void TqmDBGridCheckColumn::RestoreDefaults() {
    TqmDBTreeListCheckColumn::RestoreDefaults();
    // Cleared directly, without SetDisplay, so these lines raise no change notice of their own.
    displayChecked_.clear();
    displayUnChecked_.clear();
    displayNull_.clear();
}
