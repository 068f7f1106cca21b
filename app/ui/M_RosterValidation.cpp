// The validation window. The grid loads every finding as its own node, keyed by the row's place
// (`RowNumber`), since the findings of one slot share its id; the report walks those nodes.
#include "app/ui/M_RosterValidation.h"

#include "app/data/D_Roster.h"
#include "app/ui/M_Main.h"
#include "app/ui/R_RosterValidation.h"
#include "controls/Placement.h"
#include "controls/ReportFit.h"
#include "dbtreelist/qmDBGrid.h"
#include "odbc/ODBCComponents.h"
#include "platform/classes/StringList.h"
#include "platform/db/DataSource.h"
#include "platform/db/Fields.h"
#include "platform/dbctrls/DBCtrls.h"
#include "platform/forms/ExtCtrls.h"
#include "platform/graphics/Graphics.h"
#include "platform/report/ReportControls.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Locale.h"
#include "platform/rtl/Variant.h"
#include "platform/stdctrls/ActnList.h"
#include "platform/stdctrls/StdCtrls.h"

#include <algorithm>
#include <memory>

namespace {

// Runs a set of checks on one roster as a query and shows the findings in a grid, with details of
// the current one beside it. The constructor builds the window in steps, and SetRoster then
// attaches the module's query through dsc, which feeds the grid and the edits alike. A check goes
// from actCheckExecute through BuildValidationSql to ShowResult, which shows or hides the result
// areas; after that dscDataChange picks the detail panel as the current row moves. The window does
// not own the module, so it listens for its removal and closes the query when it goes itself.
TLabel* Label(TComponent* owner, TWinControl* parent, const std::string& name, const char* caption, int left,
              int top) {
    auto* label = PlaceControl<TLabel>(owner, parent, name, left, top, 60, 16);
    label->SetCaption(caption);
    return label;
}

// A height of 0 leaves the panel's own height, which suits alClient areas that fill what is left.
// An alTop strip needs a height, and it is set before the alignment.
TPanel* Area(TComponent* owner, TWinControl* parent, const char* name, TAlign align, int height = 0) {
    auto* panel = new TPanel(owner);
    panel->SetName(name);
    panel->SetParent(parent);
    panel->SetBevelOuter(bvNone);
    if (height) panel->SetHeight(height);
    panel->SetAlign(align);
    return panel;
}

// The result's columns beside the two shown: what the report reads, and what a user may show. The ids
// stay out: nothing shows them, and every column costs each finding a cell when the grid loads.
const char* const hiddenColumns[] = {"ErrorType",
                                     "DateBegin",
                                     "TimeBegin",
                                     "DateEnd",
                                     "TimeEnd",
                                     "ConstraintName",
                                     "ConstraintDateBegin",
                                     "ConstraintTimeBegin",
                                     "ConstraintDateEnd",
                                     "ConstraintTimeEnd",
                                     "CommitmentRosterType",
                                     "CommitmentDateBegin",
                                     "CommitmentTimeBegin",
                                     "CommitmentDateEnd",
                                     "CommitmentTimeEnd",
                                     "RosterDateBegin",
                                     "RosterTimeBegin",
                                     "RosterDateEnd",
                                     "RosterTimeEnd",
                                     "RosterLimitHours",
                                     "RosterLimitHoursBegin",
                                     "RosterLimitHoursEnd",
                                     "AvailabilityDateBegin",
                                     "AvailabilityDateEnd",
                                     "ResourceRostered",
                                     "ResourceStandIn"};

constexpr int dateWidth = 80;
constexpr int timeWidth = 60;
// The error list is as wide as its group panel's hint; the details stand right of it, the buttons at the
// right edge.
constexpr int listWidth = 320;
// 8 + 320 + 8 puts the details at 336; with their 400 and a margin of 8 the client width comes to
// 744.
constexpr int detailsLeft = 8 + listWidth + 8;
constexpr int detailsWidth = 400;
constexpr int clientWidth = detailsLeft + detailsWidth + 8;

} // namespace

TMRosterValidation::TMRosterValidation(TComponent* owner) : TForm(owner) {
    SetName("MRosterValidation");
    SetCaption("Validation");
    SetBorderStyle(bsDialog);
    SetBorderIcons({biSystemMenu});
    SetPosition(poMainFormCenter);
    SetClientWidth(clientWidth);
    SetClientHeight(445);
    dsc = new TDataSource(this);
    dsc->SetName("dsc");
    // The handler uses the detail panels, which do not exist yet. The dataset is attached only in
    // SetRoster, after the constructor has built them.
    dsc->OnDataChange = [this](TObject*, TField* field) { dscDataChange(field); };
    // The order counts: the grid and the edits bind to dsc, and ShowResult touches the grid and
    // every detail panel, so it has to come last.
    CreateChecks();
    CreateGrid();
    CreateDetails();
    ShowResult(false);
    // Closing the window closes the result; the destructor does it on the paths that skip OnClose.
    OnClose = [this](TObject*, TCloseAction&) {
        if (roster_) roster_->qryRosterValidation->Close();
    };

    fms = new TFormStorage(this);
    fms->SetName("fms");
    // The storage stays inactive while it is given its key, section and property list. The
    // explicit restore follows, since it works from that list.
    fms->SetActive(false);
    fms->SetUseRegistry(true);
    fms->SetIniFileName(MMain ? MMain->GetRegistryKey() : std::string());
    fms->SetIniSection(GetName());
    for (const char* stored : {"chkIncludeStandIn.Checked", "chkResourceCommitments.Checked",
                               "chkResourceConstraints.Checked", "chkSlotBoundaries.Checked"})
        fms->GetStoredProps()->Add(stored);
    fms->RestoreFormState();
    fms->SetActive(true);
    // Set here directly, so that the alternate box agrees with the restored commitment box whether
    // or not the restore raised a click.
    chkIncludeStandIn->SetEnabled(chkResourceCommitments->GetChecked());
    // Equal minimum and maximum heights fix the height, while the width only has a lower limit.
    GetConstraints()->SetMinWidth(GetWidth());
    GetConstraints()->SetMinHeight(GetHeight());
    GetConstraints()->SetMaxHeight(GetHeight());
}

// If the module was freed first, Notification has already set roster_ to null and there is no
// query left to close.
TMRosterValidation::~TMRosterValidation() {
    if (roster_) roster_->qryRosterValidation->Close();
}

void TMRosterValidation::CreateChecks() {
    // Each row carries a pointer to the member it fills, so one loop creates the boxes and stores
    // them in their named fields. The table's order is the order on screen.
    const struct {
        TCheckBox* TMRosterValidation::*box;
        const char* name;
        const char* caption;
    } checks[] = {
        {&TMRosterValidation::chkSlotBoundaries, "chkSlotBoundaries",
         "Check for slots outside the roster boundaries"},
        {&TMRosterValidation::chkResourceConstraints, "chkResourceConstraints", "Check resource constraints"},
        {&TMRosterValidation::chkResourceAvailability, "chkResourceAvailability",
         "Check resource availability, ie employment or acquisition/disposal dates"},
        {&TMRosterValidation::chkResourceCommitments, "chkResourceCommitments",
         "Check resource commitment, ie overlapping commitments across all rosters"},
        {&TMRosterValidation::chkIncludeStandIn, "chkIncludeStandIn",
         "Include 'alternate resource' commitments"}};
    int top = 8;
    for (const auto& check : checks) {
        // The alternate box belongs to the commitment box above it.
        const int left = check.box == &TMRosterValidation::chkIncludeStandIn ? 24 : 8;
        TCheckBox* box = PlaceControl<TCheckBox>(this, this, check.name, left, top, 480, 17);
        box->SetCaption(check.caption);
        // Every check starts ticked; the stored settings are restored later in the constructor and
        // may change that.
        box->SetChecked(true);
        this->*check.box = box;
        // Five boxes stand at 8, 27, 46, 65 and 84, and the last one ends at 101, just above the
        // panels at 104.
        top += 19;
    }
    chkResourceCommitments->OnClick = [this](TObject*) {
        chkIncludeStandIn->SetEnabled(chkResourceCommitments->GetChecked());
    };

    acl = new TActionList(this);
    acl->SetName("acl");
    // The function is moved into the handler, so it lives as long as the action that runs it.
    auto action = [this](const char* name, const char* caption, std::function<void()> run) {
        auto* created = new TAction(this);
        created->SetName(name);
        created->SetActionList(acl);
        created->SetCaption(caption);
        created->OnExecute = [run = std::move(run)](TObject*) { run(); };
        return created;
    };
    actCheck = action("actCheck", "Chec&k", [this] { actCheckExecute(); });
    actPrint = action("actPrint", "&Print", [this] { actPrintExecute(); });
    // This is what keeps the two actions valid: their execute methods use roster_ without testing
    // it and rely on being disabled when there is none. A new way to start them must keep to the
    // same conditions.
    acl->OnUpdate = [this](TBasicAction* basic, bool& handled) {
        if (basic == actCheck) {
            // One of the four main checks has to be ticked. The alternate box does not count, as
            // it only widens the commitment check.
            actCheck->SetEnabled(
                roster_ && (chkSlotBoundaries->GetChecked() || chkResourceConstraints->GetChecked() ||
                            chkResourceAvailability->GetChecked() || chkResourceCommitments->GetChecked()));
            handled = true;
        } else if (basic == actPrint) {
            TOdQuery* query = roster_ ? roster_->qryRosterValidation : nullptr;
            // Printing needs an open result with at least one finding.
            actPrint->SetEnabled(query && query->GetActive() && !query->IsEmpty());
            handled = true;
        }
    };
    // 744 - 83 places the buttons at 661, so with a width of 75 they end 8 short of the right
    // edge.
    btnCheck = PlaceControl<TButton>(this, this, "btnCheck", clientWidth - 83, 8, 75, 25);
    btnCheck->SetAction(actCheck);
    btnCheck->SetDefault(true);
    btnPrint = PlaceControl<TButton>(this, this, "btnPrint", clientWidth - 83, 39, 75, 25);
    btnPrint->SetAction(actPrint);
    btnClose = PlaceControl<TButton>(this, this, "btnClose", clientWidth - 83, 70, 75, 25);
    btnClose->SetCaption("&Close");
    btnClose->SetCancel(true);
    btnClose->SetModalResult(mrOk);
}

// Builds a lowered panel with a black title strip at its top. The title belongs to the strip
// because the outer panel's caption is kept for the "No Errors" text of ShowResult.
TPanel* TMRosterValidation::CaptionedPanel(const char* name, const char* caption, int left, int top,
                                           int width, int height) {
    auto* panel = PlaceControl<TPanel>(this, this, name, left, top, width, height);
    panel->SetBevelOuter(bvLowered);
    panel->SetCaption("");
    TPanel* strip = Area(this, panel, (std::string(name) + "Caption").c_str(), alTop, 18);
    strip->SetColor(clBlack);
    strip->GetFont()->SetColor(clWhite);
    strip->GetFont()->SetStyle({fsBold});
    strip->SetAlignment(taLeftJustify);
    strip->SetCaption(std::string(" ") + caption);
    return panel;
}

// The columns, key and options come first, then the saved layout, which needs the columns to
// exist, and the data source last, so records meet a finished grid.
void TMRosterValidation::CreateGrid() {
    pnlErrorList = CaptionedPanel("pnlErrorList", "Error List", 8, 104, listWidth, 333);
    dbg = new TqmDBGrid(this);
    dbg->SetName("dbg");
    dbg->SetParent(pnlErrorList);
    dbg->SetAlign(alClient);
    dbg->BeginUpdate();
    // The null caption passed for the hidden columns leaves the caption as the grid makes it.
    auto column = [this](const char* field, const char* caption, int width, bool visible) {
        auto* created = dbg->CreateColumnEx(TComponentClass::Of<TqmDBGridColumn>(), this);
        created->SetName(std::string("dbg") + field);
        created->SetFieldName(field);
        if (caption) created->SetCaption(caption);
        created->SetWidth(width);
        created->SetVisible(visible);
    };
    column("ResourceError", "Resource", 190, true);
    column("ErrorTypeName", "Error", 100, true);
    for (const char* field : hiddenColumns)
        column(field, nullptr, 60, false);
    dbg->SetKeyField("RowNumber");
    // The subtracted options turn off editing, deleting, inserting and appending, so the grid only
    // displays the result; the others are added to the grid's defaults.
    dbg->SetOptions(dbg->GetOptions() + egoLoadAllRecords + egoRowSelect + egoStoreToRegistry +
                    egoDrawEndEllipsis - egoEditing - egoCanDelete - egoCanInsert - egoCanAppend);
    dbg->SetShowGroupPanel(true);
    dbg->SetRegistryPath("\\Software\\Quenmarsh\\TavrolinkLite\\MConstraintErrors");
    dbg->EndUpdate();
    dbg->RestoreLayout();
    dbg->SetDataSource(dsc);
}

// With a label, left is where the label starts and the edit normally begins 70 further on; without
// one, the edit itself starts at left. Either way the edit is read-only and left out of the tab
// order.
TDBEdit* TMRosterValidation::FieldEdit(TWinControl* parent, const char* field, const char* label, int left,
                                       int top, int width) {
    int editLeft = left;
    if (label) {
        // The edit stands past its label's text, at 70 when the text is shorter; it keeps its right edge.
        const TLabel* text = Label(this, parent, std::string("lbl") + field, label, left, top + 3);
        editLeft = left + std::max(70, text->GetWidth() + 6);
        // Suppose left is 6, width 210 and the label text 84 wide: the edit starts at 96 instead
        // of 76, and the width drops by 20 to 190, so the right edge stays at 286.
        width -= editLeft - (left + 70);
    }
    auto* edit = PlaceControl<TDBEdit>(this, parent, std::string("edt") + field, editLeft, top, width, 21);
    edit->SetDataSource(dsc);
    edit->SetDataField(field);
    edit->SetReadOnly(true);
    edit->SetTabStop(false);
    return edit;
}

void TMRosterValidation::CreateDetails() {
    // The resources each have a line of their own: a name is the longest text a finding shows.
    pnlSlotDetails = CaptionedPanel("pnlSlotDetails", "Slot Details", detailsLeft, 104, detailsWidth, 113);
    pnlSlot = Area(this, pnlSlotDetails, "pnlSlot", alClient);
    // The labelled date runs from 76 to 156 and the time follows at 160. The end time finishes at
    // 390, level with the resource edits below, which run from 76 for 314.
    FieldEdit(pnlSlot, "DateBegin", "From", 6, 6, dateWidth);
    FieldEdit(pnlSlot, "TimeBegin", nullptr, 160, 6, timeWidth);
    Label(this, pnlSlot, "lblDateEnd", "To", 226, 9);
    FieldEdit(pnlSlot, "DateEnd", nullptr, 246, 6, dateWidth);
    FieldEdit(pnlSlot, "TimeEnd", nullptr, 330, 6, timeWidth);
    FieldEdit(pnlSlot, "ResourceRostered", "Rostered", 6, 33, 314);
    FieldEdit(pnlSlot, "ResourceStandIn", "Alternate", 6, 60, 314);

    // The slot panel ends at 217, and 225 leaves a gap of 8. With a height of 212 this panel ends
    // at 437, level with the error list.
    pnlErrorDetails = CaptionedPanel("pnlErrorDetails", "Error Details", detailsLeft, 225, detailsWidth, 212);
    pnlErrorGeneral = Area(this, pnlErrorDetails, "pnlErrorGeneral", alTop, 60);
    FieldEdit(pnlErrorGeneral, "ResourceError", "Resource", 6, 6, 314);
    FieldEdit(pnlErrorGeneral, "ErrorTypeName", "Error", 6, 33, 314);
    pnlDetailArea = Area(this, pnlErrorDetails, "pnlDetailArea", alClient);

    // The four panels made here all fill the same area, so at most one may be visible at a time;
    // dscDataChange sees to that. Skipping three letters turns pnlBoundary into lblBoundary for
    // the heading's name.
    auto kind = [this](const char* name, const char* heading) {
        TPanel* panel = Area(this, pnlDetailArea, name, alClient);
        TLabel* title = Label(this, panel, std::string("lbl") + (name + 3), heading, 6, 6);
        title->SetWidth(300);
        title->GetFont()->SetStyle({fsBold});
        return panel;
    };
    // From and To of one period: date and time edits of its four columns.
    auto period = [this](TPanel* panel, const std::string& prefix, int top, bool times) {
        // The field names are put together from parts: prefix "Constraint" gives
        // ConstraintDateBegin and ConstraintTimeBegin on the first row and the End pair 27 lower.
        // The result's columns must keep to this pattern.
        for (const auto& [part, label, row] : {std::tuple{"Begin", "From", 0}, {"End", "To", 1}}) {
            const int y = top + row * 27;
            FieldEdit(panel, (prefix + "Date" + part).c_str(), label, 6, y, dateWidth);
            if (times) FieldEdit(panel, (prefix + "Time" + part).c_str(), nullptr, 160, y, timeWidth);
        }
    };
    pnlBoundary = kind("pnlBoundary", "The roster boundaries are :");
    period(pnlBoundary, "Roster", 28, true);
    // The period above takes the rows at 28 and 55, so the hours go on the next one at 82, with
    // the labels 3 lower to line up with the text. These four controls are kept in members because
    // dscDataChange hides them when the roster has no hour limits.
    lblLimitHoursBetween = Label(this, pnlBoundary, "lblLimitHoursBetween", "Between", 6, 85);
    edtRosterLimitHoursBegin = FieldEdit(pnlBoundary, "RosterLimitHoursBegin", nullptr, 76, 82, timeWidth);
    lblLimitHoursAnd = Label(this, pnlBoundary, "lblLimitHoursAnd", "and", 142, 85);
    edtRosterLimitHoursEnd = FieldEdit(pnlBoundary, "RosterLimitHoursEnd", nullptr, 166, 82, timeWidth);

    pnlConstraint = kind("pnlConstraint", "Constraint violated :");
    FieldEdit(pnlConstraint, "ConstraintName", "Constraint Type", 6, 28, 210);
    period(pnlConstraint, "Constraint", 55, true);

    pnlCommitment = kind("pnlCommitment", "Also rostered on :");
    FieldEdit(pnlCommitment, "CommitmentRosterType", "Roster Type", 6, 28, 210);
    period(pnlCommitment, "Commitment", 55, true);

    pnlAvailability = kind("pnlAvailability", "Resource availability :");
    // Availability has dates but no times among the columns, hence false.
    period(pnlAvailability, "Availability", 28, false);
}

// The notification moves from the old module to the new one, so that Notification hears when the
// current one is freed. Setting the same module again changes nothing, and null detaches the
// dataset.
void TMRosterValidation::SetRoster(TDRoster* value) {
    if (roster_ == value) return;
    if (roster_) roster_->RemoveFreeNotification(this);
    roster_ = value;
    if (roster_) roster_->FreeNotification(this);
    dsc->SetDataSet(roster_ ? roster_->qryRosterValidation : nullptr);
}

void TMRosterValidation::Notification(TComponent* component, TOperation operation) {
    TForm::Notification(component, operation);
    // Other components report their removal here too, so the test singles out the module.
    // Detaching the dataset keeps the grid and edits from holding on to a query that goes with it.
    if (operation == opRemove && component == roster_) {
        roster_ = nullptr;
        if (dsc) dsc->SetDataSet(nullptr);
    }
}

// The values are matched by position, so their order must agree with the fields of
// TValidationChecks. The alternate box is passed on as ticked even while it is disabled.
TValidationChecks TMRosterValidation::GetChecks() const {
    return {chkSlotBoundaries->GetChecked(), chkResourceConstraints->GetChecked(),
            chkResourceAvailability->GetChecked(), chkResourceCommitments->GetChecked(),
            chkIncludeStandIn->GetChecked()};
}

void TMRosterValidation::BuildValidationSql(int idRoster) {
    TStrings* sql = roster_->qryRosterValidation->GetSQL();
    const std::vector<std::string> lines = RosterValidationSql(idRoster, GetChecks());
    // The same text keeps the query's prepared statement: checking again translates and prepares nothing.
    bool same = sql->GetCount() == static_cast<int>(lines.size());
    // The loop runs only if the counts agree, so the index stays inside lines, and it stops at the
    // first difference.
    for (int i = 0; same && i < sql->GetCount(); ++i)
        same = sql->GetStrings(i) == lines[static_cast<std::size_t>(i)];
    if (same) return;
    // The update bracket lets the query see one change instead of one for each line.
    sql->BeginUpdate();
    sql->Clear();
    for (const std::string& line : lines)
        sql->Add(line);
    sql->EndUpdate();
}

void TMRosterValidation::actCheckExecute() {
    TOdQuery* query = roster_->qryRosterValidation;
    {
        // The inner block limits the hourglass to the query work; it is gone before the result is
        // shown, and also if the query raises.
        TScreenCursor hourglass;
        // Closing first makes Open run the query again, so a repeated check with unchanged text
        // still reads current data.
        query->Close();
        // The roster checked is the one on the current row of qrySelect.
        BuildValidationSql(roster_->qrySelect->FieldByName("idRoster")->GetAsInteger());
        query->Open();
    }
    // Tells ShowResult whether there are findings; the query is open at this point, so an empty
    // result reads as "No Errors".
    ShowResult(!query->IsEmpty());
}

// There are three states. Before any check the panels are blank, after a check without findings
// they say "No Errors", and with findings their contents are shown. The contents are hidden in the
// first two, so they do not cover the caption.
void TMRosterValidation::ShowResult(bool hasRows) {
    const bool checked = roster_ && roster_->qryRosterValidation->GetActive();
    for (TPanel* panel : {pnlErrorList, pnlErrorDetails, pnlSlotDetails})
        panel->SetCaption(checked && !hasRows ? "No Errors" : "");
    for (TControl* control : {static_cast<TControl*>(dbg), static_cast<TControl*>(pnlSlot),
                              static_cast<TControl*>(pnlErrorGeneral), static_cast<TControl*>(pnlDetailArea)})
        control->SetVisible(hasRows);
    // Null asks for a full refresh, so the detail panel matches the new result even if no row
    // change was reported.
    dscDataChange(nullptr);
}

void TMRosterValidation::dscDataChange(TField* field) {
    TDataSet* result = dsc->GetDataSet();
    // A null field stands for a change of the whole row. Of the single fields only these two
    // decide what is visible, so the others are ignored.
    if (field && field->GetFieldName() != "ErrorType" && field->GetFieldName() != "RosterLimitHours") return;
    const bool hasRow = result && result->GetActive() && !result->IsEmpty();
    // Without a row the type falls back to 0, and the field is not looked up on a missing or
    // closed result.
    const int type = hasRow ? result->FieldByName("ErrorType")->GetAsInteger() : 0;
    pnlBoundary->SetVisible(type == vetBoundary);
    pnlConstraint->SetVisible(type == vetConstraint);
    pnlCommitment->SetVisible(type == vetCommitment);
    // People and assets are separate error types but share this panel, as both show just a period
    // of dates.
    pnlAvailability->SetVisible(type == vetPersonAvailability || type == vetAssetAvailability);
    // The row test comes first, so the hour controls are hidden when there is no finding.
    const bool limitHours = hasRow && result->FieldByName("RosterLimitHours")->GetAsString() == "Y";
    for (TControl* control :
         {static_cast<TControl*>(lblLimitHoursBetween), static_cast<TControl*>(lblLimitHoursAnd),
          static_cast<TControl*>(edtRosterLimitHoursBegin), static_cast<TControl*>(edtRosterLimitHoursEnd)})
        control->SetVisible(limitHours);
}

void TMRosterValidation::actPrintExecute() {
    CheckDefaultPrinter();
    std::unique_ptr<TRRosterValidation, TObjectFree> report(new TRRosterValidation(this));
    const std::string format = FormatSettings.ShortDateFormat + " " + FormatSettings.ShortTimeFormat;
    report->ValidationForm = this;
    TDataSet* roster = roster_->qrySelect;
    // The selected roster holds only the id of its type, so the name is looked up in
    // qryRosterType. If no type matches, the lookup gives a null value and the caption stays
    // empty.
    const Variant name = roster_->qryRosterType->Lookup(
        "idRosterType", roster->FieldByName("idRosterType")->GetAsVariant(), "Name");
    report->qrlRosterType->SetCaption(VarToStr(name));
    // An empty date and time prints as nothing; formatting it regardless would print the zero
    // date.
    auto moment = [&](const char* field) {
        TField* value = roster->FieldByName(field);
        return value->IsNull() ? std::string() : FormatDateTime(format, value->GetAsDateTime());
    };
    report->qrlFrom->SetCaption(moment("DTBegin"));
    report->qrlTo->SetCaption(moment("DTEnd"));
    // The captions must be set before this, since the preview lays out the report.
    report->Preview();
}

// The roster is attached only after the window is complete. When the modal loop ends the window is
// freed here, and its destructor closes the query if the module still exists.
void ShowRosterValidation(TComponent* owner, TDRoster* roster) {
    std::unique_ptr<TMRosterValidation, TObjectFree> window(new TMRosterValidation(owner));
    window->SetRoster(roster);
    window->ShowModal();
}
