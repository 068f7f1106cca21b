// The query dataset's engine: TCustomOdDataSet turns the rows of one THstmt into the dataset
// framework's record buffers, browses them on the statement's scrollable cursor or in a record cache,
// writes changed rows back at once or as cached updates, and carries named parameters (TOdParams).
//
// Record buffer layout (every buffer: the framework's, cache rows, held rows, the work buffers):
//   one slot per result column (its value, then a flag byte: 1 value, 0 NULL; a long-data slot
//   holds a pointer to its own TMemoryStream), then TRecInfo, then the bookmark bytes, then the
//   calculated-fields area.
#pragma once

#include "odbc/ODBCCore.h"
#include "platform/db/DataSet.h"
#include "platform/db/DataSource.h"
#include "platform/db/Params.h"
#include "platform/rtl/BlockPool.h"
#include "platform/rtl/Streams.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class TCustomOdDataSet;
class TEnumInfo;
class TReader;
class TStringList;

enum TOdLocateOption { loPrefix, loSubString };
const TEnumInfo& EnumInfoOf(TOdLocateOption);

using TOdUpdateRecordEvent =
    std::function<void(TDataSet* dataSet, TUpdateKind updateKind, bool& applyUpdate)>;
using TOdUpdateErrorEvent =
    std::function<void(TDataSet* dataSet, EODBC* error, TUpdateKind updateKind, bool& raiseError)>;

// Update statuses as a set for ApplyUpdates and CancelUpdates (2 modified, 4 inserted, 8 deleted).
using TUpdateStatusSet = TSet<TUpdateStatus, 8>;

// Type maps between ODBC and the dataset framework.
TFieldType SqlTypeToFieldType(short sqlType, bool isSigned);
short FieldTypeToSqlCType(TFieldType fieldType);
TParamType SqlParamTypeToParamType(short paramType);
short ParamTypeToSqlParamType(TParamType paramType);

// Table, key columns and columns left out when the dataset's statement writes rows itself.
class TTarget : public TPersistent {
    TL_CLASS(TTarget, TPersistent)
    explicit TTarget(THstmt* statement);
    ~TTarget() override;

    const std::string& GetTargetTable() const { return targetTable_; }
    void SetTargetTable(const std::string& value) { targetTable_ = value; }
    TStringList* GetPrimaryCols() const { return primaryCols_.get(); }
    TStringList* GetIgnoreColsInsert() const { return ignoreColsInsert_.get(); }
    TStringList* GetIgnoreColsUpdate() const { return ignoreColsUpdate_.get(); }
    // Each name followed by ";"; writing splits at every ";" and drops a last piece without one.
    static std::string ListText(const TStringList* list);
    static void SetListText(TStringList* list, const std::string& text);

    // Hands table, keys and left-out columns to the statement before it writes a row.
    void Apply(bool inserting);
    void Clear();
    void Assign(TPersistent* source) override;

private:
    THstmt* statement_;
    std::string targetTable_;
    std::unique_ptr<TStringList, TObjectFree> primaryCols_;
    std::unique_ptr<TStringList, TObjectFree> ignoreColsInsert_;
    std::unique_ptr<TStringList, TObjectFree> ignoreColsUpdate_;
};

// The statement options of a dataset (stored layouts write them as hStmt.CursorType and so on).
class TDataSetHstmt : public TPersistent {
    TL_CLASS(TDataSetHstmt, TPersistent)
    TDataSetHstmt(TCustomOdDataSet* dataSet, THstmt* statement);
    ~TDataSetHstmt() override;

    bool GetSQLParsing() const;
    void SetSQLParsing(bool value);
    unsigned GetConcurrencyType() const;
    void SetConcurrencyType(unsigned value);
    unsigned GetCursorType() const;
    void SetCursorType(unsigned value);
    unsigned GetRowSetSize() const;
    void SetRowSetSize(unsigned value);
    bool GetSkipByPosition() const;
    void SetSkipByPosition(bool value);
    bool GetSkipByCursor() const;
    void SetSkipByCursor(bool value);
    bool GetBindBookmarks() const;
    void SetBindBookmarks(bool value);
    int GetBlobSize() const;
    void SetBlobSize(int value);
    bool GetBlobDeferral() const;
    void SetBlobDeferral(bool value);
    TBlobPlacement GetBlobPlacement() const;
    void SetBlobPlacement(TBlobPlacement value);
    bool GetExecAsync() const;
    void SetExecAsync(bool value);
    TEmptyToNull GetEmptyStringToNull() const;
    void SetEmptyStringToNull(TEmptyToNull value);
    TStringTrimming GetStringTrimming() const;
    void SetStringTrimming(TStringTrimming value);
    bool GetBindByName() const;
    void SetBindByName(bool value);
    TRowCountMethod GetRowCountMethod() const;
    void SetRowCountMethod(TRowCountMethod value);
    TNoRowsAffected GetNoRowsAffected() const;
    void SetNoRowsAffected(TNoRowsAffected value);
    TTarget* GetTarget() const { return target_.get(); }
    void SetTarget(TTarget*) {}

protected:
    // The target streams itself as the list property "Target".
    void DefineProperties(TFiler* filer) override;

private:
    // A terminated statement closes the dataset and drops its prepared and bound marks.
    void StatementTerminated();
    void Terminate();

    TCustomOdDataSet* dataSet_;
    THstmt* statement_;
    std::unique_ptr<TTarget, TObjectFree> target_;
};

// The link to the master's data source.
class TOdDataLink : public TDetailDataLink {
    TL_CLASS(TOdDataLink, TDetailDataLink)
    explicit TOdDataLink(TCustomOdDataSet* dataSet) : dataSet_(dataSet) {}
    TDataSet* GetDetailDataSet() override;

protected:
    void ActiveChanged() override;
    void RecordChanged(TField* field) override;
    void CheckBrowseMode() override;

private:
    TCustomOdDataSet* dataSet_;
};

// Writes a dataset's rows with statements of its own instead of the dataset's statement.
class TOdUpdateObject : public TComponent {
    TL_CLASS(TOdUpdateObject, TComponent)
    using TComponent::TComponent;
    virtual TCustomOdDataSet* GetDataSet() const = 0;
    virtual void SetDataSet(TCustomOdDataSet* dataSet) = 0;
    virtual bool HasSQL(TUpdateKind updateKind) const = 0;
    virtual void Apply(TUpdateKind updateKind) = 0;
};

// The framework's parameters plus the value buffers bound to the statement and the descriptions
// the driver gave. Buffers never move while bound: each is a block of its own.
class TOdParams : public TParams {
    TL_CLASS(TOdParams, TParams)
    explicit TOdParams(TCustomOdDataSet* owner);
    ~TOdParams() override;

    struct TParamBuffer {
        std::string Name;
        TFieldType DataType = ftUnknown;
        std::vector<char> Value;                            // the bound value block
        std::unique_ptr<TMemoryStream, TObjectFree> Stream; // ftBlob and ftMemo
        // The name as FindBuffer compares it, made once: the buffers are looked up for every row written.
        std::string Key;
        int Position = 0;   // the marker it is bound to, found once at binding
        bool Rebind = true; // new, retyped, grown or its stream moved: to be bound again
        SqlLen Length = 0;  // of the value CopyToBuffers put there (SQL_NULL_DATA: NULL)
    };
    struct TParamDescription {
        std::string Name;
        bool Required = false;
        TFieldType DataType = ftUnknown;
        short Scale = 0;
        int Size = 0;
        int Index = 0;
    };

    // The buffer of a parameter; hint is where it usually is (the parameter's own index), tried first.
    TParamBuffer* FindBuffer(const std::string& name, int hint = -1) const;
    void ClearBuffers();
    // Buffers follow the parameters, one each in the parameters' order; a buffer made or retyped is
    // marked Rebind.
    void SyncBuffers();
    // The buffer of the parameter at `index`, once SyncBuffers has run.
    TParamBuffer* BufferAt(int index) const { return buffers_[static_cast<std::size_t>(index)].get(); }
    // Values into the buffers; a buffer that had to grow or whose stream moved is marked Rebind.
    void CopyToBuffers();
    // Lengths (or NULL) of the values CopyToBuffers put, at the markers found when the buffers were bound.
    void SetLengths(THstmt* statement) const;
    // Output values back from the buffers, each at the marker it was bound to.
    void CopyFromBuffers(THstmt* statement);
    TParamDescription* FindDescription(const std::string& name) const;
    void AddDescription(const std::string& name, bool required, TFieldType dataType, short scale, int size);
    void RemoveDescription(const std::string& name);
    void ClearDescriptions();
    // Clears the collection and frees every buffer.
    void ClearAll();
    // The "Params" list of older stored layouts: a marker, then name, parameter type, data type,
    // value, bound flag, NULL flag and one dropped integer per parameter.
    void ReadParams(TReader* reader);
    // Bytes of the value block of a parameter of this name and type.
    int BufferSize(const std::string& name, TFieldType dataType) const;

private:
    std::unique_ptr<TParamBuffer> NewBuffer(const std::string& name, TFieldType dataType) const;
    std::vector<std::unique_ptr<TParamBuffer>> buffers_;
    std::vector<TParamDescription> descriptions_;
};

// The dataset over one statement.
class TCustomOdDataSet : public TDataSet {
    TL_CLASS(TCustomOdDataSet, TDataSet)
    explicit TCustomOdDataSet(TComponent* owner);
    ~TCustomOdDataSet() override;

    // Connection and statement.
    THdbc* GethDbc() const;
    void SethDbc(THdbc* value);
    TDataSetHstmt* GethStmt() const { return hStmtOptions_.get(); }
    void SethStmt(TDataSetHstmt*) {}
    THstmt* GetStatement() const { return statement_.get(); }

    // Statement text (one of the three).
    const std::string& GetSQLText() const { return sql_; }
    void SetSQL(const std::string& text);
    const std::string& GetTableName() const { return tableName_; }
    void SetTable(const std::string& value);
    const std::string& GetStoredProcName() const { return storedProcName_; }
    void SetStoredProc(const std::string& value);

    // Parameters.
    bool GetParamCheck() const { return paramCheck_; }
    void SetParamCheck(bool value) { paramCheck_ = value; }
    TOdParams* GetParams();
    void SetParams(TParams* value);
    TParam* ParamByName(const std::string& name);
    int GetParamCount();
    void Prepare();
    void ExecSQL();
    // The field definitions of the result columns from the prepared statement, without running it.
    void DescribeFieldDefs();
    void CreateParams();
    void BindParams();
    std::string StoredProcStatement();
    bool GetPrepared() const { return prepared_; }

    // Options.
    bool GetEditable() const { return editable_; }
    void SetEditable(bool value);
    TOdLocateOption GetLocateOption() const { return locateOption_; }
    void SetLocateOption(TOdLocateOption value) { locateOption_ = value; }
    bool GetLocateInsert() const { return locateInsert_; }
    void SetLocateInsert(bool value) { locateInsert_ = value; }
    TOdUpdateObject* GetUpdateObject() const { return updateObject_; }
    void SetUpdateObject(TOdUpdateObject* value);
    bool GetCached() const { return cached_; }
    void SetCached(bool value);
    bool GetCachedUpdates() const { return cachedUpdates_; }
    void SetCachedUpdates(bool value);
    bool GetEmptyFieldToNull() const { return emptyFieldToNull_; }
    void SetEmptyFieldToNull(bool value) { emptyFieldToNull_ = value; }
    TDataSource* GetDataSource() const override;
    void SetDataSource(TDataSource* value);

    // Fetching.
    bool FetchFirst();
    bool FetchNext();
    bool FetchLast();
    bool FetchPrev();
    bool FetchAbsolute(int row);
    bool FetchBookmark(TBookmark bookmark);
    bool FetchCache(short orientation, int value);
    void FetchAll();
    bool MoveAbsolute(int row);
    void RefreshResults();
    void RefreshParams();
    void SetParamsFromCursor();

    // Cached updates.
    void ApplyUpdates(TUpdateStatusSet kinds);
    void CancelUpdates(TUpdateStatusSet kinds);
    void ApplyAllUpdates();
    void CancelAllUpdates();
    // The two halves of ApplyAllUpdates, for several datasets written as one unit
    // (ApplyUpdatesTogether): WriteUpdates writes every pending row and keeps the marks;
    // ForgetUpdates drops them once the writes are committed.
    void WriteUpdates();
    void ForgetUpdates();
    void FlushBuffers();
    bool GetUpdatesPending() const;
    TUpdateStatus UpdateStatus() override;

    // Framework operations answered here.
    int GetRecordCount() override;
    int GetRecNo() override;
    void SetRecNo(int value) override;
    bool IsSequenced() const override { return false; }
    bool BookmarkValid(TBookmark bookmark) override { return bookmark != nullptr; }
    int CompareBookmarks(TBookmark first, TBookmark second) override;
    bool Locate(const std::string& keyFields, const Variant& keyValues, TLocateOptions options) override;
    Variant Lookup(const std::string& keyFields, const Variant& keyValues,
                   const std::string& resultFields) override;
    void SetFiltered(bool value) override;
    void SetOnFilterRecord(const TFilterRecordEvent& value) override;
    TStream* CreateBlobStream(TField* field, TBlobStreamMode mode) override;
    bool GetFieldData(TField* field, void* buffer) override;
    void SetFieldData(TField* field, const void* buffer) override;
    bool GetCurrentRecord(TRecordBuffer buffer) override;
    bool GetCanModify() const override { return editable_; }
    void SetBlockReadSize(int) override {}
    void GetDetailLinkFields(std::vector<TField*>& masterFields, std::vector<TField*>& detailFields) override;

    TNotifyEvent OnRefreshRecord;
    TOdUpdateRecordEvent OnUpdateRecord;
    TOdUpdateErrorEvent OnUpdateError;

protected:
    // Confirm handlers of the statement's row writes.
    virtual bool DoInsert(TObject* sender, const std::string& defaultMessage);
    virtual bool DoUpdate(TObject* sender, const std::string& defaultMessage);
    virtual bool DoDelete(TObject* sender, const std::string& defaultMessage);
    virtual bool DoRefresh(TObject* sender, const std::string& defaultMessage);
    virtual int DoRowCount(TObject* sender);
    virtual void DoUpdateRecord(TUpdateKind updateKind, bool& applyUpdate);
    virtual void DoUpdateError(EODBC* error, TUpdateKind updateKind, bool& raiseError);
    virtual THstmt* CreateHstmt();

    // Framework hooks.
    void InternalOpen() override;
    void InternalClose() override;
    bool IsCursorOpen() const override { return cursorOpen_; }
    void InternalInitFieldDefs() override;
    TRecordBuffer AllocRecordBuffer() override;
    void FreeRecordBuffer(TRecordBuffer& buffer) override;
    int GetRecordSize() const override { return recordSize_; }
    void InternalInitRecord(TRecordBuffer buffer) override;
    void ClearCalcFields(TRecordBuffer buffer) override;
    TGetResult GetRecord(TRecordBuffer buffer, TGetMode mode, bool doCheck) override;
    void GetBookmarkData(TRecordBuffer buffer, void* data) const override;
    void SetBookmarkData(TRecordBuffer buffer, const void* data) override;
    TBookmarkFlag GetBookmarkFlag(TRecordBuffer buffer) const override;
    void SetBookmarkFlag(TRecordBuffer buffer, TBookmarkFlag value) override;
    void InternalFirst() override;
    void InternalLast() override;
    void InternalGotoBookmark(TBookmark bookmark) override;
    void InternalSetToRecord(TRecordBuffer buffer) override;
    void InternalAddRecord(TRecordBuffer buffer, bool append) override;
    void InternalDelete() override;
    void InternalPost() override;
    void InternalRefresh() override;
    bool FindRecord(bool restart, bool goForward) override;
    void DoBeforeEdit() override;
    void DoBeforeDelete() override;
    void DoAfterPost() override;
    void DoAfterCancel() override;
    void DoAfterDelete() override;
    void Notification(TComponent* component, TOperation operation) override;
    // A read error naming "StringTrimming" (older layouts) is skipped and leaves stTrimNone.
    void ReadState(TReader* reader) override;

    // Row writing.
    void UpdateRecords(TRecordBuffer buffer, bool apply);
    void InsertRecords(TRecordBuffer buffer, bool apply);
    void DeleteRecords(TRecordBuffer buffer, bool apply);
    void RefreshRecords(TRecordBuffer buffer);

private:
    friend class TDataSetHstmt;
    friend class TOdDataLink;
    friend class TOdBlobStream;
    friend class TOdParams;
    friend class TOdUpdateSQL;
    struct TRecInfo;
    struct TSlot;
    struct TRecordDeleter {
        TCustomOdDataSet* dataSet;
        void operator()(char* buffer) const;
    };
    using TRow = std::unique_ptr<char[], TRecordDeleter>;
    enum TRecordSource : unsigned char { rsState, rsLocate, rsApplying };

    // Layout.
    TRecInfo& RecInfo(TRecordBuffer buffer) const;
    char* BookmarkBytes(TRecordBuffer buffer) const;
    TMemoryStream* SlotStream(const char* slot) const;
    void ComputeLayout();
    // A bare row leaves out the calculated fields' area.
    TRow NewRow(bool bare = false);
    void CopyRecord(TRecordBuffer source, TRecordBuffer target, bool withBookmark) const;
    const TSlot* SlotOf(const TField* field) const;
    TRecordBuffer GetActiveRecBuf();
    // A field's native bytes in the row being written (old: its before-image); false when NULL.
    bool RowFieldData(TField* field, bool old, void* buffer);
    TFieldType ColumnFieldType(int column);
    void FieldDefsFromColumns();

    // Statement values and slots.
    void ToField(int column, int row, TRecordBuffer buffer);
    void LongToField(const TSlot& slot, int column, int row, TRecordBuffer buffer);
    void FromField(int column, TRecordBuffer buffer, bool inserting);
    void ReadRow(int row, TRecordBuffer buffer);
    void WriteRow(TRecordBuffer buffer, bool inserting);
    // Writes a row through the statement's row writing (flag rfInsert, rfUpdate or rfDelete), unless
    // OnUpdateRecord or the update object writes it.
    void WriteThroughStatement(TRecordBuffer buffer, unsigned short flag);

    // Cache.
    void ReadIntoCache(int count);
    void SetCachePosition(int position);
    TRecordBuffer NewCacheRecord(int index);
    TRecordBuffer CurrentCacheRecord() const;
    std::vector<char> CurrentBookmark();
    bool IsRowSkipped(const std::vector<char>& bookmark);
    bool FilterAccepts();
    bool LocateRecord(const std::string& keyFields, const Variant& keyValues, TLocateOptions options);
    bool KeyMatches(TField* field, const Variant& key, TLocateOptions options) const;
    int HeldIndex(const char* bookmark) const;
    TRecordBuffer HeldRecord(TRecordBuffer source);
    void HoldRecord(TRecordBuffer source);
    // Drops the held rows for which drop answers true.
    void DropHeld(const std::function<bool(TRecordBuffer)>& drop);
    void FreeRows();

    // Parameters.
    void CreateParamsFromSQL();
    void CreateParamsFromProc();
    void BindParam(TParam* param, TOdParams::TParamBuffer* buffer);
    void ClearStatementMarks();
    // ApplyUpdates writes the rows of the kinds (Write), then drops their marks and before-images
    // (Forget); CancelUpdates restores the rows and drops the marks kind by kind (Cancel).
    enum class TKindStep { Write, Forget, Cancel };
    void ApplyKinds(TUpdateStatusSet kinds, TKindStep step);
    // Writes one row of ApplyUpdates (the cache row at applyIndex, the before-image at heldIndex, -1:
    // none), handing an EODBC to OnUpdateError.
    bool WriteApplied(TUpdateKind kind, TRecordBuffer row, int applyIndex, int heldIndex);

    std::unique_ptr<THstmt, TObjectFree> statement_;
    std::unique_ptr<TDataSetHstmt, TObjectFree> hStmtOptions_;
    bool cursorOpen_ = false;
    std::string sql_;
    std::string tableName_;
    std::string storedProcName_;
    std::unique_ptr<TOdDataLink, TObjectFree> masterLink_;
    bool paramCheck_ = true;
    std::unique_ptr<TOdParams, TObjectFree> params_;
    bool prepared_ = false;
    bool editable_ = false;
    bool paramsNeedCreating_ = false;
    bool paramsBound_ = false;
    TOdLocateOption locateOption_ = loPrefix;
    bool locateInsert_ = false;
    TOdUpdateObject* updateObject_ = nullptr;
    bool cached_ = false;
    bool fetchedAll_ = false;
    int cachePosition_ = 0;
    int bookmarkCounter_ = 0;
    bool cachedUpdates_ = false;
    bool emptyFieldToNull_ = false;
    int pendingInserts_ = 0;
    bool findFilter_ = false;
    TRecordSource recordSource_ = rsState;
    int recordSize_ = 0;
    int slotsSize_ = 0;
    bool hasLongSlots_ = false;
    int recInfoOffset_ = 0;
    int bookmarkOffset_ = 0;
    int calcFieldsOffset_ = 0;
    int rowBookmarkSize_ = 0;
    std::vector<TSlot> slots_;
    // Declared before every row so that it outlives them.
    // Record buffers of the layout: a cache of many rows costs a few allocations, not one per row.
    std::unique_ptr<TBlockPool> rowPool_;
    // The cache rows of a dataset that writes no row are bare: nothing ever fills their calculated
    // fields, which every read of a row computes anew.
    std::unique_ptr<TBlockPool> bareRowPool_;
    TRow filterBuffer_;
    TRow oldValueBuffer_;
    TRow locateBuffer_;
    // While applying: the cache row written (applyIndex_) with its before-image among the held rows
    // (heldIndex_), or a deleted held row alone.
    int heldIndex_ = -1;
    int applyIndex_ = -1;
    std::vector<TRow> held_;
    // Index of each held row by its bookmark bytes, remade after rows were dropped: a save of thousands
    // of rows looks rows up thousands of times.
    mutable std::unordered_map<std::string, int> heldIndexes_;
    mutable bool heldIndexesStale_ = false;
    std::vector<TRow> cache_;
    std::vector<std::vector<char>> deletedBookmarks_;
    std::string insertedKeyNames_;
    Variant insertedKeyValues_;
    bool uncachedStarted_ = false;
};

// Runs a group of writes so that a failure writes none of them, and a retry writes each once: as one
// transaction when the connection commits every statement by itself, else inside a savepoint of the
// caller's transaction, which a failure rolls back to without touching the caller's earlier work.
// Leaving the scope without Commit rolls the writes back.
class TAtomicWrites {
public:
    explicit TAtomicWrites(THdbc* connection);
    ~TAtomicWrites();
    void Commit();
    TAtomicWrites(const TAtomicWrites&) = delete;
    TAtomicWrites& operator=(const TAtomicWrites&) = delete;

private:
    THdbc* connection_ = nullptr;
    bool savepoint_ = false;
};

// Writes the pending rows of every dataset in order, then moreWrites, inside one TAtomicWrites on the
// first dataset's connection, and drops the datasets' marks only after the commit. A failure anywhere
// leaves the database as it was and every change pending, so applying again writes each row once.
void ApplyUpdatesTogether(const std::vector<TCustomOdDataSet*>& dataSets,
                          const std::function<void()>& moreWrites = {});

// The stream through which blob and memo fields are read and written; the memory stream
// belongs to the record buffer.
class TOdBlobStream : public TStream {
    TL_CLASS(TOdBlobStream, TStream)
    TOdBlobStream(TCustomOdDataSet* dataSet, TField* field, char* slot, TMemoryStream* stream);

    std::int64_t Read(void* buffer, std::int64_t count) override;
    std::int64_t Write(const void* buffer, std::int64_t count) override;
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
    std::int64_t GetSize() override { return stream_->GetSize(); }
    void SetSize(std::int64_t size) override;
    // The slot has a value now; the framework hears of the field's change.
    void Modified();

private:
    TCustomOdDataSet* dataSet_;
    TField* field_;
    char* slot_;
    TMemoryStream* stream_;
};
