// The registry in place of the Windows registry: TRegistry with root keys, key paths and typed
// values, and TRegIniFile, the INI-like face in which sections are subkeys and idents are values.
// Everything lives in one store file per user (RegistryStoreFileName), described in docs/registry.md.
#pragma once

#include "platform/registry/CustomIniFile.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Object.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TStrings;

namespace tl_registry {
struct Key;
enum class StoredForm : int;
} // namespace tl_registry

// Root keys carry the Windows values, so a stored number maps back to the same root.
typedef struct HKEY__* HKEY;
inline HKEY const HKEY_CLASSES_ROOT = reinterpret_cast<HKEY>(std::uintptr_t{0x80000000});
inline HKEY const HKEY_CURRENT_USER = reinterpret_cast<HKEY>(std::uintptr_t{0x80000001});
inline HKEY const HKEY_LOCAL_MACHINE = reinterpret_cast<HKEY>(std::uintptr_t{0x80000002});
inline HKEY const HKEY_USERS = reinterpret_cast<HKEY>(std::uintptr_t{0x80000003});
inline HKEY const HKEY_PERFORMANCE_DATA = reinterpret_cast<HKEY>(std::uintptr_t{0x80000004});
inline HKEY const HKEY_CURRENT_CONFIG = reinterpret_cast<HKEY>(std::uintptr_t{0x80000005});
inline HKEY const HKEY_DYN_DATA = reinterpret_cast<HKEY>(std::uintptr_t{0x80000006});

// Access rights of an open key; values are written only through a key opened with KEY_SET_VALUE,
// and subkeys are created only with KEY_CREATE_SUB_KEY.
constexpr unsigned KEY_QUERY_VALUE = 0x0001;
constexpr unsigned KEY_SET_VALUE = 0x0002;
constexpr unsigned KEY_CREATE_SUB_KEY = 0x0004;
constexpr unsigned KEY_ENUMERATE_SUB_KEYS = 0x0008;
constexpr unsigned KEY_NOTIFY = 0x0010;
constexpr unsigned KEY_READ = 0x20019;
constexpr unsigned KEY_WRITE = 0x20006;
constexpr unsigned KEY_ALL_ACCESS = 0xF003F;

enum TRegDataType { rdUnknown, rdString, rdExpandString, rdInteger, rdBinary };

struct TRegDataInfo {
    TRegDataType RegData = rdUnknown;
    int DataSize = 0;
};

struct TRegKeyInfo {
    int NumSubKeys = 0;
    int MaxSubKeyLen = 0;
    int NumValues = 0;
    int MaxValueLen = 0;
    int MaxDataLen = 0;
};

TL_EXCEPTION(ERegistryException, Exception);

// The store file of the current user: $XDG_CONFIG_HOME/TavrolinkLite/registry.ini, with
// $XDG_CONFIG_HOME defaulting to ~/.config. Looked up anew whenever no registry object is alive.
std::string RegistryStoreFileName();

class TRegistry : public TObject {
    TL_CLASS(TRegistry, TObject)
    // Root HKEY_CURRENT_USER, access KEY_ALL_ACCESS, no key open.
    TRegistry();
    explicit TRegistry(unsigned access);
    ~TRegistry() override;
    TRegistry(const TRegistry&) = delete;
    TRegistry& operator=(const TRegistry&) = delete;

    HKEY GetRootKey() const { return rootKey_; }
    // Closes the open key first.
    void SetRootKey(HKEY rootKey);
    unsigned GetAccess() const { return access_; }
    void SetAccess(unsigned access) { access_ = access; }
    // The open key's path below the root, without a leading backslash; empty when none is open.
    const std::string& GetCurrentPath() const { return currentPath_; }
    bool HasCurrentKey() const;

    // A key beginning with "\" is taken from the root, any other from the open key (or the root
    // when none is open). False when the key does not exist and may not be created.
    bool OpenKey(const std::string& key, bool canCreate);
    bool OpenKeyReadOnly(const std::string& key);
    // Closes the open key and writes the store when anything changed.
    void CloseKey();
    // Creates the key (paths as OpenKey) without opening it; raises "Failed to create key %s".
    bool CreateKey(const std::string& key);
    // Deletes the key with everything below it.
    bool DeleteKey(const std::string& key);
    bool KeyExists(const std::string& key);
    bool HasSubKeys() const;
    bool GetKeyInfo(TRegKeyInfo& value) const;
    // Names in the store's order: subkeys alphabetically, values as they were first written.
    void GetKeyNames(std::vector<std::string>& names) const;
    void GetKeyNames(TStrings* strings) const;
    void GetValueNames(std::vector<std::string>& names) const;
    void GetValueNames(TStrings* strings) const;

    bool ValueExists(const std::string& name) const;
    bool DeleteValue(const std::string& name);
    void RenameValue(const std::string& oldName, const std::string& newName);
    TRegDataType GetDataType(const std::string& valueName) const;
    // Bytes of the value, a string counting its terminating zero; -1 when it does not exist.
    int GetDataSize(const std::string& valueName) const;
    bool GetDataInfo(const std::string& valueName, TRegDataInfo& value) const;

    // Reads raise ERegistryException "Failed to get data for '%s'" when the value is missing and
    // "Invalid data type for '%s'" when it has another type; ReadString gives "" for a missing value.
    std::string ReadString(const std::string& name) const;
    int ReadInteger(const std::string& name) const;
    bool ReadBool(const std::string& name) const;
    double ReadFloat(const std::string& name) const;
    double ReadDateTime(const std::string& name) const;
    double ReadDate(const std::string& name) const;
    double ReadTime(const std::string& name) const;
    // Copies at most bufSize bytes; raises when the value is longer. Returns the size read.
    int ReadBinaryData(const std::string& name, void* buffer, int bufSize) const;
    std::vector<std::uint8_t> ReadBinaryData(const std::string& name) const;

    // Writes raise "Failed to set data for '%s'" when no key is open or it was opened read-only.
    void WriteString(const std::string& name, const std::string& value);
    void WriteExpandString(const std::string& name, const std::string& value);
    void WriteInteger(const std::string& name, int value);
    void WriteBool(const std::string& name, bool value);
    void WriteFloat(const std::string& name, double value);
    void WriteDateTime(const std::string& name, double value);
    void WriteDate(const std::string& name, double value);
    void WriteTime(const std::string& name, double value);
    void WriteBinaryData(const std::string& name, const void* buffer, int bufSize);

    // The store as this process holds it, for tests and diagnostics.
    static std::string StoreText();

private:
    using Key = tl_registry::Key;
    using StoredForm = tl_registry::StoredForm;
    friend class TRegIniFile;

    std::shared_ptr<Key> Resolve(const std::string& key, bool canCreate, std::string& path) const;
    void PutData(const std::string& name, StoredForm form, std::string bytes);
    // The bytes of a value that exists with the given type; raises as the reads say.
    const std::string& GetData(const std::string& name, TRegDataType type) const;

    HKEY rootKey_;
    unsigned access_;
    unsigned currentAccess_ = 0;
    std::shared_ptr<Key> currentKey_;
    std::string currentPath_;
};

// The registry with the INI file's interface: the object opens (creating) the key named at
// construction; each section is a subkey of it and each ident a value of the section.
class TRegIniFile : public TRegistry, public TCustomIniFile {
    TL_CLASS(TRegIniFile, TRegistry)
    explicit TRegIniFile(const std::string& fileName);
    TRegIniFile(const std::string& fileName, unsigned access);

    const std::string& GetFileName() const { return fileName_; }

    using TRegistry::DeleteKey;
    using TRegistry::ReadBool;
    using TRegistry::ReadInteger;
    using TRegistry::ReadString;
    using TRegistry::ValueExists;
    using TRegistry::WriteBool;
    using TRegistry::WriteInteger;
    using TRegistry::WriteString;

    bool ValueExists(const std::string& section, const std::string& ident) override;
    // Reads give the default when the section or the value is missing.
    std::string ReadString(const std::string& section, const std::string& ident,
                           const std::string& defaultValue) override;
    // Accepts an integer value, or a string that holds a number (as WriteInteger writes it).
    int ReadInteger(const std::string& section, const std::string& ident, int defaultValue) override;
    bool ReadBool(const std::string& section, const std::string& ident, bool defaultValue) override;
    void WriteString(const std::string& section, const std::string& ident, const std::string& value) override;
    // Numbers and flags are written as strings, so the store reads like an INI file.
    void WriteInteger(const std::string& section, const std::string& ident, int value) override;
    void WriteBool(const std::string& section, const std::string& ident, bool value) override;

    // Value names of the section / subkey names / "name=value" lines of the section.
    void ReadSection(const std::string& section, std::vector<std::string>& strings) override;
    void ReadSection(const std::string& section, TStrings* strings) override;
    void ReadSections(std::vector<std::string>& strings) override;
    void ReadSections(TStrings* strings) override;
    void ReadSectionValues(const std::string& section, std::vector<std::string>& strings) override;
    void ReadSectionValues(const std::string& section, TStrings* strings) override;
    void EraseSection(const std::string& section) override;
    // Deletes one value of a section.
    void DeleteKey(const std::string& section, const std::string& ident) override;

private:
    // Runs body with the section open (created when create is set) and the old key restored on
    // every path out; false when the section does not exist.
    template <typename Body> bool InSection(const std::string& section, bool create, Body&& body);

    std::string fileName_;
};
