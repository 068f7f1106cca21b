// The SQL functions the translator's SQL calls (vemra_to_date, vemra_str, vemra_now, ...), registered on
// every connection of a database (private to engine/core).
#pragma once

#include <sqlite3.h>

namespace vemra {

// Days since 30 Dec 1899 of the local time now.
double CurrentDateTime();

// What NOW(*) answers while a statement runs. The clock (and the time zone) is read at its first use
// in an execution, so statements that never ask pay nothing.
struct StatementClock {
    double time = 0;
    bool read = false;
    double Time() {
        if (!read) time = CurrentDateTime();
        read = true;
        return time;
    }
};

// Registers the functions on the connection; NOW(*) answers from the clock given.
void RegisterFunctions(sqlite3* db, StatementClock* statementClock);

} // namespace vemra
