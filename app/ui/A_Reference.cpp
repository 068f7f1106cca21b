// The Reference Data view. The table nodes keep the query's order (index 1 to 7) whatever column is
// sorted; the sort orders the rows within each table. Table nodes are neither edited nor deleted.
#include "app/ui/A_Reference.h"

#include "app/data/D_Reference.h"
#include "app/ui/M_ReferenceEdit.h"
#include "dbtreelist/qmDBTL.h"
#include "odbc/ODBCComponents.h"
#include "platform/classes/ClassRegistry.h"
#include "platform/graphics/Graphics.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/Variant.h"
#include "platform/stdctrls/ActnList.h"

namespace {

const bool referenceRegistered = (RegisterClass<TAReference>(), true);

TqmDBTreeListMaskColumn* AddColumn(TqmDBTreeList* tree, TComponent* owner, const char* name,
                                   const char* field, int width) {
    auto* column = static_cast<TqmDBTreeListMaskColumn*>(
        tree->CreateColumnEx(TComponentClass::Of<TqmDBTreeListMaskColumn>(), owner));
    column->SetName(name);
    column->SetFieldName(field);
    column->SetWidth(width);
    return column;
}

// The table index a table node's key holds.
int TableIndexOf(const TqmTreeListNode* node) {
    return StrToIntDef(VarToStr(TCustomqmDBTreeListControl::NodeKey(node)), 0);
}

} // namespace

TAReference::TAReference(TComponent* owner) : TListViewFrame(owner) {
    (void)referenceRegistered;
    SetName("AReference");
    dbt = new TqmDBTreeList(this);
    dbt->SetName("dbt");
    dbt->SetParent(this);
    dbt->SetAlign(alClient);
    dbt->BeginUpdate();
    dbt->SetBorderStyle(bsNone);
    dbt->SetLookAndFeel(lfFlat);
    dbt->SetPaintStyle(psOutlook);
    dbt->SetShowGrid(true);
    dbt->SetHideFocusRect(true);
    dbt->SetHideSelection(true);
    dbt->SetGroupNodeTextColor(clWindowText);
    dbt->SetKeyField("TreeId");
    dbt->SetParentField("ParentTreeId");
    dbt->SetRootValue("ROOT");
    // Rows change table only through their statements: no dragging, and deletes go through the action.
    dbt->SetOptionsBehavior(
        (dbt->GetOptionsBehavior() - etoAutoDragDrop - etoAutoDragDropCopy - etoImmediateEditor) +
        etoDblClick + etoStoreToRegistry);
    dbt->SetOptionsDB(dbt->GetOptionsDB() - etoCanDelete - etoConfirmDelete + etoLoadAllRecords +
                      etoCheckHasChildren);
    // The columns share the view's width: a description's field is far wider than its texts, which would
    // otherwise scroll sideways in any window.
    dbt->SetOptionsView(dbt->GetOptionsView() - etoRowSelect + etoHideFocusRect + etoDrawEndEllipsis +
                        etoAutoWidth);
    dbt->SetRegistryPath(ViewRegistryPath("AReference"));
    dbtName = AddColumn(dbt, this, "dbtName", "Name", 250);
    dbtName->SetSorted(csUp);
    // The table captions keep their room; the description takes the rest.
    dbtName->SetMinWidth(dbtName->GetWidth());
    dbtDescription = AddColumn(dbt, this, "dbtDescription", "Description", 1000);
    dbt->EndUpdate();
    dbt->RestoreLayout();
    dbt->OnEditing = [this](TObject*, TqmTreeListNode* node, bool& allow) { allow = !IsTableNode(node); };
    dbt->OnCustomDrawCell = [this](TObject*, TCanvas*, const TRect&, TqmTreeListNode* node,
                                   TqmTreeListColumn*, bool selected, bool, bool, std::string&, TColor& color,
                                   TFont* font, TAlignment&, bool&) {
        if (selected) return;
        const bool tableNode = node->GetLevel() == 0;
        color = tableNode ? dbt->GetGroupNodeColor() : dbt->GetColor();
        font->SetColor(tableNode ? dbt->GetGroupNodeTextColor() : dbt->GetFont()->GetColor());
    };
    dbt->OnCompare = [this](TObject*, TqmTreeListNode* a, TqmTreeListNode* b, int& compare) {
        // The tree negates the answer for a descending sort; the table nodes keep index order either way.
        const bool descending = dbtName->GetSorted() == csDown || dbtDescription->GetSorted() == csDown;
        if (a->GetLevel() == 0) {
            const int order = TableIndexOf(a) - TableIndexOf(b);
            compare = descending ? -order : order;
            return;
        }
        const int column =
            dbtDescription->GetSorted() != csNone ? dbtDescription->GetIndex() : dbtName->GetIndex();
        compare = VarCompare(dbt->GetSortValue(a, column), dbt->GetSortValue(b, column));
    };
    dbt->OnDblClick = [this](TObject*) { dbtDblClick(); };

    CreateDataSetActions({"Insert a record", "Edit the selected record", "Delete the selected record"}, dbt,
                         ekTree);
    actDataSetInsert->OnExecute = [this](TObject*) {
        if (!IsBrowsing()) return;
        dm_->qrySelect->Insert();
        EditReference(dm_->dasSelect);
    };
    actDataSetEdit->OnExecute = [this](TObject*) {
        if (!IsBrowsing() || !CanChangeFocusedRow()) return;
        dm_->qrySelect->Edit();
        EditReference(dm_->dasSelect);
    };
    actDataSetDelete->OnExecute = [this](TObject*) {
        if (IsBrowsing() && CanChangeFocusedRow()) dm_->qrySelect->Delete();
    };

    dm_ = new TDReference(this);
    dbt->SetDataSource(dm_->dasSelect);
}

TAReference::~TAReference() {
    // The tree lets go of the data source before the data module frees it.
    dbt->SetDataSource(nullptr);
    dm_->Free();
    dm_ = nullptr;
}

TDataSet* TAReference::GetListDataSet() const {
    return dm_ ? dm_->qrySelect : nullptr;
}

bool TAReference::IsTableNode(TqmTreeListNode* node) const {
    return node && VarToStr(static_cast<TqmDBTreeListNode*>(node)->ParentKey) == dbt->GetRootValue();
}

bool TAReference::CanChangeFocusedRow() const {
    return TListViewFrame::CanChangeFocusedRow() &&
           GetListDataSet()->FieldByName("ParentTreeId")->GetAsString() != dbt->GetRootValue();
}

void TAReference::dbtDblClick() {
    if (!IsBrowsing()) return;
    if (dm_->qrySelect->FieldByName("ParentTreeId")->GetAsString() == dbt->GetRootValue())
        dm_->qrySelect->Insert();
    EditReference(dm_->dasSelect);
}

bool TAReference::PostPendingEdit() {
    dbt->HideEditor();
    TDataSet* dataSet = GetListDataSet();
    if (dataSet && (dataSet->GetState() == dsEdit || dataSet->GetState() == dsInsert)) dataSet->Post();
    return true;
}
