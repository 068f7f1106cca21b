// Work that must run in a process of its own (another user, a file size limit, a process that dies):
// the body runs in a forked child, and the text it returns comes back through a pipe.
#pragma once

#include <functional>
#include <grp.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace tavrolink::test {

// Runs body in a child process and answers the text it returned ("no pipe" or "no fork" when the child
// could not be started). The child ends with _exit, so nothing of the parent's is torn down twice.
inline std::string ReportFromChild(const std::function<std::string()>& body) {
    int report[2];
    if (pipe(report) != 0) return "no pipe";
    const pid_t child = fork();
    if (child < 0) return "no fork";
    if (child == 0) {
        close(report[0]);
        const std::string outcome = body();
        (void)!write(report[1], outcome.data(), outcome.size());
        _exit(0);
    }
    close(report[1]);
    std::string outcome;
    char buffer[256];
    for (ssize_t got; (got = read(report[0], buffer, sizeof buffer)) > 0;)
        outcome.append(buffer, static_cast<std::size_t>(got));
    close(report[0]);
    waitpid(child, nullptr, 0);
    return outcome;
}

// In a child run as root: becomes "nobody", since root writes read-only files anyway. False when that
// fails.
inline bool DropRoot() {
    return geteuid() != 0 || (setgroups(0, nullptr) == 0 && setgid(65534) == 0 && setuid(65534) == 0);
}

} // namespace tavrolink::test
