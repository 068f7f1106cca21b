// Fields of the dataset framework: the field types, field definitions, and the field classes
// that read and write their values in the dataset's record buffers in the native formats below.
//
// Native buffer formats (GetData/SetData, GetFieldData/SetFieldData):
//   ftString, ftFixedChar, ftGuid   zero-terminated text, Size + 1 bytes
//   ftWideString                    zero-terminated UTF-8 text, 2 * Size + 2 bytes
//   ftSmallint, ftWord, ftBoolean   16 bits (a Boolean is 0 or 1)
//   ftInteger, ftAutoInc            32 bits
//   ftLargeint                      64 bits
//   ftFloat, ftCurrency             a double
//   ftBCD                           a Currency (64-bit integer scaled by 10,000) in the first 8 of 34 bytes
//   ftDate                          32 bits: the time-stamp day number (1 Jan 0001 is day 1)
//   ftTime                          32 bits: milliseconds since midnight
//   ftDateTime                      a double of time-stamp milliseconds (TimeStampToMSecs)
//   ftBytes                         Size bytes;  ftVarBytes  a 16-bit length, then Size bytes
//   blob types                      no buffer data: read and written through CreateBlobStream
#pragma once

#include "platform/classes/Component.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Sets.h"
#include "platform/rtl/Variant.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class TDataSet;
class TField;
class TFieldDefs;
class TStream;

// The ordinals 0 to 21 are relied on (column classes by field type).
enum TFieldType {
    ftUnknown,
    ftString,
    ftSmallint,
    ftInteger,
    ftWord,
    ftBoolean,
    ftFloat,
    ftCurrency,
    ftBCD,
    ftDate,
    ftTime,
    ftDateTime,
    ftBytes,
    ftVarBytes,
    ftAutoInc,
    ftBlob,
    ftMemo,
    ftGraphic,
    ftFmtMemo,
    ftParadoxOle,
    ftDBaseOle,
    ftTypedBinary,
    ftCursor,
    ftFixedChar,
    ftWideString,
    ftLargeint,
    ftADT,
    ftArray,
    ftReference,
    ftDataSet,
    ftOraBlob,
    ftOraClob,
    ftVariant,
    ftInterface,
    ftIDispatch,
    ftGuid
};

// A date, a time or both: shown and summed as date-times.
inline bool IsDateTimeType(TFieldType type) {
    return type == ftDate || type == ftTime || type == ftDateTime;
}

// The type's name as messages show it ("Integer", "String", ...).
const char* FieldTypeName(TFieldType type);

// Bytes of the native buffer of a type whose size does not vary (numbers, Boolean, dates and
// times); 0 for the others.
int FixedDataSize(TFieldType type);

// Dates and times in the native buffer formats of ftDate, ftTime and ftDateTime (any other type
// counts as ftDateTime); a buffer holds FixedDataSize(type) bytes.
TDateTime NativeToDateTime(TFieldType type, const void* buffer);
void DateTimeToNative(TFieldType type, TDateTime value, void* buffer);

enum TFieldKind { fkData, fkCalculated, fkLookup, fkInternalCalc };

enum TBlobStreamMode { bmRead, bmWrite, bmReadWrite };

using TBlobType = TFieldType;

using TFieldNotifyEvent = std::function<void(TField* sender)>;
using TFieldGetTextEvent = std::function<void(TField* sender, std::string& text, bool displayText)>;
using TFieldSetTextEvent = std::function<void(TField* sender, const std::string& text)>;

// The record of one column as the dataset describes it before fields exist.
class TFieldDef : public TPersistent {
    TL_CLASS(TFieldDef, TPersistent)
    TFieldDef(TFieldDefs* owner, const std::string& name, TFieldType dataType, int size, bool required,
              int fieldNo);
    ~TFieldDef() override;

    const std::string& GetName() const { return name_; }
    void SetName(const std::string& name) { name_ = name; }
    TFieldType GetDataType() const { return dataType_; }
    void SetDataType(TFieldType dataType) { dataType_ = dataType; }
    int GetSize() const { return size_; }
    void SetSize(int size) { size_ = size; }
    int GetPrecision() const { return precision_; }
    void SetPrecision(int precision) { precision_ = precision; }
    bool GetRequired() const { return required_; }
    void SetRequired(bool required) { required_ = required; }
    int GetFieldNo() const { return fieldNo_; }
    void SetFieldNo(int fieldNo) { fieldNo_ = fieldNo; }
    bool GetInternalCalcField() const { return internalCalcField_; }
    void SetInternalCalcField(bool value) { internalCalcField_ = value; }
    int GetIndex() const;
    TFieldDefs* GetCollection() const { return owner_; }
    // Definitions of an ADT's members; created on first use.
    TFieldDefs* GetChildDefs();
    bool HasChildDefs() const;
    TFieldDef* GetParentDef() const;

    // Creates the field class of the data type, named after the definition and bound to dataSet.
    TField* CreateField(TComponent* owner, TDataSet* dataSet) const;

private:
    TFieldDefs* owner_;
    std::string name_;
    TFieldType dataType_;
    int size_;
    int precision_ = 0;
    bool required_;
    int fieldNo_;
    bool internalCalcField_ = false;
    std::unique_ptr<TFieldDefs> childDefs_;
};

class TFieldDefs : public TPersistent {
    TL_CLASS(TFieldDefs, TPersistent)
    explicit TFieldDefs(TDataSet* dataSet, TFieldDef* parentDef = nullptr);
    ~TFieldDefs() override;
    TFieldDefs(const TFieldDefs&) = delete;
    TFieldDefs& operator=(const TFieldDefs&) = delete;

    // Field numbers count from 1 across the dataset's top-level definitions.
    TFieldDef* Add(const std::string& name, TFieldType dataType, int size = 0, bool required = false);
    void Clear();
    int GetCount() const { return static_cast<int>(items_.size()); }
    TFieldDef* GetItems(int index) const;
    int IndexOf(const std::string& name) const;
    TFieldDef* Find(const std::string& name) const; // raises "Field '%s' not found"
    TDataSet* GetDataSet() const { return dataSet_; }
    TFieldDef* GetParentDef() const { return parentDef_; }
    bool GetUpdated() const { return updated_; }
    void SetUpdated(bool updated) { updated_ = updated; }
    // Refreshes the definitions from the dataset (its InternalInitFieldDefs) when not up to date.
    void Update();
    void Assign(TPersistent* source) override;

private:
    TDataSet* dataSet_;
    TFieldDef* parentDef_;
    std::vector<std::unique_ptr<TFieldDef, TObjectFree>> items_;
    bool updated_ = false;
};

// A dataset's fields in their order.
class TFields : public TObject {
    TL_CLASS(TFields, TObject)
    explicit TFields(TDataSet* dataSet) : dataSet_(dataSet) {}
    TFields(const TFields&) = delete;
    TFields& operator=(const TFields&) = delete;

    int GetCount() const { return static_cast<int>(list_.size()); }
    TField* GetFields(int index) const;
    TField* operator[](int index) const { return GetFields(index); }
    TField* FindField(const std::string& fieldName) const;
    TField* FieldByName(const std::string& fieldName) const;
    TField* FieldByNumber(int fieldNo) const;
    int IndexOf(const TField* field) const;
    TDataSet* GetDataSet() const { return dataSet_; }

private:
    friend class TField;
    friend class TDataSet;
    void Add(TField* field);
    void Remove(TField* field);
    void SetFieldIndex(TField* field, int index);
    // Frees every field (persistent ones too), from the last.
    void Clear();

    TDataSet* dataSet_;
    std::vector<TField*> list_;
};

class TField : public TComponent {
    TL_CLASS(TField, TComponent)
    explicit TField(TComponent* owner);
    ~TField() override;

    TDataSet* GetDataSet() const { return dataSet_; }
    void SetDataSet(TDataSet* dataSet);
    const std::string& GetFieldName() const { return fieldName_; }
    void SetFieldName(const std::string& fieldName);
    std::string GetFullName() const { return fieldName_; }
    TFieldType GetDataType() const { return dataType_; }
    TFieldKind GetFieldKind() const { return fieldKind_; }
    void SetFieldKind(TFieldKind kind);
    bool GetCalculated() const { return fieldKind_ == fkCalculated; }
    bool GetLookup() const { return fieldKind_ == fkLookup; }
    // Number of the column in the record (from 1); calculated and lookup fields have none (below 1).
    int GetFieldNo() const { return fieldNo_; }
    int GetIndex() const;
    void SetIndex(int index);
    // Offset of a calculated or lookup field in the calculated-fields part of a record buffer.
    int GetOffset() const { return offset_; }
    // Bytes of the field's value in a record buffer (native format).
    virtual int GetDataSize() const { return 0; }
    int GetSize() const { return size_; }
    void SetSize(int size);

    bool GetRequired() const { return required_; }
    void SetRequired(bool value) { required_ = value; }
    bool GetReadOnly() const { return readOnly_; }
    void SetReadOnly(bool value);
    bool GetVisible() const { return visible_; }
    void SetVisible(bool value);
    std::string GetDisplayLabel() const { return displayLabel_.empty() ? fieldName_ : displayLabel_; }
    void SetDisplayLabel(const std::string& value);
    std::string GetDisplayName() const { return GetDisplayLabel(); }
    int GetDisplayWidth() const { return displayWidth_ > 0 ? displayWidth_ : GetDefaultWidth(); }
    void SetDisplayWidth(int value);
    TAlignment GetAlignment() const { return alignment_; }
    void SetAlignment(TAlignment value);
    const std::string& GetEditMask() const { return editMask_; }
    void SetEditMask(const std::string& value);
    const TSysCharSet& GetValidChars() const { return validChars_; }
    void SetValidChars(const TSysCharSet& value) { validChars_ = value; }
    virtual bool IsValidChar(char ch) const { return validChars_.Contains(ch); }

    // Values. Reading a null field gives the type's empty value; writing a value the field
    // cannot take raises EConvertError or EDatabaseError and changes nothing.
    virtual std::string GetAsString() const;
    virtual void SetAsString(const std::string& value);
    virtual int GetAsInteger() const;
    virtual void SetAsInteger(int value);
    virtual double GetAsFloat() const;
    virtual void SetAsFloat(double value);
    virtual Currency GetAsCurrency() const;
    virtual void SetAsCurrency(Currency value);
    virtual bool GetAsBoolean() const;
    virtual void SetAsBoolean(bool value);
    virtual TDateTime GetAsDateTime() const;
    virtual void SetAsDateTime(TDateTime value);
    // Null when the field has no value.
    Variant GetAsVariant() const;
    void SetAsVariant(const Variant& value);
    // The edit text (OnGetText with displayText false) and the display text (true).
    std::string GetText() const;
    void SetText(const std::string& value);
    std::string GetDisplayText() const;
    virtual bool IsNull() const;
    virtual void Clear() { SetData(nullptr); }
    // The value before the current edit, the value being written, and the stored value.
    Variant GetOldValue() const;
    Variant GetNewValue() const;
    void SetNewValue(const Variant& value);
    Variant GetCurValue() const;
    virtual bool GetIsBlob() const { return false; }
    // The dataset orders its records by this field (its index or last sort).
    bool GetIsIndexField() const;
    bool IsBlob() const { return GetIsBlob(); }
    virtual bool GetCanModify() const;
    void FocusControl();

    // Copies the value in native format into buffer (nullptr: only asks); false when null.
    bool GetData(void* buffer) const;
    // Writes a value in native format; nullptr makes the field null.
    void SetData(const void* buffer);
    // Runs OnValidate with the value about to be written readable through the field.
    virtual void Validate(const void* buffer);

    // Lookup fields: the value of LookupResultField in LookupDataSet's record whose LookupKeyFields
    // equal this dataset's KeyFields.
    TDataSet* GetLookupDataSet() const { return lookupDataSet_; }
    void SetLookupDataSet(TDataSet* value);
    const std::string& GetLookupKeyFields() const { return lookupKeyFields_; }
    void SetLookupKeyFields(const std::string& value) { lookupKeyFields_ = value; }
    const std::string& GetLookupResultField() const { return lookupResultField_; }
    void SetLookupResultField(const std::string& value) { lookupResultField_ = value; }
    const std::string& GetKeyFields() const { return keyFields_; }
    void SetKeyFields(const std::string& value) { keyFields_ = value; }
    // With LookupCache the lookup dataset is read once into a list of keys and results, instead of
    // being searched for every record; RefreshLookupList drops the list, which is read again at the
    // next lookup (after the lookup dataset changed or was reopened). The fields of a dataset that
    // look up the same result by the same key read the lookup dataset once for all of them.
    bool GetLookupCache() const { return lookupCache_; }
    void SetLookupCache(bool value);
    void RefreshLookupList();

    TFieldNotifyEvent OnChange;
    TFieldNotifyEvent OnValidate;
    TFieldGetTextEvent OnGetText;
    TFieldSetTextEvent OnSetText;

protected:
    // Descendants set their type in their constructor.
    void SetDataType(TFieldType type) { dataType_ = type; }
    virtual int GetDefaultWidth() const { return 10; }
    // The text of the value without OnGetText.
    virtual void FormatText(std::string& text, bool displayText) const { text = GetAsString(); }
    virtual Variant GetValueAsVariant() const;
    virtual void SetValueFromVariant(const Variant& value);
    virtual void CheckSize(int size) const {}
    // Fires OnChange; the dataset calls it after a value was written.
    virtual void Change();
    void DoGetText(std::string& text, bool displayText) const;
    void Notification(TComponent* component, TOperation operation) override;
    // A field leaving an open dataset closes it first: its buffers are laid out with the field.
    void BeforeDestruction() override;
    // The record's value in the native format, or false when null.
    template <typename T> bool ReadValue(T& value) const { return GetData(&value); }
    [[noreturn]] void AccessError(const char* typeName) const;
    [[noreturn]] void RangeError(const std::string& value, const std::string& minimum,
                                 const std::string& maximum) const;
    // Stores a value that changes how the field is shown; the dataset's controls lay out again.
    template <typename T> void SetLayoutValue(T& member, const T& value) {
        if (member == value) return;
        member = value;
        LayoutChanged();
    }
    void LayoutChanged();
    // The lookup's value for the record's keys (Null without an open lookup dataset).
    Variant LookupValue();
    void CalcLookupValue() { SetAsVariant(LookupValue()); }
    void LookupListChanged();
    // Drops what the field holds for the record being edited; the dataset calls it when an
    // edit ends.
    virtual void FreeBuffers() {}

private:
    friend class TDataSet;
    friend class TFields;
    void Bind(bool binding);
    Variant ValueInState(int state) const;

    TDataSet* dataSet_ = nullptr;
    // Set while the field's own Free closes its dataset: the close must not free it again.
    bool freeing_ = false;
    std::string fieldName_;
    TFieldType dataType_ = ftUnknown;
    TFieldKind fieldKind_ = fkData;
    int fieldNo_ = 0;
    int offset_ = 0;
    int size_ = 0;
    bool required_ = false;
    bool readOnly_ = false;
    bool visible_ = true;
    std::string displayLabel_;
    int displayWidth_ = 0;
    TAlignment alignment_ = taLeftJustify;
    std::string editMask_;
    TSysCharSet validChars_;
    TDataSet* lookupDataSet_ = nullptr;
    std::string lookupKeyFields_;
    std::string lookupResultField_;
    std::string keyFields_;
    bool lookupCache_ = false;
    // Shared with the fields of the dataset that look up the same result by the same key.
    std::shared_ptr<const std::unordered_map<Variant, Variant, TVarHash, TVarEqual>> lookupList_;
    // The bit of a lookup computed when first read (-1: computed with the record); the bits of the
    // lookups this field is a key of.
    int lookupBit_ = -1;
    std::uint32_t keyOfLookups_ = 0;
    // While OnValidate runs, reads see the value about to be written.
    const void* validatingBuffer_ = nullptr;
    bool validating_ = false;
};

class TStringField : public TField {
    TL_CLASS(TStringField, TField)
    explicit TStringField(TComponent* owner);
    int GetDataSize() const override { return GetSize() + 1; }
    bool GetFixedChar() const { return GetDataType() == ftFixedChar; }
    void SetFixedChar(bool value) { SetDataType(value ? ftFixedChar : ftString); }
    std::string GetAsString() const override;
    void SetAsString(const std::string& value) override;
    int GetAsInteger() const override;
    void SetAsInteger(int value) override;
    double GetAsFloat() const override;
    void SetAsFloat(double value) override;
    bool GetAsBoolean() const override;
    void SetAsBoolean(bool value) override;
    TDateTime GetAsDateTime() const override;
    void SetAsDateTime(TDateTime value) override;

protected:
    int GetDefaultWidth() const override { return GetSize(); }
    Variant GetValueAsVariant() const override;
    void SetValueFromVariant(const Variant& value) override;
    void CheckSize(int size) const override;
    // The text read from the buffer of DataSize bytes.
    virtual bool ReadText(std::string& text) const;
};

// UTF-8 text kept in a buffer sized for two bytes per character.
class TWideStringField : public TStringField {
    TL_CLASS(TWideStringField, TStringField)
    explicit TWideStringField(TComponent* owner);
    int GetDataSize() const override { return 2 * GetSize() + 2; }
};

// A GUID as its 38-character text "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}".
class TGuidField : public TStringField {
    TL_CLASS(TGuidField, TStringField)
    explicit TGuidField(TComponent* owner);

protected:
    void CheckSize(int size) const override;
};

// Right-aligned fields with a display and an edit format.
class TNumericField : public TField {
    TL_CLASS(TNumericField, TField)
    explicit TNumericField(TComponent* owner);
    const std::string& GetDisplayFormat() const { return displayFormat_; }
    void SetDisplayFormat(const std::string& value);
    const std::string& GetEditFormat() const { return editFormat_; }
    void SetEditFormat(const std::string& value);
    // Through the float value: integers round, text parses as a float ("" makes the field null).
    int GetAsInteger() const override;
    void SetAsInteger(int value) override;
    void SetAsString(const std::string& value) override;

protected:
    // The edit format while editing when there is one, else the display format.
    const std::string& TextFormat(bool displayText) const;

private:
    std::string displayFormat_;
    std::string editFormat_;
};

class TIntegerField : public TNumericField {
    TL_CLASS(TIntegerField, TNumericField)
    explicit TIntegerField(TComponent* owner);
    int GetDataSize() const override { return 4; }
    // A range of 0 to 0 means the type's own range.
    std::int64_t GetMinValue() const { return minValue_; }
    void SetMinValue(std::int64_t value) { minValue_ = value; }
    std::int64_t GetMaxValue() const { return maxValue_; }
    void SetMaxValue(std::int64_t value) { maxValue_ = value; }
    std::string GetAsString() const override;
    void SetAsString(const std::string& value) override;
    int GetAsInteger() const override;
    void SetAsInteger(int value) override;
    double GetAsFloat() const override;
    void SetAsFloat(double value) override;
    virtual std::int64_t GetAsLargeInt() const;
    virtual void SetAsLargeInt(std::int64_t value);

protected:
    TIntegerField(TComponent* owner, TFieldType type, std::int64_t lowest, std::int64_t highest);
    void FormatText(std::string& text, bool displayText) const override;
    Variant GetValueAsVariant() const override;
    void SetValueFromVariant(const Variant& value) override;
    bool ReadInteger(std::int64_t& value) const;
    void CheckRange(std::int64_t value) const;

private:
    std::int64_t lowest_;
    std::int64_t highest_;
    std::int64_t minValue_ = 0;
    std::int64_t maxValue_ = 0;
};

class TSmallintField : public TIntegerField {
    TL_CLASS(TSmallintField, TIntegerField)
    explicit TSmallintField(TComponent* owner);
    int GetDataSize() const override { return 2; }
};

class TWordField : public TIntegerField {
    TL_CLASS(TWordField, TIntegerField)
    explicit TWordField(TComponent* owner);
    int GetDataSize() const override { return 2; }
};

class TAutoIncField : public TIntegerField {
    TL_CLASS(TAutoIncField, TIntegerField)
    explicit TAutoIncField(TComponent* owner);
};

class TLargeintField : public TIntegerField {
    TL_CLASS(TLargeintField, TIntegerField)
    explicit TLargeintField(TComponent* owner);
    int GetDataSize() const override { return 8; }
};

class TFloatField : public TNumericField {
    TL_CLASS(TFloatField, TNumericField)
    explicit TFloatField(TComponent* owner);
    int GetDataSize() const override { return 8; }
    // A range of 0 to 0 means no range check.
    double GetMinValue() const { return minValue_; }
    void SetMinValue(double value) { minValue_ = value; }
    double GetMaxValue() const { return maxValue_; }
    void SetMaxValue(double value) { maxValue_ = value; }
    int GetPrecision() const { return precision_; }
    void SetPrecision(int value);
    bool GetCurrency() const { return currency_; }
    void SetCurrency(bool value);
    std::string GetAsString() const override;
    double GetAsFloat() const override;
    void SetAsFloat(double value) override;
    // Digits, signs, the exponent letter and the decimal separator.
    bool IsValidChar(char ch) const override;

protected:
    TFloatField(TComponent* owner, TFieldType type);
    void FormatText(std::string& text, bool displayText) const override;
    Variant GetValueAsVariant() const override;
    void SetValueFromVariant(const Variant& value) override;

private:
    double minValue_ = 0;
    double maxValue_ = 0;
    int precision_ = 15;
    bool currency_ = false;
};

class TCurrencyField : public TFloatField {
    TL_CLASS(TCurrencyField, TFloatField)
    explicit TCurrencyField(TComponent* owner);
};

// Kept as a Currency value; see the buffer formats above.
class TBCDField : public TNumericField {
    TL_CLASS(TBCDField, TNumericField)
    explicit TBCDField(TComponent* owner);
    int GetDataSize() const override { return 34; }
    std::string GetAsString() const override;
    double GetAsFloat() const override;
    void SetAsFloat(double value) override;
    Currency GetAsCurrency() const override;
    void SetAsCurrency(Currency value) override;

protected:
    void FormatText(std::string& text, bool displayText) const override;
    Variant GetValueAsVariant() const override;
    void SetValueFromVariant(const Variant& value) override;
};

class TBooleanField : public TField {
    TL_CLASS(TBooleanField, TField)
    explicit TBooleanField(TComponent* owner);
    int GetDataSize() const override { return 2; }
    // "True;False" by default: the texts of true and false.
    const std::string& GetDisplayValues() const { return displayValues_; }
    void SetDisplayValues(const std::string& value);
    std::string GetAsString() const override;
    void SetAsString(const std::string& value) override;
    bool GetAsBoolean() const override;
    void SetAsBoolean(bool value) override;
    int GetAsInteger() const override;
    void SetAsInteger(int value) override;

protected:
    Variant GetValueAsVariant() const override;
    void SetValueFromVariant(const Variant& value) override;

private:
    std::string displayValues_ = "True;False";
    std::string trueText_ = "True";
    std::string falseText_ = "False";
};

class TDateTimeField : public TField {
    TL_CLASS(TDateTimeField, TField)
    explicit TDateTimeField(TComponent* owner);
    int GetDataSize() const override { return 8; }
    const std::string& GetDisplayFormat() const { return displayFormat_; }
    void SetDisplayFormat(const std::string& value);
    std::string GetAsString() const override;
    void SetAsString(const std::string& value) override;
    double GetAsFloat() const override;
    void SetAsFloat(double value) override;
    TDateTime GetAsDateTime() const override;
    void SetAsDateTime(TDateTime value) override;

protected:
    TDateTimeField(TComponent* owner, TFieldType type);
    void FormatText(std::string& text, bool displayText) const override;
    Variant GetValueAsVariant() const override;
    void SetValueFromVariant(const Variant& value) override;
    int GetDefaultWidth() const override { return 18; }

private:
    std::string displayFormat_;
};

class TDateField : public TDateTimeField {
    TL_CLASS(TDateField, TDateTimeField)
    explicit TDateField(TComponent* owner);
    int GetDataSize() const override { return 4; }
};

class TTimeField : public TDateTimeField {
    TL_CLASS(TTimeField, TDateTimeField)
    explicit TTimeField(TComponent* owner);
    int GetDataSize() const override { return 4; }
};

// Raw bytes; the value reads as a string of those bytes.
class TBytesField : public TField {
    TL_CLASS(TBytesField, TField)
    explicit TBytesField(TComponent* owner);
    int GetDataSize() const override { return GetSize(); }
    std::string GetAsString() const override;
    void SetAsString(const std::string& value) override;

protected:
    TBytesField(TComponent* owner, TFieldType type);
    Variant GetValueAsVariant() const override;
    void SetValueFromVariant(const Variant& value) override;
};

class TVarBytesField : public TBytesField {
    TL_CLASS(TVarBytesField, TBytesField)
    explicit TVarBytesField(TComponent* owner);
    int GetDataSize() const override { return GetSize() + 2; }
    std::string GetAsString() const override;
    void SetAsString(const std::string& value) override;
};

class TBlobField : public TField {
    TL_CLASS(TBlobField, TField)
    explicit TBlobField(TComponent* owner);
    bool GetIsBlob() const override { return true; }
    TBlobType GetBlobType() const { return GetDataType(); }
    void SetBlobType(TBlobType value);
    // The value was written through a blob stream since the record was loaded.
    bool GetModified() const { return modified_; }
    void SetModified(bool value) { modified_ = value; }
    int GetBlobSize() const;
    std::string GetAsString() const override;
    void SetAsString(const std::string& value) override;
    bool IsNull() const override;
    void Clear() override;
    void LoadFromStream(TStream* stream);
    void SaveToStream(TStream* stream) const;

protected:
    TBlobField(TComponent* owner, TFieldType type);
    void FreeBuffers() override;
    void FormatText(std::string& text, bool displayText) const override;
    Variant GetValueAsVariant() const override;
    void SetValueFromVariant(const Variant& value) override;

private:
    bool modified_ = false;
};

class TMemoField : public TBlobField {
    TL_CLASS(TMemoField, TBlobField)
    explicit TMemoField(TComponent* owner);

protected:
    void FormatText(std::string& text, bool displayText) const override;
};

class TGraphicField : public TBlobField {
    TL_CLASS(TGraphicField, TBlobField)
    explicit TGraphicField(TComponent* owner);
};

// The field class that keeps values of a type; nullptr for types without one.
using TFieldFactory = TField* (*)(TComponent* owner);
TFieldFactory FieldClassFactory(TFieldType type);
