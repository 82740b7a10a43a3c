// The file tests' fixture: a temporary program folder made current, with the file roots below it.
#pragma once

#include "core/base/sharedstring.h"
#include "core/files/fileindex.h"
#include "support/programfolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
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
        m_folder = std::make_unique<testsupport::TProgramFolder>("vtfiles");
        ASSERT_TRUE(m_folder->IsValid());
        m_root = m_folder->Root().string();
        m_oldCwd = std::filesystem::current_path();
        m_folder->Enter();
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
        m_folder.reset();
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
    std::unique_ptr<testsupport::TProgramFolder> m_folder;
    std::filesystem::path m_oldCwd;
};
} // namespace TS50
