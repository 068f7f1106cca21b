// Work that must run in a process of its own (another user, a file size limit, a process that dies):
// the body runs in a forked child, and the text it returns comes back through a pipe.
#pragma once

#include <cerrno>
#include <chrono>
#include <csignal>
#include <functional>
#include <grp.h>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace tavrolink::test {

namespace detail {

// One run of body in a child. False when the child gave no report in time: it is killed then.
inline bool RunChild(const std::function<std::string()>& body, std::string& outcome) {
    int report[2];
    if (pipe(report) != 0) {
        outcome = "no pipe";
        return true;
    }
    const pid_t child = fork();
    if (child < 0) {
        close(report[0]);
        close(report[1]);
        outcome = "no fork";
        return true;
    }
    if (child == 0) {
        close(report[0]);
        const std::string text = body();
        (void)!write(report[1], text.data(), text.size());
        _exit(0);
    }
    close(report[1]);
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::seconds(80);
    bool ended = false;
    outcome.clear();
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd ready{report[0], POLLIN, 0};
        if (left <= 0 || poll(&ready, 1, static_cast<int>(left)) == 0) break;
        char buffer[256];
        const ssize_t got = read(report[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            ended = true;
            break;
        }
        outcome.append(buffer, static_cast<std::size_t>(got));
    }
    close(report[0]);
    if (!ended) kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    return ended;
}

} // namespace detail

// Runs body in a child process and answers the text it returned ("no pipe" or "no fork" when the child
// could not be started). The child ends with _exit, so nothing of the parent's is torn down twice.
// A child forked while one of the parent's worker threads held an allocator lock can hang for good:
// such a child is killed after a while and the body run again in a new one. A full disk alone needs no
// child: see FileSizeLimit.h.
inline std::string ReportFromChild(const std::function<std::string()>& body) {
    std::string outcome;
    for (int attempt = 0; attempt < 3; ++attempt)
        if (detail::RunChild(body, outcome)) return outcome;
    return "child hung";
}

// In a child run as root: becomes "nobody", since root writes read-only files anyway. False when that
// fails.
inline bool DropRoot() {
    return geteuid() != 0 || (setgroups(0, nullptr) == 0 && setgid(65534) == 0 && setuid(65534) == 0);
}

} // namespace tavrolink::test
