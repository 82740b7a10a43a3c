// Sends the engine's log to a temporary folder for the life of the object, and reads it back.
#pragma once

#include "core/base/log.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace TS50
{
namespace testsupport
{
class TLogCapture
{
public:
    TLogCapture()
        : m_folder(std::filesystem::temp_directory_path() /
                   ("vt_testlog_" + std::to_string(getpid()) + "_" + std::to_string(++Counter())))
    {
        std::filesystem::create_directories(m_folder);
        SetLogFolder(m_folder.string().c_str());
    }
    ~TLogCapture()
    {
        SetLogFolder(static_cast<const char*>(nullptr));
        std::error_code ec;
        std::filesystem::remove_all(m_folder, ec);
    }
    TLogCapture(const TLogCapture&) = delete;
    TLogCapture& operator=(const TLogCapture&) = delete;

    std::string Text() const
    {
        std::ifstream in(m_folder / "logfile.txt");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    bool Has(const std::string& line) const { return Text().find(line) != std::string::npos; }
    // How often the text occurs in the log (overlapping occurrences count).
    int Count(const std::string& needle) const
    {
        const std::string text = Text();
        int n = 0;
        for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
            ++n;
        return n;
    }
    void Clear() const { std::ofstream(m_folder / "logfile.txt", std::ios::trunc); }
    const std::filesystem::path& Folder() const { return m_folder; }

private:
    static int& Counter()
    {
        static int n = 0;
        return n;
    }
    std::filesystem::path m_folder;
};
} // namespace testsupport
} // namespace TS50
