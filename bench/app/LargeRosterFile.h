// The benchmarks' large roster file: 500 resources, 20 rosters of 2,500 slots (50,000 slots), constraints,
// five workgroups and the seven reference tables with 1,000 rows each. Made once a run, in a folder of its
// own that goes at the end of the run. Files of other sizes have the same resources and more or fewer
// rosters, or rosters of another size.
#pragma once

#include "tests/support/TempFolder.h"

#include <filesystem>

namespace bench_app {

constexpr int resourceCount = 500;
constexpr int referenceRows = 1000;

// Four rosters a week, one of each type; each resource gets slotsPerRoster / resourceCount slots a
// roster, 1.4 days apart.
struct RosterFileShape {
    int rosters = 20;
    int slotsPerRoster = 2500;
};

struct LargeRosterFile {
    explicit LargeRosterFile(RosterFileShape shape = {});
    tavrolink::test::TempFolder folder;
    std::filesystem::path path = folder.Path() / "large.db";
};

const LargeRosterFile& TheLargeRosterFile();

// The process settings every application benchmark needs before anything reads them: the build's ODBC
// driver list, Qt's offscreen platform, a settings folder of the run's own.
void SetBenchEnvironment();

} // namespace bench_app
