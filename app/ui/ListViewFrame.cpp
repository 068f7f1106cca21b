// The list views' shared actions, menu and tool bar. The images are the main window's small list; without
// a main window (a frame shown on its own) the actions have no images and the menu no Export.
#include "app/ui/ListViewFrame.h"

#include "app/ui/ActionToolBar.h"
#include "app/ui/AppImages.h"
#include "app/ui/M_Main.h"
#include "platform/db/DataSet.h"
#include "platform/graphics/ImgList.h"
#include "platform/stdctrls/ActnList.h"
#include "platform/stdctrls/ComCtrls.h"
#include "platform/stdctrls/Menus.h"

#include <string>
#include <vector>

namespace {

// Makes a list view's data-set actions once and hangs the same objects in its pop-up menu and tool
// bar, so caption, hint, image, shortcut and enabled state are kept in one place. A derived view
// calls CreateDataSetActions when its list exists and names its dataset through GetListDataSet.
// Refresh is carried out here, while Insert, Edit and Delete get their OnExecute from the view.
// Enabled states are worked out anew at each update from the dataset's state.
TMenuItem* MenuItem(TComponent* owner, TMenuItem* parent, const std::string& name, TBasicAction* action,
                    const char* caption = nullptr) {
    auto* item = new TMenuItem(owner);
    item->SetName(name);
    if (action) item->SetAction(action);
    if (caption) item->SetCaption(caption);
    parent->Add(item);
    return item;
}

} // namespace

TListViewFrame::TListViewFrame(TComponent* owner) : TFrame(owner) {}

// False for a null or closed dataset and also during an edit or insert, so a pending row blocks
// all four actions.
bool TListViewFrame::IsBrowsing() const {
    const TDataSet* dataSet = GetListDataSet();
    return dataSet && dataSet->GetState() == dsBrowse;
}

// Looks only for a row; the browsing state is tested separately, so an override need not repeat
// it.
bool TListViewFrame::CanChangeFocusedRow() const {
    const TDataSet* dataSet = GetListDataSet();
    return dataSet && !dataSet->IsEmpty();
}

// The separator is added here, so name should not begin with a backslash.
std::string TListViewFrame::ViewRegistryPath(const std::string& name) {
    return (MMain ? MMain->GetRegistryKey() : std::string("\\Software\\Quenmarsh\\TavrolinkLite")) + "\\" +
           name;
}

void TListViewFrame::CreateDataSetActions(const TDataSetHints& hints, TWinControl* list,
                                          TExportKind exports) {
    acl = new TActionList(this);
    acl->SetName("acl");
    if (MMain) acl->SetImages(MMain->ilsSmall);
    struct Spec {
        // A reference to the frame's own pointer: assigning spec.Action in the loop below fills
        // actDataSetInsert and the others, even though the array is const.
        TAction*& Action;
        const char* Name;
        const char* Caption;
        const char* Hint;
        int Image;
        TShortCut Key;
    };
    const Spec specs[] = {
        {actDataSetInsert, "actDataSetInsert", "&Insert", hints.Insert, aiInsert, ShortCut(VK_INSERT, {})},
        {actDataSetEdit, "actDataSetEdit", "&Edit", hints.Edit, aiEdit, ShortCut(VK_F2, {})},
        {actDataSetDelete, "actDataSetDelete", "&Delete", hints.Delete, aiDelete,
         ShortCut(VK_DELETE, {ssCtrl})},
        {actDataSetRefresh, "actDataSetRefresh", "&Refresh", "Refresh the data", aiRefresh,
         ShortCut('R', {ssCtrl})},
    };
    for (const Spec& spec : specs) {
        spec.Action = new TAction(this);
        spec.Action->SetName(spec.Name);
        spec.Action->SetActionList(acl);
        spec.Action->SetCategory("DataSet");
        spec.Action->SetCaption(spec.Caption);
        spec.Action->SetHint(spec.Hint);
        spec.Action->SetImageIndex(spec.Image);
        spec.Action->SetShortCut(spec.Key);
    }
    actDataSetInsert->OnUpdate = actDataSetRefresh->OnUpdate = [this](TObject* sender) {
        static_cast<TAction*>(sender)->SetEnabled(IsBrowsing());
    };
    actDataSetEdit->OnUpdate = actDataSetDelete->OnUpdate = [this](TObject* sender) {
        static_cast<TAction*>(sender)->SetEnabled(IsBrowsing() && CanChangeFocusedRow());
    };
    actDataSetRefresh->OnExecute = [this](TObject*) {
        // Asks again, because closing the dataset with an edit or insert pending would put the
        // typed row at risk.
        if (!IsBrowsing()) return;
        TDataSet* dataSet = GetListDataSet();
        dataSet->Close();
        dataSet->Open();
    };

    pmn = new TPopupMenu(this);
    pmn->SetName("pmn");
    if (MMain) pmn->SetImages(MMain->ilsSmall);
    TMenuItem* items = pmn->GetItems();
    // Replaces the "act" prefix: "actDataSetInsert" gives the item "mniDataSetInsert".
    for (TAction* action : {actDataSetInsert, actDataSetEdit, actDataSetDelete, actDataSetRefresh})
        MenuItem(this, items, "mni" + action->GetName().substr(3), action);
    if (MMain) {
        MenuItem(this, items, "mniSeparator", nullptr, "-");
        TMenuItem* exportItem = MenuItem(this, items, "mniExport", nullptr, "E&xport");
        // A tree offers text alone, a grid text, Excel and HTML. These actions belong to the main
        // window, and the items here merely link to them.
        const std::vector<TAction*> exportActions =
            exports == ekTree ? std::vector<TAction*>{MMain->actTreeExportText}
                              : std::vector<TAction*>{MMain->actGridExportText, MMain->actGridExportExcel,
                                                      MMain->actGridExportHtml};
        for (TAction* action : exportActions)
            MenuItem(this, exportItem, "mniExport" + action->GetName().substr(3), action);
    }
    list->SetPopupMenu(pmn);
    // The handler holds the bare list pointer, so list must last as long as the frame. The test
    // avoids focusing a hidden or disabled control, which raises an error.
    OnEnter = [list](TObject*) {
        if (list->CanFocus()) list->SetFocus();
    };

    tlb = CreateActionToolBar(this, this, "tlb", 0, MMain ? MMain->ilsSmall : nullptr,
                              {actDataSetInsert, actDataSetEdit, actDataSetDelete, actDataSetRefresh});
    tlb->SetVisible(false);
}
