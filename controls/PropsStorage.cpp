// Published properties as stored texts. Storing propagates the store's errors; loading discards
// every failure of a single property, so a damaged store never changes a property to a value
// that did not convert (a bad integer leaves it as it was, like a bad float or enumeration).
#include "controls/PropsStorage.h"

#include "controls/QmUtils.h"
#include "platform/classes/Collection.h"
#include "platform/classes/Component.h"
#include "platform/classes/StringList.h"
#include "platform/forms/Forms.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Locale.h"
#include "platform/rtl/Strings.h"

#include <map>

// Turns the published properties of an object into named texts and back, going through the read,
// write and erase handlers and so knowing nothing of the store behind them. A listed run first
// brings the item list up to date, then sets the target and name prefix for each item and stores
// or loads that one property. Simple kinds become a single text; a class property recurses through
// a nested storage that shares the handlers but has its own target, prefix and section. Storing
// and loading must build the same names, so the delimiter and every prefix rule belong to the
// stored format: changing one leaves existing values unread.
std::string StoredNameDelimiter = "_";

namespace {

// The brackets count as delimiters too, so "[fsBold,fsItalic]" splits into just its two names and
// "[]" into none.
const TCharSet setDelimiters{' ', ',', '[', ']'};
// Kinds whose empty text is a real value. A cleared string has to be written, or the old text in
// the store would come back at the next load.
const TTypeKinds keepEmptyKinds{tkString, tkLString, tkWString, tkWChar};
const TTypeKinds readAlwaysKinds{tkString, tkLString, tkWString, tkClass, tkWChar};

// Orders names without regard to case, so "grid1" and "Grid1" are one key, in line with the
// SameText comparisons used elsewhere here.
struct CaseInsensitiveLess {
    bool operator()(const std::string& left, const std::string& right) const {
        return CompareText(left, right) < 0;
    }
};

// The digits each type can hold. A single 0.1 widened to double is 0.100000001490116; limited to 7
// digits it is written as 0.1 again.
int SignificantDigits(TFloatType type) {
    switch (type) {
    case ftSingle:
        return 7;
    case ftDouble:
        return 15;
    default:
        return 18; // extended, comp and currency; the formatter's limit
    }
}

std::string FloatText(double value, TFloatType type) {
    const std::string text = FloatToStrF(value, ffGeneral, SignificantDigits(type), 0);
    // The store holds a point whatever the locale, so a value written as 1,5 under one setting is
    // stored as 1.5 and can be read under another. SetPropertyText makes the opposite replacement.
    return ReplaceAllText(text, std::string(1, DecimalSeparator), ".");
}

std::string ComponentReferenceText(TComponent* component, TComponent* storageOwner) {
    if (!component) return "(null)";
    TComponent* owner = component->GetOwner();
    // A component of the storage's own owner is stored by its bare name; one owned elsewhere gets
    // its owner's name and a dot in front, which LoadClassProperty uses to choose where to search.
    if (!owner || owner == storageOwner) return component->GetName();
    std::string ownerName = owner->GetName();
    if (ownerName.empty()) {
        ownerName = owner->ClassName();
        if (!ownerName.empty() && (ownerName[0] == 'T' || ownerName[0] == 't')) ownerName.erase(0, 1);
    }
    return ownerName + "." + component->GetName();
}

// Ends an update bracket on every path out.
class TCollectionUpdate {
public:
    explicit TCollectionUpdate(TCollection* collection) : collection_(collection) {
        collection_->BeginUpdate();
    }
    ~TCollectionUpdate() { collection_->EndUpdate(); }
    // A copy would call EndUpdate a second time for a single BeginUpdate.
    TCollectionUpdate(const TCollectionUpdate&) = delete;
    TCollectionUpdate& operator=(const TCollectionUpdate&) = delete;

private:
    TCollection* collection_;
};

} // namespace

// ---------------------------------------------------------------------------------------------
// TPropInfoList

TPropInfoList::TPropInfoList(TObject* object, const TTypeKinds& filter) {
    // A null object leaves the list empty. The class property methods rely on this: they pass a
    // null object on to a nested storage, which then finds nothing to do.
    if (object) list_ = GetPropList(object->ClassType(), filter);
}

const TPropInfo* TPropInfoList::Find(const std::string& name) const {
    // A linear search, ignoring case, over the object's own property names; a path such as
    // "Font.Size" is not followed.
    for (const TPropInfo* info : list_)
        if (SameText(info->Name(), name)) return info;
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// TPropsStorage

std::string TPropsStorage::ReadValue(const std::string& section, const std::string& item,
                                     const std::string& defaultValue) {
    return ReadHandler ? ReadHandler(section, item, defaultValue) : std::string();
}

void TPropsStorage::WriteValue(const std::string& section, const std::string& item,
                               const std::string& value) {
    if (WriteHandler) WriteHandler(section, item, value);
}

void TPropsStorage::EraseValues(const std::string& section) {
    if (EraseHandler) EraseHandler(section);
}

std::string TPropsStorage::ValueName(const std::string& propertyName) {
    return prefix_ + propertyName;
}

std::unique_ptr<TPropsStorage> TPropsStorage::CreateNested() {
    return std::make_unique<TPropsStorage>();
}

std::unique_ptr<TPropsStorage> TPropsStorage::Nested(TObject* target, const std::string& prefix,
                                                     const std::string& section) {
    std::unique_ptr<TPropsStorage> nested = CreateNested();
    nested->target_ = target;
    // Component references inside the nested object are written and looked up relative to the same
    // owner as those of the outer one.
    nested->owner_ = owner_;
    nested->prefix_ = prefix;
    nested->section_ = section;
    // The nested storage works on the same store through copies of the handlers, so they must be
    // set before the run starts; setting them on the outer storage later does not reach it.
    nested->ReadHandler = ReadHandler;
    nested->WriteHandler = WriteHandler;
    nested->EraseHandler = EraseHandler;
    return nested;
}

void TPropsStorage::StoreObjectProperties() {
    const TPropInfoList list(target_, tkProperties);
    for (int i = 0; i < list.GetCount(); ++i)
        StoreProperty(list.GetItems(i));
}

void TPropsStorage::LoadObjectProperties() {
    const TPropInfoList list(target_, tkProperties);
    for (int i = 0; i < list.GetCount(); ++i)
        LoadProperty(list.GetItems(i));
}

std::string TPropsStorage::PropertyText(const TPropInfo* info) {
    switch (info->Kind()) {
    case tkInteger:
    case tkInt64:
        return IntToStr(info->GetOrd(target_));
    case tkChar:
    case tkWChar:
        return std::string(1, static_cast<char>(info->GetOrd(target_)));
    case tkEnumeration:
        return info->Enum()->Name(static_cast<int>(info->GetOrd(target_)));
    case tkFloat:
        return FloatText(info->GetFloat(target_), info->FloatType());
    case tkString:
    case tkLString:
    case tkWString:
        return info->GetStr(target_);
    case tkSet: {
        const std::int64_t mask = info->GetOrd(target_);
        std::string text;
        // A set is kept as a 32-bit mask, one bit for each member's ordinal: members 0 and 2 give
        // mask 5 and are written as their two names. The shift is done in 64 bits so that member
        // 31 does not reach the sign bit.
        for (int member = 0; member < 32 && member < info->Enum()->Count(); ++member)
            if (mask & (std::int64_t(1) << member)) {
                if (!text.empty()) text += ',';
                text += info->Enum()->Name(member);
            }
        return "[" + text + "]";
    }
    case tkVariant:
        return VarToStr(info->GetVariant(target_));
    case tkClass:
        if (info->PropClass() && info->PropClass()->InheritsFrom(TComponent::StaticClass()))
            return ComponentReferenceText(static_cast<TComponent*>(info->GetObject(target_)), owner_);
        return {};
    default:
        return {};
    }
}

void TPropsStorage::SetPropertyText(const TPropInfo* info, const std::string& text) {
    switch (info->Kind()) {
    case tkInteger: {
        int value = 0;
        // A text that does not convert sets nothing, and the property keeps its present value; the
        // other number cases and the enumeration work the same way.
        if (TryStrToInt(text, value)) info->SetOrd(target_, value);
        break;
    }
    case tkInt64: {
        std::int64_t value = 0;
        if (TryStrToInt64(text, value)) info->SetOrd(target_, value);
        break;
    }
    case tkChar:
    case tkWChar:
        // Without the unsigned cast a character above 127 could turn into a negative ordinal: byte
        // 0xE9 has to arrive as 233, not -23.
        if (!text.empty()) info->SetOrd(target_, static_cast<unsigned char>(text[0]));
        break;
    case tkEnumeration: {
        const int value = info->Enum()->Value(text);
        if (value >= 0) info->SetOrd(target_, value);
        break;
    }
    case tkFloat: {
        double value = 0;
        if (TryStrToFloat(ReplaceAllText(text, ".", std::string(1, DecimalSeparator)), value))
            info->SetFloat(target_, value);
        break;
    }
    case tkString:
    case tkLString:
    case tkWString:
        info->SetStr(target_, text);
        break;
    case tkSet: {
        // The mask is built from nothing, so the stored names replace the present set and are not
        // added to it. A name the enumeration does not know adds no bit.
        std::int64_t mask = 0;
        const int words = CountWords(text, setDelimiters);
        for (int i = 1; i <= words; ++i) {
            const int member = info->Enum()->Value(GetWordAt(i, text, setDelimiters));
            if (member >= 0 && member < 32) mask |= std::int64_t(1) << member;
        }
        info->SetOrd(target_, mask);
        break;
    }
    case tkVariant:
        info->SetVariant(target_, Variant(text));
        break;
    default:
        break;
    }
}

std::string TPropsStorage::StoreClassProperty(const TPropInfo* info) {
    // A component is stored as a reference by name, never by its content. Recursing into it would
    // write the properties of an object that is stored in its own right, if at all.
    if (info->PropClass() && info->PropClass()->InheritsFrom(TComponent::StaticClass()))
        return PropertyText(info);
    TObject* object = info->GetObject(target_);
    if (auto* strings = dynamic_cast<TStrings*>(object)) {
        const std::string listSection = section_ + "." + ValueName(info->Name());
        // Erased first because a shorter list would leave old entries behind: going from five
        // lines to three, Item3 and Item4 would otherwise remain.
        EraseValues(listSection);
        if (strings->GetCount() > 0) {
            WriteValue(listSection, "Count", IntToStr(strings->GetCount()));
            for (int i = 0; i < strings->GetCount(); ++i)
                WriteValue(listSection, Format("Item%d", {i}), strings->GetStrings(i));
        }
    } else if (auto* collection = dynamic_cast<TCollection*>(object)) {
        const std::string itemsSection = section_ + "." + prefix_ + info->Name();
        EraseValues(itemsSection);
        // The count goes into the outer section and the items into their own. For Grid.Columns in
        // section Main, the count is Main's value "Grid_Columns.Count", and the first item's Width
        // is "Item0_Width" in section "Main.Grid_Columns".
        WriteValue(section_, prefix_ + info->Name() + ".Count", IntToStr(collection->GetCount()));
        for (int i = 0; i < collection->GetCount(); ++i)
            Nested(collection->GetItems(i), Format("Item%d", {i}) + StoredNameDelimiter, itemsSection)
                ->StoreObjectProperties();
    }
    // Runs for lists and collections as well, to store their own published properties. The prefix
    // gets no delimiter here, so Label1.Font.Size is named "Label1_FontSize".
    Nested(object, prefix_ + info->Name(), section_)->StoreObjectProperties();
    // The values are already written under their nested names; the empty text makes StoreProperty
    // write none for the class property itself.
    return {};
}

void TPropsStorage::LoadClassProperty(const TPropInfo* info, const std::string& text) {
    if (info->PropClass() && info->PropClass()->InheritsFrom(TComponent::StaticClass())) {
        // An empty text means that no reference is known and leaves the property alone; only
        // "(null)" clears it.
        if (text.empty()) return;
        if (SameText(text, "(null)")) {
            info->SetObject(target_, nullptr);
            return;
        }
        TComponent* owner = owner_;
        std::string name = text;
        if (const std::size_t dot = text.find('.'); dot != std::string::npos) {
            // For "Data.Query1" the search moves from the storage's owner to the form or data
            // module named Data. When none has that name, the reference stays as it was.
            owner = FindFormOrDataModule(text.substr(0, dot));
            name = text.substr(dot + 1);
        }
        if (owner) info->SetObject(target_, owner->FindComponent(name));
        return;
    }
    TObject* object = info->GetObject(target_);
    if (auto* strings = dynamic_cast<TStrings*>(object)) {
        const std::string listSection = section_ + "." + ValueName(info->Name());
        // A missing or unreadable count becomes 0, and the present lines are kept.
        const int count = StrToIntDef(ReadValue(listSection, "Count", "0"), 0);
        if (count > 0) {
            // The lines are gathered in a separate list and assigned at the end, so a read that
            // throws halfway leaves the property's list untouched.
            TStringList lines;
            for (int i = 0; i < count; ++i)
                lines.Add(ReadValue(listSection, Format("Item%d", {i}), ""));
            strings->Assign(&lines);
        }
    } else if (auto* collection = dynamic_cast<TCollection*>(object)) {
        const std::string itemsSection = section_ + "." + prefix_ + info->Name();
        // Stays in force until the items' properties are loaded too, so that the whole rebuild
        // counts as one update.
        const TCollectionUpdate update(collection);
        const int current = collection->GetCount();
        const int count =
            StrToIntDef(ReadValue(section_, prefix_ + info->Name() + ".Count", IntToStr(current)), current);
        // With an equal count the present items are kept and only their stored properties
        // overwritten. With a different one, say 3 stored against 5 present, all are removed and 3
        // new ones made, so whatever is not stored starts from a new item's defaults.
        if (count != current) {
            collection->Clear();
            for (int i = 0; i < count; ++i)
                collection->Add();
        }
        for (int i = 0; i < collection->GetCount(); ++i)
            Nested(collection->GetItems(i), Format("Item%d", {i}) + StoredNameDelimiter, itemsSection)
                ->LoadObjectProperties();
    }
    Nested(object, prefix_ + info->Name(), section_)->LoadObjectProperties();
}

void TPropsStorage::StoreProperty(const TPropInfo* info) {
    if (!info) return;
    // For a class property this call already writes the nested values; the text it returns is
    // empty unless the property is a component reference.
    const std::string text = info->Kind() == tkClass ? StoreClassProperty(info) : PropertyText(info);
    if (text.empty() && !keepEmptyKinds.Contains(info->Kind())) return;
    WriteValue(section_, ValueName(info->Name()), Trim(text));
}

void TPropsStorage::LoadProperty(const TPropInfo* info) {
    if (!info) return;
    // Guards one property at a time, so a failure does not keep the following ones from loading.
    // Nested objects come through here again for each of their own properties.
    try {
        // The present value serves as the default for the read, so a value the store does not have
        // is set back to what it already was.
        const std::string defaultText = PropertyText(info);
        std::string text;
        if (!defaultText.empty() || readAlwaysKinds.Contains(info->Kind()))
            text = Trim(ReadValue(section_, ValueName(info->Name()), defaultText));
        if (info->Kind() == tkClass)
            LoadClassProperty(info, text);
        else
            SetPropertyText(info, text);
    } catch (...) {
        // The property keeps what it had.
    }
}

void TPropsStorage::ProcessListed(TComponent* owner, TStrings* storedList, TDirection direction) {
    std::map<std::string, std::unique_ptr<TPropInfoList>, CaseInsensitiveLess> infoLists;
    try {
        // Works on the caller's own list: items without an attached component are deleted, and
        // names are renewed from the components. The components must therefore be attached to the
        // items before a store or load.
        ResolveStoredList(owner, storedList, false);
        for (int i = 0; i < storedList->GetCount(); ++i)
            if (auto* component = static_cast<TComponent*>(storedList->GetObjects(i)))
                if (!infoLists.count(component->GetName()))
                    infoLists[component->GetName()] =
                        std::make_unique<TPropInfoList>(component, tkProperties);
    } catch (...) {
        return;
    }
    struct OwnerScope {
        TPropsStorage* storage;
        // Clears the owner on every way out, also when a write throws while storing, so the
        // storage does not hold a pointer to an owner that may be gone by the next run.
        ~OwnerScope() { storage->owner_ = nullptr; }
    } scope{this};
    owner_ = owner;
    for (int i = 0; i < storedList->GetCount(); ++i) {
        std::string componentName, propertyName;
        if (!SplitStoredItem(storedList->GetStrings(i), componentName, propertyName)) continue;
        target_ = storedList->GetObjects(i);
        prefix_ = componentName;
        auto found = infoLists.find(componentName);
        if (found == infoLists.end()) continue;
        prefix_ = componentName + StoredNameDelimiter;
        const TPropInfo* info = found->second->Find(propertyName);
        if (!info) continue;
        if (direction == dirStore)
            StoreProperty(info);
        else
            LoadProperty(info);
    }
}

void TPropsStorage::StoreListedProperties(TComponent* owner, TStrings* storedList) {
    ProcessListed(owner, storedList, dirStore);
}

void TPropsStorage::LoadListedProperties(TComponent* owner, TStrings* storedList) {
    ProcessListed(owner, storedList, dirLoad);
}

// ---------------------------------------------------------------------------------------------
// Item lists

std::string JoinStoredItem(const std::string& component, const std::string& property) {
    if (component.empty() || property.empty()) return {};
    return component + "." + property;
}

bool SplitStoredItem(const std::string& item, std::string& component, std::string& property) {
    // Splits at the first dot: "Edit1.Font.Size" gives "Edit1" and "Font.Size". Without a dot the
    // two outputs are not touched; after a false result they may be half filled and should not be
    // used.
    const std::size_t dot = item.find('.');
    if (dot == std::string::npos) return false;
    component = Trim(item.substr(0, dot));
    property = Trim(item.substr(dot + 1));
    return !component.empty() && !property.empty();
}

std::string RenameStoredItem(const std::string& item, const std::string& newComponent) {
    std::string component, property;
    // "Edit1.Text" renamed to Edit2 gives "Edit2.Text"; a malformed item or an empty new name
    // gives an empty text.
    if (!SplitStoredItem(item, component, property)) return {};
    return JoinStoredItem(newComponent, property);
}

void ResolveStoredList(TComponent* owner, TStrings* list, bool fromOwner) {
    // Runs from the end, because Delete moves later items down and a forward loop would skip the
    // one after each deletion.
    for (int i = list->GetCount() - 1; i >= 0; --i) {
        std::string componentName, propertyName;
        if (!SplitStoredItem(list->GetStrings(i), componentName, propertyName)) {
            list->Delete(i);
            continue;
        }
        if (fromOwner) {
            // Here the name decides and the component is attached to it; with a null owner nothing
            // is found and the list ends up empty.
            TComponent* component = owner ? owner->FindComponent(componentName) : nullptr;
            if (!component) {
                list->Delete(i);
                continue;
            }
            list->SetObjects(i, component);
        } else {
            // Here the attached object decides, so an item follows a component renamed since. The
            // cast is unchecked: the list's objects must be components or null.
            auto* component = static_cast<TComponent*>(list->GetObjects(i));
            if (!component) {
                list->Delete(i);
                continue;
            }
            list->SetStrings(i, JoinStoredItem(component->GetName(), propertyName));
        }
    }
}

TComponent* FindFormOrDataModule(const std::string& name) {
    if (!Screen) return nullptr;
    // Forms are searched before data modules, so a form wins when both bear the same name.
    for (int i = 0; i < Screen->GetFormCount(); ++i)
        if (SameText(Screen->GetForms(i)->GetName(), name)) return Screen->GetForms(i);
    for (int i = 0; i < Screen->GetDataModuleCount(); ++i)
        if (SameText(Screen->GetDataModules(i)->GetName(), name)) return Screen->GetDataModules(i);
    return nullptr;
}
