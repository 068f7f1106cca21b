// The component ownership tree. An owner frees its components; a component that is
// removed tells its owner and everyone that asked for free notification.
#include "platform/classes/Component.h"

#include "platform/classes/ActionTarget.h"
#include "platform/classes/BasicAction.h"
#include "platform/classes/Filer.h"
#include "platform/classes/Properties.h"
#include "platform/rtl/Strings.h"

#include <algorithm>

// Maintains the tree of owned components and tells components when one they refer to goes away. A
// constructor given an owner joins its list; the destructor marks the subtree, notifies watchers,
// frees the owned components and last leaves the owner. Notification carries inserts and removals
// down the tree, while FreeNotification covers components with different owners. Assignment, name
// paths, loading state and action targets are handled here too.
std::function<void(TObject* sender)> ApplicationHandleException;

const TEnumInfo& EnumInfoOf(TAlignment) {
    static const TEnumInfo info("TAlignment", {"taLeftJustify", "taRightJustify", "taCenter"});
    return info;
}

namespace {

const TPublished<TComponent> componentProperties{
    {"Name", &TComponent::GetName, &TComponent::SetName},
    {"Tag", &TComponent::GetTag, &TComponent::SetTag},
};

} // namespace

void TPersistent::Assign(TPersistent* source) {
    // The source gets to copy itself through AssignTo; when neither side overrides its half, the
    // destination raises the error naming both classes.
    if (source) {
        source->AssignTo(this);
        return;
    }
    AssignError(nullptr);
}

void TPersistent::AssignTo(TPersistent* destination) { destination->AssignError(this); }

void TPersistent::AssignError(TPersistent* source) {
    const std::string sourceName = source ? source->ClassName() : "nil";
    throw EConvertError("Cannot assign a " + sourceName + " to a " + ClassName());
}

std::string TPersistent::GetNamePath() const {
    TPersistent* owner = GetOwner();
    const std::string ownerPath = owner ? owner->GetNamePath() : std::string();
    return ownerPath.empty() ? ClassName() : ownerPath + "." + ClassName();
}

TComponent::TComponent(TComponent* owner) {
    // Only the TComponent part exists yet, so opInsert handlers must not rely on the descendant's
    // members; the name is still empty and cannot clash.
    if (owner) owner->InsertComponent(this);
}

TComponent::~TComponent() {
    Destroying();
    // Tell everyone that watches this component, then let go of what it watches.
    while (!freeNotifies_.empty()) {
        // Popped before the calls, since Notification erases from freeNotifies_ as well; the loop
        // tests the list afresh each time instead of holding an iterator.
        TComponent* watcher = freeNotifies_.back();
        freeNotifies_.pop_back();
        if (watcher != owner_) watcher->RemoveNotification(this);
        watcher->Notification(this, opRemove);
    }
    DestroyComponents();
    if (owner_) owner_->RemoveComponent(this);
}

TComponent* TComponent::GetComponents(int index) const {
    if (index < 0 || index >= GetComponentCount())
        throw EListError("List index out of bounds (" + std::to_string(index) + ")");
    return components_[static_cast<std::size_t>(index)];
}

int TComponent::GetComponentIndex() const {
    if (!owner_) return -1;
    const auto& siblings = owner_->components_;
    return static_cast<int>(std::find(siblings.begin(), siblings.end(), this) - siblings.begin());
}

void TComponent::SetComponentIndex(int index) {
    if (!owner_) return;
    auto& siblings = owner_->components_;
    const int count = static_cast<int>(siblings.size());
    // With three siblings, -1 becomes 0 and 9 becomes 2. The index is the final place, counted
    // with this component already taken out.
    index = std::clamp(index, 0, count - 1);
    siblings.erase(siblings.begin() + GetComponentIndex());
    siblings.insert(siblings.begin() + index, this);
}

void TComponent::SetName(const std::string& name) {
    if (name == name_) return;
    if (!name.empty() && !IsValidIdent(name))
        throw EComponentError("'" + name + "' is not a valid component name");
    if (owner_)
        owner_->ValidateRename(this, name_, name);
    else
        ValidateRename(nullptr, name_, name);
    name_ = name;
}

void TComponent::ValidateRename(TComponent* component, const std::string& currentName,
                                const std::string& newName) {
    // A change of case alone passes, as from Edit1 to EDIT1, and empty names may repeat.
    if (!component || newName.empty() || SameText(currentName, newName)) return;
    TComponent* existing = FindComponent(newName);
    if (existing && existing != component)
        throw EComponentError("A component named " + newName + " already exists");
}

TComponent* TComponent::FindComponent(const std::string& name) const {
    if (name.empty()) return nullptr;
    for (TComponent* component : components_)
        if (SameText(component->name_, name)) return component;
    return nullptr;
}

void TComponent::InsertComponent(TComponent* component) {
    // The empty current name makes the clash test run on the component's own name, and a clash
    // raises before either side is linked.
    ValidateRename(component, std::string(), component->name_);
    Insert(component);
    Notification(component, opInsert);
}

void TComponent::RemoveComponent(TComponent* component) {
    // Sent before the unlinking, so the component being removed is still in components_ and
    // receives the notice itself.
    Notification(component, opRemove);
    Remove(component);
}

void TComponent::Insert(TComponent* component) {
    components_.push_back(component);
    component->owner_ = this;
}

void TComponent::Remove(TComponent* component) {
    std::erase(components_, component);
    component->owner_ = nullptr;
}

void TComponent::DestroyComponents() {
    while (!components_.empty()) {
        TComponent* component = components_.back();
        // Siblings that asked for free notification are not in its list (FreeNotification leaves
        // them to the owner), so they hear of it here; the others go without a notification.
        if (component->state_.Contains(csFreeNotification))
            RemoveComponent(component);
        else
            Remove(component);
        // owner_ is null by now, so the destructor does not come back through RemoveComponent.
        component->Free();
    }
}

void TComponent::Destroying() {
    // The owned components' destructors call this again; the flag spares them a second walk of
    // their subtrees.
    if (state_.Contains(csDestroying)) return;
    state_ += csDestroying;
    for (TComponent* component : components_) component->Destroying();
}

void TComponent::FreeNotification(TComponent* component) {
    if (!component || component == this) return;
    // Two components without an owner both have a null owner_, so the first test keeps them from
    // passing as siblings. Entries go into both lists, so whichever is destroyed first finds the
    // other.
    if (owner_ == nullptr || component->owner_ != owner_) {
        if (std::find(freeNotifies_.begin(), freeNotifies_.end(), component) == freeNotifies_.end())
            freeNotifies_.push_back(component);
        if (std::find(component->freeNotifies_.begin(), component->freeNotifies_.end(), this) ==
            component->freeNotifies_.end())
            component->freeNotifies_.push_back(this);
    }
    state_ += csFreeNotification;
}

void TComponent::RemoveFreeNotification(TComponent* component) {
    RemoveNotification(component);
    component->RemoveNotification(this);
}

void TComponent::RemoveNotification(TComponent* component) { std::erase(freeNotifies_, component); }

void TComponent::Notification(TComponent* component, TOperation operation) {
    // An override should call this version, which drops the watch entries on both sides and passes
    // the notice on to the owned components.
    if (operation == opRemove && component) RemoveFreeNotification(component);
    // The copy keeps the loop valid when a handler adds to or removes from components_.
    for (TComponent* owned : std::vector<TComponent*>(components_)) owned->Notification(component, operation);
}

void TComponent::GetChildren(const std::function<void(TComponent*)>&, TComponent*) {}

void TComponent::BeginLoading() {
    state_ += csLoading;
    for (TComponent* component : components_) component->BeginLoading();
}

void TComponent::EndLoading() {
    // Owned components finish first, so Loaded here runs after theirs.
    for (TComponent* component : components_) component->EndLoading();
    state_ -= csLoading;
    Loaded();
}

void TComponent::Loaded() {}

void TComponent::ReadState(TReader* reader) { reader->ReadProperties(this); }

void TComponent::WriteState(TWriter* writer) { writer->WriteProperties(this); }

bool TComponent::ExecuteAction(TBasicAction* action) {
    // The component offers itself as the target. The result is false, and nothing runs, unless the
    // action's HandlesTarget accepts it; TBasicAction's own version refuses every target.
    return ExecuteActionOn(action, this);
}

bool TComponent::UpdateAction(TBasicAction* action) {
    return UpdateActionOn(action, this);
}

void TComponent::SetComponentStateFlag(TComponentStateFlag flag, bool on) {
    if (on)
        state_ += flag;
    else
        state_ -= flag;
}
