// The villagers of the current level: building them from the layout, their tick, look-ups, visibility and
// gifts.
#include "characters/npcmanager.h"

#include "characters/characterkeys.h"
#include "characters/characterlink.h"
#include "characters/npclibrary.h"
#include "common/scriptstate.h"
#include "common/usersettings.h"
#include "common/viewsize.h"
#include "core/files/xmlnode.h"
#include "core/script/luabind.h"
#include "world/model/animatedmodelsprite.h"

using namespace TS50;
using TS34::TXmlNode;

// Builds the current level's villagers from the layout and passes ticks, view changes, drops and
// script requests on to them. Load makes one for each layout element whose id the library knows,
// so the library has to be read first. The other methods walk m_npcs in layout order or search it
// by name. A drop goes to a villager whose HitTest accepts the point and then waits in that
// villager's gift queue until the player arrives.
TNPCManager::TNPCManager()
{
    RegisterLuaApi();
}

TNPCManager::~TNPCManager() = default;

bool TNPCManager::Load(int& units)
{
    units = 1;
    ICharacterLink* link = GetCharacterLink();
    // Without a link there is no layout section, and the level simply has no villagers.
    CreateNPCs(link ? link->GetLayoutSection("npcs") : nullptr);
    return true;
}

void TNPCManager::CreateNPCs(const TXmlNode* section)
{
    if (!section)
        return;
    TNPCLibrary* library = TNPCLibrary::GetInstance();
    for (size_t i = 0; i < section->GetChildCount(); ++i)
    {
        const TXmlNode* element = section->GetChild(i);
        if (element->GetName() != "npc")
            continue;
        const TNPCInfo* info = library->GetInfo(element->GetChildValue("id"));
        // An id the library does not know is skipped, so each villager made here has a record.
        if (!info)
            continue;
        const TVec2 position(element->GetChildValue("x").ToFloat(), element->GetChildValue("y").ToFloat());
        m_npcs.push_back(std::make_unique<TNPC>(info, position));
    }
}

TNPC* TNPCManager::GetNPC(const TSharedString& name) const
{
    for (const auto& npc : m_npcs)
        if (npc->GetInfo().name == name)
            return npc.get();
    return nullptr;
}

bool TNPCManager::IsNPCDestination(const IDestination* destination) const
{
    for (const auto& npc : m_npcs)
        if (static_cast<const IDestination*>(npc.get()) == destination)
            return true;
    return false;
}

TVec2 TNPCManager::GetNPCHeadPosition(const TSharedString& name) const
{
    const TNPC* npc = GetNPC(name);
    // An unknown name gives the zero vector, which callers cannot tell from a head at the origin.
    return npc ? npc->GetHeadPosition() : TVec2();
}

void TNPCManager::Update(unsigned dtMs)
{
    for (const auto& npc : m_npcs)
        npc->Update(static_cast<int>(dtMs));
}

void TNPCManager::UpdateVisibility(float viewX, float viewY)
{
    m_view = TVec2(viewX, viewY);
    const int left = static_cast<int>(viewX) - kVisibleMarginX;
    const int top = static_cast<int>(viewY) - kVisibleMarginY;
    // The band starts one margin before the view and is two margins longer, so both sides get the
    // same. A view at 1000 that is 800 wide, with a margin of 50, gives 950 to 1850.
    const TRect band(left, top, left + kViewWidth + 2 * kVisibleMarginX,
                     top + kViewHeight + 2 * kVisibleMarginY);
    for (const auto& npc : m_npcs)
    {
        const TPoint at(static_cast<int>(npc->GetPosition().x), static_cast<int>(npc->GetPosition().y));
        // The villager's position alone is tested, not its picture, so the margins must be wide
        // enough for the parts that stick out.
        npc->SetVisible(band.Contains(at));
    }
}

bool TNPCManager::GiveItemAt(const TPoint& point, const TSharedString& item, int sourceSlot)
{
    for (const auto& npc : m_npcs)
        if (npc->HitTest(point) != 0 && npc->QueueItemGift(item, sourceSlot))
            return true;
    return false;
}

void TNPCManager::HoldStrollersAt(const TPoint& point)
{
    for (const auto& npc : m_npcs)
        if (npc->MayWander() && npc->HitTest(point) != 0)
            npc->StopWander();
}

bool TNPCManager::GiveClothingAt(const TPoint& point, int slot, const TClothingPart& part, int sourceSlot)
{
    for (const auto& npc : m_npcs)
        if (npc->HitTest(point) != 0)
        {
            npc->QueueClothingGift(slot, part, sourceSlot);
            return true;
        }
    return false;
}

void TNPCManager::ApplyOfflineTime(unsigned ms)
{
    m_offline = ms;
    for (const auto& npc : m_npcs)
        npc->UpdateClothingTimers(ms);
}

bool TNPCManager::SetFriendshipLevel(const TSharedString& name, int level)
{
    TNPCLibrary* library = TNPCLibrary::GetInstance();
    const int points = library->GetLevelThreshold(level);
    // A villager in this level is set directly, which also runs its level-up call and rewards.
    if (TNPC* npc = GetNPC(name))
    {
        npc->SetFriendship(points);
        return true;
    }
    if (!library->GetInfo(name))
        return false;
    // For a villager on record but not in this level only the saved points change; no level-up
    // call is made and no reward is paid.
    if (TUserSettings* settings = TUserSettings::Get())
        settings->SetIntPreference(TSharedString::Printf(characterkeys::kFriendship, name.CStr()), points,
                                   false);
    DoWindowScriptString(characterkeys::kMedalStatement);
    return true;
}

void TNPCManager::PlayNPCAnimation(const TSharedString& name, int action, int loops)
{
    // The action must lie within the known range; anything outside is ignored before the villager
    // is looked up.
    if (action < 0 || action >= kActionCount)
        return;
    if (TNPC* npc = GetNPC(name))
        npc->PlayAction(action, loops);
}
