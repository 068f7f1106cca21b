// The large roster file. Persons are employed from a year before the first roster (every fiftieth until a
// month after it), every fifth resource is an asset (every twenty-fifth acquired during the first week),
// every third has a constraint; rosters of a week, four types, odd rosters with limit hours 06:00 to 18:00;
// each resource has five eight-hour slots a roster (of 2,500 slots), a tenth of them with an alternate.
// The first week's rosters are written row by row; each later week is a copy of them seven days on, made by
// the engine (INSERT ... SELECT), so that a file of a million slots takes a minute rather than an hour.
#include "bench/app/LargeRosterFile.h"

#include "platform/rtl/DateTime.h"
#include "platform/rtl/Format.h"
#include "tests/app/AppFixture.h"
#include "tests/engine/core/ApplicationSql.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace bench_app {

namespace {

std::string Day(double value) {
    return "'" + FormatDateTime("yyyy-mm-dd", value) + "'";
}

std::string Clock(double value) {
    return "'" + FormatDateTime("hh:nn:ss", value - static_cast<int>(value)) + "'";
}

const char* const referenceTables[] = {"BusinessUnitType",      "ResourceType", "ResourceAllocationType",
                                       "StandInReasonType",     "RosterStatus", "ResourceAllocationStatus",
                                       "ResourceConstraintType"};

} // namespace

void SetBenchEnvironment() {
    static const tavrolink::test::TempFolder settings;
    setenv("ODBCSYSINI", VEMRA_ODBC_FOLDER, 0);
    setenv("ODBCINSTINI", "odbcinst.ini", 0);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("XDG_CONFIG_HOME", settings.Path().c_str(), 1);
}

LargeRosterFile::LargeRosterFile(RosterFileShape shape) {
    app_test::MakeDatabase(path, "1.3");
    const double monday = EncodeDate(2026, 3, 2);
    std::vector<std::string> rows;
    for (const char* table : referenceTables)
        for (int id = 1; id <= referenceRows; ++id)
            rows.push_back(Format("INSERT INTO %s VALUES (%d, '%s %d', 'The %s row %d')",
                                  {table, id, table, id, table, id}));
    for (int id = 1; id <= 5; ++id)
        rows.push_back(
            Format("INSERT INTO BusinessUnit VALUES (%d, %d, 'Workgroup %d', NULL)", {id, id, id}));
    for (int type = 1; type <= 4; ++type)
        rows.push_back(Format("INSERT INTO RosterType (idRosterType, Name, DateBegin, TimeBegin, "
                              "ConstrainResources) VALUES (%d, 'Type %d', %s, '08:00', 'N')",
                              {type, type, Day(monday)}));
    for (int id = 1; id <= resourceCount; ++id) {
        const std::string person = id % 5 != 0 ? std::to_string(id) : "NULL";
        const std::string asset = id % 5 == 0 ? std::to_string(id) : "NULL";
        if (id % 5 != 0)
            rows.push_back(
                Format("INSERT INTO Person (idPerson, NameFamily, NameFirstGiven, Identifier, "
                       "DateBeginEmployment, DateEndEmployment, PhWork) VALUES (%d, 'Person %d', "
                       "'A', 'P%d', %s, %s, '555 %d')",
                       {id, id, id, Day(monday - 365), id % 50 == 1 ? Day(monday + 30) : "NULL", id}));
        else
            rows.push_back(
                Format("INSERT INTO Asset (idAsset, Name, Identifier, DateAcquisition) VALUES (%d, "
                       "'Asset %d', 'A%d', %s)",
                       {id, id, id, Day(id % 25 == 0 ? monday + 3 : monday - 100)}));
        rows.push_back(Format("INSERT INTO RosterResource VALUES (%d, %d, %d, %s, %s, 25, 1)",
                              {id, id % referenceRows + 1, id % 5 + 1, asset, person}));
        if (id % 3 == 0)
            rows.push_back(
                Format("INSERT INTO ResourceConstraint VALUES (%d, %d, 1, %s, '00:00', %s, '12:00')",
                       {id, id, Day(monday + id % 7), Day(monday + id % 7)}));
    }
    app_test::RunSql(path, vemra::application::Batch(rows));
    int slotId = 0;
    // A week, or as long as the slots of a larger roster take.
    const int days = std::max(7, (shape.slotsPerRoster / resourceCount * 14 + 9) / 10);
    const int firstWeek = std::min(shape.rosters, 4);
    for (int id = 1; id <= firstWeek; ++id) {
        const double begin = monday;
        rows = {
            Format("INSERT INTO Roster VALUES (%d, %d, 1, %s, '00:00', %s, '00:00', '%s', '06:00', '18:00')",
                   {id, (id - 1) % 4 + 1, Day(begin), Day(begin + days), id % 2 ? "Y" : "N"})};
        for (int k = 0; k < shape.slotsPerRoster; ++k) {
            const int rostered = k % resourceCount + 1;
            const double start = begin + (k / resourceCount) * 1.4 + (rostered % 16) / 24.0;
            const double end = start + 1.0 / 3;
            rows.push_back(Format(
                "INSERT INTO RosterSlot (idRosterSlot, idRoster, idResource_Rostered, idResource_StandIn, "
                "DateBegin, TimeBegin, DateEnd, TimeEnd) VALUES (%d, %d, %d, %s, %s, %s, %s, %s)",
                {++slotId, id, rostered,
                 k % 10 == 0 ? std::to_string((rostered + 7) % resourceCount + 1) : std::string("NULL"),
                 Day(start), Clock(start), Day(end), Clock(end)}));
        }
        // Batches of 10,000 statements, as a roster of 100,000 slots would make one too large.
        for (std::size_t first = 0; first < rows.size(); first += 10000) {
            const auto begin = rows.begin() + static_cast<std::ptrdiff_t>(first);
            const auto end = rows.begin() + static_cast<std::ptrdiff_t>(std::min(rows.size(), first + 10000));
            app_test::RunSql(path, vemra::application::Batch({begin, end}));
        }
    }
    const int weekSlots = firstWeek * shape.slotsPerRoster;
    for (int week = 1; week * 4 < shape.rosters; ++week) {
        const int rosters = std::min(4, shape.rosters - week * 4);
        app_test::RunSql(
            path,
            vemra::application::Batch(
                {Format("INSERT INTO Roster SELECT idRoster + %d, idRosterType, idRosterStatus, DateBegin + "
                        "%d, TimeBegin, DateEnd + %d, TimeEnd, LimitHours, LimitHoursBegin, LimitHoursEnd "
                        "FROM Roster WHERE idRoster <= %d",
                        {week * 4, week * 7, week * 7, rosters}),
                 Format("INSERT INTO RosterSlot (idRosterSlot, idRoster, idResource_Rostered, "
                        "idResource_StandIn, DateBegin, TimeBegin, DateEnd, TimeEnd) SELECT idRosterSlot "
                        "+ %d, idRoster + %d, idResource_Rostered, idResource_StandIn, DateBegin + %d, "
                        "TimeBegin, DateEnd + %d, TimeEnd FROM RosterSlot WHERE idRoster <= %d",
                        {week * weekSlots, week * 4, week * 7, week * 7, rosters})}));
    }
    // The program's id generator goes on after the rows written here, so a file it opens can take new rows.
    rows.clear();
    const std::pair<const char*, const char*> keys[] = {{"Person", "idPerson"},
                                                        {"Asset", "idAsset"},
                                                        {"RosterResource", "idRosterResource"},
                                                        {"ResourceConstraint", "idResourceConstraint"},
                                                        {"BusinessUnit", "idBusinessUnit"},
                                                        {"RosterType", "idRosterType"},
                                                        {"Roster", "idRoster"},
                                                        {"RosterSlot", "idRosterSlot"}};
    for (const auto& [table, key] : keys)
        rows.push_back(Format("INSERT INTO TableId SELECT '%s', MAX(%s) + 1 FROM %s", {table, key, table}));
    for (const char* table : referenceTables)
        rows.push_back(Format("INSERT INTO TableId VALUES ('%s', %d)", {table, referenceRows + 1}));
    app_test::RunSql(path, vemra::application::Batch(rows));
}

const LargeRosterFile& TheLargeRosterFile() {
    static const LargeRosterFile file;
    return file;
}

} // namespace bench_app
