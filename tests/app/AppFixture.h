#pragma once
// Test support for the application's data core: database files made the way the application makes them
// (utility database, logins, then a schema batch as "tavrolink"), at any schema version, with rows in them;
// a main data module on them; message boxes answered and recorded.

#include "app/data/D_Main.h"
#include "platform/forms/Forms.h"
#include "platform/rtl/Locale.h"
#include "tests/support/TempFolder.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace app_test {

using Rows = std::vector<std::vector<std::string>>;

// A file at a schema version: "1.0 without SysVar", "1.0", "1.1", "1.2", "1.3" (the application's own
// creation batch), "1.4", or "no version row" (SysVar without rows).
void MakeDatabase(const std::filesystem::path& file, const std::string& version);
// Rows in every table the version has: workgroups, resources, roster types, rosters with slots. With
// slots > 0 the first roster gets that many slots instead of three.
void Populate(const std::filesystem::path& file, const std::string& version, int slots = 0);

// A connection owned by owner, connected to the file as "tavrolink" (as DBA with dba true).
THdbc* Connect(TComponent* owner, const std::filesystem::path& file, bool dba = false);
// Runs statements on a file as "tavrolink" (as DBA with dba true), in auto-commit mode.
void RunSql(const std::filesystem::path& file, const std::string& sql, bool dba = false);
// Every row as text, NULL as "<null>", values untrimmed.
Rows Query(const std::filesystem::path& file, const std::string& sql);
Rows Query(THdbc* connection, const std::string& sql);
// Tables, their columns, indexes and foreign keys, and the views, as the driver's catalog lists them.
std::string CatalogOf(const std::filesystem::path& file);
// The bytes of a file ("" when it is missing).
std::string Contents(const std::filesystem::path& file);
// The default format settings with these date and time formats.
TFormatSettings FormatsWith(const std::string& shortDate, const std::string& shortTime,
                            const std::string& longTime);

// A temporary folder, a main data module, and every message box answered with OK and recorded.
class MainTest : public ::testing::Test {
protected:
    MainTest();
    ~MainTest() override;
    std::filesystem::path File(const std::string& name) const { return folder.Path() / name; }
    // Opens a file through DatabaseName and Active.
    void Open(const std::filesystem::path& file);

    tavrolink::test::TempFolder folder;
    std::unique_ptr<TDMain, TObjectFree> dm;
    std::vector<std::string> boxes;
    int connects = 0;
    int disconnects = 0;

private:
    TModalResponderScope responder;
};

} // namespace app_test
