/*
 * Builds the in-memory data and the control setup for a grouped staff grid and a roster tree. Each
 * Make function defines the fields, opens the dataset, appends and posts its rows, and returns a
 * data source bound to it. The matching SetUp function adds columns by field name, so field names
 * must agree between the two. It attaches the source only after the columns and key are in place,
 * because grouping and expanding then work on loaded rows. All values are computed or literal, so
 * repeated runs show the same content.
 */
#include "DBDemoData.h"

#include "controls/MemoryData.h"
#include "dbtreelist/qmDBGrid.h"
#include "dbtreelist/qmDBTL.h"
#include "platform/rtl/DateTime.h"

#include <string>

namespace {

// Chooses the column class from the control's runtime type, so one helper serves both grid and
// tree. The column is owned by the control's owner, and the returned pointer is only for further
// setup.
TqmDBTreeListColumn* AddColumn(TCustomqmDBTreeListControl* control, const std::string& field, int width) {
    TqmDBTreeListColumn* column = control->CreateColumnEx(dynamic_cast<TqmDBGrid*>(control)
                                                              ? TComponentClass::Of<TqmDBGridColumn>()
                                                              : TComponentClass::Of<TqmDBTreeListColumn>(),
                                                          control->GetOwner());
    column->SetFieldName(field);
    column->SetWidth(width);
    return column;
}

} // namespace

TDataSource* MakeDemoStaff(TComponent* owner) {
    // Dataset and data source both belong to owner, so the caller must not delete the returned
    // pointer.
    auto* data = new TqmMemoryData(owner);
    TFieldDefs* defs = data->GetFieldDefs();
    defs->Add("ID", ftInteger);
    defs->Add("Name", ftString, 20);
    defs->Add("Team", ftString, 12);
    defs->Add("Site", ftString, 12);
    defs->Add("Hours", ftInteger);
    defs->Add("Rate", ftCurrency);
    defs->Add("Start", ftDate);
    data->Open();
    const char* names[] = {"Avery", "Blake", "Casey", "Devon", "Ellis",  "Finley", "Gray",   "Harper",
                           "Indy",  "Jules", "Kai",   "Logan", "Morgan", "Noel",   "Oakley", "Parker"};
    const char* teams[] = {"Nursing", "Porters", "Kitchen", "Cleaning"};
    const char* sites[] = {"North", "South", "East"};
    // The multipliers share no factor with the array lengths, so every team and site comes up: i =
    // 0, 1, 2, 3 gives teams 0, 3, 2, 1 and sites 0, 2, 1, 0. All twelve pairs occur within twelve
    // rows.
    for (int i = 0; i < 40; ++i) {
        data->Append();
        data->FieldByName("ID")->SetAsInteger(i + 1);
        // The sixteen names repeat, so the ID is appended to keep them distinct: i = 16 gives
        // "Avery 17".
        data->FieldByName("Name")->SetAsString(std::string(names[i % 16]) + " " + std::to_string(i + 1));
        data->FieldByName("Team")->SetAsString(teams[(i * 7) % 4]);
        data->FieldByName("Site")->SetAsString(sites[(i * 5) % 3]);
        // Stays within 20 to 40: i = 2 gives 20 + 26 % 21 = 25.
        data->FieldByName("Hours")->SetAsInteger(20 + (i * 13) % 21);
        data->FieldByName("Rate")->SetAsFloat(18.5 + (i % 5) * 1.25);
        // The day never exceeds 28, so the date is valid in every month, February included.
        data->FieldByName("Start")->SetAsDateTime(EncodeDate(2020 + i % 6, 1 + i % 12, 1 + i % 28));
        data->Post();
    }
    // Appending leaves the cursor on the last record.
    data->First();
    auto* source = new TDataSource(owner);
    source->SetDataSet(data);
    return source;
}

void SetUpDemoGrid(TqmDBGrid* grid, TDataSource* source) {
    grid->BeginUpdate();
    AddColumn(grid, "Name", 120);
    TqmDBTreeListColumn* team = AddColumn(grid, "Team", 90);
    TqmDBTreeListColumn* site = AddColumn(grid, "Site", 80);
    TqmDBTreeListColumn* hours = AddColumn(grid, "Hours", 60);
    TqmDBTreeListColumn* rate = AddColumn(grid, "Rate", 70);
    AddColumn(grid, "Start", 90);
    grid->SetKeyField("ID");
    grid->SetOptions(grid->GetOptions() + egoIndicator);
    // Footer summaries cover the whole table: for the demo rows, 1196 hours, an average rate of 21
    // and a count of 40.
    hours->SetSummaryFooterType(cstSum);
    rate->SetSummaryFooterType(cstAvg);
    grid->ColumnByFieldName("Name")->SetSummaryFooterType(cstCount);
    // These summaries belong to the grouping columns. Team names Hours as its source because its
    // own text cannot be added up.
    team->SetSummaryType(cstSum);
    team->SetSummaryField("Hours");
    site->SetSummaryType(cstCount);
    // Site groups show their smallest and largest hours under the Hours column.
    TqmDBGridSummaryGroup* group = grid->GetSummaryGroups()->Add();
    group->SetName("SiteHours");
    TqmDBGridSummaryItem* most = group->GetSummaryItems()->Add();
    // Summary items find their column by component name, not field name, so the columns must exist
    // first.
    most->SetColumnName(hours->GetName());
    most->SetSummaryType(cstMax);
    most->SetSummaryField("Hours");
    TqmDBGridSummaryItem* average = group->GetSummaryItems()->Add();
    average->SetColumnName(rate->GetName());
    average->SetSummaryType(cstAvg);
    average->SetSummaryField("Rate");
    site->SetSummaryGroupName("SiteHours");
    grid->SetShowGroupPanel(true);
    grid->SetShowSummaryFooter(true);
    grid->SetShowRowFooter(true);
    grid->EndUpdate();
    grid->SetDataSource(source);
    grid->BeginGrouping();
    // The order sets the nesting: team outside, site within it.
    grid->AddGroupColumn(team);
    grid->AddGroupColumn(site);
    grid->EndGrouping();
}

TDataSource* MakeDemoRosters(TComponent* owner) {
    auto* data = new TqmMemoryData(owner);
    TFieldDefs* defs = data->GetFieldDefs();
    defs->Add("Key", ftString, 20);
    defs->Add("Parent", ftString, 20);
    defs->Add("Name", ftString, 30);
    defs->Add("Begin", ftDate);
    defs->Add("Notes", ftMemo);
    data->Open();
    struct Row {
        const char* key;
        const char* parent;
        const char* name;
        int month;
        const char* notes;
    };
    // Parent repeats the Key of another row, or "ROOT" at the top level. Each parent is listed
    // before its children.
    const Row rows[] = {
        {"RosterType:1", "ROOT", "Ward nurses", 1, "Day and night shifts of the wards, three per day."},
        {"Roster:11", "RosterType:1", "January", 1, "Holiday cover agreed with the agency."},
        {"Roster:12", "RosterType:1", "February", 2, "Two nurses on training in the second week."},
        {"Roster:13", "RosterType:1", "March", 3, "Draft: waiting for the new starters."},
        {"RosterType:2", "ROOT", "Porters", 1, "Limited to the porters' workgroup."},
        {"Roster:21", "RosterType:2", "Spring", 3, "Weekend porters only."},
        {"RosterType:3", "ROOT", "Kitchen", 1, "Breakfast, lunch and dinner sittings."},
    };
    for (const Row& row : rows) {
        data->Append();
        data->FieldByName("Key")->SetAsString(row.key);
        data->FieldByName("Parent")->SetAsString(row.parent);
        data->FieldByName("Name")->SetAsString(row.name);
        // Only the month varies, so month 3 becomes 1 March 2026.
        data->FieldByName("Begin")->SetAsDateTime(EncodeDate(2026, row.month, 1));
        data->FieldByName("Notes")->SetAsString(row.notes);
        data->Post();
    }
    data->First();
    auto* source = new TDataSource(owner);
    source->SetDataSet(data);
    return source;
}

void SetUpDemoTree(TqmDBTreeList* tree, TDataSource* source) {
    tree->BeginUpdate();
    AddColumn(tree, "Name", 180);
    AddColumn(tree, "Begin", 100);
    tree->SetKeyField("Key");
    tree->SetParentField("Parent");
    // Must equal the Parent text of the top-level rows in MakeDemoRosters.
    tree->SetRootValue("ROOT");
    tree->SetPreviewFieldName("Notes");
    tree->SetOptionsView(tree->GetOptionsView() + etoPreview + etoIndicator);
    tree->SetShowGrid(true);
    tree->EndUpdate();
    tree->SetDataSource(source);
    // Runs after the source is attached, since the nodes come from its records.
    for (int i = 0; i < tree->GetCount(); ++i)
        tree->GetItem(i)->SetExpanded(true);
}
