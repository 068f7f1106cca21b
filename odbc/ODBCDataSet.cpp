// The query dataset over one THstmt: rows travel between the statement's column buffers and record
// buffers of this module's layout, browse on the statement's cursor or in a client-side cache, and are
// written back through the statement's row writing, an update object or OnUpdateRecord.
// Cached updates keep every mark until all kinds are written, so a failed apply loses nothing.
#include "odbc/ODBCDataSet.h"

#include "odbc/ODBCComponents.h"
#include "odbc/ODBCDataSetPrivate.h"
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

using namespace OdDataSetSupport;

namespace {

// The setters are the wrapper's own methods, so a value assigned through this table also
// terminates the statement or switches the cache wherever the setter does so.
const TPublished<TDataSetHstmt> dataSetHstmtProperties{
    {"SQLParsing", &TDataSetHstmt::GetSQLParsing, &TDataSetHstmt::SetSQLParsing},
    {"ConcurrencyType", &TDataSetHstmt::GetConcurrencyType, &TDataSetHstmt::SetConcurrencyType},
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

// hStmt has no setter and is therefore read-only. Several of the others act on the statement as
// well: DataSource refuses a circular link, while hDbc, Editable, Cached and CachedUpdates
// terminate the statement first.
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

} // namespace

// The table is a function-local static, built on the first call, so a caller does not depend on
// the order in which static objects are initialised.
const TEnumInfo& EnumInfoOf(TOdLocateOption) {
    static const TEnumInfo info("TOdLocateOption", {"loPrefix", "loSubString"});
    return info;
}

// ---- type maps -----------------------------------------------------------------------------

TFieldType SqlTypeToFieldType(short sqlType, bool isSigned) {
    // The sign is looked at only for the two small integer types; every other case ignores
    // isSigned.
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
        // An unsigned SMALLINT reaches 65535, which overflows a signed 16-bit field but fits
        // ftWord; a signed one can be negative and needs ftSmallint. TINYINT follows the same
        // choice.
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
    // A type without a case, such as SQL_GUID or the wide character types, ends here, so a caller
    // must be ready for ftUnknown.
    default:
        return ftUnknown;
    }
}

// This is not a strict inverse of SqlTypeToFieldType: ftCurrency has a C type here but no SQL type
// yields it, and a field type without a case, ftString and ftMemo included, travels as character
// data.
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
    case ftTime: // in a timestamp record dated 30 Dec 1899: the time record has no fraction of a second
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

// The way back is narrower than SqlParamTypeToParamType. ODBC binds a procedure's return value as
// an output parameter, so ptResult becomes SQL_PARAM_OUTPUT, and mapping that back gives ptOutput.
// An unknown direction gives 0, which is none of the three binding directions.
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

// The three lists are owned and go with the target; the statement is only borrowed and is not
// deleted here.
TTarget::~TTarget() = default;

// A semicolon follows each name, the last included: the names ID and NO give "ID;NO;", and an
// empty list gives an empty text. SetListText relies on that final semicolon.
std::string TTarget::ListText(const TStringList* list) {
    std::string text;
    for (int i = 0; i < list->GetCount(); ++i)
        text += list->GetStrings(i) + ";";
    return text;
}

// Reads back what ListText writes. Only text that ends in a semicolon becomes an item: for
// "ID;NO;" the first find returns 2 and adds ID, the next starts at 3, returns 5 and adds NO, and
// the search from 6 ends the loop. An empty text leaves the list empty.
void TTarget::SetListText(TStringList* list, const std::string& text) {
    list->Clear();
    std::size_t start = 0;
    for (std::size_t end = text.find(';'); end != std::string::npos; end = text.find(';', start)) {
        list->Add(text.substr(start, end - start));
        start = end + 1;
    }
}

// Copies the stored names onto the statement's columns just for the kind of write at hand, so a
// column can be left out of inserts yet take part in updates. Names are resolved through ColByName
// on each call, and marks are only set to true here, none is cleared.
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

// Copies the contents of the lists, not the pointers, so both targets keep their own lists. The
// statement is left alone: the copy still applies to the one it was built for. Any other source
// type is left to the base class.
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
    // These are the defaults of a dataset that browses on the server's cursor one row at a time;
    // SetCached later replaces the cursor type when the rows are kept on the client.
    statement_->SetCursorType(SQL_CURSOR_KEYSET_DRIVEN);
    statement_->SetSQLParsing(true);
    statement_->SetRowSetSize(1);
    statement_->SetBlobSize(32768);
    statement_->SetStringTrimming(stTrimTrailing);
    // The hook is set last, so none of the defaults above can reach StatementTerminated while the
    // dataset is still being constructed.
    statement_->OnTerminate = [this](TObject*) { StatementTerminated(); };
}

TDataSetHstmt::~TDataSetHstmt() {
    // The statement outlives this object, and the handler captures this, so it must be removed
    // before the object goes.
    statement_->OnTerminate = nullptr;
}

// Streams the target as one list of strings. Reader and writer must keep the same order: marker,
// table, key columns, insert list, update list. The closing true declares that there is data to
// write, so the property is stored even when the target is empty.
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
            // The markers compare as text, which works because they have the same shape and width.
            // "OD5.02" sorts before "OD5.03", so its single list serves inserts and updates alike;
            // "OD5.06" reads a second string. Reading one for the older form would run past its
            // data.
            const std::string ignoreUpdate = marker < "OD5.03" ? ignoreInsert : reader->ReadString();
            TTarget::SetListText(target->GetIgnoreColsInsert(), ignoreInsert);
            TTarget::SetListText(target->GetIgnoreColsUpdate(), ignoreUpdate);
            // Strings left over after the known ones are read and dropped, so that the reader
            // stands at the end marker ReadListEnd expects.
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

// Runs through OnTerminate, so terminating the statement, for instance by changing its cursor
// type, also closes an open dataset. During destruction the close is left to the dataset's
// destructor. Both flags are cleared because preparation and parameter bindings belong to the
// terminated statement.
void TDataSetHstmt::StatementTerminated() {
    if (!dataSet_->GetComponentState().Contains(csDestroying)) dataSet_->SetActive(false);
    dataSet_->prepared_ = false;
    dataSet_->paramsBound_ = false;
}

// Called first by the setters whose value shapes the cursor or the parsing: SQL parsing,
// concurrency, cursor type, rowset size and bookmark binding. The remaining setters pass their
// value on without ending the statement.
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
    // Fetching several rows at once needs somewhere to keep them, so a size of 20, for example,
    // turns the client cache on. The reverse holds in SetCached: switching the cache off puts the
    // size back to 1.
    if (value > 1) dataSet_->SetCached(true);
}
bool TDataSetHstmt::GetSkipByPosition() const {
    return statement_->GetSkipByPosition();
}
void TDataSetHstmt::SetSkipByPosition(bool value) {
    statement_->SetSkipByPosition(value);
    // The value is read back from the statement rather than taken from the argument. A cached
    // dataset writes its rows by generated SQL and needs both skip options, so losing either one
    // ends caching, and cached updates with it.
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

// When the master opens or closes, an open detail takes its parameters again; a closed one picks
// them up in InternalOpen.
void TOdDataLink::ActiveChanged() {
    if (dataSet_->GetActive()) dataSet_->RefreshParams();
}

// A null field means that the whole master record changed, as after a scroll. A change to one
// field is ignored, so the detail is not refreshed at each edit of the master.
void TOdDataLink::RecordChanged(TField* field) {
    if (!field && dataSet_->GetActive()) dataSet_->RefreshParams();
}

// Before the master moves on, a pending edit in the detail is settled, so it is not carried over
// to another master record.
void TOdDataLink::CheckBrowseMode() {
    if (dataSet_->GetActive()) dataSet_->CheckBrowseMode();
}

// ---- TCustomOdDataSet: construction ----------------------------------------------------------

TCustomOdDataSet::TCustomOdDataSet(TComponent* owner)
    : TDataSet(owner), statement_(CreateHstmt()), filterBuffer_(nullptr, {this}),
      oldValueBuffer_(nullptr, {this}), locateBuffer_(nullptr, {this}) {
    // TIME columns travel as the time parameters do, so a fraction of a second is read as the file
    // holds it: an old value a write compares matches the row and a row written back keeps it.
    statement_->SetTimeCType(FieldTypeToSqlCType(ftTime));
    // The statement's row events are routed to the dataset's own methods. The handlers capture
    // this, which is why the destructor has to clear them.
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
    // The helper objects come after the statement, because the options object configures it at
    // once and hooks its OnTerminate.
    hStmtOptions_.reset(new TDataSetHstmt(this, statement_.get()));
    masterLink_.reset(new TOdDataLink(this));
    params_.reset(new TOdParams(this));
    // A new dataset adopts the first connection found among its owner's components and stops
    // there. Without an owner or a connection it stays unconnected until hDbc is set or
    // Notification reports one being inserted.
    if (owner)
        for (int i = 0; i < owner->GetComponentCount(); ++i)
            if (auto* connection = dynamic_cast<THdbc*>(owner->GetComponents(i))) {
                statement_->SethDbc(connection);
                break;
            }
}

TCustomOdDataSet::~TCustomOdDataSet() {
    if (GetActive()) {
        // An open dataset is closed here, not left to the base destructor, because once this
        // destructor ends the virtual calls no longer reach this class's InternalClose.
        SetState(dsInactive);
        CloseCursor();
    }
    // The row buffers are released through deleters that hold this dataset, so they must go while
    // it is still whole.
    FreeRows();
    SetUpdateObject(nullptr);
    masterLink_->SetDataSource(nullptr);
    statement_->OnInsert = nullptr;
    statement_->OnUpdate = nullptr;
    statement_->OnDelete = nullptr;
    statement_->OnRefresh = nullptr;
    statement_->OnRowCount = nullptr;
    // The options object clears OnTerminate on the statement in its own destructor, so it has to
    // be destroyed while the statement still exists.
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
    // Asking for notification lets Notification drop the pointer if the connection is destroyed
    // first, even when it belongs to another owner.
    if (value) value->FreeNotification(this);
}

void TCustomOdDataSet::ReadState(TReader* reader) {
    // Layouts of an older version name a trimming property this one no longer has.
    const TReaderError previous = reader->OnError;
    // The property is recognised by its name inside the error message. Marking the error as
    // handled lets reading continue, with trimming off for such a layout; any other error goes to
    // the handler that was installed before, if there was one. That handler is captured by value
    // because reader->OnError is replaced while this one runs, and the restore scope puts it back
    // even if reading throws.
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
    // An inserted connection is adopted only while there is none, so an explicit choice is not
    // overridden.
    if (operation == opInsert) {
        if (auto* connection = dynamic_cast<THdbc*>(component); connection && !statement_->GethDbc())
            statement_->SethDbc(connection);
    } else if (component == statement_->GethDbc()) {
        statement_->SethDbc(nullptr);
    } else if (component == updateObject_) {
        // The pointer is cleared directly, not through SetUpdateObject, which would call back into
        // an object that is going away.
        updateObject_ = nullptr;
    }
}

void TCustomOdDataSet::SetEditable(bool value) {
    statement_->Terminate();
    editable_ = value;
    // Writing through the cursor needs a concurrency other than read-only. With both skip options
    // on, rows are written by generated SQL and a read-only cursor will do, so nothing changes;
    // with either one off the concurrency is raised. While loading, the value being read from the
    // stream is respected.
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
        // The client cache supplies scrolling and editing, so a read-only, forward-only cursor is
        // enough. While loading, the stream sets these options itself and they are left untouched.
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
            // Without the cache the cursor itself must scroll, so forward-only is replaced; any
            // other type is kept. ODBC's cursor library offers static but not keyset-driven
            // cursors, so static is chosen when the connection may use that library, and
            // keyset-driven when the driver's cursors are used or there is no connection.
            if (statement_->GetCursorType() == SQL_CURSOR_FORWARD_ONLY) {
                THdbc* connection = statement_->GethDbc();
                statement_->SetCursorType(connection && connection->GetCursorLib() != SQL_CUR_USE_DRIVER
                                              ? SQL_CURSOR_STATIC
                                              : SQL_CURSOR_KEYSET_DRIVEN);
            }
        }
        // Set on the statement directly, for a larger rowset goes with the cache. Cached updates
        // live in the cache too, so they end with it.
        statement_->SetRowSetSize(1);
        cachedUpdates_ = false;
    }
}

void TCustomOdDataSet::SetCachedUpdates(bool value) {
    statement_->Terminate();
    cachedUpdates_ = value;
    // Cached updates imply the cache, but turning them off leaves the cache as it is. The flag set
    // above survives this call because SetCached clears it only when switching off.
    if (value && !cached_) SetCached(true);
}

TDataSource* TCustomOdDataSet::GetDataSource() const {
    return masterLink_->GetDataSource();
}

void TCustomOdDataSet::SetDataSource(TDataSource* value) {
    // A data source that leads back to this dataset would make it its own master, and each
    // parameter refresh would trigger the next.
    if (value && IsLinkedTo(value)) UsageError("Circular Reference to DataSource");
    masterLink_->SetDataSource(value);
}

void TCustomOdDataSet::SetUpdateObject(TOdUpdateObject* value) {
    if (value == updateObject_) return;
    // The old object is detached only if it still points here; it may already serve another
    // dataset.
    if (updateObject_ && updateObject_->GetDataSet() == this) updateObject_->SetDataSet(nullptr);
    updateObject_ = value;
    if (!value) return;
    // An update object serves one dataset at a time. The former holder must let go before
    // SetDataSet(this), because its own SetUpdateObject(nullptr) resets the object's dataset to
    // null and would undo the new link.
    if (TCustomOdDataSet* other = value->GetDataSet(); other && other != this)
        other->SetUpdateObject(nullptr);
    value->SetDataSet(this);
    value->FreeNotification(this);
}

// ---- opening and closing -------------------------------------------------------------------

void TCustomOdDataSet::InternalInitFieldDefs() {
    // Opening needs the result set anyway, so the query is run here and its columns are read from
    // the executed statement. DescribeFieldDefs is the way to get them without running it.
    ExecSQL();
    FieldDefsFromColumns();
}

void TCustomOdDataSet::DescribeFieldDefs() {
    // The driver describes a prepared statement's columns: a query whose first row needs all of them
    // (a sort, a UNION) or a static cursor that reads every row is not run only to name its columns.
    Prepare();
    FieldDefsFromColumns();
    // Marks the definitions as current, so that they are not built a second time by the next
    // request to update them.
    GetFieldDefs()->SetUpdated(true);
}

void TCustomOdDataSet::FieldDefsFromColumns() {
    GetFieldDefs()->Clear();
    const int columns = statement_->NumCols();
    // ODBC numbers columns from 1 while the name list starts at 0, so column 1 takes name 0. The
    // field number keeps the ODBC numbering.
    for (int column = 1; column <= columns; ++column) {
        const TFieldType type = ColumnFieldType(column);
        // Only character and byte columns carry a size: a VARCHAR(30) gets 30, an integer column
        // 0, since its type already fixes the length.
        const int size =
            type == ftString || type == ftBytes ? static_cast<int>(statement_->ColPrecision(column)) : 0;
        TFieldDef* def =
            GetFieldDefs()->Add(statement_->ColNames()[static_cast<std::size_t>(column - 1)], type, size);
        def->SetFieldNo(column);
        def->SetPrecision(statement_->ColScale(column));
    }
}

void TCustomOdDataSet::InternalOpen() {
    // The master's values must be in the parameters before InternalInitFieldDefs executes the
    // query, or the detail would open on the wrong rows.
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
    // Cached rows use bookmarks of a fixed four bytes; otherwise the length is the one the
    // statement reports. This precedes the layout and the allocation of the buffers, as does
    // binding the fields.
    SetBookmarkSize(cached_ ? 4 : statement_->GetBookmarkLength());
    // Rows of an earlier layout are dropped before the layout is computed anew; the three working
    // buffers are then allocated to the new one.
    FreeRows();
    ComputeLayout();
    filterBuffer_ = NewRow();
    oldValueBuffer_ = NewRow();
    locateBuffer_ = NewRow();
}

// Returns the row storage to its empty state, with -1 meaning that no row is current. It runs on
// open, on close and in the destructor, and calling it with nothing held changes nothing.
void TCustomOdDataSet::FreeRows() {
    filterBuffer_.reset();
    oldValueBuffer_.reset();
    locateBuffer_.reset();
    held_.clear();
    heldIndexes_.clear();
    heldIndexesStale_ = false;
    cache_.clear();
    deletedBookmarks_.clear();
    heldIndex_ = -1;
    applyIndex_ = -1;
}

void TCustomOdDataSet::InternalClose() {
    FreeRows();
    // ODBC reports an error for closing a cursor that was never opened, so this is tried only on
    // an existing handle whose statement has been executed.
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
    // Fields are unbound before they are destroyed. Only fields the dataset created for itself are
    // destroyed; persistent ones remain for the next open.
    BindFields(false);
    if (GetDefaultFields()) DestroyFields();
    slots_.clear();
}
