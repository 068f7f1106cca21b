// The column kinds over the query dataset on an engine file through unixODBC: a lookup, a
// date-time and a memo edited in their cells of a cached query, written by its update statement
// and read back from the file.
#include "dbtreelist/qmGrClms.h"
#include "odbc/ODBCComponents.h"
#include "platform/db/Fields.h"
#include "platform/forms/Forms.h"
#include "platform/forms/Input.h"
#include "platform/forms/WinApi.h"
#include "platform/rtl/Locale.h"
#include "resources/Resources.h"
#include "tests/odbc/OdbcFixture.h"
#include "treelist/qmGrDate.h"

namespace {

// Two queries share one connection: teams feeds the lookup field of staff, and the grid shows
// staff through source. The queries are created with root as owner, while source and grid are
// created with the form, so the two groups end at different moments in TearDown.
class ColumnKindsOdbcTest : public odbc_test::DatabaseTest {
protected:
    static void SetUpTestSuite() { RegisterResources(); }
    void SetUp() override {
        DatabaseTest::SetUp();
        Run("CREATE TABLE Team (ID integer PRIMARY KEY, NAME varchar(20))");
        Run("INSERT INTO Team VALUES (1, 'Blue')");
        Run("INSERT INTO Team VALUES (2, 'Red')");
        Run("INSERT INTO Team VALUES (3, 'Green')");
        Run("CREATE TABLE Staff (ID integer PRIMARY KEY, TEAMID integer, START timestamp, NOTE long "
            "varchar)");
        Run("INSERT INTO Staff VALUES (1, 1, '2026-03-02 10:15:30.250', 'one\ntwo')");
        form = new TForm(nullptr);
        form->SetBounds(0, 0, 600, 300);
        teams = new TOdQuery(root.get());
        teams->SethDbc(connection);
        teams->GetSQL()->SetText("SELECT ID, NAME FROM Team ORDER BY ID");
        teams->Open();
        staff = new TOdQuery(root.get());
        staff->SethDbc(connection);
        staff->SetCached(true);
        staff->SetEditable(true);
        staff->GethStmt()->SetCursorType(3);
        staff->GetSQL()->SetText("SELECT ID, TEAMID, START, NOTE FROM Staff");
        // The fields are created by hand from definitions read before the query is opened, because
        // the lookup field below has to join the same set while staff is still closed.
        TFieldDefs* defs = staff->GetFieldDefs();
        defs->SetUpdated(false);
        defs->Update();
        for (int i = 0; i < defs->GetCount(); ++i)
            defs->GetItems(i)->CreateField(staff, staff);
        // TEAM is no column of the SELECT. Its value is the NAME of the teams row whose ID equals
        // this row's TEAMID, so the stored row with TEAMID 1 reads "Blue".
        TField* team = FieldClassFactory(ftString)(staff);
        team->SetSize(20);
        team->SetFieldName("TEAM");
        team->SetFieldKind(fkLookup);
        team->SetLookupDataSet(teams);
        team->SetKeyFields("TEAMID");
        team->SetLookupKeyFields("ID");
        team->SetLookupResultField("NAME");
        team->SetDataSet(staff);
        auto* update = new TOdUpdateSQL(root.get());
        // TEAM is left out because an edited lookup writes TEAMID. OLD_ID stands for the ID as it
        // was read, so the row is found by its former key.
        update->GetModifySQL()->SetText(
            "UPDATE Staff SET TEAMID = :TEAMID, START = :START, NOTE = :NOTE WHERE ID = :OLD_ID");
        staff->SetUpdateObject(update);
        staff->Open();
        source = new TDataSource(form);
        source->SetDataSet(staff);
        grid = new TqmDBGrid(form);
        grid->SetName("Grid1");
        grid->SetParent(form);
        grid->SetAlign(alClient);
        grid->SetKeyField("ID");
        grid->SetDataSource(source);
        form->Show();
        Input::ProcessMessages();
    }
    void TearDown() override {
        // The form goes first: its data source and grid still point at staff, which must exist
        // until they have let go of it.
        form->Free();
        Input::ProcessMessages();
        DatabaseTest::TearDown();
    }
    template <class TColumn> TqmInplaceEdit* Open(const char* field) {
        // Each call adds another column, so a test can open several kinds in turn over the same
        // record.
        auto* column = grid->CreateColumnEx(TComponentClass::Of<TColumn>(), form);
        column->SetFieldName(field);
        Input::ProcessMessages();
        grid->SetFocusedColumn(grid->GetHeaderVisibleIndex(column->GetIndex()));
        grid->ShowEditor();
        Input::ProcessMessages();
        return grid->GetInplaceEditor();
    }

    TFormatSettingsScope formats{DefaultFormatSettings()};
    Input::TTestClock clock;
    TForm* form = nullptr;
    TOdQuery* teams = nullptr;
    TOdQuery* staff = nullptr;
    TDataSource* source = nullptr;
    TqmDBGrid* grid = nullptr;
};

} // namespace

// The three edits gather in one edited record. Closing an editor only fills its field, Post puts
// the record in the query's cache, and ApplyAllUpdates runs the update statement, after which a
// separate query reads the table.
TEST_F(ColumnKindsOdbcTest, EditedCellsReachTheFile) {
    // The lookup: "r" finds Red and writes its key.
    ASSERT_TRUE(Open<TqmDBGridLookupColumn>("TEAM"));
    Input::Type("r");
    grid->HideEditor();
    EXPECT_EQ(staff->FieldByName("TEAMID")->GetAsInteger(), 2);
    // The date: a day picked in the calendar keeps the time to the millisecond.
    ASSERT_TRUE(Open<TqmDBGridDateColumn>("START"));
    // The calendar opens on 2 March, Right moves to 3 March and Enter takes that day.
    Input::Key(VK_F4);
    Input::Key(VK_RIGHT);
    Input::Key(VK_RETURN);
    grid->HideEditor();
    // The memo: edited in the blob popup, written back with the field's own line break.
    auto* blob = dynamic_cast<TqmInplaceBlobEdit*>(Open<TqmDBGridBlobColumn>("NOTE"));
    ASSERT_TRUE(blob);
    Input::Key(VK_F4);
    ASSERT_TRUE(blob->GetPopup());
    // The caret has to go behind the last line, so that the mark follows "two" and not "one".
    Input::Key(VK_END, {ssCtrl});
    Input::Type("!");
    Input::Key(VK_RETURN, {ssCtrl});
    grid->HideEditor();
    staff->Post();
    staff->ApplyAllUpdates();
    // The 250 milliseconds come back as a fraction of nine digits, .250000000.
    EXPECT_EQ(Query("SELECT TEAMID, START, NOTE FROM Staff"),
              (std::vector<std::vector<std::string>>{{"2", "2026-03-03 10:15:30.250000000", "one\ntwo!"}}));
}
