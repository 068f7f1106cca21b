// Database errors: an EODBC from every kind of handle with SQLSTATE, native code and message, the
// walk over the diagnostics, the policy's strict mode and error event, and lost connections.

#include "tests/odbc/OdbcFixture.h"
#include "tests/support/LocaleScope.h"

#include <filesystem>
#include <fstream>
#include <sql.h>
#include <sqlext.h>

namespace odbc_test {
namespace {

TODBCError* Policy() {
    return GlobalHenv()->GetErrorPolicy();
}

// Restores the shared policy's settings on every path out of a test.
class PolicyScope {
public:
    ~PolicyScope() {
        Policy()->SetStrict(false);
        Policy()->SetTerminateOnLost(true);
        Policy()->OnError = nullptr;
        Policy()->OnConnectionLost = nullptr;
    }
};

class OdbcErrorTest : public DatabaseTest {
protected:
    PolicyScope policy;
};

TEST_F(OdbcErrorTest, FromEveryKindOfHandle) {
    // Environment: a call the driver manager refuses, reported through the environment component.
    THenv* environment = GlobalHenv();
    const SQLRETURN refused = SQLSetEnvAttr(environment->GetHandle(), 12345, nullptr, 0);
    ASSERT_EQ(refused, SQL_ERROR);
    try {
        Policy()->RaiseError(environment, refused);
        FAIL();
    } catch (const EODBC& error) {
        EXPECT_EQ(error.GetOwner(), environment);
        EXPECT_EQ(error.GetReturnCode(), SQL_ERROR);
        EXPECT_EQ(error.GetSqlState(), "HY092");
    }

    // Connection: a database file that is not there.
    std::unique_ptr<THdbc, TObjectFree> missing(new THdbc(nullptr));
    UseEngine(missing.get(), {"DATABASE=" + (folder.Path() / "missing.db").string()});
    try {
        missing->Connect();
        FAIL();
    } catch (const EODBC& error) {
        EXPECT_EQ(error.GetOwner(), missing.get());
        EXPECT_EQ(error.GetSqlState(), "08001");
        EXPECT_EQ(error.GetNativeError(), -83);
        EXPECT_NE(error.GetErrorMessage().find("Specified database not found"), std::string::npos);
        EXPECT_EQ(std::string(error.what()), error.GetErrors().front().Message);
    }
    EXPECT_FALSE(missing->GetConnected());

    // Statement: the engine's own errors with their native codes.
    struct Case {
        const char* sql;
        const char* state;
        int native;
        const char* message;
    };
    const Case cases[] = {{"SELEKT 1", "42000", -131, "Syntax error near"},
                          {"SELECT * FROM Nowhere", "42S02", -141, "Table 'Nowhere' not found"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        auto* statement = NewStatement(c.sql);
        try {
            statement->Execute();
            FAIL();
        } catch (const EODBC& error) {
            EXPECT_EQ(error.GetOwner(), statement);
            EXPECT_EQ(error.GetReturnCode(), SQL_ERROR);
            EXPECT_EQ(error.GetSqlState(), c.state);
            EXPECT_EQ(error.GetNativeError(), c.native);
            EXPECT_NE(error.GetErrorMessage().find(c.message), std::string::npos) << error.GetErrorMessage();
            EXPECT_TRUE(error.InheritsFrom(EDatabaseError::StaticClass()));
        }
    }
}

// A failed connect's message names the file as its path is: unixODBC keeps a narrow connect's message
// in UCS-2, so only a character beyond U+FFFF comes out as U+FFFD, and every other letter whole.
TEST_F(OdbcErrorTest, AFailedConnectKeepsItsPathsLetters) {
    // The program's locale, the user's UTF-8 one (the windowing library takes it at start-up): unixODBC
    // converts by the locale a connection handle is made in.
    const tavrolink::test::LocaleScope locale("C.UTF-8");
    ASSERT_TRUE(locale.Applied());
    const std::string folderName = "rand \xc3\xbcn\xc3\xaf \xf0\x9f\x93\x85 \xe2\x82\xac";
    std::filesystem::create_directory(folder.Path() / folderName);
    const std::filesystem::path file = folder.Path() / folderName / "x.db";
    std::ofstream(file) << std::string(200, 'j');
    std::unique_ptr<THdbc, TObjectFree> connection(new THdbc(nullptr));
    UseEngine(connection.get(), {"DATABASE=" + file.string()});
    try {
        connection->Connect();
        FAIL();
    } catch (const EODBC& error) {
        EXPECT_EQ(error.GetNativeError(), -82);
        std::string named = file.string();
        named.replace(named.find("\xf0\x9f\x93\x85"), 4, "\xef\xbf\xbd");
        EXPECT_NE(error.GetErrorMessage().find("'" + named + "' is not a valid database file"),
                  std::string::npos)
            << error.GetErrorMessage();
    }
}

TEST_F(OdbcErrorTest, RecordsWithoutDiagnostics) {
    std::unique_ptr<THstmt, TObjectFree> unallocated(new THstmt(nullptr));
    struct Case {
        short code;
        const char* message;
    };
    const Case cases[] = {{SQL_ERROR, "Unable to Retrieve ODBC Error"},
                          {SQL_NO_DATA, "No Data Found"},
                          {SQL_INVALID_HANDLE, "Invalid ODBC Handle"},
                          {SQL_NEED_DATA, "ODBC Return Code 99"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        try {
            Policy()->RaiseError(unallocated.get(), c.code);
            FAIL();
        } catch (const EODBC& error) {
            ASSERT_EQ(error.GetErrors().size(), 1u);
            EXPECT_EQ(error.GetSqlState(), "");
            EXPECT_EQ(error.GetNativeError(), 0);
            EXPECT_EQ(error.GetErrorMessage(), c.message);
            EXPECT_EQ(error.GetReturnCode(), c.code);
        }
    }
}

TEST(OdbcErrorWalk, NextAndPrevStepOneOutsideAtEitherEnd) {
    EODBC error(nullptr, {{"1", 1, "first"}, {"2", 2, "second"}, {"3", 3, "third"}}, SQL_ERROR);
    EXPECT_EQ(error.GetErrorIndex(), 0);
    EXPECT_STREQ(error.what(), "first");
    EXPECT_TRUE(error.NextError());
    EXPECT_TRUE(error.NextError());
    EXPECT_EQ(error.GetErrorMessage(), "third");
    EXPECT_FALSE(error.NextError());
    EXPECT_EQ(error.GetErrorIndex(), 3);
    EXPECT_FALSE(error.NextError()); // already past the end: unchanged
    EXPECT_EQ(error.GetErrorIndex(), 3);
    EXPECT_TRUE(error.PrevError());
    EXPECT_EQ(error.GetErrorMessage(), "third");
    EXPECT_TRUE(error.PrevError());
    EXPECT_TRUE(error.PrevError());
    EXPECT_FALSE(error.PrevError());
    EXPECT_EQ(error.GetErrorIndex(), -1);
    EXPECT_FALSE(error.PrevError());
    error.FirstError();
    EXPECT_EQ(error.GetNativeError(), 1);
}

TEST_F(OdbcErrorTest, StrictRaisesOnSuccessWithInformation) {
    auto* statement = NewStatement("SELECT 1");
    statement->SetCursorType(SQL_CURSOR_KEYSET_DRIVEN); // answered by a static cursor, with 01S02
    statement->Execute();                               // not strict: the warning passes
    statement->Terminate();
    Policy()->SetStrict(true);
    try {
        statement->Execute();
        FAIL();
    } catch (const EODBC& error) {
        EXPECT_EQ(error.GetReturnCode(), SQL_SUCCESS_WITH_INFO);
        EXPECT_EQ(error.GetSqlState(), "01S02");
    }
}

TEST_F(OdbcErrorTest, ADeclinedErrorIsNotRaised) {
    std::vector<std::string> seen;
    Policy()->OnError = [&](THbase* component, EODBC& error) {
        seen.push_back(error.GetSqlState());
        return false;
    };
    auto* statement = NewStatement("SELECT * FROM Nowhere");
    EXPECT_NO_THROW(statement->Execute());
    EXPECT_EQ(seen, (std::vector<std::string>{"42S02"}));
}

TEST_F(OdbcErrorTest, ALostConnectionEndsItsHandlesOnce) {
    std::vector<THbase*> lost;
    Policy()->OnConnectionLost = [&](THbase* component) { lost.push_back(component); };
    std::unique_ptr<THdbc, TObjectFree> missing(new THdbc(nullptr));
    UseEngine(missing.get(), {"DATABASE=" + (folder.Path() / "missing.db").string()});
    EXPECT_THROW(missing->Connect(), EODBC);
    EXPECT_EQ(lost, (std::vector<THbase*>{missing.get()}));
    EXPECT_EQ(missing->RawHandle(), nullptr); // ended, with the environment quiet
    EXPECT_FALSE(GlobalHenv()->GetQuiet());

    lost.clear();
    Policy()->SetTerminateOnLost(false);
    EXPECT_THROW(missing->Connect(), EODBC);
    EXPECT_EQ(lost.size(), 1u);
    EXPECT_NE(missing->RawHandle(), nullptr); // kept: only told
    EXPECT_TRUE(connection->GetConnected());  // other connections never notice
}

TEST_F(OdbcErrorTest, ALostConnectionReportedByAStatementEndsThatConnection) {
    std::vector<THbase*> lost;
    Policy()->OnConnectionLost = [&](THbase* component) { lost.push_back(component); };
    Run("CREATE TABLE T (ID integer PRIMARY KEY, NAME varchar(20))");
    Run("INSERT INTO T VALUES (1, 'one')");
    // Connecting again moves the rows from the log into the file and starts with none of its pages
    // in memory; then every page after the first is overwritten, so reading T meets a damaged file.
    connection->Disconnect();
    connection->Connect();
    {
        const auto size = static_cast<std::size_t>(std::filesystem::file_size(database));
        std::fstream file(database, std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(4096);
        const std::string damage(size - 4096, 'x');
        file.write(damage.data(), static_cast<std::streamsize>(damage.size()));
    }
    THstmt* statement = NewStatement("SELECT ID, NAME FROM T");
    try {
        statement->Execute();
        while (statement->FetchNext()) {}
        FAIL() << "read a damaged file";
    } catch (const EODBC& error) {
        EXPECT_EQ(error.GetOwner(), statement);
        EXPECT_EQ(error.GetSqlState(), "08001") << error.GetErrorMessage();
    }
    EXPECT_EQ(lost, (std::vector<THbase*>{statement}));
    EXPECT_FALSE(connection->GetConnected());
    EXPECT_EQ(connection->RawHandle(), nullptr);
    EXPECT_EQ(statement->RawHandle(), nullptr);
    EXPECT_FALSE(GlobalHenv()->GetQuiet());
}

TEST_F(OdbcErrorTest, QuietEnvironmentRaisesNothing) {
    auto* statement = NewStatement("SELECT * FROM Nowhere");
    {
        TQuietScope quiet;
        EXPECT_NO_THROW(statement->Execute());
    }
    EXPECT_THROW(statement->Execute(), EODBC);
}

} // namespace
} // namespace odbc_test
