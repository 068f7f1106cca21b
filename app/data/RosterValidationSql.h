// The roster validation query: one row per finding about a slot of one roster, in the thirty columns the
// validation window and its report read, from one sub-query per kind of check and resource column, joined
// by UNION (identical findings once) and ordered by slot and error type.
#pragma once

#include <string>
#include <vector>

// The checks to run; IncludeStandIn runs every chosen check for the slots' alternate resources too.
struct TValidationChecks {
    bool Boundaries = true;
    bool Constraints = true;
    bool Availability = true;
    bool Commitments = true;
    bool IncludeStandIn = true;
};

enum TValidationErrorType {
    vetBoundary = 1,
    vetConstraint = 2,
    vetCommitment = 3,
    vetPersonAvailability = 4,
    vetAssetAvailability = 5
};

// The statement's lines for the slots of roster idRoster. At least one check must be chosen.
//
// Every comparison is to the second (the shared write path stores roster, limit-hour and constraint times
// up to 50 ms late), and times are wall-clock day numbers:
// - boundary: the slot begins before the roster begins or ends after it ends, or breaks the roster's limit
//   hours W1-W2 when they are on and both set: the slot must lie within one occurrence of the window, that
//   is D+W1 to D+W2 when W1 <= W2 (D the date of the slot's begin), else D+W1 to D+1+W2 or D-1+W1 to D+W2,
//   whichever holds the begin; the edges are inside;
// - constraint and commitment: the periods overlap (begin1 < end2 and begin2 < end1), so periods that
//   only touch never do;
// - availability: the first day of employment or service begins after the slot begins, or the last day
//   is over (its date + 1) before the slot ends; an empty date never counts.
std::vector<std::string> RosterValidationSql(int idRoster, const TValidationChecks& checks);
