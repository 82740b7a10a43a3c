// The tutorial manager: the tutorial script's own Lua state, its tips, its input restrictions and the
// finished tutorials.
#pragma once

#include "core/base/drawparams.h"
#include "core/base/sharedstring.h"
#include "core/base/vector.h"
#include "quests/tutorialhooks.h"
#include "quests/tutorialtip.h"

#include <functional>
#include <memory>
#include <set>
#include <vector>

namespace TS34
{
class TXmlNode;
}
namespace TS50
{
class TLuaTable;
class TScript;
} // namespace TS50
class IClickable;
class ITutorialTarget;
class TTutorialButtonBlocker;

// The world makes one each time a level is entered and advances it once per tick. "scripts/tutorial.lua"
// runs as a coroutine in a Lua state of its own, resumed once per update; it watches the game through the
// functions registered in it and shows tips, restricts clicks and drops and records finished tutorials.
// Finished tutorials are kept per user as "tutorial_<name>".
class TTutorialManager : public TTutorialHooks
{
public:
    // The "textsettings" element (may be null); its "rollover" child gives the tips' font.
    explicit TTutorialManager(const TS34::TXmlNode* textSettings = nullptr);
    ~TTutorialManager() override;

    // A fresh script state running the tutorial from its beginning; what the old script set up is cleared.
    // False when the script did not run.
    bool Restart();
    // Every tutorial finished in this manager's life becomes unfinished again; then a restart.
    void ResetAll();
    // Disabled, nothing is shown or blocked; the script keeps running.
    void SetEnabled(bool enabled);
    bool IsEnabled() const { return m_enabled; }
    void Update(unsigned dtMs);
    void Draw(const TS50::TDrawParams& view);
    // Whether the player sees a tip (the game shows its skip button then).
    bool IsShowing() const;
    TS50::TSharedString GetCurrentTutorial() const { return m_currentTutorial; }
    void MarkDone(const TS50::TSharedString& name, bool skipped, bool silent);
    // Reads only the user's preference, so a silent mark does not count.
    bool IsDone(const TS50::TSharedString& name) const;

    // Replaces any blocker; a blocker that finds no game dialog to sit in is freed at once.
    void InstallButtonBlocker(std::unique_ptr<TTutorialButtonBlocker> blocker);
    void KillButtonBlocker();
    static TTutorialButtonBlocker* FindButtonBlocker();

    // Tips ("DisplayTutorial" and "HideTutorial").
    void DisplayTutorial(TS50::TLuaTable* table);
    void HideTutorial();
    // The candidates a multi-target kind selects now, in collection order.
    void CollectTargets(const TTutorialTip& tip, std::vector<ITutorialTarget*>& targets) const;
    // Where the multi-target kinds find their candidates instead of the world (tests and benchmarks);
    // an empty source gives the world back.
    using TCandidateSource = std::function<void(const TTutorialTip&, std::vector<ITutorialTarget*>&)>;
    void SetCandidateSource(TCandidateSource source) { m_candidateSource = std::move(source); }
    // Points the tip's sub-tips at the nearest candidates within its range and marks those shown; the
    // candidates are sorted in place.
    void ShowCandidates(TTutorialTip& tip, std::vector<ITutorialTarget*>& candidates);
    TTutorialTip* GetTip(size_t index) const { return index < m_tips.size() ? m_tips[index].get() : nullptr; }

    const std::vector<std::unique_ptr<TTutorialTip>>& GetTips() const { return m_tips; }
    size_t GetPoolSize() const { return m_pool.size(); }
    const TTutorialFont& GetTipFont() const { return m_tipFont; }
    const std::set<TS50::TSharedString>& GetDoneThisRun() const { return m_done; }
    unsigned GetTutorialTime() { return m_tutorialTime; }
    bool IsScriptFailed() const { return m_scriptFailed; }
    bool IsTickerLocked() const { return m_tickerLocked; }
    TS50::TScript* GetScript() const { return m_script.get(); }

private:
    // An idle tip from the pool (effects rebuilt) or a new one, reset.
    std::unique_ptr<TTutorialTip> AcquireTip();
    void RetireTip(std::unique_ptr<TTutorialTip> tip);
    void PlaceTip(TTutorialTip& tip);
    TS50::TVec2 FindTarget(TTutorialTip& tip) const;
    void PlaceSubTips(TTutorialTip& tip);
    void RetireSubTipsFrom(TTutorialTip& tip, size_t keep);
    // The end of the current tutorial, with the NPC rollovers back on.
    void EndTutorial();
    // Lifts the blocker and the click and drop restrictions.
    void LiftRestrictions();
    void UnlockTicker();
    void RegisterApi();
    // Where the villager of that name stands; (0, 0) without one.
    TS50::TVec2 NPCPosition(const TS50::TSharedString& name) const;
    IClickable* NPCClickable(const TS50::TSharedString& name) const;
    void CollectLootTargets(const TS50::TSharedString& param, std::vector<ITutorialTarget*>& targets) const;
    void CollectWildAnimalTargets(int charmBound, std::vector<ITutorialTarget*>& targets) const;

    // The script API, bound by RegisterApi; each is one Lua global of the same name.
    void StartButtonBlocker(TS50::TSharedString name);
    void StartStrictButtonBlocker(TS50::TSharedString name);
    void StartItemButtonBlocker(TS50::TSharedString item, bool strict);
    void AddButtonBlocker(TS50::TSharedString name);
    void KillButtonBlockerLua() { KillButtonBlocker(); }
    void BlockDrops(TS50::TSharedString text);
    void UnblockDrops() { SetDropBlock(TS50::TSharedString()); }
    void BlockClicks(TS50::TSharedString kind, TS50::TSharedString name);
    void UnblockClicks();
    void CloseOpenWindows();
    void LockTickerToQuest(bool lock, TS50::TSharedString quest);
    void LockTickerToNPC(bool lock, TS50::TSharedString npc);
    void DisplayTutorialLua(TS50::TLuaTable* table) { DisplayTutorial(table); }
    void HideTutorialLua() { HideTutorial(); }
    void StartTutorial(TS50::TSharedString name) { m_currentTutorial = name; }
    void EndTutorialLua() { EndTutorial(); }
    void MarkDoneLua(TS50::TSharedString name, bool skipped, bool silent) { MarkDone(name, skipped, silent); }
    bool IsDoneLua(TS50::TSharedString name) { return IsDone(name); }
    bool TutorialEnabled() { return m_enabled; }
    bool CanTriggerNextTutorial();
    TS50::TSharedString GetTutorialEvent();
    void TutorialErrorWrite(TS50::TSharedString text);
    void EnableNPCRollovers(bool on) { SetNPCRolloversEnabled(on); }

    bool WindowOpen(TS50::TSharedString name);
    bool ButtonOn(TS50::TSharedString name);
    bool ShowingSpeech();
    bool IsQuestTickerRolloverActive(int index);
    TS50::TSharedString GetCurrentStore();

    bool IsQuestActive(TS50::TSharedString quest);
    bool IsQuestComplete(TS50::TSharedString quest);
    bool NPCWaitingForDelivery(TS50::TSharedString npc, TS50::TSharedString quest);
    bool NPCReadyForDelivery(TS50::TSharedString npc, TS50::TSharedString quest);
    bool NPCHasNewQuest(TS50::TSharedString npc, TS50::TSharedString quest);
    int HasQuestItem(TS50::TSharedString item);

    int InventoryCount(TS50::TSharedString item);
    int FreeInventorySlots();
    int ForceFindInventorySlot(TS50::TSharedString item);
    void ForceMoneyAmount(int amount);
    void ScrollInventoryToSlot(int slot);
    int GetNonWornSlot();
    bool HasClothingPattern(TS50::TSharedString name);
    bool HasAnimalEgg();
    bool HasFlowerSeed();
    int GetFlowerSeedSlot();
    bool HasBouquet();
    bool HasCollarPattern();
    bool HasBouquetPattern();
    int GetCollarInvSlot();
    bool CanMakeRecipe(TS50::TSharedString name);
    int GetCompleteCollarPattern();
    void ForceSelectRecipeByName(TS50::TSharedString name);
    int GetRecipeSlot(TS50::TSharedString name);
    void ForceSelectRecipe(int slot);

    int GroundLootCount(TS50::TSharedString item);
    unsigned GetLatestLootId(TS50::TSharedString item);
    bool IsLootGone(unsigned id);
    unsigned GetLastLoot();

    bool SeedPlanted(TS50::TSharedString seed);
    bool IsSeed();
    bool IsGrowing();
    bool IsHarvestable();
    bool DoingPlayerAction(TS50::TSharedString kind);
    bool FlowerPlanted();
    bool FlowerReady();

    bool IsPetUnhappy();
    int GetDigLevel();
    int GetClimbLevel();
    int GetBefriendLevel();
    int NumCollarSlots();
    int NumAvailablePets();
    int NumIncubatingPets();
    int GetAvailablePetSlot();

    unsigned GetPetFedTime();
    unsigned GetDigDoneTime();
    unsigned GetCollarWornTime();
    unsigned GetClothesChangeTime();
    unsigned GetCraftTime();
    unsigned GetCraftCompleteTime();
    unsigned GetBefriendTime();
    unsigned GetBefriendCallTime();
    unsigned GetFlowerPickTime();

    int NumTeleports();
    float GetHoldMoveTime();
    bool PortalEnabled();

    std::vector<std::unique_ptr<TTutorialTip>> m_tips;
    std::vector<std::unique_ptr<TTutorialTip>> m_pool;
    bool m_enabled = true;
    std::unique_ptr<TS50::TScript> m_script;
    bool m_scriptFailed = false;
    TTutorialFont m_tipFont;
    std::set<TS50::TSharedString> m_done;
    unsigned m_tutorialTime = 0;
    TS50::TSharedString m_currentTutorial;
    bool m_tickerLocked = false;
    // Candidates of the multi-target tips, kept to spare an allocation per tip and update.
    std::vector<ITutorialTarget*> m_candidates;
    TCandidateSource m_candidateSource;
};
