// The statement's own records, shared by the files that implement the handle components; not for
// other modules.
#pragma once

#include "odbc/ODBCCore.h"
#include "odbc/ODBCPrivate.h"
#include "platform/classes/Filer.h"
#include "platform/rtl/Streams.h"

#include <array>
#include <functional>

struct THstmt::ParamRec {
    int Number = 0;
    short CType = 0;
    short SqlType = 0;
    void* Data = nullptr;
    std::vector<SqlLen> Indicators; // one per array element
    SqlULen ArraySize = 0;
    SqlULen ColumnSize = 0;
    short Digits = 0;
    short Nullable = 2;
};

struct THstmt::ColumnRec {
    short CType = 0;
    short SqlType = 0;
    std::vector<char> Buffer; // RowSetSize elements; empty for long columns and unknown types
    std::size_t ElementSize = 0;
    std::vector<SqlLen> Indicators; // one per row
    bool IsBlob = false;
    std::unique_ptr<TMemoryStream, TObjectFree> Stream;
    bool BlobRead = false;
    bool Primary = false;
    SqlULen Size = 0;
    short Digits = 0;
    short Nullable = 2;
    // Text and binary cells hold values of varying length in a buffer of fixed room.
    bool HoldsBytes() const { return !Buffer.empty() && (CType == SQL_C_CHAR || CType == SQL_C_BINARY); }
    // The longest value such a cell takes (a text's terminator needs a byte of its own).
    SqlLen Room() const { return static_cast<SqlLen>(CType == SQL_C_CHAR ? ElementSize - 1 : ElementSize); }
};

// The auxiliary statements of generated row SQL: insert, update, delete and refresh.
struct THstmt::RowStatements {
    std::array<std::unique_ptr<THstmt, TObjectFree>, 4> Statements;
    // What each was prepared with: its generated SQL and the row whose buffers it binds.
    std::array<std::string, 4> Generated;
    std::array<int, 4> Rows{};
};
