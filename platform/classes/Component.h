// TPersistent and TComponent: assignment between objects, and the ownership tree in which
// an owner frees its components and every component told of another's removal forgets it.
#pragma once

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Object.h"
#include "platform/rtl/Sets.h"

#include <functional>
#include <string>
#include <vector>

class TBasicAction;
class TFiler;
class TComponent;
class TReader;
class TWriter;

using TNotifyEvent = std::function<void(TObject* sender)>;

enum TOperation { opInsert, opRemove };

enum TAlignment { taLeftJustify, taRightJustify, taCenter };
class TEnumInfo;
const TEnumInfo& EnumInfoOf(TAlignment);

// Where exceptions raised inside event handling of non-visual components go (the application
// sets it to its HandleException); while unset, the exception goes on to the caller.
extern std::function<void(TObject* sender)> ApplicationHandleException;

enum TComponentStateFlag {
    csLoading,
    csReading,
    csWriting,
    csDestroying,
    csDesigning,
    csAncestor,
    csUpdating,
    csFixups,
    csFreeNotification,
    csInline,
    csDesignInstance
};
using TComponentState = TSet<TComponentStateFlag>;

class TPersistent : public TObject {
    TL_CLASS(TPersistent, TObject)
    // Copies source into this object; raises EConvertError when neither side knows the other.
    virtual void Assign(TPersistent* source);
    virtual std::string GetNamePath() const;
    // The object this one belongs to (a component's owner, an item's collection), or nullptr.
    virtual TPersistent* GetOwner() const { return nullptr; }

protected:
    virtual void AssignTo(TPersistent* destination);
    // Declares the properties streamed by hand (list properties of stored layouts).
    virtual void DefineProperties(TFiler* filer) {}

private:
    [[noreturn]] void AssignError(TPersistent* source);
    friend class TFiler;
};

class TComponent : public TPersistent {
    TL_CLASS(TComponent, TPersistent)
    explicit TComponent(TComponent* owner);
    ~TComponent() override;
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    TComponent* GetOwner() const override { return owner_; }
    int GetComponentCount() const { return static_cast<int>(components_.size()); }
    TComponent* GetComponents(int index) const;
    int GetComponentIndex() const;
    void SetComponentIndex(int index);

    const std::string& GetName() const { return name_; }
    virtual void SetName(const std::string& name);
    int GetTag() const { return tag_; }
    void SetTag(int tag) { tag_ = tag; }
    const TComponentState& GetComponentState() const { return state_; }

    // Finds an owned component by name, ignoring case; nullptr when there is none.
    TComponent* FindComponent(const std::string& name) const;
    void InsertComponent(TComponent* component);
    void RemoveComponent(TComponent* component);
    void DestroyComponents();
    // Marks this component and its owned components as being destroyed.
    void Destroying();

    // Asks to be told (Notification opRemove) when component is destroyed.
    void FreeNotification(TComponent* component);
    void RemoveFreeNotification(TComponent* component);

    // Calls proc for each child that a stored layout of root would write.
    virtual void GetChildren(const std::function<void(TComponent*)>& proc, TComponent* root);
    // Puts child, one GetChildren lists, at position order among the children.
    virtual void SetChildOrder(TComponent* child, int order) {}
    // A component stored inside another one (a grid's column inside its grid): the one it
    // belongs to, which the reader's parent gives it while a stored layout is read.
    virtual TComponent* GetParentComponent() const { return nullptr; }
    virtual bool HasParent() const { return false; }
    virtual void SetParentComponent(TComponent* parent) {}

    // Bracket for building from a stored layout: csLoading is set in between, and
    // EndLoading calls Loaded on this component and on every owned component.
    void BeginLoading();
    void EndLoading();

    // Read and write this component's properties through the filer (TReader::ReadComponent,
    // TWriter::WriteComponent). A component that dropped or renamed a property overrides
    // ReadState to set the reader's OnError before reading.
    virtual void ReadState(TReader* reader);
    virtual void WriteState(TWriter* writer);

    std::string GetNamePath() const override { return name_; }

    // A targeted action offered to this component (the focused control and the active form are
    // offered what no handler took): when the action handles this component as its target, it
    // runs (or updates) on it and the answer is true. Descendants offer it further on.
    virtual bool ExecuteAction(TBasicAction* action);
    virtual bool UpdateAction(TBasicAction* action);

protected:
    virtual void Loaded();
    virtual void Notification(TComponent* component, TOperation operation);
    virtual void ValidateRename(TComponent* component, const std::string& currentName,
                                const std::string& newName);
    void SetComponentStateFlag(TComponentStateFlag flag, bool on);
    void BeforeDestruction() override { Destroying(); }

private:
    friend class TReader;
    void Insert(TComponent* component);
    void Remove(TComponent* component);
    void RemoveNotification(TComponent* component);

    TComponent* owner_ = nullptr;
    std::vector<TComponent*> components_;
    std::vector<TComponent*> freeNotifies_;
    std::string name_;
    int tag_ = 0;
    TComponentState state_;
};
