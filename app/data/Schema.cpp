// The statements of the database format. The upgrade steps add columns at the end of their tables, so
// an upgraded file has the column order of a new one, which the table files of import and export rely on.
#include "app/data/Schema.h"

#include "platform/rtl/Files.h"

#include <initializer_list>

namespace {

std::string Batch(std::initializer_list<std::string> statements) {
    std::string text;
    for (const std::string& statement : statements)
        text += statement + ";\r\n";
    return text;
}

// The WHERE leaves a row that already holds the version alone. Each upgrade step puts this
// statement last, so the stored version moves on only after the step's other statements. The
// version goes into the text unescaped and must contain no quote.
std::string SetVersion(const std::string& version) {
    return "UPDATE SysVar\r\nSET SchemaVersion = '" + version + "'\r\nWHERE SchemaVersion <> '" + version +
           "'";
}

// The key column is named after the table: "RosterStatus" gives idRosterStatus. ForeignKey builds
// the referenced column by the same rule, so the two have to change together. Name is required and
// unique, which lets a lookup list tell its rows apart by name.
std::string ReferenceTable(const std::string& table) {
    return "create table " + table + " (id" + table + " numeric(10) not null, Name char(30) not null, " +
           "Description char(120), primary key (id" + table + "), unique (Name))";
}

// One text serves both the 1.2 upgrade step and a new database, so the two cannot drift apart. The
// type may be null, and the validation query's outer join still reports such a constraint, without
// a name. Begin and end are required, as the overlap test compares all four values.
const char* const resourceConstraint = "create table ResourceConstraint (idResourceConstraint numeric(10) "
                                       "not null, idRosterResource numeric(10) "
                                       "not null, idResourceConstraintType numeric(10), DateBegin date not "
                                       "null, TimeBegin time not null, DateEnd "
                                       "date not null, TimeEnd time not null)";

// Every key restricts updates of the referenced id.
std::string ForeignKey(const std::string& name, const std::string& table, const std::string& column,
                       const std::string& referenced, const std::string& onDelete) {
    // Only the referenced column follows the id-plus-table rule; the referring one is passed in,
    // because it may differ: idResource_Rostered refers to RosterResource (idRosterResource). With
    // "set null" as onDelete the referring column has to be nullable, which is why the not-null
    // idRosterType of Roster and idRoster of RosterSlot use "cascade" instead.
    return "alter table " + table + " add foreign key " + name + " (" + column + ") references " +
           referenced + " (id" + referenced + ") on update restrict on delete " + onDelete;
}

// Restricting deletes means that a resource or a constraint type cannot be deleted while a
// constraint refers to it, whereas most other keys clear the reference. Both tables named here,
// and RosterResource, must exist before this batch runs.
std::string ConstraintKeys() {
    return Batch({ForeignKey("fkRC_RosterResource", "ResourceConstraint", "idRosterResource",
                             "RosterResource", "restrict"),
                  ForeignKey("fkRC_RRCType", "ResourceConstraint", "idResourceConstraintType",
                             "ResourceConstraintType", "restrict")});
}

} // namespace

// Gives a file without a version table the version 1.0, the starting point of the first entry in
// SchemaUpgradeSteps. It inserts the single row that SetVersion later updates; without that row
// the updates would change nothing and the version would never advance.
std::string SysVarCreationStep() {
    return Batch(
        {"CREATE TABLE SysVar(SchemaVersion CHAR(15))", "INSERT INTO SysVar(SchemaVersion) VALUES ('1.0')"});
}

// The steps form a chain in which each one starts at the version where the previous one ends, so a
// 1.1 file needs the second and third entries, in that order. A new step goes at the end, closes
// with SetVersion, and needs the same change in SchemaCreationBatch, including the version
// inserted there. Step 1.1 leaves LimitHours null in existing rows, which the validation query
// treats as off because it tests for 'Y'; step 1.3 fills ConstrainResources with 'N' explicitly.
const std::vector<TSchemaStep>& SchemaUpgradeSteps() {
    static const std::vector<TSchemaStep> steps = {
        {"1.0", "1.1",
         Batch({"ALTER TABLE RosterType ADD LimitHours CHAR(1), LimitHoursBegin TIME, LimitHoursEnd TIME",
                "ALTER TABLE Roster ADD LimitHours CHAR(1), LimitHoursBegin TIME, LimitHoursEnd TIME",
                SetVersion("1.1")})},
        {"1.1", "1.2",
         Batch({ReferenceTable("ResourceConstraintType"), resourceConstraint}) + ConstraintKeys() +
             Batch({SetVersion("1.2")})},
        {"1.2", "1.3",
         Batch({"ALTER TABLE RosterType ADD ConstrainResources CHAR(1)",
                "UPDATE RosterType SET ConstrainResources = 'N'",
                "CREATE TABLE Registry (Name varchar(255), Value varchar(255))",
                "ALTER TABLE RosterResource ADD Rate double",
                "ALTER TABLE RosterResource ADD RateScale integer", SetVersion("1.3")})},
    };
    // The list is built on the first call and lives until the program ends, so callers may keep
    // the reference.
    return steps;
}

// Referenced tables come before the tables that refer to them: BusinessUnitType before
// BusinessUnit, and RosterType before Roster before RosterSlot. Filling tables in this order
// satisfies the foreign keys, and emptying them has to go the other way. SysVar, Registry and the
// two constraint tables are not in the list, so code that walks it does not reach them.
const std::vector<std::string>& ApplicationTables() {
    static const std::vector<std::string> tables = {"TableId",
                                                    "Asset",
                                                    "BusinessUnitType",
                                                    "Person",
                                                    "ResourceAllocationStatus",
                                                    "ResourceAllocationType",
                                                    "ResourceType",
                                                    "RosterStatus",
                                                    "StandInReasonType",
                                                    "BusinessUnit",
                                                    "RosterType",
                                                    "RosterResource",
                                                    "Roster",
                                                    "RosterSlot"};
    return tables;
}

// These serve the commitment check in RosterValidationSql. The first two find a resource's slots
// by begin date, one for each resource column; the third covers the length whose maximum limits
// how far back the search goes, so its expression should stay the same as in that query.
// SchemaCreationBatch does not include them, so they are created separately. They affect speed,
// not results.
const std::vector<std::string>& QueryIndexes() {
    static const std::vector<std::string> indexes = {
        "create index ixSlotRosteredBegin on RosterSlot (idResource_Rostered, DateBegin)",
        "create index ixSlotStandInBegin on RosterSlot (idResource_StandIn, DateBegin)",
        "create index ixSlotDays on RosterSlot (DateEnd - DateBegin)"};
    return indexes;
}

// Creates a file directly at the newest version, without running the upgrade steps, so the version
// inserted here must equal the last step's target. Columns that came with an upgrade stand at the
// end of their tables, such as Rate and RateScale in RosterResource.
std::string SchemaCreationBatch() {
    // The order counts: tables come first, then the view that reads them, and the foreign keys
    // last, when both sides of each exist. Deletes run through the cascades: removing a roster
    // type removes its rosters, and with them their slots, while removing a status only clears the
    // reference. vwResource takes a resource's name and dates from its person or its asset by
    // inner joins, so a resource with neither does not appear in it.
    return Batch({
               "CREATE TABLE SysVar(SchemaVersion CHAR(15))",
               "INSERT INTO SysVar(SchemaVersion) VALUES ('1.3')",
               "if exists(select 1 from sys.systable where table_name='vwResource' and table_type='VIEW') "
               "then\r\n  drop view vwResource\r\nend if",
               "create table TableId (TableName char(30) not null, NextTableId numeric(10) not null, primary "
               "key "
               "(TableName))",
               "create table Asset (idAsset numeric(10) not null, Name char(30), Identifier char(15), "
               "DateAcquisition date, DateDisposal date, primary key (idAsset))",
               "create unique index uqAssetName on Asset (Name asc)",
               "create unique index uqIdentifier on Asset (Identifier asc)",
               ReferenceTable("BusinessUnitType"),
               "create table Person (idPerson numeric(10) not null, NameFamily char(30), NameFirstGiven "
               "char(30), "
               "NameSecondGiven char(30), Identifier char(15), DateBeginEmployment date, DateEndEmployment "
               "date, "
               "PhHome char(20), PhWork char(20), PhMobile char(20), FxHome char(20), primary key "
               "(idPerson))",
               "create unique index uqIdentifier on Person (Identifier asc)",
               "create unique index uqPersonNames on Person (NameFirstGiven asc, NameSecondGiven asc, "
               "NameFamily "
               "asc)",
               ReferenceTable("ResourceAllocationStatus"),
               ReferenceTable("ResourceAllocationType"),
               ReferenceTable("ResourceType"),
               ReferenceTable("RosterStatus"),
               ReferenceTable("StandInReasonType"),
               "create table BusinessUnit (idBusinessUnit numeric(10) not null, idBusinessUnitType "
               "numeric(10), "
               "Name char(30) not null, Description char(120), primary key (idBusinessUnit), unique (Name))",
               "create table RosterType (idRosterType numeric(10) not null, idBusinessUnit numeric(10), Name "
               "char(30) not null, Description char(120), DateBegin date not null, TimeBegin time not null, "
               "DateEnd date, TimeEnd time, DurationRosterSlot integer, SlackBetweenRosters integer, "
               "LimitHours "
               "char(1), LimitHoursBegin time, LimitHoursEnd time, ConstrainResources char(1), primary key "
               "(idRosterType), unique (Name))",
               "create table RosterResource (idRosterResource numeric(10) not null, idResourceType "
               "numeric(10), "
               "idBusinessUnit numeric(10), idAsset numeric(10), idPerson numeric(10), Rate double, "
               "RateScale "
               "integer, primary key (idRosterResource))",
               "create table Roster (idRoster numeric(10) not null, idRosterType numeric(10) not null, "
               "idRosterStatus numeric(10), DateBegin date not null, TimeBegin time not null, DateEnd date "
               "not "
               "null, TimeEnd time not null, LimitHours char(1), LimitHoursBegin time, LimitHoursEnd time, "
               "primary key (idRoster))",
               "create table RosterSlot (idRosterSlot numeric(10) not null, idRoster numeric(10) not null, "
               "idResourceAllocationType numeric(10), idResourceAllocationStatus numeric(10), "
               "idStandInReasonType numeric(10), idResource_Rostered numeric(10), idResource_StandIn "
               "numeric(10), DateBegin date not null, TimeBegin time not null, DateEnd date not null, "
               "TimeEnd "
               "time not null, Rosterable char(1), Row integer, primary key (idRosterSlot))",
               ReferenceTable("ResourceConstraintType"),
               resourceConstraint,
               "create view vwResource (Type, idRosterResource, idResourceType, idBusinessUnit, Name, "
               "Identifier, DateBegin, DateEnd, PhHome, PhWork, PhMobile, FxHome) as\r\n"
               "select 'Person', R.idRosterResource, R.idResourceType, R.idBusinessUnit, P.NameFamily || ' ' "
               "|| "
               "P.NameFirstGiven || ' ' || P.NameSecondGiven, P.Identifier, P.DateBeginEmployment, "
               "P.DateEndEmployment, P.PhHome, P.PhWork, P.PhMobile, P.FxHome\r\n"
               "from RosterResource R join Person P on P.idPerson = R.idPerson\r\n"
               "union\r\n"
               "select 'Asset', R.idRosterResource, R.idResourceType, R.idBusinessUnit, A.Name, "
               "A.Identifier, "
               "A.DateAcquisition, A.DateDisposal, NULL, NULL, NULL, NULL\r\n"
               "from RosterResource R join Asset A on A.idAsset = R.idAsset",
               "create table Registry (Name varchar(255), Value varchar(255))",
               ForeignKey("fkGroup_GroupType", "BusinessUnit", "idBusinessUnitType", "BusinessUnitType",
                          "set null"),
               ForeignKey("fkRosterType_Group", "RosterType", "idBusinessUnit", "BusinessUnit", "set null"),
               ForeignKey("fkResource_Asset", "RosterResource", "idAsset", "Asset", "set null"),
               ForeignKey("fkResource_Group", "RosterResource", "idBusinessUnit", "BusinessUnit", "set null"),
               ForeignKey("fkResource_Person", "RosterResource", "idPerson", "Person", "set null"),
               ForeignKey("fkResource_ResourceType", "RosterResource", "idResourceType", "ResourceType",
                          "set null"),
               ForeignKey("fkRoster_RosterStatus", "Roster", "idRosterStatus", "RosterStatus", "set null"),
               ForeignKey("fkRoster_RosterType", "Roster", "idRosterType", "RosterType", "cascade"),
               ForeignKey("fkRosterSlot_RAllocationStatus", "RosterSlot", "idResourceAllocationStatus",
                          "ResourceAllocationStatus", "set null"),
               ForeignKey("fkRosterSlot_RAllocationType", "RosterSlot", "idResourceAllocationType",
                          "ResourceAllocationType", "set null"),
               ForeignKey("fkRosterSlot_Roster", "RosterSlot", "idRoster", "Roster", "cascade"),
               ForeignKey("fkRosterSlot_Resource_Rostered", "RosterSlot", "idResource_Rostered",
                          "RosterResource", "set null"),
               ForeignKey("fkRoster_Resource_StandIn", "RosterSlot", "idResource_StandIn", "RosterResource",
                          "set null"),
               ForeignKey("fkRosterSlot_StandInReasonType", "RosterSlot", "idStandInReasonType",
                          "StandInReasonType", "set null"),
           }) +
           ConstraintKeys();
}

// Turns text into a quoted SQL literal for statements that are assembled as text, such as CREATE
// DATABASE with its file name.
std::string StringLiteral(std::string_view text) {
    std::string literal = "'";
    for (std::size_t i = 0; i < text.size(); ++i) {
        literal += text[i];
        // A quote is doubled wherever it stands, a backslash only when another character follows:
        // O'Neil becomes 'O''Neil' and C:\new.db becomes 'C:\\new.db', while a backslash at the
        // very end stays single.
        if (text[i] == '\'' || (text[i] == '\\' && i + 1 < text.size())) literal += text[i];
    }
    return literal + "'";
}

// The suffixes are added to the whole name, extension included: roster.db gives roster.db-journal.
// The database file and its .log are left to the caller. DeleteFile's result is ignored, so a
// companion that does not exist is no error, but one that could not be removed goes unreported
// too.
void DeleteJournals(const std::string& databaseFile) {
    for (const char* suffix : {"-journal", "-wal", "-shm"})
        DeleteFile(databaseFile + suffix);
}
