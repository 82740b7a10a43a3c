// One listing of a folder's entries.
#include "core/files/folderscan.h"

#include <filesystem>
#include <string>
#include <system_error>

namespace TS50
{
// Walks the entries of one folder with a standard directory iterator, kept behind a pointer that
// is null while nothing is open. Open starts the walk and Next hands out one entry a call, closing
// the listing at its end.
struct TFolderScan::TListing
{
    std::filesystem::directory_iterator next;
};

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
    m_listing.reset();
}

void TFolderScan::Open(const TSharedString& folder)
{
    Close();
    if (folder.IsEmpty())
        return;
    std::string path(folder.CStr());
    // Either separator may come in; only forward slashes reach the iterator.
    for (char& c : path)
        if (c == '\\')
            c = '/';
    std::error_code error;
    std::filesystem::directory_iterator next(path, error);
    if (!error)
        m_listing = std::make_unique<TListing>(TListing{std::move(next)});
}

bool TFolderScan::Next(TSharedString& name, bool* isFolder)
{
    // The listing never answers "." and "..".
    while (m_listing)
    {
        std::error_code error;
        if (m_listing->next == std::filesystem::directory_iterator())
        {
            Close();
            return false;
        }
        const std::filesystem::directory_entry entry = *m_listing->next;
        // The entry was copied out above because advancing changes what the iterator refers to. A
        // failed advance still answers this entry and ends the listing on the next call.
        m_listing->next.increment(error);
        if (error)
            m_listing->next = std::filesystem::directory_iterator();
        // A link counts as what it points to.
        std::error_code statusError;
        const bool folder = entry.is_directory(statusError);
        // A caller without isFolder could not tell a folder from a file.
        if (folder && !isFolder)
            continue;
        name = TSharedString(entry.path().filename().c_str());
        if (isFolder)
            *isFolder = folder;
        return true;
    }
    return false;
}
} // namespace TS50
