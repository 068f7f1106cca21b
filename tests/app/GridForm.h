// A form with a data-aware grid of twelve columns Col0..Col11 over an in-memory dataset, in two bands:
// the kind of grid whose layout the settings table keeps.
#pragma once

#include "controls/MemoryData.h"
#include "dbtreelist/qmDBGrid.h"
#include "platform/rtl/Format.h"

namespace app_test {

struct TGridForm {
    static constexpr int columnCount = 12;

    TGridForm() {
        form = new TForm(nullptr);
        data = new TqmMemoryData(form);
        for (int i = 0; i < columnCount; ++i)
            data->GetFieldDefs()->Add(Format("F%d", {i}), ftInteger);
        data->Open();
        source = new TDataSource(form);
        source->SetDataSet(data);
        grid = new TqmDBGrid(form);
        grid->SetName("dbg");
        grid->SetParent(form);
        grid->GetBands()->Add();
        grid->GetBands()->Add();
        for (int i = 0; i < columnCount; ++i) {
            TqmDBTreeListColumn* column = grid->CreateColumnEx(TComponentClass::Of<TqmDBGridColumn>(), form);
            column->SetName(Format("Col%d", {i}));
            column->SetFieldName(Format("F%d", {i}));
        }
        grid->SetDataSource(source);
    }
    ~TGridForm() { form->Free(); }
    TGridForm(const TGridForm&) = delete;
    TGridForm& operator=(const TGridForm&) = delete;

    TqmDBTreeListColumn* Column(int i) const { return grid->ColumnByName(Format("Col%d", {i})); }

    // A layout far from the defaults: settings changed, columns reordered across two bands and two header
    // rows, widths, a hidden column, two group levels and a two-column sort, the second column first.
    void Arrange() {
        grid->SetOptionsEx(grid->GetOptionsEx() + egoAutoSort + egoMultiSort);
        grid->SetHeaderPanelRowCount(2);
        grid->SetDefaultRowHeight(31);
        grid->SetShowGrid(!grid->GetShowGrid());
        grid->SetShowNewItemRow(true);
        grid->SetShowRowFooter(true);
        grid->SetShowGroupPanel(true);
        for (int i = 0; i < columnCount; ++i) {
            Column(i)->SetBandIndex(i % 2);
            Column(i)->SetRowIndex(i % 4 < 2 ? 0 : 1);
            Column(i)->SetWidth(40 + 7 * i);
        }
        Column(11)->SetIndex(0);
        Column(3)->SetIndex(7);
        Column(5)->SetVisible(false);
        grid->AddGroupColumn(Column(8));
        grid->AddGroupColumn(Column(2));
        grid->BeginSorting();
        Column(10)->SetSorted(csDown);
        Column(4)->SetSorted(csUp);
        grid->EndSorting();
    }

    TForm* form = nullptr;
    TqmMemoryData* data = nullptr;
    TDataSource* source = nullptr;
    TqmDBGrid* grid = nullptr;
};

} // namespace app_test
