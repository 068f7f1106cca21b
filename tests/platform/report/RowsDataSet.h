// A small read-only dataset of text rows for report tests: a real TDataSet descendant with
// string fields, records kept in memory, navigation and bookmarks through the buffer contract.
#pragma once

#include "platform/db/DataSet.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// Serves rows held in memory through the TDataSet buffer contract. A record buffer carries only a
// row number and a bookmark flag; the text stays in rows_, and GetFieldData looks it up through
// the active buffer. current_ is the cursor, from -1 (before the first row) to rows_.size() (after
// the last); GetRecord moves it and stamps it into the buffer. A bookmark is the row number
// itself, which holds because the rows do not change after construction.
class TRowsDataSet : public TDataSet {
    TL_CLASS(TRowsDataSet, TDataSet)
    TRowsDataSet(std::vector<std::string> columns, std::vector<std::vector<std::string>> rows)
        : TDataSet(nullptr), columns_(std::move(columns)), rows_(std::move(rows)) {}
    ~TRowsDataSet() override = default;

    int GetRecordCount() override { return static_cast<int>(rows_.size()); }

    bool GetFieldData(TField* field, void* buffer) override {
        TRecordBuffer record = ActiveBuffer();
        if (!record || IsEmpty()) return false;
        const int row = Index(record);
        // A newly allocated buffer carries index -1 and is turned away here, before rows_ is
        // indexed.
        if (row < 0 || row >= static_cast<int>(rows_.size())) return false;
        // Field numbers start at 1 and the row's values at 0, so each row needs a value for every
        // column.
        const std::string& value =
            rows_[static_cast<std::size_t>(row)][static_cast<std::size_t>(field->GetFieldNo() - 1)];
        // An empty text counts as no value, so the field reads as null.
        if (value.empty()) return false;
        // With a null buffer the caller learns only whether there is a value.
        if (buffer) {
            const auto size = static_cast<std::size_t>(field->GetDataSize());
            std::memset(buffer, 0, size);
            // One byte is kept back so the zero from memset ends the text: with a size of 61, at
            // most 60 characters are copied and the rest is cut.
            std::memcpy(buffer, value.data(), std::min(value.size(), size - 1));
        }
        return true;
    }

protected:
    struct Record {
        std::int32_t index;
        std::int32_t flag;
    };
    static int Index(TRecordBuffer buffer) { return reinterpret_cast<Record*>(buffer)->index; }

    TRecordBuffer AllocRecordBuffer() override { return reinterpret_cast<TRecordBuffer>(new Record{-1, 0}); }
    void FreeRecordBuffer(TRecordBuffer& buffer) override {
        delete reinterpret_cast<Record*>(buffer);
        buffer = nullptr;
    }
    int GetRecordSize() const override { return sizeof(Record); }

    void InternalInitFieldDefs() override {
        GetFieldDefs()->Clear();
        for (const std::string& column : columns_)
            GetFieldDefs()->Add(column, ftString, 60);
    }
    void InternalOpen() override {
        // The definitions must exist before CreateFields builds fields from them, and the fields
        // before BindFields.
        InternalInitFieldDefs();
        SetBookmarkSize(sizeof(std::int32_t));
        if (GetDefaultFields()) CreateFields();
        BindFields(true);
        current_ = -1;
        open_ = true;
    }
    void InternalClose() override {
        BindFields(false);
        if (GetDefaultFields()) DestroyFields();
        open_ = false;
    }
    bool IsCursorOpen() const override { return open_; }

    // With three rows, gmNext from -1 gives 0, 1, 2 and then grEOF, leaving the cursor on 2. Any
    // result other than grOK leaves the buffer untouched.
    TGetResult GetRecord(TRecordBuffer buffer, TGetMode mode, bool) override {
        const int count = static_cast<int>(rows_.size());
        switch (mode) {
        case gmCurrent:
            if (current_ < 0 || current_ >= count) return grError;
            break;
        case gmNext:
            if (current_ >= count - 1) return grEOF;
            ++current_;
            break;
        case gmPrior:
            if (current_ <= 0) {
                current_ = -1;
                return grBOF;
            }
            if (current_ > count) current_ = count;
            --current_;
            break;
        }
        auto* record = reinterpret_cast<Record*>(buffer);
        record->index = current_;
        record->flag = bfCurrent;
        return grOK;
    }
    void GetBookmarkData(TRecordBuffer buffer, void* data) const override {
        std::memcpy(data, &reinterpret_cast<Record*>(buffer)->index, sizeof(std::int32_t));
    }
    void SetBookmarkData(TRecordBuffer buffer, const void* data) override {
        std::memcpy(&reinterpret_cast<Record*>(buffer)->index, data, sizeof(std::int32_t));
    }
    TBookmarkFlag GetBookmarkFlag(TRecordBuffer buffer) const override {
        return static_cast<TBookmarkFlag>(reinterpret_cast<Record*>(buffer)->flag);
    }
    void SetBookmarkFlag(TRecordBuffer buffer, TBookmarkFlag value) override {
        reinterpret_cast<Record*>(buffer)->flag = value;
    }
    // The row number is taken unchecked; a gmCurrent read answers grError if it lies outside the
    // rows.
    void InternalGotoBookmark(TBookmark bookmark) override {
        std::memcpy(&current_, bookmark, sizeof(std::int32_t));
    }
    void InternalSetToRecord(TRecordBuffer buffer) override { current_ = Index(buffer); }
    void InternalFirst() override { current_ = -1; }
    // One past the last row, so that the following gmPrior steps back onto it.
    void InternalLast() override { current_ = static_cast<int>(rows_.size()); }

private:
    std::vector<std::string> columns_;
    std::vector<std::vector<std::string>> rows_;
    std::int32_t current_ = -1;
    bool open_ = false;
};
