// TPackedVariants: a list of variants by index in one block of exactly its size, ten bytes a value
// rather than a Variant's 48, for values held by the hundred thousand (a grid's cells): Empty, Null
// and the scalar types in place, text and arrays in a Variant of their own. Get gives back exactly the
// variant stored, type included.
#pragma once

#include "platform/rtl/Variant.h"

#include <cstddef>
#include <cstdint>

class TPackedVariants {
public:
    TPackedVariants() = default;
    TPackedVariants(const TPackedVariants& other);
    TPackedVariants(TPackedVariants&& other) noexcept : block_(other.block_) { other.block_ = nullptr; }
    TPackedVariants& operator=(const TPackedVariants& other);
    TPackedVariants& operator=(TPackedVariants&& other) noexcept;
    ~TPackedVariants() { Release(); }

    std::size_t Count() const { return block_ ? *reinterpret_cast<const std::uint64_t*>(block_) : 0; }
    // Empty past the end.
    Variant Get(std::size_t index) const;
    TVarType VarType(std::size_t index) const { return index < Count() ? Types()[index] : varEmpty; }
    bool IsEmpty(std::size_t index) const { return VarType(index) == varEmpty; }
    // Grows the list with Empty values to reach index; in place otherwise.
    void Set(std::size_t index, const Variant& value);
    // Cut, or grown with Empty values.
    void Resize(std::size_t count);
    void Delete(std::size_t index);

private:
    union TBits {
        std::int64_t integer;
        double real;
        Variant* boxed;
    };
    static bool IsBoxed(TVarType type);
    // The block: the count, the values' bits, then their types.
    TBits* Bits() const { return reinterpret_cast<TBits*>(block_ + sizeof(std::uint64_t)); }
    TVarType* Types() const { return reinterpret_cast<TVarType*>(Bits() + Count()); }
    // The list made again with `count` values, value i taken from old index `from(i)` (past the end:
    // Empty); the values taken move, the rest are freed.
    template <typename TFrom> void Make(std::size_t count, const TFrom& from);
    void Release();

    char* block_ = nullptr;
};
