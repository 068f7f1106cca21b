#include "app/ui/ActionToolBar.h"

#include "platform/stdctrls/ActnList.h"
#include "platform/stdctrls/ComCtrls.h"

TToolBar* CreateActionToolBar(TComponent* owner, TWinControl* parent, const std::string& name, int left,
                              TCustomImageList* images, const std::vector<TAction*>& actions) {
    auto* toolBar = new TToolBar(owner);
    toolBar->SetName(name);
    // Side by side with other bars, each at its own place.
    toolBar->SetAlign(alNone);
    toolBar->SetParent(parent);
    if (images) toolBar->SetImages(images);
    toolBar->SetFlat(true);
    toolBar->SetShowHint(true);
    int width = 0;
    int index = 0;
    for (TAction* action : actions) {
        auto* button = new TToolButton(owner);
        button->SetName(name + "Button" + std::to_string(index++));
        if (action) {
            button->SetAction(action);
            button->SetWidth(toolBar->GetButtonWidth());
        } else {
            button->SetStyle(tbsSeparator);
            button->SetWidth(8);
        }
        width += button->GetWidth();
        button->SetParent(toolBar);
    }
    toolBar->SetBounds(left, 0, width + 4, 26);
    toolBar->Relayout();
    return toolBar;
}
