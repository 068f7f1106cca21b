// Clocks for benches: wall seconds of a step, and the processor seconds of the calling thread.
#pragma once

#include <chrono>
#include <ctime>
#include <functional>

inline double Seconds(const std::function<void()>& step) {
    const auto start = std::chrono::steady_clock::now();
    step();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Processor seconds the calling thread has used: on a machine shared with other work they are not
// stretched as the wall clock is.
inline double ThreadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}
