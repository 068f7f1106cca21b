// The resource dialog's "Constraints" page: the constraints grid with its Insert and Delete, on the resources
// data module's constraint rows.
#include "app/data/D_RosterResource.h"
#include "app/ui/AppImages.h"
#include "app/ui/ColumnFit.h"
#include "app/ui/M_Main.h"
#include "app/ui/M_RosterResourceEdit.h"
#include "controls/Common.h"
#include "dbtreelist/qmDBGrid.h"
#include "dbtreelist/qmGrClms.h"
#include "odbc/ODBCComponents.h"
#include "platform/db/DataSource.h"
#include "platform/forms/Messages.h"
#include "platform/graphics/ImgList.h"
#include "platform/stdctrls/ActnList.h"
#include "platform/stdctrls/ComCtrls.h"
#include "platform/stdctrls/Dialogs.h"
#include "platform/stdctrls/Menus.h"

#include <algorithm>

namespace {

const char* const constraintQuestion = "Are you sure you want to delete this constraint ?";

} // namespace

void TMRosterResourceEdit::CreateConstraints() {
    acl = new TActionList(this);
    acl->SetName("acl");
    if (MMain) acl->SetImages(MMain->ilsSmall);
    auto action = [this](const char* name, const char* caption, int image, TShortCut key) {
        auto* made = new TAction(this);
        made->SetName(name);
        made->SetActionList(acl);
        made->SetCategory("DataSet");
        made->SetCaption(caption);
        made->SetImageIndex(image);
        made->SetShortCut(key);
        return made;
    };
    actDataSetInsert = action("actDataSetInsert", "&Insert", aiInsert, 0);
    actDataSetInsert->OnExecute = [this](TObject*) { InsertConstraint(); };
    actDataSetDelete = action("actDataSetDelete", "&Delete", aiDelete, ShortCut(VK_DELETE, {ssCtrl}));
    actDataSetDelete->OnExecute = [this](TObject*) { DeleteConstraint(); };
    acl->OnUpdate = [this](TBasicAction* updated, bool& handled) {
        TDataSet* constraints = dataModule_ ? dataModule_->qryResourceConstraint : nullptr;
        const TDataSetState state = constraints ? constraints->GetState() : dsInactive;
        bool enabled = state == dsBrowse || state == dsEdit || state == dsInsert;
        // Delete needs a row: a new one being typed, or one of the list.
        if (updated == actDataSetDelete) enabled = enabled && (state == dsInsert || !constraints->IsEmpty());
        static_cast<TCustomAction*>(updated)->SetEnabled(enabled);
        handled = true;
    };

    tlbConstraint = new TToolBar(this);
    tlbConstraint->SetName("tlbConstraint");
    tlbConstraint->SetParent(tbsConstraints);
    tlbConstraint->SetAlign(alTop);
    tlbConstraint->SetFlat(true);
    if (MMain) tlbConstraint->SetImages(MMain->ilsSmall);
    pmnConstraint = new TPopupMenu(this);
    pmnConstraint->SetName("pmnConstraint");
    if (MMain) pmnConstraint->SetImages(MMain->ilsSmall);
    for (TAction* shared : {actDataSetInsert, actDataSetDelete}) {
        auto* button = new TToolButton(this);
        button->SetName("tbt" + shared->GetName().substr(3));
        button->SetParent(tlbConstraint);
        button->SetAction(shared);
        auto* item = new TMenuItem(this);
        item->SetName("mni" + shared->GetName().substr(3));
        item->SetAction(shared);
        pmnConstraint->GetItems()->Add(item);
    }

    dbg = new TqmDBGrid(this);
    dbg->SetName("dbg");
    dbg->SetParent(tbsConstraints);
    dbg->SetAlign(alClient);
    dbg->SetLookAndFeel(lfFlat);
    // Insert in the grid starts a constraint there and Tab goes from cell to cell; Ctrl+Del is the page's
    // action, with its question.
    dbg->SetOptions({egoColumnSizing, egoColumnMoving, egoEditing, egoTabs, egoTabThrough, egoCanNavigation,
                     egoCancelOnExit, egoImmediateEditor, egoCanInsert, egoLoadAllRecords,
                     egoStoreToRegistry});
    dbg->SetKeyField("idResourceConstraint");
    // Its own key: the resource list's grid keeps its layout under the view's name.
    dbg->SetRegistryPath((MMain ? MMain->GetRegistryKey() : std::string()) + "\\MRosterResourceEdit");
    dbg->SetShowGroupPanel(true);
    dbg->SetPopupMenu(pmnConstraint);
}

void TMRosterResourceEdit::BindConstraints() {
    TDataSource* constraints = dataModule_ ? dataModule_->dscResourceConstraint : nullptr;
    dbg->SetDataSource(constraints);
    if (constraints && dbg->GetColumnCount() == 0) {
        // The columns follow the constraint fields' kinds, so they are made once the fields exist.
        TDataSet* rows = constraints->GetDataSet();
        for (const char* fieldName :
             {"DateBegin", "TimeBegin", "DateEnd", "TimeEnd", "ResourceConstraintType"}) {
            TqmDBTreeListColumn* column =
                dbg->CreateColumnEx(dbg->GetColumnClassForField(rows->FieldByName(fieldName)), this);
            column->SetName(std::string("dbg") + fieldName);
            column->SetFieldName(fieldName);
            // Dates and times start as wide as their texts, so that the five columns fit the page.
            if (column->GetFieldName() != "ResourceConstraintType")
                column->SetWidth(FitMomentColumn(column, rows->FieldByName(fieldName), dbg->GetFont(),
                                                 dbg->GetHeaderFont()));
        }
        // The type's list shows "(none)" for no type, and Delete takes the type away.
        auto* type = static_cast<TqmDBGridLookupColumn*>(dbg->ColumnByFieldName("ResourceConstraintType"));
        type->SetListFieldName("Display");
        type->SetClearKey(ShortCut(VK_DELETE, {}));
        dbg->BeginSorting();
        dbg->ColumnByFieldName("DateBegin")->SetSorted(csUp);
        dbg->ColumnByFieldName("TimeBegin")->SetSorted(csUp);
        dbg->EndSorting();
        dbg->RestoreLayout();
    }
    if (!constraints) return;
    // Dates and times whole beside their sort marks, and the type's caption whole; a wider stored width
    // stays.
    TDataSet* rows = constraints->GetDataSet();
    for (const char* fieldName : {"DateBegin", "TimeBegin", "DateEnd", "TimeEnd"})
        if (TqmDBTreeListColumn* column = dbg->ColumnByFieldName(fieldName))
            FitMomentColumn(column, rows->FieldByName(fieldName), dbg->GetFont(), dbg->GetHeaderFont());
    if (TqmDBTreeListColumn* type = dbg->ColumnByFieldName("ResourceConstraintType"))
        type->SetWidth(
            std::max(type->GetWidth(), TextWidthIn(dbg->GetHeaderFont(), type->GetCaption()) + 12));
}

void TMRosterResourceEdit::InsertConstraint() {
    TDataSet* constraints = dataModule_->qryResourceConstraint;
    constraints->Insert();
    constraints->Post();
    pgc->SetActivePage(tbsConstraints);
    if (dbg->CanFocus()) dbg->SetFocus();
}

void TMRosterResourceEdit::DeleteConstraint() {
    if (MessageDlg(constraintQuestion, mtConfirmation, {mbYes, mbNo}, 0) == mrYes)
        dataModule_->qryResourceConstraint->Delete();
}
