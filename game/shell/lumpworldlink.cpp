// The lumps' link answered by the world being played.
#include "shell/lumpworldlink.h"

#include "characters/player.h"
#include "shell/levelobjectworldlink.h"
#include "shell/world.h"

using namespace TS50;
using TS34::TXmlNode;

namespace
{
class TLumpWorldLink : public TLevelObjectWorldLink<ILumpLink>
{
public:
    const TXmlNode* GetLevelSetup() override { return World().GetLevelSetup(); }
    const TXmlNode* GetLayoutSection(const TSharedString& name) override
    {
        return World().GetLayoutSection(name);
    }
    float GetLumpHitboxScale() override { return World().GetHitboxScale(kHitboxLump); }
    int NextLootId() override { return World().NextLootId(); }
    TPet* GetPlayerPet() override
    {
        TPlayer* player = World().GetPlayer();
        return player ? player->GetPet() : nullptr;
    }
    TVec2 GetPlayerPosition() override
    {
        TPlayer* player = World().GetPlayer();
        return player ? player->GetPosition() : TVec2();
    }
    TQuestManager* GetQuestManager() override { return World().GetQuestManager(); }
    TInventory* GetInventory() override { return World().GetInventory(); }
};
} // namespace

ILumpLink& WorldLumpLink()
{
    static TLumpWorldLink link;
    return link;
}
