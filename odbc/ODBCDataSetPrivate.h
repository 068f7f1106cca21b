// Private to the dataset's own files: the record layout's parts and the errors they share.
#pragma once

#include "odbc/ODBCDataSet.h"
#include "odbc/ODBCErrors.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct TCustomOdDataSet::TRecInfo {
    unsigned char BookmarkFlag = bfInserted;
    unsigned char UpdateStatus = usUnmodified;
    std::int32_t CacheIndex = -1;
};

// Record buffers of one layout, carved from large blocks and reused when freed: a cache of many
// rows costs a few allocations instead of one per row.
class TCustomOdDataSet::TRowPool {
public:
    explicit TRowPool(std::size_t rowSize) : rowSize_((std::max<std::size_t>(rowSize, 1) + 15) / 16 * 16) {}
    char* Allocate() {
        if (!free_.empty()) {
            char* row = free_.back();
            free_.pop_back();
            return row;
        }
        if (used_ == blockRows) {
            blocks_.emplace_back(new char[rowSize_ * blockRows]);
            used_ = 0;
        }
        return blocks_.back().get() + rowSize_ * used_++;
    }
    void Release(char* row) { free_.push_back(row); }
    std::size_t RowSize() const { return rowSize_; }

private:
    static constexpr std::size_t blockRows = 1024;
    std::size_t rowSize_;
    std::vector<std::unique_ptr<char[]>> blocks_;
    std::vector<char*> free_;
    std::size_t used_ = blockRows;
};

struct TCustomOdDataSet::TSlot {
    int Offset = 0;
    int Size = 0; // value bytes and the flag byte
    TFieldType Type = ftUnknown;
    bool Long = false;
    char* Flag(TRecordBuffer buffer) const { return buffer + Offset + Size - 1; }
    char* Value(TRecordBuffer buffer) const { return buffer + Offset; }
};

namespace OdDataSetSupport {

// The flag of a deferred blob slot whose value has not been read from the statement yet.
inline constexpr char unreadBlob = 2;

inline constexpr const char* SNotEditMode = "DataSet not in edit or insert mode.";

[[noreturn]] inline void UsageError(const std::string& message) {
    throw EODBCUsage(message);
}

} // namespace OdDataSetSupport
