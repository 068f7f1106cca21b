// The column tree list's own work on 100,000 text nodes in 3 bands of 4 columns: sorting by one
// and by two columns, best fit of every column, saving and loading the layout, and every column
// moved from the first place to the last, beside QTreeView on a QStandardItemModel doing the same
// in the same run (two stable sorts for two keys, resizeColumnToContents over every row, the header
// state through QSettings, the header's sections moved).
#include "bench/ShortRun.h"
#include "bench/SideBySide.h"
#include "bench/treelist/NodeTexts.h"
#include "platform/forms/Forms.h"
#include "treelist/qmTLControl.h"

#include <QApplication>
#include <QHeaderView>
#include <QSettings>
#include <QStandardItemModel>
#include <QTreeView>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace {

// Runs six timed comparisons of two trees that hold the same texts, one built by TreeListSide and
// one by QtSide. Each side fills and shows its window in its constructor, and each of its step
// methods does one job that has a counterpart of the same name on the other side. The BM_
// functions pass a pair of these steps through Compare to CompareSides, with a setup that runs on
// both sides. Saving and loading share state outside the process, a registry key for one side and
// a settings file for the other, so a load needs an earlier save.
const int rootCount = Work(1000, 20);
// A root and its 99 children make 100 nodes, so 1000 roots give the full 100,000.
constexpr int childCount = 99;
constexpr int bandCount = 3;
constexpr int columnCount = 12;
constexpr int width = 1000, height = 600;
// SaveLayout and LoadLayout must name the same key, or the load would not meet what the save
// wrote.
const char* const registryPath = "\\Software\\Quenmarsh\\TavrolinkLite\\BenchGrid";

// Few distinct values per column, so sorts meet many ties.
std::string CellText(int root, int child, int column) {
    // Root 2, child 3 gives 14 + 39 = 53 in column 0, and 53 % 11 makes "Value 9"; column 1 gives
    // 58, and 58 % 97 makes "Value 58". Under one root, the 99 children share 11 texts in an even
    // column, nine children to each. Roots pass child -1, so the remainder can be negative: root 0
    // has "Value -2" in column 0.
    return "Value " + std::to_string((root * 7 + child * 13 + column * 5) % (column % 2 ? 97 : 11));
}

// Builds the same path on each call, which is how QtSide's load finds the file its save wrote.
std::string SettingsFile() {
    return (std::filesystem::temp_directory_path() / "tavrolink-bench-layout.ini").string();
}

class TBenchTreeList : public TCustomqmTreeListControl {
    TL_CLASS(TBenchTreeList, TCustomqmTreeListControl)
    using TCustomqmTreeListControl::TCustomqmTreeListControl;
};

class TreeListSide {
public:
    TreeListSide() {
        form_ = new TForm(nullptr);
        form_->SetBounds(0, 0, width, height);
        list_ = new TBenchTreeList(form_);
        list_->SetName("BenchGrid");
        list_->SetParent(form_);
        list_->SetAlign(alClient);
        list_->BeginUpdate();
        // Adds only the bands that are lacking, so a list that starts with some still ends with
        // three.
        while (list_->GetBands()->GetCount() < bandCount)
            list_->GetBands()->Add();
        for (int i = 0; i < columnCount; ++i) {
            TqmTreeListColumn* column = list_->CreateColumn(TComponentClass::Of<TqmTreeListColumn>(), form_);
            column->SetCaption("Column " + std::to_string(i));
            // 12 / 3 = 4 columns to a band: columns 0 to 3 go to band 0, 4 to 7 to band 1 and 8 to
            // 11 to band 2.
            column->SetBandIndex(i / (columnCount / bandCount));
        }
        for (int r = 0; r < rootCount; ++r) {
            // The cast is unchecked: the list has to create text nodes, since Fill writes through
            // their Strings.
            auto* root = static_cast<TqmTreeListTextNode*>(list_->Add());
            Fill(root, r, -1);
            for (int c = 0; c < childCount; ++c)
                Fill(static_cast<TqmTreeListTextNode*>(root->AddChild()), r, c);
        }
        list_->EndUpdate();
        form_->Show();
        // Handles the messages that showing the window leaves behind, so that this work falls into
        // construction and not into the first step.
        Application->ProcessMessages();
    }
    ~TreeListSide() {
        form_->Free();
        Application->ProcessMessages();
    }
    void SortOne() { list_->SortNodes(-1, 1, false); }
    void SortTwo() {
        // The option is added to those already set, and comes before the sort marks so that column
        // 1's mark can join column 0's instead of replacing it.
        list_->SetOptionsEx(list_->GetOptionsEx() + tlxMultiSort);
        list_->GetColumn(0)->SetSorted(csUp);
        list_->GetColumn(1)->SetSorted(csDown);
        list_->SortNodes(-1, 0, false);
    }
    void BestFit() { list_->ApplyBestFit(nullptr); }
    void SaveLayout() { list_->SaveToRegistry(registryPath); }
    void LoadLayout() { list_->LoadFromRegistry(registryPath); }
    // Every column in turn moved from the first place to the last: each node's texts follow.
    void MoveColumns() {
        for (int i = 0; i < columnCount; ++i)
            list_->GetColumn(0)->SetIndex(columnCount - 1);
    }

private:
    static void Fill(TqmTreeListTextNode* node, int root, int child) {
        WriteTexts(node->Strings, columnCount, [&](int column) { return CellText(root, child, column); });
    }

    TForm* form_ = nullptr;
    TBenchTreeList* list_ = nullptr;
};

class QtSide {
public:
    QtSide() {
        view_.resize(width, height);
        view_.setModel(&model_);
        view_.setUniformRowHeights(true);
        // With -1 the view measures every row for a column's width; the default precision would
        // stop after a limited number of rows.
        view_.header()->setResizeContentsPrecision(-1);
        model_.setColumnCount(columnCount);
        for (int r = 0; r < rootCount; ++r) {
            QList<QStandardItem*> root = Row(r, -1);
            // Children hang on the root's first item, and the root joins the model only
            // afterwards, so the view gets no insert notice for each child.
            for (int c = 0; c < childCount; ++c)
                root.first()->appendRow(Row(r, c));
            model_.appendRow(root);
        }
        view_.show();
        QApplication::processEvents();
    }
    void SortOne() { model_.sort(1, Qt::AscendingOrder); }
    // Two stable sorts: the second key first.
    void SortTwo() {
        // Rows (A,1), (B,2), (A,3) become (A,3), (B,2), (A,1) here; the sort by column 0 then
        // gives (A,3), (A,1), (B,2). Equal first keys keep the order of this pass, so swapping the
        // two calls would make column 1 the main key.
        model_.sort(1, Qt::DescendingOrder);
        model_.sort(0, Qt::AscendingOrder);
    }
    void BestFit() {
        // Children of collapsed nodes are not rows of the view, so without this only the roots
        // would be measured.
        view_.expandAll();
        for (int c = 0; c < columnCount; ++c)
            view_.resizeColumnToContents(c);
    }
    void SaveLayout() {
        QSettings settings(QString::fromStdString(SettingsFile()), QSettings::IniFormat);
        settings.setValue("BenchGrid/header", view_.header()->saveState());
        // Writes the file within the step instead of leaving it to a later moment.
        settings.sync();
    }
    void LoadLayout() {
        QSettings settings(QString::fromStdString(SettingsFile()), QSettings::IniFormat);
        // A missing entry gives an empty byte array, which restoreState rejects, leaving the
        // header as it was.
        view_.header()->restoreState(settings.value("BenchGrid/header").toByteArray());
    }
    // The header's sections moved; the model's items stay where they are.
    void MoveColumns() {
        // moveSection takes visual positions, so 0 is whichever section now stands first; after
        // twelve moves the original order is back.
        for (int i = 0; i < columnCount; ++i)
            view_.header()->moveSection(0, columnCount - 1);
        QApplication::processEvents();
    }

private:
    // The items have no owner until appendRow takes the list, either into a parent item or into
    // the model.
    QList<QStandardItem*> Row(int root, int child) {
        QList<QStandardItem*> row;
        for (int c = 0; c < columnCount; ++c)
            row.append(new QStandardItem(QString::fromStdString(CellText(root, child, c))));
        return row;
    }

    // Declared before the view, so it is destroyed after the view that points to it.
    QStandardItemModel model_;
    QTreeView view_;
};

using Sides = TSides<TreeListSide, QtSide>;

void Compare(benchmark::State& state, const char* name, const std::function<void(Sides&)>& setup,
             const std::function<void(TreeListSide&)>& listStep, const std::function<void(QtSide&)>& qtStep) {
    CompareSides<TreeListSide, QtSide>(state, name, "treelist", "qtreeview", setup, listStep, qtStep);
}

void Nothing(Sides&) {}

void BM_SortOneColumn(benchmark::State& state) {
    Compare(
        state, "sort1", Nothing, [](TreeListSide& s) { s.SortOne(); }, [](QtSide& s) { s.SortOne(); });
}
// A fixed iteration count keeps the library from choosing its own number of repetitions.
BENCHMARK(BM_SortOneColumn)->Iterations(Runs(1))->Unit(benchmark::kMillisecond);

void BM_SortTwoColumns(benchmark::State& state) {
    Compare(
        state, "sort2", Nothing, [](TreeListSide& s) { s.SortTwo(); }, [](QtSide& s) { s.SortTwo(); });
}
BENCHMARK(BM_SortTwoColumns)->Iterations(Runs(1))->Unit(benchmark::kMillisecond);

void BM_BestFit(benchmark::State& state) {
    Compare(
        state, "bestfit", Nothing, [](TreeListSide& s) { s.BestFit(); }, [](QtSide& s) { s.BestFit(); });
}
BENCHMARK(BM_BestFit)->Iterations(Runs(1))->Unit(benchmark::kMillisecond);

void BM_SaveLayout(benchmark::State& state) {
    Compare(
        state, "save", Nothing, [](TreeListSide& s) { s.SaveLayout(); }, [](QtSide& s) { s.SaveLayout(); });
}
BENCHMARK(BM_SaveLayout)->Iterations(Runs(1))->Unit(benchmark::kMillisecond);

void BM_LoadLayout(benchmark::State& state) {
    Compare(
        state, "load",
        [](Sides& sides) {
            // Both layouts must exist before the load step, or it would have nothing to read.
            sides.ours->SaveLayout();
            sides.qt->SaveLayout();
        },
        [](TreeListSide& s) { s.LoadLayout(); }, [](QtSide& s) { s.LoadLayout(); });
}
BENCHMARK(BM_LoadLayout)->Iterations(Runs(1))->Unit(benchmark::kMillisecond);

void BM_MoveColumns(benchmark::State& state) {
    Compare(
        state, "move", Nothing, [](TreeListSide& s) { s.MoveColumns(); }, [](QtSide& s) { s.MoveColumns(); });
}
BENCHMARK(BM_MoveColumns)->Iterations(Runs(1))->Unit(benchmark::kMillisecond);

} // namespace
