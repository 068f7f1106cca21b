// The query dataset against the engine's driver on a real file: browsing uncached and cached,
// searching, filtering, master and detail, writing rows at once and as cached updates (with
// OnUpdateRecord and update statements), a failed apply and its retry, blobs and parameters.

#include "odbc/ODBCComponents.h"
#include "platform/classes/Filer.h"
#include "platform/classes/StringList.h"
#include "platform/db/DataSource.h"
#include "tests/odbc/OdbcFixture.h"

#include <csignal>
#include <filesystem>
#include <memory>
#include <sql.h>
#include <sqlext.h>
#include <sys/resource.h>

namespace odbc_test {
namespace {

using Rows = std::vector<std::vector<std::string>>;

// Drives the query dataset, its update object and the catalog over a real database, with the same
// two small tables set up anew for the tests on the shared fixture. Many tests repeat their steps
// in the three reading modes, because uncached, cached and forward-only reading must look alike
// from outside. Changes go in through the dataset, while the fixture's Run and Query read and
// write the tables directly, so what the dataset shows can be compared with what is stored. With
// cached updates the two differ until the changes are applied.
enum Mode { Uncached, Cached, CachedForwardOnly };
const Mode allModes[] = {Uncached, Cached, CachedForwardOnly};
const char* ModeName(Mode mode) {
    return mode == Uncached ? "uncached" : mode == Cached ? "cached" : "cached forward-only";
}

class OdbcDataSetTest : public DatabaseTest {
protected:
    // The base class goes first, because the Run calls below need the database it prepares.
    void SetUp() override {
        DatabaseTest::SetUp();
        Run("CREATE TABLE T (ID integer PRIMARY KEY, NAME varchar(20), AMOUNT double, DAY date, NOTE long "
            "varchar, "
            "DATA long binary)");
        // The rows are chosen for the searches and NULL checks: Alpha and alphabet share letters
        // but not their case, row 2 has nothing but its name, and only row 1 has a note.
        Run("INSERT INTO T VALUES (1, 'Alpha', 1.5, '2026-03-02', 'first note', NULL)");
        Run("INSERT INTO T VALUES (2, 'Beta', NULL, NULL, NULL, NULL)");
        Run("INSERT INTO T VALUES (3, 'alphabet', 3.25, '2026-12-31', NULL, NULL)");
        Run("INSERT INTO T VALUES (4, 'Gamma', 4, NULL, NULL, NULL)");
        Run("CREATE TABLE D (ID integer PRIMARY KEY, TID integer, LABEL varchar(10))");
        // Row 1 of T has two details, row 3 has one, and rows 2 and 4 have none, so a master can
        // be moved onto an empty detail.
        Run("INSERT INTO D VALUES (10, 1, 'a1'); INSERT INTO D VALUES (11, 1, 'a2'); "
            "INSERT INTO D VALUES (30, 3, 'c1')");
    }

    TOdQuery* NewQuery(const std::string& sql, Mode mode = Uncached) {
        // The query belongs to root, so a test that does not free it leaves that to its owner.
        auto* query = new TOdQuery(root.get());
        if (mode != Uncached) query->SetCached(true);
        // Comes after SetCached, because switching the cache also changes the cursor type. Cached
        // asks for a static cursor; CachedForwardOnly keeps the one that the cache brings with it.
        if (mode == Cached) query->GethStmt()->SetCursorType(3);
        query->GetSQL()->SetText(sql);
        return query;
    }

    // Walks from the first row until Eof and leaves the dataset at its end. An active filter
    // applies, so only the accepted rows are returned.
    static std::vector<int> ForwardIds(TDataSet* dataSet) {
        std::vector<int> ids;
        for (dataSet->First(); !dataSet->GetEof(); dataSet->Next())
            ids.push_back(dataSet->FieldByName("ID")->GetAsInteger());
        return ids;
    }

    // The same walk from the last row until Bof, which tests Prior: a mode whose cursor moves only
    // forwards has to serve it from its cache.
    static std::vector<int> BackwardIds(TDataSet* dataSet) {
        std::vector<int> ids;
        for (dataSet->Last(); !dataSet->GetBof(); dataSet->Prior())
            ids.push_back(dataSet->FieldByName("ID")->GetAsInteger());
        return ids;
    }
};

TEST_F(OdbcDataSetTest, FieldsFollowTheResultColumns) {
    TOdQuery* query = NewQuery("SELECT ID, NAME, AMOUNT, DAY, NOTE, DATA FROM T ORDER BY ID");
    query->Open();
    struct Case {
        const char* name;
        TFieldType type;
        int size;
    };
    // Only the text column has a size, the 20 characters of its varchar; the others report 0, also
    // the memo and the blob.
    const Case cases[] = {{"ID", ftInteger, 0}, {"NAME", ftString, 20}, {"AMOUNT", ftFloat, 0},
                          {"DAY", ftDate, 0},   {"NOTE", ftMemo, 0},    {"DATA", ftBlob, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TField* field = query->FieldByName(c.name);
        EXPECT_EQ(field->GetDataType(), c.type);
        EXPECT_EQ(field->GetSize(), c.size);
    }
    EXPECT_EQ(query->FieldByName("NAME")->GetAsString(), "Alpha");
    EXPECT_DOUBLE_EQ(query->FieldByName("AMOUNT")->GetAsFloat(), 1.5);
    EXPECT_EQ(query->FieldByName("DAY")->GetAsDateTime(), EncodeDate(2026, 3, 2));
    EXPECT_EQ(query->FieldByName("NOTE")->GetAsString(), "first note");
    query->Next();
    // Row 2 holds NULL here, which must stay apart from the number 0 and from day zero.
    EXPECT_TRUE(query->FieldByName("AMOUNT")->IsNull());
    EXPECT_TRUE(query->FieldByName("DAY")->IsNull());
}

// A query's columns are described from its prepared statement, as opening gives them, without running it:
// a value that fails only as the rows are read fails nothing here.
TEST_F(OdbcDataSetTest, FieldDefsAreDescribedWithoutRunningTheQuery) {
    for (Mode mode : allModes) {
        SCOPED_TRACE(ModeName(mode));
        // No name in T is a date, so the conversion fails as soon as a row is read. Describing
        // must not get that far, while opening must.
        TOdQuery* failing = NewQuery("SELECT ID, CONVERT(DATE, NAME) AS N FROM T ORDER BY N", mode);
        failing->DescribeFieldDefs();
        ASSERT_EQ(failing->GetFieldDefs()->GetCount(), 2);
        EXPECT_EQ(failing->GetFieldDefs()->GetItems(1)->GetName(), "N");
        EXPECT_THROW(failing->Open(), EODBC);

        TOdQuery* described = NewQuery("SELECT ID, NAME, AMOUNT, DAY, NOTE, DATA FROM T ORDER BY ID", mode);
        described->DescribeFieldDefs();
        // A second query over the same text is opened in the usual way and serves as the expected
        // result, so the test needs no list of types of its own.
        TOdQuery* opened = NewQuery(described->GetSQL()->GetText(), mode);
        opened->Open();
        // The counts have to agree before the loop reads both lists by the same index.
        ASSERT_EQ(described->GetFieldDefs()->GetCount(), opened->GetFieldDefs()->GetCount());
        for (int i = 0; i < opened->GetFieldDefs()->GetCount(); ++i) {
            const TFieldDef* a = described->GetFieldDefs()->GetItems(i);
            const TFieldDef* b = opened->GetFieldDefs()->GetItems(i);
            SCOPED_TRACE(b->GetName());
            EXPECT_EQ(a->GetName(), b->GetName());
            EXPECT_EQ(a->GetDataType(), b->GetDataType());
            EXPECT_EQ(a->GetSize(), b->GetSize());
            EXPECT_EQ(a->GetFieldNo(), b->GetFieldNo());
        }
        // Prepared and described, the query opens as any other.
        described->Open();
        EXPECT_EQ(ForwardIds(described), (std::vector<int>{1, 2, 3, 4}));
    }
}

TEST_F(OdbcDataSetTest, NavigatesForwardsAndBackwards) {
    for (Mode mode : allModes) {
        SCOPED_TRACE(ModeName(mode));
        TOdQuery* query = NewQuery("SELECT ID, NAME FROM T ORDER BY ID", mode);
        query->Open();
        EXPECT_EQ(ForwardIds(query), (std::vector<int>{1, 2, 3, 4}));
        EXPECT_EQ(BackwardIds(query), (std::vector<int>{4, 3, 2, 1}));
        query->First();
        // MoveBy returns how many rows it moved: from row 1 by 2 to row 3.
        EXPECT_EQ(query->MoveBy(2), 2);
        EXPECT_EQ(query->FieldByName("ID")->GetAsInteger(), 3);
        // The bookmark must bring back row 3 after First has moved away, whether the row then
        // comes from the cursor or from the cache.
        TBookmarkStr bookmark = query->GetBookmarkStr();
        query->First();
        query->SetBookmarkStr(bookmark);
        EXPECT_EQ(query->FieldByName("ID")->GetAsInteger(), 3);
        // Freed inside the loop, so that the query of one mode is not still open while the next
        // one runs.
        query->Free();
    }
}

TEST_F(OdbcDataSetTest, CacheReadsOnlyWhatItNeeds) {
    TOdQuery* query = NewQuery("SELECT ID FROM T ORDER BY ID", CachedForwardOnly);
    query->Open();
    // The framework asks for as many rows as its buffers hold; RecNo and MoveAbsolute count them.
    EXPECT_EQ(query->GetRecNo(), 1);
    struct Case {
        int row;
        int id;
    };
    // Positive numbers count from the first row and negative ones from the last: -1 is row 4 and
    // -2 is row 3. Numbers beyond either end stop there, so -9 gives row 1 and 9 gives row 4, and
    // 0 gives row 1 as well.
    const Case cases[] = {{0, 1}, {2, 2}, {-1, 4}, {-2, 3}, {-9, 1}, {9, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        query->MoveAbsolute(c.row);
        EXPECT_EQ(query->FieldByName("ID")->GetAsInteger(), c.id);
    }
    query->SetRecNo(2);
    EXPECT_EQ(query->FieldByName("ID")->GetAsInteger(), 2);
    EXPECT_EQ(query->GetRecNo(), 2);
}

TEST_F(OdbcDataSetTest, CachedRowsAreFetchedOnce) {
    TOdQuery* query = NewQuery("SELECT ID FROM T ORDER BY ID", CachedForwardOnly);
    int fetches = 0;
    // Counts the fetches on the statement itself, below the cache, so a row served from the cache
    // does not add to them.
    query->GetStatement()->BeforeFetch = [&](TObject*) { ++fetches; };
    query->Open();
    const int afterOpen = fetches;
    EXPECT_LE(afterOpen, 5); // only as far as the framework's buffers reach
    query->Last();
    // Last has to read to the end, so all four rows are cached now. The walks in both directions
    // and the absolute move after them must leave this count as it is.
    const int afterLast = fetches;
    EXPECT_EQ(BackwardIds(query), (std::vector<int>{4, 3, 2, 1}));
    EXPECT_EQ(ForwardIds(query), (std::vector<int>{1, 2, 3, 4}));
    query->MoveAbsolute(3);
    EXPECT_EQ(fetches, afterLast);
    // Prior from the first row is before it; from there it stays.
    query->First();
    EXPECT_FALSE(query->FetchCache(4, 0));
    EXPECT_FALSE(query->FetchCache(4, 0));
    // The numbers are ODBC's fetch orientations: 4 was prior and 1 is next, which steps from
    // before the first row back onto it.
    EXPECT_TRUE(query->FetchCache(1, 0));
    try {
        // Asks for bookmark 99 (orientation 8), a row the cache never held. That is misuse and
        // raises, whereas running off the end only returns false.
        query->FetchCache(8, 99);
        FAIL();
    } catch (const EODBCUsage& error) {
        EXPECT_STREQ(error.what(), "Bookmark not found in cache.");
    }
}

TEST_F(OdbcDataSetTest, EmptyCachedDatasetAnswersWithoutRaising) {
    TOdQuery* query = NewQuery("SELECT ID FROM T WHERE ID > 100", Cached);
    query->SetCachedUpdates(true);
    query->Open();
    EXPECT_TRUE(query->IsEmpty());
    // With no current row, each question gets a neutral answer: -1 for the number, unmodified for
    // the status, false for Locate and Null for Lookup.
    EXPECT_EQ(query->GetRecNo(), -1);
    EXPECT_EQ(query->UpdateStatus(), usUnmodified);
    EXPECT_FALSE(query->Locate("ID", 1, {}));
    EXPECT_TRUE(VarIsNull(query->Lookup("ID", 1, "ID")));
}

TEST_F(OdbcDataSetTest, LocateAndLookup) {
    for (Mode mode : allModes) {
        SCOPED_TRACE(ModeName(mode));
        TOdQuery* query = NewQuery("SELECT ID, NAME, AMOUNT, DAY FROM T ORDER BY ID", mode);
        query->Open();
        struct Case {
            const char* what;
            const char* fields;
            Variant key;
            TLocateOptions options;
            TOdLocateOption partial;
            int id; // 0: not found
        };
        // Without options the whole text must match, case included. With loPartialKey the
        // dataset's own setting decides: as a prefix, "alph" passes over Alpha for its capital and
        // finds row 3, while "pha" is found only as a substring, first in row 1. A key that cannot
        // become a number matches nothing and does not raise.
        const Case cases[] = {
            {"exact text", "NAME", Variant("Beta"), {}, loPrefix, 2},
            {"case differs", "NAME", Variant("beta"), {}, loPrefix, 0},
            {"case ignored", "NAME", Variant("GAMMA"), {loCaseInsensitive}, loPrefix, 4},
            {"prefix", "NAME", Variant("alph"), {loPartialKey}, loPrefix, 3},
            {"not a prefix", "NAME", Variant("pha"), {loPartialKey}, loPrefix, 0},
            {"substring", "NAME", Variant("pha"), {loPartialKey}, loSubString, 1},
            {"null key finds a null field", "AMOUNT", Variant::Null(), {}, loPrefix, 2},
            {"number", "AMOUNT", Variant(3.25), {}, loPrefix, 3},
            {"integer key", "ID", Variant(4), {}, loPrefix, 4},
            {"key that is no number matches nothing", "ID", Variant("four"), {}, loPrefix, 0},
            {"date", "DAY", Variant::FromDateTime(EncodeDate(2026, 12, 31)), {}, loPrefix, 3},
            {"two fields", "ID;NAME", VarArrayOf({1, "Alpha"}), {}, loPrefix, 1},
            {"two fields, second differs", "ID;NAME", VarArrayOf({1, "Beta"}), {}, loPrefix, 0},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            // Each search starts from row 2. Row 1 is still found where it matches, so Locate
            // searches from the beginning and not onwards from the current row.
            query->First();
            query->Next();
            query->SetLocateOption(c.partial);
            EXPECT_EQ(query->Locate(c.fields, c.key, c.options), c.id != 0);
            // A failed search leaves the position unchanged from the dataset's point of view.
            EXPECT_EQ(query->FieldByName("ID")->GetAsInteger(), c.id ? c.id : 2);
        }
        query->First();
        EXPECT_EQ(query->Lookup("NAME", "Gamma", "ID").AsInteger(), 4);
        // Lookup fetched its answer from row 4 without moving the dataset off row 1.
        EXPECT_EQ(query->FieldByName("ID")->GetAsInteger(), 1);
        EXPECT_TRUE(VarIsNull(query->Lookup("NAME", "Delta", "ID")));
        query->Free();
    }
}

TEST_F(OdbcDataSetTest, FiltersAndFindOperations) {
    for (Mode mode : allModes) {
        SCOPED_TRACE(ModeName(mode));
        TOdQuery* query = NewQuery("SELECT ID, NAME FROM T ORDER BY ID", mode);
        // Accepts the even numbers, rows 2 and 4, so both the first and the last find have a row
        // to skip or to end on.
        query->SetOnFilterRecord([](TDataSet* dataSet, bool& accept) {
            accept = dataSet->FieldByName("ID")->GetAsInteger() % 2 == 0;
        });
        query->Open();
        // Assigning the handler filters nothing by itself. FindFirst and FindNext use it at once,
        // but an ordinary walk does so only after SetFiltered.
        EXPECT_EQ(ForwardIds(query), (std::vector<int>{1, 2, 3, 4}));
        EXPECT_TRUE(query->FindFirst());
        EXPECT_EQ(query->FieldByName("ID")->GetAsInteger(), 2);
        EXPECT_TRUE(query->FindNext());
        EXPECT_EQ(query->FieldByName("ID")->GetAsInteger(), 4);
        EXPECT_FALSE(query->FindNext());
        query->SetFiltered(true);
        EXPECT_EQ(ForwardIds(query), (std::vector<int>{2, 4}));
        query->Free();
    }
}

TEST_F(OdbcDataSetTest, DetailFollowsMaster) {
    TOdQuery* master = NewQuery("SELECT ID, NAME FROM T ORDER BY ID");
    auto* source = new TDataSource(root.get());
    source->SetDataSet(master);
    // The parameter :ID has the name of the master's field and takes its value from there, so
    // moving the master runs the detail for another row.
    TOdQuery* detail = NewQuery("SELECT ID, LABEL FROM D WHERE TID = :ID ORDER BY ID", Cached);
    detail->SetDataSource(source);
    master->Open();
    detail->Open();
    EXPECT_EQ(ForwardIds(detail), (std::vector<int>{10, 11}));
    master->Next();
    EXPECT_TRUE(detail->IsEmpty());
    master->Next();
    EXPECT_EQ(ForwardIds(detail), (std::vector<int>{30}));
    std::vector<TField*> masterFields, detailFields;
    // The link is derived from the parameter: :ID in the detail's text leads to the field ID of
    // the master.
    detail->GetDetailLinkFields(masterFields, detailFields);
    ASSERT_EQ(masterFields.size(), 1u);
    EXPECT_EQ(masterFields[0]->GetFieldName(), "ID");
    // A lookup on the master leaves the detail (and its cached changes) alone.
    detail->SetCachedUpdates(true);
    detail->SetEditable(true);
    detail->Open();
    detail->Edit();
    detail->FieldByName("LABEL")->SetAsString("c2");
    detail->Post();
    EXPECT_EQ(master->Lookup("ID", 1, "NAME").AsString(), "Alpha");
    EXPECT_TRUE(detail->GetUpdatesPending());
    EXPECT_EQ(detail->FieldByName("LABEL")->GetAsString(), "c2");
    auto* detailSource = new TDataSource(root.get());
    detailSource->SetDataSet(detail);
    try {
        // The detail already follows the master, so making the master follow the detail would
        // close a ring in which each waits for the other.
        master->SetDataSource(detailSource);
        FAIL();
    } catch (const EODBCUsage& error) {
        EXPECT_STREQ(error.what(), "Circular Reference to DataSource");
    }
}

TEST_F(OdbcDataSetTest, WritesAtOnce) {
    for (Mode mode : allModes) {
        SCOPED_TRACE(ModeName(mode));
        TOdQuery* query = NewQuery("SELECT ID, NAME, AMOUNT FROM T ORDER BY ID", mode);
        query->SetEditable(true);
        query->Open();
        query->Locate("ID", 2, {});
        query->Edit();
        query->FieldByName("NAME")->SetAsString("Bravo");
        query->Post();
        EXPECT_EQ(query->FieldByName("NAME")->GetAsString(), "Bravo");
        query->Append();
        query->FieldByName("ID")->SetAsInteger(5);
        query->FieldByName("NAME")->SetAsString("Epsilon");
        query->Post();
        query->Locate("ID", 4, {});
        query->Delete();
        // Read directly from the table and without any apply: when updates are not cached, Post
        // and Delete have written by the time they return.
        EXPECT_EQ(Query("SELECT ID, NAME FROM T ORDER BY ID"),
                  (Rows{{"1", "Alpha"}, {"2", "Bravo"}, {"3", "alphabet"}, {"5", "Epsilon"}}));
        // The row deleted through the dataset is gone from it too.
        const std::vector<int> ids = ForwardIds(query);
        // Looks only for the deleted row 4, and leaves open whether this walk shows the appended
        // row 5.
        EXPECT_EQ(std::count(ids.begin(), ids.end(), 4), 0);
        EXPECT_FALSE(query->GetUpdatesPending());
        query->Free();
        // These three statements restore T to what SetUp made, since the next mode works on the
        // same tables.
        Run("DELETE FROM T WHERE ID = 5");
        Run("UPDATE T SET NAME = 'Beta' WHERE ID = 2");
        Run("INSERT INTO T VALUES (4, 'Gamma', 4, NULL, NULL, NULL)");
    }
}

TEST_F(OdbcDataSetTest, RefreshReadsTheRowAgain) {
    for (Mode mode : {Uncached, Cached}) {
        SCOPED_TRACE(ModeName(mode));
        TOdQuery* query = NewQuery("SELECT ID, NAME FROM T ORDER BY ID", mode);
        int refreshed = 0;
        query->OnRefreshRecord = [&](TObject*) { ++refreshed; };
        query->Open();
        query->Next();
        Run("UPDATE T SET NAME = 'changed' WHERE ID = 2");
        // The row was read before the change, so the dataset goes on showing the old name until it
        // is refreshed.
        EXPECT_EQ(query->FieldByName("NAME")->GetAsString(), "Beta");
        query->Refresh();
        EXPECT_EQ(query->FieldByName("ID")->GetAsInteger(), 2);
        EXPECT_EQ(query->FieldByName("NAME")->GetAsString(), "changed");
        // The event comes once for one Refresh, however many rows are read for it.
        EXPECT_EQ(refreshed, 1);
        query->Free();
        Run("UPDATE T SET NAME = 'Beta' WHERE ID = 2");
    }
}

// Gives the query its fields from its definitions and the lookup LABEL: the LABEL of the labels' row
// whose TID is the query's ID.
TField* AddLabelLookup(TOdQuery* query, TDataSet* labels) {
    TFieldDefs* defs = query->GetFieldDefs();
    // Update describes the columns while the query is still closed, so that the loop can create a
    // field for each of them before the lookup joins them.
    defs->Update();
    for (int i = 0; i < defs->GetCount(); ++i)
        defs->GetItems(i)->CreateField(query, query);
    TField* label = FieldClassFactory(ftString)(query);
    label->SetSize(150);
    label->SetFieldName("LABEL");
    label->SetFieldKind(fkLookup);
    label->SetLookupDataSet(labels);
    // The value is found in three steps: take the ID of the current row, find the row of labels
    // whose TID equals it, and return that row's LABEL. For ID 1 that is a1, the first of two
    // matches in the order of labels.
    label->SetKeyFields("ID");
    label->SetLookupKeyFields("TID");
    label->SetLookupResultField("LABEL");
    // Joins the query last, when its name, kind and keys are already in place.
    label->SetDataSet(query);
    return label;
}

// Calculated and lookup fields are computed for every row read, whether the dataset keeps their area
// in its cache rows (it may write rows) or not (it writes none), moving either way, searching and
// reading a row again.
TEST_F(OdbcDataSetTest, CalculatedAndLookupFieldsAreRightOnEveryRowRead) {
    // Sorted by ID, which puts a1 before a2 and so decides which label row 1 gets.
    TOdQuery* labels = NewQuery("SELECT TID, LABEL FROM D ORDER BY ID", Cached);
    labels->Open();
    // Twice the ID, a blank and the label. Rows 2 and 4 have no detail, so their label is empty
    // and the entry ends with the blank.
    const std::vector<std::string> expected = {"2 a1", "4 ", "6 c1", "8 "};
    for (Mode mode : allModes) {
        for (bool editable : {false, true}) {
            SCOPED_TRACE(std::string(ModeName(mode)) + (editable ? ", editable" : ", read-only"));
            TOdQuery* query = NewQuery("SELECT ID, NAME FROM T ORDER BY ID", mode);
            // Decides whether the calculated values are kept with the cached rows, so both
            // settings go through the same steps in each mode.
            query->SetEditable(editable);
            TField* label = AddLabelLookup(query, labels);
            TField* doubled = FieldClassFactory(ftInteger)(query);
            doubled->SetFieldName("DOUBLED");
            doubled->SetFieldKind(fkCalculated);
            doubled->SetDataSet(query);
            query->OnCalcFields = [](TDataSet* dataSet) {
                dataSet->FieldByName("DOUBLED")->SetAsInteger(dataSet->FieldByName("ID")->GetAsInteger() * 2);
            };
            query->Open();
            const auto row = [&] { return doubled->GetAsString() + " " + label->GetAsString(); };
            std::vector<std::string> forward, backward;
            for (query->First(); !query->GetEof(); query->Next())
                forward.push_back(row());
            EXPECT_EQ(forward, expected);
            // Values are inserted at the front, so that the backward walk can be compared with the
            // same list as the forward one.
            for (query->Last(); !query->GetBof(); query->Prior())
                backward.insert(backward.begin(), row());
            EXPECT_EQ(backward, expected);
            ASSERT_TRUE(query->Locate("ID", Variant(3), {}));
            EXPECT_EQ(row(), "6 c1");
            // The answer for row 1 includes a calculated and a lookup value although the dataset
            // stands on row 3; the Refresh after it still works on row 3.
            EXPECT_EQ(query->Lookup("ID", Variant(1), "DOUBLED;LABEL"), VarArrayOf({2, "a1"}));
            query->Refresh();
            EXPECT_EQ(row(), "6 c1");
            // Leaves row 3 and returns, so its values have to be right again after another row's
            // were worked out in between.
            query->Next();
            query->Prior();
            EXPECT_EQ(row(), "6 c1");
            query->Free();
        }
    }
}

TEST_F(OdbcDataSetTest, ReadOnlyUnlessEditable) {
    TOdQuery* query = NewQuery("SELECT ID, NAME FROM T ORDER BY ID");
    query->Open();
    // Two layers refuse here with different errors: Edit gives the general database error, and
    // writing to a field outside an edit gives the component's usage error.
    EXPECT_THROW(query->Edit(), EDatabaseError);
    EXPECT_THROW(query->FieldByName("NAME")->SetAsString("x"), EODBCUsage);
}

// Extends the dataset fixture with a query that keeps its edits to itself, a fixed set of changes
// and a log of the rows that an apply hands out.
class OdbcCachedUpdatesTest : public OdbcDataSetTest {
protected:
    // Uses the forward-only cursor, so rows that were read and changed can be revisited only
    // through the cache.
    TOdQuery* OpenCached() {
        TOdQuery* query = NewQuery("SELECT ID, NAME FROM T ORDER BY ID", CachedForwardOnly);
        query->SetCachedUpdates(true);
        query->SetEditable(true);
        // The log entry is the number of the update kind and the row's ID: "0:2" modifies row 2,
        // "1:5" inserts row 5 and "2:4" deletes row 4. The last argument is left as it came, so
        // the dataset still writes the row itself.
        query->OnUpdateRecord = [this](TDataSet* dataSet, TUpdateKind kind, bool&) {
            log.push_back(std::to_string(kind) + ":" + dataSet->FieldByName("ID")->GetAsString());
        };
        query->Open();
        return query;
    }

    // Edits row 2, inserts row 5 before row 3, deletes row 4.
    static void Change(TOdQuery* query) {
        query->Locate("ID", 2, {});
        query->Edit();
        query->FieldByName("NAME")->SetAsString("Bravo");
        query->Post();
        // Row 2 is edited a second time, and an apply must make one modification out of both, with
        // the later name.
        query->Edit();
        query->FieldByName("NAME")->SetAsString("Bravissimo");
        query->Post();
        query->Locate("ID", 3, {});
        // Insert puts the new row before row 3, where Append would put it at the end. The position
        // is visible in Names until the dataset is read again.
        query->Insert();
        query->FieldByName("ID")->SetAsInteger(5);
        query->FieldByName("NAME")->SetAsString("Epsilon");
        query->Post();
        query->Locate("ID", 4, {});
        query->Delete();
    }

    // Returns the rows in the dataset's own order, pending changes included; compare it with
    // Query, which shows what is stored.
    std::vector<std::string> Names(TDataSet* dataSet) {
        std::vector<std::string> names;
        for (dataSet->First(); !dataSet->GetEof(); dataSet->Next())
            names.push_back(dataSet->FieldByName("ID")->GetAsString() + " " +
                            dataSet->FieldByName("NAME")->GetAsString());
        return names;
    }

    // T as SetUp leaves it, for checking that changes not yet applied, cancelled or failed have
    // left nothing in the table.
    const Rows original{{"1", "Alpha"}, {"2", "Beta"}, {"3", "alphabet"}, {"4", "Gamma"}};
    // Filled by the OnUpdateRecord handlers; a test that applies twice clears it in between.
    std::vector<std::string> log;
};

// The writing of cached updates reads the lookups of the row it writes, which carries them from its
// edit whether they were read before it was posted (row 1) or not (row 3); so does the old value.
TEST_F(OdbcCachedUpdatesTest, LookupsOfTheRowsWrittenAndFiltered) {
    TOdQuery* labels = NewQuery("SELECT TID, LABEL FROM D ORDER BY ID", Cached);
    labels->Open();
    TOdQuery* query = NewQuery("SELECT ID, NAME FROM T ORDER BY ID", CachedForwardOnly);
    query->SetCachedUpdates(true);
    query->SetEditable(true);
    TField* label = AddLabelLookup(query, labels);
    label->SetLookupCache(true);
    // Reads the ID from the dataset it is given and the label from the shared field, so the
    // handler, the filter and the loop below can be compared in one format.
    const auto seen = [label](TDataSet* dataSet) {
        return dataSet->FieldByName("ID")->GetAsString() + ":" + label->GetAsString();
    };
    query->OnUpdateRecord = [&](TDataSet* dataSet, TUpdateKind, bool&) { log.push_back(seen(dataSet)); };
    query->Open();
    // Row 1 posted with its lookup read, row 3 without.
    EXPECT_EQ(seen(query), "1:a1");
    query->Edit();
    query->FieldByName("NAME")->SetAsString("One");
    query->Post();
    query->Locate("ID", 3, {});
    query->Edit();
    query->FieldByName("NAME")->SetAsString("Three");
    // The value before the edit, from the record as it was read.
    EXPECT_EQ(VarToStr(label->GetOldValue()), "c1");
    query->Post();

    query->ApplyAllUpdates();
    EXPECT_EQ(log, (std::vector<std::string>{"1:a1", "3:c1"}));

    // Two lists are kept apart: filtered holds what the filter handler sees, and shown what a user
    // of the dataset sees at the same time.
    std::vector<std::string> filtered;
    query->SetOnFilterRecord([&](TDataSet* dataSet, bool& accept) {
        filtered.push_back(seen(dataSet));
        accept = dataSet->FieldByName("ID")->GetAsInteger() != 2;
    });
    query->SetFiltered(true);
    std::vector<std::string> shown;
    for (query->First(); !query->GetEof(); query->Next())
        shown.push_back(seen(query));
    // The filter's record is not calculated: it sees no lookup values, and leaves the shown ones.
    EXPECT_TRUE(
        std::all_of(filtered.begin(), filtered.end(), [](const std::string& s) { return s.back() == ':'; }));
    // Row 2 is missing because the filter rejects it, and row 4 has an empty label because D holds
    // nothing for it.
    EXPECT_EQ(shown, (std::vector<std::string>{"1:a1", "3:c1", "4:"}));
}

TEST_F(OdbcCachedUpdatesTest, KeptUntilApplied) {
    TOdQuery* query = OpenCached();
    Change(query);
    EXPECT_TRUE(query->GetUpdatesPending());
    // The dataset already shows all the changes: the second edit of row 2, row 5 before row 3, and
    // no row 4. The table below still has none of them.
    EXPECT_EQ(Names(query), (std::vector<std::string>{"1 Alpha", "2 Bravissimo", "5 Epsilon", "3 alphabet"}));
    EXPECT_EQ(Query("SELECT ID, NAME FROM T ORDER BY ID"), original);
    query->ApplyAllUpdates();
    // Modifications, then inserts, then deletes.
    EXPECT_EQ(log, (std::vector<std::string>{"0:2", "1:5", "2:4"}));
    EXPECT_FALSE(query->GetUpdatesPending());
    EXPECT_EQ(Query("SELECT ID, NAME FROM T ORDER BY ID"),
              (Rows{{"1", "Alpha"}, {"2", "Bravissimo"}, {"3", "alphabet"}, {"5", "Epsilon"}}));
    // The second apply must hand out no row, since the first has written them all.
    log.clear();
    query->ApplyAllUpdates();
    EXPECT_TRUE(log.empty());
}

TEST_F(OdbcCachedUpdatesTest, CancelRestoresTheRows) {
    TOdQuery* query = OpenCached();
    Change(query);
    query->Locate("ID", 2, {});
    query->Delete(); // a modified row, deleted: cancelling brings back its values from before the edit
    query->CancelAllUpdates();
    EXPECT_FALSE(query->GetUpdatesPending());
    EXPECT_EQ(Names(query), (std::vector<std::string>{"1 Alpha", "2 Beta", "3 alphabet", "4 Gamma"}));
    // After the cancel nothing is left to apply, so the handler stays silent and the table is as
    // it was.
    query->ApplyAllUpdates();
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(Query("SELECT ID, NAME FROM T ORDER BY ID"), original);
}

TEST_F(OdbcCachedUpdatesTest, InsertedThenDeletedLeavesNothing) {
    TOdQuery* query = OpenCached();
    query->Append();
    query->FieldByName("ID")->SetAsInteger(9);
    query->Post();
    // Reading the old values of an inserted row must not count as a change.
    EXPECT_TRUE(VarIsNull(query->FieldByName("NAME")->GetOldValue()));
    // Only the ID was set, and the row still counts as inserted after its old value has been asked
    // for.
    EXPECT_EQ(query->UpdateStatus(), usInserted);
    query->Delete();
    // The table never saw this row, so insert and delete cancel out and neither is handed to an
    // apply.
    EXPECT_FALSE(query->GetUpdatesPending());
    query->ApplyAllUpdates();
    EXPECT_TRUE(log.empty());
}

TEST_F(OdbcCachedUpdatesTest, OldValuesOfAnAppliedInsertLeaveNothingPending) {
    TOdQuery* query = OpenCached();
    std::vector<std::string> oldNames;
    query->OnUpdateRecord = [&](TDataSet* dataSet, TUpdateKind, bool&) {
        // The old value is read while the apply is running, and that must not mark the row as
        // changed again afterwards.
        oldNames.push_back(VarToStr(dataSet->FieldByName("NAME")->GetOldValue()));
    };
    query->Append();
    query->FieldByName("ID")->SetAsInteger(9);
    query->FieldByName("NAME")->SetAsString("Iota");
    query->Post();
    query->ApplyAllUpdates();
    // The row did not exist before, so its old name is Null, which VarToStr turns into an empty
    // text.
    EXPECT_EQ(oldNames, (std::vector<std::string>{""}));
    EXPECT_FALSE(query->GetUpdatesPending());
}

TEST_F(OdbcCachedUpdatesTest, LocateInsertKeepsAPendingInsert) {
    TOdQuery* query = OpenCached();
    // LocateInsert looks for the new row once it is written. A cached insert is not in the table
    // yet, so Post must keep the row and not try to find it there.
    query->SetLocateInsert(true);
    query->Append();
    query->FieldByName("ID")->SetAsInteger(9);
    query->Post();
    EXPECT_EQ(query->FieldByName("ID")->GetAsInteger(), 9);
    EXPECT_TRUE(query->GetUpdatesPending());
    query->ApplyAllUpdates();
    EXPECT_EQ(Query("SELECT ID FROM T WHERE ID = 9"), (Rows{{"9"}}));
}

TEST_F(OdbcCachedUpdatesTest, ClosingDiscardsTheChanges) {
    TOdQuery* query = OpenCached();
    Change(query);
    query->Close();
    EXPECT_FALSE(query->GetUpdatesPending());
    // Cancelling on a closed dataset, with its changes already dropped, has nothing to do and must
    // not raise.
    query->CancelAllUpdates();
    query->Open();
    EXPECT_EQ(Names(query), (std::vector<std::string>{"1 Alpha", "2 Beta", "3 alphabet", "4 Gamma"}));
}

TEST_F(OdbcCachedUpdatesTest, OnUpdateRecordCanWriteItself) {
    TOdQuery* query = OpenCached();
    query->OnUpdateRecord = [this](TDataSet* dataSet, TUpdateKind kind, bool& apply) {
        if (kind == ukModify)
            Run("UPDATE T SET NAME = 'by handler' WHERE ID = " + dataSet->FieldByName("ID")->GetAsString());
        // False tells the dataset that the row is dealt with: it does not write the row itself and
        // no longer counts it as pending.
        apply = false;
    };
    Change(query);
    // With nothing in edit, FlushBuffers goes straight to applying the pending updates.
    query->FlushBuffers();
    EXPECT_FALSE(query->GetUpdatesPending());
    // Only row 2 differs. The handler wrote nothing for the insert and the delete but claimed them
    // too, so row 5 was never stored and row 4 remains.
    EXPECT_EQ(Query("SELECT ID, NAME FROM T ORDER BY ID"),
              (Rows{{"1", "Alpha"}, {"2", "by handler"}, {"3", "alphabet"}, {"4", "Gamma"}}));
}

TEST_F(OdbcCachedUpdatesTest, UpdateObjectWritesWithOldValues) {
    TOdQuery* query = OpenCached();
    auto* update = new TOdUpdateSQL(root.get());
    // The prefix old_, in either case, asks for the value before the edit. Row 2 becomes 20 below,
    // so :ID gives 20 and :old_ID gives 2, and the row is still found.
    update->GetModifySQL()->SetText("UPDATE T SET ID = :ID, NAME = :NAME WHERE ID = :old_ID");
    update->GetDeleteSQL()->SetText("DELETE FROM T WHERE ID = :OLD_ID");
    query->SetUpdateObject(update);
    EXPECT_EQ(update->GetDataSet(), query);
    query->Locate("ID", 2, {});
    query->Edit();
    query->FieldByName("ID")->SetAsInteger(20);
    query->Post();
    query->Locate("ID", 4, {});
    query->Delete();
    query->Append(); // no InsertSQL: the dataset's own statement writes it
    query->FieldByName("ID")->SetAsInteger(6);
    query->FieldByName("NAME")->SetAsString("Zeta");
    query->Post();
    query->ApplyAllUpdates();
    EXPECT_EQ(Query("SELECT ID, NAME FROM T ORDER BY ID"),
              (Rows{{"1", "Alpha"}, {"3", "alphabet"}, {"6", "Zeta"}, {"20", "Beta"}}));
    // New text for a kind already used: the next write uses the new text and its parameters.
    update->GetModifySQL()->SetText("UPDATE T SET NAME = :NAME || '!' WHERE ID = :OLD_ID");
    query->Locate("ID", 1, {});
    query->Edit();
    query->FieldByName("NAME")->SetAsString("A");
    query->Post();
    query->ApplyAllUpdates();
    EXPECT_EQ(Query("SELECT NAME FROM T WHERE ID = 1"), (Rows{{"A!"}}));
    // Each parameter of the last write names the field and the value it came from.
    bool old = false;
    // Parameters are counted from 0 in the order of the text: 0 is :NAME with the new value and 1
    // is :OLD_ID with the old one.
    EXPECT_EQ(update->SourceField(ukModify, 0, old), query->FieldByName("NAME"));
    EXPECT_FALSE(old);
    EXPECT_EQ(update->SourceField(ukModify, 1, old), query->FieldByName("ID"));
    EXPECT_TRUE(old);
    // The text has two parameters, so index 2 has no source, and neither has the insert kind, for
    // which no text was set.
    EXPECT_EQ(update->SourceField(ukModify, 2, old), nullptr);
    EXPECT_EQ(update->SourceField(ukInsert, 0, old), nullptr);
    // Moving the update object to another dataset unlinks it from this one.
    TOdQuery* other = OpenCached();
    // An update object serves one dataset at a time, so both sides of the old link have to be
    // cleared.
    other->SetUpdateObject(update);
    EXPECT_EQ(query->GetUpdateObject(), nullptr);
    EXPECT_EQ(update->GetDataSet(), other);
    // Freed while still in use by other, whose reference must not be left pointing to it.
    update->Free();
    EXPECT_EQ(other->GetUpdateObject(), nullptr);
}

// The update object finds each parameter's field once, and again when the dataset's fields are made anew:
// reopened over the columns in another order, every value still comes from the field of its name.
TEST_F(OdbcCachedUpdatesTest, UpdateObjectFollowsFieldsMadeAgain) {
    TOdQuery* query = OpenCached();
    auto* update = new TOdUpdateSQL(root.get());
    update->GetModifySQL()->SetText("UPDATE T SET NAME = :NAME WHERE ID = :OLD_ID AND NAME = :OLD_NAME");
    query->SetUpdateObject(update);
    // Each call makes one modification and applies it at once, so the update object is used both
    // before and after the fields are made anew.
    auto rename = [&](int id, const char* name) {
        query->Locate("ID", id, {});
        query->Edit();
        query->FieldByName("NAME")->SetAsString(name);
        query->Post();
        query->ApplyAllUpdates();
    };
    rename(1, "One");
    query->Close();
    // The same names stand at other places now: NAME moves from index 1 to 2 and ID from 0 to 3.
    // Fields remembered from the first opening would be wrong.
    query->GetSQL()->SetText("SELECT AMOUNT, DAY, NAME, ID FROM T ORDER BY ID");
    query->Open();
    rename(3, "Three");
    EXPECT_EQ(Query("SELECT ID, NAME FROM T ORDER BY ID"),
              (Rows{{"1", "One"}, {"2", "Beta"}, {"3", "Three"}, {"4", "Gamma"}}));
}

TEST_F(OdbcCachedUpdatesTest, FlushBuffersPostsThenApplies) {
    TOdQuery* query = OpenCached();
    query->Append();
    query->FieldByName("ID")->SetAsInteger(9);
    query->FieldByName("NAME")->SetAsString("Iota");
    // The new row has not been posted yet; the flush has to do that first, or the insert would not
    // be among the changes it applies.
    query->FlushBuffers();
    EXPECT_EQ(query->GetState(), dsBrowse);
    EXPECT_FALSE(query->GetUpdatesPending());
    EXPECT_EQ(Query("SELECT NAME FROM T WHERE ID = 9"), (Rows{{"Iota"}}));
}

TEST_F(OdbcCachedUpdatesTest, ParameterWithoutFieldIsRefused) {
    TOdQuery* query = OpenCached();
    auto* update = new TOdUpdateSQL(root.get());
    // The query has no column NOSUCH, so there is no field to take this value from, with or
    // without the prefix.
    update->GetModifySQL()->SetText("UPDATE T SET NAME = :NAME WHERE ID = :OLD_NOSUCH");
    query->SetUpdateObject(update);
    query->Edit();
    query->FieldByName("NAME")->SetAsString("x");
    query->Post();
    try {
        query->ApplyAllUpdates();
        FAIL();
    } catch (const EODBCUsage& error) {
        // Checks only that the message names the missing field and leaves its wording open.
        EXPECT_NE(std::string(error.what()).find("NOSUCH"), std::string::npos);
    }
    // The refused row stays pending, and the table shows that the update was not run with a
    // parameter lacking a value.
    EXPECT_TRUE(query->GetUpdatesPending());
    EXPECT_EQ(Query("SELECT ID, NAME FROM T ORDER BY ID"), original);
}

TEST_F(OdbcCachedUpdatesTest, FailedApplyLosesNothingAndRetriesOnce) {
    TOdQuery* query = OpenCached();
    Change(query);
    query->Append();
    query->FieldByName("ID")->SetAsInteger(1); // a duplicate key: the insert fails
    // Alpha has ID 1 too, so it is this name that tells the two rows apart when the row is looked
    // up again.
    query->FieldByName("NAME")->SetAsString("Duplicate");
    query->Post();
    EXPECT_THROW(query->ApplyAllUpdates(), EODBC);
    EXPECT_TRUE(query->GetUpdatesPending());
    // Modifications and inserts go in turn, so row 2 was written before the duplicate failed. The
    // table shows nothing of it: the apply takes its work back as a whole.
    EXPECT_EQ(Query("SELECT ID, NAME FROM T ORDER BY ID"), original);
    // The bad row is put right and the retry writes every change once.
    ASSERT_TRUE(query->Locate("NAME", "Duplicate", {}));
    query->Edit();
    query->FieldByName("ID")->SetAsInteger(7);
    query->Post();
    query->ApplyAllUpdates();
    EXPECT_FALSE(query->GetUpdatesPending());
    EXPECT_EQ(
        Query("SELECT ID, NAME FROM T ORDER BY ID"),
        (Rows{{"1", "Alpha"}, {"2", "Bravissimo"}, {"3", "alphabet"}, {"5", "Epsilon"}, {"7", "Duplicate"}}));
}

// Files of this process may not grow past a size while it lives: a disk that is full from then on.
class TFileSizeLimit {
public:
    explicit TFileSizeLimit(std::uintmax_t bytes) {
        // Keeps the old limits, soft and hard, for the destructor to restore.
        getrlimit(RLIMIT_FSIZE, &saved_);
        // A write beyond the limit raises SIGXFSZ, which by default ends the process. When it is
        // ignored, the write fails with an error instead, as on a full disk.
        previousHandler_ = signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        // Only the soft limit is lowered. The hard one stays, so an ordinary process may raise the
        // soft limit again afterwards.
        limit.rlim_cur = static_cast<rlim_t>(bytes);
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~TFileSizeLimit() {
        // The limit goes first and the handler second; the other way round, a write in between
        // could still end the process.
        setrlimit(RLIMIT_FSIZE, &saved_);
        signal(SIGXFSZ, previousHandler_);
    }
    // A copy would restore the limit while the original still relies on it.
    TFileSizeLimit(const TFileSizeLimit&) = delete;
    TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;

private:
    rlimit saved_{};
    void (*previousHandler_)(int) = nullptr;
};

TEST_F(OdbcCachedUpdatesTest, AFailedCommitKeepsEveryChangePending) {
    TOdQuery* query = OpenCached();
    Change(query);
    // The rows are written into the transaction in memory; only its commit writes the journal, which
    // may not grow any more.
    const std::filesystem::path journal = database.string() + "-wal";
    ASSERT_TRUE(std::filesystem::exists(journal));
    {
        // The limit is the journal's present size, so bytes within it can still be written but the
        // file cannot become longer.
        TFileSizeLimit full(std::filesystem::file_size(journal));
        EXPECT_THROW(query->ApplyAllUpdates(), EODBC);
    }
    EXPECT_TRUE(query->GetUpdatesPending());
    // The limit ended with the block above, so this query and the second apply run with room
    // again.
    EXPECT_EQ(Query("SELECT ID, NAME FROM T ORDER BY ID"), original);
    query->ApplyAllUpdates();
    EXPECT_FALSE(query->GetUpdatesPending());
    EXPECT_EQ(Query("SELECT ID, NAME FROM T ORDER BY ID"),
              (Rows{{"1", "Alpha"}, {"2", "Bravissimo"}, {"3", "alphabet"}, {"5", "Epsilon"}}));
}

// The handler writes each modified row inside a savepoint of its own and leaves it open, so the apply's
// commit meets open savepoints when it fails: the edits stay in the dataset and pending, the connection
// is back in auto-commit mode with nothing of the apply left, and the apply succeeds once there is room.
TEST_F(OdbcCachedUpdatesTest, AFailedCommitWithSavepointsOpenKeepsTheEdits) {
    TOdQuery* query = OpenCached();
    // Numbers the savepoints, so each has its own name, and counts how often the handler wrote a
    // row.
    int savepoints = 0;
    query->OnUpdateRecord = [&](TDataSet* dataSet, TUpdateKind kind, bool& apply) {
        // Inserts and deletes return here with the argument unchanged and are written by the
        // dataset, so one apply mixes both ways of writing.
        if (kind != ukModify) return;
        Run("SAVEPOINT Row" + std::to_string(++savepoints));
        Run("UPDATE T SET NAME = '" + dataSet->FieldByName("NAME")->GetAsString() +
            "' WHERE ID = " + dataSet->FieldByName("ID")->GetAsString());
        apply = false;
    };
    Change(query);
    // What the dataset shows after the changes. It must be the same after the failed apply and
    // after the successful one.
    const std::vector<std::string> edited{"1 Alpha", "2 Bravissimo", "5 Epsilon", "3 alphabet"};
    const std::filesystem::path journal = database.string() + "-wal";
    ASSERT_TRUE(std::filesystem::exists(journal));
    {
        TFileSizeLimit full(std::filesystem::file_size(journal));
        EXPECT_THROW(query->ApplyAllUpdates(), EODBC);
    }
    // The changes hold one modified row, so there is one savepoint per apply: 1 now and 2 after
    // the retry, which shows that the handler is called again.
    EXPECT_EQ(savepoints, 1);
    // The savepoint left open must not keep the transaction alive, or the queries below would see
    // the rows of the failed apply.
    EXPECT_FALSE(connection->GetInTransaction());
    EXPECT_EQ(query->GetState(), dsBrowse);
    EXPECT_TRUE(query->GetUpdatesPending());
    EXPECT_EQ(Names(query), edited);
    EXPECT_EQ(Query("SELECT ID, NAME FROM T ORDER BY ID"), original);
    query->ApplyAllUpdates();
    EXPECT_EQ(savepoints, 2);
    EXPECT_FALSE(connection->GetInTransaction());
    EXPECT_FALSE(query->GetUpdatesPending());
    // Applying does not read the rows again, so row 5 keeps its place before row 3, while the
    // table is sorted by ID.
    EXPECT_EQ(Names(query), edited);
    EXPECT_EQ(Query("SELECT ID, NAME FROM T ORDER BY ID"),
              (Rows{{"1", "Alpha"}, {"2", "Bravissimo"}, {"3", "alphabet"}, {"5", "Epsilon"}}));
}

TEST_F(OdbcCachedUpdatesTest, InManualCommitAFailedApplyUndoesOnlyItself) {
    // The transaction is begun outside the dataset, so a failing apply must not roll it back: it
    // would take the caller's row with it.
    connection->StartTransact();
    Run("INSERT INTO D VALUES (40, 4, 'caller')"); // the caller's own work, not committed yet
    TOdQuery* query = OpenCached();
    Change(query);
    query->Append();
    query->FieldByName("ID")->SetAsInteger(1); // a duplicate key: fails after rows 2 and 5 are written
    query->FieldByName("NAME")->SetAsString("Duplicate");
    query->Post();
    EXPECT_THROW(query->ApplyAllUpdates(), EODBC);
    // The connection is still in the caller's transaction, where the auto-commit case above ended
    // back outside one.
    EXPECT_TRUE(connection->GetInTransaction());
    EXPECT_TRUE(query->GetUpdatesPending());
    EXPECT_EQ(Query("SELECT ID, NAME FROM T ORDER BY ID"), original);
    // Both reads go together: T shows none of the apply's rows, while the caller's uncommitted row
    // in D is still there.
    EXPECT_EQ(Query("SELECT LABEL FROM D WHERE ID = 40"), Rows{{"caller"}});
    // The retry writes every change once: row 5 again would be a duplicate of itself.
    ASSERT_TRUE(query->Locate("NAME", "Duplicate", {}));
    query->Edit();
    query->FieldByName("ID")->SetAsInteger(7);
    query->Post();
    query->ApplyAllUpdates();
    EXPECT_FALSE(query->GetUpdatesPending());
    // The caller started the transaction and also ends it. The checks after this cover the applied
    // rows and the caller's own one.
    connection->Commit();
    EXPECT_EQ(
        Query("SELECT ID, NAME FROM T ORDER BY ID"),
        (Rows{{"1", "Alpha"}, {"2", "Bravissimo"}, {"3", "alphabet"}, {"5", "Epsilon"}, {"7", "Duplicate"}}));
    EXPECT_EQ(Query("SELECT LABEL FROM D WHERE ID = 40"), Rows{{"caller"}});
}

TEST_F(OdbcCachedUpdatesTest, UpdateErrorHandlerCanSkipARow) {
    TOdQuery* query = OpenCached();
    std::vector<TUpdateKind> failed;
    query->OnUpdateError = [&](TDataSet*, EODBC*, TUpdateKind kind, bool& raise) {
        failed.push_back(kind);
        // Clearing this makes the apply go on with the next row instead of raising.
        raise = false;
    };
    query->Append();
    query->FieldByName("ID")->SetAsInteger(1);
    query->Post();
    query->Append();
    query->FieldByName("ID")->SetAsInteger(8);
    query->Post();
    query->ApplyAllUpdates();
    EXPECT_EQ(failed, (std::vector<TUpdateKind>{ukInsert}));
    // A skipped row is not kept for another try: nothing is pending although the insert of ID 1
    // was never stored.
    EXPECT_FALSE(query->GetUpdatesPending());
    EXPECT_EQ(Query("SELECT ID FROM T WHERE ID > 4"), (Rows{{"8"}}));
}

// Another program wrote times with fractions of a second (bound as timestamps, as its driver sends
// them). An edit of another column saves whether the write compares the old value (an update
// statement) or writes every column back (the statement's own UPDATE), and the fraction stays.
TEST_F(OdbcCachedUpdatesTest, TimesWithFractionsOfASecondAreSavedAsTheFileHoldsThem) {
    Run("CREATE TABLE F (ID integer PRIMARY KEY, NAME varchar(10), AT time, STAMP timestamp)");
    struct Case {
        const char* name;
        const char* column;
        bool updateObject;
    };
    const Case cases[] = {
        {"time compared by the update statement", "AT", true},
        {"timestamp compared by the update statement", "STAMP", true},
        {"time written back by the statement", "AT", false},
        {"timestamp written back by the statement", "STAMP", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share the table F, so the row of the one before has to go first.
        Run("DELETE FROM F");
        auto* insert = NewStatement("INSERT INTO F VALUES (1, 'one', :AT, :STAMP)");
        insert->Prepare();
        // A time column has no date, so the record carries 1899-12-30. It is bound as a timestamp
        // because TTimeRec has no fraction of a second.
        TTimestampRec at{1899, 12, 30, 10, 0, 0, 123456789};
        TTimestampRec stamp{2026, 3, 2, 10, 0, 0, 456000000};
        // The driver reads the bound records when the statement is executed, so at and stamp must
        // still be alive at that point.
        insert->BindParam(1, SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIME, &at);
        insert->BindParam(2, SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP, &stamp);
        insert->Execute();
        insert->Free();
        // Taken as text from the table before the edit, which gives the last check something to
        // compare with; 123456789 nanoseconds show as .123.
        const Rows written = Query("SELECT CAST(AT AS varchar(20)), CAST(STAMP AS varchar(30)) FROM F");
        ASSERT_EQ(written, (Rows{{"10:00:00.123", "2026-03-02 10:00:00.456"}}));

        TOdQuery* query = NewQuery("SELECT ID, NAME, AT, STAMP FROM F", CachedForwardOnly);
        query->SetCachedUpdates(true);
        query->SetEditable(true);
        if (c.updateObject) {
            // Owned by the query, so it goes when the query is freed at the end of the case.
            auto* update = new TOdUpdateSQL(query);
            // The WHERE clause also compares the untouched time column. Had its fraction been lost
            // in the dataset, the old value would match no row and the edit would not be stored.
            update->GetModifySQL()->SetText(std::string("UPDATE F SET NAME = :NAME WHERE ID = :OLD_ID AND ") +
                                            c.column + " = :OLD_" + c.column);
            query->SetUpdateObject(update);
        }
        query->Open();
        // A date-time value resolves milliseconds here, so 123456789 nanoseconds come out as 123.
        EXPECT_EQ(query->FieldByName("AT")->GetAsDateTime(), EncodeTime(10, 0, 0, 123));
        EXPECT_EQ(query->FieldByName("STAMP")->GetAsDateTime(),
                  EncodeDate(2026, 3, 2) + EncodeTime(10, 0, 0, 456));
        query->Edit();
        query->FieldByName("NAME")->SetAsString("edited");
        query->Post();
        query->ApplyAllUpdates();
        EXPECT_FALSE(query->GetUpdatesPending());
        EXPECT_EQ(Query("SELECT NAME FROM F"), (Rows{{"edited"}}));
        // Only NAME was edited, so both times must read as before, whichever way the row was
        // written.
        EXPECT_EQ(Query("SELECT CAST(AT AS varchar(20)), CAST(STAMP AS varchar(30)) FROM F"), written);
        query->Free();
    }
}

TEST_F(OdbcDataSetTest, BlobsThroughStreams) {
    for (bool deferred : {false, true}) {
        SCOPED_TRACE(deferred ? "deferred" : "read with the row");
        TOdQuery* query = NewQuery("SELECT ID, NOTE, DATA FROM T ORDER BY ID");
        // Switched off, the blobs are not fetched with the row but when a field asks for them; the
        // results must not differ.
        query->SetCacheBlobs(!deferred);
        query->SetEditable(true);
        query->Open();
        EXPECT_EQ(query->FieldByName("NOTE")->GetAsString(), "first note");
        EXPECT_TRUE(query->FieldByName("DATA")->IsNull());
        query->Edit();
        // The length takes in the whole literal, its closing zero included. Without it the text
        // would end at the first byte, which is zero.
        const std::string bytes("\x00\x01zero\x00inside\x00", 15);
        {
            // The block frees the stream before the row is posted.
            std::unique_ptr<TStream, TObjectFree> stream(
                query->CreateBlobStream(query->FieldByName("DATA"), bmWrite));
            stream->WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
        }
        query->FieldByName("NOTE")->SetAsString(std::string(100000, 'n'));
        query->Post();
        EXPECT_EQ(query->FieldByName("DATA")->GetAsString(), bytes);
        EXPECT_EQ(Query("SELECT NOTE FROM T WHERE ID = 1")[0][0].size(), 100000u);
        query->Free();
        // A new query has to fetch the values from the table, so this does not just read back the
        // buffers of the one that wrote them.
        TOdQuery* again = NewQuery("SELECT ID, NOTE, DATA FROM T WHERE ID = 1");
        again->SetCacheBlobs(!deferred);
        again->Open();
        EXPECT_EQ(again->FieldByName("DATA")->GetAsString(), bytes);
        EXPECT_EQ(again->FieldByName("NOTE")->GetAsString().size(), 100000u);
        again->Free();
        // Restores row 1 for the second pass, which expects the first note and no data again.
        Run("UPDATE T SET NOTE = 'first note', DATA = NULL WHERE ID = 1");
    }
}

TEST_F(OdbcDataSetTest, DeferredBlobsAreReadWhenOpenedAndKeptWhenUnread) {
    TOdQuery* query = NewQuery("SELECT ID, NAME, NOTE FROM T ORDER BY ID");
    query->SetCacheBlobs(false);
    query->SetEditable(true);
    query->Open();
    // The note is never read: writing the row leaves it as it is.
    query->Edit();
    query->FieldByName("NAME")->SetAsString("Aleph");
    query->Post();
    EXPECT_EQ(Query("SELECT NAME, NOTE FROM T WHERE ID = 1"), (Rows{{"Aleph", "first note"}}));
    // This is the first read of the note, after the row was written, and it still finds the stored
    // text.
    EXPECT_EQ(query->FieldByName("NOTE")->GetAsString(), "first note");
    query->Next();
    EXPECT_TRUE(query->FieldByName("NOTE")->IsNull());
    query->Edit();
    query->FieldByName("NOTE")->SetAsString("written");
    // The new text counts before it is posted, although the stored value is still NULL.
    EXPECT_FALSE(query->FieldByName("NOTE")->IsNull());
    query->Post();
    EXPECT_EQ(Query("SELECT NOTE FROM T WHERE ID = 2"), (Rows{{"written"}}));
}

TEST_F(OdbcDataSetTest, ParametersAreTypedByTheDriver) {
    TOdQuery* query = NewQuery("SELECT ID FROM T WHERE NAME = :NAME OR ID = :ID OR DAY = :DAY");
    struct Case {
        const char* name;
        TFieldType type;
    };
    const Case cases[] = {{"NAME", ftString}, {"ID", ftInteger}, {"DAY", ftDate}};
    ASSERT_EQ(query->GetParamCount(), 3);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // No value has been assigned yet, so these types can only come from describing the
        // statement.
        EXPECT_EQ(query->ParamByName(c.name)->GetDataType(), c.type);
        EXPECT_EQ(query->ParamByName(c.name)->GetParamType(), ptInput);
    }
    // 21 bytes are the 20 of varchar(20) and a terminator. A name that was not described gets the
    // general size of 256.
    EXPECT_EQ(query->GetParams()->BufferSize("NAME", ftString), 21);
    EXPECT_EQ(query->GetParams()->BufferSize("UNDESCRIBED", ftString), 256);
    query->ParamByName("NAME")->SetAsString("Gamma");
    query->ParamByName("ID")->SetAsInteger(2);
    query->ParamByName("DAY")->SetAsDate(EncodeDate(2026, 12, 31));
    query->Open();
    // Each condition brings in one row: the ID gives 2, the day gives 3 and the name gives 4.
    EXPECT_EQ(ForwardIds(query), (std::vector<int>{2, 3, 4}));
    query->Close();
    // A cleared parameter is sent as NULL. Comparing with NULL is not true for any row, so the
    // same query now finds none.
    query->ParamByName("NAME")->Clear();
    query->ParamByName("ID")->Clear();
    query->ParamByName("DAY")->Clear();
    query->Open();
    EXPECT_TRUE(query->IsEmpty());
    EXPECT_THROW(query->ParamByName("NOSUCH"), EDatabaseError);
}

TEST_F(OdbcDataSetTest, LongParameterValuesNeverOverrun) {
    TOdQuery* query = NewQuery("SELECT ID FROM T WHERE NAME = :NAME");
    query->ParamByName("NAME")->SetAsString("Beta");
    query->Open();
    EXPECT_EQ(ForwardIds(query), (std::vector<int>{2}));
    query->Close();
    // Ten times the column's size: the buffer grows (and is bound again) instead of overflowing.
    query->ParamByName("NAME")->SetAsString(std::string(200, 'x'));
    query->Open();
    EXPECT_TRUE(query->IsEmpty());
    TOdQuery* insert = NewQuery("INSERT INTO T (ID, NAME) VALUES (:ID, :NAME)");
    insert->ParamByName("ID")->SetAsInteger(9);
    insert->ParamByName("NAME")->SetAsString(std::string(200, 'y'));
    // The value reaches the engine whole, and its 200 characters do not fit the varchar(20), so
    // the insert fails instead of storing a shortened name.
    EXPECT_THROW(insert->ExecSQL(), EODBC);
    EXPECT_EQ(Query("SELECT COUNT(*) FROM T"), (Rows{{"4"}}));
}

TEST_F(OdbcDataSetTest, ExecSQLWithParameters) {
    TOdQuery* insert =
        NewQuery("INSERT INTO T (ID, NAME, AMOUNT, DAY, NOTE) VALUES (:ID, :NAME, :AMOUNT, :DAY, :NOTE)");
    struct Case {
        int id;
        const char* name;
        double amount;
        bool nullDay;
    };
    // The second run follows a complete row with an empty name and a NULL day, so neither may
    // carry over from the first.
    const Case cases[] = {{7, "Eta", 7.5, false}, {8, "", 0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        insert->ParamByName("ID")->SetAsInteger(c.id);
        insert->ParamByName("NAME")->SetAsString(c.name);
        insert->ParamByName("AMOUNT")->SetAsFloat(c.amount);
        if (c.nullDay)
            insert->ParamByName("DAY")->Clear();
        else
            insert->ParamByName("DAY")->SetAsDate(EncodeDate(2027, 1, 2));
        insert->ParamByName("NOTE")->SetAsString(std::string(5000, 'm'));
        insert->ExecSQL();
    }
    // STR gives the number four characters and one decimal, hence the blank before 7.5. The empty
    // name comes back empty, while the missing day shows as <null>.
    EXPECT_EQ(Query("SELECT ID, NAME, STR(AMOUNT, 4, 1), DAY FROM T WHERE ID > 6 ORDER BY ID"),
              (Rows{{"7", "Eta", " 7.5", "2027-01-02"}, {"8", "", " 0.0", "<null>"}}));
    EXPECT_EQ(Query("SELECT NOTE FROM T WHERE ID = 8")[0][0], std::string(5000, 'm'));
}

// Parameters are bound once per prepared statement; one that changes its type (and size) between
// executions is bound again alone, and the others keep their places.
TEST_F(OdbcDataSetTest, ParameterChangingTypeBetweenExecutions) {
    TOdQuery* insert = NewQuery("INSERT INTO T (ID, NAME, AMOUNT, DAY) VALUES (:ID, :NAME, :AMOUNT, :DAY)");
    insert->ParamByName("ID")->SetAsInteger(7);
    insert->ParamByName("NAME")->SetAsString("Eta");
    insert->ParamByName("AMOUNT")->SetAsInteger(3);
    insert->ParamByName("DAY")->SetAsDate(EncodeDate(2027, 1, 2));
    insert->ExecSQL();
    insert->ParamByName("ID")->SetAsInteger(8);
    insert->ParamByName("AMOUNT")->SetAsFloat(2.25);
    // The column is a date, so only the day of this value is stored: the row below shows
    // 2027-03-04.
    insert->ParamByName("DAY")->SetAsDateTime(EncodeDate(2027, 3, 4) + EncodeTime(5, 6, 7, 0));
    insert->ExecSQL();
    insert->ParamByName("ID")->SetAsString("9");
    // NAME and DAY are not set again for the third run. Row 9 must repeat Eta and 2027-03-04,
    // which proves that rebinding ID and AMOUNT left them in place.
    insert->ParamByName("AMOUNT")->SetAsInteger(4);
    insert->ExecSQL();
    EXPECT_EQ(Query("SELECT ID, NAME, STR(AMOUNT, 4, 2), DAY FROM T WHERE ID > 6 ORDER BY ID"),
              (Rows{{"7", "Eta", "3.00", "2027-01-02"},
                    {"8", "Eta", "2.25", "2027-03-04"},
                    {"9", "Eta", "4.00", "2027-03-04"}}));
}

TEST_F(OdbcDataSetTest, ParamCheckOffKeepsTheParameters) {
    TOdQuery* query = NewQuery("SELECT ID FROM T WHERE ID = :ID");
    ASSERT_EQ(query->GetParamCount(), 1);
    query->SetParamCheck(false);
    query->GetSQL()->SetText("SELECT ID FROM T WHERE ID = :ID OR NAME = :NAME");
    // The new text has a second marker, but with the check off the list is not rebuilt from it.
    EXPECT_EQ(query->GetParamCount(), 1);
}

// The engine has input parameters only: an output parameter is the driver's clear error, and the
// query stays usable once the parameter is an input again.
TEST_F(OdbcDataSetTest, OutputParametersAreTheDriversToRefuse) {
    TOdQuery* query = NewQuery("SELECT ID FROM T WHERE ID = :ID");
    query->ParamByName("ID")->SetParamType(ptInputOutput);
    query->ParamByName("ID")->SetAsInteger(3);
    EXPECT_THROW(query->Open(), EODBC);
    EXPECT_FALSE(query->GetActive());
    query->ParamByName("ID")->SetParamType(ptInput);
    query->Prepare(); // a new text or preparation binds the parameters again
    query->Close();
    query->GetSQL()->SetText("SELECT ID FROM T WHERE ID = :ID");
    query->ParamByName("ID")->SetAsInteger(3);
    query->Open();
    EXPECT_EQ(ForwardIds(query), (std::vector<int>{3}));
}

TEST_F(OdbcDataSetTest, AFailedOpenLeavesTheDatasetClosed) {
    TOdQuery* query = NewQuery("SELECT NOSUCH FROM T");
    EXPECT_THROW(query->Open(), EODBC);
    EXPECT_FALSE(query->GetActive());
    query->GetSQL()->SetText("SELECT ID FROM T ORDER BY ID");
    query->Open();
    // The same query object must open normally after its failure, with no trace of the old text.
    EXPECT_EQ(ForwardIds(query), (std::vector<int>{1, 2, 3, 4}));
}

TEST_F(OdbcDataSetTest, RecordCount) {
    struct Case {
        Mode mode;
        TRowCountMethod method;
    };
    // Each method has to arrive at the four rows of T in its mode. It is set before the open, as
    // the loop shows.
    const Case cases[] = {
        {Uncached, rcFunction}, {CachedForwardOnly, rcCustom}, {CachedForwardOnly, rcSelect}};
    for (const auto& c : cases) {
        SCOPED_TRACE(ModeName(c.mode));
        TOdQuery* query = NewQuery("SELECT ID FROM T", c.mode);
        query->GethStmt()->SetRowCountMethod(c.method);
        query->Open();
        EXPECT_EQ(query->GetRecordCount(), 4);
        query->Free();
    }
}

TEST_F(OdbcDataSetTest, StoredProcedureCallText) {
    TOdQuery* query = NewQuery("");
    query->SetStoredProc("SP_WORK");
    // Without parameters the call has no parentheses at all.
    EXPECT_EQ(query->StoredProcStatement(), "{CALL SP_WORK}");
    query->GetParams()->CreateParam(ftInteger, "a", ptInput);
    query->GetParams()->CreateParam(ftInteger, "Result", ptResult);
    query->GetParams()->CreateParam(ftString, "b", ptInput);
    // The result parameter moves to the front of the call, although it was created between the
    // other two; the inputs keep their order.
    EXPECT_EQ(query->StoredProcStatement(), "{:Result = CALL SP_WORK(:a, :b)}");
}

TEST_F(OdbcDataSetTest, PrepareNeedsAStatement) {
    TOdQuery* query = NewQuery("");
    try {
        query->Prepare();
        FAIL();
    } catch (const EODBCUsage& error) {
        EXPECT_STREQ(error.what(), "SQL-, Table- or StoredProc-Property must be set.");
    }
    // The table's name alone is enough, and the dataset then has all six columns of T.
    query->SetTable("T");
    query->Open();
    EXPECT_EQ(query->GetFieldCount(), 6);
}

TEST_F(OdbcDataSetTest, CatalogListsTablesWithTheirOwner) {
    auto* catalog = new TOdCatalog(root.get());
    ASSERT_EQ(catalog->GethDbc(), connection);
    // The name is trimmed and compared without case, and an empty owner accepts whichever owner
    // the table has.
    TCatalogTable* table = catalog->FindTable("", " t ");
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->Name, "T");
    EXPECT_EQ(table->Owner, "DBA");
    EXPECT_EQ(table->TableType, ttTable);
    EXPECT_NE(catalog->FindTable("dba", "D"), nullptr);
    EXPECT_EQ(catalog->FindTable("SOMEONE", "D"), nullptr);
    Run("CREATE TABLE LATER (ID integer)");
    // The list is read once and kept, so a table created later is missing from it until Refresh.
    EXPECT_EQ(catalog->FindTable("", "LATER"), nullptr);
    catalog->Refresh();
    EXPECT_NE(catalog->FindTable("", "LATER"), nullptr);
    const std::string names = catalog->GetTableNames()->GetCommaText();
    EXPECT_NE(names.find("LATER"), std::string::npos);
    // An empty set of types still lists at least the three tables that exist by now: T, D and
    // LATER.
    catalog->SetTableType({});
    EXPECT_GE(catalog->GetTables()->GetCount(), 3);
    // Without an owner it has no components around it among which to find a connection. Its name
    // must appear in the message, and it has to be freed by hand.
    auto* lonely = new TOdCatalog(nullptr);
    lonely->SetName("catLonely");
    try {
        lonely->GetTables();
        FAIL();
    } catch (const EODBCUsage& error) {
        EXPECT_STREQ(error.what(), "Property Hdbc of catLonely not set.");
    }
    lonely->Free();
    // Takes off the semicolon and the number that follow the procedure's name.
    EXPECT_EQ(CutProcedureSuffix("SP1;1"), "SP1");
    EXPECT_EQ(catalog->FindProcedure("", "NOSUCH"), nullptr);
}

TEST_F(OdbcDataSetTest, StatementOptionsSteerTheDataset) {
    TOdQuery* query = NewQuery("SELECT ID FROM T");
    EXPECT_EQ(query->GethStmt()->GetCursorType(), 1u); // keyset, where the bare statement has 0
    query->Open();
    query->GethStmt()->SetCursorType(3);
    // A cursor option cannot change under an open statement, so setting it closes the dataset.
    EXPECT_FALSE(query->GetActive());
    query->GethStmt()->SetRowSetSize(10);
    // Reading ten rows at a time switches the cache on, and with it the forward-only cursor: the 3
    // set just before becomes 0.
    EXPECT_TRUE(query->GetCached());
    EXPECT_EQ(query->GethStmt()->GetCursorType(), 0u);
    query->Open();
    EXPECT_EQ(ForwardIds(query), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(BackwardIds(query), (std::vector<int>{4, 3, 2, 1}));
    // Takes the previous step back completely: the cache goes off, the row set shrinks to one row
    // and the cursor type changes with them.
    query->GethStmt()->SetSkipByPosition(false);
    EXPECT_FALSE(query->GetCached());
    EXPECT_EQ(query->GethStmt()->GetRowSetSize(), 1u);
    // The driver's own cursors (CursorLib 2) give keyset; the cursor library static.
    EXPECT_EQ(query->GethStmt()->GetCursorType(), 1u);
    query->SetCached(true);
    // Changed while the cache is on. The cursor type follows the library when the cache is
    // switched off again, which is why both calls are needed.
    connection->SetCursorLib(0);
    query->SetCached(false);
    EXPECT_EQ(query->GethStmt()->GetCursorType(), 3u);
}

TEST_F(OdbcDataSetTest, ADisconnectClosesTheDatasets) {
    TOdQuery* cached = NewQuery("SELECT ID FROM T", Cached);
    TOdQuery* uncached = NewQuery("SELECT ID FROM T");
    cached->Open();
    uncached->Open();
    connection->Disconnect();
    // Both kinds close, even the cached one, whose rows could have been shown without a
    // connection.
    EXPECT_FALSE(cached->GetActive());
    EXPECT_FALSE(uncached->GetActive());
    connection->Connect();
    uncached->Open();
    EXPECT_EQ(ForwardIds(uncached), (std::vector<int>{1, 2, 3, 4}));
}

TEST_F(OdbcDataSetTest, TextKeepsOrLosesTrailingBlanks) {
    Run("UPDATE T SET NAME = 'two  ' WHERE ID = 2");
    for (TStringTrimming trimming : {stTrimTrailing, stTrimNone}) {
        SCOPED_TRACE(trimming);
        TOdQuery* query = NewQuery("SELECT NAME FROM T WHERE ID = 2");
        query->GethStmt()->SetStringTrimming(trimming);
        query->Open();
        // The stored name ends in two blanks, and the statement's trimming alone decides whether
        // they reach the field.
        EXPECT_EQ(query->FieldByName("NAME")->GetAsString(), trimming == stTrimNone ? "two  " : "two");
        query->Free();
    }
}

TEST_F(OdbcDataSetTest, TextLongerThanItsDescriptionIsRefusedNotCut) {
    // The engine describes CONVERT(CHAR(4), ...) as 4 bytes but hands a longer value over whole; cut to
    // 4 bytes, these three two-byte letters would end inside the second one.
    Run("UPDATE T SET NAME = '\xC3\xA9\xC3\xA9\xC3\xA9' WHERE ID = 3");
    for (Mode mode : allModes) {
        SCOPED_TRACE(ModeName(mode));
        // Row 2 holds Beta, which fills the four bytes exactly and must pass. Row 3 holds six
        // bytes and must be refused.
        TOdQuery* query = NewQuery(
            "SELECT ID, CONVERT(CHAR(4), NAME) AS SHORT FROM T WHERE ID IN (2, 3) ORDER BY ID", mode);
        // One try covers both calls, because a mode that reads ahead may meet row 3 during Open
        // and another only on Next.
        try {
            query->Open();
            EXPECT_EQ(query->FieldByName("SHORT")->GetAsString(), "Beta");
            query->Next();
            FAIL() << "read as " << query->FieldByName("SHORT")->GetAsString();
        } catch (const EODBCUsage& error) {
            EXPECT_STREQ(error.what(), "Value too long for column SHORT (at most 4 bytes).");
        }
        query->Free();
    }
}

TEST_F(OdbcDataSetTest, EmptyFieldsOfAnInsert) {
    // The default tells the two outcomes apart: it applies only when the column is missing from
    // the insert.
    Run("CREATE TABLE W (ID integer PRIMARY KEY, NAME varchar(10) DEFAULT 'unnamed')");
    for (bool toNull : {false, true}) {
        SCOPED_TRACE(toNull ? "EmptyFieldToNull" : "left out");
        TOdQuery* query = NewQuery("SELECT ID, NAME FROM W");
        query->SetEditable(true);
        query->SetEmptyFieldToNull(toNull);
        query->Open();
        query->Append();
        query->FieldByName("ID")->SetAsInteger(toNull ? 2 : 1);
        query->Post();
        query->Free();
    }
    // The name was never set. Left out of the insert, it takes the default; sent as NULL, it
    // replaces the default with NULL.
    EXPECT_EQ(Query("SELECT ID, NAME FROM W ORDER BY ID"), (Rows{{"1", "unnamed"}, {"2", "<null>"}}));
}

TEST_F(OdbcDataSetTest, LocateInsertFindsTheNewRow) {
    // The order by name gives the new row a place in the middle: Being comes directly before Beta.
    TOdQuery* query = NewQuery("SELECT ID, NAME FROM T ORDER BY NAME");
    query->SetEditable(true);
    query->SetLocateInsert(true);
    query->Open();
    query->Append();
    query->FieldByName("ID")->SetAsInteger(6);
    query->FieldByName("NAME")->SetAsString("Being");
    query->Post();
    EXPECT_EQ(query->FieldByName("ID")->GetAsInteger(), 6);
    // The next row is Beta, so the dataset stands on the new row in its sorted place and not at
    // the end where it was appended.
    query->Next();
    EXPECT_EQ(query->FieldByName("NAME")->GetAsString(), "Beta");
}

TEST_F(OdbcDataSetTest, LocateInsertWithoutKeyWritesNothing) {
    Run("CREATE TABLE NK (A integer, B varchar(5))");
    TOdQuery* query = NewQuery("SELECT A, B FROM NK");
    query->SetEditable(true);
    query->SetLocateInsert(true);
    query->Open();
    query->Append();
    query->FieldByName("A")->SetAsInteger(1);
    try {
        // The table has no primary key by which the row could be found again. This has to be
        // noticed before the insert is run, because a row already stored could not be taken back
        // here.
        query->Post();
        FAIL();
    } catch (const EODBCUsage& error) {
        EXPECT_STREQ(error.what(), "Cannot detect primary columns to locate inserted row.");
    }
    // The dataset stays in its insert with the input kept, so the user can still correct or cancel
    // it.
    EXPECT_EQ(query->GetState(), dsInsert);
    EXPECT_TRUE(Query("SELECT A FROM NK").empty());
    query->Cancel();
}

TEST_F(OdbcDataSetTest, ReadFromAStoredLayout) {
    auto* update = new TOdUpdateSQL(root.get());
    // The layout refers to the update object by this name, so it must be set before the layout is
    // read.
    update->SetName("uspT");
    auto* query = new TOdQuery(root.get());
    // The strings of the target are a version mark, the table, the key columns and two lists of
    // ignored columns, the last one for updates. Active stands at the end, after the text and the
    // options that the opening needs.
    const std::string layout = "hStmt.Target = (\n  'OD5.06'\n  'T'\n  'ID;'\n  ''\n  'NAME;')\n"
                               "hStmt.StringTrimming = stTrimLeft\n"
                               "Cached = True\n"
                               "CachedUpdates = True\n"
                               "RequestLive = True\n"
                               "UpdateObject = uspT\n"
                               "SQL.Strings = (\n  'SELECT ID, NAME'\n  'FROM T')\n"
                               "Active = True\n";
    TStringStream stream(layout);
    TReader reader(&stream);
    reader.ReadComponent(query);
    EXPECT_TRUE(query->GetActive());
    EXPECT_TRUE(query->GetCachedUpdates());
    EXPECT_TRUE(query->GetEditable());
    EXPECT_EQ(query->GetUpdateObject(), update);
    // The layout's stTrimLeft comes out as no trimming.
    EXPECT_EQ(query->GethStmt()->GetStringTrimming(), stTrimNone);
    TTarget* target = query->GethStmt()->GetTarget();
    EXPECT_EQ(target->GetTargetTable(), "T");
    EXPECT_EQ(TTarget::ListText(target->GetPrimaryCols()), "ID;");
    EXPECT_EQ(TTarget::ListText(target->GetIgnoreColsUpdate()), "NAME;");
    EXPECT_EQ(ForwardIds(query), (std::vector<int>{1, 2, 3, 4}));
    // Four strings before "OD5.03": the one ignore list serves inserts and updates.
    TOdQuery* older = NewQuery("SELECT ID FROM T");
    TStringStream olderStream("hStmt.Target = (\n  'OD5.01'\n  ''\n  ''\n  'NAME;')\n");
    TReader olderReader(&olderStream);
    olderReader.ReadComponent(older);
    EXPECT_EQ(TTarget::ListText(older->GethStmt()->GetTarget()->GetIgnoreColsInsert()), "NAME;");
    EXPECT_EQ(TTarget::ListText(older->GethStmt()->GetTarget()->GetIgnoreColsUpdate()), "NAME;");
}

TEST_F(OdbcDataSetTest, ConcurrencyTypeFromAStoredLayout) {
    auto* query = new TOdQuery(root.get());
    TStringStream stream("hStmt.ConcurrencyType = 4\n"
                         "SQL.Strings = (\n  'SELECT ID, NAME FROM T ORDER BY ID')\n"
                         "Active = True\n");
    TReader reader(&stream);
    reader.ReadComponent(query);
    ASSERT_TRUE(query->GetActive());
    EXPECT_EQ(query->GethStmt()->GetConcurrencyType(), 4u);
    EXPECT_TRUE(query->GetRequestLive());
    // Asks the driver's statement, because the property would show 4 even if the setting had never
    // reached it.
    SQLULEN concurrency = 0;
    ASSERT_TRUE(SQL_SUCCEEDED(
        SQLGetStmtAttr(query->GetStatement()->GetHandle(), SQL_ATTR_CONCURRENCY, &concurrency, 0, nullptr)));
    EXPECT_EQ(concurrency, static_cast<SQLULEN>(SQL_CONCUR_VALUES));
    EXPECT_EQ(ForwardIds(query), (std::vector<int>{1, 2, 3, 4}));
    // Written on an open dataset, it ends the statement first, as the cursor options do.
    query->GethStmt()->SetConcurrencyType(SQL_CONCUR_READ_ONLY);
    // Setting it to read-only also ends the wish for a live result, so RequestLive turns off with
    // it.
    EXPECT_FALSE(query->GetActive());
    EXPECT_FALSE(query->GetRequestLive());
}

TEST_F(OdbcDataSetTest, ParametersOfAnOlderLayout) {
    TOdQuery* query = NewQuery("");
    // The entry for NAME carries the text 'ignored' but also a True where the one for ID has
    // False, and it is read as NULL in spite of its text. The numbers before the value include the
    // type, 3 for the integer and 1 for the string.
    TStringStream stream("SQL.Strings = (\n  'SELECT ID FROM T WHERE ID = :ID OR NAME = :NAME')\n"
                         "Params = (\n  'TOdParams'\n  (\n"
                         "    'ID' 1 3 2 True False 0\n"
                         "    'NAME' 1 1 'ignored' True True 0))\n");
    TReader reader(&stream);
    reader.ReadComponent(query);
    ASSERT_EQ(query->GetParamCount(), 2);
    EXPECT_EQ(query->ParamByName("ID")->GetAsInteger(), 2);
    EXPECT_EQ(query->ParamByName("ID")->GetDataType(), ftInteger);
    EXPECT_TRUE(query->ParamByName("NAME")->IsNull());
    EXPECT_EQ(query->ParamByName("NAME")->GetDataType(), ftString);
    query->Open();
    // The NULL name matches no row, so only the comparison with ID 2 contributes.
    EXPECT_EQ(ForwardIds(query), (std::vector<int>{2}));
}

} // namespace
} // namespace odbc_test
