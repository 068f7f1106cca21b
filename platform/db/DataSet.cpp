// The dataset engine. Descendants supply records through GetRecord into buffers of their own
// layout; this module keeps the ring of buffers in step with the cursor, runs the state machine
// of editing, and tells the data sources (and through them every data link) what changed.
#include "platform/db/DataSet.h"

#include "platform/classes/Properties.h"
#include "platform/classes/StringList.h"
#include "platform/db/DBConsts.h"
#include "platform/db/DataSource.h"
#include "platform/db/NameLists.h"
#include "platform/rtl/Restore.h"
#include "platform/rtl/Strings.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// Pairs the published names with their accessors. Writing Active through the table runs SetActive,
// so while the component is loading it only records the wish, and Loaded opens the dataset later.
const TPublished<TDataSet> dataSetProperties{
    {"Active", &TDataSet::GetActive, &TDataSet::SetActive},
    {"AutoCalcFields", &TDataSet::GetAutoCalcFields, &TDataSet::SetAutoCalcFields},
    {"Filtered", &TDataSet::GetFiltered, [](TDataSet& dataSet, bool value) { dataSet.SetFiltered(value); }},
    {"ObjectView", &TDataSet::GetObjectView, &TDataSet::SetObjectView},
    {"FieldDefs", &TDataSet::GetFieldDefs, &TDataSet::SetFieldDefs},
};

} // namespace

// Never returns. A named component is put in front of the text: "Orders" with "Record not found"
// gives "Orders: Record not found". Callers rely on the throw and go on without a check of their
// own.
void DatabaseError(const std::string& message, TComponent* component) {
    if (component && !component->GetName().empty())
        throw EDatabaseError(component->GetName() + ": " + message);
    throw EDatabaseError(message);
}

void DatabaseErrorFmt(std::string_view pattern, std::initializer_list<TFormatArg> args,
                      TComponent* component) {
    DatabaseError(Format(pattern, args), component);
}

TDataSet::TDataSet(TComponent* owner)
    : TComponent(owner), fields_(std::make_unique<TFields>(this)),
      fieldDefs_(std::make_unique<TFieldDefs>(this)) {}

// state_ is set directly and not through SetState, so no state event goes out from a
// half-destroyed object.
TDataSet::~TDataSet() {
    // Descendants have closed already (their destructors run first); only the framework's part is left.
    state_ = dsInactive;
    // The loop relies on SetDataSet(nullptr) taking the source out of dataSources_; if it stayed
    // in the list, the loop would not end.
    while (!dataSources_.empty())
        dataSources_.back()->SetDataSet(nullptr);
    fields_->Clear();
    for (TRecordBuffer& buffer : buffers_)
        delete[] buffer;
}

// ---- Opening and closing -------------------------------------------------------------------

void TDataSet::SetActive(bool value) {
    // While the component is being loaded, its other properties may not be set yet, so the value
    // is only kept for Loaded to act on.
    if (GetComponentState().Contains(csLoading)) {
        streamedActive_ = value;
        return;
    }
    if (GetActive() == value) return;
    if (value) {
        DoBeforeOpen();
        try {
            OpenCursor(false);
        } catch (...) {
            // If InternalOpen threw, internalOpenComplete_ is still false, and OpenCursorComplete
            // then closes the cursor instead of going to browse. In dsOpening the opening is still
            // under way, so completion is not run here.
            if (state_ != dsOpening) OpenCursorComplete();
            throw;
        }
        if (state_ != dsOpening) OpenCursorComplete();
    } else {
        // The close events are left out during destruction, so handlers are not called with a
        // dying dataset.
        const bool destroying = GetComponentState().Contains(csDestroying);
        if (!destroying) DoBeforeClose();
        // The state changes before the cursor closes: the data sources hear of dsInactive while
        // the buffers still exist, and can stop using them.
        SetState(dsInactive);
        CloseCursor();
        if (!destroying) DoAfterClose();
    }
}

void TDataSet::OpenCursor(bool infoQuery) {
    if (infoQuery)
        InternalInitFieldDefs();
    else if (state_ != dsOpening)
        DoInternalOpen();
}

void TDataSet::DoInternalOpen() {
    // Must be read before InternalOpen, which may create fields: it is true when the dataset had
    // no fields of its own before this opening.
    defaultFields_ = GetFieldCount() == 0;
    InternalOpen();
    // Set only once InternalOpen has returned normally; OpenCursorComplete uses it to tell an
    // opened cursor from a failed one.
    internalOpenComplete_ = true;
    // This also loads the first records, because SetBufferCount fills the ring after resizing it.
    UpdateBufferCount();
    bof_ = true;
}

void TDataSet::OpenCursorComplete() {
    if (internalOpenComplete_) {
        SetState(dsBrowse);
        DoAfterOpen();
        if (!IsEmpty()) DoAfterScroll();
    } else {
        SetState(dsInactive);
        CloseCursor();
    }
}

void TDataSet::CloseCursor() {
    blockReadSize_ = 0;
    internalOpenComplete_ = false;
    FreeFieldBuffers();
    // The counts and indexes are reset before the buffers are freed, so none of them points at a
    // buffer that is gone. All of this comes before InternalClose, while the descendant's cursor
    // is still there to release its own buffers.
    ClearBuffers();
    SetBufListSize(0);
    if (lookupScratch_) FreeRecordBuffer(lookupScratch_);
    InternalClose();
    bufferCount_ = 0;
    defaultFields_ = false;
}

void TDataSet::Loaded() {
    TComponent::Loaded();
    if (streamedActive_) SetActive(true);
}

void TDataSet::BeforeDestruction() {
    TComponent::BeforeDestruction();
    SetActive(false);
}

void TDataSet::FreeFieldBuffers() {
    for (int i = 0; i < fields_->GetCount(); ++i)
        fields_->GetFields(i)->FreeBuffers();
}

void TDataSet::CheckActive() const {
    if (state_ == dsInactive) DatabaseError(SDataSetClosed, const_cast<TDataSet*>(this));
}

void TDataSet::CheckInactive() const {
    if (GetActive()) DatabaseError(SDataSetOpen, const_cast<TDataSet*>(this));
}

// To be called from inside a catch block. Without an application handler the bare throw passes on
// the exception in flight; with none in flight it would end the program.
void TDataSet::InternalHandleException() {
    if (!ApplicationHandleException) throw;
    ApplicationHandleException(this);
}

// ---- Fields --------------------------------------------------------------------------------

void TDataSet::SetFieldDefs(TFieldDefs* value) {
    fieldDefs_->Assign(value);
}

// Lists the definitions depth first, each parent right before its children: A, B with child C,
// then D gives A, B, C, D. The helper is a std::function because it has to call itself.
std::vector<TFieldDef*> TDataSet::GetFieldDefList() const {
    std::vector<TFieldDef*> list;
    std::function<void(TFieldDefs*)> add = [&](TFieldDefs* defs) {
        for (int i = 0; i < defs->GetCount(); ++i) {
            TFieldDef* def = defs->GetItems(i);
            list.push_back(def);
            if (def->HasChildDefs()) add(def->GetChildDefs());
        }
    };
    add(fieldDefs_.get());
    return list;
}

TField* TDataSet::FieldByName(const std::string& fieldName) const {
    return fields_->FieldByName(fieldName);
}

// Appends to the list and does not clear it, so callers start with an empty one. A name such as
// "Id" takes the short way, while "Id;Name" is split.
void TDataSet::GetFieldList(std::vector<TField*>& list, const std::string& fieldNames) const {
    // One name without blanks round it, as a lookup asks for every record: nothing to split.
    auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
    if (!fieldNames.empty() && fieldNames.find(';') == std::string::npos && !blank(fieldNames.front()) &&
        !blank(fieldNames.back())) {
        list.push_back(FieldByName(fieldNames));
        return;
    }
    for (const std::string& name : tl_db::SplitNames(fieldNames))
        list.push_back(FieldByName(name));
}

void TDataSet::GetFieldNames(TStrings* list) const {
    list->BeginUpdate();
    try {
        list->Clear();
        for (int i = 0; i < fields_->GetCount(); ++i)
            list->Add(fields_->GetFields(i)->GetFieldName());
    } catch (...) {
        // EndUpdate has to match BeginUpdate on the failing path too, or the list would stay in
        // its updating state.
        list->EndUpdate();
        throw;
    }
    list->EndUpdate();
}

Variant TDataSet::GetFieldValues(const std::string& fieldNames) const {
    std::vector<TField*> fields;
    GetFieldList(fields, fieldNames);
    return tl_db::ValuesOf(fields);
}

void TDataSet::SetFieldValues(const std::string& fieldNames, const Variant& value) {
    std::vector<TField*> fields;
    GetFieldList(fields, fieldNames);
    tl_db::AssignValues(fields, value);
}

void TDataSet::CreateFields() {
    for (TFieldDef* def : GetFieldDefList()) {
        if (def->GetParentDef()) continue; // members of an object field are not listed on their own
        // A type without a field class gets no field and raises no error, so a dataset can have
        // fewer fields than definitions.
        if (!FieldClassFactory(def->GetDataType())) continue;
        def->CreateField(this, this);
    }
}

void TDataSet::DestroyFields() {
    fields_->Clear();
}

// Connects the fields to the definitions, or releases them when binding is false. The counters
// start at zero on each run, so binding again lays out the calculated area from scratch. A missing
// definition or a type mismatch throws, with the fields before it already bound.
void TDataSet::BindFields(bool binding) {
    calcFieldsSize_ = 0;
    blobFieldCount_ = 0;
    hasCalcFields_ = false;
    const std::vector<TFieldDef*> defs = GetFieldDefList();
    for (int i = 0; i < fields_->GetCount(); ++i) {
        TField* field = fields_->GetFields(i);
        if (!binding) {
            field->Bind(false);
            continue;
        }
        if (field->GetFieldKind() == fkCalculated || field->GetFieldKind() == fkLookup) {
            field->fieldNo_ = -1;
            // Calculated and lookup fields lie one behind the other, each taking one byte more
            // than its data. Two fields of 4 and 8 bytes get offsets 0 and 5, and calcFieldsSize_
            // ends at 14.
            field->offset_ = calcFieldsSize_;
            calcFieldsSize_ += field->GetDataSize() + 1;
            hasCalcFields_ = true;
        } else {
            auto def = std::find_if(defs.begin(), defs.end(), [&](TFieldDef* d) {
                return SameText(d->GetName(), field->GetFieldName());
            });
            if (def == defs.end()) DatabaseErrorFmt(SFieldNotFound, {field->GetDisplayName()}, this);
            // Types must be equal, except that ftString and ftFixedChar may stand for each other
            // in either direction.
            if ((*def)->GetDataType() != field->GetDataType() &&
                !(field->GetDataType() == ftFixedChar && (*def)->GetDataType() == ftString) &&
                !(field->GetDataType() == ftString && (*def)->GetDataType() == ftFixedChar))
                DatabaseErrorFmt(SFieldTypeMismatch,
                                 {field->GetDisplayName(), FieldTypeName(field->GetDataType()),
                                  FieldTypeName((*def)->GetDataType())},
                                 this);
            field->fieldNo_ = (*def)->GetFieldNo();
            // For a blob field offset_ is a running number and not a byte position: the first blob
            // gets 0, the second 1.
            if (field->GetIsBlob()) field->offset_ = blobFieldCount_++;
            // Such a field takes no room in the calculated area, so calcFieldsSize_ can stay 0
            // while hasCalcFields_ is true. GetCalcFields therefore tests both.
            if (field->GetFieldKind() == fkInternalCalc) hasCalcFields_ = true;
        }
        field->Bind(true);
    }
    // Runs after the loop because the lookup state is placed behind the last calculated field.
    if (binding) BindLookups();
}

// Chooses the lookups that are computed on first read instead of with the record, and gives each a
// bit. At most 32 get one, since the bits share a 64-bit value with a 32-bit generation. The
// others keep lookupBit_ at -1, and CalculateFields computes them at once.
void TDataSet::BindLookups() {
    int bits = 0;
    for (int i = 0; i < fields_->GetCount(); ++i) {
        TField* field = fields_->GetFields(i);
        field->lookupBit_ = -1;
        field->keyOfLookups_ = 0;
    }
    for (int i = 0; i < fields_->GetCount() && bits < 32; ++i) {
        TField* field = fields_->GetFields(i);
        if (field->GetFieldKind() != fkLookup) continue;
        // A key that is itself calculated has its value only after the record's calculation, where
        // the lookup is computed with it as it was then: such a lookup is computed with the record.
        std::vector<TField*> keys;
        for (const std::string& name : tl_db::SplitNames(field->GetKeyFields()))
            keys.push_back(FindField(name));
        if (keys.empty() || std::any_of(keys.begin(), keys.end(),
                                        [](TField* key) { return !key || key->GetFieldKind() != fkData; }))
            continue;
        field->lookupBit_ = bits;
        // Each key remembers which lookups depend on it. A key of the lookups with bits 0 and 2
        // ends with keyOfLookups_ 1 | 4 = 5, the form of mask that KeepLookups takes.
        for (TField* key : keys)
            key->keyOfLookups_ |= std::uint32_t{1} << bits;
        ++bits;
    }
    if (bits == 0) {
        lookupState_.reset();
        return;
    }
    // A hidden field, not in fields_, holds the state. Its place is in the calculated area, so
    // every record buffer carries its own record of which lookups are done.
    if (!lookupState_) lookupState_.reset(new TLargeintField(nullptr));
    lookupState_->fieldKind_ = fkCalculated;
    lookupState_->fieldNo_ = -1;
    lookupState_->offset_ = calcFieldsSize_;
    calcFieldsSize_ += lookupState_->GetDataSize() + 1;
}

void TDataSet::InitFieldDefsFromFields() {
    fieldDefs_->Clear();
    for (int i = 0; i < fields_->GetCount(); ++i) {
        TField* field = fields_->GetFields(i);
        // Calculated and lookup fields are left out because they are computed and have no
        // definition to bind to; BindFields does not search one for them.
        if (field->GetFieldKind() != fkData && field->GetFieldKind() != fkInternalCalc) continue;
        TFieldDef* def = fieldDefs_->Add(field->GetFieldName(), field->GetDataType(), field->GetSize(),
                                         field->GetRequired());
        def->SetInternalCalcField(field->GetFieldKind() == fkInternalCalc);
        if (auto* floatField = dynamic_cast<TFloatField*>(field))
            def->SetPrecision(floatField->GetPrecision());
    }
    fieldDefs_->SetUpdated(true);
}

void TDataSet::FieldListChanged() {
    DataEvent(deFieldListChange, 0);
}

// ---- Buffers -------------------------------------------------------------------------------

void TDataSet::SetBufListSize(int value) {
    const int current = static_cast<int>(buffers_.size());
    if (value == current) return;
    if (value > current) {
        // Reserving first means push_back cannot fail for lack of memory after a buffer has been
        // allocated, which would leak that buffer.
        buffers_.reserve(value);
        for (int i = current; i < value; ++i)
            buffers_.push_back(AllocRecordBuffer());
    } else {
        for (int i = current - 1; i >= value; --i) {
            FreeRecordBuffer(buffers_[i]);
            buffers_.pop_back();
        }
    }
}

void TDataSet::SetBufferCount(int value) {
    if (bufferCount_ == value) return;
    auto adjustFirstRecords = [this](int delta) {
        if (delta == 0) return;
        for (TDataSource* source : dataSources_)
            for (TDataLink* link : source->dataLinks_)
                if (link->GetActive()) link->firstRecord_ += delta;
    };
    if (bufferCount_ > value && recordCount_ > 0) {
        // Keep the records that the links and the active record need at the front.
        int delta = activeRecord_;
        for (TDataSource* source : dataSources_)
            for (TDataLink* link : source->dataLinks_)
                if (link->GetActive() && link->firstRecord_ < delta) delta = link->firstRecord_;
        for (int i = 0; i < value; ++i)
            MoveBuffer(i + delta, i);
        activeRecord_ -= delta;
        if (currentRecord_ != -1) currentRecord_ -= delta;
        if (recordCount_ > value) recordCount_ = value;
        adjustFirstRecords(-delta);
    }
    // One buffer more than the ring holds. The spare, at buffers_[recordCount_], receives the next
    // record read, so a failed read does not spoil a valid one.
    SetBufListSize(value + 1);
    bufferCount_ = value;
    GetNextRecords();
    // Records are filled in forward first, then backward. Each one put in front moves the known
    // records up by one, so the links' firstRecord_ must grow by the same number: with two added,
    // 0 becomes 2.
    adjustFirstRecords(GetPriorRecords());
}

// The ring is as large as the most demanding link wants, and at least 1. Links asking for 5 and 12
// records give a count of 12 and thus 13 allocated buffers.
void TDataSet::UpdateBufferCount() {
    if (!IsCursorOpen()) return;
    int maxBufferCount = 1;
    for (TDataSource* source : dataSources_)
        for (TDataLink* link : source->dataLinks_)
            maxBufferCount = std::max(maxBufferCount, link->bufferCount_);
    SetBufferCount(maxBufferCount);
}

// Forgets the records but keeps the memory. Both bof_ and eof_ true describe an empty dataset, and
// currentRecord_ at -1 forces the next SetCurrentRecord to position the cursor.
void TDataSet::ClearBuffers() {
    recordCount_ = 0;
    activeRecord_ = 0;
    currentRecord_ = -1;
    bof_ = true;
    eof_ = true;
}

// Makes buffers_[0] the whole ring. The caller must already have put a valid record there.
void TDataSet::ActivateBuffers() {
    recordCount_ = 1;
    activeRecord_ = 0;
    currentRecord_ = 0;
    bof_ = false;
    eof_ = false;
}

// Moves only the pointer and shifts those in between; no record data is copied. From A B C D,
// moving 0 to 3 gives B C D A, and moving 3 to 0 gives D A B C.
void TDataSet::MoveBuffer(int currentIndex, int newIndex) {
    if (currentIndex == newIndex) return;
    TRecordBuffer buffer = buffers_[currentIndex];
    if (currentIndex < newIndex)
        std::move(buffers_.begin() + currentIndex + 1, buffers_.begin() + newIndex + 1,
                  buffers_.begin() + currentIndex);
    else
        std::move_backward(buffers_.begin() + newIndex, buffers_.begin() + currentIndex,
                           buffers_.begin() + currentIndex + 1);
    buffers_[newIndex] = buffer;
}

// Brings the descendant's cursor to the record in the given buffer, so the next read continues
// from there. Does nothing when the cursor is known to be there already. A new record flagged
// bfBOF or bfEOF has no stored neighbour to go to, so the matching end is used.
void TDataSet::SetCurrentRecord(int index) {
    if (currentRecord_ == index) return;
    TRecordBuffer buffer = buffers_[index];
    switch (GetBookmarkFlag(buffer)) {
    case bfCurrent:
    case bfInserted:
        InternalSetToRecord(buffer);
        break;
    case bfBOF:
        InternalFirst();
        break;
    case bfEOF:
        InternalLast();
        break;
    }
    currentRecord_ = index;
}

void TDataSet::UpdateCursorPos() {
    if (recordCount_ > 0) SetCurrentRecord(activeRecord_);
}

bool TDataSet::GetNextRecord() {
    TGetMode mode = gmNext;
    if (recordCount_ > 0) {
        SetCurrentRecord(recordCount_ - 1);
        // With the new record last in the ring and flagged bfCurrent, the cursor stands on a
        // record that is not in the ring yet. gmNext would skip it, so it is read with gmCurrent.
        if (state_ == dsInsert && currentRecord_ == activeRecord_ &&
            GetBookmarkFlag(ActiveBuffer()) == bfCurrent)
            mode = gmCurrent;
    }
    const bool result = GetRecord(buffers_[recordCount_], mode, true) == grOK;
    if (result) {
        if (recordCount_ == 0)
            ActivateBuffers();
        else if (recordCount_ < bufferCount_)
            ++recordCount_;
        else
            MoveBuffer(0, recordCount_);
        currentRecord_ = recordCount_ - 1;
    } else {
        // A failed read may have moved the cursor, so currentRecord_ can no longer be relied on.
        CursorPosChanged();
    }
    return result;
}

bool TDataSet::GetPriorRecord() {
    if (recordCount_ > 0) SetCurrentRecord(0);
    const bool result = GetRecord(buffers_[recordCount_], gmPrior, true) == grOK;
    if (result) {
        if (recordCount_ == 0) {
            ActivateBuffers();
        } else {
            // The record read into the spare goes to the front: A B C with Z in the spare turns
            // into Z A B, and C's buffer becomes the spare.
            MoveBuffer(recordCount_, 0);
            if (recordCount_ < bufferCount_) {
                ++recordCount_;
                // With room in the ring, the active index rises with the count and stays on the
                // same record. In a full ring the index stays, so it then points to the record
                // before.
                ++activeRecord_;
            }
        }
        currentRecord_ = 0;
    } else {
        CursorPosChanged();
    }
    return result;
}

int TDataSet::GetNextRecords() {
    int result = 0;
    while (recordCount_ < bufferCount_ && GetNextRecord())
        ++result;
    return result;
}

int TDataSet::GetPriorRecords() {
    int result = 0;
    while (recordCount_ < bufferCount_ && GetPriorRecord())
        ++result;
    return result;
}

// Rebuilds the ring around the record the cursor stands on, so callers position the cursor first.
// With rmExact that record must exist, or an error is thrown. Otherwise the next and then the
// prior record will do, and if there is neither, the dataset counts as empty.
void TDataSet::Resync(TResyncMode mode) {
    if (mode.Contains(rmExact)) {
        CursorPosChanged();
        if (GetRecord(buffers_[recordCount_], gmCurrent, true) != grOK) DatabaseError(SRecordNotFound, this);
    } else if (GetRecord(buffers_[recordCount_], gmCurrent, false) != grOK &&
               GetRecord(buffers_[recordCount_], gmNext, false) != grOK &&
               GetRecord(buffers_[recordCount_], gmPrior, false) != grOK) {
        ClearBuffers();
        DataEvent(deDataSetChange, 0);
        return;
    }
    // The number of records wanted in front of the found one: with rmCenter and 11 buffers it is
    // 5, otherwise the old active index, which keeps the record on its row in the controls.
    int count = mode.Contains(rmCenter) ? (bufferCount_ - 1) / 2 : activeRecord_;
    // The record was read into the spare buffer behind the valid ones; it must be at index 0
    // before ActivateBuffers makes the ring just that record.
    MoveBuffer(recordCount_, 0);
    ActivateBuffers();
    try {
        while (count > 0 && GetPriorRecord())
            --count;
        GetNextRecords();
        // Near the end of the data the forward read cannot fill the ring, so the rest is taken
        // from the records before.
        GetPriorRecords();
    } catch (...) {
        DataEvent(deDataSetChange, 0);
        throw;
    }
    DataEvent(deDataSetChange, 0);
}

void TDataSet::InitRecord(TRecordBuffer buffer) {
    InternalInitRecord(buffer);
    ClearCalcFields(buffer);
    SetBookmarkFlag(buffer, bfInserted);
}

// ---- Navigation ----------------------------------------------------------------------------

void TDataSet::First() {
    CheckBrowseMode();
    DoBeforeScroll();
    ClearBuffers();
    try {
        InternalFirst();
        GetNextRecord();
        GetNextRecords();
    } catch (...) {
        bof_ = true;
        CursorMoved();
        throw;
    }
    // Set again because ActivateBuffers cleared it when the first record arrived.
    bof_ = true;
    CursorMoved();
    DoAfterScroll();
}

void TDataSet::Last() {
    CheckBrowseMode();
    DoBeforeScroll();
    ClearBuffers();
    try {
        InternalLast();
        GetPriorRecord();
        // Each record is put in front of the last one and raises activeRecord_, so the last record
        // stays active. With three buffers and records 1 to 10 the ring is 8 9 10 and
        // activeRecord_ is 2.
        GetPriorRecords();
    } catch (...) {
        eof_ = true;
        CursorMoved();
        throw;
    }
    eof_ = true;
    CursorMoved();
    DoAfterScroll();
}

// Returns how far it really moved: MoveBy(5) with only two records after the active one returns 2
// and sets eof_. CheckBrowseMode comes first, so a pending edit is posted or cancelled before the
// move.
int TDataSet::MoveBy(int distance) {
    CheckBrowseMode();
    int result = 0;
    DoBeforeScroll();
    if ((distance > 0 && !eof_) || (distance < 0 && !bof_)) {
        bof_ = false;
        eof_ = false;
        // How far the ring moved: negative when records left at the front.
        int scrollCount = 0;
        auto notify = [&] { DataEvent(deDataSetScroll, scrollCount); };
        try {
            while (distance > 0) {
                if (activeRecord_ < recordCount_ - 1) {
                    ++activeRecord_;
                } else {
                    // Must be worked out before GetNextRecord, which may raise recordCount_. Only
                    // a full ring loses a record at the front, so only then does the ring scroll.
                    const int shift = recordCount_ < bufferCount_ ? 0 : 1;
                    if (GetNextRecord()) {
                        scrollCount -= shift;
                        if (activeRecord_ < recordCount_ - 1) ++activeRecord_;
                    } else {
                        eof_ = true;
                        break;
                    }
                }
                --distance;
                ++result;
            }
            while (distance < 0) {
                if (activeRecord_ > 0) {
                    --activeRecord_;
                } else {
                    const int shift = recordCount_ < bufferCount_ ? 0 : 1;
                    if (GetPriorRecord()) {
                        scrollCount += shift;
                    } else {
                        bof_ = true;
                        break;
                    }
                }
                ++distance;
                --result;
            }
        } catch (...) {
            // The ring may have moved before the failure, so the links are told of the steps
            // already made.
            notify();
            throw;
        }
        notify();
        DoAfterScroll();
    }
    return result;
}

void TDataSet::Refresh() {
    CheckBrowseMode();
    DoBeforeRefresh();
    // The cursor may stand at another record of the ring; it goes to the active one first, so that
    // Resync finds that record again after the refresh.
    UpdateCursorPos();
    InternalRefresh();
    Resync({});
    DoAfterRefresh();
}

// ---- Editing -------------------------------------------------------------------------------

void TDataSet::CheckCanModify() const {
    if (!GetCanModify()) DatabaseError(SDataSetReadOnly, const_cast<TDataSet*>(this));
}

void TDataSet::CheckEditing() const {
    if (state_ != dsEdit && state_ != dsInsert && state_ != dsSetKey)
        DatabaseError(SNotEditing, const_cast<TDataSet*>(this));
}

// Runs the operation until it succeeds or the handler gives up. Without a handler the action stays
// daFail and the error goes on to the caller. An action other than daFail and daAbort leads to
// another try. Exceptions that are not EDatabaseError pass straight through.
void TDataSet::CheckOperation(const std::function<void()>& operation, const TDataSetErrorEvent& errorEvent) {
    for (;;) {
        try {
            // Repeated for each try, since a failed one may have left the cursor elsewhere.
            UpdateCursorPos();
            operation();
            return;
        } catch (EDatabaseError& error) {
            TDataAction action = daFail;
            if (errorEvent) errorEvent(this, &error, action);
            if (action == daFail) throw;
            if (action == daAbort) Abort();
        }
    }
}

void TDataSet::BeginInsertAppend() {
    // Settles a pending edit first, so the new record never starts on top of unsaved changes.
    CheckBrowseMode();
    CheckCanModify();
    DoBeforeInsert();
}

void TDataSet::EndInsertAppend() {
    SetState(dsInsert);
    try {
        DoOnNewRecord();
    } catch (...) {
        // A failing OnNewRecord handler must not leave a half-made record behind: the dataset
        // returns to browse, and Resync rebuilds the ring from stored records.
        UpdateCursorPos();
        FreeFieldBuffers();
        SetState(dsBrowse);
        Resync({});
        throw;
    }
    // Values set by OnNewRecord do not count as changes. CheckBrowseMode thus cancels a new record
    // that nobody has touched, instead of posting it.
    modified_ = false;
    DataEvent(deDataSetChange, 0);
    DoAfterInsert();
}

void TDataSet::Insert() {
    BeginInsertAppend();
    // Taken before the ring moves, because ActiveBuffer becomes the new record afterwards.
    const TBookmarkStr oldCurrent = GetBookmarkStr();
    // The spare buffer takes the active place and pushes the active record and those behind it
    // back. With B active, A B C and the spare x become A x B C.
    MoveBuffer(recordCount_, activeRecord_);
    TRecordBuffer buffer = ActiveBuffer();
    InitRecord(buffer);
    // Without a bookmark of an existing record there is nothing to insert in front of, so the new
    // record is marked as lying at the beginning. Otherwise it carries the bookmark of the record
    // it displaces.
    if (recordCount_ == 0 || oldCurrent.size() < static_cast<std::size_t>(bookmarkSize_))
        SetBookmarkFlag(buffer, bfBOF);
    else
        SetBookmarkData(buffer, oldCurrent.data());
    if (recordCount_ < bufferCount_) ++recordCount_;
    InternalInsert();
    EndInsertAppend();
}

void TDataSet::Append() {
    BeginInsertAppend();
    ClearBuffers();
    TRecordBuffer buffer = buffers_[0];
    InitRecord(buffer);
    // The flag makes SetCurrentRecord go to the end through InternalLast, so GetPriorRecords below
    // fills the ring with the last stored records in front of the new one.
    SetBookmarkFlag(buffer, bfEOF);
    recordCount_ = 1;
    bof_ = false;
    GetPriorRecords();
    InternalInsert();
    EndInsertAppend();
}

void TDataSet::Edit() {
    if (state_ == dsEdit || state_ == dsInsert) return;
    // There is no record to edit in an empty dataset, so editing starts a new one.
    if (recordCount_ == 0) {
        Insert();
        return;
    }
    CheckBrowseMode();
    CheckCanModify();
    DoBeforeEdit();
    // Runs while the state is still dsBrowse, so a refused edit leaves the dataset browsing.
    CheckOperation([this] { InternalEdit(); }, OnEditError);
    GetCalcFields(ActiveBuffer());
    SetState(dsEdit);
    DataEvent(deRecordChange, 0);
    DoAfterEdit();
}

void TDataSet::CheckRequiredFields() {
    for (int i = 0; i < fields_->GetCount(); ++i) {
        TField* field = fields_->GetFields(i);
        // Read-only fields are skipped, as the user could not fill them. The check stops at the
        // first empty field, after moving the focus to it.
        if (field->GetRequired() && !field->GetReadOnly() && field->GetFieldKind() == fkData &&
            field->IsNull()) {
            field->FocusControl();
            DatabaseErrorFmt(SFieldRequired, {field->GetDisplayName()});
        }
    }
}

void TDataSet::Post() {
    // The controls write their pending input into the record before anything is checked. This also
    // throws when the dataset is not editing.
    UpdateRecord();
    if (state_ != dsEdit && state_ != dsInsert) return;
    DataEvent(deCheckBrowseMode, 0);
    DoBeforePost();
    // Required values are checked here, before the descendant writes, so no descendant can skip it.
    CheckOperation(
        [this] {
            CheckRequiredFields();
            InternalPost();
        },
        OnPostError);
    FreeFieldBuffers();
    // The state must be dsBrowse before Resync: in dsInsert, GetNextRecord may treat the active
    // record as a new one and read differently.
    SetState(dsBrowse);
    Resync({});
    DoAfterPost();
}

void TDataSet::Cancel() {
    if (state_ != dsEdit && state_ != dsInsert) return;
    DataEvent(deCheckBrowseMode, 0);
    DoBeforeCancel();
    // Dropping a new record makes another one active, so scroll events belong to it. The choice is
    // kept here because state_ has changed by the time the last event is due.
    const bool scrollEvents = state_ == dsInsert;
    if (scrollEvents) DoBeforeScroll();
    UpdateCursorPos();
    InternalCancel();
    FreeFieldBuffers();
    SetState(dsBrowse);
    Resync({});
    DoAfterCancel();
    if (scrollEvents) DoAfterScroll();
}

void TDataSet::Delete() {
    CheckActive();
    // A record still being inserted is not stored yet, so cancelling it is all there is to delete.
    if (state_ == dsInsert || state_ == dsSetKey) {
        Cancel();
        return;
    }
    if (recordCount_ == 0) DatabaseError(SDataSetEmpty, this);
    DataEvent(deCheckBrowseMode, 0);
    DoBeforeDelete();
    DoBeforeScroll();
    CheckOperation([this] { InternalDelete(); }, OnDeleteError);
    FreeFieldBuffers();
    SetState(dsBrowse);
    // The deleted record is gone, so Resync settles on the next one, or on the prior one after the
    // last, or empties the ring.
    Resync({});
    DoAfterDelete();
    DoAfterScroll();
}

void TDataSet::InsertOrAppendRecord(const std::vector<Variant>& values, bool append) {
    if (append)
        Append();
    else
        Insert();
    try {
        // Values go to the fields by position, and surplus values are ignored. An empty Variant
        // leaves the field as the new record has it, whereas Null is assigned.
        for (std::size_t i = 0; i < values.size() && static_cast<int>(i) < GetFieldCount(); ++i)
            if (!VarIsEmpty(values[i])) fields_->GetFields(static_cast<int>(i))->SetAsVariant(values[i]);
        Post();
    } catch (...) {
        // Insert and Append undo their own failures, so only errors after them need the new record
        // removed here.
        Cancel();
        throw;
    }
}

void TDataSet::AppendRecord(const std::vector<Variant>& values) {
    InsertOrAppendRecord(values, true);
}
void TDataSet::InsertRecord(const std::vector<Variant>& values) {
    InsertOrAppendRecord(values, false);
}

void TDataSet::UpdateRecord() {
    if (state_ != dsEdit && state_ != dsInsert && state_ != dsSetKey) DatabaseError(SNotEditing, this);
    DataEvent(deUpdateRecord, 0);
}

// Called before moving, inserting, refreshing and the like, so that no edit is left open: a
// changed record is posted and an untouched one is cancelled. Errors from posting reach the caller
// and stop its operation.
void TDataSet::CheckBrowseMode() {
    CheckActive();
    DataEvent(deCheckBrowseMode, 0);
    if (state_ == dsEdit || state_ == dsInsert) {
        // Must come before the test of modified_, because input still waiting in a control sets
        // that flag only when it is written to its field.
        UpdateRecord();
        if (modified_)
            Post();
        else
            Cancel();
    } else if (state_ == dsSetKey) {
        Post();
    }
}

void TDataSet::ClearFields() {
    if (state_ != dsEdit && state_ != dsInsert) DatabaseError(SNotEditing, this);
    DataEvent(deCheckBrowseMode, 0);
    InternalInitRecord(ActiveBuffer());
    if (state_ != dsSetKey) GetCalcFields(ActiveBuffer());
    DataEvent(deRecordChange, 0);
}

// ---- States, events, calculated fields -----------------------------------------------------

void TDataSet::SetState(TDataSetState value) {
    if (state_ == value) return;
    state_ = value;
    modified_ = false;
    DataEvent(deUpdateState, 0);
}

// Changes the state with no event and without touching modified_, so a calculation in the middle
// of an edit goes unnoticed by the controls. The caller must put the returned state back.
TDataSetState TDataSet::SetTempState(TDataSetState value) {
    const TDataSetState previous = state_;
    state_ = value;
    return previous;
}

void TDataSet::DataEvent(TDataEvent event, std::intptr_t info) {
    switch (event) {
    case deDataSetScroll:
    case deUpdateRecord:
    case deCheckBrowseMode:
    case deFocusControl:
    case deParentScroll:
        break;
    case deDataSetChange:
        // Moving the cursor shows other records but changes no data, so the stamp stays as it was
        // when movingCursor_ is set.
        if (!movingCursor_) changeStamp_ = NextChangeStamp();
        break;
    default:
        changeStamp_ = NextChangeStamp();
        break;
    }
    switch (event) {
    case deFieldChange: {
        auto* field = reinterpret_cast<TField*>(info);
        // Only fields of these two kinds mark the record as changed; a new calculated or lookup
        // value alone gives no reason to post.
        if (field->GetFieldKind() == fkData || field->GetFieldKind() == fkInternalCalc) modified_ = true;
        UpdateCalcFieldsAfterChange();
        field->Change();
        break;
    }
    case dePropertyChange:
        fieldDefs_->SetUpdated(false);
        break;
    default:
        break;
    }
    if (disableCount_ == 0) {
        // A handler may unlink (or free) a data source while it is told: tell only those still linked.
        const std::vector<TDataSource*> sources = dataSources_;
        for (TDataSource* source : sources)
            if (std::find(dataSources_.begin(), dataSources_.end(), source) != dataSources_.end())
                source->DataEvent(event, info);
    } else if ((event == deUpdateState && state_ == dsInactive) || event == deLayoutChange) {
        // While the controls are disabled the event is not passed on. A closing or a layout change
        // is remembered, so that EnableControls sends deLayoutChange instead of the milder
        // deDataSetChange.
        enableEvent_ = deLayoutChange;
    }
}

void TDataSet::CursorMoved() {
    TRestore<bool> moving(movingCursor_, true);
    DataEvent(deDataSetChange, 0);
}

void TDataSet::UpdateCalcFieldsAfterChange() {
    if (state_ != dsSetKey && autoCalcFields_ && calcFieldsSize_ > 0 && !buffers_.empty())
        GetCalcFields(ActiveBuffer());
}

void TDataSet::GetCalcFields(TRecordBuffer buffer) {
    if (calcFieldsSize_ == 0 && !hasCalcFields_) return;
    // The temporary state directs field writes to the calculation buffer, and ends when this
    // object goes out of scope, also after an exception.
    TTempState calculating(this, dsCalcFields);
    CalculateFields(buffer);
}

void TDataSet::CalculateFields(TRecordBuffer buffer) {
    calcBuffer_ = buffer;
    if (state_ != dsInternalCalc) {
        ClearCalcFields(calcBuffer_);
        // A lookup whose lookup dataset is closed now stays Null, as if computed now.
        std::uint64_t kept = std::uint64_t{lookupGeneration_} << 32;
        for (int i = 0; i < fields_->GetCount(); ++i) {
            TField* field = fields_->GetFields(i);
            if (field->GetFieldKind() != fkLookup) continue;
            if (field->lookupBit_ < 0)
                field->CalcLookupValue();
            else if (!field->lookupDataSet_ || !field->lookupDataSet_->GetActive())
                kept |= std::uint64_t{1} << field->lookupBit_;
        }
        if (lookupState_) SetFieldData(lookupState_.get(), &kept);
    }
    DoOnCalcFields();
}

// Reads a lookup value, computing it first when the record's state is from another generation or
// lacks the field's bit. Later reads of the same record find the bit set and take the stored
// value.
bool TDataSet::GetLookupData(TField* field, void* buffer) {
    std::uint64_t kept = 0;
    if (lookupState_ && GetFieldData(lookupState_.get(), &kept) &&
        ((kept >> 32) != lookupGeneration_ || (kept & (std::uint64_t{1} << field->lookupBit_)) == 0))
        return ComputeLookup(field, kept, buffer);
    return GetFieldData(field, buffer);
}

bool TDataSet::ComputeLookup(TField* field, std::uint64_t kept, void* buffer) {
    // In a new generation the bits of the old one mean nothing, so all are dropped before this
    // field's bit is added.
    if ((kept >> 32) != lookupGeneration_) kept = std::uint64_t{lookupGeneration_} << 32;
    kept |= std::uint64_t{1} << field->lookupBit_;
    // The value is written where the read goes, as a calculation: browse, edit and insert read the
    // active record, the calculation and the filter their own.
    switch (state_) {
    case dsBrowse:
    case dsEdit:
    case dsInsert: {
        TRestore<TRecordBuffer> calculated(calcBuffer_, ActiveBuffer());
        TTempState calculating(this, dsCalcFields);
        // Stored before the value is computed, so reading the same lookup during its own
        // calculation finds the bit set and does not start over.
        SetFieldData(lookupState_.get(), &kept);
        field->CalcLookupValue();
        break;
    }
    case dsCalcFields:
    case dsFilter:
        SetFieldData(lookupState_.get(), &kept);
        field->CalcLookupValue();
        break;
    default: {
        // Other states read records a calculation cannot write (old values): computed for this read.
        const Variant value = field->LookupValue();
        if (!lookupScratch_) lookupScratch_ = AllocRecordBuffer();
        TRestore<TRecordBuffer> calculated(calcBuffer_, lookupScratch_);
        TTempState calculating(this, dsCalcFields);
        ClearCalcFields(lookupScratch_);
        field->SetAsVariant(value);
        return GetFieldData(field, buffer);
    }
    }
    return GetFieldData(field, buffer);
}

// Takes a mask as in keyOfLookups_, so 5 means the lookups with bits 0 and 2. It has to run before
// the key is overwritten, since it fixes the values that belong to the old key.
void TDataSet::KeepLookups(std::uint32_t lookups) {
    // A recalculation after the write computes them anew; otherwise they keep the old keys' values.
    if ((state_ == dsEdit || state_ == dsInsert) ? autoCalcFields_
                                                 : state_ != dsCalcFields && state_ != dsFilter)
        return;
    for (int i = 0; i < fields_->GetCount(); ++i) {
        TField* field = fields_->GetFields(i);
        // The null buffer asks for no copy of the value; the call is made for its effect of
        // computing and storing it.
        if (field->lookupBit_ >= 0 && (lookups >> field->lookupBit_) & 1) GetLookupData(field, nullptr);
    }
}

void TDataSet::DisableControls() {
    // Calls may be nested: only the outermost one notes the state and resets the event to send, so
    // inner pairs do not lose what happened since.
    if (disableCount_ == 0) {
        disableState_ = state_;
        enableEvent_ = deDataSetChange;
    }
    ++disableCount_;
}

void TDataSet::EnableControls() {
    if (disableCount_ == 0) return;
    if (--disableCount_ == 0) {
        // The change of state is announced before the change of data, so the links know the
        // dataset's state when they read the records again.
        if (disableState_ != state_) DataEvent(deUpdateState, 0);
        // Changes made meanwhile took their stamps as they were made.
        TRestore<bool> moving(movingCursor_, true);
        // Sent only if the dataset was open both before and now; otherwise the state event above
        // has already told the links of the opening or closing.
        if (disableState_ != dsInactive && state_ != dsInactive) DataEvent(enableEvent_, 0);
    }
}

void TDataSet::AddDataSource(TDataSource* dataSource) {
    dataSources_.push_back(dataSource);
    // The new source's links may want more records than the ring holds, and a source leaving may
    // let it shrink.
    UpdateBufferCount();
}

void TDataSet::RemoveDataSource(TDataSource* dataSource) {
    dataSources_.erase(std::remove(dataSources_.begin(), dataSources_.end(), dataSource), dataSources_.end());
    UpdateBufferCount();
}

// Follows the chain of master datasets upward from the source. If a detail's master is this
// dataset, the answer is true at the second step; a chain that ends without meeting it gives
// false.
bool TDataSet::IsLinkedTo(TDataSource* dataSource) const {
    for (TDataSet* dataSet = dataSource ? dataSource->GetDataSet() : nullptr; dataSet;) {
        if (dataSet == this) return true;
        TDataSource* master = dataSet->GetDataSource();
        dataSet = master ? master->GetDataSet() : nullptr;
    }
    return false;
}

void TDataSet::SetFiltered(bool value) {
    filtered_ = value;
}

void TDataSet::SetOnFilterRecord(const TFilterRecordEvent& value) {
    onFilterRecord_ = value;
}

void TDataSet::SetBlockReadSize(int value) {
    blockReadSize_ = value;
}

// ---- Bookmarks -----------------------------------------------------------------------------

bool TDataSet::BookmarkAvailable() const {
    // A new record that is not stored yet carries another flag than bfCurrent, so it has no
    // bookmark to offer.
    return (state_ == dsBrowse || state_ == dsEdit || state_ == dsInsert) && !IsEmpty() &&
           GetBookmarkFlag(ActiveBuffer()) == bfCurrent;
}

TBookmarkStr TDataSet::GetBookmarkStr() const {
    if (!BookmarkAvailable()) return {};
    // The length is bookmarkSize_ because the bytes are raw data and may contain zeros. An empty
    // string means there was no bookmark, and SetBookmarkStr ignores it.
    TBookmarkStr result(static_cast<std::size_t>(bookmarkSize_), '\0');
    GetBookmarkData(ActiveBuffer(), result.data());
    return result;
}

void TDataSet::SetBookmarkStr(const TBookmarkStr& value) {
    if (!value.empty()) GotoBookmark(value.data());
}

// The caller owns the result and must hand it to FreeBookmark. Null means there is no stored
// active record.
TBookmark TDataSet::GetBookmark() const {
    if (!BookmarkAvailable()) return nullptr;
    auto* bookmark = new char[static_cast<std::size_t>(bookmarkSize_)];
    GetBookmarkData(ActiveBuffer(), bookmark);
    return bookmark;
}

void TDataSet::FreeBookmark(TBookmark bookmark) {
    delete[] bookmark;
}

void TDataSet::GotoBookmark(TBookmark bookmark) {
    if (!bookmark) return;
    CheckBrowseMode();
    DoBeforeScroll();
    InternalGotoBookmark(bookmark);
    {
        TRestore<bool> moving(movingCursor_, true);
        // With rmExact a bookmark whose record has gone raises an error instead of landing on a
        // neighbour. The record found is placed in the middle of the ring.
        Resync({rmExact, rmCenter});
    }
    DoAfterScroll();
}

// ---- Searching -----------------------------------------------------------------------------

bool TDataSet::Locate(const std::string& keyFields, const Variant& keyValues, TLocateOptions options) {
    return false;
}

Variant TDataSet::Lookup(const std::string& keyFields, const Variant& keyValues,
                         const std::string& resultFields) {
    // Datasets without a search of their own walk from the first record with the controls
    // disabled and return to where they were.
    CheckBrowseMode();
    // An empty dataset has no record to compare, and the result is Null, as when nothing matches.
    if (IsEmpty()) return Variant::Null();
    std::vector<TField*> keys;
    GetFieldList(keys, keyFields);
    auto matches = [&] {
        for (std::size_t i = 0; i < keys.size(); ++i) {
            // A single key field is compared with the value itself; several take their values from
            // an array in the same order, counted from its lower bound. For "Id;Year" the array
            // holds the Id first.
            const Variant& key =
                keys.size() == 1 ? keyValues : keyValues[keyValues.LowBound() + static_cast<int>(i)];
            // A Null or empty key matches only a Null field and is never passed to VarCompare.
            if (VarIsNull(key) || VarIsEmpty(key) ? !keys[i]->IsNull()
                                                  : VarCompare(keys[i]->GetAsVariant(), key) != 0)
                return false;
        }
        return true;
    };
    DisableControls();
    auto enable = [](TDataSet* dataSet) { dataSet->EnableControls(); };
    // The guards are destroyed in reverse order: the bookmark is freed first and the controls are
    // enabled last, also when the search throws.
    std::unique_ptr<TDataSet, decltype(enable)> controlsGuard(this, enable);
    auto release = [this](TBookmark bookmark) { FreeBookmark(bookmark); };
    std::unique_ptr<const char, decltype(release)> start(GetBookmark(), release);
    Variant result = Variant::Null();
    // If the active record already matches, the cursor does not move at all, and no way back is
    // needed.
    if (!matches()) {
        First();
        while (!eof_ && !matches())
            Next();
        // The result must be read before going back, since the fields show the active record.
        if (!eof_) result = GetFieldValues(resultFields);
        if (start && BookmarkValid(start.get())) GotoBookmark(start.get());
    } else {
        result = GetFieldValues(resultFields);
    }
    return result;
}

TStream* TDataSet::CreateBlobStream(TField* field, TBlobStreamMode mode) {
    return nullptr;
}
