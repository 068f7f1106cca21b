// Files, folders and paths over POSIX calls. Replacing a file always goes through a temporary
// file in the same folder and rename(2), which is atomic, so a crash leaves the old or the new
// contents and never a mix.
#include "platform/rtl/Files.h"

#include "platform/rtl/Exceptions.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

// Asks about files and folders, changes them, takes paths apart and lists folders. CopyFile,
// ReplaceFile and TReplaceFileStream share one route to the disk: their bytes go through WriteAll
// into a TemporaryBeside, whose Commit flushes and renames it, while leaving without Commit
// deletes it. Times and attributes pass through PackFileDate and AttributesOf, so a folder search
// and the calls for a single file report them alike. A search begins with FindFirst, which puts a
// TFindState into the caller's record; FindNext reads on from it, and the folder is closed when
// FindClose drops its last owner.
struct TFindState {
    DIR* dir = nullptr;
    std::string folder;
    std::string pattern;
    ~TFindState() {
        if (dir) closedir(dir);
    }
};

namespace {

// Follows symbolic links, so callers learn about the link's target, and a link to nothing counts
// as missing. An empty name fails without a system call and leaves errno as it was.
bool StatOf(const std::string& name, struct stat& info) {
    return !name.empty() && ::stat(name.c_str(), &info) == 0;
}

// Owns a file descriptor.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return fd_; }
    // Gives up ownership before closing, so the destructor cannot close the same number again,
    // even when close reports an error.
    bool Close() { return ::close(Release()) == 0; }
    int Release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

// A write may take only part of the bytes or be interrupted by a signal, so it is repeated until
// nothing is left. On false, errno holds the reason and part of the data may have been written.
bool WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// The file at name when it is a regular file of at least a megabyte, else -1. O_PATH needs no
// permission to read it and keeps the file in being as long as it is open.
int OpenLargeFile(const std::string& name) {
    const int fd = ::open(name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    struct stat info;
    // O_PATH with O_NOFOLLOW opens a symbolic link itself, which then fails the test for a regular
    // file. That fits the rename, which replaces the link and not its target.
    if (fd >= 0 && ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size >= (1 << 20)) return fd;
    if (fd >= 0) ::close(fd);
    return -1;
}

// A temporary file beside the target, removed again unless committed by renaming it over the target.
class TemporaryBeside {
public:
    // The target's folder is used because rename works only within one file system. mkstemp fills
    // in the X's in the buffer and creates the file for its owner alone, hence the mode set
    // afterwards. If it fails, Ok returns false and errno tells why.
    explicit TemporaryBeside(const std::string& target, mode_t mode) : name_(target + ".XXXXXX") {
        std::vector<char> buffer(name_.begin(), name_.end());
        buffer.push_back('\0');
        const int fd = ::mkstemp(buffer.data());
        if (fd < 0) return;
        name_.assign(buffer.data());
        fd_ = std::make_unique<Descriptor>(fd);
        ::fchmod(fd, mode);
    }
    ~TemporaryBeside() {
        // A failed Commit ends here as well: the descriptor object still exists after its file is
        // closed, so the temporary file is removed.
        if (!committed_ && fd_) ::unlink(name_.c_str());
    }
    TemporaryBeside(const TemporaryBeside&) = delete;
    TemporaryBeside& operator=(const TemporaryBeside&) = delete;

    bool Ok() const { return fd_ != nullptr; }
    int Fd() const { return fd_->Get(); }
    bool Commit(const std::string& target) {
        // The contents are flushed before the rename; otherwise a crash could leave the new name
        // on data that never reached the disk. The descriptor is closed from here on, so nothing
        // more can be written.
        if (::fsync(Fd()) != 0 || !fd_->Close()) return false;
        // Must be opened before the rename, as afterwards the name leads to the new file.
        Descriptor replaced(OpenLargeFile(target));
        if (::rename(name_.c_str(), target.c_str()) != 0) return false;
        committed_ = true;
        // The replaced file's last reference: dropping it frees its blocks, which for a large file
        // takes the file system tens of milliseconds, mostly waiting for the disk. Nobody needs to
        // wait for that, so it is dropped on a thread of its own (here when no thread can be made).
        if (replaced.Get() >= 0) {
            try {
                std::thread([fd = replaced.Get()] { ::close(fd); }).detach();
                // Only after the thread has started does it own the descriptor. If starting it
                // throws, the release is skipped and the local object closes the file.
                replaced.Release();
            } catch (const std::system_error&) {}
        }
        return true;
    }

private:
    std::string name_;
    std::unique_ptr<Descriptor> fd_;
    bool committed_ = false;
};

mode_t DefaultFileMode() {
    // umask can be read only by setting it, so it is set to 0 and put back at once. A mask of 022
    // gives 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

int PackFileDate(std::time_t time) {
    std::tm local{};
    localtime_r(&time, &local);
    if (local.tm_year < 80) return 0;
    // Packs local time into one number: 7 bits of years since 1980, 4 of month, 5 of day, 5 of
    // hour, 6 of minute and 5 of half seconds. Seconds therefore lose their odd part: 59 is stored
    // as 29 and read back as 58. Years before 1980 do not fit and give 0.
    return ((local.tm_year - 80) << 25) | ((local.tm_mon + 1) << 21) | (local.tm_mday << 16) |
           (local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2);
}

int AttributesOf(const std::string& name, const struct stat& info) {
    int attr = 0;
    if (S_ISDIR(info.st_mode))
        attr |= faDirectory;
    else
        attr |= faArchive;
    // Read-only means that nobody has a write bit, whatever the current user may do;
    // FileIsWritable answers that other question.
    if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) attr |= faReadOnly;
    const std::string base = ExtractFileName(name);
    if (!base.empty() && base[0] == '.') attr |= faHidden;
    return attr;
}

// Fills the record with the next matching entry; 18 when none is left.
int NextMatch(TSearchRec& rec) {
    TFindState& state = *rec.FindHandle;
    while (dirent* entry = ::readdir(state.dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        // Without flags the pattern's "*" also matches names that begin with a dot; those are left
        // out by the hidden attribute below, if at all.
        if (::fnmatch(state.pattern.c_str(), name.c_str(), 0) != 0) continue;
        struct stat info;
        const std::string full = state.folder + name;
        // An entry that vanished since it was read, or a link to nothing, is passed over without
        // ending the search.
        if (!StatOf(full, info)) continue;
        const int attr = AttributesOf(full, info);
        if (attr & rec.ExcludeAttr) continue;
        rec.Name = name;
        rec.Attr = attr;
        rec.Size = static_cast<std::int64_t>(info.st_size);
        rec.Time = PackFileDate(info.st_mtime);
        return 0;
    }
    return 18;
}

} // namespace

bool FileExists(const std::string& fileName) {
    // Anything but a folder counts, devices and pipes included; FileIsRegular is the stricter
    // test.
    struct stat info;
    return StatOf(fileName, info) && !S_ISDIR(info.st_mode);
}

bool DirectoryExists(const std::string& dirName) {
    struct stat info;
    return StatOf(dirName, info) && S_ISDIR(info.st_mode);
}

bool FileIsRegular(const std::string& fileName) {
    struct stat info;
    return StatOf(fileName, info) && S_ISREG(info.st_mode);
}

bool FileIsReadable(const std::string& fileName) {
    return !fileName.empty() && ::access(fileName.c_str(), R_OK) == 0;
}

bool FileIsWritable(const std::string& fileName) {
    return !fileName.empty() && ::access(fileName.c_str(), W_OK) == 0;
}

bool CreateDir(const std::string& dirName) {
    return !dirName.empty() && ::mkdir(dirName.c_str(), 0777) == 0;
}

bool RemoveDir(const std::string& dirName) {
    return !dirName.empty() && ::rmdir(dirName.c_str()) == 0;
}

bool ForceDirectories(const std::string& dirName) {
    const std::string dir = ExcludeTrailingPathDelimiter(dirName);
    if (dir.empty()) return false;
    if (DirectoryExists(dir)) return true;
    const std::string parent = ExtractFileDir(dir);
    // Creates the missing parents first, from the top down: for "a/b/c" it makes "a", then "a/b".
    // The recursion ends at an existing folder, at a relative name without a parent, or where the
    // parent equals the folder itself, as at the root.
    if (!parent.empty() && parent != dir && !ForceDirectories(parent)) return false;
    // Another process may create the folder between the check and the call; mkdir then fails, but
    // the result is what was wanted.
    return CreateDir(dir) || DirectoryExists(dir);
}

bool DeleteFile(const std::string& fileName) {
    // Folders are refused by the check. For a symbolic link to a file, unlink removes the link and
    // leaves its target.
    return FileExists(fileName) && ::unlink(fileName.c_str()) == 0;
}

bool RenameFile(const std::string& oldName, const std::string& newName) {
    struct stat info;
    // rename would silently replace an existing file, so a new name already in use is refused.
    if (oldName.empty() || newName.empty() || StatOf(newName, info)) return false;
    return ::rename(oldName.c_str(), newName.c_str()) == 0;
}

bool CopyFile(const std::string& existingName, const std::string& newName, bool failIfExists) {
    struct stat info;
    if (!StatOf(existingName, info) || S_ISDIR(info.st_mode) || newName.empty()) return false;
    if (DirectoryExists(newName) || (failIfExists && FileExists(newName))) return false;
    Descriptor source(::open(existingName.c_str(), O_RDONLY | O_CLOEXEC));
    if (source.Get() < 0) return false;
    // The copy takes over the permission bits of the source. Each return before Commit leaves the
    // target as it was, because the destructor removes the temporary file.
    TemporaryBeside target(newName, info.st_mode & 07777);
    if (!target.Ok()) return false;
    char buffer[65536];
    for (;;) {
        const ssize_t count = ::read(source.Get(), buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) return false;
        if (count == 0) break;
        if (!WriteAll(target.Fd(), buffer, static_cast<std::size_t>(count))) return false;
    }
    // Asked again because the target may have appeared while the bytes were copied, and the rename
    // in Commit would replace it.
    if (failIfExists && FileExists(newName)) return false;
    return target.Commit(newName);
}

namespace {
std::string WithReason(const std::string& text, int error) {
    return text + ". " + std::strerror(error);
}
} // namespace

void ReplaceFile(const std::string& fileName, std::string_view contents) {
    struct stat info;
    // The mode is read from the old file first, since the new file takes its place and would
    // otherwise lose its permissions.
    const mode_t mode = StatOf(fileName, info) ? (info.st_mode & 07777) : DefaultFileMode();
    TemporaryBeside target(fileName, mode);
    if (!target.Ok()) throw EFCreateError(WithReason("Cannot create file " + fileName, errno));
    if (!WriteAll(target.Fd(), contents.data(), contents.size()) || !target.Commit(fileName))
        throw EWriteError(WithReason("Cannot write file " + fileName, errno));
}

namespace {
constexpr std::size_t replaceBufferSize = 1 << 16;
// How much is written before the disk is asked to start on it, so that a large file is mostly on the
// disk by the time Commit flushes it.
constexpr std::size_t writeBackStep = 8 << 20;
} // namespace

struct TReplaceFileStream::Impl {
    Impl(const std::string& target, mode_t mode) : temporary(target, mode) {}
    bool WriteOut(const char* bytes, std::size_t count) {
        if (!WriteAll(temporary.Fd(), bytes, count)) return false;
        notStarted += count;
        // Counts bytes over several calls: with full buffers of 64 KiB the step of 8 MiB is
        // reached after 128 of them.
        if (notStarted >= writeBackStep) {
            // Only starts the write-back of what is not on its way yet: Commit still waits for all of it.
            ::sync_file_range(temporary.Fd(), 0, 0, SYNC_FILE_RANGE_WRITE);
            notStarted = 0;
        }
        return true;
    }
    TemporaryBeside temporary;
    std::string buffer;
    std::size_t notStarted = 0; // bytes written since the write-back was last started
};

TReplaceFileStream::TReplaceFileStream(const std::string& fileName) : fileName_(fileName) {
    struct stat info;
    const bool exists = StatOf(fileName, info);
    if (exists && S_ISDIR(info.st_mode))
        throw EFCreateError(WithReason("Cannot create file " + fileName, EISDIR));
    // Renaming needs write permission only for the folder, so without this check a read-only file
    // would be replaced all the same.
    if (exists && (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        throw EFCreateError(WithReason("Cannot create file " + fileName, EACCES));
    d = std::make_unique<Impl>(fileName, exists ? (info.st_mode & 07777) : DefaultFileMode());
    // The temporary file is made at once, so a folder that cannot be written to is reported here
    // and not at the first write.
    if (!d->temporary.Ok()) throw EFCreateError(WithReason("Cannot create file " + fileName, errno));
    d->buffer.reserve(replaceBufferSize);
}

// Defined here, where Impl is complete, as its owning pointer needs that to delete it. A stream
// destroyed without Commit discards what was written and leaves the target alone.
TReplaceFileStream::~TReplaceFileStream() = default;

// The stream is for writing only, so reading reports no bytes.
std::int64_t TReplaceFileStream::Read(void*, std::int64_t) {
    return 0;
}

std::int64_t TReplaceFileStream::Write(const void* buffer, std::int64_t count) {
    if (count <= 0) return 0;
    // A seek by nothing serves as the flush. With 60,000 bytes waiting, another 10,000 would
    // exceed 65,536, so the waiting ones go out first. This also keeps the order when a large
    // block bypasses the buffer below.
    if (d->buffer.size() + static_cast<std::size_t>(count) > replaceBufferSize) Seek(0, soFromCurrent);
    if (static_cast<std::size_t>(count) >= replaceBufferSize) {
        if (!d->WriteOut(static_cast<const char*>(buffer), static_cast<std::size_t>(count)))
            throw EWriteError(WithReason("Cannot write file " + fileName_, errno));
    } else {
        d->buffer.append(static_cast<const char*>(buffer), static_cast<std::size_t>(count));
    }
    return count;
}

std::int64_t TReplaceFileStream::Seek(std::int64_t offset, TSeekOrigin origin) {
    // Every seek writes out the buffer first, so the file's own position is the stream's.
    if (!d->buffer.empty()) {
        if (!d->WriteOut(d->buffer.data(), d->buffer.size()))
            throw EWriteError(WithReason("Cannot write file " + fileName_, errno));
        d->buffer.clear();
    }
    const int whence = origin == soFromBeginning ? SEEK_SET : origin == soFromCurrent ? SEEK_CUR : SEEK_END;
    const off_t result = ::lseek(d->temporary.Fd(), static_cast<off_t>(offset), whence);
    if (result < 0) throw EStreamError("Stream seek error");
    return result;
}

void TReplaceFileStream::Commit() {
    // Bytes still in the buffer must reach the temporary file before it is renamed. This has to be
    // the last call on the stream, because the file is closed by it.
    Seek(0, soFromCurrent);
    if (!d->temporary.Commit(fileName_))
        throw EWriteError(WithReason("Cannot write file " + fileName_, errno));
}

int FileGetAttr(const std::string& fileName) {
    struct stat info;
    return StatOf(fileName, info) ? AttributesOf(fileName, info) : -1;
}

int FileSetAttr(const std::string& fileName, int attr) {
    struct stat info;
    // An empty name never reaches stat, so errno can still be 0, which would read as success;
    // ENOENT stands in for it.
    if (!StatOf(fileName, info)) return errno ? errno : ENOENT;
    mode_t mode = info.st_mode & 07777;
    if (attr & faReadOnly) {
        mode &= ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH);
    } else if ((mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
        // Gives the owner the write bit back, and group and others only what new files get: 0444
        // becomes 0644 with a mask of 022 and 0664 with 002. A file that has any write bit keeps
        // its mode. Other attributes in the argument change nothing.
        mode |= S_IWUSR | (DefaultFileMode() & (S_IWGRP | S_IWOTH));
    }
    return ::chmod(fileName.c_str(), mode) == 0 ? 0 : errno;
}

int FileAge(const std::string& fileName) {
    struct stat info;
    if (!StatOf(fileName, info) || S_ISDIR(info.st_mode)) return -1;
    return PackFileDate(info.st_mtime);
}

TDateTime FileDateToDateTime(int fileDate) {
    // The year reaches up to the sign bit, so from 2044 the number is negative and shifting it
    // right fills in ones; the mask removes them. A date of 0 has month 0 and day 0, for which
    // EncodeDate raises EConvertError.
    const int year = ((fileDate >> 25) & 0x7F) + 1980, month = (fileDate >> 21) & 0x0F,
              day = (fileDate >> 16) & 0x1F;
    const int hour = (fileDate >> 11) & 0x1F, minute = (fileDate >> 5) & 0x3F, second = (fileDate & 0x1F) * 2;
    return EncodeDate(year, month, day) + EncodeTime(hour, minute, second, 0);
}

int DateTimeToFileDate(TDateTime value) {
    unsigned short year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
    DecodeDate(value, year, month, day);
    DecodeTime(value, hour, minute, second, millisecond);
    // Seven bits hold the years 1980 to 2107; others give 0, as in PackFileDate.
    if (year < 1980 || year > 2107) return 0;
    return ((year - 1980) << 25) | (month << 21) | (day << 16) | (hour << 11) | (minute << 5) | (second / 2);
}

std::string ExtractFilePath(std::string_view fileName) {
    const std::size_t at = fileName.rfind(PathDelim);
    // Keeps the delimiter, so a file name can be appended directly, as the folder search does;
    // ExtractFileDir drops it.
    return at == std::string_view::npos ? std::string() : std::string(fileName.substr(0, at + 1));
}

std::string ExtractFileDir(std::string_view fileName) {
    const std::size_t at = fileName.rfind(PathDelim);
    if (at == std::string_view::npos) return {};
    return std::string(fileName.substr(0, at == 0 ? 1 : at)); // the root keeps its delimiter
}

std::string ExtractFileName(std::string_view fileName) {
    const std::size_t at = fileName.rfind(PathDelim);
    return std::string(at == std::string_view::npos ? fileName : fileName.substr(at + 1));
}

std::string ExtractFileExt(std::string_view fileName) {
    const std::size_t delim = fileName.rfind(PathDelim);
    const std::size_t dot = fileName.rfind('.');
    // A dot before the last delimiter belongs to a folder: "/a.b/c" has no extension. The result
    // includes its dot, and a name such as ".profile" is all extension.
    if (dot == std::string_view::npos || (delim != std::string_view::npos && dot < delim)) return {};
    return std::string(fileName.substr(dot));
}

std::string ChangeFileExt(std::string_view fileName, std::string_view extension) {
    // The new extension is appended as given, so it must bring its own dot; an empty one removes
    // the old extension.
    const std::size_t length = fileName.size() - ExtractFileExt(fileName).size();
    return std::string(fileName.substr(0, length)) + std::string(extension);
}

std::string IncludeTrailingPathDelimiter(std::string_view path) {
    std::string result(path);
    // An empty path becomes the root, so callers that mean the current folder must not pass it
    // through here.
    if (result.empty() || result.back() != PathDelim) result += PathDelim;
    return result;
}

std::string ExcludeTrailingPathDelimiter(std::string_view path) {
    std::string result(path);
    // Removes one delimiter at most and leaves the root as it is, since an empty text would no
    // longer name it.
    if (result.size() > 1 && result.back() == PathDelim) result.pop_back();
    return result;
}

std::string ExpandFileName(std::string_view fileName) {
    std::string path(fileName);
    if (path.empty() || path[0] != PathDelim) {
        char buffer[PATH_MAX];
        const std::string current = ::getcwd(buffer, sizeof buffer) ? buffer : "/";
        // A relative name is put behind the current folder, or behind the root when that folder
        // cannot be found out.
        path = IncludeTrailingPathDelimiter(current) + path;
    }
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find(PathDelim, start);
        if (end == std::string::npos) end = path.size();
        const std::string part = path.substr(start, end - start);
        // Works on the text alone, without looking at the disk or resolving links. From "/a/b",
        // the name "../c/./d" gives a, c, d and so "/a/c/d". A ".." at the root is ignored, and
        // doubled delimiters leave empty parts that are dropped.
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string result;
    for (const std::string& part : parts)
        result += PathDelim + part;
    // Keeps a delimiter that ended the name, and returns the root when no parts are left.
    if (result.empty() || (path.back() == PathDelim && !parts.empty())) result += PathDelim;
    return result;
}

std::string GetProgramFileName() {
    char buffer[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    // readlink does not end its text with a zero byte, so the length decides. A failure gives an
    // empty name, and GetProgramDir is then empty too.
    return length > 0 ? std::string(buffer, static_cast<std::size_t>(length)) : std::string();
}

std::string GetProgramDir() {
    return ExtractFilePath(GetProgramFileName());
}

std::string GetTempDir() {
    const char* tmp = std::getenv("TMPDIR");
    return IncludeTrailingPathDelimiter(tmp && *tmp ? tmp : "/tmp");
}

std::string GetUserConfigDir() {
    // A variable that is set but empty counts as unset, here and for the home folder. The folder
    // is only named, not created.
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config)
        return IncludeTrailingPathDelimiter(config);
    const char* home = std::getenv("HOME");
    return IncludeTrailingPathDelimiter(home && *home ? home : "/tmp") + ".config/";
}

int FindFirst(const std::string& path, int attr, TSearchRec& searchRec) {
    // Ends a search still held by the record, so the same one can be used again without closing it
    // first.
    FindClose(searchRec);
    auto state = std::make_shared<TFindState>();
    state->folder = ExtractFilePath(path);
    state->pattern = ExtractFileName(path);
    // fnmatch would demand a dot for "*.*", while callers mean all names by it.
    if (state->pattern == "*.*" || state->pattern.empty()) state->pattern = "*";
    state->dir = ::opendir(state->folder.empty() ? "." : state->folder.c_str());
    if (!state->dir) return 2;
    // The attributes asked for add kinds of entries and do not restrict the search to them: with
    // faDirectory, folders come in addition to ordinary files; with 0, hidden files and folders
    // are left out. Read-only files are found either way.
    searchRec.ExcludeAttr = ~attr & (faHidden | faSysFile | faVolumeID | faDirectory);
    searchRec.FindHandle = std::move(state);
    const int result = NextMatch(searchRec);
    if (result != 0) {
        // Nothing matched, so the folder is closed here; after a failure the caller has nothing to
        // close.
        FindClose(searchRec);
        return 2;
    }
    return 0;
}

int FindNext(TSearchRec& searchRec) {
    // A record without an open search reports the same code as one that has run out.
    if (!searchRec.FindHandle) return 18;
    return NextMatch(searchRec);
}

void FindClose(TSearchRec& searchRec) {
    searchRec.FindHandle.reset();
}
