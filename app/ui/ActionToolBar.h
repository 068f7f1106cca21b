// The application's picture tool bars: one flat button per action, with hints, from the main window's
// small images.
#pragma once

#include <string>
#include <vector>

class TBasicAction;
class TComponent;
class TCustomImageList;
class TToolBar;
class TWinControl;

// A bar named name on parent at left, as wide as its buttons; a null action makes a separator. The
// buttons are named name + "Button" + their index. With captions the buttons show their actions'
// captions and are each as wide as theirs.
TToolBar* CreateActionToolBar(TComponent* owner, TWinControl* parent, const std::string& name, int left,
                              TCustomImageList* images, const std::vector<TBasicAction*>& actions,
                              bool captions = false);
