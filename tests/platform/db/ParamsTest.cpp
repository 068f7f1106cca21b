// Parameters: the SQL parser, typed writers with their native data formats, lookup by name.
#include "platform/db/Params.h"

#include "platform/db/DataSet.h"

#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

// Each marker becomes a question mark, which is positional, so a name used twice gives two
// parameters. Quoted text and comments are copied through untouched, a doubled colon becomes a
// single one, and a marker name in double quotes loses its quotes and may hold blanks.
TEST(Params, ParseSqlReplacesNamesOutsideQuotesAndComments) {
    struct Case {
        const char* sql;
        const char* parsed;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"select * from T where a = :a and b = :B_2", "select * from T where a = ? and b = ?", {"a", "B_2"}},
        {"select ':x' from T where c = :c", "select ':x' from T where c = ?", {"c"}},
        {"select \"col:x\" from T", "select \"col:x\" from T", {}},
        {"select a::int from T", "select a:int from T", {}},
        {"update T set a = :\"my name\"", "update T set a = ?", {"my name"}},
        {"select 1 -- :none\nwhere x = :x", "select 1 -- :none\nwhere x = ?", {"x"}},
        {"select /* :none */ :y", "select /* :none */ ?", {"y"}},
        {"insert into T values (:a, :a)", "insert into T values (?, ?)", {"a", "a"}},
        {"time '10:30'", "time '10:30'", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        TParams params;
        EXPECT_EQ(params.ParseSQL(c.sql, true), c.parsed);
        // An ASSERT, because the loop below indexes the parameters by the expected names and must
        // not run past the end.
        ASSERT_EQ(params.GetCount(), static_cast<int>(c.names.size()));
        for (std::size_t i = 0; i < c.names.size(); ++i) {
            EXPECT_EQ(params[static_cast<int>(i)]->GetName(), c.names[i]);
            EXPECT_EQ(params[static_cast<int>(i)]->GetDataType(), ftUnknown);
        }
    }
}

// Pins the byte layout of each type, then feeds the same bytes to a second parameter to show that
// reading is the inverse of writing.
TEST(Params, WritersSetTypeAndNativeData) {
    const TDateTime day = EncodeDate(2024, 2, 29);
    const TDateTime time = EncodeTime(13, 45, 30, 500);
    struct Case {
        const char* name;
        // A plain function pointer accepts only lambdas without captures, so day and time are
        // passed in as arguments.
        void (*write)(TParam&, TDateTime day, TDateTime time);
        TFieldType type;
        std::vector<char> bytes;
    };
    // Copies the value as it lies in memory, so the expected bytes follow the byte order of the
    // machine running the test.
    auto bytesOf = [](const auto& value) {
        std::vector<char> bytes(sizeof value);
        std::memcpy(bytes.data(), &value, sizeof value);
        return bytes;
    };
    // Booleans take two bytes, and strings and memos count their closing zero, so "ab" has size 3.
    // A date is a 32-bit day number and a time is milliseconds since midnight: 13:45:30.500 is
    // 49530 seconds, thus 49530500. Date and time together are milliseconds held in a double.
    const Case cases[] = {
        {"Integer", [](TParam& p, TDateTime, TDateTime) { p.SetAsInteger(-5); }, ftInteger,
         bytesOf(std::int32_t{-5})},
        {"SmallInt", [](TParam& p, TDateTime, TDateTime) { p.SetAsSmallInt(7); }, ftSmallint,
         bytesOf(std::int16_t{7})},
        {"Boolean", [](TParam& p, TDateTime, TDateTime) { p.SetAsBoolean(true); }, ftBoolean,
         bytesOf(std::uint16_t{1})},
        {"Float", [](TParam& p, TDateTime, TDateTime) { p.SetAsFloat(2.5); }, ftFloat, bytesOf(2.5)},
        {"String", [](TParam& p, TDateTime, TDateTime) { p.SetAsString("ab"); }, ftString, {'a', 'b', '\0'}},
        {"Date", [](TParam& p, TDateTime d, TDateTime) { p.SetAsDate(d); }, ftDate,
         bytesOf(std::int32_t{DateTimeToTimeStamp(day).Date})},
        {"Time", [](TParam& p, TDateTime, TDateTime t) { p.SetAsTime(t); }, ftTime,
         bytesOf(std::int32_t{((13 * 60 + 45) * 60 + 30) * 1000 + 500})},
        {"DateTime", [](TParam& p, TDateTime d, TDateTime t) { p.SetAsDateTime(d + t); }, ftDateTime,
         bytesOf(static_cast<double>(TimeStampToMSecs(DateTimeToTimeStamp(day + time))))},
        {"Memo", [](TParam& p, TDateTime, TDateTime) { p.SetAsMemo("xyz"); }, ftMemo, {'x', 'y', 'z', '\0'}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TParams params;
        TParam* param = params.CreateParam(ftUnknown, "p", ptInput);
        EXPECT_FALSE(param->GetBound());
        c.write(*param, day, time);
        EXPECT_TRUE(param->GetBound());
        EXPECT_EQ(param->GetDataType(), c.type);
        // Must stop the test on a mismatch: the buffer below is sized from the expected bytes,
        // while GetData gets no size and could write past its end.
        ASSERT_EQ(param->GetDataSize(), static_cast<int>(c.bytes.size()));
        std::vector<char> data(c.bytes.size());
        param->GetData(data.data());
        EXPECT_EQ(data, c.bytes);

        // The same bytes read back give the same value.
        TParam* copy = params.CreateParam(c.type, "q", ptInput);
        // SetData gets only a pointer, so the type given when the copy was created has to tell it
        // how to read the bytes and how many there are.
        copy->SetData(data.data());
        EXPECT_EQ(VarCompare(copy->GetValue(), param->GetValue()), 0) << VarToStr(copy->GetValue());
    }
}

// A field's value from its native bytes sets the parameter as the field's variant does: the field's type
// and the same value whatever the parameter held before, and Null clears keeping the type.
TEST(Params, FieldValueFromNativeBytesAsFromTheVariant) {
    const TDateTime day = EncodeDate(2024, 2, 29);
    const TDateTime time = EncodeTime(13, 45, 30, 500);
    auto bytesOf = [](const auto& value) {
        std::vector<char> bytes(sizeof value);
        std::memcpy(bytes.data(), &value, sizeof value);
        return bytes;
    };
    struct Case {
        // Created without an owner, so the loop below has to take each field over and free it.
        TField* field;
        Variant value;
        std::vector<char> bytes;
    };
    // The values sit where a wrong width or sign would show: 65535 read as a signed 16-bit number
    // would be -1, and 5000000000 doesn't fit in 32 bits.
    const Case cases[] = {
        {new TStringField(nullptr), Variant(std::string("ab")), {'a', 'b', '\0'}},
        {new TSmallintField(nullptr), Variant(-7), bytesOf(std::int16_t{-7})},
        {new TWordField(nullptr), Variant(65535), bytesOf(std::uint16_t{65535})},
        {new TIntegerField(nullptr), Variant(-5), bytesOf(std::int32_t{-5})},
        {new TLargeintField(nullptr), Variant(5000000000LL), bytesOf(std::int64_t{5000000000LL})},
        {new TBooleanField(nullptr), Variant(true), bytesOf(std::uint16_t{1})},
        {new TFloatField(nullptr), Variant(2.5), bytesOf(2.5)},
        {new TDateField(nullptr), Variant::FromDateTime(day),
         bytesOf(std::int32_t{DateTimeToTimeStamp(day).Date})},
        {new TTimeField(nullptr), Variant::FromDateTime(time),
         bytesOf(std::int32_t{((13 * 60 + 45) * 60 + 30) * 1000 + 500})},
        {new TDateTimeField(nullptr), Variant::FromDateTime(day + time),
         bytesOf(static_cast<double>(TimeStampToMSecs(DateTimeToTimeStamp(day + time))))},
    };
    for (const Case& c : cases) {
        // Takes ownership at the top of the round, so the field is freed even when a check or an
        // exception ends the round early.
        std::unique_ptr<TField, TObjectFree> field(c.field);
        SCOPED_TRACE(field->ClassName());
        TParams params;
        TParam* fromVariant = params.CreateParam(ftUnknown, "v", ptInput);
        TParam* fromBytes = params.CreateParam(ftUnknown, "b", ptInput);
        // Both parameters first hold a string, so a type or value left over from an earlier
        // assignment would show in the comparisons below.
        for (TParam* param : {fromVariant, fromBytes})
            param->SetAsString("the previous row's");
        fromVariant->AssignFieldValue(field.get(), c.value);
        fromBytes->AssignFieldData(field.get(), c.bytes.data());
        EXPECT_EQ(fromVariant->GetDataType(), field->GetDataType());
        EXPECT_EQ(fromBytes->GetDataType(), field->GetDataType());
        EXPECT_EQ(VarCompare(fromBytes->GetValue(), fromVariant->GetValue()), 0)
            << VarToStr(fromBytes->GetValue());

        // A null data pointer stands for a Null field. It clears the value but keeps the field's
        // type, so the parameter is still typed.
        fromBytes->AssignFieldData(field.get(), nullptr);
        EXPECT_TRUE(fromBytes->IsNull());
        EXPECT_EQ(fromBytes->GetDataType(), field->GetDataType());
    }
}

// The zero in the middle shows that the length comes from the caller and not from a terminator.
// Both strings are built with an explicit length for the same reason; otherwise the comparison
// would stop after "a".
TEST(Params, BlobDataKeepsEveryByte) {
    TParams params;
    TParam* param = params.CreateParam(ftBlob, "b", ptInput);
    const char bytes[] = {'a', '\0', 'b'};
    param->SetBlobData(bytes, 3);
    EXPECT_EQ(param->GetDataType(), ftBlob);
    ASSERT_EQ(param->GetDataSize(), 3);
    char data[3] = {};
    param->GetData(data);
    EXPECT_EQ(std::string(data, 3), std::string(bytes, 3));
}

TEST(Params, FindByNameAndClear) {
    TParams params;
    // Stored in mixed case and looked up in capitals, which shows that names match without regard
    // to case.
    params.CreateParam(ftInteger, "idRoster", ptInput)->SetAsInteger(4);
    EXPECT_EQ(params.FindParam("IDROSTER")->GetAsInteger(), 4);
    // FindParam answers a missing name with null, while ParamByName raises an error that names it.
    // Callers of FindParam therefore have to check the result.
    EXPECT_EQ(params.FindParam("other"), nullptr);
    try {
        params.ParamByName("other");
        FAIL() << "no error";
    } catch (const EDatabaseError& error) {
        EXPECT_STREQ(error.what(), "Parameter 'other' not found");
    }
    TParam* param = params.ParamByName("idRoster");
    // Clear drops the value but not the type, and a Null parameter reads as 0, so callers have to
    // ask IsNull to tell Null from a real zero.
    param->Clear();
    EXPECT_TRUE(param->IsNull());
    EXPECT_EQ(param->GetDataType(), ftInteger);
    EXPECT_EQ(param->GetAsInteger(), 0);

    TParams other;
    other.CreateParam(ftString, "idRoster", ptInput)->SetAsInteger(9);
    other.CreateParam(ftString, "absent", ptInput)->SetAsString("x");
    // Values are matched by name. "absent" has no counterpart in the target and is passed over, so
    // the count stays 1.
    params.AssignValues(&other);
    EXPECT_EQ(params.ParamByName("idRoster")->GetAsInteger(), 9);
    EXPECT_EQ(params.GetCount(), 1);
}

TEST(Params, BadConversionRaisesAndKeepsTheValue) {
    TParams params;
    TParam* param = params.CreateParam(ftUnknown, "p", ptInput);
    param->SetAsString("abc");
    // A failed conversion must not touch what is stored: the text is still readable afterwards.
    EXPECT_THROW(param->GetAsInteger(), EVariantError);
    EXPECT_EQ(param->GetAsString(), "abc");
}

// Without a component the message stands alone. With a named one, its name and a colon go in
// front, so the reader can tell which component raised the error.
TEST(DatabaseError, NamedComponentPrefixesTheMessage) {
    std::unique_ptr<TComponent, TObjectFree> component(new TComponent(nullptr));
    try {
        DatabaseErrorFmt("Field '%s' not found", {"x"});
    } catch (const EDatabaseError& error) {
        EXPECT_STREQ(error.what(), "Field 'x' not found");
    }
    component->SetName("qryRoster");
    try {
        DatabaseError("Record not found", component.get());
    } catch (const EDatabaseError& error) {
        EXPECT_STREQ(error.what(), "qryRoster: Record not found");
    }
}
