// Stand-in of the loot the world holds until the economy lands.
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

// Records the loot's data and draws it only when addNow is set and the world has a tile engine;
// otherwise m_sprite stays null. The picture's bottom centre lands on the position: 64 by 40 at
// (100, 200) is placed at (68, 160).
TLoot::TLoot(int id, int kind, const TSharedString& name, const TVec2& position, bool addNow, int eggLevel)
    : m_eggLevel(eggLevel), m_id(id), m_kind(kind), m_name(name), m_position(position)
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

// Takes the picture out of its parent, which would otherwise keep drawing it; loot that was never
// drawn has nothing to remove.
TLoot::~TLoot()
{
    if (m_sprite && m_sprite->GetParent())
        m_sprite->GetParent()->RemoveChild(m_sprite);
}
