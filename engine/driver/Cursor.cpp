// Rowset positioning over the rows of a result, following the ODBC rules of SQLFetchScroll for
// static cursors (including the cut rowsets at the start, reported as 01S06 by the caller).

#include "engine/driver/Cursor.h"

#include "engine/driver/Diagnostics.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace vemra::driver {

Cursor::Cursor(vemra::Statement& source, bool scrollable, SQLULEN maxRows)
    : columns_(source.Columns()), width_(columns_.size()), source_(&source), scrollable_(scrollable),
      streaming_(!scrollable), maxRows_(maxRows) {
    if (scrollable_) ReadRest();
}

Cursor::Cursor(std::vector<vemra::ColumnInfo> columns, std::vector<Row> rows, bool scrollable)
    : columns_(std::move(columns)), width_(columns_.size()), scrollable_(scrollable) {
    for (auto& row : rows) {
        row.resize(width_);
        for (auto& value : row)
            Append(std::move(value));
        ++rowsHeld_;
    }
    read_ = static_cast<std::int64_t>(rows.size());
}

bool Cursor::ReadOne() {
    if (!source_) return false;
    const bool limitReached = maxRows_ && read_ >= static_cast<std::int64_t>(maxRows_);
    if (limitReached || !source_->Step()) {
        if (limitReached) source_->CloseCursor();
        source_ = nullptr;
        return false;
    }
    for (size_t column = 0; column < width_; ++column)
        Append(source_->Column(column));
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

const vemra::Value* Cursor::RowOf(size_t indexInRowset) const {
    const size_t row = static_cast<size_t>(rowsetStart_ - first_) + indexInRowset;
    if (row >= RowsHeld()) throw DriverError("HY107", "Row value out of range");
    return const_cast<Cursor*>(this)->Held(row);
}

vemra::Value* Cursor::MutableRowOf(size_t indexInRowset) {
    return const_cast<vemra::Value*>(std::as_const(*this).RowOf(indexInRowset));
}

vemra::Value* Cursor::Held(size_t row) {
    const size_t index = dropped_ + row;
    return chunks_[index / chunkRows].data() + (index % chunkRows) * width_;
}

void Cursor::Append(vemra::Value value) {
    // The first chunk grows as needed (a forward-only cursor holds only a rowset); later ones are
    // made whole at once.
    if (chunks_.empty()) {
        chunks_.emplace_back();
    } else if (chunks_.back().size() == chunkRows * width_) {
        chunks_.emplace_back();
        chunks_.back().reserve(chunkRows * width_);
    }
    chunks_.back().push_back(std::move(value));
}

void Cursor::Drop(size_t rows) {
    rows = std::min(rows, RowsHeld());
    dropped_ += rows;
    first_ += static_cast<std::int64_t>(rows);
    if (dropped_ == rowsHeld_) {
        // Nothing is held any more: the first chunk keeps its room for the next rowset.
        chunks_.resize(std::min<size_t>(chunks_.size(), 1));
        if (!chunks_.empty()) chunks_.front().clear();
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
