// The world's own loading sub-steps: tiles and pathing, level entry, and the interface textures.
#include "shell/worldsteps.h"

#include "common/gameutils.h"
#include "common/viewsize.h"
#include "core/compat40/assetmap40.h"
#include "core/files/fileindex.h"
#include "core/render/texture.h"
#include "shell/world.h"
#include "world/terrainpathing.h"
#include "world/tileengine.h"

using namespace TS50;

// Splits the world's loading into short calls: a Load does a slice of work, reports its units and
// returns true once done, so the caller must repeat it until then. The tile loader goes through
// its sub-steps in order, from reading the tiles to making the hit grid and applying the pathing.
// The texture preloader picks up from the last file name it kept.
int CountFilesInFolder(const TSharedString& folder)
{
    int count = 0;
    TSharedString cursor;
    while (NextFileInFolder(folder, cursor, true))
        ++count;
    return count;
}

int TTileEngineLoader::GetWeight()
{
    return 2 + CountFilesInFolder("terrain/tiles/");
}

bool TTileEngineLoader::Load(int& units)
{
    units = 0;
    TTileEngine* tiles = m_world->GetTileEngine();
    switch (m_subStep)
    {
    case 0:
        units = 1;
        if (tiles)
            tiles->LoadTiles(TSharedString("levels/") + m_world->GetLevel() + "/tiles.xml");
        m_subStep = 1;
        break;
    case 1:
        units = 1;
        // The tile engine spreads its file over as many calls as it likes.
        if (!tiles || tiles->ReadTilesXml())
        {
            if (tiles)
                tiles->SetViewRect(0, 0, kViewWidth, kViewHeight);
            m_world->CreateHitGrid();
            m_subStep = 2;
        }
        break;
    case 2:
        // Pathing waits until the tiles are fully read; this call reports no units.
        if (tiles && m_pathing)
            m_pathing->Apply(*tiles);
        m_subStep = 3;
        break;
    default:
        break;
    }
    return m_subStep > 2;
}

bool TWorldFinalSetup::Load(int& units)
{
    units = 1;
    m_world->EnterLevel();
    return true;
}

int TWorldTexturePreloader::GetWeight()
{
    return CountFilesInFolder(m_folder);
}

bool TWorldTexturePreloader::Load(int& units)
{
    units = 0;
    // Other files, and images that give no texture, are counted and passed over within the same
    // call.
    while (NextFileInFolder(m_folder, m_current, m_walkFolders))
    {
        ++units;
        if (!HasImageExtension(m_current))
            continue;
        // Cuts a four-character ending: "ui/button.png" becomes "ui/button".
        const TSharedString name = m_current.Substring(0, m_current.Length() - 4);
        if (TTexturePtr texture = GetTexture(name))
        {
            m_target->AddAsset(name, true, texture);
            return false;
        }
    }
    return true;
}
