// The engine's SQL front end on any statement text: it is prepared (tokenized, parsed, resolved and
// translated) and never run. A refusal is an engine error with a native code, a state and a message;
// what is accepted reaches SQLite as one statement of the kinds the translator writes, with nothing
// of SQLite's own (PRAGMA, ATTACH, load_extension, its tables) outside quotes.

#include "engine/core/Engine.h"
#include "fuzz/FuzzTargets.h"
#include "tests/engine/core/ApplicationSql.h"
#include "tests/engine/core/EngineFixture.h"

#include <algorithm>
#include <cctype>
#include <memory>

namespace tavrolink::fuzz {
namespace {

// One database file for the life of the process, empty or with the application's schema.
class Database {
public:
    explicit Database(bool schema) {
        const auto file = folder_.Path() / "fuzz.db";
        vemra::test::CreateDatabase(file);
        connection_ = vemra::test::Connect(file);
        if (schema) connection_->ExecuteDirect(vemra::application::CreationBatch());
    }
    vemra::Connection& Connection() { return *connection_; }

private:
    vemra::test::TempFolder folder_;
    std::unique_ptr<vemra::Connection> connection_;
};

std::string Upper(std::string_view word) {
    std::string upper(word);
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return upper;
}

bool IsWordStart(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}
bool IsWordPart(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$';
}

// The words SQLite reads outside its quotes, and the quoted names, of a translated text; breaks the
// property when the text is more than one statement or names what the dialect cannot reach.
void CheckTranslation(const std::string& sql) {
    if (sql.empty()) return; // an engine statement: nothing of it goes to SQLite as text
    std::size_t at = 0;
    bool first = true;
    auto checkName = [&](std::string_view name) {
        const std::string upper = Upper(name);
        if (upper.rfind("SQLITE_", 0) == 0) Broken("a SQLite name reaches SQLite: " + sql);
    };
    while (at < sql.size()) {
        const char c = sql[at];
        if (c == '\'') {
            const std::size_t end = sql.find('\'', at + 1);
            if (end == std::string::npos) Broken("an unterminated literal reaches SQLite: " + sql);
            at = end + 1; // '' inside a literal reads as two literals here, which changes nothing
        } else if (c == '"' || c == '[' || c == '`') {
            const char close = c == '[' ? ']' : c;
            const std::size_t end = sql.find(close, at + 1);
            if (end == std::string::npos) Broken("an unterminated name reaches SQLite: " + sql);
            checkName(std::string_view(sql).substr(at + 1, end - at - 1));
            at = end + 1;
        } else if (c == ';') {
            if (sql.find_first_not_of(" \t\r\n", at + 1) != std::string::npos)
                Broken("more than one statement reaches SQLite: " + sql);
            ++at;
        } else if ((c == '-' && at + 1 < sql.size() && sql[at + 1] == '-') ||
                   (c == '/' && at + 1 < sql.size() && sql[at + 1] == '*')) {
            Broken("a comment reaches SQLite: " + sql);
        } else if (IsWordStart(c)) {
            std::size_t end = at;
            while (end < sql.size() && IsWordPart(sql[end]))
                ++end;
            const std::string word = Upper(std::string_view(sql).substr(at, end - at));
            if (first && word != "SELECT" && word != "INSERT" && word != "UPDATE" && word != "DELETE" &&
                word != "WITH" && word != "VALUES")
                Broken("a statement of another kind reaches SQLite: " + sql);
            if (word == "PRAGMA" || word == "ATTACH" || word == "DETACH" || word == "VACUUM" ||
                word == "LOAD_EXTENSION" || word == "REINDEX" || word == "ANALYZE")
                Broken("SQLite's own statement or function reaches SQLite: " + sql);
            checkName(word);
            first = false;
            at = end;
        } else {
            if (first && c != '(' && !std::isspace(static_cast<unsigned char>(c)))
                Broken("a statement of another kind reaches SQLite: " + sql);
            ++at;
        }
    }
}

void Prepare(Database& database, std::string_view input) {
    std::unique_ptr<vemra::Statement> statement;
    try {
        statement = database.Connection().Prepare(input);
    } catch (const vemra::Error& error) {
        if (error.NativeCode() >= 0 || error.SqlState().size() != 5 || error.Message().empty())
            Broken("a refusal without a native code, state or message: " + error.SqlState() + " " +
                   std::to_string(error.NativeCode()) + " " + error.Message());
        return;
    }
    CheckTranslation(statement->TranslatedText());
}

} // namespace

void SqlFrontEnd(std::string_view input) {
    static Database database(false);
    Prepare(database, input);
}

void SqlFrontEndWithSchema(std::string_view input) {
    static Database database(true);
    Prepare(database, input);
}

} // namespace tavrolink::fuzz
