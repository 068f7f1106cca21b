#include "engine/core/TransactionLog.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <sys/mman.h>
#include <unistd.h>
#include <utility>

namespace vemra {

namespace {

// Writes at a place made room for beforehand.
template <typename T> char* Put(char* at, T value) {
    std::memcpy(at, &value, sizeof value);
    return at + sizeof value;
}

template <typename T> T Take(const char* bytes, std::size_t& at) {
    T value;
    std::memcpy(&value, bytes + at, sizeof value);
    at += sizeof value;
    return value;
}

enum Flags : unsigned char { HasNow = 1, HasLoads = 2 };

} // namespace

// Inline, as it runs once or twice an entry; a new block is rare.
inline char* TransactionLog::Room(char*& entry, char* at, std::size_t size) {
    if (size > static_cast<std::size_t>(end_ - at)) {
        char* moved = NewBlock(entry, at, size);
        entry = moved - (at - entry);
        at = moved;
    }
    if (at + size > ready_) MakeReady(at + size);
    return at;
}

void TransactionLog::MakeReady(char* upTo) {
    constexpr std::size_t piece = std::size_t{1} << 20;
    char* from = ready_;
    ready_ = static_cast<std::size_t>(end_ - upTo) > piece ? upTo + piece : end_;
#ifdef MADV_POPULATE_WRITE
    // Whole pages: the first and last may hold other bytes, which stay as they are.
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto first = reinterpret_cast<std::uintptr_t>(from) & ~(page - 1);
    const auto last = (reinterpret_cast<std::uintptr_t>(ready_) + page - 1) & ~(page - 1);
    // Only a hint: where it is refused, the pages come in as they are written.
    madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE);
#endif
}

// An entry: the index of its text, flags, [now], rows, [number of loads], number of values, and each
// value as its kind and then its number or its length and bytes.
void TransactionLog::Append(const Text& text, const std::vector<Value>& values, std::optional<double> now,
                            std::int64_t rowsAffected, const std::vector<Text>& loads) {
    // The most an entry takes but for the bytes of its texts, which get room as they come: one pass
    // over the values, and no room check per field.
    constexpr std::size_t valueRoom = 1 + sizeof(double);
    constexpr std::size_t headRoom = sizeof(std::uint32_t) + 1 + sizeof(double) + sizeof(std::int64_t) +
                                     sizeof(std::uint32_t) + sizeof(std::uint32_t);
    static_assert(sizeof(double) == sizeof(std::int64_t) && sizeof(std::uint32_t) < sizeof(double));
    if (texts_.empty() || texts_.back() != text) texts_.push_back(text);
    char* entry = at_;
    char* at = Room(entry, at_, headRoom + values.size() * valueRoom);
    at = Put(at, static_cast<std::uint32_t>(texts_.size() - 1));
    at = Put(at, static_cast<unsigned char>((now ? HasNow : 0) | (loads.empty() ? 0 : HasLoads)));
    if (now) at = Put(at, *now);
    at = Put(at, rowsAffected);
    if (!loads.empty()) {
        at = Put(at, static_cast<std::uint32_t>(loads.size()));
        loads_.insert(loads_.end(), loads.begin(), loads.end());
    }
    at = Put(at, static_cast<std::uint32_t>(values.size()));
    for (auto value = values.begin(); value != values.end(); ++value) {
        const Datum datum = Datum::Of(*value);
        at = Put(at, datum.kind);
        switch (datum.kind) {
        case Value::Null:
            break;
        case Value::Integer:
            at = Put(at, datum.integer);
            break;
        case Value::Text:
        case Value::Blob:
            at = Put(at, static_cast<std::uint32_t>(datum.bytes.size()));
            at = Room(entry, at,
                      datum.bytes.size() + static_cast<std::size_t>(values.end() - value) * valueRoom);
            std::memcpy(at, datum.bytes.data(), datum.bytes.size());
            at += datum.bytes.size();
            break;
        default: // the numbers: doubles and day numbers
            at = Put(at, datum.number);
        }
    }
    at_ = at;
}

// Blocks double in size, so that a long transaction takes few; what is written stays where it is.
char* TransactionLog::NewBlock(const char* entry, const char* at, std::size_t size) {
    const auto written = static_cast<std::size_t>(at - entry);
    if (!blocks_.empty()) blocks_.back().size = static_cast<std::size_t>(entry - blocks_.back().bytes.get());
    const std::size_t capacity = std::max(2 * capacity_, written + size + 4096);
    blocks_.push_back({std::make_unique_for_overwrite<char[]>(capacity), 0});
    capacity_ = capacity;
    char* bytes = blocks_.back().bytes.get();
    if (written) std::memcpy(bytes, entry, written);
    at_ = bytes; // the entry is not in until it is whole
    end_ = bytes + capacity;
    ready_ = bytes;
    return bytes + written;
}

TransactionLog::TransactionLog(TransactionLog&& other) noexcept
    : texts_(std::move(other.texts_)), loads_(std::move(other.loads_)), blocks_(std::move(other.blocks_)),
      capacity_(std::exchange(other.capacity_, 0)), at_(std::exchange(other.at_, nullptr)),
      end_(std::exchange(other.end_, nullptr)), ready_(std::exchange(other.ready_, nullptr)) {
    other.blocks_.clear();
}

void TransactionLog::Clear() {
    texts_.clear();
    loads_.clear();
    blocks_.clear();
    capacity_ = 0;
    at_ = end_ = ready_ = nullptr;
}

void TransactionLog::ForEach(const std::function<void(const Entry&)>& visit) const {
    std::size_t load = 0;
    Entry entry;
    for (const Block& block : blocks_) {
        const char* packed = block.bytes.get();
        const std::size_t written =
            &block == &blocks_.back() ? static_cast<std::size_t>(at_ - packed) : block.size;
        for (std::size_t at = 0; at < written;) {
            entry.text = texts_[Take<std::uint32_t>(packed, at)];
            const auto flags = Take<unsigned char>(packed, at);
            entry.now = flags & HasNow ? std::optional(Take<double>(packed, at)) : std::nullopt;
            entry.rowsAffected = Take<std::int64_t>(packed, at);
            entry.loads.clear();
            if (flags & HasLoads)
                for (auto count = Take<std::uint32_t>(packed, at); count > 0; --count)
                    entry.loads.push_back(loads_[load++]);
            entry.values.resize(Take<std::uint32_t>(packed, at));
            for (Value& value : entry.values) {
                // Read back as Append wrote it; Assign keeps the room of the value's text.
                Datum datum;
                datum.kind = static_cast<Value::Kind>(Take<unsigned char>(packed, at));
                switch (datum.kind) {
                case Value::Null:
                    break;
                case Value::Integer:
                    datum.integer = Take<std::int64_t>(packed, at);
                    break;
                case Value::Text:
                case Value::Blob: {
                    const auto size = Take<std::uint32_t>(packed, at);
                    datum.bytes = std::string_view(packed + at, size);
                    at += size;
                    break;
                }
                default: // the numbers: doubles and day numbers
                    datum.number = Take<double>(packed, at);
                }
                value.Assign(datum);
            }
            visit(entry);
        }
    }
}

} // namespace vemra
