// The statement texts the rostering application sends to the engine, written as the application writes
// them (lines ended by CR LF, named parameters already turned into '?' markers by the ODBC layer), so the
// tests and the benchmarks run exactly what the application runs.
#pragma once

#include <string>
#include <vector>

namespace vemra::application {

// Lines ended by CR LF, as a string list's text.
std::string Lines(const std::vector<std::string>& lines);
// Statements ended by ';' and CR LF, as the schema steps are sent.
std::string Batch(const std::vector<std::string>& statements);

// ---- schema

// The whole schema of version 1.3 in one batch, as a new file gets it.
std::string CreationBatch();
// The schema of an earlier version ("1.0", "1.1" or "1.2"), with its SysVar row; "1.0 without SysVar"
// gives the oldest files, which have no version table at all.
std::string EarlierSchema(const std::string& version);
// The step that gives a file without SysVar its version table.
std::string CreateSysVarStep();
// The steps from 1.0 to 1.1, 1.1 to 1.2 and 1.2 to 1.3, in order.
std::vector<std::string> UpgradeSteps();

// ---- queries of the data modules

std::string RosterTree();
// The resource lists: the available ones with the "(7=7)" placeholder, the workgroup-inclusive one and
// the lookup of every resource. Markers: DTEnd_1, DTEnd_2, DTBegin_1, DTBegin_2 [, idBusinessUnit,
// idRoster_1, idRoster_2].
std::string RosterResourceList();
std::string RosterResourceInclusive();
std::string RosterResourceLookup();
// Every occurrence of "(7=7)" replaced by the workgroup condition, as the roster module does it.
std::string RestrictToWorkgroup(const std::string& sql, int idBusinessUnit);
std::string RosterSlots();              // marker idRoster
std::string CheckSlotAllocationDates(); // marker idRoster
std::string CheckConstraints();         // marker idRoster
std::string ResourceSelect();
std::string ReferenceTree();

// The roster validation query for one roster and the ticked checks.
struct ValidationChecks {
    bool boundaries = true, constraints = true, availability = true, commitments = true, standIn = true;
};
std::string RosterValidation(int idRoster, const ValidationChecks& checks = {});

} // namespace vemra::application
