// What the backup and restore windows share: the layout of a small fixed-height window with a
// labelled edit or two, a status line and two buttons, and its form storage.
#pragma once

#include <string>
#include <vector>

class TButton;
class TForm;
class TFormStorage;
class TLabel;
class TWinControl;

struct TBackupWindowParts {
    TLabel* Status;
    TButton* Run;
    TButton* Close;
    TFormStorage* Storage;
};

// Lays out form with one row per edit (label caption and edit, already made and named), the status
// label and the two buttons, and restores the stored properties.
TBackupWindowParts LayOutBackupWindow(TForm* form,
                                      const std::vector<std::pair<const char*, TWinControl*>>& rows,
                                      const char* runCaption, const std::vector<std::string>& storedProps);
// Shows a status text at once.
void ShowStatus(TLabel* status, const std::string& text);
