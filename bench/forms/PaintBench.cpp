// Repaints the shared scene of text cells, 100 times, as a 1,000 x 800 custom control through the
// window layer (Invalidate, WM_PAINT into the persistent image, the control's Paint on its canvas)
// and draws the same picture with QPainter on a QImage, in the same run; the layer should add less
// than 25%.
#include "bench/PaintScene.h"
#include "bench/ShortRun.h"
#include "platform/forms/Controls.h"
#include "platform/forms/Forms.h"

#include <benchmark/benchmark.h>

namespace {

using namespace paintscene;

class TCellGrid : public TCustomControl {
    TL_CLASS(TCellGrid, TCustomControl)
    using TCustomControl::TCustomControl;

protected:
    void Paint() override { PaintThroughLayer(*GetCanvas()); }
};

struct Fixture {
    Fixture() {
        form->SetBounds(0, 0, surfaceWidth, surfaceHeight);
        grid->SetBounds(0, 0, surfaceWidth, surfaceHeight);
        grid->SetParent(form);
        form->Show();
        Application->ProcessMessages();
    }
    void RepaintThroughLayer() {
        grid->Invalidate();
        grid->Update();
    }
    TForm* form = new TForm(nullptr); // first, as it makes the application
    TCellGrid* grid = new TCellGrid(form);
    QPainterSurface baseline;
};

Fixture& Shared() {
    static Fixture fixture;
    return fixture;
}

void BM_RepaintThroughLayer(benchmark::State& state) {
    auto& fixture = Shared();
    for (auto _ : state)
        fixture.RepaintThroughLayer();
}
BENCHMARK(BM_RepaintThroughLayer)->Iterations(Runs(100))->Unit(benchmark::kMillisecond);

void BM_PaintWithQPainter(benchmark::State& state) {
    auto& fixture = Shared();
    for (auto _ : state)
        fixture.baseline.Paint();
}
BENCHMARK(BM_PaintWithQPainter)->Iterations(Runs(100))->Unit(benchmark::kMillisecond);

void BM_LayerOverhead(benchmark::State& state) {
    auto& fixture = Shared();
    MeasureOverhead(
        state, [&] { fixture.RepaintThroughLayer(); }, fixture.baseline);
}
BENCHMARK(BM_LayerOverhead)->Iterations(Runs(1))->Unit(benchmark::kMillisecond);

} // namespace
