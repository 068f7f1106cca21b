#pragma once
// The rows of one result and the position of the rowset in them. Rows are held in a compact form
// (cells of 16 bytes, text in blocks of the cursor's own). A scrollable (static) cursor reads every row
// into memory when it opens, each column read once and its text copied once; a forward-only one steps
// the engine as the rowsets move on and keeps only the rows of the current rowset. Its last row stays
// in the engine until something asks for its cells: bound columns are written from the engine's row,
// and what is read into cells keeps its text there until the engine steps again, so a rowset of one row
// is filled into bound buffers with nothing read twice or copied.

#include "engine/core/Engine.h"
#include "engine/driver/Conversions.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <sql.h>
#include <sqlext.h>
#include <string_view>
#include <utility>
#include <vector>

namespace vemra::driver {

using Row = std::vector<vemra::Value>;

class Cursor {
public:
    // A value as the cursor holds it: numbers in place, text and bytes in the cursor's blocks (or, for
    // the engine's current row read for SQLGetData, in the engine's row until it steps).
    struct Cell {
        union {
            std::int64_t integer; // Integer
            double number;        // Double, Date, Time, Timestamp
            const char* data;     // Text, Blob
        };
        std::uint32_t size; // of text and bytes (SQLite's values are below 2 GB)
        vemra::Value::Kind kind;

        // Copied whole, without a turn by the kind: a number's bytes read as an empty text's.
        Datum ToDatum() const {
            Datum datum;
            datum.kind = kind;
            datum.integer = integer;
            datum.bytes = std::string_view(data, size);
            return datum;
        }
        // The writers read a cell as it is held (Writers.h).
        friend std::string_view HeldBytes(const Cell& cell) { return {cell.data, cell.size}; }
        friend Datum AsDatum(const Cell& cell) { return cell.ToDatum(); }
    };

    // Rows of an executed engine statement; maxRows 0 means all. The statement's columns are read
    // where it keeps them: it is executed or prepared again only after its cursor is closed.
    Cursor(vemra::Statement& source, bool scrollable, SQLULEN maxRows);
    // Rows made by the driver itself (catalog answers).
    Cursor(std::vector<vemra::ColumnInfo> columns, std::vector<Row> rows, bool scrollable);
    Cursor(const Cursor&) = delete;
    Cursor& operator=(const Cursor&) = delete;
    // The cursor of a new execution of the statement a closed one was over, keeping the room of its
    // cells and text: a statement executed again and again allocates (and faults in) nothing for its rows.
    void Restart(vemra::Statement& source, bool scrollable, SQLULEN maxRows);
    // Forgets the rows of a cursor kept for its statement's next execution, keeping the room of as many
    // as a closed cursor keeps; Restart opens it again.
    void Close() { DropAll(); }

    const std::vector<vemra::ColumnInfo>& Columns() const { return *columns_; }
    // How the engine reads each column's values (ColumnRead.h).
    const vemra::Category* Categories() const { return categories_; }
    // Tells apart the columns cursors read, with their categories (a new cursor may take a freed one's
    // address): the cursors of an engine statement share its columns' serial while its columns stay as
    // they are; rows the driver made have one of their own. Never 0.
    std::uint64_t ColumnsSerial() const { return columnsSerial_; }
    bool Scrollable() const { return scrollable_; }
    // Over an engine statement (not rows the driver made): closed, it is kept for the next execution.
    bool OverEngine() const { return fromEngine_; }

    enum Outcome { fetchedRows, noData };
    // Moves the rowset as SQLFetchScroll does (bookmark: the row number a bookmark names).
    // Raises DriverError HY106 for a direction a forward-only cursor cannot go. Row after row, the walk
    // of most readers, is taken inline.
    Outcome Fetch(SQLSMALLINT orientation, SQLLEN offset, SQLULEN rowsetSize, bool* rowsetCut = nullptr) {
        if (orientation == SQL_FETCH_NEXT && rowsetSize == 1) {
            if (rowsetCount_ == 1) {
                if (rowsetCut) *rowsetCut = false;
                if (scrollable_ && rowsetStart_ < read_) {
                    ++rowsetStart_;
                    return fetchedRows;
                }
                if (streaming_ && rowsHeld_ == 1 && dropped_ == 0 && source_ && !maxRows_) return StepOn();
            } else if (rowsetStart_ == 0 && streaming_ && rowsHeld_ == 0 && source_ && !maxRows_) {
                if (rowsetCut) *rowsetCut = false;
                return StepFirst();
            }
        }
        return FetchRowset(orientation, offset, rowsetSize, rowsetCut);
    }

    size_t RowsetCount() const { return rowsetCount_; }
    // Absolute number (from 1) of the rowset's first row; 0 before the first row.
    std::int64_t RowsetStart() const { return rowsetStart_; }
    // The cells of a row of the rowset (0-based), one per column. Valid until the cursor moves or the
    // row is replaced.
    const Cell* CellsOfRowset(size_t indexInRowset) const {
        if (unread_) const_cast<Cursor&>(*this).ReadUnread();
        return const_cast<Cursor&>(*this).CellsOf(RowIndex(indexInRowset));
    }
    // One value of a row of the rowset as the conversions read it, with nothing copied; valid as long
    // as the row's cells.
    Datum At(size_t indexInRowset, size_t column) const {
        return CellsOfRowset(indexInRowset)[column].ToDatum();
    }
    // Whether a row of the rowset is still the engine's current row, unread: the columns wanted are read
    // from EngineRow rather than all into cells.
    bool InEngine(size_t indexInRowset) const {
        return unread_ && static_cast<size_t>(rowsetStart_ - first_) + indexInRowset + 1 == RowsHeld();
    }
    sqlite3_stmt* EngineRow() const { return source_->CurrentRow(); }
    // Replaces the values of a row of the rowset with those of a row of another cursor's rowset.
    void ReplaceRow(size_t indexInRowset, const Cursor& from, size_t fromIndexInRowset);
    // The number of rows of a static cursor; -1 while unknown (forward-only).
    std::int64_t KnownRowCount() const;
    // Takes the rest of the rows into memory, so the engine statement may be closed under the cursor.
    void ReadRest();

private:
    void Open(vemra::Statement& source, bool scrollable, SQLULEN maxRows);
    Outcome FetchRowset(SQLSMALLINT orientation, SQLLEN offset, SQLULEN rowsetSize, bool* rowsetCut);
    // StepOn from before the first row.
    Outcome StepFirst();
    Outcome StepOn(); // a forward-only cursor's one row gives way to the engine's next one
    bool ReadOne();   // one more row from the source into the held rows; false at its end
    void ReadAll();   // every row left in the source, as a static cursor reads them
    size_t RowsHeld() const { return rowsHeld_ - dropped_; }
    // Into the rows held; raises HY107 outside them.
    size_t RowIndex(size_t indexInRowset) const {
        const size_t row = static_cast<size_t>(rowsetStart_ - first_) + indexInRowset;
        if (row >= RowsHeld()) OutsideRows();
        return row;
    }
    [[noreturn]] static void OutsideRows();
    Cell* CellsOf(size_t row) { // row 0 is row number first_
        if (width_ == 0) return nullptr;
        const size_t index = dropped_ + row;
        return cellChunks_[index / chunkRows].data() + (index % chunkRows) * width_;
    }
    // The cells of the row at an index into the chunks (dropped rows counted), and room made after
    // them up to *end for the rows that follow. Cells left there by dropped rows are reused.
    Cell* RoomAt(size_t index, Cell*& end);
    // The engine's current row into cells, its text copied (keep) or borrowed from the row.
    void ReadCells(sqlite3_stmt* row, Cell* cells, bool keep);
    void ReadUnread();          // the engine's current row into its cells
    void Drop(size_t rows);     // forgets the first rows held
    void DropAll();             // forgets every row held, keeping their room
    void ForgetText();          // the text of rows no longer held
    void KeepRoomWithinLimit(); // frees the cells and blocks beyond what a cursor keeps
    // Copies the text of the last row read out of the engine's row, which the next step replaces.
    void KeepBorrowed();
    void KeepText(Cell* cells); // copies a row's text and bytes into the cursor's blocks
    void PackCell(const Datum& value, Cell& cell);
    // A copy of text or bytes in the cursor's blocks: in the block being filled when it has room.
    std::string_view Keep(std::string_view bytes) {
        // An empty value takes the other way, and so needs no block.
        if (bytes.size() - 1 < blockSize_ - blockUsed_) {
            char* kept = block_ + blockUsed_;
            std::memcpy(kept, bytes.data(), bytes.size());
            blockUsed_ += bytes.size();
            return {kept, bytes.size()};
        }
        return KeepInNewBlock(bytes);
    }
    std::string_view KeepInNewBlock(std::string_view bytes);

    std::vector<vemra::ColumnInfo> ownColumns_;     // of rows the driver made itself
    std::vector<vemra::Category> ownCategories_;    // of the same
    const std::vector<vemra::ColumnInfo>* columns_; // the statement's, or ownColumns_
    const vemra::Category* categories_ = nullptr;
    size_t width_ = 0;
    std::uint64_t columnsSerial_ = 0;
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
    bool unread_ = false;   // the last row held is the engine's, not read yet
    bool borrowed_ = false; // the last row held points into the engine's row
    // Text and bytes: blocks of blockBytes filled one after the other (blocks_[0, nextBlock_) in use),
    // kept when the rows are dropped for the rows after them; a long value gets a block of its own.
    // Blocks never move, so cells point into them.
    static constexpr size_t blockBytes = 64 * 1024;
    std::vector<std::unique_ptr<char[]>> blocks_, longValues_;
    size_t nextBlock_ = 0;
    char* block_ = nullptr; // the one being filled
    size_t blockUsed_ = 0, blockSize_ = 0;
    vemra::Statement* source_ = nullptr;
    bool fromEngine_ = false;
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
