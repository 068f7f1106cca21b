// The Workgroup view. The grid holds every workgroup (there are few), so its Name sort orders them; after
// the dialog it reads them again, positioned on the row the dialog left current.
#include "app/ui/A_BusinessUnit.h"

#include "app/data/D_BusinessUnit.h"
#include "app/ui/M_BusinessUnitEdit.h"
#include "app/ui/M_Main.h"
#include "dbtreelist/qmDBGrid.h"
#include "odbc/ODBCComponents.h"
#include "platform/classes/ClassRegistry.h"
#include "platform/stdctrls/ActnList.h"

namespace {

const bool businessUnitRegistered = (RegisterClass<TABusinessUnit>(), true);

} // namespace

TABusinessUnit::TABusinessUnit(TComponent* owner) : TListViewFrame(owner) {
    (void)businessUnitRegistered;
    SetName("ABusinessUnit");
    dbg = new TqmDBGrid(this);
    dbg->SetName("dbg");
    dbg->SetParent(this);
    dbg->SetAlign(alClient);
    dbg->BeginUpdate();
    dbg->SetLookAndFeel(lfFlat);
    dbg->SetKeyField("idBusinessUnit");
    // Rows change through the dialog only: no editing, inserting or deleting in the grid itself. The
    // columns share the view's width (a description's field is far wider than its texts).
    dbg->SetOptions(dbg->GetOptions() - egoEditing - egoCanInsert - egoCanDelete + egoRowSelect +
                    egoLoadAllRecords + egoDblClick + egoStoreToRegistry + egoAutoWidth + egoDrawEndEllipsis);
    dbg->SetRegistryPath(ViewRegistryPath("ABusinessUnit"));
    auto column = [this](const char* name, const char* field, TqmTreeListColumnSort sorted) {
        auto* made = static_cast<TqmDBGridMaskColumn*>(
            dbg->CreateColumnEx(TComponentClass::Of<TqmDBGridMaskColumn>(), this));
        made->SetName(name);
        made->SetFieldName(field);
        made->SetSorted(sorted);
        return made;
    };
    dbgBusinessUnitType = column("dbgBusinessUnitType", "BusinessUnitType", csNone);
    dbgName = column("dbgName", "Name", csDown);
    dbgDescription = column("dbgDescription", "Description", csNone);
    dbg->EndUpdate();
    dbg->RestoreLayout();
    dbg->SetShowGroupPanel(true);
    dbg->OnDblClick = [this](TObject*) {
        if (IsBrowsing() && CanChangeFocusedRow()) EditInDialog();
    };

    CreateDataSetActions(
        {"Create a new Workgroup", "Edit the selected Workgroup", "Delete the selected Workgroup"}, dbg,
        ekGrid);
    actDataSetInsert->OnExecute = [this](TObject*) {
        if (!IsBrowsing()) return;
        dm_->qrySelect->Insert();
        EditInDialog();
    };
    actDataSetEdit->OnExecute = [this](TObject*) {
        if (!IsBrowsing() || !CanChangeFocusedRow()) return;
        dm_->qrySelect->Edit();
        EditInDialog();
    };
    actDataSetDelete->OnExecute = [this](TObject*) {
        if (IsBrowsing() && CanChangeFocusedRow()) dm_->qrySelect->Delete();
    };

    dm_ = new TDBusinessUnit(this);
    dbg->SetDataSource(dm_->dasSelect);
}

TABusinessUnit::~TABusinessUnit() {
    dbg->SetDataSource(nullptr);
    dm_->Free();
    dm_ = nullptr;
}

TDataSet* TABusinessUnit::GetListDataSet() const {
    return dm_ ? dm_->qrySelect : nullptr;
}

void TABusinessUnit::EditInDialog() {
    ShowBusinessUnitEdit(dm_);
    dbg->ReloadNodes();
}
