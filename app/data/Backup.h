// Backup of the open database into a folder by the engine, and restore of a backed-up file (its .db and
// .log) into a folder by plain copying, never over the open database. The windows show the status texts.
#pragma once

#include <functional>
#include <string>

class TDMain;

// Receives "Backing up ..", "Restoring ..", "Ready" or "Error" as the work goes on.
using TStatusText = std::function<void(const std::string& text)>;

// Has the engine copy the committed data of dataModule's open database into folder, through the
// administrator connection, which ends disconnected on every path.
void BackupDatabase(TDMain& dataModule, const std::string& folder, const TStatusText& status);
// Copies source (double quotes removed) and the log beside it into destination.
void RestoreDatabase(TDMain& dataModule, const std::string& source, const std::string& destination,
                     const TStatusText& status);
