// Programs nobody here wrote that reach a database through unixODBC and the engine's driver
// (unixODBC's isql, python with pyodbc), run as other processes with the test's environment, so
// they find the driver through the project's own driver list. The target defines
// TAVROLINK_CLIENT_PRELOAD (tests/CMakeLists.txt): with the sanitizers on, the uninstrumented
// programs get the runtime preloaded.
#pragma once

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace tavrolink::test {

// Runs a shell command in another process, feeding it the input; its standard output and error
// together.
inline std::string RunClient(const std::string& command, const std::string& input,
                             const std::filesystem::path& folder) {
    const auto inputFile = folder / "input.txt";
    {
        std::ofstream out(inputFile);
        out << input;
    }
    const std::string preload = TAVROLINK_CLIENT_PRELOAD;
    const std::string environment =
        preload.empty() ? "" : "LD_PRELOAD='" + preload + "' ASAN_OPTIONS=detect_leaks=0 ";
    const std::string full = environment + command + " < '" + inputFile.string() + "' 2>&1";
    std::string output;
    if (FILE* pipe = popen(full.c_str(), "r")) {
        char buffer[4096];
        size_t count;
        while ((count = fread(buffer, 1, sizeof buffer, pipe)) > 0)
            output.append(buffer, count);
        pclose(pipe);
    }
    return output;
}

} // namespace tavrolink::test
