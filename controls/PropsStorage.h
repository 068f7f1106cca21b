// Properties of objects (the published ones) as text values and back, by the kind of each
// property, handed to callbacks that read, write and erase values by section and name. Form
// storage uses it for the properties its StoredProps list names ("pnlLeft.Width" is stored as
// pnlLeft_Width). Loading never raises: a value that does not convert leaves the property.
#pragma once

#include "platform/classes/Properties.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TComponent;
class TStrings;

// The published properties of one object, of the kinds asked for.
class TPropInfoList : public TObject {
    TL_CLASS(TPropInfoList, TObject)
    TPropInfoList(TObject* object, const TTypeKinds& filter);

    int GetCount() const { return static_cast<int>(list_.size()); }
    const TPropInfo* GetItems(int index) const { return list_.at(static_cast<std::size_t>(index)); }
    // By name, ignoring case; nullptr when there is none.
    const TPropInfo* Find(const std::string& name) const;

private:
    std::vector<const TPropInfo*> list_;
};

using TReadStrEvent = std::function<std::string(const std::string& section, const std::string& item,
                                                const std::string& defaultValue)>;
using TWriteStrEvent =
    std::function<void(const std::string& section, const std::string& item, const std::string& value)>;
using TEraseSectEvent = std::function<void(const std::string& section)>;

class TPropsStorage : public TObject {
    TL_CLASS(TPropsStorage, TObject)
    TPropsStorage() = default;

    TObject* GetTarget() const { return target_; }
    void SetTarget(TObject* value) { target_ = value; }
    TComponent* GetOwner() const { return owner_; }
    void SetOwner(TComponent* value) { owner_ = value; }
    const std::string& GetPrefix() const { return prefix_; }
    void SetPrefix(const std::string& value) { prefix_ = value; }
    const std::string& GetSection() const { return section_; }
    void SetSection(const std::string& value) { section_ = value; }

    TReadStrEvent ReadHandler;
    TWriteStrEvent WriteHandler;
    TEraseSectEvent EraseHandler;

    // The properties the list names ("component.property"), of the owner's components.
    void StoreListedProperties(TComponent* owner, TStrings* storedList);
    void LoadListedProperties(TComponent* owner, TStrings* storedList);
    // One property of Target; nullptr does nothing.
    void StoreProperty(const TPropInfo* info);
    void LoadProperty(const TPropInfo* info);
    // Every published property of Target.
    void StoreObjectProperties();
    void LoadObjectProperties();

protected:
    virtual std::string ReadValue(const std::string& section, const std::string& item,
                                  const std::string& defaultValue);
    virtual void WriteValue(const std::string& section, const std::string& item, const std::string& value);
    virtual void EraseValues(const std::string& section);
    virtual std::string ValueName(const std::string& propertyName);
    virtual std::unique_ptr<TPropsStorage> CreateNested();

private:
    enum TDirection { dirStore, dirLoad };
    void ProcessListed(TComponent* owner, TStrings* storedList, TDirection direction);
    std::string PropertyText(const TPropInfo* info);
    void SetPropertyText(const TPropInfo* info, const std::string& text);
    std::string StoreClassProperty(const TPropInfo* info);
    void LoadClassProperty(const TPropInfo* info, const std::string& text);
    std::unique_ptr<TPropsStorage> Nested(TObject* target, const std::string& prefix,
                                          const std::string& section);

    TObject* target_ = nullptr;
    TComponent* owner_ = nullptr;
    std::string prefix_;
    std::string section_;
};

// The delimiter between a component's name and its property's in a value name.
extern std::string StoredNameDelimiter;

// "component.property"; empty when either part is empty.
std::string JoinStoredItem(const std::string& component, const std::string& property);
// Split at the first full stop, both parts trimmed; true only when both are non-empty.
bool SplitStoredItem(const std::string& item, std::string& component, std::string& property);
// The item with its component part replaced; empty when it does not parse.
std::string RenameStoredItem(const std::string& item, const std::string& newComponent);
// From the last item to the first: fromOwner attaches the owner's component of each item's name
// to the item; otherwise each item carrying a component is rewritten with that component's
// current name. Items that do not parse or have no component are deleted.
void ResolveStoredList(TComponent* owner, TStrings* list, bool fromOwner);
// The open form, else data module, of that name (ignoring case), or nullptr.
TComponent* FindFormOrDataModule(const std::string& name);
