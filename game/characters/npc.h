// A villager standing in the level: a walking human with friendship, gifts, overlays, markers and small talk.
#pragma once

#include "characters/human.h"
#include "characters/npcinfo.h"
#include "characters/outfit.h"
#include "common/clickable.h"
#include "core/base/rect.h"
#include "core/base/sharedstring.h"
#include "core/base/task.h"
#include "core/base/vector.h"
#include "core/particles/fxsprite.h"
#include "core/render/sprite.h"
#include "core/render/textsprite.h"
#include "core/render/texture.h"
#include "world/refreshregistration.h"

#include <map>
#include <memory>
#include <vector>

class IRewardIcon;
class IVillagerQuest;
class TNPCTalk;

class TNPC;

// Draws the villager's reward picture again after the graphics device was reset.
class TNPCRefreshListener : public TS50::TTask
{
public:
    explicit TNPCRefreshListener(TNPC* npc) : m_npc(npc) {}
    bool ShouldRun(int) override { return true; }
    bool Run() override;

private:
    TNPC* m_npc;
};

// The string-table text of the record's display-name key.
TS50::TSharedString GetNPCDisplayName(const TNPCInfo& info);

// One quest marker above the head: a bubble with a particle effect inside.
struct TNPCMarker
{
    TS50::TSpritePtr bubble;
    TS50::TFxSpritePtr effect;
};

// A dragged item or clothing piece waiting for the player to reach the villager.
struct TNPCGift
{
    TS50::TSharedString item;
    // The inventory slot of an item, or the piece's index among the owned pieces of its slot.
    int source = -1;
    bool clothing = false;
    int slot = 0;
    TClothingPart part;
};

// Built by the NPC manager from a library record, which outlives it. It registers itself in the world's
// hit grid and keeps its friendship points, reward level, worn-clothing timers and scale in the current
// user's preferences.
class TNPC : public THuman, public IClickable, public IDestination
{
public:
    enum
    {
        kMarkerQuest,
        kMarkerHasItems,
        kMarkerNeedsItems,
        kMarkerNone,
        kMarkers = 3
    };
    // How long a gifted piece of clothing is worn.
    static constexpr int kClothingWearMs = 3600000;
    // The approach distance beside the villager.
    static constexpr float kApproachDistance = 64.0f;

    TNPC(const TNPCInfo* info, const TS50::TVec2& position);
    ~TNPC() override;
    TNPC(const TNPC&) = delete;
    TNPC& operator=(const TNPC&) = delete;

    void SetPosition(const TS50::TVec2& position) override;
    float GetMoveSpeed() override;
    float GetActionFps(int action) override;
    // One world tick; answers UpdateMovement's result.
    virtual int Update(int elapsedMs);

    const TNPCInfo& GetInfo() const { return *m_info; }
    TS50::TSharedString GetName() const { return m_info->name; }
    TS50::TVec2 GetHeadPosition() const;
    const TS50::TRect& GetModelRect() const { return m_modelRect; }
    TNPCTalk* GetTalk() const { return m_talk.get(); }

    // Quests that involve this villager.
    void AddQuest(IVillagerQuest* quest);
    void AddQuestAndRefresh(IVillagerQuest* quest);
    void RemoveQuest(IVillagerQuest* quest);
    const std::vector<IVillagerQuest*>& GetQuests() const { return m_quests; }

    // Quest moves and poses.
    void SetSpeedOverride(float speed) { m_speedOverride = speed; }
    float GetSpeedOverride() const { return m_speedOverride; }
    void SetFacePlayer(bool face) { m_facePlayer = face; }
    bool IsFacingPlayer() const { return m_facePlayer; }
    bool IsSpeechFacing() const { return m_speechFace; }
    void SetFreeRoam(bool freeRoam) { m_freeRoam = freeRoam; }
    bool IsFreeRoam() const { return m_freeRoam; }
    // A rate of 0 takes the target at once; either way the target is saved.
    void SetScale(float target, float rate);
    float GetScale() const { return m_scale; }
    float GetTargetScale() const { return m_targetScale; }

    // Worn clothing.
    void WearClothing(int slot, const TClothingPart& part);
    void UpdateClothingTimers(unsigned elapsedMs);
    void SaveClothingTimers() const;
    void Redress();
    const TOutfit& GetOutfit() const { return m_outfit; }
    int GetClothingTimer(int slot) const { return m_clothingTimers[slot]; }

    // Strolling about the home point.
    bool MayWander() const;
    void UpdateWander(int elapsedMs);
    void WanderStep();
    void ResetWanderTimer();
    void StopWander();
    int GetWanderTimer() const { return m_wanderTimer; }
    const TS50::TVec2& GetHomePosition() const { return m_home; }

    // Friendship, rewards and gifts.
    int AddFriendship(int points);
    void SetFriendship(int points);
    void GrantFriendshipRewards();
    bool IsFriendshipMaxed() const;
    int GetFriendship() const { return m_friendship; }
    int GetFriendshipLevel() const;
    int GetRewardLevel() const { return m_rewardLevel; }
    int GetFeedPoints(const TS50::TSharedString& item);
    void Feed(const TS50::TSharedString& item);
    bool QueueItemGift(const TS50::TSharedString& item, int source);
    void QueueClothingGift(int slot, const TClothingPart& part, int source);
    bool CompleteGift(int ticket, std::vector<IVillagerQuest*>& taken);
    const std::map<int, TNPCGift>& GetPendingGifts() const { return m_gifts; }

    // Overlays and markers.
    void PlaceMarkers();
    // 0 has a quest, 1 has the items, 2 needs items, 3 none.
    void ShowMarker(int index);
    void UpdateQuestMarkers();
    // The shown marker, 3 when none.
    int GetShownMarker() const;
    const TNPCMarker& GetMarker(int index) const { return m_markers[index]; }
    void UpdateFriendshipMeter(int elapsedMs, bool animate);
    void RefreshRewardPreview();
    // The map entry of the shown marker; nothing without a marker or its map picture.
    template <class TMarkerList> void AddMiniMapMarker(TMarkerList& markers);
    const TS50::TSpritePtr& GetOverlayRoot() const { return m_overlayRoot; }
    const TS50::TSpritePtr& GetMeterBack() const { return m_meterBack; }
    const TS50::TSpritePtr& GetMeterFront() const { return m_meterFront; }
    const TS50::TTextSpritePtr& GetMeterText() const { return m_meterText; }
    const TS50::TSpritePtr& GetRewardIcon() const { return m_rewardIcon; }
    float GetMeterFraction() const { return m_meterFraction; }
    const TS50::TSharedString& GetRewardRolloverText() const { return m_rewardText; }
    int GetPinTimer() const { return m_pinTimer; }

    // Mouse, walk target and arrival.
    int HitTest(const TS50::TPoint& point) override;
    int GetCursorMode(bool rolloverOnly) override;
    void GetRollover(TRolloverInfo& info) override;
    void OnClick(const TS50::TPoint& point) override;
    // The body at the villager's feet and the marker bubble shown over it.
    void GetScreenRect(TS50::TRect& rect) override;
    void OnArrive() override;
    void GetApproachPoint(TS50::TVec2& out, const TS50::TVec2& clicked) override;
    bool HasSomethingToSay(bool withTalk) const;
    // The tutorial's questions about the named quest of this villager.
    bool QuestNeedsItems(const TS50::TSharedString& quest) const;
    bool QuestHasItems(const TS50::TSharedString& quest) const;
    bool QuestHasPart(const TS50::TSharedString& quest) const;

private:
    TNPCMarker CreateMarker(const TS50::TSharedString& script);
    void BuildOverlays();
    void Say(const TS50::TSharedString& label);
    void RunStatement(const TS50::TSharedString& statement) const;
    void SaveFriendship() const;
    void SetFriendshipState() const;
    void SaveOutfit() const;
    void ApplyScale();

    TNPCMarker m_markers[kMarkers];
    TS50::TSpritePtr m_overlayRoot;
    TS50::TSpritePtr m_meterBack;
    TS50::TSpritePtr m_meterFront;
    TS50::TTextSpritePtr m_meterText;
    const TNPCInfo* m_info;
    std::vector<IVillagerQuest*> m_quests;
    int m_friendship = 0;
    int m_rewardLevel = 0;
    TS50::TRect m_modelRect;
    TS50::TTexturePtr m_mapHaveQuest;
    TS50::TTexturePtr m_mapNeedItems;
    TS50::TTexturePtr m_mapHaveItems;
    std::map<int, TNPCGift> m_gifts;
    TOutfit m_outfit;
    int m_clothingTimers[kOutfitSlots] = {};
    std::unique_ptr<TNPCTalk> m_talk;
    bool m_facePlayer = false;
    bool m_speechFace = false;
    float m_meterFraction = 0.0f;
    std::unique_ptr<IRewardIcon> m_rewardPicture;
    TS50::TSpritePtr m_rewardIcon;
    TS50::TSharedString m_rewardText;
    int m_pinTimer = 0;
    bool m_freeRoam = true;
    int m_wanderTimer = 0;
    TS50::TVec2 m_home;
    float m_speedOverride = -1.0f;
    float m_scale = 1.0f;
    float m_targetScale = 1.0f;
    float m_scaleRate = 0.0f;
    TRefreshRegistration m_refresh;
};

template <class TMarkerList> void TNPC::AddMiniMapMarker(TMarkerList& markers)
{
    const int shown = GetShownMarker();
    TS50::TTexturePtr icon;
    bool pulsing = false;
    if (shown == kMarkerHasItems && m_mapHaveItems)
        icon = m_mapHaveItems, pulsing = true;
    else if (shown == kMarkerNeedsItems && m_mapNeedItems)
        icon = m_mapNeedItems;
    else if (shown == kMarkerQuest && m_mapHaveQuest)
        icon = m_mapHaveQuest, pulsing = true;
    if (!icon)
        return;
    typename TMarkerList::value_type marker;
    marker.icon = icon;
    marker.owner = this;
    marker.position = GetPosition();
    marker.pulsing = pulsing;
    marker.name = GetNPCDisplayName(*m_info);
    markers.push_back(marker);
}
