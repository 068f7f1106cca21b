// The registry of published properties, and their conversion to and from text. Properties are
// kept per declaring class; a lookup walks the class chain, so a descendant sees its ancestors'
// properties and may declare one again to replace it.
#include "platform/classes/Properties.h"

#include "platform/classes/Collection.h"
#include "platform/classes/Component.h"
#include "platform/rtl/Strings.h"

#include <charconv>
#include <map>
#include <memory>

namespace {

using PropertyTable = std::vector<std::unique_ptr<TPropInfo>>;

// Being function-local, the map is built on first use. TPublished objects at namespace scope
// register during static initialization, whose order across source files is not fixed, so a plain
// global map might not exist yet when the first of them runs.
std::map<TClass, PropertyTable>& PropertyRegistry() {
    static std::map<TClass, PropertyTable> registry;
    return registry;
}

// Built on first use like the registry. It holds an empty function until SetFindGlobalComponent
// fills it, so callers must test it before calling.
TFindGlobalComponent& GlobalFinder() {
    static TFindGlobalComponent finder;
    return finder;
}

// Indexed directly by the enumerator's value, so the names must stay in the order of TTypeKind,
// and a kind added there needs its name at the same place here.
const char* KindName(TTypeKind kind) {
    static const char* const names[] = {"tkUnknown",   "tkInteger", "tkChar",    "tkEnumeration", "tkFloat",
                                        "tkString",    "tkSet",     "tkClass",   "tkMethod",      "tkWChar",
                                        "tkLString",   "tkWString", "tkVariant", "tkArray",       "tkRecord",
                                        "tkInterface", "tkInt64",   "tkDynArray"};
    return names[kind];
}

// The cast matters where char is signed: bytes from 0x80 up would be negative, compare below ' '
// and be trimmed as blanks, which would damage UTF-8 text.
bool IsBlankChar(char c) {
    return static_cast<unsigned char>(c) <= ' ';
}

// The result points into the caller's characters and must not outlive them. Text of blanks alone
// becomes an empty view.
std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && IsBlankChar(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlankChar(text.back()))
        text.remove_suffix(1);
    return text;
}

// Uses from_chars so that the decimal point is "." whatever the locale. from_chars takes neither
// leading blanks nor a leading "+", so both are removed first, while the error is raised with the
// text as it was given.
double ParseFloat(std::string_view text) {
    std::string_view number = TrimBlanks(text);
    if (!number.empty() && number.front() == '+') number.remove_prefix(1);
    double value = 0;
    // Parsing stops quietly at the first character that does not fit, so end has to be compared
    // with the end of the text: "1.5x" yields 1.5 but is refused. A number too large for a double
    // is refused through error.
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (number.empty() || error != std::errc() || end != number.data() + number.size())
        RaiseInvalidText(text, "floating point value");
    return value;
}

// to_chars without a precision writes the fewest digits that read back to the same value of this
// very type, so the float and double instances differ: 0.1f gives "0.1", but widened to double
// first it would give "0.10000000149011612".
template <typename Number> std::string FormatShortest(Number value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// Bit n of mask stands for the member with value n. With members a, b and c, mask 5 (binary 101)
// gives "[a,c]", and 0 gives "[]". Bits beyond the named members are not written.
std::string SetToText(std::int64_t mask, const TEnumInfo& members) {
    std::string text = "[";
    for (int member = 0; member < members.Count() && member < 64; ++member)
        if (mask & (std::int64_t(1) << member)) {
            // A size above 1 means that a member already follows the opening bracket.
            if (text.size() > 1) text += ',';
            text += members.Name(member);
        }
    return text + "]";
}

// The reverse of SetToText, but more lenient: brackets, commas and blanks all merely separate
// words, so "[a,c]", "a, c" and "a c" all give 5. Text without words gives the empty set, and a
// repeated member changes nothing.
std::int64_t TextToSet(std::string_view text, const TEnumInfo& members) {
    std::int64_t mask = 0;
    std::size_t position = 0;
    auto isSeparator = [](char c) { return IsBlankChar(c) || c == ',' || c == '[' || c == ']'; };
    while (position < text.size()) {
        while (position < text.size() && isSeparator(text[position]))
            ++position;
        const std::size_t start = position;
        while (position < text.size() && !isSeparator(text[position]))
            ++position;
        // No word starts here only when the separators ran to the end of the text, as after the
        // "]" of "[a,c]". Without this exit the empty word would be looked up and refused.
        if (start == position) break;
        const std::string_view word = text.substr(start, position - start);
        const int member = members.Value(word);
        // -1 is an unknown name. From 64 on a member has no bit in the mask, and the shift below
        // would be undefined.
        if (member < 0 || member >= 64)
            throw EPropertyConvertError("Invalid property element: " + std::string(word));
        mask |= std::int64_t(1) << member;
    }
    return mask;
}

// The component by whose owned components references from instance are named: the owner of
// the nearest component (for a nested object, the nearest component that owns it).
TComponent* ReferenceRoot(TObject* instance) {
    auto* persistent = dynamic_cast<TPersistent*>(instance);
    while (persistent) {
        // A component without an owner is its own root, so that references to it and to the
        // components it owns can still be named.
        if (auto* component = dynamic_cast<TComponent*>(persistent))
            return component->GetOwner() ? component->GetOwner() : component;
        persistent = persistent->GetOwner();
    }
    return nullptr;
}

// Writes what TextToReference reads back from the same instance: the bare name for a component of
// the same root, "Owner.Name" for one under another owner, and empty text for nullptr.
std::string ReferenceToText(TObject* instance, TObject* value) {
    if (!value) return std::string();
    auto* component = dynamic_cast<TComponent*>(value);
    if (!component) throw EPropertyError("An object that is not a component has no text form");
    TComponent* owner = component->GetOwner();
    // A component without an owner has nothing to qualify its name with. TextToReference finds it
    // as the root itself or through the global finder.
    if (!owner || owner == ReferenceRoot(instance)) return component->GetName();
    return owner->GetName() + "." + component->GetName();
}

// Looks near before far: a bare name is tried as the root, then among the components the root
// owns, then globally. A qualified name has its owner resolved first, as the root or globally, and
// the component is then sought in that owner. Blank text means no reference and gives nullptr,
// while a name that is not found raises.
TComponent* TextToReference(TObject* instance, std::string_view text) {
    text = TrimBlanks(text);
    if (text.empty()) return nullptr;
    TComponent* root = ReferenceRoot(instance);
    TComponent* found = nullptr;
    const std::size_t dot = text.find('.');
    if (dot != std::string_view::npos) {
        const std::string_view ownerName = text.substr(0, dot);
        TComponent* owner =
            root && SameText(root->GetName(), ownerName) ? root : FindGlobalComponent(ownerName);
        if (owner) found = owner->FindComponent(std::string(text.substr(dot + 1)));
    } else if (root) {
        found = SameText(root->GetName(), text) ? root : root->FindComponent(std::string(text));
    }
    // Only bare names fall back to the finder here; for a qualified name it was already asked
    // about the owner.
    if (!found && dot == std::string_view::npos) found = FindGlobalComponent(text);
    if (!found) throw EPropertyConvertError("Component '" + std::string(text) + "' not found");
    return found;
}

// One segment of a path: a name and, for an item of a collection, an index.
struct Segment {
    // A view into the path being walked, valid only as long as that text.
    std::string_view name;
    // -1 when the segment has no brackets, which tells "Bands" from "Bands[0]".
    int index = -1;
    // False when the brackets do not hold exactly one non-negative number, as in "Bands[]",
    // "Bands[-1]" or "Bands[2". Step then finds nothing.
    bool valid = true;
};

// "Bands[2]" splits into the name "Bands" and the inner text "2]", from which the index 2 is read.
Segment ParseSegment(std::string_view text) {
    Segment segment{text};
    const std::size_t bracket = text.find('[');
    if (bracket == std::string_view::npos) return segment;
    segment.name = text.substr(0, bracket);
    const std::string_view inner = text.substr(bracket + 1);
    int index = 0;
    const auto [end, error] = std::from_chars(inner.data(), inner.data() + inner.size(), index);
    // The number must be followed by exactly one character, the "]". The order of the tests
    // matters: *end is read only once end is known to point at the last character, not past it.
    segment.valid =
        error == std::errc() && index >= 0 && end == inner.data() + inner.size() - 1 && *end == ']';
    segment.index = index;
    return segment;
}

// The object one segment leads to from current: a class property's object (an item of it for
// "Name[i]"), or else a component current owns; nullptr when there is none.
TObject* Step(TObject* current, const Segment& segment) {
    if (!segment.valid || segment.name.empty()) return nullptr;
    TObject* next = nullptr;
    // A class property takes precedence over an owned component of the same name, even when it
    // holds nullptr. A property of another kind does not lead anywhere, so the owned components
    // are still searched.
    const TPropInfo* info = GetPropInfo(current, segment.name);
    if (info && info->Kind() == tkClass)
        next = info->GetObject(current);
    else if (auto* component = dynamic_cast<TComponent*>(current))
        next = component->FindComponent(std::string(segment.name));
    // An index on something other than a collection, or one past its last item, ends the walk with
    // nullptr, without calling GetItems.
    if (next && segment.index >= 0) {
        auto* collection = dynamic_cast<TCollection*>(next);
        next = collection && segment.index < collection->GetCount() ? collection->GetItems(segment.index)
                                                                    : nullptr;
    }
    return next;
}

// Follows every segment of path from root.
TObject* WalkObjects(TObject* root, std::string_view path) {
    TObject* current = root;
    std::size_t start = 0;
    // start may equal the size after a trailing dot. The empty segment that remains makes Step
    // return nullptr, so "pnlLeft." is not taken for "pnlLeft".
    while (current && start <= path.size()) {
        const std::size_t dot = path.find('.', start);
        const std::size_t length = dot == std::string_view::npos ? path.npos : dot - start;
        current = Step(current, ParseSegment(path.substr(start, length)));
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    return current;
}

// Walks path from root; on failure returns an empty result and the reason in error.
TPropPath WalkPath(TObject* root, std::string_view path, std::string& error) {
    // Splits at the last dot: "pnlLeft.Font.Color" walks to the object "pnlLeft.Font" and looks up
    // "Color" there. A path without a dot names a property of root itself.
    const std::size_t dot = path.rfind('.');
    TObject* owner = dot == std::string_view::npos ? root : WalkObjects(root, path.substr(0, dot));
    const std::string_view name = dot == std::string_view::npos ? path : path.substr(dot + 1);
    // An index is refused in the last segment, because "Bands[0]" denotes an object, not a
    // property.
    if (owner && !name.empty() && name.find('[') == std::string_view::npos)
        if (const TPropInfo* info = GetPropInfo(owner, name)) return {owner, info};
    error = "Property " + std::string(path) + " does not exist";
    return {};
}

} // namespace

TEnumInfo::TEnumInfo(std::string typeName, std::initializer_list<const char*> names)
    : typeName_(std::move(typeName)), names_(names.begin(), names.end()) {}

std::string TEnumInfo::Name(int value) const {
    if (value < 0 || value >= Count()) return std::to_string(value);
    return names_[static_cast<std::size_t>(value)];
}

int TEnumInfo::Value(std::string_view name) const {
    for (std::size_t i = 0; i < names_.size(); ++i)
        if (SameText(names_[i], name)) return static_cast<int>(i);
    return -1;
}

// The order gives False the value 0 and True the value 1, matching the conversion of bool
// properties. Property declarations keep the address of this object, possibly during static
// initialization, hence the function-local static.
const TEnumInfo& BooleanInfo() {
    static const TEnumInfo info("Boolean", {"False", "True"});
    return info;
}

// TProperty passes tkUnknown and empty functions here and fills in the remaining fields itself,
// among them ownerClass_, on which Get and Set rely.
TPropInfo::TPropInfo(std::string name, TTypeKind kind, TGetter getter, TSetter setter)
    : name_(std::move(name)), kind_(kind), getter_(std::move(getter)), setter_(std::move(setter)) {}

// The class check is what makes the getter valid to call: it casts the object to the declaring
// class without any check of its own. Objects of descendant classes pass.
TPropValue TPropInfo::Get(TObject* instance) const {
    if (!instance || !instance->InheritsFrom(ownerClass_))
        throw EPropertyError("Property " + name_ + " does not belong to this object");
    return getter_(*instance);
}

// Besides the class check that Get makes, this refuses read-only properties. The setter function
// converts the value before it calls the object's own setter, so an out-of-range value raises with
// the object untouched.
void TPropInfo::Set(TObject* instance, const TPropValue& value) const {
    if (!instance || !instance->InheritsFrom(ownerClass_))
        throw EPropertyError("Property " + name_ + " does not belong to this object");
    if (!setter_) throw EPropertyError("Property " + name_ + " is read-only");
    setter_(*instance, value);
}

// Each typed accessor calls this first, so that a wrong kind raises EPropertyError rather than
// std::bad_variant_access from std::get, and so that a setter receives the alternative it expects.
void TPropInfo::CheckKind(TTypeKinds kinds) const {
    if (!kinds.Contains(kind_))
        throw EPropertyError("Invalid property type: " + std::string(KindName(kind_)));
}

// The kinds whose values travel as std::int64_t in TPropValue.
static const TTypeKinds ordinalKinds{tkInteger, tkChar, tkEnumeration, tkSet, tkInt64};

std::int64_t TPropInfo::GetOrd(TObject* instance) const {
    CheckKind(ordinalKinds);
    return std::get<std::int64_t>(Get(instance));
}

void TPropInfo::SetOrd(TObject* instance, std::int64_t value) const {
    CheckKind(ordinalKinds);
    Set(instance, value);
}

// Single, extended and currency properties also pass through here, converted to double.
double TPropInfo::GetFloat(TObject* instance) const {
    CheckKind({tkFloat});
    return std::get<double>(Get(instance));
}

void TPropInfo::SetFloat(TObject* instance, double value) const {
    CheckKind({tkFloat});
    Set(instance, value);
}

std::string TPropInfo::GetStr(TObject* instance) const {
    CheckKind(tkStrings);
    return std::get<std::string>(Get(instance));
}

void TPropInfo::SetStr(TObject* instance, const std::string& value) const {
    CheckKind(tkStrings);
    Set(instance, value);
}

TObject* TPropInfo::GetObject(TObject* instance) const {
    CheckKind({tkClass});
    return std::get<TObject*>(Get(instance));
}

// nullptr skips the class check and is passed on to the setter. Any other object must be of the
// declared class, because the conversion behind Set casts the pointer down unchecked.
void TPropInfo::SetObject(TObject* instance, TObject* value) const {
    CheckKind({tkClass});
    if (value && !value->InheritsFrom(propClass_))
        throw EPropertyConvertError("Invalid property value: a " + value->ClassName() + " is not a " +
                                    propClass_->Name);
    Set(instance, value);
}

Variant TPropInfo::GetVariant(TObject* instance) const {
    CheckKind({tkVariant});
    return std::get<Variant>(Get(instance));
}

void TPropInfo::SetVariant(TObject* instance, const Variant& value) const {
    CheckKind({tkVariant});
    Set(instance, value);
}

std::string TPropInfo::GetText(TObject* instance) const {
    switch (kind_) {
    case tkInteger:
    case tkInt64:
        return std::to_string(GetOrd(instance));
    case tkChar:
        return std::string(1, static_cast<char>(GetOrd(instance)));
    case tkEnumeration:
        return enum_->Name(static_cast<int>(GetOrd(instance)));
    case tkSet:
        return SetToText(GetOrd(instance), *enum_);
    case tkFloat: {
        const double value = GetFloat(instance);
        // A single property was widened to double on the way out; narrowing it again lets the
        // shortest form be chosen for float, "0.1" instead of the long expansion.
        return floatType_ == ftSingle ? FormatShortest(static_cast<float>(value)) : FormatShortest(value);
    }
    case tkString:
    case tkLString:
    case tkWString:
        return GetStr(instance);
    case tkClass:
        return ReferenceToText(instance, GetObject(instance));
    case tkVariant:
        return VarToStr(GetVariant(instance));
    default:
        throw EPropertyError("Invalid property type: " + std::string(KindName(kind_)));
    }
}

// Each case turns the text into a value before the typed setter runs, so failed parsing changes
// nothing. It also means that a read-only property is reported only once the text has parsed.
void TPropInfo::SetText(TObject* instance, std::string_view text) const {
    switch (kind_) {
    case tkInteger:
    case tkInt64:
        SetOrd(instance, StrToInt64(text));
        break;
    case tkChar:
        // Blanks are not trimmed, unlike for enumerations and floats, since a blank can itself be
        // the value. Empty text is refused.
        if (text.size() != 1) throw EConvertError("'" + ErrorTextHead(text) + "' is not a single character");
        SetOrd(instance, static_cast<unsigned char>(text.front()));
        break;
    case tkEnumeration: {
        const int value = enum_->Value(TrimBlanks(text));
        if (value < 0) throw EPropertyConvertError("Invalid property element: " + std::string(text));
        SetOrd(instance, value);
        break;
    }
    case tkSet:
        SetOrd(instance, TextToSet(text, *enum_));
        break;
    case tkFloat:
        SetFloat(instance, ParseFloat(text));
        break;
    case tkString:
    case tkLString:
    case tkWString:
        SetStr(instance, std::string(text));
        break;
    case tkClass:
        // Tested before the text is looked at: empty text would otherwise resolve to nullptr and
        // be passed to the setter of a property that text cannot describe.
        if (!propClass_->InheritsFrom(TComponent::StaticClass()))
            throw EPropertyError("An object that is not a component has no text form");
        SetObject(instance, TextToReference(instance, text));
        break;
    case tkVariant:
        SetVariant(instance, Variant(std::string(text)));
        break;
    default:
        throw EPropertyError("Invalid property type: " + std::string(KindName(kind_)));
    }
}

void PropertyDetail::RaiseOutOfRange(std::int64_t low, std::int64_t high) {
    throw EPropertyConvertError("Value must be between " + std::to_string(low) + " and " +
                                std::to_string(high));
}

// Each property is compared with the table before it is added, so a duplicate is caught within one
// declaration as well as across two for the same class. Ancestors' tables are not consulted, which
// is what permits declaring a property again. Raised from a TPublished at namespace scope, the
// error ends the program at startup.
void PropertyDetail::RegisterProperties(TClass objectClass, std::vector<TPropInfo> properties) {
    PropertyTable& table = PropertyRegistry()[objectClass];
    for (TPropInfo& property : properties) {
        for (const auto& existing : table)
            if (SameText(existing->Name(), property.Name()))
                throw EPropertyError("Property " + property.Name() + " is declared twice in " +
                                     objectClass->Name);
        // Each property gets its own allocation, so pointers handed out by GetPropInfo and
        // GetPropList stay valid when the table grows.
        table.push_back(std::make_unique<TPropInfo>(std::move(property)));
    }
}

std::vector<const TPropInfo*> GetPropList(TClass objectClass, const TTypeKinds& kinds) {
    std::vector<TClass> chain;
    // Collected from the class up to its root and then read backwards, so that ancestors come
    // first.
    for (TClass meta = objectClass; meta; meta = meta->Parent)
        chain.push_back(meta);
    std::vector<const TPropInfo*> list;
    for (auto meta = chain.rbegin(); meta != chain.rend(); ++meta) {
        const auto found = PropertyRegistry().find(*meta);
        if (found == PropertyRegistry().end()) continue;
        for (const auto& property : found->second) {
            auto same = std::find_if(list.begin(), list.end(), [&](const TPropInfo* info) {
                return SameText(info->Name(), property->Name());
            });
            // Replacing in place keeps the ancestor's position: if the parent declares A and B,
            // and the child declares A again and adds C, the list is the child's A, B, C.
            if (same != list.end())
                *same = property.get();
            else
                list.push_back(property.get());
        }
    }
    // The kinds are filtered last on purpose. If a descendant declares a property again with a
    // kind not asked for, the name drops out; filtering earlier would let the ancestor's hidden
    // version reappear.
    std::erase_if(list, [&](const TPropInfo* info) { return !kinds.Contains(info->Kind()); });
    return list;
}

// Walks from the class towards its root and stops at the first match, so the most derived
// declaration wins, in agreement with GetPropList.
const TPropInfo* GetPropInfo(TClass objectClass, std::string_view name) {
    for (TClass meta = objectClass; meta; meta = meta->Parent) {
        const auto found = PropertyRegistry().find(meta);
        if (found == PropertyRegistry().end()) continue;
        for (const auto& property : found->second)
            if (SameText(property->Name(), name)) return property.get();
    }
    return nullptr;
}

// Looks up by the class the object reports, and a null instance simply has no properties.
const TPropInfo* GetPropInfo(const TObject* instance, std::string_view name) {
    return instance ? GetPropInfo(instance->ClassType(), name) : nullptr;
}

bool IsPublishedProp(const TObject* instance, std::string_view name) {
    return GetPropInfo(instance, name) != nullptr;
}

TPropPath FindPropPath(TObject* root, std::string_view path) {
    std::string error;
    return WalkPath(root, path, error);
}

TObject* FindPathObject(TObject* root, std::string_view path) {
    // The empty path needs its own case, since WalkObjects would treat it as one empty segment and
    // find nothing.
    return path.empty() ? root : WalkObjects(root, path);
}

TPropPath ResolvePropPath(TObject* root, std::string_view path) {
    std::string error;
    TPropPath found = WalkPath(root, path, error);
    if (!found) throw EPropertyError(error);
    return found;
}

std::string GetPropText(TObject* root, std::string_view path) {
    const TPropPath found = ResolvePropPath(root, path);
    return found.Info->GetText(found.Instance);
}

// The path is resolved first, so an unknown property raises EPropertyError before the text is
// examined.
void SetPropText(TObject* root, std::string_view path, std::string_view text) {
    const TPropPath found = ResolvePropPath(root, path);
    found.Info->SetText(found.Instance, text);
}

// Replaces any finder set before; an empty function removes it.
void SetFindGlobalComponent(TFindGlobalComponent find) {
    GlobalFinder() = std::move(find);
}

TComponent* FindGlobalComponent(std::string_view name) {
    // Calling an empty std::function would throw std::bad_function_call, so without a finder the
    // name just counts as not found.
    return GlobalFinder() ? GlobalFinder()(name) : nullptr;
}
