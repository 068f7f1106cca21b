// The dataset's record cache and navigation: rows kept client-side or read from the statement's
// cursor, filtering, bookmarks and record numbers.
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

// DisableControls for a scope.
class TControlsDisabled {
public:
    // Paired with the destructor, so controls are enabled again even when the scope is left by an
    // exception, such as a failing Open in RefreshResults.
    explicit TControlsDisabled(TDataSet* dataSet) : dataSet_(dataSet) { dataSet_->DisableControls(); }
    ~TControlsDisabled() { dataSet_->EnableControls(); }
    TControlsDisabled(const TControlsDisabled&) = delete;
    TControlsDisabled& operator=(const TControlsDisabled&) = delete;

private:
    TDataSet* dataSet_;
};

} // namespace

// ---- cache ---------------------------------------------------------------------------------

TRecordBuffer TCustomOdDataSet::NewCacheRecord(int index) {
    // A dataset that is neither editable nor caching updates gets bare rows, which leave out the
    // calculated fields' area. Switching either option on while such rows exist would need rows of
    // the full layout.
    TRow row = NewRow(!editable_ && !cachedUpdates_);
    // The bookmark of a cache row is a running number, counted up before use so that the first row
    // gets 1. It names the row, not its position: a row inserted between numbers 3 and 4 of a
    // ten-row cache gets 11.
    Store(BookmarkBytes(row.get()), static_cast<std::int32_t>(++bookmarkCounter_));
    RecInfo(row.get()).BookmarkFlag = bfInserted;
    // The pointer stays valid after the move and when the vector grows or shifts, because the
    // vector holds only the owning pointers, not the row bytes.
    TRecordBuffer result = row.get();
    // An index outside the cache, such as the -1 that ReadIntoCache passes, appends the row.
    if (index < 0 || index >= static_cast<int>(cache_.size()))
        cache_.push_back(std::move(row));
    else
        cache_.insert(cache_.begin() + index, std::move(row));
    return result;
}

// Reads on until the cache holds at least count rows, or to the end of the result when count is
// -1. Whole row sets are taken, so the cache can end up larger than asked: with 10 rows per fetch,
// a count of 25 leaves 30 rows if the result has that many.
void TCustomOdDataSet::ReadIntoCache(int count) {
    if (fetchedAll_) return;
    while (count == -1 || static_cast<int>(cache_.size()) < count) {
        if (!statement_->FetchNext() || statement_->NumRowsFetched() == 0) break;
        const int rows = static_cast<int>(statement_->NumRowsFetched());
        for (int row = 1; row <= rows; ++row)
            ReadRow(row, NewCacheRecord(-1));
    }
    // Falling short of count means the statement ran out. A result that ends exactly at count is
    // not noticed here; the next request for more rows finds the end. Once the mark is set, the
    // statement is no longer fetched from.
    if (count == -1 || static_cast<int>(cache_.size()) < count) fetchedAll_ = true;
}

// Positions count from 1; 0 stands before the first row and size + 1 after the last. A negative
// position counts back from the end, which requires reading the whole result first. With 10 rows,
// -1 gives 10, -3 gives 8, and -11 reaches past the start and gives 0.
void TCustomOdDataSet::SetCachePosition(int position) {
    if (position < 0) {
        ReadIntoCache(-1);
        const int count = static_cast<int>(cache_.size());
        cachePosition_ = count >= -position ? position + count + 1 : 0;
        return;
    }
    // Only as many rows as the position needs are read. If the result ends earlier, the position
    // stops one past the last row: asking for 15 of 10 rows gives 11.
    if (static_cast<int>(cache_.size()) < position) ReadIntoCache(position);
    cachePosition_ =
        static_cast<int>(cache_.size()) < position ? static_cast<int>(cache_.size()) + 1 : position;
}

// Moves the cache position the way the statement's cursor would move and answers whether it now
// stands on a row. The position changes even when the answer is false, and InternalFirst and
// InternalLast rely on that to park before or after the rows.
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
        // Without this check, stepping back from 0 would pass -1 to SetCachePosition, which means
        // the last row and would read the whole result.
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
        // The position is 1-based and the index 0-based, so these are the current, the next and
        // the previous row.
        for (int index : {cachePosition_ - 1, cachePosition_, cachePosition_ - 2})
            if (index >= 0 && index < count && numberAt(index) == value) found = index;
        // Falls back to a scan of the rows already cached. No further rows are fetched, because a
        // row has no number before it is in the cache.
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

// Raises a usage error when the position is before the first or after the last row. The returned
// buffer belongs to the cache.
TRecordBuffer TCustomOdDataSet::CurrentCacheRecord() const {
    if (cachePosition_ < 1 || cachePosition_ > static_cast<int>(cache_.size()))
        UsageError("Current record not found in cache.");
    return cache_[static_cast<std::size_t>(cachePosition_ - 1)].get();
}

std::vector<char> TCustomOdDataSet::CurrentBookmark() {
    if (cached_) {
        TRecordBuffer row = CurrentCacheRecord();
        // Four bytes are the size of the 32-bit number that NewCacheRecord stored.
        return std::vector<char>(BookmarkBytes(row), BookmarkBytes(row) + 4);
    }
    return statement_->GetBookmark();
}

bool TCustomOdDataSet::FetchFirst() {
    if (cached_) return FetchCache(SQL_FETCH_FIRST, 0);
    // Each uncached fetch method sets this mark, because InternalFirst uses it to tell whether a
    // forward-only cursor has moved yet.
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
    // Settles a pending edit before the cursor leaves the active row. CursorPosChanged afterwards
    // tells the framework that the cursor no longer matches that row.
    CheckBrowseMode();
    FetchLast();
    CursorPosChanged();
}

int TCustomOdDataSet::DoRowCount(TObject*) {
    if (!cached_) return -1;
    FetchAll();
    return static_cast<int>(cache_.size());
}

// Tells whether an uncached row is to be passed over, either because the statement reports it as
// not valid or because its bookmark is among the deleted ones. Without a bookmark the second test
// cannot be made, and the row is kept.
bool TCustomOdDataSet::IsRowSkipped(const std::vector<char>& bookmark) {
    if (cached_) return false;
    if (!statement_->RowValid(1)) return true;
    if (bookmark.empty()) return false;
    return std::find(deletedBookmarks_.begin(), deletedBookmarks_.end(), bookmark) != deletedBookmarks_.end();
}

int TCustomOdDataSet::HeldIndex(const char* bookmark) const {
    // Dropping rows shifts the indexes of those behind them, so the map is rebuilt here on the
    // first lookup after DropHeld rather than at each drop.
    if (heldIndexesStale_) {
        heldIndexes_.clear();
        for (std::size_t i = 0; i < held_.size(); ++i)
            heldIndexes_.emplace(
                std::string(BookmarkBytes(held_[i].get()), static_cast<std::size_t>(rowBookmarkSize_)),
                static_cast<int>(i));
        heldIndexesStale_ = false;
    }
    const auto found = heldIndexes_.find(std::string(bookmark, static_cast<std::size_t>(rowBookmarkSize_)));
    return found == heldIndexes_.end() ? -1 : found->second;
}

// Finds the held row with the bookmark of source, or adds one. A new row gets only the bookmark;
// the caller fills in the rest, as HoldRecord does.
TRecordBuffer TCustomOdDataSet::HeldRecord(TRecordBuffer source) {
    const int index = HeldIndex(BookmarkBytes(source));
    if (index >= 0) return held_[static_cast<std::size_t>(index)].get();
    held_.push_back(NewRow());
    TRecordBuffer row = held_.back().get();
    std::memcpy(BookmarkBytes(row), BookmarkBytes(source), static_cast<std::size_t>(rowBookmarkSize_));
    // The HeldIndex call above has already rebuilt a stale map, so adding this single entry keeps
    // it complete.
    heldIndexes_.emplace(std::string(BookmarkBytes(row), static_cast<std::size_t>(rowBookmarkSize_)),
                         static_cast<int>(held_.size()) - 1);
    return row;
}

void TCustomOdDataSet::DropHeld(const std::function<bool(TRecordBuffer)>& drop) {
    held_.erase(std::remove_if(held_.begin(), held_.end(), [&](const TRow& row) { return drop(row.get()); }),
                held_.end());
    heldIndexesStale_ = true;
}

// Holding a row a second time overwrites its earlier copy, since the bookmark finds the same held
// row.
void TCustomOdDataSet::HoldRecord(TRecordBuffer source) {
    CopyRecord(source, HeldRecord(source), true);
}

// ---- navigation ----------------------------------------------------------------------------

bool TCustomOdDataSet::FilterAccepts() {
    // FindRecord sets findFilter_ to apply the handler even while Filtered is off. Without a
    // handler, every row is accepted.
    if (!GetFiltered() && !findFilter_) return true;
    bool accept = true;
    const TFilterRecordEvent& handler = GetOnFilterRecord();
    if (!handler) return true;
    // The handler reads fields in the dsFilter state, for which the candidate row is placed in
    // filterBuffer_ below.
    TTempState filterState(this, dsFilter);
    const std::vector<char> bookmark = CurrentBookmark();
    TRecordBuffer buffer = filterBuffer_.get();
    if (cached_) {
        CopyRecord(CurrentCacheRecord(), buffer, true);
    } else {
        // A held copy takes precedence over the statement's values for the same row, as it does in
        // GetRecord, so the filter judges the row that will be shown.
        const int held = bookmark.empty() ? -1 : HeldIndex(bookmark.data());
        if (held >= 0)
            CopyRecord(held_[static_cast<std::size_t>(held)].get(), buffer, true);
        else
            ReadRow(1, buffer);
    }
    try {
        handler(this, accept);
    } catch (...) {
        // The exception goes to the framework's handling. If that returns, accept keeps the value
        // it had when the handler failed, which is true unless the handler changed it first.
        InternalHandleException();
    }
    return accept;
}

// Moves the cursor as mode asks, passing over deleted and filtered rows, then fills the buffer
// from the cache, a held copy or the statement, in that preference. When no row is found, the
// buffer is initialised as an empty record and the reason returned.
TGetResult TCustomOdDataSet::GetRecord(TRecordBuffer buffer, TGetMode mode, bool doCheck) {
    TGetResult result = grOK;
    // The uncached row's bookmark, taken once per row: each one is a driver call.
    std::vector<char> bookmark;
    auto accepted = [&] {
        if (!cached_) {
            // The bookmark of the last row tested stays in the outer variable, and the copying
            // step below uses it to look for a held row.
            bookmark = CurrentBookmark();
            if (IsRowSkipped(bookmark)) return false;
        }
        return FilterAccepts();
    };
    switch (mode) {
    case gmCurrent: {
        TRecordBuffer active = ActiveBuffer();
        const TBookmarkFlag flag = active ? GetBookmarkFlag(active) : bfCurrent;
        // Rereading the current row does not move the cursor, so a buffer marked as before the
        // first or after the last row has nothing to read.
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
        // A forward-only cursor cannot step back; the error result keeps this apart from reaching
        // the first row, which gives grBOF.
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
        // Without a bookmark a held copy cannot be looked up, so the active buffer, which has any
        // changes made to the row, is the source. If it is the target itself, nothing needs
        // copying.
        if (ActiveBuffer() && ActiveBuffer() != buffer) CopyRecord(ActiveBuffer(), buffer, true);
    } else {
        const int held = bookmark.empty() ? -1 : HeldIndex(bookmark.data());
        if (held >= 0) {
            CopyRecord(held_[static_cast<std::size_t>(held)].get(), buffer, true);
        } else {
            ReadRow(1, buffer);
            // Buffers are reused, so the area is cleared first; otherwise a shorter bookmark would
            // keep trailing bytes of an earlier row.
            std::memset(BookmarkBytes(buffer), 0, static_cast<std::size_t>(rowBookmarkSize_));
            std::memcpy(BookmarkBytes(buffer), bookmark.data(),
                        std::min(bookmark.size(), static_cast<std::size_t>(rowBookmarkSize_)));
            RecInfo(buffer).UpdateStatus = usUnmodified;
            // An index of -1 marks a row that is not in the cache.
            RecInfo(buffer).CacheIndex = -1;
        }
    }
    RecInfo(buffer).BookmarkFlag = bfCurrent;
    // Comes last because calculated fields are worked out from the values just placed in the
    // buffer.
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
    // Leaves the cursor before the first row, so that the next gmNext delivers it. In the cache
    // the position goes to 1 and then to 0.
    FetchFirst();
    FetchPrev();
}

void TCustomOdDataSet::InternalLast() {
    // The mirror of InternalFirst: with 10 cached rows the position goes to 10 and then to 11, so
    // the next gmPrior delivers the last row. In the cache this reads the whole result.
    FetchLast();
    FetchNext();
}

void TCustomOdDataSet::InternalGotoBookmark(TBookmark bookmark) {
    // A null bookmark leaves the cursor where it is. In the cache, a bookmark that no row has
    // raises a usage error.
    if (bookmark) FetchBookmark(bookmark);
}

void TCustomOdDataSet::InternalSetToRecord(TRecordBuffer buffer) {
    if (buffer) InternalGotoBookmark(BookmarkBytes(buffer));
}

// Zero means equal bookmarks. Otherwise the sign follows the first differing byte, compared
// unsigned, and says nothing about which row comes first in the result. A single null gives 1 on
// either side.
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
    // A row outside the result lands on the nearest end. With 10 cached rows, 15 stops at position
    // 11 and steps back to 10, while 0 stands before the rows and steps on to 1. The result is
    // then true, and false only if that step finds no row either.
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
    // Reopens only for an active master that is not in the middle of entering a search key.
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
            // Parameters take their values from the master's fields of the same name; those
            // without such a field keep what they have.
            param->AssignField(field);
            // Cleared after the assignment, so the parameter ends up not bound whatever
            // AssignField does to the mark.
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
    // The cache may have read ahead of the active row, so it is first set back to that row by its
    // bookmark; only then is cachePosition_ the record number.
    InternalSetToRecord(buffer);
    return cachePosition_;
}

void TCustomOdDataSet::SetRecNo(int value) {
    if (!cached_) return;
    CheckActive();
    TRecordBuffer buffer = GetActiveRecBuf();
    if (!buffer || IsEmpty()) return;
    InternalSetToRecord(buffer);
    // Setting the number the row already has does nothing, which avoids needless scroll events.
    if (value != cachePosition_) MoveAbsolute(value);
}

void TCustomOdDataSet::SetFiltered(bool value) {
    TDataSet::SetFiltered(value);
    // The filter is applied while rows are fetched, so an open dataset must be reopened for the
    // change to take effect.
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
    // Puts the cursor on the active row, where a search without restart begins. CursorPosChanged
    // follows because the search will move the cursor away again.
    UpdateCursorPos();
    CursorPosChanged();
    TGetResult result;
    {
        // The forced filter ends with this block. Were it still on during Resync, the rows around
        // the match would be filtered too, even with Filtered off.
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
