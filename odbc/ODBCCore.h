// The ODBC handle components: the one shared environment (THenv), connections (THdbc) and
// statements (THstmt). A statement registers with its connection and a connection with the
// environment; ending a parent ends its dependants first. Every return code passes the
// environment's error policy (TODBCError, ODBCErrors.h).
// The header compiles without unixODBC's headers: handles are void*, lengths SqlLen (SQLLEN).
#pragma once

#include "odbc/ODBCConvert.h"
#include "odbc/ODBCErrors.h"
#include "platform/classes/Component.h"
#include "platform/rtl/Sets.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TEnumInfo;
class TStrings;
class TStringList;
class TMemoryStream;
class TStream;
class THdbc;
class THstmt;

using SqlHandle = void*;
using SqlLen = long;           // SQLLEN of a 64-bit unixODBC
using SqlULen = unsigned long; // SQLULEN

// The base of the three handle components.
class THbase : public TComponent {
    TL_CLASS(THbase, TComponent)
    explicit THbase(TComponent* owner);

    // Allocates the handle when not yet done.
    virtual bool Init();
    // Frees the handle and everything that depends on it; true when no handle is left.
    virtual bool Terminate();

    // The handle as it is now, without allocating (error reporting reads it).
    virtual SqlHandle RawHandle() const = 0;
    // 1 environment, 2 connection, 3 statement.
    virtual short HandleType() const = 0;

    TNotifyEvent OnInit;
    TNotifyEvent OnTerminate;

protected:
    // Raises through the environment's error policy when code does not count as success.
    void Check(short code);
    bool Succeeded(short code) const;
};

// The dependants of a handle, newest first.
class TChildren {
public:
    void Add(THbase* component);
    void Remove(THbase* component);
    void Clear() { items_.clear(); }
    // Terminates the dependants, newest first, until none is left (each leaves inside Terminate).
    void TerminateAll();
    bool IsEmpty() const { return items_.empty(); }

private:
    std::vector<THbase*> items_; // the newest at the back
};

enum TConnectionPooling { cpDefault, cpOff, cpOnePerDriver, cpOnePerEnv };
const TEnumInfo& EnumInfoOf(TConnectionPooling);

// The ODBC environment; GlobalHenv gives the one every connection uses.
class THenv : public THbase {
    TL_CLASS(THenv, THbase)
    explicit THenv(TComponent* owner);
    ~THenv() override;

    bool Init() override;
    bool Terminate() override;
    void FreeHandle();

    SqlHandle GetHandle() const { return handle_; }
    SqlHandle RawHandle() const override { return handle_; }
    short HandleType() const override { return 1; }
    TODBCError* GetErrorPolicy() const { return error_.get(); }
    using THbase::GetChildren; // the stored layouts' walk over owned components
    TChildren& GetChildren() { return children_; }

    TConnectionPooling GetConnectionPooling() const { return connectionPooling_; }
    void SetConnectionPooling(TConnectionPooling value);
    // While quiet, the error policy raises nothing.
    bool GetQuiet() const { return quiet_; }
    void SetQuiet(bool value) { quiet_ = value; }
    // The window that owns driver dialogs: the main form's, else the application's, else none.
    void* ParentWindow() const;
    short GetLastReturnCode() const { return lastReturnCode_; }

private:
    std::unique_ptr<TODBCError, TObjectFree> error_;
    SqlHandle handle_ = nullptr;
    bool allocated_ = false;
    short lastReturnCode_ = 0;
    TChildren children_;
    TConnectionPooling connectionPooling_ = cpDefault;
    bool quiet_ = false;
};

// The shared environment, created on first use and freed when the program ends.
THenv* GlobalHenv();

// Sets the environment quiet for a scope, restoring the previous state on every path out.
class TQuietScope {
public:
    TQuietScope();
    ~TQuietScope();
    TQuietScope(const TQuietScope&) = delete;
    TQuietScope& operator=(const TQuietScope&) = delete;

private:
    bool previous_;
};

// Column limits for drivers that cannot describe parameters.
struct TDriverSpecific {
    std::string Key; // DBMS name ";" driver file name
    int MaxChar = 255;
    int MaxVarchar = 255;
    int MaxLongVarchar = 2147483647;
    int MaxBinary = 255;
    int MaxVarbinary = 255;
    int MaxLongVarbinary = 2147483647;
    int DecimalPrecision = 15;
    int NumericPrecision = 15;
    int TimestampSize = 19;
    short DecimalScale = 15;
    short NumericScale = 15;
    short TimestampScale = 0;
};

// One connection.
class THdbc : public THbase {
    TL_CLASS(THdbc, THbase)
    explicit THdbc(TComponent* owner);
    ~THdbc() override;

    bool Init() override;
    bool Terminate() override;
    void Connect();
    void Disconnect();
    void StartTransact();
    void Commit();
    void Rollback();

    bool GetConnected() const { return connected_; }
    void SetConnected(bool value);
    const std::string& GetDriver() const { return driver_; }
    void SetDriver(const std::string& value);
    const std::string& GetDataSource() const { return dataSource_; }
    void SetDataSource(const std::string& value);
    const std::string& GetUserName() const { return userName_; }
    void SetUserName(const std::string& value);
    const std::string& GetPassword() const { return password_; }
    void SetPassword(const std::string& value);
    TStrings* GetAttributes() const;
    void SetAttributes(TStrings* value);
    unsigned GetIsolationLevel() const { return isolationLevel_; }
    void SetIsolationLevel(unsigned value);
    unsigned short GetInfoPrompt() const { return infoPrompt_; }
    void SetInfoPrompt(unsigned short value) { infoPrompt_ = value; }
    unsigned GetCursorLib() const { return cursorLib_; }
    void SetCursorLib(unsigned value);
    TConnectionPooling GetConnectionPooling() const;
    void SetConnectionPooling(TConnectionPooling value);
    std::string GetVersion() const { return "5.06"; }
    void SetVersion(const std::string&) {}

    // True when the auto-commit attribute reads off; never allocates or connects.
    bool GetInTransaction() const;
    bool SupportsFunction(unsigned short functionId);
    std::string GetInfoString(unsigned short infoId);
    unsigned GetInfoInteger(unsigned short infoId);
    std::string GetDriverKey();
    bool IsDriver(const std::vector<std::string>& keys);
    TDriverSpecific* FindDriverSpecific(const std::string& key);
    TDriverSpecific* AddDriverSpecific(const std::string& key);
    void InitDriverSpecifics();
    void ClearDriverSpecifics() { driverSpecifics_.clear(); }
    bool LacksDescribeParam();
    SqlHandle GetHandle();
    SqlHandle RawHandle() const override { return handle_; }
    short HandleType() const override { return 2; }
    using THbase::GetChildren; // the stored layouts' walk over owned components
    TChildren& GetChildren() { return children_; }
    short GetLastReturnCode() const { return lastReturnCode_; }
    // The connection string SQLDriverConnect receives.
    std::string ConnectionString() const;

    TNotifyEvent BeforeConnect;
    TNotifyEvent AfterConnect;
    TNotifyEvent BeforeDisconnect;
    TNotifyEvent AfterDisconnect;

protected:
    virtual void DoBeforeConnect();
    virtual void DoAfterConnect();
    virtual void DoBeforeDisconnect();
    virtual void DoAfterDisconnect();
    void Loaded() override;
    // Layouts of older versions name properties this component no longer has; they are skipped.
    void ReadState(TReader* reader) override;

private:
    void DisconnectAtDesignTime();
    void ApplyUnsignedAttribute(int attribute, unsigned value);

    SqlHandle handle_ = nullptr;
    bool allocated_ = false;
    short lastReturnCode_ = 0;
    TChildren children_;
    bool connected_ = false;
    bool connectAfterLoading_ = false;
    TConnectionPooling pendingPooling_ = cpDefault;
    bool poolingPending_ = false;
    bool lacksDescribeParam_ = false;
    std::string driver_;
    std::string dataSource_;
    std::string userName_;
    std::string password_;
    std::unique_ptr<TStringList, TObjectFree> attributes_;
    unsigned isolationLevel_ = 2;
    unsigned short infoPrompt_ = 0;
    unsigned cursorLib_ = 2;
    std::vector<TDriverSpecific> driverSpecifics_;
};

enum TBlobPlacement { bpDetect, bpByParts, bpByExec };
enum TEmptyToNull { enNever, enAlways, enIfNullable };
enum TRowCountMethod { rcFunction, rcSelect, rcTraverse, rcCustom };
enum TNoRowsAffectedKind { nrByInsert, nrByUpdate, nrByDelete, nrByRefresh };
using TNoRowsAffected = TSet<TNoRowsAffectedKind, 8>;
const TEnumInfo& EnumInfoOf(TBlobPlacement);
const TEnumInfo& EnumInfoOf(TEmptyToNull);
const TEnumInfo& EnumInfoOf(TStringTrimming);
const TEnumInfo& EnumInfoOf(TRowCountMethod);
const TEnumInfo& EnumInfoOf(TNoRowsAffectedKind);

// Row flags and OnStatement operations.
constexpr unsigned short rfUpdate = 1;
constexpr unsigned short rfDelete = 2;
constexpr unsigned short rfRefresh = 4;
constexpr unsigned short rfInsert = 8;

// Answers whether the row write goes ahead.
using TConfirmEvent = std::function<bool(TObject* sender, const std::string& defaultMessage)>;
// May replace the generated SQL before it is prepared.
using TStatementEvent = std::function<void(TObject* sender, int operation, std::string& sql)>;
using TRowCountEvent = std::function<int(TObject* sender)>;

// One statement on a connection: SQL with named parameters, binding, execution, result columns in
// row-set buffers, fetching, long data in pieces, and writing rows back.
class THstmt : public THbase {
    TL_CLASS(THstmt, THbase)
    explicit THstmt(TComponent* owner);
    ~THstmt() override;

    bool Init() override;
    bool Terminate() override;
    SqlHandle GetHandle();
    SqlHandle RawHandle() const override { return handle_; }
    short HandleType() const override { return 3; }
    short GetLastReturnCode() const { return lastReturnCode_; }

    // Properties.
    THdbc* GethDbc() const { return hdbc_; }
    void SethDbc(THdbc* value);
    const std::string& GetSQL() const { return sql_; }
    void SetSQL(const std::string& value);
    bool GetSQLParsing() const { return sqlParsing_; }
    void SetSQLParsing(bool value) { sqlParsing_ = value; }
    unsigned GetConcurrencyType() const { return concurrencyType_; }
    void SetConcurrencyType(unsigned value);
    unsigned GetCursorType() const { return cursorType_; }
    void SetCursorType(unsigned value);
    unsigned GetRowSetSize() const { return rowSetSize_; }
    void SetRowSetSize(unsigned value);
    bool GetSkipByPosition() const { return skipByPosition_; }
    void SetSkipByPosition(bool value);
    bool GetSkipByCursor() const { return skipByCursor_; }
    void SetSkipByCursor(bool value);
    bool GetBindBookmarks() const { return bindBookmarks_; }
    void SetBindBookmarks(bool value) { bindBookmarks_ = value; }
    int GetBlobSize() const { return blobSize_; }
    void SetBlobSize(int value);
    bool GetBlobDeferral() const { return blobDeferral_; }
    void SetBlobDeferral(bool value) { blobDeferral_ = value; }
    TBlobPlacement GetBlobPlacement() const { return blobPlacement_; }
    void SetBlobPlacement(TBlobPlacement value) { blobPlacement_ = value; }
    bool GetExecAsync() const { return execAsync_; }
    void SetExecAsync(bool value) { execAsync_ = value; }
    TEmptyToNull GetEmptyStringToNull() const { return emptyStringToNull_; }
    void SetEmptyStringToNull(TEmptyToNull value) { emptyStringToNull_ = value; }
    TStringTrimming GetStringTrimming() const { return stringTrimming_; }
    void SetStringTrimming(TStringTrimming value) { stringTrimming_ = value; }
    bool GetBindByName() const { return bindByName_; }
    void SetBindByName(bool value) { bindByName_ = value; }
    // The C type TIME columns are bound with: SQL_C_TYPE_TIME, or SQL_C_TYPE_TIMESTAMP (dated 30 Dec
    // 1899, the date ignored) to keep a fraction of a second, which ODBC 3's time record has no room
    // for; a driver that keeps one hands it out only this way. Takes effect at the next binding.
    short GetTimeCType() const { return timeCType_; }
    void SetTimeCType(short value) { timeCType_ = value; }
    TRowCountMethod GetRowCountMethod() const { return rowCountMethod_; }
    void SetRowCountMethod(TRowCountMethod value) { rowCountMethod_ = value; }
    TNoRowsAffected GetNoRowsAffected() const { return noRowsAffected_; }
    void SetNoRowsAffected(TNoRowsAffected value) { noRowsAffected_ = value; }

    TNotifyEvent BeforePrepare;
    TNotifyEvent AfterPrepare;
    TNotifyEvent BeforeExecute;
    TNotifyEvent AfterExecute;
    TNotifyEvent BeforeFetch;
    TNotifyEvent AfterFetch;
    TConfirmEvent OnInsert;
    TConfirmEvent OnUpdate;
    TConfirmEvent OnDelete;
    TConfirmEvent OnRefresh;
    TStatementEvent OnStatement;
    TRowCountEvent OnRowCount;

    // Preparation, parameters and execution.
    bool GetPrepared() const { return prepared_; }
    void SetPrepared(bool value);
    bool GetExecuted() const { return executed_; }
    void SetParamType(short value);
    // The TargetTable property as set (GetTargetTable answers the table the row writes use).
    const std::string& GetTargetTableName() const { return targetTable_; }
    void SetTargetTable(const std::string& value) { targetTable_ = value; }
    SqlULen GetMaxRows();
    void SetMaxRows(SqlULen value);
    void SetAsyncMode(bool on);
    bool GetAsyncMode() const { return asyncMode_; }
    // The SQL with every named parameter turned into "?" (and the names noted).
    std::string ParseSQL();
    void Prepare();
    void Execute();
    int RowCount();
    void PutParamData();
    const std::vector<std::string>& ParamNames();
    int ParamByName(const std::string& name) const;
    void BindParam(int param, short cType, short sqlType, void* data);
    void BindBlobParam(int param, TMemoryStream* stream, bool binary);
    void BindParamMain(int param, short cType, SqlULen arraySize, short nullable, short digits,
                       SqlULen columnSize, short sqlType, void* data);
    void DescribeParam(int param, short& sqlType, SqlULen& size, short& digits, short& nullable);
    bool UseDriverLimits();
    SqlLen GetParamSize(int param) const;
    void SetParamSize(int param, SqlLen size);
    SqlLen NumRowsAffected();
    SqlULen NumRowsFetched() const { return rowsFetched_; }
    virtual void Close();
    virtual void CloseCursor();
    void FreeParams();
    void FreeCols();
    // Marks the auxiliary statements of generated row SQL unprepared.
    void ResetRowStatements();

    // Result columns and fetching. A value the driver cuts to fit a buffer (01004) widens its
    // column's buffer and is read again whole, so no cell ever holds a shortened value.
    void BindCols();
    int NumCols();
    const std::vector<std::string>& ColNames() const { return colNames_; }
    int ColByName(const std::string& name);
    SqlLen ColAttributeInt(int column, unsigned short attribute);
    bool Fetch(short orientation, SqlLen offset);
    bool FetchFirst() { return Fetch(2, 0); }
    bool FetchNext() { return Fetch(1, 0); }
    bool FetchLast() { return Fetch(3, 0); }
    bool FetchPrior() { return Fetch(4, 0); }
    bool FetchAbsolute(SqlLen row) { return Fetch(5, row); }
    bool FetchBookmark(const std::vector<char>& bookmark);
    // A copy of row 1's bookmark; empty when the cursor has none.
    std::vector<char> GetBookmark();
    int GetBookmarkLength() const { return bookmarkLength_; }
    unsigned short RowStatus(int row) const;
    bool RowValid(int row) const;
    unsigned short* RowFlags(int row);
    unsigned short RowFlag(int row) const;
    void SetRowFlag(int row, unsigned short flags);

    short ColType(int column) const;
    short ColSqlType(int column) const;
    bool ColIsBlob(int column) const;
    SqlULen ColPrecision(int column) const;
    short ColScale(int column) const;
    short ColNullable(int column) const;
    void* ColValue(int column) { return CellValue(column, 1); }
    void* CellValue(int column, int row);
    SqlLen ColSize(int column) const { return CellSize(column, 1); }
    SqlLen CellSize(int column, int row) const;
    void SetColSize(int column, SqlLen size) { SetCellSize(column, 1, size); }
    void SetCellSize(int column, int row, SqlLen size);
    bool ColNull(int column) const { return CellNull(column, 1); }
    bool CellNull(int column, int row) const;
    void SetColNull(int column, bool value);
    void SetColIgnore(int column, bool value);
    bool CellIgnore(int column, int row) const;
    void SetColPrimary(int column, bool value);
    bool ColPrimary(int column) const;
    TMemoryStream* ColMemory(int column);
    TMemoryStream* CellMemory(int column, int row);
    // A cell as its bound buffer holds it, in one look-up, for readers that convert every cell of every
    // row themselves (the dataset's record cache). Buffer is null for long and unbound columns and
    // outside the result (there Indicator is 0 as well).
    struct TBoundCell {
        const void* Buffer = nullptr;
        SqlLen Indicator = 0;
        short CType = 0;
        std::size_t Capacity = 0;
        SqlULen Precision = 0;
    };
    TBoundCell BoundCell(int column, int row) const;
    SqlLen GetBlob(int column, short cType, TMemoryStream* stream);
    SqlLen FetchBlob(int column, int row, TMemoryStream* stream, short cType);

    // Typed cells (row 1 for the Col forms). A column or row outside the result reads as empty, 0 or
    // the cleared timestamp, and writing it does nothing. The setters write their value as text and
    // parse it into the cell: a text longer than the cell raises EODBCUsage, one that is not a value
    // of the column's type EConvertError, and neither changes the cell.
    std::string ColString(int column) { return CellString(column, 1); }
    std::string CellString(int column, int row);
    double CellDouble(int column, int row) const;
    short ColSmallint(int column) const { return CellSmallint(column, 1); }
    int ColInteger(int column) const { return CellInteger(column, 1); }
    int ColLongint(int column) const { return CellLongint(column, 1); }
    short CellSmallint(int column, int row) const { return static_cast<short>(CellInteger(column, row)); }
    int CellInteger(int column, int row) const;
    int CellLongint(int column, int row) const { return CellInteger(column, row); }
    std::int64_t CellInt64(int column, int row) const;
    TTimestampRec CellTimestamp(int column, int row) const;
    void SetColString(int column, const std::string& value) { SetCellString(column, 1, value); }
    void SetCellString(int column, int row, const std::string& value);
    void SetColDouble(int column, double value) { SetCellDouble(column, 1, value); }
    void SetCellDouble(int column, int row, double value);
    void SetColSmallint(int column, short value);
    void SetColWord(int column, unsigned short value);
    void SetColInteger(int column, int value) { SetCellInteger(column, 1, value); }
    void SetCellInteger(int column, int row, int value);
    void SetColInt64(int column, std::int64_t value) { SetCellInt64(column, 1, value); }
    void SetCellInt64(int column, int row, std::int64_t value);
    void SetColTimestamp(int column, const TTimestampRec& value) { SetCellTimestamp(column, 1, value); }
    void SetCellTimestamp(int column, int row, const TTimestampRec& value);
    void SetColMemory(int column, TStream* stream);

    // Writing rows back.
    virtual void InsertRows();
    virtual void UpdateRows();
    virtual void DeleteRows();
    virtual void RefreshRows();
    // The rows flagged for the operation (rfInsert, rfUpdate, rfDelete, rfRefresh) written without its
    // confirm event, for an owner that has asked already; the four above ask, then call it.
    void WriteRows(unsigned short operation);
    void InsertRowSet();
    void UpdateRowSet();
    void DeleteRowSet();
    void RefreshRowSet();
    void PositionedInsert(int row = 1);
    void PositionedUpdate(int row = 1);
    void PositionedDelete(int row = 1);
    void PositionedRefresh(int row = 1);
    unsigned PositionAttributes() const;
    unsigned CursorAttributes() const;
    void DetectTargetTable();
    std::string GetTargetTable();
    void DetectPrimaryCols();
    std::string GetPrimaryCols();
    std::string PrimaryWhere();
    std::string GetCursorName();
    void IgnoreReadOnlyCols();
    void BindBlobCols(bool bind);
    void BindRowValues(int& paramCounter, THstmt* target, bool valuesOnly, bool keysOnly);
    void InsertRow();
    void UpdateRow(const std::string& whereClause, bool bindKeys);
    void DeleteRow(const std::string& whereClause, bool bindKeys);
    void RefreshRow(const std::string& whereClause);

protected:
    virtual void DoBeforePrepare();
    virtual void DoAfterPrepare();
    virtual void DoBeforeExecute();
    virtual void DoAfterExecute();
    virtual void DoBeforeFetch();
    virtual void DoAfterFetch();
    virtual int DoRowCount();
    void Notification(TComponent* component, TOperation operation) override;
    void ReadState(TReader* reader) override;

private:
    struct ParamRec;
    struct ColumnRec;
    struct RowStatements;

    ParamRec* FindParam(int param) const;
    ColumnRec* Column(int column) const;
    // The record of the cell's column, or null outside the columns and the rows.
    ColumnRec* CellInRange(int column, int row) const;
    // The cell's buffer and its capacity, or nullptr for long columns and columns without a buffer.
    void* CellBuffer(int column, int row, std::size_t* capacity = nullptr) const;
    SqlLen& Indicator(int column, int row) const;
    // The record and buffer of a cell the typed readers convert (in range, not long, not NULL, with a
    // buffer), or null: one look-up for readers called for every cell of every row.
    const ColumnRec* ValueCell(int column, int row, const void*& buffer) const;
    void ReadCursorAttributes();
    void ApplyStatementAttribute(int attribute, SqlULen value);
    void SetTextCell(int column, int row, const std::string& text);
    void RecoverTruncatedCells();
    void FetchLongColumns();
    bool Confirm(const TConfirmEvent& event, const char* defaultMessage);
    THstmt* RowStatement(int operation);
    void ExecuteRowStatement(THstmt* statement, int operation, const std::string& sql,
                             const std::function<void(bool valuesOnly)>& bind);
    void RaiseNoRows(TNoRowsAffectedKind kind);
    void PositionedOperation(int row, unsigned short operation, TNoRowsAffectedKind kind);
    bool NeedLongDataLength();
    // Answers the driver's requests for data at execution: lengthOf gives the length of the value at
    // the address the driver names (-1 when it is none of ours), which is then sent in pieces.
    void SendDataAtExecution(const std::function<SqlLen(void* wanted)>& lengthOf);
    // Runs work that uses a temporary statement, freed on the way out: its errors become this
    // statement's, so no error names a statement that is gone.
    void WithOwnErrors(const std::function<void()>& work);

    SqlHandle handle_ = nullptr;
    bool allocated_ = false;
    short lastReturnCode_ = 0;
    THdbc* hdbc_ = nullptr;
    std::string sql_;
    bool sqlParsing_ = true;
    unsigned concurrencyType_ = 1;
    unsigned cursorType_ = 0;
    unsigned rowSetSize_ = 1;
    bool skipByPosition_ = false;
    bool skipByCursor_ = false;
    bool bindBookmarks_ = false;
    int blobSize_ = 32768;
    bool blobDeferral_ = false;
    TBlobPlacement blobPlacement_ = bpDetect;
    bool execAsync_ = false;
    TEmptyToNull emptyStringToNull_ = enNever;
    TStringTrimming stringTrimming_ = stTrimTrailing;
    bool bindByName_ = false;
    short timeCType_ = 92; // SQL_C_TYPE_TIME
    TRowCountMethod rowCountMethod_ = rcFunction;
    TNoRowsAffected noRowsAffected_{nrByUpdate};

    bool prepared_ = false;
    bool executed_ = false;
    bool asyncMode_ = false;
    short pendingParamType_ = 1;
    std::vector<std::unique_ptr<ParamRec>> params_;
    SqlULen maxArraySize_ = 0;
    SqlHandle paramDescriptor_ = nullptr;
    std::vector<std::string> paramNames_;
    unsigned cursorAttributes_ = 0;
    int bookmarkLength_ = 4;
    std::vector<char> fetchBookmark_;
    std::string targetTable_;
    std::string tableOwner_;
    std::string tableName_;

    std::vector<std::unique_ptr<ColumnRec>> columns_;
    std::vector<std::string> colNames_;
    bool columnsBound_ = false;
    bool hasLongColumns_ = false;
    std::vector<unsigned short> rowStatus_;
    std::vector<unsigned short> rowFlags_;
    std::vector<char> bookmarks_;
    std::vector<SqlLen> bookmarkIndicators_;
    SqlULen rowsFetched_ = 0;
    std::unique_ptr<RowStatements> rowStatements_;
    int writeRow_ = 1; // the row whose values the generated row statements write
};
