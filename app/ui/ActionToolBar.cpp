/*
 * Builds a flat tool bar from a list of actions and sizes it to the room its buttons take. Widths
 * are summed while the buttons are added, and measured again for captioned bars once a layout has
 * settled them.
 */
#include "app/ui/ActionToolBar.h"

#include "platform/stdctrls/ActnList.h"
#include "platform/stdctrls/ComCtrls.h"

TToolBar* CreateActionToolBar(TComponent* owner, TWinControl* parent, const std::string& name, int left,
                              TCustomImageList* images, const std::vector<TBasicAction*>& actions,
                              bool captions) {
    auto* toolBar = new TToolBar(owner);
    toolBar->SetName(name);
    // Side by side with other bars, each at its own place.
    toolBar->SetAlign(alNone);
    toolBar->SetParent(parent);
    if (images) toolBar->SetImages(images);
    toolBar->SetFlat(true);
    toolBar->SetShowHint(true);
    if (captions) toolBar->SetShowCaptions(true);
    int width = 0;
    int index = 0;
    for (TBasicAction* action : actions) {
        auto* button = new TToolButton(owner);
        // Separators use up an index too: an action, a null and an action give Button0, Button1
        // and Button2.
        button->SetName(name + "Button" + std::to_string(index++));
        if (action) {
            button->SetAction(action);
            // A captioned button is as wide as its caption, known once the bar lays it out.
            if (captions)
                button->SetAutoSize(true);
            else
                button->SetWidth(toolBar->GetButtonWidth());
        } else {
            button->SetStyle(tbsSeparator);
            button->SetWidth(8);
        }
        width += button->GetWidth();
        button->SetParent(toolBar);
    }
    if (captions) {
        // The sum from the loop was taken before the captions were laid out, so it is thrown away
        // and taken again.
        toolBar->Relayout();
        width = 0;
        for (int i = 0; i < toolBar->GetButtonCount(); ++i)
            width += toolBar->GetButtons(i)->GetWidth();
    }
    // The second layout places the buttons within the final bounds.
    toolBar->SetBounds(left, 0, width + 4, 26);
    toolBar->Relayout();
    return toolBar;
}
