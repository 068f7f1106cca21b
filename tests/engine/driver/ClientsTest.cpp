// Two real clients that nobody here wrote: unixODBC's isql and Debian's python3 with pyodbc.

#include "tests/engine/driver/OdbcSession.h"
#include "tests/support/Client.h"

namespace vemra::test {
namespace {

using tavrolink::test::RunClient;

// Runs whole client programs against the driver and judges them by what they print. The set-up
// closes the fixture's own connection, so the client process is the one that uses the database
// file. A test then builds a command line with a connection string or folder in it, hands it to
// RunClient with the text for standard input, and searches the returned output for expected and
// forbidden pieces. On a failure the whole output is shown, since it is the one trace the client
// leaves.
class ClientsTest : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        // The clients open the file themselves.
        connection.Close();
    }
};

TEST_F(ClientsTest, IsqlCreatesInsertsSelectsAndSeesAnError) {
    // With -v isql prints the driver's diagnostics, with -b it runs without prompts, and with -k
    // it passes the whole string to SQLDriverConnect instead of looking up a data source name.
    const std::string command = "isql -v -b -k \"" + ConnectionString(database, "dba", "wqz") + "\"";
    const std::string output = RunClient(command,
                                         "CREATE TABLE Unit (id numeric(10) PRIMARY KEY, name varchar(20))\n"
                                         "INSERT INTO Unit VALUES (1, 'Operations')\n"
                                         "INSERT INTO Unit VALUES (2, 'Stores')\n"
                                         "SELECT name FROM Unit ORDER BY id\n"
                                         "SELECT * FROM Missing\n",
                                         folder.Path());
    EXPECT_NE(output.find("Operations"), std::string::npos) << output;
    EXPECT_NE(output.find("Stores"), std::string::npos) << output;
    EXPECT_NE(output.find("2 rows fetched"), std::string::npos) << output;
    // The prefix shows that the error text came from this driver and passed through the driver
    // manager whole.
    EXPECT_NE(output.find("[Vemra][ODBC Driver][Engine]"), std::string::npos) << output;
    EXPECT_NE(output.find("Missing"), std::string::npos) << output;
    EXPECT_EQ(output.find("AddressSanitizer"), std::string::npos) << output;
}

TEST_F(ClientsTest, PyodbcExecutesFetchesCommitsAndRollsBack) {
    // The single quotes keep the shell from splitting the connection string at its semicolons and
    // spaces.
    const std::string command =
        "/usr/bin/python3 '" + std::string(VEMRA_PYODBC_SCRIPT) + "' '" + ConnectionString(database) + "'";
    const std::string output = RunClient(command, "", folder.Path());
    EXPECT_NE(output.find("row 1 Ann 1970-05-17 1.5\n"), std::string::npos) << output;
    EXPECT_NE(output.find("row 2 Bo\xc3\xa9 None 2.25\n"), std::string::npos) << output;
    EXPECT_EQ(output.find("Gone"), std::string::npos) << output;
    EXPECT_NE(output.find("fast 500 1\n"), std::string::npos) << output;
    EXPECT_NE(output.find("error 42S02"), std::string::npos) << output;
    EXPECT_NE(output.find("refused 'rand \\xfcn\\xef \\ufffd'\n"), std::string::npos) << output;
    EXPECT_NE(output.find("done\n"), std::string::npos) << output;
}

// Under the C locale a driver manager converting wide calls itself would mangle every letter past
// ASCII; the driver converts them, so text, names, messages and the file's path arrive as sent.
TEST_F(ClientsTest, PyodbcWideCallsKeepEveryCharacterUnderTheCLocale) {
    // PYTHONCOERCECLOCALE=0 stops Python from replacing the C locale with a UTF-8 one at start,
    // which would defeat the test.
    const std::string command = "LC_ALL=C LANG=C PYTHONCOERCECLOCALE=0 /usr/bin/python3 '" +
                                std::string(VEMRA_PYODBC_UNICODE_SCRIPT) + "' '" + folder.Path().string() +
                                "'";
    const std::string output = RunClient(command, "", folder.Path());
    // The doubled backslashes match escapes printed as plain ASCII, so the C locale cannot alter
    // the output itself. The \U0001f... characters lie beyond U+FFFF and need two UTF-16 units in
    // a wide call.
    const char* expected[] = {
        "column 'Pr\\xe9nom \\U0001f464'\n",
        "row 1 '\\xc9mile \\u0141ukasz'\n",
        "row 2 'Pl\\xe4ne \\U0001f600'\n",
        "row 3 '\\xc9\\U0001f680'\n",
        "folded 1\n",
        "Table 'Pl\\xe4ne \\U0001f600' not found",
        "tables 'Person'\n",
        "dbms 'Adaptive Server Anywhere'\n",
        "done\n",
    };
    for (const char* line : expected)
        EXPECT_NE(output.find(line), std::string::npos) << line << " in\n" << output;
    EXPECT_TRUE(std::filesystem::exists(folder.Path() / "r\xc3\xb4ster \xf0\x9f\x93\x85.db"));
}

} // namespace
} // namespace vemra::test
