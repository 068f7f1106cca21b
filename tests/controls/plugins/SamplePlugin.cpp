// A sample plug-in library: it offers one action, "Sample report" in the Reports category.
// It is loaded by the plug-in manager's tests from the test program's folder.
#include "tests/controls/plugins/ActionListPlugin.h"

namespace {

class TSamplePlugin : public TActionListPlugin {
public:
    std::string GetName() override { return "Sample"; }
    bool Initialize(TEPluginManager* manager, TApplication*, const std::string& fileName) override {
        auto* action = new TEPluginAction(nullptr);
        action->SetCategory("Reports");
        action->SetCaption("Sample report");
        action->SetHint(fileName + " for " + manager->GetRegKey());
        Actions.Add(action);
        return true;
    }
};

} // namespace

extern "C" TEPlugin* RegisterPlugin() {
    return new TSamplePlugin;
}
