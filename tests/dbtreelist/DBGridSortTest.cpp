// Sorting the data-aware grid by header clicks: only load-all mode sorts its rows (the grid modes
// show the dataset's own order), Shift adds a column with multi-sorting, option changes and the
// end of grouping drop the sorts that no longer describe the rows; the column events, also of
// group buttons dropped out of the panel and of hidden columns dropped onto it; the arrows and
// cursor of a header dragged over the panel.
#include "DBGridFixture.h"
#include "platform/forms/WinApi.h"
#include "platform/graphics/ImgList.h"
#include "treelist/qmTLCustomize.h"

#include <algorithm>
#include <functional>

namespace {

const char* const DataSetOrder = "Ann|Bob|Cid|Dee|Eve|Fay";

struct HeaderClick {
    const char* field;
    TShiftState shift;
};

class DBGridSortTest : public DBGridTest {
protected:
    void SetUp() override {
        DBGridTest::SetUp();
        Fill(staff);
        Connect();
    }
    TRect HeaderRect(const char* field) {
        TqmTreeListDrawInfo info;
        grid->CalcDrawInfo(info);
        const int index = Column(field)->GetIndex();
        const auto header = std::find_if(info.Headers.begin(), info.Headers.end(),
                                         [&](const TqmTreeListDrawHeader& h) { return h.Index == index; });
        EXPECT_NE(header, info.Headers.end()) << field;
        return header == info.Headers.end() ? TRect() : header->Rect;
    }
    void Click(const HeaderClick& click) {
        const TRect rect = HeaderRect(click.field);
        Input::Click(grid, rect.Left + 10, rect.Top + 5, mbLeft, click.shift);
        // The next click is not taken for a double click.
        clock.Advance(GetDoubleClickTime() + 10);
    }
    TRect GroupButton(int index) {
        TqmTreeListDrawInfo info;
        grid->CalcDrawInfo(info);
        TRect button = grid->GetGroupButtonRect(index);
        OffsetRect(button, info.GroupPanel.Left, info.GroupPanel.Top);
        return button;
    }
    void ShowPanel() {
        grid->SetShowGroupPanel(true);
        clock.Advance(400);
        Input::ProcessMessages();
    }
    // Drags a group button to a point in the grid's client coordinates.
    void DragGroupButton(int index, TPoint to) {
        const TRect button = GroupButton(index);
        Input::Press(grid, button.Left + 20, button.Top + 5);
        Input::Move(grid, button.Left + 30, button.Top + 15, {ssLeft});
        Input::Move(grid, to.X, to.Y, {ssLeft});
        Input::Release(grid, to.X, to.Y);
        clock.Advance(GetDoubleClickTime() + 10);
    }
    void DragGroupButtonOut(int index) {
        TqmTreeListDrawInfo info;
        grid->CalcDrawInfo(info);
        DragGroupButton(index, Point(150, info.Nodes.Top + 40));
    }
    // Opens the simple customizing box: the form's only component.
    TqmHeadersListBox* OpenCustomizingBox() {
        grid->SetSimpleCustomizeBox(true);
        grid->ColumnsCustomizing();
        Input::ProcessMessages();
        TForm* customizing = grid->GetCustomizingForm();
        return customizing ? dynamic_cast<TqmHeadersListBox*>(customizing->GetComponents(0)) : nullptr;
    }
    // The middle of the open customizing form in the grid's client coordinates.
    TPoint CustomizingFormMiddle() {
        TForm* customizing = grid->GetCustomizingForm();
        const TRect client = customizing->GetClientRect();
        return grid->ScreenToClient(customizing->ClientToScreen(
            Point((client.Left + client.Right) / 2, (client.Top + client.Bottom) / 2)));
    }
    // Drags entry item of the customizing box to a point in the grid's client coordinates.
    void DragCustomizingEntry(TqmHeadersListBox* box, int item, TPoint to) {
        box->SetItemIndex(item);
        const TRect rect = box->ItemRect(item);
        const TPoint entry = Point(rect.Left + 10, (rect.Top + rect.Bottom) / 2);
        Input::Press(box, entry.X, entry.Y);
        Input::Move(box, entry.X + 10, entry.Y, {ssLeft});
        const TPoint target = box->ScreenToClient(grid->ClientToScreen(to));
        Input::Move(box, target.X, target.Y, {ssLeft});
        Input::Release(box, target.X, target.Y);
    }
    // Notes the grid's header and column events as "<event> <field> shown|hidden" in log.
    void LogColumnEvents(std::vector<std::string>& log) {
        const auto note = [this, &log](const char* event) {
            return [this, &log, event](TObject* sender, TqmTreeListColumn* column) {
                EXPECT_EQ(sender, grid);
                log.push_back(std::string(event) + " " +
                              static_cast<TqmDBTreeListColumn*>(column)->GetFieldName() +
                              (column->GetVisible() ? " shown" : " hidden"));
            };
        };
        grid->OnHideHeader = note("hide header");
        grid->OnHideColumn = note("hide column");
        grid->OnShowColumn = note("show column");
        grid->OnShowHeader = [this, &log](TObject* sender, TqmTreeListColumn* column, int band, int row,
                                          int col) {
            EXPECT_EQ(sender, grid);
            log.push_back("show header " + static_cast<TqmDBTreeListColumn*>(column)->GetFieldName() +
                          (column->GetVisible() ? " shown " : " hidden ") + std::to_string(band) + " " +
                          std::to_string(row) + " " + std::to_string(col));
        };
    }
    // The sorted columns in column order: field and + for csUp, - for csDown.
    std::string Marks() const {
        std::string marks;
        for (int i = 0; i < grid->GetColumnCount(); ++i)
            if (const TqmDBTreeListColumn* column = grid->GetDBColumn(i); column->GetSorted() != csNone)
                marks += (marks.empty() ? "" : " ") + column->GetFieldName() +
                         (column->GetSorted() == csUp ? "+" : "-");
        return marks;
    }
    // Every node in tree order, collapsed groups included: names, group rows as <value>.
    std::string Rows() {
        std::string rows;
        const int name = Column("Name")->GetIndex();
        for (TqmTreeListNode* node = grid->GetFirstNode(); node; node = node->GetNext()) {
            const Variant& group = static_cast<TqmDBGridNode*>(node)->GetGroupValue();
            rows += (rows.empty() ? "" : "|") +
                    (node->GetCount() > 0 ? "<" + (VarIsNull(group) ? std::string() : group.AsString()) + ">"
                                          : grid->GetNodeString(node, name));
        }
        return rows;
    }
    void AddOptionsEx(TqmDBGridOptionsEx add, TqmDBGridOptionsEx remove = {}) {
        grid->SetOptionsEx(grid->GetOptionsEx() + add - remove);
    }
    void LoadAll() { grid->SetOptions(grid->GetOptions() + egoLoadAllRecords); }
};

} // namespace

TEST_F(DBGridSortTest, HeaderClicksSortTheRowsInLoadAllModeOnly) {
    const auto MultiSortAll = [this] {
        LoadAll();
        AddOptionsEx({egoMultiSort});
    };
    struct Case {
        const char* what;
        std::function<void()> setup;
        std::vector<HeaderClick> clicks;
        const char* marks;
        const char* rows;
    };
    const Case cases[] = {
        {"plain grid mode", [] {}, {{"Hours", {}}, {"Team", {ssShift}}}, "", DataSetOrder},
        {"partial load mode, multi-sort",
         [this] {
             AddOptionsEx({egoMultiSort});
             grid->SetPartialLoad(true);
         },
         {{"Hours", {}}, {"Team", {ssShift}}},
         "",
         DataSetOrder},
        {"load all without auto-sort",
         [this] {
             LoadAll();
             AddOptionsEx({}, {egoAutoSort});
         },
         {{"Hours", {}}},
         "",
         DataSetOrder},
        // A second click turns the sort over; another column replaces it, keeping ties in order.
        {"load all",
         [this] { LoadAll(); },
         {{"Hours", {}}, {"Hours", {}}, {"Team", {}}},
         "Team+",
         "Cid|Ann|Dee|Fay|Bob|Eve"},
        {"load all, Shift without multi-sort",
         [this] { LoadAll(); },
         {{"Team", {}}, {"Hours", {ssShift}}},
         "Hours+",
         "Fay|Cid|Eve|Bob|Dee|Ann"},
        {"multi-sort, team then hours",
         MultiSortAll,
         {{"Team", {}}, {"Hours", {ssShift}}},
         "Team+ Hours+",
         "Cid|Fay|Dee|Ann|Eve|Bob"},
        {"multi-sort, hours then team",
         MultiSortAll,
         {{"Hours", {}}, {"Team", {ssShift}}},
         "Team+ Hours+",
         "Fay|Cid|Eve|Bob|Dee|Ann"},
        {"multi-sort, Shift turns one over",
         MultiSortAll,
         {{"Team", {}}, {"Hours", {ssShift}}, {"Hours", {ssShift}}},
         "Team+ Hours-",
         "Cid|Ann|Dee|Fay|Bob|Eve"},
        {"multi-sort, Ctrl drops one",
         MultiSortAll,
         {{"Team", {}}, {"Hours", {ssShift}}, {"Team", {ssCtrl}}},
         "Hours+",
         "Fay|Cid|Eve|Bob|Dee|Ann"},
        {"multi-sort, a plain click starts over",
         MultiSortAll,
         {{"Team", {}}, {"Hours", {ssShift}}, {"Rate", {}}},
         "Rate+",
         "Eve|Cid|Fay|Ann|Dee|Bob"},
        // Grouping loads every record: the records inside each group follow the clicks.
        {"grouped",
         [this] { grid->AddGroupColumn(Column("Team")); },
         {{"Hours", {}}, {"Hours", {}}},
         "Team+ Hours-",
         "<>|Cid|<Blue>|Ann|Dee|Fay|<Red>|Bob|Eve"},
        {"grouped, multi-sort",
         [this] {
             AddOptionsEx({egoMultiSort});
             grid->AddGroupColumn(Column("Team"));
         },
         {{"Hours", {}}, {"Rate", {ssShift}}},
         "Team+ Hours+ Rate+",
         "<>|Cid|<Blue>|Fay|Dee|Ann|<Red>|Eve|Bob"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        c.setup();
        const bool sorts = grid->IsLoadAllMode() && grid->GetOptionsEx().Contains(egoAutoSort);
        EXPECT_EQ(grid->IsAutoSort(), sorts);
        for (const HeaderClick& click : c.clicks)
            Click(click);
        EXPECT_EQ(Marks(), c.marks);
        EXPECT_EQ(Rows(), c.rows);
    }
}

TEST_F(DBGridSortTest, OptionChangesDropSortsTheRowsNoLongerFollow) {
    struct Case {
        const char* what;
        std::function<void()> change;
        const char* marks;
        const char* rows;
    };
    const Case cases[] = {
        {"egoMultiSort off", [this] { AddOptionsEx({}, {egoMultiSort}); }, "Team+",
         "<>|Cid|<Blue>|Fay|Dee|Ann|<Red>|Eve|Bob"},
        {"egoAutoSort off", [this] { AddOptionsEx({}, {egoAutoSort}); }, "Team+ Hours+ Rate+",
         "<>|Cid|<Blue>|Fay|Dee|Ann|<Red>|Eve|Bob"},
        {"egoAutoSort off and on",
         [this] {
             AddOptionsEx({}, {egoAutoSort});
             AddOptionsEx({egoAutoSort});
         },
         "Team+", "<>|Cid|<Blue>|Fay|Dee|Ann|<Red>|Eve|Bob"},
        // Grouped, the grid stays in load-all mode: its sorts hold.
        {"egoLoadAllRecords off while grouped",
         [this] { grid->SetOptions(grid->GetOptions() - egoLoadAllRecords); }, "Team+ Hours+ Rate+",
         "<>|Cid|<Blue>|Fay|Dee|Ann|<Red>|Eve|Bob"},
        {"egoLoadAllRecords off, then ungrouped",
         [this] {
             grid->SetOptions(grid->GetOptions() - egoLoadAllRecords);
             Column("Team")->SetGroupIndex(-1);
         },
         "", DataSetOrder},
        {"egoLoadAllRecords off when ungrouped",
         [this] {
             Column("Team")->SetGroupIndex(-1);
             grid->SetOptions(grid->GetOptions() - egoLoadAllRecords);
         },
         "", DataSetOrder},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        LoadAll();
        AddOptionsEx({egoMultiSort});
        grid->AddGroupColumn(Column("Team"));
        Click({"Hours", {}});
        Click({"Rate", {ssShift}});
        ASSERT_EQ(Marks(), "Team+ Hours+ Rate+");
        c.change();
        EXPECT_EQ(Marks(), c.marks);
        EXPECT_EQ(Rows(), c.rows);
    }
}

TEST_F(DBGridSortTest, UngroupingDropsRecordSortsOnlyWhenTheGridFollowsTheDataSetAgain) {
    struct Case {
        const char* what;
        std::function<void()> ungroup;
    };
    const Case ways[] = {
        {"button dragged out", [this] { DragGroupButtonOut(0); }},
        {"group index -1", [this] { Column("Team")->SetGroupIndex(-1); }},
        {"group columns cleared", [this] { grid->ClearGroupColumns(); }},
    };
    for (const Case& way : ways)
        for (const bool loadAll : {false, true}) {
            SCOPED_TRACE(std::string(way.what) + (loadAll ? ", load all" : ", plain"));
            TearDown();
            SetUp();
            if (loadAll) LoadAll();
            ShowPanel();
            grid->AddGroupColumn(Column("Team"));
            Click({"Hours", {}});
            ASSERT_EQ(Marks(), "Team+ Hours+");
            way.ungroup();
            ASSERT_EQ(grid->GetGroupColumnCount(), 0);
            EXPECT_EQ(grid->IsPlainGridMode(), !loadAll);
            EXPECT_EQ(Marks(), loadAll ? "Hours+" : "");
            EXPECT_EQ(Rows(), loadAll ? "Fay|Cid|Eve|Bob|Dee|Ann" : DataSetOrder);
            // Regrouping starts from the column's own order again.
            grid->AddGroupColumn(Column("Team"));
            EXPECT_EQ(Rows(), loadAll ? "<>|Cid|<Blue>|Fay|Dee|Ann|<Red>|Eve|Bob"
                                      : "<>|Cid|<Blue>|Ann|Dee|Fay|<Red>|Bob|Eve");
        }
}

TEST_F(DBGridSortTest, GroupButtonClicksTurnTheGroupOrderOverAndKeepTheRecordSort) {
    ShowPanel();
    grid->AddGroupColumn(Column("Team"));
    Click({"Hours", {}});
    int sorting = 0;
    grid->OnColumnSorting = [&](TObject*, TqmTreeListColumn* column, bool& allow) {
        ++sorting;
        allow = sorting < 2;
        EXPECT_EQ(column, Column("Team"));
    };
    const TRect button = GroupButton(0);
    Input::Click(grid, button.Left + 20, button.Top + 5);
    clock.Advance(GetDoubleClickTime() + 10);
    EXPECT_EQ(Marks(), "Team- Hours+");
    EXPECT_EQ(Rows(), "<Red>|Eve|Bob|<Blue>|Fay|Dee|Ann|<>|Cid");
    // Refused by OnColumnSorting: nothing changes.
    Input::Click(grid, button.Left + 20, button.Top + 5);
    EXPECT_EQ(sorting, 2);
    EXPECT_EQ(Marks(), "Team- Hours+");
}

TEST_F(DBGridSortTest, ALayoutLoadThatUngroupsLeavesNoSortingLockBehind) {
    LoadAll();
    AddOptionsEx({egoMultiSort});
    grid->SetOptions(grid->GetOptions() - egoLoadAllRecords);
    const std::string path = "\\Software\\Test\\SortGrid";
    grid->SaveToRegistry(path);
    // Grouped the grid is in load-all mode and sorts several columns; the stored layout has no
    // group, so the load ends in plain grid mode.
    grid->AddGroupColumn(Column("Team"));
    ASSERT_TRUE(grid->IsMultiSort());
    int reloads = 0;
    grid->OnReloadGroupList = [&](TObject*) { ++reloads; };
    grid->LoadFromRegistry(path);
    EXPECT_EQ(reloads, 1);
    EXPECT_TRUE(grid->IsPlainGridMode());
    EXPECT_FALSE(grid->IsSortingLocked());
    LoadAll();
    Click({"Hours", {}});
    EXPECT_EQ(Rows(), "Fay|Cid|Eve|Bob|Dee|Ann");
}

TEST_F(DBGridSortTest, ColumnEventsFireOnceWithTheirColumn) {
    LoadAll();
    ShowPanel();
    grid->SetOptions(grid->GetOptions() + egoExtCustomizing);
    std::vector<std::string> log;
    const auto note = [&](const char* event) {
        return [this, &log, event](TObject* sender, TqmTreeListColumn* column) {
            EXPECT_EQ(sender, grid);
            auto* dbColumn = static_cast<TqmDBTreeListColumn*>(column);
            log.push_back(std::string(event) + " " + dbColumn->GetFieldName() +
                          (dbColumn->GetVisible() ? " shown" : " hidden") +
                          (dbColumn->GetSorted() == csNone ? "" : " sorted"));
        };
    };
    grid->OnColumnClick = note("click");
    grid->OnHideHeader = note("hide header");
    grid->OnHideColumn = note("hide column");
    grid->OnShowColumn = note("show column");

    // The click event comes before the sort.
    Click({"Hours", {}});
    EXPECT_EQ(Marks(), "Hours+");

    // Dragged off the headers the column hides, and the grid's event follows the control's.
    const TRect rate = HeaderRect("Rate");
    TqmTreeListDrawInfo info;
    grid->CalcDrawInfo(info);
    Input::Press(grid, rate.Left + 10, rate.Top + 5);
    Input::Move(grid, rate.Left + 20, rate.Top + 5, {ssLeft});
    Input::Move(grid, rate.Left + 10, info.Nodes.Top + 60, {ssLeft});
    Input::Release(grid, rate.Left + 10, info.Nodes.Top + 60);
    ASSERT_FALSE(Column("Rate")->GetVisible());

    // Back from the customizing list onto the headers it shows again.
    TqmHeadersListBox* box = OpenCustomizingBox();
    // Rate is the only entry.
    ASSERT_TRUE(box && box->GetItems()->GetCount() == 1);
    const TRect hours = HeaderRect("Hours");
    DragCustomizingEntry(box, 0, Point(hours.Left + 5, hours.Top + 5));
    EXPECT_TRUE(Column("Rate")->GetVisible());
    grid->GetCustomizingForm()->Close();
    Input::ProcessMessages();
    clock.Advance(GetDoubleClickTime() + 10);

    // A group button is no header: its click sorts the groups without the click event.
    grid->AddGroupColumn(Column("Team"));
    const TRect button = GroupButton(0);
    Input::Click(grid, button.Left + 20, button.Top + 5);
    EXPECT_EQ(Marks(), "Team- Hours+");

    EXPECT_EQ(log, (std::vector<std::string>{"click Hours shown", "hide header Rate hidden",
                                             "hide column Rate hidden", "show column Rate shown"}));
}

namespace {

struct ButtonDrop {
    const char* what;
    std::function<void(TqmDBGrid*)> setup;
    bool onForm; // else onto the rows
    bool visible;
    std::vector<std::string> log;
};

void PrintTo(const ButtonDrop& drop, std::ostream* os) {
    *os << drop.what;
}

class GroupButtonDropTest : public DBGridSortTest, public ::testing::WithParamInterface<ButtonDrop> {};

const ButtonDrop buttonDrops[] = {
    {"ontoTheCustomizingForm", {}, true, false, {"hide header Team hidden"}},
    {"ontoTheRows", {}, false, true, {}},
    {"ontoTheFormWithDisableCustomizing",
     [](TqmDBGrid* grid) { grid->ColumnByFieldName("Team")->SetDisableCustomizing(true); },
     true,
     true,
     {}},
    // Shown while grouped, the control's own drop hides it; the events come once.
    {"ontoTheFormWhenShownWhileGrouped",
     [](TqmDBGrid* grid) { grid->ColumnByFieldName("Team")->SetVisible(true); },
     true,
     false,
     {"hide header Team hidden", "hide column Team hidden"}},
    {"ontoTheFormAsTheLastHeader",
     [](TqmDBGrid* grid) {
         for (const char* field : {"ID", "Name", "Hours", "Rate", "Start"})
             grid->ColumnByFieldName(field)->SetVisible(false);
     },
     true,
     true,
     {}},
};

} // namespace

TEST_P(GroupButtonDropTest, UngroupsAndKeepsTheColumnHiddenOnlyOnTheCustomizingForm) {
    const ButtonDrop& drop = GetParam();
    ShowPanel();
    grid->AddGroupColumn(Column("Team"));
    if (drop.setup) drop.setup(grid);
    TqmHeadersListBox* box = OpenCustomizingBox();
    ASSERT_NE(box, nullptr);
    std::vector<std::string> log;
    LogColumnEvents(log);
    TqmTreeListDrawInfo info;
    grid->CalcDrawInfo(info);
    DragGroupButton(0, drop.onForm ? CustomizingFormMiddle() : Point(150, info.Nodes.Top + 40));
    EXPECT_EQ(grid->GetGroupColumnCount(), 0);
    EXPECT_EQ(Column("Team")->GetGroupIndex(), -1);
    EXPECT_EQ(Column("Team")->GetVisible(), drop.visible);
    EXPECT_EQ(log, drop.log);
    // The list holds the column exactly when it ended hidden.
    EXPECT_EQ(box->GetItems()->IndexOf(Column("Team")->GetCaption()) >= 0,
              !drop.visible && !Column("Team")->GetDisableCustomizing());
}

INSTANTIATE_TEST_SUITE_P(GroupButton, GroupButtonDropTest, ::testing::ValuesIn(buttonDrops),
                         [](const auto& info) { return std::string(info.param.what); });

TEST_F(DBGridSortTest, AHiddenColumnDroppedOnThePanelIsGroupedOrStaysInTheList) {
    ShowPanel();
    grid->AddGroupColumn(Column("Team"));
    Column("Rate")->SetVisible(false);
    TqmHeadersListBox* box = OpenCustomizingBox();
    ASSERT_NE(box, nullptr);
    std::vector<std::string> log;
    LogColumnEvents(log);
    bool allow = false;
    grid->OnEndDragGroupColumn = [&](TObject* sender, TqmDBTreeListColumn* column, int index, bool& allowed) {
        EXPECT_EQ(sender, grid);
        log.push_back("end drag " + column->GetFieldName() + " " + std::to_string(index));
        allowed = allow;
    };
    grid->OnAddGroupColumn = [&](TObject*, TqmDBTreeListColumn* column, bool&) {
        log.push_back("add " + column->GetFieldName());
    };
    TqmTreeListDrawInfo info;
    grid->CalcDrawInfo(info);
    // Right of the only button: the drop index is the end of the list.
    const TPoint panelEnd = Point(info.GroupPanel.Right - 20, info.GroupPanel.Top + 10);
    const auto rateEntry = [&] { return box->GetItems()->IndexOf(Column("Rate")->GetCaption()); };

    // Refused, the column stays hidden in the list and the show event says it was placed nowhere.
    // The step over the panel asks about grouping for the arrows and for the cursor.
    ASSERT_GE(rateEntry(), 0);
    DragCustomizingEntry(box, rateEntry(), panelEnd);
    EXPECT_EQ(grid->GetGroupColumnCount(), 1);
    EXPECT_FALSE(Column("Rate")->GetVisible());
    EXPECT_GE(rateEntry(), 0);
    EXPECT_EQ(log, (std::vector<std::string>{"add Rate", "add Rate", "end drag Rate 1",
                                             "show header Rate hidden -1 -1 -1"}));

    // Allowed, the drop offers it to grouping once, it groups after Team and stays hidden
    // without a show event.
    log.clear();
    allow = true;
    DragCustomizingEntry(box, rateEntry(), panelEnd);
    ASSERT_EQ(grid->GetGroupColumnCount(), 2);
    EXPECT_EQ(grid->GetGroupColumn(1), Column("Rate"));
    EXPECT_FALSE(Column("Rate")->GetVisible());
    EXPECT_EQ(log, (std::vector<std::string>{"add Rate", "add Rate", "end drag Rate 1", "add Rate"}));
}

TEST_F(DBGridSortTest, ArrowsOverThePanelPointAtTheDropIndexOfAColumnThatMayBeGrouped) {
    ShowPanel();
    grid->AddGroupColumn(Column("Team"));
    grid->AddGroupColumn(Column("Hours"));
    grid->SetCursor(crHSplit);
    bool refuse = false;
    grid->OnAddGroupColumn = [&](TObject*, TqmDBTreeListColumn*, bool& allow) { allow = !refuse; };
    TqmTreeListDrawInfo info;
    grid->CalcDrawInfo(info);
    const int y = info.GroupPanel.Top + 4; // above the buttons: only the horizontal place counts
    const auto arrowsAt = [this](int index) {
        const TRect button = GroupButton(index);
        return grid->ClientToScreen(Point(button.Left - 5, button.Top - 9));
    };
    const TRect rate = HeaderRect("Rate");
    Input::Press(grid, rate.Left + 10, rate.Top + 5);
    Input::Move(grid, rate.Left + 20, rate.Top + 5, {ssLeft});
    ASSERT_EQ(grid->GetState(), tsHeaderDragging);

    struct Place {
        int x; // from the panel's left
        int index;
    };
    // Buttons 0 and 1 have their middles at 58 and 162.
    for (const Place place : {Place{30, 0}, Place{100, 1}, Place{170, 2}, Place{300, 2}}) {
        SCOPED_TRACE(place.x);
        ASSERT_LT(info.GroupPanel.Left + place.x, info.GroupPanel.Right);
        Input::Move(grid, info.GroupPanel.Left + place.x, y, {ssLeft});
        ASSERT_TRUE(grid->GetDropArrowsVisible());
        EXPECT_EQ(grid->GetDropArrows()->GetDragPosition(), arrowsAt(place.index));
        EXPECT_EQ(GetCursor(), Screen->GetCursors(crHSplit));
    }

    // Refused, the arrows go and the delete cursor says the drop does nothing.
    refuse = true;
    Input::Move(grid, info.GroupPanel.Left + 30, y, {ssLeft});
    EXPECT_FALSE(grid->GetDropArrowsVisible());
    EXPECT_EQ(grid->GetDropArrowsPos(), Point(-100, -100));
    EXPECT_EQ(GetCursor(), Screen->GetCursors(-1124));
    // Back on the headers the control's own places hold again.
    Input::Move(grid, HeaderRect("Name").Left + 5, rate.Top + 5, {ssLeft});
    EXPECT_TRUE(grid->GetDropArrowsVisible());
    EXPECT_EQ(GetCursor(), Screen->GetCursors(crHSplit));
    Input::Release(grid, rate.Left + 10, rate.Top + 5);
    clock.Advance(GetDoubleClickTime() + 10);

    // A group button is grouped already: it is not refused while it is dragged.
    const TRect team = GroupButton(0);
    Input::Press(grid, team.Left + 20, team.Top + 5);
    Input::Move(grid, team.Left + 30, team.Top + 15, {ssLeft});
    Input::Move(grid, info.GroupPanel.Left + 300, y, {ssLeft});
    EXPECT_EQ(grid->GetDropArrows()->GetDragPosition(), arrowsAt(2));
    EXPECT_EQ(GetCursor(), Screen->GetCursors(crHSplit));
    // Regrouping offers the column again.
    refuse = false;
    Input::Release(grid, info.GroupPanel.Left + 300, y);
    EXPECT_EQ(grid->GetGroupColumn(1), Column("Team")) << "dropped at the end it groups last";
}
