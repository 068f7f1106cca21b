// 1,000 opens and closes of each extended in-place editor on a shown form (the drop-down kinds with
// their pop-up opened and closed each time), beside the plain text editor doing the same in the
// same run: the counter "vs_text" is the kind's time over the text editor's. Runs on Qt's
// offscreen platform.
#include "bench/ShortRun.h"
#include "platform/forms/Forms.h"
#include "platform/forms/Input.h"
#include "platform/graphics/Bitmap.h"
#include "treelist/InplaceTextEdit.h"
#include "treelist/qmExEdtrCalc.h"
#include "treelist/qmExEdtrDate.h"
#include "treelist/qmExEdtrGraphic.h"
#include "treelist/qmExEdtrSpin.h"
#include "treelist/qmGrDate.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <functional>

namespace {

// Each benchmark hands Run a factory for one editor kind and the text its container should supply.
// Run passes both to CycleSeconds, then calls it again with the plain text editor, and reports the
// first time along with the ratio of the two. CycleSeconds builds a fresh form for every call and
// starts its clock only once the form is shown, so neither editor inherits state from the other
// and set-up stays out of the figures.
constexpr int cycles = 1000;

// Stands in for the grid around an editor: it permits every modification and key, and supplies
// Text as the content to edit. CycleSeconds sets Text before the first InitEditor.
class TBenchContainer : public TCustomqmContainer {
    TL_CLASS(TBenchContainer, TCustomqmContainer)
    using TCustomqmContainer::TCustomqmContainer;
    std::string Text;
    bool CanEditModify() override { return true; }
    bool CanEditAcceptKey(char32_t) override { return true; }
    std::string GetEditingText() override { return Text; }
};

using TFactory = std::function<TqmInplaceEdit*(TComponent*)>;

// Seconds for the cycles: open on a cell, drop the pop-up down and close it when there is one,
// close the editor; the messages the steps leave are processed each time.
double CycleSeconds(const TFactory& factory, const std::string& text) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    auto* form = new TForm(nullptr);
    form->SetBounds(0, 0, 400, 200);
    auto* container = new TBenchContainer(form);
    container->SetParent(form);
    container->SetAlign(alClient);
    container->Text = text;
    TqmInplaceEdit* editor = factory(container);
    editor->SetContainer(container);
    editor->SetParent(container);
    form->Show();
    Application->ProcessMessages();
    // Creating and showing the form, and the messages that causes, are finished by now. The clock
    // is read again before form->Free, so tear-down is not counted either.
    const auto started = std::chrono::steady_clock::now();
    for (int i = 0; i < cycles; ++i) {
        editor->InitEditor();
        // The rectangle steps through five positions one pixel apart, so its bounds differ from
        // those of the cycle before. For i = 7 it is (20, 22, 160, 42).
        editor->SetEditBounds(Rect(20, 20 + i % 5, 160, 40 + i % 5));
        // The cast gives null for kinds without a drop-down, which then skip the pop-up steps and
        // are only opened and closed.
        if (auto* dropDown = dynamic_cast<TqmInplaceDropDownEdit*>(editor)) {
            dropDown->DropDown();
            Application->ProcessMessages();
            if (auto* popup = dynamic_cast<TqmInplacePopupControl*>(dropDown->GetPopupWindow()))
                popup->ClosePopup();
        }
        Application->ProcessMessages();
        container->SetFocus();
        editor->HideEdit();
        Application->ProcessMessages();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    form->Free();
    Application->ProcessMessages();
    return seconds;
}

std::string PictureBytes() {
    TBitmap bitmap;
    bitmap.SetSize(48, 32);
    return bitmap.SaveToBytes();
}

// Supplies its value from its own picture rather than from the container's text. The bytes are
// made when the factory constructs the editor, before the clock starts.
class TBenchGraphicEdit : public TqmInplaceGraphicEdit {
public:
    using TqmInplaceGraphicEdit::TqmInplaceGraphicEdit;
    void GetValue(Variant& value) override { value = picture; }
    std::string picture = PictureBytes();
};

// The reference is measured again in each iteration, right after the kind, so both see similar
// machine conditions. With kind = 0.6 s and reference = 0.4 s, vs_text is 1.5 and ms_per_1000 is
// 600. The second figure fits its name only while cycles is 1000.
void Run(benchmark::State& state, const TFactory& factory, const std::string& text) {
    for (auto _ : state) {
        const double kind = CycleSeconds(factory, text);
        const double reference =
            CycleSeconds([](TComponent* owner) { return new TqmInplaceTextEdit(owner); }, text);
        state.SetIterationTime(kind);
        state.counters["vs_text"] = kind / reference;
        state.counters["ms_per_1000"] = kind * 1000;
    }
}

// The text editor is compared with itself, so its ratio should be near 1, and the distance from 1
// shows the noise in the other ratios.
void BM_TextEditor(benchmark::State& state) {
    Run(
        state, [](TComponent* owner) { return new TqmInplaceTextEdit(owner); }, "text");
}
void BM_SpinEditor(benchmark::State& state) {
    Run(
        state, [](TComponent* owner) { return new TqmInplaceSpinEdit(owner); }, "42");
}
void BM_TimeEditor(benchmark::State& state) {
    Run(
        state, [](TComponent* owner) { return new TqmInplaceTimeEdit(owner); }, "09:30");
}
void BM_CurrencyEditor(benchmark::State& state) {
    Run(
        state, [](TComponent* owner) { return new TqmInplaceCurrencyEdit(owner); }, "12.5");
}
void BM_DateEditorWithCalendar(benchmark::State& state) {
    Run(
        state, [](TComponent* owner) { return new TqmInplaceDateEdit(owner); }, "3/2/2026");
}
void BM_CalcEditorWithCalculator(benchmark::State& state) {
    Run(
        state, [](TComponent* owner) { return new TqmInplaceCalcEdit(owner); }, "200");
}
void BM_GraphicEditorWithToolBar(benchmark::State& state) {
    Run(
        state, [](TComponent* owner) { return new TBenchGraphicEdit(owner); }, "");
}

// UseManualTime makes the library report what Run passes to SetIterationTime. Without it the time
// would also include building the forms and the whole reference run.
BENCHMARK(BM_TextEditor)->Iterations(Runs(1))->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpinEditor)->Iterations(Runs(1))->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TimeEditor)->Iterations(Runs(1))->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CurrencyEditor)->Iterations(Runs(1))->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DateEditorWithCalendar)->Iterations(Runs(1))->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CalcEditorWithCalculator)->Iterations(Runs(1))->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GraphicEditorWithToolBar)->Iterations(Runs(1))->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
