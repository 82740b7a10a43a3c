// The characters' link to the level's world, answered by the world, its tutorial and its reward scene.
#include "shell/characterworldlink.h"

#include "animals/pet.h"
#include "animals/petspecies.h"
#include "characters/player.h"
#include "characters/rewardentry.h"
#include "quests/questmanager.h"
#include "quests/rewardscene.h"
#include "quests/tutorialmanager.h"
#include "world/hitgrid.h"
#include "world/world.h"

using namespace TS50;
using TS34::TXmlNode;

float TCharacterWorldLink::GetGlobalFloat(const TSharedString& key, float defaultValue)
{
    return m_world.GetGlobalFloat(key, defaultValue);
}

const TXmlNode* TCharacterWorldLink::GetLayoutSection(const TSharedString& name)
{
    return m_world.GetLayoutSection(name);
}

const TXmlNode* TCharacterWorldLink::GetTextSettings()
{
    return m_world.GetTextSettings();
}

TPlayer* TCharacterWorldLink::GetPlayer()
{
    return m_world.GetPlayer();
}

TNPCManager* TCharacterWorldLink::GetNPCManager()
{
    return m_world.GetNPCManager();
}

TSpeechBubble* TCharacterWorldLink::GetSpeechBubble()
{
    return m_world.GetSpeechBubble();
}

TTileEngine* TCharacterWorldLink::GetTileEngine()
{
    return m_world.GetTileEngine();
}

TRollover* TCharacterWorldLink::GetRollover()
{
    return m_world.GetRollover();
}

TInventory* TCharacterWorldLink::GetInventory()
{
    return m_world.GetInventory();
}

TStable* TCharacterWorldLink::GetStable()
{
    return m_world.GetStable();
}

TCameraSettings* TCharacterWorldLink::GetCharacterCamera()
{
    return m_world.GetCharacterCamera();
}

TCameraSettings* TCharacterWorldLink::GetPlayerIconCamera()
{
    return m_world.GetPlayerIconCamera();
}

TClickMarker& TCharacterWorldLink::GetClickMarker()
{
    return m_world.GetClickMarker();
}

TVec2 TCharacterWorldLink::GetScrollPosition()
{
    return m_world.GetScrollPosition();
}

bool TCharacterWorldLink::IsScreenDimmed()
{
    return m_world.IsScreenDimmed();
}

bool TCharacterWorldLink::CenterViewOn(const TVec2& point)
{
    return m_world.CenterViewOn(point);
}

void TCharacterWorldLink::AddClickable(IClickable* object, int priority)
{
    m_world.AddClickable(object, priority);
}

void TCharacterWorldLink::RemoveClickable(IClickable* object, bool alsoRollover)
{
    m_world.RemoveClickable(object, alsoRollover);
}

bool TCharacterWorldLink::IsInHitGrid(IClickable* object)
{
    THitGrid* grid = m_world.GetHitGrid();
    return grid && grid->Contains(object);
}

void TCharacterWorldLink::OpenSpeechBubble(const TSharedString& speaker, const TSharedString& partner,
                                           const TSharedString& text)
{
    m_world.OpenSpeechBubble(speaker, partner, text);
}

void TCharacterWorldLink::OpenTalkSpeechBubble(const TSharedString& speaker, const TSharedString& partner,
                                               const TSharedString& text, TNPCTalk* talk)
{
    m_world.OpenTalkSpeechBubble(speaker, partner, text, talk);
}

bool TCharacterWorldLink::AreNPCRolloversEnabled()
{
    TTutorialManager* tutorial = m_world.GetTutorialManager();
    return !tutorial || tutorial->AreNPCRolloversEnabled();
}

void TCharacterWorldLink::ShowFriendshipReward(const TSharedString& giver, const TRewardEntry& reward)
{
    TQuestManager* quests = m_world.GetQuestManager();
    TRewardScene* scene = m_world.GetRewardScene();
    if (scene && !(quests && quests->IsJumping()))
        scene->AddRewards(giver, false, -1, {reward}, {});
}

float TCharacterWorldLink::GetPlayerPetSpeed(float fallback)
{
    TPlayer* player = m_world.GetPlayer();
    TPet* pet = player ? player->GetPet() : nullptr;
    return pet ? pet->GetSpeed() : fallback;
}

float TCharacterWorldLink::GetPetFriendshipScale()
{
    return GetPlayerPetCharmPerk(kPerkFriendshipScale);
}
