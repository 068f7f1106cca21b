// A data-aware grid on a shown form with a column of each kind over an in-memory dataset of
// rostered people (a lookup field "Team" over a second dataset of teams, a memo, a picture), on the test
// clock and the default locale formats, with helpers to edit a cell the way a user does.
#pragma once

#include "FieldMaking.h"
#include "controls/MemoryData.h"
#include "dbtreelist/qmGrClms.h"
#include "platform/db/Fields.h"
#include "platform/forms/Forms.h"
#include "platform/forms/Input.h"
#include "platform/rtl/Locale.h"
#include "resources/Resources.h"

#include <gtest/gtest.h>
#include <string>

class ColumnKindsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterResources(); }
    void SetUp() override {
        form = new TForm(nullptr);
        form->SetBounds(0, 0, 900, 320);
        teams = MakeNames(form, {{1, "Blue"}, {2, "Red"}, {3, "Redwood"}, {4, "Green"}});
        data = new TqmMemoryData(form);
        AddField("ID", ftInteger);
        AddField("Name", ftString, 20);
        AddField("Start", ftDateTime);
        AddField("Shift", ftTime);
        AddField("Active", ftBoolean);
        AddField("Hours", ftInteger);
        AddField("Rate", ftCurrency);
        AddField("Note", ftMemo);
        AddField("TeamId", ftInteger);
        AddNameLookup(data, "Team", "TeamId", teams);
        AddField("Photo", ftGraphic);
        data->Open();
        data->AppendRecord({Variant(1), Variant("Ann"), Variant(StartValue()),
                            Variant(EncodeTime(8, 0, 0, 0)), Variant(true), Variant(8), Variant(10.5),
                            Variant("Line one\nLine two"), Variant(1)});
        data->AppendRecord(
            {Variant(2), Variant("Bob"), Null, Null, Null, Variant(6), Variant(12.0), Null, Null});
        data->First();
        source = new TDataSource(form);
        source->SetDataSet(data);
        grid = new TqmDBGrid(form);
        grid->SetName("Grid1");
        grid->SetParent(form);
        grid->SetAlign(alClient);
        grid->SetKeyField("ID");
        grid->SetDataSource(source);
        form->Show();
        Input::ProcessMessages();
    }
    void TearDown() override {
        form->Free();
        Input::ProcessMessages();
    }
    static TDateTime StartValue() { return EncodeDate(2026, 3, 2) + EncodeTime(10, 15, 30, 250); }
    TField* AddField(const char* name, TFieldType type, int size = 0, TFieldKind kind = fkData) {
        return ::AddField(data, name, type, size, kind);
    }
    template <class TColumn> TColumn* AddColumn(const char* field) {
        auto* column = static_cast<TColumn*>(grid->CreateColumnEx(TComponentClass::Of<TColumn>(), form));
        column->SetFieldName(field);
        column->SetWidth(110);
        Input::ProcessMessages();
        return column;
    }
    // Focuses the column's cell of the current record and opens its editor.
    TqmInplaceEdit* OpenEditor(TqmDBTreeListColumn* column) {
        grid->SetFocusedColumn(grid->GetHeaderVisibleIndex(column->GetIndex()));
        grid->ShowEditor();
        Input::ProcessMessages();
        return grid->GetInplaceEditor();
    }
    // Closes the editor, writing its text, and posts the record.
    void CloseEditor() {
        grid->HideEditor();
        if (data->GetState() != dsBrowse) data->Post();
        Input::ProcessMessages();
    }
    TField* Field(const char* name) const { return data->FieldByName(name); }

    TFormatSettingsScope formats{DefaultFormatSettings()};
    Input::TTestClock clock;
    TForm* form = nullptr;
    TqmMemoryData* teams = nullptr;
    TqmMemoryData* data = nullptr;
    TDataSource* source = nullptr;
    TqmDBGrid* grid = nullptr;
};
