// Actions: commands with a caption, hint, shortcut, check state and enabling, kept in action
// lists and shared by menu items, buttons and tool buttons through action links. An action's
// OnUpdate runs at idle (DoActionIdle); its shortcut is dispatched through the form that owns
// the list, first match wins.
#pragma once

#include "platform/classes/BasicAction.h"
#include "platform/forms/Controls.h"
#include "platform/forms/Forms.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TCustomActionList;
class TCustomImageList;

// The link of a menu item or control: the action calls the Set... hooks when a property
// changes; a client class overrides the ones it shows.
class TActionLink : public TBasicActionLink {
    TL_CLASS(TActionLink, TBasicActionLink)
    TActionLink() = default;
    virtual void SetCaption(const std::string&) {}
    virtual void SetChecked(bool) {}
    virtual void SetEnabled(bool) {}
    virtual void SetHint(const std::string&) {}
    virtual void SetImageIndex(int) {}
    virtual void SetShortCut(TShortCut) {}
    virtual void SetVisible(bool) {}

protected:
    void ActionChanged() override;
};

// The link of a control: caption, enabled, hint and visible; Checked goes to CheckedSink when
// the control shows a check state (check boxes, tool and speed buttons).
class TControlActionLink : public TActionLink {
    TL_CLASS(TControlActionLink, TActionLink)
    explicit TControlActionLink(TControl* client) : client_(client) {}
    void SetCaption(const std::string& value) override { client_->SetCaption(value); }
    void SetEnabled(bool value) override { client_->SetEnabled(value); }
    void SetHint(const std::string& value) override { client_->SetHint(value); }
    void SetVisible(bool value) override { client_->SetVisible(value); }
    void SetChecked(bool value) override {
        if (CheckedSink) CheckedSink(value);
    }
    void SetImageIndex(int value) override {
        if (ImageIndexSink) ImageIndexSink(value);
    }
    std::function<void(bool)> CheckedSink;
    std::function<void(int)> ImageIndexSink;

private:
    TControl* client_;
};

// The action of a control (button, tool button, speed button): the link is made on first use,
// configure adds what the control shows beyond caption, enabled, hint and visible, and the
// control forgets the action when it goes (Removed, from the control's Notification).
class TControlActionClient {
public:
    TControlActionClient(TControl* control, std::function<void(TControlActionLink&)> configure = {});
    TBasicAction* GetAction() const { return link_ ? link_->GetAction() : nullptr; }
    void SetAction(TBasicAction* value);
    void Removed(TComponent* component);
    // Runs the action; false when there is none (the control's own click runs then).
    bool Execute();

private:
    TControl* control_;
    std::function<void(TControlActionLink&)> configure_;
    std::unique_ptr<TControlActionLink> link_;
};

// An action that belongs to an action list, with a category.
class TContainedAction : public TBasicAction {
    TL_CLASS(TContainedAction, TBasicAction)
    explicit TContainedAction(TComponent* owner);
    ~TContainedAction() override;

    TCustomActionList* GetActionList() const { return actionList_; }
    void SetActionList(TCustomActionList* value);
    const std::string& GetCategory() const { return category_; }
    void SetCategory(const std::string& value) { category_ = value; }
    int GetIndex() const;

    // The list's OnExecute, then Application->OnActionExecute, then OnExecute, then the targets:
    // the control with the focus and then the active form, each through its ExecuteAction.
    bool Execute() override;
    // The same road for updates: OnUpdate handlers, then the targets' UpdateAction.
    bool Update() override;

private:
    friend class TCustomActionList;
    TCustomActionList* actionList_ = nullptr;
    std::string category_;
};

class TCustomAction : public TContainedAction {
    TL_CLASS(TCustomAction, TContainedAction)
    explicit TCustomAction(TComponent* owner);

    const std::string& GetCaption() const { return caption_; }
    void SetCaption(const std::string& value);
    bool GetChecked() const { return checked_; }
    void SetChecked(bool value);
    bool GetEnabled() const { return enabled_; }
    void SetEnabled(bool value);
    bool GetVisible() const { return visible_; }
    void SetVisible(bool value);
    const std::string& GetHint() const { return hint_; }
    void SetHint(const std::string& value);
    int GetImageIndex() const { return imageIndex_; }
    void SetImageIndex(int value);
    TShortCut GetShortCut() const { return shortCut_; }
    void SetShortCut(TShortCut value);
    int GetHelpContext() const { return helpContext_; }
    void SetHelpContext(int value) { helpContext_ = value; }
    // Actions of a group (GroupIndex > 0) in the same list are checked one at a time.
    int GetGroupIndex() const { return groupIndex_; }
    void SetGroupIndex(int value) { groupIndex_ = value; }
    // Disabled at idle when no OnExecute handler is assigned.
    bool GetDisableIfNoHandler() const { return disableIfNoHandler_; }
    void SetDisableIfNoHandler(bool value) { disableIfNoHandler_ = value; }

    // Brings Enabled up to date first; a disabled action does not run.
    bool Execute() override;
    bool Update() override;

private:
    // Tells every link that a property changed, through fn.
    void ForEachLink(const std::function<void(TActionLink&)>& fn);

    std::string caption_;
    bool checked_ = false;
    bool enabled_ = true;
    bool visible_ = true;
    std::string hint_;
    int imageIndex_ = -1;
    TShortCut shortCut_ = 0;
    int helpContext_ = 0;
    int groupIndex_ = 0;
    bool disableIfNoHandler_ = true;
};

class TAction : public TCustomAction {
    TL_CLASS(TAction, TCustomAction)
    using TCustomAction::TCustomAction;
};

class TCustomActionList : public TComponent {
    TL_CLASS(TCustomActionList, TComponent)
    explicit TCustomActionList(TComponent* owner);
    ~TCustomActionList() override;

    int GetActionCount() const { return static_cast<int>(actions_.size()); }
    TContainedAction* GetActions(int index) const;
    TCustomImageList* GetImages() const { return images_; }
    void SetImages(TCustomImageList* value);

    // OnExecute / OnUpdate of the list; true when the handler handled the action.
    bool ExecuteAction(TBasicAction* action) override;
    bool UpdateAction(TBasicAction* action) override;
    // The first action with this shortcut runs when enabled; true when one ran.
    virtual bool IsShortCut(TShortCut shortCut);
    // Runs every action's update (what the idle loop does).
    void UpdateActions();

    TActionEvent OnExecute;
    TActionEvent OnUpdate;
    TNotifyEvent OnChange;

protected:
    void Notification(TComponent* component, TOperation operation) override;

private:
    friend class TContainedAction;
    void AddAction(TContainedAction* action);
    void RemoveAction(TContainedAction* action);

    std::vector<TContainedAction*> actions_;
    TCustomImageList* images_ = nullptr;
    TCustomForm* form_ = nullptr;
    TComponent* formComponent_ = nullptr;
    int shortCutHandler_ = 0;
    int componentShortCutHandler_ = 0; // owned by a control or a data module
};

class TActionList : public TCustomActionList {
    TL_CLASS(TActionList, TCustomActionList)
    using TCustomActionList::TCustomActionList;
};

// Updates every action of every action list, as the loop does when it becomes idle.
void DoActionIdle();
