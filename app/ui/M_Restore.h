// The restore window: a backed-up database file and the folder to copy it (and its log) into.
#pragma once

#include "platform/forms/Forms.h"

class TButton;
class TDirectoryEdit;
class TFilenameEdit;
class TFormStorage;
class TLabel;

class TMRestore : public TForm {
    TL_CLASS(TMRestore, TForm)
    explicit TMRestore(TComponent* owner);

    // Copies the file after asking before it replaces one; never over the open database.
    void Restore();

    TFilenameEdit* fneSource = nullptr;
    TDirectoryEdit* dreDest = nullptr;
    TLabel* lblStatus = nullptr;
    TButton* btnRestore = nullptr;
    TButton* btnClose = nullptr;
    TFormStorage* fms = nullptr;
};

// Shows the restore window modally, owned by the main window, and frees it.
void ShowRestore();
