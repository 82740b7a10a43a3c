// The world of the level being played: its objects, set-up files, loading steps, update, view and input.
#pragma once

#include "common/clickable.h"
#include "common/loadingstep.h"
#include "core/base/drawparams.h"
#include "core/base/point.h"
#include "core/base/sharedstring.h"
#include "core/base/vector.h"
#include "core/compat40/assetmap40.h"
#include "core/files/xmlnode.h"
#include "world/clickmarker.h"
#include "world/hitboxkinds.h"
#include "world/model/camerasettings.h"

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <vector>

class TDragItem;
class TFXManager;
class TFlowerManager;
class TForest;
class THitGrid;
class TInventory;
class TLoot;
class TLumpManager;
class TNPCManager;
class TNPCTalk;
class TPlayer;
class TQuestManager;
class TQuestScript;
class TQuestTicker;
class TRewardScene;
class TRollover;
class TSpeechBubble;
class TStable;
class TTerrainPathing;
class TTileEngine;
class TTown;
class TTutorialManager;
class TZoo;
class TGarden;
class TWorldGardenLink;

// One world at a time, made by the level-loading window for the current level and the level the player came
// from (empty when he enters at his saved position), deleted when the game window closes. It is itself the
// loading window's step: fifteen sub-steps, one call of one sub-step per call of Load. The game window
// ticks it (Update), draws it (UpdateCamera before its children, Draw after them) and hands it the mouse
// in screen points.
class TWorld : public IDestination, public ILoadingStep
{
public:
    static constexpr int kSlotCameras = 12;

    // Makes the world unless one exists.
    static void Create(const TS50::TSharedString& level, const TS50::TSharedString& entry);
    static TWorld* Get();
    static void Destroy();

    ~TWorld() override;
    TWorld(const TWorld&) = delete;
    TWorld& operator=(const TWorld&) = delete;

    // Loading (the steps and level entry).
    void Init();
    int GetWeight() override;
    bool Load(int& units) override;
    void EnterLevel();
    void AttachToGame();
    // The teleport into this level completes when the game attaches to the world.
    void MarkTeleportArrival();
    void CreateHitGrid();
    int GetLoadingStepIndex() const { return m_stepIndex; }
    int GetLoadingStepCount() const { return static_cast<int>(m_steps.size()); }
    const std::vector<int>& GetStepWeights() const { return m_stepWeights; }

    // Members.
    TTileEngine* GetTileEngine() const { return m_tileEngine.get(); }
    TTerrainPathing* GetTerrainPathing() const { return m_terrainPathing.get(); }
    THitGrid* GetHitGrid() const { return m_hitGrid.get(); }
    TCameraSettings* GetCharacterCamera() { return &m_mainCamera; }
    TCameraSettings* GetPlayerIconCamera() { return &m_playerIconCamera; }
    const TCameraSettings& GetIconCamera(int slot, const TS50::TSharedString& item) const;
    TPlayer* GetPlayer() const { return m_player.get(); }
    TInventory* GetInventory() const { return m_inventory.get(); }
    TNPCManager* GetNPCManager() const { return m_npcManager.get(); }
    TFXManager* GetFXManager() const { return m_fxManager.get(); }
    TFlowerManager* GetFlowerManager() const { return m_flowerManager.get(); }
    TStable* GetStable() const { return m_stable.get(); }
    TGarden* GetGarden() const { return m_garden.get(); }
    TTutorialManager* GetTutorialManager() const { return m_tutorialManager.get(); }
    TRollover* GetRollover() const { return m_rollover.get(); }
    TQuestManager* GetQuestManager() const { return m_questManager.get(); }
    TRewardScene* GetRewardScene() const { return m_rewardScene.get(); }
    TTown* GetTown() const { return m_town.get(); }
    TForest* GetForest() const { return m_forest.get(); }
    TLumpManager* GetLumpManager() const { return m_lumpManager.get(); }
    TZoo* GetZoo() const { return m_zoo.get(); }
    TQuestTicker* GetQuestTicker() const { return m_questTicker; }
    // A ticker that goes away leaves the world first.
    void DetachQuestTicker(TQuestTicker* ticker)
    {
        if (m_questTicker == ticker)
            m_questTicker = nullptr;
    }
    TClickMarker& GetClickMarker() { return m_clickMarker; }
    const TS34::TXmlNode* GetLevelSetup() const { return m_levelElement; }
    const TS50::TSharedString& GetLevel() const { return m_level; }
    const TS50::TSharedString& GetEntry() const { return m_entry; }
    float GetHitboxScale(int kind) const;
    float GetFruitDropSpeed() const { return m_fruitDropSpeed; }
    bool IsTeleporting() const { return !m_teleportTarget.IsEmpty(); }
    const TS50::TSharedString& GetTeleportTarget() const { return m_teleportTarget; }
    int GetTeleportCountdown() const { return m_teleportCountdown; }
    int GetLastLootId() const { return m_lastLootId; }
    int GetTeleportCount() const { return m_teleportCount; }
    int GetHeldWalkTime() const { return m_heldWalkTime; }
    bool IsWalkHeld() const { return m_heldWalk; }
    void SetFreeDeliveries(bool on) { m_freeDeliveries = on; }
    bool GetFreeDeliveries() const { return m_freeDeliveries; }
    void SetClickFilter(IClickable* object) { m_clickFilter = object; }
    void ClearClickFilter() { m_clickFilter = nullptr; }
    IClickable* GetClickFilter() const { return m_clickFilter; }
    // The clickable that last took a press, none before the first.
    IClickable* GetLastClicked() const { return m_lastClicked; }
    float GetBarHeight() const { return m_barHeight; }
    const TS50::TPoint& GetMousePosition() const { return m_mousePosition; }
    TS40::TAssetMap40& GetPreloadedTextures() { return m_preloaded; }
    TDragItem* GetDragItem() const { return m_dragItem.get(); }
    TSpeechBubble* GetSpeechBubble() const { return m_speechBubble.get(); }

    // Configuration.
    void LoadGlobalConfig();
    void LoadCameras();
    // The child's text as a number; the default when "global" or the child is missing, 0 for an empty one.
    float GetGlobalFloat(const TS50::TSharedString& key, float defaultValue) const;
    TS50::TPoint GetSavedWindowPosition(const TS50::TSharedString& name) const;
    const TS34::TXmlNode* GetLayoutSection(const TS50::TSharedString& name) const;
    const TS34::TXmlNode* GetTerrainSection(const TS50::TSharedString& name) const;
    const TS34::TXmlNode* GetTextSettings() const;

    // Features.
    bool IsEnabled(const TS50::TSharedString& name) const;
    // Always true, whatever the name.
    bool Enable(const TS50::TSharedString& name);

    // Other operations.
    void SkipTutorial();
    void ForceOpenCraftMenu(const TS50::TSharedString& name);
    const TS50::TSharedString& GetPendingCraftStatement() const { return m_pendingCraft; }
    void QueueScript(const TS50::TSharedString& statement);
    void CheckAllMedals();
    void RestartEffects();

    // Plain ground as a destination.
    void OnArrive() override;
    void GetApproachPoint(TS50::TVec2& out, const TS50::TVec2& clicked) override;

    // Clickables.
    void AddClickable(IClickable* object, int priority);
    void RemoveClickable(IClickable* object, bool alsoRollover);

    // Update and view.
    void Update(unsigned dtMs);
    bool CenterViewOn(const TS50::TVec2& point);
    void UpdateCamera();
    void GetViewDrawParams(TS50::TDrawParams& params) const;
    TS50::TDrawParams GetViewDrawParams() const;
    TS50::TVec2 ScreenToWorld(const TS50::TVec2& screen) const;
    TS50::TVec2 ViewTranslationMinus(const TS50::TVec2& point) const;
    TS50::TVec2 GetScrollPosition() const;
    TS50::TVec2 GetViewCenter() const;
    const TS50::TVec2& GetViewTranslation() const { return m_viewTranslation; }
    void SetMousePosition(const TS50::TPoint& screen) { m_mousePosition = screen; }
    void AddObjectSprite(const TS50::TSprite::TSpritePtr& sprite);
    void Draw();
    bool IsInputBlocked() const;
    bool IsScreenDimmed() const { return m_barHeight > 0.0f; }
    // Whether an open dialog (the bag, a shop, the seed or stable menu, the workbench, the chores, the pet's
    // window, a thank-you popup) covers any of the screen rectangle; world hovers and tips stay off them.
    bool IsDialogOver(const TS50::TRect& screen) const;
    // Hides the hover text of a thing of the world (a window's own hover text stays).
    void HideWorldRollover();

    // Input, in screen points.
    bool OnMouseDown(const TS50::TPoint& point);
    bool OnMouseUp(const TS50::TPoint& point);
    bool OnMouseMove(const TS50::TPoint& point, bool hitTest);
    void OnMouseLeave();
    void RefreshRollover();
    void OnGroundPress(const TS50::TPoint& point);
    void OnGroundRelease();
    void WalkToMouse(bool force);
    void StartDrag(std::unique_ptr<TDragItem> item);
    void EndDrag(bool cancel);

    // Floating windows, loot, speech bubbles and the teleport.
    void CloseOpenWindows();
    void CloseFloatingWindows();
    void AddLoot(TLoot* loot);
    void KillLoot(TLoot* loot);
    int NextLootId();
    int CountLoot(int kind, const TS50::TSharedString& name) const;
    bool IsLootGone(int id) const;
    int FindLootId(const TS50::TSharedString& name) const;
    const std::list<std::unique_ptr<TLoot>>& GetLiveLoot() const { return m_liveLoot; }
    void OpenSpeechBubble(const TS50::TSharedString& speaker, const TS50::TSharedString& partner,
                          const TS50::TSharedString& text);
    void OpenQuestSpeechBubble(const TS50::TSharedString& speaker, const TS50::TSharedString& partner,
                               const TS50::TSharedString& text, TQuestScript* quest);
    void OpenTalkSpeechBubble(const TS50::TSharedString& speaker, const TS50::TSharedString& partner,
                              const TS50::TSharedString& text, TNPCTalk* talk);
    void CloseSpeechBubble();
    void StartTeleport(const TS50::TSharedString& level);
    void FinishTeleport();
    void TeleportToStart();
    // The string-table text of the player's pet's species; empty without a pet.
    TS50::TSharedString GetPetSpeciesText() const;
    // The level's name (Lua "GetCurLevel").
    TS50::TSharedString GetCurLevel();

private:
    TWorld(const TS50::TSharedString& level, const TS50::TSharedString& entry);
    void RegisterLuaApi();
    // Each "start" of that type moves the player: the last one wins. False when none matched.
    bool PlaceAtStarts(const TS50::TSharedString& type);
    TS50::TPoint ToWorldPoint(const TS50::TPoint& screen) const;
    void RunStatement(const TS50::TSharedString& statement);

    TS50::TVec2 m_viewTranslation;
    float m_hitboxScales[kHitboxKinds];
    float m_fruitDropSpeed = 1.0f;
    std::unique_ptr<THitGrid> m_hitGrid;
    std::unique_ptr<TInventory> m_inventory;
    std::unique_ptr<TStable> m_stable;
    std::unique_ptr<TPlayer> m_player;
    std::unique_ptr<TNPCManager> m_npcManager;
    std::unique_ptr<TTileEngine> m_tileEngine;
    std::unique_ptr<TTown> m_town;
    std::unique_ptr<TForest> m_forest;
    std::unique_ptr<TZoo> m_zoo;
    std::unique_ptr<TLumpManager> m_lumpManager;
    std::unique_ptr<TWorldGardenLink> m_gardenLink;
    std::unique_ptr<TGarden> m_garden;
    std::unique_ptr<TQuestManager> m_questManager;
    std::unique_ptr<TFlowerManager> m_flowerManager;
    std::unique_ptr<TTerrainPathing> m_terrainPathing;
    std::unique_ptr<TRewardScene> m_rewardScene;
    TQuestTicker* m_questTicker = nullptr;
    IClickable* m_clickFilter = nullptr;
    std::unique_ptr<TTutorialManager> m_tutorialManager;
    std::list<std::unique_ptr<TLoot>> m_liveLoot;
    std::list<std::unique_ptr<TLoot>> m_deadLoot;
    std::unique_ptr<TFXManager> m_fxManager;
    TClickMarker m_clickMarker;
    TCameraSettings m_mainCamera;
    TCameraSettings m_playerIconCamera;
    TCameraSettings m_slotCameras[kSlotCameras];
    std::map<TS50::TSharedString, TCameraSettings> m_namedCameras;
    std::unique_ptr<TSpeechBubble> m_speechBubble;
    TQuestScript* m_speechQuest = nullptr;
    TNPCTalk* m_speechTalk = nullptr;
    float m_barHeight = 0.0f;
    std::unique_ptr<TRollover> m_rollover;
    TS50::TPoint m_mousePosition;
    std::unique_ptr<TDragItem> m_dragItem;
    TS40::TAssetMap40 m_preloaded;
    TS50::TSharedString m_level;
    TS50::TSharedString m_entry;
    TS34::TXmlNode m_textSettings;
    bool m_heldWalk = false;
    uint32_t m_lastReaim = 0;
    bool m_freeDeliveries = false;
    int m_lastLootId = 0;
    int m_stepIndex = 0;
    TS34::TXmlNode m_setupDocument;
    const TS34::TXmlNode* m_levelElement = nullptr;
    TS34::TXmlNode m_layoutDocument;
    const TS34::TXmlNode* m_layoutElement = nullptr;
    TS34::TXmlNode m_globalDocument;
    TS50::TSharedString m_pendingCraft;
    std::vector<ILoadingStep*> m_steps;
    std::vector<std::unique_ptr<ILoadingStep>> m_ownedSteps;
    std::vector<int> m_stepWeights;
    int m_stepUnits = 0;
    std::vector<TS50::TSharedString> m_queuedStatements;
    int m_teleportCount = 0;
    TS50::TSharedString m_teleportTarget;
    int m_teleportCountdown = 0;
    int m_heldWalkTime = 0;
    IClickable* m_lastClicked = nullptr;
};
