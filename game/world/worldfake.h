// Stand-in (fake) of the world's services the shell calls (the world as a loading step with its rollover, view and player's pet, model cache, layered textures, world windows), until the world lands.
#pragma once

#include "core/base/drawparams.h"
#include "core/base/sharedstring.h"
#include "core/render/sprite.h"
#include "shell/fxmanager.h"
#include "shell/loadingstep.h"
#include "world/clickable.h"
#include "shell/plainwindow.h"

#include <memory>
#include <vector>

class TRollover;

// Fake of a pet's record: only its species name.
class TAnimalStats
{
public:
    explicit TAnimalStats(const TS50::TSharedString& species) : m_species(species) {}
    TS50::TSharedString GetSpeciesName() const { return m_species; }

private:
    TS50::TSharedString m_species;
};

// Fake of the player: only the pet it owns (none without one).
class TPlayer
{
public:
    TAnimalStats* GetPet() const { return m_pet.get(); }
    // An empty species takes the pet away.
    void SetPetSpecies(const TS50::TSharedString& species)
    {
        m_pet = species.IsEmpty() ? nullptr : std::make_unique<TAnimalStats>(species);
    }

private:
    std::unique_ptr<TAnimalStats> m_pet;
};

// The tile engine's ground-decoration layer.
class TTileEngine
{
public:
    TTileEngine();
    void AddGroundSprite(const TS50::TSprite::TSpritePtr& sprite);
    const TS50::TSprite::TSpritePtr& GetGroundLayer() const { return m_ground; }

private:
    TS50::TSprite::TSpritePtr m_ground;
};

// The world of the current level as a loading step that runs its sub-steps one call at a time. The fake's
// sub-steps load nothing: each reports one unit per call until its weight is reached.
class TWorld : public ILoadingStep
{
public:
    // The weights of the fake's sub-steps, effects manager first, quest manager last.
    static const std::vector<int>& GetSubStepWeights();

    static TWorld* Get();
    // Makes the world of the level unless one exists.
    static void Create(const TS50::TSharedString& level, const TS50::TSharedString& origin);
    static void Destroy();

    int GetWeight() override;
    bool Load(int& units) override;

    // The teleport into this level completes when the game attaches to the world.
    void MarkTeleportArrival();
    const TS50::TSharedString& GetPendingTeleportLevel() const { return m_pendingTeleport; }
    const TS50::TSharedString& GetLevel() const { return m_level; }
    const TS50::TSharedString& GetOrigin() const { return m_origin; }

    ~TWorld() override;
    // Built from "config/textsettings.xml"; drawn in the post-draw.
    TRollover* GetRollover() const { return m_rollover.get(); }
    TTileEngine* GetTileEngine() const { return m_tileEngine.get(); }
    TPlayer* GetPlayer() const { return m_player.get(); }
    // Translation by the negated scroll position, scale 1.
    void GetViewDrawParams(TS50::TDrawParams& params) const;
    void SetScrollPosition(const TS50::TVec2& position) { m_scroll = position; }
    // Draws the world's overlays: its effects and floating texts, then its rollover.
    void PostDraw();
    // The level's effects manager, run as the first loading step.
    TFXManager* GetFXManager() const { return m_fxManager.get(); }
    // Hover: the rollover and the cursor mode go to the clickable under the (screen) point; true for a hit
    // that ends the search or may be overridden (flags 1 or 2).
    bool OnMouseMove(const TS50::TPoint& point, bool hover);
    // The level's sample clickable: the pumpkin patch under the level's title.
    IClickable* GetSampleClickable() const { return m_sample.get(); }

private:
    TWorld(const TS50::TSharedString& level, const TS50::TSharedString& origin);

    TS50::TSharedString m_level;
    TS50::TSharedString m_origin;
    TS50::TSharedString m_pendingTeleport;
    size_t m_subStep = 0;
    int m_subStepUnits = 0;
    std::unique_ptr<TRollover> m_rollover;
    std::unique_ptr<TTileEngine> m_tileEngine;
    std::unique_ptr<TPlayer> m_player;
    TS50::TVec2 m_scroll;
    std::unique_ptr<TFXManager> m_fxManager;
    std::unique_ptr<IClickable> m_sample;
};

// The name of the current level; empty without a world.
TS50::TSharedString GetCurLevel();

// The layered texture manager singleton.
class TTextureManager
{
public:
    static TTextureManager* GetInstance();
    static TTextureManager* Peek();
    static void Destroy();
};

DECLARE_PLAIN_WINDOW(TMiniMap);
DECLARE_PLAIN_WINDOW(TZoomWindow);

