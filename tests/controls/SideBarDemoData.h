// A side bar as the main window would hold it, with a few groups of items and drawn icons:
// what the side bar demo shows and the screenshot test saves.
#pragma once

class TComponent;
class TImageList;
class TqmSideBar;

// Large (32 x 32) and small (16 x 16) icons: coloured shapes on a grey background colour.
TImageList* MakeDemoImages(TComponent* owner, int size);
// Gives sideBar three groups ("Views" with eight large-icon items, "Tools" with small icons,
// "Help") and the two image lists.
void FillDemoSideBar(TqmSideBar* sideBar);
