// A temporary program folder with its own HOME and XDG folders, for this process or for a child one.
#pragma once

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace TS50
{
namespace testsupport
{
// Makes <root>/home with data and config below it and <root>/run; the folder goes with the object.
// Enter points this process's HOME and XDG variables at it until Leave or the end of the object.
class TProgramFolder
{
public:
    explicit TProgramFolder(const std::string& prefix = "vt_program")
    {
        std::string pattern = "/tmp/" + prefix + "_XXXXXX";
        if (mkdtemp(pattern.data()))
            m_root = pattern;
        for (const char* folder : {"home/data", "home/config", "run"})
            std::filesystem::create_directories(m_root / folder);
    }
    ~TProgramFolder()
    {
        Leave();
        std::error_code ignored;
        if (!m_root.empty())
            std::filesystem::remove_all(m_root, ignored);
    }
    TProgramFolder(const TProgramFolder&) = delete;
    TProgramFolder& operator=(const TProgramFolder&) = delete;

    bool IsValid() const { return !m_root.empty(); }
    const std::filesystem::path& Root() const { return m_root; }
    std::string Path(const std::string& relative) const { return (m_root / relative).string(); }

    // The variables a program started in the folder gets (with a plain PATH). A sanitizer build's options
    // and suppressions go along, so the child is checked as the test is.
    std::vector<std::string> Environment() const
    {
        std::vector<std::string> env;
        for (const auto& [name, value] : Variables())
            env.push_back(name + "=" + value);
        env.push_back("PATH=/usr/bin:/bin");
        for (const char* name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS", "TSAN_OPTIONS"})
            if (const char* value = std::getenv(name))
                env.push_back(std::string(name) + "=" + value);
        return env;
    }

    void Enter()
    {
        if (m_entered)
            return;
        m_entered = true;
        for (const auto& [name, value] : Variables())
        {
            const char* old = std::getenv(name.c_str());
            m_saved.emplace_back(name,
                                 old ? std::make_pair(true, std::string(old)) : std::make_pair(false, ""));
            setenv(name.c_str(), value.c_str(), 1);
        }
    }
    void Leave()
    {
        if (!m_entered)
            return;
        m_entered = false;
        for (const auto& [name, old] : m_saved)
        {
            if (old.first)
                setenv(name.c_str(), old.second.c_str(), 1);
            else
                unsetenv(name.c_str());
        }
        m_saved.clear();
    }

private:
    std::vector<std::pair<std::string, std::string>> Variables() const
    {
        return {{"HOME", Path("home")},
                {"XDG_DATA_HOME", Path("home/data")},
                {"XDG_CONFIG_HOME", Path("home/config")},
                {"XDG_RUNTIME_DIR", Path("run")}};
    }

    std::filesystem::path m_root;
    bool m_entered = false;
    std::vector<std::pair<std::string, std::pair<bool, std::string>>> m_saved;
};
} // namespace testsupport
} // namespace TS50
