// Fields made on a dataset before it opens, as a form would declare them: a field of a type, and a
// lookup of a second dataset's "Name" by its "Id"; and such a dataset of names.
#pragma once

#include "controls/MemoryData.h"
#include "platform/db/Fields.h"

#include <initializer_list>
#include <utility>

// An open in-memory dataset of "Id" and "Name" holding the rows given.
inline TqmMemoryData* MakeNames(TComponent* owner, std::initializer_list<std::pair<int, const char*>> rows) {
    auto* names = new TqmMemoryData(owner);
    names->GetFieldDefs()->Add("Id", ftInteger);
    names->GetFieldDefs()->Add("Name", ftString, 20);
    names->Open();
    for (const auto& [id, name] : rows)
        names->AppendRecord({Variant(id), Variant(name)});
    return names;
}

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
