// Stand-in of the economy the world holds until the economy lands.
#include "economy/economystandin.h"

#include "core/files/xmlnode.h"
#include "core/render/texture.h"
#include "shell/circletimer.h"
#include "world/tileengine.h"
#include "economy/economy.h"
#include "world/world.h"

#include <algorithm>
#include <cstdio>

using namespace TS50;

bool TGarden::Load(int& units)
{
    units = 1;
    TWorld* world = TWorld::Get();
    if (TTileEngine* tiles = world ? world->GetTileEngine() : nullptr)
    {
        // The level's farm plots are tilled, every third one left fallow so that borders show inside the
        // fields too.
        for (const auto& [key, tile] : tiles->GetDynamicTiles())
        {
            int row = 0, column = 0;
            if (std::sscanf(key.c_str(), "%d,%d", &row, &column) == 2 && (row / 2 + column) % 3 != 0)
                tile->Activate();
        }
        tiles->RefreshDynamicTileEdges();
    }
    const TS34::TXmlNode* farms = world ? world->GetTerrainSection("farms") : nullptr;
    const TS34::TXmlNode* farm = farms ? farms->FindChild("farm") : nullptr;
    if (!farm || !world->GetTileEngine())
        return true;
    m_growthDial = std::static_pointer_cast<TCircleTimer>(
        CreateCircleTimer(10, GetTexture("ui/plant_timer_back"), GetTexture("ui/plant_timer_front_green"),
                          GetTexture("ui/plant_timer_hand"), GetTexture("ui/plant_timer_front_red"),
                          GetTexture("ui/plant_timer_overlay")));
    m_growthDial->GetDrawParams() =
        TDrawParams(TVec2(farm->GetChildValue("x").ToFloat(), farm->GetChildValue("y").ToFloat()));
    world->GetTileEngine()->AddGroundSprite(m_growthDial);
    return true;
}

void TGarden::Update(unsigned dtMs)
{
    m_grown = (m_grown + dtMs) % kSampleGrowthMs;
    if (m_growthDial)
        m_growthDial->SetProgress(static_cast<float>(m_grown) / static_cast<float>(kSampleGrowthMs));
}

bool TFlowerManager::Load(int& units)
{
    units = 1;
    return true;
}

void TFlowerManager::Save(unsigned ms, bool offline)
{
    ++m_saves;
    if (offline)
        m_offline = ms;
}

TLoot::TLoot(int id, int kind, const TSharedString& name, const TVec2& position, bool addNow, int)
    : m_id(id), m_kind(kind), m_name(name), m_position(position)
{
    TWorld* world = TWorld::Get();
    TTileEngine* tiles = world ? world->GetTileEngine() : nullptr;
    if (!addNow || !tiles)
        return;
    m_sprite = TSprite::Create(static_cast<int32_t>(position.y), GetEconomy()->GetItemSprite(name, false, false));
    if (const TTexturePtr picture = m_sprite->GetTexture())
    {
        m_sprite->GetDrawParams().transform[2].x = position.x - static_cast<float>(picture->GetWidth() / 2);
        m_sprite->GetDrawParams().transform[2].y = position.y - static_cast<float>(picture->GetHeight());
    }
    tiles->AddObjectSprite(m_sprite);
}

TLoot::~TLoot()
{
    if (m_sprite && m_sprite->GetParent())
        m_sprite->GetParent()->RemoveChild(m_sprite);
}
