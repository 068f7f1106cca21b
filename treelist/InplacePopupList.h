// What the drop-down lists of the pick and image editors share: a window of its own (no parent)
// that never takes the activation or the focus from the editor, moves its selection by the keys
// the editor sends it, follows a press on an item until the release and then closes the editor's
// popup, accepting when released inside the list.
#pragma once

#include "platform/stdctrls/StdCtrls.h"

class TqmInplaceDropDownEdit;

class TPopupListHandling {
public:
    // Popup window styles: flat a single border, else a dialog frame with a client edge.
    static void AddStyles(TCreateParams& params, bool flat);

    void SetEditor(TqmInplaceDropDownEdit* value) { editor_ = value; }
    TqmInplaceDropDownEdit* GetEditor() const { return editor_; }
    // The list's messages that are the popup's; true when handled.
    bool Dispatch(TCustomListBox& list, TMessage& message);

private:
    static void MoveSelection(TCustomListBox& list, WORD key);
    static void SelectAt(TCustomListBox& list, const TPoint& point);

    TqmInplaceDropDownEdit* editor_ = nullptr;
    // A press on an item: the selection follows the pointer until the release.
    bool tracking_ = false;
};
