// The editing rules of the data-aware base on the grid: when a cell may change (and that a
// refusal leaves the dataset browsing), strict dates, the editor's length limit, Escape, naming
// new columns, a pending edit posted before a regroup, and deleting a selection that partly fails.
#include "DBGridFixture.h"
#include "platform/classes/Filer.h"
#include "platform/rtl/Streams.h"
#include "platform/stdctrls/Dialogs.h"
#include "platform/stdctrls/StdCtrls.h"

namespace {

const std::vector<StaffRow> rows = {
    {1, "Ann", "Blue", 8, 10.50}, {2, "Bob", "Red", 6, 12.00}, {3, "Cid", "Red", 4, 9.25}};

} // namespace

TEST_F(DBGridTest, CanEditModifyRefusesBeforeEditing) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        bool allowed;
    };
    const Case cases[] = {
        {"editable cell", [] {}, true},
        {"read-only column", [this] { Column("Name")->SetReadOnly(true); }, false},
        {"read-only field", [this] { data->FieldByName("Name")->SetReadOnly(true); }, false},
        {"empty dataset, no inserting",
         [this] {
             data->ClearRecords();
             grid->SetOptions(grid->GetOptions() - egoCanInsert);
         },
         false},
        {"unbound column", [this] { Column("Name")->SetFieldName("Missing"); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        Fill(rows);
        Connect();
        c.arrange();
        grid->SetFocusedColumn(grid->GetHeaderVisibleIndex(grid->ColumnByName("Grid1Column2")->GetIndex()));
        EXPECT_EQ(grid->CanEditModify(), c.allowed);
        EXPECT_EQ(data->GetState(), c.allowed ? dsEdit : dsBrowse);
    }
}

// The columns follow the grid: an empty dataset that takes no new records leaves nothing to edit,
// whatever a column says for itself, in every mode.
TEST_F(DBGridTest, AnEmptyDataSetWithoutInsertingMakesTheColumnsReadOnly) {
    struct Case {
        const char* name;
        bool filled, canInsert, connected, loadAll;
        bool readOnly;
    };
    const Case cases[] = {
        {"empty, no inserting, no data source", false, false, false, false, false},
        {"empty, inserting", false, true, true, false, false},
        {"filled, no inserting", true, false, true, false, false},
        {"empty, no inserting, load-all mode", false, false, true, true, true},
        {"empty, no inserting", false, false, true, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        if (c.filled) Fill(rows);
        TqmDBGridOptions options = grid->GetOptions();
        if (!c.canInsert) options -= egoCanInsert;
        if (c.loadAll) options += egoLoadAllRecords;
        grid->SetOptions(options);
        if (c.connected) Connect();
        Column("Hours")->SetReadOnly(false);
        EXPECT_EQ(grid->GetReadOnly(), c.readOnly);
        EXPECT_EQ(Column("Name")->GetReadOnly(), c.readOnly);
        EXPECT_EQ(Column("Hours")->GetReadOnly(), c.readOnly);
    }
    // A record arriving from elsewhere (the last case's grid) makes the cells editable again.
    data->Append();
    data->FieldByName("ID")->SetAsInteger(9);
    data->Post();
    EXPECT_FALSE(Column("Name")->GetReadOnly());
}

// A layout keeps a column's own ReadOnly, whatever the field and the grid say, and leaves out a
// value that only repeats the field's.
TEST_F(DBGridTest, AStoredLayoutKeepsTheColumnsOwnReadOnly) {
    struct Case {
        bool gridReadOnly, fieldReadOnly;
        int own; // -1: not assigned
    };
    std::vector<Case> cases;
    for (const bool gridReadOnly : {false, true})
        for (const bool fieldReadOnly : {false, true})
            for (const int own : {-1, 0, 1})
                cases.push_back({gridReadOnly, fieldReadOnly, own});
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.gridReadOnly ? "read-only grid" : "grid") +
                     (c.fieldReadOnly ? ", read-only field" : ", field") + ", own " + std::to_string(c.own));
        TearDown();
        SetUp();
        grid->SetOptions(grid->GetOptions() - egoCanInsert);
        if (!c.gridReadOnly) Fill(rows);
        Connect();
        data->FieldByName("Name")->SetReadOnly(c.fieldReadOnly);
        if (c.own >= 0) Column("Name")->SetReadOnly(c.own == 1);
        ASSERT_EQ(grid->GetReadOnly(), c.gridReadOnly);
        TMemoryStream stream;
        TWriter writer(&stream);
        writer.WriteProperties(Column("Name"));

        // Read back into a fresh column of the same field, on a grid that allows changes.
        Column("Name")->Free();
        grid->SetOptions(grid->GetOptions() + egoCanInsert);
        stream.SetPosition(0);
        TqmDBTreeListColumn* copy = grid->CreateColumnEx(TComponentClass::Of<TqmDBGridColumn>(), form);
        copy->SetFieldName("Name");
        TReader reader(&stream);
        reader.ReadProperties(copy);
        const bool stored = c.own >= 0 && (c.own == 1) != c.fieldReadOnly;
        EXPECT_EQ(copy->GetAssigned().Contains(caReadOnly), stored);
        EXPECT_EQ(copy->GetReadOnly(), c.own >= 0 ? c.own == 1 : c.fieldReadOnly);
    }
}

TEST_F(DBGridTest, DatesAreReadStrictlyAndTextsByTheFieldSize) {
    Fill(rows);
    Connect();
    TqmDBTreeListColumn* start = Column("Start");
    data->Edit();
    start->SetFieldText(data->FieldByName("Start"), DateToStr(EncodeDate(2024, 2, 29)));
    EXPECT_EQ(data->FieldByName("Start")->GetAsDateTime(), EncodeDate(2024, 2, 29));
    // Invalid in either day and month order: never today's date.
    for (const char* typo : {"31.02.2024", "31.31.2024", "tomorrow"}) {
        SCOPED_TRACE(typo);
        EXPECT_THROW(start->SetFieldText(data->FieldByName("Start"), typo), EConvertError);
        EXPECT_EQ(data->FieldByName("Start")->GetAsDateTime(), EncodeDate(2024, 2, 29));
    }
    start->SetFieldText(data->FieldByName("Start"), "");
    EXPECT_TRUE(data->FieldByName("Start")->IsNull());
    data->Cancel();

    grid->SetFocusedColumn(grid->GetHeaderVisibleIndex(Column("Name")->GetIndex()));
    EXPECT_EQ(grid->GetEditMaxLength(), 20);
    grid->SetFocusedColumn(grid->GetHeaderVisibleIndex(Column("Hours")->GetIndex()));
    EXPECT_EQ(grid->GetEditMaxLength(), 0);
}

TEST_F(DBGridTest, EscapeCancelsOrRereads) {
    Fill(rows);
    Connect();
    data->Edit();
    data->FieldByName("Name")->SetAsString("Typed");
    grid->GetDataLink()->Reset();
    EXPECT_EQ(data->GetState(), dsBrowse);
    EXPECT_EQ(Current(), "Ann");
}

TEST_F(DBGridTest, NewColumnsAreNamedAfterTheGrid) {
    // Six columns exist: the next is Grid1Column7, or Grid1Column8 when that name is taken.
    auto* taken = new TComponent(form);
    taken->SetName("Grid1Column7");
    TqmDBTreeListColumn* column = grid->CreateColumnEx(TComponentClass::Of<TqmDBGridColumn>(), form);
    EXPECT_EQ(column->GetName(), "Grid1Column8");
    grid->SetName("Staff");
    EXPECT_EQ(column->GetName(), "StaffColumn8");
    EXPECT_EQ(grid->ColumnByName("staffcolumn1"), Column("ID"));
}

TEST_F(DBGridTest, GroupingMidEditPostsTheTypedValue) {
    Fill(rows);
    Connect();
    data->Edit();
    data->FieldByName("Name")->SetAsString("Anna");
    grid->AddGroupColumn(Column("Team"));
    EXPECT_EQ(data->GetState(), dsBrowse);
    ASSERT_TRUE(data->Locate("ID", 1, {}));
    EXPECT_EQ(Current(), "Anna");
    // A refused post propagates and leaves the grouping and the typed value as they were.
    data->BeforePost = [](TDataSet*) { throw EDatabaseError("Refused"); };
    data->Edit();
    data->FieldByName("Name")->SetAsString("Annie");
    EXPECT_THROW(grid->AddGroupColumn(Column("Hours")), EDatabaseError);
    EXPECT_EQ(grid->GetGroupColumnCount(), 1);
    EXPECT_EQ(data->GetState(), dsEdit);
    EXPECT_EQ(Current(), "Annie");
    data->BeforePost = nullptr;
    data->Cancel();
}

// A value typed into a cell reaches its field when the focus leaves the grid with the editor open, for a
// record being edited as for a new one, which is then not cancelled as untouched.
TEST_F(DBGridTest, LeavingTheGridWritesTheTypedValue) {
    Fill(rows);
    Connect();
    auto* edit = new TEdit(form);
    edit->SetParent(form);
    edit->SetAlign(alTop);
    for (const bool inserting : {false, true}) {
        SCOPED_TRACE(inserting ? "new record" : "record edited");
        grid->SetFocus();
        grid->SetFocusedColumn(grid->GetHeaderVisibleIndex(Column("Name")->GetIndex()));
        if (inserting) Input::Key(VK_INSERT);
        grid->ShowEditor();
        ASSERT_NE(grid->GetInplaceEditor(), nullptr);
        Input::Type("Dee");
        edit->SetFocus();
        Input::ProcessMessages();
        EXPECT_EQ(data->GetState(), inserting ? dsInsert : dsEdit);
        EXPECT_EQ(Current(), "Dee");
        data->Post();
    }
}

TEST_F(DBGridTest, ExtendedSelectionDeletesWhatItCanAndKeepsTheRest) {
    Fill(rows);
    grid->SetOptions(grid->GetOptions() + egoMultiSelect + egoExtMultiSelect + egoLoadAllRecords);
    grid->SetUseBookmarks(false);
    Connect();
    grid->SetFocus();
    for (int i = 0; i < 3; ++i)
        grid->SetNodeSelected(grid->GetItem(i), true);
    ASSERT_EQ(grid->GetSelectedCount(), 3);
    data->BeforeDelete = [](TDataSet* dataSet) {
        if (dataSet->FieldByName("Name")->GetAsString() == "Bob") throw EDatabaseError("Bob stays");
    };
    EXPECT_THROW(grid->DeleteSelection(), EDatabaseError);
    data->BeforeDelete = nullptr;
    EXPECT_EQ(data->GetRecordCount(), 1);
    EXPECT_EQ(Current(), "Bob");
    EXPECT_EQ(grid->GetSelectedCount(), 1);
}
