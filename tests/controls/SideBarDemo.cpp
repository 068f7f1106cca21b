// The side bar demo: a flat and a standard side bar of the same groups, to try by hand
// (hover, click, drag items within and between the bars, Ctrl copies, switch groups).
#include "SideBarDemoData.h"
#include "controls/SideBar.h"
#include "platform/forms/Forms.h"
#include "resources/Resources.h"

int main() {
    RegisterResources();
    Application->Initialize();
    Application->SetTitle("Side bar");
    LoadSideBarCursors();
    TForm* form = nullptr;
    Application->CreateForm(form);
    form->SetCaption("Side bar");
    form->SetBounds(100, 100, 420, 460);
    for (TqmsbPaintStyle style : {sbpsFlat, sbpsStandard}) {
        auto* sideBar = new TqmSideBar(form);
        sideBar->SetParent(form);
        sideBar->SetPaintStyle(style);
        sideBar->SetWidth(200);
        sideBar->SetCanSelected(true);
        sideBar->SetDragMode(dmAutomatic);
        sideBar->SetShowHint(true);
        FillDemoSideBar(sideBar);
    }
    Application->Run();
    return 0;
}
