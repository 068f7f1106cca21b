// Table import and export on real files: the statement texts, the table list and its order, a whole file
// exported and imported into a new one, and tables that fail.
#include "app/data/TableTransfer.h"

#include "controls/MemoryData.h"
#include "odbc/ODBCCore.h"
#include "platform/db/Fields.h"
#include "tests/app/AppFixture.h"

namespace app_test {
namespace {

namespace fs = std::filesystem;

// Name, Order and Selected of every row, in list order.
std::vector<std::string> ListRows(TTableTransfer& transfer) {
    // An entry is the table name, a space and the Order text, so a row without an Order keeps its
    // trailing space: "Registry ".
    std::vector<std::string> rows;
    for (transfer.mmd->First(); !transfer.mmd->GetEof(); transfer.mmd->Next())
        rows.push_back(transfer.mmd->FieldByName("TableName")->GetAsString() + " " +
                       transfer.mmd->FieldByName("Order")->GetAsString());
    // The walk leaves the dataset at its end; going back to the first row gives the caller a
    // current row again.
    transfer.mmd->First();
    return rows;
}

// Reads a field by moving the list's own cursor to the table's row and leaving it there, so a call
// inside a First/Next walk would upset that walk. EXPECT_TRUE does not stop the function: if the
// table is not listed, the test is marked failed and the value still comes from the row that is
// current.
std::string RowField(TTableTransfer& transfer, const std::string& table, const std::string& field) {
    EXPECT_TRUE(transfer.mmd->Locate("TableName", Variant(table), {}));
    return transfer.mmd->FieldByName(field)->GetAsString();
}

// Every row of every application table but SysVar, ordered, as text.
Rows Everything(THdbc* connection) {
    Rows rows;
    for (const char* table :
         {"Asset", "BusinessUnitType", "BusinessUnit", "Person", "ResourceAllocationStatus",
          "ResourceAllocationType", "ResourceType", "RosterType", "RosterStatus", "RosterResource",
          "ResourceConstraintType", "ResourceConstraint", "Roster", "StandInReasonType", "RosterSlot",
          "TableId", "Registry"}) {
        // The table's name goes in as a row of its own, so an empty table still shows in the
        // result and rows cannot pass from one table to its neighbour unnoticed. Ordering by the
        // first two columns keeps the comparison free of the order in which the rows were stored.
        rows.push_back({table});
        for (auto& row : Query(connection, std::string("SELECT * FROM ") + table + " ORDER BY 1, 2"))
            rows.push_back(row);
    }
    return rows;
}

// Gives each test a transfer with default options but no connection. Its folder is a subfolder
// that the tests do not create themselves: the export has to make it, and its absence shows that
// nothing was written.
class TableTransferTest : public MainTest {
protected:
    TableTransferTest() : transfer(new TTableTransfer(nullptr)) {
        transfer->Options.Folder = (folder.Path() / "files").string();
    }
    std::unique_ptr<TTableTransfer, TObjectFree> transfer;
};

// No connection is set here, as TransferStatement only builds text. Import differs from export in
// its verb, in FROM for TO and in having no ORDER clause.
TEST_F(TableTransferTest, StatementsFollowTheOptions) {
    const std::string folderText = transfer->Options.Folder;
    EXPECT_EQ(transfer->TransferStatement(tdExport, "Asset", transfer->TableFile("Asset.txt")),
              "UNLOAD TABLE Asset\r\nTO '" + folderText +
                  "/Asset.txt'\r\nFORMAT ASCII\r\nDELIMITED BY '\\x09'\r\nQUOTES ON\r\nESCAPES ON\r\nORDER "
                  "ON\r\nESCAPE CHARACTER '\\'\r\n");
    EXPECT_EQ(transfer->TransferStatement(tdImport, "Asset", "/data/Asset.txt"),
              "LOAD TABLE Asset\r\nFROM '/data/Asset.txt'\r\nFORMAT ASCII\r\nDELIMITED BY '\\x09'\r\nQUOTES "
              "ON\r\nESCAPES ON\r\nESCAPE CHARACTER '\\'\r\n");
    // Pasted values cannot end the literal or turn into the engine's escapes.
    transfer->Options = {";", "'", "/it's\\x41", false, false, false, true};
    // TableFile puts the folder before a relative name and leaves an absolute path alone. It
    // escapes nothing; that is left to the statement, so the same path can also be used on the
    // file system.
    EXPECT_EQ(transfer->TableFile("a\\nb.txt"), "/it's\\x41/a\\nb.txt");
    EXPECT_EQ(transfer->TableFile("/elsewhere/Asset.txt"), "/elsewhere/Asset.txt");
    // In the path a quote and a backslash are both doubled: /it's\x41/a\nb.txt becomes
    // /it''s\\x41/a\\nb.txt. The escape character has its quote doubled, giving '''', but a
    // backslash there stays single, as the default statement above shows.
    EXPECT_EQ(
        transfer->TransferStatement(tdExport, "Asset", transfer->TableFile("a\\nb.txt")),
        "UNLOAD TABLE Asset\r\nTO '/it''s\\\\x41/a\\\\nb.txt'\r\nFORMAT ASCII\r\nDELIMITED BY ';'\r\nQUOTES "
        "OFF\r\nESCAPES OFF\r\nORDER OFF\r\nESCAPE CHARACTER ''''\r\n");
}

// A folder typed into the delimiter box is refused before any table is written; one character is taken
// whatever its UTF-8 length.
TEST_F(TableTransferTest, ADelimiterOfMoreThanOneCharacterIsRefusedBeforeAnythingIsWritten) {
    const fs::path source = File("source.db");
    MakeDatabase(source, "1.3");
    Open(source);
    transfer->SetConnection(dm->Hdbc);
    // An empty refusal means that the delimiter is accepted.
    struct Case {
        const char* delimiter;
        const char* refusal;
    };
    // The word Tab is the one longer text allowed. The last delimiter is two bytes but one UTF-8
    // character, so a check on the byte count would wrongly refuse it, while ";;" is two bytes and
    // two characters.
    const Case cases[] = {
        {"/home/planner/tables",
         "The Delimiter must be Tab or a single character, not '/home/planner/tables'."},
        {";;", "The Delimiter must be Tab or a single character, not ';;'."},
        {"", "You must specify a Delimiter"},
        {"Tab", ""},
        {"|", ""},
        {"\xc2\xa7", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.delimiter);
        transfer->Options.Delimiter = c.delimiter;
        // Stays empty when CheckOptions does not throw, which is what the accepted cases expect.
        std::string refusal;
        try {
            transfer->CheckOptions();
        } catch (const Exception& error) {
            refusal = error.GetMessage();
        }
        EXPECT_EQ(refusal, c.refusal);
        // Accepted delimiters stop here. Exporting with one would create the folder, and a refused
        // case placed after it could no longer show that the folder is absent.
        if (!*c.refusal) continue;
        EXPECT_THROW(transfer->RunTransfer(tdExport), Exception);
        EXPECT_FALSE(fs::exists(transfer->Options.Folder));
        EXPECT_EQ(RowField(*transfer, "Asset", "Status"), "");
    }
}

TEST_F(TableTransferTest, TablesAreListedReferencedFirstWithoutGaps) {
    struct Case {
        const char* version;
        std::vector<std::string> rows;
    };
    // Registry has no Order and is listed before the numbered tables. The 1.1 list lacks Registry
    // and the two constraint tables, and the numbers close up behind them: Roster is 13 in the
    // first list and 11 in the second, and TableId moves from 17 to 15.
    const Case cases[] = {
        {"1.3",
         {"Registry ", "Asset 1", "BusinessUnitType 2", "BusinessUnit 3", "Person 4",
          "ResourceAllocationStatus 5", "ResourceAllocationType 6", "ResourceType 7", "RosterType 8",
          "RosterStatus 9", "RosterResource 10", "ResourceConstraintType 11", "ResourceConstraint 12",
          "Roster 13", "StandInReasonType 14", "RosterSlot 15", "SysVar 16", "TableId 17"}},
        {"1.1",
         {"Asset 1", "BusinessUnitType 2", "BusinessUnit 3", "Person 4", "ResourceAllocationStatus 5",
          "ResourceAllocationType 6", "ResourceType 7", "RosterType 8", "RosterStatus 9", "RosterResource 10",
          "Roster 11", "StandInReasonType 12", "RosterSlot 13", "SysVar 14", "TableId 15"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        const fs::path file = File(std::string(c.version) + ".db");
        MakeDatabase(file, c.version);
        // Straight to the file: opening it with the data module would upgrade it.
        std::unique_ptr<TComponent, TObjectFree> owner(new TComponent(nullptr));
        // Declared after owner and so destroyed before it, while the owner passed to Connect still
        // exists.
        std::unique_ptr<TTableTransfer, TObjectFree> list(new TTableTransfer(nullptr));
        list->SetConnection(Connect(owner.get(), file));
        EXPECT_EQ(ListRows(*list), c.rows);
        EXPECT_EQ(RowField(*list, "Asset", "FileName"), "Asset.txt");
        EXPECT_EQ(RowField(*list, "Asset", "Selected"), "True");
    }
}

TEST_F(TableTransferTest, AWholeFileExportedLoadsIntoANewFile) {
    const fs::path source = File("source.db"), target = File("target.db");
    MakeDatabase(source, "1.3");
    Populate(source, "1.3");
    // These values hold what a delimited file can garble: the tab is also the default delimiter, a
    // line break could end the row early, and a backslash before x41 must not come back as the
    // letter A.
    RunSql(source,
           "UPDATE BusinessUnit SET Description = 'Tab\there, CR LF\r\nnext, back\\\\slash \\\\x41, "
           "quote '' and \"double\", Zürich ✓; semicolon' WHERE idBusinessUnit = 1;\r\n"
           "UPDATE RosterResource SET Rate = 0.1 + 0.2, RateScale = -3 WHERE idRosterResource = 1;\r\n"
           "INSERT INTO Registry VALUES ('\\Grid\\Roster', 'a\tb\\c ''d''');\r\n"
           "INSERT INTO Registry VALUES ('empty', '');\r\n");
    Open(source);
    // Taken as text before the export, because the source is closed by the time the target is
    // compared with it.
    const Rows everything = Everything(dm->Hdbc);
    transfer->SetConnection(dm->Hdbc);
    transfer->RunTransfer(tdExport);
    for (transfer->mmd->First(); !transfer->mmd->GetEof(); transfer->mmd->Next()) {
        EXPECT_EQ(transfer->mmd->FieldByName("Status")->GetAsString(), "Exported")
            << transfer->mmd->FieldByName("TableName")->GetAsString() << ": "
            << transfer->mmd->FieldByName("ErrorText")->GetAsString();
        // A table that succeeds is deselected, so a further run leaves it out.
        EXPECT_FALSE(transfer->mmd->FieldByName("Selected")->GetAsBoolean());
    }
    dm->SetActive(false);

    MakeDatabase(target, "1.3");
    Open(target);
    std::unique_ptr<TTableTransfer, TObjectFree> loading(new TTableTransfer(nullptr));
    // The second transfer shares nothing with the first but the folder of exported files.
    loading->Options.Folder = transfer->Options.Folder;
    loading->SetConnection(dm->Hdbc);
    loading->RunTransfer(tdImport);
    EXPECT_EQ(RowField(*loading, "RosterSlot", "Status"), "Imported");
    // Everything leaves SysVar out, so its status is checked here instead.
    EXPECT_EQ(RowField(*loading, "SysVar", "Status"), "Imported");
    EXPECT_EQ(Everything(dm->Hdbc), everything);
    // Ids go on from the source's.
    EXPECT_EQ(dm->GetNextTableId("Roster"), 3);
    EXPECT_EQ(dm->GetNextTableId("RosterSlot"), 4);
}

TEST_F(TableTransferTest, AFailingTableLoadsNothingAndTheRunGoesOn) {
    const fs::path source = File("source.db"), target = File("target.db");
    MakeDatabase(source, "1.3");
    Populate(source, "1.3");
    Open(source);
    transfer->SetConnection(dm->Hdbc);
    transfer->RunTransfer(tdExport);
    dm->SetActive(false);

    MakeDatabase(target, "1.3");
    // One row of the Person file is there already; Asset comes before it and RosterSlot after it.
    RunSql(target, "INSERT INTO Person (idPerson, NameFamily) VALUES (1, 'Earlier')");
    // Both passes use the same target file. The Person row stays, so the import fails on it each
    // time, with and without a transaction already open on the connection.
    for (bool manual : {false, true}) {
        SCOPED_TRACE(manual ? "manual commit" : "auto-commit");
        // Without this the second pass would meet the rows loaded by the first. BusinessUnit goes
        // before BusinessUnitType, the reverse of the order in which they are loaded.
        RunSql(target, "DELETE FROM Asset; DELETE FROM BusinessUnit; DELETE FROM BusinessUnitType");
        Open(target);
        // With a transaction open, undoing the failed Person load must not take the Asset rows
        // loaded before it along; the Asset count below checks that.
        if (manual) dm->Hdbc->StartTransact();
        std::unique_ptr<TTableTransfer, TObjectFree> loading(new TTableTransfer(nullptr));
        loading->Options.Folder = transfer->Options.Folder;
        loading->SetConnection(dm->Hdbc);
        for (loading->mmd->First(); !loading->mmd->GetEof(); loading->mmd->Next()) {
            const std::string table = loading->mmd->FieldByName("TableName")->GetAsString();
            loading->mmd->Edit();
            loading->mmd->FieldByName("Selected")
                ->SetAsBoolean(table == "Asset" || table == "Person" || table == "BusinessUnitType" ||
                               table == "BusinessUnit");
            loading->mmd->Post();
        }
        // A table's failure does not come out of RunTransfer as an exception. It is kept in the
        // row's Status and ErrorText, and the row stays selected.
        loading->RunTransfer(tdImport);
        EXPECT_EQ(RowField(*loading, "Asset", "Status"), "Imported");
        EXPECT_EQ(RowField(*loading, "Person", "Status"), "Error");
        EXPECT_NE(RowField(*loading, "Person", "ErrorText").find("line 1"), std::string::npos)
            << RowField(*loading, "Person", "ErrorText");
        EXPECT_EQ(RowField(*loading, "Person", "Selected"), "True");
        EXPECT_EQ(RowField(*loading, "BusinessUnit", "Status"), "Imported");
        // The earlier row is neither replaced nor joined by the file's row.
        EXPECT_EQ(Query(dm->Hdbc, "SELECT idPerson, NameFamily FROM Person"), (Rows{{"1", "Earlier"}}));
        EXPECT_EQ(Query(dm->Hdbc, "SELECT COUNT(*) FROM Asset"), (Rows{{"1"}}));
        dm->SetActive(false);
    }
    // The next run retries the table that failed.
    RunSql(target, "DELETE FROM Person");
    Open(target);
    std::unique_ptr<TTableTransfer, TObjectFree> retry(new TTableTransfer(nullptr));
    retry->Options.Folder = transfer->Options.Folder;
    retry->SetConnection(dm->Hdbc);
    // Loads one table directly from a given file, without going through the list's selection.
    retry->TransferTable(tdImport, "Person", retry->TableFile("Person.txt"));
    EXPECT_EQ(Query(dm->Hdbc, "SELECT COUNT(*) FROM Person"), (Rows{{"1"}}));

    retry->Options.EscapeCharacter.clear();
    try {
        retry->RunTransfer(tdExport);
        ADD_FAILURE() << "ran";
    } catch (const Exception& error) {
        EXPECT_EQ(error.GetMessage(), "You must specify an Escape character");
    }
    // Still empty, so the missing escape character was refused before the first table was tried.
    EXPECT_EQ(RowField(*retry, "Asset", "Status"), "");
}

} // namespace
} // namespace app_test
