// The edit dialogs' storage and size limits. The designed size is read before the restore, which may
// bring back a stored size.
#include "app/ui/EditDialog.h"

#include "app/ui/M_Main.h"

TFormStorage* CreateEditDialogStorage(TForm* form, TPlacementOptions options) {
    const int designWidth = form->GetWidth();
    const int designHeight = form->GetHeight();
    auto* storage = new TFormStorage(form);
    storage->SetName("fms");
    storage->SetActive(false);
    storage->SetOptions(options);
    storage->SetUseRegistry(true);
    storage->SetIniFileName(MMain ? MMain->GetRegistryKey() : std::string());
    storage->SetIniSection(form->GetName());
    storage->RestoreFormState();
    storage->SetActive(true);
    TSizeConstraints* limits = form->GetConstraints();
    limits->SetMinHeight(designHeight);
    limits->SetMaxHeight(designHeight);
    limits->SetMinWidth(designWidth);
    return storage;
}
