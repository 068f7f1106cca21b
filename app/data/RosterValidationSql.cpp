// The roster validation query, built line by line. Each kind of check is one sub-query that yields all
// thirty columns; columns a kind does not use hold fixed values of the same types, so that every
// combination of checks gives the same result columns (the roster data module's persistent fields).
#include "app/data/RosterValidationSql.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"

#include <map>

namespace {

// Half a second in days: a value within it of another is the same second. Stored times are whole
// seconds up to 50 ms late, so "a < b to the second" is a + half < b, and "a <= b" is a <= b + half.
const std::string half = "0.000005787037037037";

std::string Moment(const std::string& alias, const char* part) {
    return alias + ".Date" + part + " + " + alias + ".Time" + part;
}

// One sub-query: the slot under test (alias slot), the resource column under test, and the kind's own
// expressions for the columns it fills.
class TSubQuery {
public:
    TSubQuery(const std::string& slot, const std::string& column, TValidationErrorType type, const char* name)
        : slot_(slot) {
        Set("idRosterSlot", slot + ".idRosterSlot");
        Set("idRoster", slot + ".idRoster");
        Set("idResource_Error", slot + "." + column);
        Set("idResource_Rostered", slot + ".idResource_Rostered");
        Set("idResource_StandIn", slot + ".idResource_StandIn");
        Set("ErrorType", std::to_string(type));
        // Typed, so that the column is as wide as the longest name whatever kind comes first.
        Set("ErrorTypeName", std::string("CONVERT(VARCHAR(20), '") + name + "')");
        for (const char* part : {"DateBegin", "TimeBegin", "DateEnd", "TimeEnd"})
            Set(part, "DATETIME(" + slot + "." + part + ")");
    }
    void Set(const std::string& column, const std::string& expression) { values_[column] = expression; }
    void SetPeriod(const std::string& prefix, const std::string& alias) {
        for (const char* part : {"DateBegin", "TimeBegin", "DateEnd", "TimeEnd"})
            Set(prefix + part, "DATETIME(" + alias + "." + part + ")");
    }
    void From(const std::string& tables, int idRoster) {
        from_ = {"FROM " + tables, Format("WHERE (%s.idRoster = %d)", {slot_, idRoster})};
    }
    void Where(const std::string& line) { from_.push_back(line); }

    void AppendTo(std::vector<std::string>& lines) const {
        lines.push_back("SELECT");
        bool first = true;
        for (const char* column : columns) {
            auto found = values_.find(column);
            const std::string expression = found != values_.end() ? found->second : Unused(column);
            lines.push_back((first ? "  " : " ,") + expression + " AS " + column);
            first = false;
        }
        lines.insert(lines.end(), from_.begin(), from_.end());
    }

private:
    static constexpr const char* columns[] = {"idRosterSlot",
                                              "idRoster",
                                              "idResource_Error",
                                              "idResource_Rostered",
                                              "idResource_StandIn",
                                              "ErrorType",
                                              "ErrorTypeName",
                                              "DateBegin",
                                              "TimeBegin",
                                              "DateEnd",
                                              "TimeEnd",
                                              "ConstraintName",
                                              "ConstraintDateBegin",
                                              "ConstraintTimeBegin",
                                              "ConstraintDateEnd",
                                              "ConstraintTimeEnd",
                                              "CommitmentRosterType",
                                              "CommitmentDateBegin",
                                              "CommitmentTimeBegin",
                                              "CommitmentDateEnd",
                                              "CommitmentTimeEnd",
                                              "RosterDateBegin",
                                              "RosterTimeBegin",
                                              "RosterDateEnd",
                                              "RosterTimeEnd",
                                              "RosterLimitHours",
                                              "RosterLimitHoursBegin",
                                              "RosterLimitHoursEnd",
                                              "AvailabilityDateBegin",
                                              "AvailabilityDateEnd"};

    static std::string Unused(const std::string& column) {
        if (column == "ConstraintName" || column == "CommitmentRosterType")
            return "CONVERT(VARCHAR(30), '" + std::string(30, ' ') + "')";
        if (column == "RosterLimitHours") return "CONVERT(CHAR(1), 'N')";
        // Empty rather than the time of the check: nothing to show, and nothing to format for every row.
        return "DATETIME(NULL)";
    }

    std::string slot_;
    std::map<std::string, std::string> values_;
    std::vector<std::string> from_;
};

// The two periods overlap: each begins before the other ends.
void Overlap(TSubQuery& query, const std::string& a, const std::string& b) {
    query.Where("  AND (" + Moment(a, "Begin") + " + " + half + " < " + Moment(b, "End") + ")");
    query.Where("  AND (" + Moment(b, "Begin") + " + " + half + " < " + Moment(a, "End") + ")");
}

TSubQuery Boundary(const std::string& column, int idRoster) {
    TSubQuery query("S", column, vetBoundary, "Boundary Error");
    query.SetPeriod("Roster", "R");
    query.Set("RosterLimitHours", "R.LimitHours");
    query.Set("RosterLimitHoursBegin", "DATETIME(R.LimitHoursBegin)");
    query.Set("RosterLimitHoursEnd", "DATETIME(R.LimitHoursEnd)");
    query.From("RosterSlot S, Roster R, RosterType T", idRoster);
    const std::string slotEnd = Moment("S", "End");
    // Within one occurrence of the window; the begin's date D is S.DateBegin.
    // Equal times leave the whole day, as on the roster chart.
    const std::string wholeDay =
        "(R.LimitHoursBegin BETWEEN R.LimitHoursEnd - " + half + " AND R.LimitHoursEnd + " + half + ")";
    const std::string sameDay = "((R.LimitHoursBegin <= R.LimitHoursEnd)"
                                " AND (S.TimeBegin + " +
                                half +
                                " >= R.LimitHoursBegin)"
                                " AND (" +
                                slotEnd + " <= S.DateBegin + R.LimitHoursEnd + " + half + "))";
    const std::string acrossMidnight = "((R.LimitHoursBegin > R.LimitHoursEnd)"
                                       " AND (((S.TimeBegin + " +
                                       half +
                                       " >= R.LimitHoursBegin)"
                                       " AND (" +
                                       slotEnd + " <= S.DateBegin + 1 + R.LimitHoursEnd + " + half +
                                       "))"
                                       " OR ((S.TimeBegin <= R.LimitHoursEnd + " +
                                       half +
                                       ")"
                                       " AND (" +
                                       slotEnd + " <= S.DateBegin + R.LimitHoursEnd + " + half + "))))";
    // A slot without an alternate would repeat the rostered resource's finding with no resource.
    if (column == "idResource_StandIn") query.Where("  AND (S.idResource_StandIn IS NOT NULL)");
    for (const std::string& line :
         {std::string("  AND (S.idRoster = R.idRoster)"),
          std::string("  AND (T.idRosterType = R.idRosterType)"),
          "  AND (   (" + Moment("S", "Begin") + " + " + half + " < " + Moment("R", "Begin") + ")",
          "       OR (" + slotEnd + " > " + Moment("R", "End") + " + " + half + ")",
          std::string("       OR ((R.LimitHours = 'Y') AND (R.LimitHoursBegin IS NOT NULL)"
                      " AND (R.LimitHoursEnd IS NOT NULL)"),
          "           AND NOT (" + wholeDay + " OR " + sameDay + " OR " + acrossMidnight + ")))"})
        query.Where(line);
    return query;
}

TSubQuery Constraint(const std::string& column, int idRoster) {
    TSubQuery query("S", column, vetConstraint, "Constraint Error");
    query.Set("ConstraintName", "T.Name");
    query.SetPeriod("Constraint", "C");
    query.From("RosterSlot S, ResourceConstraint C, ResourceConstraintType T", idRoster);
    query.Where("  AND (C.idRosterResource = S." + column + ")");
    // A constraint without a type is reported with no name.
    query.Where("  AND (T.idResourceConstraintType =* C.idResourceConstraintType)");
    Overlap(query, "S", "C");
    return query;
}

TSubQuery Availability(const std::string& column, bool person, int idRoster) {
    TSubQuery query("S", column, person ? vetPersonAvailability : vetAssetAvailability, "Availability Error");
    const std::string first = person ? "P.DateBeginEmployment" : "A.DateAcquisition";
    const std::string last = person ? "P.DateEndEmployment" : "A.DateDisposal";
    query.Set("AvailabilityDateBegin", "DATETIME(" + first + ")");
    query.Set("AvailabilityDateEnd", "DATETIME(" + last + ")");
    query.From(person ? "RosterSlot S, RosterResource R, Person P"
                      : "RosterSlot S, RosterResource R, Asset A",
               idRoster);
    query.Where("  AND (R.idRosterResource = S." + column + ")");
    query.Where(person ? "  AND (P.idPerson = R.idPerson)" : "  AND (A.idAsset = R.idAsset)");
    query.Where("  AND (   (" + first + " > " + Moment("S", "Begin") + " + " + half + ")");
    query.Where("       OR (" + last + " + 1 + " + half + " < " + Moment("S", "End") + "))");
    return query;
}

TSubQuery Commitment(const std::string& column, const std::string& otherColumn, int idRoster) {
    TSubQuery query("S1", column, vetCommitment, "Commitment Error");
    query.Set("CommitmentRosterType", "T2.Name");
    query.SetPeriod("Commitment", "S2");
    query.From("RosterSlot S1, RosterSlot S2, Roster R2, RosterType T2", idRoster);
    query.Where("  AND (S1.idRosterSlot <> S2.idRosterSlot)");
    query.Where("  AND (R2.idRoster = S2.idRoster)");
    query.Where("  AND (T2.idRosterType = R2.idRosterType)");
    query.Where("  AND (S1." + column + " = S2." + otherColumn + ")");
    Overlap(query, "S1", "S2");
    // What the overlap implies for S2's first day, written with the bare column so that the index on
    // (resource, DateBegin) finds the few candidates instead of every slot of the resource in the file:
    // S2 begins before S1 ends, and ends (before its last day is over) after S1's first day begins, so it
    // began no more days before that than the longest slot lasts (found through the index on that length).
    query.Where("  AND (S2.DateBegin <= S1.DateEnd + S1.TimeEnd)");
    query.Where("  AND (S2.DateBegin >= DAYS(S1.DateBegin) - 1 - (SELECT MAX(L.DateEnd - L.DateBegin) FROM "
                "RosterSlot L))");
    return query;
}

} // namespace

std::vector<std::string> RosterValidationSql(int idRoster, const TValidationChecks& checks) {
    std::vector<TSubQuery> queries;
    std::vector<std::string> columns = {"idResource_Rostered"};
    if (checks.IncludeStandIn) columns.push_back("idResource_StandIn");
    if (checks.Boundaries)
        for (const std::string& column : columns)
            queries.push_back(Boundary(column, idRoster));
    if (checks.Constraints)
        for (const std::string& column : columns)
            queries.push_back(Constraint(column, idRoster));
    if (checks.Availability)
        for (const std::string& column : columns) {
            queries.push_back(Availability(column, true, idRoster));
            queries.push_back(Availability(column, false, idRoster));
        }
    if (checks.Commitments) {
        queries.push_back(Commitment("idResource_Rostered", "idResource_Rostered", idRoster));
        if (checks.IncludeStandIn) {
            queries.push_back(Commitment("idResource_Rostered", "idResource_StandIn", idRoster));
            queries.push_back(Commitment("idResource_StandIn", "idResource_StandIn", idRoster));
            queries.push_back(Commitment("idResource_StandIn", "idResource_Rostered", idRoster));
        }
    }
    if (queries.empty()) throw Exception("RosterValidationSql needs at least one check");
    std::vector<std::string> lines;
    for (const TSubQuery& query : queries) {
        if (!lines.empty()) lines.push_back("UNION");
        query.AppendTo(lines);
    }
    lines.push_back("ORDER BY 1, 6");
    return lines;
}
