// One piece of work done by a control of ours and by a Qt reference in the same run: both sides are
// built fresh for each measurement (setup untimed), then each is timed; the counters give both times
// in milliseconds and their ratio.
#pragma once

#include "bench/Timing.h"
#include "resources/Resources.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

template <typename Ours, typename Qt> struct TSides {
    TSides() {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        static const bool registered = (RegisterResources(), true);
        (void)registered;
        ours = std::make_unique<Ours>(); // first, as it makes the application
        qt = std::make_unique<Qt>();
    }
    std::unique_ptr<Ours> ours;
    std::unique_ptr<Qt> qt;
};

// oursName and qtName label the counters ("sort1_treelist_ms", "sort1_qtreeview_ms").
template <typename Ours, typename Qt>
void CompareSides(benchmark::State& state, const std::string& name, const char* oursName, const char* qtName,
                  const std::function<void(TSides<Ours, Qt>&)>& setup,
                  const std::function<void(Ours&)>& oursStep, const std::function<void(Qt&)>& qtStep) {
    double ours = 0, qt = 0;
    for (auto _ : state) {
        TSides<Ours, Qt> sides;
        setup(sides);
        ours = Seconds([&] { oursStep(*sides.ours); });
        qt = Seconds([&] { qtStep(*sides.qt); });
    }
    state.counters[name + "_" + oursName + "_ms"] = ours * 1000;
    state.counters[name + "_" + qtName + "_ms"] = qt * 1000;
    state.counters["ratio"] = qt > 0 ? ours / qt : 0;
}
