// The click marker's link answered by the world being played.
#include "shell/clickmarkerworldlink.h"

#include "characters/npcmanager.h"
#include "economy/inventory.h"
#include "shell/fxmanager.h"
#include "shell/world.h"

using namespace TS50;

namespace
{
// Installed only while a world exists, so every call finds one.
class TClickMarkerWorldLink : public IClickMarkerLink
{
public:
    TTileEngine* GetTileEngine() override { return World().GetTileEngine(); }
    void StartEffect(const TSharedString& name, const TSharedString& file, const TVec2& position) override
    {
        // With no effects manager the effect is simply not started.
        TFXManager* fx = World().GetFXManager();
        if (!fx)
            return;
        TParticleSpec request;
        request.x = position.x;
        request.y = position.y;
        request.name = name;
        request.file = file;
        fx->StartParticle(request);
    }
    void KillEffect(const TSharedString& name) override
    {
        if (TFXManager* fx = World().GetFXManager())
            fx->KillParticle(name);
    }
    // The ground is the world itself, so this compares addresses, with the world seen as an
    // IDestination like the owner.
    bool IsGround(IDestination* owner) override { return owner == static_cast<IDestination*>(&World()); }
    bool IsNPCDestination(IDestination* owner) override
    {
        TNPCManager* npcs = World().GetNPCManager();
        // Without an NPC manager no destination belongs to an NPC.
        return npcs && npcs->IsNPCDestination(owner);
    }
    void ClearPendingMoney() override
    {
        if (TInventory* inventory = World().GetInventory())
            inventory->ClearPendingMoney();
    }

private:
    // Looked up anew on every call and never kept, so the same link goes on working when one world
    // replaces another. The pointer is dereferenced untested, which is why a world must exist.
    static TWorld& World() { return *TWorld::Get(); }
};
} // namespace

IClickMarkerLink& WorldClickMarkerLink()
{
    // One shared object is enough, because the link holds no state.
    static TClickMarkerWorldLink link;
    return link;
}
