// A report plug-in as a customer would write one: one action for the Reports menu that tells what the
// main window handed to the plug-in manager (the connection and the current roster).
#include "platform/stdctrls/Dialogs.h"
#include "tests/controls/plugins/ActionListPlugin.h"

#include <string>

namespace {

class TReportPlugin : public TActionListPlugin {
public:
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
};

} // namespace

extern "C" TEPlugin* RegisterPlugin() {
    return new TReportPlugin;
}
