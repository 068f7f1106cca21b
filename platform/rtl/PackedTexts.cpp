/*
 * Keeps a list of texts in one heap block: the count, then the end offset of each text, then all
 * characters without gaps. A null block is the empty list. Changes that keep the total size, such
 * as a replacement of equal length or a move within the list, work in place, and the others build
 * a new block through Make and then release the old one. Reading past the end gives an empty text,
 * and writing there grows the list.
 */
#include "platform/rtl/PackedTexts.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>

TPackedTexts::TPackedTexts(const TPackedTexts& other) {
    Make(other.Count(), [&](std::size_t i) { return other.Get(i); });
}

TPackedTexts& TPackedTexts::operator=(const TPackedTexts& other) {
    if (this != &other) Make(other.Count(), [&](std::size_t i) { return other.Get(i); });
    return *this;
}

TPackedTexts& TPackedTexts::operator=(TPackedTexts&& other) noexcept {
    if (this != &other) {
        // The self test above matters here: without it, self-assignment would free the block it is
        // about to keep.
        Release();
        block_ = other.block_;
        other.block_ = nullptr;
    }
    return *this;
}

// The view points into the block, so it must not be used after a change that rebuilds or releases
// it.
std::string_view TPackedTexts::Get(std::size_t index) const {
    if (index >= Count()) return {};
    return {Characters() + Begin(index), End(index) - Begin(index)};
}

void TPackedTexts::Set(std::size_t index, std::string_view text) {
    if (index < Count() && End(index) - Begin(index) == text.size()) {
        // memmove, because text may be a view of this same block and overlap the target.
        if (!text.empty()) std::memmove(Characters() + Begin(index), text.data(), text.size());
        return;
    }
    // An index past the end fills the gap with empty texts: Set(4, "x") on two texts makes five,
    // with 2 and 3 empty.
    Make(std::max(Count(), index + 1), [&](std::size_t i) { return i == index ? text : Get(i); });
}

void TPackedTexts::Delete(std::size_t index) {
    if (index < Count()) Make(Count() - 1, [&](std::size_t i) { return Get(i < index ? i : i + 1); });
}

void TPackedTexts::Move(std::size_t from, std::size_t to) {
    // Two positions past the end both stand for empty texts, so nothing changes. With just one
    // past the end, the list grows to hold the larger position.
    if (from == to || (from >= Count() && to >= Count())) return;
    if (from >= Count() || to >= Count()) {
        Make(std::max(from, to) + 1, [&](std::size_t i) { return Get(MovedFrom(i, from, to)); });
        return;
    }
    // In place: the characters from one text to the other turn round, and only the ends between change.
    auto* ends = reinterpret_cast<TEnd*>(block_);
    char* characters = Characters();
    const TEnd length = static_cast<TEnd>(End(from) - Begin(from));
    if (from < to) {
        // For "ab", "c", "def" and a move from 0 to 2, "abcdef" becomes "cdefab" and the ends 2,
        // 3, 6 become 1, 4, 6. The loop must ascend, as each step reads the next old end before it
        // is overwritten.
        std::rotate(characters + Begin(from), characters + End(from), characters + End(to));
        for (std::size_t i = from; i < to; ++i)
            ends[i + 1] = ends[i + 2] - length;
    } else {
        std::rotate(characters + Begin(to), characters + Begin(from), characters + End(from));
        // Descends for the same reason: moving 2 to 0 in that list gives "defabc" with ends 3, 5,
        // 6.
        for (std::size_t i = from; i > to; --i)
            ends[i + 1] = ends[i] + length;
        ends[to + 1] = static_cast<TEnd>(Begin(to) + length);
    }
}

// Each end is the offset just past its text, and the caller must pass them in ascending order.
// Everything is checked and copied before the old block goes, so an exception leaves the list as
// it was.
void TPackedTexts::AssignJoined(std::string_view characters, const std::vector<std::size_t>& ends) {
    const std::size_t count = ends.size();
    if (count == 0) {
        Release();
        return;
    }
    if (count >= std::numeric_limits<TEnd>::max() || characters.size() > std::numeric_limits<TEnd>::max())
        throw std::length_error("TPackedTexts: too many characters");
    if (ends.back() != characters.size())
        throw std::invalid_argument("TPackedTexts: the texts end elsewhere");
    // The block as it lies in the buffer: the count, the ends, then the characters in one copy.
    const std::size_t header = sizeof(TEnd) * (count + 1);
    char* made = new char[header + characters.size()];
    auto* madeEnds = reinterpret_cast<TEnd*>(made);
    madeEnds[0] = static_cast<TEnd>(count);
    for (std::size_t i = 0; i < count; ++i)
        madeEnds[i + 1] = static_cast<TEnd>(ends[i]);
    if (!characters.empty()) std::memcpy(made + header, characters.data(), characters.size());
    Release();
    block_ = made;
}

// The texts may lie in the old block: it goes only once the new one is filled.
template <typename TText> void TPackedTexts::Make(std::size_t count, const TText& text) {
    char* made = nullptr;
    if (count > 0) {
        std::size_t length = 0;
        // The first pass measures and the second copies, so text(i) must give the same result both
        // times.
        for (std::size_t i = 0; i < count; ++i)
            length += std::string_view(text(i)).size();
        if (count >= std::numeric_limits<TEnd>::max() || length > std::numeric_limits<TEnd>::max())
            throw std::length_error("TPackedTexts: too many characters");
        const std::size_t header = sizeof(TEnd) * (count + 1);
        made = new char[header + length];
        auto* ends = reinterpret_cast<TEnd*>(made);
        ends[0] = static_cast<TEnd>(count);
        std::size_t end = 0;
        for (std::size_t i = 0; i < count; ++i) {
            const std::string_view piece = text(i);
            if (!piece.empty()) std::memcpy(made + header + end, piece.data(), piece.size());
            end += piece.size();
            ends[i + 1] = static_cast<TEnd>(end);
        }
    }
    Release();
    block_ = made;
}

void TPackedTexts::Release() {
    delete[] block_;
    block_ = nullptr;
}
