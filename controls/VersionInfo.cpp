// Version information by file name. The program's own information is compiled in (there are no
// version resources here) and served through the same queries a resource would answer, so the
// main window takes its title and registry key from it as it would from a resource.
#include "controls/VersionInfo.h"

#include "controls/QmUtils.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Strings.h"

#ifndef TAVROLINK_VERSION_MAJOR
// Answers version queries from a table in memory, keyed by full file name and filled at first use
// with the program's own entry. A TVersionInfo asks for the size, copies the entry into its buffer
// and serves its getters from that copy; without an entry they return null, zeros or empty
// strings. The file date is the exception, as it is read from the file itself. A build that
// defines the major number must define the other two as well.
#define TAVROLINK_VERSION_MAJOR 1
#define TAVROLINK_VERSION_MINOR 3
#define TAVROLINK_VERSION_PATCH 0
#endif

namespace {

std::map<std::string, TVersionResource>& Resources() {
    static std::map<std::string, TVersionResource> resources = [] {
        std::map<std::string, TVersionResource> initial;
        // Names are expanded here and in each lookup, so a relative and a full path to one file
        // reach the same entry.
        initial[ExpandFileName(GetProgramFileName())] = ProgramVersionResource();
        return initial;
    }();
    return resources;
}

// The size query of the version interface: 0 when the file has no information.
DWORD VersionInfoSize(const std::string& fileName, DWORD& handle) {
    handle = 0;
    return Resources().count(ExpandFileName(fileName)) ? sizeof(TVersionResource) : 0;
}

bool ReadVersionInfo(const std::string& fileName, TVersionResource& buffer) {
    auto it = Resources().find(ExpandFileName(fileName));
    if (it == Resources().end()) return false;
    // The entry is copied, so registering another resource later does not change a TVersionInfo
    // that is already loaded.
    buffer = it->second;
    return true;
}

std::string TranslationText(const TVersionTranslation& translation) {
    // Language 0x0409 with code page 0x04E4 gives 040904E4, the key under which the string table
    // is stored and found.
    return IntToHex(translation.Language, 4) + IntToHex(translation.CodePage, 4);
}

} // namespace

void RegisterVersionResource(const std::string& fileName, TVersionResource resource) {
    Resources()[ExpandFileName(fileName)] = std::move(resource);
}

TVersionResource ProgramVersionResource() {
    TVersionResource resource;
    // Major goes in the high 16 bits and minor in the low ones: 1 and 3 give 0x00010003. Each part
    // must stay below 65536.
    const DWORD versionMS = (TAVROLINK_VERSION_MAJOR << 16) | TAVROLINK_VERSION_MINOR;
    const DWORD versionLS = TAVROLINK_VERSION_PATCH << 16;
    resource.FixedInfo.dwFileVersionMS = resource.FixedInfo.dwProductVersionMS = versionMS;
    resource.FixedInfo.dwFileVersionLS = resource.FixedInfo.dwProductVersionLS = versionLS;
    const TVersionTranslation usEnglish{0x0409, 0x04E4};
    resource.Translations.push_back(usEnglish);
    const std::string version = std::to_string(TAVROLINK_VERSION_MAJOR) + "." +
                                std::to_string(TAVROLINK_VERSION_MINOR) + "." +
                                std::to_string(TAVROLINK_VERSION_PATCH);
    resource.StringTables[TranslationText(usEnglish)] = {
        {"CompanyName", "Quenmarsh"}, {"ProductName", "TavrolinkLite"}, {"FileDescription", "TavrolinkLite"},
        {"FileVersion", version},     {"ProductVersion", version},
    };
    return resource;
}

TVersionInfo::TVersionInfo(const std::string& fileName) : fileName_(NewCString(fileName)) {
    LoadVersionInfo();
}

TVersionInfo::~TVersionInfo() = default;

void TVersionInfo::LoadVersionInfo() {
    // Cleared first, so that a file without an entry leaves the object invalid and the getters do
    // not touch buffer_.
    valid_ = false;
    size_ = VersionInfoSize(fileName_.get(), handle_);
    if (size_ == 0) return;
    try {
        buffer_ = std::make_unique<TVersionResource>();
        valid_ = ReadVersionInfo(fileName_.get(), *buffer_);
    } catch (...) {
        valid_ = false;
        throw;
    }
}

std::string TVersionInfo::GetFileName() const {
    return fileName_.get();
}

const TVersionTranslation* TVersionInfo::GetTranslation() const {
    if (!valid_ || buffer_->Translations.empty()) return nullptr;
    // The pointer leads into buffer_, so it must not be used after this object is gone or has
    // loaded again.
    return &buffer_->Translations.front();
}

std::string TVersionInfo::GetTranslationText() const {
    const TVersionTranslation* translation = GetTranslation();
    return translation ? TranslationText(*translation) : std::string();
}

const TVSFixedFileInfo* TVersionInfo::GetFixedFileInfo() const {
    return valid_ ? &buffer_->FixedInfo : nullptr;
}

std::pair<DWORD, DWORD> TVersionInfo::GetProductVersion() const {
    const TVSFixedFileInfo* info = GetFixedFileInfo();
    if (!info) return {0, 0};
    return {info->dwProductVersionMS, info->dwProductVersionLS};
}

std::string TVersionInfo::GetStringValue(const std::string& name) const {
    if (!valid_) return {};
    // Strings are looked up under the first translation alone. A missing table or name gives an
    // empty string, not an error.
    auto table = buffer_->StringTables.find(GetTranslationText());
    if (table == buffer_->StringTables.end()) return {};
    auto value = table->second.find(name);
    return value == table->second.end() ? std::string() : value->second;
}

std::string TVersionInfo::GetCompanyName() const {
    return GetStringValue("CompanyName");
}

std::string TVersionInfo::GetProductName() const {
    return GetStringValue("ProductName");
}

TDateTime TVersionInfo::GetFileDate() const {
    const int age = FileAge(fileName_.get());
    // FileAge returns -1 when it can't find the file, and the date is then 0.
    return age == -1 ? 0 : FileDateToDateTime(age);
}
