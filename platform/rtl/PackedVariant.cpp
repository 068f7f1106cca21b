/*
 * Copies, reads, writes and reorders a list of variants kept in one block: a count, then eight
 * bytes per value, then the types. Scalars sit in those eight bytes, while other values are a
 * pointer to a Variant the list owns, and the type beside it tells which. Every change of length
 * goes through Make, which carries values into a new block and lets Release free what was not
 * carried; Set within the list and most moves work in place.
 */
#include "platform/rtl/PackedVariant.h"

#include "platform/rtl/PackedTexts.h"

#include <algorithm>

TPackedVariants::TPackedVariants(const TPackedVariants& other) {
    *this = other;
}

TPackedVariants& TPackedVariants::operator=(const TPackedVariants& other) {
    if (this == &other) return *this;
    TPackedVariants copy;
    copy.Resize(other.Count());
    // The Resize above makes the block once, so no Set here grows it. Set gives each boxed value a
    // Variant of its own, and this list keeps its old contents until the copy is complete.
    for (std::size_t i = 0; i < other.Count(); ++i)
        if (!other.IsEmpty(i)) copy.Set(i, other.Get(i));
    return *this = std::move(copy);
}

TPackedVariants& TPackedVariants::operator=(TPackedVariants&& other) noexcept {
    // Without this test a self-move would free the block it is about to take.
    if (this != &other) {
        Release();
        block_ = other.block_;
        other.block_ = nullptr;
    }
    return *this;
}

// Decides ownership: true means the bits are a pointer this list must delete. A type added to the
// cases here also needs one in Get and Set, or it is stored as zero bits and read back as Empty.
bool TPackedVariants::IsBoxed(TVarType type) {
    switch (type) {
    case varEmpty:
    case varNull:
    case varSmallint:
    case varInteger:
    case varByte:
    case varInt64:
    case varSingle:
    case varDouble:
    case varDate:
    case varCurrency:
    case varBoolean:
        return false;
    default: // text, arrays and anything else keep a Variant of their own
        return true;
    }
}

Variant TPackedVariants::Get(std::size_t index) const {
    if (index >= Count()) return Variant();
    const TBits bits = Bits()[index];
    const TVarType type = Types()[index];
    if (IsBoxed(type)) return *bits.boxed;
    switch (type) {
    case varNull:
        return Null;
    case varSmallint:
        return Variant(static_cast<short>(bits.integer));
    case varInteger:
        return Variant(static_cast<int>(bits.integer));
    case varByte:
        return Variant(static_cast<unsigned char>(bits.integer));
    case varInt64:
        return Variant(static_cast<long long>(bits.integer));
    case varSingle: // held as the double of a float, so the float is exact
        return Variant(static_cast<float>(bits.real));
    case varDouble:
        return Variant(bits.real);
    case varDate:
        return Variant::FromDateTime(bits.real);
    case varCurrency:
        return Variant(Currency::FromScaled(bits.integer));
    case varBoolean:
        return Variant(bits.integer != 0);
    default:
        return Variant();
    }
}

void TPackedVariants::Set(std::size_t index, const Variant& value) {
    // Growing copies the whole list, so a caller filling many items from the front should call
    // Resize first.
    if (index >= Count()) Resize(index + 1);
    TBits bits{0};
    const TVarType type = value.VarType();
    switch (type) {
    case varSmallint:
    case varInteger:
    case varByte:
    case varInt64:
        bits.integer = value.AsInt64();
        break;
    case varSingle:
    case varDouble:
    case varDate:
        bits.real = value.AsDouble();
        break;
    case varCurrency:
        bits.integer = value.AsCurrency().Scaled;
        break;
    case varBoolean:
        bits.integer = value.AsBoolean();
        break;
    default:
        // Empty and Null also arrive here; they keep zero bits, as the type alone says it all.
        if (IsBoxed(type)) bits.boxed = new Variant(value);
        break;
    }
    // The old box goes only after the new one is made, so a copy that throws leaves the item
    // unchanged.
    if (IsBoxed(Types()[index])) delete Bits()[index].boxed;
    Bits()[index] = bits;
    Types()[index] = type;
}

void TPackedVariants::Resize(std::size_t count) {
    if (count != Count()) Make(count, [](std::size_t i) { return i; });
}

void TPackedVariants::Delete(std::size_t index) {
    if (index < Count()) Make(Count() - 1, [&](std::size_t i) { return i < index ? i : i + 1; });
}

void TPackedVariants::Move(std::size_t from, std::size_t to) {
    if (from == to || (from >= Count() && to >= Count())) return;
    if (from >= Count() || to >= Count()) {
        // Moving item 1 of three to 4 makes five items, taken from old 0, 2, 3, 4 and 1; old 3 and
        // 4 do not exist and become Empty.
        Make(std::max(from, to) + 1, [&](std::size_t i) { return MovedFrom(i, from, to); });
        return;
    }
    // In place: the values and their types between the two turn round.
    const auto turn = [&](auto* items) {
        // With A B C D, moving 1 to 3 gives A C D B, and moving 3 to 1 gives A D B C.
        if (from < to)
            std::rotate(items + from, items + from + 1, items + to + 1);
        else
            std::rotate(items + to, items + from, items + from + 1);
    };
    turn(Bits());
    turn(Types());
}

// The function must name an old index at most once, since a value taken is marked Empty in the old
// block.
template <typename TFrom> void TPackedVariants::Make(std::size_t count, const TFrom& from) {
    char* made = nullptr;
    if (count > 0) {
        made = new char[sizeof(std::uint64_t) + (sizeof(TBits) + sizeof(TVarType)) * count];
        // Borrowed only for its Bits and Types over the new block. The count has to be written
        // before Types is used, because the types start after that many values.
        TPackedVariants list;
        list.block_ = made;
        *reinterpret_cast<std::uint64_t*>(made) = count;
        for (std::size_t i = 0; i < count; ++i) {
            const std::size_t old = from(i);
            list.Bits()[i] = old < Count() ? Bits()[old] : TBits{0};
            list.Types()[i] = old < Count() ? Types()[old] : TVarType(varEmpty);
            // Moved: the old block no longer frees it.
            if (old < Count()) Types()[old] = varEmpty;
        }
        // Let go, or the destructor would free the block just made.
        list.block_ = nullptr;
    }
    // Frees the values not taken: after Delete(1) only old item 1 still has its type, so only its
    // box is deleted.
    Release();
    block_ = made;
}

void TPackedVariants::Release() {
    for (std::size_t i = 0; i < Count(); ++i)
        if (IsBoxed(Types()[i])) delete Bits()[i].boxed;
    delete[] block_;
    block_ = nullptr;
}
