// The in-memory dataset through the dataset framework's public interface: navigation, the
// editing cycle and its events, bookmarks, filters, locating, calculated and lookup fields,
// blobs, sorting and the data links that follow it.
#include "controls/MemoryData.h"

#include "controls/DBUtils.h"
#include "platform/classes/Properties.h"
#include "platform/db/DataSource.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

using DataSetPtr = std::unique_ptr<TqmMemoryData, TObjectFree>;

// A dataset of people: ID, Name (30), Born (date), Starts (time), Rate (float), Notes (memo).
DataSetPtr MakePeople() {
    DataSetPtr data(new TqmMemoryData(nullptr));
    // Only definitions are made and the dataset stays closed, so a test can add more of them
    // before Open turns them into fields.
    TFieldDefs* defs = data->GetFieldDefs();
    defs->Add("ID", ftInteger);
    defs->Add("Name", ftString, 30);
    defs->Add("Born", ftDate);
    defs->Add("Starts", ftTime);
    defs->Add("Rate", ftFloat);
    defs->Add("Notes", ftMemo);
    return data;
}

// Leaves Born, Starts, Rate and Notes null and the new record current. Append goes to the end
// wherever the cursor was.
void AddPerson(TDataSet* data, int id, const std::string& name) {
    data->Append();
    data->FieldByName("ID")->SetAsInteger(id);
    data->FieldByName("Name")->SetAsString(name);
    data->Post();
}

DataSetPtr OpenPeople(const std::vector<std::string>& names) {
    DataSetPtr data = MakePeople();
    data->Open();
    int id = 1;
    for (const std::string& name : names)
        AddPerson(data.get(), id++, name);
    // Each append leaves the cursor on the row just added, so it is brought back: callers start on
    // the first name, with IDs running from 1 in the order given.
    data->First();
    return data;
}

// Moves the cursor and leaves it at the end, so a test that goes on working with a certain row has
// to position again afterwards. With a filter on, only the accepted rows are collected.
std::vector<std::string> Names(TDataSet* data) {
    std::vector<std::string> names;
    data->First();
    while (!data->GetEof()) {
        names.push_back(data->FieldByName("Name")->GetAsString());
        data->Next();
    }
    return names;
}

// A data link that writes down what it is told.
class TRecordingLink : public TDataLink {
    TL_CLASS(TRecordingLink, TDataLink)
    std::vector<int> scrolls;
    int dataSetChanges = 0;
    int recordChanges = 0;
    int activeChanges = 0;
    int editingChanges = 0;

protected:
    void ActiveChanged() override { ++activeChanges; }
    void DataSetChanged() override { ++dataSetChanges; }
    // The distance is how far the window of buffered rows moved, not how far the cursor did; the
    // two agree only while the window is one row high.
    void DataSetScrolled(int distance) override { scrolls.push_back(distance); }
    void RecordChanged(TField*) override { ++recordChanges; }
    void EditingChanged() override { ++editingChanges; }
};

} // namespace

TEST(MemoryData, NavigationReachesBothEnds) {
    auto data = OpenPeople({"Ann", "Bob", "Cid"});
    // The flag for the beginning is set by First itself, while the cursor already stands on a
    // readable row.
    EXPECT_TRUE(data->GetBof());
    EXPECT_FALSE(data->GetEof());
    EXPECT_EQ(data->FieldByName("Name")->GetAsString(), "Ann");
    EXPECT_EQ(data->GetRecNo(), 1);

    // Stepping back from the first row goes nowhere: the flag stays set and the row stays current.
    data->Prior();
    EXPECT_TRUE(data->GetBof());
    EXPECT_EQ(data->FieldByName("Name")->GetAsString(), "Ann");

    // MoveBy returns the rows really passed. From row 1 of 3 only two of the five steps can be
    // made, and running out of rows sets the end flag.
    EXPECT_EQ(data->MoveBy(5), 2);
    EXPECT_TRUE(data->GetEof());
    EXPECT_EQ(data->FieldByName("Name")->GetAsString(), "Cid");
    EXPECT_EQ(data->GetRecNo(), 3);

    data->First();
    // Last sets the end flag at once. Arriving on the last row with Next does not, and the loop in
    // Names depends on that to collect the last row.
    data->Last();
    EXPECT_TRUE(data->GetEof());
    EXPECT_FALSE(data->GetBof());
    EXPECT_EQ(data->MoveBy(-1), -1);
    EXPECT_EQ(data->FieldByName("Name")->GetAsString(), "Bob");
    EXPECT_EQ(data->GetRecordCount(), 3);

    // Record numbers count from 1, so 3 is the last of the three rows.
    data->SetRecNo(3);
    EXPECT_EQ(data->FieldByName("Name")->GetAsString(), "Cid");
}

TEST(MemoryData, EmptyDatasetIsAtBothEnds) {
    auto data = MakePeople();
    data->Open();
    // With no rows both flags are true together, so a loop that runs until the end flag is set
    // does not run its body.
    EXPECT_TRUE(data->IsEmpty());
    EXPECT_TRUE(data->GetBof());
    EXPECT_TRUE(data->GetEof());
    data->Next();
    EXPECT_TRUE(data->GetEof());
    EXPECT_EQ(data->GetRecordCount(), 0);
    // Without a current record a field still exists and reads as null; only an operation that
    // needs a record, such as Delete, throws.
    EXPECT_TRUE(data->FieldByName("Name")->IsNull());
    EXPECT_THROW(data->Delete(), EDatabaseError);
}

TEST(MemoryData, EditingCycleFiresEventsInOrderAndChangesStates) {
    auto data = OpenPeople({"Ann"});
    std::vector<std::string> events;
    // Builds a handler that appends its own name. The vector is captured by reference, so all
    // handlers write into one log; the name is a pointer to a literal and may be copied.
    auto record = [&](const char* name) { return [&events, name](TDataSet*) { events.push_back(name); }; };
    data->BeforeInsert = record("BeforeInsert");
    data->AfterInsert = record("AfterInsert");
    data->OnNewRecord = record("OnNewRecord");
    data->BeforeEdit = record("BeforeEdit");
    data->AfterEdit = record("AfterEdit");
    data->BeforePost = record("BeforePost");
    data->AfterPost = record("AfterPost");
    data->BeforeCancel = record("BeforeCancel");
    data->AfterCancel = record("AfterCancel");
    data->BeforeDelete = record("BeforeDelete");
    data->AfterDelete = record("AfterDelete");

    // OnNewRecord runs between the two insert events, so a handler there can fill in defaults
    // before AfterInsert sees the record.
    data->Insert();
    EXPECT_EQ(data->GetState(), dsInsert);
    data->FieldByName("Name")->SetAsString("Zed");
    EXPECT_TRUE(data->GetModified());
    data->Post();
    EXPECT_EQ(data->GetState(), dsBrowse);
    // Inserting on Ann puts the new row in front of her. Reading the names fires none of the
    // logged events but moves the cursor, hence the First that follows.
    EXPECT_EQ(Names(data.get()), (std::vector<std::string>{"Zed", "Ann"}));

    data->First();
    data->Edit();
    EXPECT_EQ(data->GetState(), dsEdit);
    data->FieldByName("Name")->SetAsString("Zoe");
    // Cancel drops the edit buffer and shows the last posted value again, which is Zed, the name
    // given by the insert.
    data->Cancel();
    EXPECT_EQ(data->FieldByName("Name")->GetAsString(), "Zed");

    data->Delete();
    EXPECT_EQ(Names(data.get()), (std::vector<std::string>{"Ann"}));

    // The cancelled edit leaves no post events in the log, and the delete needs no edit before it.
    const std::vector<std::string> expected = {"BeforeInsert", "OnNewRecord",  "AfterInsert", "BeforePost",
                                               "AfterPost",    "BeforeEdit",   "AfterEdit",   "BeforeCancel",
                                               "AfterCancel",  "BeforeDelete", "AfterDelete"};
    EXPECT_EQ(events, expected);
}

TEST(MemoryData, AppendPutsRowsAtTheEndAndInsertBeforeTheCurrent) {
    auto data = OpenPeople({"Ann", "Bob"});
    // Insert works relative to the cursor: on Bob it puts Amy between Ann and Bob. The posted row
    // stays current.
    data->Last();
    data->Insert();
    data->FieldByName("Name")->SetAsString("Amy");
    data->Post();
    EXPECT_EQ(data->FieldByName("Name")->GetAsString(), "Amy");
    // The cursor is moved to the first row to show that Append ignores it and still adds at the
    // end.
    data->First();
    data->Append();
    data->FieldByName("Name")->SetAsString("Zed");
    data->Post();
    EXPECT_EQ(Names(data.get()), (std::vector<std::string>{"Ann", "Amy", "Bob", "Zed"}));
}

TEST(MemoryData, RecordIdentsAndAutoIncrementValues) {
    auto data = MakePeople();
    data->GetFieldDefs()->Add("Counter", ftAutoInc);
    data->Open();
    // Identifiers start from the lowest 32-bit integer, and the first record gets the next value
    // up. It is written as a subtraction because 2147483648 does not fit an int, so its negation
    // would not be an int literal.
    EXPECT_EQ(data->GetLastIssuedID(), -2147483647 - 1);
    AddPerson(data.get(), 1, "Ann");
    EXPECT_EQ(data->StoredAt(0)->GetIdent(), -2147483647);
    AddPerson(data.get(), 2, "Bob");
    EXPECT_EQ(data->StoredAt(1)->GetIdent(), -2147483646);

    data->First();
    // The auto-increment field has its own count starting from 1, apart from the record
    // identifiers. Posting an edit must not draw a new value, or stored keys would change.
    EXPECT_EQ(data->FieldByName("Counter")->GetAsInteger(), 1);
    data->Edit();
    data->FieldByName("Name")->SetAsString("Anne");
    data->Post();
    EXPECT_EQ(data->FieldByName("Counter")->GetAsInteger(), 1);
    data->Next();
    EXPECT_EQ(data->FieldByName("Counter")->GetAsInteger(), 2);

    // Deleting every row starts the identifiers again.
    data->Delete();
    // The cursor was on Bob, the last row. Deleting him makes Ann current, so the second call
    // removes her and the dataset is empty.
    data->Delete();
    EXPECT_TRUE(data->IsEmpty());
    AddPerson(data.get(), 3, "Cid");
    EXPECT_EQ(data->StoredAt(0)->GetIdent(), -2147483647);
}

TEST(MemoryData, CloseAndReopenLeavesItEmpty) {
    auto data = OpenPeople({"Ann", "Bob"});
    // The rows live only as long as the dataset is open. Closing drops them, while the field
    // definitions stay and let it open again.
    data->Close();
    EXPECT_FALSE(data->GetActive());
    data->Open();
    EXPECT_TRUE(data->IsEmpty());
    EXPECT_EQ(data->GetRecordCount(), 0);
}

TEST(MemoryData, StoredRecordsNeedAnOpenDataset) {
    // Never opened, so no record layout yet.
    auto data = MakePeople();
    // The unary plus turns each lambda into a plain function pointer. Without it the two would
    // have different types and could not share one braced list.
    for (auto add : {+[](TqmMemoryData* closed) { closed->AppendStored(); },
                     +[](TqmMemoryData* closed) { closed->InsertStored(0); }}) {
        try {
            add(data.get());
            FAIL() << "no error";
        } catch (const EDatabaseError& error) {
            EXPECT_STREQ(error.what(), "Cannot perform this operation on a closed dataset");
        }
    }
    // The refused calls must leave nothing behind: the dataset opens with no rows, and adding one
    // works as usual.
    data->Open();
    EXPECT_TRUE(data->IsEmpty());
    AddPerson(data.get(), 2, "Bob");
    EXPECT_EQ(data->FieldByName("Name")->GetAsString(), "Bob");
}

TEST(MemoryData, EmptyStringReadsAsNull) {
    auto data = OpenPeople({"Ann"});
    data->Edit();
    // A string field does not tell an empty text from no value, so after the post both the null
    // test and the variant report null.
    data->FieldByName("Name")->SetAsString("");
    data->Post();
    EXPECT_TRUE(data->FieldByName("Name")->IsNull());
    EXPECT_TRUE(VarIsNull(data->FieldByName("Name")->GetAsVariant()));
}

TEST(MemoryData, FieldValuesRoundTripInTheirNativeFormats) {
    auto data = MakePeople();
    data->GetFieldDefs()->Add("Active", ftBoolean);
    data->GetFieldDefs()->Add("Small", ftSmallint);
    data->GetFieldDefs()->Add("Stamp", ftDateTime);
    data->GetFieldDefs()->Add("Big", ftLargeint);
    data->Open();
    data->Append();
    // The date is a whole number of days and the time a fraction of a day, so their sum below is a
    // valid date and time.
    const TDateTime born = EncodeDate(1970, 5, 17);
    const TDateTime starts = EncodeTime(8, 30, 15, 250);
    data->FieldByName("Born")->SetAsDateTime(born);
    data->FieldByName("Starts")->SetAsDateTime(starts);
    data->FieldByName("Stamp")->SetAsDateTime(born + starts);
    data->FieldByName("Rate")->SetAsFloat(12.5);
    data->FieldByName("Active")->SetAsBoolean(true);
    data->FieldByName("Small")->SetAsInteger(-12);
    // This value needs 41 bits, so it would be lost if the field passed through a 32-bit integer
    // anywhere on its way.
    data->FieldByName("Big")->SetAsVariant(Variant(static_cast<long long>(1) << 40));
    data->Post();

    EXPECT_DOUBLE_EQ(data->FieldByName("Born")->GetAsDateTime(), born);
    // Times are kept as whole milliseconds and turned back into a fraction of a day, so the last
    // digits may differ. 1e-9 of a day is under a tenth of a millisecond. The date alone is a
    // whole number and compares exactly.
    EXPECT_NEAR(data->FieldByName("Starts")->GetAsDateTime(), starts, 1e-9);
    EXPECT_NEAR(data->FieldByName("Stamp")->GetAsDateTime(), born + starts, 1e-9);
    EXPECT_DOUBLE_EQ(data->FieldByName("Rate")->GetAsFloat(), 12.5);
    EXPECT_TRUE(data->FieldByName("Active")->GetAsBoolean());
    EXPECT_EQ(data->FieldByName("Small")->GetAsInteger(), -12);
    EXPECT_EQ(data->FieldByName("Big")->GetAsVariant().AsInt64(), static_cast<long long>(1) << 40);

    // The bytes are the framework's native ones: a date is the time-stamp day number.
    std::int32_t day = 0;
    // GetData copies the stored bytes as they are, so the variable must have the field's exact
    // size, four bytes for a date or a time.
    ASSERT_TRUE(data->FieldByName("Born")->GetData(&day));
    EXPECT_EQ(day, DateTimeToTimeStamp(born).Date);
    std::int32_t milliseconds = 0;
    ASSERT_TRUE(data->FieldByName("Starts")->GetData(&milliseconds));
    // 08:30:15.250 is 510 minutes, then 30615 seconds, then 30615250 milliseconds since midnight.
    EXPECT_EQ(milliseconds, ((8 * 60 + 30) * 60 + 15) * 1000 + 250);
}

TEST(MemoryData, BookmarksSurviveInsertsAndDeletes) {
    auto data = OpenPeople({"Ann", "Bob", "Cid"});
    data->Next();
    // The same row is remembered in both forms, as a pointer the caller must free and as a string
    // that manages itself.
    TBookmark bob = data->GetBookmark();
    const TBookmarkStr bobText = data->GetBookmarkStr();
    data->First();
    // A row is put in front and the last one, Cid, is deleted. Bob moves from row 2 to row 3, so a
    // bookmark that held a row number would now lead to Ann.
    data->Insert();
    data->FieldByName("Name")->SetAsString("Aaa");
    data->Post();
    data->Last();
    data->Delete();

    ASSERT_TRUE(data->BookmarkValid(bob));
    data->GotoBookmark(bob);
    EXPECT_EQ(data->FieldByName("Name")->GetAsString(), "Bob");
    data->First();
    data->SetBookmarkStr(bobText);
    EXPECT_EQ(data->FieldByName("Name")->GetAsString(), "Bob");

    // The bookmark of a deleted record is no longer valid, and going there does not move.
    data->Delete();
    EXPECT_FALSE(data->BookmarkValid(bob));
    // Bob was the last row, so his deletion leaves the cursor on Ann, and the refused jump must
    // keep it there.
    const std::string before = data->FieldByName("Name")->GetAsString();
    EXPECT_THROW(data->GotoBookmark(bob), EDatabaseError);
    EXPECT_EQ(data->FieldByName("Name")->GetAsString(), before);
    // A bookmark has to be freed even when its record is gone; the record does not own it.
    data->FreeBookmark(bob);

    // Bookmarks order by creation, not by position: the first row was inserted last.
    data->First();
    TBookmark first = data->GetBookmark();
    data->Last();
    TBookmark last = data->GetBookmark();
    EXPECT_EQ(Names(data.get()), (std::vector<std::string>{"Aaa", "Ann"}));
    // Aaa stands first but was created fourth, after Ann, Bob and Cid, so its bookmark compares
    // greater than Ann's. Don't use the comparison to find out which of two rows comes first.
    EXPECT_GT(data->CompareBookmarks(first, last), 0);
    EXPECT_LT(data->CompareBookmarks(last, first), 0);
    EXPECT_EQ(data->CompareBookmarks(first, first), 0);
    // A null bookmark sorts before a real one and equals another null, so callers may compare
    // without testing first.
    EXPECT_LT(data->CompareBookmarks(nullptr, first), 0);
    EXPECT_EQ(data->CompareBookmarks(nullptr, nullptr), 0);
    data->FreeBookmark(first);
    data->FreeBookmark(last);
}

TEST(MemoryData, FilterHidesRowsButNotFromTheCount) {
    auto data = OpenPeople({"Ann", "Bob", "Amy", "Cid"});
    data->SetOnFilterRecord([](TDataSet* dataSet, bool& accept) {
        // The handler reads fields as usual, and the dataset gives it the values of the row being
        // tested rather than those of the current row.
        accept = dataSet->FieldByName("Name")->GetAsString()[0] == 'A';
    });
    data->SetFiltered(true);
    EXPECT_FALSE(data->IsSequenced());
    EXPECT_EQ(Names(data.get()), (std::vector<std::string>{"Ann", "Amy"}));
    // The count covers the stored rows, hidden ones included, so it can't serve as the length of a
    // loop over the filtered rows.
    EXPECT_EQ(data->GetRecordCount(), 4);

    // Replacing the handler while the filter is on takes effect at once; no further call is needed
    // for the rows to disappear.
    data->SetOnFilterRecord([](TDataSet*, bool& accept) { accept = false; });
    EXPECT_TRUE(data->IsEmpty());
    data->Next();
    EXPECT_TRUE(data->GetEof());
    // No row is shown, yet the internal index rests on the last stored row, 4 - 1 = 3. An index in
    // range therefore doesn't prove that there is a current record.
    EXPECT_EQ(data->GetCurrentIndex(), 3);
    EXPECT_EQ(data->GetRecordCount(), 4);

    // The rows were only hidden, so all four come back.
    data->SetFiltered(false);
    EXPECT_EQ(Names(data.get()).size(), 4u);
}

TEST(MemoryData, LocateByKeyWithOptions) {
    struct Case {
        const char* key;
        TLocateOptions options;
        bool found;
        const char* name;
    };
    // "Bob" has to pass over Bobby, because without loPartialKey the whole value must match. With
    // it "Bo" stops at Bobby, the first row that starts that way. The cases that find nothing
    // expect Cid, the row the search started from.
    const Case cases[] = {
        {"Bob", {}, true, "Bob"},
        {"bob", {}, false, "Cid"},
        {"bob", {loCaseInsensitive}, true, "Bob"},
        {"Bo", {}, false, "Cid"},
        {"Bo", {loPartialKey}, true, "Bobby"},
        {"bo", {loPartialKey}, false, "Cid"},
        {"bo", {loPartialKey, loCaseInsensitive}, true, "Bobby"},
        {"Zed", {loPartialKey, loCaseInsensitive}, false, "Cid"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        auto data = OpenPeople({"Ann", "Bobby", "Bob", "Cid"});
        // The search starts with the cursor on the last row, so each hit lies before it: Locate
        // has to look through the whole dataset and not only onward from the cursor.
        data->Last();
        EXPECT_EQ(data->Locate("Name", Variant(c.key), c.options), c.found);
        EXPECT_EQ(data->FieldByName("Name")->GetAsString(), c.name);
    }
}

TEST(MemoryData, LocateOnSeveralFieldsAndOnTheCurrentRecord) {
    auto data = OpenPeople({"Ann", "Bob", "Bob"});
    // Field names are separated by semicolons, and the array gives the values in the same order.
    // Row 2 is also a Bob, so only the ID leads to row 3.
    EXPECT_TRUE(data->Locate("Name;ID", VarArrayOf({"Bob", 3}), {}));
    EXPECT_EQ(data->GetRecNo(), 3);

    int scrolls = 0;
    // Attached after the first Locate, so the scroll that one caused is not counted.
    data->AfterScroll = [&](TDataSet*) { ++scrolls; };
    // Already there: the routine itself does not scroll.
    EXPECT_TRUE(DataSetLocateSequential(data.get(), "ID", Variant(3), {}));
    EXPECT_EQ(scrolls, 0);

    auto empty = MakePeople();
    empty->Open();
    // An empty dataset is an ordinary miss and returns false; an unknown field name is an error
    // and throws.
    EXPECT_FALSE(empty->Locate("Name", Variant("Ann"), {}));
    EXPECT_THROW(data->Locate("Nothing", Variant(1), {}), EDatabaseError);
}

TEST(MemoryData, CalculatedAndLookupFields) {
    auto rates = MakePeople();
    rates->Open();
    AddPerson(rates.get(), 10, "Senior");
    AddPerson(rates.get(), 20, "Junior");

    // These fields are created by hand and attached before opening, so no field definitions are
    // needed. The kind of each is set before it is attached.
    DataSetPtr staff(new TqmMemoryData(nullptr));
    auto* id = new TIntegerField(staff.get());
    id->SetFieldName("ID");
    id->SetDataSet(staff.get());
    auto* grade = new TIntegerField(staff.get());
    grade->SetFieldName("Grade");
    grade->SetDataSet(staff.get());
    auto* twice = new TIntegerField(staff.get());
    twice->SetFieldName("Twice");
    twice->SetFieldKind(fkCalculated);
    twice->SetDataSet(staff.get());
    auto* gradeName = new TStringField(staff.get());
    gradeName->SetFieldName("GradeName");
    gradeName->SetSize(20);
    gradeName->SetFieldKind(fkLookup);
    // The lookup takes Grade from the staff row, finds the row of rates whose ID equals it and
    // shows that row's Name. A grade of 20 gives "Junior".
    gradeName->SetLookupDataSet(rates.get());
    gradeName->SetKeyFields("Grade");
    gradeName->SetLookupKeyFields("ID");
    gradeName->SetLookupResultField("Name");
    gradeName->SetDataSet(staff.get());
    staff->OnCalcFields = [](TDataSet* dataSet) {
        // ID is only read and Twice only written. Setting a calculated field here needs no edit
        // state, unlike a stored one.
        dataSet->FieldByName("Twice")->SetAsInteger(dataSet->FieldByName("ID")->GetAsInteger() * 2);
    };
    staff->Open();
    // Values go to the fields by position: the first to ID, the second to Grade. The derived
    // fields come after them and are left out.
    staff->AppendRecord({Variant(1), Variant(20)});
    staff->AppendRecord({Variant(2), Variant(10)});
    // No rate has ID 30, so the lookup for this row is null and raises no error.
    staff->AppendRecord({Variant(3), Variant(30)});
    staff->First();

    EXPECT_EQ(staff->FieldByName("Twice")->GetAsInteger(), 2);
    EXPECT_EQ(staff->FieldByName("GradeName")->GetAsString(), "Junior");
    staff->Next();
    EXPECT_EQ(staff->FieldByName("Twice")->GetAsInteger(), 4);
    EXPECT_EQ(staff->FieldByName("GradeName")->GetAsString(), "Senior");
    staff->Next();
    EXPECT_TRUE(staff->FieldByName("GradeName")->IsNull());

    // Editing the key recalculates at once.
    staff->Edit();
    // The key changes in the edit buffer only, yet the lookup follows before anything is posted.
    staff->FieldByName("Grade")->SetAsInteger(10);
    EXPECT_EQ(staff->FieldByName("GradeName")->GetAsString(), "Senior");
    staff->Cancel();

    // Lookup returns the result field's value directly, and a null variant when no row matches.
    EXPECT_EQ(VarToStr(rates->Lookup("ID", Variant(20), "Name")), "Junior");
    EXPECT_TRUE(VarIsNull(rates->Lookup("ID", Variant(99), "Name")));
}

namespace {

// Staff (ID, Grade) with the lookup GradeName (the Name of the grade's row in rates, cached or not)
// and the calculated Badge, for the lookups computed when first read.
DataSetPtr MakeStaff(TDataSet* rates, bool cached) {
    // The staff dataset does not own rates, so rates must outlive it. In the tests it is declared
    // first and is therefore destroyed last.
    DataSetPtr staff(new TqmMemoryData(nullptr));
    for (const char* name : {"ID", "Grade"}) {
        auto* field = new TIntegerField(staff.get());
        field->SetFieldName(name);
        field->SetDataSet(staff.get());
    }
    auto* gradeName = new TStringField(staff.get());
    gradeName->SetFieldName("GradeName");
    gradeName->SetFieldKind(fkLookup);
    gradeName->SetLookupDataSet(rates);
    gradeName->SetKeyFields("Grade");
    gradeName->SetLookupKeyFields("ID");
    gradeName->SetLookupResultField("Name");
    // A cached lookup answers from a list read out of rates; an uncached one searches rates when
    // it is computed.
    gradeName->SetLookupCache(cached);
    gradeName->SetDataSet(staff.get());
    // Badge stays null unless the test sets OnCalcFields.
    auto* badge = new TStringField(staff.get());
    badge->SetFieldName("Badge");
    badge->SetFieldKind(fkCalculated);
    badge->SetDataSet(staff.get());
    return staff;
}

// Reading the field is what makes the lookup compute, so where a test calls this matters as much
// as what it gets. A null shows as "-".
std::string GradeName(TDataSet* staff) {
    TField* field = staff->FieldByName("GradeName");
    return field->IsNull() ? "-" : field->GetAsString();
}

} // namespace

// A lookup is computed when read, for the record read: each record of the ring its own, a record
// reread after a scroll anew, one read again without a move as kept.
TEST(MemoryData, LookupFieldsReadEachRecordsOwnValue) {
    auto rates = OpenPeople({"Senior", "Junior", "Trainee", "Intern"});
    for (const bool cached : {false, true}) {
        SCOPED_TRACE(cached ? "cached" : "searched");
        DataSetPtr staff = MakeStaff(rates.get(), cached);
        staff->Open();
        // Grades run against the IDs: staff 1 has grade 4 and staff 4 has grade 1. The names
        // therefore come out in the reverse order of rates, and a value kept from a neighbouring
        // row would show.
        for (int id = 1; id <= 4; ++id)
            staff->AppendRecord({Variant(id), Variant(5 - id)});
        std::unique_ptr<TDataSource, TObjectFree> source(new TDataSource(nullptr));
        source->SetDataSet(staff.get());
        TRecordingLink link;
        link.SetDataSource(source.get());
        // Two buffers for four records make the dataset reuse them while scrolling, which is where
        // an old lookup value could be mistaken for the new record's.
        link.SetBufferCount(2);
        staff->First();
        EXPECT_EQ(GradeName(staff.get()), "Intern");
        // The second record's buffer is filled, its lookup not yet read.
        staff->Next();
        EXPECT_EQ(GradeName(staff.get()), "Trainee");
        // The first record's buffer now holds the third.
        staff->Next();
        EXPECT_EQ(GradeName(staff.get()), "Junior");
        // Going back to the second row must give its own value again, whichever buffer it is in
        // now.
        staff->Prior();
        EXPECT_EQ(GradeName(staff.get()), "Trainee");
        staff->Last();
        EXPECT_EQ(GradeName(staff.get()), "Senior");
        // Copied out through the dataset's reads: a new in-memory dataset takes every record's value.
        std::vector<std::string> names;
        for (staff->First(); !staff->GetEof(); staff->Next())
            names.push_back(GradeName(staff.get()));
        EXPECT_EQ(names, (std::vector<std::string>{"Intern", "Trainee", "Junior", "Senior"}));
        // The link is detached while the source and the dataset are still alive; both are
        // destroyed at the end of this pass.
        link.SetDataSource(nullptr);
    }
}

// Editing a key: with AutoCalcFields the lookup follows the key at once, read before or not; without,
// it keeps the value of the key the record was read with, as a lookup computed with the record did,
// until the record is read again.
TEST(MemoryData, LookupFieldsFollowTheirKeyAsCalculatedFields) {
    auto rates = OpenPeople({"Senior", "Junior", "Trainee"});
    // The two passes differ in whether a computed value already exists when the key changes. Both
    // must end with the same answers.
    for (const bool readFirst : {false, true}) {
        SCOPED_TRACE(readFirst ? "read before the edit" : "first read after the key changed");
        DataSetPtr staff = MakeStaff(rates.get(), true);
        staff->Open();
        staff->AppendRecord({Variant(1), Variant(1)});
        staff->First();
        if (readFirst) EXPECT_EQ(GradeName(staff.get()), "Senior");
        staff->Edit();
        staff->FieldByName("Grade")->SetAsInteger(2);
        EXPECT_EQ(GradeName(staff.get()), "Junior");
        // Cancelling brings back the key 1, and the lookup has to go back with it and not keep the
        // name of grade 2.
        staff->Cancel();
        EXPECT_EQ(GradeName(staff.get()), "Senior");

        staff->SetAutoCalcFields(false);
        staff->Edit();
        if (readFirst) EXPECT_EQ(GradeName(staff.get()), "Senior");
        staff->FieldByName("Grade")->SetAsInteger(3);
        // Another field is changed as well, as no change in the record may set off a calculation
        // now. In the pass without an earlier read, the lookup is first computed on the next line,
        // when the buffer already holds 3, and must still answer for key 1.
        staff->FieldByName("ID")->SetAsInteger(7);
        EXPECT_EQ(GradeName(staff.get()), "Senior");
        // Posting reads the record again, so the lookup finally moves to key 3.
        staff->Post();
        EXPECT_EQ(GradeName(staff.get()), "Trainee");
    }
}

// A cached lookup's list read again (after the lookup dataset changed) gives the records in the ring
// their new values, kept or not yet read; until then they keep the old list's.
TEST(MemoryData, LookupFieldsTakeTheRefreshedList) {
    auto rates = OpenPeople({"Senior", "Junior"});
    DataSetPtr staff = MakeStaff(rates.get(), true);
    staff->Open();
    staff->AppendRecord({Variant(1), Variant(2)});
    staff->AppendRecord({Variant(2), Variant(2)});
    std::unique_ptr<TDataSource, TObjectFree> source(new TDataSource(nullptr));
    source->SetDataSet(staff.get());
    TRecordingLink link;
    link.SetDataSource(source.get());
    // Both staff rows are held in buffers at once. The first row's lookup is read before the
    // change and the second's is not, so the refresh is tested on both.
    link.SetBufferCount(2);
    staff->First();
    EXPECT_EQ(GradeName(staff.get()), "Junior");

    // Changes the name of rate 2, which both staff rows point to, behind the cached list's back.
    rates->Locate("ID", Variant(2), {});
    rates->Edit();
    rates->FieldByName("Name")->SetAsString("Trainee");
    rates->Post();
    EXPECT_EQ(GradeName(staff.get()), "Junior");
    // The refresh reads the list again and must also discard values already computed from the old
    // one.
    staff->FieldByName("GradeName")->RefreshLookupList();
    EXPECT_EQ(GradeName(staff.get()), "Trainee");
    // This row's lookup is read for the first time, after the refresh, so it has to come from the
    // new list.
    staff->Next();
    EXPECT_EQ(GradeName(staff.get()), "Trainee");
    link.SetDataSource(nullptr);
}

// OnCalcFields reads a lookup of the record being calculated (not the active one) and may write over
// it before reading it; the value written stays.
TEST(MemoryData, LookupFieldsInCalculationAndFilter) {
    auto rates = OpenPeople({"Senior", "Junior", "Trainee"});
    DataSetPtr staff = MakeStaff(rates.get(), true);
    staff->OnCalcFields = [](TDataSet* dataSet) {
        TField* gradeName = dataSet->FieldByName("GradeName");
        // Staff 3 has grade 1, so its lookup would give "Senior". The value written here must win
        // both in Badge and in later reads of the field.
        if (dataSet->FieldByName("ID")->GetAsInteger() == 3) gradeName->SetAsString("Chief");
        dataSet->FieldByName("Badge")->SetAsString(gradeName->GetAsString() + "!");
    };
    staff->Open();
    // Staff 1, 2 and 3 get grades 3, 2 and 1, which gives Trainee, Junior and the overwritten
    // Senior.
    for (int id = 1; id <= 3; ++id)
        staff->AppendRecord({Variant(id), Variant(4 - id)});
    std::vector<std::string> rows;
    for (staff->First(); !staff->GetEof(); staff->Next())
        rows.push_back(staff->FieldByName("Badge")->GetAsString() + " " + GradeName(staff.get()));
    EXPECT_EQ(rows, (std::vector<std::string>{"Trainee! Trainee", "Junior! Junior", "Chief! Chief"}));

    // A filter reads the record it is asked about; lookups are not among the values a filter of this
    // dataset sees, and reading them there leaves the shown records' values alone.
    staff->First();
    std::vector<std::string> seen;
    // The handler reads the lookup on purpose for rows that are not current. What it gets is null,
    // and that null must not replace the values the shown rows have.
    staff->SetOnFilterRecord([&](TDataSet* dataSet, bool& accept) {
        seen.push_back(GradeName(dataSet));
        // Only staff 2 has grade 2, so rows 1 and 3 remain.
        accept = dataSet->FieldByName("Grade")->GetAsInteger() != 2;
    });
    staff->SetFiltered(true);
    rows.clear();
    for (staff->First(); !staff->GetEof(); staff->Next())
        rows.push_back(staff->FieldByName("Badge")->GetAsString() + " " + GradeName(staff.get()));
    EXPECT_EQ(rows, (std::vector<std::string>{"Trainee! Trainee", "Chief! Chief"}));
    EXPECT_EQ(seen.front(), "-");
}

// Cached lookups answer as the dataset's own search does, keyed by a number of another type or by
// Null, whether the fields share a list (same key and result) or not, and read the lookup dataset
// again once refreshed, also after it was reopened.
TEST(MemoryData, CachedLookupFieldsAnswerAsTheSearch) {
    auto rates = MakePeople();
    rates->Open();
    AddPerson(rates.get(), 10, "Senior");
    AddPerson(rates.get(), 20, "Junior");
    // This rate has a name but no ID. A staff row whose key is null is expected to find it,
    // because null matches null here.
    rates->Append();
    rates->FieldByName("Name")->SetAsString("Nobody");
    rates->Post();

    DataSetPtr staff(new TqmMemoryData(nullptr));
    auto* grade = new TIntegerField(staff.get());
    grade->SetFieldName("Grade");
    grade->SetDataSet(staff.get());
    auto* rate = new TFloatField(staff.get());
    rate->SetFieldName("Rate");
    rate->SetDataSet(staff.get());
    struct Lookup {
        const char* name;
        const char* key;
        const char* result;
        bool cached;
    };
    // Plain searches rates and is the reference for the cached ones. ByGrade and AgainByGrade have
    // the same key and result, ByRate looks up an integer ID with a floating-point key, and
    // IdByGrade shows a number in a string field.
    const std::vector<Lookup> lookups = {{"Plain", "Grade", "Name", false},
                                         {"ByGrade", "Grade", "Name", true},
                                         {"AgainByGrade", "Grade", "Name", true},
                                         {"ByRate", "Rate", "Name", true},
                                         {"IdByGrade", "Grade", "ID", true}};
    for (const Lookup& lookup : lookups) {
        auto* field = new TStringField(staff.get());
        field->SetFieldName(lookup.name);
        field->SetSize(20);
        field->SetFieldKind(fkLookup);
        field->SetLookupDataSet(rates.get());
        field->SetKeyFields(lookup.key);
        field->SetLookupKeyFields("ID");
        field->SetLookupResultField(lookup.result);
        field->SetLookupCache(lookup.cached);
        field->SetDataSet(staff.get());
    }
    staff->Open();
    // Columns are Grade and Rate. Grade 20 finds Junior and rate 10.0 finds Senior. A null grade
    // finds Nobody, whose own ID is null, so IdByGrade shows "-" although a row was found.
    staff->AppendRecord({Variant(20), Variant(10.0)});
    staff->AppendRecord({Variant::Null(), Variant(20.0)});
    staff->AppendRecord({Variant(30), Variant::Null()});
    auto rows = [&] {
        std::vector<std::string> texts;
        for (staff->First(); !staff->GetEof(); staff->Next()) {
            std::string text;
            // Each record becomes one line with the lookups in the order of the table above, so a
            // single comparison covers all fields of all rows.
            for (const Lookup& lookup : lookups)
                text += (staff->FieldByName(lookup.name)->IsNull()
                             ? std::string("-")
                             : staff->FieldByName(lookup.name)->GetAsString()) +
                        " ";
            texts.push_back(text);
        }
        return texts;
    };
    auto refresh = [&] {
        for (const Lookup& lookup : lookups)
            staff->FieldByName(lookup.name)->RefreshLookupList();
    };
    EXPECT_EQ(rows(), (std::vector<std::string>{"Junior Junior Junior Senior 20 ",
                                                "Nobody Nobody Nobody Junior - ", "- - - Nobody - "}));

    // Senior's ID changes from 10 to 30. Rate 10.0 then finds nothing, while the third staff row,
    // with grade 30, finds Senior.
    rates->First();
    rates->Edit();
    rates->FieldByName("ID")->SetAsInteger(30);
    rates->Post();
    refresh();
    EXPECT_EQ(rows(),
              (std::vector<std::string>{"Junior Junior Junior - 20 ", "Nobody Nobody Nobody Junior - ",
                                        "Senior Senior Senior Nobody 30 "}));

    // Closing rates discards its rows, and only ID 20 is added again. Keys 30 and null now miss,
    // so a list still holding rows from before the close would show at once.
    rates->Close();
    rates->Open();
    AddPerson(rates.get(), 20, "Trainee");
    refresh();
    EXPECT_EQ(rows(),
              (std::vector<std::string>{"Trainee Trainee Trainee - 20 ", "- - - Trainee - ", "- - - - - "}));
}

TEST(MemoryData, BlobStreamsReadAndWriteTheBufferString) {
    auto data = OpenPeople({"Ann"});
    auto* notes = static_cast<TBlobField*>(data->FieldByName("Notes"));
    EXPECT_TRUE(notes->IsNull());

    // A write-mode stream in browse state is refused.
    EXPECT_THROW(data->CreateBlobStream(notes, bmWrite), EDatabaseError);

    // The write stream needs the record in edit state, since it changes the field's value in the
    // edit buffer.
    data->Edit();
    {
        // The scope frees the stream before the post, so the writing is finished when the record
        // is stored.
        std::unique_ptr<TStream, TObjectFree> stream(data->CreateBlobStream(notes, bmWrite));
        stream->Write("hello", 5);
        // A write that starts past the end fills the gap with zeros.
        stream->Seek(8, soFromBeginning);
        // Five bytes, a gap of three and the last byte at offset 8 make nine bytes in all.
        stream->Write("!", 1);
    }
    EXPECT_TRUE(notes->GetModified());
    data->Post();
    // The post ends the edit and clears the field's changed mark, and after it a write stream is
    // refused again.
    EXPECT_FALSE(notes->GetModified());
    EXPECT_THROW(data->CreateBlobStream(notes, bmWrite), EDatabaseError);
    // The length is given because the text contains zero bytes; without it the string would end
    // after "hello".
    EXPECT_EQ(notes->GetAsString(), std::string("hello\0\0\0!", 9));
    EXPECT_EQ(notes->GetBlobSize(), 9);

    std::unique_ptr<TStream, TObjectFree> reader(data->CreateBlobStream(notes, bmRead));
    char buffer[4] = {};
    EXPECT_EQ(reader->Read(buffer, 4), 4);
    EXPECT_EQ(std::string(buffer, 4), "hell");
    // Seeking past the end is allowed. A read from there returns 0 bytes instead of failing.
    reader->Seek(20, soFromBeginning);
    EXPECT_EQ(reader->Read(buffer, 4), 0);
    // Two back from the end of nine bytes is position 7; Seek returns the new position.
    EXPECT_EQ(reader->Seek(-2, soFromEnd), 7);

    // A seek before the start is refused and leaves the position where it was.
    struct RefusedSeek {
        std::int64_t offset;
        TSeekOrigin origin;
    };
    // Taken from position 2 in a value of nine bytes, the last two end one byte before the start:
    // 2 - 3 and 9 - 10 are both -1.
    const RefusedSeek refused[] = {
        {-20, soFromBeginning}, {-1, soFromBeginning}, {-3, soFromCurrent}, {-10, soFromEnd}};
    for (const RefusedSeek& seek : refused) {
        SCOPED_TRACE(std::to_string(seek.offset) + " from origin " + std::to_string(seek.origin));
        reader->Seek(2, soFromBeginning);
        EXPECT_THROW(reader->Seek(seek.offset, seek.origin), EStreamError);
        EXPECT_EQ(reader->GetPosition(), 2);
    }

    data->Edit();
    notes->SetAsString("rewritten");
    data->Cancel();
    EXPECT_EQ(notes->GetAsString().size(), 9u);
}

TEST(MemoryData, BlobStreamWritesInPiecesOverwriteInPlace) {
    auto data = OpenPeople({"Ann"});
    auto* notes = static_cast<TBlobField*>(data->FieldByName("Notes"));
    data->Edit();
    {
        std::unique_ptr<TStream, TObjectFree> stream(data->CreateBlobStream(notes, bmWrite));
        // Each write goes on where the last one stopped, so three pieces of two bytes end at
        // position 6.
        for (const char* piece : {"ab", "cd", "ef"})
            EXPECT_EQ(stream->Write(piece, 2), 2);
        EXPECT_EQ(stream->GetPosition(), 6);
        // Writing in the middle replaces bytes and inserts none: "abcdef" becomes "aXYdef", the
        // position moves from 1 to 3 and the size stays 6.
        stream->Seek(1, soFromBeginning);
        EXPECT_EQ(stream->Write("XY", 2), 2);
        EXPECT_EQ(stream->GetPosition(), 3);
        EXPECT_EQ(stream->GetSize(), 6);
    }
    data->Post();
    EXPECT_EQ(notes->GetAsString(), "aXYdef");
}

TEST(MemoryData, SortByFieldsWithNullsAndTies) {
    auto data = MakePeople();
    data->Open();
    struct Row {
        int id;
        const char* name;
        double rate;
        bool hasRate;
    };
    const Row rows[] = {
        {1, "b", 2, true}, {2, "a", 1, true}, {3, "c", 0, false}, {4, "B", 2, true}, {5, "d", 1, true}};
    for (const Row& row : rows) {
        data->Append();
        data->FieldByName("ID")->SetAsInteger(row.id);
        data->FieldByName("Name")->SetAsString(row.name);
        // Row 3 skips this, so its Rate is null; the 0 in the table is never stored.
        if (row.hasRate) data->FieldByName("Rate")->SetAsFloat(row.rate);
        data->Post();
    }
    auto ids = [&] {
        std::vector<int> result;
        data->First();
        while (!data->GetEof()) {
            result.push_back(data->FieldByName("ID")->GetAsInteger());
            data->Next();
        }
        return result;
    };
    struct Case {
        const char* fields;
        bool caseInsensitive;
        bool descending;
        std::vector<int> expected;
    };
    // Rate alone gives null for ID 3, then 1 for IDs 2 and 5, then 2 for IDs 1 and 4. Adding Name
    // puts b before B, which is not byte order. Ignoring case, b and B tie, so IDs 1 and 4 fall
    // back to the order they were created in.
    const Case cases[] = {
        // Null first ascending; ties keep their creation order.
        {"Rate", false, false, {3, 2, 5, 1, 4}},
        // Null last descending; ties in reverse creation order.
        {"Rate", false, true, {4, 1, 5, 2, 3}},
        {"Rate;Name", false, false, {3, 2, 5, 1, 4}},
        {"Name", true, false, {2, 1, 4, 3, 5}},
        {"ID", false, true, {5, 4, 3, 2, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fields);
        data->SortByFields(c.fields, c.caseInsensitive, c.descending);
        EXPECT_EQ(ids(), c.expected);
    }
    // The last case sorted by ID, which makes ID the index field until another sort is asked for.
    EXPECT_TRUE(data->FieldByName("ID")->GetIsIndexField());

    // Sorting keeps the current record current.
    data->Locate("ID", Variant(2), {});
    // The rows are reordered under the cursor. It has to follow the record with ID 2 and not stay
    // at the same row number.
    data->SortByFields("Name");
    EXPECT_EQ(data->FieldByName("ID")->GetAsInteger(), 2);
}

TEST(MemoryData, SortByMemoIsATypeMismatch) {
    auto data = OpenPeople({"Ann"});
    // A sort that works comes first, so that there is an index field for the failing one to clear.
    data->SortByFields("ID");
    EXPECT_TRUE(data->FieldByName("ID")->GetIsIndexField());
    try {
        data->SortByFields("Notes");
        FAIL() << "no error";
    } catch (const EDatabaseError& error) {
        // Only part of the message is compared; it must name the field.
        EXPECT_NE(std::string(error.GetMessage()).find("Type mismatch for field 'Notes'"), std::string::npos);
    }
    // The failed sort does not leave the earlier one in force: ID is no longer an index field.
    EXPECT_FALSE(data->FieldByName("ID")->GetIsIndexField());

    // A closed dataset has no rows to order, so sorting it by an attached field does nothing and
    // must not throw.
    auto closed = MakePeople();
    auto* name = new TStringField(closed.get());
    name->SetFieldName("Name");
    name->SetDataSet(closed.get());
    EXPECT_NO_THROW(closed->SortByFields("Name"));
}

TEST(MemoryData, DataLinkFollowsScrollsByDistance) {
    auto data = OpenPeople({"A", "B", "C", "D", "E", "F"});
    std::unique_ptr<TDataSource, TObjectFree> source(new TDataSource(nullptr));
    source->SetDataSet(data.get());
    TRecordingLink link;
    link.SetDataSource(source.get());
    EXPECT_TRUE(link.GetActive());

    // The window is one row high here, so it moves with the cursor. A jump of three rows is
    // reported once with the distance 3, not as three steps.
    data->MoveBy(3);
    ASSERT_EQ(link.scrolls.size(), 1u);
    EXPECT_EQ(link.scrolls.back(), 3);
    data->Prior();
    EXPECT_EQ(link.scrolls.back(), -1);

    // With a window of three rows, moving inside it scrolls by nothing.
    link.SetBufferCount(3);
    data->First();
    EXPECT_EQ(link.GetRecordCount(), 3);
    EXPECT_EQ(link.GetActiveRecord(), 0);
    data->Next();
    EXPECT_EQ(link.scrolls.back(), 0);
    EXPECT_EQ(link.GetActiveRecord(), 1);
    // From B, the second row in the window, the cursor goes to D. The window A, B, C only has to
    // move by one to show it, so the distance is 1 and D is the bottom row, index 2.
    data->MoveBy(2);
    EXPECT_EQ(link.scrolls.back(), 1);
    EXPECT_EQ(link.GetActiveRecord(), 2);

    data->Close();
    EXPECT_FALSE(link.GetActive());
    link.SetDataSource(nullptr);
}

TEST(MemoryData, InsertAndEditWithSeveralBuffers) {
    auto data = OpenPeople({"A", "B", "C", "D", "E"});
    std::unique_ptr<TDataSource, TObjectFree> source(new TDataSource(nullptr));
    source->SetDataSet(data.get());
    TRecordingLink link;
    link.SetDataSource(source.get());
    link.SetBufferCount(4);
    // The dataset takes its number of buffers from the link that asked for rows.
    EXPECT_EQ(data->GetBufferCount(), 4);

    data->MoveBy(2);
    data->Insert();
    // Inserting counts as editing for the link too.
    EXPECT_EQ(link.GetEditing(), true);
    data->FieldByName("Name")->SetAsString("X");
    // X goes in front of C, the row current after the move by two, and stays current although the
    // buffers around it had to shift.
    data->Post();
    EXPECT_EQ(data->FieldByName("Name")->GetAsString(), "X");
    EXPECT_EQ(Names(data.get()), (std::vector<std::string>{"A", "B", "X", "C", "D", "E"}));

    data->Last();
    data->Edit();
    data->FieldByName("Name")->SetAsString("Z");
    data->Post();
    // Leaving the edited last row and coming back shows that the posted value reached the store
    // and was not just left in a buffer.
    data->Prior();
    EXPECT_EQ(data->FieldByName("Name")->GetAsString(), "D");
    data->Next();
    EXPECT_EQ(data->FieldByName("Name")->GetAsString(), "Z");

    // Rows shown in the link's window read from their own buffers.
    for (int row = 0; row < link.GetRecordCount(); ++row) {
        // Points field reads at one row of the window without moving the dataset's cursor.
        link.SetActiveRecord(row);
        EXPECT_FALSE(data->FieldByName("Name")->GetAsString().empty());
    }
    link.SetDataSource(nullptr);
}

TEST(MemoryData, DisableControlsHoldsNotificationsUntilEnabled) {
    auto data = OpenPeople({"A", "B", "C"});
    std::unique_ptr<TDataSource, TObjectFree> source(new TDataSource(nullptr));
    source->SetDataSet(data.get());
    TRecordingLink link;
    link.SetDataSource(source.get());
    // Connecting the link may already have notified it, so the test counts from here.
    const int changes = link.dataSetChanges;

    data->DisableControls();
    EXPECT_TRUE(data->ControlsDisabled());
    data->Next();
    data->Last();
    EXPECT_TRUE(link.scrolls.empty());
    EXPECT_EQ(link.dataSetChanges, changes);
    // Enabling reports one general change in place of the two moves held back; their distances are
    // not delivered later.
    data->EnableControls();
    EXPECT_FALSE(data->ControlsDisabled());
    EXPECT_EQ(link.dataSetChanges, changes + 1);
    link.SetDataSource(nullptr);
}

TEST(MemoryData, WrongValueKindLeavesTheRecordUnchanged) {
    auto data = OpenPeople({"Ann"});
    data->FieldByName("Rate");
    data->Edit();
    // Sets a value in the same edit first, so that the checks below can tell a rejected assignment
    // from one that cleared the field.
    data->FieldByName("ID")->SetAsInteger(7);
    struct Case {
        const char* field;
        std::string text;
    };
    // Megabytes of text are named by their head: the message stays short.
    const std::string huge(2'000'000, '7');
    // Each text is wrong for its field's type: a word for a number, two commas in a float, an hour
    // of 25. The long ones are digits nearly to the end, so a parser may have to read far before
    // it can refuse them.
    const Case cases[] = {{"ID", "seven"},     {"Rate", "1,2,3"},  {"Born", "yesterday"},
                          {"Starts", "25:99"}, {"ID", huge + "x"}, {"Rate", huge + ",5"},
                          {"Starts", huge}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        try {
            data->FieldByName(c.field)->SetAsString(c.text);
            ADD_FAILURE() << "no error";
        } catch (const Exception& error) {
            // A bad text may raise either kind of error, depending on the field. The variants
            // below must raise the database one.
            EXPECT_TRUE(error.InheritsFrom(EConvertError::StaticClass()) ||
                        error.InheritsFrom(EDatabaseError::StaticClass()))
                << error.ClassName();
            EXPECT_LT(error.GetMessage().size(), 120u);
        }
    }
    EXPECT_THROW(data->FieldByName("ID")->SetAsVariant(Variant("x")), EDatabaseError);
    EXPECT_THROW(data->FieldByName("Born")->SetAsVariant(Variant("x")), EDatabaseError);
    // Three assignments to ID have failed by now and the 7 is still there. The edit is open as
    // well, since the post after this stores it.
    EXPECT_EQ(data->FieldByName("ID")->GetAsInteger(), 7);
    EXPECT_EQ(data->FieldByName("Name")->GetAsString(), "Ann");
    EXPECT_TRUE(data->FieldByName("Born")->IsNull());
    data->Post();
    EXPECT_EQ(data->FieldByName("ID")->GetAsInteger(), 7);
}

TEST(MemoryData, MissingRequiredValueKeepsTheEdit) {
    auto data = MakePeople();
    data->Open();
    // The flag is set on the field made by Open, so it is gone when the dataset closes and its
    // default fields are destroyed.
    data->FieldByName("Born")->SetRequired(true);
    data->Append();
    data->FieldByName("Name")->SetAsString("Ann");
    try {
        data->Post();
        FAIL() << "no error";
    } catch (const EDatabaseError& error) {
        EXPECT_STREQ(error.what(), "Field 'Born' must have a value");
    }
    // The refused post leaves the record in insert state with the name already typed, so the user
    // can fill in the missing date and post again.
    EXPECT_EQ(data->GetState(), dsInsert);
    EXPECT_EQ(data->FieldByName("Name")->GetAsString(), "Ann");
    data->FieldByName("Born")->SetAsDateTime(EncodeDate(2000, 1, 1));
    data->Post();
    EXPECT_EQ(data->GetRecordCount(), 1);
}

TEST(MemoryData, StandardErrorsOutsideTheirStates) {
    auto data = OpenPeople({"Ann"});
    try {
        // The dataset is only browsing, so the assignment is refused before the value is looked
        // at.
        data->FieldByName("Name")->SetAsString("x");
        FAIL() << "no error";
    } catch (const EDatabaseError& error) {
        EXPECT_STREQ(error.what(), "Dataset not in edit or insert mode");
    }
    try {
        data->FieldByName("Missing");
        FAIL() << "no error";
    } catch (const EDatabaseError& error) {
        EXPECT_STREQ(error.what(), "Field 'Missing' not found");
    }
    data->FieldByName("Name")->SetReadOnly(true);
    // The dataset is in edit state now, so the refusal that follows comes from the field's own
    // read-only flag.
    data->Edit();
    EXPECT_THROW(data->FieldByName("Name")->SetAsString("x"), EDatabaseError);
    data->Cancel();
    data->Close();
    try {
        data->First();
        FAIL() << "no error";
    } catch (const EDatabaseError& error) {
        EXPECT_STREQ(error.what(), "Cannot perform this operation on a closed dataset");
    }
}

TEST(MemoryData, ClearRecordsEmptiesAnOpenDataset) {
    auto data = OpenPeople({"Ann", "Bob"});
    std::unique_ptr<TDataSource, TObjectFree> source(new TDataSource(nullptr));
    source->SetDataSet(data.get());
    TRecordingLink link;
    link.SetDataSource(source.get());
    const int changes = link.dataSetChanges;
    // The records are cleared in the middle of an edit. The edit has to end with them, as its
    // record no longer exists.
    data->Edit();
    data->ClearRecords();
    EXPECT_EQ(data->GetState(), dsBrowse);
    EXPECT_TRUE(data->IsEmpty());
    EXPECT_GT(link.dataSetChanges, changes);
    link.SetDataSource(nullptr);
}

TEST(MemoryData, UnknownFieldTypeIsRefusedAtOpening) {
    DataSetPtr data(new TqmMemoryData(nullptr));
    // A field of a type the dataset cannot store: a data field with no stored form.
    class TCursorField : public TField {
        TL_CLASS(TCursorField, TField)
        explicit TCursorField(TComponent* owner) : TField(owner) { SetDataType(ftCursor); }
    };
    auto* field = new TCursorField(data.get());
    field->SetFieldName("Rows");
    field->SetDataSet(data.get());
    try {
        // The type is checked while opening, before the dataset counts as active, so a refusal
        // leaves it closed.
        data->Open();
        FAIL() << "no error";
    } catch (const EDatabaseError& error) {
        EXPECT_STREQ(error.what(), "Field 'Rows' is of an unknown type");
    }
    EXPECT_FALSE(data->GetActive());
}

TEST(MemoryData, FieldDataLinkShowsAndWritesOneField) {
    auto data = OpenPeople({"Ann", "Bob"});
    std::unique_ptr<TDataSource, TObjectFree> source(new TDataSource(nullptr));
    std::vector<TDataSetState> states;
    // Set before the dataset is attached, so the change from no dataset to browsing is the first
    // state logged.
    source->OnStateChange = [&](TObject* sender) {
        states.push_back(static_cast<TDataSource*>(sender)->GetState());
    };
    source->SetDataSet(data.get());
    TFieldDataLink link;
    std::vector<std::string> shown;
    std::string typed;
    int editingChanges = 0;
    link.OnDataChange = [&](TObject*) {
        // The test for null is needed because the link gets its source before its field name, and
        // loses its field again while the source is disabled.
        if (link.GetField()) shown.push_back(link.GetField()->GetAsString());
    };
    // Stands in for a control handing over its text: the link asks for it when the record is
    // posted, not at each keystroke.
    link.OnUpdateData = [&](TObject*) { link.GetField()->SetAsString(typed); };
    link.OnEditingChange = [&](TObject*) { ++editingChanges; };
    link.SetDataSource(source.get());
    link.SetFieldName("Name");
    ASSERT_NE(link.GetField(), nullptr);
    EXPECT_TRUE(link.GetCanModify());
    EXPECT_EQ(shown.back(), "Ann");

    data->Next();
    EXPECT_EQ(shown.back(), "Bob");

    // Typing into the control: the link starts the edit and writes the value when posting.
    EXPECT_TRUE(link.Edit());
    EXPECT_EQ(data->GetState(), dsEdit);
    EXPECT_EQ(editingChanges, 1);
    typed = "Bea";
    // Marks the control's text as changed. The post then has the link fetch it through
    // OnUpdateData; the value "Bea" is not in the field before that.
    link.Modified();
    data->Post();
    EXPECT_EQ(data->FieldByName("Name")->GetAsString(), "Bea");
    EXPECT_EQ(states, (std::vector<TDataSetState>{dsBrowse, dsEdit, dsBrowse}));

    // A disabled data source makes its links inactive.
    source->SetEnabled(false);
    EXPECT_FALSE(link.GetActive());
    // The link lets go of its field while the source is disabled and finds it again by name when
    // it is enabled.
    EXPECT_EQ(link.GetField(), nullptr);
    source->SetEnabled(true);
    EXPECT_NE(link.GetField(), nullptr);

    data->FieldByName("Name")->SetReadOnly(true);
    // The dataset can still be edited, but this one field can't, and the link answers for its
    // field.
    EXPECT_FALSE(link.GetCanModify());
    link.SetDataSource(nullptr);
}

TEST(MemoryData, FieldEventsAndTexts) {
    auto data = OpenPeople({"Ann"});
    TField* rate = data->FieldByName("Rate");
    TField* name = data->FieldByName("Name");
    std::vector<std::string> changes;
    name->OnChange = [&](TField* field) { changes.push_back(field->GetAsString()); };
    // Runs before the value is stored. Throwing here keeps the old value, and OnChange is not
    // called, so the log below holds only "Anne".
    name->OnValidate = [](TField* field) {
        // The value about to be written reads through the field.
        if (field->GetAsString() == "bad") throw EDatabaseError("Invalid name");
    };
    data->Edit();
    name->SetAsString("Anne");
    EXPECT_THROW(name->SetAsString("bad"), EDatabaseError);
    EXPECT_EQ(name->GetAsString(), "Anne");
    EXPECT_EQ(changes, (std::vector<std::string>{"Anne"}));

    rate->SetAsFloat(1234.5);
    static_cast<TFloatField*>(rate)->SetDisplayFormat("#,##0.00");
    EXPECT_EQ(rate->GetDisplayText(), "1,234.50");
    // Without an edit format the edit text uses the display format too.
    EXPECT_EQ(rate->GetText(), "1,234.50");
    // With its own edit format the text for editing loses the thousands separator, while the
    // display text would keep it.
    static_cast<TFloatField*>(rate)->SetEditFormat("0.0");
    EXPECT_EQ(rate->GetText(), "1234.5");
    EXPECT_TRUE(rate->IsValidChar('7'));
    EXPECT_FALSE(rate->IsValidChar('x'));

    name->OnGetText = [](TField* field, std::string& text, bool displayText) {
        // One handler serves both texts; the flag tells whether the text is for display or for
        // editing.
        text = displayText ? "<" + field->GetAsString() + ">" : field->GetAsString();
    };
    // SetText goes through this handler and SetAsString does not. That is why the handler can call
    // SetAsString without calling itself again, and why just one "!" is added.
    name->OnSetText = [](TField* field, const std::string& text) { field->SetAsString(text + "!"); };
    EXPECT_EQ(name->GetDisplayText(), "<Anne>");
    name->SetText("Ann");
    EXPECT_EQ(name->GetAsString(), "Ann!");
    data->Post();

    // A memo shows a placeholder instead of its contents, here even though nothing was stored in
    // it. A null date shows as empty text.
    EXPECT_EQ(data->FieldByName("Notes")->GetDisplayText(), "(Memo)");
    EXPECT_EQ(data->FieldByName("Born")->GetDisplayText(), "");
}

TEST(MemoryData, StoredLayoutOpensAfterLoading) {
    DataSetPtr data = MakePeople();
    // While loading, setting Active is only noted. The dataset opens in EndLoading, when the other
    // stored properties are in place, whatever order they came in.
    data->BeginLoading();
    SetPropText(data.get(), "Capacity", "100");
    SetPropText(data.get(), "Active", "True");
    EXPECT_FALSE(data->GetActive());
    data->EndLoading();
    EXPECT_TRUE(data->GetActive());
    // The list behind it may reserve more than it was asked for, so the capacity is checked as a
    // minimum and its text against the actual value.
    EXPECT_GE(data->GetCapacity(), 100);
    EXPECT_EQ(GetPropText(data.get(), "Filtered"), "False");
    EXPECT_EQ(GetPropText(data.get(), "Capacity"), std::to_string(data->GetCapacity()));
}

TEST(MemoryData, LinksForgetWhatIsFreed) {
    auto data = OpenPeople({"Ann"});
    auto* source = new TDataSource(nullptr);
    source->SetDataSet(data.get());
    TRecordingLink link;
    link.SetDataSource(source);
    EXPECT_TRUE(link.GetActive());

    // A data source cannot be its own dataset's master.
    EXPECT_FALSE(data->IsLinkedTo(nullptr));

    // The link did not own the source but must be told of its end, or it would keep a pointer to a
    // destroyed object.
    source->Free();
    EXPECT_EQ(link.GetDataSource(), nullptr);
    EXPECT_FALSE(link.GetActive());

    std::unique_ptr<TDataSource, TObjectFree> other(new TDataSource(nullptr));
    other->SetDataSet(data.get());
    link.SetDataSource(other.get());
    // The other order: the dataset goes first. The source stays alive with no dataset and reports
    // itself inactive, and its link follows.
    data.reset();
    EXPECT_EQ(other->GetDataSet(), nullptr);
    EXPECT_EQ(other->GetState(), dsInactive);
    EXPECT_FALSE(link.GetActive());
    link.SetDataSource(nullptr);
}

TEST(MemoryData, FreedFieldLeavesTheDataset) {
    DataSetPtr data(new TqmMemoryData(nullptr));
    // The fields are owned by this component and attached to the dataset, as on a form, so two
    // objects have to hear of it when a field is freed.
    std::unique_ptr<TComponent, TObjectFree> form(new TComponent(nullptr));
    auto* id = new TIntegerField(form.get());
    id->SetFieldName("ID");
    id->SetDataSet(data.get());
    auto* name = new TStringField(form.get());
    name->SetFieldName("Name");
    name->SetDataSet(data.get());
    EXPECT_EQ(data->GetFieldCount(), 2);
    EXPECT_EQ(name->GetIndex(), 1);
    // Moving Name to index 0 pushes ID to index 1; the order of the fields can be changed freely
    // while the dataset is closed.
    name->SetIndex(0);
    EXPECT_EQ(data->GetFields()->GetFields(0), name);

    data->Open();
    // The open dataset has a record layout with ID in it, so it must close before the field can
    // leave.
    id->Free();
    EXPECT_FALSE(data->GetActive());
    EXPECT_EQ(data->GetFieldCount(), 1);
    EXPECT_EQ(data->FindField("ID"), nullptr);
    data->Open();
    // Name is the only field left, so the first value now goes to it.
    data->AppendRecord({Variant("Ann")});
    EXPECT_EQ(data->FieldByName("Name")->GetAsString(), "Ann");

    // The dataset frees its persistent fields with it; their owner is told.
    data.reset();
    EXPECT_EQ(form->GetComponentCount(), 0);
}

TEST(MemoryData, FreedDefaultFieldClosesTheDatasetOnce) {
    auto data = OpenPeople({"Ann", "Bob"});
    std::unique_ptr<TDataSource, TObjectFree> source(new TDataSource(nullptr));
    source->SetDataSet(data.get());
    TRecordingLink link;
    link.SetDataSource(source.get());
    // Default fields are those made by Open from the definitions. They are the dataset's to
    // destroy when it closes, unlike the attached fields of the test before.
    ASSERT_TRUE(data->GetDefaultFields());

    // The close destroys every default field, the one being freed among them, once.
    data->FieldByName("Name")->Free();
    EXPECT_FALSE(data->GetActive());
    EXPECT_FALSE(link.GetActive());
    EXPECT_EQ(data->GetFieldCount(), 0);

    // The field definitions stay: the next open makes every field again, the freed one too.
    data->Open();
    // These are the six definitions of MakePeople; freeing a field did not remove its definition.
    EXPECT_EQ(data->GetFieldCount(), 6);
    AddPerson(data.get(), 3, "Cid");
    EXPECT_EQ(Names(data.get()), std::vector<std::string>{"Cid"});
    EXPECT_TRUE(link.GetActive());

    // With the controls disabled the links hear of the close when they are enabled.
    data->DisableControls();
    data->FieldByName("ID")->Free();
    EXPECT_FALSE(data->GetActive());
    EXPECT_EQ(data->GetFieldCount(), 0);
    // The dataset is closed already, but the link still reports active, as the news waits for
    // EnableControls. Code that runs in between should ask the dataset and not the link.
    EXPECT_TRUE(link.GetActive());
    data->EnableControls();
    EXPECT_FALSE(link.GetActive());
    link.SetDataSource(nullptr);
}

TEST(MemoryData, PostErrorHandlerRetriesOrAborts) {
    auto data = MakePeople();
    data->Open();
    data->FieldByName("Born")->SetRequired(true);
    int calls = 0;
    // The handler repairs the record and asks for another try. The second attempt finds Born
    // filled, so the handler is called once and Post returns normally.
    data->OnPostError = [&](TDataSet* dataSet, EDatabaseError*, TDataAction& action) {
        ++calls;
        dataSet->FieldByName("Born")->SetAsDateTime(EncodeDate(1999, 12, 31));
        action = daRetry;
    };
    data->Append();
    data->Post();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(data->GetState(), dsBrowse);
    EXPECT_EQ(data->GetRecordCount(), 1);

    data->OnPostError = [](TDataSet*, EDatabaseError*, TDataAction& action) { action = daAbort; };
    data->Append();
    // Aborting raises EAbort in place of the original error and leaves the insert open. The new
    // row is not counted, and Cancel discards it.
    EXPECT_THROW(data->Post(), EAbort);
    EXPECT_EQ(data->GetState(), dsInsert);
    data->Cancel();
    EXPECT_EQ(data->GetRecordCount(), 1);
}
