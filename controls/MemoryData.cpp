// The in-memory dataset: rows are TMemoryRecord objects in one list; the framework's buffers are
// filled from them and written back on post. Record identifiers only grow while records exist,
// so a bookmark never names two records.
#include "controls/MemoryData.h"

#include "controls/DBUtils.h"
#include "platform/classes/Properties.h"
#include "platform/db/DBConsts.h"
#include "platform/rtl/Strings.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

// Lowest 32-bit value, -2147483648, used as "no record". Issuing starts one above it, so the first
// record gets -2147483647 and no stored record carries NoIdent until the counter has run through
// the whole 32-bit range.
constexpr std::int32_t NoIdent = std::numeric_limits<std::int32_t>::min();
// How many records ahead the sort asks for a record's data.
constexpr int PrefetchDistance = 32;

// Blob values are kept as strings beside the record bytes: in blobTexts_ for a stored record, in
// the string slots for a buffer. This list and the one in IsStoredType share no type, so a blob
// field gets no offset in the record bytes.
bool IsBlobType(TFieldType type) {
    switch (type) {
    case ftBlob:
    case ftMemo:
    case ftGraphic:
    case ftFmtMemo:
    case ftParadoxOle:
    case ftDBaseOle:
    case ftTypedBinary:
    case ftOraBlob:
    case ftOraClob:
        return true;
    default:
        return false;
    }
}

// A type listed here gets room in the record bytes. For any other type ComputeOffsets leaves the
// offset at -1, and the read, write and sort code takes that as "no bytes to touch".
bool IsStoredType(TFieldType type) {
    switch (type) {
    case ftString:
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftBoolean:
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftDate:
    case ftTime:
    case ftDateTime:
    case ftBytes:
    case ftVarBytes:
    case ftAutoInc:
    case ftFixedChar:
    case ftWideString:
    case ftLargeint:
    case ftADT:
    case ftVariant:
    case ftGuid:
        return true;
    default:
        return false;
    }
}

// Length of the value alone; ComputeOffsets adds one byte for the null flag. An ftString of size
// 10 takes 11 bytes here with its terminator, and 12 in the record.
int FieldDataLength(TFieldType type, int size) {
    switch (type) {
    case ftString:
    case ftFixedChar:
        return size + 1;
    case ftBytes:
        return size;
    case ftVarBytes:
        return size + 2;
    case ftWideString:
        return 2 * size + 2;
    case ftVariant:
        return 16;
    case ftGuid:
        return 39;
    default:
        return FixedDataSize(type);
    }
}

bool IsTextType(TFieldType type) {
    return type == ftString || type == ftFixedChar || type == ftWideString || type == ftGuid;
}

// Values are packed straight after their flag bytes, so a number may start at an odd address, such
// as offset 1 for the first field. Copying the bytes out avoids a misaligned read.
template <typename T> T ReadAt(const char* data) {
    T value;
    std::memcpy(&value, data, sizeof value);
    return value;
}

// Compares instead of subtracting, because the difference of two large integers of opposite sign
// would overflow.
template <typename T> int Order(T left, T right) {
    return left < right ? -1 : (right < left ? 1 : 0);
}

int Sign(int value) {
    return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

// Both pointers must address the value itself, past the flag byte, and both values must be
// non-null; CompareRecords settles nulls first. Types without a case, such as ftBytes or ftBCD,
// compare as equal, so the next key or the identifier decides their order.
int CompareFieldValues(const char* first, const char* second, TFieldType type, bool caseInsensitive) {
    switch (type) {
    case ftString:
    case ftFixedChar:
    case ftWideString:
        return Sign(caseInsensitive ? AnsiCompareText(first, second) : AnsiCompareStr(first, second));
    case ftGuid:
        return Sign(AnsiCompareText(first, second));
    case ftSmallint:
        return Order(ReadAt<std::int16_t>(first), ReadAt<std::int16_t>(second));
    case ftInteger:
    case ftDate:
    case ftTime:
    case ftAutoInc:
        return Order(ReadAt<std::int32_t>(first), ReadAt<std::int32_t>(second));
    case ftLargeint:
        return Order(ReadAt<std::int64_t>(first), ReadAt<std::int64_t>(second));
    case ftWord:
        return Order(ReadAt<std::uint16_t>(first), ReadAt<std::uint16_t>(second));
    case ftBoolean:
        return Order(ReadAt<std::uint16_t>(first) != 0, ReadAt<std::uint16_t>(second) != 0);
    case ftFloat:
    case ftCurrency:
    case ftDateTime:
        return Order(ReadAt<double>(first), ReadAt<double>(second));
    default:
        return 0;
    }
}

const TPublished<TqmMemoryData> memoryDataProperties{
    {"Capacity", &TqmMemoryData::GetCapacity, &TqmMemoryData::SetCapacity},
};

} // namespace

// ---- TMemoryRecord -------------------------------------------------------------------------

namespace {

// A record block: the record data, a header holding the block's address, then the object. The
// data sits at a fixed distance before the object, so sorting reaches it without reading the object.
constexpr std::size_t RecordHeader = 16;

// Rounds up to a multiple of RecordHeader: 34 becomes 48, 48 stays 48 and 0 stays 0.
// ComputeOffsets uses the same rounding for recordDataDistance_, so the two must change together.
std::size_t AlignedSize(std::size_t size) {
    return (size + RecordHeader - 1) / RecordHeader * RecordHeader;
}

} // namespace

// With recordBytes_ at 34, the data takes 48 bytes, the header 16, and the object starts at byte
// 64 of the block. The data is zeroed, which makes each field of a new record null, as a zero flag
// byte means null. A null dataset gives a block without data bytes.
void* TMemoryRecord::operator new(std::size_t size, TqmMemoryData* dataSet) {
    const std::size_t dataBytes = AlignedSize(dataSet ? static_cast<std::size_t>(dataSet->recordBytes_) : 0);
    auto* block = static_cast<char*>(::operator new(dataBytes + RecordHeader + size));
    std::memset(block, 0, dataBytes);
    std::memcpy(block + dataBytes, &block, sizeof block);
    return block + dataBytes + RecordHeader;
}

// The language calls this form when a constructor throws after the matching operator new, for
// example because the dataset is closed. Without it that block would leak.
void TMemoryRecord::operator delete(void* object, TqmMemoryData*) {
    operator delete(object);
}

// The object lies inside the block, so its own address cannot be given back to the heap. The
// header holds the address that was allocated, which also means the data size need not be known
// here.
void TMemoryRecord::operator delete(void* object) {
    if (!object) return;
    char* block = nullptr;
    std::memcpy(&block, static_cast<char*>(object) - RecordHeader, sizeof block);
    ::operator delete(block);
}

TMemoryRecord::TMemoryRecord(TqmMemoryData* dataSet) : TMemoryRecord(dataSet, true) {}

TMemoryRecord::TMemoryRecord(TqmMemoryData* dataSet, bool addToList) : dataSet_(dataSet) {
    // The start of the block is also the start of the record data. This read relies on the object
    // having come from the class's own operator new; a record on the stack or inside another
    // object has no header before it.
    std::memcpy(&bytes_, reinterpret_cast<char*>(this) - RecordHeader, sizeof bytes_);
    if (!dataSet_) return;
    // Storage is sized from the open layout, and closing frees every record.
    if (!dataSet_->active_) DatabaseError(SDataSetClosed, dataSet_);
    // Taking the number before the list insertion means that a failed insertion leaves a gap in
    // the numbering, not a number used twice.
    ident_ = dataSet_->lastIssuedId_ + 1;
    dataSet_->lastIssuedId_ = ident_;
    // One string per blob column, in the same order as the buffers' slots. LoadBuffer and
    // SetMemoryRecordData copy index by index and count on this size.
    blobTexts_.resize(static_cast<std::size_t>(dataSet_->blobCount_));
    if (addToList) {
        dataSet_->records_.push_back(this);
        inList_ = true;
    }
}

// A record takes itself out of the list, so freeing one directly leaves no dangling pointer in
// records_. The loop in FreeRecords depends on this to end.
TMemoryRecord::~TMemoryRecord() {
    if (!dataSet_ || !inList_) return;
    auto& records = dataSet_->records_;
    // Records mostly leave from the end (FreeRecords), so search from there.
    auto found = std::find(records.rbegin(), records.rend(), this);
    // A reverse iterator's base lies one element behind the element it names, so it is advanced by
    // one first to make erase hit this record and not its neighbour.
    if (found != records.rend()) records.erase(std::next(found).base());
}

// Searches from the front, so the cost grows with the position; -1 means the record is not in a
// list.
int TMemoryRecord::GetPosition() const {
    if (!dataSet_ || !inList_) return -1;
    const auto& records = dataSet_->records_;
    auto found = std::find(records.begin(), records.end(), this);
    return found == records.end() ? -1 : static_cast<int>(found - records.begin());
}

void TMemoryRecord::MoveTo(int newIndex) {
    const int current = GetPosition();
    if (current < 0 || current == newIndex) return;
    auto& records = dataSet_->records_;
    // Clamped to the last index the list has now, which is also the end of the list once this
    // record is taken out. With three records, moving record 0 to 9 gives 2: after the erase two
    // remain, and inserting at 2 puts it last.
    newIndex = std::clamp(newIndex, 0, static_cast<int>(records.size()) - 1);
    records.erase(records.begin() + current);
    records.insert(records.begin() + newIndex, this);
}

// ---- TqmMemoryData: records ----------------------------------------------------------------

TqmMemoryData::TqmMemoryData(TComponent* owner) : TDataSet(owner), lastIssuedId_(NoIdent) {}

TqmMemoryData::~TqmMemoryData() {
    // Closing needs this class's overrides, so it happens here rather than in the framework.
    if (GetActive()) {
        SetState(dsInactive);
        CloseCursor();
    }
    // An inactive dataset can skip the branch above, so the records are freed here as well; after
    // CloseCursor has emptied the list this finds nothing to do.
    FreeRecords();
}

int TqmMemoryData::GetCapacity() const {
    return static_cast<int>(records_.capacity());
}

// Reserves room only when the value exceeds the current record count; smaller values, zero and
// negatives are ignored and drop no record.
void TqmMemoryData::SetCapacity(int value) {
    if (value > static_cast<int>(records_.size())) records_.reserve(static_cast<std::size_t>(value));
}

TMemoryRecord* TqmMemoryData::AppendStored() {
    return new (this) TMemoryRecord(this);
}

// The new record is first appended, then moved, so it gets the next identifier whatever its
// position. Identifier order therefore reflects creation, not place in the list.
TMemoryRecord* TqmMemoryData::InsertStored(int index) {
    TMemoryRecord* record = AppendStored();
    record->MoveTo(index);
    return record;
}

TMemoryRecord* TqmMemoryData::StoredAt(int index) const {
    if (index < 0 || index >= StoredCount())
        throw EListError("List index out of bounds (" + std::to_string(index) + ")");
    return records_[static_cast<std::size_t>(index)];
}

int TqmMemoryData::IndexOfID(std::int32_t id) const {
    // The records asked for are mostly those in the buffers, around the cursor: search outward.
    const int count = StoredCount();
    // The cursor may be -1, or past the end after records have gone, so it is clamped first. An
    // empty list gives start 0, and the first pass of the loop returns -1.
    const int start = std::clamp(currentIndex_, 0, std::max(count - 1, 0));
    for (int distance = 0;; ++distance) {
        const int after = start + distance;
        // The extra -1 keeps the two sides from testing the same record. From start 5 the order is
        // 5, 4, 6, 3, 7, 2 and so on, until both sides have left the list.
        const int before = start - distance - 1;
        if (after >= count && before < 0) return -1;
        if (after < count && records_[static_cast<std::size_t>(after)]->ident_ == id) return after;
        if (before >= 0 && records_[static_cast<std::size_t>(before)]->ident_ == id) return before;
    }
}

TMemoryRecord* TqmMemoryData::StoredByID(std::int32_t id) const {
    const int index = IndexOfID(id);
    return index < 0 ? nullptr : records_[static_cast<std::size_t>(index)];
}

// Freeing from the back means no remaining pointers are shifted. Numbering restarts afterwards, so
// bookmarks taken before this call can match new records and should not be kept across it.
void TqmMemoryData::FreeRecords() {
    while (!records_.empty())
        records_.back()->Free();
    lastIssuedId_ = NoIdent;
    currentIndex_ = -1;
}

void TqmMemoryData::ClearRecords() {
    if (!GetActive()) {
        FreeRecords();
        return;
    }
    // A pending edit has to be settled before its record disappears. The buffers are cleared after
    // the records are freed, and the change event goes out last so that listeners see the empty
    // dataset.
    CheckBrowseMode();
    FreeRecords();
    ClearBuffers();
    DataEvent(deDataSetChange, 0);
}

// ---- Opening and closing -------------------------------------------------------------------

void TqmMemoryData::OpenCursor(bool infoQuery) {
    if (!infoQuery) {
        if (GetFieldCount() > 0) GetFieldDefs()->Clear();
        PrepareFieldDefs();
    }
    // Set before the base call because the record constructor refuses to work while active_ is
    // false. If opening fails, it is put back so the dataset does not pass for open.
    active_ = true;
    try {
        TDataSet::OpenCursor(infoQuery);
    } catch (...) {
        active_ = false;
        throw;
    }
}

// Definitions are derived from the fields only when there are none yet. A data field whose type is
// neither stored nor a blob stops the opening here, before any layout is computed.
void TqmMemoryData::PrepareFieldDefs() {
    if (GetFieldDefs()->GetCount() == 0) {
        for (int i = 0; i < GetFieldCount(); ++i) {
            TField* field = GetFields()->GetFields(i);
            if (field->GetFieldKind() == fkData && !IsStoredType(field->GetDataType()) &&
                !IsBlobType(field->GetDataType()))
                DatabaseErrorFmt(SUnknownFieldType, {field->GetDisplayName()}, this);
        }
        // The field list may have changed since the last sort, so pointers and offsets kept from
        // it are dropped.
        indexFields_.clear();
        sortKeys_.clear();
        hasIndexFields_ = false;
        InitFieldDefsFromFields();
    }
    ComputeOffsets();
}

// Lays the fields out one after the other, each as a flag byte and its value. Two strings of sizes
// 10 and 20 get offsets 0 and 12, and recordBytes_ becomes 12 + 22 = 34. Records already allocated
// would not fit a new layout, so this must run while the list is empty.
void TqmMemoryData::ComputeOffsets() {
    const std::vector<TFieldDef*> defs = GetFieldDefList();
    offsets_.assign(defs.size(), -1);
    offsetTypes_.assign(defs.size(), ftUnknown);
    fieldNoIndex_.clear();
    int offset = 0;
    for (std::size_t i = 0; i < defs.size(); ++i) {
        const TFieldType type = defs[i]->GetDataType();
        // Only top-level definitions enter the map from field number to definition index, so
        // DataOffset finds nothing through a nested definition's number. Gaps in the numbering
        // hold -1.
        if (!defs[i]->GetParentDef()) {
            const int fieldNo = defs[i]->GetFieldNo();
            if (fieldNo >= static_cast<int>(fieldNoIndex_.size())) fieldNoIndex_.resize(fieldNo + 1, -1);
            if (fieldNo >= 0) fieldNoIndex_[static_cast<std::size_t>(fieldNo)] = static_cast<int>(i);
        }
        if (!IsStoredType(type)) continue;
        offsets_[i] = offset;
        offsetTypes_[i] = type;
        offset += 1 + FieldDataLength(type, defs[i]->GetSize());
    }
    // The offset table is 16-bit: a record of more bytes cannot be addressed.
    if (offset > 65535) DatabaseError(SRecordTooBig, this);
    recordBytes_ = offset;
    // Distance from a record object back to its data: 16 + 48 = 64 for 34 record bytes. It has to
    // agree with the block laid out by operator new.
    recordDataDistance_ =
        static_cast<std::ptrdiff_t>(RecordHeader + AlignedSize(static_cast<std::size_t>(offset)));
}

// A buffer holds, in this order, the record bytes, the calculated fields, the bookmark with its
// flag, and one string pointer per blob column. Each offset builds on the one before, so the
// fields must be bound and the record layout computed first.
void TqmMemoryData::InternalOpen() {
    SetBookmarkSize(sizeof(std::int32_t));
    if (GetDefaultFields()) CreateFields();
    BindFields(true);
    ComputeOffsets();
    blobCount_ = GetBlobFieldCount();
    // The 8 bytes reserved from here hold the 4-byte identifier and, at +4, the bookmark flag.
    // With 34 record bytes, no calculated fields and 8-byte pointers, the bookmark sits at 34 and
    // the string pointers start at 48.
    bookmarkOffset_ = recordBytes_ + GetCalcFieldsSize();
    // The string references after the bookmark are kept pointer-aligned.
    blobOffset_ =
        (bookmarkOffset_ + 8 + alignof(std::string*) - 1) / alignof(std::string*) * alignof(std::string*);
    bufferBytes_ = blobOffset_ + blobCount_ * static_cast<int>(sizeof(std::string*));
    // -1 stands before the first record, so the first gmNext lands on index 0.
    currentIndex_ = -1;
}

// Records go first, while the layout they were built with still stands. The automatic counter
// returns to 1, and the sort fields are dropped because the fields they point to may just have
// been destroyed.
void TqmMemoryData::InternalClose() {
    FreeRecords();
    nextAutoValue_ = 1;
    BindFields(false);
    if (GetDefaultFields()) DestroyFields();
    indexFields_.clear();
    sortKeys_.clear();
    hasIndexFields_ = false;
    active_ = false;
}

void TqmMemoryData::InternalHandleException() {
    TDataSet::InternalHandleException();
}

// ---- Buffers -------------------------------------------------------------------------------

std::string** TqmMemoryData::BlobSlots(TRecordBuffer buffer) const {
    return reinterpret_cast<std::string**>(buffer + blobOffset_);
}

// The buffer owns one string per blob column, so it has to be released through FreeRecordBuffer.
// That needs the same blobOffset_ and blobCount_ as here; a change of layout while buffers exist
// would make it delete the wrong addresses.
TRecordBuffer TqmMemoryData::AllocRecordBuffer() {
    auto* buffer = new char[static_cast<std::size_t>(bufferBytes_)]();
    std::string** slots = BlobSlots(buffer);
    for (int i = 0; i < blobCount_; ++i)
        slots[i] = new std::string;
    return buffer;
}

void TqmMemoryData::FreeRecordBuffer(TRecordBuffer& buffer) {
    if (!buffer) return;
    std::string** slots = BlobSlots(buffer);
    for (int i = 0; i < blobCount_; ++i)
        delete slots[i];
    delete[] buffer;
    buffer = nullptr;
}

void TqmMemoryData::InternalInitRecord(TRecordBuffer buffer) {
    // Stops at blobOffset_ because the string pointers follow: zeroing them would lose the strings
    // and make the next access go through null. The strings are emptied instead.
    std::memset(buffer, 0, static_cast<std::size_t>(blobOffset_));
    std::string** slots = BlobSlots(buffer);
    for (int i = 0; i < blobCount_; ++i)
        slots[i]->clear();
}

void TqmMemoryData::InitRecord(TRecordBuffer buffer) {
    TDataSet::InitRecord(buffer);
    // Marks the row as one without a stored record. The zeros InternalInitRecord leaves in the
    // bookmark would not do, since 0 lies within the range of identifiers.
    SetBookmarkValue(buffer, NoIdent);
    SetBookmarkFlag(buffer, bfInserted);
}

void TqmMemoryData::ClearCalcFields(TRecordBuffer buffer) {
    // Covers the calculated area only, between the record bytes and the bookmark; their flag bytes
    // become zero, so these fields read as null until they are computed.
    std::memset(buffer + recordBytes_, 0, static_cast<std::size_t>(GetCalcFieldsSize()));
}

// Fills all parts of a buffer from a stored record. The calculated fields come last, because their
// computation may read the data and blobs copied above.
void TqmMemoryData::LoadBuffer(TMemoryRecord* record, TRecordBuffer buffer) {
    std::memcpy(buffer, record->bytes_, static_cast<std::size_t>(recordBytes_));
    SetBookmarkValue(buffer, record->ident_);
    SetBookmarkFlag(buffer, bfCurrent);
    std::string** slots = BlobSlots(buffer);
    for (int i = 0; i < blobCount_; ++i)
        *slots[i] = record->blobTexts_[static_cast<std::size_t>(i)];
    GetCalcFields(buffer);
}

void TqmMemoryData::SetBookmarkValue(TRecordBuffer buffer, std::int32_t value) const {
    std::memcpy(buffer + bookmarkOffset_, &value, sizeof value);
}

std::int32_t TqmMemoryData::GetBookmarkValue(TRecordBuffer buffer) const {
    return ReadAt<std::int32_t>(buffer + bookmarkOffset_);
}

void TqmMemoryData::GetBookmarkData(TRecordBuffer buffer, void* data) const {
    std::memcpy(data, buffer + bookmarkOffset_, sizeof(std::int32_t));
}

// Null data resets the bookmark to "no record". The flag byte next to it is left as it is.
void TqmMemoryData::SetBookmarkData(TRecordBuffer buffer, const void* data) {
    if (data)
        std::memcpy(buffer + bookmarkOffset_, data, sizeof(std::int32_t));
    else
        SetBookmarkValue(buffer, NoIdent);
}

TBookmarkFlag TqmMemoryData::GetBookmarkFlag(TRecordBuffer buffer) const {
    return static_cast<TBookmarkFlag>(buffer[bookmarkOffset_ + 4]);
}

void TqmMemoryData::SetBookmarkFlag(TRecordBuffer buffer, TBookmarkFlag value) {
    buffer[bookmarkOffset_ + 4] = static_cast<char>(value);
}

// ---- Reading records -----------------------------------------------------------------------

bool TqmMemoryData::AcceptsCurrent() {
    if (!GetOnFilterRecord()) return true;
    if (currentIndex_ < 0 || currentIndex_ >= StoredCount()) return false;
    // In dsFilter, GetActiveRecBuf hands out TempBuffer, so the handler reads the candidate record
    // while the visible buffers stay untouched.
    TTempState filtering(this, dsFilter);
    bool accept = true;
    try {
        LoadBuffer(records_[static_cast<std::size_t>(currentIndex_)], TempBuffer());
        GetOnFilterRecord()(this, accept);
    } catch (...) {
        // After a handled error the answer is whatever accept held at that moment: true, unless
        // the handler had already changed it.
        InternalHandleException();
    }
    return accept;
}

// Moves the cursor by mode, passing over records the filter rejects, and fills the buffer only on
// grOK. With three records where the filter rejects index 1, gmNext from 0 tests 1, then 2, and
// returns record 2.
TGetResult TqmMemoryData::GetRecord(TRecordBuffer buffer, TGetMode mode, bool doCheck) {
    const int count = StoredCount();
    auto accepted = [this] { return !GetFiltered() || AcceptsCurrent(); };
    TGetResult result = grOK;
    switch (mode) {
    case gmCurrent:
        if (currentIndex_ < 0 || currentIndex_ >= count || !accepted()) result = grError;
        break;
    case gmNext:
        if (currentIndex_ >= count - 1) {
            result = grEOF;
        } else {
            bool found = false;
            while (!found && ++currentIndex_ < count)
                found = accepted();
            if (!found) {
                // The loop ran past the end; the cursor is set back on the last record so that a
                // following gmPrior starts from inside the list. That record need not pass the
                // filter.
                currentIndex_ = count - 1;
                result = grEOF;
            }
        }
        break;
    case gmPrior:
        if (currentIndex_ <= 0) {
            currentIndex_ = -1;
            result = grBOF;
        } else {
            // The cursor may lie beyond the list; starting from count makes the first decrement
            // land on the last record.
            if (currentIndex_ > count) currentIndex_ = count;
            bool found = false;
            while (!found && --currentIndex_ >= 0)
                found = accepted();
            if (!found) {
                currentIndex_ = -1;
                result = grBOF;
            }
        }
        break;
    }
    if (result == grOK) {
        // Walks read records one after the other, wherever a sort left their data: fetch ahead.
        const int ahead = currentIndex_ + (mode == gmPrior ? -PrefetchDistance : PrefetchDistance);
        if (mode != gmCurrent && ahead >= 0 && ahead < count)
            __builtin_prefetch(RecordData(records_[static_cast<std::size_t>(ahead)]));
        LoadBuffer(records_[static_cast<std::size_t>(currentIndex_)], buffer);
    } else if (result == grError && doCheck)
        DatabaseError(SNoDataFound, this);
    return result;
}

bool TqmMemoryData::GetCurrentRecord(TRecordBuffer buffer) {
    // Only a row loaded from a stored record qualifies; a freshly inserted one carries bfInserted
    // and has nothing stored to copy.
    if (IsEmpty() || GetBookmarkFlag(ActiveBuffer()) != bfCurrent) return false;
    UpdateCursorPos();
    if (currentIndex_ < 0 || currentIndex_ >= StoredCount()) return false;
    std::memcpy(buffer, records_[static_cast<std::size_t>(currentIndex_)]->bytes_,
                static_cast<std::size_t>(recordBytes_));
    return true;
}

// Decides by state which buffer field access works on. This is how filter and calculation handlers
// reach their own record through the ordinary field methods. In a state not listed there is no
// buffer and the result is false.
bool TqmMemoryData::GetActiveRecBuf(TRecordBuffer& buffer) const {
    switch (GetState()) {
    case dsBrowse:
        buffer = IsEmpty() ? nullptr : ActiveBuffer();
        break;
    case dsEdit:
    case dsInsert:
        buffer = ActiveBuffer();
        break;
    case dsCalcFields:
        buffer = GetCalcBuffer();
        break;
    case dsFilter:
        buffer = TempBuffer();
        break;
    default:
        buffer = nullptr;
        break;
    }
    return buffer != nullptr;
}

// Turns a field number into an offset through fieldNoIndex_. Returns -1 for calculated fields
// (number below 1), for unknown numbers and for columns without record bytes, such as blobs;
// callers must test for it.
int TqmMemoryData::DataOffset(const TField* field) const {
    const int fieldNo = field->GetFieldNo();
    if (fieldNo < 1 || fieldNo >= static_cast<int>(fieldNoIndex_.size())) return -1;
    const int index = fieldNoIndex_[static_cast<std::size_t>(fieldNo)];
    return index < 0 ? -1 : offsets_[static_cast<std::size_t>(index)];
}

// Returns false for null. The caller may pass a null buffer to ask only whether there is a value.
// Otherwise the buffer must have room for GetDataSize() bytes, as that many are copied whatever
// the length of a text.
bool TqmMemoryData::GetFieldData(TField* field, void* buffer) {
    TRecordBuffer record = nullptr;
    if (!GetActiveRecBuf(record)) return false;
    // Calculated fields live behind the record bytes and are placed by the field's own offset, but
    // use the same form: flag byte, then value.
    if (field->GetFieldNo() < 1) {
        const TDataSetState state = GetState();
        if (state != dsBrowse && state != dsEdit && state != dsInsert && state != dsCalcFields) return false;
        const char* data = record + recordBytes_ + field->GetOffset();
        if (!data[0]) return false;
        if (buffer) std::memcpy(buffer, data + 1, static_cast<std::size_t>(field->GetDataSize()));
        return true;
    }
    if (field->GetIsBlob()) return IsStoredBlob(field) && !BufferBlob(field, record).empty();
    const int offset = DataOffset(field);
    if (offset < 0) return false;
    const char* data = record + offset;
    if (!data[0]) return false;
    // An empty text reads as null even with its flag set. CompareRecords applies the same test, so
    // sorting and reading agree on what is null.
    if (IsTextType(field->GetDataType()) && data[1] == '\0') return false;
    if (buffer) std::memcpy(buffer, data + 1, static_cast<std::size_t>(field->GetDataSize()));
    return true;
}

void TqmMemoryData::SetFieldData(TField* field, const void* buffer) {
    const TDataSetState state = GetState();
    if (state != dsEdit && state != dsInsert && state != dsSetKey && state != dsCalcFields &&
        state != dsFilter && state != dsNewValue && state != dsInternalCalc)
        DatabaseError(SNotEditing, this);
    TRecordBuffer record = nullptr;
    if (!GetActiveRecBuf(record)) return;
    // A flag byte, then the value, or zeros for null.
    auto store = [buffer, size = static_cast<std::size_t>(field->GetDataSize())](char* data) {
        data[0] = buffer ? 1 : 0;
        if (buffer)
            std::memcpy(data + 1, buffer, size);
        else
            std::memset(data + 1, 0, size);
    };
    if (field->GetFieldNo() < 1) {
        store(record + recordBytes_ + field->GetOffset());
    } else {
        if (state == dsCalcFields || state == dsFilter) DatabaseError(SNotEditing, this);
        if (field->GetReadOnly() && state != dsSetKey && state != dsFilter)
            DatabaseErrorFmt(SFieldReadOnly, {field->GetDisplayName()}, this);
        // Runs before anything is stored, so a validation that raises leaves the old value in the
        // buffer.
        field->Validate(buffer);
        const int offset = DataOffset(field);
        if (field->GetFieldKind() != fkInternalCalc && offset >= 0) store(record + offset);
    }
    // Handlers that compute fields or filter records write values as part of loading a row;
    // reporting those as user changes would raise events during each load.
    if (state != dsCalcFields && state != dsFilter && state != dsNewValue)
        DataEvent(deFieldChange, reinterpret_cast<std::intptr_t>(field));
}

// ---- Writing records -----------------------------------------------------------------------

void TqmMemoryData::SetMemoryRecordData(TRecordBuffer buffer, int index) {
    if (GetState() == dsFilter) DatabaseError(SNotEditing, this);
    TMemoryRecord* record = StoredAt(index);
    std::memcpy(record->bytes_, buffer, static_cast<std::size_t>(recordBytes_));
    std::string** slots = BlobSlots(buffer);
    for (int i = 0; i < blobCount_; ++i)
        record->blobTexts_[static_cast<std::size_t>(i)] = *slots[i];
}

// Overwrites whatever the buffer held in these fields. All automatic columns of a row share one
// number, and the counter moves once per row: with two such columns the first row gets 1 and 1,
// the second 2 and 2. A number taken by a failed insertion is not given back.
void TqmMemoryData::SetAutoIncFields(TRecordBuffer buffer) {
    bool anySet = false;
    for (int i = 0; i < GetFieldCount(); ++i) {
        TField* field = GetFields()->GetFields(i);
        if (field->GetFieldKind() != fkData || field->GetDataType() != ftAutoInc) continue;
        const int offset = DataOffset(field);
        if (offset < 0) continue;
        buffer[offset] = 1;
        std::memcpy(buffer + offset + 1, &nextAutoValue_, sizeof nextAutoValue_);
        anySet = true;
    }
    if (anySet) ++nextAutoValue_;
}

// Creates an empty record and leaves the cursor on it, so callers fill the record at
// currentIndex_. An insertion goes before the current record: with the cursor at 2 the new record
// becomes index 2 and the old one moves to 3.
TMemoryRecord* TqmMemoryData::AddRecord(bool append) {
    if (append || currentIndex_ >= StoredCount()) {
        TMemoryRecord* record = AppendStored();
        currentIndex_ = StoredCount() - 1;
        return record;
    }
    // Before the first record means insertion at the front; this also covers an empty list, where
    // the appended record is already at index 0.
    if (currentIndex_ < 0) currentIndex_ = 0;
    return InsertStored(currentIndex_);
}

void TqmMemoryData::InternalPost() {
    if (GetState() == dsEdit) {
        // An edit overwrites the record in place, so it keeps its identifier and bookmarks to it
        // stay valid.
        SetMemoryRecordData(ActiveBuffer(), currentIndex_);
        return;
    }
    if (GetState() == dsInsert) SetAutoIncFields(ActiveBuffer());
    TMemoryRecord* record = AddRecord(false);
    try {
        SetMemoryRecordData(ActiveBuffer(), currentIndex_);
    } catch (...) {
        // Freeing also removes the record from the list, so no half-filled row is left behind.
        record->Free();
        throw;
    }
}

void TqmMemoryData::InternalAddRecord(TRecordBuffer buffer, bool append) {
    TMemoryRecord* record = AddRecord(append);
    try {
        SetAutoIncFields(buffer);
        SetMemoryRecordData(buffer, currentIndex_);
    } catch (...) {
        record->Free();
        throw;
    }
}

void TqmMemoryData::InternalDelete() {
    StoredAt(currentIndex_)->Free();
    // After a deletion the cursor names the record that followed. If the last one went, it steps
    // back, reaching -1 when the list is empty. With a filter it then walks back to an accepted
    // record, or to -1 if there is none.
    if (currentIndex_ >= StoredCount()) --currentIndex_;
    if (GetFiltered())
        while (currentIndex_ >= 0 && !AcceptsCurrent())
            --currentIndex_;
    // With no records left the numbering can restart, and a bookmark taken earlier may then match
    // a new record.
    if (StoredCount() == 0) lastIssuedId_ = NoIdent;
}

// ---- Bookmarks, positions, filtering -------------------------------------------------------

bool TqmMemoryData::BookmarkValid(TBookmark bookmark) {
    if (!active_ || !bookmark) return false;
    const std::int32_t id = ReadAt<std::int32_t>(bookmark);
    // A deleted record's identifier is in range but names nothing any more.
    return id != NoIdent && id <= lastIssuedId_ && IndexOfID(id) >= 0;
}

int TqmMemoryData::CompareBookmarks(TBookmark first, TBookmark second) {
    if (!first && !second) return 0;
    if (!first) return -1;
    if (!second) return 1;
    // Compares identifiers, so the result follows creation order. After a sort or an insertion in
    // the middle it can differ from the order of the rows.
    return Order(ReadAt<std::int32_t>(first), ReadAt<std::int32_t>(second));
}

void TqmMemoryData::InternalGotoBookmark(TBookmark bookmark) {
    const int index = IndexOfID(ReadAt<std::int32_t>(bookmark));
    // A bookmark of a record deleted since: nothing to go to, the cursor stays.
    if (index < 0) DatabaseError(SRecordNotFound, this);
    const int previous = currentIndex_;
    // The cursor must be on the target before the filter can test it. If the filter rejects the
    // record, the cursor returns to its previous place without an error.
    currentIndex_ = index;
    if (GetFiltered() && !AcceptsCurrent()) currentIndex_ = previous;
}

void TqmMemoryData::InternalSetToRecord(TRecordBuffer buffer) {
    std::int32_t id = GetBookmarkValue(buffer);
    InternalGotoBookmark(reinterpret_cast<TBookmark>(&id));
}

int TqmMemoryData::GetRecNo() {
    CheckActive();
    UpdateCursorPos();
    // A cursor still before the first record reports row 1 when there are rows; an empty dataset
    // reports 0. Positions count stored records, including those the filter hides.
    if (currentIndex_ == -1 && StoredCount() > 0) return 1;
    return currentIndex_ + 1;
}

void TqmMemoryData::SetRecNo(int value) {
    // Out-of-range values are ignored, leaving the cursor where it is.
    if (value < 1 || value > StoredCount()) return;
    currentIndex_ = value - 1;
    Resync({});
}

void TqmMemoryData::SetFiltered(bool value) {
    if (!GetActive()) {
        TDataSet::SetFiltered(value);
        return;
    }
    // A pending edit is settled under the old filter setting first. The move to the first row
    // afterwards is needed because the current record may no longer be accepted.
    CheckBrowseMode();
    if (GetFiltered() == value) return;
    TDataSet::SetFiltered(value);
    First();
}

void TqmMemoryData::SetOnFilterRecord(const TFilterRecordEvent& value) {
    if (!GetActive()) {
        TDataSet::SetOnFilterRecord(value);
        return;
    }
    CheckBrowseMode();
    TDataSet::SetOnFilterRecord(value);
    if (GetFiltered()) First();
}

// ---- Blobs ---------------------------------------------------------------------------------

std::string& TqmMemoryData::BufferBlob(TField* field, TRecordBuffer buffer) const {
    return *BlobSlots(buffer)[field->GetOffset()];
}

// Returns null for any buffer but the active one, so a write through a calculation buffer changes
// nothing. Callers have to test the result.
std::string* TqmMemoryData::WritableBufferBlob(TField* field, TRecordBuffer buffer) {
    if (buffer != ActiveBuffer()) return nullptr;
    if (GetState() == dsFilter) DatabaseError(SNotEditing, this);
    return &BufferBlob(field, buffer);
}

void TqmMemoryData::SetBufferBlob(TField* field, TRecordBuffer buffer, const std::string& value) {
    if (std::string* text = WritableBufferBlob(field, buffer)) *text = value;
}

const std::string& TqmMemoryData::StoredBlob(TField* field) const {
    // The result is a reference, so an empty dataset needs a string that outlives the call.
    static const std::string none;
    const int count = StoredCount();
    if (count == 0) return none;
    // A cursor before the first record reads the first one, and one past the end reads the last.
    const int index = std::clamp(currentIndex_, 0, count - 1);
    return records_[static_cast<std::size_t>(index)]
        ->blobTexts_[static_cast<std::size_t>(field->GetOffset())];
}

bool TqmMemoryData::IsStoredBlob(const TField* field) const {
    return field->GetIsBlob() && field->GetFieldNo() > 0 && field->GetOffset() >= 0 &&
           field->GetOffset() < blobCount_;
}

TStream* TqmMemoryData::CreateBlobStream(TField* field, TBlobStreamMode mode) {
    auto* blobField = dynamic_cast<TBlobField*>(field);
    // Only blob columns of the record have a string to stream (not calculated ones).
    if (!blobField || !IsStoredBlob(field)) DatabaseErrorFmt(SNotABlobField, {field->GetDisplayName()}, this);
    return new TMemBlobStream(blobField, mode);
}

void TqmMemoryData::CloseBlob(TField* field) {
    if (IsEmpty() || !IsStoredBlob(field)) return;
    std::string& text = BufferBlob(field, ActiveBuffer());
    // During an edit the text goes back to what the stored record holds, dropping changes not yet
    // posted. In other states the buffer's text is emptied.
    if (currentIndex_ >= 0 && currentIndex_ < StoredCount() && GetState() == dsEdit)
        text = records_[static_cast<std::size_t>(currentIndex_)]
                   ->blobTexts_[static_cast<std::size_t>(field->GetOffset())];
    else
        text.clear();
}

// ---- Sorting and locating ------------------------------------------------------------------

bool TqmMemoryData::GetIsIndexField(TField* field) {
    return std::find(indexFields_.begin(), indexFields_.end(), field) != indexFields_.end();
}

void TqmMemoryData::BuildSortFields(const std::string& fieldNames) {
    indexFields_.clear();
    // Set before the fields are checked; SortByFields takes it back if one of them is refused.
    hasIndexFields_ = true;
    std::vector<TField*> fields;
    GetFieldList(fields, fieldNames);
    for (TField* field : fields) {
        if (field->GetFieldKind() != fkData || !IsStoredType(field->GetDataType()) ||
            IsBlobType(field->GetDataType()))
            DatabaseErrorFmt(SFieldTypeMismatch,
                             {field->GetDisplayName(), "a data field of a sortable type",
                              std::string(FieldTypeName(field->GetDataType())) +
                                  (field->GetFieldKind() == fkData ? "" : " (not a data field)")},
                             this);
        indexFields_.push_back(field);
    }
    PrepareSortKeys();
}

void TqmMemoryData::SortByFields(const std::string& fieldNames, bool caseInsensitive, bool descending) {
    try {
        BuildSortFields(fieldNames);
        sortIgnoresCase_ = caseInsensitive;
        sortDescending_ = descending;
        SortRecords();
    } catch (...) {
        // A failed sort must not leave a partial field list behind, or GetIsIndexField would
        // report fields the rows are not ordered by.
        indexFields_.clear();
        sortKeys_.clear();
        hasIndexFields_ = false;
        throw;
    }
}

void TqmMemoryData::SortRecords() {
    if (!GetActive() || StoredCount() == 0) return;
    // Buffers are rebuilt below; a pending edit is posted first so nothing typed is lost.
    CheckBrowseMode();
    auto release = [this](TBookmark bookmark) { FreeBookmark(bookmark); };
    // The bookmark is held by identifier, so it still finds the same record after the sort has
    // changed the positions. The deleter releases it on each way out.
    std::unique_ptr<const char, decltype(release)> current(GetBookmark(), release);
    auto restore = [&] {
        // Checked first because InternalGotoBookmark raises an error for a record it cannot find.
        if (current && IndexOfID(ReadAt<std::int32_t>(current.get())) >= 0)
            InternalGotoBookmark(current.get());
        else
            InternalFirst();
    };
    PrepareSortKeys();
    try {
        QuickSort(0, StoredCount() - 1);
        try {
            // The buffers are dropped and allocated anew. If that fails, the dataset has no
            // buffers to work with, so it is closed; the outer handler then finds it inactive and
            // does not try to restore the row.
            SetBufListSize(0);
            SetBufListSize(GetBufferCount() + 1);
        } catch (...) {
            SetState(dsInactive);
            CloseCursor();
            throw;
        }
    } catch (...) {
        if (GetActive()) {
            restore();
            Resync({});
        }
        throw;
    }
    restore();
    Resync({});
}

// Sorts low..high in place by swapping pointers; needs low <= high. Keys 3, 1, 2: the pivot is 1,
// i stops at 0 and j at 1, the swap gives 1, 3, 2. The right part 1..2 then swaps to 1, 2, 3. The
// left part is sorted by recursion, the right one by the outer loop.
void TqmMemoryData::QuickSort(int low, int high) {
    int i = low;
    do {
        i = low;
        int j = high;
        // Held as a pointer, not an index, because the swaps below may move the pivot record.
        // Adding as unsigned keeps the sum of two large indices from overflowing.
        TMemoryRecord* pivot = records_[(static_cast<unsigned>(low) + static_cast<unsigned>(high)) >> 1];
        // The scans read records in list order but their data lies anywhere: fetch ahead.
        auto prefetch = [this, low, high](int index) {
            if (index >= low && index <= high)
                __builtin_prefetch(RecordData(records_[static_cast<std::size_t>(index)]));
        };
        do {
            // The scans carry no bounds check: they stop at the pivot or at records already
            // swapped. CompareRecords must therefore be a consistent order and return 0 for a
            // record against itself.
            while (prefetch(i + PrefetchDistance),
                   CompareRecords(records_[static_cast<std::size_t>(i)], pivot) < 0)
                ++i;
            while (prefetch(j - PrefetchDistance),
                   CompareRecords(records_[static_cast<std::size_t>(j)], pivot) > 0)
                --j;
            if (i <= j) {
                std::swap(records_[static_cast<std::size_t>(i)], records_[static_cast<std::size_t>(j)]);
                ++i;
                --j;
            }
        } while (i <= j);
        if (low < j) QuickSort(low, j);
        low = i;
    } while (i < high);
}

// Looks up offset and type once per key, since a sort compares records many times and DataOffset
// would repeat the same search.
void TqmMemoryData::PrepareSortKeys() {
    sortKeys_.clear();
    for (TField* field : indexFields_) {
        const int offset = DataOffset(field);
        if (offset >= 0)
            sortKeys_.push_back({offset, field->GetDataType(), IsTextType(field->GetDataType())});
    }
}

int TqmMemoryData::CompareRecords(TMemoryRecord* first, TMemoryRecord* second) const {
    const int direction = sortDescending_ ? -1 : 1;
    const char* firstData = RecordData(first);
    const char* secondData = RecordData(second);
    for (const SortKey& key : sortKeys_) {
        const char* a = firstData + key.offset;
        const char* b = secondData + key.offset;
        // A null, or an empty text, sorts below any value; if both are null, the next key decides.
        // Descending order flips this too, so nulls then come last.
        const bool hasA = a[0] != 0 && !(key.text && a[1] == '\0');
        const bool hasB = b[0] != 0 && !(key.text && b[1] == '\0');
        int result = 0;
        if (hasA && hasB)
            result = CompareFieldValues(a + 1, b + 1, key.type, sortIgnoresCase_);
        else if (hasA)
            result = 1;
        else if (hasB)
            result = -1;
        if (result != 0) return result * direction;
    }
    // Equal rows fall back on creation order, so two different records do not tie and the result
    // does not depend on the swaps made. In descending order the later record comes first.
    return Order(first->ident_, second->ident_) * direction;
}

bool TqmMemoryData::Locate(const std::string& keyFields, const Variant& keyValues, TLocateOptions options) {
    // Runs before the search, so it takes place even when nothing is found; the after-scroll
    // notice follows only on a hit.
    DoBeforeScroll();
    const bool found = DataSetLocateSequential(this, keyFields, keyValues, options);
    if (found) {
        CursorMoved();
        DoAfterScroll();
    }
    return found;
}

// ---- TMemBlobStream ------------------------------------------------------------------------

TMemBlobStream::TMemBlobStream(TBlobField* field, TBlobStreamMode mode)
    : field_(field), dataSet_(static_cast<TqmMemoryData*>(field->GetDataSet())), mode_(mode) {
    // Without a record to work on the stream stays closed: it reports length 0, and reads and
    // writes transfer nothing.
    if (!dataSet_->GetActiveRecBuf(buffer_)) return;
    if (!field_->GetModified() && mode_ != bmRead) {
        if (field_->GetReadOnly()) DatabaseErrorFmt(SFieldReadOnly, {field_->GetDisplayName()}, dataSet_);
        if (dataSet_->GetState() != dsEdit && dataSet_->GetState() != dsInsert)
            DatabaseError(SNotEditing, dataSet_);
        onBuffer_ = true;
    } else {
        // A stream on another buffer, such as the one for calculated fields, reads the stored
        // record at the cursor instead, and its writes are refused.
        onBuffer_ = buffer_ == dataSet_->ActiveBuffer();
    }
    // Has to come before Empty, which does nothing on a stream that is not open.
    opened_ = true;
    if (mode_ == bmWrite) Empty();
}

// The change is reported once, when the stream ends, and not for each piece written. The field is
// marked modified first, so handlers of the event already see that state.
TMemBlobStream::~TMemBlobStream() {
    if (opened_ && written_) field_->SetModified(true);
    if (!written_) return;
    try {
        dataSet_->DataEvent(deFieldChange, reinterpret_cast<std::intptr_t>(field_));
    } catch (...) {
        // A destructor cannot pass the error on: it goes to the application's handler, if any.
        if (ApplicationHandleException) ApplicationHandleException(dataSet_);
    }
}

const std::string& TMemBlobStream::StoredBlob() const {
    return dataSet_->StoredBlob(field_);
}

const std::string& TMemBlobStream::Text() const {
    return onBuffer_ ? dataSet_->BufferBlob(field_, buffer_) : StoredBlob();
}

std::int64_t TMemBlobStream::BlobLength() const {
    if (!opened_) return 0;
    return static_cast<std::int64_t>(Text().size());
}

std::int64_t TMemBlobStream::Read(void* destination, std::int64_t count) {
    return opened_ ? StreamBytes::ReadFrom(Text(), position_, destination, count) : 0;
}

std::int64_t TMemBlobStream::Write(const void* source, std::int64_t count) {
    if (!opened_ || !onBuffer_ || mode_ == bmRead || count <= 0) return 0;
    // Written in place: a blob streamed in many pieces is not copied once per piece.
    std::string* text = dataSet_->WritableBufferBlob(field_, buffer_);
    // When the buffer is no longer the active one there is no string to write to; the position
    // still advances and the full count is returned, as for a completed write.
    if (text)
        StreamBytes::WriteTo(*text, position_, source, count);
    else
        position_ += count;
    written_ = true;
    return count;
}

std::int64_t TMemBlobStream::Seek(std::int64_t offset, TSeekOrigin origin) {
    // The length is that of the current text, so seeking from the end takes into account what this
    // stream has already written.
    position_ = StreamBytes::SeekTarget(position_, BlobLength(), offset, origin);
    return position_;
}

void TMemBlobStream::Empty() {
    if (!opened_ || !onBuffer_ || mode_ == bmRead) return;
    dataSet_->SetBufferBlob(field_, buffer_, std::string());
    // Counts as a write, so opening with bmWrite and closing at once still reports the field as
    // changed: its text is now empty.
    written_ = true;
}
