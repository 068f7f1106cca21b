// A database file in a temporary folder, created the way the application creates one, and helpers to
// read query results as text.
#pragma once

#include "engine/core/Engine.h"
#include "tests/support/TempFolder.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace vemra::test {

using Rows = std::vector<std::vector<std::string>>;

using tavrolink::test::TempFolder;

// Creates a database file through the utility database.
void CreateDatabase(const std::filesystem::path& file);
std::unique_ptr<Connection> Connect(const std::filesystem::path& file, const std::string& uid = "DBA",
                                    const std::string& pwd = "WQZ", const std::string& start = "");
// Every row of a query, values as text ("NULL" for NULL).
Rows Query(Connection& connection, std::string_view sql, const std::vector<Value>& parameters = {});
void Execute(Connection& connection, std::string_view sql, const std::vector<Value>& parameters = {});
// The native code and message an execution raises; 0 when it succeeds.
struct Failure {
    int nativeCode = 0;
    std::string sqlState, message;
};
Failure ExecuteFailure(Connection& connection, std::string_view sql,
                       const std::vector<Value>& parameters = {});
// A file's bytes, as written.
std::string ReadFile(const std::filesystem::path& path);

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override;
    TempFolder folder;
    std::filesystem::path file;
    std::unique_ptr<Connection> db;
};

} // namespace vemra::test
