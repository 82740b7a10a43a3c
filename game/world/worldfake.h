// Stand-in (fake) of the world's services the shell calls (the world as a loading step with its rollover,
// view, tick, input, global configuration and player's pet, model cache, layered textures, world windows),
// until the world lands.
#pragma once

#include "core/base/drawparams.h"
#include "core/base/point.h"
#include "core/base/sharedstring.h"
#include "core/render/sprite.h"
#include "shell/fxmanager.h"
#include "shell/loadingstep.h"
#include "shell/plainwindow.h"
#include "world/clickable.h"
#include "world/terrainpathing.h"
#include "world/tileengine.h"

#include <memory>
#include <vector>

namespace TS34
{
class TXmlNode;
}
class TCircleTimer;
class TPlaceholderFigure;
class TInventory;
class TNPCManager;
class TQuestManager;
class TRollover;
class TTutorialManager;

// Fake of a pet's record: its species name, happiness and three skill levels (each at most kMaxLevel).
class TAnimalStats
{
public:
    static constexpr int kMaxLevel = 5;
    static constexpr int kMaxHappiness = 100;
    explicit TAnimalStats(const TS50::TSharedString& species) : m_species(species) {}
    TS50::TSharedString GetSpeciesName() const { return m_species; }

    // Clamped to 0..1 of the maximum happiness, truncated.
    void SetHappinessFraction(float fraction);
    int GetHappiness() const { return m_happiness; }
    void SetClimbLevel(int level) { m_climb = ClampLevel(level); }
    void SetDigLevel(int level) { m_dig = ClampLevel(level); }
    void SetCharmLevel(int level) { m_charm = ClampLevel(level); }
    bool LevelUpDig() { return LevelUp(m_dig); }
    bool LevelUpClimb() { return LevelUp(m_climb); }
    bool LevelUpCharm() { return LevelUp(m_charm); }
    int GetClimbLevel() const { return m_climb; }
    int GetDigLevel() const { return m_dig; }
    int GetCharmLevel() const { return m_charm; }

private:
    static int ClampLevel(int level) { return level < 0 ? 0 : (level > kMaxLevel ? kMaxLevel : level); }
    static bool LevelUp(int& level)
    {
        if (level >= kMaxLevel)
            return false;
        ++level;
        return true;
    }

    TS50::TSharedString m_species;
    int m_happiness = kMaxHappiness / 2;
    int m_climb = 0, m_dig = 0, m_charm = 0;
};

// Fake of the player: the pet it owns (none without one) and where it stands.
class TPlayer
{
public:
    TAnimalStats* GetPet() const { return m_pet.get(); }
    TS50::TVec2 GetPosition() const { return m_position; }
    // The player's picture for the social network, saved as "user:facebook.jpg": the fake has no avatar to
    // draw and answers false.
    bool CreateSocialPhoto() { return false; }
    void RenderIcon() { ++m_iconRenders; }
    int GetIconRenderCount() const { return m_iconRenders; }
    // An empty species takes the pet away.
    void SetPetSpecies(const TS50::TSharedString& species)
    {
        m_pet = species.IsEmpty() ? nullptr : std::make_unique<TAnimalStats>(species);
    }

private:
    std::unique_ptr<TAnimalStats> m_pet;
    TS50::TVec2 m_position = TS50::TVec2(400.0f, 300.0f);
    int m_iconRenders = 0;
};

// The town: its portal buildings.
class TTown
{
public:
    void EnablePortal(const TS50::TSharedString& name) { m_portals.push_back(name); }
    const std::vector<TS50::TSharedString>& GetEnabledPortals() const { return m_portals; }

private:
    std::vector<TS50::TSharedString> m_portals;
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
    // Moves the view; the tile engine follows with the visible tiles.
    void SetScrollPosition(const TS50::TVec2& position);
    // The world point at the view's top-left corner.
    TS50::TVec2 GetScrollPosition() const { return m_scroll; }
    // The screen point minus the view translation (the negated scroll position).
    TS50::TVec2 ScreenToWorld(const TS50::TVec2& point) const
    {
        return TS50::TVec2(point.x + m_scroll.x, point.y + m_scroll.y);
    }
    // The view translation minus the point.
    TS50::TVec2 ViewTranslationMinus(const TS50::TVec2& point) const
    {
        return TS50::TVec2(-m_scroll.x - point.x, -m_scroll.y - point.y);
    }
    // The rules of terrain/pathing.xml, read when the tile engine has loaded.
    TTerrainPathing* GetTerrainPathing() const { return m_terrainPathing.get(); }
    // The tick: advances the effects manager (its effects and floating texts), then runs the statements
    // queued meanwhile in the window script.
    void Update(unsigned elapsedMs);
    // Appends a statement for the end of the next update.
    void QueueScript(const TS50::TSharedString& statement);
    // Draws the world under the game window's children: its ground layer in the view.
    void UpdateCamera();
    // Draws the world's overlays after the game window's children: its effects and floating texts, then its
    // rollover.
    void Draw();
    // Presses close the floating windows; both answer true.
    bool OnMouseDown(const TS50::TPoint& point);
    bool OnMouseUp(const TS50::TPoint& point);
    void OnMouseLeave();
    bool IsInputBlocked() const { return m_inputBlocked; }
    bool IsScreenDimmed() const { return m_screenDimmed; }
    // Test hooks of the fake.
    void SetInputBlocked(bool blocked) { m_inputBlocked = blocked; }
    void SetScreenDimmed(bool dimmed) { m_screenDimmed = dimmed; }
    unsigned GetElapsedTotal() const { return m_elapsedTotal; }
    int GetUpdateCount() const { return m_updates; }

    // "config/global.xml": its element "global".
    void LoadGlobalConfig();
    // The child key of "global" as a number; the default when it is missing, 0 when it is empty.
    float GetGlobalFloat(const TS50::TSharedString& key, float defaultValue) const;
    // "global/windowpos/<name>/x" and "y"; (0, 0) without them.
    TS50::TPoint GetSavedWindowPosition(const TS50::TSharedString& name) const;
    void LoadCameras() { ++m_cameraLoads; }
    int GetCameraLoadCount() const { return m_cameraLoads; }

    // The floating windows under the root window: seed, stable and shop menus, stable profile, inventory.
    void CloseFloatingWindows();
    int GetFloatingCloseCount() const { return m_floatingCloses; }
    void CloseSpeechBubble() { ++m_speechBubbleCloses; }
    int GetSpeechBubbleCloseCount() const { return m_speechBubbleCloses; }
    // The current user's preference "enabled_" + name is 1.
    bool IsEnabled(const TS50::TSharedString& name) const;
    // Always true: every name is a feature ("enabled_" + name, a per-user preference).
    bool Enable(const TS50::TSharedString& name);
    // A new effects manager in place of the old one.
    void RestartEffects();
    void SetFreeDeliveries(bool free) { m_freeDeliveries = free; }
    bool GetFreeDeliveries() const { return m_freeDeliveries; }

    TQuestManager* GetQuestManager() const { return m_questManager.get(); }
    TTutorialManager* GetTutorialManager() const { return m_tutorialManager.get(); }
    TInventory* GetInventory() const { return m_inventory.get(); }
    TNPCManager* GetNPCManager() const { return m_npcManager.get(); }
    TTown* GetTown() const { return m_town.get(); }
    // The level's effects manager, run as the first loading step.
    TFXManager* GetFXManager() const { return m_fxManager.get(); }
    // Hover: the rollover and the cursor mode go to the clickable under the (screen) point; true for a hit
    // that ends the search or may be overridden (flags 1 or 2).
    bool OnMouseMove(const TS50::TPoint& point, bool hover);
    // The level's sample clickable: the pumpkin patch under the level's title.
    IClickable* GetSampleClickable() const { return m_sample.get(); }
    // The growth dial over the pumpkin patch, counting down its growing time as the world updates.
    TCircleTimer* GetSampleGrowthDial() const { return m_growthDial.get(); }
    TPlaceholderFigure* GetPlaceholderFigure() const { return m_figure.get(); }

private:
    // The tile engine's sub-step: the tiles file one stage a call, then the view and the terrain pathing.
    bool LoadTileEngine(int weight, int& units);
    TWorld(const TS50::TSharedString& level, const TS50::TSharedString& origin);

    TS50::TSharedString m_level;
    TS50::TSharedString m_origin;
    TS50::TSharedString m_pendingTeleport;
    size_t m_subStep = 0;
    int m_subStepUnits = 0;
    std::unique_ptr<TRollover> m_rollover;
    std::unique_ptr<TTileEngine> m_tileEngine;
    std::unique_ptr<TTerrainPathing> m_terrainPathing;
    bool m_tilesStarted = false;
    std::unique_ptr<TPlayer> m_player;
    TS50::TVec2 m_scroll;
    std::unique_ptr<TFXManager> m_fxManager;
    std::unique_ptr<IClickable> m_sample;
    std::unique_ptr<TPlaceholderFigure> m_figure;
    std::shared_ptr<TCircleTimer> m_growthDial;
    std::vector<TS50::TSharedString> m_queued;
    std::unique_ptr<TS34::TXmlNode> m_globalConfig;
    std::unique_ptr<TQuestManager> m_questManager;
    std::unique_ptr<TTutorialManager> m_tutorialManager;
    std::unique_ptr<TInventory> m_inventory;
    std::unique_ptr<TNPCManager> m_npcManager;
    std::unique_ptr<TTown> m_town;
    bool m_inputBlocked = false;
    bool m_screenDimmed = false;
    bool m_freeDeliveries = false;
    unsigned m_elapsedTotal = 0;
    int m_updates = 0;
    int m_cameraLoads = 0;
    int m_speechBubbleCloses = 0;
    int m_floatingCloses = 0;
};

// The name of the current level; empty without a world.
TS50::TSharedString GetCurLevel();

// The mini map; the fake counts its refreshes.
class TMiniMap : public TPlainWindow<TMiniMap>
{
public:
    static constexpr const char* kClassName = "TMiniMap";
    void RefreshMarkers() { ++m_refreshes; }
    int GetRefreshCount() const { return m_refreshes; }

private:
    int m_refreshes = 0;
};

// A dialog that zooms in and out; the fake's zoom-out closes its parent at once.
class TZoomWindow : public TPlainWindow<TZoomWindow>
{
public:
    static constexpr const char* kClassName = "TZoomWindow";
    void ZoomOut();
};
