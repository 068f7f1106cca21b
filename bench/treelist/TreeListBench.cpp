// The tree list with 100,000 text nodes against QTreeView on a QStandardItemModel, each doing the
// same steps in the same run; every step reports both times and their ratio (goal: at most 1.5).
#include "bench/ShortRun.h"
#include "bench/SideBySide.h"
#include "bench/treelist/NodeTexts.h"
#include "platform/forms/Forms.h"
#include "platform/forms/Input.h"
#include "platform/forms/WinApi.h"
#include "treelist/qmTLControl.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTreeView>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

namespace {

// Puts the same two-level tree, 1,000 roots with 99 children each, into two widgets and runs
// matching steps on both. TreeListSide and QtSide offer the same step names, and each benchmark
// passes Compare a setup and one step per side, which go on to CompareSides. The setups Built and
// Expanded bring both sides to the state a step needs: rows must exist before they are expanded,
// and be expanded before paging or key travel has the full 100,000 rows to work on. A step changed
// on one side needs the same change on the other to keep the ratio meaningful.
constexpr int rootCount = 1000;
constexpr int childCount = 99;
constexpr int columnCount = 3;
constexpr int keyCount = 1000;
// Counts the root itself, so the subtree has 999 children.
constexpr int subtreeSize = 1000;
constexpr int width = 800, height = 600;

// Both sides take their texts from here, so they show identical strings. Root 7, child 3, column 1
// gives "Node 7.3 c1"; a root row passes -1 as its child and reads "Node 7.-1 c1".
std::string CellText(int root, int child, int column) {
    return "Node " + std::to_string(root) + "." + std::to_string(child) + " c" + std::to_string(column);
}

class TBenchTreeList : public TCustomqmTreeListControl {
    TL_CLASS(TBenchTreeList, TCustomqmTreeListControl)
    using TCustomqmTreeListControl::TCustomqmTreeListControl;
};

// The tree list on a shown form.
class TreeListSide {
public:
    TreeListSide() {
        form_ = new TForm(nullptr);
        form_->SetBounds(0, 0, width, height);
        list_ = new TBenchTreeList(form_);
        list_->SetParent(form_);
        list_->SetAlign(alClient);
        for (int i = 0; i < columnCount; ++i) {
            TqmTreeListColumn* column = list_->CreateColumn(TComponentClass::Of<TqmTreeListColumn>(), form_);
            column->SetCaption("Column " + std::to_string(i));
            column->SetWidth(200);
        }
        form_->Show();
        Application->ProcessMessages();
    }
    ~TreeListSide() {
        form_->Free();
        Application->ProcessMessages();
    }
    // A null parent adds a root. The cast is unchecked and relies on the list creating text nodes.
    TqmTreeListNode* AddNode(TqmTreeListNode* parent, int root, int child) {
        auto* node = static_cast<TqmTreeListTextNode*>(parent ? parent->AddChild() : list_->Add());
        // The cells are written in one go as a joined string with end offsets. For root 0, child 5
        // each text has 11 characters, so the ends are 11, 22 and 33.
        WriteTexts(node->Strings, columnCount, [&](int column) { return CellText(root, child, column); });
        return node;
    }
    void Build() {
        list_->BeginUpdate();
        for (int r = 0; r < rootCount; ++r) {
            TqmTreeListNode* root = AddNode(nullptr, r, -1);
            for (int c = 0; c < childCount; ++c)
                AddNode(root, r, c);
        }
        list_->EndUpdate();
    }
    // The tree is two levels deep, so expanding the roots reveals every row.
    void ExpandAll() {
        list_->BeginUpdate();
        for (int r = 0; r < list_->GetCount(); ++r)
            list_->GetItem(r)->SetExpanded(true);
        list_->EndUpdate();
    }
    // Update paints at once instead of leaving it to a later message, so the painting falls inside
    // the step.
    void Paint() {
        list_->Invalidate();
        list_->Update();
    }
    void ScrollPage() {
        list_->SetTopIndex(list_->GetTopIndex() + list_->GetPageRowCount());
        list_->Update();
    }
    void DownKeys() {
        list_->SetFocus();
        for (int i = 0; i < keyCount; ++i)
            Input::Key(VK_DOWN);
    }
    // A root with subtreeSize - 1 children, expanded, then freed.
    void AddSubtree() {
        // Kept in subtree_ so that DeleteSubtree can free exactly this node.
        subtree_ = AddNode(nullptr, -1, -1);
        list_->BeginUpdate();
        for (int c = 0; c < subtreeSize - 1; ++c)
            AddNode(subtree_, -1, c);
        subtree_->SetExpanded(true);
        list_->EndUpdate();
        // Brings the subtree to the top of the view, so the later deletion removes rows that are
        // on screen. The index is asked for after EndUpdate, when all rows are in place.
        list_->SetTopIndex(list_->GetAbsoluteIndex(subtree_));
        list_->Update();
    }
    // Needs an AddSubtree before each call, because subtree_ is not reset here.
    void DeleteSubtree() {
        subtree_->Free();
        list_->Update();
    }

private:
    TForm* form_ = nullptr;
    TBenchTreeList* list_ = nullptr;
    TqmTreeListNode* subtree_ = nullptr;
};

// The reference: QTreeView over a QStandardItemModel of the same rows.
class QtSide {
public:
    QtSide() {
        view_.resize(width, height);
        view_.setModel(&model_);
        // Lets the view assume one height for all rows instead of asking for each, which matters
        // at this row count.
        view_.setUniformRowHeights(true);
        view_.show();
        QApplication::processEvents();
    }
    // The items have no owner until the returned row is appended to a parent item or the model,
    // which then owns them.
    QList<QStandardItem*> Row(int root, int child) {
        QList<QStandardItem*> row;
        for (int c = 0; c < columnCount; ++c)
            row.append(new QStandardItem(QString::fromStdString(CellText(root, child, c))));
        return row;
    }
    void Build() {
        model_.setColumnCount(columnCount);
        for (int r = 0; r < rootCount; ++r) {
            // Children are attached while the root is still outside the model, so the model
            // announces one insertion per root rather than one per child.
            QList<QStandardItem*> root = Row(r, -1);
            for (int c = 0; c < childCount; ++c)
                root.first()->appendRow(Row(r, c));
            model_.appendRow(root);
        }
        // Widths can only be set now, because the model has no columns until Build. They match the
        // 200 pixels of the tree list's columns.
        for (int c = 0; c < columnCount; ++c)
            view_.setColumnWidth(c, 200);
    }
    void ExpandAll() { view_.expandAll(); }
    // repaint draws immediately, while update would only queue the drawing and let it fall outside
    // the step.
    void Paint() { view_.viewport()->repaint(); }
    void ScrollPage() {
        QScrollBar* bar = view_.verticalScrollBar();
        bar->setValue(bar->value() + bar->pageStep());
        view_.viewport()->repaint();
    }
    void DownKeys() {
        view_.setFocus();
        // Makes the row at the top left current, so the first key press has a row to move from.
        view_.setCurrentIndex(view_.indexAt(QPoint(5, 5)));
        for (int i = 0; i < keyCount; ++i) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
            QApplication::sendEvent(&view_, &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_Down, Qt::NoModifier);
            QApplication::sendEvent(&view_, &release);
            QApplication::processEvents();
        }
    }
    void AddSubtree() {
        QList<QStandardItem*> root = Row(-1, -1);
        for (int c = 0; c < subtreeSize - 1; ++c)
            root.first()->appendRow(Row(-1, c));
        model_.appendRow(root);
        // The subtree is the last top-level row, and DeleteSubtree relies on that position to find
        // it.
        const QModelIndex index = model_.index(model_.rowCount() - 1, 0);
        view_.expand(index);
        view_.scrollTo(index, QAbstractItemView::PositionAtTop);
        view_.viewport()->repaint();
    }
    void DeleteSubtree() {
        model_.removeRow(model_.rowCount() - 1);
        view_.viewport()->repaint();
    }

private:
    // Declared before view_, so the view is destroyed first, while its model still exists.
    QStandardItemModel model_;
    QTreeView view_;
};

using Sides = TSides<TreeListSide, QtSide>;

void Compare(benchmark::State& state, const char* name, const std::function<void(Sides&)>& setup,
             const std::function<void(TreeListSide&)>& listStep, const std::function<void(QtSide&)>& qtStep) {
    CompareSides<TreeListSide, QtSide>(state, name, "treelist", "qtreeview", setup, listStep, qtStep);
}

void Built(Sides& sides) {
    sides.ours->Build();
    sides.qt->Build();
}

// Also paints both sides, so the steps that start from here do not carry the cost of the first
// paint.
void Expanded(Sides& sides) {
    Built(sides);
    sides.ours->ExpandAll();
    sides.qt->ExpandAll();
    sides.ours->Paint();
    sides.qt->Paint();
}

void BM_Build(benchmark::State& state) {
    Compare(
        state, "build", [](Sides&) {}, [](TreeListSide& s) { s.Build(); }, [](QtSide& s) { s.Build(); });
}
BENCHMARK(BM_Build)->Iterations(Runs(1))->Unit(benchmark::kMillisecond);

void BM_ExpandAll(benchmark::State& state) {
    Compare(
        state, "expand", Built, [](TreeListSide& s) { s.ExpandAll(); }, [](QtSide& s) { s.ExpandAll(); });
}
BENCHMARK(BM_ExpandAll)->Iterations(Runs(1))->Unit(benchmark::kMillisecond);

void BM_FirstPaint(benchmark::State& state) {
    Compare(
        state, "paint",
        [](Sides& sides) {
            Built(sides);
            sides.ours->ExpandAll();
            sides.qt->ExpandAll();
        },
        [](TreeListSide& s) { s.Paint(); }, [](QtSide& s) { s.Paint(); });
}
BENCHMARK(BM_FirstPaint)->Iterations(Runs(1))->Unit(benchmark::kMillisecond);

void BM_ScrollPage(benchmark::State& state) {
    Compare(
        state, "scroll", Expanded, [](TreeListSide& s) { s.ScrollPage(); },
        [](QtSide& s) { s.ScrollPage(); });
}
BENCHMARK(BM_ScrollPage)->Iterations(Runs(1))->Unit(benchmark::kMillisecond);

void BM_DownKeys(benchmark::State& state) {
    Compare(
        state, "keys", Expanded, [](TreeListSide& s) { s.DownKeys(); }, [](QtSide& s) { s.DownKeys(); });
}
BENCHMARK(BM_DownKeys)->Iterations(Runs(1))->Unit(benchmark::kMillisecond);

void BM_DeleteSubtree(benchmark::State& state) {
    Compare(
        state, "delete",
        [](Sides& sides) {
            Expanded(sides);
            sides.ours->AddSubtree();
            sides.qt->AddSubtree();
        },
        [](TreeListSide& s) { s.DeleteSubtree(); }, [](QtSide& s) { s.DeleteSubtree(); });
}
BENCHMARK(BM_DeleteSubtree)->Iterations(Runs(1))->Unit(benchmark::kMillisecond);

} // namespace
