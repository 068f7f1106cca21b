// The data-aware grid's column kinds: one grid class per tree-list kind, taking its settings and
// editor, with the grid's grouping and summary properties; check columns add display texts for
// their states and image columns show descriptions in group rows. The module's start registers
// the classes and offers the grid's default column classes its chooser.
#pragma once

#include "dbtreelist/qmDBGrid.h"
#include "dbtreelist/qmDBTLCl.h"

#include <string>

#define QM_GRID_COLUMN_KIND(Kind)                                                                            \
    class TqmDBGrid##Kind##Column : public TqmDBTreeList##Kind##Column {                                     \
        TL_CLASS(TqmDBGrid##Kind##Column, TqmDBTreeList##Kind##Column)                                       \
        using TqmDBTreeList##Kind##Column::TqmDBTreeList##Kind##Column;                                      \
    };

QM_GRID_COLUMN_KIND(Button)
QM_GRID_COLUMN_KIND(Date)
QM_GRID_COLUMN_KIND(Spin)
QM_GRID_COLUMN_KIND(Lookup)
QM_GRID_COLUMN_KIND(Pick)
QM_GRID_COLUMN_KIND(Calc)
QM_GRID_COLUMN_KIND(Blob)
QM_GRID_COLUMN_KIND(HyperLink)
QM_GRID_COLUMN_KIND(Time)
QM_GRID_COLUMN_KIND(Currency)
QM_GRID_COLUMN_KIND(Memo)
QM_GRID_COLUMN_KIND(Graphic)

#undef QM_GRID_COLUMN_KIND

class TqmDBGridCheckColumn : public TqmDBTreeListCheckColumn {
    TL_CLASS(TqmDBGridCheckColumn, TqmDBTreeListCheckColumn)
    using TqmDBTreeListCheckColumn::TqmDBTreeListCheckColumn;
    void Assign(TPersistent* source) override;
    void RestoreDefaults() override;
    // The display text of the value's state when it has one, else the value.
    std::string ValueToDisplayText(const std::string& value) const override;

    const std::string& GetDisplayChecked() const { return displayChecked_; }
    void SetDisplayChecked(const std::string& value) { SetDisplay(displayChecked_, value); }
    const std::string& GetDisplayUnChecked() const { return displayUnChecked_; }
    void SetDisplayUnChecked(const std::string& value) { SetDisplay(displayUnChecked_, value); }
    const std::string& GetDisplayNull() const { return displayNull_; }
    void SetDisplayNull(const std::string& value) { SetDisplay(displayNull_, value); }

private:
    void SetDisplay(std::string& field, const std::string& value);
    std::string displayChecked_, displayUnChecked_, displayNull_;
};

class TqmDBGridImageColumn : public TqmDBTreeListImageColumn {
    TL_CLASS(TqmDBGridImageColumn, TqmDBTreeListImageColumn)
    using TqmDBTreeListImageColumn::TqmDBTreeListImageColumn;
    // The value's description when it has one, else the value.
    std::string ValueToDisplayText(const std::string& value) const override { return DescriptionOf(value); }
};

// The grid's chooser: the grid kind per field type, priority 1.
void ChooseGridColumnClass(TFieldType type, TFieldKind kind, TqmColumnClassEntry& entry);
