// The plug-in manager: finds shared libraries in the running program's folder, asks each for a
// plug-in object through its exported "RegisterPlugin", keeps those that accept and announces
// the actions each offers. The plug-in object is the abstract TEPlugin below, with its operations
// in their fixed order; plug-in libraries implement it and export
//     extern "C" TEPlugin* RegisterPlugin();
// A library that cannot be loaded, or has no entry, is reported through OnLoadError and skipped.
#pragma once

#include "platform/classes/Component.h"
#include "platform/classes/Lists.h"
#include "platform/stdctrls/ActnList.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TApplication;
class TStrings;
class TEPluginManager;

// An action a plug-in offers; the application reads its Category and Caption.
class TEPluginAction : public TAction {
    TL_CLASS(TEPluginAction, TAction)
    explicit TEPluginAction(TComponent* owner);
};

// The plug-in object, created by the library and freed by the manager.
class TEPlugin {
public:
    TEPlugin() = default;
    TEPlugin(const TEPlugin&) = delete;
    TEPlugin& operator=(const TEPlugin&) = delete;
    virtual ~TEPlugin() = default;

    // The plug-in's actions (TEPluginAction*); the manager reads their number.
    TList Actions;

    virtual void Reserved1() {}
    virtual TEPluginAction* GetAction(int index) = 0;
    virtual void Reserved3() {}
    virtual void Reserved4() {}
    virtual std::string GetName() = 0;
    // False refuses: the manager frees the object and goes on.
    virtual bool Initialize(TEPluginManager* manager, TApplication* application,
                            const std::string& fileName) = 0;
    virtual int GetCommandCount() = 0;
    virtual TEPluginAction* GetCommand(int index) = 0;
};

// The export's type: no arguments, a new plug-in object or nullptr.
using TRegisterPluginProc = TEPlugin* (*)();
constexpr const char* RegisterPluginEntry = "RegisterPlugin";

using TEBeforeLoadEvent = std::function<void(TObject* sender, const std::string& fileName, bool& allowLoad)>;
using TEAfterLoadEvent = std::function<void(TObject* sender, const std::string& fileName)>;
using TNewCommandEvent = std::function<void(TObject* sender, TEPluginAction* action)>;
using TELoadErrorEvent =
    std::function<void(TObject* sender, const std::string& fileName, const std::string& message)>;

// The element count of the plug-in object's Actions list.
int PluginCommandCount(TEPlugin* plugin);

class TEPluginManager : public TComponent {
    TL_CLASS(TEPluginManager, TComponent)
    explicit TEPluginManager(TComponent* owner);
    ~TEPluginManager() override;

    // The open database connection (the ODBC layer's THdbc), or nullptr; set by the application.
    TComponent* Hdbc = nullptr;
    // The roster open in the roster editor, -1 when none.
    int RosterId = 0;

    const std::string& GetRegKey() const { return regKey_; }
    void SetRegKey(const std::string& value) { regKey_ = value; }
    // Always empty; writing it has no effect.
    std::string GetVersion() const { return {}; }
    void SetVersion(const std::string&) {}

    virtual std::string GetExtension() const;
    // Raises "Invalid index" outside 0 .. count - 1.
    virtual TEPlugin* GetPlugin(int index) const;
    // 1 to 3 characters, else "Extension must be between 1 and 3 characters".
    virtual void SetExtension(const std::string& value);
    virtual void GetPluginNames(TStrings* list);
    // Raises the system's error text when the library cannot be loaded.
    virtual void LoadPlugin(const std::string& fileName);
    virtual void LoadPlugins();
    virtual void DeletePlugin(int index);
    int GetPluginCount() const { return static_cast<int>(plugins_.size()); }

    TNotifyEvent OnBeforeLoading;
    TNotifyEvent OnAfterLoading;
    TEBeforeLoadEvent OnBeforeLoad;
    TEAfterLoadEvent OnAfterLoad;
    TNewCommandEvent OnNewCommand;
    TELoadErrorEvent OnLoadError;

protected:
    virtual void DoBeforeLoading();
    virtual void DoAfterLoading();
    virtual void DoBeforeLoad(const std::string& fileName, bool& allowLoad);
    virtual void DoAfterLoad(const std::string& fileName);
    virtual void DoNewCommand(TEPluginAction* action);
    virtual void DoLoadError(const std::string& fileName, const std::string& message);
    void Loaded() override;

private:
    std::string extension_ = "so"; // shared objects, not Windows libraries
    std::vector<std::unique_ptr<TEPlugin>> plugins_;
    std::string regKey_;
};
