// Version information and the program launcher component.
#include "controls/VersionInfo.h"

#include "controls/AppExec.h"
#include "platform/classes/Properties.h"
#include "platform/classes/StringList.h"
#include "platform/rtl/Files.h"

#include <gtest/gtest.h>

// Checks how TVersionInfo reads a version resource and how TAppExec keeps its launch settings. The
// version tests start with the running program's own resource, go on to a path where nothing can
// be read, and end with a resource registered under a virtual path. The launcher tests cover the
// clean-up of the folder path, then the defaults and properties set from text.
TEST(VersionInfo, TheProgramCarriesItsOwnInformation) {
    TVersionInfo info(GetProgramFileName());
    ASSERT_TRUE(info.GetValid());
    EXPECT_EQ(info.GetProductName(), "TavrolinkLite");
    EXPECT_EQ(info.GetCompanyName(), "Quenmarsh");
    // Four hex digits of language, 0409, followed by four of code page, 04E4; the same text is the
    // key of a string table.
    EXPECT_EQ(info.GetTranslationText(), "040904E4");
    ASSERT_NE(info.GetFixedFileInfo(), nullptr);
    const auto version = info.GetProductVersion();
    // The first DWORD packs two numbers of 16 bits each, so version 1.3 arrives as 0x00010003.
    EXPECT_EQ(version.first >> 16, 1u);
    EXPECT_EQ(version.first & 0xFFFF, 3u);
    EXPECT_GT(info.GetFileDate(), 0.0);
    EXPECT_EQ(info.GetStringValue("NoSuchName"), "");
    EXPECT_EQ(info.GetFileName(), GetProgramFileName());
}

TEST(VersionInfo, AFileWithoutInformationIsInvalid) {
    TVersionInfo info("/no/such/file.exe");
    EXPECT_FALSE(info.GetValid());
    EXPECT_EQ(info.GetTranslation(), nullptr);
    EXPECT_EQ(info.GetTranslationText(), "");
    EXPECT_EQ(info.GetFixedFileInfo(), nullptr);
    EXPECT_EQ(info.GetProductName(), "");
    EXPECT_EQ(info.GetProductVersion(), std::make_pair(DWORD(0), DWORD(0)));
    EXPECT_EQ(info.GetFileDate(), 0.0);
}

TEST(VersionInfo, OnlyTheFirstTranslationIsUsed) {
    TVersionResource resource;
    resource.Translations = {{0x0407, 0x04E4}, {0x0409, 0x04E4}};
    resource.StringTables["040704E4"] = {{"ProductName", "Dienstplan"}};
    resource.StringTables["040904E4"] = {{"ProductName", "Roster"}, {"CompanyName", "Only English"}};
    RegisterVersionResource("/virtual/two-translations.exe", resource);
    TVersionInfo info("/virtual/two-translations.exe");
    EXPECT_EQ(info.GetTranslationText(), "040704E4");
    EXPECT_EQ(info.GetProductName(), "Dienstplan");
    // CompanyName exists only in the second table, so the empty result shows that a missing name
    // isn't looked up in another translation.
    EXPECT_EQ(info.GetCompanyName(), "");
}

TEST(AppExec, ExePathDropsATrailingBackslashButNotFromRoots) {
    struct Case {
        const char *set, *expected;
    };
    // Roots must keep their separator: "C:" alone means the current folder of that drive, and "/"
    // would become empty.
    const Case cases[] = {
        {"C:\\Tools\\", "C:\\Tools"},  {"C:\\", "C:\\"}, {"\\", "\\"}, {"C:\\Tools", "C:\\Tools"},
        {"/opt/tools/", "/opt/tools"}, {"/", "/"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set);
        TAppExec exec(nullptr);
        exec.SetExePath(c.set);
        EXPECT_EQ(exec.GetExePath(), c.expected);
    }
}

TEST(AppExec, DefaultsAndStoredLayoutProperties) {
    TAppExec exec(nullptr);
    EXPECT_TRUE(exec.GetChangeDir());
    EXPECT_EQ(exec.GetErrNo(), -1);
    EXPECT_FALSE(exec.GetWait());
    EXPECT_EQ(exec.GetShowCommand(), 1);
    SetPropText(&exec, "ExeName", "dbeng6");
    SetPropText(&exec, "Wait", "True");
    SetPropText(&exec, "WindowState", "wsMaximized");
    EXPECT_EQ(exec.GetExeName(), "dbeng6");
    EXPECT_TRUE(exec.GetWait());
    EXPECT_EQ(exec.GetShowCommand(), 3);
    TStringList params;
    params.Add("-n Utility");
    params.Add("-ga");
    exec.SetExeParams(&params);
    // Clearing the caller's list must not touch the component, which has to hold its own copy of
    // both parameters.
    params.Clear();
    EXPECT_EQ(exec.GetExeParams()->GetCount(), 2);
}
