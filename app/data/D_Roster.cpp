// The roster data module. Rows of the tree are written through the shared update path, slots through
// their update statements; every modify must change exactly the row that was read, so that a second
// program's change or delete is reported instead of overwritten, and a save writes everything or nothing.
#include "app/data/D_Roster.h"

#include "app/data/D_Main.h"
#include "app/data/DataFields.h"
#include "app/data/RosterValidationSql.h"
#include "controls/Common.h"
#include "odbc/ODBCComponents.h"
#include "odbc/ODBCErrors.h"
#include "platform/classes/StringList.h"
#include "platform/db/DataSource.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Locale.h"
#include "platform/rtl/Math.h"
#include "platform/rtl/Strings.h"
#include "platform/stdctrls/Dialogs.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Holds the queries, lookups and write statements behind a tree of roster types and rosters and
// the slots of a roster. The constructor creates the queries, then their fields, and opens them
// last. Edits stay cached in qrySelect and qryRosterSlot until ApplyUpdates passes both on
// together, and the OnUpdateRecord handlers then execute the statements and check the affected
// rows. The resource lists take dates, workgroup and roster id from the tree's current row
// whenever they open, so closing and reopening them is how they follow that row. qry, qrySource
// and qryUpdate are shared work queries whose text is replaced at each use.
constexpr double oneSecond = 1.0 / 86400;
// A TDateTime counts days in a double, so the same minute reached by different sums may differ in
// its last bits. Range checks below therefore compare with a margin of half a second or of thirty
// seconds instead of exactly.
constexpr double halfSecond = oneSecond / 2;

// The lines of the three resource lists, each with its own extra conditions before the blank row.
std::string ResourceListSql(const std::string& conditions) {
    // The =* joins keep a resource that has no asset or no person, leaving that side's columns
    // NULL. Both halves of the union must list the same twenty columns in the same order. The
    // conditions are pasted between WHERE and UNION, so they must be empty or whole lines that
    // start with AND and end with a line break. UNION drops duplicates, so the blank row appears
    // once however many rows SysVar has.
    return "SELECT AST.Name + PRS.NameFamily + ', ' + PRS.NameFirstGiven AS SortName,\r\n"
           "  RRS.idRosterResource, RRS.idResourceType, RRS.idBusinessUnit, RRS.idAsset,\r\n"
           "  COALESCE(PRS.Identifier, AST.Identifier) AS Identifier, AST.Name, AST.DateAcquisition,\r\n"
           "  AST.DateDisposal, RRS.idPerson, PRS.NameFamily, PRS.NameFirstGiven,\r\n"
           "  PRS.NameSecondGiven AS NameSecondgiven, PRS.DateBeginEmployment, PRS.DateEndEmployment,\r\n"
           "  PRS.PhHome, PRS.PhWork, PRS.PhMobile, PRS.FxHome,\r\n"
           "  CASE WHEN RRS.idAsset IS NOT NULL THEN 'Asset' WHEN RRS.idPerson IS NOT NULL THEN 'Person'\r\n"
           "  ELSE '' END AS SubClass\r\n"
           "FROM RosterResource RRS, Asset AST, Person PRS\r\n"
           "WHERE (AST.idAsset =* RRS.idAsset)\r\n"
           "  AND (PRS.idPerson =* RRS.idPerson)\r\n" +
           conditions +
           "UNION\r\n"
           "SELECT '(none)', NULL, NULL, NULL, NULL, '', '(none)', NULL, NULL, NULL, '', '', '', NULL,\r\n"
           "  NULL, '', '', '', '', ''\r\n"
           "FROM SysVar\r\n"
           "ORDER BY 1";
}

// Keeps resources whose time of service overlaps the period: begun by its end and not over before
// its beginning. A resource with neither begin date passes the first test, and one with neither
// end date the second, so open-ended service counts as available. Each marker is bound separately,
// hence the pairs _1 and _2 that receive the same value.
const char* const availableConditions =
    "  AND ((AST.DateAcquisition <= :DTEnd_1) OR (PRS.DateBeginEmployment <= :DTEnd_2)\r\n"
    "    OR ((AST.DateAcquisition IS NULL) AND (PRS.DateBeginEmployment IS NULL)))\r\n"
    "  AND ((AST.DateDisposal >= :DTBegin_1) OR (PRS.DateEndEmployment >= :DTBegin_2)\r\n"
    "    OR ((AST.DateDisposal IS NULL) AND (PRS.DateEndEmployment IS NULL)))\r\n";

// A reference table with a blank row whose id is NULL (or 0 with zeroId).
std::string LookupSql(const std::string& table, bool zeroId) {
    // The key column must be named id plus the table name: "RosterStatus" reads idRosterStatus.
    // The zero form suits qrySelect, which turns a missing status into 0, so that looking up 0
    // finds the blank row.
    return "SELECT id" + table + ", Name, Description FROM " + table + "\r\nUNION\r\nSELECT " +
           (zeroId ? "0" : "NULL") + ", '          ', '          ' FROM SysVar\r\nORDER BY 1";
}

// Optional columns of a slot, the ids first: the modify matches each old value, NULL included.
const char* const slotOptionalColumns[] = {"idResourceAllocationType",
                                           "idResourceAllocationStatus",
                                           "idStandInReasonType",
                                           "idResource_Rostered",
                                           "idResource_StandIn",
                                           "Rosterable",
                                           "Row"};
// Position i means the same column here, in TSlotNulls and in slotOptionalFields_. The assertion
// compares lengths but not order: the first slotIdCount entries are treated as ids, so a new id
// column belongs before Rosterable, together with a larger slotIdCount.
static_assert(std::size(slotOptionalColumns) == std::tuple_size_v<TDRoster::TSlotNulls>);

// oldIsNull[i]: the old value of slotOptionalColumns[i] is NULL, so the modify asks for NULL there.
std::string SlotModifySql(const TDRoster::TSlotNulls& oldIsNull) {
    // The key, the roster and the four date and time columns are compared with = in every variant,
    // so they must have held values when the row was read. Comparing old values in WHERE is what
    // detects a second writer: if one of these columns has changed since, the statement matches no
    // row.
    std::string sql =
        "UPDATE RosterSlot SET idRoster = :idRoster, idResourceAllocationType = "
        ":idResourceAllocationType, idResourceAllocationStatus = :idResourceAllocationStatus, "
        "idStandInReasonType = :idStandInReasonType, idResource_Rostered = :idResource_Rostered, "
        "idResource_StandIn = :idResource_StandIn, DateBegin = :DateBegin, TimeBegin = "
        ":TimeBegin, DateEnd = :DateEnd, TimeEnd = :TimeEnd, Rosterable = :Rosterable, Row = "
        ":Row\r\nWHERE (idRosterSlot = :OLD_idRosterSlot) AND (idRoster = :OLD_idRoster)\r\n"
        "  AND (DateBegin = :OLD_DateBegin) AND (TimeBegin = :OLD_TimeBegin)\r\n"
        "  AND (DateEnd = :OLD_DateEnd) AND (TimeEnd = :OLD_TimeEnd)";
    // With idResource_StandIn formerly NULL this adds "AND (idResource_StandIn IS NULL)" and no
    // parameter; otherwise it adds "= :OLD_idResource_StandIn". The set of parameters therefore
    // changes with the flags. The column name is passed twice because the second form uses it
    // twice.
    for (std::size_t i = 0; i < std::size(slotOptionalColumns); ++i)
        sql += Format(oldIsNull[i] ? "\r\n  AND (%s IS NULL)" : "\r\n  AND (%s = :OLD_%s)",
                      {slotOptionalColumns[i], slotOptionalColumns[i]});
    return sql;
}

// CopySlots runs this statement too and fills each parameter from the source column of the same
// name, so parameter names must stay equal to the column names of RosterSlot.
const char* const slotInsertSql =
    "INSERT INTO RosterSlot (idRosterSlot, idRoster, idResourceAllocationType, idResourceAllocationStatus, "
    "idStandInReasonType, idResource_Rostered, idResource_StandIn, DateBegin, TimeBegin, DateEnd, TimeEnd, "
    "Rosterable, Row)\r\nVALUES (:idRosterSlot, :idRoster, :idResourceAllocationType, "
    ":idResourceAllocationStatus, :idStandInReasonType, :idResource_Rostered, :idResource_StandIn, "
    ":DateBegin, :TimeBegin, :DateEnd, :TimeEnd, :Rosterable, :Row)";

std::string ShortDateTimeFormat() {
    return FormatSettings.ShortDateFormat + " " + FormatSettings.ShortTimeFormat;
}

// Date + time of a row, or nothing when either is NULL.
std::optional<TDateTime> Moment(TField* date, TField* time) {
    // The whole days of the date and the fraction of the time simply add up: 45000 and 0.25 give
    // 45000.25, which is 06:00 on that day. Returning nothing for a missing part keeps it distinct
    // from day 0 or midnight.
    if (date->IsNull() || time->IsNull()) return std::nullopt;
    return date->GetAsDateTime() + time->GetAsDateTime();
}

std::optional<TDateTime> Moment(TDataSet* dataSet, const char* dateField, const char* timeField) {
    return Moment(dataSet->FieldByName(dateField), dataSet->FieldByName(timeField));
}

void SetMoment(TDataSet* dataSet, const char* dateField, const char* timeField, TDateTime value) {
    // Seconds are cut, not rounded: 08:30:45 is stored as 08:30. Date and time come from one
    // split, so a value just short of midnight cannot get the date of one day and the time of
    // another.
    const TDateTimeParts parts = SplitDateTime(value, spMinute);
    dataSet->FieldByName(dateField)->SetAsDateTime(parts.Date);
    dataSet->FieldByName(timeField)->SetAsDateTime(parts.Time);
}

std::optional<TDateTime> OptionalTime(TField* field) {
    if (field->IsNull()) return std::nullopt;
    return field->GetAsDateTime();
}

// The counterpart of OptionalTime. The two together carry a missing time through a copy without
// turning it into 0, which would read as midnight.
void SetOptionalTime(TField* field, const std::optional<TDateTime>& value) {
    if (value)
        field->SetAsDateTime(*value);
    else
        field->Clear();
}

// A slot value the file holds as NULL: NULL itself, or 0 in an id column, since 0 goes to the file as
// NULL.
bool NullInFile(const Variant& value, bool id) {
    // The order of the tests matters: AsDouble is reached only for an id that holds a value. For
    // columns that are not ids, 0 is a real value and stays one.
    return VarIsNull(value) || VarIsEmpty(value) || (id && value.AsDouble() == 0);
}

// Raised when the slot statement lacks a parameter that the update handler depends on. Stopping
// here is better than running a modify that leaves out a comparison or an insert that leaves out
// an id.
[[noreturn]] void NoSlotParameter(const std::string& name) {
    throw Exception("The slot statement has no parameter '" + name + "'.");
}

} // namespace

// Rounding to whole seconds comes first, so that binary noise does not cost a minute:
// 45000.9999999 lies 0.009 seconds before midnight, rounds to the next midnight and yields day
// 45001 at 00:00, not day 45000 at 23:59.
TDateTimeParts SplitDateTime(TDateTime value, TSplitPrecision precision) {
    // Whole seconds, counted once; the parts are cut from that count so they always agree.
    auto seconds = static_cast<long long>(std::floor(value * 86400.0 + 0.5));
    long long days = seconds / 86400;
    long long secondOfDay = seconds % 86400;
    // Integer division truncates toward zero, so moments before day 0 leave a negative remainder.
    // One second before day 0 gives days 0 and remainder -1, corrected here to day -1 and second
    // 86399, which keeps the time part within 0 to 86399.
    if (secondOfDay < 0) {
        secondOfDay += 86400;
        --days;
    }
    // Cutting within the day already determined can only lower the second of day to the start of
    // its minute, so the date stays right: 86399 becomes 86340, which is 23:59.
    if (precision == spMinute) secondOfDay -= secondOfDay % 60;
    return {static_cast<TDateTime>(days), static_cast<TDateTime>(secondOfDay) / 86400.0};
}

TDRoster::TDRoster(TComponent* owner)
    : TDataModule(owner), resourceList_(new TStringList()), resourceInclusiveList_(new TStringList()),
      resourceLookupList_(new TStringList()) {
    SetName("DRoster");
    // Queries first, because the fields are made from them; fields before OpenQueries, because the
    // calculated and lookup fields have to exist when a dataset opens.
    CreateQueries();
    CreateFields();
    // Taken while the text still holds its "(7=7)" mark. RefreshRosterResources starts from this
    // copy, since the query's own text loses the mark once a workgroup has been put in.
    rosterResourceSql_ = qryRosterResource->GetSQL()->GetText();
    // A third of a day, eight hours.
    DefaultSlotLength = 1.0 / 3;
    OpenQueries();
}

TDRoster::~TDRoster() {
    // The BeforeClose handlers clear the string lists and the name map, which are members of this
    // class and are gone once the destructor body has ended. Closing here runs those handlers
    // while their targets still exist.
    CloseQueries();
}

// Creates queries, data sources, update statements and event handlers but opens none of them. The
// order inside counts where one object is handed to another, as with a query and its data source,
// or uspRosterSlot and qryRosterSlot.
void TDRoster::CreateQueries() {
    // Two levels in one result: type 3 is 'RosterType:3' under 'ROOT', and its roster 12 is
    // 'Roster:12' under 'RosterType:3'. The prefixes keep equal numbers of the two tables apart.
    // TableName tells the handlers which kind of row they have, and with it which table to write.
    // Type rows carry 0 as idRoster. The union takes its column names from the first half, so both
    // halves must keep the same order.
    qrySelect = NewQuery(
        this, "qrySelect",
        {"SELECT 'Roster' AS TableName, 'Roster:' + TRIM(STR(RST.idRoster)) AS TreeId,",
         "  'RosterType:' + TRIM(STR(RST.idRosterType)) AS ParentTreeId, STT.Name AS Name,",
         "  '' AS Description, COALESCE(RST.idRosterType, 0) AS idRosterType,",
         "  COALESCE(RST.idRoster, 0) AS idRoster, RST.DateBegin, RST.TimeBegin, RST.DateEnd, RST.TimeEnd,",
         "  0 AS DurationRosterSlot, 0 AS SlackBetweenRosters,",
         "  COALESCE(TYP.idBusinessUnit, 0) AS idBusinessUnit,",
         "  COALESCE(RST.idRosterStatus, 0) AS idRosterStatus, RST.LimitHours,",
         "  CONVERT(TIME, RST.LimitHoursBegin) AS LimitHoursBegin,",
         "  CONVERT(TIME, RST.LimitHoursEnd) AS LimitHoursEnd, TYP.ConstrainResources",
         "FROM Roster RST, RosterStatus STT, RosterType TYP",
         "WHERE (STT.idRosterStatus =* RST.idRosterStatus)", "  AND (TYP.idRosterType = RST.idRosterType)",
         "UNION", "SELECT 'RosterType', 'RosterType:' + TRIM(STR(TYP.idRosterType)), 'ROOT', TYP.Name,",
         "  TYP.Description, COALESCE(TYP.idRosterType, 0), 0, TYP.DateBegin, TYP.TimeBegin, TYP.DateEnd,",
         "  TYP.TimeEnd, TYP.DurationRosterSlot, TYP.SlackBetweenRosters, COALESCE(TYP.idBusinessUnit, 0),",
         "  0, TYP.LimitHours, TYP.LimitHoursBegin, TYP.LimitHoursEnd, TYP.ConstrainResources",
         "FROM RosterType TYP"});
    qrySelect->SetCachedUpdates(true);
    qrySelect->SetRequestLive(true);
    qrySelect->SetEditable(true);
    qrySelect->SetLocateInsert(true);
    qrySelect->SetEmptyFieldToNull(true);

    qryRosterSlot = NewQuery(this, "qryRosterSlot",
                             {"SELECT SLT.*", "FROM RosterSlot SLT", "WHERE (SLT.idRoster = :idRoster)",
                              "ORDER BY SLT.DateBegin, SLT.TimeBegin"});
    qryRosterSlot->SetUniDirectional(true);
    qryRosterSlot->SetCachedUpdates(true);
    qryRosterSlot->SetEditable(true);

    // "(7=7)" is true for each row and serves as a mark: RefreshRosterResources replaces it with a
    // workgroup condition when resources are constrained.
    qryRosterResource = NewQuery(this, "qryRosterResource",
                                 {ResourceListSql(std::string(availableConditions) + "  AND (7=7)\r\n")});
    // Besides the workgroup's own resources, this takes in those the roster already uses as
    // rostered or alternate. Without that part, a slot allocated to a resource of another
    // workgroup would find no name once the slot lookups are switched to this list.
    qryRosterResourceInclusive = NewQuery(
        this, "qryRosterResourceInclusive",
        {ResourceListSql(std::string(availableConditions) +
                         "  AND ((RRS.idBusinessUnit = :idBusinessUnit) OR RRS.idRosterResource IN (\r\n"
                         "    SELECT DISTINCT idResource_Rostered FROM RosterSlot\r\n"
                         "    WHERE (idRoster = :idRoster_1) AND (idResource_Rostered IS NOT NULL)\r\n"
                         "    UNION\r\n"
                         "    SELECT DISTINCT idResource_StandIn FROM RosterSlot\r\n"
                         "    WHERE (idRoster = :idRoster_2) AND (idResource_StandIn IS NOT NULL)))\r\n")});
    // No conditions at all, so names are found even for resources whose service lies outside the
    // roster's dates.
    qryRosterResourceLookup = NewQuery(this, "qryRosterResourceLookup", {ResourceListSql("")});

    qryRosterStatus = NewQuery(this, "qryRosterStatus", {LookupSql("RosterStatus", true)});
    qryResourceAllocationStatus =
        NewQuery(this, "qryResourceAllocationStatus", {LookupSql("ResourceAllocationStatus", false)});
    qryResourceAllocationType =
        NewQuery(this, "qryResourceAllocationType", {LookupSql("ResourceAllocationType", false)});
    qryStandInReasonType = NewQuery(this, "qryStandInReasonType", {LookupSql("StandInReasonType", false)});
    for (TOdQuery* query : {qryResourceAllocationStatus, qryResourceAllocationType, qryStandInReasonType}) {
        query->SetUniDirectional(true);
        query->SetCached(true);
    }
    qryResourceType = NewQuery(this, "qryResourceType", {LookupSql("ResourceType", false)});
    qryResourceConstraintType =
        NewQuery(this, "qryResourceConstraintType", {LookupSql("ResourceConstraintType", false)});
    // The blank row has id 0, the value qrySelect gives a type without a workgroup. Its name
    // consists of spaces and so sorts ahead of the real names.
    qryBusinessUnit =
        NewQuery(this, "qryBusinessUnit",
                 {"SELECT idBusinessUnit, idBusinessUnitType, Name, Description FROM BusinessUnit", "UNION",
                  "SELECT DISTINCT 0, 0, '          ', '          ' FROM SysVar", "ORDER BY 3"});
    qryRosterType = NewQuery(this, "qryRosterType",
                             {"SELECT idRosterType, idBusinessUnit, Name, Description, DateBegin, TimeBegin,",
                              "  DateEnd, TimeEnd, DurationRosterSlot, SlackBetweenRosters",
                              "FROM RosterType", "ORDER BY Description"});

    // Persons and assets rostered or alternate in the roster outside their employment or service: the
    // begin's date before the first day, or the end after the last day is over.
    qryCheckSlotAllocationDates = NewQuery(
        this, "qryCheckSlotAllocationDates",
        {"SELECT DISTINCT PRS.NameFamily, PRS.NameFirstGiven, PRS.NameSecondGiven, AST.Name",
         "FROM RosterSlot SLT, RosterResource RRS, Person PRS, Asset AST", "WHERE (SLT.idRoster = :idRoster)",
         "  AND ((RRS.idRosterResource = SLT.idResource_Rostered) OR (RRS.idRosterResource = "
         "SLT.idResource_StandIn))",
         "  AND (PRS.idPerson =* RRS.idPerson)", "  AND (AST.idAsset =* RRS.idAsset)",
         "  AND (((PRS.DateBeginEmployment IS NOT NULL) AND (SLT.DateBegin < PRS.DateBeginEmployment))",
         "    OR ((PRS.DateEndEmployment IS NOT NULL) AND (SLT.DateEnd + SLT.TimeEnd > PRS.DateEndEmployment "
         "+ "
         "1))",
         "    OR ((AST.DateAcquisition IS NOT NULL) AND (SLT.DateBegin < AST.DateAcquisition))",
         "    OR ((AST.DateDisposal IS NOT NULL) AND (SLT.DateEnd + SLT.TimeEnd > AST.DateDisposal + 1)))"});
    // Slots whose rostered resource has a constraint overlapping them; touching periods do not overlap.
    qryCheckConstraints = NewQuery(
        this, "qryCheckConstraints",
        {"SELECT SLT.idRosterSlot, SLT.idResource_Rostered AS idResource, SLT.DateBegin AS SlotDateBegin,",
         "  SLT.TimeBegin AS SlotTimeBegin, SLT.DateEnd AS SlotDateEnd, SLT.TimeEnd AS SlotTimeEnd,",
         "  C.idResourceConstraintType, C.DateBegin, C.TimeBegin, C.DateEnd, C.TimeEnd",
         "FROM RosterSlot SLT, ResourceConstraint C", "WHERE (SLT.idRoster = :idRoster)",
         "  AND (C.idRosterResource = SLT.idResource_Rostered)",
         "  AND (SLT.DateBegin + SLT.TimeBegin < C.DateEnd + C.TimeEnd)",
         "  AND (C.DateBegin + C.TimeBegin < SLT.DateEnd + SLT.TimeEnd)",
         "ORDER BY C.DateBegin, C.TimeBegin"});
    qryRosterValidation = NewQuery(this, "qryRosterValidation");
    // The statement has to be complete before CreateFields runs, because CreateValidationFields
    // makes the fields of this query and hangs lookups on its columns.
    TValidationChecks commitments{false, false, false, true, false};
    for (const std::string& line : RosterValidationSql(0, commitments))
        qryRosterValidation->GetSQL()->Add(line);
    qryRosterValidation->SetUniDirectional(true);
    qryRosterValidation->SetCached(true);
    qryUpdate = NewQuery(this, "qryUpdate");
    qrySource = NewQuery(this, "qrySource");
    // CopySlots fetches the rows to the end to count them and then starts again from the first, so
    // they have to be kept.
    qrySource->SetCached(true);
    qry = NewQuery(this, "qry");

    dasSelect = NewDataSource(this, "dasSelect", qrySelect);
    dasRosterSlot = NewDataSource(this, "dasRosterSlot", qryRosterSlot);
    dasRosterResource = NewDataSource(this, "dasRosterResource", qryRosterResource);
    dasRosterResourceInclusive =
        NewDataSource(this, "dasRosterResourceInclusive", qryRosterResourceInclusive);
    dscRosterResourceLookup = NewDataSource(this, "dscRosterResourceLookup", qryRosterResourceLookup);
    dasRosterStatus = NewDataSource(this, "dasRosterStatus", qryRosterStatus);
    dasRosterType = NewDataSource(this, "dasRosterType", qryRosterType);
    dasBusinessUnit = NewDataSource(this, "dasBusinessUnit", qryBusinessUnit);
    dasResourceAllocationStatus =
        NewDataSource(this, "dasResourceAllocationStatus", qryResourceAllocationStatus);
    dasResourceAllocationType = NewDataSource(this, "dasResourceAllocationType", qryResourceAllocationType);
    dasStandInReasonType = NewDataSource(this, "dasStandInReasonType", qryStandInReasonType);
    dasResourceConstraintType = NewDataSource(this, "dasResourceConstraintType", qryResourceConstraintType);
    dscResourceType = NewDataSource(this, "dscResourceType", qryResourceType);
    // Links the query to the tree, so that its idRoster parameter follows the current row there.
    qryCheckConstraints->SetDataSource(dasSelect);

    // Name is absent on purpose of the data: a roster has no name of its own, the tree shows that
    // of its status, and qrySelectBeforePost copies it into the row. Storing idRosterStatus is
    // therefore enough.
    uspRoster = NewUpdateSQL(
        this, "uspRoster",
        "UPDATE Roster SET idRosterType = :idRosterType, DateBegin = :DateBegin, TimeBegin = :TimeBegin, "
        "DateEnd = :DateEnd, TimeEnd = :TimeEnd, idRosterStatus = :idRosterStatus, LimitHours = :LimitHours, "
        "LimitHoursBegin = CONVERT(TIME, :LimitHoursBegin), LimitHoursEnd = CONVERT(TIME, :LimitHoursEnd)\r\n"
        "WHERE idRoster = :idRoster",
        "INSERT INTO Roster (idRoster, idRosterType, idRosterStatus, DateBegin, TimeBegin, DateEnd, TimeEnd, "
        "LimitHours, LimitHoursBegin, LimitHoursEnd)\r\nVALUES (:idRoster, :idRosterType, :idRosterStatus, "
        ":DateBegin, :TimeBegin, :DateEnd, :TimeEnd, :LimitHours, CONVERT(TIME, :LimitHoursBegin), "
        "CONVERT(TIME, :LimitHoursEnd))",
        "DELETE FROM Roster WHERE idRoster = :idRoster");
    // A type is deleted only while no roster refers to it: the key would take the rosters with it.
    uspRosterType = NewUpdateSQL(
        this, "uspRosterType",
        "UPDATE RosterType SET Name = :Name, Description = :Description, DateBegin = :DateBegin, TimeBegin = "
        ":TimeBegin, DateEnd = :DateEnd, TimeEnd = :TimeEnd, DurationRosterSlot = :DurationRosterSlot, "
        "SlackBetweenRosters = :SlackBetweenRosters, idBusinessUnit = :idBusinessUnit, LimitHours = "
        ":LimitHours, LimitHoursBegin = CONVERT(TIME, :LimitHoursBegin), LimitHoursEnd = CONVERT(TIME, "
        ":LimitHoursEnd), ConstrainResources = :ConstrainResources\r\nWHERE idRosterType = :idRosterType",
        "INSERT INTO RosterType (idRosterType, idBusinessUnit, Name, Description, DateBegin, TimeBegin, "
        "DateEnd, "
        "TimeEnd, DurationRosterSlot, SlackBetweenRosters, LimitHours, LimitHoursBegin, LimitHoursEnd, "
        "ConstrainResources)\r\nVALUES (:idRosterType, :idBusinessUnit, :Name, :Description, :DateBegin, "
        ":TimeBegin, :DateEnd, :TimeEnd, :DurationRosterSlot, :SlackBetweenRosters, :LimitHours, "
        "CONVERT(TIME, :LimitHoursBegin), CONVERT(TIME, :LimitHoursEnd), :ConstrainResources)",
        "DELETE FROM RosterType WHERE (idRosterType = :idRosterType)\r\n"
        "  AND NOT EXISTS (SELECT * FROM Roster WHERE Roster.idRosterType = RosterType.idRosterType)");
    // The first modify text is made from the same flags that slotModifyNulls_ holds. The two have
    // to agree from the start, because qryRosterSlotUpdateRecord makes the text again only when
    // the flags differ.
    uspRosterSlot = NewUpdateSQL(this, "uspRosterSlot", SlotModifySql(slotModifyNulls_), slotInsertSql,
                                 "DELETE FROM RosterSlot WHERE idRosterSlot = :idRosterSlot");
    qryRosterSlot->SetUpdateObject(uspRosterSlot);

    qrySelect->BeforeInsert = [this](TDataSet* dataSet) { qrySelectBeforeInsert(dataSet); };
    qrySelect->BeforePost = [this](TDataSet* dataSet) { qrySelectBeforePost(dataSet); };
    qrySelect->BeforeDelete = [this](TDataSet* dataSet) { qrySelectBeforeDelete(dataSet); };
    qrySelect->OnUpdateRecord = [this](TDataSet* dataSet, TUpdateKind kind, bool& apply) {
        qrySelectUpdateRecord(dataSet, kind, apply);
    };
    qrySelect->OnCalcFields = [this](TDataSet* dataSet) { qrySelectCalcFields(dataSet); };
    qryRosterSlot->OnNewRecord = [this](TDataSet* dataSet) { qryRosterSlotNewRecord(dataSet); };
    qryRosterSlot->BeforePost = [this](TDataSet* dataSet) { qryRosterSlotBeforePost(dataSet); };
    qryRosterSlot->BeforeScroll = [this](TDataSet* dataSet) { qryRosterSlotBeforeScroll(dataSet); };
    // Cancelling an insert runs the scroll events too: that row is dropped, never posted.
    qryRosterSlot->BeforeCancel = [this](TDataSet* dataSet) {
        // The state must be read before the cancel, since afterwards the insert state is gone.
        // Assigning the result of the test, not just setting true, also means that cancelling an
        // edit clears a flag left from before.
        cancellingInsert_ = dataSet->GetState() == dsInsert;
    };
    qryRosterSlot->OnCalcFields = [this](TDataSet* dataSet) { qryRosterSlotCalcFields(dataSet); };
    qryRosterSlot->OnUpdateRecord = [this](TDataSet* dataSet, TUpdateKind kind, bool& apply) {
        qryRosterSlotUpdateRecord(dataSet, kind, apply);
    };

    // The parameters are filled at each opening, so callers need only close and open the query to
    // make it follow the tree's current row.
    qryRosterResource->BeforeOpen = [this](TDataSet*) { SetResourceListParams(qryRosterResource); };
    qryRosterResource->AfterOpen = [this](TDataSet* dataSet) { qryRosterResourceAfterOpen(dataSet); };
    qryRosterResource->BeforeClose = [this](TDataSet* dataSet) { qryRosterResourceBeforeClose(dataSet); };
    qryRosterResource->AfterPost = [this](TDataSet* dataSet) { qryRosterResourceAfterPost(dataSet); };
    qryRosterResourceInclusive->BeforeOpen = [this](TDataSet*) {
        SetResourceListParams(qryRosterResourceInclusive);
    };
    qryRosterResourceInclusive->AfterOpen = [this](TDataSet* dataSet) {
        LoadStringsFromDataSet(resourceInclusiveList_.get(), dataSet, "idRosterResource", "Display");
    };
    qryRosterResourceInclusive->BeforeClose = [this](TDataSet*) { resourceInclusiveList_->Clear(); };
    qryRosterResourceLookup->AfterOpen = [this](TDataSet* dataSet) {
        LoadStringsFromDataSet(resourceLookupList_.get(), dataSet, "idRosterResource", "Display");
        // The first entry of an id, as a search of the list finds it.
        for (int i = 0; i < resourceLookupList_->GetCount(); ++i)
            resourceLookupNames_.emplace(ObjectToId(resourceLookupList_->GetObjects(i)),
                                         resourceLookupList_->GetStrings(i));
    };
    qryRosterResourceLookup->BeforeClose = [this](TDataSet*) {
        resourceLookupList_->Clear();
        resourceLookupNames_.clear();
    };

    // The tree is not in this list: qrySelectBeforeDelete checks for dependent rosters first and
    // asks for confirmation itself.
    for (TOdQuery* query :
         {qryRosterResource, qryRosterStatus, qryResourceAllocationStatus, qryResourceAllocationType,
          qryStandInReasonType, qryResourceType, qryResourceConstraintType, qryBusinessUnit, qryRosterType})
        query->BeforeDelete = [](TDataSet*) { ConfirmDelete(); };
}

void TDRoster::CreateFields() {
    // These come before the resource queries because BusinessUnit and ResourceType there look up
    // the Display field that is added here.
    for (TOdQuery* query :
         {qryRosterStatus, qryResourceAllocationStatus, qryResourceAllocationType, qryStandInReasonType,
          qryResourceType, qryResourceConstraintType, qryBusinessUnit, qryRosterType}) {
        CreateDataFields(query);
        AddCalcField(query, "Display", ftString, 150);
        query->OnCalcFields = CalcDisplayField;
    }
    for (TOdQuery* query : {qryRosterResource, qryRosterResourceInclusive, qryRosterResourceLookup}) {
        CreateDataFields(query);
        AddCalcField(query, "Display", ftString, query == qryRosterResourceLookup ? 150 : 62);
        AddLookupField(query, "BusinessUnit", 150, qryBusinessUnit, "idBusinessUnit", "idBusinessUnit",
                       "Display");
        AddLookupField(query, "ResourceType", 150, qryResourceType, "idResourceType", "idResourceType",
                       "Display");
        // The lists are read once; each resource reads its workgroup and type from a list of keys.
        for (const char* name : {"BusinessUnit", "ResourceType"})
            query->FieldByName(name)->SetLookupCache(true);
        query->OnCalcFields = [](TDataSet* dataSet) { DMain->CalcResourceDisplay(dataSet, ""); };
    }
    CreateDataFields(qryCheckSlotAllocationDates);
    AddCalcField(qryCheckSlotAllocationDates, "Display", ftString, 150);
    qryCheckSlotAllocationDates->OnCalcFields = [](TDataSet* dataSet) {
        DMain->CalcResourceDisplay(dataSet, "");
    };
    CreateDataFields(qryCheckConstraints);
    AddLookupField(qryCheckConstraints, "Resource", 150, qryRosterResourceLookup, "idResource",
                   "idRosterResource", "Display");
    AddLookupField(qryCheckConstraints, "ResourceConstraintType", 30, qryResourceConstraintType,
                   "idResourceConstraintType", "idResourceConstraintType", "Name");

    CreateValidationFields();

    CreateDataFields(qrySelect);
    qrySelect->FieldByName("idRosterType")->SetRequired(true);
    for (const char* name : {"DTBegin", "DTEnd"}) {
        auto* field = static_cast<TDateTimeField*>(AddCalcField(qrySelect, name, ftDateTime));
        field->SetDisplayLabel(name == std::string("DTBegin") ? "Begin" : "End");
        field->SetDisplayFormat(ShortDateTimeFormat());
    }
    AddCalcField(qrySelect, "Display", ftString, 30);
    const auto field = [this](const char* name) { return qrySelect->FieldByName(name); };
    // Kept as pointers because qrySelectCalcFields runs for row after row and would otherwise
    // search eight names each time. The initializer works by position, so its order must match the
    // members of TSelectFields. Fields of qrySelect must not be recreated after this.
    selectFields_ = {field("Name"),    field("Display"), field("DateBegin"), field("TimeBegin"),
                     field("DateEnd"), field("TimeEnd"), field("DTBegin"),   field("DTEnd")};
    // This fires for assignments in code as well as for the user's edits, which is why the
    // new-record methods set LimitHours before the two limit times.
    qrySelect->FieldByName("LimitHours")->OnChange = [this](TField* sender) {
        qrySelectLimitHoursChange(sender);
    };

    CreateDataFields(qryRosterSlot);
    for (const char* name :
         {"idRosterSlot", "idRoster", "idResourceAllocationType", "idResourceAllocationStatus",
          "idStandInReasonType", "idResource_Rostered", "idResource_StandIn"})
        qryRosterSlot->FieldByName(name)->SetVisible(false);
    for (const char* name : {"DateBegin", "TimeBegin"})
        qryRosterSlot->FieldByName(name)->SetDisplayLabel("From");
    for (const char* name : {"DateEnd", "TimeEnd"})
        qryRosterSlot->FieldByName(name)->SetDisplayLabel("To");
    AddCalcField(qryRosterSlot, "Duration", ftString, 15);
    AddLookupField(qryRosterSlot, "Type", 30, qryResourceAllocationType, "idResourceAllocationType",
                   "idResourceAllocationType", "Name");
    AddLookupField(qryRosterSlot, "Status", 30, qryResourceAllocationStatus, "idResourceAllocationStatus",
                   "idResourceAllocationStatus", "Name");
    AddLookupField(qryRosterSlot, "Reason", 30, qryStandInReasonType, "idStandInReasonType",
                   "idStandInReasonType", "Name");
    AddLookupField(qryRosterSlot, "Resource", 150, qryRosterResourceLookup, "idResource_Rostered",
                   "idRosterResource", "Display");
    AddLookupField(qryRosterSlot, "StandIn", 150, qryRosterResourceLookup, "idResource_StandIn",
                   "idRosterResource", "Display");
    // A roster's rows look up the same few resources and reference rows again and again.
    for (const char* name : {"Type", "Status", "Reason", "Resource", "StandIn"})
        qryRosterSlot->FieldByName(name)->SetLookupCache(true);
    // The handlers recognize a statement parameter's column by comparing field pointers with this
    // array, so it takes the order of slotOptionalColumns.
    for (std::size_t i = 0; i < std::size(slotOptionalColumns); ++i)
        slotOptionalFields_[i] = qryRosterSlot->FieldByName(slotOptionalColumns[i]);
}

void TDRoster::CreateValidationFields() {
    CreateDataFields(qryRosterValidation);
    for (const auto& [name, key] : {std::pair{"ResourceError", "idResource_Error"},
                                    {"ResourceRostered", "idResource_Rostered"},
                                    {"ResourceStandIn", "idResource_StandIn"}}) {
        // Three different keys of a finding are resolved through the same unrestricted resource
        // list, so a resource outside its dates still gets a name.
        AddLookupField(qryRosterValidation, name, 150, qryRosterResourceLookup, key, "idRosterResource",
                       "Display");
        qryRosterValidation->FieldByName(name)->SetLookupCache(true);
    }
    // Rows share their slot: the row's place in the result is what tells a finding from the next.
    AddCalcField(qryRosterValidation, "RowNumber", ftInteger);
    qryRosterValidation->OnCalcFields = [](TDataSet* dataSet) {
        dataSet->FieldByName("RowNumber")->SetAsInteger(dataSet->GetRecNo());
    };
    qryRosterValidation->BeforeOpen = [this](TDataSet* dataSet) { qryRosterValidationBeforeOpen(dataSet); };
}

// Runs at each opening, not once at creation, so the formats follow the settings in force and the
// cached lookup lists are current.
void TDRoster::qryRosterValidationBeforeOpen(TDataSet* dataSet) {
    // Times where the column holds one, and the limit hours; the rest are dates.
    for (int i = 0; i < dataSet->GetFieldCount(); ++i) {
        // The cast yields null for a field that is not a date or time, and the loop passes over
        // it.
        auto* field = dynamic_cast<TDateTimeField*>(dataSet->GetFields()->GetFields(i));
        if (!field) continue;
        const std::string name = field->GetFieldName();
        // The test ignores case for "TIME". The limit hours need their own prefix because they
        // hold times although their names need not say so.
        const bool time =
            UpperCase(name).find("TIME") != std::string::npos || name.starts_with("RosterLimitHours");
        field->SetDisplayFormat(time ? FormatSettings.ShortTimeFormat : FormatSettings.ShortDateFormat);
    }
    // Resources may have changed since the last check.
    for (const char* name : {"ResourceError", "ResourceRostered", "ResourceStandIn"})
        dataSet->FieldByName(name)->RefreshLookupList();
}

// qrySelect is still closed when the resource list opens, so SetResourceListParams sees no roster
// and clears the dates. qryRosterResourceLookup is not listed because opening qryRosterResource
// opens it through AfterOpen. The slots come last, after the lists their lookup fields read.
void TDRoster::OpenQueries() {
    for (TOdQuery* query :
         {qryBusinessUnit, qryResourceAllocationStatus, qryResourceAllocationType, qryStandInReasonType,
          qryResourceConstraintType, qryRosterResource, qryRosterResourceInclusive, qryRosterStatus,
          qryRosterType, qryResourceType, qrySelect, qryRosterSlot})
        query->Open();
}

// The reverse of OpenQueries, so that the slots and the tree go before the lists they look up.
// Closing qryRosterResource also closes the unrestricted lookup query, through its BeforeClose.
void TDRoster::CloseQueries() {
    for (TOdQuery* query :
         {qryRosterSlot, qrySelect, qryResourceType, qryRosterType, qryRosterStatus,
          qryRosterResourceInclusive, qryRosterResource, qryResourceConstraintType, qryStandInReasonType,
          qryResourceAllocationType, qryResourceAllocationStatus, qryBusinessUnit})
        query->Close();
}

// ---- the tree of roster types and rosters --------------------------------------------------

void TDRoster::qrySelectCalcFields(TDataSet*) {
    const TSelectFields& f = selectFields_;
    SetDisplayFromName(f.Name, f.Display);
    // DTBegin and DTEnd stay empty when either the date or the time is missing, so a half-filled
    // moment is not shown as midnight or as day 0.
    SetOptionalTime(f.DTBegin, Moment(f.DateBegin, f.TimeBegin));
    SetOptionalTime(f.DTEnd, Moment(f.DateEnd, f.TimeEnd));
}

// Copies what a new row inherits while the old row is still current. PrepareNewRoster reads the
// copy later, when qrySelect already stands on the blank row. Resetting first matters for an empty
// tree: the early return then leaves defaults instead of values from an earlier insert.
void TDRoster::qrySelectBeforeInsert(TDataSet* dataSet) {
    insert_ = TInsertContext();
    if (dataSet->IsEmpty()) return;
    insert_.TableName = dataSet->FieldByName("TableName")->GetAsString();
    insert_.ParentTreeId = dataSet->FieldByName("ParentTreeId")->GetAsString();
    insert_.TreeId = dataSet->FieldByName("TreeId")->GetAsString();
    insert_.idRosterType = dataSet->FieldByName("idRosterType")->GetAsInteger();
    insert_.idBusinessUnit = dataSet->FieldByName("idBusinessUnit")->GetAsInteger();
    // 0 stands for a missing begin. It is smaller than real dates, so the std::max in
    // PrepareNewRoster lets the end of the last roster win.
    insert_.Begin = Moment(dataSet, "DateBegin", "TimeBegin").value_or(0);
    const std::optional<TDateTime> end = Moment(dataSet, "DateEnd", "TimeEnd");
    insert_.EndIsNull = !end;
    insert_.End = end.value_or(0);
    insert_.LimitHours = dataSet->FieldByName("LimitHours")->GetAsString();
    insert_.LimitHoursBegin = OptionalTime(dataSet->FieldByName("LimitHoursBegin"));
    insert_.LimitHoursEnd = OptionalTime(dataSet->FieldByName("LimitHoursEnd"));
    insert_.ConstrainResources = dataSet->FieldByName("ConstrainResources")->GetAsString();
}

// Call it once qrySelect is in insert state, because both branches assign fields of the current
// row, and after qrySelectBeforeInsert has filled insert_. A name other than the two leaves the
// row untouched.
void TDRoster::PrepareNewRecord(const std::string& tableName) {
    if (tableName == "Roster")
        PrepareNewRoster();
    else if (tableName == "RosterType")
        PrepareNewRosterType();
}

void TDRoster::PrepareNewRoster() {
    TDataSet* row = qrySelect;
    row->FieldByName("TableName")->SetAsString("Roster");
    // A new roster goes below the selected type or beside the selected roster: standing on
    // 'RosterType:3' or on its child 'Roster:12', the parent becomes 'RosterType:3' either way.
    row->FieldByName("ParentTreeId")
        ->SetAsString(insert_.TableName == "RosterType" ? insert_.TreeId : insert_.ParentTreeId);
    row->FieldByName("idRosterType")->SetAsInteger(insert_.idRosterType);
    row->FieldByName("idBusinessUnit")->SetAsInteger(insert_.idBusinessUnit);
    // No status reads 0, as a stored roster without one does, so the lists show "(none)" for it.
    row->FieldByName("idRosterStatus")->SetAsInteger(0);
    const int id = DMain->GetNextTableId("Roster");
    row->FieldByName("idRoster")->SetAsInteger(id);
    row->FieldByName("TreeId")->SetAsString(Format("Roster:%d", {id}));
    // The later of two moments: the end reported for the type's last roster and the begin of the
    // row the insert started from. With a last end of 10 June and a selected begin of 3 June, the
    // new roster starts on 10 June.
    const TDateTime begin = std::max(DMain->GetLastRosterEnd(insert_.idRosterType), insert_.Begin);
    TDateTime end = begin + DMain->GetMaxRosterDuration(insert_.idRosterType);
    // A duration of 0 would make begin and end equal, which qrySelectBeforePost refuses, so one
    // week is proposed instead.
    if (end == begin) end = begin + 7;
    SetMoment(row, "DateBegin", "TimeBegin", begin);
    SetMoment(row, "DateEnd", "TimeEnd", end);
    row->FieldByName("ConstrainResources")->SetAsString(insert_.ConstrainResources);
    // Assigned before the limit times: its change handler fills empty ones with 06:00 and 18:00,
    // and the next two assignments then put the inherited values, or their absence, in place.
    row->FieldByName("LimitHours")->SetAsString(insert_.LimitHours);
    // The limit times are copied as they are: 00:00 is a time, only a missing one stays missing.
    SetOptionalTime(row->FieldByName("LimitHoursBegin"), insert_.LimitHoursBegin);
    SetOptionalTime(row->FieldByName("LimitHoursEnd"), insert_.LimitHoursEnd);
}

void TDRoster::PrepareNewRosterType() {
    TDataSet* row = qrySelect;
    row->FieldByName("TableName")->SetAsString("RosterType");
    row->FieldByName("ParentTreeId")->SetAsString("ROOT");
    const int id = DMain->GetNextTableId("RosterType");
    row->FieldByName("idRosterType")->SetAsInteger(id);
    row->FieldByName("idBusinessUnit")->SetAsInteger(0);
    row->FieldByName("TreeId")->SetAsString(Format("RosterType:%d", {id}));
    const TDateTime today = Date();
    // DayOfWeek counts from 1 for Sunday to 7 for Saturday, so the result is a Monday after today:
    // Wednesday (4) adds 5 days, Saturday adds 2, Monday (2) adds 7 and Sunday adds 8. The time
    // set next is a third of a day, 08:00.
    row->FieldByName("DateBegin")->SetAsDateTime(today + 9 - DayOfWeek(today));
    row->FieldByName("TimeBegin")->SetAsDateTime(1.0 / 3);
    // Must precede the loop that clears the fields. This assignment triggers
    // qrySelectLimitHoursChange, which puts default hours into the empty limit fields; cleared
    // afterwards, they stay empty.
    row->FieldByName("LimitHours")->SetAsString("N");
    for (const char* name : {"DateEnd", "TimeEnd", "LimitHoursBegin", "LimitHoursEnd"})
        row->FieldByName(name)->Clear();
    row->FieldByName("ConstrainResources")->SetAsString("N");
}

// Offers 06:00 (0.25) and 18:00 (0.75) where a limit time is missing and keeps times already
// there. The new value is not examined, so a change to "N" fills them as well.
void TDRoster::qrySelectLimitHoursChange(TField* sender) {
    TDataSet* row = sender->GetDataSet();
    if (row->FieldByName("LimitHoursBegin")->IsNull())
        row->FieldByName("LimitHoursBegin")->SetAsDateTime(0.25);
    if (row->FieldByName("LimitHoursEnd")->IsNull()) row->FieldByName("LimitHoursEnd")->SetAsDateTime(0.75);
}

// The statement must return columns named DTMin and DTMax. A MIN/MAX query returns a row even when
// nothing matches, with NULL in both, so the two flags and not the return value tell whether a
// bound exists. A missing bound leaves 0 in its variable, which must not be compared. The values
// are read before the query is closed, and closing it frees qry for its other users.
bool TDRoster::ReadRange(const std::string& sql, TDateTime& minimum, bool& hasMinimum, TDateTime& maximum,
                         bool& hasMaximum) {
    qry->Close();
    qry->GetSQL()->SetText(sql);
    qry->Open();
    TField* min = qry->FieldByName("DTMin");
    TField* max = qry->FieldByName("DTMax");
    const bool found = !qry->GetEof();
    hasMinimum = found && !min->IsNull();
    hasMaximum = found && !max->IsNull();
    minimum = hasMinimum ? min->GetAsDateTime() : 0;
    maximum = hasMaximum ? max->GetAsDateTime() : 0;
    qry->Close();
    return found;
}

// Guards the nesting from both sides: a roster must lie within its type, and a type must still
// enclose its rosters. The bounds are read from the tables, so edits still waiting in the cache do
// not count towards them. A missing begin, end or bound skips the comparison that needs it.
void TDRoster::qrySelectBeforePost(TDataSet* dataSet) {
    const bool roster = dataSet->FieldByName("TableName")->GetAsString() == "Roster";
    const std::optional<TDateTime> begin = Moment(dataSet, "DateBegin", "TimeBegin");
    const std::optional<TDateTime> end = Moment(dataSet, "DateEnd", "TimeEnd");
    TDateTime minimum = 0, maximum = 0;
    bool hasMinimum = false, hasMaximum = false;
    if (roster) {
        ReadRange(Format("SELECT DateBegin + TimeBegin AS DTMin, DateEnd + TimeEnd AS DTMax FROM RosterType "
                         "WHERE (idRosterType = %d)",
                         {dataSet->FieldByName("idRosterType")->GetAsInteger()}),
                  minimum, hasMinimum, maximum, hasMaximum);
        const std::string endText = hasMaximum ? DateTimeToStr(maximum) : "";
        // Rosters are proposed in whole minutes, so one may start slightly before a type whose
        // begin has seconds. With a type beginning at 08:00:20, a roster at 08:00 passes; with
        // 08:00:45 it is refused.
        if (begin && hasMinimum && minimum > *begin + 30 * oneSecond)
            throw Exception(Format("The roster's date range must fall within the date range of the roster "
                                   "type, which is between '%s' and '%s'.",
                                   {FormatDateTime(ShortDateTimeFormat(), minimum), endText}));
        // The same margin at the other end: with a type ending at 18:00:00, a roster end of
        // 18:00:20 passes, while one of 18:01 is refused.
        if (end && hasMaximum && !(*end - 30 * oneSecond < maximum))
            throw Exception(Format("The roster's date range must fall within the date range of the roster "
                                   "type, which is between '%s' and '%s'.",
                                   {hasMinimum ? DateTimeToStr(minimum) : "", endText}));
    } else {
        ReadRange(Format("SELECT MIN(DateBegin + TimeBegin) AS DTMin, MAX(DateEnd + TimeEnd) AS DTMax FROM "
                         "Roster WHERE (idRosterType = %d)",
                         {dataSet->FieldByName("idRosterType")->GetAsInteger()}),
                  minimum, hasMinimum, maximum, hasMaximum);
        // Here the type's begin may match the earliest roster's but not pass it. MIN and MAX
        // ignore NULL, so a roster without an end does not widen the range the type has to cover.
        if (begin && hasMinimum && *begin > minimum + halfSecond)
            throw Exception(Format("The earliest roster for this roster type starts at '%s'. You cannot make "
                                   "the start date later than that.",
                                   {FormatDateTime(ShortDateTimeFormat(), minimum)}));
        if (end && hasMaximum && *end < maximum - halfSecond)
            throw Exception(Format("The latest roster for this roster type ends at '%s'. You cannot make the "
                                   "end date earlier than that.",
                                   {FormatDateTime(ShortDateTimeFormat(), maximum)}));
    }
    // Equal moments are refused as well, so a row with both ends has a length above zero.
    if (begin && end && !(*end > *begin)) throw Exception("The start date must be before the end date.");
    TField* limitBegin = dataSet->FieldByName("LimitHoursBegin");
    TField* limitEnd = dataSet->FieldByName("LimitHoursEnd");
    // Only equality is refused, whether or not the limit is switched on. A begin later than the
    // end is accepted, so hours such as 22:00 to 06:00 can be entered.
    if (!limitBegin->IsNull() && !limitEnd->IsNull() &&
        limitBegin->GetAsDateTime() == limitEnd->GetAsDateTime())
        throw Exception("The limiting start time must be different from the limiting end time.");
    if (dataSet->FieldByName("LimitHours")->GetAsString() == "Y") {
        if (limitBegin->IsNull()) throw Exception("You must provide a start time for the limiting hours.");
        if (limitEnd->IsNull()) throw Exception("You must provide an end time for the limiting hours.");
    }
    if (roster) {
        // Name is not stored for a roster but derived from its status. Setting it here makes an
        // unsaved row read as it will after the tree is loaded again.
        const Variant status = qryRosterStatus->Lookup(
            "idRosterStatus", Variant(dataSet->FieldByName("idRosterStatus")->GetAsFloat()), "Name");
        if (VarIsNull(status))
            dataSet->FieldByName("Name")->Clear();
        else
            dataSet->FieldByName("Name")->SetAsString(VarToStr(status));
    }
}

// The reference check runs before the question, so the user is not asked to confirm a delete that
// would be refused. The statement repeats the check when it executes, because rosters may be added
// in between.
void TDRoster::qrySelectBeforeDelete(TDataSet* dataSet) {
    if (dataSet->FieldByName("TableName")->GetAsString() == "RosterType" &&
        CountOf(qry, Format("SELECT COUNT(*) FROM Roster WHERE (idRosterType = %d)",
                            {dataSet->FieldByName("idRosterType")->GetAsInteger()})) > 0)
        throw Exception("You are not allowed to delete a roster type while it is still being referenced by "
                        "one or more rosters. You need to delete the dependant rosters first !");
    ConfirmDelete();
}

// Writes one cached row to the table its TableName selects. A modify must affect exactly one row.
// A delete that affects none is accepted when the row is already gone; for a type, the count at
// the end tells that case from a type kept because rosters still refer to it.
void TDRoster::qrySelectUpdateRecord(TDataSet* dataSet, TUpdateKind updateKind, bool& apply) {
    const bool roster = dataSet->FieldByName("TableName")->GetAsString() == "Roster";
    const long long rows = ExecUpdate(qryUpdate, roster ? uspRoster : uspRosterType, updateKind, dataSet,
                                      {"idBusinessUnit", "idRosterStatus", "idRosterType", "idRoster"});
    apply = false;
    if (updateKind == ukModify && rows != 1) ChangedByAnotherProgram();
    // The type's delete found rosters that another program added meanwhile.
    if (!roster && updateKind == ukDelete && rows == 0 &&
        CountOf(qry, Format("SELECT COUNT(*) FROM RosterType WHERE (idRosterType = %d)",
                            {dataSet->FieldByName("idRosterType")->GetAsInteger()})) > 0)
        throw Exception("You are not allowed to delete a roster type while it is still being referenced by "
                        "one or more rosters. You need to delete the dependant rosters first !");
}

void TDRoster::DeleteRecord() {
    // Read before the delete, since afterwards another row is current.
    const bool rosterType = qrySelect->FieldByName("TableName")->GetAsString() == "RosterType";
    qrySelect->Delete();
    try {
        // The delete is written at once instead of waiting for ApplyUpdates. Other changes cached
        // in qrySelect belong to the same dataset and go along with it.
        ApplyUpdatesTogether({qrySelect});
    } catch (...) {
        // The row comes back, so that nothing writes the refused delete later.
        qrySelect->CancelUpdates({usDeleted});
        throw;
    }
    // Reached only when the write succeeded. The tree is then read afresh, which is possible
    // without losing edits because the cached changes have just been applied.
    if (rosterType) {
        qrySelect->Close();
        qrySelect->Open();
    }
}

// Finishes the rows still being edited in both datasets before anything is written, so a
// BeforePost check that throws stops the save while the tables are untouched. The tree comes
// before the slots because a new slot refers to its roster, which has to be stored first. Closed
// datasets are left out.
void TDRoster::ApplyUpdates() {
    for (TOdQuery* query : {qrySelect, qryRosterSlot})
        if (query->GetActive()) query->CheckBrowseMode();
    std::vector<TCustomOdDataSet*> dataSets;
    for (TOdQuery* query : {qrySelect, qryRosterSlot})
        if (query->GetActive()) dataSets.push_back(query);
    try {
        ApplyUpdatesTogether(dataSets);
    } catch (const EODBC& error) {
        // A row refers to one that a second program deleted meanwhile; nothing was written.
        if (error.GetNativeError() != foreignKeyOrphan) throw;
        // The constraint name tells what is missing. If the slot's roster or the roster's type is
        // gone, the user gets the usual message about another program; otherwise the missing row
        // is a resource or a reference value.
        const std::string& message = error.GetErrorMessage();
        if (message.find("'fkRosterSlot_Roster'") != std::string::npos ||
            message.find("'fkRoster_RosterType'") != std::string::npos)
            ChangedByAnotherProgram();
        throw Exception("A resource or a reference value the roster uses was deleted by another program. "
                        "Nothing was saved.");
    }
}

void TDRoster::CancelUpdates() {
    for (TOdQuery* query : {qrySelect, qryRosterSlot}) {
        if (!query->GetActive()) continue;
        // The row being edited is not part of the cached updates yet, so it has to be cancelled
        // first; after that the posted changes can be dropped.
        if (query->GetState() == dsEdit || query->GetState() == dsInsert) query->Cancel();
        if (query->GetUpdatesPending()) query->CancelAllUpdates();
    }
}

// ---- the slots of one roster ---------------------------------------------------------------

void TDRoster::qryRosterSlotCalcFields(TDataSet* dataSet) {
    const std::optional<TDateTime> begin = Moment(dataSet, "DateBegin", "TimeBegin");
    const std::optional<TDateTime> end = Moment(dataSet, "DateEnd", "TimeEnd");
    if (begin && end) dataSet->FieldByName("Duration")->SetAsString(DurationToText(*end - *begin));
}

// For a caller about to insert several slots: the ids are fetched in one call and
// qryRosterSlotNewRecord hands them out. A block of 3 starting at 101 gives 101, 102 and 103, and
// the next insert asks for a single id again. Calling this while ids are left over drops the
// remainder, which leaves a gap in the numbering.
void TDRoster::ReserveSlotIds(int count) {
    nextSlotId_ = DMain->GetNextTableIds("RosterSlot", count);
    reservedSlotIds_ = count;
}

void TDRoster::qryRosterSlotNewRecord(TDataSet* dataSet) {
    int id = 0;
    if (reservedSlotIds_ > 0) {
        id = nextSlotId_++;
        --reservedSlotIds_;
    } else {
        id = DMain->GetNextTableId("RosterSlot");
    }
    dataSet->FieldByName("idRosterSlot")->SetAsInteger(id);
    // The tree must stand on the roster that receives the slot, because both the roster id and the
    // proposed begin come from its current row.
    dataSet->FieldByName("idRoster")->SetAsFloat(qrySelect->FieldByName("idRoster")->GetAsFloat());
    const TDateTime begin = Moment(qrySelect, "DateBegin", "TimeBegin").value_or(0);
    SetMoment(dataSet, "DateBegin", "TimeBegin", begin);
    // Proposes the roster's begin plus DefaultSlotLength: with 08:00 and the initial third of a
    // day, the slot ends at 16:00. A length that crosses midnight moves the end date too.
    SetMoment(dataSet, "DateEnd", "TimeEnd", begin + DefaultSlotLength);
}

void TDRoster::qryRosterSlotBeforePost(TDataSet* dataSet) {
    const std::optional<TDateTime> begin = Moment(dataSet, "DateBegin", "TimeBegin");
    const std::optional<TDateTime> end = Moment(dataSet, "DateEnd", "TimeEnd");
    // Equal moments are refused too, so a slot with both ends has a positive length. A slot
    // lacking one of the four parts passes this test.
    if (begin && end && !(*begin < *end))
        throw Exception("The begin date and time cannot be after the end date and time.");
}

// Leaving a newly inserted slot posts it. The exchange reads the cancel flag and clears it in one
// step, so a cancelled insert suppresses exactly one scroll event and the next inserted row is
// posted again.
void TDRoster::qryRosterSlotBeforeScroll(TDataSet* dataSet) {
    if (std::exchange(cancellingInsert_, false)) return;
    if (dataSet->GetState() == dsInsert) dataSet->Post();
}

// Sorts the parameters of one slot statement by optional column, with old and new values apart. A
// column the statement does not mention keeps a null pointer, which callers must test. The
// pointers belong to the statement's present parameter list, so they have to be fetched again
// after its text changes.
TDRoster::TSlotParams TDRoster::SlotParams(TUpdateKind updateKind) const {
    TSlotParams found;
    TOdParams* params = uspRosterSlot->GetQuery(updateKind)->GetParams();
    for (int i = 0; i < params->GetCount(); ++i) {
        bool old = false;
        const TField* field = uspRosterSlot->SourceField(updateKind, i, old);
        const auto column = std::find(slotOptionalFields_.begin(), slotOptionalFields_.end(), field);
        if (field && column != slotOptionalFields_.end())
            (old ? found.Old : found.New)[static_cast<std::size_t>(column - slotOptionalFields_.begin())] =
                params->GetItems(i);
    }
    return found;
}

void TDRoster::qryRosterSlotUpdateRecord(TDataSet*, TUpdateKind updateKind, bool& apply) {
    // Comes before SlotParams is used, because the old values are then read from the parameters
    // this call fills.
    uspRosterSlot->SetParams(updateKind);
    TSlotParams params = SlotParams(updateKind);
    if (updateKind == ukModify) {
        // The statement asks for each old value, NULL as IS NULL (a marker cannot match NULL). Those it
        // compares are in their parameters already; the others are read from their fields.
        TSlotNulls oldIsNull{};
        for (std::size_t i = 0; i < oldIsNull.size(); ++i)
            oldIsNull[i] =
                NullInFile(params.Old[i] ? params.Old[i]->GetValue() : slotOptionalFields_[i]->GetOldValue(),
                           i < slotIdCount);
        // The text follows which old values are NULL: made again only when that changes.
        if (oldIsNull != slotModifyNulls_) {
            uspRosterSlot->GetModifySQL()->SetText(SlotModifySql(oldIsNull));
            slotModifyNulls_ = oldIsNull;
            // A new text brings a new parameter list, so the values are filled in again and the
            // pointers found before are replaced.
            uspRosterSlot->SetParams(ukModify);
            params = SlotParams(ukModify);
        }
        // An old value that is not NULL must have its OLD_ parameter. Without one the statement
        // would skip that comparison, and a change made to the column by another program would be
        // overwritten unnoticed.
        for (std::size_t i = 0; i < oldIsNull.size(); ++i)
            if (!oldIsNull[i] && !params.Old[i])
                NoSlotParameter(std::string("OLD_") + slotOptionalColumns[i]);
    }
    // Runs over the id columns alone, so a 0 in Rosterable or Row is written as 0. A delete
    // statement names only the key, hence a missing id parameter is an error for inserts and
    // modifies but not for deletes.
    for (std::size_t i = 0; i < slotIdCount; ++i) {
        if (TParam* id = params.New[i]) {
            if (NullInFile(id->GetValue(), true)) id->Clear();
        } else if (updateKind != ukDelete) {
            NoSlotParameter(slotOptionalColumns[i]);
        }
    }
    uspRosterSlot->ExecSQL(updateKind);
    apply = false;
    // Zero rows means that the slot is gone or that one of the compared columns no longer holds
    // the value that was read. The exception has to leave this handler so that the save as a whole
    // fails.
    if (updateKind == ukModify && uspRosterSlot->GetQuery(updateKind)->GetStatement()->NumRowsAffected() != 1)
        ChangedByAnotherProgram();
}

// Both extremes start at the roster's own bounds, so a roster without slots passes. The scan walks
// qryRosterSlot itself and therefore includes unsaved slots. It ends with the cursor at the end,
// and a caller that needs its place must restore it.
bool TDRoster::CheckSlotsInRange(TDateTime rosterBegin, TDateTime rosterEnd) {
    TDateTime earliest = rosterBegin, latest = rosterEnd;
    qryRosterSlot->DisableControls();
    try {
        for (qryRosterSlot->First(); !qryRosterSlot->GetEof(); qryRosterSlot->Next()) {
            if (const auto begin = Moment(qryRosterSlot, "DateBegin", "TimeBegin"))
                earliest = std::min(earliest, *begin);
            if (const auto end = Moment(qryRosterSlot, "DateEnd", "TimeEnd")) latest = std::max(latest, *end);
        }
    } catch (...) {
        qryRosterSlot->EnableControls();
        throw;
    }
    qryRosterSlot->EnableControls();
    // Thirty seconds of margin on both sides: with a roster ending at 18:00, a slot ending at
    // 18:00:20 passes and one ending at 18:01 is reported.
    if (latest <= rosterEnd + 30 * oneSecond && !(earliest < rosterBegin - 30 * oneSecond)) return true;
    MessageDlg("There are slots that don't fall within the date range of the roster.", mtConfirmation,
               TMsgDlgButtons{mbOK}, 0);
    return false;
}

// The query lists offending resources, so an empty result means success. It reads the stored
// slots, which makes it a check for after a save. It stays open on return, and the names it found
// can still be read from it.
bool TDRoster::CheckSlotAllocationDates(int idRoster) {
    qryCheckSlotAllocationDates->Close();
    qryCheckSlotAllocationDates->ParamByName("idRoster")->SetAsInteger(idRoster);
    qryCheckSlotAllocationDates->Open();
    const bool clean = qryCheckSlotAllocationDates->GetEof();
    if (!clean)
        MessageDlg("There are some resources allocated outside of their valid date range (employment or "
                   "acquisition).",
                   mtWarning, TMsgDlgButtons{mbOK}, 0);
    return clean;
}

// Copies the stored slots of one roster into another, shifted by offset days: 7 moves them a week,
// 0.5 twelve hours. Unsaved slots in qryRosterSlot are not seen, and the new ones appear there
// only after it is read again.
void TDRoster::CopySlots(int idSourceRoster, int idTargetRoster, bool keepRostered, bool keepAlternates,
                         double offset) {
    qrySource->Close();
    qrySource->GetSQL()->SetText(Format("SELECT * FROM RosterSlot WHERE (idRoster = %d)", {idSourceRoster}));
    qrySource->Open();
    // The number of rows is needed before the first insert, to reserve the ids, and it is complete
    // only after the last row has been fetched.
    qrySource->FetchAll();
    const int count = qrySource->GetRecordCount();
    qryUpdate->Close();
    qryUpdate->GetSQL()->Assign(uspRosterSlot->GetInsertSQL());
    // Commit is reached after the last insert, so an exception in the loop leaves this scope
    // without it and the copies are not kept in part.
    TAtomicWrites writes(DMain->Hdbc);
    // One block of ids for all the copies.
    int id = count > 0 ? DMain->GetNextTableIds("RosterSlot", count) : 0;
    TOdParams* params = qryUpdate->GetParams();
    for (qrySource->First(); !qrySource->GetEof(); qrySource->Next()) {
        // Each parameter first takes the source column of its own name. The key, the roster, the
        // cleared columns and the moments are then set over these values, so this loop has to stay
        // first.
        for (int i = 0; i < params->GetCount(); ++i) {
            TParam* param = params->GetItems(i);
            param->AssignField(qrySource->FieldByName(param->GetName()));
        }
        params->ParamByName("idRosterSlot")->SetAsInteger(id++);
        params->ParamByName("idRoster")->SetAsInteger(idTargetRoster);
        // Status and type describe the allocation of the rostered resource, so they are dropped
        // with it. The reason goes with the alternate in the same way below.
        if (!keepRostered)
            for (const char* name :
                 {"idResource_Rostered", "idResourceAllocationStatus", "idResourceAllocationType"})
                params->ParamByName(name)->Clear();
        if (!keepAlternates)
            for (const char* name : {"idResource_StandIn", "idStandInReasonType"})
                params->ParamByName(name)->Clear();
        // The offset is added to date and time together, so it carries over midnight: 22:00 plus
        // 0.25 becomes 04:00 on the next day. Moment is dereferenced without a test, so stored
        // slots must have both date and time at each end.
        for (const auto& [dateName, timeName] :
             {std::pair<const char*, const char*>{"DateBegin", "TimeBegin"}, {"DateEnd", "TimeEnd"}}) {
            const TDateTimeParts parts =
                SplitDateTime(*Moment(qrySource, dateName, timeName) + offset, spMinute);
            params->ParamByName(dateName)->SetAsDate(parts.Date);
            params->ParamByName(timeName)->SetAsTime(parts.Time);
        }
        qryUpdate->ExecSQL();
    }
    writes.Commit();
    qrySource->Close();
}

// ---- the resources that may be allocated ---------------------------------------------------

void TDRoster::SetResourceListParams(TOdQuery* query) {
    TOdParams* params = query->GetParams();
    // During OpenQueries the tree is not open yet, and later it may be empty. The dates are then
    // cleared, and since a comparison with NULL is not true, the list shrinks to resources that
    // have no service dates.
    const bool roster = qrySelect->GetActive() && !qrySelect->IsEmpty();
    TField* dateBegin = roster ? qrySelect->FieldByName("DateBegin") : nullptr;
    TField* dateEnd = roster ? qrySelect->FieldByName("DateEnd") : nullptr;
    for (const char* name : {"DTBegin_1", "DTBegin_2"}) {
        if (dateBegin && !dateBegin->IsNull())
            params->ParamByName(name)->SetAsDate(dateBegin->GetAsDateTime());
        else
            params->ParamByName(name)->Clear();
    }
    for (const char* name : {"DTEnd_1", "DTEnd_2"}) {
        if (dateEnd && !dateEnd->IsNull()) {
            // A roster ending at midnight does not reach into its end date.
            const bool atMidnight = qrySelect->FieldByName("TimeEnd")->GetAsDateTime() < halfSecond;
            // A roster ending on 10 June at 00:00 asks for 9 June, so a person whose employment
            // begins on 10 June is not offered. Half a second of margin recognizes midnight in
            // spite of rounding.
            params->ParamByName(name)->SetAsDate(dateEnd->GetAsDateTime() - (atMidnight ? 1 : 0));
        } else {
            params->ParamByName(name)->Clear();
        }
    }
    // The plain list has just the four date parameters; asking it for the names below would fail.
    if (query != qryRosterResourceInclusive) return;
    params->ParamByName("idBusinessUnit")
        ->SetAsInteger(roster ? qrySelect->FieldByName("idBusinessUnit")->GetAsInteger() : 0);
    for (const char* name : {"idRoster_1", "idRoster_2"})
        params->ParamByName(name)->SetAsInteger(roster ? qrySelect->FieldByName("idRoster")->GetAsInteger()
                                                       : 0);
}

// Opening the main list carries the others along: its strings are loaded, the cursor goes to the
// first row, and the two lookup queries, closed by BeforeClose, are read again for the same
// roster.
void TDRoster::qryRosterResourceAfterOpen(TDataSet* dataSet) {
    LoadStringsFromDataSet(resourceList_.get(), dataSet, "idRosterResource", "Display");
    dataSet->First();
    ReopenResourceLookups();
}

void TDRoster::ReopenResourceLookups() {
    for (TOdQuery* query : {qryRosterResourceInclusive, qryRosterResourceLookup}) {
        query->Close();
        query->Open();
    }
    // The slot lookups work from cached key lists that do not follow the reopened queries by
    // themselves; without this refresh the slots would show the former names.
    for (const char* name : {"Resource", "StandIn"})
        qryRosterSlot->FieldByName(name)->RefreshLookupList();
}

void TDRoster::qryRosterResourceBeforeClose(TDataSet*) {
    resourceList_->Clear();
    // Both depend on this list and are opened again by its AfterOpen, so they are not left open
    // with rows from an earlier reading.
    qryRosterResourceInclusive->Close();
    qryRosterResourceLookup->Close();
}

void TDRoster::qryRosterResourceAfterPost(TDataSet*) {
    // A resource just added or renamed has to reach the lookup lists, and through them the slots
    // that show its name.
    ReopenResourceLookups();
}

// Answers from the map filled when qryRosterResourceLookup opens, so an unknown id, or a call
// while that query is closed, gives an empty string.
std::string TDRoster::ResourceLookupName(int id) const {
    const auto found = resourceLookupNames_.find(id);
    return found == resourceLookupNames_.end() ? std::string() : found->second;
}

void TDRoster::SetConstrainResources(bool value) {
    TScreenCursor hourglass;
    // Constrained slots look up their resources in the workgroup's list, which still includes
    // resources the roster already uses; unconstrained ones look them up in the complete list.
    TDataSet* target = value ? static_cast<TDataSet*>(qryRosterResourceInclusive) : qryRosterResourceLookup;
    TField* resource = qryRosterSlot->FieldByName("Resource");
    if (resource->GetLookupDataSet() != target) {
        // Closing the slots drops their unsaved changes and the bookmarks that point at them.
        if (qryRosterSlot->GetActive() &&
            (qryRosterSlot->GetUpdatesPending() || qryRosterSlot->GetState() != dsBrowse))
            throw Exception("The slots hold unsaved changes: save or cancel them first.");
        // A lookup field's dataset can be changed only while its own dataset is closed. The slots
        // are opened again only if they were open before.
        const bool wasOpen = qryRosterSlot->GetActive();
        qryRosterSlot->Close();
        resource->SetLookupDataSet(target);
        qryRosterSlot->FieldByName("StandIn")->SetLookupDataSet(target);
        if (wasOpen) qryRosterSlot->Open();
    }
    // Set before the refresh, which reads it. Both steps run even when the lookup dataset stays
    // the same, because the tree's current row may by now have another workgroup or other dates.
    // The exception above leaves the former setting in force.
    constrainResources_ = value;
    RefreshRosterResources();
}

void TDRoster::RefreshRosterResources() {
    qryRosterResource->Close();
    // Starting from the saved text brings the mark back, so a change from one workgroup to
    // another, or to none, works however often it is repeated.
    std::string sql = rosterResourceSql_;
    if (constrainResources_) {
        const std::string condition =
            Format("(RRS.idBusinessUnit = %d)", {qrySelect->FieldByName("idBusinessUnit")->GetAsInteger()});
        // For workgroup 5 the mark becomes "(RRS.idBusinessUnit = 5)". The search goes on behind
        // the inserted text, so what was put in is not examined again.
        for (std::size_t at = sql.find("(7=7)"); at != std::string::npos;
             at = sql.find("(7=7)", at + condition.size()))
            sql.replace(at, 5, condition);
    }
    qryRosterResource->GetSQL()->SetText(sql);
    // The date parameters of the new text are filled by the BeforeOpen handler, and AfterOpen then
    // reloads the string list and both lookup queries.
    qryRosterResource->Open();
}
