// UNLOAD TABLE and LOAD TABLE: the file format, and reading back what was written under each option.
#include "tests/engine/core/EngineFixture.h"

#include <fstream>
#include <gtest/gtest.h>

namespace vemra::test {
namespace {

namespace fs = std::filesystem;

class TransferTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        Execute(*db,
                "CREATE TABLE T (id numeric(10) not null primary key, Name varchar(60), Day date, At time, "
                "Rate double, Stamp timestamp)");
        Execute(*db, "INSERT INTO T VALUES (2, 'it''s, a\ttab', '2026-03-02', '08:30', 1.25, '2026-03-02 "
                     "08:30:00.5')");
        Execute(*db, "INSERT INTO T VALUES (1, 'back\\\\slash\nline', NULL, NULL, NULL, NULL)");
        Execute(*db, "INSERT INTO T VALUES (3, '', NULL, '00:00', -2, NULL)");
    }
    std::string Options(const char* delimiter, bool quotes, bool escapes) const {
        return std::string(" FORMAT ASCII DELIMITED BY '") + delimiter + "' QUOTES " +
               (quotes ? "ON" : "OFF") + " ESCAPES " + (escapes ? "ON" : "OFF") + " ESCAPE CHARACTER '\\'";
    }
};

TEST_F(TransferTest, DefaultFormatIsOneLinePerRowInKeyOrder) {
    const fs::path out = folder.Path() / "T.txt";
    Execute(*db, "UNLOAD TABLE T TO '" + out.string() + "'" + Options("\\x09", true, true) + " ORDER ON");
    EXPECT_EQ(ReadFile(out), "1\t'back\\\\slash\\nline'\t\t\t\t\n"
                             "2\t'it''s, a\\x09tab'\t2026-03-02\t08:30:00\t1.25\t2026-03-02 08:30:00.500\n"
                             "3\t''\t\t00:00:00\t-2\t\n");
}

TEST_F(TransferTest, LoadReadsBackWhatUnloadWroteUnderEachOption) {
    const Rows original = Query(*db, "SELECT * FROM T ORDER BY id");
    struct Case {
        const char* delimiter;
        bool quotes, escapes;
    };
    const Case cases[] = {{"\\x09", true, true}, {",", true, false}, {";", false, true}, {"||", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.delimiter) + (c.quotes ? " quotes" : "") + (c.escapes ? " escapes" : ""));
        const fs::path out = folder.Path() / "T.txt";
        Execute(*db, "UNLOAD TABLE T TO '" + out.string() + "'" + Options(c.delimiter, c.quotes, c.escapes));
        Execute(*db, "DELETE FROM T");
        auto load = db->Prepare("LOAD TABLE T FROM '" + out.string() + "'" +
                                Options(c.delimiter, c.quotes, c.escapes));
        load->Execute();
        EXPECT_EQ(load->RowsAffected(), 3);
        Rows loaded = Query(*db, "SELECT * FROM T ORDER BY id");
        if (!c.quotes) {
            // Without quotes an empty text reads back as NULL.
            EXPECT_EQ(loaded[2][1], "NULL");
            loaded[2][1] = "";
            Execute(*db, "UPDATE T SET Name = '' WHERE id = 3");
        }
        EXPECT_EQ(loaded, original);
    }
}

TEST_F(TransferTest, AValueThatCannotBeWrittenIsRefused) {
    const fs::path out = folder.Path() / "T.txt";
    const Failure failure =
        ExecuteFailure(*db, "UNLOAD TABLE T TO '" + out.string() + "'" + Options(",", false, false));
    EXPECT_NE(failure.nativeCode, 0);
    EXPECT_NE(failure.message.find("'Name'"), std::string::npos);
    EXPECT_FALSE(fs::exists(out));
}

// Without quotes a text ending in the start of a multi-byte delimiter would run on into the delimiter
// written after it: "a|" before "||" reads as "a" and shifts every later field.
TEST_F(TransferTest, TextRunningIntoTheDelimiterReadsBack) {
    Execute(*db, "UPDATE T SET Name = 'a|' WHERE id = 1");
    Execute(*db, "UPDATE T SET Name = '|' WHERE id = 2");
    Execute(*db, "UPDATE T SET Name = 'x||y|' WHERE id = 3");
    const Rows original = Query(*db, "SELECT * FROM T ORDER BY id");
    const fs::path out = folder.Path() / "T.txt";
    Execute(*db, "UNLOAD TABLE T TO '" + out.string() + "'" + Options("||", false, true));
    Execute(*db, "DELETE FROM T");
    Execute(*db, "LOAD TABLE T FROM '" + out.string() + "'" + Options("||", false, true));
    EXPECT_EQ(Query(*db, "SELECT * FROM T ORDER BY id"), original);

    Execute(*db, "DELETE FROM T WHERE id <> 1");
    EXPECT_NE(ExecuteFailure(*db, "UNLOAD TABLE T TO '" + out.string() + "'" + Options("||", false, false))
                  .message.find("'Name'"),
              std::string::npos);
}

TEST_F(TransferTest, ABadLineLoadsNothingAndIsNamed) {
    const fs::path in = folder.Path() / "bad.txt";
    struct Case {
        const char* content;
        int nativeCode;
        const char* where;
    };
    const Case cases[] = {
        {"7,'fine',,,,\n8,'short'\n", -1, "line 2"},
        {"7,'fine',,,,\n8,'x',2026-02-31,,,\n", -1, "line 2"},
        {"7,'fine',,,,\n1,'duplicate',,,,\n", -196, "line 2"},
        {"7,'open,,,,\n", -1, "line 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        std::ofstream(in, std::ios::binary | std::ios::trunc) << c.content;
        const Failure failure =
            ExecuteFailure(*db, "LOAD TABLE T FROM '" + in.string() + "'" + Options(",", true, true));
        EXPECT_EQ(failure.nativeCode, c.nativeCode);
        EXPECT_NE(failure.message.find(c.where), std::string::npos) << failure.message;
        EXPECT_EQ(Query(*db, "SELECT count(*) FROM T"), (Rows{{"3"}}));
    }
}

} // namespace
} // namespace vemra::test
