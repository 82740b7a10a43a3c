// The villagers of the current level: built from the layout's "npcs", ticked, found by name, shown near the
// view.
#pragma once

#include "characters/npc.h"
#include "common/loadingstep.h"
#include "core/base/point.h"
#include "core/base/sharedstring.h"
#include "core/base/vector.h"

#include <memory>
#include <vector>

namespace TS34
{
class TXmlNode;
}
class IDestination;
struct TClothingPart;

// Owned by the world, one of its loading steps; destroying it destroys every villager.
class TNPCManager : public ILoadingStep
{
public:
    // The visible band around the 800 x 600 view, in pixels.
    static constexpr int kVisibleMarginX = 200;
    static constexpr int kVisibleMarginY = 150;

    // Binds "PlayNPCAnimation" in the window script to the villagers of the current world.
    TNPCManager();
    ~TNPCManager() override;
    TNPCManager(const TNPCManager&) = delete;
    TNPCManager& operator=(const TNPCManager&) = delete;

    int GetWeight() override { return 1; }
    bool Load(int& units) override;
    // One villager per "npc" child whose "id" the library knows, in document order.
    void CreateNPCs(const TS34::TXmlNode* section);

    TNPC* GetNPC(const TS50::TSharedString& name) const;
    const std::vector<std::unique_ptr<TNPC>>& GetNPCs() const { return m_npcs; }
    bool IsNPCDestination(const IDestination* destination) const;
    // (0, 0) when no villager has that name.
    TS50::TVec2 GetNPCHeadPosition(const TS50::TSharedString& name) const;
    void Update(unsigned dtMs);
    // The view's top-left corner; villagers far outside the view are hidden.
    void UpdateVisibility(float viewX, float viewY);
    const TS50::TVec2& GetViewPosition() const { return m_view; }
    // Each villager adds its map marker, if it shows one.
    template <class TMarkerList> void AddMiniMapMarkers(TMarkerList& markers) const
    {
        for (const auto& npc : m_npcs)
            npc->AddMiniMapMarker(markers);
    }
    // A dragged item or clothing piece dropped at a world point, offered to the villagers under it.
    bool GiveItemAt(const TS50::TPoint& point, const TS50::TSharedString& item, int sourceSlot);
    bool GiveClothingAt(const TS50::TPoint& point, int slot, const TClothingPart& part, int sourceSlot);
    // A strolling villager under a dragged thing stops where he is drawn, so that the drop meets him
    // there rather than the ground he walked off; one walked about by a quest keeps walking.
    void HoldStrollersAt(const TS50::TPoint& point);
    // Worn clothing wears out while the player is away.
    void ApplyOfflineTime(unsigned ms);
    unsigned GetOfflineTime() const { return m_offline; }
    // The developer's "friend": sets the villager's points to that level's threshold, also for a villager
    // of another level (its saved points). False for a name the library does not know.
    bool SetFriendshipLevel(const TS50::TSharedString& name, int level);
    // "PlayNPCAnimation": actions outside 0..9 are ignored.
    void PlayNPCAnimation(const TS50::TSharedString& name, int action, int loops);

private:
    // Binds the script globals to this object.
    void RegisterLuaApi();
    std::vector<std::unique_ptr<TNPC>> m_npcs;
    TS50::TVec2 m_view;
    unsigned m_offline = 0;
};
