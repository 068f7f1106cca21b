// The roster chart at the size of a large roster: 2,000 slots over 50 resources in four weeks.
// Measures the full layout and paint (the last EndUpdate: every shape placed, validity of all
// slots, the three canvases repainted) and one mouse-move step of dragging 100 selected slots
// through the input facade (goal: under 16 ms). Runs on Qt's offscreen platform.
#include "platform/forms/Forms.h"
#include "platform/forms/Input.h"
#include "roster/RosterChart.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

constexpr int resourceCount = 50;
constexpr int slotCount = 2000;
constexpr int selectedCount = 100;

// A form with the chart filled; the slots of each resource follow one another, 8 hours each
// with 1 to 12 hours between them, so that some clash.
class ChartOnForm {
public:
    ChartOnForm() {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        form_ = new TForm(nullptr);
        form_->SetBounds(0, 0, 1280, 800);
        chart_ = new TRoster(form_);
        chart_->SetParent(form_);
        chart_->SetAlign(alClient);
        const TDateTime monday = EncodeDate(2026, 3, 2);
        chart_->SetDTBegin(monday);
        chart_->SetDTEnd(monday + 28);
        chart_->SetDTBeginView(monday);
        TRosterUpdateLock lock(*chart_);
        for (int i = 0; i < slotCount; ++i) {
            const int resource = i % resourceCount;
            const int turn = i / resourceCount;
            const TDateTime begin = monday + turn * (16 + (turn * 7 + resource) % 12) / 24.0;
            TRosterSlot* slot = chart_->GetSlots()->Add();
            slot->SetDTEnd(begin + 8.0 / 24);
            slot->SetDTBegin(begin);
            slot->SetResource(0, "Resource " + std::to_string(100 + resource), resource + 1);
        }
        form_->Show();
        Application->ProcessMessages();
    }
    ~ChartOnForm() {
        form_->Free();
        Application->ProcessMessages();
    }
    TRoster* Chart() const { return chart_; }

private:
    TForm* form_ = nullptr;
    TRoster* chart_ = nullptr;
};

void BM_LayoutAndPaint(benchmark::State& state) {
    ChartOnForm setup;
    TRoster* chart = setup.Chart();
    for (auto _ : state) {
        chart->BeginUpdate();
        chart->EndUpdate();
        Application->ProcessMessages();
    }
}
BENCHMARK(BM_LayoutAndPaint)->Unit(benchmark::kMillisecond);

void BM_DragStepOfHundredSlots(benchmark::State& state) {
    ChartOnForm setup;
    TRoster* chart = setup.Chart();
    TRosterCanvas* canvas = chart->GetRosterCanvas();
    // The first slots of the first resources lie in view; select 100 of them.
    TRosterSlots* slots = chart->GetSlots();
    for (int i = 0; i < selectedCount; ++i)
        slots->GetItem(i)->SetSelected(true);
    TRosterShape* shape = chart->ShapeOf(slots->GetItem(0));
    const int x = shape->GetLeft() + shape->GetWidth() / 2;
    const int y = shape->GetTop() + 10;
    Input::Press(canvas, x, y);
    Input::Move(canvas, x + 20, y);
    int step = 0;
    for (auto _ : state) {
        Input::Move(canvas, x + 20 + (++step % 2) * 12, y);
    }
    Input::Release(canvas, x, y);
    // Every step moved the selection: all of it is marked changed.
    state.counters["changed"] = chart->GetChangeCount();
}
BENCHMARK(BM_DragStepOfHundredSlots)->Unit(benchmark::kMillisecond);

} // namespace
