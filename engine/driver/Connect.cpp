// Connecting and transactions. The connection string's items (or a data source's entries in odbc.ini)
// become the engine's connect options; attributes set before connecting are applied once it is open.

#include "engine/driver/Buffers.h"
#include "engine/driver/ConnectionString.h"
#include "engine/driver/Operations.h"

#include <odbcinst.h>

namespace vemra::driver {
namespace {

// An entry of a data source in odbc.ini (user or system), empty when absent.
std::string DataSourceEntry(const std::string& dataSource, const char* key) {
    if (dataSource.empty()) return {};
    char buffer[1024] = {};
    SQLGetPrivateProfileString(dataSource.c_str(), key, "", buffer, sizeof buffer, "odbc.ini");
    return buffer;
}

// Items missing from the connection string are taken from the data source it names.
void FillFromDataSource(ConnectionString& items) {
    const std::string dataSource = items.Get("DSN");
    if (dataSource.empty()) return;
    const struct {
        const char* key;
        std::initializer_list<std::string_view> synonyms;
    } entries[] = {
        {"Database", {"DATABASE", "DBF", "DATABASEFILE"}},
        {"UID", {"UID", "USERID"}},
        {"PWD", {"PWD", "PASSWORD"}},
        {"DBN", {"DBN", "DATABASENAME"}},
    };
    for (const auto& entry : entries) {
        if (!items.GetAny(entry.synonyms).empty()) continue;
        const std::string value = DataSourceEntry(dataSource, entry.key);
        if (!value.empty()) items.Set(*entry.synonyms.begin(), value);
    }
}

SQLRETURN Open(ConnectionHandle& connection, const ConnectionString& items) {
    if (connection.Connected()) throw DriverError("08002", "Connection name in use");
    vemra::ConnectOptions options;
    options.database = items.GetAny({"DATABASE", "DBF", "DATABASEFILE"});
    options.uid = items.GetAny({"UID", "USERID"});
    options.pwd = items.GetAny({"PWD", "PASSWORD"});
    options.dbn = items.GetAny({"DBN", "DATABASENAME"});
    options.start = items.GetAny({"START"});
    auto engine = std::make_unique<vemra::Connection>();
    engine->Open(options);
    engine->SetIsolation(static_cast<int>(connection.isolation));
    engine->SetAutoCommit(connection.autoCommit);
    connection.engine = std::move(engine);
    connection.dataSource = items.Get("DSN");
    return SQL_SUCCESS;
}

} // namespace

SQLRETURN Connect(ConnectionHandle& connection, const std::string& dataSource, const std::string& user,
                  const std::string& password) {
    ConnectionString items;
    items.Set("DSN", dataSource);
    if (!user.empty()) items.Set("UID", user);
    if (!password.empty()) items.Set("PWD", password);
    FillFromDataSource(items);
    return Open(connection, items);
}

SQLRETURN DriverConnect(ConnectionHandle& connection, const std::string& text, const TextOut& out) {
    ConnectionString items = ConnectionString::Parse(text);
    FillFromDataSource(items);
    Open(connection, items);
    // The completed string is the one given: nothing was prompted for.
    if (PutText(text, out)) {
        connection.diagnostics.AddWarning("01004", "String data, right truncated");
        return SQL_SUCCESS_WITH_INFO;
    }
    return SQL_SUCCESS;
}

SQLRETURN Disconnect(ConnectionHandle& connection) {
    if (!connection.engine) throw DriverError("08003", "Connection not open");
    // Engine statements go before the engine connection they belong to.
    for (StatementHandle* statement : connection.statements) {
        statement->ForgetPrepared();
        statement->executed = false;
        statement->needData = false;
    }
    auto engine = std::move(connection.engine);
    engine->Close();
    return SQL_SUCCESS;
}

SQLRETURN EndTransaction(ConnectionHandle& connection, SQLSMALLINT completion) {
    if (completion != SQL_COMMIT && completion != SQL_ROLLBACK)
        throw DriverError("HY012", "Invalid transaction operation code");
    vemra::Connection& engine = connection.Engine();
    SettleCursors(connection);
    if (completion == SQL_COMMIT)
        engine.Commit();
    else
        engine.Rollback();
    return SQL_SUCCESS;
}

} // namespace vemra::driver
