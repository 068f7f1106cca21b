// The workgroup dialog. OK posts the row, which writes it at once; a post the database refuses (a
// duplicate or empty name) raises there, so the dialog stays open with what was typed.
#include "app/ui/M_BusinessUnitEdit.h"

#include "app/data/D_BusinessUnit.h"
#include "app/ui/EditDialog.h"
#include "app/ui/HelpTopics.h"
#include "platform/db/DataSource.h"
#include "platform/dbctrls/DBCtrls.h"
#include "platform/stdctrls/StdCtrls.h"

#include <memory>

// Builds a form of two edits and a lookup combo that have no data until SetDataModule gives them
// their sources. ShowBusinessUnitEdit runs the life of the dialog in a fixed order: construct,
// bind, then hand the form and its dataset to ShowEditDialog. The binding has to come before that
// last step, because GetDataSet reaches the dataset through the name edit.
TMBusinessUnitEdit::TMBusinessUnitEdit(TComponent* owner) : TForm(owner) {
    SetName("MBusinessUnitEdit");
    SetCaption("Workgroup");
    SetBorderIcons({biSystemMenu});
    SetPosition(poScreenCenter);
    SetClientWidth(352);
    SetClientHeight(125);
    SetHelpContext(1);
    const TAnchors widening{akLeft, akTop, akRight};
    dbeName = PlaceControl<TDBEdit>(this, "dbeName", 88, 8, 256, 21, widening);
    dbeName->SetDataField("Name");
    lblName = PlaceLabel(this, "lblName", "&Name", 8, dbeName);
    dbeDescription = PlaceControl<TDBEdit>(this, "dbeDescription", 88, 36, 256, 21, widening);
    dbeDescription->SetDataField("Description");
    lblDescription = PlaceLabel(this, "lblDescription", "&Description", 36, dbeDescription);
    dlcType = PlaceControl<TDBLookupComboBox>(this, "dlcType", 88, 64, 256, 21, widening);
    dlcType->SetDataField("idBusinessUnitType");
    dlcType->SetKeyField("idBusinessUnitType");
    dlcType->SetListField("Display");
    lblType = PlaceLabel(this, "lblType", "&Type", 64, dlcType);
    // The dataset is fetched through a lambda because no control has a source yet at this point; a
    // value taken now would be null.
    PlaceEditDialogButtons(
        this, [this] { return GetDataSet(); }, btnOK, btnCancel);
    fms = CreateEditDialogStorage(this, {fpPosition});
    SetHelpKey(this, [] { ShowHelpTopic("DefBusinessUnit.html"); });
}

void TMBusinessUnitEdit::SetDataModule(TDBusinessUnit* value) {
    dbeName->SetDataSource(value->dasSelect);
    dbeDescription->SetDataSource(value->dasSelect);
    // The list comes from the types and the value from dasSelect, so picking a type changes
    // idBusinessUnitType of the edited row, not the types.
    dlcType->SetListSource(value->dasBusinessUnitType);
    dlcType->SetDataSource(value->dasSelect);
}

// The name edit stands for all three controls, as they share dasSelect. Null until SetDataModule
// has run.
TDataSet* TMBusinessUnitEdit::GetDataSet() const {
    TDataSource* source = dbeName->GetDataSource();
    return source ? source->GetDataSet() : nullptr;
}

void ShowBusinessUnitEdit(TDBusinessUnit* dataModule) {
    std::unique_ptr<TMBusinessUnitEdit, TObjectFree> dialog(new TMBusinessUnitEdit(nullptr));
    dialog->SetDataModule(dataModule);
    ShowEditDialog(dialog.get(), dialog->GetDataSet());
}
