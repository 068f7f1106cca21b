// Summaries of the data-aware grid and tree list: the summary types, the exact accumulator that
// adds a column's values record by record, the default texts of summary values, and the summary
// groups and items of the grid.
#pragma once

#include "platform/classes/Collection.h"
#include "platform/db/Fields.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Variant.h"

#include <cstdint>
#include <functional>
#include <string>

class TDataSet;

enum TqmSummaryType { cstNone, cstSum, cstMin, cstMax, cstCount, cstAvg };

// A summary left the range of its kind ("Arithmetic overflow").
TL_EXCEPTION(EOverflow, EMathError);

// Sender, DataSet, var Value.
using TqmSummaryEvent = std::function<void(TObject* sender, TDataSet* dataSet, long double& value)>;

// One summary over a run of values, kept exactly: currency and BCD as Currency, integers in 64
// bits, everything else as long double. A Null value takes no part in Sum, Min and Max; Count and
// Avg count records, not values. A sum that leaves its range raises EOverflow.
class TqmSummaryAccumulator {
public:
    enum TKind { skFloat, skInteger, skCurrency };
    // The kind the values of a field type add as.
    static TKind KindOf(TFieldType type);

    void Reset(TKind kind = skFloat);
    // Adds one value by type; Null and Empty are skipped.
    void Add(TqmSummaryType type, const Variant& value);
    // Finishes cstCount (the count) and cstAvg (divided by the count when above 0).
    void Finish(TqmSummaryType type, int recordCount);
    bool HasValue() const { return hasValue_; }
    long double Value() const;

private:
    TKind kind_ = skFloat;
    bool hasValue_ = false;
    std::int64_t integer_ = 0; // integers, and Currency scaled by 10,000
    long double float_ = 0;
};

// The text of a summary value: the format (or the default one of the row and type), with
// date and time values shown as dates after a prefix. fieldType is ftUnknown when the value is
// not a date; a group row closes a default date text with ")".
std::string FormatSummaryValue(TqmSummaryType type, const std::string& format, TFieldType fieldType,
                               bool isFooter, long double value);

class TCustomqmDBTreeListControl;
class TqmDBGridSummaryGroup;

class TqmDBGridSummaryItem : public TCollectionItem {
    TL_CLASS(TqmDBGridSummaryItem, TCollectionItem)
    explicit TqmDBGridSummaryItem(TCollection* collection);
    void Assign(TPersistent* source) override;

    const std::string& GetColumnName() const { return columnName_; }
    void SetColumnName(const std::string& value) { SetField(columnName_, value); }
    TqmSummaryType GetSummaryType() const { return summaryType_; }
    void SetSummaryType(TqmSummaryType value) { SetField(summaryType_, value); }
    const std::string& GetSummaryField() const { return summaryField_; }
    void SetSummaryField(const std::string& value) { SetField(summaryField_, value); }
    const std::string& GetSummaryFormat() const { return summaryFormat_; }
    void SetSummaryFormat(const std::string& value) { SetField(summaryFormat_, value); }
    // Bound by the grid before each load.
    TField* Field = nullptr;
    TqmSummaryEvent OnSummary;

private:
    template <typename T> void SetField(T& field, const T& value) {
        if (field == value) return;
        field = value;
        Changed(false);
    }
    std::string columnName_, summaryField_, summaryFormat_;
    TqmSummaryType summaryType_ = cstNone;
};

class TqmDBGridSummaryItems : public TCollection {
    TL_CLASS(TqmDBGridSummaryItems, TCollection)
    explicit TqmDBGridSummaryItems(TqmDBGridSummaryGroup* group);
    TqmDBGridSummaryItem* Add() { return static_cast<TqmDBGridSummaryItem*>(TCollection::Add()); }
    TqmDBGridSummaryItem* GetItem(int index) const {
        return static_cast<TqmDBGridSummaryItem*>(GetItems(index));
    }
    TPersistent* GetOwner() const override;

protected:
    void Update(TCollectionItem* item) override;

private:
    TqmDBGridSummaryGroup* group_;
};

class TqmDBGridSummaryGroup : public TCollectionItem {
    TL_CLASS(TqmDBGridSummaryGroup, TCollectionItem)
    explicit TqmDBGridSummaryGroup(TCollection* collection);
    ~TqmDBGridSummaryGroup() override;
    void Assign(TPersistent* source) override;

    const std::string& GetBeginSummaryText() const { return beginText_; }
    void SetBeginSummaryText(const std::string& value);
    const std::string& GetEndSummaryText() const { return endText_; }
    void SetEndSummaryText(const std::string& value);
    bool GetDefaultGroup() const { return defaultGroup_; }
    // True clears DefaultGroup on every other group of the collection first.
    void SetDefaultGroup(bool value);
    const std::string& GetName() const { return name_; }
    // Raises EInvalidqmTreeListOperation for an empty name or one another group has.
    void SetName(const std::string& value);
    TqmDBGridSummaryItems* GetSummaryItems() const { return items_.get(); }
    void SetSummaryItems(TqmDBGridSummaryItems* value) { items_->Assign(value); }
    TCustomqmDBTreeListControl* GetGrid() const;

private:
    friend class TqmDBGridSummaryItems;
    void ItemsChanged();

    std::string beginText_, endText_, name_;
    bool defaultGroup_ = false;
    std::unique_ptr<TqmDBGridSummaryItems> items_;
};

class TqmDBGridSummaryGroups : public TCollection {
    TL_CLASS(TqmDBGridSummaryGroups, TCollection)
    explicit TqmDBGridSummaryGroups(TCustomqmDBTreeListControl* grid);
    TqmDBGridSummaryGroup* Add() { return static_cast<TqmDBGridSummaryGroup*>(TCollection::Add()); }
    TqmDBGridSummaryGroup* GetItem(int index) const {
        return static_cast<TqmDBGridSummaryGroup*>(GetItems(index));
    }
    // The first group with DefaultGroup set; nil when none.
    TqmDBGridSummaryGroup* GetDefaultGroup() const;
    // By Name under AnsiCompareText; nil when none.
    TqmDBGridSummaryGroup* FindByName(const std::string& name) const;
    TCustomqmDBTreeListControl* GetGrid() const { return grid_; }
    TPersistent* GetOwner() const override;

protected:
    void Update(TCollectionItem* item) override;

private:
    TCustomqmDBTreeListControl* grid_;
};
