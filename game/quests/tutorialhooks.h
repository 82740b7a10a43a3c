// The tutorial manager's hooks that game code uses before the tutorial runs: the event inbox, the drop block
// and the NPC-rollover switch.
#pragma once

#include "core/base/sharedstring.h"

// The part of the tutorial manager that the rest of the game reads and writes. Constructing it registers
// "PostTutorialEvent" (one string) in the window script; destroying it stubs that global out again.
class TTutorialHooks
{
public:
    TTutorialHooks();
    virtual ~TTutorialHooks();
    TTutorialHooks(const TTutorialHooks&) = delete;
    TTutorialHooks& operator=(const TTutorialHooks&) = delete;

    // A later post in the same tick replaces an earlier one.
    void PostEvent(const TS50::TSharedString& name) { m_pendingEvent = name; }
    const TS50::TSharedString& GetPendingEvent() const { return m_pendingEvent; }
    // The end of a tick: the tutorial script has seen the event.
    void ClearPendingEvent() { m_pendingEvent = TS50::TSharedString(); }

    // Where dragged items may be dropped while a tutorial runs; empty for anywhere.
    TS50::TSharedString GetDropBlock() const { return m_dropBlock; }
    void SetDropBlock(const TS50::TSharedString& block) { m_dropBlock = block; }
    // Whether NPCs show their rollover (their hit test includes flag 4).
    bool AreNPCRolloversEnabled() const { return m_npcRollovers; }
    void SetNPCRolloversEnabled(bool enabled) { m_npcRollovers = enabled; }

private:
    // Binds the script globals to this object.
    void RegisterLuaApi();
    void PostEventFromScript(TS50::TSharedString name);

    TS50::TSharedString m_pendingEvent;
    TS50::TSharedString m_dropBlock;
    bool m_npcRollovers = true;
};
