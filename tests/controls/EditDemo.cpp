// The demo program: speed buttons, the file and folder edits and date and time spin edits, to try
// by hand (drop files from a file manager on the edits, Alt+Down opens their dialogs; type, spin
// and pick dates in the spins' calendars).
#include "EditDemoForm.h"
#include "resources/Resources.h"

int main() {
    Application->Initialize();
    RegisterResources();
    Application->SetTitle("Edit controls");
    TForm* form = nullptr;
    Application->CreateForm(form);
    form->SetCaption("Edit controls");
    form->SetBounds(100, 100, 540, 460);
    FillEditDemo(form);
    Application->Run();
    return 0;
}
