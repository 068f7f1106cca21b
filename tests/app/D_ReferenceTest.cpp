// The reference data module on a real file: the tree of the seven tables, inserts under the focused
// table, the ids they use, and deletes and writes the database refuses.
#include "app/data/D_Reference.h"

#include "odbc/ODBCComponents.h"
#include "odbc/ODBCErrors.h"
#include "platform/db/Fields.h"
#include "tests/app/RosterFixture.h"

namespace app_test {
namespace {

using ReferencePtr = std::unique_ptr<TDReference, TObjectFree>;

// Renders each row as TreeId, "<", ParentTreeId, a space and Name, so a data row reads "2:1<2
// Driver". The walk moves the cursor to the end, so a test that goes on to insert or delete has to
// locate its row again.
std::vector<std::string> Tree(TDataSet* dataSet) {
    std::vector<std::string> rows;
    for (dataSet->First(); !dataSet->GetEof(); dataSet->Next())
        rows.push_back(dataSet->FieldByName("TreeId")->GetAsString() + "<" +
                       dataSet->FieldByName("ParentTreeId")->GetAsString() + " " +
                       dataSet->FieldByName("Name")->GetAsString());
    return rows;
}

using ReferenceFileTest = RosterFileTest;

TEST_F(ReferenceFileTest, EmptyTablesShowTheirSevenNodesInIndexOrder) {
    MakeDatabase(File("empty.db"), "1.3");
    Open(File("empty.db"));
    // qrySelect is read below with no Open call, so the test relies on the module opening it when
    // constructed. The database therefore has to be open before this line.
    ReferencePtr reference(new TDReference(nullptr));
    EXPECT_EQ(Tree(reference->qrySelect),
              (std::vector<std::string>{
                  "1<ROOT Workgroup Type", "2<ROOT Resource Type", "3<ROOT Resource Allocation Type",
                  "4<ROOT Alternate Resource Reason Type", "5<ROOT Roster Status",
                  "6<ROOT Resource Allocation Status", "7<ROOT Resource Constraint Type"}));
}

TEST_F(ReferenceFileTest, InsertGoesUnderTheFocusedTableAndIsWrittenAtPost) {
    ReferencePtr reference(new TDReference(nullptr));
    TOdQuery* tree = reference->qrySelect;
    // A data row of table 4 focused.
    ASSERT_TRUE(tree->Locate("TreeId", Variant("4:1"), {}));
    // The focused row is data, yet the new row becomes its sibling: the parent is table node "4",
    // not "4:1". The TreeId joins the table number and the next id, here 4 and 2.
    tree->Insert();
    EXPECT_EQ(tree->FieldByName("TreeId")->GetAsString(), "4:2");
    EXPECT_EQ(tree->FieldByName("ParentTreeId")->GetAsString(), "4");
    tree->FieldByName("Name")->SetAsString("Training");
    tree->Post();
    // Reads the underlying table instead of the tree, which shows that Post alone stores the row,
    // with no separate apply step.
    EXPECT_EQ(Other("SELECT idStandInReasonType, Name, Description FROM StandInReasonType ORDER BY 1"),
              (Rows{{"1", "Sick", "<null>"}, {"2", "Training", "<null>"}}));
    // The table node "2" focused; a cancelled insert still used up its id.
    ASSERT_TRUE(tree->Locate("TreeId", Variant("2"), {}));
    tree->Insert();
    EXPECT_EQ(tree->FieldByName("TreeId")->GetAsString(), "2:2");
    tree->Cancel();
    // Focus is set again so that the second insert does not depend on where Cancel leaves the
    // cursor.
    ASSERT_TRUE(tree->Locate("TreeId", Variant("2"), {}));
    tree->Insert();
    EXPECT_EQ(tree->FieldByName("ParentTreeId")->GetAsString(), "2");
    EXPECT_EQ(tree->FieldByName("Id")->GetAsInteger(), 3);
    tree->FieldByName("Name")->SetAsString("Mechanic");
    // Quote, percent, underscore and backslash (one backslash once C++ has read the literal) must
    // come back unchanged from the table below.
    tree->FieldByName("Description")->SetAsString("Fixes 'things' 50%_\\");
    tree->Post();
    // The posted row can be found by its new TreeId without reopening the query, and the edit that
    // follows must keep the description while changing the name.
    ASSERT_TRUE(tree->Locate("TreeId", Variant("2:3"), {}));
    tree->Edit();
    tree->FieldByName("Name")->SetAsString("Fitter");
    tree->Post();
    EXPECT_EQ(Other("SELECT idResourceType, Name, Description FROM ResourceType ORDER BY 1"),
              (Rows{{"1", "Driver", "<null>"}, {"3", "Fitter", "Fixes 'things' 50%_\\"}}));
    // Reopening builds the tree from the stored rows, so the check below covers their order after
    // a reload as well as their content.
    reference->qrySelect->Close();
    reference->qrySelect->Open();
    const std::vector<std::string> rows = Tree(tree);
    // Takes indexes 2 to 4. Two rows precede node "2" in the fixture's data, so an extra row ahead
    // of it would shift this slice.
    EXPECT_EQ(std::vector<std::string>(rows.begin() + 2, rows.begin() + 5),
              (std::vector<std::string>{"2<ROOT Resource Type", "2:1<2 Driver", "2:3<2 Fitter"}));
}

TEST_F(ReferenceFileTest, RefusedWritesKeepTheRowAsTyped) {
    ReferencePtr reference(new TDReference(nullptr));
    TOdQuery* tree = reference->qrySelect;
    struct Case {
        const char* name;
        int native;
    };
    // "Driver" is already a resource type and the second name is empty. Each is refused by the
    // database with its own native code, which tells the two refusals apart.
    for (const Case& c : {Case{"Driver", -196}, Case{"", -195}}) {
        SCOPED_TRACE(c.native);
        ASSERT_TRUE(tree->Locate("TreeId", Variant("2"), {}));
        tree->Insert();
        tree->FieldByName("Name")->SetAsString(c.name);
        tree->FieldByName("Description")->SetAsString("typed");
        try {
            tree->Post();
            ADD_FAILURE() << "posted";
        } catch (const EODBC& error) {
            EXPECT_EQ(error.GetNativeError(), c.native);
        }
        // A refused post must leave the dataset inserting with the other fields intact, so the
        // user can correct the name without typing the rest again.
        EXPECT_EQ(tree->GetState(), dsInsert);
        EXPECT_EQ(tree->FieldByName("Description")->GetAsString(), "typed");
        // Drops the refused row so the next case starts from browse state.
        tree->Cancel();
    }
    EXPECT_EQ(Other("SELECT COUNT(*) FROM ResourceType"), (Rows{{"1"}}));
}

TEST_F(ReferenceFileTest, DeletesFollowTheKeysAndSpareTheTableNodes) {
    ReferencePtr reference(new TDReference(nullptr));
    TOdQuery* tree = reference->qrySelect;
    // A table node is never deleted, without a question.
    ASSERT_TRUE(tree->Locate("TreeId", Variant("2"), {}));
    // EAbort ends the delete without an error message of its own, and the empty boxes list proves
    // the refusal came before any confirmation.
    EXPECT_THROW(tree->Delete(), EAbort);
    EXPECT_TRUE(boxes.empty());
    // No keeps the row.
    ASSERT_TRUE(tree->Locate("TreeId", Variant("2:1"), {}));
    answer = mrNo;
    EXPECT_THROW(tree->Delete(), EAbort);
    // Exactly one question is recorded: this delete asked, and the earlier attempt on the table
    // node added nothing.
    EXPECT_EQ(boxes, std::vector<std::string>{"Are you sure you want to permanently delete this record ?"});
    // A resource type in use: its resources lose their type.
    answer = mrYes;
    tree->Delete();
    // All three of the fixture's resources had this type. Their rows survive with a null type.
    EXPECT_EQ(Other("SELECT COUNT(*) FROM RosterResource WHERE idResourceType IS NULL"), (Rows{{"3"}}));
    // A constraint type in use is refused by the database, and the row stays.
    ASSERT_TRUE(tree->Locate("TreeId", Variant("7:1"), {}));
    // The answer is still mrYes, so the confirmation passes and the refusal comes from the
    // database.
    try {
        tree->Delete();
        ADD_FAILURE() << "deleted";
    } catch (const EODBC& error) {
        EXPECT_EQ(error.GetNativeError(), -198);
    }
    EXPECT_TRUE(tree->Locate("TreeId", Variant("7:1"), {}));
    EXPECT_EQ(tree->FieldByName("Name")->GetAsString(), "Leave");
    EXPECT_EQ(Other("SELECT COUNT(*) FROM ResourceConstraintType"), (Rows{{"1"}}));
}

} // namespace
} // namespace app_test
