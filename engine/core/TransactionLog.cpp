#include "engine/core/TransactionLog.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace vemra {

namespace {

// Writes at a place sized beforehand: one resize an entry, no growth check per field.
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

bool HasBytes(Value::Kind kind) {
    return kind == Value::Text || kind == Value::Blob;
}

} // namespace

// An entry: the index of its text, flags, [now], rows, [number of loads], number of values, and each
// value as its kind and then its number or its length and bytes.
void TransactionLog::Append(const Text& text, const std::vector<Value>& values, std::optional<double> now,
                            std::int64_t rowsAffected, const std::vector<Text>& loads) {
    if (texts_.empty() || texts_.back() != text) texts_.push_back(text);
    std::size_t size = sizeof(std::uint32_t) + 1 + (now ? sizeof(double) : 0) + sizeof(std::int64_t) +
                       (loads.empty() ? 0 : sizeof(std::uint32_t)) + sizeof(std::uint32_t);
    for (const Value& value : values) {
        const Datum datum = Datum::Of(value);
        size += 1 + (datum.kind == Value::Null ? 0
                     : HasBytes(datum.kind)    ? sizeof(std::uint32_t) + datum.bytes.size()
                                               : sizeof(double));
    }
    char* at = Grow(size);
    at = Put(at, static_cast<std::uint32_t>(texts_.size() - 1));
    at = Put(at, static_cast<unsigned char>((now ? HasNow : 0) | (loads.empty() ? 0 : HasLoads)));
    if (now) at = Put(at, *now);
    at = Put(at, rowsAffected);
    if (!loads.empty()) {
        at = Put(at, static_cast<std::uint32_t>(loads.size()));
        loads_.insert(loads_.end(), loads.begin(), loads.end());
    }
    at = Put(at, static_cast<std::uint32_t>(values.size()));
    for (const Value& value : values) {
        const Datum datum = Datum::Of(value);
        at = Put(at, static_cast<unsigned char>(datum.kind));
        if (datum.kind == Value::Null) continue;
        if (datum.kind == Value::Integer) {
            at = Put(at, datum.integer);
        } else if (HasBytes(datum.kind)) {
            at = Put(at, static_cast<std::uint32_t>(datum.bytes.size()));
            std::memcpy(at, datum.bytes.data(), datum.bytes.size());
            at += datum.bytes.size();
        } else { // the numbers: doubles and day numbers
            at = Put(at, datum.number);
        }
    }
}

char* TransactionLog::Grow(std::size_t size) {
    if (size_ + size > capacity_) {
        const std::size_t capacity = std::max(2 * capacity_, size_ + size + 4096);
        auto bytes = std::make_unique_for_overwrite<char[]>(capacity);
        if (size_) std::memcpy(bytes.get(), bytes_.get(), size_);
        bytes_ = std::move(bytes);
        capacity_ = capacity;
    }
    char* at = bytes_.get() + size_;
    size_ += size;
    return at;
}

TransactionLog::TransactionLog(TransactionLog&& other) noexcept
    : texts_(std::move(other.texts_)), loads_(std::move(other.loads_)), bytes_(std::move(other.bytes_)),
      size_(std::exchange(other.size_, 0)), capacity_(std::exchange(other.capacity_, 0)) {}

void TransactionLog::Clear() {
    texts_.clear();
    loads_.clear();
    bytes_.reset();
    size_ = capacity_ = 0;
}

void TransactionLog::ForEach(const std::function<void(const Entry&)>& visit) const {
    std::size_t at = 0, load = 0;
    Entry entry;
    const char* packed = bytes_.get();
    while (at < size_) {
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
            const auto kind = static_cast<Value::Kind>(Take<unsigned char>(packed, at));
            switch (kind) {
            case Value::Null:
                value = Value();
                break;
            case Value::Integer:
                value = Value::FromInteger(Take<std::int64_t>(packed, at));
                break;
            case Value::Text:
            case Value::Blob: {
                const auto size = Take<std::uint32_t>(packed, at);
                std::string bytes(packed + at, size);
                at += size;
                value = kind == Value::Text ? Value::FromText(std::move(bytes))
                                            : Value::FromBlob(std::move(bytes));
                break;
            }
            case Value::Double:
                value = Value::FromDouble(Take<double>(packed, at));
                break;
            case Value::Date:
                value = Value::FromDate(Take<double>(packed, at));
                break;
            case Value::Time:
                value = Value::FromTime(Take<double>(packed, at));
                break;
            case Value::Timestamp:
                value = Value::FromTimestamp(Take<double>(packed, at));
                break;
            }
        }
        visit(entry);
    }
}

} // namespace vemra
