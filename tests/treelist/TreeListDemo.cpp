// The demo program: a window with the test tree list holding two teams, to try the control by
// hand (keys, sizing, clicks, search by typing).
#include "TestTreeList.h"
#include "TreeListDemoData.h"
#include "platform/forms/Forms.h"
#include "resources/Resources.h"

int main() {
    RegisterResources();
    Application->Initialize();
    Application->SetTitle("Tree list");
    TForm* form = nullptr;
    Application->CreateForm(form);
    form->SetCaption("Tree list");
    form->SetBounds(100, 100, 760, 420);
    auto* list = new TTestTreeList(form);
    list->SetParent(form);
    list->SetAlign(alClient);
    list->SetOptionsEx(list->GetOptionsEx() + tlxAutoSearch);
    FillDemoTreeList(list);
    Application->Run();
    return 0;
}
