// A plug-in library whose plug-in throws a standard exception while initialising; the manager
// must report it and go on loading the others.
#include "controls/PluginManager.h"

#include <stdexcept>

namespace {

class TThrowingPlugin : public TEPlugin {
public:
    TEPluginAction* GetAction(int) override { return nullptr; }
    std::string GetName() override { return "Throwing"; }
    bool Initialize(TEPluginManager*, TApplication*, const std::string&) override {
        throw std::runtime_error("no database for the throwing plug-in");
    }
    int GetCommandCount() override { return 0; }
    TEPluginAction* GetCommand(int) override { return nullptr; }
};

} // namespace

extern "C" TEPlugin* RegisterPlugin() {
    return new TThrowingPlugin;
}
