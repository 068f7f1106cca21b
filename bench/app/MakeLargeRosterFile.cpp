// Makes a large roster file of the benchmarks' shape and keeps it, for driving the real program on it by
// hand (scripts/scale-journey):
//   app_make_large_roster_file <rosters> <slots a roster> <file>
#include "bench/app/LargeRosterFile.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <rosters> <slots a roster> <file>\n", argv[0]);
        return 2;
    }
    try {
        bench_app::SetBenchEnvironment();
        const bench_app::LargeRosterFile file({std::stoi(argv[1]), std::stoi(argv[2])});
        std::filesystem::copy_file(file.path, argv[3], std::filesystem::copy_options::overwrite_existing);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
