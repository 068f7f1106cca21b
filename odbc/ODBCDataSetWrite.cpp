// Writing the dataset's rows: posting and deleting through OnUpdateRecord, the update object or the
// statement's own row writing, and cached updates kept until every kind of change is written.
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
#include <unordered_set>

using namespace OdDataSetSupport;

namespace {

// The statement gets no owning component, so the unique_ptr is what frees it, also when Execute
// throws. Parsing is switched off so that the fixed savepoint texts are not searched for
// parameters.
void RunStatement(THdbc* connection, const char* sql) {
    std::unique_ptr<THstmt, TObjectFree> statement(new THstmt(nullptr));
    statement->SethDbc(connection);
    statement->SetSQLParsing(false);
    statement->SetSQL(sql);
    statement->Execute();
}

// ODBC takes an integer attribute value in the pointer argument, hence the casts. The return code
// is not looked at, so a refusal raises nothing and the destructor of TAtomicWrites can call this.
void AutoCommitOn(THdbc* connection) {
    SQLSetConnectAttr(connection->GetHandle(), SQL_ATTR_AUTOCOMMIT,
                      reinterpret_cast<SQLPOINTER>(static_cast<std::uintptr_t>(SQL_AUTOCOMMIT_ON)), 0);
}

} // namespace

// Opens the scope that its destructor undoes unless Commit ran. Inside a caller's transaction it
// sets a savepoint, so a failure takes back only the writes made here; otherwise it starts a
// transaction of its own. With a null or closed connection the whole object does nothing.
TAtomicWrites::TAtomicWrites(THdbc* connection) {
    if (!connection || !connection->GetConnected()) return;
    savepoint_ = connection->GetInTransaction();
    if (savepoint_)
        RunStatement(connection, "SAVEPOINT OdApplyUpdates");
    else
        connection->StartTransact();
    // Set last: a non-null connection_ means that there is a savepoint or transaction still to be
    // finished.
    connection_ = connection;
}

// Undoes the writes when Commit did not complete. Exceptions are swallowed because the destructor
// may be running while another one unwinds.
TAtomicWrites::~TAtomicWrites() {
    if (!connection_) return;
    try {
        if (savepoint_) {
            RunStatement(connection_, "ROLLBACK TO SAVEPOINT OdApplyUpdates");
            // ROLLBACK TO undoes the work but leaves the savepoint itself in place, so it is
            // released separately.
            RunStatement(connection_, "RELEASE SAVEPOINT OdApplyUpdates");
        } else {
            connection_->Rollback();
        }
    } catch (...) {}
    // Stands outside the try block so that it also runs after a failed rollback. Within a caller's
    // transaction autocommit must stay as it is, or that transaction would end here.
    if (!savepoint_) AutoCommitOn(connection_);
}

void TAtomicWrites::Commit() {
    if (!connection_) return;
    if (savepoint_) {
        RunStatement(connection_, "RELEASE SAVEPOINT OdApplyUpdates");
    } else {
        connection_->Commit();
        AutoCommitOn(connection_);
    }
    // Reached only when nothing above threw. If the release or the commit fails, connection_ is
    // still set and the destructor rolls back.
    connection_ = nullptr;
}

// Writes several data sets as one unit, in the order of the vector, followed by moreWrites. The
// transaction belongs to the first non-null connection found among them. If any step throws, no
// data set forgets its changes, so all of them stay pending and can be applied again.
void ApplyUpdatesTogether(const std::vector<TCustomOdDataSet*>& dataSets,
                          const std::function<void()>& moreWrites) {
    THdbc* connection = nullptr;
    for (TCustomOdDataSet* dataSet : dataSets)
        if (!connection) connection = dataSet->GethDbc();
    {
        TAtomicWrites writes(connection);
        for (TCustomOdDataSet* dataSet : dataSets)
            dataSet->WriteUpdates();
        if (moreWrites) moreWrites();
        writes.Commit();
    }
    // Runs after the inner block, when the commit has succeeded. WriteUpdates left the marks in
    // place, so each data set still knows which changes to drop.
    for (TCustomOdDataSet* dataSet : dataSets)
        dataSet->ForgetUpdates();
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
    // Starts as true, so without an OnUpdateRecord handler the write goes ahead. A handler that
    // has written or wants to skip the row sets it to false, and then the update object is not
    // asked either.
    bool apply = true;
    updateRecord(apply);
    if (!apply) return false;
    TOdUpdateObject* updateObject = dataSet->GetUpdateObject();
    if (updateObject && updateObject->HasSQL(kind)) {
        updateObject->Apply(kind);
        // The update object has written the row; false keeps the statement from writing it a
        // second time.
        return false;
    }
    return true;
}

} // namespace

// Like DoUpdate and DoDelete, answers true when the statement must write the row itself, and false
// when the row is dealt with or skipped. Both parameters are ignored.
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

// Writes one cached change. The two indexes name the row in cache_ and its before-image in held_,
// with -1 for none: an insert has no before-image and a delete has no cache row. They must be set
// before the write, since OnUpdateRecord and the update object run inside it. Errors other than
// EODBC bypass OnUpdateError.
bool TCustomOdDataSet::WriteApplied(TUpdateKind kind, TRecordBuffer row, int applyIndex, int heldIndex) {
    applyIndex_ = applyIndex;
    heldIndex_ = heldIndex;
    try {
        WriteThroughStatement(row, kind == ukModify ? rfUpdate : kind == ukInsert ? rfInsert : rfDelete);
        return true;
    } catch (EODBC& error) {
        bool raiseError = true;
        DoUpdateError(&error, kind, raiseError);
        // Rethrowing ends the run and lets the surrounding TAtomicWrites roll back. A handler that
        // clears raiseError makes the loop go on with the next row instead.
        if (raiseError) throw;
        return false;
    }
}

// Writes a single row now, through row 1 of the statement's row buffers. The order is confirm,
// fill the cells, mark the target's columns, set the row flag, write.
void TCustomOdDataSet::WriteThroughStatement(TRecordBuffer buffer, unsigned short flag) {
    // Confirmed before the row's cells are filled: a row OnUpdateRecord or the update object writes
    // is never copied into them.
    const bool inserting = flag == rfInsert;
    TObject* sender = statement_.get();
    const bool own = inserting          ? DoInsert(sender, {})
                     : flag == rfUpdate ? DoUpdate(sender, {})
                                        : DoDelete(sender, {});
    if (!own) return;
    WriteRow(buffer, inserting);
    // After the cells: the target marks its left-out columns in them.
    hStmtOptions_->GetTarget()->Apply(inserting);
    statement_->SetRowFlag(1, flag);
    statement_->WriteRows(flag);
}

// Has two uses. Without cached updates it writes the given buffer at once; with them it ignores
// the buffer, which ApplyKinds passes as null, and walks the cache, writing each modified row or
// putting its before-image back.
void TCustomOdDataSet::UpdateRecords(TRecordBuffer buffer, bool apply) {
    if (!cachedUpdates_) {
        WriteThroughStatement(buffer, rfUpdate);
        return;
    }
    for (std::size_t i = 0; i < cache_.size(); ++i) {
        TRecordBuffer row = cache_[i].get();
        if (RecInfo(row).UpdateStatus != usModified) continue;
        if (apply) {
            // With its before-image, for the old values.
            WriteApplied(ukModify, row, static_cast<int>(i), HeldIndex(BookmarkBytes(row)));
        } else {
            const int held = HeldIndex(BookmarkBytes(row));
            if (held >= 0) CopyRecord(held_[static_cast<std::size_t>(held)].get(), row, false);
        }
    }
}

void TCustomOdDataSet::InsertRecords(TRecordBuffer buffer, bool apply) {
    if (!cachedUpdates_) {
        WriteThroughStatement(buffer, rfInsert);
        return;
    }
    // Cancelling needs nothing here, because the second pass of ApplyKinds erases the inserted
    // rows from the cache.
    if (!apply) return;
    for (std::size_t i = 0; i < cache_.size(); ++i) {
        TRecordBuffer row = cache_[i].get();
        if (RecInfo(row).UpdateStatus != usInserted) continue;
        WriteApplied(ukInsert, row, static_cast<int>(i), -1);
    }
}

void TCustomOdDataSet::DeleteRecords(TRecordBuffer buffer, bool apply) {
    if (!cachedUpdates_) {
        WriteThroughStatement(buffer, rfDelete);
        return;
    }
    // Deleted rows are no longer in cache_, so held_ is searched. It also holds the before-images
    // of modified rows, which the status check passes over.
    for (std::size_t i = 0; i < held_.size(); ++i) {
        TRecordBuffer row = held_[i].get();
        if (RecInfo(row).UpdateStatus != usDeleted) continue;
        if (apply) {
            WriteApplied(ukDelete, row, -1, static_cast<int>(i));
        } else {
            const int index = RecInfo(row).CacheIndex;
            // CacheIndex is where the row stood when it was deleted. If the cache has become too
            // short for it, -1 is passed: index 7 with 5 rows left gives -1, index 3 gives 3.
            TRecordBuffer restored = NewCacheRecord(index < static_cast<int>(cache_.size()) ? index : -1);
            CopyRecord(row, restored, false);
            RecInfo(restored).UpdateStatus = usUnmodified;
            RecInfo(restored).CacheIndex = -1;
        }
    }
}

// The cells are filled from the buffer first, then the statement refreshes row 1, and ReadRow
// brings the fresh values back into the same buffer.
void TCustomOdDataSet::RefreshRecords(TRecordBuffer buffer) {
    WriteRow(buffer, false);
    statement_->SetRowFlag(1, rfRefresh);
    hStmtOptions_->GetTarget()->Apply(false);
    statement_->RefreshRows();
    ReadRow(1, buffer);
}

// Runs one step over the chosen kinds. Write does only the first pass, Forget only the second, and
// Cancel both for each kind in turn. Nothing in the cache's marks changes during Write, which is
// what lets a failed run be repeated in full.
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
            // Collects the before-images by buffer address and drops them in one go, because
            // positions in held_ shift once a row is removed.
            std::unordered_set<TRecordBuffer> forget;
            for (auto it = cache_.rbegin(); it != cache_.rend(); ++it) {
                if (RecInfo(it->get()).UpdateStatus != usModified) continue;
                RecInfo(it->get()).UpdateStatus = usUnmodified;
                if (const int held = HeldIndex(BookmarkBytes(it->get())); held >= 0)
                    forget.insert(held_[static_cast<std::size_t>(held)].get());
            }
            DropHeld([&](TRecordBuffer row) { return forget.count(row) > 0; });
        } else if (kind == usInserted) {
            // Goes backwards so that erasing skips no row: after row 3 of 0 to 4 is erased, row 4
            // moves to 3, which has already been visited.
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
            // On Cancel this must follow the first pass, which copies the deleted rows back into
            // the cache from these held ones.
            DropHeld([&](TRecordBuffer row) { return RecInfo(row).UpdateStatus == usDeleted; });
        }
    };
    for (TUpdateStatus kind : order) {
        if (!kinds.Contains(kind)) continue;
        if (step != TKindStep::Forget) firstPass(kind);
        if (step != TKindStep::Write) secondPass(kind);
    }
}

// Applies the chosen kinds inside one transaction or savepoint. Does nothing when no change is
// pending, so no transaction is opened for it.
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

// Only writes; the caller supplies the transaction and calls ForgetUpdates after its commit, as
// ApplyUpdatesTogether does.
void TCustomOdDataSet::WriteUpdates() {
    if (GetUpdatesPending()) ApplyKinds({usModified, usInserted, usDeleted}, TKindStep::Write);
}

void TCustomOdDataSet::ForgetUpdates() {
    if (GetUpdatesPending()) ApplyKinds({usModified, usInserted, usDeleted}, TKindStep::Forget);
}

void TCustomOdDataSet::CancelUpdates(TUpdateStatusSet kinds) {
    if (!cachedUpdates_ || !GetActive()) return;
    const TDataSetState state = GetState();
    // An open edit or insert is abandoned first, as its buffer would otherwise outlive the cache
    // row it belongs to.
    if (state == dsEdit || state == dsInsert || state == dsSetKey) Cancel();
    if (!IsEmpty()) InternalSetToRecord(ActiveBuffer());
    ApplyKinds(kinds, TKindStep::Cancel);
    if (cachePosition_ == 0) FetchFirst();
    // Erased inserts can leave the position beyond the end: position 6 of 6 rows with two inserts
    // cancelled becomes 4.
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

// held_ covers modified and deleted rows, and pendingInserts_ the inserted ones, which have no
// held copy. Every place that adds or removes a cached insert must keep that counter right.
bool TCustomOdDataSet::GetUpdatesPending() const {
    // Without cached updates the held rows are copies of rows already written, not changes.
    return cachedUpdates_ && (!held_.empty() || pendingInserts_ > 0);
}

// A record still being inserted has no cache row yet and is answered from the state alone. For any
// other record the cache is moved to that row to read its mark.
TUpdateStatus TCustomOdDataSet::UpdateStatus() {
    if (!cachedUpdates_ || !GetActive()) return usUnmodified;
    TRecordBuffer buffer = GetActiveRecBuf();
    if (!buffer || cache_.empty()) return usUnmodified;
    if (GetState() == dsInsert) return usInserted;
    InternalSetToRecord(buffer);
    return static_cast<TUpdateStatus>(RecInfo(CurrentCacheRecord()).UpdateStatus);
}

// Without cached updates the row is written before the cache is touched, so a failed write throws
// and leaves the cache as it was. With them only the cache changes, and the write waits for
// ApplyUpdates.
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
        // Drops the last character of the list. The checks above must have refused an empty list
        // by then, as pop_back on an empty string is undefined.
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
            // The before-image is taken at the first edit only. A value changed from A to B and
            // then to C keeps A as its old value, and a row inserted in the cache stays an insert
            // when it is edited.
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
        // cachePosition_ counts from 1 and the cache index from 0. At position 3 of 5 rows the new
        // row takes index 2, and position 3 then names it.
        TRecordBuffer row = NewCacheRecord(cachePosition_ > 0 ? cachePosition_ - 1 : -1);
        if (cachePosition_ == 0 || cachePosition_ > static_cast<int>(cache_.size()) - 1)
            cachePosition_ = static_cast<int>(cache_.size());
        if (cachedUpdates_) {
            RecInfo(row).UpdateStatus = usInserted;
            ++pendingInserts_;
        }
        CopyRecord(active, row, false);
    }
    // Kept for DoAfterPost, which runs the query again and looks for the row by these values.
    if (!keyNames.empty()) {
        insertedKeyValues_ = GetFieldValues(keyNames);
        insertedKeyNames_ = std::move(keyNames);
    }
}

// Unlike InternalPost it takes the row from the given buffer, leaves cachePosition_ alone and
// records no key for locating the row.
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
    // Copied before the delete; it joins deletedBookmarks_ at the end only if the delete did not
    // throw.
    if (!cached_) bookmark.assign(BookmarkBytes(active), BookmarkBytes(active) + rowBookmarkSize_);
    if (!cachedUpdates_) DeleteRecords(active, true);
    if (cached_) {
        TRecordBuffer row = CurrentCacheRecord();
        const int index = cachePosition_ - 1;
        const unsigned char mark = RecInfo(row).UpdateStatus;
        // A row known to the database moves to held_ as deleted. A modified one already has its
        // before-image there, which must not be overwritten with the edited values, so only an
        // unmodified row is copied.
        if (cachedUpdates_ && mark != usInserted) {
            TRecordBuffer held = HeldRecord(row);
            if (mark == usUnmodified) CopyRecord(row, held, true);
            RecInfo(held).UpdateStatus = usDeleted;
            RecInfo(held).CacheIndex = index;
        } else if (cachedUpdates_) {
            // The row was never written, so deleting it just takes back the pending insert and
            // leaves nothing to apply.
            --pendingInserts_;
        }
        cache_.erase(cache_.begin() + index);
        if (cachePosition_ > static_cast<int>(cache_.size()))
            cachePosition_ = static_cast<int>(cache_.size()) + 1;
        return;
    }
    deletedBookmarks_.push_back(std::move(bookmark));
}

// With cached updates the database is not read, so pending changes are not overwritten. Otherwise
// the fresh values also replace the copy in the cache, or the held copy when there is no cache.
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

// Saves the record's old values before the base class goes on, while the active buffer is still
// unedited. DoAfterPost and DoAfterCancel blank them again.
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
        // Names and values move to locals and the members are cleared before the query runs again,
        // so a failure in RefreshResults or Locate cannot leave a stale key for a later post.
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
