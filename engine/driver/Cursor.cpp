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
        Keep(row.data());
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
}

bool Cursor::ReadOne() {
    if (!source_) return false;
    const bool limitReached = maxRows_ && read_ >= static_cast<std::int64_t>(maxRows_);
    if (limitReached || !source_->Step()) {
        if (limitReached) source_->CloseCursor();
        source_ = nullptr;
        return false;
    }
    if (streaming_) {
        vemra::Value* values = NextRow();
        for (size_t column = 0; column < width_; ++column)
            source_->ReadColumn(column, values[column]);
    } else {
        scratch_.resize(width_);
        for (size_t column = 0; column < width_; ++column)
            source_->ReadColumn(column, scratch_[column]);
        Keep(scratch_.data());
    }
    ++rowsHeld_;
    ++read_;
    return true;
}

void Cursor::ReadRest() {
    while (ReadOne()) {}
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
    const size_t row = RowIndex(indexInRowset);
    auto& self = const_cast<Cursor&>(*this);
    if (streaming_) return Datum::Of(self.Held(row)[column]);
    return self.CellsOf(row)[column];
}

const Datum* Cursor::DataOf(size_t indexInRowset) const {
    const size_t row = RowIndex(indexInRowset);
    auto& self = const_cast<Cursor&>(*this);
    if (!streaming_) return self.CellsOf(row);
    const vemra::Value* values = self.Held(row);
    rowData_.resize(width_);
    for (size_t column = 0; column < width_; ++column)
        rowData_[column] = Datum::Of(values[column]);
    return rowData_.data();
}

const vemra::Value* Cursor::RowOf(size_t indexInRowset) const {
    const size_t row = RowIndex(indexInRowset);
    auto& self = const_cast<Cursor&>(*this);
    if (streaming_) return self.Held(row);
    if (unpackedRow_.size() <= indexInRowset) {
        unpacked_.resize((indexInRowset + 1) * width_);
        unpackedRow_.resize(indexInRowset + 1, 0);
    }
    vemra::Value* values = unpacked_.data() + indexInRowset * width_;
    const std::int64_t number = first_ + static_cast<std::int64_t>(row);
    if (unpackedRow_[indexInRowset] != number) {
        const Cell* cells = self.CellsOf(row);
        for (size_t column = 0; column < width_; ++column)
            UnpackCell(cells[column], values[column]);
        unpackedRow_[indexInRowset] = number;
    }
    return values;
}

void Cursor::ReplaceRow(size_t indexInRowset, const vemra::Value* values) {
    const size_t row = RowIndex(indexInRowset);
    if (streaming_) {
        std::copy_n(values, width_, Held(row));
        return;
    }
    for (size_t column = 0; column < width_; ++column)
        PackCell(values[column], CellsOf(row)[column]);
    // The row may be unpacked in any slot (an earlier rowset held it elsewhere).
    std::fill(unpackedRow_.begin(), unpackedRow_.end(), 0);
}

void Cursor::Keep(const vemra::Value* values) {
    if (width_ == 0) return;
    // Chunks of cells get their whole room at once, so growing copies nothing.
    if (cellChunks_.empty() || cellChunks_.back().size() == chunkRows * width_) {
        cellChunks_.emplace_back();
        cellChunks_.back().reserve(chunkRows * width_);
    }
    auto& cells = cellChunks_.back();
    for (size_t column = 0; column < width_; ++column)
        PackCell(values[column], cells.emplace_back());
}

Cursor::Cell* Cursor::CellsOf(size_t row) {
    if (width_ == 0) return nullptr;
    return cellChunks_[row / chunkRows].data() + (row % chunkRows) * width_;
}

void Cursor::PackCell(const vemra::Value& value, Cell& cell) {
    cell = Datum::Of(value);
    if (cell.kind == vemra::Value::Text || cell.kind == vemra::Value::Blob)
        cell.bytes = KeepBytes(value.Bytes());
}

void Cursor::UnpackCell(const Cell& cell, vemra::Value& value) {
    switch (cell.kind) {
    case vemra::Value::Null:
        value = vemra::Value();
        break;
    case vemra::Value::Integer:
        value = vemra::Value::FromInteger(cell.integer);
        break;
    case vemra::Value::Double:
        value = vemra::Value::FromDouble(cell.number);
        break;
    case vemra::Value::Date:
        value = vemra::Value::FromDate(cell.number);
        break;
    case vemra::Value::Time:
        value = vemra::Value::FromTime(cell.number);
        break;
    case vemra::Value::Timestamp:
        value = vemra::Value::FromTimestamp(cell.number);
        break;
    case vemra::Value::Text:
        value.AssignText(cell.bytes);
        break;
    case vemra::Value::Blob:
        value.AssignBlob(cell.bytes);
        break;
    }
}

std::string_view Cursor::KeepBytes(const std::string& bytes) {
    if (bytes.empty()) return {};
    // A long value gets a block of its own; short ones share the current block.
    if (bytes.size() > blockBytes / 4) {
        blocks_.push_back(std::make_unique<char[]>(bytes.size()));
        std::memcpy(blocks_.back().get(), bytes.data(), bytes.size());
        return {blocks_.back().get(), bytes.size()};
    }
    if (blockSize_ - blockUsed_ < bytes.size()) {
        blocks_.push_back(std::make_unique<char[]>(blockBytes));
        block_ = blocks_.back().get();
        blockSize_ = blockBytes;
        blockUsed_ = 0;
    }
    char* kept = block_ + blockUsed_;
    std::memcpy(kept, bytes.data(), bytes.size());
    blockUsed_ += bytes.size();
    return {kept, bytes.size()};
}

vemra::Value* Cursor::Held(size_t row) {
    const size_t index = dropped_ + row;
    return chunks_[index / chunkRows].data() + (index % chunkRows) * width_;
}

vemra::Value* Cursor::NextRow() {
    // The first chunk grows as needed (a forward-only cursor holds only a rowset); later ones get
    // their whole room at once.
    const size_t chunk = rowsHeld_ / chunkRows;
    if (chunk == chunks_.size()) {
        chunks_.emplace_back();
        if (chunk > 0) chunks_.back().reserve(chunkRows * width_);
    }
    auto& values = chunks_[chunk];
    const size_t start = (rowsHeld_ % chunkRows) * width_;
    if (values.size() < start + width_) values.resize(start + width_);
    return values.data() + start;
}

void Cursor::Drop(size_t rows) {
    rows = std::min(rows, RowsHeld());
    dropped_ += rows;
    first_ += static_cast<std::int64_t>(rows);
    if (dropped_ == rowsHeld_) {
        // Nothing is held any more: the first chunk keeps its values for the next rowset.
        chunks_.resize(std::min<size_t>(chunks_.size(), 1));
        rowsHeld_ = dropped_ = 0;
    }
}

Cursor::Outcome Cursor::Fetch(SQLSMALLINT orientation, SQLLEN offset, SQLULEN rowsetSize, bool* rowsetCut) {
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
