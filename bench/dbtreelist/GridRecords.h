// The rows the grid benches show: 8 fields (an integer key, three texts, hours, a rate, a date and a
// note), the same every run, the in-memory dataset they are appended to, and the grid showing them.
#pragma once

#include "controls/MemoryData.h"
#include "dbtreelist/qmDBGrid.h"

#include <string>
#include <vector>

struct GridRecord {
    int id;
    std::string name, team, site;
    int hours;
    double rate;
    double start;
    std::string note;
};

inline constexpr int gridFieldCount = 8;
inline const char* const gridFieldNames[gridFieldCount] = {"ID",    "Name", "Team",  "Site",
                                                           "Hours", "Rate", "Start", "Note"};

inline GridRecord MakeGridRecord(int i, int count) {
    return {i + 1,
            "Person " + std::to_string((i * 7919L) % count),
            "Team " + std::to_string(i % 12),
            "Site " + std::to_string(i % 5),
            20 + i % 21,
            0.10,
            46000.0 + i % 365,
            "Note " + std::to_string(i)};
}

// The 8 fields' definitions.
inline void AddGridFieldDefs(TFieldDefs* defs) {
    defs->Add("ID", ftInteger);
    defs->Add("Name", ftString, 30);
    defs->Add("Team", ftString, 12);
    defs->Add("Site", ftString, 12);
    defs->Add("Hours", ftInteger);
    defs->Add("Rate", ftCurrency);
    defs->Add("Start", ftDate);
    defs->Add("Note", ftString, 30);
}

// Opens data with the 8 fields and appends count records, made one at a time, controls disabled.
inline void FillGridData(TqmMemoryData* data, int count) {
    AddGridFieldDefs(data->GetFieldDefs());
    data->Open();
    data->DisableControls();
    for (int i = 0; i < count; ++i) {
        const GridRecord r = MakeGridRecord(i, count);
        data->AppendRecord({r.id, Variant(r.name), Variant(r.team), Variant(r.site), r.hours,
                            Currency::FromDouble(r.rate), Variant::FromDateTime(r.start), Variant(r.note)});
    }
    data->First();
    data->EnableControls();
}

// A grid named Grid1 filling form, with a column per field and ID as its key field.
inline TqmDBGrid* MakeGrid(TComponent* form, TWinControl* parent) {
    auto* grid = new TqmDBGrid(form);
    grid->SetName("Grid1");
    grid->SetParent(parent);
    grid->SetAlign(alClient);
    for (int i = 0; i < gridFieldCount; ++i)
        grid->CreateColumnEx(TComponentClass::Of<TqmDBGridColumn>(), form)->SetFieldName(gridFieldNames[i]);
    grid->SetKeyField("ID");
    return grid;
}
