// The engine settings: one process-wide map of text keys to text values.
#include "core/base/config.h"

#include "core/base/cipher.h"
#include "core/base/log.h"
#include "core/base/sharedstring.h"
#include "core/base/thread.h"
#include "core/files/file.h"
#include "core/files/tinyxmlfile.h"

#include <tinyxml.h>

#include <filesystem>
#include <map>
#include <string>

namespace TS50
{
namespace
{
using TConfigMap = std::map<TSharedString, TSharedString>;

// Built on first use so that settings stored by other static constructors find it.
TConfigMap& Settings()
{
    static TConfigMap settings;
    return settings;
}

TConfigChangedHook g_configChangedHook = nullptr;

// Settings are read before the log is open; what went wrong waits here until it is.
TSharedString g_settingsProblem;

std::string CurrentFolder()
{
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::current_path(error);
    return error ? std::string() : folder.string();
}
} // namespace

void LoadEngineSettings()
{
    RegisterThread();
    InitProgramPaths();
    LoadSettingsFile("::assets/settings.xml");
}

TSharedString GetShortPath(const TSharedString& path)
{
    return path;
}

void InitProgramPaths()
{
    std::error_code error;
    const std::string exePath = std::filesystem::read_symlink("/proc/self/exe", error).string();
    SetConfig("exepath", exePath.c_str());

    const size_t slash = exePath.rfind('/');
    const std::string programDir = slash == std::string::npos ? exePath : exePath.substr(0, slash + 1);
    SetConfig("programdir", programDir.c_str());

    const TSharedString startDir = GetShortPath(CurrentFolder().c_str());
    // Relative names resolve from the program folder; when it cannot be entered they stay with the start
    // folder.
    if (!programDir.empty())
        std::filesystem::current_path(programDir, error);
    SetConfig("startupdir", startDir);
}

void LoadSettingsFile(const TSharedString& name)
{
    // Read through the file layer: "::" names a plain file below the current (program) folder.
    std::string text;
    if (!ReadWholeFile(name, text))
        return;
    TiXmlDocument document;
    std::string problem;
    if (!ParseTinyXml(text, document, &problem))
    {
        const TSharedString line =
            FormatString("Settings file %s could not be read: %s", name, problem.c_str());
        if (GetLogPath().NotEmpty())
            LogMessage(line);
        else
            g_settingsProblem = line;
        return;
    }
    UpdateCheatMode();
    const TiXmlElement* root = document.RootElement();
    if (!root)
        return;
    for (const TiXmlElement* child = root->FirstChildElement(); child; child = child->NextSiblingElement())
    {
        const char* value = child->GetText();
        SetConfig(child->Value(), value ? value : "");
    }
}

TSharedString TakeSettingsFileProblem()
{
    TSharedString line = g_settingsProblem;
    g_settingsProblem = TSharedString();
    return line;
}

void SetConfig(const TSharedString& key, const TSharedString& value)
{
    Settings()[key] = value;
    if (key == TSharedString("encryptionkey") || key == TSharedString("cheatcode"))
        UpdateCheatMode();
    if (g_configChangedHook)
        g_configChangedHook(key, value);
}

TSharedString GetConfig(const TSharedString& key, const TSharedString& defaultValue)
{
    const TConfigMap& settings = Settings();
    const auto it = settings.find(key);
    return it == settings.end() ? defaultValue : it->second;
}

bool IsEnabled(const TSharedString& key)
{
    return GetConfig(key, "").ToInt(0) != 0;
}

void UpdateCheatMode()
{
    // Written straight into the map, not through SetConfig: the settings hook is not told about "cheatmode".
    TConfigMap& settings = Settings();
    const TSharedString code = settings["cheatcode"];
    const TSharedString key = settings["encryptionkey"];
    bool on = false;
    if (code.NotEmpty() && key.NotEmpty())
    {
        TStringCipher cipher(key);
        on = cipher.DecryptString(code) == settings["computerid"];
    }
    settings["cheatmode"] = on ? "1" : "0";
}

void ClearConfig()
{
    Settings().clear();
}

void SetConfigChangedHook(TConfigChangedHook hook)
{
    g_configChangedHook = hook;
}
} // namespace TS50
