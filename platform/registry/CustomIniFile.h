// TCustomIniFile: the settings interface the INI file and the registry's INI face share, so that
// code storing settings in sections of idents need not know which store it was given. A plain
// interface (not a TObject) so the registry keeps its own class chain.
#pragma once

#include <string>
#include <vector>

class TStrings;

class TCustomIniFile {
public:
    virtual ~TCustomIniFile() = default;

    virtual bool ValueExists(const std::string& section, const std::string& ident) = 0;
    virtual std::string ReadString(const std::string& section, const std::string& ident,
                                   const std::string& defaultValue) = 0;
    virtual int ReadInteger(const std::string& section, const std::string& ident, int defaultValue) = 0;
    virtual bool ReadBool(const std::string& section, const std::string& ident, bool defaultValue) = 0;
    virtual void WriteString(const std::string& section, const std::string& ident,
                             const std::string& value) = 0;
    virtual void WriteInteger(const std::string& section, const std::string& ident, int value) = 0;
    virtual void WriteBool(const std::string& section, const std::string& ident, bool value) = 0;
    // Writes value so that ReadString gives it back unchanged; a store whose reads alter some
    // values (the INI file strips quotes) writes those in a form that survives the read.
    virtual void WriteStringAsIs(const std::string& section, const std::string& ident,
                                 const std::string& value) {
        WriteString(section, ident, value);
    }

    virtual void ReadSection(const std::string& section, std::vector<std::string>& strings) = 0;
    virtual void ReadSection(const std::string& section, TStrings* strings) = 0;
    virtual void ReadSections(std::vector<std::string>& strings) = 0;
    virtual void ReadSections(TStrings* strings) = 0;
    virtual void ReadSectionValues(const std::string& section, std::vector<std::string>& strings) = 0;
    virtual void ReadSectionValues(const std::string& section, TStrings* strings) = 0;
    virtual void EraseSection(const std::string& section) = 0;
    virtual void DeleteKey(const std::string& section, const std::string& ident) = 0;

protected:
    TCustomIniFile() = default;
    TCustomIniFile(const TCustomIniFile&) = default;
    TCustomIniFile& operator=(const TCustomIniFile&) = default;
};
