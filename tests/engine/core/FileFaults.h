// Faults of the file under the engine, for its crash and I/O tests: SQLite's own integrity check of
// a database file, and a disk whose writes or reads fail on demand (a VFS of SQLite's default one, made the
// default while it lives, so every connection the engine opens meanwhile writes through it).
#pragma once

#include <filesystem>
#include <string>

namespace vemra::test {

// SQLite's integrity check of the file: "ok", or what it found.
std::string IntegrityCheck(const std::filesystem::path& file);

class FaultyDisk {
public:
    FaultyDisk();
    ~FaultyDisk();
    FaultyDisk(const FaultyDisk&) = delete;
    FaultyDisk& operator=(const FaultyDisk&) = delete;

    // From the next write on, every write fails with this SQLite result code (SQLITE_FULL for a full
    // disk, SQLITE_IOERR_WRITE for a failing device); SQLITE_OK lets them through again.
    void FailWrites(int code);
    // The same for reads (SQLITE_IOERR_READ for a device that fails to read).
    void FailReads(int code);
};

} // namespace vemra::test
