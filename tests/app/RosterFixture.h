#pragma once
// A small roster file shared by the data module tests: one workgroup, the reference rows, one roster type,
// two rosters, three resources (two persons, one asset) and written slots; a main data module on it, and a
// second connection standing for a second program.

#include "platform/rtl/Locale.h"
#include "tests/app/AppFixture.h"

#include <memory>

class THdbc;

namespace app_test {

// Roster type 1 "Weekly" (workgroup 1, from 2024-01-01 08:00, no end, limit hours 'Y' 00:00 to 06:00).
// Roster 1: 2024-01-01 08:00 to 2024-01-08 08:00, status "Draft"; roster 2: 2024-01-08 08:00 to
// 2024-01-15 00:00, no status. Resource 1 person Smith, Anna (workgroup 1, employed 2023-01-01 to
// 2024-01-05), resource 2 person Jones, Bob (no workgroup, no dates), resource 3 asset "Truck" (workgroup 1,
// acquired 2024-01-03). Slots of roster 1: 1 Smith 01-01 08:00-16:00 (type 1, status 1); 2 Jones 01-02
// 22:00 to 01-03 06:00 with Truck as alternate (reason 1); 3 without resource 01-07 16:00 to 01-08 00:00
// (Rosterable 'Y', Row 2). Constraint 1 "Leave" of Smith from 01-10 to 01-12. TableId gives the next ids:
// Roster 3, RosterType 2, RosterSlot 4, RosterResource 4, Person 3, Asset 2, ResourceConstraint 2, and 2 for
// the workgroups and every reference table.
void MakeRosterFile(const std::filesystem::path& file);

class RosterFileTest : public MainTest {
protected:
    RosterFileTest();
    ~RosterFileTest() override;
    // Every row of a statement, read by the second program.
    Rows Other(const std::string& sql);
    // Runs a statement as the second program.
    void OtherRuns(const std::string& sql);
    // Starts again on a new roster file, both programs connected to it.
    void UseNewFile(const std::string& name);

    std::filesystem::path file;
    // Dates and times read and written as yyyy-mm-dd and hh:nn while a test runs.
    TFormatSettings savedFormats = FormatSettings;
    // The answer to every message box; the texts are recorded in boxes.
    int answer = mrYes;

private:
    std::unique_ptr<TComponent, TObjectFree> otherOwner_;
    THdbc* other_ = nullptr;
    TModalResponderScope responder_;
};

} // namespace app_test
