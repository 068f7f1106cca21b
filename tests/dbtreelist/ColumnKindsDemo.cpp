// The column kinds' demo program: a grid with a column of every kind, to try each editor by hand.
#include "ColumnKindsDemoData.h"
#include "dbtreelist/qmDBGrid.h"
#include "platform/forms/Forms.h"
#include "resources/Resources.h"

int main() {
    RegisterResources();
    Application->Initialize();
    Application->SetTitle("Data-aware column kinds");
    TForm* form = nullptr;
    Application->CreateForm(form);
    form->SetCaption("Data-aware column kinds");
    form->SetBounds(40, 60, 1300, 420);
    auto* grid = new TqmDBGrid(form);
    grid->SetName("Grid1");
    grid->SetParent(form);
    grid->SetAlign(alClient);
    SetUpKindsGrid(grid, form);
    Application->Run();
    return 0;
}
