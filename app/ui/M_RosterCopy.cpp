// Roster generation. OK posts the new roster's row first, so that its checks refuse before anything is
// written, then writes that row and the copied slots in one group apply. Until that succeeds the row stays
// pending in the tree's cache: OK writes it again, Cancel drops it. A type, status or source that another
// program deleted meanwhile is named, and nothing is written.
#include "app/ui/M_RosterCopy.h"

#include "app/data/D_Roster.h"
#include "app/data/DataFields.h"
#include "app/ui/EditDialog.h"
#include "app/ui/HelpTopics.h"
#include "controls/ADBLookupComboBox.h"
#include "controls/DBDateTimeSpin.h"
#include "odbc/ODBCComponents.h"
#include "odbc/ODBCErrors.h"
#include "platform/db/DataSource.h"
#include "platform/db/Fields.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Locale.h"
#include "platform/stdctrls/StdCtrls.h"

#include <cmath>

namespace {

// Lets the user fill in a row that has been inserted but not yet posted, then posts it and has the
// module copy the slots. AssignRoster must bind the module first. PrepareNewRoster then records
// the source's id and times before it inserts, because afterwards the query's fields belong to the
// new row. btnOkClick works out the end from the chosen begin and the remembered length, and sets
// its modal result only when the apply has returned without throwing. btnCancelClick drops the
// module's cached changes.
constexpr int groupWidth = 336;
constexpr int controlLeft = 72;
constexpr int controlWidth = 248;
constexpr double millisecondsPerDay = 86400000.0;

// Whole part of the date field plus fraction of the time field, as the roster's begin or end.
TDateTime Moment(TDataSet* row, const char* dateField, const char* timeField) {
    const TDateTime date = row->FieldByName(dateField)->GetAsDateTime();
    const TDateTime time = row->FieldByName(timeField)->GetAsDateTime();
    // Each field gives only its own half, so a day number left in the time field does no harm: a
    // date of 45000 with a time of 2.25 gives 45000.25.
    return std::trunc(date) + (time - std::floor(time));
}

// Spans between roster times are whole milliseconds; the sum of floating days is not.
double WholeMilliseconds(double days) {
    // A difference that came out as 0.25000000001 days is 21600000.000864 ms; it rounds to
    // 21600000 and comes back as 0.25.
    return std::round(days * millisecondsPerDay) / millisecondsPerDay;
}

// A write refused because a type or status the new roster names was deleted by another program meanwhile:
// raises naming it as the dialog's list showed it.
void RaiseIfReferenceGone(const EODBC& error, TDRoster* roster, TDataSet* row) {
    // Returning means that the error is not explained here: another native error, or an orphan of
    // a constraint not listed below. The caller then rethrows the original.
    if (error.GetNativeError() != foreignKeyOrphan) return;
    const struct {
        const char* key;
        TOdQuery* list;
        const char* field;
        const char* message;
    } references[] = {{"'fkRoster_RosterType'", roster->qryRosterType, "idRosterType",
                       "The roster type '%s' no longer exists."},
                      {"'fkRoster_RosterStatus'", roster->qryRosterStatus, "idRosterStatus",
                       "The roster status '%s' no longer exists."}};
    for (const auto& reference : references) {
        // The quotes are part of the text searched for, so a longer constraint name that merely
        // starts the same way does not match.
        if (error.GetErrorMessage().find(reference.key) == std::string::npos) continue;
        // The lookup uses the list as PrepareNewRoster read it, without reopening it, so a row
        // deleted since then can still supply its name.
        const Variant name = reference.list->Lookup(
            reference.field, Variant(row->FieldByName(reference.field)->GetAsFloat()), "Name");
        throw Exception(Format(reference.message, {VarToStr(name)}));
    }
}

// Makes the control for the form, then moves it into the group, so left and top count from the
// group's corner and not the form's.
template <typename T>
T* PlaceInGroup(TForm* form, TGroupBox* group, const char* name, int left, int top, int width, int height) {
    T* control = PlaceControl<T>(form, name, left, top, width, height);
    control->SetParent(group);
    return control;
}

} // namespace

TMRosterCopy::TMRosterCopy(TComponent* owner) : TForm(owner) {
    SetName("MRosterCopy");
    SetCaption("Generate Roster");
    SetBorderStyle(bsSizeable);
    SetBorderIcons({biSystemMenu});
    SetPosition(poScreenCenter);
    SetClientWidth(groupWidth + 16);
    SetClientHeight(244);

    const TAnchors stretch = {akLeft, akTop, akRight};
    grpRosterProperties =
        PlaceControl<TGroupBox>(this, "grpRosterProperties", 8, 6, groupWidth, 116, stretch);
    grpRosterProperties->SetCaption("Roster Properties");
    // The control must exist before its label is made, because the label takes it as focus
    // control; that is what sends the caption's Alt letter to the right field.
    auto label = [this](const char* name, const char* caption, int top, TWinControl* control) {
        auto* made = PlaceInGroup<TLabel>(this, grpRosterProperties, name, 10, top + 4, 60, 16);
        made->SetCaption(caption);
        made->SetFocusControl(control);
    };
    auto lookup = [this, &stretch](const char* name, int top) {
        auto* combo = PlaceInGroup<TADBLookupComboBox>(this, grpRosterProperties, name, controlLeft, top,
                                                       controlWidth, 21);
        combo->SetAnchors(stretch);
        combo->SetStyle(csDropDownList);
        return combo;
    };
    lcmRosterType = lookup("lcmRosterType", 22);
    label("lblRosterType", "&Type", 22, lcmRosterType);
    lcmRosterStatus = lookup("lcmRosterStatus", 50);
    label("lblRosterStatus", "&Status", 50, lcmRosterStatus);
    // Half is 248 / 2 - 2 = 122: the date spans 72 to 194 and the time 198 to 320, which leaves a
    // gap of 4 and ends flush with the lookups above.
    const int half = controlWidth / 2 - 2;
    dtsDateBegin =
        PlaceInGroup<TDBDateTimeSpin>(this, grpRosterProperties, "dtsDateBegin", controlLeft, 78, half, 21);
    dtsDateBegin->SetDTFormat(dtfShortDate);
    dtsTimeBegin = PlaceInGroup<TDBDateTimeSpin>(this, grpRosterProperties, "dtsTimeBegin",
                                                 controlLeft + controlWidth - half, 78, half, 21);
    dtsTimeBegin->SetDTFormat(dtfShortTime);
    label("lblBegin", "&Begin", 78, dtsDateBegin);

    grpRosterSlotOptions =
        PlaceControl<TGroupBox>(this, "grpRosterSlotOptions", 8, 128, groupWidth, 74, stretch);
    grpRosterSlotOptions->SetCaption("Roster Slot Options");
    chkClearResourceRostered = PlaceInGroup<TCheckBox>(this, grpRosterSlotOptions, "chkClearResourceRostered",
                                                       10, 22, groupWidth - 20, 17);
    chkClearResourceRostered->SetCaption("Clear the &resource allocations");
    chkClearResourceRostered->SetChecked(false);
    chkClearResourceStandIn = PlaceInGroup<TCheckBox>(this, grpRosterSlotOptions, "chkClearResourceStandIn",
                                                      10, 46, groupWidth - 20, 17);
    chkClearResourceStandIn->SetCaption("Clear the &alternate resource allocations");
    chkClearResourceStandIn->SetChecked(true);

    // The buttons are placed from the group's right edge at 344: Cancel spans 269 to 344 and OK
    // 188 to 263.
    btnOk = PlaceControl<TButton>(this, "btnOk", groupWidth + 8 - 156, 210, 75, 25, {akTop, akRight});
    btnOk->SetCaption("&OK");
    btnOk->SetHint("Generate roster using selected roster as template");
    btnOk->SetShowHint(true);
    btnOk->SetDefault(true);
    btnCancel = PlaceControl<TButton>(this, "btnCancel", groupWidth + 8 - 75, 210, 75, 25, {akTop, akRight});
    btnCancel->SetCaption("&Cancel");
    btnCancel->SetCancel(true);
    btnOk->OnClick = [this](TObject* sender) { btnOkClick(sender); };
    btnCancel->OnClick = [this](TObject* sender) { btnCancelClick(sender); };

    fms = CreateEditDialogStorage(this, {fpState, fpPosition},
                                  {"chkClearResourceRostered.Checked", "chkClearResourceStandIn.Checked"});
    SetHelpKey(this, [] { ShowHelpTopic("HowRosterRosterType.html"); });
}

// All four controls share dasSelect, so what the user picks lands in the row that PrepareNewRoster
// inserts and btnOkClick posts. Unbinding takes the same path with null sources and empty field
// names.
void TMRosterCopy::AssignRoster(TDRoster* roster) {
    roster_ = roster;
    TDataSource* select = roster ? roster->dasSelect : nullptr;
    const std::pair<TADBLookupComboBox*, const char*> lookups[] = {{lcmRosterType, "idRosterType"},
                                                                   {lcmRosterStatus, "idRosterStatus"}};
    for (const auto& [combo, field] : lookups) {
        combo->SetListSource(
            roster ? (combo == lcmRosterType ? roster->dasRosterType : roster->dasRosterStatus) : nullptr);
        combo->SetKeyField(field);
        combo->SetListField("Display");
        combo->SetDataSource(select);
        combo->SetDataField(roster ? field : "");
    }
    const std::pair<TDBDateTimeSpin*, const char*> spins[] = {{dtsDateBegin, "DateBegin"},
                                                              {dtsTimeBegin, "TimeBegin"}};
    for (const auto& [spin, field] : spins) {
        spin->SetDataSource(select);
        spin->SetDataField(roster ? field : "");
    }
}

void TMRosterCopy::PrepareNewRoster() {
    if (!roster_) throw Exception("TMRosterCopy.Show : No data module assigned");
    TOdQuery* row = roster_->qrySelect;
    // An edit already open on the row would get mixed up with the new roster, so the source must
    // be a settled row.
    if (row->GetState() != dsBrowse) throw Exception("TMRosterCopy.Show : DataSource not in browse state");
    idSourceRoster_ = row->FieldByName("idRoster")->GetAsInteger();
    sourceBegin_ = Moment(row, "DateBegin", "TimeBegin");
    sourceEnd_ = Moment(row, "DateEnd", "TimeEnd");
    // The lists offer the types and statuses as they are now, not as when the view opened.
    for (TOdQuery* list : {roster_->qryRosterType, roster_->qryRosterStatus}) {
        list->Close();
        list->Open();
    }
    row->Insert();
    roster_->PrepareNewRecord("Roster");
    // btnOkClick compares this id with the current row's to recognise the new roster after a
    // failed write, so it is read once PrepareNewRecord has run on the inserted row.
    idNewRoster_ = row->FieldByName("idRoster")->GetAsInteger();
    TOdQuery* slots = roster_->qryRosterSlot;
    slots->Close();
    // Asking for roster 0 takes the slot query off the source's slots while the new roster is
    // being set up.
    slots->ParamByName("idRoster")->SetAsInteger(0);
    slots->Open();
}

void TMRosterCopy::btnOkClick(TObject*) {
    if (!roster_) throw Exception("TMRosterCopy.Show : No data module assigned");
    TOdQuery* row = roster_->qrySelect;
    // After a failed write the new row waits in the cache (posted, or edited again): OK writes it again.
    const bool pending = row->GetState() != dsInsert && row->UpdateStatus() == usInserted &&
                         row->FieldByName("idRoster")->GetAsInteger() == idNewRoster_;
    if (row->GetState() != dsInsert && !pending)
        throw Exception("TMRosterCopy.Show : DataSource not in insert state");
    // Both fields are tested before Moment reads them, since it would turn a NULL into a date
    // without complaint.
    if (row->FieldByName("DateBegin")->IsNull()) throw Exception("You must specify a valid date.");
    if (row->FieldByName("TimeBegin")->IsNull()) throw Exception("You must specify a valid time.");
    const TDateTime begin = Moment(row, "DateBegin", "TimeBegin");
    // With a source from 1 March 08:00 to 8 March 08:00 and a new begin of 15 March 09:00, the
    // offset is 14 days and one hour, and the new end becomes 22 March 09:00.
    const double offset = WholeMilliseconds(begin - sourceBegin_);
    const TDateTimeParts end = SplitDateTime(begin + WholeMilliseconds(sourceEnd_ - sourceBegin_), spMinute);
    // A row that was posted before a failed apply is back in browse state and must be reopened
    // before its end can be set.
    if (row->GetState() == dsBrowse) row->Edit();
    row->FieldByName("DateEnd")->SetAsDateTime(end.Date);
    row->FieldByName("TimeEnd")->SetAsDateTime(end.Time);
    // The row's checks refuse here, with nothing written and the row still open.
    row->Post();
    // The boxes say what to clear while CopySlots takes what to keep, hence the negation.
    const bool keepRostered = !chkClearResourceRostered->GetChecked();
    const bool keepAlternates = !chkClearResourceStandIn->GetChecked();
    try {
        // Anything thrown in the callback, be it the missing source or a failure in CopySlots,
        // makes the whole apply fail, and the modal result below is not reached.
        ApplyUpdatesTogether({row}, [&] {
            // Written, the row holds the database to this transaction: the source found now stays.
            if (CountOf(roster_->qry, Format("SELECT COUNT(*) FROM Roster WHERE (idRoster = %d)",
                                             {idSourceRoster_})) == 0) {
                const std::string format =
                    FormatSettings.ShortDateFormat + " " + FormatSettings.ShortTimeFormat;
                throw Exception(
                    Format("The source roster, from '%s' to '%s', no longer exists.",
                           {FormatDateTime(format, sourceBegin_), FormatDateTime(format, sourceEnd_)}));
            }
            roster_->CopySlots(idSourceRoster_, idNewRoster_, keepRostered, keepAlternates, offset);
        });
    } catch (const EODBC& error) {
        // This either throws the clearer message or returns, and then the original error goes on
        // unchanged.
        RaiseIfReferenceGone(error, roster_, row);
        throw;
    }
    SetModalResult(mrOk);
}

void TMRosterCopy::btnCancelClick(TObject*) {
    if (roster_) roster_->CancelUpdates();
    SetModalResult(mrCancel);
}
