// A sample plug-in library: it offers one action, "Sample report" in the Reports category.
// It is loaded by the plug-in manager's tests from the test program's folder.
#include "controls/PluginManager.h"

namespace {

class TSamplePlugin : public TEPlugin {
public:
    ~TSamplePlugin() override {
        for (int i = 0; i < Actions.GetCount(); ++i)
            static_cast<TEPluginAction*>(Actions.GetItems(i))->Free();
    }
    TEPluginAction* GetAction(int index) override {
        return static_cast<TEPluginAction*>(Actions.GetItems(index));
    }
    std::string GetName() override { return "Sample"; }
    bool Initialize(TEPluginManager* manager, TApplication*, const std::string& fileName) override {
        auto* action = new TEPluginAction(nullptr);
        action->SetCategory("Reports");
        action->SetCaption("Sample report");
        action->SetHint(fileName + " for " + manager->GetRegKey());
        Actions.Add(action);
        return true;
    }
    int GetCommandCount() override { return Actions.GetCount(); }
    TEPluginAction* GetCommand(int index) override { return GetAction(index); }
};

} // namespace

extern "C" TEPlugin* RegisterPlugin() {
    return new TSamplePlugin;
}
