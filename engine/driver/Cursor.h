#pragma once
// The rows of one result and the position of the rowset in them. A scrollable (static) cursor reads
// every row into memory when it opens; a forward-only one steps the engine as the rowsets move on
// and keeps only the rows of the current rowset.

#include "engine/core/Engine.h"

#include <cstdint>
#include <sql.h>
#include <sqlext.h>
#include <vector>

namespace vemra::driver {

using Row = std::vector<vemra::Value>;

class Cursor {
public:
    // Rows of an executed engine statement; maxRows 0 means all.
    Cursor(vemra::Statement& source, bool scrollable, SQLULEN maxRows);
    // Rows made by the driver itself (catalog answers).
    Cursor(std::vector<vemra::ColumnInfo> columns, std::vector<Row> rows, bool scrollable);

    const std::vector<vemra::ColumnInfo>& Columns() const { return columns_; }
    bool Scrollable() const { return scrollable_; }

    enum Outcome { fetchedRows, noData };
    // Moves the rowset as SQLFetchScroll does (bookmark: the row number a bookmark names).
    // Raises DriverError HY106 for a direction a forward-only cursor cannot go.
    Outcome Fetch(SQLSMALLINT orientation, SQLLEN offset, SQLULEN rowsetSize, bool* rowsetCut = nullptr);

    size_t RowsetCount() const { return rowsetCount_; }
    // Absolute number (from 1) of the rowset's first row; 0 before the first row.
    std::int64_t RowsetStart() const { return rowsetStart_; }
    // The values of a row of the rowset (0-based), one per column.
    const vemra::Value* RowOf(size_t indexInRowset) const;
    vemra::Value* MutableRowOf(size_t indexInRowset);
    // The number of rows of a static cursor; -1 while unknown (forward-only).
    std::int64_t KnownRowCount() const;
    // Takes the rest of the rows into memory, so the engine statement may be closed under the cursor.
    void ReadRest();

private:
    bool ReadOne(); // one more row from the source into the held rows; false at its end
    size_t RowsHeld() const { return rowsHeld_ - dropped_; }
    vemra::Value* Held(size_t row); // row 0 is row number first_
    void Append(vemra::Value value);
    void Drop(size_t rows); // forgets the first rows held

    std::vector<vemra::ColumnInfo> columns_;
    size_t width_ = 0;
    // The rows held, one after the other in chunks of a fixed number of rows, so that growing never
    // moves the rows already read. A forward-only cursor drops the rows it has moved past.
    static constexpr size_t chunkRows = 1024;
    std::vector<std::vector<vemra::Value>> chunks_;
    size_t rowsHeld_ = 0; // rows in the chunks, dropped ones included
    size_t dropped_ = 0;
    vemra::Statement* source_ = nullptr;
    bool scrollable_;
    bool streaming_ = false; // forward-only over the engine: rows are read as the rowsets move on
    SQLULEN maxRows_ = 0;
    std::int64_t first_ = 1;
    std::int64_t read_ = 0; // rows taken from the source so far
    std::int64_t rowsetStart_ = 0;
    size_t rowsetCount_ = 0;
    bool afterEnd_ = false;
};

} // namespace vemra::driver
