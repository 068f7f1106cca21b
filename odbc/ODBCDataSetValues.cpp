// The dataset's record layout and field values: slots of the record buffer for each field, values
// moved between the statement's columns and record buffers, and the blob streams over them.
#include "odbc/ODBCComponents.h"
#include "odbc/ODBCDataSet.h"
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

// The framework's day number of an ODBC record's date; no valid date gives day 0.
std::int32_t RecordDate(const TTimestampRec& value) {
    TDateTime date = 0; // a whole day count, exact through the double
    // DateDelta moves the TDateTime day count to the day numbering that ToField hands to
    // TimeStampToMSecs together with RecordTime's milliseconds.
    return TryEncodeDate(value.Year, value.Month, value.Day, date)
               ? static_cast<std::int32_t>(date) + DateDelta
               : 0;
}

// The milliseconds since midnight of an ODBC record's time, without a detour through a double.
std::int32_t RecordTime(const TTimestampRec& value) {
    // For 13:45:30.250 this is ((13 * 60 + 45) * 60 + 30) * 1000 = 49530000, plus 250000000 /
    // 1000000 = 250 from the fraction, which ODBC gives in nanoseconds. The last millisecond of a
    // day, 86399999, still fits 32 bits.
    return ((value.Hour * 60 + value.Minute) * 60 + value.Second) * 1000 +
           static_cast<std::int32_t>(value.Fraction / 1000000u);
}

// A whole-number cell as the typed readers give it: 0 when nothing is bound.
int CellWhole(const THstmt::TBoundCell& cell) {
    return cell.Buffer ? ValueToInteger(cell.Buffer, cell.CType, cell.Capacity) : 0;
}

// SetFieldData asks this to decide whether a stored value needs a terminating zero.
bool IsTextType(TFieldType type) {
    return type == ftString || type == ftFixedChar || type == ftWideString || type == ftGuid;
}

} // namespace

// ---- layout --------------------------------------------------------------------------------

void TCustomOdDataSet::TRecordDeleter::operator()(char* buffer) const {
    // The streams are freed first because the pool takes back only the raw block, and CalcFields
    // is read before the release because it lives inside that block. Rows must be gone before
    // ComputeLayout runs again: it replaces both the slots walked here and the pools the blocks
    // return to.
    if (!buffer) return;
    for (const TSlot& slot : dataSet->slots_)
        if (slot.Long) Load<TMemoryStream*>(slot.Value(buffer))->Free();
    (dataSet->RecInfo(buffer).CalcFields ? dataSet->rowPool_ : dataSet->bareRowPool_)->Release(buffer);
}

TCustomOdDataSet::TRecInfo& TCustomOdDataSet::RecInfo(TRecordBuffer buffer) const {
    // The object at this offset is constructed by NewRow; the cast is valid only for buffers that
    // came from there.
    return *reinterpret_cast<TRecInfo*>(buffer + recInfoOffset_);
}

char* TCustomOdDataSet::BookmarkBytes(TRecordBuffer buffer) const {
    return buffer + bookmarkOffset_;
}

TMemoryStream* TCustomOdDataSet::SlotStream(const char* slot) const {
    // Slots are packed without padding, so the pointer may lie at an unaligned address. It is read
    // through Load instead of a cast pointer.
    return Load<TMemoryStream*>(slot);
}

TFieldType TCustomOdDataSet::ColumnFieldType(int column) {
    const short sqlType = statement_->ColSqlType(column);
    const short cType = statement_->ColType(column);
    // Only SMALLINT and TINYINT take their sign from the bound C type; other SQL types are passed
    // on as signed. A SMALLINT column bound as anything but SQL_C_SSHORT counts as unsigned.
    bool isSigned = true;
    if (sqlType == SQL_SMALLINT) isSigned = cType == SQL_C_SSHORT;
    if (sqlType == SQL_TINYINT) isSigned = cType == SQL_C_STINYINT;
    return SqlTypeToFieldType(sqlType, isSigned);
}

// Lays out a record buffer as the column slots, TRecInfo, the bookmark and last the calculated
// fields. Each slot is its value bytes followed by one flag byte. An integer column and then a
// string column of size 10 get offsets 0 and 5 and sizes 5 and 12, so slotsSize_ is 17.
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
            // A long column keeps only a pointer to its stream in the record, plus the flag byte;
            // the content lives outside the buffer.
            slot.Size = static_cast<int>(sizeof(TMemoryStream*)) + 1;
        } else {
            switch (slot.Type) {
            case ftString:
                // Two bytes beyond the column size: one for the terminating zero, one for the
                // flag.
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
                // Eight value bytes and the flag. Date and time values are written by ToField as
                // 32-bit numbers and fill just the first four.
                slot.Size = 9;
                break;
            case ftBytes:
                // Binary data has no terminator, so only the flag is added.
                slot.Size = columnSize + 1;
                break;
            case ftBlob:
            case ftMemo:
                // Memo and blob columns that the statement does not treat as blobs are held
                // inline, in 256 value bytes; for a memo one of these is the terminator.
                slot.Size = 257;
                break;
            default:
                // Such a column has a flag but no value bytes. Its slot is still added, because
                // column n is always looked up as slots_[n - 1].
                slot.Size = 1;
                break;
            }
        }
        offset += slot.Size;
        slots_.push_back(slot);
    }
    slotsSize_ = offset;
    // Lets CopyRecord move the slots as one block when no slot holds a stream pointer.
    hasLongSlots_ = std::any_of(slots_.begin(), slots_.end(), [](const TSlot& slot) { return slot.Long; });
    // Rounds up to a multiple of 8 so that TRecInfo, which is accessed in place, is aligned: 17
    // becomes 24, and 24 stays 24.
    recInfoOffset_ = (offset + 7) / 8 * 8;
    bookmarkOffset_ = recInfoOffset_ + static_cast<int>(sizeof(TRecInfo));
    rowBookmarkSize_ = GetBookmarkSize();
    calcFieldsOffset_ = bookmarkOffset_ + rowBookmarkSize_;
    recordSize_ = calcFieldsOffset_ + GetCalcFieldsSize();
    // A full row spans recordSize_. A bare row stops where the calculated fields would begin, so
    // nothing may touch that area in one.
    rowPool_ = std::make_unique<TBlockPool>(static_cast<std::size_t>(recordSize_));
    bareRowPool_ = std::make_unique<TBlockPool>(static_cast<std::size_t>(calcFieldsOffset_));
}

TCustomOdDataSet::TRow TCustomOdDataSet::NewRow(bool bare) {
    TBlockPool& pool = bare ? *bareRowPool_ : *rowPool_;
    // The row owns its block from here on, and its deleter finds the layout through this dataset,
    // which must therefore outlive the row.
    TRow row(pool.Allocate(), TRecordDeleter{this});
    // Zeroed flag bytes make every column of a new row read as NULL.
    std::memset(row.get(), 0, pool.ItemSize());
    // Each long slot gets a stream of its own that stays with the row until the deleter frees it;
    // later code clears or refills the stream but does not replace it.
    for (const TSlot& slot : slots_)
        if (slot.Long) Store(slot.Value(row.get()), new TMemoryStream);
    // Must follow the memset, since the defaults are not all zero: CacheIndex starts at -1.
    new (row.get() + recInfoOffset_) TRecInfo;
    RecInfo(row.get()).CalcFields = !bare;
    return row;
}

TRecordBuffer TCustomOdDataSet::AllocRecordBuffer() {
    // Ownership leaves the smart pointer here, so the buffer has to come back through
    // FreeRecordBuffer, or its streams and block are lost.
    TRecordBuffer buffer = NewRow().release();
    InitRecord(buffer);
    return buffer;
}

void TCustomOdDataSet::FreeRecordBuffer(TRecordBuffer& buffer) {
    // Runs the same deleter that a TRow uses, so raw and owned buffers are released alike; a null
    // buffer is accepted.
    TRecordDeleter{this}(buffer);
    buffer = nullptr;
}

// Makes all columns NULL and leaves TRecInfo, the bookmark and the calculated fields as they were.
// Long slots are cleared through their stream, because zeroing the slot bytes would lose the
// pointer to it.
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
    // Needs a full row: in a bare one this offset is already the end of the block.
    std::memset(buffer + calcFieldsOffset_, 0, static_cast<std::size_t>(GetCalcFieldsSize()));
}

// Copies values and flags, and on request the bookmark with its flag. UpdateStatus, CacheIndex and
// CalcFields stay the target's own, the last because it records which pool the target belongs to.
void TCustomOdDataSet::CopyRecord(TRecordBuffer source, TRecordBuffer target, bool withBookmark) const {
    // More than a shortcut: with long slots, clearing the target's stream would empty the source
    // as well.
    if (source == target) return;
    if (!hasLongSlots_) {
        std::memcpy(target, source, static_cast<std::size_t>(slotsSize_));
    } else {
        for (const TSlot& slot : slots_) {
            if (slot.Long) {
                // The content is copied, not the pointer. Two rows sharing one stream would both
                // free it, and the target's former stream would leak.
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
    // A bare row's calculated fields read as a row's never filled: zeros.
    if (!RecInfo(target).CalcFields) return;
    if (RecInfo(source).CalcFields)
        std::memcpy(target + calcFieldsOffset_, source + calcFieldsOffset_,
                    static_cast<std::size_t>(GetCalcFieldsSize()));
    else
        std::memset(target + calcFieldsOffset_, 0, static_cast<std::size_t>(GetCalcFieldsSize()));
}

const TCustomOdDataSet::TSlot* TCustomOdDataSet::SlotOf(const TField* field) const {
    // Field numbers count columns from 1. A field whose number matches no column gets null, which
    // callers must check for.
    const int number = field->GetFieldNo();
    if (number < 1 || number > static_cast<int>(slots_.size())) return nullptr;
    return &slots_[static_cast<std::size_t>(number - 1)];
}

// ---- values --------------------------------------------------------------------------------

TRecordBuffer TCustomOdDataSet::GetActiveRecBuf() {
    // Picks the buffer that field reads and writes go to. A search or an apply in progress, marked
    // by recordSource_, takes precedence over the dataset state. A null result makes GetFieldData
    // report NULL and SetFieldData do nothing.
    if (!cursorOpen_) return nullptr;
    switch (recordSource_) {
    case rsLocate:
        return locateBuffer_.get();
    case rsApplying:
        // The row being applied comes from the cache. Its old values come from the held
        // before-image when there is one.
        if (applyIndex_ >= 0) {
            TRecordBuffer row = cache_[static_cast<std::size_t>(applyIndex_)].get();
            if (GetState() != dsOldValue) return row;
            if (heldIndex_ >= 0) return held_[static_cast<std::size_t>(heldIndex_)].get();
            // An inserted row has no before-image: its old values read as NULL from a blank buffer.
            InternalInitRecord(oldValueBuffer_.get());
            return oldValueBuffer_.get();
        }
        // With no cache row to apply, the held row answers for old and current values alike.
        return heldIndex_ >= 0 ? held_[static_cast<std::size_t>(heldIndex_)].get() : nullptr;
    case rsState:
        break;
    }
    switch (GetState()) {
    case dsBrowse:
        // An empty dataset has no current record to read, although an active buffer may exist.
        return IsEmpty() ? nullptr : ActiveBuffer();
    case dsCalcFields:
        return GetCalcBuffer();
    case dsFilter:
        return filterBuffer_.get();
    case dsOldValue:
        return oldValueBuffer_.get();
    // Edit and insert states end here, and so does dsNewValue outside an apply.
    default:
        return ActiveBuffer();
    }
}

// Returns whether the field has a value, copying it only if a buffer is given, so a null buffer
// makes this a pure NULL test.
bool TCustomOdDataSet::GetFieldData(TField* field, void* buffer) {
    TRecordBuffer record = GetActiveRecBuf();
    if (!record) return false;
    if (field->GetFieldKind() == fkCalculated || field->GetFieldKind() == fkLookup) {
        // A calculated or lookup field has its data at its own offset in the last area, with its
        // flag right after the data, at index GetDataSize().
        char* data = record + calcFieldsOffset_ + field->GetOffset();
        const bool present = data[field->GetDataSize()] != 0;
        if (buffer && present) std::memcpy(buffer, data, static_cast<std::size_t>(field->GetDataSize()));
        return present;
    }
    const TSlot* slot = SlotOf(field);
    if (!slot) return false;
    const bool present = *slot->Flag(record) != 0;
    // Long columns are not copied out: their content is reached through CreateBlobStream. A
    // deferred blob not yet read counts as present here, because its flag is nonzero.
    if (buffer && present && !slot->Long)
        std::memcpy(buffer, slot->Value(record),
                    static_cast<std::size_t>(std::min(field->GetDataSize(), slot->Size - 1)));
    return present;
}

bool TCustomOdDataSet::RowFieldData(TField* field, bool old, void* buffer) {
    // The state has to change before the read, since GetActiveRecBuf chooses the new or the old
    // row by it.
    TTempState inState(this, old ? dsOldValue : dsNewValue);
    return GetFieldData(field, buffer);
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
        // A null buffer only lowers the flag; the old bytes stay behind but are no longer read.
        data[field->GetDataSize()] = buffer ? 1 : 0;
    } else {
        const TSlot* slot = SlotOf(field);
        if (!slot) return;
        // Validation comes before the record is touched, so a validator that throws leaves the old
        // value in place.
        field->Validate(buffer);
        // For a long column only the flag changes here; the content is written through a blob
        // stream.
        if (buffer && !slot->Long) {
            // For a string column of size 10 the slot has 12 bytes: at most 11 are copied, and
            // then index 10 is set to zero, which leaves 10 characters and the terminator.
            const auto size = static_cast<std::size_t>(std::min(field->GetDataSize(), slot->Size - 1));
            std::memcpy(slot->Value(record), buffer, size);
            // Text is cut to the column and always keeps its terminator.
            if (IsTextType(slot->Type)) slot->Value(record)[slot->Size - 2] = 0;
        }
        *slot->Flag(record) = buffer ? 1 : 0;
    }
    // No change event goes out for values set while calculating, filtering or working on the
    // new-value row.
    if (state != dsCalcFields && state != dsFilter && state != dsNewValue)
        DataEvent(deFieldChange, reinterpret_cast<std::intptr_t>(field));
}

// Converts one cell of the fetched row set into its slot. Column counts from 1, and row selects
// the cell within the row set.
void TCustomOdDataSet::ToField(int column, int row, TRecordBuffer buffer) {
    const TSlot& slot = slots_[static_cast<std::size_t>(column - 1)];
    char* value = slot.Value(buffer);
    if (slot.Long) {
        LongToField(slot, column, row, buffer);
        return;
    }
    // One look-up for the whole cell: this runs for every value of every row.
    const THstmt::TBoundCell cell = statement_->BoundCell(column, row);
    // A cell the driver was told to ignore holds no usable data, so it is treated like NULL.
    if (cell.Indicator == SQL_NULL_DATA || cell.Indicator == SQL_COLUMN_IGNORE) {
        std::memset(value, 0, static_cast<std::size_t>(slot.Size - 1));
        *slot.Flag(buffer) = 0;
        return;
    }
    switch (slot.Type) {
    case ftString:
    case ftMemo: {
        const auto* text = static_cast<const char*>(cell.Buffer);
        // A negative indicator is a special ODBC code, not a length, and counts as 0.
        std::size_t length = text ? static_cast<std::size_t>(std::max<SqlLen>(cell.Indicator, 0)) : 0;
        length = std::min(length, static_cast<std::size_t>(cell.Precision));
        // Text ends at the first zero byte, and the search for it stays within the length already
        // limited by the indicator and the precision.
        if (text) length = strnlen(text, length);
        const TStringTrimming trimming = statement_->GetStringTrimming();
        // Drops spaces and control characters, so a padded "ab   " is stored as "ab". The cast to
        // unsigned keeps bytes of 128 and above, as in UTF-8, from comparing as negative and being
        // trimmed.
        if (trimming == stTrimTrailing || trimming == stTrimBoth)
            while (length > 0 && static_cast<unsigned char>(text[length - 1]) <= ' ')
                --length;
        if (trimming == stTrimLeading || trimming == stTrimBoth)
            while (length > 0 && static_cast<unsigned char>(*text) <= ' ') {
                ++text;
                --length;
            }
        // A value the driver handed over longer than described is refused, never cut (a cut could
        // also split a UTF-8 character).
        const auto room = static_cast<std::size_t>(slot.Size - 2);
        if (length > room)
            throw ValueTooLong(statement_->ColNames()[static_cast<std::size_t>(column - 1)],
                               static_cast<std::int64_t>(room));
        // With no text the source pointer may be null, so the copy is skipped and just the
        // terminator is written.
        if (length) std::memcpy(value, text, length);
        value[length] = 0;
        break;
    }
    case ftSmallint:
        Store(value, static_cast<std::int16_t>(CellWhole(cell)));
        break;
    case ftInteger:
        Store(value, static_cast<std::int32_t>(CellWhole(cell)));
        break;
    case ftWord:
    case ftBoolean:
        Store(value, static_cast<std::uint16_t>(CellWhole(cell)));
        break;
    case ftFloat:
    case ftCurrency:
        Store(value, cell.Buffer ? ValueToDouble(cell.Buffer, cell.CType, cell.Capacity) : 0.0);
        break;
    case ftDate:
    case ftTime:
    case ftDateTime: {
        // An unbound cell gives a cleared record. A date is stored as a day number, a time as
        // milliseconds since midnight, and a date with time as one millisecond count in a double.
        const TTimestampRec stamp =
            cell.Buffer ? ValueToTimestamp(cell.Buffer, cell.CType) : ClearTimestamp();
        // Only the part the field keeps: a time field's date would be decoded for nothing.
        if (slot.Type == ftDate)
            Store(value, RecordDate(stamp));
        else if (slot.Type == ftTime)
            Store(value, RecordTime(stamp));
        else
            Store(value, static_cast<double>(TimeStampToMSecs({RecordTime(stamp), RecordDate(stamp)})));
        break;
    }
    case ftBytes:
    case ftBlob: {
        const auto size = static_cast<std::size_t>(std::max<SqlLen>(cell.Indicator, 0));
        const auto room = static_cast<std::size_t>(slot.Size - 1);
        if (size > room)
            throw ValueTooLong(statement_->ColNames()[static_cast<std::size_t>(column - 1)],
                               static_cast<std::int64_t>(room));
        // Clears the whole slot first, so that a short value leaves no bytes of the buffer's
        // previous row behind it.
        std::memset(value, 0, room);
        if (cell.Buffer) std::memcpy(value, cell.Buffer, size);
        break;
    }
    case ftLargeint:
        Store(value, cell.Buffer
                         ? static_cast<std::int64_t>(ValueToInt64(cell.Buffer, cell.CType, cell.Capacity))
                         : std::int64_t{0});
        break;
    // The slot has no value bytes; the flag alone records that the column is not NULL.
    default:
        break;
    }
    *slot.Flag(buffer) = 1;
}

void TCustomOdDataSet::LongToField(const TSlot& slot, int column, int row, TRecordBuffer buffer) {
    const SqlLen indicator = statement_->CellSize(column, row);
    const bool isNull = indicator == SQL_NULL_DATA || indicator == SQL_COLUMN_IGNORE;
    TMemoryStream* stream = SlotStream(slot.Value(buffer));
    // The buffer is reused from row to row, so the previous row's content must go even when the
    // new value is NULL or deferred.
    stream->Clear();
    if (!statement_->GetBlobDeferral() && !isNull) {
        // With a row set of one row the column's own memory is used; larger row sets need the cell
        // of the given row.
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
}

// Moves a slot back to the statement, with three outcomes: the value is set, the column is set to
// NULL, or it is left out of the statement.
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
            // Rewound because the position is shared with blob streams that may have read or
            // written it.
            stream->SetPosition(0);
            statement_->SetColMemory(column, stream);
        } else {
            switch (slot.Type) {
            case ftString:
            case ftMemo:
                // Takes the text up to its terminator, which therefore has to be inside the slot.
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
                // The slot's native form depends on its type, so the type goes along with the
                // bytes.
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
    // An update must write NULL explicitly, or clearing a field would have no effect. An insert
    // does so only when emptyFieldToNull_ is set.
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
    // Covers every column, because FromField also decides which ones are ignored or NULL, not just
    // which carry values.
    for (int column = 1; column <= static_cast<int>(slots_.size()); ++column)
        FromField(column, buffer, inserting);
    if (inserting) statement_->ResetRowStatements();
}

// ---- blobs ---------------------------------------------------------------------------------

TStream* TCustomOdDataSet::CreateBlobStream(TField* field, TBlobStreamMode mode) {
    TRecordBuffer buffer = GetActiveRecBuf();
    // Browsing an empty dataset gives no active record, so the active buffer stands in and a
    // stream can still be opened.
    if (!buffer) buffer = ActiveBuffer();
    const TSlot* slot = SlotOf(field);
    if (!buffer || !slot || !slot->Long) DatabaseErrorFmt(SNotABlobField, {field->GetDisplayName()}, this);
    if (mode != bmRead && GetState() != dsEdit && GetState() != dsInsert) UsageError(SNotEditMode);
    TMemoryStream* stream = SlotStream(slot->Value(buffer));
    // First access to a deferred blob. The cursor is moved to this record before the column is
    // read, since ColMemory has no row argument. Afterwards the flag is 0 or 1, so the value is
    // fetched once per buffer fill.
    if (*slot->Flag(buffer) == unreadBlob && !cached_ && GetBookmarkFlag(buffer) == bfCurrent) {
        InternalSetToRecord(buffer);
        if (TMemoryStream* source = statement_->ColMemory(field->GetFieldNo())) {
            source->SetPosition(0);
            stream->LoadFromStream(source);
        }
        *slot->Flag(buffer) = statement_->ColNull(field->GetFieldNo()) ? 0 : 1;
    }
    // The caller receives a new object, but the slot and stream it works on still belong to the
    // record buffer. It must not be used once that buffer is freed, and its writes change the
    // record directly.
    auto* blob = new TOdBlobStream(this, field, slot->Value(buffer), stream);
    if (mode == bmWrite) {
        // Writing replaces the value: until something is written the field is NULL.
        stream->Clear();
        *slot->Flag(buffer) = 0;
        DataEvent(deFieldChange, reinterpret_cast<std::intptr_t>(field));
    }
    // The underlying stream keeps its position from earlier use, so each new blob stream starts at
    // the first byte.
    blob->SetPosition(0);
    return blob;
}

TOdBlobStream::TOdBlobStream(TCustomOdDataSet* dataSet, TField* field, char* slot, TMemoryStream* stream)
    : dataSet_(dataSet), field_(field), slot_(slot), stream_(stream) {}

std::int64_t TOdBlobStream::Read(void* buffer, std::int64_t count) {
    // Reading moves the record's own stream, so two blob streams open on the same slot share one
    // position.
    return stream_->Read(buffer, count);
}

std::int64_t TOdBlobStream::Write(const void* buffer, std::int64_t count) {
    const std::int64_t written = stream_->Write(buffer, count);
    // Called whatever the count, so even writing zero bytes turns a NULL field into an empty
    // value.
    Modified();
    return written;
}

std::int64_t TOdBlobStream::Seek(std::int64_t offset, TSeekOrigin origin) {
    return stream_->Seek(offset, origin);
}

void TOdBlobStream::SetSize(std::int64_t size) {
    // Setting the size to 0 leaves an empty value, not NULL, because Modified raises the flag.
    stream_->SetSize(size);
    Modified();
}

void TOdBlobStream::Modified() {
    // The flag byte follows the stream pointer in a long slot, at index 8 with 8-byte pointers.
    // Setting it to 1 also replaces an unread mark, so FromField will send the new content instead
    // of ignoring the column.
    slot_[sizeof(TMemoryStream*)] = 1;
    dataSet_->DataEvent(deFieldChange, reinterpret_cast<std::intptr_t>(field_));
}
