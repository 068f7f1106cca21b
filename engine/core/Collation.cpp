// The engine's text collation and LIKE: case folding of ASCII, Latin-1 Supplement and Latin Extended-A.
#include "engine/core/Collation.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace vemra {
namespace {

constexpr std::uint32_t FoldedBelow = 0x180;

// Each code point below U+0180 mapped to its lower-case partner. Left alone: ß, ı, İ (its partner
// is Turkish), ĸ, ŉ, ſ, µ and ×/÷.
constexpr std::array<std::uint16_t, FoldedBelow> MakeFolding() {
    std::array<std::uint16_t, FoldedBelow> fold{};
    for (std::uint32_t c = 0; c < FoldedBelow; ++c) {
        bool upper = (c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7);
        std::uint32_t lower = c + 0x20;
        if ((c >= 0x100 && c <= 0x137 && c != 0x130) || (c >= 0x14A && c <= 0x177)) {
            upper = c % 2 == 0;
            lower = c + 1;
        } else if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) {
            upper = c % 2 == 1;
            lower = c + 1;
        } else if (c == 0x178) {
            upper = true;
            lower = 0xFF;
        }
        fold[c] = static_cast<std::uint16_t>(upper ? lower : c);
    }
    return fold;
}

constexpr std::array<std::uint16_t, FoldedBelow> Folding = MakeFolding();

// One character of text: its folded code point, or for a byte outside valid UTF-8 a key above every
// code point, so that such bytes compare as bytes and never equal a character.
struct Unit {
    std::uint32_t key;
    std::size_t length;
};

constexpr std::uint32_t InvalidByte = 0x110000;

bool Continues(std::string_view text, std::size_t at) {
    return at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80;
}

Unit Next(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[at + k]); };
    const auto continues = [&](std::size_t k) { return Continues(text, at + k); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) return {Folding[lead], 1};
    std::uint32_t code = 0;
    std::size_t length = 0;
    if (lead >= 0xC2 && lead <= 0xDF && continues(1)) {
        code = (lead & 0x1Fu) << 6 | (byte(1) & 0x3Fu);
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF && continues(1) && continues(2)) {
        code = (lead & 0x0Fu) << 12 | (byte(1) & 0x3Fu) << 6 | (byte(2) & 0x3Fu);
        length = code >= 0x800 && (code < 0xD800 || code > 0xDFFF) ? 3 : 0;
    } else if (lead >= 0xF0 && lead <= 0xF4 && continues(1) && continues(2) && continues(3)) {
        code = (lead & 0x07u) << 18 | (byte(1) & 0x3Fu) << 12 | (byte(2) & 0x3Fu) << 6 | (byte(3) & 0x3Fu);
        length = code >= 0x10000 && code <= 0x10FFFF ? 4 : 0;
    }
    if (length == 0) return {InvalidByte + lead, 1};
    return {code < FoldedBelow ? Folding[code] : code, length};
}

int Collate(void*, int lengthA, const void* a, int lengthB, const void* b) {
    return CompareText({static_cast<const char*>(a), static_cast<std::size_t>(lengthA)},
                       {static_cast<const char*>(b), static_cast<std::size_t>(lengthB)});
}

void Like(sqlite3_context* context, int, sqlite3_value** argv) {
    const auto* pattern = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    const int patternLength = sqlite3_value_bytes(argv[0]);
    const auto* value = reinterpret_cast<const char*>(sqlite3_value_text(argv[1]));
    const int valueLength = sqlite3_value_bytes(argv[1]);
    if (!pattern || !value) return;
    // SQLite's own bound on pattern size, which keeps the worst case of '%' matching in check.
    if (patternLength >
        sqlite3_limit(sqlite3_context_db_handle(context), SQLITE_LIMIT_LIKE_PATTERN_LENGTH, -1)) {
        sqlite3_result_error(context, "LIKE pattern too complex", -1);
        return;
    }
    sqlite3_result_int(context, LikeText({value, static_cast<std::size_t>(valueLength)},
                                         {pattern, static_cast<std::size_t>(patternLength)}));
}

} // namespace

int CompareText(std::string_view a, std::string_view b) {
    // Equal bytes fold equally: skip them, back to where a character starts in both.
    const std::size_t shorter = std::min(a.size(), b.size());
    std::size_t i = 0;
    while (i < shorter && a[i] == b[i])
        ++i;
    while (i > 0 && (Continues(a, i) || Continues(b, i)))
        --i;
    std::size_t j = i;
    while (i < a.size() && j < b.size()) {
        const auto x = static_cast<unsigned char>(a[i]);
        const auto y = static_cast<unsigned char>(b[j]);
        // Plain ASCII costs what NOCASE costs.
        if ((x | y) < 0x80) {
            if (x != y && Folding[x] != Folding[y]) return Folding[x] < Folding[y] ? -1 : 1;
            ++i;
            ++j;
            continue;
        }
        const Unit u = Next(a, i);
        const Unit v = Next(b, j);
        if (u.key != v.key) return u.key < v.key ? -1 : 1;
        i += u.length;
        j += v.length;
    }
    return static_cast<int>(i < a.size()) - static_cast<int>(j < b.size());
}

bool LikeText(std::string_view value, std::string_view pattern) {
    // Greedy matching that goes back only to the last '%': enough without character classes.
    constexpr std::size_t none = std::string_view::npos;
    std::size_t v = 0;
    std::size_t p = 0;
    std::size_t afterPercent = none;
    std::size_t retry = 0;
    while (v < value.size()) {
        if (p < pattern.size()) {
            if (pattern[p] == '%') {
                afterPercent = ++p;
                retry = v;
                continue;
            }
            const Unit here = Next(value, v);
            if (pattern[p] == '_') {
                ++p;
                v += here.length;
                continue;
            }
            const Unit wanted = Next(pattern, p);
            if (wanted.key == here.key) {
                p += wanted.length;
                v += here.length;
                continue;
            }
        }
        if (afterPercent == none) return false;
        retry += Next(value, retry).length;
        v = retry;
        p = afterPercent;
    }
    while (p < pattern.size() && pattern[p] == '%')
        ++p;
    return p == pattern.size();
}

int RegisterTextRules(sqlite3* db) {
    const int rc = sqlite3_create_collation_v2(db, TextCollationName, SQLITE_UTF8, nullptr, Collate, nullptr);
    if (rc != SQLITE_OK) return rc;
    return sqlite3_create_function_v2(db, "like", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS,
                                      nullptr, Like, nullptr, nullptr, nullptr);
}

} // namespace vemra
