// A program that ends with a query open under the controls of a form still alive, or with a static
// object freeing them as the process ends, exits with status 0 and no report from the sanitizers; the
// data left open sends the program no event at the end; the form freed at the end still saves its
// placement.
#include "odbc/ODBCComponents.h"
#include "tests/odbc/OdbcFixture.h"

#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/wait.h>

namespace {

class ProgramEndTest : public odbc_test::DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        Run("CREATE TABLE Staff (ID integer PRIMARY KEY, NAME varchar(20))");
        for (int id = 1; id <= 50; ++id)
            Run("INSERT INTO Staff VALUES (" + std::to_string(id) + ", 'P" + std::to_string(id) + "')");
    }
    // Runs the program the given way with a settings folder of its own: its status and all it printed.
    std::pair<int, std::string> RunProgram(const std::string& way) {
        const std::string command = "env XDG_CONFIG_HOME='" + (folder.Path() / way).string() + "' '" +
                                    PROGRAM_END + "' " + way + " '" + database.string() + "' 2>&1 </dev/null";
        std::string output;
        FILE* pipe = popen(command.c_str(), "r");
        if (!pipe) return {-1, "not started"};
        char buffer[4096];
        while (std::size_t count = std::fread(buffer, 1, sizeof buffer, pipe))
            output.append(buffer, count);
        const int status = pclose(pipe);
        return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), output};
    }
};

TEST_F(ProgramEndTest, EndsCleanlyWithDataOpenUnderAFormAliveOrFreedAtTheEnd) {
    for (const std::string way : {"alive", "freed"}) {
        SCOPED_TRACE(way);
        const auto [status, output] = RunProgram(way);
        EXPECT_EQ(status, 0) << output;
        EXPECT_EQ(output.find("Sanitizer"), std::string::npos) << output;
        EXPECT_EQ(output.find("closed"), std::string::npos) << output;
    }
    // The form freed at the end saved where it was.
    std::ifstream file(folder.Path() / "freed/TavrolinkLite/registry.ini");
    std::stringstream store;
    store << file.rdbuf();
    EXPECT_NE(store.str().find("EndForm"), std::string::npos) << store.str();
}

} // namespace
