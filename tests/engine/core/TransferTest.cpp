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

// Whole numbers past the 53 bits of a double load as they are written.
TEST_F(TransferTest, LongWholeNumbersLoadExactly) {
    Execute(*db, "CREATE TABLE W (id numeric(19) not null primary key, r double)");
    const fs::path in = folder.Path() / "W.txt";
    std::ofstream(in, std::ios::binary) << "9007199254740993,9007199254740993\n-9007199254740993,2.5\n";
    Execute(*db, "LOAD TABLE W FROM '" + in.string() + "'");
    EXPECT_EQ(Query(*db, "SELECT CAST(id AS varchar(30)), r FROM W ORDER BY id"),
              (Rows{{"-9007199254740993", "2.5"}, {"9007199254740993", "9.00719925474099e+15"}}));
}

// A table of as many columns as a table may have, with a key: a file of a few lines and one of more than
// a statement's rows load, and so does a query's copy of the rows.
TEST_F(TransferTest, AWideTableWithAKeyLoads) {
    Execute(*db, "CREATE TABLE P (id numeric(10) not null primary key)");
    Execute(*db, "INSERT INTO P VALUES (1)");
    constexpr int columns = 2000;
    std::string create = "CREATE TABLE W (p numeric(10)", line = "1";
    for (int i = 1; i < columns; ++i) {
        create += ", c" + std::to_string(i) + " integer";
        line += "," + std::to_string(i);
    }
    Execute(*db, create + ")");
    Execute(*db, "ALTER TABLE W ADD FOREIGN KEY fk_p (p) REFERENCES P (id)");
    const fs::path in = folder.Path() / "W.txt";
    for (const int lines : {3, 70}) {
        SCOPED_TRACE(lines);
        {
            std::ofstream out(in, std::ios::binary | std::ios::trunc);
            for (int i = 0; i < lines; ++i)
                out << line << '\n';
        }
        Execute(*db, "DELETE FROM W");
        Execute(*db, "LOAD TABLE W FROM '" + in.string() + "'");
        Execute(*db, "INSERT INTO W SELECT * FROM W");
        EXPECT_EQ(Query(*db, "SELECT count(*), sum(c1999) FROM W"),
                  (Rows{{std::to_string(2 * lines), std::to_string(2 * lines * 1999)}}));
    }
}

// A key to the table's own rows, loaded a statement of rows at a time: a row's parent is a row of the
// table or of an earlier line, whichever statement that line went in with, as if the rows went in one
// by one; a parent on a later line (or the row itself) is none, and the row's line is named.
TEST_F(TransferTest, AKeyToItsOwnTableFindsParentsOnEarlierLinesOnly) {
    Execute(*db, "CREATE TABLE N (id numeric(10) not null primary key, up numeric(10))");
    Execute(*db, "ALTER TABLE N ADD FOREIGN KEY fk_up (up) REFERENCES N (id)");
    const fs::path in = folder.Path() / "N.txt";
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> parents; // line, its parent's line
        int refused;                              // the line named; 0: the file loads
    };
    const Case cases[] = {
        {"earlier lines", {{70, 3}, {64, 63}, {65, 64}, {128, 1}, {129, 128}}, 0},
        {"a later line of the same statement", {{70, 3}, {65, 100}}, 65},
        {"a line of a later statement", {{3, 70}}, 3},
        {"itself", {{66, 66}}, 66},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> ups(130, "");
        for (const auto& [line, parent] : c.parents)
            ups[line - 1] = std::to_string(parent);
        {
            std::ofstream out(in, std::ios::binary | std::ios::trunc);
            for (int line = 1; line <= 130; ++line)
                out << line << ',' << ups[line - 1] << '\n';
        }
        const Failure failure = ExecuteFailure(*db, "LOAD TABLE N FROM '" + in.string() + "'");
        if (c.refused == 0) {
            EXPECT_EQ(failure.nativeCode, 0) << failure.message;
            EXPECT_EQ(Query(*db, "SELECT count(*), count(up) FROM N"), (Rows{{"130", "5"}}));
            Execute(*db, "UPDATE N SET up = NULL");
            Execute(*db, "DELETE FROM N");
            continue;
        }
        EXPECT_EQ(failure.nativeCode, native::ForeignKeyOrphan);
        EXPECT_EQ(failure.message, "No primary key value for foreign key 'fk_up' in table 'N' (line " +
                                       std::to_string(c.refused) + " of file '" + in.string() + "')");
        EXPECT_EQ(Query(*db, "SELECT count(*) FROM N"), (Rows{{"0"}}));
    }
}

// A child table of 200 numbered rows with a foreign key, loaded from a file of one row a line.
class ManyRowsTest : public TransferTest {
protected:
    void SetUp() override {
        TransferTest::SetUp();
        Execute(*db, "CREATE TABLE P (id numeric(10) not null primary key)");
        Execute(*db, "INSERT INTO P VALUES (1)");
        Execute(*db, "CREATE TABLE C (id numeric(10) not null primary key, p numeric(10), note varchar(20))");
        Execute(*db, "ALTER TABLE C ADD FOREIGN KEY fk_p (p) REFERENCES P (id)");
    }
    static std::vector<std::string> Lines(int count) {
        std::vector<std::string> lines;
        for (int id = 1; id <= count; ++id)
            lines.push_back(std::to_string(id) + ",1,'row " + std::to_string(id) + "'");
        return lines;
    }
    std::string Load(const std::vector<std::string>& lines) {
        const fs::path in = folder.Path() / "C.txt";
        std::ofstream out(in, std::ios::binary | std::ios::trunc);
        for (const std::string& line : lines)
            out << line << '\n';
        return "LOAD TABLE C FROM '" + in.string() + "'" + Options(",", true, true);
    }
};

TEST_F(ManyRowsTest, EveryRowLoadsWhateverTheirCount) {
    for (const int count : {1, 63, 64, 65, 128, 200}) {
        SCOPED_TRACE(count);
        Execute(*db, "DELETE FROM C");
        auto load = db->Prepare(Load(Lines(count)));
        load->Execute();
        EXPECT_EQ(load->RowsAffected(), count);
        const std::string last = std::to_string(count);
        EXPECT_EQ(Query(*db, "SELECT count(*), max(id) FROM C"), (Rows{{last, last}}));
        EXPECT_EQ(Query(*db, "SELECT p, note FROM C WHERE id = " + last), (Rows{{"1", "row " + last}}));
    }
}

// However the rows are grouped on their way in, the error names the line that caused it, the first one
// wins, and nothing of the file stays.
TEST_F(ManyRowsTest, AnErrorAmongManyRowsNamesItsLine) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, std::string>> changed; // line, text
        int nativeCode;
        int line;
    };
    const Case cases[] = {
        {"duplicate of an earlier group's row", {{150, "3,1,'again'"}}, native::NotUnique, 150},
        {"orphan", {{100, "100,2,'orphan'"}}, native::ForeignKeyOrphan, 100},
        {"orphan ending a group", {{64, "64,2,'orphan'"}}, native::ForeignKeyOrphan, 64},
        {"short line starting a group", {{65, "65,1"}}, -1, 65},
        {"refused row before a bad line", {{70, "69,1,'twice'"}, {71, "71"}}, native::NotUnique, 70},
        {"bad line before a refused row", {{70, "70,abc,'x'"}, {71, "1,1,'twice'"}}, -1, 70},
        {"after a text of two lines",
         {{2, "2,1,'two\nlines'"}, {130, "130,2,'orphan'"}},
         native::ForeignKeyOrphan,
         131},
        {"in the last rows", {{199, "199,1,'x',"}}, -1, 199},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> lines = Lines(200);
        for (const auto& [line, text] : c.changed)
            lines[line - 1] = text;
        const Failure failure = ExecuteFailure(*db, Load(lines));
        EXPECT_EQ(failure.nativeCode, c.nativeCode) << failure.message;
        EXPECT_NE(failure.message.find("line " + std::to_string(c.line) + " of file"), std::string::npos)
            << failure.message;
        EXPECT_EQ(Query(*db, "SELECT count(*) FROM C"), (Rows{{"0"}}));
    }
}

} // namespace
} // namespace vemra::test
