/*
 * Builds the resource grid over a data module that the view makes and frees itself. The
 * constructor sets up the columns and their saved layout, connects the data, then wires the
 * actions. Insert and edit put the dataset in the matching state and pass through one dialog step
 * that also reloads the grid, while a delete is applied at once and cancelled if that fails.
 */
#include "app/ui/A_RosterResource.h"

#include "app/data/D_RosterResource.h"
#include "app/ui/M_Main.h"
#include "app/ui/M_RosterResourceEdit.h"
#include "dbtreelist/qmDBGrid.h"
#include "odbc/ODBCComponents.h"
#include "platform/classes/ClassRegistry.h"
#include "platform/db/DataSource.h"
#include "platform/stdctrls/ActnList.h"

namespace {

// Registers the class during static initialization; the comma expression yields true, which gives
// the constant its value.
const bool rosterResourceRegistered = (RegisterClass<TARosterResource>(), true);

} // namespace

TARosterResource::TARosterResource(TComponent* owner) : TListViewFrame(owner) {
    (void)rosterResourceRegistered;
    SetName("ARosterResource");
    dbg = new TqmDBGrid(this);
    dbg->SetName("dbg");
    dbg->SetParent(this);
    dbg->SetAlign(alClient);
    dbg->SetLookAndFeel(lfFlat);
    dbg->SetOptions({egoColumnSizing, egoColumnMoving, egoTabThrough, egoRowSelect, egoCanNavigation,
                     egoLoadAllRecords, egoStoreToRegistry, egoDblClick, egoShowHourGlass,
                     egoDrawEndEllipsis});
    dbg->SetKeyField("idRosterResource");
    dbg->SetRegistryPath(ViewRegistryPath("ARosterResource"));
    dbg->SetShowGroupPanel(true);

    // Made without an owner, so the destructor has to free it. It comes before the columns because
    // two of them take their class from its fields.
    dmd = new TDRosterResource(nullptr);
    TDataSet* resources = dmd->qrySelect;
    auto column = [&](const char* fieldName, TComponentClass columnClass) {
        TqmDBTreeListColumn* made = dbg->CreateColumnEx(columnClass, this);
        made->SetName(std::string("dbg") + fieldName);
        made->SetFieldName(fieldName);
        return made;
    };
    column("Display", dbg->GetColumnClassForField(resources->FieldByName("Display")))->SetSorted(csUp);
    column("Identifier", TComponentClass::Of<TqmDBGridMaskColumn>());
    column("BusinessUnit", dbg->GetColumnClassForField(resources->FieldByName("BusinessUnit")));
    // Runs after the columns are made, so that a saved layout finds them.
    dbg->RestoreLayout();
    dbg->SetDataSource(dmd->dscSelect);
    dbg->OnDblClick = [this](TObject*) {
        if (IsBrowsing() && CanChangeFocusedRow()) EditResource();
    };

    CreateDataSetActions(
        {"Create a new Resource", "Edit the selected Resource", "Delete the selected Resource"}, dbg, ekGrid);
    actDataSetInsert->OnExecute = [this](TObject*) {
        dmd->qrySelect->Insert();
        EditResource();
    };
    actDataSetEdit->OnExecute = [this](TObject*) {
        dmd->qrySelect->Edit();
        EditResource();
    };
    actDataSetDelete->OnExecute = [this](TObject*) { DeleteResource(); };
}

TARosterResource::~TARosterResource() {
    // The grid lets go of the data module's rows before they go.
    dbg->SetDataSource(nullptr);
    dmd->Free();
}

// Null until the constructor has created the data module, for a caller that asks that early.
TDataSet* TARosterResource::GetListDataSet() const {
    return dmd ? dmd->qrySelect : nullptr;
}

void TARosterResource::EditResource() {
    ShowRosterResourceEdit(dmd);
    dbg->ReloadNodes();
}

void TARosterResource::DeleteResource() {
    TDataSet* resources = dmd->qrySelect;
    // Read before the delete, which takes the dataset off this row; the failure path needs the key
    // to find the row again.
    const Variant id = resources->FieldByName("idRosterResource")->GetAsVariant();
    resources->Delete();
    try {
        dmd->ApplyUpdates();
    } catch (...) {
        // The row comes back: nothing of the delete reached the file. It stays the current row, so that a
        // second Ctrl+Del asks about the same resource.
        dmd->CancelUpdates();
        resources->Locate("idRosterResource", id, {});
        throw;
    }
}
