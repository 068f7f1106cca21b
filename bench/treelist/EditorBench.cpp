// 1,000 openings and closings of each in-place editor kind in a cell (drop-down editors with their
// popup dropped and closed each time), against the plain text editor doing the same in the same
// run; each kind reports both times and their ratio. The pick editor also opens on 100,000 items, alone
// and beside one on 20 items, and reports what setting its items costs.
#include "bench/ShortRun.h"
#include "platform/classes/StringList.h"
#include "platform/forms/Forms.h"
#include "platform/forms/Input.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/ImgList.h"
#include "treelist/InplaceButtonEdit.h"
#include "treelist/InplaceCheckEdit.h"
#include "treelist/InplaceHyperLinkEdit.h"
#include "treelist/InplaceImageEdit.h"
#include "treelist/InplaceMemoEdit.h"
#include "treelist/InplacePickEdit.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace {

constexpr int openings = 1000;

class TBenchContainer : public TCustomqmContainer {
    TL_CLASS(TBenchContainer, TCustomqmContainer)
    using TCustomqmContainer::TCustomqmContainer;
    bool CanEditModify() override { return true; }
    bool CanEditAcceptKey(char32_t) override { return true; }
    std::string GetEditingText() override { return "Evening shift"; }
};

class TBenchPickEdit : public TqmInplacePickEdit {
    TL_CLASS(TBenchPickEdit, TqmInplacePickEdit)
    TBenchPickEdit(TComponent* owner, int count) : TqmInplacePickEdit(owner), items_(new TStringList) {
        if (count > 0) SetItems(count, true);
    }
    // Fills the items as their owner does; measured, the list measures each text as it comes, in
    // the editor's font, so the drop-down finds its width known.
    void SetItems(int count, bool measured) {
        if (measured) items_->MeasureWidest(TCustomListBox::ItemTextMeasure(GetFont()));
        items_->BeginUpdate();
        items_->Clear();
        for (int i = 0; i < count; ++i)
            items_->Add(i == 1 ? "Evening shift" : "Shift " + std::to_string(i));
        items_->EndUpdate();
    }
    TStrings* GetItems() override { return items_.get(); }
    bool GetImmediateDropDown() override { return false; }

private:
    std::unique_ptr<TStringList, TObjectFree> items_;
};

class TBenchImageEdit : public TqmInplaceImageEdit {
    TL_CLASS(TBenchImageEdit, TqmInplaceImageEdit)
    explicit TBenchImageEdit(TComponent* owner) : TqmInplaceImageEdit(owner), values_(new TStringList) {
        values_->SetText("Day shift\nEvening shift\nNight shift\n");
        images_ = new TImageList(this);
        std::unique_ptr<TBitmap, TObjectFree> image(new TBitmap);
        image->SetSize(48, 16);
        images_->Add(image.get(), nullptr);
    }
    TStrings* GetValues() override { return values_.get(); }
    TStrings* GetDescriptions() override { return values_.get(); }
    TStrings* GetImageIndexes() override { return values_.get(); }
    TCustomImageList* GetImages() override { return images_; }

private:
    std::unique_ptr<TStringList, TObjectFree> values_;
    TImageList* images_ = nullptr;
};

class TBenchCheckEdit : public TqmInplaceCheckEdit {
    TL_CLASS(TBenchCheckEdit, TqmInplaceCheckEdit)
    using TqmInplaceCheckEdit::TqmInplaceCheckEdit;
};

// A shown form with the container and one editor opened and closed on a cell.
class EditorSide {
public:
    explicit EditorSide(const std::function<TqmInplaceEdit*(TComponent*)>& make) {
        form_ = new TForm(nullptr);
        form_->SetBounds(0, 0, 400, 300);
        container_ = new TBenchContainer(form_);
        container_->SetParent(form_);
        container_->SetAlign(alClient);
        editor_ = make(container_);
        editor_->SetContainer(container_);
        editor_->SetParent(container_);
        editor_->SetVisible(false);
        form_->Show();
        Application->ProcessMessages();
    }
    ~EditorSide() {
        form_->Free();
        Application->ProcessMessages();
    }
    void OpenAndClose(int count = openings) {
        for (int i = 0; i < count; ++i) {
            editor_->InitEditor();
            editor_->SetEditBounds(Rect(20, 20 + i % 10 * 18, 180, 38 + i % 10 * 18));
            if (auto* dropDown = dynamic_cast<TqmInplaceDropDownEdit*>(editor_)) {
                dropDown->DropDown();
                dropDown->CloseUp(false);
            }
            editor_->HideEdit();
            Application->ProcessMessages();
        }
    }

    template <class Kind> Kind* EditorAs() const { return static_cast<Kind*>(editor_); }

private:
    TForm* form_ = nullptr;
    TBenchContainer* container_ = nullptr;
    TqmInplaceEdit* editor_ = nullptr;
};

double Seconds(const std::function<void()>& step) {
    const auto start = std::chrono::steady_clock::now();
    step();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void Compare(benchmark::State& state, const std::function<TqmInplaceEdit*(TComponent*)>& make) {
    double kind = 0, text = 0;
    for (auto _ : state) {
        EditorSide editor(make);
        EditorSide reference([](TComponent* owner) { return new TqmInplaceTextEdit(owner); });
        kind = Seconds([&] { editor.OpenAndClose(); });
        text = Seconds([&] { reference.OpenAndClose(); });
    }
    state.counters["editor_ms"] = kind * 1000;
    state.counters["text_editor_ms"] = text * 1000;
    state.counters["ratio"] = text > 0 ? kind / text : 0;
}

// The pick editor on 100,000 items against one on 20 in the same run: setting the items (with
// their texts measured as they come, and without, as before), the first opening apart from the
// 999 after it, and the first opening of a list whose texts nobody measured before (which
// measures them all once). A warm-up opening takes what Qt loads once per process, and the first
// openings are taken in both orders (the one after the warm-up still pays a little more) and
// averaged.
void BM_Pick100000VsPick20(benchmark::State& state) {
    double setLarge = 0, setUnmeasured = 0, firstLarge = 0, firstSmall = 0, firstUnmeasured = 0;
    double large = 0, small = 0;
    const auto pick = [](TComponent* owner) { return new TBenchPickEdit(owner, 0); };
    const auto itemsOf = [](EditorSide& side) { return side.EditorAs<TBenchPickEdit>(); };
    for (auto _ : state) {
        EditorSide largeSide(pick), smallSide(pick), largeAfter(pick), smallBefore(pick),
            unmeasuredSide(pick);
        setLarge = Seconds([&] { itemsOf(largeSide)->SetItems(100000, true); });
        setUnmeasured = Seconds([&] { itemsOf(unmeasuredSide)->SetItems(100000, false); });
        itemsOf(largeAfter)->SetItems(100000, true);
        itemsOf(smallSide)->SetItems(20, true);
        itemsOf(smallBefore)->SetItems(20, true);
        EditorSide([](TComponent* owner) { return new TBenchPickEdit(owner, 20); }).OpenAndClose(1);
        firstLarge = Seconds([&] { largeSide.OpenAndClose(1); });
        firstSmall = Seconds([&] { smallSide.OpenAndClose(1); });
        firstSmall += Seconds([&] { smallBefore.OpenAndClose(1); });
        firstLarge += Seconds([&] { largeAfter.OpenAndClose(1); });
        firstLarge /= 2;
        firstSmall /= 2;
        firstUnmeasured = Seconds([&] { unmeasuredSide.OpenAndClose(1); });
        large = Seconds([&] { largeSide.OpenAndClose(openings - 1); });
        small = Seconds([&] { smallSide.OpenAndClose(openings - 1); });
    }
    state.counters["set_items_ms"] = setLarge * 1000;
    state.counters["set_items_unmeasured_ms"] = setUnmeasured * 1000;
    state.counters["first_open_ms"] = firstLarge * 1000;
    state.counters["first_open_small_ms"] = firstSmall * 1000;
    state.counters["first_vs_small"] = firstSmall > 0 ? firstLarge / firstSmall : 0;
    state.counters["first_open_unmeasured_ms"] = firstUnmeasured * 1000;
    state.counters["later_ms"] = large * 1000;
    state.counters["later_small_ms"] = small * 1000;
    state.counters["later_vs_small"] = small > 0 ? large / small : 0;
    state.counters["all_vs_small"] = (firstLarge + large) / (firstSmall + small);
}
BENCHMARK(BM_Pick100000VsPick20)->Iterations(Runs(1))->Unit(benchmark::kMillisecond);

#define EDITOR_BENCH(Name, Make)                                                                             \
    void BM_##Name(benchmark::State& state) {                                                                \
        Compare(state, Make);                                                                                \
    }                                                                                                        \
    BENCHMARK(BM_##Name)->Iterations(Runs(1))->Unit(benchmark::kMillisecond)

EDITOR_BENCH(Button, [](TComponent* owner) { return new TqmInplaceButtonEdit(owner); });
EDITOR_BENCH(Pick, [](TComponent* owner) { return new TBenchPickEdit(owner, 20); });
EDITOR_BENCH(Pick100000, [](TComponent* owner) { return new TBenchPickEdit(owner, 100000); });
EDITOR_BENCH(Image, [](TComponent* owner) { return new TBenchImageEdit(owner); });
EDITOR_BENCH(Check, [](TComponent* owner) { return new TBenchCheckEdit(owner); });
EDITOR_BENCH(HyperLink, [](TComponent* owner) { return new TqmInplaceHyperLinkEdit(owner); });
EDITOR_BENCH(Memo, [](TComponent* owner) { return new TqmInplaceMemoEdit(owner); });

} // namespace
