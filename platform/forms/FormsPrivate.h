// Private to platform/forms: the handlers and lists that forms and the application share.
#pragma once

#include "platform/forms/Forms.h"

#include <functional>
#include <vector>

namespace FormsState {
// The menu bar handler registered by the menus.
TMenuBarHandler& menuBarHandler();
// Runs the component shortcut handlers whose owner passes the test, in registration order.
bool ComponentShortCut(TShortCut shortCut, const std::function<bool(TComponent*)>& applies);
// Forms freed by Release, once the message that asked is done.
std::vector<TCustomForm*>& releasedForms();
} // namespace FormsState
