/*
 * Edits one roster resource in a modal dialog with a page of details and a page of constraints.
 * The constructor builds the controls and gives them their field names only; SetDataModule then
 * connects them to the data module's sources and opens the constraints. The SubClass value decides
 * whether the person's or the asset's fields show. OK has the module apply its updates and closes
 * only if that succeeds, while any other way out cancels them. The module is borrowed and has to
 * outlive the dialog, whose destructor disconnects the controls.
 */
#include "app/ui/M_RosterResourceEdit.h"

#include "app/data/D_RosterResource.h"
#include "app/ui/EditDialog.h"
#include "app/ui/HelpTopics.h"
#include "app/ui/M_Main.h"
#include "controls/ADBLookupComboBox.h"
#include "controls/DBDateTimeSpin.h"
#include "controls/Placement.h"
#include "controls/qmDBComb.h"
#include "odbc/ODBCComponents.h"
#include "platform/db/DataSource.h"
#include "platform/dbctrls/DBCtrls.h"
#include "platform/forms/ExtCtrls.h"
#include "platform/stdctrls/ComCtrls.h"
#include "platform/stdctrls/StdCtrls.h"

namespace {

// A control of a row of the details, with its label at the row's left (at labelLeft).
template <typename T>
T* Labelled(TComponent* owner, TWinControl* parent, const std::string& name, const char* caption, int top,
            int left, int width, int labelLeft = 8) {
    // The label's name swaps the control's three-letter prefix for "lbl", so "edtRate" gives
    // "lblRate"; a name shorter than three characters would make substr throw. The label fills the
    // space up to 4 pixels before the control: with left 104 and labelLeft 8 it is 92 wide. The 3
    // pixels added to top bring its text level with the text in the control.
    auto* label = PlaceControl<TLabel>(owner, parent, "lbl" + name.substr(3), labelLeft, top + 3,
                                       left - labelLeft - 4, 16);
    label->SetCaption(caption);
    T* control = PlaceControl<T>(owner, parent, name, left, top, width, 21);
    // The accelerator letter in the caption moves the focus to this control.
    label->SetFocusControl(control);
    return control;
}

// Dates share one column at 136, in line with the text fields of both panels, and show no time of
// day.
TDBDateTimeSpin* DateSpin(TComponent* owner, TWinControl* parent, const std::string& name,
                          const char* caption, int top) {
    auto* spin = Labelled<TDBDateTimeSpin>(owner, parent, name, caption, top, 136, 110);
    spin->SetDTFormat(dtfShortDate);
    return spin;
}

} // namespace

TMRosterResourceEdit::TMRosterResourceEdit(TComponent* owner) : TForm(owner) {
    SetName("MRosterResourceEdit");
    SetCaption("Roster Resource");
    SetBorderIcons({biSystemMenu});
    SetPosition(poScreenCenter);
    SetHelpContext(1);
    // Wide enough for the constraints' four dates and times and their type side by side.
    constexpr int width = 620;
    // The right-hand positions are worked out from this width: the page control runs from 8 to
    // 612, and Cancel, at 537 and 75 wide, ends at 612 as well.
    SetClientWidth(width);
    SetClientHeight(437);
    pgc = PlaceControl<TPageControl>(this, this, "pgc", 8, 8, width - 16, 392);
    pgc->SetAnchors({akLeft, akTop, akRight});
    tbsDetails = new TTabSheet(this);
    tbsDetails->SetName("tbsDetails");
    tbsDetails->SetCaption("Details");
    tbsDetails->SetPageControl(pgc);
    tbsConstraints = new TTabSheet(this);
    tbsConstraints->SetName("tbsConstraints");
    tbsConstraints->SetCaption("Constraints");
    tbsConstraints->SetPageControl(pgc);
    // Both calls come after the tab sheets are made, because the sheets are the parents of the
    // controls they create.
    CreateDetails();
    CreateConstraints();
    btnOk = PlaceControl<TButton>(this, this, "btnOk", width - 164, 406, 75, 25);
    btnOk->SetCaption("&OK");
    btnOk->SetDefault(true);
    btnOk->SetAnchors({akTop, akRight});
    // Neither button has a fixed modal result; the handlers set it, so that the module's work is
    // done before the dialog closes.
    btnOk->OnClick = [this](TObject*) { btnOkClick(); };
    btnCancel = PlaceControl<TButton>(this, this, "btnCancel", width - 83, 406, 75, 25);
    btnCancel->SetCaption("&Cancel");
    btnCancel->SetCancel(true);
    btnCancel->SetAnchors({akTop, akRight});
    btnCancel->OnClick = [this](TObject*) { btnCancelClick(); };

    fms = CreateEditDialogStorage(this, {fpPosition});
    SetHelpKey(this, [] { ShowHelpTopic("HowResource.html"); });
    pgc->SetActivePage(tbsDetails);
}

TMRosterResourceEdit::~TMRosterResourceEdit() {
    // The controls let go of the module's sources while they are whole.
    SetDataModule(nullptr);
}

// Only field names are set here. Without a source the controls show no data until BindControls
// gives them one, so a control added here must be added there too.
void TMRosterResourceEdit::CreateDetails() {
    TTabSheet* page = tbsDetails;
    cmbBusinessUnit = Labelled<TADBLookupComboBox>(this, page, "cmbBusinessUnit", "&Workgroup", 10, 104, 252);
    cmbBusinessUnit->SetKeyField("idBusinessUnit");
    cmbBusinessUnit->SetListField("Display");
    cmbBusinessUnit->SetDataField("idBusinessUnit");
    rdgSubClass = PlaceControl<TDBRadioGroup>(this, page, "rdgSubClass", 8, 36, 348, 40);
    rdgSubClass->SetCaption("&Resource");
    rdgSubClass->SetColumns(2);
    rdgSubClass->GetItems()->Add("&Person");
    rdgSubClass->GetItems()->Add("&Asset");
    // Items and values pair up by position: the items are what the user sees, with their
    // accelerators, and the values are what the SubClass field stores. ShowSubClassPanel compares
    // against these same two strings.
    rdgSubClass->GetValues()->Add("Person");
    rdgSubClass->GetValues()->Add("Asset");
    rdgSubClass->SetDataField("SubClass");
    // The group shows the field's kind and the user's choice before it is written: both click it.
    rdgSubClass->OnClick = [this](TObject*) { ShowSubClassPanel(); };
    edtIdentifier = Labelled<TDBEdit>(this, page, "edtIdentifier", "&Identifier", 84, 104, 120);
    edtIdentifier->SetDataField("Identifier");
    cmbResourceType =
        Labelled<TADBLookupComboBox>(this, page, "cmbResourceType", "Resource &Type", 110, 104, 252);
    cmbResourceType->SetKeyField("idResourceType");
    cmbResourceType->SetListField("Display");
    cmbResourceType->SetDataField("idResourceType");
    edtRate = Labelled<TDBEdit>(this, page, "edtRate", "Rate", 136, 104, 120);
    edtRate->SetDataField("Rate");
    cmbRateScale = PlaceControl<TqmDBComboBox>(this, page, "cmbRateScale", 232, 136, 124, 21);
    // With values enabled the field stores the paired value and not the text: Hourly writes 1 and
    // Daily writes 2. The two lists must keep the same order.
    cmbRateScale->SetEnableValues(true);
    cmbRateScale->SetStyle(csDropDownList);
    cmbRateScale->GetItems()->Add("Hourly");
    cmbRateScale->GetItems()->Add("Daily");
    cmbRateScale->GetValues()->Add("1");
    cmbRateScale->GetValues()->Add("2");
    cmbRateScale->SetDataField("RateScale");

    // The person's and the asset's parts share one place; the kind shows one of them.
    auto panel = [&](const char* name) {
        // Both panels get the same rectangle below the rate row, and both start hidden, so nothing
        // overlaps before ShowSubClassPanel has picked one.
        TPanel* made = PlaceControl<TPanel>(this, page, name, 0, 164, 364, 202);
        made->SetBevelOuter(bvNone);
        made->SetCaption("");
        made->SetVisible(false);
        return made;
    };
    pnlPerson = panel("pnlPerson");
    edtNameFamily = Labelled<TDBEdit>(this, pnlPerson, "edtNameFamily", "Family &Name", 0, 136, 220);
    edtNameFamily->SetDataField("NameFamily");
    edtNameFirstGiven =
        Labelled<TDBEdit>(this, pnlPerson, "edtNameFirstGiven", "&First Given Name", 25, 136, 220);
    edtNameFirstGiven->SetDataField("NameFirstGiven");
    edtNameSecondGiven =
        Labelled<TDBEdit>(this, pnlPerson, "edtNameSecondGiven", "Second &Given Name", 50, 136, 220);
    edtNameSecondGiven->SetDataField("NameSecondgiven");
    dtsDateBeginEmployment =
        DateSpin(this, pnlPerson, "dtsDateBeginEmployment", "&Start Employment Date", 75);
    dtsDateBeginEmployment->SetDataField("DateBeginEmployment");
    dtsDateEndEmployment = DateSpin(this, pnlPerson, "dtsDateEndEmployment", "&End Employment Date", 100);
    dtsDateEndEmployment->SetDataField("DateEndEmployment");
    grpPhone = PlaceControl<TGroupBox>(this, pnlPerson, "grpPhone", 8, 126, 348, 48);
    grpPhone->SetCaption("Phone");
    // The three numbers share one line, so each label gets its own left edge in place of the usual
    // 8. Home's box ends at 112 and Work's label starts at 120; Work's box ends at 226 and
    // Mobile's label starts at 232.
    edtPhHome = Labelled<TDBEdit>(this, grpPhone, "edtPhHome", "&Home", 18, 44, 68, 8);
    edtPhHome->SetDataField("PhHome");
    edtPhWork = Labelled<TDBEdit>(this, grpPhone, "edtPhWork", "&Work", 18, 158, 68, 120);
    edtPhWork->SetDataField("PhWork");
    edtPhMobile = Labelled<TDBEdit>(this, grpPhone, "edtPhMobile", "&Mobile", 18, 274, 68, 232);
    edtPhMobile->SetDataField("PhMobile");
    edtFxHome = Labelled<TDBEdit>(this, pnlPerson, "edtFxHome", "Fa&x", 180, 136, 120);
    edtFxHome->SetDataField("FxHome");

    pnlAsset = panel("pnlAsset");
    edtName = Labelled<TDBEdit>(this, pnlAsset, "edtName", "&Name", 0, 136, 220);
    edtName->SetDataField("Name");
    dtsDateAcquisition = DateSpin(this, pnlAsset, "dtsDateAcquisition", "Ac&quisition Date", 25);
    dtsDateAcquisition->SetDataField("DateAcquisition");
    dtsDateDisposal = DateSpin(this, pnlAsset, "dtsDateDisposal", "&Disposal Date", 50);
    dtsDateDisposal->SetDataField("DateDisposal");
}

// The pointer is stored first because BindControls reads it. Passing null disconnects every bound
// control and opens nothing, which is how the destructor uses it.
void TMRosterResourceEdit::SetDataModule(TDRosterResource* value) {
    dataModule_ = value;
    BindControls();
    if (dataModule_) dataModule_->OpenResourceConstraints();
}

// The same code binds and unbinds: without a module each source is null.
void TMRosterResourceEdit::BindControls() {
    TDataSource* resource = dataModule_ ? dataModule_->dscSelect : nullptr;
    for (TDBEdit* edit : {edtIdentifier, edtRate, edtNameFamily, edtNameFirstGiven, edtNameSecondGiven,
                          edtPhHome, edtPhWork, edtPhMobile, edtFxHome, edtName})
        edit->SetDataSource(resource);
    for (TDBDateTimeSpin* spin :
         {dtsDateBeginEmployment, dtsDateEndEmployment, dtsDateAcquisition, dtsDateDisposal})
        spin->SetDataSource(resource);
    rdgSubClass->SetDataSource(resource);
    cmbRateScale->SetDataSource(resource);
    // A lookup needs two sources: the resource's row, where the chosen id is written, and the list
    // from which it is chosen. The same goes for the resource type below.
    cmbBusinessUnit->SetDataSource(resource);
    cmbBusinessUnit->SetListSource(dataModule_ ? dataModule_->dscBusinessUnit : nullptr);
    cmbResourceType->SetDataSource(resource);
    cmbResourceType->SetListSource(dataModule_ ? dataModule_->dscResourceType : nullptr);

    BindConstraints();
    // This has to follow the binding of the radio group, so that the panel matches the row now
    // connected.
    ShowSubClassPanel();
}

// The comparison is exact, upper and lower case included. An empty or unknown kind hides both
// panels, so a new resource shows neither until its kind is chosen.
void TMRosterResourceEdit::ShowSubClassPanel() {
    const std::string kind = rdgSubClass->GetValue();
    pnlPerson->SetVisible(kind == "Person");
    pnlAsset->SetVisible(kind == "Asset");
}

// The state of the row is looked at on showing, so the module must be set before the dialog is
// shown. For an existing resource with a kind the group is disabled, and the kind cannot be
// changed.
void TMRosterResourceEdit::DoShow() {
    if (dataModule_) {
        // A new resource chooses its kind; so does one stored without a kind, which could not be saved
        // otherwise.
        rdgSubClass->SetEnabled(dataModule_->qrySelect->GetState() == dsInsert ||
                                dataModule_->qrySelect->FieldByName("SubClass")->GetAsString().empty());
        dataModule_->OpenResourceConstraints();
    }
    // Typing starts in the first field, not on the page's tab, which is first in the tab order.
    SetActiveControl(cmbBusinessUnit);
    // The inherited call comes last, when the group and the active control are already set.
    TForm::DoShow();
}

// Any result but mrOk counts as cancelling. After OK the updates are already applied and must be
// left alone; after the Cancel button this can call CancelUpdates a second time.
void TMRosterResourceEdit::DoClose(TCloseAction& action) {
    // Closed by the window's close box: nothing typed is kept.
    if (GetModalResult() != mrOk && dataModule_) dataModule_->CancelUpdates();
    TForm::DoClose(action);
}

// The result is set only after ApplyUpdates has returned. If that throws, the dialog stays open
// with the entries still in it, so the user can correct them and try again. Without a module OK
// does nothing and the dialog does not close.
void TMRosterResourceEdit::btnOkClick() {
    if (!dataModule_) return;
    dataModule_->ApplyUpdates();
    SetModalResult(mrOk);
}

// Unlike OK, Cancel closes the dialog even when there is no module.
void TMRosterResourceEdit::btnCancelClick() {
    if (dataModule_) dataModule_->CancelUpdates();
    SetModalResult(mrCancel);
}

// The dialog has no owner, so the smart pointer alone frees it, also when showing it throws. The
// module is set before ShowModal because DoShow needs it. The modal result is not passed on, so
// the caller cannot tell OK from Cancel by this call.
void ShowRosterResourceEdit(TDRosterResource* dataModule) {
    std::unique_ptr<TMRosterResourceEdit, TObjectFree> dialog(new TMRosterResourceEdit(nullptr));
    dialog->SetDataModule(dataModule);
    dialog->ShowModal();
}
