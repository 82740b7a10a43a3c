// The tutorial manager: restarting and resuming the script, showing, placing and drawing tips, finished
// tutorials.
#include "quests/tutorialmanager.h"
#include "common/dialogparts.h"

#include "animals/pet.h"
#include "animals/stablebuilding.h"
#include "characters/player.h"
#include "common/scriptstate.h"
#include "common/tutorialtarget.h"
#include "common/usersettings.h"
#include "core/base/application.h"
#include "core/base/formatstring.h"
#include "core/base/log.h"
#include "core/files/stringtable.h"
#include "core/files/xmlnode.h"
#include "core/gamestate/gamestate.h"
#include "core/render/renderer.h"
#include "core/script/luaobjectwrapper.h"
#include "core/script/script.h"
#include "core/window/modalwindow.h"
#include "core/window/windowmanager.h"
#include "economy/farmtile.h"
#include "economy/flowermanager.h"
#include "economy/garden.h"
#include "economy/loot.h"
#include "economy/shop.h"
#include "quests/questkeys.h"
#include "quests/questlink.h"
#include "quests/tutorialbuttonblocker.h"
#include "world/building.h"
#include "world/forest.h"
#include "world/lumpmanager.h"
#include "world/portal.h"
#include "world/town.h"

#include <algorithm>

using namespace TS50;

namespace
{
// Scripts pass these numbers as "target" to DisplayTutorial, so a value must not change without
// the scripts. A table without "target" gets 0, the NPC.
enum
{
    kTargetNPC = 0,
    kTargetFirstPlot = 1,
    kTargetWindow = 2,
    kTargetNothing = 3,
    kTargetFruit = 4,
    kTargetLoot = 5,
    kTargetPet = 6,
    kTargetBuilding = 7,
    kTargetPlayer = 8,
    kTargetLumps = 9,
    kTargetWildAnimals = 10,
    kTargetScreenOrigin = 11,
    kTargetFlowers = 12,
    kTargetPortal = 13,
};

// Kinds that point at several things through sub-tips. Numbers above 13 count as well, but the
// world has no candidates for them: kind 14 shows something only when a candidate source supplies
// it.
bool IsMultiTargetKind(int kind)
{
    return kind == kTargetFruit || kind == kTargetLoot || kind == kTargetLumps ||
           kind == kTargetWildAnimals || kind == kTargetFlowers || kind > kTargetPortal;
}

// Without an application or a string table the label itself is shown.
TSharedString StringText(const TSharedString& label)
{
    IApplication* app = GetApplication();
    TStringTable* strings = app ? app->GetStringTable() : nullptr;
    return strings ? strings->GetString(label) : label;
}

TPet* PlayerPet(IQuestLink* link)
{
    return link && link->GetPlayer() ? link->GetPlayer()->GetPet() : nullptr;
}
} // namespace

TTutorialManager::TTutorialManager(const TS34::TXmlNode* textSettings)
{
    if (const TS34::TXmlNode* rollover = textSettings ? textSettings->FindChild("rollover") : nullptr)
    {
        m_tipFont.file = TSharedString("fonts/") + rollover->GetChildValue("font") + ".mvec";
        m_tipFont.size = rollover->GetChildValue("size").ToInt();
        // The settings hold colour parts from 0 to 255, the tip font wants 0 to 1: 51 becomes 0.2.
        m_tipFont.colour = TColor(rollover->GetChildValue("r").ToFloat() / 255.0f,
                                  rollover->GetChildValue("g").ToFloat() / 255.0f,
                                  rollover->GetChildValue("b").ToFloat() / 255.0f, 1.0f);
    }
    // Comes last because the script starts running here and may already show tips, which are made
    // with the font read above.
    Restart();
}

TTutorialManager::~TTutorialManager()
{
    // Hiding moves the shown tips into the pool, so the pool is emptied after it.
    HideTutorial();
    m_pool.clear();
    if (m_tickerLocked && GetQuestLink())
        UnlockTicker();
    m_script.reset();
}

// Only forgets the current name and restores the rollovers; recording a tutorial as finished is
// left to MarkDone.
void TTutorialManager::EndTutorial()
{
    m_currentTutorial = TSharedString();
    SetNPCRolloversEnabled(true);
}

// Tips and the ticker lock are not touched here; callers that want them gone do that themselves.
void TTutorialManager::LiftRestrictions()
{
    KillButtonBlocker();
    if (IQuestLink* link = GetQuestLink())
        link->ClearClickFilter();
    SetDropBlock(TSharedString());
}

// Everything the old script set up is cleared before the new one runs, because the new script may
// set its own tips and restrictions during RunScript.
bool TTutorialManager::Restart()
{
    EndTutorial();
    LiftRestrictions();
    HideTutorial();
    UnlockTicker();
    m_scriptFailed = false;
    // Destroys the old script before the new one is built; the assignment alone would have both
    // alive for a moment.
    m_script.reset();
    m_script = std::make_unique<TScript>();
    // The globals must be registered before the script runs, since it may call them at once.
    RegisterApi();
    const bool ran = m_script->RunScript("scripts/tutorial.lua");
    // The updates resume the tutorial, once per world tick; the engine's task list must not.
    m_script->Stop();
    return ran;
}

void TTutorialManager::ResetAll()
{
    EndTutorial();
    // The set supplies the names, so the preferences are zeroed before it is emptied. IsDone
    // accepts only 1, so 0 means unfinished.
    if (TUserSettings* settings = TUserSettings::Get())
        for (const TSharedString& name : m_done)
            settings->SetIntPreference(FormatString(questkeys::kTutorial, name), 0, false);
    m_done.clear();
    Restart();
}

// Enabling only sets the flag: tips and restrictions removed while disabling do not come back
// until the script asks for them again.
void TTutorialManager::SetEnabled(bool enabled)
{
    m_enabled = enabled;
    if (enabled)
        return;
    LiftRestrictions();
    HideTutorial();
    EndTutorial();
    UnlockTicker();
}

// Tips are aged and placed before the script resumes, so a tip the script shows in this update
// starts ageing in the next one.
void TTutorialManager::Update(unsigned dtMs)
{
    const TSharedString previous = m_currentTutorial;
    m_tutorialTime += dtMs;
    IQuestLink* link = GetQuestLink();
    const TVec2 scroll = link ? link->GetScrollPosition() : TVec2();
    for (const std::unique_ptr<TTutorialTip>& tip : m_tips)
    {
        tip->Age(dtMs);
        // Placing again on every update keeps the tip on a target that moves and refreshes the
        // sub-tips, so the loop below already works on the new set.
        PlaceTip(*tip);
        tip->UpdateEffects(dtMs, scroll);
        for (const std::unique_ptr<TTutorialTip>& sub : tip->GetSubTips())
        {
            sub->UpdateEffects(dtMs, scroll);
            sub->Age(dtMs);
        }
    }
    if (!m_scriptFailed && m_script)
    {
        const int status = m_script->Resume(0);
        // In Lua, 0 means the coroutine finished and 1 that it yielded; anything else is an error.
        if (status != 0 && status != 1)
        {
            // Stops further resumes until Restart clears the flag. The restrictions are lifted
            // because the script can no longer do it, and the player would stay blocked.
            m_scriptFailed = true;
            LiftRestrictions();
            if (TUserSettings::IsCheatMode())
                DoWindowScriptString("DisplayDialog{'scripts/ok.lua',body='tut_crash',title=''};");
        }
    }
    if (m_currentTutorial != previous && m_currentTutorial.NotEmpty())
        LogMessage("Tutorial Activate: %s", m_currentTutorial);
    // Must follow the resume, during which the script can read the event. It is cleared even when
    // no script ran, so an event never lasts into the next update.
    ClearPendingEvent();
}

void TTutorialManager::Draw(const TDrawParams& view)
{
    if (m_tips.empty())
        return;
    TRenderer* renderer = GetFrontRenderer();
    if (!renderer)
        return;
    IQuestLink* link = GetQuestLink();
    // A tip at the pet has nothing to point at while the player has none.
    const bool hasPet = PlayerPet(link) != nullptr;
    TRender2dScope scope(renderer);
    for (const std::unique_ptr<TTutorialTip>& tip : m_tips)
    {
        if (tip->m_targetKind == kTargetPet && !hasPet)
            continue;
        // A multi-target tip is not drawn itself; it only holds the settings and the sub-tips that
        // are.
        if (tip->m_multiTarget)
        {
            for (const std::unique_ptr<TTutorialTip>& sub : tip->GetSubTips())
                sub->Draw(view, link);
        }
        else
        {
            tip->Draw(view, link);
        }
    }
}

// Only a lone tip is examined; two or more count as showing whatever their kinds.
bool TTutorialManager::IsShowing() const
{
    if (m_tips.empty())
        return false;
    if (m_tips.size() > 1)
        return true;
    const TTutorialTip& tip = *m_tips.front();
    // A tip at the pet draws nothing while there is no pet, like a multi-target tip without targets.
    if (tip.m_targetKind == kTargetPet)
        return PlayerPet(GetQuestLink()) != nullptr;
    return !tip.m_multiTarget || !tip.GetSubTips().empty();
}

void TTutorialManager::MarkDone(const TSharedString& name, bool skipped, bool silent)
{
    // A silent mark goes no further than this set, which ResetAll walks later.
    m_done.insert(name);
    if (silent)
        return;
    if (TUserSettings* settings = TUserSettings::Get())
        settings->SetIntPreference(FormatString(questkeys::kTutorial, name), 1, false);
    if (TGameState* state = TGameState::Get())
    {
        // Name and flag are both sent under "add-value", so only their order between begin and end
        // tells them apart: first the name, then 1 for skipped or 0.
        state->SetState("begin-status", "TutorialEnd");
        state->SetState("add-value", name);
        state->SetStateInt("add-value", skipped ? 1 : 0);
        state->SetState("end-status", "TutorialEnd");
        // The record above carries the skipped flag; the counter counts only the skipped ones.
        if (skipped)
            state->SetStateInt("++TutorialsSkipped", 0);
    }
    LogMessage("Tutorial Deactivate: %s", name);
}

// Without user settings every tutorial counts as unfinished.
bool TTutorialManager::IsDone(const TSharedString& name) const
{
    TUserSettings* settings = TUserSettings::Get();
    return settings && settings->GetIntPreference(FormatString(questkeys::kTutorial, name), 0) == 1;
}

// ---- tips ----

std::unique_ptr<TTutorialTip> TTutorialManager::AcquireTip()
{
    std::unique_ptr<TTutorialTip> tip;
    if (m_pool.empty())
    {
        tip = std::make_unique<TTutorialTip>(m_tipFont);
    }
    else
    {
        // Retired tips join at the back, so the one idle longest is reused first. The move leaves
        // a null pointer at the front, which the erase removes.
        tip = std::move(m_pool.front());
        m_pool.erase(m_pool.begin());
        tip->LoadEffects();
    }
    // Clears what a reused tip still carries from its last showing.
    tip->Reset();
    return tip;
}

// The sub-tips go into the pool on their own first, so a pooled tip never holds any.
void TTutorialManager::RetireTip(std::unique_ptr<TTutorialTip> tip)
{
    RetireSubTipsFrom(*tip, 0);
    m_pool.push_back(std::move(tip));
}

// Takes from the back, so the first ones stay in their slots: with five sub-tips and keep 2, the
// last three go to the pool.
void TTutorialManager::RetireSubTipsFrom(TTutorialTip& tip, size_t keep)
{
    std::vector<std::unique_ptr<TTutorialTip>>& subs = tip.GetSubTips();
    while (subs.size() > keep)
    {
        m_pool.push_back(std::move(subs.back()));
        subs.pop_back();
    }
}

void TTutorialManager::HideTutorial()
{
    for (std::unique_ptr<TTutorialTip>& tip : m_tips)
        RetireTip(std::move(tip));
    // The loop has moved every tip out and left null pointers, which must not stay for Update or
    // Draw to follow.
    m_tips.clear();
}

// Adds a tip to those already shown rather than replacing them; the script calls HideTutorial to
// remove them.
void TTutorialManager::DisplayTutorial(TLuaTable* table)
{
    if (!m_enabled)
        return;
    m_tips.push_back(AcquireTip());
    TTutorialTip& tip = *m_tips.back();
    if (table)
    {
        tip.SetText(StringText(table->GetString("text", TSharedString())));
        tip.m_targetKind = static_cast<int>(table->GetNumber("target", 0.0));
        tip.m_textOffset =
            TVec2(float(table->GetNumber("textx", 0.0)), float(table->GetNumber("texty", 0.0)));
        tip.m_arrowOffset =
            TVec2(float(table->GetNumber("arrowx", 0.0)), float(table->GetNumber("arrowy", 0.0)));
        tip.m_hideArrow = table->GetBool("hidearrow", false);
        tip.m_hideText = table->GetBool("hidetext", false);
        tip.m_param = table->GetString("param", TSharedString());
        tip.m_range = float(table->GetNumber("range", 10000.0));
        tip.m_anchor =
            TVec2(float(table->GetNumber("anchorx", 0.0)), float(table->GetNumber("anchory", 0.0)));
        tip.m_maxDraw = static_cast<int>(table->GetNumber("maxdraw", 100.0));
        // A mode that is none of the three circle names gives the arrow.
        const TSharedString mode = table->GetString("mode", "arrow");
        tip.m_mode = mode == "circle"       ? TTutorialTip::kModeCircle
                     : mode == "longcircle" ? TTutorialTip::kModeLongCircle
                     : mode == "bigcircle"  ? TTutorialTip::kModeBigCircle
                                            : TTutorialTip::kModeArrow;
    }
    else
    {
        tip.SetText(StringText(TSharedString()));
    }
    // Has to come before the script call below, which reports the m_screenSpace that placing sets.
    PlaceTip(tip);
    DoWindowScriptString(FormatString("OnTutorialTip(%f, %f, %s, %s, %s);", tip.m_textPos.x, tip.m_textPos.y,
                                      tip.m_screenSpace ? "true" : "false", tip.m_hideText ? "true" : "false",
                                      tip.m_hideArrow ? "true" : "false"));
}

// Gives (0, 0) when the target does not exist. Apart from returning the position it may switch the
// tip to screen space, which is why the tip is not const.
TVec2 TTutorialManager::FindTarget(TTutorialTip& tip) const
{
    IQuestLink* link = GetQuestLink();
    switch (tip.m_targetKind)
    {
    case kTargetNPC:
        return NPCPosition(tip.m_param);
    case kTargetFirstPlot:
        if (TFarmTile* plot = link && link->GetGarden() ? link->GetGarden()->GetFirstBaseFarm() : nullptr)
            return plot->GetPosition();
        return TVec2();
    case kTargetWindow:
    {
        // Set before the lookup, so a tip at a missing window is still in screen space, at the
        // origin.
        tip.m_screenSpace = true;
        TWindow* window = FindUnderRoot(tip.m_param);
        if (!window)
            return TVec2();
        const TRect rect = window->GetScreenRect();
        // The middle of the window, in whole pixels: left 100 and width 51 give 125.
        return TVec2(float(rect.left + window->GetWidth() / 2), float(rect.top + window->GetHeight() / 2));
    }
    case kTargetPet:
        if (TPet* pet = PlayerPet(link))
            return pet->GetPosition();
        return TVec2();
    case kTargetBuilding:
    {
        TTown* town = link ? link->GetTown() : nullptr;
        if (!town)
            return TVec2();
        // The word "stable" selects the first stable building; any other text is taken as the name
        // of a shop.
        if (tip.m_param == "stable")
        {
            const auto& stables = town->GetStableBuildings();
            return stables.empty() ? TVec2() : stables.front()->GetPosition();
        }
        TShop* shop = town->FindShop(tip.m_param);
        return shop ? shop->GetPosition() : TVec2();
    }
    case kTargetPlayer:
        return link && link->GetPlayer() ? link->GetPlayer()->GetPosition() : TVec2();
    case kTargetScreenOrigin:
        tip.m_screenSpace = true;
        return TVec2();
    case kTargetPortal:
    {
        TPortal* portal = link && link->GetTown() ? link->GetTown()->FindPortal("tropics") : nullptr;
        return portal ? portal->GetPosition() : TVec2();
    }
    // Multi-target kinds end here too, since their positions belong to the sub-tips.
    default:
        return TVec2();
    }
}

// Appends to the list without clearing it. A candidate source replaces the world completely, even
// when it adds nothing.
void TTutorialManager::CollectTargets(const TTutorialTip& tip, std::vector<ITutorialTarget*>& targets) const
{
    if (m_candidateSource)
    {
        if (IsMultiTargetKind(tip.m_targetKind))
            m_candidateSource(tip, targets);
        return;
    }
    IQuestLink* link = GetQuestLink();
    if (!link)
        return;
    switch (tip.m_targetKind)
    {
    case kTargetFruit:
        if (link->GetForest())
            link->GetForest()->CollectFruitTargets(targets, tip.m_param);
        break;
    case kTargetLoot:
        CollectLootTargets(tip.m_param, targets);
        break;
    case kTargetLumps:
        // Without a pet there is nothing it could dig.
        if (PlayerPet(link) && link->GetLumpManager())
            link->GetLumpManager()->CollectLumpTargets(targets);
        break;
    case kTargetWildAnimals:
        // For wild animals the parameter is read as a number, while fruit and loot take it as
        // text.
        CollectWildAnimalTargets(tip.m_param.ToInt(), targets);
        break;
    case kTargetFlowers:
        if (link->GetFlowerManager())
            link->GetFlowerManager()->GetReadyFlowerTargets(targets);
        break;
    default:
        break;
    }
}

void TTutorialManager::PlaceTip(TTutorialTip& tip)
{
    tip.m_multiTarget = false;
    // FindTarget only ever turns this on, so it is reset here; otherwise a tip would stay in
    // screen space after its kind changed.
    tip.m_screenSpace = false;
    const TVec2 target = FindTarget(tip);
    tip.m_multiTarget = IsMultiTargetKind(tip.m_targetKind);
    tip.SetPosition(target);
    if (tip.m_multiTarget)
        PlaceSubTips(tip);
}

void TTutorialManager::PlaceSubTips(TTutorialTip& tip)
{
    // CollectTargets appends, so the last tip's candidates have to go first. The pointers are
    // collected anew for each placing and are not used from an earlier one.
    m_candidates.clear();
    CollectTargets(tip, m_candidates);
    ShowCandidates(tip, m_candidates);
}

void TTutorialManager::ShowCandidates(TTutorialTip& tip, std::vector<ITutorialTarget*>& candidates)
{
    if (candidates.empty())
    {
        RetireSubTipsFrom(tip, 0);
        return;
    }
    // A stable sort leaves candidates at equal distance in collection order, so their tips do not
    // swap places while that order holds.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](ITutorialTarget* a, ITutorialTarget* b)
                     { return a->GetDistanceToPlayer() < b->GetDistanceToPlayer(); });
    std::vector<std::unique_ptr<TTutorialTip>>& subs = tip.GetSubTips();
    size_t shown = 0;
    // A negative maximum becomes 0 here, as it would turn into a huge size_t otherwise. The limit
    // counts candidates looked at, not shown: with eight candidates, a maximum of 3 and one of the
    // nearest three out of range, two are shown.
    const size_t considered = std::min(candidates.size(), size_t(std::max(tip.m_maxDraw, 0)));
    for (size_t i = 0; i < considered; ++i)
    {
        ITutorialTarget* candidate = candidates[i];
        TVec2 position;
        candidate->GetTargetPosition(position);
        // The range is measured from the tip's anchor, while the order above goes by distance to
        // the player.
        if ((position - tip.m_anchor).Length() > tip.m_range)
            continue;
        candidate->ClearTarget();
        // Existing sub-tips are reused slot by slot and only get a new position; a sub-tip is
        // acquired, and copies the parent's settings, only when the slots run out.
        if (subs.size() <= shown)
        {
            subs.push_back(AcquireTip());
            subs.back()->CopyFrom(tip);
        }
        subs[shown]->SetPosition(position);
        ++shown;
    }
    // Sub-tips beyond those placed now belong to targets that are gone or out of range. When none
    // was in range, all of them go.
    RetireSubTipsFrom(tip, shown);
}
