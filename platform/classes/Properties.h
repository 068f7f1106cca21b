// Published properties: the properties of a class that stored layouts and form storage read
// and write by name, with their type kind, as typed values and as text, and reachable by path
// ("pnlLeft.Width", "Font.Color", "Bands[0].Width").
//
// A class declares them once, in the .cpp that defines its constructor:
//
//     const TPublished<TRoster> rosterProperties{
//         {"ZoomFactor", &TRoster::GetZoomFactor, &TRoster::SetZoomFactor},
//         {"Font", &TRoster::GetFont, &TRoster::SetFont},
//         {"Bands", &TRoster::GetBands},                     // read-only
//     };
//
// The kind follows from the getter's result type; a descendant sees its ancestors' properties.
// See docs/classes.md.
#pragma once

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Object.h"
#include "platform/rtl/Sets.h"
#include "platform/rtl/Variant.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

class TComponent;

TL_EXCEPTION(EPropertyError, Exception);
TL_EXCEPTION(EPropertyConvertError, Exception);

enum TTypeKind {
    tkUnknown,
    tkInteger,
    tkChar,
    tkEnumeration,
    tkFloat,
    tkString,
    tkSet,
    tkClass,
    tkMethod,
    tkWChar,
    tkLString,
    tkWString,
    tkVariant,
    tkArray,
    tkRecord,
    tkInterface,
    tkInt64,
    tkDynArray
};
using TTypeKinds = TSet<TTypeKind>;
// Every kind a stored property can have: all but the unknown and the method (event) kinds.
inline const TTypeKinds tkProperties = TTypeKinds::Range(tkInteger, tkDynArray) - tkMethod;
// The kinds whose values are strings.
inline const TTypeKinds tkStrings{tkString, tkLString, tkWString};

enum TFloatType { ftSingle, ftDouble, ftExtended, ftComp, ftCurr };

// The member names of an enumeration, by value from 0. Each published enumeration declares one
// next to itself, through an overload of EnumInfoOf that the property declarations find:
//
//     enum TAlignment { taLeftJustify, taRightJustify, taCenter };
//     const TEnumInfo& EnumInfoOf(TAlignment);  // defined in the .cpp as a function-local static
class TEnumInfo {
public:
    TEnumInfo(std::string typeName, std::initializer_list<const char*> names);

    const std::string& TypeName() const { return typeName_; }
    int Count() const { return static_cast<int>(names_.size()); }
    // The member's name; its decimal value when the enumeration has no such member.
    std::string Name(int value) const;
    // The value of the member with that name, ignoring case; -1 when there is none.
    int Value(std::string_view name) const;

private:
    std::string typeName_;
    std::vector<std::string> names_;
};

// Boolean properties are enumerations with the members False and True.
const TEnumInfo& BooleanInfo();

// The value of a property as it travels between the typed accessors: ordinals (integer, char,
// enumeration, set as a bit mask of its members, 64-bit integer), floats, strings, objects and
// variants.
using TPropValue = std::variant<std::int64_t, double, std::string, TObject*, Variant>;

// One published property of a class.
class TPropInfo {
public:
    using TGetter = std::function<TPropValue(TObject&)>;
    using TSetter = std::function<void(TObject&, const TPropValue&)>;

    const std::string& Name() const { return name_; }
    TTypeKind Kind() const { return kind_; }
    // The precision of a float property.
    TFloatType FloatType() const { return floatType_; }
    // The member names of an enumeration or set property; nullptr for the other kinds.
    const TEnumInfo* Enum() const { return enum_; }
    // The declared class of a class property; nullptr for the other kinds.
    TClass PropClass() const { return propClass_; }
    // The class that declares the property.
    TClass OwnerClass() const { return ownerClass_; }
    bool IsWritable() const { return static_cast<bool>(setter_); }
    // Whether a stored layout writes the property's value for instance (a property declared with
    // a stored test may leave out a value that comes from elsewhere).
    bool IsStored(TObject* instance) const { return !stored_ || stored_(*instance); }

    // Typed access. Each raises EPropertyError when the property's kind does not fit, and the
    // setters raise EPropertyError for a read-only property and EPropertyConvertError for a
    // value the property cannot take (out of range, a member it lacks, an object of another class).
    // Ordinal: integer, char, enumeration, set (bit mask of member values) and 64-bit integer.
    std::int64_t GetOrd(TObject* instance) const;
    void SetOrd(TObject* instance, std::int64_t value) const;
    double GetFloat(TObject* instance) const;
    void SetFloat(TObject* instance, double value) const;
    std::string GetStr(TObject* instance) const;
    void SetStr(TObject* instance, const std::string& value) const;
    TObject* GetObject(TObject* instance) const;
    void SetObject(TObject* instance, TObject* value) const;
    Variant GetVariant(TObject* instance) const;
    void SetVariant(TObject* instance, const Variant& value) const;

    // The value as text: decimal integers, the character itself, member names, "[a,b]" for sets,
    // floats in the shortest form that reads back exactly with "." as the decimal point, strings
    // as they are, a variant as VarToStr gives it (set from text as a string variant), and a
    // component reference by its name (qualified by its owner's name when it belongs to another
    // owner; empty for none). SetText parses before it sets: text it cannot take raises
    // EConvertError or EPropertyConvertError and leaves the property as it was.
    std::string GetText(TObject* instance) const;
    void SetText(TObject* instance, std::string_view text) const;

private:
    template <typename C> friend class TProperty;
    TPropInfo(std::string name, TTypeKind kind, TGetter getter, TSetter setter);

    TPropValue Get(TObject* instance) const;
    void Set(TObject* instance, const TPropValue& value) const;
    void CheckKind(TTypeKinds kinds) const;

    std::string name_;
    TTypeKind kind_;
    TFloatType floatType_ = ftDouble;
    const TEnumInfo* enum_ = nullptr;
    TClass propClass_ = nullptr;
    TClass ownerClass_ = nullptr;
    TGetter getter_;
    TSetter setter_;
    std::function<bool(TObject&)> stored_;
};

// The published properties of a class, its ancestors' first, in declaration order; a property
// that a descendant declares again keeps its ancestor's place. Only the kinds asked for.
std::vector<const TPropInfo*> GetPropList(TClass objectClass, const TTypeKinds& kinds = tkProperties);
// The published property of that name (ignoring case), or nullptr.
const TPropInfo* GetPropInfo(TClass objectClass, std::string_view name);
const TPropInfo* GetPropInfo(const TObject* instance, std::string_view name);
bool IsPublishedProp(const TObject* instance, std::string_view name);

// A property of one object, as a path resolves it.
struct TPropPath {
    TObject* Instance = nullptr;
    const TPropInfo* Info = nullptr;
    explicit operator bool() const { return Info != nullptr; }
};

// Resolves a path from root: every segment but the last names a class property of the object
// reached so far (an item of a collection property as "Bands[2]"), or else a component that
// the object owns; the last segment names a published property. FindPropPath gives an empty
// result when a segment is not found; ResolvePropPath raises EPropertyError naming it.
TPropPath FindPropPath(TObject* root, std::string_view path);
TPropPath ResolvePropPath(TObject* root, std::string_view path);
// The object that a path of class properties and owned components leads to from root ("hStmt",
// "pnlLeft.Font"), root itself for an empty path; nullptr when a segment is not found.
TObject* FindPathObject(TObject* root, std::string_view path);

// The text of the property at path, and setting it from text (see TPropInfo::GetText).
std::string GetPropText(TObject* root, std::string_view path);
void SetPropText(TObject* root, std::string_view path, std::string_view text);

// Finds a component by a name that is not owned by the component at hand (a form or data
// module by its name); component references qualified by an owner name resolve through it.
// The forms layer installs it; without it such references are not found.
using TFindGlobalComponent = std::function<TComponent*(std::string_view name)>;
void SetFindGlobalComponent(TFindGlobalComponent find);
TComponent* FindGlobalComponent(std::string_view name);

namespace PropertyDetail {

template <typename T> struct SetTraits : std::false_type {};
template <typename E, std::size_t Size> struct SetTraits<TSet<E, Size>> : std::true_type {
    using Element = E;
    static constexpr int Members = Size < 64 ? static_cast<int>(Size) : 64;
};

[[noreturn]] void RaiseOutOfRange(std::int64_t low, std::int64_t high);

inline std::int64_t CheckedOrdinal(std::int64_t value, std::int64_t low, std::int64_t high) {
    if (value < low || value > high) RaiseOutOfRange(low, high);
    return value;
}

// How a C++ type maps onto a property kind and onto TPropValue.
template <typename Value> struct Traits {
    static TTypeKind Kind() {
        if constexpr (std::is_same_v<Value, bool>)
            return tkEnumeration;
        else if constexpr (std::is_same_v<Value, char>)
            return tkChar;
        else if constexpr (std::is_enum_v<Value>)
            return tkEnumeration;
        else if constexpr (SetTraits<Value>::value)
            return tkSet;
        else if constexpr (std::is_integral_v<Value>)
            return sizeof(Value) <= 4 ? tkInteger : tkInt64;
        else if constexpr (std::is_floating_point_v<Value> || std::is_same_v<Value, Currency>)
            return tkFloat;
        else if constexpr (std::is_same_v<Value, Variant>)
            return tkVariant;
        else if constexpr (std::is_same_v<Value, std::string>)
            return tkLString;
        else if constexpr (std::is_pointer_v<Value>) {
            static_assert(std::is_base_of_v<TObject, std::remove_cv_t<std::remove_pointer_t<Value>>>,
                          "a class property holds an object of the TObject hierarchy");
            return tkClass;
        } else {
            static_assert(sizeof(Value) == 0, "this type cannot be a published property");
            return tkUnknown;
        }
    }

    static const TEnumInfo* Enum() {
        if constexpr (std::is_same_v<Value, bool>)
            return &BooleanInfo();
        else if constexpr (std::is_enum_v<Value>)
            return &EnumInfoOf(Value{});
        else if constexpr (SetTraits<Value>::value)
            return &EnumInfoOf(typename SetTraits<Value>::Element{});
        else
            return nullptr;
    }

    static TFloatType FloatType() {
        if constexpr (std::is_same_v<Value, float>)
            return ftSingle;
        else if constexpr (std::is_same_v<Value, long double>)
            return ftExtended;
        else if constexpr (std::is_same_v<Value, Currency>)
            return ftCurr;
        else
            return ftDouble;
    }

    static TClass PropClass() {
        if constexpr (std::is_pointer_v<Value>)
            return std::remove_cv_t<std::remove_pointer_t<Value>>::StaticClass();
        else
            return nullptr;
    }

    static TPropValue ToValue(const Value& value) {
        if constexpr (SetTraits<Value>::value) {
            std::int64_t mask = 0;
            for (int member = 0; member < SetTraits<Value>::Members; ++member)
                if (value.ContainsOrdinal(member))
                    mask |= std::int64_t(1) << member;
            return mask;
        } else if constexpr (std::is_enum_v<Value> || std::is_integral_v<Value>)
            return static_cast<std::int64_t>(value);
        else if constexpr (std::is_floating_point_v<Value>)
            return static_cast<double>(value);
        else if constexpr (std::is_same_v<Value, Currency>)
            return value.ToDouble();
        else if constexpr (std::is_pointer_v<Value>)
            return static_cast<TObject*>(const_cast<std::remove_cv_t<std::remove_pointer_t<Value>>*>(value));
        else
            return value;
    }

    // The value is of the property's category and, for objects, of its class: the public
    // accessors check both before they call a setter.
    static Value FromValue(const TPropValue& value) {
        if constexpr (SetTraits<Value>::value) {
            const std::int64_t mask = std::get<std::int64_t>(value);
            const int members =
                Enum()->Count() < SetTraits<Value>::Members ? Enum()->Count() : SetTraits<Value>::Members;
            if (mask < 0 || (members < 63 && mask >> members != 0))
                RaiseOutOfRange(0, (std::int64_t(1) << members) - 1);
            Value set;
            for (int member = 0; member < members; ++member)
                if (mask & (std::int64_t(1) << member))
                    set.Include(static_cast<typename SetTraits<Value>::Element>(member));
            return set;
        } else if constexpr (std::is_same_v<Value, bool>)
            return CheckedOrdinal(std::get<std::int64_t>(value), 0, 1) != 0;
        else if constexpr (std::is_enum_v<Value>)
            return static_cast<Value>(CheckedOrdinal(std::get<std::int64_t>(value), 0, Enum()->Count() - 1));
        else if constexpr (std::is_integral_v<Value>) {
            using Limits = std::numeric_limits<Value>;
            if constexpr (sizeof(Value) < 8 || std::is_signed_v<Value>)
                return static_cast<Value>(CheckedOrdinal(std::get<std::int64_t>(value),
                                                         static_cast<std::int64_t>(Limits::min()),
                                                         static_cast<std::int64_t>(Limits::max())));
            else
                return static_cast<Value>(std::get<std::int64_t>(value));
        } else if constexpr (std::is_floating_point_v<Value>)
            return static_cast<Value>(std::get<double>(value));
        else if constexpr (std::is_same_v<Value, Currency>)
            return Currency::FromDouble(std::get<double>(value));
        else if constexpr (std::is_pointer_v<Value>)
            return static_cast<Value>(std::get<TObject*>(value));
        else
            return std::get<Value>(value);
    }
};

void RegisterProperties(TClass objectClass, std::vector<TPropInfo> properties);

} // namespace PropertyDetail

// One property declaration of class C: a name, a getter and, unless the property is read-only,
// a setter, and optionally the test whether layouts store it. Getter, setter and test are member
// functions of C (or of an ancestor), or callables taking C& (and the value).
template <typename C> class TProperty {
public:
    template <typename Getter, typename Setter = std::nullptr_t, typename Stored = std::nullptr_t>
    TProperty(const char* name, Getter getter, Setter setter = nullptr, Stored stored = nullptr)
        : info_(name, tkUnknown, {}, {}) {
        if constexpr (!std::is_null_pointer_v<Stored>)
            info_.stored_ = [stored](TObject& object) {
                return static_cast<bool>(std::invoke(stored, static_cast<C&>(object)));
            };
        using Value = std::remove_cvref_t<std::invoke_result_t<Getter, C&>>;
        using Traits = PropertyDetail::Traits<Value>;
        info_.kind_ = Traits::Kind();
        info_.floatType_ = Traits::FloatType();
        info_.enum_ = Traits::Enum();
        info_.propClass_ = Traits::PropClass();
        info_.ownerClass_ = C::StaticClass();
        info_.getter_ = [getter](TObject& object) {
            return Traits::ToValue(std::invoke(getter, static_cast<C&>(object)));
        };
        if constexpr (!std::is_null_pointer_v<Setter>)
            info_.setter_ = [setter](TObject& object, const TPropValue& value) {
                std::invoke(setter, static_cast<C&>(object), Traits::FromValue(value));
            };
    }

    const TPropInfo& Info() const { return info_; }

private:
    TPropInfo info_;
};

// Registers the published properties of class C for the life of the program; declare one
// object of it, at namespace scope, in the .cpp that defines C's constructor.
template <typename C> class TPublished {
public:
    TPublished(std::initializer_list<TProperty<C>> properties) {
        std::vector<TPropInfo> infos;
        infos.reserve(properties.size());
        for (const TProperty<C>& property : properties)
            infos.push_back(property.Info());
        PropertyDetail::RegisterProperties(C::StaticClass(), std::move(infos));
    }
};
