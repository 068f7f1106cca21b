// The column kinds' editors in a data-aware grid on a shown form over an in-memory table: 1,000
// opens and closes of each kind's editor (the drop-down kinds with their popup opened and closed
// each time) beside the mask column's text editor in the same run ("vs_mask"); one keystroke of
// the lookup editor's search over 10,000 lookup rows beside the dataset's own Locate of the same
// text ("vs_locate"); the lookup editor over 10,000 rows beside one over 20 ("vs_small"); a 1 MB memo opened
// in the blob popup beside a memo control given the same text ("vs_memo"). Goals: each kind under 1 s per
// 1,000, a keystroke under 20 ms, the memo under 100 ms.
#include "bench/ShortRun.h"
#include "bench/SideBySide.h"
#include "controls/MemoryData.h"
#include "dbtreelist/qmGrClms.h"
#include "platform/db/Fields.h"
#include "platform/forms/Forms.h"
#include "platform/forms/Input.h"
#include "platform/forms/WinApi.h"
#include "platform/graphics/Bitmap.h"
#include "resources/Resources.h"
#include "tests/dbtreelist/FieldMaking.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <string>

namespace {

// One pass of BM_LookupColumnVsSmallLookup takes 1 opening and then cycles - 1 more, so this must
// stay above 1: with 1 the later runs would do no work and their ratio would mean nothing.
const int cycles = Work(1000, 20);
// The default size of the lookup table. It must not fall below 20, because the records refer to
// teams 0 to 19.
const int lookupRows = Work(10000, 200);

// Wall time in seconds from a steady clock, so a change of the system time during a run cannot
// distort it.
double Since(std::chrono::steady_clock::time_point started) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
}

// Both times are in seconds and cover the same span. The processor time stands beside the wall
// time because other work on the machine stretches the latter.
struct TTimes {
    double wall = 0;
    double cpu = 0;
};

// A grid over 20 records of a field per kind, with a lookup of 10,000 teams (or as many as asked).
class KindsSide {
public:
    // Everything built here is owned by the form. The order matters: the lookup table is filled
    // before the data that refers to it, and the grid gets its source before the form is shown, so
    // that the first load and paint are over before anything is timed.
    explicit KindsSide(int teamCount = lookupRows) {
        // The last argument 0 leaves a platform that is already set in the environment alone, so
        // the same benchmark can be run on a real display.
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        // Many sides are built in one process. The function's static makes the registration run
        // once, with the first of them.
        static const bool registered = (RegisterResources(), true);
        (void)registered;
        form_ = new TForm(nullptr);
        form_->SetBounds(0, 0, 1000, 400);
        teams = MakeNames(form_, {});
        teams->DisableControls();
        // Adding 100000 keeps each name at six digits, so the names sort in the order of their
        // keys: row 0 is "Team 100000" and row 9,999 is "Team 109999".
        for (int i = 0; i < teamCount; ++i)
            teams->AppendRecord({Variant(i), Variant("Team " + std::to_string(100000 + i))});
        teams->First();
        teams->EnableControls();
        data = new TqmMemoryData(form_);
        AddField(data, "ID", ftInteger);
        AddField(data, "Name", ftString, 20);
        AddField(data, "Start", ftDateTime);
        AddField(data, "Active", ftBoolean);
        AddField(data, "Hours", ftInteger);
        AddField(data, "Rate", ftCurrency);
        AddField(data, "Shift", ftTime);
        AddField(data, "Note", ftMemo);
        AddField(data, "Photo", ftGraphic);
        AddField(data, "TeamId", ftInteger);
        // Team is a lookup field: its text is found in teams through TeamId. The records below use
        // the ids 0 to 19, so a table of 20 teams is the smallest in which each record finds its
        // name.
        AddNameLookup(data, "Team", "TeamId", teams);
        data->Open();
        TBitmap picture;
        picture.SetSize(48, 32);
        // Ten values for eleven fields: Team was added last and gets its value by lookup, so it is
        // left out. In a date value the fraction is the time of day, so 46000.5 + i is noon and
        // the Shift of 0.25 is six in the morning.
        for (int i = 0; i < 20; ++i)
            data->AppendRecord({Variant(i), Variant("Name " + std::to_string(i)), Variant(46000.5 + i),
                                Variant(i % 2 == 0), Variant(i), Variant(10.5), Variant(0.25),
                                Variant("A note\nof two lines"), Variant(picture.SaveToBytes()), Variant(i)});
        data->First();
        source_ = new TDataSource(form_);
        source_->SetDataSet(data);
        grid = new TqmDBGrid(form_);
        grid->SetName("Grid");
        grid->SetParent(form_);
        grid->SetAlign(alClient);
        grid->SetKeyField("ID");
        grid->SetDataSource(source_);
        form_->Show();
        Application->ProcessMessages();
    }
    // Freeing the form frees the tables, the source, the grid and the columns with it, so the
    // public pointers end here. The messages are processed afterwards so that work left in the
    // queue does not run inside the next side's timing.
    ~KindsSide() {
        form_->Free();
        Application->ProcessMessages();
    }
    // CreateColumnEx is handed the class of TColumn, which is what the static_cast relies on. The
    // messages are processed so that the layout caused by the new column is done before a caller
    // starts its clock.
    template <class TColumn> TColumn* Add(const char* field) {
        auto* column = static_cast<TColumn*>(grid->CreateColumnEx(TComponentClass::Of<TColumn>(), form_));
        column->SetFieldName(field);
        Application->ProcessMessages();
        return column;
    }
    // Seconds for the cycles: the editor opened on the column's cell, its popup (when it has one)
    // dropped down and closed, the editor closed.
    TTimes Cycles(TqmDBTreeListColumn* column, int count = cycles) {
        // Focus goes by the visible position in the header while the column knows its own index,
        // so one is translated into the other. This is done before the clock starts.
        grid->SetFocusedColumn(grid->GetHeaderVisibleIndex(column->GetIndex()));
        const auto started = std::chrono::steady_clock::now();
        const double cpuStarted = ThreadSeconds();
        for (int i = 0; i < count; ++i) {
            grid->ShowEditor();
            // Editors without a drop-down give null here and go straight to the closing. That lets
            // one loop serve all the kinds, with the popup's cost counted only where there is a
            // popup.
            if (auto* dropDown = dynamic_cast<TqmInplaceDropDownEdit*>(grid->GetInplaceEditor())) {
                dropDown->DropDown();
                // Without this the popup would be closed before its queued messages, painting
                // among them, had run, and the measured time would leave out that work.
                Application->ProcessMessages();
                // A popup of the grid's own popup class is closed through itself. Any other
                // window, or none, is closed through the editor.
                if (auto* popup = dynamic_cast<TqmInplacePopupControl*>(dropDown->GetPopupWindow()))
                    popup->ClosePopup();
                else
                    dropDown->CloseUp(false);
            }
            Application->ProcessMessages();
            grid->HideEditor();
            Application->ProcessMessages();
        }
        return {Since(started), ThreadSeconds() - cpuStarted};
    }

    TqmMemoryData* teams = nullptr;
    TqmMemoryData* data = nullptr;
    TqmDBGrid* grid = nullptr;

private:
    TForm* form_ = nullptr;
    TDataSource* source_ = nullptr;
};

// Builds a fresh side for each iteration and measures the kind first, then a mask column on the
// same grid. The values, one per line, go to whichever list the column class has. The choice is
// made at compile time, so a class with neither list still compiles and ignores them.
template <class TColumn> void Kind(benchmark::State& state, const char* field, const char* values = nullptr) {
    for (auto _ : state) {
        KindsSide side;
        auto* column = side.Add<TColumn>(field);
        if constexpr (requires { column->GetValues(); }) {
            if (values) column->GetValues()->SetText(values);
        } else if constexpr (requires { column->GetItems(); }) {
            if (values) column->GetItems()->SetText(values);
        }
        const TTimes kind = side.Cycles(column);
        // The mask column is added only now, so it is not in the grid while the kind is measured.
        // Both runs share the form, the records and the moment, which is what makes their ratio
        // usable on a busy machine.
        const TTimes reference = side.Cycles(side.Add<TqmDBGridMaskColumn>("Name"));
        // Only the kind's own cycles become the benchmark's time. Building the side and running
        // the reference stay out of it.
        state.SetIterationTime(kind.wall);
        state.counters["vs_mask"] = kind.wall / reference.wall;
        // Seconds times 1000 gives the milliseconds of the whole run, which is the time per 1,000
        // openings when cycles is 1,000.
        state.counters["ms_per_1000"] = kind.wall * 1000;
        state.counters["cpu_ms_per_1000"] = kind.cpu * 1000;
        state.counters["cpu_vs_mask"] = kind.cpu / reference.cpu;
    }
}

// The mask column against itself: vs_mask should come out near 1, and its distance from 1 shows
// how much noise the other kinds' ratios carry.
void BM_MaskColumn(benchmark::State& state) {
    Kind<TqmDBGridMaskColumn>(state, "Name");
}
void BM_DateColumn(benchmark::State& state) {
    Kind<TqmDBGridDateColumn>(state, "Start");
}
void BM_CheckColumn(benchmark::State& state) {
    Kind<TqmDBGridCheckColumn>(state, "Active");
}
void BM_SpinColumn(benchmark::State& state) {
    Kind<TqmDBGridSpinColumn>(state, "Hours");
}
void BM_CurrencyColumn(benchmark::State& state) {
    Kind<TqmDBGridCurrencyColumn>(state, "Rate");
}
void BM_TimeColumn(benchmark::State& state) {
    Kind<TqmDBGridTimeColumn>(state, "Shift");
}
void BM_LookupColumn(benchmark::State& state) {
    Kind<TqmDBGridLookupColumn>(state, "Team");
}
void BM_PickColumn(benchmark::State& state) {
    // The line breaks split the text into three entries for the column's list.
    Kind<TqmDBGridPickColumn>(state, "Name", "Name 1\nName 2\nName 3");
}
void BM_CalcColumn(benchmark::State& state) {
    Kind<TqmDBGridCalcColumn>(state, "Rate");
}
void BM_ButtonColumn(benchmark::State& state) {
    Kind<TqmDBGridButtonColumn>(state, "Name");
}
void BM_HyperLinkColumn(benchmark::State& state) {
    Kind<TqmDBGridHyperLinkColumn>(state, "Name");
}
void BM_MemoColumn(benchmark::State& state) {
    Kind<TqmDBGridMemoColumn>(state, "Note");
}
void BM_BlobColumnMemoPopup(benchmark::State& state) {
    Kind<TqmDBGridBlobColumn>(state, "Note");
}
// The same column class as for the memo, this time on a graphic field, so the two results differ
// by what the popup has to show.
void BM_BlobColumnPicturePopup(benchmark::State& state) {
    Kind<TqmDBGridBlobColumn>(state, "Photo");
}
void BM_GraphicColumn(benchmark::State& state) {
    Kind<TqmDBGridGraphicColumn>(state, "Photo");
}
void BM_ImageColumn(benchmark::State& state) {
    Kind<TqmDBGridImageColumn>(state, "Name", "Name 1\nName 2\nName 3");
}

// The lookup column's editor over 10,000 teams against the same editor over 20 in the same run: the
// first opening (which reads the rows once) apart from the 999 after it.
void BM_LookupColumnVsSmallLookup(benchmark::State& state) {
    for (auto _ : state) {
        KindsSide large;
        // Both sides live at the same time and are measured in turn, so the load of the machine
        // falls on both alike.
        KindsSide small(20);
        auto* largeColumn = large.Add<TqmDBGridLookupColumn>("Team");
        auto* smallColumn = small.Add<TqmDBGridLookupColumn>("Team");
        // The single first opening on each side is kept apart because it carries the reading of
        // the lookup rows. With 1,000 cycles the calls below add the other 999.
        const TTimes firstLarge = large.Cycles(largeColumn, 1);
        const TTimes firstSmall = small.Cycles(smallColumn, 1);
        const TTimes later = large.Cycles(largeColumn, cycles - 1);
        const TTimes laterSmall = small.Cycles(smallColumn, cycles - 1);
        state.SetIterationTime(firstLarge.wall + later.wall);
        state.counters["first_open_ms"] = firstLarge.wall * 1000;
        state.counters["first_open_small_ms"] = firstSmall.wall * 1000;
        state.counters["later_cpu_ms"] = later.cpu * 1000;
        state.counters["later_small_cpu_ms"] = laterSmall.cpu * 1000;
        // The two ratios answer different questions: this one shows whether an opening still
        // depends on the number of rows once they are read, the next one includes the reading.
        state.counters["later_cpu_vs_small"] = later.cpu / laterSmall.cpu;
        state.counters["all_cpu_vs_small"] = (firstLarge.cpu + later.cpu) / (firstSmall.cpu + laterSmall.cpu);
    }
}

// One keystroke of the search: a character typed into the lookup editor finds, writes the key and
// completes; the reference is the Locate alone.
void BM_LookupKeystroke(benchmark::State& state) {
    for (auto _ : state) {
        KindsSide side;
        auto* column = side.Add<TqmDBGridLookupColumn>("Team");
        column->SetImmediateDropDown(false);
        side.grid->SetFocusedColumn(side.grid->GetHeaderVisibleIndex(column->GetIndex()));
        constexpr int searches = 50;
        // Names from the end of the table: the search walks most of it.
        const std::string typed = "Team 1099";
        double keys = 0, keysCpu = 0;
        // Each search types ten characters, the nine of typed and one digit, so 50 searches make
        // 500 keystrokes. The digit runs from 0 to 9, so with 10,000 rows the full texts first
        // match at rows 9900, 9910 and so on up to 9990.
        for (int i = 0; i < searches; ++i) {
            side.grid->ShowEditor();
            // The opening of the editor must be finished here, or its queued work would be counted
            // as part of the first keystroke.
            Application->ProcessMessages();
            const auto started = std::chrono::steady_clock::now();
            const double cpuStarted = ThreadSeconds();
            Input::Type(typed + std::to_string(i % 10));
            keys += Since(started);
            keysCpu += ThreadSeconds() - cpuStarted;
            side.grid->HideEditor();
            // The search has written a key into the record. Cancelling drops what is not posted,
            // so the next search does not build on this one's change.
            side.data->Cancel();
        }
        const double perKey = keys / (searches * (typed.size() + 1));
        const auto started = std::chrono::steady_clock::now();
        // Repeats what the editor has to find after each key: "T", "Te", "Tea" and so on up to ten
        // characters, ignoring case and accepting a partial match. With 10,000 rows the first
        // seven characters already match row 0; the eighth leads to row 9000 and the ninth to row
        // 9900.
        for (int i = 0; i < searches; ++i)
            for (std::size_t length = 1; length <= typed.size() + 1; ++length)
                side.teams->Locate("Name", Variant((typed + std::to_string(i % 10)).substr(0, length)),
                                   {loCaseInsensitive, loPartialKey});
        const double locate = Since(started) / (searches * (typed.size() + 1));
        // The reported time is that of one keystroke, not of the 50 searches.
        state.SetIterationTime(perKey);
        state.counters["ms_per_key"] = perKey * 1000;
        state.counters["cpu_ms_per_key"] = keysCpu / (searches * (typed.size() + 1)) * 1000;
        state.counters["vs_locate"] = perKey / locate;
    }
}

// A 1 MB memo opened in the blob popup, against a memo control given the same text.
void BM_BlobPopupOneMegabyteMemo(benchmark::State& state) {
    for (auto _ : state) {
        KindsSide side;
        std::string text;
        // Whole lines of 58 bytes are added until the size is reached: 18,079 of them, 1,048,582
        // bytes, slightly over the megabyte.
        while (text.size() < 1024 * 1024)
            text += "A line of the note, long enough to wrap in a small popup.\n";
        // Stored in the current record, the first one, and posted before the column is added, so
        // the writing is not part of any measured opening.
        side.data->Edit();
        side.data->FieldByName("Note")->SetAsString(text);
        side.data->Post();
        auto* column = side.Add<TqmDBGridBlobColumn>("Note");
        side.grid->SetFocusedColumn(side.grid->GetHeaderVisibleIndex(column->GetIndex()));
        constexpr int opens = 10;
        double seconds = 0, cpu = 0;
        for (int i = 0; i < opens; ++i) {
            side.grid->ShowEditor();
            auto* editor = dynamic_cast<TqmInplaceBlobEdit*>(side.grid->GetInplaceEditor());
            // The clock starts after the editor is shown and stops before the popup is closed, so
            // only the dropping down and the messages it causes are counted.
            const auto started = std::chrono::steady_clock::now();
            const double cpuStarted = ThreadSeconds();
            editor->DropDown();
            Application->ProcessMessages();
            seconds += Since(started);
            cpu += ThreadSeconds() - cpuStarted;
            editor->GetPopup()->ClosePopup();
            side.grid->HideEditor();
        }
        // Owned by the grid, so it goes when the side is freed, but placed on the grid's parent as
        // a control beside it.
        auto* memo = new TMemo(side.grid);
        memo->SetParent(side.grid->GetParent());
        memo->SetBounds(0, 0, 200, 140);
        const auto started = std::chrono::steady_clock::now();
        for (int i = 0; i < opens; ++i) {
            // The text alternates between one with a trailing space and one without, so each call
            // brings a text different from the one before and cannot be passed over as no change.
            memo->SetText(i % 2 ? text : text + " ");
            Application->ProcessMessages();
        }
        const double reference = Since(started) / opens;
        state.SetIterationTime(seconds / opens);
        state.counters["ms_per_open"] = seconds / opens * 1000;
        state.counters["cpu_ms_per_open"] = cpu / opens * 1000;
        state.counters["vs_memo"] = seconds / opens / reference;
    }
}

} // namespace

// Manual time makes the benchmark report what SetIterationTime was given, so each function
// registered through this must call it in every iteration. Without it the building of forms and
// tables would count too.
#define KIND(name) BENCHMARK(name)->Iterations(Runs(1))->UseManualTime()->Unit(benchmark::kMillisecond)
KIND(BM_MaskColumn);
KIND(BM_ButtonColumn);
KIND(BM_DateColumn);
KIND(BM_CheckColumn);
KIND(BM_ImageColumn);
KIND(BM_SpinColumn);
KIND(BM_LookupColumn);
KIND(BM_PickColumn);
KIND(BM_CalcColumn);
KIND(BM_BlobColumnMemoPopup);
KIND(BM_BlobColumnPicturePopup);
KIND(BM_HyperLinkColumn);
KIND(BM_TimeColumn);
KIND(BM_CurrencyColumn);
KIND(BM_MemoColumn);
KIND(BM_GraphicColumn);
KIND(BM_LookupColumnVsSmallLookup);
KIND(BM_LookupKeystroke);
KIND(BM_BlobPopupOneMegabyteMemo);
