// The shared layout of the backup and restore windows. Their height is fixed and their width may only
// grow; Close ends the window with OK.
#include "app/ui/BackupWindows.h"

#include "app/ui/HelpTopics.h"
#include "app/ui/M_Main.h"
#include "controls/Placement.h"
#include "platform/classes/StringList.h"
#include "platform/stdctrls/StdCtrls.h"

// Builds the window downwards with a running top, then takes the size limits from the finished
// form, and only then reads the stored state back. The edits must be named before the call,
// because label names and stored property names such as "dre.Text" rely on them. The form owns the
// labels, buttons and storage made here; the caller keeps the returned pointers, gives the run
// button its OnClick and reports progress through ShowStatus.
TBackupWindowParts LayOutBackupWindow(TForm* form,
                                      const std::vector<std::pair<const char*, TWinControl*>>& rows,
                                      const char* runCaption, const std::vector<std::string>& storedProps) {
    form->SetBorderStyle(bsSizeable);
    form->SetBorderIcons({biSystemMenu});
    form->SetPosition(poMainFormCenter);
    form->SetClientWidth(420);
    int top = 10;
    for (const auto& [caption, edit] : rows) {
        auto* label = new TLabel(form);
        // Drops the edit's first three characters, so "dre" gives "lbl"; a shorter name would be
        // read past its end.
        label->SetName(std::string("lbl") + (edit->GetName().c_str() + 3));
        label->SetParent(form);
        label->SetBounds(8, top + 3, 90, 16);
        label->SetCaption(caption);
        label->SetFocusControl(edit);
        edit->SetParent(form);
        edit->SetBounds(100, top, 312, 21);
        edit->SetAnchors({akLeft, akTop, akRight});
        top += 30;
    }
    auto* status = new TLabel(form);
    status->SetName("lblStatus");
    status->SetParent(form);
    status->SetBounds(100, top, 312, 16);
    status->SetCaption("");
    top += 24;
    auto button = [form, top](const char* name, const char* caption, int left) {
        auto* made = new TButton(form);
        made->SetName(name);
        made->SetParent(form);
        made->SetBounds(left, top, 75, 25);
        made->SetCaption(caption);
        made->SetAnchors({akTop, akRight});
        return made;
    };
    // Skips the caption's first character, which must be the accelerator mark: "&Backup" names the
    // button "btnBackup". Close ends at 337 + 75 = 412, flush with the edits' right edge.
    TButton* run = button((std::string("btn") + (runCaption + 1)).c_str(), runCaption, 256);
    run->SetDefault(true);
    TButton* close = button("btnClose", "&Close", 337);
    close->SetCancel(true);
    close->SetModalResult(mrOk);
    // One row gives 10 + 30 + 24 = 64 for the buttons' top and a client height of 97, which leaves
    // 8 pixels under them.
    form->SetClientHeight(top + 33);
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
    SetHelpKey(form, [] { ShowHelpTopic("HowDatabaseBackupRestore.html"); });
    return {status, run, close, storage};
}

void ShowStatus(TLabel* status, const std::string& text) {
    status->SetCaption(text);
    // Paints now, because work running in the same thread would hold back the paint message until
    // it ends.
    status->Repaint();
}
