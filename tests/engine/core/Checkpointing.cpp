// The log's length and the checkpointer threads, read from the file system and /proc.
#include "tests/engine/core/Checkpointing.h"

#include "engine/core/Checkpoints.h"

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

namespace vemra::test {

namespace fs = std::filesystem;

std::uintmax_t LogPages(const fs::path& database) {
    std::error_code error;
    const std::uintmax_t bytes = fs::file_size(database.string() + "-wal", error);
    constexpr std::uintmax_t header = 32, frameHeader = 24, pageBytes = 4096;
    // A failed file_size returns a huge number, so the error is tested first. Example: 32 + 2 *
    // (24 + 4096) = 8272 bytes give 2; the division drops a frame written in part.
    return error || bytes < header ? 0 : (bytes - header) / (frameHeader + pageBytes);
}

namespace {
int CountCheckpointerThreads() {
    int count = 0;
    for (const auto& task : fs::directory_iterator("/proc/self/task")) {
        // A thread may end between the listing and this open; its name cannot be read then and it
        // is not counted.
        std::ifstream comm(task.path() / "comm");
        std::string name;
        if (std::getline(comm, name) && name == sqlite::threadName) ++count;
    }
    return count;
}
} // namespace

int CheckpointerThreads(int expected) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int count = CountCheckpointerThreads();
    while (count != expected && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        count = CountCheckpointerThreads();
    }
    // After ten seconds without a match this is the last count read, so the caller's comparison
    // fails showing it.
    return count;
}

} // namespace vemra::test
