// The basic action and its link: a command that runs through OnExecute and updates through
// OnUpdate, and the tie between the action and each of its clients. An action may also aim at a
// target component: a component offered the action (ExecuteAction, UpdateAction) asks it whether
// it handles that component and lets it run there. Lists, captions and shortcuts: ActnList.h.
#pragma once

#include "platform/classes/Component.h"

#include <functional>
#include <vector>

class TBasicAction;

// The tie between one client (menu item, control) and its action.
class TBasicActionLink : public TObject {
    TL_CLASS(TBasicActionLink, TObject)
    TBasicActionLink() = default;
    ~TBasicActionLink() override;
    TBasicActionLink(const TBasicActionLink&) = delete;
    TBasicActionLink& operator=(const TBasicActionLink&) = delete;

    TBasicAction* GetAction() const { return action_; }
    void SetAction(TBasicAction* value);
    // Runs the action (false when there is none or it did not run).
    virtual bool Execute();
    virtual bool Update();

protected:
    // The action was assigned (or changed as a whole): take over its properties.
    virtual void ActionChanged() {}

private:
    friend class TBasicAction;
    TBasicAction* action_ = nullptr;
};

class TBasicAction : public TComponent {
    TL_CLASS(TBasicAction, TComponent)
    explicit TBasicAction(TComponent* owner);
    ~TBasicAction() override;

    // Runs OnExecute; true when it ran.
    virtual bool Execute();
    // Runs OnUpdate; true when a handler was there.
    virtual bool Update();
    int GetClientCount() const { return static_cast<int>(clients_.size()); }

    // Targeted actions: whether the action works on target, and running or updating it there.
    // A plain action aims at nothing.
    virtual bool HandlesTarget(TObject* target) { return false; }
    virtual void ExecuteTarget(TObject* target) {}
    virtual void UpdateTarget(TObject* target) {}

    TNotifyEvent OnExecute;
    TNotifyEvent OnUpdate;

protected:
    // Calls fn for every client link; a client may drop its link while being told.
    void ForEachClient(const std::function<void(TBasicActionLink&)>& fn);
    virtual void Change();

private:
    friend class TBasicActionLink;
    std::vector<TBasicActionLink*> clients_;
};
