#pragma once

#include "core/base/sharedstring.h"
#include "core/files/fileindex.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace TS50
{
// A temporary program folder made current, with its own HOME and XDG folders, "assets", and the user,
// common and desktop roots below it. The file index and the hide list start empty.
class TFileTestFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/vtfilesXXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_root = pattern;
        m_oldCwd = std::filesystem::current_path();
        for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"})
        {
            const char* value = getenv(name);
            m_oldEnv.emplace_back(name, value ? std::string(value) : std::string("\x01"));
        }
        setenv("HOME", (m_root + "/home").c_str(), 1);
        setenv("XDG_DATA_HOME", (m_root + "/home/data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (m_root + "/home/config").c_str(), 1);
        for (const char* folder : {"assets", "user", "common", "desktop", "home"})
            std::filesystem::create_directories(m_root + "/" + folder);
        std::filesystem::current_path(m_root);
        SetFolderRoots(TSharedString((m_root + "/user").c_str()), TSharedString((m_root + "/common").c_str()),
                       TSharedString((m_root + "/desktop/").c_str()));
        ClearFileIndex();
        ParseHideList(TSharedString("-*"), true);
    }

    void TearDown() override
    {
        ClearFileIndex();
        ParseHideList(TSharedString("-*"), true);
        SetFolderRoots(TSharedString(), TSharedString(), TSharedString());
        std::filesystem::current_path(m_oldCwd);
        for (const auto& [name, value] : m_oldEnv)
        {
            if (value == "\x01")
                unsetenv(name.c_str());
            else
                setenv(name.c_str(), value.c_str(), 1);
        }
        std::error_code ignored;
        std::filesystem::remove_all(m_root, ignored);
    }

    // Writes a file below the program folder, creating its folders.
    void WriteFile(const std::string& relative, const std::string& bytes)
    {
        std::filesystem::path path = m_root + "/" + relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), std::streamsize(bytes.size()));
    }

    std::string ReadDiskFile(const std::string& relative)
    {
        std::ifstream in(m_root + "/" + relative, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    std::string Path(const std::string& relative) const { return m_root + "/" + relative; }

    std::string m_root;

private:
    std::filesystem::path m_oldCwd;
    std::vector<std::pair<std::string, std::string>> m_oldEnv;
};
} // namespace TS50
