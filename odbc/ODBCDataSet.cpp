// The query dataset over one THstmt: rows travel between the statement's column buffers and record
// buffers of this module's layout, browse on the statement's cursor or in a client-side cache, and are
// written back through the statement's row writing, an update object or OnUpdateRecord.
// Cached updates keep every mark until all kinds are written, so a failed apply loses nothing.
#include "odbc/ODBCDataSet.h"

#include "odbc/ODBCComponents.h"
#include "odbc/ODBCPrivate.h"
#include "platform/classes/Filer.h"
#include "platform/classes/Properties.h"
#include "platform/classes/StringList.h"
#include "platform/db/DBConsts.h"
#include "platform/db/Fields.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Strings.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <sql.h>
#include <sqlext.h>

namespace {

const TPublished<TDataSetHstmt> dataSetHstmtProperties{
    {"SQLParsing", &TDataSetHstmt::GetSQLParsing, &TDataSetHstmt::SetSQLParsing},
    {"ConcurrencyType", &TDataSetHstmt::GetConcurrencyType},
    {"CursorType", &TDataSetHstmt::GetCursorType, &TDataSetHstmt::SetCursorType},
    {"RowSetSize", &TDataSetHstmt::GetRowSetSize, &TDataSetHstmt::SetRowSetSize},
    {"SkipByPosition", &TDataSetHstmt::GetSkipByPosition, &TDataSetHstmt::SetSkipByPosition},
    {"SkipByCursor", &TDataSetHstmt::GetSkipByCursor, &TDataSetHstmt::SetSkipByCursor},
    {"BindBookmarks", &TDataSetHstmt::GetBindBookmarks, &TDataSetHstmt::SetBindBookmarks},
    {"BlobSize", &TDataSetHstmt::GetBlobSize, &TDataSetHstmt::SetBlobSize},
    {"BlobDeferral", &TDataSetHstmt::GetBlobDeferral, &TDataSetHstmt::SetBlobDeferral},
    {"BlobPlacement", &TDataSetHstmt::GetBlobPlacement, &TDataSetHstmt::SetBlobPlacement},
    {"ExecAsync", &TDataSetHstmt::GetExecAsync, &TDataSetHstmt::SetExecAsync},
    {"EmptyStringToNull", &TDataSetHstmt::GetEmptyStringToNull, &TDataSetHstmt::SetEmptyStringToNull},
    {"StringTrimming", &TDataSetHstmt::GetStringTrimming, &TDataSetHstmt::SetStringTrimming},
    {"BindByName", &TDataSetHstmt::GetBindByName, &TDataSetHstmt::SetBindByName},
    {"RowCountMethod", &TDataSetHstmt::GetRowCountMethod, &TDataSetHstmt::SetRowCountMethod},
    {"NoRowsAffected", &TDataSetHstmt::GetNoRowsAffected, &TDataSetHstmt::SetNoRowsAffected},
};

const TPublished<TCustomOdDataSet> dataSetProperties{
    {"hDbc", &TCustomOdDataSet::GethDbc, &TCustomOdDataSet::SethDbc},
    {"hStmt", &TCustomOdDataSet::GethStmt},
    {"DataSource", &TCustomOdDataSet::GetDataSource, &TCustomOdDataSet::SetDataSource},
    {"ParamCheck", &TCustomOdDataSet::GetParamCheck, &TCustomOdDataSet::SetParamCheck},
    {"Editable", &TCustomOdDataSet::GetEditable, &TCustomOdDataSet::SetEditable},
    {"LocateOption", &TCustomOdDataSet::GetLocateOption, &TCustomOdDataSet::SetLocateOption},
    {"LocateInsert", &TCustomOdDataSet::GetLocateInsert, &TCustomOdDataSet::SetLocateInsert},
    {"UpdateObject", &TCustomOdDataSet::GetUpdateObject, &TCustomOdDataSet::SetUpdateObject},
    {"Cached", &TCustomOdDataSet::GetCached, &TCustomOdDataSet::SetCached},
    {"CachedUpdates", &TCustomOdDataSet::GetCachedUpdates, &TCustomOdDataSet::SetCachedUpdates},
    {"EmptyFieldToNull", &TCustomOdDataSet::GetEmptyFieldToNull, &TCustomOdDataSet::SetEmptyFieldToNull},
};

// The flag of a deferred blob slot whose value has not been read from the statement yet.
constexpr char unreadBlob = 2;

constexpr const char* SNotEditMode = "DataSet not in edit or insert mode.";

[[noreturn]] void UsageError(const std::string& message) {
    throw EODBCUsage(message);
}

// The framework's time stamp of an ODBC record; the time part without a detour through a double.
TTimeStamp RecordToTimeStamp(const TTimestampRec& value) {
    TTimeStamp stamp;
    TDateTime date = 0;
    // A whole day count, exact through the double; no valid date gives day 0.
    stamp.Date =
        TryEncodeDate(value.Year, value.Month, value.Day, date) ? static_cast<int>(date) + DateDelta : 0;
    stamp.Time = ((value.Hour * 60 + value.Minute) * 60 + value.Second) * 1000 +
                 static_cast<int>(value.Fraction / 1000000u);
    return stamp;
}

bool IsTextType(TFieldType type) {
    return type == ftString || type == ftFixedChar || type == ftWideString || type == ftGuid;
}

// DisableControls for a scope.
class TControlsDisabled {
public:
    explicit TControlsDisabled(TDataSet* dataSet) : dataSet_(dataSet) { dataSet_->DisableControls(); }
    ~TControlsDisabled() { dataSet_->EnableControls(); }
    TControlsDisabled(const TControlsDisabled&) = delete;
    TControlsDisabled& operator=(const TControlsDisabled&) = delete;

private:
    TDataSet* dataSet_;
};

// Runs a group of row writes so that a failure writes none of them, and a retry writes each once: as
// one transaction when the connection commits every statement by itself, else inside a savepoint of
// the caller's transaction, which a failure rolls back to without touching the caller's earlier work.
class TAtomicWrites {
public:
    explicit TAtomicWrites(THdbc* connection) {
        if (!connection || !connection->GetConnected()) return;
        savepoint_ = connection->GetInTransaction();
        if (savepoint_)
            Run(connection, "SAVEPOINT OdApplyUpdates");
        else
            connection->StartTransact();
        connection_ = connection;
    }
    ~TAtomicWrites() {
        if (!connection_) return;
        try {
            if (savepoint_) {
                Run(connection_, "ROLLBACK TO SAVEPOINT OdApplyUpdates");
                Run(connection_, "RELEASE SAVEPOINT OdApplyUpdates");
            } else {
                connection_->Rollback();
            }
        } catch (...) {}
        if (!savepoint_) AutoCommitOn();
    }
    void Commit() {
        if (!connection_) return;
        if (savepoint_) {
            Run(connection_, "RELEASE SAVEPOINT OdApplyUpdates");
        } else {
            connection_->Commit();
            AutoCommitOn();
        }
        connection_ = nullptr;
    }
    TAtomicWrites(const TAtomicWrites&) = delete;
    TAtomicWrites& operator=(const TAtomicWrites&) = delete;

private:
    static void Run(THdbc* connection, const char* sql) {
        std::unique_ptr<THstmt, TObjectFree> statement(new THstmt(nullptr));
        statement->SethDbc(connection);
        statement->SetSQLParsing(false);
        statement->SetSQL(sql);
        statement->Execute();
    }
    void AutoCommitOn() {
        SQLSetConnectAttr(connection_->GetHandle(), SQL_ATTR_AUTOCOMMIT,
                          reinterpret_cast<SQLPOINTER>(static_cast<std::uintptr_t>(SQL_AUTOCOMMIT_ON)), 0);
    }
    THdbc* connection_ = nullptr;
    bool savepoint_ = false;
};

} // namespace

const TEnumInfo& EnumInfoOf(TOdLocateOption) {
    static const TEnumInfo info("TOdLocateOption", {"loPrefix", "loSubString"});
    return info;
}

// ---- type maps -----------------------------------------------------------------------------

TFieldType SqlTypeToFieldType(short sqlType, bool isSigned) {
    switch (sqlType) {
    case SQL_CHAR:
    case SQL_VARCHAR:
        return ftString;
    case SQL_NUMERIC:
    case SQL_DECIMAL:
    case SQL_FLOAT:
    case SQL_REAL:
    case SQL_DOUBLE:
        return ftFloat;
    case SQL_INTEGER:
        return ftInteger;
    case SQL_SMALLINT:
    case SQL_TINYINT:
        return isSigned ? ftSmallint : ftWord;
    case SQL_TYPE_DATE:
        return ftDate;
    case SQL_TYPE_TIME:
        return ftTime;
    case SQL_TYPE_TIMESTAMP:
        return ftDateTime;
    case SQL_BIT:
        return ftBoolean;
    case SQL_BIGINT:
        return ftLargeint;
    case SQL_LONGVARBINARY:
        return ftBlob;
    case SQL_BINARY:
    case SQL_VARBINARY:
        return ftBytes;
    case SQL_LONGVARCHAR:
        return ftMemo;
    default:
        return ftUnknown;
    }
}

short FieldTypeToSqlCType(TFieldType fieldType) {
    switch (fieldType) {
    case ftSmallint:
        return SQL_C_SSHORT;
    case ftInteger:
        return SQL_C_SLONG;
    case ftWord:
        return SQL_C_USHORT;
    case ftBoolean:
        return SQL_C_BIT;
    case ftFloat:
    case ftCurrency:
        return SQL_C_DOUBLE;
    case ftDate:
        return SQL_C_TYPE_DATE;
    case ftTime:
        return SQL_C_TYPE_TIME;
    case ftDateTime:
        return SQL_C_TYPE_TIMESTAMP;
    case ftBytes:
    case ftBlob:
        return SQL_C_BINARY;
    case ftLargeint:
        return SQL_C_SBIGINT;
    default:
        return SQL_C_CHAR;
    }
}

TParamType SqlParamTypeToParamType(short paramType) {
    switch (paramType) {
    case SQL_PARAM_INPUT:
        return ptInput;
    case SQL_PARAM_INPUT_OUTPUT:
        return ptInputOutput;
    case SQL_PARAM_OUTPUT:
        return ptOutput;
    case SQL_RETURN_VALUE:
        return ptResult;
    default:
        return ptUnknown;
    }
}

short ParamTypeToSqlParamType(TParamType paramType) {
    switch (paramType) {
    case ptInput:
        return SQL_PARAM_INPUT;
    case ptInputOutput:
        return SQL_PARAM_INPUT_OUTPUT;
    case ptOutput:
    case ptResult:
        return SQL_PARAM_OUTPUT;
    default:
        return 0;
    }
}

// ---- TTarget -------------------------------------------------------------------------------

TTarget::TTarget(THstmt* statement)
    : statement_(statement), primaryCols_(new TStringList), ignoreColsInsert_(new TStringList),
      ignoreColsUpdate_(new TStringList) {}

TTarget::~TTarget() = default;

std::string TTarget::ListText(const TStringList* list) {
    std::string text;
    for (int i = 0; i < list->GetCount(); ++i)
        text += list->GetStrings(i) + ";";
    return text;
}

void TTarget::SetListText(TStringList* list, const std::string& text) {
    list->Clear();
    std::size_t start = 0;
    for (std::size_t end = text.find(';'); end != std::string::npos; end = text.find(';', start)) {
        list->Add(text.substr(start, end - start));
        start = end + 1;
    }
}

void TTarget::Apply(bool inserting) {
    statement_->SetTargetTable(targetTable_);
    for (int i = 0; i < primaryCols_->GetCount(); ++i)
        statement_->SetColPrimary(statement_->ColByName(primaryCols_->GetStrings(i)), true);
    const TStringList* ignored = inserting ? ignoreColsInsert_.get() : ignoreColsUpdate_.get();
    for (int i = 0; i < ignored->GetCount(); ++i)
        statement_->SetColIgnore(statement_->ColByName(ignored->GetStrings(i)), true);
}

void TTarget::Clear() {
    targetTable_.clear();
    primaryCols_->Clear();
    ignoreColsInsert_->Clear();
    ignoreColsUpdate_->Clear();
}

void TTarget::Assign(TPersistent* source) {
    if (auto* other = dynamic_cast<TTarget*>(source)) {
        targetTable_ = other->targetTable_;
        primaryCols_->Assign(other->primaryCols_.get());
        ignoreColsInsert_->Assign(other->ignoreColsInsert_.get());
        ignoreColsUpdate_->Assign(other->ignoreColsUpdate_.get());
        return;
    }
    TPersistent::Assign(source);
}

// ---- TDataSetHstmt -------------------------------------------------------------------------

TDataSetHstmt::TDataSetHstmt(TCustomOdDataSet* dataSet, THstmt* statement)
    : dataSet_(dataSet), statement_(statement), target_(new TTarget(statement)) {
    statement_->SetCursorType(SQL_CURSOR_KEYSET_DRIVEN);
    statement_->SetSQLParsing(true);
    statement_->SetRowSetSize(1);
    statement_->SetBlobSize(32768);
    statement_->SetStringTrimming(stTrimTrailing);
    statement_->OnTerminate = [this](TObject*) { StatementTerminated(); };
}

TDataSetHstmt::~TDataSetHstmt() {
    statement_->OnTerminate = nullptr;
}

void TDataSetHstmt::DefineProperties(TFiler* filer) {
    filer->DefineProperty(
        "Target",
        [this](TReader* reader) {
            // "OD5.06": table, keys, insert and update ignore lists; before "OD5.03" one ignore list.
            reader->ReadListBegin();
            const std::string marker = reader->ReadString();
            TTarget* target = target_.get();
            target->SetTargetTable(reader->ReadString());
            TTarget::SetListText(target->GetPrimaryCols(), reader->ReadString());
            const std::string ignoreInsert = reader->ReadString();
            const std::string ignoreUpdate = marker < "OD5.03" ? ignoreInsert : reader->ReadString();
            TTarget::SetListText(target->GetIgnoreColsInsert(), ignoreInsert);
            TTarget::SetListText(target->GetIgnoreColsUpdate(), ignoreUpdate);
            while (!reader->EndOfList())
                reader->ReadString();
            reader->ReadListEnd();
        },
        [this](TWriter* writer) {
            writer->WriteListBegin();
            writer->WriteString("OD5.06");
            writer->WriteString(target_->GetTargetTable());
            writer->WriteString(TTarget::ListText(target_->GetPrimaryCols()));
            writer->WriteString(TTarget::ListText(target_->GetIgnoreColsInsert()));
            writer->WriteString(TTarget::ListText(target_->GetIgnoreColsUpdate()));
            writer->WriteListEnd();
        },
        true);
}

void TDataSetHstmt::StatementTerminated() {
    if (!dataSet_->GetComponentState().Contains(csDestroying)) dataSet_->SetActive(false);
    dataSet_->prepared_ = false;
    dataSet_->paramsBound_ = false;
}

void TDataSetHstmt::Terminate() {
    statement_->Terminate();
}

bool TDataSetHstmt::GetSQLParsing() const {
    return statement_->GetSQLParsing();
}
void TDataSetHstmt::SetSQLParsing(bool value) {
    Terminate();
    statement_->SetSQLParsing(value);
}
unsigned TDataSetHstmt::GetConcurrencyType() const {
    return statement_->GetConcurrencyType();
}
void TDataSetHstmt::SetConcurrencyType(unsigned value) {
    Terminate();
    statement_->SetConcurrencyType(value);
}
unsigned TDataSetHstmt::GetCursorType() const {
    return statement_->GetCursorType();
}
void TDataSetHstmt::SetCursorType(unsigned value) {
    Terminate();
    statement_->SetCursorType(value);
}
unsigned TDataSetHstmt::GetRowSetSize() const {
    return statement_->GetRowSetSize();
}
void TDataSetHstmt::SetRowSetSize(unsigned value) {
    Terminate();
    statement_->SetRowSetSize(value);
    if (value > 1) dataSet_->SetCached(true);
}
bool TDataSetHstmt::GetSkipByPosition() const {
    return statement_->GetSkipByPosition();
}
void TDataSetHstmt::SetSkipByPosition(bool value) {
    statement_->SetSkipByPosition(value);
    if (!statement_->GetSkipByPosition() && dataSet_->GetCached()) dataSet_->SetCached(false);
}
bool TDataSetHstmt::GetSkipByCursor() const {
    return statement_->GetSkipByCursor();
}
void TDataSetHstmt::SetSkipByCursor(bool value) {
    statement_->SetSkipByCursor(value);
    if (!statement_->GetSkipByCursor() && dataSet_->GetCached()) dataSet_->SetCached(false);
}
bool TDataSetHstmt::GetBindBookmarks() const {
    return statement_->GetBindBookmarks();
}
void TDataSetHstmt::SetBindBookmarks(bool value) {
    Terminate();
    statement_->SetBindBookmarks(value);
}
int TDataSetHstmt::GetBlobSize() const {
    return statement_->GetBlobSize();
}
void TDataSetHstmt::SetBlobSize(int value) {
    statement_->SetBlobSize(value);
}
bool TDataSetHstmt::GetBlobDeferral() const {
    return statement_->GetBlobDeferral();
}
void TDataSetHstmt::SetBlobDeferral(bool value) {
    statement_->SetBlobDeferral(value);
}
TBlobPlacement TDataSetHstmt::GetBlobPlacement() const {
    return statement_->GetBlobPlacement();
}
void TDataSetHstmt::SetBlobPlacement(TBlobPlacement value) {
    statement_->SetBlobPlacement(value);
}
bool TDataSetHstmt::GetExecAsync() const {
    return statement_->GetExecAsync();
}
void TDataSetHstmt::SetExecAsync(bool value) {
    statement_->SetExecAsync(value);
}
TEmptyToNull TDataSetHstmt::GetEmptyStringToNull() const {
    return statement_->GetEmptyStringToNull();
}
void TDataSetHstmt::SetEmptyStringToNull(TEmptyToNull value) {
    statement_->SetEmptyStringToNull(value);
}
TStringTrimming TDataSetHstmt::GetStringTrimming() const {
    return statement_->GetStringTrimming();
}
void TDataSetHstmt::SetStringTrimming(TStringTrimming value) {
    statement_->SetStringTrimming(value);
}
bool TDataSetHstmt::GetBindByName() const {
    return statement_->GetBindByName();
}
void TDataSetHstmt::SetBindByName(bool value) {
    statement_->SetBindByName(value);
}
TRowCountMethod TDataSetHstmt::GetRowCountMethod() const {
    return statement_->GetRowCountMethod();
}
void TDataSetHstmt::SetRowCountMethod(TRowCountMethod value) {
    statement_->SetRowCountMethod(value);
}
TNoRowsAffected TDataSetHstmt::GetNoRowsAffected() const {
    return statement_->GetNoRowsAffected();
}
void TDataSetHstmt::SetNoRowsAffected(TNoRowsAffected value) {
    statement_->SetNoRowsAffected(value);
}

// ---- TOdDataLink ---------------------------------------------------------------------------

TDataSet* TOdDataLink::GetDetailDataSet() {
    return dataSet_;
}

void TOdDataLink::ActiveChanged() {
    if (dataSet_->GetActive()) dataSet_->RefreshParams();
}

void TOdDataLink::RecordChanged(TField* field) {
    if (!field && dataSet_->GetActive()) dataSet_->RefreshParams();
}

void TOdDataLink::CheckBrowseMode() {
    if (dataSet_->GetActive()) dataSet_->CheckBrowseMode();
}

// ---- TCustomOdDataSet: construction ----------------------------------------------------------

struct TCustomOdDataSet::TRecInfo {
    unsigned char BookmarkFlag = bfInserted;
    unsigned char UpdateStatus = usUnmodified;
    std::int32_t CacheIndex = -1;
};

// Record buffers of one layout, carved from large blocks and reused when freed: a cache of many
// rows costs a few allocations instead of one per row.
class TCustomOdDataSet::TRowPool {
public:
    explicit TRowPool(std::size_t rowSize) : rowSize_((std::max<std::size_t>(rowSize, 1) + 15) / 16 * 16) {}
    char* Allocate() {
        if (!free_.empty()) {
            char* row = free_.back();
            free_.pop_back();
            return row;
        }
        if (used_ == blockRows) {
            blocks_.emplace_back(new char[rowSize_ * blockRows]);
            used_ = 0;
        }
        return blocks_.back().get() + rowSize_ * used_++;
    }
    void Release(char* row) { free_.push_back(row); }
    std::size_t RowSize() const { return rowSize_; }

private:
    static constexpr std::size_t blockRows = 1024;
    std::size_t rowSize_;
    std::vector<std::unique_ptr<char[]>> blocks_;
    std::vector<char*> free_;
    std::size_t used_ = blockRows;
};

struct TCustomOdDataSet::TSlot {
    int Offset = 0;
    int Size = 0; // value bytes and the flag byte
    TFieldType Type = ftUnknown;
    bool Long = false;
    char* Flag(TRecordBuffer buffer) const { return buffer + Offset + Size - 1; }
    char* Value(TRecordBuffer buffer) const { return buffer + Offset; }
};

TCustomOdDataSet::TCustomOdDataSet(TComponent* owner)
    : TDataSet(owner), statement_(CreateHstmt()), filterBuffer_(nullptr, {this}),
      oldValueBuffer_(nullptr, {this}), locateBuffer_(nullptr, {this}) {
    statement_->OnInsert = [this](TObject* sender, const std::string& message) {
        return DoInsert(sender, message);
    };
    statement_->OnUpdate = [this](TObject* sender, const std::string& message) {
        return DoUpdate(sender, message);
    };
    statement_->OnDelete = [this](TObject* sender, const std::string& message) {
        return DoDelete(sender, message);
    };
    statement_->OnRefresh = [this](TObject* sender, const std::string& message) {
        return DoRefresh(sender, message);
    };
    statement_->OnRowCount = [this](TObject* sender) { return DoRowCount(sender); };
    hStmtOptions_.reset(new TDataSetHstmt(this, statement_.get()));
    masterLink_.reset(new TOdDataLink(this));
    params_.reset(new TOdParams(this));
    if (owner)
        for (int i = 0; i < owner->GetComponentCount(); ++i)
            if (auto* connection = dynamic_cast<THdbc*>(owner->GetComponents(i))) {
                statement_->SethDbc(connection);
                break;
            }
}

TCustomOdDataSet::~TCustomOdDataSet() {
    if (GetActive()) {
        SetState(dsInactive);
        CloseCursor();
    }
    FreeRows();
    SetUpdateObject(nullptr);
    masterLink_->SetDataSource(nullptr);
    statement_->OnInsert = nullptr;
    statement_->OnUpdate = nullptr;
    statement_->OnDelete = nullptr;
    statement_->OnRefresh = nullptr;
    statement_->OnRowCount = nullptr;
    hStmtOptions_.reset();
}

THstmt* TCustomOdDataSet::CreateHstmt() {
    return new THstmt(nullptr);
}

THdbc* TCustomOdDataSet::GethDbc() const {
    return statement_->GethDbc();
}

void TCustomOdDataSet::SethDbc(THdbc* value) {
    statement_->Terminate();
    statement_->SethDbc(value);
    if (value) value->FreeNotification(this);
}

void TCustomOdDataSet::ReadState(TReader* reader) {
    // Layouts of an older version name a trimming property this one no longer has.
    const TReaderError previous = reader->OnError;
    TReaderError skipOldNames = [this, previous](TReader* from, const std::string& message, bool& handled) {
        if (message.find("StringTrimming") != std::string::npos) {
            handled = true;
            hStmtOptions_->SetStringTrimming(stTrimNone);
        } else if (previous) {
            previous(from, message, handled);
        }
    };
    TRestore<TReaderError> scope(reader->OnError, std::move(skipOldNames));
    TDataSet::ReadState(reader);
}

void TCustomOdDataSet::Notification(TComponent* component, TOperation operation) {
    TDataSet::Notification(component, operation);
    if (operation == opInsert) {
        if (auto* connection = dynamic_cast<THdbc*>(component); connection && !statement_->GethDbc())
            statement_->SethDbc(connection);
    } else if (component == statement_->GethDbc()) {
        statement_->SethDbc(nullptr);
    } else if (component == updateObject_) {
        updateObject_ = nullptr;
    }
}

void TCustomOdDataSet::SetEditable(bool value) {
    statement_->Terminate();
    editable_ = value;
    if (value && !GetComponentState().Contains(csLoading) &&
        statement_->GetConcurrencyType() == SQL_CONCUR_READ_ONLY &&
        (!statement_->GetSkipByPosition() || !statement_->GetSkipByCursor()))
        statement_->SetConcurrencyType(SQL_CONCUR_VALUES);
}

void TCustomOdDataSet::SetCached(bool value) {
    statement_->Terminate();
    cached_ = value;
    const bool loading = GetComponentState().Contains(csLoading);
    if (value) {
        if (!loading) {
            statement_->SetConcurrencyType(SQL_CONCUR_READ_ONLY);
            statement_->SetCursorType(SQL_CURSOR_FORWARD_ONLY);
        }
        // Rows are written by generated SQL with key conditions.
        statement_->SetSkipByPosition(true);
        statement_->SetSkipByCursor(true);
    } else {
        if (!loading) {
            if (statement_->GetConcurrencyType() == SQL_CONCUR_READ_ONLY)
                statement_->SetConcurrencyType(SQL_CONCUR_VALUES);
            if (statement_->GetCursorType() == SQL_CURSOR_FORWARD_ONLY) {
                THdbc* connection = statement_->GethDbc();
                statement_->SetCursorType(connection && connection->GetCursorLib() != SQL_CUR_USE_DRIVER
                                              ? SQL_CURSOR_STATIC
                                              : SQL_CURSOR_KEYSET_DRIVEN);
            }
        }
        statement_->SetRowSetSize(1);
        cachedUpdates_ = false;
    }
}

void TCustomOdDataSet::SetCachedUpdates(bool value) {
    statement_->Terminate();
    cachedUpdates_ = value;
    if (value && !cached_) SetCached(true);
}

TDataSource* TCustomOdDataSet::GetDataSource() const {
    return masterLink_->GetDataSource();
}

void TCustomOdDataSet::SetDataSource(TDataSource* value) {
    if (value && IsLinkedTo(value)) UsageError("Circular Reference to DataSource");
    masterLink_->SetDataSource(value);
}

void TCustomOdDataSet::SetUpdateObject(TOdUpdateObject* value) {
    if (value == updateObject_) return;
    if (updateObject_ && updateObject_->GetDataSet() == this) updateObject_->SetDataSet(nullptr);
    updateObject_ = value;
    if (!value) return;
    if (TCustomOdDataSet* other = value->GetDataSet(); other && other != this)
        other->SetUpdateObject(nullptr);
    value->SetDataSet(this);
    value->FreeNotification(this);
}

// ---- layout --------------------------------------------------------------------------------

void TCustomOdDataSet::TRecordDeleter::operator()(char* buffer) const {
    if (!buffer) return;
    for (const TSlot& slot : dataSet->slots_)
        if (slot.Long) Load<TMemoryStream*>(slot.Value(buffer))->Free();
    dataSet->rowPool_->Release(buffer);
}

TCustomOdDataSet::TRecInfo& TCustomOdDataSet::RecInfo(TRecordBuffer buffer) const {
    return *reinterpret_cast<TRecInfo*>(buffer + recInfoOffset_);
}

char* TCustomOdDataSet::BookmarkBytes(TRecordBuffer buffer) const {
    return buffer + bookmarkOffset_;
}

TMemoryStream* TCustomOdDataSet::SlotStream(const char* slot) const {
    return Load<TMemoryStream*>(slot);
}

TFieldType TCustomOdDataSet::ColumnFieldType(int column) {
    const short sqlType = statement_->ColSqlType(column);
    const short cType = statement_->ColType(column);
    bool isSigned = true;
    if (sqlType == SQL_SMALLINT) isSigned = cType == SQL_C_SSHORT;
    if (sqlType == SQL_TINYINT) isSigned = cType == SQL_C_STINYINT;
    return SqlTypeToFieldType(sqlType, isSigned);
}

void TCustomOdDataSet::ComputeLayout() {
    slots_.clear();
    const int columns = statement_->NumCols();
    int offset = 0;
    for (int column = 1; column <= columns; ++column) {
        TSlot slot;
        slot.Offset = offset;
        slot.Type = ColumnFieldType(column);
        const int columnSize = static_cast<int>(statement_->ColPrecision(column));
        if (statement_->ColIsBlob(column)) {
            slot.Long = true;
            slot.Size = static_cast<int>(sizeof(TMemoryStream*)) + 1;
        } else {
            switch (slot.Type) {
            case ftString:
                slot.Size = columnSize + 2;
                break;
            case ftSmallint:
            case ftWord:
            case ftBoolean:
                slot.Size = 3;
                break;
            case ftInteger:
                slot.Size = 5;
                break;
            case ftFloat:
            case ftCurrency:
            case ftDate:
            case ftTime:
            case ftDateTime:
            case ftLargeint:
                slot.Size = 9;
                break;
            case ftBytes:
                slot.Size = columnSize + 1;
                break;
            case ftBlob:
            case ftMemo:
                slot.Size = 257;
                break;
            default:
                slot.Size = 1;
                break;
            }
        }
        offset += slot.Size;
        slots_.push_back(slot);
    }
    slotsSize_ = offset;
    hasLongSlots_ = std::any_of(slots_.begin(), slots_.end(), [](const TSlot& slot) { return slot.Long; });
    recInfoOffset_ = (offset + 7) / 8 * 8;
    bookmarkOffset_ = recInfoOffset_ + static_cast<int>(sizeof(TRecInfo));
    rowBookmarkSize_ = GetBookmarkSize();
    calcFieldsOffset_ = bookmarkOffset_ + rowBookmarkSize_;
    recordSize_ = calcFieldsOffset_ + GetCalcFieldsSize();
    rowPool_ = std::make_unique<TRowPool>(static_cast<std::size_t>(recordSize_));
}

TCustomOdDataSet::TRow TCustomOdDataSet::NewRow() {
    TRow row(rowPool_->Allocate(), TRecordDeleter{this});
    std::memset(row.get(), 0, rowPool_->RowSize());
    for (const TSlot& slot : slots_)
        if (slot.Long) Store(slot.Value(row.get()), new TMemoryStream);
    new (row.get() + recInfoOffset_) TRecInfo;
    return row;
}

TRecordBuffer TCustomOdDataSet::AllocRecordBuffer() {
    TRecordBuffer buffer = NewRow().release();
    InitRecord(buffer);
    return buffer;
}

void TCustomOdDataSet::FreeRecordBuffer(TRecordBuffer& buffer) {
    TRecordDeleter{this}(buffer);
    buffer = nullptr;
}

void TCustomOdDataSet::InternalInitRecord(TRecordBuffer buffer) {
    for (const TSlot& slot : slots_) {
        if (slot.Long)
            SlotStream(slot.Value(buffer))->Clear();
        else
            std::memset(slot.Value(buffer), 0, static_cast<std::size_t>(slot.Size - 1));
        *slot.Flag(buffer) = 0;
    }
}

void TCustomOdDataSet::ClearCalcFields(TRecordBuffer buffer) {
    std::memset(buffer + calcFieldsOffset_, 0, static_cast<std::size_t>(GetCalcFieldsSize()));
}

void TCustomOdDataSet::CopyRecord(TRecordBuffer source, TRecordBuffer target, bool withBookmark) const {
    if (source == target) return;
    if (!hasLongSlots_) {
        std::memcpy(target, source, static_cast<std::size_t>(slotsSize_));
    } else {
        for (const TSlot& slot : slots_) {
            if (slot.Long) {
                TMemoryStream* from = SlotStream(slot.Value(source));
                TMemoryStream* to = SlotStream(slot.Value(target));
                to->Clear();
                from->SetPosition(0);
                to->LoadFromStream(from);
            } else {
                std::memcpy(slot.Value(target), slot.Value(source), static_cast<std::size_t>(slot.Size - 1));
            }
            *slot.Flag(target) = *slot.Flag(source);
        }
    }
    if (withBookmark) {
        std::memcpy(BookmarkBytes(target), BookmarkBytes(source), static_cast<std::size_t>(rowBookmarkSize_));
        RecInfo(target).BookmarkFlag = RecInfo(source).BookmarkFlag;
    }
    std::memcpy(target + calcFieldsOffset_, source + calcFieldsOffset_,
                static_cast<std::size_t>(GetCalcFieldsSize()));
}

const TCustomOdDataSet::TSlot* TCustomOdDataSet::SlotOf(const TField* field) const {
    const int number = field->GetFieldNo();
    if (number < 1 || number > static_cast<int>(slots_.size())) return nullptr;
    return &slots_[static_cast<std::size_t>(number - 1)];
}

// ---- opening and closing -------------------------------------------------------------------

void TCustomOdDataSet::InternalInitFieldDefs() {
    ExecSQL();
    GetFieldDefs()->Clear();
    const int columns = statement_->NumCols();
    for (int column = 1; column <= columns; ++column) {
        const TFieldType type = ColumnFieldType(column);
        const int size =
            type == ftString || type == ftBytes ? static_cast<int>(statement_->ColPrecision(column)) : 0;
        TFieldDef* def =
            GetFieldDefs()->Add(statement_->ColNames()[static_cast<std::size_t>(column - 1)], type, size);
        def->SetFieldNo(column);
        def->SetPrecision(statement_->ColScale(column));
    }
}

void TCustomOdDataSet::InternalOpen() {
    SetParamsFromCursor();
    InternalInitFieldDefs();
    fetchedAll_ = false;
    pendingInserts_ = 0;
    cachePosition_ = 0;
    bookmarkCounter_ = 0;
    uncachedStarted_ = false;
    cursorOpen_ = true;
    if (GetDefaultFields()) CreateFields();
    BindFields(true);
    SetBookmarkSize(cached_ ? 4 : statement_->GetBookmarkLength());
    FreeRows();
    ComputeLayout();
    filterBuffer_ = NewRow();
    oldValueBuffer_ = NewRow();
    locateBuffer_ = NewRow();
}

void TCustomOdDataSet::FreeRows() {
    filterBuffer_.reset();
    oldValueBuffer_.reset();
    locateBuffer_.reset();
    held_.clear();
    cache_.clear();
    deletedBookmarks_.clear();
    heldIndex_ = -1;
    applyIndex_ = -1;
}

void TCustomOdDataSet::InternalClose() {
    FreeRows();
    if (statement_->RawHandle() && statement_->GetExecuted()) {
        try {
            statement_->CloseCursor();
        } catch (const EODBC&) {
            // A cursor the driver already dropped (a lost connection) leaves nothing to close.
        }
    }
    params_->ClearBuffers();
    params_->ClearDescriptions();
    paramsBound_ = false;
    cursorOpen_ = false;
    // Closing discards every change that was not applied.
    pendingInserts_ = 0;
    BindFields(false);
    if (GetDefaultFields()) DestroyFields();
    slots_.clear();
}

// ---- values --------------------------------------------------------------------------------

TRecordBuffer TCustomOdDataSet::GetActiveRecBuf() {
    if (!cursorOpen_) return nullptr;
    switch (recordSource_) {
    case rsLocate:
        return locateBuffer_.get();
    case rsApplying:
        if (applyIndex_ >= 0) {
            TRecordBuffer row = cache_[static_cast<std::size_t>(applyIndex_)].get();
            if (GetState() != dsOldValue) return row;
            const int held = HeldIndex(BookmarkBytes(row));
            if (held >= 0) return held_[static_cast<std::size_t>(held)].get();
            // An inserted row has no before-image: its old values read as NULL from a blank buffer.
            InternalInitRecord(oldValueBuffer_.get());
            return oldValueBuffer_.get();
        }
        return heldIndex_ >= 0 ? held_[static_cast<std::size_t>(heldIndex_)].get() : nullptr;
    case rsState:
        break;
    }
    switch (GetState()) {
    case dsBrowse:
        return IsEmpty() ? nullptr : ActiveBuffer();
    case dsCalcFields:
        return GetCalcBuffer();
    case dsFilter:
        return filterBuffer_.get();
    case dsOldValue:
        return oldValueBuffer_.get();
    default:
        return ActiveBuffer();
    }
}

bool TCustomOdDataSet::GetFieldData(TField* field, void* buffer) {
    TRecordBuffer record = GetActiveRecBuf();
    if (!record) return false;
    if (field->GetFieldKind() == fkCalculated || field->GetFieldKind() == fkLookup) {
        char* data = record + calcFieldsOffset_ + field->GetOffset();
        const bool present = data[field->GetDataSize()] != 0;
        if (buffer && present) std::memcpy(buffer, data, static_cast<std::size_t>(field->GetDataSize()));
        return present;
    }
    const TSlot* slot = SlotOf(field);
    if (!slot) return false;
    const bool present = *slot->Flag(record) != 0;
    if (buffer && present && !slot->Long)
        std::memcpy(buffer, slot->Value(record),
                    static_cast<std::size_t>(std::min(field->GetDataSize(), slot->Size - 1)));
    return present;
}

void TCustomOdDataSet::SetFieldData(TField* field, const void* buffer) {
    const TDataSetState state = GetState();
    if (state != dsEdit && state != dsInsert && state != dsSetKey && state != dsCalcFields &&
        state != dsFilter && state != dsNewValue && state != dsInternalCalc)
        UsageError(SNotEditMode);
    TRecordBuffer record = GetActiveRecBuf();
    if (!record) return;
    if (field->GetFieldKind() == fkCalculated || field->GetFieldKind() == fkLookup) {
        char* data = record + calcFieldsOffset_ + field->GetOffset();
        if (buffer) std::memcpy(data, buffer, static_cast<std::size_t>(field->GetDataSize()));
        data[field->GetDataSize()] = buffer ? 1 : 0;
    } else {
        const TSlot* slot = SlotOf(field);
        if (!slot) return;
        field->Validate(buffer);
        if (buffer && !slot->Long) {
            const auto size = static_cast<std::size_t>(std::min(field->GetDataSize(), slot->Size - 1));
            std::memcpy(slot->Value(record), buffer, size);
            // Text is cut to the column and always keeps its terminator.
            if (IsTextType(slot->Type)) slot->Value(record)[slot->Size - 2] = 0;
        }
        *slot->Flag(record) = buffer ? 1 : 0;
    }
    if (state != dsCalcFields && state != dsFilter && state != dsNewValue)
        DataEvent(deFieldChange, reinterpret_cast<std::intptr_t>(field));
}

void TCustomOdDataSet::ToField(int column, int row, TRecordBuffer buffer) {
    const TSlot& slot = slots_[static_cast<std::size_t>(column - 1)];
    char* value = slot.Value(buffer);
    const SqlLen indicator = statement_->CellSize(column, row);
    const bool isNull = indicator == SQL_NULL_DATA || indicator == SQL_COLUMN_IGNORE;
    if (slot.Long) {
        TMemoryStream* stream = SlotStream(value);
        stream->Clear();
        if (!statement_->GetBlobDeferral() && !isNull) {
            TMemoryStream* source = statement_->GetRowSetSize() < 2 ? statement_->ColMemory(column)
                                                                    : statement_->CellMemory(column, row);
            if (source) {
                source->SetPosition(0);
                stream->LoadFromStream(source);
            }
        }
        // A deferred blob is not read yet: neither a value nor NULL until its stream is opened.
        if (statement_->GetBlobDeferral())
            *slot.Flag(buffer) = unreadBlob;
        else
            *slot.Flag(buffer) = isNull || statement_->CellNull(column, row) ? 0 : 1;
        return;
    }
    if (isNull) {
        std::memset(value, 0, static_cast<std::size_t>(slot.Size - 1));
        *slot.Flag(buffer) = 0;
        return;
    }
    switch (slot.Type) {
    case ftString:
    case ftMemo: {
        // Straight from the cell's buffer: this runs for every text value of every row.
        const auto* cell = static_cast<const char*>(statement_->CellValue(column, row));
        std::size_t length =
            cell ? static_cast<std::size_t>(std::max<SqlLen>(statement_->CellSize(column, row), 0)) : 0;
        length = std::min(length, static_cast<std::size_t>(statement_->ColPrecision(column)));
        if (cell) length = strnlen(cell, length);
        const TStringTrimming trimming = statement_->GetStringTrimming();
        if (trimming == stTrimTrailing || trimming == stTrimBoth)
            while (length > 0 && static_cast<unsigned char>(cell[length - 1]) <= ' ')
                --length;
        if (trimming == stTrimLeading || trimming == stTrimBoth)
            while (length > 0 && static_cast<unsigned char>(*cell) <= ' ') {
                ++cell;
                --length;
            }
        // A value the driver handed over longer than described is refused, never cut (a cut could
        // also split a UTF-8 character).
        const auto room = static_cast<std::size_t>(slot.Size - 2);
        if (length > room)
            throw ValueTooLong(statement_->ColNames()[static_cast<std::size_t>(column - 1)],
                               static_cast<std::int64_t>(room));
        if (length) std::memcpy(value, cell, length);
        value[length] = 0;
        break;
    }
    case ftSmallint:
        Store(value, static_cast<std::int16_t>(statement_->CellSmallint(column, row)));
        break;
    case ftInteger:
        Store(value, static_cast<std::int32_t>(statement_->CellInteger(column, row)));
        break;
    case ftWord:
    case ftBoolean:
        Store(value, static_cast<std::uint16_t>(statement_->CellLongint(column, row)));
        break;
    case ftFloat:
    case ftCurrency:
        Store(value, statement_->CellDouble(column, row));
        break;
    case ftDate:
    case ftTime:
    case ftDateTime: {
        const TTimeStamp stamp = RecordToTimeStamp(statement_->CellTimestamp(column, row));
        if (slot.Type == ftDate)
            Store(value, static_cast<std::int32_t>(stamp.Date));
        else if (slot.Type == ftTime)
            Store(value, static_cast<std::int32_t>(stamp.Time));
        else
            Store(value, static_cast<double>(TimeStampToMSecs(stamp)));
        break;
    }
    case ftBytes:
    case ftBlob: {
        const auto size = static_cast<std::size_t>(std::max<SqlLen>(statement_->CellSize(column, row), 0));
        const auto room = static_cast<std::size_t>(slot.Size - 1);
        if (size > room)
            throw ValueTooLong(statement_->ColNames()[static_cast<std::size_t>(column - 1)],
                               static_cast<std::int64_t>(room));
        std::memset(value, 0, room);
        if (const void* cell = statement_->CellValue(column, row)) std::memcpy(value, cell, size);
        break;
    }
    case ftLargeint:
        Store(value, static_cast<std::int64_t>(statement_->CellInt64(column, row)));
        break;
    default:
        break;
    }
    *slot.Flag(buffer) = 1;
}

void TCustomOdDataSet::FromField(int column, TRecordBuffer buffer, bool inserting) {
    const TSlot& slot = slots_[static_cast<std::size_t>(column - 1)];
    const char* value = slot.Value(buffer);
    if (*slot.Flag(buffer) == unreadBlob) {
        // Never read, so never changed: left out, the database keeps its value.
        statement_->SetColIgnore(column, true);
        return;
    }
    const bool present = *slot.Flag(buffer) != 0;
    if (present) {
        if (slot.Long) {
            TMemoryStream* stream = SlotStream(value);
            stream->SetPosition(0);
            statement_->SetColMemory(column, stream);
        } else {
            switch (slot.Type) {
            case ftString:
            case ftMemo:
                statement_->SetColString(column, std::string(value));
                break;
            case ftSmallint:
                statement_->SetColSmallint(column, Load<std::int16_t>(value));
                break;
            case ftInteger:
                statement_->SetColInteger(column, Load<std::int32_t>(value));
                break;
            case ftWord:
            case ftBoolean:
                statement_->SetColWord(column, Load<std::uint16_t>(value));
                break;
            case ftFloat:
            case ftCurrency:
                statement_->SetColDouble(column, Load<double>(value));
                break;
            case ftDate:
            case ftTime:
            case ftDateTime:
                statement_->SetColTimestamp(column, DateTimeToTimestamp(NativeToDateTime(slot.Type, value)));
                break;
            case ftBytes:
            case ftBlob: {
                // Binary values go by their length: zero bytes inside them are data.
                void* cell = statement_->ColValue(column);
                const auto capacity = static_cast<std::size_t>(statement_->ColPrecision(column));
                const std::size_t length = std::min(capacity, static_cast<std::size_t>(slot.Size - 1));
                if (cell) std::memcpy(cell, value, length);
                statement_->SetColSize(column, static_cast<SqlLen>(length));
                break;
            }
            case ftLargeint:
                statement_->SetColInt64(column, Load<std::int64_t>(value));
                break;
            default:
                break;
            }
        }
    }
    if (!inserting || emptyFieldToNull_) {
        if (!present) statement_->SetColNull(column, true);
    } else if (!present) {
        // Left out of the insert, so the database's default applies.
        statement_->SetColIgnore(column, true);
    }
}

void TCustomOdDataSet::ReadRow(int row, TRecordBuffer buffer) {
    for (int column = 1; column <= static_cast<int>(slots_.size()); ++column)
        ToField(column, row, buffer);
}

void TCustomOdDataSet::WriteRow(TRecordBuffer buffer, bool inserting) {
    for (int column = 1; column <= static_cast<int>(slots_.size()); ++column)
        FromField(column, buffer, inserting);
    if (inserting) statement_->ResetRowStatements();
}

// ---- cache ---------------------------------------------------------------------------------

TRecordBuffer TCustomOdDataSet::NewCacheRecord(int index) {
    TRow row = NewRow();
    Store(BookmarkBytes(row.get()), static_cast<std::int32_t>(++bookmarkCounter_));
    RecInfo(row.get()).BookmarkFlag = bfInserted;
    TRecordBuffer result = row.get();
    if (index < 0 || index >= static_cast<int>(cache_.size()))
        cache_.push_back(std::move(row));
    else
        cache_.insert(cache_.begin() + index, std::move(row));
    return result;
}

void TCustomOdDataSet::ReadIntoCache(int count) {
    if (fetchedAll_) return;
    while (count == -1 || static_cast<int>(cache_.size()) < count) {
        if (!statement_->FetchNext() || statement_->NumRowsFetched() == 0) break;
        const int rows = static_cast<int>(statement_->NumRowsFetched());
        for (int row = 1; row <= rows; ++row)
            ReadRow(row, NewCacheRecord(-1));
    }
    if (count == -1 || static_cast<int>(cache_.size()) < count) fetchedAll_ = true;
}

void TCustomOdDataSet::SetCachePosition(int position) {
    if (position < 0) {
        ReadIntoCache(-1);
        const int count = static_cast<int>(cache_.size());
        cachePosition_ = count >= -position ? position + count + 1 : 0;
        return;
    }
    if (static_cast<int>(cache_.size()) < position) ReadIntoCache(position);
    cachePosition_ =
        static_cast<int>(cache_.size()) < position ? static_cast<int>(cache_.size()) + 1 : position;
}

bool TCustomOdDataSet::FetchCache(short orientation, int value) {
    switch (orientation) {
    case SQL_FETCH_NEXT:
        SetCachePosition(cachePosition_ + 1);
        break;
    case SQL_FETCH_FIRST:
        SetCachePosition(1);
        break;
    case SQL_FETCH_LAST:
        SetCachePosition(-1);
        break;
    case SQL_FETCH_PRIOR:
        if (cachePosition_ > 0) SetCachePosition(cachePosition_ - 1);
        break;
    case SQL_FETCH_ABSOLUTE:
        SetCachePosition(value);
        break;
    case SQL_FETCH_RELATIVE:
        SetCachePosition(cachePosition_ + value);
        break;
    case SQL_FETCH_BOOKMARK: {
        // Numbers mostly follow the cache order: look near the current row first.
        const int count = static_cast<int>(cache_.size());
        auto numberAt = [&](int index) {
            return Load<std::int32_t>(BookmarkBytes(cache_[static_cast<std::size_t>(index)].get()));
        };
        int found = -1;
        for (int index : {cachePosition_ - 1, cachePosition_, cachePosition_ - 2})
            if (index >= 0 && index < count && numberAt(index) == value) found = index;
        for (int index = 0; found < 0 && index < count; ++index)
            if (numberAt(index) == value) found = index;
        if (found < 0) UsageError("Bookmark not found in cache.");
        cachePosition_ = found + 1;
        break;
    }
    default:
        break;
    }
    return cachePosition_ >= 1 && cachePosition_ <= static_cast<int>(cache_.size());
}

TRecordBuffer TCustomOdDataSet::CurrentCacheRecord() const {
    if (cachePosition_ < 1 || cachePosition_ > static_cast<int>(cache_.size()))
        UsageError("Current record not found in cache.");
    return cache_[static_cast<std::size_t>(cachePosition_ - 1)].get();
}

std::vector<char> TCustomOdDataSet::CurrentBookmark() {
    if (cached_) {
        TRecordBuffer row = CurrentCacheRecord();
        return std::vector<char>(BookmarkBytes(row), BookmarkBytes(row) + 4);
    }
    return statement_->GetBookmark();
}

bool TCustomOdDataSet::FetchFirst() {
    if (cached_) return FetchCache(SQL_FETCH_FIRST, 0);
    uncachedStarted_ = true;
    return statement_->FetchFirst();
}
bool TCustomOdDataSet::FetchNext() {
    if (cached_) return FetchCache(SQL_FETCH_NEXT, 0);
    uncachedStarted_ = true;
    return statement_->FetchNext();
}
bool TCustomOdDataSet::FetchLast() {
    if (cached_) return FetchCache(SQL_FETCH_LAST, 0);
    uncachedStarted_ = true;
    return statement_->FetchLast();
}
bool TCustomOdDataSet::FetchPrev() {
    if (cached_) return FetchCache(SQL_FETCH_PRIOR, 0);
    uncachedStarted_ = true;
    return statement_->FetchPrior();
}
bool TCustomOdDataSet::FetchAbsolute(int row) {
    if (cached_) return FetchCache(SQL_FETCH_ABSOLUTE, row);
    uncachedStarted_ = true;
    return statement_->FetchAbsolute(row);
}
bool TCustomOdDataSet::FetchBookmark(TBookmark bookmark) {
    if (cached_) return FetchCache(SQL_FETCH_BOOKMARK, Load<std::int32_t>(bookmark));
    uncachedStarted_ = true;
    return statement_->FetchBookmark(std::vector<char>(bookmark, bookmark + GetBookmarkSize()));
}

void TCustomOdDataSet::FetchAll() {
    if (fetchedAll_) return;
    CheckBrowseMode();
    FetchLast();
    CursorPosChanged();
}

int TCustomOdDataSet::DoRowCount(TObject*) {
    if (!cached_) return -1;
    FetchAll();
    return static_cast<int>(cache_.size());
}

bool TCustomOdDataSet::IsRowSkipped(const std::vector<char>& bookmark) {
    if (cached_) return false;
    if (!statement_->RowValid(1)) return true;
    if (bookmark.empty()) return false;
    return std::find(deletedBookmarks_.begin(), deletedBookmarks_.end(), bookmark) != deletedBookmarks_.end();
}

int TCustomOdDataSet::HeldIndex(const char* bookmark) const {
    for (std::size_t i = 0; i < held_.size(); ++i)
        if (std::memcmp(BookmarkBytes(held_[i].get()), bookmark,
                        static_cast<std::size_t>(rowBookmarkSize_)) == 0)
            return static_cast<int>(i);
    return -1;
}

TRecordBuffer TCustomOdDataSet::HeldRecord(TRecordBuffer source) {
    const int index = HeldIndex(BookmarkBytes(source));
    if (index >= 0) return held_[static_cast<std::size_t>(index)].get();
    held_.push_back(NewRow());
    TRecordBuffer row = held_.back().get();
    std::memcpy(BookmarkBytes(row), BookmarkBytes(source), static_cast<std::size_t>(rowBookmarkSize_));
    return row;
}

void TCustomOdDataSet::HoldRecord(TRecordBuffer source) {
    CopyRecord(source, HeldRecord(source), true);
}

// ---- navigation ----------------------------------------------------------------------------

bool TCustomOdDataSet::FilterAccepts() {
    if (!GetFiltered() && !findFilter_) return true;
    bool accept = true;
    const TFilterRecordEvent& handler = GetOnFilterRecord();
    if (!handler) return true;
    TTempState filterState(this, dsFilter);
    const std::vector<char> bookmark = CurrentBookmark();
    TRecordBuffer buffer = filterBuffer_.get();
    if (cached_) {
        CopyRecord(CurrentCacheRecord(), buffer, true);
    } else {
        const int held = bookmark.empty() ? -1 : HeldIndex(bookmark.data());
        if (held >= 0)
            CopyRecord(held_[static_cast<std::size_t>(held)].get(), buffer, true);
        else
            ReadRow(1, buffer);
    }
    try {
        handler(this, accept);
    } catch (...) {
        InternalHandleException();
    }
    return accept;
}

TGetResult TCustomOdDataSet::GetRecord(TRecordBuffer buffer, TGetMode mode, bool doCheck) {
    TGetResult result = grOK;
    // The uncached row's bookmark, taken once per row: each one is a driver call.
    std::vector<char> bookmark;
    auto accepted = [&] {
        if (!cached_) {
            bookmark = CurrentBookmark();
            if (IsRowSkipped(bookmark)) return false;
        }
        return FilterAccepts();
    };
    switch (mode) {
    case gmCurrent: {
        TRecordBuffer active = ActiveBuffer();
        const TBookmarkFlag flag = active ? GetBookmarkFlag(active) : bfCurrent;
        if (flag == bfBOF || flag == bfEOF) {
            result = grError;
        } else if (cached_) {
            result =
                cachePosition_ >= 1 && cachePosition_ <= static_cast<int>(cache_.size()) ? grOK : grError;
        } else {
            bookmark = CurrentBookmark();
            if (IsRowSkipped(bookmark)) result = grError;
        }
        break;
    }
    case gmNext:
        for (;;) {
            if (!FetchNext()) {
                result = grEOF;
                break;
            }
            if (accepted()) break;
        }
        break;
    case gmPrior:
        if (!cached_ && statement_->GetCursorType() == SQL_CURSOR_FORWARD_ONLY) {
            result = grError;
            break;
        }
        for (;;) {
            if (!FetchPrev()) {
                result = grBOF;
                break;
            }
            if (accepted()) break;
        }
        break;
    }
    if (result != grOK) {
        InitRecord(buffer);
        return result;
    }
    if (cached_) {
        CopyRecord(CurrentCacheRecord(), buffer, true);
    } else if (bookmark.empty() && mode == gmCurrent) {
        if (ActiveBuffer() && ActiveBuffer() != buffer) CopyRecord(ActiveBuffer(), buffer, true);
    } else {
        const int held = bookmark.empty() ? -1 : HeldIndex(bookmark.data());
        if (held >= 0) {
            CopyRecord(held_[static_cast<std::size_t>(held)].get(), buffer, true);
        } else {
            ReadRow(1, buffer);
            std::memset(BookmarkBytes(buffer), 0, static_cast<std::size_t>(rowBookmarkSize_));
            std::memcpy(BookmarkBytes(buffer), bookmark.data(),
                        std::min(bookmark.size(), static_cast<std::size_t>(rowBookmarkSize_)));
            RecInfo(buffer).UpdateStatus = usUnmodified;
            RecInfo(buffer).CacheIndex = -1;
        }
    }
    RecInfo(buffer).BookmarkFlag = bfCurrent;
    GetCalcFields(buffer);
    return grOK;
}

bool TCustomOdDataSet::GetCurrentRecord(TRecordBuffer buffer) {
    return GetRecord(buffer, gmCurrent, false) == grOK;
}

void TCustomOdDataSet::GetBookmarkData(TRecordBuffer buffer, void* data) const {
    std::memcpy(data, BookmarkBytes(buffer), static_cast<std::size_t>(rowBookmarkSize_));
}

void TCustomOdDataSet::SetBookmarkData(TRecordBuffer buffer, const void* data) {
    std::memcpy(BookmarkBytes(buffer), data, static_cast<std::size_t>(rowBookmarkSize_));
}

TBookmarkFlag TCustomOdDataSet::GetBookmarkFlag(TRecordBuffer buffer) const {
    return static_cast<TBookmarkFlag>(RecInfo(buffer).BookmarkFlag);
}

void TCustomOdDataSet::SetBookmarkFlag(TRecordBuffer buffer, TBookmarkFlag value) {
    RecInfo(buffer).BookmarkFlag = static_cast<unsigned char>(value);
}

void TCustomOdDataSet::InternalFirst() {
    // A forward-only cursor that has not moved yet is already before its first row.
    if (!cached_ && statement_->GetCursorType() == SQL_CURSOR_FORWARD_ONLY && !uncachedStarted_) return;
    FetchFirst();
    FetchPrev();
}

void TCustomOdDataSet::InternalLast() {
    FetchLast();
    FetchNext();
}

void TCustomOdDataSet::InternalGotoBookmark(TBookmark bookmark) {
    if (bookmark) FetchBookmark(bookmark);
}

void TCustomOdDataSet::InternalSetToRecord(TRecordBuffer buffer) {
    if (buffer) InternalGotoBookmark(BookmarkBytes(buffer));
}

int TCustomOdDataSet::CompareBookmarks(TBookmark first, TBookmark second) {
    if (!first && !second) return 0;
    if (!first || !second) return 1;
    for (int i = 0; i < GetBookmarkSize(); ++i) {
        const auto a = static_cast<unsigned char>(first[i]);
        const auto b = static_cast<unsigned char>(second[i]);
        if (a != b) return a < b ? -1 : 1;
    }
    return 0;
}

bool TCustomOdDataSet::MoveAbsolute(int row) {
    if (IsEmpty()) return true;
    CheckBrowseMode();
    DoBeforeScroll();
    bool result = FetchAbsolute(row);
    if (!result) result = row <= 0 ? FetchNext() : FetchPrev();
    Resync({rmExact, rmCenter});
    DoAfterScroll();
    return result;
}

void TCustomOdDataSet::RefreshResults() {
    TControlsDisabled disabled(this);
    Close();
    Open();
}

void TCustomOdDataSet::RefreshParams() {
    TDataSource* source = GetDataSource();
    TDataSet* master = source ? source->GetDataSet() : nullptr;
    if (master && master->GetActive() && master->GetState() != dsSetKey) RefreshResults();
}

void TCustomOdDataSet::SetParamsFromCursor() {
    TDataSource* source = GetDataSource();
    TDataSet* master = source ? source->GetDataSet() : nullptr;
    if (!master || !master->GetActive()) return;
    TOdParams* params = GetParams();
    for (int i = 0; i < params->GetCount(); ++i) {
        TParam* param = params->GetItems(i);
        if (TField* field = master->FindField(param->GetName())) {
            param->AssignField(field);
            param->SetBound(false);
        }
    }
}

void TCustomOdDataSet::GetDetailLinkFields(std::vector<TField*>& masterFields,
                                           std::vector<TField*>& detailFields) {
    masterFields.clear();
    detailFields.clear();
    TDataSource* source = GetDataSource();
    TDataSet* master = source ? source->GetDataSet() : nullptr;
    if (!master) return;
    TOdParams* params = GetParams();
    for (int i = 0; i < params->GetCount(); ++i) {
        const std::string& name = params->GetItems(i)->GetName();
        if (TField* field = master->FindField(name)) {
            masterFields.push_back(field);
            if (TField* detail = FindField(name)) detailFields.push_back(detail);
        }
    }
}

int TCustomOdDataSet::GetRecordCount() {
    CheckActive();
    return statement_->RowCount();
}

int TCustomOdDataSet::GetRecNo() {
    if (!cached_) return -1;
    CheckActive();
    TRecordBuffer buffer = GetActiveRecBuf();
    if (!buffer || IsEmpty()) return -1;
    InternalSetToRecord(buffer);
    return cachePosition_;
}

void TCustomOdDataSet::SetRecNo(int value) {
    if (!cached_) return;
    CheckActive();
    TRecordBuffer buffer = GetActiveRecBuf();
    if (!buffer || IsEmpty()) return;
    InternalSetToRecord(buffer);
    if (value != cachePosition_) MoveAbsolute(value);
}

void TCustomOdDataSet::SetFiltered(bool value) {
    TDataSet::SetFiltered(value);
    if (GetActive()) RefreshResults();
}

void TCustomOdDataSet::SetOnFilterRecord(const TFilterRecordEvent& value) {
    TDataSet::SetOnFilterRecord(value);
    if (GetActive()) RefreshResults();
}

bool TCustomOdDataSet::FindRecord(bool restart, bool goForward) {
    CheckBrowseMode();
    DoBeforeScroll();
    SetFound(false);
    UpdateCursorPos();
    CursorPosChanged();
    TGetResult result;
    {
        TRestore<bool> filter(findFilter_, true);
        if (goForward) {
            if (restart) InternalFirst();
            result = GetRecord(filterBuffer_.get(), gmNext, true);
        } else {
            if (restart) InternalLast();
            result = GetRecord(filterBuffer_.get(), gmPrior, true);
        }
    }
    if (result != grOK) return false;
    std::vector<char> bookmark(BookmarkBytes(filterBuffer_.get()),
                               BookmarkBytes(filterBuffer_.get()) + rowBookmarkSize_);
    InternalGotoBookmark(bookmark.data());
    Resync({rmExact, rmCenter});
    SetFound(true);
    DoAfterScroll();
    return true;
}

// ---- searching -----------------------------------------------------------------------------

bool TCustomOdDataSet::KeyMatches(TField* field, const Variant& key, TLocateOptions options) const {
    if (VarIsNull(key) || VarIsEmpty(key)) return field->IsNull();
    // A key that cannot be converted to the field's kind matches nothing.
    try {
        switch (field->GetDataType()) {
        case ftString:
        case ftFixedChar:
        case ftWideString:
        case ftMemo: {
            const TStringTrimming trimming = statement_->GetStringTrimming();
            std::string fieldText = TrimString(field->GetAsString(), trimming);
            std::string keyText = TrimString(key.AsString(), trimming);
            if (options.Contains(loCaseInsensitive)) {
                fieldText = UpperCase(fieldText);
                keyText = UpperCase(keyText);
            }
            if (!options.Contains(loPartialKey)) return fieldText == keyText;
            const std::size_t position = fieldText.find(keyText);
            return locateOption_ == loPrefix ? position == 0 : position != std::string::npos;
        }
        case ftSmallint:
        case ftInteger:
        case ftWord:
        case ftAutoInc:
            return !field->IsNull() && key.AsInteger() == field->GetAsInteger();
        case ftLargeint:
            return !field->IsNull() && key.AsInt64() == static_cast<TIntegerField*>(field)->GetAsLargeInt();
        case ftBoolean:
            return !field->IsNull() && key.AsBoolean() == field->GetAsBoolean();
        case ftFloat:
            return !field->IsNull() && key.AsDouble() == field->GetAsFloat();
        case ftCurrency:
            return !field->IsNull() && key.AsCurrency() == field->GetAsCurrency();
        case ftDate:
        case ftTime:
        case ftDateTime:
            return !field->IsNull() && key.AsDateTime() == field->GetAsDateTime();
        default:
            return key.AsString() == field->GetAsString();
        }
    } catch (const Exception&) {
        return false;
    }
}

bool TCustomOdDataSet::LocateRecord(const std::string& keyFields, const Variant& keyValues,
                                    TLocateOptions options) {
    CheckBrowseMode();
    CursorPosChanged();
    std::vector<TField*> fields;
    GetFieldList(fields, keyFields);
    // The search moves only the cursor and the locate buffer, which tell no data source; disabling
    // the controls would end in a data-set change that refreshes every detail dataset (dropping
    // its cached updates) although nothing the controls show has moved.
    TRestore<TRecordSource> source(recordSource_, rsLocate);
    InternalFirst();
    while (GetRecord(locateBuffer_.get(), gmNext, true) == grOK) {
        bool matches = true;
        for (std::size_t i = 0; i < fields.size() && matches; ++i) {
            const Variant& key =
                fields.size() == 1 ? keyValues : keyValues[keyValues.LowBound() + static_cast<int>(i)];
            matches = KeyMatches(fields[i], key, options);
        }
        if (matches) return true;
    }
    return false;
}

bool TCustomOdDataSet::Locate(const std::string& keyFields, const Variant& keyValues,
                              TLocateOptions options) {
    CheckBrowseMode();
    if (IsEmpty()) return false;
    if (!LocateRecord(keyFields, keyValues, options)) return false;
    std::vector<char> bookmark(BookmarkBytes(locateBuffer_.get()),
                               BookmarkBytes(locateBuffer_.get()) + rowBookmarkSize_);
    DoBeforeScroll();
    InternalGotoBookmark(bookmark.data());
    Resync({rmExact, rmCenter});
    DoAfterScroll();
    return true;
}

Variant TCustomOdDataSet::Lookup(const std::string& keyFields, const Variant& keyValues,
                                 const std::string& resultFields) {
    CheckBrowseMode();
    if (IsEmpty()) return Variant::Null();
    // The dataset stays where it was: only the cursor moves, and it is put back.
    UpdateCursorPos();
    const bool found = LocateRecord(keyFields, keyValues, {});
    Variant result = Variant::Null();
    if (found) {
        // The row and its calculated fields are in the locate buffer.
        TRestore<TRecordSource> source(recordSource_, rsLocate);
        result = GetFieldValues(resultFields);
    }
    CursorPosChanged();
    UpdateCursorPos();
    return result;
}

// ---- row writing ---------------------------------------------------------------------------

void TCustomOdDataSet::DoUpdateRecord(TUpdateKind updateKind, bool& applyUpdate) {
    if (OnUpdateRecord) OnUpdateRecord(this, updateKind, applyUpdate);
}

void TCustomOdDataSet::DoUpdateError(EODBC* error, TUpdateKind updateKind, bool& raiseError) {
    if (OnUpdateError) OnUpdateError(this, error, updateKind, raiseError);
}

namespace {

// The confirm step every row write passes: OnUpdateRecord, then the update object.
bool ConfirmWrite(TCustomOdDataSet* dataSet, TUpdateKind kind,
                  const std::function<void(bool&)>& updateRecord) {
    bool apply = true;
    updateRecord(apply);
    if (!apply) return false;
    TOdUpdateObject* updateObject = dataSet->GetUpdateObject();
    if (updateObject && updateObject->HasSQL(kind)) {
        updateObject->Apply(kind);
        return false;
    }
    return true;
}

} // namespace

bool TCustomOdDataSet::DoInsert(TObject*, const std::string&) {
    return ConfirmWrite(this, ukInsert, [this](bool& apply) { DoUpdateRecord(ukInsert, apply); });
}
bool TCustomOdDataSet::DoUpdate(TObject*, const std::string&) {
    return ConfirmWrite(this, ukModify, [this](bool& apply) { DoUpdateRecord(ukModify, apply); });
}
bool TCustomOdDataSet::DoDelete(TObject*, const std::string&) {
    return ConfirmWrite(this, ukDelete, [this](bool& apply) { DoUpdateRecord(ukDelete, apply); });
}
bool TCustomOdDataSet::DoRefresh(TObject* sender, const std::string&) {
    if (OnRefreshRecord) OnRefreshRecord(sender);
    return true;
}

bool TCustomOdDataSet::WriteApplied(TUpdateKind kind, const std::function<void()>& write) {
    try {
        write();
        return true;
    } catch (EODBC& error) {
        bool raiseError = true;
        DoUpdateError(&error, kind, raiseError);
        if (raiseError) throw;
        return false;
    }
}

void TCustomOdDataSet::UpdateRecords(TRecordBuffer buffer, bool apply) {
    if (!cachedUpdates_) {
        WriteRow(buffer, false);
        statement_->SetRowFlag(1, rfUpdate);
        hStmtOptions_->GetTarget()->Apply(false);
        statement_->UpdateRows();
        return;
    }
    for (std::size_t i = 0; i < cache_.size(); ++i) {
        TRecordBuffer row = cache_[i].get();
        if (RecInfo(row).UpdateStatus != usModified) continue;
        if (apply) {
            WriteApplied(ukModify, [&] {
                WriteRow(row, false);
                statement_->SetRowFlag(1, rfUpdate);
                hStmtOptions_->GetTarget()->Apply(false);
                applyIndex_ = static_cast<int>(i);
                heldIndex_ = -1;
                statement_->UpdateRows();
            });
        } else {
            const int held = HeldIndex(BookmarkBytes(row));
            if (held >= 0) CopyRecord(held_[static_cast<std::size_t>(held)].get(), row, false);
        }
    }
}

void TCustomOdDataSet::InsertRecords(TRecordBuffer buffer, bool apply) {
    if (!cachedUpdates_) {
        WriteRow(buffer, true);
        statement_->SetRowFlag(1, rfInsert);
        hStmtOptions_->GetTarget()->Apply(true);
        statement_->InsertRows();
        return;
    }
    if (!apply) return;
    for (std::size_t i = 0; i < cache_.size(); ++i) {
        TRecordBuffer row = cache_[i].get();
        if (RecInfo(row).UpdateStatus != usInserted) continue;
        WriteApplied(ukInsert, [&] {
            WriteRow(row, true);
            statement_->SetRowFlag(1, rfInsert);
            hStmtOptions_->GetTarget()->Apply(true);
            applyIndex_ = static_cast<int>(i);
            heldIndex_ = -1;
            statement_->InsertRows();
        });
    }
}

void TCustomOdDataSet::DeleteRecords(TRecordBuffer buffer, bool apply) {
    if (!cachedUpdates_) {
        WriteRow(buffer, false);
        statement_->SetRowFlag(1, rfDelete);
        hStmtOptions_->GetTarget()->Apply(false);
        statement_->DeleteRows();
        return;
    }
    for (std::size_t i = 0; i < held_.size(); ++i) {
        TRecordBuffer row = held_[i].get();
        if (RecInfo(row).UpdateStatus != usDeleted) continue;
        if (apply) {
            WriteApplied(ukDelete, [&] {
                WriteRow(row, false);
                statement_->SetRowFlag(1, rfDelete);
                hStmtOptions_->GetTarget()->Apply(false);
                heldIndex_ = static_cast<int>(i);
                applyIndex_ = -1;
                statement_->DeleteRows();
            });
        } else {
            const int index = RecInfo(row).CacheIndex;
            TRecordBuffer restored = NewCacheRecord(index < static_cast<int>(cache_.size()) ? index : -1);
            CopyRecord(row, restored, false);
            RecInfo(restored).UpdateStatus = usUnmodified;
            RecInfo(restored).CacheIndex = -1;
        }
    }
}

void TCustomOdDataSet::RefreshRecords(TRecordBuffer buffer) {
    WriteRow(buffer, false);
    statement_->SetRowFlag(1, rfRefresh);
    hStmtOptions_->GetTarget()->Apply(false);
    statement_->RefreshRows();
    ReadRow(1, buffer);
}

void TCustomOdDataSet::ApplyKinds(TUpdateStatusSet kinds, TKindStep step) {
    const bool apply = step != TKindStep::Cancel;
    TRestore<TRecordSource> source(recordSource_, rsApplying);
    TRestore<int> applying(applyIndex_, -1);
    TRestore<int> holding(heldIndex_, -1);
    const TUpdateStatus order[] = {usModified, usInserted, usDeleted};
    auto firstPass = [&](TUpdateStatus kind) {
        if (kind == usModified) UpdateRecords(nullptr, apply);
        if (kind == usInserted) InsertRecords(nullptr, apply);
        if (kind == usDeleted) DeleteRecords(nullptr, apply);
    };
    auto secondPass = [&](TUpdateStatus kind) {
        if (kind == usModified) {
            for (auto it = cache_.rbegin(); it != cache_.rend(); ++it) {
                if (RecInfo(it->get()).UpdateStatus != usModified) continue;
                RecInfo(it->get()).UpdateStatus = usUnmodified;
                const int held = HeldIndex(BookmarkBytes(it->get()));
                if (held >= 0) held_.erase(held_.begin() + held);
            }
        } else if (kind == usInserted) {
            for (int i = static_cast<int>(cache_.size()) - 1; i >= 0; --i) {
                TRecordBuffer row = cache_[static_cast<std::size_t>(i)].get();
                if (RecInfo(row).UpdateStatus != usInserted) continue;
                --pendingInserts_;
                if (apply)
                    RecInfo(row).UpdateStatus = usUnmodified;
                else
                    cache_.erase(cache_.begin() + i);
            }
        } else {
            for (int i = static_cast<int>(held_.size()) - 1; i >= 0; --i)
                if (RecInfo(held_[static_cast<std::size_t>(i)].get()).UpdateStatus == usDeleted)
                    held_.erase(held_.begin() + i);
        }
    };
    for (TUpdateStatus kind : order) {
        if (!kinds.Contains(kind)) continue;
        if (step != TKindStep::Forget) firstPass(kind);
        if (step != TKindStep::Write) secondPass(kind);
    }
}

void TCustomOdDataSet::ApplyUpdates(TUpdateStatusSet kinds) {
    if (!GetUpdatesPending()) return;
    {
        TAtomicWrites writes(GethDbc());
        ApplyKinds(kinds, TKindStep::Write);
        writes.Commit();
    }
    // Marks and before-images go only once every kind is written and committed: a failure of any
    // write, or of the commit, keeps all of them.
    ApplyKinds(kinds, TKindStep::Forget);
}

void TCustomOdDataSet::CancelUpdates(TUpdateStatusSet kinds) {
    if (!cachedUpdates_ || !GetActive()) return;
    const TDataSetState state = GetState();
    if (state == dsEdit || state == dsInsert || state == dsSetKey) Cancel();
    if (!IsEmpty()) InternalSetToRecord(ActiveBuffer());
    ApplyKinds(kinds, TKindStep::Cancel);
    if (cachePosition_ == 0) FetchFirst();
    if (cachePosition_ > static_cast<int>(cache_.size())) cachePosition_ = static_cast<int>(cache_.size());
    Resync({});
}

void TCustomOdDataSet::ApplyAllUpdates() {
    ApplyUpdates({usModified, usInserted, usDeleted});
}

void TCustomOdDataSet::CancelAllUpdates() {
    CancelUpdates({usModified, usInserted, usDeleted});
}

void TCustomOdDataSet::FlushBuffers() {
    CheckBrowseMode();
    ApplyAllUpdates();
}

bool TCustomOdDataSet::GetUpdatesPending() const {
    // Without cached updates the held rows are copies of rows already written, not changes.
    return cachedUpdates_ && (!held_.empty() || pendingInserts_ > 0);
}

TUpdateStatus TCustomOdDataSet::UpdateStatus() {
    if (!cachedUpdates_ || !GetActive()) return usUnmodified;
    TRecordBuffer buffer = GetActiveRecBuf();
    if (!buffer || cache_.empty()) return usUnmodified;
    if (GetState() == dsInsert) return usInserted;
    InternalSetToRecord(buffer);
    return static_cast<TUpdateStatus>(RecInfo(CurrentCacheRecord()).UpdateStatus);
}

void TCustomOdDataSet::InternalPost() {
    TRecordBuffer active = ActiveBuffer();
    const bool editing = GetState() == dsEdit;
    if (editing) InternalSetToRecord(active);
    // The key columns are found before the row is written, so a missing key refuses the post
    // instead of leaving a written row that a second post would write again. A cached insert is
    // the current cache row already: running the query again would drop it before it is applied.
    std::string keyNames;
    if (!editing && locateInsert_ && !cachedUpdates_) {
        keyNames = TTarget::ListText(hStmtOptions_->GetTarget()->GetPrimaryCols());
        if (keyNames.empty()) keyNames = statement_->GetPrimaryCols();
        if (keyNames.empty()) UsageError("Cannot detect primary columns to locate inserted row.");
        keyNames.pop_back();
    }
    if (!cachedUpdates_) {
        if (editing)
            UpdateRecords(active, true);
        else
            InsertRecords(active, true);
    }
    if (editing) {
        if (cached_) {
            TRecordBuffer row = CurrentCacheRecord();
            if (cachedUpdates_ && RecInfo(row).UpdateStatus == usUnmodified) {
                CopyRecord(row, HeldRecord(row), true);
                RecInfo(row).UpdateStatus = usModified;
            }
            CopyRecord(active, row, false);
        } else {
            HoldRecord(active);
        }
        return;
    }
    if (cached_) {
        TRecordBuffer row = NewCacheRecord(cachePosition_ > 0 ? cachePosition_ - 1 : -1);
        if (cachePosition_ == 0 || cachePosition_ > static_cast<int>(cache_.size()) - 1)
            cachePosition_ = static_cast<int>(cache_.size());
        if (cachedUpdates_) {
            RecInfo(row).UpdateStatus = usInserted;
            ++pendingInserts_;
        }
        CopyRecord(active, row, false);
    }
    if (!keyNames.empty()) {
        insertedKeyValues_ = GetFieldValues(keyNames);
        insertedKeyNames_ = std::move(keyNames);
    }
}

void TCustomOdDataSet::InternalAddRecord(TRecordBuffer buffer, bool) {
    if (!cachedUpdates_) InsertRecords(buffer, true);
    if (!cached_) return;
    TRecordBuffer row = NewCacheRecord(cachePosition_ > 0 ? cachePosition_ - 1 : -1);
    if (cachedUpdates_) {
        RecInfo(row).UpdateStatus = usInserted;
        ++pendingInserts_;
    }
    CopyRecord(buffer, row, false);
}

void TCustomOdDataSet::InternalDelete() {
    TRecordBuffer active = ActiveBuffer();
    InternalSetToRecord(active);
    std::vector<char> bookmark;
    if (!cached_) bookmark.assign(BookmarkBytes(active), BookmarkBytes(active) + rowBookmarkSize_);
    if (!cachedUpdates_) DeleteRecords(active, true);
    if (cached_) {
        TRecordBuffer row = CurrentCacheRecord();
        const int index = cachePosition_ - 1;
        const unsigned char mark = RecInfo(row).UpdateStatus;
        if (cachedUpdates_ && mark != usInserted) {
            TRecordBuffer held = HeldRecord(row);
            if (mark == usUnmodified) CopyRecord(row, held, true);
            RecInfo(held).UpdateStatus = usDeleted;
            RecInfo(held).CacheIndex = index;
        } else if (cachedUpdates_) {
            --pendingInserts_;
        }
        cache_.erase(cache_.begin() + index);
        if (cachePosition_ > static_cast<int>(cache_.size()))
            cachePosition_ = static_cast<int>(cache_.size()) + 1;
        return;
    }
    deletedBookmarks_.push_back(std::move(bookmark));
}

void TCustomOdDataSet::InternalRefresh() {
    TRecordBuffer active = ActiveBuffer();
    InternalSetToRecord(active);
    if (!cachedUpdates_) RefreshRecords(active);
    if (cached_) {
        CopyRecord(active, CurrentCacheRecord(), false);
    } else if (const int held = HeldIndex(BookmarkBytes(active)); held >= 0) {
        CopyRecord(active, held_[static_cast<std::size_t>(held)].get(), false);
    }
}

void TCustomOdDataSet::DoBeforeEdit() {
    if (oldValueBuffer_ && ActiveBuffer()) CopyRecord(ActiveBuffer(), oldValueBuffer_.get(), true);
    TDataSet::DoBeforeEdit();
}

void TCustomOdDataSet::DoBeforeDelete() {
    if (oldValueBuffer_ && ActiveBuffer()) CopyRecord(ActiveBuffer(), oldValueBuffer_.get(), true);
    TDataSet::DoBeforeDelete();
}

void TCustomOdDataSet::DoAfterPost() {
    if (oldValueBuffer_) InitRecord(oldValueBuffer_.get());
    TDataSet::DoAfterPost();
    if (locateInsert_ && !insertedKeyNames_.empty()) {
        const std::string names = std::move(insertedKeyNames_);
        const Variant values = std::move(insertedKeyValues_);
        insertedKeyNames_.clear();
        insertedKeyValues_ = Variant();
        RefreshResults();
        Locate(names, values, {});
    }
}

void TCustomOdDataSet::DoAfterCancel() {
    if (oldValueBuffer_) InitRecord(oldValueBuffer_.get());
    TDataSet::DoAfterCancel();
}

void TCustomOdDataSet::DoAfterDelete() {
    if (oldValueBuffer_) InitRecord(oldValueBuffer_.get());
    TDataSet::DoAfterDelete();
}

// ---- blobs ---------------------------------------------------------------------------------

TStream* TCustomOdDataSet::CreateBlobStream(TField* field, TBlobStreamMode mode) {
    TRecordBuffer buffer = GetActiveRecBuf();
    if (!buffer) buffer = ActiveBuffer();
    const TSlot* slot = SlotOf(field);
    if (!buffer || !slot || !slot->Long) DatabaseErrorFmt(SNotABlobField, {field->GetDisplayName()}, this);
    if (mode != bmRead && GetState() != dsEdit && GetState() != dsInsert) UsageError(SNotEditMode);
    TMemoryStream* stream = SlotStream(slot->Value(buffer));
    if (*slot->Flag(buffer) == unreadBlob && !cached_ && GetBookmarkFlag(buffer) == bfCurrent) {
        InternalSetToRecord(buffer);
        if (TMemoryStream* source = statement_->ColMemory(field->GetFieldNo())) {
            source->SetPosition(0);
            stream->LoadFromStream(source);
        }
        *slot->Flag(buffer) = statement_->ColNull(field->GetFieldNo()) ? 0 : 1;
    }
    auto* blob = new TOdBlobStream(this, field, slot->Value(buffer), stream);
    if (mode == bmWrite) {
        // Writing replaces the value: until something is written the field is NULL.
        stream->Clear();
        *slot->Flag(buffer) = 0;
        DataEvent(deFieldChange, reinterpret_cast<std::intptr_t>(field));
    }
    blob->SetPosition(0);
    return blob;
}

TOdBlobStream::TOdBlobStream(TCustomOdDataSet* dataSet, TField* field, char* slot, TMemoryStream* stream)
    : dataSet_(dataSet), field_(field), slot_(slot), stream_(stream) {}

std::int64_t TOdBlobStream::Read(void* buffer, std::int64_t count) {
    return stream_->Read(buffer, count);
}

std::int64_t TOdBlobStream::Write(const void* buffer, std::int64_t count) {
    const std::int64_t written = stream_->Write(buffer, count);
    Modified();
    return written;
}

std::int64_t TOdBlobStream::Seek(std::int64_t offset, TSeekOrigin origin) {
    return stream_->Seek(offset, origin);
}

void TOdBlobStream::SetSize(std::int64_t size) {
    stream_->SetSize(size);
    Modified();
}

void TOdBlobStream::Modified() {
    slot_[sizeof(TMemoryStream*)] = 1;
    dataSet_->DataEvent(deFieldChange, reinterpret_cast<std::intptr_t>(field_));
}
