// Parameters of datasets that run statements: a collection of named, typed values with the
// native data formats of the fields (see Fields.h), and the parser that finds ":name" tokens.
#pragma once

#include "platform/classes/Collection.h"
#include "platform/db/Fields.h"
#include "platform/rtl/Variant.h"

#include <string>
#include <vector>

class TParams;

enum TParamType { ptUnknown, ptInput, ptOutput, ptInputOutput, ptResult };

class TParam : public TCollectionItem {
    TL_CLASS(TParam, TCollectionItem)
    explicit TParam(TCollection* collection);
    TParam(TParams* params, TParamType paramType);

    const std::string& GetName() const { return name_; }
    void SetName(const std::string& value) { name_ = value; }
    TFieldType GetDataType() const { return dataType_; }
    // Converts a present value to the new type (clearing it when it cannot be converted).
    void SetDataType(TFieldType value);
    TParamType GetParamType() const { return paramType_; }
    void SetParamType(TParamType value) { paramType_ = value; }
    // The value was set (by an As... writer, Value, Clear or an Assign).
    bool GetBound() const { return bound_; }
    void SetBound(bool value) { bound_ = value; }
    bool IsNull() const { return value_.IsNull() || value_.IsEmpty(); }
    // Null, keeping the data type.
    void Clear();

    const Variant& GetValue() const { return value_; }
    // Takes the variant's type as the data type when the parameter has none yet.
    void SetValue(const Variant& value);
    Variant GetAsVariant() const { return value_; }
    void SetAsVariant(const Variant& value) { SetValue(value); }

    // Readers convert the value (EVariantError when it has no such form; Null reads as empty);
    // writers set value and data type together.
    std::string GetAsString() const;
    void SetAsString(const std::string& value);
    int GetAsInteger() const;
    void SetAsInteger(int value);
    int GetAsSmallInt() const { return GetAsInteger(); }
    void SetAsSmallInt(int value);
    int GetAsWord() const { return GetAsInteger(); }
    void SetAsWord(int value);
    double GetAsFloat() const;
    void SetAsFloat(double value);
    Currency GetAsCurrency() const;
    void SetAsCurrency(Currency value);
    Currency GetAsBCD() const { return GetAsCurrency(); }
    void SetAsBCD(Currency value);
    bool GetAsBoolean() const;
    void SetAsBoolean(bool value);
    TDateTime GetAsDate() const { return GetAsDateTime(); }
    void SetAsDate(TDateTime value);
    TDateTime GetAsTime() const { return GetAsDateTime(); }
    void SetAsTime(TDateTime value);
    TDateTime GetAsDateTime() const;
    void SetAsDateTime(TDateTime value);
    // Bytes of a blob or memo, kept as a string.
    std::string GetAsBlob() const { return GetAsString(); }
    void SetAsBlob(const std::string& value);
    std::string GetAsMemo() const { return GetAsString(); }
    void SetAsMemo(const std::string& value);
    std::string GetText() const { return GetAsString(); }
    void SetText(const std::string& value) { SetAsString(value); }

    // Copies another parameter (name, types, value) or a field (AssignField).
    void Assign(TPersistent* source) override;
    // Name, data type and value of the field.
    void AssignField(TField* field);
    // The field's data type with value (Null clears).
    void AssignFieldValue(TField* field, const Variant& value);
    // The same with the value in the field type's native format (nullptr: Null), for a field whose
    // variant holds just what those bytes hold.
    void AssignFieldData(TField* field, const void* data);

    // The value in the native format of its data type (Fields.h); text and memos add the
    // terminator, blobs and bytes are their bytes. GetDataSize is the number of bytes GetData writes.
    int GetDataSize() const;
    void GetData(void* buffer) const;
    // Reads a value in the native format of the parameter's data type (blobs: SetBlobData).
    void SetData(const void* buffer);
    // size bytes as the value of a blob (or bytes) parameter.
    void SetBlobData(const void* buffer, int size);

    std::string GetDisplayName() const override {
        return name_.empty() ? TCollectionItem::GetDisplayName() : name_;
    }

private:
    // The writers' common step: the type first, so SetValue keeps it.
    void SetTypedValue(TFieldType type, const Variant& value);

    std::string name_;
    TFieldType dataType_ = ftUnknown;
    TParamType paramType_ = ptUnknown;
    bool bound_ = false;
    Variant value_;
};

class TParams : public TCollection {
    TL_CLASS(TParams, TCollection)
    explicit TParams(TPersistent* owner = nullptr);

    TParam* GetItems(int index) const { return static_cast<TParam*>(TCollection::GetItems(index)); }
    TParam* operator[](int index) const { return GetItems(index); }
    TParam* CreateParam(TFieldType dataType, const std::string& name, TParamType paramType);
    void AddParam(TParam* value);
    void RemoveParam(TParam* value);
    // Case-insensitive; nullptr when absent.
    TParam* FindParam(const std::string& name) const;
    // Raises EDatabaseError "Parameter '%s' not found".
    TParam* ParamByName(const std::string& name) const;
    void GetParamList(std::vector<TParam*>& list, const std::string& paramNames) const;
    // Copies the values of the parameters of the same name.
    void AssignValues(TParams* value);
    bool IsEqual(TParams* value) const;
    // One value, or an array of values for names separated by ';'.
    Variant GetParamValues(const std::string& paramNames) const;
    void SetParamValues(const std::string& paramNames, const Variant& value);

    // Replaces each ":name" (or :"quoted name") outside quotes and comments by "?" and, with
    // doCreate, makes a parameter for each name in order (clearing the list first). "::" is a colon.
    std::string ParseSQL(const std::string& sql, bool doCreate);

    TPersistent* GetOwner() const override { return owner_; }

private:
    TPersistent* owner_;
};
