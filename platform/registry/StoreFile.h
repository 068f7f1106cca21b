// Private to platform/registry: the file handling shared by the registry store and INI files.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TStrings;

namespace tl_registry {

// Which file a path names right now, to notice that another process replaced it.
struct FileIdentity {
    unsigned long long device = 0;
    unsigned long long inode = 0;
    long long size = -1;
    long long modifiedNs = 0;
    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// The identity of the file, or a default identity when it does not exist.
FileIdentity IdentityOf(const std::string& path);

// The whole file, or nothing when it does not exist; throws std::runtime_error when it cannot be read.
std::optional<std::string> ReadWholeFile(const std::string& path);

// Writes contents to a temporary file beside path, flushes it to disk and renames it over path, so
// that path always holds either the old or the new contents. Creates missing folders on the way.
// Throws std::runtime_error with the reason on failure; the old file is then untouched.
void ReplaceFileContents(const std::string& path, std::string_view contents);

// Called after each block of a replacement file is written, with the bytes written so far; lets a
// test stop a writer halfway. Process-wide; nullptr (the default) for none.
using WriteObserver = void (*)(std::size_t bytesWritten);
void SetWriteObserver(WriteObserver observer);

// Case-insensitive (ASCII) ordering, as the registry and INI files compare names.
struct NameLess {
    bool operator()(std::string_view left, std::string_view right) const;
};

// Replaces the contents of strings with lines, inside one update bracket.
void AssignLines(TStrings* strings, const std::vector<std::string>& lines);

} // namespace tl_registry
