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
    // The buffer ends with the calculated fields' area (a bare cache row does not).
    bool CalcFields = true;
    std::int32_t CacheIndex = -1;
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
