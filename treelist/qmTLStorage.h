// Layout storage of the column tree list: the adapter through which the layout is written to
// the registry or to an INI file, and the one conversion between a column's sort state and the
// number stored for it. The layout format itself is TCustomqmTreeListControl's (qmTLStorage.cpp).
#pragma once

#include "treelist/TreeListRoutines.h"

#include <map>
#include <string>
#include <vector>

class TCustomIniFile;

// Stored "Sorted" codes: 0 csNone, 1 csDown, 2 csUp.
int SortedToCode(TqmTreeListColumnSort sorted);
// A code outside 0..2 gives fallback.
TqmTreeListColumnSort CodeToSorted(int code, TqmTreeListColumnSort fallback);

// One store, an INI file or the registry's INI face; not owned.
class TqmRegIniWrapper {
public:
    TqmRegIniWrapper(TCustomIniFile* store, bool iniFile) : store_(store), iniFile_(iniFile) {}

    int ReadInteger(const std::string& section, const std::string& ident, int defaultValue);
    void WriteInteger(const std::string& section, const std::string& ident, int value);
    bool ReadBool(const std::string& section, const std::string& ident, bool defaultValue);
    void WriteBool(const std::string& section, const std::string& ident, bool value);
    // The file's section names, or the subkeys of the registry's current key.
    void ReadSections(std::vector<std::string>& sections);
    // Erases the section (the registry deletes the key).
    void EraseSection(const std::string& section);
    // INI files only: erases the section path and every section below it (path + "\..."), so
    // that a layout saved as Grid1 leaves Grid10 alone. The registry keeps its keys.
    void ErasePrefix(const std::string& path);
    bool IsIniFile() const { return iniFile_; }

private:
    // The registry's values of a section, read in one go (a layout reads several values from
    // each section); names in lower case, as the registry matches them ignoring case.
    const std::map<std::string, std::string>& RegistryValues(const std::string& section);

    TCustomIniFile* store_;
    bool iniFile_;
    std::string valuesSection_;
    bool valuesRead_ = false;
    std::map<std::string, std::string> values_;
};
