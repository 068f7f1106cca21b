// The connection component: its connection string, the orders of connect and disconnect with their
// events, transactions, driver information and the shared environment.

#include "platform/classes/StringList.h"
#include "tests/odbc/OdbcFixture.h"

#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <sql.h>
#include <sqlext.h>

namespace odbc_test {
namespace {

// Checks the connection component first on bare objects and then against a database. The bare ones
// cover the connection string, the defaults and the table of driver limits, and need no
// connection. The tests on DatabaseTest start from the fixture's open connection and follow its
// events, the choice between SQLConnect and SQLDriverConnect, transactions, isolation and pooling.
// Statements depend on the connection they use: disconnecting, changing the pooling or freeing the
// connection also ends their handles, and the tests look at both sides.
TEST(OdbcConnectionString, ItemsInOrderWithSyntaxCharactersBraced) {
    struct Case {
        const char* dataSource;
        const char* userName;
        const char* password;
        const char* driver;
        std::vector<std::string> attributes;
        const char* expected;
    };
    // DSN, UID, PWD and DRIVER come in that order, and empty ones are left out. A value with a
    // semicolon is put in braces and its closing braces are doubled, so p;w{d} becomes {p;w{d}}}.
    // In an attribute line only the part after the equals sign is wrapped, while the backslash in
    // C:\A.DB needs no braces.
    const Case cases[] = {
        {"DS1", "u1", "", "", {"DATABASE=C:\\A.DB"}, "DSN=DS1;UID=u1;DATABASE=C:\\A.DB;"},
        {"", "DBA", "WQZ", "Vemra ASA 6.0", {}, "UID=DBA;PWD=WQZ;DRIVER=Vemra ASA 6.0;"},
        {"",
         "",
         "p;w{d}",
         "",
         {"DATABASE=/tmp/a;b.db", "START=x"},
         "PWD={p;w{d}}};DATABASE={/tmp/a;b.db};START=x;"},
        {"", "", "", "", {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        std::unique_ptr<THdbc, TObjectFree> connection(new THdbc(nullptr));
        connection->SetDataSource(c.dataSource);
        connection->SetUserName(c.userName);
        connection->SetPassword(c.password);
        connection->SetDriver(c.driver);
        for (const auto& line : c.attributes)
            connection->GetAttributes()->Add(line);
        EXPECT_EQ(connection->ConnectionString(), c.expected);
    }
}

TEST(OdbcConnection, Defaults) {
    std::unique_ptr<THdbc, TObjectFree> connection(new THdbc(nullptr));
    EXPECT_FALSE(connection->GetConnected());
    EXPECT_EQ(connection->GetIsolationLevel(), 2u);
    EXPECT_EQ(connection->GetInfoPrompt(), 0);
    EXPECT_EQ(connection->GetCursorLib(), 2u);
    EXPECT_EQ(connection->GetConnectionPooling(), cpDefault);
    // Assigning a version changes nothing: the component goes on reporting its own.
    connection->SetVersion("9");
    EXPECT_EQ(connection->GetVersion(), "5.06");
    EXPECT_FALSE(connection->GetInTransaction()); // no handle: false, and none is made
    EXPECT_EQ(connection->RawHandle(), nullptr);
    // The limit table: our driver's key is listed, and unknown keys fall back to none.
    ASSERT_NE(connection->FindDriverSpecific("adaptive server anywhere;DBODBC6W.DLL"), nullptr);
    // Together with the lookup above, this shows that neither the driver's name nor its file name
    // is compared by case.
    EXPECT_EQ(connection->FindDriverSpecific("Adaptive Server Anywhere;dbodbc6w.dll")->MaxVarchar, 32767);
    EXPECT_EQ(connection->FindDriverSpecific("Default")->MaxVarchar, 255);
    EXPECT_EQ(connection->FindDriverSpecific("Nothing;none.so"), nullptr);
}

TEST(OdbcConnection, DriverLimitTable) {
    // Gathers the twelve limits of a record in one aggregate, so that a single defaulted
    // comparison covers them all. The cases fill it by position: six lengths, then two precisions
    // and the timestamp size, then three scales.
    struct Limits {
        int maxChar, maxVarchar, maxLongVarchar, maxBinary, maxVarbinary, maxLongVarbinary;
        int decimalPrecision, numericPrecision, timestampSize;
        short decimalScale, numericScale, timestampScale;
        bool operator==(const Limits&) const = default;
    };
    // 2147483647 is 2^31 - 1, the largest 32-bit signed value, and 1073741823 is 2^30 - 1.
    const int longest = 2147483647, jet = 1073741823;
    struct Case {
        const char* key;
        Limits limits;
    };
    // In these rows the timestamp size follows from its scale, the last number. The form
    // yyyy-mm-dd hh:mm:ss takes 19 characters, and a fraction adds a point and its digits: scale 3
    // gives 23, scale 5 gives 25 and scale 6 gives 26.
    const Case cases[] = {
        {"Default", {255, 255, longest, 255, 255, longest, 15, 15, 19, 15, 15, 0}},
        {"Microsoft SQL Server;sqlsrv32.dll", {255, 255, longest, 255, 255, longest, 15, 15, 23, 15, 15, 3}},
        {"Oracle;msorcl32.dll", {255, 2000, longest, 255, 255, longest, 15, 15, 19, 15, 15, 0}},
        {"Oracle8;sqoci32.dll", {255, 2000, longest, 255, 255, longest, 15, 15, 19, 15, 15, 0}},
        {"SQL Server;sysybnt.dll", {255, 30, longest, 255, 8, longest, 15, 15, 23, 15, 15, 3}},
        {"Adaptive Server Anywhere;dbodbc6w.dll",
         {32767, 32767, longest, 32767, 32767, longest, 15, 15, 26, 15, 15, 6}},
        {"Informix;iclit09a.dll", {32767, 255, longest, 255, 255, longest, 15, 15, 25, 15, 15, 5}},
        {"InterBase;iscdrv32.dll", {32767, 32765, longest, 255, 255, longest, 15, 15, 19, 15, 15, 0}},
        {"Access;odbcjt32.dll", {255, 255, longest, 255, 255, jet, 15, 15, 19, 15, 15, 0}},
        {"dBase;odbcjt32.dll", {254, 254, jet, 254, 254, jet, 15, 15, 19, 15, 15, 0}},
        {"Paradox;odbcjt32.dll", {255, 255, jet, 254, 254, jet, 15, 15, 19, 15, 15, 0}},
        {"Visual FoxPro;vfpodbc.dll", {254, 254, longest, 254, 254, longest, 15, 15, 19, 15, 15, 0}},
        {"FoxPro;odbcjt32.dll", {254, 254, longest, 254, 254, longest, 15, 15, 19, 15, 15, 0}},
    };
    std::unique_ptr<THdbc, TObjectFree> connection(new THdbc(nullptr));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        const TDriverSpecific* record = connection->FindDriverSpecific(c.key);
        // A key that is not in the table ends the test here, before the record is read through a
        // null pointer.
        ASSERT_NE(record, nullptr);
        const Limits found{record->MaxChar,          record->MaxVarchar,       record->MaxLongVarchar,
                           record->MaxBinary,        record->MaxVarbinary,     record->MaxLongVarbinary,
                           record->DecimalPrecision, record->NumericPrecision, record->TimestampSize,
                           record->DecimalScale,     record->NumericScale,     record->TimestampScale};
        EXPECT_TRUE(found == c.limits);
    }
}

// A user data source list of the test's own, in force while the object lives.
class UserDataSources {
public:
    UserDataSources(const std::filesystem::path& file, const std::string& entries) {
        // The temporary stream is flushed and closed at the end of this statement, so the file is
        // complete before ODBCINI points to it.
        std::ofstream(file) << entries;
        // The value is copied at once, because the pointer from getenv need not survive the setenv
        // below.
        if (const char* value = std::getenv("ODBCINI")) previous_ = value;
        setenv("ODBCINI", file.c_str(), 1);
    }
    // A variable that was not set before is removed rather than left empty, so later tests find
    // the environment as it was.
    ~UserDataSources() {
        if (previous_)
            setenv("ODBCINI", previous_->c_str(), 1);
        else
            unsetenv("ODBCINI");
    }
    // A copy would put the old value back a second time, and perhaps too early.
    UserDataSources(const UserDataSources&) = delete;
    UserDataSources& operator=(const UserDataSources&) = delete;

private:
    // No value means that the variable was unset, which is not the same as set to an empty text.
    std::optional<std::string> previous_;
};

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class OdbcConnectionTest : public DatabaseTest {};

TEST_F(OdbcConnectionTest, ConnectAndDisconnectOrders) {
    std::vector<std::string> log;
    auto* statement = NewStatement("SELECT 1");
    // The statement must own a handle by now, or the disconnect would have nothing to end and
    // OnTerminate would not show its place in the order.
    statement->Execute();
    statement->OnTerminate = [&](TObject*) { log.push_back("statement ends"); };
    connection->BeforeDisconnect = [&](TObject*) { log.push_back("before disconnect"); };
    connection->AfterDisconnect = [&](TObject* sender) {
        EXPECT_EQ(sender, connection);
        // The connection reports its new state by the time the event runs, so a handler may rely
        // on it.
        EXPECT_FALSE(connection->GetConnected());
        log.push_back("after disconnect");
    };
    connection->BeforeConnect = [&](TObject*) { log.push_back("before connect"); };
    connection->AfterConnect = [&](TObject*) {
        EXPECT_TRUE(connection->GetConnected());
        log.push_back("after connect");
    };
    connection->Disconnect();
    connection->Disconnect(); // not connected: nothing
    connection->Connect();
    connection->Connect(); // connected: no events, no driver call
    // Five entries from four calls: the second Disconnect and the second Connect add none. The
    // statement ends after BeforeDisconnect, while the connection is still there, and before
    // AfterDisconnect.
    EXPECT_EQ(log, (std::vector<std::string>{"before disconnect", "statement ends", "after disconnect",
                                             "before connect", "after connect"}));
    EXPECT_EQ(statement->RawHandle(), nullptr);
    statement->Execute(); // the statement makes its handle again
    EXPECT_NE(statement->RawHandle(), nullptr);
    connection->SetConnected(false);
    EXPECT_FALSE(connection->GetConnected());
    connection->SetConnected(true);
    EXPECT_TRUE(connection->GetConnected());
    statement->OnTerminate = nullptr; // the log goes before the components do
    connection->BeforeDisconnect = connection->AfterDisconnect = nullptr;
}

TEST_F(OdbcConnectionTest, ADataSourceAloneConnectsThroughSQLConnect) {
    // Without driver, attributes or prompt the data source is looked up; there is none here.
    std::unique_ptr<THdbc, TObjectFree> bare(new THdbc(nullptr));
    bare->SetDataSource("NoSuchSource");
    try {
        bare->Connect();
        FAIL() << "connected to a data source that does not exist";
    } catch (const EODBC& error) {
        EXPECT_EQ(error.GetOwner(), bare.get());
        EXPECT_EQ(error.GetSqlState(), "IM002"); // the driver manager's "not found"
    }
    EXPECT_FALSE(bare->GetConnected());
}

TEST_F(OdbcConnectionTest, ADataSourceWithLoginAloneTakesThePlainConnectCall) {
    Run("CREATE TABLE Seen (ID integer)");
    // Named after the test's folder: the driver manager keeps the entries it has read for a while,
    // by data source name, so a name used again could still point at an earlier file.
    const std::string name = folder.Path().filename().string();
    // The entry supplies the driver and the file, so the source's name and a login are all the
    // connection itself needs.
    UserDataSources sources(folder.Path() / "odbc.ini",
                            "[" + name + "]\nDriver = Vemra ASA 6.0\nDatabase = " + database.string() + "\n");
    std::unique_ptr<TComponent, TObjectFree> owner(new TComponent(nullptr));
    auto* plain = new THdbc(owner.get());
    plain->SetDataSource(name);
    plain->SetUserName("DBA");
    plain->SetPassword("WQZ");
    plain->Connect();
    // The statement is given no connection explicitly; having the same owner as plain is enough
    // for it to run there.
    auto* statement = new THstmt(owner.get());
    statement->SetSQL("SELECT Count(*) FROM Seen");
    statement->Execute();
    ASSERT_TRUE(statement->FetchNext());
    // The table Seen exists only in the fixture's database, so an answer of 0 rows instead of an
    // error proves that the data source led to that file.
    EXPECT_EQ(statement->ColInteger(1), 0);

    // The driver manager tells the calls apart by a data source name past 32 characters: SQLConnect
    // refuses its length (HY090), SQLDriverConnect the keyword (IM012). Any prompt, driver or
    // attribute line makes the call SQLDriverConnect.
    struct Case {
        const char* what;
        // Applied to a connection that already has the long name and the login, so the outcome can
        // differ only through what this adds.
        std::function<void(THdbc*)> add;
        const char* state;
    };
    const Case cases[] = {
        {"data source, login and password only", [](THdbc*) {}, "HY090"},
        {"a prompt", [](THdbc* connection) { connection->SetInfoPrompt(1); }, "IM012"},
        {"a driver", [](THdbc* connection) { connection->SetDriver("Vemra ASA 6.0"); }, "IM012"},
        {"an attribute line", [](THdbc* connection) { connection->GetAttributes()->Add("START=x"); },
         "IM012"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<THdbc, TObjectFree> longName(new THdbc(nullptr));
        longName->SetDataSource(std::string(33, 'R'));
        longName->SetUserName("DBA");
        longName->SetPassword("WQZ");
        c.add(longName.get());
        try {
            longName->Connect();
            FAIL() << "connected";
        } catch (const EODBC& error) {
            EXPECT_EQ(error.GetSqlState(), c.state) << error.GetErrorMessage();
        }
    }
}

TEST_F(OdbcConnectionTest, Transactions) {
    Run("CREATE TABLE T (ID numeric(10) PRIMARY KEY, NAME varchar(20))");
    EXPECT_FALSE(connection->GetInTransaction());
    connection->StartTransact();
    EXPECT_TRUE(connection->GetInTransaction());
    Run("INSERT INTO T VALUES (1, 'kept')");
    connection->Commit();
    EXPECT_TRUE(connection->GetInTransaction()); // manual commit until disconnect
    Run("INSERT INTO T VALUES (2, 'dropped')");
    connection->Rollback();
    // Row 1 was committed, so the rollback reaches back to that Commit and not to StartTransact.
    EXPECT_EQ(Query("SELECT NAME FROM T ORDER BY ID"), (std::vector<std::vector<std::string>>{{"kept"}}));
    connection->Disconnect();
    connection->Connect();
    EXPECT_FALSE(connection->GetInTransaction());
    Run("INSERT INTO T VALUES (3, 'auto')");
    connection->Disconnect();
    connection->Connect();
    // The two rows are 1, committed by hand, and 3, written after the reconnect. Row 3 outlives a
    // disconnect without a Commit, which shows that auto-commit mode was back.
    EXPECT_EQ(Query("SELECT Count(*) FROM T"), (std::vector<std::vector<std::string>>{{"2"}}));
}

TEST_F(OdbcConnectionTest, DriverInformation) {
    EXPECT_EQ(connection->GetDriverKey(), "Adaptive Server Anywhere;dbodbc6w.dll");
    // One fitting key in the list is enough, and case is ignored in this comparison too.
    EXPECT_TRUE(connection->IsDriver({"Other;x.dll", "ADAPTIVE SERVER ANYWHERE;DBODBC6W.DLL"}));
    EXPECT_FALSE(connection->IsDriver({"Excel;odbcjt32.dll"}));
    EXPECT_EQ(connection->GetInfoString(SQL_NEED_LONG_DATA_LEN), "N");
    EXPECT_NE(connection->GetInfoInteger(SQL_STATIC_CURSOR_ATTRIBUTES1) & SQL_CA1_BOOKMARK, 0u);
    EXPECT_TRUE(connection->SupportsFunction(SQL_API_SQLPREPARE));
    EXPECT_FALSE(connection->LacksDescribeParam());
    // These two ids are ODBC's requests for all functions at once, SQL_API_ALL_FUNCTIONS and
    // SQL_API_ODBC3_ALL_FUNCTIONS. SQLGetFunctions answers them with an array instead of a single
    // yes or no, so they are refused.
    for (unsigned short id : {0, 999}) {
        SCOPED_TRACE(id);
        try {
            connection->SupportsFunction(id);
            FAIL();
        } catch (const EODBCUsage& error) {
            // Misuse is kept apart from errors of the driver: a handler for EODBC does not catch
            // this one.
            EXPECT_FALSE(error.InheritsFrom(EODBC::StaticClass()));
            EXPECT_STREQ(error.what(), "Cannot return information for more than one function at a time.");
        }
    }
}

TEST_F(OdbcConnectionTest, IsolationLevelIsApplied) {
    connection->SetIsolationLevel(SQL_TXN_SERIALIZABLE);
    SQLULEN level = 0;
    // Asks the driver through the handle, because the property alone would return the new level
    // even if it had never been passed on.
    ASSERT_TRUE(SQL_SUCCEEDED(
        SQLGetConnectAttr(connection->GetHandle(), SQL_ATTR_TXN_ISOLATION, &level, 0, nullptr)));
    EXPECT_EQ(level, static_cast<SQLULEN>(SQL_TXN_SERIALIZABLE));
}

TEST_F(OdbcConnectionTest, ChangingConnectionPoolingEndsEveryConnection) {
    auto* statement = NewStatement("SELECT 1");
    statement->Execute();
    connection->SetConnectionPooling(cpOnePerDriver);
    EXPECT_EQ(connection->GetConnectionPooling(), cpOnePerDriver);
    EXPECT_FALSE(connection->GetConnected());
    // Both handles are gone, not just the link to the database, so the next use has to make them
    // anew.
    EXPECT_EQ(connection->RawHandle(), nullptr);
    EXPECT_EQ(statement->RawHandle(), nullptr);
    connection->SetConnectionPooling(cpDefault);
    connection->Connect();
    EXPECT_EQ(Query("SELECT 1"), (std::vector<std::vector<std::string>>{{"1"}}));
}

TEST_F(OdbcConnectionTest, FreeingTheConnectionEndsItsStatements) {
    auto* statement = NewStatement("SELECT 1");
    statement->Execute();
    ASSERT_EQ(statement->GethDbc(), connection);
    connection->Free();
    // The fixture's member would otherwise keep pointing to the freed object.
    connection = nullptr;
    // The statement outlives its connection but is detached from it, so executing it is refused as
    // misuse instead of reaching into a freed object.
    EXPECT_EQ(statement->GethDbc(), nullptr);
    EXPECT_EQ(statement->RawHandle(), nullptr);
    EXPECT_THROW(statement->Execute(), EODBCUsage);
}

} // namespace
} // namespace odbc_test
