// One listing of a folder's entries.
#include "core/files/folderscan.h"

#include <sys/stat.h>

#include <cstring>
#include <string>

namespace TS50
{
TFolderScan::TFolderScan(const TSharedString& folder)
{
    Open(folder);
}

TFolderScan::~TFolderScan()
{
    Close();
}

void TFolderScan::Close()
{
    if (m_handle)
        closedir(m_handle);
    m_handle = nullptr;
}

void TFolderScan::Open(const TSharedString& folder)
{
    Close();
    if (folder.IsEmpty())
        return;
    std::string path(folder.CStr());
    for (char& c : path)
        if (c == '\\')
            c = '/';
    m_folder = TSharedString(path.c_str());
    m_handle = opendir(path.c_str());
}

bool TFolderScan::Next(TSharedString& name, bool* isFolder)
{
    while (m_handle)
    {
        dirent* entry = readdir(m_handle);
        if (!entry)
        {
            Close();
            return false;
        }
        if (!strcmp(entry->d_name, ".") || !strcmp(entry->d_name, ".."))
            continue;
        bool folder = entry->d_type == DT_DIR;
        if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK)
        {
            std::string full(m_folder.CStr());
            if (full.empty() || full.back() != '/')
                full += '/';
            full += entry->d_name;
            struct stat info;
            folder = stat(full.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
        }
        if (folder && !isFolder)
            continue;
        name = TSharedString(entry->d_name);
        if (isFolder)
            *isFolder = folder;
        return true;
    }
    return false;
}
} // namespace TS50
