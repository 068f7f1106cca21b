// A checkpointer for each database file the process writes, and the WAL hook that feeds it.
// A commit is durable once it is synced into the log; a checkpoint only copies the log into the file, so
// running it after the commit, on another connection, changes nothing a reader or a crash sees.
#include "engine/core/Checkpoints.h"

#include "engine/core/Sqlite.h"

#include <condition_variable>
#include <map>
#include <mutex>
#include <pthread.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <utility>

namespace vemra::sqlite {

namespace {

// Passive: copies what no reader still needs and waits for nobody. What it cannot copy now (a reader
// on an older snapshot, another process checkpointing) is left for the next one.
void Checkpoint(sqlite3* db) {
    sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
}

} // namespace

class Checkpointer {
public:
    explicit Checkpointer(const std::string& path);
    ~Checkpointer();
    Checkpointer(const Checkpointer&) = delete;
    Checkpointer& operator=(const Checkpointer&) = delete;

    // Asks the thread for a checkpoint; returns at once.
    void Ask();
    // A checkpoint on the calling connection, once the thread's running one (if any) is done.
    void RunOn(sqlite3* db);

private:
    void Run();

    Database db_; // used by the thread alone while it runs
    std::mutex mutex_;
    std::condition_variable wake_;
    bool asked_ = false;
    bool stopping_ = false;
    std::mutex checkpointing_; // held while a checkpoint runs, by the thread or by a committing call
    std::thread thread_;       // last: it starts once everything it uses is there
};

Checkpointer::Checkpointer(const std::string& path) : db_(path, SQLITE_OPEN_READWRITE) {
    sqlite3_busy_timeout(db_.Handle(), 5000);
    // Synced as the committing connections sync; the read opens the log, without which SQLite's
    // checkpoint on this connection does nothing.
    db_.Exec("PRAGMA synchronous=FULL; PRAGMA schema_version");
    thread_ = std::thread(&Checkpointer::Run, this);
    pthread_setname_np(thread_.native_handle(), threadName);
}

Checkpointer::~Checkpointer() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void Checkpointer::Ask() {
    {
        const std::lock_guard lock(mutex_);
        asked_ = true;
    }
    wake_.notify_one();
}

void Checkpointer::RunOn(sqlite3* db) {
    const std::lock_guard running(checkpointing_);
    Checkpoint(db);
}

void Checkpointer::Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return asked_ || stopping_; });
        // A checkpoint asked for and not begun is dropped at the end: the file's last close checkpoints.
        if (stopping_) return;
        asked_ = false;
        lock.unlock();
        RunOn(db_.Handle());
        lock.lock();
    }
}

namespace {

// The checkpointer of the file a connection has open, made at the first connection to it. Files are
// told apart by device and inode, as SQLite tells them apart; an entry whose checkpointer has ended
// is dropped at the next look.
std::shared_ptr<Checkpointer> CheckpointerOf(sqlite3* db) {
    static std::mutex mutex;
    static std::map<std::pair<dev_t, ino_t>, std::weak_ptr<Checkpointer>> checkpointers;
    const std::string path = sqlite3_db_filename(db, "main");
    struct stat status {};
    if (stat(path.c_str(), &status) != 0)
        throw SqliteFailure(SQLITE_CANTOPEN, SQLITE_CANTOPEN, "Cannot read the status of '" + path + "'");
    const std::lock_guard lock(mutex);
    std::erase_if(checkpointers, [](const auto& entry) { return entry.second.expired(); });
    std::weak_ptr<Checkpointer>& entry = checkpointers[{status.st_dev, status.st_ino}];
    std::shared_ptr<Checkpointer> checkpointer = entry.lock();
    if (!checkpointer) {
        checkpointer = std::make_shared<Checkpointer>(path);
        entry = checkpointer;
    }
    return checkpointer;
}

// Called by SQLite after each commit of the connection, its write lock released, with the pages now in
// the log (a checkpoint that copied all of it lets the next commit start the log again from its start).
int AfterCommit(void* checkpointer, sqlite3* db, const char*, int pages) noexcept {
    auto* owner = static_cast<Checkpointer*>(checkpointer);
    if (pages >= committerCheckpointPages)
        owner->RunOn(db);
    else if (pages >= checkpointPages)
        owner->Ask();
    return SQLITE_OK;
}

} // namespace

Checkpoints::Checkpoints(sqlite3* db) : db_(db), checkpointer_(CheckpointerOf(db)) {
    // SQLite's automatic checkpoint is a WAL hook of its own: this one replaces it.
    sqlite3_wal_hook(db_, &AfterCommit, checkpointer_.get());
}

Checkpoints::~Checkpoints() {
    sqlite3_wal_hook(db_, nullptr, nullptr);
}

} // namespace vemra::sqlite
