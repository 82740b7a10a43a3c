// The platform object's folders: user, common and desktop.
#include "platform/platformdata.h"

#include "platform/platformdatadetail.h"

namespace TS50
{
using namespace Win;
using namespace PlatformDataDetail;

void TPlatformData::SetupFolders(const TSharedString& gameName)
{
    if (!(hosted_ && !IsPortalQueryMode()))
    {
        userFolder_ = GetSystemFolder(kFolderAppData, gameName);
        commonFolder_ = GetSystemFolder(kFolderCommonAppData, gameName);
        if (commonFolder_.IsEmpty())
            commonFolder_ = userFolder_;
        desktopFolder_ = GetSystemFolder(kFolderDesktop, gameName);
        if (desktopFolder_.IsEmpty())
            desktopFolder_ = userFolder_;
    }
    const auto dropSlash = [](TSharedString& folder)
    {
        const int n = folder.ByteLength();
        if (n > 0 && (folder.CStr()[n - 1] == '/' || folder.CStr()[n - 1] == '\\'))
            folder = TSharedString(folder.CStr(), n - 1);
    };
    dropSlash(userFolder_);
    dropSlash(commonFolder_);

    const std::string line = commandLine_;
    const size_t wd = line.find("-wd=");
    if (wd != std::string::npos)
    {
        std::string rest = line.substr(wd + 4);
        std::string folder;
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
        std::error_code error;
        std::filesystem::current_path(folder, error);
        workingFolderSwitch_ = folder.c_str();
    }
    SetConfig("userdata", userFolder_);
    SetConfig("commondata", commonFolder_);
    SetConfig("workingdir", assetsFolder_);
}
} // namespace TS50
