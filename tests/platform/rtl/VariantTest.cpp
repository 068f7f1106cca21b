/*
 * Checks the variant type and the packed list that stores variants compactly. The first group
 * follows a value from its constructor through conversion, failure, array access and ordering,
 * under fixed format settings because some results are locale text. The second group puts variants
 * into a list and reads them back after copying, moving, deleting, resizing and reordering. The
 * two meet in comparison: equality ignores the numeric type, so the list tests check the stored
 * type separately.
 */
#include "platform/rtl/Variant.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Locale.h"
#include "platform/rtl/PackedVariant.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

namespace {

class RtlVariant : public ::testing::Test {
protected:
    // Lives as long as the fixture, which GoogleTest builds anew for each test, so texts such as
    // 3/2/2026 and 12.3456 rest on the default settings.
    TFormatSettingsScope settings{DefaultFormatSettings()};
};

} // namespace

TEST_F(RtlVariant, TypesOfTheConstructors) {
    struct Case {
        Variant value;
        TVarType type;
    };
    // An array's type is the array flag combined with its element type. Currency holds
    // ten-thousandths, so 35000 stands for 3.5.
    const Case cases[] = {
        {Variant(), varEmpty},
        {Null, varNull},
        {Variant(short{3}), varSmallint},
        {Variant(3), varInteger},
        {Variant(3.5f), varSingle},
        {Variant(3.5), varDouble},
        {Variant(Currency::FromScaled(35000)), varCurrency},
        {Variant::FromDateTime(2.5), varDate},
        {Variant("x"), varString},
        {Variant(true), varBoolean},
        {Variant(static_cast<unsigned char>(3)), varByte},
        {Variant(3LL), varInt64},
        {VarArrayOf({1, "a"}), varArray | varVariant},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(VarType(c.value), c.type);
    }
    // Null and Unassigned are told apart here, although VarCompare treats them as equal.
    EXPECT_TRUE(VarIsNull(Null));
    EXPECT_FALSE(VarIsNull(Unassigned));
    EXPECT_TRUE(VarIsEmpty(Unassigned));
    EXPECT_TRUE(VarIsArray(VarArrayOf({})));
}

TEST_F(RtlVariant, Conversions) {
    EXPECT_EQ(Variant("42").AsInteger(), 42);
    EXPECT_EQ(Variant(" 2.5 ").AsDouble(), 2.5);
    EXPECT_EQ(Variant(2.5).AsInteger(), 2); // ties to even
    EXPECT_EQ(Variant(3.5).AsInteger(), 4);
    // True converts to -1, not 1.
    EXPECT_EQ(Variant(true).AsInteger(), -1);
    // Empty converts quietly to 0 or "", while Null raises an error for the same calls.
    EXPECT_EQ(Variant().AsInteger(), 0);
    EXPECT_EQ(Variant().AsString(), "");
    EXPECT_EQ(Variant(true).AsString(), "True");
    EXPECT_EQ(Variant(12).AsString(), "12");
    EXPECT_EQ(Variant(0.1).AsString(), "0.1");
    // The text has to be made at single precision; widened to double first, 0.1f would show digits
    // after 0.1 that are only rounding error.
    EXPECT_EQ(Variant(0.1f).AsString(), "0.1");
    EXPECT_EQ(Variant(Currency::FromDouble(12.3456)).AsString(), "12.3456");
    // These are 17 significant digits, more than the 15 a double is sure to keep. The scaled value
    // ends in 7580, and the last zero is dropped.
    EXPECT_EQ(Variant(Currency::FromScaled(-922337203685477580LL)).AsString(), "-92233720368547.758");
    EXPECT_EQ(Variant::FromDateTime(EncodeDate(2026, 3, 2)).AsString(), "3/2/2026");
    EXPECT_EQ(Variant("3/2/2026").AsDateTime(), EncodeDate(2026, 3, 2));
    EXPECT_TRUE(Variant("true").AsBoolean());
    EXPECT_FALSE(Variant("0").AsBoolean());
    // Anything but zero is true, even though 0.5 would round to 0 as an integer.
    EXPECT_TRUE(Variant(0.5).AsBoolean());
    // 1.23456 is 12345.6 ten-thousandths, which rounds to 12346.
    EXPECT_EQ(Variant(1.23456).AsCurrency().Scaled, 12346);
    EXPECT_EQ(Variant(7).AsCurrency().Scaled, 70000);
    // VarToStr accepts Null, where AsString raises.
    EXPECT_EQ(VarToStr(Null), "");
    EXPECT_EQ(VarType(VarAsType(Variant("5"), varInteger)), varInteger);
    EXPECT_EQ(VarAsType(Variant(5), varString).AsString(), "5");
    EXPECT_EQ(VarAsType(Variant(5), varNull).VarType(), varNull);
}

TEST_F(RtlVariant, ConversionFailuresRaiseVariantErrors) {
    // Unreadable text, values out of range, NaN, Null and arrays must all end in the same error
    // and message. The range rows lie beyond their targets: 300 is above 255 for a byte, 70000
    // above 32767 for a smallint, and 1e10 above what an int holds.
    const std::function<void()> failures[] = {
        [] { Null.AsInteger(); },
        [] { Null.AsString(); },
        [] { Variant("abc").AsInteger(); },
        [] { Variant("abc").AsDouble(); },
        [] { Variant("maybe").AsBoolean(); },
        [] { Variant("31/31/2026").AsDateTime(); },
        [] { Variant(1e10).AsInteger(); },
        [] { Variant(1e300).AsInt64(); },
        [] { Variant(std::nan("")).AsInt64(); },
        [] { VarArrayOf({1}).AsString(); },
        [] { VarAsType(Variant(300), varByte); },
        [] { VarAsType(Variant(70000), varSmallint); },
        [] { Variant(1e300).AsCurrency(); },
    };
    int index = 0;
    for (const auto& failure : failures) {
        SCOPED_TRACE(index++);
        try {
            failure();
            ADD_FAILURE() << "no error";
        } catch (const EVariantError& e) {
            EXPECT_STREQ(e.what(), "Invalid variant type conversion");
        }
    }
}

TEST_F(RtlVariant, Arrays) {
    // Both bounds are inclusive, so 1 to 3 gives three elements, and they start out Empty.
    Variant array = VarArrayCreate(1, 3);
    EXPECT_EQ(VarArrayLowBound(array), 1);
    EXPECT_EQ(VarArrayHighBound(array), 3);
    EXPECT_TRUE(VarIsEmpty(array[2]));
    array[2] = "two";
    Variant copy = array;
    copy[2] = "changed";
    EXPECT_EQ(array[2].AsString(), "two"); // arrays are values
    // 4 and 0 are the nearest indexes outside the bounds on either side.
    EXPECT_THROW(array[4], EVariantError);
    EXPECT_THROW(array[0], EVariantError);
    EXPECT_THROW(Variant(1)[0], EVariantError);
    // VarArrayOf counts from 0, so three values have a high bound of 2.
    const Variant keys = VarArrayOf({1, "a", Null});
    EXPECT_EQ(VarArrayHighBound(keys), 2);
    EXPECT_TRUE(VarIsNull(keys[2]));
}

TEST_F(RtlVariant, TotalOrder) {
    // Each row sorts strictly before the next; values in one row are equal.
    const std::vector<std::vector<Variant>> ordered = {
        {Null, Unassigned},
        {false},
        {true},
        {-1e300},
        {-3, -3.0, Variant(Currency::FromDouble(-3)), Variant(short{-3})},
        {Variant(2.5f), 2.5, Variant(Currency::FromScaled(25000))},
        {Variant(9007199254740993LL)},
        {9007199254740994.0, Variant(9007199254740994LL)},
        {Variant::FromDateTime(1e17)},
        {std::nan("")},
        {""},
        {"a"},
        {"A"},
        {"b"},
        {"é"},
        {"f"},
        {VarArrayOf({})},
        {VarArrayOf({1}), VarArrayOf({1.0})},
        {VarArrayOf({1, "a"})},
        {VarArrayOf({2})},
    };
    // Pairs every value with every other and with itself, in both directions, so a break in
    // symmetry or transitivity shows up. Booleans rank before all numbers, although true converts
    // to -1.
    for (std::size_t row = 0; row < ordered.size(); ++row) {
        for (std::size_t other = 0; other < ordered.size(); ++other) {
            for (const Variant& a : ordered[row]) {
                for (const Variant& b : ordered[other]) {
                    SCOPED_TRACE(std::to_string(row) + " vs " + std::to_string(other));
                    // The place in the table is the expected order: row 2 against row 5 gives -1.
                    const int expected = (row > other) - (row < other);
                    const int actual = VarCompare(a, b);
                    EXPECT_EQ((actual > 0) - (actual < 0), expected);
                    // This holds for NaN as well, which equals itself here, unlike a plain double.
                    EXPECT_EQ(a == b, expected == 0);
                    if (expected == 0) {
                        // Equal values must hash alike whatever their type, or a hash table would
                        // miss -3.0 when it holds the integer -3.
                        EXPECT_EQ(VarHash(a), VarHash(b));
                    }
                }
            }
        }
    }
}

// Every kind of value comes back from the packed list with its type and value, whole, and copies,
// moves and changes of the list keep it (text and arrays live apart from the list's block).
TEST(PackedVariantsTest, GivesBackEveryKindOfValueExactly) {
    // Later checks rely on the places: 1 is Null, 3 is 2147483647 and 12 is the long text. The
    // lowest 64-bit value is written as a subtraction because its digits alone don't fit a signed
    // literal.
    const std::vector<Variant> values = {
        Variant(),
        Null,
        Variant(static_cast<short>(-12)),
        Variant(2147483647),
        Variant(static_cast<long long>(-9223372036854775807LL - 1)),
        Variant(static_cast<unsigned char>(255)),
        Variant(1.5f),
        Variant(0.1),
        Variant(Currency::FromScaled(922337203685477580LL)),
        Variant::FromDateTime(46000.75),
        Variant(true),
        Variant(false),
        Variant(std::string(100, 'x')),
        VarArrayOf({Variant(1), Variant("two")}),
    };
    // Compares the type first, because equality alone would accept 1 for 1.0 or Null for Empty.
    const auto same = [](const Variant& packed, const Variant& value) {
        EXPECT_EQ(packed.VarType(), value.VarType());
        EXPECT_TRUE(packed == value || (value.IsEmpty() && packed.IsEmpty()) ||
                    (value.IsNull() && packed.IsNull()));
    };
    TPackedVariants list;
    // Each Set goes one past the last place, which grows the list by one.
    for (size_t i = 0; i < values.size(); ++i)
        list.Set(i, values[i]);
    ASSERT_EQ(list.Count(), values.size());
    // The copy has to be taken before the move, which leaves the source with no values.
    TPackedVariants copy(list);
    TPackedVariants moved(std::move(list));
    EXPECT_EQ(list.Count(), 0u);
    for (size_t i = 0; i < values.size(); ++i) {
        // AsString raises on an array, so the trace uses a fixed word for it.
        SCOPED_TRACE(VarToStr(values[i].IsArray() ? Variant("array") : values[i]));
        EXPECT_EQ(moved.VarType(i), values[i].VarType());
        same(moved.Get(i), values[i]);
        same(copy.Get(i), values[i]);
    }
    // The change must stay in this list; if the two shared their text, the check on the other
    // would fail.
    copy.Set(12, Variant("replaced"));
    EXPECT_EQ(copy.Get(12).AsString(), "replaced");
    EXPECT_EQ(moved.Get(12).AsString(), std::string(100, 'x'));
    moved = copy;
    EXPECT_EQ(moved.Get(12).AsString(), "replaced");
    // Taking a value out moves the rest down; cutting and growing keep the front.
    moved.Delete(0);
    same(moved.Get(0), Null);
    same(moved.Get(11), Variant("replaced"));
    moved.Resize(3);
    ASSERT_EQ(moved.Count(), 3u);
    same(moved.Get(2), Variant(2147483647));
    moved.Resize(5);
    EXPECT_TRUE(moved.IsEmpty(4));
    // The list has 5 places here, and reading beyond them gives Empty rather than an error.
    EXPECT_TRUE(moved.IsEmpty(99));
    EXPECT_EQ(moved.Get(99).VarType(), varEmpty);
}

// Moving a value shifts those between; a place past the end reads Empty and grows the list, unless
// both places lie past it.
TEST(PackedVariantsTest, MovesAValueBetweenPlaces) {
    // Each row starts from "1 2 three", and a dash stands for Empty. Moving 1 to 4 needs five
    // places, giving "1 three - - 2". Moving 4 to 0 also grows the list to five, then brings the
    // Empty from the end to the front.
    const struct {
        size_t from, to;
        const char* after;
    } cases[] = {
        {0, 2, "2 three 1"},     {2, 0, "three 1 2"}, {1, 4, "1 three - - 2"},
        {4, 0, "- 1 2 three -"}, {5, 7, "1 2 three"}, {1, 1, "1 2 three"},
    };
    for (const auto& c : cases) {
        // Move changes the list in place, so each row builds its own.
        TPackedVariants list;
        list.Set(0, Variant(1));
        list.Set(1, Variant(2));
        list.Set(2, Variant("three"));
        list.Move(c.from, c.to);
        std::string after;
        for (size_t i = 0; i < list.Count(); ++i)
            after += (i ? " " : "") + (list.IsEmpty(i) ? std::string("-") : VarToStr(list.Get(i)));
        EXPECT_EQ(after, c.after) << c.from << " -> " << c.to;
    }
}
