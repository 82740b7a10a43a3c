// The asset preloader: the list it is given, its path flags, and the assets it holds.
#include "core/asset/assetloader.h"

#include "core/asset/assetmanager.h"
#include "core/base/log.h"
#include "core/files/fileindex.h"
#include "core/script/luabind.h"

#include <cstring>

namespace TS50
{
namespace
{
bool EndsWith(const TSharedString& text, const char* tail)
{
    const int n = static_cast<int>(std::strlen(tail));
    return text.ByteLength() >= n && std::strcmp(text.CStr() + text.ByteLength() - n, tail) == 0;
}

bool StartsWith(const TSharedString& text, const TSharedString& head)
{
    return text.ByteLength() >= head.ByteLength() &&
           std::strncmp(text.CStr(), head.CStr(), static_cast<size_t>(head.ByteLength())) == 0;
}

TScriptAssetLoader* NewAssetLoader()
{
    return new TAssetLoader();
}
} // namespace

TAssetLoader::TAssetLoader() = default;

TAssetLoader::~TAssetLoader()
{
    ReleaseLuaBindings(this);
}

// An empty previous name starts the walk and an empty result ends it, so the caller keeps no state
// but the last name.
TSharedString TAssetLoader::NextFile(const TSharedString& folder, const TSharedString& previous,
                                     bool recursive)
{
    TSharedString cursor = previous;
    if (!NextFileInFolder(folder, cursor, recursive))
        return TSharedString("");
    return cursor;
}

// Excluding only erases names already listed, so it must follow the call that added them. A file
// added twice keeps its first entry, and the result is always 0.
int TAssetLoader::AddFiles(const TSharedString& name, bool exclude, bool recursive)
{
    TSharedString file = NextFile(name, TSharedString(""), recursive);
    while (file.NotEmpty())
    {
        if (exclude)
            m_names.erase(file);
        else if (!m_names.count(file))
            m_names.emplace(file, ApplyFlags(file));
        file = NextFile(name, file, recursive);
    }
    return 0;
}

// Options are applied when a file is added: set them before AddFiles, as entries already listed
// keep their old text.
void TAssetLoader::SetFlags(const TSharedString& prefix, const TSharedString& options)
{
    m_options[prefix] = options;
}

TSharedString TAssetLoader::ApplyFlags(const TSharedString& name) const
{
    // Every proper beginning of the name is looked up, so an unrelated key sorting between two prefixes
    // cannot hide the outer one.
    TSharedString result = name;
    // Goes from the longest prefix to the shortest, leaving out the full name. With "ui/" set to
    // "x" and "ui/a" to "y", "ui/a.png" becomes "ui/a.png?y,x".
    for (int length = name.ByteLength() - 1; length > 0 && !m_options.empty(); --length)
    {
        auto found = m_options.find(TSharedString(name.CStr(), length));
        if (found == m_options.end())
            continue;
        result.Append(result.FindChar('?') < 0 ? "?" : ",");
        result.Append(found->second);
    }
    return result;
}

void TAssetLoader::PruneAnimationFrames()
{
    // An animation definition loads its own frames, so files named like it are left to it.
    for (auto it = m_names.begin(); it != m_names.end(); ++it)
    {
        // The key is the name without flags; the mapped value may end in options, which would hide
        // the extension.
        const TSharedString& bare = it->first;
        if (!EndsWith(bare, ".xml") && !EndsWith(bare, ".anm"))
            continue;
        const TSharedString base(bare.CStr(), bare.ByteLength() - 4);
        // Names sharing a prefix lie together in the sorted map, so the scan stops at the first
        // that differs. "walk.xml" removes "walk01.png", but also "walking.png" and a "walk.anm"
        // beside it.
        for (auto other = m_names.lower_bound(base);
             other != m_names.end() && StartsWith(other->first, base);)
        {
            // The definition's own entry is stepped over, which keeps the outer loop's iterator
            // valid while its neighbours are erased.
            if (other == it)
                ++other;
            else
                other = m_names.erase(other);
        }
    }
}

// Loads are requested without waiting for them here; IsPending tells when they have ended. Without
// an asset manager every name is logged as failed.
void TAssetLoader::Start()
{
    if (m_names.empty())
        return;
    PruneAnimationFrames();
    TAssetManager* manager = GetAssetManager();
    for (const auto& entry : m_names)
    {
        const TSharedString& name = entry.second;
        TAssetPtr asset = manager ? manager->LoadAsset(name, false, false) : nullptr;
        if (asset)
            m_assets.push_back(asset);
        else
            LogMessage("TAssetLoader Failed to load %s", name);
    }
    // The list is used up, so another Start does nothing until files are added, while the assets
    // already held stay.
    m_names.clear();
}

std::vector<TSharedString> TAssetLoader::GetNames() const
{
    std::vector<TSharedString> names;
    names.reserve(m_names.size());
    for (const auto& entry : m_names)
        names.push_back(entry.second);
    return names;
}

// A failed load counts as finished, so false does not mean that every asset is usable. It is also
// false before Start.
bool TAssetLoader::IsPending() const
{
    for (const TAssetPtr& asset : m_assets)
        if (asset->GetLoadState() == TAsset::kNotLoaded)
            return true;
    return false;
}

void InstallAssetLoader()
{
    SetScriptAssetLoaderFactory(&NewAssetLoader);
}
} // namespace TS50
