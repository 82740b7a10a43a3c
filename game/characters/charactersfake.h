// Stand-in (fake) of the characters' services the shell calls (the NPC manager, creator windows), until the characters land.
#pragma once

#include "characters/avatarlibrary.h"
#include "core/base/sharedstring.h"
#include "core/base/vector.h"
#include "shell/loadingstep.h"
#include "shell/plainwindow.h"

#include <map>
#include <memory>
#include <vector>

class TAnimatedModelSprite;
class IDestination;

// Stand-in of the avatar creator's choice until the creator lands: a look that wears no skin yet (never
// chosen) becomes the sample body's skin, face, trousers, shirt and hair, keeping its gender.
void FillUnchosenLook(TOutfit& outfit);

// The NPCs of the current level; the fake's are the sample village's, "molly" and "silas".
class TNPCManager : public ILoadingStep
{
public:
    // The level's loading step: one unit.
    int GetWeight() override { return 1; }
    bool Load(int& units) override;
    void Update(unsigned dtMs) { (void)dtMs; }
    void ApplyOfflineTime(unsigned ms) { m_offline = ms; }
    unsigned GetOfflineTime() const { return m_offline; }
    // The view's scroll position, by which it picks the villagers near the view.
    void SetViewPosition(const TS50::TVec2& scroll) { m_view = scroll; }
    const TS50::TVec2& GetViewPosition() const { return m_view; }
    // Whether the destination is one of the villagers; the fake's villagers stand nowhere.
    bool IsNPC(const IDestination* destination) const { return (void)destination, false; }
    // The speech point of the villager of that name, (0, 0) for none.
    TS50::TVec2 GetSpeechPoint(const TS50::TSharedString& name) const { return (void)name, TS50::TVec2(); }
    // False, and nothing changes, when no NPC of that name exists.
    bool SetFriendshipLevel(const TS50::TSharedString& name, int level);
    // -1 for an unknown NPC.
    int GetFriendshipLevel(const TS50::TSharedString& name) const;

private:
    std::map<TS50::TSharedString, int> m_friendship = {{"molly", 0}, {"silas", 0}};
    TS50::TVec2 m_view;
    unsigned m_offline = 0;
};

DECLARE_PLAIN_WINDOW(TAvatarCreator);
DECLARE_PLAIN_WINDOW(TAvatarConfirm);
DECLARE_PLAIN_WINDOW(TAvatarCreatorChoice);

// Rebuilds the player's avatar from the saved look; the stand-in only counts the calls.
void ReloadAvatar();
int GetAvatarReloadCount();
