// The connection string parser on its own: keys without case, braces, the first of repeated keys.

#include "engine/driver/ConnectionString.h"

#include "engine/driver/Diagnostics.h"

#include <gtest/gtest.h>

namespace vemra::driver {
namespace {

// Parses connection strings and looks items up again by key, without a driver manager or a
// database.
TEST(ConnectionString, ParsesItemsAsWritten) {
    struct Case {
        const char* text;
        const char* key;
        const char* value;
    };
    // Blanks around keys and values are dropped, and an item without "=" is skipped. Inside braces
    // a semicolon is plain text and "}}" stands for one brace, so {p}}w} reads as p}w.
    const Case cases[] = {
        {"DATABASE=C:\\A.DB;", "Database", "C:\\A.DB"},
        {"database = /tmp/x.db ; uid=DBA", "DATABASE", "/tmp/x.db"},
        {"DATABASE={/tmp/a;b/x.db};UID=DBA", "database", "/tmp/a;b/x.db"},
        {"PWD={p}}w};UID=DBA", "pwd", "p}w"},
        {"DRIVER={Vemra ASA 6.0};DSN=", "Driver", "Vemra ASA 6.0"},
        {"UID=first;UID=second", "UID", "first"},
        {";;UID=a;junk;PWD=b", "PWD", "b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto items = ConnectionString::Parse(c.text);
        EXPECT_TRUE(items.Has(c.key));
        EXPECT_EQ(items.Get(c.key), c.value);
    }
}

TEST(ConnectionString, RefusesUnclosedBraces) {
    // Without the closing brace the value would swallow the items after it, so parsing throws.
    EXPECT_THROW(ConnectionString::Parse("DATABASE={/tmp/x.db;UID=DBA"), DriverError);
}

TEST(ConnectionString, WritesBackWhatItRead) {
    const auto items = ConnectionString::Parse("DATABASE={/a;b};UID=DBA");
    // The text may differ from the original, but parsing it must give the same values, so the
    // semicolon has to be braced again.
    const auto again = ConnectionString::Parse(items.ToString());
    EXPECT_EQ(again.Get("DATABASE"), "/a;b");
    EXPECT_EQ(again.Get("UID"), "DBA");
}

} // namespace
} // namespace vemra::driver
