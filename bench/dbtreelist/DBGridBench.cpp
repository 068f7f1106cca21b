// The data-aware grid over 100,000 in-memory records against QTableView over a QAbstractTableModel
// with a QSortFilterProxyModel, each doing the same steps in the same run; every step reports both
// times and their ratio (goals: at most 1.5, grouping 2). The model reads the records in place; the
// load is also compared with a QStandardItemModel that copies them, as the grid copies them into
// its nodes. Grouping on the reference side is a sort by the group keys and one summing pass. The
// tree list steps report their own times.
#include "bench/ShortRun.h"
#include "bench/SideBySide.h"
#include "bench/dbtreelist/GridRecords.h"
#include "controls/MemoryData.h"
#include "dbtreelist/qmDBGrid.h"
#include "dbtreelist/qmDBTL.h"
#include "platform/forms/Forms.h"
#include "platform/forms/Input.h"
#include "platform/forms/WinApi.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTableView>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// Used to fill the grid's table and as the Qt model's row count, so both sides hold the same
// number of records.
const int recordCount = Work(100000, 2000);
constexpr int width = 800, height = 600;
using Record = GridRecord;

// Built on the first call and kept for the life of the process, so the reference stays valid and
// both Qt models read the same rows.
const std::vector<Record>& Records() {
    static const std::vector<Record> records = [] {
        std::vector<Record> rows;
        rows.reserve(recordCount);
        for (int i = 0; i < recordCount; ++i)
            rows.push_back(MakeGridRecord(i, recordCount));
        return rows;
    }();
    return records;
}

// The grid on a shown form over the records in a TqmMemoryData.
class GridSide {
public:
    // The data source is connected to the table but not to the grid. The form is shown with an
    // empty grid, and attaching the source is left to LoadAll or LoadPlain, so that the load can
    // be a measured step.
    GridSide() {
        form_ = new TForm(nullptr);
        form_->SetBounds(0, 0, width, height);
        data_ = new TqmMemoryData(form_);
        FillGridData(data_, recordCount);
        source_ = new TDataSource(form_);
        source_->SetDataSet(data_);
        grid_ = MakeGrid(form_, form_);
        form_->Show();
        Application->ProcessMessages();
    }
    ~GridSide() {
        form_->Free();
        Application->ProcessMessages();
    }
    TqmDBTreeListColumn* Column(const char* name) { return grid_->ColumnByFieldName(name); }
    // The option is set before the source is attached, so that attaching already loads all the
    // records. The other way round the grid would first attach in its plain mode.
    void LoadAll() {
        grid_->SetOptions(grid_->GetOptions() + egoLoadAllRecords);
        grid_->SetDataSource(source_);
        Paint();
    }
    void LoadPlain() {
        grid_->SetDataSource(source_);
        Paint();
    }
    // Invalidate only marks the grid for painting; Update paints it at once. Every step ends with
    // this, so its time includes showing the result.
    void Paint() {
        grid_->Invalidate();
        grid_->Update();
    }
    void Sort() {
        Column("Name")->SetSorted(csUp);
        Paint();
    }
    // One level groups by Team, two add Site beneath it. Each team sums Rate, and the footers sum
    // Hours and Rate, the same sums that QtSide::Group computes by hand, so a change here needs
    // the same change there.
    void Group(int levels) {
        TqmDBTreeListColumn* team = Column("Team");
        team->SetSummaryType(cstSum);
        team->SetSummaryField("Rate");
        Column("Hours")->SetSummaryFooterType(cstSum);
        Column("Rate")->SetSummaryFooterType(cstSum);
        grid_->SetShowSummaryFooter(true);
        // The group columns are added between the begin and end calls, so the two levels are given
        // to the grid as one change.
        grid_->BeginGrouping();
        grid_->AddGroupColumn(team);
        if (levels > 1) grid_->AddGroupColumn(Column("Site"));
        grid_->EndGrouping();
        Paint();
    }
    void Keys(WORD key, int count) {
        // The keys go to the focused control, so the grid needs the focus before the first one.
        grid_->SetFocus();
        for (int i = 0; i < count; ++i)
            Input::Key(key);
        Paint();
    }

private:
    TForm* form_ = nullptr;
    TqmMemoryData* data_ = nullptr;
    TDataSource* source_ = nullptr;
    TqmDBGrid* grid_ = nullptr;
};

// A cell as both Qt models give it.
QVariant CellOf(const Record& r, int column) {
    switch (column) {
    case 0:
        return r.id;
    case 1:
        return QString::fromStdString(r.name);
    case 2:
        return QString::fromStdString(r.team);
    case 3:
        return QString::fromStdString(r.site);
    case 4:
        return r.hours;
    case 5:
        return r.rate;
    case 6:
        return r.start;
    default:
        return QString::fromStdString(r.note);
    }
}

QString HeaderOf(int section) {
    return QString(gridFieldNames[section]);
}

// Reads the records where they are: copies nothing.
class RecordModel : public QAbstractTableModel {
public:
    // The table is flat: only the invisible root has rows, and a valid parent, which is a cell,
    // has none.
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : recordCount; }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : gridFieldCount;
    }
    QVariant data(const QModelIndex& index, int role) const override {
        // The view also asks for fonts, colours and alignment. An empty answer leaves it with its
        // defaults.
        if (role != Qt::DisplayRole) return {};
        return CellOf(Records()[index.row()], index.column());
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (role != Qt::DisplayRole || orientation != Qt::Horizontal) return {};
        return HeaderOf(section);
    }
};

// The reference: QTableView over the model through a sort proxy.
class QtSide {
public:
    // Shown without a model, as the grid is shown without a source, so both sides start the load
    // from an empty window.
    QtSide() {
        view_.resize(width, height);
        view_.verticalHeader()->setDefaultSectionSize(18);
        view_.show();
        QApplication::processEvents();
    }
    void Load() {
        // The proxy gets its source before the view gets the proxy, so the view is set up once,
        // with the rows already there.
        proxy_.setSourceModel(&model_);
        view_.setModel(&proxy_);
        Paint();
    }
    // The counterpart of GridSide::Paint: repaint draws immediately, where update would only queue
    // the drawing and leave it out of the time.
    void Paint() { view_.viewport()->repaint(); }
    void Sort() {
        // Column 1 is the name, and the default order is ascending, the same as csUp on the grid's
        // side.
        proxy_.sort(1);
        Paint();
    }
    // Sorted by the group keys, then one pass summing each group and the footers.
    void Group(int levels) {
        // For two levels the lesser key is sorted first: by site, then by team. The second sort
        // keeps the order of equal rows, so within a team the sites stay sorted.
        proxy_.sort(levels > 1 ? 3 : 2);
        if (levels > 1) proxy_.sort(2);
        // The sums are kept by the text of the group, team and site joined for two levels, so they
        // come out right whatever the order of the rows.
        std::map<QString, double> sums;
        double hours = 0, rate = 0;
        for (int row = 0; row < proxy_.rowCount(); ++row) {
            const QString key = proxy_.index(row, 2).data().toString() +
                                (levels > 1 ? proxy_.index(row, 3).data().toString() : QString());
            sums[key] += proxy_.index(row, 5).data().toDouble();
            hours += proxy_.index(row, 4).data().toDouble();
            rate += proxy_.index(row, 5).data().toDouble();
        }
        // Hands the results to the benchmark library, so the compiler cannot drop the summing pass
        // as unused.
        benchmark::DoNotOptimize(hours + rate + static_cast<double>(sums.size()));
        Paint();
    }
    void Keys(Qt::Key key, int count) {
        view_.setFocus();
        // Gives the keys a fixed start in the first cell: 1,000 presses of Down then end on row
        // 1,000.
        view_.setCurrentIndex(proxy_.index(0, 0));
        for (int i = 0; i < count; ++i) {
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
            QApplication::sendEvent(&view_, &press);
            QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
            QApplication::sendEvent(&view_, &release);
            // Processing events after each key lets the view scroll and repaint between them,
            // instead of doing it once for the whole series.
            QApplication::processEvents();
        }
        Paint();
    }

private:
    // The order of the members matters: they are destroyed from the last to the first, so the view
    // goes before the proxy it shows and the proxy before the model it reads.
    RecordModel model_;
    QSortFilterProxyModel proxy_;
    QTableView view_;
};

// The copying reference: the load copies every record into a QStandardItemModel, as the grid copies
// every record into its nodes, then shows it through the same sort proxy.
class QtCopySide {
public:
    QtCopySide() {
        view_.resize(width, height);
        view_.verticalHeader()->setDefaultSectionSize(18);
        view_.show();
        QApplication::processEvents();
    }
    void Load() {
        // The model is filled completely before the proxy and the view are attached, so the
        // appended rows do not each notify a view. The model takes ownership of the header items
        // and the row items, which is why nothing is deleted here.
        model_.setColumnCount(gridFieldCount);
        for (int column = 0; column < gridFieldCount; ++column)
            model_.setHorizontalHeaderItem(column, new QStandardItem(HeaderOf(column)));
        for (const Record& r : Records()) {
            QList<QStandardItem*> row;
            row.reserve(gridFieldCount);
            for (int column = 0; column < gridFieldCount; ++column) {
                auto* item = new QStandardItem;
                // Set through the display role and not as text, so numbers keep their type as they
                // do in RecordModel.
                item->setData(CellOf(r, column), Qt::DisplayRole);
                row.append(item);
            }
            model_.appendRow(row);
        }
        proxy_.setSourceModel(&model_);
        view_.setModel(&proxy_);
        view_.viewport()->repaint();
    }

private:
    QStandardItemModel model_;
    QSortFilterProxyModel proxy_;
    QTableView view_;
};

using Sides = TSides<GridSide, QtSide>;

// Fixes the two sides and their labels, so that a benchmark gives only its name, its setup and one
// step for each side.
void Compare(benchmark::State& state, const char* name, const std::function<void(Sides&)>& setup,
             const std::function<void(GridSide&)>& gridStep, const std::function<void(QtSide&)>& qtStep) {
    CompareSides<GridSide, QtSide>(state, name, "grid", "qtableview", setup, gridStep, qtStep);
}

// The setup for steps that need data on screen. The load benchmarks pass an empty setup instead,
// because the load is what they measure.
void Loaded(Sides& sides) {
    sides.ours->LoadAll();
    sides.qt->Load();
}

void BM_LoadAndFirstPaint(benchmark::State& state) {
    Compare(
        state, "load", [](Sides&) {}, [](GridSide& s) { s.LoadAll(); }, [](QtSide& s) { s.Load(); });
}
BENCHMARK(BM_LoadAndFirstPaint)->Iterations(Runs(1))->Unit(benchmark::kMillisecond);

// The same load beside a Qt model that copies the records as the grid does.
void BM_LoadAndFirstPaintCopying(benchmark::State& state) {
    // Calls CompareSides directly, since Compare is tied to QtSide as the reference.
    CompareSides<GridSide, QtCopySide>(
        state, "load", "grid", "qstandarditemmodel", [](TSides<GridSide, QtCopySide>&) {},
        [](GridSide& s) { s.LoadAll(); }, [](QtCopySide& s) { s.Load(); });
}
BENCHMARK(BM_LoadAndFirstPaintCopying)->Iterations(Runs(1))->Unit(benchmark::kMillisecond);

// The grid attaches its source without egoLoadAllRecords here, while the Qt side does the same
// load as in BM_LoadAndFirstPaint.
void BM_PlainModePaint(benchmark::State& state) {
    Compare(
        state, "plain", [](Sides&) {}, [](GridSide& s) { s.LoadPlain(); }, [](QtSide& s) { s.Load(); });
}
BENCHMARK(BM_PlainModePaint)->Iterations(Runs(1))->Unit(benchmark::kMillisecond);

void BM_Sort(benchmark::State& state) {
    Compare(
        state, "sort", Loaded, [](GridSide& s) { s.Sort(); }, [](QtSide& s) { s.Sort(); });
}
BENCHMARK(BM_Sort)->Iterations(Runs(1))->Unit(benchmark::kMillisecond);

void BM_GroupOne(benchmark::State& state) {
    Compare(
        state, "group1", Loaded, [](GridSide& s) { s.Group(1); }, [](QtSide& s) { s.Group(1); });
}
BENCHMARK(BM_GroupOne)->Iterations(Runs(1))->Unit(benchmark::kMillisecond);

void BM_GroupTwo(benchmark::State& state) {
    Compare(
        state, "group2", Loaded, [](GridSide& s) { s.Group(2); }, [](QtSide& s) { s.Group(2); });
}
BENCHMARK(BM_GroupTwo)->Iterations(Runs(1))->Unit(benchmark::kMillisecond);

void BM_DownKeys(benchmark::State& state) {
    Compare(
        state, "down", Loaded, [](GridSide& s) { s.Keys(VK_DOWN, 1000); },
        [](QtSide& s) { s.Keys(Qt::Key_Down, 1000); });
}
BENCHMARK(BM_DownKeys)->Iterations(Runs(1))->Unit(benchmark::kMillisecond);

// A window of 600 pixels holds at most 33 of the Qt view's 18-pixel rows, so 100 pages cover at
// most about 3,300 of the 100,000 records and do not reach the end.
void BM_Pages(benchmark::State& state) {
    Compare(
        state, "pages", Loaded, [](GridSide& s) { s.Keys(VK_NEXT, 100); },
        [](QtSide& s) { s.Keys(Qt::Key_PageDown, 100); });
}
BENCHMARK(BM_Pages)->Iterations(Runs(1))->Unit(benchmark::kMillisecond);

// The tree list over 1,000 roots of 99 children: every record loaded, and lazily one level.
void BM_TreeList(benchmark::State& state) {
    double loadAll = 0, lazy = 0, expand = 0;
    for (auto _ : state) {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        static const bool registered = (RegisterResources(), true);
        (void)registered;
        // The form owns the table, the source, the tree and its column, so releasing it at the end
        // of the iteration releases them all.
        std::unique_ptr<TForm, TObjectFree> form(new TForm(nullptr));
        form->SetBounds(0, 0, width, height);
        auto* data = new TqmMemoryData(form.get());
        data->GetFieldDefs()->Add("ID", ftInteger);
        data->GetFieldDefs()->Add("Parent", ftInteger);
        data->GetFieldDefs()->Add("Name", ftString, 20);
        data->Open();
        data->DisableControls();
        for (int root = 0; root < 1000; ++root) {
            // Each root takes a block of 100 keys: root 0 has key 1 and children 2 to 100, root 1
            // has key 101 and children 102 to 200. That makes 100,000 records with no key used
            // twice. A Null parent marks a root.
            const int key = root * 100 + 1;
            data->AppendRecord({key, Variant(Null), Variant("Root " + std::to_string(root))});
            for (int child = 1; child < 100; ++child)
                data->AppendRecord({key + child, key, Variant("Child " + std::to_string(child))});
        }
        data->First();
        data->EnableControls();
        auto* source = new TDataSource(form.get());
        source->SetDataSet(data);
        auto* tree = new TqmDBTreeList(form.get());
        tree->SetName("Tree1");
        tree->SetParent(form.get());
        tree->SetAlign(alClient);
        tree->CreateColumnEx(TComponentClass::Of<TqmDBTreeListColumn>(), form.get())->SetFieldName("Name");
        tree->SetKeyField("ID");
        tree->SetParentField("Parent");
        form->Show();
        loadAll = Seconds([&] {
            tree->SetDataSource(source);
            tree->Update();
        });
        // Detaching the source lets the second load start afresh, and the options are changed
        // while no data is attached, so they hold from the start of the next attach.
        tree->SetDataSource(nullptr);
        tree->SetOptionsDB(tree->GetOptionsDB() - etoLoadAllRecords - etoCheckHasChildren);
        lazy = Seconds([&] {
            tree->SetDataSource(source);
            tree->Update();
        });
        expand = Seconds([&] {
            // With only the roots loaded, item 500, counted from 0, is the root with key 50001.
            // Its 99 children, 50002 to 50100, are fetched by this call, which is the cost
            // measured here.
            tree->GetItem(500)->SetExpanded(true);
            tree->Update();
        });
    }
    // The benchmark's own time also covers building the form and the records, so the steps are
    // reported as counters. With several iterations the values are those of the last one.
    state.counters["tree_loadall_ms"] = loadAll * 1000;
    state.counters["tree_lazy_ms"] = lazy * 1000;
    state.counters["tree_expand_ms"] = expand * 1000;
}
BENCHMARK(BM_TreeList)->Iterations(Runs(1))->Unit(benchmark::kMillisecond);

} // namespace
