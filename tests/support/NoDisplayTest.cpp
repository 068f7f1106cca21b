// The project's programs started where no window can be shown: each says so in one line on its
// error output and exits with status 1, for a display that is not set and for one that cannot
// be opened alike.
#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

std::vector<std::string> Programs() {
    std::vector<std::string> programs;
    std::string list = TAVROLINK_PROGRAMS;
    for (std::size_t start = 0; start < list.size();) {
        const std::size_t end = std::min(list.find('|', start), list.size());
        programs.push_back(list.substr(start, end - start));
        start = end + 1;
    }
    return programs;
}

struct TRun {
    int Status = -1;
    std::string Errors;
};

// Runs program with environment settings in front (an "env" argument list) and its error output
// captured.
TRun RunProgram(const std::string& environment, const std::string& program) {
    const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM " + environment + " '" +
                                program + "' 2>&1 >/dev/null </dev/null";
    TRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe))
        run.Errors += buffer;
    const int status = pclose(pipe);
    run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}

std::string BaseName(const std::string& path) {
    return path.substr(path.rfind('/') + 1);
}

// One test a program, so that the programs start side by side.
class NoDisplay : public testing::TestWithParam<std::string> {};

TEST_P(NoDisplay, ProgramSaysSoInOneLineAndFails) {
    struct Case {
        const char* Environment;
        const char* Says;
    };
    const Case cases[] = {
        {"", "no display to open a window on (DISPLAY and WAYLAND_DISPLAY are unset)"},
        {"QT_QPA_PLATFORM=xcb", "no display to open a window on (DISPLAY is unset)"},
        {"DISPLAY=:4711", "cannot open the display \":4711\""},
    };
    const std::string& program = GetParam();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Environment);
        const TRun run = RunProgram(c.Environment, program);
        EXPECT_EQ(run.Status, 1);
        EXPECT_EQ(run.Errors, BaseName(program) + ": " + c.Says + "\n");
    }
}

INSTANTIATE_TEST_SUITE_P(EveryProgram, NoDisplay, testing::ValuesIn(Programs()),
                         [](const testing::TestParamInfo<std::string>& info) {
                             return BaseName(info.param);
                         });

} // namespace
