// Tokenizer of the engine's SQL dialect. Nothing is passed on to SQLite as written: every token is read
// here, so text that the dialect does not hold never reaches SQLite.
#include "engine/core/Lexer.h"

#include "engine/core/Engine.h"

namespace vemra {

namespace {

// Bytes of 0x80 and above count as letters, so a UTF-8 name needs no quotes and no decoding. The
// parameter is unsigned because a plain char may be signed, and such a byte would then compare as
// negative; callers cast before the call.
bool IsIdentifierStart(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '@' || c == '#' || c == '$' ||
           c >= 0x80;
}
bool IsIdentifierPart(unsigned char c) {
    return IsIdentifierStart(c) || (c >= '0' && c <= '9');
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
char Upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// A name past the limit is refused here, so no longer one reaches the catalog or a result's column
// names; the message shows its beginning, cut between characters.
void CheckIdentifierLength(std::string_view name) {
    if (name.size() <= maxIdentifierBytes) return;
    std::size_t shown = maxIdentifierBytes;
    // Bytes of the form 10xxxxxx continue a UTF-8 character. If the first byte left out is one,
    // the cut falls inside a character and moves back to that character's first byte, which is
    // then left out too.
    while (shown > 0 && (static_cast<unsigned char>(name[shown]) & 0xC0) == 0x80)
        --shown;
    throw Error("42000", native::IdentifierTooLong,
                "Identifier '" + std::string(name.substr(0, shown)) + "...' too long");
}

} // namespace

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Upper(a[i]) != Upper(b[i])) return false;
    return true;
}

std::string ToUpper(std::string_view text) {
    std::string result(text);
    for (char& c : result)
        c = Upper(c);
    return result;
}

// A quoted name fails the kind test, so "order" in double quotes can name a table where the bare
// word is a keyword.
bool Token::Is(std::string_view keyword) const {
    return kind == TokenKind::Identifier && EqualsNoCase(text, keyword);
}

void RaiseSyntaxError(std::string_view near) {
    if (near.empty()) throw Error("42000", native::SyntaxError, "Syntax error near end of statement");
    throw Error("42000", native::SyntaxError, "Syntax error near '" + std::string(near) + "'");
}

std::vector<Token> Tokenize(std::string_view sql) {
    std::vector<Token> tokens;
    // About one token per four characters; growing the vector would move every token again.
    tokens.reserve(sql.size() / 4 + 8);
    std::size_t i = 0;
    const std::size_t n = sql.size();
    // The length is taken from where i stands, so each branch moves i past the token, closing
    // quote included, before it calls add.
    auto add = [&](TokenKind kind, std::string text, std::size_t start) {
        tokens.push_back(Token{kind, std::move(text), start, i - start});
    };
    while (i < n) {
        const char c = sql[i];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v') {
            ++i;
            continue;
        }
        // Comments are tested before symbols, so 5--3 reads as 5 and a comment, not as a
        // subtraction of -3. The newline itself is left to the whitespace branch.
        if ((c == '-' && i + 1 < n && sql[i + 1] == '-') || (c == '/' && i + 1 < n && sql[i + 1] == '/')) {
            while (i < n && sql[i] != '\n')
                ++i;
            continue;
        }
        if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
            const std::size_t end = sql.find("*/", i + 2);
            if (end == std::string_view::npos) RaiseSyntaxError(sql.substr(i, 2));
            i = end + 2;
            continue;
        }
        const std::size_t start = i;
        if (IsIdentifierStart(static_cast<unsigned char>(c))) {
            while (i < n && IsIdentifierPart(static_cast<unsigned char>(sql[i])))
                ++i;
            CheckIdentifierLength(sql.substr(start, i - start));
            add(TokenKind::Identifier, std::string(sql.substr(start, i - start)), start);
            continue;
        }
        if (c == '"' || c == '[') {
            const char close = c == '"' ? '"' : ']';
            std::string name;
            ++i;
            for (;;) {
                if (i >= n) RaiseSyntaxError(sql.substr(start, 20));
                if (sql[i] == '\0') RaiseSyntaxError("\\x00"); // no name holds one
                if (sql[i] == close) {
                    // Within double quotes a doubled quote stands for one, so "a""b" names a"b. A
                    // name in brackets has no such escape and ends at the first ].
                    if (close == '"' && i + 1 < n && sql[i + 1] == '"') {
                        name += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                name += sql[i++];
            }
            if (name.empty()) RaiseSyntaxError(sql.substr(start, i - start));
            CheckIdentifierLength(name);
            add(TokenKind::QuotedIdentifier, std::move(name), start);
            continue;
        }
        if (c == '\'') {
            std::string text;
            ++i;
            for (;;) {
                if (i >= n) RaiseSyntaxError(sql.substr(start, 20));
                const char ch = sql[i];
                if (ch == '\'') {
                    if (i + 1 < n && sql[i + 1] == '\'') {
                        text += '\'';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                if (ch == '\\' && i + 1 < n) {
                    const char next = sql[i + 1];
                    if (next == '\\') {
                        text += '\\';
                        i += 2;
                        continue;
                    }
                    if (next == 'n') {
                        text += '\n';
                        i += 2;
                        continue;
                    }
                    // Both hex digits must be there: \x41 gives 4 * 16 + 1 = 65, the letter A,
                    // while \x4 followed by a character that is no hex digit stays as written.
                    if ((next == 'x' || next == 'X') && i + 3 < n && HexValue(sql[i + 2]) >= 0 &&
                        HexValue(sql[i + 3]) >= 0) {
                        text += static_cast<char>(HexValue(sql[i + 2]) * 16 + HexValue(sql[i + 3]));
                        i += 4;
                        continue;
                    }
                }
                text += ch;
                ++i;
            }
            add(TokenKind::String, std::move(text), start);
            continue;
        }
        if (IsDigit(c) || (c == '.' && i + 1 < n && IsDigit(sql[i + 1]))) {
            bool isInteger = true;
            while (i < n && IsDigit(sql[i]))
                ++i;
            if (i < n && sql[i] == '.') {
                isInteger = false;
                ++i;
                while (i < n && IsDigit(sql[i]))
                    ++i;
            }
            if (i < n && (sql[i] == 'e' || sql[i] == 'E')) {
                // j looks ahead so that i stays on the e unless a digit follows the e and its
                // optional sign. 1e5 is taken whole; in 1e+ the scan stops at the e, which the
                // next check refuses.
                std::size_t j = i + 1;
                if (j < n && (sql[j] == '+' || sql[j] == '-')) ++j;
                if (j < n && IsDigit(sql[j])) {
                    isInteger = false;
                    i = j;
                    while (i < n && IsDigit(sql[i]))
                        ++i;
                }
            }
            // A name may not touch a number: 12abc is refused and the message shows 12a.
            if (i < n && IsIdentifierStart(static_cast<unsigned char>(sql[i])))
                RaiseSyntaxError(sql.substr(start, i + 1 - start));
            add(isInteger ? TokenKind::Integer : TokenKind::Number, std::string(sql.substr(start, i - start)),
                start);
            continue;
        }
        if (c == '?') {
            ++i;
            add(TokenKind::Parameter, "?", start);
            continue;
        }
        static const std::string_view twoCharacter[] = {"<=", ">=", "<>", "!=", "||", "=*", "*=", "!<", "!>"};
        bool matched = false;
        // This string holds the first character of each pair in the table, so a new pair with
        // another first character needs it added here too, or the pair is not tried. Pairs come
        // before single symbols, otherwise <= would split into < and =.
        if (i + 1 < n && std::string_view("<>!|=*").find(c) != std::string_view::npos) {
            for (std::string_view symbol : twoCharacter) {
                if (symbol[0] == c && symbol[1] == sql[i + 1]) {
                    i += 2;
                    add(TokenKind::Symbol, std::string(symbol), start);
                    matched = true;
                    break;
                }
            }
        }
        if (matched) continue;
        if (std::string_view("(),.;+-*/%=<>").find(c) != std::string_view::npos) {
            ++i;
            add(TokenKind::Symbol, std::string(1, c), start);
            continue;
        }
        if (c == '\0') RaiseSyntaxError("\\x00"); // named so that the message shows it
        RaiseSyntaxError(sql.substr(i, 1));
    }
    // The End token sits at offset n with no length. The parser's look-ahead stops on it, so the
    // vector is not empty even for blank text.
    tokens.push_back(Token{TokenKind::End, "", n, 0});
    return tokens;
}

} // namespace vemra
