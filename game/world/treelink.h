// What the forest, a fruit tree and its fruit ask of the level, the player's pet and the click marker: one
// narrow seam.
#pragma once

#include "core/base/sharedstring.h"
#include "core/base/vector.h"
#include "core/render/texture.h"
#include "world/levelobjectlink.h"

class TAnimalStats;
class TTree;
struct TTreeType;
namespace TS34
{
class TXmlNode;
}

// A fruit as the tree needs it of the item table: its name, its rot times (ms) and the pet's happiness a pick
// costs.
struct TFruitKind
{
    TS50::TSharedString name;
    int minRotTime = 0;
    int maxRotTime = 0;
    int happinessCost = 0;
};

// What came of a pick: the pet ate the fruit (with the food it gave) or let it fall.
struct TFruitPick
{
    bool fell = false;
    int food = 0;
};

class ITreeLink : public ILevelObjectLink
{
public:
    // A section of the layout's "terrain", or null.
    virtual const TS34::TXmlNode* GetTerrainSection(const TS50::TSharedString& name) = 0;
    virtual float GetGlobalFloat(const TS50::TSharedString& key, float defaultValue) = 0;
    virtual float GetFruitDropSpeed() = 0;
    // The scale of a fruit's hanging rectangle.
    virtual float GetFruitHitboxScale() = 0;
    // The item table's tree type of that name, or null.
    virtual const TTreeType* FindTreeType(const TS50::TSharedString& name) = 0;
    // False when the item table has no item of that name.
    virtual bool FindFruit(const TS50::TSharedString& item, TFruitKind& kind) = 0;
    // The item's picture in the world.
    virtual TS50::TTexturePtr GetFruitPicture(const TS50::TSharedString& item) = 0;
    // Drops one piece of the item as loot on the ground.
    virtual void DropLoot(const TS50::TSharedString& item, const TS50::TVec2& position) = 0;

    // How high the player's pet climbs; 0 without a pet.
    virtual int GetPetClimbHeight() = 0;
    // Sends the player's pet up the tree, when there is a pet.
    virtual void SendPetToClimb(TTree* tree) = 0;
    // The animal picked the fruit off a tree of that climb height: it pays the fruit's happiness cost, then
    // eats the fruit or lets it fall.
    virtual TFruitPick PickFruit(TAnimalStats& picker, const TFruitKind& fruit, int climbHeight) = 0;
    // The player's position, the origin without a player.
    virtual TS50::TVec2 GetPlayerPosition() = 0;
};

// The level hands its link in when it is built and takes it back (null) when it is gone.
void SetTreeLink(ITreeLink* link);
// The link of the level being played; null between levels.
ITreeLink* GetTreeLink();
