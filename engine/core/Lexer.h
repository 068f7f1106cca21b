// Tokens of the engine's SQL dialect (private to engine/core).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vemra {

enum class TokenKind { End, Identifier, QuotedIdentifier, String, Integer, Number, Parameter, Symbol };

struct Token {
    TokenKind kind = TokenKind::End;
    std::string text;       // identifier, unescaped string, number or symbol
    std::size_t offset = 0; // in the statement text
    std::size_t length = 0;

    // A keyword is an unquoted identifier compared without case.
    bool Is(std::string_view keyword) const;
    bool IsSymbol(std::string_view symbol) const {
        return kind == TokenKind::Symbol && text.size() == symbol.size() && text[0] == symbol[0] &&
               (symbol.size() == 1 || text == symbol);
    }
    bool IsName() const { return kind == TokenKind::Identifier || kind == TokenKind::QuotedIdentifier; }
};

// Splits the text into tokens, ending with an End token. String literals understand '' and the escapes
// \\, \n and \xHH; any other backslash stays as it is. Bad characters raise the syntax error -131.
std::vector<Token> Tokenize(std::string_view sql);

// ASCII case-insensitive equality, as names and keywords compare.
bool EqualsNoCase(std::string_view a, std::string_view b);
std::string ToUpper(std::string_view text);

[[noreturn]] void RaiseSyntaxError(std::string_view near);

} // namespace vemra
