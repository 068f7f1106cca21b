// TPackedTexts: a list of texts by index in one block of exactly its size (the count, where each text
// ends, then the characters), for texts held by the hundred thousand (a grid's cells): a text costs its
// characters and four bytes, where a std::string costs 32 and a block of its own past 15 characters.
// Any change makes the block again, so a list is meant to be written whole and read often.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Where the item at `index` stood before the item at `from` went to `to` and those between shifted by
// one: the packed lists' Move, for the items it cannot move in place.
inline std::size_t MovedFrom(std::size_t index, std::size_t from, std::size_t to) {
    if (index == to) return from;
    if (from < to) return index >= from && index < to ? index + 1 : index;
    return index > to && index <= from ? index - 1 : index;
}

class TPackedTexts {
public:
    TPackedTexts() = default;
    TPackedTexts(const TPackedTexts& other);
    TPackedTexts(TPackedTexts&& other) noexcept : block_(other.block_) { other.block_ = nullptr; }
    TPackedTexts& operator=(const TPackedTexts& other);
    TPackedTexts& operator=(TPackedTexts&& other) noexcept;
    ~TPackedTexts() { Release(); }

    std::size_t Count() const { return block_ ? Header()[0] : 0; }
    // "" past the end.
    std::string_view Get(std::size_t index) const;
    // Grows the list with empty texts to reach index.
    void Set(std::size_t index, std::string_view text);
    void Delete(std::size_t index);
    // The text at `from` goes to `to`, the texts between shift by one, in one pass; grown with empty
    // texts to reach both, unless both lie past the end.
    void Move(std::size_t from, std::size_t to);
    // The texts one after another in `characters`, text i ending at ends[i] (so the last at its size):
    // a list written from one buffer reused for list after list.
    void AssignJoined(std::string_view characters, const std::vector<std::size_t>& ends);

private:
    using TEnd = std::uint32_t;
    const TEnd* Header() const { return reinterpret_cast<const TEnd*>(block_); }
    const char* Characters() const { return block_ + sizeof(TEnd) * (Count() + 1); }
    char* Characters() { return block_ + sizeof(TEnd) * (Count() + 1); }
    std::size_t Begin(std::size_t index) const { return index == 0 ? 0 : Header()[index]; }
    std::size_t End(std::size_t index) const { return Header()[index + 1]; }
    // The list made again: `count` texts, text i being what `text(i)` gives.
    template <typename TText> void Make(std::size_t count, const TText& text);
    void Release();

    char* block_ = nullptr;
};
