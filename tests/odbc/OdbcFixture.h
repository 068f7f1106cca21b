#pragma once
// Test support: a new database file in a temporary folder with a connection component on it, made
// and reached through the ODBC layer itself, the driver manager and the engine's driver.

#include "odbc/ODBCCore.h"
#include "tests/support/TempFolder.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace odbc_test {

using TemporaryFolder = tavrolink::test::TempFolder;

// Points a connection at the engine's driver, logged in as DBA, with the given attribute lines.
void UseEngine(THdbc* connection, const std::vector<std::string>& attributes);
// Creates a new database file through the utility database.
void CreateDatabase(const std::filesystem::path& database);

// A new database in a temporary folder, and a connected connection owned by a root component.
class DatabaseTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Runs statements that must succeed.
    void Run(const std::string& sql);
    // Every row as text (NULL as "<null>").
    std::vector<std::vector<std::string>> Query(const std::string& sql);
    // A statement owned by the root, so it finds the connection by itself.
    THstmt* NewStatement(const std::string& sql = {});

    TemporaryFolder folder;
    std::filesystem::path database;
    std::unique_ptr<TComponent, TObjectFree> root{new TComponent(nullptr)};
    THdbc* connection = nullptr;
};

} // namespace odbc_test
