// TqmMemoryData: a dataset whose rows live in memory only, over the dataset framework's
// record-buffer contract; blobs are kept as strings beside the record, sorting is a quicksort
// of the record list, and Locate scans (DataSetLocateSequential).
//
// Record data (RecordBytes): per field definition of a stored type, a flag byte (1 = has a value)
// and FieldDataLength bytes. Record buffer: the record data, the calculated part (flag byte, then
// the value, at each calculated field's offset), the bookmark (the record's 32-bit ID) at
// BookmarkOffset, its flag byte after it, then one string reference per blob field at BlobOffset.
#pragma once

#include "platform/db/DataSet.h"
#include "platform/rtl/Streams.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TqmMemoryData;

// One stored row: its identifier (the bookmark), its record data and its blob strings.
// The record data lives in the same block as the object, just before it, so reading a record's
// data needs nothing from the object; records are therefore made with the dataset as placement
// argument:
//     new (dataSet) TMemoryRecord(dataSet, addToList)   (or dataSet->AppendStored()).
class TMemoryRecord : public TPersistent {
    TL_CLASS(TMemoryRecord, TPersistent)
    // Joins dataSet's record list at the end.
    explicit TMemoryRecord(TqmMemoryData* dataSet);
    // Joins the list only when addToList; storage is sized from the current field definitions.
    // Records exist only while the dataset is open: on a closed one this raises EDatabaseError
    // "Cannot perform this operation on a closed dataset".
    TMemoryRecord(TqmMemoryData* dataSet, bool addToList);
    ~TMemoryRecord() override;
    TMemoryRecord(const TMemoryRecord&) = delete;
    TMemoryRecord& operator=(const TMemoryRecord&) = delete;

    static void* operator new(std::size_t size, TqmMemoryData* dataSet);
    static void operator delete(void* object, TqmMemoryData* dataSet);
    static void operator delete(void* object);
    static void* operator new(std::size_t size) = delete;

    // Moves the record within the dataset's list.
    virtual void MoveTo(int newIndex);
    TqmMemoryData* GetDataSet() const { return dataSet_; }
    std::int32_t GetIdent() const { return ident_; }
    char* GetBytes() const { return bytes_; }
    std::vector<std::string>& GetBlobTexts() { return blobTexts_; }
    // The record's position in the list; -1 without dataset.
    int GetPosition() const;

private:
    friend class TqmMemoryData;
    TqmMemoryData* dataSet_;
    std::int32_t ident_ = 0;
    char* bytes_ = nullptr;
    std::vector<std::string> blobTexts_;
    bool inList_ = false;
};

class TqmMemoryData : public TDataSet {
    TL_CLASS(TqmMemoryData, TDataSet)
    explicit TqmMemoryData(TComponent* owner);
    ~TqmMemoryData() override;

    // The record list's capacity.
    int GetCapacity() const;
    void SetCapacity(int value);

    // Record list. A new record needs the dataset open (see TMemoryRecord).
    TMemoryRecord* AppendStored();
    TMemoryRecord* InsertStored(int index);
    TMemoryRecord* StoredAt(int index) const;
    // Linear search; nullptr when absent.
    TMemoryRecord* StoredByID(std::int32_t id) const;
    int StoredCount() const { return static_cast<int>(records_.size()); }
    void FreeRecords();
    // Empties an open dataset: back to browse mode, every record freed, a data-set-change event.
    void ClearRecords();

    // Sorts the stored records by fields separated by ';'.
    void SortByFields(const std::string& fieldNames, bool caseInsensitive = false, bool descending = false);
    bool GetSortIgnoresCase() const { return sortIgnoresCase_; }
    bool GetSortDescending() const { return sortDescending_; }

    // The blob string of a field in a record buffer, and its writers (active buffer only: for
    // any other buffer WritableBufferBlob gives none and SetBufferBlob does nothing).
    std::string& BufferBlob(TField* field, TRecordBuffer buffer) const;
    std::string* WritableBufferBlob(TField* field, TRecordBuffer buffer);
    void SetBufferBlob(TField* field, TRecordBuffer buffer, const std::string& value);
    // The current record's stored blob string (see TMemBlobStream); empty without records.
    const std::string& StoredBlob(TField* field) const;
    int GetCurrentIndex() const { return currentIndex_; }
    std::int32_t GetLastIssuedID() const { return lastIssuedId_; }
    int GetRecordBytes() const { return recordBytes_; }

    int GetRecordCount() override { return StoredCount(); }
    int GetRecNo() override;
    void SetRecNo(int value) override;
    bool IsSequenced() const override { return !GetFiltered(); }
    bool GetFieldData(TField* field, void* buffer) override;
    void SetFieldData(TField* field, const void* buffer) override;
    bool GetCurrentRecord(TRecordBuffer buffer) override;
    bool BookmarkValid(TBookmark bookmark) override;
    int CompareBookmarks(TBookmark first, TBookmark second) override;
    void SetFiltered(bool value) override;
    void SetOnFilterRecord(const TFilterRecordEvent& value) override;
    bool Locate(const std::string& keyFields, const Variant& keyValues, TLocateOptions options) override;
    TStream* CreateBlobStream(TField* field, TBlobStreamMode mode) override;
    void CloseBlob(TField* field) override;
    // The buffer that field reads and writes use in the present state; false when there is none.
    virtual bool GetActiveRecBuf(TRecordBuffer& buffer) const;

protected:
    virtual void SetMemoryRecordData(TRecordBuffer buffer, int index);
    virtual void SetAutoIncFields(TRecordBuffer buffer);
    virtual int CompareRecords(TMemoryRecord* first, TMemoryRecord* second) const;

    void OpenCursor(bool infoQuery) override;
    void InternalOpen() override;
    void InternalClose() override;
    void InternalInitFieldDefs() override {}
    bool IsCursorOpen() const override { return active_; }
    void InternalHandleException() override;
    TRecordBuffer AllocRecordBuffer() override;
    void FreeRecordBuffer(TRecordBuffer& buffer) override;
    void InternalInitRecord(TRecordBuffer buffer) override;
    void InitRecord(TRecordBuffer buffer) override;
    void ClearCalcFields(TRecordBuffer buffer) override;
    int GetRecordSize() const override { return recordBytes_; }
    TGetResult GetRecord(TRecordBuffer buffer, TGetMode mode, bool doCheck) override;
    void GetBookmarkData(TRecordBuffer buffer, void* data) const override;
    void SetBookmarkData(TRecordBuffer buffer, const void* data) override;
    TBookmarkFlag GetBookmarkFlag(TRecordBuffer buffer) const override;
    void SetBookmarkFlag(TRecordBuffer buffer, TBookmarkFlag value) override;
    void InternalGotoBookmark(TBookmark bookmark) override;
    void InternalSetToRecord(TRecordBuffer buffer) override;
    void InternalFirst() override { currentIndex_ = -1; }
    void InternalLast() override { currentIndex_ = StoredCount(); }
    void InternalAddRecord(TRecordBuffer buffer, bool append) override;
    void InternalDelete() override;
    void InternalPost() override;
    bool GetIsIndexField(TField* field) override;

private:
    friend class TMemoryRecord;
    friend class TMemBlobStream;

    void PrepareFieldDefs();
    void ComputeOffsets();
    void LoadBuffer(TMemoryRecord* record, TRecordBuffer buffer);
    bool AcceptsCurrent();
    TMemoryRecord* AddRecord(bool append);
    void BuildSortFields(const std::string& fieldNames);
    void SortRecords();
    void QuickSort(int low, int high);
    // Where each index field's value lies in the record data, taken once per sort.
    void PrepareSortKeys();
    // The record data of a record made by this dataset, found from the record's address alone.
    const char* RecordData(const TMemoryRecord* record) const {
        return reinterpret_cast<const char*>(record) - recordDataDistance_;
    }
    int DataOffset(const TField* field) const;
    bool IsStoredBlob(const TField* field) const;
    std::string** BlobSlots(TRecordBuffer buffer) const;
    void SetBookmarkValue(TRecordBuffer buffer, std::int32_t value) const;
    std::int32_t GetBookmarkValue(TRecordBuffer buffer) const;
    int IndexOfID(std::int32_t id) const;

    int currentIndex_ = -1;
    int recordBytes_ = 0;
    // From a record's address back to its data (see TMemoryRecord).
    std::ptrdiff_t recordDataDistance_ = 0;
    int bookmarkOffset_ = 0;
    int blobOffset_ = 0;
    int bufferBytes_ = 0;
    // Per entry of the flattened definition list: offset of its flag byte, or -1 when it stores nothing.
    std::vector<int> offsets_;
    // Flattened list index of each top-level field number (from 1).
    std::vector<int> fieldNoIndex_;
    std::vector<TFieldType> offsetTypes_;
    std::int32_t lastIssuedId_;
    std::int32_t nextAutoValue_ = 1;
    bool active_ = false;
    std::vector<TMemoryRecord*> records_;
    std::vector<TField*> indexFields_;
    struct SortKey {
        int offset;
        TFieldType type;
        bool text;
    };
    std::vector<SortKey> sortKeys_;
    bool hasIndexFields_ = false;
    bool sortIgnoresCase_ = false;
    bool sortDescending_ = false;
    int blobCount_ = 0;
};

// The blob stream of a TqmMemoryData field: reads the buffer's or the stored record's string,
// writes the active buffer's string in place (WritableBufferBlob).
class TMemBlobStream : public TStream {
    TL_CLASS(TMemBlobStream, TStream)
    TMemBlobStream(TBlobField* field, TBlobStreamMode mode);
    ~TMemBlobStream() override;

    std::int64_t Read(void* destination, std::int64_t count) override;
    std::int64_t Write(const void* source, std::int64_t count) override;
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
    // Empties the blob (write modes on the buffer only).
    void Empty();
    std::int64_t BlobLength() const;

private:
    const std::string& StoredBlob() const;
    const std::string& Text() const;

    TBlobField* field_;
    TqmMemoryData* dataSet_;
    TRecordBuffer buffer_ = nullptr;
    TBlobStreamMode mode_;
    bool opened_ = false;
    bool written_ = false;
    std::int64_t position_ = 0;
    bool onBuffer_ = false;
};
