// The registry store's reader on any file contents. The file is read when a registry object is made
// (in a configuration folder of its own, so it is always read afresh); its lines that do not read are
// skipped and the whole file is kept as registry.ini.unreadable, byte for byte; every key and value
// that did read can be read through the object. What the store then holds, written out, reads back
// to the same store with no line skipped.

#include "fuzz/FuzzTargets.h"
#include "platform/registry/Registry.h"
#include "tests/support/TempFolder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace tavrolink::fuzz {
namespace {

namespace fs = std::filesystem;

std::string ReadBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Points $XDG_CONFIG_HOME at a folder holding a store file of these bytes, and nothing else.
fs::path PutStore(const fs::path& configHome, std::string_view bytes) {
    const fs::path folder = configHome / "TavrolinkLite";
    fs::remove_all(folder);
    fs::create_directories(folder);
    std::ofstream(folder / "registry.ini", std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    setenv("XDG_CONFIG_HOME", configHome.c_str(), 1);
    return folder;
}

// Reads every value under the open key and its subkeys, a few levels down.
void ReadAll(TRegistry& registry, const std::string& path, int depth) {
    if (!registry.OpenKeyReadOnly(path)) Broken("a key the store lists does not open: " + path);
    std::vector<std::string> values, keys;
    registry.GetValueNames(values);
    registry.GetKeyNames(keys);
    for (const std::string& name : values) {
        switch (registry.GetDataType(name)) {
        case rdString:
        case rdExpandString:
            registry.ReadString(name);
            break;
        case rdInteger:
            registry.ReadInteger(name);
            break;
        case rdBinary:
            registry.ReadBinaryData(name);
            break;
        case rdUnknown:
            break;
        }
    }
    if (depth == 0) return;
    for (const std::string& key : keys)
        ReadAll(registry, path + "\\" + key, depth - 1);
}

} // namespace

void RegistryStore(std::string_view input) {
    static tavrolink::test::TempFolder homes;
    static int turn = 0;
    const fs::path folder = PutStore(homes.Path() / (turn++ % 2 ? "a" : "b"), input);
    std::string held;
    try {
        TRegistry registry;
        ReadAll(registry, "\\", 8);
        held = TRegistry::StoreText();
    } catch (const ERegistryException&) {
        return; // a store that cannot be read at all
    }
    const fs::path unreadable = folder / "registry.ini.unreadable";
    if (fs::exists(unreadable) && ReadBytes(unreadable) != input)
        Broken("the unreadable store was not kept as it was");

    const fs::path again = PutStore(homes.Path() / "again", held);
    TRegistry registry;
    if (TRegistry::StoreText() != held) Broken("the store written out reads back differently");
    if (fs::exists(again / "registry.ini.unreadable")) Broken("the store written out has unreadable lines");
}

} // namespace tavrolink::fuzz
