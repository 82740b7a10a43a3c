// The world's own loading steps: tile engine loader, final set-up and interface texture preloader.
#pragma once

#include "common/loadingstep.h"
#include "core/base/sharedstring.h"

namespace TS40
{
class TAssetMap40;
}
class TTerrainPathing;
class TWorld;

// Reads the level's tiles.xml over several calls, then makes the hit grid and applies the terrain pathing.
class TTileEngineLoader : public ILoadingStep
{
public:
    TTileEngineLoader(TWorld* world, TTerrainPathing* pathing) : m_world(world), m_pathing(pathing) {}
    // 2 plus the files below "terrain/tiles/".
    int GetWeight() override;
    bool Load(int& units) override;

private:
    TWorld* m_world;
    TTerrainPathing* m_pathing;
    int m_subStep = 0;
};

// Level entry, in one call.
class TWorldFinalSetup : public ILoadingStep
{
public:
    explicit TWorldFinalSetup(TWorld* world) : m_world(world) {}
    int GetWeight() override { return 1; }
    bool Load(int& units) override;

private:
    TWorld* m_world;
};

// Queues the images of a folder (with its sub-folders) into a texture map: at most one image a call, every
// file passed counting one unit.
class TWorldTexturePreloader : public ILoadingStep
{
public:
    TWorldTexturePreloader(const TS50::TSharedString& folder, TS40::TAssetMap40* target)
        : m_target(target), m_folder(folder)
    {
    }
    int GetWeight() override;
    bool Load(int& units) override;

private:
    TS40::TAssetMap40* m_target;
    TS50::TSharedString m_current;
    TS50::TSharedString m_folder;
    bool m_walkFolders = true;
};

// How many files lie below the folder (with its sub-folders).
int CountFilesInFolder(const TS50::TSharedString& folder);
