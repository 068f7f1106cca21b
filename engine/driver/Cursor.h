#pragma once
// The rows of one result and the position of the rowset in them. Rows are held in a compact form
// (fixed cells, text in shared blocks). A scrollable (static) cursor reads every row into memory when
// it opens; a forward-only one steps the engine as the rowsets move on and keeps only the rows of the
// current rowset. Its last row stays in the engine until something asks for its cells: bound columns
// are written from the engine's row, and what is read into cells keeps its text there until the engine
// steps again, so a rowset of one row is filled into bound buffers with nothing read twice or copied.

#include "engine/core/Engine.h"
#include "engine/driver/Conversions.h"

#include <cstdint>
#include <memory>
#include <sql.h>
#include <sqlext.h>
#include <utility>
#include <vector>

namespace vemra::driver {

using Row = std::vector<vemra::Value>;

class Cursor {
public:
    // Rows of an executed engine statement; maxRows 0 means all. The statement's columns are read
    // where it keeps them: it is executed or prepared again only after its cursor is closed.
    Cursor(vemra::Statement& source, bool scrollable, SQLULEN maxRows);
    // Rows made by the driver itself (catalog answers).
    Cursor(std::vector<vemra::ColumnInfo> columns, std::vector<Row> rows, bool scrollable);
    Cursor(const Cursor&) = delete;
    Cursor& operator=(const Cursor&) = delete;
    // A forward-only cursor over a new execution, keeping the room of the values it held: a statement
    // executed again and again (a lookup) allocates nothing for its rows.
    void Restart(vemra::Statement& source, SQLULEN maxRows);

    const std::vector<vemra::ColumnInfo>& Columns() const { return *columns_; }
    // Tells cursors apart (a new one may take a freed one's address); never 0.
    std::uint64_t Serial() const { return serial_; }
    bool Scrollable() const { return scrollable_; }
    // Forward-only over an engine statement (not a static cursor, nor rows the driver made).
    bool Streaming() const { return streaming_; }

    enum Outcome { fetchedRows, noData };
    // Moves the rowset as SQLFetchScroll does (bookmark: the row number a bookmark names).
    // Raises DriverError HY106 for a direction a forward-only cursor cannot go.
    Outcome Fetch(SQLSMALLINT orientation, SQLLEN offset, SQLULEN rowsetSize, bool* rowsetCut = nullptr);

    size_t RowsetCount() const { return rowsetCount_; }
    // Absolute number (from 1) of the rowset's first row; 0 before the first row.
    std::int64_t RowsetStart() const { return rowsetStart_; }
    // The values of a row of the rowset (0-based), one per column.
    // Valid until the cursor moves or the row is replaced.
    const vemra::Value* RowOf(size_t indexInRowset) const;
    // One value of a row of the rowset as the conversions read it, with nothing copied; valid as long as
    // RowOf's values.
    Datum At(size_t indexInRowset, size_t column) const;
    // All values of a row of the rowset so (the form the cursor keeps its rows in).
    const Datum* DataOf(size_t indexInRowset) const;
    // Whether a row of the rowset is still the engine's current row, unread: the columns wanted are read
    // from EngineRow rather than all with DataOf (which reads them into the cursor).
    bool InEngine(size_t indexInRowset) const {
        return unread_ && static_cast<size_t>(rowsetStart_ - first_) + indexInRowset + 1 == RowsHeld();
    }
    sqlite3_stmt* EngineRow() const { return source_->CurrentRow(); }
    // Replaces the values of a row of the rowset (one per column).
    void ReplaceRow(size_t indexInRowset, const vemra::Value* values);
    // The number of rows of a static cursor; -1 while unknown (forward-only).
    std::int64_t KnownRowCount() const;
    // Takes the rest of the rows into memory, so the engine statement may be closed under the cursor.
    void ReadRest();

private:
    using Cell = Datum;
    bool ReadOne(); // one more row from the source into the held rows; false at its end
    size_t RowsHeld() const { return rowsHeld_ - dropped_; }
    size_t RowIndex(size_t indexInRowset) const; // into the rows held; raises HY107 outside them
    Cell* CellsOf(size_t row);                   // row 0 is row number first_
    // The cells of the row at an index into the chunks (dropped rows counted), made for the row after
    // the last one made. Cells left there by dropped rows are reused.
    Cell* CellsAt(size_t index);
    void ReadUnread();      // the engine's current row into its cells
    void Drop(size_t rows); // forgets the first rows held
    // Copies the text of the last row read out of the engine's row, which the next step replaces.
    void KeepBorrowed();
    void KeepText(Cell* cells); // copies a row's text and bytes into the cursor's blocks
    void PackCell(const vemra::Value& value, Cell& cell);
    std::string_view KeepBytes(std::string_view bytes);

    std::vector<vemra::ColumnInfo> ownColumns_;     // of rows the driver made itself
    const std::vector<vemra::ColumnInfo>* columns_; // the statement's, or ownColumns_
    size_t width_ = 0;
    std::uint64_t serial_;
    // The rows held, one after the other in chunks of a fixed number of rows, so that growing never
    // moves the rows already read (the first chunk grows as needed: a forward-only cursor holds only
    // a rowset). A forward-only cursor drops the rows it has moved past and reads the next ones into
    // the same cells.
    static constexpr size_t chunkRows = 1024;
    // Cells are made without clearing them: every cell's kind and value are written when its row is
    // read, and a static cursor's chunks would otherwise be cleared and written again.
    template <class T> struct Unset : std::allocator<T> {
        template <class U> struct rebind { using other = Unset<U>; };
        Unset() = default;
        template <class U> Unset(const Unset<U>&) noexcept {}
        template <class U, class... Args> void construct(U* at, Args&&... args) {
            if constexpr (sizeof...(Args) > 0) ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
        }
    };
    std::vector<std::vector<Cell, Unset<Cell>>> cellChunks_;
    size_t rowsHeld_ = 0; // rows in the chunks, dropped ones included
    size_t dropped_ = 0;
    bool unread_ = false;                         // the last row held is the engine's, not read yet
    bool borrowed_ = false;                       // the last row held points into the engine's row
    std::vector<std::unique_ptr<char[]>> blocks_; // never move, so cells point into them
    char* block_ = nullptr;                       // the one being filled
    size_t blockUsed_ = 0, blockSize_ = 0;
    static constexpr size_t blockBytes = 64 * 1024;
    // Rows of the rowset unpacked into values, as RowOf hands them out: slot i holds row number
    // unpackedRow_[i] (0 for none).
    mutable std::vector<vemra::Value> unpacked_;
    mutable std::vector<std::int64_t> unpackedRow_;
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
