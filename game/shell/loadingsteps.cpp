// The loading-step lists and the shell's look-ups into the libraries they load.
#include "shell/loadingsteps.h"

#include "animals/petlibrary.h"
#include "characters/avatarlibrary.h"
#include "characters/charactermodel.h"
#include "characters/npclibrary.h"
#include "core/compat40/assetmap40.h"
#include "economy/economy.h"
#include "economy/inventory.h"
#include "shell/startup.h"
#include "world/model/animatedmodelsprite.h"

#include <vector>

using namespace TS50;

namespace
{
// Skeleton "dog" with skin "spot" gives "3d/dog/pet_dog_spot".
TSharedString PetModelName(const TPetSpecies& species)
{
    return TSharedString("3d/") + species.skeleton + "/pet_" + species.skeleton + "_" + species.skin;
}
} // namespace

// The pet pre-loader has to stay behind the avatar and pet libraries: it copies its species from
// one and takes their textures from the other.
void AddStartupSteps(TLoadingSteps& steps, TS40::TAssetMap40* assets)
{
    steps.Add(TAvatarLibrary::GetInstance());
    steps.Add(GetEconomy());
    steps.Add(TPetLibrary::GetInstance());
    steps.Add(TNPCLibrary::GetInstance());
    steps.Add(std::make_unique<TPetPreLoader>(assets));
    steps.Add(std::make_unique<TSoundLoader>(assets));
    steps.Add(std::make_unique<TItemLoader>(assets));
}

// Handles one species a call and returns true on the call that handles the last: three species
// take three calls.
bool TPetPreLoader::Load(int& units)
{
    units = 1;
    TPetLibrary* pets = TPetLibrary::GetInstance();
    // The species are copied on the first call, not in the constructor, because the step is
    // created before the pet library's own step has run. The map must not be refilled afterwards,
    // as m_next points into it.
    if (!m_filled)
    {
        m_filled = true;
        pets->CopySpecies(m_species);
        m_next = m_species.begin();
    }
    // No species at all: nothing to wait for.
    if (m_next == m_species.end())
        return true;
    // An entry without a species is passed over, but m_next still moves on, so the step comes to
    // its end.
    if (const TPetSpecies* species = m_next->second)
    {
        TCharacterModel model;
        model.Load(PetModelName(*species));
        if (std::shared_ptr<TAnimatedModelSprite> sprite = model.GetSprite())
        {
            TAvatarLibrary* avatars = TAvatarLibrary::GetInstance();
            if (const TAvatarTexture* texture =
                    avatars->FindTexture(2, species->skeleton, species->skin, species->texture))
                avatars->ApplyLayeredTexture(texture, sprite->GetModel(), species->tints, 4);
            std::vector<TTexturePtr> collected;
            // Collected after the layered texture is applied, so that the list reflects the model
            // as it will be shown. The number in the asset's name is the place in this list; an
            // empty place leaves a gap in the numbers.
            sprite->GetModel()->GetTextures(collected);
            for (size_t i = 0; i < collected.size(); ++i)
                if (collected[i])
                    m_assets->AddAsset(
                        TSharedString::Printf("_preload_%s_%d", species->name.CStr(), static_cast<int>(i)),
                        true, collected[i]);
        }
        // The model was needed only to reach its textures; what is kept of it are the entries in
        // the asset map.
        model.Release();
    }
    ++m_next;
    return m_next == m_species.end();
}

std::shared_ptr<TAnimatedModelSprite> CreatePetModel(const TSharedString& name,
                                                     const TSharedString& animation, float& fps)
{
    // On this early return fps is left as the caller set it.
    const TPetSpecies* species = TPetLibrary::GetInstance()->FindSpecies(name);
    if (!species)
        return nullptr;
    std::shared_ptr<TAnimatedModelSprite> sprite = TAnimatedModelSprite::Create(0, PetModelName(*species));
    TAvatarLibrary* avatars = TAvatarLibrary::GetInstance();
    if (const TAvatarTexture* texture =
            avatars->FindTexture(2, species->skeleton, species->skin, species->texture))
        avatars->ApplyLayeredTexture(texture, sprite->GetModel(), species->tints, 4);
    // Skeleton "dog" with animation "walk" gives "3d/dog/anims/pet_dog_walk". The same name serves
    // to find the frame rate and to start the animation, so the two cannot drift apart.
    const TSharedString played =
        TSharedString("3d/") + species->skeleton + "/anims/pet_" + species->skeleton + "_" + animation;
    fps = avatars->GetAnimationFps(played);
    sprite->GetModel()->PlayAnimation(played, fps);
    return sprite;
}

bool HasEconomyRecipe(int type, const TSharedString& name)
{
    return GetEconomy()->FindRecipe(type, name) != nullptr;
}
