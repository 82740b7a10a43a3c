// One active quest: its script's coroutine in a Lua state of its own, its steps, waits, deliveries and
// rewards.
#pragma once

#include "characters/rewardentry.h"
#include "characters/villagerquest.h"
#include "core/base/sharedstring.h"
#include "core/base/vector.h"
#include "quests/questdelivery.h"

#include <memory>
#include <vector>

namespace TS50
{
// Declares the object that stands between a quest's Lua script and the game. The wait fields hold
// what the script is waiting for; Tick, the NPC calls and the ResumeAfter methods notice that a
// wait has ended and resume the coroutine. The deliveries and the talked and delivered flags
// belong to the current step, and FinishStep uses them to close it and move the step count on. The
// quest manager and its neighbours are held by reference and have to outlive the quest.
class TScript;
}
class TQuestManager;
class TQuestNeighbours;

// One activation of a quest file. The ticker, the reward scene and the NPC markers know it by its
// address, and the destructor removes it from them.
class TQuestScript : public IVillagerQuest
{
public:
    // Runs the quest file up to its first yield. Test mode starts the quest over; fast-forward runs it as in
    // replay while deliveries, rewards and overlay changes still take effect.
    TQuestScript(TQuestManager& manager, const TS50::TSharedString& path, int medalIndex, bool testMode,
                 bool fastForward);
    ~TQuestScript() override;
    TQuestScript(const TQuestScript&) = delete;
    TQuestScript& operator=(const TQuestScript&) = delete;

    // The activation resume (sounds suppressed); only the first call does anything.
    void Activate();
    // dtMs is in milliseconds; it counts down m_timeLeft and paces the camera, while the other
    // waits are polled.
    void Tick(int dtMs);
    // Needs a suspended coroutine; on one that has ended it logs an error and sets the failed
    // flag.
    void Resume();

    bool IsBusy() const;
    bool IsFinished() const;
    bool HasFailed() const { return m_failed; }
    const TS50::TSharedString& GetErrorText() const { return m_errorText; }
    const TS50::TSharedString& GetPath() const { return m_path; }
    TS50::TSharedString GetName() const override;
    TS50::TSharedString GetTitle() const;
    TS50::TSharedString GetDescription() const;
    bool InReplayMode() const;
    void SaveProgress();
    void FinishStep();
    void SetStepNPC(const TS50::TSharedString& name);
    void DetachFromNPCs();
    bool HasDeliveries() const { return !m_deliveries.empty(); }
    // Refers to the live list, which FinishStep empties, so it should not be kept across a step.
    const std::vector<TQuestDelivery>& GetDeliveries() const { return m_deliveries; }
    const std::vector<TRewardEntry>& GetRewards() const { return m_rewards; }
    bool HasSpoken() const { return m_spoken; }
    void RegisterFXFunctions();
    // Steps finished in this activation, replayed ones included; the saved count is in the user
    // settings.
    int GetStepCount() const { return m_steps; }
    int GetMedalIndex() const { return m_medalIndex; }
    const TS50::TSharedString& GetStartNPC() const { return m_startNPC; }
    const TS50::TSharedString& GetStepNPC() const { return m_stepNPC; }
    const TS50::TSharedString& GetTalkTarget() const { return m_talkTarget; }
    int GetSpawnedAnimal() const { return m_spawnedAnimal; }

    // Called by the NPCs.
    bool OnTalkTo(const TS50::TSharedString& npc) override;
    bool TryCompleteDelivery(const TS50::TSharedString& npc) override;
    // 0 no delivery applies, 1 an item is missing, 2 ready, 3 ready but the item rewards would not fit.
    int CheckDeliveries(const TS50::TSharedString& npc, bool checkRoom) override;
    // 0 not awaited by that NPC, 1 the item rewards fit, 2 they do not.
    int CheckRewardRoom(const TS50::TSharedString& npc) override;
    bool WantsItem(const TS50::TSharedString& item) const override;
    int CountQuestItem(const TS50::TSharedString& item);
    bool PreGiveItem(const TS50::TSharedString& item) override;
    bool PreGiveClothing(const TS50::TSharedString& item, int tint1, int tint2, int tint3,
                         int tint4) override;
    void PayRewards();

    // Called by the world when the quest's speech bubble closes, and by the reward scene when it closes.
    void ResumeAfterSpeech();
    // Unlike ResumeAfterSpeech this does not finish the step when the script ends.
    void ResumeAfterRewards() { Resume(); }
    // Developer completion of the current step.
    void ForceStep();

    bool ChooseLoot(const std::vector<TQuestLootRule>& rules, int level, TS50::TSharedString& item,
                    int& count, int& happinessCost);
    const std::vector<TQuestLootRule>& GetLumpLootRules() const { return m_lumpLoot; }
    const std::vector<TQuestLootRule>& GetCharmLootRules() const { return m_charmLoot; }

private:
    void RegisterCommands();
    void SettleDeliveries();
    void AddDelivery(const TS50::TSharedString& npc, const TS50::TSharedString& item, int amount, bool take);
    void PromiseReward(const TRewardEntry& entry);
    TS50::TSharedString PreGiveKey(const TS50::TSharedString& item) const;
    bool DeliveriesNameOther(const TS50::TSharedString& npc) const;
    void StartCameraMove(const TS50::TVec2& target, float speed);
    void RemoveSpawnedAnimal();

    // The commands; see questcommands.cpp.
    void CmdTalkTo(TS50::TSharedString npc);
    void CmdSpeech(TS50::TSharedString npc, TS50::TSharedString label);
    void CmdSetStartNPC(TS50::TSharedString npc);
    void CmdAddDelivery(TS50::TSharedString npc, TS50::TSharedString item, int amount, bool take);
    void CmdAddOptionalDelivery(TS50::TSharedString npc, TS50::TSharedString item, int amount, bool take);
    void CmdWaitForDelivery(TS50::TSharedString npc);
    void CmdAddMoneyReward(int amount);
    void CmdAddFriendshipReward(TS50::TSharedString npc, int points);
    void CmdAddRecipeReward(TS50::TSharedString name);
    void CmdAddItemReward(TS50::TSharedString item, int count, bool hidden);
    void CmdAddClothingReward(TS50::TSharedString item, int tint1, int tint2, int tint3, int tint4,
                              bool hidden);
    void CmdSetFriendshipFormula(float factor, int bonus);
    void CmdSetMoneyFormula(float factor, int bonus);
    void CmdEnable(TS50::TSharedString name);
    void CmdEnablePortal(TS50::TSharedString name);
    void CmdEnableLumpLoot(TS50::TSharedString item, int lowest, int highest, int chance, int lowCount,
                           int highCount, int cap);
    void CmdDisableLumpLoot();
    void CmdEnableCharmLoot(TS50::TSharedString item, int lowest, int highest, int chance, int lowCount,
                            int highCount, int cap);
    void CmdDisableCharmLoot();
    void CmdShowOverlay(int id, TS50::TSharedString zone);
    void CmdHideOverlay(int id, TS50::TSharedString zone);
    void CmdChangeOverlay(int id, TS50::TSharedString texture, TS50::TSharedString zone);
    void CmdPlayAnimation(int id, TS50::TSharedString zone);
    void CmdStopAnimation(int id, TS50::TSharedString zone);
    void CmdWaitForAnimation(int id);
    void CmdPlayFX(int id, TS50::TSharedString zone, bool remember);
    void CmdStopFX(int id, TS50::TSharedString zone);
    void CmdWaitForFX(int id);
    void CmdWaitForTime(float seconds);
    void CmdMoveCameraTo(float x, float y, float speed);
    void CmdResetCamera(float speed);
    void CmdSetNPCScale(TS50::TSharedString npc, float scale, float time);
    void CmdMoveNPCTo(TS50::TSharedString npc, float x, float y, float speed);
    void CmdResetNPCMove(float speed);
    void CmdWaitForNPCMove();
    void CmdSpawnAnimal(TS50::TSharedString species, float x, float y);
    void CmdKillAnimal();
    void CmdMoveAnimal(float x, float y);
    void CmdWaitForAnimalMove();
    bool CmdTutorialComplete(TS50::TSharedString name);
    void CmdWaitForTutorial(TS50::TSharedString name);
    bool CmdInReplayMode();
    bool CmdInTestMode();
    void CmdLuaError(TS50::TSharedString text);
    TS50::TSharedString CmdGetCurrentZone();

    TQuestManager& m_manager;
    TQuestNeighbours& m_neighbours;
    float m_friendshipFactor = 1.0f;
    int m_friendshipBonus = 0;
    float m_moneyFactor = 0.0f;
    int m_moneyBonus = 0;
    TS50::TSharedString m_path;
    // TScript is just declared here, so the destructor has to be defined where the type is
    // complete.
    std::unique_ptr<TS50::TScript> m_script;
    // Starts at 0 on each activation and is compared with the saved count: below it the quest is
    // replaying.
    int m_steps = 0;
    // Set by the constructor and cleared at the end of Activate, which makes later Activate calls
    // return at once.
    bool m_activating = false;
    // The NPC that FinishStep and SetStepNPC release from facing the player.
    TS50::TSharedString m_stepNPC;
    TS50::TSharedString m_startNPC;
    // Empty while no talk is awaited; OnTalkTo ignores NPCs other than this one.
    TS50::TSharedString m_talkTarget;
    // Together with m_delivered this picks how FinishStep closes the step: talked alone pays and
    // counts, delivered also clears the deliveries, neither leaves the step open.
    bool m_talked = false;
    bool m_delivered = false;
    bool m_testMode;
    bool m_failed = false;
    TS50::TSharedString m_errorText;
    std::vector<TQuestDelivery> m_deliveries;
    std::vector<TRewardEntry> m_rewards;
    // Given at construction or switched on by ForceStep; while set, InReplayMode is true and
    // progress is not saved.
    bool m_fastForward;
    // Id of the animation waited for. -1 means none, as for m_effectWait, so 0 is a usable id.
    int m_animationWait = -1;
    int m_effectWait = -1;
    TS50::TSharedString m_tutorialWait;
    // Milliseconds left of a timed wait. Negative means none; 0 still counts as waiting until the
    // next Tick.
    int m_timeLeft = -1;
    bool m_animalMoveWait = false;
    bool m_npcMoveWait = false;
    TS50::TSharedString m_movingNPC;
    TS50::TVec2 m_npcHome;
    TS50::TVec2 m_npcGoal;
    // 0 means no animal, unlike the -1 of the waits above; RemoveSpawnedAnimal puts it back to 0.
    int m_spawnedAnimal = 0;
    bool m_cameraMoving = false;
    TS50::TVec2 m_cameraTarget;
    // Unit vector towards the target, fixed when the move starts; zero if the view is already
    // there.
    TS50::TVec2 m_cameraDirection;
    // View units per second: a tick of 500 ms at speed 200 moves the view 100 units.
    float m_cameraSpeed = 0.0f;
    std::vector<TQuestLootRule> m_lumpLoot;
    std::vector<TQuestLootRule> m_charmLoot;
    int m_medalIndex;
    bool m_spoken = false;
};
