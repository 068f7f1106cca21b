// A targeted action offered to an object: what TComponent answers for itself, and a data link for
// its data source (BasicAction.h).
#pragma once

class TBasicAction;
class TObject;

// Executes (updates) action on target when it handles target; false when it does not, or for no target.
bool ExecuteActionOn(TBasicAction* action, TObject* target);
bool UpdateActionOn(TBasicAction* action, TObject* target);
