// One listing of a folder's entries.
#pragma once

#include "core/base/sharedstring.h"

#include <memory>

namespace TS50
{
// One listing of a folder's entries; "." and ".." are never answered.
class TFolderScan
{
public:
    TFolderScan() = default;
    explicit TFolderScan(const TSharedString& folder);
    ~TFolderScan();
    TFolderScan(const TFolderScan&) = delete;
    TFolderScan& operator=(const TFolderScan&) = delete;

    // Closes the open listing and starts one of the folder; nothing is open for an empty or missing folder.
    void Open(const TSharedString& folder);
    void Close();
    // The next entry. Without isFolder only files are answered. False once the entries run out.
    bool Next(TSharedString& name, bool* isFolder = nullptr);

private:
    struct TListing;
    std::unique_ptr<TListing> m_listing; // null when nothing is open
};
} // namespace TS50
