// The backup window: the folder to copy the open database into, and the status of the copy.
#pragma once

#include "platform/forms/Forms.h"

class TButton;
class TDirectoryEdit;
class TFormStorage;
class TLabel;

class TMBackup : public TForm {
    TL_CLASS(TMBackup, TForm)
    explicit TMBackup(TComponent* owner);

    // Saves what the open database holds uncommitted, then has the engine copy it into the folder.
    void Backup();

    TDirectoryEdit* dre = nullptr;
    TLabel* lblStatus = nullptr;
    TButton* btnBackup = nullptr;
    TButton* btnClose = nullptr;
    TFormStorage* fms = nullptr;
};

// Shows the backup window modally, owned by the main window, and frees it.
void ShowBackup();
