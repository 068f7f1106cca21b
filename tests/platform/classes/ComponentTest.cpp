/*
 * Checks ownership, removal notices, naming and loading of components with subclasses that record
 * what they are told. An owner frees its components, and others hear of a removal either as its
 * owner or sibling or because they asked through FreeNotification. Loading is bracketed by
 * BeginLoading and EndLoading, with properties set by path in between. Some observers die during
 * the operation under test, so they report into variables that outlive them.
 */
#include "platform/classes/Component.h"

#include "platform/classes/Properties.h"

#include <gtest/gtest.h>

namespace {

// Records what it is told of other components' removal.
class TWatcher : public TComponent {
    TL_CLASS(TWatcher, TComponent)
    using TComponent::TComponent;
    std::vector<std::string> removed;

protected:
    // The name is read inside the notice, while the departing component can still give it; keeping
    // the pointer instead would leave it dangling.
    void Notification(TComponent* component, TOperation operation) override {
        TComponent::Notification(component, operation);
        if (operation == opRemove) removed.push_back(component->GetName());
    }
};

} // namespace

TEST(Component, OwnerFreesItsComponentsAndIsToldOfEachRemoval) {
    auto* owner = new TWatcher(nullptr);
    auto* first = new TComponent(owner);
    first->SetName("First");
    auto* second = new TWatcher(owner);
    second->SetName("Second");
    EXPECT_EQ(owner->GetComponentCount(), 2);
    EXPECT_EQ(owner->FindComponent("SECOND"), second);
    EXPECT_EQ(second->GetComponentIndex(), 1);

    // Freeing one component tells both its owner and the sibling that remains, though neither
    // asked for notice.
    first->Free();
    EXPECT_EQ(owner->GetComponentCount(), 1);
    EXPECT_EQ(owner->removed, std::vector<std::string>{"First"});
    EXPECT_EQ(second->removed, std::vector<std::string>{"First"});
    owner->Free();
}

TEST(Component, FreeNotificationReachesAComponentOfAnotherOwner) {
    std::unique_ptr<TWatcher, TObjectFree> watcher(new TWatcher(nullptr));
    auto* watched = new TComponent(nullptr);
    watched->SetName("Watched");
    // The two share no owner, so this request is the only link that brings the notice to the
    // watcher.
    watched->FreeNotification(watcher.get());
    watched->Free();
    EXPECT_EQ(watcher->removed, std::vector<std::string>{"Watched"});
}

TEST(Component, OwnerFreeingAWatchedComponentTellsItsWatchingSiblings) {
    std::vector<std::string> heard;
    struct TEarWitness : TWatcher {
        using TWatcher::TWatcher;
        std::vector<std::string>* heard = nullptr;
        // The witness is gone once the owner's Free returns, so its destructor copies the list
        // out. The heard pointer must be set before that, and its target must outlive the owner.
        ~TEarWitness() override { *heard = removed; }
    };
    auto* owner = new TComponent(nullptr);
    auto* watcher = new TEarWitness(owner);
    watcher->heard = &heard;
    // Freed between the watched component and the watcher, but absent from the expected list:
    // while the owner is freeing its components, a sibling that did not ask is not told.
    auto* unwatched = new TComponent(owner);
    unwatched->SetName("Unwatched");
    auto* watched = new TComponent(owner);
    watched->SetName("Watched");
    watched->FreeNotification(watcher);
    owner->Free(); // newest first: the watched one goes before its watcher
    EXPECT_EQ(heard, std::vector<std::string>{"Watched"});
}

TEST(Component, NamesMustBeIdentifiersAndUniqueAmongSiblings) {
    std::unique_ptr<TComponent, TObjectFree> owner(new TComponent(nullptr));
    auto* first = new TComponent(owner.get());
    first->SetName("qryRoster");
    auto* second = new TComponent(owner.get());
    // Names are compared without regard to case, so QRYROSTER clashes with qryRoster. "2nd" fails
    // because it starts with a digit. A refused name leaves the old one, here empty, in place.
    EXPECT_THROW(second->SetName("QRYROSTER"), EComponentError);
    EXPECT_THROW(second->SetName("2nd"), EComponentError);
    EXPECT_TRUE(second->GetName().empty());
    second->SetName("qrySlot");
    EXPECT_EQ(second->GetName(), "qrySlot");
}

TEST(Component, DestroyingIsSetBeforeAnyDestructorRuns) {
    struct TProbe : TComponent {
        using TComponent::TComponent;
        bool* sawDestroying = nullptr;
        // The body of the most derived destructor runs first, so the flag seen here was set before
        // destruction of the object began.
        ~TProbe() override { *sawDestroying = GetComponentState().Contains(csDestroying); }
    };
    bool sawDestroying = false;
    auto* owner = new TComponent(nullptr);
    auto* probe = new TProbe(owner);
    probe->sawDestroying = &sawDestroying;
    owner->Free();
    EXPECT_TRUE(sawDestroying);
}

TEST(Component, ClassIdentity) {
    TWatcher watcher(nullptr);
    EXPECT_EQ(watcher.ClassName(), "TWatcher");
    // InheritsFrom works in one direction: the descendant inherits from TComponent, not the
    // reverse.
    EXPECT_TRUE(watcher.InheritsFrom(TComponent::StaticClass()));
    EXPECT_FALSE(TComponent::StaticClass()->InheritsFrom(TWatcher::StaticClass()));
}

namespace {

// Records the property values it sees when Loaded runs.
class TLayoutProbe : public TComponent {
    TL_CLASS(TLayoutProbe, TComponent)
    using TComponent::TComponent;
    std::vector<std::string>* log = nullptr;

protected:
    // The inherited Loaded runs first and ends the loading state; otherwise the line would end in
    // "while loading". The log pointer must be set before loading ends.
    void Loaded() override {
        TComponent::Loaded();
        log->push_back(GetName() + " loaded with tag " + std::to_string(GetTag()) +
                       (GetComponentState().Contains(csLoading) ? " while loading" : ""));
    }
};

} // namespace

TEST(Component, StoredLayoutSetsPropertiesBeforeLoadedRunsOwnedFirst) {
    std::vector<std::string> log;
    std::unique_ptr<TLayoutProbe, TObjectFree> form(new TLayoutProbe(nullptr));
    form->log = &log;
    form->SetName("MRosterEdit");
    form->BeginLoading();
    auto* panel = new TLayoutProbe(form.get());
    panel->log = &log;
    panel->BeginLoading();
    SetPropText(form.get(), "Tag", "1");
    // The name has to be set before the path pnlLeft.Tag can find the panel.
    panel->SetName("pnlLeft");
    SetPropText(form.get(), "pnlLeft.Tag", "2");
    EXPECT_TRUE(panel->GetComponentState().Contains(csLoading));
    // Ends loading for the form and for the panel it owns, though the panel had its own
    // BeginLoading. The panel reports first, and both tags are already in place.
    form->EndLoading();
    EXPECT_EQ(log, (std::vector<std::string>{"pnlLeft loaded with tag 2", "MRosterEdit loaded with tag 1"}));
    EXPECT_EQ(panel->GetNamePath(), "pnlLeft");
}
