// Parameter values travel as variants and leave in the fields' native formats, so a statement
// layer binds a parameter exactly as it would bind a field of the same type.
#include "platform/db/Params.h"

#include "platform/db/DBConsts.h"
#include "platform/db/DataSet.h"
#include "platform/db/NameLists.h"
#include "platform/rtl/Strings.h"

#include <algorithm>
#include <cstring>

namespace {

// Holds statement parameters as variants with a separate field type, moves them in and out of
// native byte buffers, and rewrites SQL text into positional "?" form. ParseSQL creates untyped
// parameters in the order of the markers. Their type is then fixed by a typed writer, by a field,
// or by the first value that SetValue can classify. That stored type steers GetDataSize, GetData
// and SetData, so it must be set before raw bytes are exchanged. The name-based calls of the
// collection go through FindParam, and the multi-name ones first gather a list of pointers.
TFieldType FieldTypeOfVariant(const Variant& value) {
    switch (VarType(value) & varTypeMask) {
    case varSmallint:
    case varByte:
        return ftSmallint;
    case varInteger:
        return ftInteger;
    case varSingle:
    case varDouble:
        return ftFloat;
    case varCurrency:
        return ftCurrency;
    case varDate:
        return ftDateTime;
    case varBoolean:
        return ftBoolean;
    case varInt64:
        return ftLargeint;
    case varString:
        return ftString;
    default:
        return ftUnknown;
    }
}

// The value converted to the variant form of a field type.
Variant ConvertToType(const Variant& value, TFieldType type) {
    // Only the representation changes here: text, memo and binary types share the string form, and
    // the small integer types share int. A type not listed, such as ftUnknown, hands the value
    // back untouched.
    switch (type) {
    case ftString:
    case ftFixedChar:
    case ftWideString:
    case ftGuid:
    case ftMemo:
    case ftBlob:
    case ftFmtMemo:
    case ftGraphic:
    case ftBytes:
    case ftVarBytes:
        return Variant(value.AsString());
    case ftSmallint:
    case ftWord:
    case ftInteger:
    case ftAutoInc:
        return Variant(value.AsInteger());
    case ftLargeint:
        return Variant(static_cast<long long>(value.AsInt64()));
    case ftBoolean:
        return Variant(value.AsBoolean());
    case ftFloat:
        return Variant(value.AsDouble());
    case ftCurrency:
    case ftBCD:
        return Variant(value.AsCurrency());
    case ftDate:
    case ftTime:
    case ftDateTime:
        return Variant::FromDateTime(value.AsDateTime());
    default:
        return value;
    }
}

} // namespace

// ---- TParam --------------------------------------------------------------------------------

TParam::TParam(TCollection* collection) : TCollectionItem(collection), value_(Variant::Null()) {}

TParam::TParam(TParams* params, TParamType paramType) : TParam(params) {
    paramType_ = paramType;
}

void TParam::SetDataType(TFieldType value) {
    // Setting the same type again returns early, so a stored value is not converted a second time.
    if (value == dataType_) return;
    dataType_ = value;
    // A Null has nothing to convert, so only the type is recorded, as happens for a parameter
    // fresh from CreateParam.
    if (IsNull()) return;
    try {
        value_ = ConvertToType(value_, value);
    } catch (const Exception&) {
        // A failed conversion leaves Null under the new type instead of a value of the old one,
        // and the caller sees no exception. bound_ keeps its state.
        value_ = Variant::Null();
    }
}

void TParam::Clear() {
    value_ = Variant::Null();
    // An explicit Null counts as a supplied value, unlike the Null of a new parameter, whose
    // bound_ is still false.
    bound_ = true;
}

void TParam::SetValue(const Variant& value) {
    // The type is inferred only while it is unknown. A known type stays, and the value is not
    // converted to it: text "12" given to an ftInteger parameter remains text until a reader such
    // as GetAsInteger converts it. A Null has no matching field type, so the type stays open for a
    // later value.
    if (dataType_ == ftUnknown) dataType_ = FieldTypeOfVariant(value);
    // Empty is folded into Null, so values stored through here have one form of "no value".
    value_ = value.IsEmpty() ? Variant::Null() : value;
    bound_ = true;
}

std::string TParam::GetAsString() const {
    return IsNull() ? std::string() : value_.AsString();
}
int TParam::GetAsInteger() const {
    return IsNull() ? 0 : value_.AsInteger();
}
double TParam::GetAsFloat() const {
    return IsNull() ? 0.0 : value_.AsDouble();
}
Currency TParam::GetAsCurrency() const {
    return IsNull() ? Currency() : value_.AsCurrency();
}
bool TParam::GetAsBoolean() const {
    // The Null test comes first and short-circuits, so a Null reads as false without being
    // converted.
    return !IsNull() && value_.AsBoolean();
}
TDateTime TParam::GetAsDateTime() const {
    return IsNull() ? 0.0 : value_.AsDateTime();
}

void TParam::SetTypedValue(TFieldType type, const Variant& value) {
    // Without this order, an untyped parameter given Variant(int) by SetAsSmallInt would be
    // inferred as ftInteger. The type is also replaced directly, not through SetDataType, so the
    // old value about to be overwritten is not converted.
    dataType_ = type;
    SetValue(value);
}

void TParam::SetAsString(const std::string& value) {
    SetTypedValue(ftString, Variant(value));
}

void TParam::SetAsInteger(int value) {
    SetTypedValue(ftInteger, Variant(value));
}

void TParam::SetAsSmallInt(int value) {
    SetTypedValue(ftSmallint, Variant(value));
}

void TParam::SetAsWord(int value) {
    SetTypedValue(ftWord, Variant(value));
}

void TParam::SetAsFloat(double value) {
    SetTypedValue(ftFloat, Variant(value));
}

void TParam::SetAsCurrency(Currency value) {
    SetTypedValue(ftCurrency, Variant(value));
}

void TParam::SetAsBCD(Currency value) {
    SetTypedValue(ftBCD, Variant(value));
}

void TParam::SetAsBoolean(bool value) {
    SetTypedValue(ftBoolean, Variant(value));
}

void TParam::SetAsDate(TDateTime value) {
    // The date and time writers store the same date-time variant. The type recorded with it
    // selects the native layout in GetData.
    SetTypedValue(ftDate, Variant::FromDateTime(value));
}

void TParam::SetAsTime(TDateTime value) {
    SetTypedValue(ftTime, Variant::FromDateTime(value));
}

void TParam::SetAsDateTime(TDateTime value) {
    SetTypedValue(ftDateTime, Variant::FromDateTime(value));
}

void TParam::SetAsBlob(const std::string& value) {
    SetTypedValue(ftBlob, Variant(value));
}

void TParam::SetAsMemo(const std::string& value) {
    SetTypedValue(ftMemo, Variant(value));
}

void TParam::Assign(TPersistent* source) {
    // Parameters are tried first, then fields; any other source, including a null pointer, goes to
    // the inherited Assign.
    if (auto* param = dynamic_cast<TParam*>(source)) {
        if (param == this) return;
        name_ = param->name_;
        dataType_ = param->dataType_;
        paramType_ = param->paramType_;
        // The bound state is copied as it is, so assigning from an unset parameter makes this one
        // unset too.
        bound_ = param->bound_;
        value_ = param->value_;
        return;
    }
    if (auto* field = dynamic_cast<TField*>(source)) {
        AssignField(field);
        return;
    }
    TCollectionItem::Assign(source);
}

namespace {

TFieldType ParamTypeOfField(const TField* field) {
    // An auto-increment column is written as a plain integer.
    return field->GetDataType() == ftAutoInc ? ftInteger : field->GetDataType();
}

} // namespace

void TParam::AssignField(TField* field) {
    if (!field) return;
    // The value is read before any member changes, so a read that raises leaves the parameter as
    // it was.
    const Variant value = field->GetAsVariant();
    name_ = field->GetFieldName();
    dataType_ = ParamTypeOfField(field);
    value_ = value;
    bound_ = true;
}

void TParam::AssignFieldValue(TField* field, const Variant& value) {
    // A null field is ignored, and the parameter keeps its old type and value. Unlike AssignField,
    // this call does not take over the field's name.
    if (!field) return;
    // The type must be in place before the value: ConvertToType is steered by it, and SetValue
    // then keeps it. For an ftAutoInc field, the value is converted as ftInteger.
    dataType_ = ParamTypeOfField(field);
    if (VarIsNull(value) || VarIsEmpty(value))
        Clear();
    else
        SetValue(ConvertToType(value, dataType_));
}

void TParam::AssignFieldData(TField* field, const void* data) {
    if (!field) return;
    // SetData interprets the bytes by dataType_, so the field's type has to be stored first.
    dataType_ = ParamTypeOfField(field);
    if (data)
        SetData(data);
    else
        Clear();
}

int TParam::GetDataSize() const {
    switch (dataType_) {
    case ftString:
    case ftFixedChar:
    case ftWideString:
    case ftGuid:
    case ftMemo:
    case ftFmtMemo:
        // The extra byte is the terminator that GetData copies as well: "abc" needs 4 bytes, and a
        // Null or empty text needs 1.
        return static_cast<int>(GetAsString().size()) + 1;
    case ftBytes:
    case ftVarBytes:
    case ftBlob:
    case ftGraphic:
    case ftTypedBinary:
        // Binary data has no terminator, so a Null or empty value has size 0 and GetData writes
        // nothing.
        return static_cast<int>(GetAsString().size());
    default:
        return FixedDataSize(dataType_);
    }
}

// The buffer must hold at least GetDataSize bytes. The native form carries no Null mark: a Null
// number is written as zero and a Null text as a lone terminator, so a caller that must tell them
// apart has to ask IsNull.
void TParam::GetData(void* buffer) const {
    auto* bytes = static_cast<char*>(buffer);
    // Copying with memcpy puts no alignment demand on the buffer. The number of bytes is the size
    // of the argument's type, which is why the calls below cast explicitly.
    auto put = [&](const auto& value) { std::memcpy(bytes, &value, sizeof value); };
    switch (dataType_) {
    case ftString:
    case ftFixedChar:
    case ftWideString:
    case ftGuid:
    case ftMemo:
    case ftFmtMemo: {
        const std::string text = GetAsString();
        std::memcpy(bytes, text.c_str(), text.size() + 1);
        break;
    }
    case ftSmallint:
    case ftWord:
        // One unsigned cast serves both types because the 16 bits are the same: -1 is written as
        // 0xFFFF, which SetData reads back as -1 for ftSmallint and as 65535 for ftWord.
        put(static_cast<std::uint16_t>(GetAsInteger()));
        break;
    case ftBoolean:
        put(static_cast<std::uint16_t>(GetAsBoolean() ? 1 : 0));
        break;
    case ftInteger:
    case ftAutoInc:
        put(static_cast<std::int32_t>(GetAsInteger()));
        break;
    case ftLargeint:
        put(static_cast<std::int64_t>(IsNull() ? 0 : value_.AsInt64()));
        break;
    case ftFloat:
    case ftCurrency:
        put(GetAsFloat());
        break;
    case ftBCD: {
        // The whole 34-byte area is zeroed first, since the scaled value fills only its beginning.
        // SetData reads the number back from that same place.
        std::memset(bytes, 0, 34);
        put(GetAsCurrency().Scaled);
        break;
    }
    case ftDate:
    case ftTime:
    case ftDateTime:
        DateTimeToNative(dataType_, GetAsDateTime(), bytes);
        break;
    case ftBytes:
    case ftVarBytes:
    case ftBlob:
    case ftGraphic:
    case ftTypedBinary: {
        const std::string data = GetAsString();
        std::memcpy(bytes, data.data(), data.size());
        break;
    }
    default:
        break;
    }
}

void TParam::SetData(const void* buffer) {
    const auto* bytes = static_cast<const char*>(buffer);
    // The argument only selects the type to read; its value is overwritten by the copied bytes.
    auto get = [&](auto value) {
        std::memcpy(&value, bytes, sizeof value);
        return value;
    };
    const TFieldType type = dataType_;
    switch (type) {
    case ftString:
    case ftFixedChar:
    case ftWideString:
    case ftGuid:
    case ftMemo:
    case ftFmtMemo:
        // The text is read up to its first zero byte, so the buffer must be terminated.
        SetValue(Variant(std::string(bytes)));
        break;
    case ftSmallint:
        SetValue(Variant(static_cast<int>(get(std::int16_t{}))));
        break;
    case ftWord:
        SetValue(Variant(static_cast<int>(get(std::uint16_t{}))));
        break;
    case ftBoolean:
        SetValue(Variant(get(std::uint16_t{}) != 0));
        break;
    case ftInteger:
    case ftAutoInc:
        SetValue(Variant(static_cast<int>(get(std::int32_t{}))));
        break;
    case ftLargeint:
        SetValue(Variant(static_cast<long long>(get(std::int64_t{}))));
        break;
    case ftFloat:
        SetValue(Variant(get(double{})));
        break;
    case ftCurrency:
        SetValue(Variant(Currency::FromDouble(get(double{}))));
        break;
    case ftBCD:
        SetValue(Variant(Currency::FromScaled(get(std::int64_t{}))));
        break;
    case ftDate:
    case ftTime:
    case ftDateTime:
        SetValue(Variant::FromDateTime(NativeToDateTime(type, bytes)));
        break;
    // Types without a case, the binary ones among them, leave the value and bound_ alone, because
    // a bare pointer gives no length. SetBlobData takes the size for those.
    default:
        break;
    }
    dataType_ = type;
}

void TParam::SetBlobData(const void* buffer, int size) {
    // A type already chosen, such as ftMemo, is kept, and only an untyped parameter becomes
    // ftBlob. The explicit length lets zero bytes inside the data survive, and a negative size
    // counts as 0.
    SetTypedValue(
        dataType_ == ftUnknown ? ftBlob : dataType_,
        Variant(std::string(static_cast<const char*>(buffer), static_cast<std::size_t>(std::max(size, 0)))));
}

// ---- TParams -------------------------------------------------------------------------------

TParams::TParams(TPersistent* owner) : TCollection(TCollectionItemClass::Of<TParam>()), owner_(owner) {}

TParam* TParams::CreateParam(TFieldType dataType, const std::string& name, TParamType paramType) {
    // The cast holds because the constructor gives the collection TParam as its item class.
    auto* param = static_cast<TParam*>(Add());
    param->SetName(name);
    param->SetDataType(dataType);
    param->SetParamType(paramType);
    return param;
}

void TParams::AddParam(TParam* value) {
    value->SetCollection(this);
}

void TParams::RemoveParam(TParam* value) {
    value->SetCollection(nullptr);
}

TParam* TParams::FindParam(const std::string& name) const {
    for (int i = 0; i < GetCount(); ++i)
        if (SameText(GetItems(i)->GetName(), name)) return GetItems(i);
    return nullptr;
}

TParam* TParams::ParamByName(const std::string& name) const {
    TParam* param = FindParam(name);
    if (!param) {
        // The owner may be absent or not a component; the cast then yields nullptr, and the error
        // is raised without one.
        auto* component = dynamic_cast<TComponent*>(owner_);
        DatabaseErrorFmt(SParameterNotFound, {name}, component);
    }
    return param;
}

void TParams::GetParamList(std::vector<TParam*>& list, const std::string& paramNames) const {
    // Names are appended to whatever the list already holds. An unknown name raises part way,
    // leaving the earlier ones in the list.
    for (const std::string& name : tl_db::SplitNames(paramNames))
        list.push_back(ParamByName(name));
}

void TParams::AssignValues(TParams* value) {
    for (int i = 0; i < value->GetCount(); ++i) {
        TParam* source = value->GetItems(i);
        // Source parameters without a counterpart here are skipped, and targets not named in the
        // source keep their values.
        if (TParam* target = FindParam(source->GetName())) {
            // Assign copies the full state, so the types, the bound flag and the source's spelling
            // of the name come along with the value.
            target->Assign(source);
        }
    }
}

bool TParams::IsEqual(TParams* value) const {
    // Parameters are compared pairwise by position, so the same ones in another order are not
    // equal. Names must match in case here, unlike in FindParam.
    if (value->GetCount() != GetCount()) return false;
    for (int i = 0; i < GetCount(); ++i) {
        const TParam* a = GetItems(i);
        const TParam* b = value->GetItems(i);
        if (a->GetName() != b->GetName() || a->GetDataType() != b->GetDataType() ||
            a->GetParamType() != b->GetParamType() || a->GetBound() != b->GetBound() ||
            VarCompare(a->GetValue(), b->GetValue()) != 0)
            return false;
    }
    return true;
}

Variant TParams::GetParamValues(const std::string& paramNames) const {
    std::vector<TParam*> list;
    GetParamList(list, paramNames);
    return tl_db::ValuesOf(list);
}

void TParams::SetParamValues(const std::string& paramNames, const Variant& value) {
    std::vector<TParam*> list;
    // Every name is resolved before the first value is written, so an unknown name raises with no
    // parameter changed.
    GetParamList(list, paramNames);
    tl_db::AssignValues(list, value);
}

std::string TParams::ParseSQL(const std::string& sql, bool doCreate) {
    // Without doCreate the existing parameters stay untouched and only the rewritten text is
    // produced.
    if (doCreate) Clear();
    std::string result;
    // The result is never longer than the input, since each replacement shrinks the text, so one
    // reservation is enough.
    result.reserve(sql.size());
    const std::size_t length = sql.size();
    auto isNameChar = [](char ch) {
        // Bytes from 0x80 up count as name characters, which keeps names in multi-byte encodings
        // whole.
        return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') ||
               ch == '_' || static_cast<unsigned char>(ch) >= 0x80;
    };
    std::size_t i = 0;
    while (i < length) {
        const char ch = sql[i];
        if (ch == '\'' || ch == '"') {
            // A quoted literal or name passes unchanged, doubled quotes included.
            const std::size_t end = sql.find(ch, i + 1);
            // An unclosed quote runs to the end of the text. A doubled quote needs no case of its
            // own: 'it''s' is copied as two adjacent literals, 'it' and 's'.
            const std::size_t stop = end == std::string::npos ? length : end + 1;
            result.append(sql, i, stop - i);
            i = stop;
            continue;
        }
        // Comments are skipped as a unit so that a colon or an apostrophe inside them starts
        // neither a parameter nor a literal.
        if (ch == '-' && i + 1 < length && sql[i + 1] == '-') {
            const std::size_t end = sql.find('\n', i);
            // The line break is left for the ordinary copy at the end of the loop.
            const std::size_t stop = end == std::string::npos ? length : end;
            result.append(sql, i, stop - i);
            i = stop;
            continue;
        }
        if (ch == '/' && i + 1 < length && sql[i + 1] == '*') {
            const std::size_t end = sql.find("*/", i + 2);
            const std::size_t stop = end == std::string::npos ? length : end + 2;
            result.append(sql, i, stop - i);
            i = stop;
            continue;
        }
        if (ch == ':' && i + 1 < length && sql[i + 1] == ':') {
            result += ':';
            // Both colons are consumed at once, so the second cannot start a name: "a::b" becomes
            // "a:b" with no parameter.
            i += 2;
            continue;
        }
        if (ch == ':' && i + 1 < length && (isNameChar(sql[i + 1]) || sql[i + 1] == '"')) {
            std::string name;
            std::size_t next = i + 1;
            if (sql[next] == '"') {
                const std::size_t end = sql.find('"', next + 1);
                const std::size_t stop = end == std::string::npos ? length : end;
                name = sql.substr(next + 1, stop - next - 1);
                // Steps past the closing quote, or stays at the end of the text when there is
                // none.
                next = stop == length ? length : stop + 1;
            } else {
                while (next < length && isNameChar(sql[next]))
                    name += sql[next++];
            }
            // Each marker gets its own parameter, even for a repeated name: "x = :a or y = :a"
            // gives two parameters named a, so indexes match the "?" marks.
            if (doCreate) CreateParam(ftUnknown, name, ptUnknown);
            result += '?';
            i = next;
            continue;
        }
        result += ch;
        ++i;
    }
    return result;
}
