// Queries of the dialect on a small roster database: rows, result column types decided at prepare
// time, parameter types, case-insensitive text, date arithmetic and outer joins.
#include "tests/engine/core/EngineFixture.h"

#include <gtest/gtest.h>

namespace vemra::test {
namespace {

// The rows are chosen for the expectations below, so a change here means recounting them. SysVar
// has one row, which makes "SELECT constant FROM SysVar" give exactly one. 'truck' and 'adams' are
// in lower case so that a byte-wise sort would show. RosterResource 13 has neither asset nor
// person, and Roster 1 runs past midnight. The raw string keeps the backslashes of the Registry
// names as written, where the queries in ordinary literals must double them.
constexpr const char* DialectSchema = R"sql(
CREATE TABLE SysVar (SchemaVersion char(15));
INSERT INTO SysVar (SchemaVersion) VALUES ('1.3');
CREATE TABLE Asset (idAsset numeric(10) not null, Name char(30), Identifier char(15), DateAcquisition date,
  DateDisposal date, primary key (idAsset));
CREATE TABLE Person (idPerson numeric(10) not null, NameFamily char(30), NameFirstGiven char(30),
  DateBeginEmployment date, primary key (idPerson));
CREATE TABLE RosterResource (idRosterResource numeric(10) not null, idAsset numeric(10), idPerson numeric(10),
  Rate double, RateScale integer, primary key (idRosterResource));
CREATE TABLE Roster (idRoster numeric(10) not null, DateBegin date not null, TimeBegin time not null,
  DateEnd date not null, TimeEnd time not null, idRosterType numeric(10), primary key (idRoster));
CREATE TABLE Registry (Name varchar(255), Value varchar(255));
INSERT INTO Asset VALUES (1, 'Crane', 'C1', '2020-01-15', NULL);
INSERT INTO Asset VALUES (2, 'truck', NULL, NULL, NULL);
INSERT INTO Person VALUES (1, 'Smith', 'Anna', '2019-05-01');
INSERT INTO Person VALUES (2, 'adams', 'Bob', NULL);
INSERT INTO RosterResource VALUES (10, 1, NULL, 12.5, 1);
INSERT INTO RosterResource VALUES (11, NULL, 1, NULL, NULL);
INSERT INTO RosterResource VALUES (12, NULL, 2, 3, 2);
INSERT INTO RosterResource VALUES (13, NULL, NULL, NULL, NULL);
INSERT INTO Roster VALUES (1, '2026-03-02', '22:00', '2026-03-03', '06:00', 7);
INSERT INTO Roster VALUES (2, '2026-03-10', '08:00', '2026-03-10', '17:30', 7);
INSERT INTO Registry VALUES ('\System\Reports\Header', 'H');
INSERT INTO Registry VALUES ('\System\Reports\Footer', 'F');
INSERT INTO Registry VALUES ('\Other', 'O');
)sql";

class DialectTest : public EngineTest {
protected:
    // The base class's set-up comes first, because the schema is executed on its db.
    void SetUp() override {
        EngineTest::SetUp();
        Execute(*db, DialectSchema);
    }
};

// Each case is run through Query, which gives every value as text, with a null as "NULL". Queries
// that return several rows mostly carry an ORDER BY, since the rows are compared in sequence.
TEST_F(DialectTest, QueriesGiveTheExpectedRows) {
    struct Case {
        const char* sql;
        std::vector<Value> parameters;
        Rows rows;
    };
    // Some results worth knowing before changing a case: timestamp 43845.75 is 2020-01-15 18:00
    // and equals the DATE because the time is dropped. In the "*=" case the IS NULL test filters
    // after the join; as part of the join condition it would let row 10 through as well. In the
    // chain, Asset is kept whole and Person hangs on RosterResource, so 'truck' gets nulls for
    // both. Roster 1 lasts from 22:00 to 06:00, hence 480 minutes, while MINUTES of 06:00 alone is
    // 360.
    const Case cases[] = {
        {"SELECT Name FROM Asset ORDER BY Name", {}, {{"Crane"}, {"truck"}}},
        {"SELECT Name FROM Asset ORDER BY Name DESC", {}, {{"truck"}, {"Crane"}}},
        {"SELECT idAsset FROM Asset WHERE Name = 'CRANE'", {}, {{"1"}}},
        // A minus before a negative number is no comment to SQLite.
        {"SELECT - -1, idAsset FROM Asset WHERE Name = 'CRANE' AND idAsset = - -1", {}, {{"1", "1"}}},
        {"SELECT idAsset FROM Asset WHERE Name LIKE 'TR%'", {}, {{"2"}}},
        {"SELECT idAsset FROM Asset WHERE Name = ?", {Value::FromText("TRUCK")}, {{"2"}}},
        {"SELECT idAsset FROM Asset WHERE DateAcquisition = ?", {Value::FromTimestamp(43845.75)}, {{"1"}}},
        {"SELECT idAsset FROM Asset WHERE DateAcquisition < '2021-01-01'", {}, {{"1"}}},
        {"SELECT NameFamily FROM Person ORDER BY 1", {}, {{"adams"}, {"Smith"}}},
        {"SELECT DISTINCT RateScale FROM RosterResource WHERE RateScale IS NOT NULL ORDER BY RateScale",
         {},
         {{"1"}, {"2"}}},
        {"SELECT count(*), max(Rate), min(idRosterResource) FROM RosterResource", {}, {{"4", "12.5", "10"}}},
        {"SELECT A.Name, R.idRosterResource FROM RosterResource R JOIN Asset A ON A.idAsset = R.idAsset",
         {},
         {{"Crane", "10"}}},
        {"SELECT R.idRosterResource, P.NameFamily FROM RosterResource R LEFT OUTER JOIN Person P "
         "ON P.idPerson = R.idPerson ORDER BY R.idRosterResource",
         {},
         {{"10", "NULL"}, {"11", "Smith"}, {"12", "adams"}, {"13", "NULL"}}},
        // The original engine's outer join: "=*" keeps every row of the right-hand table.
        {"SELECT RRS.idRosterResource, AST.Name, PRS.NameFamily FROM RosterResource RRS, Asset AST, Person "
         "PRS "
         "WHERE AST.idAsset =* RRS.idAsset AND PRS.idPerson =* RRS.idPerson AND (7=7) ORDER BY 1",
         {},
         {{"10", "Crane", "NULL"}, {"11", "NULL", "Smith"}, {"12", "NULL", "adams"}, {"13", "NULL", "NULL"}}},
        {"SELECT RRS.idRosterResource FROM Asset AST, RosterResource RRS WHERE RRS.idAsset *= AST.idAsset "
         "AND AST.Name IS NULL ORDER BY 1",
         {},
         {{"11"}, {"12"}, {"13"}}},
        // A chain joins in dependency order, whatever the order of FROM.
        {"SELECT AST.Name, RRS.idRosterResource, PRS.NameFamily FROM Person PRS, RosterResource RRS, Asset "
         "AST "
         "WHERE PRS.idPerson =* RRS.RateScale AND RRS.idAsset =* AST.idAsset ORDER BY 1",
         {},
         {{"Crane", "10", "Smith"}, {"truck", "NULL", "NULL"}}},
        {"SELECT 0, '(none)' FROM SysVar UNION SELECT idAsset, Name FROM Asset ORDER BY 2",
         {},
         {{"0", "(none)"}, {"1", "Crane"}, {"2", "truck"}}},
        {"SELECT idRosterResource FROM RosterResource WHERE idAsset IN (SELECT idAsset FROM Asset "
         "WHERE Name = 'crane' UNION SELECT idAsset FROM Asset WHERE 1 = 0)",
         {},
         {{"10"}}},
        {"SELECT idAsset FROM Asset A WHERE EXISTS (SELECT 1 FROM RosterResource R WHERE R.idAsset = "
         "A.idAsset)",
         {},
         {{"1"}}},
        {"SELECT idRosterResource FROM RosterResource WHERE Rate BETWEEN 3 AND 12.5 AND NOT RateScale = 1",
         {},
         {{"12"}}},
        {"SELECT idRosterResource FROM RosterResource WHERE idRosterResource IN (11, 13) OR Rate > 100",
         {},
         {{"11"}, {"13"}}},
        {"SELECT Value FROM Registry WHERE (Name LIKE '\\System\\Reports\\%') ORDER BY Value",
         {},
         {{"F"}, {"H"}}},
        // Date arithmetic on day numbers.
        {"SELECT MAX(DateEnd + TimeEnd) FROM Roster WHERE (idRosterType = 7)", {}, {{"2026-03-10 17:30:00"}}},
        {"SELECT DateBegin + 1, DateBegin + TimeBegin - 0.5 FROM Roster WHERE idRoster = 1",
         {},
         {{"2026-03-03", "2026-03-02 10:00:00"}}},
        // The functions the application uses.
        {"SELECT 'Roster:' + TRIM(STR(idRoster)) FROM Roster WHERE idRoster = 2", {}, {{"Roster:2"}}},
        {"SELECT STR(idRoster) FROM Roster WHERE idRoster = 2", {}, {{"         2"}}},
        {"SELECT STR(idRoster - 5, 4), STR(idRoster, 6, 2), STR(idRoster * 100000, 3), "
         "STR(9007199254740993, 20), STR(2.5, 3), STR(-0.2, 2) FROM Roster WHERE idRoster = 2",
         {},
         {{"  -3", "  2.00", "***", "    9007199254740992", "  2", " 0"}}},
        {"SELECT AST.Name + PRS.NameFamily + ', ' + PRS.NameFirstGiven FROM RosterResource RRS, Asset AST, "
         "Person PRS "
         "WHERE AST.idAsset =* RRS.idAsset AND PRS.idPerson =* RRS.idPerson ORDER BY 1",
         {},
         {{", "}, {"adams, Bob"}, {"Crane, "}, {"Smith, Anna"}}},
        {"SELECT COALESCE(idAsset, idPerson, 0) FROM RosterResource ORDER BY idRosterResource",
         {},
         {{"1"}, {"1"}, {"2"}, {"0"}}},
        {"SELECT MINUTES(TimeEnd), DATEDIFF(MINUTE, DateBegin + TimeBegin, DateEnd + TimeEnd) FROM Roster "
         "WHERE idRoster = 1",
         {},
         {{"360", "480"}}},
        {"SELECT DATEADD(DAY, 2, DateBegin), CONVERT(TIME, '07:45') FROM Roster WHERE idRoster = 2",
         {},
         {{"2026-03-12 00:00:00", "07:45:00"}}},
        {"SELECT DATE(DateEnd + TimeEnd), DATETIME(NULL) FROM Roster WHERE idRoster = 1",
         {},
         {{"2026-03-03", "NULL"}}},
        {"SELECT NameFamily || ' ' || NameFirstGiven FROM Person WHERE idPerson = 1", {}, {{"Smith Anna"}}},
    };
    // The try block is inside the loop, so a query that throws an Error is reported with its code
    // and the remaining cases still run.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        try {
            // STR pads on the left to ten characters unless a width is given, and fills the width
            // with asterisks when the number does not fit: 200000 in 3 gives "***". It goes
            // through a double, so 9007199254740993 comes back ending in 2. A half rounds to the
            // even digit (2.5 gives 2), and -0.2 gives 0 without a sign. With "+", a null text
            // joins as if it were empty: row 13 yields just ", ".
            EXPECT_EQ(Query(*db, c.sql, c.parameters), c.rows);
        } catch (const Error& error) {
            ADD_FAILURE() << error.NativeCode() << " " << error.Message();
        }
    }
}

TEST_F(DialectTest, UnionRemovesDuplicatesWithoutRegardToCase) {
    // 'Crane' and 'CRANE' merge, so two rows are left, not three. The size alone is compared,
    // which leaves open which spelling survives.
    EXPECT_EQ(Query(*db, "SELECT Name FROM Asset UNION SELECT 'CRANE' FROM SysVar").size(), 2u);
    // DISTINCT applies to the first SELECT alone: it gives adams and Smith, and UNION ALL then
    // adds 'ADAMS' without merging it, which makes three.
    EXPECT_EQ(
        Query(*db, "SELECT DISTINCT NameFamily FROM Person UNION ALL SELECT 'ADAMS' FROM SysVar").size(), 3u);
}

// Accented Latin letters fold as ASCII does, one to one, in keys, comparisons and LIKE; bytes that are not
// UTF-8 stand for themselves.
TEST_F(DialectTest, LatinLettersCompareWithoutCase) {
    // Word is covered by the primary key and Other by a separate unique index, so folding is
    // checked in both kinds of key. Table and first column share a name on purpose or not, but the
    // messages expected below contain both.
    Execute(*db, "CREATE TABLE Word (Word char(40) not null, Other char(40), primary key (Word));"
                 "CREATE UNIQUE INDEX uqOther ON Word (Other)");
    struct Case {
        const char* stored;
        const char* other;
        bool same;
    };
    // The multiplication and division signs are U+00D7 and U+00F7, 0x20 apart just like the
    // capital and small letters around them, so folding by that offset must leave them out. ÿ is
    // the opposite: its capital, U+0178, lies outside that block. The last pair shows that letters
    // still fold beside a stray byte. In "\xC9mile" the escape ends at the m; a letter from a to f
    // there would be read as part of the number.
    const Case cases[] = {
        {"Émile", "émile", true},
        {"ÀÇÉÎÑÕÜÝÞ", "àçéîñõüýþ", true},
        {"Ÿves", "ÿVES", true},
        {"ŁÓDŹ", "łódź", true},
        {"ĲSSEL ŒUVRE ŠŽ", "ĳssel œuvre šž", true},
        {"Ģirts Ĺ Ŋ", "ģIRTS ĺ ŋ", true},
        {"STRASSE", "straße", false}, // no multi-character folding
        {"İ", "i", false},            // dotted capital I folds only in Turkish
        {"ı", "I", false},
        {"émile", "emile", false}, // accents count
        {"×", "÷", false},
        // Not UTF-8: Latin-1 bytes, a cut sequence, an overlong form. Compared as bytes, never folded.
        {"\xC9mile", "\xE9mile", false},
        {"\xC9mile", "émile", false},
        {"abc\xC3", "abc\xC3\xA9", false},
        {"\xC0\xAF", "/", false},
        {"ÉMILE\xFF", "émile\xFF", true},
    };
    auto text = [](const char* value) { return Value::FromText(value); };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.stored) + " / " + c.other);
        // The same text goes into both columns, so the one row can be looked up, and collided
        // with, through either of them.
        Execute(*db, "INSERT INTO Word VALUES (?, ?)", {text(c.stored), text(c.stored)});
        const std::string same = c.same ? "1" : "0";
        const std::string differs = c.same ? "0" : "1";
        // The four counts are for =, <>, LIKE and IN, in that order. UNION ALL is needed: a plain
        // UNION would merge the equal counts and leave two rows. A pair that folds alike gives 1,
        // 0, 1, 1 and another 0, 1, 0, 0. The second text also serves as the LIKE pattern, so a
        // new case must not contain % or _. The 'y' matches no stored text and just makes the IN a
        // list.
        EXPECT_EQ(Query(*db,
                        "SELECT COUNT(*) FROM Word WHERE Word = ? UNION ALL SELECT COUNT(*) FROM Word WHERE "
                        "Other <> ? UNION ALL SELECT COUNT(*) FROM Word WHERE Word LIKE ? UNION ALL SELECT "
                        "COUNT(*) FROM Word WHERE Word IN ('y', ?)",
                        {text(c.other), text(c.other), text(c.other), text(c.other)}),
                  (Rows{{same}, {differs}, {same}, {same}}));
        // Each insert can collide in one column alone, because the other gets 'x'. When the texts
        // differ both inserts succeed, and they do not collide with each other either, since the
        // 'x' is in a different column each time.
        const Failure key = ExecuteFailure(*db, "INSERT INTO Word VALUES (?, 'x')", {text(c.other)});
        const Failure index = ExecuteFailure(*db, "INSERT INTO Word VALUES ('x', ?)", {text(c.other)});
        // A native code of 0 stands for an insert that went through; -196 is the uniqueness error.
        EXPECT_EQ(key.nativeCode, c.same ? -196 : 0) << key.message;
        EXPECT_EQ(index.nativeCode, c.same ? -196 : 0) << index.message;
        if (c.same) {
            // A primary key is named in the message by its table and columns, while a created
            // index goes by its own name.
            EXPECT_EQ(key.message, "Index 'Word PRIMARY KEY (Word)' for table 'Word' would not be unique");
            EXPECT_EQ(index.message, "Index 'uqOther' for table 'Word' would not be unique");
        }
        // The table must be empty for the next case: several cases store the same text again, such
        // as "\xC9mile", and the counts assume a single row.
        Execute(*db, "DELETE FROM Word");
    }
}

// The doubled backslash puts \xC9 into the SQL text as four characters, and the dialect reads them
// as one byte: the pattern '_MIL_' is expected to find row 8. In row 9 the backslashes are
// followed by other letters and stay in the text.
TEST_F(DialectTest, LatinLettersSortGroupAndMatchWithoutCase) {
    Execute(*db, "CREATE TABLE Word (id numeric(10) not null, Word char(40), primary key (id));"
                 "INSERT INTO Word VALUES (1, 'Émile');"
                 "INSERT INTO Word VALUES (2, 'édith');"
                 "INSERT INTO Word VALUES (3, 'zebra');"
                 "INSERT INTO Word VALUES (4, 'ÉMILE');"
                 "INSERT INTO Word VALUES (5, 'Øst');"
                 "INSERT INTO Word VALUES (6, 'apple');"
                 "INSERT INTO Word VALUES (7, 'ärger');"
                 "INSERT INTO Word VALUES (8, '\\xC9mile');"
                 "INSERT INTO Word VALUES (9, '\\ÉQUIPE\\Sud');");
    struct Case {
        const char* sql;
        Rows rows;
    };
    // The first order follows the folded letters: a, z, ä (U+00E4), é (U+00E9), ø (U+00F8), then
    // the stray byte. édith precedes Émile by its second letter, and ids 1 and 4 are equal, so id
    // decides. BETWEEN finds ärger, édith, Émile and ÉMILE, but not Øst. Where Word is
    // concatenated, the operand is an expression instead of a bare column, so folding is checked
    // for computed text too. MIN and MAX return the text as stored, not folded.
    const Case cases[] = {
        // By folded code point: no accent-insensitive order; a stray byte sorts after every character.
        {"SELECT id FROM Word WHERE id <> 9 ORDER BY Word, id",
         {{"6"}, {"3"}, {"7"}, {"2"}, {"1"}, {"4"}, {"5"}, {"8"}}},
        {"SELECT id FROM Word WHERE id IN (1, 2, 5) ORDER BY Word || '' DESC", {{"5"}, {"1"}, {"2"}}},
        {"SELECT COUNT(*) FROM Word WHERE Word BETWEEN 'Ä' AND 'ÉMILE'", {{"4"}}},
        {"SELECT COUNT(*), MIN(id) FROM Word WHERE id < 5 GROUP BY Word || '' ORDER BY 2",
         {{"2", "1"}, {"1", "2"}, {"1", "3"}}},
        {"SELECT COUNT(DISTINCT Word || ''), COUNT(DISTINCT Word) FROM Word WHERE id IN (1, 4)",
         {{"1", "1"}}},
        {"SELECT MIN(Word), MAX(Word) FROM Word WHERE id IN (1, 2, 7)", {{"ärger", "Émile"}}},
        {"SELECT id FROM Word WHERE Word LIKE 'é%' ORDER BY id", {{"1"}, {"2"}, {"4"}}},
        // '_' is one character, a stray byte included.
        {"SELECT id FROM Word WHERE Word LIKE '_MIL_' ORDER BY id", {{"1"}, {"4"}, {"8"}}},
        {"SELECT id FROM Word WHERE Word LIKE '%ÄR%' OR Word LIKE 'ø_t' ORDER BY id", {{"5"}, {"7"}}},
        {"SELECT id FROM Word WHERE Word LIKE '\\équipe\\%'", {{"9"}}},
        {"SELECT id FROM Word WHERE Word LIKE '\\xE9mile'", {}},
        {"SELECT id FROM Word WHERE Word LIKE '\\xC9MILE'", {{"8"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(Query(*db, c.sql), c.rows);
    }
    // Which of the duplicates stays is not said.
    EXPECT_EQ(Query(*db, "SELECT DISTINCT Word FROM Word WHERE id IN (1, 4, 8)").size(), 2u);
    // 'Émile' from the table and the literal 'émile' are duplicates to UNION, which leaves one
    // row.
    EXPECT_EQ(Query(*db, "SELECT Word FROM Word WHERE id = 1 UNION SELECT 'émile' FROM SysVar").size(), 1u);
}

// Subtracting two timestamps gives a number of days, not a timestamp. Roster 1 lasts 8 hours and
// Roster 2, from 08:00 to 17:30, lasts 9.5, so the maximum is 9.5 / 24 of a day.
TEST_F(DialectTest, DifferenceOfTimestampsIsDays) {
    auto statement = db->Prepare("SELECT MAX(DateEnd + TimeEnd - (DateBegin + TimeBegin)) FROM Roster "
                                 "WHERE idRosterType = 7");
    // The type is read before Execute, so it comes from the expression and not from a value.
    EXPECT_EQ(statement->Columns()[0].type, SqlType::Double);
    statement->Execute();
    ASSERT_TRUE(statement->Step());
    // Day numbers are fractions held in binary, so the difference is compared with a tolerance and
    // not for equality.
    EXPECT_NEAR(statement->Column(0).AsDouble(), 9.5 / 24, 1e-9);
}

// The statements in the table are prepared but never executed, so no row can influence the types
// checked.
TEST_F(DialectTest, ResultTypesComeFromTheStatementNotTheData) {
    struct Expected {
        SqlType type;
        std::int64_t size;
        int digits;
    };
    struct Case {
        const char* sql;
        std::vector<Expected> columns;
    };
    // The first query could return no rows and still has full types. In the UNION the first SELECT
    // offers a bare NULL and a literal, and the columns take type and size from Asset's. An
    // expression of a date plus a time becomes a timestamp, and DATETIME(NULL) is one although its
    // value is null.
    const Case cases[] = {
        {"SELECT idAsset, Name, DateAcquisition FROM Asset WHERE 1 = 0",
         {{SqlType::Numeric, 10, 0}, {SqlType::Char, 30, 0}, {SqlType::TypeDate, 10, 0}}},
        {"SELECT COALESCE(idAsset, idPerson) FROM RosterResource", {{SqlType::Numeric, 10, 0}}},
        {"SELECT NULL, '' FROM SysVar UNION SELECT idAsset, Name FROM Asset",
         {{SqlType::Numeric, 10, 0}, {SqlType::Char, 30, 0}}},
        {"SELECT DATETIME(NULL), DateBegin + TimeBegin, TimeEnd, Rate, RateScale FROM Roster, RosterResource",
         {{SqlType::TypeTimestamp, 23, 3},
          {SqlType::TypeTimestamp, 23, 3},
          {SqlType::TypeTime, 8, 0},
          {SqlType::Double, 15, 0},
          {SqlType::Integer, 10, 0}}},
        {"SELECT count(*) FROM Asset", {{SqlType::Integer, 10, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        auto statement = db->Prepare(c.sql);
        const auto& columns = statement->Columns();
        // This must stop the test on a mismatch, since the loop below indexes both lists by the
        // same number.
        ASSERT_EQ(columns.size(), c.columns.size());
        for (std::size_t i = 0; i < columns.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(columns[i].type, c.columns[i].type);
            EXPECT_EQ(columns[i].size, c.columns[i].size);
            EXPECT_EQ(columns[i].decimalDigits, c.columns[i].digits);
        }
    }
    // An alias, with or without AS, changes the reported name alone; the base table and column
    // still give the origin, with the table's real name and not its alias A.
    auto statement = db->Prepare("SELECT A.Name AS AssetName, A.idAsset Id FROM Asset A");
    EXPECT_EQ(statement->Columns()[0].name, "AssetName");
    EXPECT_EQ(statement->Columns()[0].baseTable, "Asset");
    EXPECT_EQ(statement->Columns()[0].baseColumn, "Name");
    EXPECT_EQ(statement->Columns()[1].name, "Id");
    // idAsset is declared not null, and the result column keeps that.
    EXPECT_FALSE(statement->Columns()[1].nullable);
}

TEST_F(DialectTest, ParametersAreTypedFromTheirColumns) {
    // The four parameters get their types from four places: the column assigned, the target of
    // CONVERT, the column compared with, and the left side of IN.
    auto statement = db->Prepare("UPDATE Roster SET DateBegin = ?, TimeBegin = CONVERT(TIME, ?) "
                                 "WHERE idRoster = ? AND idRosterType IN (?, 8)");
    const auto& parameters = statement->Parameters();
    ASSERT_EQ(parameters.size(), 4u);
    EXPECT_EQ(parameters[0].type, SqlType::TypeDate);
    EXPECT_EQ(parameters[1].type, SqlType::TypeTime);
    EXPECT_EQ(parameters[2].type, SqlType::Numeric);
    EXPECT_EQ(parameters[2].size, 10);
    EXPECT_EQ(parameters[3].type, SqlType::Numeric);

    // A timestamp bound into a DATE keeps its date, into a TIME its time.
    statement->Bind(0, Value::FromTimestamp(46100.75));
    // Day 46100 is 2026-03-19 and .5 is noon, which the query below reads back. The .75 bound to
    // DateBegin is dropped.
    statement->Bind(1, Value::FromTimestamp(46100.5));
    // Text is accepted for a numeric parameter and converted: "2" finds the row with idRoster 2.
    statement->Bind(2, Value::FromText("2"));
    statement->Bind(3, Value::FromInteger(7));
    statement->Execute();
    // One row changes because both conditions hold for Roster 2: its idRosterType is 7, the value
    // bound into the IN list.
    EXPECT_EQ(statement->RowsAffected(), 1);
    EXPECT_EQ(Query(*db, "SELECT DateBegin, TimeBegin FROM Roster WHERE idRoster = 2"),
              (Rows{{"2026-03-19", "12:00:00"}}));
    // Text that is no date is refused by Bind itself, before any Execute.
    EXPECT_THROW(statement->Bind(0, Value::FromText("not a date")), Error);

    // Without a column list, the parameters take the types of the table's columns by position.
    auto insert = db->Prepare("INSERT INTO Registry VALUES (?, ?)");
    EXPECT_EQ(insert->Parameters()[0].type, SqlType::VarChar);
    EXPECT_EQ(insert->Parameters()[0].size, 255);
}

TEST_F(DialectTest, DataChangesReportTheirRows) {
    auto update = db->Prepare("UPDATE RosterResource SET Rate = Rate * 2 WHERE Rate IS NOT NULL");
    update->Execute();
    // RosterResource 10 and 12 have a Rate; the two rows with a null are neither changed nor
    // counted.
    EXPECT_EQ(update->RowsAffected(), 2);
    // This delete removes Header and Footer, and the SELECT below relies on it: '\Other' must be
    // the single row left.
    auto del = db->Prepare("DELETE FROM Registry WHERE (Name LIKE '\\System\\%')");
    del->Execute();
    EXPECT_EQ(del->RowsAffected(), 2);
    auto select = db->Prepare("SELECT * FROM Registry");
    select->Execute();
    // A query reports -1, not a row count, and does so before its first Step.
    EXPECT_EQ(select->RowsAffected(), -1);
    ASSERT_TRUE(select->Step());
    EXPECT_EQ(select->Column(0).AsText(), "\\Other");
    EXPECT_FALSE(select->Step());
}

TEST_F(DialectTest, SyntaxErrorsNameTheToken) {
    struct Case {
        const char* sql;
        const char* message;
    };
    // LIMIT, GLOB, VACUUM and the backquote are things SQLite itself accepts, so these cases check
    // that the dialect refuses them and does not pass them on. The token in a message is cut to 20
    // characters: the unterminated string, its opening quote included, ends at "FROM A", while the
    // number of 20 digits just fits. In the last case each table would have to be joined after the
    // other, so no order exists.
    const Case cases[] = {
        {"SELECT Name FROM Asset LIMIT 1", "Syntax error near 'LIMIT'"},
        {"SELECT Name FROM Asset WHERE Name GLOB 'x'", "Syntax error near 'GLOB'"},
        {"SELECT Name, FROM Asset", "Syntax error near 'FROM'"},
        {"SELECT 'unterminated FROM Asset", "Syntax error near ''unterminated FROM A'"},
        {"VACUUM", "Syntax error near 'VACUUM'"},
        {"SELECT Name FROM Asset WHERE Name = `x`", "Syntax error near '`'"},
        {"CREATE TABLE X (a numeric(99999999999999999999))", "Syntax error near '99999999999999999999'"},
        // Outer joins that cannot be ordered.
        {"SELECT 1 FROM Asset AST, RosterResource RRS WHERE AST.idAsset =* RRS.idAsset AND RRS.idAsset =* "
         "AST.idAsset",
         "Syntax error near '=*'"},
    };
    // Five thousand nested parentheses, and below as many NOTs in a row, must end in an Error and
    // not exhaust the stack of a recursive parser.
    const std::string deep =
        "SELECT " + std::string(5000, '(') + "1" + std::string(5000, ')') + " FROM Asset";
    const std::string nots = "SELECT 1 FROM Asset WHERE " + [] {
        std::string text;
        for (int i = 0; i < 5000; ++i)
            text += "NOT ";
        return text;
    }() + "1 = 1";
    // The message for these two is not checked, just that Prepare throws an Error.
    for (const std::string& sql : {deep, nots})
        EXPECT_THROW(db->Prepare(sql), Error);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        try {
            db->Prepare(c.sql);
            // Reached when Prepare accepts the statement; without it such a case would pass
            // unnoticed.
            ADD_FAILURE() << "prepared";
        } catch (const Error& error) {
            // Native code and SQLSTATE are the same for each case in the table; the message alone
            // tells them apart.
            EXPECT_EQ(error.NativeCode(), -131);
            EXPECT_EQ(error.SqlState(), "42000");
            EXPECT_EQ(error.Message(), c.message);
        }
    }
}

} // namespace
} // namespace vemra::test
