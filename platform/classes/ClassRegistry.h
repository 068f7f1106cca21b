// The class registry: classes registered by name so that they can be found (FindClass, GetClass)
// and, for components, created with an owner through TComponentClass, the stand-in for a
// virtual constructor called through a class reference.
#pragma once

#include "platform/classes/Component.h"

#include <string>
#include <string_view>
#include <type_traits>

TL_EXCEPTION(EClassNotFound, EFilerError);

using TPersistentClass = TClass;

// A reference to a component class that can make instances of that class with an owner.
class TComponentClass {
public:
    using TCreate = TComponent* (*)(TComponent* owner);

    TComponentClass() = default;
    template <typename T>
    requires std::is_base_of_v<TComponent, T>
    static TComponentClass Of() {
        return TComponentClass(T::StaticClass(),
                               [](TComponent* owner) -> TComponent* { return new T(owner); });
    }

    TClass ClassType() const { return meta_; }
    std::string ClassName() const { return meta_ ? meta_->Name : std::string(); }
    bool InheritsFrom(TClass ancestor) const { return meta_ && meta_->InheritsFrom(ancestor); }
    // A new instance owned by owner (which may be nullptr); raises EComponentError for a nil class.
    TComponent* Create(TComponent* owner) const;

    explicit operator bool() const { return meta_ != nullptr; }
    friend bool operator==(const TComponentClass& left, const TComponentClass& right) {
        return left.meta_ == right.meta_;
    }

private:
    TComponentClass(TClass meta, TCreate create) : meta_(meta), create_(create) {}

    TClass meta_ = nullptr;
    TCreate create_ = nullptr;
};

// Registers a class by its name. Registering the same class again does nothing; another class
// of the same name raises EFilerError.
void RegisterClass(TClass persistentClass);
void RegisterClass(TComponentClass componentClass);
template <typename T> void RegisterClass() {
    if constexpr (std::is_base_of_v<TComponent, T>)
        RegisterClass(TComponentClass::Of<T>());
    else
        RegisterClass(T::StaticClass());
}
// Registers the classes in the order given.
template <typename... T> void RegisterClasses() {
    (RegisterClass<T>(), ...);
}
void UnRegisterClass(TClass persistentClass);

// The registered class of that name (ignoring case): GetClass gives nullptr when there is none,
// FindClass raises EClassNotFound.
TClass GetClass(std::string_view className);
TClass FindClass(std::string_view className);
// The registered component class of that name, or an empty class reference when the class is
// not registered or is not a component class.
TComponentClass GetComponentClass(std::string_view className);
