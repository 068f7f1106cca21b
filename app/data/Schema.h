// The database format: the batch that gives a new file the whole schema of the current version, and
// the steps that bring an older file up to it. Each text is one batch (lines ended by CR LF, statements
// by ";"), sent as it stands; the engine applies a batch whole or not at all.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The only version the application works with.
inline constexpr const char* CurrentSchemaVersion = "1.3";

// Gives a file that has no version table one, at "1.0".
std::string SysVarCreationStep();

// One upgrade step: the version it starts from and its batch, which ends by moving the version on.
struct TSchemaStep {
    std::string From;
    std::string To;
    std::string Batch;
};
// "1.0" to "1.1", "1.1" to "1.2", "1.2" to "1.3", in that order.
const std::vector<TSchemaStep>& SchemaUpgradeSteps();

// The tables a file of every version holds (those of "1.0"): a file without one of them is no database
// of this application, whatever its version table says.
const std::vector<std::string>& ApplicationTables();

// Indexes the queries need beyond the keys' own (the roster validation's commitment check: a resource's
// slots by their first day, and slots by their length in days). They change no data and no version, so
// every file gets them when it opens, a new one included.
const std::vector<std::string>& QueryIndexes();

// The whole schema of the current version for a new file, its version row first.
std::string SchemaCreationBatch();

// Text as a quoted literal of the engine's statements: quotes doubled, and every backslash that could
// start one of the engine's escapes (all but a last one) doubled, so a file name reads back as written.
std::string StringLiteral(std::string_view text);

// Removes the journal, WAL and shared-memory files the engine may have left beside a database file; they
// belong to the file they were made for and would be replayed into any other put in its place.
void DeleteJournals(const std::string& databaseFile);
