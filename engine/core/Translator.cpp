// Translates the dialect's queries and data changes into SQLite SQL.
// Types are decided here, at prepare time, from the catalog and the operands, so result columns and
// parameters never depend on the data. Text compares, sorts and groups without regard to case.
#include "engine/core/Translator.h"

#include "engine/core/Collation.h"
#include "engine/core/KeyChecks.h"
#include "engine/core/Lexer.h"
#include "engine/core/Sqlite.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <utility>

namespace vemra {

namespace {

using ast::Expr;
using ast::ExprKind;
using sqlite::Quote;

// One translated expression: its SQLite text, the type reported for it, and how it came about.
// Category is what the translator decides by, and Unknown marks an expression with no type of its
// own, such as a bare NULL. The flags let callers treat markers, literals and plain columns
// differently. Make returns them cleared, so code that rebuilds a value through it must set again
// those it wants to keep.
struct Typed {
    std::string sql;
    ColumnInfo info;
    Category category = Category::Unknown;
    bool isNull = false; // the literal NULL
    bool isLiteral = false;
    bool isParameter = false;
    std::size_t parameter = 0; // its index, for a marker
    bool isColumn = false;
};

// Gives a category the column description reported for results that no table column describes.
// Boolean is reported as an integer, and Unknown falls through to the same varchar(255) as Text.
// The description alone therefore cannot tell an untyped NULL from text, and callers test the
// category for that.
ColumnInfo DescribeCategory(Category category) {
    switch (category) {
    case Category::Integer:
        return DescribeType({"integer", 10, 0});
    case Category::Double:
        return DescribeType({"double", 15, 0});
    case Category::Text:
        return DescribeType({"varchar", 255, 0});
    case Category::Date:
        return DescribeType({"date", 10, 0});
    case Category::Time:
        return DescribeType({"time", 8, 0});
    case Category::Timestamp:
        return DescribeType({"timestamp", 23, 3});
    case Category::Blob:
        return DescribeType({"long binary", 0, 0});
    case Category::Boolean:
        return DescribeType({"integer", 10, 0});
    case Category::Unknown:
        break;
    }
    return DescribeType({"varchar", 255, 0});
}

// Every operator and literal asks for one of these; they are described once.
const ColumnInfo& InfoOf(Category category) {
    // The table is indexed by the enumerator's value, so it relies on the nine categories being
    // numbered 0 to 8. A tenth category needs a larger array here and a case in DescribeCategory;
    // until then at() would throw for it. The static is filled on first use, and the language
    // makes that initialisation thread-safe.
    static const std::array<ColumnInfo, 9> infos = [] {
        std::array<ColumnInfo, 9> described;
        for (std::size_t c = 0; c < described.size(); ++c)
            described[c] = DescribeCategory(static_cast<Category>(c));
        return described;
    }();
    return infos.at(static_cast<std::size_t>(category));
}

// Pairs SQL text with a category and its standard description. The description is copied out of
// the shared table, so callers may change size, nullability or type name on the result without
// affecting other expressions.
Typed Make(std::string sql, Category category) {
    Typed typed;
    typed.sql = std::move(sql);
    typed.category = category;
    typed.info = InfoOf(category);
    return typed;
}

// Writes a double so that SQLite reads back the same value as a REAL. Seventeen significant digits
// are enough to round-trip any double: 0.1 becomes 0.10000000000000001. A whole value prints
// without a point, so 3.0 would come out as "3" and be read as an integer; the added ".0" prevents
// that. 1e20 prints as "1e+20" and needs nothing.
std::string FormatDouble(double value) {
    // SQLite would read "inf" or "nan" as a name.
    if (!std::isfinite(value)) throw Error("22003", native::Conversion, "Value out of range");
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.17g", value);
    std::string text = buffer;
    if (text.find_first_of(".eEn") == std::string::npos) text += ".0";
    return text;
}

// Terms joined by AND or OR. SQLite nests each operator of a run one level deeper (and parentheses
// deeper still in its parser), so long runs are written as parenthesised groups of at most 32 terms:
// the depth grows with the logarithm of the number of terms.
std::string Chain(const std::vector<std::string>& terms, std::string_view op) {
    // Needs at least one term; a single term comes back unchanged, without parentheses. With 1000
    // terms the first pass makes 32 groups (31 of 32 terms and one of 8), and the second joins
    // those 32 in one more level. With 1025 terms there are 33 groups, so a third level is added.
    // Regrouping keeps the meaning because AND and OR are associative and the order of terms is
    // kept.
    constexpr std::size_t Group = 32;
    if (terms.size() == 1) return terms.front();
    if (terms.size() > Group) {
        std::vector<std::string> groups;
        for (std::size_t i = 0; i < terms.size(); i += Group)
            groups.push_back(
                Chain({terms.begin() + static_cast<std::ptrdiff_t>(i),
                       terms.begin() + static_cast<std::ptrdiff_t>(std::min(i + Group, terms.size()))},
                      op));
        return Chain(groups, op);
    }
    std::string sql = "(";
    for (std::size_t i = 0; i < terms.size(); ++i) {
        if (i) (sql += ' ').append(op) += ' ';
        sql += terms[i];
    }
    return sql + ")";
}

// A table as one FROM clause, UPDATE or DELETE sees it. The definition is borrowed from whoever
// resolved it and has to outlive the translation. Once a correlation name is given, columns are
// found only under that name and no longer under the table's own.
struct SourceTable {
    std::string alias; // the correlation name, or the table's name
    const TableDef* table = nullptr;
    bool unqualified = false; // an index key's table: SQLite takes no qualified names there
};

// The tables that column names are looked up in, linked to the scope of the enclosing query so
// that a subquery can refer to outer columns. The outer pointer is borrowed: the enclosing scope
// has to stay in place while the inner query is translated.
struct Scope {
    std::vector<SourceTable> tables;
    const Scope* outer = nullptr;
};

// One result column of a select list while it is being built.
struct OutputColumn {
    Typed value;
    // The alias, the column's name or the expression's source text. It becomes the result column's
    // label, and ORDER BY looks names up in it.
    std::string name;
};

// Walks one syntax tree and builds the SQLite text for it. SelectSql and Translate call each other
// for subqueries, passing the current scope along, while marker descriptions gather in result_.
// The entry points for statements move result_ out when they finish, so an object translates one
// statement and is then spent.
class Translator {
public:
    Translator(std::string_view source, const Catalog& catalog, const Principal& principal,
               int parameterCount)
        : source_(source), catalog_(catalog), principal_(principal) {
        // There is one slot for each marker of the statement, made up front because markers are
        // filled in by index and not always in the order they are written: an operand may be
        // translated before the one on its left.
        result_.parameters.resize(static_cast<std::size_t>(parameterCount));
        result_.parameterTyped.assign(static_cast<std::size_t>(parameterCount), false);
        result_.parameterWritten.assign(static_cast<std::size_t>(parameterCount), false);
    }

    // The outermost SELECT has no enclosing scope. Its column descriptions are collected
    // separately and become the statement's result columns.
    Translation Query(const ast::Select& select) {
        std::vector<ColumnInfo> columns;
        result_.sql = SelectSql(select, nullptr, &columns);
        result_.columns = std::move(columns);
        return std::move(result_);
    }

    // Settles the target columns first, since they type the values that follow: each marker or
    // text literal is translated with its column's description as a hint. Without a column list
    // the targets are all the table's columns in their defined order. Both forms end in the keys
    // helpers, which receive the finished value texts or query.
    Translation Insert(const ast::Insert& insert) {
        const TableDef& table = WritableTable(insert.table);
        std::vector<const ColumnDef*> targets;
        if (insert.columns.empty()) {
            for (const ColumnDef& column : table.columns)
                targets.push_back(&column);
        } else {
            for (const std::string& name : insert.columns) {
                const ColumnDef* column = table.FindColumn(name);
                if (!column) RaiseColumnNotFound(name);
                targets.push_back(column);
            }
        }
        // The values of a VALUES row have no table to draw on, so a plain column name among them
        // finds nothing in this scope and raises column not found.
        Scope empty;
        if (insert.select) {
            std::vector<ColumnInfo> columns;
            // Has to be set just before SelectSql, which takes the pointer and clears the field on
            // entry. That way only the outermost select lists of the query see the targets, while
            // subqueries inside them find null.
            insertTargets_ = &targets;
            const std::string select = SelectSql(*insert.select, nullptr, &columns);
            // The count can be checked only after translation, because a star in the select list
            // is expanded there. It has to come before AssignedRows, which reads one result column
            // for each target.
            if (columns.size() != targets.size()) WrongValueCount();
            result_.sql =
                keys::InsertSelect(catalog_, table, targets, AssignedRows(select, columns, targets));
        } else {
            std::vector<std::vector<std::string>> rows;
            for (const auto& row : insert.rows) {
                // Each row is checked on its own before its values are paired with the targets by
                // position.
                if (row.size() != targets.size()) WrongValueCount();
                rows.emplace_back();
                for (std::size_t i = 0; i < row.size(); ++i)
                    rows.back().push_back(
                        Assign(Translate(*row[i], empty, &targets[i]->info), targets[i]->info));
            }
            result_.sql = keys::InsertRows(catalog_, table, targets, rows);
        }
        return std::move(result_);
    }

    // The updated table is the only one in scope, under its alias if it has one. Assignments and
    // WHERE may read the row's own columns, and each assigned expression is translated with the
    // target column as hint, so in "SET due = ?" the marker is described with due's type.
    Translation Update(const ast::Update& update) {
        const TableDef& table = WritableTable(update.table);
        Scope scope;
        scope.tables.push_back({update.alias.empty() ? table.name : update.alias, &table});
        std::string sql = "UPDATE " + Quote(table.name);
        if (!update.alias.empty()) sql += " AS " + Quote(update.alias);
        sql += " SET ";
        for (std::size_t i = 0; i < update.assignments.size(); ++i) {
            const auto& [name, expr] = update.assignments[i];
            const ColumnDef* column = table.FindColumn(name);
            if (!column) RaiseColumnNotFound(name);
            Typed value = Translate(*expr, scope, &column->info);
            sql += (i ? ", " : "") + Quote(column->name) + " = " + Assign(value, column->info);
        }
        if (update.where) sql += " WHERE " + Condition(*update.where, scope);
        result_.sql = std::move(sql);
        return std::move(result_);
    }

    // Works as Update does, with the same single-table scope. Without a WHERE the statement
    // removes every row.
    Translation Delete(const ast::Delete& del) {
        const TableDef& table = WritableTable(del.table);
        Scope scope;
        scope.tables.push_back({del.alias.empty() ? table.name : del.alias, &table});
        std::string sql = "DELETE FROM " + Quote(table.name);
        if (!del.alias.empty()) sql += " AS " + Quote(del.alias);
        if (del.where) sql += " WHERE " + Condition(*del.where, scope);
        result_.sql = std::move(sql);
        return std::move(result_);
    }

    // Translates the key with the table marked as unqualified, which makes ColumnValue write bare
    // column names. The description and marker slots are not needed here, so just the text is
    // returned.
    std::string IndexKey(const ast::Expr& key, const TableDef& table) {
        Scope scope;
        scope.tables.push_back({table.name, &table, true});
        return Translate(key, scope, nullptr).sql;
    }

private:
    // A view of the statement's text, which the caller keeps alive. The begin and end offsets of
    // the expressions index into it, for error messages and for naming unnamed result columns.
    std::string_view source_;
    const Catalog& catalog_;
    const Principal& principal_;
    // The columns an INSERT's query writes, until its select lists are translated: their markers take
    // the columns' types, as a VALUES row's do.
    const std::vector<const ColumnDef*>* insertTargets_ = nullptr;
    // The marker descriptions fill up while expressions are translated; the SQL text and result
    // columns are set at the end by the entry points.
    Translation result_;

    [[noreturn]] static void WrongValueCount() {
        throw Error("21S01", -207, "Wrong number of values for INSERT");
    }

    [[noreturn]] void SyntaxErrorAt(const Expr& expr) const {
        // Quotes the expression's own text in the error. If its end was not recorded past its
        // beginning, a single character is quoted.
        RaiseSyntaxError(source_.substr(expr.begin, expr.end > expr.begin ? expr.end - expr.begin : 1));
    }

    // Resolves the target of a data change. ResolveTable checks the permission first, so a user
    // without access to a view gets the permission error and not the one about updating it.
    const TableDef& WritableTable(const ast::TableName& name) {
        const TableDef& table = ResolveTable(name, catalog_, principal_);
        if (table.kind == TableKind::View)
            throw Error("42000", -192, "Update operation attempted on non-updatable query");
        return table;
    }

    // ---- SELECT

    std::string SelectSql(const ast::Select& select, const Scope* outer,
                          std::vector<ColumnInfo>* columnsOut) {
        // These three vectors run in step, one entry for each branch of the UNION. Adding a scope
        // may move the earlier ones, so a reference to a scope must not be kept from one round to
        // the next; ORDER BY takes the first scope only after the loop is done.
        std::vector<std::vector<OutputColumn>> branches;
        std::vector<std::string> coreSql;
        std::vector<Scope> scopes;
        const auto* targets = std::exchange(insertTargets_, nullptr); // not a subquery's
        for (const ast::SelectCore& core : select.cores) {
            scopes.emplace_back();
            std::vector<OutputColumn> outputs;
            coreSql.push_back(CoreSql(core, outer, scopes.back(), outputs, targets));
            // Every branch must have as many columns as the first, because the type merge below
            // indexes all branches by the first one's positions.
            if (!branches.empty() && outputs.size() != branches.front().size())
                throw Error("42000", -153, "SELECT lists in UNION do not match in length");
            branches.push_back(std::move(outputs));
        }
        // Result types: the first branch that says something about a column decides it; a NULL or
        // a parameter in the first branch (the blank "(none)" rows) does not.
        std::vector<ColumnInfo> columns;
        for (std::size_t c = 0; c < branches.front().size(); ++c) {
            const OutputColumn& first = branches.front()[c];
            ColumnInfo info = first.value.info;
            Category category = first.value.category;
            // Set while the type so far comes only from a literal, a NULL or a marker, which a
            // later branch with a real type may replace.
            bool fromLiteral = first.value.isLiteral || first.value.isNull || first.value.isParameter;
            bool nullable = info.nullable || first.value.isNull;
            for (std::size_t b = 1; b < branches.size(); ++b) {
                const Typed& other = branches[b][c].value;
                // One nullable branch is enough to make the result column nullable, whichever
                // branch decided its type.
                nullable = nullable || other.info.nullable || other.isNull;
                const bool otherLiteral = other.isLiteral || other.isNull || other.isParameter;
                // For "SELECT NULL UNION SELECT name" the first branch has no category, so name's
                // description is taken whole. For "SELECT 'x' UNION SELECT id" the text is only a
                // literal, so the column is reported with id's type. Once a branch with a real
                // type has decided, later ones cannot change the type; they can only widen a text,
                // so varchar(10) with varchar(40) is reported as 40.
                if ((fromLiteral && !otherLiteral) || category == Category::Unknown) {
                    if (other.category != Category::Unknown) {
                        info = other.info;
                        category = other.category;
                        fromLiteral = otherLiteral;
                    }
                } else if (category == Category::Text && other.category == Category::Text) {
                    info.size = std::max(info.size, other.info.size);
                    info.octetLength = std::max(info.octetLength, other.info.octetLength);
                }
            }
            // A column that is NULL in every branch still has to be described to the client, so it
            // is reported as text.
            if (category == Category::Unknown) info = InfoOf(Category::Text);
            info.name = info.label = first.name;
            info.nullable = nullable;
            // A row of a UNION may come from any branch, so the column has no single base column
            // and cannot be updated through the result. A plain SELECT keeps the base names that
            // ColumnValue copied from the catalog.
            if (branches.size() > 1) {
                info.baseOwner.clear();
                info.baseTable.clear();
                info.baseColumn.clear();
                info.updatable = false;
            }
            columns.push_back(std::move(info));
        }

        std::string sql;
        for (std::size_t i = 0; i < coreSql.size(); ++i) {
            // The flag at i - 1 belongs to the operator between branches i - 1 and i, so there is
            // one flag fewer than there are branches.
            if (i) sql += select.unionAll[i - 1] ? " UNION ALL " : " UNION ";
            sql += coreSql[i];
        }
        if (!select.orderBy.empty()) {
            sql += " ORDER BY ";
            for (std::size_t i = 0; i < select.orderBy.size(); ++i) {
                const ast::OrderItem& item = select.orderBy[i];
                sql += i ? ", " : "";
                // Names are looked up in the first branch, which also gives the result its column
                // names.
                sql += OrderTerm(*item.expr, select, columns, scopes.front(), branches.front());
                if (item.descending) sql += " DESC";
            }
        }
        // The descriptions are moved out only here because OrderTerm still reads them to see which
        // columns are text. EXISTS passes null and drops them.
        if (columnsOut) *columnsOut = std::move(columns);
        return sql;
    }

    std::string OrderTerm(const Expr& expr, const ast::Select& select, const std::vector<ColumnInfo>& columns,
                          const Scope& scope, const std::vector<OutputColumn>& outputs) {
        // Writes a position counted from 1, as SQL does. A text column gets the collation behind
        // the number; SQLite still takes a collated integer there as a column position.
        auto byNumber = [&](std::size_t number) {
            const bool text = CategoryOf(columns[number - 1]) == Category::Text;
            return std::to_string(number) + (text ? TextCollation : "");
        };
        // "ORDER BY 2" means the second result column. With three columns, 1 to 3 are accepted,
        // while 0 or 4 is a syntax error.
        if (expr.kind == ExprKind::Literal && expr.literal.GetKind() == Value::Integer) {
            const std::int64_t number = expr.literal.AsInteger();
            if (number < 1 || number > static_cast<std::int64_t>(columns.size())) SyntaxErrorAt(expr);
            return byNumber(static_cast<std::size_t>(number));
        }
        if (expr.kind == ExprKind::Column) {
            // A result column's name or alias.
            for (std::size_t i = 0; i < outputs.size(); ++i) {
                if (!EqualsNoCase(outputs[i].name, expr.name)) continue;
                if (!expr.qualifier.empty()) {
                    const ColumnInfo& info = outputs[i].value.info;
                    // A qualified name means a table's column, so an expression that merely
                    // carries the same name as its alias is passed over: in "SELECT a + 1 AS id
                    // FROM t ORDER BY t.id" the sort is by the column id and not by the sum.
                    if (!outputs[i].value.isColumn) continue;
                    bool sameTable = false;
                    for (const SourceTable& source : scope.tables)
                        sameTable = sameTable || (EqualsNoCase(source.alias, expr.qualifier) &&
                                                  EqualsNoCase(source.table->name, info.baseTable));
                    if (!sameTable) continue;
                }
                return byNumber(i + 1);
            }
        }
        // A UNION can be sorted only by its result columns, since no single branch's tables stand
        // for the whole result. A plain SELECT may go on to sort by any expression over its
        // tables, selected or not.
        if (select.cores.size() > 1) SyntaxErrorAt(expr);
        Typed value = Translate(expr, scope, nullptr);
        return value.sql + (value.category == Category::Text ? TextCollation : "");
    }

    std::string CoreSql(const ast::SelectCore& core, const Scope* outer, Scope& scope,
                        std::vector<OutputColumn>& outputs, const std::vector<const ColumnDef*>* targets) {
        // The scope is filled before anything else because every later step resolves names through
        // it. Then come the FROM text, the select list, WHERE, GROUP BY and HAVING. The caller
        // owns scope and outputs and uses them afterwards for ORDER BY and for the result types.
        scope.outer = outer;
        // Tables are added in FROM order, so index i means the same table in scope.tables and in
        // core.from. The join code below relies on this.
        for (const ast::FromItem& item : core.from) {
            const TableDef& table = ResolveTable(item.table, catalog_, principal_);
            const std::string alias = item.alias.empty() ? table.name : item.alias;
            // "FROM t, t" is refused because both would answer to the name t; "FROM t a, t b"
            // passes.
            for (const SourceTable& existing : scope.tables)
                if (EqualsNoCase(existing.alias, alias))
                    throw Error("42000", -137, "Table '" + alias + "' requires a unique correlation name");
            scope.tables.push_back({alias, &table});
        }

        // Outer joins written as "=*" / "*=" among the conditions of WHERE become LEFT JOINs.
        std::vector<const Expr*> conditions;
        // Only conditions joined by AND at the top of WHERE are split. An outer-join operator
        // under OR or NOT stays inside its condition and is refused when BinaryExpr reaches it.
        if (core.where) CollectConjuncts(*core.where, conditions);
        std::map<std::size_t, std::vector<const Expr*>> outerConditions; // null-supplying table -> conditions
        std::vector<const Expr*> remaining;
        for (const Expr* condition : conditions) {
            if (condition->kind == ExprKind::Binary && (condition->op == "=*" || condition->op == "*=")) {
                // Both sides have to be plain columns of two different tables in this FROM.
                // OwnerTable gives the table count for anything else, such as a constant or an
                // outer query's column, which the range test below turns into a syntax error.
                const std::size_t left = OwnerTable(*condition->args[0], scope);
                const std::size_t right = OwnerTable(*condition->args[1], scope);
                if (left == right || left >= scope.tables.size() || right >= scope.tables.size())
                    SyntaxErrorAt(*condition);
                // "a =* b" keeps every row of b; a supplies NULLs.
                const std::size_t nullSupplying = condition->op == "=*" ? left : right;
                outerConditions[nullSupplying].push_back(condition);
            } else {
                remaining.push_back(condition);
            }
        }
        // The operators may be used only with a comma-separated FROM. Beside an explicit JOIN they
        // are refused, so the two ways of ordering joins cannot meet in one query.
        if (!outerConditions.empty()) {
            for (const ast::FromItem& item : core.from)
                if (item.join != ast::JoinKind::First && item.join != ast::JoinKind::Comma)
                    RaiseSyntaxError("=*");
        }

        std::string from;
        // A flag and not a test for index 0, because the first table listed may be a
        // null-supplying one. In "FROM a, b WHERE a.x =* b.x" table a is skipped here, the text
        // begins with b, and a follows as a LEFT JOIN.
        bool firstTable = true;
        for (std::size_t i = 0; i < core.from.size(); ++i) {
            if (outerConditions.count(i)) continue;
            const ast::FromItem& item = core.from[i];
            std::string term =
                Quote(scope.tables[i].table->sqliteName) + " AS " + Quote(scope.tables[i].alias);
            if (firstTable) {
                from += term;
                firstTable = false;
                continue;
            }
            switch (item.join) {
            case ast::JoinKind::First:
            case ast::JoinKind::Comma:
            case ast::JoinKind::Cross:
                // A plain JOIN, not SQLite's CROSS JOIN, so that the planner may choose the order.
                from += " JOIN " + term;
                break;
            // The ON condition is translated against the full scope, which was completed before
            // this loop, so names are resolved and checked for ambiguity across all the tables of
            // the FROM.
            case ast::JoinKind::Inner:
                from += " JOIN " + term + " ON " + Condition(*item.on, scope);
                break;
            case ast::JoinKind::Left:
                from += " LEFT JOIN " + term + " ON " + Condition(*item.on, scope);
                break;
            case ast::JoinKind::Right:
                RaiseSyntaxError("RIGHT");
            }
        }
        // A null-supplying table joins once every table its conditions name has joined, so chains
        // ("a =* b AND b =* c") come out in dependency order; a cycle has no order and is refused.
        std::vector<bool> joined(scope.tables.size(), true);
        for (const auto& entry : outerConditions)
            joined[entry.first] = false;
        // Each round places one table or raises, so the loop ends. For "FROM a, b, c WHERE a.x =*
        // b.x AND b.y =* c.y" the text starts with c. Table a has to wait because b is not joined,
        // while b needs only c, so b is joined in the first round and a in the second.
        while (!outerConditions.empty()) {
            auto ready = std::find_if(outerConditions.begin(), outerConditions.end(), [&](const auto& entry) {
                return std::all_of(entry.second.begin(), entry.second.end(), [&](const Expr* condition) {
                    const std::size_t left = OwnerTable(*condition->args[0], scope);
                    // Looks at the table on the other side of the condition, whichever side this
                    // one is written on.
                    return joined[left == entry.first ? OwnerTable(*condition->args[1], scope) : left];
                });
            });
            if (ready == outerConditions.end()) RaiseSyntaxError(outerConditions.begin()->second.front()->op);
            const auto& [index, joinConditions] = *ready;
            std::string on;
            // All conditions that name the table as null-supplying go into its one ON clause. They
            // become plain equalities there and do not appear in WHERE, where they would throw
            // away the rows filled with NULLs.
            for (const Expr* condition : joinConditions) {
                if (!on.empty()) on += " AND ";
                on += Comparison("=", *condition->args[0], *condition->args[1], scope);
            }
            from += " LEFT JOIN " + Quote(scope.tables[index].table->sqliteName) + " AS " +
                    Quote(scope.tables[index].alias) + " ON " + on;
            joined[index] = true;
            // Erasing comes last: index and joinConditions refer into the map entry that is
            // removed here.
            outerConditions.erase(ready);
        }

        // The select list.
        std::string list;
        for (const ast::SelectItem& item : core.items) {
            // A star is written out as the individual columns, so that each has a type and a name
            // at prepare time and counts as a position for UNION, ORDER BY and INSERT. With a
            // qualifier only that table's columns are added.
            if (item.star) {
                bool matched = false;
                for (const SourceTable& source : scope.tables) {
                    if (!item.starQualifier.empty() && !EqualsNoCase(source.alias, item.starQualifier))
                        continue;
                    matched = true;
                    for (const ColumnDef& column : source.table->columns) {
                        OutputColumn output;
                        // Table columns are written bare, without the collation added to text
                        // expressions below.
                        output.value = ColumnValue(source, column);
                        output.name = column.name;
                        list += (list.empty() ? "" : ", ") + output.value.sql;
                        outputs.push_back(std::move(output));
                    }
                }
                if (!matched) RaiseTableNotFound(item.starQualifier);
                continue;
            }
            OutputColumn output;
            // A marker standing alone in the select list of an INSERT takes the type of the column
            // it will fill. The number of outputs so far is its position, with star columns
            // counted. In "INSERT INTO t (a, b) SELECT ?, x FROM s" the marker is position 0 and
            // takes a's type. A marker inside a larger expression gets no type this way.
            const bool typedByTarget =
                targets && outputs.size() < targets->size() && item.expr->kind == ExprKind::Parameter;
            output.value =
                Translate(*item.expr, scope, typedByTarget ? &(*targets)[outputs.size()]->info : nullptr);
            // Bound NaN would reach the column as NULL: checked as it is bound, as a VALUES row's marker.
            if (typedByTarget && IsDateTimeCategory(output.value.category))
                result_.parameterWritten[output.value.parameter] = true;
            // An alias comes first, then the column's base name, or the name as written if the
            // catalog gives none, and for an expression its own source text, so "SELECT a+1"
            // yields a column named "a+1".
            if (!item.alias.empty())
                output.name = item.alias;
            else if (item.expr->kind == ExprKind::Column)
                output.name =
                    output.value.info.baseColumn.empty() ? item.expr->name : output.value.info.baseColumn;
            else
                output.name =
                    std::string(source_.substr(item.expr->begin, item.expr->end - item.expr->begin));
            std::string sql = output.value.sql;
            // Expressions lose the columns' case-insensitive collation; DISTINCT and UNION need it back.
            if (output.value.category == Category::Text && !output.value.isColumn)
                sql = "(" + sql + ")" + TextCollation;
            list += (list.empty() ? "" : ", ") + sql;
            outputs.push_back(std::move(output));
        }

        std::string sql = "SELECT ";
        if (core.distinct) sql += "DISTINCT ";
        sql += list;
        if (!from.empty()) sql += " FROM " + from;
        // If every condition became an outer join, nothing remains and no WHERE is written.
        if (!remaining.empty()) {
            std::vector<std::string> terms;
            for (const Expr* condition : remaining)
                terms.push_back(Condition(*condition, scope));
            sql += " WHERE " + Chain(terms, "AND");
        }
        if (!core.groupBy.empty()) {
            sql += " GROUP BY ";
            for (std::size_t i = 0; i < core.groupBy.size(); ++i) {
                // With the collation added, 'Abc' and 'ABC' fall into one group even when the
                // grouped value is an expression, which has no collation of its own.
                Typed value = Translate(*core.groupBy[i], scope, nullptr);
                sql += (i ? ", " : "") + value.sql + (value.category == Category::Text ? TextCollation : "");
            }
        }
        if (core.having) sql += " HAVING " + Condition(*core.having, scope);
        return sql;
    }

    // Flattens nested ANDs into a list in written order. The pointers refer into the syntax tree,
    // which has to outlive the list. Anything that is not an AND, an OR included, is kept whole.
    static void CollectConjuncts(const Expr& expr, std::vector<const Expr*>& out) {
        if (expr.kind == ExprKind::Binary && expr.op == "AND") {
            for (const auto& term : expr.args)
                CollectConjuncts(*term, out);
        } else {
            out.push_back(&expr);
        }
    }

    // The index of the FROM table a column expression belongs to (size() when not a column of one).
    std::size_t OwnerTable(const Expr& expr, const Scope& scope) const {
        if (expr.kind != ExprKind::Column) return scope.tables.size();
        // Searches this scope only and not the enclosing ones. An unqualified name present in two
        // tables gives the first of them here; the ambiguity is raised later, when ResolveColumn
        // translates the same expression.
        for (std::size_t i = 0; i < scope.tables.size(); ++i) {
            const SourceTable& source = scope.tables[i];
            if (!expr.qualifier.empty()) {
                if (EqualsNoCase(source.alias, expr.qualifier) && source.table->FindColumn(expr.name))
                    return i;
            } else if (source.table->FindColumn(expr.name)) {
                return i;
            }
        }
        return scope.tables.size();
    }

    // ---- expressions

    Typed ColumnValue(const SourceTable& source, const ColumnDef& column) const {
        // Always qualified with the correlation name, except in index keys, so that the same
        // column name in two joined tables stays distinct. The catalog's description is copied
        // with its base names, which lets a plain SELECT report where the column comes from.
        Typed typed;
        typed.sql = (source.unqualified ? "" : Quote(source.alias) + ".") + Quote(column.name);
        typed.info = column.info;
        typed.category = CategoryOf(column.info);
        typed.isColumn = true;
        return typed;
    }

    // Searches from the innermost query outwards, and the nearest level that has the column wins,
    // so an inner column hides an outer one of the same name. Within a level all tables are tried,
    // because a second match makes the name ambiguous.
    Typed ResolveColumn(const Expr& expr, const Scope& scope) const {
        for (const Scope* level = &scope; level; level = level->outer) {
            const SourceTable* found = nullptr;
            const ColumnDef* foundColumn = nullptr;
            bool qualifierSeen = false;
            for (const SourceTable& source : level->tables) {
                if (!expr.qualifier.empty()) {
                    if (!EqualsNoCase(source.alias, expr.qualifier)) continue;
                    qualifierSeen = true;
                }
                if (const ColumnDef* column = source.table->FindColumn(expr.name)) {
                    if (found)
                        throw Error("42000", -144, "Column '" + expr.name + "' found in more than one table");
                    found = &source;
                    foundColumn = column;
                }
            }
            if (found) return ColumnValue(*found, *foundColumn);
            // Once a level knows the qualifier, the search ends there even though the column is
            // missing. For t.x in a subquery with its own t, an outer table also called t is not
            // consulted.
            if (qualifierSeen) break;
        }
        RaiseColumnNotFound(expr.qualifier.empty() ? expr.name : expr.qualifier + "." + expr.name);
    }

    // The hint describes the column or operand that the literal meets, or is null when there is
    // none. Numeric literals keep their own type whatever the hint says; NULL and text adapt to
    // it.
    Typed Literal(const Expr& expr, const ColumnInfo* hint) const {
        const Value& value = expr.literal;
        Typed typed;
        typed.isLiteral = true;
        const Category wanted = hint ? CategoryOf(*hint) : Category::Unknown;
        switch (value.GetKind()) {
        case Value::Null:
            // A NULL takes on the hint's category and description, so that it fits in beside typed
            // values. It stays marked as NULL, so callers can still tell that the type was
            // borrowed.
            typed = Make("NULL", hint ? wanted : Category::Unknown);
            if (hint) typed.info = *hint;
            typed.isNull = true;
            typed.isLiteral = true;
            typed.info.nullable = true;
            return typed;
        case Value::Integer:
            typed = Make(std::to_string(value.AsInteger()), Category::Integer);
            break;
        case Value::Double:
            typed = Make(FormatDouble(value.AsDouble()), Category::Double);
            break;
        case Value::Text:
            if (wanted == Category::Integer || wanted == Category::Double) {
                // Text for a number is converted here, so that no text reaches a numeric column.
                double number = 0;
                try {
                    number = value.AsDouble();
                } catch (const Error& error) {
                    // A number out of range keeps its own error; any other failure is reported as
                    // a conversion error that quotes the text.
                    if (error.SqlState() == "22003") throw;
                    throw Error("22018", native::Conversion,
                                "Cannot convert '" + value.AsText() + "' to a numeric");
                }
                // For an integer column '12' becomes 12, while '12.5' is kept as the double 12.5
                // and not rounded. The limit of 9e15 lies just below 2^53, up to which a double
                // holds every whole number exactly, so the cast loses nothing.
                typed =
                    wanted == Category::Integer && number == std::floor(number) && std::fabs(number) < 9e15
                        ? Make(std::to_string(static_cast<std::int64_t>(number)), Category::Integer)
                        : Make(FormatDouble(number), Category::Double);
            } else if (IsDateTimeCategory(wanted)) {
                // Dates and times travel through SQLite as day numbers, so the text is parsed here
                // and the number written in its place: a whole number for a date, a real one for a
                // time or timestamp.
                const auto parsed = ParseDateTimeText(value.AsText(), hint->type);
                if (!parsed)
                    throw Error("22007", native::Conversion,
                                "Cannot convert '" + value.AsText() + "' to a " + hint->typeName);
                typed = Make(wanted == Category::Date ? std::to_string(static_cast<std::int64_t>(*parsed))
                                                      : FormatDouble(*parsed),
                             wanted);
            } else {
                // The reported size is the literal's length in bytes, so 'abc' is a varchar of 3.
                // An empty string is reported as 1, which keeps the size above zero.
                typed = Make(sqlite::QuoteText(value.AsText()), Category::Text);
                typed.info.type = SqlType::VarChar;
                typed.info.size = typed.info.octetLength =
                    std::max<std::int64_t>(1, static_cast<std::int64_t>(value.AsText().size()));
            }
            break;
        default:
            typed = Make("NULL", Category::Unknown);
            break;
        }
        // Set again because Make returned a fresh value with the flags cleared.
        typed.isLiteral = true;
        typed.info.nullable = false;
        return typed;
    }

    // Returns the marker's SQL and records its description for the caller who will bind it.
    // Without a hint it is described as varchar(255) and has the category Text, not Unknown.
    Typed Parameter(const Expr& expr, const ColumnInfo* hint) {
        const auto index = static_cast<std::size_t>(expr.parameterIndex);
        ColumnInfo info = hint ? *hint : InfoOf(Category::Text);
        if (hint && CategoryOf(*hint) == Category::Boolean) info = InfoOf(Category::Integer);
        // A description that came from a hint is not overwritten by a later one without, while a
        // guess without a hint gives way to any later hint. An index outside the declared markers
        // leaves the slots untouched.
        if (index < result_.parameters.size() && (hint || !result_.parameterTyped[index])) {
            ParameterInfo& parameter = result_.parameters[index];
            parameter.type = info.type;
            parameter.typeName = info.typeName;
            parameter.size = info.size;
            parameter.decimalDigits = info.decimalDigits;
            parameter.nullable = true;
            parameter.name = hint ? hint->baseColumn : std::string();
            result_.parameterTyped[index] = hint != nullptr;
        }
        Typed typed;
        // The number is written out, and SQLite counts such markers from 1. Binding therefore does
        // not depend on where the marker lands in the text, even when conditions move from WHERE
        // into a join.
        typed.sql = "?" + std::to_string(index + 1);
        typed.info = info;
        // The marker borrows a column's type but is not that column, so the base names are
        // removed.
        typed.info.baseOwner.clear();
        typed.info.baseTable.clear();
        typed.info.baseColumn.clear();
        typed.info.updatable = false;
        typed.category = CategoryOf(info);
        typed.isParameter = true;
        typed.parameter = index;
        return typed;
    }

    // Tells whether an expression can take its type from its neighbour. Integer and double
    // literals have a type of their own and are not open.
    static bool IsOpen(const Expr& expr) {
        return expr.kind == ExprKind::Parameter ||
               (expr.kind == ExprKind::Literal && expr.literal.GetKind() != Value::Integer &&
                expr.literal.GetKind() != Value::Double);
    }

    // Translates two operands, typing the open one (a marker, a NULL or a text literal) from the other.
    std::pair<Typed, Typed> Pair(const Expr& a, const Expr& b, const Scope& scope) {
        // In "'5' = id" the right side is translated first, and '5' then becomes the integer 5.
        // Only the order of translation changes; the pair still comes back as left and right. When
        // both sides are open, the left is translated without a hint and may then type the right.
        if (IsOpen(a) && !IsOpen(b)) {
            Typed right = Translate(b, scope, nullptr);
            Typed left = Translate(a, scope, right.category == Category::Unknown ? nullptr : &right.info);
            return {std::move(left), std::move(right)};
        }
        Typed left = Translate(a, scope, nullptr);
        Typed right = Translate(b, scope, left.category == Category::Unknown ? nullptr : &left.info);
        return {std::move(left), std::move(right)};
    }

    // One text operand is enough to add the collation. SQLite applies an explicit collation on
    // either operand to the whole comparison, so putting it on the right covers both. The outer
    // parentheses let the result stand inside any other expression.
    std::string Comparison(const std::string& op, const Expr& a, const Expr& b, const Scope& scope) {
        auto [left, right] = Pair(a, b, scope);
        const bool text = left.category == Category::Text || right.category == Category::Text;
        return "(" + left.sql + " " + op + " " + right.sql + (text ? TextCollation : "") + ")";
    }

    std::string Condition(const Expr& expr, const Scope& scope) {
        return Translate(expr, scope, nullptr).sql;
    }

    Typed Boolean(std::string sql) { return Make(std::move(sql), Category::Boolean); }

    // Translates any expression. The hint is the type the surroundings expect, or null; literals
    // and markers take it on, signs, functions and CASE pass it down, and columns, comparisons and
    // subqueries ignore it. Each call returns text that can be embedded as it is.
    Typed Translate(const Expr& expr, const Scope& scope, const ColumnInfo* hint) {
        switch (expr.kind) {
        case ExprKind::Literal:
            return Literal(expr, hint);
        case ExprKind::Parameter:
            return Parameter(expr, hint);
        case ExprKind::Column:
            return ResolveColumn(expr, scope);
        case ExprKind::Unary: {
            if (expr.op == "NOT")
                return Boolean("(NOT " + Translate(*expr.args[0], scope, nullptr).sql + ")");
            Typed operand = Translate(*expr.args[0], scope, hint);
            if (expr.op == "-") {
                Typed typed = operand;
                typed.sql = "(- " + operand.sql + ")"; // "--" would begin a comment
                // The negated value is an expression now. Leaving the marker flag set would make
                // Assign treat it as a bare marker and skip the date check on the computed value.
                typed.isColumn = typed.isLiteral = typed.isParameter = false;
                return typed;
            }
            return operand;
        }
        case ExprKind::Binary:
            return BinaryExpr(expr, scope);
        case ExprKind::Function:
            return Function(expr, scope, hint);
        case ExprKind::Between: {
            Typed value = Translate(*expr.args[0], scope, nullptr);
            const ColumnInfo* valueHint = value.category == Category::Unknown ? nullptr : &value.info;
            Typed low = Translate(*expr.args[1], scope, valueHint);
            Typed high = Translate(*expr.args[2], scope, valueHint);
            // SQLite compares BETWEEN by the collation of its first operand, so it is enough to
            // place it there.
            const std::string collate = value.category == Category::Text ? TextCollation : "";
            return Boolean("(" + value.sql + collate + (expr.negated ? " NOT" : "") + " BETWEEN " + low.sql +
                           " AND " + high.sql + ")");
        }
        case ExprKind::InList: {
            Typed value = Translate(*expr.args[0], scope, nullptr);
            const ColumnInfo* valueHint = value.category == Category::Unknown ? nullptr : &value.info;
            // SQLite takes the collation for IN from the left operand, so that is where it is
            // written; the items need none.
            std::string sql = "(" + value.sql + (value.category == Category::Text ? TextCollation : "") +
                              (expr.negated ? " NOT IN (" : " IN (");
            for (std::size_t i = 1; i < expr.args.size(); ++i)
                sql += (i > 1 ? ", " : "") + Translate(*expr.args[i], scope, valueHint).sql;
            return Boolean(sql + "))");
        }
        case ExprKind::InSelect: {
            Typed value = Translate(*expr.args[0], scope, nullptr);
            std::vector<ColumnInfo> columns;
            // Passing this scope as the outer one is what allows the subquery to be correlated
            // with the current row.
            const std::string select = SelectSql(*expr.select, &scope, &columns);
            if (columns.size() != 1) throw Error("21000", -151, "Subquery allowed only one select list item");
            return Boolean("(" + value.sql + (value.category == Category::Text ? TextCollation : "") +
                           (expr.negated ? " NOT IN (" : " IN (") + select + "))");
        }
        case ExprKind::Exists: {
            // Only the existence of a row matters, so the subquery may select any number of
            // columns and their descriptions are not asked for.
            const std::string select = SelectSql(*expr.select, &scope, nullptr);
            return Boolean(std::string(expr.negated ? "(NOT EXISTS (" : "(EXISTS (") + select + "))");
        }
        case ExprKind::Like: {
            Typed value = Translate(*expr.args[0], scope, nullptr);
            const ColumnInfo text = InfoOf(Category::Text);
            // The pattern is hinted as text, so a marker there is described as varchar even when
            // the value on the left is not text. No collation is added, because LIKE in SQLite
            // does not look at one.
            Typed pattern = Translate(*expr.args[1], scope, &text);
            return Boolean("(" + value.sql + (expr.negated ? " NOT LIKE " : " LIKE ") + pattern.sql + ")");
        }
        case ExprKind::IsNull: {
            Typed value = Translate(*expr.args[0], scope, nullptr);
            return Boolean("(" + value.sql + (expr.negated ? " IS NOT NULL)" : " IS NULL)"));
        }
        case ExprKind::Subquery: {
            std::vector<ColumnInfo> columns;
            const std::string select = SelectSql(*expr.select, &scope, &columns);
            if (columns.size() != 1) throw Error("21000", -151, "Subquery allowed only one select list item");
            Typed typed;
            typed.sql = "(" + select + ")";
            typed.info = columns.front();
            // A scalar subquery that finds no row yields NULL, so the result is nullable even if
            // the selected column is not.
            typed.info.nullable = true;
            typed.category = CategoryOf(typed.info);
            return typed;
        }
        case ExprKind::Case:
            return CaseExpr(expr, scope, hint);
        // Type names and keywords have meaning only as function arguments, and Function reads them
        // straight from the tree. One that arrives here stands where a value belongs.
        case ExprKind::TypeName:
        case ExprKind::Keyword:
            SyntaxErrorAt(expr);
        }
        SyntaxErrorAt(expr);
    }

    // The result takes the type of the first branch that has one of its own (as in a UNION, a NULL, a marker
    // or a literal yields to a typed branch); texts take the longest branch.
    Typed CaseExpr(const Expr& expr, const Scope& scope, const ColumnInfo* hint) {
        std::size_t next = 0;
        std::string sql = "CASE";
        Typed operand;
        if (expr.hasOperand) {
            operand = Translate(*expr.args[next++], scope, nullptr);
            sql += " " + operand.sql + (operand.category == Category::Text ? TextCollation : "");
        }
        // The arguments lie in one list: the operand if there is one, then pairs of WHEN and THEN,
        // then the ELSE if there is one. "CASE x WHEN 1 THEN 'a' ELSE 'b' END" has four arguments,
        // so whenEnd is 3: the loop takes the pair at 1 and 2 and stops, leaving 'b' for the ELSE.
        const std::size_t whenEnd = expr.args.size() - (expr.hasElse ? 1 : 0);
        std::vector<const Expr*> results;
        std::vector<std::string> conditions;
        for (; next < whenEnd; next += 2) {
            const Expr& when = *expr.args[next];
            if (expr.hasOperand) {
                // In the form with an operand each WHEN is a value compared with it, so it takes
                // the operand's type. The collation was written after the operand, where SQLite
                // applies it to every one of these comparisons.
                const ColumnInfo* whenHint = operand.category == Category::Unknown ? nullptr : &operand.info;
                conditions.push_back(Translate(when, scope, whenHint).sql);
            } else {
                conditions.push_back(Condition(when, scope));
            }
            results.push_back(expr.args[next + 1].get());
        }
        if (expr.hasElse) results.push_back(expr.args.back().get());
        // Typed branches first, so that NULLs and markers among the others take their type.
        std::vector<Typed> values(results.size());
        ColumnInfo info;
        Category category = Category::Unknown;
        bool fromLiteral = true;
        for (std::size_t i = 0; i < results.size(); ++i) {
            if (IsOpen(*results[i])) continue;
            values[i] = Translate(*results[i], scope, hint);
            const bool literal = values[i].isLiteral;
            // In "CASE WHEN c THEN 0 ELSE price END" the 0 first makes the result an integer;
            // price is not a literal, so its type then replaces that one. After a branch that is
            // not a literal, no later branch changes the type.
            if (category == Category::Unknown || (fromLiteral && !literal)) {
                info = values[i].info;
                category = values[i].category;
                fromLiteral = literal;
            } else if (category == Category::Text && values[i].category == Category::Text) {
                info.size = info.octetLength = std::max(info.size, values[i].info.size);
            }
        }
        // NULLs, markers and text literals now take the type found in the first pass. If there was
        // none, they fall back to what the surroundings expect.
        const ColumnInfo* openHint = category == Category::Unknown ? hint : &info;
        // Without an ELSE the result is NULL whenever no condition holds.
        bool nullable = !expr.hasElse;
        for (std::size_t i = 0; i < results.size(); ++i) {
            if (IsOpen(*results[i])) {
                values[i] = Translate(*results[i], scope, openHint);
                if (category == Category::Unknown && !values[i].isNull) {
                    info = values[i].info;
                    category = values[i].category;
                } else if (category == Category::Text && values[i].category == Category::Text) {
                    info.size = info.octetLength = std::max(info.size, values[i].info.size);
                }
            }
            nullable = nullable || values[i].isNull || values[i].info.nullable;
        }
        for (std::size_t i = 0; i < conditions.size(); ++i)
            sql += " WHEN " + conditions[i] + " THEN " + values[i].sql;
        if (expr.hasElse) sql += " ELSE " + values.back().sql;
        Typed typed = Make(sql + " END", category);
        if (category != Category::Unknown) typed.info = info;
        // When nothing but literals, NULLs and markers gave the type, a text result is reported as
        // plain varchar, whatever kind of text the hint asked for.
        if (category == Category::Text && fromLiteral) {
            typed.info.type = SqlType::VarChar;
            typed.info.typeName = "varchar";
        }
        typed.info.nullable = nullable;
        typed.info.baseOwner.clear();
        typed.info.baseTable.clear();
        typed.info.baseColumn.clear();
        typed.info.updatable = false;
        return typed;
    }

    // The operators that BinaryExpr unrolls in its loop. Concatenation is among them although
    // ChainLevel gives it 0, so its parentheses are kept at every link.
    static bool IsArithmetic(const Expr& expr) {
        return expr.kind == ExprKind::Binary && (expr.op == "+" || expr.op == "-" || expr.op == "*" ||
                                                 expr.op == "/" || expr.op == "%" || expr.op == "||");
    }
    // The precedence level of an arithmetic operator that chains without parentheses (0: none).
    static int ChainLevel(const std::string& op) {
        if (op == "+" || op == "-") return 1;
        if (op == "*" || op == "/" || op == "%") return 2;
        return 0;
    }

    Typed BinaryExpr(const Expr& expr, const Scope& scope) {
        const std::string& op = expr.op;
        if (op == "AND" || op == "OR") {
            std::vector<std::string> terms;
            // One AND or OR node may hold many terms, which is why they are collected for Chain
            // and not written as a pair.
            for (const auto& term : expr.args)
                terms.push_back(Condition(*term, scope));
            return Boolean(Chain(terms, op));
        }
        if (op == "=" || op == "<>" || op == "<" || op == ">" || op == "<=" || op == ">=")
            return Boolean(Comparison(op, *expr.args[0], *expr.args[1], scope));
        if (op == "=*" || op == "*=") SyntaxErrorAt(expr); // only among the conditions of WHERE
        // A left-deep chain (1 + 2 - 3 ...) is translated in a loop from its first link up, so that
        // its length costs no stack, and written as flat as it came: SQLite then refuses it only past
        // its own expression depth, never for the parentheses.
        std::vector<const Expr*> links{&expr};
        while (IsArithmetic(*links.back()->args[0]))
            links.push_back(links.back()->args[0].get());
        auto [left, right] = Pair(*links.back()->args[0], *links.back()->args[1], scope);
        int level = 0; // of the result's outermost operator when its text is "(a op b)"
        Typed result = Arithmetic(*links.back(), std::move(left), right, level);
        for (auto link = links.rbegin() + 1; link != links.rend(); ++link) {
            const Typed next = Translate(*(*link)->args[1], scope,
                                         result.category == Category::Unknown ? nullptr : &result.info);
            // Drops the outer parentheses when the next operator has the same precedence: "(1 +
            // 2)" followed by - 3 gives "(1 + 2 - 3)". In (1 + 2) * 3 the levels are 1 and 2, so
            // they stay and the result is "((1 + 2) * 3)". Only the left operand is opened, so 1 -
            // (2 - 3) keeps its meaning.
            if (level && level == ChainLevel((*link)->op))
                result.sql = result.sql.substr(1, result.sql.size() - 2);
            result = Arithmetic(**link, std::move(result), next, level);
        }
        return result;
    }

    // One link of arithmetic or concatenation. `level` receives the precedence level of the result's
    // outermost operator when its text is "(a op b)", so the next link of that level may continue it.
    Typed Arithmetic(const Expr& expr, Typed left, const Typed& right, int& level) {
        const std::string& op = expr.op;
        const Category a = left.category, b = right.category;
        // Stays 0 unless the result is written by bare below. Results wrapped in a function call
        // do not begin and end with a matching pair of parentheses, so the caller must not cut off
        // their first and last characters.
        level = 0;
        // "+" concatenates texts (a NULL or a marker beside a text counts as text); text with a number
        // or a date is a type mismatch, raised below.
        const bool textual = (a == Category::Text && (b == Category::Text || b == Category::Unknown)) ||
                             (b == Category::Text && a == Category::Unknown);
        if (op == "||" || (op == "+" && textual)) {
            // Concatenation treats NULL as an empty string, as the original engine does.
            Typed typed =
                Make("(coalesce(" + left.sql + ", '') || coalesce(" + right.sql + ", ''))", Category::Text);
            // An operand that is not text is counted as 20 characters, so varchar(10) joined to an
            // integer is reported as 30.
            typed.info.size = typed.info.octetLength =
                std::max<std::int64_t>(1, (a == Category::Text ? left.info.size : 20) +
                                              (b == Category::Text ? right.info.size : 20));
            return typed;
        }
        // Only text with a fixed type gets this far. In '5' + 1 the literal has already taken the
        // number's type and been rewritten as 5, so the sum is valid, while a text column plus 1
        // is refused here.
        if (a == Category::Text || b == Category::Text || a == Category::Blob || b == Category::Blob)
            throw Error("22018", native::Conversion,
                        "Cannot convert between the operand types of '" + op + "'");
        const std::string sql = "(" + left.sql + " " + op + " " + right.sql + ")";
        // The result written as `sql`, which the next link of its level may continue.
        const auto bare = [&](Category category) {
            level = ChainLevel(op);
            return Make(sql, category);
        };
        // A NULL without a type and a boolean both count as numbers beside a date.
        auto isNumber = [](Category c) {
            return c == Category::Integer || c == Category::Double || c == Category::Unknown ||
                   c == Category::Boolean;
        };
        if (op == "+" || op == "-") {
            // Date arithmetic on day numbers; a date past the calendar is refused, never wrapped.
            const std::string days = "vemra_days(" + sql + ")";
            if (op == "+" && ((a == Category::Date && b == Category::Time) ||
                              (a == Category::Time && b == Category::Date)))
                return bare(Category::Timestamp);
            // A date plus or minus whole days remains a date; a fraction, as in d + 0.5, brings in
            // a time of day and makes it a timestamp. A time moved by a number stays a time and is
            // written without the calendar check.
            if (IsDateTimeCategory(a) && isNumber(b)) {
                if (a == Category::Date && b != Category::Double) return Make(days, Category::Date);
                if (a == Category::Time) return bare(Category::Time);
                return Make(days, Category::Timestamp);
            }
            if (op == "+" && isNumber(a) && IsDateTimeCategory(b))
                return Make(days, b == Category::Date && a != Category::Double ? Category::Date
                                                                               : Category::Timestamp);
            if (op == "-" && IsDateTimeCategory(a) && IsDateTimeCategory(b)) {
                // Two dates differ by whole days. As soon as a time or timestamp takes part, the
                // difference is a number of days with a fraction: twelve hours are 0.5.
                if (a == Category::Date && b == Category::Date) return bare(Category::Integer);
                return bare(Category::Double);
            }
            if (IsDateTimeCategory(a) || IsDateTimeCategory(b)) return Make(days, Category::Timestamp);
        }
        // The cast makes every division real: 7 / 2 gives 3.5, where SQLite would give 3 for two
        // integers.
        if (op == "/") return Make("(CAST(" + left.sql + " AS REAL) / " + right.sql + ")", Category::Double);
        const bool integer = (a == Category::Integer || a == Category::Boolean) &&
                             (b == Category::Integer || b == Category::Boolean || b == Category::Unknown);
        // NUMERIC with an integer or another NUMERIC stays NUMERIC (NextTableId + 1), one digit wider.
        const bool numeric = left.info.type == SqlType::Numeric || right.info.type == SqlType::Numeric;
        const bool exact = left.info.type != SqlType::Double && right.info.type != SqlType::Double &&
                           (a == Category::Integer || a == Category::Double) &&
                           (b == Category::Integer || b == Category::Double || b == Category::Unknown);
        if (numeric && exact && op != "%") {
            // An integer counts as ten digits. NUMERIC(12,2) + an integer column gives max(12, 10)
            // + 1 = 13 digits with scale 2, so NUMERIC(13,2); the total is capped at 30.
            auto digits = [](const Typed& value) {
                return value.info.type == SqlType::Numeric ? value.info.size : std::int64_t(10);
            };
            const int scale = std::max(left.info.decimalDigits, right.info.decimalDigits);
            // The category follows the scale: without decimals the result counts as an integer in
            // later steps, otherwise as a double. The description is replaced afterwards because
            // Make fills in the category's standard one.
            Typed typed = bare(scale == 0 ? Category::Integer : Category::Double);
            typed.info = DescribeType(
                {"numeric", std::min<std::int64_t>(30, std::max(digits(left), digits(right)) + 1), scale});
            return typed;
        }
        return bare(integer ? Category::Integer : Category::Double);
    }

    std::vector<Typed> Arguments(const Expr& expr, const Scope& scope, const ColumnInfo* hint = nullptr) {
        std::vector<Typed> args;
        for (const auto& arg : expr.args)
            args.push_back(Translate(*arg, scope, hint));
        return args;
    }

    // A star is refused here too, so that COUNT, which handles it before calling this, is the only
    // function to accept one.
    void ExpectArgumentCount(const Expr& expr, std::size_t low, std::size_t high) const {
        if (expr.args.size() < low || expr.args.size() > high || expr.star) SyntaxErrorAt(expr);
    }

    // CONVERT(type, value) and the functions built on it.
    Typed ConvertTo(const ast::TypeSpec& spec, Typed value) {
        // Expects a value that was translated with the same target as hint, so text literals for
        // numbers and dates have been converted already. The result is described by the type as
        // written and not by its category, so a length or scale given in the query is reported to
        // the client.
        ColumnInfo info = DescribeType(spec);
        const Category target = CategoryOf(info);
        std::string sql;
        switch (target) {
        case Category::Date:
        case Category::Time:
        case Category::Timestamp:
            sql = ToDays(target, value.sql);
            break;
        case Category::Integer:
            sql = "CAST(" + value.sql + " AS INTEGER)";
            break;
        case Category::Double:
            sql = "CAST(" + value.sql + " AS REAL)";
            break;
        case Category::Text:
            // The category is passed along as a number because a date is just a day number in
            // SQLite; without it the function could not tell a date from a plain number. The
            // enumerators' values are thus part of the generated SQL.
            sql =
                "vemra_to_text(" + value.sql + ", " + std::to_string(static_cast<int>(value.category)) + ")";
            break;
        default:
            sql = value.sql;
            break;
        }
        Typed typed = Make(std::move(sql), target);
        typed.info = info;
        return typed;
    }

    // Dispatches on the function's name, compared exactly in upper case, and checks the arguments
    // for each. Functions beginning with vemra_ are not built into SQLite and must be registered
    // on the connection that runs the statement.
    Typed Function(const Expr& expr, const Scope& scope, const ColumnInfo* hint) {
        const std::string& name = expr.name;
        if (name == "COUNT") {
            if (expr.star) return Make("count(*)", Category::Integer);
            ExpectArgumentCount(expr, 1, 1);
            Typed value = Translate(*expr.args[0], scope, nullptr);
            // Only DISTINCT compares the values, so the collation is added just for that: 'Abc'
            // and 'ABC' are then counted once.
            const bool distinctText = expr.distinct && value.category == Category::Text;
            Typed typed = Make(std::string("count(") + (expr.distinct ? "DISTINCT " : "") + value.sql +
                                   (distinctText ? TextCollation : "") + ")",
                               Category::Integer);
            typed.info.nullable = false;
            return typed;
        }
        if (name == "SUM" || name == "AVG" || name == "MIN" || name == "MAX") {
            ExpectArgumentCount(expr, 1, 1);
            Typed value = Translate(*expr.args[0], scope, nullptr);
            if (name != "MIN" && name != "MAX" && value.category == Category::Text)
                throw Error("22018", native::Conversion, "Cannot convert text to a numeric in " + name);
            // MIN and MAX compare texts without regard to case, as sorting does. SUM and AVG over
            // text were refused above, so for them this adds nothing.
            std::string argument = value.sql + (value.category == Category::Text ? TextCollation : "");
            Typed typed;
            if (name == "AVG") {
                typed = Make("avg(" + std::string(expr.distinct ? "DISTINCT " : "") + argument + ")",
                             Category::Double);
            } else {
                typed = Make((name == "SUM"   ? "sum("
                              : name == "MIN" ? "min("
                                              : "max(") +
                                 std::string(expr.distinct ? "DISTINCT " : "") + argument + ")",
                             value.category == Category::Unknown ? Category::Double : value.category);
                // The result keeps the argument's description, so the MAX of a date column is a
                // date and the SUM of a NUMERIC stays NUMERIC. AVG is always a double.
                if (value.category != Category::Unknown && value.category != Category::Boolean)
                    typed.info = value.info;
            }
            // Over no rows these aggregates give NULL, even for a column that cannot be NULL.
            typed.info.nullable = true;
            typed.info.baseOwner.clear();
            typed.info.baseTable.clear();
            typed.info.baseColumn.clear();
            typed.info.updatable = false;
            return typed;
        }
        if (name == "COALESCE" || name == "ISNULL") {
            if (expr.args.size() < 2 || expr.star) SyntaxErrorAt(expr);
            // The first argument that has a type types the others and the result.
            const ColumnInfo* typeFrom = hint;
            std::vector<Typed> args;
            Typed first = Translate(*expr.args[0], scope, hint);
            ColumnInfo info = first.info;
            Category category = first.category;
            bool firstOpen = first.isNull || first.isParameter;
            args.push_back(std::move(first));
            for (std::size_t i = 1; i < expr.args.size(); ++i) {
                typeFrom = category == Category::Unknown ? hint : &info;
                Typed arg = Translate(*expr.args[i], scope, typeFrom);
                // For COALESCE(NULL, name, 'none') the NULL has no type, name supplies one, and
                // 'none' is then translated with it as hint. A marker in first place gives only a
                // provisional type, which the next argument that is not a bare NULL replaces.
                if ((category == Category::Unknown || firstOpen) && arg.category != Category::Unknown &&
                    !arg.isNull) {
                    info = arg.info;
                    category = arg.category;
                    firstOpen = false;
                }
                args.push_back(std::move(arg));
            }
            std::string sql = "coalesce(";
            bool nullable = true;
            for (std::size_t i = 0; i < args.size(); ++i) {
                sql += (i ? ", " : "") + args[i].sql;
                nullable = nullable && args[i].info.nullable;
            }
            Typed typed = Make(sql + ")", category);
            typed.info = info;
            typed.info.nullable = nullable || args.back().isNull;
            typed.info.baseOwner.clear();
            typed.info.baseTable.clear();
            typed.info.baseColumn.clear();
            typed.info.updatable = false;
            return typed;
        }
        if (name == "TRIM" || name == "LTRIM" || name == "RTRIM") {
            ExpectArgumentCount(expr, 1, 1);
            const ColumnInfo text = InfoOf(Category::Text);
            Typed value = Translate(*expr.args[0], scope, &text);
            const std::string function = name == "TRIM" ? "trim(" : name == "LTRIM" ? "ltrim(" : "rtrim(";
            // Values that are not text are converted first, so that numbers and dates can be
            // trimmed as well. The explicit ' ' is the set of characters that SQLite's trim
            // functions remove.
            Typed typed = Make(function + "vemra_to_text(" + value.sql + ", " +
                                   std::to_string(static_cast<int>(value.category)) + "), ' ')",
                               Category::Text);
            // Trimming cannot make a text longer, so its size remains a valid upper bound.
            if (value.category == Category::Text) typed.info.size = typed.info.octetLength = value.info.size;
            return typed;
        }
        if (name == "STR") {
            ExpectArgumentCount(expr, 1, 3);
            const ColumnInfo number = InfoOf(Category::Double);
            std::vector<Typed> args = Arguments(expr, scope, &number);
            // The width can be reported only if it is a literal, as in STR(x, 8, 2), which is
            // described as char(8). If it is left out or computed, 10 is reported.
            std::int64_t length = 10;
            if (expr.args.size() >= 2 && expr.args[1]->kind == ExprKind::Literal)
                length = expr.args[1]->literal.AsInteger();
            std::string sql = "vemra_str(" + args[0].sql + ", " + (args.size() > 1 ? args[1].sql : "10") +
                              ", " + (args.size() > 2 ? args[2].sql : "0") + ")";
            Typed typed = Make(sql, Category::Text);
            typed.info.type = SqlType::Char;
            typed.info.typeName = "char";
            typed.info.size = typed.info.octetLength = std::max<std::int64_t>(1, length);
            return typed;
        }
        if (name == "CONVERT") {
            ExpectArgumentCount(expr, 2, 2);
            // The first argument is a type name, read from its node and not translated. As the
            // hint for the second it gives a marker the target type.
            const ColumnInfo target = DescribeType(expr.args[0]->typeSpec);
            return ConvertTo(expr.args[0]->typeSpec, Translate(*expr.args[1], scope, &target));
        }
        if (name == "DATE" || name == "DATETIME") {
            ExpectArgumentCount(expr, 1, 1);
            const ast::TypeSpec spec =
                name == "DATE" ? ast::TypeSpec{"date", 10, 0} : ast::TypeSpec{"timestamp", 23, 3};
            // Both names are CONVERT with a fixed target type, so they share its checks and its
            // result.
            const ColumnInfo target = DescribeType(spec);
            return ConvertTo(spec, Translate(*expr.args[0], scope, &target));
        }
        if (name == "NOW" || name == "GETDATE") {
            if (!expr.args.empty()) SyntaxErrorAt(expr);
            Typed typed = Make("vemra_now()", Category::Timestamp);
            typed.info.nullable = false;
            return typed;
        }
        if (name == "MINUTES" || name == "HOURS" || name == "DAYS") {
            ExpectArgumentCount(expr, 1, 1);
            const ColumnInfo time = InfoOf(Category::Time);
            Typed value = Translate(*expr.args[0], scope, &time);
            // How many of the unit make up a day, since the value is held in days.
            const char* perDay = name == "MINUTES" ? "1440" : name == "HOURS" ? "24" : "1";
            return Make(std::string("vemra_units(") + value.sql + ", " + perDay + ")", Category::Integer);
        }
        if (name == "DATEDIFF" || name == "DATEADD") {
            ExpectArgumentCount(expr, 3, 3);
            // The first argument is the name of a date part, read from the node. A name outside
            // this list is a syntax error at that argument.
            const std::string& part = expr.args[0]->name;
            const char* perDay = part == "MINUTE" || part == "MI" || part == "N"   ? "1440"
                                 : part == "HOUR" || part == "HH"                  ? "24"
                                 : part == "DAY" || part == "DD" || part == "D"    ? "1"
                                 : part == "SECOND" || part == "SS" || part == "S" ? "86400"
                                                                                   : nullptr;
            if (!perDay) SyntaxErrorAt(*expr.args[0]);
            const ColumnInfo timestamp = InfoOf(Category::Timestamp);
            const ColumnInfo integer = InfoOf(Category::Integer);
            if (name == "DATEDIFF") {
                Typed from = Translate(*expr.args[1], scope, &timestamp);
                Typed to = Translate(*expr.args[2], scope, &timestamp);
                // The second argument is subtracted from the third, so the result is positive when
                // the third is the later one. Each end is turned into units before the
                // subtraction.
                return Make("(vemra_units(" + to.sql + ", " + perDay + ") - vemra_units(" + from.sql + ", " +
                                perDay + "))",
                            Category::Integer);
            }
            Typed count = Translate(*expr.args[1], scope, &integer);
            Typed date = Translate(*expr.args[2], scope, &timestamp);
            // The count is divided into days: 90 minutes are 90 / 1440 = 0.0625. Without the cast
            // SQLite would divide two integers and get 0.
            return Make("vemra_days(" + date.sql + " + CAST(" + count.sql + " AS REAL) / " + perDay + ")",
                        Category::Timestamp);
        }
        throw Error("42000", -265, "Procedure '" + name + "' not found");
    }

    // The day number of a value as a date, a time or a timestamp; a date or timestamp outside the calendar
    // fails as it is computed (22008).
    static std::string ToDays(Category category, const std::string& sql) {
        // Anything other than a date or a time is treated as a timestamp, so callers pass only the
        // three date and time categories.
        return (category == Category::Date   ? "vemra_to_date("
                : category == Category::Time ? "vemra_to_time("
                                             : "vemra_to_timestamp(") +
               sql + ")";
    }

    // A value assigned to a column: dates keep their date, times their time. A day outside the calendar
    // is refused as it is written, so that every stored row reads back: a marker's value as it is bound,
    // any other value as it is computed.
    std::string Assign(const Typed& value, const ColumnInfo& target) {
        const Category to = CategoryOf(target);
        // A NULL needs no conversion, whatever the column's type, and is written as it is.
        if (value.isNull) return value.sql;
        if (IsDateTimeCategory(to)) {
            if (!value.isParameter) return ToDays(to, value.sql);
            // Asks for the bound value to be checked in place of wrapping the marker, so the SQL
            // holds just the marker. The flag belongs to the marker's slot and travels out with
            // the translation.
            result_.parameterWritten[value.parameter] = true;
            return value.sql;
        }
        // Relies on the caller having translated the value with this same column as hint, so that
        // a marker or a text literal has its type by now.
        if (value.isParameter || value.isLiteral) return value.sql;
        // Computed numbers and dates are turned into text before they reach a text column;
        // otherwise a date would be stored as its bare day number.
        if (to == Category::Text && value.category != Category::Text && value.category != Category::Unknown)
            return "vemra_to_text(" + value.sql + ", " + std::to_string(static_cast<int>(value.category)) +
                   ")";
        return value.sql;
    }

    // The rows of an INSERT's query, each value assigned to its column as a VALUES row's is. Left as they
    // are when no column holds dates or times.
    std::string AssignedRows(const std::string& select, const std::vector<ColumnInfo>& columns,
                             const std::vector<const ColumnDef*>& targets) {
        // The query is wrapped and not edited, because it may be a UNION whose branches must be
        // compared before conversion. For targets (id, day), both matching their columns, the
        // result is WITH "vemra_values" ("vemra_1", "vemra_2") AS (...) SELECT "vemra_1",
        // vemra_to_date("vemra_2") FROM "vemra_values". Needs one described column for each
        // target, which Insert has checked.
        if (std::none_of(targets.begin(), targets.end(), [](const ColumnDef* target) {
                return IsDateTimeCategory(CategoryOf(target->info));
            }))
            return select;
        std::string names, values;
        for (std::size_t i = 0; i < targets.size(); ++i) {
            // The value stands for a named column of the wrapped query, so its literal and marker
            // flags stay off. A marker from the select list is therefore converted here like any
            // other value.
            Typed value;
            value.sql = "\"vemra_" + std::to_string(i + 1) + "\"";
            value.info = columns[i];
            value.category = CategoryOf(columns[i]);
            names += (i ? ", " : "") + value.sql;
            values += (i ? ", " : "") + Assign(value, targets[i]->info);
        }
        return "WITH \"vemra_values\" (" + names + ") AS (" + select + ") SELECT " + values +
               " FROM \"vemra_values\"";
    }
};

} // namespace

// Allows the table's owner and any administrator, and raises for everyone else. The owner is
// compared without regard to case.
void CheckAccess(const TableDef& table, const Principal& principal) {
    if (principal.dba || EqualsNoCase(table.owner, principal.name)) return;
    throw Error("42000", native::PermissionDenied,
                "Permission denied: you do not have permission to use table '" + table.name + "'");
}

// Without an owner, the catalog's own table is preferred and a system table is used only if there
// is none. With the owner SYS, the system table comes first even if another table has the same
// name. System tables are returned without a permission check, so every user can read them.
const TableDef& ResolveTable(const ast::TableName& name, const Catalog& catalog, const Principal& principal) {
    const TableDef* table = catalog.FindTable(name.name);
    if ((!table || EqualsNoCase(name.owner, "SYS")) &&
        (name.owner.empty() || EqualsNoCase(name.owner, "SYS")))
        if (const TableDef* system = Catalog::FindSystemTable(name.name)) return *system;
    // A table that exists under another owner is reported as not found, and this comes before the
    // permission check.
    if (!table || (!name.owner.empty() && !EqualsNoCase(name.owner, table->owner)))
        RaiseTableNotFound(name.name);
    CheckAccess(*table, principal);
    return *table;
}

// The source must be the text that the tree was parsed from, since the tree's offsets are applied
// to it. The catalog and the principal are held by reference for the duration of the call.
Translation TranslateQuery(const ast::Select& select, std::string_view source, const Catalog& catalog,
                           const Principal& principal, int parameterCount) {
    return Translator(source, catalog, principal, parameterCount).Query(select);
}

Translation TranslateStatement(const ast::Statement& statement, std::string_view source,
                               const Catalog& catalog, const Principal& principal, int parameterCount) {
    Translator translator(source, catalog, principal, parameterCount);
    // Tries the four kinds of statement that can be translated. Any other kind ends in the error
    // below, so callers have to handle those before calling.
    if (const auto* select = std::get_if<std::unique_ptr<ast::Select>>(&statement.body))
        return translator.Query(**select);
    if (const auto* insert = std::get_if<ast::Insert>(&statement.body)) return translator.Insert(*insert);
    if (const auto* update = std::get_if<ast::Update>(&statement.body)) return translator.Update(*update);
    if (const auto* del = std::get_if<ast::Delete>(&statement.body)) return translator.Delete(*del);
    throw Error("HY000", native::General, "Not a query or data change");
}

// The table is passed in already resolved, so its permission is not checked here. No marker slots
// are made, since an index key has no values to bind.
std::string TranslateIndexKey(const ast::Expr& key, const TableDef& table, const Catalog& catalog,
                              const Principal& principal) {
    return Translator({}, catalog, principal, 0).IndexKey(key, table);
}

void RaiseTableNotFound(std::string_view name) {
    throw Error("42S02", native::TableNotFound, "Table '" + std::string(name) + "' not found");
}

void RaiseColumnNotFound(std::string_view name) {
    throw Error("42S22", native::ColumnNotFound, "Column '" + std::string(name) + "' not found");
}

} // namespace vemra
