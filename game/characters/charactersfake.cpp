// Stand-in (fake) of the NPC manager: a loading step that reads nothing.
#include "characters/charactersfake.h"

using namespace TS50;

bool TNPCManager::Load(int& units)
{
    units = 1;
    return true;
}

bool TNPCManager::SetFriendshipLevel(const TS50::TSharedString& name, int level)
{
    auto found = m_friendship.find(name);
    if (found == m_friendship.end())
        return false;
    found->second = level;
    return true;
}

int TNPCManager::GetFriendshipLevel(const TS50::TSharedString& name) const
{
    auto found = m_friendship.find(name);
    return found == m_friendship.end() ? -1 : found->second;
}

namespace
{
int g_avatarReloads = 0;
} // namespace

void ReloadAvatar() { ++g_avatarReloads; }
int GetAvatarReloadCount() { return g_avatarReloads; }

void FillUnchosenLook(TOutfit& outfit)
{
    if (!outfit.parts[kOutfitSkin].model.IsEmpty())
        return;
    const bool male = outfit.gender == 1;
    const char* const sample[kOutfitSlots][2] = {
        {"naked", "generic"}, {"generic", "def"}, {"basic", "def"}, {"smile", "def"}, {"", ""}, {"", ""},
        {"", ""}, {"pants", "basic"}, {"shirt", "basic"}, {"", ""}, {male ? "short" : "long", "def"}, {"", ""}};
    for (int slot = 0; slot < kOutfitSlots; ++slot)
    {
        outfit.parts[slot].model = sample[slot][0];
        outfit.parts[slot].texture = sample[slot][1];
    }
}
