// Actions at their simplest: the handlers, the client links that an action keeps in step, and
// the target hooks that ActnList's dispatch and every component's ExecuteAction rely on.
#include "platform/classes/BasicAction.h"

#include "platform/classes/ActionTarget.h"

#include <algorithm>

// Keeps actions and their client links pointing at each other, and runs an action's handlers or
// its targeted form. SetAction updates both sides, whichever side is destroyed first clears the
// other's pointer, and ExecuteActionOn and UpdateActionOn ask HandlesTarget before running
// anything.
TBasicActionLink::~TBasicActionLink() {
    SetAction(nullptr);
}

void TBasicActionLink::SetAction(TBasicAction* value) {
    if (value == action_) return;
    if (action_) std::erase(action_->clients_, this);
    action_ = value;
    if (action_) {
        action_->clients_.push_back(this);
        ActionChanged();
    }
}

bool TBasicActionLink::Execute() {
    return action_ && action_->Execute();
}

bool TBasicActionLink::Update() {
    return action_ && action_->Update();
}

TBasicAction::TBasicAction(TComponent* owner) : TComponent(owner) {}

TBasicAction::~TBasicAction() {
    // A link may outlive its action; with action_ cleared, its destructor has no freed client list
    // to touch.
    for (TBasicActionLink* link : clients_)
        link->action_ = nullptr;
    clients_.clear();
}

bool TBasicAction::Execute() {
    if (!OnExecute) return false;
    OnExecute(this);
    return true;
}

bool TBasicAction::Update() {
    if (!OnUpdate) return false;
    OnUpdate(this);
    return true;
}

void TBasicAction::ForEachClient(const std::function<void(TBasicActionLink&)>& fn) {
    // The loop runs over a copy because fn may change clients_, and looks each link up again so
    // that one dropped meanwhile, perhaps already freed, is skipped.
    for (TBasicActionLink* link : std::vector<TBasicActionLink*>(clients_))
        if (std::find(clients_.begin(), clients_.end(), link) != clients_.end()) fn(*link);
}

void TBasicAction::Change() {}

namespace {

bool RunOn(TBasicAction* action, TObject* target, void (TBasicAction::*run)(TObject*)) {
    if (!target || !action->HandlesTarget(target)) return false;
    (action->*run)(target);
    return true;
}

} // namespace

bool ExecuteActionOn(TBasicAction* action, TObject* target) {
    return RunOn(action, target, &TBasicAction::ExecuteTarget);
}

bool UpdateActionOn(TBasicAction* action, TObject* target) {
    return RunOn(action, target, &TBasicAction::UpdateTarget);
}
