// The asset preloader: a Lua list script names files, folders and trees; the listed assets stay loaded.
#pragma once

#include "core/asset/asset.h"
#include "core/base/sharedstring.h"
#include "core/window/windowscript.h"

#include <map>
#include <memory>
#include <vector>

struct lua_State;

namespace TS50
{
// Loads a whole list of assets at once and holds them as long as it lives. The list script runs in a
// private Lua state with the support library "assetloadersupport.lua" ("Add", "AddTree", "Exclude",
// "ExcludeTree", "Load" of a table of masks, "SetFlags"); every listed file then goes to the asset manager.
// The window script's "_Load" keeps one per pair of script file and table name.
class TAssetLoader : public TScriptAssetLoader
{
public:
    TAssetLoader();
    ~TAssetLoader() override;
    TAssetLoader(const TAssetLoader&) = delete;
    TAssetLoader& operator=(const TAssetLoader&) = delete;

    // The next indexed file below folder after previous (empty at the end); without recursive, names with
    // a further "/" are skipped.
    virtual TSharedString NextFile(const TSharedString& folder, const TSharedString& previous,
                                   bool recursive);

    // Runs the list script and, with a table name, hands that global table to "Load". False when the
    // script did not run or the table is missing; what was listed before a failure stays listed.
    bool Run(const TSharedString& scriptFile, const TSharedString& tableName) override;
    // Queues every listed name with the asset manager and holds the assets; the list is emptied.
    void Start() override;
    // True while a held asset has not finished loading.
    bool IsPending() const override;

    int AddFiles(const TSharedString& name, bool exclude, bool recursive);
    void SetFlags(const TSharedString& prefix, const TSharedString& options);
    // The name with the options of every path prefix that is set for it, the longest prefix first.
    TSharedString ApplyFlags(const TSharedString& name) const;

    // The names listed now (before Start), with their options, in order of their bare names; and what is
    // held (after).
    std::vector<TSharedString> GetNames() const;
    const std::vector<TAssetPtr>& GetAssets() const { return m_assets; }

private:
    int LuaAddFiles(lua_State* L);
    int LuaSetFlags(lua_State* L);
    int LuaStart(lua_State* L);
    int LuaGetNextFile(lua_State* L);
    void PruneAnimationFrames();

    std::map<TSharedString, TSharedString> m_options;
    // Keyed by the bare file name, so exclusion and animation pruning never see the options; the value is
    // the name as it will be loaded, options and all.
    std::map<TSharedString, TSharedString> m_names;
    std::vector<TAssetPtr> m_assets;
};

// The Lua text of the preloader's support library.
extern const char* const kAssetLoaderSupportSource;

// Makes TAssetLoader the preloader of the window script's "_Load".
void InstallAssetLoader();
} // namespace TS50
