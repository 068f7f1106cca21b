// The statements of a connection's open transaction that may have written, as they ran (private to
// engine/core). SQLite rolls a transaction back whole when its commit fails (a full disk, an I/O error);
// the connection then runs it again from this log. An entry is packed into one growing buffer, so that
// a loop of many small changes pays no allocation per statement for it.
#pragma once

#include "engine/core/Engine.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vemra {

class TransactionLog {
public:
    using Text = std::shared_ptr<const std::string>;

    struct Entry {
        Text text;                 // the statement text
        std::vector<Value> values; // bound to its markers
        std::optional<double> now; // what NOW(*) answered, if it was asked
        std::int64_t rowsAffected = -1;
        std::vector<Text> loads; // the files its LOADs read, in order
    };

    TransactionLog() = default;
    TransactionLog(TransactionLog&& other) noexcept; // leaves `other` empty
    TransactionLog& operator=(TransactionLog&&) = delete;

    void Append(const Text& text, const std::vector<Value>& values, std::optional<double> now,
                std::int64_t rowsAffected, const std::vector<Text>& loads);
    bool Empty() const { return size_ == 0; }
    // Forgets every entry, and the room they took.
    void Clear();
    // Every entry, in the order they were appended.
    void ForEach(const std::function<void(const Entry&)>& visit) const;

private:
    char* Grow(std::size_t size); // room for an entry of this size at the end

    std::vector<Text> texts_; // each text once for a run of entries of the same statement
    std::vector<Text> loads_;
    std::unique_ptr<char[]> bytes_; // the entries, packed
    std::size_t size_ = 0, capacity_ = 0;
};

} // namespace vemra
