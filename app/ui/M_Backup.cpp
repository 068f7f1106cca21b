// The backup window. The engine copies committed data only, so what Save would commit is committed
// first; otherwise the copy would miss the latest edits and still say "Ready".
#include "app/ui/M_Backup.h"

#include "app/data/Backup.h"
#include "app/data/D_Main.h"
#include "app/ui/BackupWindows.h"
#include "app/ui/M_Main.h"
#include "controls/Placement.h"
#include "controls/ToolEdit.h"
#include "platform/rtl/Files.h"
#include "platform/stdctrls/StdCtrls.h"

#include <memory>

TMBackup::TMBackup(TComponent* owner) : TForm(owner) {
    SetName("MBackup");
    SetCaption("Backup");
    dre = new TDirectoryEdit(this);
    dre->SetName("dre");
    dre->SetDialogOptions({sdAllowCreate, sdPerformCreate, sdPrompt});
    const TBackupWindowParts parts =
        LayOutBackupWindow(this, {{"Backup &to :", dre}}, "&Backup", {"dre.Text"});
    lblStatus = parts.Status;
    btnBackup = parts.Run;
    btnClose = parts.Close;
    fms = parts.Storage;
    btnBackup->OnClick = [this](TObject*) { Backup(); };
    const std::string databaseFolder = DMain ? ExtractFileDir(DMain->GetDatabaseName()) : std::string();
    dre->SetInitialDir(databaseFolder);
    if (dre->GetText().empty()) dre->SetText(IncludeTrailingPathDelimiter(databaseFolder) + "backup");
}

void TMBackup::Backup() {
    DMain->Commit(); // what Save would commit; nothing in auto-commit mode
    BackupDatabase(*DMain, dre->GetText(), [this](const std::string& text) { ShowStatus(lblStatus, text); });
}

void ShowBackup() {
    std::unique_ptr<TMBackup, TObjectFree> window(new TMBackup(MMain));
    window->ShowModal();
}
