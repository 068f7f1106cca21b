// Rowset positioning over the rows of a result, following the ODBC rules of SQLFetchScroll for
// static cursors (including the cut rowsets at the start, reported as 01S06 by the caller).

#include "engine/driver/Cursor.h"

#include "engine/driver/Diagnostics.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace vemra::driver {
namespace {

std::uint64_t NextSerial() {
    static std::atomic<std::uint64_t> last{0};
    return ++last;
}

} // namespace

Cursor::Cursor(vemra::Statement& source, bool scrollable, SQLULEN maxRows)
    : columns_(&source.Columns()), width_(columns_->size()), serial_(NextSerial()), source_(&source),
      scrollable_(scrollable), streaming_(!scrollable), maxRows_(maxRows) {
    if (scrollable_) ReadRest();
}

Cursor::Cursor(std::vector<vemra::ColumnInfo> columns, std::vector<Row> rows, bool scrollable)
    : ownColumns_(std::move(columns)), columns_(&ownColumns_), width_(ownColumns_.size()),
      serial_(NextSerial()), scrollable_(scrollable) {
    for (auto& row : rows) {
        row.resize(width_);
        Cell* cells = CellsAt(rowsHeld_);
        for (size_t column = 0; column < width_; ++column)
            PackCell(row[column], cells[column]);
        ++rowsHeld_;
    }
    read_ = static_cast<std::int64_t>(rows.size());
}

void Cursor::Restart(vemra::Statement& source, SQLULEN maxRows) {
    Drop(RowsHeld());
    columns_ = &source.Columns();
    width_ = columns_->size();
    serial_ = NextSerial();
    source_ = &source;
    maxRows_ = maxRows;
    first_ = 1;
    read_ = 0;
    rowsetStart_ = 0;
    rowsetCount_ = 0;
    afterEnd_ = false;
    // Row numbers start again: no unpacked row is the one its number names now.
    std::fill(unpackedRow_.begin(), unpackedRow_.end(), 0);
}

bool Cursor::ReadOne() {
    if (!source_) return false;
    KeepBorrowed();
    const bool limitReached = maxRows_ && read_ >= static_cast<std::int64_t>(maxRows_);
    if (limitReached || !source_->Step()) {
        if (limitReached) source_->CloseCursor();
        source_ = nullptr;
        return false;
    }
    ++rowsHeld_;
    ++read_;
    // A static cursor keeps every row: it is read and its text copied at once.
    if (streaming_) {
        unread_ = true;
        return true;
    }
    Cell* cells = CellsAt(rowsHeld_ - 1);
    source_->ReadRow(cells);
    KeepText(cells);
    return true;
}

void Cursor::ReadUnread() {
    unread_ = false;
    source_->ReadRow(CellsAt(rowsHeld_ - 1));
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
        if (cell->kind == vemra::Value::Text || cell->kind == vemra::Value::Blob)
            cell->bytes = KeepBytes(cell->bytes);
}

void Cursor::ReadRest() {
    while (ReadOne()) {}
    KeepBorrowed();
}

std::int64_t Cursor::KnownRowCount() const {
    return source_ ? -1 : read_;
}

size_t Cursor::RowIndex(size_t indexInRowset) const {
    const size_t row = static_cast<size_t>(rowsetStart_ - first_) + indexInRowset;
    if (row >= RowsHeld()) throw DriverError("HY107", "Row value out of range");
    return row;
}

Datum Cursor::At(size_t indexInRowset, size_t column) const {
    return DataOf(indexInRowset)[column];
}

const Datum* Cursor::DataOf(size_t indexInRowset) const {
    auto& self = const_cast<Cursor&>(*this);
    if (unread_) self.ReadUnread();
    return self.CellsOf(RowIndex(indexInRowset));
}

const vemra::Value* Cursor::RowOf(size_t indexInRowset) const {
    const Cell* cells = DataOf(indexInRowset);
    if (unpackedRow_.size() <= indexInRowset) {
        unpacked_.resize((indexInRowset + 1) * width_);
        unpackedRow_.resize(indexInRowset + 1, 0);
    }
    vemra::Value* values = unpacked_.data() + indexInRowset * width_;
    const std::int64_t number = rowsetStart_ + static_cast<std::int64_t>(indexInRowset);
    if (unpackedRow_[indexInRowset] != number) {
        for (size_t column = 0; column < width_; ++column)
            values[column].Assign(cells[column]);
        unpackedRow_[indexInRowset] = number;
    }
    return values;
}

void Cursor::ReplaceRow(size_t indexInRowset, const vemra::Value* values) {
    if (unread_) ReadUnread();
    Cell* cells = CellsOf(RowIndex(indexInRowset));
    for (size_t column = 0; column < width_; ++column)
        PackCell(values[column], cells[column]);
    // The row may be unpacked in any slot (an earlier rowset held it elsewhere).
    std::fill(unpackedRow_.begin(), unpackedRow_.end(), 0);
}

Cursor::Cell* Cursor::CellsOf(size_t row) {
    if (width_ == 0) return nullptr;
    const size_t index = dropped_ + row;
    return cellChunks_[index / chunkRows].data() + (index % chunkRows) * width_;
}

Cursor::Cell* Cursor::CellsAt(size_t index) {
    const size_t chunk = index / chunkRows;
    if (chunk == cellChunks_.size()) {
        cellChunks_.emplace_back();
        // Only the first chunk holds a forward-only cursor's rowsets; later ones are filled whole.
        if (chunk > 0) cellChunks_.back().resize(chunkRows * width_);
    }
    auto& cells = cellChunks_[chunk];
    const size_t start = (index % chunkRows) * width_;
    if (cells.size() < start + width_) cells.resize(start + width_);
    return cells.data() + start;
}

void Cursor::PackCell(const vemra::Value& value, Cell& cell) {
    cell = Datum::Of(value);
    if (cell.kind == vemra::Value::Text || cell.kind == vemra::Value::Blob)
        cell.bytes = KeepBytes(cell.bytes);
}

std::string_view Cursor::KeepBytes(std::string_view bytes) {
    if (bytes.empty()) return {};
    // A long value gets a block of its own; short ones share the current block.
    if (bytes.size() > blockBytes / 4) {
        blocks_.push_back(std::make_unique_for_overwrite<char[]>(bytes.size()));
        std::memcpy(blocks_.back().get(), bytes.data(), bytes.size());
        return {blocks_.back().get(), bytes.size()};
    }
    if (blockSize_ - blockUsed_ < bytes.size()) {
        blocks_.push_back(std::make_unique_for_overwrite<char[]>(blockBytes));
        block_ = blocks_.back().get();
        blockSize_ = blockBytes;
        blockUsed_ = 0;
    }
    char* kept = block_ + blockUsed_;
    std::memcpy(kept, bytes.data(), bytes.size());
    blockUsed_ += bytes.size();
    return {kept, bytes.size()};
}

void Cursor::Drop(size_t rows) {
    rows = std::min(rows, RowsHeld());
    dropped_ += rows;
    first_ += static_cast<std::int64_t>(rows);
    if (dropped_ < rowsHeld_) return;
    // Nothing is held any more: the first chunk keeps its cells and the block being filled its room
    // for the next rowset.
    if (cellChunks_.size() > 1) cellChunks_.resize(1);
    rowsHeld_ = dropped_ = 0;
    unread_ = borrowed_ = false;
    blockUsed_ = 0;
    // A rowset after rowset: no text kept (it was the engine's), or all of it in the current block.
    if (blocks_.empty() || (blocks_.size() == 1 && blocks_.front().get() == block_)) return;
    std::unique_ptr<char[]> current;
    for (auto& block : blocks_)
        if (block.get() == block_) current = std::move(block);
    blocks_.clear();
    if (current) blocks_.push_back(std::move(current));
}

Cursor::Outcome Cursor::Fetch(SQLSMALLINT orientation, SQLLEN offset, SQLULEN rowsetSize, bool* rowsetCut) {
    if (rowsetSize == 0) rowsetSize = 1;
    const auto size = static_cast<std::int64_t>(rowsetSize);
    if (rowsetCut) *rowsetCut = false;

    if (!scrollable_ && orientation != SQL_FETCH_NEXT)
        throw DriverError("HY106", "Fetch type out of range: the cursor is forward-only");
    if (streaming_) {
        if (afterEnd_) return noData;
        // Row after row, the walk of most readers: the one row held gives way to the engine's next one,
        // as Drop and ReadOne would do it, without their turns.
        if (size == 1 && rowsHeld_ == 1 && dropped_ == 0 && blocks_.empty() && source_ && !maxRows_) {
            unread_ = borrowed_ = false;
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
            rowsetCount_ = 1;
            return fetchedRows;
        }
        // The rowset just left is dropped; the next rowset starts after it.
        const std::int64_t next =
            rowsetStart_ == 0 ? 1 : rowsetStart_ + static_cast<std::int64_t>(rowsetCount_);
        Drop(static_cast<size_t>(next - first_));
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
    const std::int64_t current = afterEnd_ ? count + 1 : rowsetStart_;
    constexpr std::int64_t beforeStart = 0;
    const std::int64_t afterEnd = count + 1;
    std::int64_t start = beforeStart;
    switch (orientation) {
    case SQL_FETCH_NEXT:
        if (current == beforeStart)
            start = 1;
        else if (current > count ||
                 current + static_cast<std::int64_t>(rowsetCount_ ? rowsetCount_ : size) > count)
            start = afterEnd;
        else
            start = current + static_cast<std::int64_t>(rowsetCount_ ? rowsetCount_ : size);
        break;
    case SQL_FETCH_PRIOR:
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
    rowsetCount_ = static_cast<size_t>(std::min<std::int64_t>(size, count - start + 1));
    return fetchedRows;
}

} // namespace vemra::driver
