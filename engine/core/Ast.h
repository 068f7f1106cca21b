// The parsed form of the engine's SQL dialect (private to engine/core).
// The parser builds it from tokens alone; names are resolved and types decided by the translator.
#pragma once

#include "engine/core/Engine.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace vemra::ast {

struct Select;

// A type as written in DDL or CONVERT: "numeric" (10, 0), "char" (30), "date", ...
struct TypeSpec {
    std::string name; // lower case, canonical ("numeric", "char", "varchar", "integer", "double", ...)
    std::int64_t size = 0;
    int scale = 0;
};

enum class ExprKind {
    Literal,
    Parameter,
    Column,
    Unary,    // op: "-", "+", "NOT"
    Binary,   // op: "+", "-", "*", "/", "%", "||", "=", "<>", "<", ">", "<=", ">=", "=*", "*=", "AND", "OR"
    Function, // name upper case; args; star for COUNT(*) and NOW(*); distinct for COUNT(DISTINCT x)
    Between,  // args: value, low, high
    InList,   // args: value, items...
    InSelect, // args: value; select
    Exists,   // select
    Like,     // args: value, pattern
    IsNull,   // args: value
    Subquery, // select (one value)
    TypeName, // first argument of CONVERT: typeSpec
    Keyword,  // first argument of DATEDIFF/DATEADD: name upper case
    Case,     // args: [operand] then WHEN, THEN pairs then [ELSE]; hasOperand, hasElse
};

struct Expr {
    ExprKind kind = ExprKind::Literal;
    std::size_t begin = 0, end = 0; // offsets of the source text
    Value literal;                  // Literal
    std::string op;                 // Unary, Binary
    std::string qualifier, name;    // Column ("owner.table.col" keeps the last two); Function, Keyword
    std::vector<std::unique_ptr<Expr>> args;
    std::unique_ptr<Select> select;
    TypeSpec typeSpec;
    bool negated = false;                     // NOT BETWEEN / NOT IN / NOT LIKE / IS NOT NULL / NOT EXISTS
    bool distinct = false;                    // COUNT(DISTINCT x)
    bool star = false;                        // COUNT(*), NOW(*)
    bool hasOperand = false, hasElse = false; // CASE
    int parameterIndex = -1;
    int height = 1; // of the tree below, subqueries included
};
using ExprPtr = std::unique_ptr<Expr>;

struct TableName {
    std::string owner, name;
    std::size_t offset = 0;
};

struct SelectItem {
    ExprPtr expr; // empty for * and t.*
    std::string alias;
    std::string starQualifier;
    bool star = false;
};

enum class JoinKind { First, Comma, Inner, Left, Right, Cross };

struct FromItem {
    JoinKind join = JoinKind::First;
    TableName table;
    std::string alias;
    ExprPtr on;
};

struct SelectCore {
    bool distinct = false;
    std::vector<SelectItem> items;
    std::vector<FromItem> from;
    ExprPtr where;
    std::vector<ExprPtr> groupBy;
    ExprPtr having;
};

struct OrderItem {
    ExprPtr expr;
    bool descending = false;
};

struct Select {
    std::vector<SelectCore> cores;
    std::vector<bool> unionAll; // between cores[i] and cores[i + 1]
    std::vector<OrderItem> orderBy;
};

struct ColumnDef {
    std::string name;
    TypeSpec type;
    bool notNull = false, primaryKey = false, unique = false;
    std::optional<Value> defaultValue;
    std::size_t offset = 0;
};

struct ForeignKeyDef {
    std::string name;
    std::vector<std::string> columns;
    TableName referenced;
    std::vector<std::string> referencedColumns;
    ReferentialAction onUpdate = ReferentialAction::Restrict;
    ReferentialAction onDelete = ReferentialAction::Restrict;
};

struct CreateTable {
    TableName table;
    std::vector<ColumnDef> columns;
    std::vector<std::string> primaryKey;
    std::vector<std::vector<std::string>> uniques;
    std::vector<ForeignKeyDef> foreignKeys;
};

struct AlterTable {
    TableName table;
    std::vector<ColumnDef> addColumns;
    std::vector<ForeignKeyDef> addForeignKeys;
};

struct CreateIndex {
    bool unique = false;
    std::string name;
    TableName table;
    std::vector<std::string> columns; // a column's name, or an expression key's text as written
    std::vector<ExprPtr> expressions; // an expression key's parsed form; empty for a column
    std::vector<bool> descending;
};

struct CreateView {
    TableName view;
    std::vector<std::string> columnNames;
    std::unique_ptr<Select> select;
    std::string sourceText;
};

struct Drop {
    enum What { Table, View, Index } what = Table;
    TableName target; // for an index: the table (owner/name may be empty) and the index name in indexName
    std::string indexName;
};

struct Insert {
    TableName table;
    std::vector<std::string> columns;
    std::vector<std::vector<ExprPtr>> rows;
    std::unique_ptr<Select> select;
};

struct Update {
    TableName table;
    std::string alias;
    std::vector<std::pair<std::string, ExprPtr>> assignments;
    ExprPtr where;
};

struct Delete {
    TableName table;
    std::string alias;
    ExprPtr where;
};

struct CreateDatabase {
    std::string file;
};

struct BackupDatabase {
    std::string folder;
};

struct TransferOptions {
    std::string delimiter = ",";
    bool quotes = true;
    bool escapes = true;
    bool order = true;
    char escapeCharacter = '\\';
};

struct TableTransfer {
    bool load = false;
    TableName table;
    std::string file;
    TransferOptions options;
};

struct Grant {
    enum Authority { Resource, Dba } authority = Resource;
    std::vector<std::string> users;
};

struct AddLogin {
    ExprPtr user, password;
};

// SAVEPOINT name, ROLLBACK TO SAVEPOINT name, RELEASE SAVEPOINT name
struct Savepoint {
    enum Action { Set, RollbackTo, Release } action = Set;
    std::string name;
};

struct Statement;

// IF EXISTS (select) THEN statements [ELSE statements] END IF
struct IfExists {
    std::unique_ptr<Select> condition;
    bool negated = false;
    std::vector<Statement> thenBranch, elseBranch;
};

using StatementBody = std::variant<std::unique_ptr<Select>, Insert, Update, Delete, CreateTable, AlterTable,
                                   CreateIndex, CreateView, Drop, CreateDatabase, BackupDatabase,
                                   TableTransfer, Grant, AddLogin, IfExists, Savepoint>;

struct Statement {
    StatementBody body;
    std::size_t begin = 0, end = 0;
};

struct Script {
    std::vector<Statement> statements;
    int parameterCount = 0;
};

// Parses one statement text: a single statement or a batch separated by ';'. Raises -131 naming the
// token where the dialect is left.
Script Parse(std::string_view sql);

} // namespace vemra::ast
