// Field classes: each converts between its native record-buffer format (see Fields.h) and the
// typed accessors, text and Variant. Every writer converts and checks first and writes last,
// so a value the field cannot take leaves the record as it was.
#include "platform/db/Fields.h"

#include "platform/classes/Properties.h"
#include "platform/db/DBConsts.h"
#include "platform/db/DataSet.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Locale.h"
#include "platform/rtl/Math.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/Strings.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace {

// FieldTypeName indexes this table with the numeric value of TFieldType, so the entries must stay
// in the enum's order. A type inserted in the enum without its name here shifts the names of the
// types after it.
constexpr const char* FieldTypeNames[] = {
    "Unknown",    "String",    "SmallInt",  "Integer",    "Word",      "Boolean",     "Float",   "Currency",
    "BCD",        "Date",      "Time",      "DateTime",   "Bytes",     "VarBytes",    "AutoInc", "Blob",
    "Memo",       "Graphic",   "FmtMemo",   "ParadoxOle", "DBaseOle",  "TypedBinary", "Cursor",  "FixedChar",
    "WideString", "Largeint",  "ADT",       "Array",      "Reference", "DataSet",     "OraBlob", "OraClob",
    "Variant",    "Interface", "IDispatch", "Guid"};

// Each instantiation is an ordinary function with the TFieldFactory signature, which lets
// FieldClassFactory return a class choice as a plain function address. The new field belongs to
// its component owner.
template <typename T> TField* Make(TComponent* owner) {
    return new T(owner);
}

// Gives the integer form that Currency::FromScaled takes, in ten-thousandths: 12.34567 becomes
// 123456.7 and is rounded to 123457.
std::int64_t CurrencyToScaled(double value) {
    return Round(value * 10000.0);
}

} // namespace

// A value past the end of the table reads as "Unknown". A negative one does too, because the cast
// to an unsigned type makes it very large.
const char* FieldTypeName(TFieldType type) {
    const auto index = static_cast<std::size_t>(type);
    return index < std::size(FieldTypeNames) ? FieldTypeNames[index] : "Unknown";
}

// Widths in bytes of the native record format. They have to agree with what the fields copy:
// NativeToDateTime loads an int32 for dates and times and a double for ftDateTime, and TBCDField
// passes a 34-byte buffer. Zero means the type has no fixed width here, as with strings, bytes and
// blobs.
int FixedDataSize(TFieldType type) {
    switch (type) {
    case ftSmallint:
    case ftWord:
    case ftBoolean:
        return 2;
    case ftInteger:
    case ftAutoInc:
    case ftDate:
    case ftTime:
        return 4;
    case ftFloat:
    case ftCurrency:
    case ftDateTime:
    case ftLargeint:
        return 8;
    case ftBCD:
        return 34;
    default:
        return 0;
    }
}

// A date is stored as an int32 day count shifted by DateDelta, a time as int32 milliseconds since
// midnight, and anything else as a double holding milliseconds. For a time of noon, 43200000 /
// 86400000 gives 0.5; the cast to TDateTime comes before the division, which would otherwise be an
// integer one.
TDateTime NativeToDateTime(TFieldType type, const void* buffer) {
    // The argument's value is irrelevant; its type selects how many bytes are read. Copying with
    // memcpy avoids any alignment demand on the record buffer.
    auto load = [buffer](auto value) {
        std::memcpy(&value, buffer, sizeof value);
        return value;
    };
    switch (type) {
    case ftDate:
        return static_cast<TDateTime>(load(std::int32_t{}) - DateDelta);
    case ftTime:
        return static_cast<TDateTime>(load(std::int32_t{})) / MSecsPerDay;
    default:
        return TimeStampToDateTime(MSecsToTimeStamp(static_cast<std::int64_t>(load(double{}))));
    }
}

// The inverse of NativeToDateTime, and the two must change together. A date keeps just the day
// part and a time just the milliseconds: 0.75 stored as ftTime becomes 64800000. The buffer needs
// 4 bytes for those two types and 8 for the rest.
void DateTimeToNative(TFieldType type, TDateTime value, void* buffer) {
    auto store = [buffer](auto native) { std::memcpy(buffer, &native, sizeof native); };
    const TTimeStamp stamp = DateTimeToTimeStamp(value);
    switch (type) {
    case ftDate:
        store(static_cast<std::int32_t>(stamp.Date));
        break;
    case ftTime:
        store(static_cast<std::int32_t>(stamp.Time));
        break;
    default:
        store(static_cast<double>(TimeStampToMSecs(stamp)));
        break;
    }
}

// Null means that no field class serves the type, and TFieldDef::CreateField turns that into a
// database error. Several types share one class, so what tells them apart has to be set on the
// field afterwards, as CreateField does for ftFixedChar.
TFieldFactory FieldClassFactory(TFieldType type) {
    switch (type) {
    case ftString:
    case ftFixedChar:
        return Make<TStringField>;
    case ftWideString:
        return Make<TWideStringField>;
    case ftGuid:
        return Make<TGuidField>;
    case ftSmallint:
        return Make<TSmallintField>;
    case ftInteger:
        return Make<TIntegerField>;
    case ftWord:
        return Make<TWordField>;
    case ftAutoInc:
        return Make<TAutoIncField>;
    case ftLargeint:
        return Make<TLargeintField>;
    case ftBoolean:
        return Make<TBooleanField>;
    case ftFloat:
        return Make<TFloatField>;
    case ftCurrency:
        return Make<TCurrencyField>;
    case ftBCD:
        return Make<TBCDField>;
    case ftDate:
        return Make<TDateField>;
    case ftTime:
        return Make<TTimeField>;
    case ftDateTime:
        return Make<TDateTimeField>;
    case ftBytes:
        return Make<TBytesField>;
    case ftVarBytes:
        return Make<TVarBytesField>;
    case ftMemo:
    case ftFmtMemo:
    case ftOraClob:
        return Make<TMemoField>;
    case ftGraphic:
        return Make<TGraphicField>;
    case ftBlob:
    case ftParadoxOle:
    case ftDBaseOle:
    case ftTypedBinary:
    case ftOraBlob:
        return Make<TBlobField>;
    default:
        return nullptr;
    }
}

// ---- TFieldDef, TFieldDefs -----------------------------------------------------------------

TFieldDef::TFieldDef(TFieldDefs* owner, const std::string& name, TFieldType dataType, int size, bool required,
                     int fieldNo)
    : owner_(owner), name_(name), dataType_(dataType), size_(size), required_(required), fieldNo_(fieldNo) {}

TFieldDef::~TFieldDef() = default;

// Finds the definition by identity in its owner's list, so the result follows the present order.
// The answer is -1 when the list does not hold it.
int TFieldDef::GetIndex() const {
    for (int i = 0; i < owner_->GetCount(); ++i)
        if (owner_->GetItems(i) == this) return i;
    return -1;
}

// The child list is created on first request and owned by this definition. It receives this
// definition as its parent, which makes TFieldDefs::Add give the members field number 0. Ask
// HasChildDefs first when merely testing, so that no empty list is created.
TFieldDefs* TFieldDef::GetChildDefs() {
    if (!childDefs_) childDefs_ = std::make_unique<TFieldDefs>(owner_->GetDataSet(), this);
    return childDefs_.get();
}

// A child list that was created but never filled counts as no children.
bool TFieldDef::HasChildDefs() const {
    return childDefs_ && childDefs_->GetCount() > 0;
}

TFieldDef* TFieldDef::GetParentDef() const {
    return owner_->GetParentDef();
}

// Builds the field detached, configures it and attaches it last. While detached, SetSize and
// SetFieldKind have no dataset whose inactivity they must check, and the name is already in place
// when TFields::Add looks for duplicates.
TField* TFieldDef::CreateField(TComponent* owner, TDataSet* dataSet) const {
    TFieldFactory factory = FieldClassFactory(dataType_);
    if (!factory) DatabaseErrorFmt(SUnknownFieldType, {name_}, dataSet);
    TField* field = factory(owner);
    try {
        // ftString and ftFixedChar both produce a TStringField, so this flag carries the
        // difference. The static_cast holds because FieldClassFactory returns that class for
        // ftFixedChar.
        if (dataType_ == ftFixedChar) static_cast<TStringField*>(field)->SetFixedChar(true);
        field->SetSize(size_);
        field->SetFieldName(name_);
        field->SetRequired(required_);
        if (internalCalcField_) field->SetFieldKind(fkInternalCalc);
        // The dynamic_cast also matches TCurrencyField, which derives from TFloatField. A
        // precision of 0 leaves the field's own default alone.
        if (auto* floatField = dynamic_cast<TFloatField*>(field); floatField && precision_ > 0)
            floatField->SetPrecision(precision_);
        field->SetDataSet(dataSet);
    } catch (...) {
        // When attaching is refused, for example for a duplicate name, dataSet_ is still null, so
        // freeing the field neither closes the dataset nor touches its field list.
        field->Free();
        throw;
    }
    return field;
}

TFieldDefs::TFieldDefs(TDataSet* dataSet, TFieldDef* parentDef) : dataSet_(dataSet), parentDef_(parentDef) {}

TFieldDefs::~TFieldDefs() = default;

// Names are unique within one list, ignoring case. At the top level the field number is the
// 1-based position, so the third definition added gets number 3. The returned pointer stays owned
// by the list and remains valid until Clear or the list's destruction; growth moves the owning
// pointers, not the definitions.
TFieldDef* TFieldDefs::Add(const std::string& name, TFieldType dataType, int size, bool required) {
    if (name.empty()) DatabaseError(SFieldNameMissing, dataSet_);
    if (IndexOf(name) >= 0) DatabaseErrorFmt(SDuplicateFieldName, {name}, dataSet_);
    // Members of an object field carry no number of their own in the record's column list.
    const int fieldNo = parentDef_ ? 0 : GetCount() + 1;
    items_.emplace_back(new TFieldDef(this, name, dataType, size, required, fieldNo));
    updated_ = false;
    return items_.back().get();
}

// Destroys the definitions, so pointers obtained from Add, Find or GetItems must not be used
// afterwards. Resetting updated_ lets the next Update ask the dataset again.
void TFieldDefs::Clear() {
    items_.clear();
    updated_ = false;
}

TFieldDef* TFieldDefs::GetItems(int index) const {
    if (index < 0 || index >= GetCount()) DatabaseError(SFieldIndexError, dataSet_);
    return items_[static_cast<std::size_t>(index)].get();
}

int TFieldDefs::IndexOf(const std::string& name) const {
    for (int i = 0; i < GetCount(); ++i)
        if (SameText(items_[static_cast<std::size_t>(i)]->GetName(), name)) return i;
    return -1;
}

// The raising counterpart of IndexOf, which answers -1 for an unknown name.
TFieldDef* TFieldDefs::Find(const std::string& name) const {
    const int index = IndexOf(name);
    if (index < 0) DatabaseErrorFmt(SFieldNotFound, {name}, dataSet_);
    return items_[static_cast<std::size_t>(index)].get();
}

// Asks the dataset for its definitions once and then does nothing until Add or Clear resets the
// flag. A list without a dataset is left as it is.
void TFieldDefs::Update() {
    if (!updated_ && dataSet_) {
        dataSet_->InternalInitFieldDefs();
        // Set after the call, because a dataset that fills this list through Clear and Add resets
        // the flag each time. If InternalInitFieldDefs raises, the flag stays false and a later
        // Update tries again.
        updated_ = true;
    }
}

// Replaces the whole list with copies. The copies are numbered afresh by Add, according to their
// position here. A source that is not a TFieldDefs goes to the base class.
void TFieldDefs::Assign(TPersistent* source) {
    auto* other = dynamic_cast<TFieldDefs*>(source);
    if (!other) {
        TPersistent::Assign(source);
        return;
    }
    // Without this test Clear would empty the source before anything was copied.
    if (other == this) return;
    Clear();
    for (int i = 0; i < other->GetCount(); ++i) {
        TFieldDef* from = other->GetItems(i);
        TFieldDef* to = Add(from->GetName(), from->GetDataType(), from->GetSize(), from->GetRequired());
        to->SetPrecision(from->GetPrecision());
        to->SetInternalCalcField(from->GetInternalCalcField());
        // Copies nested members recursively. Testing HasChildDefs first keeps GetChildDefs from
        // creating empty lists on either side.
        if (from->HasChildDefs()) to->GetChildDefs()->Assign(from->GetChildDefs());
    }
}

// ---- TFields -------------------------------------------------------------------------------

TField* TFields::GetFields(int index) const {
    if (index < 0 || index >= GetCount()) DatabaseError(SFieldIndexError, dataSet_);
    return list_[static_cast<std::size_t>(index)];
}

// Compares without regard to case and returns null for an unknown name; FieldByName raises
// instead.
TField* TFields::FindField(const std::string& fieldName) const {
    for (TField* field : list_)
        if (SameText(field->GetFieldName(), fieldName)) return field;
    return nullptr;
}

TField* TFields::FieldByName(const std::string& fieldName) const {
    TField* field = FindField(fieldName);
    if (!field) DatabaseErrorFmt(SFieldNotFound, {fieldName}, dataSet_);
    return field;
}

TField* TFields::FieldByNumber(int fieldNo) const {
    for (TField* field : list_)
        if (field->GetFieldNo() == fieldNo) return field;
    return nullptr;
}

int TFields::IndexOf(const TField* field) const {
    for (std::size_t i = 0; i < list_.size(); ++i)
        if (list_[i] == field) return static_cast<int>(i);
    return -1;
}

// Unnamed fields skip the duplicate test, so several may be in the list at once. The check comes
// before the push, so a refused field leaves the list unchanged.
void TFields::Add(TField* field) {
    if (!field->GetFieldName().empty() && FindField(field->GetFieldName()))
        DatabaseErrorFmt(SDuplicateFieldName, {field->GetFieldName()}, dataSet_);
    list_.push_back(field);
}

// A field that is not in the list is ignored. The field itself is not freed.
void TFields::Remove(TField* field) {
    const int index = IndexOf(field);
    if (index >= 0) list_.erase(list_.begin() + index);
}

// The index is the position the field has after the move, clamped to the list. Moving A to 2 in A
// B C D first leaves B C D and then inserts at 2, giving B C A D. A field outside the list is
// ignored.
void TFields::SetFieldIndex(TField* field, int index) {
    const int current = IndexOf(field);
    if (current < 0) return;
    index = std::max(0, std::min(index, GetCount() - 1));
    if (index == current) return;
    list_.erase(list_.begin() + current);
    list_.insert(list_.begin() + index, field);
}

// Each field is taken off the list and detached before it is freed, so its BeforeDestruction and
// destructor find no dataset and do not reach back into this list.
void TFields::Clear() {
    while (!list_.empty()) {
        TField* field = list_.back();
        list_.pop_back();
        field->dataSet_ = nullptr;
        // A field with freeing_ set is already being destroyed and has reached this point by
        // closing its dataset. Freeing it here would destroy it twice.
        if (!field->freeing_) field->Free();
    }
}

// ---- TField --------------------------------------------------------------------------------

TField::TField(TComponent* owner) : TComponent(owner) {
    // Starts with the full character range accepted; descendants narrow it, as TIntegerField does
    // with signs and digits.
    validChars_ = TSysCharSet::Range('\0', '\xff');
}

// dataSet_ is null here when TFields::Clear has already detached the field. Otherwise the field
// takes itself off the list, so no dangling pointer stays there.
TField::~TField() {
    if (dataSet_) {
        dataSet_->fields_->Remove(this);
        dataSet_->FieldListChanged();
    }
}

void TField::BeforeDestruction() {
    TComponent::BeforeDestruction();
    if (!dataSet_) return;
    // A dataset with default fields destroys them all at closing, this one with them.
    freeing_ = true;
    // Closing comes before the destructor runs, while the field is still whole. If the close runs
    // TFields::Clear, freeing_ makes it skip this field's Free and dataSet_ comes back null, so
    // the destructor has nothing left to do.
    dataSet_->Close();
}

// Moves the field between datasets, both of which must be inactive; null detaches it. Joining the
// new list comes first because it can raise on a duplicate name, and the field then still belongs
// wholly to its old dataset.
void TField::SetDataSet(TDataSet* dataSet) {
    if (dataSet == dataSet_) return;
    if (dataSet_) dataSet_->CheckInactive();
    if (dataSet) {
        dataSet->CheckInactive();
        dataSet->fields_->Add(this);
    }
    if (dataSet_) {
        dataSet_->fields_->Remove(this);
        dataSet_->FieldListChanged();
    }
    dataSet_ = dataSet;
    if (dataSet_) dataSet_->FieldListChanged();
}

// Changing just the letter case of a name finds this same field, which is why a match with itself
// is accepted. An empty name skips the duplicate test, in step with TFields::Add.
void TField::SetFieldName(const std::string& fieldName) {
    if (fieldName == fieldName_) return;
    if (dataSet_ && !fieldName.empty()) {
        TField* other = dataSet_->FindField(fieldName);
        if (other && other != this) DatabaseErrorFmt(SDuplicateFieldName, {fieldName}, dataSet_);
    }
    fieldName_ = fieldName;
    if (dataSet_) dataSet_->FieldListChanged();
}

void TField::SetFieldKind(TFieldKind kind) {
    if (kind == fieldKind_) return;
    if (dataSet_) dataSet_->CheckInactive();
    fieldKind_ = kind;
}

int TField::GetIndex() const {
    return dataSet_ ? dataSet_->fields_->IndexOf(this) : -1;
}

// The layout event goes out even when the clamped index leaves the field where it was. Without a
// dataset the call has no effect.
void TField::SetIndex(int index) {
    if (!dataSet_) return;
    dataSet_->fields_->SetFieldIndex(this, index);
    dataSet_->DataEvent(deLayoutChange, 0);
}

// CheckSize raises before the assignment, so a refused size leaves the old one. An attached field
// requires an inactive dataset.
void TField::SetSize(int size) {
    if (dataSet_) dataSet_->CheckInactive();
    CheckSize(size);
    size_ = size;
}

void TField::SetReadOnly(bool value) {
    SetLayoutValue(readOnly_, value);
}

void TField::SetVisible(bool value) {
    SetLayoutValue(visible_, value);
}

// A label equal to the field name is kept as an empty string, so renaming the field later does not
// leave the old name behind as a label.
void TField::SetDisplayLabel(const std::string& value) {
    SetLayoutValue(displayLabel_, value == fieldName_ ? std::string() : value);
}

void TField::SetDisplayWidth(int value) {
    SetLayoutValue(displayWidth_, value);
}

void TField::SetAlignment(TAlignment value) {
    SetLayoutValue(alignment_, value);
}

void TField::SetEditMask(const std::string& value) {
    SetLayoutValue(editMask_, value);
}

void TField::LayoutChanged() {
    if (dataSet_) dataSet_->DataEvent(deLayoutChange, 0);
}

// The dataset must be inactive because a lookup's source is changing. The free notification moves
// from the old lookup dataset to the new one, which lets Notification clear the pointer when that
// dataset is destroyed. The cached list is dropped since it was read from the old one.
void TField::SetLookupDataSet(TDataSet* value) {
    if (value == lookupDataSet_) return;
    if (dataSet_) dataSet_->CheckInactive();
    if (lookupDataSet_) lookupDataSet_->RemoveFreeNotification(this);
    lookupDataSet_ = value;
    LookupListChanged();
    if (lookupDataSet_) lookupDataSet_->FreeNotification(this);
}

// Clears the reference to a destroyed lookup dataset, after which LookupValue answers Null instead
// of using a dead pointer.
void TField::Notification(TComponent* component, TOperation operation) {
    TComponent::Notification(component, operation);
    if (operation == opRemove && component == lookupDataSet_) lookupDataSet_ = nullptr;
}

// A lookup field needs its dataset, the key fields on both sides and the result field. Checking on
// binding reports an incomplete setup before LookupValue has to work with it. Unbinding and other
// field kinds pass without a check.
void TField::Bind(bool binding) {
    if (binding && fieldKind_ == fkLookup) {
        if (!lookupDataSet_ || lookupKeyFields_.empty() || lookupResultField_.empty() || keyFields_.empty())
            DatabaseErrorFmt(SLookupInfoError, {GetDisplayName()}, dataSet_);
    }
}

bool TField::GetCanModify() const {
    // Only columns of the record can be written; calculated and lookup values are the dataset's.
    if (!dataSet_ || fieldNo_ <= 0) return false;
    // While a search key is being filled in, membership in the index alone decides; neither the
    // field's nor the dataset's read-only setting is consulted.
    if (dataSet_->GetState() == dsSetKey) return GetIsIndexField();
    return !readOnly_ && dataSet_->GetCanModify();
}

bool TField::GetIsIndexField() const {
    return dataSet_ && fieldKind_ == fkData && dataSet_->GetIsIndexField(const_cast<TField*>(this));
}

// Sends the address of a local pointer, which reaches a link as the TField** of
// TDataLink::FocusControl, so a receiver can change it. The address is valid only during this call
// and must not be kept.
void TField::FocusControl() {
    if (!dataSet_) return;
    TField* field = this;
    dataSet_->DataEvent(deFocusControl, reinterpret_cast<std::intptr_t>(&field));
}

// The common read path of the typed accessors. True means a value exists; false means null. A null
// buffer asks just that question and copies nothing. A real buffer must hold GetDataSize bytes.
bool TField::GetData(void* buffer) const {
    // During Validate the answer comes from the proposed value, so an OnValidate handler sees it
    // through the ordinary accessors although the record has not changed. A null proposed buffer
    // reads as a null field.
    if (validating_) {
        if (!validatingBuffer_) return false;
        if (buffer) std::memcpy(buffer, validatingBuffer_, static_cast<std::size_t>(GetDataSize()));
        return true;
    }
    if (!dataSet_) DatabaseErrorFmt(SDataSetMissing, {GetDisplayName()});
    if (lookupBit_ >= 0) return dataSet_->GetLookupData(const_cast<TField*>(this), buffer);
    return dataSet_->GetFieldData(const_cast<TField*>(this), buffer);
}

// The common write path of the typed setters. Lookup values are dealt with before SetFieldData
// because afterwards the record, or the key they depend on, already holds the new value.
void TField::SetData(const void* buffer) {
    if (!dataSet_) DatabaseErrorFmt(SDataSetMissing, {GetDisplayName()});
    // A value written over a lookup's stays as written: the lookup is settled first.
    if (lookupBit_ >= 0)
        dataSet_->GetLookupData(this, nullptr);
    else if (keyOfLookups_ != 0)
        dataSet_->KeepLookups(keyOfLookups_);
    dataSet_->SetFieldData(this, buffer);
}

// Exposes the proposed value to GetData while the handler runs. A handler rejects the value by
// raising: the exception passes on to the caller after the field has returned to reading the
// record. Both exits must reset the two members, or later reads would use a buffer that may no
// longer exist.
void TField::Validate(const void* buffer) {
    if (!OnValidate) return;
    validatingBuffer_ = buffer;
    validating_ = true;
    try {
        OnValidate(this);
    } catch (...) {
        validating_ = false;
        validatingBuffer_ = nullptr;
        throw;
    }
    validating_ = false;
    validatingBuffer_ = nullptr;
}

void TField::Change() {
    if (OnChange) OnChange(this);
}

bool TField::IsNull() const {
    return !GetData(nullptr);
}

// Raises and does not return, which is why the accessors below that promise a value have no return
// statement. They are defaults for conversions a field class does not support; a descendant
// overrides those it does.
void TField::AccessError(const char* typeName) const {
    DatabaseErrorFmt(SFieldAccessError, {GetDisplayName(), std::string(typeName)});
}

// Takes its bounds as text, so integer and floating-point fields can share one message.
void TField::RangeError(const std::string& value, const std::string& minimum,
                        const std::string& maximum) const {
    DatabaseErrorFmt(SFieldRangeError, {value, GetDisplayName(), minimum, maximum});
}

std::string TField::GetAsString() const {
    AccessError("String");
}
void TField::SetAsString(const std::string&) {
    AccessError("String");
}
int TField::GetAsInteger() const {
    AccessError("Integer");
}
void TField::SetAsInteger(int) {
    AccessError("Integer");
}
double TField::GetAsFloat() const {
    AccessError("Float");
}
void TField::SetAsFloat(double) {
    AccessError("Float");
}
// Goes through double by default. TBCDField overrides this pair to keep its scaled integer exact.
Currency TField::GetAsCurrency() const {
    return Currency::FromDouble(GetAsFloat());
}
void TField::SetAsCurrency(Currency value) {
    SetAsFloat(value.ToDouble());
}
bool TField::GetAsBoolean() const {
    AccessError("Boolean");
}
void TField::SetAsBoolean(bool) {
    AccessError("Boolean");
}
TDateTime TField::GetAsDateTime() const {
    AccessError("DateTime");
}
void TField::SetAsDateTime(TDateTime) {
    AccessError("DateTime");
}

// Null is settled here, so a GetValueAsVariant override needs no null case of its own.
Variant TField::GetAsVariant() const {
    if (IsNull()) return Variant::Null();
    return GetValueAsVariant();
}

// Null and empty variants both clear the field. Only EVariantError is translated; a range or
// length error raised by the field's own setter passes through unchanged.
void TField::SetAsVariant(const Variant& value) {
    if (value.IsNull() || value.IsEmpty()) {
        Clear();
        return;
    }
    try {
        SetValueFromVariant(value);
    } catch (const EVariantError&) {
        // A value of a kind the field cannot take: the field's own error, nothing written.
        DatabaseErrorFmt(SFieldValueError, {GetDisplayName()});
    }
}

Variant TField::GetValueAsVariant() const {
    AccessError("Variant");
}
void TField::SetValueFromVariant(const Variant&) {
    AccessError("Variant");
}

// An OnGetText handler replaces the built-in formatting entirely and is called for null fields
// too. Without a handler a null field gives empty text, except for blobs, whose FormatText shows a
// type name even when there is no data.
void TField::DoGetText(std::string& text, bool displayText) const {
    text.clear();
    if (OnGetText)
        OnGetText(const_cast<TField*>(this), text, displayText);
    else if (!IsNull() || GetIsBlob())
        FormatText(text, displayText);
}

std::string TField::GetText() const {
    std::string text;
    DoGetText(text, false);
    return text;
}

std::string TField::GetDisplayText() const {
    std::string text;
    DoGetText(text, true);
    return text;
}

// The counterpart of DoGetText: with an OnSetText handler, storing the value is left to the
// handler.
void TField::SetText(const std::string& value) {
    if (OnSetText)
        OnSetText(this, value);
    else
        SetAsString(value);
}

// The guard object switches the dataset to another state so that an ordinary read finds the old,
// new or current value. The variant is built before the guard goes out of scope, so the read
// happens entirely in that state.
Variant TField::ValueInState(int state) const {
    if (!dataSet_) return Variant::Null();
    TDataSet::TTempState inState(dataSet_, static_cast<TDataSetState>(state));
    return GetAsVariant();
}

Variant TField::GetOldValue() const {
    return ValueInState(dsOldValue);
}
Variant TField::GetNewValue() const {
    return ValueInState(dsNewValue);
}
Variant TField::GetCurValue() const {
    return ValueInState(dsCurValue);
}

// Uses the same guard as ValueInState, this time around a write, so SetAsVariant and its checks
// run with the dataset in dsNewValue.
void TField::SetNewValue(const Variant& value) {
    if (!dataSet_) return;
    TDataSet::TTempState writingNewValue(dataSet_, dsNewValue);
    SetAsVariant(value);
}

// Finds the result for the dataset's present key values. Without caching each call searches the
// lookup dataset; with caching the first call reads that dataset into a hash map and later calls
// just probe it. A missing or closed lookup dataset, or an unknown key, gives Null.
Variant TField::LookupValue() {
    if (!lookupDataSet_ || !lookupDataSet_->GetActive()) return Variant::Null();
    if (!lookupCache_)
        return lookupDataSet_->Lookup(lookupKeyFields_, dataSet_->GetFieldValues(keyFields_),
                                      lookupResultField_);
    if (!lookupList_) {
        // The first record of a key wins, as a search from the first record finds it.
        auto list = std::make_shared<std::unordered_map<Variant, Variant, TVarHash, TVarEqual>>();
        // The scan below moves the lookup dataset's cursor, so its position is remembered and
        // controls are held still. The bookmark can be empty, in which case there is no position
        // to return to.
        TBookmarkStr position = lookupDataSet_->GetBookmarkStr();
        lookupDataSet_->DisableControls();
        try {
            // emplace leaves an existing key alone: if key 7 gives North in an early record and
            // South in a later one, the list keeps North.
            for (lookupDataSet_->First(); !lookupDataSet_->GetEof(); lookupDataSet_->Next())
                list->emplace(lookupDataSet_->GetFieldValues(lookupKeyFields_),
                              lookupDataSet_->GetFieldValues(lookupResultField_));
            if (!position.empty()) lookupDataSet_->SetBookmarkStr(position);
        } catch (...) {
            // Balances DisableControls before the exception goes on. lookupList_ has not been
            // assigned yet, so a half-read list is dropped and the next call reads it again.
            lookupDataSet_->EnableControls();
            throw;
        }
        lookupDataSet_->EnableControls();
        lookupList_ = list;
        // The alike fields without a list would read the same one.
        TFields* fields = dataSet_->GetFields();
        // Sharing spares each similar field its own scan. Dataset, key fields and result field
        // must all match, since together they determine the list's contents.
        for (int i = 0; i < fields->GetCount(); ++i) {
            TField* other = fields->GetFields(i);
            if (!other->lookupList_ && other->fieldKind_ == fkLookup && other->lookupCache_ &&
                other->lookupDataSet_ == lookupDataSet_ && other->lookupKeyFields_ == lookupKeyFields_ &&
                other->lookupResultField_ == lookupResultField_)
                other->lookupList_ = list;
        }
    }
    const auto found = lookupList_->find(dataSet_->GetFieldValues(keyFields_));
    return found == lookupList_->end() ? Variant::Null() : found->second;
}

// Drops this field's reference alone; fields that share the list keep it until their own reference
// is reset. Raising the dataset's generation marks the lookup values stored with its records as
// outdated.
void TField::LookupListChanged() {
    lookupList_.reset();
    // The values kept in the records were computed with the old list.
    if (dataSet_) ++dataSet_->lookupGeneration_;
}

// Drops the list even when the value is unchanged, so the next cached lookup reads the lookup
// dataset again.
void TField::SetLookupCache(bool value) {
    lookupCache_ = value;
    LookupListChanged();
}

// Nothing is read at this point; the list is rebuilt when a cached lookup next needs it.
void TField::RefreshLookupList() {
    LookupListChanged();
}

// ---- TStringField --------------------------------------------------------------------------

TStringField::TStringField(TComponent* owner) : TField(owner) {
    SetDataType(ftString);
    SetSize(20);
}

// Both ends are allowed, so a size of 0 passes and 8192 is the largest.
void TStringField::CheckSize(int size) const {
    if (size < 0 || size > 8192) DatabaseError(SInvalidFieldSize);
}

// The text ends at the first zero byte, which drops the padding that SetAsString leaves. A null
// field returns false and leaves the argument untouched.
bool TStringField::ReadText(std::string& text) const {
    std::string buffer(static_cast<std::size_t>(GetDataSize()), '\0');
    if (!GetData(buffer.data())) return false;
    text.assign(buffer.c_str());
    return true;
}

// Null and empty text give the same result here; use IsNull to tell them apart.
std::string TStringField::GetAsString() const {
    std::string text;
    ReadText(text);
    return text;
}

// The limit counts bytes, not characters, and is one less than GetDataSize: a 21-byte buffer takes
// 20 bytes of text. An empty value is written as empty text and does not clear the field, unlike
// in the numeric, boolean and date fields.
void TStringField::SetAsString(const std::string& value) {
    std::string buffer(static_cast<std::size_t>(GetDataSize()), '\0');
    // What a row would store is refused whole when it does not fit: cut, it could end inside a character
    // and the user would not know what was lost. Calculated and looked-up texts only show, and are cut.
    if (GetFieldKind() == fkData && value.size() > buffer.size() - 1)
        DatabaseErrorFmt(SFieldValueTooLong, {GetDisplayName(), static_cast<int>(buffer.size() - 1)});
    // At most size - 1 bytes are copied into a zero-filled buffer, so a terminating zero remains
    // for ReadText even when the text is cut.
    std::memcpy(buffer.data(), value.data(), std::min(value.size(), buffer.size() - 1));
    SetData(buffer.data());
}

// The typed reads parse the stored text on each call. A null field hands the parser an empty
// string, whereas a numeric field answers 0 for null.
int TStringField::GetAsInteger() const {
    return StrToInt(GetAsString());
}
void TStringField::SetAsInteger(int value) {
    SetAsString(IntToStr(value));
}
double TStringField::GetAsFloat() const {
    return StrToFloat(GetAsString());
}
void TStringField::SetAsFloat(double value) {
    SetAsString(FloatToStr(value));
}
TDateTime TStringField::GetAsDateTime() const {
    return StrToDateTime(GetAsString());
}
void TStringField::SetAsDateTime(TDateTime value) {
    SetAsString(DateTimeToStr(value));
}

// The first letter decides: T or Y in either case is true, anything else is false, including "1",
// empty text and null. SetAsBoolean writes "T" or "F", which read back correctly.
bool TStringField::GetAsBoolean() const {
    const std::string text = GetAsString();
    return !text.empty() && (text[0] == 'T' || text[0] == 't' || text[0] == 'Y' || text[0] == 'y');
}

void TStringField::SetAsBoolean(bool value) {
    SetAsString(value ? "T" : "F");
}

Variant TStringField::GetValueAsVariant() const {
    return Variant(GetAsString());
}
void TStringField::SetValueFromVariant(const Variant& value) {
    SetAsString(value.AsString());
}

TWideStringField::TWideStringField(TComponent* owner) : TStringField(owner) {
    SetDataType(ftWideString);
}

TGuidField::TGuidField(TComponent* owner) : TStringField(owner) {
    SetDataType(ftGuid);
    // The base constructor has already set size 20, checked by the TStringField rule because this
    // class's CheckSize is not yet in effect at that time. From here on 38 is the one size
    // accepted.
    SetSize(38);
}

void TGuidField::CheckSize(int size) const {
    if (size != 38) DatabaseError(SInvalidFieldSize);
}

// ---- Numeric fields ------------------------------------------------------------------------

TNumericField::TNumericField(TComponent* owner) : TField(owner) {
    SetAlignment(taRightJustify);
}

void TNumericField::SetDisplayFormat(const std::string& value) {
    SetLayoutValue(displayFormat_, value);
}

void TNumericField::SetEditFormat(const std::string& value) {
    SetLayoutValue(editFormat_, value);
}

// Edit text uses the edit format and falls back to the display format when there is none. Display
// text does not borrow the edit format. An empty result tells the caller to use its default
// formatting.
const std::string& TNumericField::TextFormat(bool displayText) const {
    return displayText || editFormat_.empty() ? displayFormat_ : editFormat_;
}

int TNumericField::GetAsInteger() const {
    return static_cast<int>(Round(GetAsFloat()));
}
void TNumericField::SetAsInteger(int value) {
    SetAsFloat(value);
}

// Blank text means null, not zero. Parsing finishes before anything is written, so text that is
// not a number leaves the old value in place.
void TNumericField::SetAsString(const std::string& value) {
    if (Trim(value).empty()) {
        Clear();
        return;
    }
    double number = 0;
    if (!TryStrToFloat(value, number))
        DatabaseErrorFmt(SInvalidFloatValue, {ErrorTextHead(value), GetDisplayName()});
    SetAsFloat(number);
}

TIntegerField::TIntegerField(TComponent* owner)
    : TIntegerField(owner, ftInteger, std::numeric_limits<std::int32_t>::min(),
                    std::numeric_limits<std::int32_t>::max()) {}

// lowest and highest are the limits of the storage type, which CheckRange enforces even when the
// user has set no range. They are what makes the narrowing casts in SetAsLargeInt lossless.
TIntegerField::TIntegerField(TComponent* owner, TFieldType type, std::int64_t lowest, std::int64_t highest)
    : TNumericField(owner), lowest_(lowest), highest_(highest) {
    SetDataType(type);
    SetValidChars(TSysCharSet{'+', '-'} + TSysCharSet::Range('0', '9'));
}

TSmallintField::TSmallintField(TComponent* owner) : TIntegerField(owner, ftSmallint, -32768, 32767) {}
TWordField::TWordField(TComponent* owner) : TIntegerField(owner, ftWord, 0, 65535) {}
TAutoIncField::TAutoIncField(TComponent* owner)
    : TIntegerField(owner, ftAutoInc, std::numeric_limits<std::int32_t>::min(),
                    std::numeric_limits<std::int32_t>::max()) {}
TLargeintField::TLargeintField(TComponent* owner)
    : TIntegerField(owner, ftLargeint, std::numeric_limits<std::int64_t>::min(),
                    std::numeric_limits<std::int64_t>::max()) {}

// The width of the stored value selects the read, and the result is widened to 64 bits. On null
// the function returns false and callers keep what they put in the argument, which is how
// GetAsLargeInt arrives at 0.
bool TIntegerField::ReadInteger(std::int64_t& value) const {
    switch (GetDataSize()) {
    case 2: {
        std::uint16_t data = 0;
        if (!GetData(&data)) return false;
        // The same 16 bits mean different numbers: 0xFFFF is 65535 in a ftWord field and -1 in a
        // ftSmallint one.
        value = GetDataType() == ftWord ? static_cast<std::int64_t>(data)
                                        : static_cast<std::int64_t>(static_cast<std::int16_t>(data));
        return true;
    }
    case 8:
        return GetData(&value);
    default: {
        std::int32_t data = 0;
        if (!GetData(&data)) return false;
        value = data;
        return true;
    }
    }
}

// With both bounds at 0 no user range applies; once either is nonzero, both do. The user range is
// then cut to the type's limits: -10 to 100000 on a word field becomes 0 to 65535.
void TIntegerField::CheckRange(std::int64_t value) const {
    const bool ownRange = minValue_ != 0 || maxValue_ != 0;
    const std::int64_t lowest = ownRange ? std::max(minValue_, lowest_) : lowest_;
    const std::int64_t highest = ownRange ? std::min(maxValue_, highest_) : highest_;
    if (value < lowest || value > highest)
        RangeError(std::to_string(value), std::to_string(lowest), std::to_string(highest));
}

std::int64_t TIntegerField::GetAsLargeInt() const {
    std::int64_t value = 0;
    ReadInteger(value);
    return value;
}

// Integer, float, text and variant writes all end here, so the range is checked in one place and
// before the record is touched.
void TIntegerField::SetAsLargeInt(std::int64_t value) {
    CheckRange(value);
    switch (GetDataSize()) {
    case 2: {
        // Keeps the low 16 bits, which suits signed fields as well: -1 is stored as 0xFFFF and
        // ReadInteger turns it back into -1.
        const auto data = static_cast<std::uint16_t>(value);
        SetData(&data);
        break;
    }
    case 8:
        SetData(&value);
        break;
    default: {
        const auto data = static_cast<std::int32_t>(value);
        SetData(&data);
        break;
    }
    }
}

int TIntegerField::GetAsInteger() const {
    return static_cast<int>(GetAsLargeInt());
}
void TIntegerField::SetAsInteger(int value) {
    SetAsLargeInt(value);
}
double TIntegerField::GetAsFloat() const {
    return static_cast<double>(GetAsLargeInt());
}

void TIntegerField::SetAsFloat(double value) {
    const double rounded = std::nearbyint(value);
    // Converting a double outside the int64 range is undefined in C++, so the bound of 9.2e18 lies
    // just inside the limit of about 9.223e18. NaN and infinities are refused as well. The field's
    // own range is checked afterwards by SetAsLargeInt.
    if (!std::isfinite(rounded) || rounded < -9.2e18 || rounded > 9.2e18)
        RangeError(FloatToStr(value), std::to_string(lowest_), std::to_string(highest_));
    SetAsLargeInt(static_cast<std::int64_t>(rounded));
}

std::string TIntegerField::GetAsString() const {
    std::int64_t value = 0;
    return ReadInteger(value) ? IntToStr(value) : std::string();
}

void TIntegerField::SetAsString(const std::string& value) {
    if (Trim(value).empty()) {
        Clear();
        return;
    }
    std::int64_t number = 0;
    if (!TryStrToInt64(value, number))
        DatabaseErrorFmt(SInvalidIntegerValue, {ErrorTextHead(value), GetDisplayName()});
    SetAsLargeInt(number);
}

// Without a format the digits come straight from the 64-bit integer. A format goes through double,
// which represents integers exactly up to 2^53.
void TIntegerField::FormatText(std::string& text, bool displayText) const {
    std::int64_t value = 0;
    if (!ReadInteger(value)) return;
    const std::string& format = TextFormat(displayText);
    text = format.empty() ? IntToStr(value) : FormatFloat(format, static_cast<double>(value));
}

// A word value becomes an int variant because numbers up to 65535 do not fit a signed short.
Variant TIntegerField::GetValueAsVariant() const {
    const std::int64_t value = GetAsLargeInt();
    if (GetDataType() == ftLargeint) return Variant(value);
    if (GetDataType() == ftSmallint) return Variant(static_cast<short>(value));
    return Variant(static_cast<int>(value));
}

void TIntegerField::SetValueFromVariant(const Variant& value) {
    SetAsLargeInt(value.AsInt64());
}

TFloatField::TFloatField(TComponent* owner) : TFloatField(owner, ftFloat) {}

TFloatField::TFloatField(TComponent* owner, TFieldType type) : TNumericField(owner) {
    SetDataType(type);
}

// The decimal separator is compared when a character is tested, so it is not part of a fixed set
// the way TIntegerField's characters are.
bool TFloatField::IsValidChar(char ch) const {
    return (ch >= '0' && ch <= '9') || ch == '+' || ch == '-' || ch == 'E' || ch == 'e' ||
           ch == DecimalSeparator;
}

TCurrencyField::TCurrencyField(TComponent* owner) : TFloatField(owner, ftCurrency) {
    SetCurrency(true);
}

// Anything below 2 selects the full 15 digits rather than 2, and larger values are capped: 1 gives
// 15, 2 stays 2, 20 gives 15. Fifteen is the number of decimal digits a double reliably holds.
void TFloatField::SetPrecision(int value) {
    SetLayoutValue(precision_, std::clamp(value < 2 ? 15 : value, 2, 15));
}

void TFloatField::SetCurrency(bool value) {
    SetLayoutValue(currency_, value);
}

double TFloatField::GetAsFloat() const {
    double value = 0;
    return GetData(&value) ? value : 0.0;
}

// Follows the convention of TIntegerField::CheckRange: two zero bounds mean no limit, and
// otherwise both apply, ends included.
void TFloatField::SetAsFloat(double value) {
    if ((minValue_ != 0 || maxValue_ != 0) && (value < minValue_ || value > maxValue_))
        RangeError(FloatToStr(value), FloatToStr(minValue_), FloatToStr(maxValue_));
    SetData(&value);
}

std::string TFloatField::GetAsString() const {
    double value = 0;
    return GetData(&value) ? FloatToStr(value) : std::string();
}

// An explicit format wins over the currency setting, and general notation is the last resort.
// Currency edit text uses ffFixed, which has no currency sign, because edited text goes back
// through SetAsString and has to parse as a number.
void TFloatField::FormatText(std::string& text, bool displayText) const {
    double value = 0;
    if (!GetData(&value)) return;
    const std::string& format = TextFormat(displayText);
    if (!format.empty())
        text = FormatFloat(format, value);
    else if (currency_)
        text = displayText ? FloatToStrF(value, ffCurrency, precision_, CurrencyDecimals)
                           : FloatToStrF(value, ffFixed, precision_, CurrencyDecimals);
    else
        text = FloatToStrF(value, ffGeneral, precision_, 0);
}

// The value is held as a double in both cases; ftCurrency differs in handing it out as a Currency
// variant.
Variant TFloatField::GetValueAsVariant() const {
    if (GetDataType() == ftCurrency) return Variant(Currency::FromDouble(GetAsFloat()));
    return Variant(GetAsFloat());
}

void TFloatField::SetValueFromVariant(const Variant& value) {
    SetAsFloat(value.AsDouble());
}

// ---- TBCDField -----------------------------------------------------------------------------

TBCDField::TBCDField(TComponent* owner) : TNumericField(owner) {
    SetDataType(ftBCD);
    SetSize(4);
}

// The first 8 bytes of the 34-byte buffer hold the value as an integer in ten-thousandths, so
// 12.34 is stored as 123400. GetData may fill the whole native size, so the buffer must not be
// shortened to those 8 bytes. Null reads as zero.
Currency TBCDField::GetAsCurrency() const {
    char buffer[34] = {};
    if (!GetData(buffer)) return Currency();
    std::int64_t scaled = 0;
    std::memcpy(&scaled, buffer, sizeof scaled);
    return Currency::FromScaled(scaled);
}

// Writes the scaled integer directly, without passing through double. The remaining bytes are
// zeroed so the record gets no leftover stack contents.
void TBCDField::SetAsCurrency(Currency value) {
    char buffer[34] = {};
    const std::int64_t scaled = value.Scaled;
    std::memcpy(buffer, &scaled, sizeof scaled);
    SetData(buffer);
}

double TBCDField::GetAsFloat() const {
    return GetAsCurrency().ToDouble();
}
// Digits beyond the fourth decimal are rounded away: 1.23456 becomes 12346 and reads back as
// 1.2346.
void TBCDField::SetAsFloat(double value) {
    SetAsCurrency(Currency::FromScaled(CurrencyToScaled(value)));
}
std::string TBCDField::GetAsString() const {
    return IsNull() ? std::string() : FloatToStr(GetAsFloat());
}

void TBCDField::FormatText(std::string& text, bool displayText) const {
    if (IsNull()) return;
    const std::string& format = TextFormat(displayText);
    text = format.empty() ? FloatToStr(GetAsFloat()) : FormatFloat(format, GetAsFloat());
}

Variant TBCDField::GetValueAsVariant() const {
    return Variant(GetAsCurrency());
}
void TBCDField::SetValueFromVariant(const Variant& value) {
    SetAsCurrency(value.AsCurrency());
}

// ---- TBooleanField -------------------------------------------------------------------------

TBooleanField::TBooleanField(TComponent* owner) : TField(owner) {
    SetDataType(ftBoolean);
}

// The first semicolon separates the true text from the false one, so "Yes;No" gives Yes and No,
// while "A;B;C" gives A and "B;C". Without a semicolon the false text is empty. When both parts
// are empty, True and False are used, although displayValues_ keeps the string as given.
void TBooleanField::SetDisplayValues(const std::string& value) {
    const std::size_t separator = value.find(';');
    std::string trueText = separator == std::string::npos ? value : value.substr(0, separator);
    std::string falseText = separator == std::string::npos ? std::string() : value.substr(separator + 1);
    if (trueText.empty() && falseText.empty()) {
        trueText = "True";
        falseText = "False";
    }
    displayValues_ = value;
    trueText_ = trueText;
    falseText_ = falseText;
    LayoutChanged();
}

// Any nonzero value counts as true, while SetAsBoolean writes exactly 1. Null reads as false;
// GetAsString tells it apart by returning empty text.
bool TBooleanField::GetAsBoolean() const {
    std::uint16_t data = 0;
    return GetData(&data) && data != 0;
}

void TBooleanField::SetAsBoolean(bool value) {
    const std::uint16_t data = value ? 1 : 0;
    SetData(&data);
}

int TBooleanField::GetAsInteger() const {
    return GetAsBoolean() ? 1 : 0;
}
void TBooleanField::SetAsInteger(int value) {
    SetAsBoolean(value != 0);
}

std::string TBooleanField::GetAsString() const {
    std::uint16_t data = 0;
    if (!GetData(&data)) return {};
    return data != 0 ? trueText_ : falseText_;
}

void TBooleanField::SetAsString(const std::string& value) {
    if (value.empty()) {
        Clear();
        return;
    }
    // A leading part of either text is enough, ignoring case.
    auto matches = [&](const std::string& text) { return AnsiSameText(value, text.substr(0, value.size())); };
    // The false text is tried first, so an ambiguous prefix means false: with "On;Off", "o" stores
    // false and "on" stores true. Input longer than both texts matches neither and raises.
    if (matches(falseText_))
        SetAsBoolean(false);
    else if (matches(trueText_))
        SetAsBoolean(true);
    else
        DatabaseErrorFmt(SInvalidBoolValue, {ErrorTextHead(value), GetDisplayName()});
}

Variant TBooleanField::GetValueAsVariant() const {
    return Variant(GetAsBoolean());
}
void TBooleanField::SetValueFromVariant(const Variant& value) {
    SetAsBoolean(value.AsBoolean());
}

// ---- Date and time fields ------------------------------------------------------------------

TDateTimeField::TDateTimeField(TComponent* owner) : TDateTimeField(owner, ftDateTime) {}
// The type passed here chooses the storage format, the parser and the default text, which is why
// the date and time classes need no more than a constructor.
TDateTimeField::TDateTimeField(TComponent* owner, TFieldType type) : TField(owner) {
    SetDataType(type);
}
TDateField::TDateField(TComponent* owner) : TDateTimeField(owner, ftDate) {}
TTimeField::TTimeField(TComponent* owner) : TDateTimeField(owner, ftTime) {}

void TDateTimeField::SetDisplayFormat(const std::string& value) {
    SetLayoutValue(displayFormat_, value);
}

// Eight bytes fit the widest native form, the double of ftDateTime; dates and times use the first
// four. Null reads as 0.0, which is also a valid date-time value, so check IsNull where that
// matters.
TDateTime TDateTimeField::GetAsDateTime() const {
    char buffer[8] = {};
    return GetData(buffer) ? NativeToDateTime(GetDataType(), buffer) : 0.0;
}

// What the type cannot hold is dropped in the conversion: a date field loses the time of day and a
// time field loses the day.
void TDateTimeField::SetAsDateTime(TDateTime value) {
    char buffer[8] = {};
    DateTimeToNative(GetDataType(), value, buffer);
    SetData(buffer);
}

double TDateTimeField::GetAsFloat() const {
    return GetAsDateTime();
}
void TDateTimeField::SetAsFloat(double value) {
    SetAsDateTime(value);
}

// Passes false for displayText, so the display format does not affect this text, even when one is
// set.
std::string TDateTimeField::GetAsString() const {
    std::string text;
    if (!IsNull()) FormatText(text, false);
    return text;
}

// Blank text clears the field. The parser is chosen by the field's type and runs before the write,
// so a parsing error leaves the record unchanged.
void TDateTimeField::SetAsString(const std::string& value) {
    if (Trim(value).empty()) {
        Clear();
        return;
    }
    switch (GetDataType()) {
    case ftDate:
        SetAsDateTime(StrToDate(value));
        break;
    case ftTime:
        SetAsDateTime(StrToTime(value));
        break;
    default:
        SetAsDateTime(StrToDateTime(value));
        break;
    }
}

// The display format applies to display text alone; edit text keeps the type's standard form,
// which the matching parser in SetAsString is given back after editing.
void TDateTimeField::FormatText(std::string& text, bool displayText) const {
    char buffer[8] = {};
    if (!GetData(buffer)) return;
    const TDateTime value = NativeToDateTime(GetDataType(), buffer);
    if (displayText && !displayFormat_.empty())
        text = FormatDateTime(displayFormat_, value);
    else if (GetDataType() == ftDate)
        text = FormatDateTime("ddddd", value);
    else if (GetDataType() == ftTime)
        text = FormatDateTime("tt", value);
    else
        text = FormatDateTime("c", value);
}

Variant TDateTimeField::GetValueAsVariant() const {
    return Variant::FromDateTime(GetAsDateTime());
}
void TDateTimeField::SetValueFromVariant(const Variant& value) {
    SetAsDateTime(value.AsDateTime());
}

// ---- Bytes ---------------------------------------------------------------------------------

TBytesField::TBytesField(TComponent* owner) : TBytesField(owner, ftBytes) {}

TBytesField::TBytesField(TComponent* owner, TFieldType type) : TField(owner) {
    SetDataType(type);
    SetSize(16);
}

TVarBytesField::TVarBytesField(TComponent* owner) : TBytesField(owner, ftVarBytes) {}

// Returns the full stored width including zero bytes, because fixed-size data has no marker for
// its end.
std::string TBytesField::GetAsString() const {
    std::string buffer(static_cast<std::size_t>(GetDataSize()), '\0');
    return GetData(buffer.data()) ? buffer : std::string();
}

// Shorter input is padded with zeros and longer input is cut without an error. Two bytes written
// to a 16-byte field therefore read back as 16 bytes.
void TBytesField::SetAsString(const std::string& value) {
    std::string buffer(static_cast<std::size_t>(GetDataSize()), '\0');
    std::memcpy(buffer.data(), value.data(), std::min(value.size(), buffer.size()));
    SetData(buffer.data());
}

// The value starts with a 16-bit length, followed by the data. The length is capped at what the
// buffer holds after those 2 bytes, so a damaged prefix cannot cause a read past the end.
std::string TVarBytesField::GetAsString() const {
    std::string buffer(static_cast<std::size_t>(GetDataSize()), '\0');
    if (!GetData(buffer.data())) return {};
    std::uint16_t length = 0;
    std::memcpy(&length, buffer.data(), sizeof length);
    return buffer.substr(2, std::min<std::size_t>(length, buffer.size() - 2));
}

// Input beyond GetSize is cut and the prefix records the length actually kept: "abc" is stored as
// the length 3, the three characters and zeros. GetDataSize must be at least GetSize + 2 for the
// copy to fit.
void TVarBytesField::SetAsString(const std::string& value) {
    std::string buffer(static_cast<std::size_t>(GetDataSize()), '\0');
    const auto length = static_cast<std::uint16_t>(std::min<std::size_t>(value.size(), GetSize()));
    std::memcpy(buffer.data(), &length, sizeof length);
    std::memcpy(buffer.data() + 2, value.data(), length);
    SetData(buffer.data());
}

Variant TBytesField::GetValueAsVariant() const {
    return Variant(GetAsString());
}
void TBytesField::SetValueFromVariant(const Variant& value) {
    SetAsString(value.AsString());
}

// ---- Blobs ---------------------------------------------------------------------------------

TBlobField::TBlobField(TComponent* owner) : TBlobField(owner, ftBlob) {}
TBlobField::TBlobField(TComponent* owner, TFieldType type) : TField(owner) {
    SetDataType(type);
}
TMemoField::TMemoField(TComponent* owner) : TBlobField(owner, ftMemo) {}
TGraphicField::TGraphicField(TComponent* owner) : TBlobField(owner, ftGraphic) {}

// Does nothing unless the field is marked modified, so the dataset is asked to close the blob once
// per change.
void TBlobField::FreeBuffers() {
    if (!modified_) return;
    GetDataSet()->CloseBlob(this);
    modified_ = false;
}

// The type decides the name shown by FormatText; an attached field can change it only while its
// dataset is inactive.
void TBlobField::SetBlobType(TBlobType value) {
    if (GetDataSet()) GetDataSet()->CheckInactive();
    SetDataType(value);
}

namespace {

// Owns a blob stream of the dataset for one read or write.
std::unique_ptr<TStream, TObjectFree> OpenBlob(const TBlobField* field, TBlobStreamMode mode) {
    // CreateBlobStream may return null. Readers then treat the blob as empty, and SetAsString
    // skips the write.
    TDataSet* dataSet = field->GetDataSet();
    if (!dataSet) DatabaseErrorFmt(SDataSetMissing, {field->GetDisplayName()});
    return std::unique_ptr<TStream, TObjectFree>(
        dataSet->CreateBlobStream(const_cast<TBlobField*>(field), mode));
}

} // namespace

int TBlobField::GetBlobSize() const {
    auto stream = OpenBlob(this, bmRead);
    return stream ? static_cast<int>(stream->GetSize()) : 0;
}

// The string is sized from the stream and then shrunk to the bytes really read; a negative read
// count gives empty text. The whole blob is held in memory.
std::string TBlobField::GetAsString() const {
    auto stream = OpenBlob(this, bmRead);
    if (!stream) return {};
    std::string text(static_cast<std::size_t>(stream->GetSize()), '\0');
    stream->SetPosition(0);
    const auto read = stream->Read(text.data(), static_cast<std::int64_t>(text.size()));
    text.resize(static_cast<std::size_t>(std::max<std::int64_t>(read, 0)));
    return text;
}

// Opening with bmWrite replaces the old contents, so an empty value needs no Write call and leaves
// an empty blob, just as Clear does.
void TBlobField::SetAsString(const std::string& value) {
    auto stream = OpenBlob(this, bmWrite);
    if (stream && !value.empty()) stream->Write(value.data(), static_cast<std::int64_t>(value.size()));
}

// A blob is null when it has no bytes, so empty text and null are the same thing here. Each call
// opens a stream to find the size.
bool TBlobField::IsNull() const {
    return GetBlobSize() == 0;
}

// The stream is opened for writing and freed at once with nothing written, which is what empties
// the blob.
void TBlobField::Clear() {
    OpenBlob(this, bmWrite);
}

// Reads from the stream's current position to its end, so a caller who has just written the stream
// must rewind it first. The data is collected completely before the blob is opened for writing.
void TBlobField::LoadFromStream(TStream* stream) {
    std::string data(static_cast<std::size_t>(stream->GetSize() - stream->GetPosition()), '\0');
    const auto read = stream->Read(data.data(), static_cast<std::int64_t>(data.size()));
    data.resize(static_cast<std::size_t>(std::max<std::int64_t>(read, 0)));
    SetAsString(data);
}

// Writes at the target's current position and does not rewind it, so several blobs can be saved
// one after another.
void TBlobField::SaveToStream(TStream* stream) const {
    const std::string data = GetAsString();
    stream->Write(data.data(), static_cast<std::int64_t>(data.size()));
}

void TBlobField::FormatText(std::string& text, bool displayText) const {
    // "(Memo)" while empty, "(MEMO)" when the blob holds data.
    std::string name = FieldTypeName(GetDataType());
    if (!IsNull()) name = UpperCase(name);
    text.assign(1, '(').append(name).append(1, ')');
}

// Display text is the type name in parentheses, as for other blobs, while edit text is the memo's
// actual content.
void TMemoField::FormatText(std::string& text, bool displayText) const {
    if (displayText) {
        TBlobField::FormatText(text, displayText);
        return;
    }
    text = GetAsString();
}

Variant TBlobField::GetValueAsVariant() const {
    return Variant(GetAsString());
}
void TBlobField::SetValueFromVariant(const Variant& value) {
    SetAsString(value.AsString());
}
