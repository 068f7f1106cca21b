// String routines of the run-time library.
#include "platform/rtl/Strings.h"

namespace {

char FoldAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool IsIdentStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }

} // namespace

int CompareText(std::string_view left, std::string_view right) {
    const std::size_t length = std::min(left.size(), right.size());
    for (std::size_t i = 0; i < length; ++i) {
        const auto a = static_cast<unsigned char>(FoldAscii(left[i]));
        const auto b = static_cast<unsigned char>(FoldAscii(right[i]));
        if (a != b) return a - b;
    }
    return static_cast<int>(left.size()) - static_cast<int>(right.size());
}

bool SameText(std::string_view left, std::string_view right) {
    return left.size() == right.size() && CompareText(left, right) == 0;
}

bool IsValidIdent(std::string_view ident) {
    if (ident.empty() || !IsIdentStart(ident.front())) return false;
    for (char c : ident.substr(1))
        if (!IsIdentStart(c) && !(c >= '0' && c <= '9')) return false;
    return true;
}
