// The Roster view. The tree shows the roster data module's tree query; every change goes through the
// module and its dialogs, so the tree itself edits nothing and only follows the query. After a dialog
// the query is read again and the row that was current is focused again.
#include "app/ui/A_Roster.h"

#include "app/data/D_Roster.h"
#include "app/ui/ActionToolBar.h"
#include "app/ui/AppImages.h"
#include "app/ui/ColumnFit.h"
#include "app/ui/M_Main.h"
#include "app/ui/M_RosterCopy.h"
#include "app/ui/M_RosterEdit.h"
#include "app/ui/M_RosterTypeEdit.h"
#include "controls/Placement.h"
#include "dbtreelist/qmDBTL.h"
#include "odbc/ODBCComponents.h"
#include "platform/classes/ClassRegistry.h"
#include "platform/db/DataSource.h"
#include "platform/db/Fields.h"
#include "platform/graphics/GraphicsObjects.h"
#include "platform/graphics/ImgList.h"
#include "platform/stdctrls/ActnList.h"
#include "platform/stdctrls/ComCtrls.h"
#include "platform/stdctrls/Menus.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace {

const bool rosterRegistered = [] {
    RegisterClass<TARoster>();
    return true;
}();

} // namespace

TARoster::TARoster(TComponent* owner) : TFrame(owner) {
    (void)rosterRegistered;
    SetName("ARoster");
    CreateActions();
    CreateMenu();
    CreateTree();
    OnEnter = [this](TObject* sender) { FrameEnter(sender); };
    // The data module comes after the frame's own controls, so the tree loads once, bound.
    DRoster = new TDRoster(this);
    // Begin and End hold the longest date and time the locale writes whole, however the columns share
    // the tree's width.
    TField* moment = DRoster->qrySelect->FieldByName("DTBegin");
    for (TqmTreeListColumn* column : {dbtDTBegin, dbtDTEnd})
        column->SetMinWidth(std::max(column->GetMinWidth(),
                                     FitMomentColumn(column, moment, dbt->GetFont(), dbt->GetHeaderFont())));
    dbt->SetDataSource(DRoster->dasSelect);
    FocusCurrentRow();
}

TARoster::~TARoster() {
    // The tree stores its layout from the fields its columns show, so it goes before the module's queries.
    dbt->Free();
    dbt = nullptr;
    DRoster->Free();
    DRoster = nullptr;
}

void TARoster::CreateTree() {
    dbt = new TqmDBTreeList(this);
    dbt->SetName("dbt");
    dbt->SetParent(this);
    dbt->SetAlign(alClient);
    dbt->BeginUpdate();
    auto column = [this](const char* fieldName, const TComponentClass& columnClass) {
        auto* made = dbt->CreateColumnEx(columnClass, this);
        made->SetName(std::string("dbt") + fieldName);
        made->SetFieldName(fieldName);
        return made;
    };
    dbtParentTreeId = column("ParentTreeId", TComponentClass::Of<TqmDBTreeListColumn>());
    dbtParentTreeId->SetVisible(false);
    dbtDisplay = column("Display", TComponentClass::Of<TqmDBTreeListMaskColumn>());
    dbtDisplay->SetCaption("Name / Status");
    // Room for a roster type's name beside its expand button when Begin and End take theirs.
    dbtDisplay->SetMinWidth(160);
    dbtDisplay->SetSorted(csUp);
    dbtDTBegin = column("DTBegin", TComponentClass::Of<TqmDBTreeListColumn>());
    dbtDTBegin->SetMinWidth(80);
    dbtDTEnd = column("DTEnd", TComponentClass::Of<TqmDBTreeListColumn>());
    dbtDTEnd->SetMinWidth(80);
    dbtDescription = column("Description", TComponentClass::Of<TqmDBTreeListColumn>());
    dbt->SetKeyField("TreeId");
    dbt->SetParentField("ParentTreeId");
    dbt->SetRootValue("ROOT");
    dbt->SetPaintStyle(psOutlook);
    dbt->SetLookAndFeel(lfFlat);
    dbt->SetShowGrid(true);
    dbt->SetHideSelection(true);
    // Roster types read as the Reference Data view's tables: dark text on the group colour.
    dbt->SetGroupNodeTextColor(clWindowText);
    // Changes go through the dialogs: no in-place editing, no dragging of rows to other parents.
    dbt->SetOptionsBehavior({etoAutoSort, etoDblClick, etoDragScroll, etoStoreToRegistry});
    dbt->SetOptionsDB({etoCancelOnExit, etoCanNavigation, etoCheckHasChildren, etoLoadAllRecords});
    dbt->SetOptionsView({etoAutoWidth, etoDrawEndEllipsis, etoHideFocusRect, etoRowSelect, etoUseBitmap});
    if (MMain) dbt->SetRegistryPath(MMain->GetRegistryKey() + "\\ARoster");
    dbt->SetPopupMenu(pmn);
    dbt->EndUpdate();
    dbt->RestoreLayout();
    dbt->OnDblClick = [this](TObject* sender) { dbtDblClick(sender); };
    dbt->OnChangeNode = [this](TObject* sender, TqmTreeListNode* oldNode, TqmTreeListNode* node) {
        dbtChangeNode(sender, oldNode, node);
    };
    dbt->OnCustomDrawCell = [this](TObject* sender, TCanvas* canvas, const TRect& rect, TqmTreeListNode* node,
                                   TqmTreeListColumn* column, bool selected, bool focused, bool newItemRow,
                                   std::string& text, TColor& color, TFont* font, TAlignment& alignment,
                                   bool& done) {
        dbtCustomDrawCell(sender, canvas, rect, node, column, selected, focused, newItemRow, text, color,
                          font, alignment, done);
    };
}

void TARoster::CreateActions() {
    acl = new TActionList(this);
    acl->SetName("acl");
    if (MMain) acl->SetImages(MMain->ilsSmall);
    struct Spec {
        TAction*& Action;
        const char* Name;
        const char* Caption;
        const char* ShortCut;
        const char* Hint;
        int Image;
        void (TARoster::*Execute)(TObject*);
        void (TARoster::*Update)(TObject*);
    };
    const Spec specs[] = {
        {actDataSetInsertRosterType, "actDataSetInsertRosterType", "Insert Roster &Type", "Ins",
         "Create a new Roster Type", aiInsert, &TARoster::actDataSetInsertRosterTypeExecute,
         &TARoster::actDataSetUpdate_Browse},
        {actDataSetInsertRoster, "actDataSetInsertRoster", "Insert &Roster", "", "Create a new Roster",
         aiInsertRoster, &TARoster::actDataSetInsertRosterExecute, &TARoster::actDataSetInsertRosterUpdate},
        {actDataSetEdit, "actDataSetEdit", "&Edit", "F2", "Edit the selected record", aiEdit,
         &TARoster::actDataSetEditExecute, &TARoster::actDataSetUpdate_Row},
        {actDataSetDelete, "actDataSetDelete", "&Delete", "Ctrl+Del", "Delete the selected record", aiDelete,
         &TARoster::actDataSetDeleteExecute, &TARoster::actDataSetUpdate_Row},
        {actDataSetRefresh, "actDataSetRefresh", "&Refresh", "Ctrl+R", "Refresh the data", aiRefresh,
         &TARoster::actDataSetRefreshExecute, &TARoster::actDataSetUpdate_Browse},
        {actRosterCopy, "actRosterCopy", "&Generate roster using selected roster", "",
         "Generate roster using selected roster", aiRosterCopy, &TARoster::actRosterCopyExecute,
         &TARoster::actRosterCopyUpdate},
    };
    for (const Spec& spec : specs) {
        spec.Action = new TAction(this);
        spec.Action->SetName(spec.Name);
        spec.Action->SetActionList(acl);
        spec.Action->SetCaption(spec.Caption);
        spec.Action->SetShortCut(TextToShortCut(spec.ShortCut));
        spec.Action->SetHint(spec.Hint);
        spec.Action->SetImageIndex(spec.Image);
        spec.Action->OnExecute = [this, execute = spec.Execute](TObject* sender) {
            (this->*execute)(sender);
        };
        spec.Action->OnUpdate = [this, update = spec.Update](TObject* sender) { (this->*update)(sender); };
    }
    tlb = CreateActionToolBar(this, this, "tlb", 0, MMain ? MMain->ilsSmall : nullptr,
                              {actDataSetInsertRosterType, actDataSetInsertRoster, actDataSetEdit,
                               actDataSetDelete, actDataSetRefresh, nullptr, actRosterCopy});
    tlb->SetVisible(false);
}

void TARoster::CreateMenu() {
    pmn = new TPopupMenu(this);
    pmn->SetName("pmn");
    if (MMain) pmn->SetImages(MMain->ilsSmall);
    auto item = [this](TMenuItem* parent, const std::string& name, TBasicAction* action) {
        auto* made = new TMenuItem(this);
        made->SetName(name);
        if (action)
            made->SetAction(action);
        else
            made->SetCaption("-");
        parent->Add(made);
        return made;
    };
    TMenuItem* items = pmn->GetItems();
    item(items, "mniInsertRosterType", actDataSetInsertRosterType);
    item(items, "mniInsertRoster", actDataSetInsertRoster);
    item(items, "mniEdit", actDataSetEdit);
    item(items, "mniDelete", actDataSetDelete);
    item(items, "mniRefresh", actDataSetRefresh);
    item(items, "mniLine1", nullptr);
    TMenuItem* exportMenu = item(items, "mniExport", nullptr);
    exportMenu->SetCaption("E&xport");
    if (MMain) item(exportMenu, "mniExportText", MMain->actTreeExportText);
    item(items, "mniLine2", nullptr);
    item(items, "mniRosterCopy", actRosterCopy);
}

bool TARoster::CurrentRowIs(const std::string& tableName) const {
    TDataSet* query = DRoster ? DRoster->qrySelect : nullptr;
    return query && query->GetActive() && !query->IsEmpty() &&
           query->FieldByName("TableName")->GetAsString() == tableName;
}

void TARoster::Refresh() {
    TDataSet* query = DRoster->qrySelect;
    const std::string treeId = query->IsEmpty() ? std::string() : query->FieldByName("TreeId")->GetAsString();
    // The nodes are made again: each roster type is opened again as the user left it.
    std::vector<Variant> openTypes;
    for (int i = 0; i < dbt->GetCount(); ++i)
        if (TqmTreeListNode* type = dbt->GetItem(i); type->GetExpanded())
            openTypes.push_back(static_cast<TqmDBTreeListNode*>(type)->Key);
    {
        // One load of the nodes, after the query is open on the remembered row again.
        dbt->BeginLoad();
        struct TEndLoad {
            TqmDBTreeList* tree;
            ~TEndLoad() { tree->EndLoad(); }
        } endLoad{dbt};
        query->Close();
        query->Open();
        if (!treeId.empty()) query->Locate("TreeId", Variant(treeId), {});
    }
    for (const Variant& key : openTypes)
        if (TqmTreeListNode* type = dbt->FindNodeByKey(key)) type->SetExpanded(true);
    FocusCurrentRow();
}

void TARoster::FocusCurrentRow() {
    // A first load leaves the focus on the top node when the current row lies in a collapsed type.
    TDataSet* query = DRoster->qrySelect;
    if (query->IsEmpty()) return;
    if (TqmTreeListNode* node = dbt->FindNodeByKey(query->FieldByName("TreeId")->GetAsVariant()))
        node->SetFocused(true);
}

void TARoster::InsertRow(const std::string& tableName) {
    DRoster->qrySelect->Insert();
    ShowRowDialog([&] { DRoster->PrepareNewRecord(tableName); });
}

void TARoster::ShowRowDialog(const std::function<void()>& prepare) {
    {
        // What a dialog leaves unwritten (closed, refused, failed) is dropped, so the tree shows the file.
        struct TCancelPending {
            TDRoster* Roster;
            ~TCancelPending() { Roster->CancelUpdates(); }
        } cancel{DRoster};
        if (prepare) prepare();
        if (DRoster->qrySelect->FieldByName("TableName")->GetAsString() == "Roster")
            ShowRosterEdit(DRoster);
        else
            ShowRosterTypeEdit(DRoster);
    }
    Refresh();
}

// ---- handlers --------------------------------------------------------------------------------

void TARoster::FrameEnter(TObject*) {
    if (dbt->CanFocus()) dbt->SetFocus();
}

void TARoster::dbtDblClick(TObject*) {
    if (actDataSetEdit->Update(), actDataSetEdit->GetEnabled()) actDataSetEdit->Execute();
}

void TARoster::dbtChangeNode(TObject*, TqmTreeListNode*, TqmTreeListNode* node) {
    // Ins inserts what the focused level holds: rosters under a roster, roster types at the top.
    const bool roster = node && node->GetLevel() > 0;
    const TShortCut insert = TextToShortCut("Ins");
    actDataSetInsertRoster->SetShortCut(roster ? insert : 0);
    actDataSetInsertRosterType->SetShortCut(roster ? 0 : insert);
}

void TARoster::dbtCustomDrawCell(TObject*, TCanvas*, const TRect&, TqmTreeListNode* node, TqmTreeListColumn*,
                                 bool selected, bool, bool, std::string&, TColor& color, TFont* font,
                                 TAlignment&, bool&) {
    if (selected || !node) return;
    if (node->GetLevel() == 0) {
        color = dbt->GetGroupNodeColor();
        font->SetColor(dbt->GetGroupNodeTextColor());
    } else {
        color = dbt->GetColor();
        font->SetColor(dbt->GetFont()->GetColor());
    }
}

void TARoster::actDataSetInsertRosterTypeExecute(TObject*) {
    InsertRow("RosterType");
}

void TARoster::actDataSetInsertRosterExecute(TObject*) {
    InsertRow("Roster");
}

void TARoster::actDataSetInsertRosterUpdate(TObject*) {
    TDataSet* query = DRoster ? DRoster->qrySelect : nullptr;
    actDataSetInsertRoster->SetEnabled(query && query->GetState() == dsBrowse && !query->IsEmpty());
}

void TARoster::actDataSetEditExecute(TObject*) {
    ShowRowDialog(nullptr);
}

void TARoster::actDataSetDeleteExecute(TObject*) {
    DRoster->DeleteRecord();
}

void TARoster::actDataSetRefreshExecute(TObject*) {
    Refresh();
}

void TARoster::actDataSetUpdate_Browse(TObject* sender) {
    TDataSet* query = DRoster ? DRoster->qrySelect : nullptr;
    static_cast<TAction*>(sender)->SetEnabled(query && query->GetState() == dsBrowse);
}

void TARoster::actDataSetUpdate_Row(TObject* sender) {
    // Edit and Delete need a row: on an empty tree Delete would only raise the dataset's own error.
    TDataSet* query = DRoster ? DRoster->qrySelect : nullptr;
    static_cast<TAction*>(sender)->SetEnabled(query && query->GetState() == dsBrowse && !query->IsEmpty());
}

void TARoster::actRosterCopyExecute(TObject*) {
    bool written = false;
    {
        std::unique_ptr<TMRosterCopy, TObjectFree> dialog(new TMRosterCopy(MMain));
        // A new roster the dialog did not write (Cancel, closed, refused, failed) is dropped.
        struct TCancelPending {
            TDRoster* Roster;
            const bool& Written;
            ~TCancelPending() {
                if (!Written) Roster->CancelUpdates();
            }
        } cancel{DRoster, written};
        dialog->AssignRoster(DRoster);
        dialog->PrepareNewRoster();
        written = dialog->ShowModal() == mrOk;
    }
    if (written) Refresh();
}

void TARoster::actRosterCopyUpdate(TObject*) {
    actRosterCopy->SetEnabled(CurrentRowIs("Roster"));
}
