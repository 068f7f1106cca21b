// TIniFile: sections of "ident=value" lines in a real text file, as the grids' INI-file option
// stores their layouts. Every write replaces the file whole (beside it, then renamed into place);
// comments and lines the object does not touch are kept as they are.
#pragma once

#include "platform/registry/CustomIniFile.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Object.h"

#include <memory>
#include <string>
#include <vector>

class TStrings;

TL_EXCEPTION(EIniFileException, Exception);

class TIniFile : public TObject, public TCustomIniFile {
    TL_CLASS(TIniFile, TObject)
    // A name without a folder is a file in the user's settings folder (beside the registry store).
    explicit TIniFile(const std::string& fileName);
    ~TIniFile() override;
    TIniFile(const TIniFile&) = delete;
    TIniFile& operator=(const TIniFile&) = delete;

    const std::string& GetFileName() const { return fileName_; }

    bool SectionExists(const std::string& section);
    bool ValueExists(const std::string& section, const std::string& ident) override;

    // A value enclosed in one pair of double or single quotes is read without them.
    std::string ReadString(const std::string& section, const std::string& ident,
                           const std::string& defaultValue) override;
    // Decimal, or hexadecimal after "0x"; anything else gives the default.
    int ReadInteger(const std::string& section, const std::string& ident, int defaultValue) override;
    bool ReadBool(const std::string& section, const std::string& ident, bool defaultValue) override;
    // Writes raise EIniFileException "Unable to write to %s" when the file cannot be written or
    // the text cannot be kept on one line of the file.
    void WriteString(const std::string& section, const std::string& ident, const std::string& value) override;
    void WriteInteger(const std::string& section, const std::string& ident, int value) override;
    void WriteBool(const std::string& section, const std::string& ident, bool value) override;
    // A value enclosed in quotes gets one more pair of double quotes, so it reads back unchanged.
    void WriteStringAsIs(const std::string& section, const std::string& ident,
                         const std::string& value) override;

    // Idents of the section / section names / "ident=value" lines of the section, in file order.
    void ReadSection(const std::string& section, std::vector<std::string>& strings) override;
    void ReadSection(const std::string& section, TStrings* strings) override;
    void ReadSections(std::vector<std::string>& strings) override;
    void ReadSections(TStrings* strings) override;
    void ReadSectionValues(const std::string& section, std::vector<std::string>& strings) override;
    void ReadSectionValues(const std::string& section, TStrings* strings) override;
    void EraseSection(const std::string& section) override;
    void DeleteKey(const std::string& section, const std::string& ident) override;
    // Every write is already on disk; kept for the class library's interface.
    void UpdateFile();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
    std::string fileName_;
};
