// Arrays of parameter sets as clients nobody here wrote bind them: row-wise structures addressed
// through a bind offset (pyodbc's fast_executemany binds addresses relative to null), column-wise
// arrays, operation and status arrays, data at execution for every set, and the bindings refused.

#include "tests/engine/driver/OdbcSession.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace vemra::test {
namespace {

// Runs one prepared INSERT for several parameter sets and checks the return code, the status of
// each set, the number processed and the rows that end up in the table. A test prepares, sets the
// array attributes, binds its buffers and then executes; attributes and bindings stay on the
// shared statement until changed. The driver reads the bound memory at execution, not at binding,
// so buffers must live until then and can be refilled between runs. Results are read back through
// separate statements, which leaves the prepared one and its array settings untouched.
class ParameterArrayTest : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        // The primary key lets a test make a chosen set fail by repeating an id, and the long memo
        // column serves the values sent at execution.
        ASSERT_NO_FATAL_FAILURE(Run("CREATE TABLE Item (id numeric(10) PRIMARY KEY, name varchar(20), "
                                    "memo long varchar)"));
        // A statement can be allocated only on an open connection, so it is created here rather
        // than as a plain member. Being a member of the derived class, it is also freed before the
        // base class closes the connection.
        statement = std::make_unique<Statement>(connection);
        handle = statement->Handle();
    }

    void Prepare(const char* sql) {
        ODBC_OK(SQL_HANDLE_STMT, handle,
                SQLPrepare(handle, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql)), SQL_NTS));
    }
    // The value is either an integer cast to a pointer or a real address. For an address the
    // statement keeps the pointer, so the variable behind it must outlive the executions that use
    // it.
    void SetAttribute(SQLINTEGER attribute, SQLPOINTER value) {
        ODBC_OK(SQL_HANDLE_STMT, handle, SQLSetStmtAttr(handle, attribute, value, 0));
    }
    std::vector<std::vector<std::string>> Items() { return Query("SELECT id, name FROM Item ORDER BY id"); }

    std::unique_ptr<Statement> statement;
    SQLHSTMT handle = SQL_NULL_HSTMT;
};

// One row of a row-wise binding. Bound addresses are relative to the row, so none may be zero: a null
// address means nothing is bound.
struct ItemRow {
    // Takes up offset 0, so that offsetof(ItemRow, id) is not zero and does not look like an
    // unbound parameter.
    SQLLEN header;
    SQLINTEGER id;
    SQLLEN idIndicator;
    // Room for the 20 characters of the name column and a terminator.
    char name[21];
    SQLLEN nameIndicator;
};

TEST_F(ParameterArrayTest, RowWiseBindingThroughAnOffsetFromNull) {
    Prepare("INSERT INTO Item (id, name) VALUES (?, ?)");
    // The indicators cover a terminated string, an explicit length (3 for "two") and NULL, which
    // has to win over the text in the buffer. Only the first three rows belong to the first
    // execution.
    ItemRow rows[4] = {{0, 1, 0, "one", SQL_NTS},
                       {0, 2, 0, "two", 3},
                       {0, 3, 0, "ignored", SQL_NTS},
                       {0, 4, 0, "null name", SQL_NULL_DATA}};
    SQLUSMALLINT operations[3] = {SQL_PARAM_PROCEED, SQL_PARAM_PROCEED, SQL_PARAM_IGNORE};
    // 99 is not a status code, so an entry the driver failed to write would show up in the
    // comparison.
    SQLUSMALLINT status[3] = {99, 99, 99};
    SQLULEN processed = 99;
    // The driver adds the bound address, this offset and the set's index times the row size. For
    // the id of the second set that is &rows[0] + sizeof(ItemRow) + offsetof(ItemRow, id), which
    // is the address of rows[1].id.
    SQLLEN offset = reinterpret_cast<SQLLEN>(&rows[0]);
    SetAttribute(SQL_ATTR_PARAM_BIND_TYPE, reinterpret_cast<SQLPOINTER>(sizeof(ItemRow)));
    SetAttribute(SQL_ATTR_PARAMSET_SIZE, reinterpret_cast<SQLPOINTER>(3));
    // The statement gets the address of the variable, not its value, so a later assignment to
    // offset moves every binding without binding again.
    SetAttribute(SQL_ATTR_PARAM_BIND_OFFSET_PTR, &offset);
    SetAttribute(SQL_ATTR_PARAM_OPERATION_PTR, operations);
    SetAttribute(SQL_ATTR_PARAM_STATUS_PTR, status);
    SetAttribute(SQL_ATTR_PARAMS_PROCESSED_PTR, &processed);
    // The addresses are offsets into the structure: only the bind offset makes them real.
    ODBC_OK(SQL_HANDLE_STMT, handle,
            SQLBindParameter(handle, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_NUMERIC, 10, 0,
                             reinterpret_cast<SQLPOINTER>(offsetof(ItemRow, id)), 0,
                             reinterpret_cast<SQLLEN*>(offsetof(ItemRow, idIndicator))));
    ODBC_OK(SQL_HANDLE_STMT, handle,
            SQLBindParameter(handle, 2, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 20, 0,
                             reinterpret_cast<SQLPOINTER>(offsetof(ItemRow, name)), sizeof rows[0].name,
                             reinterpret_cast<SQLLEN*>(offsetof(ItemRow, nameIndicator))));
    ODBC_OK(SQL_HANDLE_STMT, handle, SQLExecute(handle));
    // The ignored set counts as processed, which gives 3, but it inserts nothing, so the row count
    // below is 2.
    EXPECT_EQ(processed, 3u);
    EXPECT_EQ(std::vector<SQLUSMALLINT>(status, status + 3),
              (std::vector<SQLUSMALLINT>{SQL_PARAM_SUCCESS, SQL_PARAM_SUCCESS, SQL_PARAM_UNUSED}));
    SQLLEN count = 0;
    ODBC_OK(SQL_HANDLE_STMT, handle, SQLRowCount(handle, &count));
    EXPECT_EQ(count, 2);

    // The next batch moves the offset on to the fourth row: one set, a NULL name.
    offset = reinterpret_cast<SQLLEN>(&rows[3]);
    // With a single set only operations[0] applies, and that is SQL_PARAM_PROCEED. The
    // SQL_PARAM_IGNORE in the third entry plays no part.
    SetAttribute(SQL_ATTR_PARAMSET_SIZE, reinterpret_cast<SQLPOINTER>(1));
    ODBC_OK(SQL_HANDLE_STMT, handle, SQLExecute(handle));
    EXPECT_EQ(Items(), (std::vector<std::vector<std::string>>{{"1", "one"}, {"2", "two"}, {"4", "<null>"}}));
}

TEST_F(ParameterArrayTest, FailingSetStopsTheRunAndLeavesTheRestUnused) {
    Prepare("INSERT INTO Item (id, name) VALUES (?, ?)");
    // The third set repeats id 1 and breaks the primary key; the fourth is valid, so only the stop
    // can keep it out.
    SQLINTEGER ids[4] = {1, 2, 1, 3};
    char names[4][4] = {"a", "b", "dup", "c"};
    SQLLEN nameLengths[4] = {SQL_NTS, SQL_NTS, SQL_NTS, SQL_NTS};
    SQLUSMALLINT status[4] = {};
    SQLULEN processed = 0;
    SetAttribute(SQL_ATTR_PARAMSET_SIZE, reinterpret_cast<SQLPOINTER>(4));
    SetAttribute(SQL_ATTR_PARAM_STATUS_PTR, status);
    SetAttribute(SQL_ATTR_PARAMS_PROCESSED_PTR, &processed);
    ODBC_OK(SQL_HANDLE_STMT, handle,
            SQLBindParameter(handle, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_NUMERIC, 10, 0, ids, 0, nullptr));
    // Without a bind type the arrays are column-wise, and the buffer length of 4 is also the
    // distance between names: the third set reads from names + 8, which is "dup".
    ODBC_OK(
        SQL_HANDLE_STMT, handle,
        SQLBindParameter(handle, 2, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 20, 0, names, 4, nameLengths));
    EXPECT_EQ(SQLExecute(handle), SQL_ERROR);
    EXPECT_EQ(statement->Errors().at(0).native, -196);
    // The failing set is included in the count: two successes and one error make 3, and the fourth
    // set is never reached.
    EXPECT_EQ(processed, 3u);
    EXPECT_EQ(
        std::vector<SQLUSMALLINT>(status, status + 4),
        (std::vector<SQLUSMALLINT>{SQL_PARAM_SUCCESS, SQL_PARAM_SUCCESS, SQL_PARAM_ERROR, SQL_PARAM_UNUSED}));
    EXPECT_EQ(Items(), (std::vector<std::vector<std::string>>{{"1", "a"}, {"2", "b"}}));
}

// In auto-commit mode an array runs as one transaction: when the run ends, its sets are committed (those
// before a failing one included), nothing is left open, and the connection is still in auto-commit mode.
TEST_F(ParameterArrayTest, AutoCommitArrayIsCommittedWhenTheRunEnds) {
    // The runs build on each other. The second inserts 4, fails on 1 because the first run
    // committed it, and never tries 5, so the table then holds 1 to 4.
    const struct {
        SQLINTEGER ids[3];
        SQLRETURN result;
        std::vector<SQLUSMALLINT> status;
        std::vector<std::vector<std::string>> committed;
    } runs[] = {
        {{1, 2, 3},
         SQL_SUCCESS,
         {SQL_PARAM_SUCCESS, SQL_PARAM_SUCCESS, SQL_PARAM_SUCCESS},
         {{"1"}, {"2"}, {"3"}}},
        {{4, 1, 5},
         SQL_ERROR,
         {SQL_PARAM_SUCCESS, SQL_PARAM_ERROR, SQL_PARAM_UNUSED},
         {{"1"}, {"2"}, {"3"}, {"4"}}},
    };
    // The rows are checked through a second session, because the writing connection would see its
    // own changes even if they were not committed.
    Connection other(environment);
    ODBC_OK(SQL_HANDLE_DBC, other.Handle(), other.Open(ConnectionString(database)));
    Prepare("INSERT INTO Item (id) VALUES (?)");
    SQLINTEGER ids[3] = {};
    SQLUSMALLINT status[3] = {};
    SetAttribute(SQL_ATTR_PARAMSET_SIZE, reinterpret_cast<SQLPOINTER>(3));
    SetAttribute(SQL_ATTR_PARAM_STATUS_PTR, status);
    ODBC_OK(SQL_HANDLE_STMT, handle,
            SQLBindParameter(handle, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_NUMERIC, 10, 0, ids, 0, nullptr));
    for (const auto& run : runs) {
        // Refilling the bound array is enough to change the input; the binding and the prepared
        // statement stay as they are.
        std::copy(std::begin(run.ids), std::end(run.ids), ids);
        EXPECT_EQ(SQLExecute(handle), run.result);
        EXPECT_EQ(std::vector<SQLUSMALLINT>(status, status + 3), run.status);
        Statement read(other);
        ODBC_OK(SQL_HANDLE_STMT, read.Handle(), read.ExecDirect("SELECT id FROM Item ORDER BY id"));
        EXPECT_EQ(read.Rows(), run.committed);
        // Starts as the opposite of the expected value, so the check passes only if the driver
        // really writes the attribute.
        SQLUINTEGER autoCommit = SQL_AUTOCOMMIT_OFF;
        ODBC_OK(SQL_HANDLE_DBC, connection.Handle(),
                SQLGetConnectAttr(connection.Handle(), SQL_ATTR_AUTOCOMMIT, &autoCommit, 0, nullptr));
        EXPECT_EQ(autoCommit, SQL_AUTOCOMMIT_ON);
    }
    // No write lock is left behind: the other connection writes at once (its wait would end in an error).
    Statement write(other);
    // No run uses id 9, so a duplicate key cannot be what makes this insert fail.
    ODBC_OK(SQL_HANDLE_STMT, write.Handle(), write.ExecDirect("INSERT INTO Item (id) VALUES (9)"));
}

// A set whose row has no parent is refused with the key's name; in a transaction the sets before it
// stay, and the transaction goes on.
TEST_F(ParameterArrayTest, SetWithoutItsParentIsRefusedAndTheTransactionGoesOn) {
    Run("CREATE TABLE Kind (id numeric(10) PRIMARY KEY)");
    Run("INSERT INTO Kind VALUES (1)");
    Run("CREATE TABLE Part (id numeric(10) PRIMARY KEY, idKind numeric(10))");
    Run("ALTER TABLE Part ADD FOREIGN KEY fkPart_Kind (idKind) REFERENCES Kind");
    // Switched off only after the tables and the Kind row exist, so that setup was committed
    // statement by statement and the transaction starts with the array.
    ODBC_OK(SQL_HANDLE_DBC, connection.Handle(),
            SQLSetConnectAttr(connection.Handle(), SQL_ATTR_AUTOCOMMIT,
                              reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0));
    Prepare("INSERT INTO Part VALUES (?, ?)");
    // Kind holds only id 1, so the second set, with kind 9, has no parent. The third set is valid
    // and shows whether the run stopped.
    SQLINTEGER ids[3] = {1, 2, 3}, kinds[3] = {1, 9, 1};
    SQLUSMALLINT status[3] = {};
    SQLULEN processed = 0;
    SetAttribute(SQL_ATTR_PARAMSET_SIZE, reinterpret_cast<SQLPOINTER>(3));
    SetAttribute(SQL_ATTR_PARAM_STATUS_PTR, status);
    SetAttribute(SQL_ATTR_PARAMS_PROCESSED_PTR, &processed);
    ODBC_OK(SQL_HANDLE_STMT, handle,
            SQLBindParameter(handle, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_NUMERIC, 10, 0, ids, 0, nullptr));
    ODBC_OK(SQL_HANDLE_STMT, handle,
            SQLBindParameter(handle, 2, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_NUMERIC, 10, 0, kinds, 0, nullptr));
    EXPECT_EQ(SQLExecute(handle), SQL_ERROR);
    const auto errors = statement->Errors();
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors[0].state, "23000");
    EXPECT_EQ(errors[0].native, -194);
    EXPECT_NE(errors[0].message.find("No primary key value for foreign key 'fkPart_Kind' in table 'Part'"),
              std::string::npos)
        << errors[0].message;
    EXPECT_EQ(processed, 2u);
    EXPECT_EQ(std::vector<SQLUSMALLINT>(status, status + 3),
              (std::vector<SQLUSMALLINT>{SQL_PARAM_SUCCESS, SQL_PARAM_ERROR, SQL_PARAM_UNUSED}));
    // Works on the same connection after the error, which shows that the failed set did not end or
    // block the transaction.
    Run("INSERT INTO Part VALUES (4, 1)");
    ODBC_OK(SQL_HANDLE_DBC, connection.Handle(), SQLEndTran(SQL_HANDLE_DBC, connection.Handle(), SQL_COMMIT));
    // Part 1 comes from the set before the failure and 4 from the later insert. Part 2 was refused
    // and 3 was never run.
    EXPECT_EQ(Query("SELECT id FROM Part ORDER BY id"),
              (std::vector<std::vector<std::string>>{{"1"}, {"4"}}));
}

// Data at execution in a row-wise array: SQLParamData asks set by set, with the address of the value
// in that set as the token, wherever the bind offset puts it.
TEST_F(ParameterArrayTest, DataAtExecutionIsAskedForEverySet) {
    Prepare("INSERT INTO Item (id, memo) VALUES (?, ?)");
    // The header again keeps the offsets from being zero. The two memo indicators are different
    // ways to say that the value follows at execution: the plain constant and the macro that
    // carries a length.
    struct Row {
        SQLLEN header;
        SQLINTEGER id;
        SQLLEN idIndicator;
        char memoToken[8];
        SQLLEN memoIndicator;
    } rows[2] = {{0, 1, 0, "first", SQL_DATA_AT_EXEC}, {0, 2, 0, "second", SQL_LEN_DATA_AT_EXEC(0)}};
    SQLLEN offset = reinterpret_cast<SQLLEN>(&rows[0]);
    SetAttribute(SQL_ATTR_PARAM_BIND_TYPE, reinterpret_cast<SQLPOINTER>(sizeof(Row)));
    SetAttribute(SQL_ATTR_PARAMSET_SIZE, reinterpret_cast<SQLPOINTER>(2));
    SetAttribute(SQL_ATTR_PARAM_BIND_OFFSET_PTR, &offset);
    ODBC_OK(SQL_HANDLE_STMT, handle,
            SQLBindParameter(handle, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_NUMERIC, 10, 0,
                             reinterpret_cast<SQLPOINTER>(offsetof(Row, id)), 0,
                             reinterpret_cast<SQLLEN*>(offsetof(Row, idIndicator))));
    // The memo address is never read as data. It only identifies the parameter when the driver
    // asks for its value, so a buffer length of 0 is enough.
    ODBC_OK(SQL_HANDLE_STMT, handle,
            SQLBindParameter(handle, 2, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_LONGVARCHAR, 0, 0,
                             reinterpret_cast<SQLPOINTER>(offsetof(Row, memoToken)), 0,
                             reinterpret_cast<SQLLEN*>(offsetof(Row, memoIndicator))));
    ASSERT_EQ(SQLExecute(handle), SQL_NEED_DATA);
    SQLPOINTER token = nullptr;
    for (const Row& row : rows) {
        // From the second pass on, this call also ends the value sent in the pass before, so one
        // call both completes a set and asks for the next.
        ASSERT_EQ(SQLParamData(handle, &token), SQL_NEED_DATA);
        // Compares addresses, not text. For the second set the token must be &rows[0] +
        // sizeof(Row) + offsetof(Row, memoToken), which is rows[1].memoToken.
        ASSERT_EQ(token, row.memoToken);
        const std::string memo = std::string(row.memoToken) + " memo";
        ODBC_OK(SQL_HANDLE_STMT, handle,
                SQLPutData(handle, const_cast<char*>(memo.data()), static_cast<SQLLEN>(memo.size())));
    }
    // After the last value there is nothing left to ask for, so this call finishes the execution
    // and returns its result instead of SQL_NEED_DATA.
    ODBC_OK(SQL_HANDLE_STMT, handle, SQLParamData(handle, &token));
    EXPECT_EQ(Query("SELECT id, memo FROM Item ORDER BY id"),
              (std::vector<std::vector<std::string>>{{"1", "first memo"}, {"2", "second memo"}}));
}

// Bindings that would make the driver read past an application's buffer are refused, and so is an
// execution of no sets.
TEST_F(ParameterArrayTest, BindingsThatWouldReadPastABufferAreRefused) {
    Prepare("INSERT INTO Item (id, name) VALUES (?, ?)");
    SQLINTEGER ids[2] = {1, 2};
    char names[2][4] = {"a", "b"};
    struct Case {
        const char* what;
        SQLLEN bufferLength;
        SQLLEN nameLengths[2];
        const char* state;
    };
    // A buffer length of 0 gives no distance from the first name to the second. A length of 9 runs
    // past an element of 4 bytes. And -7 is neither a length nor one of the special indicators
    // such as SQL_NTS or SQL_NULL_DATA.
    const Case cases[] = {
        {"text array without a buffer length", 0, {1, 1}, "HY090"},
        {"length beyond the element", 4, {9, 1}, "HY090"},
        {"negative length", 4, {-7, 1}, "HY090"},
    };
    SetAttribute(SQL_ATTR_PARAMSET_SIZE, reinterpret_cast<SQLPOINTER>(2));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // SQLBindParameter needs a pointer to writable lengths, so the constant case is copied.
        // The copy lives as long as the pass that binds and executes it, and nothing is executed
        // with it after the loop.
        SQLLEN lengths[2] = {c.nameLengths[0], c.nameLengths[1]};
        ODBC_OK(
            SQL_HANDLE_STMT, handle,
            SQLBindParameter(handle, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_NUMERIC, 10, 0, ids, 0, nullptr));
        ODBC_OK(SQL_HANDLE_STMT, handle,
                SQLBindParameter(handle, 2, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 20, 0, names,
                                 c.bufferLength, lengths));
        // Both bindings are accepted above; the refusal comes at execution, when the set size and
        // the indicators are read together.
        EXPECT_EQ(SQLExecute(handle), SQL_ERROR);
        EXPECT_EQ(statement->Errors().at(0).state, c.state);
    }
    // A size of zero is already refused when the attribute is set, so no execution is needed to
    // see the error.
    EXPECT_EQ(SQLSetStmtAttr(handle, SQL_ATTR_PARAMSET_SIZE, reinterpret_cast<SQLPOINTER>(0), 0), SQL_ERROR);
    EXPECT_EQ(statement->Errors().at(0).state, "HY024");
    // No set may have been inserted, not even the valid ones that share an array with a refused
    // length.
    EXPECT_EQ(Items(), (std::vector<std::vector<std::string>>{}));
}

} // namespace
} // namespace vemra::test
