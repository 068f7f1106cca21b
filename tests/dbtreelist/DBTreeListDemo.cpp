// The demo program: the data-aware grid grouped by team and site over a staff table, and the
// data-aware tree list of rosters under their roster types, to try both by hand.
#include "DBDemoData.h"
#include "dbtreelist/qmDBGrid.h"
#include "dbtreelist/qmDBTL.h"
#include "platform/forms/Forms.h"
#include "resources/Resources.h"

int main() {
    RegisterResources();
    Application->Initialize();
    Application->SetTitle("Data-aware grid and tree list");
    TForm* form = nullptr;
    Application->CreateForm(form);
    form->SetCaption("Data-aware grid and tree list");
    form->SetBounds(100, 100, 760, 640);
    auto* grid = new TqmDBGrid(form);
    grid->SetName("Grid1");
    grid->SetParent(form);
    grid->SetAlign(alTop);
    grid->SetHeight(380);
    SetUpDemoGrid(grid, MakeDemoStaff(form));
    auto* tree = new TqmDBTreeList(form);
    tree->SetName("Tree1");
    tree->SetParent(form);
    tree->SetAlign(alClient);
    SetUpDemoTree(tree, MakeDemoRosters(form));
    Application->Run();
    return 0;
}
