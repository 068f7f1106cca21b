// A full disk for the files this process writes: while the guard lives, a write past the limit fails
// with "File too large" instead of raising SIGXFSZ. Only the soft limit moves, so any process may put
// it back. It needs no child process, which a process running worker threads (Qt's, for one) cannot
// fork safely: a child may inherit an allocator lock one of them held and wait on it for good.
#pragma once

#include <algorithm>
#include <csignal>
#include <sys/resource.h>

namespace tavrolink::test {

class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) : handler_(std::signal(SIGXFSZ, SIG_IGN)) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        rlimit limit = saved_;
        limit.rlim_cur = std::min(bytes, saved_.rlim_max);
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, handler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    void (*handler_)(int);
    rlimit saved_{};
};

} // namespace tavrolink::test
