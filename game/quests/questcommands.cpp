// The quest script's 46 commands: their Lua globals and what each records, closes or starts.
#include "common/usersettings.h"
#include "core/app/engineapp.h"
#include "core/base/formatstring.h"
#include "core/files/stringtable.h"
#include "core/script/luabind.h"
#include "core/script/script.h"
#include "quests/questkeys.h"
#include "quests/questmanager.h"
#include "quests/questneighbours.h"
#include "quests/questscript.h"

using namespace TS50;

// Binds the Lua globals that a quest script calls and implements them as methods of the script
// object. Talk, delivery and timed wait commands close the previous step with FinishStep, then ask
// InReplayMode whether to act for real or only to pass over the step. Waits are left behind as
// fields such as m_timeLeft, rewards go to PromiseReward as entries, loot rules gather in two
// lists, and effects on the level go through m_neighbours. The step NPC and the start NPC are
// shared state on which speeches rely.
void TQuestScript::RegisterCommands()
{
    lua_State* L = m_script->GetState();
    BindLuaGlobal(L, "_TalkTo", this, &TQuestScript::CmdTalkTo);
    BindLuaGlobal(L, "_Speech", this, &TQuestScript::CmdSpeech);
    BindLuaGlobal(L, "_SetStartNPC", this, &TQuestScript::CmdSetStartNPC);
    BindLuaGlobal(L, "_AddDelivery", this, &TQuestScript::CmdAddDelivery);
    BindLuaGlobal(L, "_AddOptionalDelivery", this, &TQuestScript::CmdAddOptionalDelivery);
    BindLuaGlobal(L, "_WaitForDelivery", this, &TQuestScript::CmdWaitForDelivery);
    BindLuaGlobal(L, "_AddMoneyReward", this, &TQuestScript::CmdAddMoneyReward);
    BindLuaGlobal(L, "_AddFriendshipReward", this, &TQuestScript::CmdAddFriendshipReward);
    BindLuaGlobal(L, "_AddRecipeReward", this, &TQuestScript::CmdAddRecipeReward);
    // Patterns share the handler of recipes, so both globals record a kRecipe entry and cannot be
    // told apart by kind later.
    BindLuaGlobal(L, "_AddPatternReward", this, &TQuestScript::CmdAddRecipeReward);
    BindLuaGlobal(L, "_AddItemReward", this, &TQuestScript::CmdAddItemReward);
    BindLuaGlobal(L, "_AddClothingReward", this, &TQuestScript::CmdAddClothingReward);
    BindLuaGlobal(L, "SetFriendshipFormula", this, &TQuestScript::CmdSetFriendshipFormula);
    BindLuaGlobal(L, "SetMoneyFormula", this, &TQuestScript::CmdSetMoneyFormula);
    BindLuaGlobal(L, "_Enable", this, &TQuestScript::CmdEnable);
    BindLuaGlobal(L, "_EnablePortal", this, &TQuestScript::CmdEnablePortal);
    BindLuaGlobal(L, "_EnableLumpLoot", this, &TQuestScript::CmdEnableLumpLoot);
    BindLuaGlobal(L, "_DisableLumpLoot", this, &TQuestScript::CmdDisableLumpLoot);
    BindLuaGlobal(L, "_EnableCharmLoot", this, &TQuestScript::CmdEnableCharmLoot);
    BindLuaGlobal(L, "_DisableCharmLoot", this, &TQuestScript::CmdDisableCharmLoot);
    BindLuaGlobal(L, "_ShowOverlay", this, &TQuestScript::CmdShowOverlay);
    BindLuaGlobal(L, "_HideOverlay", this, &TQuestScript::CmdHideOverlay);
    BindLuaGlobal(L, "_ChangeOverlay", this, &TQuestScript::CmdChangeOverlay);
    BindLuaGlobal(L, "_PlayAnimation", this, &TQuestScript::CmdPlayAnimation);
    BindLuaGlobal(L, "_StopAnimation", this, &TQuestScript::CmdStopAnimation);
    BindLuaGlobal(L, "_WaitForAnimation", this, &TQuestScript::CmdWaitForAnimation);
    BindLuaGlobal(L, "_PlayFX", this, &TQuestScript::CmdPlayFX);
    BindLuaGlobal(L, "_StopFX", this, &TQuestScript::CmdStopFX);
    BindLuaGlobal(L, "_WaitForFX", this, &TQuestScript::CmdWaitForFX);
    BindLuaGlobal(L, "_WaitForTime", this, &TQuestScript::CmdWaitForTime);
    BindLuaGlobal(L, "_MoveCameraTo", this, &TQuestScript::CmdMoveCameraTo);
    BindLuaGlobal(L, "_ResetCamera", this, &TQuestScript::CmdResetCamera);
    BindLuaGlobal(L, "_SetNPCScale", this, &TQuestScript::CmdSetNPCScale);
    BindLuaGlobal(L, "_MoveNPCTo", this, &TQuestScript::CmdMoveNPCTo);
    BindLuaGlobal(L, "_ResetNPCMove", this, &TQuestScript::CmdResetNPCMove);
    BindLuaGlobal(L, "_WaitForNPCMove", this, &TQuestScript::CmdWaitForNPCMove);
    BindLuaGlobal(L, "_SpawnAnimal", this, &TQuestScript::CmdSpawnAnimal);
    BindLuaGlobal(L, "_KillAnimal", this, &TQuestScript::CmdKillAnimal);
    BindLuaGlobal(L, "_MoveAnimal", this, &TQuestScript::CmdMoveAnimal);
    BindLuaGlobal(L, "_WaitForAnimalMove", this, &TQuestScript::CmdWaitForAnimalMove);
    BindLuaGlobal(L, "_TutorialComplete", this, &TQuestScript::CmdTutorialComplete);
    BindLuaGlobal(L, "_WaitForTutorial", this, &TQuestScript::CmdWaitForTutorial);
    BindLuaGlobal(L, "_InReplayMode", this, &TQuestScript::CmdInReplayMode);
    BindLuaGlobal(L, "_InTestMode", this, &TQuestScript::CmdInTestMode);
    BindLuaGlobal(L, "_LuaError", this, &TQuestScript::CmdLuaError);
    BindLuaGlobal(L, "GetCurrentZone", this, &TQuestScript::CmdGetCurrentZone);
}

void TQuestScript::CmdTalkTo(TSharedString npc)
{
    // The first NPC named becomes the start NPC; later talk commands leave it alone, and only
    // CmdSetStartNPC replaces it outright.
    if (m_startNPC.IsEmpty())
        m_startNPC = npc;
    SetStepNPC(npc);
    FinishStep();
    // A replayed talk counts as done at once, so it sets no target and puts no marker over the
    // NPC.
    if (InReplayMode())
    {
        m_talked = true;
        return;
    }
    // A target that is still set wins: a second talk command before it is cleared changes the step
    // NPC, but neither the target nor the marker.
    if (m_talkTarget.IsEmpty())
    {
        m_talkTarget = npc;
        if (m_neighbours.HasNPC(npc))
            m_neighbours.AddQuestMarker(npc, this);
    }
}

void TQuestScript::CmdSpeech(TSharedString npc, TSharedString label)
{
    // The mode is read once, so the FinishStep call below cannot change how the rest of this
    // speech is treated.
    const bool replay = InReplayMode();
    // In replay CmdWaitForDelivery merely sets m_delivered; a speech that follows closes the
    // delivery step here.
    if (replay && m_delivered)
        FinishStep();
    m_spoken = true;
    // The player's own lines leave both NPC fields as they are, so the partner of the conversation
    // is still known below.
    if (npc != "player")
    {
        SetStepNPC(npc);
        if (m_startNPC.IsEmpty())
            m_startNPC = npc;
    }
    // Stores one more than the steps closed so far, which counts the current one as well: with
    // m_steps at 3 the preference becomes 4.
    if (m_manager.IsSavingSpeech())
        if (TUserSettings* settings = TUserSettings::Get())
            settings->SetIntPreference(FormatString(questkeys::kSteps, m_path), m_steps + 1, false);
    if (!replay)
    {
        // For a line of the player this is the NPC being talked to, not the player; the start NPC
        // serves when no step NPC is set.
        const TSharedString speaker = m_stepNPC.NotEmpty() ? m_stepNPC : m_startNPC;
        // The bare label is shown when there is no engine app or string table to translate it.
        TSharedString text = label;
        if (TEngineApp* app = TEngineApp::Get())
            if (TStringTable* strings = app->GetStringTable())
                text = strings->GetString(label);
        m_neighbours.ShowQuestSpeech(npc, speaker, text, this);
        if (m_neighbours.HasNPC(speaker))
            m_neighbours.SetFacePlayer(speaker, true);
    }
    m_talked = true;
}

void TQuestScript::CmdSetStartNPC(TSharedString npc)
{
    m_startNPC = npc;
}

void TQuestScript::CmdAddDelivery(TSharedString npc, TSharedString item, int amount, bool take)
{
    // FinishStep runs first, so the test below sees the mode as it is after the step was closed.
    // In replay the delivery is recorded only while m_fastForward is set.
    FinishStep();
    if (!InReplayMode() || m_fastForward)
        AddDelivery(npc, item, amount, take);
}

void TQuestScript::CmdAddOptionalDelivery(TSharedString npc, TSharedString item, int amount, bool take)
{
    FinishStep();
    // The bag is looked at once, when the command runs: without the item no delivery is recorded,
    // and finding one later does not add it.
    if ((!InReplayMode() || m_fastForward) && m_neighbours.GetItemCount(item) > 0)
        AddDelivery(npc, item, amount, take);
}

void TQuestScript::CmdWaitForDelivery(TSharedString npc)
{
    FinishStep();
    SetStepNPC(npc);
    if (npc.NotEmpty() && m_startNPC.IsEmpty())
        m_startNPC = npc;
    if (InReplayMode())
    {
        // Replay waits for nothing here; the flag leaves it to the next CmdSpeech to close this
        // step.
        m_delivered = true;
        return;
    }
    if (DeliveriesNameOther(npc))
        return;
    // With no item and an amount of 0, GetRemaining gives 0 - 0 = 0, so the entry asks for a visit
    // and no goods.
    TQuestDelivery placeholder;
    placeholder.npc = npc;
    m_deliveries.push_back(placeholder);
    if (m_neighbours.HasNPC(npc))
        m_neighbours.AddQuestMarker(npc, this);
    // While the quest is being activated StartQuest is not called from here, which leaves out its
    // ticker entry and its start metric.
    if (!m_activating)
        m_manager.StartQuest(this);
}

void TQuestScript::CmdAddMoneyReward(int amount)
{
    // A reward command fills just the fields that its kind uses; the others keep the defaults of
    // TRewardEntry.
    TRewardEntry entry;
    entry.kind = TRewardEntry::kMoney;
    entry.amount = amount;
    PromiseReward(entry);
}

void TQuestScript::CmdAddFriendshipReward(TSharedString npc, int points)
{
    TRewardEntry entry;
    entry.kind = TRewardEntry::kFriendship;
    entry.name = npc;
    entry.amount = points;
    PromiseReward(entry);
}

void TQuestScript::CmdAddRecipeReward(TSharedString name)
{
    TRewardEntry entry;
    entry.kind = TRewardEntry::kRecipe;
    entry.name = name;
    PromiseReward(entry);
}

void TQuestScript::CmdAddItemReward(TSharedString item, int count, bool hidden)
{
    TRewardEntry entry;
    entry.kind = TRewardEntry::kItem;
    entry.name = item;
    entry.amount = count;
    entry.hidden = hidden;
    PromiseReward(entry);
}

void TQuestScript::CmdAddClothingReward(TSharedString item, int tint1, int tint2, int tint3, int tint4,
                                        bool hidden)
{
    TRewardEntry entry;
    entry.kind = TRewardEntry::kClothing;
    entry.name = item;
    // The script counts palette entries from 1; 0 means none.
    const int tints[4] = {tint1, tint2, tint3, tint4};
    // Shifts the numbers to indices from 0: a tint of 3 becomes 2, and 0 becomes -1, which is how
    // the entry says no tint.
    for (int i = 0; i < 4; ++i)
        entry.tints[i] = tints[i] - 1;
    entry.hidden = hidden;
    PromiseReward(entry);
}

void TQuestScript::CmdSetFriendshipFormula(float factor, int bonus)
{
    // Both values are replaced together, so a later call overrides an earlier formula instead of
    // adding to it.
    m_friendshipFactor = factor;
    m_friendshipBonus = bonus;
}

void TQuestScript::CmdSetMoneyFormula(float factor, int bonus)
{
    m_moneyFactor = factor;
    m_moneyBonus = bonus;
}

void TQuestScript::CmdEnable(TSharedString name)
{
    m_neighbours.Enable(name);
}

void TQuestScript::CmdEnablePortal(TSharedString name)
{
    m_neighbours.EnablePortal(name);
}

namespace
{
// Turns the script's levels, counted from 1, into the rule's levels, counted from 0: lowest 1 and
// highest 3 become 0 and 2. Chance, counts and cap pass through unchanged.
TQuestLootRule MakeLootRule(const TSharedString& item, int lowest, int highest, int chance, int lowCount,
                            int highCount, int cap)
{
    TQuestLootRule rule;
    rule.item = item;
    rule.lowestLevel = lowest - 1;
    rule.highestLevel = highest - 1;
    rule.chance = chance;
    rule.lowestCount = lowCount;
    rule.highestCount = highCount;
    rule.cap = cap;
    return rule;
}
} // namespace

void TQuestScript::CmdEnableLumpLoot(TSharedString item, int lowest, int highest, int chance, int lowCount,
                                     int highCount, int cap)
{
    // Rules add up: a call appends even when the item is already listed, and CmdDisableLumpLoot
    // clears the whole list rather than one item.
    m_lumpLoot.push_back(MakeLootRule(item, lowest, highest, chance, lowCount, highCount, cap));
}

void TQuestScript::CmdDisableLumpLoot()
{
    m_lumpLoot.clear();
}

void TQuestScript::CmdEnableCharmLoot(TSharedString item, int lowest, int highest, int chance, int lowCount,
                                      int highCount, int cap)
{
    m_charmLoot.push_back(MakeLootRule(item, lowest, highest, chance, lowCount, highCount, cap));
}

void TQuestScript::CmdDisableCharmLoot()
{
    // Lump rules live in a list of their own and stay in force.
    m_charmLoot.clear();
}

void TQuestScript::CmdShowOverlay(int id, TSharedString zone)
{
    m_neighbours.ShowOverlay(id, zone);
}

void TQuestScript::CmdHideOverlay(int id, TSharedString zone)
{
    m_neighbours.HideOverlay(id, zone);
}

void TQuestScript::CmdChangeOverlay(int id, TSharedString texture, TSharedString zone)
{
    // Unlike showing or hiding an overlay, changing its texture closes the step and is skipped in
    // replay unless m_fastForward is set.
    FinishStep();
    if (!InReplayMode() || m_fastForward)
        m_neighbours.ChangeOverlay(id, TSharedString("terrain/overlays/") + texture, zone);
}

void TQuestScript::CmdPlayAnimation(int id, TSharedString zone)
{
    m_neighbours.PlayAnimation(id, zone);
}

void TQuestScript::CmdStopAnimation(int id, TSharedString zone)
{
    m_neighbours.StopAnimation(id, zone);
}

void TQuestScript::CmdWaitForAnimation(int id)
{
    FinishStep();
    // Replay leaves the wait unset, so the script is not held up for an animation.
    if (!InReplayMode())
        m_animationWait = id;
}

void TQuestScript::CmdPlayFX(int id, TSharedString zone, bool remember)
{
    m_neighbours.PlayFX(id, zone, remember);
}

void TQuestScript::CmdStopFX(int id, TSharedString zone)
{
    m_neighbours.StopFX(id, zone);
}

void TQuestScript::CmdWaitForFX(int id)
{
    FinishStep();
    if (!InReplayMode())
        m_effectWait = id;
}

void TQuestScript::CmdWaitForTime(float seconds)
{
    FinishStep();
    // Seconds become whole milliseconds with any fraction cut off: 2.5 gives 2500. In replay no
    // time is set.
    if (!InReplayMode())
        m_timeLeft = static_cast<int>(seconds * 1000.0f);
}

void TQuestScript::CmdMoveCameraTo(float x, float y, float speed)
{
    StartCameraMove(TVec2(x, y), speed);
}

void TQuestScript::CmdResetCamera(float speed)
{
    // The goal is the player's position at the moment of the call, not one that follows the
    // player.
    StartCameraMove(m_neighbours.GetPlayerPosition(), speed);
}

void TQuestScript::CmdSetNPCScale(TSharedString npc, float scale, float time)
{
    if (m_neighbours.HasNPC(npc))
        m_neighbours.SetNPCScale(npc, scale, time);
}

void TQuestScript::CmdMoveNPCTo(TSharedString npc, float x, float y, float speed)
{
    TVec2 home, goal;
    // When the walk cannot start, the fields keep the former move, and the reset and wait commands
    // still refer to that one.
    if (!m_neighbours.WalkNPC(npc, TVec2(x, y), speed, home, goal))
        return;
    m_npcHome = home;
    m_npcGoal = goal;
    m_movingNPC = npc;
}

void TQuestScript::CmdResetNPCMove(float speed)
{
    // Uses the home spot noted by CmdMoveNPCTo. m_movingNPC stays set, so a CmdWaitForNPCMove
    // after this still has an NPC to act on.
    if (m_neighbours.HasNPC(m_movingNPC))
        m_neighbours.ReturnNPC(m_movingNPC, m_npcHome, speed);
}

void TQuestScript::CmdWaitForNPCMove()
{
    if (m_movingNPC.IsEmpty())
        return;
    if (InReplayMode())
    {
        // Replay does not wait for the walk but puts the NPC straight at its goal, where the walk
        // would have ended.
        if (m_neighbours.HasNPC(m_movingNPC))
            m_neighbours.PlaceNPC(m_movingNPC, m_npcGoal);
        return;
    }
    m_npcMoveWait = true;
}

void TQuestScript::CmdSpawnAnimal(TSharedString species, float x, float y)
{
    // Only one id is kept, so the former animal has to go before its id is overwritten; otherwise
    // the script could no longer reach it.
    RemoveSpawnedAnimal();
    m_spawnedAnimal = m_neighbours.SpawnAnimal(species, TVec2(x, y));
}

void TQuestScript::CmdKillAnimal()
{
    RemoveSpawnedAnimal();
}

void TQuestScript::CmdMoveAnimal(float x, float y)
{
    // An id of 0 means that none was spawned; the second test covers an animal that has left the
    // level since.
    if (m_spawnedAnimal != 0 && m_neighbours.HasAnimal(m_spawnedAnimal))
        m_neighbours.WalkAnimal(m_spawnedAnimal, TVec2(x, y));
}

void TQuestScript::CmdWaitForAnimalMove()
{
    m_animalMoveWait = true;
}

bool TQuestScript::CmdTutorialComplete(TSharedString name)
{
    return m_neighbours.IsTutorialDone(name);
}

void TQuestScript::CmdWaitForTutorial(TSharedString name)
{
    // The name alone marks the wait; a script that may run after the tutorial can ask
    // CmdTutorialComplete first.
    m_tutorialWait = name;
}

bool TQuestScript::CmdInReplayMode()
{
    return InReplayMode();
}

bool TQuestScript::CmdInTestMode()
{
    return m_testMode;
}

void TQuestScript::CmdLuaError(TSharedString text)
{
    // Only the latest text is kept; a second error overwrites the first.
    m_errorText = text;
}

TSharedString TQuestScript::CmdGetCurrentZone()
{
    return m_neighbours.GetCurrentZone();
}
