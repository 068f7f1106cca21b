// TVersionInfo reads the version information of a file: its translations, the fixed file
// information and the named strings of the first translation. There are no version resources
// on this system: the program's own information (product "TavrolinkLite", company "Quenmarsh"
// and the build's version) is compiled in and registered for the running executable, and
// RegisterVersionResource adds the information of other files.
#pragma once

#include "platform/rtl/DateTime.h"
#include "platform/rtl/Object.h"
#include "platform/rtl/Types.h"

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// One language and code-page pair of "\VarFileInfo\Translation".
struct TVersionTranslation {
    WORD Language = 0;
    WORD CodePage = 0;
};

// The fixed file information block (sub-block "\").
struct TVSFixedFileInfo {
    DWORD dwSignature = 0xFEEF04BD;
    DWORD dwStrucVersion = 0x00010000;
    DWORD dwFileVersionMS = 0;
    DWORD dwFileVersionLS = 0;
    DWORD dwProductVersionMS = 0;
    DWORD dwProductVersionLS = 0;
    DWORD dwFileFlagsMask = 0x3F;
    DWORD dwFileFlags = 0;
    DWORD dwFileOS = 0;
    DWORD dwFileType = 1;
    DWORD dwFileSubtype = 0;
    DWORD dwFileDateMS = 0;
    DWORD dwFileDateLS = 0;
};

// The version information of one file, as a resource would hold it.
struct TVersionResource {
    TVSFixedFileInfo FixedInfo;
    std::vector<TVersionTranslation> Translations;
    // String tables by translation text ("040904E4"), each mapping names to values.
    std::map<std::string, std::map<std::string, std::string>> StringTables;
};

// Registers (or replaces) the version information of a file, found by its expanded name.
void RegisterVersionResource(const std::string& fileName, TVersionResource resource);
// The information compiled into the program.
TVersionResource ProgramVersionResource();

class TVersionInfo : public TObject {
    TL_CLASS(TVersionInfo, TObject)
    explicit TVersionInfo(const std::string& fileName);
    ~TVersionInfo() override;
    TVersionInfo(const TVersionInfo&) = delete;
    TVersionInfo& operator=(const TVersionInfo&) = delete;

    std::string GetFileName() const;
    bool GetValid() const { return valid_; }
    // nullptr when the object is not valid or has no translation.
    const TVersionTranslation* GetTranslation() const;
    // Language then code page, 8 upper-case hexadecimal digits; empty without a translation.
    std::string GetTranslationText() const;
    const TVSFixedFileInfo* GetFixedFileInfo() const;
    // Most significant half first; both 0 without fixed information.
    std::pair<DWORD, DWORD> GetProductVersion() const;
    std::string GetStringValue(const std::string& name) const;
    std::string GetCompanyName() const;
    std::string GetProductName() const;
    // The file's modification time; 0 when it cannot be read.
    TDateTime GetFileDate() const;

protected:
    void LoadVersionInfo();

private:
    std::unique_ptr<char[]> fileName_;
    DWORD handle_ = 0;
    DWORD size_ = 0;
    std::unique_ptr<TVersionResource> buffer_;
    bool valid_ = false;
};
