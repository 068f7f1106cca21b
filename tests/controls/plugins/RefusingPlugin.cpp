// A plug-in library whose plug-in refuses to initialise; the manager must free it.
#include "controls/PluginManager.h"

namespace {

class TRefusingPlugin : public TEPlugin {
public:
    TEPluginAction* GetAction(int) override { return nullptr; }
    std::string GetName() override { return "Refusing"; }
    bool Initialize(TEPluginManager*, TApplication*, const std::string&) override { return false; }
    int GetCommandCount() override { return 0; }
    TEPluginAction* GetCommand(int) override { return nullptr; }
};

} // namespace

extern "C" TEPlugin* RegisterPlugin() {
    return new TRefusingPlugin;
}
