// Paints the shared scene of text cells through the layer's canvas and the same picture with
// QPainter on a QImage, to show what the layer adds (the aim is under 25%).
#include "bench/PaintScene.h"
#include "bench/ShortRun.h"

#include <benchmark/benchmark.h>

namespace {

using namespace paintscene;

struct Surfaces {
    Surfaces() { bitmap.SetSize(surfaceWidth, surfaceHeight); }
    void PaintThroughLayer() {
        paintscene::PaintThroughLayer(*bitmap.GetCanvas());
        bitmap.Dormant(); // the paint ends, as a control's paint does
    }
    TBitmap bitmap; // first, as it makes the application on first use
    QPainterSurface baseline;
};

Surfaces& Shared() {
    static Surfaces surfaces;
    return surfaces;
}

void BM_PaintThroughLayer(benchmark::State& state) {
    auto& surfaces = Shared();
    for (auto _ : state)
        surfaces.PaintThroughLayer();
}
BENCHMARK(BM_PaintThroughLayer)->Iterations(Runs(100))->Unit(benchmark::kMillisecond);

void BM_PaintWithQPainter(benchmark::State& state) {
    auto& surfaces = Shared();
    for (auto _ : state)
        surfaces.baseline.Paint();
}
BENCHMARK(BM_PaintWithQPainter)->Iterations(Runs(100))->Unit(benchmark::kMillisecond);

void BM_LayerOverhead(benchmark::State& state) {
    auto& surfaces = Shared();
    MeasureOverhead(
        state, [&] { surfaces.PaintThroughLayer(); }, surfaces.baseline);
}
BENCHMARK(BM_LayerOverhead)->Iterations(Runs(1))->Unit(benchmark::kMillisecond);

} // namespace
