// The application's statement texts in one place, shared by the dialect tests and the engine benchmarks.
// They are built the way the application builds them: fixed lines, "%d" filled with ids, markers where
// the application names parameters.
#include "tests/engine/core/ApplicationSql.h"

#include <string_view>

namespace vemra::application {

// Every line, the last one included, gets a CR LF, so an empty list gives an empty text and
// callers can join results without adding a break themselves.
std::string Lines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines)
        text += line + "\r\n";
    return text;
}

// Each statement is closed by a semicolon and a line break. A statement that already ends in a
// line break, as the result of SysVarUpdate does, gets its semicolon on a line of its own.
std::string Batch(const std::vector<std::string>& statements) {
    std::string text;
    for (const std::string& statement : statements)
        text += statement + ";\r\n";
    return text;
}

namespace {

// The search goes on behind the inserted text, so a replacement that contains the pattern is not
// expanded again. The pattern must not be empty: an empty one is found at every position and the
// loop would not end.
std::string Replace(std::string text, std::string_view what, std::string_view with) {
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
    return text;
}

// The name serves twice, for the table and, behind "id", for its key column: RosterStatus gets the
// key idRosterStatus. AddForeignKey and ReferenceTree build the key column by the same rule, so a
// table made here can be used by both.
std::string ReferenceTable(const std::string& name) {
    return "create table " + name + " (id" + name + " numeric(10) not null, Name char(30) not null, " +
           "Description char(120), primary key (id" + name + "), unique (Name))";
}

// SchemaBatch and UpgradeSteps both use this text, so a created and an upgraded schema get the
// same table. Its two foreign keys are separate statements, taken from the rows of foreignKeys
// with `since` 12.
const char* const resourceConstraintTable =
    "create table ResourceConstraint (idResourceConstraint numeric(10) not null, idRosterResource "
    "numeric(10) not null, idResourceConstraintType numeric(10), DateBegin date not null, TimeBegin time not "
    "null, DateEnd date not null, TimeEnd time not null)";

// One row describes one ALTER TABLE statement. The referenced column is not stored, because
// AddForeignKey derives it as "id" plus the referenced table.
struct ForeignKey {
    const char *name, *table, *column, *referenced, *onDelete;
    // Counted like the argument of SchemaBatch, so 12 stands for "1.2". SchemaBatch takes the rows
    // up to its version, UpgradeSteps only those equal to the version of its step.
    int since; // the schema version that brought it
};

// The order of the rows is the order of the statements in the batches. "set null" appears only on
// columns that may be null; the two "cascade" columns, Roster.idRosterType and
// RosterSlot.idRoster, are declared not null, so their rows go with the parent instead. A new row
// needs both of its tables to exist in the version given by `since`.
const ForeignKey foreignKeys[] = {
    {"fkGroup_GroupType", "BusinessUnit", "idBusinessUnitType", "BusinessUnitType", "set null", 10},
    {"fkRosterType_Group", "RosterType", "idBusinessUnit", "BusinessUnit", "set null", 10},
    {"fkResource_Asset", "RosterResource", "idAsset", "Asset", "set null", 10},
    {"fkResource_Group", "RosterResource", "idBusinessUnit", "BusinessUnit", "set null", 10},
    {"fkResource_Person", "RosterResource", "idPerson", "Person", "set null", 10},
    {"fkResource_ResourceType", "RosterResource", "idResourceType", "ResourceType", "set null", 10},
    {"fkRoster_RosterStatus", "Roster", "idRosterStatus", "RosterStatus", "set null", 10},
    {"fkRoster_RosterType", "Roster", "idRosterType", "RosterType", "cascade", 10},
    {"fkRosterSlot_RAllocationStatus", "RosterSlot", "idResourceAllocationStatus", "ResourceAllocationStatus",
     "set null", 10},
    {"fkRosterSlot_RAllocationType", "RosterSlot", "idResourceAllocationType", "ResourceAllocationType",
     "set null", 10},
    {"fkRosterSlot_Roster", "RosterSlot", "idRoster", "Roster", "cascade", 10},
    {"fkRosterSlot_Resource_Rostered", "RosterSlot", "idResource_Rostered", "RosterResource", "set null", 10},
    {"fkRoster_Resource_StandIn", "RosterSlot", "idResource_StandIn", "RosterResource", "set null", 10},
    {"fkRosterSlot_StandInReasonType", "RosterSlot", "idStandInReasonType", "StandInReasonType", "set null",
     10},
    {"fkRC_RosterResource", "ResourceConstraint", "idRosterResource", "RosterResource", "restrict", 12},
    {"fkRC_RRCType", "ResourceConstraint", "idResourceConstraintType", "ResourceConstraintType", "restrict",
     12},
};

// The creation batch names the referenced column and the upgrade step leaves it out, which makes
// the reference go to the primary key of the table. With true, the fkRoster_RosterType row gives
// "ALTER TABLE Roster ADD FOREIGN KEY fkRoster_RosterType (idRosterType) REFERENCES RosterType
// (idRosterType) ON UPDATE RESTRICT ON DELETE cascade".
std::string AddForeignKey(const ForeignKey& key, bool referencedColumn) {
    std::string text = std::string("ALTER TABLE ") + key.table + " ADD FOREIGN KEY " + key.name + " (" +
                       key.column + ") REFERENCES " + key.referenced;
    if (referencedColumn) text += std::string(" (id") + key.referenced + ")";
    return text + " ON UPDATE RESTRICT ON DELETE " + key.onDelete;
}

// The WHERE line keeps the statement from touching a row that already holds this version. The text
// ends in a line break because it comes from Lines.
std::string SysVarUpdate(const char* version) {
    return Lines({"UPDATE SysVar", std::string("SET SchemaVersion = '") + version + "'",
                  std::string("WHERE SchemaVersion <> '") + version + "'"});
}

// The creation batch of a schema version, as a number from 10 ("1.0") to 13 ("1.3"); `sysVar` false leaves
// the version table out.
std::string SchemaBatch(int version, bool sysVar) {
    // The piece starts with its own comma, so it can be put behind the last column of RosterType
    // and Roster, or vanish for version 10 without leaving a stray comma.
    const std::string limitHours = version >= 11 ? ", LimitHours char(1), LimitHoursBegin time, "
                                                   "LimitHoursEnd time"
                                                 : "";
    std::vector<std::string> statements;
    if (sysVar) {
        statements.push_back("CREATE TABLE SysVar(SchemaVersion CHAR(15))");
        // The number is turned back into the written form: 13 gives '1.3' and 10 gives '1.0'.
        statements.push_back("INSERT INTO SysVar(SchemaVersion) VALUES ('1." + std::to_string(version - 10) +
                             "')");
    }
    // The view is dropped first, under a test for its existence, as the batch creates it anew
    // further down. That statement holds line breaks but no semicolon of its own; Batch adds the
    // one after "end if". Columns that depend on the version are spliced in before the primary key
    // clause. The std::string around the RosterResource condition is needed because a literal and
    // a character pointer cannot be added.
    statements.insert(
        statements.end(),
        {"if exists(select 1 from sys.systable where table_name='vwResource' and table_type='VIEW') "
         "then\r\n  drop view vwResource\r\nend if",
         "CREATE TABLE TableId (TableName char(30) not null, NextTableId numeric(10) not null, primary key "
         "(TableName))",
         "CREATE TABLE Asset (idAsset numeric(10) not null, Name char(30), Identifier char(15), "
         "DateAcquisition date, DateDisposal date, primary key (idAsset))",
         "CREATE UNIQUE INDEX uqAssetName ON Asset (Name ASC)",
         "CREATE UNIQUE INDEX uqIdentifier ON Asset (Identifier ASC)", ReferenceTable("BusinessUnitType"),
         "CREATE TABLE Person (idPerson numeric(10) not null, NameFamily char(30), NameFirstGiven char(30), "
         "NameSecondGiven char(30), Identifier char(15), DateBeginEmployment date, DateEndEmployment date, "
         "PhHome char(20), PhWork char(20), PhMobile char(20), FxHome char(20), primary key (idPerson))",
         "CREATE UNIQUE INDEX uqIdentifier ON Person (Identifier ASC)",
         "CREATE UNIQUE INDEX uqPersonNames ON Person (NameFirstGiven ASC, NameSecondGiven ASC, NameFamily "
         "ASC)",
         ReferenceTable("ResourceAllocationStatus"), ReferenceTable("ResourceAllocationType"),
         ReferenceTable("ResourceType"), ReferenceTable("RosterStatus"), ReferenceTable("StandInReasonType"),
         "CREATE TABLE BusinessUnit (idBusinessUnit numeric(10) not null, idBusinessUnitType numeric(10), "
         "Name char(30) not null, Description char(120), primary key (idBusinessUnit), unique (Name))",
         "CREATE TABLE RosterType (idRosterType numeric(10) not null, idBusinessUnit numeric(10), Name "
         "char(30) not null, Description char(120), DateBegin date not null, TimeBegin time not null, "
         "DateEnd date, TimeEnd time, DurationRosterSlot integer, SlackBetweenRosters integer" +
             limitHours + (version >= 13 ? ", ConstrainResources char(1)" : "") +
             ", primary key (idRosterType), unique (Name))",
         "CREATE TABLE RosterResource (idRosterResource numeric(10) not null, idResourceType numeric(10), "
         "idBusinessUnit numeric(10), idAsset numeric(10), idPerson numeric(10)" +
             std::string(version >= 13 ? ", Rate double, RateScale integer" : "") +
             ", primary key (idRosterResource))",
         "CREATE TABLE Roster (idRoster numeric(10) not null, idRosterType numeric(10) not null, "
         "idRosterStatus numeric(10), DateBegin date not null, TimeBegin time not null, DateEnd date not "
         "null, TimeEnd time not null" +
             limitHours + ", primary key (idRoster))",
         "CREATE TABLE RosterSlot (idRosterSlot numeric(10) not null, idRoster numeric(10) not null, "
         "idResourceAllocationType numeric(10), idResourceAllocationStatus numeric(10), idStandInReasonType "
         "numeric(10), idResource_Rostered numeric(10), idResource_StandIn numeric(10), DateBegin date not "
         "null, TimeBegin time not null, DateEnd date not null, TimeEnd time not null, Rosterable char(1), "
         "Row integer, primary key (idRosterSlot))"});
    // Both tables must stand before the foreign key loop, which from version 12 on adds two keys
    // to ResourceConstraint, one of them pointing at ResourceConstraintType.
    if (version >= 12) {
        statements.push_back(ReferenceTable("ResourceConstraintType"));
        statements.push_back(resourceConstraintTable);
    }
    // The view reads RosterResource, Person and Asset, so it follows their creation. Its inner
    // joins leave out a resource that has neither a person nor an asset.
    statements.push_back(
        "CREATE VIEW vwResource (Type, idRosterResource, idResourceType, idBusinessUnit, Name, Identifier, "
        "DateBegin, DateEnd, PhHome, PhWork, PhMobile, FxHome) AS\r\n"
        "SELECT 'Person', R.idRosterResource, R.idResourceType, R.idBusinessUnit, "
        "P.NameFamily || ' ' || P.NameFirstGiven || ' ' || P.NameSecondGiven, P.Identifier, "
        "P.DateBeginEmployment, P.DateEndEmployment, P.PhHome, P.PhWork, P.PhMobile, P.FxHome\r\n"
        "FROM RosterResource R JOIN Person P ON P.idPerson = R.idPerson\r\nUNION\r\n"
        "SELECT 'Asset', R.idRosterResource, R.idResourceType, R.idBusinessUnit, A.Name, A.Identifier, "
        "A.DateAcquisition, A.DateDisposal, NULL, NULL, NULL, NULL\r\n"
        "FROM RosterResource R JOIN Asset A ON A.idAsset = R.idAsset");
    if (version >= 13) statements.push_back("CREATE TABLE Registry (Name varchar(255), Value varchar(255))");
    // The keys come last, when all tables exist, so the tables above can be created in an order
    // that ignores who refers to whom. Versions 10 and 11 get 14 keys, versions 12 and 13 get all
    // 16.
    for (const ForeignKey& key : foreignKeys)
        if (key.since <= version) statements.push_back(AddForeignKey(key, true));
    return Batch(statements);
}

// One sub-query of the validation query, line by line.
class SubQuery {
public:
    // These eleven columns open each sub-query. UNION matches columns by position, and
    // RosterValidation sorts by positions 1 (idRosterSlot) and 6 (ErrorType), so a column added or
    // moved here shifts that sort. `column` says which resource of the slot is being tested and is
    // returned as idResource_Error.
    SubQuery(std::string slot, const std::string& column, int type, const char* typeName) : slot_(slot) {
        lines_ = {"SELECT",
                  "  " + slot + ".idRosterSlot",
                  " ," + slot + ".idRoster",
                  " ," + slot + "." + column + " AS idResource_Error",
                  " ," + slot + ".idResource_Rostered",
                  " ," + slot + ".idResource_StandIn",
                  " ," + std::to_string(type) + " AS ErrorType",
                  std::string(" ,'") + typeName + "' AS ErrorTypeName"};
        for (const char* part : {"DateBegin", "TimeBegin", "DateEnd", "TimeEnd"})
            lines_.push_back(" ,DATETIME(" + slot + "." + part + ") AS " + part);
    }
    // The columns a kind does not use get fixed values.
    void Column(const std::string& name, std::string expression = {}) {
        // The order of the tests matters: RosterLimitHours also contains "LimitHours", so it has
        // to be caught before the search that gives the begin and end columns a null. The two name
        // columns get 30 blanks, the width of the char(30) names they stand beside in the union.
        // What is left, the period and availability columns, gets the current time.
        if (expression.empty())
            expression = name == "ConstraintName" || name == "CommitmentRosterType"
                             ? "'" + std::string(30, ' ') + "'"
                         : name == "RosterLimitHours"                   ? "'N'"
                         : name.find("LimitHours") != std::string::npos ? "DATETIME(NULL)"
                                                                        : "NOW(*)";
        lines_.push_back(" ," + expression + " AS " + name);
    }
    // Adds four columns. With prefix "Roster" and table "R" the first is "DATETIME(R.DateBegin) AS
    // RosterDateBegin"; with an empty table the expressions stay empty and Column puts in its
    // fixed values.
    void Period(const std::string& prefix, const std::string& table) {
        for (const char* part : {"DateBegin", "TimeBegin", "DateEnd", "TimeEnd"})
            Column(prefix + part, table.empty() ? "" : "DATETIME(" + table + "." + part + ")");
    }
    // Lines are kept in the order of the calls, so this has to come after the last Column and
    // before the first Condition. It also opens the WHERE clause, which is why the conditions that
    // follow start with AND. The roster id is written into the text as a number, so the validation
    // query has no parameter markers.
    void From(const std::vector<std::string>& tables, int idRoster) {
        std::string from = "FROM ";
        for (std::size_t i = 0; i < tables.size(); ++i)
            from += (i ? ", " : "") + tables[i];
        lines_.push_back(from);
        lines_.push_back("WHERE (" + slot_ + ".idRoster = " + std::to_string(idRoster) + ")");
    }
    // The line is taken as it stands, with its own indentation, leading AND or OR, and brackets.
    // Brackets may stay open across several calls.
    void Condition(const std::string& line) { lines_.push_back(line); }
    // The reference points into this object and is good only as long as the object lives.
    const std::vector<std::string>& Text() const { return lines_; }

private:
    // The alias of the slot being tested, "S" or "S1". From needs it again to tie that slot to the
    // roster.
    std::string slot_;
    // The finished text in order, without line breaks; Lines adds those at the end in
    // RosterValidation.
    std::vector<std::string> lines_;
};

// The overlap test of two periods, as the constraint and commitment kinds write it.
void Overlap(SubQuery& query, const std::string& a, const std::string& b, const std::string& indent) {
    // Each end point of one period is looked for in the other. All four tests are needed: if `a`
    // runs 8:00 to 16:00 and `b` 10:00 to 12:00, neither end of `a` lies in `b`, but the begin of
    // `b` lies in `a`. Begins are moved up and ends moved down by 0.000001, so periods that merely
    // touch, such as 8:00 to 12:00 and 12:00 to 16:00, do not overlap.
    const std::string inB =
        indent + b + ".DateBegin + " + b + ".TimeBegin AND " + b + ".DateEnd + " + b + ".TimeEnd)";
    const std::string inA =
        indent + a + ".DateBegin + " + a + ".TimeBegin AND " + a + ".DateEnd + " + a + ".TimeEnd)";
    // Changes only the spacing: the constraint kind, whose slot alias is "S", has a blank behind
    // "OR (" and the commitment kind has none.
    const std::string space = a == "S" ? " " : "";
    // The loop needs list elements of one type, hence the std::string around the last literal.
    // That last line closes the bracket opened by the first one.
    for (const std::string& line :
         {"  AND (   (" + a + ".DateBegin + " + a + ".TimeBegin + 0.000001 BETWEEN", inB,
          "       OR (" + space + a + ".DateEnd + " + a + ".TimeEnd  - 0.000001 BETWEEN", inB,
          "       OR (" + space + b + ".DateBegin + " + b + ".TimeBegin  + 0.000001 BETWEEN", inA,
          "       OR (" + space + b + ".DateEnd + " + b + ".TimeEnd  - 0.000001 BETWEEN", inA,
          std::string("      )")})
        query.Condition(line);
}

// A true flag means the kind does not use that group of columns. The groups come out in the fixed
// order constraint, commitment, roster, availability. A kind that uses a group in the middle calls
// this once for the groups before it and once for those after it, so that every sub-query ends up
// with the same 19 columns behind the common eleven.
void Unused(SubQuery& query, bool constraint, bool commitment, bool roster, bool availability) {
    if (constraint) {
        query.Column("ConstraintName");
        query.Period("Constraint", "");
    }
    if (commitment) {
        query.Column("CommitmentRosterType");
        query.Period("Commitment", "");
    }
    if (roster) {
        query.Period("Roster", "");
        query.Column("RosterLimitHours");
        query.Column("RosterLimitHoursBegin");
        query.Column("RosterLimitHoursEnd");
    }
    if (availability) {
        query.Column("AvailabilityDateBegin");
        query.Column("AvailabilityDateEnd");
    }
}

// Finds slots that lie outside the period of their roster or outside its daily limit hours.
SubQuery Boundary(const std::string& column, int idRoster) {
    SubQuery query("S", column, 1, "Boundary Error");
    Unused(query, true, true, false, false);
    query.Period("Roster", "R");
    query.Column("RosterLimitHours", "R.LimitHours");
    query.Column("RosterLimitHoursBegin", "DATETIME(R.LimitHoursBegin)");
    query.Column("RosterLimitHoursEnd", "DATETIME(R.LimitHoursEnd)");
    // The availability group has to follow the roster columns, so it needs a call of its own.
    Unused(query, false, false, false, true);
    query.From({"RosterSlot S", "Roster R", "RosterType T"}, idRoster);
    // The case of limits within one day. With limits 08:00 to 17:00 a slot from 09:00 to 12:00
    // fits, while one from 09:00 to 18:00 does not, because its end is tested as well. The
    // tolerance lets a slot begin or end exactly on a limit.
    const std::string within =
        "(R.LimitHoursBegin <= R.LimitHoursEnd) AND (MINUTES(S.TimeBegin) BETWEEN MINUTES(R.LimitHoursBegin) "
        "- "
        "0.000001 AND MINUTES(R.LimitHoursEnd) + 0.000001) AND (MINUTES(S.TimeEnd) BETWEEN "
        "MINUTES(R.LimitHoursBegin) - 0.000001 AND MINUTES(R.LimitHoursEnd) + 0.000001)";
    // The case of limits that run over midnight. With 22:00 to 06:00 the forbidden stretch is
    // 06:00 to 22:00, and neither the begin nor the end of the slot may fall into it. Here the
    // tolerance narrows the forbidden stretch, so 22:00 and 06:00 themselves are still allowed.
    const std::string across =
        "(R.LimitHoursBegin > R.LimitHoursEnd) AND NOT (MINUTES(S.TimeBegin) BETWEEN "
        "MINUTES(R.LimitHoursEnd) + "
        "0.000001 AND MINUTES(R.LimitHoursBegin) - 0.000001) AND NOT (MINUTES(S.TimeEnd) BETWEEN "
        "MINUTES(R.LimitHoursEnd) + 0.000001 AND MINUTES(R.LimitHoursBegin) - 0.000001) AND "
        "((MINUTES(S.TimeEnd) - MINUTES(S.TimeBegin)) <= (1.000001 - MINUTES(R.TimeBegin) + "
        "MINUTES(R.TimeEnd)))";
    // The conditions describe a correct slot, and the NOT around them selects the others. A
    // LimitHours other than 'Y' switches off the hour test but not the period test. A null
    // LimitHours, which rows from before version 1.1 have after the upgrade, makes the hour test
    // unknown or true, so it does not report a slot by itself.
    for (const std::string& line :
         {std::string("  AND (S.idRoster = R.idRoster)"),
          std::string("  AND (T.idRosterType = R.idRosterType)"),
          std::string("  AND NOT ((S.DateBegin + S.TimeBegin"),
          std::string("            BETWEEN R.DateBegin + R.TimeBegin - 0.000001"),
          std::string("            AND R.DateEnd + R.TimeEnd + 0.000001)"),
          "       AND ((R.LimitHours <> 'Y') OR (" + within + ") OR (" + across + ")))"})
        query.Condition(line);
    return query;
}

// Pairs each slot with the constraints of its resource and keeps the pairs whose periods overlap,
// one row for each pair.
SubQuery Constraint(const std::string& column, int idRoster) {
    SubQuery query("S", column, 2, "Constraint Error");
    query.Column("ConstraintName", "T.Name");
    query.Period("Constraint", "C");
    Unused(query, false, true, true, true);
    query.From({"RosterSlot S", "ResourceConstraint C", "ResourceConstraintType T"}, idRoster);
    query.Condition("  AND (C.idRosterResource = S." + column + ")");
    // "=*" is the outer join that keeps all rows of its right side. A constraint without a type,
    // which the table allows, is therefore still reported, with a null ConstraintName.
    query.Condition("  AND (T.idResourceConstraintType =* C.idResourceConstraintType)");
    Overlap(query, "S", "C", "                ");
    return query;
}

SubQuery Commitment(const std::string& first, const std::string& second, int idRoster) {
    SubQuery query("S1", first, 3, "Commitment Error");
    Unused(query, true, false, false, false);
    query.Column("CommitmentRosterType", "T2.Name");
    query.Period("Commitment", "S2");
    Unused(query, false, false, true, true);
    // Only S1 is tied to the roster. S2 may belong to any roster, and R2 and T2 lead to the name
    // of its roster type, which is returned as CommitmentRosterType.
    query.From({"RosterSlot S1", "RosterSlot S2", "Roster R2", "RosterType T2"}, idRoster);
    // Without this a slot would be found to clash with itself, as its period and resource match
    // its own.
    query.Condition("  AND (S1.idRosterSlot <> S2.idRosterSlot)");
    query.Condition("  AND (R2.idRoster = S2.idRoster)");
    query.Condition("  AND (T2.idRosterType = R2.idRosterType)");
    query.Condition("  AND (S1." + first + " = S2." + second + ")");
    Overlap(query, "S1", "S2", "           ");
    return query;
}

// Persons and assets keep their dates in different tables and columns, so each gets its own
// sub-query. They have separate error types, 4 and 5, but the same type name. The inner join to
// Person or Asset drops the resources of the other class.
SubQuery Availability(const std::string& column, bool person, int idRoster) {
    SubQuery query("S", column, person ? 4 : 5, "Availability Error");
    Unused(query, true, true, true, false);
    const std::string table = person ? "P" : "A";
    const std::string begin = table + (person ? ".DateBeginEmployment" : ".DateAcquisition");
    const std::string end = table + (person ? ".DateEndEmployment" : ".DateDisposal");
    query.Column("AvailabilityDateBegin", "DATETIME(" + begin + ")");
    query.Column("AvailabilityDateEnd", "DATETIME(" + end + ")");
    query.From({"RosterSlot S", "RosterResource R", person ? "Person P" : "Asset A"}, idRoster);
    query.Condition("  AND (R.idRosterResource = S." + column + ")");
    query.Condition(person ? "  AND (P.idPerson = R.idPerson)" : "  AND (A.idAsset = R.idAsset)");
    // A null date makes its comparison unknown, so a missing begin or end sets no bound on that
    // side.
    query.Condition("  AND (   (" + begin + " > S.DateBegin + S.TimeBegin + 0.000001)");
    // The end is a date without a time, and the added day makes the whole last day count. With an
    // end on the 10th, a slot ending at 17:00 that day is accepted and one ending at 02:00 on the
    // 11th is reported.
    query.Condition("       OR (" + end + " + 1 < S.DateEnd + S.TimeEnd - 0.000001))");
    return query;
}

// The columns every resource list shares, and its outer joins.
const char* const resourceColumns[] = {
    "SELECT AST.Name + PRS.NameFamily + ', ' + PRS.NameFirstGiven,",
    "  RRS.idRosterResource, RRS.idResourceType, RRS.idBusinessUnit, RRS.idAsset,",
    "  COALESCE(PRS.Identifier, AST.Identifier) AS Identifier, AST.Name, AST.DateAcquisition, "
    "AST.DateDisposal,",
    "  RRS.idPerson, PRS.NameFamily, PRS.NameFirstGiven, PRS.NameSecondGiven AS NameSecondgiven,",
    "  PRS.DateBeginEmployment, PRS.DateEndEmployment, PRS.PhHome, PRS.PhWork, PRS.PhMobile, PRS.FxHome,",
    "  CASE WHEN RRS.idAsset IS NOT NULL THEN 'Asset' WHEN RRS.idPerson IS NOT NULL THEN 'Person' ELSE '' "
    "END "
    "AS SubClass",
    "FROM RosterResource RRS, Asset AST, Person PRS",
    "WHERE (AST.idAsset =* RRS.idAsset)",
    "  AND (PRS.idPerson =* RRS.idPerson)",
};
// Four markers, to be bound in this order: twice for the begin dates, then twice for the end
// dates. The outer joins leave the asset dates null for a person and the person dates null for an
// asset, so within each OR only the resource's own date can match. A resource without a date
// passes through the IS NULL line.
const char* const resourceAvailable[] = {
    "  AND ((AST.DateAcquisition <= ?) OR (PRS.DateBeginEmployment <= ?)",
    "       OR (AST.DateAcquisition IS NULL AND PRS.DateBeginEmployment IS NULL))",
    "  AND ((AST.DateDisposal >= ?) OR (PRS.DateEndEmployment >= ?)",
    "       OR (AST.DateDisposal IS NULL AND PRS.DateEndEmployment IS NULL))",
};
// Adds an entry for choosing no resource. Its 20 values must match the columns of resourceColumns
// in number and order. SysVar serves only as a source of a row: UNION merges equal rows into one,
// but an empty SysVar would yield no "(none)" entry. The ORDER BY sorts the whole union by the
// display name.
const char* const resourceNone[] = {
    "UNION",
    "SELECT '(none)', NULL, NULL, NULL, NULL, '', '(none)', NULL, NULL, NULL, '', '', '', NULL, NULL, '', "
    "'', "
    "'', '', ''",
    "FROM SysVar",
    "ORDER BY 1",
};

// The conditions land behind the outer joins and before UNION, so each must continue the WHERE
// clause with AND or OR. They do not affect the "(none)" row.
std::string ResourceList(const std::vector<std::string>& conditions) {
    std::vector<std::string> lines(std::begin(resourceColumns), std::end(resourceColumns));
    lines.insert(lines.end(), conditions.begin(), conditions.end());
    lines.insert(lines.end(), std::begin(resourceNone), std::end(resourceNone));
    return Lines(lines);
}

} // namespace

// 13 is the newest version that SchemaBatch and UpgradeSteps know. A further version has to be
// added to both and raised here.
std::string CreationBatch() {
    return SchemaBatch(13, true);
}

// The special name is tested first because it does not end in a digit. For the others the last
// character decides: "1.2" gives 10 + 2 = 12. The text must therefore not be empty and must end in
// the digit of a known version.
std::string EarlierSchema(const std::string& version) {
    if (version == "1.0 without SysVar") return SchemaBatch(10, false);
    return SchemaBatch(10 + (version.back() - '0'), true);
}

// Gives a "1.0 without SysVar" schema the table and row that SchemaBatch(10, true) would have
// made, in the same words. It must run before the upgrade steps, whose version updates need a row
// to change.
std::string CreateSysVarStep() {
    return "CREATE TABLE SysVar(SchemaVersion CHAR(15));\r\nINSERT INTO SysVar(SchemaVersion) VALUES "
           "('1.0');\r\n";
}

// Three batches, leading to 1.1, 1.2 and 1.3. A schema at 1.1 needs those from index 1 on. Each
// batch ends with its version update, so the new number is set after the changes it stands for.
std::vector<std::string> UpgradeSteps() {
    std::vector<std::string> steps;
    steps.push_back(
        Batch({"ALTER TABLE RosterType ADD LimitHours CHAR(1), LimitHoursBegin TIME, LimitHoursEnd TIME",
               "ALTER TABLE Roster ADD LimitHours CHAR(1), LimitHoursBegin TIME, LimitHoursEnd TIME",
               SysVarUpdate("1.1")}));
    // The tables go first, since the keys added next refer to them.
    std::vector<std::string> step12 = {ReferenceTable("ResourceConstraintType"), resourceConstraintTable};
    for (const ForeignKey& key : foreignKeys)
        if (key.since == 12) step12.push_back(AddForeignKey(key, false));
    // This must follow the loop, or the keys would come after the new version number.
    step12.push_back(SysVarUpdate("1.2"));
    steps.push_back(Batch(step12));
    // Existing rows would have a null in the new ConstrainResources column, so they are set to 'N'
    // at once. The columns are added in the order in which SchemaBatch lists them.
    steps.push_back(Batch({"ALTER TABLE RosterType ADD ConstrainResources CHAR(1)",
                           "UPDATE RosterType SET ConstrainResources = 'N'",
                           "CREATE TABLE Registry (Name varchar(255), Value varchar(255))",
                           "ALTER TABLE RosterResource ADD Rate double",
                           "ALTER TABLE RosterResource ADD RateScale integer", SysVarUpdate("1.3")}));
    return steps;
}

// Builds a tree of two levels out of flat rows. The prefix keeps ids of the two tables apart:
// roster 12 of type 3 has TreeId 'Roster:12' and ParentTreeId 'RosterType:3', which is the TreeId
// of its type under 'ROOT'. STR pads the number with blanks, so without TRIM the two would not be
// clean keys. Both halves must keep the same columns in the same order, hence the zeros and empty
// texts where one has no value. A roster without a status is kept, with a null Name.
std::string RosterTree() {
    return Lines({
        "SELECT 'Roster' AS TableName,",
        "  'Roster:' + TRIM(STR(RST.idRoster)) AS TreeId,",
        "  'RosterType:' + TRIM(STR(RST.idRosterType)) AS ParentTreeId,",
        "  STT.Name, '' AS Description,",
        "  COALESCE(RST.idRosterType, 0) AS idRosterType, COALESCE(RST.idRoster, 0) AS idRoster,",
        "  RST.DateBegin, RST.TimeBegin, RST.DateEnd, RST.TimeEnd,",
        "  0 AS DurationRosterSlot, 0 AS SlackBetweenRosters,",
        "  COALESCE(TYP.idBusinessUnit, 0) AS idBusinessUnit, COALESCE(RST.idRosterStatus, 0) AS "
        "idRosterStatus,",
        "  RST.LimitHours, CONVERT(TIME, RST.LimitHoursBegin) AS LimitHoursBegin,",
        "  CONVERT(TIME, RST.LimitHoursEnd) AS LimitHoursEnd, TYP.ConstrainResources",
        "FROM Roster RST, RosterStatus STT, RosterType TYP",
        "WHERE (STT.idRosterStatus =* RST.idRosterStatus)",
        "  AND (TYP.idRosterType = RST.idRosterType)",
        "UNION",
        "SELECT 'RosterType', 'RosterType:' + TRIM(STR(TYP.idRosterType)), 'ROOT',",
        "  TYP.Name, TYP.Description, COALESCE(TYP.idRosterType, 0), 0,",
        "  TYP.DateBegin, TYP.TimeBegin, TYP.DateEnd, TYP.TimeEnd,",
        "  TYP.DurationRosterSlot, TYP.SlackBetweenRosters, COALESCE(TYP.idBusinessUnit, 0), 0,",
        "  TYP.LimitHours, TYP.LimitHoursBegin, TYP.LimitHoursEnd, TYP.ConstrainResources",
        "FROM RosterType TYP",
    });
}

std::string RosterResourceList() {
    std::vector<std::string> conditions(std::begin(resourceAvailable), std::end(resourceAvailable));
    // This condition is true for every row and holds a place that RestrictToWorkgroup can fill.
    // Its spelling must be the same in both functions.
    conditions.push_back("  AND (7=7)");
    return ResourceList(conditions);
}

std::string RosterResourceInclusive() {
    std::vector<std::string> conditions(std::begin(resourceAvailable), std::end(resourceAvailable));
    for (const char* line :
         {"  AND ((RRS.idBusinessUnit = ?)",
          "       OR RRS.idRosterResource IN (SELECT DISTINCT idResource_Rostered FROM RosterSlot",
          "                                   WHERE (idRoster = ?) AND (idResource_Rostered IS NOT NULL)",
          "                                   UNION",
          "                                   SELECT DISTINCT idResource_StandIn FROM RosterSlot",
          "                                   WHERE (idRoster = ?) AND (idResource_StandIn IS NOT NULL)))"})
        conditions.push_back(line);
    return ResourceList(conditions);
}

// Without conditions the list holds all resources whatever their dates, and there are no markers
// to bind.
std::string RosterResourceLookup() {
    return ResourceList({});
}

// Id 5 turns the placeholder of RosterResourceList into "(RRS.idBusinessUnit = 5)". A text without
// the placeholder, such as that of RosterResourceInclusive, comes back unchanged.
std::string RestrictToWorkgroup(const std::string& sql, int idBusinessUnit) {
    return Replace(sql, "(7=7)", "(RRS.idBusinessUnit = " + std::to_string(idBusinessUnit) + ")");
}

// Takes one marker, the roster id, and returns the slots in order of their begin.
std::string RosterSlots() {
    return Lines(
        {"SELECT SLT.idRosterSlot, SLT.idRoster, SLT.idResourceAllocationType, "
         "SLT.idResourceAllocationStatus, SLT.idStandInReasonType,",
         "  SLT.idResource_Rostered, SLT.idResource_StandIn, SLT.DateBegin, SLT.TimeBegin, SLT.DateEnd, "
         "SLT.TimeEnd, SLT.Rosterable, SLT.Row",
         "FROM RosterSlot SLT", "WHERE (SLT.idRoster = ?)", "ORDER BY SLT.DateBegin, SLT.TimeBegin"});
}

// Returns the names of resources used outside their dates, so no rows means that all fit. The OR
// join meets a slot once for each of its two resources, and DISTINCT lists a name once however
// many slots are affected. The end test counts minutes to the start of the day after the last one:
// for the 10th, a slot ending at 00:00 on the 11th gives 0 and passes, one ending at 00:01 gives
// -1 and is returned.
std::string CheckSlotAllocationDates() {
    return Lines({
        "SELECT DISTINCT PRS.NameFamily, PRS.NameFirstGiven, PRS.NameSecondGiven, AST.Name",
        "FROM RosterSlot SLT, RosterResource RRS, Person PRS, Asset AST",
        "WHERE (SLT.idRoster = ?)",
        "  AND ((RRS.idRosterResource = SLT.idResource_Rostered) OR (RRS.idRosterResource = "
        "SLT.idResource_StandIn))",
        "  AND (PRS.idPerson =* RRS.idPerson)",
        "  AND (AST.idAsset =* RRS.idAsset)",
        "  AND (   ((PRS.DateBeginEmployment IS NOT NULL) AND (DATE(SLT.DateBegin) < "
        "DATE(PRS.DateBeginEmployment)))",
        "       OR ((AST.DateAcquisition IS NOT NULL) AND (DATE(SLT.DateBegin) < DATE(AST.DateAcquisition)))",
        "       OR ((PRS.DateEndEmployment IS NOT NULL)",
        "           AND (DATEDIFF(MINUTE, SLT.DateEnd + SLT.TimeEnd, DATEADD(DAY, 1, PRS.DateEndEmployment)) "
        "< 0))",
        "       OR ((AST.DateDisposal IS NOT NULL)",
        "           AND (DATEDIFF(MINUTE, SLT.DateEnd + SLT.TimeEnd, DATEADD(DAY, 1, AST.DateDisposal)) < "
        "0)))",
    });
}

std::string CheckConstraints() {
    return Lines({
        "SELECT SLT.idRosterSlot, SLT.idResource_Rostered AS idResource,",
        "  SLT.DateBegin AS SlotDateBegin, SLT.TimeBegin AS SlotTimeBegin, SLT.DateEnd AS SlotDateEnd, "
        "SLT.TimeEnd "
        "AS SlotTimeEnd,",
        "  C.idResourceConstraintType, C.DateBegin, C.TimeBegin, C.DateEnd, C.TimeEnd",
        "FROM RosterSlot SLT, ResourceConstraint C",
        "WHERE (SLT.idRoster = ?)",
        "  AND (C.idRosterResource = SLT.idResource_Rostered)",
        "  AND (   (SLT.DateBegin + SLT.TimeBegin + 0.000001 BETWEEN C.DateBegin + C.TimeBegin AND C.DateEnd "
        "+ "
        "C.TimeEnd)",
        "       OR (SLT.DateEnd + SLT.TimeEnd - 0.000001 BETWEEN C.DateBegin + C.TimeBegin AND C.DateEnd + "
        "C.TimeEnd)",
        "       OR (C.DateBegin + C.TimeBegin + 0.000001 BETWEEN SLT.DateBegin + SLT.TimeBegin AND "
        "SLT.DateEnd + "
        "SLT.TimeEnd)",
        "       OR (C.DateEnd + C.TimeEnd - 0.000001 BETWEEN SLT.DateBegin + SLT.TimeBegin AND SLT.DateEnd + "
        "SLT.TimeEnd))",
        "ORDER BY C.DateBegin, C.TimeBegin",
    });
}

// Has no marker and no filter, so it returns one row for each resource. Rate and RateScale exist
// only from schema version 1.3 on. The outer joins keep a resource that has no asset or no person.
std::string ResourceSelect() {
    return Lines({
        "SELECT RRS.idRosterResource, COALESCE(RRS.idResourceType, 0) AS idResourceType,",
        "  COALESCE(RRS.idBusinessUnit, 0) AS idBusinessUnit, AST.idAsset,",
        "  CASE WHEN RRS.idPerson IS NULL THEN AST.Identifier ELSE PRS.Identifier END AS Identifier,",
        "  CONVERT(MONEY, RRS.Rate) AS Rate, RRS.RateScale, AST.Name, AST.DateAcquisition, AST.DateDisposal,",
        "  PRS.idPerson, PRS.NameFamily, PRS.NameFirstGiven, PRS.NameSecondGiven AS NameSecondgiven,",
        "  PRS.DateBeginEmployment, PRS.DateEndEmployment, PRS.PhHome, PRS.PhWork, PRS.PhMobile, PRS.FxHome,",
        "  CASE WHEN RRS.idAsset IS NOT NULL THEN 'Asset' WHEN RRS.idPerson IS NOT NULL THEN 'Person' ELSE "
        "'' END "
        "AS SubClass",
        "FROM RosterResource RRS, Asset AST, Person PRS",
        "WHERE (AST.idAsset =* RRS.idAsset)",
        "  AND (PRS.idPerson =* RRS.idPerson)",
    });
}

std::string ReferenceTree() {
    struct Entry {
        const char *table, *caption;
    };
    // The position in this list becomes the TableIndex, counted from 1, and so the order of the
    // headings in the result. The loop below has its own fixed bound of 7, which must change along
    // with the list.
    static const Entry tables[] = {{"BusinessUnitType", "Workgroup Type"},
                                   {"ResourceType", "Resource Type"},
                                   {"ResourceAllocationType", "Resource Allocation Type"},
                                   {"StandInReasonType", "Alternate Resource Reason Type"},
                                   {"RosterStatus", "Roster Status"},
                                   {"ResourceAllocationStatus", "Resource Allocation Status"},
                                   {"ResourceConstraintType", "Resource Constraint Type"}};
    // In both templates "$" stands for the table, "@" for the caption and "#" for the index. The
    // first table gives a heading with TreeId '1' under 'ROOT'; its row with id 4 gets TreeId
    // '1:4' under '1'.
    const std::string root =
        "SELECT '#' AS TreeId, 'ROOT' AS ParentTreeId, # AS TableIndex, NULL AS Id, '@' as "
        "Name, '' as Description";
    const std::string rows =
        "SELECT '#:' + TRIM(STR(id$)) AS TreeId, '#' AS ParentTreeId, # AS TableIndex, id$ AS "
        "Id, Name, Description FROM $";
    std::vector<std::string> lines;
    for (int index = 1; index <= 7; ++index) {
        const Entry& entry = tables[index - 1];
        auto expand = [&](const std::string& text) {
            // The replacements run one after the other on the same text, so a table name or
            // caption must not contain a placeholder that is still to be filled.
            return Replace(Replace(Replace(text, "$", entry.table), "@", entry.caption), "#",
                           std::to_string(index));
        };
        lines.insert(lines.end(), {"UNION", expand(root), "UNION", expand(rows)});
    }
    // Each table puts a UNION before both of its queries, so the very first one has to go.
    lines.erase(lines.begin());
    // Sorts by table, then puts the heading first, because 'ROOT' sorts behind the digits of the
    // other parents and the order is descending, then sorts the entries by name.
    lines.push_back("ORDER BY 3, 2 DESC, 5");
    return Lines(lines);
}

// At least one of the four kinds of check has to be set, as `standIn` only widens the others and
// an empty choice leaves nothing but the ORDER BY line. With everything set there are 2 + 2 + 4 +
// 4 = 12 sub-queries; without `standIn` there are 1 + 1 + 2 + 1 = 5.
std::string RosterValidation(int idRoster, const ValidationChecks& checks) {
    std::vector<SubQuery> queries;
    std::vector<std::string> columns = {"idResource_Rostered"};
    if (checks.standIn) columns.push_back("idResource_StandIn");
    if (checks.boundaries)
        for (const std::string& column : columns)
            queries.push_back(Boundary(column, idRoster));
    if (checks.constraints)
        for (const std::string& column : columns)
            queries.push_back(Constraint(column, idRoster));
    if (checks.availability)
        for (const std::string& column : columns) {
            queries.push_back(Availability(column, true, idRoster));
            queries.push_back(Availability(column, false, idRoster));
        }
    if (checks.commitments) {
        queries.push_back(Commitment("idResource_Rostered", "idResource_Rostered", idRoster));
        if (checks.standIn) {
            queries.push_back(Commitment("idResource_Rostered", "idResource_StandIn", idRoster));
            queries.push_back(Commitment("idResource_StandIn", "idResource_StandIn", idRoster));
            queries.push_back(Commitment("idResource_StandIn", "idResource_Rostered", idRoster));
        }
    }
    std::vector<std::string> lines;
    for (const SubQuery& query : queries) {
        // An empty list means that this is the first sub-query, so UNION comes only between two of
        // them.
        if (!lines.empty()) lines.push_back("UNION");
        lines.insert(lines.end(), query.Text().begin(), query.Text().end());
    }
    // Sorts the union by slot and then by error type, so the errors of one slot stand together.
    lines.push_back("ORDER BY 1, 6");
    return Lines(lines);
}

} // namespace vemra::application
