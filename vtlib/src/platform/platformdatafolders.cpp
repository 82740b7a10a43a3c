// The platform object's folders: user, common and desktop.
#include "platform/platformdata.h"

#include "platform/platformdatadetail.h"

namespace TS50
{
using namespace Win;
using namespace PlatformDataDetail;

void TPlatformData::SetupFolders(const TSharedString& gameName)
{
    // A hosted game outside portal query mode keeps the folders it already has; otherwise they
    // come from the system, with the user folder standing in for a missing common or desktop
    // folder.
    if (!(m_hosted && !IsPortalQueryMode()))
    {
        m_userFolder = GetSystemFolder(kFolderAppData, gameName);
        m_commonFolder = GetSystemFolder(kFolderCommonAppData, gameName);
        if (m_commonFolder.IsEmpty())
            m_commonFolder = m_userFolder;
        m_desktopFolder = GetSystemFolder(kFolderDesktop, gameName);
        if (m_desktopFolder.IsEmpty())
            m_desktopFolder = m_userFolder;
    }
    const auto dropSlash = [](TSharedString& folder)
    {
        // Removes a single trailing slash of either kind; an empty folder is left alone.
        const int n = folder.ByteLength();
        if (n > 0 && (folder.CStr()[n - 1] == '/' || folder.CStr()[n - 1] == '\\'))
            folder = TSharedString(folder.CStr(), n - 1);
    };
    dropSlash(m_userFolder);
    dropSlash(m_commonFolder);

    const std::string line = m_commandLine;
    const size_t wd = line.find("-wd=");
    if (wd != std::string::npos)
    {
        std::string rest = line.substr(wd + 4);
        std::string folder;
        // A quoted folder may hold spaces: -wd="C:\My Game" gives C:\My Game, while without quotes
        // it would end at C:\My. A missing closing quote takes the rest of the line.
        if (!rest.empty() && rest[0] == '"')
        {
            const size_t end = rest.find('"', 1);
            folder = rest.substr(1, end == std::string::npos ? std::string::npos : end - 1);
        }
        else
            folder = rest.substr(0, rest.find(' '));
        // The log is not open yet at this point of start-up; the platform main logs the line again once
        // it is.
        LogMessage("Switching current directory to: %s", TSharedString(folder.c_str()));
        // With an error code passed in, a folder that cannot be entered does not throw, and the
        // current directory stays as it was.
        std::error_code error;
        std::filesystem::current_path(folder, error);
        m_workingFolderSwitch = folder.c_str();
    }
    SetConfig("userdata", m_userFolder);
    SetConfig("commondata", m_commonFolder);
    SetConfig("workingdir", m_assetsFolder);
}
} // namespace TS50
