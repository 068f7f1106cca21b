// Pascal-style sets over an unscoped enumeration (or char), as flag sets with named members:
// TSet<TComponentStateFlag> state{csLoading}; state.Contains(csLoading); state += csReading.
#pragma once

#include <bitset>
#include <initializer_list>

template <typename E, std::size_t Size = 256>
class TSet {
public:
    constexpr TSet() = default;
    TSet(std::initializer_list<E> members) {
        for (E member : members) Include(member);
    }

    static TSet Range(E first, E last) {
        TSet set;
        for (auto value = Index(first); value <= Index(last); ++value) set.bits_.set(value);
        return set;
    }

    bool Contains(E member) const { return bits_.test(Index(member)); }
    // By ordinal, for walks over every possible member: not every ordinal is a value of E.
    bool ContainsOrdinal(std::size_t ordinal) const { return bits_.test(ordinal); }
    bool Empty() const { return bits_.none(); }
    void Include(E member) { bits_.set(Index(member)); }
    void Exclude(E member) { bits_.reset(Index(member)); }

    TSet& operator+=(E member) { Include(member); return *this; }
    TSet& operator-=(E member) { Exclude(member); return *this; }
    TSet& operator+=(const TSet& other) { bits_ |= other.bits_; return *this; }
    TSet& operator-=(const TSet& other) { bits_ &= ~other.bits_; return *this; }
    TSet& operator*=(const TSet& other) { bits_ &= other.bits_; return *this; }

    friend TSet operator+(TSet left, const TSet& right) { return left += right; }
    friend TSet operator-(TSet left, const TSet& right) { return left -= right; }
    friend TSet operator*(TSet left, const TSet& right) { return left *= right; }
    friend TSet operator+(TSet left, E member) { return left += member; }
    friend TSet operator-(TSet left, E member) { return left -= member; }
    friend bool operator==(const TSet&, const TSet&) = default;

    // True when every member of this set is also in other (Pascal's <=).
    bool IsSubsetOf(const TSet& other) const { return (bits_ & ~other.bits_).none(); }

private:
    static std::size_t Index(E member) { return static_cast<std::size_t>(static_cast<unsigned char>(member)); }
    std::bitset<Size> bits_;
};

using TSysCharSet = TSet<char>;
