// The resources data module on a real file: a resource written as up to three rows in key order, the
// checks before a resource is stored, the delete refusals, constraints, and the apply as one unit.
#include "app/data/D_RosterResource.h"

#include "odbc/ODBCComponents.h"
#include "odbc/ODBCErrors.h"
#include "platform/db/Fields.h"
#include "platform/rtl/Clock.h"
#include "platform/rtl/Locale.h"
#include "tests/app/RosterFixture.h"

namespace app_test {
namespace {

// Holds one resources module per test on top of the roster fixture. The helpers work on its
// qrySelect, and most tests end by comparing the stored tables with what the module was told.
class ResourceModuleTest : public RosterFileTest {
protected:
    // The base constructor has already run here but SetUp has not, so the module can rely only on
    // what the base constructor prepares.
    ResourceModuleTest() { rr.reset(new TDRosterResource(nullptr)); }
    // Frees the module while the base fixture is still whole, since the base destructor runs after
    // this one.
    ~ResourceModuleTest() override { rr.reset(); }
    TField* Field(const char* name) { return rr->qrySelect->FieldByName(name); }
    // ASSERT_TRUE returns from this helper, not from the calling test. If the id is missing the
    // test is marked failed but carries on with whatever row is current.
    void Edit(int id) {
        ASSERT_TRUE(rr->qrySelect->Locate("idRosterResource", Variant(id), {}));
        rr->qrySelect->Edit();
    }
    // The message of the refused post; the row stays in its state.
    std::string Refusal(TDataSet* dataSet) {
        // Taken before Post, so a refused edit must still be an edit and a refused insert still an
        // insert.
        const TDataSetState state = dataSet->GetState();
        try {
            dataSet->Post();
        } catch (const Exception& error) {
            EXPECT_EQ(dataSet->GetState(), state);
            return error.GetMessage();
        }
        // An accepted row gives this fixed word, which lets a table of cases expect success and
        // refusal through the same comparison.
        return "posted";
    }
    // The =* operators are outer joins that keep every RosterResource row and give nulls where no
    // person or asset matches. Sorting by resource id lets callers take the newest resource with
    // back().
    Rows Resources() {
        return Other(
            "SELECT R.idRosterResource, R.idPerson, R.idAsset, R.idBusinessUnit, P.NameFamily, A.Name "
            "FROM RosterResource R, Person P, Asset A WHERE (P.idPerson =* R.idPerson) AND (A.idAsset "
            "=* R.idAsset) ORDER BY 1");
    }

    std::unique_ptr<TDRosterResource, TObjectFree> rr;
};

TEST_F(ResourceModuleTest, ListShowsPersonsAndAssetsWithTheirLookups) {
    std::vector<std::string> rows;
    for (rr->qrySelect->First(); !rr->qrySelect->GetEof(); rr->qrySelect->Next())
        rows.push_back(Field("Display")->GetAsString() + "|" + Field("SubClass")->GetAsString() + "|" +
                       Field("Identifier")->GetAsString() + "|" + Field("BusinessUnit")->GetAsString() + "|" +
                       Field("ResourceType")->GetAsString());
    // Sorting makes the comparison independent of the order in which the query delivers its rows.
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows, (std::vector<std::string>{"Jones, Bob|Person|P2|(none)|Driver",
                                              "Smith, Anna|Person|P1|Operations|Driver",
                                              "Truck|Asset|T1|Operations|Driver"}));
}

TEST_F(ResourceModuleTest, ResourceIsWrittenAsItsRowsInKeyOrderAndDeletedInReverse) {
    // A new asset: the asset row goes in before the resource row that refers to it.
    rr->qrySelect->Append();
    EXPECT_EQ(Field("SubClass")->GetAsString(), "Person");
    // Append hands out ids for all three tables at once, before it is known whether the resource
    // will be a person or an asset. With three resources, two persons and one asset stored, they
    // are 4, 3 and 2.
    EXPECT_EQ(Field("idRosterResource")->GetAsInteger(), 4);
    EXPECT_EQ(Field("idPerson")->GetAsInteger(), 3);
    EXPECT_EQ(Field("idAsset")->GetAsInteger(), 2);
    Field("SubClass")->SetAsString("Asset");
    Field("Name")->SetAsString("Crane");
    // Zero stands for no business unit: the stored column is expected to be null further down.
    Field("idBusinessUnit")->SetAsInteger(0);
    rr->qrySelect->Post();
    // Posting as an asset clears the person id that Append assigned, so the row refers to one kind
    // only.
    EXPECT_TRUE(Field("idPerson")->IsNull());
    // Post keeps the change in the module. The table still has three rows until ApplyUpdates runs.
    EXPECT_EQ(Resources().size(), 3u);
    rr->ApplyUpdates();
    EXPECT_EQ(Resources().back(),
              (std::vector<std::string>{"4", "<null>", "2", "<null>", "<null>", "Crane"}));
    // Every new resource uses up one id of each of the three tables.
    EXPECT_EQ(Other("SELECT NextTableId FROM TableId WHERE TableName = 'Person'"), (Rows{{"4"}}));

    // The asset becomes a person: the person row goes in first, then the resource row.
    Edit(4);
    Field("SubClass")->SetAsString("Person");
    // The person id was cleared when the row was posted as an asset, so the test supplies one.
    // Using 7, not the next free id, shows that the given value is the one written.
    Field("idPerson")->SetAsInteger(7);
    Field("NameFamily")->SetAsString("Brown");
    rr->qrySelect->Post();
    rr->ApplyUpdates();
    EXPECT_EQ(Resources().back(),
              (std::vector<std::string>{"4", "7", "<null>", "<null>", "Brown", "<null>"}));

    // Deleting: the resource row goes first, then its person.
    answer = mrYes;
    // Called for its Locate; the Cancel that follows returns the row to browse state before the
    // delete.
    Edit(4);
    rr->qrySelect->Cancel();
    rr->qrySelect->Delete();
    rr->ApplyUpdates();
    EXPECT_EQ(Resources().size(), 3u);
    EXPECT_EQ(Other("SELECT COUNT(*) FROM Person WHERE idPerson = 7"), (Rows{{"0"}}));
}

TEST_F(ResourceModuleTest, ChecksRefuseTheRowWithTheirMessages) {
    // One field change on one resource and the outcome of posting it. A null message marks the
    // name case, which needs a second field emptied; cleared names a field to empty before the
    // value is set.
    struct Case {
        int id;
        const char* field;
        Variant value;
        const char* message;
        const char* cleared = nullptr;
    };
    const TDateTime jan1 = EncodeDate(2024, 1, 1);
    // Dates are compared by whole days. Person 1 works until 16:00 on 1 January, so an end date of
    // jan1 is accepted and jan1 - 1 is not. Asset 3 is first rostered at 22:00 on 2 January, so
    // acquisition on jan1 + 1 passes and jan1 + 2 fails. Order matters: posted cases stay in the
    // module and are the starting point for later ones.
    const Case cases[] = {
        {1, "SubClass", Variant(""), "You must specify whether this resource is a person or an asset."},
        {1, "NameFamily", Variant(""), nullptr},
        {1, "DateEndEmployment", Variant(jan1 - 800),
         "The start of the employment must be before the end of employment."},
        {1, "DateBeginEmployment", Variant(jan1 + 1),
         "This person is already rostered on '2024-01-01 08:00'. The start employment date must not be after "
         "then."},
        {1, "DateEndEmployment", Variant(jan1 - 1),
         "This person is still rostered on '2024-01-01 16:00'. The end employment date must not be before "
         "then."},
        {1, "DateEndEmployment", Variant(jan1), "posted"},
        {3, "Name", Variant(""), "You must provide a name."},
        {3, "DateDisposal", Variant(jan1), "The acquisition date must be before the disposal date."},
        {3, "DateAcquisition", Variant(jan1 + 2),
         "This asset is already rostered on '2024-01-02 22:00'. The acquisition date must not be after "
         "then."},
        {3, "DateAcquisition", Variant(jan1 + 1), "posted"},
        {3, "DateDisposal", Variant(jan1 + 2), "posted", "DateAcquisition"},
        {3, "DateDisposal", Variant(jan1 + 1),
         "This asset is still rostered on '2024-01-03 06:00'. The disposal date must not be before then.",
         "DateAcquisition"},
        {2, "NameFirstGiven", Variant("Anna"), "posted"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " of " + std::to_string(c.id));
        Edit(c.id);
        // Without an acquisition date the check of acquisition against disposal cannot refuse the
        // row first, so the disposal cases reach the roster check.
        if (c.cleared) Field(c.cleared)->Clear();
        Field(c.field)->SetAsVariant(c.value);
        if (c.message) {
            EXPECT_EQ(Refusal(rr->qrySelect), c.message);
        } else {
            // A missing family name is allowed while a first given name remains. Emptying both is
            // what triggers the refusal.
            Field("NameFirstGiven")->SetAsString("");
            EXPECT_EQ(Refusal(rr->qrySelect), "You must provide a family name or a first given name.");
        }
        // A refused row is still being edited and has to be cancelled before the next case locates
        // another; a posted one is already in browse state.
        if (rr->qrySelect->GetState() != dsBrowse) rr->qrySelect->Cancel();
    }
}

TEST_F(ResourceModuleTest, PersonNamesMustBeUniqueAmongOtherPersons) {
    rr->qrySelect->Append();
    Field("NameFamily")->SetAsString("Jones");
    Field("NameFirstGiven")->SetAsString("Bob");
    EXPECT_EQ(Refusal(rr->qrySelect),
              "The names you provided are not unique. There is already another person with the same names.");
    // The refused insert is still open, so it can be corrected in place. A differing second given
    // name is enough to make the person unique.
    Field("NameSecondGiven")->SetAsString("Jr");
    rr->qrySelect->Post();
    // Two persons with only the same family name: the missing given names count as equal.
    rr->qrySelect->Append();
    Field("NameFamily")->SetAsString("Smith");
    rr->qrySelect->Post();
    // Stores the first Smith without given names, so that the next insert meets it as an existing
    // person.
    rr->ApplyUpdates();
    rr->qrySelect->Append();
    Field("NameFamily")->SetAsString("Smith");
    EXPECT_EQ(Refusal(rr->qrySelect),
              "The names you provided are not unique. There is already another person with the same names.");
    rr->qrySelect->Cancel();
    // Editing a person without changing the names passes: the row itself does not count.
    Edit(2);
    Field("PhWork")->SetAsString("555");
    rr->qrySelect->Post();
    rr->ApplyUpdates();
    EXPECT_EQ(Other("SELECT PhWork FROM Person WHERE idPerson = 2"), (Rows{{"555"}}));
}

TEST_F(ResourceModuleTest, RosteredOrConstrainedResourcesAreNotDeleted) {
    // Only the alternate of a slot.
    ASSERT_TRUE(rr->qrySelect->Locate("idRosterResource", Variant(3), {}));
    // This refusal comes from the module at Delete itself, before the confirmation question and
    // before anything reaches the database.
    try {
        rr->qrySelect->Delete();
        ADD_FAILURE() << "deleted";
    } catch (const Exception& error) {
        EXPECT_EQ(error.GetMessage(),
                  "This resource is already/still rostered. You are not allowed to delete it.");
    }
    EXPECT_TRUE(boxes.empty());
    // Constraints hold the resource row: the database refuses and nothing is lost.
    OtherRuns("DELETE FROM RosterSlot");
    ASSERT_TRUE(rr->qrySelect->Locate("idRosterResource", Variant(1), {}));
    rr->qrySelect->Delete();
    EXPECT_EQ(boxes, std::vector<std::string>{"Are you sure you want to permanently delete this record ?"});
    try {
        // Delete has merely queued the removal, so the database's refusal shows up here and not at
        // the Delete call.
        rr->ApplyUpdates();
        ADD_FAILURE() << "applied";
    } catch (const EODBC& error) {
        EXPECT_EQ(error.GetNativeError(), -198);
    }
    // After the failed apply the delete is still pending, and both the resource and its person are
    // still stored, so no half of the pair is lost.
    EXPECT_TRUE(rr->qrySelect->GetUpdatesPending());
    EXPECT_EQ(Resources().size(), 3u);
    EXPECT_EQ(Other("SELECT COUNT(*) FROM Person WHERE idPerson = 1"), (Rows{{"1"}}));
}

TEST_F(ResourceModuleTest, ConstraintsCoverWholeDaysAndAreWrittenWithTheResource) {
    // Fixes the time at 0.6 of a day, 14:24. The defaults below must drop that time part and begin
    // at midnight.
    TManualClock clock(EncodeDate(2024, 3, 5) + 0.6);
    TClockScope scope(clock);
    ASSERT_TRUE(rr->qrySelect->Locate("idRosterResource", Variant(2), {}));
    rr->OpenResourceConstraints();
    EXPECT_TRUE(rr->qryResourceConstraint->IsEmpty());
    rr->qryResourceConstraint->Append();
    EXPECT_EQ(rr->qryResourceConstraint->FieldByName("DateBegin")->GetAsDateTime(), EncodeDate(2024, 3, 5));
    // The default end is midnight of the next day, so a new constraint covers the whole of 5
    // March.
    EXPECT_EQ(rr->qryResourceConstraint->FieldByName("DateEnd")->GetAsDateTime(), EncodeDate(2024, 3, 6));
    EXPECT_EQ(rr->qryResourceConstraint->FieldByName("TimeBegin")->GetAsDateTime(), 0);
    EXPECT_EQ(rr->qryResourceConstraint->FieldByName("ResourceConstraintType")->GetAsString(), "(none)");
    // With the end moved to the start day, the end no longer lies after midnight of 5 March, and
    // an end equal to the start is refused.
    rr->qryResourceConstraint->FieldByName("DateEnd")->SetAsDateTime(EncodeDate(2024, 3, 5));
    EXPECT_EQ(Refusal(rr->qryResourceConstraint), "The end of the constraint must be after its start.");
    // Noon on the same day makes the end later than the start. Date and time are judged together,
    // so equal dates are fine.
    rr->qryResourceConstraint->FieldByName("TimeEnd")->SetAsDateTime(0.5);
    // No constraint type has id 99. Post accepts it all the same, and the database refuses it at
    // apply.
    rr->qryResourceConstraint->FieldByName("idResourceConstraintType")->SetAsInteger(99);
    rr->qryResourceConstraint->Post();
    // Adds a valid change to the resource, so the failing apply has something good to hold back
    // along with the bad constraint.
    Edit(2);
    Field("PhHome")->SetAsString("123");
    rr->qrySelect->Post();
    // The constraint's type is not there: neither the resource nor the constraint is written.
    EXPECT_THROW(rr->ApplyUpdates(), EODBC);
    EXPECT_EQ(Other("SELECT PhHome FROM Person WHERE idPerson = 2"), (Rows{{"<null>"}}));
    EXPECT_EQ(Other("SELECT COUNT(*) FROM ResourceConstraint"), (Rows{{"1"}}));
    rr->qryResourceConstraint->Edit();
    // Zero means no type and is stored as null, which removes the cause of the refusal.
    rr->qryResourceConstraint->FieldByName("idResourceConstraintType")->SetAsInteger(0);
    // The constraint is still in edit state here, so ApplyUpdates has to post it first. The phone
    // number held back by the failed apply is written in the same run.
    rr->ApplyUpdates();
    EXPECT_EQ(Other("SELECT PhHome FROM Person WHERE idPerson = 2"), (Rows{{"123"}}));
    // The new constraint has id 2, next to the one already stored. Both stored times lie 50
    // milliseconds past the values set: 0 gives 00:00:00.050 and 0.5 gives 12:00:00.050.
    EXPECT_EQ(
        Other("SELECT idRosterResource, idResourceConstraintType, DateBegin, TimeBegin, DateEnd, TimeEnd "
              "FROM ResourceConstraint WHERE idResourceConstraint = 2"),
        (Rows{{"2", "<null>", "2024-03-05", "00:00:00.050", "2024-03-05", "12:00:00.050"}}));
}

} // namespace
} // namespace app_test
