// A report plug-in as a customer would write one: one action for the Reports menu that tells what the
// main window handed to the plug-in manager (the connection and the current roster).
#include "controls/PluginManager.h"
#include "platform/stdctrls/Dialogs.h"

#include <string>

namespace {

class TReportPlugin : public TEPlugin {
public:
    ~TReportPlugin() override {
        for (int i = 0; i < Actions.GetCount(); ++i)
            static_cast<TEPluginAction*>(Actions.GetItems(i))->Free();
    }
    TEPluginAction* GetAction(int index) override {
        return static_cast<TEPluginAction*>(Actions.GetItems(index));
    }
    std::string GetName() override { return "Roster summary"; }
    bool Initialize(TEPluginManager* manager, TApplication*, const std::string&) override {
        auto* action = new TEPluginAction(nullptr);
        action->SetCategory("Reports");
        action->SetCaption("Roster &summary");
        action->OnExecute = [manager](TObject*) {
            const std::string text = manager->Hdbc ? "Summary of the open database, roster " +
                                                         std::to_string(manager->RosterId) + "."
                                                   : "No database is open.";
            MessageDlg(text, mtInformation, TMsgDlgButtons{mbOK}, 0);
        };
        Actions.Add(action);
        return true;
    }
    int GetCommandCount() override { return Actions.GetCount(); }
    TEPluginAction* GetCommand(int index) override { return GetAction(index); }
};

} // namespace

extern "C" TEPlugin* RegisterPlugin() {
    return new TReportPlugin;
}
