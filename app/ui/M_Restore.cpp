// The restore window. The copy replaces a file of the same name in the target folder, so the user is
// asked first, as a save dialog asks; the open database itself is refused by the copy.
#include "app/ui/M_Restore.h"

#include "app/data/Backup.h"
#include "app/data/D_Main.h"
#include "app/ui/BackupWindows.h"
#include "app/ui/M_Main.h"
#include "controls/Placement.h"
#include "controls/ToolEdit.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Format.h"
#include "platform/stdctrls/Dialogs.h"
#include "platform/stdctrls/StdCtrls.h"

#include <algorithm>
#include <memory>

// Builds a window with a source file box and a target folder box, and restores a database from
// what they hold. A click on the run button calls Restore, which works out the target file name,
// asks before replacing a file, and passes both box texts to RestoreDatabase. Status texts come
// back through a callback into lblStatus. ShowRestore runs the window modally and frees it
// afterwards.
TMRestore::TMRestore(TComponent* owner) : TForm(owner) {
    SetName("MRestore");
    SetCaption("Restore");
    fneSource = new TFilenameEdit(this);
    fneSource->SetName("fneSource");
    fneSource->SetDefaultExt("db");
    fneSource->SetFilter("Database Files (*.db)|*.db|All files (*.*)|*.*");
    dreDest = new TDirectoryEdit(this);
    dreDest->SetName("dreDest");
    dreDest->SetDialogOptions({sdAllowCreate, sdPerformCreate, sdPrompt});
    const TBackupWindowParts parts =
        LayOutBackupWindow(this, {{"Backup &from :", fneSource}, {"Restore &to :", dreDest}}, "&Restore",
                           {"dreDest.Text", "fneSource.Text"});
    lblStatus = parts.Status;
    btnRestore = parts.Run;
    btnClose = parts.Close;
    fms = parts.Storage;
    btnRestore->OnClick = [this](TObject*) { Restore(); };
}

void TMRestore::Restore() {
    std::string source = fneSource->GetText();
    // Quotes around a path would make the file checks below miss the file. Only this local copy is
    // stripped; RestoreDatabase receives the text of the box as typed.
    source.erase(std::remove(source.begin(), source.end(), '"'), source.end());
    // The target keeps the source's base name but takes the extension .db: plan.bak restored to
    // C:\Data gives C:\Data\plan.db.
    const std::string target =
        IncludeTrailingPathDelimiter(dreDest->GetText()) + ChangeFileExt(ExtractFileName(source), ".db");
    const bool openDatabase = DMain->GetActive() && ExpandFileName(target) == DMain->GetDatabaseName();
    // The question comes up only when a replacement is really at stake. A missing source, the open
    // database or a target equal to the source skips it and goes straight to RestoreDatabase; any
    // answer but Yes returns with nothing copied.
    if (FileExists(source) && FileExists(target) && !openDatabase &&
        ExpandFileName(target) != ExpandFileName(source) &&
        MessageDlg(Format("%s already exists.\nDo you want to replace it?", {target}), mtConfirmation,
                   TMsgDlgButtons{mbYes, mbNo}, 0) != mrYes)
        return;
    RestoreDatabase(*DMain, fneSource->GetText(), dreDest->GetText(),
                    [this](const std::string& text) { ShowStatus(lblStatus, text); });
}

void ShowRestore() {
    std::unique_ptr<TMRestore, TObjectFree> window(new TMRestore(MMain));
    window->ShowModal();
}
