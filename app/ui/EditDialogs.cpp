// The edit dialogs' shared set-up.
#include "app/ui/EditDialogs.h"

#include "app/ui/M_Main.h"
#include "controls/Placement.h"
#include "platform/classes/StringList.h"
#include "platform/stdctrls/StdCtrls.h"

// Places captions that keep their own default size, since just left and top are set, and gives a
// dialog its size limits and form storage.
TLabel* PlaceLabel(TComponent* owner, TWinControl* parent, const char* name, const std::string& caption,
                   int left, int top, TWinControl* control) {
    auto* label = new TLabel(owner);
    label->SetName(name);
    label->SetParent(parent);
    label->SetLeft(left);
    label->SetTop(top);
    label->SetCaption(caption);
    label->SetFocusControl(control);
    return label;
}

// Call this once the form has its final designed size and name: the limits are read from the form
// before the restore, and the name becomes the storage section. Equal minimum and maximum heights
// leave only the width free to grow.
TFormStorage* MakeDialogStorage(TForm* form, const std::vector<std::string>& storedProps) {
    form->GetConstraints()->SetMinWidth(form->GetWidth());
    form->GetConstraints()->SetMinHeight(form->GetHeight());
    form->GetConstraints()->SetMaxHeight(form->GetHeight());
    auto* storage = new TFormStorage(form);
    storage->SetName("fms");
    storage->SetActive(false);
    storage->SetUseRegistry(true);
    storage->SetIniFileName(MMain ? MMain->GetRegistryKey() : std::string());
    storage->SetIniSection(form->GetName());
    for (const std::string& stored : storedProps)
        storage->GetStoredProps()->Add(stored);
    storage->RestoreFormState();
    storage->SetActive(true);
    return storage;
}
