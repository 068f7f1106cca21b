// Rowset positioning over the rows of a result, following the ODBC rules of SQLFetchScroll for
// static cursors (including the cut rowsets at the start, reported as 01S06 by the caller).

#include "engine/driver/Cursor.h"

#include "engine/core/ColumnRead.h"
#include "engine/driver/Diagnostics.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace vemra::driver {
namespace {

// Pre-increment makes 1 the first number handed out, so 0 stays free to mean that no columns were
// read yet.
std::uint64_t NextSerial() {
    static std::atomic<std::uint64_t> last{0};
    return ++last;
}

// What a closed cursor keeps of its cells and text for the next execution of its statement; beyond
// it, the memory goes back.
constexpr size_t keptBytes = 16 * 1024 * 1024;

} // namespace

Cursor::Cursor(vemra::Statement& source, bool scrollable, SQLULEN maxRows) : scrollable_(scrollable) {
    Open(source, scrollable, maxRows);
}

// Rows the driver made are packed at once, text copied into the cursor's blocks, so nothing points
// into `rows` after the return. source_ stays null and streaming_ false, so FetchRowset moves over
// them as over a static cursor's rows, even when scrollable is false.
Cursor::Cursor(std::vector<vemra::ColumnInfo> columns, std::vector<Row> rows, bool scrollable)
    : ownColumns_(std::move(columns)), columns_(&ownColumns_), width_(ownColumns_.size()),
      columnsSerial_(NextSerial() << 1 | 1), scrollable_(scrollable) {
    for (const auto& column : ownColumns_)
        ownCategories_.push_back(vemra::CategoryOf(column));
    categories_ = ownCategories_.data();
    Cell* end = nullptr;
    for (auto& row : rows) {
        // Brings each row to the width of the columns, as the loop below reads width_ values from
        // it: a short row is padded with default values, a long one cut.
        row.resize(width_);
        Cell* cells = RoomAt(rowsHeld_, end);
        for (size_t column = 0; column < width_; ++column)
            PackCell(Datum::Of(row[column]), cells[column]);
        ++rowsHeld_;
    }
    // FetchRowset takes read_ as the number of rows in the result.
    read_ = static_cast<std::int64_t>(rows.size());
}

// Expects Close to have been called: DropAll empties the row counters, which are not reset here,
// and rows left held would stand before the new ones. first_ is reset because dropping rows moved
// it on.
void Cursor::Restart(vemra::Statement& source, bool scrollable, SQLULEN maxRows) {
    first_ = 1;
    read_ = 0;
    rowsetStart_ = 0;
    rowsetCount_ = 0;
    afterEnd_ = false;
    Open(source, scrollable, maxRows);
}

void Cursor::Open(vemra::Statement& source, bool scrollable, SQLULEN maxRows) {
    // Even: apart from those of rows the driver made. The same serial is the same statement's columns,
    // where they were.
    const std::uint64_t columnsSerial = source.ColumnsSerial() << 1;
    if (columnsSerial != columnsSerial_) {
        columns_ = &source.Columns();
        categories_ = source.Categories().data();
        // Cells made for rows of another width (the statement was prepared again) cannot be reused.
        if (columns_->size() != width_) cellChunks_.clear();
        width_ = columns_->size();
        columnsSerial_ = columnsSerial;
    }
    source_ = &source;
    fromEngine_ = true;
    scrollable_ = scrollable;
    streaming_ = !scrollable;
    maxRows_ = maxRows;
    if (scrollable_) ReadAll();
}

// With keep, text is copied into the blocks and outlives the step. Without it, the cell points
// into the engine's row, and the caller must set borrowed_ so that KeepBorrowed copies the text
// before the next step.
[[gnu::always_inline]] inline void Cursor::ReadCells(sqlite3_stmt* row, Cell* cells, bool keep) {
    // Read once: SQLite's calls could change the members for all the compiler knows.
    const size_t width = width_;
    const vemra::Category* categories = categories_;
    for (size_t column = 0; column < width; ++column) {
        Datum value;
        vemra::ReadSqliteColumn(row, static_cast<int>(column), categories[column], value);
        Cell& cell = cells[column];
        cell.kind = value.kind;
        if (value.kind == vemra::Value::Text || value.kind == vemra::Value::Blob) {
            const std::string_view bytes = keep ? Keep(value.bytes) : value.bytes;
            cell.data = bytes.data();
            cell.size = static_cast<std::uint32_t>(bytes.size());
        } else {
            // A double's bits travel through integer too, as both share the cell's storage.
            cell.integer = value.integer;
            cell.size = 0;
        }
    }
}

// Appends after the rows already held, so it serves both the opening of a static cursor and
// ReadRest in the middle of a forward-only one. With maxRows_ 100 and 30 rows read, at most 70
// more are asked for.
void Cursor::ReadAll() {
    if (!source_) return;
    const auto limit = static_cast<std::int64_t>(maxRows_);
    if (!maxRows_ || read_ < limit) {
        // The rows are read into the cells one after the other, each chunk's room made when the walk
        // reaches it.
        struct Walk {
            Cursor& cursor;
            Cell* next = nullptr;
            Cell* end = nullptr;
        } walk{*this};
        source_->StepThrough(
            maxRows_ ? limit - read_ : 0,
            [](void* context, sqlite3_stmt* row) {
                Walk& walk = *static_cast<Walk*>(context);
                Cursor& cursor = walk.cursor;
                // Both pointers start as null, so the first row asks for room as well. RoomAt may
                // move the first chunk's cells when it grows, which is harmless here because next
                // is taken afresh from its answer.
                if (walk.next == walk.end) walk.next = cursor.RoomAt(cursor.rowsHeld_, walk.end);
                cursor.ReadCells(row, walk.next, true);
                walk.next += cursor.width_;
                ++cursor.rowsHeld_;
                ++cursor.read_;
            },
            &walk);
    }
    // At the end the engine closed its cursor; at the limit it stands on the last row read.
    if (maxRows_ && read_ >= limit) source_->CloseCursor();
    // A null source_ marks the result as read to its end: ReadOne then returns false and
    // KnownRowCount gives read_.
    source_ = nullptr;
}

bool Cursor::ReadOne() {
    if (!source_) return false;
    // Must come before Step, which replaces the engine's row that the last cells may point into or
    // that was not read into cells yet.
    KeepBorrowed();
    const bool limitReached = maxRows_ && read_ >= static_cast<std::int64_t>(maxRows_);
    if (limitReached || !source_->Step()) {
        if (limitReached) source_->CloseCursor();
        source_ = nullptr;
        return false;
    }
    ++rowsHeld_;
    ++read_;
    unread_ = true;
    return true;
}

// unread_ is set only after a successful step and cleared before source_ is given up, so source_
// is not null here. The row was counted when it was stepped to, hence the index rowsHeld_ - 1.
void Cursor::ReadUnread() {
    unread_ = false;
    Cell* end = nullptr;
    ReadCells(source_->CurrentRow(), RoomAt(rowsHeld_ - 1, end), false);
    borrowed_ = true;
}

void Cursor::KeepBorrowed() {
    if (unread_) ReadUnread();
    if (!borrowed_) return;
    borrowed_ = false;
    if (RowsHeld() > 0) KeepText(CellsOf(RowsHeld() - 1)); // unless dropped already
}

void Cursor::KeepText(Cell* cells) {
    for (Cell *cell = cells, *end = cells + width_; cell != end; ++cell)
        if (cell->kind == vemra::Value::Text || cell->kind == vemra::Value::Blob) {
            const std::string_view kept = Keep(std::string_view(cell->data, cell->size));
            cell->data = kept.data();
        }
}

void Cursor::ReadRest() {
    KeepBorrowed();
    ReadAll();
}

// Known as soon as source_ is null, which also happens to a forward-only cursor that met its end
// or had its rest read. Dropped rows stay counted in read_.
std::int64_t Cursor::KnownRowCount() const {
    return source_ ? -1 : read_;
}

void Cursor::OutsideRows() {
    throw DriverError("HY107", "Row value out of range");
}

void Cursor::ReplaceRow(size_t indexInRowset, const Cursor& from, size_t fromIndexInRowset) {
    // An unread last row has to be in its cells first: they may not exist yet, and a later read
    // would overwrite the values put here.
    if (unread_) ReadUnread();
    Cell* cells = CellsOf(RowIndex(indexInRowset));
    const Cell* values = from.CellsOfRowset(fromIndexInRowset);
    // Packing copies the text into this cursor's own blocks, so the other cursor may move or close
    // afterwards. Its rows must have at least width_ cells.
    for (size_t column = 0; column < width_; ++column)
        PackCell(values[column].ToDatum(), cells[column]);
}

// Adds at most one chunk, so rows must be given room in order, without skipping a chunk. With 3
// columns, index 1025 falls into chunk 1 at cell 3.
Cursor::Cell* Cursor::RoomAt(size_t index, Cell*& end) {
    const size_t chunk = index / chunkRows;
    if (chunk == cellChunks_.size()) cellChunks_.emplace_back();
    auto& cells = cellChunks_[chunk];
    const size_t start = (index % chunkRows) * width_;
    if (cells.size() < start + width_) {
        // Only the first chunk holds a forward-only cursor's rowsets, or a small result: it grows as
        // needed. Later ones are made whole.
        const size_t whole = chunkRows * width_;
        // With 4 columns the first chunk grows to 4, 8, 16 and so on up to 4096 cells. Growing may
        // move its cells, so pointers into them do not outlast this call; the text they point to
        // stays in place.
        cells.resize(chunk > 0 ? whole : std::min(whole, std::max(start + width_, 2 * cells.size())));
    }
    end = cells.data() + cells.size();
    return cells.data() + start;
}

void Cursor::PackCell(const Datum& value, Cell& cell) {
    cell.kind = value.kind;
    if (value.kind == vemra::Value::Text || value.kind == vemra::Value::Blob) {
        const std::string_view kept = Keep(value.bytes);
        cell.data = kept.data();
        cell.size = static_cast<std::uint32_t>(kept.size());
    } else {
        cell.integer = value.integer;
        cell.size = 0;
    }
}

// Keep comes here for an empty value, whose size less one wraps round to the largest number, and
// for one that does not fit in the current block.
std::string_view Cursor::KeepInNewBlock(std::string_view bytes) {
    if (bytes.empty()) return {};
    // A value above 16384 bytes gets its own memory and leaves the current block open for the
    // values after it. Smaller ones start a new block, which gives up less than a quarter of the
    // old one: with 5000 bytes left, a value of 10000 moves on.
    if (bytes.size() > blockBytes / 4) {
        longValues_.push_back(std::make_unique_for_overwrite<char[]>(bytes.size()));
        std::memcpy(longValues_.back().get(), bytes.data(), bytes.size());
        return {longValues_.back().get(), bytes.size()};
    }
    // Blocks kept from dropped rows are filled again before any new one is made.
    if (nextBlock_ == blocks_.size()) blocks_.push_back(std::make_unique_for_overwrite<char[]>(blockBytes));
    block_ = blocks_[nextBlock_++].get();
    blockSize_ = blockBytes;
    blockUsed_ = bytes.size();
    std::memcpy(block_, bytes.data(), bytes.size());
    return {block_, bytes.size()};
}

// Call only when no row is held, as cells would be left pointing to freed or reused memory. A
// blockSize_ of 0 sends the next value through KeepInNewBlock, which begins again at blocks_[0].
void Cursor::ForgetText() {
    longValues_.clear();
    nextBlock_ = 0;
    block_ = nullptr;
    blockUsed_ = blockSize_ = 0;
}

// Moves no cells: CellsOf adds dropped_ to find the first row still held. A part of the rows is
// dropped only when ReadRest took in more than the rowset; their text and cells are freed for
// reuse once the last row goes.
void Cursor::Drop(size_t rows) {
    rows = std::min(rows, RowsHeld());
    dropped_ += rows;
    first_ += static_cast<std::int64_t>(rows);
    if (dropped_ >= rowsHeld_) DropAll();
}

void Cursor::DropAll() {
    // The cells and blocks are kept for the rows that come next, as much of them as a closed cursor keeps.
    rowsHeld_ = dropped_ = 0;
    unread_ = borrowed_ = false;
    if (block_ || !longValues_.empty()) ForgetText();
    if (cellChunks_.size() > 1 || blocks_.size() > 1) KeepRoomWithinLimit();
}

// Expects the text to be forgotten, since blocks are cut off the end. Cells are served first: 4 MB
// of them leave 12 MB, or 192 blocks. If the cells alone pass the limit no block is kept, but the
// first chunk always is.
void Cursor::KeepRoomWithinLimit() {
    size_t kept = 0;
    for (size_t chunk = 0; chunk < cellChunks_.size(); ++chunk) {
        kept += cellChunks_[chunk].capacity() * sizeof(Cell);
        if (kept > keptBytes) {
            cellChunks_.resize(std::max<size_t>(chunk, 1));
            break;
        }
    }
    const size_t blocksKept = (keptBytes - std::min(kept, keptBytes)) / blockBytes;
    if (blocks_.size() > blocksKept) blocks_.resize(blocksKept);
}

// Fetch comes here only with a source, no row limit and at most one row held, none dropped, so
// neither the limit nor dropped_ is looked at. rowsetCount_ is left at 1 unless the result ends.
Cursor::Outcome Cursor::StepOn() {
    // As Drop and ReadOne would do it, without their turns.
    unread_ = borrowed_ = false;
    if (blockUsed_ != 0 || !longValues_.empty()) ForgetText(); // the row held had its text kept
    rowsHeld_ = 0;
    ++first_;
    const bool stepped = source_->Step();
    rowsetStart_ = first_;
    if (!stepped) {
        source_ = nullptr;
        afterEnd_ = true;
        rowsetCount_ = 0;
        return noData;
    }
    rowsHeld_ = 1;
    ++read_;
    unread_ = true;
    return fetchedRows;
}

// StepOn raises first_ to 1 and leaves rowsetCount_ as set here, so the first row needs no path of
// its own.
Cursor::Outcome Cursor::StepFirst() {
    // As from a rowset of one row before the first.
    first_ = 0;
    rowsetCount_ = 1;
    return StepOn();
}

Cursor::Outcome Cursor::FetchRowset(SQLSMALLINT orientation, SQLLEN offset, SQLULEN rowsetSize,
                                    bool* rowsetCut) {
    if (rowsetSize == 0) rowsetSize = 1;
    const auto size = static_cast<std::int64_t>(rowsetSize);
    if (rowsetCut) *rowsetCut = false;

    if (!scrollable_ && orientation != SQL_FETCH_NEXT)
        throw DriverError("HY106", "Fetch type out of range: the cursor is forward-only");
    if (streaming_) {
        if (afterEnd_) return noData;
        // The rowset just left is dropped; the next rowset starts after it.
        const std::int64_t next =
            rowsetStart_ == 0 ? 1 : rowsetStart_ + static_cast<std::int64_t>(rowsetCount_);
        // After rows 1 to 10, next is 11 and first_ is 1, so ten rows go and first_ becomes 11,
        // the start of the new rowset.
        Drop(static_cast<size_t>(next - first_));
        // Rows that ReadRest left in memory are used first; with source_ null, ReadOne adds none.
        while (static_cast<std::int64_t>(RowsHeld()) < size && ReadOne()) {}
        if (RowsHeld() == 0) {
            afterEnd_ = true;
            rowsetStart_ = next;
            rowsetCount_ = 0;
            return noData;
        }
        rowsetStart_ = first_;
        rowsetCount_ = static_cast<size_t>(std::min<std::int64_t>(size, RowsHeld()));
        return fetchedRows;
    }
    const std::int64_t count = read_;
    // Positions run from 0, before the first row, to count + 1, after the last. The cases below
    // choose start on that scale, and the checks after the switch turn it into a rowset.
    const std::int64_t current = afterEnd_ ? count + 1 : rowsetStart_;
    constexpr std::int64_t beforeStart = 0;
    const std::int64_t afterEnd = count + 1;
    std::int64_t start = beforeStart;
    switch (orientation) {
    case SQL_FETCH_NEXT:
        // Moves on by the rows the last fetch gave, not by the size now asked for: from 10 rows at
        // 11, a fetch of 5 starts at 21.
        if (current == beforeStart)
            start = 1;
        else if (current > count ||
                 current + static_cast<std::int64_t>(rowsetCount_ ? rowsetCount_ : size) > count)
            start = afterEnd;
        else
            start = current + static_cast<std::int64_t>(rowsetCount_ ? rowsetCount_ : size);
        break;
    case SQL_FETCH_PRIOR:
        // With 25 rows and size 10, row 21 leads to 11, after the end leads to 16, and row 5 leads
        // to 1 with the rowset reported as cut.
        if (current == beforeStart || current == 1)
            start = beforeStart;
        else if (current > count)
            start = count - size + 1 >= 1 ? count - size + 1 : 1;
        else if (current <= size) {
            start = 1;
            if (rowsetCut) *rowsetCut = true;
        } else
            start = current - size;
        break;
    case SQL_FETCH_RELATIVE:
        if (current == beforeStart && offset > 0)
            start = offset;
        else if (current > count && offset < 0)
            start = count + offset + 1;
        else if (current == beforeStart || current > count)
            start = current;
        else if (current + offset < 1) {
            // From row 5 with size 10, an offset of -7 gives a cut rowset at row 1, while -12 lies
            // more than a rowset back and ends before the start.
            if (std::llabs(offset) > size)
                start = beforeStart;
            else {
                start = 1;
                if (rowsetCut) *rowsetCut = true;
            }
        } else
            start = current + offset;
        if (start < 1 && start != beforeStart) start = beforeStart;
        break;
    case SQL_FETCH_ABSOLUTE:
        // Counts back from the end, -1 being the last row. With 3 rows, -5 gives a cut rowset at
        // row 1 for size 10, but lands before the start for size 4. An offset of 0 also lands
        // there.
        if (offset < 0) {
            if (-offset <= count)
                start = count + offset + 1;
            else if (-offset > size)
                start = beforeStart;
            else {
                start = 1;
                if (rowsetCut) *rowsetCut = true;
            }
        } else
            start = offset;
        break;
    case SQL_FETCH_FIRST:
        start = 1;
        break;
    case SQL_FETCH_LAST:
        // The last full rowset: row 16 of 25 for size 10, or row 1 when there are fewer rows than
        // that.
        start = count - size + 1 >= 1 ? count - size + 1 : 1;
        break;
    case SQL_FETCH_BOOKMARK:
        start = offset >= 1 ? offset : beforeStart;
        break;
    default:
        throw DriverError("HY106", "Fetch type out of range");
    }

    if (start <= beforeStart || count == 0) {
        afterEnd_ = false;
        rowsetStart_ = beforeStart;
        rowsetCount_ = 0;
        // In an empty result, a fetch of the next rowset leaves the cursor after the end; other
        // directions leave it before the start.
        if (count != 0 || orientation != SQL_FETCH_NEXT) return noData;
        afterEnd_ = true;
        return noData;
    }
    if (start > count) {
        afterEnd_ = true;
        rowsetStart_ = afterEnd;
        rowsetCount_ = 0;
        return noData;
    }
    afterEnd_ = false;
    rowsetStart_ = start;
    // The last rowset may be short: from row 21 of 25 with size 10 it has 5 rows.
    rowsetCount_ = static_cast<size_t>(std::min<std::int64_t>(size, count - start + 1));
    return fetchedRows;
}

} // namespace vemra::driver
