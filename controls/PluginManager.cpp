// Plug-in libraries are loaded from the running program's folder and never unloaded: their code
// stays for the objects and actions they made. Start-up never stops on a plug-in: a library that
// cannot be loaded, or lacks the entry, is reported through OnLoadError and the scan goes on.
#include "controls/PluginManager.h"

#include "platform/classes/Properties.h"
#include "platform/classes/StringList.h"
#include "platform/forms/Forms.h"
#include "platform/rtl/Files.h"

#include <dlfcn.h>
#include <exception>

namespace {

// Scans the program's folder for files with the chosen extension and turns each into a plug-in
// object that the manager owns. LoadPlugins drives the scan and passes each allowed name to
// LoadPlugin, which opens the library, calls its entry, lets the new object accept or refuse, and
// only then adds it to the list and announces its commands. The events go through small Do...
// methods that skip a handler that is not set. Set the handlers and the extension before
// LoadPlugins, since an event raised without a handler is not repeated later.
const TPublished<TEPluginManager> pluginManagerProperties{
    {"Extension", &TEPluginManager::GetExtension, &TEPluginManager::SetExtension},
    {"RegKey", &TEPluginManager::GetRegKey, &TEPluginManager::SetRegKey},
    {"Version", &TEPluginManager::GetVersion, &TEPluginManager::SetVersion},
};

std::string LastLoadError() {
    // dlerror returns the latest error and clears it, so it is called once and before any other dl
    // call; a second call could return null.
    const char* error = dlerror();
    std::string message = error ? error : "Unknown error";
    if (message.size() > 255) message.resize(255);
    return message;
}

} // namespace

TEPluginAction::TEPluginAction(TComponent* owner) : TAction(owner) {}

int PluginCommandCount(TEPlugin* plugin) {
    return plugin->Actions.GetCount();
}

TEPluginManager::TEPluginManager(TComponent* owner) : TComponent(owner) {}

TEPluginManager::~TEPluginManager() {
    // In list order, as they were loaded.
    for (auto& plugin : plugins_)
        plugin.reset();
}

std::string TEPluginManager::GetExtension() const {
    return extension_;
}

void TEPluginManager::SetExtension(const std::string& value) {
    if (value == extension_) return;
    // The extension is given without its dot, because LoadPlugins builds the mask as "*." plus
    // this text: "so" gives "*.so".
    if (value.empty() || value.size() > 3) throw Exception("Extension must be between 1 and 3 characters");
    extension_ = value;
}

TEPlugin* TEPluginManager::GetPlugin(int index) const {
    if (index < 0 || index >= GetPluginCount()) throw Exception("Invalid index");
    return plugins_[static_cast<std::size_t>(index)].get();
}

void TEPluginManager::DeletePlugin(int index) {
    // Called only for its range check, which raises before the iterator below could point outside
    // the list. The erase frees the object, and later plug-ins move down one index.
    GetPlugin(index);
    plugins_.erase(plugins_.begin() + index);
}

void TEPluginManager::GetPluginNames(TStrings* list) {
    list->Clear();
    for (const auto& plugin : plugins_)
        list->Add(plugin->GetName());
}

void TEPluginManager::DoBeforeLoading() {
    if (OnBeforeLoading) OnBeforeLoading(this);
}

void TEPluginManager::DoAfterLoading() {
    if (OnAfterLoading) OnAfterLoading(this);
}

void TEPluginManager::DoBeforeLoad(const std::string& fileName, bool& allowLoad) {
    allowLoad = true;
    if (OnBeforeLoad) OnBeforeLoad(this, fileName, allowLoad);
}

void TEPluginManager::DoAfterLoad(const std::string& fileName) {
    if (OnAfterLoad) OnAfterLoad(this, fileName);
}

void TEPluginManager::DoNewCommand(TEPluginAction* action) {
    if (OnNewCommand) OnNewCommand(this, action);
}

void TEPluginManager::DoLoadError(const std::string& fileName, const std::string& message) {
    if (OnLoadError) OnLoadError(this, fileName, message);
}

void TEPluginManager::Loaded() {
    // Loading a stored layout does not load plug-ins.
    TComponent::Loaded();
}

void TEPluginManager::LoadPlugin(const std::string& fileName) {
    // Any folder in fileName is dropped, so "/other/tool.so" opens tool.so in the program's
    // folder.
    const std::string path = GetProgramDir() + ExtractFileName(fileName);
    // RTLD_NOW makes an unresolved function fail here, where it can be reported, and not at its
    // first call. RTLD_LOCAL keeps the library's symbols from resolving those of libraries loaded
    // later.
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) throw Exception(LastLoadError());
    auto registerPlugin = reinterpret_cast<TRegisterPluginProc>(dlsym(library, RegisterPluginEntry));
    if (!registerPlugin) {
        DoLoadError(fileName,
                    std::string(RegisterPluginEntry) + " not found in " + ExtractFileName(fileName));
        return;
    }
    // Owned from the start, so an exception from Initialize also frees the object.
    std::unique_ptr<TEPlugin> plugin(registerPlugin());
    if (!plugin) return;
    // A plug-in that refuses is freed here.
    if (!plugin->Initialize(this, Application, ExtractFileName(fileName))) return;
    TEPlugin* added = plugin.get();
    // Listed before its commands are announced, so an OnNewCommand handler already finds it
    // through GetPlugin. The move empties the local pointer but leaves the object where it is,
    // hence the raw pointer taken above.
    plugins_.push_back(std::move(plugin));
    const int count = added->GetCommandCount();
    for (int i = 0; i < count; ++i)
        DoNewCommand(added->GetCommand(i));
}

void TEPluginManager::LoadPlugins() {
    DoBeforeLoading();
    TSearchRec search;
    struct CloseSearch {
        TSearchRec& search;
        ~CloseSearch() { FindClose(search); }
    } closeSearch{search};
    for (int found = FindFirst(GetProgramDir() + "*." + extension_, 0, search); found == 0;
         found = FindNext(search)) {
        if (search.Attr & (faDirectory | faHidden | faSysFile)) continue;
        const std::string name = search.Name;
        bool allowLoad = true;
        DoBeforeLoad(name, allowLoad);
        if (!allowLoad) continue;
        try {
            LoadPlugin(name);
        } catch (const Exception& error) {
            DoLoadError(name, error.GetMessage());
            continue;
        } catch (const std::exception& error) {
            // A plug-in is foreign code: whatever it throws must not stop the program's start.
            DoLoadError(name, error.what());
            continue;
        } catch (...) {
            DoLoadError(name, "Unknown error in " + name);
            continue;
        }
        // Reached whenever LoadPlugin returns without throwing, including when a plug-in refused,
        // so it does not by itself mean that the list grew.
        DoAfterLoad(name);
    }
    DoAfterLoading();
}
