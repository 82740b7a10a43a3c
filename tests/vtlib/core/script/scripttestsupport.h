/*
 * Gives a script test a fixture that owns a temporary log folder and the scripts it registers as
 * memory files. SetUp fixes m_root, on which ReadLog and the clean-up depend. AddFile stores a
 * script's text in the fixture and registers that copy, and TearDown replaces the registrations
 * while the text still exists.
 */
#pragma once

#include "core/base/log.h"
#include "core/files/fileindex.h"
#include "support/luarunner.h"

#include "lua.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <list>
#include <string>
#include <vector>

namespace TS50
{
// A log in a temporary folder and scripts served from registered memory files, so that loading goes
// through the virtual file layer.
class TScriptTestBase : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name over the six X characters, so this must be a writable
        // array and not a pointer to a literal.
        char pattern[] = "/tmp/vt_script_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_root = pattern;
        SetLogFolder(m_root.c_str());
    }
    void TearDown() override
    {
        for (const std::string& name : m_files)
            RegisterMemoryFile(TSharedString(name.c_str()), nullptr, 0);
        // The log leaves the folder before the folder is removed. The cast gives the null pointer
        // a definite type.
        SetLogFolder(static_cast<const char*>(nullptr));
        std::error_code ignored;
        std::filesystem::remove_all(m_root, ignored);
    }

    void AddFile(const std::string& name, const std::string& text)
    {
        // The registered pointer refers to this copy. A std::list does not move its elements when
        // it grows, so pointers from earlier calls stay valid.
        m_contents.push_back(text);
        m_files.push_back(name);
        RegisterMemoryFile(TSharedString(name.c_str()), m_contents.back().data(),
                           static_cast<uint32_t>(m_contents.back().size()));
    }

    std::string ReadLog() const
    {
        std::ifstream in(m_root + "/logfile.txt", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static int Count(const std::string& text, const std::string& part)
    {
        int count = 0;
        // The search resumes one character after the last match began, so overlapping matches
        // count: "aa" occurs twice in "aaa".
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++count;
        return count;
    }
    // The text of a global, or "<nil>".
    static std::string Global(lua_State* L, const char* name) { return testsupport::LuaGlobalText(L, name); }

    std::string m_root;
    std::list<std::string> m_contents;
    std::vector<std::string> m_files;
};
} // namespace TS50
