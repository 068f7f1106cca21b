// Files, folders and paths of the run-time library on a POSIX file system. The routines report
// failure as the class library's do (false, -1 or an error code), never by raising, except where
// noted. Paths are UTF-8; the delimiter is '/'.
#pragma once

#include "platform/rtl/DateTime.h"
#include "platform/rtl/Streams.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

constexpr char PathDelim = '/';

// File attributes. Read-only is the absence of every write permission; hidden is a name starting
// with '.'; the others are never set on this system.
constexpr int faReadOnly = 0x01;
constexpr int faHidden = 0x02;
constexpr int faSysFile = 0x04;
constexpr int faVolumeID = 0x08;
constexpr int faDirectory = 0x10;
constexpr int faArchive = 0x20;
constexpr int faAnyFile = 0x3F;

bool FileExists(const std::string& fileName); // a file, not a folder
bool DirectoryExists(const std::string& dirName);
// A file that holds data of its own (after following links): not a folder, device, pipe or socket.
bool FileIsRegular(const std::string& fileName);
// Whether this process may read (or write) the file or folder, as the system decides for its user.
bool FileIsReadable(const std::string& fileName);
bool FileIsWritable(const std::string& fileName);
// Creates the folder and every missing parent; true when the folder exists afterwards.
bool ForceDirectories(const std::string& dirName);
bool CreateDir(const std::string& dirName);
bool RemoveDir(const std::string& dirName);
bool DeleteFile(const std::string& fileName);
// Refuses (false) when newName exists already, as the class library's.
bool RenameFile(const std::string& oldName, const std::string& newName);
// Copies through a temporary file beside the target, renamed into place, so an existing target is
// either replaced whole or left as it was. With failIfExists an existing target is kept (false).
bool CopyFile(const std::string& existingName, const std::string& newName, bool failIfExists);
// Writes the whole contents the same way: a temporary file beside the target, flushed, then renamed
// over it. Raises EFCreateError or EWriteError, leaving the old file untouched, on failure, with the
// file and the system's reason: "Cannot create file <name>. <reason>", "Cannot write file ...".
void ReplaceFile(const std::string& fileName, std::string_view contents);

// ReplaceFile written piece by piece: the bytes go (buffered) into a temporary file beside the
// target, and Commit renames it over the target. Freed without Commit, the temporary file goes and
// an older file stays as it was. A folder or a read-only file as target is refused at once. Errors
// name the file and the system's reason: EFCreateError "Cannot create file <name>. <reason>",
// EWriteError "Cannot write file <name>. <reason>".
class TReplaceFileStream : public TStream {
    TL_CLASS(TReplaceFileStream, TStream)
    explicit TReplaceFileStream(const std::string& fileName);
    ~TReplaceFileStream() override;

    // Write-only: reading gives nothing.
    std::int64_t Read(void* buffer, std::int64_t count) override;
    std::int64_t Write(const void* buffer, std::int64_t count) override;
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
    void Commit();
    const std::string& GetFileName() const { return fileName_; }

private:
    struct Impl;
    std::string fileName_;
    std::unique_ptr<Impl> d;
};

// -1 when the file does not exist.
int FileGetAttr(const std::string& fileName);
// Only faReadOnly has an effect; 0 on success, else the system's error number.
int FileSetAttr(const std::string& fileName, int attr);
// Last modification as a packed date-time (FileDateToDateTime reads it); -1 when there is no such file.
int FileAge(const std::string& fileName);
TDateTime FileDateToDateTime(int fileDate);
int DateTimeToFileDate(TDateTime value);

// "/a/b/c.txt": path "/a/b/", dir "/a/b", name "c.txt", extension ".txt" (after the last dot of
// the name; "" when the name has none).
std::string ExtractFilePath(std::string_view fileName);
std::string ExtractFileDir(std::string_view fileName);
std::string ExtractFileName(std::string_view fileName);
std::string ExtractFileExt(std::string_view fileName);
// Replaces (or adds, or with "" removes) the extension.
std::string ChangeFileExt(std::string_view fileName, std::string_view extension);
std::string IncludeTrailingPathDelimiter(std::string_view path);
std::string ExcludeTrailingPathDelimiter(std::string_view path);
// Absolute, against the current folder, with "." and ".." resolved by name (links are not followed).
std::string ExpandFileName(std::string_view fileName);

// The running program's file, and its folder with a trailing delimiter.
std::string GetProgramFileName();
std::string GetProgramDir();
// $TMPDIR or /tmp, and $XDG_CONFIG_HOME or ~/.config, each with a trailing delimiter.
std::string GetTempDir();
std::string GetUserConfigDir();

// Directory search: FindFirst("/dir/*.txt", faAnyFile, rec) ... FindNext(rec) ... FindClose(rec).
// '*' and '?' are wild cards ("*.*" is every name). Plain files always match; folders and hidden
// files only when attr asks for them; "." and ".." are never returned. 0 on success, 2 when nothing
// matched at all, 18 when no more entries. The search state is freed by FindClose or with the record.
struct TSearchRec {
    int Time = 0; // packed date-time as FileAge
    std::int64_t Size = 0;
    int Attr = 0;
    std::string Name;
    int ExcludeAttr = 0;
    std::shared_ptr<struct TFindState> FindHandle;
};
int FindFirst(const std::string& path, int attr, TSearchRec& searchRec);
int FindNext(TSearchRec& searchRec);
void FindClose(TSearchRec& searchRec);
