/*
 * Exercises the registry classes against a real store file in a settings folder supplied by the
 * fixture. Many tests write through one TRegistry in an inner block and read through a second one
 * after it: leaving the block closes the key, which writes the store, so the later object or a
 * plain file read sees what reached the disk. Further tests cover the section-style view of the
 * tree, damaged lines, a store replaced from outside and a writer killed halfway. That last one
 * forks a child that reports over a pipe and must be reaped before the folder is inspected.
 */
#include "platform/registry/Registry.h"

#include "platform/classes/StringList.h"
#include "platform/registry/StoreFile.h"
#include "tests/platform/registry/SettingsFolder.h"

#include <csignal>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using RegistryTest = SettingsFolder;

// Turns a registry exception into its message so that a test can compare the text in one
// expression. A call that does not throw gives a marker that matches no expected message, and an
// exception of another type passes through and fails the test.
template <typename Call> std::string RegistryError(Call&& call) {
    try {
        call();
    } catch (const ERegistryException& error) {
        return error.GetMessage();
    }
    return "(no exception)";
}

TEST_F(RegistryTest, KeyPathsAbsoluteAndRelative) {
    struct Case {
        const char* open; // key opened after "\Software\Quenmarsh" is open
        bool canCreate;
        bool opens;
        const char* path; // CurrentPath afterwards ("" when it did not open)
    };
    // A plain path extends the open key, and a leading backslash starts again from the root. An
    // empty path reopens the current key, while a single backslash opens the root, whose own path
    // is empty. A line break in a name is refused even when creating is allowed.
    const Case cases[] = {
        {"TavrolinkLite", true, true, "Software\\Quenmarsh\\TavrolinkLite"},
        {"\\Software\\Other", true, true, "Software\\Other"},
        {"Missing", false, false, ""},
        {"\\Software\\Missing", false, false, ""},
        {"A\\B\\C", true, true, "Software\\Quenmarsh\\A\\B\\C"},
        {"", false, true, "Software\\Quenmarsh"},
        {"\\", false, true, ""},
        {"Bad\nName", true, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.open);
        // The object is new for each case so that relative paths start from the same key, but keys
        // created by earlier cases stay in the store.
        TRegistry registry;
        ASSERT_TRUE(registry.OpenKey("\\Software\\Quenmarsh", true));
        EXPECT_EQ(registry.OpenKey(c.open, c.canCreate), c.opens);
        if (c.opens) {
            EXPECT_EQ(registry.GetCurrentPath(), c.path);
            EXPECT_TRUE(registry.HasCurrentKey());
        } else {
            EXPECT_EQ(registry.GetCurrentPath(), "Software\\Quenmarsh"); // a failed open keeps the key
        }
    }
    TRegistry registry;
    EXPECT_FALSE(registry.HasCurrentKey());
    // Opening A\B\C in the loop also created the keys on the way to it.
    EXPECT_TRUE(registry.KeyExists("\\Software\\Quenmarsh\\A\\B"));
    EXPECT_TRUE(registry.KeyExists("software\\QUENMARSH\\a")); // names ignore case; relative to the root
    EXPECT_FALSE(registry.KeyExists("\\Software\\Quenmarsh\\Missing"));
}

TEST_F(RegistryTest, RootsAreSeparateTrees) {
    {
        TRegistry registry;
        registry.SetRootKey(HKEY_LOCAL_MACHINE);
        ASSERT_TRUE(registry.OpenKey("\\Software\\Shared", true));
        registry.WriteInteger("Value", 1);
    }
    TRegistry registry;
    // A new object starts at another root, so the key written under HKEY_LOCAL_MACHINE is not
    // visible until the root is switched.
    EXPECT_FALSE(registry.KeyExists("\\Software\\Shared"));
    registry.SetRootKey(HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(registry.OpenKeyReadOnly("\\Software\\Shared"));
    EXPECT_EQ(registry.ReadInteger("Value"), 1);
}

TEST_F(RegistryTest, TypedValuesSurviveTheStoreFile) {
    const std::uint8_t bytes[] = {0, 1, 0x7f, 0x80, 0xff};
    {
        TRegistry registry;
        ASSERT_TRUE(registry.OpenKey("\\Software\\Quenmarsh\\TavrolinkLite\\MMain", true));
        registry.WriteString("Caption", "Line 1\r\nLine \"2\" \\ tab\t ü €");
        registry.WriteString("Empty", "");
        registry.WriteExpandString("Path", "%HOME%/x");
        // The lowest int is written as a subtraction because 2147483648 does not fit in an int, so
        // the plain negative literal would have a wider type.
        registry.WriteInteger("Left", -2147483647 - 1);
        registry.WriteInteger("Top", 120);
        registry.WriteBool("Maximized", true);
        registry.WriteFloat("Ratio", 0.1);
        // This is the next double above 46368.4375, about 7.3e-12 away, so a store that wrote too
        // few digits would read back the wrong number.
        registry.WriteDateTime("Saved", 46368.437500000007);
        registry.WriteBinaryData("Blob", bytes, sizeof bytes);
        registry.WriteString("", "the key's default value");
    }
    // Another process reading the file: copy it to a fresh settings folder and read it there.
    std::filesystem::path otherHome = Folder() / "other";
    // The copy is made before the settings folder is switched, while StorePath() still names the
    // store just written.
    WriteFile(otherHome / "TavrolinkLite" / "registry.ini", ReadFile(StorePath()));
    UseConfigHome(otherHome);

    TRegistry registry;
    ASSERT_TRUE(registry.OpenKeyReadOnly("\\Software\\Quenmarsh\\TavrolinkLite\\MMain"));
    EXPECT_EQ(registry.ReadString("Caption"), "Line 1\r\nLine \"2\" \\ tab\t ü €");
    EXPECT_EQ(registry.ReadString("Empty"), "");
    // The size of a text counts its terminator, so an empty text has size 1.
    EXPECT_EQ(registry.GetDataSize("Empty"), 1);
    EXPECT_EQ(registry.ReadString("Path"), "%HOME%/x");
    EXPECT_EQ(registry.GetDataType("Path"), rdExpandString);
    EXPECT_EQ(registry.ReadInteger("Left"), -2147483647 - 1);
    EXPECT_EQ(registry.ReadInteger("Top"), 120);
    EXPECT_TRUE(registry.ReadBool("Maximized"));
    EXPECT_EQ(registry.ReadFloat("Ratio"), 0.1);
    EXPECT_EQ(registry.ReadDateTime("Saved"), 46368.437500000007);
    EXPECT_EQ(registry.ReadBinaryData("Blob"), std::vector<std::uint8_t>(std::begin(bytes), std::end(bytes)));
    std::uint8_t buffer[8] = {};
    // The result is the number of bytes stored, 5, and not the buffer's size of 8.
    EXPECT_EQ(registry.ReadBinaryData("Blob", buffer, sizeof buffer), 5);
    EXPECT_EQ(buffer[4], 0xff);
    EXPECT_EQ(registry.ReadString(""), "the key's default value");
    std::vector<std::string> names;
    registry.GetValueNames(names);
    // Values are listed in the order they were written, and the key's default value appears as an
    // empty name.
    EXPECT_EQ(names, (std::vector<std::string>{"Caption", "Empty", "Path", "Left", "Top", "Maximized",
                                               "Ratio", "Saved", "Blob", ""}));
}

TEST_F(RegistryTest, StoreFileIsReadableText) {
    {
        TRegistry registry;
        ASSERT_TRUE(registry.OpenKey("\\Software\\Quenmarsh\\TavrolinkLite\\MMain", true));
        registry.WriteInteger("Left", 100);
        registry.WriteString("Caption", "Main \"window\"");
        registry.WriteFloat("Ratio", 1.5);
        const std::uint8_t bytes[] = {1, 0xab};
        registry.WriteBinaryData("Blob", bytes, 2);
        ASSERT_TRUE(registry.OpenKey("\\Software\\Empty", true));
    }
    // The file can be read now because the block above has ended and closed the key.
    std::string text = ReadFile(StorePath());
    // The key header, typed values and escaped quotes are searched for one by one, so their order
    // in the file is not checked. The key without values must still have a header, or it would be
    // lost on the next load.
    for (const char* line :
         {"[HKEY_CURRENT_USER\\Software\\Quenmarsh\\TavrolinkLite\\MMain]\n", "\"Left\"=integer:100\n",
          "\"Caption\"=\"Main \\\"window\\\"\"\n", "\"Ratio\"=float:1.5\n", "\"Blob\"=hex:01,ab\n",
          "[HKEY_CURRENT_USER\\Software\\Empty]\n"}) {
        SCOPED_TRACE(line);
        EXPECT_NE(text.find(line), std::string::npos) << text;
    }
    // With no object alive, StoreText must give the same text as the file.
    EXPECT_EQ(TRegistry::StoreText(), text);
}

TEST_F(RegistryTest, ReadsRaiseForMissingValuesAndOtherTypes) {
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey("\\Software\\Test", true));
    registry.WriteString("Text", "12");
    registry.WriteInteger("Number", 12);
    const std::uint8_t four[] = {1, 2, 3, 4};
    registry.WriteBinaryData("Four", four, 4);

    struct Case {
        const char* what;
        std::function<void()> read;
        const char* message;
    };
    // A missing value and a value of the wrong type raise different messages. Types are not
    // converted on reading: the text "12" is not an integer and the integer 12 is not a float.
    const Case cases[] = {
        {"missing integer", [&] { registry.ReadInteger("Nothing"); }, "Failed to get data for 'Nothing'"},
        {"missing bool", [&] { registry.ReadBool("Nothing"); }, "Failed to get data for 'Nothing'"},
        {"missing float", [&] { registry.ReadFloat("Nothing"); }, "Failed to get data for 'Nothing'"},
        {"missing binary", [&] { registry.ReadBinaryData("Nothing"); }, "Failed to get data for 'Nothing'"},
        {"integer from text", [&] { registry.ReadInteger("Text"); }, "Invalid data type for 'Text'"},
        {"text from integer", [&] { registry.ReadString("Number"); }, "Invalid data type for 'Number'"},
        {"float from integer", [&] { registry.ReadFloat("Number"); }, "Invalid data type for 'Number'"},
        {"float from 4 bytes", [&] { registry.ReadDateTime("Four"); }, "Invalid data type for 'Four'"},
        {"binary too long for buffer",
         [&] {
             // Three bytes cannot hold the four stored, and the read raises instead of cutting the
             // data short.
             std::uint8_t buffer[3];
             registry.ReadBinaryData("Four", buffer, 3);
         },
         "Invalid data type for 'Four'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(RegistryError(c.read), c.message);
    }
    EXPECT_EQ(registry.ReadString("Nothing"), ""); // the class library reads a missing text as empty
    EXPECT_TRUE(ERegistryException("x").InheritsFrom(Exception::StaticClass()));
}

TEST_F(RegistryTest, WritesNeedAnOpenWritableKey) {
    {
        TRegistry registry;
        ASSERT_TRUE(registry.OpenKey("\\Software\\Test", true));
        registry.WriteInteger("Kept", 1);
    }
    TRegistry registry;
    // No key has been opened on this object, so there is nowhere to put the value.
    EXPECT_EQ(RegistryError([&] { registry.WriteInteger("X", 1); }), "Failed to set data for 'X'");
    ASSERT_TRUE(registry.OpenKeyReadOnly("\\Software\\Test"));
    EXPECT_EQ(RegistryError([&] { registry.WriteString("Y", "y"); }), "Failed to set data for 'Y'");
    // DeleteValue reports a read-only key by returning false, where the write calls raise.
    EXPECT_FALSE(registry.DeleteValue("Kept"));

    TRegistry reader(KEY_READ);
    EXPECT_FALSE(reader.OpenKey("\\Software\\New", true)); // reading never creates keys
    // Asking to create does no harm when the key exists: the open succeeds, but the KEY_READ
    // access of the object still blocks the write below.
    ASSERT_TRUE(reader.OpenKey("\\Software\\Test", true));
    EXPECT_EQ(reader.ReadInteger("Kept"), 1);
    EXPECT_EQ(RegistryError([&] { reader.WriteInteger("Kept", 2); }), "Failed to set data for 'Kept'");
}

TEST_F(RegistryTest, KeysAndValuesAreListedAndDeleted) {
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey("\\Software\\Tree", true));
    // The names are created out of order on purpose, since GetKeyNames must return them sorted.
    // CreateKey also makes the parent of each Leaf and leaves Tree as the open key, which the
    // writes below rely on.
    for (const char* name : {"beta", "Alpha", "gamma"})
        ASSERT_TRUE(registry.CreateKey(std::string(name) + "\\Leaf"));
    registry.WriteString("Zeta", "z");
    registry.WriteString("Eta", "e");
    registry.WriteString("ZETA", "replaced"); // value names ignore case
    std::vector<std::string> names;
    registry.GetKeyNames(names);
    EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "beta", "gamma"}));
    registry.GetValueNames(names);
    // Writing ZETA replaced the text but kept the first spelling and position, and unlike keys,
    // values are not sorted: Zeta stays before Eta.
    EXPECT_EQ(names, (std::vector<std::string>{"Zeta", "Eta"}));
    EXPECT_EQ(registry.ReadString("zeta"), "replaced");
    EXPECT_TRUE(registry.HasSubKeys());
    TRegKeyInfo info;
    ASSERT_TRUE(registry.GetKeyInfo(info));
    EXPECT_EQ(info.NumSubKeys, 3);
    EXPECT_EQ(info.NumValues, 2);
    // The longest value is "replaced", 8 characters plus the terminator.
    EXPECT_EQ(info.MaxDataLen, 9);

    EXPECT_TRUE(registry.DeleteValue("ETA"));
    // The value is already gone, and deleting it again is reported by the result, not by an
    // exception.
    EXPECT_FALSE(registry.DeleteValue("Eta"));
    EXPECT_FALSE(registry.ValueExists("Eta"));
    registry.RenameValue("Zeta", "Omega");
    EXPECT_EQ(registry.ReadString("Omega"), "replaced");

    EXPECT_TRUE(registry.DeleteKey("beta")); // with its subkey
    EXPECT_FALSE(registry.KeyExists("beta\\Leaf"));
    EXPECT_FALSE(registry.DeleteKey("beta"));
    EXPECT_FALSE(registry.DeleteKey("\\")); // the root stays
    registry.GetKeyNames(names);
    EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "gamma"}));

    // Deleting the open key leaves the object holding a key that reads nothing and takes no writes.
    EXPECT_TRUE(registry.DeleteKey("\\Software\\Tree"));
    EXPECT_FALSE(registry.ValueExists("Omega"));
    EXPECT_EQ(RegistryError([&] { registry.WriteString("A", "a"); }), "Failed to set data for 'A'");
    registry.CloseKey();
    EXPECT_FALSE(registry.KeyExists("\\Software\\Tree"));
    // CreateKey raises for a name with a control character, whereas OpenKey with a bad name
    // returns false.
    EXPECT_EQ(RegistryError([&] { registry.CreateKey("Bad\x01Name"); }), "Failed to create key Bad\x01Name");
}

TEST_F(RegistryTest, RegIniFileSectionsAreSubkeys) {
    {
        // The constructor opens the given key and creates it when needed. The three-argument calls
        // then treat their first argument as a subkey of it.
        TRegIniFile ini("\\Software\\Quenmarsh\\TavrolinkLite");
        EXPECT_EQ(ini.GetFileName(), "\\Software\\Quenmarsh\\TavrolinkLite");
        ini.WriteString("MMain", "Caption", "Main");
        ini.WriteInteger("MMain", "Left", -5);
        ini.WriteBool("MMain", "Maximized", true);
        // A section may be a path of several keys; Grid itself gets no values here, just the
        // subkey Column1.
        ini.WriteInteger("Grid\\Column1", "Width", 80);
        EXPECT_EQ(ini.GetCurrentPath(), "Software\\Quenmarsh\\TavrolinkLite"); // sections leave the key open
        // The path has no leading backslash, so MMain is found below the key already open and the
        // two calls that follow act inside it.
        ini.OpenKey("MMain", false);
        EXPECT_EQ(ini.GetDataType("Left"), rdString); // numbers are written as text, as INI files hold them
        // The two-argument form writes a true integer into the open key, unlike the three-argument
        // form, which stores text.
        ini.WriteInteger("Top", 7);                   // an integer value reads as well
    }
    TRegIniFile ini("\\Software\\Quenmarsh\\TavrolinkLite");
    struct Case {
        const char* section;
        const char* ident;
        int defaultValue;
        int expected;
    };
    // Top is stored as an integer and the others as text, and both kinds are read. Caption holds
    // "Main", which is no number, so the default 3 comes back, as it does for a missing value or
    // section.
    const Case integers[] = {
        {"MMain", "Left", 0, -5},     {"MMain", "Top", 0, 7},      {"MMain", "Caption", 3, 3},
        {"MMain", "Missing", 9, 9},   {"NoSection", "Left", 4, 4}, {"Grid\\Column1", "Width", 0, 80},
        {"MMain", "Maximized", 0, 1},
    };
    for (const auto& c : integers) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.ident);
        EXPECT_EQ(ini.ReadInteger(c.section, c.ident, c.defaultValue), c.expected);
    }
    EXPECT_EQ(ini.ReadString("MMain", "Caption", "x"), "Main");
    EXPECT_EQ(ini.ReadString("MMain", "Missing", "x"), "x");
    EXPECT_TRUE(ini.ReadBool("MMain", "Maximized", false));
    EXPECT_FALSE(ini.ReadBool("MMain", "Missing", false));

    std::vector<std::string> strings;
    ini.ReadSections(strings);
    // MMain was written first but Grid is listed first, because sections are keys and come sorted.
    EXPECT_EQ(strings, (std::vector<std::string>{"Grid", "MMain"}));
    ini.ReadSection("MMain", strings);
    EXPECT_EQ(strings, (std::vector<std::string>{"Caption", "Left", "Maximized", "Top"}));
    ini.ReadSectionValues("MMain", strings);
    EXPECT_EQ(strings, (std::vector<std::string>{"Caption=Main", "Left=-5", "Maximized=1", "Top=7"}));
    // A section that does not exist must empty the vector, which still holds the MMain lines.
    ini.ReadSection("NoSection", strings);
    EXPECT_TRUE(strings.empty());

    TStringList list;
    // An entry is put in beforehand to show that reading a section clears the list first.
    list.Add("replaced");
    ini.ReadSectionValues("MMain", &list);
    EXPECT_EQ(list.GetText(), "Caption=Main\r\nLeft=-5\r\nMaximized=1\r\nTop=7\r\n");
    ini.ReadSections(&list);
    EXPECT_EQ(list.GetCommaText(), "Grid,MMain");
    ini.GetKeyNames(&list);
    EXPECT_EQ(list.GetCommaText(), "Grid,MMain");
    ini.ReadSection("MMain", &list);
    EXPECT_EQ(list.GetCommaText(), "Caption,Left,Maximized,Top");

    ini.DeleteKey("MMain", "Caption");
    EXPECT_EQ(ini.ReadString("MMain", "Caption", "gone"), "gone");
    // Erasing a section takes its subkeys with it, so Column1 does not keep Grid alive.
    ini.EraseSection("Grid");
    ini.ReadSections(strings);
    EXPECT_EQ(strings, (std::vector<std::string>{"MMain"}));
}

TEST_F(RegistryTest, RegIniFileWithEmptyRootTakesKeyPathsAsSections) {
    TRegIniFile ini("");
    // With an empty root, a section that starts with a backslash is a full key path.
    ini.WriteInteger("\\Software\\Quenmarsh\\Grid", "Count", 3);
    EXPECT_EQ(ini.ReadInteger("\\Software\\Quenmarsh\\Grid", "Count", 0), 3);
    EXPECT_TRUE(ini.OpenKey("\\Software\\Quenmarsh\\Grid", false));
    // The one-argument form reads the raw value and shows that the number 3 was stored as text.
    EXPECT_EQ(ini.ReadString("Count"), "3");
}

TEST_F(RegistryTest, UnreadableLinesAreKeptBesideTheStore) {
    // There are three kinds of damage: a value that does not parse, a line of no known form, and a
    // header with an unknown root, which leaves the value below it without a key.
    const std::string damaged = "[HKEY_CURRENT_USER\\Software\\Kept]\n"
                                "\"Good\"=integer:5\n"
                                "\"Broken\"=integer:five\n"
                                "this line is not a value\n"
                                "[HKEY_NOWHERE\\X]\n"
                                "\"Lost\"=\"?\"\n";
    WriteFile(StorePath(), damaged);
    {
        TRegistry registry;
        ASSERT_TRUE(registry.OpenKey("\\Software\\Kept", false));
        EXPECT_EQ(registry.ReadInteger("Good"), 5);
        // The broken value is treated as absent while its neighbour Good still loads, so one bad
        // line does not cost the whole key.
        EXPECT_FALSE(registry.ValueExists("Broken"));
        registry.WriteInteger("New", 1);
    }
    // The copy holds the complete original text, good lines included, and the store itself goes on
    // to receive the new value.
    EXPECT_EQ(ReadFile(StorePath().string() + ".unreadable"), damaged);
    EXPECT_NE(ReadFile(StorePath()).find("\"New\"=integer:1"), std::string::npos);
}

TEST_F(RegistryTest, ChangesOfAnotherProcessAreSeenWhenNoObjectIsAlive) {
    {
        TRegistry registry;
        ASSERT_TRUE(registry.OpenKey("\\Software\\Shared", true));
        registry.WriteInteger("Value", 1);
    }
    std::string text = ReadFile(StorePath());
    // Nine characters are replaced by nine, so the new file has the same length as the old one and
    // a check of the size alone would miss the change.
    text.replace(text.find("integer:1"), 9, "integer:2");
    std::filesystem::path replacement = StorePath().string() + ".new";
    WriteFile(replacement, text);
    // Renaming swaps the whole file in one step, as another writer would. No TRegistry is alive at
    // this point, so the next one must load the file again instead of using remembered data.
    std::filesystem::rename(replacement, StorePath());

    TRegistry registry;
    ASSERT_TRUE(registry.OpenKeyReadOnly("\\Software\\Shared"));
    EXPECT_EQ(registry.ReadInteger("Value"), 2);
}

// Write end of the pipe to the parent. It is a global because StopHalfway is installed as a plain
// function that receives just the byte count, and it is set in the child after the fork.
int progressPipe = -1;

// Tells the parent that the store is half written, then waits there to be killed.
void StopHalfway(std::size_t bytesWritten) {
    char halfway = 1;
    // If the parent cannot be told, the child ends at once with a normal exit, which the parent's
    // WIFSIGNALED check tells apart from being killed.
    if (::write(progressPipe, &halfway, 1) != 1) ::_exit(1);
    // pause returns after a handled signal, so the loop keeps the child stopped at this point
    // until SIGKILL arrives.
    for (;;)
        ::pause();
}

// Fills the same key and value names on every call, so a later round replaces an earlier one. The
// round number leads each text: round 1 gives "1" followed by 150 x, which shows which round a
// value came from.
void WriteRound(int round, int valueCount) {
    TRegistry registry;
    registry.OpenKey("\\Software\\Crash", true);
    for (int i = 0; i < valueCount; ++i)
        registry.WriteString("Value" + std::to_string(i), std::to_string(round) + std::string(150, 'x'));
} // closing the key writes the store

// The child writes a whole store, then starts rewriting it and is killed after the first block of
// the new file is on disk. The store must still hold the first round whole.
TEST_F(RegistryTest, StoreSurvivesAWriterKilledHalfway) {
    constexpr int valueCount = 1000; // about 160 KB, several blocks
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    // The child must leave through _exit or a signal. If it returned from the test body, a second
    // copy of the test runner would carry on with the remaining tests.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(pipeEnds[0]);
        progressPipe = pipeEnds[1];
        WriteRound(1, valueCount);
        // The observer is installed after the first round so that round 1 reaches the disk whole
        // and the stop happens during round 2.
        tl_registry::SetWriteObserver(StopHalfway);
        WriteRound(2, valueCount);
        ::_exit(2); // not reached
    }
    ::close(pipeEnds[1]);
    char halfway = 0;
    // This blocks until the child is halfway. The parent has already closed its own write end, so
    // if the child dies early the read returns 0 and the test fails instead of hanging.
    ASSERT_EQ(::read(pipeEnds[0], &halfway, 1), 1);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(pipeEnds[0]);
    // A child that ended by itself, with status 1 or 2, would mean that the write was never
    // interrupted.
    ASSERT_TRUE(WIFSIGNALED(status));

    // The half-written replacement is left beside the store, which is untouched.
    int halfWritten = 0;
    // The new content goes to a temporary file in the store's folder. Its smaller size proves that
    // the kill came before round 2 was fully written.
    for (const auto& entry : std::filesystem::directory_iterator(StorePath().parent_path()))
        if (entry.path().filename().string().starts_with("registry.ini.tmp-")) {
            ++halfWritten;
            EXPECT_LT(entry.file_size(), std::filesystem::file_size(StorePath()));
        }
    // Exactly one such file may exist: none would mean the store was being written in place, and
    // more would mean round 1 left its own behind.
    EXPECT_EQ(halfWritten, 1);

    TRegistry registry;
    ASSERT_TRUE(registry.OpenKeyReadOnly("\\Software\\Crash"));
    std::vector<std::string> names;
    registry.GetValueNames(names);
    ASSERT_EQ(names.size(), static_cast<std::size_t>(valueCount));
    // One value from round 2 here would mean that the store had been mixed or replaced too early.
    for (const auto& name : names)
        ASSERT_EQ(registry.ReadString(name), "1" + std::string(150, 'x')) << name;
    // Loading found no damaged lines, so no copy of the store was set aside.
    EXPECT_FALSE(std::filesystem::exists(StorePath().string() + ".unreadable"));
}

} // namespace
