// The registry store: one tree of keys per root, held in memory for the whole process and written
// to the user's store file whenever a registry object that changed it closes its key. The file is
// replaced by rename, so a crash leaves the old or the new store, never half of one.
#include "platform/registry/Registry.h"

#include "platform/registry/StoreFile.h"
#include "platform/rtl/Strings.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <pwd.h>
#include <stdexcept>
#include <unistd.h>

namespace tl_registry {

// Keeps named, typed values in trees of keys and gives access to them through registry objects
// and, on top of those, through an INI-like interface of sections and idents. Registry objects
// share one Store, which parses the text file into Key nodes when the first object attaches and
// turns the nodes back into text when a key closes. Reads and writes go through the object's
// current key, so OpenKey comes before them. Values are held as raw bytes with a form tag, and the
// typed methods convert at the edge. TRegIniFile makes a section the current key for the length of
// one operation and then puts its own key back.
enum class StoredForm : int { String, ExpandString, Integer, Binary, Float, DateTime };

// One node of the tree. Nodes are held by shared_ptr, so a registry object can keep one that has
// already left the tree; Deleted tells such an object that its node no longer counts.
struct Key {
    struct Value {
        std::string Name;
        StoredForm Form;
        // The layout depends on Form: the text itself for both string forms, four bytes with the
        // lowest first for Integer, the eight bytes of a double for Float and DateTime, and the
        // data unchanged for Binary.
        std::string Bytes;
    };

    std::string Name;
    // Not owning: the parent owns its subkeys through SubKeys, and an owning pointer back would
    // keep both alive for good. It is null for a root and for a deleted key.
    Key* Parent = nullptr;
    bool Deleted = false;
    // Kept in the order of first writing, which is also the order in the file and in the lists of
    // value names. Names are unique because the code that adds a value looks for it with FindValue
    // first.
    std::vector<Value> Values;
    std::map<std::string, std::shared_ptr<Key>, NameLess> SubKeys;

    // The pointer leads into the Values vector, so adding or erasing a value can make it invalid.
    Value* FindValue(std::string_view name) {
        for (auto& value : Values)
            if (SameText(value.Name, name)) return &value;
        return nullptr;
    }
    const Value* FindValue(std::string_view name) const { return const_cast<Key*>(this)->FindValue(name); }

    std::shared_ptr<Key> FindSubKey(const std::string& name) const {
        auto found = SubKeys.find(name);
        return found == SubKeys.end() ? nullptr : found->second;
    }

    // Call this only after FindSubKey found nothing: emplace leaves an existing entry alone, and
    // the key returned would then not be part of the tree.
    std::shared_ptr<Key> AddSubKey(const std::string& name) {
        auto key = std::make_shared<Key>();
        key->Name = name;
        key->Parent = this;
        SubKeys.emplace(name, key);
        return key;
    }

    // A deleted key stays valid for registry objects that still hold it, but reads nothing.
    void MarkDeleted() {
        Deleted = true;
        Parent = nullptr;
        // The subkeys are marked before the map lets go of them, since another registry object may
        // hold a key further down and must also see it as deleted.
        for (auto& [name, subKey] : SubKeys)
            subKey->MarkDeleted();
        SubKeys.clear();
        Values.clear();
    }
};

} // namespace tl_registry

namespace {

using tl_registry::Key;
using tl_registry::NameLess;
using tl_registry::StoredForm;

[[noreturn]] void RaiseGetDataFailed(const std::string& name) {
    throw ERegistryException("Failed to get data for '" + name + "'");
}
[[noreturn]] void RaiseInvalidType(const std::string& name) {
    throw ERegistryException("Invalid data type for '" + name + "'");
}
[[noreturn]] void RaiseSetDataFailed(const std::string& name) {
    throw ERegistryException("Failed to set data for '" + name + "'");
}

// Float, DateTime and Binary all report rdBinary. The finer form is kept for the store file, which
// writes the three differently.
TRegDataType DataTypeOf(StoredForm form) {
    switch (form) {
    case StoredForm::String:
        return rdString;
    case StoredForm::ExpandString:
        return rdExpandString;
    case StoredForm::Integer:
        return rdInteger;
    default:
        return rdBinary;
    }
}

// Strings count one byte more for a terminating zero that is not stored: "abc" gives 4, while an
// integer gives 4 and a double 8 from their bytes alone.
int DataSizeOf(const Key::Value& value) {
    bool isString = value.Form == StoredForm::String || value.Form == StoredForm::ExpandString;
    return static_cast<int>(value.Bytes.size()) + (isString ? 1 : 0);
}

struct RootName {
    HKEY Root;
    const char* Name;
};
// The table serves both directions: the parser looks up a header's first part in it, and
// Store::Text writes the roots in this order. A root without an entry here would not be saved.
const RootName rootNames[] = {{HKEY_CLASSES_ROOT, "HKEY_CLASSES_ROOT"},
                              {HKEY_CURRENT_USER, "HKEY_CURRENT_USER"},
                              {HKEY_LOCAL_MACHINE, "HKEY_LOCAL_MACHINE"},
                              {HKEY_USERS, "HKEY_USERS"},
                              {HKEY_PERFORMANCE_DATA, "HKEY_PERFORMANCE_DATA"},
                              {HKEY_CURRENT_CONFIG, "HKEY_CURRENT_CONFIG"},
                              {HKEY_DYN_DATA, "HKEY_DYN_DATA"}};

// Key names are single lines without the path separator, as the store file needs them.
bool IsValidKeyName(std::string_view name) {
    if (name.empty() || name.size() > 255) return false;
    // The unsigned type matters: bytes of 0x80 and above, as in UTF-8 names, would be negative in
    // a signed char and fail the test against 0x20.
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7f || c == '\\') return false;
    return true;
}

// Empty parts are dropped, so leading, trailing and doubled separators do no harm:
// "\Software\\App\" gives "Software" and "App". An empty path gives no parts, which Resolve takes
// as the starting key itself.
std::vector<std::string> SplitKeyPath(std::string_view path) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('\\', start);
        if (end == std::string_view::npos) end = path.size();
        if (end > start) parts.emplace_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

std::string JoinKeyPath(const std::string& base, const std::vector<std::string>& parts) {
    std::string path = base;
    for (const auto& part : parts) {
        // No separator goes before the first part when the base is empty, so paths below a root
        // start without a backslash.
        if (!path.empty()) path += '\\';
        path += part;
    }
    return path;
}

// ---- The store file's text form (docs/registry.md) ----

void AppendQuoted(std::string& out, std::string_view text) {
    static const char hexDigits[] = "0123456789ABCDEF";
    out += '"';
    for (unsigned char c : text) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '"':
            out += "\\\"";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (c < 0x20 || c == 0x7f) {
                out += "\\x";
                out += hexDigits[c >> 4];
                out += hexDigits[c & 15];
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    out += '"';
}

// to_chars without a precision gives the shortest text that reads back as exactly the same double,
// and it ignores the locale, so the decimal sign is a point for every user.
std::string DoubleText(double value) {
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// The caller must make sure that there are at least eight bytes. ReadFloat checks the size, and
// the Float and DateTime forms are filled by DoubleToBytes.
double BytesToDouble(const std::string& bytes) {
    double value = 0;
    std::memcpy(&value, bytes.data(), sizeof value);
    return value;
}

std::string DoubleToBytes(double value) {
    std::string bytes(sizeof value, '\0');
    std::memcpy(bytes.data(), &value, sizeof value);
    return bytes;
}

// The shifts fix the byte order whatever the machine uses: 258 is 0x102 and becomes 02 01 00 00.
// Going through an unsigned type keeps the shifts well defined for negative values.
std::string IntegerToBytes(int value) {
    std::uint32_t bits = static_cast<std::uint32_t>(value);
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<char>((bits >> (8 * i)) & 0xff);
    return bytes;
}

// Needs four bytes, which values of the Integer form have because IntegerToBytes makes them. Each
// byte goes through unsigned char first, or one above 0x7f would extend its sign over the higher
// bits.
int BytesToInteger(const std::string& bytes) {
    std::uint32_t bits = 0;
    for (int i = 0; i < 4; ++i)
        bits |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) << (8 * i);
    return static_cast<int>(bits);
}

void AppendValue(std::string& out, const Key::Value& value) {
    // A value with an empty name, the key's default value, is written as a bare @ so that it
    // stands apart from the quoted names.
    if (value.Name.empty())
        out += '@';
    else
        AppendQuoted(out, value.Name);
    out += '=';
    switch (value.Form) {
    case StoredForm::String:
        AppendQuoted(out, value.Bytes);
        break;
    case StoredForm::ExpandString:
        out += "expand:";
        AppendQuoted(out, value.Bytes);
        break;
    case StoredForm::Integer:
        out += "integer:" + std::to_string(BytesToInteger(value.Bytes));
        break;
    case StoredForm::Float:
        out += "float:" + DoubleText(BytesToDouble(value.Bytes));
        break;
    case StoredForm::DateTime:
        out += "datetime:" + DoubleText(BytesToDouble(value.Bytes));
        break;
    // Bytes are written as pairs of digits with commas between them: 01 and FF give "hex:01,ff".
    // Empty data leaves just "hex:", which reads back as an empty value.
    case StoredForm::Binary: {
        out += "hex:";
        char byteText[4];
        for (std::size_t i = 0; i < value.Bytes.size(); ++i) {
            std::snprintf(byteText, sizeof byteText, "%02x", static_cast<unsigned char>(value.Bytes[i]));
            if (i > 0) out += ',';
            out += byteText;
        }
        break;
    }
    }
    out += '\n';
}

void AppendKey(std::string& out, const std::string& path, const Key& key) {
    // A key with subkeys and no values is implied by its subkeys' headers.
    if (!key.Values.empty() || key.SubKeys.empty()) {
        out += "\n[" + path + "]\n";
        for (const auto& value : key.Values)
            AppendValue(out, value);
    }
    for (const auto& [name, subKey] : key.SubKeys)
        AppendKey(out, path + '\\' + subKey->Name, *subKey);
}

// Reads the store file's lines into roots; unreadable lines are reported in errors and skipped.
class StoreParser {
public:
    StoreParser(std::map<HKEY, std::shared_ptr<Key>>& roots) : roots_(roots) {}

    // A line that fails is noted with its number, counted from 1, and parsing goes on, so one
    // damaged line costs only itself or, if it is a header, the values below it.
    void Parse(std::string_view text) {
        int lineNumber = 0;
        while (!text.empty()) {
            std::size_t end = text.find('\n');
            std::string_view line = text.substr(0, end);
            // At the last line there may be no line feed; end is then npos, and the rest is
            // emptied here because end + 1 would wrap to 0 and read the same text again.
            text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
            ++lineNumber;
            // Lets a file with CR LF line ends load like one with plain line feeds.
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            try {
                ParseLine(line);
            } catch (const std::runtime_error& error) {
                errors_.push_back("line " + std::to_string(lineNumber) + ": " + error.what());
            }
        }
    }

    const std::vector<std::string>& Errors() const { return errors_; }

private:
    static std::string_view TrimBlanks(std::string_view text) {
        while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
            text.remove_prefix(1);
        while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
            text.remove_suffix(1);
        return text;
    }

    void ParseLine(std::string_view line) {
        line = TrimBlanks(line);
        if (line.empty() || line.front() == ';') return;
        if (line.front() == '[') {
            // Cleared before the header is checked, so values under a bad header are reported as
            // outside a key instead of landing in the key before it.
            key_ = nullptr;
            if (line.back() != ']') throw std::runtime_error("key header without ']'");
            // Only the first and last characters are taken off, so a key name may itself contain
            // brackets.
            OpenHeader(line.substr(1, line.size() - 2));
            return;
        }
        if (!key_) throw std::runtime_error("value outside a key");
        Key::Value value;
        if (line.front() == '@') {
            line.remove_prefix(1);
        } else {
            value.Name = ReadQuoted(line);
        }
        line = TrimBlanks(line);
        if (line.empty() || line.front() != '=')
            throw std::runtime_error("'=' expected after the value name");
        line = TrimBlanks(line.substr(1));
        ReadData(line, value);
        // The readers stop where their value ends, so this is what rejects a line such as
        // "integer:12abc", where "abc" is left over.
        if (!TrimBlanks(line).empty()) throw std::runtime_error("unexpected text after the value");
        // When a name is repeated within a key, the last line wins but keeps the place of the
        // first.
        if (auto* existing = key_->FindValue(value.Name))
            *existing = std::move(value);
        else
            key_->Values.push_back(std::move(value));
    }

    // Walks from the root to the last part and creates what is missing, which is how parents
    // without a header of their own come into being. A header that appears twice continues the
    // same key.
    void OpenHeader(std::string_view path) {
        auto parts = SplitKeyPath(path);
        if (parts.empty()) throw std::runtime_error("empty key path");
        HKEY root = nullptr;
        for (const auto& entry : rootNames)
            if (SameText(entry.Name, parts.front())) root = entry.Root;
        if (!root) throw std::runtime_error("unknown root key '" + parts.front() + "'");
        auto& rootKey = roots_[root];
        if (!rootKey) rootKey = std::make_shared<Key>();
        std::shared_ptr<Key> key = rootKey;
        for (std::size_t i = 1; i < parts.size(); ++i) {
            if (!IsValidKeyName(parts[i])) throw std::runtime_error("invalid key name");
            auto subKey = key->FindSubKey(parts[i]);
            key = subKey ? subKey : key->AddSubKey(parts[i]);
        }
        key_ = key;
    }

    // Expects the opening quote at the front of text and leaves text just behind the closing one,
    // so the caller goes on from there.
    static std::string ReadQuoted(std::string_view& text) {
        if (text.empty() || text.front() != '"') throw std::runtime_error("'\"' expected");
        std::string result;
        std::size_t i = 1;
        for (;; ++i) {
            if (i >= text.size()) throw std::runtime_error("text without its closing '\"'");
            char c = text[i];
            if (c == '"') break;
            if (c != '\\') {
                result += c;
                continue;
            }
            if (++i >= text.size()) throw std::runtime_error("'\\' at the end of a line");
            switch (text[i]) {
            case '\\':
                result += '\\';
                break;
            case '"':
                result += '"';
                break;
            case 'n':
                result += '\n';
                break;
            case 'r':
                result += '\r';
                break;
            case 't':
                result += '\t';
                break;
            case 'x': {
                unsigned code = 0;
                auto digits = text.substr(i + 1, 2);
                auto parsed = std::from_chars(digits.data(), digits.data() + digits.size(), code, 16);
                // from_chars stops at the first character that is not a digit, so the end position
                // shows whether both were digits: "\x1B" gives one byte, "\x1G" is an error.
                if (digits.size() != 2 || parsed.ptr != digits.data() + 2)
                    throw std::runtime_error("'\\x' needs two hexadecimal digits");
                result += static_cast<char>(code);
                // Steps over the two digits; the loop's own increment then moves past the x.
                i += 2;
                break;
            }
            default:
                throw std::runtime_error(std::string("unknown escape '\\") + text[i] + "'");
            }
        }
        text.remove_prefix(i + 1);
        return result;
    }

    static bool TakePrefix(std::string_view& text, std::string_view prefix) {
        if (text.substr(0, prefix.size()) != prefix) return false;
        text.remove_prefix(prefix.size());
        return true;
    }

    // Takes a number from the front of text and leaves the rest to the caller. Blanks or a plus
    // sign in front are errors, and so is a number that does not fit the type.
    template <typename Number> static Number ReadNumber(std::string_view& text, int base = 10) {
        Number number{};
        std::from_chars_result parsed;
        if constexpr (std::is_floating_point_v<Number>)
            parsed = std::from_chars(text.data(), text.data() + text.size(), number);
        else
            parsed = std::from_chars(text.data(), text.data() + text.size(), number, base);
        if (parsed.ec != std::errc() || parsed.ptr == text.data()) throw std::runtime_error("invalid number");
        text.remove_prefix(static_cast<std::size_t>(parsed.ptr - text.data()));
        return number;
    }

    // The word before the colon picks the form and must match what AppendValue writes. A quote
    // with no such word means a plain string.
    static void ReadData(std::string_view& text, Key::Value& value) {
        if (!text.empty() && text.front() == '"') {
            value.Form = StoredForm::String;
            value.Bytes = ReadQuoted(text);
        } else if (TakePrefix(text, "expand:")) {
            value.Form = StoredForm::ExpandString;
            value.Bytes = ReadQuoted(text);
        } else if (TakePrefix(text, "integer:")) {
            value.Form = StoredForm::Integer;
            value.Bytes = IntegerToBytes(ReadNumber<int>(text));
        } else if (TakePrefix(text, "float:")) {
            value.Form = StoredForm::Float;
            value.Bytes = DoubleToBytes(ReadNumber<double>(text));
        } else if (TakePrefix(text, "datetime:")) {
            value.Form = StoredForm::DateTime;
            value.Bytes = DoubleToBytes(ReadNumber<double>(text));
        } else if (TakePrefix(text, "hex:")) {
            value.Form = StoredForm::Binary;
            while (!TrimBlanks(text).empty()) {
                text = TrimBlanks(text);
                std::string_view digits = text.substr(0, 2);
                // ReadNumber shortens digits, not text, so anything left in digits means the
                // second character was no hexadecimal digit. The size test on text catches a
                // single digit at the end of the line.
                auto byte = ReadNumber<unsigned>(digits, 16);
                if (byte > 0xff || digits.size() != 0 || text.size() < 2)
                    throw std::runtime_error("bytes are two hexadecimal digits each");
                value.Bytes += static_cast<char>(byte);
                text.remove_prefix(2);
                text = TrimBlanks(text);
                if (!text.empty()) {
                    if (text.front() != ',') throw std::runtime_error("',' expected between bytes");
                    text.remove_prefix(1);
                }
            }
        } else {
            throw std::runtime_error("unknown value type");
        }
    }

    std::map<HKEY, std::shared_ptr<Key>>& roots_;
    std::shared_ptr<Key> key_;
    std::vector<std::string> errors_;
};

// The one store of the process. Registry objects hold keys of its tree; while none is alive the
// store follows the file on disk (another process may have replaced it) and its location.
class Store {
public:
    // Never destroyed: a form freed by another static object at exit still saves its layout here.
    // Every change is on disk once its registry object closes, so nothing is left to write at exit.
    static Store& Instance() {
        static Store& store = *new Store;
        return store;
    }

    // Only the change from no live object to one may reload, because a reload marks the keys of
    // the old tree as deleted, and living objects would lose theirs.
    void Attach() {
        if (liveRegistries_++ == 0) Refresh();
    }
    void Detach() { --liveRegistries_; }

    // Makes the root on first use, so the result is not null. An empty root leaves no trace in the
    // file.
    std::shared_ptr<Key> Root(HKEY root) {
        auto& key = roots_[root];
        if (!key) key = std::make_shared<Key>();
        return key;
    }

    void MarkChanged() { dirty_ = true; }

    // Does nothing without a change, so closing a key that was only read does not touch the file.
    void Flush() {
        if (!dirty_) return;
        try {
            tl_registry::ReplaceFileContents(fileName_, Text());
        } catch (const std::exception& error) {
            throw ERegistryException("Failed to write the registry store: " + std::string(error.what()));
        }
        // Reached only when the write succeeded. After a failure the flag stays set, and the next
        // close tries again.
        dirty_ = false;
        // Remembers the file just written as the known one; otherwise the next Refresh would take
        // the store's own write for a foreign one and load it again.
        identity_ = tl_registry::IdentityOf(fileName_);
    }

    std::string Text() const {
        std::string out = "; TavrolinkLite registry store, UTF-8; the program rewrites it whole.\n"
                          "; Format: docs/registry.md. Edit only while the program is not running.\n";
        for (const auto& entry : rootNames) {
            auto found = roots_.find(entry.Root);
            if (found != roots_.end()) {
                // The root's own values are handled apart from AppendKey, which would write a
                // header even for a root that holds nothing.
                for (const auto& [name, subKey] : found->second->SubKeys)
                    AppendKey(out, std::string(entry.Name) + '\\' + subKey->Name, *subKey);
                if (!found->second->Values.empty()) {
                    out += "\n[" + std::string(entry.Name) + "]\n";
                    for (const auto& value : found->second->Values)
                        AppendValue(out, value);
                }
            }
        }
        return out;
    }

private:
    // Builds the new tree aside and swaps it in at the end, so a failure in reading leaves the old
    // tree, file name and flags as they were.
    void Refresh() {
        std::string fileName = RegistryStoreFileName();
        // Changes that could not be written earlier exist only in memory, and loading the same
        // file now would drop them.
        if (dirty_ && fileName == fileName_) return;
        // Taken before the contents are read: if the file is replaced in between, the remembered
        // identity is the older one and the next Refresh loads again.
        auto identity = tl_registry::IdentityOf(fileName);
        if (loaded_ && fileName == fileName_ && identity == identity_) return;
        std::optional<std::string> text;
        try {
            text = tl_registry::ReadWholeFile(fileName);
        } catch (const std::exception& error) {
            throw ERegistryException("Failed to read the registry store: " + std::string(error.what()));
        }
        std::map<HKEY, std::shared_ptr<Key>> roots;
        StoreParser parser(roots);
        if (text) parser.Parse(*text);
        // This comes before the swap, so when the copy cannot be made the exception leaves the
        // store without the incomplete tree. Errors can exist only if there was text, so text
        // holds a value here.
        if (!parser.Errors().empty()) KeepUnreadableFile(fileName, *text, parser.Errors());
        // Registry objects may still point into the old tree; marking it makes them find nothing
        // there instead of working on keys that are no longer saved.
        for (auto& [root, key] : roots_)
            key->MarkDeleted();
        roots_ = std::move(roots);
        fileName_ = fileName;
        identity_ = identity;
        loaded_ = true;
        dirty_ = false;
    }

    // What cannot be read is kept beside the store, so the next write loses nothing of it.
    static void KeepUnreadableFile(const std::string& fileName, const std::string& text,
                                   const std::vector<std::string>& errors) {
        std::string copy = fileName + ".unreadable";
        std::fprintf(stderr, "Registry store %s: %s; kept as %s\n", fileName.c_str(), errors.front().c_str(),
                     copy.c_str());
        try {
            tl_registry::ReplaceFileContents(copy, text);
        } catch (const std::exception& error) {
            throw ERegistryException("Failed to read the registry store: " + std::string(error.what()));
        }
    }

    std::map<HKEY, std::shared_ptr<Key>> roots_;
    std::string fileName_;
    tl_registry::FileIdentity identity_;
    bool loaded_ = false;
    bool dirty_ = false;
    // Counts the registry objects between Attach and Detach; Refresh runs only when it rises from
    // zero.
    int liveRegistries_ = 0;
};

} // namespace

// The environment is read on each call, so Refresh notices a changed location. With HOME at
// /home/user and no XDG_CONFIG_HOME, the result is /home/user/.config/TavrolinkLite/registry.ini.
std::string RegistryStoreFileName() {
    std::string configHome;
    // A relative XDG_CONFIG_HOME is ignored, as the XDG base directory rules ask; otherwise the
    // store would depend on the working directory.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/') {
        configHome = xdg;
    } else {
        const char* home = std::getenv("HOME");
        if (!home || !*home) {
            const passwd* entry = ::getpwuid(::getuid());
            home = entry ? entry->pw_dir : "/tmp";
        }
        configHome = std::string(home) + "/.config";
    }
    return configHome + "/TavrolinkLite/registry.ini";
}

// ---- TRegistry ----

TRegistry::TRegistry() : TRegistry(KEY_ALL_ACCESS) {}

TRegistry::TRegistry(unsigned access) : rootKey_(HKEY_CURRENT_USER), access_(access) {
    Store::Instance().Attach();
}

// CloseKey may raise when the store cannot be written, and an exception leaving a destructor would
// end the program, so it is only printed. Detach follows in either case to keep the count right.
TRegistry::~TRegistry() {
    try {
        CloseKey();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
    }
    Store::Instance().Detach();
}

// The open key belongs to the old root and is closed first. If that raises, rootKey_ still has its
// old value; setting the same root again leaves the key open.
void TRegistry::SetRootKey(HKEY rootKey) {
    if (rootKey == rootKey_) return;
    CloseKey();
    rootKey_ = rootKey;
}

bool TRegistry::HasCurrentKey() const {
    return currentKey_ != nullptr;
}

// Finds a key from a path and reports its full path below the root. With "Software\App" open,
// "Grid" leads to "Software\App\Grid", while "\Other" starts at the root and gives "Other".
// Without an open key, relative paths start at the root too. The result is null when a part is
// missing and may not be created; path is meaningful only on success.
std::shared_ptr<tl_registry::Key> TRegistry::Resolve(const std::string& key, bool canCreate,
                                                     std::string& path) const {
    bool relative = key.empty() || key.front() != '\\';
    std::shared_ptr<Key> node = relative && currentKey_ ? currentKey_ : Store::Instance().Root(rootKey_);
    path = relative && currentKey_ ? currentPath_ : std::string();
    // Without this test a subkey could be created under a deleted key, where it would never reach
    // the file.
    if (node->Deleted) return nullptr;
    auto parts = SplitKeyPath(key);
    for (const auto& part : parts) {
        auto subKey = node->FindSubKey(part);
        if (!subKey) {
            if (!canCreate || !IsValidKeyName(part)) return nullptr;
            subKey = node->AddSubKey(part);
            // Marked for each created part, because a later part may still fail while the keys
            // made so far stay in the tree.
            Store::Instance().MarkChanged();
        }
        node = subKey;
    }
    path = JoinKeyPath(path, parts);
    return node;
}

bool TRegistry::OpenKey(const std::string& key, bool canCreate) {
    std::string path;
    // Resolving comes before CloseKey because a relative path needs the current key, and because a
    // failure then leaves that key open. The CloseKey that follows also writes any key created
    // here to disk.
    auto node = Resolve(key, canCreate && (access_ & KEY_CREATE_SUB_KEY), path);
    if (!node) return false;
    CloseKey();
    currentKey_ = node;
    currentPath_ = path;
    currentAccess_ = access_;
    return true;
}

bool TRegistry::OpenKeyReadOnly(const std::string& key) {
    std::string path;
    auto node = Resolve(key, false, path);
    if (!node) return false;
    CloseKey();
    currentKey_ = node;
    currentPath_ = path;
    // The read-only right holds for this key only: access_ is untouched, so the next OpenKey gets
    // the object's full rights again. PutData then raises, and DeleteValue and RenameValue do
    // nothing.
    currentAccess_ = KEY_READ;
    return true;
}

// The fields are cleared before the write, so the object has no open key even if Flush raises.
// Flush also runs when no key was open, which saves the work of CreateKey and DeleteKey.
void TRegistry::CloseKey() {
    currentKey_ = nullptr;
    currentPath_.clear();
    currentAccess_ = 0;
    Store::Instance().Flush();
}

// The new key is not opened, and it reaches the disk with the next CloseKey. Failure comes as an
// exception, so the result is true whenever the call returns; an existing key counts as success.
bool TRegistry::CreateKey(const std::string& key) {
    std::string path;
    if (!Resolve(key, true, path)) throw ERegistryException("Failed to create key " + key);
    return true;
}

// Removes the key with everything below it. An empty name means the open key itself, which then
// stays current but reads as empty.
bool TRegistry::DeleteKey(const std::string& key) {
    std::string path;
    auto node = Resolve(key, false, path);
    if (!node || !node->Parent) return false; // a root cannot be deleted
    Key* parent = node->Parent;
    // The local node still owns the key, so it and its Name outlive the erase and can be marked
    // afterwards.
    parent->SubKeys.erase(node->Name);
    node->MarkDeleted();
    Store::Instance().MarkChanged();
    return true;
}

bool TRegistry::KeyExists(const std::string& key) {
    std::string path;
    return Resolve(key, false, path) != nullptr;
}

bool TRegistry::HasSubKeys() const {
    return currentKey_ && !currentKey_->SubKeys.empty();
}

// Lengths are in bytes, not characters. MaxValueLen is about the names of the values and
// MaxDataLen about their data, where strings count their terminating zero. When the result is
// false, all fields are zero.
bool TRegistry::GetKeyInfo(TRegKeyInfo& value) const {
    value = {};
    if (!currentKey_ || currentKey_->Deleted) return false;
    value.NumSubKeys = static_cast<int>(currentKey_->SubKeys.size());
    for (const auto& [name, subKey] : currentKey_->SubKeys)
        value.MaxSubKeyLen = std::max(value.MaxSubKeyLen, static_cast<int>(name.size()));
    value.NumValues = static_cast<int>(currentKey_->Values.size());
    for (const auto& item : currentKey_->Values) {
        value.MaxValueLen = std::max(value.MaxValueLen, static_cast<int>(item.Name.size()));
        value.MaxDataLen = std::max(value.MaxDataLen, DataSizeOf(item));
    }
    return true;
}

// Names come in the order of the SubKeys map and in the spelling they were created with. Without
// an open key the list is emptied.
void TRegistry::GetKeyNames(std::vector<std::string>& names) const {
    names.clear();
    if (!currentKey_) return;
    for (const auto& [name, subKey] : currentKey_->SubKeys)
        names.push_back(subKey->Name);
}

void TRegistry::GetKeyNames(TStrings* strings) const {
    std::vector<std::string> names;
    GetKeyNames(names);
    tl_registry::AssignLines(strings, names);
}

void TRegistry::GetValueNames(TStrings* strings) const {
    std::vector<std::string> names;
    GetValueNames(names);
    tl_registry::AssignLines(strings, names);
}

void TRegistry::GetValueNames(std::vector<std::string>& names) const {
    names.clear();
    if (!currentKey_) return;
    for (const auto& value : currentKey_->Values)
        names.push_back(value.Name);
}

bool TRegistry::ValueExists(const std::string& name) const {
    return currentKey_ && currentKey_->FindValue(name) != nullptr;
}

bool TRegistry::DeleteValue(const std::string& name) {
    if (!currentKey_ || !(currentAccess_ & KEY_SET_VALUE)) return false;
    auto& values = currentKey_->Values;
    for (auto it = values.begin(); it != values.end(); ++it) {
        if (SameText(it->Name, name)) {
            values.erase(it);
            Store::Instance().MarkChanged();
            // Returns at once because the erase made the iterator invalid; names are unique, so
            // there is no second match to look for.
            return true;
        }
    }
    return false;
}

// Does nothing, without an error, when there is no open key, no right to write, no value of the
// old name, or a value that already answers to the new one. The value keeps its place in the
// order.
void TRegistry::RenameValue(const std::string& oldName, const std::string& newName) {
    if (!currentKey_ || !(currentAccess_ & KEY_SET_VALUE) || ValueExists(newName)) return;
    if (auto* value = currentKey_->FindValue(oldName)) {
        value->Name = newName;
        Store::Instance().MarkChanged();
    }
}

TRegDataType TRegistry::GetDataType(const std::string& valueName) const {
    TRegDataInfo info;
    return GetDataInfo(valueName, info) ? info.RegData : rdUnknown;
}

int TRegistry::GetDataSize(const std::string& valueName) const {
    TRegDataInfo info;
    return GetDataInfo(valueName, info) ? info.DataSize : -1;
}

// Missing values are reported through the result instead of an exception; GetDataType turns that
// into rdUnknown and GetDataSize into -1.
bool TRegistry::GetDataInfo(const std::string& valueName, TRegDataInfo& value) const {
    value = {};
    const Key::Value* found = currentKey_ ? currentKey_->FindValue(valueName) : nullptr;
    if (!found) return false;
    value.RegData = DataTypeOf(found->Form);
    value.DataSize = DataSizeOf(*found);
    return true;
}

// The common way in for the typed readers; it raises when the value is missing or of another type.
// The reference leads into the tree, so use it before the key's values are changed.
const std::string& TRegistry::GetData(const std::string& name, TRegDataType type) const {
    const Key::Value* found = currentKey_ ? currentKey_->FindValue(name) : nullptr;
    if (!found) RaiseGetDataFailed(name);
    TRegDataType actual = DataTypeOf(found->Form);
    // An expandable string may be read as a plain one, but its text comes back as stored, with
    // nothing expanded.
    bool matches = actual == type || (type == rdString && actual == rdExpandString);
    if (!matches) RaiseInvalidType(name);
    return found->Bytes;
}

// Every typed write ends here. An existing value may change its form as well as its data, and it
// keeps its place and the spelling of its name.
void TRegistry::PutData(const std::string& name, StoredForm form, std::string bytes) {
    if (!currentKey_ || currentKey_->Deleted || !(currentAccess_ & KEY_SET_VALUE)) RaiseSetDataFailed(name);
    if (auto* existing = currentKey_->FindValue(name)) {
        // Writing the same data again does not mark the store, so saving an unchanged layout
        // causes no rewrite of the file.
        if (existing->Form == form && existing->Bytes == bytes) return;
        existing->Form = form;
        existing->Bytes = std::move(bytes);
    } else {
        currentKey_->Values.push_back({name, form, std::move(bytes)});
    }
    Store::Instance().MarkChanged();
}

std::string TRegistry::ReadString(const std::string& name) const {
    // A missing string reads as empty, unlike the other typed readers, which raise. A value that
    // exists with a type other than a string still raises.
    if (!ValueExists(name)) return {};
    return GetData(name, rdString);
}

int TRegistry::ReadInteger(const std::string& name) const {
    return BytesToInteger(GetData(name, rdInteger));
}

bool TRegistry::ReadBool(const std::string& name) const {
    return ReadInteger(name) != 0;
}

double TRegistry::ReadFloat(const std::string& name) const {
    const std::string& bytes = GetData(name, rdBinary);
    // rdBinary also covers plain binary data, so only the size tells whether the bytes can be a
    // double. Eight bytes written by WriteBinaryData are accepted too.
    if (bytes.size() != sizeof(double)) RaiseInvalidType(name);
    return BytesToDouble(bytes);
}

double TRegistry::ReadDateTime(const std::string& name) const {
    return ReadFloat(name);
}
double TRegistry::ReadDate(const std::string& name) const {
    return ReadFloat(name);
}
double TRegistry::ReadTime(const std::string& name) const {
    return ReadFloat(name);
}

// Returns the number of bytes copied. Data larger than the buffer raises before anything is
// copied, so the buffer is never filled in part.
int TRegistry::ReadBinaryData(const std::string& name, void* buffer, int bufSize) const {
    const std::string& bytes = GetData(name, rdBinary);
    if (static_cast<int>(bytes.size()) > bufSize) RaiseInvalidType(name);
    std::memcpy(buffer, bytes.data(), bytes.size());
    return static_cast<int>(bytes.size());
}

std::vector<std::uint8_t> TRegistry::ReadBinaryData(const std::string& name) const {
    const std::string& bytes = GetData(name, rdBinary);
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

void TRegistry::WriteString(const std::string& name, const std::string& value) {
    PutData(name, StoredForm::String, value);
}
void TRegistry::WriteExpandString(const std::string& name, const std::string& value) {
    PutData(name, StoredForm::ExpandString, value);
}
void TRegistry::WriteInteger(const std::string& name, int value) {
    PutData(name, StoredForm::Integer, IntegerToBytes(value));
}
// Booleans have no form of their own: they are stored as the integers 1 and 0, and ReadBool takes
// any integer other than 0 as true.
void TRegistry::WriteBool(const std::string& name, bool value) {
    WriteInteger(name, value ? 1 : 0);
}
void TRegistry::WriteFloat(const std::string& name, double value) {
    PutData(name, StoredForm::Float, DoubleToBytes(value));
}
void TRegistry::WriteDateTime(const std::string& name, double value) {
    PutData(name, StoredForm::DateTime, DoubleToBytes(value));
}
void TRegistry::WriteDate(const std::string& name, double value) {
    WriteDateTime(name, value);
}
void TRegistry::WriteTime(const std::string& name, double value) {
    WriteDateTime(name, value);
}
// The bytes are copied, so the buffer may be freed after the call. bufSize must not be negative,
// since the cast would turn it into a huge length.
void TRegistry::WriteBinaryData(const std::string& name, const void* buffer, int bufSize) {
    PutData(name, StoredForm::Binary,
            std::string(static_cast<const char*>(buffer), static_cast<std::size_t>(bufSize)));
}

// Shows the tree in memory, including changes that no CloseKey has written yet.
std::string TRegistry::StoreText() {
    return Store::Instance().Text();
}

// ---- TRegIniFile ----

TRegIniFile::TRegIniFile(const std::string& fileName) : TRegIniFile(fileName, KEY_ALL_ACCESS) {}

TRegIniFile::TRegIniFile(const std::string& fileName, unsigned access)
    : TRegistry(access), fileName_(fileName) {
    // The key is created only if access includes KEY_CREATE_SUB_KEY. If it cannot be opened,
    // currentAccess_ stays 0 and the writing methods raise.
    OpenKey(fileName, true);
}

// Runs body with the section as current key, so the TRegistry methods can be used on it unchanged.
// An empty section is the object's own key. The result is false, and body does not run, when the
// section is missing and may not be created. No key is closed here, so changes reach the disk when
// the object's own key closes.
template <typename Body> bool TRegIniFile::InSection(const std::string& section, bool create, Body&& body) {
    std::string path;
    auto key = Resolve(section, create && (currentAccess_ & KEY_CREATE_SUB_KEY), path);
    if (!key) return false;
    // The section is open only for the body; the key of the object returns on every path out.
    struct Restore {
        TRegIniFile& self;
        std::shared_ptr<Key> key;
        std::string path;
        // A destructor does this because body may raise, for example from PutData or GetData, and
        // the object must not stay in the section.
        ~Restore() {
            self.currentKey_ = std::move(key);
            self.currentPath_ = std::move(path);
        }
    } restore{*this, currentKey_, currentPath_};
    currentKey_ = key;
    currentPath_ = path;
    body();
    return true;
}

bool TRegIniFile::ValueExists(const std::string& section, const std::string& ident) {
    bool found = false;
    InSection(section, false, [&] { found = TRegistry::ValueExists(ident); });
    return found;
}

std::string TRegIniFile::ReadString(const std::string& section, const std::string& ident,
                                    const std::string& defaultValue) {
    std::string result = defaultValue;
    InSection(section, false, [&] {
        // Asking first keeps a stored empty string apart from a missing value: the former is
        // returned as empty, the latter gives the default.
        if (ValueExists(ident)) result = TRegistry::ReadString(ident);
    });
    return result;
}

// Reads both real integers and decimal text, since WriteInteger of this class stores text. Other
// types, a missing value and a missing section give the default.
int TRegIniFile::ReadInteger(const std::string& section, const std::string& ident, int defaultValue) {
    int result = defaultValue;
    InSection(section, false, [&] {
        TRegDataType type = GetDataType(ident);
        if (type == rdInteger) {
            result = TRegistry::ReadInteger(ident);
        } else if (type == rdString || type == rdExpandString) {
            std::string text = TRegistry::ReadString(ident);
            int value = 0;
            auto parsed = std::from_chars(text.data(), text.data() + text.size(), value);
            // The whole text must be a number that fits an int: "12" gives 12, while "12px", an
            // empty text and "99999999999" give the default.
            if (parsed.ec == std::errc() && parsed.ptr == text.data() + text.size()) result = value;
        }
    });
    return result;
}

// Text such as "true" is no number and therefore gives the default; WriteBool writes "1" or "0" to
// match.
bool TRegIniFile::ReadBool(const std::string& section, const std::string& ident, bool defaultValue) {
    return ReadInteger(section, ident, defaultValue ? 1 : 0) != 0;
}

void TRegIniFile::WriteString(const std::string& section, const std::string& ident,
                              const std::string& value) {
    // InSection reports a section that cannot be opened or created only through its result, so the
    // error is raised here; otherwise the write would be lost silently.
    if (!InSection(section, true, [&] { TRegistry::WriteString(ident, value); })) RaiseSetDataFailed(ident);
}

void TRegIniFile::WriteInteger(const std::string& section, const std::string& ident, int value) {
    WriteString(section, ident, std::to_string(value));
}

void TRegIniFile::WriteBool(const std::string& section, const std::string& ident, bool value) {
    WriteString(section, ident, value ? "1" : "0");
}

void TRegIniFile::ReadSection(const std::string& section, std::vector<std::string>& strings) {
    // Cleared here because the body does not run for a missing section, and the caller would
    // otherwise keep old lines.
    strings.clear();
    InSection(section, false, [&] { GetValueNames(strings); });
}

// Sections are the direct subkeys of the object's key; keys further down are not listed.
void TRegIniFile::ReadSections(std::vector<std::string>& strings) {
    GetKeyNames(strings);
}

// Integers appear as decimal text. Binary, float and date values have no text here and give just
// "ident=".
void TRegIniFile::ReadSectionValues(const std::string& section, std::vector<std::string>& strings) {
    strings.clear();
    InSection(section, false, [&] {
        for (const auto& value : currentKey_->Values) {
            std::string text;
            if (value.Form == StoredForm::String || value.Form == StoredForm::ExpandString)
                text = value.Bytes;
            else if (value.Form == StoredForm::Integer)
                text = std::to_string(BytesToInteger(value.Bytes));
            strings.push_back(value.Name + "=" + text);
        }
    });
}

// The overloads for TStrings gather the lines in a vector first and hand them over in one
// AssignLines call.
void TRegIniFile::ReadSection(const std::string& section, TStrings* strings) {
    std::vector<std::string> lines;
    ReadSection(section, lines);
    tl_registry::AssignLines(strings, lines);
}

void TRegIniFile::ReadSections(TStrings* strings) {
    std::vector<std::string> lines;
    ReadSections(lines);
    tl_registry::AssignLines(strings, lines);
}

void TRegIniFile::ReadSectionValues(const std::string& section, TStrings* strings) {
    std::vector<std::string> lines;
    ReadSectionValues(section, lines);
    tl_registry::AssignLines(strings, lines);
}

// The class name is needed because DeleteKey in this class takes a section and an ident and
// removes a single value. A missing section is ignored.
void TRegIniFile::EraseSection(const std::string& section) {
    TRegistry::DeleteKey(section);
}

// A missing section or ident, or a key opened without the right to write, leaves everything as it
// is, with no error.
void TRegIniFile::DeleteKey(const std::string& section, const std::string& ident) {
    InSection(section, false, [&] { DeleteValue(ident); });
}
