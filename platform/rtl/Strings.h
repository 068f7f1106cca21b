// String routines of the run-time library over UTF-8 byte strings.
// Case-insensitive means ASCII folding unless the routine's name begins with Ansi.
#pragma once

#include <string>
#include <string_view>

int CompareText(std::string_view left, std::string_view right);
bool SameText(std::string_view left, std::string_view right);
// True for a Pascal identifier: a letter or '_' followed by letters, digits and '_'.
bool IsValidIdent(std::string_view ident);
