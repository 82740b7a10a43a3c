// The pet library's developer operations: every species into the stable, and a picture of every species.
#include "animals/animallink.h"
#include "animals/animalstats.h"
#include "animals/petlibrary.h"
#include "animals/stable.h"
#include "animals/wildanimal.h"
#include "common/usersettings.h"
#include "core/base/color.h"
#include "core/render/enginefunctions.h"
#include "core/render/renderer.h"
#include "economy/inventory.h"
#include "world/model/animatedmodelsprite.h"

using namespace TS50;

// Runs through the library's species map for two developer jobs: one gives the stable each species
// it does not yet hold, the other draws each species into an off-screen picture and saves it as a
// PNG. The stable job does nothing outside cheat mode or when there is no stable to reach.
void TPetLibrary::AddAllSpeciesToStable()
{
    if (!TUserSettings::IsCheatMode())
        return;
    IAnimalLink* link = GetAnimalLink();
    TStable* stable = link ? link->GetStable() : nullptr;
    if (!stable)
        return;
    for (const auto& entry : m_species)
    {
        if (stable->HasSpecies(entry.first))
            continue;
        stable->AddAnimal(entry.first, 0, 0, 0, true);
        TInventory* inventory = link->GetInventory();
        // Checked after the add, so the new animal counts: with 5 nests and 6 animals the stable
        // level is raised once.
        if (inventory && inventory->GetNestCount() < stable->GetAnimalCount())
            inventory->IncreaseStableLevel();
    }
}

void TPetLibrary::ExportSpeciesIcons()
{
    for (const auto& entry : m_species)
    {
        auto animal = std::make_unique<TWildAnimal>(0, TVec2(0.0f, 0.0f),
                                                    new TAnimalStats(0, entry.first, 0, 0, 0, true));
        TTexturePtr target = CreateTexture(800, 600, true, 1);
        if (!target)
            continue;
        // Zero alpha everywhere first, so what the sprite leaves uncovered stays transparent in
        // the PNG.
        FillRenderTarget(target, TColor(0.0f, 0.0f, 0.0f, 0.0f));
        TRenderer* renderer = GetFrontRenderer();
        if (renderer && TRenderer_BeginRenderTarget(3, target))
        {
            if (const std::shared_ptr<TAnimatedModelSprite> sprite = animal->GetSprite())
                sprite->Draw(TDrawParams(TVec2(400.0f, 300.0f), 1.0f, 1.0f), -1);
            renderer->EndRenderTarget();
        }
        target->Save(TSharedString("common:") + entry.first + "_icon.png", 1.0f);
    }
}
