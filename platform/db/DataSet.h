// TDataSet, the dataset framework's engine: states, the ring of record buffers, navigation,
// the editing cycle, bookmarks, calculated and lookup fields and the notification of data sources.
//
// The record-buffer contract that descendants implement:
// - The dataset keeps BufferCount + 1 buffers of descendant-defined layout (AllocRecordBuffer);
//   the first RecordCount of them hold consecutive records of the cursor, ActiveRecord indexes
//   the current one, and the buffer after the last record is the temporary buffer, where GetRecord
//   reads the next record before it joins the ring.
// - GetRecord(buffer, gmCurrent/gmNext/gmPrior, doCheck) moves the descendant's cursor and fills
//   the buffer (bookmark, bookmark flag and calculated fields included), answering grOK, grBOF,
//   grEOF or grError.
// - Each buffer carries its bookmark and a flag (bfCurrent, bfBOF, bfEOF, bfInserted);
//   InternalSetToRecord puts the cursor on a buffer's record, InternalFirst before the first,
//   InternalLast after the last.
// - The calculated part (CalcFieldsSize bytes) is stored and copied whole, a calculated or lookup field
//   read and written in it by its Offset and DataSize alone: the framework keeps there, beside the
//   values, which lookups a record has computed (they are computed when first read).
#pragma once

#include "platform/classes/Component.h"
#include "platform/db/Fields.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Sets.h"
#include "platform/rtl/Variant.h"

#include <functional>
#include <string>
#include <vector>

class TDataSource;
class TDataLink;
class TStrings;

enum TDataSetState {
    dsInactive,
    dsBrowse,
    dsEdit,
    dsInsert,
    dsSetKey,
    dsCalcFields,
    dsFilter,
    dsNewValue,
    dsOldValue,
    dsCurValue,
    dsBlockRead,
    dsInternalCalc,
    dsOpening
};

enum TDataEvent {
    deFieldChange,
    deRecordChange,
    deDataSetChange,
    deDataSetScroll,
    deLayoutChange,
    deUpdateRecord,
    deUpdateState,
    deCheckBrowseMode,
    dePropertyChange,
    deFieldListChange,
    deFocusControl,
    deParentScroll
};

enum TGetMode { gmCurrent, gmNext, gmPrior };
enum TGetResult { grOK, grBOF, grEOF, grError };
enum TBookmarkFlag { bfCurrent, bfBOF, bfEOF, bfInserted };
enum TResyncModeFlag { rmExact, rmCenter };
using TResyncMode = TSet<TResyncModeFlag, 8>;
enum TLocateOption { loCaseInsensitive, loPartialKey };
using TLocateOptions = TSet<TLocateOption, 8>;
enum TDataAction { daFail, daAbort, daRetry };
enum TUpdateStatus { usUnmodified, usModified, usInserted, usDeleted };
enum TUpdateKind { ukModify, ukInsert, ukDelete };

// A record buffer: raw bytes in the descendant's layout.
using TRecordBuffer = char*;
// A bookmark block of BookmarkSize bytes. GetBookmark hands out a new block that the taker
// releases with FreeBookmark; the bytes of a TBookmarkStr serve wherever a bookmark is only read.
using TBookmark = const char*;
// A bookmark as a byte string (the Bookmark property).
using TBookmarkStr = std::string;

class TDataSet;
using TDataSetNotifyEvent = std::function<void(TDataSet* dataSet)>;
using TDataSetErrorEvent = std::function<void(TDataSet* dataSet, EDatabaseError* error, TDataAction& action)>;
using TFilterRecordEvent = std::function<void(TDataSet* dataSet, bool& accept)>;

// Raises EDatabaseError; a named component prefixes the message with its name and ": ".
[[noreturn]] void DatabaseError(const std::string& message, TComponent* component = nullptr);
// The message is a pattern of %s placeholders, one per argument, in order.
[[noreturn]] void DatabaseErrorFmt(std::string_view pattern, std::initializer_list<TFormatArg> args,
                                   TComponent* component = nullptr);

class TDataSet : public TComponent {
    TL_CLASS(TDataSet, TComponent)
    explicit TDataSet(TComponent* owner);
    ~TDataSet() override;

    // Opening and closing.
    void Open() { SetActive(true); }
    void Close() { SetActive(false); }
    bool GetActive() const { return state_ != dsInactive && state_ != dsOpening; }
    void SetActive(bool value);
    TDataSetState GetState() const { return state_; }
    void CheckActive() const;
    void CheckInactive() const;

    // Navigation.
    void First();
    void Last();
    void Next() { MoveBy(1); }
    void Prior() { MoveBy(-1); }
    int MoveBy(int distance);
    bool GetBof() const { return bof_; }
    bool GetEof() const { return eof_; }
    bool IsEmpty() const { return activeRecord_ >= recordCount_; }
    virtual int GetRecordCount() { return -1; }
    virtual int GetRecNo() { return -1; }
    virtual void SetRecNo(int value) {}
    virtual bool IsSequenced() const { return true; }
    void Refresh();

    // Editing.
    void Append();
    void Insert();
    void Edit();
    void Post();
    void Cancel();
    void Delete();
    void AppendRecord(const std::vector<Variant>& values);
    void InsertRecord(const std::vector<Variant>& values);
    void UpdateRecord();
    void CheckBrowseMode();
    bool GetModified() const { return modified_; }
    virtual bool GetCanModify() const { return true; }
    virtual TUpdateStatus UpdateStatus() { return usUnmodified; }
    void ClearFields();

    // Fields.
    TFields* GetFields() const { return fields_.get(); }
    int GetFieldCount() const { return fields_->GetCount(); }
    TFieldDefs* GetFieldDefs() const { return fieldDefs_.get(); }
    void SetFieldDefs(TFieldDefs* value);
    // Definitions with the members of ADT definitions following their parent.
    std::vector<TFieldDef*> GetFieldDefList() const;
    TField* FindField(const std::string& fieldName) const { return fields_->FindField(fieldName); }
    TField* FieldByName(const std::string& fieldName) const;
    TField* FieldByNumber(int fieldNo) const { return fields_->FieldByNumber(fieldNo); }
    // Fields named in a list separated by ';' (raising for a name without field).
    void GetFieldList(std::vector<TField*>& list, const std::string& fieldNames) const;
    void GetFieldNames(TStrings* list) const;
    // One field's value, or an array of the values of several fields separated by ';'.
    Variant GetFieldValues(const std::string& fieldNames) const;
    void SetFieldValues(const std::string& fieldNames, const Variant& value);
    bool GetDefaultFields() const { return defaultFields_; }
    int GetCalcFieldsSize() const { return calcFieldsSize_; }
    // Blob data fields; BindFields numbers them from 0 in their Offset.
    int GetBlobFieldCount() const { return blobFieldCount_; }
    bool GetAutoCalcFields() const { return autoCalcFields_; }
    void SetAutoCalcFields(bool value) { autoCalcFields_ = value; }
    bool GetObjectView() const { return objectView_; }
    void SetObjectView(bool value) { objectView_ = value; }

    // Bookmarks.
    TBookmarkStr GetBookmarkStr() const;
    void SetBookmarkStr(const TBookmarkStr& value);
    TBookmark GetBookmark() const;
    void GotoBookmark(TBookmark bookmark);
    virtual void FreeBookmark(TBookmark bookmark);
    virtual bool BookmarkValid(TBookmark bookmark) { return false; }
    virtual int CompareBookmarks(TBookmark first, TBookmark second) { return 0; }
    bool BookmarkAvailable() const;
    int GetBookmarkSize() const { return bookmarkSize_; }

    // Searching. The base Locate finds nothing (descendants search); the base Lookup walks the
    // records with the controls disabled and returns to the current one.
    virtual bool Locate(const std::string& keyFields, const Variant& keyValues, TLocateOptions options);
    virtual Variant Lookup(const std::string& keyFields, const Variant& keyValues,
                           const std::string& resultFields);
    bool FindFirst() { return FindRecord(true, true); }
    bool FindLast() { return FindRecord(true, false); }
    bool FindNext() { return FindRecord(false, true); }
    bool FindPrior() { return FindRecord(false, false); }
    bool GetFound() const { return found_; }

    // Filtering.
    bool GetFiltered() const { return filtered_; }
    virtual void SetFiltered(bool value);
    const TFilterRecordEvent& GetOnFilterRecord() const { return onFilterRecord_; }
    virtual void SetOnFilterRecord(const TFilterRecordEvent& value);

    // Blobs.
    virtual TStream* CreateBlobStream(TField* field, TBlobStreamMode mode);
    // Drops what was written into a blob of the record being edited.
    virtual void CloseBlob(TField* field) {}

    // Data-aware controls.
    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return disableCount_ != 0; }
    bool IsLinkedTo(TDataSource* dataSource) const;
    // The master's data source of a detail dataset.
    virtual TDataSource* GetDataSource() const { return nullptr; }
    virtual void GetDetailLinkFields(std::vector<TField*>& masterFields, std::vector<TField*>& detailFields) {
    }
    int GetBlockReadSize() const { return blockReadSize_; }
    virtual void SetBlockReadSize(int value);

    // The buffer ring, for data links and descendants.
    int GetBufferCount() const { return bufferCount_; }
    int GetActiveRecord() const { return activeRecord_; }
    TRecordBuffer ActiveBuffer() const { return buffers_.empty() ? nullptr : buffers_[activeRecord_]; }
    TRecordBuffer GetCalcBuffer() const { return calcBuffer_; }
    // The record's current value of a field (nullptr buffer: only asks whether it has one).
    virtual bool GetFieldData(TField* field, void* buffer) { return false; }
    virtual void SetFieldData(TField* field, const void* buffer) {}
    virtual bool GetCurrentRecord(TRecordBuffer buffer) { return false; }
    // Raises "Dataset not in edit or insert mode" unless editing.
    void CheckEditing() const;
    // Sends an event to the data sources (and runs the dataset's own handling of it).
    void DataEvent(TDataEvent event, std::intptr_t info);
    // Taken anew (NextChangeStamp) at every event that may change the records, their values or the
    // fields; a move of the cursor keeps it. A cache of the rows is good while the stamp holds.
    std::uint64_t GetChangeStamp() const { return changeStamp_; }

    TDataSetNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose;
    TDataSetNotifyEvent BeforeInsert, AfterInsert, BeforeEdit, AfterEdit;
    TDataSetNotifyEvent BeforePost, AfterPost, BeforeCancel, AfterCancel;
    TDataSetNotifyEvent BeforeDelete, AfterDelete, BeforeScroll, AfterScroll;
    TDataSetNotifyEvent BeforeRefresh, AfterRefresh;
    TDataSetNotifyEvent OnNewRecord, OnCalcFields;
    TDataSetErrorEvent OnPostError, OnEditError, OnDeleteError;

protected:
    // Buffers.
    virtual TRecordBuffer AllocRecordBuffer() { return nullptr; }
    virtual void FreeRecordBuffer(TRecordBuffer& buffer) { buffer = nullptr; }
    virtual int GetRecordSize() const { return 0; }
    virtual void InternalInitRecord(TRecordBuffer buffer) {}
    virtual void InitRecord(TRecordBuffer buffer);
    virtual void ClearCalcFields(TRecordBuffer buffer) {}
    virtual TGetResult GetRecord(TRecordBuffer buffer, TGetMode mode, bool doCheck) { return grError; }
    virtual void GetBookmarkData(TRecordBuffer buffer, void* data) const {}
    virtual void SetBookmarkData(TRecordBuffer buffer, const void* data) {}
    virtual TBookmarkFlag GetBookmarkFlag(TRecordBuffer buffer) const { return bfCurrent; }
    virtual void SetBookmarkFlag(TRecordBuffer buffer, TBookmarkFlag value) {}
    void SetBufListSize(int value);
    void SetBookmarkSize(int value) { bookmarkSize_ = value; }
    TRecordBuffer GetBuffer(int index) const { return buffers_[index]; }
    // Tells the data sources that the cursor moved (deDataSetChange), keeping the change stamp.
    void CursorMoved();
    // Set while only the cursor moves: the deDataSetChange sent then keeps the change stamp.
    bool movingCursor_ = false;
    TRecordBuffer TempBuffer() const { return buffers_.empty() ? nullptr : buffers_[recordCount_]; }
    int GetBufferRecordCount() const { return recordCount_; }
    int GetCurrentRecordIndex() const { return currentRecord_; }

    // Opening.
    virtual void OpenCursor(bool infoQuery);
    virtual void CloseCursor();
    virtual void InternalOpen() {}
    virtual void InternalClose() {}
    virtual bool IsCursorOpen() const { return false; }
    virtual void InternalInitFieldDefs() {}
    virtual void InternalHandleException();
    void CreateFields();
    void BindFields(bool binding);
    void DestroyFields();
    // Builds the field definitions from the fields (persistent fields of a dataset without a source).
    void InitFieldDefsFromFields();

    // Navigation and editing.
    virtual void InternalFirst() {}
    virtual void InternalLast() {}
    virtual void InternalGotoBookmark(TBookmark bookmark) {}
    virtual void InternalSetToRecord(TRecordBuffer buffer) {}
    virtual void InternalAddRecord(TRecordBuffer buffer, bool append) {}
    virtual void InternalDelete() {}
    virtual void InternalPost() {}
    virtual void InternalEdit() {}
    virtual void InternalInsert() {}
    virtual void InternalCancel() {}
    virtual void InternalRefresh() {}
    virtual bool FindRecord(bool restart, bool goForward) { return false; }
    virtual bool GetIsIndexField(TField* field) { return false; }

    void Resync(TResyncMode mode);
    void UpdateCursorPos();
    void CursorPosChanged() { currentRecord_ = -1; }
    void ClearBuffers();
    void SetState(TDataSetState value);
    // Changes the state without notifying (filter and calculation states while a record is read).
    TDataSetState SetTempState(TDataSetState value);
    void RestoreState(TDataSetState value) { state_ = value; }
    // A temporary state for a scope: the previous state comes back on every path out.
    class TTempState {
    public:
        TTempState(TDataSet* dataSet, TDataSetState state)
            : dataSet_(dataSet), saved_(dataSet->SetTempState(state)) {}
        ~TTempState() { dataSet_->RestoreState(saved_); }
        TTempState(const TTempState&) = delete;
        TTempState& operator=(const TTempState&) = delete;

    private:
        TDataSet* dataSet_;
        TDataSetState saved_;
    };
    void SetModified(bool value) { modified_ = value; }
    void SetFound(bool value) { found_ = value; }
    void GetCalcFields(TRecordBuffer buffer);
    virtual void CalculateFields(TRecordBuffer buffer);
    void CheckRequiredFields();
    // Lets each field drop what it holds for the record being edited (blob streams written).
    void FreeFieldBuffers();
    void CheckCanModify() const;
    bool IsUniDirectional() const { return false; }

    // Event operations; each fires its handler when one is assigned.
    virtual void DoBeforeOpen() { Fire(BeforeOpen); }
    virtual void DoAfterOpen() { Fire(AfterOpen); }
    virtual void DoBeforeClose() { Fire(BeforeClose); }
    virtual void DoAfterClose() { Fire(AfterClose); }
    virtual void DoBeforeInsert() { Fire(BeforeInsert); }
    virtual void DoAfterInsert() { Fire(AfterInsert); }
    virtual void DoBeforeEdit() { Fire(BeforeEdit); }
    virtual void DoAfterEdit() { Fire(AfterEdit); }
    virtual void DoBeforePost() { Fire(BeforePost); }
    virtual void DoAfterPost() { Fire(AfterPost); }
    virtual void DoBeforeCancel() { Fire(BeforeCancel); }
    virtual void DoAfterCancel() { Fire(AfterCancel); }
    virtual void DoBeforeDelete() { Fire(BeforeDelete); }
    virtual void DoAfterDelete() { Fire(AfterDelete); }
    virtual void DoBeforeScroll() { Fire(BeforeScroll); }
    virtual void DoAfterScroll() { Fire(AfterScroll); }
    virtual void DoBeforeRefresh() { Fire(BeforeRefresh); }
    virtual void DoAfterRefresh() { Fire(AfterRefresh); }
    virtual void DoOnNewRecord() { Fire(OnNewRecord); }
    virtual void DoOnCalcFields() { Fire(OnCalcFields); }

    // Closes the dataset while every override is still in place.
    void BeforeDestruction() override;
    // Opens the dataset when a stored layout set Active while it was loading.
    void Loaded() override;

private:
    friend class TField;
    friend class TFields;
    friend class TFieldDefs;
    friend class TDataSource;
    friend class TDataLink;

    void Fire(const TDataSetNotifyEvent& handler) {
        if (handler) handler(this);
    }
    void DoInternalOpen();
    void OpenCursorComplete();
    void SetBufferCount(int value);
    void UpdateBufferCount();
    bool GetNextRecord();
    bool GetPriorRecord();
    int GetNextRecords();
    int GetPriorRecords();
    void MoveBuffer(int currentIndex, int newIndex);
    void ActivateBuffers();
    void SetCurrentRecord(int index);
    void BeginInsertAppend();
    void EndInsertAppend();
    void CheckOperation(const std::function<void()>& operation, const TDataSetErrorEvent& errorEvent);
    void InsertOrAppendRecord(const std::vector<Variant>& values, bool append);
    void AddDataSource(TDataSource* dataSource);
    void RemoveDataSource(TDataSource* dataSource);
    void UpdateCalcFieldsAfterChange();
    void FieldListChanged();
    // Lookup fields keyed by data fields are computed when first read and kept in the record: a slot
    // of the calculated part (lookupState_) holds which are kept, a bit per field, and the generation
    // of the lookup lists they were computed with. A copy of the record carries it along.
    void BindLookups();
    bool GetLookupData(TField* field, void* buffer);
    bool ComputeLookup(TField* field, std::uint64_t kept, void* buffer);
    // Computes the lookups keyed by a field about to be written where no recalculation follows.
    void KeepLookups(std::uint32_t lookups);

    std::unique_ptr<TFields> fields_;
    std::unique_ptr<TFieldDefs> fieldDefs_;
    std::vector<TDataSource*> dataSources_;
    std::vector<TRecordBuffer> buffers_;
    int bufferCount_ = 0;
    int recordCount_ = 0;
    int activeRecord_ = 0;
    int currentRecord_ = -1;
    int bookmarkSize_ = 0;
    int calcFieldsSize_ = 0;
    int blobFieldCount_ = 0;
    int blockReadSize_ = 0;
    int disableCount_ = 0;
    TDataSetState disableState_ = dsInactive;
    TDataEvent enableEvent_ = deDataSetChange;
    TDataSetState state_ = dsInactive;
    TRecordBuffer calcBuffer_ = nullptr;
    bool bof_ = true;
    bool eof_ = true;
    bool modified_ = false;
    bool found_ = false;
    bool filtered_ = false;
    bool autoCalcFields_ = true;
    bool objectView_ = false;
    bool defaultFields_ = false;
    bool internalOpenComplete_ = false;
    bool streamedActive_ = false;
    bool hasCalcFields_ = false;
    TFilterRecordEvent onFilterRecord_;
    std::uint64_t changeStamp_ = NextChangeStamp();
    std::unique_ptr<TLargeintField, TObjectFree> lookupState_;
    std::uint32_t lookupGeneration_ = 0;
    // A record for lookups read in states whose record the calculation cannot write (old values).
    TRecordBuffer lookupScratch_ = nullptr;
};
