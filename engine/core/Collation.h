// How text compares: without regard to case, for ASCII and the Latin letters of code page 1252 (Latin-1
// Supplement and Latin Extended-A), as the original engine's default databases do.
#pragma once

#include <sqlite3.h>
#include <string_view>

namespace vemra {

// The collation of every text column and text comparison; identifiers keep SQLite's ASCII-only NOCASE.
inline constexpr const char* TextCollationName = "vemra_text";
inline constexpr const char* TextCollation = " COLLATE vemra_text";

// Compares text by folded code point: an upper-case letter counts as its lower-case partner (one to one;
// ß and the like stay). A byte that is not part of valid UTF-8 stands for itself, after every character.
int CompareText(std::string_view a, std::string_view b);
// LIKE with '%' and '_' (one character), folding as CompareText does; no escape character.
bool LikeText(std::string_view value, std::string_view pattern);

// Registers the collation and LIKE (replacing SQLite's ASCII-only one) on a connection; an SQLite code.
int RegisterTextRules(sqlite3* db);

} // namespace vemra
