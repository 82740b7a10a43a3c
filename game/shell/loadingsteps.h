// The loading-step lists: the start-up's steps in running order, and the shell's few look-ups into the areas
// they load.
#pragma once

#include "common/loadingstep.h"
#include "core/base/sharedstring.h"

#include <map>
#include <memory>

namespace TS40
{
class TAssetMap40;
}
class TAnimatedModelSprite;
struct TPetSpecies;

// The seven start-up steps in order: the avatar library, the economy, the pet library, the NPC library (the
// libraries' singletons, borrowed), then a pet pre-loader, a sound loader and an item loader (owned).
void AddStartupSteps(TLoadingSteps& steps, TS40::TAssetMap40* assets);

// One pet species' model and layered texture a call, kept as "_preload_<species>_<n>"; weight 40 whatever
// the number of species, and done at once when there is none.
class TPetPreLoader : public ILoadingStep
{
public:
    explicit TPetPreLoader(TS40::TAssetMap40* assets) : m_assets(assets) {}
    int GetWeight() override { return 40; }
    bool Load(int& units) override;

private:
    std::map<TS50::TSharedString, const TPetSpecies*> m_species;
    std::map<TS50::TSharedString, const TPetSpecies*>::const_iterator m_next;
    bool m_filled = false;
    TS40::TAssetMap40* m_assets;
};

// The model sprite of a pet species with its layered texture, playing "3d/<skeleton>/anims/pet_<skeleton>_"
// + animation at the animation's frame rate (fps); none for a species the pet library does not hold.
std::shared_ptr<TAnimatedModelSprite> CreatePetModel(const TS50::TSharedString& species,
                                                     const TS50::TSharedString& animation, float& fps);

// Whether the economy holds a recipe of that type (0 item or food, 1 clothing, 2 collar, 3 bouquet).
bool HasEconomyRecipe(int type, const TS50::TSharedString& name);
