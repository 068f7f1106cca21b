// The class registry. Names are unique ignoring case, as identifiers are; a class keeps its
// constructor beside it so that a component can be made from its name alone.
#include "platform/classes/ClassRegistry.h"

#include "platform/rtl/Strings.h"

#include <algorithm>
#include <vector>

namespace {

struct Registration {
    TClass meta;
    TComponentClass componentClass; // empty for a class that is not a component class
};

std::vector<Registration>& ClassRegistry() {
    static std::vector<Registration> registry;
    return registry;
}

const Registration* Lookup(std::string_view className) {
    for (const Registration& entry : ClassRegistry())
        if (SameText(entry.meta->Name, className)) return &entry;
    return nullptr;
}

void Register(TClass meta, TComponentClass componentClass) {
    if (const Registration* existing = Lookup(meta->Name)) {
        if (existing->meta == meta) return;
        throw EFilerError(std::string("A class named ") + meta->Name + " already exists");
    }
    ClassRegistry().push_back({meta, componentClass});
}

} // namespace

TComponent* TComponentClass::Create(TComponent* owner) const {
    if (!create_) throw EComponentError("Cannot create an instance of a nil component class");
    return create_(owner);
}

void RegisterClass(TClass persistentClass) {
    Register(persistentClass, TComponentClass());
}

void RegisterClass(TComponentClass componentClass) {
    Register(componentClass.ClassType(), componentClass);
}

void UnRegisterClass(TClass persistentClass) {
    std::erase_if(ClassRegistry(),
                  [persistentClass](const Registration& entry) { return entry.meta == persistentClass; });
}

TClass GetClass(std::string_view className) {
    const Registration* entry = Lookup(className);
    return entry ? entry->meta : nullptr;
}

TClass FindClass(std::string_view className) {
    if (TClass found = GetClass(className)) return found;
    throw EClassNotFound("Class " + std::string(className) + " not found");
}

TComponentClass GetComponentClass(std::string_view className) {
    const Registration* entry = Lookup(className);
    return entry ? entry->componentClass : TComponentClass();
}
