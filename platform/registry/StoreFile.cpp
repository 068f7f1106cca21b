// File handling for the settings stores: a store is never rewritten in place. It is written to a
// temporary file in the same folder, synced, then renamed over the old one, which is atomic on POSIX.
#include "platform/registry/StoreFile.h"

#include "platform/classes/StringList.h"
#include "platform/rtl/Strings.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace tl_registry {

namespace {

// Must run straight after the failing call, because the reason comes from errno, which a later
// library call may change. A message reads like "Cannot open settings.ini: Permission denied".
[[noreturn]] void Fail(const std::string& what, const std::string& path) {
    throw std::runtime_error(what + " " + path + ": " + std::strerror(errno));
}

// Owns one file descriptor.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int Get() const { return fd_; }
    // Closes now, reporting the error that a deferred write may only show here.
    bool Close() {
        int fd = fd_;
        // Forgets the descriptor before closing it, so the destructor cannot close the same number
        // again, even when this close reports an error.
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

// Removes the temporary file unless it was renamed into place.
class TemporaryFile {
public:
    explicit TemporaryFile(std::string path) : path_(std::move(path)) {}
    ~TemporaryFile() {
        if (!path_.empty()) ::unlink(path_.c_str());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    const std::string& Path() const { return path_; }
    void Release() { path_.clear(); }

private:
    std::string path_;
};

WriteObserver writeObserver = nullptr;

// A write may take fewer bytes than asked, so only the accepted part is dropped and the loop goes
// on with the rest. With full writes, 150000 bytes report totals of 65536, 131072 and 150000.
// Empty contents leave the observer uncalled.
void WriteAll(int fd, std::string_view contents, const std::string& path) {
    constexpr std::size_t blockSize = 65536;
    std::size_t total = 0;
    while (!contents.empty()) {
        ssize_t written = ::write(fd, contents.data(), std::min(contents.size(), blockSize));
        if (written < 0) {
            // A signal arrived before any byte was taken; contents is unchanged, so the same block
            // is tried again.
            if (errno == EINTR) continue;
            Fail("Cannot write", path);
        }
        contents.remove_prefix(static_cast<std::size_t>(written));
        total += static_cast<std::size_t>(written);
        if (writeObserver) writeObserver(total);
    }
}

} // namespace

void SetWriteObserver(WriteObserver observer) {
    writeObserver = observer;
}

FileIdentity IdentityOf(const std::string& path) {
    struct stat info {};
    // Any failure of stat gives the default identity, not just a missing file. Its size of -1
    // keeps it apart from an existing empty file, whose size is 0.
    if (::stat(path.c_str(), &info) != 0) return {};
    return {static_cast<unsigned long long>(info.st_dev), static_cast<unsigned long long>(info.st_ino),
            static_cast<long long>(info.st_size),
            static_cast<long long>(info.st_mtim.tv_sec) * 1000000000LL + info.st_mtim.tv_nsec};
}

std::optional<std::string> ReadWholeFile(const std::string& path) {
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.Get() < 0) {
        // Only a missing file gives nothing; an empty one gives an empty string, and any other
        // failure to open throws.
        if (errno == ENOENT) return std::nullopt;
        Fail("Cannot open", path);
    }
    std::string contents;
    char buffer[65536];
    for (;;) {
        ssize_t count = ::read(file.Get(), buffer, sizeof buffer);
        if (count < 0) {
            if (errno == EINTR) continue;
            Fail("Cannot read", path);
        }
        if (count == 0) break;
        contents.append(buffer, static_cast<std::size_t>(count));
    }
    return contents;
}

void ReplaceFileContents(const std::string& path, std::string_view contents) {
    std::filesystem::path target(path);
    if (target.has_parent_path()) {
        std::error_code error;
        std::filesystem::create_directories(target.parent_path(), error);
        if (error)
            throw std::runtime_error("Cannot create folder " + target.parent_path().string() + ": " +
                                     error.message());
    }
    // The temporary file must share the target's folder, since rename cannot cross file systems.
    // mkostemp replaces the X characters in this string, so afterwards it holds the real name.
    std::string pattern = path + ".tmp-XXXXXX";
    FileDescriptor file(::mkostemp(pattern.data(), O_CLOEXEC));
    if (file.Get() < 0) Fail("Cannot create a temporary file beside", path);
    TemporaryFile temporary(pattern);
    // Settings are the user's own: keep the permissions of the file being replaced, else owner-only.
    struct stat old {};
    // The mask drops the file type and keeps the permission bits: 0100644 becomes 0644.
    mode_t mode = ::stat(path.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0600;
    ::fchmod(file.Get(), mode);
    WriteAll(file.Get(), contents, temporary.Path());
    // Flushing comes before the rename; otherwise a crash could leave the final name on data that
    // never reached the disk.
    if (::fsync(file.Get()) != 0) Fail("Cannot flush", temporary.Path());
    if (!file.Close()) Fail("Cannot close", temporary.Path());
    if (::rename(temporary.Path().c_str(), path.c_str()) != 0) Fail("Cannot replace", path);
    // Released only after the rename, so every earlier throw still removes the temporary file.
    temporary.Release();
}

void AssignLines(TStrings* strings, const std::vector<std::string>& lines) {
    strings->BeginUpdate();
    // Its destructor closes the update bracket even when Clear or Add throws.
    struct EndUpdate {
        TStrings* strings;
        ~EndUpdate() { strings->EndUpdate(); }
    } endUpdate{strings};
    strings->Clear();
    for (const auto& line : lines)
        strings->Add(line);
}

// Names that differ only in case, such as "Font" and "FONT", are not less either way round, so an
// ordered container with this comparison treats them as one key.
bool NameLess::operator()(std::string_view left, std::string_view right) const {
    return CompareText(left, right) < 0;
}

} // namespace tl_registry
