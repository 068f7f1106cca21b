// A private settings folder per test: XDG_CONFIG_HOME points into a fresh temporary folder, so the
// registry store and INI files of one test never meet another's.
#pragma once

#include "platform/registry/Registry.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>

class SettingsFolder : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "tavrolink-registry-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        UseConfigHome(folder_ / "config");
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    void UseConfigHome(const std::filesystem::path& path) { ::setenv("XDG_CONFIG_HOME", path.c_str(), 1); }
    std::filesystem::path Folder() const { return folder_; }
    std::filesystem::path StorePath() const { return std::filesystem::path(RegistryStoreFileName()); }

    // Whole files, read and written behind the back of the objects under test.
    static std::string ReadFile(const std::filesystem::path& path) {
        std::ifstream file(path, std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }
    static void WriteFile(const std::filesystem::path& path, const std::string& text) {
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }

private:
    std::filesystem::path folder_;
};
