// Checkpoints of the write-ahead log out of the committing calls (private to engine/core).
// SQLite checkpoints a WAL file inside the commit that passes its threshold, in the caller's wait; the
// engine's connections hand that to a thread of their own instead.
#pragma once

#include <memory>
#include <sqlite3.h>

namespace vemra::sqlite {

// Pages in the log past which a commit asks for a checkpoint after it returns (SQLite's own threshold).
inline constexpr int checkpointPages = 1000;
// Pages past which the committing call checkpoints itself, so that the log stays bounded when the
// checkpointer cannot keep up.
inline constexpr int committerCheckpointPages = 4 * checkpointPages;

// The name of a checkpointer's thread, as the system shows it.
inline constexpr const char* threadName = "checkpointer";

class Checkpointer;

// Turns SQLite's automatic checkpoint off on a connection that writes a file in WAL mode and sends its
// checkpoints to the file's checkpointer: one a file in this process, with a connection and a thread of
// its own, shared by every connection to that file. Destroyed before the connection is closed: the
// last one of a file waits for a checkpoint running, drops one asked for, and ends the thread; SQLite's
// own checkpoint at the file's last close still runs.
class Checkpoints {
public:
    explicit Checkpoints(sqlite3* db);
    ~Checkpoints();
    Checkpoints(const Checkpoints&) = delete;
    Checkpoints& operator=(const Checkpoints&) = delete;

private:
    sqlite3* db_;
    std::shared_ptr<Checkpointer> checkpointer_;
};

} // namespace vemra::sqlite
