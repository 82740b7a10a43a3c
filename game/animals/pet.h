// The player's pet in the world: follows, digs lumps, climbs trees, tires and rests, is fed, and coos at wild
// animals.
#pragma once

#include "animals/animal.h"
#include "animals/petspecies.h"
#include "common/clickable.h"
#include "core/base/sharedstring.h"

#include <memory>
#include <vector>

class TLoot;
class TLump;
class TTree;
class TWildAnimal;

// Built by the player from the stable's current record, which the stable keeps owning. The pet built last
// owns the pet's Lua globals; they answer nothing once it is gone.
class TPet : public TAnimal, public IClickable
{
public:
    enum
    {
        kActivityFree,
        kActivityDig,
        kActivityClimb
    };
    // The follow walk's dead zone and side point.
    static constexpr float kFollowDistance = 100.0f;
    static constexpr float kSideX = 64.0f;
    static constexpr float kSideY = 40.0f;

    explicit TPet(TAnimalStats* record);
    ~TPet() override;

    int Update(int dtMs) override;

    // The pet only shows its rollover: it is never clicked.
    using TAnimal::HitTest;
    int HitTest(const TS50::TPoint& point) override;
    int GetCursorMode(bool rolloverOnly) override;
    void GetRollover(TRolloverInfo& info) override;
    void OnClick(const TS50::TPoint& point) override;
    void GetScreenRect(TS50::TRect& rect) override;
    // Its rectangle follows where it is drawn, and it re-enters the grid whenever that differs from where
    // it was last inserted.
    bool HitsOnlyInScreenRect() const override { return true; }

    void SetTarget(TWildAnimal* animal);
    TWildAnimal* GetTarget() const { return m_target; }
    void ClearTargetIf(const TAnimal* animal);
    void ClearClickTargets();
    void FollowPlayer(bool teleport);
    void CancelActivity();
    void StartDig(TLump* lump);
    void StartClimb(TTree* tree);
    void Feed(const TS50::TSharedString& name, int slot);
    int GetFightRange() const;

    // Up a tree the position counts from the tree's trunk, which carries the model then.
    TS50::TVec2 GetDrawnPosition() const override;

    int GetActivity() const { return m_activity; }
    int GetClimbPhase() const { return m_climbPhase; }
    int GetDigDuration() const { return m_digDuration; }
    int GetActivityTimer() const { return m_activityTimer; }
    TLump* GetLump() const { return m_lump; }
    TTree* GetTree() const { return m_tree; }
    int GetCooCooldown() const { return m_cooCooldown; }
    int GetCooCount() const { return m_cooCount; }
    bool IsFollowingPlayer() const { return m_followPlayer; }
    int GetApproachId() const { return m_approachId; }
    const TS50::TSharedString& GetNewCollar() const { return m_newCollar; }
    int GetLastFedTime() const { return m_lastFedTime; }
    int GetLastDigEndTime() const { return m_lastDigEndTime; }
    size_t GetWaitingDigLoot() const { return m_digLoot.size(); }
    int GetDigLootCount() const { return m_digLootCount; }
    int GetDigCost() const { return m_digCost; }
    int GetTiredTimer() const { return m_tiredTimer; }
    int GetRestTimer() const { return m_restTimer; }
    int GetPulseTimer() const { return m_pulseTimer; }
    int GetBand() const { return m_band; }

private:
    void RegisterLuaApi();
    void FollowClickTargets();
    void ApproachTarget();
    void Attack();
    void UpdateDig(int dtMs);
    void UpdateClimb(int dtMs);
    void ThrowDigLoot();
    void UpdateMoodAnims();
    void UpdateBand();
    void FacePoint(const TS50::TVec2& point);
    void ReenterHitGrid();
    // The climb's model layer: over the crown for a flyer.
    void SetClimbLayer();
    void RunStatement(const TS50::TSharedString& statement) const;
    bool LastClickedIsTarget() const;

    // Lua globals.
    TS50::TSharedString LuaGetSpecies();
    float LuaCharmXpPercent();
    float LuaClimbXpPercent();
    float LuaDigXpPercent();
    int LuaNumCollarSlots();
    int LuaCharmLevel();
    int LuaClimbLevel();
    int LuaDigLevel();
    int LuaClimbHeight();
    int LuaDigSkill();
    TS50::TSharedString LuaLikes();
    TS50::TSharedString LuaDislikes();
    void LuaPlayAnimation(int anim, int count);
    TS50::TSharedString LuaGetCollar(int index);
    TS50::TSharedString LuaGetNewCollar();
    void LuaGiveNewCollar();
    void LuaRemoveCollar(int index);

    int m_activity = kActivityFree;
    int m_climbPhase = 0;
    int m_digDuration = 0;
    int m_activityTimer = 0;
    TLump* m_lump = nullptr;
    TTree* m_tree = nullptr;
    int m_cooCooldown = 0;
    TWildAnimal* m_target = nullptr;
    int m_cooCount = 0;
    bool m_followPlayer = true;
    int m_approachId = 0;
    TS50::TVec2 m_lastPlayerPos;
    TS50::TSharedString m_newCollar;
    int m_newCollarSlot = 0;
    int m_lastFedTime = 0;
    int m_lastDigEndTime = 0;
    std::vector<std::unique_ptr<TLoot>> m_digLoot;
    int m_digLootCount = 0;
    int m_digCost = 0;
    int m_tiredTimer = 0;
    int m_restTimer = 0;
    int m_pulseTimer = 0;
    int m_band = -1;
    bool m_inHitGrid = false;
    // Where it was drawn at its last insert into the hit grid.
    TS50::TVec2 m_gridPosition;
};

// The climb height and dig skill the trees and lumps compare with; 0 without a pet.
int GetPetClimbHeight(const TPet* pet);
int GetPetDigSkill(const TPet* pet);
// The charm-scaled perk (sell scale, friendship scale...) of the player's pet: 1.0 unless its species has
// that perk.
float GetPlayerPetCharmPerk(int perk);
