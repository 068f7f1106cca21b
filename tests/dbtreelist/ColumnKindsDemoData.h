// The column kinds' demo, shared by the demo program and the screenshots: a grid with a column of
// every kind over an in-memory table of people (a lookup of teams, memos, pictures, links), Null
// values in the last row.
#pragma once

class TComponent;
class TqmDBGrid;

// Fills grid (already parented) with its data, owned by owner, and its columns.
void SetUpKindsGrid(TqmDBGrid* grid, TComponent* owner);
