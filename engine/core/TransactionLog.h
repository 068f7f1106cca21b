// The statements of a connection's open transaction that may have written, as they ran (private to
// engine/core). SQLite rolls a transaction back whole when its commit fails (a full disk, an I/O error);
// the connection then runs it again from this log. Entries are packed into blocks that double in size, so
// that a loop of many small changes pays no allocation per statement for it, nor copies it as it grows.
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
    bool Empty() const { return blocks_.empty(); }
    // Forgets every entry, and the room they took.
    void Clear();
    // Every entry, in the order they were appended.
    void ForEach(const std::function<void(const Entry&)>& visit) const;

private:
    // Room for `size` more bytes from `at`, in the entry begun at `entry`; where `at` is after.
    // The entry moves along when it must go to a new block.
    char* Room(char*& entry, char* at, std::size_t size);
    // Moves the entry begun so far to a new block with room for `size` more; where `at` is after.
    char* NewBlock(const char* entry, const char* at, std::size_t size);
    // Makes the pages up to `upTo` (and a piece beyond) ready for writing with one system call, as a
    // page fault for each of them costs far more (most of all in a virtual machine).
    void MakeReady(char* upTo);

    struct Block {
        std::unique_ptr<char[]> bytes;
        std::size_t size; // written, but for the last block, which ends at `at_`
    };
    std::vector<Text> texts_; // each text once for a run of entries of the same statement
    std::vector<Text> loads_;
    std::vector<Block> blocks_; // the entries, packed; an entry never spans two
    std::size_t capacity_ = 0;  // of the last block
    char* at_ = nullptr;        // the end of the entries
    char* end_ = nullptr;       // of the last block
    char* ready_ = nullptr;     // the last block is ready for writing up to here
};

} // namespace vemra
