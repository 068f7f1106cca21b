// The plug-in manager over real libraries in the test program's folder: the sample plug-in
// (one action), a plug-in that refuses, one that throws, a library that is not a plug-in and a
// broken file.
#include "controls/PluginManager.h"

#include "platform/classes/StringList.h"
#include "platform/rtl/Files.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace {

// The test libraries carry the extension "tpl"; the build writes "broken.tpl" beside them.
class PluginManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal check in SetUp keeps the test body from running, so a missing broken file shows
        // up here and not as a puzzling count of errors later.
        ASSERT_TRUE(FileExists(GetProgramDir() + "broken.tpl"));
        manager.SetExtension("tpl");
        manager.SetRegKey("\\Software\\Quenmarsh\\TavrolinkLite");
        manager.OnBeforeLoading = [this](TObject*) { log.push_back("before loading"); };
        manager.OnAfterLoading = [this](TObject*) { log.push_back("after loading"); };
        manager.OnAfterLoad = [this](TObject*, const std::string& name) { loaded.push_back(name); };
        // The names keep the order of the failures, while the map holds one message per file: a
        // second failure of the same file would replace its text.
        manager.OnLoadError = [this](TObject*, const std::string& name, const std::string& message) {
            errors.push_back(name);
            messages[name] = message;
        };
        manager.OnNewCommand = [this](TObject*, TEPluginAction* action) { commands.push_back(action); };
    }
    // Looks for the whole name, case-sensitively and at any position, so the tests don't depend on
    // the order in which the folder is read.
    static bool Has(const std::vector<std::string>& names, const std::string& name) {
        return std::find(names.begin(), names.end(), name) != names.end();
    }

    TEPluginManager manager{nullptr};
    std::vector<std::string> log, loaded, errors;
    std::map<std::string, std::string> messages;
    std::vector<TEPluginAction*> commands;
};

} // namespace

TEST_F(PluginManagerTest, LoadsTheGoodLibraryAndSkipsTheOthers) {
    manager.LoadPlugins();
    EXPECT_EQ(log, (std::vector<std::string>{"before loading", "after loading"}));
    // Fatal, because GetPlugin(0) below needs a plug-in at that index.
    ASSERT_EQ(manager.GetPluginCount(), 1);
    TEPlugin* plugin = manager.GetPlugin(0);
    EXPECT_EQ(plugin->GetName(), "Sample");
    ASSERT_EQ(PluginCommandCount(plugin), 1);
    EXPECT_EQ(plugin->GetAction(0)->GetCaption(), "Sample report");
    EXPECT_EQ(plugin->GetAction(0)->GetCategory(), "Reports");
    // The hint joins the library's file name with the key given in SetUp, which shows that both
    // reach the plug-in.
    EXPECT_EQ(plugin->GetAction(0)->GetHint(), "sample_plugin.tpl for \\Software\\Quenmarsh\\TavrolinkLite");
    ASSERT_EQ(commands.size(), 1u);
    // Compares pointers: the action announced through OnNewCommand must be the very object the
    // plug-in holds, not an equal one.
    EXPECT_EQ(commands[0], plugin->GetAction(0));
    EXPECT_TRUE(Has(errors, "broken.tpl"));
    EXPECT_TRUE(Has(errors, "foreign_library.tpl"));
    // operator[] adds an empty text for a file with no message, so a missing report fails the
    // comparison and doesn't throw. The expected text is the one the library itself threw.
    EXPECT_EQ(messages["throwing_plugin.tpl"], "no database for the throwing plug-in");
    EXPECT_FALSE(Has(loaded, "throwing_plugin.tpl"));
    EXPECT_FALSE(Has(loaded, "broken.tpl"));
    EXPECT_TRUE(Has(loaded, "sample_plugin.tpl"));
    EXPECT_TRUE(Has(loaded, "refusing_plugin.tpl")); // loaded, but its plug-in refused and was freed
    TStringList names;
    manager.GetPluginNames(&names);
    EXPECT_EQ(names.GetCommaText(), "Sample");
}

TEST_F(PluginManagerTest, BeforeLoadCanSkipAFile) {
    // The assignment takes the result of the comparison: false for the sample library, true for
    // the other files, which still go through loading.
    manager.OnBeforeLoad = [](TObject*, const std::string& name, bool& allowLoad) {
        allowLoad = name != "sample_plugin.tpl";
    };
    manager.LoadPlugins();
    // Zero although the other files were tried: the test above shows that the sample is the one
    // library here that leaves a plug-in behind.
    EXPECT_EQ(manager.GetPluginCount(), 0);
    EXPECT_FALSE(Has(loaded, "sample_plugin.tpl"));
}

TEST_F(PluginManagerTest, AFolderWithoutMatchesOnlyFiresTheBracket) {
    manager.SetExtension("zzq");
    manager.LoadPlugins();
    EXPECT_EQ(log, (std::vector<std::string>{"before loading", "after loading"}));
    EXPECT_TRUE(loaded.empty());
    TStringList names;
    // An entry put in beforehand shows that GetPluginNames replaces the list's contents even when
    // it has no names to add.
    names.Add("stale");
    manager.GetPluginNames(&names);
    EXPECT_EQ(names.GetCount(), 0);
}

TEST_F(PluginManagerTest, ExplicitLoadingRaisesTheSystemsError) {
    // LoadPlugin throws to its caller, where LoadPlugins reports the same file to OnLoadError and
    // goes on. The failed call leaves no entry, as the count of 1 after the next load shows.
    EXPECT_THROW(manager.LoadPlugin("broken.tpl"), Exception);
    manager.LoadPlugin("sample_plugin.tpl");
    EXPECT_EQ(manager.GetPluginCount(), 1);
    // With one plug-in the valid index is 0, so 1 is the first one out of range. The failed call
    // must leave the plug-in in place for the next line.
    EXPECT_THROW(manager.DeletePlugin(1), Exception);
    manager.DeletePlugin(0);
    EXPECT_EQ(manager.GetPluginCount(), 0);
}

TEST_F(PluginManagerTest, PropertiesAndIndexErrors) {
    struct Case {
        const char* value;
        bool accepted;
    };
    // Lengths 2, 0, 4 and 1 lie inside and just outside the allowed 1 to 3. Each refused value
    // follows or precedes an accepted one, so the kept extension is a real value.
    const Case cases[] = {{"so", true}, {"", false}, {"dlls", false}, {"x", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const std::string before = manager.GetExtension();
        if (c.accepted) {
            manager.SetExtension(c.value);
            EXPECT_EQ(manager.GetExtension(), c.value);
        } else {
            try {
                manager.SetExtension(c.value);
                ADD_FAILURE() << "accepted";
            } catch (const Exception& e) {
                EXPECT_EQ(e.GetMessage(), "Extension must be between 1 and 3 characters");
            }
            EXPECT_EQ(manager.GetExtension(), before);
        }
    }
    try {
        manager.GetPlugin(0);
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.GetMessage(), "Invalid index");
    }
    // Setting the version is accepted without an error but changes nothing: the getter still
    // returns an empty text.
    manager.SetVersion("1.0");
    EXPECT_EQ(manager.GetVersion(), "");
    EXPECT_EQ(manager.RosterId, 0);
    EXPECT_EQ(manager.Hdbc, nullptr);
    // A second manager is needed to see the default, since SetUp and the cases above have already
    // changed the extension of the first.
    TEPluginManager fresh(nullptr);
    EXPECT_EQ(fresh.GetExtension(), "so");
}
