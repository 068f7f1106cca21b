// Help. The pages are plain HTML in a folder beside the program ("tavrolink/" for "tavrolink.chm"), with
// contents.html and index.html as the table of contents and the index.
#include "app/ui/HelpTopics.h"

#include "platform/forms/Forms.h"
#include "platform/forms/Messages.h"
#include "platform/forms/WinApi.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Format.h"
#include "platform/stdctrls/Dialogs.h"

bool CheckHelpFile() {
    const std::string folder = Application->GetHelpFolder();
    if (!folder.empty() && DirectoryExists(folder)) return true;
    MessageDlg(Format("The help file (%s) could not be found. Its pages belong in the folder %s.",
                      {Application->GetHelpFile(), folder}),
               mtWarning, TMsgDlgButtons{mbOK}, 0);
    return false;
}

bool ShowHelpTopic(const std::string& topicPage) {
    if (!CheckHelpFile()) return false;
    return Application->HelpJump(topicPage);
}

void ShowHelpContents() {
    ShowHelpTopic("contents.html");
}

void ShowHelpIndex() {
    ShowHelpTopic("index.html");
}

void SetHelpKey(TCustomForm* form, std::function<void()> help) {
    form->OnShortCut = [previous = form->OnShortCut, help = std::move(help)](TWMKey& message, bool& handled) {
        if (message.CharCode == VK_F1 && !(GetKeyState(VK_SHIFT) < 0) && !(GetKeyState(VK_CONTROL) < 0)) {
            handled = true;
            help();
            return;
        }
        if (previous) previous(message, handled);
    };
}
