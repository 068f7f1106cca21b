/*
 * Runs TIniFile against real files in the fixture's folder and checks both the values it returns
 * and the exact text it leaves on disk. The first test covers lenient parsing of a hand-written
 * file; the next ones cover edits that preserve surrounding lines, writes that are refused, and
 * where a bare file name ends up. Expected file contents are compared whole, so a change in
 * spacing or line order fails here.
 */
#include "platform/registry/IniFiles.h"

#include "platform/classes/StringList.h"
#include "platform/registry/Registry.h"
#include "tests/platform/registry/SettingsFolder.h"

#include <gtest/gtest.h>

namespace {

using IniFileTest = SettingsFolder;

TEST_F(IniFileTest, ReadsValuesAsTheClassLibraryDoes) {
    std::filesystem::path path = Folder() / "grid.ini";
    // The sample mixes spaces around the equals sign, several quoting styles, a commented-out key
    // and a second section whose name differs just in case.
    WriteFile(path, "; layout of the grids\r\n"
                    "[Main_Grid]\r\n"
                    "Count = 3 \r\n"
                    "Hex=0x1F\r\n"
                    "Negative=-12\r\n"
                    "Word=abc\r\n"
                    "Quoted=\"  padded  \"\r\n"
                    "Single='x'\r\n"
                    "Unbalanced=\"x\r\n"
                    "Empty=\r\n"
                    "; Commented=1\r\n"
                    "[main_grid]\r\n"
                    "Count=99\r\n");
    TIniFile ini(path.string());
    struct Case {
        const char* ident;
        int defaultValue;
        int expected;
    };
    // Count gives 3 and not 99 because the first section matching without regard to case wins. Hex
    // text is converted (0x1F is 31), while text that is no number, an empty value or a missing
    // key gives the default.
    const Case integers[] = {{"Count", 0, 3}, {"count", 0, 3}, {"Hex", 0, 31},      {"Negative", 0, -12},
                             {"Word", 7, 7},  {"Empty", 7, 7}, {"Commented", 7, 7}, {"Missing", -1, -1}};
    for (const auto& c : integers) {
        SCOPED_TRACE(c.ident);
        EXPECT_EQ(ini.ReadInteger("MAIN_GRID", c.ident, c.defaultValue), c.expected);
    }
    struct TextCase {
        const char* ident;
        const char* expected;
    };
    // A matching pair of quotes is removed and the spaces inside it survive; a lone opening quote
    // stays part of the text. An empty value counts as present, so it does not give the default.
    const TextCase texts[] = {{"Quoted", "  padded  "},
                              {"Single", "x"},
                              {"Unbalanced", "\"x"},
                              {"Empty", ""},
                              {"Missing", "default"}};
    for (const auto& c : texts) {
        SCOPED_TRACE(c.ident);
        EXPECT_EQ(ini.ReadString("Main_Grid", c.ident, "default"), c.expected);
    }
    EXPECT_TRUE(ini.SectionExists("main_grid"));
    EXPECT_FALSE(ini.SectionExists("Other"));
    EXPECT_TRUE(ini.ValueExists("Main_Grid", "Hex"));
    EXPECT_FALSE(ini.ValueExists("Main_Grid", "Commented"));
    std::vector<std::string> strings;
    ini.ReadSection("Main_Grid", strings);
    EXPECT_EQ(strings, (std::vector<std::string>{"Count", "Hex", "Negative", "Word", "Quoted", "Single",
                                                 "Unbalanced", "Empty"}));
    // The vector still holds the key names from ReadSection, so a front element of Count=3 shows
    // that the call replaces the contents.
    ini.ReadSectionValues("Main_Grid", strings);
    EXPECT_EQ(strings.front(), "Count=3");
    EXPECT_EQ(strings[4], "Quoted=  padded  ");
    TStringList list;
    ini.ReadSectionValues("Main_Grid", &list);
    EXPECT_EQ(list.GetValues("Hex"), "0x1F");
    // Listing keeps both spellings of the section, although lookups by name reach the first.
    ini.ReadSections(&list);
    EXPECT_EQ(list.GetCommaText(), "Main_Grid,main_grid");
}

TEST_F(IniFileTest, WritesKeepTheRestOfTheFile) {
    std::filesystem::path path = Folder() / "layout.ini";
    WriteFile(path, "; kept comment\n[A]\nOne=1\n\n[B]\nTwo=2\n");
    TIniFile ini(path.string());
    ini.WriteInteger("A", "One", 10);
    ini.WriteBool("A", "Flag", true);
    ini.WriteString("C", "Name", "value with = sign");
    // Removing the last key leaves the [B] header in place, so the section is still listed until
    // EraseSection is called.
    ini.DeleteKey("B", "Two");
    // The new Flag key goes straight after the last key of its section, ahead of the blank line,
    // and the new section is appended at the end. The comment and the file's plain newlines are
    // kept.
    EXPECT_EQ(ReadFile(path), "; kept comment\n[A]\nOne=10\nFlag=1\n\n[B]\n[C]\nName=value with = sign\n");
    EXPECT_EQ(ini.ReadString("C", "Name", ""), "value with = sign");
    EXPECT_TRUE(ini.ReadBool("A", "Flag", false));

    std::vector<std::string> sections;
    ini.ReadSections(sections);
    EXPECT_EQ(sections, (std::vector<std::string>{"A", "B", "C"}));
    ini.EraseSection("b");
    ini.ReadSections(sections);
    EXPECT_EQ(sections, (std::vector<std::string>{"A", "C"}));

    // A second object on the same file sees the first one's writes, and the other way round.
    TIniFile other(path.string());
    EXPECT_EQ(other.ReadInteger("A", "One", 0), 10);
    other.WriteInteger("A", "One", 11);
    EXPECT_EQ(ini.ReadInteger("A", "One", 0), 11);
}

TEST_F(IniFileTest, RefusesWhatCannotStayOnOneLine) {
    std::filesystem::path path = Folder() / "refuse.ini";
    TIniFile ini(path.string());
    ini.WriteString("S", "Kept", "1");
    struct Case {
        const char* section;
        const char* ident;
        const char* value;
    };
    // Each of these would read back as something else: a line break splits the entry, a bracket
    // ends the section name early, an equals sign in the key moves the split point, and a leading
    // semicolon makes the line a comment. A key with no name is refused too.
    const Case cases[] = {{"S", "Two\nLines", "v"}, {"S", "Ident", "two\r\nlines"},
                          {"S]x", "Ident", "v"},    {"S", "a=b", "v"},
                          {"S", "", "v"},           {"S", ";comment", "v"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ident);
        try {
            ini.WriteString(c.section, c.ident, c.value);
            ADD_FAILURE() << "written";
        } catch (const EIniFileException& error) {
            EXPECT_EQ(error.GetMessage(), "Unable to write to " + path.string());
        }
    }
    // The refused writes must leave the file exactly as the one accepted write made it.
    EXPECT_EQ(ReadFile(path), "[S]\nKept=1\n");
}

TEST_F(IniFileTest, NameWithoutFolderLivesBesideTheRegistryStore) {
    TIniFile ini("tavrolink.ini");
    ini.WriteInteger("S", "X", 1);
    EXPECT_EQ(ini.GetFileName(), "tavrolink.ini");
    // A bare name resolves to the registry store's folder, while GetFileName still returns the
    // name as it was given.
    EXPECT_EQ(ReadFile(StorePath().parent_path() / "tavrolink.ini"), "[S]\nX=1\n");
    EXPECT_EQ(TIniFile("tavrolink.ini").ReadInteger("S", "X", 0), 1);
}

} // namespace
