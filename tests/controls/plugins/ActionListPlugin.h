// The part every test plug-in with actions shares: it owns the actions it puts into Actions and offers
// them as its commands.
#pragma once

#include "controls/PluginManager.h"

class TActionListPlugin : public TEPlugin {
public:
    ~TActionListPlugin() override {
        for (int i = 0; i < Actions.GetCount(); ++i)
            GetAction(i)->Free();
    }
    TEPluginAction* GetAction(int index) override {
        return static_cast<TEPluginAction*>(Actions.GetItems(index));
    }
    int GetCommandCount() override { return Actions.GetCount(); }
    TEPluginAction* GetCommand(int index) override { return GetAction(index); }
};
