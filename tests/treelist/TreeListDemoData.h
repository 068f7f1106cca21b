// The demo tree list's contents, shared by the demo program and the screenshots: two bands over
// two header rows, teams with their people, a sort mark, indicator, footer, row footers and a
// preview line per person.
#pragma once

class TTestTreeList;

void FillDemoTreeList(TTestTreeList* list);
