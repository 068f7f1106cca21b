// Fields made on a dataset before it opens, as a form would declare them: a field of a type, and a
// lookup of a second dataset's "Name" by its "Id".
#pragma once

#include "platform/db/Fields.h"

inline TField* AddField(TDataSet* data, const char* name, TFieldType type, int size = 0,
                        TFieldKind kind = fkData) {
    TField* field = FieldClassFactory(type)(data);
    if (size) field->SetSize(size);
    field->SetFieldName(name);
    field->SetFieldKind(kind);
    field->SetDataSet(data);
    return field;
}

// The lookup field `name` shows the "Name" of lookup's record whose "Id" is keyField's value.
inline TField* AddNameLookup(TDataSet* data, const char* name, const char* keyField, TDataSet* lookup) {
    TField* field = AddField(data, name, ftString, 20, fkLookup);
    field->SetLookupDataSet(lookup);
    field->SetKeyFields(keyField);
    field->SetLookupKeyFields("Id");
    field->SetLookupResultField("Name");
    return field;
}
