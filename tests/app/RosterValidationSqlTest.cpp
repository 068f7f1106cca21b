// The roster validation query on a real file through the roster data module: every rule at its edges (to
// the second, times stored late by the shared write path), alternates, identical findings once, and the
// same result fields for every choice of checks.
#include "app/data/RosterValidationSql.h"

#include "app/data/D_Roster.h"
#include "odbc/ODBCComponents.h"
#include "platform/classes/StringList.h"
#include "platform/db/Fields.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Format.h"
#include "roster/Roster.h"
#include "tests/app/RosterFixture.h"

#include <cstdlib>
#include <ctime>
#include <optional>
#include <set>

namespace app_test {
namespace {

// A slot of roster idRoster from begin to end ("yyyy-mm-dd hh:nn[:ss]"); resource 0 is none.
std::string Slot(int id, int idRoster, int rostered, int standIn, const std::string& begin,
                 const std::string& end) {
    // Id 0 becomes an unquoted NULL, so a slot can lack a rostered resource, an alternate or both.
    auto resource = [](int id) { return id ? std::to_string(id) : std::string("NULL"); };
    // A moment is cut by position: in "2024-01-02 08:00" the first 10 characters are the date and
    // everything from index 11 is the time, with seconds or fractions if given. Month and day
    // therefore need two digits, and a string of fewer than 11 characters makes substr throw.
    return Format("INSERT INTO RosterSlot (idRosterSlot, idRoster, idResource_Rostered, idResource_StandIn, "
                  "DateBegin, TimeBegin, DateEnd, TimeEnd) VALUES (%d, %d, %s, %s, '%s', '%s', '%s', '%s')",
                  {id, idRoster, resource(rostered), resource(standIn), begin.substr(0, 10), begin.substr(11),
                   end.substr(0, 10), end.substr(11)});
}

std::string Constraint(int id, int resource, const std::string& begin, const std::string& end) {
    // The fixed 1 is the constraint type, "Leave" in the fixture, which the last test reads back
    // as ConstraintName.
    return Format("INSERT INTO ResourceConstraint VALUES (%d, %d, 1, '%s', '%s', '%s', '%s')",
                  {id, resource, begin.substr(0, 10), begin.substr(11), end.substr(0, 10), end.substr(11)});
}

// Roster 1's range and limit hours ("NULL" for a missing time).
std::string Roster1(const std::string& begin, const std::string& end, const char* limitHours,
                    const std::string& limitBegin, const std::string& limitEnd) {
    // NULL has to reach the statement without quotes, or it would be the text 'NULL'. That is why
    // the two limit placeholders below carry no quotes of their own while the range placeholders
    // do.
    auto time = [](const std::string& value) { return value == "NULL" ? value : "'" + value + "'"; };
    return Format("UPDATE Roster SET DateBegin = '%s', TimeBegin = '%s', DateEnd = '%s', TimeEnd = '%s', "
                  "LimitHours = '%s', LimitHoursBegin = %s, LimitHoursEnd = %s WHERE idRoster = 1",
                  {begin.substr(0, 10), begin.substr(11), end.substr(0, 10), end.substr(11), limitHours,
                   time(limitBegin), time(limitEnd)});
}

// The flags stand in the order boundaries, constraints, availability, commitments, alternates. The
// fifth is no check by itself: it extends the chosen checks to the slot's alternate resource.
const TValidationChecks boundaries{true, false, false, false, false};
const TValidationChecks constraints{false, true, false, false, false};
const TValidationChecks availability{false, false, true, false, false};
const TValidationChecks commitments{false, false, false, true, false};
const TValidationChecks everything{true, true, true, true, true};

// Cases write their rows through the second connection, run the validation query for roster 1
// through the data module, and compare the findings as short strings. The fixture's persons, asset
// and rosters stay in place; slots and constraints are supplied by each case, so every expected
// finding can be traced to its setup.
class RosterValidationSqlTest : public RosterFileTest {
protected:
    RosterValidationSqlTest() {
        // Resources 1 Smith (employed 2023-01-01 to 2024-01-05), 2 Jones (no dates), 3 Truck (acquired
        // 2024-01-03); roster 1 of type "Weekly" from 2024-01-01 08:00 to 2024-01-08 08:00.
        OtherRuns("DELETE FROM RosterSlot");
        // The fixture's own "Leave" constraint of Smith would otherwise add findings to cases that
        // do not mention it.
        OtherRuns("DELETE FROM ResourceConstraint");
        rm.reset(new TDRoster(nullptr));
    }
    // The data module goes first, while the base class still holds the file's connections and the
    // test's formats.
    ~RosterValidationSqlTest() override { rm.reset(); }

    // The findings of roster 1 as "slot type resource", in the query's order.
    std::vector<std::string> Findings(const TValidationChecks& checks) {
        TOdQuery* query = rm->qryRosterValidation;
        // The query can still be open from the previous call, because this method leaves it open.
        // It is closed before its text is replaced.
        query->Close();
        query->GetSQL()->Clear();
        // The roster id is fixed at 1, so a slot of roster 2 never gets a finding of its own here;
        // it only shows up as the commitment that a slot of roster 1 collides with.
        for (const std::string& line : RosterValidationSql(1, checks))
            query->GetSQL()->Add(line);
        query->Open();
        std::vector<std::string> rows;
        // A row reads slot, error type, resource: "10 3 1" is a commitment error of slot 10 for
        // resource 1. Type 1 is boundary, 2 constraint, 3 commitment, 4 availability of a person
        // and 5 availability of an asset. A slot without a resource reads as 0. The query stays
        // open behind the last row, which the last test uses to read further fields.
        for (; !query->GetEof(); query->Next())
            rows.push_back(Format("%d %d %d", {query->FieldByName("idRosterSlot")->GetAsInteger(),
                                               query->FieldByName("ErrorType")->GetAsInteger(),
                                               query->FieldByName("idResource_Error")->GetAsInteger()}));
        return rows;
    }

    // The setup statements run in the order given. The expected findings are compared as a whole
    // list, so a missing, extra, repeated or reordered row fails the case.
    struct Case {
        const char* name;
        std::vector<std::string> setup;
        TValidationChecks checks;
        std::vector<std::string> expected;
    };
    // Before each case the slots and constraints are removed and roster 1 gets its usual range
    // back. Nothing else is reset: a change to a person or to roster 2 stays in force for the
    // later cases of the same test.
    void Run(const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            OtherRuns("DELETE FROM RosterSlot");
            OtherRuns("DELETE FROM ResourceConstraint");
            // Limit hours start switched off. A case that needs them calls Roster1 in its setup,
            // which runs later and replaces all of these values.
            OtherRuns(Roster1("2024-01-01 08:00", "2024-01-08 08:00", "N", "NULL", "NULL"));
            for (const std::string& sql : c.setup)
                OtherRuns(sql);
            EXPECT_EQ(Findings(c.checks), c.expected);
        }
    }

    std::unique_ptr<TDRoster, TObjectFree> rm;
};

TEST_F(RosterValidationSqlTest, BoundariesAreTheRosterRangeToTheSecond) {
    // Both ends of the range belong to it: a slot from 01-01 08:00 to 01-08 08:00 passes, and one
    // that begins at the roster's end is reported because it finishes an hour outside. In the case
    // with fractions both bounds lie 50 ms inside the range. Cutting fractions off would not do
    // there, since 07:59:59.950 would become 07:59:59 and the slot's end at 08:00:00 would count
    // as late; the times have to be taken to the nearest second.
    Run({
        {"within", {Slot(10, 1, 1, 0, "2024-01-01 08:00", "2024-01-08 08:00")}, boundaries, {}},
        {"begins a minute early",
         {Slot(10, 1, 1, 0, "2024-01-01 07:59", "2024-01-01 16:00")},
         boundaries,
         {"10 1 1"}},
        {"ends a minute late",
         {Slot(10, 1, 1, 0, "2024-01-08 07:00", "2024-01-08 08:01")},
         boundaries,
         {"10 1 1"}},
        {"begins at the roster's end",
         {Slot(10, 1, 1, 0, "2024-01-08 08:00", "2024-01-08 09:00")},
         boundaries,
         {"10 1 1"}},
        {"a second early",
         {Slot(10, 1, 1, 0, "2024-01-01 07:59:59", "2024-01-01 09:00")},
         boundaries,
         {"10 1 1"}},
        // The shared write path stores the roster's times 50 ms late: still the same second.
        {"roster stored late",
         {Roster1("2024-01-01 08:00:00.050", "2024-01-08 07:59:59.950", "N", "NULL", "NULL"),
          Slot(10, 1, 1, 0, "2024-01-01 08:00", "2024-01-08 08:00")},
         boundaries,
         {}},
        {"a slot without resource is still checked",
         {Slot(10, 1, 0, 0, "2024-01-09 08:00", "2024-01-09 09:00")},
         boundaries,
         {"10 1 0"}},
    });
}

// The roster chart colours the same slots invalid as the validation reports.
TEST_F(RosterValidationSqlTest, LimitHoursHoldWithinOneOccurrenceOfTheWindowAsInTheChart) {
    // This local type hides the class's Case, because these rows hold a window and one slot
    // instead of SQL and are checked against two implementations.
    struct Case {
        const char* window[2];
        const char* begin;
        const char* end;
        bool error;
    };
    // A slot must fit into one single run of the window; having both times of day inside it is not
    // enough. With 22:00-06:00, a slot from 01-03 05:00 to 23:00 starts in the run that ends at
    // 06:00 and finishes in the one that begins at 22:00, so it is an error. The window
    // 20:00-18:00 leaves out only 18:00 to 20:00, which the slot from 17:00 to 21:00 crosses. With
    // equal times even a slot running across 09:00 passes.
    const Case cases[] = {
        {{"08:00", "17:00"}, "2024-01-02 08:00", "2024-01-02 17:00", false},
        {{"08:00", "17:00"}, "2024-01-02 07:59", "2024-01-02 12:00", true},
        {{"08:00", "17:00"}, "2024-01-02 12:00", "2024-01-02 17:01", true},
        {{"08:00", "17:00"}, "2024-01-02 08:00", "2024-01-03 10:00", true}, // times of day inside
        {{"08:00", "17:00"}, "2024-01-02 16:00", "2024-01-03 09:00", true},
        {{"22:00", "06:00"}, "2024-01-02 22:00", "2024-01-02 23:00", false},
        {{"22:00", "06:00"}, "2024-01-02 22:00", "2024-01-03 06:00", false},
        {{"22:00", "06:00"}, "2024-01-03 00:00", "2024-01-03 06:00", false},
        {{"22:00", "06:00"}, "2024-01-03 02:00", "2024-01-03 05:00", false},
        {{"22:00", "06:00"}, "2024-01-02 21:59", "2024-01-02 23:00", true},
        {{"22:00", "06:00"}, "2024-01-02 22:00", "2024-01-03 06:01", true},
        {{"22:00", "06:00"}, "2024-01-03 05:00", "2024-01-03 07:00", true},
        {{"22:00", "06:00"}, "2024-01-03 05:00", "2024-01-03 23:00", true},
        {{"22:00", "06:00"}, "2024-01-02 23:00", "2024-01-04 01:00", true}, // a day and more, ends inside
        {{"20:00", "18:00"}, "2024-01-02 17:00", "2024-01-02 21:00", true}, // through the gap
        // Equal times leave the whole day (the data module refuses them, another program may not).
        {{"09:00", "09:00"}, "2024-01-02 05:00", "2024-01-03 05:00", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.window[0]) + "-" + c.window[1] + " " + c.begin + " to " + c.end);
        OtherRuns("DELETE FROM RosterSlot");
        // The range is a whole week, midnight to midnight, and every slot above lies well inside
        // it. A boundary finding can therefore only come from the limit hours, which share error
        // type 1 with the range.
        OtherRuns(Roster1("2024-01-01 00:00", "2024-01-08 00:00", "Y", c.window[0], c.window[1]));
        OtherRuns(Slot(10, 1, 1, 0, c.begin, c.end));
        EXPECT_EQ(Findings(boundaries),
                  c.error ? std::vector<std::string>{"10 1 1"} : std::vector<std::string>{});

        // The same window and slot go into the chart's model, so a change to the rule in the SQL
        // or in the model alone makes the two disagree and fails here.
        TRosterModel chart;
        // The strings are parsed with the global formats, so this relies on the yyyy-mm-dd and
        // hh:nn that the fixture's constructor sets.
        chart.SetDTBegin(StrToDateTime("2024-01-01 00:00"));
        chart.SetDTEnd(StrToDateTime("2024-01-08 00:00"));
        chart.SetLimitHoursBegin(StrToTime(c.window[0]));
        chart.SetLimitHoursEnd(StrToTime(c.window[1]));
        chart.SetLimitHours(true);
        TRosterSlot* slot = chart.GetSlots()->Add();
        slot->SetDTEnd(StrToDateTime(c.end));
        slot->SetDTBegin(StrToDateTime(c.begin));
        slot->SetResource(0, "Smith, Anna", 1);
        EXPECT_EQ(slot->GetValid(), !c.error);
    }
    // These cases cover the query alone. A window stored 50 ms late still admits a slot from 08:00
    // to 17:00. The limit applies only with the flag at 'Y' and both times present: the slot from
    // 20:00 to 21:00 lies outside 08:00-17:00, yet it passes with the flag off and with the end
    // time missing.
    Run({
        {"limit hours stored late",
         {Roster1("2024-01-01 00:00", "2024-01-08 00:00", "Y", "08:00:00.050", "17:00:00.050"),
          Slot(10, 1, 1, 0, "2024-01-02 08:00", "2024-01-02 17:00")},
         boundaries,
         {}},
        {"flag off",
         {Roster1("2024-01-01 00:00", "2024-01-08 00:00", "N", "08:00", "17:00"),
          Slot(10, 1, 1, 0, "2024-01-02 20:00", "2024-01-02 21:00")},
         boundaries,
         {}},
        {"a time missing",
         {Roster1("2024-01-01 00:00", "2024-01-08 00:00", "Y", "08:00", "NULL"),
          Slot(10, 1, 1, 0, "2024-01-02 20:00", "2024-01-02 21:00")},
         boundaries,
         {}},
    });
}

TEST_F(RosterValidationSqlTest, ConstraintsAndCommitmentsOverlapOnlyWhenTheyShareTime) {
    // Two spans collide when each begins before the other ends, so an end equal to the other's
    // begin is no overlap, even if the end was stored as 08:00:00.050. A constraint until 08:01
    // and a slot from 08:00 share one minute and are reported. Two colliding slots of roster 1
    // each get a finding; if the other slot is in roster 2, only the slot of roster 1 does.
    Run({
        {"constraint ends when the slot begins",
         {Constraint(1, 1, "2024-01-02 00:00", "2024-01-02 08:00"),
          Slot(10, 1, 1, 0, "2024-01-02 08:00", "2024-01-02 16:00")},
         constraints,
         {}},
        {"constraint stored late",
         {Constraint(1, 1, "2024-01-02 00:00:00.050", "2024-01-02 08:00:00.050"),
          Slot(10, 1, 1, 0, "2024-01-02 08:00", "2024-01-02 16:00")},
         constraints,
         {}},
        {"a minute of overlap",
         {Constraint(1, 1, "2024-01-02 00:00", "2024-01-02 08:01"),
          Slot(10, 1, 1, 0, "2024-01-02 08:00", "2024-01-02 16:00")},
         constraints,
         {"10 2 1"}},
        {"slot over midnight inside a constraint",
         {Constraint(1, 1, "2024-01-03 01:00", "2024-01-03 02:00"),
          Slot(10, 1, 1, 0, "2024-01-02 22:00", "2024-01-03 06:00")},
         constraints,
         {"10 2 1"}},
        {"another resource's constraint",
         {Constraint(1, 2, "2024-01-02 00:00", "2024-01-03 00:00"),
          Slot(10, 1, 1, 0, "2024-01-02 08:00", "2024-01-02 16:00")},
         constraints,
         {}},
        {"touching slots in the own roster",
         {Slot(10, 1, 1, 0, "2024-01-02 08:00", "2024-01-02 16:00"),
          Slot(11, 1, 1, 0, "2024-01-02 16:00", "2024-01-02 23:00")},
         commitments,
         {}},
        {"a minute of overlap in the own roster",
         {Slot(10, 1, 1, 0, "2024-01-02 08:00", "2024-01-02 16:01"),
          Slot(11, 1, 1, 0, "2024-01-02 16:00", "2024-01-02 23:00")},
         commitments,
         {"10 3 1", "11 3 1"}},
        {"another roster, over midnight",
         {Slot(10, 1, 1, 0, "2024-01-02 22:00", "2024-01-03 06:00"),
          Slot(20, 2, 1, 0, "2024-01-03 05:59", "2024-01-03 07:00")},
         commitments,
         {"10 3 1"}},
        {"another roster, touching",
         {Slot(10, 1, 1, 0, "2024-01-02 22:00", "2024-01-03 06:00"),
          Slot(20, 2, 1, 0, "2024-01-03 06:00", "2024-01-03 07:00")},
         commitments,
         {}},
    });
}

// The commitment check looks for the other slot by its first day, no further back than the longest slot in
// the file lasts: a long slot that began weeks before still counts, to the second.
TEST_F(RosterValidationSqlTest, CommitmentsFindSlotsThatBeganLongBefore) {
    const TValidationChecks commitmentsWithAlternates{false, false, false, true, true};
    // In the first case slot 20 begins 32 days before slot 10 and reaches one minute into it, so a
    // search going back only a few days would miss it. Where slot 10 ends on 01-04 at 06:00, slot
    // 20 merely touches it while slot 21, from 05:59, shares its last minute; hence one finding.
    // In the last case Smith is only the alternate of slot 20, which counts because the fifth flag
    // is on.
    Run({
        {"a month-long slot of another roster",
         {Slot(10, 1, 1, 0, "2024-01-02 08:00", "2024-01-02 16:00"),
          Slot(20, 2, 1, 0, "2023-12-01 08:00", "2024-01-02 08:01")},
         commitments,
         {"10 3 1"}},
        {"a month-long slot that ends as the slot begins",
         {Slot(10, 1, 1, 0, "2024-01-02 08:00", "2024-01-02 16:00"),
          Slot(20, 2, 1, 0, "2023-12-01 08:00", "2024-01-02 08:00")},
         commitments,
         {}},
        {"a month-long slot that ends the evening before",
         {Slot(10, 1, 1, 0, "2024-01-02 08:00", "2024-01-02 16:00"),
          Slot(20, 2, 1, 0, "2023-12-01 08:00", "2024-01-01 23:59")},
         commitments,
         {}},
        {"the longest slot in the own roster, and a short one inside it",
         {Slot(10, 1, 1, 0, "2023-12-20 08:00", "2024-01-05 08:00"),
          Slot(11, 1, 1, 0, "2024-01-04 08:00", "2024-01-04 09:00")},
         commitments,
         {"10 3 1", "11 3 1"}},
        {"a slot that begins the second the own one ends, on its last day",
         {Slot(10, 1, 1, 0, "2024-01-02 22:00", "2024-01-04 06:00"),
          Slot(20, 2, 1, 0, "2024-01-04 06:00", "2024-01-04 07:00"),
          Slot(21, 2, 1, 0, "2024-01-04 05:59", "2024-01-04 07:00")},
         commitments,
         {"10 3 1"}},
        {"an alternate's month-long slot",
         {Slot(10, 1, 1, 0, "2024-01-02 08:00", "2024-01-02 16:00"),
          Slot(20, 2, 2, 1, "2023-12-01 08:00", "2024-01-10 08:00")},
         commitmentsWithAlternates,
         {"10 3 1"}},
    });
}

// Times are wall-clock day numbers: the night the clocks go forward changes nothing.
TEST_F(RosterValidationSqlTest, ADaylightSavingNightIsAnyOtherNight) {
    // Switches the process to London time for this test. The destructor puts the old zone back
    // when the test body is left, also by an exception, so later tests do not run in the wrong
    // zone.
    struct Zone {
        Zone() {
            // The value is copied because the setenv below may invalidate the pointer that getenv
            // returned.
            if (const char* value = getenv("TZ")) saved = value;
            setenv("TZ", "Europe/London", 1);
            // The C library has to be told to read TZ again; changing the variable alone may not
            // affect later time conversions.
            tzset();
        }
        ~Zone() {
            if (saved)
                setenv("TZ", saved->c_str(), 1);
            else
                unsetenv("TZ");
            tzset();
        }
        // Empty means that TZ was not set at all, which differs from being set to an empty string.
        // The destructor therefore removes the variable in that case.
        std::optional<std::string> saved;
    } zone;
    const TValidationChecks boundariesAndConstraints{true, true, false, false, false};
    // In London the clocks go from 01:00 to 02:00 on 2024-03-31, so the slot from 22:00 to 06:00
    // lasts seven real hours but eight on the wall clock. If a time were converted through the
    // zone, an edge could move by an hour and the first case would fail. In the second, the end at
    // 06:01 passes both the window's end and the constraint's begin by a minute, which gives types
    // 1 and 2.
    Run({
        {"22:00 to 06:00 in a 22:00-06:00 window, and a constraint touching it",
         {Roster1("2024-03-25 00:00", "2024-04-01 00:00", "Y", "22:00", "06:00"),
          Slot(10, 1, 1, 0, "2024-03-30 22:00", "2024-03-31 06:00"),
          Constraint(1, 1, "2024-03-31 06:00", "2024-03-31 08:00")},
         boundariesAndConstraints,
         {}},
        {"a minute more of each",
         {Roster1("2024-03-25 00:00", "2024-04-01 00:00", "Y", "22:00", "06:00"),
          Slot(10, 1, 1, 0, "2024-03-30 22:00", "2024-03-31 06:01"),
          Constraint(1, 1, "2024-03-31 06:00", "2024-03-31 08:00")},
         boundariesAndConstraints,
         {"10 1 1", "10 2 1"}},
    });
}

TEST_F(RosterValidationSqlTest, AvailabilityRunsFromTheFirstDayToTheEndOfTheLast) {
    // The last day counts in full: Smith's employment ends on 01-05, so a slot may run until 01-06
    // 00:00 but not until 00:01. The first day counts from its midnight, and a missing date sets
    // no limit. Both cases about the first day make the same change to Smith, so neither depends
    // on the other having run. The truck, acquired on 01-03, gives type 5 where a person gives
    // type 4.
    Run({
        {"slot ends as the last day ends",
         {Slot(10, 1, 1, 0, "2024-01-05 16:00", "2024-01-06 00:00")},
         availability,
         {}},
        {"slot runs into the day after",
         {Slot(10, 1, 1, 0, "2024-01-05 16:00", "2024-01-06 00:01")},
         availability,
         {"10 4 1"}},
        {"first day begins with the slot",
         {"UPDATE Person SET DateBeginEmployment = '2024-01-02' WHERE idPerson = 1",
          Slot(10, 1, 1, 0, "2024-01-02 00:00", "2024-01-02 08:00")},
         availability,
         {}},
        {"first day is the day after the slot begins",
         {"UPDATE Person SET DateBeginEmployment = '2024-01-02' WHERE idPerson = 1",
          Slot(10, 1, 1, 0, "2024-01-01 23:00", "2024-01-02 08:00")},
         availability,
         {"10 4 1"}},
        {"empty dates never", {Slot(10, 1, 2, 0, "2023-01-01 08:00", "2030-01-01 08:00")}, availability, {}},
        {"asset before acquisition",
         {Slot(10, 1, 3, 0, "2024-01-02 08:00", "2024-01-02 16:00")},
         availability,
         {"10 5 3"}},
    });
}

TEST_F(RosterValidationSqlTest, AlternatesJoinEveryCheckAndIdenticalFindingsCountOnce) {
    const TValidationChecks noStandIn{true, true, true, true, false};
    // Jones rostered, Smith alternate; outside the roster, in Smith's constraint, after his employment,
    // and overlapping Smith's slot in the other roster.
    const std::vector<std::string> setup = {
        Constraint(1, 1, "2024-01-08 00:00", "2024-01-09 00:00"),
        Slot(10, 1, 2, 1, "2024-01-08 07:00", "2024-01-08 09:00"),
        Slot(20, 2, 1, 0, "2024-01-08 08:30", "2024-01-08 10:00"),
    };
    // Alternates stay switched on while commitments are off: exactly the type 3 row has to go, and
    // the alternate's other findings stay.
    TValidationChecks standInWithoutCommitments = everything;
    standInWithoutCommitments.Commitments = false;
    // Expected rows run by slot, then error type, then resource. In the last case Smith holds both
    // places of a slot that lies after the roster's end and after his employment, and still gets
    // one row of type 1 and one of type 4.
    Run({
        {"without alternates", setup, noStandIn, {"10 1 2"}},
        {"with alternates", setup, everything, {"10 1 1", "10 1 2", "10 2 1", "10 3 1", "10 4 1"}},
        {"alternates without commitments",
         setup,
         standInWithoutCommitments,
         {"10 1 1", "10 1 2", "10 2 1", "10 4 1"}},
        // The same resource rostered and alternate gives the same rows twice: listed once.
        {"rostered and alternate alike",
         {Slot(10, 1, 1, 1, "2024-01-09 07:00", "2024-01-09 09:00")},
         everything,
         {"10 1 1", "10 4 1"}},
    });
}

TEST_F(RosterValidationSqlTest, EveryChoiceOfChecksGivesTheModulesFields) {
    OtherRuns(Constraint(1, 1, "2024-01-02 00:00", "2024-01-03 00:00"));
    OtherRuns(Slot(10, 1, 1, 3, "2024-01-02 07:00", "2024-01-02 09:00"));
    OtherRuns(Slot(11, 1, 1, 0, "2024-01-02 08:00", "2024-01-02 10:00"));
    // The five bits of mask stand for the five flags, so 1 to 31 covers every combination except
    // none.
    for (int mask = 1; mask < 32; ++mask) {
        const TValidationChecks checks{(mask & 1) != 0, (mask & 2) != 0, (mask & 4) != 0, (mask & 8) != 0,
                                       (mask & 16) != 0};
        // Only mask 16 is skipped here: it asks for alternates without any check to apply them to.
        if (!(checks.Boundaries || checks.Constraints || checks.Availability || checks.Commitments)) continue;
        SCOPED_TRACE(mask);
        // The findings themselves are ignored. What counts is that the query opens and its fields
        // can be read whichever checks make up the SQL.
        EXPECT_NO_THROW(Findings(checks));
    }
    // The rows read through the fields: the kind's own columns, the lookups and the row numbers.
    OtherRuns(Roster1("2024-01-01 08:00", "2024-01-08 08:00", "Y", "08:00", "17:00"));
    // With limit hours of 08:00 to 17:00 now set, this slot of Jones adds a boundary error of the
    // other sort: its times of day fit the window, but 01-09 lies after the roster's end on 01-08.
    OtherRuns(Slot(12, 1, 2, 0, "2024-01-09 09:00", "2024-01-09 10:00"));
    // Called for its side effect: it leaves the query open with all checks on. The loop below goes
    // back to the first row and reads the same result again.
    Findings(everything);
    TOdQuery* query = rm->qryRosterValidation;
    std::vector<std::string> rows;
    std::set<int> numbers;
    for (query->First(); !query->GetEof(); query->Next()) {
        // The display text is what a user would see: dates and times in the fixture's formats,
        // names from the lookups, and "(none)" for a slot without an alternate.
        auto text = [&](const char* name) { return query->FieldByName(name)->GetDisplayText(); };
        // A set drops repeated values, so its size equals the number of rows below only if no two
        // rows share a RowNumber.
        numbers.insert(query->FieldByName("RowNumber")->GetAsInteger());
        std::string own;
        // Each kind of error has columns of its own, and only those of the row's kind are read.
        // The default branch takes both availability types, 4 for persons and 5 for assets.
        switch (query->FieldByName("ErrorType")->GetAsInteger()) {
        case vetBoundary:
            own = text("RosterDateBegin") + " " + text("RosterTimeBegin") + " " + text("RosterDateEnd") +
                  " " + text("RosterTimeEnd") + " " + text("RosterLimitHours") + " " +
                  text("RosterLimitHoursBegin") + " " + text("RosterLimitHoursEnd");
            break;
        case vetConstraint:
            own = text("ConstraintName") + " " + text("ConstraintDateBegin") + " " +
                  text("ConstraintTimeBegin") + " " + text("ConstraintDateEnd") + " " +
                  text("ConstraintTimeEnd");
            break;
        case vetCommitment:
            own = text("CommitmentRosterType") + " " + text("CommitmentDateBegin") + " " +
                  text("CommitmentTimeBegin") + " " + text("CommitmentDateEnd") + " " +
                  text("CommitmentTimeEnd");
            break;
        default:
            own = text("AvailabilityDateBegin") + " " + text("AvailabilityDateEnd");
        }
        rows.push_back(text("idRosterSlot") + " " + text("ResourceError") + " / " + text("ErrorTypeName") +
                       " / " + text("DateBegin") + " " + text("TimeBegin") + " " + text("DateEnd") + " " +
                       text("TimeEnd") + " / " + own + " / " + text("ResourceRostered") + " / " +
                       text("ResourceStandIn"));
    }
    EXPECT_EQ(numbers.size(), rows.size());
    // Slot 10 begins at 07:00, before the limit hours, so Smith and the truck each get a boundary
    // error; slot 11, from 08:00 to 10:00, gets none. The two slots share 08:00 to 09:00, and each
    // commitment row shows the other slot's times. The truck's availability row has two spaces
    // before the slash because its end date is empty.
    EXPECT_EQ(rows,
              (std::vector<std::string>{
                  "10 Smith, Anna / Boundary Error / 2024-01-02 07:00 2024-01-02 09:00 / 2024-01-01 08:00 "
                  "2024-01-08 08:00 Y 08:00 17:00 / Smith, Anna / Truck",
                  "10 Truck / Boundary Error / 2024-01-02 07:00 2024-01-02 09:00 / 2024-01-01 08:00 "
                  "2024-01-08 08:00 Y 08:00 17:00 / Smith, Anna / Truck",
                  "10 Smith, Anna / Constraint Error / 2024-01-02 07:00 2024-01-02 09:00 / Leave 2024-01-02 "
                  "00:00 2024-01-03 00:00 / Smith, Anna / Truck",
                  "10 Smith, Anna / Commitment Error / 2024-01-02 07:00 2024-01-02 09:00 / Weekly 2024-01-02 "
                  "08:00 2024-01-02 10:00 / Smith, Anna / Truck",
                  "10 Truck / Availability Error / 2024-01-02 07:00 2024-01-02 09:00 / 2024-01-03  / Smith, "
                  "Anna / Truck",
                  "11 Smith, Anna / Constraint Error / 2024-01-02 08:00 2024-01-02 10:00 / Leave 2024-01-02 "
                  "00:00 2024-01-03 00:00 / Smith, Anna / (none)",
                  "11 Smith, Anna / Commitment Error / 2024-01-02 08:00 2024-01-02 10:00 / Weekly 2024-01-02 "
                  "07:00 2024-01-02 09:00 / Smith, Anna / (none)",
                  "12 Jones, Bob / Boundary Error / 2024-01-09 09:00 2024-01-09 10:00 / 2024-01-01 08:00 "
                  "2024-01-08 08:00 Y 08:00 17:00 / Jones, Bob / (none)",
              }));
}

} // namespace
} // namespace app_test
