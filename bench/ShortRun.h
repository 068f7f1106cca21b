// A short run, as CI makes of every bench (TAVROLINK_BENCH_SHORT set, see bench/CMakeLists.txt): each
// benchmark once, on little work, to show that the bench still builds, runs and ends cleanly. Its figures
// mean nothing; a full run is unchanged.
#pragma once

#include <benchmark/benchmark.h>
#include <cstdlib>

inline bool ShortRun() {
    static const bool on = std::getenv("TAVROLINK_BENCH_SHORT") != nullptr;
    return on;
}

// The iterations of a benchmark: one in a short run.
inline benchmark::IterationCount Runs(benchmark::IterationCount full) {
    return ShortRun() ? 1 : full;
}

// An amount of work within one iteration (rows, steps, a file's size): the small one in a short run.
inline int Work(int full, int small) {
    return ShortRun() ? small : full;
}
