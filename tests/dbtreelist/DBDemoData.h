// The demo's data and controls, shared by the demo program and the screenshots: a staff table
// grouped by team and site with hour sums, group footers and a summary footer; a roster tree of
// roster types and rosters keyed by text under "ROOT", with a preview line per row.
#pragma once

class TComponent;
class TDataSource;
class TqmDBGrid;
class TqmDBTreeList;

// A data source over an in-memory staff table of 40 rows, owned by owner.
TDataSource* MakeDemoStaff(TComponent* owner);
// Columns, key, summaries and two group levels with the group panel.
void SetUpDemoGrid(TqmDBGrid* grid, TDataSource* source);
// A data source over an in-memory roster tree, owned by owner.
TDataSource* MakeDemoRosters(TComponent* owner);
void SetUpDemoTree(TqmDBTreeList* tree, TDataSource* source);
