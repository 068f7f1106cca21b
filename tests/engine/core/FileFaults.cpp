/*
 * Runs SQLite's integrity check on a database file, and puts a VFS in front of the default one
 * that can fail reads and writes on demand. While a FaultyDisk lives, SQLite opens files through
 * Open, which has the base VFS open the real file and hands SQLite the method table here. Read and
 * Write look at a shared result code first; the other methods pass straight to the real file. The
 * codes and both VFS pointers are global to the process, so one FaultyDisk may live at a time.
 */
#include "tests/engine/core/FileFaults.h"

#include <atomic>
#include <sqlite3.h>
#include <stdexcept>

namespace vemra::test {

std::string IntegrityCheck(const std::filesystem::path& file) {
    sqlite3* db = nullptr;
    std::string result;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        // The message belongs to the connection, so it is copied before the close below, which a
        // failed open needs as well.
        result = sqlite3_errmsg(db);
    } else {
        sqlite3_stmt* check = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr) != SQLITE_OK)
            result = sqlite3_errmsg(db);
        // After a failed prepare the statement is null, the loop is skipped and the error text
        // stays. Rows are joined: "a" and "b" give "a; b".
        while (check && sqlite3_step(check) == SQLITE_ROW)
            result += (result.empty() ? "" : "; ") +
                      std::string(reinterpret_cast<const char*>(sqlite3_column_text(check, 0)));
        // Must come before the close, which refuses while a statement is outstanding; a null
        // statement is a no-op.
        sqlite3_finalize(check);
    }
    sqlite3_close(db);
    return result;
}

namespace {

// Atomic because a test may set a code while another thread is inside SQLite.
std::atomic<int> failure{SQLITE_OK}, readFailure{SQLITE_OK};
sqlite3_vfs* base = nullptr;
sqlite3_vfs faulty;

// A file of the faulty disk: its own methods first, the base VFS's file right behind.
struct File {
    // Must stay the first member: SQLite holds a pointer to it, and Of casts that back to File.
    sqlite3_file file;
    // One File past this one, in the extra room that szOsFile asks SQLite to allocate.
    sqlite3_file* Real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
};

File* Of(sqlite3_file* file) {
    return reinterpret_cast<File*>(file);
}
const sqlite3_io_methods* RealMethods(sqlite3_file* file) {
    return Of(file)->Real()->pMethods;
}

int Close(sqlite3_file* file) {
    return RealMethods(file)->xClose(Of(file)->Real());
}
int Read(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset) {
    if (const int code = readFailure.load(); code != SQLITE_OK) return code;
    return RealMethods(file)->xRead(Of(file)->Real(), buffer, amount, offset);
}
// The injected code returns before the real file is touched, so nothing is written, not even in
// part.
int Write(sqlite3_file* file, const void* buffer, int amount, sqlite3_int64 offset) {
    if (const int code = failure.load(); code != SQLITE_OK) return code;
    return RealMethods(file)->xWrite(Of(file)->Real(), buffer, amount, offset);
}
// Not subject to the write code: truncating and syncing still work while writes fail.
int Truncate(sqlite3_file* file, sqlite3_int64 size) {
    return RealMethods(file)->xTruncate(Of(file)->Real(), size);
}
int Sync(sqlite3_file* file, int flags) {
    return RealMethods(file)->xSync(Of(file)->Real(), flags);
}
int FileSize(sqlite3_file* file, sqlite3_int64* size) {
    return RealMethods(file)->xFileSize(Of(file)->Real(), size);
}
int Lock(sqlite3_file* file, int level) {
    return RealMethods(file)->xLock(Of(file)->Real(), level);
}
int Unlock(sqlite3_file* file, int level) {
    return RealMethods(file)->xUnlock(Of(file)->Real(), level);
}
int CheckReservedLock(sqlite3_file* file, int* out) {
    return RealMethods(file)->xCheckReservedLock(Of(file)->Real(), out);
}
int FileControl(sqlite3_file* file, int op, void* argument) {
    return RealMethods(file)->xFileControl(Of(file)->Real(), op, argument);
}
int SectorSize(sqlite3_file* file) {
    return RealMethods(file)->xSectorSize(Of(file)->Real());
}
int DeviceCharacteristics(sqlite3_file* file) {
    return RealMethods(file)->xDeviceCharacteristics(Of(file)->Real());
}
int ShmMap(sqlite3_file* file, int page, int size, int extend, void volatile** out) {
    return RealMethods(file)->xShmMap(Of(file)->Real(), page, size, extend, out);
}
int ShmLock(sqlite3_file* file, int offset, int n, int flags) {
    return RealMethods(file)->xShmLock(Of(file)->Real(), offset, n, flags);
}
void ShmBarrier(sqlite3_file* file) {
    RealMethods(file)->xShmBarrier(Of(file)->Real());
}
int ShmUnmap(sqlite3_file* file, int deleteFlag) {
    return RealMethods(file)->xShmUnmap(Of(file)->Real(), deleteFlag);
}

// Version 2: the shared memory of WAL mode, without memory-mapped reads.
const sqlite3_io_methods methods = {2,
                                    Close,
                                    Read,
                                    Write,
                                    Truncate,
                                    Sync,
                                    FileSize,
                                    Lock,
                                    Unlock,
                                    CheckReservedLock,
                                    FileControl,
                                    SectorSize,
                                    DeviceCharacteristics,
                                    ShmMap,
                                    ShmLock,
                                    ShmBarrier,
                                    ShmUnmap,
                                    nullptr,
                                    nullptr};

int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
    File* own = Of(file);
    // The base gets its own VFS pointer and its own file part, as if SQLite had called it
    // directly.
    const int rc = base->xOpen(base, name, own->Real(), flags, outFlags);
    // SQLite calls xClose whenever pMethods is set, even after a failed open, so null keeps Close
    // away from a file that never opened.
    own->file.pMethods = rc == SQLITE_OK ? &methods : nullptr;
    return rc;
}

} // namespace

FaultyDisk::FaultyDisk() {
    base = sqlite3_vfs_find(nullptr);
    if (!base) throw std::runtime_error("SQLite has no default VFS");
    // The copy keeps the base's other functions and its pAppData, so deleting or looking up files
    // works unchanged.
    faulty = *base;
    faulty.zName = "vemra-test-faulty-disk";
    // Room for both parts: with a File of 8 bytes and a base file of 120, SQLite allocates 128.
    faulty.szOsFile = static_cast<int>(sizeof(File)) + base->szOsFile;
    faulty.xOpen = Open;
    failure = SQLITE_OK;
    readFailure = SQLITE_OK;
    // The 1 makes it the default; connections opened earlier keep the VFS they have.
    sqlite3_vfs_register(&faulty, 1);
}

FaultyDisk::~FaultyDisk() {
    sqlite3_vfs_unregister(&faulty);
    // The base was never unregistered; registering it again only makes it the default.
    sqlite3_vfs_register(base, 1);
    failure = SQLITE_OK;
    readFailure = SQLITE_OK;
}

// Files already open are affected too, since Write loads the code on each call.
void FaultyDisk::FailWrites(int code) {
    failure = code;
}

void FaultyDisk::FailReads(int code) {
    readFailure = code;
}

} // namespace vemra::test
