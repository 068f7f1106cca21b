// A data-aware grid on a shown form over an in-memory dataset of staff rows (ID, Name, Team,
// Hours, Rate, Start), on the test clock, with helpers to read what the grid holds.
#pragma once

#include "controls/MemoryData.h"
#include "dbtreelist/qmDBGrid.h"
#include "platform/forms/Forms.h"
#include "platform/forms/Input.h"
#include "resources/Resources.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

struct StaffRow {
    int Id;
    std::string Name;
    const char* Team; // nullptr: Null
    int Hours;
    double Rate;
};

// Six people in two teams and one without a team: the rows most grid tests fill.
inline const std::vector<StaffRow> staff = {
    {1, "Ann", "Blue", 8, 10.50}, {2, "Bob", "Red", 6, 12.00}, {3, "Cid", nullptr, 4, 9.25},
    {4, "Dee", "Blue", 7, 11.00}, {5, "Eve", "Red", 5, 8.75},  {6, "Fay", "Blue", 3, 10.00},
};

// People P1 to P<count> of team T, each working as many hours as their number: rows to scroll through.
inline std::vector<StaffRow> NumberedStaff(int count) {
    std::vector<StaffRow> rows;
    for (int i = 1; i <= count; ++i)
        rows.push_back({i, "P" + std::to_string(i), "T", i, 1.0});
    return rows;
}

class DBGridTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterResources(); }
    void SetUp() override {
        form = new TForm(nullptr);
        form->SetBounds(0, 0, 520, 320);
        data = new TqmMemoryData(form);
        TFieldDefs* defs = data->GetFieldDefs();
        defs->Add("ID", ftInteger);
        defs->Add("Name", ftString, 20);
        defs->Add("Team", ftString, 10);
        defs->Add("Hours", ftInteger);
        defs->Add("Rate", ftCurrency);
        defs->Add("Start", ftDate);
        data->Open();
        source = new TDataSource(form);
        source->SetDataSet(data);
        grid = new TqmDBGrid(form);
        grid->SetName("Grid1");
        grid->SetParent(form);
        grid->SetAlign(alClient);
        for (const char* field : {"ID", "Name", "Team", "Hours", "Rate", "Start"}) {
            TqmDBTreeListColumn* column = grid->CreateColumnEx(TComponentClass::Of<TqmDBGridColumn>(), form);
            column->SetFieldName(field);
        }
        grid->SetKeyField("ID");
        form->Show();
        Input::ProcessMessages();
    }
    void TearDown() override {
        form->Free();
        Input::ProcessMessages();
    }
    void Fill(const std::vector<StaffRow>& rows) {
        data->DisableControls();
        for (const StaffRow& row : rows) {
            data->Append();
            data->FieldByName("ID")->SetAsInteger(row.Id);
            data->FieldByName("Name")->SetAsString(row.Name);
            if (row.Team) data->FieldByName("Team")->SetAsString(row.Team);
            data->FieldByName("Hours")->SetAsInteger(row.Hours);
            data->FieldByName("Rate")->SetAsFloat(row.Rate);
            data->Post();
        }
        data->First();
        data->EnableControls();
    }
    void Connect() {
        grid->SetDataSource(source);
        Input::ProcessMessages();
    }
    TqmDBTreeListColumn* Column(const char* field) const { return grid->ColumnByFieldName(field); }
    // Node texts of one column in display order, group rows as their whole text in brackets.
    std::string Shown(const char* field = "Name") {
        std::string text;
        const int column = Column(field)->GetIndex();
        for (int i = 0; i < grid->GetAbsoluteCount(); ++i) {
            TqmTreeListNode* node = grid->GetAbsoluteNode(i);
            text += (i ? "|" : "") + (node->GetCount() > 0 ? "[" + grid->GetNodeString(node, 0) + "]"
                                                           : grid->GetNodeString(node, column));
        }
        return text;
    }
    std::string Current(const char* field = "Name") const { return data->FieldByName(field)->GetAsString(); }

    Input::TTestClock clock;
    TForm* form = nullptr;
    TqmMemoryData* data = nullptr;
    TDataSource* source = nullptr;
    TqmDBGrid* grid = nullptr;
};
