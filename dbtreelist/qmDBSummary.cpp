// Summaries: exact accumulation (money as Currency, integers in 64 bits, so 100,000 x 0.10 is
// exactly 10000.00), the default summary texts, and the grid's summary groups and items.
#include "dbtreelist/qmDBSummary.h"

#include "dbtreelist/qmDBCtrl.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Strings.h"
#include "treelist/TreeListRoutines.h"

#include <cmath>
#include <limits>

namespace {

[[noreturn]] void Overflow() {
    throw EOverflow("Arithmetic overflow");
}

// The sum is tested as it is formed, because signed overflow is undefined behaviour in C++ and
// could not be detected reliably afterwards.
std::int64_t CheckedAdd(std::int64_t a, std::int64_t b) {
    std::int64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum)) Overflow();
    return sum;
}

// The exact form of a value for a kind; false when it has none (a fraction of an integer kind).
bool ScaledValue(TqmSummaryAccumulator::TKind kind, const Variant& value, std::int64_t& scaled) {
    const TVarType type = VarType(value);
    if (kind == TqmSummaryAccumulator::skCurrency) {
        if (type == varCurrency) {
            scaled = value.AsCurrency().Scaled;
            return true;
        }
        const long double money = static_cast<long double>(value.AsDouble()) * Currency::Scale;
        // The limit lies just below the largest 64-bit integer, about 9.22e18, so llround gets
        // only values it can represent. Infinities and NaN are turned away by the same test.
        if (!std::isfinite(money) || std::fabs(money) >= 9.2e18L) Overflow();
        scaled = std::llround(money);
        return true;
    }
    // The variant's type decides, not its value: a double holding 3.0 is refused as well, and the
    // caller then goes on in floating point.
    if (type == varSmallint || type == varInteger || type == varByte || type == varInt64) {
        scaled = value.AsInt64();
        return true;
    }
    return false;
}

} // namespace

TqmSummaryAccumulator::TKind TqmSummaryAccumulator::KindOf(TFieldType type) {
    switch (type) {
    case ftCurrency:
    case ftBCD:
        return skCurrency;
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
    case ftLargeint:
        return skInteger;
    default:
        return skFloat;
    }
}

// Has to run before each new series of values, as Add and Finish can both leave kind_ changed to
// skFloat.
void TqmSummaryAccumulator::Reset(TKind kind) {
    kind_ = kind;
    hasValue_ = false;
    integer_ = 0;
    float_ = 0;
}

// Gives 0 after Reset when no value was added; hasValue_ tells that case from a true zero.
long double TqmSummaryAccumulator::Value() const {
    switch (kind_) {
    case skInteger:
        return static_cast<long double>(integer_);
    case skCurrency:
        return static_cast<long double>(integer_) / Currency::Scale;
    default:
        return float_;
    }
}

void TqmSummaryAccumulator::Add(TqmSummaryType type, const Variant& value) {
    // Nulls take no part in sums or extremes. A count ignores the values altogether, since Finish
    // sets it from the number of records.
    if (type == cstNone || type == cstCount || value.IsNull() || value.IsEmpty()) return;
    std::int64_t scaled = 0;
    // Only an integer run can fail here, because the currency branch either scales the value or
    // throws. The total so far carries over: a sum of 3 and 4 followed by 0.5 continues from 7 to
    // 7.5, and the run stays in floating point until Reset.
    if (kind_ != skFloat && !ScaledValue(kind_, value, scaled)) {
        // A fraction met in an integer run: the run goes on in floating point.
        float_ = Value();
        kind_ = skFloat;
    }
    if (kind_ == skFloat) {
        const long double number = value.AsDouble();
        // The first value replaces the initial 0 instead of being compared with it; otherwise the
        // minimum of 5 and 8 would come out as 0.
        if (!hasValue_)
            float_ = number;
        else if (type == cstSum || type == cstAvg)
            float_ += number;
        else if ((type == cstMin && number < float_) || (type == cstMax && number > float_))
            float_ = number;
        if (std::isinf(float_)) Overflow();
    } else if (!hasValue_) {
        integer_ = scaled;
    } else if (type == cstSum || type == cstAvg) {
        // Currency and integer runs share this branch. The values of a run have one scale, so they
        // can be added and compared as plain integers.
        integer_ = CheckedAdd(integer_, scaled);
    } else if ((type == cstMin && scaled < integer_) || (type == cstMax && scaled > integer_)) {
        integer_ = scaled;
    }
    hasValue_ = true;
}

// Call it once, after the last Add: a second call for an average would divide again. Sums,
// minimums and maximums pass through unchanged.
void TqmSummaryAccumulator::Finish(TqmSummaryType type, int recordCount) {
    if (type == cstCount) {
        kind_ = skInteger;
        integer_ = recordCount;
        hasValue_ = true;
    } else if (type == cstAvg && recordCount > 0) {
        // The divisor is the caller's record count, not the number of values added. With 10, null
        // and 20 over 3 records the average is 10. For 0 records the division is skipped.
        float_ = Value() / recordCount;
        kind_ = skFloat;
    }
}

std::string FormatSummaryValue(TqmSummaryType type, const std::string& format, TFieldType fieldType,
                               bool isFooter, long double value) {
    static const char* const numberFormats[2][5] = {
        {"(SUM=0.00)", "(MIN=0.00)", "(MAX=0.00)", "(COUNT=0)", "(AVG=0.00)"},
        {"0.00", "MIN=0.00", "MAX=0.00", "0", "AVG=0.00"}};
    static const char* const datePrefixes[2][5] = {{"(SUM=", "(MIN=", "(MAX=", "(COUNT=0)", "(AVG="},
                                                   {"", "MIN=", "MAX=", "0", "AVG="}};
    if (type == cstNone) return "";
    const int row = isFooter ? 1 : 0;
    // The columns of both tables follow the order of the summary types from cstSum on, so a change
    // to that order has to be made in the tables too. cstNone has no column and has left by now.
    const int column = type - cstSum;
    const bool isDate = IsDateTimeType(fieldType);
    // The count of a date field is still a number, so it is formatted here and not as a date.
    if (type == cstCount || !isDate)
        return FormatFloat(format.empty() ? numberFormats[row][column] : format, static_cast<double>(value));
    const TDateTime date = static_cast<double>(value);
    const std::string text = fieldType == ftDate   ? DateToStr(date)
                             : fieldType == ftTime ? TimeToStr(date)
                                                   : DateTimeToStr(date);
    // For dates a given format is text put before the value, not a pattern: "Last: " yields "Last:
    // " and the date, without the closing parenthesis that the default row text gets.
    if (!format.empty()) return format + text;
    return std::string(datePrefixes[row][column]) + text + (isFooter ? "" : ")");
}

// --- Summary items and groups -----------------------------------------------------------------

TqmDBGridSummaryItem::TqmDBGridSummaryItem(TCollection* collection) : TCollectionItem(collection) {}

void TqmDBGridSummaryItem::Assign(TPersistent* source) {
    auto* item = dynamic_cast<TqmDBGridSummaryItem*>(source);
    if (!item) {
        TCollectionItem::Assign(source);
        return;
    }
    // The update bracket turns the copied fields into a single notification of the collection. An
    // item outside a collection is just copied.
    TCollection* collection = GetCollection();
    if (collection) collection->BeginUpdate();
    columnName_ = item->columnName_;
    summaryType_ = item->summaryType_;
    summaryField_ = item->summaryField_;
    summaryFormat_ = item->summaryFormat_;
    if (collection) {
        Changed(false);
        collection->EndUpdate();
    }
}

TqmDBGridSummaryItems::TqmDBGridSummaryItems(TqmDBGridSummaryGroup* group)
    : TCollection(TCollectionItemClass::Of<TqmDBGridSummaryItem>()), group_(group) {}

TPersistent* TqmDBGridSummaryItems::GetOwner() const {
    return group_;
}

// A change to an item goes through the group to the grid's LayoutChanged, whereas a change to a
// group itself ends in RefreshNodes.
void TqmDBGridSummaryItems::Update(TCollectionItem*) {
    if (group_) group_->ItemsChanged();
}

TqmDBGridSummaryGroup::TqmDBGridSummaryGroup(TCollection* collection)
    : TCollectionItem(collection), items_(std::make_unique<TqmDBGridSummaryItems>(this)) {}

TqmDBGridSummaryGroup::~TqmDBGridSummaryGroup() = default;

void TqmDBGridSummaryGroup::Assign(TPersistent* source) {
    auto* group = dynamic_cast<TqmDBGridSummaryGroup*>(source);
    if (!group) {
        TCollectionItem::Assign(source);
        return;
    }
    items_->Assign(group->items_.get());
}

// Null while the group belongs to no TqmDBGridSummaryGroups, so callers have to check it.
TCustomqmDBTreeListControl* TqmDBGridSummaryGroup::GetGrid() const {
    auto* groups = dynamic_cast<TqmDBGridSummaryGroups*>(GetCollection());
    return groups ? groups->GetGrid() : nullptr;
}

void TqmDBGridSummaryGroup::ItemsChanged() {
    TCustomqmDBTreeListControl* grid = GetGrid();
    if (grid && !grid->IsLoading()) grid->LayoutChanged();
}

void TqmDBGridSummaryGroup::SetBeginSummaryText(const std::string& value) {
    if (beginText_ == value) return;
    beginText_ = value;
    Changed(false);
}

void TqmDBGridSummaryGroup::SetEndSummaryText(const std::string& value) {
    if (endText_ == value) return;
    endText_ = value;
    Changed(false);
}

// The other groups' flags are cleared directly, not through this setter, so the switch sends one
// notification. Passing false may leave no default group, and GetDefaultGroup then returns null.
void TqmDBGridSummaryGroup::SetDefaultGroup(bool value) {
    if (value)
        if (TCollection* collection = GetCollection())
            for (int i = 0; i < collection->GetCount(); ++i)
                static_cast<TqmDBGridSummaryGroup*>(collection->GetItems(i))->defaultGroup_ = false;
    defaultGroup_ = value;
    Changed(false);
}

// Both checks come before the assignment, so a refused name leaves the old one in place. The group
// skips itself in the comparison and may be given its own name again.
void TqmDBGridSummaryGroup::SetName(const std::string& value) {
    if (value.empty()) RaiseTreeListError("invalidate group name !");
    if (TCollection* collection = GetCollection())
        for (int i = 0; i < collection->GetCount(); ++i) {
            auto* other = static_cast<TqmDBGridSummaryGroup*>(collection->GetItems(i));
            if (other != this && other->name_ == value)
                RaiseTreeListError("invalidate group name duplicate!");
        }
    name_ = value;
    Changed(false);
}

TqmDBGridSummaryGroups::TqmDBGridSummaryGroups(TCustomqmDBTreeListControl* grid)
    : TCollection(TCollectionItemClass::Of<TqmDBGridSummaryGroup>()), grid_(grid) {}

TPersistent* TqmDBGridSummaryGroups::GetOwner() const {
    return grid_;
}

TqmDBGridSummaryGroup* TqmDBGridSummaryGroups::GetDefaultGroup() const {
    for (int i = 0; i < GetCount(); ++i)
        if (GetItem(i)->GetDefaultGroup()) return GetItem(i);
    return nullptr;
}

// Letter case is ignored and the first match in collection order wins; null means no such group.
TqmDBGridSummaryGroup* TqmDBGridSummaryGroups::FindByName(const std::string& name) const {
    for (int i = 0; i < GetCount(); ++i)
        if (AnsiCompareText(GetItem(i)->GetName(), name) == 0) return GetItem(i);
    return nullptr;
}

// While the grid is loading nothing is refreshed, so setting up the groups then does not rebuild
// the nodes each time.
void TqmDBGridSummaryGroups::Update(TCollectionItem*) {
    if (grid_ && !grid_->IsLoading()) grid_->RefreshNodes();
}
