// What the tests see of the write-ahead log's checkpoints from outside: the log's length on disk and the
// checkpointer threads of this process.
#pragma once

#include <cstdint>
#include <filesystem>

namespace vemra::test {

// Pages in a database file's log, as far as it has ever been written (SQLite writes it again from its
// start after a checkpoint that copied all of it, and keeps its length). 0 without a log.
std::uintmax_t LogPages(const std::filesystem::path& database);

// The checkpointer threads of this process once their count is the one expected, or after a while: a
// thread joined may still show in /proc for a moment while the system ends it.
int CheckpointerThreads(int expected);

} // namespace vemra::test
