// What the application's edit dialogs share: controls placed by their designed bounds, and the form
// storage every dialog points at the main window's key with its fixed height and minimum width.
#pragma once

#include "platform/forms/Forms.h"

#include <string>
#include <vector>

class TFormStorage;
class TLabel;

// A control of the dialog: named, owned by owner, on parent at its designed bounds.
template <typename T>
T* PlaceControl(TComponent* owner, TWinControl* parent, const char* name, int left, int top, int width,
                int height) {
    auto* control = new T(owner);
    control->SetName(name);
    control->SetParent(parent);
    control->SetBounds(left, top, width, height);
    return control;
}

// A label whose accelerator focuses control.
TLabel* PlaceLabel(TComponent* owner, TWinControl* parent, const char* name, const std::string& caption,
                   int left, int top, TWinControl* control);

// The dialog's form storage "fms" under the main window's key, section = the form's name, restored and
// switched on; the form keeps its designed height and does not get narrower than designed.
TFormStorage* MakeDialogStorage(TForm* form, const std::vector<std::string>& storedProps = {});
