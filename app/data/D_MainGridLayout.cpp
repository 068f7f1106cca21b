// Grid layouts in the settings table: eight grid settings and one row per column, each under prefix + "\".
// A save replaces the stored rows as one unit, so a failed write keeps the old layout; a load applies
// what it can read and skips the rest, since a damaged row must never keep the roster editor from opening.
#include "app/data/D_Main.h"
#include "dbtreelist/qmDBGrid.h"
#include "odbc/ODBCDataSet.h"
#include "platform/classes/StringList.h"
#include "platform/rtl/Strings.h"

#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace {

struct TGridSetting {
    const char* name;
    int lowest;
    int highest;
    int (*get)(const TCustomqmDBGrid& grid);
    void (*set)(TCustomqmDBGrid& grid, int value);
};

// In the stored order. Values outside a setting's range are damage and skipped.
const TGridSetting gridSettings[] = {
    {"BandRowCount", 1, 1000, [](const TCustomqmDBGrid& g) { return g.GetBandRowCount(); },
     [](TCustomqmDBGrid& g, int v) { g.SetBandRowCount(v); }},
    {"DefaultRowHeight", 0, 1000, [](const TCustomqmDBGrid& g) { return g.GetDefaultRowHeight(); },
     [](TCustomqmDBGrid& g, int v) { g.SetDefaultRowHeight(v); }},
    {"HeaderPanelRowCount", 1, 1000, [](const TCustomqmDBGrid& g) { return g.GetHeaderPanelRowCount(); },
     [](TCustomqmDBGrid& g, int v) { g.SetHeaderPanelRowCount(v); }},
    {"ShowRowFooter", 0, 1, [](const TCustomqmDBGrid& g) { return int(g.GetShowRowFooter()); },
     [](TCustomqmDBGrid& g, int v) { g.SetShowRowFooter(v != 0); }},
    {"ShowGrid", 0, 1, [](const TCustomqmDBGrid& g) { return int(g.GetShowGrid()); },
     [](TCustomqmDBGrid& g, int v) { g.SetShowGrid(v != 0); }},
    {"ShowNewItemRow", 0, 1, [](const TCustomqmDBGrid& g) { return int(g.GetShowNewItemRow()); },
     [](TCustomqmDBGrid& g, int v) { g.SetShowNewItemRow(v != 0); }},
    {"ShowPreviewGrid", 0, 1, [](const TCustomqmDBGrid& g) { return int(g.GetShowPreviewGrid()); },
     [](TCustomqmDBGrid& g, int v) { g.SetShowPreviewGrid(v != 0); }},
    {"ShowGroupPanel", 0, 1, [](const TCustomqmDBGrid& g) { return int(g.GetShowGroupPanel()); },
     [](TCustomqmDBGrid& g, int v) { g.SetShowGroupPanel(v != 0); }},
};

// The nine items of a column's row.
enum TColumnItem {
    ciIndex,
    ciColIndex,
    ciRowIndex,
    ciBandIndex,
    ciWidth,
    ciVisible,
    ciGroup,
    ciSortOrder,
    ciSorted
};
constexpr int columnItemCount = 9;
constexpr int maxWidth = 32767;

// The stored sort codes: 0 none, 1 up, 2 down.
int SortCode(TqmTreeListColumnSort sorted) {
    return sorted == csUp ? 1 : sorted == csDown ? 2 : 0;
}
constexpr TqmTreeListColumnSort sortOfCode[] = {csNone, csUp, csDown};

// One column's row as read: an item that is missing or unreadable is empty.
using TColumnItems = std::vector<std::optional<int>>;

TColumnItems ReadItems(const std::string& value) {
    TStringList list;
    list.SetCommaText(value);
    TColumnItems items;
    for (int i = 0; i < list.GetCount() && i < columnItemCount; ++i) {
        int number = 0;
        items.push_back(TryStrToInt(Trim(list.GetStrings(i)), number) ? std::optional<int>(number)
                                                                      : std::nullopt);
    }
    return items;
}

std::optional<int> ItemIn(const TColumnItems& items, TColumnItem item, int lowest, int highest) {
    if (static_cast<int>(items.size()) <= item || !items[item]) return std::nullopt;
    const int value = *items[item];
    return value >= lowest && value <= highest ? items[item] : std::nullopt;
}

// Ends the grid's grouping bracket on every path.
class TGroupingScope {
public:
    explicit TGroupingScope(TCustomqmDBGrid* grid) : grid_(grid) { grid_->BeginGrouping(); }
    ~TGroupingScope() { grid_->EndGrouping(); }
    TGroupingScope(const TGroupingScope&) = delete;
    TGroupingScope& operator=(const TGroupingScope&) = delete;

private:
    TCustomqmDBGrid* grid_;
};

class TSortingScope {
public:
    explicit TSortingScope(TCustomqmDBGrid* grid) : grid_(grid) { grid_->BeginSorting(); }
    ~TSortingScope() { grid_->EndSorting(); }
    TSortingScope(const TSortingScope&) = delete;
    TSortingScope& operator=(const TSortingScope&) = delete;

private:
    TCustomqmDBGrid* grid_;
};

int GroupPosition(const TCustomqmDBGrid* grid, const TqmTreeListColumn* column) {
    for (int i = 0; i < grid->GetGroupColumnCount(); ++i)
        if (grid->GetGroupColumn(i) == column) return i;
    return -1;
}

} // namespace

void TDMain::SaveGridLayout(TCustomqmDBGrid* grid, const std::string& prefix) {
    if (!grid) return;
    const std::string path = prefix + "\\";
    // Nothing of the old layout goes unless the whole new one is written.
    TAtomicWrites writes(Hdbc);
    // Only names below path: another grid's prefix may begin with this one ("dbg" and "dbgResource").
    DeleteRegistryValues(path);
    for (const TGridSetting& setting : gridSettings)
        SetRegistryValue(path + setting.name, IntToStr(setting.get(*grid)));
    for (int i = 0; i < grid->GetColumnCount(); ++i) {
        TqmTreeListColumn* column = grid->GetColumn(i);
        // A column without a name could not be found again.
        if (column->GetName().empty()) continue;
        TStringList items;
        for (const int item : {i, column->GetColIndex(), column->GetRowIndex(), column->GetBandIndex(),
                               column->GetWidth(), int(column->GetVisible()), GroupPosition(grid, column),
                               grid->IndexOfSortedColumn(column), SortCode(column->GetSorted())})
            items.Add(IntToStr(item));
        SetRegistryValue(path + column->GetName(), items.GetCommaText());
    }
    writes.Commit();
}

void TDMain::LoadGridLayout(TCustomqmDBGrid* grid, const std::string& prefix) {
    if (!grid) return;
    const std::string path = prefix + "\\";
    // Only names below path: another grid's prefix may begin with this one ("dbg" and "dbgResource").
    std::vector<std::pair<std::string, std::string>> rows = ReadRegistryValues(path);
    for (auto& row : rows)
        row.first.erase(0, path.size());
    const auto valueOf = [&rows](const std::string& name) -> const std::string* {
        for (const auto& [rowName, value] : rows)
            if (SameText(rowName, name)) return &value;
        return nullptr;
    };

    TqmTreeListUpdate update(grid);
    for (const TGridSetting& setting : gridSettings) {
        const std::string* text = valueOf(setting.name);
        int value = 0;
        if (text && TryStrToInt(Trim(*text), value) && value >= setting.lowest && value <= setting.highest)
            setting.set(*grid, value);
    }

    struct TStoredColumn {
        TqmTreeListColumn* column;
        TColumnItems items;
    };
    std::vector<TStoredColumn> stored;
    for (const auto& [name, value] : rows)
        if (TqmTreeListColumn* column = grid->ColumnByName(name))
            stored.push_back({column, ReadItems(value)});
    if (stored.empty()) return;

    const int columnCount = grid->GetColumnCount();
    const int bandCount = grid->GetBands()->GetCount();
    for (const TStoredColumn& each : stored) {
        if (const auto band = ItemIn(each.items, ciBandIndex, -1, bandCount - 1))
            each.column->SetBandIndex(*band);
        if (const auto row = ItemIn(each.items, ciRowIndex, 0, grid->GetHeaderPanelRowCount() - 1))
            each.column->SetRowIndex(*row);
        if (const auto width = ItemIn(each.items, ciWidth, 0, maxWidth)) each.column->SetWidth(*width);
        if (const auto visible = ItemIn(each.items, ciVisible, 0, 1)) each.column->SetVisible(*visible != 0);
    }
    // Moving columns to ascending positions puts each in place for good. ColIndex, the place within a
    // band's row, follows from this order.
    std::multimap<int, TqmTreeListColumn*> byIndex;
    for (const TStoredColumn& each : stored)
        if (const auto index = ItemIn(each.items, ciIndex, 0, columnCount - 1))
            byIndex.emplace(*index, each.column);
    for (const auto& [index, column] : byIndex)
        column->SetIndex(index);

    std::map<int, TqmDBTreeListColumn*> groups;
    for (const TStoredColumn& each : stored)
        if (const auto position = ItemIn(each.items, ciGroup, 0, columnCount - 1))
            if (auto* column = dynamic_cast<TqmDBTreeListColumn*>(each.column))
                groups.emplace(*position, column);
    {
        TGroupingScope grouping(grid);
        grid->ClearGroupColumns();
        for (const auto& [position, column] : groups)
            grid->AddGroupColumn(column);
    }

    // A layout that records sorting replaces the columns' sort, in its order.
    std::map<int, std::pair<TqmTreeListColumn*, TqmTreeListColumnSort>> sorts;
    bool sortRecorded = false;
    for (const TStoredColumn& each : stored) {
        if (static_cast<int>(each.items.size()) < columnItemCount) continue;
        sortRecorded = true;
        const auto position = ItemIn(each.items, ciSortOrder, 0, columnCount - 1);
        const auto code = ItemIn(each.items, ciSorted, 0, 2);
        if (position && code && *code != 0)
            sorts.emplace(*position, std::pair{each.column, sortOfCode[*code]});
    }
    if (!sortRecorded) return;
    TSortingScope sorting(grid);
    for (const TStoredColumn& each : stored)
        if (static_cast<int>(each.items.size()) >= columnItemCount) each.column->SetSorted(csNone);
    for (const auto& [position, sort] : sorts)
        sort.first->SetSorted(sort.second);
}
