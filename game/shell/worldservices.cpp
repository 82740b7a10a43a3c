// The world's services: floating windows, the loot registry, speech bubbles and the teleport.
#include "animals/animalstats.h"
#include "animals/pet.h"
#include "characters/npcmanager.h"
#include "characters/npctalk.h"
#include "characters/player.h"
#include "characters/speechbubble.h"
#include "common/cursormanager.h"
#include "common/dialogparts.h"
#include "common/rollover.h"
#include "common/usersettings.h"
#include "core/base/application.h"
#include "core/files/stringtable.h"
#include "core/script/luaquote.h"
#include "core/window/modalwindow.h"
#include "core/window/windowmanager.h"
#include "economy/loot.h"
#include "economy/shopmenu.h"
#include "quests/questscript.h"
#include "quests/questservices.h"
#include "quests/rewardscene.h"
#include "quests/tutorialmanager.h"
#include "shell/world.h"

#include <algorithm>

using namespace TS50;
using TS34::TXmlNode;

namespace
{
// Handles the world's passing events: named windows are closed, loot moves from a live to a dead
// list, speech bubbles open and close, and the player teleports. Windows are sought by name in the
// top modal window only, so those under another modal are not found. A bubble may have a quest or
// a talk waiting on it, which goes on once the bubble closes; opening a new bubble closes the old
// one first. A teleport starts by storing its target and a countdown, and finishes either by
// moving the player within the level or by running Lua that loads another level.
TWindow* FindInTopModal(const char* name)
{
    TWindowManager* manager = GetWindowManager();
    TWindow* top = manager ? manager->GetTopModal() : nullptr;
    return top ? top->FindChild(name, -1) : nullptr;
}

// The first occurrence of the token replaced.
TSharedString ReplaceFirst(const TSharedString& text, const char* token, const TSharedString& with)
{
    std::string s = text.CStr();
    const size_t at = s.find(token);
    if (at == std::string::npos)
        return text;
    // With "Hi $PLAYER$!" and the name Sam, the token is found at 3 and its 8 characters are
    // replaced, giving "Hi Sam!". A second token in the same text would stay as it is.
    s.replace(at, std::char_traits<char>::length(token), with.CStr());
    return TSharedString(s.c_str());
}
} // namespace

// Falls back in steps: no pet gives an empty text, and no string table gives the raw species name
// untranslated.
TSharedString TWorld::GetPetSpeciesText() const
{
    TPet* pet = m_player ? m_player->GetPet() : nullptr;
    if (!pet)
        return TSharedString();
    IApplication* app = GetApplication();
    TStringTable* strings = app ? app->GetStringTable() : nullptr;
    const TSharedString name = pet->GetStats()->GetSpeciesName();
    return strings ? strings->GetString(name) : name;
}

// Each window is looked up only when its turn comes, so removing one cannot leave a stale pointer
// for the next.
void TWorld::CloseOpenWindows()
{
    for (const char* name : {"questtrackerwin", "craftwin", "inventorywin", "petprofilewin"})
        RemoveAndDestroy(FindInTopModal(name));
}

bool TWorld::IsDialogOver(const TRect& screen) const
{
    static const char* const kDialogs[] = {"seedmenu",      "stablemenu",      "stableprofile",
                                           "shopmenuwin",   "inventorywin",    "craftwin",
                                           "petprofilewin", "questtrackerwin", "rewardwindow"};
    for (const char* name : kDialogs)
    {
        TWindow* dialog = FindInTopModal(name);
        if (!dialog || !dialog->IsEnabledAndVisible())
            continue;
        TRect both;
        // Both sides of the overlap must be above zero, so a dialog that only touches the edge of
        // the rectangle does not count as over it.
        both.Intersect(dialog->GetVisibleScreenRect(), screen);
        if (both.Width() > 0 && both.Height() > 0)
            return true;
    }
    return false;
}

void TWorld::HideWorldRollover()
{
    if (!m_rollover)
        return;
    // An owner that is not a TWindow is taken to be something in the world. A rollover with no
    // owner is left alone.
    IClickable* owner = m_rollover->GetCurrent().owner;
    // The windows' hover texts (a HUD icon, a dialog's pictures) share the service and are the windows' own.
    if (owner && !dynamic_cast<TWindow*>(owner))
        m_rollover->Hide(owner);
}

void TWorld::CloseFloatingWindows()
{
    for (const char* name : {"seedmenu", "stablemenu", "stableprofile"})
        RemoveAndDestroy(FindInTopModal(name));
    TWindow* shop = FindInTopModal("shopmenuwin");
    // The inventory window below is closed only when the shop is open with it; on its own it
    // stays.
    if (!shop)
        return;
    if (TShopMenu* menu = TShopMenu::Cast(shop->FindChild("shopmenu_window", -1)))
        menu->DetachMoneyDisplay();
    RemoveAndDestroy(FindInTopModal("inventorywin"));
}

// Takes ownership of the pointer, so the caller must not delete it or add it a second time. Null
// is ignored.
void TWorld::AddLoot(TLoot* loot)
{
    if (loot)
        m_liveLoot.emplace_back(loot);
}

void TWorld::KillLoot(TLoot* loot)
{
    for (auto it = m_liveLoot.begin(); it != m_liveLoot.end();)
    {
        if (it->get() == loot)
        {
            // Moved to the dead list rather than destroyed, so the object still exists for a
            // caller that is using it. A pointer not in the live list changes nothing.
            m_deadLoot.push_back(std::move(*it));
            it = m_liveLoot.erase(it);
        }
        else
            ++it;
    }
}

int TWorld::NextLootId()
{
    return ++m_lastLootId;
}

int TWorld::CountLoot(int kind, const TSharedString& name) const
{
    return static_cast<int>(std::count_if(m_liveLoot.begin(), m_liveLoot.end(),
                                          [&](const std::unique_ptr<TLoot>& loot)
                                          { return loot->GetKind() == kind && loot->GetName() == name; }));
}

// Looks only at live loot, so killed loot counts as gone, and so does an id that was never given
// out.
bool TWorld::IsLootGone(int id) const
{
    return std::none_of(m_liveLoot.begin(), m_liveLoot.end(),
                        [id](const std::unique_ptr<TLoot>& loot) { return loot->GetId() == id; });
}

// When several pieces share the name, the first in the list wins; 0 means none.
int TWorld::FindLootId(const TSharedString& name) const
{
    for (const auto& loot : m_liveLoot)
        if (loot->GetName() == name)
            return loot->GetId();
    return 0;
}

void TWorld::OpenSpeechBubble(const TSharedString& speaker, const TSharedString& partner,
                              const TSharedString& text)
{
    CloseOpenWindows();
    OnMouseLeave();
    TUserSettings* settings = TUserSettings::Get();
    TSharedString shown =
        ReplaceFirst(text, "$PLAYER$", settings ? settings->GetCurrentUserName() : TSharedString());
    // Without a pet the token reads as nothing.
    shown = ReplaceFirst(shown, "$PETSPECIES$", GetPetSpeciesText());
    EndDrag(true);
    if (m_rollover)
        m_rollover->Show(nullptr);
    // Whatever waited on the old bubble goes on here, before the new bubble is made.
    CloseSpeechBubble();
    // The player speaks from above his head, as the NPCs do.
    const TVec2 playerPoint = m_player ? m_player->GetHeadPoint() : TVec2();
    // The bubble sits at anchor, the speaker's head; other is the NPC's head, compared with the
    // player's to choose the facing. When an NPC speaks, the two are the same point.
    TVec2 anchor;
    TVec2 other;
    if (speaker == "player")
    {
        anchor = playerPoint;
        other = m_npcManager ? m_npcManager->GetNPCHeadPosition(partner) : TVec2();
    }
    else
        anchor = other = m_npcManager ? m_npcManager->GetNPCHeadPosition(speaker) : TVec2();
    // Each part is cut to a whole number before adding: 120.7 and -20.9 give 120 - 20 = 100, where
    // cutting the sum would give 99.
    const int x = static_cast<int>(anchor.x) + static_cast<int>(m_viewTranslation.x);
    const int y = static_cast<int>(anchor.y) + static_cast<int>(m_viewTranslation.y);
    // For an NPC speaker this is true unless he is to the right of the player. For the player it
    // is true only when the partner is to his right.
    const bool facing = (speaker != "player") != (other.x > playerPoint.x);
    m_speechBubble = std::make_unique<TSpeechBubble>(x, y, shown, facing);
    if (TCursorManager* cursor = TCursorManager::Get())
        cursor->SetMode(0);
}

void TWorld::OpenQuestSpeechBubble(const TSharedString& speaker, const TSharedString& partner,
                                   const TSharedString& text, TQuestScript* quest)
{
    OpenSpeechBubble(speaker, partner, text);
    // Must come after the opening, which closes the old bubble and resumes the quest stored here.
    // Set earlier, the new quest would be resumed before its line was shown.
    m_speechQuest = quest;
}

void TWorld::OpenTalkSpeechBubble(const TSharedString& speaker, const TSharedString& partner,
                                  const TSharedString& text, TNPCTalk* talk)
{
    OpenSpeechBubble(speaker, partner, text);
    // Set after the opening for the same reason, or the talk would move on at once.
    m_speechTalk = talk;
}

void TWorld::CloseSpeechBubble()
{
    if (!m_speechBubble)
        return;
    m_speechBubble.reset();
    if (TQuestScript* quest = m_speechQuest)
    {
        // Cleared before resuming, because the quest may open its next bubble from there and store
        // itself again; clearing afterwards would lose that.
        m_speechQuest = nullptr;
        quest->ResumeAfterSpeech();
        if (quest->IsFinished() && m_questManager)
            m_questManager->UpdateQuests(false, false);
    }
    if (TNPCTalk* talk = m_speechTalk)
    {
        m_speechTalk = nullptr;
        talk->SayNextLine();
    }
}

void TWorld::StartTeleport(const TSharedString& level)
{
    OnMouseLeave();
    if (m_player)
        m_player->Stop();
    m_clickMarker.ClearPlayerTargets();
    m_clickMarker.ClearPetTargets();
    m_teleportTarget = level;
    // The battery is spent at the start, even if the target turns out to be the current level.
    if (m_inventory)
        m_inventory->RemoveItem(TItemAmount("teleporterbattery", -1), -1, 1, true);
    const TVec2 at = m_player ? m_player->GetPosition() : TVec2();
    RunStatement(
        TSharedString::Printf("OnTeleportStart(%d,%d);", static_cast<int>(at.x), static_cast<int>(at.y)));
    // The setting is scaled by 1000, so the default of 2.0 starts the countdown at 2000.
    m_teleportCountdown = static_cast<int>(GetGlobalFloat("teleporttime", 2.0f) * 1000.0f);
}

void TWorld::FinishTeleport()
{
    // Copied and cleared first, so that a new target set by the scripts run below is not wiped.
    const TSharedString target = m_teleportTarget;
    m_teleportTarget = TSharedString();
    if (target == m_level)
    {
        TeleportToStart();
        return;
    }
    TUserSettings* settings = TUserSettings::Get();
    const TSharedString current = settings ? settings->GetCurrentLevel() : TSharedString();
    // Both level names reach the chunk as quoted literals.
    RunStatement(TSharedString("\t\t\tgLastLevel = ") + LuaQuote(current) + ";\t\t\tgUsedTeleporter = true;" +
                 "\t\t\tSetCurrentLevel(" + LuaQuote(target) + ");\t\t\tPopModal('thegame');" +
                 "\t\t\tDoModal('scripts/loading.lua');\t\t");
}

void TWorld::TeleportToStart()
{
    const TXmlNode* found = nullptr;
    // Stops at the first matching start; without a layout the loop makes no pass.
    for (size_t i = 0; m_layoutElement && i < m_layoutElement->GetChildCount() && !found; ++i)
    {
        const TXmlNode* start = m_layoutElement->GetChild(i);
        if (start->GetName() == "start" && start->GetChildValue("type") == "new_player")
            found = start;
    }
    // Without such a start the player stays put, OnTeleportEnd is not run and the count does not
    // rise.
    if (!found)
        return;
    m_clickMarker.ClearPlayerTargets();
    m_clickMarker.ClearPetTargets();
    if (!m_player)
        return;
    m_player->Stop();
    m_player->SetPosition(TVec2(found->GetChildValue("x").ToFloat(), found->GetChildValue("y").ToFloat()));
    if (TPet* pet = m_player->GetPet())
        pet->FollowPlayer(true);
    const TVec2 at = m_player->GetPosition();
    RunStatement(
        TSharedString::Printf("OnTeleportEnd(%d,%d);", static_cast<int>(at.x), static_cast<int>(at.y)));
    ++m_teleportCount;
}
