// Recursive-descent parser of the engine's SQL dialect. Only the statements and expressions the
// dialect holds are accepted; anything else is a syntax error naming the token where it went wrong.
#include "engine/core/Ast.h"
#include "engine/core/Lexer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <unordered_set>

namespace vemra::ast {

namespace {

// Words that end an expression or a clause, so they are never taken for an alias.
bool IsReserved(const Token& token) {
    // A bare alias may follow a table or a select item, so a word that could come next must be
    // listed here or it would be swallowed as the alias. FULL, NATURAL and LIMIT are in no rule of
    // this parser; being listed, they make FROM a FULL JOIN b a syntax error instead of a table a
    // called full.
    static const std::unordered_set<std::string_view> words = {
        "select", "from",    "where",  "group",  "having", "order", "union", "and",      "or",
        "not",    "on",      "join",   "inner",  "left",   "right", "outer", "cross",    "as",
        "by",     "into",    "values", "set",    "is",     "null",  "like",  "between",  "in",
        "exists", "desc",    "asc",    "then",   "else",   "end",   "if",    "distinct", "all",
        "full",   "natural", "limit",  "escape", "case",   "when",  "endif"};
    // Called for every name the parser meets: lower-case it once and look it up.
    const std::size_t size = token.text.size();
    // The shortest word has two letters and the longest, distinct, has eight, which is also the
    // size of the buffer below. A longer word added to the set needs both raised. A quoted name is
    // never reserved.
    if (token.kind != TokenKind::Identifier || size < 2 || size > 8) return false;
    char lower[8];
    for (std::size_t i = 0; i < size; ++i) {
        const char c = token.text[i];
        lower[i] = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return words.count(std::string_view(lower, size)) != 0;
}

// Turns the tokens of one text into a Script by recursive descent. Peek looks, Next consumes,
// Accept consumes on a match and reports it, Expect fails without one. An expression passes from
// ParseOr down to ParsePrimary, one method per level of precedence, and goes through Finish as
// soon as its parts are read, which records its end and height. A mistake throws and ends the
// parse, so no method resumes after one. An object serves one call of ParseScript.
class Parser {
public:
    explicit Parser(std::string_view sql) : sql_(sql), tokens_(Tokenize(sql)) {}

    // Statements are separated by semicolons, and empty ones between them are skipped, but a text
    // that holds none at all is an error. The marker count covers the script as a whole, so the
    // numbers of the ? run on from one statement to the next.
    Script ParseScript() {
        Script script;
        while (Peek().kind != TokenKind::End) {
            if (Peek().IsSymbol(";")) {
                Next();
                continue;
            }
            script.statements.push_back(ParseStatement());
            // Whatever a statement leaves unread surfaces here: the rules stop at the first token
            // they cannot use, and this check turns it into a syntax error, for instance the
            // second = of SELECT a = b = c.
            if (!Peek().IsSymbol(";") && Peek().kind != TokenKind::End) Fail();
        }
        if (script.statements.empty()) Fail();
        script.parameterCount = parameterCount_;
        return script;
    }

private:
    // The raw text, into which token offsets point; error excerpts and the stored text of a view
    // or an index key are cut from it. It is a view, so the caller's text must outlive the parser.
    std::string_view sql_;
    std::vector<Token> tokens_;
    // Index of the next unread token. It stops at the End token, so reading past the end gives End
    // again.
    std::size_t pos_ = 0;
    int parameterCount_ = 0;
    int depth_ = 0;
    static constexpr int MaxHeight = 1000; // SQLite's expression depth (SQLITE_MAX_EXPR_DEPTH)
    std::vector<int> selectHeights_; // the deepest expression of each select being parsed
    // Height of the select parsed last, handed from ParseSelect to the Finish of the expression
    // that holds it. No other select may be parsed in between; the rules with a subquery keep to
    // this by parsing it after their other parts.
    int lastSelectHeight_ = 0;

    // SQLite's own limits, answered here before anything is translated: a list is refused as soon as
    // it grows past its limit, so that a join of 100,000 tables costs no more than one of 65.
    template <class List> static void Limit(const List& list, std::size_t most, const char* what) {
        if (list.size() > most)
            throw Error("42000", native::TooComplex,
                        "Statement size or complexity exceeds server limits: more than " +
                            std::to_string(most) + " " + what);
    }
    static constexpr std::size_t MostColumns = 2000, MostTables = 64, MostSelects = 500;

    // Deeply nested text would exhaust the stack; no statement of the dialect needs this much.
    class Nesting {
    public:
        explicit Nesting(Parser& parser) : parser_(parser) {
            // Depth 200 is allowed and 201 fails. A level of parentheses in an expression costs
            // two, one in ParseNot and one in ParseUnary, so the limit comes at about a hundred of
            // them. When this throws, the destructor does not run and depth_ stays raised, which
            // no longer matters as the parse is over.
            if (++parser_.depth_ > 200) parser_.Fail();
        }
        ~Nesting() { --parser_.depth_; }
        Nesting(const Nesting&) = delete;
        Nesting& operator=(const Nesting&) = delete;

    private:
        Parser& parser_;
    };

    const Token& Peek(std::size_t ahead = 0) const {
        return tokens_[std::min(pos_ + ahead, tokens_.size() - 1)];
    }
    const Token& Next() {
        // The reference stays valid after the step, as the vector is not changed once the
        // constructor has filled it. ParseType and ParsePrimary rely on this when they use a token
        // they have already consumed.
        const Token& token = tokens_[pos_];
        if (pos_ + 1 < tokens_.size()) ++pos_;
        return token;
    }
    [[noreturn]] void Fail() const {
        RaiseSyntaxError(
            Peek().kind == TokenKind::End ? "" : std::string_view(sql_.substr(Peek().offset, Peek().length)));
    }
    bool Accept(std::string_view keyword) {
        if (!Peek().Is(keyword)) return false;
        Next();
        return true;
    }
    bool AcceptSymbol(std::string_view symbol) {
        if (!Peek().IsSymbol(symbol)) return false;
        Next();
        return true;
    }
    void Expect(std::string_view keyword) {
        if (!Accept(keyword)) Fail();
    }
    void ExpectSymbol(std::string_view symbol) {
        if (!AcceptSymbol(symbol)) Fail();
    }
    std::string ExpectName() {
        if (!Peek().IsName() || IsReserved(Peek())) Fail();
        return Next().text;
    }
    std::string ExpectString() {
        if (Peek().kind != TokenKind::String) Fail();
        return Next().text;
    }
    // The end of the last consumed token, so blanks and comments that follow a statement or an
    // expression are not part of its range.
    std::size_t PreviousEnd() const {
        const Token& previous = tokens_[pos_ == 0 ? 0 : pos_ - 1];
        return previous.offset + previous.length;
    }

    TableName ParseTableName() {
        TableName table;
        table.offset = Peek().offset;
        table.name = ExpectName();
        // The first name is taken as the table until a dot shows that it was the owner: in o.t, o
        // moves to owner and t becomes the name.
        if (AcceptSymbol(".")) {
            table.owner = table.name;
            table.name = ExpectName();
        }
        return table;
    }

    std::vector<std::string> ParseNameList() {
        std::vector<std::string> names;
        ExpectSymbol("(");
        do {
            names.push_back(ExpectName());
            Accept("asc");
        } while (AcceptSymbol(","));
        ExpectSymbol(")");
        return names;
    }

    Statement ParseStatement() {
        const Nesting nesting(*this); // IF ... END IF holds statements
        Statement statement;
        statement.begin = Peek().offset;
        const Token& first = Peek();
        if (first.Is("select") || first.IsSymbol("(")) {
            statement.body = ParseSelect();
        } else if (Accept("insert")) {
            statement.body = ParseInsert();
        } else if (Accept("update")) {
            statement.body = ParseUpdate();
        } else if (Accept("delete")) {
            statement.body = ParseDelete();
        } else if (Accept("create")) {
            statement.body = ParseCreate();
        } else if (Accept("alter")) {
            statement.body = ParseAlter();
        } else if (Accept("drop")) {
            statement.body = ParseDrop();
        } else if (Accept("backup")) {
            Expect("database");
            Expect("directory");
            statement.body = BackupDatabase{ExpectString()};
        } else if (first.Is("unload") || first.Is("load")) {
            statement.body = ParseTransfer();
        } else if (Accept("grant")) {
            statement.body = ParseGrant();
        } else if (first.Is("sp_addlogin") || first.Is("call") || first.Is("exec") || first.Is("execute")) {
            statement.body = ParseAddLogin();
        } else if (Accept("if")) {
            statement.body = ParseIf();
        } else if (Accept("savepoint")) {
            statement.body = Savepoint{Savepoint::Set, ExpectName()};
        } else if (Accept("rollback")) {
            Expect("to");
            Expect("savepoint");
            statement.body = Savepoint{Savepoint::RollbackTo, ExpectName()};
        } else if (Accept("release")) {
            Expect("savepoint");
            statement.body = Savepoint{Savepoint::Release, ExpectName()};
        } else {
            Fail();
        }
        statement.end = PreviousEnd();
        return statement;
    }

    // ---- queries

    std::unique_ptr<Select> ParseSelect() {
        // A select starts its own height, so that the expressions of a subquery do not count
        // directly towards the select around it. They count through the expression that holds the
        // subquery: in SELECT (SELECT 1) the literal has height 1, the inner select 2 and the
        // subquery expression 3.
        selectHeights_.push_back(0);
        auto select = std::make_unique<Select>();
        ParseSelectCores(*select);
        // ORDER BY is read after the last core and belongs to the union as a whole; inside a
        // parenthesised branch it is refused, because ParseSelectCores does not read it.
        if (Accept("order")) {
            Expect("by");
            do {
                OrderItem item;
                item.expr = ParseExpression();
                if (Accept("desc"))
                    item.descending = true;
                else
                    Accept("asc");
                select->orderBy.push_back(std::move(item));
                Limit(select->orderBy, MostColumns, "terms in ORDER BY");
            } while (AcceptSymbol(","));
        }
        lastSelectHeight_ = selectHeights_.back() + 1;
        selectHeights_.pop_back();
        return select;
    }

    void ParseSelectCores(Select& select) {
        const Nesting nesting(*this);
        for (;;) {
            if (AcceptSymbol("(")) {
                // A parenthesised branch: its cores join this union.
                Select inner;
                ParseSelectCores(inner);
                // A branch in parentheses may hold a single core. One with a union of its own, as
                // (a UNION b) UNION ALL c, is refused, as the flat list of cores has no place for
                // the grouping.
                if (!inner.orderBy.empty() || inner.cores.size() != 1) Fail();
                select.cores.push_back(std::move(inner.cores.front()));
                ExpectSymbol(")");
            } else {
                select.cores.push_back(ParseSelectCore());
            }
            Limit(select.cores, MostSelects, "selects in a UNION");
            if (!Accept("union")) break;
            // unionAll has one entry for each UNION, so entry k joins cores k and k + 1 and the
            // list is one shorter than cores. DISTINCT is the default and is read and dropped.
            select.unionAll.push_back(Accept("all"));
            if (!select.unionAll.back()) Accept("distinct");
        }
    }

    SelectCore ParseSelectCore() {
        SelectCore core;
        Expect("select");
        if (Accept("distinct"))
            core.distinct = true;
        else
            Accept("all");
        do {
            SelectItem item;
            if (AcceptSymbol("*")) {
                item.star = true;
            } else if (Peek().IsName() && Peek(1).IsSymbol(".") && Peek(2).IsSymbol("*")) {
                item.star = true;
                item.starQualifier = Next().text;
                Next();
                Next();
            } else {
                item.expr = ParseExpression();
                // After AS any name will do, even a reserved word, since the word cannot start a
                // clause there. Without AS a reserved word is left for the clause that it starts.
                // A string is taken as an alias in both cases.
                if (Accept("as")) {
                    if (Peek().kind == TokenKind::String)
                        item.alias = Next().text;
                    else if (Peek().IsName())
                        item.alias = Next().text;
                    else
                        Fail();
                } else if ((Peek().IsName() && !IsReserved(Peek())) || Peek().kind == TokenKind::String) {
                    item.alias = Next().text;
                }
            }
            core.items.push_back(std::move(item));
            Limit(core.items, MostColumns, "columns in a select list");
        } while (AcceptSymbol(","));
        if (Accept("from")) {
            FromItem first;
            first.join = JoinKind::First;
            ParseFromTable(first);
            core.from.push_back(std::move(first));
            // Each further table follows a comma or a join keyword, and the loop ends at the first
            // token that is neither. ON is demanded for inner, left and right joins; after a comma
            // or CROSS JOIN it is not read, so it would be a syntax error.
            for (;;) {
                FromItem item;
                if (AcceptSymbol(",")) {
                    item.join = JoinKind::Comma;
                } else if (Accept("join")) {
                    item.join = JoinKind::Inner;
                } else if (Accept("inner")) {
                    Expect("join");
                    item.join = JoinKind::Inner;
                } else if (Accept("left")) {
                    Accept("outer");
                    Expect("join");
                    item.join = JoinKind::Left;
                } else if (Accept("right")) {
                    Accept("outer");
                    Expect("join");
                    item.join = JoinKind::Right;
                } else if (Accept("cross")) {
                    Expect("join");
                    item.join = JoinKind::Cross;
                } else {
                    break;
                }
                ParseFromTable(item);
                if (item.join == JoinKind::Inner || item.join == JoinKind::Left ||
                    item.join == JoinKind::Right) {
                    Expect("on");
                    item.on = ParseExpression();
                }
                core.from.push_back(std::move(item));
                Limit(core.from, MostTables, "tables in a join");
            }
        }
        if (Accept("where")) core.where = ParseExpression();
        if (Accept("group")) {
            Expect("by");
            do {
                core.groupBy.push_back(ParseExpression());
                Limit(core.groupBy, MostColumns, "terms in GROUP BY");
            } while (AcceptSymbol(","));
        }
        if (Accept("having")) core.having = ParseExpression();
        return core;
    }

    void ParseFromTable(FromItem& item) {
        item.table = ParseTableName();
        if (Accept("as"))
            item.alias = ExpectName();
        else if (Peek().IsName() && !IsReserved(Peek()))
            item.alias = Next().text;
    }

    // ---- expressions, lowest precedence first

    ExprPtr MakeExpr(ExprKind kind, std::size_t begin) {
        auto expr = std::make_unique<Expr>();
        expr->kind = kind;
        expr->begin = begin;
        return expr;
    }
    // Records where the expression ends and how deep it is, as SQLite counts it: an expression SQLite
    // would refuse as too deep is refused here, with SQLite's error, before anything is translated.
    ExprPtr Finish(ExprPtr expr) {
        expr->end = PreviousEnd();
        int height = expr->select ? lastSelectHeight_ : 0;
        for (const ExprPtr& arg : expr->args)
            height = std::max(height, arg->height);
        // One more than the deepest part: a has height 1, a + b has 2, and a + b + c, which groups
        // to the left, has 3. A sum of 1000 columns therefore passes and one of 1001 is refused.
        expr->height = height + 1;
        if (expr->height > MaxHeight)
            throw Error(
                "42000", native::TooComplex,
                "Statement size or complexity exceeds server limits: an expression nested more than " +
                    std::to_string(MaxHeight) + " deep");
        // Reports the height to the innermost open select, where ParseSelect picks it up. Outside
        // a select, as in the VALUES of an INSERT, there is none to report to.
        if (!selectHeights_.empty()) selectHeights_.back() = std::max(selectHeights_.back(), expr->height);
        return expr;
    }
    ExprPtr Binary(std::string op, ExprPtr left, ExprPtr right) {
        auto expr = MakeExpr(ExprKind::Binary, left->begin);
        expr->op = std::move(op);
        expr->args.push_back(std::move(left));
        expr->args.push_back(std::move(right));
        return Finish(std::move(expr));
    }

    ExprPtr ParseExpression() { return ParseOr(); }

    // `a OR b OR c` is one node with every term as an argument: a long chain is as shallow as one
    // term, for this parser, the translator and SQLite alike.
    template <class Term> ExprPtr ParseChain(std::string_view keyword, std::string op, Term term) {
        ExprPtr first = (this->*term)();
        if (!Peek().Is(keyword)) return first;
        auto expr = MakeExpr(ExprKind::Binary, first->begin);
        expr->op = std::move(op);
        expr->args.push_back(std::move(first));
        while (Accept(keyword))
            expr->args.push_back((this->*term)());
        return Finish(std::move(expr));
    }
    ExprPtr ParseOr() { return ParseChain("or", "OR", &Parser::ParseAnd); }
    ExprPtr ParseAnd() { return ParseChain("and", "AND", &Parser::ParseNot); }

    ExprPtr ParseNot() {
        const Nesting nesting(*this);
        const std::size_t begin = Peek().offset;
        // NOT takes the whole predicate after it: NOT a = b means NOT (a = b). The call to itself
        // allows NOT NOT a, and Nesting bounds how far that goes.
        if (Accept("not")) {
            auto expr = MakeExpr(ExprKind::Unary, begin);
            expr->op = "NOT";
            expr->args.push_back(ParseNot());
            return Finish(std::move(expr));
        }
        return ParsePredicate();
    }

    // At most one predicate is read after an operand and nothing loops back, so a = b = c stops at
    // the second =. The operands are read by ParseAdditive; a comparison or an OR among them needs
    // parentheses.
    ExprPtr ParsePredicate() {
        const std::size_t begin = Peek().offset;
        if (Accept("exists")) {
            auto expr = MakeExpr(ExprKind::Exists, begin);
            ExpectSymbol("(");
            expr->select = ParseSelect();
            ExpectSymbol(")");
            return Finish(std::move(expr));
        }
        ExprPtr left = ParseAdditive();
        static const char* const comparisons[] = {
            "=", "<>", "!=", "<", ">", "<=", ">=", "=*", "*=", "!<", "!>"};
        // The order of the list does not matter, as the lexer has already joined pairs such as <=
        // and IsSymbol compares the whole symbol. Not less than becomes >=, not greater than
        // becomes <= and != becomes <>, so the tree holds one spelling of each.
        for (const char* op : comparisons) {
            if (AcceptSymbol(op)) {
                std::string name = op;
                if (name == "!=") name = "<>";
                if (name == "!<") name = ">=";
                if (name == "!>") name = "<=";
                return Binary(std::move(name), std::move(left), ParseAdditive());
            }
        }
        if (Accept("is")) {
            auto expr = MakeExpr(ExprKind::IsNull, begin);
            expr->negated = Accept("not");
            Expect("null");
            expr->args.push_back(std::move(left));
            return Finish(std::move(expr));
        }
        // This NOT stands behind the operand, as in a NOT LIKE b, and must be followed by BETWEEN,
        // LIKE or IN; the check at the end of the method refuses it otherwise.
        const bool negated = Accept("not");
        if (Accept("between")) {
            auto expr = MakeExpr(ExprKind::Between, begin);
            expr->negated = negated;
            expr->args.push_back(std::move(left));
            // ParseAdditive stops before AND, so in a BETWEEN 1 AND 5 AND b = 2 the first AND
            // separates the bounds and the second is left for ParseAnd.
            expr->args.push_back(ParseAdditive());
            Expect("and");
            expr->args.push_back(ParseAdditive());
            return Finish(std::move(expr));
        }
        if (Accept("like")) {
            auto expr = MakeExpr(ExprKind::Like, begin);
            expr->negated = negated;
            expr->args.push_back(std::move(left));
            expr->args.push_back(ParseAdditive());
            return Finish(std::move(expr));
        }
        if (Accept("in")) {
            ExpectSymbol("(");
            // The second test lets a select in double parentheses through as a subquery;
            // ParseSelect takes the inner pair. Anything else is a list, whose node has the tested
            // value as its first argument: a IN (1, 2) holds a, 1 and 2.
            if (Peek().Is("select") || (Peek().IsSymbol("(") && Peek(1).Is("select"))) {
                auto expr = MakeExpr(ExprKind::InSelect, begin);
                expr->negated = negated;
                expr->args.push_back(std::move(left));
                expr->select = ParseSelect();
                ExpectSymbol(")");
                return Finish(std::move(expr));
            }
            auto expr = MakeExpr(ExprKind::InList, begin);
            expr->negated = negated;
            expr->args.push_back(std::move(left));
            do
                expr->args.push_back(ParseAdditive());
            while (AcceptSymbol(","));
            ExpectSymbol(")");
            return Finish(std::move(expr));
        }
        if (negated) Fail();
        return left;
    }

    ExprPtr ParseAdditive() {
        ExprPtr left = ParseMultiplicative();
        for (;;) {
            // Each operator wraps what has been read so far, so a - b - c becomes (a - b) - c. ||
            // stands on the same level as + and -.
            if (Peek().IsSymbol("+") || Peek().IsSymbol("-") || Peek().IsSymbol("||")) {
                std::string op = Next().text;
                left = Binary(std::move(op), std::move(left), ParseMultiplicative());
            } else {
                return left;
            }
        }
    }

    ExprPtr ParseMultiplicative() {
        ExprPtr left = ParseUnary();
        for (;;) {
            if (Peek().IsSymbol("*") || Peek().IsSymbol("/") || Peek().IsSymbol("%")) {
                std::string op = Next().text;
                left = Binary(std::move(op), std::move(left), ParseUnary());
            } else {
                return left;
            }
        }
    }

    ExprPtr ParseUnary() {
        const Nesting nesting(*this);
        const std::size_t begin = Peek().offset;
        if (Peek().IsSymbol("-") || Peek().IsSymbol("+")) {
            std::string op = Next().text;
            // A signed number literal stays a literal.
            if (op == "-" && (Peek().kind == TokenKind::Integer || Peek().kind == TokenKind::Number)) {
                ExprPtr literal = ParsePrimary();
                // The token held digits without a sign, so the integer is between 0 and the
                // largest int64 and its negation cannot overflow. Without this step a default of
                // -1 would be a unary expression, and ParseColumnDef would refuse it.
                if (literal->literal.GetKind() == Value::Integer)
                    literal->literal = Value::FromInteger(-literal->literal.AsInteger());
                else
                    literal->literal = Value::FromDouble(-literal->literal.AsDouble());
                literal->begin = begin;
                return literal;
            }
            auto expr = MakeExpr(ExprKind::Unary, begin);
            expr->op = op;
            expr->args.push_back(ParseUnary());
            return Finish(std::move(expr));
        }
        return ParsePrimary();
    }

    ExprPtr ParsePrimary() {
        const Token& token = Peek();
        const std::size_t begin = token.offset;
        switch (token.kind) {
        case TokenKind::String: {
            auto expr = MakeExpr(ExprKind::Literal, begin);
            expr->literal = Value::FromText(Next().text);
            return Finish(std::move(expr));
        }
        case TokenKind::Integer: {
            auto expr = MakeExpr(ExprKind::Literal, begin);
            const std::string text = Next().text;
            std::int64_t value = 0;
            // from_chars reports failure for an integer beyond int64. 9223372036854775808, one
            // more than the largest, thus becomes a double.
            const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
            if (ec == std::errc())
                expr->literal = Value::FromInteger(value);
            else
                expr->literal = Value::FromDouble(NumberLiteral(text));
            return Finish(std::move(expr));
        }
        case TokenKind::Number: {
            auto expr = MakeExpr(ExprKind::Literal, begin);
            expr->literal = Value::FromDouble(NumberLiteral(Next().text));
            return Finish(std::move(expr));
        }
        case TokenKind::Parameter: {
            Next();
            auto expr = MakeExpr(ExprKind::Parameter, begin);
            // Markers are numbered from 0 in the order they are read, so the parts of a statement
            // must be parsed in the order they are written, or the numbers would no longer follow
            // the ? in the text.
            expr->parameterIndex = parameterCount_++;
            return Finish(std::move(expr));
        }
        case TokenKind::Symbol:
            if (AcceptSymbol("(")) {
                if (Peek().Is("select")) {
                    auto expr = MakeExpr(ExprKind::Subquery, begin);
                    expr->select = ParseSelect();
                    ExpectSymbol(")");
                    return Finish(std::move(expr));
                }
                ExprPtr inner = ParseExpression();
                ExpectSymbol(")");
                // The parentheses leave no node: the grouping is in the shape of the tree, and the
                // begin and end of the inner expression do not cover them.
                return inner;
            }
            Fail();
        case TokenKind::Identifier:
        case TokenKind::QuotedIdentifier:
            break;
        case TokenKind::End:
            Fail();
        }
        if (token.Is("null")) {
            Next();
            return Finish(MakeExpr(ExprKind::Literal, begin));
        }
        if (token.Is("case")) return ParseCase(begin);
        if (token.Is("if")) return ParseIfExpression(begin);
        if (IsReserved(token)) Fail();
        std::string name = Next().text;
        // The kind test keeps a quoted name from being read as a function. Function names go on in
        // upper case, which is what the comparisons in ParseFunction expect.
        if (token.kind == TokenKind::Identifier && Peek().IsSymbol("("))
            return ParseFunction(ToUpper(name), begin);
        auto expr = MakeExpr(ExprKind::Column, begin);
        expr->name = std::move(name);
        // With each dot the name so far becomes the qualifier: o.t.c first gives t qualified by o,
        // then c qualified by t, and the owner is not kept.
        while (AcceptSymbol(".")) {
            expr->qualifier = expr->name;
            expr->name = ExpectName();
        }
        return Finish(std::move(expr));
    }

    // CASE [operand] WHEN x THEN y ... [ELSE z] END
    ExprPtr ParseCase(std::size_t begin) {
        Next();
        // The arguments lie in one list: the operand if there is one, then WHEN and THEN in pairs,
        // then the ELSE. CASE a WHEN 1 THEN 'x' ELSE 'y' END gives a, 1, 'x', 'y'. Four arguments
        // could as well be two pairs, so the two flags are needed to read the list.
        auto expr = MakeExpr(ExprKind::Case, begin);
        if (!Peek().Is("when")) {
            expr->hasOperand = true;
            expr->args.push_back(ParseExpression());
        }
        Expect("when");
        do {
            expr->args.push_back(ParseExpression());
            Expect("then");
            expr->args.push_back(ParseExpression());
        } while (Accept("when"));
        if (Accept("else")) {
            expr->hasElse = true;
            expr->args.push_back(ParseExpression());
        }
        Expect("end");
        return Finish(std::move(expr));
    }

    // The engine's own conditional value, IF x THEN y [ELSE z] ENDIF: a CASE with one WHEN.
    ExprPtr ParseIfExpression(std::size_t begin) {
        Next();
        auto expr = MakeExpr(ExprKind::Case, begin);
        expr->args.push_back(ParseExpression());
        Expect("then");
        expr->args.push_back(ParseExpression());
        if (Accept("else")) {
            expr->hasElse = true;
            expr->args.push_back(ParseExpression());
        }
        Expect("endif");
        return Finish(std::move(expr));
    }

    ExprPtr ParseFunction(std::string name, std::size_t begin) {
        auto expr = MakeExpr(ExprKind::Function, begin);
        expr->name = std::move(name);
        ExpectSymbol("(");
        if (AcceptSymbol("*")) {
            expr->star = true;
            ExpectSymbol(")");
            return Finish(std::move(expr));
        }
        if (AcceptSymbol(")")) return Finish(std::move(expr));
        if (expr->name == "CONVERT" || expr->name == "CAST") {
            if (expr->name == "CONVERT") {
                // CONVERT(type, value) and CAST(value AS type) end up the same: a node named
                // CONVERT with the type first and the value second. A third argument is refused.
                auto type = MakeExpr(ExprKind::TypeName, Peek().offset);
                type->typeSpec = ParseType();
                expr->args.push_back(Finish(std::move(type)));
                ExpectSymbol(",");
                expr->args.push_back(ParseExpression());
            } else {
                ExprPtr value = ParseExpression();
                Expect("as");
                auto type = MakeExpr(ExprKind::TypeName, Peek().offset);
                type->typeSpec = ParseType();
                expr->name = "CONVERT";
                expr->args.push_back(Finish(std::move(type)));
                expr->args.push_back(std::move(value));
            }
            ExpectSymbol(")");
            return Finish(std::move(expr));
        }
        if (expr->name == "DATEDIFF" || expr->name == "DATEADD") {
            // The first argument is a bare word such as day, kept as a keyword in upper case. Read
            // by ParseExpression it would become a column.
            auto part = MakeExpr(ExprKind::Keyword, Peek().offset);
            if (Peek().kind != TokenKind::Identifier) Fail();
            part->name = ToUpper(Next().text);
            expr->args.push_back(Finish(std::move(part)));
            ExpectSymbol(",");
        }
        expr->distinct = Accept("distinct");
        do
            expr->args.push_back(ParseExpression());
        while (AcceptSymbol(","));
        ExpectSymbol(")");
        return Finish(std::move(expr));
    }

    // ---- data changes

    Insert ParseInsert() {
        Insert insert;
        Expect("into");
        insert.table = ParseTableName();
        // A parenthesis after the table opens a list of column names unless SELECT follows it, in
        // which case it belongs to the query and is left for ParseSelect. With no list, columns
        // stays empty.
        if (Peek().IsSymbol("(") && !Peek(1).Is("select")) insert.columns = ParseNameList();
        if (Accept("values")) {
            ExpectSymbol("(");
            std::vector<ExprPtr> row;
            do {
                row.push_back(ParseExpression());
                Limit(row, MostColumns, "values in a row");
            } while (AcceptSymbol(","));
            ExpectSymbol(")");
            insert.rows.push_back(std::move(row));
        } else if (Peek().Is("select") || Peek().IsSymbol("(")) {
            insert.select = ParseSelect();
        } else {
            Fail();
        }
        return insert;
    }

    Update ParseUpdate() {
        Update update;
        update.table = ParseTableName();
        if (Peek().IsName() && !Peek().Is("set") && !IsReserved(Peek())) update.alias = Next().text;
        Expect("set");
        do {
            std::string column = ExpectName();
            if (AcceptSymbol(".")) column = ExpectName(); // qualified by the table or its alias
            ExpectSymbol("=");
            update.assignments.emplace_back(std::move(column), ParseExpression());
        } while (AcceptSymbol(","));
        if (Accept("where")) update.where = ParseExpression();
        return update;
    }

    Delete ParseDelete() {
        Delete del;
        Accept("from");
        del.table = ParseTableName();
        if (Peek().IsName() && !IsReserved(Peek())) del.alias = Next().text;
        if (Accept("where")) del.where = ParseExpression();
        return del;
    }

    // ---- definitions

    // A size or scale in a type: a few digits.
    std::int64_t SmallNumber() {
        // Six digits at the most keep the number within 999999, so neither strtoll nor the cast of
        // the scale to int can overflow.
        if (Peek().kind != TokenKind::Integer || Peek().text.size() > 6) Fail();
        return std::strtoll(Next().text.c_str(), nullptr, 10);
    }

    TypeSpec ParseType() {
        if (Peek().kind != TokenKind::Identifier) Fail();
        const Token& token = Next();
        const std::string word = ToUpper(token.text);
        TypeSpec type;
        if (word == "NUMERIC" || word == "DECIMAL" || word == "DEC") {
            // NUMERIC alone means 30 digits with 6 decimals, but once a size is given the scale
            // falls to 0: NUMERIC(10) has no decimals, and NUMERIC(10, 2) has two. A scale above
            // the size, as in (5, 6), is refused.
            type.name = "numeric";
            type.size = 30;
            type.scale = 6;
            if (AcceptSymbol("(")) {
                type.size = SmallNumber();
                type.scale = 0;
                if (AcceptSymbol(",")) {
                    type.scale = static_cast<int>(SmallNumber());
                }
                ExpectSymbol(")");
            }
            if (type.size < 1 || type.size > 127 || type.scale > type.size) Fail();
            return type;
        }
        if (word == "CHAR" || word == "CHARACTER" || word == "VARCHAR") {
            type.name = word == "VARCHAR" ? "varchar" : "char";
            if (word == "CHARACTER" && Accept("varying")) type.name = "varchar";
            type.size = 1;
            if (AcceptSymbol("(")) {
                type.size = SmallNumber();
                ExpectSymbol(")");
            }
            if (type.size < 1 || type.size > 32767) Fail();
            return type;
        }
        if (word == "LONG") {
            if (Accept("varchar")) return TypeSpec{"long varchar", 2147483647, 0};
            if (Accept("binary")) return TypeSpec{"long binary", 2147483647, 0};
            Fail();
        }
        if (word == "INTEGER" || word == "INT") return TypeSpec{"integer", 10, 0};
        if (word == "DOUBLE") {
            Accept("precision");
            return TypeSpec{"double", 15, 0};
        }
        if (word == "FLOAT") return TypeSpec{"double", 15, 0};
        if (word == "DATE") return TypeSpec{"date", 10, 0};
        if (word == "TIME") return TypeSpec{"time", 8, 0};
        if (word == "TIMESTAMP" || word == "DATETIME") return TypeSpec{"timestamp", 23, 3};
        if (word == "MONEY") return TypeSpec{"money", 19, 4};
        // The word has been consumed, so its own text is raised here; Fail would name the token
        // after it.
        RaiseSyntaxError(token.text);
    }

    // A column, or an expression of the table's columns (a duration, say, which a query then finds by
    // its value). The catalog keeps an index's keys as one comma-separated list, so a key's text holds
    // no comma.
    void ParseIndexKey(CreateIndex& index) {
        // A name followed by a comma, a closing parenthesis, ASC or DESC is a plain column. It
        // gets a null expression, so that columns, expressions and descending keep one entry per
        // key at the same index.
        const Token& after = Peek(1);
        if (Peek().IsName() && !IsReserved(Peek()) &&
            (after.IsSymbol(",") || after.IsSymbol(")") || after.Is("asc") || after.Is("desc"))) {
            index.columns.push_back(ExpectName());
            index.expressions.push_back(nullptr);
            return;
        }
        // The start is taken from the token and not from the parsed tree: for (a + b) * c the tree
        // begins at a, and the opening parenthesis would be lost from the text.
        const std::size_t begin = Peek().offset;
        const int markers = parameterCount_;
        ExprPtr key = ParseAdditive();
        // A marker anywhere in the key has raised the count. It is refused, as a stored definition
        // has no bound value to put in its place.
        if (parameterCount_ != markers) RaiseSyntaxError("?");
        const std::string text(sql_.substr(begin, PreviousEnd() - begin));
        if (text.find(',') != std::string::npos) RaiseSyntaxError(",");
        index.columns.push_back(text);
        index.expressions.push_back(std::move(key));
    }

    std::variant<CreateTable, CreateIndex, CreateView, CreateDatabase> ParseCreateBody() {
        if (Accept("table")) return ParseCreateTable();
        bool unique = Accept("unique");
        if (Accept("index")) {
            CreateIndex index;
            index.unique = unique;
            index.name = ExpectName();
            Expect("on");
            index.table = ParseTableName();
            ExpectSymbol("(");
            do {
                ParseIndexKey(index);
                index.descending.push_back(Accept("desc"));
                if (!index.descending.back()) Accept("asc");
            } while (AcceptSymbol(","));
            ExpectSymbol(")");
            return index;
        }
        if (unique) Fail();
        if (Accept("view")) {
            CreateView view;
            view.view = ParseTableName();
            if (Peek().IsSymbol("(")) view.columnNames = ParseNameList();
            Expect("as");
            const std::size_t selectBegin = Peek().offset;
            view.select = ParseSelect();
            // The text runs from the first token of the query to the last one read, without a
            // semicolon or comment behind it.
            view.sourceText = std::string(sql_.substr(selectBegin, PreviousEnd() - selectBegin));
            return view;
        }
        if (Accept("database")) {
            CreateDatabase database{ExpectString()};
            // The original engine's options; the file is what matters here.
            for (;;) {
                if (Accept("collation")) {
                    ExpectString();
                } else if (Accept("java") || Accept("jconnect")) {
                    if (!Accept("on") && !Accept("off")) Fail();
                } else {
                    break;
                }
            }
            return database;
        }
        Fail();
    }

    StatementBody ParseCreate() {
        auto body = ParseCreateBody();
        return std::visit([](auto&& value) -> StatementBody { return std::move(value); }, std::move(body));
    }

    ColumnDef ParseColumnDef() {
        ColumnDef column;
        column.offset = Peek().offset;
        column.name = ExpectName();
        column.type = ParseType();
        // Constraints may come in any order and more than once; for NULL and NOT NULL the last one
        // holds. The first token that starts none of them ends the column, normally a comma or the
        // closing parenthesis.
        for (;;) {
            if (Accept("not")) {
                Expect("null");
                column.notNull = true;
            } else if (Accept("null")) {
                column.notNull = false;
            } else if (Accept("primary")) {
                Expect("key");
                column.primaryKey = true;
            } else if (Accept("unique")) {
                column.unique = true;
            } else if (Accept("default")) {
                // ParseUnary reads a negative number as one literal, so -1 passes. A name, a
                // marker or a call is refused, and the message shows its text.
                ExprPtr value = ParseUnary();
                if (value->kind != ExprKind::Literal)
                    RaiseSyntaxError(sql_.substr(value->begin, value->end - value->begin));
                column.defaultValue = value->literal;
            } else {
                return column;
            }
        }
    }

    ReferentialAction ParseAction() {
        if (Accept("restrict")) return ReferentialAction::Restrict;
        if (Accept("cascade")) return ReferentialAction::Cascade;
        if (Accept("set")) {
            Expect("null");
            return ReferentialAction::SetNull;
        }
        Fail();
    }

    // FOREIGN KEY [name] (cols) REFERENCES table [(cols)] [ON UPDATE action] [ON DELETE action]
    ForeignKeyDef ParseForeignKey() {
        ForeignKeyDef key;
        if (Peek().IsName() && !Peek().IsSymbol("(")) key.name = ExpectName();
        key.columns = ParseNameList();
        Expect("references");
        key.referenced = ParseTableName();
        if (Peek().IsSymbol("(")) key.referencedColumns = ParseNameList();
        // The two actions may come in either order, and a repeated one replaces the earlier.
        // Without them the defaults of ForeignKeyDef stand, and without a list after the table
        // referencedColumns stays empty.
        while (Accept("on")) {
            if (Accept("update"))
                key.onUpdate = ParseAction();
            else if (Accept("delete"))
                key.onDelete = ParseAction();
            else
                Fail();
        }
        return key;
    }

    CreateTable ParseCreateTable() {
        CreateTable table;
        table.table = ParseTableName();
        ExpectSymbol("(");
        do {
            // PRIMARY, UNIQUE and FOREIGN are tested first, so a column with one of these names
            // must be quoted: Accept does not match a quoted name.
            if (Accept("primary")) {
                Expect("key");
                if (!table.primaryKey.empty()) Fail();
                table.primaryKey = ParseNameList();
            } else if (Accept("unique")) {
                table.uniques.push_back(ParseNameList());
            } else if (Accept("foreign")) {
                Expect("key");
                table.foreignKeys.push_back(ParseForeignKey());
            } else {
                table.columns.push_back(ParseColumnDef());
                Limit(table.columns, MostColumns, "columns in a table");
            }
        } while (AcceptSymbol(","));
        ExpectSymbol(")");
        return table;
    }

    AlterTable ParseAlter() {
        AlterTable alter;
        Expect("table");
        alter.table = ParseTableName();
        Expect("add");
        if (Accept("foreign")) {
            Expect("key");
            alter.addForeignKeys.push_back(ParseForeignKey());
            return alter;
        }
        do
            alter.addColumns.push_back(ParseColumnDef());
        while (AcceptSymbol(","));
        return alter;
    }

    Drop ParseDrop() {
        Drop drop;
        if (Accept("table")) {
            drop.what = Drop::Table;
            drop.target = ParseTableName();
        } else if (Accept("view")) {
            drop.what = Drop::View;
            drop.target = ParseTableName();
        } else if (Accept("index")) {
            drop.what = Drop::Index;
            // [[owner.]table.]index
            std::vector<std::string> parts{ExpectName()};
            while (AcceptSymbol("."))
                parts.push_back(ExpectName());
            if (parts.size() > 3) Fail();
            // The parts are assigned from the right: i gives the index alone, t.i adds the table
            // and o.t.i the owner too. More than three are refused.
            drop.indexName = parts.back();
            if (parts.size() >= 2) drop.target.name = parts[parts.size() - 2];
            if (parts.size() == 3) drop.target.owner = parts[0];
        } else {
            Fail();
        }
        return drop;
    }

    // ---- the engine's own statements

    TableTransfer ParseTransfer() {
        TableTransfer transfer;
        transfer.load = Next().Is("load");
        Accept("table");
        transfer.table = ParseTableName();
        if (transfer.load)
            Expect("from");
        else
            Expect("to");
        transfer.file = ExpectString();
        for (;;) {
            if (Accept("format")) {
                if (!Accept("ascii")) Fail();
            } else if (Accept("delimited")) {
                Expect("by");
                transfer.options.delimiter = ExpectString();
                if (transfer.options.delimiter.empty()) Fail();
            } else if (Accept("quotes")) {
                transfer.options.quotes = ParseOnOff();
            } else if (Accept("escapes")) {
                transfer.options.escapes = ParseOnOff();
            } else if (!transfer.load && Accept("order")) {
                // ORDER belongs to UNLOAD. In a LOAD the word is not matched, the loop ends there
                // and it becomes a syntax error.
                transfer.options.order = ParseOnOff();
            } else if (Accept("escape")) {
                Expect("character");
                const std::string escape = ExpectString();
                // The size is that of the unescaped string, in bytes: '\\' is one backslash and
                // passes, while an empty string or a UTF-8 character of several bytes does not.
                if (escape.size() != 1) Fail();
                transfer.options.escapeCharacter = escape[0];
            } else {
                break;
            }
        }
        return transfer;
    }

    bool ParseOnOff() {
        if (Accept("on")) return true;
        if (Accept("off")) return false;
        Fail();
    }

    Grant ParseGrant() {
        Grant grant;
        if (Accept("resource"))
            grant.authority = Grant::Resource;
        else if (Accept("dba"))
            grant.authority = Grant::Dba;
        else
            Fail();
        Expect("to");
        do
            grant.users.push_back(ExpectName());
        while (AcceptSymbol(","));
        return grant;
    }

    AddLogin ParseAddLogin() {
        // CALL, EXEC and EXECUTE mean the same here and may be left out. The parentheses are
        // optional too, but one that is opened must be closed.
        const bool call = Accept("call");
        if (!call) {
            if (!Accept("exec")) Accept("execute");
        }
        if (!Accept("sp_addlogin")) Fail();
        const bool parenthesised = AcceptSymbol("(");
        AddLogin login;
        login.user = ParseLoginArgument();
        ExpectSymbol(",");
        login.password = ParseLoginArgument();
        if (parenthesised) ExpectSymbol(")");
        return login;
    }

    // A login name or password: a string, a parameter, or a bare name.
    ExprPtr ParseLoginArgument() {
        // A bare name becomes a text literal here; ParsePrimary would read it as a column.
        if (Peek().IsName() && !IsReserved(Peek())) {
            auto expr = MakeExpr(ExprKind::Literal, Peek().offset);
            expr->literal = Value::FromText(Next().text);
            return Finish(std::move(expr));
        }
        ExprPtr expr = ParsePrimary();
        if (expr->kind != ExprKind::Literal && expr->kind != ExprKind::Parameter) Fail();
        return expr;
    }

    // A number no double holds would reach SQLite as "inf", which it reads as a name.
    static double NumberLiteral(const std::string& text) {
        // strtod gives infinity for text such as 1e999, which the check turns into an error. A
        // value too small for a double comes back as zero or close to it and passes.
        const double value = std::strtod(text.c_str(), nullptr);
        if (!std::isfinite(value))
            throw Error("22003", native::Conversion, "Value " + text + " out of range");
        return value;
    }

    IfExists ParseIf() {
        IfExists statement;
        statement.negated = Accept("not");
        Expect("exists");
        ExpectSymbol("(");
        statement.condition = ParseSelect();
        ExpectSymbol(")");
        Expect("then");
        // Reads statements up to ELSE or END, each followed by a semicolon or by one of those
        // words; a branch may be empty. If the text runs out, ParseStatement fails at the End
        // token, which ends the loop. A nested IF consumes its own ELSE and END IF, so the words
        // seen here belong to this one.
        auto branch = [&](std::vector<Statement>& into) {
            while (!Peek().Is("else") && !Peek().Is("end")) {
                if (AcceptSymbol(";")) continue;
                into.push_back(ParseStatement());
                if (!Peek().IsSymbol(";") && !Peek().Is("else") && !Peek().Is("end")) Fail();
            }
        };
        branch(statement.thenBranch);
        if (Accept("else")) branch(statement.elseBranch);
        Expect("end");
        Expect("if");
        return statement;
    }
};

} // namespace

Script Parse(std::string_view sql) {
    // The constructor tokenizes the whole text first, so a bad character late in it is reported
    // before any mistake of grammar.
    return Parser(sql).ParseScript();
}

} // namespace vemra::ast
