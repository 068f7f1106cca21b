// The workgroups data module on a real file: rows written at post, the type shown or "(none)", ids taken
// at post only, and deletes that leave the resources without a workgroup.
#include "app/data/D_BusinessUnit.h"

#include "odbc/ODBCComponents.h"
#include "platform/db/Fields.h"
#include "tests/app/RosterFixture.h"

namespace app_test {
namespace {

using BusinessUnitFileTest = RosterFileTest;

TEST_F(BusinessUnitFileTest, WorkgroupsAreWrittenAtPostWithTheirType) {
    std::unique_ptr<TDBusinessUnit, TObjectFree> units(new TDBusinessUnit(nullptr));
    TOdQuery* select = units->qrySelect;
    EXPECT_EQ(select->FieldByName("BusinessUnitType")->GetAsString(), "Department");
    // A cancelled insert uses up no id.
    select->Insert();
    select->Cancel();
    select->Insert();
    select->FieldByName("Name")->SetAsString("Yard");
    select->Post();
    EXPECT_EQ(select->FieldByName("idBusinessUnit")->GetAsInteger(), 2);
    EXPECT_EQ(select->FieldByName("BusinessUnitType")->GetAsString(), "(none)");
    EXPECT_EQ(Other("SELECT idBusinessUnit, idBusinessUnitType, Name FROM BusinessUnit ORDER BY 1"),
              (Rows{{"1", "1", "Operations"}, {"2", "<null>", "Yard"}}));
    select->Edit();
    select->FieldByName("idBusinessUnitType")->SetAsInteger(1);
    select->Post();
    EXPECT_EQ(Other("SELECT idBusinessUnitType FROM BusinessUnit WHERE idBusinessUnit = 2"), (Rows{{"1"}}));
    // Deleting a workgroup in use leaves its resources and roster types without one.
    ASSERT_TRUE(select->Locate("idBusinessUnit", Variant(1), {}));
    select->Delete();
    EXPECT_EQ(boxes, std::vector<std::string>{"Are you sure you want to permanently delete this record ?"});
    EXPECT_EQ(Other("SELECT COUNT(*) FROM RosterResource WHERE idBusinessUnit IS NOT NULL"), (Rows{{"0"}}));
    EXPECT_EQ(Other("SELECT idBusinessUnit FROM RosterType"), (Rows{{"<null>"}}));
}

} // namespace
} // namespace app_test
