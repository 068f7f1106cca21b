// Summaries without a control: exact accumulation by field kind, the default texts, the summary
// group collection's rules, and the default column class tables with their choosers.
#include "dbtreelist/qmDBGrid.h"
#include "platform/rtl/DateTime.h"
#include "treelist/TreeListRoutines.h"

#include <gtest/gtest.h>
#include <limits>

// Checks the sums by field kind, including that a sum too large for its kind throws EOverflow and
// does not wrap round to a negative number.
TEST(Summary, AddsExactlyByKind) {
    TqmSummaryAccumulator money;
    money.Reset(TqmSummaryAccumulator::KindOf(ftCurrency));
    TqmSummaryAccumulator real;
    real.Reset(TqmSummaryAccumulator::KindOf(ftFloat));
    for (int i = 0; i < 100000; ++i) {
        // 0.10 has no exact binary form, so repeated adding of a double can drift. The currency
        // sum must equal 10000 exactly after 100000 additions, while the real sum is checked only
        // through its two-decimal text.
        money.Add(cstSum, Currency::FromDouble(0.10));
        real.Add(cstSum, 0.10);
    }
    EXPECT_EQ(FormatSummaryValue(cstSum, "", ftUnknown, true, money.Value()), "10000.00");
    EXPECT_EQ(money.Value(), 10000.0L);
    EXPECT_EQ(FormatSummaryValue(cstSum, "", ftUnknown, true, real.Value()), "10000.00");

    TqmSummaryAccumulator big;
    big.Reset(TqmSummaryAccumulator::KindOf(ftLargeint));
    big.Add(cstSum, Variant(std::numeric_limits<long long>::max()));
    EXPECT_THROW(big.Add(cstSum, Variant(1)), EOverflow);
    TqmSummaryAccumulator wide;
    wide.Reset(TqmSummaryAccumulator::KindOf(ftCurrency));
    // FromScaled takes the stored integer itself. The sum starts 5 below the limit, so adding 10
    // lands 5 beyond it.
    wide.Add(cstSum, Currency::FromScaled(std::numeric_limits<long long>::max() - 5));
    EXPECT_THROW(wide.Add(cstSum, Currency::FromScaled(10)), EOverflow);
}

TEST(Summary, NullsTakeNoPartAndCountsCountRecords) {
    struct Case {
        TqmSummaryType type;
        const char* expected; // after 5, Null, 3, 7 and finishing over 4 records
    };
    // The sum is 5 + 3 + 7 = 15. The average divides it by all 4 records, the Null one included,
    // which gives 3.75 and not 5; the count is 4 for the same reason.
    const Case cases[] = {
        {cstSum, "15.00"}, {cstMin, "MIN=3.00"}, {cstMax, "MAX=7.00"}, {cstCount, "4"}, {cstAvg, "AVG=3.75"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        TqmSummaryAccumulator sum;
        sum.Reset(TqmSummaryAccumulator::skInteger);
        for (const Variant& value : {Variant(5), Variant(Null), Variant(3), Variant(7)})
            sum.Add(c.type, value);
        // The record count arrives only here, after the last Add, so averages and counts are not
        // settled before this call.
        sum.Finish(c.type, 4);
        EXPECT_EQ(FormatSummaryValue(c.type, "", ftUnknown, true, sum.Value()), c.expected);
    }
    // Only Nulls: no value at all (the footer shows nothing, not a MIN of 0).
    TqmSummaryAccumulator empty;
    empty.Add(cstMin, Null);
    EXPECT_FALSE(empty.HasValue());
    // The first value is kept even when it is 0.
    TqmSummaryAccumulator first;
    // A maximum that started from 0 would answer 0 here, because 0 is greater than -2.5.
    first.Add(cstMax, -2.5);
    EXPECT_EQ(first.Value(), -2.5L);
}

TEST(Summary, FormatsDatesWithPrefixes) {
    // The accumulated value is a plain day number; passing ftDate is what turns it into date text.
    // The expected text comes from DateToStr, so the test does not depend on one date format.
    const long double day = EncodeDate(2024, 2, 29);
    const std::string date = DateToStr(EncodeDate(2024, 2, 29));
    EXPECT_EQ(FormatSummaryValue(cstMax, "", ftDate, false, day), "(MAX=" + date + ")");
    // A text given by the caller replaces both the "MAX=" prefix and the brackets.
    EXPECT_EQ(FormatSummaryValue(cstMax, "Last ", ftDate, false, day), "Last " + date);
    EXPECT_EQ(FormatSummaryValue(cstMin, "", ftDate, true, day), "MIN=" + date);
    // A count over a date field stays a number: 3 must not be shown as a date.
    EXPECT_EQ(FormatSummaryValue(cstCount, "", ftDate, false, 3), "(COUNT=3)");
    EXPECT_EQ(FormatSummaryValue(cstNone, "", ftUnknown, false, 3), "");
    EXPECT_EQ(FormatSummaryValue(cstSum, "", ftUnknown, false, 1234.5), "(SUM=1234.50)");
}

TEST(Summary, GroupNamesAndTheDefaultGroup) {
    TqmDBGridSummaryGroups groups(nullptr);
    TqmDBGridSummaryGroup* a = groups.Add();
    TqmDBGridSummaryGroup* b = groups.Add();
    a->SetName("Totals");
    EXPECT_THROW(b->SetName("Totals"), EInvalidqmTreeListOperation);
    EXPECT_THROW(b->SetName(""), EInvalidqmTreeListOperation);
    b->SetName("Other");
    // The lookup ignores case: "totals" finds the group named "Totals".
    EXPECT_EQ(groups.FindByName("totals"), a);
    a->SetDefaultGroup(true);
    // Making b the default takes the mark away from a, so the two are never default together.
    b->SetDefaultGroup(true);
    EXPECT_FALSE(a->GetDefaultGroup());
    EXPECT_EQ(groups.GetDefaultGroup(), b);
}

namespace {

class TCheckColumn : public TqmDBGridColumn {
    TL_CLASS(TCheckColumn, TqmDBGridColumn)
    using TqmDBGridColumn::TqmDBGridColumn;
};
class TOtherCheckColumn : public TqmDBGridColumn {
    TL_CLASS(TOtherCheckColumn, TqmDBGridColumn)
    using TqmDBGridColumn::TqmDBGridColumn;
};

class TTypedField : public TField {
    TL_CLASS(TTypedField, TField)
    TTypedField(TComponent* owner, TFieldType type) : TField(owner) { SetDataType(type); }
};

// The owner frees the field, so callers keep the plain pointer without deleting it.
TField* MakeField(TComponent* owner, TFieldType type, TFieldKind kind) {
    auto* field = new TTypedField(owner, type);
    field->SetFieldKind(kind);
    return field;
}

} // namespace

TEST(Summary, DefaultColumnClassesFollowPriorities) {
    std::unique_ptr<TComponent, TObjectFree> owner(new TComponent(nullptr));
    TqmDefaultColumnClasses table(TComponentClass::Of<TqmDBGridColumn>());
    // Builds a chooser that fills the entry for Boolean data fields and leaves it untouched for
    // others, which is how a chooser declines a field.
    auto chooser = [](TComponentClass columnClass, int priority) {
        return [=](TFieldType type, TFieldKind kind, TqmColumnClassEntry& entry) {
            if (type == ftBoolean && kind == fkData) entry = {columnClass, priority};
        };
    };
    TField* flag = MakeField(owner.get(), ftBoolean, fkData);
    EXPECT_EQ(table.ClassForField(flag).ClassType(), TqmDBGridColumn::StaticClass());
    table.Register(chooser(TComponentClass::Of<TCheckColumn>(), 1));
    // At equal priority the earlier registration wins, so TCheckColumn stays; the later
    // registration at priority 2 displaces it.
    table.Register(chooser(TComponentClass::Of<TOtherCheckColumn>(), 1));
    EXPECT_EQ(table.ClassForField(flag).ClassType(), TCheckColumn::StaticClass());
    table.Register(chooser(TComponentClass::Of<TOtherCheckColumn>(), 2));
    EXPECT_EQ(table.ClassForField(flag).ClassType(), TOtherCheckColumn::StaticClass());
    struct Case {
        TFieldType type;
        TFieldKind kind;
    };
    // Calculated, later types and an unfilled ftUnknown get the plain column.
    for (const Case c : {Case{ftBoolean, fkCalculated}, Case{ftLargeint, fkData}, Case{ftUnknown, fkData}}) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(table.ClassForField(MakeField(owner.get(), c.type, c.kind)).ClassType(),
                  TqmDBGridColumn::StaticClass());
    }
    table.Reset();
    EXPECT_EQ(table.ClassForField(flag).ClassType(), TqmDBGridColumn::StaticClass());
    // The entry for ftUnknown holds no class, yet the loop above got the plain column for such a
    // field: ClassForField falls back to the class given to the constructor.
    EXPECT_FALSE(table.Entry(ftUnknown).Class);
}
