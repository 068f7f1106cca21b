// Actions and action lists. A property change of an action reaches every client through its
// link; execution and updates pass the list's handler and the application's before the action's
// own, so a list or the program can take over any action; what none of them takes goes to the
// focused control and the active form as targets. Every live list is known here so that the idle
// loop can update them all.
#include "platform/stdctrls/ActnList.h"

#include "platform/graphics/ImgList.h"

#include <algorithm>

namespace {

// Holds the state of commands and carries it to the controls and menu items that show them. A
// setter of a shown property in TCustomAction stores a changed value and then calls the matching
// hook of the links, while TActionLink::ActionChanged copies the whole state at once. Membership
// is kept on both sides, in the list's actions_ and the action's actionList_, and AddAction and
// RemoveAction change the two together. Running an action starts with its Update, so the enabled
// state that decides is a fresh one. The first list constructed installs the idle hook, through
// which DoActionIdle walks the live lists.
const TPublished<TCustomAction> actionProperties{
    {"Caption", &TCustomAction::GetCaption, &TCustomAction::SetCaption},
    {"Category", &TCustomAction::GetCategory, &TCustomAction::SetCategory},
    {"Checked", &TCustomAction::GetChecked, &TCustomAction::SetChecked},
    {"Enabled", &TCustomAction::GetEnabled, &TCustomAction::SetEnabled},
    {"Visible", &TCustomAction::GetVisible, &TCustomAction::SetVisible},
    {"Hint", &TCustomAction::GetHint, &TCustomAction::SetHint},
    {"ImageIndex", &TCustomAction::GetImageIndex, &TCustomAction::SetImageIndex},
    {"ShortCut", &TCustomAction::GetShortCut, &TCustomAction::SetShortCut},
    {"HelpContext", &TCustomAction::GetHelpContext, &TCustomAction::SetHelpContext},
    {"GroupIndex", &TCustomAction::GetGroupIndex, &TCustomAction::SetGroupIndex},
    {"DisableIfNoHandler", &TCustomAction::GetDisableIfNoHandler, &TCustomAction::SetDisableIfNoHandler},
};

// Never destroyed: a list freed by a static object at the program's end still leaves it.
std::vector<TCustomActionList*>& liveLists() {
    // Built on the first call, so a list constructed by a static initialiser elsewhere finds the
    // vector ready whatever the order of initialisation.
    static auto& instance = *new std::vector<TCustomActionList*>;
    return instance;
}

// The loop updates the actions at idle through the hook it keeps for them.
void InstallIdleUpdate() {
    // One hook serves all lists, since DoActionIdle walks liveLists() itself; later lists leave
    // the handler as it is.
    static bool installed = false;
    if (installed) return;
    installed = true;
    SetActionIdleHandler(DoActionIdle);
}

// What nobody handled goes to its targets: the control with the focus, then the active form.
bool OfferToTargets(TBasicAction* action, bool (TComponent::*offer)(TBasicAction*)) {
    // Without a Screen there is nobody to ask, and the action counts as not handled.
    if (!Screen) return false;
    TWinControl* control = Screen->GetActiveControl();
    // The offer pointer names a virtual method of TComponent, so the call still lands in the
    // override of the control's actual class.
    if (control && (control->*offer)(action)) return true;
    TCustomForm* form = Screen->GetActiveForm();
    return form && (form->*offer)(action);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Links

void TActionLink::ActionChanged() {
    auto* action = dynamic_cast<TCustomAction*>(GetAction());
    // A plain TBasicAction has none of these properties, so the client is left as it is.
    if (!action) return;
    SetCaption(action->GetCaption());
    SetChecked(action->GetChecked());
    SetEnabled(action->GetEnabled());
    SetHint(action->GetHint());
    SetImageIndex(action->GetImageIndex());
    SetShortCut(action->GetShortCut());
    SetVisible(action->GetVisible());
}

TControlActionClient::TControlActionClient(TControl* control,
                                           std::function<void(TControlActionLink&)> configure)
    : control_(control), configure_(std::move(configure)) {}

void TControlActionClient::SetAction(TBasicAction* value) {
    if (!value) {
        // Dropping the link is what detaches the control; GetAction gives nullptr from then on.
        link_.reset();
        return;
    }
    if (!link_) {
        // The link outlives a change from one action to another, so configure_ runs once per link.
        // It must run before the link gets its action, so that the sinks are in place when state
        // arrives.
        link_ = std::make_unique<TControlActionLink>(control_);
        if (configure_) configure_(*link_);
    }
    link_->SetAction(value);
    // The control has to pass the resulting notification on to Removed, as
    // TSpeedButton::Notification does.
    value->FreeNotification(control_);
}

void TControlActionClient::Removed(TComponent* component) {
    if (link_ && component == link_->GetAction()) link_.reset();
}

bool TControlActionClient::Execute() {
    // The result says whether there was an action, not whether it ran: whatever link_->Execute()
    // gives, the caller gets true and skips its own click.
    if (!link_ || !link_->GetAction()) return false;
    link_->Execute();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Actions

TContainedAction::TContainedAction(TComponent* owner) : TBasicAction(owner) {}

TContainedAction::~TContainedAction() {
    // Leaving the list here keeps actions_ free of dead pointers, and the loop in
    // ~TCustomActionList depends on it to end.
    SetActionList(nullptr);
}

void TContainedAction::SetActionList(TCustomActionList* value) {
    if (value == actionList_) return;
    // RemoveAction clears actionList_ and AddAction sets it again, so each list's OnChange sees
    // both sides in agreement. The action goes to the end of the new list.
    if (actionList_) actionList_->RemoveAction(this);
    if (value) value->AddAction(this);
}

int TContainedAction::GetIndex() const {
    if (!actionList_) return -1;
    const auto& actions = actionList_->actions_;
    return static_cast<int>(std::find(actions.begin(), actions.end(), this) - actions.begin());
}

bool TContainedAction::Execute() {
    if (actionList_ && actionList_->ExecuteAction(this)) return true;
    if (Application && Application->OnActionExecute) {
        // Starts false, so a handler that leaves it alone lets the action travel on to the next
        // stage.
        bool handled = false;
        Application->OnActionExecute(this, handled);
        if (handled) return true;
    }
    // The targets are asked only when the action's own Execute gave false.
    return TBasicAction::Execute() || OfferToTargets(this, &TComponent::ExecuteAction);
}

bool TContainedAction::Update() {
    if (actionList_ && actionList_->UpdateAction(this)) return true;
    if (Application && Application->OnActionUpdate) {
        bool handled = false;
        Application->OnActionUpdate(this, handled);
        if (handled) return true;
    }
    return TBasicAction::Update() || OfferToTargets(this, &TComponent::UpdateAction);
}

TCustomAction::TCustomAction(TComponent* owner) : TContainedAction(owner) {}

void TCustomAction::ForEachLink(const std::function<void(TActionLink&)>& fn) {
    ForEachClient([&](TBasicActionLink& link) {
        // Clients attached through another kind of link have no property hooks and are passed
        // over.
        if (auto* actionLink = dynamic_cast<TActionLink*>(&link)) fn(*actionLink);
    });
}

void TCustomAction::SetCaption(const std::string& value) {
    // The comparison also ends feedback: the value is stored before the links are told, so a
    // client that writes the same caption back stops here. The setters below work the same way.
    if (value == caption_) return;
    caption_ = value;
    ForEachLink([&](TActionLink& link) { link.SetCaption(value); });
}

void TCustomAction::SetChecked(bool value) {
    if (value == checked_) return;
    checked_ = value;
    ForEachLink([&](TActionLink& link) { link.SetChecked(value); });
    // With A checked and B set to true in group 1, B is stored and shown first, then A gets
    // SetChecked(false). That call has a false value and so never comes back into this block.
    // Unchecking B later leaves the group with nothing checked.
    if (value && groupIndex_ > 0 && GetActionList()) {
        for (int i = 0; i < GetActionList()->GetActionCount(); ++i)
            if (auto* other = dynamic_cast<TCustomAction*>(GetActionList()->GetActions(i));
                other && other != this && other->groupIndex_ == groupIndex_)
                other->SetChecked(false);
    }
}

void TCustomAction::SetEnabled(bool value) {
    if (value == enabled_) return;
    enabled_ = value;
    ForEachLink([&](TActionLink& link) { link.SetEnabled(value); });
}

void TCustomAction::SetVisible(bool value) {
    if (value == visible_) return;
    visible_ = value;
    ForEachLink([&](TActionLink& link) { link.SetVisible(value); });
}

void TCustomAction::SetHint(const std::string& value) {
    if (value == hint_) return;
    hint_ = value;
    ForEachLink([&](TActionLink& link) { link.SetHint(value); });
}

void TCustomAction::SetImageIndex(int value) {
    if (value == imageIndex_) return;
    imageIndex_ = value;
    ForEachLink([&](TActionLink& link) { link.SetImageIndex(value); });
}

void TCustomAction::SetShortCut(TShortCut value) {
    if (value == shortCut_) return;
    shortCut_ = value;
    ForEachLink([&](TActionLink& link) { link.SetShortCut(value); });
}

bool TCustomAction::Execute() {
    // An OnUpdate handler may change enabled_ here, so the test below must come after it. A
    // disabled action returns false before the list's or the application's execute handlers hear
    // of it.
    Update();
    return enabled_ && TContainedAction::Execute();
}

bool TCustomAction::Update() {
    // True from any stage skips the disabling below, so an action without OnExecute stays enabled
    // while a handler or target takes its update.
    if (TContainedAction::Update()) return true;
    // Nothing would run: show it. An enabling decision is left to the program.
    if (disableIfNoHandler_ && !OnExecute) SetEnabled(false);
    return false;
}

// ---------------------------------------------------------------------------------------------
// Action lists

TCustomActionList::TCustomActionList(TComponent* owner) : TComponent(owner) {
    liveLists().push_back(this);
    InstallIdleUpdate();
    // Shortcuts of the list work while a control of the owning form has the focus; a list of a
    // control works on the control's form, one of a data module on every form.
    if (auto* form = dynamic_cast<TCustomForm*>(owner)) {
        form_ = form;
        formComponent_ = owner;
        // The handler captures this, so the id is kept for the destructor to take it out again.
        shortCutHandler_ =
            form->AddShortCutHandler([this](TShortCut shortCut) { return IsShortCut(shortCut); });
    } else if (dynamic_cast<TControl*>(owner) || dynamic_cast<TDataModule*>(owner)) {
        // An id of 0 means nothing was registered here, which is also the case for an owner of any
        // other kind.
        componentShortCutHandler_ =
            AddComponentShortCutHandler(owner, [this](TShortCut shortCut) { return IsShortCut(shortCut); });
    }
}

TCustomActionList::~TCustomActionList() {
    // Leaves the live lists first, so DoActionIdle no longer finds this list.
    std::erase(liveLists(), this);
    // While the form itself goes, its handler list is already gone.
    if (form_ && !formComponent_->GetComponentState().Contains(csDestroying))
        form_->RemoveShortCutHandler(shortCutHandler_);
    if (componentShortCutHandler_) RemoveComponentShortCutHandler(componentShortCutHandler_);
    // Each Free runs ~TContainedAction, which takes the action out of actions_; hence a loop on
    // the last element rather than an iterator, which the erase would invalidate.
    while (!actions_.empty())
        actions_.back()->Free();
}

TContainedAction* TCustomActionList::GetActions(int index) const {
    if (index < 0 || index >= GetActionCount())
        throw EListError("List index out of bounds (" + std::to_string(index) + ")");
    return actions_[static_cast<std::size_t>(index)];
}

void TCustomActionList::SetImages(TCustomImageList* value) {
    if (value == images_) return;
    // The images are shared, not owned: the request to hear of their end moves from the old list
    // to the new one, and Notification clears the pointer.
    if (images_) images_->RemoveFreeNotification(this);
    images_ = value;
    if (images_) images_->FreeNotification(this);
}

void TCustomActionList::Notification(TComponent* component, TOperation operation) {
    TComponent::Notification(component, operation);
    if (operation == opRemove && component == images_) images_ = nullptr;
}

void TCustomActionList::AddAction(TContainedAction* action) {
    // Both sides are set before OnChange, so the handler sees the action as a full member.
    actions_.push_back(action);
    action->actionList_ = this;
    if (OnChange) OnChange(this);
}

void TCustomActionList::RemoveAction(TContainedAction* action) {
    std::erase(actions_, action);
    action->actionList_ = nullptr;
    if (OnChange && !GetComponentState().Contains(csDestroying)) OnChange(this);
}

bool TCustomActionList::ExecuteAction(TBasicAction* action) {
    bool handled = false;
    if (OnExecute) OnExecute(action, handled);
    return handled;
}

bool TCustomActionList::UpdateAction(TBasicAction* action) {
    bool handled = false;
    if (OnUpdate) OnUpdate(action, handled);
    return handled;
}

bool TCustomActionList::IsShortCut(TShortCut shortCut) {
    // 0 is the value of an action without a shortcut, so without this test it would match the
    // first such action.
    if (shortCut == 0) return false;
    // Works on a copy because Execute may add or remove actions. The first match decides even when
    // disabled: its false is returned and a later action with the same shortcut is not tried.
    for (TContainedAction* action : std::vector<TContainedAction*>(actions_))
        if (auto* custom = dynamic_cast<TCustomAction*>(action); custom && custom->GetShortCut() == shortCut)
            return custom->Execute();
    return false;
}

void TCustomActionList::UpdateActions() {
    // A handler may free actions further on in the copy. The search compares pointers without
    // following them, so a freed action is skipped; one added meanwhile waits for the next round.
    for (TContainedAction* action : std::vector<TContainedAction*>(actions_))
        if (std::find(actions_.begin(), actions_.end(), action) != actions_.end()) action->Update();
}

void DoActionIdle() {
    // The same guard one level up, for lists created or freed by an update handler.
    for (TCustomActionList* list : std::vector<TCustomActionList*>(liveLists()))
        if (std::find(liveLists().begin(), liveLists().end(), list) != liveLists().end())
            list->UpdateActions();
}
