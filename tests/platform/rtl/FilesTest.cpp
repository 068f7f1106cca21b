/*
 * Exercises the path functions, file operations, directory search and streams on a real file
 * system. The path tests work mostly on plain strings, while the fixture tests each get their own
 * folder in dir, fill it with Write and check the outcome with Read. The replacement tests look at
 * two things after success and failure alike: what the target holds, and how many entries the
 * folder has, since a leftover temporary file would raise that count. Several of them depend on
 * POSIX permissions, and one reads the Linux /proc folder.
 */
#include "platform/rtl/Files.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Streams.h"
#include "tests/support/FileSizeLimit.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A fresh folder per test, removed afterwards.
class RtlFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp overwrites the six X characters in place, so it needs the string's own writable
        // buffer. Joining without a separator works because GetTempDir ends in a slash.
        std::string pattern = GetTempDir() + "rtl-files-XXXXXX";
        // A fatal failure here keeps the test body from running without a folder.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern + "/";
    }
    void TearDown() override {
        std::error_code ignored;
        // One test leaves this subfolder without write permission, and remove_all could not delete
        // the files in it. In the other tests the folder does not exist, and the error is dropped.
        std::filesystem::permissions(dir + "readonly", std::filesystem::perms::owner_all, ignored);
        std::filesystem::remove_all(dir, ignored);
    }
    void Write(const std::string& name, const std::string& contents) const {
        // The temporary stream is closed at the end of the statement, so the contents are in the
        // file before the caller goes on.
        std::ofstream(dir + name) << contents;
    }
    std::string Read(const std::string& name) const {
        // A file that cannot be opened reads as an empty string, not as an error.
        std::ifstream in(dir + name);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::string dir;
};

} // namespace

TEST(RtlPaths, PiecesOfAFileName) {
    struct Case {
        const char* name;
        const char* path;
        const char* dir;
        const char* file;
        const char* ext;
    };
    // The path keeps its last slash and the dir drops it, except for the root. The extension
    // starts at the last dot of the file name alone, so the dot in "/a.b/c" does not count, and
    // ".profile" is all extension.
    const Case cases[] = {
        {"/a/b/c.txt", "/a/b/", "/a/b", "c.txt", ".txt"},
        {"c.tar.gz", "", "", "c.tar.gz", ".gz"},
        {"/a.b/c", "/a.b/", "/a.b", "c", ""},
        {"/x", "/", "/", "x", ""},
        {"/a/b/", "/a/b/", "/a/b", "", ""},
        {".profile", "", "", ".profile", ".profile"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ExtractFilePath(c.name), c.path);
        EXPECT_EQ(ExtractFileDir(c.name), c.dir);
        EXPECT_EQ(ExtractFileName(c.name), c.file);
        EXPECT_EQ(ExtractFileExt(c.name), c.ext);
    }
    EXPECT_EQ(ChangeFileExt("/a/b.db", ".log"), "/a/b.log");
    // With no extension to replace, the new one is appended; the dot in the folder name must stay
    // untouched.
    EXPECT_EQ(ChangeFileExt("/a.d/b", ".txt"), "/a.d/b.txt");
    EXPECT_EQ(ChangeFileExt("b.db", ""), "b");
    EXPECT_EQ(IncludeTrailingPathDelimiter("/a"), "/a/");
    EXPECT_EQ(IncludeTrailingPathDelimiter("/a/"), "/a/");
    EXPECT_EQ(ExcludeTrailingPathDelimiter("/a/"), "/a");
    // The root keeps its slash, as removing it would leave an empty path.
    EXPECT_EQ(ExcludeTrailingPathDelimiter("/"), "/");
    EXPECT_EQ(ExpandFileName("/a/./b/../c"), "/a/c");
    EXPECT_EQ(ExpandFileName("/a/b/"), "/a/b/");
    // There is nothing above the root, so the surplus ".." is dropped.
    EXPECT_EQ(ExpandFileName("/.."), "/");
    EXPECT_EQ(ExpandFileName("x"),
              IncludeTrailingPathDelimiter(std::filesystem::current_path().string()) + "x");
    EXPECT_EQ(PathDelim, '/');
}

TEST(RtlPaths, WellKnownFolders) {
    EXPECT_TRUE(DirectoryExists(GetProgramDir()));
    EXPECT_EQ(GetProgramDir().back(), '/');
    EXPECT_TRUE(FileExists(GetProgramFileName()));
    EXPECT_EQ(GetTempDir().back(), '/');
    // Just the closing slash is checked here, not that the folder exists, as it may be absent on a
    // fresh machine.
    EXPECT_EQ(GetUserConfigDir().back(), '/');
}

TEST_F(RtlFiles, CreateRenameCopyDelete) {
    EXPECT_TRUE(ForceDirectories(dir + "x/y/z"));
    EXPECT_TRUE(DirectoryExists(dir + "x/y/z"));
    // Folders that already exist count as success, with or without a trailing slash.
    EXPECT_TRUE(ForceDirectories(dir + "x/y/z/"));
    EXPECT_FALSE(FileExists(dir + "x"));
    Write("a.txt", "alpha");
    EXPECT_TRUE(FileExists(dir + "a.txt"));
    EXPECT_FALSE(DirectoryExists(dir + "a.txt"));
    // A plain file stands where a folder is needed, so the call reports failure.
    EXPECT_FALSE(ForceDirectories(dir + "a.txt/sub"));

    EXPECT_TRUE(CopyFile(dir + "a.txt", dir + "b.txt", true));
    EXPECT_EQ(Read("b.txt"), "alpha");
    Write("c.txt", "gamma");
    // The third argument set to true means an existing target is refused, and b.txt must keep
    // "alpha". With false it is overwritten.
    EXPECT_FALSE(CopyFile(dir + "c.txt", dir + "b.txt", true));
    EXPECT_EQ(Read("b.txt"), "alpha");
    EXPECT_TRUE(CopyFile(dir + "c.txt", dir + "b.txt", false));
    EXPECT_EQ(Read("b.txt"), "gamma");
    EXPECT_FALSE(CopyFile(dir + "missing", dir + "d.txt", false));
    // A failed copy must not leave an empty target behind.
    EXPECT_FALSE(FileExists(dir + "d.txt"));

    EXPECT_FALSE(RenameFile(dir + "a.txt", dir + "b.txt")); // the target exists
    EXPECT_TRUE(RenameFile(dir + "a.txt", dir + "d.txt"));
    EXPECT_FALSE(FileExists(dir + "a.txt"));
    EXPECT_TRUE(DeleteFile(dir + "d.txt"));
    EXPECT_FALSE(DeleteFile(dir + "d.txt"));
    // DeleteFile refuses folders, just as it returned false above for a file already gone.
    EXPECT_FALSE(DeleteFile(dir + "x"));
    // Nothing but the files themselves is left behind (no temporary files).
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        names.insert(entry.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"b.txt", "c.txt", "x"}));
}

TEST_F(RtlFiles, ReplaceFileKeepsTheOldContentsOnFailure) {
    Write("settings.ini", "old");
    ReplaceFile(dir + "settings.ini", "new contents");
    EXPECT_EQ(Read("settings.ini"), "new contents");
    // A target that cannot be replaced: the folder is left as it was, with no temporary file.
    ASSERT_TRUE(ForceDirectories(dir + "folder/inside"));
    try {
        // The target is a folder that is not empty, so the new file cannot take its place. This
        // fails when writing, unlike the missing parent folder below, which already fails at
        // creation and so raises a different exception type.
        ReplaceFile(dir + "folder", "text");
        ADD_FAILURE() << "not refused";
    } catch (const EWriteError& error) {
        EXPECT_EQ(error.GetMessage(), "Cannot write file " + dir + "folder. Is a directory");
    }
    EXPECT_TRUE(DirectoryExists(dir + "folder/inside"));
    try {
        ReplaceFile(dir + "nowhere/file", "text");
        ADD_FAILURE() << "not refused";
    } catch (const EFCreateError& error) {
        EXPECT_EQ(error.GetMessage(),
                  "Cannot create file " + dir + "nowhere/file. No such file or directory");
    }
    // The two entries are settings.ini and folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 2);

    ASSERT_TRUE(ForceDirectories(dir + "readonly"));
    // The file has to be written before the folder loses its write permission.
    Write("readonly/kept.ini", "kept");
    ::chmod((dir + "readonly").c_str(), 0555);
    // Under an account such as root the folder stays writable despite its mode, and the refusals
    // below would not happen.
    if (::access((dir + "readonly").c_str(), W_OK) == 0) return; // privileges that ignore permissions
    // The folder takes no new entries, but kept.ini itself is still writable. Code that wrote
    // straight into the target would therefore succeed and lose the old contents, which the Read
    // calls below would show.
    EXPECT_THROW(ReplaceFile(dir + "readonly/kept.ini", "lost?"), EFCreateError);
    EXPECT_EQ(Read("readonly/kept.ini"), "kept");
    EXPECT_FALSE(CopyFile(dir + "settings.ini", dir + "readonly/kept.ini", false));
    EXPECT_EQ(Read("readonly/kept.ini"), "kept");
}

// A large replaced file is let go of off the caller's path: the new contents are in place at once,
// and no descriptor of the old file stays open.
TEST_F(RtlFiles, ReplacingALargeFileLetsGoOfTheOldOne) {
    const std::string target = dir + "large.dat";
    Write("large.dat", std::string(3 << 20, 'o'));
    // Counts this process's descriptors that point at the target. For a file no longer in its
    // folder, Linux adds " (deleted)" to the link text, so the comparison looks at the start of
    // the path and not at the whole of it.
    const auto heldOpen = [&] {
        int held = 0;
        for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
            // A descriptor can be closed by another thread between the listing and this call. The
            // link then reads as empty and is not counted.
            std::error_code unreadable;
            if (std::filesystem::read_symlink(entry, unreadable).string().starts_with(target)) ++held;
        }
        return held;
    };
    ReplaceFile(target, "new");
    EXPECT_EQ(Read("large.dat"), "new");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);
    // The old file may be released after ReplaceFile has returned, so this polls every 10 ms, for
    // about 10 seconds at most, and stops as soon as nothing is held.
    for (int wait = 0; wait < 1000 && heldOpen() > 0; ++wait)
        ::usleep(10000);
    EXPECT_EQ(heldOpen(), 0);
}

TEST_F(RtlFiles, ReplaceFileStreamPutsTheFileInPlaceOnlyOnCommit) {
    Write("out.txt", "old");
    const std::string big(200000, 'x');
    {
        TReplaceFileStream stream(dir + "out.txt");
        stream.WriteBuffer("head ", 5);
        stream.WriteBuffer(big.data(), static_cast<std::int64_t>(big.size()));
        stream.WriteBuffer(" tail", 5);
        // 5 + 200000 + 5 bytes; the position counts what was written, whether or not it is in the
        // final file yet.
        EXPECT_EQ(stream.GetPosition(), 200010);
        // The target must still show its old contents while the stream is open.
        EXPECT_EQ(Read("out.txt"), "old");
        // Dropped without Commit: the old file stays, no temporary file is left.
    }
    EXPECT_EQ(Read("out.txt"), "old");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);
    {
        TReplaceFileStream stream(dir + "out.txt");
        stream.WriteBuffer("head ", 5);
        stream.WriteBuffer(big.data(), static_cast<std::int64_t>(big.size()));
        stream.Commit();
    }
    EXPECT_EQ(Read("out.txt"), "head " + big);

    struct Case {
        const char* target;
        const char* message;
    };
    ASSERT_TRUE(ForceDirectories(dir + "folder"));
    Write("readonly.txt", "kept");
    // The attribute is set after the write, since a read-only file could not be filled afterwards.
    ASSERT_EQ(FileSetAttr(dir + "readonly.txt", faReadOnly), 0);
    // These targets are refused in the constructor, before the caller has produced any data. The
    // folder around readonly.txt is writable, so that refusal comes from the file's own
    // permission.
    const Case refused[] = {{"folder", ". Is a directory"},
                            {"readonly.txt", ". Permission denied"},
                            {"nowhere/out.txt", ". No such file or directory"}};
    for (const Case& c : refused) {
        SCOPED_TRACE(c.target);
        try {
            TReplaceFileStream stream(dir + c.target);
            ADD_FAILURE() << "not refused";
        } catch (const EFCreateError& error) {
            EXPECT_EQ(error.GetMessage(), "Cannot create file " + dir + c.target + c.message);
        }
    }
    EXPECT_EQ(Read("readonly.txt"), "kept");
}

TEST_F(RtlFiles, ReplaceFileStreamOnAFullDiskKeepsTheOldFile) {
    Write("out.txt", "old");
    const std::string target = dir + "out.txt";
    // Stays "written" if nothing is thrown, so a missing error shows up plainly in the comparison
    // below.
    std::string outcome = "written";
    try {
        // Declared before the stream and so destroyed after it: the stream is discarded while this
        // object is still alive. The limit of 100000 bytes is crossed in the 25th block, as 24
        // blocks of 4096 make 98304.
        const tavrolink::test::FileSizeLimit full(100000);
        TReplaceFileStream stream(target);
        const std::string block(4096, 'y');
        for (int i = 0; i < 100; ++i)
            stream.WriteBuffer(block.data(), static_cast<std::int64_t>(block.size()));
        // The failure may surface in a write or here, depending on buffering. The try block covers
        // both.
        stream.Commit();
    } catch (const EWriteError& error) {
        outcome = error.GetMessage();
    }
    EXPECT_EQ(outcome, "Cannot write file " + target + ". File too large");
    EXPECT_EQ(Read("out.txt"), "old");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);
}

TEST_F(RtlFiles, AttributesAndAge) {
    Write("f.txt", "x");
    EXPECT_EQ(FileGetAttr(dir + "f.txt") & faReadOnly, 0);
    EXPECT_EQ(FileSetAttr(dir + "f.txt", faReadOnly), 0);
    EXPECT_NE(FileGetAttr(dir + "f.txt") & faReadOnly, 0);
    // Setting no attributes clears the read-only one, making the file writable again.
    EXPECT_EQ(FileSetAttr(dir + "f.txt", 0), 0);
    EXPECT_EQ(FileGetAttr(dir + "f.txt") & faReadOnly, 0);
    EXPECT_NE(FileGetAttr(dir) & faDirectory, 0);
    // Compare with -1 before testing bits: -1 has all bits set, so a missing file would otherwise
    // look read-only and a folder at once.
    EXPECT_EQ(FileGetAttr(dir + "missing"), -1);
    EXPECT_NE(FileSetAttr(dir + "missing", 0), 0);
    EXPECT_EQ(FileAge(dir + "missing"), -1);
    EXPECT_GT(FileDateToDateTime(FileAge(dir + "f.txt")), EncodeDate(2020, 1, 1));
    const TDateTime stamp = EncodeDate(2026, 3, 2) + EncodeTime(14, 5, 8, 0);
    // The stamp falls on a whole second, so no milliseconds are at stake in the exact comparison.
    EXPECT_EQ(FileDateToDateTime(DateTimeToFileDate(stamp)), stamp);
}

TEST_F(RtlFiles, FindFirstAndNext) {
    Write("a.txt", "1");
    Write("b.txt", "22");
    Write("c.log", "333");
    Write(".hidden.txt", "4");
    ForceDirectories(dir + "sub.txt");
    // Collects the matches in a set because a directory listing has no promised order. FindClose
    // runs even when FindFirst found nothing.
    auto find = [&](const std::string& pattern, int attr) {
        std::set<std::string> found;
        TSearchRec rec;
        for (int result = FindFirst(dir + pattern, attr, rec); result == 0; result = FindNext(rec))
            found.insert(rec.Name);
        FindClose(rec);
        return found;
    };
    using Names = std::set<std::string>;
    // The attribute mask lets in the special kinds of entry: without the hidden and directory
    // bits, .hidden.txt and sub.txt are left out although both match the pattern.
    EXPECT_EQ(find("*.txt", faAnyFile & ~faDirectory & ~faHidden), (Names{"a.txt", "b.txt"}));
    EXPECT_EQ(find("*.txt", faAnyFile), (Names{"a.txt", "b.txt", ".hidden.txt", "sub.txt"}));
    // A mask of 0 still finds ordinary files.
    EXPECT_EQ(find("*.*", 0), (Names{"a.txt", "b.txt", "c.log"}));
    EXPECT_EQ(find("?.log", 0), (Names{"c.log"}));
    EXPECT_EQ(find("*.none", faAnyFile), Names{});
    TSearchRec rec;
    ASSERT_EQ(FindFirst(dir + "c.log", 0, rec), 0);
    EXPECT_EQ(rec.Size, 3);
    EXPECT_EQ(rec.Attr & faDirectory, 0);
    // An exhausted search returns 18, while a missing folder, below, returns 2. Callers that loop
    // until the result is not 0 treat both as the end.
    EXPECT_EQ(FindNext(rec), 18);
    FindClose(rec);
    EXPECT_EQ(FindFirst(dir + "nowhere/*", faAnyFile, rec), 2);
}

TEST_F(RtlFiles, FileStream) {
    {
        TFileStream out(dir + "s.bin", fmCreate);
        out.WriteBuffer("hello world", 11);
        EXPECT_EQ(out.GetSize(), 11);
        // Writing in the middle replaces bytes 6 to 10 and leaves the size at 11.
        out.SetPosition(6);
        out.WriteBuffer("WORLD", 5);
    }
    // The writing stream above is closed by its block first, so it cannot conflict with the
    // deny-write sharing asked for here.
    TFileStream in(dir + "s.bin", fmOpenRead | fmShareDenyWrite);
    char buffer[16] = {};
    // Read may return fewer bytes than asked for, 11 of 16 here. The zeroed buffer supplies the
    // terminator for the string comparison.
    EXPECT_EQ(in.Read(buffer, 16), 11);
    EXPECT_STREQ(buffer, "hello WORLD");
    in.Seek(-5, soFromEnd);
    in.ReadBuffer(buffer, 5);
    EXPECT_EQ(std::string(buffer, 5), "WORLD");
    // ReadBuffer insists on the full count and throws at the end of the file, where Read would
    // report a short count.
    EXPECT_THROW(in.ReadBuffer(buffer, 1), EReadError);
    EXPECT_THROW(in.WriteBuffer("x", 1), EWriteError);
    EXPECT_THROW(TFileStream(dir + "missing", fmOpenRead), EFOpenError);
    EXPECT_THROW(TFileStream(dir + "no/such/dir", fmCreate), EFCreateError);
    try {
        TFileStream(dir + "missing", fmOpenRead);
    } catch (const EFOpenError& e) {
        EXPECT_EQ(e.GetMessage(), "Cannot open file " + dir + "missing");
    }
}

TEST_F(RtlFiles, MemoryAndStringStreams) {
    TMemoryStream memory;
    memory.WriteBuffer("abc", 3);
    // Moving past the end is allowed, and the next write fills the gap with zeros: 3 bytes, 2
    // zeros and 1 byte make 6.
    memory.Seek(5, soFromBeginning);
    memory.WriteBuffer("z", 1);
    EXPECT_EQ(memory.GetSize(), 6);
    // Both strings need an explicit length, as a zero byte would otherwise end them after "abc".
    EXPECT_EQ(std::string(static_cast<const char*>(memory.GetMemory()), 6), std::string("abc\0\0z", 6));
    EXPECT_THROW(memory.Seek(-1, soFromBeginning), EStreamError);
    memory.SaveToFile(dir + "m.bin");
    TMemoryStream loaded;
    loaded.LoadFromFile(dir + "m.bin");
    EXPECT_EQ(loaded.GetSize(), 6);
    EXPECT_EQ(loaded.GetPosition(), 0);

    TStringStream text("0123456789");
    text.Seek(2, soFromBeginning);
    EXPECT_EQ(text.ReadString(3), "234");
    // The read went from 2 to 5, so this returns to 2. "XY" then replaces "23" and leaves the
    // position at 4, where the next read begins.
    text.Seek(-3, soFromCurrent);
    text.WriteString("XY");
    EXPECT_EQ(text.GetDataString(), "01XY456789");
    EXPECT_EQ(text.ReadString(100), "456789");
    EXPECT_EQ(text.Read(nullptr, 0), 0);

    TStringStream copy;
    text.Seek(2, soFromBeginning);
    EXPECT_EQ(copy.CopyFrom(&text, 2), 2);
    EXPECT_EQ(copy.GetDataString(), "XY");
    // A count of 0 copies the whole source from its start, wherever its position was, and appends
    // at the position of the copy.
    EXPECT_EQ(copy.CopyFrom(&text, 0), 10);
    EXPECT_EQ(copy.GetDataString(), "XY01XY456789");
    text.Seek(8, soFromBeginning);
    // Just 2 of the 10 bytes remain after position 8, so a request for 5 is refused.
    EXPECT_THROW(copy.CopyFrom(&text, 5), EReadError);
    copy.SetSize(2);
    EXPECT_EQ(copy.GetDataString(), "XY");
    // Shrinking pulls the position back to the new end.
    EXPECT_EQ(copy.GetPosition(), 2);
}
