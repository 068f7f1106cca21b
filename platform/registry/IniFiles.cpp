// INI files kept as their lines, so that a rewrite changes only the lines the program wrote.
// The file is read again whenever another writer has replaced it since this object last saw it.
#include "platform/registry/IniFiles.h"

#include "platform/registry/Registry.h"
#include "platform/registry/StoreFile.h"
#include "platform/rtl/Strings.h"

#include <charconv>
#include <filesystem>
#include <string_view>

namespace {

// Cuts spaces and tabs only, from both ends. The result is a view into the caller's text, so it
// lasts no longer than that text does.
std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// A line "ident=value" of a section; comments and blank lines are no entries.
bool SplitEntry(std::string_view line, std::string_view& ident, std::string_view& value) {
    std::string_view trimmed = TrimBlanks(line);
    if (trimmed.empty() || trimmed.front() == ';') return false;
    std::size_t equals = trimmed.find('=');
    // A line without '=' is no entry, but Refresh still keeps it among the section's lines and
    // Save writes it back.
    if (equals == std::string_view::npos) return false;
    ident = TrimBlanks(trimmed.substr(0, equals));
    // The split is at the first '=', so a value may hold more of them: "a = b=c" gives "a" and
    // "b=c".
    value = TrimBlanks(trimmed.substr(equals + 1));
    return true;
}

// A break inside a name or value would come back from the next Refresh as separate lines.
bool HasLineBreak(std::string_view text) {
    return text.find_first_of("\r\n") != std::string_view::npos;
}

// A name with a slash, or an empty one, stays as it is. A bare name is placed in the directory of
// the registry's store file, not in the current directory.
std::string ResolveFileName(const std::string& fileName) {
    if (fileName.empty() || fileName.find('/') != std::string::npos) return fileName;
    return (std::filesystem::path(RegistryStoreFileName()).parent_path() / fileName).string();
}

} // namespace

// The file in memory. Each public operation calls Refresh first, then searches; one that changes
// lines ends with Commit. Pointers from FindSection and FindLine point into the vectors, so they
// must not be kept across a Refresh or an insertion or removal.
struct TIniFile::Impl {
    struct Section {
        std::string Name;
        std::vector<std::string> Lines; // the lines after the header
    };

    std::string path;
    tl_registry::FileIdentity identity;
    // While false, Refresh reads the file even if its identity has not changed.
    bool loaded = false;
    std::vector<std::string> preamble; // lines before the first section
    std::vector<Section> sections;

    void Refresh() {
        // Taken before the text is read: if the file is replaced in between, the older identity is
        // stored and the next Refresh sees a difference and reads again.
        auto current = tl_registry::IdentityOf(path);
        if (loaded && current == identity) return;
        std::optional<std::string> text;
        try {
            text = tl_registry::ReadWholeFile(path);
        } catch (const std::exception&) {
            text.reset(); // an unreadable file reads as empty, as the class library's does
        }
        preamble.clear();
        sections.clear();
        std::string_view rest = text ? std::string_view(*text) : std::string_view();
        while (!rest.empty()) {
            std::size_t end = rest.find('\n');
            std::string_view line = rest.substr(0, end);
            // A last line without a line feed still counts, and a final line feed adds no empty
            // line: "a\nb\n" and "a\nb" both give two lines.
            rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
            // TrimBlanks leaves carriage returns alone, so without this step the values of a CRLF
            // file would end in one.
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            std::string_view trimmed = TrimBlanks(line);
            if (!trimmed.empty() && trimmed.front() == '[' && trimmed.find(']') != std::string_view::npos) {
                // The name ends at the first ']' and is trimmed: "[ Main ]" has it at position 7,
                // so the six characters " Main " are cut out and become "Main". A line with '['
                // but no ']' is kept as an ordinary line.
                sections.push_back({std::string(TrimBlanks(trimmed.substr(1, trimmed.find(']') - 1))), {}});
            } else {
                (sections.empty() ? preamble : sections.back().Lines).emplace_back(line);
            }
        }
        identity = current;
        loaded = true;
    }

    // The first section of that name in file order wins; nullptr if there is none.
    Section* FindSection(std::string_view name) {
        for (auto& section : sections)
            if (SameText(section.Name, name)) return &section;
        return nullptr;
    }

    // With duplicate idents the first line wins, for reading, overwriting and deleting alike.
    static std::string* FindLine(Section& section, std::string_view ident) {
        std::string_view lineIdent, value;
        for (auto& line : section.Lines)
            if (SplitEntry(line, lineIdent, value) && SameText(lineIdent, ident)) return &line;
        return nullptr;
    }

    void Save() {
        std::string text;
        auto appendLines = [&text](const std::vector<std::string>& lines) {
            for (const auto& line : lines)
                text += line + "\n";
        };
        appendLines(preamble);
        for (const auto& section : sections) {
            text += "[" + section.Name + "]\n";
            appendLines(section.Lines);
        }
        tl_registry::ReplaceFileContents(path, text);
        // The replaced file has a new identity; storing it keeps the next Refresh from taking this
        // object's own write for another writer's.
        identity = tl_registry::IdentityOf(path);
    }

    // Last step of each change. When saving fails, the change is dropped from memory too, as the
    // next Refresh reads the file again, and the caller gets EIniFileException with the name it
    // passed in.
    void Commit(const std::string& fileName) {
        try {
            Save();
        } catch (const std::exception&) {
            loaded = false; // the file still holds what it held: read it again next time
            throw EIniFileException("Unable to write to " + fileName);
        }
    }
};

// Reads nothing yet; the first operation loads the file.
TIniFile::TIniFile(const std::string& fileName) : d(std::make_unique<Impl>()), fileName_(fileName) {
    d->path = ResolveFileName(fileName);
}

TIniFile::~TIniFile() = default;

bool TIniFile::SectionExists(const std::string& section) {
    d->Refresh();
    return d->FindSection(section) != nullptr;
}

bool TIniFile::ValueExists(const std::string& section, const std::string& ident) {
    d->Refresh();
    Impl::Section* found = d->FindSection(section);
    return found && Impl::FindLine(*found, ident);
}

// The default is for a missing entry only: "ident=" gives an empty string.
std::string TIniFile::ReadString(const std::string& section, const std::string& ident,
                                 const std::string& defaultValue) {
    d->Refresh();
    Impl::Section* found = d->FindSection(section);
    const std::string* line = found ? Impl::FindLine(*found, ident) : nullptr;
    if (!line) return defaultValue;
    std::string_view lineIdent, value;
    SplitEntry(*line, lineIdent, value);
    // Strips one pair of equal quotes, so 'a' gives a. The size test leaves a value that is a
    // single quote character whole.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return std::string(value);
}

// The whole text must be a number that fits: a missing or empty value, "12abc" or "2147483648"
// gives the default.
int TIniFile::ReadInteger(const std::string& section, const std::string& ident, int defaultValue) {
    std::string text = ReadString(section, ident, "");
    // Trimmed again, because removing the quotes in ReadString can lay bare blanks that stood
    // inside them.
    std::string_view digits = TrimBlanks(text);
    int base = 10;
    bool negative = false;
    if (!digits.empty() && (digits.front() == '-' || digits.front() == '+')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    // "0x" without digits stays decimal, where parsing stops at the 'x' and the default is
    // returned.
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        base = 16;
        digits.remove_prefix(2);
    }
    // Wider than int, so that 0xffffffff fits before it becomes -1, and decimal values outside the
    // int range can be told apart below.
    long long value = 0;
    auto parsed = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
    if (digits.empty() || parsed.ec != std::errc() || parsed.ptr != digits.data() + digits.size())
        return defaultValue;
    if (negative) value = -value;
    // Hexadecimal texts may spell a negative number as its 32 bits.
    if (base == 16 && !negative && value <= 0xffffffffLL)
        return static_cast<int>(static_cast<unsigned>(value));
    if (value < INT32_MIN || value > INT32_MAX) return defaultValue;
    return static_cast<int>(value);
}

// Any number but 0 is true; text that is no number, such as "yes", gives the default.
bool TIniFile::ReadBool(const std::string& section, const std::string& ident, bool defaultValue) {
    return ReadInteger(section, ident, defaultValue ? 1 : 0) != 0;
}

void TIniFile::WriteString(const std::string& section, const std::string& ident, const std::string& value) {
    std::string_view trimmedIdent = TrimBlanks(ident);
    // Refuses what would read back differently. Ident "a=b" with value "c" would return as "a"
    // with "b=c", a leading ';' would make a comment, a leading '[' could make a header, and ']'
    // would cut the section name short.
    bool fitsOnALine = !HasLineBreak(section) && !HasLineBreak(ident) && !HasLineBreak(value) &&
                       section.find(']') == std::string::npos && !trimmedIdent.empty() &&
                       trimmedIdent.find('=') == std::string_view::npos && trimmedIdent.front() != ';' &&
                       trimmedIdent.front() != '[';
    if (!fitsOnALine || d->path.empty()) throw EIniFileException("Unable to write to " + fileName_);
    // Done right before the change, so that the rewrite starts from what other writers have
    // stored.
    d->Refresh();
    Impl::Section* found = d->FindSection(section);
    if (!found) {
        d->sections.push_back({section, {}});
        found = &d->sections.back();
    }
    std::string line = std::string(trimmedIdent) + "=" + value;
    if (std::string* existing = Impl::FindLine(*found, ident)) {
        // An unchanged entry causes no write.
        if (*existing == line) return;
        *existing = line;
    } else {
        // New entries go after the section's last entry, before trailing blank lines.
        auto position = found->Lines.end();
        // With lines "a=1", "", "" the position stops at 1, so "b=2" lands directly below "a=1".
        // Comments are not blank, so a new entry goes below them.
        while (position != found->Lines.begin() && TrimBlanks(*(position - 1)).empty())
            --position;
        found->Lines.insert(position, line);
    }
    d->Commit(fileName_);
}

void TIniFile::WriteStringAsIs(const std::string& section, const std::string& ident,
                               const std::string& value) {
    // ReadString strips one pair of quotes.
    const bool quoted =
        value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front();
    // The outer pair is the one ReadString removes: 'x' is stored as "'x'" and read back as 'x'.
    WriteString(section, ident, quoted ? '"' + value + '"' : value);
}

void TIniFile::WriteInteger(const std::string& section, const std::string& ident, int value) {
    WriteString(section, ident, std::to_string(value));
}

void TIniFile::WriteBool(const std::string& section, const std::string& ident, bool value) {
    WriteString(section, ident, value ? "1" : "0");
}

void TIniFile::ReadSection(const std::string& section, std::vector<std::string>& strings) {
    strings.clear();
    d->Refresh();
    Impl::Section* found = d->FindSection(section);
    if (!found) return;
    std::string_view ident, value;
    for (const auto& line : found->Lines)
        if (SplitEntry(line, ident, value)) strings.emplace_back(ident);
}

void TIniFile::ReadSections(std::vector<std::string>& strings) {
    strings.clear();
    d->Refresh();
    for (const auto& section : d->sections)
        strings.push_back(section.Name);
}

// Values pass through ReadString, so the lines are rebuilt without outer quotes or blanks around
// '=': a = "x" gives a=x.
void TIniFile::ReadSectionValues(const std::string& section, std::vector<std::string>& strings) {
    std::vector<std::string> idents;
    ReadSection(section, idents);
    strings.clear();
    for (const auto& ident : idents)
        strings.push_back(ident + "=" + ReadString(section, ident, ""));
}

void TIniFile::ReadSection(const std::string& section, TStrings* strings) {
    std::vector<std::string> lines;
    ReadSection(section, lines);
    tl_registry::AssignLines(strings, lines);
}

void TIniFile::ReadSections(TStrings* strings) {
    std::vector<std::string> lines;
    ReadSections(lines);
    tl_registry::AssignLines(strings, lines);
}

void TIniFile::ReadSectionValues(const std::string& section, TStrings* strings) {
    std::vector<std::string> lines;
    ReadSectionValues(section, lines);
    tl_registry::AssignLines(strings, lines);
}

void TIniFile::EraseSection(const std::string& section) {
    d->Refresh();
    auto& sections = d->sections;
    auto before = sections.size();
    // Removes every section of that name; FindSection would reach only the first, and a duplicate
    // would then take its place.
    std::erase_if(sections, [&](const Impl::Section& item) { return SameText(item.Name, section); });
    if (sections.size() == before) return;
    d->Commit(fileName_);
}

void TIniFile::DeleteKey(const std::string& section, const std::string& ident) {
    d->Refresh();
    Impl::Section* found = d->FindSection(section);
    std::string* line = found ? Impl::FindLine(*found, ident) : nullptr;
    if (!line) return;
    // Turns the line's address into an index for erase. The header stays, even when its last entry
    // goes.
    found->Lines.erase(found->Lines.begin() + (line - found->Lines.data()));
    d->Commit(fileName_);
}

// Nothing to flush: each write has already saved the file through Commit.
void TIniFile::UpdateFile() {}
