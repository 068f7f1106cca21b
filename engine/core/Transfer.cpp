// UNLOAD TABLE / LOAD TABLE in the engine's ASCII delimited format (docs/engine.md).
// UNLOAD writes beside the target and renames it into place; LOAD runs inside the statement's savepoint,
// so a bad line leaves the table as it was.
#include "engine/core/Transfer.h"

#include "engine/core/KeyChecks.h"
#include "engine/core/Lexer.h"
#include "engine/core/Sqlite.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace vemra::transfer {

namespace {

namespace fs = std::filesystem;

[[noreturn]] void FileError(const std::string& what, const std::string& file) {
    throw Error("HY000", native::General, what + " '" + file + "'");
}

void CheckOptions(const ast::TransferOptions& options) {
    const std::string& delimiter = options.delimiter;
    const bool bad =
        delimiter.empty() || delimiter.find_first_of("\r\n") != std::string::npos ||
        (options.quotes && delimiter.find('\'') != std::string::npos) ||
        (options.escapes && delimiter.find(options.escapeCharacter) != std::string::npos) ||
        (options.escapes && (options.escapeCharacter == '\'' || options.escapeCharacter == '\n'));
    if (bad)
        throw Error("42000", native::SyntaxError,
                    "Syntax error near 'DELIMITED BY': the delimiter cannot be used with these options");
}

// Whether an unquoted field would end at byte i of its text: the delimiter starts there, within the
// text or running on into the delimiter written after it ("a|" before the delimiter "||").
bool DelimiterAt(const std::string& text, std::size_t i, const std::string& delimiter) {
    const std::size_t inText = std::min(delimiter.size(), text.size() - i);
    return text.compare(i, inText, delimiter, 0, inText) == 0 &&
           delimiter.compare(0, delimiter.size() - inText, delimiter, inText) == 0;
}

// The text of a text value under the options; empty optional when it cannot be written so that it
// reads back (line breaks or the delimiter with neither quotes nor escapes).
std::optional<std::string> EncodeText(const std::string& text, const ast::TransferOptions& options) {
    std::string out;
    const char e = options.escapeCharacter;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (options.escapes) {
            if (c == static_cast<unsigned char>(e)) {
                out += e;
                out += e;
                continue;
            }
            if (c == '\n') {
                out += e;
                out += 'n';
                continue;
            }
            if (c < 0x20 || c == 0x7f || (!options.quotes && DelimiterAt(text, i, options.delimiter))) {
                char buffer[8];
                std::snprintf(buffer, sizeof buffer, "%cx%02X", e, c);
                out += buffer;
                continue;
            }
        } else if (!options.quotes && (c == '\n' || c == '\r' || DelimiterAt(text, i, options.delimiter))) {
            return std::nullopt;
        }
        if (c == '\'' && options.quotes) out += '\'';
        out += static_cast<char>(c);
    }
    if (options.quotes) return "'" + out + "'";
    return out;
}

std::string HexText(const void* data, int size) {
    std::string out = "0x";
    char buffer[4];
    for (int i = 0; i < size; ++i) {
        std::snprintf(buffer, sizeof buffer, "%02x", static_cast<const unsigned char*>(data)[i]);
        out += buffer;
    }
    return out;
}

struct Field {
    std::string text;
    bool quoted = false;
};

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads one record from `pos`; false at the end of the data. Raises a message (without the line) when
// the record is malformed.
class Reader {
public:
    Reader(const std::string& data, const ast::TransferOptions& options) : data_(data), options_(options) {
        // Where a run of plain text may end; the character there is then looked at on its own.
        for (const char c : {'\n', '\r', options.delimiter[0]})
            plainEnds_[static_cast<unsigned char>(c)] = true;
        quotedEnds_['\''] = quotedEnds_['\n'] = true;
        if (options.escapes)
            plainEnds_[static_cast<unsigned char>(options.escapeCharacter)] =
                quotedEnds_[static_cast<unsigned char>(options.escapeCharacter)] = true;
    }

    // `fields` keeps its texts' room from record to record.
    bool Next(std::vector<Field>& fields) {
        if (pos_ >= data_.size()) return false;
        ++line_;
        recordLine_ = line_;
        for (std::size_t count = 1;; ++count) {
            if (fields.size() < count) fields.emplace_back();
            Field& field = fields[count - 1];
            field.text.clear();
            field.quoted = false;
            ReadField(field);
            const auto end = [&] {
                fields.resize(count);
                return true;
            };
            if (pos_ >= data_.size()) return end();
            if (data_[pos_] == '\n') {
                ++pos_;
                return end();
            }
            if (data_[pos_] == '\r' && pos_ + 1 < data_.size() && data_[pos_ + 1] == '\n') {
                pos_ += 2;
                return end();
            }
            if (data_.compare(pos_, options_.delimiter.size(), options_.delimiter) == 0) {
                pos_ += options_.delimiter.size();
                continue;
            }
            throw std::runtime_error("unexpected text after a field");
        }
    }
    int RecordLine() const { return recordLine_; }

private:
    const std::string& data_;
    const ast::TransferOptions& options_;
    std::size_t pos_ = 0;
    int line_ = 0, recordLine_ = 0;
    std::array<bool, 256> plainEnds_{}, quotedEnds_{};

    // Appends the text from `pos_` up to the next character in `ends` (or the end of the data).
    void ReadRun(std::string& out, const std::array<bool, 256>& ends) {
        std::size_t end = pos_;
        while (end < data_.size() && !ends[static_cast<unsigned char>(data_[end])])
            ++end;
        out.append(data_, pos_, end - pos_);
        pos_ = end;
    }

    bool AtFieldEnd() const {
        return pos_ >= data_.size() || data_[pos_] == '\n' ||
               (data_[pos_] == '\r' && pos_ + 1 < data_.size() && data_[pos_ + 1] == '\n') ||
               data_.compare(pos_, options_.delimiter.size(), options_.delimiter) == 0;
    }

    void ReadEscape(std::string& out) {
        ++pos_; // the escape character
        if (pos_ >= data_.size()) throw std::runtime_error("escape character at the end of the file");
        const char c = data_[pos_++];
        if (c == 'n') {
            out += '\n';
        } else if (c == 'x' || c == 'X') {
            if (pos_ + 1 >= data_.size() || HexDigit(data_[pos_]) < 0 || HexDigit(data_[pos_ + 1]) < 0)
                throw std::runtime_error("bad escape sequence");
            out += static_cast<char>(HexDigit(data_[pos_]) * 16 + HexDigit(data_[pos_ + 1]));
            pos_ += 2;
        } else {
            out += c;
        }
    }

    void ReadField(Field& field) {
        if (options_.quotes && pos_ < data_.size() && data_[pos_] == '\'') {
            field.quoted = true;
            ++pos_;
            for (;;) {
                ReadRun(field.text, quotedEnds_);
                if (pos_ >= data_.size()) throw std::runtime_error("missing closing quote");
                const char c = data_[pos_];
                if (c == '\'') {
                    if (pos_ + 1 < data_.size() && data_[pos_ + 1] == '\'') {
                        field.text += '\'';
                        pos_ += 2;
                        continue;
                    }
                    ++pos_;
                    break;
                }
                if (options_.escapes && c == options_.escapeCharacter) {
                    ReadEscape(field.text);
                    continue;
                }
                if (c == '\n') ++line_;
                field.text += c;
                ++pos_;
            }
            if (!AtFieldEnd()) throw std::runtime_error("unexpected text after a closing quote");
            return;
        }
        while (!AtFieldEnd()) {
            if (options_.escapes && data_[pos_] == options_.escapeCharacter) {
                ReadEscape(field.text);
                continue;
            }
            field.text += data_[pos_++];
            ReadRun(field.text, plainEnds_);
        }
    }
};

} // namespace

// Read in pieces between which a cancel or the timeout is seen. Anything but a regular file (a device
// that never ends, a FIFO that may never be written) is refused before it is read, and so is a line
// longer than any the engine writes, before the rest of the file is read.
std::string ReadLoadFile(const std::string& file, const std::function<void()>& checkInterrupt) {
    // Not blocking: opening a FIFO would wait for a writer.
    struct Descriptor {
        int fd;
        ~Descriptor() {
            if (fd >= 0) close(fd);
        }
    } const opened{open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
    const int descriptor = opened.fd;
    if (descriptor < 0) FileError("Cannot open file", file);
    struct stat status {};
    if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode))
        throw Error("HY000", native::General, "Cannot load '" + file + "': not a regular file");
    std::string data;
    std::size_t lineStart = 0, line = 1;
    char piece[1 << 16];
    for (;;) {
        checkInterrupt();
        const ssize_t read = ::read(descriptor, piece, sizeof piece);
        if (read < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            FileError("Cannot read file", file);
        }
        if (read == 0) return data;
        const std::size_t from = data.size();
        data.append(piece, static_cast<std::size_t>(read));
        for (std::size_t at = data.find('\n', from); at != std::string::npos; at = data.find('\n', at + 1)) {
            lineStart = at + 1;
            ++line;
        }
        if (data.size() - lineStart > MaxLineBytes)
            throw Error("HY000", native::General,
                        "Error in line " + std::to_string(line) + " of file '" + file + "': longer than " +
                            std::to_string(MaxLineBytes) + " bytes");
    }
}

std::int64_t Unload(sqlite3* db, const Catalog& catalog, const TableDef& table, const std::string& file,
                    const ast::TransferOptions& options) {
    CheckOptions(options);
    std::string sql = "SELECT ";
    for (std::size_t i = 0; i < table.columns.size(); ++i)
        sql += (i ? ", " : "") + sqlite::Quote(table.columns[i].name);
    sql += " FROM " + sqlite::Quote(table.name);
    if (options.order) {
        if (const IndexDef* key = catalog.PrimaryKeyOf(table.name)) {
            sql += " ORDER BY ";
            for (std::size_t i = 0; i < key->columns.size(); ++i)
                sql += (i ? ", " : "") + sqlite::Quote(key->columns[i]);
        }
    }
    const std::string temporary = file + ".unloading";
    std::int64_t rows = 0;
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) FileError("Cannot write file", file);
        sqlite::Stmt query(db, sql);
        std::string line;
        while (query.Step()) {
            line.clear();
            for (std::size_t i = 0; i < table.columns.size(); ++i) {
                if (i) line += options.delimiter;
                const int column = static_cast<int>(i);
                if (query.IsNull(column)) continue;
                const ColumnDef& def = table.columns[i];
                sqlite3_stmt* stmt = query.Handle();
                switch (CategoryOf(def.info)) {
                case Category::Date:
                    line += FormatDate(query.Real(column));
                    break;
                case Category::Time:
                    line += FormatTime(query.Real(column));
                    break;
                case Category::Timestamp:
                    line += FormatTimestamp(query.Real(column));
                    break;
                case Category::Blob:
                    line += HexText(sqlite3_column_blob(stmt, column), sqlite3_column_bytes(stmt, column));
                    break;
                case Category::Integer:
                case Category::Double:
                    if (sqlite3_column_type(stmt, column) == SQLITE_INTEGER) {
                        line += std::to_string(query.Integer(column));
                        break;
                    }
                    if (sqlite3_column_type(stmt, column) == SQLITE_FLOAT) {
                        line += FormatNumber(query.Real(column), 17);
                        break;
                    }
                    [[fallthrough]];
                default: {
                    const auto encoded = EncodeText(query.Text(column), options);
                    if (!encoded) {
                        out.close();
                        std::error_code ignored;
                        fs::remove(temporary, ignored);
                        throw Error(
                            "HY000", native::General,
                            "Cannot unload column '" + def.name + "' of table '" + table.name +
                                "' without quotes or escapes: a value holds the delimiter or a line break");
                    }
                    line += *encoded;
                }
                }
            }
            line += '\n';
            out << line;
            ++rows;
        }
        out.flush();
        if (!out) {
            out.close();
            std::error_code ignored;
            fs::remove(temporary, ignored);
            FileError("Cannot write file", file);
        }
    }
    std::error_code error;
    fs::rename(temporary, file, error);
    if (error) {
        fs::remove(temporary, error);
        FileError("Cannot write file", file);
    }
    return rows;
}

namespace {

// Rows a LOAD inserts with one statement. A statement of several rows that may abort (a key) copies each
// page it changes to its statement journal first; with one row a statement that is every page the row
// touches, with many it is the pages once for all of them.
constexpr int batchRows = 64;

// The markers are numbered as they come. A one-row insert names each by its number, as its key checks
// use a value more than once; one of several rows uses each once, and a plain `?` gets the same number
// (SQLite looks each numbered marker up among those before it, which for a statement of many rows of a
// wide table takes longer than the rows themselves).
std::string InsertSql(const Catalog& catalog, const TableDef& table, int rows) {
    std::vector<const ColumnDef*> targets;
    for (const ColumnDef& column : table.columns)
        targets.push_back(&column);
    std::vector<std::vector<std::string>> values(static_cast<std::size_t>(rows));
    int marker = 0;
    for (auto& row : values)
        for (std::size_t i = 0; i < targets.size(); ++i)
            row.push_back(rows == 1 ? "?" + std::to_string(++marker) : "?");
    return keys::InsertRows(catalog, table, targets, values);
}

// One record of the file, with the line it begins on.
struct Record {
    std::vector<Field> fields;
    int line = 0;
};

// Reads the file's records and binds them as rows of an INSERT.
class RowReader {
public:
    RowReader(const TableDef& table, const std::string& file, const std::string& data,
              const ast::TransferOptions& options)
        : table_(table), file_(file), reader_(data, options) {}

    // Reads the next record into `record`, which keeps its texts' room; false at the end of the data. A
    // malformed record raises an error naming its line.
    bool Read(Record& record) {
        try {
            if (!reader_.Next(record.fields)) return false;
        } catch (const std::runtime_error& e) {
            throw LineError(reader_.RecordLine(), e.what());
        }
        record.line = reader_.RecordLine();
        if (record.fields.size() != table_.columns.size())
            throw LineError(record.line, std::to_string(record.fields.size()) + " fields for " +
                                             std::to_string(table_.columns.size()) + " columns");
        return true;
    }

    // Binds a record as the statement's row `row` (from 0). A field that does not convert raises an
    // error naming its line.
    void Bind(sqlite3* db, sqlite::Stmt& insert, int row, const Record& record) const {
        const int first = row * static_cast<int>(record.fields.size()) + 1;
        for (std::size_t i = 0; i < record.fields.size(); ++i)
            Bind(db, insert, first + static_cast<int>(i), record, i);
    }

private:
    const TableDef& table_;
    const std::string& file_;
    Reader reader_;

    Error LineError(int line, const std::string& what) const {
        return Error("HY000", native::General,
                     "Error in line " + std::to_string(line) + " of file '" + file_ + "': " + what);
    }

    void Bind(sqlite3* db, sqlite::Stmt& insert, int position, const Record& record, std::size_t i) const {
        const Field& field = record.fields[i];
        const ColumnDef& column = table_.columns[i];
        if (field.text.empty() && !field.quoted) {
            insert.BindNull(position);
            return;
        }
        auto bad = [&]() -> Error {
            return LineError(record.line,
                             "cannot convert '" + field.text + "' for column '" + column.name + "'");
        };
        const Category category = CategoryOf(column.info);
        switch (category) {
        case Category::Integer:
        case Category::Double: {
            // Whole numbers exactly, beyond the 53 bits a double holds.
            std::int64_t whole = 0;
            const char* end = field.text.data() + field.text.size();
            if (const auto [at, error] = std::from_chars(field.text.data(), end, whole);
                error == std::errc() && at == end) {
                if (category == Category::Integer)
                    insert.Bind(position, whole);
                else
                    insert.Bind(position, static_cast<double>(whole));
                break;
            }
            try {
                std::size_t used = 0;
                const double number = std::stod(field.text, &used);
                if (used != field.text.size()) throw bad();
                if (category == Category::Integer && number == std::floor(number) && std::fabs(number) < 9e18)
                    insert.Bind(position, static_cast<std::int64_t>(number));
                else
                    insert.Bind(position, number);
            } catch (const std::logic_error&) {
                throw bad();
            }
            break;
        }
        case Category::Date:
        case Category::Time:
        case Category::Timestamp: {
            const auto days = ParseDateTimeText(field.text, column.info.type);
            if (!days) throw bad();
            if (category != Category::Time && !InCalendar(*days))
                throw Error("22008", native::Conversion,
                            std::string(DateOutOfRangeMessage) + ": '" + field.text + "' for column '" +
                                column.name + "' (line " + std::to_string(record.line) + " of file '" +
                                file_ + "')");
            if (category == Category::Date)
                insert.Bind(position, static_cast<std::int64_t>(*days));
            else
                insert.Bind(position, *days);
            break;
        }
        case Category::Blob: {
            if (field.text.size() % 2 != 0 || field.text.rfind("0x", 0) != 0) throw bad();
            std::string bytes;
            for (std::size_t b = 2; b < field.text.size(); b += 2) {
                const int high = HexDigit(field.text[b]), low = HexDigit(field.text[b + 1]);
                if (high < 0 || low < 0) throw bad();
                bytes += static_cast<char>(high * 16 + low);
            }
            sqlite::Check(db, sqlite3_bind_blob(insert.Handle(), position, bytes.data(),
                                                static_cast<int>(bytes.size()), SQLITE_TRANSIENT));
            break;
        }
        default:
            insert.Bind(position, field.text);
            break;
        }
    }
};

// SQLite's text, which the connection maps to the native error, with the lines it came from.
sqlite::SqliteFailure WithLines(const sqlite::SqliteFailure& failure, const std::string& lines,
                                const std::string& file) {
    return sqlite::SqliteFailure(failure.code, failure.extendedCode,
                                 std::string(failure.what()) + "\n" + lines + " of file '" + file + "'");
}

} // namespace

// Rows go in by whole statements of batchRows rows, each record read once. When one is refused, SQLite
// has undone it, and its rows go again one by one, so that the error names the line that caused it, as
// does a line that does not read (the rows before it go first, so that their own error would come
// first). The statement of batchRows rows is prepared once there are as many rows to give it.
std::int64_t Load(sqlite3* db, const Catalog& catalog, const TableDef& table, const std::string& file,
                  const std::string& data, const ast::TransferOptions& options,
                  const std::function<void()>& checkInterrupt) {
    CheckOptions(options);
    const int columns = static_cast<int>(table.columns.size());
    const int batch =
        std::max(1, std::min(batchRows, sqlite3_limit(db, SQLITE_LIMIT_VARIABLE_NUMBER, -1) / columns));
    sqlite::Stmt single(db, InsertSql(catalog, table, 1));
    // A table too wide for two rows a statement has its batches in the one-row statement.
    std::optional<sqlite::Stmt> manyRows;
    sqlite::Stmt* many = batch == 1 ? &single : nullptr;
    RowReader reader(table, file, data, options);
    std::vector<Record> records(static_cast<std::size_t>(batch));

    // The first `count` records read, each its own statement.
    auto oneByOne = [&](int count) {
        for (int i = 0; i < count; ++i) {
            const Record& record = records[static_cast<std::size_t>(i)];
            single.Reset();
            reader.Bind(db, single, 0, record);
            try {
                single.Step();
            } catch (const sqlite::SqliteFailure& failure) {
                throw WithLines(failure, "line " + std::to_string(record.line), file);
            }
        }
    };

    std::int64_t rows = 0;
    for (;;) {
        checkInterrupt();
        int read = 0;
        try {
            while (read < batch && reader.Read(records[static_cast<std::size_t>(read)]))
                ++read;
        } catch (const Error&) {
            oneByOne(read);
            throw;
        }
        if (read < batch) {
            oneByOne(read);
            return rows + read;
        }
        if (!many) many = &manyRows.emplace(db, InsertSql(catalog, table, batch));
        many->Reset();
        try {
            for (int i = 0; i < read; ++i)
                reader.Bind(db, *many, i, records[static_cast<std::size_t>(i)]);
        } catch (const Error&) {
            oneByOne(read); // raises the same error, after the rows before its line
            throw;
        }
        try {
            many->Step();
        } catch (const sqlite::SqliteFailure& failure) {
            // Only a refused row leaves the transaction open to try the rows again.
            if (failure.code == SQLITE_CONSTRAINT && !sqlite3_get_autocommit(db)) {
                many->Reset();
                oneByOne(read);
            }
            throw WithLines(failure,
                            "lines " + std::to_string(records.front().line) + " to " +
                                std::to_string(records.back().line),
                            file);
        }
        rows += read;
    }
}

} // namespace vemra::transfer
