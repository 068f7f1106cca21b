// The roster type dialog. The end date and time are one value to the user: clearing either clears the
// other, setting either fills the other from what its spin edit holds, so a type never keeps half an end.
#include "app/ui/M_RosterTypeEdit.h"

#include "app/data/D_Roster.h"
#include "app/ui/EditDialog.h"
#include "app/ui/HelpTopics.h"
#include "controls/ADBLookupComboBox.h"
#include "controls/DBDateTimeSpin.h"
#include "odbc/ODBCComponents.h"
#include "platform/db/DataSource.h"
#include "platform/db/Fields.h"
#include "platform/dbctrls/DBCtrls.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Strings.h"
#include "platform/stdctrls/StdCtrls.h"

#include <memory>

namespace {

// Lays out a data-bound form for one roster type row and keeps dependent controls in step while
// the user edits. AssignRoster connects the controls to the data module, and from then on row
// changes arrive through dsc and user changes through the controls' own events; both lead to
// enabling or to writing a partner field. Nothing is saved until btnOkClick applies the module's
// updates. ShowRosterTypeEdit ties this together: build, assign, show, and cancel the updates
// unless the result is mrOk.
constexpr int controlLeft = 128;
constexpr int controlWidth = 244;

} // namespace

TMRosterTypeEdit::TMRosterTypeEdit(TComponent* owner) : TForm(owner) {
    SetName("MRosterTypeEdit");
    SetCaption("Roster Type");
    SetBorderStyle(bsSizeable);
    SetBorderIcons({biSystemMenu});
    SetPosition(poScreenCenter);
    // 128 + 244 + 8 gives a client width of 380, with a margin of 8 at the right.
    SetClientWidth(controlLeft + controlWidth + 8);
    SetClientHeight(242);
    dsc = new TDataSource(this);
    dsc->SetName("dsc");

    const TAnchors stretch = {akLeft, akTop, akRight};
    dbeName = PlaceControl<TDBEdit>(this, "dbeName", controlLeft, 8, controlWidth, 21, stretch);
    PlaceLabel(this, "lblName", "&Name", 8, dbeName);
    dbeDescription =
        PlaceControl<TDBEdit>(this, "dbeDescription", controlLeft, 36, controlWidth, 21, stretch);
    PlaceLabel(this, "lblDescription", "&Description", 36, dbeDescription);
    lcmBusinessUnit =
        PlaceControl<TADBLookupComboBox>(this, "lcmBusinessUnit", controlLeft, 64, controlWidth, 21, stretch);
    lcmBusinessUnit->SetStyle(csDropDownList);
    PlaceLabel(this, "lblBusinessUnit", "&Workgroup", 64, lcmBusinessUnit);
    dbcConstrainResources =
        PlaceControl<TDBCheckBox>(this, "dbcConstrainResources", controlLeft, 92, controlWidth, 17, stretch);
    dbcConstrainResources->SetCaption("Constrain Resources by Workgroup");

    // Two halves of 120 leave a gap of 4: the date runs from 128 to 248 and the time from 252 to
    // 372. FormResize repeats this sum for other widths.
    const int half = controlWidth / 2 - 2;
    // The spin edits get no stretch anchors, as two on one line cannot both stretch; FormResize
    // places the date and time pairs instead.
    auto spin = [this](const char* name, int left, int top, int width, TDTFormat format, TDateTime value) {
        auto* made = PlaceControl<TDBDateTimeSpin>(this, name, left, top, width, 21);
        made->SetDTFormat(format);
        made->SetDateTime(value);
        return made;
    };
    const TDateTime today = Date();
    // A time is a fraction of a day, so a third is 8:00. The limit hours below use 0.25 for 6:00
    // and 0.75 for 18:00.
    const TDateTime eight = 1.0 / 3;
    dtsDateBegin = spin("dtsDateBegin", controlLeft, 116, half, dtfShortDate, today);
    dtsTimeBegin = spin("dtsTimeBegin", controlLeft + controlWidth - half, 116, half, dtfShortTime, eight);
    PlaceLabel(this, "lblFrom", "&From", 116, dtsDateBegin);
    // The end starts a week after today. The change handlers are attached further down, so setting
    // these starting values does not run them.
    dtsDateEnd = spin("dtsDateEnd", controlLeft, 144, half, dtfShortDate, today + 7);
    dtsTimeEnd = spin("dtsTimeEnd", controlLeft + controlWidth - half, 144, half, dtfShortTime, eight);
    PlaceLabel(this, "lblTo", "&To", 144, dtsDateEnd);

    dbcLimitHours = PlaceControl<TDBCheckBox>(this, "dbcLimitHours", controlLeft, 174, 52, 17);
    dbcLimitHours->SetCaption("From");
    PlaceLabel(this, "lblLimitHours", "&Limit hours (defaults)", 172, dbcLimitHours)
        ->SetWidth(controlLeft - 12);
    dbdLimitHoursBegin = spin("dbdLimitHoursBegin", controlLeft + 54, 172, 80, dtfShortTime, 0.25);
    PlaceControl<TLabel>(this, "lblLimitHoursTo", controlLeft + 140, 176, 20, 16)->SetCaption("to");
    dbdLimitHoursEnd = spin("dbdLimitHoursEnd", controlLeft + controlWidth - 80, 172, 80, dtfShortTime, 0.75);
    // The row stores these flags as the letters Y and N, so both boxes need the mapping to read
    // and write them.
    for (TDBCheckBox* box : {dbcConstrainResources, dbcLimitHours}) {
        box->SetValueChecked("Y");
        box->SetValueUnchecked("N");
    }

    // OK writes through the module (not only a post), so the shared OK and Cancel buttons do not serve.
    btnOk =
        PlaceControl<TButton>(this, "btnOk", controlLeft + controlWidth - 156, 208, 75, 25, {akTop, akRight});
    btnOk->SetCaption("&OK");
    btnOk->SetDefault(true);
    btnCancel = PlaceControl<TButton>(this, "btnCancel", controlLeft + controlWidth - 75, 208, 75, 25,
                                      {akTop, akRight});
    btnCancel->SetCaption("&Cancel");
    btnCancel->SetCancel(true);

    // Attached once every control exists, since the handlers reach across to other controls of the
    // form.
    OnResize = [this](TObject* sender) { FormResize(sender); };
    OnActivate = [this](TObject* sender) { FormActivate(sender); };
    dsc->OnDataChange = [this](TObject* sender, TField* field) { dscDataChange(sender, field); };
    lcmBusinessUnit->OnChange = [this](TObject* sender) { lcmBusinessUnitChange(sender); };
    dbcLimitHours->OnClick = [this](TObject*) { EnableLimitHours(); };
    dtsTimeEnd->OnChange = [this](TObject* sender) { dtsTimeEndChange(sender); };
    dtsDateEnd->OnChange = [this](TObject* sender) { dtsDateEndChange(sender); };
    // Neither button carries a modal result of its own; the handlers set it after they have dealt
    // with the row.
    btnOk->OnClick = [this](TObject* sender) { btnOkClick(sender); };
    btnCancel->OnClick = [this](TObject* sender) { btnCancelClick(sender); };
    fms = CreateEditDialogStorage(this);
    SetHelpKey(this, [] { ShowHelpTopic("HowRosterRosterType.html"); });
}

// The edits bind to the module's dasSelect, while the form's own dsc watches qrySelect so that its
// change event belongs to this dialog alone. With nullptr the sources are cleared but the field
// names are still set, so a later call can bind again.
void TMRosterTypeEdit::AssignRoster(TDRoster* roster) {
    roster_ = roster;
    TDataSource* select = roster ? roster->dasSelect : nullptr;
    dsc->SetDataSet(roster ? roster->qrySelect : nullptr);
    const std::pair<TDBEdit*, const char*> edits[] = {{dbeName, "Name"}, {dbeDescription, "Description"}};
    for (const auto& [edit, field] : edits) {
        edit->SetDataSource(select);
        edit->SetDataField(field);
    }
    const std::pair<TDBCheckBox*, const char*> boxes[] = {{dbcConstrainResources, "ConstrainResources"},
                                                          {dbcLimitHours, "LimitHours"}};
    for (const auto& [box, field] : boxes) {
        box->SetDataSource(select);
        box->SetDataField(field);
    }
    const std::pair<TDBDateTimeSpin*, const char*> spins[] = {{dtsDateBegin, "DateBegin"},
                                                              {dtsTimeBegin, "TimeBegin"},
                                                              {dtsDateEnd, "DateEnd"},
                                                              {dtsTimeEnd, "TimeEnd"},
                                                              {dbdLimitHoursBegin, "LimitHoursBegin"},
                                                              {dbdLimitHoursEnd, "LimitHoursEnd"}};
    for (const auto& [spin, field] : spins) {
        spin->SetDataSource(select);
        spin->SetDataField(field);
    }
    // The combo has two sides: the list side offers workgroups by key and display text, the data
    // side stores the chosen key in the row. Both key fields happen to be called idBusinessUnit.
    lcmBusinessUnit->SetListSource(roster ? roster->dasBusinessUnit : nullptr);
    lcmBusinessUnit->SetKeyField("idBusinessUnit");
    lcmBusinessUnit->SetListField("Display");
    lcmBusinessUnit->SetDataSource(select);
    lcmBusinessUnit->SetDataField("idBusinessUnit");
}

void TMRosterTypeEdit::FormResize(TObject*) {
    // The date and time spin edits share the workgroup combo's width, the times flush with its right.
    const int width = lcmBusinessUnit->GetWidth() / 2 - 2;
    // If the combo has stretched to 344 from left 128, width is 170 and right is 472, so the times
    // start at 302 and the gap of 4 after the dates remains.
    const int right = lcmBusinessUnit->GetLeft() + lcmBusinessUnit->GetWidth();
    for (TDBDateTimeSpin* date : {dtsDateBegin, dtsDateEnd})
        date->SetWidth(width);
    for (TDBDateTimeSpin* time : {dtsTimeBegin, dtsTimeEnd})
        time->SetBounds(right - width, time->GetTop(), width, time->GetHeight());
}

// Sets the starting state of the dependent controls from the row and the limit box, before any
// change by the user.
void TMRosterTypeEdit::FormActivate(TObject*) {
    EnableConstrainResources();
    EnableLimitHours();
}

// The order of the tests matters: a missing or closed dataset ends the expression before the field
// is read. A workgroup id of 0 or less counts as none and disables the box.
void TMRosterTypeEdit::EnableConstrainResources() {
    TDataSet* row = dsc->GetDataSet();
    dbcConstrainResources->SetEnabled(row && row->GetActive() &&
                                      row->FieldByName("idBusinessUnit")->GetAsFloat() > 0);
}

// Reads the check box and not the field, so a click takes effect at once.
void TMRosterTypeEdit::EnableLimitHours() {
    for (TDBDateTimeSpin* spin : {dbdLimitHoursBegin, dbdLimitHoursEnd})
        spin->SetEnabled(dbcLimitHours->GetChecked());
}

// A null field means the record as a whole changed, for instance on moving to another row, so both
// states are refreshed. Otherwise only the field concerned matters.
void TMRosterTypeEdit::dscDataChange(TObject*, TField* field) {
    if (!field || field->GetFieldName() == "idBusinessUnit") EnableConstrainResources();
    if (!field || field->GetFieldName() == "LimitHours") EnableLimitHours();
}

// Judges by the text in the combo, so the box follows the choice without asking the row. Blank
// text and the entry "(none)" both count as no workgroup.
void TMRosterTypeEdit::lcmBusinessUnitChange(TObject*) {
    const std::string text = Trim(lcmBusinessUnit->GetText());
    dbcConstrainResources->SetEnabled(!text.empty() && text != "(none)");
}

// Mirror image of dtsDateEndChange. If the date is still empty and the user sets a time, the date
// its spin edit holds is written to the row, so both fields become set together.
void TMRosterTypeEdit::dtsTimeEndChange(TObject*) {
    TField* date = dtsDateEnd->GetField();
    // There is no field while the spin edit is unbound, and then there is nothing to keep in step.
    if (!date) return;
    if (dtsTimeEnd->GetIsNull())
        date->Clear();
    else
        date->SetAsDateTime(dtsDateEnd->GetDateTime());
}

// Writes to the time's field, not to its spin edit, so the row holds the pair even if the user
// never touches the time.
void TMRosterTypeEdit::dtsDateEndChange(TObject*) {
    TField* time = dtsTimeEnd->GetField();
    if (!time) return;
    if (dtsDateEnd->GetIsNull())
        time->Clear();
    else
        time->SetAsDateTime(dtsTimeEnd->GetDateTime());
}

void TMRosterTypeEdit::btnOkClick(TObject*) {
    // A refused row raises here and the dialog stays open on it.
    if (roster_) roster_->ApplyUpdates();
    // Without a module there is nothing to write and OK just closes the dialog.
    SetModalResult(mrOk);
}

// ShowRosterTypeEdit cancels again afterwards, because any result but mrOk leads there.
void TMRosterTypeEdit::btnCancelClick(TObject*) {
    if (roster_) roster_->CancelUpdates();
    SetModalResult(mrCancel);
}

bool ShowRosterTypeEdit(TDRoster* roster) {
    // The dialog has no owner, so this pointer alone frees it.
    std::unique_ptr<TMRosterTypeEdit, TObjectFree> dialog(new TMRosterTypeEdit(nullptr));
    dialog->AssignRoster(roster);
    const bool written = dialog->ShowModal() == mrOk;
    // Closing the window drops the changes as Cancel does.
    if (!written && roster) roster->CancelUpdates();
    // True means that OK went through, and with a module that its ApplyUpdates returned without
    // raising.
    return written;
}
